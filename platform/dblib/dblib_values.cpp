// Values as the library hands them out: the text forms and native layouts
// of the server's values, and what each bind type writes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/dblib/dblib_internal.h"
#include "platform/dblib/dblib_values.h"

namespace dblib::detail {

namespace {

// Turns a server value into what a caller reads: text, native bytes or a C variable, picked from
// the column's type, the value's own type and the bind type. For a bound column, write_bound
// dispatches on the bind type to write_text, write_number or write_date, and shapes the value
// first with as_text_of or raw_of where it is not already text or bytes. value_length measures
// through the same two helpers, so a reported length follows the form that is written.
// native_bytes goes from a value to a memory layout and value_of_native from bytes to a value. No
// state is kept between calls.
bool is_char_type(int16_t type) { return type == DBTYPE_CHAR || type == DBTYPE_VARCHAR || type == DBTYPE_TEXT; }

bool is_binary_type(int16_t type) {
    return type == DBTYPE_BINARY || type == DBTYPE_VARBINARY || type == DBTYPE_IMAGE;
}

bool is_money_type(int16_t type) {
    return type == DBTYPE_MONEY || type == DBTYPE_MONEYN || type == DBTYPE_MONEY4;
}

bool is_date_type(int16_t type) {
    return type == DBTYPE_DATETIME || type == DBTYPE_DATETIMN || type == DBTYPE_DATETIME4;
}

// Money types count as numbers through the default branch, so bindable lets them into the numeric
// binds.
bool is_number_type(int16_t type) {
    switch (type) {
        case DBTYPE_INT1: case DBTYPE_BIT: case DBTYPE_INT2: case DBTYPE_INT4: case DBTYPE_INTN:
        case DBTYPE_REAL: case DBTYPE_FLT8: case DBTYPE_FLTN: case DBTYPE_DECIMAL: case DBTYPE_NUMERIC:
            return true;
        default:
            return is_money_type(type);
    }
}

// Decimal text padded with zeros to the scale.
std::string scaled(std::string digits, int scale) {
    // With scale 4, "12.5" has one decimal and gains three zeros: "12.5000". A fraction already
    // longer than the scale is left as it is, neither cut nor rounded.
    if (scale <= 0) return digits;
    const size_t point = digits.find('.');
    // -1 means no point at all, which differs from 0 for a point with nothing after it. "12" gets
    // a point and then zeros, while "12." gets zeros alone; both give "12.00" at scale 2.
    const int have = point == std::string::npos ? -1 : static_cast<int>(digits.size() - point - 1);
    if (have < 0) digits += '.';
    for (int i = std::max(have, 0); i < scale; ++i) digits += '0';
    return digits;
}

std::string as_text_of(const sim::Column& column, const sim::Value& value) {
    const int16_t type = type_code(column);
    // The column's type is asked before the value's, so a decimal or a text held in a money column
    // is shown with money's four decimals. A value that is no number falls back to its own text.
    if (is_money_type(type)) {
        int64_t money = 0;
        return money_of(value, &money) ? money_text(money) : value.as_text();
    }
    switch (value.type) {
        case sim::Value::Type::Decimal: return scaled(value.text, column.scale);
        // Bytes in a character column are already characters; in other columns they are shown as
        // hex digits, two for each byte.
        case sim::Value::Type::Bytes: return is_char_type(type) ? value.text : hex_text(value.text);
        case sim::Value::Type::Date: return datetime_text(value.date);
        case sim::Value::Type::Int: return type == DBTYPE_BIT ? (value.integer ? "1" : "0") : value.as_text();
        default: return value.as_text();
    }
}

// The raw bytes of a value for a binary bind.
std::string raw_of(const sim::Column& column, const sim::Value& value) {
    // Text and bytes pass through unchanged. Other values take the layout of the column's type, so
    // an integer in a DBTYPE_INT2 column gives two bytes.
    if (value.type == sim::Value::Type::Bytes || value.type == sim::Value::Type::Text) return value.text;
    return native_bytes(type_code(column), value);
}

// Copies the text into the buffer, cut to its room and padded with `pad`
// up to `width` (no more than the room).
void copy_padded(std::string_view text, char* dest, size_t room, size_t width, char pad) {
    const size_t n = std::min(room, text.size());
    std::memcpy(dest, text.data(), n);
    // The test also protects the subtraction: the sizes are unsigned, and a width below n would
    // wrap to a huge count.
    if (width > n) std::memset(dest + n, pad, width - n);
}

// A varlen of zero or less sets no limit: the room becomes the text's own size, and the caller's
// buffer must hold all of it, plus the terminator for the two string binds. `cut` reports text
// that did not fit.
bool write_text(std::string_view text, const Binding& b, bool keep_blanks, bool* cut) {
    char* dest = static_cast<char*>(b.dest);
    switch (b.type) {
        case NTBSTRINGBIND: {
            if (!keep_blanks) {
                // Trailing blanks go before the room is measured, so "ab   " with a varlen of 3
                // fits and is not reported as cut. A text of blanks alone becomes empty.
                const size_t last = text.find_last_not_of(' ');
                text = text.substr(0, last == std::string_view::npos ? 0 : last + 1);
            }
            // One byte is held back for the terminator: a varlen of 5 leaves room for 4, so
            // "abcdef" is stored as "abcd" and reported as cut.
            const size_t room = b.varlen > 0 ? static_cast<size_t>(b.varlen - 1) : text.size();
            *cut = text.size() > room;
            const size_t n = std::min(room, text.size());
            std::memcpy(dest, text.data(), n);
            // The terminator follows the copied text directly; bytes after it in the buffer keep
            // their old contents.
            dest[n] = '\0';
            return true;
        }
        case STRINGBIND: {
            const size_t room = b.varlen > 0 ? static_cast<size_t>(b.varlen - 1) : text.size();
            *cut = text.size() > room;
            // Blanks fill the whole room and the terminator takes the last byte: "abc" with a
            // varlen of 6 becomes "abc", two blanks and the zero. keep_blanks plays no part here.
            copy_padded(text, dest, room, room, ' ');
            dest[room] = '\0';
            return true;
        }
        default: {  // CHARBIND, BINARYBIND, VARYBINBIND
            // No terminator is written, so the full varlen is room for data. Character binds are
            // filled up with blanks and the binary ones with zero bytes.
            const size_t room = b.varlen > 0 ? static_cast<size_t>(b.varlen) : text.size();
            *cut = text.size() > room;
            copy_padded(text, dest, room, room, b.type == CHARBIND ? ' ' : '\0');
            return true;
        }
    }
}

// The bind type alone fixes how many bytes are written; varlen is not consulted. A false answer
// leaves the destination untouched, because each conversion is checked before its write.
bool write_number(const sim::Value& value, const Binding& b) {
    double real = 0;
    int64_t integer = 0, money = 0;
    switch (b.type) {
        case TINYBIND:
        case SMALLBIND:
        case INTBIND:
            if (!integer_of(value, &integer)) return false;
            if (b.type == TINYBIND) *static_cast<uint8_t*>(b.dest) = static_cast<uint8_t>(integer);
            // Copying bytes instead of assigning through a cast pointer lets the caller's variable
            // sit at an unaligned address.
            if (b.type == SMALLBIND) std::memcpy(b.dest, bytes_of(static_cast<int16_t>(integer)).data(), 2);
            if (b.type == INTBIND) std::memcpy(b.dest, bytes_of(static_cast<int32_t>(integer)).data(), 4);
            return true;
        case FLT8BIND:
            if (!real_of(value, &real)) return false;
            std::memcpy(b.dest, &real, sizeof real);
            return true;
        case MONEYBIND:
        case SMALLMONEYBIND: {
            if (!money_of(value, &money)) return false;
            // Checked before the value is narrowed to 32 bits. Money counts 1/10000, so the
            // largest amount that passes is 2147483647, or 214748.3647.
            if (b.type == SMALLMONEYBIND && (money > INT32_MAX || money < INT32_MIN)) return false;
            // The two layouts differ in more than size: the 8-byte form puts its high half first,
            // while the small form is a plain 32-bit integer in machine order.
            const std::string bytes = b.type == MONEYBIND ? money_bytes(money) : bytes_of(static_cast<int32_t>(money));
            std::memcpy(b.dest, bytes.data(), bytes.size());
            return true;
        }
        default:
            return false;
    }
}

bool write_date(const sim::Value& value, const Binding& b) {
    if (value.type != sim::Value::Type::Date) return false;
    const std::string bytes = b.type == DATETIMEBIND ? datetime_bytes(value.date) : smalldatetime_bytes(value.date);
    std::memcpy(b.dest, bytes.data(), bytes.size());
    return true;
}

}  // namespace

// Judges by types alone, before a value is seen. A character column may therefore be bound to a
// number here and still fail in write_number when its text is no number.
bool bindable(int16_t type, int16_t bind_type) {
    switch (bind_type) {
        case CHARBIND: case STRINGBIND: case NTBSTRINGBIND: case BINARYBIND: case VARYBINBIND:
            return true;
        case TINYBIND: case SMALLBIND: case INTBIND: case FLT8BIND: case MONEYBIND: case SMALLMONEYBIND:
            return is_number_type(type) || is_char_type(type);
        case DATETIMEBIND: case SMALLDATETIMEBIND:
            return is_date_type(type) || is_char_type(type);
        default:
            return false;
    }
}

bool write_bound(const sim::Column& column, const sim::Value& value, const Binding& binding, bool keep_blanks,
                 bool* cut) {
    *cut = false;
    switch (binding.type) {
        case CHARBIND: case STRINGBIND: case NTBSTRINGBIND:
            // A text is its own text but in a money column, which shows it as money.
            if (value.type == sim::Value::Type::Text && !is_money_type(type_code(column)))
                return write_text(value.text, binding, keep_blanks, cut);
            // The formatted string is a temporary that lives until write_text returns, which is
            // long enough for the view taken of it.
            return write_text(as_text_of(column, value), binding, keep_blanks, cut);
        case BINARYBIND: case VARYBINBIND:
            if (value.type == sim::Value::Type::Bytes || value.type == sim::Value::Type::Text)
                return write_text(value.text, binding, keep_blanks, cut);
            return write_text(raw_of(column, value), binding, keep_blanks, cut);
        case DATETIMEBIND: case SMALLDATETIMEBIND:
            return write_date(value, binding);
        default:
            return write_number(value, binding);
    }
}

DBINT value_length(const sim::Column& column, const sim::Value& value) {
    if (value.is_null()) return 0;
    const int16_t type = type_code(column);
    // Text and bytes are their own length in a character or binary column.
    const bool stored_as_is = value.type == sim::Value::Type::Text || value.type == sim::Value::Type::Bytes;
    if (stored_as_is && (is_char_type(type) || is_binary_type(type))) return static_cast<DBINT>(value.text.size());
    // A binary value's length is its bytes', not that of its hex text.
    if (is_binary_type(type)) return static_cast<DBINT>(raw_of(column, value).size());
    // Measured on the text that would be shown: a date in a character column counts the 23
    // characters of "YYYY-MM-DD HH:MM:SS.mmm".
    if (is_char_type(type)) return static_cast<DBINT>(as_text_of(column, value).size());
    // For the remaining types the answer depends on the column and not on the value.
    return column_length(column);
}

// A value that cannot be converted to the type gives an empty string, so callers must be ready for
// fewer bytes than the type's width. The nullable codes INTN, FLTN, MONEYN and DATETIMN take the
// widths 4, 8, 8 and 8. Decimal and numeric have no case and come out as text.
std::string native_bytes(int16_t type, const sim::Value& value) {
    int64_t integer = 0, money = 0;
    double real = 0;
    switch (type) {
        case DBTYPE_INT1: case DBTYPE_BIT:
            return integer_of(value, &integer) ? bytes_of(static_cast<uint8_t>(integer)) : std::string();
        case DBTYPE_INT2:
            return integer_of(value, &integer) ? bytes_of(static_cast<int16_t>(integer)) : std::string();
        case DBTYPE_INT4: case DBTYPE_INTN:
            return integer_of(value, &integer) ? bytes_of(static_cast<int32_t>(integer)) : std::string();
        case DBTYPE_REAL:
            return real_of(value, &real) ? bytes_of(static_cast<float>(real)) : std::string();
        case DBTYPE_FLT8: case DBTYPE_FLTN:
            return real_of(value, &real) ? bytes_of(real) : std::string();
        case DBTYPE_MONEY: case DBTYPE_MONEYN:
            return money_of(value, &money) ? money_bytes(money) : std::string();
        case DBTYPE_MONEY4:
            return money_of(value, &money) ? bytes_of(static_cast<int32_t>(money)) : std::string();
        case DBTYPE_DATETIME: case DBTYPE_DATETIMN:
            return value.type == sim::Value::Type::Date ? datetime_bytes(value.date) : std::string();
        case DBTYPE_DATETIME4:
            return value.type == sim::Value::Type::Date ? smalldatetime_bytes(value.date) : std::string();
        default:
            return value.type == sim::Value::Type::Date ? datetime_text(value.date) : value.as_text();
    }
}

sim::Value value_of_native(int16_t type, const std::string& bytes) {
    // The zero passed in picks the type and also fills what the input lacks: a single byte 5 read
    // as int32_t gives 5 on a little-endian machine. The min keeps the copy from running past
    // either side.
    auto read = [&](auto value) {
        std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
        return value;
    };
    switch (type) {
        case DBTYPE_INT1: case DBTYPE_BIT: return sim::Value::of_int(read(uint8_t{0}));
        case DBTYPE_INT2: return sim::Value::of_int(read(int16_t{0}));
        case DBTYPE_INT4: case DBTYPE_INTN: return sim::Value::of_int(read(int32_t{0}));
        case DBTYPE_REAL: return sim::Value::of_float(read(float{0}));
        case DBTYPE_FLT8: case DBTYPE_FLTN: return sim::Value::of_float(read(double{0}));
        case DBTYPE_MONEY: case DBTYPE_MONEYN:
            // money_from_bytes gets a bare pointer and cannot see the length, so input shorter
            // than the 8-byte layout is turned away as null first.
            if (bytes.size() < 8) return sim::Value::null();
            return sim::Value::of_decimal(money_text(money_from_bytes(bytes.data())));
        // Goes through text to keep the amount exact: a count of 123456 becomes the decimal
        // "12.3456".
        case DBTYPE_MONEY4: return sim::Value::of_decimal(money_text(read(int32_t{0})));
        case DBTYPE_DATETIME: case DBTYPE_DATETIMN:
            return bytes.size() < 8 ? sim::Value::null() : sim::Value::of_date(datetime_from_bytes(bytes.data()));
        case DBTYPE_BINARY: case DBTYPE_VARBINARY: case DBTYPE_IMAGE: return sim::Value::of_bytes(bytes);
        default: return sim::Value::of_text(bytes);
    }
}

}  // namespace dblib::detail
