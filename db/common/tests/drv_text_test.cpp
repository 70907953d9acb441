// The shared text routines: skipping blanks and trimming line ends.
#include <string>

#include <gtest/gtest.h>

#include "db/common/drv_text.h"

namespace {

TEST(DrvText, SkipBlanksStopsAtTheFirstOtherCharacterOrTheEnd) {
    const struct {
        const char* text;
        std::size_t skipped;
    } cases[] = {
        {" \t\r\nx y", 4}, {"x", 0}, {"", 0}, {"   ", 3}, {"\v x", 0}, {"\n\n(", 2},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(drv_skip_blanks(text.data()), text.data() + c.skipped) << '"' << c.text << '"';
        EXPECT_EQ(drv_skip_blanks(c.text), c.text + c.skipped);
    }
    EXPECT_EQ(drv_skip_blanks(static_cast<char*>(nullptr)), nullptr);
    EXPECT_EQ(drv_skip_blanks(static_cast<const char*>(nullptr)), nullptr);
}

TEST(DrvText, TrimLineEndRemovesCrLfAndTabsButNeverTheFirstCharacter) {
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
    drv_trim_line_end(nullptr);
}

}  // namespace
