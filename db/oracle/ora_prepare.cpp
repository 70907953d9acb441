// Statement preparation: the trace, the host statement cache, the ROWID
// rewrite of a context that borrows another's logon, deferred and immediate
// parse; rows affected, and cancel.
#include <cstring>
#include <string>

#include "db/common/drv_secrets.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_bind.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "db/oracle/ora_procedures.h"
#include "db/oracle/ora_statement.h"
#include "db/oracle/ora_text.h"
#include "platform/oci/oci.h"

namespace {

// Turns the statement in the context into a parsed OCI cursor and records in the connection
// whether that worked. prepare copies and possibly rewrites the text, then chooses a cursor: a
// cached one, the update cursor, the default cursor for a deferred parse, or the primary one. An
// execute statement goes to ora_execute_procedure instead. A select for update and the update or
// delete after it work together through cursor_updatable and rowid_update in the connection
// record. ora_cancel clears what a statement left there and cancels its cursor.
constexpr uint32_t kAreaSize = 64;

OciArea* area(void* p) { return static_cast<OciArea*>(p); }

void* new_cursor_area(DriverContext* ctx, const OraConnection* conn) {
    void* cursor = host_mem_alloc(ctx->pool, kAreaSize, 0);
    if (!cursor) return nullptr;
    std::memset(cursor, 0, kAreaSize);
    if (oopen(area(cursor), area(conn->lda), nullptr, -1, -1, nullptr, -1) != 0) {
        host_mem_free(ctx->pool, cursor);
        return nullptr;
    }
    return cursor;
}

void drop_cursor_area(DriverContext* ctx, void** cursor) {
    oclose(area(*cursor));
    host_mem_free(ctx->pool, *cursor);
    *cursor = nullptr;
}

void load_error(DriverContext* ctx, UINT id) {
    drv_load_message(ctx, id, 254);
    ctx->return_code = STATUS_MESSAGE;
}

// The texts a preparation works on, freed when it ends.
struct PrepareTexts {
    DriverContext* ctx;
    char* copy = nullptr;       // pool copy of the statement
    char* rewritten = nullptr;  // the rewritten statement, when there is one
    // Runs at each return of prepare, so pointers into the copy and the rewritten text are good
    // only until then.
    ~PrepareTexts() {
        if (copy) host_mem_free(ctx->pool, copy);
        if (rewritten) host_mem_free(ctx->pool, rewritten);
    }
};

}  // namespace

void ora_report_statement(DriverContext* ctx, const char* text) {
    // A statement that sets a password is reported with the password masked.
    const std::string reported = drv::mask_passwords(drv_or_empty(text), drv::Masking::IdentifiedBy);
    ora_notify_sql(ctx, reported.c_str());
}

namespace {

void prepare(DriverContext* ctx, bool defer, bool cache) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn || !ctx->dbms_handle) {  // logged on and the database opened
        load_error(ctx, ORA_STR_NOT_CONNECTED);
        return;
    }
    if (!ctx->text) {
        load_error(ctx, ORA_STR_NO_STATEMENT);
        return;
    }
    bool caching = cache && ora_cache_in_use(ctx);

    if (conn->sql_trace) ora_report_statement(ctx, ctx->text);
    PrepareTexts texts{ctx};
    texts.copy = host_mem_strdup(ctx->pool, ctx->text ? ctx->text : "", 0);
    if (!texts.copy) {
        load_error(ctx, ORA_STR_NOT_ENOUGH_MEMORY);
        return;
    }
    // What the previous statement left is dropped first. ora_execute_procedure relies on this: it
    // stores its list in out_params without freeing an older one.
    conn->rowid_update = 0;
    ora_close_out_params(ctx);  // also a list whose values were delivered
    ora_release_result_set_call(ctx);
    char* statement = drv_skip_blanks(texts.copy);
    const char* parse_text = statement;

    bool rewritten_select = false;
    if (conn->shared_logon) {
        if (drv_starts_with_ignoring_case(statement, "update") || drv_starts_with_ignoring_case(statement, "delete")) {
            // An update or delete needs a select for update before it, which sets
            // cursor_updatable; otherwise there is no row to aim at.
            if (!conn->cursor_updatable) {
                load_error(ctx, ORA_STR_CURSOR_NOT_UPDATABLE);
                return;
            }
            if (oopen(area(conn->update_cursor), area(conn->lda), nullptr, -1, -1, nullptr, -1) != 0) {
                ora_set_error(ctx, conn->update_cursor);
                return;
            }
            conn->rowid_update = 1;
            // The extra 100 bytes hold the 17 fixed characters, the NUL and up to 82 characters of
            // rowid. "update t set a = 1" becomes "update t set a = 1 WHERE ROWID = '...'", with
            // the connection's rowid between the quotes.
            const size_t size = std::strlen(ctx->text) + 100;
            texts.rewritten = static_cast<char*>(host_mem_alloc(ctx->pool, static_cast<uint32_t>(size), 0));
            if (!texts.rewritten) {
                load_error(ctx, ORA_STR_NOT_ENOUGH_MEMORY);
                return;
            }
            std::snprintf(texts.rewritten, size, "%s WHERE ROWID = '%.*s'", ctx->text,
                          static_cast<int>(sizeof conn->rowid - 1), conn->rowid);
            parse_text = texts.rewritten;
        } else if (drv_starts_with_ignoring_case(statement, "select")) {
            if (ora_has_for_update(ctx)) {
                // "select a from t for update" turns into "select rowid,  a from t for update":
                // fourteen characters replace the six of the keyword, so the extra 16 bytes have
                // room for eight more and the NUL.
                const size_t size = std::strlen(statement) + 16;
                texts.rewritten = static_cast<char*>(host_mem_alloc(ctx->pool, static_cast<uint32_t>(size), 0));
                if (!texts.rewritten) {
                    load_error(ctx, ORA_STR_NOT_ENOUGH_MEMORY);
                    return;
                }
                std::snprintf(texts.rewritten, size, "select rowid, %s", statement + 6);
                parse_text = texts.rewritten;
                conn->cursor_updatable = 1;
                rewritten_select = true;
            } else if (ctx->return_code != 0) {
                // A false answer with an error set means that the test itself failed, not that the
                // clause is missing.
                return;
            } else {
                conn->cursor_updatable = 0;
            }
        }
    }

    if (ora_is_execute_statement(statement)) {
        // The block runs on the primary cursor: an entry kept from an
        // earlier statement would be executed in its place.
        ora_give_back_cache_entry(ctx);
        ora_execute_procedure(ctx, statement);
        return;
    }

    // Both rewrites are parsed at once. For the select this brings a parse error out here, while
    // the host's own text can still be tried.
    if (rewritten_select || conn->rowid_update) defer = false;
    // A positioned update has its own cursor and a text with a rowid in it, so it leaves the
    // current cache entry alone and adds none.
    if (!conn->rowid_update) ora_give_back_cache_entry(ctx);
    if (conn->rowid_update) caching = false;

    // The cache is keyed by the text that is parsed, so a rewritten select
    // never finds the cursor of the plain one.
    if (caching && ora_take_cache_entry(ctx, parse_text)) return;

    void* cursor = nullptr;
    bool cache_cursor = false;
    // Without a new cursor area the statement is still parsed, on an ordinary cursor and uncached.
    if (caching) {
        cursor = new_cursor_area(ctx, conn);
        cache_cursor = cursor != nullptr;
        caching = cache_cursor;
    }
    if (defer) {
        if (!cursor) cursor = conn->default_cursor;
        if (conn->deferred_sql) host_mem_free(ctx->pool, conn->deferred_sql);
        // A deferred parse needs its text again after this call has returned, so the connection
        // keeps a copy that outlives the local texts.
        conn->deferred_sql = host_mem_strdup(ctx->pool, parse_text, 0);
        if (!conn->deferred_sql || oparse(area(cursor), conn->deferred_sql, -1, 1, 1) != 0) {
            // Without its copy the text was never parsed: the cursor's code tells nothing.
            if (conn->deferred_sql) ora_set_error(ctx, cursor);
            else load_error(ctx, ORA_STR_NOT_ENOUGH_MEMORY);
            if (conn->deferred_sql) host_mem_free(ctx->pool, conn->deferred_sql);
            conn->deferred_sql = nullptr;
            if (cache_cursor) drop_cursor_area(ctx, &cursor);
            return;
        }
    } else {
        if (!cursor) cursor = conn->rowid_update ? conn->update_cursor : ptr_from_u32<void>(ctx->dbms_handle);
        if (oparse(area(cursor), parse_text, -1, 0, 1) != 0) {
            // An error of the rewritten select is not reported, because the plain text gets its
            // turn below.
            if (!rewritten_select) ora_set_error(ctx, cursor);
            if (cache_cursor) drop_cursor_area(ctx, &cursor);
            if (!rewritten_select) return;
            // The rewritten select failed: the statement as the host gave it.
            caching = false;
            void* plain = ptr_from_u32<void>(ctx->dbms_handle);
            if (oparse(area(plain), ctx->text, -1, 0, 1) != 0) {
                ora_set_error(ctx, plain);
                return;
            }
            // The plain select was not given the rowid column, so updates by rowid are refused
            // until the next select for update.
            conn->cursor_updatable = 0;
        }
    }
    // caching is still true here only with a newly opened and parsed cursor, so the primary,
    // default and update cursors are not put into the cache.
    if (caching) ora_add_cache_entry(ctx, parse_text, cursor);
}

}  // namespace

void ora_prepare(DriverContext* ctx, bool defer, bool cache) {
    prepare(ctx, defer, cache);
    // A prepare that failed leaves nothing to run: not even the statement before it.
    if (OraConnection* conn = ora_connection(ctx)) conn->statement_prepared = ctx->return_code == 0;
}

void ora_row_count(DriverContext* ctx) {
    const OraConnection* conn = ora_connection(ctx);
    if (!conn) return;
    const void* cursor = ora_statement_cursor(conn);
    if (cursor) ctx->result = static_cast<uint32_t>(static_cast<const OciArea*>(cursor)->rows_processed);
}

void ora_cancel(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn) return;
    bool removed = false;
#if ORA_CLIENT_VERSION >= 72
    if (conn->non_blocking) {
        conn->non_blocking = 0;
        // The break stops the call in progress before onbclr returns the connection to blocking
        // mode, so the cancels below run as ordinary blocking calls.
        obreak(area(conn->lda));
        onbclr(area(conn->lda));
        if (conn->cache_entry) {
            ocan(area(conn->cache_entry->cursor));
            // An entry whose call was interrupted is forgotten rather than given back; removed
            // then skips the second cancel below.
            ora_forget_cache_entry(ctx);
            removed = true;
        }
    }
#endif
    ora_close_out_params(ctx);  // also a list whose values were delivered
    ora_release_result_set_call(ctx);
    if (conn->column_cache_valid && conn->column_cache) host_mem_free(ctx->pool, conn->column_cache);
    conn->execute_deferred = 0;
    conn->column_cache_valid = 0;
    conn->column_cache = nullptr;
    conn->column_cache_count = 0;
    if (conn->deferred_sql) host_mem_free(ctx->pool, conn->deferred_sql);
    conn->deferred_sql = nullptr;

    if (!removed) {
        if (conn->cache_entry) {
            // Cancelled before it goes back, so that the entry is not returned with rows still
            // pending.
            ocan(area(conn->cache_entry->cursor));
            ora_give_back_cache_entry(ctx);
        } else if (ctx->dbms_handle) {
            ocan(ptr_from_u32<OciArea>(ctx->dbms_handle));
        }
    }
    ora_free_fetch_block(ctx);
    conn->result_set_fetch = 0;
    ora_close_dynamic_cursor(ctx);
    if (ctx->async_state == ASYNC_RESPONSE_PENDING) ctx->async_state = ASYNC_CANCELLING;
    conn->procedure_executed = 0;
}
