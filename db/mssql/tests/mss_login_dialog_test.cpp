// The interactive connect with its Login and Change Database dialogs, the
// administration menu and the start of the administration dialogs, with a
// scripted user in front of the simulated server.
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "db/common/drv_text.h"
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
        texts_ = {server, login_id, password, kCaption};
        request_ = ConnectRequest{};
        request_.earlier_context = earlier_;
        request_.connect_string = texts_[0].data();
        request_.user = texts_[1].data();
        request_.password = texts_[2].data();
        request_.caption = texts_[3].data();
        request_.mode = mode;
        request_.parent_window = parent_;
        ctx_->first_arg = u32_from_ptr(&request_);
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

    ConnectRequest request_{};
    Texts texts_;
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
};

void PrintTo(const Flow& f, std::ostream* out) { *out << f.what; }

class MssConnectFlowTest : public MssLoginDialogTest, public ::testing::WithParamInterface<Flow> {};

TEST_P(MssConnectFlowTest, SendsAndShowsWhatItMust) {
    const Flow& f = GetParam();
    if (f.list_fails) server_.add_rule(rule("sp_databases", mss_test::failing(916, 14, "Server user is not a valid user.")));
    else databases_listed({"master", "sales", "nowhere"});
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
    EXPECT_EQ(+ctx_->first_arg, u32_from_ptr(&request_));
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

}  // namespace
