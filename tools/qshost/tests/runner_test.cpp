// Running lines in this process: field setting, the records and lists a
// script builds, and how expectations compare.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/catalog_records.h"
#include "db/common/host_services.h"
#include "platform/host/host_control.h"
#include "platform/sim/sim.h"
#include "tools/qshost/runner.h"

namespace {

using qshost_tool::Runner;

// Turns a null pointer into the word "<null>", so that a field can be compared as a std::string
// without building one from null. A failed comparison then prints "<null>" where the field was
// empty.
std::string text_of(const char* p) { return p ? p : "<null>"; }

// One run of the test driver: the first execute loads it, later ones go on
// with the same contexts.
struct ScriptRun {
    // The members are built before this body runs, so the host is reset after the runner exists
    // and before it executes a line. Tables that create one ScriptRun per case therefore start
    // each case on a reset host.
    ScriptRun() { qshost::reset(); }

    // Parses the lines behind a "driver test" line and runs them. That extra line counts, so the
    // first line a test passes is reported as t.qs:2 on the first call and on later ones. A parse
    // error is recorded as a test failure and gives -1, which no caller takes for the 0 it
    // expects.
    int execute(const std::string& lines) {
        qshost_tool::Script script;
        std::string error;
        if (!qshost_tool::parse_script("driver test\n" + lines, "t.qs", &script, &error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        // The driver line is needed by the parse of a later call too, but must not load the driver
        // again. Erasing it after the parse leaves the numbers of the lines behind it unchanged.
        if (loaded) script.lines.erase(script.lines.begin());
        loaded = true;
        return runner.execute(script);
    }
    // Looks the context up by name at each use, so it gives "main" even after a script line has
    // made another context the current one.
    DriverContext* main() { return runner.context("main"); }

    // Declared before the runner, which is constructed with both streams: members are built in
    // this order and destroyed in reverse, so the streams outlive it.
    std::ostringstream out, err;
    Runner runner{out, err, QS_MODULES_DIR};
    bool loaded = false;
};

// GoogleTest makes a new fixture object for each TEST_F, so each test gets its own runner, its own
// output and a reset host. ScriptRun on its own serves the table tests, which need several runs in
// one test.
class RunnerTest : public ::testing::Test, public ScriptRun {};

// One "set" line, the byte range of the context it is allowed to touch, and a check of the value
// that ends up there.
struct FieldCase {
    const char* line;
    size_t offset, size;  // the bytes it may change
    std::function<void(const DriverContext&)> check;
};

// Expands to two initializers, the field's offset and its size, which fill the two members of
// FieldCase between the line and the check. It is undefined again after the one test that uses it.
#define AT(field) offsetof(DriverContext, field), sizeof(DriverContext::field)

// Compares the whole context byte by byte before and after one line, so a write that is too wide
// or at a wrong offset shows up even when the field itself reads back correctly.
TEST(Runner, SetWritesEachKindOfFieldAtItsOffsetOnly) {
    // Negative and hexadecimal forms meet in the stored bits: 0xFFFE in the 16-bit syntax_position
    // reads back as -2, and -84 in the unsigned sixth_arg reads back as 0xFFFFFFAC, which is 2^32
    // - 84. The unary plus hands the macros a copy of the value instead of a reference to the
    // member.
    const FieldCase cases[] = {
        {"set word_arg 0xBEEF", AT(word_arg), [](const DriverContext& c) { EXPECT_EQ(+c.word_arg, 0xBEEF); }},
        {"set syntax_position -2", AT(syntax_position), [](const DriverContext& c) { EXPECT_EQ(+c.syntax_position, -2); }},
        {"set syntax_position 0xFFFE", AT(syntax_position), [](const DriverContext& c) { EXPECT_EQ(+c.syntax_position, -2); }},
        {"set return_code -1", AT(return_code), [](const DriverContext& c) { EXPECT_EQ(+c.return_code, -1); }},
        {"set sql_code 100", AT(sql_code), [](const DriverContext& c) { EXPECT_EQ(+c.sql_code, 100); }},
        {"set no_delimit 255", AT(no_delimit), [](const DriverContext& c) { EXPECT_EQ(c.no_delimit, 255); }},
        {"set catalog_off 1", AT(catalog_off), [](const DriverContext& c) { EXPECT_EQ(c.catalog_off, 1); }},
        {"set async_state 3", AT(async_state), [](const DriverContext& c) { EXPECT_EQ(+c.async_state, 3); }},
        {"set alloc_owner 0x12345678", AT(alloc_owner), [](const DriverContext& c) { EXPECT_EQ(+c.alloc_owner, 0x12345678u); }},
        {"set sixth_arg -84", AT(sixth_arg), [](const DriverContext& c) { EXPECT_EQ(+c.sixth_arg, 0xFFFFFFACu); }},
        {"set log_id \"a b\"", AT(log_id), [](const DriverContext& c) { EXPECT_EQ(text_of(c.log_id), "a b"); }},
        {"set cursor_name C1", AT(cursor_name), [](const DriverContext& c) { EXPECT_EQ(text_of(c.cursor_name), "C1"); }},
        {"set dbms_name ORACLE", AT(dbms_name), [](const DriverContext& c) { EXPECT_STREQ(c.dbms_name, "ORACLE"); }},
        {"set third_arg text \"x\\ny\"", AT(third_arg),
         [](const DriverContext& c) { EXPECT_EQ(text_of(ptr_from_u32<char>(c.third_arg)), "x\ny"); }},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptRun run;
        // Runs no line besides the driver line, so whatever loading the driver changes in the
        // context is already in the snapshot taken next.
        ASSERT_EQ(run.execute(""), 0) << run.err.str();
        // A raw byte image, padding included, since a stray write may land between two fields.
        unsigned char before[sizeof(DriverContext)];
        std::memcpy(before, run.main(), sizeof before);
        ASSERT_EQ(run.execute(c.line), 0) << run.err.str();
        c.check(*run.main());
        const auto* after = reinterpret_cast<const unsigned char*>(run.main());
        // Skips the half-open range from offset to offset + size. For a pointer field that is just
        // the pointer; the text it points to is outside the context and is looked at by the case's
        // own check.
        for (size_t i = 0; i < sizeof before; ++i)
            if (i < c.offset || i >= c.offset + c.size) {
                ASSERT_EQ(after[i], before[i]) << "byte 0x" << std::hex << i;
            }
    }
}

#undef AT

// Covers both ways a text is kept: dbms_name holds its characters in place, while log_id points to
// a block of the context's pool.
TEST_F(RunnerTest, TextsArePoolCopiesAndNullFreesTheOldOne) {
    ASSERT_EQ(execute("set log_id scott\nset dbms_name LONGER_NAME\nset dbms_name X"), 0);
    EXPECT_STREQ(main()->dbms_name, "X");
    // After LONGER_NAME these four bytes held "ONGE". Writing only "X" and its terminator would
    // leave "NGE" behind, which a string comparison cannot see.
    EXPECT_EQ(std::memcmp(main()->dbms_name + 1, "\0\0\0\0", 4), 0) << "the old text is cleared";
    // Counted after the texts are set, so that the later drop by exactly one can only come from
    // the block of log_id.
    const int live = qshost::pool_stats(main()->pool).live_blocks;
    ASSERT_EQ(execute("set log_id null"), 0);
    EXPECT_EQ(+main()->log_id, nullptr);
    EXPECT_EQ(qshost::pool_stats(main()->pool).live_blocks, live - 1);
}

// Reads the record through raw byte offsets instead of the struct's members, so the test fixes the
// layout itself and would notice a member that moved.
TEST_F(RunnerTest, ConnectRequestIsBuiltAtTheOffsetsTheDriverReads) {
    // Naming a context makes it the current one. "first" is created so that the record can refer
    // to it, then "main" is selected again so that the set line fills main's first_arg.
    ASSERT_EQ(execute("context first\ncontext main\n"
                      "set first_arg record ConnectRequest earlier_context=context first connect_string=\"@T:h:O\" "
                      "user=scott password=tiger caption=\"Log in\" mode=4 parent_window=0x1234"),
              0);
    const auto* bytes = ptr_from_u32<unsigned char>(main()->first_arg);
    ASSERT_NE(bytes, nullptr);
    // Copies four bytes out with memcpy, so the read depends neither on the alignment of the
    // offset nor on the type of the object stored there.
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
    // Puts a 16-bit value together low byte first; the shift binds tighter than the bitwise or.
    // The bytes 0x34 0x12 at offsets 38 and 39 thus give 0x1234.
    EXPECT_EQ(bytes[36] | bytes[37] << 8, 4);
    EXPECT_EQ(bytes[38] | bytes[39] << 8, 0x1234);
    // These offsets belong to nothing the script named. New pool blocks are filled with 0xCD, so a
    // zero here shows that the record was cleared before its fields were written.
    for (int offset : {4, 5, 6, 7, 20, 24, 28, 31}) EXPECT_EQ(bytes[offset], 0) << "host byte " << offset;

    // Everything it holds came from the context's pool.
    EXPECT_EQ(qshost::pool_stats(main()->pool).live_blocks, 5);
}

// Checks one record with a single field given and one with none at all. The second is compared
// over its full size, so gaps between its members have to be zero as well.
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

TEST_F(RunnerTest, AnArgumentFieldGivesItsValueWhenTheLineRuns) {
    // first_arg takes the 7 that result holds at that moment; the later 9 must not reach it. In a
    // record, the bare name second_arg stands for that argument's value, here used as a pointer.
    ASSERT_EQ(execute("set result 7\nset first_arg result\nset result 9\n"
                      "set second_arg 0x12345678\n"
                      "set third_arg record TableEntry name=emp columns=second_arg"),
              0)
        << err.str();
    EXPECT_EQ(+main()->first_arg, 7u);
    const auto* table = ptr_from_u32<TableEntry>(main()->third_arg);
    // Copied to a local before the check, so that the macro gets the pointer's value. It is only
    // compared and never followed, as 0x12345678 is no real list.
    HostList* columns = table->columns;
    EXPECT_EQ(u32_from_ptr(columns), 0x12345678u);
}

// The third line both reads first_arg and overwrites it, so the items must be collected before the
// new list is stored. The result is the record, 0x12345678 and the record again.
TEST_F(RunnerTest, AListHoldsTheArgumentValuesInOrderAsTheLineFindsThem) {
    ASSERT_EQ(execute("set first_arg record TableEntry name=emp\n"
                      "set second_arg 0x12345678\n"
                      "set first_arg list first_arg second_arg first_arg\n"
                      "set third_arg list"),
              0)
        << err.str();
    const auto* list = ptr_from_u32<HostList>(main()->first_arg);
    ASSERT_NE(list, nullptr);
    std::vector<void*> items;
    // Gathers the item pointers without following them, because the middle one is a plain number
    // and not an address that may be read.
    for (const HostListNode* node = list->head; node; node = node->next) items.push_back(node->item);
    ASSERT_EQ(items.size(), 3u);
    // The record itself, not a copy: a driver that writes into it writes the script's record.
    EXPECT_STREQ(static_cast<const TableEntry*>(items[0])->name, "emp");
    EXPECT_EQ(items[2], items[0]);
    EXPECT_EQ(u32_from_ptr(items[1]), 0x12345678u);
    // A list line without arguments still makes a list: the address is not null, but its head is.
    const auto* empty = ptr_from_u32<HostList>(main()->third_arg);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->head, nullptr);
}

// A bare 32-bit host value (the record of the last generated number): its
// four bytes as the script wrote them, then as the driver left them.
TEST_F(RunnerTest, AHostLongIsFourBytesReadAsASignedValue) {
    ASSERT_EQ(execute("set first_arg record HostLong value=-5"), 0) << err.str();
    auto* value = ptr_from_u32<int32_t>(main()->first_arg);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, -5);
    *value = 1004;
    // Empties the captured output so that the comparison below covers exactly what the next lines
    // print.
    out.str("");
    // result receives the address held in first_arg, so the show line sees the 1004 that was
    // written through the pointer. The second expectation is meant to fail, yet execute still
    // gives 0: a failed expectation is counted by failures() and does not stop the run.
    ASSERT_EQ(execute("set result first_arg\nshow result HostLong\nexpect result HostLong value 1004\n"
                      "expect result HostLong value 1"),
              0);
    EXPECT_EQ(out.str(), "  HostLong: value=1004\nt.qs:5: expect HostLong.value: wanted 1, got 1004\n");
    EXPECT_EQ(runner.failures(), 1);
}

TEST_F(RunnerTest, ATextFieldMayHoldARecordThatALaterTextReplaces) {
    // text is an ordinary text first and then gets a record's address in the same field, which
    // frees the block holding "old".
    ASSERT_EQ(execute("set text old\nset text record TableEntry name=emp owner=scott"), 0) << err.str();
    const auto* table = reinterpret_cast<const TableEntry*>(main()->text);
    EXPECT_STREQ(table->name, "emp");
    // A pointer copied out of the record, so that the check works on a local value. The two live
    // blocks counted below are the record and this copy of the owner.
    const char* owner = table->owner;
    EXPECT_EQ(text_of(owner), "scott");
    // The record is a block of the pool like a text: the old text went, and a new one frees the record.
    EXPECT_EQ(qshost::pool_stats(main()->pool).live_blocks, 2);
    // The new text takes one block and the record gives one back, so the count stays at 2: "dept"
    // and the owner's copy.
    ASSERT_EQ(execute("set text dept"), 0);
    EXPECT_EQ(text_of(main()->text), "dept");
    EXPECT_EQ(qshost::pool_stats(main()->pool).live_blocks, 2);  // the owner copy stays with the pool
    // Replacing the record as if it were a text must not count as a wrong use of the host, which
    // is what shows that the pool accepts it as one of its blocks.
    EXPECT_EQ(qshost::misuse_count(), 0);
}

// What a command reads from the host besides the context: the INI file, a
// statement cache, another context, a host menu and a page window.
TEST_F(RunnerTest, SetUpLinesGiveTheHostsPartsToTheDriver) {
    // "context other" comes before "context main", so that the parent line can name an existing
    // context while the remaining lines apply to main. In the window line, the part after a
    // control's type is the text of an EDIT, but a list of items split at "|" for a COMBOBOX.
    ASSERT_EQ(execute("ini \"Profile Test\" DBParm \"Block=5\"\ncontext other\ncontext main\n"
                      "set stmt_cache cache 4\nset parent context other\nset word_arg menu\n"
                      "set first_arg window 10:EDIT:scott 11:COMBOBOX:a|b\nshow menus\nshow windows\n"),
              0)
        << err.str();
    char value[32] = {};
    // Section and key are asked for in another case than the script wrote them and must still
    // match. The 7 is the length of "Block=5" without its terminator.
    EXPECT_EQ(host_ini_get_string("PROFILE TEST", "dbparm", "", value, sizeof value), 7);
    EXPECT_STREQ(value, "Block=5");
    const DriverContext* ctx = main();
    EXPECT_NE(+ctx->stmt_cache, nullptr);
    EXPECT_EQ(+ctx->parent, runner.context("other"));
    EXPECT_NE(+ctx->word_arg, 0);
    // A control with items prints an empty text before them, so the COMBOBOX line shows both the
    // quotes and the bracketed entries.
    EXPECT_EQ(out.str(),
              "  menu 1: empty\n"
              "  window 1:\n"
              "    control 10 EDIT \"scott\"\n"
              "    control 11 COMBOBOX \"\" [a] [b]\n");
    // Asks the window itself for control 11, to check the state behind the printed lines and not
    // just the printing.
    EXPECT_EQ(win16::control_items(GetDlgItem(static_cast<HWND>(ctx->first_arg), 11)),
              (std::vector<std::string>{"a", "b"}));
}

// The repository commands look their rows up by name in a key table.
TEST_F(RunnerTest, AKeyTableFindsItsRecordsByTheTextAtTheirStart) {
    // The key table is built from two argument fields holding record addresses; the key is the
    // name with which each record begins.
    ASSERT_EQ(execute("set first_arg record CatalogStyleEntry name=money text=\"#,##0.00\"\n"
                      "set second_arg record CatalogStyleEntry name=date text=DD/MM/YY\n"
                      "set lookup_table keytable first_arg second_arg\n"),
              0)
        << err.str();
    DriverContext* ctx = main();
    ASSERT_NE(+ctx->lookup_table, nullptr);
    const auto* date = static_cast<const CatalogStyleEntry*>(host_keytable_find(ctx->lookup_table, "date"));
    // The search gives back the very record the script made, not a copy, so the addresses must be
    // equal. Comparing them first also keeps the next line from following a wrong pointer.
    ASSERT_EQ(date, ptr_from_u32<CatalogStyleEntry>(ctx->second_arg));
    EXPECT_EQ(text_of(date->text), "DD/MM/YY");
    // A name that no record carries gives null.
    EXPECT_EQ(host_keytable_find(ctx->lookup_table, "time"), nullptr);
}

TEST_F(RunnerTest, BufferIsZeroedAndOfTheContextPool) {
    // "other" stays the current context after its line, so the buffer belongs to its pool. That is
    // why main's pool must still count no live block at the end.
    ASSERT_EQ(execute("context other\nset fourth_arg buffer 300"), 0);
    const auto* bytes = ptr_from_u32<unsigned char>(runner.context("other")->fourth_arg);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(bytes[i], 0) << i;  // the pool fills new blocks with 0xCD
    // The block has the requested 300 bytes exactly, without room added for a terminator or a
    // header.
    EXPECT_EQ(qshost::pool_stats(runner.context("other")->pool).live_bytes, 300u);
    EXPECT_EQ(qshost::pool_stats(main()->pool).live_blocks, 0);
}

TEST_F(RunnerTest, DbParmIsParsedByTheHostAndTheContextIsLeftAsItWas) {
    // The parse runs on its own text and puts its answer in first_arg. dbparm and result are given
    // values beforehand so that a parse that borrowed either field and did not restore it would be
    // noticed.
    ASSERT_EQ(execute("set dbparm Keep=1\nset result 7\nset first_arg dbparm \"Async=1, Name='a b'\""), 0);
    EXPECT_EQ(text_of(main()->dbparm), "Keep=1");
    EXPECT_EQ(+main()->result, 7u);
    auto* list = ptr_from_u32<HostList>(main()->first_arg);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(host_list_count(list), 2);
    // host_list_next is given only the list, so the position lies with the list: host_list_first
    // has to come before it, and the two calls must stay in this order.
    const auto* first = static_cast<DbParmEntry*>(host_list_first(list));
    const auto* second = static_cast<DbParmEntry*>(host_list_next(list));
    EXPECT_EQ(text_of(first->keyword), "Async");
    // The entry offers the value as a number as well as a text; for the second one, the single
    // quotes are gone and the inner blank is kept.
    EXPECT_EQ(first->number, 1);
    EXPECT_EQ(text_of(second->value), "a b");

    // The list goes back to the host at the end: nothing refused, nothing left.
    HostPool* pool = main()->pool;
    // Taken before finish. A count above 1 shows that the list took blocks besides the text of
    // dbparm, so there was something for finish to give back.
    const int before = qshost::pool_stats(pool).live_blocks;
    EXPECT_EQ(runner.finish(), 0) << out.str();
    EXPECT_GT(before, 1);
    EXPECT_EQ(qshost::misuse_count(), 0);
}

// One script and the single failure it should print. The text has no newline at its end, and an
// empty one means that nothing at all may be printed.
struct ExpectCase {
    const char* lines;
    const char* failure;  // the line printed, or "" when it passes
};

// Runs a short script per case and compares the complete output, so an additional message fails
// the case just as a missing one does.
TEST(Runner, ExpectComparesTextsExactlyAndNumbersByValue) {
    // Numbers match by the bits of the field: -1 in a 16-bit field equals 0xFFFF, and -84 in an
    // argument equals 0xFFFFFFAC. Texts match exactly, so case counts, a prefix is not enough, and
    // null differs from "". A name ending in _text reads the word as the address of a text; 30 is
    // no readable address and is reported as such.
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
        // The first character of the expected text decides: the terminator of "" is zero and asks
        // for no failure.
        EXPECT_EQ(run.runner.failures(), *c.failure ? 1 : 0);
        EXPECT_EQ(run.out.str(), *c.failure ? std::string(c.failure) + "\n" : "");
    }
}

// A word prints in decimal when its signed value lies between -65535 and 65535, and as eight
// hexadecimal digits otherwise. The cases sit on both edges: 65535 and 65536, -65535 and -65536.
TEST(RunnerOutput, WordsPrintAsNumbersOrAddresses) {
    EXPECT_EQ(qshost_tool::format_word(30), "30");
    EXPECT_EQ(qshost_tool::format_word(65535), "65535");
    EXPECT_EQ(qshost_tool::format_word(65536), "0x00010000");
    EXPECT_EQ(qshost_tool::format_word(static_cast<uint32_t>(-84)), "-84");
    EXPECT_EQ(qshost_tool::format_word(static_cast<uint32_t>(-65535)), "-65535");
    EXPECT_EQ(qshost_tool::format_word(static_cast<uint32_t>(-65536)), "0xFFFF0000");
    // The flag decides whether double quotes get a backslash: the first call escapes them together
    // with the backslash, newline, return and tab, and the second leaves them as they are.
    EXPECT_EQ(qshost_tool::escape("a\\b\n\"c\"\r\t", true), "a\\\\b\\n\\\"c\\\"\\r\\t");
    EXPECT_EQ(qshost_tool::escape("'x' \"y\"", false), "'x' \"y\"");
}

// A failed read is told by the returned flag. Small numbers such as 30, which a result field may
// well hold, must give false and not stop the process.
TEST(RunnerOutput, TextsAreReadWithoutFaultingOnBadAddresses) {
    std::string text;
    EXPECT_FALSE(qshost_tool::read_text(30, &text));
    EXPECT_FALSE(qshost_tool::read_text(0, &text));
    EXPECT_TRUE(qshost_tool::read_text(u32_from_ptr("hello"), &text));
    EXPECT_EQ(text, "hello");
    // A text that ends just before an unmapped page still reads.
    static char page_end[8192] __attribute__((aligned(4096)));
    // Two aligned pages filled up to the last byte, which becomes the terminator. A reader that
    // fetches fixed-size pieces would step past the end, and one that looks at a single page would
    // stop too early.
    std::memset(page_end, 'x', sizeof page_end);
    page_end[sizeof page_end - 1] = '\0';
    EXPECT_TRUE(qshost_tool::read_text(u32_from_ptr(page_end + 10), &text));
    // The text starts at byte 10 and ends before the terminator at byte 8191, so it has 8192 - 11
    // = 8181 characters and crosses the page boundary at 4096.
    EXPECT_EQ(text.size(), sizeof page_end - 11);
}

// A blob is a four-byte length, low byte first, followed by that many bytes. A pattern is repeated
// and cut to fit, so AB over 5 bytes gives ABABA.
TEST_F(RunnerTest, ABlobIsALengthAndItsBytesFromTheContextPool) {
    ASSERT_EQ(execute("set first_arg blob 5 pattern AB\nset second_arg blob 3 byte 0xFF\nset third_arg blob 2\n"
                      "set fourth_arg pool"),
              0)
        << err.str();
    // Takes the size explicitly, because the length word contains zero bytes at which a C string
    // would end. The expected literals carry their sizes for the same reason.
    auto bytes = [](uint32_t address, size_t n) { return std::string(ptr_from_u32<char>(address), n); };
    EXPECT_EQ(bytes(main()->first_arg, 9), std::string("\x05\0\0\0ABABA", 9));
    EXPECT_EQ(bytes(main()->second_arg, 7), std::string("\x03\0\0\0\xff\xff\xff", 7));
    EXPECT_EQ(bytes(main()->third_arg, 6), std::string("\x02\0\0\0\0\0", 6)) << "zeros by default";
    // Each blob is one block of four bytes more than its data: 4 + 5, 4 + 3 and 4 + 2.
    EXPECT_EQ(qshost::pool_stats(main()->pool).live_bytes, 9u + 7u + 6u);
    // The word "pool" as a value gives the address of the context's own pool, so a script can hand
    // it to a command as an argument.
    const uint32_t pool = main()->fourth_arg;
    EXPECT_EQ(pool, u32_from_ptr(main()->pool));
}

TEST(Runner, ResultBlobIsComparedWithoutPrintingMoreThanAPrefix) {
    // Equal blobs print nothing, however large. Otherwise both sides show at most 16 bytes, and
    // the first differing byte is named only if one exists within the shorter blob: 204800 and
    // 204799 equal bytes differ in length alone. The text zzzz is read as a length word of four
    // 0x7A bytes, which is 2054847098 and over the limit, so its bytes are not compared.
    const ExpectCase cases[] = {
        {"set first_arg blob 40 pattern AB\nset result blob 40 pattern AB\nexpect result_blob same first_arg\n"
         "expect result_blob length 40",
         ""},
        {"set first_arg blob 0\nset result blob 0\nexpect result_blob same first_arg", ""},
        {"set first_arg blob 3 byte 2\nset result blob 3 byte 1\nexpect result_blob same first_arg",
         "t.qs:4: expect result_blob same first_arg: wanted the 3 bytes 0x020202 of first_arg, got 3 bytes 0x010101, "
         "first difference at byte 0"},
        {"set first_arg blob 4 byte 0x41\nset result blob 4 pattern AAAB\nexpect result_blob same first_arg",
         "t.qs:4: expect result_blob same first_arg: wanted the 4 bytes 0x41414141 of first_arg, got 4 bytes "
         "0x41414142, first difference at byte 3"},
        {"set second_arg blob 204800 byte 9\nset result blob 204800 pattern \"\\t\"\nexpect result_blob same second_arg",
         ""},
        {"set second_arg blob 204800 byte 1\nset result blob 204799 byte 1\nexpect result_blob same second_arg",
         "t.qs:4: expect result_blob same second_arg: wanted the 204800 bytes 0x01010101010101010101010101010101... of "
         "second_arg, got 204799 bytes 0x01010101010101010101010101010101..."},
        {"set first_arg blob 3\nset result 0\nexpect result_blob same first_arg",
         "t.qs:4: expect result_blob same first_arg: wanted the 3 bytes 0x000000 of first_arg, got null"},
        {"set first_arg blob 3\nset result text zzzz\nexpect result_blob same first_arg",
         "t.qs:4: expect result_blob same first_arg: wanted the 3 bytes 0x000000 of first_arg, got a length of "
         "2054847098, beyond 16 MiB"},
        {"set first_arg 0\nset result blob 1\nexpect result_blob same first_arg",
         "t.qs:4: expect result_blob same first_arg: first_arg holds no blob: null"},
        {"set result blob 3\nexpect result_blob length 5", "t.qs:3: expect result_blob length: wanted 5, got 3"},
        {"set result 30\nexpect result_blob length 5", "t.qs:3: expect result_blob length: wanted 5, got <unreadable 30>"},
    };
    for (const ExpectCase& c : cases) {
        SCOPED_TRACE(c.lines);
        ScriptRun run;
        ASSERT_EQ(run.execute(c.lines), 0) << run.err.str();
        EXPECT_EQ(run.runner.failures(), *c.failure ? 1 : 0);
        EXPECT_EQ(run.out.str(), *c.failure ? std::string(c.failure) + "\n" : "");
    }
}

// Each case gives a statement and the form in which it may be printed. The statement around the
// password must come through unchanged, including its case, line breaks and tabs.
TEST(RunnerOutput, PasswordsOfStatementsAreMasked) {
    // The mask is eight stars whatever the length of the password. A doubled quote inside a quoted
    // password does not end it, a missing closing quote masks up to the end, and a comma may bring
    // another password. The two keywords must be whole words with white space between them, so
    // UNIDENTIFIED BY and IDENTIFIED_BY are left alone, as is a BY with nothing behind it.
    const std::pair<const char*, const char*> cases[] = {
        {"CREATE USER \"CLERK\" IDENTIFIED BY \"ON DUTY\"", "CREATE USER \"CLERK\" IDENTIFIED BY ********"},
        {"alter user scott identified by tiger2 default tablespace users",
         "alter user scott identified by ******** default tablespace users"},
        {"GRANT CONNECT TO a IDENTIFIED BY 'se''cret', b IDENTIFIED BY pw_2$#",
         "GRANT CONNECT TO a IDENTIFIED BY ********, b IDENTIFIED BY ********"},
        {"CREATE USER a IDENTIFIED\n  BY\tpw;", "CREATE USER a IDENTIFIED\n  BY\t********;"},
        {"CREATE USER \"A\"\"B\" IDENTIFIED BY \"p\"\"w\" x", "CREATE USER \"A\"\"B\" IDENTIFIED BY ******** x"},
        {"GRANT CONNECT TO a, b, c IDENTIFIED BY p1, \"p,\"\"2\" ,'p''3'",
         "GRANT CONNECT TO a, b, c IDENTIFIED BY ********, ******** ,********"},
        {"ALTER USER a IDENTIFIED BY \"open", "ALTER USER a IDENTIFIED BY ********"},
        {"CREATE USER ops$x IDENTIFIED EXTERNALLY", "CREATE USER ops$x IDENTIFIED EXTERNALLY"},
        {"SELECT UNIDENTIFIED BY X FROM T", "SELECT UNIDENTIFIED BY X FROM T"},
        {"SELECT IDENTIFIED_BY FROM T", "SELECT IDENTIFIED_BY FROM T"},
        {"ALTER USER a IDENTIFIED BY", "ALTER USER a IDENTIFIED BY"},
        {"SELECT 1 FROM DUAL", "SELECT 1 FROM DUAL"},
    };
    for (const auto& [statement, shown] : cases) EXPECT_EQ(qshost_tool::mask_passwords(statement), shown) << statement;
}

// The real Oracle driver in this process, logged on to a simulated server,
// so that the column buffers and bind lists it is given can be looked at.
class OracleRun : public ::testing::Test {
protected:
    // Resets the host and writes the description of the simulated server. Only the file is
    // prepared here; the first execute loads the driver and logs on.
    void SetUp() override {
        qshost::reset();
        // One file per test: ctest runs the tests of this fixture at the same time.
        server_file = ::testing::TempDir() + "qshost_runner_oracle_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a script can open it.
        std::ofstream(server_file) << R"json({
  "logins": [{"user": "scott", "password": "tiger"}],
  "rules": [
    {"sql": "SELECT A, B, C FROM T", "optional": true,
     "columns": [{"name": "A", "type": "text", "size": 10}, {"name": "B", "type": "long_text"},
                 {"name": "C", "type": "number", "precision": 7, "scale": 2}],
     "rows": [["x", "long one", {"decimal": "1.50"}]]},
    {"sql": "SELECT N, S FROM U", "optional": true,
     "columns": [{"name": "N", "type": "number", "precision": 4, "scale": 0}, {"name": "S", "type": "text", "size": 5}],
     "rows": [[1, "one"], [2, "toolong"], [3, null], [4, "NULL"]]},
    {"sql": "INSERT INTO T VALUES (:1, :2, :3, :4, :5, :6, :7, :8)", "optional": true, "rows_affected": 1},
    {"sql": "SELECT N, S FROM W", "optional": true,
     "columns": [{"name": "N", "type": "number", "precision": 4, "scale": 0}, {"name": "S", "type": "text", "size": 5}],
     "rows": [[1, "one"], [3, null]]},
    {"sql": "BEGIN GET_EMP( :0,:1,:2); END;", "optional": true, "outputs": {":1": "KING", ":2": {"decimal": "5000.50"}}},
    {"sql": "BEGIN :rc := HIRED( :0); END;", "optional": true, "outputs": {":rc": {"date": "1981-11-17 00:00:00"}}}
  ],
  "procedures": [
    {"name": "GET_EMP", "arguments": [
      {"name": "EMPNO", "type": 2, "size": 22, "precision": 4},
      {"name": "ENAME", "type": 1, "mode": "out", "size": 10},
      {"name": "SAL", "type": 2, "mode": "out", "size": 22, "precision": 7, "scale": 2}]},
    {"name": "HIRED", "arguments": [{"type": 12, "position": 0, "mode": "out"}, {"name": "EMPNO", "type": 2}]}
  ]})json";
    }
    // Runs while the runner still exists, since the fixture's members are destroyed only after
    // TearDown.
    void TearDown() override { std::remove(server_file.c_str()); }

    // The lines run after a log-on; a later call goes on with the same run.
    int execute(const std::string& lines) {
        // These lines number 1 to 6, so the first line a test passes in its first call is t.qs:7.
        // In later calls a single driver line comes first, and the numbers start at t.qs:2.
        const std::string start = "server " + server_file + "\ndriver ora73\nset log_id scott\nset log_pass tiger\n"
                                  "send LOGIN\nsend OPEN_DATABASE\n";
        qshost_tool::Script script;
        std::string error;
        if (!qshost_tool::parse_script(started ? "driver ora73\n" + lines : start + lines, "t.qs", &script, &error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        // The driver line served only the parse; dropping it keeps the loaded driver and its
        // session.
        if (started) script.lines.erase(script.lines.begin());
        started = true;
        // Clears the output of earlier calls, unlike the execute of ScriptRun, so a test sees what
        // its latest call printed. The first call's output still includes the log-on.
        out.str("");
        return runner.execute(script);
    }
    DriverContext* main() { return runner.context("main"); }
    // Splits the output into lines without their newlines, so that tests can compare the tail or
    // look for one line.
    std::vector<std::string> lines_of_output() const {
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::string server_file;
    std::ostringstream out, err;
    Runner runner{out, err, QS_MODULES_DIR};
    bool started = false;
};

// The runner gives storage to the columns a describe has listed. The test checks that the driver's
// entries point straight into the runner's buffers and status words, and that a new describe
// replaces them.
TEST_F(OracleRun, DescribedColumnsGetZeroedBuffersAndAStatusOfTheHost) {
    ASSERT_EQ(execute("set text \"SELECT A, B, C FROM T\"\nsend PREPARE_SELECT\nsend DESCRIBE_RESULT"), 0) << err.str();
    // Null when the runner keeps no columns for the context, so it is checked before anything is
    // read from it.
    const Runner::HostColumns* columns = runner.host_columns(main());
    ASSERT_NE(columns, nullptr);
    ASSERT_EQ(columns->size(), 3u);
    const size_t sizes[] = {16 + 16, 32760 + 16, 44 + 16};  // max(length, 16) + 16: 11, 32760 and 44
    HostListNode* node = main()->column_list->head;
    // Walks the driver's linked list and the runner's columns side by side; both must be in the
    // order of the select list.
    for (size_t j = 0; j < 3; ++j, node = node->next) {
        SCOPED_TRACE(j);
        const Runner::HostColumn& column = *(*columns)[j];
        auto* entry = static_cast<ColumnEntry*>(node->item);
        EXPECT_EQ(column.entry, entry);
        EXPECT_EQ(column.buffer.size(), sizes[j]);
        void* buffer = entry->buffer;
        int32_t* indicator = entry->indicator;
        EXPECT_EQ(buffer, column.buffer.data());
        EXPECT_EQ(indicator, &column.status);
        for (unsigned char byte : column.buffer) ASSERT_EQ(byte, 0);
    }
    ASSERT_EQ(execute("set text \"SELECT N, S FROM U\"\nsend PREPARE_SELECT\nsend DESCRIBE_RESULT"), 0) << err.str();
    // Asked for again, because the second describe replaced the column list and the earlier
    // pointer must not be relied on.
    columns = runner.host_columns(main());
    ASSERT_NE(columns, nullptr);
    ASSERT_EQ(columns->size(), 2u) << "the buffers of the first list went with it";
    // A text of size 5 has length 6, which is raised to 16 before the extra 16 bytes are added,
    // giving 32.
    EXPECT_EQ((*columns)[1]->buffer.size(), 32u);
    EXPECT_EQ((*columns)[1]->entry, main()->column_list->tail->item);
    EXPECT_EQ(runner.finish(), 0) << out.str();
}

TEST_F(OracleRun, FetchPrintsEveryRowItReturnsAndStopsAtACutOne) {
    // A fetch line repeats its command until the return code is not 0. The first one stops at row
    // 2 with code 2, as "toolong" has 7 characters for a column of 5; the second goes on with rows
    // 3 and 4 and stops with code 1 at the end. The last show line prints row 4 again, because the
    // buffers keep the last values.
    ASSERT_EQ(execute("set text \"SELECT N, S FROM U\"\nsend PREPARE_SELECT\nsend DESCRIBE_RESULT\n"
                      "send BIND_RESULT\nsend EXECUTE_SELECT\nfetch FETCH\nexpect column s toolo\n"
                      "expect column n 2\nfetch FETCH\nexpect return_code 1\nshow row"),
              0);
    const std::vector<std::string> expected = {
        "[main] FETCH (23): return_code=0 sql_code=0 result=0 message=\"\"",
        "  row: n=1 s=\"one\"",
        "[main] FETCH (23): return_code=2 sql_code=-1 result=0 message=\"\"",
        "  row: n=2 s=\"toolo\" (cut, 7)",
        "[main] FETCH (23): return_code=0 sql_code=0 result=0 message=\"\"",
        "  row: n=3 s=NULL",
        "[main] FETCH (23): return_code=0 sql_code=0 result=0 message=\"\"",
        "  row: n=4 s=\"NULL\"",
        "[main] FETCH (23): return_code=1 sql_code=100 result=0 message=\"\"",
        "  row: n=4 s=\"NULL\"",
    };
    std::vector<std::string> lines = lines_of_output();
    // Keeps only the last ten lines; those before them come from the log-on and from the commands
    // that prepare the select.
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_EQ(lines, expected) << out.str();
    EXPECT_EQ(runner.failures(), 0);
}

TEST_F(OracleRun, ExpectColumnComparesThePrintedValue) {
    // Nothing has been described yet, so there is no row to compare. The leading newline in the
    // searched text makes sure the message starts a line.
    ASSERT_EQ(execute("expect column n 1"), 0);
    EXPECT_NE(out.str().find("\nt.qs:7: expect column n: there is no row\n"), std::string::npos) << out.str();
    // These cases are judged against row 3, where n is 3 and s is NULL. An unquoted NULL matches
    // in either case, while "" does not; a column is named as the row prints it, so "N" is unknown
    // where "n" is found.
    const ExpectCase cases[] = {
        {"expect column n 3\nexpect column s NULL\nexpect column s null", ""},
        {"expect column n 4", "t.qs:2: expect column n: wanted 4, got 3"},
        {"expect column s \"\"", "t.qs:2: expect column s: wanted \"\", got NULL"},
        {"expect column n NULL", "t.qs:2: expect column n: wanted NULL, got 3"},
        {"expect column N 3", "t.qs:2: expect column N: the row has no such column (its columns: n, s)"},
    };
    // The fetch line stops at the cut second row, and the single send after it moves on to the
    // third.
    ASSERT_EQ(execute("set text \"SELECT N, S FROM U\"\nsend PREPARE_SELECT\nsend DESCRIBE_RESULT\n"
                      "send BIND_RESULT\nsend EXECUTE_SELECT\nfetch FETCH\nsend FETCH"),
              0);
    // The count grows over the whole run and already includes the failure provoked above, so each
    // case is judged by the difference.
    int failures = runner.failures();
    for (const ExpectCase& c : cases) {
        SCOPED_TRACE(c.lines);
        ASSERT_EQ(execute(c.lines), 0);
        EXPECT_EQ(runner.failures() - failures, *c.failure ? 1 : 0);
        EXPECT_EQ(out.str(), *c.failure ? std::string(c.failure) + "\n" : "");
        failures = runner.failures();
    }
    // The text "NULL" is no NULL: only the quoted word matches it.
    ASSERT_EQ(execute("send FETCH\nexpect column s \"NULL\"\nexpect column s NULL"), 0);
    EXPECT_NE(out.str().find("t.qs:4: expect column s: wanted NULL, got \"NULL\"\n"), std::string::npos) << out.str();
    EXPECT_EQ(runner.failures() - failures, 1);
}

// Follows the values through the driver to the server's journal. Each is written as name, type and
// value, and the name itself starts with a colon as in the statement.
TEST_F(OracleRun, BoundValuesReachTheServerAsWritten) {
    ASSERT_EQ(execute("set text \"INSERT INTO T VALUES (:1, :2, :3, :4, :5, :6, :7, :8)\"\nsend PREPARE\n"
                      "set first_arg values :1:long=7934 :2:text=\"O'Brien\" :3:decimal=-1300.50 :4:short=-7 "
                      ":5:double=2.5 :6:date=1982-01-23 :7:datetime=\"1996-03-05 14:07:09\" :8:text=null\n"
                      "send BIND_VALUES\nexpect return_code 0\nsend EXECUTE\nexpect return_code 0"),
              0)
        << err.str();
    EXPECT_EQ(runner.failures(), 0) << out.str();
    std::vector<std::string> executions;
    // The journal holds other entries as well, so only calls named oexec are kept. Requiring
    // exactly one also shows that the statement was not executed twice.
    for (const sim::JournalEntry& entry : sim::current()->journal())
        if (entry.kind == sim::JournalEntry::Kind::Call && entry.name == "oexec") executions.push_back(entry.detail);
    ASSERT_EQ(executions.size(), 1u);
    // The decimal arrives as text and keeps its last zero, a date without a time gets midnight,
    // and the quote in the name is doubled by the way the journal writes texts.
    EXPECT_EQ(executions[0],
              ":1=7934 :2='O''Brien' :3='-1300.50' :4=-7 :5=2.5 :6=DATE '1982-01-23 00:00:00' "
              ":7=DATE '1996-03-05 14:07:09' :8=NULL");
    EXPECT_EQ(runner.finish(), 0) << out.str();
}

// show inputs prints each value as the server took it, by the number show
// calls gives the call; a command that sent none says so.
TEST_F(OracleRun, ShowInputsPrintsTheValuesEachCallHandedTheServer) {
    // The first show line comes before any execution and must say that there are none. The second
    // comes after the values went out, and the execution is its call 1.
    ASSERT_EQ(execute("set text \"INSERT INTO T VALUES (:1, :2, :3, :4, :5, :6, :7, :8)\"\nsend PREPARE\nshow inputs\n"
                      "set first_arg values :1:long=-7 :2:text=\"a \\\"b\\\"\" :3:decimal=1.50 :4:short=2 "
                      ":5:double=0.5 :6:date=1982-01-23 :7:date=null :8:text=null\n"
                      "send BIND_VALUES\nsend EXECUTE\nshow inputs"),
              0)
        << err.str();
    const std::vector<std::string> lines = lines_of_output();
    // Makes sure there is a last line before it is read.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  inputs: none"), lines.end()) << out.str();
    // Texts and decimals are quoted, with inner quotes escaped; numbers, dates and NULL stand
    // bare. The NULL date and the NULL text print alike.
    EXPECT_EQ(lines.back(),
              "  inputs of call 1: :1=-7 :2=\"a \\\"b\\\"\" :3=\"1.50\" :4=2 :5=0.5 :6=1982-01-23 00:00:00 :7=NULL :8=NULL")
        << out.str();
    EXPECT_EQ(runner.failures(), 0) << out.str();
    EXPECT_EQ(runner.finish(), 0) << out.str();
}

// The describe's answer in each entry: its type, kind and lengths.
TEST_F(OracleRun, TheEntriesOfHostVariablesAreCheckedByField) {
    ASSERT_EQ(execute("set text \"SELECT N, S FROM W\"\nset word_arg 1\nsend PREPARE_SELECT\nsend GET_COLUMN_COUNT\n"
                      "set column_array variables 2\nsend DESCRIBE_COLUMNS\n"),
              0)
        << err.str();
    // Scripts count variables from 1 and the vector from 0, so this is variable 2 of the script,
    // the column S.
    const HostColumnEntry& text = runner.variables(main())->entries[1];
    const int32_t length = text.length;
    const unsigned host_type = text.host_type, kind = text.kind;
    out.str("");
    ASSERT_EQ(execute("expect variable 2 length " + std::to_string(length) + "\nexpect variable 2 host_type " +
                      std::to_string(host_type) + "\nexpect variable 2 kind " + std::to_string(kind) +
                      "\nexpect variable 2 length 99\nexpect variable 3 kind 0\n"),
              0);
    EXPECT_EQ(out.str(), "t.qs:5: expect variable 2.length: wanted 99, got " + std::to_string(length) +
                             "\nt.qs:6: expect variable 3.kind: the context has 2 variables\n");
    // A column of size 5 is described with length 6, which ties the values read above to a known
    // one.
    EXPECT_EQ(length, 6);
}

TEST_F(OracleRun, HostVariablesGetStorageAfterTheDescribeAndEachFetchedRowIsPrinted) {
    // Three variables are set up for a select with two columns, so that one stays without a
    // description. They are shown once before the describe, when the driver has not filled them
    // yet.
    ASSERT_EQ(execute("set text \"SELECT N, S FROM W\"\nset word_arg 1\nsend PREPARE_SELECT\nsend GET_COLUMN_COUNT\n"
                      "set column_array variables 3\nshow variables\nsend DESCRIBE_COLUMNS"),
              0)
        << err.str();
    const Runner::HostVariables* v = runner.variables(main());
    ASSERT_NE(v, nullptr);
    const HostColumnEntry* array = main()->column_array;
    const uint16_t count = main()->column_count;
    // The driver's array is the runner's own vector, not a copy, so whatever the driver writes
    // into an entry is seen by the runner directly.
    EXPECT_EQ(array, v->entries.data());
    EXPECT_EQ(count, 3);
    // NUMBER (44) and VARCHAR2(5) (6) get their length and 16 bytes; the third entry describes no column.
    const size_t sizes[] = {44 + 16, 6 + 16};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const HostColumnEntry& entry = v->entries[i];
        const void* value = entry.value;
        const int32_t* indicator = entry.indicator;
        // block holds, for each variable, the index of its current storage in blocks. The index is
        // needed because a variable can move on to another block later.
        const std::vector<unsigned char>& block = v->blocks[static_cast<size_t>(v->block[i])];
        EXPECT_EQ(value, block.data());
        EXPECT_EQ(block.size(), sizes[i]);
        EXPECT_EQ(indicator, &v->indicators[i]);
        for (unsigned char byte : block) ASSERT_EQ(byte, 0);
    }
    const void* third = v->entries[2].value;
    EXPECT_EQ(third, nullptr);

    // Storage was handed out after the describe, so the entries already point to it when
    // BIND_COLUMNS passes them on.
    ASSERT_EQ(execute("send BIND_COLUMNS\nsend EXECUTE_SELECT\nfetch FETCH_NEXT"), 0) << err.str();
    // The variables are printed only for a fetch that returned a row; the last one, with code 1,
    // has no such line.
    const std::vector<std::string> expected = {
        "[main] FETCH_NEXT (56): return_code=0 sql_code=0 result=0 message=\"\"",
        "  variables: 1=1 2=\"one\" 3=<no storage>",
        "[main] FETCH_NEXT (56): return_code=0 sql_code=0 result=0 message=\"\"",
        "  variables: 1=3 2=NULL 3=<no storage>",
        "[main] FETCH_NEXT (56): return_code=1 sql_code=100 result=0 message=\"\"",
    };
    std::vector<std::string> lines = lines_of_output();
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_EQ(lines, expected) << out.str();

    // The variables still hold the last row, 1 as 3 and 2 as NULL. Having no storage, not existing
    // and belonging to a context without variables give three different messages. The last case
    // switches back to main, so the lines that follow run there.
    const ExpectCase cases[] = {
        {"expect variable 1 3\nexpect variable 2 NULL", ""},
        {"expect variable 1 4", "t.qs:2: expect variable 1: wanted 4, got 3"},
        {"expect variable 2 \"\"", "t.qs:2: expect variable 2: wanted \"\", got NULL"},
        {"expect variable 3 x", "t.qs:2: expect variable 3: it has no storage"},
        {"expect variable 4 x", "t.qs:2: expect variable 4: there are 3 variables"},
        {"context other\nexpect variable 1 x\nshow variables\ncontext main",
         "t.qs:3: expect variable 1: the context has no variables\n  variables: none"},
    };
    int failures = runner.failures();
    for (const ExpectCase& c : cases) {
        SCOPED_TRACE(c.lines);
        ASSERT_EQ(execute(c.lines), 0);
        EXPECT_EQ(runner.failures() - failures, *c.failure ? 1 : 0);
        EXPECT_EQ(out.str(), *c.failure ? std::string(c.failure) + "\n" : "");
        failures = runner.failures();
    }

    // A variable described longer than its storage gets new storage; the old block stays, as a define may point to it.
    main()->column_array[1].length = 100;
    // The command itself does not matter here: sending one makes the runner look at the entries
    // again and find that a length of 100 no longer fits a block of 22 bytes.
    ASSERT_EQ(execute("send MAX_NAME_LENGTH"), 0);
    const void* grown = v->entries[1].value;
    // The two first blocks and the new one of 100 + 16 = 116 bytes. v is still valid, as the
    // variables were kept and only extended.
    ASSERT_EQ(v->blocks.size(), 3u);
    EXPECT_EQ(grown, v->blocks[2].data());
    EXPECT_EQ(v->blocks[2].size(), 116u);
    runner.finish();
    EXPECT_EQ(qshost::misuse_count(), 0);
}

TEST_F(OracleRun, ArgumentsOfACallShowWhatTheDriverWroteBack) {
    // An argument is written as name, type, an optional "out" and a value. GET_EMP takes its
    // arguments as one list, while HIRED also has a single record in third_arg for its return
    // value. second_arg holds a plain text, so the last show line has no arguments to print.
    ASSERT_EQ(execute("set second_arg text GET_EMP\n"
                      "set first_arg args empno:long=7369 ename:text:out=null sal:decimal:out=null\n"
                      "send CALL_PROCEDURE\nexpect return_code 0\nshow args first_arg\n"
                      "set second_arg text HIRED\nset first_arg args empno:short=7369\nset third_arg arg rc:date:out=null\n"
                      "send CALL_PROCEDURE\nexpect return_code 0\nshow args third_arg\nshow args second_arg"),
              0)
        << err.str();
    const std::vector<std::string> lines = lines_of_output();
    // The lengths are what came back for each type: 4 for the long, 4 and 7 characters for the
    // texts, and the 7 bytes of an Oracle date.
    for (const char* line : {
             "  arg empno=7369 indicator=0 length=4",
             "  arg ename=\"KING\" indicator=0 length=4",
             "  arg sal=\"5000.50\" indicator=0 length=7",
             "  arg rc=1981-11-17 00:00:00 indicator=0 length=7",
             "  args: second_arg holds no arguments of this context's args or arg lines",
         })
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << out.str();
    EXPECT_EQ(runner.failures(), 0) << out.str();

    // The decimal is held as text and compared as text, so 5000.5 does not match 5000.50.
    // Arguments are found by name over both calls, whichever field they were put in.
    const ExpectCase cases[] = {
        {"expect arg ename KING\nexpect arg sal 5000.50\nexpect arg rc \"1981-11-17 00:00:00\"", ""},
        {"expect arg empno 7369", ""},  // the latest record of that name: the short of the second call
        {"expect arg ename NULL", "t.qs:2: expect arg ename: wanted NULL, got \"KING\""},
        {"expect arg sal 5000.5", "t.qs:2: expect arg sal: wanted \"5000.5\", got \"5000.50\""},
        {"expect arg nobody 1", "t.qs:2: expect arg nobody: no args or arg line of this context made it"},
    };
    int failures = runner.failures();
    for (const ExpectCase& c : cases) {
        SCOPED_TRACE(c.lines);
        ASSERT_EQ(execute(c.lines), 0);
        EXPECT_EQ(runner.failures() - failures, *c.failure ? 1 : 0);
        EXPECT_EQ(out.str(), *c.failure ? std::string(c.failure) + "\n" : "");
        failures = runner.failures();
    }
    runner.finish();
    EXPECT_EQ(qshost::misuse_count(), 0);
}

// A driver may point a column's buffer past the length word at its start,
// where the characters are: the host reads the value there, and the column
// keeps its buffer as long as the pointer stays inside it.
TEST_F(RunnerTest, AColumnIsReadWhereTheDriverMovedItsBufferInsideIt) {
    // The record is made first and then wrapped in a list that replaces it in first_arg, giving a
    // column list without a real describe.
    ASSERT_EQ(execute("set first_arg record ColumnEntry name=descr host_type=2 length=23\n"
                      "set first_arg list first_arg"),
              0)
        << err.str();
    main()->column_list = ptr_from_u32<HostList>(main()->first_arg);
    // Any command will do: the runner supplies the column's buffer around the send, and the entry
    // can then be read.
    ASSERT_EQ(execute("send MAX_NAME_LENGTH"), 0) << err.str();
    auto* entry = static_cast<ColumnEntry*>(main()->column_list->head->item);
    auto* given = static_cast<unsigned char*>(entry->buffer);
    ASSERT_NE(given, nullptr);
    // A length word of 3, low byte first, then the characters and the literal's own terminator,
    // six bytes in all. The literal is split because b and a are hexadecimal digits and would
    // otherwise be taken into the \x00 escape.
    std::memcpy(given, "\x03\x00" "bat", 6);
    entry->buffer = given + 2;
    out.str("");
    // The second send lets the runner look at the moved pointer; it must neither put the old
    // address back nor hand out a new buffer.
    ASSERT_EQ(execute("send MAX_NAME_LENGTH\nshow row\nexpect column descr bat"), 0) << err.str();
    EXPECT_NE(out.str().find("\n  row: descr=\"bat\"\n"), std::string::npos) << out.str();
    EXPECT_EQ(runner.failures(), 0);
    // A pointer outside the buffer is the driver's own: the column has none of the host's.
    char elsewhere[8] = "x";
    entry->buffer = elsewhere;
    out.str("");
    ASSERT_EQ(execute("send MAX_NAME_LENGTH\nshow row"), 0) << err.str();
    EXPECT_NE(out.str().find("\n  row: null\n"), std::string::npos) << out.str();
    // The test put the list there itself and its entry points to a local array, so it is taken off
    // the context before finish runs.
    main()->column_list = nullptr;
    runner.finish();
    EXPECT_EQ(qshost::misuse_count(), 0);
}

// A describe may leave the length of a number to the host, which knows the
// size of its own fixed-size types: such a variable is sized by its type and
// given storage; a length the driver wrote, and a text's, are left alone.
TEST_F(RunnerTest, VariablesOfFixedSizeHostTypesAreSizedByTheHost) {
    ASSERT_EQ(execute("set column_array variables 6"), 0) << err.str();
    struct Case {
        uint16_t host_type;
        int32_t described, sized;
    };
    // A length of 0 is filled in for the first four types, giving 2, 4, 8 and 4. The fifth row
    // repeats type 6 with 44 already written, which must stay, and the last leaves its length at 0
    // and so gets no storage.
    const Case cases[] = {{6, 0, 2}, {20, 0, 4}, {3, 0, 8}, {21, 0, 4}, {6, 44, 44}, {1, 0, 0}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Written through the context's array, in the way a describing driver would fill it.
        main()->column_array[i].host_type = cases[i].host_type;
        main()->column_array[i].length = cases[i].described;
    }
    ASSERT_EQ(execute("send MAX_NAME_LENGTH"), 0) << err.str();
    const Runner::HostVariables* v = runner.variables(main());
    ASSERT_NE(v, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const HostColumnEntry& entry = v->entries[i];
        EXPECT_EQ(+entry.length, cases[i].sized);
        const void* value = entry.value;
        // Without a length there is no block, so the index is not looked at for this variable.
        if (cases[i].sized == 0) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        // Checked before the index is cast to an unsigned type, where a negative value would
        // become a huge one.
        ASSERT_GE(v->block[i], 0);
        EXPECT_EQ(value, v->blocks[static_cast<size_t>(v->block[i])].data());
        // The block is the length plus 16 spare bytes: 18, 20, 24, 20 and 60 for the five
        // variables that have one.
        EXPECT_EQ(v->blocks[static_cast<size_t>(v->block[i])].size(), static_cast<size_t>(cases[i].sized) + 16);
    }
    runner.finish();
    // Read after finish, so that giving the storage back is covered as well as using it.
    EXPECT_EQ(qshost::misuse_count(), 0);
}

}  // namespace
