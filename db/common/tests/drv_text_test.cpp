// The shared text routines: blanks, line ends, names, bounded copies and
// string literals.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/drv_text.h"

namespace {

TEST(DrvText, SkipBlanksStopsAtTheFirstOtherCharacterOrTheEnd) {
    // Blank, tab, CR and LF count as blanks, the vertical tab does not. In the first case four
    // characters are skipped and the blank between x and y is never reached.
    const struct {
        const char* text;
        std::size_t skipped;
    } cases[] = {
        {" \t\r\nx y", 4}, {"x", 0}, {"", 0}, {"   ", 3}, {"\v x", 0}, {"\n\n(", 2},
    };
    for (const auto& c : cases) {
        // The writable copy selects the `char*` overload and the literal the `const char*` one.
        // Both must return a pointer into the text they were given, so addresses are compared.
        std::string text = c.text;
        EXPECT_EQ(drv_skip_blanks(text.data()), text.data() + c.skipped) << '"' << c.text << '"';
        EXPECT_EQ(drv_skip_blanks(c.text), c.text + c.skipped);
    }
    EXPECT_EQ(drv_skip_blanks(static_cast<char*>(nullptr)), nullptr);
    EXPECT_EQ(drv_skip_blanks(static_cast<const char*>(nullptr)), nullptr);
}

TEST(DrvText, TrimLineEndRemovesCrLfAndTabsButNeverTheFirstCharacter) {
    // Trimming runs backwards over CR, LF and tab and halts at anything else, so "ab \n" keeps its
    // blank. It also halts at the first character, which is why "\n\n\n" becomes "\n" and "\r"
    // stays whole.
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"\r", "\r"},        {"ab\r\n", "ab"},    {"ab \n", "ab "},   {"ab\n\r\t", "ab"},
        {"a\tb\t", "a\tb"},  {"\t\t", "\t"},      {"\n\n\n", "\n"},   {"", ""},
        {"ab", "ab"},        {"ab  ", "ab  "},    {"a\r\nb", "a\r\nb"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        drv_trim_line_end(text.data());
        EXPECT_STREQ(text.c_str(), c.trimmed) << '"' << c.text << '"';
    }
    // Nothing to compare here: the call only has to return when given null.
    drv_trim_line_end(nullptr);
}

TEST(DrvText, AppendLiteralDoublesEverySingleQuoteAndNothingElse) {
    // Each quote is doubled on its own, even where the text already holds a pair: two quotes
    // become four. Double quotes and semicolons pass through unchanged.
    const struct {
        const char* text;
        const char* body;
    } cases[] = {
        {"", ""},           {"abc", "abc"},           {"'", "''"},          {"O'Brien", "O''Brien"},
        {"''", "''''"},     {"a'b'c'", "a''b''c''"},  {"\"x\"", "\"x\""},   {"x; DROP TABLE t--'", "x; DROP TABLE t--''"},
    };
    for (const auto& c : cases) {
        // The text already in the string ends in a quote that must stay single, which shows that
        // the routine appends and doubles only what it adds. The caller writes the enclosing
        // quotes.
        std::string sql = "WHERE n = '";
        drv_append_literal(sql, c.text);
        EXPECT_EQ(sql, std::string("WHERE n = '") + c.body) << c.text;
        std::string from_view;
        drv_append_literal(from_view, std::string_view(c.text));
        EXPECT_EQ(from_view, c.body);
    }
    std::string sql = "x";
    drv_append_literal(sql, static_cast<const char*>(nullptr));
    EXPECT_EQ(sql, "x");
}

// Unlike the literal routine, this one writes the enclosing quotes itself. A name that is just one
// double quote therefore gives four: the two delimiters around a doubled one. The dot in "a.b"
// stays inside a single name and single quotes are left alone.
TEST(DrvText, DelimitedNameDoublesEveryDoubleQuoteSoTheNameCannotEndEarly) {
    const struct {
        std::string_view name;
        const char* delimited;
    } cases[] = {
        {"", "\"\""},
        {"EMP", "\"EMP\""},
        {"a.b", "\"a.b\""},
        {"it's", "\"it's\""},
        {"x\"y", "\"x\"\"y\""},
        {"\"", "\"\"\"\""},
        {"t\" ; DROP TABLE u --", "\"t\"\" ; DROP TABLE u --\""},
    };
    for (const auto& c : cases) {
        std::string sql = "FROM ";
        drv_append_delimited_name(sql, c.name);
        EXPECT_EQ(sql, std::string("FROM ") + c.delimited) << c.name;
    }
}

TEST(DrvText, EqualIgnoringCaseFoldsLettersOnlyAndNullEqualsNothing) {
    EXPECT_TRUE(drv_equal_ignoring_case("PUBLIC", "public"));
    EXPECT_TRUE(drv_equal_ignoring_case("Sys", "sYS"));
    EXPECT_TRUE(drv_equal_ignoring_case("", ""));
    EXPECT_FALSE(drv_equal_ignoring_case("sys", "system"));
    EXPECT_FALSE(drv_equal_ignoring_case("a_b", "a-b"));
    // Null is not taken for an empty text, and two nulls are not equal either, so a true answer
    // means that both pointers were set.
    EXPECT_FALSE(drv_equal_ignoring_case(nullptr, ""));
    EXPECT_FALSE(drv_equal_ignoring_case("", nullptr));
    EXPECT_FALSE(drv_equal_ignoring_case(nullptr, nullptr));
}

// The second argument sets how much is compared: an empty word matches, a text shorter than the
// word does not, and leading blanks are not skipped first.
TEST(DrvText, StartsWithIgnoringCaseComparesOnlyTheWordsLength) {
    EXPECT_TRUE(drv_starts_with_ignoring_case("SELECT * FROM t", "select"));
    EXPECT_TRUE(drv_starts_with_ignoring_case("alter user x identified by y", "ALTER USER"));
    EXPECT_TRUE(drv_starts_with_ignoring_case("To_Date('1', 'x')", "to_date("));
    EXPECT_TRUE(drv_starts_with_ignoring_case("abc", ""));
    EXPECT_FALSE(drv_starts_with_ignoring_case("sel", "select"));
    EXPECT_FALSE(drv_starts_with_ignoring_case(" select", "select"));
    EXPECT_FALSE(drv_starts_with_ignoring_case("to-date(", "to_date("));
}

TEST(DrvText, BareNameIsTheTextAfterTheLastDot) {
    // With several dots the last one counts, so "a.b.c" gives "c"; a name ending in a dot gives an
    // empty text and not the owner.
    const struct {
        const char* name;
        const char* bare;
    } cases[] = {
        {"scott.emp", "emp"}, {"emp", "emp"}, {"a.b.c", "c"}, {"owner.", ""}, {".x", "x"}, {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(drv_bare_name(c.name), c.bare) << c.name;
        EXPECT_EQ(drv_bare_name(std::string_view(c.name)), c.bare) << c.name;
    }
    // A null name gives an empty string rather than null, so the result can be read without a
    // check.
    EXPECT_STREQ(drv_bare_name(static_cast<const char*>(nullptr)), "");
}

TEST(DrvText, CopyBoundedCutsToTheFieldAndAlwaysEndsWithNul) {
    char field[5];
    // Filling the field with X leaves no NUL in it, so the one that ends "abcd" must come from the
    // copy: four characters and the NUL fill the five bytes.
    std::memset(field, 'X', sizeof field);
    drv_copy_bounded(field, sizeof field, "abcdefgh");
    EXPECT_STREQ(field, "abcd");
    drv_copy_bounded(field, sizeof field, std::string_view("xy"));
    EXPECT_STREQ(field, "xy");
    // A null source empties the field instead of leaving the earlier "xy" in it.
    drv_copy_bounded(field, sizeof field, static_cast<const char*>(nullptr));
    EXPECT_STREQ(field, "");
    // A source that is a full field without its NUL is read no further than the target holds.
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    char narrow[3];
    drv_copy_bounded(narrow, sizeof narrow, unterminated);
    EXPECT_STREQ(narrow, "ab");
}

// The size bounds the search for the NUL: the bytes after it in the first field are ignored, the
// second field has none and is taken whole, and a size of 0 gives an empty text.
TEST(DrvText, FieldTextStopsAtTheNulOrTheFieldsEnd) {
    const char terminated[6] = {'a', 'b', '\0', 'c', 'd', 'e'};
    const char full[3] = {'x', 'y', 'z'};
    EXPECT_EQ(drv_field_text(terminated, sizeof terminated), "ab");
    EXPECT_EQ(drv_field_text(full, sizeof full), "xyz");
    EXPECT_EQ(drv_field_text(full, 0), "");
}

TEST(DrvText, TrimTrailingBlanksLeavesOtherWhiteSpace) {
    EXPECT_EQ(drv_trim_trailing_blanks("ab   "), "ab");
    EXPECT_EQ(drv_trim_trailing_blanks("  ab"), "  ab");
    // The blank after the tab is removed and the tab then stops the trimming.
    EXPECT_EQ(drv_trim_trailing_blanks("ab\t "), "ab\t");
    EXPECT_EQ(drv_trim_trailing_blanks("   "), "");
}

// A field of a fixed-width text ends at its width or at its first non-digit.
TEST(DrvText, DigitsValueReadsOneFieldOfItsWidth) {
    // The arguments are offset and width. Offset 5 holds "02", which reads as 2; offset 4 is the
    // hyphen, so no digit is read and the value is 0; at 11 the x ends the field after 7; 13 is
    // the NUL.
    const char text[] = "1996-02-29 7x";
    EXPECT_EQ(drv_digits_value(text, 0, 4), 1996);
    EXPECT_EQ(drv_digits_value(text, 0, 2), 19);
    EXPECT_EQ(drv_digits_value(text, 5, 2), 2);
    EXPECT_EQ(drv_digits_value(text, 4, 3), 0);
    EXPECT_EQ(drv_digits_value(text, 11, 2), 7);
    EXPECT_EQ(drv_digits_value(text, 13, 5), 0);
    // A field past the text's end reads nothing beyond it.
    const std::vector<char> short_text = {'1', '2', '\0'};
    // Offset 5 lies outside these three bytes, so the NUL has to be noticed on the way to the
    // field, before anything there is read.
    EXPECT_EQ(drv_digits_value(short_text.data(), 5, 2), 0);
}

}  // namespace
