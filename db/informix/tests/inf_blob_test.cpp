// BYTE and TEXT values through the embedded-SQL stand-in: a value written
// through the update's locator is what the select's locator reads back,
// at sizes around the 64 KiB boundaries, NULL, the row count's SQL code
// and its undo, the refused update without a row condition, and the
// client's exact calls.
#include <functional>
#include <string>
#include <vector>

#include "db/common/host_services.h"
#include "db/informix/inf_blob.h"
#include "db/informix/inf_statements.h"
#include "db/informix/tests/inf_statement_test.h"

namespace {

using inf_test::InfStatementTest;
using Calls = std::vector<std::string>;

constexpr char kSelect[] = "select img from photos where id = 1";
constexpr char kUpdate[] = "update photos set img = ? where id = 1";
constexpr char kStored[] = "photos.img:1";

// A value of n bytes that shows a shifted or cut copy: every byte differs
// from its neighbours' and the pattern does not repeat at 64 KiB.
std::string pattern(size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

class InfBlobTest : public InfStatementTest {
protected:
    void SetUp() override {
        InfStatementTest::SetUp();
        column_ = "img";
        table_ = "photos";
    }
    void TearDown() override {
        EXPECT_EQ(esql::inventory().locator_buffers, 0) << "the client's buffer of a read value is freed";
        EXPECT_EQ(esql::inventory().descriptors_not_released, 0);
        EXPECT_EQ(esql::inventory().statements_not_freed, 0);
        EXPECT_EQ(esql::inventory().open_cursors, 0);
        InfStatementTest::TearDown();
    }

    // The update of the photo, changing `rows` rows and keeping the value sent.
    void update_rule(int64_t rows, const char* sql = kUpdate) {
        sim::Rule rule = inf_test::rows_rule(sql, rows);
        rule.reply.input_stores = {{kStored, ":1"}};
        server_.add_rule(rule);
    }
    void select_rule(sim::Kind kind = sim::Kind::Image) {
        server_.add_rule(sim::query_rule(kSelect, {sim::column("img", kind)}, {{sim::Value::of_stored(kStored)}}));
    }

    // CMD_WRITE_BLOB of the bytes (none: no host block) with the statement
    // text that holds the row condition: the client's calls.
    Calls write(const std::string* bytes, const char* text = "from photos where id = 1") {
        block_.clear();
        if (bytes) {
            const uint32_t n = static_cast<uint32_t>(bytes->size());
            block_.assign(reinterpret_cast<const char*>(&n), reinterpret_cast<const char*>(&n) + 4);
            block_.insert(block_.end(), bytes->begin(), bytes->end());
        }
        ctx_->first_arg = bytes ? u32_from_ptr(block_.data()) : 0;
        ctx_->second_arg = u32_from_ptr(column_.c_str());
        ctx_->third_arg = u32_from_ptr(table_.c_str());
        ctx_->sql_code = 55;
        return run(CMD_WRITE_BLOB, text);
    }
    // CMD_READ_BLOB of the photo into the context's pool: the client's calls.
    Calls read(const char* rest = "from photos where id = 1") {
        ctx_->second_arg = u32_from_ptr(column_.c_str());
        ctx_->fourth_arg = u32_from_ptr(ctx_->pool);
        ctx_->fifth_arg = 7;
        return run(CMD_READ_BLOB, rest);
    }
    // The block the read answered as its bytes, given back to the pool;
    // "NULL" when it answered none.
    std::string answered() {
        if (!ctx_->result) return "NULL";
        const char* block = ptr_from_u32<const char>(ctx_->result);
        uint32_t n = 0;
        std::memcpy(&n, block, 4);
        std::string bytes(block + 4, n);
        host_mem_free(ctx_->pool, ptr_from_u32<void>(ctx_->result));
        ctx_->result = 0;
        return bytes;
    }

    // The statement texts that reached the server from the journal position on.
    std::vector<std::string> statements_since(size_t from) const {
        std::vector<std::string> texts;
        const std::vector<sim::JournalEntry>& journal = server_.journal();
        for (size_t i = from; i < journal.size(); ++i)
            if (journal[i].kind == sim::JournalEntry::Kind::Statement) texts.push_back(journal[i].detail);
        return texts;
    }

    std::string column_, table_;
    std::vector<char> block_;
};

// Each size written and read back whole: below, at and above 64 KiB, above
// the size from which the copy crosses segments, and empty.
TEST_F(InfBlobTest, WrittenValuesReadBackWholeAroundThe64KiBBoundaries) {
    update_rule(1);
    select_rule();
    for (size_t size : {size_t{0}, size_t{59999}, size_t{60000}, size_t{65535}, size_t{65536}, size_t{65537},
                        size_t{200 * 1024}}) {
        SCOPED_TRACE(size);
        const std::string value = pattern(size);
        write(&value);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(+ctx_->sql_code, 0);
        ASSERT_EQ(server_.executions().back().at(0).value.text.size(), size) << "the bytes the server received";
        const int blocks_before = live_blocks(ctx_);
        read();
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(+ctx_->sql_code, 0);
        ASSERT_NE(+ctx_->result, 0u);
        EXPECT_EQ(live_blocks(ctx_), blocks_before + 1) << "the answer is the read's one block of the pool";
        const std::string back = answered();
        EXPECT_EQ(back.size(), size);
        EXPECT_TRUE(back == value) << "the bytes differ";
    }
}

// A 70,000-byte TEXT value is one block of 70,004 bytes, its count first.
TEST_F(InfBlobTest, ATextValueIsOneBlockWithItsCountFirst) {
    const std::string text(70000, 't');
    server_.add_long_value(kStored, sim::Value::of_text(text));
    select_rule(sim::Kind::LongText);
    read();
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    const char* block = ptr_from_u32<const char>(ctx_->result);
    uint32_t n = 0;
    std::memcpy(&n, block, 4);
    EXPECT_EQ(n, 70000u);
    EXPECT_EQ(answered(), text);
}

// The read's and the write's statements and calls, exactly; the read
// commits nothing, the write commits the transaction it opened.
TEST_F(InfBlobTest, TheStatementsAndCallsOfAReadAndAWrite) {
    update_rule(1);
    select_rule();
    const std::string value = "abc";
    const char* const statement_before = conn().current_statement;
    const size_t from = mark();
    EXPECT_EQ(write(&value, "select img from photos where id = 1"),
              (Calls{"esql_begin_work()", "esql_prepare(qblob, \"update photos set img = ? where id = 1\")",
                     "esql_execute(qblob)", "esql_free(qblob)", "esql_commit_work()"}));
    EXPECT_EQ(read(), (Calls{"esql_prepare(wbstmtid, \"select img from photos where id = 1\")",
                             "esql_describe(wbstmtid, 1 columns)", "esql_declare(wbcursor, wbstmtid)", "esql_open(wbcursor)",
                             "esql_fetch(wbcursor, next)", "esql_close(wbcursor)", "esql_free(wbcursor)",
                             "esql_free(wbstmtid)", "esql_release_memory(kind 3)"}));
    EXPECT_EQ(answered(), value);
    EXPECT_EQ(statements_since(from), (std::vector<std::string>{kUpdate, kSelect}));
    EXPECT_EQ(conn().current_statement, statement_before) << "the connection's own names are left alone";
}

// NULL both ways: no host block writes NULL, and a NULL value reads as
// result 0 with return code 0; a value of no bytes is no NULL.
TEST_F(InfBlobTest, NullIsWrittenWithoutABlockAndReadAsNoResult) {
    update_rule(1);
    select_rule();
    read();
    EXPECT_EQ(+ctx_->return_code, 0) << "never written: NULL";
    EXPECT_EQ(answered(), "NULL");
    const std::string empty;
    write(&empty);
    read();
    EXPECT_EQ(answered(), "");
    write(nullptr);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_TRUE(server_.executions().back().at(0).value.is_null());
    read();
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(+ctx_->sql_code, 0);
    EXPECT_EQ(answered(), "NULL");
}

// An update that changes no row or several answers SQL code 100 with return
// code 0 and is undone: the value read afterwards is the one before.  Its
// count is the update's own, whatever the statement before left in the
// connection's flags.
TEST_F(InfBlobTest, AnUpdateOfAnotherNumberOfRowsThanOneIsUndone) {
    const char* many = "update photos set img = ? where id > 0";
    update_rule(1);
    select_rule();
    const struct {
        const char* sql;
        int64_t rows;
    } others[] = {{"update photos set img = ? where id = 9", 0}, {many, 3}};
    for (const auto& other : others) update_rule(other.rows, other.sql);
    server_.add_rule(sim::query_rule("select id from photos", {sim::column("id", sim::Kind::Integer)}, {}));

    const std::string before = pattern(100);
    write(&before);
    ASSERT_EQ(+ctx_->sql_code, 0);
    for (const auto& other : others) {
        SCOPED_TRACE(other.sql);
        const std::string after = pattern(70000);
        const std::string condition = std::string("from photos ") + std::strstr(other.sql, "where");
        EXPECT_EQ(write(&after, condition.c_str()),
                  (Calls{"esql_begin_work()", "esql_prepare(qblob, \"" + std::string(other.sql) + "\")",
                         "esql_execute(qblob)", "esql_free(qblob)", "esql_rollback_work()"}));
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(+ctx_->sql_code, 100);
        read();
        EXPECT_EQ(answered(), before) << "the update was undone";
    }

    // A query prepared before leaves the returns-rows flag set.
    set(&ctx_->text, "select id from photos");
    send(CMD_PREPARE);
    ASSERT_TRUE(conn().flags & INF_RETURNS_ROWS);
    const std::string next = pattern(65536);
    EXPECT_EQ(write(&next).back(), "esql_commit_work()");
    EXPECT_EQ(+ctx_->sql_code, 0);
    read();
    EXPECT_EQ(answered(), next);
    esql_free(conn().statement_name);
}

// Inside the host's transaction the update needs no transaction of its
// own; the commit or the undo ends the host's.
TEST_F(InfBlobTest, InsideTheHostsTransactionTheWriteEndsIt) {
    update_rule(1);
    update_rule(2, "update photos set img = ? where id in (1, 2)");
    send(CMD_BEGIN_TRANSACTION);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    const std::string value = "kept";
    Calls calls = write(&value);
    EXPECT_EQ(calls.front(), "esql_begin_work()") << "refused inside the open transaction";
    EXPECT_EQ(calls.back(), "esql_commit_work()");
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(esql::inventory().open_transactions, 0);

    send(CMD_BEGIN_TRANSACTION);
    write(&value, "from photos where id in (1, 2)");
    EXPECT_EQ(+ctx_->sql_code, 100);
    EXPECT_EQ(esql::inventory().open_transactions, 0) << "rolled back";
}

// The write of three rows by the kind of database: a transaction of its
// own only where the database logs without being ANSI, outside positioned
// mode (where the commit step would not end it); the undo wherever the
// database logs, restoring the value where a transaction was open.
TEST_F(InfBlobTest, TheUndoOfAThreeRowWriteByKindOfDatabase) {
    const char* three = "update photos set img = ? where id > 0";
    const struct {
        const char* database;
        bool positioned, begins, rolls_back, always_in_transaction;
    } cases[] = {
        {"se_log", false, true, true, false},
        {"ansi_db", false, false, true, true},
        {"plain", false, false, false, false},
        {"stores", true, false, true, false},
    };
    update_rule(3, three);
    select_rule();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.database) + (c.positioned ? " positioned" : ""));
        send(CMD_DISCONNECT);
        open(c.database);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        if (c.positioned) send(CMD_SET_POSITIONED_MODE);
        read();
        const std::string before = answered();
        const std::string value = "three rows";
        Calls expected = {"esql_prepare(qblob, \"" + std::string(three) + "\")", "esql_execute(qblob)",
                          "esql_free(qblob)"};
        if (c.begins) expected.insert(expected.begin(), "esql_begin_work()");
        if (c.rolls_back) expected.push_back("esql_rollback_work()");
        EXPECT_EQ(write(&value, "from photos where id > 0"), expected);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(+ctx_->sql_code, 100);
        EXPECT_EQ(esql::inventory().open_transactions, 0);
        read();
        const std::string after = answered();
        if (c.begins || c.always_in_transaction) {
            EXPECT_EQ(after, before) << "the write was undone";
        }
    }
}

// A statement text without a row condition is refused before anything
// reaches the client, however WHERE appears in it.
TEST_F(InfBlobTest, AWriteWithoutARowConditionIsRefused) {
    const std::string value = "x";
    for (const char* text : {"", "from photos", "from photos_where_id", "from t where", "from t 'where x' or \"where\" y"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(write(&value, text), Calls{});
        EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
        EXPECT_EQ(+ctx_->sql_code, -1);
        EXPECT_EQ(std::string(ctx_->message), load(INF_STR_BLOB_NO_CONDITION));
    }
    update_rule(1, "update photos set img = ? WHERE(id = 1)");
    update_rule(1, "update photos set img = ? where\tid = 1");
    for (const char* text : {"from photos WHERE(id = 1)", "from photos where\tid = 1"}) {
        SCOPED_TRACE(text);
        write(&value, text);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(+ctx_->sql_code, 0);
    }
}

// Texts that would not leave the SQL buffer its reserve are refused like
// the host's statements; a failing update is the server's error.
TEST_F(InfBlobTest, TooLongTextsAndServerErrors) {
    const std::string value = "x";
    const std::string long_condition = "from photos where id = 1 " + std::string(17469, ' ');
    EXPECT_EQ(write(&value, long_condition.c_str()), Calls{});
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_EQ(std::string(ctx_->message), load(INF_STR_STATEMENT_TOO_LONG));
    EXPECT_EQ(read(long_condition.c_str()), Calls{});
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);

    sim::Rule refused;
    refused.match.text = kUpdate;
    refused.reply.error = sim::Error{-206, "photos"};
    server_.add_rule(refused);
    EXPECT_EQ(write(&value).back(), "esql_commit_work()");
    EXPECT_EQ(+ctx_->return_code, -206);
    EXPECT_EQ(+ctx_->sql_code, -1);
    EXPECT_NE(std::string(ctx_->message).find("-206"), std::string::npos) << ctx_->message;
}

// The longest statement the buffer takes with its reserve reaches the
// client whole; one character more is refused before anything is sent.
TEST_F(InfBlobTest, TheLongestStatementsAreSentAndOneMoreCharacterIsRefused) {
    const std::string value = "x";
    const size_t longest = INF_SQL_BUFFER_SIZE - INF_SQL_BUFFER_RESERVE;
    const std::string update_start = "update photos set img = ? ", select_start = "select img ";
    const std::string condition = "where id = 1" + std::string(longest - update_start.size() - 12, ' ');
    const std::string rest = "from photos where id = 1" + std::string(longest - select_start.size() - 24, ' ');
    ASSERT_EQ((update_start + condition).size(), longest);
    ASSERT_EQ((select_start + rest).size(), longest);
    update_rule(1, (update_start + condition).c_str());
    server_.add_rule(sim::query_rule(select_start + rest, {sim::column("img", sim::Kind::Image)}, {{sim::Value::null()}}));
    const struct {
        std::string sent;
        std::function<Calls(const std::string&)> command;
        std::string text;
    } cases[] = {
        {update_start + condition, [&](const std::string& text) { return write(&value, text.c_str()); },
         "from photos " + condition},
        {select_start + rest, [&](const std::string& text) { return read(text.c_str()); }, rest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent.substr(0, 6));
        const size_t from = mark();
        c.command(c.text);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(statements_since(from), std::vector<std::string>{c.sent});
        EXPECT_EQ(c.command(c.text + " "), Calls{});
        EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
        EXPECT_EQ(std::string(ctx_->message), load(INF_STR_STATEMENT_TOO_LONG));
    }
}

// A select without a row answers "no more rows", one refused when its
// cursor opens answers the server's error; both still close what they
// opened and free what they declared and prepared.
TEST_F(InfBlobTest, AReadWithoutARowOrRefusedStillClosesAndFrees) {
    server_.add_rule(sim::query_rule("select img from photos where id = 2", {sim::column("img", sim::Kind::Image)}, {}));
    const Calls start = {"esql_prepare(wbstmtid, \"select img from photos where id = 2\")",
                         "esql_describe(wbstmtid, 1 columns)", "esql_declare(wbcursor, wbstmtid)", "esql_open(wbcursor)"};
    Calls expected = start;
    expected.insert(expected.end(), {"esql_fetch(wbcursor, next)", "esql_close(wbcursor)", "esql_free(wbcursor)",
                                     "esql_free(wbstmtid)", "esql_release_memory(kind 3)"});
    EXPECT_EQ(read("from photos where id = 2"), expected);
    EXPECT_EQ(+ctx_->return_code, STATUS_NO_MORE_ROWS);
    EXPECT_EQ(+ctx_->sql_code, 100);
    EXPECT_EQ(+ctx_->result, 0u);

    sim::Rule refused = sim::query_rule("select img from photos where id = 3", {sim::column("img", sim::Kind::Image)}, {});
    refused.reply.error = sim::Error{-272, "img"};
    server_.add_rule(refused);
    expected = start;
    expected[0] = "esql_prepare(wbstmtid, \"select img from photos where id = 3\")";
    expected.insert(expected.end(), {"esql_error_text(-272)", "esql_free(wbcursor)", "esql_free(wbstmtid)",
                                     "esql_release_memory(kind 3)"});
    EXPECT_EQ(read("from photos where id = 3"), expected);
    EXPECT_EQ(+ctx_->return_code, -272);
    EXPECT_EQ(+ctx_->sql_code, -1);
}

// A read that fails after its value was fetched, at the free of its
// statement, answers the error and no block: the value is given back to
// the pool, not left where the host, seeing the error, never looks.
TEST_F(InfBlobTest, AReadFailingAfterItsFetchAnswersNoBlock) {
    server_.add_long_value(kStored, sim::Value::of_bytes(pattern(65537)));
    select_rule();
    set(&ctx_->text, "from photos where id = 1");
    const int blocks_before = live_blocks(ctx_);
    server_.add_fault({"esql_free", 2, false, sim::Error{-211, "wbstmtid"}});
    EXPECT_EQ(read().back(), "esql_release_memory(kind 3)");
    EXPECT_EQ(+ctx_->return_code, -211);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(live_blocks(ctx_), blocks_before);
    esql_free(INF_BLOB_READ_STATEMENT);
}

// The host's pool refusing the value's block: the message, no block, and
// the client's buffer freed all the same.
TEST_F(InfBlobTest, APoolThatCannotTakeTheValue) {
    server_.add_long_value(kStored, sim::Value::of_bytes(pattern(65537)));
    select_rule();
    read();
    answered();
    run_until_memory_suffices(AllocationFailureCase{
        "read", [&] { send(CMD_READ_BLOB); }, [&] { answered(); }, {STATUS_MESSAGE, load(INF_STR_BLOB_NO_MEMORY)}});
}

}  // namespace
