// Fixed texts sent to the server (the transaction commands and the
// connection's own set-up statements), the reading of their results, the
// cancel that cleans up after a failure, and the identifier check.
#include "db/mssql/mss_connection.h"

// Reads on through regular and compute rows alike; only the end of the rows gives true.
bool mss_drop_rows(DBPROC dbproc) {
    for (;;) {
        const int16_t row = dbnextrow(dbproc);
        if (row == DB_NO_MORE_ROWS) return true;
        if (row == FAIL) return false;
    }
}

// True means either that a result with columns is current, its rows still unread, or that the
// results ran out; the caller can't tell which from the answer. Results without columns are
// drained on the way.
bool mss_read_to_first_columns(DBPROC dbproc) {
    for (;;) {
        const RETCODE answer = dbresults(dbproc);
        if (answer == DB_NO_MORE_RESULTS) return true;
        if (answer == FAIL) return false;
        if (dbnumcols(dbproc) != 0) return true;
        if (!mss_drop_rows(dbproc)) return false;
    }
}

void mss_cancel(DriverContext* ctx) {
    const DBPROC dbproc = mss_dbproc(ctx);
    MssConnection* conn = mss_connection(ctx);
    bool failed = dbcancel(dbproc) == FAIL;
    // The cancel comes first because DB-Library takes no new command while results are pending.
    // FMTONLY has to go off again, or later statements on this connection would return column
    // descriptions without rows.
    if (conn && (conn->flags & MSS_FMTONLY_ON)) {
        conn->flags &= static_cast<uint8_t>(~MSS_FMTONLY_ON);
        dbcmd(dbproc, "set FMTONLY OFF");
        if (dbsqlexec(dbproc) == SUCCEED && !mss_read_all_results(dbproc)) failed = true;
    }
    if (failed && conn) mss_set_error_from_server(ctx);
}

bool mss_run_batch(DriverContext* ctx, const char* text) {
    const DBPROC dbproc = mss_dbproc(ctx);
    bool ran = false;
    if (dbcmd(dbproc, text) == SUCCEED && dbsqlexec(dbproc) == SUCCEED) {
        // A queued message fails the batch even though the send succeeded. Picking leaves it on
        // the slot, so the report below can still find it.
        if (mss_pick_message(ctx)) mss_cancel(ctx);
        else ran = mss_read_all_results(dbproc);
    }
    if (!ran) mss_set_error_from_server(ctx);
    return ran;
}

// True means refused, with the error already set, so callers just return.
bool mss_refused_without_connection(DriverContext* ctx) {
    if (ctx->dbms_handle && mss_connection(ctx)) return false;
    mss_set_error_from_server(ctx);
    return true;
}

void mss_exec_text(DriverContext* ctx, const char* text) {
    if (!ctx->dbms_handle) {
        mss_set_error_from_server(ctx);
        return;
    }
    mss_run_batch(ctx, text);
}

namespace {

bool letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c > 128; }
bool name_char(unsigned char c) { return letter(c) || (c >= '0' && c <= '9') || c == '#' || c == '$'; }

}  // namespace

void mss_check_identifier(DriverContext* ctx) {
    const auto* name = ptr_from_u32<const unsigned char>(ctx->first_arg);
    // Failure is preset, so every early return refuses: NULL, an empty name and "#tmp" give 1,
    // while "tmp#1" gives 0.
    ctx->return_code = 1;
    if (!name || !letter(name[0])) return;
    for (const unsigned char* p = name + 1; *p; ++p)
        if (!name_char(*p)) return;
    ctx->return_code = 0;
}

bool mss_is_plain_identifier(DriverContext* ctx, const char* name) {
    // The check works through the context, so both fields are put back and an earlier return code
    // survives.
    const uint32_t first_arg = ctx->first_arg;
    const int32_t return_code = ctx->return_code;
    ctx->first_arg = u32_from_ptr(name);
    mss_check_identifier(ctx);
    const bool plain = ctx->return_code == 0;
    ctx->first_arg = first_arg;
    ctx->return_code = return_code;
    return plain;
}
