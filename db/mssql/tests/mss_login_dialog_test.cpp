// The interactive connect with its Login and Change Database dialogs, the
// administration menu and the start of the administration dialogs, with a
// scripted user in front of the simulated server.
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "db/common/drv_text.h"
#include "db/common/tests/connect_request_support.h"
#include "db/mssql/mss_dialogs.h"
#include "db/mssql/tests/mss_server_test.h"

namespace {

namespace user = win16::user;
using Texts = std::vector<std::string>;
using Actions = std::vector<win16::UserAction>;
using mss_test::rule;

constexpr char kCaption[] = "SQL Server Login";
constexpr char kLangId[] = "select @@langid ";
constexpr char kDateFormat[] = "select dateformat from master.dbo.syslanguages where langid = 0";
constexpr char kNoDatabase[] = "Attempt to locate entry in Sysdatabases for database 'nowhere' failed.";
// A database name at its limit of 30 characters.
constexpr char kLongest[] = "d23456789012345678901234567890";

// A box as the test expects it: its text and the dialog it showed over
// (0: the host's window of the request).
struct Box {
    std::string text;
    UINT over = 0;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& b) { return out << '"' << b.text << "\" over " << b.over; }

// A dialog that opened and the value it ended with.
using Opened = std::pair<UINT, int>;

class MssLoginDialogTest : public mss_test::MssServerTest {
protected:
    void SetUp() override {
        MssServerTest::SetUp();
        std::strcpy(ctx_->dbms_name, "MSS SQL Server");
        ctx_->catalog_off = 1;  // the repository's own tests cover its creation
        sim::Rule nowhere;
        nowhere.request = sim::Request::UseDatabase;
        nowhere.match.text = "nowhere";
        nowhere.reply.error = sim::Error{911, kNoDatabase, 16, 1};
        nowhere.optional = true;
        server_.add_rule(nowhere);
        sim::Rule longest;
        longest.request = sim::Request::UseDatabase;
        longest.match.text = kLongest;
        longest.optional = true;
        server_.add_rule(longest);
        parent_ = win16::create_dialog_window();
    }
    void TearDown() override {
        EXPECT_TRUE(win16::discard_unused_dialog_scripts().empty());
        send(CMD_DISCONNECT);
        if (earlier_) qshost::free_context(earlier_);
        MssServerTest::TearDown();
    }

    // The request in first_arg; its texts are the test's, as the host's are.
    void ask(const char* server, const char* login_id, const char* password, uint16_t mode) {
        request_.ask(ctx_, earlier_, server, login_id, password, kCaption, mode, parent_);
    }
    DriverContext* earlier(const char* dbms_name) {
        earlier_ = qshost::new_context(QS_MSS_ROUT);
        std::strcpy(earlier_->dbms_name, dbms_name);
        return earlier_;
    }
    void databases_listed(std::vector<std::string> names) {
        sim::Rule r = rule("sp_databases", mss_test::one_text_row("DATABASE_NAME", std::move(names)));
        r.optional = true;
        server_.add_rule(r);
    }
    void connect(Actions login, Actions databases) {
        if (!login.empty()) win16::queue_dialog(MSS_DIALOG_LOGIN, std::move(login));
        if (!databases.empty()) win16::queue_dialog(MSS_DIALOG_DATABASE, std::move(databases));
        send(CMD_CONNECT);
    }

    static std::vector<Box> boxes() {
        std::vector<Box> shown;
        for (const win16::MessageBoxRecord& b : win16::message_boxes()) shown.push_back({b.text, b.dialog_template});
        return shown;
    }
    // Every box is an error box of the request's caption over its dialog,
    // or over the request's window when no dialog runs.
    void expect_error_boxes() const {
        for (const win16::MessageBoxRecord& b : win16::message_boxes()) {
            EXPECT_EQ(b.caption, kCaption) << b.text;
            EXPECT_EQ(b.style, static_cast<UINT>(MB_OK | MB_ICONHAND)) << b.text;
            const HWND owner = b.dialog_template ? last_dialog_window(b.dialog_template) : parent_;
            EXPECT_EQ(b.owner, owner) << b.text;
        }
    }
    static HWND last_dialog_window(UINT template_id) {
        const win16::DialogRecord* r = win16::last_dialog(template_id);
        return r ? r->window : 0;
    }
    Texts uses() const {
        Texts names;
        for (const sim::JournalEntry& e : server_.journal())
            if (e.kind == sim::JournalEntry::Kind::Use) names.push_back(e.detail);
        return names;
    }
    static std::vector<Opened> opened() {
        std::vector<Opened> list;
        for (const win16::DialogRecord& r : win16::dialog_records()) list.push_back({r.template_id, r.result});
        return list;
    }
    static const win16::DialogRecord& dialog(UINT template_id) { return *win16::last_dialog(template_id); }
    std::string text_of(UINT template_id, int control) const { return dialog(template_id).control(control)->text; }

    TestConnectRequest request_;
    DriverContext* earlier_ = nullptr;
    HWND parent_ = 0;
};

// One flow of CMD_CONNECT: what the user does in each dialog, what reached
// the server, the boxes shown and how the command ends.
struct Flow {
    const char* what;
    uint16_t mode;
    const char* server;    // the context's server_name
    const char* database;  // the context's database
    const char* password;  // of the request
    bool list_fails;       // sp_databases is refused
    Actions login;         // the Login dialog's actions (none queued when empty)
    Actions databases;     // the Change Database dialog's
    Texts statements;
    std::vector<Box> boxes;
    std::vector<Opened> dialogs;
    Texts uses;  // the databases made current, in order
    int32_t return_code;
    const char* database_after;  // NULL: not connected
    int listed_before_failure = -1;  // with list_fails: names sent before the list broke
};

const Flow kFlows[] = {
    {"server and database given", 0, "SRV", "sales", "pw", false, {}, {},
     {kLangId, kDateFormat}, {}, {}, {"sales"}, 0, "sales"},
    {"prompt asked: both dialogs, as the request fills them", 4, "SRV", "sales", "pw", false,
     {user::enter()}, {user::enter()},
     {kLangId, kDateFormat, "sp_databases"}, {}, {{MSS_DIALOG_LOGIN, 1}, {MSS_DIALOG_DATABASE, 1}}, {"sales"}, 0, "sales"},
    {"refused, retried, database chosen", 0, "", "", "wrong", false,
     {user::click(IDOK), user::answer(IDOK), user::replace(MSS_LOGIN_PASSWORD, "pw"), user::enter()},
     {user::double_click(MSS_DATABASE_LIST, "sales")},
     {kLangId, kDateFormat, "sp_databases"}, {{"Login failed.", MSS_DIALOG_LOGIN}},
     {{MSS_DIALOG_LOGIN, 1}, {MSS_DIALOG_DATABASE, 1}}, {"sales"}, 0, "sales"},
    {"login cancelled", 4, "SRV", "sales", "pw", false, {user::escape()}, {},
     {}, {}, {{MSS_DIALOG_LOGIN, 0}}, {}, STATUS_MESSAGE, nullptr},
    {"database choice cancelled", 0, "SRV", "", "pw", false, {}, {user::escape()},
     {kLangId, kDateFormat, "sp_databases"}, {}, {{MSS_DIALOG_DATABASE, 0}}, {}, STATUS_MESSAGE, nullptr},
    {"database list refused", 0, "SRV", "", "pw", true, {}, {},
     {kLangId, kDateFormat, "sp_databases"}, {}, {{MSS_DIALOG_DATABASE, 0}}, {}, STATUS_MESSAGE, nullptr},
    {"database list broken after a name", 0, "SRV", "", "pw", true, {}, {},
     {kLangId, kDateFormat, "sp_databases"}, {}, {{MSS_DIALOG_DATABASE, 0}}, {}, STATUS_MESSAGE, nullptr, 1},
    {"given database missing: box, then chosen", 0, "SRV", "nowhere", "pw", false, {},
     {user::select(MSS_DATABASE_LIST, "sales"), user::click(IDOK)},
     {kLangId, kDateFormat, "sp_databases"}, {{kNoDatabase, 0}}, {{MSS_DIALOG_DATABASE, 1}}, {"nowhere", "sales"}, 0, "sales"},
    {"given database missing, choice cancelled", 0, "SRV", "nowhere", "pw", false, {}, {user::escape()},
     {kLangId, kDateFormat, "sp_databases"}, {{kNoDatabase, 0}}, {{MSS_DIALOG_DATABASE, 0}}, {"nowhere"}, STATUS_MESSAGE,
     nullptr},
    {"chosen database refused, another chosen", 4, "SRV", "", "pw", false, {user::enter()},
     {user::double_click(MSS_DATABASE_LIST, "nowhere"), user::answer(IDOK),
      user::double_click(MSS_DATABASE_LIST, "master")},
     {kLangId, kDateFormat, "sp_databases"}, {{kNoDatabase, MSS_DIALOG_DATABASE}},
     {{MSS_DIALOG_LOGIN, 1}, {MSS_DIALOG_DATABASE, 1}}, {"nowhere", "master"}, 0, "master"},
    {"a database name of 30 characters chosen", 0, "SRV", "", "pw", false, {},
     {user::double_click(MSS_DATABASE_LIST, kLongest)},
     {kLangId, kDateFormat, "sp_databases"}, {}, {{MSS_DIALOG_DATABASE, 1}}, {kLongest}, 0, kLongest},
    // dbuse takes only a plain name: one with a blank never reaches the server.
    {"a listed name with a blank refused", 0, "SRV", "", "pw", false, {},
     {user::double_click(MSS_DATABASE_LIST, "my db"), user::answer(IDOK), user::escape()},
     {kLangId, kDateFormat, "sp_databases"}, {{"Invalid Database Name", MSS_DIALOG_DATABASE}},
     {{MSS_DIALOG_DATABASE, 0}}, {}, STATUS_MESSAGE, nullptr},
};

void PrintTo(const Flow& f, std::ostream* out) { *out << f.what; }

class MssConnectFlowTest : public MssLoginDialogTest, public ::testing::WithParamInterface<Flow> {};

TEST_P(MssConnectFlowTest, SendsAndShowsWhatItMust) {
    const Flow& f = GetParam();
    if (f.list_fails && f.listed_before_failure >= 0) {
        sim::Reply broken = mss_test::one_text_row("DATABASE_NAME", {"master", "sales"});
        broken.results[0].fetch_error_after = f.listed_before_failure;
        broken.results[0].fetch_error = sim::Error{916, "Server user is not a valid user.", 14, 1};
        server_.add_rule(rule("sp_databases", broken));
    } else if (f.list_fails) {
        server_.add_rule(rule("sp_databases", mss_test::failing(916, 14, "Server user is not a valid user.")));
    } else {
        databases_listed({"master", "sales", "nowhere", kLongest, "my db"});
    }
    set(&ctx_->server_name, f.server);
    set(&ctx_->log_id, "bob");
    set(&ctx_->log_pass, "pw");
    set(&ctx_->database, f.database);
    ask("SRV", "bob", f.password, f.mode);
    connect(f.login, f.databases);

    EXPECT_EQ(statements(), f.statements);
    EXPECT_EQ(boxes(), f.boxes);
    expect_error_boxes();
    EXPECT_EQ(opened(), f.dialogs);
    EXPECT_EQ(uses(), f.uses);
    for (const win16::DialogRecord& r : win16::dialog_records()) {
        EXPECT_FALSE(r.ran_out) << r.template_id;
        EXPECT_TRUE(r.refused.empty()) << r.template_id;
        EXPECT_EQ(r.owner, parent_) << r.template_id;
    }
    EXPECT_EQ(+ctx_->return_code, f.return_code) << ctx_->message;
    if (f.return_code != 0) {
        EXPECT_STREQ(ctx_->message, "");
    }
    EXPECT_EQ(+ctx_->first_arg, u32_from_ptr(&request_.record));
    EXPECT_EQ(+ctx_->result, 0u) << "no list is left to the host";
    if (!f.database_after) {
        EXPECT_EQ(+ctx_->connection, nullptr);
        EXPECT_EQ(dblib::open_processes(), 0);
        return;
    }
    ASSERT_NE(+ctx_->connection, nullptr);
    EXPECT_STREQ(ctx_->database, f.database_after);
}

INSTANTIATE_TEST_SUITE_P(Flows, MssConnectFlowTest, ::testing::ValuesIn(kFlows),
                         [](const ::testing::TestParamInfo<Flow>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// Repository tables that cannot be made are shown once in a box, over the
// request's window after a direct database or over the database dialog
// after a choice, and the connect succeeds without the repository.
TEST_F(MssLoginDialogTest, CatalogTablesThatCannotBeMadeTurnTheRepositoryOff) {
    sim::Rule probe;
    probe.match = {sim::Match::How::Pattern, "select object_id.*"};
    probe.reply = mss_test::failing(229, 14, "SELECT permission denied on object 'sysobjects'.");
    server_.add_rule(probe);
    databases_listed({"sales"});
    const struct {
        const char* database;
        Actions databases;
        UINT over;
    } cases[] = {{"sales", {}, 0}, {"", {user::double_click(MSS_DATABASE_LIST, "sales"), user::answer(IDOK)},
                                    MSS_DIALOG_DATABASE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database);
        send(CMD_DISCONNECT);
        win16::reset();
        parent_ = win16::create_dialog_window();
        ctx_->catalog_off = 0;
        set(&ctx_->server_name, "SRV");
        set(&ctx_->log_id, "bob");
        set(&ctx_->log_pass, "pw");
        set(&ctx_->database, c.database);
        ask("SRV", "bob", "pw", 0);
        connect({}, c.databases);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_STREQ(ctx_->message, "");
        EXPECT_EQ(+ctx_->catalog_off, 1);
        EXPECT_EQ(boxes(), (std::vector<Box>{{"Catalog tables could not be created and are not available for use.", c.over}}));
        expect_error_boxes();
        EXPECT_NE(+ctx_->connection, nullptr);
    }
}

// OK is enabled exactly when the server name and the login id hold text.
TEST_F(MssLoginDialogTest, OkFollowsServerNameAndLoginId) {
    ask("", "", "", 4);
    std::vector<bool> ok;
    const auto look = user::inspect([&](HWND dialog) { ok.push_back(IsWindowEnabled(GetDlgItem(dialog, IDOK))); });
    connect({look, user::type(MSS_LOGIN_SERVER, "SRV"), look, user::type(MSS_LOGIN_ID, "bob"), look,
             user::type(MSS_LOGIN_PASSWORD, "p"), look, user::replace(MSS_LOGIN_ID, ""), look,
             user::type(MSS_LOGIN_APPNAME, "app"), look, user::type(MSS_LOGIN_ID, "b"), look,
             user::replace(MSS_LOGIN_SERVER, ""), look, user::click(IDOK), user::escape()},
            {});
    EXPECT_EQ(ok, (std::vector<bool>{false, false, true, true, false, false, true, false}));
    EXPECT_EQ(dialog(MSS_DIALOG_LOGIN).refused, (Texts{"click 1: control 1 is disabled"}));
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_TRUE(server_.journal().empty()) << "nothing reached the library";
}

// What the dialog shows when it opens: the request's texts unless an
// earlier context of another DBMS comes without the prompt; the names from
// an earlier context of this driver, or else from the context's DBParm.
TEST_F(MssLoginDialogTest, TheDialogOpensWithWhatTheRequestAndDbParmHold) {
    struct Case {
        const char* what;
        const char* earlier_dbms;  // NULL: no earlier context
        bool earlier_connected;    // logged in with Appname and Host of its own
        uint16_t mode;
        const char* dbparm;
        Texts edits;  // 311, 312, 313, 390, 391
    };
    const Case cases[] = {
        {"no earlier context", nullptr, false, 0, "Appname='O''Brien''s app',Host=ws1, DBTextLimit=10",
         {"SRV", "bob", "pw", "O'Brien's app", "ws1"}},
        {"no earlier context, no names", nullptr, false, 4, "DBTextLimit=10", {"SRV", "bob", "pw", "", ""}},
        {"earlier context of this driver", "mss sql server", true, 0, "Appname=mine",
         {"SRV", "bob", "pw", "its app", "its host"}},
        {"earlier context of this driver, not connected", "MSS SQL SERVER", false, 0, "Appname=mine",
         {"SRV", "bob", "pw", "", ""}},
        {"earlier context of another DBMS, prompt asked", "ORACLE", true, 4, "Appname=mine",
         {"SRV", "bob", "pw", "", ""}},
        {"earlier context of another DBMS, no prompt", "ORACLE", true, 0, "Appname=mine", {"", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (earlier_) qshost::free_context(earlier_);
        earlier_ = nullptr;
        if (c.earlier_dbms) {
            earlier(c.earlier_dbms);
            if (c.earlier_connected) {
                qshost::set_text(earlier_, &earlier_->dbparm, "Appname='its app',Host='its host'");
                qshost::set_text(earlier_, &earlier_->log_id, "bob");
                qshost::set_text(earlier_, &earlier_->log_pass, "pw");
                qshost::set_text(earlier_, &earlier_->server_name, "SRV");
                send_to(earlier_, CMD_LOGIN);
                ASSERT_EQ(+earlier_->return_code, 0) << earlier_->message;
            }
        }
        set(&ctx_->dbparm, c.dbparm);
        ask("SRV", "bob", "pw", c.mode);
        drv_run_login_dialog(ctx_);  // no actions: Cancel
        Texts edits;
        for (int id : {MSS_LOGIN_SERVER, MSS_LOGIN_ID, MSS_LOGIN_PASSWORD, MSS_LOGIN_APPNAME, MSS_LOGIN_HOST})
            edits.push_back(dialog(MSS_DIALOG_LOGIN).control(id, true)->text);
        EXPECT_EQ(edits, c.edits);
        // Filled edits enable OK; untouched ones leave the template's OK.
        EXPECT_TRUE(dialog(MSS_DIALOG_LOGIN).control(IDOK, true)->enabled);
        EXPECT_STREQ(ctx_->dbparm, c.dbparm) << "reading it changes nothing";
        EXPECT_EQ(+ctx_->first_arg, u32_from_ptr(&request_.record));
        if (c.earlier_connected) send_to(earlier_, CMD_DISCONNECT);
    }
}

TEST_F(MssLoginDialogTest, TheDialogsEditsAndFocusAsItOpens) {
    ask("SRV", "bob", "pw", 4);
    drv_run_login_dialog(ctx_);
    const win16::DialogRecord& r = dialog(MSS_DIALOG_LOGIN);
    EXPECT_EQ(r.caption, "Login");
    for (int id : {MSS_LOGIN_SERVER, MSS_LOGIN_ID, MSS_LOGIN_PASSWORD, MSS_LOGIN_APPNAME, MSS_LOGIN_HOST})
        EXPECT_EQ(r.control(id)->limit, 129u) << id;
    EXPECT_TRUE(r.control(MSS_LOGIN_PASSWORD)->password());
    EXPECT_TRUE(r.control(MSS_LOGIN_SERVER, true)->focused);
    EXPECT_EQ(qshost::dialog_init_calls(), (std::vector<uint16_t>{r.window}));
    EXPECT_TRUE(r.properties_left.empty());
}

// An empty server name or login id is refused in a box and nothing is
// sent; OK is pressed here as a message, as a disabled button cannot be.
TEST_F(MssLoginDialogTest, AnEmptyServerNameOrLoginIdIsRefused) {
    const auto ok = user::inspect([](HWND dialog) { SendMessage(dialog, WM_COMMAND, IDOK, 0); });
    ask("", "", "", 4);
    connect({ok, user::type(MSS_LOGIN_SERVER, "SRV"), ok, user::escape()}, {});
    EXPECT_EQ(boxes(), (std::vector<Box>{{"Invalid server name entered", MSS_DIALOG_LOGIN},
                                         {"Invalid login id entered", MSS_DIALOG_LOGIN}}));
    expect_error_boxes();
    EXPECT_EQ(dialog(MSS_DIALOG_LOGIN).result, 0);
    EXPECT_EQ(+ctx_->server_name, nullptr) << "nothing taken";
    EXPECT_TRUE(server_.journal().empty());
}

// The typed names go into the DBParm quoted with their quotes doubled, and
// reach the login record as typed; a quote cannot end the value early and
// add a keyword of its own.
TEST_F(MssLoginDialogTest, TypedApplicationAndHostNamesGoIntoTheDbParmQuoted) {
    struct Case {
        const char* dbparm;
        const char* appname;
        const char* host;
        const char* dbparm_after;
        Texts login_names;  // dbsetlname of the application (4) and the host (1)
    };
    const Case cases[] = {
        {nullptr, "report", "ws1", "appname='report',host='ws1'", {"\"report\", 4", "\"ws1\", 1"}},
        {"Appname='old',DBTextLimit=10", "it's", "", "appname='it''s',DBTextLimit=10,host=", {"\"it's\", 4", "\"\", 1"}},
        {"Host=old", "x',secure=1,y='", "", "host=,appname='x'',secure=1,y='''", {"\"x',secure=1,y='\", 4", "\"\", 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appname);
        send(CMD_DISCONNECT);
        server_.clear_journal();
        set(&ctx_->dbparm, c.dbparm);
        ask("SRV", "bob", "pw", 4);
        win16::queue_dialog(MSS_DIALOG_LOGIN, {user::replace(MSS_LOGIN_APPNAME, c.appname),
                                               user::replace(MSS_LOGIN_HOST, c.host), user::enter()});
        drv_run_login_dialog(ctx_);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_STREQ(ctx_->dbparm, c.dbparm_after);
        Texts names;
        for (const std::string& d : call_details("dbsetlname"))
            if (d.ends_with(", 4") || d.ends_with(", 1")) names.push_back(d);
        EXPECT_EQ(names, c.login_names);
        EXPECT_EQ(count_calls("dbsetlname"), 3 + static_cast<int>(names.size())) << "no secure login";
    }
}

// The password reaches the login record only: not the trace, the journal,
// a box or what a dialog record shows.
TEST_F(MssLoginDialogTest, ThePasswordIsShownNowhere) {
    databases_listed({"sales"});
    ask("SRV", "bob", "", 4);
    connect({user::type(MSS_LOGIN_PASSWORD, "s3cr3t"), user::enter(), user::replace(MSS_LOGIN_PASSWORD, "pw"),
             user::enter()},
            {user::double_click(MSS_DATABASE_LIST, "sales")});
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    Texts seen;
    for (const qshost::TraceEntry& t : qshost::trace()) seen.push_back(t.text);
    for (const sim::JournalEntry& e : server_.journal()) seen.push_back(sim::format_entry(e));
    for (const win16::MessageBoxRecord& b : win16::message_boxes()) seen.push_back(b.text + b.caption);
    for (const win16::DialogRecord& r : win16::dialog_records())
        for (const win16::ControlState& c : r.at_end)
            if (!c.password()) seen.push_back(c.text);
    for (const std::string& text : seen) {
        EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
        EXPECT_EQ(text.find("pw"), std::string::npos) << text;
    }
    EXPECT_EQ(boxes(), (std::vector<Box>{{"Login failed.", MSS_DIALOG_LOGIN}}));
    Texts cursors;
    for (HCURSOR c : win16::cursor_history()) cursors.push_back(win16::cursor_name(c));
    EXPECT_EQ(cursors, (Texts{"wait", "arrow", "wait", "arrow", "wait", "arrow"})) << "two logins, one database";
}

// The current database is preselected whatever its case; without it
// nothing is, and OK waits for a choice.
TEST_F(MssLoginDialogTest, TheDatabaseListPreselectsTheCurrentDatabase) {
    struct Case {
        const char* database;
        const char* selected;  // "" none
        bool ok_enabled;
    };
    const Case cases[] = {{"SALES", "sales", true}, {"sales", "sales", true}, {"sale", "", false}, {"", "", false}};
    databases_listed({"sales", "master", "Model"});
    login();
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database);
        set(&ctx_->database, c.database);
        ask("SRV", "bob", "pw", 4);
        std::vector<bool> ok;
        const auto look = user::inspect([&](HWND d) { ok.push_back(IsWindowEnabled(GetDlgItem(d, IDOK))); });
        win16::queue_dialog(MSS_DIALOG_DATABASE, {look, user::select(MSS_DATABASE_LIST, "Model"), look, user::escape()});
        EXPECT_EQ(drv_run_database_dialog(ctx_), 0) << ctx_->message;
        const win16::ControlState* list = dialog(MSS_DIALOG_DATABASE).control(MSS_DATABASE_LIST, true);
        EXPECT_EQ(list->items, (Texts{"master", "Model", "sales"})) << "sorted by the list";
        EXPECT_EQ(list->selected.empty() ? std::string() : list->items[list->selected[0]], c.selected);
        EXPECT_EQ(ok, (std::vector<bool>{c.ok_enabled, true}));
        EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
        EXPECT_STREQ(ctx_->database, c.database) << "a cancelled choice changes nothing";
    }
}

// The menu reads top-down in its fixed order; only the database owner may
// use more than Table Security.
TEST_F(MssLoginDialogTest, TheAdministrationMenuAndWhoMayUseIt) {
    struct Case {
        const char* user_id;
        std::vector<UINT> greyed;
    };
    const std::vector<UINT> owner_only = {MSS_MENU_COMMANDS_SECURITY, MSS_MENU_USERS, MSS_MENU_GROUPS, MSS_MENU_LOGINS};
    const Case cases[] = {{"dbo", {}}, {"DBO", {}}, {"bob", owner_only}, {nullptr, owner_only}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user_id ? c.user_id : "(none)");
        set(&ctx_->user_id, c.user_id);
        const HMENU menu = win16::create_menu();
        ctx_->word_arg = menu;
        send(CMD_ADD_ADMIN_MENU);
        Texts texts;
        std::vector<UINT> greyed;
        for (const win16::MenuItem& item : win16::menu_items(menu)) {
            texts.push_back(std::to_string(item.id) + " " + item.text);
            if (item.flags & MF_GRAYED) greyed.push_back(item.id);
        }
        EXPECT_EQ(texts, (Texts{"4814 &Commands Security...", "4811 Table S&ecurity...", "4813 Maintain &Users...",
                                "4812 Maintain &Groups...", "4810 Maintain &Logins..."}));
        EXPECT_EQ(greyed, c.greyed);
    }
}

// The administration dialogs start by their menu id; one the driver has
// no dialog for yet, or an id outside the menu, starts nothing.
TEST_F(MssLoginDialogTest, AnAdministrationIdWithoutItsDialogStartsNothing) {
    for (uint16_t id : {UINT{4816}, UINT{0}}) {
        AdminDialogRequest request{parent_, id};
        ctx_->first_arg = u32_from_ptr(&request);
        send(CMD_OPEN_ADMIN_DIALOG);
        EXPECT_EQ(+ctx_->return_code, 0) << id;
        EXPECT_EQ(drv_run_admin_dialog(ctx_), 0) << id;
    }
    ctx_->first_arg = 0;
    EXPECT_EQ(drv_run_admin_dialog(ctx_), 0);
    EXPECT_TRUE(win16::dialog_records().empty());
}

// The deliverable: its procedures resolve by name and ordinal, and
// CMD_CONNECT runs the module's own templates.
TEST_F(MssLoginDialogTest, TheLoadedModuleRunsItsDialogs) {
    qshost::Driver driver{};
    std::string error;
    ASSERT_TRUE(qshost::load_driver(MSS_MODULE_PATH, &driver, &error)) << error;
    EXPECT_NE(qshost::driver_export(driver, "MSS_LOGINPROC"), nullptr);
    EXPECT_EQ(qshost::driver_export_by_ordinal(driver, 3), qshost::driver_export(driver, "MSS_LOGINPROC"));
    EXPECT_EQ(qshost::driver_export_by_ordinal(driver, 2), qshost::driver_export(driver, "MSS_DATABASEPROC"));
    databases_listed({"sales"});
    DriverContext* ctx = qshost::new_context(driver.entry);
    ask("SRV", "bob", "pw", 4);
    ctx->first_arg = ctx_->first_arg;
    ctx->catalog_off = 1;
    win16::queue_dialog(MSS_DIALOG_LOGIN, {user::enter()});
    win16::queue_dialog(MSS_DIALOG_DATABASE, {user::double_click(MSS_DATABASE_LIST, "sales")});
    ctx->command = CMD_CONNECT;
    driver.entry(ctx);
    EXPECT_EQ(+ctx->return_code, 0) << ctx->message;
    EXPECT_EQ(opened(), (std::vector<Opened>{{MSS_DIALOG_LOGIN, 1}, {MSS_DIALOG_DATABASE, 1}}));
    EXPECT_STREQ(ctx->database, "sales");
    ctx->command = CMD_DISCONNECT;
    driver.entry(ctx);
    qshost::free_context(ctx);
    qshost::unload_driver(&driver);
}

}  // namespace
