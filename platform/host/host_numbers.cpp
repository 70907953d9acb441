// Texts to numbers and decimals.
#include <algorithm>
#include <cstdlib>

#include "platform/host/host_internal.h"

namespace {

// Converts text to integers, doubles and decimals, and decimals back to text, with small helpers
// for trimming and padding. The integer conversions share read_integer. A decimal is a sign, a
// scale and a 96-bit magnitude in three words, its value being the magnitude divided by ten to the
// power of the scale. Parsing builds the magnitude digit by digit and printing takes it apart
// again with divide_by_ten. Missing numeric input gives zero.
bool blank(char c) { return c == ' ' || c == '\t'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Reads blanks, a sign and digits; the value wraps as an unsigned of the type.
template <typename U>
U read_integer(const char* text, bool* negative) {
    *negative = false;
    U value = 0;
    if (!text) return value;
    while (blank(*text)) ++text;
    if (*text == '+' || *text == '-') *negative = *text++ == '-';
    // Stops at the first character that is no digit, so "12abc" gives 12. For a 16-bit type
    // "70000" wraps to 4464, and "40000" comes out of host_str_to_int as -25536.
    for (; digit(*text); ++text) value = static_cast<U>(value * 10u + static_cast<unsigned>(*text - '0'));
    return *negative ? static_cast<U>(0u - value) : value;
}

// Any number of 28 digits is below 2^96 and so fits the three words; some numbers of 29 digits do
// not.
constexpr std::size_t MAX_DIGITS = 28;

// magnitude = magnitude * 10 + d, over three words, least significant first.
void times_ten_plus(uint32_t magnitude[3], uint32_t d) {
    uint64_t carry = d;
    for (int i = 0; i < 3; ++i) {
        const uint64_t v = static_cast<uint64_t>(magnitude[i]) * 10u + carry;
        magnitude[i] = static_cast<uint32_t>(v);
        carry = v >> 32;
    }
}

// magnitude /= 10, answering the remainder.
uint32_t divide_by_ten(uint32_t magnitude[3]) {
    uint64_t remainder = 0;
    for (int i = 2; i >= 0; --i) {
        // The remainder is at most 9, so the quotient fits 32 bits. This holds only when going
        // from the most significant word down.
        const uint64_t v = (remainder << 32) | magnitude[i];
        magnitude[i] = static_cast<uint32_t>(v / 10u);
        remainder = v % 10u;
    }
    return static_cast<uint32_t>(remainder);
}

}  // namespace

void host_str_trim_right(char* text, char character) {
    if (!text) return;
    std::size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == character) --length;
    text[length] = '\0';
}

// Only the blanks: the caller moves its cursor and ends the text itself.
void host_pad_text(char* position, uint16_t count) {
    if (position) std::memset(position, ' ', count);
}

int16_t host_str_to_int(const char* text) {
    bool negative;
    return static_cast<int16_t>(read_integer<uint16_t>(text, &negative));
}

int32_t host_str_to_long(const char* text) {
    bool negative;
    return static_cast<int32_t>(read_integer<uint32_t>(text, &negative));
}

double host_str_to_double(const char* text) {
    if (!text) return 0.0;
    char head[45];
    std::strncpy(head, text, 44);
    // strncpy writes no NUL when the text has 44 characters or more. Characters past the 44th are
    // ignored.
    head[44] = '\0';
    return std::strtod(head, nullptr);
}

void host_decimal_from_text(HostDecimal* out, const char* text) {
    if (!out) return;
    HostDecimal value{};
    // Zero is stored first, so each early return below leaves a valid decimal in out.
    std::memcpy(static_cast<void*>(out), &value, sizeof value);
    if (!text) return;
    // Scanned in place: this runs for every decimal value a fetch delivers.
    const char* p = text;
    while (blank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const char* integer = p;
    while (digit(*p)) ++p;
    std::size_t integer_length = static_cast<std::size_t>(p - integer);
    const char* fraction = p;
    std::size_t fraction_length = 0;
    if (*p == '.') {
        fraction = ++p;
        while (digit(*p)) ++p;
        fraction_length = static_cast<std::size_t>(p - fraction);
    }
    while (blank(*p)) ++p;
    // Only blanks may follow the number: "12x" stays zero. "5." and ".5" are accepted, but a lone
    // point is not.
    if (*p || (integer_length == 0 && fraction_length == 0)) return;

    // "0.05" is left with no integer digits and is then handled like ".05".
    while (integer_length > 0 && *integer == '0') {
        ++integer;
        --integer_length;
    }
    uint32_t magnitude[3] = {0, 0, 0};
    if (integer_length > MAX_DIGITS) {
        // An integer part that is too long saturates at 28 nines, keeping its sign and losing its
        // fraction.
        for (std::size_t i = 0; i < MAX_DIGITS; ++i) times_ten_plus(magnitude, 9);
        fraction_length = 0;
    } else {
        // Leading zeros of the fraction count only when there is an integer part.
        std::size_t leading = 0;
        if (integer_length == 0)
            while (leading < fraction_length && fraction[leading] == '0') ++leading;
        auto significant = [&] {
            if (integer_length) return integer_length + fraction_length;
            return leading < fraction_length ? fraction_length - leading : std::size_t{0};
        };
        // Surplus fraction digits are cut, not rounded: 27 integer digits with 3 fraction digits
        // keep one of the three. The second test also holds the scale to 28, the largest that
        // host_decimal_to_text prints.
        while (fraction_length > 0 && (significant() > MAX_DIGITS || fraction_length > MAX_DIGITS)) {
            --fraction_length;
            if (leading > fraction_length) leading = fraction_length;
        }
        if (integer_length + fraction_length <= 9) {
            // The common case: nine digits fit 32 bits.
            uint32_t v = 0;
            for (std::size_t i = 0; i < integer_length; ++i) v = v * 10u + static_cast<uint32_t>(integer[i] - '0');
            for (std::size_t i = 0; i < fraction_length; ++i) v = v * 10u + static_cast<uint32_t>(fraction[i] - '0');
            magnitude[0] = v;
        } else if (integer_length + fraction_length <= 19) {
            // Nineteen nines are still below 2^64, while twenty digits may not be, hence the
            // three-word path after this one.
            uint64_t v = 0;
            for (std::size_t i = 0; i < integer_length; ++i) v = v * 10u + static_cast<uint64_t>(integer[i] - '0');
            for (std::size_t i = 0; i < fraction_length; ++i) v = v * 10u + static_cast<uint64_t>(fraction[i] - '0');
            magnitude[0] = static_cast<uint32_t>(v);
            magnitude[1] = static_cast<uint32_t>(v >> 32);
        } else {
            for (std::size_t i = 0; i < integer_length; ++i)
                times_ten_plus(magnitude, static_cast<uint32_t>(integer[i] - '0'));
            for (std::size_t i = 0; i < fraction_length; ++i)
                times_ten_plus(magnitude, static_cast<uint32_t>(fraction[i] - '0'));
        }
    }
    const bool zero = (magnitude[0] | magnitude[1] | magnitude[2]) == 0;
    // Zero carries no sign, but it keeps its scale: "-0.00" gives sign 0 and scale 2, while
    // "-12.50" gives sign 1, magnitude 1250 and scale 2.
    value.sign = (negative && !zero) ? 1 : 0;
    value.scale = static_cast<uint16_t>(fraction_length);
    for (int i = 0; i < 3; ++i) value.magnitude[i] = magnitude[i];
    std::memcpy(static_cast<void*>(out), &value, sizeof value);
}

// The caller's buffer needs up to 32 bytes: a sign, 29 digits, a point and the NUL.
void host_decimal_to_text(char* out, const HostDecimal* value) {
    if (!out) return;
    std::strcpy(out, "0");
    if (!value) return;
    HostDecimal v;
    std::memcpy(&v, value, sizeof v);
    if (v.scale > MAX_DIGITS) return;
    uint32_t magnitude[3] = {v.magnitude[0], v.magnitude[1], v.magnitude[2]};
    const bool zero = (magnitude[0] | magnitude[1] | magnitude[2]) == 0;
    // Digits from the right: 96 bits have at most 29 of them.
    char digits[32];
    std::size_t count = 0;
    do {
        // Runs at least once, so a zero magnitude still yields a digit. Magnitude 5 with scale 3
        // gives one digit, is padded with zeros to four and prints as "0.005".
        digits[count++] = static_cast<char>('0' + divide_by_ten(magnitude));
    } while (magnitude[0] | magnitude[1] | magnitude[2]);
    while (count <= v.scale) digits[count++] = '0';
    char* p = out;
    if (v.sign && !zero) *p++ = '-';
    for (std::size_t i = count; i-- > 0;) {
        *p++ = digits[i];
        if (i == v.scale && v.scale) *p++ = '.';
    }
    *p = '\0';
}
