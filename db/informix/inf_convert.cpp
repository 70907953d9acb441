// The description of a result column by its SQL type, the form it is
// fetched in, and the conversion of each fetched value into the host's
// form: decimals into the host decimal, dates and date-times into the host
// date-time record, intervals into text, everything else copied.
#include <algorithm>
#include <cstring>
#include <string>

#include "db/common/catalog_records.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/informix/inf_fetch.h"

namespace {

constexpr uint16_t kFloating = 255;
constexpr int32_t kNumberLength = 44;
constexpr int32_t kMoneyLength = 35;
constexpr int32_t kDateLength = 20;
constexpr int32_t kDateTimeLength = 30;
constexpr uint16_t kSmallintLength = 4;

uint16_t high_byte(uint16_t word) { return static_cast<uint16_t>(word >> 8); }
uint16_t scale_of(uint16_t length) {
    const uint16_t scale = length & 0xFF;
    return scale == kFloating ? 0 : scale;
}

InfDescription fixed(uint16_t type_id, uint16_t host_type, int32_t item_length, InfPath path, uint16_t precision = 0) {
    InfDescription d;
    d.type_id = type_id;
    d.host_type = host_type;
    d.length = item_length;
    d.sets_length = path == InfPath::column_list;
    d.precision = precision;
    return d;
}

InfDescription sized(uint16_t type_id, uint16_t host_type, int32_t length, uint16_t precision = 0,
                     uint16_t scale = 0) {
    InfDescription d;
    d.type_id = type_id;
    d.host_type = host_type;
    d.length = length;
    d.precision = precision;
    d.scale = scale;
    return d;
}

// A decimal's text is fetched into the value buffer, which then takes the
// host decimal: the buffer is never described shorter than that record.
int32_t decimal_text_length(uint16_t precision) {
    return std::max<int32_t>(2 * precision, INF_HOST_DECIMAL_SIZE);
}

InfDescription describe_decimal(uint16_t length, InfPath path) {
    const uint16_t precision = high_byte(length);
    if (path == InfPath::host_array)
        return sized(INF_TYPE_DECIMAL, INF_HOST_DECIMAL, kNumberLength, 0, scale_of(length));
    if ((length & 0xFF) == kFloating) return sized(INF_TYPE_FLOAT, INF_HOST_DOUBLE, kNumberLength, precision);
    return sized(INF_TYPE_DECIMAL, INF_HOST_DECIMAL, decimal_text_length(precision), precision, scale_of(length));
}

InfDescription describe_money(uint16_t length, InfPath path) {
    const uint16_t precision = high_byte(length);
    if (path == InfPath::host_array) return sized(INF_TYPE_MONEY, INF_HOST_MONEY, kMoneyLength, 0, scale_of(length));
    return sized(INF_TYPE_MONEY, INF_HOST_MONEY, 2 * precision, precision, scale_of(length));
}

InfDescription describe_datetime(uint16_t qualifier, InfPath path) {
    const uint16_t type_id = inf_datetime_type_id(qualifier);
    InfDescription d = sized(type_id, type_id == INF_TYPE_TIME ? INF_HOST_TIME : INF_HOST_DATETIME, kDateTimeLength);
    (path == InfPath::column_list ? d.precision : d.scale) = qualifier;
    return d;
}

InfDescription describe_interval(uint16_t qualifier, InfPath path) {
    InfDescription d = sized(INF_TYPE_INTERVAL, INF_HOST_CHAR, kDateTimeLength);
    (path == InfPath::column_list ? d.precision : d.scale) = qualifier;
    return d;
}

}  // namespace

InfDescription inf_describe_item(const EsqlItem& item, InfPath path) {
    const int32_t text = item.length + 1;
    switch (item.type) {
        case ESQL_SQL_SMALLINT: return fixed(INF_TYPE_SMALLINT, INF_HOST_SHORT, item.length, path, 5);
        case ESQL_SQL_INTEGER: return fixed(INF_TYPE_INTEGER, INF_HOST_LONG, item.length, path, 10);
        case ESQL_SQL_FLOAT: return fixed(INF_TYPE_FLOAT, INF_HOST_DOUBLE, item.length, path);
        case ESQL_SQL_SMALLFLOAT: return fixed(INF_TYPE_REAL, INF_HOST_REAL, item.length, path);
        case ESQL_SQL_DECIMAL: return describe_decimal(item.length, path);
        case ESQL_SQL_SERIAL: {
            InfDescription d = fixed(INF_TYPE_SERIAL, INF_HOST_LONG, item.length, path);
            d.serial = path == InfPath::column_list;
            return d;
        }
        case ESQL_SQL_DATE: return sized(INF_TYPE_DATE, INF_HOST_DATE, kDateLength);
        case ESQL_SQL_MONEY: return describe_money(item.length, path);
        case ESQL_SQL_DATETIME: return describe_datetime(item.length, path);
        case ESQL_SQL_BYTE: return fixed(INF_TYPE_BYTE, INF_HOST_BYTE, item.length, path);
        case ESQL_SQL_TEXT: return fixed(INF_TYPE_TEXT, INF_HOST_TEXT, item.length, path);
        case ESQL_SQL_VARCHAR: return sized(INF_TYPE_VARCHAR, INF_HOST_VARCHAR, text);
        case ESQL_SQL_INTERVAL: return describe_interval(item.length, path);
        case ESQL_SQL_NCHAR:
            if (path == InfPath::column_list) return sized(INF_TYPE_NCHAR, INF_HOST_CHAR, text);
            break;
        case ESQL_SQL_NVARCHAR:
            if (path == InfPath::column_list) return sized(INF_TYPE_NVARCHAR, INF_HOST_VARCHAR, text);
            break;
        default: break;
    }
    return sized(INF_TYPE_CHAR, INF_HOST_CHAR, text);
}

InfFetchLayout inf_fetch_layout(uint16_t host_type, uint16_t type_id, int32_t length, uint16_t qualifier,
                                InfPath path) {
    // The client writes a whole value record whatever the host asked for.
    const int32_t room = std::clamp<int32_t>(length, 0, UINT16_MAX);
    const auto as_long = [room](uint16_t sql_type) {
        return InfFetchLayout{sql_type, static_cast<uint16_t>(room), room};
    };
    const int32_t value_room = std::max<int32_t>(room, sizeof(EsqlDateTime));
    switch (host_type) {
        case INF_HOST_DOUBLE: return {ESQL_SQL_FLOAT, kNumberLength, kNumberLength};
        case INF_HOST_SHORT: return {ESQL_SQL_SMALLINT, kSmallintLength, kSmallintLength};
        case INF_HOST_DATE: return {ESQL_SQL_DATE, kDateLength, kDateLength};
        case INF_HOST_TIME:
        case INF_HOST_DATETIME: return {ESQL_SQL_DATETIME, qualifier, value_room};
        case INF_HOST_LONG:
        case INF_HOST_LONG_19:
        case INF_HOST_LONG_20:
        case INF_HOST_LONG_22: return {ESQL_SQL_INTEGER, kNumberLength, kNumberLength};
        case INF_HOST_REAL: return {ESQL_SQL_SMALLFLOAT, kNumberLength, kNumberLength};
        default: break;
    }
    if (type_id == INF_TYPE_INTERVAL) return {ESQL_SQL_INTERVAL, qualifier, value_room};
    if (type_id == INF_TYPE_VARCHAR) return as_long(ESQL_SQL_VARCHAR);
    if (host_type == INF_HOST_VARCHAR && path == InfPath::host_array) return as_long(ESQL_SQL_VARCHAR);
    return as_long(ESQL_SQL_CHAR);
}

namespace {

void set_indicator(const InfHostTarget& target, int32_t value) {
    if (target.indicator) *target.indicator = value;
}

// The record into the value buffer; a buffer too short for it gets
// nothing and reports the size it needed, as a cut value does.
void store_record(const InfHostTarget& target, const void* record, int32_t size) {
    if (target.length < size) {
        set_indicator(target, size);
        return;
    }
    std::memcpy(target.buffer, record, static_cast<size_t>(size));
}

// The text now in the value buffer, without trailing blanks.
std::string buffer_text(const InfHostTarget& target) {
    const char* text = static_cast<const char*>(target.buffer);
    const size_t n = strnlen(text, static_cast<size_t>(std::max(target.length, 0)));
    return std::string(drv_trim_trailing_blanks(std::string_view(text, n)));
}

void store_decimal(const InfHostTarget& target, const std::string& text) {
    HostDecimal value{};
    host_decimal_from_text(&value, text.c_str());
    store_record(target, &value, INF_HOST_DECIMAL_SIZE);
}

void store_date(const InfHostTarget& target, const char* fetched) {
    int32_t day_number;
    std::memcpy(&day_number, fetched, sizeof day_number);
    char text[32] = {};
    esql_date_to_text(day_number, "yyyy dd mm", text);
    HostDateTime value{};
    value.year = static_cast<int16_t>(drv_digits_value(text, 0, 4) - 1900);
    value.day = static_cast<uint8_t>(drv_digits_value(text, 5, 2));
    value.month = static_cast<uint8_t>(drv_digits_value(text, 8, 2) - 1);
    value.hour = HOST_DATE_NO_TIME;
    store_record(target, &value, INF_HOST_DATETIME_SIZE);
}

// The time fields of "HH:MM:SS.FFFFF" at `at`.
void read_time(HostDateTime* value, const char* text, size_t at) {
    value->hour = static_cast<uint8_t>(drv_digits_value(text, at, 2));
    value->minute = static_cast<uint8_t>(drv_digits_value(text, at + 3, 2));
    value->second = static_cast<uint8_t>(drv_digits_value(text, at + 6, 2));
    value->microseconds = drv_digits_value(text, at + 9, 5) * 10;
}

void store_datetime(const InfHostTarget& target, const char* fetched) {
    EsqlDateTime value;
    std::memcpy(&value, fetched, sizeof value);
    const bool time_only = target.host_type == INF_HOST_TIME;
    EsqlDateTime wide = value;
    wide.qualifier = time_only ? ESQL_HOUR_TO_FRACTION5 : ESQL_YEAR_TO_FRACTION5;
    if (value.qualifier != wide.qualifier) esql_datetime_extend(&value, &wide);
    char text[64] = {};
    esql_datetime_to_text(&wide, text);
    HostDateTime out{};
    if (time_only) {
        out.year = HOST_DATE_NO_DATE;
        read_time(&out, text, 0);
    } else {
        out.year = static_cast<int16_t>(drv_digits_value(text, 0, 4) - 1900);
        out.month = static_cast<uint8_t>(drv_digits_value(text, 5, 2) - 1);
        out.day = static_cast<uint8_t>(drv_digits_value(text, 8, 2));
        read_time(&out, text, 11);
    }
    store_record(target, &out, INF_HOST_DATETIME_SIZE);
}

// The interval's text, cut to the buffer with its NUL.
void store_interval(const InfHostTarget& target, const char* fetched) {
    EsqlDateTime value;
    std::memcpy(&value, fetched, sizeof value);
    char text[64] = {};
    esql_interval_to_text(&value, text);
    const size_t n = std::strlen(text);
    if (target.length <= 0) {
        set_indicator(target, static_cast<int32_t>(n));
        return;
    }
    drv_copy_bounded(static_cast<char*>(target.buffer), static_cast<size_t>(target.length), text);
    if (n > static_cast<size_t>(target.length - 1)) set_indicator(target, static_cast<int32_t>(n));
}

bool is_converted_whole(const InfHostTarget& target) {
    return target.host_type == INF_HOST_DATE || target.host_type == INF_HOST_TIME ||
           target.host_type == INF_HOST_DATETIME || target.type_id == INF_TYPE_INTERVAL;
}

}  // namespace

void inf_convert_value(const InfHostTarget& target, const InfFetched& fetched, bool cut_row, InfPath path) {
    if (fetched.indicator == -1) {
        set_indicator(target, -1);
        return;
    }
    if (!fetched.data || !target.buffer) return;
    if (is_converted_whole(target)) {
        // These values are never cut by the client: the row's warning is another column's.
        set_indicator(target, 0);
        const bool date = target.host_type == INF_HOST_DATE;
        const bool datetime = target.host_type == INF_HOST_TIME || target.host_type == INF_HOST_DATETIME;
        if (fetched.space < (date ? static_cast<int32_t>(sizeof(int32_t)) : static_cast<int32_t>(sizeof(EsqlDateTime))))
            return;
        if (date) return store_date(target, fetched.data);
        if (datetime) return store_datetime(target, fetched.data);
        return store_interval(target, fetched.data);
    }
    const int32_t room = std::max(target.length, 0);
    std::memset(target.buffer, 0, static_cast<size_t>(room));
    // A host length beyond the column's room would copy the next column's bytes, or read past the buffer.
    const int32_t copied = std::min({fetched.copy_length, room, fetched.space});
    std::memcpy(target.buffer, fetched.data, static_cast<size_t>(std::max(copied, 0)));
    set_indicator(target, cut_row ? target.length : 0);
    if (cut_row) return;
    if (target.host_type == INF_HOST_DECIMAL) {
        std::string text = buffer_text(target);
        if (!text.empty() && text[0] == '$') text.erase(0, 1);
        store_decimal(target, text);
    } else if (target.host_type == INF_HOST_MONEY && path == InfPath::host_array) {
        const std::string text = buffer_text(target);
        store_decimal(target, text.empty() ? text : text.substr(1));
    }
}
