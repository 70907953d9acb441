// Maintain Logins, Create Login and Change Password with a scripted user in
// front of the simulated server: the exact statements sent, the boxes
// shown, the list and its buttons, names at their limits, and passwords
// that reach the server and nothing else.
#include <cctype>
#include <string>
#include <vector>

#include "db/common/drv_secrets.h"
#include "db/mssql/mss_dialogs.h"
#include "db/mssql/mss_login_admin.h"
#include "db/mssql/tests/mss_server_test.h"

namespace {

namespace user = win16::user;
using Texts = std::vector<std::string>;
using Actions = std::vector<win16::UserAction>;
using mss_test::failing;
using mss_test::rule;

constexpr char kUseMaster[] = "use [master] ";
constexpr char kUseSales[] = "use [sales] ";
constexpr char kListLogins[] = "select name from syslogins";
constexpr char kMismatch[] = "Your passwords don't match. PLease try again";
constexpr char kExists[] = "The login 'clerk' already exists.";

// A box as the test expects it: its text and the dialog it showed over.
struct Box {
    std::string text;
    UINT over = 0;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& b) { return out << '"' << b.text << "\" over " << b.over; }

// A statement the server answers, or refuses with an error.
struct Answer {
    std::string sql;
    int32_t error = 0;  // 0: accepted
    std::string text = {};
};

class MssLoginAdminTest : public mss_test::MssLoggedInTest {
protected:
    void SetUp() override {
        MssLoggedInTest::SetUp();
        set(&ctx_->database, "sales");
        parent_ = win16::create_dialog_window();
        server_.clear_journal();
    }
    void TearDown() override {
        EXPECT_TRUE(win16::discard_unused_dialog_scripts().empty()) << "a queued dialog never opened";
        for (const win16::DialogRecord& r : win16::dialog_records()) {
            EXPECT_TRUE(r.refused.empty()) << r.template_id << ": " << r.refused.front();
            EXPECT_TRUE(r.left_over.empty()) << r.template_id << ": " << r.left_over.front();
            EXPECT_FALSE(r.ran_out) << r.template_id;
        }
        MssLoggedInTest::TearDown();
    }

    // uses -1: as often as asked.
    void answer(const Answer& a, int uses = -1) {
        sim::Rule r = a.error ? rule(a.sql, failing(a.error, 16, a.text)) : rule(a.sql);
        r.uses = uses;
        server_.add_rule(r);
    }
    // The switches and the listing that every opening sends.
    void logins_listed(Texts names) {
        answer({kUseMaster});
        server_.add_rule(rule(kListLogins, mss_test::one_text_row("name", std::move(names))));
        answer({kUseSales});
    }

    // Opens Maintain Logins through the menu's command with the actions of
    // each dialog; checks that the dialog gave back every block it took.
    void open(Actions logins, Actions new_login = {}, Actions change_password = {}) {
        win16::queue_dialog(MSS_DIALOG_LOGINS, std::move(logins));
        if (!new_login.empty()) win16::queue_dialog(MSS_DIALOG_NEW_LOGIN, std::move(new_login));
        if (!change_password.empty()) win16::queue_dialog(MSS_DIALOG_CHANGE_PASSWORD, std::move(change_password));
        const int blocks_before = live_blocks(ctx_);
        AdminDialogRequest request{parent_, MSS_MENU_LOGINS};
        ctx_->first_arg = u32_from_ptr(&request);
        send(CMD_OPEN_ADMIN_DIALOG);
        ctx_->first_arg = 0;
        EXPECT_EQ(live_blocks(ctx_), blocks_before) << "the state and its logins were not freed";
    }

    static std::vector<Box> boxes() {
        std::vector<Box> shown;
        for (const win16::MessageBoxRecord& b : win16::message_boxes()) {
            shown.push_back({b.text, b.dialog_template});
            EXPECT_EQ(b.caption, "Database Administration") << b.text;
            EXPECT_EQ(b.style, static_cast<UINT>(MB_OK | MB_ICONHAND)) << b.text;
            EXPECT_EQ(b.owner, win16::last_dialog(b.dialog_template)->window) << b.text;
        }
        return shown;
    }
    static const win16::DialogRecord& dialog(UINT template_id) { return *win16::last_dialog(template_id); }
    static Texts listed() { return dialog(MSS_DIALOG_LOGINS).control(MSS_LOGINS_LIST)->items; }
    static std::string selected() {
        const win16::ControlState* list = dialog(MSS_DIALOG_LOGINS).control(MSS_LOGINS_LIST);
        return list->selected.empty() ? std::string() : list->items[static_cast<size_t>(list->selected[0])];
    }
    // Delete and Change Password as the dialog ended.
    static std::pair<bool, bool> buttons() {
        const win16::DialogRecord& r = dialog(MSS_DIALOG_LOGINS);
        return {r.control(MSS_LOGINS_DELETE)->enabled, r.control(MSS_LOGINS_CHANGE_PASSWORD)->enabled};
    }

    HWND parent_ = 0;
};

// Creates the login clerk with the password typed twice.
Actions create_clerk(const std::string& password) {
    return {user::type(MSS_LOGIN_NAME, "clerk"), user::type(MSS_LOGIN_NEW_PASSWORD, password),
            user::type(MSS_LOGIN_REPEATED_PASSWORD, password), user::enter()};
}
Actions change_to(const std::string& password) {
    return {user::type(MSS_LOGIN_NEW_PASSWORD, password), user::type(MSS_LOGIN_REPEATED_PASSWORD, password),
            user::enter()};
}

// One run of Maintain Logins: what the user does in each dialog, what the
// server answers beyond the listing, and what must come of it.
struct Flow {
    const char* what;
    Actions logins;
    Actions new_login;
    Actions change_password;
    std::vector<Answer> answers;
    Texts statements;  // after the listing, before the switch back
    std::vector<Box> boxes;
    Texts listed;
    const char* selected;
    std::pair<bool, bool> buttons;  // Delete, Change Password
};

const Flow kFlows[] = {
    {"done at once", {user::click(IDCANCEL)}, {}, {}, {}, {}, {}, {"bob", "sa"}, "", {false, false}},
    {"a login created with its password", {user::click(MSS_LOGINS_NEW), user::escape()}, create_clerk("pw1"), {},
     {{"sp_addlogin 'clerk', 'pw1'"}}, {"sp_addlogin 'clerk', 'pw1'"}, {}, {"bob", "clerk", "sa"}, "clerk",
     {true, true}},
    {"an empty password leaves the argument out", {user::click(MSS_LOGINS_NEW), user::escape()}, create_clerk(""),
     {}, {{"sp_addlogin 'clerk'"}}, {"sp_addlogin 'clerk'"}, {}, {"bob", "clerk", "sa"}, "clerk", {true, true}},
    {"a quote in the password reaches the server doubled in its literal",
     {user::click(MSS_LOGINS_NEW), user::escape()}, create_clerk("it's \"x\""), {},
     {{"sp_addlogin 'clerk', 'it''s \"x\"'"}}, {"sp_addlogin 'clerk', 'it''s \"x\"'"}, {}, {"bob", "clerk", "sa"},
     "clerk", {true, true}},
    {"a refused creation keeps Create Login open", {user::click(MSS_LOGINS_NEW), user::escape()},
     {user::type(MSS_LOGIN_NAME, "clerk"), user::enter(), user::answer(IDOK), user::escape()}, {},
     {{"sp_addlogin 'clerk'", 15025, kExists}}, {"sp_addlogin 'clerk'"}, {{kExists, MSS_DIALOG_NEW_LOGIN}},
     {"bob", "sa"}, "", {false, false}},
    {"passwords that differ send nothing and empty both edits", {user::click(MSS_LOGINS_NEW), user::escape()},
     {user::type(MSS_LOGIN_NAME, "clerk"), user::type(MSS_LOGIN_NEW_PASSWORD, "abc"),
      user::type(MSS_LOGIN_REPEATED_PASSWORD, "abd"), user::enter(), user::escape()},
     {}, {}, {}, {{kMismatch, MSS_DIALOG_NEW_LOGIN}}, {"bob", "sa"}, "", {false, false}},
    {"eighteen characters retyped after seventeen differ", {user::click(MSS_LOGINS_NEW), user::escape()},
     {user::type(MSS_LOGIN_NAME, "clerk"), user::type(MSS_LOGIN_NEW_PASSWORD, std::string(18, 'p')),
      user::type(MSS_LOGIN_REPEATED_PASSWORD, std::string(18, 'p')), user::enter(), user::escape()},
     {}, {}, {}, {{kMismatch, MSS_DIALOG_NEW_LOGIN}}, {"bob", "sa"}, "", {false, false}},
    {"a login dropped", {user::select(MSS_LOGINS_LIST, "bob"), user::click(MSS_LOGINS_DELETE), user::escape()}, {},
     {}, {{"sp_droplogin 'bob'"}}, {"sp_droplogin 'bob'"}, {}, {"sa"}, "", {false, false}},
    {"a refused drop leaves the list",
     {user::select(MSS_LOGINS_LIST, "bob"), user::click(MSS_LOGINS_DELETE), user::answer(IDOK), user::escape()}, {},
     {}, {{"sp_droplogin 'bob'", 15175, "Login 'bob' is aliased or mapped to a user in one or more database(s)."}},
     {"sp_droplogin 'bob'"},
     {{"Login 'bob' is aliased or mapped to a user in one or more database(s).", MSS_DIALOG_LOGINS}},
     {"bob", "sa"}, "bob", {true, true}},
    {"a password set", {user::select(MSS_LOGINS_LIST, "bob"), user::click(MSS_LOGINS_CHANGE_PASSWORD), user::escape()},
     {}, change_to("n3w"), {{"sp_password NULL, 'n3w', 'bob'"}}, {"sp_password NULL, 'n3w', 'bob'"}, {},
     {"bob", "sa"}, "bob", {true, true}},
    {"both password edits empty send NULL twice",
     {user::select(MSS_LOGINS_LIST, "sa"), user::click(MSS_LOGINS_CHANGE_PASSWORD), user::escape()}, {},
     {user::enter()}, {{"sp_password NULL, NULL, 'sa'"}}, {"sp_password NULL, NULL, 'sa'"}, {}, {"bob", "sa"}, "sa",
     {false, true}},
    {"a refused password keeps Change Password open",
     {user::select(MSS_LOGINS_LIST, "bob"), user::click(MSS_LOGINS_CHANGE_PASSWORD), user::escape()}, {},
     {user::enter(), user::answer(IDOK), user::escape()},
     {{"sp_password NULL, NULL, 'bob'", 15210, "Only the system administrator may change the password."}},
     {"sp_password NULL, NULL, 'bob'"},
     {{"Only the system administrator may change the password.", MSS_DIALOG_CHANGE_PASSWORD}}, {"bob", "sa"}, "bob",
     {true, true}},
    {"differing passwords are not set",
     {user::select(MSS_LOGINS_LIST, "bob"), user::click(MSS_LOGINS_CHANGE_PASSWORD), user::escape()}, {},
     {user::type(MSS_LOGIN_NEW_PASSWORD, "a"), user::enter(), user::escape()}, {}, {},
     {{kMismatch, MSS_DIALOG_CHANGE_PASSWORD}}, {"bob", "sa"}, "bob", {true, true}},
};

void PrintTo(const Flow& f, std::ostream* out) { *out << f.what; }

class MssLoginAdminFlowTest : public MssLoginAdminTest, public ::testing::WithParamInterface<Flow> {};

TEST_P(MssLoginAdminFlowTest, SendsAndShowsWhatItMust) {
    const Flow& f = GetParam();
    logins_listed({"sa", "bob"});
    for (const Answer& a : f.answers) answer(a);
    open(f.logins, f.new_login, f.change_password);
    Texts expected = {kUseMaster, kListLogins, kUseSales};
    expected.insert(expected.end(), f.statements.begin(), f.statements.end());
    EXPECT_EQ(statements(), expected);
    EXPECT_EQ(boxes(), f.boxes);
    EXPECT_EQ(listed(), f.listed);
    EXPECT_EQ(selected(), f.selected);
    EXPECT_EQ(buttons(), f.buttons);
    EXPECT_EQ(dialog(MSS_DIALOG_LOGINS).result, 0);
    // A refusal the user was shown stays in the context, as the server gave it.
    const int32_t refused = f.answers.empty() ? 0 : f.answers.back().error;
    EXPECT_EQ(+ctx_->return_code, refused) << ctx_->message;
}

INSTANTIATE_TEST_SUITE_P(Flows, MssLoginAdminFlowTest, ::testing::ValuesIn(kFlows),
                         [](const ::testing::TestParamInfo<Flow>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// Delete follows the chosen login ("sa" and "probe" stay, their case
// counting); Change Password opens for every login.
TEST_F(MssLoginAdminTest, DeleteIsRefusedOnlyForSaAndProbe) {
    struct Case {
        const char* login;
        bool remove;
    };
    const Case cases[] = {{"sa", false}, {"probe", false}, {"SA", true}, {"Probe", true}, {"bob", true}};
    Texts names;
    for (const Case& c : cases) names.push_back(c.login);
    logins_listed(names);
    std::vector<std::pair<bool, bool>> seen;
    const auto look = user::inspect([&](HWND d) {
        seen.push_back({IsWindowEnabled(GetDlgItem(d, MSS_LOGINS_DELETE)) != 0,
                        IsWindowEnabled(GetDlgItem(d, MSS_LOGINS_CHANGE_PASSWORD)) != 0});
    });
    Actions actions = {look};
    for (const Case& c : cases) {
        actions.push_back(user::select(MSS_LOGINS_LIST, c.login));
        actions.push_back(look);
    }
    actions.push_back(user::click(IDCANCEL));
    open(actions);
    std::vector<std::pair<bool, bool>> expected = {{false, false}};
    for (const Case& c : cases) expected.push_back({c.remove, true});
    EXPECT_EQ(seen, expected);
}

// After a drop both buttons wait for the next choice, and a login created
// afterwards is chosen with both open again.
TEST_F(MssLoginAdminTest, AfterADropTheButtonsWaitForTheNextChoice) {
    logins_listed({"sa", "bob", "ann"});
    answer({"sp_droplogin 'bob'"});
    answer({"sp_addlogin 'clerk'"});
    std::vector<std::pair<bool, bool>> seen;
    const auto look = user::inspect([&](HWND d) {
        seen.push_back({IsWindowEnabled(GetDlgItem(d, MSS_LOGINS_DELETE)) != 0,
                        IsWindowEnabled(GetDlgItem(d, MSS_LOGINS_CHANGE_PASSWORD)) != 0});
    });
    open({user::select(MSS_LOGINS_LIST, "bob"), user::click(MSS_LOGINS_DELETE), look, user::click(MSS_LOGINS_NEW), look,
          user::select(MSS_LOGINS_LIST, "sa"), look, user::click(IDCANCEL)},
         {user::type(MSS_LOGIN_NAME, "clerk"), user::enter()});
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, false}, {true, true}, {false, true}}));
    EXPECT_EQ(listed(), (Texts{"ann", "clerk", "sa"}));
}

// Names as the server stores them go into the procedures whole: 30
// characters, blanks, quotes of both kinds; typed names are cut at 17.
TEST_F(MssLoginAdminTest, NamesAtTheirLimitsReachTheProceduresWhole) {
    const std::string longest = "o'neil de la \"rue\" 01234567890";
    ASSERT_EQ(longest.size(), 30u);
    logins_listed({longest, "sa"});
    const std::string quoted = "'o''neil de la \"rue\" 01234567890'";
    answer({"sp_droplogin " + quoted});
    answer({"sp_password NULL, 'p', " + quoted});
    answer({"sp_addlogin 'it''s a long name '"});
    open({user::select(MSS_LOGINS_LIST, longest), user::click(MSS_LOGINS_CHANGE_PASSWORD),
          user::click(MSS_LOGINS_DELETE), user::click(MSS_LOGINS_NEW), user::click(IDCANCEL)},
         {user::type(MSS_LOGIN_NAME, "it's a long name of many letters"), user::enter()}, change_to("p"));
    EXPECT_EQ(dialog(MSS_DIALOG_CHANGE_PASSWORD).control(MSS_LOGIN_NAME)->text, longest);
    EXPECT_EQ(statements(), (Texts{kUseMaster, kListLogins, kUseSales, "sp_password NULL, 'p', " + quoted,
                                   "sp_droplogin " + quoted, "sp_addlogin 'it''s a long name '"}));
    EXPECT_EQ(listed(), (Texts{"it's a long name ", "sa"}));
}

// The limits and the state of the nested dialogs as they open: OK of
// Create Login waits for a login name; Change Password shows its login.
TEST_F(MssLoginAdminTest, TheNestedDialogsAsTheyOpen) {
    logins_listed({"bob"});
    std::vector<bool> ok;
    const auto look = user::inspect([&](HWND d) { ok.push_back(IsWindowEnabled(GetDlgItem(d, IDOK)) != 0); });
    open({user::click(MSS_LOGINS_NEW), user::select(MSS_LOGINS_LIST, "bob"), user::click(MSS_LOGINS_CHANGE_PASSWORD),
          user::click(IDCANCEL)},
         {look, user::type(MSS_LOGIN_NAME, "x"), look, user::replace(MSS_LOGIN_NAME, ""), look, user::escape()},
         {user::escape()});
    EXPECT_EQ(ok, (std::vector<bool>{false, true, false}));
    const win16::DialogRecord& created = dialog(MSS_DIALOG_NEW_LOGIN);
    EXPECT_EQ(created.caption, "Create Login");
    EXPECT_EQ(created.result, 0);
    EXPECT_EQ(created.owner, dialog(MSS_DIALOG_LOGINS).window);
    EXPECT_EQ(created.control(MSS_LOGIN_NAME)->limit, 17u);
    EXPECT_EQ(created.control(MSS_LOGIN_NEW_PASSWORD)->limit, 17u);
    EXPECT_GT(created.control(MSS_LOGIN_REPEATED_PASSWORD)->limit, 30u) << "no limit of its own";
    EXPECT_TRUE(created.control(MSS_LOGIN_NEW_PASSWORD)->password());
    EXPECT_TRUE(created.control(MSS_LOGIN_REPEATED_PASSWORD)->password());
    const win16::DialogRecord& changed = dialog(MSS_DIALOG_CHANGE_PASSWORD);
    EXPECT_EQ(changed.control(MSS_LOGIN_NAME, true)->text, "bob");
    EXPECT_EQ(changed.result, 0);
    EXPECT_EQ(dialog(MSS_DIALOG_LOGINS).caption, "Maintain Logins");
    EXPECT_EQ(qshost::dialog_init_calls(), (std::vector<uint16_t>{dialog(MSS_DIALOG_LOGINS).window}));
    EXPECT_EQ(statements(), (Texts{kUseMaster, kListLogins, kUseSales})) << "a cancelled dialog sends nothing";
}

// A listing that fails shows the server's message and what was read; a
// switch to master that fails lists nothing.  The dialog opens either way
// and switches back to the context's database.
TEST_F(MssLoginAdminTest, AListThatCannotBeReadIsShownAndTheDialogOpens) {
    struct Case {
        const char* what;
        bool switch_fails;
        Texts statements;
        const char* box;
    };
    const Case cases[] = {
        {"master refused", true, {kUseMaster, kUseSales}, "Server user is not a valid user in master."},
        {"syslogins refused", false, {kUseMaster, kListLogins, kUseSales}, "SELECT permission denied on syslogins."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server_.clear_journal();
        win16::reset();
        parent_ = win16::create_dialog_window();
        if (c.switch_fails) {
            answer({kUseMaster, 916, c.box}, 1);
        } else {
            answer({kUseMaster}, 1);
            answer({kListLogins, 229, c.box}, 1);
        }
        answer({kUseSales}, 1);
        open({user::answer(IDOK), user::click(IDCANCEL)});
        EXPECT_EQ(statements(), c.statements);
        EXPECT_EQ(boxes(), (std::vector<Box>{{c.box, MSS_DIALOG_LOGINS}}));
        EXPECT_TRUE(listed().empty());
        EXPECT_EQ(dialog(MSS_DIALOG_LOGINS).result, 0);
    }
}

// The context's database may come from the profile's fields: the switch
// back writes it bracketed, a "]" in it doubled, so that it stays one name.
TEST_F(MssLoginAdminTest, TheSwitchBackBracketsTheContextsDatabase) {
    set(&ctx_->database, "q]1; drop x");
    answer({kUseMaster});
    server_.add_rule(rule(kListLogins, mss_test::one_text_row("name", {"sa"})));
    answer({"use [q]]1; drop x] "});
    open({user::click(IDCANCEL)});
    EXPECT_EQ(statements(), (Texts{kUseMaster, kListLogins, "use [q]]1; drop x] "}));
}

// Without a database of its own the connection stays in master: an empty
// name is no database to switch to.
TEST_F(MssLoginAdminTest, WithoutADatabaseTheConnectionStaysInMaster) {
    set(&ctx_->database, nullptr);
    answer({kUseMaster});
    server_.add_rule(rule(kListLogins, mss_test::one_text_row("name", {"sa"})));
    open({user::click(IDCANCEL)});
    EXPECT_EQ(statements(), (Texts{kUseMaster, kListLogins}));
    EXPECT_TRUE(boxes().empty());
}

// A switch back that fails is reported nowhere, and leaves no message
// behind for the next statement to take as its own.
TEST_F(MssLoginAdminTest, AFailedSwitchBackLeavesNoMessage) {
    answer({kUseMaster});
    server_.add_rule(rule(kListLogins, mss_test::one_text_row("name", {"sa"})));
    answer({kUseSales, 911, "Attempt to locate entry in Sysdatabases for database 'sales' failed."});
    answer({"sp_password NULL, NULL, 'sa'"});
    open({user::select(MSS_LOGINS_LIST, "sa"), user::click(MSS_LOGINS_CHANGE_PASSWORD), user::click(IDCANCEL)},
         {}, {user::enter()});
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(dialog(MSS_DIALOG_CHANGE_PASSWORD).result, 1);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
}

// The passwords reach the server in the statements, and nothing else: not
// the host's trace, not the journal as a host shows it, not a box, not a
// control that is no password edit.
TEST_F(MssLoginAdminTest, PasswordsAreShownNowhere) {
    logins_listed({"sa"});
    const std::string refusal = "sp_addlogin 'clerk', 'S3cr3t!' failed: the password is too weak.";
    answer({"sp_addlogin 'clerk', 'S3cr3t!'", 15118, refusal});
    answer({"sp_addlogin 'clerk', 'W1nt3r'"});
    answer({"sp_password NULL, 'Spr1ng', 'clerk'"});
    open({user::click(MSS_LOGINS_NEW), user::click(MSS_LOGINS_CHANGE_PASSWORD), user::click(IDCANCEL)},
         {user::type(MSS_LOGIN_NAME, "clerk"), user::type(MSS_LOGIN_NEW_PASSWORD, "S3cr3t!"),
          user::type(MSS_LOGIN_REPEATED_PASSWORD, "S3cr3t!"), user::enter(), user::answer(IDOK),
          user::replace(MSS_LOGIN_NEW_PASSWORD, "W1nt3r"), user::replace(MSS_LOGIN_REPEATED_PASSWORD, "W1nt3r"),
          user::enter()},
         change_to("Spr1ng"));
    EXPECT_EQ(statements(), (Texts{kUseMaster, kListLogins, kUseSales, "sp_addlogin 'clerk', 'S3cr3t!'",
                                   "sp_addlogin 'clerk', 'W1nt3r'", "sp_password NULL, 'Spr1ng', 'clerk'"}));
    Texts seen;
    for (const qshost::TraceEntry& t : qshost::trace()) seen.push_back(t.text);
    for (const sim::JournalEntry& e : server_.journal())
        seen.push_back(drv::mask_passwords(sim::format_entry(e), drv::Masking::SqlServerProcedures));
    for (const win16::MessageBoxRecord& b : win16::message_boxes()) seen.push_back(b.text + b.caption);
    for (const win16::DialogRecord& r : win16::dialog_records())
        for (const win16::ControlState& c : r.at_end)
            if (!c.password()) seen.push_back(c.text);
    for (const std::string& text : seen)
        for (const char* password : {"S3cr3t!", "W1nt3r", "Spr1ng"})
            EXPECT_EQ(text.find(password), std::string::npos) << text;
    EXPECT_EQ(boxes(), (std::vector<Box>{{"sp_addlogin 'clerk', ******** failed: the password is too weak.",
                                          MSS_DIALOG_NEW_LOGIN}}));
}

// A server message that repeats a login procedure's call reaches the
// context with the password masked, whoever sent the call.
TEST_F(MssLoginAdminTest, AServerMessageThatRepeatsTheCallKeepsThePasswordHidden) {
    const std::string sql = "sp_password NULL, 'Aut0mn', 'bob'";
    answer({sql, 15210, "Statement " + sql + " refused."});
    set_text(sql.c_str());
    send(CMD_EXECUTE_IMMEDIATE);
    EXPECT_EQ(+ctx_->return_code, 15210);
    EXPECT_STREQ(ctx_->message, "Statement sp_password NULL, ********, 'bob' refused.");
}

// The deliverable's three procedures resolve by name and by ordinal.
TEST(MssLoginAdminExports, TheProceduresResolveByNameAndOrdinal) {
    qshost::Driver driver{};
    std::string error;
    ASSERT_TRUE(qshost::load_driver(MSS_MODULE_PATH, &driver, &error)) << error;
    const std::pair<UINT, const char*> exports[] = {
        {4, "MSS_LOGINBOXPROC"}, {5, "MSS_NEWLOGINBOXPROC"}, {12, "MSS_CHANGEPASSWORDBOXPROC"}};
    for (const auto& [ordinal, name] : exports) {
        EXPECT_NE(qshost::driver_export(driver, name), nullptr) << name;
        EXPECT_EQ(qshost::driver_export_by_ordinal(driver, ordinal), qshost::driver_export(driver, name)) << name;
    }
    qshost::unload_driver(&driver);
}

}  // namespace
