// wsprintf, the comparisons and ANSI case, as Windows 3.1 behaves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win16/windows.h"

namespace {

// Checks the text calls against tables of expected results: wsprintf, the comparisons lstrcmp and
// lstrcmpi, ANSI case conversion and AnsiNext. These tests need neither a fixture nor a reset, as
// each works on its own buffers and literals. Formatting is run through the FMT macro, which also
// compares the returned length with the text written, and the results are then compared row by
// row.
struct FormatCase {
    const char* expected;
    // Holds its own copy, because the buffer FMT writes to is gone when its lambda returns.
    std::string actual;
};

// A macro, not a function, so that wsprintf receives the arguments exactly
// as a caller pushes them.  Also checks the answer is the length written.
#define FMT(...)                                            \
    [&] {                                                   \
        char buffer[1100];                                  \
        int n = wsprintf(buffer, __VA_ARGS__);              \
        EXPECT_EQ(n, static_cast<int>(std::strlen(buffer))); \
        return std::string(buffer);                         \
    }()

TEST(Wsprintf, FormsTheDriversUse) {
    const char* null_text = nullptr;
    // Precision is the most characters taken from a string but the fewest digits of a number: %.5s
    // cuts abcdefghij to abcde, while %5.3d makes 005 of 5 and then pads it to width 5. Neither
    // width nor precision cuts a number, so 1234 stays whole under %03.3u. The minus flag
    // overrides the zero flag, so %-05d pads with blanks on the right.
    const FormatCase cases[] = {
        {"plain text", FMT("plain text")},
        {"name=EMP.", FMT("name=%s.", "EMP")},
        {"(abcde)", FMT("(%.5s)", "abcdefghij")},
        {"(ab)", FMT("(%.5s)", "ab")},
        {"[  abc]", FMT("[%5s]", "abc")},
        {"[abc  ]", FMT("[%-5s]", "abc")},
        {"(null)", FMT("%s", null_text)},
        {" :1,:2", FMT("%c:%d%c:%d", ' ', 1, ',', 2)},
        {"-42 17 65535", FMT("%d %i %u", -42, 17, 65535)},
        {"ff FF 0", FMT("%x %X %x", 255, 255, 0)},
        {"-100000 100000 4294967295", FMT("%ld %li %lu", -100000L, 100000L, 4294967295UL)},
        {"1a2b DEADBEEF", FMT("%lx %lX", 0x1A2BUL, 0xDEADBEEFUL)},
        {"qs1a2b7", FMT("%s%lx%lx", "qs", 0x1A2BUL, 7UL)},
        {"07/04/1999", FMT("%02d/%02d/%04d", 7, 4, 1999)},
        {"@P004", FMT("@P%03.3u", 4)},
        {"@P1234", FMT("@P%03.3u", 1234)},
        {"00042", FMT("%5.5lu", 42UL)},
        {"00042", FMT("%05.5lu", 42UL)},
        {"000123", FMT("%06.6lu", 123UL)},
        {"007", FMT("%03.3lu", 7UL)},
        {"05", FMT("%.2u", 5)},
        {"  005", FMT("%5.3d", 5)},
        {" -005", FMT("%5.3d", -5)},
        {"-0005", FMT("%05d", -5)},
        {"42   |", FMT("%-05d|", 42)},
        {"100%", FMT("%d%%", 100)},
        {"Requested result set number 3 not found", FMT("Requested result set number %u not found", 3)},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// Win16 pushes %d %i %u %x %c arguments as 16-bit words.
TEST(Wsprintf, ShortFormsReadOnlyTheLow16Bits) {
    // 0x12345 keeps 0x2345, which is 9029, and 0x8000 has only the sign bit set, which gives
    // -32768. For %c the low byte of 0x141 is 0x41, the letter A. The l forms read 32 bits, so -1L
    // under %lu is 4294967295.
    const FormatCase cases[] = {
        {"65535", FMT("%u", -1)},
        {"9029", FMT("%d", 0x12345)},
        {"-1", FMT("%d", 0xFFFF)},
        {"-32768", FMT("%i", 0x8000)},
        {"ffff", FMT("%x", -1)},
        {"1", FMT("%u", 0x10001)},
        {"A", FMT("%c", 0x141)},
        {"-1 4294967295", FMT("%ld %lu", -1L, -1L)},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(Wsprintf, OutputStopsAt1024Characters) {
    std::string long_text(2000, 'x');
    // Larger than the 2004 characters asked for, so output that ran past the limit would stay
    // inside the array and be caught by the checks.
    static char buffer[4096];
    // Index 1024 is for the NUL, so 1025 is the first byte that must stay untouched.
    buffer[1025] = '#';
    // The first argument alone passes the limit, so nothing of the second may appear.
    int n = wsprintf(buffer, "%s%s", long_text.c_str(), "tail");
    EXPECT_EQ(n, 1024);
    EXPECT_EQ(buffer[1024], '\0');
    EXPECT_EQ(buffer[1025], '#');
    EXPECT_EQ(std::string(buffer), std::string(1024, 'x'));
}

TEST(Lstrcmp, ComparesBytesForOrderAndEquality) {
    EXPECT_EQ(lstrcmp("CHAR", "CHAR"), 0);
    EXPECT_NE(lstrcmp("CHAR", "char"), 0);
    EXPECT_LT(lstrcmp("ABC", "ABD"), 0);
    // When one text is the beginning of the other, the longer one sorts higher.
    EXPECT_GT(lstrcmp("ABCD", "ABC"), 0);
    EXPECT_LT(lstrcmp("abc", "\xE9t\xE9"), 0);  // bytes above 0x7F sort high
}

TEST(Lstrcmpi, IgnoresCaseOfAnsiLetters) {
    struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"Oracle", "ORACLE", 0},
        {"dbo", "DBO", 0},
        {"\xC9t\xC9", "\xE9t\xE9", 0},  // accented E
        {"abc", "ABD", -1},
        {"abcd", "ABC", 1},
        {"", "", 0},
        {"a", "", 1},
    };
    for (const auto& c : cases) {
        int r = lstrcmpi(c.a, c.b);
        // Only the sign of the answer is checked, so it is reduced to -1, 0 or 1 before comparing.
        int sign = r < 0 ? -1 : r > 0 ? 1 : 0;
        EXPECT_EQ(sign, c.sign) << c.a << " vs " << c.b;
    }
    // Both pairs here differ by 0x20, just like a capital and its small letter, so folding case by
    // that offset over the whole accented range would wrongly make them equal.
    EXPECT_NE(lstrcmpi("\xD7", "\xF7"), 0);  // multiplication and division signs are not letters
    EXPECT_NE(lstrcmpi("\xFF", "\xDF"), 0);  // y-diaeresis has no single-byte capital
}

TEST(AnsiCase, ConvertsInPlaceAndReturnsTheText) {
    // Every byte once: ASCII letters, the accented range and what must stay.
    struct {
        // Unsigned, so that values such as 0xE0 compare and print as positive numbers. Letters
        // from 0xE0 to 0xFE pair with 0xC0 to 0xDE, except that 0xF7 and 0xD7 stay as they are.
        unsigned char in, upper, lower;
    } cases[] = {
        {'a', 'A', 'a'}, {'z', 'Z', 'z'}, {'A', 'A', 'a'}, {'Z', 'Z', 'z'}, {'0', '0', '0'}, {'_', '_', '_'},
        {0xE0, 0xC0, 0xE0}, {0xFE, 0xDE, 0xFE}, {0xC0, 0xC0, 0xE0}, {0xDE, 0xDE, 0xFE},
        {0xF7, 0xF7, 0xF7}, {0xD7, 0xD7, 0xD7}, {0xFF, 0xFF, 0xFF}, {0xDF, 0xDF, 0xDF}, {0xBF, 0xBF, 0xBF},
    };
    for (const auto& c : cases) {
        char text[2] = {static_cast<char>(c.in), 0};
        // On char pointers EXPECT_EQ compares addresses, so this checks that the same buffer comes
        // back; the next line checks its content.
        EXPECT_EQ(AnsiUpper(text), text);
        EXPECT_EQ(static_cast<unsigned char>(text[0]), c.upper) << int(c.in);
        // The call above changed the text in place, so the input is put back before lowering.
        text[0] = static_cast<char>(c.in);
        EXPECT_EQ(AnsiLower(text), text);
        EXPECT_EQ(static_cast<unsigned char>(text[0]), c.lower) << int(c.in);
    }
    char name[] = "scott.Emp_1";
    AnsiUpper(name);
    EXPECT_STREQ(name, "SCOTT.EMP_1");
    // Starts from the raised text, so the capital E of the first spelling does not return.
    AnsiLower(name);
    EXPECT_STREQ(name, "scott.emp_1");
}

TEST(AnsiNext, StepsOneCharacterAndStopsAtTheEnd) {
    const char text[] = "ab";
    EXPECT_EQ(AnsiNext(text), text + 1);
    EXPECT_EQ(AnsiNext(text + 1), text + 2);
    // This is the address of the NUL: the call stays there, so a loop of AnsiNext cannot run past
    // the end.
    EXPECT_EQ(AnsiNext(text + 2), text + 2);
}

}  // namespace
