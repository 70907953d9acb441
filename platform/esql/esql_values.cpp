// Values across the interface: input items read, output items written,
// the SQL type a column is described with, locators, the null marks, and
// the date, datetime and interval services.
#include <algorithm>
#include <charconv>
#include <strings.h>
#include <cstdio>
#include <cstring>

#include "platform/esql/esql_internal.h"
#include "platform/win16/windows.h"

using namespace esql::detail;

namespace {

// The null marks esql_set_null left: the bytes written at each address.
std::map<const char*, std::string> null_marks;
// Addresses of the blocks write_locator allocated, kept only for counting. Nothing here frees
// them, and live_locator_buffers tells which still belong to a live global handle.
std::vector<const void*> locator_buffers;

// The length is given because the mark starts with a NUL; built from the bare literal the string
// would be empty. Text code that reads a marked buffer sees an empty string.
const std::string kTextNullMark("\0QSNULL\0", 8);

// The bytes that stand for NULL in an item of this C type. In little-endian order the short is
// -32768 and the long or date is the lowest 32-bit integer; the float and double are all ones,
// which is a NaN. A type not listed gets the eight-byte text mark.
std::string null_mark(int32_t c_type) {
    switch (c_type) {
        case ESQL_C_SHORT: return std::string("\x00\x80", 2);
        case ESQL_C_LONG:
        case ESQL_C_DATE: return std::string("\x00\x00\x00\x80", 4);
        case ESQL_C_FLOAT: return std::string(4, '\xFF');
        case ESQL_C_DOUBLE: return std::string(8, '\xFF');
        default: return kTextNullMark;
    }
}

// NULL needs both the address and the bytes to match. A short of -32768 that was never marked
// stays a number, and a marked variable the program has since overwritten counts as a value again
// with no call to clear it. Bytes are compared because a NaN never equals itself.
bool null_marked(const char* data) {
    auto it = null_marks.find(data);
    return it != null_marks.end() && std::memcmp(data, it->second.data(), it->second.size()) == 0;
}

// Copies the bytes instead of casting the pointer, so an item's data may lie at any alignment.
template <typename T>
T read_as(const char* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

template <typename T>
void write_as(char* data, T value) {
    std::memcpy(data, &value, sizeof value);
}

sim::DateTime date_of_day(int32_t day) {
    sim::DateTime date;
    civil_date(day, &date.year, &date.month, &date.day);
    return date;
}

sim::DateTime date_of(const EsqlDateTime& value) {
    return {value.year, value.month, value.day, value.hour, value.minute, value.second, value.microsecond};
}

// The units of a qualifier, in order; FRACTION(n) is one unit 10 + n.
std::vector<uint16_t> units_of(uint16_t qualifier) {
    const uint16_t start = esql_qualifier_start(qualifier), end = esql_qualifier_end(qualifier);
    std::vector<uint16_t> units;
    for (uint16_t unit : {ESQL_TU_YEAR, ESQL_TU_MONTH, ESQL_TU_DAY, ESQL_TU_HOUR, ESQL_TU_MINUTE, ESQL_TU_SECOND})
        if (unit >= start && unit <= end) units.push_back(unit);
    if (end > ESQL_TU_SECOND) units.push_back(end);
    return units;
}

// Whole units have even codes up to ESQL_TU_SECOND, so an odd code below it names no field and is
// refused. A qualifier that passes has at least one unit, which esql_datetime_extend relies on
// when it takes the first.
bool valid_qualifier(uint16_t qualifier) {
    const uint16_t start = esql_qualifier_start(qualifier), end = esql_qualifier_end(qualifier);
    const auto whole_unit = [](uint16_t unit) { return unit > ESQL_TU_SECOND || unit % 2 == 0; };
    return start <= end && end <= ESQL_TU_FRACTION5 && whole_unit(start) && whole_unit(end);
}

// The field values as plain integers, by unit.
int32_t get_field(const EsqlDateTime& value, uint16_t unit) {
    switch (unit) {
        case ESQL_TU_YEAR: return value.year;
        case ESQL_TU_MONTH: return value.month;
        case ESQL_TU_DAY: return value.day;
        case ESQL_TU_HOUR: return value.hour;
        case ESQL_TU_MINUTE: return value.minute;
        case ESQL_TU_SECOND: return value.second;
        default: return value.microsecond;
    }
}

// Whole units are narrowed to 16 bits here, so parse_fields checks the range before it calls.
void put_field(EsqlDateTime& value, uint16_t unit, int32_t field) {
    switch (unit) {
        case ESQL_TU_YEAR: value.year = static_cast<int16_t>(field); break;
        case ESQL_TU_MONTH: value.month = static_cast<int16_t>(field); break;
        case ESQL_TU_DAY: value.day = static_cast<int16_t>(field); break;
        case ESQL_TU_HOUR: value.hour = static_cast<int16_t>(field); break;
        case ESQL_TU_MINUTE: value.minute = static_cast<int16_t>(field); break;
        case ESQL_TU_SECOND: value.second = static_cast<int16_t>(field); break;
        default: value.microsecond = field; break;
    }
}

// The character between a field and the one before it, shared by fields_text and parse_fields so
// that written text reads back. Both skip it for the first field, so HOUR TO MINUTE starts with a
// digit and not a blank.
char separator_before(uint16_t unit) {
    switch (unit) {
        case ESQL_TU_MONTH:
        case ESQL_TU_DAY: return '-';
        case ESQL_TU_HOUR: return ' ';
        case ESQL_TU_MINUTE:
        case ESQL_TU_SECOND: return ':';
        default: return '.';
    }
}

// The text of the value's fields; the first field of an interval unpadded.
std::string fields_text(const EsqlDateTime& value, bool interval) {
    std::string text = interval && value.sign < 0 ? "-" : "";
    bool first = true;
    for (uint16_t unit : units_of(value.qualifier)) {
        char part[16];
        const int32_t field = get_field(value, unit);
        if (unit > ESQL_TU_SECOND) {
            // The microseconds are written as six digits and then cut, not rounded: 250000 under
            // FRACTION(3) becomes "250", and 999999 becomes "999". The zero padding matters, since
            // 5000 must give "005".
            const int digits = unit - ESQL_TU_SECOND;
            std::snprintf(part, sizeof part, "%06d", static_cast<int>(field));
            part[digits] = '\0';
        } else if (first && interval) {
            std::snprintf(part, sizeof part, "%d", static_cast<int>(field));
        } else {
            std::snprintf(part, sizeof part, unit == ESQL_TU_YEAR ? "%04d" : "%02d", static_cast<int>(field));
        }
        if (!first) text += separator_before(unit);
        text += part;
        first = false;
    }
    return text;
}

// Reads the fields of the value's qualifier from text; false when the text
// does not have them.
bool parse_fields(const char* text, EsqlDateTime& value, bool interval) {
    const char* p = text;
    while (*p == ' ') ++p;
    value.sign = 1;
    if (interval && *p == '-') {
        value.sign = -1;
        ++p;
    }
    bool first = true;
    for (uint16_t unit : units_of(value.qualifier)) {
        if (!first) {
            if (*p != separator_before(unit)) return false;
            ++p;
        }
        int32_t field = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            if (++digits > 9) return false;  // before the tenth digit could overflow the field
            field = field * 10 + (*p++ - '0');
        }
        if (digits == 0) return false;
        if (unit <= ESQL_TU_SECOND && field > INT16_MAX) return false;  // the value keeps 16 bits
        if (unit > ESQL_TU_SECOND) {
            // Scales the digits given up to microseconds: "25" has two digits and is multiplied by
            // ten four times, giving 250000. More than six digits are refused, while fewer or more
            // than the qualifier's own precision are accepted.
            for (; digits < 6; ++digits) field *= 10;
            if (digits > 6) return false;
        }
        put_field(value, unit, field);
        first = false;
    }
    while (*p == ' ') ++p;
    return *p == '\0';
}

// A day the calendar has; without a year any leap day is one.
bool valid_day(const EsqlDateTime& value, const std::vector<uint16_t>& units) {
    const auto has = [&units](uint16_t unit) { return std::find(units.begin(), units.end(), unit) != units.end(); };
    if (!has(ESQL_TU_DAY) || !has(ESQL_TU_MONTH)) return true;
    sim::DateTime back;
    const int year = has(ESQL_TU_YEAR) ? value.year : 2000;
    // Turns the date into a day number and back; a day past the month's end comes back as a
    // different day, so February 30 of 2001 returns as March 2. The month's own range is checked
    // later, in valid_datetime.
    sim::civil_from_days(sim::days_from_civil(year, value.month, value.day), &back);
    return back.day == value.day;
}

// Hours, minutes and seconds have only an upper limit here because parse_fields accepts no sign
// inside a datetime, so they cannot be negative. The fraction needs no check, as six digits at
// most were read.
bool valid_datetime(const EsqlDateTime& value) {
    const std::vector<uint16_t> units = units_of(value.qualifier);
    if (!valid_day(value, units)) return false;
    for (uint16_t unit : units) {
        const int32_t field = get_field(value, unit);
        const bool ok = unit == ESQL_TU_YEAR     ? field >= 1 && field <= 9999
                        : unit == ESQL_TU_MONTH  ? field >= 1 && field <= 12
                        : unit == ESQL_TU_DAY    ? field >= 1 && field <= 31
                        : unit == ESQL_TU_HOUR   ? field <= 23
                        : unit == ESQL_TU_MINUTE ? field <= 59
                        : unit == ESQL_TU_SECOND ? field <= 59
                                                 : true;
        if (!ok) return false;
    }
    return true;
}

std::string number_text(double real, int digits) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, real);
    return text;
}

// The text a value is fetched as into a character item.
std::string text_form(const sim::Value& value, const sim::Column& column) {
    switch (value.type) {
        case sim::Value::Type::Int: return std::to_string(value.integer);
        // Digits are held to what the type can keep, 7 for a four-byte float and 15 for a double,
        // so 0.1 prints as "0.1" and not with the binary rounding tail.
        case sim::Value::Type::Float: return number_text(value.real, column.kind == sim::Kind::Float4 ? 7 : 15);
        case sim::Value::Type::Decimal:
            return (column.kind == sim::Kind::Money || column.kind == sim::Kind::SmallMoney ? "$" : "") + value.text;
        case sim::Value::Type::Date:
            // A DATETIME column prints the fields its own qualifier names; any other date value
            // takes the mm/dd/yyyy form below.
            if (sql_type_of(column) == ESQL_SQL_DATETIME)
                return datetime_text(datetime_of(value.date, sql_length_of(column)));
            {
                char text[16];
                std::snprintf(text, sizeof text, "%02d/%02d/%04d", value.date.month, value.date.day, value.date.year);
                return text;
            }
        default: return value.text;
    }
}

// Fractions are dropped toward zero: a float 2.9 gives 2 and the decimal text "12.75" gives 12. A
// date gives its day number, the form a DATE item holds. Text with no leading number gives 0.
int64_t integer_of(const sim::Value& value) {
    switch (value.type) {
        case sim::Value::Type::Int: return value.integer;
        case sim::Value::Type::Float: return static_cast<int64_t>(value.real);
        case sim::Value::Type::Date: return day_number(value.date.year, value.date.month, value.date.day);
        default: return static_cast<int64_t>(std::strtod(value.text.c_str(), nullptr));
    }
}

double real_of(const sim::Value& value) {
    switch (value.type) {
        case sim::Value::Type::Int: return static_cast<double>(value.integer);
        case sim::Value::Type::Float: return value.real;
        default: return std::strtod(value.text.c_str(), nullptr);
    }
}

// Blank-padded to length - 1, then NUL; true when cut.
bool write_fixed(const EsqlItem& item, const std::string& text) {
    if (item.length == 0) return !text.empty();
    const size_t room = item.length - 1u;
    const size_t n = std::min(text.size(), room);
    std::memcpy(item.data, text.data(), n);
    std::memset(item.data + n, ' ', room - n);
    item.data[room] = '\0';
    return text.size() > room;
}

// Cuts like write_fixed but adds no blanks: the NUL follows the text directly, and bytes after it
// keep what the buffer held before.
bool write_varying(const EsqlItem& item, const std::string& text) {
    if (item.length == 0) return !text.empty();
    const size_t n = std::min(text.size(), item.length - 1u);
    std::memcpy(item.data, text.data(), n);
    item.data[n] = '\0';
    return text.size() > n;
}

bool write_datetime(const EsqlItem& item, const sim::Value& value, const sim::Column& column) {
    EsqlDateTime out{};
    // An SQL datetime item carries its qualifier in the length. A C datetime item carries it in
    // the structure already at the data address, so that structure must be initialized before the
    // fetch. Zero in either place means the column's own qualifier is used.
    uint16_t qualifier = item.type == ESQL_SQL_DATETIME ? item.length : read_as<EsqlDateTime>(item.data).qualifier;
    if (qualifier == 0) qualifier = sql_length_of(column);
    if (value.type == sim::Value::Type::Date) {
        out = datetime_of(value.date, qualifier);
    } else {
        out.qualifier = qualifier;
        // Text values are parsed with the qualifier chosen above, so the text must have just those
        // fields, with a dash, blank, colon or point between them as separator_before gives.
        if (!parse_fields(value.text.c_str(), out, false)) fail(ESQL_ERR_BAD_VALUE);
    }
    write_as(item.data, out);
    return false;
}

bool write_interval(const EsqlItem& item, const sim::Value& value) {
    EsqlDateTime out{};
    // The interval's qualifier comes from the item's length alone; unlike write_datetime there is
    // no fallback to the column.
    out.qualifier = item.length;
    if (!parse_fields(value.as_text().c_str(), out, true)) fail(ESQL_ERR_BAD_VALUE);
    write_as(item.data, out);
    return false;
}

// A NULL has no buffer; a value gets one from Windows global memory when
// the caller asks the library to allocate (buffer size -1).
bool write_locator(const EsqlItem& item, const sim::Value& value) {
    EsqlLocator locator = read_as<EsqlLocator>(item.data);
    if (value.is_null()) {
        locator.buffer = nullptr;
        // A size of -1 marks the NULL, which keeps it apart from an empty value: that one has size
        // 0 and a real buffer. input_value reads a negative size as NULL again.
        locator.value_size = -1;
        write_as(item.data, locator);
        return false;
    }
    const std::string& bytes = value.text;
    bool cut = false;
    if (locator.buffer_size < 0 || !locator.buffer) {
        // At least one byte is asked for, because a movable global block of size zero has no
        // memory and locking it would give a null pointer, which would look like NULL. The block
        // is left locked, since the caller uses its pointer.
        const HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(std::max<size_t>(bytes.size(), 1)));
        locator.buffer = static_cast<char*>(GlobalLock(handle));
        if (locator.buffer) std::memcpy(locator.buffer, bytes.data(), bytes.size());
        locator_buffers.push_back(locator.buffer);
        // The size replaces the caller's -1, so a later fetch into the same locator writes into
        // this buffer and may cut. To get a new block the caller must set -1 again; the earlier
        // block is not released here.
        locator.buffer_size = static_cast<int32_t>(bytes.size());
    } else {
        const size_t n = std::min(bytes.size(), static_cast<size_t>(locator.buffer_size));
        std::memcpy(locator.buffer, bytes.data(), n);
        cut = n < bytes.size();
    }
    // The full size is reported even when the copy was cut: 100 bytes fetched into a buffer of 40
    // leave 100 here, 40 copied and true returned, so the caller can tell how much room was
    // needed.
    locator.value_size = static_cast<int32_t>(bytes.size());
    write_as(item.data, locator);
    return cut;
}

}  // namespace

namespace esql::detail {

// A native type on the column wins; a negative one means none is set, and the type is then derived
// from the column's kind. sql_length_of and text_form both start from this answer, so a change
// here alters lengths and printed forms too.
uint16_t sql_type_of(const sim::Column& column) {
    if (column.native_type >= 0) return static_cast<uint16_t>(column.native_type);
    switch (column.kind) {
        case sim::Kind::FixedText:
        case sim::Kind::RowId: return ESQL_SQL_CHAR;
        case sim::Kind::Number: return ESQL_SQL_DECIMAL;
        case sim::Kind::Money:
        case sim::Kind::SmallMoney: return ESQL_SQL_MONEY;
        case sim::Kind::Float:
        case sim::Kind::Float8: return ESQL_SQL_FLOAT;
        case sim::Kind::Float4: return ESQL_SQL_SMALLFLOAT;
        case sim::Kind::Integer:
        case sim::Kind::Int4: return ESQL_SQL_INTEGER;
        case sim::Kind::Int1:
        case sim::Kind::Int2:
        case sim::Kind::Bit: return ESQL_SQL_SMALLINT;
        case sim::Kind::Serial: return ESQL_SQL_SERIAL;
        case sim::Kind::Date: return ESQL_SQL_DATE;
        case sim::Kind::FineDate:
        case sim::Kind::TimeStamp:
        case sim::Kind::SmallDateTime:
        case sim::Kind::Time: return ESQL_SQL_DATETIME;
        case sim::Kind::Interval: return ESQL_SQL_INTERVAL;
        case sim::Kind::LongText:
        case sim::Kind::PagedText: return ESQL_SQL_TEXT;
        case sim::Kind::Raw:
        case sim::Kind::LongRaw:
        case sim::Kind::Image:
        case sim::Kind::RowVersion: return ESQL_SQL_BYTE;
        case sim::Kind::Graphic: return ESQL_SQL_NCHAR;
        case sim::Kind::VarGraphic: return ESQL_SQL_NVARCHAR;
        default: return ESQL_SQL_VARCHAR;
    }
}

// Defaults: text 255, DECIMAL floating (precision 16), MONEY(16,2),
// DATETIME YEAR TO FRACTION(5) (HOUR TO FRACTION(5) for a time),
// INTERVAL DAY(4) TO SECOND; a column's size gives its own qualifier.
uint16_t sql_length_of(const sim::Column& column) {
    const uint16_t size = static_cast<uint16_t>(column.size);
    switch (sql_type_of(column)) {
        case ESQL_SQL_SMALLINT: return 2;
        case ESQL_SQL_INTEGER:
        case ESQL_SQL_SERIAL:
        case ESQL_SQL_SMALLFLOAT:
        case ESQL_SQL_DATE: return 4;
        case ESQL_SQL_FLOAT: return 8;
        case ESQL_SQL_DECIMAL:
            // The precision is in the high byte and the scale in the low one: DECIMAL(8,2) is 8 *
            // 256 + 2 = 2050. A scale byte of 255 marks the floating form, which has no fixed
            // scale.
            return column.precision ? static_cast<uint16_t>(column.precision * 256 + column.scale) : 16 * 256 + 255;
        case ESQL_SQL_MONEY:
            return column.precision ? static_cast<uint16_t>(column.precision * 256 + column.scale) : 16 * 256 + 2;
        case ESQL_SQL_DATETIME:
            return size ? size : column.kind == sim::Kind::Time ? ESQL_HOUR_TO_FRACTION5 : ESQL_YEAR_TO_FRACTION5;
        // The 10 counts all digits of the default interval: four for the days and two each for
        // hours, minutes and seconds.
        case ESQL_SQL_INTERVAL: return size ? size : esql_qualifier(10, ESQL_TU_DAY, ESQL_TU_SECOND);
        case ESQL_SQL_BYTE:
        case ESQL_SQL_TEXT: return sizeof(EsqlLocator);
        default: return size ? size : 255;
    }
}

// Accepts the SQL type codes up to ESQL_SQL_NVARCHAR except 9, and the C type codes listed.
// input_value asks this before it reads an item as plain text.
bool known_item_type(uint16_t type) {
    return type <= ESQL_SQL_NVARCHAR && type != 9 ? true
                                                  : type == ESQL_C_CHAR || type == ESQL_C_SHORT || type == ESQL_C_LONG ||
                                                        type == ESQL_C_FLOAT || type == ESQL_C_DOUBLE ||
                                                        type == ESQL_C_DATE || type == ESQL_C_DATETIME ||
                                                        type == ESQL_C_LOCATOR || type == ESQL_C_VCHAR;
}

// Stores one fetched value in the form the item's type asks for and returns true only when text or
// locator bytes were cut. Numeric items are converted without such a report.
bool write_value(const EsqlItem& item, const sim::Value& value, const sim::Column& column) {
    const bool locator = item.type == ESQL_C_LOCATOR || item.type == ESQL_SQL_BYTE || item.type == ESQL_SQL_TEXT;
    if (item.indicator) *item.indicator = value.is_null() ? -1 : 0;
    // The indicator is already set at this point. A NULL leaves the item's data untouched, so the
    // program finds its old contents there; a locator goes on, because it records the NULL in its
    // own size field.
    if (value.is_null() && !locator) return false;
    switch (item.type) {
        case ESQL_SQL_SMALLINT:
        case ESQL_C_SHORT: write_as(item.data, static_cast<int16_t>(integer_of(value))); return false;
        case ESQL_SQL_INTEGER:
        case ESQL_C_LONG:
        case ESQL_SQL_DATE:
        case ESQL_C_DATE: write_as(item.data, static_cast<int32_t>(integer_of(value))); return false;
        case ESQL_SQL_FLOAT:
        case ESQL_C_DOUBLE: write_as(item.data, real_of(value)); return false;
        case ESQL_SQL_SMALLFLOAT:
        case ESQL_C_FLOAT: write_as(item.data, static_cast<float>(real_of(value))); return false;
        case ESQL_SQL_DATETIME:
        case ESQL_C_DATETIME: return write_datetime(item, value, column);
        case ESQL_SQL_INTERVAL: return write_interval(item, value);
        case ESQL_SQL_VARCHAR:
        case ESQL_SQL_NVARCHAR:
        case ESQL_C_VCHAR: return write_varying(item, text_form(value, column));
        default:
            if (locator) return write_locator(item, value);
            return write_fixed(item, text_form(value, column));
    }
}

sim::Value input_value(const EsqlItem& item) {
    // The null tests come before any read by type, otherwise a marked long would go in as its
    // lowest value. The address is tested first, so the mark lookup never sees a null pointer.
    // Only -1 in the indicator means NULL; other values are ignored.
    if (!item.data || (item.indicator && *item.indicator == -1) || null_marked(item.data)) return sim::Value::null();
    switch (item.type) {
        // The length is the byte count here, so the text may contain NULs and needs none at its
        // end.
        case ESQL_C_VCHAR: return sim::Value::of_text(std::string(item.data, item.length));
        case ESQL_SQL_SMALLINT:
        case ESQL_C_SHORT: return sim::Value::of_int(read_as<int16_t>(item.data));
        case ESQL_SQL_INTEGER:
        case ESQL_SQL_SERIAL:
        case ESQL_C_LONG: return sim::Value::of_int(read_as<int32_t>(item.data));
        case ESQL_SQL_FLOAT:
        case ESQL_C_DOUBLE: return sim::Value::of_float(read_as<double>(item.data));
        case ESQL_SQL_SMALLFLOAT:
        case ESQL_C_FLOAT: return sim::Value::of_float(read_as<float>(item.data));
        case ESQL_SQL_DATE:
        case ESQL_C_DATE: return sim::Value::of_date(date_of_day(read_as<int32_t>(item.data)));
        case ESQL_SQL_DATETIME:
        case ESQL_C_DATETIME: return sim::Value::of_date(date_of(read_as<EsqlDateTime>(item.data)));
        case ESQL_SQL_BYTE:
        case ESQL_SQL_TEXT:
        case ESQL_C_LOCATOR: {
            const EsqlLocator locator = read_as<EsqlLocator>(item.data);
            if (locator.value_size < 0 || !locator.buffer) return sim::Value::null();
            int32_t size = locator.value_size;
            // Happens for instance when a locator whose fetch was cut is sent back as input: it
            // still reports 100 bytes with a buffer of 40. The violation is reported and only the
            // 40 bytes are read. A negative buffer size sets no limit, so the value size is used
            // as it is.
            if (locator.buffer_size >= 0 && size > locator.buffer_size) {
                violation("input locator of " + std::to_string(size) + " bytes in a buffer of " +
                          std::to_string(locator.buffer_size));
                size = locator.buffer_size;
            }
            return sim::Value::of_bytes(std::string(locator.buffer, static_cast<size_t>(size)));
        }
        default:
            if (!known_item_type(item.type)) {
                violation("input item of type " + std::to_string(item.type));
                return sim::Value::null();
            }
            // Reads up to the first NUL but never past the item's length; a length of 0 means none
            // was given, and then 65535 is the limit. Blanks at the end are kept.
            return sim::Value::of_text(std::string(item.data, strnlen(item.data, item.length ? item.length : 65535)));
    }
}

// Inputs are named by position, ":1" for the first item. No descriptor means no inputs, which is
// not a violation, while a positive count without an item array is reported and also gives none.
std::vector<sim::Input> inputs_of(const EsqlDescriptor* input) {
    std::vector<sim::Input> inputs;
    if (!input) return inputs;
    if (input->count > 0 && !input->items) {
        violation("input descriptor of " + std::to_string(input->count) + " items without items");
        return inputs;
    }
    for (int16_t i = 0; i < input->count; ++i)
        inputs.push_back({":" + std::to_string(i + 1), input_value(input->items[i])});
    return inputs;
}

void forget_locator_buffers() { locator_buffers.clear(); }

// Counts the recorded buffers that still belong to a global handle, that is, the blocks the
// program has not freed yet. Null entries are skipped.
int live_locator_buffers() {
    int live = 0;
    for (const void* buffer : locator_buffers) live += buffer && GlobalHandleFromPointer(buffer) != 0 ? 1 : 0;
    return live;
}

void forget_null_marks() { null_marks.clear(); }

namespace {

// Day 1 is 1900-01-01.
const int64_t kDayZero = sim::days_from_civil(1899, 12, 31);

}  // namespace

// Inverse of civil_date. 1900 was not a leap year, so 1900-03-01 is 31 + 28 + 1 = day 60; dates
// before 1900 give zero or negative numbers.
int32_t day_number(int year, int month, int day) {
    return static_cast<int32_t>(sim::days_from_civil(year, month, day) - kDayZero);
}

void civil_date(int32_t number, int* year, int* month, int* day) {
    sim::DateTime date;
    sim::civil_from_days(number + kDayZero, &date);
    *year = date.year;
    *month = date.month;
    *day = date.day;
}

// Copies every field, including those the qualifier leaves out; the qualifier only decides which
// ones are later printed or used.
EsqlDateTime datetime_of(const sim::DateTime& date, uint16_t qualifier) {
    EsqlDateTime value{};
    value.qualifier = qualifier;
    value.sign = 1;
    value.year = static_cast<int16_t>(date.year);
    value.month = static_cast<int16_t>(date.month);
    value.day = static_cast<int16_t>(date.day);
    value.hour = static_cast<int16_t>(date.hour);
    value.minute = static_cast<int16_t>(date.minute);
    value.second = static_cast<int16_t>(date.second);
    value.microsecond = date.microsecond;
    return value;
}

std::string datetime_text(const EsqlDateTime& value) { return fields_text(value, false); }

}  // namespace esql::detail

void esql_set_null(int32_t c_type, char* pointer) {
    // The call is recorded before the arguments are checked, here and in the services below, so a
    // refused call shows in the record as well.
    record_service("esql_set_null", std::to_string(c_type), 0);
    if (!pointer) return;
    const std::string mark = null_mark(c_type);
    std::memcpy(pointer, mark.data(), mark.size());
    // Remembering the bytes with the address is what makes this a NULL for input_value; the bytes
    // alone are not enough. Marking the same address again replaces the earlier mark, for example
    // when the variable is reused with another type.
    null_marks[pointer] = mark;
}

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Ignores case, so "YYYY" works like "yyyy". The comparison stops at the mask's NUL, so a token
// can be tested near the end of the mask without reading past it.
bool mask_has(const char* at, const char* token) { return strncasecmp(at, token, std::strlen(token)) == 0; }

// The number as "%0*d" writes it: zero-padded to width, a "-" counted in it.
// The date service runs once a fetched date, so it stays off printf.
void append_padded(std::string& text, int value, int width) {
    // The sign takes one place of the width: -5 in width 4 becomes "-005". A number longer than
    // the width is written whole.
    if (value < 0) text += '-', --width, value = -value;
    char digits[12];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const int length = static_cast<int>(end - digits);
    if (width > length) text.append(static_cast<size_t>(width - length), '0');
    text.append(digits, static_cast<size_t>(length));
}

}  // namespace

// Mask tokens: yyyy, yy, mmm (month name), mm, ddd (weekday), dd; any other
// character is copied.  No mask: "mm/dd/yyyy".
int32_t esql_date_to_text(int32_t date, const char* mask, char* buffer) {
    record_service("esql_date_to_text", std::to_string(date) + ", \"" + (mask ? mask : "") + "\"", 0);
    if (!buffer) return ESQL_ERR_BAD_VALUE;
    int year, month, day;
    civil_date(date, &year, &month, &day);
    // The remainder of a negative number is negative in C++, so 7 is added before the second
    // remainder: day -1 gives 6, a Saturday, and day 60 gives 4, a Thursday.
    const int weekday = static_cast<int>(((date % 7) + 7) % 7);  // day 0, 1899-12-31, was a Sunday
    std::string text;
    for (const char* p = mask && *mask ? mask : "mm/dd/yyyy"; *p;) {
        // Longer tokens are tested before their own prefixes; with "yy" first, "yyyy" would print
        // the two-digit year twice. For day 60 the mask "ddd, dd mmm yyyy" gives "Thu, 01 Mar
        // 1900".
        if (mask_has(p, "yyyy")) append_padded(text, year, 4), p += 4;
        else if (mask_has(p, "yy")) append_padded(text, year % 100, 2), p += 2;
        else if (mask_has(p, "mmm")) text += kMonths[month - 1], p += 3;
        else if (mask_has(p, "mm")) append_padded(text, month, 2), p += 2;
        else if (mask_has(p, "ddd")) text += kWeekdays[weekday], p += 3;
        else if (mask_has(p, "dd")) append_padded(text, day, 2), p += 2;
        else text += *p++;
    }
    // No buffer size is passed in, so the caller must have room for the expanded mask and its NUL:
    // 11 bytes for the default mask with a four-digit year.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

namespace {

// Exactly `count` digits at `at`, read into *number.
bool read_digits(const char* at, int count, int* number) {
    *number = 0;
    // The text's NUL is not a digit, so a text that ends early stops the loop there and nothing
    // beyond it is read.
    for (int i = 0; i < count; ++i) {
        if (at[i] < '0' || at[i] > '9') return false;
        *number = *number * 10 + (at[i] - '0');
    }
    return true;
}

}  // namespace

// Mask tokens: yyyy, mm, dd, each exactly that many digits; any other
// character of the mask must be the text's.  No mask: "mm/dd/yyyy".
int32_t esql_date_from_text(const char* text, const char* mask, int32_t* date) {
    record_service("esql_date_from_text", std::string("\"") + (text ? text : "") + "\", \"" + (mask ? mask : "") + "\"", 0);
    if (!text || !date) return ESQL_ERR_BAD_VALUE;
    // The -1 stays in any field the mask never names, so a mask without a year, month or day is
    // refused by the range check after the loop.
    int year = -1, month = -1, day = -1;
    const char* at = text;
    for (const char* p = mask && *mask ? mask : "mm/dd/yyyy"; *p;) {
        struct Token {
            const char* name;
            int* field;
        } const tokens[] = {{"yyyy", &year}, {"mm", &month}, {"dd", &day}};
        const Token* token = nullptr;
        for (const Token& t : tokens)
            if (mask_has(p, t.name)) token = &t;
        if (token) {
            const int count = static_cast<int>(std::strlen(token->name));
            if (!read_digits(at, count, token->field)) return ESQL_ERR_BAD_VALUE;
            at += count;
            p += count;
        } else if (*at++ != *p++) {
            return ESQL_ERR_BAD_VALUE;
        }
    }
    // Text left over after the mask is used up is refused too. The month is checked here so that
    // only the day can still be wrong in the round trip below: 02/30/1999 comes back as March 2
    // and fails. The caller's date is written only after that.
    if (*at || year < 0 || month < 1 || month > 12 || day < 1) return ESQL_ERR_BAD_VALUE;
    const int32_t number = day_number(year, month, day);
    int y, m, d;
    civil_date(number, &y, &m, &d);
    if (d != day || m != month) return ESQL_ERR_BAD_VALUE;  // no such day in that month
    *date = number;
    return 0;
}

int32_t esql_datetime_from_text(const char* text, EsqlDateTime* value) {
    record_service("esql_datetime_from_text", std::string("\"") + (text ? text : "") + "\"", 0);
    if (!text || !value || !valid_qualifier(value->qualifier)) return ESQL_ERR_BAD_VALUE;
    // The caller sets the qualifier in *value beforehand, and it decides which fields the text
    // must have. Parsing goes into a local copy, so a refused text leaves the caller's value as it
    // was.
    EsqlDateTime read{};
    read.qualifier = value->qualifier;
    if (!parse_fields(text, read, false) || !valid_datetime(read)) return ESQL_ERR_BAD_VALUE;
    read.sign = 1;
    *value = read;
    return 0;
}

// Fields the source lacks: leading ones from the clock, trailing ones zero
// (a month or day 1).
int32_t esql_datetime_extend(const EsqlDateTime* source, EsqlDateTime* target) {
    record_service("esql_datetime_extend",
                   source && target ? std::to_string(source->qualifier) + ", " + std::to_string(target->qualifier) : "",
                   0);
    if (!source || !target || !valid_qualifier(source->qualifier) || !valid_qualifier(target->qualifier))
        return ESQL_ERR_BAD_VALUE;
    const EsqlDateTime now = datetime_of(today(), ESQL_YEAR_TO_FRACTION5);
    const std::vector<uint16_t> have = units_of(source->qualifier);
    // The source's most significant unit divides the missing ones: units before it come from the
    // clock, units after its last get the fixed default. Extending 14:30, HOUR TO MINUTE, to YEAR
    // TO SECOND takes today's year, month and day and sets the seconds to 0.
    const uint16_t first = have.front();
    EsqlDateTime out{};
    out.qualifier = target->qualifier;
    out.sign = 1;
    for (uint16_t unit : {ESQL_TU_YEAR, ESQL_TU_MONTH, ESQL_TU_DAY, ESQL_TU_HOUR, ESQL_TU_MINUTE, ESQL_TU_SECOND,
                          ESQL_TU_FRACTION5}) {
        // The fraction is tested by the qualifier's end and not looked up in the list, because a
        // source with FRACTION(3) lists unit 13 and a search for ESQL_TU_FRACTION5 would miss it.
        // All precisions share the one microsecond field.
        const bool held = unit > ESQL_TU_SECOND ? esql_qualifier_end(source->qualifier) > ESQL_TU_SECOND
                                                : std::find(have.begin(), have.end(), unit) != have.end();
        int32_t field = unit == ESQL_TU_MONTH || unit == ESQL_TU_DAY ? 1 : 0;
        if (held) field = get_field(*source, unit);
        else if (unit < first) field = get_field(now, unit);
        put_field(out, unit, field);
    }
    *target = out;
    return 0;
}

// Prints just the fields of the qualifier and ignores the sign. The caller provides the buffer,
// which must hold the text and its NUL.
int32_t esql_datetime_to_text(const EsqlDateTime* value, char* buffer) {
    record_service("esql_datetime_to_text", value ? std::to_string(value->qualifier) : "", 0);
    if (!value || !buffer || !valid_qualifier(value->qualifier)) return ESQL_ERR_BAD_VALUE;
    const std::string text = fields_text(*value, false);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

// Differs from the datetime form in two ways: a negative sign is printed in front, and the first
// field is not padded. Minus 3 days, 12 hours, 5 minutes and 9 seconds under DAY TO SECOND gives
// "-3 12:05:09".
int32_t esql_interval_to_text(const EsqlDateTime* value, char* buffer) {
    record_service("esql_interval_to_text", value ? std::to_string(value->qualifier) : "", 0);
    if (!value || !buffer || !valid_qualifier(value->qualifier)) return ESQL_ERR_BAD_VALUE;
    const std::string text = fields_text(*value, true);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}
