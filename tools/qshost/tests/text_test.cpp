// The texts qshost compares and prints: where two texts part, a diff by
// lines, the nearest name, numbered addresses.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/qshost/text.h"

namespace {

using namespace qshost_tool;

TEST(Text, FirstDifferenceNamesTheCharacterOrTheTextThatEnds) {
    // The first argument is the wanted text, the second the text got. Positions count from 1:
    // "SELECT " fills seven, so the digits part at 8.
    EXPECT_EQ(first_difference("SELECT 1", "SELECT 2"), "first difference at character 8");
    // When one text is the start of the other, the position is one past the shorter: 6 + 1 = 7.
    EXPECT_EQ(first_difference("SELECT", "SELECT 1"), "first difference at character 7 (the wanted text ends there)");
    EXPECT_EQ(first_difference("SELECT 1", "SELECT"), "first difference at character 7 (the text got ends there)");
    EXPECT_EQ(first_difference("x", ""), "first difference at character 1 (the text got ends there)");
}

TEST(Text, LineDiffKeepsTheCommonLinesAndMarksTheRest) {
    EXPECT_EQ(line_diff("a\nb\nc\n", "a\nb\nc\n"), "");
    EXPECT_EQ(line_diff("a\nb\nc\n", "a\nx\nc\n"), " a\n-b\n+x\n c\n");
    // Pure insertions must leave "c" a common line; comparing line by line at equal positions
    // would mark it as changed.
    EXPECT_EQ(line_diff("a\nc\n", "a\nb\nc\nd\n"), " a\n+b\n c\n+d\n");
    EXPECT_EQ(line_diff("a\nb\n", ""), "-a\n-b\n");
    // A missing last line end is no difference of the lines.
    EXPECT_EQ(line_diff("a\nb", "a\nb\n"), "");
}

TEST(Text, TheNearestNameIsOnlyASlipOfTheKeys) {
    const std::vector<std::string> names = {"LOGIN", "COMMIT", "CONNECT", "server_name"};
    EXPECT_EQ(nearest_name("LOGN", names), "LOGIN");
    // Case must not count as a slip, or all five letters would differ.
    EXPECT_EQ(nearest_name("login", names), "LOGIN");
    EXPECT_EQ(nearest_name("COMMTI", names), "COMMIT");  // two letters swapped
    EXPECT_EQ(nearest_name("server_nmae", names), "server_name");
    EXPECT_EQ(nearest_name("ROLLBACK", names), "");
    EXPECT_EQ(nearest_name("X", names), "");
    // The leading space lets the hint be appended straight to a message, and no match adds
    // nothing.
    EXPECT_EQ(did_you_mean("CONECT", names), " (did you mean CONNECT?)");
    EXPECT_EQ(did_you_mean("zzz", names), "");
}

TEST(Text, AddressesAreNumberedInTheOrderTheyFirstShow) {
    PointerNames pointers;
    EXPECT_EQ(pointers(0x57C65770u), "<ptr 1>");
    // Small numbers and -1 print as signed decimals and use up no number, so the next address is
    // still 2.
    EXPECT_EQ(pointers(30), "30");
    EXPECT_EQ(pointers(0xFFFFFFFFu), "-1");
    EXPECT_EQ(pointers(0x568D94B0u), "<ptr 2>");
    EXPECT_EQ(pointers(0x57C65770u), "<ptr 1>");
}

}  // namespace
