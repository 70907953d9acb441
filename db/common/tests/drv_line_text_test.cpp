// The line buffer: line layout, the compact form, measurement against a
// known width table, growth, the syntax list's items and the DC's release.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/drv_line_text.h"
#include "db/common/host_services.h"
#include "platform/host/host_control.h"
#include "platform/win16/win16_control.h"

namespace {

// Runs small generators against drv::LineText and checks what they leave behind in the driver
// context: statements in syntax_list, the widest line in result, and the window and width kept in
// a LineSeed. The fixture builds a context with a simulated window of known character widths. Its
// run() creates the buffer, hands it to the generator and lets it go out of scope, after which the
// tests read the context. TearDown then frees the emitted items and checks that no pool block or
// DC is left over. Tests that loop over cases call TearDown and SetUp themselves to start afresh.
int16_t no_entry(DriverContext*) { return 0; }

// Pads to the full 120 columns. The text must not be longer than that, as the unsigned subtraction
// would wrap around.
std::string line(const std::string& text) { return text + std::string(120 - text.size(), ' '); }
// The seven blanks of a continuation line count towards its 120 columns, which leaves 113 for
// text.
std::string indented(const std::string& text) { return line("       " + text); }

class LineTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        win16::reset();
        ctx_ = qshost::new_context(no_entry);
        painter_ = win16::create_window(nullptr);
        // LineText takes its window from word_arg and the starting width from the low word of
        // fourth_arg.
        ctx_->word_arg = painter_;
        ctx_->fourth_arg = 0;
        // The semicolon and W get widths of their own, while the expected sums count 8 for other
        // characters. A missing semicolon or a wrongly chosen line therefore changes the result.
        win16::set_char_width(painter_, ';', 3);
        win16::set_char_width(painter_, 'W', 20);
    }
    void TearDown() override {
        EXPECT_TRUE(win16::held_dcs().empty()) << "a DC was never released";
        if (ctx_->syntax_list) {
            // An item is a pool block that holds the address of its text, a second block. The text
            // goes first, because its address is lost with the item.
            for (void* item = host_list_first(ctx_->syntax_list); item; item = host_list_next(ctx_->syntax_list)) {
                host_mem_free(ctx_->pool, *static_cast<char**>(item));
                host_mem_free(ctx_->pool, item);
            }
            host_list_destroy(ctx_->syntax_list);
        }
        // Checked after the list is destroyed and before the context is freed, when the pool
        // should hold nothing more.
        EXPECT_EQ(qshost::pool_stats(ctx_->pool).live_blocks, 0);
        qshost::free_context(ctx_);
        // Both misuse counts have to be read before the resets that follow.
        EXPECT_EQ(qshost::misuse_count(), 0);
        EXPECT_EQ(win16::stats().misuse, 0);
        qshost::reset();
        win16::reset();
    }

    // Runs a generator on a buffer of `lines` lines, measured as `measure` does.
    void run(uint16_t lines, const std::function<void(drv::LineText&)>& generator,
             drv::TextWidth measure = drv::extent_point_width) {
        // The buffer lives until run() returns. The seed is handed over with it and keeps the
        // window and widest value for later checks.
        drv::LineText text(ctx_, lines, measure, seed_);
        generator(text);
    }
    // Copies the texts out of the pool, so the strings stay valid after TearDown. No list yet
    // means no statements.
    std::vector<std::string> statements() const {
        std::vector<std::string> texts;
        if (!ctx_->syntax_list) return texts;
        for (void* item = host_list_first(ctx_->syntax_list); item; item = host_list_next(ctx_->syntax_list))
            texts.push_back(*static_cast<char**>(item));
        return texts;
    }
    // Read as signed, since a start of 0xFFFF has to come back as -1.
    int32_t result() const { return static_cast<int32_t>(ctx_->result); }

    DriverContext* ctx_ = nullptr;
    HWND painter_ = 0;
    drv::LineSeed seed_;
};

struct LayoutCase {
    const char* what;
    bool compact;
    std::function<void(drv::LineText&)> generator;
    std::string expected;
};

TEST_F(LineTextTest, StatementsAreBlocksOfPaddedLinesOrOneCompactLine) {
    const std::string long_text(250, 'x');
    const LayoutCase cases[] = {
        {"continuation lines are indented", false,
         [](drv::LineText& t) {
             // break_line(false) opens an indented continuation line and break_line(true) ends the
             // text. The three lines make one item of 360 characters.
             t.append("CREATE TABLE 'me'.t");
             t.break_line(false);
             t.append("(a int,");
             t.break_line(false);
             t.append("b int)");
             t.break_line(true);
         },
         line("CREATE TABLE 'me'.t") + indented("(a int,") + indented("b int)")},
        {"text past a line goes on over whole lines", false,
         [&](drv::LineText& t) {
             // 250 characters fill two lines and 10 columns of a third, so 110 blanks follow. The
             // overflow gets no indent, unlike a line begun by break_line(false).
             t.append(long_text);
             t.break_line(true);
         },
         long_text + std::string(110, ' ')},
        {"a line of exactly 120 characters gets no blank", false,
         [](drv::LineText& t) {
             t.append(std::string(120, 'y'));
             t.break_line(true);
         },
         std::string(120, 'y')},
        {"text after the end starts the next line unindented", false,
         [](drv::LineText& t) {
             t.append("(a int)");
             t.break_line(true);
             t.append(" IN SPACE");
             t.break_line(true);
         },
         line("(a int)") + line(" IN SPACE")},
        {"a second end with nothing between adds no line", false,
         [](drv::LineText& t) {
             t.append("(a int)");
             t.break_line(true);
             t.break_line(true);
         },
         line("(a int)")},
        {"an empty continuation line ends as blanks", false,
         [](drv::LineText& t) {
             // The continuation line was already opened with its indent, so ending it pads the
             // seven blanks to a whole blank line.
             t.append("DROP CONSTRAINT k");
             t.break_line(false);
             t.break_line(true);
         },
         line("DROP CONSTRAINT k") + std::string(120, ' ')},
        {"compact: one line, breaks inside left out", true,
         [](drv::LineText& t) {
             // In the compact form even a break that ends the text adds no padding, so " IN SPACE"
             // follows the bracket directly.
             t.append("CREATE TABLE t");
             t.break_line_unless_compact(false);
             t.append("(a int)");
             t.break_line_unless_compact(true);
             t.append(" IN SPACE");
             t.break_line_unless_compact(true);
         },
         "CREATE TABLE t(a int) IN SPACE"},
        {"not compact: the same breaks are made", false,
         [](drv::LineText& t) {
             t.append("CREATE TABLE t");
             t.break_line_unless_compact(false);
             t.append("(a int)");
             t.break_line_unless_compact(true);
         },
         line("CREATE TABLE t") + indented("(a int)")},
    };
    for (const LayoutCase& c : cases) {
        ctx_->syntax_compact = c.compact;
        run(3, [&](drv::LineText& t) {
            c.generator(t);
            t.emit();
        });
        EXPECT_EQ(statements(), std::vector<std::string>{c.expected}) << c.what;
        // A new context for the next case; otherwise its statement would join the list of this
        // one.
        TearDown();
        SetUp();
    }
}

struct WidthCase {
    const char* what;
    uint32_t fourth_arg;
    bool compact;
    std::function<void(drv::LineText&)> generator;
    int32_t widest;
};

TEST_F(LineTextTest, TheWidestLinePlusTheSemicolonIsTheResult) {
    const WidthCase cases[] = {
        {"one line", 0, false,
         [](drv::LineText& t) {
             t.append("ab");
             t.break_line(true);
         },
         2 * 8 + 3},
        {"the widest of several lines; blanks of the fill not counted", 0, false,
         [](drv::LineText& t) {
             // "WW" measures 40. The second line counts its indent, (7 + 5) * 8 = 96, and wins;
             // with the semicolon that is 99.
             t.append("WW");
             t.break_line(false);
             t.append("abcde");
             t.break_line(true);
         },
         (7 + 5) * 8 + 3},
        {"the first slice of an overlong text is measured too", 0, false,
         [](drv::LineText& t) {
             // The 120 W's fill the first line with 2400, and the three characters left over
             // measure 24. Measuring just the last line would miss the widest one.
             t.append(std::string(120, 'W') + "abc");
             t.break_line(true);
         },
         120 * 20 + 3},
        {"a wider start from fourth_arg stays", 5000, false,
         [](drv::LineText& t) {
             t.append("ab");
             t.break_line(true);
         },
         5000},
        {"nothing measured: the start, sign-extended", 0xABCDFFFF, false, [](drv::LineText&) {}, -1},
        {"compact: the line as far as each end", 0, true,
         [](drv::LineText& t) {
             // The first break is skipped. The line measures 24 + 20 = 44 at the first end and 84
             // at the second, so the result is 84 + 3 = 87.
             t.append("(a)");
             t.break_line_unless_compact(false);
             t.append("W");
             t.break_line_unless_compact(true);
             t.append("WW");
             t.break_line_unless_compact(true);
         },
         3 * 8 + 3 * 20 + 3},
    };
    for (const WidthCase& c : cases) {
        ctx_->fourth_arg = c.fourth_arg;
        ctx_->syntax_compact = c.compact;
        // The generators here do not emit: the width is found by the breaks alone.
        run(2, c.generator);
        EXPECT_EQ(result(), c.widest) << c.what;
        EXPECT_EQ(seed_.widest, c.widest) << c.what;
        // Cleared so that the second run, with the other measuring function, cannot pass on the
        // value left by the first.
        ctx_->result = 0;
        run(2, c.generator, drv::extent_width);
        EXPECT_EQ(result(), c.widest) << c.what << " (GetTextExtent)";
    }
}

TEST_F(LineTextTest, TheBufferGrowsPastTheLinesAskedFor) {
    const std::string long_default(400, 'd');
    // One line is asked for and ten are needed: c0 to c5 take six, and the last text with its
    // indent is 407 characters, which takes four lines or 480 columns.
    run(1, [&](drv::LineText& t) {
        for (int i = 0; i < 6; ++i) {
            t.append("c" + std::to_string(i));
            t.break_line(false);
        }
        t.append(long_default);
        t.break_line(true);
        t.emit();
    });
    std::string expected = line("c0");
    for (int i = 1; i < 6; ++i) expected += indented("c" + std::to_string(i));
    expected += "       " + long_default + std::string(480 - 407, ' ');
    EXPECT_EQ(statements(), std::vector<std::string>{expected});
}

TEST_F(LineTextTest, EachEmitAppendsAnItemPointingAtAPoolCopy) {
    run(2, [](drv::LineText& t) {
        for (const char* name : {"a", "b"}) {
            // Drops the lines of the statement before; without it the second item would begin with
            // the first one's text.
            t.restart();
            t.append(std::string("DROP INDEX ") + name);
            t.break_line(true);
            t.emit();
        }
    });
    HostList* const list = ctx_->syntax_list;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(statements(), (std::vector<std::string>{line("DROP INDEX a"), line("DROP INDEX b")}));
    // The next command adds to the list the host has not taken yet.
    run(2, [](drv::LineText& t) {
        t.append("DROP INDEX c");
        t.break_line(true);
        t.emit();
    });
    HostList* const same = ctx_->syntax_list;
    EXPECT_EQ(same, list);
    EXPECT_EQ(statements().size(), 3u);
}

TEST_F(LineTextTest, TheSeedCarriesWindowAndWidestToTheNextGenerator) {
    // "WWW" measures 60, and 63 with the semicolon, which beats the start of 40.
    ctx_->fourth_arg = 40;
    run(2, [](drv::LineText& t) {
        t.append("WWW");
        t.break_line(true);
    });
    EXPECT_EQ(seed_.window, painter_);
    EXPECT_EQ(seed_.widest, 63);
    // A seed that no generator has filled leaves word_arg alone but still clears fourth_arg, so a
    // stale address cannot pass for a starting width.
    drv::LineSeed unused;
    ctx_->word_arg = 9;
    ctx_->fourth_arg = 0x0804A000;  // an old key's address
    unused.apply(ctx_);
    EXPECT_EQ(+ctx_->word_arg, 9) << "no generator ran: the host's window stays";
    EXPECT_EQ(+ctx_->fourth_arg, 0u) << "and the widest starts at 0";
    ctx_->word_arg = 0;
    ctx_->fourth_arg = 0x12345678;
    seed_.apply(ctx_);
    EXPECT_EQ(+ctx_->word_arg, painter_);
    EXPECT_EQ(+ctx_->fourth_arg, 63u);
    // A negative width is stored as its 32-bit pattern, so -2 reads back as 0xFFFFFFFE.
    seed_.widest = -2;
    seed_.apply(ctx_);
    EXPECT_EQ(+ctx_->fourth_arg, 0xFFFFFFFEu);
}

TEST_F(LineTextTest, WithoutMemoryNothingIsEmittedAndTheDCIsReleased) {
    // Makes the first, second, third and fourth allocation fail in turn, so the shortage strikes
    // at different steps of building and emitting.
    for (int nth = 1; nth <= 4; ++nth) {
        qshost::fail_allocation(nth);
        run(1, [](drv::LineText& t) {
            t.append(std::string(200, 'a'));
            t.break_line(true);
            t.emit();
        });
        // Switched off before TearDown and SetUp, which need a working allocator.
        qshost::fail_allocation(0);
        // A case may leave no statement. One that did get out has to be whole: 200 characters and
        // 40 blanks, two lines.
        for (const std::string& s : statements()) EXPECT_EQ(s, std::string(200, 'a') + std::string(40, ' ')) << nth;
        TearDown();
        SetUp();
    }
}

}  // namespace
