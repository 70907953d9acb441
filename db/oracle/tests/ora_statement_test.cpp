// Statement preparation, the statement cache, the ROWID rewrite, binds,
// rows affected and errors, against the simulated server.
#include <cstring>
#include <string>
#include <vector>

#include "db/oracle/ora_bind.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

// Tests here first tell the simulated server which statements to expect, then place a text in the
// context and send a driver command. They judge the outcome from two sides: the return code,
// message and connection state that the driver leaves, and the statements and client calls that
// the server recorded. Tear-down cancels, drops the statement cache and disconnects in that order,
// so cached cursors are released while the connection still stands.
class OraStatementTest : public OraServerTest {
protected:
    // The text must be in the context before the command goes out. The command alone decides
    // whether the statement is prepared, checked for syntax or run at once.
    void prepare(uint16_t command, const char* text) {
        qshost::set_text(ctx_, &ctx_->text, text);
        send_to(ctx_, command);
    }
    HostList* new_values() { return host_list_create(ctx_->pool, 1); }
    void TearDown() override {
        send_to(ctx_, CMD_CANCEL);
        drop_statement_cache();
        send_to(ctx_, CMD_DISCONNECT);
        OraServerTest::TearDown();
    }
};

// Only the traced copy is masked. The mask has eight asterisks for secret as well as for the
// quoted "p w", so it does not give away the length, and the clause after a quoted password stays
// readable.
TEST_F(OraStatementTest, TraceReportsStatementsButNoPassword) {
    connect("sqltrace=1");
    add_statement("SELECT 1 FROM DUAL");
    add_statement("ALTER USER scott IDENTIFIED BY secret");
    add_statement("create user \"Ann\" identified by \"p w\" default tablespace users");
    prepare(CMD_PREPARE, "SELECT 1 FROM DUAL");
    prepare(CMD_PREPARE, "ALTER USER scott IDENTIFIED BY secret");
    prepare(CMD_PREPARE, "create user \"Ann\" identified by \"p w\" default tablespace users");
    // Three prepares give exactly three entries, so connecting adds none of its own to the trace.
    ASSERT_EQ(qshost::trace().size(), 3u);
    EXPECT_EQ(qshost::trace()[0].text, "SELECT 1 FROM DUAL");
    EXPECT_EQ(qshost::trace()[0].command, CMD_NOTIFY_SQL);
    EXPECT_EQ(qshost::trace()[1].text, "ALTER USER scott IDENTIFIED BY ********");
    EXPECT_EQ(qshost::trace()[2].text, "create user \"Ann\" identified by ******** default tablespace users");
    EXPECT_EQ(server_.statements().back(), "create user \"Ann\" identified by \"p w\" default tablespace users")
        << "the server gets the statement as it is";
}

// A doubled quote stays inside a quoted password; GRANT ... TO a, b
// IDENTIFIED BY p1, p2 carries one password per grantee.
TEST_F(OraStatementTest, TraceMasksEveryPasswordOfAStatement) {
    connect("sqltrace=1");
    // In the second row the password "p,""2" contains both a comma and a doubled quote. Neither
    // ends it, so it becomes one mask, and the blank before the next comma is kept as written.
    const std::pair<const char*, const char*> cases[] = {
        {"ALTER USER a IDENTIFIED BY \"p\"\"w\"", "ALTER USER a IDENTIFIED BY ********"},
        {"GRANT CONNECT TO a, b, c IDENTIFIED BY p1, \"p,\"\"2\" ,p3",
         "GRANT CONNECT TO a, b, c IDENTIFIED BY ********, ******** ,********"},
    };
    for (const auto& [statement, traced] : cases) {
        add_statement(statement);
        prepare(CMD_PREPARE, statement);
        ASSERT_FALSE(qshost::trace().empty());
        // The trace grows from case to case, so the newest entry is the one that belongs to this
        // statement.
        EXPECT_EQ(qshost::trace().back().text, traced);
    }
}

TEST_F(OraStatementTest, StatementsBeforeTheDatabaseIsOpenAreRefused) {
    // This logs in without sending CMD_OPEN_DATABASE, which is the state that the four commands
    // must refuse.
    login(ctx_, "");
    for (uint16_t command : {CMD_PREPARE, CMD_PREPARE_SELECT, CMD_DESCRIBE_RESULT, CMD_EXECUTE_IMMEDIATE}) {
        prepare(command, "SELECT 1 FROM DUAL");
        // The unary plus hands the macro a plain value instead of a reference to the record's
        // field.
        EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE) << command;
        EXPECT_STREQ(ctx_->message, "Not connected to the database.") << command;
    }
    EXPECT_TRUE(server_.statements().empty());
}

TEST_F(OraStatementTest, NoTraceWithoutSqlTrace) {
    connect();
    add_statement("SELECT 1 FROM DUAL");
    prepare(CMD_PREPARE, "SELECT 1 FROM DUAL");
    EXPECT_TRUE(qshost::trace().empty());
}

TEST_F(OraStatementTest, CachedStatementIsParsedOnce) {
    connect();
    add_statement("INSERT INTO T VALUES (:1)", 1);
    new_statement_cache(4);
    // The text starts with two blanks, while the server is expected to receive it without them.
    prepare(CMD_PREPARE_BIND, "  INSERT INTO T VALUES (:1)");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // The entry's address is kept so that the second prepare can be shown to return the same entry
    // and not an equal new one.
    const StatementCacheEntry* first = ora_connection(ctx_)->cache_entry;
    ASSERT_NE(first, nullptr);
    prepare(CMD_PREPARE_BIND, "  INSERT INTO T VALUES (:1)");
    EXPECT_EQ(ora_connection(ctx_)->cache_entry, first) << "the cached cursor serves again";
    EXPECT_EQ(count_calls("oparse"), 1);
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{"INSERT INTO T VALUES (:1)"}));

    drop_statement_cache();  // the host releases its entries through command 247
    // Two prepares shared one cursor, so dropping the cache closes just one.
    EXPECT_EQ(count_calls("oclose"), 1);
}

TEST_F(OraStatementTest, WithoutCacheEveryPrepareParses) {
    connect();
    add_statement("DELETE FROM T");
    // A cache of size zero keeps nothing: the same text is parsed twice and the connection has no
    // cache entry to point at.
    new_statement_cache(0);
    prepare(CMD_PREPARE_BIND, "DELETE FROM T");
    prepare(CMD_PREPARE_BIND, "DELETE FROM T");
    EXPECT_EQ(count_calls("oparse"), 2);
    EXPECT_EQ(ora_connection(ctx_)->cache_entry, nullptr);
}

TEST_F(OraStatementTest, ExecuteImmediateAndRowsAffected) {
    connect();
    // The 7 is the row count that the simulated server reports for the update; CMD_ROWS_AFFECTED
    // must bring it back in result.
    add_statement("UPDATE EMP SET SAL = SAL * 2", 7);
    prepare(CMD_EXECUTE_IMMEDIATE, "UPDATE EMP SET SAL = SAL * 2");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    send_to(ctx_, CMD_ROWS_AFFECTED);
    EXPECT_EQ(+ctx_->result, 7u);
}

// How an Oracle error reaches the host, whichever call met it: 1 (a
// duplicate key, which the entry hands over as return code 1) and any
// number but 1403 and 1406 with Oracle's text, 1403 as return code 1 and
// 1406 as 2 without one; the SQL code follows the return code.
TEST_F(OraStatementTest, OracleErrorsMapOntoReturnCodesSqlCodesAndMessages) {
    // The stage picks both the command that is sent and the place in the server's reply where the
    // error is planted: parse_error for Parse, error for the other two.
    enum class Stage { Parse, Execute, Commit };
    const struct Case {
        const char* what;
        Stage stage;
        const char* sql;  // the statement, sent with the command of its stage
        sim::Error error;
        int32_t return_code;
        // Of these cases only 1403 gives 100. A cut value still gives -1, although its return code
        // is just a row warning.
        int32_t sql_code;
        const char* message;
    } cases[] = {
        {"a parse error", Stage::Parse, "SELEC 1", {900, "ORA-00900: invalid SQL statement"}, 900, -1,
         "ORA-00900: invalid SQL statement"},
        {"a duplicate key on execute", Stage::Execute, "INSERT INTO EMP VALUES (1)",
         {1, "ORA-00001: unique constraint (SCOTT.PK_EMP) violated"}, 1, -1,
         "ORA-00001: unique constraint (SCOTT.PK_EMP) violated"},
        {"a duplicate key on commit", Stage::Commit, "COMMIT",
         {1, "ORA-00001: unique constraint (SCOTT.PK_EMP) violated"}, 1, -1,
         "ORA-00001: unique constraint (SCOTT.PK_EMP) violated"},
        {"no data on execute", Stage::Execute, "BEGIN emp_lookup; END;",
         {1403, "ORA-01403: no data found"}, STATUS_NO_MORE_ROWS, 100, ""},
        {"a value cut on execute", Stage::Execute, "BEGIN emp_cut; END;",
         {1406, "ORA-01406: fetched column value was truncated"}, STATUS_ROW_WARNING, -1, ""},
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Rule rule;
        rule.match.text = c.sql;
        (c.stage == Stage::Parse ? rule.reply.parse_error : rule.reply.error) = c.error;
        // A rule answers once, so an error planted for one case cannot turn up again for a later
        // statement with the same text.
        rule.uses = 1;
        server_.add_rule(rule);
        // CMD_CHECK_SYNTAX meets the parse error without an execute. A commit sends no text of its
        // own, so the sql of that case serves only to match the rule.
        switch (c.stage) {
            case Stage::Parse: prepare(CMD_CHECK_SYNTAX, c.sql); break;
            case Stage::Execute: prepare(CMD_EXECUTE_IMMEDIATE, c.sql); break;
            case Stage::Commit: send_to(ctx_, CMD_COMMIT); break;
        }
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_EQ(+ctx_->sql_code, c.sql_code);
        EXPECT_STREQ(ctx_->message, c.message);
    }
}

// The fixture's strict checks name what went wrong: a statement that no
// rule expects, and a rule that never answered.
TEST_F(OraStatementTest, AStatementNoRuleExpectsAndARuleNeverUsedAreReported) {
    connect();
    add_statement("SELECT 1 FROM DUAL");
    // Before anything is sent the rule already counts as unused, which shows that the report can
    // be read at any point of a test.
    EXPECT_EQ(strict_report(), "\n  unused: exact \"SELECT 1 FROM DUAL\": never answered");
    // The statement has two blanks after SELECT, but the report shows one. Positions are therefore
    // those of the text with its blanks folded, counted from 1: SELECT takes 1 to 6, the blank 7,
    // and the differing digit stands at 8.
    prepare(CMD_EXECUTE_IMMEDIATE, "SELECT  2 FROM DUAL");
    EXPECT_EQ(+ctx_->return_code, 20000);
    EXPECT_EQ(strict_report(),
              "\n  violation: unmatched statement: SELECT 2 FROM DUAL; nearest rule 1 \"SELECT 1 FROM DUAL\" differs "
              "at position 8: \"2 FROM DUAL\" against \"1 FROM DUAL\""
              "\n  unused: exact \"SELECT 1 FROM DUAL\": never answered");
    server_.clear_journal();
    EXPECT_NE(strict_report().find("violation: unmatched statement"), std::string::npos)
        << "a cleared journal keeps its violations for the tear-down";
    // Seen: this test leaves the tear-down nothing to report.
    server_.forget_violations();
    // Forgetting the violations does not use up the rule that never answered; lenient mode covers
    // that one.
    server_.set_lenient(true);
}

// One execute carries a value of each host type under test. The external types show what the
// driver chose for a value, and the journal of oexec shows what reached the server.
TEST_F(OraStatementTest, DirectBindsConvertHostValues) {
    connect();
    add_statement("INSERT INTO T VALUES (:a, :b, :c, :d, :e, :f, :g, :h, :i)", 1);
    prepare(CMD_PREPARE, "INSERT INTO T VALUES (:a, :b, :c, :d, :e, :f, :g, :h, :i)");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    HostList* values = new_values();
    // Both doubles are bound with host type 3, so the choice between integer and float depends on
    // the value itself.
    const double whole = 3.0, fraction = 3.5;
    const int16_t small = -7;
    // The digits 1250 with two decimal places arrive as '12.50'; the trailing zero is kept.
    HostDecimal amount{0, 2, {1250, 0, 0}};
    HostDateTime born{};
    // Years count from 1900, so 96 arrives as 1996.
    born.year = 96;
    born.month = 2;
    born.day = 5;
    born.hour = 14;
    born.minute = 7;
    born.second = 9;
    HostDateTime at_noon{};
    // This value carries only a time. Its month and day stay zero, and the server receives
    // 1900-01-01 as the date part.
    at_noon.year = -32767;
    at_noon.hour = 12;
    BindValue* a = add_bind_value(ctx_, values, ":a", 3, &whole, 8);
    BindValue* b = add_bind_value(ctx_, values, ":b", 3, &fraction, 8);
    add_bind_value(ctx_, values, ":c", 6, &small, 2);
    BindValue* d = add_bind_value(ctx_, values, ":d", 4, &amount, 16);
    add_bind_value(ctx_, values, ":e", 9, &born, 12);
    // The same record is bound as host type 9 and as 7. Type 9 keeps 14:07:09, while type 7 sends
    // the date with the time set to midnight.
    add_bind_value(ctx_, values, ":f", 7, &born, 12);
    add_bind_value(ctx_, values, ":g", 8, &at_noon, 12);
    BindValue* h = add_bind_value(ctx_, values, ":h", 1, "O'Brien", 7, 30);
    // The last argument marks the value as null, so no data is passed and the server sees NULL.
    add_bind_value(ctx_, values, ":i", 1, nullptr, 0, 30, true);
    ctx_->first_arg = u32_from_ptr(values);
    send_to(ctx_, CMD_BIND_VALUES);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(a->external_type, 3) << "3.0 goes as an integer";
    EXPECT_EQ(b->external_type, 4) << "3.5 as a float";
    EXPECT_EQ(d->external_type, 5);
    EXPECT_EQ(h->external_type, 97) << "a short text goes as CHARZ";
    send_to(ctx_, CMD_EXECUTE);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    ASSERT_EQ(call_details("oexec").size(), 1u);
    // The journal writes texts as literals, which is why the quote in O'Brien appears doubled here
    // although the value was bound with a single one.
    EXPECT_EQ(call_details("oexec")[0],
              ":a=3 :b=3.5 :c=-7 :d='12.50' :e=DATE '1996-03-05 14:07:09' :f=DATE '1996-03-05 00:00:00' "
              ":g=DATE '1900-01-01 12:00:00' :h='O''Brien' :i=NULL");
    free_bind_values(ctx_, values);
}

TEST_F(OraStatementTest, DecimalSeparatorIsWrittenIntoBoundDecimals) {
    connect("DecimalSeparator=','");
    add_statement("INSERT INTO T VALUES (:1)", 1);
    prepare(CMD_PREPARE, "INSERT INTO T VALUES (:1)");
    HostList* values = new_values();
    // The leading 1 makes the amount negative and the 3 gives its decimal places: 12345 becomes
    // -12.345, written with the comma from the connect string.
    HostDecimal amount{1, 3, {12345, 0, 0}};
    add_bind_value(ctx_, values, ":1", 4, &amount, 16);
    ctx_->first_arg = u32_from_ptr(values);
    send_to(ctx_, CMD_BIND_VALUES);
    send_to(ctx_, CMD_EXECUTE);
    EXPECT_EQ(call_details("oexec").at(0), ":1='-12,345'");
    free_bind_values(ctx_, values);
}

// The first value is small enough to bind and only the second is too big. That obndrv is never
// called shows that the sizes of the whole list are checked before the first bind.
TEST_F(OraStatementTest, ValuesOf64KiBAreRefusedBeforeAnyBind) {
    connect();
    add_statement("INSERT INTO T VALUES (:1, :2)", 1);
    prepare(CMD_PREPARE, "INSERT INTO T VALUES (:1, :2)");
    HostList* values = new_values();
    add_bind_value(ctx_, values, ":1", 1, "x", 1);
    // 65536 is the smallest length that does not fit in 16 bits.
    std::string big(65536, 'y');
    add_bind_value(ctx_, values, ":2", 1, big.data(), 65536);
    ctx_->first_arg = u32_from_ptr(values);
    send_to(ctx_, CMD_BIND_VALUES);
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_STREQ(ctx_->message, "Bind parameter value for ':2' is too big (65536)");
    EXPECT_EQ(count_calls("obndrv"), 0);
}

// The same statement runs twice through the cache, first with a short text and then with a longer
// one. The second round must reuse the parsed cursor, yet must not cut the text to the buffer made
// for the first.
TEST_F(OraStatementTest, CachedSlotsAreRefilledAndGrowForLongerTexts) {
    connect();
    add_statement("INSERT INTO T VALUES (:1, :2)", 1);
    new_statement_cache(4);
    for (const char* name : {"short", "a name longer than the first one, of host type 3 ... well, text"}) {
        HostList* values = new_values();
        add_bind_value(ctx_, values, ":1", 1, name, static_cast<int32_t>(std::strlen(name)), 300);
        const int16_t n = 5;
        add_bind_value(ctx_, values, ":2", 6, &n, 2);
        qshost::set_text(ctx_, &ctx_->text, "INSERT INTO T VALUES (:1, :2)");
        // CMD_PREPARE_AND_BIND takes the statement and the value list together, so both are in the
        // context before it is sent.
        ctx_->first_arg = u32_from_ptr(values);
        send_to(ctx_, CMD_PREPARE_AND_BIND);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        send_to(ctx_, CMD_EXECUTE_BOUND);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
    EXPECT_EQ(count_calls("oparse"), 1);
    // The first round binds :1 and :2. The second binds only :1 again, because a larger buffer has
    // a new address; the number in :2 is refilled in place.
    EXPECT_EQ(count_calls("obndrv"), 3) << "bound once, and :1 again when its buffer grew";
    const std::vector<std::string> executions = call_details("oexec");
    ASSERT_EQ(executions.size(), 2u);
    EXPECT_EQ(executions[0], ":1='short' :2=5");
    EXPECT_EQ(executions[1], ":1='a name longer than the first one, of host type 3 ... well, text' :2=5")
        << "the longer text arrives whole";
    drop_statement_cache();
    EXPECT_EQ(ora_connection(ctx_)->bind_values, nullptr) << "the kept list went back after the execute";
}

// The context under test has no logon of its own but borrows that of a second context. The lender
// must be logged in and open before its address is passed with CMD_SHARE_CONNECTION, and only then
// does the borrower open the database. Tear-down goes the other way: the borrower disconnects
// first, so the lender's logon outlasts its use.
class OraBorrowedLogonTest : public OraStatementTest {
protected:
    void SetUp() override {
        OraStatementTest::SetUp();
        lender_ = qshost::new_context(QS_ORACLE_ROUT);
        login(lender_, "");
        send_to(lender_, CMD_OPEN_DATABASE);
        ctx_->first_arg = u32_from_ptr(lender_);
        send_to(ctx_, CMD_SHARE_CONNECTION);
        send_to(ctx_, CMD_OPEN_DATABASE);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
    void TearDown() override {
        send_to(ctx_, CMD_DISCONNECT);
        send_to(lender_, CMD_DISCONNECT);
        qshost::free_context(lender_);
        OraStatementTest::TearDown();
    }
    DriverContext* lender_ = nullptr;
};

TEST_F(OraBorrowedLogonTest, SelectForUpdateIsRewrittenToReadTheRowid) {
    // The leading blanks and the tab are dropped and rowid is put in after select. The statement's
    // own blank stays behind it, hence the two blanks before ename. The literal 'for update' must
    // come through unchanged.
    const char* text = "  \tselect ename from emp where job = 'for update' for update of sal";
    add_statement("select rowid,  ename from emp where job = 'for update' for update of sal");
    prepare(CMD_PREPARE_SELECT, text);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(server_.statements(),
              (std::vector<std::string>{"select rowid,  ename from emp where job = 'for update' for update of sal"}));
    EXPECT_EQ(ora_connection(ctx_)->cursor_updatable, 1);

    // The test writes the ROWID by hand in place of a fetch. The driver then adds it as the WHERE
    // clause of an update that has none, so the update hits the cursor's current row.
    std::strcpy(ora_connection(ctx_)->rowid, "AAAA1BAAB");
    add_statement("update emp set sal = 1 WHERE ROWID = 'AAAA1BAAB'");
    prepare(CMD_PREPARE, "update emp set sal = 1");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(server_.statements().back(), "update emp set sal = 1 WHERE ROWID = 'AAAA1BAAB'");
    send_to(ctx_, CMD_EXECUTE);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
}

TEST_F(OraBorrowedLogonTest, FailedRewriteFallsBackToTheStatementItself) {
    sim::Rule refused;
    // The pattern refuses whatever begins with the inserted rowid, so only the rewritten form
    // fails to parse and the original can still succeed.
    refused.match.how = sim::Match::How::Pattern;
    refused.match.text = "select rowid, .*";
    refused.reply.parse_error = sim::Error{1446, "ORA-01446: cannot select ROWID from view"};
    server_.add_rule(refused);
    add_statement("select ename from v_emp for update");
    prepare(CMD_PREPARE_SELECT, " select ename from v_emp for update");
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // The fallback sends the host's text untouched, with its leading blank. Without a ROWID to
    // read, the cursor is not marked updatable, although the prepare itself succeeds.
    EXPECT_EQ(server_.statements().back(), " select ename from v_emp for update");
    EXPECT_EQ(ora_connection(ctx_)->cursor_updatable, 0);
}

// No select for update came first, so there is no row for the update to apply to. The driver
// refuses it before the server sees a statement, which is why no rule is added here.
TEST_F(OraBorrowedLogonTest, UpdateWithoutAnUpdatableCursorIsRefused) {
    prepare(CMD_PREPARE, "update emp set sal = 1");
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_STREQ(ctx_->message, "This cursor is not updateable");
    EXPECT_TRUE(server_.statements().empty());
}

}  // namespace
