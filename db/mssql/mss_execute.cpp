// The host's statements: executed at once or described only, run through
// the server cursor of a cursor connection, compiled only for a syntax
// check, or run up to one of their result sets.
#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_registry.h"

namespace {

bool asynchronous(const DriverContext* ctx, const MssConnection* conn) {
    return ctx->async_request != 0 && conn->async != 0;
}

// Sends the filled command buffer, asynchronously when the host and the
// Async DBParm ask for it.
bool send(DriverContext* ctx, const MssConnection* conn) {
    if (asynchronous(ctx, conn)) return mss_exec_async(ctx) == SUCCEED;
    return dbsqlexec(mss_dbproc(ctx)) == SUCCEED;
}

// After a send: a picked message fails the statement, unless it is one of
// the errors a statement may leave behind, which is removed.
bool no_failing_message(DriverContext* ctx) {
    MssMessage* picked = mss_pick_message(ctx);
    if (!picked) return true;
    ctx->fourth_arg = static_cast<uint32_t>(picked->number);
    ctx->result = 0;
    mss_is_ignorable_error(ctx);
    if (ctx->result != 1) return false;
    mss_discard_messages(ctx);
    return true;
}

bool starts_with(const char* text, const char* word) { return drv_starts_with_ignoring_case(text, word); }

// The cursor connection's statements: a SELECT opens the cursor, UPDATE and
// DELETE work on its current row.
void run_on_cursor(DriverContext* ctx, MssConnection* conn, const char* text, const char* rest) {
    RETCODE done = SUCCEED;
    if (starts_with(rest, "select")) mss_cursor_open(ctx, text);
    else if (starts_with(rest, "update")) done = dbcursor(conn->cursor, DBCURSOR_UPDATE, 1, nullptr, text);
    else if (starts_with(rest, "delete")) done = dbcursor(conn->cursor, DBCURSOR_DELETE, 1, nullptr, nullptr);
    if (done == FAIL) mss_set_error_from_server(ctx);
}

// Switches FMTONLY on for a describe-only SELECT; answers whether it is on.
bool fmtonly_on(MssConnection* conn, DBPROC dbproc) {
    dbcmd(dbproc, "set FMTONLY ON");
    if (dbsqlexec(dbproc) == FAIL) return false;
    conn->flags |= MSS_FMTONLY_ON;
    mss_read_all_results(dbproc);
    return true;
}

}  // namespace

void mss_cursor_open(DriverContext* ctx, const char* text) {
    MssConnection* conn = mss_connection(ctx);
    conn->cursor_status = 0;
    conn->cursor = dbcursoropen(mss_dbproc(ctx), text, conn->cursor_scroll, conn->cursor_lock, 1, &conn->cursor_status);
    if (!conn->cursor) mss_set_error_from_server(ctx);
}

void mss_execute(DriverContext* ctx, const char* text, uint16_t mode) {
    if (!text) {
        drv_fail_with(ctx, MSS_STR_NULL_STATEMENT);
        return;
    }
    if (mss_refused_without_connection(ctx)) return;
    MssConnection* conn = mss_connection(ctx);
    const DBPROC dbproc = mss_dbproc(ctx);
    const char* rest = drv_skip_blanks(text);
    bool fmtonly = false;
    if (starts_with(rest, "exec ") || starts_with(rest, "execute")) {
        // A cursor connection leaves cursor mode for good here.
        if (conn->flags & MSS_CURSOR_CONNECTION) {
            conn->flags &= static_cast<uint8_t>(~MSS_CURSOR_CONNECTION);
            conn->flags |= MSS_SHARED_DBPROC;
        }
        mss_rewrite_output_exec(ctx, rest);
    } else if (mode == 0 && starts_with(rest, "select")) {
        fmtonly = fmtonly_on(conn, dbproc);
    } else {
        conn->flags &= static_cast<uint8_t>(~MSS_SHARED_DBPROC);
    }
    if (conn->flags & MSS_CURSOR_CONNECTION) {
        run_on_cursor(ctx, conn, text, rest);
        return;
    }
    if ((conn->flags & MSS_SHARED_DBPROC) && (conn->flags & MSS_BATCH_OUTPUT)) {
        mss_exec_output_batch(ctx, rest);
        return;
    }
    dbcmd(dbproc, text);
    bool ran = send(ctx, conn);
    if (ran && !no_failing_message(ctx)) {
        mss_cancel(ctx);
        ran = false;
    }
    if (ran) ran = mss_read_to_first_columns(dbproc);
    if (ran) return;
    mss_set_error_from_server(ctx);
    if (fmtonly) mss_cancel(ctx);
}

void mss_select_result_set(DriverContext* ctx, const char* text) {
    if (mss_refused_without_connection(ctx)) return;
    const MssConnection* conn = mss_connection(ctx);
    const DBPROC dbproc = mss_dbproc(ctx);
    dbcmd(dbproc, drv_or_empty(text));
    if (!send(ctx, conn)) {
        mss_set_error_from_server(ctx);
        return;
    }
    if (mss_pick_message(ctx)) {
        mss_cancel(ctx);
        mss_set_error_from_server(ctx);
        return;
    }
    uint16_t count = 0;
    for (;;) {
        const RETCODE answer = dbresults(dbproc);
        if (answer == FAIL) return;
        if (answer == DB_NO_MORE_RESULTS) break;
        if (dbnumcols(dbproc) != 0 && dbapi_command_can_return_rows(dbproc) && ++count == ctx->word_arg) return;
        mss_drop_rows(dbproc);
    }
    char format[MESSAGE_SIZE], message[MESSAGE_SIZE + 8];
    drv_load_string(MSS_STR_RESULT_SET_NOT_FOUND, format, sizeof format);
    wsprintf(message, format, static_cast<unsigned>(ctx->word_arg));
    mss_fail_text(ctx, message);
}

namespace {

// One send of the syntax check; a failed one, or a message it leaves, is
// reported.
bool sent_and_read(DriverContext* ctx, DBPROC dbproc) {
    if (dbsqlexec(dbproc) == SUCCEED && !mss_pick_message(ctx) && mss_read_all_results(dbproc)) return true;
    mss_set_error_from_server(ctx);
    return false;
}

}  // namespace

void mss_syntax_check(DriverContext* ctx, const char* text) {
    if (mss_refused_without_connection(ctx)) return;
    const MssConnection* conn = mss_connection(ctx);
    const DBPROC dbproc = mss_dbproc(ctx);
    const char* rest = drv_skip_blanks(drv_or_empty(text));
    // Only a batch made for this text: one left by an EXECUTE that ran as it
    // is belongs to another statement.
    const bool rewritten = starts_with(rest, "execute");
    if (rewritten) mss_rewrite_output_exec(ctx, rest);
    dbsetopt(dbproc, DBNOEXEC, nullptr);
    bool compiling = sent_and_read(ctx, dbproc);
    if (compiling) {
        if (rewritten && (conn->flags & MSS_BATCH_OUTPUT)) compiling = mss_exec_output_batch(ctx, rest);
        else dbcmd(dbproc, drv_or_empty(text));
    }
    // The item switches NOEXEC off after the statement, or alone when the
    // check already failed.
    dbclropt(dbproc, DBNOEXEC, nullptr);
    if (compiling) sent_and_read(ctx, dbproc);
    else if (dbsqlexec(dbproc) == SUCCEED) mss_read_all_results(dbproc);
}
