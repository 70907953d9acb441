// The host's statements on the client: prepared under the connection's
// generated names, then executed, or declared and opened as a cursor when
// they return rows; the positioned variants that update through the open
// positioned cursor; the SERIAL value and the rows affected.
#include <cstdio>
#include <cstring>

#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/informix/inf_procedures.h"
#include "db/informix/inf_statements.h"

namespace {

constexpr char kCurrentOf[] = " where current of ";
constexpr int32_t kSequential = 0;
constexpr int32_t kScroll = 1;

bool succeeded_or_not_found() { return esql_sqlca.sqlcode == 0 || esql_sqlca.sqlcode == ESQL_NOT_FOUND; }

bool returns_rows(const char* text) {
    return drv_starts_with_ignoring_case(text, "select") || drv_starts_with_ignoring_case(text, "execute");
}

bool is_update_or_delete(const char* text) {
    return drv_starts_with_ignoring_case(text, "update") || drv_starts_with_ignoring_case(text, "delete");
}

// The open positioned cursor whose current row an UPDATE or DELETE changes.
const char* positioned_cursor(const InfConnection* conn) {
    return conn->scroll ? conn->positioned_scroll_cursor_name : conn->positioned_cursor_name;
}

// Where a statement is prepared, and the cursor name freed when that fails.
struct PreparedName {
    const char* statement;
    const char* cursor;
};

// Positioned mode prepares every statement without rows as the update
// statement, the one its execute runs; UPDATE and DELETE act on the
// positioned cursor's row.
PreparedName prepared_name(const InfConnection* conn, bool rows) {
    if (!(conn->flags & INF_POSITIONED)) return {conn->statement_name, conn->cursor_name};
    if (!rows) return {INF_POSITIONED_UPDATE_STATEMENT, INF_POSITIONED_UPDATE_STATEMENT};
    if (conn->scroll) return {conn->positioned_scroll_statement_name, conn->positioned_scroll_cursor_name};
    return {conn->positioned_statement_name, conn->positioned_cursor_name};
}

// The text and the positioned suffix into the SQL buffer, when they fit.
bool copy_statement(DriverContext* ctx, InfConnection* conn) {
    const std::size_t length = std::strlen(ctx->text);
    const std::size_t limit = conn->sql_buffer_size - INF_SQL_BUFFER_RESERVE;
    if (length > limit) {
        drv_fail_with(ctx, INF_STR_STATEMENT_TOO_LONG);
        return false;
    }
    std::memcpy(conn->sql_buffer, ctx->text, length + 1);
    const char* text = drv_skip_blanks(conn->sql_buffer);
    if (!(conn->flags & INF_POSITIONED) || !is_update_or_delete(text)) return true;
    const char* cursor = positioned_cursor(conn);
    if (length + std::strlen(kCurrentOf) + std::strlen(cursor) >= conn->sql_buffer_size) {
        drv_fail_with(ctx, INF_STR_STATEMENT_TOO_LONG);
        return false;
    }
    std::strcat(conn->sql_buffer, kCurrentOf);
    std::strcat(conn->sql_buffer, cursor);
    return true;
}

bool report_failure(DriverContext* ctx) {
    if (esql_sqlca.sqlcode == 0) return false;
    inf_set_error_from_sqlca(ctx);
    return true;
}

// FREE after an EXECUTE, keeping what the EXECUTE answered for the commands
// that ask for it later: the rows it affected (CMD_ROWS_AFFECTED) and, when
// the FREE went well, the SERIAL value (CMD_GET_IDENTITY_VALUE).
void free_executed(const char* statement) {
    const int32_t serial = esql_sqlca.sqlerrd[1];
    const int32_t rows = esql_sqlca.sqlerrd[2];
    esql_free(statement);
    if (esql_sqlca.sqlcode == 0) esql_sqlca.sqlerrd[1] = serial;
    esql_sqlca.sqlerrd[2] = rows;
}

// EXECUTE of a statement, freed after success unless it stays prepared for
// further bound executions.
void execute_statement(DriverContext* ctx, const char* statement, const EsqlDescriptor* input,
                       bool keep_prepared) {
    esql_execute(statement, input);
    inf_keep_serial_text(ctx);
    if (keep_prepared || !succeeded_or_not_found()) return;
    free_executed(statement);
    // The values bound for it go with it, so that CMD_FREE_BINDS frees nothing twice.
    inf_drop_bind_items(ctx);
}

// One execute: the bound values as its input, and the cursor and the
// statement it ends up using.  input may point at descriptor: never copied.
struct Execution {
    InfConnection* conn = nullptr;
    EsqlDescriptor descriptor{};
    const EsqlDescriptor* input = nullptr;
    const char* cursor = nullptr;
    const char* statement = nullptr;
};

bool start_execution(DriverContext* ctx, Execution& run) {
    run.conn = inf_connection_with_buffer(ctx);
    if (!run.conn) return false;
    run.input = inf_input_values(run.conn, &run.descriptor);
    run.cursor = run.conn->current_cursor;
    run.statement = run.conn->current_statement;
    return true;
}

// DECLARE and OPEN of the query under the plain names; a statement that
// turns out to return no rows is executed instead.
void open_query(DriverContext* ctx, Execution& run) {
    InfConnection* conn = run.conn;
    run.cursor = conn->cursor_name;
    run.statement = conn->statement_name;
    esql_declare(run.cursor, run.statement, kSequential);
    if (esql_sqlca.sqlcode == 0) esql_open(run.cursor, run.input);
    if (esql_sqlca.sqlcode != ESQL_ERR_NO_ROWS_STATEMENT) return;
    execute_statement(ctx, run.statement, run.input, false);
    conn->flags &= static_cast<uint8_t>(~INF_RETURNS_ROWS);
}

// The end of every execute: the failure reported, the kept values given
// back, the bound values used up, the names used made current.
void finish_execute(DriverContext* ctx, const Execution& run) {
    report_failure(ctx);
    inf_release_kept_values(ctx);
    run.conn->flags &= static_cast<uint8_t>(~INF_BOUND);
    run.conn->current_cursor = run.cursor;
    run.conn->current_statement = run.statement;
}

}  // namespace

InfConnection* inf_connection_with_buffer(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    if (conn && conn->sql_buffer) return conn;
    drv_fail_with(ctx, INF_STR_NOT_LOGGED_IN);
    return nullptr;
}

const EsqlDescriptor* inf_input_values(InfConnection* conn, EsqlDescriptor* descriptor) {
    if (!(conn->flags & INF_BOUND)) return nullptr;
    *descriptor = EsqlDescriptor{};
    descriptor->count = static_cast<int16_t>(conn->bind_count);
    descriptor->items = conn->bind_items;
    return descriptor;
}

void inf_drop_bind_items(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    if (!conn || !conn->bind_items) return;
    host_mem_free(ctx->pool, conn->bind_items);
    conn->bind_items = nullptr;
    conn->bind_count = 0;
}

void inf_keep_serial_text(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    if (!conn) return;
    ctx->serial_text = conn->serial_text;
    std::snprintf(conn->serial_text, sizeof conn->serial_text, "%lu",
                  static_cast<unsigned long>(static_cast<uint32_t>(esql_sqlca.sqlerrd[1])));
}

void inf_release_kept_values(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    if (!conn || !(conn->flags & INF_KEPT_VALUES)) return;
    host_release_slot(ctx, &conn->kept_values);
    conn->kept_values = nullptr;
    conn->flags &= static_cast<uint8_t>(~INF_KEPT_VALUES);
}

void inf_prepare(DriverContext* ctx) {
    InfConnection* conn = inf_connection_with_buffer(ctx);
    if (!conn) return;
    if (!ctx->text) {
        drv_fail_with(ctx, INF_STR_EMPTY_STATEMENT);
        return;
    }
    if (!copy_statement(ctx, conn)) return;
    const char* text = drv_skip_blanks(conn->sql_buffer);
    const bool rows = returns_rows(text);
    if (rows) conn->flags |= INF_RETURNS_ROWS;
    else conn->flags &= static_cast<uint8_t>(~INF_RETURNS_ROWS);
    // The procedure mark is the description's finding on the statement
    // prepared before; a new one is described afresh.
    conn->flags &= static_cast<uint8_t>(~INF_PROCEDURE_STATEMENT);
    if (drv_starts_with_ignoring_case(text, "execute") && !inf_rewrite_execute(ctx, conn, text)) return;
    const PreparedName name = prepared_name(conn, rows);
    esql_prepare(name.statement, conn->sql_buffer);
    if (report_failure(ctx)) {
        esql_free(name.cursor);
        conn->current_cursor = name.cursor;
        return;
    }
    if (name.statement != INF_POSITIONED_UPDATE_STATEMENT) conn->current_statement = name.statement;
}

void inf_execute(DriverContext* ctx) {
    Execution run;
    if (!start_execution(ctx, run)) return;
    if (run.conn->flags & INF_RETURNS_ROWS) open_query(ctx, run);
    else execute_statement(ctx, run.statement, run.input, run.input != nullptr);
    finish_execute(ctx, run);
}

void inf_execute_or_open(DriverContext* ctx) {
    Execution run;
    if (!start_execution(ctx, run)) return;
    InfConnection* conn = run.conn;
    const bool rows = conn->flags & INF_RETURNS_ROWS;
    if (!(conn->flags & INF_POSITIONED)) {
        if (rows) {
            open_query(ctx, run);
        } else {
            run.statement = conn->statement_name;
            execute_statement(ctx, run.statement, run.input, false);
        }
    } else if (rows) {
        const PreparedName name = prepared_name(conn, true);
        esql_declare(name.cursor, name.statement, conn->scroll ? kScroll : kSequential);
        if (report_failure(ctx)) return;
        run.cursor = name.cursor;
        run.statement = name.statement;
        esql_open(run.cursor, run.input);
    } else if (conn->flags & INF_PROCEDURE_STATEMENT) {
        execute_statement(ctx, run.statement, nullptr, false);
    } else {
        run.statement = INF_POSITIONED_UPDATE_STATEMENT;
        execute_statement(ctx, run.statement, run.input, false);
    }
    finish_execute(ctx, run);
}

// A statement still prepared for its bound values: bound and not executed
// yet, or executed with them and kept (a query's statement goes with its
// cursor).
void inf_free_bind_statement(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    if (!conn || !conn->current_statement) return;
    const bool kept = (conn->flags & INF_BOUND) || (conn->bind_items && !(conn->flags & INF_RETURNS_ROWS));
    if (kept && succeeded_or_not_found()) esql_free(conn->current_statement);
}

void inf_row_count(DriverContext* ctx) {
    const InfConnection* conn = inf_connection(ctx);
    const bool counted = conn && !(conn->flags & (INF_RETURNS_ROWS | INF_DISABLE_BIND));
    ctx->result = counted ? static_cast<uint32_t>(esql_sqlca.sqlerrd[2]) : 0;
    if (ctx->result == 0) ctx->result = static_cast<uint32_t>(esql_sqlca.sqlerrd[0]);
}

void inf_last_serial(DriverContext* ctx) {
    if (int32_t* serial = ptr_from_u32<int32_t>(ctx->first_arg)) std::memcpy(serial, &esql_sqlca.sqlerrd[1], sizeof *serial);
}
