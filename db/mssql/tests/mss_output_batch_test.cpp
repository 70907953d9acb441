// The OUTPUT-parameter batch of EXECUTE statements: the token scanner, the
// rewrite into the four texts (with the type look-ups that reach the
// server), the texts' lifetime, and the batch as the server receives it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "db/mssql/mss_output_batch.h"
#include "db/mssql/tests/mss_server_test.h"

namespace {

using mss_test::rule;

// ---- The scanner ----

TEST(MssScanToken, TokensAndSearches) {
    struct Case {
        const char* text;
        const char* search;
        int offset;  // where the position is left
        int length;  // the answer
    };
    const Case cases[] = {
        {"  \texec p", nullptr, 3, 4},
        {"=5", nullptr, 0, 1},
        {", @b", nullptr, 0, 1},
        {"@a=5", nullptr, 0, 2},
        {"@a,5", nullptr, 0, 2},
        {"5\r\nOUTPUT", nullptr, 0, 1},
        {"'it''s' x", nullptr, 0, 7},
        {"'a, b = c' x", nullptr, 0, 10},
        {"'x''' ,y", nullptr, 0, 5},     // ends in a doubled quote, then its closing one
        {"'a'b c", nullptr, 0, 4},       // runs on after its closing quote
        {"'' x", nullptr, 0, 2},         // the empty string
        {"\"my \"\"p\"\"\" x", nullptr, 0, 10},
        {"\"a=b\",", nullptr, 0, 5},
        {"'open", nullptr, 0, -1},
        {"'open'' , @b", nullptr, 0, -1},  // a doubled quote closes nothing
        {"\"open", nullptr, 0, -1},
        {" \t\r\n", nullptr, 4, 0},
        {"", nullptr, 0, 0},
        {"@a = 5 OUTPUT, @b", "out", 7, 6},
        {"@a = 'out' , outer", "out", 13, 5},
        {"@a = 'out' , \"out\"", "out", 18, 0},
        {"ou", "out", 2, 0},
        {"@a = 'x", "out", 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.search ? c.search : "no search");
        // The text in a block of its own size: a read past its end is caught.
        std::vector<char> text(c.text, c.text + std::strlen(c.text) + 1);
        const char* position = text.data();
        EXPECT_EQ(mss_scan_token(nullptr, &position, c.search), c.length);
        EXPECT_EQ(position - text.data(), c.offset);
    }
}

// ---- The rewrite ----

// A rule that answers once: the strict check finds a look-up that was not made.
sim::Rule once(std::string sql, sim::Reply reply) {
    sim::Rule r = rule(std::move(sql), std::move(reply));
    r.uses = 1;
    return r;
}

sim::Reply int_row(int32_t value) {
    sim::ResultSet result;
    result.columns = {sim::column("", sim::Kind::Int4)};
    result.rows = {{sim::Value::of_int(value)}};
    sim::Reply reply;
    reply.results.push_back(std::move(result));
    return reply;
}

// What syscolumns holds for a parameter: its type code and length, or no row.
sim::Reply type_rows(std::vector<std::pair<int, int>> rows) {
    sim::ResultSet result;
    result.columns = {sim::column("type", sim::Kind::Int1), sim::column("length", sim::Kind::Int2)};
    for (const auto& [type, length] : rows) result.rows.push_back({sim::Value::of_int(type), sim::Value::of_int(length)});
    sim::Reply reply;
    reply.results.push_back(std::move(result));
    return reply;
}

const char kObjectIdOfMyproc[] = "select object_id('myproc')";
std::string type_query(int id, const std::string& parameter) {
    return "select type, length from syscolumns where id = " + std::to_string(id) + " and name = '" + parameter + "'";
}

// The four texts of a batch; assign is empty when the batch assigns nothing.
struct Batch {
    std::string declare;
    std::string assign;
    std::string exec;
    std::string select;
};

class MssOutputBatchTest : public mss_test::MssLoggedInTest {
protected:
    // The rewrite of the text as it reaches the driver, in a block of its
    // own size; the statements it sent for its look-ups.
    std::vector<std::string> rewrite(const std::string& statement) {
        const std::size_t mark = statements().size();
        std::vector<char> text(statement.begin(), statement.end());
        text.push_back('\0');
        mss_rewrite_output_exec(ctx_, text.data());
        return statements_since(mark);
    }
    bool has_batch() { return (conn().flags & MSS_BATCH_OUTPUT) != 0; }
    Batch batch() {
        return {conn().batch_declare, conn().flags & MSS_BATCH_ASSIGN ? conn().batch_assign : "", conn().batch_exec,
                conn().batch_select};
    }
    void expect_no_texts() {
        EXPECT_EQ(conn().flags & (MSS_BATCH_OUTPUT | MSS_BATCH_ASSIGN), 0);
        for (const char* text : {conn().batch_declare, conn().batch_assign, conn().batch_exec, conn().batch_select})
            EXPECT_EQ(text, nullptr);
    }
};

// Statements into the four texts, or into no batch; every look-up of a
// parameter's type reaches the server as written here.
TEST_F(MssOutputBatchTest, StatementsIntoBatches) {
    struct Case {
        const char* what;
        std::string statement;
        std::vector<sim::Rule> server;  // the look-ups' answers
        std::vector<std::string> look_ups;
        bool builds;
        Batch batch;
    };
    const std::string a_type = type_query(1001, "@a");
    const std::string b_type = type_query(1001, "@b");
    const Case cases[] = {
        {"a return status and a literal OUTPUT value, typed by its parameter",
         "exec @rc = myproc @a = 5 OUTPUT, @b = 'x'",
         {once(kObjectIdOfMyproc, int_row(1001)), once(a_type, type_rows({{56, 4}}))},
         {kObjectIdOfMyproc, a_type},
         true,
         {"DECLARE @rc int, @P002 int ", "SELECT @P002 = 5 ", "exec @rc = myproc @a = @P002 output , @b = 'x' ",
          "SELECT @rc, @P002 "}},
        {"a return status alone", "exec @rc = myproc", {}, {}, true,
         {"DECLARE @rc int ", "", "exec @rc = myproc ", "SELECT @rc "}},
        {"a return status and arguments by position: the rest goes as it is",
         "exec @rc = myproc 1,  'a  b'\t", {}, {}, true,
         {"DECLARE @rc int ", "", "exec @rc = myproc 1,  'a  b'\t ", "SELECT @rc "}},
        {"upper case, arguments by position, no OUTPUT", "EXEC MYPROC 1, 'a'", {}, {}, false, {}},
        {"a variable OUTPUT value keeps its name; the last row of the look-up counts",
         "execute myproc @a = 1, @b = @v OUTPUT",
         {once(kObjectIdOfMyproc, int_row(1001)), once(b_type, type_rows({{56, 4}, {39, 10}}))},
         {kObjectIdOfMyproc, b_type},
         true,
         {"DECLARE @v varchar(10) ", "", "execute myproc @a = 1 , @b = @v output ", "SELECT @v "}},
        {"no type found: int", "exec myproc @a='it''s' out , @b = 2",
         {once(kObjectIdOfMyproc, int_row(1001)), once(a_type, type_rows({}))},
         {kObjectIdOfMyproc, a_type},
         true,
         {"DECLARE @P001 int ", "SELECT @P001 = 'it''s' ", "exec myproc @a = @P001 output , @b = 2 ", "SELECT @P001 "}},
        {"an unknown procedure: int, and syscolumns is not asked", "exec @rc = myproc @a = @x out",
         {once(kObjectIdOfMyproc, int_row(0))},
         {kObjectIdOfMyproc},
         true,
         {"DECLARE @rc int, @x int ", "", "exec @rc = myproc @a = @x output ", "SELECT @rc, @x "}},
        {"the owner of a dotted name is the look-up's", "exec sales.dbo.myproc @a = 5 OUTPUT",
         {once("select object_id('dbo.myproc')", int_row(1001)), once(a_type, type_rows({{38, 4}}))},
         {"select object_id('dbo.myproc')", a_type},
         true,
         {"DECLARE @P001 int ", "SELECT @P001 = 5 ", "exec sales.dbo.myproc @a = @P001 output ", "SELECT @P001 "}},
        {"a quote in a parameter name is doubled in the look-up", "exec myproc @a'b = 5 OUTPUT",
         {once(kObjectIdOfMyproc, int_row(1001)), once(type_query(1001, "@a''b"), type_rows({}))},
         {kObjectIdOfMyproc, type_query(1001, "@a''b")},
         true,
         {"DECLARE @P001 int ", "SELECT @P001 = 5 ", "exec myproc @a'b = @P001 output ", "SELECT @P001 "}},
        {"an unclosed quote", "exec myproc @a = 'x OUTPUT", {}, {}, false, {}},
        {"an unclosed quote after a return status", "exec @rc = myproc 'open", {}, {}, false, {}},
        {"an unclosed quoted name", "exec @rc = \"myproc", {}, {}, false, {}},
        {"a name without its \"=\"", "exec myproc @a 5 OUTPUT", {}, {}, false, {}},
        {"a value followed by neither \",\" nor OUTPUT", "exec myproc @a = 5 x OUTPUT", {}, {}, false, {}},
        {"a variable value without OUTPUT", "exec myproc @a = @v, @b = 1 OUTPUT", {}, {}, false, {}},
        {"a value by position given OUTPUT", "exec myproc 5 OUTPUT", {}, {}, false, {}},
        {"a return status without its \"=\"", "exec @rc myproc", {}, {}, false, {}},
        {"a return status and no procedure", "exec @rc =", {}, {}, false, {}},
        {"a value missing at the end", "exec myproc @a = 1 out, @b =",
         {once(kObjectIdOfMyproc, int_row(0))}, {kObjectIdOfMyproc}, false, {}},
        {"OUTPUT followed by neither \",\" nor the end", "exec myproc @a = 1 OUTPUT @b",
         {once(kObjectIdOfMyproc, int_row(0))}, {kObjectIdOfMyproc}, false, {}},
        {"a variable that is not a plain name", "exec myproc @a = @v;drop OUTPUT", {}, {}, false, {}},
        // The batch is one line: a comment would swallow the SELECT after it.
        {"a comment among the parameters", "exec myproc @a = 1 /* x */ OUTPUT", {}, {}, false, {}},
        {"a comment after a return status", "exec @rc = myproc 1 -- the first", {}, {}, false, {}},
        {"a comment inside a value", "exec myproc @a = 1--x\nOUTPUT", {}, {}, false, {}},
        // A string that starts inside a token ends in a later one.
        {"a comment after a string begun inside a token", "exec @rc = myproc N'a b'--note", {}, {}, false, {}},
        {"a comment after a string begun inside a value", "exec myproc @a = N'x ,y'--z, @b = @v OUTPUT", {}, {},
         false, {}},
        {"a comment after a bracketed name holding a quote", "exec @rc = myproc [a'b] x'y z'--c", {}, {}, false, {}},
    };
    // The host's owner is the look-up's only while it runs, NULL for a
    // name without one.
    qshost::set_text(ctx_, &ctx_->owner, "someone");
    const char* owner = ctx_->owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const sim::Rule& r : c.server) server_.add_rule(r);
        EXPECT_EQ(rewrite(c.statement), c.look_ups);
        EXPECT_EQ(+ctx_->owner, owner);
        ASSERT_EQ(has_batch(), c.builds);
        if (!c.builds) {
            expect_no_texts();
            continue;
        }
        const Batch b = batch();
        EXPECT_EQ(b.declare, c.batch.declare);
        EXPECT_EQ(b.assign, c.batch.assign);
        EXPECT_EQ(b.exec, c.batch.exec);
        EXPECT_EQ(b.select, c.batch.select);
        EXPECT_EQ(conn().batch_capacity, static_cast<int16_t>(c.statement.size() + 256));
        EXPECT_EQ((conn().flags & MSS_BATCH_ASSIGN) != 0, !c.batch.assign.empty());
    }
}

// Texts that outgrow the capacity double it, each text keeping its NUL
// inside; a statement whose batch would pass the 16-bit capacity has none.
TEST_F(MssOutputBatchTest, CapacityDoublesAndStopsAtItsRange) {
    server_.add_rule(rule(kObjectIdOfMyproc, int_row(1001)));
    server_.add_rule(rule(type_query(1001, "@a"), type_rows({{106, 17}})));
    const auto statement = [](int parameters) {
        std::string text = "exec myproc ";
        for (int i = 1; i <= parameters; ++i) text += i == 1 ? "@a=1 out" : ",@a=1 out";
        return text;
    };
    const auto name = [](int i) {
        char made[8];
        std::snprintf(made, sizeof made, "@P%03d", i);
        return std::string(made);
    };
    // Every declaration is longer than its parameter: 60 pass the first capacity.
    const std::string fits = statement(60);
    rewrite(fits);
    ASSERT_TRUE(has_batch());
    Batch expected{"DECLARE ", "SELECT ", "exec myproc ", "SELECT "};
    for (int i = 1; i <= 60; ++i) {
        expected.declare += name(i) + " decimal(17,0), ";
        expected.assign += name(i) + " = 1, ";
        expected.exec += (i == 1 ? "@a = " : ", @a = ") + name(i) + " output ";
        expected.select += name(i) + ", ";
    }
    for (std::string* text : {&expected.declare, &expected.assign, &expected.select})
        text->replace(text->size() - 2, 2, " ");
    const Batch b = batch();
    EXPECT_EQ(b.declare, expected.declare);
    EXPECT_EQ(b.assign, expected.assign);
    EXPECT_EQ(b.exec, expected.exec);
    EXPECT_EQ(b.select, expected.select);
    EXPECT_EQ(conn().batch_capacity, 2 * static_cast<int>(fits.size() + 256));
    // Past its end every text holds blanks, the grown part too, and its
    // last position a NUL.
    const std::size_t capacity = static_cast<std::size_t>(conn().batch_capacity);
    for (const char* text : {conn().batch_declare, conn().batch_assign, conn().batch_exec, conn().batch_select}) {
        const std::size_t end = std::strlen(text);
        ASSERT_LT(end, capacity);
        EXPECT_EQ(std::string(text + end + 1, capacity - end - 2), std::string(capacity - end - 2, ' '));
        EXPECT_EQ(text[capacity - 1], '\0');
    }

    // 1600 declarations need more than 32767 characters.
    rewrite(statement(1600));
    expect_no_texts();
    // Nor is a statement too long for the first capacity scanned for one.
    EXPECT_EQ(rewrite("exec @rc = myproc" + std::string(32600, ' ') + "1"), std::vector<std::string>{});
    expect_no_texts();
}

// A batch left by a statement that then ran unchanged goes when the next
// statement is rewritten, and at disconnect; out of memory, there is no
// batch and nothing is left allocated.
TEST_F(MssOutputBatchTest, TextsAreGivenBack) {
    const int before = live_blocks(ctx_);
    rewrite("exec @rc = myproc");
    ASSERT_TRUE(has_batch());
    EXPECT_EQ(live_blocks(ctx_), before + 4);
    rewrite("exec myproc 1");
    expect_no_texts();
    EXPECT_EQ(live_blocks(ctx_), before);

    for (int n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " failing");
        qshost::fail_allocation(n);
        rewrite("exec @rc = myproc");
        qshost::fail_allocation(0);
        if (has_batch()) break;
        expect_no_texts();
        EXPECT_EQ(live_blocks(ctx_), before);
        ASSERT_LT(n, 10);
    }

    send(CMD_DISCONNECT);
    const int disconnected = live_blocks(ctx_);
    login();
    ASSERT_EQ(+ctx_->return_code, 0);
    rewrite("exec @rc = myproc");
    ASSERT_TRUE(has_batch());
    send(CMD_DISCONNECT);
    EXPECT_EQ(live_blocks(ctx_), disconnected);
}

// The batch reaches the server as its four texts one after the other, the
// assignment only when there is one; its results are read up to the first
// with columns, which the fetch takes; the texts go in any case.
TEST_F(MssOutputBatchTest, BatchSent) {
    sim::ResultSet assignment;
    sim::ResultSet procedure_rows;
    procedure_rows.columns = {sim::column("name", sim::Kind::Text, 10)};
    procedure_rows.rows = {{sim::Value::of_text("a")}};
    sim::ResultSet outputs;
    outputs.columns = {sim::column("", sim::Kind::Int4), sim::column("", sim::Kind::Int4)};
    outputs.rows = {{sim::Value::of_int(0), sim::Value::of_int(6)}};
    sim::ResultSet count;
    count.rows_affected = 3;
    struct Case {
        const char* what;
        std::string statement;
        std::string batch;
        std::vector<sim::ResultSet> results;
        int columns_left;  // of the result left for the fetch, 0 for none
    };
    const std::string example = "DECLARE @rc int, @P002 int SELECT @P002 = 5 "
                                "exec @rc = myproc @a = @P002 output , @b = 'x' SELECT @rc, @P002 ";
    const Case cases[] = {
        {"the output values' row", "exec @rc = myproc @a = 5 OUTPUT, @b = 'x'", example,
         {assignment, count, outputs}, 2},
        {"the procedure's rows first", "exec @rc = myproc @a = 5 OUTPUT, @b = 'x'", example,
         {assignment, procedure_rows, outputs}, 1},
        {"no assignment", "exec @rc = myproc", "DECLARE @rc int exec @rc = myproc SELECT @rc ", {count, outputs}, 2},
        {"no result with columns", "exec @rc = myproc", "DECLARE @rc int exec @rc = myproc SELECT @rc ", {count}, 0},
    };
    server_.add_rule(rule(kObjectIdOfMyproc, int_row(1001)));
    server_.add_rule(rule(type_query(1001, "@a"), type_rows({{56, 4}})));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rewrite(c.statement);
        ASSERT_TRUE(has_batch());
        sim::Reply reply;
        reply.results = c.results;
        server_.add_rule(once(c.batch, reply));
        EXPECT_TRUE(mss_exec_output_batch(ctx_, c.statement.c_str()));
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_EQ(statements().back(), c.batch);
        expect_no_texts();
        const DBPROC dbproc = mss_dbproc(ctx_);
        EXPECT_EQ(dbnumcols(dbproc), c.columns_left);
        if (c.columns_left) {
            EXPECT_EQ(dbnextrow(dbproc), DB_ROW_READ);
        }
        dbcancel(dbproc);
    }
}

// Through CMD_EXECUTE: on a shared connection the batch replaces the
// statement and the row of its output values is left for the fetch; on the
// login connection the statement runs as it is, and its batch is dropped by
// the next one.
TEST_F(MssOutputBatchTest, ExecuteSendsTheBatchOnASharedConnectionOnly) {
    const std::string statement = "exec @rc = myproc @a = 5 OUTPUT, @b = 'x'";
    const std::string example = "DECLARE @rc int, @P002 int SELECT @P002 = 5 "
                                "exec @rc = myproc @a = @P002 output , @b = 'x' SELECT @rc, @P002 ";
    const std::vector<std::string> look_ups = {kObjectIdOfMyproc, type_query(1001, "@a")};
    server_.add_rule(rule(look_ups[0], int_row(1001)));
    server_.add_rule(rule(look_ups[1], type_rows({{56, 4}})));
    sim::ResultSet outputs;
    outputs.columns = {sim::column("", sim::Kind::Int4), sim::column("", sim::Kind::Int4)};
    outputs.rows = {{sim::Value::of_int(0), sim::Value::of_int(6)}};
    sim::Reply batch_reply;
    batch_reply.results = {sim::ResultSet{}, outputs};
    server_.add_rule(once(example, batch_reply));

    DriverContext* shared = share_connection();
    send_to(shared, CMD_OPEN_DATABASE);  // its work buffer, where type texts are made
    ASSERT_EQ(+shared->return_code, 0);
    std::size_t mark = statements().size();
    qshost::set_text(shared, &shared->text, statement.c_str());
    send_to(shared, CMD_EXECUTE);
    EXPECT_EQ(+shared->return_code, 0);
    EXPECT_EQ(statements_since(mark), (std::vector<std::string>{look_ups[0], look_ups[1], example}));
    const MssConnection& on_shared = *mss_connection(shared);
    EXPECT_EQ(on_shared.flags & (MSS_SHARED_DBPROC | MSS_CURSOR_CONNECTION | MSS_BATCH_OUTPUT), MSS_SHARED_DBPROC);
    EXPECT_EQ(on_shared.batch_exec, nullptr);
    // The row of the status and the output value is the one left; the fetch
    // of the host (examples/mssql/procedure_output.qs) reads it.
    const DBPROC dbproc = mss_dbproc(shared);
    ASSERT_EQ(dbnumcols(dbproc), 2);
    DBINT output = 0;
    dbbind(dbproc, 2, INTBIND, 0, &output);
    EXPECT_EQ(dbnextrow(dbproc), DB_ROW_READ);
    EXPECT_EQ(output, 6);
    send_to(shared, CMD_CANCEL);
    send_to(shared, CMD_DISCONNECT);
    qshost::free_context(shared);

    sim::Reply done;
    done.rows_affected = 0;
    server_.add_rule(once(statement, done));
    server_.add_rule(once("exec myproc 1", done));
    mark = statements().size();
    qshost::set_text(ctx_, &ctx_->text, statement.c_str());
    send(CMD_EXECUTE);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(statements_since(mark), (std::vector<std::string>{look_ups[0], look_ups[1], statement}));
    EXPECT_TRUE(has_batch());
    qshost::set_text(ctx_, &ctx_->text, "exec myproc 1");
    send(CMD_EXECUTE);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(statements().back(), "exec myproc 1");
    expect_no_texts();
}

// A batch left by an EXECUTE that ran as it is on the login connection is
// not what a later syntax check compiles.
TEST_F(MssOutputBatchTest, ALeftBatchIsNotSentForAnotherStatement) {
    server_.add_rule(once("exec @rc = myproc", {}));
    set_text("exec @rc = myproc");
    send(CMD_EXECUTE);
    ASSERT_TRUE(has_batch());
    server_.add_rule(once("select 1", {}));
    const std::size_t mark = statements().size();
    set_text("select 1");
    send(CMD_CHECK_SYNTAX);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(statements_since(mark), (std::vector<std::string>{"", "select 1"}));
}

TEST_F(MssOutputBatchTest, BatchRefused) {
    rewrite("exec @rc = myproc");
    sim::Reply refusal;
    refusal.error = sim::Error{2812, "Could not find stored procedure 'myproc'.", 16, 1};
    server_.add_rule(once("DECLARE @rc int exec @rc = myproc SELECT @rc ", refusal));
    EXPECT_FALSE(mss_exec_output_batch(ctx_, "exec @rc = myproc"));
    EXPECT_EQ(+ctx_->return_code, 2812);
    EXPECT_STREQ(ctx_->message, "Could not find stored procedure 'myproc'.");
    expect_no_texts();
}

}  // namespace

namespace {

// A look-up of the rewrite that the server refuses leaves the type open; the
// statement, run as it is on the login connection, answers for itself.
TEST_F(MssOutputBatchTest, ARefusedLookUpIsNotTheStatementsError) {
    const std::string statement = "exec @rc = myproc @a = 5 OUTPUT";
    server_.add_rule(once(kObjectIdOfMyproc, mss_test::failing(229, 14, "SELECT permission denied on object 'sysobjects'.")));
    sim::Reply done;
    done.rows_affected = 0;
    server_.add_rule(once(statement, done));
    set_text(statement.c_str());
    send(CMD_EXECUTE);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_STREQ(ctx_->message, "");
    EXPECT_EQ(statements().back(), statement);
}

}  // namespace
