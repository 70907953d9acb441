// The value formats: what DESCRIBE reports for a column, input variables
// read into server values, and fetched values written into variables of the
// requested type and length.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/cae/cae_internal.h"

namespace cae::detail {

namespace {

// A decimal number as its sign and its digits before and after the point.
struct Digits {
    // May be set for a zero such as "-0.00"; pack() drops the sign in that case.
    bool negative = false;
    std::string integer;   // without leading zeros; empty for 0
    // Kept as written, with its trailing zeros, and empty when the number has no decimal point.
    std::string fraction;
};

// An empty text is not a number here, so parse_digits() tests for empty parts before it calls
// this.
bool all_digits(const std::string& text) {
    if (text.empty()) return false;
    for (char ch : text)
        if (ch < '0' || ch > '9') return false;
    return true;
}

// A number in plain decimal notation ("-12.50", "7", ".5"); false when the
// text is none.
bool parse_digits(std::string text, Digits* digits) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Blanks around the number are ignored, but a text of blanks alone is no number.
    size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos) return false;
    text = text.substr(at);
    *digits = Digits{};
    if (text[0] == '-' || text[0] == '+') {
        digits->negative = text[0] == '-';
        text.erase(0, 1);
    }
    const size_t point = text.find('.');
    std::string integer = point == std::string::npos ? text : text.substr(0, point);
    digits->fraction = point == std::string::npos ? "" : text.substr(point + 1);
    // Refuses "-", "+" and ".", which have no digit at all, while "5." and ".5" pass with one part
    // empty. An exponent as in "1e5" fails the digit check that follows.
    if (integer.empty() && digits->fraction.empty()) return false;
    if ((!integer.empty() && !all_digits(integer)) || (!digits->fraction.empty() && !all_digits(digits->fraction)))
        return false;
    // For "000" no other digit is found, and min() turns npos into the size, so the integer part
    // becomes empty. "-012.50" ends as negative, "12" and "50".
    digits->integer = integer.substr(std::min(integer.find_first_not_of('0'), integer.size()));
    return true;
}

bool digits_of(const sim::Value& value, Digits* digits) {
    switch (value.type) {
        case sim::Value::Type::Int: return parse_digits(std::to_string(value.integer), digits);
        case sim::Value::Type::Float: {
            // Infinity and NaN have no decimal digits, so they cannot be converted to decimal or
            // integer variables.
            if (!std::isfinite(value.real)) return false;
            // The largest double has 309 digits before the point; with sign, point and 15 decimals
            // that makes 326 characters, so the text fits.
            char text[400];
            std::snprintf(text, sizeof text, "%.15f", value.real);
            return parse_digits(text, digits);
        }
        case sim::Value::Type::Decimal:
        case sim::Value::Type::Text: return parse_digits(value.text, digits);
        default: return false;
    }
}

std::string two(int n) {
    char text[8];
    // Pads to two digits, so 7 becomes "07" and the parts of a date or time keep their fixed
    // width.
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// A date or time in the client's text form for the column's kind.
std::string date_text(const sim::DateTime& d, sim::Kind kind) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%s-%s", d.year, two(d.month).c_str(), two(d.day).c_str());
    // The parts of a time are joined by periods, so 7:08:09 gives "07.08.09". A timestamp adds a
    // hyphen before it and six digits of microseconds after it.
    const std::string time = two(d.hour) + "." + two(d.minute) + "." + two(d.second);
    switch (kind) {
        case sim::Kind::Time: return time;
        case sim::Kind::TimeStamp:
        case sim::Kind::FineDate:
        case sim::Kind::SmallDateTime: {
            char micro[8];
            std::snprintf(micro, sizeof micro, "%06d", d.microsecond);
            return std::string(date) + "-" + time + "." + micro;
        }
        default: return date;
    }
}

std::string text_of(const sim::Value& value, const sim::Column& column) {
    // The column's kind decides the form of a date value, since the value alone does not tell a
    // date from a time or a timestamp.
    return value.type == sim::Value::Type::Date ? date_text(value.date, column.kind) : value.as_text();
}

// Packed decimal of `precision` digits, `scale` of them after the point:
// the value rescaled by truncation; false when its integer digits do not fit.
bool pack(const Digits& digits, int precision, int scale, unsigned char* out) {
    // 12.345 with precision 5 and scale 2 gives the fraction "34" and the digits "1234", padded to
    // "01234". The bytes are 01, 23 and a last one holding 4 and the sign.
    std::string fraction = digits.fraction;
    fraction.resize(static_cast<size_t>(scale), '0');
    const std::string all = digits.integer + fraction;
    // Only integer digits can cause this, as the fraction already has its exact length. 1234.5
    // with precision 5 and scale 2 needs six digits and is refused before out is touched.
    if (static_cast<int>(all.size()) > precision) return false;
    std::string nibbles(static_cast<size_t>(precision) - all.size(), '0');
    nibbles += all;
    // The sign takes half a byte, so the digits must be odd in number to fill whole bytes.
    // Precision 4 gets a leading zero: "1234" becomes "01234".
    if (precision % 2 == 0) nibbles.insert(0, "0");
    // Tested after the truncation, so -0.004 at scale 2 is stored as a positive zero.
    const bool zero = all.find_first_not_of('0') == std::string::npos;
    const uint8_t sign = digits.negative && !zero ? CAE_PACKED_NEGATIVE : CAE_PACKED_POSITIVE;
    for (size_t i = 0; i + 1 < nibbles.size(); i += 2)
        out[i / 2] = static_cast<unsigned char>(((nibbles[i] - '0') << 4) | (nibbles[i + 1] - '0'));
    // The loop leaves the last digit over, and it shares the final byte with the sign.
    out[nibbles.size() / 2] = static_cast<unsigned char>(((nibbles.back() - '0') << 4) | sign);
    return true;
}

// The decimal packed bytes hold; nullopt when they hold none (a nibble
// that is no digit, a sign that is a digit, a scale above the precision).
std::optional<std::string> unpack(const unsigned char* in, int precision, int scale) {
    if (precision == 0 || scale > precision) return std::nullopt;
    std::string digits;
    const int bytes = cae_packed_size(precision);
    for (int i = 0; i < bytes; ++i) {
        const int high = in[i] >> 4, low = in[i] & 0x0F;
        // In the last byte the low half is the sign and must be above 9; in the bytes before it
        // both halves must be digits.
        if (high > 9 || (i + 1 < bytes ? low > 9 : low < 0x0A)) return std::nullopt;
        digits += static_cast<char>('0' + high);
        if (i + 1 < bytes) digits += static_cast<char>('0' + low);
    }
    // Any other accepted sign value reads as positive.
    const bool negative = (in[bytes - 1] & 0x0F) == CAE_PACKED_NEGATIVE;
    // An even precision leaves one digit more than declared at the front, which is dropped here.
    // Its value is not checked beyond being a digit.
    digits = digits.substr(digits.size() - static_cast<size_t>(precision));
    std::string integer = digits.substr(0, digits.size() - static_cast<size_t>(scale));
    const size_t first = integer.find_first_not_of('0');
    // A number below 1 keeps one zero before the point, so the text is "0.50" and not ".50".
    integer = first == std::string::npos ? "0" : integer.substr(first);
    const std::string fraction = digits.substr(digits.size() - static_cast<size_t>(scale));
    return (negative ? "-" : "") + integer + (scale ? "." + fraction : "");
}

// The NUL-terminated form: a shorter value with a NUL, an exact fit
// without one, a longer value cut to size - 1 and a NUL.
bool put_terminated(char* out, size_t size, const std::string& text) {
    // With no room nothing is written, not even a NUL, and any text that is not empty counts as
    // cut.
    if (size == 0) return !text.empty();
    if (text.size() <= size) {
        std::memcpy(out, text.data(), text.size());
        // Bytes after the NUL keep their old content; there is no blank padding as in put_fixed().
        if (text.size() < size) out[text.size()] = '\0';
        return false;
    }
    std::memcpy(out, text.data(), size - 1);
    out[size - 1] = '\0';
    return true;
}

// The size counts the text only, so out must have room for two more bytes for the length in front.
// Ten characters into size 4 store the length 4 and four characters, and the result is true.
bool put_varying(char* out, size_t size, const std::string& text) {
    const size_t n = std::min(size, text.size());
    const uint16_t length = static_cast<uint16_t>(n);
    std::memcpy(out, &length, sizeof length);
    std::memcpy(out + sizeof length, text.data(), n);
    return text.size() > size;
}

// An integer of the value, truncated toward zero.
bool integer_of(const sim::Value& value, int64_t low, int64_t high, int64_t* out) {
    // Only the integer digits are used, so -12.9 gives -12 and 0.7 gives 0. At most 18 digits are
    // accepted, which always fit in 64 bits and keep stoll() from throwing.
    Digits digits;
    if (value.type == sim::Value::Type::Int) *out = value.integer;
    else if (!digits_of(value, &digits) || digits.integer.size() > 18) return false;
    else *out = (digits.integer.empty() ? 0 : std::stoll(digits.integer)) * (digits.negative ? -1 : 1);
    // out is already written when the range check fails, so a caller may use it only after true.
    return *out >= low && *out <= high;
}

// Dates, times and timestamps belong here because they are delivered as text.
bool is_character(int16_t type) {
    return type == CAE_SQL_NTS || type == CAE_SQL_CHAR || type == CAE_SQL_VARCHAR || type == CAE_SQL_LONG_VARCHAR ||
           type == CAE_SQL_DATE || type == CAE_SQL_TIME || type == CAE_SQL_TIMESTAMP;
}

// Writes a character form; true when cut.
bool put_characters(int16_t type, char* out, size_t size, const std::string& text) {
    if (type == CAE_SQL_NTS) return put_terminated(out, size, text);
    if (type == CAE_SQL_VARCHAR || type == CAE_SQL_LONG_VARCHAR) return put_varying(out, size, text);
    return put_fixed(out, size, text);
}

// Returns 0 or a SQLCODE, and leaves out unchanged on an error. Values are stored with memcpy
// because the program's variable need not be aligned for its type.
int32_t put_number(int16_t type, int16_t length, char* out, const sim::Value& value) {
    if (type == CAE_SQL_FLOAT) {
        double real = 0;
        Digits digits;
        // A decimal or text value must pass digits_of() before strtod() reads it, so "abc" is a
        // conversion error and does not become 0.
        if (value.type == sim::Value::Type::Float) real = value.real;
        else if (value.type == sim::Value::Type::Int) real = static_cast<double>(value.integer);
        else if (digits_of(value, &digits)) real = std::strtod(value.text.c_str(), nullptr);
        else return CAE_ERR_CONVERSION;
        std::memcpy(out, &real, sizeof real);
        return 0;
    }
    if (type == CAE_SQL_DECIMAL) {
        Digits digits;
        // A decimal variable has no plain byte length: its length field carries precision and
        // scale together, and both are taken from it here.
        const int precision = cae_decimal_precision(length), scale = cae_decimal_scale(length);
        if (!digits_of(value, &digits) || precision == 0 || scale > precision ||
            !pack(digits, precision, scale, reinterpret_cast<unsigned char*>(out)))
            return CAE_ERR_CONVERSION;
        return 0;
    }
    int64_t integer = 0;
    if (type == CAE_SQL_INTEGER) {
        if (!integer_of(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), &integer))
            return CAE_ERR_CONVERSION;
        const int32_t n = static_cast<int32_t>(integer);
        std::memcpy(out, &n, sizeof n);
        return 0;
    }
    // A value out of range is an error and is not wrapped, so 70000 into a SMALLINT fails.
    if (type == CAE_SQL_SMALLINT) {
        if (!integer_of(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(), &integer))
            return CAE_ERR_CONVERSION;
        const int16_t n = static_cast<int16_t>(integer);
        std::memcpy(out, &n, sizeof n);
        return 0;
    }
    return CAE_ERR_CONVERSION;
}

}  // namespace

bool put_fixed(char* out, size_t size, const std::string& text) {
    // Filling with blanks first pads a short text, so "AB" in size 4 becomes "AB" and two blanks.
    // No NUL is added.
    std::memset(out, ' ', size);
    std::memcpy(out, text.data(), std::min(size, text.size()));
    return text.size() > size;
}

int16_t sql_type_of(const sim::Column& column) {
    int16_t type = CAE_SQL_CHAR;
    // A native type of 0 or more wins over the column's kind. Its base type is taken first so that
    // nullability comes from the column alone, added once at the end.
    if (column.native_type >= 0) {
        type = cae_base_type(static_cast<int16_t>(column.native_type));
    } else {
        switch (column.kind) {
            case sim::Kind::Text:
            case sim::Kind::VarGraphic: type = CAE_SQL_VARCHAR; break;
            case sim::Kind::LongText:
            case sim::Kind::PagedText: type = CAE_SQL_LONG_VARCHAR; break;
            case sim::Kind::Number:
            case sim::Kind::Money:
            case sim::Kind::SmallMoney: type = CAE_SQL_DECIMAL; break;
            case sim::Kind::Float:
            case sim::Kind::Float4:
            case sim::Kind::Float8: type = CAE_SQL_FLOAT; break;
            case sim::Kind::Integer:
            case sim::Kind::Int4:
            case sim::Kind::Serial: type = CAE_SQL_INTEGER; break;
            case sim::Kind::Int1:
            case sim::Kind::Int2:
            case sim::Kind::Bit: type = CAE_SQL_SMALLINT; break;
            case sim::Kind::Date: type = CAE_SQL_DATE; break;
            case sim::Kind::Time: type = CAE_SQL_TIME; break;
            case sim::Kind::TimeStamp:
            case sim::Kind::FineDate:
            case sim::Kind::SmallDateTime: type = CAE_SQL_TIMESTAMP; break;
            default: break;
        }
    }
    return static_cast<int16_t>(type + (column.nullable ? 1 : 0));
}

// Works from the type sql_type_of() reports, so that DESCRIBE cannot give a length that belongs to
// another type. A change of the mapping there reaches the lengths here.
int16_t sql_length_of(const sim::Column& column) {
    switch (cae_base_type(sql_type_of(column))) {
        case CAE_SQL_DATE: return CAE_DATE_LENGTH;
        case CAE_SQL_TIME: return CAE_TIME_LENGTH;
        case CAE_SQL_TIMESTAMP: return CAE_TIMESTAMP_LENGTH;
        case CAE_SQL_FLOAT: return 8;
        case CAE_SQL_INTEGER: return 4;
        case CAE_SQL_SMALLINT: return 2;
        case CAE_SQL_DECIMAL:
            // A column without a precision is described with 15 digits and scale 0, and its own
            // scale is ignored.
            return cae_decimal_length(column.precision ? column.precision : 15, column.precision ? column.scale : 0);
        default: return static_cast<int16_t>(column.size > 0 ? column.size : 254);
    }
}

std::optional<sim::Value> read_input(const Variable& variable) {
    // A negative indicator means NULL and is tested first, so the data behind the address is not
    // read and may hold anything.
    if (variable.indicator && *variable.indicator < 0) return sim::Value::null();
    const char* data = static_cast<const char*>(variable.address);
    if (!data) return sim::Value::null();
    // A negative length counts as 0, as it would otherwise become a huge size.
    const size_t length = static_cast<size_t>(std::max<int16_t>(variable.length, 0));
    switch (cae_base_type(variable.type)) {
        case CAE_SQL_VARCHAR:
        case CAE_SQL_LONG_VARCHAR: {
            uint16_t n = 0;
            std::memcpy(&n, data, sizeof n);
            // The length stored in the variable is limited by the declared one: a stored 9 with a
            // declared 5 reads five characters.
            return sim::Value::of_text(std::string(data + sizeof n, std::min<size_t>(n, length)));
        }
        case CAE_SQL_INTEGER: {
            int32_t n = 0;
            std::memcpy(&n, data, sizeof n);
            return sim::Value::of_int(n);
        }
        case CAE_SQL_SMALLINT: {
            int16_t n = 0;
            std::memcpy(&n, data, sizeof n);
            return sim::Value::of_int(n);
        }
        case CAE_SQL_FLOAT: {
            double real = 0;
            std::memcpy(&real, data, sizeof real);
            return sim::Value::of_float(real);
        }
        case CAE_SQL_DECIMAL: {
            std::optional<std::string> number = unpack(reinterpret_cast<const unsigned char*>(data),
                                                       cae_decimal_precision(variable.length),
                                                       cae_decimal_scale(variable.length));
            // Only packed data can fail to give a value. read_inputs() reports it as a conversion
            // error for that marker.
            if (!number) return std::nullopt;
            return sim::Value::of_decimal(*number);
        }
        // Reads up to the first NUL or the declared length, so a full field without a NUL is not
        // overrun. Trailing blanks stay in the value.
        default: return sim::Value::of_text(std::string(data, strnlen(data, length)));
    }
}

int32_t write_output(const Variable& variable, const sim::Value& value, const sim::Column& column, bool* cut) {
    *cut = false;
    if (value.is_null()) {
        // The variable itself is left unchanged on NULL, so the program has to look at the
        // indicator first.
        if (variable.indicator) *variable.indicator = CAE_INDICATOR_NULL;
        return 0;
    }
    char* out = static_cast<char*>(variable.address);
    const int16_t type = cae_base_type(variable.type);
    if (!out) return CAE_ERR_DESCRIPTOR;
    int16_t indicator = 0;
    if (is_character(type)) {
        const std::string text = text_of(value, column);
        *cut = put_characters(type, out, static_cast<size_t>(std::max<int16_t>(variable.length, 0)), text);
        // A cut value reports its full length in the indicator: "ABCDEF" into 4 characters gives
        // 6. It is capped at 32767, the most a 16-bit indicator holds.
        if (*cut) indicator = static_cast<int16_t>(std::min<size_t>(text.size(), 32767));
    } else if (const int32_t error = put_number(type, variable.length, out, value); error != 0) {
        return error;
    }
    // Written for values that are not NULL as well, so an indicator left negative by an earlier
    // row is reset to 0. A failed conversion returns before this and leaves it alone.
    if (variable.indicator) *variable.indicator = indicator;
    return 0;
}

std::string shown_value(const sim::Value& value) {
    if (value.is_null()) return "NULL";
    // The quotes keep a text that reads NULL or 12 apart from a missing value or a number in the
    // journal.
    if (value.type == sim::Value::Type::Text) return "'" + value.text + "'";
    return value.as_text();
}

}  // namespace cae::detail
