// Statements through the embedded-SQL stand-in: what is prepared under
// which name, the declare and open of a query, the execute of the rest and
// its free, the -685 fallback, positioned updates, the SERIAL value and the
// rows affected, with the client's exact calls.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "db/informix/inf_statements.h"
#include "db/informix/tests/inf_statement_test.h"

namespace {

using inf_test::InfStatementTest;
using inf_test::rows_rule;
using Calls = std::vector<std::string>;

TEST_F(InfStatementTest, QueryIsDeclaredAndOpenedUnderTheGeneratedNames) {
    server_.add_rule(sim::query_rule("SELECT a from t", {sim::column("a", sim::Kind::Integer, 4)},
                                     {{sim::Value::of_int(1)}}));
    const std::string statement = conn().statement_name, cursor = conn().cursor_name;
    EXPECT_EQ(run(CMD_PREPARE, " \r\n\tSELECT a from t"), Calls{"esql_prepare(" + statement + ", \" \r\n\tSELECT a from t\")"});
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_TRUE(conn().flags & INF_RETURNS_ROWS);
    EXPECT_STREQ(conn().current_statement, conn().statement_name);
    EXPECT_EQ(run(CMD_EXECUTE), (Calls{"esql_declare(" + cursor + ", " + statement + ")", "esql_open(" + cursor + ")"}));
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_STREQ(conn().current_cursor, conn().cursor_name);
    EXPECT_STREQ(conn().current_statement, conn().statement_name);
    EXPECT_EQ(esql::inventory().open_cursors, 1);
    close_plain_cursor();
}

// Whatever runs a statement without rows frees it afterwards and still
// answers its count of rows.
TEST_F(InfStatementTest, StatementWithoutRowsIsExecutedFreedAndCounted) {
    const std::string statement = conn().statement_name;
    const Calls prepare = {"esql_prepare(" + statement + ", \"update t set a = 1\")"};
    const Calls execute = {"esql_execute(" + statement + ")", "esql_free(" + statement + ")"};
    struct Case {
        const char* what;
        std::vector<uint16_t> commands;
        Calls calls;
    };
    const Case cases[] = {
        {"prepare and execute", {CMD_PREPARE, CMD_EXECUTE}, execute},
        {"prepare and execute as a select", {CMD_PREPARE_SELECT, CMD_EXECUTE_SELECT}, execute},
        {"execute immediate", {CMD_EXECUTE_IMMEDIATE}, [&] {
             Calls all = prepare;
             all.insert(all.end(), execute.begin(), execute.end());
             return all;
         }()},
    };
    server_.add_rule(rows_rule("update t set a = 1", 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set(&ctx_->text, "update t set a = 1");
        const size_t from = mark();
        for (uint16_t command : c.commands) {
            send(command);
            ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        }
        Calls calls = client_calls(from);
        if (c.commands.size() > 1) calls.erase(calls.begin());
        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(conn().flags & INF_RETURNS_ROWS);
        EXPECT_STREQ(conn().current_statement, conn().statement_name);
        send(CMD_ROWS_AFFECTED);
        EXPECT_EQ(+ctx_->result, 3u);
    }
    EXPECT_EQ(esql::inventory().statements_not_freed, 0);
}

// A text that looks like a query but returns no rows is executed instead,
// whether the declare or the open finds that out.
TEST_F(InfStatementTest, QueryWithoutRowsFallsBackToExecute) {
    const std::string statement = conn().statement_name, cursor = conn().cursor_name;
    const char* text = "select a from t into temp x";
    for (bool at_open : {false, true}) {
        SCOPED_TRACE(at_open ? "at open" : "at declare");
        sim::Rule rule = rows_rule(text, 0);
        rule.reply.no_rows_at_open = at_open;
        // An open that used up the prepared answer sends the execute to the server again.
        rule.uses = at_open ? 2 : 1;
        server_.add_rule(rule);
        run(CMD_PREPARE, text);
        ASSERT_TRUE(conn().flags & INF_RETURNS_ROWS);
        Calls expected = {"esql_declare(" + cursor + ", " + statement + ")"};
        if (at_open) expected.push_back("esql_open(" + cursor + ")");
        expected.push_back("esql_execute(" + statement + ")");
        expected.push_back("esql_free(" + statement + ")");
        EXPECT_EQ(run(CMD_EXECUTE), expected);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_FALSE(conn().flags & INF_RETURNS_ROWS);
        esql_free(cursor.c_str());  // the declared cursor goes with the host's cancel
    }
    const std::vector<std::string> sent = server_.statements();
    EXPECT_EQ(std::vector<std::string>(sent.end() - 3, sent.end()), (std::vector<std::string>{text, text, text}));
}

TEST_F(InfStatementTest, PrepareRefusals) {
    const std::string longest(INF_SQL_BUFFER_SIZE - INF_SQL_BUFFER_RESERVE, 'x');
    struct Case {
        const char* what;
        std::optional<std::string> text;
        const char* message;
    };
    const Case cases[] = {
        {"no text", std::nullopt, "Internal Error, Attempt to Parse an Empty SQL statement"},
        {"one character too many", longest + "x", "SQL statement is too long. Please reduce it to 18000 bytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t from = mark();
        set(&ctx_->text, c.text ? c.text->c_str() : nullptr);
        send(CMD_PREPARE);
        EXPECT_EQ(+ctx_->return_code, 999);
        EXPECT_STREQ(ctx_->message, c.message);
        EXPECT_EQ(client_calls(from), Calls{});
    }
    // The longest text goes to the client whole.
    server_.add_rule(rows_rule(longest, 0));
    EXPECT_EQ(run(CMD_EXECUTE_IMMEDIATE, longest.c_str()).size(), 3u);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(server_.statements().back(), longest);
}

// A refused PREPARE is reported and the cursor name of its family freed.
TEST_F(InfStatementTest, PrepareFailureFreesTheCursorOfItsFamily) {
    sim::Rule rule;
    rule.match.text = "selec a from t";
    rule.reply.parse_error = sim::Error{201, "A syntax error has occurred."};
    server_.add_rule(rule);
    esql::set_error_text(-201, "A syntax error has occurred.");
    const std::string statement = conn().statement_name, cursor = conn().cursor_name;
    EXPECT_EQ(run(CMD_PREPARE, "selec a from t"), (Calls{"esql_prepare(" + statement + ", \"selec a from t\")",
                                                          "esql_error_text(-201)", "esql_free(" + cursor + ")"}));
    EXPECT_EQ(+ctx_->return_code, -201);
    EXPECT_STREQ(ctx_->message, "SQL error -201 : A syntax error has occurred. has occurred. ");
    EXPECT_STREQ(conn().current_cursor, conn().cursor_name);
}

// Positioned mode: rows come from the positioned cursor (the scroll one
// with Scroll), UPDATE and DELETE change its current row, and any other
// statement without rows runs as the update statement.
TEST_F(InfStatementTest, PositionedStatementsActOnTheOpenPositionedCursor) {
    send(CMD_SET_POSITIONED_MODE);
    for (uint16_t scroll : {0, 1}) {
        SCOPED_TRACE(scroll ? "scroll" : "sequential");
        conn().scroll = scroll;
        const std::string cursor = scroll ? conn().positioned_scroll_cursor_name : conn().positioned_cursor_name;
        const std::string statement =
            scroll ? conn().positioned_scroll_statement_name : conn().positioned_statement_name;
        sim::Rule query = sim::query_rule("select a from t", {sim::column("a", sim::Kind::Integer, 4)},
                                          {{sim::Value::of_int(1)}, {sim::Value::of_int(2)}});
        query.uses = 1;
        server_.add_rule(query);
        EXPECT_EQ(run(CMD_PREPARE, "select a from t"), Calls{"esql_prepare(" + statement + ", \"select a from t\")"});
        EXPECT_STREQ(conn().current_statement, statement.c_str());
        EXPECT_EQ(run(CMD_EXECUTE_SELECT), (Calls{"esql_declare(" + cursor + ", " + statement +
                                                      (scroll ? ", scroll)" : ")"),
                                                  "esql_open(" + cursor + ")"}));
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_STREQ(conn().current_cursor, cursor.c_str());
        fetch_next(cursor);

        struct Step {
            const char* text;
            std::string sent;
        };
        const Step steps[] = {
            {"DELETE from t", "DELETE from t where current of " + cursor},
            {" update t set a = 3", " update t set a = 3 where current of " + cursor},
            {"insert into t values (4)", "insert into t values (4)"},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.text);
            sim::Rule rule = rows_rule(step.sent, 1);
            rule.uses = 1;
            server_.add_rule(rule);
            EXPECT_EQ(run(CMD_PREPARE, step.text), Calls{"esql_prepare(updstmtid2, \"" + step.sent + "\")"});
            EXPECT_FALSE(conn().flags & INF_RETURNS_ROWS);
            EXPECT_EQ(run(CMD_EXECUTE_SELECT), (Calls{"esql_execute(updstmtid2)", "esql_free(updstmtid2)"}));
            EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
            send(CMD_ROWS_AFFECTED);
            EXPECT_EQ(+ctx_->result, 1u);
        }
        // What the host's cancel does with the positioned cursor.
        esql_close(cursor.c_str());
        esql_free(statement.c_str());
        esql_free(cursor.c_str());
    }
    EXPECT_EQ(esql::inventory().statements_not_freed, 0);
}

// The positioned suffix needs room in the SQL buffer too: a DELETE that
// fills the buffer with it is sent whole, one character longer is refused.
// With the longest cursor name a text within the length limit reaches it.
TEST_F(InfStatementTest, PositionedSuffixMustFitTheSqlBuffer) {
    send(CMD_SET_POSITIONED_MODE);
    std::memset(conn().positioned_cursor_name, 'c', INF_NAME_SIZE - 1);
    const std::string suffix = std::string(" where current of ") + conn().positioned_cursor_name;
    const std::string fitting = "delete from t" + std::string(INF_SQL_BUFFER_SIZE - 1 - suffix.size() - 13, ' ');
    server_.add_rule(rows_rule(fitting + suffix, 0));
    EXPECT_EQ(run(CMD_PREPARE, fitting.c_str()).size(), 1u);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(server_.statements().back(), fitting + suffix);
    esql_free(INF_POSITIONED_UPDATE_STATEMENT);

    EXPECT_EQ(run(CMD_PREPARE, (fitting + " ").c_str()), Calls{});
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_STREQ(ctx_->message, "SQL statement is too long. Please reduce it to 18000 bytes.");
}

// A procedure call that the description found without rows runs as it was
// prepared, without input values.
TEST_F(InfStatementTest, PositionedProcedureCallRunsAsPrepared) {
    send(CMD_SET_POSITIONED_MODE);
    const std::string statement = conn().positioned_statement_name;
    server_.add_rule(rows_rule("execute procedure p()", 0));
    EXPECT_EQ(run(CMD_PREPARE, "execute procedure p()"),
              Calls{"esql_prepare(" + statement + ", \"execute procedure p()\")"});
    conn().flags = static_cast<uint8_t>((conn().flags & ~INF_RETURNS_ROWS) | INF_PROCEDURE_STATEMENT);
    new_values();
    add_text("ignored");
    send(CMD_BIND_VALUES);
    const size_t from = mark();
    EXPECT_EQ(run(CMD_EXECUTE_SELECT), (Calls{"esql_execute(" + statement + ")", "esql_free(" + statement + ")"}));
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(inputs_sent(from), std::vector<std::vector<std::string>>{});

    // The mark belongs to that statement: a positioned UPDATE prepared next
    // runs as itself, not as the procedure again (the client refuses it
    // here, with no positioned cursor open).
    server_.add_rule(rows_rule("update t set a = 1 where current of " + std::string(conn().positioned_cursor_name), 1));
    run(CMD_PREPARE, "update t set a = 1");
    const Calls calls = run(CMD_EXECUTE_SELECT);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "esql_execute(updstmtid2)");
    esql_free(INF_POSITIONED_UPDATE_STATEMENT);
}

}  // namespace
