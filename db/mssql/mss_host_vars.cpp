// The host-variable path of the host's embedded SQL, commands 53 to 55: the
// number of result columns, their description into the host's
// HostColumnEntry array and the binding of the host's variables.  On a
// cursor connection the columns are the server cursor's.
#include <algorithm>

#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_host_fetch.h"
#include "db/mssql/mss_values.h"

namespace {

constexpr DBINT kFixedBindLength = 44;  // what the library ignores for fixed-size binds

bool on_cursor(const MssConnection* conn) { return conn && (conn->flags & MSS_CURSOR_CONNECTION); }

// The variable's own length.  Read as 16 bits with its sign, a length from
// 32768 on would bind with no limit; none at all binds nothing.
DBINT variable_length(int32_t length) { return std::max<DBINT>(length, 0); }

}  // namespace

MssVariableBind mss_variable_bind(const HostColumnEntry& e) {
    switch (e.host_type) {
        case 3:
        case 21: return {FLT8BIND, kFixedBindLength};
        case 4:
        case 17:
            if (mss_is_decimal_kind(e.kind)) return {NTBSTRINGBIND, MSS_DECIMAL_TEXT_SIZE};
            return {e.kind == MSS_KIND_SMALLMONEY ? SMALLMONEYBIND : MONEYBIND, kFixedBindLength};
        case 5:
        case 20:
        case 22: return {INTBIND, kFixedBindLength};
        case 6:
        case 11:
        case 19: return {SMALLBIND, kFixedBindLength};
        case 9: return {e.kind == MSS_KIND_SMALLDATETIME ? SMALLDATETIMEBIND : DATETIMEBIND, 20};
        case 15: return {BINARYBIND, variable_length(e.length)};
        case 16: return {NTBSTRINGBIND, e.length > 0 ? std::max<DBINT>(+e.length, 2) : 0};  // room for the digit
        case 18: return {NTBSTRINGBIND, 30};
        default: return {NTBSTRINGBIND, variable_length(e.length)};
    }
}

namespace {

// The driver's block that a decimal column's text is bound into, made at
// the column's first binding and kept, at the same address, until the
// connection ends: bindings that are not redone still point at it.
char* decimal_stage(DriverContext* ctx, MssConnection* conn, uint16_t column) {
    if (column >= conn->decimal_stage_count) {
        const auto count = static_cast<uint16_t>(column + 1);
        auto* grown = static_cast<char**>(
            conn->decimal_stage ? host_mem_realloc(ctx->pool, conn->decimal_stage, count * sizeof(char*), 0)
                                : host_mem_alloc(ctx->pool, count * sizeof(char*), 0));
        if (!grown) return nullptr;
        std::fill(grown + conn->decimal_stage_count, grown + count, nullptr);
        conn->decimal_stage = grown;
        conn->decimal_stage_count = count;
    }
    char*& stage = conn->decimal_stage[column];
    if (!stage) stage = static_cast<char*>(host_mem_alloc(ctx->pool, MSS_DECIMAL_TEXT_SIZE, 0));
    return stage;
}

// Column i (from 0) of the result or of the cursor.
bool column_type(DriverContext* ctx, const MssConnection* conn, uint16_t index, MssColumnType* type) {
    const auto column = static_cast<int16_t>(index + 1);
    int16_t dblib_type = 0;
    DBINT length = 0;
    char name[31] = "";
    const DBPROC dbproc = mss_dbproc(ctx);
    if (on_cursor(conn)) {
        if (!conn->cursor || dbcursorcolinfo(conn->cursor, column, name, &dblib_type, &length, nullptr) == FAIL)
            return false;
    } else {
        if (column > dbnumcols(dbproc)) return false;
        dblib_type = dbcoltype(dbproc, column);
        length = dbcollen(dbproc, column);
        drv_copy_bounded(name, sizeof name, dbcolname(dbproc, column));
    }
    DbapiColumnInfo info{};
    info.size = sizeof info;
    if (mss_type_has_digits(dblib_type)) {
        const RETCODE asked = on_cursor(conn) ? dbapi_column_info(conn->cursor, DBCOLINFO_CURSOR, column, &info)
                                              : dbapi_column_info(dbproc, DBCOLINFO_REGULAR, column, &info);
        if (asked == FAIL) mss_discard_messages(ctx);
    }
    *type = mss_column_type(dblib_type, length, name, info.precision, info.scale, MssDescription::host_variables);
    return true;
}

bool bind_variable(DriverContext* ctx, MssConnection* conn, uint16_t index, HostColumnEntry* e) {
    const MssVariableBind bind = mss_variable_bind(*e);
    if (bind.length <= 0) return true;  // no room: the values never reach it
    void* target = e->value;
    if (bind.type == NTBSTRINGBIND && mss_is_staged(*e)) {
        target = decimal_stage(ctx, conn, index);
        if (!target) {
            mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
            return false;
        }
    }
    const auto column = static_cast<int16_t>(index + 1);
    const RETCODE bound = on_cursor(conn)
                              ? dbcursorbind(conn->cursor, column, bind.type, bind.length, e->indicator, target)
                              : dbbind(mss_dbproc(ctx), column, bind.type, bind.length, target);
    if (bound == FAIL) mss_set_error_from_server(ctx);
    return bound != FAIL;
}

}  // namespace

bool mss_is_decimal_kind(uint16_t kind) { return kind == MSS_KIND_DECIMAL || kind == MSS_KIND_NUMERIC; }

bool mss_is_staged(const HostColumnEntry& e) {
    return (e.host_type == 4 || e.host_type == 17) && mss_is_decimal_kind(e.kind);
}

const char* mss_staged_text(const MssConnection* conn, uint16_t index) {
    return index < conn->decimal_stage_count ? conn->decimal_stage[index] : nullptr;
}

void mss_free_decimal_stage(DriverContext* ctx, MssConnection* conn) {
    for (uint16_t i = 0; i < conn->decimal_stage_count; ++i)
        if (conn->decimal_stage[i]) host_mem_free(ctx->pool, conn->decimal_stage[i]);
    if (conn->decimal_stage) host_mem_free(ctx->pool, conn->decimal_stage);
    conn->decimal_stage = nullptr;
    conn->decimal_stage_count = 0;
}

void mss_result_column_count(DriverContext* ctx) {
    const MssConnection* conn = mss_connection(ctx);
    if (!on_cursor(conn)) {
        ctx->result = static_cast<uint32_t>(std::max<int16_t>(dbnumcols(mss_dbproc(ctx)), 0));
        return;
    }
    uint32_t count = 0;
    while (conn->cursor && count < 0x7FFF &&
           dbcursorcolinfo(conn->cursor, static_cast<int16_t>(count + 1), nullptr, nullptr, nullptr, nullptr) ==
               SUCCEED)
        ++count;
    ctx->result = count;
}

// Entries past the result's columns are left as they are.
void mss_describe_result_array(DriverContext* ctx) {
    const MssConnection* conn = mss_connection(ctx);
    if (!conn || !ctx->column_array) return;
    for (uint16_t i = 0; i < ctx->column_count; ++i) {
        MssColumnType type{};
        if (!column_type(ctx, conn, i, &type)) return;
        HostColumnEntry& e = ctx->column_array[i];
        e.host_type = type.host_type;
        e.length = type.length;
        if (type.kind) e.kind = type.kind;
        if (mss_is_decimal_kind(type.kind)) e.scale = type.scale;
    }
}

void mss_bind_result_array(DriverContext* ctx) {
    MssConnection* conn = mss_connection(ctx);
    // A cursor connection has columns once its SELECT opened the cursor.
    if (!conn || !ctx->column_array || (on_cursor(conn) && !conn->cursor)) return;
    for (uint16_t i = 0; i < ctx->column_count; ++i) {
        HostColumnEntry* e = &ctx->column_array[i];
        if (e->host_type == e->defined_type) continue;
        e->defined_type = e->host_type;
        if (!bind_variable(ctx, conn, i, e)) return;
    }
}
