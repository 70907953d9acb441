// Fuzz target: packed decimals of any SQLLEN into their text and into the
// host decimal, the packed bytes in a block of exactly their size and the
// text in a block of exactly the room the precision needs.  A packed value
// of digit nibbles must read back as its digits with the point where its
// scale puts it; any other must stay inside its blocks.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/ibmdb2/ibm_fetch.h"
#include "platform/sim/fuzz/fuzz_checks.h"

namespace {

// The text the digits must give: a sign, then "0." and every digit when
// there are no integer digits, else the integer digits and, with a scale,
// the point and the rest.
std::string expected_text(const std::vector<int>& digits, bool negative, int precision, int scale) {
    std::string d;
    for (int digit : digits) d += static_cast<char>('0' + digit);
    const int integer = std::max(precision - scale, 0);
    std::string text(1, negative ? '-' : '+');
    if (integer == 0) return text + "0." + d;
    text += d.substr(0, static_cast<size_t>(integer));
    if (integer < precision) text += "." + d.substr(static_cast<size_t>(integer));
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const auto precision = in.ConsumeIntegral<uint8_t>();
    const auto scale = in.ConsumeIntegral<uint8_t>();
    const int16_t sqllen = cae_decimal_length(precision, scale);
    const auto bytes = static_cast<size_t>(cae_packed_size(precision));
    std::vector<uint8_t> given = in.ConsumeBytes<uint8_t>(bytes);
    given.resize(bytes);

    auto* packed = static_cast<uint8_t*>(std::malloc(bytes));
    std::memcpy(packed, given.data(), bytes);
    // A sign, "0." and every digit (one even at precision 0), and the NUL.
    const size_t room = static_cast<size_t>(std::max<int>(precision, 1)) + 4;
    fuzz::check(room <= IBM_PACKED_TEXT_SIZE, "the text's room is within the size the header gives");
    char* text = static_cast<char*>(std::malloc(room));
    ibm_packed_decimal_to_text(text, packed, sqllen);
    const std::string written = text;
    fuzz::check(written.size() < room, "the text fits its room");

    // The nibbles of the bytes before the last but a filler, then the last byte's high half.
    std::vector<int> digits;
    for (size_t nibble = precision % 2 == 0 ? 1 : 0; nibble < 2 * (bytes - 1); ++nibble)
        digits.push_back(nibble % 2 == 0 ? packed[nibble / 2] >> 4 : packed[nibble / 2] & 0x0F);
    digits.push_back(packed[bytes - 1] >> 4);
    const bool all_digits = std::all_of(digits.begin(), digits.end(), [](int d) { return d <= 9; });
    fuzz::check(digits.size() == static_cast<size_t>(std::max<int>(precision, 1)), "one digit a precision place");
    const bool negative = (packed[bytes - 1] & 0x0F) == 0x0D;
    if (all_digits) {
        fuzz::check(written == expected_text(digits, negative, precision, scale),
                    "the digits read back with the point of the scale");
        HostDecimal value{};
        host_decimal_from_text(&value, text);
        fuzz::check(value.sign == (negative ? 1 : 0) || (value.magnitude[0] | value.magnitude[1] | value.magnitude[2]) == 0,
                    "the host decimal keeps the sign");
    }

    // The same bytes fetched into a host variable of any length.
    const auto length = in.ConsumeIntegralInRange<int32_t>(0, 64);
    char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(std::max(length, 1))));
    std::memcpy(buffer, packed, std::min<size_t>(bytes, static_cast<size_t>(length)));
    int16_t indicator = 0;
    const CaeSqlvar variable{CAE_SQL_DECIMAL, sqllen, buffer, &indicator, {}};
    int32_t host_indicator = 77;
    HostColumnEntry entry{buffer, &host_indicator, length, IBM_HOST_DECIMAL, CAE_SQL_DECIMAL, {}, 0, 0, 0, {}};
    ibm_convert_host_value(entry, variable, false);
    fuzz::check(host_indicator == 0, "a value's indicator is 0");

    std::free(buffer);
    std::free(text);
    std::free(packed);
    return 0;
}
