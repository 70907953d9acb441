// Maintain Groups and Maintain Users with their nested dialogs, played by a
// scripted user in front of the simulated server: the statements that
// reached it, the boxes shown and what the dialogs showed at their end.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/mssql/mss_user_dialogs.h"
#include "db/mssql/tests/mss_server_test.h"

namespace {

namespace user = win16::user;
using Texts = std::vector<std::string>;
using Actions = std::vector<win16::UserAction>;
using mss_test::failing;
using mss_test::rule;

// Used for the login in SetUp and then searched for in whatever the tests can see, so it must be a
// text that does not occur there by chance.
constexpr char kPassword[] = "Wh1sper!";
constexpr char kCaption[] = "Database Administration";
// Names at their limits: 30 characters, quotes, blanks and a "]".
constexpr char kLongLogin[] = "d'artagnan, the fourth of them";
// The 26 letters and 4 digits make exactly 30 characters. As a user in the catalog and as an
// argument of sp_changegroup the name must come through uncut.
constexpr char kLongUser[] = "abcdefghijklmnopqrstuvwxyz0123";
constexpr char kOddGroup[] = "night shift's";
// The "]" has to be doubled inside the brackets of a use statement, as kUseOdd shows; a single one
// would end the name after "old sales".
constexpr char kOddDatabase[] = "old sales] archive, 1990-1999x";

// The simulated server matches statements by their text and the tests compare them the same way,
// so blanks count in these constants: the use statements and the login query end in one, and the
// query has two after "in".
constexpr char kDatabases[] = "sp_databases";
constexpr char kHelpUser[] = "sp_helpuser";
constexpr char kHelpGroup[] = "sp_helpgroup";
constexpr char kLogins[] =
    "select m.name from master.dbo.syslogins m where m.suid not in  (select sysusers.suid from sysusers) ";
constexpr char kUseSales[] = "use [sales] ";
constexpr char kUseMaster[] = "use [master] ";
constexpr char kUseOdd[] = "use [old sales]] archive, 1990-1999x] ";

// Strings the statement groups below together into the one sequence a whole run must send, in
// order and without gaps.
Texts joined(std::initializer_list<Texts> parts) {
    Texts all;
    for (const Texts& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}
// What each dialog sends on its way.
const Texts kGroupsOpen = {kDatabases, kHelpUser};
// Choosing a database in Maintain Groups makes it current first and then reads groups and users
// from it. The order matters, because both procedures answer for the current database.
const Texts kGroupsInSales = {kUseSales, kHelpGroup, kHelpUser};
const Texts kUsersOpen = {kDatabases};
const Texts kUsersInSales = {kUseSales, kHelpUser};
// The nested dialog reads the logins that are not yet users of the current database, then the
// groups to put the new user into.
const Texts kNewUserOpen = {kLogins, kHelpGroup};
const Texts kChangeGroupOpen = {kHelpGroup};
// Done goes back to the database held in the context, which SetUp sets to master.
const Texts kDone = {kUseMaster};

// The users of sales in the layout of servers before 6.50 (user, id,
// group, login), which both user lists read.
sim::Reply users_of_sales() {
    // Rows are left unsorted on purpose of comparison with the sorted lists the dialogs show. The
    // ids count up from 1 in row order, guest has an empty login, and "dba" is the user the tests
    // are logged in as.
    sim::ResultSet users;
    // The order of the columns must match that of the values pushed for each row below, with the
    // group third.
    users.columns = {sim::column("Users_name", sim::Kind::Text, 30), sim::column("ID_in_db", sim::Kind::Int2),
                     sim::column("Group_name", sim::Kind::Text, 30), sim::column("Login_name", sim::Kind::Text, 30)};
    const std::vector<std::vector<std::string>> rows = {
        {"dbo", "public", "sa"}, {"guest", "public", ""}, {"alice", "clerks", "alice"},
        {kLongUser, "clerks", kLongUser}, {"dba", "public", "dba"}};
    int id = 1;
    for (const auto& r : rows)
        users.rows.push_back({sim::Value::of_text(r[0]), sim::Value::of_int(id++), sim::Value::of_text(r[1]),
                              sim::Value::of_text(r[2])});
    sim::Reply reply;
    reply.results.push_back(std::move(users));
    return reply;
}

// Optional marks a rule that a test need not use. The catalog rules are added for the cases alike,
// though many of them send just a part of these statements.
sim::Rule served(std::string sql, sim::Reply reply = {}) {
    sim::Rule r = rule(std::move(sql), std::move(reply));
    r.optional = true;
    return r;
}

// A message box reduced to what differs between cases; caption, style and owner are the same rule
// for all and are checked in expect_error_boxes.
struct Box {
    std::string text;
    UINT over = 0;  // the dialog it showed over
    bool operator==(const Box&) const = default;
};
// Lets the test library print a box readably when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Box& b) { return out << '"' << b.text << "\" over " << b.over; }
using Opened = std::pair<UINT, int>;

// What a control of a dialog showed when the dialog ended; unset parts are
// not compared.
struct Shown {
    // An unset part differs from an empty one: items = Texts{} demands an empty list, while
    // leaving items out accepts whatever the list holds.
    UINT dialog = 0;
    int control = 0;
    std::optional<bool> enabled = std::nullopt;
    std::optional<std::string> text = std::nullopt;
    std::optional<Texts> items = std::nullopt;
    // Holds the texts of the selected entries, not their indices, so that a case does not depend
    // on where sorting puts an entry.
    std::optional<Texts> selected = std::nullopt;
};

// Logs in to a simulated server as "dba", opens the dialogs through the driver command and
// collects what they sent and showed. A test adds its own rules, calls serve_catalog, queues the
// user's actions for each dialog, calls open and then compares. Queuing must come before open, as
// the dialogs are played while the command runs.
class MssUserDialogTest : public mss_test::MssServerTest {
protected:
    void SetUp() override {
        MssServerTest::SetUp();
        // Before 6.50: the group in the third column of sp_helpuser.
        server_.add_server({"SRV", {"master", "sales", kOddDatabase}, "master", {6, 0}});
        server_.add_login({"dba", kPassword, "SRV", std::nullopt});
        login(nullptr, "dba", kPassword);
        // A failed login stops the set-up here, so the failure is reported with the driver's
        // message and not as a string of missing statements.
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        set(&ctx_->user_id, "dba");
        set(&ctx_->database, "master");
        // Counted after the login, so that sent() starts with the first statement of the dialogs.
        login_statements_ = statements().size();
        parent_ = win16::create_dialog_window();
    }
    void TearDown() override {
        // A script still waiting here belongs to a dialog that did not open, which is a failure
        // even if the rest of the test went well.
        EXPECT_TRUE(win16::discard_unused_dialog_scripts().empty());
        send(CMD_DISCONNECT);
        MssServerTest::TearDown();
    }

    // The server's catalog, after the rules of a case (the first that fits answers).
    void serve_catalog() {
        using mss_test::one_text_row;
        // As the first fitting rule answers, a case's refusal of "use [sales] " takes effect only
        // if it was added before these. Called the other way round, the normal answer would hide
        // it.
        server_.add_rule(served(kDatabases, one_text_row("DATABASE_NAME", {"master", "sales", kOddDatabase})));
        server_.add_rule(served(kHelpGroup, one_text_row("Group_name", {"public", "clerks", "managers", kOddGroup})));
        server_.add_rule(served(kHelpUser, users_of_sales()));
        server_.add_rule(served(kLogins, mss_test::one_text_row("name", {"carol", kLongLogin})));
        // A use statement needs no rows, so the default empty reply is enough.
        for (const char* use : {kUseSales, kUseMaster, kUseOdd}) server_.add_rule(served(use));
    }

    // The statements since the login.
    Texts sent() const { return statements_since(login_statements_); }
    // Runs one of the two administration dialogs, with its nested ones, to its end. The request is
    // a local variable whose address travels as a 32-bit number in the first argument, so the
    // argument is cleared again before the variable goes out of scope.
    void open(UINT menu_id) {
        AdminDialogRequest request{parent_, static_cast<uint16_t>(menu_id)};
        ctx_->first_arg = u32_from_ptr(&request);
        send(CMD_OPEN_ADMIN_DIALOG);
        ctx_->first_arg = 0;
    }

    static std::vector<Box> boxes() {
        std::vector<Box> shown;
        for (const win16::MessageBoxRecord& b : win16::message_boxes()) shown.push_back({b.text, b.dialog_template});
        return shown;
    }
    // Pairs of template and end result, the outer dialog before the nested one although the nested
    // one ends first. A nested dialog gives 1 after an accepted OK and 0 after Cancel; the outer
    // dialogs end with 0.
    static std::vector<Opened> opened() {
        std::vector<Opened> list;
        for (const win16::DialogRecord& r : win16::dialog_records()) list.push_back({r.template_id, r.result});
        return list;
    }
    // Looks at the most recent dialog of that template. The ASSERT lines leave just this function,
    // so a caller goes on with its next expectation after a dialog or control was not found.
    static void expect_shown(const Shown& s) {
        const win16::DialogRecord* dialog = win16::last_dialog(s.dialog);
        ASSERT_NE(dialog, nullptr) << s.dialog;
        const win16::ControlState* c = dialog->control(s.control);
        ASSERT_NE(c, nullptr) << s.control;
        SCOPED_TRACE("dialog " + std::to_string(s.dialog) + " control " + std::to_string(s.control));
        if (s.enabled) {
            EXPECT_EQ(c->enabled, *s.enabled);
        }
        if (s.text) {
            EXPECT_EQ(c->text, *s.text);
        }
        if (s.items) {
            EXPECT_EQ(c->items, *s.items);
        }
        if (s.selected) {
            Texts selected;
            // Turns the indices kept by the record into the texts the case names.
            for (int i : c->selected) selected.push_back(c->items[static_cast<size_t>(i)]);
            EXPECT_EQ(selected, *s.selected);
        }
    }
    // Every box is the administration's error box over the dialog running.
    static void expect_error_boxes() {
        // Without boxes the loop has nothing to check; how many there must be is compared
        // elsewhere through boxes().
        for (const win16::MessageBoxRecord& b : win16::message_boxes()) {
            EXPECT_EQ(b.caption, kCaption) << b.text;
            EXPECT_EQ(b.style, static_cast<UINT>(MB_OK | MB_ICONHAND)) << b.text;
            // The box must be owned by the window of the dialog it showed over, so an error in a
            // nested dialog may not hang on the outer one or on the parent window.
            const win16::DialogRecord* over = win16::last_dialog(b.dialog_template);
            EXPECT_EQ(b.owner, over ? over->window : 0) << b.text;
        }
    }
    // Three places are searched: the server's journal, the message boxes and the host's trace. The
    // login in SetUp used the password, so this covers the connecting as well as the dialogs.
    void expect_no_password_shown() const {
        for (const sim::JournalEntry& e : server_.journal())
            EXPECT_EQ(e.detail.find(kPassword), std::string::npos) << sim::format_entry(e);
        for (const win16::MessageBoxRecord& b : win16::message_boxes())
            EXPECT_EQ(b.text.find(kPassword), std::string::npos) << b.text;
        for (const qshost::TraceEntry& t : qshost::trace())
            EXPECT_EQ(t.text.find(kPassword), std::string::npos) << t.text;
    }

    // Passed in the request as the window from which the dialogs are opened.
    HWND parent_ = 0;
    size_t login_statements_ = 0;
};

// One use of a dialog: the rules of the case, the user's actions in each
// dialog, and what must follow.
struct Flow {
    const char* what;
    UINT menu;
    // Added before the catalog and therefore stronger: a rule here can replace a catalog answer by
    // a refusal, or allow a statement that the catalog does not know.
    std::vector<sim::Rule> rules;
    // Queued by template, so the outer dialog's actions can be listed whole although the nested
    // dialog runs in the middle of them, at the click that opens it.
    std::vector<std::pair<UINT, Actions>> dialogs;
    // The complete sequence from opening to Done, so an additional query fails a case just as a
    // missing one does.
    Texts statements;
    std::vector<Box> boxes;
    std::vector<Opened> opened;
    // Just the controls that matter to the case; those not listed are not compared.
    std::vector<Shown> shown;
};
// Prints the description instead of the raw structure when a parameterised case fails.
void PrintTo(const Flow& f, std::ostream* out) { *out << f.what; }

constexpr char kGroupHasMembers[] = "Group has members.  It must be empty before it can be dropped.";
constexpr char kGroupExists[] = "A group with the same name already exists.";
constexpr char kUserExists[] = "User or group already exists.";
constexpr char kNoSuchGroup[] = "No group with the specified name exists.";
// Also used for the refused switch to the odd database, whose name it does not contain. The test
// is whether the server's text reaches the box unchanged, not whether it fits.
constexpr char kNoDatabase[] = "Attempt to locate entry in Sysdatabases for database 'sales' by name failed.";

// Choosing sales starts nearly all the flows, since the buttons stay off until a database is
// chosen.
const Actions kInSales = {user::select(MSS_ADMIN_DATABASE_LIST, "sales")};
// The first list is taken by value and extended, so the shared kInSales keeps its single action.
Actions then(Actions first, Actions more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}
// The button that ends the outer dialogs has the id IDCANCEL, which is why they give the result 0
// even after changes were made.
const win16::UserAction kDoneClicked = user::click(IDCANCEL);

// A typed group name is cut to 17 characters before its quotes are doubled: "o'hara's night crew"
// becomes "o'hara's night cr" and is sent as 'o''hara''s night cr'. After a success the list
// changes without being read again, which the statement lists prove: no second sp_helpgroup
// follows. After a refusal the list and selection stay as they were. Delete is on just for a
// chosen group that is empty and not public. A refused switch must empty both lists, or groups of
// sales could be dropped in the wrong database.
const Flow kGroupFlows[] = {
    {"a group created is shown chosen and deletable",
     MSS_MENU_GROUPS,
     {rule("sp_addgroup 'auditors'")},
     {{MSS_DIALOG_GROUPS, then(kInSales, {user::click(MSS_GROUPS_NEW), kDoneClicked})},
      {MSS_DIALOG_NEW_GROUP, {user::type(MSS_ADMIN_GROUP_NAME, "auditors"), user::click(IDOK)}}},
     joined({kGroupsOpen, kGroupsInSales, {"sp_addgroup 'auditors'"}, kDone}),
     {},
     {{MSS_DIALOG_GROUPS, 0}, {MSS_DIALOG_NEW_GROUP, 1}},
     {{.dialog = MSS_DIALOG_GROUPS, .control = MSS_ADMIN_GROUP_LIST,
       .items = Texts{"auditors", "clerks", "managers", kOddGroup, "public"}, .selected = Texts{"auditors"}},
      {.dialog = MSS_DIALOG_GROUPS, .control = MSS_GROUPS_DELETE, .enabled = true},
      {.dialog = MSS_DIALOG_NEW_GROUP, .control = MSS_ADMIN_DATABASE_SHOWN, .text = "sales"}}},
    {"a typed name stops at 17 characters and its quotes are doubled",
     MSS_MENU_GROUPS,
     {rule("sp_addgroup 'o''hara''s night cr'")},
     {{MSS_DIALOG_GROUPS, then(kInSales, {user::click(MSS_GROUPS_NEW), kDoneClicked})},
      {MSS_DIALOG_NEW_GROUP, {user::type(MSS_ADMIN_GROUP_NAME, "o'hara's night crew"), user::enter()}}},
     joined({kGroupsOpen, kGroupsInSales, {"sp_addgroup 'o''hara''s night cr'"}, kDone}),
     {},
     {{MSS_DIALOG_GROUPS, 0}, {MSS_DIALOG_NEW_GROUP, 1}},
     {}},
    {"a refused creation keeps the dialog; Cancel then changes nothing",
     MSS_MENU_GROUPS,
     {rule("sp_addgroup 'clerks'", failing(15025, 16, kGroupExists))},
     {{MSS_DIALOG_GROUPS, then(kInSales, {user::click(MSS_GROUPS_NEW), kDoneClicked})},
      {MSS_DIALOG_NEW_GROUP, {user::type(MSS_ADMIN_GROUP_NAME, "clerks"), user::click(IDOK), user::escape()}}},
     joined({kGroupsOpen, kGroupsInSales, {"sp_addgroup 'clerks'"}, kDone}),
     {{kGroupExists, MSS_DIALOG_NEW_GROUP}},
     {{MSS_DIALOG_GROUPS, 0}, {MSS_DIALOG_NEW_GROUP, 0}},
     {{.dialog = MSS_DIALOG_GROUPS, .control = MSS_ADMIN_GROUP_LIST,
       .items = Texts{"clerks", "managers", kOddGroup, "public"}, .selected = Texts{}},
      {.dialog = MSS_DIALOG_GROUPS, .control = MSS_GROUPS_DELETE, .enabled = false}}},
    {"an empty group with a blank and a quote is dropped",
     MSS_MENU_GROUPS,
     {rule("sp_dropgroup 'night shift''s'")},
     {{MSS_DIALOG_GROUPS,
       then(kInSales, {user::select(MSS_ADMIN_GROUP_LIST, kOddGroup), user::click(MSS_GROUPS_DELETE), kDoneClicked})}},
     joined({kGroupsOpen, kGroupsInSales, {"sp_dropgroup 'night shift''s'"}, kDone}),
     {},
     {{MSS_DIALOG_GROUPS, 0}},
     {{.dialog = MSS_DIALOG_GROUPS, .control = MSS_ADMIN_GROUP_LIST, .items = Texts{"clerks", "managers", "public"}},
      {.dialog = MSS_DIALOG_GROUPS, .control = MSS_GROUPS_DELETE, .enabled = false}}},
    {"a drop the server refuses keeps the group",
     MSS_MENU_GROUPS,
     {rule("sp_dropgroup 'managers'", failing(15023, 16, kGroupHasMembers))},
     {{MSS_DIALOG_GROUPS,
       then(kInSales, {user::select(MSS_ADMIN_GROUP_LIST, "managers"), user::click(MSS_GROUPS_DELETE), kDoneClicked})}},
     joined({kGroupsOpen, kGroupsInSales, {"sp_dropgroup 'managers'"}, kDone}),
     {{kGroupHasMembers, MSS_DIALOG_GROUPS}},
     {{MSS_DIALOG_GROUPS, 0}},
     {{.dialog = MSS_DIALOG_GROUPS, .control = MSS_ADMIN_GROUP_LIST,
       .items = Texts{"clerks", "managers", kOddGroup, "public"}, .selected = Texts{"managers"}},
      {.dialog = MSS_DIALOG_GROUPS, .control = MSS_GROUPS_DELETE, .enabled = true}}},
    {"a group with members shows them, chosen or not, and cannot be deleted",
     MSS_MENU_GROUPS,
     {},
     {{MSS_DIALOG_GROUPS, then(kInSales, {user::select(MSS_ADMIN_GROUP_LIST, "clerks"),
                                          user::select(MSS_ADMIN_USER_LIST, "alice"), kDoneClicked})}},
     joined({kGroupsOpen, kGroupsInSales, kDone}),
     {},
     {{MSS_DIALOG_GROUPS, 0}},
     {{.dialog = MSS_DIALOG_GROUPS, .control = MSS_ADMIN_USER_LIST, .items = Texts{kLongUser, "alice"},
       .selected = Texts{}},
      {.dialog = MSS_DIALOG_GROUPS, .control = MSS_GROUPS_DELETE, .enabled = false}}},
    {"public cannot be deleted; its members leave out dbo and the own user",
     MSS_MENU_GROUPS,
     {},
     {{MSS_DIALOG_GROUPS, then(kInSales, {user::select(MSS_ADMIN_GROUP_LIST, "public"), kDoneClicked})}},
     joined({kGroupsOpen, kGroupsInSales, kDone}),
     {},
     {{MSS_DIALOG_GROUPS, 0}},
     {{.dialog = MSS_DIALOG_GROUPS, .control = MSS_ADMIN_USER_LIST, .items = Texts{"guest"}},
      {.dialog = MSS_DIALOG_GROUPS, .control = MSS_GROUPS_DELETE, .enabled = false}}},
    {"a database that cannot be made current: box, Delete off",
     MSS_MENU_GROUPS,
     {rule(kUseSales, failing(911, 16, kNoDatabase))},
     {{MSS_DIALOG_GROUPS, then(kInSales, {kDoneClicked})}},
     joined({kGroupsOpen, {kUseSales}, kDone}),
     {{kNoDatabase, MSS_DIALOG_GROUPS}},
     {{MSS_DIALOG_GROUPS, 0}},
     {{.dialog = MSS_DIALOG_GROUPS, .control = MSS_GROUPS_DELETE, .enabled = false},
      {.dialog = MSS_DIALOG_GROUPS, .control = MSS_ADMIN_GROUP_LIST, .items = Texts{}}}},
    {"a refused switch after sales shows nothing of sales as the new database's",
     MSS_MENU_GROUPS,
     {rule(kUseOdd, failing(911, 16, kNoDatabase))},
     {{MSS_DIALOG_GROUPS,
       then(kInSales, {user::select(MSS_ADMIN_GROUP_LIST, "clerks"), user::select(MSS_ADMIN_DATABASE_LIST, kOddDatabase),
                       kDoneClicked})}},
     joined({kGroupsOpen, kGroupsInSales, {kUseOdd}, kDone}),
     {{kNoDatabase, MSS_DIALOG_GROUPS}},
     {{MSS_DIALOG_GROUPS, 0}},
     {{.dialog = MSS_DIALOG_GROUPS, .control = MSS_ADMIN_GROUP_LIST, .items = Texts{}},
      {.dialog = MSS_DIALOG_GROUPS, .control = MSS_ADMIN_USER_LIST, .items = Texts{}},
      {.dialog = MSS_DIALOG_GROUPS, .control = MSS_GROUPS_NEW, .enabled = false},
      {.dialog = MSS_DIALOG_GROUPS, .control = MSS_GROUPS_DELETE, .enabled = false}}},
    {"a group list that cannot be read: box with the server's message",
     MSS_MENU_GROUPS,
     {rule(kHelpGroup, failing(229, 14, "EXECUTE permission denied on object 'sp_helpgroup'"))},
     {{MSS_DIALOG_GROUPS, then(kInSales, {kDoneClicked})}},
     joined({kGroupsOpen, kGroupsInSales, kDone}),
     {{"EXECUTE permission denied on object 'sp_helpgroup'", MSS_DIALOG_GROUPS}},
     {{MSS_DIALOG_GROUPS, 0}},
     {{.dialog = MSS_DIALOG_GROUPS, .control = MSS_ADMIN_GROUP_LIST, .items = Texts{}}}},
};

// The 17-character limit holds for typing, not for the proposed login name: "Carol O'Connor-Smith"
// becomes "Carol O'Connor-Sm", while the login of 30 characters stays whole. For public the group
// argument is left out, so sp_adduser gets two arguments; another group gives a third. As with
// groups, lists are updated in place without a new query. dbo and guest can change group but not
// be dropped, so the two buttons are decided separately. When the switch or the user list fails,
// Add User goes off too.
const Flow kUserFlows[] = {
    {"a login added as a user into a group is shown chosen",
     MSS_MENU_USERS,
     {rule("sp_adduser 'carol', 'carol', 'clerks'")},
     {{MSS_DIALOG_USERS, then(kInSales, {user::click(MSS_USERS_ADD), kDoneClicked})},
      {MSS_DIALOG_NEW_USER, {user::select(MSS_ADMIN_LOGIN_LIST, "carol"),
                             user::inspect([](HWND dialog) {
                                 // Choosing a login must move the focus to the user name it has
                                 // just proposed.
                                 EXPECT_EQ(GetFocus(), GetDlgItem(dialog, MSS_ADMIN_USER_NAME));
                                 // The low word is the start of the selection and the high word
                                 // its end, so the whole proposal is selected and the user's
                                 // typing replaces it instead of being added to it.
                                 EXPECT_EQ(SendDlgItemMessage(dialog, MSS_ADMIN_USER_NAME, EM_GETSEL, 0, 0),
                                           MAKELONG(0, 32767));
                             }),
                             user::select(MSS_ADMIN_GROUP_LIST, "clerks"), user::click(IDOK)}}},
     joined({kUsersOpen, kUsersInSales, kNewUserOpen, {"sp_adduser 'carol', 'carol', 'clerks'"}, kDone}),
     {},
     {{MSS_DIALOG_USERS, 0}, {MSS_DIALOG_NEW_USER, 1}},
     {{.dialog = MSS_DIALOG_USERS, .control = MSS_ADMIN_USER_LIST,
       .items = Texts{kLongUser, "alice", "carol", "dba", "dbo", "guest"}, .selected = Texts{"carol"}},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_ADMIN_GROUP_NAME, .text = "clerks"},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_DELETE, .enabled = true},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_CHANGE_GROUP, .enabled = true},
      {.dialog = MSS_DIALOG_NEW_USER, .control = MSS_ADMIN_DATABASE_SHOWN, .text = "sales"},
      {.dialog = MSS_DIALOG_NEW_USER, .control = MSS_ADMIN_LOGIN_LIST, .items = Texts{"carol", kLongLogin}}}},
    {"public preselected: two arguments, the 30-character login proposed whole",
     MSS_MENU_USERS,
     {rule("sp_adduser 'd''artagnan, the fourth of them', 'd''artagnan, the fourth of them'")},
     {{MSS_DIALOG_USERS, then(kInSales, {user::click(MSS_USERS_ADD), kDoneClicked})},
      {MSS_DIALOG_NEW_USER, {user::select(MSS_ADMIN_LOGIN_LIST, kLongLogin), user::enter()}}},
     joined({kUsersOpen, kUsersInSales, kNewUserOpen,
             {"sp_adduser 'd''artagnan, the fourth of them', 'd''artagnan, the fourth of them'"}, kDone}),
     {},
     {{MSS_DIALOG_USERS, 0}, {MSS_DIALOG_NEW_USER, 1}},
     {{.dialog = MSS_DIALOG_NEW_USER, .control = MSS_ADMIN_GROUP_LIST, .selected = Texts{"public"}},
      {.dialog = MSS_DIALOG_NEW_USER, .control = MSS_ADMIN_USER_NAME, .text = kLongLogin},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_ADMIN_GROUP_NAME, .text = "public"},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_ADMIN_USER_LIST, .selected = Texts{kLongLogin}}}},
    {"the proposed name typed over stops at 17; a group with a quote",
     MSS_MENU_USERS,
     {rule("sp_adduser 'carol', 'Carol O''Connor-Sm', 'night shift''s'")},
     {{MSS_DIALOG_USERS, then(kInSales, {user::click(MSS_USERS_ADD), kDoneClicked})},
      {MSS_DIALOG_NEW_USER, {user::select(MSS_ADMIN_LOGIN_LIST, "carol"),
                             user::replace(MSS_ADMIN_USER_NAME, "Carol O'Connor-Smith"),
                             user::select(MSS_ADMIN_GROUP_LIST, kOddGroup), user::click(IDOK)}}},
     joined({kUsersOpen, kUsersInSales, kNewUserOpen, {"sp_adduser 'carol', 'Carol O''Connor-Sm', 'night shift''s'"},
             kDone}),
     {},
     {{MSS_DIALOG_USERS, 0}, {MSS_DIALOG_NEW_USER, 1}},
     {{.dialog = MSS_DIALOG_USERS, .control = MSS_ADMIN_GROUP_NAME, .text = kOddGroup}}},
    {"a refused addition keeps the dialog; Cancel then adds nothing",
     MSS_MENU_USERS,
     {rule("sp_adduser 'carol', 'carol'", failing(15023, 16, kUserExists))},
     {{MSS_DIALOG_USERS, then(kInSales, {user::click(MSS_USERS_ADD), kDoneClicked})},
      {MSS_DIALOG_NEW_USER, {user::select(MSS_ADMIN_LOGIN_LIST, "carol"), user::click(IDOK), user::escape()}}},
     joined({kUsersOpen, kUsersInSales, kNewUserOpen, {"sp_adduser 'carol', 'carol'"}, kDone}),
     {{kUserExists, MSS_DIALOG_NEW_USER}},
     {{MSS_DIALOG_USERS, 0}, {MSS_DIALOG_NEW_USER, 0}},
     {{.dialog = MSS_DIALOG_USERS, .control = MSS_ADMIN_USER_LIST,
       .items = Texts{kLongUser, "alice", "dba", "dbo", "guest"}, .selected = Texts{}},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_DELETE, .enabled = false}}},
    {"a user dropped leaves nothing chosen",
     MSS_MENU_USERS,
     {rule("sp_dropuser 'alice'")},
     {{MSS_DIALOG_USERS, then(kInSales, {user::select(MSS_ADMIN_USER_LIST, "alice"), user::click(MSS_USERS_DELETE),
                                         kDoneClicked})}},
     joined({kUsersOpen, kUsersInSales, {"sp_dropuser 'alice'"}, kDone}),
     {},
     {{MSS_DIALOG_USERS, 0}},
     {{.dialog = MSS_DIALOG_USERS, .control = MSS_ADMIN_USER_LIST, .items = Texts{kLongUser, "dba", "dbo", "guest"}},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_DELETE, .enabled = false},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_CHANGE_GROUP, .enabled = false},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_ADMIN_GROUP_NAME, .text = ""}}},
    {"dbo cannot be dropped but can change group",
     MSS_MENU_USERS,
     {},
     {{MSS_DIALOG_USERS, then(kInSales, {user::select(MSS_ADMIN_USER_LIST, "dbo"), kDoneClicked})}},
     joined({kUsersOpen, kUsersInSales, kDone}),
     {},
     {{MSS_DIALOG_USERS, 0}},
     {{.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_DELETE, .enabled = false},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_CHANGE_GROUP, .enabled = true},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_ADMIN_GROUP_NAME, .text = "public"}}},
    {"guest cannot be dropped but can change group",
     MSS_MENU_USERS,
     {},
     {{MSS_DIALOG_USERS, then(kInSales, {user::select(MSS_ADMIN_USER_LIST, "guest"), kDoneClicked})}},
     joined({kUsersOpen, kUsersInSales, kDone}),
     {},
     {{MSS_DIALOG_USERS, 0}},
     {{.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_DELETE, .enabled = false},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_CHANGE_GROUP, .enabled = true}}},
    {"the 30-character user moves to another group; its own is not offered",
     MSS_MENU_USERS,
     {rule("sp_changegroup 'managers', 'abcdefghijklmnopqrstuvwxyz0123'")},
     {{MSS_DIALOG_USERS, then(kInSales, {user::select(MSS_ADMIN_USER_LIST, kLongUser),
                                         user::click(MSS_USERS_CHANGE_GROUP), kDoneClicked})},
      {MSS_DIALOG_CHANGE_GROUP, {user::select(MSS_ADMIN_GROUP_LIST, "managers"), user::click(IDOK)}}},
     joined({kUsersOpen, kUsersInSales, kChangeGroupOpen,
             {"sp_changegroup 'managers', 'abcdefghijklmnopqrstuvwxyz0123'"}, kDone}),
     {},
     {{MSS_DIALOG_USERS, 0}, {MSS_DIALOG_CHANGE_GROUP, 1}},
     {{.dialog = MSS_DIALOG_CHANGE_GROUP, .control = MSS_ADMIN_GROUP_LIST,
       .items = Texts{"managers", kOddGroup, "public"}},
      {.dialog = MSS_DIALOG_CHANGE_GROUP, .control = MSS_ADMIN_USER_NAME, .text = kLongUser},
      {.dialog = MSS_DIALOG_CHANGE_GROUP, .control = MSS_ADMIN_GROUP_NAME, .text = "clerks"},
      {.dialog = MSS_DIALOG_CHANGE_GROUP, .control = MSS_ADMIN_DATABASE_SHOWN, .text = "sales"},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_ADMIN_GROUP_NAME, .text = "managers"}}},
    {"a refused group change keeps the dialog; Cancel then changes nothing",
     MSS_MENU_USERS,
     {rule("sp_changegroup 'night shift''s', 'alice'", failing(15014, 16, kNoSuchGroup))},
     {{MSS_DIALOG_USERS, then(kInSales, {user::select(MSS_ADMIN_USER_LIST, "alice"),
                                         user::click(MSS_USERS_CHANGE_GROUP), kDoneClicked})},
      {MSS_DIALOG_CHANGE_GROUP, {user::select(MSS_ADMIN_GROUP_LIST, kOddGroup), user::click(IDOK), user::escape()}}},
     joined({kUsersOpen, kUsersInSales, kChangeGroupOpen, {"sp_changegroup 'night shift''s', 'alice'"}, kDone}),
     {{kNoSuchGroup, MSS_DIALOG_CHANGE_GROUP}},
     {{MSS_DIALOG_USERS, 0}, {MSS_DIALOG_CHANGE_GROUP, 0}},
     {{.dialog = MSS_DIALOG_USERS, .control = MSS_ADMIN_GROUP_NAME, .text = "clerks"}}},
    {"Done after browsing databases makes the context's own current",
     MSS_MENU_USERS,
     {},
     {{MSS_DIALOG_USERS, {user::select(MSS_ADMIN_DATABASE_LIST, "sales"), user::select(MSS_ADMIN_USER_LIST, "alice"),
                          user::select(MSS_ADMIN_DATABASE_LIST, kOddDatabase), kDoneClicked}}},
     joined({kUsersOpen, kUsersInSales, {kUseOdd, kHelpUser}, kDone}),
     {},
     {{MSS_DIALOG_USERS, 0}},
     {{.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_ADD, .enabled = true},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_DELETE, .enabled = false},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_CHANGE_GROUP, .enabled = false},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_ADMIN_GROUP_NAME, .text = ""}}},
    {"a database that cannot be made current: box, every button off",
     MSS_MENU_USERS,
     {rule(kUseSales, failing(911, 16, kNoDatabase))},
     {{MSS_DIALOG_USERS, then(kInSales, {kDoneClicked})}},
     joined({kUsersOpen, {kUseSales}, kDone}),
     {{kNoDatabase, MSS_DIALOG_USERS}},
     {{MSS_DIALOG_USERS, 0}},
     {{.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_ADD, .enabled = false},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_DELETE, .enabled = false},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_CHANGE_GROUP, .enabled = false}}},
    {"a refused switch after sales leaves no user of sales to drop",
     MSS_MENU_USERS,
     {rule(kUseOdd, failing(911, 16, kNoDatabase))},
     {{MSS_DIALOG_USERS,
       then(kInSales, {user::select(MSS_ADMIN_USER_LIST, "alice"), user::select(MSS_ADMIN_DATABASE_LIST, kOddDatabase),
                       kDoneClicked})}},
     joined({kUsersOpen, kUsersInSales, {kUseOdd}, kDone}),
     {{kNoDatabase, MSS_DIALOG_USERS}},
     {{MSS_DIALOG_USERS, 0}},
     {{.dialog = MSS_DIALOG_USERS, .control = MSS_ADMIN_USER_LIST, .items = Texts{}},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_ADD, .enabled = false},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_DELETE, .enabled = false},
      {.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_CHANGE_GROUP, .enabled = false}}},
    {"a user list that cannot be read: box, Add User off",
     MSS_MENU_USERS,
     {rule(kHelpUser, failing(229, 14, "EXECUTE permission denied on object 'sp_helpuser'"))},
     {{MSS_DIALOG_USERS, then(kInSales, {kDoneClicked})}},
     joined({kUsersOpen, kUsersInSales, kDone}),
     {{"EXECUTE permission denied on object 'sp_helpuser'", MSS_DIALOG_USERS}},
     {{MSS_DIALOG_USERS, 0}},
     {{.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_ADD, .enabled = false}}},
};

// Gives the fixture a Flow as parameter, so that both tables run through the one test body below.
class MssUserDialogFlowTest : public MssUserDialogTest, public ::testing::WithParamInterface<Flow> {};

TEST_P(MssUserDialogFlowTest, SendsAndShowsWhatItMust) {
    const Flow& f = GetParam();
    // The case's rules must go in ahead of the catalog to win over it.
    for (const sim::Rule& r : f.rules) server_.add_rule(r);
    serve_catalog();
    for (const auto& [template_id, actions] : f.dialogs) win16::queue_dialog(template_id, actions);
    // Returns after the dialogs have ended; the expectations below read the records they left.
    open(f.menu);

    // Statements, boxes and dialogs are compared whole, so something sent or shown in excess fails
    // too.
    EXPECT_EQ(sent(), f.statements);
    EXPECT_EQ(boxes(), f.boxes);
    expect_error_boxes();
    EXPECT_EQ(opened(), f.opened);
    for (const win16::DialogRecord& r : win16::dialog_records()) {
        // The scripted user must have fitted the dialog: enough actions to end it, none refused
        // and none left over. Otherwise a case could pass because a click on a disabled button did
        // nothing.
        EXPECT_FALSE(r.ran_out) << r.template_id;
        // The message is built just when the check fails, so front() is not reached on an empty
        // list.
        EXPECT_TRUE(r.refused.empty()) << r.template_id << ": " << r.refused.front();
        EXPECT_TRUE(r.left_over.empty()) << r.template_id;
        // A list refilled is drawn again.
        for (const win16::ControlState& c : r.at_end)
            EXPECT_TRUE(c.class_name != "LISTBOX" || c.redraw) << r.template_id << " list " << c.id;
    }
    // Controls are read from the record of the dialog's end, so for an outer dialog they show the
    // state after the nested one has returned.
    for (const Shown& s : f.shown) expect_shown(s);
    expect_no_password_shown();
}

// Cases are numbered in table order under the prefix Groups or Users; the description is printed
// with the parameter, not used as the test's name.
INSTANTIATE_TEST_SUITE_P(Groups, MssUserDialogFlowTest, ::testing::ValuesIn(kGroupFlows));
INSTANTIATE_TEST_SUITE_P(Users, MssUserDialogFlowTest, ::testing::ValuesIn(kUserFlows));

// Until a database is chosen there is nothing to create, delete or move.
TEST_F(MssUserDialogTest, OnlyADatabaseChoiceOpensTheButtons) {
    // Both dialogs are ended at once, without a choice in the database list, so the records show
    // them as they opened.
    serve_catalog();
    win16::queue_dialog(MSS_DIALOG_GROUPS, {kDoneClicked});
    win16::queue_dialog(MSS_DIALOG_USERS, {kDoneClicked});
    open(MSS_MENU_GROUPS);
    open(MSS_MENU_USERS);
    // The list is sorted: the server gave master, sales and the odd database, while "old sales]
    // archive" must stand before "sales".
    for (const Shown& s : {Shown{.dialog = MSS_DIALOG_GROUPS, .control = MSS_GROUPS_NEW, .enabled = false},
                           Shown{.dialog = MSS_DIALOG_GROUPS, .control = MSS_GROUPS_DELETE, .enabled = false},
                           Shown{.dialog = MSS_DIALOG_GROUPS, .control = MSS_ADMIN_DATABASE_LIST,
                                 .items = Texts{"master", kOddDatabase, "sales"}},
                           Shown{.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_ADD, .enabled = false},
                           Shown{.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_DELETE, .enabled = false},
                           Shown{.dialog = MSS_DIALOG_USERS, .control = MSS_USERS_CHANGE_GROUP, .enabled = false}})
        expect_shown(s);
    // Done sends the switch to master even when no other database was chosen.
    EXPECT_EQ(sent(), joined({kGroupsOpen, kDone, kUsersOpen, kDone}));
    // The host is told of each outer dialog once, with its window and in the order of opening.
    EXPECT_EQ(qshost::dialog_init_calls(), (std::vector<uint16_t>{win16::last_dialog(MSS_DIALOG_GROUPS)->window,
                                                                  win16::last_dialog(MSS_DIALOG_USERS)->window}));
    // The state attached to the window must be gone once the dialog has ended, or a later window
    // with the same handle could find it.
    EXPECT_EQ(drv_dialog_state_find(win16::last_dialog(MSS_DIALOG_USERS)->window), nullptr);
}

// A nested dialog's OK is open only with a name to send.
TEST_F(MssUserDialogTest, ANestedDialogsOkWaitsForItsName) {
    // Typing "x" and replacing it with nothing takes the name from filled back to empty, so OK
    // must have gone off again and not just have started that way. In the new user dialog nothing
    // is chosen, which leaves OK in its first state.
    serve_catalog();
    win16::queue_dialog(MSS_DIALOG_GROUPS, then(kInSales, {user::click(MSS_GROUPS_NEW), kDoneClicked}));
    win16::queue_dialog(MSS_DIALOG_NEW_GROUP,
                        {user::type(MSS_ADMIN_GROUP_NAME, "x"), user::replace(MSS_ADMIN_GROUP_NAME, ""), user::escape()});
    win16::queue_dialog(MSS_DIALOG_USERS, then(kInSales, {user::click(MSS_USERS_ADD), kDoneClicked}));
    win16::queue_dialog(MSS_DIALOG_NEW_USER, {user::escape()});
    open(MSS_MENU_GROUPS);
    open(MSS_MENU_USERS);
    expect_shown({.dialog = MSS_DIALOG_NEW_GROUP, .control = IDOK, .enabled = false});
    expect_shown({.dialog = MSS_DIALOG_NEW_USER, .control = IDOK, .enabled = false});
    // The name waits for a login to propose.
    expect_shown({.dialog = MSS_DIALOG_NEW_USER, .control = MSS_ADMIN_USER_NAME, .enabled = false});
    const win16::ControlState* limit = win16::last_dialog(MSS_DIALOG_NEW_GROUP)->control(MSS_ADMIN_GROUP_NAME);
    // The limit is set on the edit control itself, which is what makes the typed names in the
    // flows stop at 17.
    EXPECT_EQ(limit->limit, static_cast<UINT>(MSS_ADMIN_NAME_TYPED_MAX));
}

// Done whose switch back is refused leaves no refusal behind for the
// connection's next statement.
TEST_F(MssUserDialogTest, ARefusedSwitchBackIsNotTheNextStatementsError) {
    // Must precede serve_catalog, which has an accepting rule for the same statement.
    server_.add_rule(rule(kUseMaster, failing(916, 14, "Server user 'dba' is not a valid user in database 'master'.")));
    server_.add_rule(rule("checkpoint"));
    serve_catalog();
    win16::queue_dialog(MSS_DIALOG_USERS, then(kInSales, {kDoneClicked}));
    open(MSS_MENU_USERS);
    // The refusal of the switch back is not shown to the user, as the dialog is closing.
    EXPECT_TRUE(win16::message_boxes().empty());
    // Sent on the same connection directly after the dialog. If the refusal were still stored
    // there, this accepted statement would come back with it as its own error.
    mss_exec_text(ctx_, "checkpoint");
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // kDone is part of the sequence although it was refused: the switch was sent.
    EXPECT_EQ(sent(), joined({kUsersOpen, kUsersInSales, kDone, {"checkpoint"}}));
}

// A switch that was sent counts as made: a message it left behind is
// neither shown nor taken by the next statement for its own refusal.
TEST_F(MssUserDialogTest, WhatASwitchLeftBehindIsNotTheNextStatementsError) {
    // The reply is not a refusal of the statement. It carries a message of severity 16 that
    // arrives with the results, after the switch has been accepted, so it stays behind if nobody
    // fetches it.
    sim::Reply switched;
    switched.messages.push_back(
        sim::Message{.number = 0, .severity = 16, .text = "Database 'sales' is being recovered.", .phase = sim::Phase::Result});
    server_.add_rule(rule(kUseSales, switched));
    server_.add_rule(rule("sp_dropuser 'alice'"));
    serve_catalog();
    win16::queue_dialog(MSS_DIALOG_USERS, then(kInSales, {user::select(MSS_ADMIN_USER_LIST, "alice"),
                                                          user::click(MSS_USERS_DELETE), kDoneClicked}));
    open(MSS_MENU_USERS);
    // An empty list here covers both halves of the rule: no box for the message of the switch and
    // none for the drop that follows.
    EXPECT_EQ(boxes(), std::vector<Box>{});
    EXPECT_EQ(sent(), joined({kUsersOpen, kUsersInSales, {"sp_dropuser 'alice'"}, kDone}));
    // Alice has left the list, so the drop was taken as a success and not mistaken for a failure
    // because of the earlier message.
    expect_shown({.dialog = MSS_DIALOG_USERS, .control = MSS_ADMIN_USER_LIST,
                  .items = Texts{kLongUser, "dba", "dbo", "guest"}});
}

// A database list that breaks after a name is shown as a failure and given
// back whole: nothing of it stays allocated, no name is listed.
TEST_F(MssUserDialogTest, ADatabaseListBrokenAfterANameIsGivenBack) {
    sim::Reply broken = mss_test::one_text_row("DATABASE_NAME", {"master", "sales"});
    // The first row, master, is delivered and the next fetch fails, so the dialog already holds a
    // name when the error comes.
    broken.results[0].fetch_error_after = 1;
    broken.results[0].fetch_error = sim::Error{916, "Server user is not a valid user.", 14, 1};
    server_.add_rule(rule(kDatabases, broken));
    serve_catalog();
    win16::queue_dialog(MSS_DIALOG_USERS, {kDoneClicked});
    open(MSS_MENU_USERS);
    // Stops the test unless there is exactly one box, since the next line reads the first.
    ASSERT_EQ(win16::message_boxes().size(), 1u);
    EXPECT_EQ(win16::message_boxes()[0].text, "Server user is not a valid user.");
    EXPECT_EQ(+ctx_->result, 0u);
}

// Whichever block the host cannot give, the dialogs give back all they
// took: no user, group name or list node is left in the pool.
TEST_F(MssUserDialogTest, NoMemoryLeavesNothingBehind) {
    // Optional, because in the rounds where an early allocation fails the user never gets as far
    // as adding carol.
    server_.add_rule(served("sp_adduser 'carol', 'carol'"));
    serve_catalog();
    // Round n makes the n-th allocation after the arming fail, so the failure moves step by step
    // through opening, filling, adding and closing. A round whose number is beyond the allocations
    // needed simply runs through undisturbed.
    for (int n = 1; n <= 120; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " failing");
        win16::queue_dialog(MSS_DIALOG_USERS, then(kInSales, {user::click(MSS_USERS_ADD), kDoneClicked}));
        win16::queue_dialog(MSS_DIALOG_NEW_USER, {user::select(MSS_ADMIN_LOGIN_LIST, "carol"), user::click(IDOK)});
        win16::queue_dialog(MSS_DIALOG_GROUPS, then(kInSales, {kDoneClicked}));
        // Counted with the scripts queued and before the failure is armed, so the comparison
        // covers the two dialogs and nothing else.
        const int before = live_blocks(ctx_);
        qshost::fail_allocation(n);
        open(MSS_MENU_USERS);
        open(MSS_MENU_GROUPS);
        // Switched off again, so that an allocation not reached in this round does not fail in
        // later work.
        qshost::fail_allocation(0);
        // If a dialog could not open, its script is still waiting. Left there it would be played
        // in the next round, or fail the check in TearDown.
        win16::discard_unused_dialog_scripts();
        // Ends the loop at the first difference, because later rounds would start from a pool that
        // already holds lost blocks. The trace names the allocation.
        ASSERT_EQ(live_blocks(ctx_), before);
    }
}

// A context without a database of its own stays in the one chosen last.
TEST_F(MssUserDialogTest, WithoutAnOwnDatabaseDoneSwitchesNothing) {
    set(&ctx_->database, nullptr);
    // The earlier line took the database out of the context, so there is no name for Done to
    // switch back to.
    serve_catalog();
    win16::queue_dialog(MSS_DIALOG_GROUPS, then(kInSales, {kDoneClicked}));
    win16::queue_dialog(MSS_DIALOG_USERS, then(kInSales, {kDoneClicked}));
    open(MSS_MENU_GROUPS);
    open(MSS_MENU_USERS);
    // The sequence lacks kDone after both dialogs; the rest is the same as with a database set.
    EXPECT_EQ(sent(), joined({kGroupsOpen, kGroupsInSales, kUsersOpen, kUsersInSales}));
}

// The host binds the five procedures of the module by name and ordinal.
TEST_F(MssUserDialogTest, TheModuleExportsTheProcedures) {
    qshost::Driver driver{};
    std::string error;
    // Without the loaded module the look-ups below would have nothing to ask, so the test stops
    // here with the loader's reason.
    ASSERT_TRUE(qshost::load_driver(MSS_MODULE_PATH, &driver, &error)) << error;
    // The ordinals are fixed numbers with a gap, 6 to 9 and then 13; renumbering the exports would
    // break a host that binds by ordinal.
    for (const auto& [name, ordinal] : {std::pair{"MSS_GROUPBOXPROC", 6}, std::pair{"MSS_NEWGROUPBOXPROC", 7},
                                        std::pair{"MSS_USERBOXPROC", 8}, std::pair{"MSS_NEWUSERBOXPROC", 9},
                                        std::pair{"MSS_CHANGEGROUPBOXPROC", 13}}) {
        // Needed besides the next check, in which two missing procedures would be equal as null
        // pointers and pass.
        EXPECT_NE(qshost::driver_export(driver, name), nullptr) << name;
        EXPECT_EQ(qshost::driver_export_by_ordinal(driver, ordinal), qshost::driver_export(driver, name)) << name;
    }
    qshost::unload_driver(&driver);
}

}  // namespace
