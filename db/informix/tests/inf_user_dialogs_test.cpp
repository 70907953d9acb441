// The administration menu and the user dialogs: the items inserted with
// their grey state, Create User, Modify User and Delete User driven by
// scripted actions, with the exact GRANT and REVOKE texts that reached the
// server, the commits, and the names refused before any statement.
#include <string>
#include <vector>

#include "db/informix/tests/inf_admin_test.h"

namespace inf_test {
namespace {

using Actions = std::vector<win16::UserAction>;

// The user items are grey unless the user id is "informix" in either case; no user id counts as
// another user. The decision comes from the context alone, which is why no statement may have
// reached the server.
TEST_F(InfAdminTest, TheMenuGetsThreeItemsAndOnlyTheCatalogOwnerHasTheUserItems) {
    const struct {
        const char* user_id;
        UINT user_items_flags;
    } cases[] = {{"informix", 0}, {"INFORMIX", 0}, {"bob", MF_GRAYED}, {nullptr, MF_GRAYED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user_id ? c.user_id : "(none)");
        set(&ctx_->user_id, c.user_id);
        const HMENU menu = win16::create_menu();
        // The menu handle travels in word_arg. It is cleared after the command so that the handle
        // is not taken as an argument by a later one.
        ctx_->word_arg = menu;
        send(CMD_ADD_ADMIN_MENU);
        ctx_->word_arg = 0;
        EXPECT_EQ(+ctx_->return_code, 0);
        const std::vector<win16::MenuItem> items = win16::menu_items(menu);
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0].id, 4812u);
        EXPECT_EQ(items[0].text, "Table &Security...");
        EXPECT_EQ(items[0].flags & MF_GRAYED, 0u);
        EXPECT_EQ(items[1].id, 4810u);
        EXPECT_EQ(items[1].text, "Create &User...");
        EXPECT_EQ(items[1].flags & MF_GRAYED, c.user_items_flags);
        EXPECT_EQ(items[2].id, 4811u);
        EXPECT_EQ(items[2].text, "&Existing Users...");
        EXPECT_EQ(items[2].flags & MF_GRAYED, c.user_items_flags);
    }
    EXPECT_TRUE(statements().empty());
}

// CONNECT is granted first whatever the level, and at most one more grant follows. In the last
// case RESOURCE is clicked and then DBA, and only DBA is granted, so the buttons exclude each
// other. The two blanks before TO are part of the text compared.
TEST_F(InfAdminTest, CreateUserGrantsConnectThenTheLevelChosenAndCommits) {
    const struct {
        Actions level;
        std::vector<std::string> grants;
    } cases[] = {
        {{}, {"GRANT CONNECT  TO carol"}},
        {{user::click(1006)}, {"GRANT CONNECT  TO carol", "GRANT RESOURCE  TO carol"}},
        {{user::click(1006), user::click(1007)}, {"GRANT CONNECT  TO carol", "GRANT DBA  TO carol"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grants.back());
        next_case();
        // An empty type stands for a user without a sysusers row, so the name is free and the
        // dialog goes on to the grants.
        user_type("");
        accept_changes();
        Actions actions = {user::type(1003, "carol")};
        actions.insert(actions.end(), c.level.begin(), c.level.end());
        actions.push_back(user::click(IDOK));
        // The actions are queued before the command is sent, because the dialog runs to its end
        // inside open_admin.
        win16::queue_dialog(1100, actions);
        open_admin(4810);
        const win16::DialogRecord& r = dialog(1100);
        EXPECT_EQ(r.caption, "Create User");
        EXPECT_EQ(r.result, 1);
        // The second argument asks for the state at opening. OK is disabled then, although the
        // script clicks it once a name has been typed; likewise 1005 is the level checked before
        // any click.
        EXPECT_FALSE(r.control(IDOK, true)->enabled) << "OK waits for a name";
        EXPECT_EQ(r.control(1005, true)->check, 1);
        EXPECT_EQ(r.control(1003, true)->limit, 8u);
        std::vector<std::string> expected = {kUserType};
        expected.insert(expected.end(), c.grants.begin(), c.grants.end());
        EXPECT_EQ(statements(), expected);
        std::vector<std::string> calls;
        for (const std::string& grant : c.grants) calls.push_back(privilege_calls(grant));
        // There is one commit, after the last grant. A commit between the two would leave a user
        // with only half of the rights if the second grant failed.
        calls.push_back("esql_commit_work()");
        EXPECT_EQ(calls_from_first_change(), join_calls(calls));
        EXPECT_TRUE(win16::message_boxes().empty());
    }
}

TEST_F(InfAdminTest, AnExistingUserIsNotCreatedAgain) {
    user_type("C");
    // The refusal keeps the dialog open, so the script needs Cancel to end it. The look-up of the
    // name is the only statement that may be sent.
    win16::queue_dialog(1100, {user::type(1003, "bob"), user::click(IDOK), user::click(IDCANCEL)});
    open_admin(4810);
    EXPECT_EQ(dialog(1100).result, IDCANCEL);
    EXPECT_EQ(box_texts(), (std::vector<std::string>{"User already exists!"}));
    EXPECT_EQ(win16::message_boxes()[0].caption, "Create User");
    EXPECT_EQ(win16::message_boxes()[0].style, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(statements(), (std::vector<std::string>{kUserType}));
}

// A name goes bare into GRANT: what is no identifier would name other
// users, PUBLIC with them, or more than a user.
TEST_F(InfAdminTest, ATypedNameThatIsNoIdentifierIsRefusedBeforeAnyStatement) {
    // Each text breaks the identifier rule differently: a comma, a blank, a semicolon, a leading
    // digit, a hyphen and a quote. Not even the query for an existing user may be sent with them.
    for (const char* typed : {"a,b", "x to", "joe;drop", "9lives", "a-b", "o'brien"}) {
        SCOPED_TRACE(typed);
        next_case();
        win16::queue_dialog(1100, {user::type(1003, typed), user::click(IDOK), user::click(IDCANCEL)});
        open_admin(4810);
        EXPECT_EQ(dialog(1100).result, IDCANCEL);
        ASSERT_EQ(win16::message_boxes().size(), 1u);
        EXPECT_NE(win16::message_boxes()[0].text.find(std::string("\"") + typed + "\" is no user name"), std::string::npos)
            << win16::message_boxes()[0].text;
        EXPECT_TRUE(statements().empty());
    }
}

// Users (1101) lists sysusers; Modify reads the user's type and opens
// Modify User (1100) with the level it has.
TEST_F(InfAdminTest, ModifyUserMovesFromTheLevelHeldToTheOneChosen) {
    const struct {
        const char* type;
        int shown;
        int chosen;
        std::vector<std::string> changes;
    } cases[] = {
        {"R", 1006, 1005, {"REVOKE RESOURCE  FROM dave"}},
        {"D", 1007, 1005, {"REVOKE DBA  FROM dave"}},
        {"D", 1007, 1006, {"REVOKE DBA  FROM dave", "GRANT RESOURCE  TO dave"}},
        {"C", 1005, 1006, {"GRANT RESOURCE  TO dave"}},
        {"C", 1005, 1007, {"GRANT DBA  TO dave"}},
        {"R", 1006, 1006, {}},
        {"D", 1007, 1007, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " to " + std::to_string(c.chosen));
        next_case();
        users({"informix", "dave"});
        user_type(c.type);
        accept_changes();
        // OK in Users leads on to Modify User, so both scripts must be queued before the one
        // command that starts them.
        win16::queue_dialog(1101, {user::select(1002, "dave"), user::click(IDOK)});
        win16::queue_dialog(1100, {user::click(c.chosen), user::click(IDOK)});
        open_admin(4811);
        const win16::DialogRecord& users_box = dialog(1101);
        EXPECT_EQ(users_box.caption, "Users");
        EXPECT_EQ(users_box.control(1002, true)->items, (std::vector<std::string>{"informix", "dave"}));
        // The first user is selected when the list opens, which is why other tests click OK or
        // Delete without selecting anyone.
        EXPECT_EQ(users_box.control(1002, true)->selected, (std::vector<int>{0}));
        const win16::DialogRecord& modify = dialog(1100);
        EXPECT_EQ(modify.caption, "Modify User");
        EXPECT_EQ(modify.owner, host_window_) << "the parent of Users";
        EXPECT_EQ(modify.control(1003, true)->text, "dave");
        // The name is shown but locked, so the statements go to the user picked in the list.
        EXPECT_FALSE(modify.control(1003, true)->enabled);
        EXPECT_EQ(modify.control(c.shown, true)->check, 1);
        EXPECT_EQ(modify.result, 1);
        std::vector<std::string> expected = {kUserList, kUserType};
        expected.insert(expected.end(), c.changes.begin(), c.changes.end());
        EXPECT_EQ(statements(), expected);
        EXPECT_TRUE(win16::message_boxes().empty());
    }
}

// A listed name is checked as listed: cut to the field it would name
// another user in the statements of Modify User.
TEST_F(InfAdminTest, AListedNameTooLongForAUserIsNotModified) {
    users({"informix", "davidsmith"});
    // The name has ten characters and the field takes eight, so a cut name would be "davidsmi".
    // The check comes before the type query, Modify User never opens, and the script has to cancel
    // Users.
    win16::queue_dialog(1101, {user::select(1002, "davidsmith"), user::click(IDOK), user::click(IDCANCEL)});
    open_admin(4811);
    EXPECT_EQ(dialog(1101).result, IDCANCEL);
    ASSERT_EQ(win16::message_boxes().size(), 1u);
    EXPECT_NE(win16::message_boxes()[0].text.find("\"davidsmith\" is no user name"), std::string::npos)
        << win16::message_boxes()[0].text;
    EXPECT_EQ(statements(), (std::vector<std::string>{kUserList}));
}

TEST_F(InfAdminTest, TheCatalogOwnersLevelCannotBeChanged) {
    users({"informix"});
    user_type("D");
    win16::queue_dialog(1101, {user::click(IDOK)});
    win16::queue_dialog(1100, {user::click(IDCANCEL)});
    open_admin(4811);
    const win16::DialogRecord& modify = dialog(1100);
    // All three level buttons are disabled, yet DBA is still shown as checked, so the dialog
    // reports the level without offering a change.
    for (int level : {1005, 1006, 1007}) EXPECT_FALSE(modify.control(level, true)->enabled) << level;
    EXPECT_EQ(modify.control(1007, true)->check, 1);
    EXPECT_EQ(statements(), (std::vector<std::string>{kUserList, kUserType}));
}

// With an empty list OK is disabled and the focus is on New, 1001. The dialog's result is the id
// of the button that closed it, and Create User then opens from there.
TEST_F(InfAdminTest, NewOfUsersOpensCreateUser) {
    users({});
    win16::queue_dialog(1101, {user::click(1001)});
    win16::queue_dialog(1100, {user::click(IDCANCEL)});
    open_admin(4811);
    EXPECT_FALSE(dialog(1101).control(IDOK, true)->enabled) << "no user to modify";
    EXPECT_TRUE(dialog(1101).control(1001, true)->focused);
    EXPECT_EQ(dialog(1101).result, 1001);
    EXPECT_EQ(dialog(1100).caption, "Create User");
    EXPECT_EQ(statements(), (std::vector<std::string>{kUserList}));
}

TEST_F(InfAdminTest, DeleteAsksThenRevokesDbaAndConnectAndCommits) {
    const struct {
        const char* type;
        int answer;
        std::vector<std::string> revokes;
    } cases[] = {
        {"D", IDOK, {"REVOKE DBA  FROM dave", "REVOKE CONNECT  FROM dave"}},
        {"R", IDOK, {"REVOKE CONNECT  FROM dave"}},
        {"D", IDCANCEL, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.answer == IDOK ? " ok" : " cancel"));
        next_case();
        users({"dave"});
        // The type is read only after the question is answered with OK, so a cancelled deletion
        // needs no row and sends no second query.
        if (c.answer == IDOK) user_type(c.type);
        accept_changes();
        Actions actions = {user::click(1000), user::answer(c.answer)};
        // Cancelling the question leaves Users open, so the script must close it as well.
        if (c.answer != IDOK) actions.push_back(user::click(IDCANCEL));
        win16::queue_dialog(1101, actions);
        open_admin(4811);
        EXPECT_EQ(dialog(1101).result, c.answer == IDOK ? 1000 : IDCANCEL);
        EXPECT_EQ(box_texts(), (std::vector<std::string>{"About to delete user dave, are you sure?"}));
        EXPECT_EQ(win16::message_boxes()[0].style, static_cast<UINT>(MB_ICONQUESTION | MB_OKCANCEL));
        std::vector<std::string> expected = {kUserList};
        if (c.answer == IDOK) expected.push_back(kUserType);
        expected.insert(expected.end(), c.revokes.begin(), c.revokes.end());
        EXPECT_EQ(statements(), expected);
        std::vector<std::string> calls;
        for (const std::string& revoke : c.revokes) calls.push_back(privilege_calls(revoke));
        // Without a revoke there is no commit either, and the calls compared are empty. RESOURCE
        // gets no revoke of its own: only DBA is taken away before CONNECT.
        if (!calls.empty()) calls.push_back("esql_commit_work()");
        EXPECT_EQ(calls_from_first_change(), join_calls(calls));
    }
}

// The level of the user deleted is the one read for it: a user without a
// sysusers row is not taken for the DBA deleted before.
TEST_F(InfAdminTest, DeleteRevokesDbaOnlyFromAUserReadAsDba) {
    users({"dave", "erin"});
    user_type("D");
    user_type("");
    // The refusal keeps Users open after the first deletion, so erin is deleted in the same
    // dialog, where dave's level could still be held. The statement refused for dave counts among
    // the changes; erin gets only the CONNECT revoke.
    refuse("REVOKE DBA  FROM dave", -389);
    accept_changes();
    win16::queue_dialog(1101, {user::select(1002, "dave"), user::click(1000), user::answer(IDOK),
                               user::select(1002, "erin"), user::click(1000), user::answer(IDOK)});
    open_admin(4811);
    EXPECT_EQ(dialog(1101).result, 1000);
    EXPECT_EQ(changes(), (std::vector<std::string>{"REVOKE DBA  FROM dave", "REVOKE CONNECT  FROM erin"}));
}

// A refused statement is shown and the dialog stays: nothing is committed
// after it, and the grant that would have followed the revoke is not sent.
TEST_F(InfAdminTest, ARefusedStatementIsShownAndNothingAfterItRuns) {
    users({"dave"});
    user_type("D");
    refuse("REVOKE DBA  FROM dave", -389);
    win16::queue_dialog(1101, {user::click(IDOK)});
    // Going from DBA to RESOURCE needs a revoke and then a grant, so refusing the first shows that
    // the second is held back. The dialog remains open and is ended by Cancel.
    win16::queue_dialog(1100, {user::click(1006), user::click(IDOK), user::click(IDCANCEL)});
    const size_t from = mark();
    open_admin(4811);
    EXPECT_EQ(dialog(1100).result, IDCANCEL);
    ASSERT_EQ(win16::message_boxes().size(), 1u);
    EXPECT_NE(win16::message_boxes()[0].text.find("-389"), std::string::npos) << win16::message_boxes()[0].text;
    EXPECT_EQ(win16::message_boxes()[0].caption, "Modify User");
    EXPECT_EQ(statements(), (std::vector<std::string>{kUserList, kUserType, "REVOKE DBA  FROM dave"}));
    int commits_after_revoke = 0;
    bool revoked = false;
    // Walks the journal from the mark and counts commits only once the refused revoke has been
    // seen, so a commit made before it does not fail the test.
    for (size_t i = from; i < server_.journal().size(); ++i) {
        const sim::JournalEntry& e = server_.journal()[i];
        if (e.kind == sim::JournalEntry::Kind::Statement && e.detail == "REVOKE DBA  FROM dave") revoked = true;
        if (revoked && e.kind == sim::JournalEntry::Kind::Commit) ++commits_after_revoke;
    }
    EXPECT_EQ(commits_after_revoke, 0);
}

}  // namespace
}  // namespace inf_test
