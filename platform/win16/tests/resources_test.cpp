// String tables per module, found by instance handle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win16/win16_control.h"

namespace {

// Checks that LoadString finds a text by instance handle and id, cuts it to the caller's size and
// answers the characters copied without the NUL. Two small modules are registered before each test
// and unregistered after it. Both define id 101 with different texts, so a lookup in the wrong
// module's table shows at once. Each string table ends with an entry of id 0 and null text.
const win16::StringResource first_strings[] = {
    {101, "Oracle"},
    {102, "Line one\nLine two"},
    {78, "Not Enough memory"},
    {0, nullptr},
};
const win16::StringResource second_strings[] = {
    {101, "SQL Server"},
    {0, nullptr},
};
const win16::ExportEntry no_exports[] = {{nullptr, 0}};
// Registration keeps the address, which module_resources later hands back, so these objects must
// outlive it; at namespace scope they do.
const win16::ModuleResources first_module = {"FIRST", first_strings, no_exports, 4096};
const win16::ModuleResources second_module = {"SECOND", second_strings, no_exports, 4096};

class LoadStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        first = win16::register_module(&first_module);
        second = win16::register_module(&second_module);
        // A fatal failure in SetUp skips the test body, so no test runs with a zero or shared
        // handle. TearDown still runs.
        ASSERT_NE(first, 0);
        ASSERT_NE(second, 0);
        ASSERT_NE(first, second);
    }
    void TearDown() override {
        win16::unregister_module(first);
        // One test has already unregistered this module itself, so a handle that is no longer
        // registered must be accepted here.
        win16::unregister_module(second);
    }
    HINSTANCE first = 0;
    HINSTANCE second = 0;
};

TEST_F(LoadStringTest, CopiesAtMostSizeMinusOneAndTheNul) {
    // Oracle needs size 7 for its six characters and the NUL. The newline in string 102 counts as
    // one character, 8 + 1 + 8 = 17.
    struct {
        UINT id;
        int size;
        int copied;
        const char* text;
    } cases[] = {
        {101, 255, 6, "Oracle"},
        {101, 7, 6, "Oracle"},  // exact fit
        {101, 6, 5, "Oracl"},   // cut
        {101, 2, 1, "O"},
        {101, 1, 0, ""},
        {102, 100, 17, "Line one\nLine two"},
        {999, 100, 0, ""},  // missing id
    };
    for (const auto& c : cases) {
        char buffer[300];
        // The fill makes a write at index size visible. The largest size, 255, still leaves that
        // index inside the buffer.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(LoadString(first, c.id, buffer, c.size), c.copied) << c.id << "/" << c.size;
        EXPECT_STREQ(buffer, c.text) << c.id << "/" << c.size;
        EXPECT_EQ(buffer[c.size], '#') << "wrote past the size";
    }
}

TEST_F(LoadStringTest, SizeZeroOrLessCopiesNothing) {
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(LoadString(first, 101, buffer, 0), 0);
    EXPECT_EQ(LoadString(first, 101, buffer, -1), 0);
    // Not even a NUL is written, as size 0 leaves no room for one.
    EXPECT_EQ(buffer[0], '#');
}

TEST_F(LoadStringTest, EachModuleHasItsOwnTable) {
    char buffer[64];
    EXPECT_EQ(LoadString(first, 101, buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "Oracle");
    EXPECT_EQ(LoadString(second, 101, buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "SQL Server");
    EXPECT_EQ(LoadString(second, 78, buffer, sizeof buffer), 0);  // only the first module has it
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(win16::module_resources(second), &second_module);
}

TEST_F(LoadStringTest, UnknownOrUnregisteredInstanceAnswersEmpty) {
    // The old text shows that a failed lookup still has to empty the buffer.
    char buffer[64] = "stale";
    EXPECT_EQ(LoadString(0, 101, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    win16::unregister_module(second);
    std::strcpy(buffer, "stale");
    EXPECT_EQ(LoadString(second, 101, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(win16::module_resources(second), nullptr);
    // A module registered later gets a fresh handle, not the one just freed.
    HINSTANCE again = win16::register_module(&second_module);
    // If the handle were reused, a caller still holding the old one would silently read the new
    // module's strings.
    EXPECT_NE(again, second);
    EXPECT_NE(again, 0);
    win16::unregister_module(again);
}

}  // namespace
