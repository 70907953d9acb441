// The statement commands' small answers and the cursor connection's
// statements: identifier check, datetime literal, rows affected, the new
// row timestamp, the result set by number, the last decimal identity, and
// SELECT, UPDATE and DELETE through the server cursor.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/commands.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_driver.h"
#include "db/mssql/tests/mss_server_test.h"

namespace {

using namespace mss_test;

class MssAnswersTest : public MssLoggedInTest {
protected:
    // Puts the text into the fixture's context and sends the command; the outcome stays in ctx_
    // for the test to check.
    void run(const char* text, uint16_t command = CMD_EXECUTE) {
        set_text(text);
        send(command);
    }
};

// Answered without the server.
TEST_F(MssAnswersTest, IdentifierCheck) {
    // The first character is held to a stricter rule than the rest: '#', '$' and digits pass
    // inside a name but not at its start. In a new case, mind that a hex escape swallows any hex
    // digits that follow it; here 'r' and 'x' end it.
    const struct {
        const char* name;
        int32_t return_code;
    } cases[] = {
        {"_a#1$", 0}, {"A", 0}, {"\xC4rger", 0}, {"x\xE9", 0},
        {"#a", 1}, {"1a", 1}, {"", 1}, {"a b", 1}, {"a-b", 1}, {"$a", 1}, {"\x80x", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ctx_->first_arg = u32_from_ptr(c.name);
        send(CMD_VALIDATE_NAME);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
    }
    // A null address must be refused just like the empty string in the table.
    ctx_->first_arg = 0;
    send(CMD_VALIDATE_NAME);
    EXPECT_EQ(+ctx_->return_code, 1) << "no name is invalid";
}

TEST_F(MssAnswersTest, DatetimeLiteral) {
    // The year counts from 1900 and the month from 0, so 97, 9, 29 is 29 October 1997. The first
    // field holds microseconds: 500000 is written as .500 and 5000 as .005.
    const HostDateTime moment{500000, 97, 9, 29, 11, 12, 59, 0};
    const struct {
        const char* what;
        const char* date_order;
        HostDateTime value;
        const char* literal;
    } cases[] = {
        {"MDY", "MDY", moment, "'10-29-1997 11:12:59.500'"},
        {"DMY", "DMY", moment, "'29-10-1997 11:12:59.500'"},
        {"YMD, no leading zeros", "YMD", {5000, 0, 0, 1, 0, 0, 0, 0}, "'1900-1-1 0:0:0.005'"},
        {"no time part", "MDY", {500000, 97, 9, 29, HOST_DATE_NO_TIME, 0, 0, 0}, "'10-29-1997'"},
        {"no date part", "MDY", {0, HOST_DATE_NO_DATE, 0, 0, 23, 5, 7, 0}, "'23:5:7.000'"},
        {"neither", "DMY", {0, HOST_DATE_NO_DATE, 0, 0, HOST_DATE_NO_TIME, 0, 0, 0}, "''"},
        {"milliseconds past 999 cut to three characters", "MDY", {12345678, 97, 9, 29, 1, 2, 3, 0},
         "'10-29-1997 1:2:3.123'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The order is written straight into the connection record, so one login serves every
        // case. The 4 bytes are the three letters and their terminator.
        std::memcpy(conn().date_order, c.date_order, 4);
        ctx_->first_arg = u32_from_ptr(&c.value);
        send(CMD_FORMAT_DATETIME);
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_STREQ(ptr_from_u32<const char>(ctx_->result), c.literal);
    }
}

// The rows of the last statement; a message queued since is cancelled and
// reported.
TEST_F(MssAnswersTest, RowsAffected) {
    sim::Rule update = rule("update t set a = 1");
    update.reply.rows_affected = 7;
    server_.add_rule(update);
    run("update t set a = 1");
    send(CMD_ROWS_AFFECTED);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(+ctx_->result, 7u);

    // The notice belongs to the end of the reply, so the statement itself still succeeds and the
    // message turns up only once the rows have been read.
    sim::Rule select = sim::query_rule("select a from t", {sim::column("a", sim::Kind::Int4)}, {{sim::Value::of_int(1)}});
    select.reply.messages.push_back(notice(8153, 10, "Warning: Null value eliminated.", sim::Phase::End));
    server_.add_rule(select);
    run("select a from t");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // The rows are read through the client library directly. A fetch by the driver could report
    // the notice itself, and nothing would be left for CMD_ROWS_AFFECTED to find.
    const DBPROC dbproc = mss_dbproc(ctx_);
    while (dbnextrow(dbproc) != DB_NO_MORE_ROWS) {
    }
    dbresults(dbproc);
    // Counted just before the command, so that the comparison below sees only the cancel this
    // command makes.
    const int cancels = count_calls("dbcancel");
    send(CMD_ROWS_AFFECTED);
    // The count is answered even though the return code reports the notice.
    EXPECT_EQ(+ctx_->result, 1u);
    EXPECT_EQ(+ctx_->return_code, 8153);
    EXPECT_STREQ(ctx_->message, "Warning: Null value eliminated.");
    EXPECT_EQ(count_calls("dbcancel"), cancels + 1);
}

TEST_F(MssAnswersTest, NewRowTimestamp) {
    sim::Rule update = rule("update t set a = 1 where k = 2");
    update.reply.rows_affected = 1;
    // The explicit length of 8 is needed because the value begins with zero bytes; built from the
    // bare literal, the string would be empty.
    update.reply.new_timestamp = std::string("\x00\x00\x00\x00\x00\x01\x2F\xAB", 8);
    server_.add_rule(update);
    run("update t set a = 1 where k = 2");
    send(CMD_GET_TIMESTAMP_VALUE);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_STREQ(ptr_from_u32<const char>(ctx_->result), "0x0000000000012FAB");

    // This update brings no timestamp. The answer must be 0 and not the value left from the update
    // before it.
    server_.add_rule(rule("update t set a = 1 where k = 3"));
    run("update t set a = 1 where k = 3");
    send(CMD_GET_TIMESTAMP_VALUE);
    EXPECT_EQ(+ctx_->result, 0u) << "no timestamp, no answer";
}

// Results with columns are counted; the one asked for is left for the
// fetch, a number past the last is the driver's own message.
TEST_F(MssAnswersTest, ResultSetByNumber) {
    const char* procedure = "exec two_sets";
    sim::Rule two = sim::query_rule(procedure, {sim::column("a", sim::Kind::Int4)}, {{sim::Value::of_int(1)}});
    // A result without columns between the two that have them. The reply holds three results, yet
    // number 2 is the one with column "b" and number 3 is already past the end.
    sim::ResultSet count;
    count.rows_affected = 4;
    sim::ResultSet second;
    second.columns = {sim::column("b", sim::Kind::Int4)};
    second.rows = {{sim::Value::of_int(2)}};
    two.reply.results.push_back(count);
    two.reply.results.push_back(second);
    server_.add_rule(two);
    const struct {
        uint16_t number;
        int32_t return_code;
        const char* message;
    } cases[] = {
        {2, 0, ""},
        {3, 999, "Requested result set number 3 not found"},
        {999, 999, "Requested result set number 999 not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // The number travels in word_arg and must be set before the procedure is sent.
        ctx_->word_arg = c.number;
        run(procedure, CMD_PROCEDURE_RESULT_SET);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_STREQ(ctx_->message, c.message);
        if (c.return_code == 0) {
            const DBPROC dbproc = mss_dbproc(ctx_);
            ASSERT_STREQ(dbcolname(dbproc, 1), "b");
            // The result found still has its row unread; it is discarded so that the next case can
            // send its statement on the same connection.
            send(CMD_CANCEL);
        }
    }
}

// A decimal identity comes as text, staged by the driver, into the host's
// 16-byte decimal; a buffer too short for it, or a NULL of an empty table,
// is left as the host had it.
TEST_F(MssAnswersTest, DecimalIdentity) {
    const char* sql = "select MAX(IDENTITYCOL) from orders ";
    const struct {
        const char* what;
        sim::Value value;
        uint32_t length;
        bool written;
    } cases[] = {
        {"the decimal", sim::Value::of_decimal("123456789012345678"), 40, true},
        {"a buffer shorter than the decimal", sim::Value::of_decimal("12"), 15, false},
        {"an empty table", sim::Value::null(), 40, false},
        {"no length given: the text stays in the driver's room", sim::Value::of_decimal(std::string(120, '9')), 0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Rule r = sim::query_rule(sql, {sim::column("", sim::Kind::Number, 0, 38, 0)}, {{c.value}});
        // Each case adds a rule for the same statement text; a single use keeps this one from
        // answering the next case.
        r.uses = 1;
        server_.add_rule(r);
        uint8_t buffer[40];
        // Both buffers start from the same filler and are compared over all 40 bytes, so a write
        // behind the 16-byte decimal shows as well as a missing one.
        std::memset(buffer, 0xEE, sizeof buffer);
        ctx_->second_arg = u32_from_ptr("orders");
        ctx_->first_arg = u32_from_ptr(buffer);
        ctx_->fourth_arg = c.length;
        ctx_->fifth_arg = 4;
        send(CMD_GET_IDENTITY_VALUE);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        uint8_t expected[40];
        std::memset(expected, 0xEE, sizeof expected);
        if (c.written) {
            // The expected decimal comes from the host's own conversion. The test therefore checks
            // how the text gets to the buffer, not how its digits are parsed.
            HostDecimal decimal;
            host_decimal_from_text(&decimal, c.value.text.c_str());
            std::memcpy(expected, &decimal, sizeof decimal);
        }
        EXPECT_EQ(std::memcmp(buffer, expected, sizeof buffer), 0);
    }
}

// On a cursor connection a SELECT opens the cursor with the connection's
// scroll and lock options, UPDATE and DELETE work on its row, anything
// else does nothing; its first EXECUTE leaves cursor mode for good.
TEST_F(MssAnswersTest, CursorConnectionStatements) {
    // The fixture's login was made without the cursor options, so it is given up and repeated with
    // them before the connection is shared.
    send(CMD_DISCONNECT);
    login("CursorScroll='Keyset',CursorLock='Lock'");
    DriverContext* shared = share_connection();
    ASSERT_EQ(+shared->return_code, 0);
    const char* select = "  select a from t";
    sim::Rule open = sim::query_rule("select a from t", {sim::column("a", sim::Kind::Int4)}, {{sim::Value::of_int(1)}});
    open.request = sim::Request::Cursor;
    server_.add_rule(open);
    sim::Rule update = rule("update t set a = 2");
    update.request = sim::Request::CursorUpdate;
    server_.add_rule(update);
    // The rule carries the SELECT's text, because the simulated server records a positioned delete
    // under the cursor's statement and not under "delete t".
    sim::Rule remove = rule("select a from t");
    remove.request = sim::Request::CursorDelete;
    server_.add_rule(remove);
    server_.add_rule(rule("exec p"));
    server_.add_rule(rule("select 1"));
    server_.clear_journal();
    // The order matters. The SELECT opens the cursor that the update and the delete need, the
    // insert is still sent in cursor mode, and "exec p" must come before "select 1" to show that a
    // later SELECT no longer opens a cursor.
    for (const char* text : {select, "update t set a = 2", "delete t", "insert t values (1)", "exec p", "select 1"}) {
        qshost::set_text(shared, &shared->text, text);
        send_to(shared, CMD_EXECUTE);
        EXPECT_EQ(+shared->return_code, 0) << text << ": " << shared->message;
        // The row the host would fetch first.
        if (text == select) dbcursorfetch(mss_connection(shared)->cursor, DBFETCH_FIRST, 0);
    }
    std::vector<std::string> requests;
    for (const sim::JournalEntry& e : server_.journal()) {
        // The call's detail is kept only from behind its first space, which drops the leading
        // argument; the expected texts below start with the second one.
        if (e.kind == sim::JournalEntry::Kind::Call && (e.name == "dbcursoropen" || e.name == "dbcursor"))
            requests.push_back(e.name + " " + e.detail.substr(e.detail.find(' ') + 1));
        else if (e.kind == sim::JournalEntry::Kind::Statement)
            requests.push_back("statement " + e.detail);
        else if (e.kind == sim::JournalEntry::Kind::CursorUpdate)
            requests.push_back("positioned update " + e.detail);
        else if (e.kind == sim::JournalEntry::Kind::CursorDelete)
            requests.push_back("positioned delete " + e.detail);
    }
    // Each positioned change is recorded ahead of the dbcursor call that made it. The insert has
    // no entry, which is how the test shows that it does nothing.
    EXPECT_EQ(requests, (std::vector<std::string>{
                            "dbcursoropen \"  select a from t\", -1, 2, 1",
                            "positioned update update t set a = 2",
                            "dbcursor 1, 1, NULL, \"update t set a = 2\"",
                            "positioned delete   select a from t",
                            "dbcursor 2, 1, NULL, NULL",
                            "statement exec p",
                            "statement select 1",
                        }));
    const MssConnection& record = *mss_connection(shared);
    EXPECT_EQ(record.flags & (MSS_CURSOR_CONNECTION | MSS_SHARED_DBPROC), 0) << "select 1 cleared the shared flag";
    // Leaving cursor mode does not close the cursor: its handle is still in the record and goes
    // with the disconnect.
    EXPECT_NE(record.cursor, 0);
    // The shared context is the test's own, so it is disconnected and then freed here.
    send_to(shared, CMD_DISCONNECT);
    qshost::free_context(shared);
}

// A cursor the server refuses to open is reported; the connection stays
// in cursor mode without a cursor.
TEST_F(MssAnswersTest, ARefusedCursorIsReported) {
    // No cursor options are given at this login: sharing the connection is enough to put the
    // second context into cursor mode.
    DriverContext* shared = share_connection();
    ASSERT_EQ(+shared->return_code, 0);
    sim::Rule open = rule("select x from t", failing(207, 16, "Invalid column name 'x'."));
    open.request = sim::Request::Cursor;
    server_.add_rule(open);
    qshost::set_text(shared, &shared->text, "select x from t");
    send_to(shared, CMD_EXECUTE);
    EXPECT_EQ(+shared->return_code, 207);
    EXPECT_STREQ(shared->message, "Invalid column name 'x'.");
    const MssConnection& record = *mss_connection(shared);
    // The handle must be 0 after the refusal, while the mode flag checked next stays set.
    EXPECT_EQ(record.cursor, 0);
    EXPECT_EQ(record.flags & MSS_CURSOR_CONNECTION, MSS_CURSOR_CONNECTION);
    send_to(shared, CMD_DISCONNECT);
    qshost::free_context(shared);
}

// Before the login nothing reaches the client library: each statement
// command answers the driver's generic failure.
TEST_F(MssServerTest, StatementCommandsWithoutAConnection) {
    // A complete date, so that CMD_FORMAT_DATETIME fails for want of a connection and not for want
    // of a value.
    const HostDateTime moment{0, 97, 9, 29, 11, 12, 59, 0};
    for (const uint16_t command : {CMD_EXECUTE, CMD_PREPARE_SELECT, CMD_CHECK_SYNTAX, CMD_PROCEDURE_RESULT_SET,
                                   CMD_GET_OBJECT_ID, CMD_GET_IDENTITY_VALUE, CMD_GET_TIMESTAMP_VALUE,
                                   CMD_FORMAT_DATETIME, CMD_ROWS_AFFECTED, CMD_EXPLAIN}) {
        SCOPED_TRACE(command);
        set(&ctx_->text, "select 1");
        ctx_->first_arg = command == CMD_FORMAT_DATETIME ? u32_from_ptr(&moment) : 0;
        ctx_->second_arg = u32_from_ptr("t");
        send(command);
        EXPECT_EQ(+ctx_->return_code, 999);
        EXPECT_STREQ(ctx_->message,
                     "A SQLServer request resulted in a bad return code or status but no error message was returned");
        // The identity command answers 1 on failure where the others leave 0.
        EXPECT_EQ(+ctx_->result, command == CMD_GET_IDENTITY_VALUE ? 1u : 0u);
    }
    // Checked once after the loop, so it covers all ten commands together.
    EXPECT_EQ(calls(), std::vector<std::string>{});
}

}  // namespace
