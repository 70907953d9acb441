// External types: the layouts the driver's buffers hold.
//
// Texts:   1 VARCHAR2 and 8 LONG (no terminator), 5 STRING and 97 CHARZ
//          (NUL-terminated), 9 VARCHAR (u16 length, then the bytes).
// Bytes:   23 RAW and 24 LONG RAW, 15 VARRAW (u16 length, then the bytes).
// Numbers: 3 INTEGER (signed, 1, 2 or 4 bytes), 4 FLOAT (4 or 8 bytes).
// Dates:   12 DATE, 7 bytes: century + 100, year of century + 100, month,
//          day, hour + 1, minute + 1, second + 1.
#include "platform/oci/oci_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/oci/oci.h"

namespace oci {

namespace {

// store answers these two codes without calling mark, so after a refused conversion the indicator,
// return length and column code of that row keep what they held before. A NULL or a cut value, by
// contrast, is marked as well as answered.
constexpr int kInvalidNumber = 1722;
constexpr int kInconsistentTypes = 932;

// Decides which defines store fills through store_bytes with a value's text form. The LONG VARCHAR
// type is absent, so store refuses it although load reads it.
bool is_text_type(int type) {
    return type == OCI_TYPE_VARCHAR2 || type == OCI_TYPE_LONG || type == OCI_TYPE_STRING || type == OCI_TYPE_CHARZ ||
           type == OCI_TYPE_VARCHAR;
}

// Types whose bytes are copied unconverted. LONG VARRAW is absent for the same reason as above:
// load reads it, store refuses it.
bool is_byte_type(int type) {
    return type == OCI_TYPE_RAW || type == OCI_TYPE_LONG_RAW || type == OCI_TYPE_VARRAW;
}

// The number in a value, or false when it holds none.
bool number_of(const sim::Value& value, double* out) {
    // Decimals and texts share one parse. "-12.5" and "7  " give numbers, since trailing blanks
    // are skipped. "7x" stops before the end, and an empty text leaves end at its start, so both
    // answer false. Dates and bytes never count as numbers.
    switch (value.type) {
        case sim::Value::Type::Int: *out = static_cast<double>(value.integer); return true;
        case sim::Value::Type::Float: *out = value.real; return true;
        case sim::Value::Type::Decimal:
        case sim::Value::Type::Text: {
            const char* text = value.text.c_str();
            char* end = nullptr;
            *out = std::strtod(text, &end);
            while (end && *end == ' ') ++end;
            return end != text && end && *end == '\0';
        }
        default: return false;
    }
}

// Writes exactly seven bytes; store checks that the element holds them. 1999-12-31 23:59:58
// becomes 119, 199, 12, 31, 24, 60, 59.
void date_to_bytes(const sim::DateTime& d, unsigned char* out) {
    // Division and remainder both round toward zero, so a negative year splits into two parts of
    // the same sign and date_from_bytes adds them back to the same year.
    out[0] = static_cast<unsigned char>(d.year / 100 + 100);
    out[1] = static_cast<unsigned char>(d.year % 100 + 100);
    out[2] = static_cast<unsigned char>(d.month);
    out[3] = static_cast<unsigned char>(d.day);
    out[4] = static_cast<unsigned char>(d.hour + 1);
    out[5] = static_cast<unsigned char>(d.minute + 1);
    out[6] = static_cast<unsigned char>(d.second + 1);
}

// Inverse of date_to_bytes. The bytes are promoted to int before the subtraction, so values below
// 100 give negative parts instead of wrapping: 119 and 199 give 19 * 100 + 99 = 1999.
sim::DateTime date_from_bytes(const unsigned char* in) {
    sim::DateTime d;
    d.year = (in[0] - 100) * 100 + (in[1] - 100);
    d.month = in[2];
    d.day = in[3];
    d.hour = in[4] - 1;
    d.minute = in[5] - 1;
    d.second = in[6] - 1;
    return d;
}

// What one fetched element reports beside its data. The calls to mark fill it by position, so the
// order of the fields must not change.
struct Marks {
    int16_t indicator;
    uint16_t length;
    uint16_t code;
};

// Each of the three arrays is optional in a define, hence the separate tests. They are indexed by
// row, not by byte offset as the buffer is.
void mark(const Define& d, int row, Marks m) {
    if (d.indicators) d.indicators[row] = m.indicator;
    if (d.return_lengths) d.return_lengths[row] = m.length;
    if (d.return_codes) d.return_codes[row] = m.code;
}

// Texts and bytes: copied as far as the element holds them.
int store_bytes(const std::string& data, const Define& d, char* out, int row) {
    // A terminator takes one byte of the element and a length prefix two, which leaves less room
    // for data. "abcdefgh" in a 4-byte STRING element is stored as "abc" and a NUL, while a 4-byte
    // VARCHAR2 element takes "abcd".
    const bool terminated = d.type == OCI_TYPE_STRING || d.type == OCI_TYPE_CHARZ;
    const bool prefixed = d.type == OCI_TYPE_VARCHAR || d.type == OCI_TYPE_VARRAW;
    const int32_t overhead = terminated ? 1 : prefixed ? 2 : 0;
    // Clamped before the cast: an element shorter than its overhead would otherwise give a
    // negative number that turns into a huge size_t.
    const size_t room = static_cast<size_t>(std::max(d.length - overhead, 0));
    const size_t n = std::min(data.size(), room);
    char* at = out + (prefixed ? 2 : 0);
    // Nothing is padded; bytes of the element behind the data and its terminator keep their old
    // content.
    std::memcpy(at, data.data(), n);
    if (terminated && d.length > 0) at[n] = '\0';
    // An element too short for the prefix gets none. Its room is zero then, so no data was copied
    // either.
    if (prefixed && d.length >= 2) {
        const uint16_t prefix = static_cast<uint16_t>(n);
        std::memcpy(out, &prefix, 2);
    }
    const bool cut = n < data.size();
    // The indicator is a signed 16-bit number, so the full length of a cut value is capped: 40000
    // bytes are reported as 32767.
    const int16_t full = static_cast<int16_t>(std::min<size_t>(data.size(), 32767));
    // A value that fits has indicator 0, a cut one its full length. The return length counts the
    // prefix but not the terminator: "abc" reports 5 as VARCHAR and 3 as STRING.
    mark(d, row, {cut ? full : int16_t(0), static_cast<uint16_t>(n + (prefixed ? 2 : 0)), cut ? ORA_ERR_TRUNCATED : uint16_t(0)});
    return cut ? ORA_ERR_TRUNCATED : 0;
}

// Picks the C type from the define's type and element length. A length with no matching type is
// refused before anything is written or marked. The copies use memcpy because the element's
// address need not be aligned for the number.
int store_number(double v, const Define& d, char* out, int row) {
    if (d.type == OCI_TYPE_INTEGER) {
        // Fractions are dropped toward zero, not rounded: 2.9 is stored as 2 and -2.9 as -2.
        const long long i = static_cast<long long>(std::trunc(v));
        if (d.length == 1) { const int8_t x = static_cast<int8_t>(i); std::memcpy(out, &x, 1); }
        else if (d.length == 2) { const int16_t x = static_cast<int16_t>(i); std::memcpy(out, &x, 2); }
        else if (d.length == 4) { const int32_t x = static_cast<int32_t>(i); std::memcpy(out, &x, 4); }
        else return kInconsistentTypes;
    } else if (d.length == 4) {
        const float x = static_cast<float>(v);
        std::memcpy(out, &x, 4);
    } else if (d.length == 8) {
        std::memcpy(out, &v, 8);
    } else {
        return kInconsistentTypes;
    }
    mark(d, row, {0, static_cast<uint16_t>(d.length), 0});
    return 0;
}

}  // namespace

// Picks the conversion by the define's type, then by the value's. Only a stored, cut or NULL value
// touches the mark arrays. The caller must keep row within the arrays given to the define.
int store(const sim::Value& value, const Define& d, int row) {
    // The row is widened first, so the offset of a late row in a wide array is not computed in 32
    // bits.
    char* out = d.buffer + static_cast<ptrdiff_t>(row) * d.length;
    // Tested before the type, so a NULL is accepted for a define of whatever type. The element
    // itself is left as it was.
    if (value.is_null()) {
        mark(d, row, {-1, 0, ORA_ERR_NULL_FETCHED});
        return ORA_ERR_NULL_FETCHED;
    }
    if (is_text_type(d.type)) {
        // Texts are not copied for the conversion: a long value may be megabytes.
        if (value.type == sim::Value::Type::Text || value.type == sim::Value::Type::Bytes)
            return store_bytes(value.text, d, out, row);
        // Numbers and dates need a text made for them. The temporary lives until store_bytes
        // returns.
        return store_bytes(value.as_text(), d, out, row);
    }
    if (is_byte_type(d.type)) {
        // Numbers and dates have no byte form here, so they are refused and not written as text.
        if (value.type != sim::Value::Type::Bytes && value.type != sim::Value::Type::Text) return kInconsistentTypes;
        return store_bytes(value.text, d, out, row);
    }
    if (d.type == OCI_TYPE_INTEGER || d.type == OCI_TYPE_FLOAT) {
        double v = 0;
        // A text such as "12a" ends here with 1722, before the element is written.
        if (!number_of(value, &v)) return kInvalidNumber;
        return store_number(v, d, out, row);
    }
    if (d.type == OCI_TYPE_DATE) {
        if (value.type != sim::Value::Type::Date || d.length < 7) return kInconsistentTypes;
        date_to_bytes(value.date, reinterpret_cast<unsigned char*>(out));
        // The length is 7 even when the element is larger.
        mark(d, row, {0, 7, 0});
        return 0;
    }
    return kInconsistentTypes;
}

// The inverse of store for one element. A negative indicator wins over the buffer's content, and a
// missing buffer reads as NULL too.
sim::Value load(const void* buffer, int32_t size, int type, const int16_t* indicator) {
    if ((indicator && *indicator < 0) || !buffer) return sim::Value::null();
    const char* in = static_cast<const char*>(buffer);
    switch (type) {
        case OCI_TYPE_STRING:
        case OCI_TYPE_CHARZ: {
            // With a negative size the terminator alone ends the text. Otherwise the search stops
            // at size, so a full buffer without a NUL is read to its end and no further.
            const size_t limit = size < 0 ? std::strlen(in) : strnlen(in, static_cast<size_t>(size));
            return sim::Value::of_text(std::string(in, limit));
        }
        case OCI_TYPE_VARCHAR2:
        // These types have no terminator, so every byte up to size belongs to the value, trailing
        // blanks and NULs included.
        case OCI_TYPE_LONG: return sim::Value::of_text(std::string(in, static_cast<size_t>(std::max(size, 0))));
        case OCI_TYPE_RAW:
        case OCI_TYPE_LONG_RAW: return sim::Value::of_bytes(std::string(in, static_cast<size_t>(std::max(size, 0))));
        case OCI_TYPE_VARCHAR:
        case OCI_TYPE_VARRAW: {
            uint16_t n = 0;
            if (size >= 2) std::memcpy(&n, in, 2);
            // The prefix is held to what the buffer can contain: a prefix of 10 in a 6-byte buffer
            // gives 4 bytes.
            const std::string bytes(in + 2, std::min<size_t>(n, static_cast<size_t>(std::max(size - 2, 0))));
            return type == OCI_TYPE_VARCHAR ? sim::Value::of_text(bytes) : sim::Value::of_bytes(bytes);
        }
        case OCI_TYPE_LONG_VARCHAR:
        case OCI_TYPE_LONG_VARRAW: {
            // The length is the value's u32 prefix; the size argument is -1.
            uint32_t n = 0;
            std::memcpy(&n, in, 4);
            std::string bytes(in + 4, n);
            if (type == OCI_TYPE_LONG_VARCHAR) return sim::Value::of_text(std::move(bytes));
            return sim::Value::of_bytes(std::move(bytes));
        }
        case OCI_TYPE_INTEGER: {
            // The cast fixes the sign, because plain char may be unsigned on some platforms: byte
            // 0xff reads as -1.
            if (size == 1) return sim::Value::of_int(static_cast<int8_t>(in[0]));
            if (size == 2) { int16_t x; std::memcpy(&x, in, 2); return sim::Value::of_int(x); }
            if (size == 4) { int32_t x; std::memcpy(&x, in, 4); return sim::Value::of_int(x); }
            // A size that matches no integer leaves the switch and is kept as raw bytes below.
            break;
        }
        case OCI_TYPE_FLOAT: {
            if (size == 4) { float x; std::memcpy(&x, in, 4); return sim::Value::of_float(x); }
            if (size == 8) { double x; std::memcpy(&x, in, 8); return sim::Value::of_float(x); }
            break;
        }
        case OCI_TYPE_DATE:
            if (size >= 7) return sim::Value::of_date(date_from_bytes(reinterpret_cast<const unsigned char*>(in)));
            break;
        default: break;
    }
    // Unknown types and unfitting sizes are not refused. Their bytes are kept, so an 8-byte
    // INTEGER shows in the journal as 0x and sixteen hex digits.
    return sim::Value::of_bytes(std::string(in, static_cast<size_t>(std::max(size, 0))));
}

// length is that of the whole value, while first may hold only its start; the count in the suffix
// therefore comes from length.
std::string show_bytes(bool text, std::string_view first, size_t length) {
    if (text) {
        std::string quoted = "'";
        // A text of 256 bytes is shown whole, but one of 257 drops to its first 32 bytes. Quotes
        // are doubled as in SQL, so O'Hara is shown as 'O''Hara'.
        for (char c : first.substr(0, length > kShownText ? 32 : length))
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        quoted += "'";
        return length > kShownText ? quoted + "...(" + std::to_string(length) + " bytes)" : quoted;
    }
    std::string hex = "0x";
    // Two hex digits and the NUL that snprintf adds.
    char pair[3];
    // Read as unsigned char: a negative char would be widened and print as ffffffff instead of ff.
    for (unsigned char c : first.substr(0, 32)) {
        std::snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
    }
    return length > 32 ? hex + "...(" + std::to_string(length) + " bytes)" : hex;
}

// Integers, floats and decimals take the default branch and are shown without quotes, which keeps
// the number 5 apart from the text '5'.
std::string show(const sim::Value& value) {
    switch (value.type) {
        case sim::Value::Type::Null: return "NULL";
        case sim::Value::Type::Text: return show_bytes(true, value.text, value.text.size());
        case sim::Value::Type::Bytes: return show_bytes(false, value.text, value.text.size());
        case sim::Value::Type::Date: return "DATE '" + value.as_text() + "'";
        default: return value.as_text();
    }
}

}  // namespace oci
