// Table Security (1102) driven by scripted actions: the boxes for what
// systabauth and syscolauth hold, the exact REVOKE and GRANT texts that
// reach the server for one and for several users, and the commit at Done
// and the rollback at Cancel.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/informix/tests/inf_admin_test.h"

namespace inf_test {
namespace {

using Actions = std::vector<win16::UserAction>;

// These constants serve twice: as the text a rule answers to and as the text expected in
// statements(). They must match the driver's wording to the blank.
constexpr char kTables[] =
    " select owner , tabname , ncols , tabtype , tabid from 'informix' . systables WHERE 'informix' . systables . "
    "tabname <> ' VERSION'";
constexpr char kColumns[] =
    " select colname , coltype , collength , colno from 'informix' . syscolumns where tabid = ? order by colno";
// The four ? are the grantor, the grantee, the table name and its owner. The table id comes from
// the inner select and not from an input.
constexpr char kTableAuth[] =
    " select tabauth , tabid from 'informix' . systabauth where grantor = ? and grantee = ? and tabid = ( select "
    "tabid from 'informix' . systables where 'informix' . systables . tabname = ? and 'informix' . systables . owner "
    "= ? )";
// Reads the column rights of all users and columns of the table, so the caller has to pick out the
// rows that matter.
constexpr char kColumnAuth[] =
    " select colno , colauth from 'informix' . syscolauth where 'informix' . syscolauth . tabid = ?";
constexpr char kColumnName[] =
    " select colname from 'informix' . syscolumns where 'informix' . syscolumns . tabid = ? and 'informix' . "
    "syscolumns . colno = ?";

// Makes an action that checks a box in the middle of a script, between two clicks. The numbers are
// captured by value because the check runs later, when the dialog works through its actions.
auto box_is(int box, int state) {
    return user::inspect([box, state](HWND d) { EXPECT_EQ(IsDlgButtonChecked(d, box), static_cast<UINT>(state)) << box; });
}

// A test sets the server's answers with schema() and tabauth(), plays a script with run(), and
// then looks at the dialog's record, the statements and the client calls. Answers must be in place
// before run(), which plays the whole dialog.
class InfSecurityDialogTest : public InfAdminTest {
protected:
    // bob's orders and ann's items, listed as "orders" and "ann.items"; the
    // users ann, carol and dave; the columns of items are qty and price.
    void schema(const std::vector<std::string>& user_names = {"ann", "carol", "dave"}) {
        // orders is sent first but ann.items is listed first and is the table selected at the
        // start, so the changes in these tests are on 'ann'.items, id 102.
        sim::Rule tables = catalog_rule(kTables, {"owner", "tabname", "ncols", "tabtype", "tabid"},
                                        {{T("bob"), T("orders"), I(2), T("T"), I(101)},
                                         {T("ann"), T("items"), I(2), T("T"), I(102)}});
        tables.uses = 1;
        server_.add_rule(tables);
        users(user_names);
        sim::Rule columns = catalog_rule(kColumns, {"colname", "coltype", "collength", "colno"},
                                         {{T("qty"), I(2), I(4), I(1)}, {T("price"), I(5), I(1538), I(2)}});
        // Optional because some scripts never select a user, and then no column list is read.
        columns.optional = true;
        server_.add_rule(columns);
        sim::Rule defaults = catalog_rule(" select type , default from 'informix' . sysdefaults where tabid = ? and colno = ?",
                                          {"type", "default"}, {});
        // The result has no rows, so the two columns are described here by type and width.
        defaults.reply.results[0].columns = {sim::column("type", sim::Kind::Text, 1),
                                             sim::column("default", sim::Kind::Text, 256)};
        defaults.optional = true;
        server_.add_rule(defaults);
        accept_changes();
    }
    // The systabauth row of the next look-up ("" for none).
    void tabauth(const std::string& row) {
        std::vector<sim::Row> rows;
        // An empty string gives a result without rows, which is a user with no rights on record,
        // and not an error.
        if (!row.empty()) rows.push_back({T(row), I(102)});
        sim::Rule rule = catalog_rule(kTableAuth, {"tabauth", "tabid"}, rows);
        rule.reply.results[0].columns[0] = sim::column("tabauth", sim::Kind::Text, 8);
        // Each call answers one look-up. Calling tabauth() twice therefore gives the answers for
        // two look-ups in that order.
        rule.uses = 1;
        server_.add_rule(rule);
    }
    void run(Actions actions) {
        // The script is queued before the dialog opens, because open_admin() returns only when the
        // dialog is over.
        win16::queue_dialog(1102, std::move(actions));
        open_admin(4812);
    }
    // The statements after the opening reads of the tables and users.
    std::vector<std::string> after_opening() const {
        std::vector<std::string> all = statements();
        // The opening reads are one for the tables and one for the users. With fewer than two,
        // everything is returned, so that begin() + 2 cannot pass the end.
        EXPECT_GE(all.size(), 2u);
        return all.size() < 2 ? all : std::vector<std::string>(all.begin() + 2, all.end());
    }
};

TEST_F(InfSecurityDialogTest, OpensWithTablesUsersAndUnchangedBoxesAndCancelRollsBackAtOnce) {
    schema();
    run({user::click(IDCANCEL)});
    const win16::DialogRecord& r = dialog(1102);
    EXPECT_EQ(r.caption, "Table Security");
    EXPECT_EQ(r.result, IDCANCEL);
    EXPECT_EQ(r.control(1015, true)->items, (std::vector<std::string>{"ann.items", "orders"}));
    EXPECT_EQ(r.control(1015, true)->selected, (std::vector<int>{0}));
    EXPECT_EQ(r.control(1002, true)->items, (std::vector<std::string>{"ann", "carol", "dave"}));
    // No user is selected at the start, which is why the boxes are in the third state (2) and no
    // rights have been read.
    EXPECT_TRUE(r.control(1002, true)->selected.empty());
    EXPECT_TRUE(r.control(IDOK, true)->enabled) << "there are users";
    EXPECT_FALSE(r.control(1016, true)->enabled);
    // 2 is the third state of a box, neither checked nor clear.
    for (int box = 1008; box <= 1014; ++box) EXPECT_EQ(r.control(box, true)->check, 2) << box;
    EXPECT_EQ(statements(), (std::vector<std::string>{kTables, kUserList}));
    EXPECT_TRUE(win16::message_boxes().empty()) << "nothing to undo";
    // The rollback is sent even though nothing was changed, without asking first.
    EXPECT_EQ(client_calls().back(), "esql_rollback_work()");
}

TEST_F(InfSecurityDialogTest, OneUsersBoxesShowTheRowOfSystabauth) {
    // The letters of a row count by position. In "s--i----" the s checks 1013 and the i checks
    // 1012. With all six letters present, only 1008 is checked and not the single boxes. A * in
    // third place stands for update of some columns and leads to the look-ups in syscolauth.
    const struct {
        const char* name;
        const char* user;
        const char* row;  // nullptr: no look-up, the user owns the table
        // The boxes of 1008 to 1014 that must be checked; all others in that range must be clear.
        std::vector<int> checked;
        bool columns_enabled;
        std::vector<int> columns_selected;
    } cases[] = {
        {"select and insert", "carol", "s--i----", {1012, 1013}, false, {}},
        {"all six", "carol", "su-idxa-", {1008}, true, {}},
        {"update of every column", "carol", "su------", {1013, 1014}, true, {}},
        {"update of some columns", "carol", "s-*-----", {1013, 1014}, true, {1}},
        {"no row", "carol", "", {}, false, {}},
        {"the owner", "ann", nullptr, {1008}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        next_case();
        schema();
        if (c.row) tabauth(c.row);
        // The length is tested first because the row may be "", which has no third character.
        const bool by_column = c.row && std::strlen(c.row) > 2 && c.row[2] == '*';
        if (by_column) {
            // Only the row with a u counts: column 2, "-u-", is price, the entry with index 1 in
            // the list. Column 1 has only an s, so its name is not looked up, and the name rule
            // below serves one use.
            sim::Rule auth = catalog_rule(kColumnAuth, {"colno", "colauth"}, {{I(2), T("-u-")}, {I(1), T("s--")}});
            auth.uses = 1;
            server_.add_rule(auth);
            sim::Rule name = catalog_rule(kColumnName, {"colname"}, {{T("price")}});
            name.uses = 1;
            server_.add_rule(name);
        }
        run({user::select(1002, c.user), user::click(IDCANCEL)});
        const win16::DialogRecord& r = dialog(1102);
        for (int box = 1008; box <= 1014; ++box) {
            const bool checked = std::find(c.checked.begin(), c.checked.end(), box) != c.checked.end();
            // With one user selected each box is either checked or clear, the third state does not
            // occur.
            EXPECT_EQ(r.control(box)->check, checked ? 1 : 0) << box;
        }
        EXPECT_EQ(r.control(1016)->items, (std::vector<std::string>{"qty", "price"}));
        EXPECT_EQ(r.control(1016)->enabled, c.columns_enabled);
        EXPECT_EQ(r.control(1016)->selected, c.columns_selected);
        std::vector<std::string> expected = {kColumns, kTableAuth};
        // The owner has all rights without a row, so only the columns are read and systabauth is
        // not asked.
        if (!c.row) expected.pop_back();
        if (by_column) expected.insert(expected.end(), {kColumnAuth, kColumnName});
        // The column default look-ups come with the column list.
        std::vector<std::string> reads;
        for (const std::string& s : after_opening())
            if (s.find("sysdefaults") == std::string::npos) reads.push_back(s);
        EXPECT_EQ(reads, expected);
        // Showing the rights must not send any REVOKE or GRANT.
        EXPECT_TRUE(changes().empty());
        EXPECT_TRUE(win16::message_boxes().empty());
    }
}

// Done applies what the boxes show, then commits.
TEST_F(InfSecurityDialogTest, DoneRevokesAndGrantsWhatTheBoxesChangedAndCommits) {
    // For one user, taking a right away is done by REVOKE ALL and a GRANT of what is left, while
    // adding rights without a column list needs just a GRANT. For several users the boxes start in
    // the third state and only the boxes moved out of it count. Clicks take such a box to checked,
    // then clear, then back to the third state. A GRANT names all users at once, a REVOKE is sent
    // for each user.
    const struct {
        const char* name;
        std::vector<const char*> users;
        const char* row;  // of the first user, when one is selected
        // The checks inside the scripts pin the state of a box right after the click. In the
        // column case, checking 1014 selects both columns and the toggle takes qty out again, so
        // price is left in the GRANT.
        Actions edits;
        std::vector<std::string> changes;
    } cases[] = {
        {"one user loses select",
         {"carol"},
         "s--i----",
         {user::click(1013), box_is(1013, 0)},
         {"REVOKE ALL ON 'ann'.items FROM carol", "GRANT INSERT ON 'ann'.items TO carol"}},
        {"one user without a row gets delete",
         {"carol"},
         "",
         {user::click(1010), box_is(1010, 1)},
         {"GRANT DELETE ON 'ann'.items TO carol"}},
        {"one user gets all",
         {"carol"},
         "s-------",
         {user::click(1008), box_is(1008, 1), box_is(1013, 0)},
         {"GRANT ALL ON 'ann'.items TO carol"}},
        {"one user gets update of one column",
         {"carol"},
         "s-------",
         {user::click(1014), box_is(1014, 1), user::toggle(1016, "qty")},
         {"REVOKE ALL ON 'ann'.items FROM carol", "GRANT SELECT, UPDATE ( price )  ON 'ann'.items TO carol"}},
        {"two users get select",
         {"carol", "dave"},
         "",
         {user::click(1013), box_is(1013, 1)},
         {"GRANT SELECT ON 'ann'.items TO carol, dave"}},
        {"two users lose delete",
         {"carol", "dave"},
         "",
         {user::click(1010), user::click(1010), box_is(1010, 0)},
         {"REVOKE DELETE ON 'ann'.items FROM carol", "REVOKE DELETE ON 'ann'.items FROM dave"}},
        {"a box back in the third state changes nothing",
         {"carol", "dave"},
         "",
         {user::click(1011), user::click(1011), user::click(1011), box_is(1011, 2)},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        next_case();
        schema();
        // One answer is enough for two users as well: carol is looked up when she is selected
        // alone, and adding dave needs no row.
        tabauth(c.row);
        Actions actions;
        for (const char* u : c.users) actions.push_back(user::select(1002, u));
        actions.insert(actions.end(), c.edits.begin(), c.edits.end());
        actions.push_back(user::click(IDOK));
        run(actions);
        EXPECT_EQ(dialog(1102).result, IDOK);
        EXPECT_EQ(changes(), c.changes);
        std::vector<std::string> calls;
        for (const std::string& change : c.changes) calls.push_back(privilege_calls(change));
        // No commit is expected when nothing was changed, as in the last case, where the list of
        // calls stays empty.
        if (!calls.empty()) calls.push_back("esql_commit_work()");
        EXPECT_EQ(calls_from_first_change(), join_calls(calls));
        EXPECT_TRUE(win16::message_boxes().empty());
    }
}

TEST_F(InfSecurityDialogTest, ChangingTheTableAppliesThePendingChangesFirst) {
    schema();
    // The first answer is for carol on ann.items, the second for carol on orders after the table
    // is changed. The check of 1013 in the script proves that the second row is shown.
    tabauth("");
    tabauth("s-------");
    run({user::select(1002, "carol"), user::click(1012), user::select(1015, "orders"), box_is(1013, 1),
         user::click(IDCANCEL), user::answer(IDOK)});
    EXPECT_EQ(changes(), (std::vector<std::string>{"GRANT INSERT ON 'ann'.items TO carol"}));
    // The GRANT has already run by the time of Cancel but is not committed, so the user is asked,
    // and the rollback takes it back.
    EXPECT_EQ(box_texts(), (std::vector<std::string>{"About to undo all security \n  changes, are you sure?"}));
    EXPECT_EQ(client_calls().back(), "esql_rollback_work()");
}

TEST_F(InfSecurityDialogTest, CancelAfterChangesAsksAndStaysWhenTheAnswerIsNo) {
    schema();
    tabauth("");
    // An answer follows the click that raises the question. The first answer is Cancel and the
    // dialog stays open; the second is OK and ends it.
    run({user::select(1002, "carol"), user::click(1013), user::click(IDCANCEL), user::answer(IDCANCEL),
         user::click(IDCANCEL), user::answer(IDOK)});
    const win16::DialogRecord& r = dialog(1102);
    EXPECT_EQ(r.result, IDCANCEL);
    ASSERT_EQ(win16::message_boxes().size(), 2u);
    // A yes or no question put with OK and Cancel buttons, so IDCANCEL as an answer means staying
    // in the dialog.
    EXPECT_EQ(win16::message_boxes()[0].style, static_cast<UINT>(MB_ICONQUESTION | MB_OKCANCEL));
    EXPECT_EQ(win16::message_boxes()[0].caption, "Table Security");
    EXPECT_TRUE(changes().empty()) << "pending changes are dropped, not applied";
    EXPECT_EQ(client_calls().back(), "esql_rollback_work()");
}

// Without a user the boxes go back to the third state and the edits made
// are dropped: Cancel then has nothing to ask about.
TEST_F(InfSecurityDialogTest, DeselectingTheLastUserDropsTheEditsAndDisablesTheTables) {
    schema();
    tabauth("s-------");
    // The click on 1010 leaves a pending edit, and toggling carol leaves no user selected. Both
    // 1010, which was edited, and 1013, which came from her row, must then show the third state.
    run({user::select(1002, "carol"), user::click(1010), user::toggle(1002, "carol"), box_is(1010, 2), box_is(1013, 2),
         user::inspect([](HWND d) { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1015))); }), user::click(IDCANCEL)});
    EXPECT_EQ(dialog(1102).result, IDCANCEL);
    EXPECT_TRUE(win16::message_boxes().empty());
    EXPECT_TRUE(changes().empty());
}

// A statement refused at Done is shown and the dialog stays: the revoke
// that ran before it is not committed, and Cancel can still undo it.
TEST_F(InfSecurityDialogTest, AStatementRefusedAtDoneKeepsTheDialogOpenUncommitted) {
    // Set before schema(), which goes on to accept the other changes, so that this statement meets
    // its own rule first.
    refuse("REVOKE DELETE ON 'ann'.items FROM dave", -389);
    schema();
    tabauth("");
    // Two clicks on 1010 take it from the third state to clear, which means one REVOKE for each
    // user. The one for carol runs and the one for dave is refused with -389.
    run({user::select(1002, "carol"), user::select(1002, "dave"), user::click(1010), user::click(1010),
         user::click(IDOK), user::click(IDCANCEL), user::answer(IDOK)});
    EXPECT_EQ(dialog(1102).result, IDCANCEL);
    EXPECT_EQ(changes(), (std::vector<std::string>{"REVOKE DELETE ON 'ann'.items FROM carol",
                                                   "REVOKE DELETE ON 'ann'.items FROM dave"}));
    // After the refusal only the error text is fetched. Neither a commit nor a rollback follows
    // until Cancel is confirmed, so both users' changes end together.
    EXPECT_EQ(calls_from_first_change(),
              join_calls({privilege_calls("REVOKE DELETE ON 'ann'.items FROM carol"),
                          privilege_calls("REVOKE DELETE ON 'ann'.items FROM dave"), "esql_error_text(-389)",
                          "esql_rollback_work()"}));
    // The first box shows the refusal, the second is the question at Cancel, which comes because
    // carol's REVOKE has run.
    ASSERT_EQ(win16::message_boxes().size(), 2u);
    EXPECT_NE(win16::message_boxes()[0].text.find("-389"), std::string::npos) << win16::message_boxes()[0].text;
    EXPECT_EQ(win16::message_boxes()[1].text, "About to undo all security \n  changes, are you sure?");
}

// The user list comes from sysusers, yet every name is checked before it
// goes bare into a statement.
TEST_F(InfSecurityDialogTest, AListedUserNameThatIsNoIdentifierIsRefusedBeforeAnyStatement) {
    // Written bare into a list of users, this name would read as two, x and public.
    schema({"carol", "x,public"});
    tabauth("");
    run({user::select(1002, "carol"), user::select(1002, "x,public"), user::click(1013), user::click(IDOK)});
    // carol comes first and her name is fine, yet nothing is sent for her either: all names are
    // checked before the first statement.
    EXPECT_TRUE(changes().empty());
    ASSERT_EQ(win16::message_boxes().size(), 1u);
    EXPECT_NE(win16::message_boxes()[0].text.find("\"x,public\" is no user name"), std::string::npos);
}

}  // namespace
}  // namespace inf_test
