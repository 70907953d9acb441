// The Table Security dialog and its Column Security, driven by a scripted
// user: the grantee and table lists, what the boxes show for the rows of
// sp_helprotect, and the exact GRANT, REVOKE and setuser statements that
// reach the server.
#include <cstring>

#include "db/common/catalog_records.h"
#include "db/common/host_services.h"
#include "db/dblib/common/dblib_column_privileges.h"
#include "db/mssql/tests/mss_security_fixture.h"

namespace {

using namespace mss_test;

// The table list shows this table as plain orders, but the read names the owner too, so tests
// expect this text in the journal and not the line they chose.
constexpr char kOrders[] = "sp_helprotect \"dbo.orders\"";

// Fixes the shared check to the box ids from Delete through Update. Expected values go in id
// order, Delete, Insert, Select, Update: 0 is unchecked, 1 checked and 2 indeterminate.
win16::UserAction boxes_are(std::vector<int> expected) {
    return mss_test::boxes_are(MSS_SEC_DELETE, MSS_SEC_UPDATE, std::move(expected));
}

class MssTableSecurityTest : public MssSecurityTest {
protected:
    // Returns the dialog's result, which the tests use to tell how it closed: 1 after Done, 2
    // after Escape.
    int open_security(Actions actions) {
        return open(MSS_MENU_TABLE_SECURITY, MSS_DIALOG_TABLE_SECURITY, std::move(actions));
    }
};

TEST_F(MssTableSecurityTest, TheListsShowGroupsWithTheirUsersAndTheUserTables) {
    sales_database();
    EXPECT_EQ(open_security({user::escape()}), 2);
    const win16::DialogRecord& r = dialog(MSS_DIALOG_TABLE_SECURITY);
    // Users carry two leading blanks and stand under their group, so a test that picks a user must
    // pass the blanks as well, as in "  ann".
    EXPECT_EQ(r.control(MSS_SEC_GRANTEES, true)->items, (Texts{"public", "  bob", "clerks", "  ann"}))
        << "dbo and the connected user are no grantees";
    EXPECT_EQ(r.control(MSS_SEC_TABLES, true)->items, (Texts{"bob.notes", "orders"}));
    // Tables and column buttons stay disabled until a grantee is chosen, so scripts select the
    // grantee before the table.
    for (int id : {MSS_SEC_TABLES, MSS_SEC_SELECT_COLUMNS, MSS_SEC_UPDATE_COLUMNS})
        EXPECT_FALSE(r.control(id, true)->enabled) << id;
    // The loop relies on the four box ids being consecutive. With nobody chosen there is nothing
    // to show, hence 2 in each.
    for (int id = MSS_SEC_DELETE; id <= MSS_SEC_UPDATE; ++id) EXPECT_EQ(r.control(id, true)->check, 2) << id;
    EXPECT_TRUE(r.control(IDOK, true)->focused);
    // Opening the dialog costs these three reads and no more. The blank after sp_tables is part of
    // the statement and must match.
    EXPECT_EQ(sent(), (Texts{"exec sp_tables ", "sp_helpgroup", "sp_helpuser"}));
    EXPECT_EQ(r.owner, parent_);
}

// Before 6.50 sp_helpuser gives the group in its third column.
TEST_F(MssTableSecurityTest, TheGroupColumnFollowsTheServerVersion) {
    struct Case {
        sim::ServerVersion version;
        Texts grantees;
    };
    // The same row {"ann", "x", "clerks"} serves both versions. On 6.0 the third column places ann
    // under clerks; on 6.50 she is not listed, because clerks is no longer taken as her group and
    // no group x exists.
    const Case cases[] = {{{6, 0}, {"public", "clerks", "  ann"}}, {{6, 50}, {"public", "clerks"}}};
    tables({});
    groups({"public", "clerks"});
    users({{"ann", "x", "clerks"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.minor_version);
        // The fixture has already logged in, so the connection is dropped, the server declared
        // again with the case's version, and a new login made against it.
        send(CMD_DISCONNECT);
        server_.add_server({"SRV", {"master", "sales"}, "master", c.version});
        login();
        set(&ctx_->user_id, "dbo");
        open_security({user::escape()});
        EXPECT_EQ(dialog(MSS_DIALOG_TABLE_SECURITY).control(MSS_SEC_GRANTEES)->items, c.grantees);
    }
}

// One grantee and one table: the boxes as sp_helprotect's rows give them,
// then one click and Done, and the statements that follow.
struct Privileges {
    const char* what;
    const char* grantee;  // the line chosen
    const char* table;    // the line chosen
    // Each row is type, action, grantee and column. The column is "." for Delete and Insert, "All"
    // for the whole table, or a single column's name.
    std::vector<Texts> rows;
    std::vector<int> shown;  // Delete, Insert, Select, Update
    // With 0 the script goes straight to Done, which must then send nothing after the read.
    int click;               // a box, or 0
    Texts statements;        // after the read
};

// A grantee's own row beats its group's, and a group's beats public's. In the first case clerks
// grants Delete but ann's revoke wins, so the box shows 0; the click makes it 1 and Done grants to
// ann directly. Select and Update check as soon as one column is held: a revoke of item alone
// leaves Select at 1 because the other columns keep the group's grant. Select and Update
// statements have two blanks before TO or FROM, the place of a column list, while Delete and
// Insert have one.
const Privileges kPrivileges[] = {
    {"a direct revoke over a group grant", "  ann", "orders",
     {{"Grant", "Delete", "clerks", "."}, {"Revoke", "Delete", "ann", "."}}, {0, 0, 0, 0}, MSS_SEC_DELETE,
     {"GRANT DELETE ON [dbo].[orders] TO [ann]"}},
    {"a group grant alone", "  ann", "orders", {{"Grant", "Delete", "clerks", "."}}, {1, 0, 0, 0}, MSS_SEC_DELETE,
     {"REVOKE DELETE ON [dbo].[orders] FROM [ann]"}},
    {"through public", "clerks", "orders", {{"Grant", "Insert", "public", "."}, {"Grant", "Delete", "public", "."}},
     {1, 1, 0, 0}, MSS_SEC_INSERT, {"REVOKE INSERT ON [dbo].[orders] FROM [clerks]"}},
    {"the group's revoke over public's grant", "clerks", "orders",
     {{"Grant", "Insert", "public", "."}, {"Revoke", "Insert", "clerks", "."}}, {0, 0, 0, 0}, 0, {}},
    {"public's own grants", "public", "orders", {{"Grant", "Select", "public", "All"}, {"Grant", "Delete", "public", "."}},
     {1, 0, 1, 0}, MSS_SEC_SELECT, {"REVOKE SELECT ON [dbo].[orders]  FROM [public]"}},
    {"rows of other grantees are ignored", "  ann", "orders",
     {{"Grant", "Delete", "zed", "."}, {"Grant", "Update", "bob", "All"}}, {0, 0, 0, 0}, MSS_SEC_UPDATE,
     {"GRANT UPDATE ON [dbo].[orders]  TO [ann]"}},
    {"one column granted checks Update", "  ann", "orders", {{"Grant", "Update", "clerks", "qty"}}, {0, 0, 0, 1},
     MSS_SEC_UPDATE, {"REVOKE UPDATE ON [dbo].[orders]  FROM [ann]"}},
    {"a user's own column revoke over its group's", "  ann", "orders",
     {{"Grant", "Select", "clerks", "All"}, {"Revoke", "Select", "ann", "item"}}, {0, 0, 1, 0}, 0, {}},
    {"letter case of type and action is ignored", "  ann", "orders", {{"GRANT", "insert", "ann", "."}}, {0, 1, 0, 0},
     MSS_SEC_DELETE, {"GRANT DELETE ON [dbo].[orders] TO [ann]"}},
    {"dbo edits another owner's table under setuser", "clerks", "bob.notes", {}, {0, 0, 0, 0}, MSS_SEC_DELETE,
     {"setuser \"bob\"", "GRANT DELETE ON [bob].[notes] TO [clerks]", "setuser"}},
};

// GoogleTest finds this overload by argument lookup and prints the description for a failing case
// instead of the struct's raw bytes.
void PrintTo(const Privileges& p, std::ostream* out) { *out << p.what; }

class MssTablePrivilegesTest : public MssTableSecurityTest, public ::testing::WithParamInterface<Privileges> {};

TEST_P(MssTablePrivilegesTest, ShowsAndSendsWhatTheGranteeHolds) {
    const Privileges& p = GetParam();
    sales_database();
    // The chosen line is not always the name queried: "orders" is read as dbo.orders, whereas
    // "bob.notes" already carries its owner.
    const bool on_notes = std::string(p.table) == "bob.notes";
    protects(on_notes ? "bob.notes" : "dbo.orders", p.rows);
    // Each expected statement needs a scripted answer before the dialog runs, since Done sends
    // them while the dialog is still open.
    for (const std::string& s : p.statements) accepts(s);
    // The boxes are checked after both choices and before the click, so a wrong reading of the
    // rows is told apart from a wrong statement.
    Actions actions = {user::select(MSS_SEC_GRANTEES, p.grantee), user::select(MSS_SEC_TABLES, p.table),
                       boxes_are(p.shown)};
    if (p.click) actions.push_back(user::click(p.click));
    actions.push_back(user::click(IDOK));
    EXPECT_EQ(open_security(actions), 1);
    // The read always comes first in the journal, followed by the statements in their exact order,
    // including the setuser pair around another owner's table.
    Texts expected = {std::string("sp_helprotect \"") + (on_notes ? "bob.notes" : "dbo.orders") + "\""};
    expected.insert(expected.end(), p.statements.begin(), p.statements.end());
    EXPECT_EQ(changes(), expected);
    EXPECT_TRUE(boxes().empty());
}

// GoogleTest requires unique suffixes within a suite, so each description in the table must stay
// distinct once it is turned into a name.
INSTANTIATE_TEST_SUITE_P(Cases, MssTablePrivilegesTest, ::testing::ValuesIn(kPrivileges),
                         [](const ::testing::TestParamInfo<Privileges>& info) { return case_name(info.param.what); });

// A user who owns the table holds everything: no query is made.
TEST_F(MssTableSecurityTest, AnOwnerSeesEveryPrivilegeWithoutAQuery) {
    sales_database();
    EXPECT_EQ(open_security({user::select(MSS_SEC_GRANTEES, "  bob"), user::select(MSS_SEC_TABLES, "bob.notes"),
                             boxes_are({1, 1, 1, 1}), user::escape()}),
              2);
    EXPECT_EQ(changes(), Texts{});
}

// An owner's box unchecked and checked again changes nothing: Done grants
// the owner nothing on its own table.
TEST_F(MssTableSecurityTest, AnOwnersEditUndoneGrantsNothing) {
    sales_database();
    // Delete goes from 1 to 0 and back to 1, so Done finds the boxes as they were first shown. The
    // empty journal also shows that the owner's privileges were never queried.
    EXPECT_EQ(open_security({user::select(MSS_SEC_GRANTEES, "  bob"), user::select(MSS_SEC_TABLES, "bob.notes"),
                             user::click(MSS_SEC_DELETE), user::click(MSS_SEC_DELETE), boxes_are({1, 1, 1, 1}),
                             user::click(IDOK)}),
              1);
    EXPECT_EQ(changes(), Texts{});
}

// A refused read was shown when it happened: Done with nothing edited
// still closes the dialog.
TEST_F(MssTableSecurityTest, DoneClosesAfterARefusedRead) {
    sales_database();
    refuses("sp_helprotect \"dbo.orders\"", "Object 'orders' not found.");
    // The answer follows the table choice directly because the message box opens during that
    // selection; the script could not go on to Done before it is dismissed.
    EXPECT_EQ(open_security({user::select(MSS_SEC_GRANTEES, "clerks"), user::select(MSS_SEC_TABLES, "orders"),
                             user::answer(IDOK), user::click(IDOK)}),
              1);
    EXPECT_EQ(changes(), Texts{kOrders});
}

// The same grantee and table again read nothing; another table after an
// edit applies the edit first, then reads that table.
TEST_F(MssTableSecurityTest, ATableChangeAppliesTheEditsFirstAndTheSameChoiceReadsNothing) {
    sales_database();
    protects("dbo.orders", {});
    // This row is what the boxes must show after the switch: Insert at 1, and Delete back at 0
    // although it was just checked for the other table.
    protects("bob.notes", {{"Grant", "Insert", "clerks", "."}});
    accepts("GRANT DELETE ON [dbo].[orders] TO [clerks]");
    // Choosing orders twice yields one read. The switch to bob.notes sends the pending grant, so
    // the Escape that follows no longer takes it back.
    EXPECT_EQ(open_security({user::select(MSS_SEC_GRANTEES, "clerks"), user::select(MSS_SEC_TABLES, "orders"),
                             user::select(MSS_SEC_TABLES, "orders"), user::click(MSS_SEC_DELETE),
                             user::select(MSS_SEC_TABLES, "bob.notes"), boxes_are({0, 1, 0, 0}), user::escape()}),
              2);
    EXPECT_EQ(changes(), (Texts{kOrders, "GRANT DELETE ON [dbo].[orders] TO [clerks]", "sp_helprotect \"bob.notes\""}));
}

// Several grantees: the boxes go indeterminate and cycle from there; the
// columns follow Select; Delete and Insert are granted to each.
TEST_F(MssTableSecurityTest, SeveralGranteesGetTheSameStatementsEach) {
    sales_database();
    // Only ann holds Delete, yet the final grant goes to both grantees: with several chosen, a
    // checked box means grant to each, whatever each one held.
    protects("dbo.orders", {{"Grant", "Delete", "ann", "."}});
    for (const char* s : {"GRANT DELETE ON [dbo].[orders] TO [ann]", "GRANT DELETE ON [dbo].[orders] TO [clerks]",
                          "GRANT SELECT ON [dbo].[orders]  TO [ann]", "GRANT SELECT ON [dbo].[orders]  TO [clerks]"})
        accepts(s);
    // Adding clerks sets every box to 2 without a second read. A click then cycles 2, 1, 0 and
    // back to 2. Delete ends at 1 and is granted; Insert and Update are never clicked and send
    // nothing. The statements go by privilege first and then by grantee in list order, clerks
    // before ann.
    EXPECT_EQ(open_security({user::select(MSS_SEC_GRANTEES, "  ann"), user::select(MSS_SEC_TABLES, "orders"),
                             boxes_are({1, 0, 0, 0}), user::select(MSS_SEC_GRANTEES, "clerks"),
                             boxes_are({2, 2, 2, 2}), user::click(MSS_SEC_DELETE), boxes_are({1, 2, 2, 2}),
                             user::click(MSS_SEC_SELECT), boxes_are({1, 2, 1, 2}), user::click(MSS_SEC_SELECT),
                             user::click(MSS_SEC_SELECT), boxes_are({1, 2, 2, 2}), user::click(IDOK)}),
              1);
    // Select went checked, unchecked, then indeterminate: that last step
    // marked the columns granted.
    EXPECT_EQ(changes(), (Texts{kOrders, "GRANT DELETE ON [dbo].[orders] TO [clerks]",
                                "GRANT DELETE ON [dbo].[orders] TO [ann]", "GRANT SELECT ON [dbo].[orders]  TO [clerks]",
                                "GRANT SELECT ON [dbo].[orders]  TO [ann]"}));
}

// Column Security: every column chosen grants on the whole table, none
// revokes on it, some give both lists.
TEST_F(MssTableSecurityTest, ColumnChoicesBecomeColumnLists) {
    struct Case {
        Texts chosen;
        Texts statements;
    };
    // The scripted row grants clerks only item. Choosing id and qty therefore revokes item and
    // grants the other two, with the revoke sent first. When all or none are chosen, the column
    // list is left out and the statement covers the table.
    const Case cases[] = {
        {{"id", "item", "qty"}, {"GRANT SELECT ON [dbo].[orders]  TO [clerks]"}},
        {{}, {"REVOKE SELECT ON [dbo].[orders]  FROM [clerks]"}},
        {{"id", "qty"},
         {"REVOKE SELECT ON [dbo].[orders] ([item])  FROM [clerks]",
          "GRANT SELECT ON [dbo].[orders] ([id], [qty])  TO [clerks]"}},
    };
    sales_database();
    protects("dbo.orders", {{"Grant", "Select", "clerks", "item"}});
    // The rows are scripted once and accepted statements do not alter them, so each case starts
    // again with item as the sole granted column.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.size());
        for (const std::string& s : c.statements) accepts(s);
        // Index 1 is item: the list must open with the columns now held selected, before the
        // script changes anything.
        Actions columns = {user::inspect([](HWND d) {
            EXPECT_EQ(win16::control_selected_items(GetDlgItem(d, MSS_COLUMN_LIST)), (std::vector<int>{1}));
        })};
        // An index of -1 with FALSE clears the whole selection of a multiple-selection list box.
        // Without it, toggling item in the first case would deselect it.
        columns.push_back(
            user::inspect([](HWND d) { SendDlgItemMessage(d, MSS_COLUMN_LIST, LB_SETSEL, FALSE, MAKELONG(-1, 0)); }));
        for (const std::string& name : c.chosen) columns.push_back(user::toggle(MSS_COLUMN_LIST, name));
        columns.push_back(user::enter());
        // The column dialog is queued before the outer one opens, because the click on the columns
        // button runs it in the middle of the outer script.
        win16::queue_dialog(MSS_DIALOG_COLUMN_SECURITY, columns);
        // The Select box follows the column choice on return: 0 when no column is left, 1 as soon
        // as one is.
        EXPECT_EQ(open_security({user::select(MSS_SEC_GRANTEES, "clerks"), user::select(MSS_SEC_TABLES, "orders"),
                                 user::click(MSS_SEC_SELECT_COLUMNS),
                                 boxes_are({0, 0, c.chosen.empty() ? 0 : 1, 0}), user::click(IDOK)}),
                  1);
        Texts expected = {kOrders};
        expected.insert(expected.end(), c.statements.begin(), c.statements.end());
        EXPECT_EQ(changes(), expected);
        const win16::DialogRecord& r = dialog(MSS_DIALOG_COLUMN_SECURITY);
        // The caption names the privilege whose button was clicked, and table and owner are shown
        // apart, unlike the single "owner.table" text of the other list.
        EXPECT_EQ(r.caption, "Column Security - Select");
        EXPECT_EQ(r.control(MSS_COLUMN_TABLE)->text, "orders");
        EXPECT_EQ(r.control(MSS_COLUMN_OWNER)->text, "dbo");
        EXPECT_EQ(r.control(MSS_COLUMN_LIST)->items, (Texts{"id", "item", "qty"}));
        // The column dialog must belong to the Table Security window and not to the application's
        // parent window.
        EXPECT_EQ(r.owner, dialog(MSS_DIALOG_TABLE_SECURITY).window);
    }
}

// Names as the catalogs hold them: each bracketed with "]" doubled in the
// statements, quotes doubled in the string arguments, a 30-character user
// name kept whole in the grantee text.
TEST_F(MssTableSecurityTest, NamesAtTheirLimitsReachTheStatementsQuoted) {
    const std::string ann(30, 'u');
    // Inside brackets only "]" is doubled: the owner o"w]n becomes [o"w]]n], its quote left alone.
    // In the setuser string it is the reverse, "o""w]n".
    const std::string on = "ON [o\"w]]n].[my table] ";
    const std::string grantee = "[" + ann + "]";
    // Once the column choice is changed, each column lands in one of the two lists. Only "a b" is
    // chosen, so it is granted, and c is revoked although no row ever granted it.
    const Texts statements = {"setuser \"o\"\"w]n\"", "REVOKE DELETE " + on + "FROM " + grantee,
                              "REVOKE UPDATE " + on + "([c])  FROM " + grantee,
                              "GRANT UPDATE " + on + "([a b])  TO " + grantee, "setuser"};
    tables({{"o\"w]n", "my table", "TABLE"}});
    columns("o\"w]n", "my table", {"a b", "c"});
    groups({"public", "the clerks"});
    users({{ann, "the clerks", "x"}});
    // Delete reaches the user through the group "the clerks", so the box starts at 1 and the click
    // turns it into a revoke.
    protects("o\"\"w]n.my table", {{"Grant", "Delete", "the clerks", "."}});
    for (const std::string& sql : statements) accepts(sql);
    win16::queue_dialog(MSS_DIALOG_COLUMN_SECURITY, {user::toggle(MSS_COLUMN_LIST, "a b"), user::enter()});
    // The lists show and match names as the catalog holds them, without doubling or brackets;
    // quoting happens only when a statement is built.
    EXPECT_EQ(open_security({user::select(MSS_SEC_GRANTEES, "  " + ann), user::select(MSS_SEC_TABLES, "o\"w]n.my table"),
                             boxes_are({1, 0, 0, 0}), user::select(MSS_SEC_TABLES, "o\"w]n.my table"),
                             user::click(MSS_SEC_DELETE), user::click(MSS_SEC_UPDATE_COLUMNS), boxes_are({0, 0, 0, 1}),
                             user::click(IDOK)}),
              1);
    // Owner and table share one quoted string here, so the quote is doubled while "]" and the
    // blank in the table name stay as they are.
    Texts expected = {"sp_helprotect \"o\"\"w]n.my table\""};
    expected.insert(expected.end(), statements.begin(), statements.end());
    EXPECT_EQ(changes(), expected) << "the same choice again reads nothing";
}

// A column list has no bound: 120 names of 30 characters go whole.
TEST_F(MssTableSecurityTest, ALongColumnListGoesWhole) {
    Texts names;
    for (int i = 0; i < 120; ++i) {
        const std::string number = std::to_string(i);
        // Pads each name to exactly 30 characters: for i = 7 that is "c", 28 zeros and "7".
        names.push_back("c" + std::string(29 - number.size(), '0') + number);
    }
    tables({{"dbo", "wide", "TABLE"}});
    columns("dbo", "wide", names);
    groups({"clerks"});
    users({});
    protects("dbo.wide", {});
    std::string list;
    // Starts at 1 because the first column is left out of the choice and goes to the revoke. The
    // last name closes the parenthesis with a blank, and the " TO" added below supplies the second
    // blank.
    for (size_t i = 1; i < names.size(); ++i) list += "[" + names[i] + (i + 1 < names.size() ? "], " : "]) ");
    const Texts statements = {"REVOKE SELECT ON [dbo].[wide] ([" + names[0] + "])  FROM [clerks]",
                              "GRANT SELECT ON [dbo].[wide] (" + list + " TO [clerks]"};
    // The grant comes to 4088 characters. The check keeps the case a long one if the names or
    // their number are changed.
    ASSERT_GT(statements[1].size(), 3500u);
    for (const std::string& sql : statements) accepts(sql);
    Actions choices;
    for (size_t i = 1; i < names.size(); ++i) choices.push_back(user::toggle(MSS_COLUMN_LIST, names[i]));
    choices.push_back(user::enter());
    win16::queue_dialog(MSS_DIALOG_COLUMN_SECURITY, choices);
    EXPECT_EQ(open_security({user::select(MSS_SEC_GRANTEES, "clerks"), user::select(MSS_SEC_TABLES, "wide"),
                             user::click(MSS_SEC_SELECT_COLUMNS), user::click(IDOK)}),
              1);
    EXPECT_EQ(changes(), (Texts{"sp_helprotect \"dbo.wide\"", statements[0], statements[1]}));
}

// A refused statement stops the rest; setuser is still ended, the box
// shows the refusal and Done keeps the dialog open.  A refused read
// leaves the boxes as they were.
TEST_F(MssTableSecurityTest, FailuresAreShownAndStopTheStatements) {
    sales_database();
    refuses("sp_helprotect \"dbo.orders\"", "Object 'orders' not found.");
    protects("bob.notes", {});
    accepts("setuser \"bob\"");
    // Delete and Insert share a single GRANT, so one refusal covers both.
    refuses("GRANT DELETE , INSERT ON [bob].[notes] TO [clerks]", "Grantor does not have GRANT permission.");
    accepts("setuser");
    // After the refused read the boxes stay at 2, and bob.notes can still be chosen. The second
    // answer dismisses the refusal raised by Done; since the dialog is still open, Escape is what
    // ends it, hence the result 2.
    EXPECT_EQ(open_security({user::select(MSS_SEC_GRANTEES, "clerks"), user::select(MSS_SEC_TABLES, "orders"),
                             user::answer(IDOK), boxes_are({2, 2, 2, 2}), user::select(MSS_SEC_TABLES, "bob.notes"),
                             user::click(MSS_SEC_DELETE), user::click(MSS_SEC_INSERT), user::click(MSS_SEC_UPDATE),
                             user::click(IDOK), user::answer(IDOK), user::escape()}),
              2);
    // Update was checked too, but no GRANT UPDATE appears: the refusal stopped it. The bare
    // setuser still comes last, so the connection does not go on acting as bob.
    EXPECT_EQ(changes(), (Texts{kOrders, "sp_helprotect \"bob.notes\"", "setuser \"bob\"",
                                "GRANT DELETE , INSERT ON [bob].[notes] TO [clerks]", "setuser"}));
    EXPECT_EQ(boxes(), (std::vector<Box>{{"Object 'orders' not found.", MSS_DIALOG_TABLE_SECURITY},
                                         {"Grantor does not have GRANT permission.", MSS_DIALOG_TABLE_SECURITY}}));
}

// A table list cut short by a failing row is not shown, and what was read
// of it goes back to the pool; the grantees are still listed.
TEST_F(MssTableSecurityTest, ATableListCutShortIsGivenBack) {
    sim::Reply reply = text_rows({"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "TABLE_TYPE"},
                                 {{"sales", "dbo", "orders", "TABLE"}, {"sales", "bob", "notes", "TABLE"}});
    // The first row, orders, is delivered and the fetch then fails, so the dialog already holds a
    // record it has to release.
    reply.results[0].fetch_error_after = 1;
    reply.results[0].fetch_error = sim::Error{229, "SELECT permission denied.", 14, 1};
    add(rule("exec sp_tables ", reply));
    groups({"clerks"});
    users({});
    // Counted before the dialog opens, so that the comparison at the end covers everything the
    // dialog took from the context.
    const int before = live_blocks(ctx_);
    EXPECT_EQ(open_security({user::escape()}), 2);
    const win16::DialogRecord& r = dialog(MSS_DIALOG_TABLE_SECURITY);
    EXPECT_EQ(r.control(MSS_SEC_TABLES, true)->items, Texts{});
    EXPECT_EQ(r.control(MSS_SEC_GRANTEES, true)->items, Texts{"clerks"});
    EXPECT_EQ(live_blocks(ctx_), before);
}

// Choosing no grantee drops the edits and the table; Cancel sends nothing.
TEST_F(MssTableSecurityTest, DeselectingDropsTheEdits) {
    sales_database();
    protects("dbo.orders", {});
    // Toggling the only chosen grantee off leaves none. The later click on Delete changes no box,
    // and Done closes with 1 without sending the earlier edit.
    EXPECT_EQ(open_security({user::select(MSS_SEC_GRANTEES, "clerks"), user::select(MSS_SEC_TABLES, "orders"),
                             user::click(MSS_SEC_DELETE), user::toggle(MSS_SEC_GRANTEES, "clerks"),
                             boxes_are({2, 2, 2, 2}), user::inspect([](HWND d) {
                                 EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, MSS_SEC_TABLES)));
                                 // LB_ERR means no line is selected: the table choice is dropped
                                 // and not merely disabled, so it must be made again for the next
                                 // grantee.
                                 EXPECT_EQ(SendDlgItemMessage(d, MSS_SEC_TABLES, LB_GETCURSEL, 0, 0), LB_ERR);
                             }),
                             user::click(MSS_SEC_DELETE), boxes_are({2, 2, 2, 2}), user::click(IDOK)}),
              1);
    EXPECT_EQ(changes(), Texts{kOrders});
}

// Memory running out at any allocation of the dialog's work leaves
// nothing of it behind.
TEST_F(MssTableSecurityTest, MemoryRunningOutLeavesNothingBehind) {
    sales_database();
    // A whole-table Select grant gives the dialog privileges to record while it reads; the script
    // then adds an edit and a statement, so running short is tried across all three stages.
    protects("dbo.orders", {{"Grant", "Select", "clerks", "All"}});
    accepts("GRANT DELETE ON [dbo].[orders] TO [clerks]");
    run_short_of_memory(MSS_MENU_TABLE_SECURITY, MSS_DIALOG_TABLE_SECURITY,
                        {user::select(MSS_SEC_GRANTEES, "clerks"), user::select(MSS_SEC_TABLES, "orders"),
                         user::click(MSS_SEC_DELETE), user::click(IDOK)});
}

// The shared marks of the columns, on rows made by hand.
TEST(DblibColumnPrivileges, ListsMarksAndFinds) {
    // No driver routine or login is needed, because these functions work on the state alone; the
    // context supplies the pool for the list.
    DriverContext* ctx = qshost::new_context(nullptr);
    AdminDialogState state{};
    state.context = ctx;
    char names[3][8] = {"a", "b]", "c"};
    ColumnEntry entries[3]{};
    ColumnPrivilegeRow rows[3];
    state.column_rows = host_list_create(ctx->pool, 0);
    for (int i = 0; i < 3; ++i) {
        entries[i].name = names[i];
        // A blank stands for no mark. The fill also overwrites the column pointer, so that is set
        // afterwards.
        std::memset(&rows[i], ' ', sizeof rows[i]);
        rows[i].column = &entries[i];
        // The list keeps pointers to these local rows, as the lookup below shows by returning
        // &rows[1]; they must outlive it.
        host_list_append(state.column_rows, &rows[i]);
    }
    UserRecord ann{"ann", "clerks", ""};
    // The grantee decides which mark is set: public, the user's own name, or its group. "ALL"
    // marks every column, and the letter case of privilege, type and grantee does not matter.
    drv_column_privileges_apply(&state, "select", "grant", "ALL", "public", &ann);
    drv_column_privileges_apply(&state, "Update", "Revoke", "b]", "ANN", &ann);
    drv_column_privileges_apply(&state, "Update", "Grant", "c", "clerks", &ann);
    // A column that is not in the list is skipped and changes no row.
    drv_column_privileges_apply(&state, "Update", "Grant", "nowhere", "clerks", &ann);
    EXPECT_EQ(std::string({rows[0].select_public, rows[1].select_public, rows[2].select_public}), "GGG");
    // The three sources are kept apart: the revoke on "b]" touches only the direct mark, leaving
    // that column's public and group marks alone.
    EXPECT_EQ(std::string({rows[0].update_direct, rows[1].update_direct, rows[2].update_direct}), " R ");
    EXPECT_EQ(std::string({rows[0].update_group, rows[1].update_group, rows[2].update_group}), "  G");
    EXPECT_EQ(drv_column_privilege_find(&state, "b]"), &rows[1]);
    // Column names, unlike grantees, are compared with their letter case.
    EXPECT_EQ(drv_column_privilege_find(&state, "B]"), nullptr);

    // These current marks are set by hand and drive the lists below: a and c are granted, "b]" is
    // revoked.
    rows[0].update_now = 'G';
    rows[1].update_now = 'R';
    rows[2].update_now = 'G';
    // Angle brackets differ from the server's own quoting, which shows that the lists use the
    // function they are given.
    const auto quote = [](std::string_view n) { return "<" + std::string(n) + ">"; };
    std::string list = "x(";
    // The list is appended to the text already there and closed with a parenthesis and a blank;
    // the opening parenthesis is the caller's to write.
    drv_column_privileges_grant_list(&state, list, "UPDATE", quote);
    EXPECT_EQ(list, "x(<a>, <c>) ");
    list.clear();
    drv_column_privileges_revoke_list(&state, list, "update", quote);
    EXPECT_EQ(list, "<b]>) ");
    EXPECT_EQ(drv_column_privileges_changed(&state, "update"), 1);
    EXPECT_EQ(drv_column_privileges_changed(&state, "select"), 0);
    // The second argument picks the privilege, 1 for Update and 0 for Select. The revoked "b]"
    // makes the answer 0.
    EXPECT_EQ(drv_column_privileges_all_granted(&state, 1), 0);
    drv_column_privileges_set_all(&state, MSS_SEC_UPDATE, 0);
    EXPECT_EQ(drv_column_privileges_all_revoked(&state, 1), 1);
    // Setting all of Update leaves the Select marks untouched.
    EXPECT_EQ(drv_column_privileges_all_granted(&state, 0), 0);
    drv_column_privileges_set_all(&state, DRV_SELECT_BOX, 1);
    EXPECT_EQ(drv_column_privileges_all_granted(&state, 0), 1);
    host_list_destroy(state.column_rows);
    state.column_rows = nullptr;
    // Without a column list, all granted and all revoked both hold, so a 1 from either does not
    // prove that there are columns.
    EXPECT_EQ(drv_column_privileges_all_granted(&state, 0), 1) << "no columns";
    EXPECT_EQ(drv_column_privileges_all_revoked(&state, 0), 1) << "no columns";
    // Freed last, since the list was created from this context's pool.
    qshost::free_context(ctx);
}

}  // namespace
