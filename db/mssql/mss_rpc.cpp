// CMD_CALL_PROCEDURE as a remote procedure call: the host's arguments sent
// positionally, then the output values and the return status written back
// within the host's buffers, each converted to the host's type.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/sql_records.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_driver.h"
#include "platform/dblib/dblib.h"

namespace {

constexpr int32_t MSS_RPC_CUT = 2;         // a value was cut to the host's buffer
constexpr DBINT MSS_RPC_VARCHAR_MAX = 255;  // the longest varchar parameter
constexpr int32_t MSS_BLOB_PREFIX = 4;      // host type 15: the 32-bit length ahead of the bytes

// What one argument goes to the server as.
struct RpcParameter {
    int16_t type;
    const void* value;
    DBINT max_length;
    DBINT data_length;
};

DBINT text_length(const ProcCallArgument& arg) {
    return arg.length > 0 ? static_cast<DBINT>(strnlen(static_cast<const char*>(arg.value), arg.length)) : 0;
}

// The date, time or datetime as a DB-Library datetime in a new 12-byte pool
// block that takes the argument's data pointer; false when the literal does
// not convert.
bool datetime_parameter(DriverContext* ctx, ProcCallArgument& arg) {
    void* block = host_mem_alloc(ctx->pool, sizeof(HostDateTime), ctx->alloc_owner);
    if (!block) return false;
    std::memset(block, 0, sizeof(HostDateTime));
    ctx->first_arg = u32_from_ptr(arg.value);
    arg.value = block;
    char* const literal = mss_connection(ctx)->work_buffer;
    // A literal that fails leaves nothing behind to be sent instead.
    if (literal) literal[0] = '\0';
    mss_datetime_literal(ctx);
    if (!literal) return false;
    const size_t length = std::strlen(literal);
    if (length < 2) return false;
    return dbconvert(mss_dbproc(ctx), DBTYPE_CHAR, literal + 1, static_cast<DBINT>(length - 2), DBTYPE_DATETIME,
                     block, 8) >= 0;
}

// The parameter of one argument.  Decimals go as their text, never through
// money, so that no digit beyond the fourth decimal place is lost.
bool choose_parameter(DriverContext* ctx, ProcCallArgument& arg, RpcParameter* out) {
    const bool null = arg.indicator == -1;
    switch (arg.host_type) {
        case 2:
            *out = {DBTYPE_VARCHAR, arg.value, std::min<DBINT>(+arg.length, MSS_RPC_VARCHAR_MAX), text_length(arg)};
            break;
        case 3: *out = {DBTYPE_FLT8, arg.value, -1, -1}; break;
        case 5: case 20: *out = {DBTYPE_INT4, arg.value, -1, -1}; break;
        case 6: case 19: *out = {DBTYPE_INT2, arg.value, -1, -1}; break;
        case 7: case 8: case 9:
            if (!null && !datetime_parameter(ctx, arg)) return false;
            *out = {DBTYPE_DATETIME, arg.value, -1, -1};
            break;
        case 15: {
            const int32_t room = std::max(arg.length - MSS_BLOB_PREFIX, 0);
            int32_t prefix = 0;
            if (arg.length >= MSS_BLOB_PREFIX) std::memcpy(&prefix, arg.value, sizeof prefix);
            *out = {DBTYPE_TEXT, static_cast<const char*>(arg.value) + MSS_BLOB_PREFIX, arg.length,
                    std::clamp(prefix, 0, room)};
            break;
        }
        default: *out = {DBTYPE_CHAR, arg.value, arg.length, text_length(arg)}; break;
    }
    if (null) out->data_length = 0;
    arg.external_type = static_cast<uint16_t>(out->type);
    return true;
}

bool send_arguments(DriverContext* ctx, HostList* arguments, int* outputs) {
    const DBPROC dbproc = mss_dbproc(ctx);
    for (void* item = host_list_first(arguments); item; item = host_list_next(arguments)) {
        auto& arg = *static_cast<ProcCallArgument*>(item);
        if (arg.is_output) ++*outputs;
        RpcParameter p;
        if (!choose_parameter(ctx, arg, &p)) return false;
        const int16_t status = arg.is_output ? DBRPC_OUTPUT : DBRPC_INPUT;
        if (dbrpcparam(dbproc, nullptr, status, p.type, p.max_length, p.data_length, p.value) != SUCCEED) return false;
    }
    return true;
}

// A returned number as the server sent it, told by its length: the
// parameter's own type, or another the procedure gave it.  One byte is a
// tinyint or a bit, both unsigned.
bool returned_number(const void* data, DBINT len, double* out) {
    uint8_t i1;
    int16_t i2;
    int32_t i4;
    switch (len) {
        case 1: std::memcpy(&i1, data, 1); *out = i1; return true;
        case 2: std::memcpy(&i2, data, 2); *out = i2; return true;
        case 4: std::memcpy(&i4, data, 4); *out = i4; return true;
        case 8: std::memcpy(out, data, 8); return true;
        default: return false;
    }
}

template <typename T>
bool store_integer(ProcCallArgument& arg, double value) {
    if (arg.length < static_cast<int32_t>(sizeof(T))) return false;
    const double whole = std::trunc(value);
    if (!(whole >= std::numeric_limits<T>::min() && whole <= std::numeric_limits<T>::max())) return false;
    const T stored = static_cast<T>(whole);
    std::memcpy(arg.value, &stored, sizeof stored);
    return whole == value;
}

// The number converted to the host type within its buffer; false when it
// was cut (a fraction dropped, out of range, or no room).
bool write_number(ProcCallArgument& arg, const void* data, DBINT len) {
    double value = 0;
    if (!returned_number(data, len, &value)) return false;
    switch (arg.host_type) {
        case 3:
            if (arg.length < static_cast<int32_t>(sizeof value)) return false;
            std::memcpy(arg.value, &value, sizeof value);
            return true;
        case 5: case 20: return store_integer<int32_t>(arg, value);
        default: return store_integer<int16_t>(arg, value);
    }
}

// The text and a NUL, cut to the buffer; false when it was cut.
bool write_text(char* buffer, int32_t size, const void* data, DBINT len) {
    if (size <= 0) return len == 0;
    const DBINT kept = std::min<DBINT>(len, size - 1);
    std::memcpy(buffer, data, static_cast<size_t>(kept));
    buffer[kept] = '\0';
    return kept == len;
}

bool write_blob(ProcCallArgument& arg, const void* data, DBINT len) {
    if (arg.length < MSS_BLOB_PREFIX) return false;
    const int32_t kept = std::min<int32_t>(len, arg.length - MSS_BLOB_PREFIX);
    std::memcpy(arg.value, &kept, sizeof kept);
    std::memcpy(static_cast<char*>(arg.value) + MSS_BLOB_PREFIX, data, static_cast<size_t>(kept));
    return kept == len;
}

// False when dbdatecrack refuses the value.
bool write_datetime(DBPROC dbproc, ProcCallArgument& arg, const void* data, DBINT len) {
    DbDateRecord date;
    if (len != 8 || dbdatecrack(dbproc, &date, data) != SUCCEED) return false;
    HostDateTime host{};
    if (arg.host_type != 8) {
        host.year = static_cast<int16_t>(date.year - 1900);
        host.month = static_cast<uint8_t>(date.month - 1);
        host.day = static_cast<uint8_t>(date.day);
    }
    if (arg.host_type != 7) {
        host.hour = static_cast<uint8_t>(date.hour);
        host.minute = static_cast<uint8_t>(date.minute);
        host.second = static_cast<uint8_t>(date.second);
        host.microseconds = date.millisecond * 1000;
    }
    std::memcpy(arg.value, &host, sizeof host);
    return true;
}

enum class WriteBack { done, cut, failed };

WriteBack write_value(DBPROC dbproc, ProcCallArgument& arg, const void* data, DBINT len) {
    bool whole = true;
    switch (arg.host_type) {
        case 1: case 2: whole = write_text(static_cast<char*>(arg.value), arg.length, data, len); break;
        case 3: case 5: case 6: case 19: case 20: whole = write_number(arg, data, len); break;
        case 7: case 8: case 9: return write_datetime(dbproc, arg, data, len) ? WriteBack::done : WriteBack::failed;
        case 15: whole = write_blob(arg, data, len); break;
        default: break;
    }
    return whole ? WriteBack::done : WriteBack::cut;
}

// Every result read, its rows dropped: the output values and the status
// come after the last.
bool drop_all_results(DBPROC dbproc) {
    RETCODE answer;
    while ((answer = dbresults(dbproc)) == SUCCEED)
        if (!mss_drop_rows(dbproc)) return false;
    return answer == DB_NO_MORE_RESULTS;
}

void error_step(DriverContext* ctx) {
    mss_cancel(ctx);
    mss_set_error_from_server(ctx);
}

ProcCallArgument* next_output(HostList* arguments, bool first) {
    for (void* item = first ? host_list_first(arguments) : host_list_next(arguments); item;
         item = host_list_next(arguments))
        if (static_cast<ProcCallArgument*>(item)->is_output) return static_cast<ProcCallArgument*>(item);
    return nullptr;
}

// The output values into their arguments; false after a message or an
// error, which is then reported.
bool write_outputs(DriverContext* ctx, HostList* arguments, int outputs, bool* cut) {
    const DBPROC dbproc = mss_dbproc(ctx);
    const int16_t returned = dbnumrets(dbproc);
    if (returned < outputs) {
        drv_fail_with(ctx, MSS_STR_PARAMETER_COUNT);
        return false;
    }
    for (int16_t i = 1; i <= returned; ++i) {
        ProcCallArgument* arg = next_output(arguments, i == 1);
        if (!arg) {
            drv_fail_with(ctx, MSS_STR_PARAMETER_COUNT);
            return false;
        }
        const DBINT len = dbretlen(dbproc, i);
        if (len == -1) {
            drv_fail_with(ctx, MSS_STR_PARAMETER_RANGE);
            return false;
        }
        if (len == 0) {
            arg->indicator = -1;
            continue;
        }
        const void* data = dbretdata(dbproc, i);
        if (!data) {
            drv_fail_with(ctx, MSS_STR_PARAMETER_COUNT);
            return false;
        }
        const WriteBack written = write_value(dbproc, *arg, data, len);
        if (written == WriteBack::failed) {
            error_step(ctx);
            return false;
        }
        arg->indicator = 0;
        *cut = *cut || written == WriteBack::cut;
    }
    return true;
}

// The status into its record, within the record's buffer: its 16-bit
// length is the buffer's size, the terminator of a text counted in it.
WriteBack write_status(DriverContext* ctx, ProcCallArgument& record) {
    const DBPROC dbproc = mss_dbproc(ctx);
    if (!dbhasretstat(dbproc)) {
        drv_fail_with(ctx, MSS_STR_NO_RETURN_STATUS);
        return WriteBack::failed;
    }
    const DBINT status = dbretstatus(dbproc);
    ctx->fifth_arg = static_cast<uint32_t>(status);
    uint16_t size;
    std::memcpy(&size, &record.length, sizeof size);
    const double value = status;
    char text[16];
    switch (record.host_type) {
        case 5: case 20: case 3: case 6: case 19: {
            const DBINT len = record.host_type == 3 ? 8 : 4;
            ProcCallArgument bounded = record;
            bounded.length = size;
            const bool whole = record.host_type == 3 ? write_number(bounded, &value, len)
                                                     : write_number(bounded, &status, len);
            return whole ? WriteBack::done : WriteBack::cut;
        }
        default:
            std::snprintf(text, sizeof text, "%ld", static_cast<long>(status));
            return write_text(static_cast<char*>(record.value), size, text, static_cast<DBINT>(std::strlen(text)))
                       ? WriteBack::done
                       : WriteBack::cut;
    }
}

}  // namespace

void mss_rpc_call(DriverContext* ctx, const char* procedure, HostList* arguments, void* status) {
    if (mss_refused_without_connection(ctx)) return;
    const DBPROC dbproc = mss_dbproc(ctx);
    int outputs = 0;
    const bool sent = dbrpcinit(dbproc, procedure, 0) == SUCCEED &&
                      (!arguments || send_arguments(ctx, arguments, &outputs)) && dbrpcsend(dbproc) == SUCCEED &&
                      dbsqlok(dbproc) == SUCCEED && !mss_pick_message(ctx) && drop_all_results(dbproc);
    if (!sent) {
        error_step(ctx);
        return;
    }
    bool cut = false;
    if (arguments && !write_outputs(ctx, arguments, outputs, &cut)) return;
    if (status) {
        const WriteBack written = write_status(ctx, *static_cast<ProcCallArgument*>(status));
        if (written == WriteBack::failed) return;
        cut = cut || written == WriteBack::cut;
    }
    if (cut) ctx->return_code = MSS_RPC_CUT;
}
