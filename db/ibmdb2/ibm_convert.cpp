// The values a FETCH left in the bound buffers turned into the host's
// forms: NULLs and cut rows through the host's indicators, character values
// terminated, packed decimals into the host decimal, and the server's date,
// time and timestamp texts into the host date-time record.
#include <algorithm>
#include <cstring>

#include "db/common/catalog_records.h"
#include "db/common/drv_text.h"
#include "db/ibmdb2/ibm_fetch.h"

namespace {

constexpr uint8_t kNegative = 0x0D;

bool is_null(const CaeSqlvar& variable) { return variable.sqlind && *variable.sqlind == CAE_INDICATOR_NULL; }

// -1 for NULL; in a cut row the column's length, whichever column was cut.
int32_t indicator_of(const CaeSqlvar& variable, int32_t length, bool cut_row) {
    if (is_null(variable)) return -1;
    return cut_row ? length : 0;
}

void set_indicator(int32_t* indicator, int32_t value) {
    if (indicator) *indicator = value;
}

int32_t room_of(int32_t length) { return std::max(length, 0); }

// The record into the host's buffer, when the buffer can hold it.
void store(void* buffer, int32_t length, const void* record, int32_t size) {
    if (buffer && room_of(length) >= size) std::memcpy(buffer, record, static_cast<size_t>(size));
}

// A zero byte after `count` characters, never past the buffer's last byte.
void terminate(char* buffer, int32_t length, int32_t count) {
    if (room_of(length) == 0) return;
    buffer[std::clamp(count, 0, length - 1)] = '\0';
}

// The characters of a length-prefixed value, at most `limit`.
int32_t varying_count(const CaeSqlvar& variable, int32_t limit) {
    uint16_t prefix;
    std::memcpy(&prefix, variable.sqldata, sizeof prefix);
    return std::clamp<int32_t>(std::min<int32_t>(prefix, variable.sqllen), 0, std::max(limit, 0));
}

// Decimal, date, time and timestamp values: converted into a record that
// replaces the fetched bytes.  False for a host type fetched in its own form.
bool store_converted(uint16_t host_type, const CaeSqlvar& variable, void* buffer, int32_t length) {
    HostDateTime record{};
    switch (host_type) {
        case IBM_HOST_DECIMAL: {
            // The packed bytes were fetched into the buffer: never read past it.
            const int32_t packed = cae_packed_size(cae_decimal_precision(variable.sqllen));
            if (std::max(packed, IBM_HOST_DECIMAL_SIZE) > room_of(length)) return true;
            char text[IBM_PACKED_TEXT_SIZE];
            ibm_packed_decimal_to_text(text, reinterpret_cast<const uint8_t*>(variable.sqldata), variable.sqllen);
            HostDecimal value{};
            host_decimal_from_text(&value, text);
            store(buffer, length, &value, IBM_HOST_DECIMAL_SIZE);
            return true;
        }
        // A buffer that cannot take the record is left as fetched, its text unread.
        case IBM_HOST_DATE:
            if (room_of(length) < IBM_HOST_DATETIME_SIZE) return true;
            ibm_parse_date(&record, variable.sqldata, IBM_KIND_DATE); break;
        case IBM_HOST_TIME:
            if (room_of(length) < IBM_HOST_DATETIME_SIZE) return true;
            ibm_parse_time(&record, variable.sqldata, IBM_KIND_TIME);
            break;
        case IBM_HOST_TIMESTAMP:
            ibm_parse_date(&record, variable.sqldata, IBM_KIND_TIMESTAMP);
            ibm_parse_time(&record, variable.sqldata + 11, IBM_KIND_TIMESTAMP);
            break;
        default: return false;
    }
    store(buffer, length, &record, IBM_HOST_DATETIME_SIZE);
    return true;
}

bool is_varying_sql_type(uint16_t sql_type) {
    const int16_t base = cae_base_type(static_cast<int16_t>(sql_type));
    return base == CAE_SQL_VARCHAR || base == CAE_SQL_LONG_VARCHAR;
}

bool converts(int32_t return_code) { return return_code == STATUS_OK || return_code == STATUS_ROW_WARNING; }

}  // namespace

void ibm_packed_decimal_to_text(char* text, const uint8_t* packed, int16_t sqllen) {
    const int precision = cae_decimal_precision(sqllen);
    const int bytes = cae_packed_size(precision);
    // A scale above the precision puts every digit after the point.
    int integer_left = std::max(precision - cae_decimal_scale(sqllen), 0);
    const uint8_t last = packed[bytes - 1];
    char* out = text;
    *out++ = (last & 0x0F) == kNegative ? '-' : '+';
    bool point = false;
    if (integer_left == 0) {
        *out++ = '0';
        *out++ = '.';
        point = true;
    }
    for (int nibble = precision % 2 == 0 ? 1 : 0; nibble < 2 * (bytes - 1); ++nibble) {
        const uint8_t byte = packed[nibble / 2];
        if (!point) {
            if (integer_left == 0) {
                *out++ = '.';
                point = true;
            } else {
                --integer_left;
            }
        }
        *out++ = static_cast<char>('0' + (nibble % 2 == 0 ? byte >> 4 : byte & 0x0F));
    }
    if (!point && integer_left == 0) *out++ = '.';
    *out++ = static_cast<char>('0' + (last >> 4));
    *out = '\0';
}

void ibm_parse_date(HostDateTime* record, const char* text, int kind) {
    *record = HostDateTime{};
    if (kind == IBM_KIND_DATE) record->hour = HOST_DATE_NO_TIME;
    record->year = static_cast<int16_t>(drv_digits_value(text, 0, 4) - 1900);
    record->month = static_cast<uint8_t>(drv_digits_value(text, 5, 2) - 1);
    record->day = static_cast<uint8_t>(drv_digits_value(text, 8, 2));
}

void ibm_parse_time(HostDateTime* record, const char* text, int kind) {
    if (kind == IBM_KIND_TIME) {
        *record = HostDateTime{};
        record->year = HOST_DATE_NO_DATE;
    }
    record->hour = static_cast<uint8_t>(drv_digits_value(text, 0, 2));
    record->minute = static_cast<uint8_t>(drv_digits_value(text, 3, 2));
    record->second = static_cast<uint8_t>(drv_digits_value(text, 6, 2));
    if (kind == IBM_KIND_TIMESTAMP) record->microseconds = drv_digits_value(text, 9, 6);
}

void ibm_convert_list_value(ColumnEntry& entry, const CaeSqlvar& variable, bool cut_row) {
    const int32_t indicator = indicator_of(variable, entry.length, cut_row);
    set_indicator(entry.indicator, indicator);
    if (indicator == -1 || !variable.sqldata) return;
    uint16_t host_type = entry.host_type;
    if (host_type == IBM_HOST_CHAR && (entry.type_id == IBM_TYPE_LONG_VARCHAR || entry.type_id == IBM_TYPE_VARCHAR))
        host_type = IBM_HOST_VARCHAR;
    if (host_type == IBM_HOST_CHAR) return terminate(variable.sqldata, entry.length, variable.sqllen);
    if (host_type == IBM_HOST_VARCHAR || host_type == IBM_HOST_LONG_VARCHAR) {
        // The host reads the characters where they are, after the length;
        // a buffer without room for the length and a NUL is left alone.
        if (entry.length < 3) return;
        const int32_t count = varying_count(variable, entry.length - 3);
        entry.buffer = variable.sqldata + sizeof(uint16_t);
        return terminate(variable.sqldata, entry.length, count + static_cast<int32_t>(sizeof(uint16_t)));
    }
    store_converted(host_type, variable, entry.buffer, entry.length);
}

void ibm_convert_host_value(HostColumnEntry& entry, const CaeSqlvar& variable, bool cut_row) {
    const int32_t indicator = indicator_of(variable, entry.length, cut_row);
    set_indicator(entry.indicator, indicator);
    if (indicator == -1 || !variable.sqldata) return;
    uint16_t host_type = entry.host_type;
    if (host_type == IBM_HOST_CHAR) {
        if (is_varying_sql_type(entry.kind)) {
            host_type = IBM_HOST_VARCHAR;
        } else {
            if (cae_base_type(static_cast<int16_t>(entry.kind)) == CAE_SQL_CHAR)
                terminate(variable.sqldata, entry.length, entry.returned_length);
            return;
        }
    }
    if (host_type == IBM_HOST_VARCHAR || host_type == IBM_HOST_LONG_VARCHAR) {
        // The characters move over the length, to the start of the host's variable.
        if (entry.length < 2) return;
        const int32_t count = varying_count(variable, entry.length - 2);
        std::memmove(variable.sqldata, variable.sqldata + sizeof(uint16_t), static_cast<size_t>(count));
        return terminate(variable.sqldata, entry.length, count);
    }
    store_converted(host_type, variable, entry.value, entry.length);
}

void ibm_convert_row(DriverContext* ctx, const CaeSqlda& sqlda) {
    if (!converts(ctx->return_code) || !ctx->column_list) return;
    const bool cut_row = ctx->return_code == STATUS_ROW_WARNING;
    int i = 0;
    for (HostListNode* node = ctx->column_list->head; node && i < sqlda.sqld; node = node->next, ++i)
        ibm_convert_list_value(*static_cast<ColumnEntry*>(node->item), sqlda.sqlvar[i], cut_row);
}

void ibm_convert_host_columns(DriverContext* ctx, const CaeSqlda& sqlda) {
    if (!converts(ctx->return_code) || !ctx->column_array) return;
    const bool cut_row = ctx->return_code == STATUS_ROW_WARNING;
    const int count = std::min<int>(ctx->column_count, sqlda.sqld);
    for (int i = 0; i < count; ++i) ibm_convert_host_value(ctx->column_array[i], sqlda.sqlvar[i], cut_row);
}
