// The host's date formats: compiling a DBParm Date, DateTime or Time format
// and writing a HostDateTime in it, and the message of a bad format.
//
// Format language.  Tokens, matched as written (case counts), longest first
// at each letter: YYYY year, YY year within its century, MM month 01-12,
// MON month name in capitals (MAR), Mon month name (Mar), DD day, HH24 hour
// 00-23, HH hour 01-12, MI minute, SS second, AM or PM (the same token: AM
// before noon, PM from noon).  A backslash writes the next character as it
// is; any other character that is not a letter is written as it is.
//
// Error codes of host_format_prepare (0 = compiled):
//   1  letters that are no token ("Month", "hh")
//   2  a backslash at the end of the format
//   3  the compiled form does not fit the buffer (a token takes one byte, a
//      literal character two, plus two bytes)
//   4  no format text, or no buffer
//
// Values: numbers are zero-padded to the token's width (YYYY to four
// digits).  A month index outside 0-11 is written as its number + 1 by MM
// and as "???" by MON and Mon.  A value without a date part is written as
// 1 January 1900, one without a time part as 00:00:00.
//
// host_format_value writes at most size - 1 characters and the NUL (size 0
// writes nothing).  A buffer that host_format_prepare did not fill gives an
// empty text and counts as misuse.  host_set_error_text puts
// "Invalid date format (code N)" into message.
#include <algorithm>

#include "platform/host/host_internal.h"

using namespace qshost::detail;

namespace {

enum Token : unsigned char {
    END = 0,
    YEAR4 = 1,
    YEAR2,
    MONTH,
    MONTH_UPPER,
    MONTH_NAME,
    DAY,
    HOUR24,
    HOUR12,
    MINUTE,
    SECOND,
    MERIDIAN,
    LITERAL = 0x7F,  // followed by the character
};

constexpr unsigned char COMPILED_MARK = 0xD7;

// Longest first where one token begins another.
constexpr struct {
    const char* text;
    Token token;
} kTokens[] = {
    {"YYYY", YEAR4}, {"HH24", HOUR24}, {"MON", MONTH_UPPER}, {"Mon", MONTH_NAME}, {"YY", YEAR2},
    {"MM", MONTH},   {"DD", DAY},      {"HH", HOUR12},       {"MI", MINUTE},      {"SS", SECOND},
    {"AM", MERIDIAN}, {"PM", MERIDIAN},
};

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string number(int value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

std::string month_name(unsigned month, bool upper) {
    if (month > 11) return "???";
    std::string name = kMonths[month];
    if (upper)
        for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return name;
}

}  // namespace

int host_format_prepare(void* compiled, uint16_t size, const char* format) {
    if (!compiled || !format) return 4;
    auto* out = static_cast<unsigned char*>(compiled);
    std::vector<unsigned char> code{COMPILED_MARK};
    for (const char* p = format; *p;) {
        if (*p == '\\') {
            if (!p[1]) return 2;
            code.push_back(LITERAL);
            code.push_back(static_cast<unsigned char>(p[1]));
            p += 2;
        } else if (letter(*p)) {
            Token token = END;
            std::size_t length = 0;
            for (const auto& t : kTokens) {
                length = std::strlen(t.text);
                if (std::strncmp(p, t.text, length) == 0) {
                    token = t.token;
                    break;
                }
            }
            if (token == END) return 1;
            code.push_back(token);
            p += length;
        } else {
            code.push_back(LITERAL);
            code.push_back(static_cast<unsigned char>(*p++));
        }
    }
    code.push_back(END);
    if (code.size() > size) return 3;
    std::memcpy(out, code.data(), code.size());
    return 0;
}

void host_format_value(char* out, uint16_t size, const void* compiled, const HostDateTime* value, int) {
    if (!out || size == 0) return;
    out[0] = '\0';
    const auto* code = static_cast<const unsigned char*>(compiled);
    if (!code || !value || code[0] != COMPILED_MARK) {
        misuse(nullptr, "host_format_value", "the format " + hex(compiled) + " was not compiled");
        return;
    }
    HostDateTime v;
    std::memcpy(&v, value, sizeof v);
    if (v.year == HOST_DATE_NO_DATE) {
        v.year = 0;
        v.month = 0;
        v.day = 1;
    }
    if (v.hour == HOST_DATE_NO_TIME) v.hour = v.minute = v.second = 0;
    const int year = v.year + 1900;

    std::string text;
    for (const unsigned char* c = code + 1; *c != END; ++c) {
        switch (*c) {
            case YEAR4: text += number(year, 4); break;
            case YEAR2: text += number((year % 100 + 100) % 100, 2); break;
            case MONTH: text += number(v.month + 1, 2); break;
            case MONTH_UPPER: text += month_name(v.month, true); break;
            case MONTH_NAME: text += month_name(v.month, false); break;
            case DAY: text += number(v.day, 2); break;
            case HOUR24: text += number(v.hour, 2); break;
            case HOUR12: text += number(v.hour % 12 == 0 ? 12 : v.hour % 12, 2); break;
            case MINUTE: text += number(v.minute, 2); break;
            case SECOND: text += number(v.second, 2); break;
            case MERIDIAN: text += v.hour < 12 ? "AM" : "PM"; break;
            case LITERAL: text += static_cast<char>(*++c); break;
            default:
                misuse(nullptr, "host_format_value", "the format " + hex(compiled) + " is damaged");
                return;
        }
    }
    const std::size_t length = std::min<std::size_t>(text.size(), size - 1u);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

void host_set_error_text(DriverContext* ctx, int code) {
    if (!ctx) return;
    std::snprintf(ctx->message, sizeof ctx->message, "Invalid date format (code %d)", code);
}
