// Host value buffers for the result tests of every driver, with guard
// bytes that show any write past their end, and the bytes of the host
// records a fetched value becomes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "db/common/host_services.h"

namespace host_value_test {

inline constexpr char kUnset = '\xEE';
inline constexpr int32_t kIndicatorUnset = 0x7777;
inline constexpr size_t kGuard = 8;

// A host value buffer: `length` bytes and the guard after them.
struct HostBuffer {
    std::vector<char> bytes;
    int32_t indicator = kIndicatorUnset;
    explicit HostBuffer(int32_t length = 0) : bytes(static_cast<size_t>(length) + kGuard, kUnset) {}
    void refill() {
        std::fill(bytes.begin(), bytes.end(), kUnset);
        indicator = kIndicatorUnset;
    }
    bool guard_intact() const {
        return std::all_of(bytes.end() - kGuard, bytes.end(), [](char c) { return c == kUnset; });
    }
    std::string prefix(size_t n) const { return std::string(bytes.data(), std::min(n, bytes.size() - kGuard)); }
};

template <typename T>
std::string bytes_of(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}
inline std::string host_decimal(uint16_t sign, uint16_t scale, uint32_t magnitude) {
    return bytes_of(HostDecimal{sign, scale, {magnitude, 0, 0}});
}
// A magnitude of up to 96 bits, least significant word first.
inline std::string host_wide_decimal(uint16_t sign, uint16_t scale, uint64_t low, uint32_t high = 0) {
    return bytes_of(HostDecimal{sign, scale, {static_cast<uint32_t>(low), static_cast<uint32_t>(low >> 32), high}});
}
inline std::string host_date(int16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute = 0,
                             uint8_t second = 0, int32_t microseconds = 0) {
    return bytes_of(HostDateTime{microseconds, year, month, day, hour, minute, second, 0});
}

}  // namespace host_value_test
