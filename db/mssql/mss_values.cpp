// The type mapping of both result descriptions and the conversion of
// fetched values into the host's forms.
#include "db/mssql/mss_values.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <strings.h>

#include "db/dblib/common/dblib_driver.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_registry.h"

namespace {

// How a row's length follows from dbcollen (L).
enum class Length : uint8_t {
    fixed,         // the row's length
    same,          // L
    plus_one,      // L + 1
    plus_four,     // L + 4
    long_value,    // L + 4, 32767 when L > 32763
    digits,        // column list 44; host variables the precision
};

// `length` counts only under the fixed rule and, in the column list, under the digits rule; the
// other rules work from dbcollen. `precision` and `scale` stand as written except in the two
// digits rows, where the caller's values replace them.
struct TypeRow {
    int16_t dblib_type;
    uint16_t host_type;
    uint16_t type_id;
    bool marks_kind;  // the host-variable description writes type_id as kind
    Length rule;
    int32_t length;
    uint16_t precision;
    uint16_t scale;
};

// A pseudo type code of the row of binary columns that are timestamps.
constexpr int16_t kTimestamp = -1;

// The char row must stay last, because a code that no row names is answered with back(). The array
// size has to match the rows: a larger one would append zeroed rows, and unknown codes would get
// one of those.
constexpr std::array<TypeRow, 22> kTypeRows = {{
    {DBTYPE_IMAGE, 15, 10, false, Length::long_value, 0, 0, 0},
    {DBTYPE_TEXT, 14, 7, false, Length::long_value, 0, 0, 0},
    {DBTYPE_VARBINARY, 15, 9, false, Length::plus_four, 0, 0, 0},
    {DBTYPE_INTN, 5, 3, false, Length::fixed, 4, 10, 0},
    {DBTYPE_INT4, 5, 3, false, Length::fixed, 4, 10, 0},
    {kTimestamp, 18, 14, false, Length::same, 0, 0, 0},
    {DBTYPE_BINARY, 15, 8, false, Length::plus_four, 0, 0, 0},
    {DBTYPE_INT1, 11, 5, false, Length::fixed, 1, 3, 0},
    {DBTYPE_BIT, 16, 11, false, Length::same, 0, 0, 0},
    {DBTYPE_INT2, 6, 4, false, Length::fixed, 2, 5, 0},
    {DBTYPE_DATETIME4, 9, 17, true, Length::fixed, 20, 0, 0},
    {DBTYPE_REAL, 21, 15, false, Length::fixed, 44, 0, 0},
    {DBTYPE_MONEY, 17, 12, true, Length::fixed, 44, 19, 4},
    {DBTYPE_MONEYN, 17, 12, true, Length::fixed, 44, 19, 4},
    {DBTYPE_DATETIME, 9, 13, true, Length::fixed, 20, 0, 0},
    {DBTYPE_DATETIMN, 9, 13, true, Length::fixed, 20, 0, 0},
    {DBTYPE_FLT8, 3, 6, false, Length::fixed, 44, 0, 0},
    {DBTYPE_FLTN, 3, 6, false, Length::fixed, 44, 0, 0},
    {DBTYPE_DECIMAL, 4, 18, true, Length::digits, 44, 0, 0},
    {DBTYPE_NUMERIC, 4, 19, true, Length::digits, 44, 0, 0},
    {DBTYPE_MONEY4, 17, 16, true, Length::fixed, 44, 10, 4},
    {0, 1, 1, false, Length::plus_one, 0, 0, 0},  // char, varchar and every other code
}};

// The two limits meet: a length of 32763 gives 32763 + 4 = 32767, and anything longer stays at
// 32767.
constexpr int32_t kLongValueLimit = 32763;
constexpr int32_t kLongValueLength = 32767;

// A timestamp has the type code of an ordinary 8-byte binary column, so the column's name,
// compared without case, decides. Under another name, or with a null one, the column stays binary.
const TypeRow& row_of(int16_t dblib_type, DBINT dbcollen, const char* name) {
    if (dblib_type == DBTYPE_BINARY && dbcollen == 8 && name && strcasecmp(name, "timestamp") == 0)
        dblib_type = kTimestamp;
    for (const TypeRow& row : kTypeRows)
        if (row.dblib_type == dblib_type) return row;
    return kTypeRows.back();
}

// L + extra, stopping at the largest length there is.
int32_t widened(DBINT dbcollen, int32_t extra) {
    // Added in 64 bits, since the sum can pass the 32-bit range: 2147483646 + 4 ends as
    // 2147483647.
    return static_cast<int32_t>(std::min<int64_t>(int64_t{dbcollen} + extra, INT32_MAX));
}

int32_t length_of(const TypeRow& row, DBINT dbcollen, uint8_t precision, MssDescription description) {
    switch (row.rule) {
        case Length::fixed: return row.length;
        case Length::same: return dbcollen;
        case Length::plus_one: return widened(dbcollen, 1);
        case Length::plus_four: return widened(dbcollen, 4);
        case Length::long_value: return dbcollen > kLongValueLimit ? kLongValueLength : dbcollen + 4;
        // For host variables the length field carries the precision: a decimal(10,2) answers 10
        // there and 44 in the column list.
        case Length::digits: return description == MssDescription::host_variables ? precision : row.length;
    }
    return row.length;
}

// What the bind left in the buffer and what the host wants there.
enum class Form : uint8_t { native, text, datetime, timestamp, narrowed, money, small_money, decimal_text, counted };

// Works for type ids and for kinds alike, because the money and decimal rows mark their kind and
// so pass the same number either way.
Form form_of(uint16_t host_type, uint16_t type_id) {
    switch (host_type) {
        case 3: case 5: case 6: case 11: case 19: case 20: case 22: return Form::native;
        case 9: return Form::datetime;
        case 14: case 15: return Form::counted;
        case 18: return Form::timestamp;
        case 21: return Form::narrowed;
        case 4:
        case 17:
            return type_id == 16 ? Form::small_money : type_id == 12 ? Form::money : Form::decimal_text;
        default: return Form::text;
    }
}

HostDecimal decimal_of(int64_t ten_thousandths) {
    HostDecimal d{};
    d.scale = 4;
    uint64_t magnitude = static_cast<uint64_t>(ten_thousandths);
    if (ten_thousandths < 0) {
        d.sign = 1;
        // Negated in unsigned arithmetic, as the smallest int64_t has no positive counterpart.
        // -12345 becomes sign 1 and magnitude 12345, which at scale 4 is -1.2345.
        magnitude = ~magnitude + 1;
    }
    d.magnitude[0] = static_cast<uint32_t>(magnitude);
    d.magnitude[1] = static_cast<uint32_t>(magnitude >> 32);
    return d;
}

// A text bind filled its buffer and the value is longer: it was cut.
bool text_was_cut(const MssFetchedValue& v) {
    // Without room the value was never bound: none of it arrived.
    if (v.bind_length <= 0) return true;
    // One byte of the bind length belongs to the terminator, so with a bind length of 10 a value
    // of up to 9 bytes fits.
    if (v.datlen < v.bind_length) return false;
    const size_t room = static_cast<size_t>(v.bind_length - 1);
    // A long datlen alone does not prove a cut. The text must also fill the room: with a bind
    // length of 10, nine characters before any terminator mean cut, five do not.
    return strnlen(v.bound, room) == room;
}

}  // namespace

MssColumnType mss_column_type(int16_t dblib_type, DBINT dbcollen, const char* name, uint8_t precision,
                              uint8_t scale, MssDescription description) {
    const TypeRow& row = row_of(dblib_type, dbcollen, name);
    MssColumnType t{row.host_type, row.type_id, row.marks_kind ? row.type_id : uint16_t{0},
                    length_of(row, dbcollen, precision, description), row.precision, row.scale};
    if (row.rule == Length::digits) {
        t.precision = precision;
        t.scale = scale;
    }
    if (description == MssDescription::host_variables) {
        // Real values reach host variables as doubles.
        if (dblib_type == DBTYPE_REAL) t.host_type = 3;
        // Host variables have no precision of their own, as decimals already carry it in the
        // length. A decimal(10,2) ends with length 10, precision 0 and scale 2; money loses its
        // scale of 4 as well.
        t.precision = 0;
        if (row.rule != Length::digits) t.scale = 0;
    }
    return t;
}

// Has to name the same types as the table rows with the digits rule, or those rows would be
// described with the zeros a caller passes when it has no description record.
bool mss_type_has_digits(int16_t dblib_type) {
    return dblib_type == DBTYPE_DECIMAL || dblib_type == DBTYPE_NUMERIC;
}

HostDecimal mss_money_to_host(const void* money) {
    int32_t high;
    uint32_t low;
    std::memcpy(&high, money, 4);
    std::memcpy(&low, static_cast<const char*>(money) + 4, 4);
    // The halves are joined unsigned and only the whole is read as signed: high -1 with low
    // 0xFFFFD8F0 is -10000, that is -1.0000.
    return decimal_of(static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low));
}

HostDecimal mss_small_money_to_host(const void* small_money) {
    int32_t value;
    std::memcpy(&value, small_money, 4);
    return decimal_of(value);
}

bool mss_prefix_counted_value(HostPool* pool, char* buffer, int32_t length, DBINT datlen) {
    uint32_t n = datlen > 0 ? static_cast<uint32_t>(datlen) : 0;
    // Compared in 64 bits so that adding the 4 count bytes cannot overflow. With length 10 a value
    // of 6 bytes just fits; one of 8 is cut to 6.
    const bool cut = static_cast<int64_t>(length) < static_cast<int64_t>(n) + 4;
    if (cut) n = length > 4 ? static_cast<uint32_t>(length - 4) : 0;
    // With no bytes to move, a zero count is still written, provided the buffer has the 4 bytes
    // for it.
    if (n == 0) {
        if (length >= 4) std::memset(buffer, 0, 4);
        return cut;
    }
    // Without a work block the large-block move serves as well.
    char* work = n < MSS_LARGE_VALUE ? static_cast<char*>(host_mem_alloc(pool, n, 0)) : nullptr;
    if (!work) {
        host_mem_copy_huge(buffer + 4, buffer, n);
    } else {
        // Source and target overlap once the value is longer than 4 bytes, which memcpy does not
        // allow, hence the detour through the work block.
        std::memcpy(work, buffer, n);
        std::memcpy(buffer + 4, work, n);
        host_mem_free(pool, work);
    }
    // Written last, because the count takes the place of the value's first 4 bytes, which must
    // have been moved by then.
    std::memcpy(buffer, &n, 4);
    return cut;
}

// The buffer needs room for three characters more than the hex text: 16 digits take 19 bytes with
// prefix and terminator.
void mss_timestamp_text(char* buffer, int32_t bind_length) {
    const size_t hex = strnlen(buffer, bind_length > 0 ? static_cast<size_t>(bind_length) : 0);
    std::memmove(buffer + 2, buffer, hex);
    buffer[0] = '0';
    buffer[1] = 'x';
    buffer[hex + 2] = '\0';
}

bool mss_convert_value(HostPool* pool, const MssFetchedValue& v) {
    // Below 0 the column is not in the current result: nothing arrived.
    if (v.datlen <= 0) {
        *v.indicator = -1;
        // NULL counts as not cut, so a caller can tell it from a complete value by the indicator
        // alone.
        return false;
    }
    char* buffer = static_cast<char*>(v.buffer);
    const Form form = form_of(v.host_type, v.type_id);
    bool cut = false;
    switch (form) {
        case Form::native: break;
        case Form::text: cut = text_was_cut(v); break;
        case Form::datetime: {
            HostDateTime date{};
            drv_dblib_datetime_to_host(&date, v.bound, v.type_id == 17);
            std::memcpy(buffer, &date, sizeof date);
            break;
        }
        case Form::timestamp:
            // Tested before the prefix goes in: where the bind wrote straight into the buffer, the
            // shifted text would look two characters longer.
            cut = text_was_cut(v);
            mss_timestamp_text(buffer, v.bind_length);
            break;
        case Form::narrowed: {
            // Read into a local first, since `bound` may be unaligned or the very buffer that the
            // float is written to.
            double wide;
            std::memcpy(&wide, v.bound, sizeof wide);
            const float narrow = static_cast<float>(wide);
            std::memcpy(buffer, &narrow, sizeof narrow);
            break;
        }
        case Form::money:
        case Form::small_money:
        case Form::decimal_text: {
            HostDecimal d{};
            if (form == Form::money) d = mss_money_to_host(v.bound);
            else if (form == Form::small_money) d = mss_small_money_to_host(v.bound);
            else {
                cut = text_was_cut(v);
                host_decimal_from_text(&d, v.bound);
            }
            std::memcpy(buffer, &d, sizeof d);
            break;
        }
        // Measured against the described buffer length, not the bind length, because the count has
        // to fit in that buffer too.
        case Form::counted: cut = mss_prefix_counted_value(pool, buffer, v.length, v.datlen); break;
    }
    *v.indicator = cut ? v.datlen : 0;
    return cut;
}

bool mss_take_row_messages(DriverContext* ctx) {
    MssMessage* picked = mss_pick_message(ctx);
    if (!picked) return true;
    const bool conversion = picked->severity == DBSEV_CONVERSION;
    mss_set_error_from_server(ctx);
    // Set after the report, so that the warning code is the one left standing. For any other
    // message the code from the report remains and the row is not converted.
    if (conversion) ctx->return_code = STATUS_ROW_WARNING;
    return conversion;
}
