// Texts to numbers, and host decimals both ways.
#include <string>

#include "platform/host/tests/host_test_support.h"

namespace {

TEST(HostNumbers, IntegersStopAtTheFirstNonDigitAndWrap) {
    // Blanks may come before the sign but not after it, so "- 5" has no digits and gives 0. Values
    // too large keep their low bits: "32768" is -32768 in 16 bits, "65537" is 65537 - 65536 = 1,
    // and "2147483647" is 0x7FFFFFFF, whose low half 0xFFFF reads as -1. "4294967297" is 2^32 + 1
    // and gives 1 in both widths.
    const struct {
        const char* text;
        int16_t as_int;
        int32_t as_long;
    } cases[] = {
        {"1995-3-7", 1995, 1995},
        {"  42", 42, 42},
        {"-17abc", -17, -17},
        {"+8", 8, 8},
        {"", 0, 0},
        {"x12", 0, 0},
        {"- 5", 0, 0},
        {"32767", 32767, 32767},
        {"32768", -32768, 32768},
        {"65537", 1, 65537},
        {"2147483647", -1, 2147483647},
        {"2147483648", 0, INT32_MIN},
        {"-2147483648", 0, INT32_MIN},
        {"4294967297", 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host_str_to_int(c.text), c.as_int) << c.text;
        EXPECT_EQ(host_str_to_long(c.text), c.as_long) << c.text;
    }
    // A null text counts as one without digits.
    EXPECT_EQ(host_str_to_int(nullptr), 0);
    EXPECT_EQ(host_str_to_long(nullptr), 0);
}

TEST(HostNumbers, DoubleReadsAtMostFortyFourCharacters) {
    EXPECT_DOUBLE_EQ(host_str_to_double("3.25"), 3.25);
    EXPECT_DOUBLE_EQ(host_str_to_double(" -1e3x"), -1000.0);
    // The 1 and 43 zeros fill the 44 characters, which makes 1e43. Had the final 5 been read too,
    // the value would be ten times as large.
    const std::string long_text = "1" + std::string(43, '0') + "5";  // the 45th digit is not read
    EXPECT_DOUBLE_EQ(host_str_to_double(long_text.c_str()), 1e43);
    EXPECT_DOUBLE_EQ(host_str_to_double(nullptr), 0.0);
}

TEST(HostNumbers, TrimRightRemovesOnlyTrailingCharacters) {
    char text[] = "  name   ";
    host_str_trim_right(text, ' ');
    EXPECT_STREQ(text, "  name");
    // Nothing but the character to remove: the scan has to stop at the start of the text and leave
    // it empty.
    char all[] = "xxx";
    host_str_trim_right(all, 'x');
    EXPECT_STREQ(all, "");
}

TEST(HostNumbers, PadTextWritesOnlyTheBlanks) {
    char text[] = "abcdefgh";
    // Three blanks replace c, d and e, and no terminator is written. A NUL after them would end
    // the text at "ab   " and lose "fgh".
    host_pad_text(text + 2, 3);
    EXPECT_STREQ(text, "ab   fgh");
    host_pad_text(text, 0);
    EXPECT_STREQ(text, "ab   fgh");
}

// One decimal with the fields expected in it. m0 is the lowest 32 bits of the magnitude, m1 the
// middle and m2 the highest, so the value is (m0 + m1 * 2^32 + m2 * 2^64) / 10^scale, negative
// when sign is 1. "123.45" is 12345 with scale 2, and 4294967296 is m1 = 1 alone.
struct DecimalCase {
    const char* text;
    uint16_t sign;
    uint16_t scale;
    uint32_t m0, m1, m2;
    const char* back;  // host_decimal_to_text of the result
};

TEST(HostNumbers, DecimalFromText) {
    // back differs from text where the reading normalizes: blanks, a plus sign and leading zeros
    // go, while trailing fraction zeros stay because the scale counts them. "0012.500" becomes
    // 12500 with scale 3 and is written as "12.500".
    const DecimalCase cases[] = {
        {"123.45", 0, 2, 12345, 0, 0, "123.45"},
        {"-0.05", 1, 2, 5, 0, 0, "-0.05"},
        {"  +7", 0, 0, 7, 0, 0, "7"},
        {"-0.00", 0, 2, 0, 0, 0, "0.00"},  // no negative zero
        {"0012.500", 0, 3, 12500, 0, 0, "12.500"},
        {".5", 0, 1, 5, 0, 0, "0.5"},
        {"5.", 0, 0, 5, 0, 0, "5"},
        {"42  ", 0, 0, 42, 0, 0, "42"},
        {"4294967296", 0, 0, 0, 1, 0, "4294967296"},
        {"18446744073709551616", 0, 0, 0, 0, 1, "18446744073709551616"},
        {"-9999999999999999999999999999", 1, 0, 0x0FFFFFFF, 0x3E250261, 0x204FCE5E, "-9999999999999999999999999999"},
        // 28 significant digits at most: extra fraction digits are cut.
        {"1234567890123456789012345678.9", 0, 0, 0xBE38F34E, 0x6D797A91, 0x03FD35EB, "1234567890123456789012345678"},
        {"0.00000000000000000000000000012", 0, 28, 1, 0, 0, "0.0000000000000000000000000001"},
        // Too many integer digits: 28 nines.
        {"12345678901234567890123456789", 0, 0, 0x0FFFFFFF, 0x3E250261, 0x204FCE5E, "9999999999999999999999999999"},
        // Not a decimal: zero.
        {"", 0, 0, 0, 0, 0, "0"},
        {"-", 0, 0, 0, 0, 0, "0"},
        {".", 0, 0, 0, 0, 0, "0"},
        {"1.2.3", 0, 0, 0, 0, 0, "0"},
        {"12abc", 0, 0, 0, 0, 0, "0"},
        {"1e5", 0, 0, 0, 0, 0, "0"},
        {"$12", 0, 0, 0, 0, 0, "0"},
    };
    for (const DecimalCase& c : cases) {
        HostDecimal d;
        // Filled with a pattern so that a field the conversion forgets to write shows up, above
        // all in the rows that expect zeros.
        std::memset(&d, 0x5A, sizeof d);
        host_decimal_from_text(&d, c.text);
        EXPECT_EQ(at<uint16_t>(&d, 0), c.sign) << c.text;
        EXPECT_EQ(at<uint16_t>(&d, 2), c.scale) << c.text;
        EXPECT_EQ(at<uint32_t>(&d, 4), c.m0) << c.text;
        EXPECT_EQ(at<uint32_t>(&d, 8), c.m1) << c.text;
        EXPECT_EQ(at<uint32_t>(&d, 12), c.m2) << c.text;
        char out[45];
        host_decimal_to_text(out, &d);
        EXPECT_STREQ(out, c.back) << c.text;
    }
}

TEST(HostNumbers, DecimalToTextWritesTheScaleWithLeadingZeros) {
    // These magnitudes are set directly, so they can exceed what a text can give: all 96 bits set
    // is a number of 29 digits, while reading from text stops at 28. A zero is written without its
    // sign but with its scale, so scale 4 gives "0.0000". Magnitude 5 with scale 2 needs a
    // filled-in zero and becomes "0.05".
    const struct {
        uint16_t sign, scale;
        uint32_t m0, m1, m2;
        const char* text;
    } cases[] = {
        {0, 2, 5, 0, 0, "0.05"},
        {1, 3, 1, 0, 0, "-0.001"},
        {0, 0, 0, 0, 0, "0"},
        {1, 0, 0, 0, 0, "0"},
        {0, 4, 0, 0, 0, "0.0000"},
        {1, 2, 123456, 0, 0, "-1234.56"},
        {0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, "79228162514264337593543950335"},
        {1, 28, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, "-7.9228162514264337593543950335"},
        {0, 29, 1, 0, 0, "0"},  // scale beyond 28: not a decimal
    };
    for (const auto& c : cases) {
        HostDecimal d;
        put<uint16_t>(&d, 0, c.sign);
        put<uint16_t>(&d, 2, c.scale);
        put<uint32_t>(&d, 4, c.m0);
        put<uint32_t>(&d, 8, c.m1);
        put<uint32_t>(&d, 12, c.m2);
        char out[45];
        // The x filling makes a missing terminator visible as extra characters after the text.
        std::memset(out, 'x', sizeof out);
        host_decimal_to_text(out, &d);
        EXPECT_STREQ(out, c.text);
    }
}

}  // namespace

// "[General]" writes the shortest text that reads back as the same double,
// cut to the output's size; other formats do not compile.
class HostNumberFormat : public HostTest {};

TEST_F(HostNumberFormat, GeneralWritesTheShortestTextOfTheSameValue) {
    // The work area carries the prepared format from host_format_prepare_number to each
    // host_format_number call, so one preparation serves all the rows.
    unsigned char work[512] = {};
    ASSERT_EQ(host_format_prepare_number(work, "[GENERAL]", sizeof work), 0);
    // The size includes the terminator: with 4, the text "123456" is cut to "123", not refused.
    // 0.1 + 0.2 takes 17 digits because "0.3" would read back as a different double.
    const struct {
        double value;
        uint16_t size;
        const char* text;
    } cases[] = {
        {2.5, 100, "2.5"},       {-0.1, 100, "-0.1"},   {100, 100, "100"},
        {1e21, 100, "1e+21"},    {0.1 + 0.2, 100, "0.30000000000000004"},
        {1.0 / 3, 100, "0.3333333333333333"},          {123456.0, 4, "123"},
        {0, 100, "0"},
    };
    for (const auto& c : cases) {
        char out[100];
        std::memset(out, 'x', sizeof out);
        host_format_number(out, c.size, work, c.value, 0);
        EXPECT_STREQ(out, c.text) << c.value;
    }
}

TEST_F(HostNumberFormat, OnlyTheGeneralFormatCompiles) {
    unsigned char work[512] = {};
    // The answers tell the cases apart: 0 for prepared, 1 for a format that does not compile, 2
    // for a work area that is too small, 3 for a null pointer.
    EXPECT_EQ(host_format_prepare_number(work, "[general]", sizeof work), 0);
    EXPECT_EQ(host_format_prepare_number(work, "#,##0.00", sizeof work), 1);
    EXPECT_EQ(host_format_prepare_number(work, "[General]", 1), 2);
    EXPECT_EQ(host_format_prepare_number(nullptr, "[General]", sizeof work), 3);
    EXPECT_EQ(host_format_prepare_number(work, nullptr, sizeof work), 3);
    // The refused format left nothing a write could use.
    EXPECT_EQ(host_format_prepare_number(work, "0%", sizeof work), 1);
    char out[16] = "old";
    // The work area held a valid format from the first call of this test, so the refusals must
    // have invalidated it. The write then empties the old text and counts as one misuse.
    host_format_number(out, sizeof out, work, 2.5, 0);
    EXPECT_STREQ(out, "");
    expected_misuse_ = 1;
}
