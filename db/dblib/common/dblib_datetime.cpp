// DB-Library dates into the host's date-time record.
#include <cstring>

#include "db/dblib/common/dblib_driver.h"

namespace {

constexpr int32_t kMsPerHour = 3600000;
constexpr int32_t kMsPerMinute = 60000;
constexpr int kFirstYear = 1900;
// Every 400 Gregorian years hold the same number of days.
constexpr int32_t kCycleDays = 146097;
constexpr int kCycleYears = 400;

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
int days_in_year(int year) { return leap(year) ? 366 : 365; }

// Days since 1 January 1900 into year, month (0 to 11) and day (1 to 31).
void set_date(HostDateTime* out, int32_t days) {
    int year = kFirstYear + days / kCycleDays * kCycleYears;
    days %= kCycleDays;
    while (days < 0) days += days_in_year(--year);
    while (days >= days_in_year(year)) days -= days_in_year(year++);
    static constexpr uint8_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    for (;; ++month) {
        const int length = kMonthDays[month] + (month == 1 && leap(year) ? 1 : 0);
        if (days < length) break;
        days -= length;
    }
    out->year = static_cast<int16_t>(year - kFirstYear);
    out->month = static_cast<uint8_t>(month);
    out->day = static_cast<uint8_t>(days + 1);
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
