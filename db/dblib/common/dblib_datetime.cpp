// DB-Library dates into the host's date-time record.
#include <cstring>

#include "db/dblib/common/dblib_driver.h"

namespace {

constexpr int32_t kMsPerHour = 3600000;
constexpr int32_t kMsPerMinute = 60000;
constexpr int kFirstYear = 1900;
// Gregorian years repeat every 400 years of 146097 days.
constexpr int64_t kCycleDays = 146097;
// Days from 1 March of year 0 to 1 January 1900.
constexpr int64_t kDaysTo1900 = 693901;

// Days since 1 January 1900 into year, month (0 to 11) and day (1 to 31).
// Counted from 1 March, so that the leap day ends the year: each 400-year
// cycle, then the years of 365 days with a leap day every 4, not every
// 100, again every 400; the months from March have 153 days every five.
void set_date(HostDateTime* out, int32_t days) {
    const int64_t z = days + kDaysTo1900;
    const int64_t cycle = (z >= 0 ? z : z - (kCycleDays - 1)) / kCycleDays;
    const int64_t day_of_cycle = z - cycle * kCycleDays;
    const int64_t year_of_cycle =
        (day_of_cycle - day_of_cycle / 1460 + day_of_cycle / 36524 - day_of_cycle / (kCycleDays - 1)) / 365;
    const int64_t day_of_year = day_of_cycle - (365 * year_of_cycle + year_of_cycle / 4 - year_of_cycle / 100);
    const int64_t month_from_march = (5 * day_of_year + 2) / 153;
    const int64_t month = month_from_march < 10 ? month_from_march + 2 : month_from_march - 10;
    const int64_t year = year_of_cycle + cycle * 400 + (month < 2 ? 1 : 0);
    out->year = static_cast<int16_t>(year - kFirstYear);
    out->month = static_cast<uint8_t>(month);
    out->day = static_cast<uint8_t>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
}

}  // namespace

void drv_dblib_datetime_to_host(HostDateTime* out, const void* value, int16_t small) {
    int32_t days;
    uint32_t ms;
    if (small) {
        uint16_t parts[2];
        std::memcpy(parts, value, sizeof parts);
        days = parts[0];
        ms = static_cast<uint32_t>(parts[1]) * kMsPerMinute;
    } else {
        uint32_t ticks;
        std::memcpy(&days, value, 4);
        std::memcpy(&ticks, static_cast<const char*>(value) + 4, 4);
        ms = static_cast<uint32_t>(static_cast<uint64_t>(ticks) * 10 / 3);
    }
    set_date(out, days);
    out->hour = static_cast<uint8_t>(ms / kMsPerHour);
    out->minute = static_cast<uint8_t>(ms / kMsPerMinute % 60);
    out->second = small ? 0 : static_cast<uint8_t>(ms / 1000 % 60);
    out->microseconds = small ? 0 : static_cast<int32_t>(ms % 1000 * 1000);
}
