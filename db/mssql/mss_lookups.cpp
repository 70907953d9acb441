// Small answers of the statement commands: object and column ids, the
// datetime literal, the last identity value of a table and the timestamp
// the server gave the row updated last.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "db/common/drv_text.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_names.h"

namespace {

bool set_text(const char* text) { return text && text[0] != '\0'; }

// The query of an object id: owner-qualified with the context's owner,
// else with the user's name, else the bare name; every part as a literal.
std::string object_id_query(const DriverContext* ctx, const char* name) {
    std::string sql = "select object_id('";
    const char* owner = ctx->owner;
    if (set_text(owner) && owner[0] != ' ') {
        drv_append_literal(sql, owner);
        sql += '.';
    } else if (set_text(ctx->user_id)) {
        drv_append_literal(sql, ctx->user_id);
        sql += '.';
    }
    drv_append_literal(sql, name);
    return sql + "')";
}

std::string column_id_query(const char* name, uint32_t object_id) {
    std::string sql = "select colid from syscolumns where name = '";
    drv_append_literal(sql, name);
    return sql + "' and id = " + std::to_string(object_id);
}

// Runs a query of one 32-bit integer column; every row's value goes to
// result, a result without rows sets it to 0.
void integer_answer(DriverContext* ctx, const std::string& sql) {
    const DBPROC dbproc = mss_dbproc(ctx);
    dbcmd(dbproc, sql.c_str());
    if (dbsqlexec(dbproc) == FAIL) {
        mss_set_error_from_server(ctx);
        return;
    }
    for (;;) {
        const RETCODE answer = dbresults(dbproc);
        if (answer == DB_NO_MORE_RESULTS) return;
        if (answer == FAIL) break;
        if (!dbapi_rows_returned(dbproc)) {
            ctx->result = 0;
            continue;
        }
        DBINT value = 0;
        if (dbbind(dbproc, 1, INTBIND, 0, &value) == FAIL) break;
        int16_t row;
        while ((row = dbnextrow(dbproc)) != DB_NO_MORE_ROWS && row != FAIL) {
            ctx->result = static_cast<uint32_t>(value);
            value = 0;  // a NULL leaves the buffer as it is
        }
        if (row == FAIL) break;
    }
    mss_set_error_from_server(ctx);
}

}  // namespace

void mss_object_id(DriverContext* ctx, const char* name, uint32_t id) {
    if (mss_refused_without_connection(ctx)) return;
    name = drv_or_empty(name);
    if (static_cast<int32_t>(id) < 0) integer_answer(ctx, object_id_query(ctx, name));
    else integer_answer(ctx, column_id_query(name, id));
}

void mss_datetime_literal(DriverContext* ctx) {
    const MssConnection* conn = mss_connection(ctx);
    const auto* value = ptr_from_u32<const HostDateTime>(ctx->first_arg);
    if (!conn || !conn->work_buffer || !value) {
        mss_set_error_from_server(ctx);
        return;
    }
    std::string literal = "'";
    const bool has_date = value->year != HOST_DATE_NO_DATE;
    if (has_date) {
        const char* separator = "";
        for (const char part : std::string_view(conn->date_order, strnlen(conn->date_order, sizeof conn->date_order))) {
            unsigned number;
            if (part == 'D') number = value->day;
            else if (part == 'M') number = value->month + 1u;
            else if (part == 'Y') number = static_cast<uint16_t>(value->year + 1900);
            else continue;
            literal += separator + std::to_string(number);
            separator = "-";
        }
    }
    if (value->hour != HOST_DATE_NO_TIME) {
        if (has_date) literal += ' ';
        char milliseconds[16];
        std::snprintf(milliseconds, sizeof milliseconds, "%03lu",
                      static_cast<unsigned long>(static_cast<uint32_t>(value->microseconds) / 1000u));
        literal += std::to_string(value->hour) + ":" + std::to_string(value->minute) + ":" +
                   std::to_string(value->second) + "." + std::string(milliseconds, 3);
    }
    literal += '\'';
    drv_copy_bounded(conn->work_buffer, MSS_WORK_BUFFER_SIZE, literal);
    ctx->result = u32_from_ptr(conn->work_buffer);
    ctx->return_code = 0;
}

void mss_max_identity(DriverContext* ctx) {
    if (mss_refused_without_connection(ctx)) return;
    const DBPROC dbproc = mss_dbproc(ctx);
    const std::string sql =
        "select MAX(IDENTITYCOL) from " + mss_delimited_table_name(ctx, drv_or_empty(ptr_from_u32<const char>(ctx->second_arg))) + " ";
    dbcmd(dbproc, sql.c_str());
    if (dbsqlexec(dbproc) == FAIL) {
        mss_set_error_from_server(ctx);
        return;
    }
    auto* buffer = ptr_from_u32<uint8_t>(ctx->first_arg);
    const bool decimal = ctx->fifth_arg == 4;
    // The decimal's text is staged here, not in the host's buffer, which
    // holds the 16-byte decimal.
    char text[64] = {};
    DBINT integer = 0;
    for (;;) {
        const RETCODE answer = dbresults(dbproc);
        if (answer == DB_NO_MORE_RESULTS) return;
        if (answer == FAIL) break;
        if (!dbapi_rows_returned(dbproc)) continue;
        // A length of 0 would bind without a limit.
        const uint32_t length = ctx->fourth_arg;  // by value: the context is packed
        const auto room = static_cast<DBINT>(std::clamp<uint32_t>(length, 1, sizeof text));
        const RETCODE bound =
            decimal ? dbbind(dbproc, 1, STRINGBIND, room, text) : dbbind(dbproc, 1, INTBIND, 0, &integer);
        if (bound == FAIL) break;
        int16_t row;
        while ((row = dbnextrow(dbproc)) != DB_NO_MORE_ROWS && row != FAIL) {
            if (!buffer || dbdatlen(dbproc, 1) == 0) continue;  // NULL: an empty table
            if (!decimal) {
                std::memcpy(buffer, &integer, sizeof integer);
            } else if (ctx->fourth_arg >= sizeof(HostDecimal)) {
                HostDecimal value;
                host_decimal_from_text(&value, text);
                std::memcpy(buffer, &value, sizeof value);
            }
        }
        if (row == FAIL) break;
        // Only the first result with rows counts.
        dbcanquery(dbproc);
        mss_read_all_results(dbproc);
        return;
    }
    mss_set_error_from_server(ctx);
}

void mss_new_timestamp(DriverContext* ctx) {
    if (mss_refused_without_connection(ctx)) return;
    MssConnection* conn = mss_connection(ctx);
    const DBPROC dbproc = mss_dbproc(ctx);
    const int16_t length = dbtsnewlen(dbproc);
    if (length < 1 || !conn->work_buffer) return;
    uint8_t value[8] = {};
    const DBINT kept = std::min<DBINT>(length, sizeof value);
    std::memcpy(value, dbtsnewval(dbproc), static_cast<size_t>(kept));
    char hex[2 * sizeof value + 1];
    if (dbconvert(dbproc, DBTYPE_BINARY, value, kept, DBTYPE_CHAR, hex, sizeof hex) < 0) {
        mss_set_error_from_server(ctx);
        return;
    }
    drv_copy_bounded(conn->work_buffer, MSS_WORK_BUFFER_SIZE, std::string("0x") + hex);
    ctx->result = u32_from_ptr(conn->work_buffer);
}
