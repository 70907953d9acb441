// The value arithmetic of the DB-Library stand-in, apart from its state:
// money as a count of 1/10000, the day-number calendar of datetime values,
// their text forms and native layouts, and date parsing by date order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sim/sim.h"

namespace dblib::detail {

template <typename T>
std::string bytes_of(T value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}
// Hex digits in upper case, without "0x".
std::string hex_text(std::string_view bytes);

// A value as a number; false for one that is none (a date, bytes, a text
// that is no number).  Money counts 1/10000, rounded half away from zero.
bool integer_of(const sim::Value& value, int64_t* integer);
bool real_of(const sim::Value& value, double* real);
bool money_of(const sim::Value& value, int64_t* money);
bool money_from_text(std::string_view text, int64_t* money);

// Money with exactly four decimals: "-12.3456".
std::string money_text(int64_t money);
// The 8-byte layout: the high 32 bits first, then the low 32 bits.
std::string money_bytes(int64_t money);
int64_t money_from_bytes(const void* bytes);

// "YYYY-MM-DD HH:MM:SS.mmm".
std::string datetime_text(const sim::DateTime& date);
// i32 days since 1900-01-01, then u32 ticks of 1/300 s; and the 4-byte u16
// days, u16 minutes.
std::string datetime_bytes(const sim::DateTime& date);
std::string smalldatetime_bytes(const sim::DateTime& date);
sim::DateTime datetime_from_bytes(const void* bytes);
// A date in the order ("mdy", "dmy", "ymd", ...), with "-", "/" or "."
// between its parts, optionally followed by a time "HH:MM[:SS[.mmm]]"; or
// a time alone, on 1900-01-01.
bool parse_datetime(std::string_view text, std::string_view order, sim::DateTime* date);

}  // namespace dblib::detail
