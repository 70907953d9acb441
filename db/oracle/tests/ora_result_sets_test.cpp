// Procedure result sets (command 75): the cursor-variable way and the
// QSDBMS package way, from the "execute" text to the rows the host fetches.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/oracle/tests/ora_procedure_test_support.h"

namespace {

using namespace proc_test;
using sim::column;
using sim::Kind;
using sim::Value;

// Compared character by character with the journal, so the run of blanks and the trailing blank
// count. The package fixture also uses it as the match text of its scripted reply, which keeps the
// two in step.
constexpr const char* kGetLines = "BEGIN         QSDBMS.GET_LINES(:lines,:numlines); END; ";

// Plays the host against the simulated server. A test scripts what the server describes and
// answers, sends the "execute" text with CMD_PROCEDURE_RESULT_SET, and checks the journal of
// client calls; fetch_all() then goes through describe, bind, execute and fetch as for a plain
// select, and CMD_CANCEL ends the result set. Under the cursor way the block has already run when
// the host's execute arrives, so that execute must not reach the server.
class OraResultSetTest : public OraProcedureTest {
protected:
    // Describes, defines and fetches the current result set as the host
    // does; answers the first column (a text) of each row.
    std::vector<std::string> fetch_all() {
        // Cleared so that a list left from an earlier result set can't pass for the answer to this
        // describe; if it stays null, the result is simply no rows.
        ctx_->column_list = nullptr;
        send(CMD_DESCRIBE_RESULT);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        std::vector<std::string> rows;
        if (!ctx_->column_list || !ctx_->column_list->head) return rows;
        auto* first = static_cast<ColumnEntry*>(ctx_->column_list->head->item);
        char value[64] = {};
        int32_t indicator = 0;
        for (HostListNode* n = ctx_->column_list->head; n; n = n->next) {
            auto* e = static_cast<ColumnEntry*>(n->item);
            // Only the first column is read back. The others all write over the same spare_, and
            // one indicator serves every column without being looked at. The first column must fit
            // 64 bytes, and since value and indicator live on this call's stack, no further fetch
            // may use these bindings after the return.
            e->buffer = e == first ? value : spare_;
            e->indicator = &indicator;
        }
        send(CMD_BIND_RESULT);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        send(CMD_EXECUTE_SELECT);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        // The bound keeps a fetch that never reports the end from hanging the test. With two rows
        // the third fetch gives 1 and leaves the loop; a result of 100 rows or more would use up
        // the guard with code 0 and fail the check below, so scripted results must stay under 100
        // rows.
        for (int guard = 0; guard < 100; ++guard) {
            send(CMD_FETCH);
            if (ctx_->return_code != 0) break;
            rows.push_back(value);
        }
        EXPECT_EQ(+ctx_->return_code, 1) << ctx_->message;
        return rows;
    }
    char spare_[256] = {};
};

// The refusal depends on the length after the leading blanks and line ends: "exec p" does hold a
// name but is still too short. Nothing may reach the server in these cases.
TEST_F(OraResultSetTest, AStatementTooShortForANameIsRefused) {
    open("QSDBMS=0");
    for (const char* text : {"  execute", "\r\nexec p", ""}) {
        SCOPED_TRACE(text);
        send_text(CMD_PROCEDURE_RESULT_SET, text);
        EXPECT_EQ(+ctx_->return_code, 999);
        // Repeats the skipping of leading white space to build the expected text: "\r\nexec p" is
        // reported as "Execute PROC: (exec p)", and the empty text as "Execute PROC: ()".
        const char* rest = text;
        while (*rest == ' ' || *rest == '\r' || *rest == '\n') ++rest;
        EXPECT_EQ(std::string(ctx_->message), "Execute PROC: (" + std::string(rest) + ")");
        EXPECT_TRUE(statements().empty());
    }
}

#if ORA_CLIENT_VERSION >= 72
// Pairs a value as typed in the command with its display in the journal, which puts quotes around
// text but shows a null as bare NULL. So 42 is bound as the text '42', and NULL in either case as
// a real null.
struct ValueCase {
    const char* written;
    const char* bound;  // as the server's journal shows the value
};

// Values become :0, :1 and so on in written order, while :result_set stands where the cursor
// argument was described, here between the two. Only TO_DATE with a quoted 'DD-MON-YYYY' mask is
// reduced to a date with a two-digit year, so 07-MAR-1995 becomes 07-MAR-95; any other expression
// is bound as its own text.
TEST_F(OraResultSetTest, TheCursorWayBindsTheValuesByPositionAroundTheCursorVariable) {
    const ValueCase cases[] = {
        {"'O''Brien'", "'O''Brien'"},  // the journal doubles quotes: the value is O'Brien
        {"NULL", "NULL"},
        {"null", "NULL"},
        {"42", "'42'"},
        {"f(1, 2)", "'f(1, 2)'"},
        {"TO_DATE('07-MAR-1995','DD-MON-YYYY')", "'07-MAR-95'"},
        {"TO_DATE('7-MAR-1995','DD-MON-YYYY')", "'7-MAR-95'"},
        {"TO_DATE('1995-03-07','YYYY-MM-DD')", "'TO_DATE(''1995-03-07'',''YYYY-MM-DD'')'"},
        {"TO_DATE(x)", "'TO_DATE(x)'"},
    };
    // This setting selects the cursor way; the package tests open without it.
    open("QSDBMS=0");
    // The record and its ENAME field share position 2 with the cursor but lie at deeper levels.
    // They describe the cursor's row and must not add placeholders to the block.
    describe("P", {arg("A", kVarchar2), arg("ROWS_OUT", kCursor, Mode::InOut, 2), arg("", kRecord, Mode::InOut, 2, 1),
                   arg("ENAME", kVarchar2, Mode::InOut, 2, 2, 10), arg("B", kNumber, Mode::In, 3)});
    sim::Reply reply;
    reply.cursors[":result_set"] = rows_of({column("ENAME", Kind::Text, 10)}, {});
    run("BEGIN p(:0,:result_set,:1); END;", reply);
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.written);
        server_.clear_journal();
        // The trailing b=7 proves where the value of a ends: the commas inside f(1, 2) and
        // TO_DATE(...) must not split it, or :1 would not be '7'.
        const std::string text = std::string("execute p;1 a = ") + c.written + ", b=7";
        send_text(CMD_PROCEDURE_RESULT_SET, text.c_str());
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(statements(), std::vector<std::string>{"BEGIN          p(:0,:result_set,:1); END; "});
        // The name keeps the blank that follows "execute" and loses the ";1", hence a length of 2.
        // The same blank shows up in the block and in the package way's messages.
        EXPECT_EQ(call_details("odessp"), std::vector<std::string>{"' p' length=2"});
        EXPECT_EQ(call_details("oexec"), std::vector<std::string>{":0=" + std::string(c.bound) + " :result_set=cursor :1='7'"});
        send(CMD_CANCEL);
    }
}

TEST_F(OraResultSetTest, TheCursorWayFetchesTheRowsTheProcedureOpened) {
    open("QSDBMS=0");
    describe("P", {arg("DEPT", kNumber), arg("ROWS_OUT", kCursor, Mode::InOut, 2)});
    sim::Reply reply;
    reply.cursors[":result_set"] =
        rows_of({column("ENAME", Kind::Text, 10)}, {{Value::of_text("KING")}, {Value::of_text("FORD")}});
    run("BEGIN p(:0,:result_set); END;", reply);
    // Taken after the scripting, so the comparison at the end covers only what the command and the
    // host's calls allocate.
    const int before = live();
    send_text(CMD_PROCEDURE_RESULT_SET, "execute p;1 dept=10");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // These flags steer the commands that follow: fetches go to the cursor variable instead of the
    // statement's own cursor, and the host's next execute is skipped because the block has run.
    // The cancel has to reset the first one.
    EXPECT_EQ(conn()->result_set_fetch, 1);
    EXPECT_EQ(conn()->dynamic_cursor_open, 1);
    EXPECT_EQ(conn()->procedure_executed, 1);
    EXPECT_EQ(fetch_all(), (std::vector<std::string>{"KING", "FORD"}));
    EXPECT_EQ(count_calls("oexec"), 1) << "the host's execute does not run the block again";
    send(CMD_CANCEL);
    EXPECT_EQ(count_calls("oclose"), 1) << "the cursor variable is closed";
    EXPECT_EQ(conn()->result_set_fetch, 0);
    // The host owns the described list. Names and entries are reached only through the nodes, so
    // they are freed before the list itself. The buffers are not freed here, as fetch_all()
    // pointed them at its own storage.
    for (HostListNode* n = ctx_->column_list->head; n; n = n->next) {
        auto* e = static_cast<ColumnEntry*>(n->item);
        host_mem_free(ctx_->pool, e->name);
        host_mem_free(ctx_->pool, e);
    }
    host_list_destroy(ctx_->column_list);
    ctx_->column_list = nullptr;
    // The command text counts as a live allocation too and has to go before the balance is
    // compared.
    qshost::set_text(ctx_, &ctx_->text, nullptr);
    EXPECT_EQ(live(), before);
}

// With a statement cache the cursor variable belongs to the cached entry, so a cancel leaves it
// open and the second round runs the same parsed block into it again. Without a cache the cancel
// closes it.
TEST_F(OraResultSetTest, ACachedBlockFetchesFromItsOwnSlotsCursorVariable) {
    open("QSDBMS=0");
    StatementCache* cache = qshost::new_statement_cache(4);
    ctx_->stmt_cache = cache;
    describe("P", {arg("ROWS_OUT", kCursor, Mode::InOut)});
    sim::Reply reply;
    reply.cursors[":result_set"] = rows_of({column("ENAME", Kind::Text, 10)}, {{Value::of_text("KING")}});
    run("BEGIN p(:result_set); END;", reply);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        send_text(CMD_PROCEDURE_RESULT_SET, "execute p;1");
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(conn()->dynamic_cursor_open, 0) << "the slot's area belongs to the statement cache";
        EXPECT_EQ(fetch_all(), std::vector<std::string>{"KING"});
        send(CMD_CANCEL);
    }
    EXPECT_EQ(count_calls("oparse"), 1) << "the second round finds the cached block";
    // Detached before it is freed, so that the context never holds a pointer to a released cache.
    ctx_->stmt_cache = nullptr;
    qshost::free_statement_cache(cache);
    EXPECT_EQ(count_calls("oclose"), 2) << "the entry's cursor and its cursor variable";
}

// The block's shape follows from the described cursor and the values given: with neither, the
// parentheses are left out altogether, even though the procedure has an argument A. The cursor
// comes third when it was described third, giving p(:0,:1,:result_set).
TEST_F(OraResultSetTest, TheCursorVariableTakesItsPlaceOnlyWhenThereIsOne) {
    struct Case {
        std::vector<sim::ProcedureArgument> arguments;
        const char* text;
        const char* block;
        uint16_t result_set_fetch;
    } cases[] = {
        {{arg("ROWS_OUT", kCursor, Mode::InOut)}, "execute p;1", "BEGIN          p(:result_set); END; ", 1},
        {{arg("A", kNumber)}, "execute p;1", "BEGIN          p; END; ", 0},
        {{arg("A", kNumber)}, "execute p;1 a=1", "BEGIN          p(:0); END; ", 0},
        {{arg("A", kNumber), arg("B", kNumber, Mode::In, 2), arg("ROWS_OUT", kCursor, Mode::InOut, 3)},
         "execute p;1 a=1, b=2", "BEGIN          p(:0,:1,:result_set); END; ", 1},
    };
    open("QSDBMS=0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        server_.clear_journal();
        describe("P", c.arguments);
        sim::Reply reply;
        // Scripted for every case, also those without a :result_set placeholder, so a fetch flag
        // of 0 there is not due to a missing reply.
        reply.cursors[":result_set"] = rows_of({column("A", Kind::Integer)}, {});
        run(c.block, reply);
        send_text(CMD_PROCEDURE_RESULT_SET, c.text);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(statements(), std::vector<std::string>{c.block});
        EXPECT_EQ(conn()->result_set_fetch, c.result_set_fetch);
        send(CMD_EXECUTE_SELECT);
        EXPECT_EQ(count_calls("oexec"), 1) << "the host's execute does not run the block again";
        send(CMD_CANCEL);
    }
}

// The block stays bound to its argument records: a later execute of it must
// still send the values, not what a freed block holds.
TEST_F(OraResultSetTest, TheArgumentsOutliveTheCommandUntilTheNextPrepare) {
    open("QSDBMS=0");
    describe("P", {arg("A", kVarchar2, Mode::In, 1, 0, 20)});
    run("BEGIN p(:0); END;", sim::Reply{});
    const int before = live();
    send_text(CMD_PROCEDURE_RESULT_SET, "execute p;1 a='hello world'");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    send(CMD_EXECUTE);  // skipped: the block has run
    send(CMD_EXECUTE);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // The first run comes from the procedure command and the second from the second CMD_EXECUTE. A
    // count of two therefore also shows that the first CMD_EXECUTE was skipped.
    const std::vector<std::string> runs = call_details("oexec");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1], runs[0]) << "the same value both times";
    qshost::set_text(ctx_, &ctx_->text, nullptr);
    send(CMD_CANCEL);
    EXPECT_EQ(live(), before) << "the cancel frees the kept records";
}

// A new procedure command must release the earlier cursor variable whether it succeeds or fails; p
// covers the first case and q, which the server rejects with 6550, the second.
TEST_F(OraResultSetTest, ASecondResultSetWithoutACancelClosesTheFirst) {
    open("QSDBMS=0");
    describe("P", {arg("ROWS_OUT", kCursor, Mode::InOut)});
    describe("Q", {arg("ROWS_OUT", kCursor, Mode::InOut)});
    sim::Reply reply;
    reply.cursors[":result_set"] = rows_of({column("ENAME", Kind::Text, 10)}, {{Value::of_text("KING")}});
    run("BEGIN p(:result_set); END;", reply);
    sim::Reply failing;
    failing.error = sim::Error{6550, "ORA-06550: line 1, column 7: PLS-00201: identifier must be declared"};
    run("BEGIN q(:result_set); END;", failing);
    const struct {
        const char* second;
        int32_t code;
    } cases[] = {{"execute p;1", 0}, {"execute q;1", 6550}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        server_.clear_journal();
        // Drops the text left by the setup or the last round, so that each baseline starts from
        // the same state.
        qshost::set_text(ctx_, &ctx_->text, nullptr);
        const int before = live();
        send_text(CMD_PROCEDURE_RESULT_SET, "execute p;1");
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        send_text(CMD_PROCEDURE_RESULT_SET, c.second);
        EXPECT_EQ(+ctx_->return_code, c.code) << ctx_->message;
        // Checked before the cancel, which would close the second cursor variable as well and hide
        // which command did the closing.
        EXPECT_EQ(count_calls("oclose"), 1) << "the first cursor variable is closed";
        send(CMD_CANCEL);
        qshost::set_text(ctx_, &ctx_->text, nullptr);
        EXPECT_EQ(live(), before) << "no cursor area is left behind";
    }
}

TEST_F(OraResultSetTest, ExecutesAfterAProcedureResultSetAreNotSkipped) {
    open("QSDBMS=0");  // StaticBind is on: the asynchronous execute would defer
    describe("P", {arg("ROWS_OUT", kCursor, Mode::InOut)});
    sim::Reply reply;
    reply.cursors[":result_set"] = rows_of({column("A", Kind::Integer)}, {{Value::of_int(1)}});
    run("BEGIN p(:result_set); END;", reply);
    sim::Reply update;
    update.rows_affected = 3;
    run("UPDATE T SET A = 1", update);
    send_text(CMD_PROCEDURE_RESULT_SET, "execute p;1");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // Swallowed, since the block has already run: the count stays at 1.
    send(CMD_EXECUTE_SELECT_ASYNC);
    EXPECT_EQ(count_calls("oexec"), 1);
    // A new prepare must end the skipping. If the mark of the executed procedure survived it, the
    // update would be reported as done without reaching the server, and the row count would not be
    // 3.
    send_text(CMD_PREPARE, "UPDATE T SET A = 1");
    send(CMD_EXECUTE);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(count_calls("oexec"), 2) << "the update runs";
    send(CMD_ROWS_AFFECTED);
    EXPECT_EQ(+ctx_->result, 3u);
    send(CMD_CANCEL);
}
#endif

// Covers the package way: the procedure runs with its values written into the block as literals,
// GET_LINES then returns the text it left behind, and that text is prepared as the select the host
// goes on with.
class OraPackageTest : public OraResultSetTest {
protected:
    // The procedure's block and the GET_LINES call after it, each answered once.
    void lines(const std::string& block, std::vector<Value> text) {
        sim::Rule procedure;
        procedure.match.text = block;
        // One use each, so that a later lines() call for the same block, as in a loop over cases,
        // answers with its own text and not the earlier one.
        procedure.uses = 1;
        server_.add_rule(procedure);
        sim::Rule get_lines;
        get_lines.match.text = kGetLines;
        get_lines.reply.output_arrays[":lines"] = std::move(text);
        get_lines.uses = 1;
        server_.add_rule(get_lines);
    }
};

// Here every value becomes a quoted literal: 10 turns into '10', x'y into 'x''y', and NULL into
// the text 'NULL', where the cursor way binds a real null. The lines are joined with nothing
// between them, so the blank after "ename" in the first line is what separates it from "from".
TEST_F(OraPackageTest, GetLinesHandsBackASelectWhoseRowsTheHostFetches) {
    open();
    lines("BEGIN p('10','O''Brien','NULL','07-MAR-95','x''y'); END;",
          {Value::of_text("  select ename "), Value::of_text("from emp")});
    server_.add_rule(sim::query_rule("select ename from emp", {column("ENAME", Kind::Text, 10)},
                                     {{Value::of_text("KING")}, {Value::of_text("FORD")}}));
    send_text(CMD_PROCEDURE_RESULT_SET,
              "execute p;1 dept=10, name='O''Brien', boss=NULL, since=TO_DATE('07-MAR-1995','DD-MON-YYYY'), x=x'y");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(statements(), (std::vector<std::string>{
                                "BEGIN          p('10','O''Brien','NULL','07-MAR-95','x''y'); END; ", kGetLines,
                                "select ename from emp"}))
        << "the select is prepared as any other, after its leading blanks";
    // Room for 100 lines of 255 characters. :numlines carries that capacity in, which is why it
    // shows 100 before GET_LINES has returned anything.
    EXPECT_EQ(call_details("obndra"),
              (std::vector<std::string>{":lines type=1 size=255 elements=100", ":numlines type=3 size=4"}));
    EXPECT_EQ(call_details("oexec")[1], ":lines=[] :numlines=100");
    // The command is rewritten into an ordinary select prepare, so describe, bind and fetch need
    // no special treatment afterwards.
    EXPECT_EQ(+ctx_->command, CMD_PREPARE_SELECT);
    EXPECT_EQ(+ctx_->word_arg, 1);
    EXPECT_EQ(fetch_all(), (std::vector<std::string>{"KING", "FORD"}));
}

// The message quotes what was joined, cut to 80 characters (200 x's give 80), or NULL when no line
// came back. The two blanks before p are the message's own and the one kept with the name.
TEST_F(OraPackageTest, GetLinesThatGiveNoSelectAreReported) {
    struct Case {
        std::vector<Value> lines;
        std::string message;
    } cases[] = {
        {{}, "Stored procedure  p did not generate a SQL Select statement (NULL)"},
        {{Value::of_text("update t set a = 1")},
         "Stored procedure  p did not generate a SQL Select statement (update t set a = 1)"},
        {{Value::of_text(std::string(200, 'x'))},
         "Stored procedure  p did not generate a SQL Select statement (" + std::string(80, 'x') + ")"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        server_.clear_journal();
        lines("BEGIN p; END;", c.lines);
        send_text(CMD_PROCEDURE_RESULT_SET, "execute p;1");
        EXPECT_EQ(+ctx_->return_code, 999);
        EXPECT_EQ(ctx_->message, c.message);
        EXPECT_EQ(statements().size(), 2u) << "nothing is prepared after GET_LINES";
    }
}

TEST_F(OraPackageTest, LinesJoinUpToTheFirstFailedOneAndLongNamesStayWithinTheMessage) {
    open();
    // The full size bound for one line, so a character lost at the boundary would show in the
    // joined statement.
    const std::string full(255, 'y');
    // The null third line ends the joining: the statement is "select " and the 255 y's, and "tail"
    // is dropped although it is a valid line.
    lines("BEGIN p; END;", {Value::of_text("select "), Value::of_text(full), Value::null(), Value::of_text("tail")});
    server_.add_rule(sim::query_rule("select " + full, {column("Y", Kind::Integer)}, {}));
    send_text(CMD_PROCEDURE_RESULT_SET, "execute p");
    EXPECT_EQ(last_statement(), "select " + full) << "a line of 255 characters is joined whole";

    // Longer than the message can hold. The text must be cut to fill the buffer exactly, leaving
    // the last byte for the terminator.
    const std::string name(400, 'n');
    lines("BEGIN " + name + "; END;", {});
    send_text(CMD_PROCEDURE_RESULT_SET, ("execute " + name).c_str());
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_EQ(std::strlen(ctx_->message), MESSAGE_SIZE - 1);
}

TEST_F(OraPackageTest, EachBuildTakesItsWayWhenQsdbmsIsOff) {
    open("QSDBMS=0");
    // Described in both builds, so the cursor argument alone does not bring about the cursor way:
    // a client below 72 still goes through GET_LINES. The scripted replies and the expected
    // statements sit in separate #if blocks and must be changed together.
    describe("P", {arg("ROWS_OUT", kCursor, Mode::InOut)});
    // Only the build's own way is scripted: the other one's statements are unmatched.
#if ORA_CLIENT_VERSION >= 72
    sim::Reply reply;
    reply.cursors[":result_set"] = rows_of({column("A", Kind::Integer)}, {});
    run("BEGIN p(:result_set); END;", reply);
#else
    lines("BEGIN p; END;", {Value::of_text("select 1 from dual")});
    server_.add_rule(sim::query_rule("select 1 from dual", {column("1", Kind::Integer)}, {}));
#endif
    send_text(CMD_PROCEDURE_RESULT_SET, "execute p;1");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
#if ORA_CLIENT_VERSION >= 72
    EXPECT_EQ(statements(), std::vector<std::string>{"BEGIN          p(:result_set); END; "});
#else
    EXPECT_EQ(statements(), (std::vector<std::string>{"BEGIN          p; END; ", kGetLines, "select 1 from dual"}))
        << "the 7.1 build always takes the package way";
#endif
    send(CMD_CANCEL);
}

}  // namespace
