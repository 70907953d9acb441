// The host's statements through the pcdrdll stand-in: the requests of one
// statement on its section of package 4 as exact client calls, the cursor
// slots running out and being reused, the positioned UPDATE and DELETE of a
// shared connection, the statement text as it reaches the server, and the
// refusals that send nothing.
#include <cstring>
#include <string>
#include <vector>

#include "db/ibmdb2/ibm_statements.h"
#include "db/ibmdb2/tests/ibm_server_test.h"

namespace {

using ibm_test::IbmServerTest;

using Calls = std::vector<std::string>;

const std::string kStart = "9 start QSIBM4 \"QSq4Tk0D\" -> 0";
const std::string kEnd = "8 stop -> 0";

const char kQuery[] = "SELECT NAME FROM QS.PEOPLE";

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

Calls prepare(int section, const std::string& text, const std::string& outcome = "00000 -> 0") {
    return {kStart, "6 set_text " + quoted(text) + " -> 0",
            "4 prepare QSIBM4 s" + std::to_string(section) + ", text " + quoted(text) + " -> " + outcome, kEnd};
}

Calls call(const std::string& call_type, int section, const std::string& outcome = "00000 -> 0") {
    return {kStart, "4 " + call_type + " QSIBM4 s" + std::to_string(section) + " -> " + outcome, kEnd};
}

Calls execute(int section, const std::string& text, int rows) {
    return {kStart,
            "4 execute QSIBM4 s" + std::to_string(section) + ", text " + quoted(text) + " -> 00000, rows " +
                std::to_string(rows) + " -> 0",
            kEnd};
}

Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class IbmStatementsTest : public IbmServerTest {
protected:
    void SetUp() override {
        IbmServerTest::SetUp();
        connect(ctx_);
    }
    void TearDown() override {
        for (DriverContext* other : others_) {
            send_to(other, CMD_DISCONNECT);
            qshost::free_context(other);
        }
        send(CMD_DISCONNECT);
        IbmServerTest::TearDown();
    }

    void connect(DriverContext* ctx) {
        login(nullptr, ctx);
        fields("DB2TWO", "bob", "secret", ctx);
        send_to(ctx, CMD_OPEN_DATABASE);
        ASSERT_EQ(+ctx->return_code, 0);
    }
    // Another context of the host on the same database connection.
    DriverContext* other_context() {
        DriverContext* other = qshost::new_context(QS_IBM_ROUT);
        others_.push_back(other);
        connection_test_rule();
        connect(other);
        return other;
    }
    // A second transaction object sharing the connection of ctx_.
    DriverContext* sharing_context() {
        DriverContext* sharer = qshost::new_context(QS_IBM_ROUT);
        others_.push_back(sharer);
        sharer->first_arg = u32_from_ptr(ctx_);
        send_to(sharer, CMD_SHARE_CONNECTION);
        send_to(sharer, CMD_OPEN_DATABASE);
        return sharer;
    }

    void query_rule(const char* text, int rows = 2) {
        sim::Rule rule;
        rule.match.text = text;
        sim::ResultSet result;
        result.columns.push_back({"NAME", sim::Kind::Text, 20});
        for (int i = 0; i < rows; ++i) result.rows.push_back({sim::Value::of_text("row" + std::to_string(i))});
        rule.reply.results.push_back(result);
        server_.add_rule(rule);
    }
    void statement_rule(const char* text, int64_t rows_affected) {
        sim::Rule rule;
        rule.match.text = text;
        rule.reply.rows_affected = rows_affected;
        server_.add_rule(rule);
    }

    void run(DriverContext* ctx, uint16_t command, const char* text = nullptr) {
        if (text) set_to(ctx, &ctx->text, text);
        send_to(ctx, command);
    }

    // What a describe leaves for the close: a kept descriptor.
    void described(DriverContext* ctx) {
        conn(ctx).kept_descriptor = host_mem_alloc(ctx->pool, 16, 0);
        conn(ctx).column_count = 1;
    }
    // One row of the section's cursor into a text variable, as the fetch
    // path reads it.
    void fetch_row(uint16_t section) {
        CaeSqlda& sqlda = ibm_sqlda();
        std::memset(&sqlda, 0, cae_sqlda_size(1));
        sqlda.sqln = 1;
        sqlda.sqld = 1;
        sqlda.sqlvar[0].sqltype = CAE_SQL_NTS + 1;
        sqlda.sqlvar[0].sqllen = sizeof row_;
        sqlda.sqlvar[0].sqldata = row_;
        sqlda.sqlvar[0].sqlind = &indicator_;
        ibm_call_into_sqlda(CAE_CALL_FETCH, section);
        ASSERT_EQ(ibm_sqlca().sqlcode, 0);
    }

    std::vector<DriverContext*> others_;
    char row_[21] = {};
    int16_t indicator_ = 0;
};

TEST_F(IbmStatementsTest, AQueryIsPreparedAndOpenedInItsNormalSlot) {
    query_rule(kQuery);
    const size_t from = mark();
    run(ctx_, CMD_PREPARE_SELECT, kQuery);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_TRUE(conn().flags & IBM_RETURNS_ROWS);
    send(CMD_EXECUTE_SELECT);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(client_calls(from), prepare(7, kQuery) + call("open", 7));
    EXPECT_EQ(ibm_context_slot(ctx_, IbmSlotTable::normal), 0);
    // The open cursor is closed and its slot given back, described or not.
    const size_t close = mark();
    send(CMD_CANCEL);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(client_calls(close), call("close", 7));
    EXPECT_EQ(ibm_context_slot(ctx_, IbmSlotTable::normal), -1);
}

// Each command's requests: which call runs on which section, and the text
// exactly as the server receives it.
TEST_F(IbmStatementsTest, TheRequestsOfAStatementWithoutRowsAndItsRowCount) {
    const char update[] = "UPDATE QS.PEOPLE SET NAME = 'x' WHERE ID > 3";
    statement_rule(update, 4);
    const size_t from = mark();
    run(ctx_, CMD_PREPARE, update);
    EXPECT_FALSE(conn().flags & IBM_RETURNS_ROWS);
    send(CMD_EXECUTE);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(client_calls(from), prepare(7, update) + execute(7, update, 4));
    send(CMD_ROWS_AFFECTED);
    EXPECT_EQ(+ctx_->result, 4u);
    // Execute immediate is the same prepare and execute in one command.
    const size_t again = mark();
    run(ctx_, CMD_EXECUTE_IMMEDIATE, update);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(client_calls(again), prepare(7, update) + execute(7, update, 4));
    EXPECT_EQ(statements(), (std::vector<std::string>{update, update}));
}

// Whether a statement returns rows decides OPEN or EXECUTE; the text the
// server receives has its tabs and a final ';' blanked, nothing else.
TEST_F(IbmStatementsTest, TheRowsFlagAndTheTextThatReachesTheServer) {
    struct Case {
        const char* text;
        const char* sent;
        bool rows;
    };
    const Case cases[] = {
        {"  \r\n\tSELECT NAME FROM QS.PEOPLE ;  ", "  \r\n SELECT NAME FROM QS.PEOPLE    ", true},
        {"select\tname from qs.people", "select name from qs.people", true},
        {"Execute QS.REPORT", "Execute QS.REPORT", true},
        {"UPDATE QS.PEOPLE SET NAME = 'a;b';\r\n", "UPDATE QS.PEOPLE SET NAME = 'a;b' \r\n", false},
        {"DELETE FROM QS.PEOPLE; DELETE FROM QS.OTHERS", "DELETE FROM QS.PEOPLE; DELETE FROM QS.OTHERS", false},
        {"WITH X AS (SELECT 1 FROM QS.ONE) SELECT * FROM X", "WITH X AS (SELECT 1 FROM QS.ONE) SELECT * FROM X",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.rows) query_rule(c.sent, 0);
        else statement_rule(c.sent, 0);
        const size_t from = mark();
        const size_t statements_before = statements().size();
        run(ctx_, CMD_PREPARE, c.text);
        send(CMD_EXECUTE);
        EXPECT_EQ(+ctx_->return_code, 0);
        ASSERT_EQ(statements().size(), statements_before + 1);
        EXPECT_EQ(statements().back(), c.sent);
        EXPECT_EQ(client_calls(from).at(5), "4 " + std::string(c.rows ? "open" : "execute") + " QSIBM4 s7" +
                                                 (c.rows ? "" : ", text " + quoted(c.sent)) + " -> 00000 -> 0");
        send(CMD_CANCEL);
    }
}

TEST_F(IbmStatementsTest, ATrailingSemicolonIsBlankedOnlyAtTheEnd) {
    struct Case {
        const char* text;
        const char* after;
        int blanked;
    };
    const Case cases[] = {
        {"a;", "a ", 1},         {"a; \t\r\n", "a   \r\n", 1}, {";", " ", 1},
        {"a;b", "a;b", 0},       {"a; b", "a; b", 0},           {"", "", 0},
        {"  ", "  ", 0},         {"a;;", "a; ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(ibm_normalize_statement_text(text.data()), c.blanked);
        EXPECT_EQ(text, c.after);
    }
}

// Five contexts hold the five normal slots; a sixth is refused without a
// request until one of them closes its cursor, and a holder keeps its slot
// for its next statement.
TEST_F(IbmStatementsTest, NormalSlotsRunOutAndAreReused) {
    query_rule(kQuery);
    std::vector<DriverContext*> holders = {ctx_};
    for (int i = 1; i < IBM_MAX_CURSORS; ++i) holders.push_back(other_context());
    for (size_t i = 0; i < holders.size(); ++i) {
        const size_t from = mark();
        run(holders[i], CMD_PREPARE_SELECT, kQuery);
        EXPECT_EQ(+holders[i]->return_code, 0);
        EXPECT_EQ(client_calls(from), prepare(7 + static_cast<int>(i), kQuery));
    }
    DriverContext* sixth = other_context();
    size_t from = mark();
    run(sixth, CMD_PREPARE_SELECT, kQuery);
    EXPECT_EQ(+sixth->return_code, 999);
    EXPECT_STREQ(sixth->message, "Cursor limit is reached - maximum number is 5");
    EXPECT_EQ(client_calls(from), Calls{});
    // Its execute runs nothing: it holds no slot.
    send_to(sixth, CMD_EXECUTE);
    EXPECT_EQ(client_calls(from), Calls{});

    // The third context's next statement goes to its own section again.
    sim::Rule refused;
    refused.match.text = "DELETE FROM QS.PEOPLE";
    refused.reply.parse_error = sim::Error{-204, "QS.PEOPLE is an undefined name.", 0, 0, sim::Origin::Server, "42704"};
    server_.add_rule(refused);
    from = mark();
    run(holders[2], CMD_PREPARE, "DELETE FROM QS.PEOPLE");
    EXPECT_EQ(client_calls(from).at(2), "4 prepare QSIBM4 s9, text \"DELETE FROM QS.PEOPLE\" -> 42704 -> -204");
    EXPECT_EQ(+holders[2]->return_code, -204);
    EXPECT_EQ(+holders[2]->sql_code, -1);
    EXPECT_STREQ(holders[2]->message, "QS.PEOPLE is an undefined name.");

    // The second one's cursor is opened and closed: its slot is free for the sixth.
    send_to(holders[1], CMD_EXECUTE_SELECT);
    from = mark();
    send_to(holders[1], CMD_CANCEL);
    EXPECT_EQ(+holders[1]->return_code, 0);
    EXPECT_EQ(client_calls(from), call("close", 8));
    EXPECT_EQ(+conn(holders[1]).kept_descriptor, nullptr);
    EXPECT_EQ(ibm_context_slot(holders[1], IbmSlotTable::normal), -1);
    from = mark();
    run(sixth, CMD_PREPARE_SELECT, kQuery);
    EXPECT_EQ(+sixth->return_code, 0);
    EXPECT_EQ(client_calls(from), prepare(8, kQuery));
    // A close of a prepared statement that was never opened sends nothing;
    // one that was described gives its description and slot back.
    from = mark();
    send_to(sixth, CMD_CANCEL);
    EXPECT_EQ(ibm_context_slot(sixth, IbmSlotTable::normal), 1);
    described(sixth);
    send_to(sixth, CMD_CANCEL);
    EXPECT_EQ(+sixth->return_code, 0);
    EXPECT_EQ(client_calls(from), Calls{});
    EXPECT_EQ(+conn(sixth).kept_descriptor, nullptr);
    EXPECT_EQ(ibm_context_slot(sixth, IbmSlotTable::normal), -1);
}

// A shared connection's queries take the positioned slots; an UPDATE or
// DELETE naming the cursor of one of them works on its current row from
// section 1, and any other statement without rows runs there too.
TEST_F(IbmStatementsTest, PositionedStatementsWorkOnTheNamedCursorsRow) {
    query_rule(kQuery);
    const char* const names[] = {"first", "second", "third"};
    std::vector<DriverContext*> sharers;
    for (int k = 0; k < 3; ++k) {
        DriverContext* sharer = sharing_context();
        sharers.push_back(sharer);
        set_to(sharer, &sharer->cursor_name, names[k]);
        const size_t from = mark();
        run(sharer, CMD_PREPARE_SELECT, kQuery);
        send_to(sharer, CMD_EXECUTE_SELECT);
        EXPECT_EQ(+sharer->return_code, 0);
        EXPECT_EQ(client_calls(from), prepare(2 + k, kQuery) + call("open", 2 + k));
    }
    EXPECT_EQ(ibm_find_cursor_slot("THIRD"), 2);
    EXPECT_EQ(ibm_find_cursor_slot("fourth"), -1);
    fetch_row(4);
    EXPECT_STREQ(row_, "row0");

    struct Case {
        const char* what;
        const char* cursor_name;
        const char* text;
        const char* sent;
        const char* row;  // the cursor row it worked on, as the client reports it
    };
    const Case cases[] = {
        {"an UPDATE of the third slot's cursor, case aside", "THIRD", "update QS.PEOPLE SET NAME = 'z';",
         "update QS.PEOPLE SET NAME = 'z'  WHERE CURRENT OF CurCursor3", ", on row 1 of section 4"},
        {"a DELETE of the first one's", "first", "  DELETE FROM QS.PEOPLE",
         "  DELETE FROM QS.PEOPLE WHERE CURRENT OF CurCursor1", ", on row 1 of section 2"},
        {"a DELETE naming no open cursor", "other", "DELETE FROM QS.OLD WHERE ID = 1",
         "DELETE FROM QS.OLD WHERE ID = 1", ""},
        {"an INSERT", "third", "INSERT INTO QS.PEOPLE VALUES ('n')", "INSERT INTO QS.PEOPLE VALUES ('n')", ""},
    };
    fetch_row(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        statement_rule(c.sent, 1);
        DriverContext* sharer = sharers[0];
        set_to(sharer, &sharer->cursor_name, c.cursor_name);
        const size_t from = mark();
        run(sharer, CMD_PREPARE, c.text);
        send_to(sharer, CMD_EXECUTE_SELECT);
        EXPECT_EQ(+sharer->return_code, 0);
        EXPECT_EQ(statements().back(), c.sent);
        const Calls calls = client_calls(from);
        ASSERT_EQ(calls.size(), 7u);
        EXPECT_EQ(calls[2], "4 prepare QSIBM4 s1, text " + quoted(c.sent) + " -> 00000 -> 0");
        EXPECT_EQ(calls[5],
                  "4 execute QSIBM4 s1, text " + quoted(c.sent) + c.row + " -> 00000, rows 1 -> 0");
        send_to(sharer, CMD_ROWS_AFFECTED);
        EXPECT_EQ(+sharer->result, 1u);
    }
    // The first sharer's cursor is still its own, in section 2.
    EXPECT_EQ(ibm_context_slot(sharers[0], IbmSlotTable::positioned), 0);

    // The close gives the slot and its name back: the name no longer
    // makes an UPDATE positioned.
    size_t from = mark();
    send_to(sharers[2], CMD_CANCEL);
    EXPECT_EQ(client_calls(from), call("close", 4));
    EXPECT_EQ(ibm_find_cursor_slot("third"), -1);
    EXPECT_EQ(ibm_context_slot(sharers[2], IbmSlotTable::positioned), -1);
    for (int k = 0; k < 2; ++k) send_to(sharers[k], CMD_CANCEL);
}

// CMD_EXECUTE of a shared connection runs the statement where it was
// prepared, like CMD_EXECUTE_SELECT.
TEST_F(IbmStatementsTest, ASharedConnectionsExecuteRunsWhereItPrepared) {
    query_rule(kQuery);
    statement_rule("DELETE FROM QS.OLD", 3);
    DriverContext* sharer = sharing_context();
    set_to(sharer, &sharer->cursor_name, "c");
    size_t from = mark();
    run(sharer, CMD_PREPARE_SELECT, kQuery);
    send_to(sharer, CMD_EXECUTE);
    EXPECT_EQ(+sharer->return_code, 0);
    EXPECT_EQ(client_calls(from), prepare(2, kQuery) + call("open", 2));
    from = mark();
    set_to(sharer, &sharer->cursor_name, nullptr);
    run(sharer, CMD_PREPARE, "DELETE FROM QS.OLD");
    send_to(sharer, CMD_EXECUTE);
    EXPECT_EQ(+sharer->return_code, 0);
    EXPECT_EQ(client_calls(from), prepare(1, "DELETE FROM QS.OLD") + execute(1, "DELETE FROM QS.OLD", 3));
    send_to(sharer, CMD_CANCEL);
}

TEST_F(IbmStatementsTest, PositionedSlotsRunOutApartFromTheNormalOnes) {
    query_rule(kQuery);
    run(ctx_, CMD_PREPARE_SELECT, kQuery);
    for (int k = 0; k < IBM_MAX_CURSORS; ++k) {
        DriverContext* sharer = sharing_context();
        const size_t from = mark();
        run(sharer, CMD_PREPARE_SELECT, kQuery);
        EXPECT_EQ(client_calls(from), prepare(2 + k, kQuery));
    }
    DriverContext* sixth = sharing_context();
    const size_t from = mark();
    run(sixth, CMD_PREPARE_SELECT, kQuery);
    EXPECT_EQ(+sixth->return_code, 999);
    EXPECT_STREQ(sixth->message, "Cursor limit is reached - maximum number is 5");
    EXPECT_EQ(client_calls(from), Calls{});
    // Without a slot its open runs nothing; a statement without rows still
    // runs in section 1.
    send_to(sixth, CMD_EXECUTE_SELECT);
    EXPECT_EQ(client_calls(from), Calls{});
    statement_rule("DELETE FROM QS.OLD", 2);
    run(sixth, CMD_EXECUTE_IMMEDIATE, "DELETE FROM QS.OLD");
    EXPECT_EQ(+sixth->return_code, 0);
    EXPECT_EQ(client_calls(from), prepare(1, "DELETE FROM QS.OLD") + execute(1, "DELETE FROM QS.OLD", 2));
}

// A text the driver cannot send is refused before any request; a long
// one is sent from a block of its own, whole.
TEST_F(IbmStatementsTest, StatementsRefusedBeforeAnyRequest) {
    const std::string too_long(0xFFFF - 27, 'x');
    struct Case {
        const char* what;
        uint16_t command;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"no text", CMD_PREPARE, nullptr, "Null string passed to Execute request"},
        {"no text to execute immediately", CMD_EXECUTE_IMMEDIATE, nullptr, "Null string passed to Execute request"},
        {"more than one request carries", CMD_PREPARE, too_long.c_str(),
         "SQL statement is too long. Please reduce it to 10000 bytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set(&ctx_->text, c.text);
        const size_t from = mark();
        send(c.command);
        EXPECT_EQ(+ctx_->return_code, 999);
        EXPECT_STREQ(ctx_->message, c.message);
        EXPECT_EQ(client_calls(from), Calls{});
        EXPECT_EQ(ibm_context_slot(ctx_, IbmSlotTable::normal), -1);
    }
}

// The driver's buffer holds a text and the positioned suffix up to 3469
// characters; a longer text needs a block of the context's pool, and
// without one it is refused.
TEST_F(IbmStatementsTest, TheStatementBufferAndTheLongerTexts) {
    const std::string prefix = "SELECT ";
    struct Case {
        size_t length;
        bool needs_block;
    };
    const Case cases[] = {{3469 - 28, false}, {3469 - 27, true}, {20000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text = prefix + std::string(c.length - prefix.size(), 'A');
        query_rule(text.c_str(), 0);
        set(&ctx_->text, text.c_str());
        const int blocks = live_blocks(ctx_);
        qshost::fail_allocation(1);
        send(CMD_PREPARE);
        qshost::fail_allocation(0);
        if (c.needs_block) {
            EXPECT_EQ(+ctx_->return_code, 999);
            EXPECT_STREQ(ctx_->message, "SQL statement is too long. Please reduce it to 10000 bytes.");
            send(CMD_PREPARE);
        }
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_EQ(statements().back(), text);
        EXPECT_EQ(live_blocks(ctx_), blocks) << "the block is given back";
    }
}

// The positioned suffix fits behind the longest text the buffer takes.
TEST_F(IbmStatementsTest, TheLongestPositionedUpdateKeepsItsSuffix) {
    query_rule(kQuery);
    DriverContext* sharer = sharing_context();
    set_to(sharer, &sharer->cursor_name, "c");
    run(sharer, CMD_PREPARE_SELECT, kQuery);
    send_to(sharer, CMD_EXECUTE_SELECT);
    const std::string prefix = "UPDATE QS.PEOPLE SET NAME = '";
    const std::string text = prefix + std::string(3469 - 28 - prefix.size() - 1, 'n') + "'";
    const std::string sent = text + " WHERE CURRENT OF CurCursor1";
    statement_rule(sent.c_str(), 0);
    qshost::fail_allocation(1);
    run(sharer, CMD_PREPARE, text.c_str());
    qshost::fail_allocation(0);
    EXPECT_EQ(+sharer->return_code, 0);
    EXPECT_EQ(statements().back(), sent);
    send_to(sharer, CMD_CANCEL);
}

// The server's refusal of an open or execute is the command's error, and
// an execute immediate whose prepare fails executes nothing.
TEST_F(IbmStatementsTest, ServerErrorsOfTheStatementSteps) {
    sim::Rule refused;
    refused.match.text = "DROP TABLE QS.GONE";
    refused.reply.parse_error = sim::Error{-204, "QS.GONE is an undefined name.", 0, 0, sim::Origin::Server, "42704"};
    server_.add_rule(refused);
    size_t from = mark();
    run(ctx_, CMD_EXECUTE_IMMEDIATE, "DROP TABLE QS.GONE");
    EXPECT_EQ(+ctx_->return_code, -204);
    EXPECT_STREQ(ctx_->message, "QS.GONE is an undefined name.");
    Calls calls = client_calls(from);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[4].rfind("1 message_text sqlcode -204", 0), 0u) << "no execute after the prepare: " << calls[4];

    sim::Rule locked;
    locked.match.text = "UPDATE QS.PEOPLE SET NAME = 'y'";
    locked.reply.error = sim::Error{-911, "The current unit of work was rolled back.", 0, 0, sim::Origin::Server, "40001"};
    server_.add_rule(locked);
    run(ctx_, CMD_PREPARE, "UPDATE QS.PEOPLE SET NAME = 'y'");
    ASSERT_EQ(+ctx_->return_code, 0);
    send(CMD_EXECUTE);
    EXPECT_EQ(+ctx_->return_code, -911);
    EXPECT_EQ(+ctx_->sql_code, -1);
    EXPECT_STREQ(ctx_->message, "The current unit of work was rolled back.");

    // A cursor whose OPEN failed is not closed again.
    locked.match.text = "SELECT NAME FROM QS.LOCKED";
    sim::ResultSet columns;
    columns.columns.push_back({"NAME", sim::Kind::Text, 20});
    locked.reply.results.push_back(columns);
    server_.add_rule(locked);
    run(ctx_, CMD_PREPARE_SELECT, "SELECT NAME FROM QS.LOCKED");
    send(CMD_EXECUTE_SELECT);
    EXPECT_EQ(+ctx_->return_code, -911);
    from = mark();
    send(CMD_CANCEL);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(client_calls(from), Calls{});
}

}  // namespace
