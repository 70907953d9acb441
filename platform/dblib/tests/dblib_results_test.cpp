// Results and rows: the answers of dbresults and dbnextrow over a batch of
// several results, the call each message is delivered in, and what the
// describe routines report of a result's columns.
#include <cstring>
#include <functional>

#include "platform/dblib/tests/dblib_test_support.h"

namespace {

using sim::column;
using sim::Value;

// These tests start with dbproc_ already connected, and most need just a rule for their batch.
class ResultsTest : public ConnectedTest {};

// Builds a single result, for replies that hold several; rows_reply makes a whole reply with one.
// What is not set here, such as an error or a row count, keeps its default for the caller to
// change.
sim::ResultSet result_of(std::vector<sim::Column> columns, std::vector<sim::Row> rows) {
    sim::ResultSet r;
    r.columns = std::move(columns);
    r.rows = std::move(rows);
    return r;
}

// One step of a walk over the results: the routine and its answer.
struct Step {
    // Must be a key of the table in run.
    const char* routine;
    int64_t answer;
};

// Calls a routine by its name, so that a walk can be written as a table of names and answers. The
// answers are widened to one type. A name missing from the table makes at() throw, which fails the
// test and does not skip the step.
int64_t run(DBPROC p, const std::string& routine) {
    static const std::map<std::string, std::function<int64_t(DBPROC)>> routines = {
        {"dbresults", [](DBPROC d) { return dbresults(d); }},
        {"dbnextrow", [](DBPROC d) { return dbnextrow(d); }},
        {"dbnumcols", [](DBPROC d) { return dbnumcols(d); }},
        {"dbcount", [](DBPROC d) { return dbcount(d); }},
        {"dbcanquery", [](DBPROC d) { return dbcanquery(d); }},
        {"dbapi_rows_returned", [](DBPROC d) { return dbapi_rows_returned(d); }},
        {"dbapi_command_can_return_rows", [](DBPROC d) { return dbapi_command_can_return_rows(d); }},
    };
    return routines.at(routine)(p);
}

// A failing statement in the middle answers FAIL at its result; the
// results after it are still there for the next dbresults.  Each message
// comes inside the call that reaches its phase.
TEST_F(ResultsTest, AMultiResultBatchWithAFailingStatementInTheMiddle) {
    sim::Reply reply;
    reply.results.push_back(result_of({column("a", sim::Kind::Int4)}, {{Value::of_int(1)}, {Value::of_int(2)}}));
    // No columns, so dbresults succeeds on it with nothing to fetch, and dbcount gives the 3
    // affected rows.
    sim::ResultSet update;
    update.rows_affected = 3;
    reply.results.push_back(update);
    sim::ResultSet failing;
    failing.error = sim::Error{207, "Invalid column name 'x'.", 16};
    reply.results.push_back(failing);
    reply.results.push_back(result_of({column("b", sim::Kind::Text)}, {{Value::of_text("x")}}));
    // Columns but no rows: such a result can return rows and has returned none, which is why the
    // two dbapi routines answer 1 and 0 for it.
    reply.results.push_back(result_of({column("c", sim::Kind::Int4)}, {}));
    // The last two arguments place a message by result and row, both counted from 0. So 3, 0 is
    // the first row of the fourth result, the select of b.
    reply.messages = {message_at(sim::Phase::Execute, 5701, 10, "Changed database context to 'sales'."),
                      message_at(sim::Phase::Result, 50001, 0, "before the first", 0),
                      message_at(sim::Phase::Row, 50002, 0, "with the row", 3, 0),
                      message_at(sim::Phase::End, 50003, 0, "after the last")};
    add_rule("select a from t1 update t2 set x = 1 select x select b from t3 select c from t4", reply);

    ASSERT_EQ(exec(dbproc_, "select a from t1 update t2 set x = 1 select x select b from t3 select c from t4"),
              SUCCEED);
    // Each line of dbresults is one result. The failing statement uses up one call, and the next
    // call moves to the result after it. The counts read 2, 3, 1 and 0. Asking again at an end
    // gives the same answer: dbnextrow after the last row, dbresults after the last result.
    const Step steps[] = {
        {"dbresults", SUCCEED}, {"dbnumcols", 1}, {"dbapi_rows_returned", 1}, {"dbapi_command_can_return_rows", 1},
        {"dbnextrow", DB_ROW_READ}, {"dbnextrow", DB_ROW_READ}, {"dbnextrow", DB_NO_MORE_ROWS},
        {"dbnextrow", DB_NO_MORE_ROWS}, {"dbcount", 2},
        {"dbresults", SUCCEED}, {"dbnumcols", 0}, {"dbapi_command_can_return_rows", 0}, {"dbapi_rows_returned", 0},
        {"dbnextrow", DB_NO_MORE_ROWS}, {"dbcount", 3},
        {"dbresults", FAIL},
        {"dbresults", SUCCEED}, {"dbnextrow", DB_ROW_READ}, {"dbnextrow", DB_NO_MORE_ROWS}, {"dbcount", 1},
        {"dbresults", SUCCEED}, {"dbapi_rows_returned", 0}, {"dbapi_command_can_return_rows", 1},
        {"dbnextrow", DB_NO_MORE_ROWS}, {"dbcount", 0},
        {"dbresults", DB_NO_MORE_RESULTS}, {"dbresults", DB_NO_MORE_RESULTS}, {"dbnextrow", DB_NO_MORE_ROWS},
    };
    int n = 0;
    for (const Step& s : steps) EXPECT_EQ(run(dbproc_, s.routine), s.answer) << "step " << n++ << " " << s.routine;
    // The order is that of delivery, not of the list in the reply: the error of the third result
    // comes before the message tied to a row of the fourth.
    EXPECT_EQ(handled(), (std::vector<HandlerCall>{
                             server_message(dbproc_, 5701, 10, "Changed database context to 'sales'."),
                             server_message(dbproc_, 50001, 0, "before the first"),
                             server_message(dbproc_, 207, 16, "Invalid column name 'x'."),
                             server_message(dbproc_, 50002, 0, "with the row"),
                             server_message(dbproc_, 50003, 0, "after the last"),
                         }));
    // Matches the list above entry by entry. The message of the execute phase arrives in
    // dbsqlexec, and the final one in the dbresults that finds no more results; the repeated
    // dbresults after it delivers nothing.
    EXPECT_EQ(handler_calls_made_in(),
              (std::vector<std::string>{"dbsqlexec", "dbresults", "dbresults", "dbnextrow", "dbresults"}));
}

TEST_F(ResultsTest, ARowTheServerFailsAnswersZeroInsideDbnextrowAndEndsTheRows) {
    sim::Reply reply = rows_reply({column("a", sim::Kind::Int4)}, {{Value::of_int(1)}, {Value::of_int(2)}});
    // One row gets through and the fetch of the second fails, although the reply holds both.
    reply.results[0].fetch_error_after = 1;
    reply.results[0].fetch_error = sim::Error{1205, "Deadlock.", 13};
    add_rule("select a from t", reply);
    ASSERT_EQ(exec(dbproc_, "select a from t"), SUCCEED);
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);
    EXPECT_EQ(dbnextrow(dbproc_), DB_ROW_READ);
    EXPECT_EQ(dbnextrow(dbproc_), FAIL);
    // The failure closes the rows, so the second row is never handed out and a loop that goes on
    // after FAIL still ends.
    EXPECT_EQ(dbnextrow(dbproc_), DB_NO_MORE_ROWS);
    EXPECT_EQ(handled(), std::vector<HandlerCall>{server_message(dbproc_, 1205, 13, "Deadlock.")});
    EXPECT_EQ(handler_calls_made_in(), std::vector<std::string>{"dbnextrow"});
    // The batch itself ends in the normal way, with nothing to cancel first.
    EXPECT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);
}

// Bindings last until the next result; unread rows are skipped, and
// journaled, by dbresults and dbcanquery; "can return rows" follows the
// server where it says so.
TEST_F(ResultsTest, BindingsEndWithTheirResultAndUnreadRowsAreSkipped) {
    sim::Reply reply;
    reply.results.push_back(result_of({column("a", sim::Kind::Int4)}, {{Value::of_int(7)}, {Value::of_int(8)}}));
    reply.results.push_back(result_of({column("a", sim::Kind::Int4)}, {{Value::of_int(9)}, {Value::of_int(10)}}));
    sim::ResultSet empty_proc;
    // A result without columns would answer 0, as the update in the batch test does; here the
    // server's own word overrides that.
    empty_proc.can_return_rows = true;
    reply.results.push_back(empty_proc);
    add_rule("exec p", reply);
    ASSERT_EQ(exec(dbproc_, "exec p"), SUCCEED);
    DBINT value = 0;
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);
    ASSERT_EQ(dbbind(dbproc_, 1, INTBIND, 0, &value), SUCCEED);
    EXPECT_EQ(dbnextrow(dbproc_), DB_ROW_READ);
    EXPECT_EQ(value, 7);
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);  // skips the row 8
    EXPECT_EQ(dbnextrow(dbproc_), DB_ROW_READ);
    // The row just read holds 9. A binding carried over from the first result would have written
    // it here.
    EXPECT_EQ(value, 7);  // no binding in this result
    EXPECT_EQ(dbcanquery(dbproc_), SUCCEED);  // skips the row 10
    EXPECT_EQ(dbnextrow(dbproc_), DB_NO_MORE_ROWS);
    // Counts the row that was read and not the skipped one.
    EXPECT_EQ(dbcount(dbproc_), 1);
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);
    EXPECT_EQ(dbapi_command_can_return_rows(dbproc_), 1);
    EXPECT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);
    // One entry from the dbresults that passed over 8 and one from dbcanquery. The last result had
    // no rows to skip.
    EXPECT_EQ(calls_named("rows skipped").size(), 2u);
}

TEST_F(ResultsTest, ColumnsAreDescribedByTheirTypeCodesAndLengths) {
    struct Case {
        sim::Column column;
        int16_t type;
        DBINT length;
    };
    // The arguments after the kind are length, precision and scale. The same kind is described as
    // a decimal unless native_type says otherwise, so it appears in the table both ways.
    sim::Column numeric = column("n", sim::Kind::Number, 0, 10, 2);
    numeric.native_type = DBTYPE_NUMERIC;
    sim::Column intn = column("i", sim::Kind::Int4, 4);
    // The nullable integer type has a code of its own, while its length stays that of the
    // four-byte integer.
    intn.native_type = DBTYPE_INTN;
    // Variable and fixed text and raw bytes report their declared length, and the fixed-size types
    // their own size. Paged text and images have no declared length and report 2147483647, the
    // largest signed 32-bit value. A row version is described as plain binary of 8 bytes, and a
    // decimal reports 19 although its precision is 10.
    const Case cases[] = {
        {column("v", sim::Kind::Text, 30), DBTYPE_VARCHAR, 30},
        {column("c", sim::Kind::FixedText, 8), DBTYPE_CHAR, 8},
        {column("t", sim::Kind::PagedText), DBTYPE_TEXT, 2147483647},
        {column("g", sim::Kind::Image), DBTYPE_IMAGE, 2147483647},
        {column("vb", sim::Kind::Raw, 16), DBTYPE_VARBINARY, 16},
        {column("timestamp", sim::Kind::RowVersion), DBTYPE_BINARY, 8},
        {column("i1", sim::Kind::Int1), DBTYPE_INT1, 1},
        {column("i2", sim::Kind::Int2), DBTYPE_INT2, 2},
        {column("i4", sim::Kind::Int4), DBTYPE_INT4, 4},
        {column("b", sim::Kind::Bit), DBTYPE_BIT, 1},
        {column("r", sim::Kind::Float4), DBTYPE_REAL, 4},
        {column("f", sim::Kind::Float8), DBTYPE_FLT8, 8},
        {column("m", sim::Kind::Money), DBTYPE_MONEY, 8},
        {column("sm", sim::Kind::SmallMoney), DBTYPE_MONEY4, 4},
        {column("d", sim::Kind::FineDate), DBTYPE_DATETIME, 8},
        {column("sd", sim::Kind::SmallDateTime), DBTYPE_DATETIME4, 4},
        {column("dec", sim::Kind::Number, 0, 10, 2), DBTYPE_DECIMAL, 19},
        {numeric, DBTYPE_NUMERIC, 19},
        {intn, DBTYPE_INTN, 4},
    };
    std::vector<sim::Column> columns;
    // Keeps the order of the table, so that column i of the result is described by cases[i - 1].
    for (const Case& c : cases) columns.push_back(c.column);
    add_rule("select *", rows_reply(columns, {}));
    ASSERT_EQ(exec(dbproc_, "select *"), SUCCEED);
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);
    // An ASSERT, since the loop below uses the column number as an index into the table.
    ASSERT_EQ(dbnumcols(dbproc_), static_cast<int16_t>(std::size(cases)));
    for (int16_t i = 1; i <= dbnumcols(dbproc_); ++i) {
        const Case& c = cases[i - 1];
        EXPECT_STREQ(dbcolname(dbproc_, i), c.column.name.c_str());
        EXPECT_EQ(dbcoltype(dbproc_, i), c.type) << c.column.name;
        EXPECT_EQ(dbcollen(dbproc_, i), c.length) << c.column.name;
    }
    // Past the last column: a usage error through the error handler.
    EXPECT_EQ(dbcolname(dbproc_, 0), nullptr);
    // The table has 19 entries, so this asks for column 20. The routines that return a pointer
    // answer null and those that return a number 0.
    EXPECT_EQ(dbcoltype(dbproc_, static_cast<int16_t>(std::size(cases) + 1)), 0);
    EXPECT_EQ(forget_violations(), 2);
    ASSERT_EQ(handled().size(), 2u);
    EXPECT_EQ(handled()[0], library_error(dbproc_, DBERR_USAGE, DBSEV_USAGE, "dbcolname: column 0 out of range"));
    EXPECT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);
}

// A binary value's length counts its bytes, not the digits of its text form.
TEST_F(ResultsTest, DbdatlenIsZeroForNullAndEmptyValuesOfTheCurrentRow) {
    // One row of values, one of NULLs and one of empty values, in the order of the expected
    // lengths.
    add_rule("select v, i, b",
             rows_reply({column("v", sim::Kind::Text, 10), column("i", sim::Kind::Int4), column("b", sim::Kind::Raw, 8)},
                        {{Value::of_text("abc"), Value::of_int(5), Value::of_bytes("\x01\x02\x03")},
                         {Value::null(), Value::null(), Value::null()},
                         {Value::of_text(""), Value::of_int(0), Value::of_bytes("")}}));
    ASSERT_EQ(exec(dbproc_, "select v, i, b"), SUCCEED);
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);
    // An integer 0 keeps its length of 4 while a NULL integer has 0, so the length tells those two
    // apart. For text and binary it cannot: NULL and empty both give 0. The three bytes count as
    // 3, where their six hex digits would give 6.
    const DBINT expected[][3] = {{3, 4, 3}, {0, 0, 0}, {0, 4, 0}};
    for (const auto& [text_length, int_length, binary_length] : expected) {
        ASSERT_EQ(dbnextrow(dbproc_), DB_ROW_READ);
        EXPECT_EQ(dbdatlen(dbproc_, 1), text_length);
        EXPECT_EQ(dbdatlen(dbproc_, 2), int_length);
        EXPECT_EQ(dbdatlen(dbproc_, 3), binary_length);
    }
    EXPECT_EQ(dbnextrow(dbproc_), DB_NO_MORE_ROWS);
    EXPECT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);
}

#ifdef DBLIB_MSDBLIB3
// Regular columns are counted without the expressions.
TEST_F(ResultsTest, ColumnInfoNumbersRegularColumnsAndFillsTheRecord) {
    sim::Column id = column("id", sim::Kind::Int4);
    id.identity = true;
    id.nullable = false;
    sim::Column sum = column("", sim::Kind::Int4);
    // Takes the middle column out of the regular numbering: id is 1 and amount is 2, though amount
    // is the third column of the result.
    sum.expression = true;
    add_rule("select id, count(*), amount",
             rows_reply({id, sum, column("amount", sim::Kind::Number, 0, 12, 3)}, {}));
    ASSERT_EQ(exec(dbproc_, "select id, count(*), amount"), SUCCEED);
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);
    DbapiColumnInfo info{};
    // The routine leaves this field as the caller set it, which is checked after the second call.
    info.size = sizeof info;
    ASSERT_EQ(dbapi_column_info(dbproc_, DBCOLINFO_REGULAR, 1, &info), SUCCEED);
    EXPECT_STREQ(info.name, "id");
    EXPECT_EQ(info.identity, 1);
    EXPECT_EQ(info.nullable, 0);
    // The record is used again without being cleared, so identity going from 1 to 0 and nullable
    // from 0 to 1 shows that the fields are written anew.
    ASSERT_EQ(dbapi_column_info(dbproc_, DBCOLINFO_REGULAR, 2, &info), SUCCEED);
    EXPECT_STREQ(info.name, "amount");
    EXPECT_EQ(info.precision, 12);
    EXPECT_EQ(info.scale, 3);
    EXPECT_EQ(info.identity, 0);
    EXPECT_EQ(info.nullable, 1);
    EXPECT_EQ(info.size, sizeof info);
    // The result has three columns but two regular ones, so number 3 is past the end.
    EXPECT_EQ(dbapi_column_info(dbproc_, DBCOLINFO_REGULAR, 3, &info), FAIL);
    ASSERT_EQ(handled().size(), 1u);  // the message the driver then removes
    EXPECT_EQ(handled()[0].number, DBERR_USAGE);
    EXPECT_EQ(forget_violations(), 1);
    EXPECT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);
}
#endif

#ifdef DBLIB_NVXDBAPI
TEST_F(ResultsTest, TheGatewayUserTypeIsHandedOnAsItsFourBytes) {
    sim::Column amount = column("AMOUNT", sim::Kind::FixedText, 12);
    amount.user_type = 0x03000902;
    add_rule("SELECT AMOUNT", rows_reply({amount}, {}));
    ASSERT_EQ(exec(dbproc_, "SELECT AMOUNT"), SUCCEED);
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);
    // The whole value must come back. Cut to 16 bits it would be 0x0902, and the upper two bytes
    // would be lost to the caller.
    EXPECT_EQ(dbapi_column_user_type(dbproc_, 1), 0x03000902);
    EXPECT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);
}
#endif

}  // namespace
