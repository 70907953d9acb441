// INI settings, text buffers, the trace and quoting.
#include <string>

#include "platform/host/tests/host_test_support.h"

namespace {

using SettingsTest = HostTest;

TEST_F(SettingsTest, IniValuesIgnoreCaseAndAreCut) {
    qshost::set_ini("Database", "TableSpace", "USERS");
    char out[130];
    // The answer is the number of characters written, without the terminator.
    EXPECT_EQ(host_ini_get_string("database", "tablespace", "", out, sizeof out), 5);
    EXPECT_STREQ(out, "USERS");

    // A size of 4 leaves room for three characters and the terminator, and the answer is the cut
    // length.
    EXPECT_EQ(host_ini_get_string("database", "TableSpace", "", out, 4), 3);
    EXPECT_STREQ(out, "USE");

    // For a missing key the default is copied out but the answer is 0, so a caller can tell a
    // default from a stored value.
    EXPECT_EQ(host_ini_get_string("database", "DbParm", "fallback", out, sizeof out), 0);
    EXPECT_STREQ(out, "fallback");
    EXPECT_EQ(host_ini_get_string("other", "TableSpace", "", out, sizeof out), 0);
    EXPECT_STREQ(out, "");

    host_ini_put_string("database", "DbParm", "Async=1");
    EXPECT_EQ(host_ini_get_string("DATABASE", "DBPARM", "", out, sizeof out), 7);
    EXPECT_STREQ(out, "Async=1");

    qshost::clear_ini();
    EXPECT_EQ(host_ini_get_string("database", "DbParm", "", out, sizeof out), 0);
}

TEST_F(SettingsTest, TextBufferGrowsAndStaysTerminated) {
    char* buffer = nullptr;
    uint16_t used = 0, size = 0;
    // A null buffer with both counts at 0 is the starting state, and the first append allocates.
    // Later appends may move the text, so buffer, used and size go in by address and belong
    // together.
    ASSERT_EQ(host_textbuf_append(pool_, 0, &buffer, &used, &size, "SELECT "), 1);
    EXPECT_STREQ(buffer, "SELECT ");
    EXPECT_EQ(used, 7);
    EXPECT_GT(size, used);
    std::string expected = "SELECT ";
    // Each round adds 5 + 1 characters, so the text ends at 7 + 600 = 607 and has to outgrow its
    // first allocation.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(host_textbuf_append(pool_, 0, &buffer, &used, &size, "col, "), 1);
        ASSERT_EQ(host_textbuf_append_char(pool_, 0, &buffer, &used, &size, 'x'), 1);
        expected += "col, x";
    }
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(used, expected.size());
    EXPECT_EQ(live(), 1) << "one buffer, the earlier ones freed";
    host_mem_free(pool_, buffer);
}

TEST_F(SettingsTest, TextBufferRefusesWithoutChangingTheBuffer) {
    char* buffer = nullptr;
    uint16_t used = 0, size = 0;
    ASSERT_EQ(host_textbuf_append(pool_, 0, &buffer, &used, &size, "abc"), 1);
    char* const before = buffer;
    const uint16_t before_size = size;

    // As long as the whole buffer, so it cannot fit behind the 3 characters already there. Growing
    // needs an allocation, which is the one planned to fail.
    const std::string big(size, 'y');  // forces growth
    qshost::fail_allocation(1);
    EXPECT_EQ(host_textbuf_append(pool_, 0, &buffer, &used, &size, big.c_str()), 0);
    EXPECT_EQ(buffer, before);
    EXPECT_EQ(used, 3);
    EXPECT_EQ(size, before_size);
    EXPECT_STREQ(buffer, "abc");

    const std::string limit(65531, 'z');  // 3 + 65531 + NUL = 65535: still fits
    EXPECT_EQ(host_textbuf_append(pool_, 0, &buffer, &used, &size, limit.c_str()), 1);
    EXPECT_EQ(used, 65534);
    // One more character would need 65534 + 1 + 1 = 65536 bytes, more than the 16-bit size can
    // hold. The append answers 0 and the terminator stays in place.
    EXPECT_EQ(host_textbuf_append_char(pool_, 0, &buffer, &used, &size, '!'), 0);
    EXPECT_EQ(used, 65534);
    EXPECT_EQ(buffer[65534], '\0');
    host_mem_free(pool_, buffer);
}

TEST_F(SettingsTest, TraceKeepsTextAndCommand) {
    ctx_->command = 241;
    ctx_->first_arg = u32_from_ptr("SELECT 1 FROM dual");
    host_notify_sql(ctx_);
    ctx_->command = 7;
    // No text to record: the entry is still added, with an empty text and its command.
    ctx_->first_arg = 0;
    host_notify_sql(ctx_);
    const auto& trace = qshost::trace();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].text, "SELECT 1 FROM dual");
    EXPECT_EQ(trace[0].command, 241);
    EXPECT_EQ(trace[1].text, "");
    EXPECT_EQ(trace[1].command, 7);
    qshost::reset();
    EXPECT_TRUE(qshost::trace().empty());
}

TEST_F(SettingsTest, QuoteLiteralDoublesApostrophes) {
    const struct {
        const char* text;
        const char* quoted;
    } cases[] = {
        {"O'Brien", "O''Brien"}, {"''", "''''"}, {"plain", "plain"}, {"", ""}, {nullptr, ""}, {"'a'b'", "''a''b''"},
    };
    // Taken before the calls, since blocks the fixture already holds would count too.
    const int before = live();
    for (const auto& c : cases) {
        ctx_->first_arg = u32_from_ptr(c.text);
        host_quote_literal(ctx_);
        EXPECT_STREQ(ptr_from_u32<char>(ctx_->result), c.quoted) << (c.text ? c.text : "(null)");
    }
    EXPECT_EQ(live(), before) << "the answer is the host's, not the pool's";

    ctx_->first_arg = u32_from_ptr("it's");
    host_quote_literal(ctx_);
    // The input is now the host's own last answer, so it must not be overwritten before it has
    // been read. "it's" becomes "it''s", then "it''''s".
    ctx_->first_arg = ctx_->result;  // the previous answer quoted again
    host_quote_literal(ctx_);
    EXPECT_STREQ(ptr_from_u32<char>(ctx_->result), "it''''s");
}

}  // namespace
