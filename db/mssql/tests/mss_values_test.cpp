// The result values on their own: the type mapping of both descriptions,
// DB-Library dates and money in the host's forms, and counted values moved
// behind their length.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/dblib/common/dblib_driver.h"
#include "db/mssql/mss_values.h"
#include "platform/host/host_control.h"

namespace {

// Each test runs rows of raw DB-Library input through one conversion and compares the host-side
// result field by field. Small byte builders lay out datetimes and money as the conversions read
// them, and a scoped trace names the row that failed, since the checks sit in shared loops. The
// date conversion is tested twice, by chosen rows and by a walk over the full day range. The
// counted-value tests also watch a host pool's statistics, so they pin how many work blocks are
// taken and given back as well as the bytes.
struct Mapped {
    uint16_t host_type, type_id, kind;
    int32_t length;
    uint16_t precision, scale;
};

// The checks are EXPECT, so one call reports every field that differs. A failure points into this
// helper, not at a table row, so callers set a trace first.
void expect_mapped(const MssColumnType& got, const Mapped& want) {
    EXPECT_EQ(got.host_type, want.host_type);
    EXPECT_EQ(got.type_id, want.type_id);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.length, want.length);
    EXPECT_EQ(got.precision, want.precision);
    EXPECT_EQ(got.scale, want.scale);
}

// Each DB-Library type as the column list and the host variables see it.
TEST(MssValuesTest, TypeMappingOfBothDescriptions) {
    // The precision and scale given here are input and are nonzero only in the decimal and numeric
    // rows. The other types bring their own: int4 goes in with 0, 0 and its column list still
    // shows precision 10.
    struct Case {
        const char* what;
        int16_t type;
        DBINT length;
        const char* name;
        uint8_t precision, scale;  // of the column description record
        Mapped column_list, host_variables;
    };
    // Each expected group reads host type, type id, kind, length, precision, scale. Binary types
    // add 4 to the declared length (varbinary 10 gives 14) and character types add 1 (char 10
    // gives 11). Image and text stop at 32767, so text of 32762 gives 32766 while 32763 and 32764
    // both give 32767. For decimal(12,2) the column list keeps length 44 and precision 12, but the
    // host variables carry the 12 as length and leave precision 0.
    const Case cases[] = {
        {"image", 34, 100, "pic", 0, 0, {15, 10, 0, 104, 0, 0}, {15, 10, 0, 104, 0, 0}},
        {"image without a limit", 34, 2147483647, "pic", 0, 0, {15, 10, 0, 32767, 0, 0}, {15, 10, 0, 32767, 0, 0}},
        {"text of 32763", 35, 32763, "memo", 0, 0, {14, 7, 0, 32767, 0, 0}, {14, 7, 0, 32767, 0, 0}},
        {"text of 32764", 35, 32764, "memo", 0, 0, {14, 7, 0, 32767, 0, 0}, {14, 7, 0, 32767, 0, 0}},
        {"text of 32762", 35, 32762, "memo", 0, 0, {14, 7, 0, 32766, 0, 0}, {14, 7, 0, 32766, 0, 0}},
        {"varbinary", 37, 10, "v", 0, 0, {15, 9, 0, 14, 0, 0}, {15, 9, 0, 14, 0, 0}},
        {"intn", 38, 4, "n", 0, 0, {5, 3, 0, 4, 10, 0}, {5, 3, 0, 4, 0, 0}},
        {"int4", 56, 4, "n", 0, 0, {5, 3, 0, 4, 10, 0}, {5, 3, 0, 4, 0, 0}},
        {"binary(8) TIMESTAMP", 45, 8, "TIMESTAMP", 0, 0, {18, 14, 0, 8, 0, 0}, {18, 14, 0, 8, 0, 0}},
        {"binary(8) timestamp", 45, 8, "timestamp", 0, 0, {18, 14, 0, 8, 0, 0}, {18, 14, 0, 8, 0, 0}},
        {"binary(8) of another name", 45, 8, "stamp", 0, 0, {15, 8, 0, 12, 0, 0}, {15, 8, 0, 12, 0, 0}},
        {"binary(16) timestamp", 45, 16, "timestamp", 0, 0, {15, 8, 0, 20, 0, 0}, {15, 8, 0, 20, 0, 0}},
        {"int1", 48, 1, "t", 0, 0, {11, 5, 0, 1, 3, 0}, {11, 5, 0, 1, 0, 0}},
        {"bit", 50, 1, "b", 0, 0, {16, 11, 0, 1, 0, 0}, {16, 11, 0, 1, 0, 0}},
        {"int2", 52, 2, "s", 0, 0, {6, 4, 0, 2, 5, 0}, {6, 4, 0, 2, 0, 0}},
        {"datetime4", 58, 4, "d", 0, 0, {9, 17, 17, 20, 0, 0}, {9, 17, 17, 20, 0, 0}},
        {"real", 59, 4, "r", 0, 0, {21, 15, 0, 44, 0, 0}, {3, 15, 0, 44, 0, 0}},
        {"money", 60, 8, "m", 0, 0, {17, 12, 12, 44, 19, 4}, {17, 12, 12, 44, 0, 0}},
        {"moneyn", 110, 8, "m", 0, 0, {17, 12, 12, 44, 19, 4}, {17, 12, 12, 44, 0, 0}},
        {"datetime", 61, 8, "d", 0, 0, {9, 13, 13, 20, 0, 0}, {9, 13, 13, 20, 0, 0}},
        {"datetimn", 111, 8, "d", 0, 0, {9, 13, 13, 20, 0, 0}, {9, 13, 13, 20, 0, 0}},
        {"flt8", 62, 8, "f", 0, 0, {3, 6, 0, 44, 0, 0}, {3, 6, 0, 44, 0, 0}},
        {"fltn", 109, 8, "f", 0, 0, {3, 6, 0, 44, 0, 0}, {3, 6, 0, 44, 0, 0}},
        {"decimal(12,2)", 106, 17, "p", 12, 2, {4, 18, 18, 44, 12, 2}, {4, 18, 18, 12, 0, 2}},
        {"numeric(38,10)", 108, 17, "p", 38, 10, {4, 19, 19, 44, 38, 10}, {4, 19, 19, 38, 0, 10}},
        {"money4", 122, 4, "m", 0, 0, {17, 16, 16, 44, 10, 4}, {17, 16, 16, 44, 0, 0}},
        {"char(10)", 47, 10, "c", 0, 0, {1, 1, 0, 11, 0, 0}, {1, 1, 0, 11, 0, 0}},
        {"varchar(30)", 39, 30, "c", 0, 0, {1, 1, 0, 31, 0, 0}, {1, 1, 0, 31, 0, 0}},
        {"a code above 122", 123, 5, "c", 0, 0, {1, 1, 0, 6, 0, 0}, {1, 1, 0, 6, 0, 0}},
        // A server's widest declared lengths: the buffer's length stops at the largest there is.
        {"varchar without a limit", 39, 2147483647, "c", 0, 0, {1, 1, 0, 2147483647, 0, 0},
         {1, 1, 0, 2147483647, 0, 0}},
        {"varbinary without a limit", 37, 2147483646, "v", 0, 0, {15, 9, 0, 2147483647, 0, 0},
         {15, 9, 0, 2147483647, 0, 0}},
        {"binary without a limit", 45, 2147483645, "b", 0, 0, {15, 8, 0, 2147483647, 0, 0},
         {15, 8, 0, 2147483647, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            SCOPED_TRACE("column list");
            // Both calls pass the same arguments except the last, so a difference between the two
            // results comes from the chosen description alone.
            expect_mapped(mss_column_type(c.type, c.length, c.name, c.precision, c.scale, MssDescription::column_list),
                          c.column_list);
        }
        {
            SCOPED_TRACE("host variables");
            expect_mapped(
                mss_column_type(c.type, c.length, c.name, c.precision, c.scale, MssDescription::host_variables),
                c.host_variables);
        }
    }
}

// A datetime is a signed day count from 1 January 1900 followed by the time of day in 1/300 second
// ticks, each four bytes in the machine's own order. Days come first; swapping the copies would
// turn ticks into days.
std::string datetime_bytes(int32_t days, uint32_t ticks) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &days, 4);
    std::memcpy(bytes.data() + 4, &ticks, 4);
    return bytes;
}

// The small form has two unsigned 16-bit halves, days and then minutes since midnight, so it has
// no seconds: minute 1439 is 23:59:00.
std::string small_datetime_bytes(uint16_t days, uint16_t minutes) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &days, 2);
    std::memcpy(bytes.data() + 2, &minutes, 2);
    return bytes;
}

// Days forward and backward through Gregorian years, and the time of day.
TEST(MssValuesTest, DateTimesIntoTheHostRecord) {
    // The date fields hold calendar values, with the full year and months from 1. The checks below
    // shift them to the record's own counting.
    struct Case {
        const char* what;
        std::string value;
        int16_t small;
        int year, month, day, hour, minute, second;
        int32_t microseconds;
    };
    // Day 1519 is 29 February 1904: four years of 365 days make 1460, and 59 more days pass
    // January and 28 days of February. Ticks become whole milliseconds with the rest dropped: 299
    // ticks are 996.67 ms, stored as 996000 microseconds, where rounding would give 997000.
    const Case cases[] = {
        {"day 0", datetime_bytes(0, 0), 0, 1900, 1, 1, 0, 0, 0, 0},
        {"day -1", datetime_bytes(-1, 0), 0, 1899, 12, 31, 0, 0, 0, 0},
        {"day -365: 1899 has 365 days", datetime_bytes(-365, 0), 0, 1899, 1, 1, 0, 0, 0, 0},
        {"day -366", datetime_bytes(-366, 0), 0, 1898, 12, 31, 0, 0, 0, 0},
        {"the earliest datetime", datetime_bytes(-53690, 0), 0, 1753, 1, 1, 0, 0, 0, 0},
        {"1900 is no leap year", datetime_bytes(59, 0), 0, 1900, 3, 1, 0, 0, 0, 0},
        {"29 February 1904", datetime_bytes(1519, 0), 0, 1904, 2, 29, 0, 0, 0, 0},
        {"2000 is a leap year", datetime_bytes(36583, 0), 0, 2000, 2, 29, 0, 0, 0, 0},
        {"31 December 2000", datetime_bytes(36889, 0), 0, 2000, 12, 31, 0, 0, 0, 0},
        {"the last datetime", datetime_bytes(2958463, 25919999), 0, 9999, 12, 31, 23, 59, 59, 996000},
        {"299 ticks", datetime_bytes(0, 299), 0, 1900, 1, 1, 0, 0, 0, 996000},
        {"a time of day", datetime_bytes(0, 300 * (13 * 3600 + 14 * 60 + 15) + 150), 0, 1900, 1, 1, 13, 14, 15,
         500000},
        {"small day 0 minute 0", small_datetime_bytes(0, 0), 1, 1900, 1, 1, 0, 0, 0, 0},
        {"small day 65535 minute 1439", small_datetime_bytes(65535, 1439), 1, 2079, 6, 6, 23, 59, 0, 0},
        {"small days are unsigned", small_datetime_bytes(36583, 61), 1, 2000, 2, 29, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostDateTime got;
        // A nonzero fill makes a field the conversion forgets show up as a wrong value, and lets
        // the last check see whether the unused byte was touched.
        std::memset(&got, 0x7F, sizeof got);
        // The flag selects the layout: 0 reads the eight-byte form, 1 the four-byte form. It must
        // match the builder used in the row.
        drv_dblib_datetime_to_host(&got, c.value.data(), c.small);
        // The record counts years from 1900 and months from 0, so 29 February 1904 is stored as 4,
        // 1, 29.
        EXPECT_EQ(got.year, c.year - 1900);
        EXPECT_EQ(got.month, c.month - 1);
        EXPECT_EQ(got.day, c.day);
        EXPECT_EQ(got.hour, c.hour);
        EXPECT_EQ(got.minute, c.minute);
        EXPECT_EQ(got.second, c.second);
        EXPECT_EQ(got.microseconds, c.microseconds);
        EXPECT_EQ(got.unused, 0x7F) << "the record's last byte is not the conversion's";
    }
}

// Every day a datetime holds, against a calendar turned one day at a time.
TEST(MssValuesTest, EveryDayFrom1753To9999) {
    // This is the calendar date of day -53690, where the loop starts. The two must move together,
    // or every comparison is off.
    int year = 1753, month = 1, day = 1;
    auto month_days = [](int y, int m) {
        static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // The century rule matters at 1900, which has 28 days in February, and at 2000, which
        // divides by 400 and has 29.
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        return kDays[m - 1] + (m == 2 && leap ? 1 : 0);
    };
    int wrong = 0;
    char value[8] = {};
    // The walk gives up after five wrong dates, because one slip in the day arithmetic would
    // otherwise fail for millions of days.
    for (int32_t days = -53690; days <= 2958463 && wrong < 5; ++days) {
        HostDateTime got{};
        // Only the day half is overwritten, so the tick half stays zero and each value is
        // midnight.
        std::memcpy(value, &days, 4);
        drv_dblib_datetime_to_host(&got, value, 0);
        if (got.year != year - 1900 || got.month != month - 1 || got.day != day) {
            ADD_FAILURE() << "day " << days << " should be " << year << "-" << month << "-" << day;
            ++wrong;
        }
        // These are the days an unsigned 16-bit count can hold. Both forms must then give the same
        // record.
        if (days >= 0 && days <= 65535) {
            HostDateTime small{};
            // The first two bytes of the day count are its low half on a little-endian machine,
            // and the zero bytes are minute 0.
            const char small_value[4] = {value[0], value[1], 0, 0};
            drv_dblib_datetime_to_host(&small, small_value, 1);
            // Comparing whole records works because both were zeroed first, so bytes the
            // conversion leaves alone are equal too.
            if (std::memcmp(&small, &got, sizeof got) != 0) ADD_FAILURE() << "small day " << days;
        }
        // The calendar steps after the comparison, so the last day, 31 December 9999, leaves it at
        // year 10000. An early stop fails that final check as well.
        if (++day > month_days(year, month)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    EXPECT_EQ(year, 10000) << "the walk reached 1 January 10000";
}

// Money is a count of ten-thousandths whose high half is stored first, unlike a plain 64-bit
// integer on a little-endian machine. For -15000 the halves are -1 and 0xFFFFC568.
std::string money_bytes(int64_t ten_thousandths) {
    const auto high = static_cast<int32_t>(ten_thousandths >> 32);
    const auto low = static_cast<uint32_t>(ten_thousandths);
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &high, 4);
    std::memcpy(bytes.data() + 4, &low, 4);
    return bytes;
}

TEST(MssValuesTest, MoneyIntoHostDecimals) {
    struct Case {
        const char* what;
        int64_t value;
        bool small;
        uint16_t sign;
        uint32_t low, high;
    };
    // The host decimal keeps a sign and an unsigned magnitude. The least values are the hard ones,
    // as their magnitude does not fit the signed type: INT64_MIN needs 2^63, which is low 0 and
    // high 0x80000000.
    const Case cases[] = {
        {"-1.5", -15000, false, 1, 15000, 0},
        {"0", 0, false, 0, 0, 0},
        {"past 32 bits", 0x123456789LL, false, 0, 0x23456789u, 1},
        {"the least money", INT64_MIN, false, 1, 0, 0x80000000u},
        {"the greatest money", INT64_MAX, false, 0, 0xFFFFFFFFu, 0x7FFFFFFFu},
        {"small -1.5", -15000, true, 1, 15000, 0},
        {"the least small money", INT32_MIN, true, 1, 0x80000000u, 0},
        {"the greatest small money", INT32_MAX, true, 0, 0x7FFFFFFFu, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The narrowed value is meaningful only in the small rows; the others ignore it.
        const auto small = static_cast<int32_t>(c.value);
        // The temporary string lives until the end of this full expression, so its pointer stays
        // valid during the call.
        const HostDecimal got =
            c.small ? mss_small_money_to_host(&small) : mss_money_to_host(money_bytes(c.value).data());
        EXPECT_EQ(got.sign, c.sign);
        EXPECT_EQ(got.scale, 4);
        EXPECT_EQ(got.magnitude[0], c.low);
        EXPECT_EQ(got.magnitude[1], c.high);
        EXPECT_EQ(got.magnitude[2], 0u);
    }
}

// A counted value behind its 32-bit length: moved through a pool block
// below 60000 bytes and by the host's large-block move from there on, cut
// to the buffer less the length.
TEST(MssValuesTest, CountedValuesGetTheirLength) {
    struct Case {
        const char* what;
        uint32_t value_length;
        int32_t buffer_length;
        uint32_t kept;
        bool cut;
        int pool_blocks;  // work blocks taken from the pool
    };
    // Four bytes of each buffer go to the length: 46 bytes just fill a buffer of 50, while 47 lose
    // one and count as cut. With 3 bytes not even the length fits, so nothing is kept and no block
    // is taken.
    const Case cases[] = {
        {"a short value", 3, 14, 3, false, 1},
        {"filling the buffer", 46, 50, 46, false, 1},
        {"one byte too long", 47, 50, 46, true, 1},
        {"100 bytes into 50", 100, 50, 46, true, 1},
        {"just below the large move", 59999, 60003, 59999, false, 1},
        {"a large value", 70000, 70004, 70000, false, 0},
        {"a large value cut", 70000, 65004, 65000, true, 0},
        {"a buffer without room for the length", 5, 3, 0, true, 0},
    };
    HostPool* pool = host_pool_create(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Eight extra bytes stand behind the stated length as a guard.
        std::vector<char> buffer(static_cast<size_t>(c.buffer_length) + 8, '#');
        // The value starts at the front of the buffer and never runs past it, even when its stated
        // length is larger, as with 100 bytes into 50.
        const size_t written = std::min<size_t>(c.value_length, static_cast<size_t>(c.buffer_length));
        // The pattern repeats every 26 bytes, which is no multiple of 4. A naive forward copy onto
        // the overlapping target would repeat the first four letters and be noticed.
        for (size_t i = 0; i < written; ++i) buffer[i] = static_cast<char>('a' + i % 26);
        // All rows share one pool, so the counts are compared with this snapshot and not with
        // zero.
        const qshost::PoolStats before = qshost::pool_stats(pool);
        EXPECT_EQ(mss_prefix_counted_value(pool, buffer.data(), c.buffer_length, static_cast<DBINT>(c.value_length)),
                  c.cut);
        EXPECT_EQ(qshost::pool_stats(pool).live_blocks, before.live_blocks) << "the work block is given back";
        EXPECT_EQ(qshost::pool_stats(pool).allocations - before.allocations, c.pool_blocks);
        if (c.buffer_length < 4) {
            EXPECT_EQ(std::string(buffer.data(), 3), "abc") << "nothing written into a buffer without room";
            // There is no length to read back in this row, so the remaining checks do not apply.
            continue;
        }
        uint32_t length;
        std::memcpy(&length, buffer.data(), 4);
        EXPECT_EQ(length, c.kept);
        // One flag gathers the comparison, so a damaged large value gives one failure and not tens
        // of thousands.
        bool bytes_kept = true;
        for (size_t i = 0; i < c.kept; ++i) bytes_kept &= buffer[4 + i] == static_cast<char>('a' + i % 26);
        EXPECT_TRUE(bytes_kept);
        EXPECT_EQ(buffer[static_cast<size_t>(c.buffer_length)], '#') << "nothing past the buffer";
    }
    host_pool_destroy(pool);
}

// Without its work block the value still arrives whole behind its length.
TEST(MssValuesTest, CountedValueWithoutAWorkBlock) {
    HostPool* pool = host_pool_create(0);
    std::vector<char> buffer(24, '#');
    std::memcpy(buffer.data(), "0123456789", 10);
    // The failure is armed after the pool exists, so it meets the work block and not the pool's
    // creation.
    qshost::fail_allocation(1);
    // False means nothing was cut: 10 bytes and their length take 14 of the 20 allowed. The last
    // four of the 24 bytes are the guard checked below.
    EXPECT_FALSE(mss_prefix_counted_value(pool, buffer.data(), 20, 10));
    qshost::fail_allocation(0);
    uint32_t length;
    std::memcpy(&length, buffer.data(), 4);
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(std::string(buffer.data() + 4, 10), "0123456789");
    EXPECT_EQ(std::string(buffer.data() + 20, 4), "####") << "nothing past the buffer";
    EXPECT_EQ(qshost::pool_stats(pool).live_blocks, 0u);
    host_pool_destroy(pool);
}

}  // namespace
