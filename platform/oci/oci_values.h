// Values between the simulated server and the driver's buffers, in the
// client library's external types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sim/sim.h"

namespace oci {

// One output column as odefin gave it: element i lies at buffer + i * length.
struct Define {
    char* buffer = nullptr;
    int32_t length = 0;
    int type = 0;
    int16_t* indicators = nullptr;
    uint16_t* return_lengths = nullptr;
    uint16_t* return_codes = nullptr;
};

// Writes a value into element `row` of a define, with its indicator, return
// length and column return code.  Answers the column return code: 0, 1405
// (NULL), 1406 (cut), or the error of a conversion this library refuses.
int store(const sim::Value& value, const Define& define, int row);

// Reads a bound input value from the driver's buffer at execution time.
sim::Value load(const void* buffer, int32_t size, int type, const int16_t* indicator);

// A value as the journal shows it: NULL, numbers plain, texts as SQL
// literals.  Long values show only their first bytes and their length:
// texts of more than kShownText bytes, byte values of more than 32.
std::string show(const sim::Value& value);
inline constexpr size_t kShownText = 256;
// The same for a text or byte value of that length that starts with first.
std::string show_bytes(bool text, std::string_view first, size_t length);

}  // namespace oci
