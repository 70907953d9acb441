// Running lines in this process: field setting, the records and lists a
// script builds, and how expectations compare.
#include <cstddef>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "db/common/host_services.h"
#include "platform/host/host_control.h"
#include "tools/qshost/runner.h"

namespace {

using qshost_tool::Runner;

std::string text_of(const char* p) { return p ? p : "<null>"; }

// One run of the test driver: the first execute loads it, later ones go on
// with the same contexts.
struct ScriptRun {
    ScriptRun() { qshost::reset(); }

    int execute(const std::string& lines) {
        qshost_tool::Script script;
        std::string error;
        if (!qshost_tool::parse_script("driver ora73\n" + lines, "t.qs", &script, &error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        if (loaded) script.lines.erase(script.lines.begin());
        loaded = true;
        return runner.execute(script);
    }
    DriverContext* main() { return runner.context("main"); }

    std::ostringstream out, err;
    Runner runner{out, err, QSHOST_TEST_MODULES_DIR};
    bool loaded = false;
};

class RunnerTest : public ::testing::Test, public ScriptRun {};

struct FieldCase {
    const char* line;
    size_t offset, size;  // the bytes it may change
    std::function<void(const DriverContext&)> check;
};

#define AT(field) offsetof(DriverContext, field), sizeof(DriverContext::field)

TEST(Runner, SetWritesEachKindOfFieldAtItsOffsetOnly) {
    const FieldCase cases[] = {
        {"set word_arg 0xBEEF", AT(word_arg), [](const DriverContext& c) { EXPECT_EQ(c.word_arg, 0xBEEF); }},
        {"set syntax_position -2", AT(syntax_position), [](const DriverContext& c) { EXPECT_EQ(c.syntax_position, -2); }},
        {"set syntax_position 0xFFFE", AT(syntax_position), [](const DriverContext& c) { EXPECT_EQ(c.syntax_position, -2); }},
        {"set return_code -1", AT(return_code), [](const DriverContext& c) { EXPECT_EQ(c.return_code, -1); }},
        {"set sql_code 100", AT(sql_code), [](const DriverContext& c) { EXPECT_EQ(c.sql_code, 100); }},
        {"set no_delimit 255", AT(no_delimit), [](const DriverContext& c) { EXPECT_EQ(c.no_delimit, 255); }},
        {"set catalog_off 1", AT(catalog_off), [](const DriverContext& c) { EXPECT_EQ(c.catalog_off, 1); }},
        {"set async_state 3", AT(async_state), [](const DriverContext& c) { EXPECT_EQ(c.async_state, 3); }},
        {"set alloc_owner 0x12345678", AT(alloc_owner), [](const DriverContext& c) { EXPECT_EQ(c.alloc_owner, 0x12345678u); }},
        {"set sixth_arg -84", AT(sixth_arg), [](const DriverContext& c) { EXPECT_EQ(c.sixth_arg, 0xFFFFFFACu); }},
        {"set log_id \"a b\"", AT(log_id), [](const DriverContext& c) { EXPECT_EQ(text_of(c.log_id), "a b"); }},
        {"set cursor_name C1", AT(cursor_name), [](const DriverContext& c) { EXPECT_EQ(text_of(c.cursor_name), "C1"); }},
        {"set dbms_name ORACLE", AT(dbms_name), [](const DriverContext& c) { EXPECT_STREQ(c.dbms_name, "ORACLE"); }},
        {"set third_arg text \"x\\ny\"", AT(third_arg),
         [](const DriverContext& c) { EXPECT_EQ(text_of(ptr_from_u32<char>(c.third_arg)), "x\ny"); }},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptRun run;
        ASSERT_EQ(run.execute(""), 0) << run.err.str();
        unsigned char before[sizeof(DriverContext)];
        std::memcpy(before, run.main(), sizeof before);
        ASSERT_EQ(run.execute(c.line), 0) << run.err.str();
        c.check(*run.main());
        const auto* after = reinterpret_cast<const unsigned char*>(run.main());
        for (size_t i = 0; i < sizeof before; ++i)
            if (i < c.offset || i >= c.offset + c.size) {
                ASSERT_EQ(after[i], before[i]) << "byte 0x" << std::hex << i;
            }
    }
}

#undef AT

TEST_F(RunnerTest, TextsArePoolCopiesAndNullFreesTheOldOne) {
    ASSERT_EQ(execute("set log_id scott\nset dbms_name LONGER_NAME\nset dbms_name X"), 0);
    EXPECT_STREQ(main()->dbms_name, "X");
    EXPECT_EQ(std::memcmp(main()->dbms_name + 1, "\0\0\0\0", 4), 0) << "the old text is cleared";
    const int live = qshost::pool_stats(main()->pool).live_blocks;
    ASSERT_EQ(execute("set log_id null"), 0);
    EXPECT_EQ(main()->log_id, nullptr);
    EXPECT_EQ(qshost::pool_stats(main()->pool).live_blocks, live - 1);
}

TEST_F(RunnerTest, ConnectRequestIsBuiltAtTheOffsetsTheDriverReads) {
    ASSERT_EQ(execute("context first\ncontext main\n"
                      "set first_arg record ConnectRequest earlier_context=context first connect_string=\"@T:h:O\" "
                      "user=scott password=tiger caption=\"Log in\" mode=4 parent_window=0x1234"),
              0);
    const auto* bytes = ptr_from_u32<unsigned char>(main()->first_arg);
    ASSERT_NE(bytes, nullptr);
    auto word_at = [&](int offset) {
        uint32_t v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    };
    auto text_at = [&](int offset) { return text_of(ptr_from_u32<char>(word_at(offset))); };
    EXPECT_EQ(word_at(0), u32_from_ptr(runner.context("first")));
    EXPECT_EQ(text_at(8), "@T:h:O");
    EXPECT_EQ(text_at(12), "scott");
    EXPECT_EQ(text_at(16), "tiger");
    EXPECT_EQ(text_at(32), "Log in");
    EXPECT_EQ(bytes[36] | bytes[37] << 8, 4);
    EXPECT_EQ(bytes[38] | bytes[39] << 8, 0x1234);
    for (int offset : {4, 5, 6, 7, 20, 24, 28, 31}) EXPECT_EQ(bytes[offset], 0) << "host byte " << offset;

    // Everything it holds came from the context's pool.
    EXPECT_EQ(qshost::pool_stats(main()->pool).live_blocks, 5);
}

TEST_F(RunnerTest, FieldsNotGivenInARecordAreZero) {
    ASSERT_EQ(execute("set second_arg record AdminDialogRequest menu_id=4812\n"
                      "set third_arg record ConnectRequest"),
              0);
    const auto* admin = ptr_from_u32<AdminDialogRequest>(main()->second_arg);
    EXPECT_EQ(admin->parent_window, 0);
    EXPECT_EQ(admin->menu_id, 4812);
    const auto* bytes = ptr_from_u32<unsigned char>(main()->third_arg);
    for (size_t i = 0; i < sizeof(ConnectRequest); ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST_F(RunnerTest, BufferIsZeroedAndOfTheContextPool) {
    ASSERT_EQ(execute("context other\nset fourth_arg buffer 300"), 0);
    const auto* bytes = ptr_from_u32<unsigned char>(runner.context("other")->fourth_arg);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(bytes[i], 0) << i;  // the pool fills new blocks with 0xCD
    EXPECT_EQ(qshost::pool_stats(runner.context("other")->pool).live_bytes, 300u);
    EXPECT_EQ(qshost::pool_stats(main()->pool).live_blocks, 0);
}

TEST_F(RunnerTest, DbParmIsParsedByTheHostAndTheContextIsLeftAsItWas) {
    ASSERT_EQ(execute("set dbparm Keep=1\nset result 7\nset first_arg dbparm \"Async=1, Name='a b'\""), 0);
    EXPECT_EQ(text_of(main()->dbparm), "Keep=1");
    EXPECT_EQ(main()->result, 7u);
    auto* list = ptr_from_u32<HostList>(main()->first_arg);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(host_list_count(list), 2);
    const auto* first = static_cast<DbParmEntry*>(host_list_first(list));
    const auto* second = static_cast<DbParmEntry*>(host_list_next(list));
    EXPECT_EQ(text_of(first->keyword), "Async");
    EXPECT_EQ(first->number, 1);
    EXPECT_EQ(text_of(second->value), "a b");

    // The list goes back to the host at the end: nothing refused, nothing left.
    HostPool* pool = main()->pool;
    const int before = qshost::pool_stats(pool).live_blocks;
    EXPECT_EQ(runner.finish(), 0) << out.str();
    EXPECT_GT(before, 1);
    EXPECT_EQ(qshost::misuse_count(), 0);
}

struct ExpectCase {
    const char* lines;
    const char* failure;  // the line printed, or "" when it passes
};

TEST(Runner, ExpectComparesTextsExactlyAndNumbersByValue) {
    const ExpectCase cases[] = {
        {"set word_arg 5\nexpect word_arg 5", ""},
        {"set word_arg 5\nexpect word_arg 0x5", ""},
        {"set word_arg 5\nexpect word_arg 6", "t.qs:3: expect word_arg: wanted 6, got 5"},
        {"set syntax_position -1\nexpect syntax_position 0xFFFF", ""},
        {"set syntax_position -1\nexpect syntax_position 1", "t.qs:3: expect syntax_position: wanted 1, got -1"},
        {"set first_arg -84\nexpect first_arg 0xFFFFFFAC", ""},
        {"set first_arg 0x80000000\nexpect first_arg 1", "t.qs:3: expect first_arg: wanted 1, got 0x80000000"},
        {"set log_id scott\nexpect log_id scott", ""},
        {"set log_id scott\nexpect log_id SCOTT", "t.qs:3: expect log_id: wanted \"SCOTT\", got \"scott\""},
        {"set log_id \"\"\nexpect log_id null", "t.qs:3: expect log_id: wanted null, got \"\""},
        {"set log_id null\nexpect log_id \"\"", "t.qs:3: expect log_id: wanted \"\", got null"},
        {"set log_id null\nexpect log_id null", ""},
        {"set dbms_name \"A\\\"B\"\nexpect dbms_name \"A\\\"B\"", ""},
        {"set dbms_name AB\nexpect dbms_name A", "t.qs:3: expect dbms_name: wanted \"A\", got \"AB\""},
        {"set result text \"two\\nlines\"\nexpect result_text \"two\\nlines\"", ""},
        {"set result 0\nexpect result_text null", ""},
        {"set result 30\nexpect result_text null", "t.qs:3: expect result_text: wanted null, got <unreadable 30>"},
        {"set first_arg text x\nexpect first_arg_text y", "t.qs:3: expect first_arg_text: wanted \"y\", got \"x\""},
    };
    for (const ExpectCase& c : cases) {
        SCOPED_TRACE(c.lines);
        ScriptRun run;
        ASSERT_EQ(run.execute(c.lines), 0);
        EXPECT_EQ(run.runner.failures(), *c.failure ? 1 : 0);
        EXPECT_EQ(run.out.str(), *c.failure ? std::string(c.failure) + "\n" : "");
    }
}

TEST(RunnerOutput, WordsPrintAsNumbersOrAddresses) {
    EXPECT_EQ(qshost_tool::format_word(30), "30");
    EXPECT_EQ(qshost_tool::format_word(65535), "65535");
    EXPECT_EQ(qshost_tool::format_word(65536), "0x00010000");
    EXPECT_EQ(qshost_tool::format_word(static_cast<uint32_t>(-84)), "-84");
    EXPECT_EQ(qshost_tool::format_word(static_cast<uint32_t>(-65535)), "-65535");
    EXPECT_EQ(qshost_tool::format_word(static_cast<uint32_t>(-65536)), "0xFFFF0000");
    EXPECT_EQ(qshost_tool::escape("a\\b\n\"c\"\r\t", true), "a\\\\b\\n\\\"c\\\"\\r\\t");
    EXPECT_EQ(qshost_tool::escape("'x' \"y\"", false), "'x' \"y\"");
}

TEST(RunnerOutput, TextsAreReadWithoutFaultingOnBadAddresses) {
    std::string text;
    EXPECT_FALSE(qshost_tool::read_text(30, &text));
    EXPECT_FALSE(qshost_tool::read_text(0, &text));
    EXPECT_TRUE(qshost_tool::read_text(u32_from_ptr("hello"), &text));
    EXPECT_EQ(text, "hello");
    // A text that ends just before an unmapped page still reads.
    static char page_end[8192] __attribute__((aligned(4096)));
    std::memset(page_end, 'x', sizeof page_end);
    page_end[sizeof page_end - 1] = '\0';
    EXPECT_TRUE(qshost_tool::read_text(u32_from_ptr(page_end + 10), &text));
    EXPECT_EQ(text.size(), sizeof page_end - 11);
}

}  // namespace
