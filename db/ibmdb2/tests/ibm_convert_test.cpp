// Every server type fetched into its host value on both host paths: the
// bytes the client leaves in the bound buffer, the host type the host
// bound, and the bytes and indicator the host then reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/tests/host_value_support.h"
#include "db/ibmdb2/ibm_fetch.h"

namespace {

using host_value_test::bytes_of;
using host_value_test::host_date;
using host_value_test::host_wide_decimal;
using host_value_test::HostBuffer;
using host_value_test::kIndicatorUnset;
using host_value_test::kUnset;

// The packed form the client delivers: the digits of `digits` (a sign
// first) in precision / 2 + 1 bytes, the sign nibble last.
std::string packed(const std::string& digits, int precision) {
    // The first character of `digits` is a sign and anything but '-' counts as positive. At most
    // `precision` digits may follow it, since the zero count below is unsigned and would wrap for
    // more.
    const bool negative = digits[0] == '-';
    std::string nibbles(static_cast<size_t>(precision) - (digits.size() - 1), '0');
    nibbles += digits.substr(1);
    // An even precision has an odd nibble free at the front. With it the nibble count is odd
    // either way, so the loop takes whole pairs and leaves the last digit to share its byte with
    // the sign: "+1234" at precision 4 gives 01 23 4C, "-12345" at precision 5 gives 12 34 5D.
    if (precision % 2 == 0) nibbles.insert(0, "0");
    std::string out;
    for (size_t i = 0; i + 1 < nibbles.size(); i += 2)
        out += static_cast<char>(((nibbles[i] - '0') << 4) | (nibbles[i + 1] - '0'));
    out += static_cast<char>(((nibbles.back() - '0') << 4) | (negative ? 0x0D : 0x0C));
    return out;
}

// 28 nines, the host decimal's most digits; 1234567890123456789012345678.
constexpr uint64_t k28NinesLow = 0x3E2502610FFFFFFFull;
// Upper 32 bits of the 96-bit integer whose lower 64 bits stand just above; the pair is 10^28 - 1.
constexpr uint32_t k28NinesHigh = 0x204FCE5E;
constexpr uint64_t k28DigitsLow = 0x6D797A91BE38F34Eull;
constexpr uint32_t k28DigitsHigh = 0x03FD35EB;

// A two-byte length in the machine's own byte order, then the text without a terminator: "hello"
// takes 7 bytes.
std::string varying(const std::string& text) { return bytes_of(static_cast<uint16_t>(text.size())) + text; }
// The terminator becomes part of the string, so comparing against it also proves that the
// converter wrote the zero byte.
std::string nul(const std::string& text) { return text + '\0'; }

// `list` goes through ColumnEntry and ibm_convert_list_value, `array` through HostColumnEntry and
// ibm_convert_host_value.
enum class Path { list, array };

// One row serves both paths, so it carries the fields of either. `fetched` may be longer than
// `length`, in which case Fetched delivers only what fits; `host` may be shorter than the buffer,
// and then only that many bytes are compared.
struct ConversionCase {
    const char* what;
    int16_t sql_type;  // as bound
    int16_t sqllen;    // as bound
    std::string fetched;
    uint16_t host_type;
    uint16_t type;        // column list: the type id at 18; array: the SQL type at 14
    int32_t length;       // the host's buffer
    std::string host;     // what the host reads, from its read pointer
    // Last and defaulted so that the rows that don't depend on it can leave it out.
    int32_t returned_length = 0;  // array: the raw SQLLEN at 22
};

// Must stand before kCases: objects at namespace scope in one file are initialized in the order
// they are defined, and the table copies this value.
const int16_t k52 = cae_decimal_length(5, 2);

// Dates are expected with years counted from 1900 and months from 0, so 1997-03-05 is (97, 2, 5)
// and year 0001 is -1899. Decimals are expected as sign, scale and unscaled integer: -123.45 is
// (1, 2, 12345). Digits beyond the host decimal's range are cut, not rounded: 31 nines give 28
// nines, and a 31-digit fraction keeps its first 28 digits with scale 28.
const std::vector<ConversionCase> kCases = {
    {"SMALLINT in its own form", 500, 2, bytes_of(int16_t{-1234}), 6, 7, 2, bytes_of(int16_t{-1234})},
    {"INTEGER in its own form", 496, 4, bytes_of(int32_t{2000000000}), 5, 5, 4, bytes_of(int32_t{2000000000})},
    {"INTEGER as a long", 496, 4, bytes_of(int32_t{-7}), 22, 5, 4, bytes_of(int32_t{-7})},
    {"FLOAT", 480, 8, bytes_of(2.5), 3, 4, 44, bytes_of(2.5)},
    {"DECIMAL(5,2) -123.45", 484, k52, packed("-12345", 5), 4, 3, 44, host_wide_decimal(1, 2, 12345)},
    {"DECIMAL(5,2) 123.45", 484, k52, packed("+12345", 5), 4, 3, 44, host_wide_decimal(0, 2, 12345)},
    {"DECIMAL(4,0) 1234 has no point", 484, cae_decimal_length(4, 0), packed("+1234", 4), 4, 3, 44,
     host_wide_decimal(0, 0, 1234)},
    {"DECIMAL(2,2) 0.12", 484, cae_decimal_length(2, 2), packed("+12", 2), 4, 3, 44, host_wide_decimal(0, 2, 12)},
    {"DECIMAL(1,0) -5", 484, cae_decimal_length(1, 0), packed("-5", 1), 4, 3, 44, host_wide_decimal(1, 0, 5)},
    {"DECIMAL(31,0) of 28 nines", 484, cae_decimal_length(31, 0), packed("+" + std::string(28, '9'), 31), 4, 3, 44,
     host_wide_decimal(0, 0, k28NinesLow, k28NinesHigh)},
    {"DECIMAL(31,0) of 31 nines: the host decimal's most", 484, cae_decimal_length(31, 0),
     packed("+" + std::string(31, '9'), 31), 4, 3, 44, host_wide_decimal(0, 0, k28NinesLow, k28NinesHigh)},
    {"DECIMAL(31,31): the fraction cut to the host decimal's 28 digits", 484, cae_decimal_length(31, 31),
     packed("-1234567890123456789012345678901", 31), 4, 3, 44,
     host_wide_decimal(1, 28, k28DigitsLow, k28DigitsHigh)},
    {"DECIMAL(30,10) negative, even precision", 484, cae_decimal_length(30, 10),
     packed("-12345678901234567890", 30), 4, 3, 44, host_wide_decimal(1, 10, 12345678901234567890ull)},
    {"DATE", 384, 10, "1997-03-05", 7, 2, 20, host_date(97, 2, 5, HOST_DATE_NO_TIME)},
    {"DATE with other separators", 384, 10, "2001/12/31", 7, 2, 20, host_date(101, 11, 31, HOST_DATE_NO_TIME)},
    {"TIME", 388, 8, "10.30.15", 8, 8, 20, host_date(HOST_DATE_NO_DATE, 0, 0, 10, 30, 15)},
    {"TIMESTAMP with microseconds", 392, 26, "1996-02-29-13.45.07.000123", 9, 9, 40,
     host_date(96, 1, 29, 13, 45, 7, 123)},
    {"TIMESTAMP at its limits", 392, 26, "9999-12-31-23.59.59.999999", 9, 9, 40,
     host_date(8099, 11, 31, 23, 59, 59, 999999)},
    {"TIMESTAMP at midnight", 392, 26, "0001-01-01-00.00.00.000000", 9, 9, 40, host_date(-1899, 0, 1, 0)},
};

// The fetched bytes where the client leaves them: the host's buffer, or
// for a timestamp the driver's area.
struct Fetched {
    // `variable` points into this same object, at `indicator` and at the buffer or the timestamp
    // text. A copy would still point at the original, so build it in place and keep it alive
    // through the conversion.
    HostBuffer buffer;
    std::string timestamp;
    int16_t indicator;
    CaeSqlvar variable{};
    Fetched(const ConversionCase& c, int16_t client_indicator)
        : buffer(c.length), timestamp(c.fetched), indicator(client_indicator) {
        variable.sqltype = c.sql_type;
        variable.sqllen = c.sqllen;
        variable.sqlind = &indicator;
        if (c.host_type == IBM_HOST_TIMESTAMP) {
            // The 26 characters stay out of the host's buffer, which therefore keeps its fill
            // bytes until the converter writes the record there.
            variable.sqldata = timestamp.data();
        } else {
            // The client writes no more than the bound buffer holds.
            std::memcpy(buffer.bytes.data(), c.fetched.data(), std::min<size_t>(c.fetched.size(), c.length));
            variable.sqldata = buffer.bytes.data();
        }
    }
};

// The case through one path: what the host reads and its indicator.
struct HostSees {
    std::string bytes;
    int32_t indicator;
    bool guard_intact;
};
// Runs one case and copies out what the host would see. `client_indicator` is what the client
// reports for the value, `cut_row` whether it cut the row.
HostSees convert(const ConversionCase& c, Path path, int16_t client_indicator, bool cut_row) {
    Fetched f(c, client_indicator);
    const char* read_from = f.buffer.bytes.data();
    if (path == Path::list) {
        ColumnEntry e{};
        e.host_type = c.host_type;
        e.type_id = c.type;
        e.length = c.length;
        e.buffer = f.buffer.bytes.data();
        e.indicator = &f.buffer.indicator;
        ibm_convert_list_value(e, f.variable, cut_row);
        // Taken again after the call because the list path may move the entry's pointer: for a
        // VARCHAR the text is read two bytes into the buffer, behind its length word. The array
        // path has no such pointer to follow and is read from the buffer's start.
        read_from = static_cast<const char*>(e.buffer);
    } else {
        HostColumnEntry e{};
        e.host_type = c.host_type;
        // The array entry gets the SQL type itself; `c.type` is handed over on the list path
        // alone.
        e.kind = static_cast<uint16_t>(c.sql_type);
        e.length = c.length;
        e.returned_length = c.returned_length;
        e.value = f.buffer.bytes.data();
        e.indicator = &f.buffer.indicator;
        ibm_convert_host_value(e, f.variable, cut_row);
    }
    // A NULL has no host value to measure by, so the whole buffer is taken and a stray write
    // anywhere in it shows up.
    const size_t n = client_indicator == CAE_INDICATOR_NULL ? static_cast<size_t>(c.length) : c.host.size();
    // The bytes are copied here, before `f` and its buffer go out of scope.
    return {std::string(read_from, n), f.buffer.indicator, f.buffer.guard_intact()};
}

TEST(IbmConvertTest, EveryServerTypeBecomesItsHostValueOnBothPaths) {
    for (const ConversionCase& c : kCases)
        for (Path path : {Path::list, Path::array}) {
            SCOPED_TRACE(std::string(c.what) + (path == Path::list ? " (column list)" : " (host variables)"));
            const HostSees seen = convert(c, path, 0, false);
            EXPECT_EQ(seen.bytes, c.host);
            EXPECT_EQ(seen.indicator, 0);
            EXPECT_TRUE(seen.guard_intact);
        }
}

// A NULL leaves the buffer as it was; a row the client cut gives every
// value the host's length as indicator and is still converted.
TEST(IbmConvertTest, NullAndCutRowsReachTheIndicators) {
    for (const ConversionCase& c : kCases)
        for (Path path : {Path::list, Path::array}) {
            SCOPED_TRACE(std::string(c.what) + (path == Path::list ? " (column list)" : " (host variables)"));
            const HostSees null = convert(c, path, CAE_INDICATOR_NULL, false);
            EXPECT_EQ(null.indicator, -1);
            // Fetched places the bytes even for a NULL, so "untouched" means those bytes followed
            // by fill. The subtraction is unsigned: a case in kCases, timestamps aside, must have
            // `fetched` no longer than `length`. A timestamp never enters the buffer, which is
            // then all fill.
            if (c.host_type != IBM_HOST_TIMESTAMP) EXPECT_EQ(null.bytes, c.fetched + std::string(c.length - c.fetched.size(), kUnset));
            else EXPECT_EQ(null.bytes, std::string(c.length, kUnset));
            const HostSees cut = convert(c, path, 0, true);
            // The indicator is the buffer's size, not the value's: 44 for a DECIMAL whose record
            // is shorter.
            EXPECT_EQ(cut.indicator, c.length);
            EXPECT_EQ(cut.bytes, c.host);
        }
}

// Character values by the path and by what the host bound them as.
TEST(IbmConvertTest, CharacterValuesAreTerminatedWhereTheHostReadsThem) {
    // Each case names its path, because the same VARCHAR ends up at different places: behind its
    // length word on the list path, moved to the buffer's start on the array path.
    struct TextCase {
        ConversionCase c;
        Path path;
    };
    // The trailing blanks are part of a CHAR value and must survive; the terminator goes after
    // them, at offset 5.
    const std::string padded = "abc  ";
    // The roomy buffers hold length word, text and terminator: 2 + 40 + 1 = 43 for VARCHAR(40). In
    // the last two cases a limit beats the length word of 8: SQLLEN 4 leaves "too " in 7 bytes,
    // and a 6-byte variable leaves 6 - 2 = 4 characters. A raw SQLLEN of 40 against 4 bytes puts
    // the terminator at offset 3, giving "abc".
    const std::vector<TextCase> cases = {
        {{"CHAR(5) into a 6-byte buffer", 452, 5, padded, 1, 1, 6, nul(padded)}, Path::list},
        {{"VARCHAR(40): read two bytes into the buffer", 448, 40, varying("hello"), 2, 10, 43, nul("hello")},
         Path::list},
        {{"LONG VARCHAR", 456, 100, varying("long text"), 14, 6, 103, nul("long text")}, Path::list},
        {{"VARCHAR bound as character by its type id", 448, 40, varying("by id"), 1, 10, 43, nul("by id")},
         Path::list},
        {{"VARCHAR(40): moved over its length", 448, 40, varying("hello"), 2, 10, 43, nul("hello")}, Path::array},
        {{"LONG VARCHAR moved", 456, 100, varying("long text"), 14, 6, 103, nul("long text")}, Path::array},
        {{"VARCHAR into a character variable", 448, 40, varying("as text"), 1, 0, 43, nul("as text")},
         Path::array},
        {{"CHAR(5): terminated after the raw SQLLEN", 452, 5, padded, 1, 0, 6, nul(padded), 5}, Path::array},
        {{"CHAR whose raw SQLLEN passes the buffer: terminated at its end", 452, 5, "abcde", 1, 0, 4, nul("abc"),
          40},
         Path::array},
        {{"INTEGER into a character variable: left alone", 496, 4, "\x01\x02\x03\x04", 1, 0, 4, "\x01\x02\x03\x04"},
         Path::array},
        {{"VARCHAR whose length word passes its SQLLEN", 448, 4, varying("too long"), 2, 10, 7, nul("too ")},
         Path::list},
        {{"VARCHAR whose length word passes the variable", 448, 40, varying("too long"), 2, 10, 6, nul("too ")},
         Path::array},
    };
    for (const TextCase& t : cases) {
        SCOPED_TRACE(t.c.what);
        const HostSees seen = convert(t.c, t.path, 0, false);
        EXPECT_EQ(seen.bytes, t.c.host);
        EXPECT_TRUE(seen.guard_intact);
    }
}

// The host chose a buffer too short for the record or the text's frame:
// the fetched bytes stay as they are and nothing is read or written past it.
TEST(IbmConvertTest, BuffersTooShortForTheirValueAreLeftAsFetched) {
    // Apart from the timestamp, whose buffer stays all fill, the expected bytes are the fetched
    // ones. DECIMAL(31,0) packs into 16 bytes, and the one that a 15-byte buffer lacks holds the
    // last digit and the sign, so reading it would run past the end.
    const std::vector<ConversionCase> cases = {
        {"DECIMAL(5,2) into 8 bytes", 484, k52, packed("-12345", 5), 4, 3, 8, packed("-12345", 5)},
        {"DECIMAL(31,0) into 15 bytes", 484, cae_decimal_length(31, 0), packed("+1", 31).substr(0, 15), 4, 3, 15,
         packed("+1", 31).substr(0, 15)},
        {"DATE into 10 bytes", 384, 10, "1997-03-05", 7, 2, 10, "1997-03-05"},
        {"TIME into 8 bytes", 388, 8, "10.30.15", 8, 8, 8, "10.30.15"},
        {"TIMESTAMP into 11 bytes", 392, 26, "1996-02-29-13.45.07.000123", 9, 9, 11, std::string(11, kUnset)},
        {"VARCHAR into 2 bytes", 448, 0, varying(""), 2, 10, 2, varying("")},
    };
    for (const ConversionCase& c : cases)
        for (Path path : {Path::list, Path::array}) {
            // On the list path the text starts after the length word, so two bytes leave no room
            // for a terminator; this expectation holds for that path only.
            if (path == Path::array && c.host_type == IBM_HOST_VARCHAR) continue;
            SCOPED_TRACE(std::string(c.what) + (path == Path::list ? " (column list)" : " (host variables)"));
            const HostSees seen = convert(c, path, 0, false);
            EXPECT_EQ(seen.bytes, c.host);
            EXPECT_TRUE(seen.guard_intact);
        }
}

// The text has its sign first, plus included, and keeps leading zeros up to the precision: -5 as
// DECIMAL(3,1) is "-00.5". A zero is put before the point when every digit is a fraction digit,
// there is no point at scale 0, and the pad nibble of an even precision does not appear.
TEST(IbmConvertTest, PackedDecimalTexts) {
    struct TextCase {
        int precision, scale;
        std::string digits;
        const char* text;
    };
    const std::vector<TextCase> cases = {
        {5, 2, "+12345", "+123.45"}, {5, 2, "-12345", "-123.45"}, {4, 0, "+1234", "+1234"},
        {2, 2, "+12", "+0.12"},      {3, 1, "-5", "-00.5"},      {1, 1, "+7", "+0.7"},
        {6, 5, "+123456", "+1.23456"}, {31, 0, "+1", "+0000000000000000000000000000001"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string bytes = packed(c.digits, c.precision);
        // The 31-digit case alone needs 33 bytes: sign, digits and terminator.
        char text[IBM_PACKED_TEXT_SIZE];
        ibm_packed_decimal_to_text(text, reinterpret_cast<const uint8_t*>(bytes.data()),
                                   cae_decimal_length(c.precision, c.scale));
        EXPECT_STREQ(text, c.text);
    }
}

// Each field ends at its width or at its first non-digit.
TEST(IbmConvertTest, DateAndTimeTextsOfAnotherForm) {
    // One record serves all the calls, so each expectation also shows which fields a call
    // overwrites and which it keeps.
    HostDateTime record{};
    // The month "1x" stops at 1, which is 0 when counted from 0, and the day "0 " stops at 0.
    ibm_parse_date(&record, "2024-1x-0 ", IBM_KIND_DATE);
    EXPECT_EQ(bytes_of(record), host_date(124, 0, 0, HOST_DATE_NO_TIME));
    // Fields sit at fixed columns. The hour "7." stops at 7, the 5 falls in the separator's
    // column, and the minute field begins at the second point and yields 0. The time kind also
    // replaces the date left by the call before.
    ibm_parse_time(&record, "7.5.", IBM_KIND_TIME);
    EXPECT_EQ(bytes_of(record), host_date(HOST_DATE_NO_DATE, 0, 0, 7, 0, 0));
    ibm_parse_date(&record, "1996-02-29-13.45.07.12", IBM_KIND_TIMESTAMP);
    // The timestamp kind keeps the date just parsed. The fraction is taken as a plain number, so
    // "12" is 12 microseconds and not 120000; the zero bytes fill out its six columns.
    ibm_parse_time(&record, "13.45.07.12\0\0\0\0", IBM_KIND_TIMESTAMP);
    EXPECT_EQ(bytes_of(record), host_date(96, 1, 29, 13, 45, 7, 12));
}

}  // namespace
