// DB-Library dates into the host's date-time record.
#include <cstring>

#include "db/dblib/common/dblib_driver.h"

namespace {

constexpr int32_t kMsPerHour = 3600000;
constexpr int32_t kMsPerMinute = 60000;
constexpr int kFirstYear = 1900;
// Days from 1 March of year 0 of the proleptic Gregorian calendar to 1
// January 1900, and the days of its 400-year cycle.
constexpr int64_t kDaysBefore1900 = 693901;
constexpr int64_t kCycleDays = 146097;

// Days since 1 January 1900 into year, month (0 to 11) and day (1 to 31),
// in closed form: a fetch converts every date of every row.  The year is
// counted from March, so that the leap day ends it.
void set_date(HostDateTime* out, int32_t days) {
    const int64_t z = days + kDaysBefore1900;
    const int64_t era = (z >= 0 ? z : z - (kCycleDays - 1)) / kCycleDays;
    const int64_t day_of_era = z - era * kCycleDays;
    const int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / (kCycleDays - 1)) / 365;
    const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int64_t month_from_march = (5 * day_of_year + 2) / 153;
    const int64_t month = month_from_march < 10 ? month_from_march + 2 : month_from_march - 10;
    const int64_t year = year_of_era + era * 400 + (month < 2 ? 1 : 0);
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
