// CMD_READ_BLOB and CMD_WRITE_BLOB: one BYTE or TEXT value of one row,
// read into a locator the client fills and handed to the host as a block
// of its pool (a u32 byte count, then the bytes), or written from the
// host's block through a locator bound to the update's "?".
#include <cstring>
#include <string>

#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/informix/inf_blob.h"
#include "db/informix/inf_statements.h"

namespace {

constexpr int32_t kSequential = 0;

const char* text_arg(uint32_t word) { return drv_or_empty(ptr_from_u32<const char>(word)); }

bool failed() { return esql_sqlca.sqlcode != 0; }

// Reports the client's failure unless an earlier one of the command stands.
void report(DriverContext* ctx) {
    if (failed() && ctx->return_code == STATUS_OK) inf_set_error_from_sqlca(ctx);
}

// The pieces joined into the SQL buffer, refused as the host's statements
// are when they would not leave the buffer its reserve.
bool build_statement(DriverContext* ctx, InfConnection* conn, std::initializer_list<const char*> pieces) {
    std::string sql;
    for (const char* piece : pieces) sql += piece;
    if (sql.size() > static_cast<std::size_t>(conn->sql_buffer_size - INF_SQL_BUFFER_RESERVE)) {
        drv_fail_with(ctx, INF_STR_STATEMENT_TOO_LONG);
        return false;
    }
    std::memcpy(conn->sql_buffer, sql.c_str(), sql.size() + 1);
    return true;
}

// The client's buffer of a fetched value goes back to the global heap it
// came from.
void release_client_buffer(char* buffer) {
    const HGLOBAL memory = static_cast<HGLOBAL>(GlobalHandleFromPointer(buffer));
    if (!memory) return;
    GlobalUnlock(memory);
    GlobalFree(memory);
}

// The fetched value as the host's block, or 0 for NULL.
void answer_value(DriverContext* ctx, const EsqlLocator& locator) {
    if (!locator.buffer || locator.value_size < 0) return;
    const uint32_t count = static_cast<uint32_t>(locator.value_size);
    HostPool* pool = ptr_from_u32<HostPool>(ctx->fourth_arg);
    char* block = pool ? static_cast<char*>(host_mem_alloc(pool, count + 4, ctx->fifth_arg)) : nullptr;
    if (!block) {
        drv_fail_with(ctx, INF_STR_BLOB_NO_MEMORY);
        return;
    }
    std::memcpy(block, &count, 4);
    if (count >= INF_BLOB_HUGE_COPY) host_mem_copy_huge(block + 4, locator.buffer, count);
    else std::memcpy(block + 4, locator.buffer, count);
    ctx->result = u32_from_ptr(block);
}

// DECLARE, OPEN and one FETCH of the read's cursor into the description,
// whose first item is the locator.  Only the first row is read.
void fetch_value(DriverContext* ctx, EsqlDescriptor* description) {
    EsqlLocator locator{};
    locator.kind = ESQL_LOCATOR_MEMORY;
    locator.buffer_size = -1;
    locator.value_size = -1;
    EsqlItem& item = description->items[0];
    item.type = ESQL_C_LOCATOR;
    item.length = sizeof locator;
    item.data = reinterpret_cast<char*>(&locator);

    esql_declare(INF_BLOB_READ_CURSOR, INF_BLOB_READ_STATEMENT, kSequential);
    if (!failed()) {
        esql_open(INF_BLOB_READ_CURSOR, nullptr);
        if (!failed()) {
            esql_fetch(INF_BLOB_READ_CURSOR, ESQL_FETCH_NEXT, description);
            if (failed()) report(ctx);
            else answer_value(ctx, locator);
            if (locator.buffer) release_client_buffer(locator.buffer);
            esql_close(INF_BLOB_READ_CURSOR);
        }
        report(ctx);
        esql_free(INF_BLOB_READ_CURSOR);
    }
    report(ctx);
    // The description goes back to the client without the locator.
    item.data = nullptr;
}

// The rows the update changed, as the client counted them for it.
int32_t rows_updated() { return esql_sqlca.sqlerrd[2]; }

// The update runs in a transaction of its own when the host has none
// open, so that a write of another number of rows than one can be undone
// (with the host's transaction open, the undo is the host's whole work:
// there are no savepoints).
void open_transaction(const InfConnection* conn) {
    if (!inf_logs(conn) || (conn->ansi & 1) || (conn->flags & INF_POSITIONED)) return;
    esql_begin_work();  // refused inside the host's transaction, which then serves
}

// Commits the write, or undoes it; the write's own failure stays the
// command's answer.
void end_transaction(DriverContext* ctx, bool undo) {
    const DrvKeptError kept = drv_keep_error(ctx);
    ctx->return_code = STATUS_OK;
    if (undo) inf_rollback(ctx);
    else inf_commit(ctx);
    if (kept.return_code != STATUS_OK) drv_restore_error(ctx, kept);
}

}  // namespace

void inf_select_blob(DriverContext* ctx) {
    InfConnection* conn = inf_connection_with_buffer(ctx);
    if (!conn) return;
    if (!build_statement(ctx, conn, {"select ", text_arg(ctx->second_arg), " ", drv_or_empty(ctx->text)})) return;
    esql_prepare(INF_BLOB_READ_STATEMENT, conn->sql_buffer);
    if (failed()) return report(ctx);
    EsqlDescriptor* description = esql_describe(INF_BLOB_READ_STATEMENT);
    if (esql_sqlca.sqlcode > 0) esql_sqlca.sqlcode = 0;  // the statement type
    report(ctx);
    if (description && description->count > 0 && description->items && ctx->return_code == STATUS_OK)
        fetch_value(ctx, description);
    esql_free(INF_BLOB_READ_STATEMENT);
    report(ctx);
    if (description) esql_release_memory(description, ESQL_MEMORY_DESCRIPTOR);
    // The host takes no block with an error: a value fetched before a later
    // step failed goes back to the pool.
    if (ctx->return_code != STATUS_OK && ctx->result) {
        host_mem_free(ptr_from_u32<HostPool>(ctx->fourth_arg), ptr_from_u32<void>(ctx->result));
        ctx->result = 0;
    }
}

void inf_update_blob(DriverContext* ctx) {
    ctx->sql_code = 0;
    InfConnection* conn = inf_connection_with_buffer(ctx);
    if (!conn) return;
    // Without a row condition the update would reach every row of the table.
    const char* condition = drv_row_condition(ctx->text);
    if (!condition) return drv_fail_with(ctx, INF_STR_BLOB_NO_CONDITION);
    if (!build_statement(ctx, conn,
                         {"update ", text_arg(ctx->third_arg), " set ", text_arg(ctx->second_arg), " = ? ", condition}))
        return;

    // No host block writes NULL.
    char* block = ptr_from_u32<char>(ctx->first_arg);
    uint32_t count = 0;
    if (block) std::memcpy(&count, block, 4);
    EsqlLocator locator{};
    locator.kind = ESQL_LOCATOR_MEMORY;
    locator.buffer = block ? block + 4 : nullptr;
    locator.buffer_size = locator.value_size = block ? static_cast<int32_t>(count) : -1;
    EsqlItem item{};
    item.type = ESQL_C_LOCATOR;
    item.length = sizeof locator;
    item.data = reinterpret_cast<char*>(&locator);
    EsqlDescriptor input{};
    input.count = 1;
    input.items = &item;

    open_transaction(conn);
    esql_prepare(INF_BLOB_WRITE_STATEMENT, conn->sql_buffer);
    bool undo = false;
    if (!failed()) {
        esql_execute(INF_BLOB_WRITE_STATEMENT, &input);
        report(ctx);
        undo = ctx->return_code == STATUS_OK && rows_updated() != 1;
        esql_free(INF_BLOB_WRITE_STATEMENT);
    }
    report(ctx);
    if (undo) ctx->sql_code = 100;
    end_transaction(ctx, undo);
}
