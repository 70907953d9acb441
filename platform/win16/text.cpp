// Text helpers of KERNEL and USER: wsprintf, comparisons and ANSI case.
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "platform/win16/internal.h"

namespace {

// wsprintf never writes more than this many characters before the NUL.
constexpr int kMaxOutput = 1024;

// Collects the result and drops, without any error, what exceeds kMaxOutput. It knows no buffer
// size, so the caller's buffer must hold the whole result and its NUL, at most 1025 bytes.
class Output {
public:
    explicit Output(char* buffer) : buffer_(buffer) {}
    void put(char c) {
        // Testing before the write stops count_ at 1024, which leaves that index for the NUL of
        // finish().
        if (count_ < kMaxOutput) buffer_[count_++] = c;
    }
    void put(const char* text, int length) {
        for (int i = 0; i < length; ++i) put(text[i]);
    }
    void repeat(char c, int times) {
        for (int i = 0; i < times; ++i) put(c);
    }
    int finish() {
        buffer_[count_] = '\0';
        return count_;
    }

private:
    char* buffer_;
    int count_ = 0;
};

struct Conversion {
    bool left = false;
    bool zero = false;
    int width = 0;
    int precision = -1;  // -1: none given
};

// Text padded to the width: blanks, or zeros when asked for and nothing
// else (left alignment, a precision) rules them out.
void put_padded(Output& out, const Conversion& conversion, const char* sign, const char* text, int length, bool numeric) {
    int sign_length = static_cast<int>(std::strlen(sign));
    // For "%5d" of -42 the sign takes 1 and the digits 2, so pad is 2; text longer than the width
    // is not cut.
    int pad = conversion.width - sign_length - length;
    if (pad < 0) pad = 0;
    // A precision cancels zero padding for numbers only: "%05.3d" of 7 gives two blanks and "007".
    bool zeros = conversion.zero && !conversion.left && (!numeric || conversion.precision < 0);
    if (conversion.left) {
        out.put(sign, sign_length);
        out.put(text, length);
        out.repeat(' ', pad);
    } else if (zeros) {
        // The sign goes ahead of the zeros, so -42 in "%05d" becomes "-0042" and not "00-42".
        out.put(sign, sign_length);
        out.repeat('0', pad);
        out.put(text, length);
    } else {
        out.repeat(' ', pad);
        out.put(sign, sign_length);
        out.put(text, length);
    }
}

void put_number(Output& out, const Conversion& conversion, uint32_t magnitude, bool negative, unsigned base, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits come out lowest first; 32 bits need at most 10 of them in base 10 and 8 in base 16.
    char reversed[16];
    int n = 0;
    // The body runs once even for 0, which therefore prints as "0".
    do {
        reversed[n++] = digits[magnitude % base];
        magnitude /= base;
    } while (magnitude);
    // Precision is the minimum number of digits.
    char text[kMaxOutput + 16];
    int length = 0;
    // parse_count can return far more than text holds, so the cap keeps the zeros below within the
    // array.
    int precision = conversion.precision > kMaxOutput ? kMaxOutput : conversion.precision;
    // 42 with precision 5 has n = 2 and gets three zeros, "00042"; a precision of -1 adds none.
    for (int i = n; i < precision; ++i) text[length++] = '0';
    while (n) text[length++] = reversed[--n];
    put_padded(out, conversion, negative ? "-" : "", text, length, true);
}

// Moves the caller's pointer past the digits. With no digit it returns 0, so "%.d" has precision
// 0, which differs from the -1 of no precision.
int parse_count(const char*& f) {
    int value = 0;
    while (*f >= '0' && *f <= '9') {
        // Once value reaches 10240 further digits are skipped but not added, so the result stays
        // at or below 102399 and cannot overflow.
        if (value < 10 * kMaxOutput) value = value * 10 + (*f - '0');
        ++f;
    }
    return value;
}

int format(char* buffer, const char* f, std::va_list args) {
    Output out(buffer);
    while (*f) {
        if (*f != '%') {
            out.put(*f++);
            continue;
        }
        ++f;
        Conversion conversion;
        // Flags may repeat and come in any order. In "%010d" the first 0 is a flag, the 1 ends the
        // loop, and the width is 10.
        for (;; ++f) {
            if (*f == '-')
                conversion.left = true;
            else if (*f == '0')
                conversion.zero = true;
            else
                break;
        }
        conversion.width = parse_count(f);
        if (*f == '.') {
            ++f;
            conversion.precision = parse_count(f);
        }
        bool is_long = false;
        if (*f == 'l') {
            is_long = true;
            ++f;
        }
        char type = *f;
        // A format that ends inside a conversion, as "%5" does, stops here with nothing written
        // for it.
        if (!type) break;
        ++f;
        switch (type) {
            case 's': {
                const char* text = va_arg(args, const char*);
                if (!text) text = "(null)";
                // The precision also shortens the "(null)" text: "%.3s" of NULL prints "(nu".
                int length = 0;
                while (text[length] && (conversion.precision < 0 || length < conversion.precision) && length < kMaxOutput) ++length;
                put_padded(out, conversion, "", text, length, false);
                break;
            }
            case 'c': {
                // Variadic calls promote a char to int, so it must be read as one. A zero
                // character is written and counted like any other.
                char c = static_cast<char>(va_arg(args, int) & 0xFF);
                put_padded(out, conversion, "", &c, 1, false);
                break;
            }
            // 40000 prints as -25536 with "%d" but as 40000 with "%ld", for which the caller must
            // pass a 32-bit value.
            case 'd':
            case 'i': {
                // Without l Win16 pushes a 16-bit word: only its low half counts.
                int32_t value = is_long ? va_arg(args, int32_t) : static_cast<int16_t>(va_arg(args, int) & 0xFFFF);
                bool negative = value < 0;
                // Negating in unsigned arithmetic gives 2147483648 for the lowest int32_t, which
                // has no positive counterpart.
                uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
                put_number(out, conversion, magnitude, negative, 10, false);
                break;
            }
            case 'u':
            case 'x':
            case 'X': {
                uint32_t value = is_long ? va_arg(args, uint32_t) : static_cast<uint16_t>(va_arg(args, int) & 0xFFFF);
                put_number(out, conversion, value, false, type == 'u' ? 10 : 16, type == 'X');
                break;
            }
            default:  // "%%" and anything Windows does not know: the character itself
                // No argument is consumed, and the flags, width and precision read before it have
                // no effect.
                out.put(type);
                break;
        }
    }
    return out.finish();
}

// Upper and lower case lie 0x20 apart, as 0xE9 and 0xC9 do. 0xF7 is the division sign, no letter,
// and 0xFF lies outside the range, so both stay.
unsigned char ansi_upper(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<unsigned char>(c - 0x20);
    return c;
}

unsigned char ansi_lower(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 0x20);
    return c;
}

// Compares bytes as unsigned, so accented letters sort after ASCII. NULL counts as an empty
// string, and the result is exactly -1, 0 or 1.
template <typename Fold>
int compare(LPCSTR a, LPCSTR b, Fold fold) {
    const auto* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const auto* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; ++x, ++y) {
        unsigned char cx = fold(*x);
        unsigned char cy = fold(*y);
        if (cx != cy) return cx < cy ? -1 : 1;
        // Both bytes are equal here, so a zero means that both strings ended together.
        if (!cx) return 0;
    }
}

// Overwrites the caller's string, which must be writable; its length stays the same.
template <typename Fold>
LPSTR fold_in_place(LPSTR text, Fold fold) {
    if (!text) return text;
    for (char* p = text; *p; ++p) *p = static_cast<char>(fold(static_cast<unsigned char>(*p)));
    return text;
}

}  // namespace

int wsprintf(LPSTR out, LPCSTR format_text, ...) noexcept {
    if (!out) return 0;
    if (!format_text) {
        out[0] = '\0';
        return 0;
    }
    std::va_list args;
    va_start(args, format_text);
    int count = format(out, format_text, args);
    va_end(args);
    return count;
}

int lstrcmp(LPCSTR a, LPCSTR b) noexcept {
    return compare(a, b, [](unsigned char c) { return c; });
}

// Folds to lower case, as the C runtime's case-blind comparison does.
int lstrcmpi(LPCSTR a, LPCSTR b) noexcept { return compare(a, b, ansi_lower); }

LPSTR AnsiUpper(LPSTR text) noexcept { return fold_in_place(text, ansi_upper); }
LPSTR AnsiLower(LPSTR text) noexcept { return fold_in_place(text, ansi_lower); }

// At the NUL it returns the same pointer, so a loop that steps with it does not run past the end.
LPSTR AnsiNext(LPCSTR text) noexcept {
    if (!text) return nullptr;
    return const_cast<LPSTR>(*text ? text + 1 : text);
}
