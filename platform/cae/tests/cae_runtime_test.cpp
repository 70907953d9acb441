// The runtime requests: the checks of a call and its SQLCA, sections and
// cursors, the transaction calls, positioned statements and the protocol.
#include <functional>
#include <set>

#include "platform/cae/tests/cae_test_support.h"

namespace cae_test {
namespace {

using RuntimeTest = CaeTest;

// The text has no parameter markers, so an OPEN of it takes no input variables; the protocol cases
// below count on "0 markers".
const char* const kTables = "SELECT NAME FROM SYSIBM.SYSTABLES";

// One text column of 18 characters, which is why the fetch buffers in these tests are 19 bytes:
// the value plus its NUL.
std::vector<sim::Column> name_column() { return {sim::column("NAME", sim::Kind::Text, 18)}; }

// Each case describes SAMPLEDB anew, resets the runtime, signs on unless the case is about having
// no database, and sends one PREPARE. The code, the SQLSTATE and the message tokens are all
// compared, so a refusal for the wrong reason fails too.
TEST_F(RuntimeTest, CallChecksDatabasePackageTokenAndSection) {
    struct Case {
        const char* what;
        bool signed_on;
        std::vector<std::string> unbound;
        std::map<std::string, std::string> tokens;
        int package;
        uint16_t section;
        int32_t sqlcode;
        const char* sqlstate;
        const char* sqlerrmc;
    };
    // Tokens in SQLERRMC are separated by the byte 0xFF, so section 19 of QSIBM2 gives "QSIBM2",
    // 0xFF, "19". The literal is split after \xFF because a hex escape takes every hex digit that
    // follows, and the digits of "19" would become part of it. A section error carries a SQLSTATE
    // of five blanks.
    const Case cases[] = {
        {"no database", false, {}, {}, 2, 1, CAE_ERR_NO_DATABASE, "08003", ""},
        {"package not bound", true, {"QSIBM2"}, {}, 2, 1, CAE_ERR_PACKAGE_NOT_FOUND, "51002", "QSR500.QSIBM2"},
        {"other token bound", true, {}, {{"QSIBM2", "NEWTOKEN"}}, 2, 1, CAE_ERR_TOKEN_MISMATCH, "51003",
         "QSIBM2\xFFQSq2Tk0B\xFFNEWTOKEN"},
        {"another package unbound", true, {"QSIBM3"}, {}, 2, 1, 0, "00000", ""},
        {"no such section", true, {}, {}, 2, 19, CAE_ERR_SECTION, "     ", "QSIBM2\xFF" "19"},
        {"section 0 of QSIBM2", true, {}, {}, 2, 0, CAE_ERR_SECTION, "     ", "QSIBM2\xFF" "0"},
    };
    // Scripted once before the loop: the answer has to outlast the resets, since the case with
    // another package unbound gets as far as a successful PREPARE.
    query(kTables, name_column(), {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::ClientDatabase database;
        database.name = "SAMPLEDB";
        database.unbound = c.unbound;
        database.package_tokens = c.tokens;
        server_.add_client_database(database);
        cae::reset();
        // Without the sign-on the freshly reset runtime has no database in use, which is what the
        // first case needs.
        if (c.signed_on) {
            ASSERT_EQ(sign_on(), 0);
        }
        EXPECT_EQ(prepare(c.package, c.section, kTables), c.sqlcode);
        EXPECT_EQ(sqlstate(sqlca_), c.sqlstate);
        EXPECT_EQ(sqlerrmc(sqlca_), c.sqlerrmc);
    }
}

// The request is spelled out call by call because the prepare() helper takes only a package
// number, while here the creator inside the program id has to differ.
TEST_F(RuntimeTest, PackageOfAnotherCreatorIsNotFound) {
    ASSERT_EQ(sign_on(), 0);
    CaeProgramId id = program_id(2);
    // Exactly eight bytes are copied, padded with blanks and without a NUL. The token expected
    // below shows the name with the blanks removed.
    std::memcpy(id.creator, "OTHER   ", 8);
    cae_rt_start(reinterpret_cast<const char*>(&id), nullptr, &sqlca_);
    cae_rt_set_text(static_cast<uint16_t>(std::strlen(kTables)), kTables, nullptr);
    cae_rt_call(CAE_CALL_PREPARE, 1, CAE_DESCRIPTOR_NONE, CAE_DESCRIPTOR_NONE, nullptr);
    cae_rt_stop(nullptr);
    EXPECT_EQ(sqlca_.sqlcode, CAE_ERR_PACKAGE_NOT_FOUND);
    EXPECT_EQ(sqlerrmc(sqlca_), "OTHER.QSIBM2");
    // The refusal comes before the server is asked, so its statement list stays empty.
    EXPECT_EQ(server_.statements(), std::vector<std::string>{});
}

TEST_F(RuntimeTest, CursorRunsThroughItsSection) {
    ASSERT_EQ(sign_on(), 0);
    query(kTables, name_column(), {{sim::Value::of_text("T1")}, {sim::Value::of_text("T2")}});
    ASSERT_EQ(prepare(2, 1, kTables), 0);
    char name[19];
    // Starts at a value other than 0, so the check after each fetch proves that the runtime wrote
    // the indicator.
    int16_t indicator = 7;
    const std::vector<Var> out{{CAE_SQL_NTS, 19, name, &indicator}};
    ASSERT_EQ(open(2, 1), 0);
    for (const char* expected : {"T1", "T2"}) {
        EXPECT_EQ(fetch(2, 1, out), 0);
        EXPECT_STREQ(name, expected);
        EXPECT_EQ(indicator, 0);
    }
    // The end of the rows is an answer and not a close: the cursor can be fetched again with the
    // same result, and only CLOSE ends it.
    EXPECT_EQ(fetch(2, 1, out), CAE_NOT_FOUND);
    EXPECT_EQ(sqlstate(sqlca_), "02000");
    EXPECT_EQ(fetch(2, 1, out), CAE_NOT_FOUND) << "the cursor stays open after 100";
    EXPECT_EQ(close(2, 1), 0);
    // After the close both another CLOSE and a FETCH are refused, although the section still holds
    // its prepared statement, as the OPEN below shows.
    EXPECT_EQ(close(2, 1), CAE_ERR_CURSOR_NOT_OPEN);
    EXPECT_EQ(fetch(2, 1, out), CAE_ERR_CURSOR_NOT_OPEN);
    // A second OPEN asks the server again.
    ASSERT_EQ(open(2, 1), 0);
    EXPECT_EQ(close(2, 1), 0);
    // One PREPARE and two OPENs give two entries: a query counts as a statement at the server when
    // it is opened, not when it is prepared.
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{kTables, kTables}));
    const std::vector<std::string> fetches = calls("4 fetch");
    // Five fetches: T1, T2, two that find no row, and the one on the closed cursor. A refused
    // fetch is journaled like the others.
    ASSERT_EQ(fetches.size(), 5u);
    EXPECT_EQ(fetches[0], "QSIBM2 s1, d2(stmt 1: 460/19 ind), row 1 -> 00000");
    EXPECT_EQ(calls("4 prepare").front(), "QSIBM2 s1, text \"" + std::string(kTables) + "\" -> 00000");
}

// Only cae_rt_call reports into the SQLCA. The calls that merely describe a request (start, text,
// descriptor, variable, stop) must leave the fields as they were, because a program may read the
// row count of its last statement after them.
TEST_F(RuntimeTest, SettingsLeaveTheSqlcaAlone) {
    ASSERT_EQ(sign_on(), 0);
    sim::Reply reply;
    reply.rows_affected = 4;
    rule("DELETE FROM T", reply);
    ASSERT_EQ(prepare(4, 7, "DELETE FROM T"), 0);
    ASSERT_EQ(execute(4, 7), 0);
    ASSERT_EQ(sqlca_.sqlerrd[2], 4);
    // A marker that none of the calls below would set. If it is still there after the stop, no
    // setting call wrote or cleared the code.
    sqlca_.sqlcode = -5;
    const CaeProgramId id = program_id(4);
    cae_rt_start(reinterpret_cast<const char*>(&id), nullptr, &sqlca_);
    cae_rt_set_text(3, "ABC", nullptr);
    cae_rt_alloc_descriptor(1, 1, 0, nullptr);
    char value[9] = "X";
    cae_rt_set_variable(1, 0, CAE_SQL_NTS, 9, value, nullptr, nullptr);
    cae_rt_stop(nullptr);
    EXPECT_EQ(sqlca_.sqlcode, -5);
    EXPECT_EQ(sqlca_.sqlerrd[2], 4) << "rows stay readable in a later command";
    // A real call does rewrite the SQLCA: the commit puts the count back from 4 to 0.
    EXPECT_EQ(commit(), 0);
    EXPECT_EQ(sqlca_.sqlerrd[2], 0);
}

// With a null SQLCA there is no code to check, so the journal is the evidence that both requests
// ran and that the DELETE counted 4 rows.
TEST_F(RuntimeTest, RequestWithoutAnSqlcaStillRunsAndIsJournaled) {
    ASSERT_EQ(sign_on(), 0);
    sim::Reply reply;
    reply.rows_affected = 4;
    rule("DELETE FROM T", reply);
    const CaeProgramId id = program_id(4);
    for (uint16_t call : {CAE_CALL_PREPARE, CAE_CALL_EXECUTE}) {
        cae_rt_start(reinterpret_cast<const char*>(&id), nullptr, nullptr);
        // The length is passed separately and counts the 13 characters of the text without its
        // NUL.
        cae_rt_set_text(13, "DELETE FROM T", nullptr);
        cae_rt_call(call, 7, CAE_DESCRIPTOR_NONE, CAE_DESCRIPTOR_NONE, nullptr);
        cae_rt_stop(nullptr);
    }
    EXPECT_EQ(calls("4 execute"), std::vector<std::string>{"QSIBM4 s7, text \"DELETE FROM T\" -> 00000, rows 4"});
}

// Each of three texts fails at another step with the same error: parse_error answers the PREPARE,
// error answers the OPEN, and fetch_error answers a FETCH. What stays usable afterwards differs
// from step to step.
TEST_F(RuntimeTest, ScriptedErrorsAtEachStep) {
    ASSERT_EQ(sign_on(), 0);
    const sim::Error refusal = error(-551, "42501", {"QSUSER", "SELECT", "T"});
    sim::Reply refused_at_prepare;
    refused_at_prepare.parse_error = refusal;
    rule("SELECT 1 FROM A", refused_at_prepare);
    sim::Reply refused_at_open;
    refused_at_open.error = refusal;
    refused_at_open.results.push_back(result(name_column(), {}));
    rule("SELECT 1 FROM B", refused_at_open);
    sim::Reply refused_at_fetch;
    sim::ResultSet rows = result(name_column(), {{sim::Value::of_text("x")}, {sim::Value::of_text("y")}});
    // One row is delivered before the error, so the first fetch below gives 0 and the second gives
    // -551, although two rows are scripted.
    rows.fetch_error_after = 1;
    rows.fetch_error = refusal;
    refused_at_fetch.results.push_back(rows);
    rule("SELECT 1 FROM C", refused_at_fetch);
    char name[19];
    const std::vector<Var> out{{CAE_SQL_NTS, 19, name}};

    EXPECT_EQ(prepare(4, 7, "SELECT 1 FROM A"), -551);
    EXPECT_EQ(sqlstate(sqlca_), "42501");
    EXPECT_EQ(sqlerrmc(sqlca_), "QSUSER\xFFSELECT\xFFT");
    EXPECT_EQ(open(4, 7), CAE_ERR_NOT_PREPARED) << "a refused PREPARE leaves no statement";
    // Opening a section without a statement also counts as a violation by the caller. It is taken
    // here, and exactly one is expected for the three calls above.
    EXPECT_EQ(take_violations().size(), 1u);

    ASSERT_EQ(prepare(4, 8, "SELECT 1 FROM B"), 0);
    EXPECT_EQ(open(4, 8), -551);
    // A refused OPEN leaves the cursor closed, so there is nothing to close.
    EXPECT_EQ(close(4, 8), CAE_ERR_CURSOR_NOT_OPEN);

    ASSERT_EQ(prepare(4, 9, "SELECT 1 FROM C"), 0);
    ASSERT_EQ(open(4, 9), 0);
    EXPECT_EQ(fetch(4, 9, out), 0);
    EXPECT_EQ(fetch(4, 9, out), -551);
    // An error in a FETCH leaves the cursor open, unlike one in an OPEN, so the program still has
    // to close it.
    EXPECT_EQ(close(4, 9), 0);

    // The fault is tied to the journal name of the call, so it hits the DESCRIBE whatever the
    // statement is. The error has no SQLSTATE, and the journal line checked below therefore ends
    // in five blanks.
    server_.add_fault({"4 describe", 1, false, error(-904)});
    CaeSqlda sqlda{};
    sqlda.sqln = CAE_SQLDA_MAX_VARS;
    EXPECT_EQ(run(4, CAE_CALL_DESCRIBE, 9, nullptr, {}, nullptr, &sqlda), -904);
    EXPECT_EQ(calls("4 describe").front(), "QSIBM4 s9, fault ->      ");
}

// What a section accepts depends first on its kind, then on the statement prepared into it. The
// table covers the kinds; the calls after the loop cover the statements.
TEST_F(RuntimeTest, SectionKindsRefuseOtherCalls) {
    ASSERT_EQ(sign_on(), 0);
    sim::Reply updated;
    updated.rows_affected = 2;
    updated.warnings = "4";
    rule("UPDATE T SET A = 1", updated);
    query(kTables, name_column(), {});
    struct Case {
        const char* what;
        int package;
        uint16_t call;
        uint16_t section;
        const char* text;
        int32_t sqlcode;
    };
    // The order matters: the one accepted case stands last, because the row count and the warnings
    // checked after the loop are read from the SQLCA it leaves behind.
    const Case cases[] = {
        {"COMMIT outside section 0", 4, CAE_CALL_COMMIT, 7, nullptr, CAE_ERR_WRONG_KIND},
        {"PREPARE into the transaction section", 1, CAE_CALL_PREPARE, 0, kTables, CAE_ERR_WRONG_KIND},
        {"EXECUTE IMMEDIATE outside its section", 3, CAE_CALL_EXECUTE_IMMEDIATE, 1, "UPDATE T SET A = 1",
         CAE_ERR_WRONG_KIND},
        {"EXECUTE of a catalog cursor", 2, CAE_CALL_EXECUTE, 1, nullptr, CAE_ERR_WRONG_KIND},
        {"OPEN of the positioned statement section", 4, CAE_CALL_OPEN, 1, nullptr, CAE_ERR_WRONG_KIND},
        {"EXECUTE IMMEDIATE counts rows", 3, CAE_CALL_EXECUTE_IMMEDIATE, 2, "UPDATE T SET A = 1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.package, c.call, c.section, c.text), c.sqlcode);
    }
    EXPECT_EQ(sqlca_.sqlerrd[2], 2);
    // The scripted warning "4" sets SQLWARN4, and SQLWARN0 is set along with it as the sign that
    // there is some warning: positions 0 and 4 of the eleven hold W.
    EXPECT_EQ(std::string(sqlca_.sqlwarn, 11), "W   W      ");
    // A non-query refuses OPEN, a query refuses EXECUTE.
    ASSERT_EQ(prepare(4, 7, "UPDATE T SET A = 1"), 0);
    EXPECT_EQ(open(4, 7), CAE_ERR_NOT_QUERY);
    ASSERT_EQ(prepare(4, 8, kTables), 0);
    EXPECT_EQ(execute(4, 8), CAE_ERR_QUERY);
    EXPECT_EQ(execute(4, 9), CAE_ERR_NOT_PREPARED);
    // The list covers the whole test: calls refused for the kind of section or statement add no
    // violation; only the EXECUTE of the empty section does.
    EXPECT_EQ(take_violations(),
              std::vector<std::string>{"QSIBM4 section 9 has no prepared statement"});
}

TEST_F(RuntimeTest, CommitKeepsHeldCursorsAndRollbackClosesAll) {
    ASSERT_EQ(sign_on(), 0);
    query(kTables, name_column(), {{sim::Value::of_text("T1")}});
    struct Case {
        const char* what;
        bool commit;
        bool commit_closes_held;
        std::set<std::pair<std::string, int>> hold_toggled;
        std::vector<std::string> open_after;  // "package/section"
    };
    // Four cursors are opened each time: QSIBM4/2, QSIBM4/7, QSIBM2/1 and QSIBM5/1. A plain commit
    // keeps the first two. With the hold of QSIBM4/7 and QSIBM2/1 toggled, the former loses it and
    // the latter gains it, which leaves QSIBM2/1 and QSIBM4/2. A rollback keeps none.
    const Case cases[] = {
        {"commit", true, false, {}, {"QSIBM4/2", "QSIBM4/7"}},
        {"commit closing held ones", true, true, {}, {}},
        {"hold changed per section", true, false, {{"QSIBM4", 7}, {"QSIBM2", 1}}, {"QSIBM2/1", "QSIBM4/2"}},
        {"rollback", false, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cae::Fidelity fidelity;
        fidelity.commit_closes_held = c.commit_closes_held;
        fidelity.hold_toggled = c.hold_toggled;
        cae::set_fidelity(fidelity);
        for (const auto& [package, section] : {std::pair{4, 2}, {4, 7}, {2, 1}, {5, 1}}) {
            ASSERT_EQ(prepare(package, static_cast<uint16_t>(section), kTables), 0);
            ASSERT_EQ(open(package, static_cast<uint16_t>(section)), 0);
        }
        EXPECT_EQ(c.commit ? commit() : rollback(), 0);
        std::vector<std::string> open_after;
        // The sections are listed by package and not in the order they were opened: QSIBM2/1 is
        // expected before QSIBM4/2 although it was opened after it.
        for (const cae::SectionState& s : cae::sections()) {
            EXPECT_EQ(s.text, kTables) << "prepared statements survive";
            if (s.open) open_after.push_back(s.package + "/" + std::to_string(s.section));
        }
        EXPECT_EQ(open_after, c.open_after);
        // In "QSIBM4/2" the package digit is at index 5 and the section starts at index 7. The
        // cursors that were kept have to be closed, because the next case prepares into the same
        // sections and a PREPARE into an open cursor is a violation.
        for (const std::string& held : open_after)
            EXPECT_EQ(close(held[5] - '0', static_cast<uint16_t>(std::stoi(held.substr(7)))), 0);
    }
}

// The same probe is scripted twice. The rule with a row applies only while the CREATE TABLE named
// in its "after" is in effect; otherwise the empty result answers. The probe so finds nothing,
// then one row, then nothing again once the rollback has undone the CREATE.
TEST_F(RuntimeTest, RollbackUndoesTheEffectsOfStatements) {
    ASSERT_EQ(sign_on(), 0);
    const char* probe = "SELECT 1 FROM SYSIBM.SYSTABLES WHERE NAME = 'QSCATTBL'";
    sim::Rule found = sim::query_rule(probe, {sim::column("X", sim::Kind::Integer)}, {{sim::Value::of_int(1)}});
    found.after = "CREATE TABLE QSCATTBL (A INT)";
    server_.add_rule(found);
    query(probe, {sim::column("X", sim::Kind::Integer)}, {});
    rule("CREATE TABLE QSCATTBL (A INT)", {});
    int32_t x = 0;
    const std::vector<Var> out{{CAE_SQL_INTEGER, 4, &x}};
    // Runs one complete cursor cycle and closes it before returning, so the next call may prepare
    // into section 1 again.
    auto rows_found = [&] {
        EXPECT_EQ(prepare(3, 1, probe), 0);
        EXPECT_EQ(open(3, 1), 0);
        const bool row = fetch(3, 1, out) == 0;
        EXPECT_EQ(close(3, 1), 0);
        return row;
    };
    EXPECT_FALSE(rows_found());
    ASSERT_EQ(run(3, CAE_CALL_EXECUTE_IMMEDIATE, 2, "CREATE TABLE QSCATTBL (A INT)"), 0);
    EXPECT_TRUE(cae::inventory().uncommitted_work);
    EXPECT_TRUE(rows_found());
    EXPECT_EQ(rollback(), 0);
    EXPECT_FALSE(cae::inventory().uncommitted_work);
    EXPECT_FALSE(rows_found());
    std::vector<std::string> seen;
    // Statements are noted as they reach a section: three prepared probes and one immediate CREATE
    // make four entries, and OPEN, FETCH and CLOSE add none.
    for (const cae::StatementSeen& st : cae::statements_seen())
        seen.push_back(st.package + "/" + std::to_string(st.section) + " " + std::to_string(st.call_type) + " " +
                       st.text);
    const std::string prepared = "QSIBM3/1 27 " + std::string(probe);
    EXPECT_EQ(seen, (std::vector<std::string>{prepared, "QSIBM3/2 23 CREATE TABLE QSCATTBL (A INT)", prepared,
                                              prepared}));
}

TEST_F(RuntimeTest, PositionedStatementWorksOnTheNamedCursorsRow) {
    ASSERT_EQ(sign_on(), 0);
    const char* select = "SELECT A FROM T FOR UPDATE";
    query(select, {sim::column("A", sim::Kind::Integer)}, {{sim::Value::of_int(10)}});
    sim::Reply updated;
    updated.rows_affected = 1;
    // The cursor name leads to a section of the same package, here section 4, as the journal line
    // below shows. The digit in the name is not the section number.
    const char* update = "UPDATE T SET A = 2 WHERE CURRENT OF CurCursor3";
    rule(update, updated);
    int32_t a = 0;
    const std::vector<Var> out{{CAE_SQL_INTEGER, 4, &a}};
    // The PREPARE succeeds while the cursor is still closed: whether it is open and on a row is
    // checked at each EXECUTE.
    ASSERT_EQ(prepare(4, 1, update), 0);
    EXPECT_EQ(execute(4, 1), CAE_ERR_CURSOR_NOT_OPEN);
    ASSERT_EQ(prepare(4, 4, select), 0);
    ASSERT_EQ(open(4, 4), 0);
    EXPECT_EQ(execute(4, 1), CAE_ERR_NOT_ON_ROW) << "before the first row";
    ASSERT_EQ(fetch(4, 4, out), 0);
    EXPECT_EQ(execute(4, 1), 0);
    EXPECT_EQ(sqlca_.sqlerrd[2], 1);
    const std::vector<std::string> executes = calls("4 execute");
    EXPECT_EQ(executes.back(), "QSIBM4 s1, text \"" + std::string(update) + "\", on row 1 of section 4 -> 00000, rows 1");
    EXPECT_EQ(fetch(4, 4, out), CAE_NOT_FOUND);
    // The cursor is still open after the last row but has no current row, so the answer differs
    // from that for a closed cursor.
    EXPECT_EQ(execute(4, 1), CAE_ERR_NOT_ON_ROW) << "after the last row";
    const char* undeclared = "UPDATE T SET A = 2 WHERE CURRENT OF CurCursor9";
    rule(undeclared, updated);
    // Replaces the statement in section 1. An unknown cursor name also passes the PREPARE and is
    // reported at the EXECUTE, with the name as the token.
    ASSERT_EQ(prepare(4, 1, undeclared), 0);
    EXPECT_EQ(execute(4, 1), CAE_ERR_CURSOR_NOT_OPEN) << "a cursor no section declares";
    EXPECT_EQ(sqlerrmc(sqlca_), "CurCursor9");
    EXPECT_EQ(close(4, 4), 0);
}

TEST_F(RuntimeTest, ProtocolFaultsAreViolations) {
    ASSERT_EQ(sign_on(), 0);
    query(kTables, name_column(), {{sim::Value::of_text("T1")}});
    const CaeProgramId id = program_id(2);
    struct Case {
        const char* what;
        std::function<void()> calls;
        std::string violation;
    };
    char name[19];
    // Each case makes exactly one mistake and must leave no request started, since the next case
    // begins its own. Two starts are ended by a single stop, so they don't nest.
    const std::vector<Case> cases = {
        {"call outside a request", [] { cae_rt_call(CAE_CALL_CLOSE, 1, 0, 0, nullptr); }, "call outside a started request"},
        {"stop outside a request", [] { cae_rt_stop(nullptr); }, "stop outside a started request"},
        {"start inside a request",
         [&] {
             cae_rt_start(reinterpret_cast<const char*>(&id), nullptr, &sqlca_);
             cae_rt_start(reinterpret_cast<const char*>(&id), nullptr, &sqlca_);
             cae_rt_stop(nullptr);
         },
         "start inside a started request"},
        {"variable beyond the count",
         [&] {
             cae_rt_start(reinterpret_cast<const char*>(&id), nullptr, &sqlca_);
             cae_rt_alloc_descriptor(2, 1, 0, nullptr);
             // Variables are numbered from 0, so in a descriptor allocated for one variable the
             // number 1 is already past the end.
             cae_rt_set_variable(2, 1, CAE_SQL_NTS, 19, name, nullptr, nullptr);
             cae_rt_stop(nullptr);
         },
         "set variable 1 of a descriptor of 1"},
        {"descriptor not allocated",
         [&] {
             cae_rt_start(reinterpret_cast<const char*>(&id), nullptr, &sqlca_);
             // The third argument of the call names the input descriptor and the fourth the output
             // one; only descriptor 2 was never allocated in this request.
             cae_rt_call(CAE_CALL_FETCH, 1, 0, 2, nullptr);
             cae_rt_stop(nullptr);
         },
         "call names descriptor 2, which the request did not define"},
        {"open with the wrong number of inputs",
         [&] {
             cae_rt_start(reinterpret_cast<const char*>(&id), nullptr, &sqlca_);
             cae_rt_alloc_descriptor(1, 1, 0, nullptr);
             cae_rt_set_variable(1, 0, CAE_SQL_NTS, 19, name, nullptr, nullptr);
             cae_rt_call(CAE_CALL_OPEN, 1, 1, 0, nullptr);
             cae_rt_stop(nullptr);
             // Makes sure that the cursor is closed for the next case, which opens it again,
             // whatever the OPEN answered.
             close(2, 1);
         },
         "OPEN of \"" + std::string(kTables) + "\" with 1 input variables for 0 markers"},
        {"prepare into an open cursor",
         [&] {
             open(2, 1);
             prepare(2, 1, kTables);
             close(2, 1);
         },
         "PREPARE into QSIBM2 section 1, whose cursor is open"},
    };
    // The lambdas capture name by reference, so filling it after the table is built is early
    // enough: they read it when they run.
    std::strcpy(name, "T1");
    // Needed by the last two cases: OPEN has to find a statement in the section, or it would
    // report a different violation.
    ASSERT_EQ(prepare(2, 1, kTables), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.calls();
        EXPECT_EQ(take_violations(), std::vector<std::string>{c.violation});
        EXPECT_FALSE(cae::inventory().request_started);
    }
    // Taking the violations empties their list but doesn't turn back this counter, which has
    // reached one for each case.
    EXPECT_EQ(cae::inventory().protocol_faults, static_cast<int>(cases.size()));
}

TEST_F(RuntimeTest, LenientCloseAndUnmatchedStatements) {
    ASSERT_EQ(sign_on(), 0);
    cae::Fidelity fidelity;
    fidelity.lenient_close = true;
    cae::set_fidelity(fidelity);
    // Nothing was opened in this section. Without lenient_close the answer would be
    // CAE_ERR_CURSOR_NOT_OPEN.
    EXPECT_EQ(close(4, 7), 0);
    // A lenient server accepts text that no rule matches and treats it as a query without columns
    // or rows: DESCRIBE reports 0 columns and the first FETCH finds nothing.
    server_.set_lenient(true);
    ASSERT_EQ(prepare(4, 7, "select anything"), 0);
    CaeSqlda sqlda{};
    sqlda.sqln = 1;
    EXPECT_EQ(run(4, CAE_CALL_DESCRIBE, 7, nullptr, {}, nullptr, &sqlda), 0);
    EXPECT_EQ(sqlda.sqld, 0);
    ASSERT_EQ(open(4, 7), 0);
    EXPECT_EQ(run(4, CAE_CALL_FETCH, 7, nullptr, {}, nullptr, &sqlda), CAE_NOT_FOUND);
    EXPECT_EQ(close(4, 7), 0);
    EXPECT_EQ(run(3, CAE_CALL_EXECUTE_IMMEDIATE, 2, "GRANT ALL ON T TO PUBLIC"), 0);
    server_.set_lenient(false);
    // The very text that was accepted a moment ago now fails, and only this strict attempt counts
    // as a violation.
    EXPECT_EQ(run(3, CAE_CALL_EXECUTE_IMMEDIATE, 2, "GRANT ALL ON T TO PUBLIC"), -server_.unmatched_error_number);
    EXPECT_EQ(take_violations().size(), 1u);
}

}  // namespace
}  // namespace cae_test
