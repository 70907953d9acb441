// Host values read from a fuzzer's input, for the targets of every driver
// (only they are built with the fuzzer's headers).
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

#include "db/common/host_services.h"

namespace fuzz {

// A host date-time value of any fields; about half of them without a date
// part or without a time part.
inline HostDateTime host_date_time(FuzzedDataProvider& in) {
    HostDateTime value{};
    value.microseconds = in.ConsumeIntegral<int32_t>();
    value.year = in.ConsumeBool() ? HOST_DATE_NO_DATE : in.ConsumeIntegral<int16_t>();
    value.month = in.ConsumeIntegral<uint8_t>();
    value.day = in.ConsumeIntegral<uint8_t>();
    value.hour = in.ConsumeBool() ? HOST_DATE_NO_TIME : in.ConsumeIntegral<uint8_t>();
    value.minute = in.ConsumeIntegral<uint8_t>();
    value.second = in.ConsumeIntegral<uint8_t>();
    return value;
}

}  // namespace fuzz
