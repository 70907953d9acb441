// The shared key functions and the line splitter of the view texts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/drv_keys.h"
#include "db/common/host_services.h"

namespace {

// ---- drv_key_self, drv_append_lines ----

TEST(DrvKeySelf, FilesItemsUnderTheTextTheyBeginWith) {
    HostPool* pool = host_pool_create(0);
    KeyTable* table = host_keytable_create(0x103, drv_key_self, 1, 0, pool, 0);
    // The first and third items hold equal text at different addresses, so the pointer comparisons
    // below tell which of the two was found.
    char first[16] = "EMPNO", second[16] = "ENAME", again[16] = "EMPNO";
    for (char* item : {first, second, again}) host_keytable_insert(table, item);
    EXPECT_EQ(host_keytable_find(table, "EMPNO"), first);
    // find_next carries on from the find just before it, so the order of these calls matters.
    // Items with an equal key come back in the order they were inserted.
    EXPECT_EQ(host_keytable_find_next(table, "EMPNO"), again);
    EXPECT_EQ(host_keytable_find(table, "ENAME"), second);
    EXPECT_EQ(host_keytable_find(table, "empno"), nullptr);
    // The table was created on the pool, so it goes first.
    host_keytable_destroy(table);
    host_pool_destroy(pool);
    // A null item is given key 0 and is not read.
    EXPECT_EQ(drv_key_self(nullptr), 0u);
}

// Sizes, fills and reads back one text, checking that the announced size is the written length
// plus the NUL: "a\nb" becomes "a\r\nb\r\n", 6 characters, size 7.
std::string lines_of(const std::string& source, DrvLineEnds ends = DrvLineEnds::cr_while_one_is_left) {
    std::vector<char> out(drv_append_lines_size(source.c_str(), ends) + 8, '#');
    drv_append_lines(source.c_str(), out.data(), ends);
    EXPECT_EQ(std::string(out.data()).size() + 1, drv_append_lines_size(source.c_str(), ends)) << source;
    return out.data();
}

// In "a\r\nb\nc" the first cut is at the CR and takes its LF along. No CR is left in "b\nc", so
// the LF cuts there.
TEST(DrvAppendLines, EndsEveryLineWithCrLfCuttingAtCrsWhileOneIsLeft) {
    const struct {
        const char* source;
        const char* lines;
    } cases[] = {
        {"a\r\nb\nc", "a\r\nb\r\nc\r\n"},
        {"a\nb\r\nc", "a\nb\r\nc\r\n"},  // the LF stays in the line: a CR follows it
        {"a\nb", "a\r\nb\r\n"},
        {"a\r", "a\r\n\r\n"},
        {"a\r\n", "a\r\n\r\n"},
        {"a\r\rb", "a\r\n\r\nb\r\n"},
        {"a\n\r\n", "a\n\r\n\r\n"},
        {"select *\nfrom emp", "select *\r\nfrom emp\r\n"},
        {"", "\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(lines_of(c.source), c.lines) << '"' << c.source << '"';
}

TEST(DrvAppendLines, EndsALineAtEveryCrLfOrCrLfWhenAskedTo) {
    const struct {
        const char* source;
        const char* lines;
    } cases[] = {
        {"a\r\nb\nc", "a\r\nb\r\nc\r\n"},
        {"a\nb\r\nc", "a\r\nb\r\nc\r\n"},
        {"a\rb\n\rc", "a\r\nb\r\n\r\nc\r\n"},  // LF then CR: two line ends
        {"a\r", "a\r\n\r\n"},
        {"a\n\n", "a\r\n\r\n\r\n"},
        {"", "\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(lines_of(c.source, DrvLineEnds::any), c.lines) << '"' << c.source << '"';
    // 3000 LFs bound 3001 empty lines of two bytes each, and the NUL makes 6003.
    EXPECT_EQ(drv_append_lines_size(std::string(3000, '\n').c_str(), DrvLineEnds::any), 2 * 3001 + 1u);
}

TEST(DrvAppendLines, LeavesTheSourceAndSizesTextsWithManyLineEnds) {
    std::string source(3000, '\n');  // 3000 bare LFs: 3001 lines, 3001 added bytes
    const std::string copy = source;
    EXPECT_EQ(drv_append_lines_size(source.c_str()), 2 * 3001 + 1u);
    // No spare bytes here: the announced size has to suffice, with the NUL in the last byte.
    std::vector<char> out(drv_append_lines_size(source.c_str()));
    drv_append_lines(source.c_str(), out.data());
    EXPECT_EQ(out.back(), '\0');
    EXPECT_EQ(source, copy);
    EXPECT_EQ(lines_of(std::string()), "\r\n");
    // Null is sized like an empty text: CR, LF and NUL.
    EXPECT_EQ(drv_append_lines_size(nullptr), 3u);
}

}  // namespace
