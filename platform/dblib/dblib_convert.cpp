// Money and datetime arithmetic, and the conversions the drivers ask for by
// name: dbconvert and dbdatecrack.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dblib/dblib_internal.h"
#include "platform/dblib/dblib_values.h"

namespace dblib::detail {

namespace {

using sim::civil_from_days;
using sim::days_from_civil;

// Converts money and datetimes between text, numbers and their eight-byte forms. Money travels as
// a signed 64-bit count of 1/10000, datetimes as a sim::DateTime whose days are counted from this
// constant. dbconvert checks the handle and pointers, then convert picks the pair of types, parses
// the source and hands the result to put_text or put_bytes, which check the room before they
// write. A failure anywhere on that path comes back as -1, and dbconvert raises a single
// conversion error for it. dbdatecrack goes the other way, from eight bytes to separate date
// fields.
const int64_t kDay1900 = days_from_civil(1900, 1, 1);

// Signed: 2 January 1900 gives 1 and 31 December 1899 gives -1.
int64_t days_since_1900(const sim::DateTime& date) { return days_from_civil(date.year, date.month, date.day) - kDay1900; }

// The month must already be 1 to 12, as it indexes the table unchecked. 2000 is a leap year by the
// 400 rule, 1900 is not.
int days_in_month(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Digits from `at`, at least one; false otherwise.
bool number_at(std::string_view text, size_t& at, int* value, size_t* digits = nullptr) {
    // The loop below stops after nine digits, so the int cannot overflow. A tenth digit stays
    // unread, and the callers then fail on it as a wrong separator or leftover text.
    const size_t start = at;
    int n = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 9) n = n * 10 + (text[at++] - '0');
    // Leading zeros count, which parse_time needs to tell .5 from .05.
    if (digits) *digits = at - start;
    *value = n;
    return at > start;
}

// Takes hours and minutes, optionally seconds, and after those a fraction of one to three digits.
// The date is written only after all checks pass, and its year, month and day are left alone.
bool parse_time(std::string_view text, sim::DateTime* date) {
    size_t at = 0;
    int hour = 0, minute = 0, second = 0, fraction = 0;
    size_t digits = 0;
    // The order of the tests matters: the end of the text is checked before the character is read,
    // and reading it also steps past the colon.
    if (!number_at(text, at, &hour) || at >= text.size() || text[at++] != ':' || !number_at(text, at, &minute))
        return false;
    if (at < text.size() && text[at] == ':') {
        ++at;
        if (!number_at(text, at, &second)) return false;
        if (at < text.size() && text[at] == '.') {
            ++at;
            // The fraction is scaled to milliseconds by the digits it had: .5 has one digit and
            // becomes 500, .05 has two and becomes 50.
            if (!number_at(text, at, &fraction, &digits) || digits > 3) return false;
            while (digits++ < 3) fraction *= 10;
        }
    }
    // The whole text must be used up, so a trailing AM or PM is refused.
    if (at != text.size() || hour > 23 || minute > 59 || second > 59) return false;
    date->hour = hour;
    date->minute = minute;
    date->second = second;
    date->microsecond = fraction * 1000;
    return true;
}

// Reads three numbers and assigns them by the letters of order. The separators need not match each
// other. The fields are written before the final range check, so after a false answer the date may
// be partly changed.
bool parse_date(std::string_view text, std::string_view order, sim::DateTime* date) {
    int parts[3] = {0, 0, 0};
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at >= text.size() || (text[at] != '-' && text[at] != '/' && text[at] != '.')) return false;
            ++at;
        }
        if (!number_at(text, at, &parts[i])) return false;
    }
    if (at != text.size() || order.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        switch (order[static_cast<size_t>(i)]) {
            // Values below 100 get a century: 49 becomes 2049 and 50 becomes 1950. Larger years
            // are taken as they are.
            case 'y': date->year = parts[i] < 100 ? parts[i] + (parts[i] < 50 ? 2000 : 1900) : parts[i]; break;
            case 'm': date->month = parts[i]; break;
            case 'd': date->day = parts[i]; break;
            default: return false;
        }
    }
    // The month is tested first because days_in_month relies on it. 29 February passes for 2000
    // and fails for 1900.
    return date->month >= 1 && date->month <= 12 && date->day >= 1 &&
           date->day <= days_in_month(date->year, date->month);
}

}  // namespace

std::string hex_text(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that a byte of 128 or more does not become a negative index. The high half
    // comes first: byte 10 gives 0A.
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

bool real_of(const sim::Value& value, double* real) {
    switch (value.type) {
        case sim::Value::Type::Int: *real = static_cast<double>(value.integer); return true;
        case sim::Value::Type::Float: *real = value.real; return true;
        case sim::Value::Type::Decimal:
        case sim::Value::Type::Text: {
            char* end = nullptr;
            *real = std::strtod(value.text.c_str(), &end);
            // Needs at least one character read and none left over. Leading blanks pass because
            // strtod skips them; trailing blanks do not. The output is written even when the
            // answer is false.
            return end != value.text.c_str() && !*end;
        }
        default: return false;
    }
}

bool integer_of(const sim::Value& value, int64_t* integer) {
    // Integers skip the double, which cannot hold every 64-bit value exactly. Other types go
    // through it and lose their fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (value.type == sim::Value::Type::Int) {
        *integer = value.integer;
        return true;
    }
    double real = 0;
    // Casting a double outside the 64-bit range is undefined, so the size is tested first. The
    // strict comparison also turns away exactly -2^63.
    if (!real_of(value, &real) || !(std::fabs(real) < 9223372036854775808.0)) return false;  // 2^63, not a NaN
    *integer = static_cast<int64_t>(real);
    return true;
}

// Works in integers to stay exact. For 12.34567 the first four decimals give 123456 units, the
// fifth rounds them up, and the result is 123457. The output is written only on success.
bool money_from_text(std::string_view text, int64_t* money) {
    size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    // In 1/10000: the eight-byte money's range, one more below zero.
    const uint64_t limit = (uint64_t{1} << 63) - (negative ? 0 : 1);
    // Holds the magnitude without its sign; unsigned, because the lowest money value has the
    // magnitude 2^63, which a signed 64-bit integer cannot hold.
    uint64_t units = 0;
    // decimals is -1 before the point, then counts the decimals kept up to 4, and is 5 once the
    // rounding digit was seen. digits counts digits on both sides, so .5 and 5. pass while a lone
    // point or sign fails.
    int decimals = -1, digits = 0;
    bool round_up = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && decimals < 0) {
            decimals = 0;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            if (decimals < 0 || decimals < 4) {
                const unsigned digit = static_cast<unsigned>(c - '0');
                // The same test as units * 10 + digit > limit, rearranged so that it cannot
                // overflow itself.
                if (units > (limit - digit) / 10) return false;
                units = units * 10 + digit;
                if (decimals >= 0) ++decimals;
            } else if (decimals == 4) {
                // Only the fifth decimal decides and later ones are ignored: 0.00005 becomes one
                // unit, 0.000049 becomes none. Rounding acts on the magnitude, so negative amounts
                // round away from zero.
                round_up = c >= '5';
                decimals = 5;
            }
        } else {
            // A second point, a comma or a letter ends the number here; the check after the loop
            // then accepts nothing but blanks behind it.
            break;
        }
    }
    while (at < text.size() && text[at] == ' ') ++at;
    if (!digits || at != text.size()) return false;
    // Fills up the missing decimals: 12.5 arrives as 125 with one decimal, and three rounds make
    // it 125000.
    for (int d = decimals < 0 ? 0 : std::min(decimals, 4); d < 4; ++d) {
        if (units > limit / 10) return false;
        units *= 10;
    }
    // Compares the value before the increment, so rounding up from the limit itself is refused.
    if (round_up && units++ == limit) return false;
    *money = static_cast<int64_t>(negative ? 0 - units : units);
    return true;
}

bool money_of(const sim::Value& value, int64_t* money) {
    switch (value.type) {
        case sim::Value::Type::Int:
            // Tested before the multiplication, as signed overflow is undefined.
            if (value.integer > INT64_MAX / 10000 || value.integer < INT64_MIN / 10000) return false;
            *money = value.integer * 10000;
            return true;
        case sim::Value::Type::Float: {
            const double units = value.real * 10000;
            // The scaled value is tested, not the original, because that is what llround must fit
            // into 64 bits. Halves round away from zero.
            if (!(std::fabs(units) < 9223372036854775808.0)) return false;  // 2^63, and not a NaN
            *money = std::llround(units);
            return true;
        }
        case sim::Value::Type::Decimal:
        case sim::Value::Type::Text: return money_from_text(value.text, money);
        default: return false;
    }
}

std::string money_text(int64_t money) {
    // Negating as unsigned also works for the lowest value, which has no positive counterpart in a
    // signed integer.
    const uint64_t magnitude = money < 0 ? 0 - static_cast<uint64_t>(money) : static_cast<uint64_t>(money);
    char text[32];
    // The sign is printed separately because the whole part may be zero: -5000 gives -0.5000. The
    // padding keeps small fractions right: 10005 gives 1.0005.
    std::snprintf(text, sizeof text, "%s%llu.%04llu", money < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 10000), static_cast<unsigned long long>(magnitude % 10000));
    return text;
}

// The high half is stored first, then the low half, and money_from_bytes must read them in the
// same order. One unit more than 2^32 - 1 is stored as the halves 1 and 0.
std::string money_bytes(int64_t money) {
    const uint64_t bits = static_cast<uint64_t>(money);
    return bytes_of(static_cast<uint32_t>(bits >> 32)) + bytes_of(static_cast<uint32_t>(bits));
}

int64_t money_from_bytes(const void* bytes) {
    uint32_t high = 0, low = 0;
    // Copied with memcpy because the eight bytes may lie at an address that is not aligned for a
    // 32-bit read.
    std::memcpy(&high, bytes, 4);
    std::memcpy(&low, static_cast<const char*>(bytes) + 4, 4);
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

std::string datetime_text(const sim::DateTime& d) {
    char text[40];
    // Microseconds are cut to whole milliseconds, not rounded.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year, d.month, d.day, d.hour, d.minute,
                  d.second, d.microsecond / 1000);
    return text;
}

std::string datetime_bytes(const sim::DateTime& date) {
    const uint32_t ms = static_cast<uint32_t>(date.microsecond / 1000);
    // The time is stored as 1/300 seconds since midnight, rounded to the nearest: 500 ms gives
    // 150. For 999 ms the rounding gives 300, a full second, so the cap at 299 keeps it within the
    // same second.
    const uint32_t ticks = (static_cast<uint32_t>(date.hour * 3600 + date.minute * 60 + date.second)) * 300 +
                           std::min<uint32_t>((ms * 3 + 5) / 10, 299);
    return bytes_of(static_cast<int32_t>(days_since_1900(date))) + bytes_of(ticks);
}

// Two unsigned 16-bit numbers: days, which can only express 1900-01-01 and the 65535 days after
// it, and minutes since midnight. Seconds are dropped, so 12:34:59 is stored as 754.
std::string smalldatetime_bytes(const sim::DateTime& date) {
    return bytes_of(static_cast<uint16_t>(days_since_1900(date))) +
           bytes_of(static_cast<uint16_t>(date.hour * 60 + date.minute));
}

sim::DateTime datetime_from_bytes(const void* bytes) {
    int32_t days = 0;
    uint32_t ticks = 0;
    std::memcpy(&days, bytes, 4);
    std::memcpy(&ticks, static_cast<const char*>(bytes) + 4, 4);
    sim::DateTime date;
    civil_from_days(kDay1900 + days, &date);
    const uint32_t seconds = ticks / 300;
    date.hour = static_cast<int>(seconds / 3600);
    date.minute = static_cast<int>(seconds / 60 % 60);
    date.second = static_cast<int>(seconds % 60);
    // Turns the remaining 1/300 seconds into whole milliseconds, cutting the rest: 150 gives 500
    // and 1 gives 3.
    date.microsecond = static_cast<int>(ticks % 300 * 10 / 3) * 1000;
    return date;
}

// Takes a date, a time, or a date and a time with blanks between. The output starts as 1 January
// 1900, so a time alone falls on that day. With order mdy, 12/31/99 8:05 becomes 31 December 1999,
// 08:05.
bool parse_datetime(std::string_view text, std::string_view order, sim::DateTime* date) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    *date = sim::DateTime{1900, 1, 1};
    const size_t blank = text.find(' ');
    const std::string_view first = text.substr(0, blank);
    // A colon is not a date separator, so a single word containing one can only be a time.
    if (blank == std::string_view::npos && first.find(':') != std::string_view::npos) return parse_time(first, date);
    if (!parse_date(first, order, date)) return false;
    if (blank == std::string_view::npos) return true;
    std::string_view rest = text.substr(blank);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return parse_time(rest, date);
}

}  // namespace dblib::detail

using namespace dblib::detail;

namespace {

// A character destination: at most dest_length - 1 characters and a NUL
// (-1: no limit).  The answer is the characters written, or -1.
DBINT put_text(const std::string& text, char* dest, DBINT dest_length) {
    // The NUL counts: five characters need a dest_length of 6, and 0 is always too small. Nothing
    // is written when the room is short.
    if (dest_length >= 0 && text.size() + 1 > static_cast<size_t>(dest_length)) return -1;
    std::memcpy(dest, text.data(), text.size());
    dest[text.size()] = '\0';
    return static_cast<DBINT>(text.size());
}

// As put_text but without a NUL, so the length may match exactly. Values are written whole or not
// at all.
DBINT put_bytes(const std::string& bytes, void* dest, DBINT dest_length) {
    if (dest_length >= 0 && bytes.size() > static_cast<size_t>(dest_length)) return -1;
    std::memcpy(dest, bytes.data(), bytes.size());
    return static_cast<DBINT>(bytes.size());
}

DBINT convert(const Process* p, int16_t source_type, const void* source, DBINT source_length, int16_t dest_type,
              void* dest, DBINT dest_length) {
    const char* text = static_cast<const char*>(source);
    const std::string_view chars =
        source_length < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(source_length));
    // Bytes have no terminator, so a negative length counts as zero and gives empty text. Each
    // byte becomes two characters: 8 bytes need a dest_length of 17.
    if (source_type == DBTYPE_BINARY && dest_type == DBTYPE_CHAR)
        return put_text(hex_text(std::string_view(text, static_cast<size_t>(std::max(source_length, 0)))),
                        static_cast<char*>(dest), dest_length);
    if (source_type == DBTYPE_CHAR && dest_type == DBTYPE_CHAR)
        return put_text(std::string(chars), static_cast<char*>(dest), dest_length);
    if (source_type == DBTYPE_CHAR && dest_type == DBTYPE_MONEY) {
        int64_t money = 0;
        return money_from_text(chars, &money) ? put_bytes(money_bytes(money), dest, dest_length) : -1;
    }
    if (source_type == DBTYPE_CHAR && dest_type == DBTYPE_DATETIME) {
        sim::DateTime date;
        // The connection's own date order decides how the parts are read; without a connection it
        // is month, day, year.
        return parse_datetime(chars, p ? p->date_order : "mdy", &date)
                   ? put_bytes(datetime_bytes(date), dest, dest_length)
                   : -1;
    }
    // A plain copy of the eight bytes; source_length is not consulted.
    if (source_type == dest_type && (source_type == DBTYPE_MONEY || source_type == DBTYPE_DATETIME))
        return put_bytes(std::string(text, 8), dest, dest_length);
    return -1;
}

}  // namespace

// E. Conversion.

DBLIB_API DBINT dbconvert(DBPROC dbproc, int16_t source_type, const void* source, DBINT source_length,
                          int16_t dest_type, void* dest, DBINT dest_length) noexcept {
    const std::string detail = args(dbproc, std::to_string(source_type) + ", " + std::to_string(source_length) +
                                                ", " + std::to_string(dest_type) + ", " + std::to_string(dest_length));
    // The failure answer is -1 because 0 is a valid result, the length of an empty text.
    return journaled("dbconvert", dbproc, detail, DBINT{-1}, [&](Call&) -> DBINT {
        const Process* p = dbproc ? process_of(dbproc) : nullptr;
        // Handle 0 is allowed and converts without a connection; any other handle must be a known
        // one.
        if (dbproc && !p) return -1;
        if (!source || !dest) {
            usage_error(dbproc, source ? "no destination" : "no source");
            return -1;
        }
        const DBINT written = convert(p, source_type, source, source_length, dest_type, dest, dest_length);
        // One error stands for an unsupported pair, text that does not parse and a destination
        // that is too small.
        if (written < 0)
            raise_error(dbproc, DBSEV_CONVERSION, DBERR_CONVERSION,
                        "Conversion from type " + std::to_string(source_type) + " to type " +
                            std::to_string(dest_type) + " failed.");
        return written;
    });
}

DBLIB_API RETCODE dbdatecrack(DBPROC dbproc, DbDateRecord* record, const void* datetime) noexcept {
    return journaled("dbdatecrack", dbproc, args(dbproc), FAIL, [&](Call&) -> RETCODE {
        // Handle 0 is accepted here too. The connection is only checked, as cracking does not
        // depend on its settings.
        if (dbproc && !process_of(dbproc)) return FAIL;
        if (!record || !datetime) {
            usage_error(dbproc, record ? "no datetime" : "no record");
            return FAIL;
        }
        // Reads exactly eight bytes, which the caller must supply. The record gets the month
        // counted from 1 and the fraction in milliseconds.
        const sim::DateTime d = datetime_from_bytes(datetime);
        *record = DbDateRecord{d.year, d.month, d.day, d.hour, d.minute, d.second, d.microsecond / 1000};
        return SUCCEED;
    });
}
