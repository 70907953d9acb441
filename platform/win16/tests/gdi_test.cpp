// Device contexts and the deterministic text metrics.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win16/win16_control.h"

namespace {

// Checks the simulated device contexts and the text widths measured through them. GetDC hands out
// a context that counts as held until ReleaseDC names both it and the window it came from. The
// extent calls add up character widths from the table of the context's window, or from the shared
// table set through window 0. The reset around each test drops contexts and tables.
class GdiTest : public ::testing::Test {
protected:
    void SetUp() override { win16::reset(); }
    void TearDown() override { win16::reset(); }
    int misuse() const { return win16::stats().misuse; }
};

int16_t width_of(HDC dc, const std::string& text) {
    // Starting at -1 shows a call that leaves the size unwritten, which an empty text of width 0
    // would otherwise hide.
    SIZE size{-1, -1};
    EXPECT_TRUE(GetTextExtentPoint(dc, text.c_str(), static_cast<int>(text.size()), &size));
    EXPECT_EQ(size.cy, win16::kFontHeight);
    return size.cx;
}

TEST_F(GdiTest, EachGetDCIsHeldUntilItsWindowReleasesIt) {
    HWND painter = win16::create_window(nullptr);
    HDC first = GetDC(painter);
    HDC second = GetDC(painter);
    HDC screen = GetDC(0);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    ASSERT_NE(screen, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(win16::stats().held_dcs, 3);

    EXPECT_EQ(ReleaseDC(painter, first), 1);
    EXPECT_EQ(ReleaseDC(0, screen), 1);
    std::vector<win16::HeldDC> held = win16::held_dcs();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].dc, second);
    EXPECT_EQ(held[0].window, painter);
    EXPECT_EQ(misuse(), 0);
}

TEST_F(GdiTest, MisusedDCsAreRefused) {
    HWND painter = win16::create_window(nullptr);
    HWND other = win16::create_window(nullptr);
    HDC dc = GetDC(painter);
    SIZE size{};
    struct Case {
        const char* what;
        std::function<bool()> refused;
    };
    const Case cases[] = {
        {"GetDC of a window that is not live", [] { return GetDC(0x7777) == 0; }},
        {"release for another window", [&] { return ReleaseDC(other, dc) == 0; }},
        {"extent in an unknown DC", [&] { return !GetTextExtentPoint(0x7777, "a", 1, &size); }},
        {"extent of NULL text", [&] { return GetTextExtent(dc, nullptr, 2) == 0; }},
        {"negative count", [&] { return !GetTextExtentPoint(dc, "a", -1, &size); }},
        {"NULL size", [&] { return !GetTextExtentPoint(dc, "a", 1, nullptr); }},
    };
    // Each refusal must add exactly one to the misuse count, so the running total is checked after
    // each case and not only at the end.
    int expected_misuse = 0;
    for (const Case& c : cases) {
        EXPECT_TRUE(c.refused()) << c.what;
        EXPECT_EQ(misuse(), ++expected_misuse) << c.what;
    }
    // The refused release for the other window left the context held, so its own window can still
    // give it back, once.
    EXPECT_EQ(ReleaseDC(painter, dc), 1);
    EXPECT_EQ(ReleaseDC(painter, dc), 0) << "released twice";
    EXPECT_EQ(win16::stats().held_dcs, 0);
}

TEST_F(GdiTest, WidthsComeFromTheWindowsTable) {
    HWND painter = win16::create_window(nullptr);
    HWND other = win16::create_window(nullptr);
    win16::set_char_width(0, ';', 3);
    win16::set_char_width(painter, 'W', 12);  // painter's own table starts from the shared one
    win16::set_char_width(0, 'i', 2);         // too late for the painter's table
    HDC p = GetDC(painter);
    HDC o = GetDC(other);
    struct Case {
        HDC dc;
        std::string text;
        int16_t cx;
    };
    // For the painter, W;W is 12 + 3 + 12 = 27, and i stays at 8 because its table was split off
    // before the shared width changed. For the other window W keeps the default 8, and i; is 2 + 3
    // = 5.
    const Case cases[] = {
        {p, "", 0},  {p, "ab", 16}, {p, ";", 3}, {p, "W;W", 27}, {p, "i", 8},
        {o, "W", 8}, {o, "i;", 5},
    };
    for (const Case& c : cases) EXPECT_EQ(width_of(c.dc, c.text), c.cx) << c.text;
    // Only the first two of the three characters are measured, 12 + 8 = 20. The width is in the
    // low word and the height in the high word.
    EXPECT_EQ(GetTextExtent(p, "Wab", 2), static_cast<DWORD>(20 | (win16::kFontHeight << 16)));
    ReleaseDC(painter, p);
    ReleaseDC(other, o);
}

TEST_F(GdiTest, WideTextIsCutToTheSixteenBitField) {
    win16::set_char_width(0, 'x', 0x4000);
    HDC dc = GetDC(0);
    // Two widths of 0x4000 add up to 0x8000, which reads as -32768 in the signed 16-bit field.
    EXPECT_EQ(width_of(dc, "xx"), static_cast<int16_t>(0x8000));
    // Five of them make 0x14000, of which the low word keeps 0x4000.
    EXPECT_EQ(GetTextExtent(dc, "xxxxx", 5) & 0xFFFF, 0x4000u);
    ReleaseDC(0, dc);
}

TEST_F(GdiTest, ResetForgetsTablesAndDCs) {
    win16::set_char_width(0, 'a', 30);
    // Left unreleased, so that the held count can fall to 0 only through the reset.
    GetDC(0);
    win16::reset();
    EXPECT_EQ(win16::stats().held_dcs, 0);
    HDC dc = GetDC(0);
    EXPECT_EQ(width_of(dc, "a"), win16::kDefaultCharWidth);
    ReleaseDC(0, dc);
}

}  // namespace
