// The host-variable path's description and buffers: column counts and the
// description cache, the description of each variable, the sizing of the
// array form's block, the direct form with its ROWID define, and the
// stepping through a procedure's result sets and output values.
#include <cstring>
#include <string>
#include <vector>

#include "db/oracle/ora_host_vars.h"
#include "db/oracle/tests/ora_host_vars_support.h"
#include "db/oracle/tests/ora_procedure_test_support.h"

namespace {

using sim::column;
using sim::Kind;
using sim::Value;

// Follows the host-variable path from the column count to the fetch, checking the connection's
// state as well as the answers to the host. The count fills a description cache, the describe
// fills the host's entries from it, the bind sizes a block and defines its buffers, and the end of
// the rows releases that block so that a later bind defines a new one. For a procedure the count
// also steps to the next cursor variable and, after the last, to the output values, so count,
// describe, bind and fetch are repeated for each set.
class OraHostVarsTest : public OraHostVarTest {};

TEST_F(OraHostVarsTest, EveryOracleTypeIsDescribedForItsVariable) {
    open(Form::Array);
    server_.add_rule(sim::query_rule(
        "SELECT * FROM ALLTYPES",
        {column("VC2", Kind::Text, 10), column("NUM", Kind::Number, 0, 7, 2), column("LNG", Kind::LongText),
         native("VC", Kind::Text, 12, 9), column("RID", Kind::RowId), column("DT", Kind::Date),
         native("VR", Kind::Raw, 16, 15), column("RW", Kind::Raw, 16), column("LR", Kind::LongRaw),
         column("CH", Kind::FixedText, 3)},
        {}));
    prepare("SELECT * FROM ALLTYPES");
    EXPECT_EQ(column_count(), 10u);
    ASSERT_EQ(conn()->column_cache_count, 10);
    ASSERT_TRUE(conn()->column_cache_valid);

    describe(10);
    ASSERT_EQ(+host_->return_code, 0) << host_->message;
    struct Expected {
        uint16_t host_type, kind;
        int32_t length;
    };
    // The rows follow the column order of the query above. A text gets one byte more for the NUL,
    // 10 to 11 and 3 to 4, but the native VARCHAR of 12 gets 15. The raws of 16 get 20, as four
    // bytes of length stand before the data, and both long types get 32760.
    const Expected expected[] = {{1, 7, 11}, {4, 2, 44},  {14, 3, 32760}, {1, 9, 15},  {1, 10, 19},
                                 {9, 6, 7},  {15, 11, 20}, {15, 4, 20},    {15, 5, 32760}, {1, 1, 4}};
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries_[i].host_type, expected[i].host_type);
        EXPECT_EQ(entries_[i].kind, expected[i].kind);
        EXPECT_EQ(+entries_[i].length, +expected[i].length);
    }

    // The description is the cache's: a size changed there shows in the next one.
    const int32_t size = 20;
    // The first four bytes of the cache hold the first column's size. Writing 20 there makes the
    // next describe answer 21, the size and the NUL, which a fresh description from the server (10
    // and the NUL) would not.
    std::memcpy(conn()->column_cache, &size, 4);
    describe(1);
    EXPECT_EQ(entries_[0].length, 21);
}

TEST_F(OraHostVarsTest, StatementWithoutSelectListReportsTheError) {
    open(Form::Array);
    sim::Rule update;
    update.match.text = "UPDATE T SET A = 1";
    update.reply.rows_affected = 3;
    server_.add_rule(update);
    prepare("UPDATE T SET A = 1", CMD_PREPARE);
    // A stale value is planted so that the count has to write the zero itself; a result left alone
    // on the error would still read 77.
    host_->result = 77;
    EXPECT_EQ(column_count(), 0u);
    EXPECT_EQ(+host_->return_code, ORA_ERR_NO_SUCH_ITEM);
    EXPECT_NE(std::string(host_->message).find("ORA-01007"), std::string::npos) << host_->message;
    EXPECT_EQ(conn()->column_cache_valid, 0);
}

// With a statement cache attached, the description belongs to the cache entry and outlives the
// next prepare of the same text. The connection's own cache pointer is cleared in the move, so the
// description has one owner.
TEST_F(OraHostVarsTest, StatementCacheEntryKeepsTheDescription) {
    open(Form::Array);
    StatementCache* cache = qshost::new_statement_cache(4);
    host_->stmt_cache = cache;
    server_.add_rule(sim::query_rule("SELECT A, B FROM T", {column("A", Kind::Text, 5), column("B", Kind::Date)},
                                     {{Value::of_text("x"), Value::null()}}));
    prepare("SELECT A, B FROM T");
    // The first prepare already creates the entry; its description arrives with the column count
    // below.
    ASSERT_NE(conn()->cache_entry, nullptr);
    EXPECT_EQ(column_count(), 2u);
    EXPECT_EQ(conn()->cache_entry->column_count, 2);
    EXPECT_EQ(conn()->column_cache, nullptr) << "the description moved into the entry";
    EXPECT_EQ(conn()->column_cache_valid, 0);

    prepare("SELECT A, B FROM T");  // run again from the cache
    // Neither counted nor described again: a size changed in the entry's
    // description shows.
    const int32_t size = 7;
    std::memcpy(conn()->cache_entry->column_cache, &size, 4);
    EXPECT_EQ(column_count(), 2u);
    describe(2);
    EXPECT_EQ(entries_[0].length, 8);
    // The changed size made the variable 8 bytes long, so the length is put back to 6, which is
    // the column's real five characters and the NUL.
    retype(0, 1, 6);
    EXPECT_EQ(entries_[1].host_type, 9);
    send_host(CMD_BIND_COLUMNS);
    send_host(CMD_EXECUTE_SELECT);
    EXPECT_EQ(fetch(), 0) << host_->message;
    EXPECT_STREQ(text(0), "x");

    // The order matters: the cancel ends the use of the entry, the context lets go of the cache
    // before it is freed, and the disconnect comes last because freeing the entry's description
    // still needs the driver. The leak check then covers the description too.
    send_host(CMD_CANCEL);
    host_->stmt_cache = nullptr;
    qshost::free_statement_cache(cache);  // gives the entry's description back through the driver
    send_host(CMD_DISCONNECT);
    EXPECT_EQ(leaked_blocks(host_), 0);
}

// The array form's block: rows per fetch and the define of each variable.
struct SizingCase {
    const char* name;
    std::vector<sim::Column> columns;
    int16_t block;  // the Block option
    std::vector<std::pair<uint16_t, int32_t>> variables;  // host type and length the host sets; 0: as described
    // The rows_per_block expected after the bind, before anything is fetched.
    uint16_t rows;
    std::vector<std::string> defines;  // odefin details in order; empty: not checked
};

TEST_F(OraHostVarsTest, ArrayFormBlockSizing) {
    std::vector<sim::Column> many;
    for (int i = 0; i < 40; ++i) many.push_back(column("C" + std::to_string(i), Kind::FixedText, 1));
    // The rows come from division, rounded down: 32767 / 44 is 744, 32735 / 40 is 818 and 32767 /
    // 2501 is 13. In the LONG case the two texts take 10 bytes each, which leaves 32767 - 20 =
    // 32747. The binary numbers stop at 1000 rows, although 8-byte values alone would allow 32767
    // / 8 = 4095. A NUMBER counts 44 bytes towards the limit but is defined with 40.
    const SizingCase cases[] = {
        {"a NUMBER column lowers the limit to 32767 / 44",
         {column("A", Kind::Text, 10), column("B", Kind::Number), column("C", Kind::Date)},
         0,
         {},
         744,
         {"position=1 type=5 length=11", "position=2 type=5 length=40", "position=3 type=12 length=7"}},
        {"a LONG column with text columns beside it: one row, the LONG gets what they leave",
         {column("A", Kind::LongText), column("B", Kind::Text, 9), column("C", Kind::Text, 9)},
         100,
         {},
         1,
         {"position=1 type=8 length=32747", "position=2 type=5 length=10", "position=3 type=5 length=10"}},
        {"numbers the host reads as binary values",
         {column("A", Kind::Number), column("B", Kind::Number), column("C", Kind::Number), column("D", Kind::Number)},
         0,
         {{3, 0}, {6, 0}, {20, 0}, {21, 0}},
         1000,
         {"position=1 type=4 length=8", "position=2 type=3 length=2", "position=3 type=3 length=4",
          "position=4 type=4 length=4"}},
        {"the Block option", {column("A", Kind::Text, 10)}, 50, {}, 50, {}},
        {"many columns: at most 32735 values a block", many, 0, {}, 818, {}},
        {"a text above 2001 bytes is fetched as LONG",
         {column("A", Kind::Text, 2500)},
         0,
         {},
         13,
         {"position=1 type=8 length=2501"}},
    };
    open(Form::Array);
    int n = 0;
    for (const SizingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sql = "SELECT * FROM T" + std::to_string(++n);
        server_.add_rule(sim::query_rule(sql, c.columns, {}));
        // Written straight into the connection, so that one logon serves all the cases; 0 stands
        // for no Block option.
        conn()->block = c.block;
        prepare(sql.c_str());
        // Cleared for each case, as call_details would otherwise list the defines of the earlier
        // cases as well.
        server_.clear_journal();
        describe(column_count());
        // In the table a length of 0 means as described, but retype takes 0 for a real length; it
        // is turned into -1, which leaves length and storage alone.
        for (size_t i = 0; i < c.variables.size(); ++i)
            if (c.variables[i].first) retype(i, c.variables[i].first, c.variables[i].second ? c.variables[i].second : -1);
        send_host(CMD_BIND_COLUMNS);
        ASSERT_EQ(+host_->return_code, 0) << host_->message;
        ASSERT_NE(conn()->fetch_block, nullptr);
        EXPECT_EQ(conn()->fetch_block->rows_per_block, c.rows);
        if (!c.defines.empty()) {
            EXPECT_EQ(call_details("odefin"), c.defines);
        }
        // Releases the block. While one exists, the next case's bind would do nothing and the old
        // row count would be read again.
        send_host(CMD_CANCEL);
    }
    // Reads the variables of the case that ran last, so the long text has to stay at the end of
    // the table.
    EXPECT_EQ(entries_[0].kind, ORA_KIND_LONG) << "the long text is a LONG column from now on";
}

TEST_F(OraHostVarsTest, RowTooLongKeepsTheBlockUntilTheFetch) {
    open(Form::Array);
    std::vector<sim::Column> wide;
    // Each text of 255 counts 256 bytes with its NUL, so the row is 130 * 256 = 33280 bytes, above
    // the limit of 32767.
    for (int i = 0; i < 130; ++i) wide.push_back(column("C" + std::to_string(i), Kind::Text, 255));
    server_.add_rule(sim::query_rule("SELECT * FROM WIDE", wide, {}));
    prepare("SELECT * FROM WIDE");
    describe(column_count());
    send_host(CMD_BIND_COLUMNS);
    EXPECT_EQ(+host_->return_code, STATUS_MESSAGE);
    EXPECT_STREQ(host_->message, "Row's length exceeded 32767 bytes. Please exclude some columns.");
    // The failed bind leaves its block behind, and the next two steps depend on that: the second
    // bind finds a block and succeeds without defining anything, and the fetch ends at once and
    // releases it without calling ofen.
    EXPECT_NE(conn()->fetch_block, nullptr);
    send_host(CMD_BIND_COLUMNS);
    EXPECT_EQ(+host_->return_code, 0) << "defined already: nothing is done";
    EXPECT_EQ(count_calls("odefin"), 0);
    EXPECT_EQ(fetch(), STATUS_NO_MORE_ROWS);
    EXPECT_EQ(conn()->fetch_block, nullptr);
    EXPECT_EQ(count_calls("ofen"), 0);
}

TEST_F(OraHostVarsTest, EachBlockIsDefinedOnceAndAgainAfterTheRows) {
    open(Form::Array);
    server_.add_rule(sim::query_rule("SELECT A FROM T", {column("A", Kind::Text, 4)},
                                     {{Value::of_text("one")}, {Value::of_text("two")}}));
    run("SELECT A FROM T");
    send_host(CMD_BIND_COLUMNS);
    EXPECT_EQ(count_calls("odefin"), 1) << "a second define before the rows ended does nothing";
    // The entry remembers the host type it was defined for, here 1, the type the describe gave it.
    EXPECT_EQ(entries_[0].defined_type, 1);
    EXPECT_EQ(fetch(), 0);
    EXPECT_EQ(fetch(), 0);
    EXPECT_EQ(fetch(), STATUS_NO_MORE_ROWS);
    EXPECT_EQ(conn()->fetch_block, nullptr);

    // Executed again with the same variables: the new block's buffers are defined.
    send_host(CMD_BIND_COLUMNS);
    EXPECT_EQ(count_calls("odefin"), 2);
    send_host(CMD_EXECUTE_SELECT);
    EXPECT_EQ(fetch(), 0);
    EXPECT_STREQ(text(0), "one");
}

// The direct form puts the ROWID in front of a FOR UPDATE select list so that a later UPDATE can
// address the row just fetched. The host's column numbers are therefore one lower than the
// server's: its first variable is item 2.
TEST_F(OraHostVarsTest, DirectFormOfAForUpdateSelectHidesAndKeepsTheRowid) {
    open(Form::Direct);
    // The text as it reaches the server, with the rowid added; the host prepares the select
    // without it.
    server_.add_rule(sim::query_rule("select rowid, A, B FROM T FOR UPDATE",
                                     {column("ROWID", Kind::RowId), column("A", Kind::Text, 10), column("B", Kind::Number)},
                                     {{Value::of_text("AAAAB0AABAAAAOhAAA"), Value::of_text("KING"), Value::of_int(7)}}));
    sim::Rule update;
    // The WHERE clause is not in the host's statement below. The driver adds it from the ROWID of
    // the row fetched last, so the text here has to match the ROWID in the query's row.
    update.match.text = "UPDATE T SET A = 'X' WHERE ROWID = 'AAAAB0AABAAAAOhAAA'";
    update.reply.rows_affected = 1;
    server_.add_rule(update);

    prepare("SELECT A, B FROM T FOR UPDATE");
    ASSERT_EQ(conn()->cursor_updatable, 1);
    EXPECT_EQ(column_count(), 2u) << "the ROWID is not the host's";
    describe(2);
    EXPECT_EQ(entries_[0].length, 11) << "described from the second item";
    EXPECT_EQ(entries_[1].host_type, 4);
    send_host(CMD_BIND_COLUMNS);
    ASSERT_EQ(+host_->return_code, 0) << host_->message;
    // Position 1 is the hidden ROWID, 18 characters and the NUL; the host's two variables follow
    // at 2 and 3.
    EXPECT_EQ(call_details("odefin"), (std::vector<std::string>{"position=1 type=5 length=19",
                                                                 "position=2 type=5 length=11",
                                                                 "position=3 type=5 length=40"}));
    send_host(CMD_BIND_COLUMNS);
    // Three defines from the first bind and one from the second make 4.
    EXPECT_EQ(count_calls("odefin"), 4) << "only the ROWID is defined again; the variables are defined for their types";
    send_host(CMD_EXECUTE_SELECT);
    EXPECT_EQ(fetch(), 0) << host_->message;
    EXPECT_STREQ(text(0), "KING");
    // The fetch keeps the ROWID in the connection, where the UPDATE below picks it up, and not in
    // a variable of the host.
    EXPECT_STREQ(conn()->rowid, "AAAAB0AABAAAAOhAAA");

    qshost::set_text(host_, &host_->text, "UPDATE T SET A = 'X'");
    send_host(CMD_PREPARE);
    send_host(CMD_EXECUTE);
    EXPECT_EQ(+host_->return_code, 0) << host_->message;
    EXPECT_EQ(server_.statements().back(), "UPDATE T SET A = 'X' WHERE ROWID = 'AAAAB0AABAAAAOhAAA'");
}

// A procedure's two cursor variables and an OUT value, walked with 53 to 56.
class OraResultSetSteppingTest : public OraHostVarTest, public ::testing::WithParamInterface<Form> {
protected:
    void SetUp() override {
        OraHostVarTest::SetUp();
        // The selects a test's cursor variables may name; not every test names both.
        for (sim::Rule rule : {sim::query_rule("SELECT ENAME FROM EMP", {column("ENAME", Kind::Text, 10)},
                                               {{Value::of_text("KING")}, {Value::of_text("FORD")}}),
                               sim::query_rule("SELECT DNAME, LOC FROM DEPT",
                                               {column("DNAME", Kind::Text, 14), column("LOC", Kind::Text, 13)},
                                               {{Value::of_text("SALES"), Value::of_text("ROME")}})}) {
            // Set on a copy, since the elements of an initializer list are const. An optional rule
            // may stay unused, as the DEPT select does in a test with one cursor variable.
            rule.optional = true;
            server_.add_rule(rule);
        }
    }
    // Fetches the rows of the current result set; answers them, and the
    // return code that ended them in end.
    std::vector<std::string> read_result_set(size_t columns, int32_t* end) {
        std::vector<std::string> rows;
        // Asking for the column count is what moves on to the next result set, even from one whose
        // rows are not all read. There is no execute command here, because the cursor variables
        // arrive already executed.
        describe(column_count());
        EXPECT_EQ(entries_.size(), columns);
        send_host(CMD_BIND_COLUMNS);
        // Bounds the loop in case the end never comes. The caller's end would then still be 0 and
        // fail its check.
        for (int guard = 0; guard < 10; ++guard) {
            *end = fetch();
            if (*end != 0) break;
            std::string row;
            // Joins the columns with commas, so the DEPT row reads "SALES,ROME".
            for (size_t i = 0; i < columns; ++i) row += (i ? "," : "") + std::string(text(i));
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_P(OraResultSetSteppingTest, CursorVariablesThenTheOutputValues) {
    open(GetParam());
    add_cursor("SELECT ENAME FROM EMP");
    add_cursor("SELECT DNAME, LOC FROM DEPT");
    add_value(OCI_TYPE_STRING, 44, "42");
    int32_t end = 0;
    EXPECT_EQ(read_result_set(1, &end), (std::vector<std::string>{"KING", "FORD"}));
    EXPECT_EQ(end, STATUS_NO_MORE_ROWS) << "a result set follows";
    EXPECT_EQ(+host_->sql_code, 100);
    EXPECT_EQ(read_result_set(2, &end), (std::vector<std::string>{"SALES,ROME"}));
    EXPECT_EQ(end, STATUS_NO_MORE_ROWS);

    EXPECT_EQ(column_count(), 1u) << "the output values come last";
    describe(1);
    EXPECT_EQ(entries_[0].host_type, 1);
    EXPECT_EQ(entries_[0].kind, ORA_KIND_CHAR);
    EXPECT_EQ(entries_[0].length, 45);
    // Noted after both result sets, whose binds did define variables, so that the output values'
    // bind is judged on its own.
    const int defines = count_calls("odefin");
    send_host(CMD_BIND_COLUMNS);
    EXPECT_EQ(count_calls("odefin"), defines) << "output values are not fetched";
    if (GetParam() == Form::Direct) {
        EXPECT_EQ(fetch(), 0) << host_->message;
        EXPECT_STREQ(text(0), "42");
        EXPECT_EQ(indicator(0), 0);
        // Counted after the fetch that delivers the values: both cursor variables stay open until
        // then, although their rows ended earlier.
        EXPECT_EQ(count_calls("oclose"), 2) << "the cursor variables are closed once the values are out";
        EXPECT_EQ(fetch(), STATUS_NO_MORE_RESULTS) << "delivered once";
        EXPECT_EQ(conn()->out_params_open, 0);
    } else {
        EXPECT_EQ(fetch(), STATUS_NO_MORE_ROWS) << "only the direct form delivers output values";
    }
}

// The list order is turned round, with the value before the cursor variable. Result sets still
// come first and the values after them, so the first column count must pass over the value's
// record.
TEST_P(OraResultSetSteppingTest, CursorVariableLastInTheList) {
    open(GetParam());
    add_value(OCI_TYPE_STRING, 44, "42");
    add_cursor("SELECT ENAME FROM EMP");
    int32_t end = 0;
    EXPECT_EQ(read_result_set(1, &end).size(), 2u);
    EXPECT_EQ(end, STATUS_NO_MORE_ROWS) << "the output value before it is still to come";
    EXPECT_EQ(column_count(), 1u);
    describe(1);
    send_host(CMD_BIND_COLUMNS);
    if (GetParam() == Form::Direct) {
        EXPECT_EQ(fetch(), 0) << host_->message;
        EXPECT_STREQ(text(0), "42");
        EXPECT_EQ(fetch(), STATUS_NO_MORE_RESULTS);
    }
}

TEST_P(OraResultSetSteppingTest, OnlyOutputValues) {
    open(GetParam());
    add_value(OCI_TYPE_STRING, 44, "1");
    add_value(OCI_TYPE_VARCHAR2, 20, "two");
    EXPECT_EQ(column_count(), 2u);
    describe(2);
    // The lengths come from the records, 44 and 20 with one byte more for the NUL, which is why no
    // odescr call is needed.
    EXPECT_EQ(entries_[0].length, 45);
    EXPECT_EQ(+entries_[1].length, 21);
    EXPECT_EQ(count_calls("odescr"), 0);
}

TEST_P(OraResultSetSteppingTest, AResultSetLeftUnfinishedGoesWithItsBlock) {
    open(GetParam());
    add_cursor("SELECT ENAME FROM EMP");
    add_cursor("SELECT DNAME, LOC FROM DEPT");
    describe(column_count());
    send_host(CMD_BIND_COLUMNS);
    EXPECT_EQ(fetch(), 0);
    EXPECT_STREQ(text(0), "KING");
    int32_t end = 0;
    // The count inside read_result_set leaves the first set after one row. FORD must not turn up
    // among the rows of DEPT, so the old block has to go before the new one is defined.
    EXPECT_EQ(read_result_set(2, &end), (std::vector<std::string>{"SALES,ROME"}));
    // No output values follow here, so the direct form can report the end of all results with the
    // last row set. The array form answers the plain end of the rows.
    EXPECT_EQ(end, GetParam() == Form::Direct ? STATUS_NO_MORE_RESULTS : STATUS_NO_MORE_ROWS);
}

// The same through an "execute" statement that the driver turns into a block.
TEST_P(OraResultSetSteppingTest, ExecuteStatementWithTwoCursorVariablesAndAnOutValue) {
    using namespace proc_test;
    open(GetParam());
    // The driver builds the block from this argument list: each argument gives a named bind
    // variable, which the block text and the reply's cursors and outputs below must spell in the
    // same way.
    server_.add_procedure({"P", {arg("C1", kCursor, Mode::Out, 1), arg("C2", kCursor, Mode::Out, 2), arg("N", kNumber, Mode::Out, 3)},
                           std::nullopt});
    sim::Reply reply;
    reply.cursors[":C1"] = rows_of({column("ENAME", Kind::Text, 10)}, {{Value::of_text("KING")}, {Value::of_text("FORD")}});
    reply.cursors[":C2"] = rows_of({column("DNAME", Kind::Text, 14), column("LOC", Kind::Text, 13)},
                                   {{Value::of_text("SALES"), Value::of_text("ROME")}});
    reply.outputs[":N"] = Value::of_int(3);
    sim::Rule block;
    block.match.text = "BEGIN p(C1=>:C1,C2=>:C2,N=>:N); END;";
    block.reply = reply;
    server_.add_rule(block);
    prepare("execute p", CMD_PREPARE);
    send_host(CMD_EXECUTE);
    ASSERT_EQ(+host_->return_code, 0) << host_->message;

    int32_t end = 0;
    EXPECT_EQ(read_result_set(1, &end), (std::vector<std::string>{"KING", "FORD"}));
    EXPECT_EQ(end, STATUS_NO_MORE_ROWS);
    // The statement was executed once, by the command above; the second set is reached by asking
    // for its column count, not by executing again.
    EXPECT_EQ(read_result_set(2, &end), (std::vector<std::string>{"SALES,ROME"}));
    EXPECT_EQ(end, STATUS_NO_MORE_ROWS);
    EXPECT_EQ(column_count(), 1u);
    describe(1);
    send_host(CMD_BIND_COLUMNS);
    if (GetParam() == Form::Direct) {
        EXPECT_EQ(fetch(), 0) << host_->message;
        EXPECT_STREQ(text(0), "3");
        EXPECT_EQ(fetch(), STATUS_NO_MORE_RESULTS);
    } else {
        EXPECT_EQ(fetch(), STATUS_NO_MORE_ROWS);
    }
    // The simulated server notes a wrong use of its calls in the journal instead of failing the
    // call, so the whole journal is searched at the end.
    for (const sim::JournalEntry& e : server_.journal()) EXPECT_NE(e.kind, sim::JournalEntry::Kind::Violation) << e.detail;
}

TEST_P(OraResultSetSteppingTest, ExecuteStatementWithOnlyOutValues) {
    using namespace proc_test;
    open(GetParam());
    server_.add_procedure({"Q", {arg("N", kNumber, Mode::Out, 1), arg("D", kDate, Mode::Out, 2),
                                 arg("S", kVarchar2, Mode::Out, 3, 0, 20)}, std::nullopt});
    sim::Reply reply;
    reply.outputs[":N"] = Value::of_decimal("-2.5");
    reply.outputs[":D"] = Value::of_date({1981, 11, 17, 9, 30, 5});
    reply.outputs[":S"] = Value::of_text("abc");
    sim::Rule block;
    block.match.text = "BEGIN q(N=>:N,D=>:D,S=>:S); END;";
    block.reply = reply;
    server_.add_rule(block);
    prepare("execute q", CMD_PREPARE);
    send_host(CMD_EXECUTE);
    ASSERT_EQ(+host_->return_code, 0) << host_->message;

    EXPECT_EQ(column_count(), 3u) << "answered at once";
    describe(3);
    // Host type, kind and length of each argument. The number is described as text of 44 and the
    // NUL, the date has its 7 bytes, and the VARCHAR2 of 20 gets 21.
    const uint16_t described[3][3] = {{1, ORA_KIND_CHAR, 45}, {9, ORA_KIND_DATE, 7}, {1, ORA_KIND_VARCHAR2, 21}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries_[i].host_type, described[i][0]) << i;
        EXPECT_EQ(entries_[i].kind, described[i][1]) << i;
        EXPECT_EQ(+entries_[i].length, described[i][2]) << i;
    }
    // The variable is changed from text to a decimal, so the direct form's fetch has to convert:
    // -2.5 becomes sign 1, scale 1 and magnitude 25.
    retype(0, 4, 16);  // the number as a decimal
    send_host(CMD_BIND_COLUMNS);
    if (GetParam() == Form::Direct) {
        ASSERT_EQ(fetch(), 0) << host_->message;
        const HostDecimal n{1, 1, {25, 0, 0}};
        EXPECT_EQ(std::memcmp(text(0), &n, sizeof n), 0);
        const HostDateTime d{0, 81, 10, 17, 9, 30, 5, 0};
        EXPECT_EQ(std::memcmp(text(1), &d, sizeof d), 0);
        EXPECT_STREQ(text(2), "abc");
        EXPECT_EQ(fetch(), STATUS_NO_MORE_RESULTS);
        EXPECT_EQ(conn()->out_params_open, 0);
        // The cursor is still bound to the output records: running the
        // statement again must find them alive, and the next prepare frees them.
        ASSERT_NE(conn()->out_params, nullptr);
        // Taken while the first run's records are still alive. An equal figure after the second
        // execute shows that it wrote into the same records instead of adding new ones.
        const int live = qshost::pool_stats(host_->pool).live_blocks;
        send_host(CMD_EXECUTE);
        EXPECT_EQ(+host_->return_code, 0) << host_->message;
        EXPECT_EQ(qshost::pool_stats(host_->pool).live_blocks, live);
        prepare("execute q", CMD_PREPARE);
        // Below live + 1 means at most live: the new prepare may build its own records only if the
        // old ones went back to the pool.
        EXPECT_LT(qshost::pool_stats(host_->pool).live_blocks, live + 1) << "the old records are freed";
    } else {
        EXPECT_EQ(fetch(), STATUS_NO_MORE_ROWS) << "only the direct form delivers output values";
    }
}

// StaticBind (on by default) defers a select's execution to its first
// fetch; a block of output values has no fetch to run it.
TEST_P(OraResultSetSteppingTest, AnAsynchronousExecuteRunsTheBlockOfOutValues) {
    using namespace proc_test;
    open(GetParam());
    server_.add_procedure({"P", {arg("N", kNumber, Mode::Out, 1)}, std::nullopt});
    sim::Rule ok;
    ok.match.text = "BEGIN p(N=>:N); END;";
    ok.reply.outputs[":N"] = Value::of_int(7);
    // The rule answers once. The second run of the same block text then falls to the failing rule,
    // which is registered after it.
    ok.uses = 1;
    server_.add_rule(ok);
    sim::Rule failing;
    failing.match.text = ok.match.text;
    failing.reply.error = sim::Error{6550, "ORA-06550: line 1, column 7: PLS-00201: identifier must be declared"};
    server_.add_rule(failing);

    prepare("execute p", CMD_PREPARE);
    // The asynchronous command is used on purpose: for a select it would leave the execution to
    // the first fetch, and the output values would still be empty when the host asks for them.
    send_host(CMD_EXECUTE_SELECT_ASYNC);
    ASSERT_EQ(+host_->return_code, 0) << host_->message;
    EXPECT_EQ(count_calls("oexec"), 1) << "run by the execute";
    EXPECT_EQ(column_count(), 1u);
    describe(1);
    send_host(CMD_BIND_COLUMNS);
    if (GetParam() == Form::Direct) {
        EXPECT_EQ(fetch(), 0) << host_->message;
        EXPECT_STREQ(text(0), "7");
        EXPECT_EQ(fetch(), STATUS_NO_MORE_RESULTS);
    } else {
        EXPECT_EQ(fetch(), STATUS_NO_MORE_ROWS);
    }

    prepare("execute p", CMD_PREPARE);
    send_host(CMD_EXECUTE_SELECT_ASYNC);
    // No fetch is sent in this second run, so the code can come from nowhere but the execute
    // command.
    EXPECT_EQ(+host_->return_code, 6550) << "a failed procedure is reported by its execute";
}

// Gives each stepping test an array and a direct run; where the two forms differ, the tests branch
// on GetParam.
INSTANTIATE_TEST_SUITE_P(Forms, OraResultSetSteppingTest, ::testing::Values(Form::Array, Form::Direct),
                         [](const ::testing::TestParamInfo<Form>& info) { return std::string(form_name(info.param)); });

}  // namespace
