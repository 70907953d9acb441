// The table-security dialog (1102), driven by scripted user actions: what
// the boxes show for the privileges in the dictionary, and the exact REVOKE
// and GRANT statements that reach the server.
#include <string>
#include <vector>

#include "db/common/tests/dialog_script_support.h"
#include "db/oracle/ora_admin.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

using sim::column;
using sim::Kind;
using sim::Value;
namespace user = win16::user;

// The opening test compares the server's journal with this text by equality, so even a changed
// blank here makes it fail.
constexpr const char kUserTables[] =
    "SELECT OWNER, TABLE_NAME, TABLE_TYPE FROM SYS.ALL_CATALOG WHERE OWNER <> 'SYS' AND TABLE_TYPE IN ('TABLE','VIEW')";
// The doubled blanks after AND and WHERE are part of the expected statement. Tidying them would
// break the comparison with the journal.
constexpr const char kUserSynonyms[] =
    "SELECT S.OWNER, S.SYNONYM_NAME FROM SYS.ALL_SYNONYMS S, SYS.ALL_OBJECTS O WHERE (S.TABLE_OWNER <> 'SYS' AND  "
    "O.OBJECT_NAME = S.TABLE_NAME AND  O.OWNER = S.TABLE_OWNER AND  O.OBJECT_TYPE IN ('VIEW','TABLE')) UNION SELECT "
    "Q.OWNER, Q.SYNONYM_NAME FROM SYS.ALL_SYNONYMS Q WHERE (Q.TABLE_OWNER <> 'SYS' AND  Q.DB_LINK IS NOT NULL)";
constexpr const char kUsersQuery[] = "SELECT USERNAME FROM SYS.ALL_USERS";
// Begins with a blank and AND because it is appended to a finished WHERE condition. A user who
// holds all seven of these, directly or through PUBLIC, sees box 1008 ticked.
constexpr const char kPrivilegeCondition[] =
    " AND PRIVILEGE IN ('ALTER','DELETE','INDEX','INSERT','REFERENCES','SELECT','UPDATE')";

// The owner is the first argument although the table is tested first in the text. Names are pasted
// in as given, so a caller with a single quote in a name would have to double it beforehand.
std::string columns_query(const std::string& owner, const std::string& table) {
    return "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH,  DATA_PRECISION,  DATA_SCALE, NULLABLE, COLUMN_ID, DATA_DEFAULT "
           "FROM SYS.ALL_TAB_COLUMNS WHERE TABLE_NAME = '" +
           table + "' AND OWNER = '" + owner + "' ORDER BY COLUMN_ID";
}
// The first read tried for a grantee's table privileges. The same text serves as the rule that
// answers the read and as the expected journal entry, so both change together.
std::string dba_privileges(const std::string& owner, const std::string& grantee, const std::string& table) {
    return "SELECT PRIVILEGE FROM SYS.DBA_TAB_PRIVS WHERE  OWNER = '" + owner + "' AND GRANTEE = '" + grantee +
           "' AND TABLE_NAME = '" + table + "'" + kPrivilegeCondition;
}
// The read that follows when dba_privileges is refused with error 942. It takes the same
// arguments, but here the owner is matched by TABLE_SCHEMA and comes after the table.
std::string all_privileges(const std::string& owner, const std::string& grantee, const std::string& table) {
    return "SELECT PRIVILEGE FROM SYS.ALL_TAB_PRIVS WHERE  GRANTEE = '" + grantee + "' AND TABLE_NAME = '" + table +
           "' AND TABLE_SCHEMA = '" + owner + "'" + kPrivilegeCondition;
}
// Lists the columns on which a grantee holds a column privilege. The text has no condition on the
// privilege, so kPrivilegeCondition is not appended.
std::string dba_columns(const std::string& owner, const std::string& grantee, const std::string& table) {
    return "SELECT COLUMN_NAME FROM SYS.DBA_COL_PRIVS  WHERE OWNER = '" + owner + "' AND GRANTEE = '" + grantee +
           "' AND TABLE_NAME = '" + table + "'";
}
// The counterpart of all_privileges for columns, again with the owner matched last through
// TABLE_SCHEMA.
std::string all_columns(const std::string& owner, const std::string& grantee, const std::string& table) {
    return "SELECT COLUMN_NAME FROM SYS.ALL_COL_PRIVS  WHERE  GRANTEE = '" + grantee + "' AND TABLE_NAME = '" + table +
           "' AND TABLE_SCHEMA = '" + owner + "'";
}

// Turns each text into a row of one column. An empty vector gives no rows, which is how a test
// says that a grantee holds nothing.
std::vector<sim::Row> text_rows(const std::vector<std::string>& texts) {
    std::vector<sim::Row> rows;
    for (const std::string& t : texts) rows.push_back({Value::of_text(t)});
    return rows;
}

// Makes a scripted step that checks a box while the dialog is still open, at its place among the
// clicks. State 0 is cleared, 1 ticked and 2 grayed. Both numbers are captured by value because
// the step runs after this function has returned.
auto box_is(int box, int state) {
    return user::inspect([box, state](HWND d) { EXPECT_EQ(IsDlgButtonChecked(d, box), static_cast<UINT>(state)) << box; });
}

class OraSecurityDialogTest : public OraServerTest {
protected:
    // Connects before the rules of the dialog are added, so a test calls this first and then
    // schema, holds and refuse.
    void open(const char* dbparm = "") {
        connect(dbparm);
        // Drops whatever connecting sent, so that statement positions and the counts of commits
        // start with the dialog.
        server_.clear_journal();
        host_window_ = win16::create_window(nullptr);
    }
    void TearDown() override {
        // Checked first, while the record of queued scripts is still there: a dialog that closed
        // early would leave actions unplayed.
        expect_dialog_scripts_played_out();
        // A test may have disconnected already, as the one with several connections does, so the
        // command is sent only while a connection exists.
        if (ctx_->connection) send_to(ctx_, CMD_DISCONNECT);
        OraServerTest::TearDown();
    }

    // Schema rules answer once: a test may script a second schema.
    void answer(const std::string& sql, const char* name, const std::vector<std::string>& values, int uses = -1) {
        sim::Rule rule = sim::query_rule(sql, {column(name, Kind::Text, 30)}, text_rows(values));
        rule.uses = uses;
        server_.add_rule(rule);
    }
    // Gives a rule a single use. A second call with the same statement text then supplies the
    // answer for the next time it is sent, which lets one test open two schemas in turn.
    void answer_once(sim::Rule rule, bool optional = false) {
        rule.uses = 1;
        rule.optional = optional;
        server_.add_rule(rule);
    }
    // Tables (owner, name), the users, and the columns of each table; the
    // columns are read only for a table the user picks, so a schema shared
    // by several tests may leave them optional.
    void schema(const std::vector<std::pair<std::string, std::string>>& tables,
                const std::vector<std::string>& users,
                const std::vector<std::pair<std::string, std::vector<std::string>>>& columns,
                bool columns_optional = false) {
        // Every entry is listed as a TABLE. The order of the rows is the order of the lines in
        // list 1016, and the first of them is selected when the dialog opens.
        std::vector<sim::Row> rows;
        for (const auto& [owner, name] : tables)
            rows.push_back({Value::of_text(owner), Value::of_text(name), Value::of_text("TABLE")});
        answer_once(sim::query_rule(
            kUserTables,
            {column("OWNER", Kind::Text, 30), column("TABLE_NAME", Kind::Text, 30), column("TABLE_TYPE", Kind::Text, 11)},
            rows));
        // The synonym query is answered with no rows, so the table list holds just the tables
        // passed in.
        answer_once(
            sim::query_rule(kUserSynonyms, {column("OWNER", Kind::Text, 30), column("SYNONYM_NAME", Kind::Text, 30)}, {}));
        answer(kUsersQuery, "USERNAME", users, 1);
        // The owner of columns[t] is taken from tables[t], while the table name comes from the
        // columns entry itself. The list must therefore not be longer than tables, and an entry
        // for a later table works only if the table at the same index has the same owner.
        for (std::size_t t = 0; t < columns.size(); ++t) {
            std::vector<sim::Row> data;
            int id = 0;
            // All columns are nullable VARCHAR2 of length 10 without precision or scale. The id
            // counts from 1, so {"A", "B", "C"} become columns 1, 2 and 3.
            for (const std::string& c : columns[t].second)
                data.push_back({Value::of_text(c), Value::of_text("VARCHAR2"), Value::of_int(10), Value::null(),
                                Value::null(), Value::of_text("Y"), Value::of_int(++id), Value::null()});
            answer_once(sim::query_rule(
                columns_query(tables[t].first, columns[t].first),
                {column("COLUMN_NAME", Kind::Text, 30), column("DATA_TYPE", Kind::Text, 9), column("DATA_LENGTH", Kind::Number),
                 column("DATA_PRECISION", Kind::Number), column("DATA_SCALE", Kind::Number),
                 column("NULLABLE", Kind::Text, 1), column("COLUMN_ID", Kind::Number),
                 column("DATA_DEFAULT", Kind::LongText)},
                data),
                columns_optional);
        }
    }
    // The usual schema: two tables of SCOTT, two users.
    void scott_schema() {
        // The columns are optional because a test that stays on EMP does not read those of DEPT,
        // and one that picks no user reads neither.
        schema({{"SCOTT", "EMP"}, {"SCOTT", "DEPT"}}, {"SCOTT", "ADAMS"}, {{"EMP", {"A", "B", "C"}}, {"DEPT", {"DEPTNO"}}},
               true);
    }
    // Scripts the table privileges in the DBA view for a table of SCOTT. Call it before run, whose
    // catch-all rules answer the remaining reads with nothing; PUBLIC is passed as a grantee like
    // any other.
    void holds(const std::string& grantee, const std::string& table, const std::vector<std::string>& privileges) {
        answer(dba_privileges("SCOTT", grantee, table), "PRIVILEGE", privileges);
    }
    // Names the columns as stored, in upper case, although the list box shows them in lower case.
    // It matters for a grantee that also holds UPDATE, since the column reads are expected in the
    // tests where UPDATE is held.
    void holds_columns(const std::string& grantee, const std::string& table, const std::vector<std::string>& names) {
        answer(dba_columns("SCOTT", grantee, table), "COLUMN_NAME", names);
    }
    // Makes the server answer a statement with an error. Without pattern the text is taken
    // literally, so the star in "SELECT * FROM EMP" is a plain character; with pattern, dots that
    // are meant literally must be escaped.
    void refuse(const std::string& sql, int number, const std::string& text, bool pattern = false) {
        sim::Rule rule;
        rule.match.text = sql;
        if (pattern) rule.match.how = sim::Match::How::Pattern;
        rule.reply.error = sim::Error{number, text};
        server_.add_rule(rule);
    }

    // Runs the dialog with the actions; privilege reads that no rule above
    // answers find nothing, and every GRANT and REVOKE is accepted.
    void run(std::vector<win16::UserAction> actions) {
        // These cover the DBA views alone. A test that makes the driver fall back to the ALL views
        // has to script those reads itself.
        for (const char* reads : {"SELECT PRIVILEGE FROM SYS\\.DBA_TAB_PRIVS .*", "SELECT COLUMN_NAME FROM SYS\\.DBA_COL_PRIVS .*"}) {
            // The column name does not matter here because no row is returned.
            sim::Rule rule = sim::query_rule(reads, {column("X", Kind::Text, 30)}, {});
            rule.match.how = sim::Match::How::Pattern;
            rule.optional = true;
            server_.add_rule(rule);
        }
        // Added after the rules of the test, so a GRANT that refuse has scripted still gets its
        // error.
        sim::Rule changes;
        changes.match = {sim::Match::How::Pattern, "(GRANT|REVOKE) .*"};
        changes.optional = true;
        server_.add_rule(changes);

        // Queued before the command is sent, because the dialog runs and closes inside send_to and
        // takes its actions from this script.
        win16::queue_dialog(1102, std::move(actions));
        const int global_before = win16::stats().global_blocks;
        AdminDialogRequest request{host_window_, 4816};
        // The request is a local and is passed as a 32-bit address. It has to outlive send_to, and
        // the field is cleared afterwards so that the context keeps no address of a dead local.
        ctx_->first_arg = u32_from_ptr(&request);
        send_to(ctx_, CMD_OPEN_ADMIN_DIALOG);
        ctx_->first_arg = 0;
        // The unary plus hands the macro a temporary value instead of a reference to the context's
        // field.
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_EQ(win16::stats().global_blocks, global_before) << "the dialog state was not freed";
    }
    // The statements after the dialog's opening reads (tables, synonyms, users).
    std::vector<std::string> after_opening() const {
        std::vector<std::string> all = server_.statements();
        EXPECT_GE(all.size(), 3u);
        // A failed EXPECT does not stop the function, so with fewer than three statements the
        // whole list is returned rather than an iterator moved past the end.
        return all.size() < 3 ? all : std::vector<std::string>(all.begin() + 3, all.end());
    }
    std::vector<std::string> changes() const { return privilege_statements(server_); }
    // The leading colons reach the free function; without them the name would find this member,
    // which takes one argument.
    int journal_count(sim::JournalEntry::Kind kind) const { return ::journal_count(server_, kind); }
    const win16::DialogRecord& dialog() const { return last_dialog_record(1102); }

    HWND host_window_ = 0;
};

// With no user picked there is nothing to show, so all eight boxes are grayed and the column list
// is disabled.
TEST_F(OraSecurityDialogTest, OpensWithTablesUsersAndGrayedBoxesAndCancelSendsNothing) {
    open();
    scott_schema();
    run({user::click(IDCANCEL)});
    const win16::DialogRecord& r = dialog();
    EXPECT_EQ(r.caption, "Table Security");
    EXPECT_EQ(r.result, 2);
    // Without MixedCase the table lines are in lower case, while the users below keep the case of
    // the dictionary.
    EXPECT_EQ(r.control(1016, true)->items, (std::vector<std::string>{"scott.emp", "scott.dept"}));
    EXPECT_EQ(r.control(1016, true)->selected, (std::vector<int>{0}));
    EXPECT_EQ(r.control(1002, true)->items, (std::vector<std::string>{"SCOTT", "ADAMS"}));
    for (int box = 1008; box <= 1015; ++box) EXPECT_EQ(r.control(box, true)->check, 2) << box;
    EXPECT_FALSE(r.control(1017, true)->enabled);
    // The first table is already selected, yet its columns are not read: that read waits until a
    // user is picked.
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{kUserTables, kUserSynonyms, kUsersQuery}));
    EXPECT_EQ(journal_count(sim::JournalEntry::Kind::Commit), 1) << "the fresh transaction at the start";
    EXPECT_EQ(journal_count(sim::JournalEntry::Kind::Rollback), 0) << "GRANT and REVOKE cannot be rolled back";
    EXPECT_TRUE(win16::message_boxes().empty());
}

// Picks one user and leaves the boxes alone. The privileges must appear as plain ticks, not
// grayed, and OK must find no difference to send.
TEST_F(OraSecurityDialogTest, ShowsWhatOneUserHoldsAndOkWithoutChangesSendsNothing) {
    open();
    scott_schema();
    holds("SCOTT", "EMP", {"SELECT", "UPDATE"});
    holds_columns("SCOTT", "EMP", {"A", "B"});
    run({user::select(1002, "SCOTT"), user::click(IDOK)});
    const win16::DialogRecord& r = dialog();
    EXPECT_EQ(r.result, 1);
    // The comparison yields 1 for SELECT (1013) and UPDATE (1014) and 0 for the others, including
    // ALL (1008).
    for (int box = 1008; box <= 1015; ++box) EXPECT_EQ(r.control(box)->check, box == 1013 || box == 1014) << box;
    EXPECT_EQ(r.control(1017)->items, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(r.control(1017)->enabled) << "UPDATE is held";
    EXPECT_EQ(r.control(1017)->selected, (std::vector<int>{0, 1}));
    // PUBLIC is read before the user, first for the table and then for the columns. Where nothing
    // is held, as in the test that changes tables, the two column reads are absent.
    EXPECT_EQ(after_opening(), (std::vector<std::string>{
                                   columns_query("SCOTT", "EMP"),
                                   dba_privileges("SCOTT", "PUBLIC", "EMP"),
                                   dba_privileges("SCOTT", "SCOTT", "EMP"),
                                   dba_columns("SCOTT", "PUBLIC", "EMP"),
                                   dba_columns("SCOTT", "SCOTT", "EMP"),
                               }));
    EXPECT_EQ(journal_count(sim::JournalEntry::Kind::Commit), 2) << "at the start and at OK";
}

// For a single user a cleared box is not revoked by itself. Everything is revoked and what is
// still ticked is granted again, so the REVOKE has to come first or it would take the new grants
// away.
TEST_F(OraSecurityDialogTest, ClearingAHeldPrivilegeRevokesAllAndGrantsTheRest) {
    open();
    scott_schema();
    holds("SCOTT", "EMP", {"SELECT", "DELETE", "INSERT"});
    // Box 1010 is DELETE. Of SELECT, DELETE and INSERT the click leaves INSERT and SELECT, and
    // these two make up the GRANT.
    run({user::select(1002, "SCOTT"), box_is(1010, 1), user::click(1010), box_is(1010, 0), user::click(IDOK)});
    EXPECT_EQ(changes(), (std::vector<std::string>{
                             "REVOKE ALL ON \"SCOTT\".\"EMP\" FROM \"SCOTT\"",
                             "GRANT INSERT, SELECT ON \"SCOTT\".\"EMP\" TO \"SCOTT\"",
                         }));
    EXPECT_EQ(qshost::trace().back().text, "GRANT INSERT, SELECT ON \"SCOTT\".\"EMP\" TO \"SCOTT\"")
        << "every administration statement is traced";
}

TEST_F(OraSecurityDialogTest, AllHeldShowsAllTickedAndTickingAllGrantsAll) {
    open();
    scott_schema();
    // Six privileges are the user's own and the seventh, UPDATE, comes from PUBLIC. Together they
    // are the full set, so box 1008 is ticked.
    holds("ADAMS", "EMP", {"ALTER", "DELETE", "INDEX", "INSERT", "REFERENCES", "SELECT"});
    holds("PUBLIC", "EMP", {"UPDATE"});
    // While ALL is ticked the single boxes are clear, which is why SELECT (1013) shows 0 although
    // it is held. Clicking 1008 twice takes it from 1 to 0 and back to 1, and OK still sends the
    // GRANT.
    run({user::select(1002, "ADAMS"), box_is(1008, 1), box_is(1013, 0), user::click(1008), box_is(1008, 0),
         user::click(1008), box_is(1008, 1), user::click(IDOK)});
    EXPECT_EQ(changes(), (std::vector<std::string>{"GRANT ALL ON \"SCOTT\".\"EMP\" TO \"ADAMS\""}))
        << "ALL ticked revokes nothing";
}

// The second select adds ADAMS to SCOTT, and from then on a box has three states. Gray stands for
// no change, so it must produce neither a GRANT nor a REVOKE.
TEST_F(OraSecurityDialogTest, WithSeveralUsersABoxCyclesGrayedTickedClearedAndGrayIsLeftAlone) {
    open();
    scott_schema();
    // SELECT goes 2, 1, 0, 2 and 1 over four clicks. The first click also turns ALL from grayed to
    // cleared. The other boxes stay gray, so a single GRANT naming both users is left.
    run({user::select(1002, "SCOTT"), user::select(1002, "ADAMS"), box_is(1013, 2), box_is(1008, 2),
         user::click(1013), box_is(1013, 1), box_is(1008, 0), user::click(1013), box_is(1013, 0),
         user::click(1013), box_is(1013, 2), user::click(1013), box_is(1013, 1), user::click(IDOK)});
    EXPECT_EQ(changes(), (std::vector<std::string>{"GRANT SELECT ON \"SCOTT\".\"EMP\" TO \"SCOTT\", \"ADAMS\""}));
}

TEST_F(OraSecurityDialogTest, WithSeveralUsersClearedBoxesAreRevokedFromEachAndUpdateIsRegranted) {
    open();
    scott_schema();
    // Two clicks take DELETE from gray through ticked to cleared, and one click ticks UPDATE,
    // which enables the column list.
    run({user::select(1002, "SCOTT"), user::select(1002, "ADAMS"), user::click(1010), user::click(1010),
         box_is(1010, 0), user::click(1014), box_is(1014, 1),
         user::inspect([](HWND d) { EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1017))); }), user::click(IDOK)});
    // With several users each REVOKE names one privilege and one user, while the GRANT names both
    // users. UPDATE is revoked first because in Oracle a grant on columns adds to what is held and
    // would not narrow an earlier grant.
    EXPECT_EQ(changes(), (std::vector<std::string>{
                             "REVOKE DELETE ON \"SCOTT\".\"EMP\" FROM \"SCOTT\"",
                             "REVOKE UPDATE ON \"SCOTT\".\"EMP\" FROM \"SCOTT\"",
                             "REVOKE DELETE ON \"SCOTT\".\"EMP\" FROM \"ADAMS\"",
                             "REVOKE UPDATE ON \"SCOTT\".\"EMP\" FROM \"ADAMS\"",
                             "GRANT UPDATE ( \"A\", \"B\", \"C\" )  ON \"SCOTT\".\"EMP\" TO \"SCOTT\", \"ADAMS\"",
                         }));
}

TEST_F(OraSecurityDialogTest, UpdateOnChosenColumnsAndReferencesOnTheWholeTable) {
    open();
    scott_schema();
    // Ticking UPDATE selects all three columns, and toggling c takes it out again. The toggle uses
    // the lower-case line of the list; the statement has the names in upper case.
    run({user::select(1002, "SCOTT"), user::click(1014),
         user::inspect([](HWND d) { EXPECT_EQ(SendDlgItemMessage(d, 1017, LB_GETSELCOUNT, 0, 0), 3); }),
         user::toggle(1017, "c"), user::click(1015), user::click(IDOK)});
    // The column list belongs to UPDATE alone. REFERENCES follows without one and so covers the
    // whole table.
    EXPECT_EQ(changes(), (std::vector<std::string>{
                             "GRANT UPDATE ( \"A\", \"B\" ) , REFERENCES ON \"SCOTT\".\"EMP\" TO \"SCOTT\"",
                         }));
}

// Without access to the DBA views the privileges come from the views of
// what the connected user may see, restricted to the table's owner: a
// same-named table of another owner must not count.
TEST_F(OraSecurityDialogTest, WithoutTheDbaViewsThePrivilegesComeFromTheOwnersTable) {
    open();
    scott_schema();
    // The pattern refuses the table and the column views alike. Error 942 is the one that leads to
    // the fall-back; error 1031 is shown to the user, as a later test checks.
    refuse("SELECT .* FROM SYS\\.DBA_.*", 942, "ORA-00942: table or view does not exist", true);
    answer(all_privileges("SCOTT", "SCOTT", "EMP"), "PRIVILEGE", {"UPDATE"});
    answer(all_privileges("SCOTT", "PUBLIC", "EMP"), "PRIVILEGE", {});
    answer(all_columns("SCOTT", "PUBLIC", "EMP"), "COLUMN_NAME", {});
    answer(all_columns("SCOTT", "SCOTT", "EMP"), "COLUMN_NAME", {"B"});
    run({user::select(1002, "SCOTT"), box_is(1014, 1), user::click(IDCANCEL)});
    // The fall-back is made for each read separately: the DBA view is tried again every time, and
    // its ALL counterpart follows at once with the same grantee.
    EXPECT_EQ(after_opening(), (std::vector<std::string>{
                                   columns_query("SCOTT", "EMP"),
                                   dba_privileges("SCOTT", "PUBLIC", "EMP"),
                                   all_privileges("SCOTT", "PUBLIC", "EMP"),
                                   dba_privileges("SCOTT", "SCOTT", "EMP"),
                                   all_privileges("SCOTT", "SCOTT", "EMP"),
                                   dba_columns("SCOTT", "PUBLIC", "EMP"),
                                   all_columns("SCOTT", "PUBLIC", "EMP"),
                                   dba_columns("SCOTT", "SCOTT", "EMP"),
                                   all_columns("SCOTT", "SCOTT", "EMP"),
                               }));
    EXPECT_EQ(dialog().control(1017)->selected, (std::vector<int>{1}));
    EXPECT_TRUE(win16::message_boxes().empty()) << "the fall-back is silent";
}

TEST_F(OraSecurityDialogTest, PrivilegesOfPublicShowAsHeldByEveryUser) {
    open();
    scott_schema();
    // ADAMS has no privilege of his own here, so the tick in 1013 can come only from PUBLIC.
    holds("PUBLIC", "EMP", {"SELECT"});
    run({user::select(1002, "ADAMS"), box_is(1013, 1), box_is(1008, 0), user::click(IDCANCEL)});
}

// Another table with one user applies the edits for the table before; Oracle
// makes them permanent at once, so Cancel cannot take them back and says so.
TEST_F(OraSecurityDialogTest, AnotherTableAppliesPendingEditsAndCancelSaysTheyStay) {
    open();
    scott_schema();
    // The step after the table change shows that the SELECT ticked for EMP is not carried over to
    // DEPT.
    run({user::select(1002, "SCOTT"), user::click(1013), user::select(1016, "scott.dept"), box_is(1013, 0),
         user::click(IDCANCEL)});
    // The GRANT stands between the reads of the two tables: the edit for EMP is sent before
    // anything about DEPT is read.
    EXPECT_EQ(after_opening(), (std::vector<std::string>{
                                   columns_query("SCOTT", "EMP"),
                                   dba_privileges("SCOTT", "PUBLIC", "EMP"),
                                   dba_privileges("SCOTT", "SCOTT", "EMP"),
                                   "GRANT SELECT ON \"SCOTT\".\"EMP\" TO \"SCOTT\"",
                                   columns_query("SCOTT", "DEPT"),
                                   dba_privileges("SCOTT", "PUBLIC", "DEPT"),
                                   dba_privileges("SCOTT", "SCOTT", "DEPT"),
                               }));
    EXPECT_EQ(dialog().control(1017)->items, (std::vector<std::string>{"deptno"}));
    ASSERT_EQ(win16::message_boxes().size(), 1u);
    const win16::MessageBoxRecord& box = win16::message_boxes()[0];
    EXPECT_EQ(box.caption, "Table Security");
    EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    EXPECT_NE(box.text.find("Cancel does not undo them"), std::string::npos) << box.text;
    EXPECT_EQ(journal_count(sim::JournalEntry::Kind::Rollback), 0);
}

TEST_F(OraSecurityDialogTest, AFailedGrantShowsItsErrorAndTheDialogGoesOn) {
    open();
    scott_schema();
    refuse("GRANT SELECT ON \"SCOTT\".\"EMP\" TO \"SCOTT\"", 1031, "ORA-01031: insufficient privileges");
    // The refused GRANT is sent by the change of table. INSERT (1012) is then ticked for DEPT and
    // sent by OK, which shows that the failure does not end the dialog.
    run({user::select(1002, "SCOTT"), user::click(1013), user::select(1016, "scott.dept"), user::click(1012),
         user::click(IDOK)});
    ASSERT_EQ(win16::message_boxes().size(), 1u);
    const win16::MessageBoxRecord& box = win16::message_boxes()[0];
    EXPECT_EQ(box.text, "ORA-01031: insufficient privileges");
    EXPECT_EQ(box.caption, "Table Security");
    EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    // The refused statement is in the list too, as the journal holds what was sent. SELECT is not
    // tried again for DEPT.
    EXPECT_EQ(changes(), (std::vector<std::string>{"GRANT SELECT ON \"SCOTT\".\"EMP\" TO \"SCOTT\"",
                                                   "GRANT INSERT ON \"SCOTT\".\"DEPT\" TO \"SCOTT\""}));
    EXPECT_EQ(dialog().result, 1);
}

TEST_F(OraSecurityDialogTest, AFailedPrivilegeReadShowsItsErrorAndTheDialogGoesOn) {
    open();
    scott_schema();
    // The pattern matches the reads for PUBLIC and for the user, in the DBA and the ALL views, and
    // still a single message is expected.
    refuse("SELECT PRIVILEGE FROM .*", 1031, "ORA-01031: insufficient privileges", true);
    run({user::select(1002, "SCOTT"), user::click(IDCANCEL)});
    ASSERT_EQ(win16::message_boxes().size(), 1u);
    EXPECT_EQ(win16::message_boxes()[0].text, "ORA-01031: insufficient privileges");
    EXPECT_EQ(win16::message_boxes()[0].caption, "Table Security");
    EXPECT_EQ(win16::message_boxes()[0].style, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(dialog().result, 2);
}

// A column privilege selects the line of that very column, not the first
// line that begins with its name.
TEST_F(OraSecurityDialogTest, AColumnPrivilegeSelectsItsOwnColumnOnly) {
    open();
    schema({{"SCOTT", "EMP"}}, {"SCOTT", "ADAMS"}, {{"EMP", {"X", "AB", "A"}}});
    holds("SCOTT", "EMP", {"DELETE", "UPDATE"});
    holds_columns("SCOTT", "EMP", {"A"});
    // Clearing DELETE forces the REVOKE ALL, so UPDATE has to be granted again, on column A alone.
    run({user::select(1002, "SCOTT"), user::click(1010), user::click(IDOK)});
    EXPECT_EQ(dialog().control(1017)->selected, (std::vector<int>{2}));
    EXPECT_EQ(changes(), (std::vector<std::string>{
                             "REVOKE ALL ON \"SCOTT\".\"EMP\" FROM \"SCOTT\"",
                             "GRANT UPDATE ( \"A\" )  ON \"SCOTT\".\"EMP\" TO \"SCOTT\"",
                         }));
}

// Without the column list, the UPDATE a user holds on some columns cannot be
// given back as it was: the error is shown and nothing is applied.
TEST_F(OraSecurityDialogTest, ColumnsThatDoNotLoadAreShownAndKeepTheGrantsAsTheyAre) {
    open();
    // Both ways of getting the columns are refused, and the user sees one message for the two. The
    // second message comes at OK.
    refuse(columns_query("SCOTT", "EMP"), 1031, "ORA-01031: insufficient privileges");
    refuse("SELECT * FROM EMP", 1031, "ORA-01031: insufficient privileges");  // the describe that stands in for the read
    schema({{"SCOTT", "EMP"}}, {"SCOTT", "ADAMS"}, {});
    holds("SCOTT", "EMP", {"DELETE", "UPDATE"});
    holds_columns("SCOTT", "EMP", {"A"});
    // Clearing DELETE would need a REVOKE ALL followed by UPDATE on column A, and there is no list
    // to take A from. The REVOKE must not go out alone.
    run({user::select(1002, "SCOTT"), box_is(1014, 1), user::click(1010), user::click(IDOK)});
    EXPECT_TRUE(changes().empty());
    ASSERT_EQ(win16::message_boxes().size(), 2u);
    EXPECT_EQ(win16::message_boxes()[0].text, "ORA-01031: insufficient privileges");
    EXPECT_EQ(win16::message_boxes()[0].caption, "Table Security");
    EXPECT_NE(win16::message_boxes()[1].text.find("not changed"), std::string::npos) << win16::message_boxes()[1].text;
    EXPECT_EQ(dialog().result, 1);
}

// From two users to one, the boxes show that user afresh: edits made for
// the two are dropped, and OK sends nothing.
TEST_F(OraSecurityDialogTest, GoingFromSeveralUsersToOneDropsThePendingEdits) {
    open();
    scott_schema();
    holds("SCOTT", "EMP", {"SELECT"});
    holds("PUBLIC", "EMP", {"INSERT"});
    // Toggling ADAMS leaves SCOTT as the only user. The ticks then come from the dictionary:
    // INSERT through PUBLIC, and SELECT as his own.
    run({user::select(1002, "SCOTT"), user::select(1002, "ADAMS"), user::click(1013), user::toggle(1002, "ADAMS"),
         box_is(1012, 1), box_is(1013, 1), user::click(IDOK)});
    // The message is evaluated only when the check fails, and then the list is not empty, so front
    // is valid.
    EXPECT_TRUE(changes().empty()) << changes().front();
}

// Users are written as the dictionary holds them; owners and tables, which
// the driver lists in lower case unless MixedCase is on, go back to upper
// case exactly then.  In the dictionary reads a quote is doubled.
TEST_F(OraSecurityDialogTest, NamesAreDelimitedAsStoredWithQuotesDoubled) {
    const struct {
        const char* dbparm;
        const char* owner;
        const char* table;
        const char* line;
        // Within a string literal the single quote is doubled. In the GRANT the same name is a
        // delimited identifier, where the double quote is doubled instead.
        const char* grantee_literal;
        const char* on;
    } cases[] = {
        {"", "SCOTT", "EMP", "scott.emp", "MIXED''CASE", "\"SCOTT\".\"EMP\""},
        {"MixedCase=1", "Sc\"ott", "Emp", "Sc\"ott.Emp", "Mixed''Case", "\"Sc\"\"ott\".\"Emp\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.on);
        open(c.dbparm);
        schema({{c.owner, c.table}}, {"Mixed'Case", "o\"neil; x"}, {{c.table, {"Col"}}});
        run({user::select(1002, "Mixed'Case"), user::select(1002, "o\"neil; x"), user::click(1013), user::click(IDOK)});
        const std::vector<std::string> sent = server_.statements();
        // Guards sent[5]: three opening reads, the columns and the PUBLIC privileges come first,
        // so index 5 is the privilege read of the first user.
        ASSERT_GE(sent.size(), 6u);
        EXPECT_EQ(dialog().control(1016)->items, (std::vector<std::string>{c.line}));
        EXPECT_NE(sent[5].find("GRANTEE = '" + std::string(c.grantee_literal) + "'"), std::string::npos) << sent[5];
        EXPECT_EQ(changes(),
                  (std::vector<std::string>{"GRANT SELECT ON " + std::string(c.on) + " TO \"Mixed'Case\", \"o\"\"neil; x\""}));
        // Each case needs a connection with its own dbparm and an empty record of dialogs, so the
        // connection and the window state are both given up before the next round.
        send_to(ctx_, CMD_DISCONNECT);
        win16::reset();
    }
}

TEST_F(OraSecurityDialogTest, TheLongestOwnerAndTableNamesAreFoundWhole) {
    // Both table names have 30 characters and differ in the last one. The wrong table is listed
    // first, so a name cut to 29 characters would find it instead.
    const std::string owner(30, 'O');
    const std::string table = std::string(29, 'T') + "X";
    const std::string other = std::string(29, 'T') + "Y";
    open();
    // Only the picked table's columns are scripted: a read of the other one is unmatched.
    schema({{owner, other}, {owner, table}}, {"SCOTT"}, {{table, {"RIGHT"}}});
    run({user::select(1016, std::string(30, 'o') + "." + std::string(29, 't') + "x"), user::select(1002, "SCOTT"),
         user::click(1013), user::click(IDOK)});
    EXPECT_EQ(dialog().control(1017)->items, (std::vector<std::string>{"right"}));
    EXPECT_EQ(changes(), (std::vector<std::string>{"GRANT SELECT ON \"" + owner + "\".\"" + table + "\" TO \"SCOTT\""}));
}

}  // namespace
