// The host-variable path's fetch, command 56, and on a cursor connection
// the scrolling fetches through the server cursor (164 to 168): the next
// row into the host's variables, converted into the host's forms.
#include "db/common/host_services.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_host_fetch.h"
#include "db/mssql/mss_registry.h"
#include "db/mssql/mss_values.h"

namespace {

constexpr int16_t kFetchNext = DBFETCH_NEXT;

bool on_cursor(const MssConnection* conn) { return conn && (conn->flags & MSS_CURSOR_CONNECTION); }

// After the last row: results without columns are passed over, a result
// with columns is the next one (return code 1 stays), the end answers 3.
void read_to_next_result(DriverContext* ctx, DBPROC dbproc) {
    for (;;) {
        const RETCODE answer = dbresults(dbproc);
        if (answer == DB_NO_MORE_RESULTS) {
            ctx->return_code = STATUS_NO_MORE_RESULTS;
            return;
        }
        if (answer == FAIL) {
            mss_set_error_from_server(ctx);
            return;
        }
        if (dbnumcols(dbproc) > 0) return;
        if (!mss_drop_rows(dbproc)) {
            mss_set_error_from_server(ctx);
            return;
        }
    }
}

// The value's length: on a cursor connection what the fetch wrote through
// the indicator, which dbcursorbind took as the data-length output.
DBINT fetched_length(DBPROC dbproc, bool cursor, const HostColumnEntry& e, uint16_t index) {
    if (!cursor) return dbdatlen(dbproc, static_cast<int16_t>(index + 1));
    return e.indicator ? *e.indicator : e.length;
}

// The kind that picks the value's conversion: a money or decimal variable
// that is not a decimal column's was bound as money unless its kind is
// small money, whatever kind the host left in the entry.
uint16_t conversion_kind(const HostColumnEntry& e) {
    const bool money_variable = e.host_type == 4 || e.host_type == 17;
    if (!money_variable || mss_is_staged(e) || e.kind == MSS_KIND_SMALLMONEY) return e.kind;
    return MSS_KIND_MONEY;
}

}  // namespace

void mss_convert_row_array(DriverContext* ctx) {
    const MssConnection* conn = mss_connection(ctx);
    const bool cursor = on_cursor(conn);
    const DBPROC dbproc = mss_dbproc(ctx);
    bool cut = false;
    for (uint16_t i = 0; ctx->column_array && i < ctx->column_count; ++i) {
        HostColumnEntry& e = ctx->column_array[i];
        const char* stage = mss_is_staged(e) ? mss_staged_text(conn, i) : nullptr;
        if (!e.value || (mss_is_staged(e) && !stage)) continue;  // never bound
        int32_t no_indicator = 0;
        const MssVariableBind bind = mss_variable_bind(e);
        const MssFetchedValue value{e.value,
                                    stage ? stage : static_cast<const char*>(e.value),
                                    e.indicator ? e.indicator : &no_indicator,
                                    e.length,
                                    bind.length,
                                    e.host_type,
                                    conversion_kind(e),
                                    fetched_length(dbproc, cursor, e, i)};
        cut |= mss_convert_value(ctx->pool, value);
    }
    if (cut) ctx->return_code = STATUS_ROW_WARNING;
}

void mss_fetch_result_array(DriverContext* ctx) {
    MssConnection* conn = mss_connection(ctx);
    if (on_cursor(conn)) {
        mss_cursor_fetch(ctx, kFetchNext);
        return;
    }
    const DBPROC dbproc = mss_dbproc(ctx);
    const int16_t answer = dbnextrow(dbproc);
    if (answer == DB_NO_MORE_ROWS) {
        ctx->return_code = STATUS_NO_MORE_ROWS;
        read_to_next_result(ctx, dbproc);
        return;
    }
    if (answer == FAIL) {
        mss_set_error_from_server(ctx);
        return;
    }
    if (mss_take_row_messages(ctx)) mss_convert_row_array(ctx);
}

void mss_cursor_fetch(DriverContext* ctx, int16_t fetch_type) {
    MssConnection* conn = mss_connection(ctx);
    if (!on_cursor(conn) || !conn->cursor) {
        mss_set_error_from_server(ctx);
        return;
    }
    if (fetch_type == kFetchNext && (conn->cursor_status & DBCURSOR_ENDOFRESULTS)) {
        ctx->return_code = STATUS_NO_MORE_RESULTS;
        return;
    }
    if (dbcursorfetch(conn->cursor, fetch_type, 0) == FAIL) {
        mss_set_error_from_server(ctx);
        return;
    }
    if (!mss_take_row_messages(ctx)) return;
    // No row at the new position: the variables still hold the last row,
    // converted already, and are left as they are.
    if (!(conn->cursor_status & DBCURSOR_FETCHED)) {
        ctx->return_code = STATUS_NO_MORE_RESULTS;
        return;
    }
    mss_convert_row_array(ctx);
}
