// The host context the fuzz targets of every driver run on, made once, the
// count of its pool's live blocks, by which a target checks for leaks, and
// host values read from the fuzzer's input.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include "db/common/host_services.h"
#include "platform/host/host_control.h"

namespace fuzz {

inline DriverContext* context() {
    static DriverContext* ctx = qshost::new_context(nullptr);
    return ctx;
}

inline int live_blocks() { return qshost::pool_stats(context()->pool).live_blocks; }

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
