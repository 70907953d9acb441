// Printing result columns and host variables from their host buffers, and
// reading the bind values and procedure arguments of a script, by host type.
#include "tools/qshost/host_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/common/host_services.h"
#include "db/common/sql_records.h"
#include "tools/qshost/runner.h"

namespace qshost_tool {

// Converts between host memory and script text, choosing the form by a numeric host type. Printing
// goes from host_value_text or column_text through printer_table to a print function that returns
// the bare value, and column_shown then adds quotes and escapes. Reading takes two steps:
// check_bind_value or check_arg_value tests the text first, then make_bind_list or make_arg_record
// builds records from the caller's pool. The second step parses the text again through
// bind_value_bytes, which drops the parse result, so the check has to come first. The tables are
// constant and nothing else is shared between calls.
static_assert(sizeof BindValue::name == BIND_NAME_SIZE);

namespace {

// Limits the bytes printed of a length-prefixed value; the length in front is still printed in
// full.
constexpr size_t MAX_SHOWN_BYTES = 32;
constexpr int MAX_DECIMAL_DIGITS = 28;  // what a HostDecimal keeps

// The first sizeof(T) bytes of a buffer; a shorter buffer reads as zeros past its end.
template <typename T>
T load(const unsigned char* buffer, size_t size) {
    // Copied rather than read through a cast pointer, because the value may start at an unaligned
    // offset in the buffer. T must be trivially copyable.
    T value;
    std::memset(&value, 0, sizeof value);
    std::memcpy(&value, buffer, std::min(size, sizeof value));
    return value;
}

// Stops at the first NUL or at size, so a text that fills its buffer without a NUL is still read
// within bounds.
std::string print_text(const unsigned char* buffer, size_t size) {
    const char* text = reinterpret_cast<const char*>(buffer);
    return std::string(text, strnlen(text, size));
}

// Fifteen significant digits hide the binary rounding of a double: 0.1 prints as 0.1 and compares
// equal to that text in an expect line.
std::string print_double(const unsigned char* buffer, size_t size) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", load<double>(buffer, size));
    return text;
}

// A float holds fewer digits than a double: 0.1f prints as 0.1 here, where 15 digits would give
// 0.100000001490116.
std::string print_float(const unsigned char* buffer, size_t size) {
    char text[40];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(load<float>(buffer, size)));
    return text;
}

std::string print_decimal(const unsigned char* buffer, size_t size) {
    const HostDecimal value = load<HostDecimal>(buffer, size);
    char text[45];
    host_decimal_to_text(text, &value);
    return text;
}

// Microseconds show only where there are some, so that a value without
// them prints as the other drivers' values do.
std::string print_datetime(const unsigned char* buffer, size_t size) {
    const HostDateTime value = load<HostDateTime>(buffer, size);
    // Both parts start empty and stay so when the value marks them as absent, which lets one
    // function serve host types 7, 8 and 9.
    char date[16] = "", time[24] = "";
    if (value.year != HOST_DATE_NO_DATE)
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", value.year + 1900, value.month + 1, value.day);
    // The fraction is padded to six digits, so 5 microseconds print as .000005 and not as .5.
    if (value.hour != HOST_DATE_NO_TIME && value.microseconds != 0)
        std::snprintf(time, sizeof time, "%02d:%02d:%02d.%06ld", value.hour, value.minute, value.second,
                      static_cast<long>(value.microseconds));
    else if (value.hour != HOST_DATE_NO_TIME)
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", value.hour, value.minute, value.second);
    // The space needs both parts; a value that lacks both prints as an empty string.
    return std::string(date) + (*date && *time ? " " : "") + time;
}

// A u32 length and the bytes: "3:0x010002", "40:0x<32 bytes>...".
std::string print_bytes(const unsigned char* buffer, size_t size) {
    const uint32_t length = load<uint32_t>(buffer, size);
    // The test keeps the unsigned subtraction from wrapping when the buffer is no longer than the
    // length word.
    const size_t room = size > 4 ? size - 4 : 0;
    // The smallest of three limits wins: the length the value claims, the display limit and what
    // the buffer holds. A length of 100 in a 24-byte buffer prints "100:0x", 20 bytes and "...".
    const size_t shown = std::min({static_cast<size_t>(length), MAX_SHOWN_BYTES, room});
    std::string text = std::to_string(length) + ":0x";
    for (size_t i = 0; i < shown; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", buffer[4 + i]);
        text += hex;
    }
    if (shown < length) text += "...";
    return text;
}

// A u32 length and the bytes as text: "5:\"hello\"", "40:\"<32 characters>\"...".
std::string print_long_text(const unsigned char* buffer, size_t size) {
    const uint32_t length = load<uint32_t>(buffer, size);
    const size_t room = size > 4 ? size - 4 : 0;
    // The limit counts raw bytes, since the cut is made before escaping. A NUL inside the text is
    // kept, because the string is built with an explicit length.
    const size_t shown = std::min({static_cast<size_t>(length), MAX_SHOWN_BYTES, room});
    std::string text = std::to_string(length) + ":\"" +
                       escape(std::string(reinterpret_cast<const char*>(buffer) + 4, shown), true) + "\"";
    if (shown < length) text += "...";
    return text;
}

std::string print_short(const unsigned char* buffer, size_t size) {
    return std::to_string(load<int16_t>(buffer, size));
}

std::string print_long(const unsigned char* buffer, size_t size) {
    return std::to_string(load<int32_t>(buffer, size));
}

// The uint8_t is promoted to int, so byte 65 prints as 65 and not as a letter.
std::string print_byte(const unsigned char* buffer, size_t size) {
    return std::to_string(load<uint8_t>(buffer, size));
}

// One row per host type. The quoted flag is applied later by column_shown; print itself returns
// the text without quotes, so that expect lines can compare it directly.
struct HostTypePrinter {
    uint16_t host_type;
    bool quoted;
    std::string (*print)(const unsigned char* buffer, size_t size);
};

// A host type without a row is still printable: column_text shows its number instead. The rows
// must have distinct types, since the search there keeps the last match.
constexpr HostTypePrinter printer_table[] = {
    {1, true, print_text},      {2, true, print_text},     {3, false, print_double},
    {4, false, print_decimal},  {5, false, print_long},    {6, false, print_short},
    {7, false, print_datetime}, {8, false, print_datetime}, {9, false, print_datetime},
    {11, false, print_byte},    {14, false, print_bytes},  {15, false, print_bytes},
    {16, false, print_text},    {17, false, print_decimal}, {18, false, print_text},
    {19, false, print_short},   {20, false, print_long},   {21, false, print_float},
    {22, false, print_long},
};

// The script texts of the bind types.

bool digits(std::string_view text, size_t at, size_t count, int low, int high, int* value) {
    // Too short a text is refused before any character is read, and value is then left as it was.
    if (at + count > text.size()) return false;
    int n = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        n = n * 10 + (text[i] - '0');
    }
    *value = n;
    // The number is stored before the range test, so value may hold an out-of-range number when
    // this returns false.
    return n >= low && n <= high;
}

// 2000 and 2024 are leap years, 1900 is not.
bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// "YYYY-MM-DD" at text[at]; the date part of value.
bool read_date(std::string_view text, size_t at, HostDateTime* value) {
    // The separators are indexed without a bounds test, so the caller must have checked the size
    // of the text first, as read_datetime does.
    int year = 0, month = 0, day = 0;
    if (!digits(text, at, 4, 1, 9999, &year) || text[at + 4] != '-' || !digits(text, at + 5, 2, 1, 12, &month) ||
        text[at + 7] != '-' || !digits(text, at + 8, 2, 1, 31, &day))
        return false;
    static constexpr int month_days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February has 29 days in the table and the leap rule is applied apart: 2024-04-31 fails on
    // the table, 2023-02-29 on the leap rule.
    if (day > month_days[month - 1] || (month == 2 && day == 29 && !leap_year(year))) return false;
    // The inverse of print_datetime: years count from 1900 and months from 0, so 2024-02-29 is
    // stored as 124, 1, 29.
    value->year = static_cast<int16_t>(year - 1900);
    value->month = static_cast<uint8_t>(month - 1);
    value->day = static_cast<uint8_t>(day);
    return true;
}

// "HH:MM:SS" at text[at]; the time part of value.
bool read_time(std::string_view text, size_t at, HostDateTime* value) {
    int hour = 0, minute = 0, second = 0;
    if (!digits(text, at, 2, 0, 23, &hour) || text[at + 2] != ':' || !digits(text, at + 3, 2, 0, 59, &minute) ||
        text[at + 5] != ':' || !digits(text, at + 6, 2, 0, 59, &second))
        return false;
    value->hour = static_cast<uint8_t>(hour);
    value->minute = static_cast<uint8_t>(minute);
    value->second = static_cast<uint8_t>(second);
    return true;
}

// Date and time values mark the part they lack, as the host's values do.
bool read_datetime(uint16_t host_type, std::string_view text, HostDateTime* value) {
    // Clears the microseconds and any padding too, as bytes_of later copies the whole record.
    std::memset(value, 0, sizeof *value);
    switch (host_type) {
        case 7:
            value->hour = HOST_DATE_NO_TIME;
            return text.size() == 10 && read_date(text, 0, value);
        case 8:
            value->year = HOST_DATE_NO_DATE;
            return text.size() == 8 && read_time(text, 0, value);
        default:
            // "2024-02-29 13:05:00" has 19 characters: the date at 0, the space at 10 and the time
            // at 11. The size test comes first because the later ones index the text.
            return text.size() == 19 && read_date(text, 0, value) && text[10] == ' ' && read_time(text, 11, value);
    }
}

bool read_integer(std::string_view text, int64_t low, int64_t high, int64_t* value) {
    const bool negative = !text.empty() && text[0] == '-';
    const size_t start = negative ? 1 : 0;
    // At most 11 digits, so n cannot overflow an int64_t before the range test. A lone minus sign
    // is refused here, and a plus sign fails below as no digit.
    if (start >= text.size() || text.size() - start > 11) return false;
    int64_t n = 0;
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        n = n * 10 + (text[i] - '0');
    }
    *value = negative ? -n : n;
    // Negating in 64 bits lets the lowest value through: -2147483648 is accepted for a long
    // although 2147483648 is not.
    return *value >= low && *value <= high;
}

bool read_double(const std::string& text, double* value) {
    // strtod would skip a leading blank and accept the rest.
    if (text.empty() || text[0] == ' ' || text[0] == '\t') return false;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    // The parse must reach the end of the text, which refuses "1.5x"; isfinite refuses "inf",
    // "nan" and overflows such as 1e999.
    return end == text.c_str() + text.size() && std::isfinite(*value);
}

// A sign, digits and at most one point; no more digits than a HostDecimal keeps.
bool decimal_ok(std::string_view text) {
    // ".5" and "5." pass and "." fails, having no digit. A second point falls through to the
    // refusal. Leading zeros count towards the limit.
    size_t at = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    int count = 0;
    bool point = false;
    for (; at < text.size(); ++at) {
        if (text[at] == '.' && !point) point = true;
        else if (text[at] >= '0' && text[at] <= '9') ++count;
        else return false;
    }
    return count > 0 && count <= MAX_DECIMAL_DIGITS;
}

// The last two columns apply to procedure arguments. An arg_size equal to ARG_TEXT_SIZE is also
// the mark by which make_arg_record copies the script text itself, so a binary type must not use
// that size.
constexpr BindType bind_type_table[] = {
    {"text", 1, 0, 255, 2, ARG_TEXT_SIZE},
    {"double", 3, 8, 0, 3, 8},
    {"decimal", 4, sizeof(HostDecimal), 0, 2, ARG_TEXT_SIZE},
    {"short", 6, 2, 0, 6, 2},
    {"long", 20, 4, 0, 20, 4},
    {"date", 7, sizeof(HostDateTime), 0, 7, sizeof(HostDateTime)},
    {"time", 8, sizeof(HostDateTime), 0, 8, sizeof(HostDateTime)},
    {"datetime", 9, sizeof(HostDateTime), 0, 9, sizeof(HostDateTime)},
};

template <typename T>
std::vector<unsigned char> bytes_of(const T& value) {
    std::vector<unsigned char> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

}  // namespace

ColumnText column_text(uint16_t host_type, const unsigned char* buffer, size_t size, int32_t status) {
    ColumnText column;
    const HostTypePrinter* printer = nullptr;
    for (const HostTypePrinter& p : printer_table)
        if (p.host_type == host_type) printer = &p;
    column.quoted = printer && printer->quoted;
    // A NULL returns before the printer runs, so the buffer is not read. Quoted is already set by
    // then.
    if (status == -1) {
        column.null = true;
        return column;
    }
    // A negative status other than -1 counts as not cut.
    column.cut = status > 0 ? status : 0;
    column.value = printer ? printer->print(buffer, size) : "<host type " + std::to_string(host_type) + ">";
    return column;
}

ColumnText host_value_text(uint16_t host_type, const unsigned char* buffer, size_t size, bool null) {
    // A column of type 14 prints as hex, but here it prints as text. print_long_text puts in its
    // own quotes and escapes, so quoted stays false; otherwise column_shown would add them twice.
    if (host_type == 14) {
        ColumnText value;
        value.null = null;
        if (!null) value.value = print_long_text(buffer, size);
        return value;
    }
    // The types a variable or an argument has besides those of a column.
    const uint16_t printed_as = host_type == 2 ? 1 : host_type == 5 ? 20 : host_type == 7 || host_type == 8 ? 9 : host_type;
    return column_text(printed_as, buffer, size, null ? -1 : 0);
}

// Runner::attach_variables uses this for an entry without a length; a type that gives 0 here gets
// no storage there.
int32_t fixed_host_size(uint16_t host_type) {
    switch (host_type) {
        case 3: return 8;
        case 5:
        case 20:
        case 21:
        case 22: return 4;
        case 6:
        case 19: return 2;
        case 11: return 1;
        default: return 0;
    }
}

std::string column_shown(const ColumnText& column) {
    if (column.null) return "NULL";
    // Quotes set a text NULL, shown as "NULL", apart from a missing value, shown as NULL. The cut
    // note follows the closing quote, so it cannot be taken for part of the text.
    std::string text = column.quoted ? "\"" + escape(column.value, true) + "\"" : column.value;
    if (column.cut > 0) text += " (cut, " + std::to_string(column.cut) + ")";
    return text;
}

std::span<const BindType> bind_types() { return bind_type_table; }

// The match is exact and case-sensitive. The pointer leads into the constant table, so a request
// can keep it; an unknown name gives a null pointer.
const BindType* find_bind_type(std::string_view name) {
    for (const BindType& type : bind_type_table)
        if (type.name == name) return &type;
    return nullptr;
}

// error is written on failure only. The parsed value is thrown away, as bind_value_bytes parses
// the text again.
bool check_bind_value(const BindType& type, const std::string& text, std::string* error) {
    bool ok = true;
    const char* form = "";
    switch (type.host_type) {
        case 1: return true;
        case 3: {
            double d;
            ok = read_double(text, &d);
            form = "a finite number";
            break;
        }
        case 4:
            ok = decimal_ok(text);
            // The 28 is spelled out here and has to change together with MAX_DECIMAL_DIGITS.
            form = "digits with at most one point, 28 digits at most";
            break;
        case 6: {
            int64_t n;
            ok = read_integer(text, INT16_MIN, INT16_MAX, &n);
            form = "a whole number from -32768 to 32767";
            break;
        }
        case 20: {
            int64_t n;
            ok = read_integer(text, INT32_MIN, INT32_MAX, &n);
            form = "a whole number from -2147483648 to 2147483647";
            break;
        }
        default: {
            HostDateTime value;
            ok = read_datetime(type.host_type, text, &value);
            form = type.host_type == 7 ? "a date YYYY-MM-DD" : type.host_type == 8 ? "a time HH:MM:SS"
                                                                                   : "YYYY-MM-DD HH:MM:SS";
            break;
        }
    }
    if (!ok) *error = std::string(type.name) + " value \"" + text + "\" is not " + form;
    return ok;
}

std::vector<unsigned char> bind_value_bytes(const BindType& type, const std::string& text) {
    switch (type.host_type) {
        case 1: {
            std::vector<unsigned char> bytes(text.begin(), text.end());
            // The NUL is part of the block but not of the length in the record: "abc" takes 4
            // bytes and make_bind_list sets length 3.
            bytes.push_back('\0');
            return bytes;
        }
        case 3: {
            double d = 0;
            read_double(text, &d);
            return bytes_of(d);
        }
        case 4: {
            HostDecimal value;
            host_decimal_from_text(&value, text.c_str());
            return bytes_of(value);
        }
        case 6: {
            int64_t n = 0;
            read_integer(text, INT16_MIN, INT16_MAX, &n);
            return bytes_of(static_cast<int16_t>(n));
        }
        case 20: {
            int64_t n = 0;
            read_integer(text, INT32_MIN, INT32_MAX, &n);
            return bytes_of(static_cast<int32_t>(n));
        }
        default: {
            HostDateTime value;
            read_datetime(type.host_type, text, &value);
            return bytes_of(value);
        }
    }
}

HostList* make_bind_list(HostPool* pool, std::span<const BindRequest> binds) {
    HostList* list = host_list_create(pool, 0);
    if (!list) return nullptr;
    for (const BindRequest& asked : binds) {
        const BindType& type = *asked.type;
        // A NULL still gets a zeroed block of its type's size, or of one byte for a text, so no
        // allocation of zero bytes is asked for.
        const std::vector<unsigned char> bytes =
            asked.null ? std::vector<unsigned char>(type.size ? type.size : 1, 0) : bind_value_bytes(type, asked.text);
        auto* v = static_cast<BindValue*>(host_mem_alloc(pool, sizeof(BindValue), 0));
        void* block = host_mem_alloc(pool, static_cast<uint32_t>(bytes.size()), 0);
        if (!v || !block) return nullptr;  // what was made goes with the pool
        std::memset(v, 0, sizeof *v);
        std::memcpy(block, bytes.data(), bytes.size());
        v->value = block;
        // The host's 32-bit indicator: both halves are negative for a NULL.
        v->indicator = asked.null ? -1 : 0;
        v->null_mark = asked.null ? -1 : 0;
        // A fixed-size type keeps its full size even for a NULL; a text gives its character count,
        // or 0 for a NULL.
        v->length = type.size ? static_cast<int32_t>(type.size) : static_cast<int32_t>(asked.null ? 0 : asked.text.size());
        v->host_type = type.host_type;
        // A shorter name is followed by zeros from the memset above; one of 50 characters fills
        // the field without a NUL, and a longer one is cut.
        std::memcpy(v->name, asked.name.data(), std::min(asked.name.size(), sizeof v->name));
        v->declared_length = type.declared_length;
        host_list_append(list, v);
    }
    return list;
}

bool check_arg_value(const BindType& type, const std::string& text, std::string* error) {
    // 255 characters pass and 256 do not, which leaves room for the NUL. Decimals share this
    // buffer size and so this test.
    if (type.arg_size == ARG_TEXT_SIZE && text.size() >= ARG_TEXT_SIZE) {
        *error = std::string(type.name) + " value is longer than " + std::to_string(ARG_TEXT_SIZE - 1) + " characters";
        return false;
    }
    return check_bind_value(type, text, error);
}

ProcCallArgument* make_arg_record(HostPool* pool, const ArgumentRequest& asked) {
    const BindType& type = *asked.type;
    auto* a = static_cast<ProcCallArgument*>(host_mem_alloc(pool, sizeof(ProcCallArgument), 0));
    auto* block = static_cast<unsigned char*>(host_mem_alloc(pool, type.arg_size, 0));
    if (!a || !block) return nullptr;  // what was made goes with the pool
    std::memset(a, 0, sizeof *a);
    // The zeros end a text with a NUL, since its bytes are copied without one, and they are the
    // whole content of a NULL argument's block.
    std::memset(block, 0, type.arg_size);
    if (!asked.null) {
        // Texts and decimals travel as their text; the others as the bind value does.
        const std::vector<unsigned char> bytes =
            type.arg_size == ARG_TEXT_SIZE ? std::vector<unsigned char>(asked.text.begin(), asked.text.end())
                                           : bind_value_bytes(type, asked.text);
        // An empty text has no bytes to copy: the block stays zero.
        if (!bytes.empty()) std::memcpy(block, bytes.data(), std::min<size_t>(bytes.size(), type.arg_size));
    }
    a->value = block;
    a->indicator = asked.null ? -1 : 0;
    // The room in the block, not the length of the value: the text "abc" gives 256 here, while the
    // bind record of the same text has 3.
    a->length = static_cast<int32_t>(type.arg_size);
    a->host_type = type.arg_host_type;
    a->is_output = asked.out ? 1 : 0;
    // Tested on the bind type, because texts and decimals have the same arg_host_type and could
    // not be told apart by it.
    a->decimal_as_text = type.host_type == 4 ? 1 : 0;
    return a;
}

}  // namespace qshost_tool
