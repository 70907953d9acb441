// The embedded operations and the SQLCA after each: DATABASE and its
// warnings, transactions, the name registry, cursors and their fetches,
// EXECUTE, DESCRIBE, singletons and faults.
#include "platform/esql/tests/esql_test_support.h"

namespace esql_test {
namespace {

using sim::column;
using sim::Kind;
using sim::Value;

using StatementsTest = EsqlTest;

// All rows run on one connection, so each open must replace the flags of the database before it.
// The failed open at the end must also blank them, although "local" has just set three.
TEST_F(StatementsTest, DatabaseWarningsFollowTheDatabase) {
    struct Case {
        const char* database;
        const char* warned;
    };
    // Each string shows the eight warning flags in order, with a blank for one not set. The first
    // flag is set whenever another one is: "plain" sets none, while "ANSIDB" adds sqlwarn[2] to
    // the flags of "stores".
    const Case cases[] = {{"plain", "        "},
                          {"stores", "WW W    "},
                          {"ANSIDB", "WWWW    "},
                          {"local", "WW  W   "}};
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database);
        open_database(c.database);
        EXPECT_EQ(esql_sqlca.sqlcode, 0);
        EXPECT_EQ(warnings(), c.warned);
    }
    open_database("nowhere");
    EXPECT_EQ(esql_sqlca.sqlcode, ESQL_ERR_UNKNOWN_DATABASE);
    // The name that was not found is handed back through sqlerrm.
    EXPECT_STREQ(esql_sqlca.sqlerrm, "nowhere");
    EXPECT_EQ(warnings(), "        ");
}

TEST_F(StatementsTest, UseRuleRefusesTheDatabase) {
    sim::Rule refuse;
    refuse.request = sim::Request::UseDatabase;
    // For this kind of request the rule is matched against the database name. "stores" opens
    // without trouble in the other tests, so the refusal here can come only from the rule.
    refuse.match.text = "stores";
    sim::Error error{-329, "Database not found or no system permission."};
    error.secondary = -111;
    refuse.reply.error = error;
    server_.add_rule(refuse);
    connect_to("stores");
    EXPECT_EQ(esql_sqlca.sqlcode, -329);
    // The main error number lands in sqlcode and the secondary one in sqlerrd[1].
    EXPECT_EQ(esql_sqlca.sqlerrd[1], -111);
}

// The steps of a row run in order on one connection, and each expected code depends on the
// transaction state that the steps before it left.
TEST_F(StatementsTest, TransactionsFollowTheDatabaseKind) {
    enum Step { Begin, Commit, Rollback };
    struct Case {
        const char* database;
        std::vector<std::pair<Step, int32_t>> steps;
    };
    // Without logging every step is refused. In "stores" a second Begin is refused but leaves the
    // open transaction alone, so the Commit after it still succeeds. In "ansidb" nothing fails: a
    // Commit with no Begin, a repeated Begin and a repeated Rollback all give 0.
    const Case cases[] = {
        {"plain", {{Begin, ESQL_ERR_NO_LOGGING}, {Commit, ESQL_ERR_NO_LOGGING}, {Rollback, ESQL_ERR_NO_LOGGING}}},
        {"stores", {{Commit, ESQL_ERR_NO_TRANSACTION}, {Rollback, ESQL_ERR_NO_TRANSACTION}, {Begin, 0},
                    {Begin, ESQL_ERR_IN_TRANSACTION}, {Commit, 0}, {Commit, ESQL_ERR_NO_TRANSACTION},
                    {Begin, 0}, {Rollback, 0}}},
        {"ansidb", {{Commit, 0}, {Begin, 0}, {Begin, 0}, {Rollback, 0}, {Rollback, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database);
        // The reset drops the connection and transaction state of the previous row. Without it a
        // transaction still open would change the first code of the next row.
        esql::reset();
        connect_to(c.database);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            switch (c.steps[i].first) {
                case Begin: esql_begin_work(); break;
                case Commit: esql_commit_work(); break;
                case Rollback: esql_rollback_work(); break;
            }
            EXPECT_EQ(esql_sqlca.sqlcode, c.steps[i].second);
        }
    }
    esql::reset();
    connect_to("stores");
    // Closing the database keeps the connection. The next Begin therefore reports missing logging,
    // not a missing connection.
    esql_close_database();
    EXPECT_EQ(esql_sqlca.sqlcode, 0);
    esql_begin_work();
    EXPECT_EQ(esql_sqlca.sqlcode, ESQL_ERR_NO_LOGGING);

    // GetConnect opens no database, even where the server lists a logging one first.
    sim::NamedServer logged_first;
    logged_first.name = "logged_first";
    logged_first.databases = {"ledger"};
    logged_first.traits["ledger"] = {true, false, true, false};
    server_.add_server(logged_first);
    const EsqlLoginBlock block = login_block("logged_first", "informix", "secret");
    ASSERT_NE(GetConnect(&block), nullptr);
    esql_begin_work();
    EXPECT_EQ(esql_sqlca.sqlcode, ESQL_ERR_NO_LOGGING);
    // A refused Begin must not leave a transaction counted as open.
    EXPECT_EQ(esql::inventory().open_transactions, 0);
}

// The table below is one script, not a set of independent cases: its steps share the name
// registry, so moving or removing one changes the codes expected later. No step expects a failure
// to undo what earlier steps prepared or declared.
TEST_F(StatementsTest, RegistryOutcomes) {
    query("select a from t", {column("a", Kind::Int4)}, {{Value::of_int(1)}});
    sim::Reply update;
    update.rows_affected = 3;
    rule("update t set a = 1", update);
    sim::Reply late;
    // Prepare and declare both succeed for this reply. Only the open finds out that the procedure
    // returns no rows, unlike the update, whose declare is already refused.
    late.no_rows_at_open = true;
    rule("execute procedure p()", late);
    sim::Reply gone;
    // The error is held back in the same way: prepare and declare of this query give 0, and -206
    // appears at the open.
    gone.error = sim::Error{-206, "The table (%s) is not known."};
    rule("select b from gone", gone);
    connect_to("stores");

    int32_t a = 0;
    std::vector<EsqlItem> items{item(ESQL_C_LONG, 4, &a)};
    const EsqlDescriptor out = descriptor(items);
    struct Case {
        const char* what;
        // A plain function pointer accepts only lambdas without captures, so the steps that fetch
        // receive the output descriptor as an argument.
        void (*step)(const EsqlDescriptor*);
        int32_t sqlcode;
    };
    const Case cases[] = {
        {"open of an undeclared cursor", [](const EsqlDescriptor*) { esql_open("c0", nullptr); }, ESQL_NOT_FOUND_NAME},
        {"declare of an unprepared statement", [](const EsqlDescriptor*) { esql_declare("c0", "s0", 0); },
         ESQL_NOT_FOUND_NAME},
        {"prepare", [](const EsqlDescriptor*) { esql_prepare("s1", "select a from t"); }, 0},
        {"declare", [](const EsqlDescriptor*) { esql_declare("c1", "s1", 0); }, 0},
        {"fetch before open", [](const EsqlDescriptor* o) { esql_fetch("c1", ESQL_FETCH_NEXT, o); },
         ESQL_ERR_CURSOR_NOT_OPEN},
        {"close before open", [](const EsqlDescriptor*) { esql_close("c1"); }, ESQL_ERR_CURSOR_NOT_OPEN},
        {"open", [](const EsqlDescriptor*) { esql_open("c1", nullptr); }, 0},
        {"declare of the open cursor", [](const EsqlDescriptor*) { esql_declare("c1", "s1", 0); }, ESQL_ERR_CURSOR_OPEN},
        {"fetch", [](const EsqlDescriptor* o) { esql_fetch("c1", ESQL_FETCH_NEXT, o); }, 0},
        {"fetch at the end", [](const EsqlDescriptor* o) { esql_fetch("c1", ESQL_FETCH_NEXT, o); }, ESQL_NOT_FOUND},
        {"close", [](const EsqlDescriptor*) { esql_close("c1"); }, 0},
        {"close again", [](const EsqlDescriptor*) { esql_close("c1"); }, ESQL_ERR_CURSOR_NOT_OPEN},
        {"free the cursor", [](const EsqlDescriptor*) { esql_free("c1"); }, 0},
        {"close of a freed cursor", [](const EsqlDescriptor*) { esql_close("c1"); }, ESQL_NOT_FOUND_NAME},
        {"free the statement", [](const EsqlDescriptor*) { esql_free("s1"); }, 0},
        {"free again", [](const EsqlDescriptor*) { esql_free("s1"); }, ESQL_NOT_FOUND_NAME},
        {"prepare without rows", [](const EsqlDescriptor*) { esql_prepare("s2", "update t set a = 1"); }, 0},
        {"declare without rows", [](const EsqlDescriptor*) { esql_declare("c2", "s2", 0); }, ESQL_ERR_NO_ROWS_STATEMENT},
        {"execute instead", [](const EsqlDescriptor*) { esql_execute("s2", nullptr); }, 0},
        {"prepare refused at open", [](const EsqlDescriptor*) { esql_prepare("s3", "execute procedure p()"); }, 0},
        {"declare it", [](const EsqlDescriptor*) { esql_declare("c3", "s3", 0); }, 0},
        {"open it", [](const EsqlDescriptor*) { esql_open("c3", nullptr); }, ESQL_ERR_NO_ROWS_STATEMENT},
        {"prepare a refused query", [](const EsqlDescriptor*) { esql_prepare("s4", "select b from gone"); }, 0},
        {"declare it", [](const EsqlDescriptor*) { esql_declare("c4", "s4", 0); }, 0},
        {"its open fails", [](const EsqlDescriptor*) { esql_open("c4", nullptr); }, -206},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.step(&out);
        EXPECT_EQ(esql_sqlca.sqlcode, c.sqlcode);
    }
    // Only one fetch delivered a row. The fetch at the end left the variable as it was.
    EXPECT_EQ(a, 1);
    // Unknown names and the declare of an open cursor are misuse.
    EXPECT_EQ(take_violations().size(), 3u);
    // c2 is missing from the list because its declare was refused. c3 and c4 are in it because a
    // failed open leaves the cursor declared, and so still to be freed, though it does not count
    // as open.
    EXPECT_EQ(esql::inventory().statements_not_freed, 5);  // s2, s3, c3, s4, c4
    EXPECT_EQ(esql::inventory().open_cursors, 0);
}

TEST_F(StatementsTest, ScrollFetchesMoveOverTheRows) {
    // Three rows are enough to tell the ends from the middle: the cases below step off both ends
    // and come back.
    query("select n from t", {column("n", Kind::Int4)}, {{Value::of_int(1)}, {Value::of_int(2)}, {Value::of_int(3)}});
    connect_to("stores");
    esql_prepare("s", "select n from t");
    // The last argument is 1 for a scroll cursor. The tests that only move forward pass 0.
    esql_declare("c", "s", 1);
    esql_open("c", nullptr);
    int32_t n = 0;
    std::vector<EsqlItem> items{item(ESQL_C_LONG, 4, &n)};
    const EsqlDescriptor out = descriptor(items);
    struct Case {
        int32_t direction;
        int32_t sqlcode;
        int32_t row;  // the value fetched, 0 when none
    };
    // The position can rest before the first row or after the last. PRIOR on a fresh cursor finds
    // nothing, and NEXT then gives 1. After LAST gives 3, NEXT runs off the end with 100, and
    // PRIOR comes back to 3, not 2. After FIRST, PRIOR again steps before row 1, so the final NEXT
    // gives 1.
    const Case cases[] = {{ESQL_FETCH_PRIOR, 100, 0}, {ESQL_FETCH_NEXT, 0, 1},  {ESQL_FETCH_NEXT, 0, 2},
                          {ESQL_FETCH_LAST, 0, 3},    {ESQL_FETCH_NEXT, 100, 0}, {ESQL_FETCH_PRIOR, 0, 3},
                          {ESQL_FETCH_FIRST, 0, 1},   {ESQL_FETCH_PRIOR, 100, 0}, {ESQL_FETCH_NEXT, 0, 1}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Cleared before each fetch, so a 0 afterwards shows that a fetch without a row wrote
        // nothing.
        n = 0;
        esql_fetch("c", cases[i].direction, &out);
        EXPECT_EQ(esql_sqlca.sqlcode, cases[i].sqlcode);
        EXPECT_EQ(n, cases[i].row);
    }
    esql_close("c");
    esql_free("c");
    esql_free("s");
}

// The query is scripted once, outside the loop: reset() clears the library's state, while the
// rules given to the server stay in force for every row.
TEST_F(StatementsTest, TruncationWarnings) {
    query("select name from t", {column("name", Kind::Text, 10)}, {{Value::of_text("abcdef")}, {Value::of_text("ab")}});
    struct Case {
        bool warn2_for_scroll;
        int32_t direction;
        const char* warned;
        const char* fetched;
    };
    // With the switch on, FIRST reports truncation in sqlwarn[2] instead of sqlwarn[1], but NEXT
    // keeps using sqlwarn[1] even on a scroll cursor. LAST reaches "ab", which fits, so no flag is
    // set.
    const Case cases[] = {{false, ESQL_FETCH_NEXT, "WW      ", "abc"}, {false, ESQL_FETCH_FIRST, "WW      ", "abc"},
                          {true, ESQL_FETCH_NEXT, "WW      ", "abc"},  {true, ESQL_FETCH_FIRST, "W W     ", "abc"},
                          {true, ESQL_FETCH_LAST, "        ", "ab "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.warn2_for_scroll) + " " + std::to_string(c.direction));
        esql::reset();
        esql::Fidelity fidelity;
        fidelity.scroll_truncation_in_warn2 = c.warn2_for_scroll;
        esql::set_fidelity(fidelity);
        connect_to("stores");
        esql_prepare("s", "select name from t");
        esql_declare("c", "s", 1);
        esql_open("c", nullptr);
        // Four bytes hold three characters and a terminator. "abcdef" is therefore cut to "abc",
        // and "ab" is padded with a blank to "ab ".
        char name[4];
        std::vector<EsqlItem> items{item(ESQL_SQL_CHAR, sizeof name, name)};
        const EsqlDescriptor out = descriptor(items);
        esql_fetch("c", c.direction, &out);
        EXPECT_EQ(esql_sqlca.sqlcode, 0);
        EXPECT_EQ(warnings(), c.warned);
        EXPECT_STREQ(name, c.fetched);
    }
}

TEST_F(StatementsTest, ExecuteReportsRowsSerialAndErrors) {
    sim::Reply insert;
    insert.rows_affected = 1;
    insert.serial = 1042;
    rule("insert into t values (?)", insert, 2);
    sim::Reply refused;
    sim::Error error{-206, "The table (%s) is not known."};
    error.secondary = -111;
    // The token replaces nothing in the message text. It travels separately in sqlerrm, while the
    // text keeps its %s.
    error.tokens = {"'informix'.qscattbl"};
    refused.error = error;
    rule("delete from qscattbl", refused);
    connect_to("stores");

    char text[] = "x";
    // The length is 1 although the array has two bytes: the terminator is not part of the value,
    // and the server receives just "x".
    std::vector<EsqlItem> items{item(ESQL_C_VCHAR, 1, text)};
    const EsqlDescriptor input = descriptor(items);
    esql_prepare("ins", "insert into t values (?)");
    for (int run = 0; run < 2; ++run) {
        esql_execute("ins", &input);
        EXPECT_EQ(esql_sqlca.sqlcode, 0);
        // The serial arrives in sqlerrd[1] and the row count in sqlerrd[2]. Both are set anew by
        // each execution of the same prepared statement.
        EXPECT_EQ(esql_sqlca.sqlerrd[1], 1042);
        EXPECT_EQ(esql_sqlca.sqlerrd[2], 1);
    }
    // FREE clears what EXECUTE left.
    esql_free("ins");
    EXPECT_EQ(esql_sqlca.sqlerrd[2], 0);

    esql_execute_static("delete from qscattbl", nullptr);
    EXPECT_EQ(esql_sqlca.sqlcode, -206);
    EXPECT_STREQ(esql_sqlca.sqlerrm, "'informix'.qscattbl");
    // The same slot that held the serial after the insert carries the secondary error after a
    // failure, so it can be read correctly only once sqlcode is known.
    EXPECT_EQ(esql_sqlca.sqlerrd[1], -111);
    char message[256];
    // The error text comes back with its placeholder unfilled. A caller that wants the full
    // message has to combine it with the token from sqlerrm.
    EXPECT_EQ(esql_error_text(-206, message, sizeof message), 0);
    EXPECT_STREQ(message, "The table (%s) is not known.");

    // The statement reached the server once per execution, and each input with it.
    const std::vector<std::string> expected{"insert into t values (?)", "insert into t values (?)",
                                            "delete from qscattbl"};
    EXPECT_EQ(server_.statements(), expected);
    // This list holds only executions that carried input. The delete had none, so it appears among
    // the statements but not here. DATABASE is the reverse: it passes its name as input but is not
    // listed among the statements.
    const auto executions = server_.executions();
    ASSERT_EQ(executions.size(), 3u);  // DATABASE's, then the two inserts'
    EXPECT_EQ(executions[2][0].value.text, "x");
}

TEST_F(StatementsTest, UnmatchedStatementIsANegativeError) {
    connect_to("stores");
    esql_execute_static(" set isolation to dirty read", nullptr);
    // The server holds the number as a positive value, and the SQLCA shows it negated, as an
    // error. The text also counts as a violation, so a test that forgets to script a statement is
    // noticed.
    EXPECT_EQ(esql_sqlca.sqlcode, -server_.unmatched_error_number);
    EXPECT_EQ(take_violations().size(), 1u);
}

TEST_F(StatementsTest, LenientMatchingAnswersUnscriptedTextsEmpty) {
    // The same statement as in the test before now succeeds with no rows affected and needs no
    // rule.
    server_.set_lenient(true);
    connect_to("stores");
    esql_execute_static(" set isolation to dirty read", nullptr);
    EXPECT_EQ(esql_sqlca.sqlcode, 0);
    EXPECT_EQ(esql_sqlca.sqlerrd[2], 0);
    esql_prepare("s", "select a from nowhere");
    // An unscripted text is still told apart by its kind. The select can be declared and simply
    // has no rows, while the update further down is refused at its declare.
    esql_declare("c", "s", 0);
    EXPECT_EQ(esql_sqlca.sqlcode, 0);
    esql_open("c", nullptr);
    // No output descriptor is needed, because the result is empty and there is nothing to store.
    esql_fetch("c", ESQL_FETCH_NEXT, nullptr);
    EXPECT_EQ(esql_sqlca.sqlcode, ESQL_NOT_FOUND);
    esql_prepare("u", "update nowhere set a = 1");
    esql_declare("c2", "u", 0);
    EXPECT_EQ(esql_sqlca.sqlcode, ESQL_ERR_NO_ROWS_STATEMENT);
}

// After a successful DESCRIBE sqlcode carries the type of the statement, so a value other than 0
// is not an error here.
TEST_F(StatementsTest, DescribeReportsTypeAndColumns) {
    query("select a, b from t", {column("a", Kind::Int4), column("b", Kind::FixedText, 12)}, {});
    sim::Reply procedure;
    // The procedure gets a result with one column and no rows. DESCRIBE needs only the columns,
    // and reports one.
    procedure.results.push_back({});
    procedure.results[0].columns = {column("r", Kind::Int4)};
    rule("execute procedure p(1)", procedure);
    rule("update t set a = 2", {});
    sim::Reply typed;
    // A type given in the reply is passed on unchanged. The update has none, and its text yields
    // ESQL_STMT_OTHER.
    typed.statement_type = 22;
    rule("grant select on t to public", typed);
    connect_to("stores");
    struct Case {
        const char* text;
        int32_t sqlcode;
        int16_t count;
    };
    const Case cases[] = {{"select a, b from t", ESQL_STMT_SELECT, 2},
                          {"execute procedure p(1)", ESQL_STMT_EXECUTE_PROCEDURE, 1},
                          {"update t set a = 2", ESQL_STMT_OTHER, 0},
                          {"grant select on t to public", 22, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        esql_prepare("s", c.text);
        EsqlDescriptor* described = esql_describe("s");
        // The checks that follow read through this pointer, so the test must stop here if it is
        // null.
        ASSERT_NE(described, nullptr);
        EXPECT_EQ(esql_sqlca.sqlcode, c.sqlcode);
        EXPECT_EQ(described->count, c.count);
        if (c.count == 2) {
            EXPECT_EQ(described->items[0].type, ESQL_SQL_INTEGER);
            EXPECT_EQ(described->items[0].length, 4);
            EXPECT_STREQ(described->items[0].name, "a");
            EXPECT_EQ(described->items[1].type, ESQL_SQL_CHAR);
            EXPECT_EQ(described->items[1].length, 12);
            // DESCRIBE fills in type, length and name but supplies no storage for the values.
            EXPECT_EQ(described->items[1].data, nullptr);
        }
        // Each described descriptor belongs to the caller until it is released this way. Freeing
        // the statement is a separate step, and the count after the loop is 0 only because each
        // pass does this.
        esql_release_memory(described, ESQL_MEMORY_DESCRIPTOR);
        esql_free("s");
    }
    EXPECT_EQ(esql::inventory().descriptors_not_released, 0);
    esql_prepare("s", "select a, b from t");
    EsqlDescriptor* kept = esql_describe("s");
    EXPECT_EQ(esql::inventory().descriptors_not_released, 1);
    esql_release_memory(kept, ESQL_MEMORY_DESCRIPTOR);
    // The repeated release is deliberate: it must be recorded as one violation. The pointer is
    // only passed on here, not read through.
    esql_release_memory(kept, ESQL_MEMORY_DESCRIPTOR);
    EXPECT_EQ(take_violations().size(), 1u);
}

// One prepared update is executed in three states of its cursor: not open, open but before its
// first row, and on a row. Only the last one succeeds.
TEST_F(StatementsTest, PositionedUpdateNeedsItsCursorOnARow) {
    query("select k from t for update", {column("k", Kind::Int4)}, {{Value::of_int(7)}});
    sim::Reply update;
    update.rows_affected = 1;
    rule("update t set k = 8 where current of qs1", update);
    connect_to("stores");
    // This prepare comes before qs1 is declared. The cursor name is looked up at each execution,
    // so the same statement works later without being prepared again.
    esql_prepare("upd", "update t set k = 8 where current of qs1");
    esql_execute("upd", nullptr);
    EXPECT_EQ(esql_sqlca.sqlcode, ESQL_ERR_CURSOR_NOT_OPEN);
    esql_prepare("sel", "select k from t for update");
    esql_declare("qs1", "sel", 0);
    esql_open("qs1", nullptr);
    // Opening places the cursor before the first row, so there is no current row to update until
    // the fetch below.
    esql_execute("upd", nullptr);
    EXPECT_EQ(esql_sqlca.sqlcode, ESQL_ERR_NOT_ON_ROW);
    int32_t k = 0;
    std::vector<EsqlItem> items{item(ESQL_C_LONG, 4, &k)};
    const EsqlDescriptor out = descriptor(items);
    esql_fetch("qs1", ESQL_FETCH_NEXT, &out);
    esql_execute("upd", nullptr);
    EXPECT_EQ(esql_sqlca.sqlcode, 0);
    EXPECT_EQ(esql_sqlca.sqlerrd[2], 1);
}

TEST_F(StatementsTest, SingletonsAndStaticCursors) {
    // One string serves both the rule and the call, which keeps its blanks and quotes identical in
    // the two places.
    const std::string version = " select owner from 'informix' . systables where tabname = ' VERSION'";
    query(version, {column("owner", Kind::FixedText, 8)}, {{Value::of_text("6.00")}});
    query(" select tabid from 'informix' . systables where tabname = 'qscattbl' and owner = 'informix'",
          {column("tabid", Kind::Int4)}, {});
    query(" select tabname from 'informix' . systables where tabid > ?", {column("tabname", Kind::FixedText, 18)},
          {{Value::of_text("systables")}, {Value::of_text("syscolumns")}});
    connect_to("stores");

    // The column is 8 characters wide, so the 9 bytes take "6.00", four blanks and the terminator.
    char owner[9];
    std::vector<EsqlItem> out_items{item(ESQL_C_CHAR, sizeof owner, owner)};
    const EsqlDescriptor out = descriptor(out_items);
    esql_select_into(version.c_str(), nullptr, &out);
    EXPECT_EQ(esql_sqlca.sqlcode, 0);
    EXPECT_STREQ(owner, "6.00    ");
    // The output item is a character field although tabid is an integer. With no row there is
    // nothing to convert, and the outcome is plain not found.
    esql_select_into(" select tabid from 'informix' . systables where tabname = 'qscattbl' and owner = 'informix'",
                     nullptr, &out);
    EXPECT_EQ(esql_sqlca.sqlcode, ESQL_NOT_FOUND);
    // A singleton over two rows is a script mistake, not its first row.
    std::memset(owner, '#', sizeof owner);
    esql_select_into(" select tabname from 'informix' . systables where tabid > ?", nullptr, &out);
    EXPECT_EQ(esql_sqlca.sqlcode, ESQL_ERR_MANY_ROWS);
    EXPECT_EQ(owner[0], '#');
    EXPECT_EQ(take_violations().size(), 1u);

    int32_t tabid = 99;
    // The value for the question mark is supplied when the cursor is opened, not when it is
    // declared.
    std::vector<EsqlItem> in_items{item(ESQL_C_LONG, 4, &tabid)};
    const EsqlDescriptor in = descriptor(in_items);
    char name[19];
    std::vector<EsqlItem> name_items{item(ESQL_C_CHAR, sizeof name, name)};
    const EsqlDescriptor names = descriptor(name_items);
    // The cursor takes its text directly, without a prepared statement. There is no statement name
    // to free afterwards, only the cursor.
    esql_declare_static("dbinfocursor", " select tabname from 'informix' . systables where tabid > ?");
    esql_open("dbinfocursor", &in);
    std::vector<std::string> fetched;
    // The fetch in the loop head runs before the first test of sqlcode, so an empty result would
    // add nothing. The loop also ends on an error, which is why the code is compared with
    // ESQL_NOT_FOUND afterwards.
    for (esql_fetch("dbinfocursor", ESQL_FETCH_NEXT, &names); esql_sqlca.sqlcode == 0;
         esql_fetch("dbinfocursor", ESQL_FETCH_NEXT, &names))
        fetched.push_back(name);
    EXPECT_EQ(esql_sqlca.sqlcode, ESQL_NOT_FOUND);
    // Values arrive padded to the column width of 18: "systables" has 9 characters and gets 9
    // blanks.
    EXPECT_EQ(fetched, (std::vector<std::string>{"systables         ", "syscolumns        "}));
    EXPECT_EQ(server_.executions().back()[0].value.integer, 99);
    esql_close("dbinfocursor");
    esql_free("dbinfocursor");
}

TEST_F(StatementsTest, DescriptorWithoutItemsIsRefused) {
    query("select n from t", {column("n", Kind::Int4)}, {{Value::of_int(1)}});
    rule("delete from t where n = ?", {});
    connect_to("stores");
    EsqlDescriptor empty;
    std::memset(&empty, 0, sizeof empty);
    // The descriptor claims one item while its item pointer is null. It is tried as output, as
    // input, and as the input of DATABASE, and each use counts as one violation.
    empty.count = 1;
    esql_select_into("select n from t", nullptr, &empty);
    EXPECT_EQ(esql_sqlca.sqlcode, ESQL_ERR_BAD_ITEM);
    esql_execute_static("delete from t where n = ?", &empty);
    EXPECT_EQ(server_.executions().size(), 1u);  // only the DATABASE's: no input was read
    // DATABASE takes its name as input and goes through a prepare of its own, so the check on the
    // descriptor has to hold on this path too.
    esql_prepare("db_id_", "database ?");
    esql_execute("db_id_", &empty);
    EXPECT_EQ(esql_sqlca.sqlcode, ESQL_ERR_BAD_ITEM);
    esql_free("db_id_");
    EXPECT_EQ(take_violations().size(), 3u);
}

TEST_F(StatementsTest, RowWiderThanItsColumnsIsFetchedByItsColumns) {
    // The row carries two values but the result declares one column, and the column list decides
    // how many are delivered.
    query("select n from wide", {column("n", Kind::Int4)}, {{Value::of_int(1), Value::of_int(2)}});
    connect_to("stores");
    // The second variable starts at -1, a value the row does not contain, so any write to it would
    // show.
    int32_t n = 0, extra = -1;
    std::vector<EsqlItem> items{item(ESQL_C_LONG, 4, &n), item(ESQL_C_LONG, 4, &extra)};
    const EsqlDescriptor out = descriptor(items);
    esql_select_into("select n from wide", nullptr, &out);
    EXPECT_EQ(esql_sqlca.sqlcode, 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(extra, -1);
    EXPECT_EQ(take_violations().size(), 1u);  // more items than the result has columns
}

TEST_F(StatementsTest, ScriptedFaultsAndFetchErrors) {
    sim::Rule rows = sim::query_rule("select n from t", {column("n", Kind::Int4)},
                                     {{Value::of_int(1)}, {Value::of_int(2)}});
    // One row is delivered before the error. The first fetch gives row 1, and the second fails
    // with -244 instead of giving row 2.
    rows.reply.results[0].fetch_error_after = 1;
    rows.reply.results[0].fetch_error = sim::Error{-244, "Could not do a physical-order read."};
    rows.reply.results[0].fetch_error.secondary = -107;
    server_.add_rule(rows);
    // The fault is tied to the second call of esql_free. Another FREE before the cursor's would
    // move it to a different call and break the expectations below.
    server_.add_fault({"esql_free", 2, false, sim::Error{-1811, "free failed"}});
    connect_to("stores");  // its FREE of db_id_ is the first
    esql_prepare("s", "select n from t");
    esql_declare("c", "s", 0);
    esql_open("c", nullptr);
    int32_t n = 0;
    std::vector<EsqlItem> items{item(ESQL_C_LONG, 4, &n)};
    const EsqlDescriptor out = descriptor(items);
    esql_fetch("c", ESQL_FETCH_NEXT, &out);
    EXPECT_EQ(esql_sqlca.sqlcode, 0);
    esql_fetch("c", ESQL_FETCH_NEXT, &out);
    EXPECT_EQ(esql_sqlca.sqlcode, -244);
    EXPECT_EQ(esql_sqlca.sqlerrd[1], -107);
    esql_close("c");
    esql_free("c");
    EXPECT_EQ(esql_sqlca.sqlcode, -1811);
    // The count of 2 is the cursor and its statement s, which this test has not freed.
    EXPECT_EQ(esql::inventory().statements_not_freed, 2);  // the fault left the cursor
    // The fault strikes once, so the same FREE now succeeds.
    esql_free("c");
    EXPECT_EQ(esql_sqlca.sqlcode, 0);
    // The call log starts counting at 0, so index 1 is the second call, the one that failed.
    EXPECT_EQ(calls("esql_free")[1], "c, fault");
}

// The same script runs with the switch off and on. By default a cursor stays open across COMMIT,
// and with the switch on the count drops to 0.
TEST_F(StatementsTest, TransactionEndClosesCursorsOnlyWhenSwitched) {
    query("select n from t", {column("n", Kind::Int4)}, {{Value::of_int(1)}});
    for (bool closes : {false, true}) {
        SCOPED_TRACE(closes);
        // The first pass ends with its cursor still open. Without the reset it would still be
        // counted in the second pass, where 0 is expected.
        esql::reset();
        esql::Fidelity fidelity;
        fidelity.transaction_end_closes_cursors = closes;
        esql::set_fidelity(fidelity);
        connect_to("stores");
        esql_begin_work();
        esql_prepare("s", "select n from t");
        esql_declare("c", "s", 0);
        esql_open("c", nullptr);
        esql_commit_work();
        EXPECT_EQ(esql_sqlca.sqlcode, 0);
        EXPECT_EQ(esql::inventory().open_cursors, closes ? 0 : 1);
    }
}

TEST_F(StatementsTest, DatabaseNamesAndTheirOverflow) {
    connect_to("stores");
    struct Case {
        int32_t maximum, area_size;
        int32_t status, count;
    };
    // The server lists four names. A maximum of 2 runs out of array entries. An area of 13 bytes
    // runs out of room: "plain" takes 6 bytes with its terminator and "stores" takes 7, which
    // fills it exactly and leaves nothing for a third. On overflow the count is the number of
    // names stored, not the number available.
    const Case cases[] = {{100, 1900, 0, 4}, {2, 1900, ESQL_ERR_NAMES_OVERFLOW, 2}, {100, 13, ESQL_ERR_NAMES_OVERFLOW, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.maximum) + " " + std::to_string(c.area_size));
        char* names[100] = {};
        char area[1900];
        // Starting at -1 shows that the routine sets the count itself, on overflow as well as on
        // success.
        int32_t count = -1;
        EXPECT_EQ(esql_database_names(names, c.maximum, &count, area, c.area_size), c.status);
        EXPECT_EQ(esql_sqlca.sqlcode, c.status);
        // The names are compared only if the count is right, since an entry that was not filled is
        // still null here.
        ASSERT_EQ(count, c.count);
        EXPECT_STREQ(names[0], "plain");
        EXPECT_STREQ(names[1], "stores");
    }
    // No array or no area to fill is refused, not written through.
    char* names[100];
    char area[1900];
    int32_t count = -1;
    EXPECT_EQ(esql_database_names(nullptr, 100, &count, area, sizeof area), ESQL_ERR_BAD_VALUE);
    // A refused call still sets the count, so a caller that ignores the status finds 0 names and
    // not a stale number.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(esql_database_names(names, 100, &count, nullptr, sizeof area), ESQL_ERR_BAD_VALUE);
    EXPECT_EQ(esql_sqlca.sqlcode, ESQL_ERR_BAD_VALUE);
    EXPECT_EQ(take_violations().size(), 2u);
}

}  // namespace
}  // namespace esql_test
