// The OCI stand-in as the driver relies on it: areas, answers, return
// codes, rows processed, conversions, and the calls each client build has.
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/oci/oci.h"
#include "platform/sim/sim.h"

namespace {

using sim::column;

// Drives the calls of one session and one cursor against a scripted server and compares answers,
// area fields, buffers and journal. SetUp only installs the server; a test that needs a session
// calls logon_and_open after or before adding its rules, but before its first oparse. Failed calls
// answer the negative Oracle error, and the area keeps the same number as a positive return code.
// From there a query goes through oparse, odefin, oexec and ofen, in that order.
class OciTest : public ::testing::Test {
protected:
    // No logon happens here, because some tests need areas that were never opened.
    void SetUp() override {
        server_.add_login({"scott", "tiger", "@ORCL", std::nullopt});
        sim::install(&server_);
        std::memset(lda_, 0, sizeof lda_);
        std::memset(cda_, 0, sizeof cda_);
        std::memset(hda_, 0, sizeof hda_);
    }
    void TearDown() override {
        // An area whose tag is still zero has no session to end; calling ologof on it would only
        // add a refused call.
        if (lda()->tag) ologof(lda());
        sim::install(nullptr);
    }

    OciArea* lda() { return reinterpret_cast<OciArea*>(lda_); }
    OciArea* cda() { return reinterpret_cast<OciArea*>(cda_); }
    // A failed assertion in a helper leaves only the helper, so the calling test goes on and fails
    // at its later checks.
    void logon_and_open() {
        ASSERT_EQ(orlon(lda(), hda_, "scott/tiger@ORCL", -1, nullptr, -1, 0), 0);
        ASSERT_EQ(oopen(cda(), lda(), nullptr, -1, -1, nullptr, -1), 0);
    }
    // Scripts a query with its columns and rows. The text must match the one parsed.
    void add_query(const std::string& sql, std::vector<sim::Column> columns, std::vector<sim::Row> rows) {
        server_.add_rule(sim::query_rule(sql, std::move(columns), std::move(rows)));
    }
    // Asks with the logon area, as a driver does, also for errors that a cursor call answered.
    std::string error_text(int code) {
        char text[255];
        oerhms(lda(), static_cast<int16_t>(code), text, sizeof text);
        return text;
    }
    // Counts the misuses of the interface that the server has noted so far.
    int violations() const {
        int n = 0;
        for (const auto& e : server_.journal()) n += e.kind == sim::JournalEntry::Kind::Violation;
        return n;
    }

    sim::Server server_;
    // The areas come from pools at any alignment.
    alignas(4) unsigned char lda_[65];
    alignas(4) unsigned char cda_[65];
    uint8_t hda_[OCI_HDA_SIZE];
};

TEST_F(OciTest, LogonSplitsTheTextAndHidesThePassword) {
    struct Case {
        const char* logon;
        int16_t answer;
    };
    // The user name matches in either case, the password only as written. A missing connect
    // string, a missing password and an empty text all get the same error, so the answer does not
    // tell which part was wrong.
    const Case cases[] = {{"scott/tiger@ORCL", 0},  {"SCOTT/tiger@ORCL", 0}, {"scott/TIGER@ORCL", -1017},
                          {"scott/tiger", -1017},   {"scott", -1017},        {"", -1017}};
    for (const Case& c : cases) {
        // Each attempt starts on a cleared area, so a return code cannot be left over from the
        // case before.
        std::memset(lda_, 0, sizeof lda_);
        EXPECT_EQ(orlon(lda(), hda_, c.logon, -1, nullptr, -1, 0), c.answer) << c.logon;
        EXPECT_EQ(lda()->return_code, static_cast<uint16_t>(-c.answer)) << c.logon;
        if (c.answer == 0) {
            // A session that was opened is closed at once, because the next round wipes the area.
            EXPECT_EQ(ologof(lda()), 0);
        } else {
            EXPECT_EQ(error_text(1017), "ORA-01017: invalid username/password; logon denied");
        }
    }
    // Covers all the attempts above, refused ones included, and both spellings of the password.
    for (const auto& e : server_.journal()) {
        EXPECT_EQ(e.detail.find("tiger"), std::string::npos) << e.detail;
        EXPECT_EQ(e.detail.find("TIGER"), std::string::npos) << e.detail;
    }
}

TEST_F(OciTest, CallsOnAreasThatAreNotOpenAreRefused) {
    // Calls that need a session answer that nobody is logged on; calls that need a cursor answer
    // 1001.
    EXPECT_EQ(oopen(cda(), lda(), nullptr, -1, -1, nullptr, -1), -ORA_ERR_NOT_LOGGED_ON);
    EXPECT_EQ(ocom(lda()), -ORA_ERR_NOT_LOGGED_ON);
    EXPECT_EQ(ologof(lda()), -ORA_ERR_NOT_LOGGED_ON);
    EXPECT_EQ(oparse(cda(), "SELECT 1 FROM DUAL", -1, 0, 1), -1001);
    EXPECT_EQ(oexec(cda()), -1001);
    EXPECT_EQ(oclose(cda()), -1001);
    EXPECT_EQ(cda()->return_code, 1001);
    // Three session calls and three cursor calls were refused, and each was noted once.
    EXPECT_EQ(violations(), 6);
}

TEST_F(OciTest, ParseErrorsAreImmediateOrHeldForTheNextServerCall) {
    sim::Rule bad;
    bad.match.text = "SELECT * FROM NOWHERE";
    bad.reply.parse_error = sim::Error{942, "ORA-00942: table or view does not exist"};
    server_.add_rule(bad);
    logon_and_open();

    // The fourth argument chooses the mode: 0 parses at once, so the error is the answer of oparse
    // itself.
    EXPECT_EQ(oparse(cda(), "SELECT * FROM NOWHERE", -1, 0, 1), -942);
    EXPECT_EQ(cda()->return_code, 942);
    EXPECT_EQ(error_text(942), "ORA-00942: table or view does not exist");

    EXPECT_EQ(oparse(cda(), "SELECT * FROM NOWHERE", -1, 1, 1), 0) << "a deferred parse answers later";
    // The held error comes out of the first call that needs the server, so a driver that defers
    // its parse must expect parse errors here.
    EXPECT_EQ(oexec(cda()), -942);
    // One entry for each oparse, the deferred one included. The execution did not send the text a
    // second time.
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{"SELECT * FROM NOWHERE", "SELECT * FROM NOWHERE"}));
}

TEST_F(OciTest, DescribeGivesInternalTypesAndEndsWith1007) {
    // One column of each kind, so that every mapping to an internal type is seen.
    add_query("SELECT * FROM T",
              {column("NAME", sim::Kind::Text, 30), column("CODE", sim::Kind::FixedText, 2),
               column("AMOUNT", sim::Kind::Number, 0, 10, 2), column("RATE", sim::Kind::Float),
               column("BORN", sim::Kind::Date), column("NOTES", sim::Kind::LongText)},
              {});
    logon_and_open();
    ASSERT_EQ(oparse(cda(), "SELECT * FROM T", -1, 1, 1), 0);
    struct Expected {
        int16_t type;
        int32_t size;
        int16_t precision, scale;
        const char* name;
    };
    // Number and Float are both type 2 with 22 bytes. Only precision and scale tell them apart: 10
    // and 2 for AMOUNT, 0 and -127 for RATE. The long text reports size 0.
    const Expected expected[] = {{1, 30, 0, 0, "NAME"}, {96, 2, 0, 0, "CODE"},  {2, 22, 10, 2, "AMOUNT"},
                                 {2, 22, 0, -127, "RATE"}, {12, 7, 0, 0, "BORN"}, {8, 0, 0, 0, "NOTES"}};
    for (int i = 0; i < 6; ++i) {
        // The name length carries the buffer's size in and the name's length out. The other
        // outputs start at -1, which shows whether the call wrote them.
        int32_t size = -1, name_length = 10;
        int16_t type = -1, precision = -1, scale = -1, nullable = -1;
        char name[10];
        ASSERT_EQ(odescr(cda(), i + 1, &size, &type, name, &name_length, nullptr, &precision, &scale, &nullable), 0);
        EXPECT_EQ(type, expected[i].type) << i;
        EXPECT_EQ(size, expected[i].size) << i;
        EXPECT_EQ(precision, expected[i].precision) << i;
        EXPECT_EQ(scale, expected[i].scale) << i;
        EXPECT_EQ(nullable, 1) << i;
        EXPECT_EQ(std::string(name, static_cast<size_t>(name_length)), expected[i].name) << i;
        // The longest name has 6 characters, so the last of the 10 bytes is padding for every
        // column.
        EXPECT_EQ(name[9], ' ') << "the rest of the name buffer is blank-padded";
    }
    int32_t size;
    int16_t type;
    // Position 7 is one past the last column. A driver can describe upward from 1 until this
    // answer, without knowing the number of columns first.
    EXPECT_EQ(odescr(cda(), 7, &size, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              -ORA_ERR_NO_SUCH_ITEM);
    EXPECT_EQ(cda()->return_code, ORA_ERR_NO_SUCH_ITEM);
}

TEST_F(OciTest, ArrayFetchCountsRowsAndReportsTheEnd) {
    std::vector<sim::Row> rows;
    // Five rows and batches of two leave a last batch that is only half full.
    for (int i = 1; i <= 5; ++i) rows.push_back({sim::Value::of_text("row" + std::to_string(i)), sim::Value::of_int(i)});
    add_query("SELECT NAME, N FROM T", {column("NAME", sim::Kind::Text, 10), column("N", sim::Kind::Integer)}, rows);
    logon_and_open();
    ASSERT_EQ(oparse(cda(), "SELECT NAME, N FROM T", -1, 1, 1), 0);
    // Two elements each, so no ofen below may ask for more than two rows.
    char names[2][10];
    int16_t numbers[2];
    int16_t name_ind[2], number_ind[2];
    uint16_t name_len[2], number_len[2];
    ASSERT_EQ(odefin(cda(), 1, names, 10, OCI_TYPE_VARCHAR2, -1, name_ind, nullptr, -1, -1, name_len, nullptr), 0);
    ASSERT_EQ(odefin(cda(), 2, numbers, 2, OCI_TYPE_INTEGER, -1, number_ind, nullptr, -1, -1, number_len, nullptr), 0);
    ASSERT_EQ(oexec(cda()), 0);
    // Executing a query delivers no rows yet.
    EXPECT_EQ(cda()->rows_processed, 0);

    EXPECT_EQ(ofen(cda(), 2), 0);
    EXPECT_EQ(cda()->rows_processed, 2);
    EXPECT_EQ(std::string(names[1], name_len[1]), "row2");
    EXPECT_EQ(numbers[1], 2);
    EXPECT_EQ(ofen(cda(), 2), 0);
    // The count runs over the whole execution: 2, 4, then 5. The rows of one batch are the
    // difference to the count before.
    EXPECT_EQ(cda()->rows_processed, 4);
    // End of data and a delivered row come together: 5 - 4 = 1 row is in the arrays. A driver that
    // stops at this answer without looking at the count loses it.
    EXPECT_EQ(ofen(cda(), 2), -ORA_ERR_NO_DATA) << "fewer rows than asked: the end";
    EXPECT_EQ(cda()->return_code, ORA_ERR_NO_DATA);
    EXPECT_EQ(cda()->rows_processed, 5);
    // Every batch starts again at element 0, so the single last row replaces row3.
    EXPECT_EQ(std::string(names[0], name_len[0]), "row5");
}

TEST_F(OciTest, NullsAndCutValues) {
    // A NULL, a value too long for the 4-byte elements and one that fits, all in one batch.
    add_query("SELECT A FROM T", {column("A", sim::Kind::Text, 30)},
              {{sim::Value::null()}, {sim::Value::of_text("abcdefgh")}, {sim::Value::of_text("abc")}});
    logon_and_open();
    ASSERT_EQ(oparse(cda(), "SELECT A FROM T", -1, 0, 1), 0);
    char values[3][4];
    int16_t ind[3];
    uint16_t len[3], code[3];
    ASSERT_EQ(odefin(cda(), 1, values, 4, OCI_TYPE_VARCHAR2, -1, ind, nullptr, -1, -1, len, code), 0);
    ASSERT_EQ(oexec(cda()), 0);
    // The NULL is covered by its indicator, so the cut value decides the answer. The fetch does
    // not stop there: the third row arrives too.
    EXPECT_EQ(ofen(cda(), 3), -ORA_ERR_TRUNCATED) << "a cut value is reported for the fetch";
    EXPECT_EQ(cda()->rows_processed, 3);
    EXPECT_EQ(ind[0], -1);
    EXPECT_EQ(len[0], 0);
    EXPECT_EQ(code[0], ORA_ERR_NULL_FETCHED);
    EXPECT_EQ(ind[1], 8) << "the indicator holds the full length";
    // Length 4 is what was stored, indicator 8 what the value had; together they tell how much was
    // lost.
    EXPECT_EQ(len[1], 4);
    EXPECT_EQ(code[1], ORA_ERR_TRUNCATED);
    EXPECT_EQ(std::string(values[1], 4), "abcd");
    EXPECT_EQ(ind[2], 0);
    EXPECT_EQ(code[2], 0);

    // Without an indicator a NULL is reported for the fetch.
    ASSERT_EQ(oparse(cda(), "SELECT A FROM T", -1, 0, 1), 0);
    char one[30];
    // The same NULL row, now with no indicator to receive it.
    ASSERT_EQ(odefin(cda(), 1, one, 30, OCI_TYPE_VARCHAR2, -1, nullptr, nullptr, -1, -1, nullptr, nullptr), 0);
    ASSERT_EQ(oexec(cda()), 0);
    EXPECT_EQ(ofen(cda(), 1), -ORA_ERR_NULL_FETCHED);
}

TEST_F(OciTest, FetchErrorAfterSomeRows) {
    sim::Rule rule;
    rule.match.text = "SELECT N FROM T";
    sim::ResultSet result;
    result.columns = {column("N", sim::Kind::Integer)};
    result.rows = {{sim::Value::of_int(1)}, {sim::Value::of_int(2)}, {sim::Value::of_int(3)}};
    // Two rows go out before the error, so the third is never delivered.
    result.fetch_error_after = 2;
    result.fetch_error = {1013, "ORA-01013: user requested cancel of current operation"};
    rule.reply.results.push_back(result);
    server_.add_rule(rule);
    logon_and_open();
    ASSERT_EQ(oparse(cda(), "SELECT N FROM T", -1, 0, 1), 0);
    int32_t n[5];
    ASSERT_EQ(odefin(cda(), 1, n, 4, OCI_TYPE_INTEGER, -1, nullptr, nullptr, -1, -1, nullptr, nullptr), 0);
    ASSERT_EQ(oexec(cda()), 0);
    // The error answers the whole fetch, but the rows before it stay counted and their values stay
    // in the array.
    EXPECT_EQ(ofen(cda(), 5), -1013);
    EXPECT_EQ(cda()->rows_processed, 2);
    EXPECT_EQ(n[1], 2);
}

TEST_F(OciTest, StatementsAndTransactions) {
    sim::Rule update;
    update.match.text = "UPDATE T SET A = 1";
    update.reply.rows_affected = 7;
    server_.add_rule(update);
    sim::Rule commit_fails;
    // A commit is matched by a rule like a statement, although it is sent through ocom.
    commit_fails.match.text = "COMMIT";
    commit_fails.reply.error = sim::Error{1, "ORA-00001: unique constraint (S.PK) violated"};
    // Used up by the first commit, which lets the second one succeed.
    commit_fails.uses = 1;
    server_.add_rule(commit_fails);
    logon_and_open();
    ASSERT_EQ(oparse(cda(), "UPDATE T SET A = 1", -1, 0, 1), 0);
    ASSERT_EQ(oexec(cda()), 0);
    EXPECT_EQ(cda()->rows_processed, 7);
    // This -1 is Oracle error 1 negated, not a general sign of failure.
    EXPECT_EQ(ocom(lda()), -1);
    EXPECT_EQ(lda()->return_code, 1);
    EXPECT_EQ(error_text(1), "ORA-00001: unique constraint (S.PK) violated");
    EXPECT_EQ(ocom(lda()), 0) << "the scripted failure was used up";
    EXPECT_EQ(orol(lda()), 0);
    EXPECT_EQ(oexec(cda()), 0) << "a parsed statement executes again";
    // Neither the second execution nor the commits and the rollback add an entry here; the list
    // holds what was parsed.
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{"UPDATE T SET A = 1"}));
}

TEST_F(OciTest, LogoffClosesTheSessionsCursors) {
    logon_and_open();
    // An open cursor does not keep the logoff from succeeding.
    EXPECT_EQ(ologof(lda()), 0);
    // The cursor area was not closed by the test, yet it is refused: its session is gone.
    EXPECT_EQ(oparse(cda(), "SELECT 1 FROM DUAL", -1, 0, 1), -1001) << "the cursor went with the session";
    EXPECT_EQ(ocom(lda()), -ORA_ERR_NOT_LOGGED_ON);
    const auto& journal = server_.journal();
    bool logoff_noted = false;
    // The journal has more than one entry, so the flag gathers the result over all of them.
    for (const auto& e : journal) logoff_noted |= e.name == "ologof" && e.detail == "1 cursors still open";
    EXPECT_TRUE(logoff_noted);
}

TEST_F(OciTest, BindsAreReadAtExecution) {
    sim::Rule insert;
    insert.match.text = "INSERT INTO T VALUES (:a, :B)";
    insert.reply.rows_affected = 1;
    server_.add_rule(insert);
    logon_and_open();
    ASSERT_EQ(oparse(cda(), "INSERT INTO T VALUES (:a, :B)", -1, 0, 1), 0);
    char text[8] = "first";
    int32_t number = 1;
    int16_t null_flag = 0;
    // Binding keeps the address, so text and number must stay alive until the last execution.
    ASSERT_EQ(obndrv(cda(), ":a", -1, text, 8, OCI_TYPE_STRING, -1, nullptr, nullptr, -1, -1), 0);
    ASSERT_EQ(obndrv(cda(), ":b", -1, &number, 4, OCI_TYPE_INTEGER, -1, &null_flag, nullptr, -1, -1), 0)
        << "placeholder names are matched without regard to case";
    // A refused bind leaves the two good ones in force, as the executions below show.
    EXPECT_EQ(obndrv(cda(), ":c", -1, &number, 4, OCI_TYPE_INTEGER, -1, nullptr, nullptr, -1, -1), -1036);
    // Changed after the bind. The journal must show these values, not "first" and 1.
    std::strcpy(text, "second");
    number = 2;
    ASSERT_EQ(oexec(cda()), 0);
    // Only the indicator changes. The number is still 2, yet the second execution sends NULL
    // without a new bind.
    null_flag = -1;
    ASSERT_EQ(oexec(cda()), 0);
    std::vector<std::string> executions;
    for (const auto& e : server_.journal())
        if (e.name == "oexec") executions.push_back(e.detail);
    EXPECT_EQ(executions, (std::vector<std::string>{":a='second' :b=2", ":a='second' :b=NULL"}));
}

TEST_F(OciTest, EachCallIsJournaledAfterItsWorkWithItsOutcome) {
    add_query("SELECT A FROM T", {column("A", sim::Kind::Integer)}, {{sim::Value::of_int(5)}});
    logon_and_open();
    // Removes the entries but not the numbering, which goes on at 4.
    server_.clear_journal();
    ASSERT_EQ(oparse(cda(), "SELECT A FROM T", -1, 0, 1), 0);
    int32_t a = 0;
    ASSERT_EQ(odefin(cda(), 1, &a, 4, OCI_TYPE_INTEGER, -1, nullptr, nullptr, -1, -1, nullptr, nullptr), 0);
    // Executes and fetches in one call. Two rows are asked for and one exists, so the end is
    // reported at once, and the single variable is enough.
    ASSERT_EQ(oexfet(cda(), 2, 0, 0), -ORA_ERR_NO_DATA);
    // Without an area the call still answers and is journaled, but its lines carry no session.
    ASSERT_EQ(ofen(nullptr, 1), -1001);
    // The session number is read from the journal, so the expected text does not depend on it.
    const std::string s = "s" + std::to_string(server_.journal().front().session);  // logon, orlon, oopen were 1 to 3
    std::string lines = sim::format_journal(server_.journal());
    // The order is the point: the statement stands before its oparse and the violation before its
    // ofen, because a call is written down only once its answer is known.
    EXPECT_EQ(lines,
              "4 statement ora73 " + s + " SELECT A FROM T\n"
              "5 call ora73 " + s + " oparse deferred=0 language=1 -> 0\n"
              "6 call ora73 " + s + " odefin position=1 type=3 length=4 -> 0\n"
              "7 call ora73 " + s + " oexfet -> -1403 error 1403\n"
              "8 violation ora73 ofen on a cursor that is not parsed\n"
              "9 call ora73 ofen -> -1001 error 1001\n")
        << "the statement reached the server before oparse answered; a refused call is journaled too";
    EXPECT_EQ(lines.find("0x"), std::string::npos) << "no addresses";
}

TEST_F(OciTest, AnExecutionWithAPlaceholderLeftUnboundIsRefused) {
    sim::Rule insert;
    // The pattern accepts every statement, so a refusal below comes from the binds and not from a
    // missing rule.
    insert.match = {sim::Match::How::Pattern, ".*"};
    insert.reply.rows_affected = 1;
    server_.add_rule(insert);
    logon_and_open();
    int32_t number = 1;
    struct Case {
        const char* sql;
        const char* bound;  // bound with obndrv, NULL none
        int16_t bind_answer;
        int16_t answer;
    };
    // The last three cases succeed with nothing bound. A colon inside quotes or a comment, the :=
    // of an assignment and the :NEW of a trigger are not placeholders.
    const Case cases[] = {
        {"INSERT INTO T VALUES (:a, :b)", ":a", 0, -ORA_ERR_NOT_ALL_BOUND},
        {"INSERT INTO T VALUES (:a)", nullptr, 0, -ORA_ERR_NOT_ALL_BOUND},
        {"INSERT INTO T VALUES (:a)", ":x", -1036, -ORA_ERR_NOT_ALL_BOUND},  // after a failed bind
        {"INSERT INTO T VALUES (:A)", ":a", 0, 0},
        {"INSERT INTO T VALUES (':a', \":b\") -- :c\n/* :d */", nullptr, 0, 0},
        {"BEGIN x := 1; END;", nullptr, 0, 0},
        {"CREATE TRIGGER TR BEFORE INSERT ON T FOR EACH ROW BEGIN :NEW.A := 1; END;", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // All cases share one cursor. The first binds :a and the second leaves :a unbound yet is
        // refused, so a new parse drops the earlier binds.
        ASSERT_EQ(oparse(cda(), c.sql, -1, 0, 1), 0);
        if (c.bound) {
            EXPECT_EQ(obndrv(cda(), c.bound, -1, &number, 4, OCI_TYPE_INTEGER, -1, nullptr, nullptr, -1, -1),
                      c.bind_answer);
        }
        EXPECT_EQ(oexec(cda()), c.answer);
        // The checks below apply to refused executions only.
        if (c.answer == 0) continue;
        EXPECT_EQ(cda()->return_code, ORA_ERR_NOT_ALL_BOUND);
        EXPECT_EQ(error_text(ORA_ERR_NOT_ALL_BOUND), "ORA-01008: not all variables bound");
        EXPECT_EQ(cda()->rows_processed, 0) << "no row reported";
    }
}

TEST_F(OciTest, TheJournalKeepsTheInputsOfEachExecutionAndAFaultFailsTheNthCall) {
    sim::Rule insert;
    insert.match.text = "INSERT INTO T VALUES (:a)";
    insert.reply.rows_affected = 1;
    server_.add_rule(insert);
    // Aimed at the second oexec and at no other, which is why the third succeeds.
    server_.add_fault({"oexec", 2, false, sim::Error{3113, "ORA-03113: end-of-file on communication channel"}});
    logon_and_open();
    ASSERT_EQ(oparse(cda(), "INSERT INTO T VALUES (:a)", -1, 0, 1), 0);
    char text[8] = "one";
    ASSERT_EQ(obndrv(cda(), ":a", -1, text, 8, OCI_TYPE_STRING, -1, nullptr, nullptr, -1, -1), 0);
    EXPECT_EQ(oexec(cda()), 0);
    // The same bound buffer is refilled for each execution, with no new bind.
    std::strcpy(text, "two");
    EXPECT_EQ(oexec(cda()), -3113) << "the second use fails";
    EXPECT_EQ(error_text(3113), "ORA-03113: end-of-file on communication channel");
    std::strcpy(text, "three");
    EXPECT_EQ(oexec(cda()), 0) << "once";
    // The inputs that reached the server, one list for each execution that did.
    const std::vector<std::vector<sim::Input>> executions = server_.executions();
    ASSERT_EQ(executions.size(), 2u) << "the failed call sent nothing";
    EXPECT_EQ(executions[0].at(0).name, ":a");
    // Still "one", although the buffer has held two other texts since: the server keeps values,
    // not addresses.
    EXPECT_EQ(executions[0].at(0).value.text, "one");
    EXPECT_EQ(executions[1].at(0).value.text, "three");
    std::vector<std::string> outcomes;
    for (const sim::JournalEntry& e : server_.journal())
        if (e.name == "oexec") outcomes.push_back(e.detail + " -> " + std::to_string(e.outcome->answer));
    // The failed call has no inputs in its detail, only the word fault.
    EXPECT_EQ(outcomes, (std::vector<std::string>{":a='one' -> 0", "fault -> -3113", ":a='three' -> 0"}));
}

TEST_F(OciTest, NonBlockingCallsAnswerWouldBlockUntilTheServerIsDone) {
    sim::Rule slow = sim::query_rule("SELECT A FROM T", {column("A", sim::Kind::Integer)}, {{sim::Value::of_int(5)}});
    // The reply is ready after two unfinished polls.
    slow.reply.polls = 2;
    server_.add_rule(slow);
    logon_and_open();
    ASSERT_EQ(oparse(cda(), "SELECT A FROM T", -1, 0, 1), 0);
    int32_t a = 0;
    ASSERT_EQ(odefin(cda(), 1, &a, 4, OCI_TYPE_INTEGER, -1, nullptr, nullptr, -1, -1, nullptr, nullptr), 0);
    // Parse and define are done before the mode is switched, so only the execution has to be
    // polled.
    ASSERT_EQ(onbset(lda()), 0);
    // Polling means making the same call again. The answer is negative like an error, so a driver
    // must test for it before treating it as one.
    EXPECT_EQ(oexfet(cda(), 1, 0, 0), -ORA_ERR_WOULD_BLOCK);
    EXPECT_EQ(cda()->return_code, ORA_ERR_WOULD_BLOCK);
    EXPECT_EQ(oexfet(cda(), 1, 0, 0), -ORA_ERR_WOULD_BLOCK);
    EXPECT_EQ(oexfet(cda(), 1, 0, 0), 0) << "the third poll gets the answer";
    EXPECT_EQ(a, 5);
    EXPECT_EQ(cda()->rows_processed, 1);
    // The three calls belong to one statement.
    EXPECT_EQ(server_.statements().size(), 1u) << "polling sends nothing new";
    ASSERT_EQ(onbclr(lda()), 0);
}

TEST_F(OciTest, BreakEndsThePendingCall) {
    sim::Rule never;
    never.match.text = "SELECT * FROM BIG";
    // A negative count stands for a reply that never arrives.
    never.reply.polls = -1;
    server_.add_rule(never);
    logon_and_open();
    ASSERT_EQ(oparse(cda(), "SELECT * FROM BIG", -1, 0, 1), 0);
    ASSERT_EQ(onbset(lda()), 0);
    // The call stays pending however often it is repeated.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(oexec(cda()), -ORA_ERR_WOULD_BLOCK);
    ASSERT_EQ(obreak(lda()), 0);
    // The break itself answers 0. The cancellation is reported by the next repeat of the pending
    // call.
    EXPECT_EQ(oexec(cda()), -ORA_ERR_CANCELLED);
    EXPECT_EQ(error_text(ORA_ERR_CANCELLED), "ORA-01013: user requested cancel of current operation");
    // Back in blocking mode, the same statement is executed anew and not polled.
    ASSERT_EQ(onbclr(lda()), 0);
    EXPECT_EQ(oexec(cda()), -3113) << "a blocking call on a reply that never comes fails instead of hanging";
    EXPECT_GE(violations(), 1);
}

// Needs no server or session: it only loads each client library and looks for names in it.
TEST(OciBuilds, EachClientExportsOnlyItsCalls) {
    struct Case {
        const char* library;
        bool thread_safe_logon;
    };
    // The paths are macros, so the libraries must be built before this test can run.
    const Case cases[] = {{ORA73WIN_PATH, true}, {ORA72WIN_PATH, false}, {ORA71WIN_PATH, false}};
    for (const Case& c : cases) {
        // Loaded with local scope and searched by handle, so the calls of one build are not found
        // in place of another's.
        void* library = dlopen(c.library, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        for (const char* call : {"orlon", "ologof", "oopen", "oclose", "ocom", "orol", "oerhms", "oparse", "odescr",
                                 "odefin", "oexec", "ofen", "ocan"})
            EXPECT_NE(dlsym(library, call), nullptr) << c.library << " " << call;
        // Compares presence with the flag, so a call too many in an older build fails just like a
        // missing one in the newest.
        EXPECT_EQ(dlsym(library, "olog") != nullptr, c.thread_safe_logon) << c.library;
        EXPECT_EQ(dlsym(library, "opinit") != nullptr, c.thread_safe_logon) << c.library;
        dlclose(library);
    }
}

}  // namespace
