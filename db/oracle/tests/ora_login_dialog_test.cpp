// The interactive connect and the login dialog, with a scripted user in
// front of the simulated server.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "db/common/tests/connect_request_support.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_login_dialog.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {
// One-shot switch for the replacement host_list_append below: a test sets it, and the next append
// clears it again.
bool drop_next_append = false;
}

// The host's lists never run out of memory; found before the host's, this
// append drops its item when a test asks, as an empty pool would.
extern "C" void host_list_append(HostList* list, void* item) {
    using Append = void (*)(HostList*, void*);
    // RTLD_NEXT looks past this definition to the next one in search order, which is the host's.
    // The static keeps the result, so the lookup runs once.
    static const auto host = reinterpret_cast<Append>(dlsym(RTLD_NEXT, "host_list_append"));
    // std::exchange reads the switch and clears it in one step, so exactly one append is lost and
    // later ones reach the host again.
    if (!std::exchange(drop_next_append, false)) host(list, item);
}

namespace {

namespace user = win16::user;
using Texts = std::vector<std::string>;

const char kRefused[] = "ORA-01017: invalid username/password; logon denied";
const char kCaption[] = "Oracle Login";

class OraLoginDialogTest : public OraServerTest {
protected:
    // The base class goes first, because the lines after it already use server_ and ctx_.
    void SetUp() override {
        OraServerTest::SetUp();
        // The repository tables exist: their probes parse.
        sim::Rule probes;
        // One pattern answers each probe of this shape, for example "SELECT qst_tnam FROM
        // SYSTEM.qscattbl WHERE 1=2".
        probes.match = {sim::Match::How::Pattern, "SELECT .* WHERE 1=2"};
        probes.optional = true;  // only a dialog that ends in a connection probes them
        server_.add_rule(probes);
        std::strcpy(ctx_->dbms_name, "ORACLE");
    }
    // A script still queued here fails the test, since it means an expected dialog never opened.
    // The earlier context is released before the base class tears down.
    void TearDown() override {
        EXPECT_TRUE(win16::discard_unused_dialog_scripts().empty());
        if (earlier_) qshost::free_context(earlier_);
        OraServerTest::TearDown();
    }

    // The request in first_arg; its texts are the test's, as the host's are.
    void ask(const char* connect, const char* user_name, const char* password, uint16_t mode = 4) {
        // Mode 4 makes a connect prompt with the dialog, and mode 0 lets it log on without one.
        // The value of earlier_ is handed over here, so a test calls earlier() before ask().
        request_.ask(ctx_, earlier_, connect, user_name, password, kCaption, mode);
    }
    // Overwrites earlier_ without releasing what it held. A test that needs a second earlier
    // context frees the first one itself, as TearDown frees only the last.
    DriverContext* earlier(const char* dbms_name, const char* dbparm = nullptr) {
        earlier_ = qshost::new_context(QS_ORACLE_ROUT);
        std::strcpy(earlier_->dbms_name, dbms_name);
        qshost::set_text(earlier_, &earlier_->dbparm, dbparm);
        return earlier_;
    }
    // The script has to be queued before the command is sent, because the dialog runs and ends
    // inside that send.
    void connect_with(std::vector<win16::UserAction> actions) {
        win16::queue_dialog(ORA_DIALOG_LOGIN, std::move(actions));
        send(CMD_CONNECT);
    }
    int count(sim::JournalEntry::Kind kind) const {
        int n = 0;
        for (const sim::JournalEntry& e : server_.journal()) n += e.kind == kind;
        return n;
    }
    // Dereferences the latest record, so a login dialog must already have run in the test.
    static const win16::DialogRecord& login() { return *win16::last_dialog(ORA_DIALOG_LOGIN); }
    static Texts cursor_names() {
        Texts names;
        for (HCURSOR c : win16::cursor_history()) names.push_back(win16::cursor_name(c));
        return names;
    }

    // A member rather than a local, because first_arg keeps pointing at its record after ask()
    // returns.
    TestConnectRequest request_;
    DriverContext* earlier_ = nullptr;
};

TEST_F(OraLoginDialogTest, ARefusedTryIsShownAndTheNextOneConnects) {
    ask(kTestServer, "scott", "");
    connect_with({user::type(ORA_LOGIN_PASSWORD, "wrong"), user::click(IDOK), user::replace(ORA_LOGIN_PASSWORD, "tiger"),
                  user::click(IDOK)});
    // The unary plus hands the macro the field's value instead of a reference to the field itself.
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_STREQ(ctx_->message, "");
    EXPECT_NE(+ctx_->dbms_handle, 0u) << "the primary cursor is open";
    EXPECT_STREQ(ctx_->server_name, kTestServer);
    EXPECT_STREQ(ctx_->log_id, "scott");
    EXPECT_STREQ(ctx_->log_pass, "tiger");
    EXPECT_EQ(+ctx_->first_arg, u32_from_ptr(&request_.record));

    const win16::DialogRecord& r = login();
    // Result 1 stands for a dialog that ended connected; the cancelled dialogs in the tests below
    // end with 0.
    EXPECT_EQ(r.result, 1);
    EXPECT_FALSE(r.ran_out);
    EXPECT_TRUE(r.refused.empty());
    EXPECT_EQ(r.caption, "Login");
    // With true as second argument the control is seen as it was when the dialog opened. That is
    // why OK is still disabled below, although the script later typed a password and clicked it.
    EXPECT_EQ(r.control(ORA_LOGIN_CONNECT_STRING, true)->text, kTestServer);
    EXPECT_EQ(r.control(ORA_LOGIN_USER, true)->text, "scott");
    EXPECT_TRUE(r.control(ORA_LOGIN_CONNECT_STRING, true)->focused);
    EXPECT_FALSE(r.control(IDOK, true)->enabled) << "no password yet";
    EXPECT_TRUE(r.control(ORA_LOGIN_PASSWORD)->password());
    EXPECT_EQ(r.control(ORA_LOGIN_CONNECT_STRING)->limit, 255);
    EXPECT_EQ(r.control(ORA_LOGIN_USER)->limit, 129);
    EXPECT_EQ(r.control(ORA_LOGIN_PASSWORD)->limit, 129);
    EXPECT_TRUE(r.properties_left.empty());
    EXPECT_EQ(qshost::dialog_init_calls(), (std::vector<uint16_t>{r.window}));

    ASSERT_EQ(r.boxes.size(), 1u);
    const win16::MessageBoxRecord& box = win16::message_boxes()[r.boxes[0]];
    EXPECT_EQ(box.text, kRefused);
    EXPECT_EQ(box.caption, kCaption);
    EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(box.owner, r.window);
    // Each try shows the wait cursor and then restores the arrow, so one refused and one accepted
    // try give four entries.
    EXPECT_EQ(cursor_names(), (Texts{"wait", "arrow", "wait", "arrow"}));

    // The password never reaches the trace or a box; the refusal is traced
    // as login id and server.
    const std::vector<qshost::TraceEntry>& trace = qshost::trace();
    // Only the refused try leaves a trace entry; the successful one adds none.
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].text, std::string("scott") + kTestServer);
    for (const std::string& text : {trace[0].text, box.text, box.caption}) {
        EXPECT_EQ(text.find("wrong"), std::string::npos);
        EXPECT_EQ(text.find("tiger"), std::string::npos);
    }

    EXPECT_EQ(count(sim::JournalEntry::Kind::LogonRefused), 1);
    EXPECT_EQ(count(sim::JournalEntry::Kind::Logon), 1);
    EXPECT_NE(std::find(server_.statements().begin(), server_.statements().end(),
                        "SELECT qst_tnam FROM SYSTEM.qscattbl WHERE 1=2"),
              server_.statements().end())
        << "the repository is checked";
    EXPECT_EQ(win16::stats().global_blocks, 1) << "the refused try's logon areas were released";

    // The one global block left belongs to the live connection, so the counts can only fall to
    // zero after the disconnect.
    send(CMD_DISCONNECT);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(win16::stats().global_blocks, 0);
    EXPECT_EQ(leaked_blocks(ctx_), 0);
    EXPECT_EQ(win16::stats().misuse, 0);
}

// OK is enabled exactly when both the user name and the password hold text.
TEST_F(OraLoginDialogTest, OkFollowsUserNameAndPassword) {
    ask("", "", "");
    std::vector<bool> ok;
    // The callback runs at its place in the script and records the state of OK at that moment, so
    // one dialog yields the whole sequence.
    const auto look = user::inspect([&](HWND dialog) { ok.push_back(IsWindowEnabled(GetDlgItem(dialog, IDOK))); });
    connect_with({look, user::type(ORA_LOGIN_CONNECT_STRING, "@T:x"), look, user::type(ORA_LOGIN_USER, "scott"), look,
                  user::type(ORA_LOGIN_PASSWORD, "t"), look, user::replace(ORA_LOGIN_USER, ""), look,
                  user::type(ORA_LOGIN_USER, "s"), look, user::replace(ORA_LOGIN_PASSWORD, ""), look,
                  user::click(IDOK), user::escape()});
    // In order: nothing filled, connect string only, user name added, password "t" added, user
    // name emptied, "s" typed, password emptied. Only the fourth and sixth looks find both texts
    // present; the connect string has no influence.
    EXPECT_EQ(ok, (std::vector<bool>{false, false, false, true, false, true, false}));
    // IDOK has the value 1, hence the control number in the text. The click has no effect, and the
    // Escape after it ends the dialog.
    EXPECT_EQ(login().refused, (Texts{"click 1: control 1 is disabled"}));
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_EQ(count(sim::JournalEntry::Kind::Logon) + count(sim::JournalEntry::Kind::LogonRefused), 0);
}

TEST_F(OraLoginDialogTest, EmptyUserNameIsRefusedAndTheDialogStays) {
    earlier("NORVEX");
    ask(kTestServer, "scott", "tiger", 0);  // another DBMS and no prompt: nothing is filled in
    win16::queue_dialog(ORA_DIALOG_LOGIN, {user::click(IDOK), user::escape()});
    // Called directly, because a connect command in mode 0 would log on without opening the
    // dialog.
    ora_login_dialog(ctx_);
    const win16::DialogRecord& r = login();
    EXPECT_TRUE(r.control(IDOK, true)->enabled) << "the template leaves OK enabled";
    ASSERT_EQ(r.boxes.size(), 1u);
    const win16::MessageBoxRecord& box = win16::message_boxes()[r.boxes[0]];
    EXPECT_EQ(box.text, "Invalid login id entered");
    EXPECT_EQ(box.caption, kCaption);
    EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(r.result, 0) << "still open for the Escape that ended it";
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_STREQ(ctx_->message, "");
    EXPECT_EQ(+ctx_->log_id, nullptr) << "nothing taken";
    EXPECT_EQ(count(sim::JournalEntry::Kind::Logon) + count(sim::JournalEntry::Kind::LogonRefused), 0);
}

TEST_F(OraLoginDialogTest, TheRequestFillsTheEditsUnlessItNamesAnotherDbmsWithoutPrompt) {
    struct Case {
        const char* earlier_dbms;  // NULL: no earlier context
        uint16_t mode;
        bool filled;
    };
    // Only the last row leaves the edits empty: it needs both a different DBMS and mode 0.
    // "oracle" against the context's "ORACLE" counts as the same DBMS, so case does not matter.
    const Case cases[] = {
        {nullptr, 0, true}, {nullptr, 4, true}, {"oracle", 0, true}, {"NORVEX", 4, true}, {"NORVEX", 0, false},
    };
    for (const Case& c : cases) {
        // Frees the context of the previous row. The null that follows keeps a row without an
        // earlier context from passing on a stale pointer.
        if (earlier_) qshost::free_context(earlier_);
        earlier_ = nullptr;
        if (c.earlier_dbms) earlier(c.earlier_dbms);
        ask(kTestServer, "scott", "tiger", c.mode);
        ora_login_dialog(ctx_);  // no actions: Cancel
        const win16::DialogRecord& r = login();
        const std::string what = std::string(c.earlier_dbms ? c.earlier_dbms : "none") + "/" + std::to_string(c.mode);
        EXPECT_EQ(r.control(ORA_LOGIN_CONNECT_STRING, true)->text, c.filled ? kTestServer : "") << what;
        EXPECT_EQ(r.control(ORA_LOGIN_USER, true)->text, c.filled ? "scott" : "") << what;
        EXPECT_EQ(r.control(ORA_LOGIN_PASSWORD, true)->text, c.filled ? "tiger" : "") << what;
        EXPECT_TRUE(r.ran_out) << what;
        EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE) << what;
    }
}

TEST_F(OraLoginDialogTest, CancelAfterARefusalLeavesNoConnectionAndOpensNothing) {
    ask(kTestServer, "scott", "");
    // Enter acts as a click on OK here, so the wrong password is really tried before Escape
    // cancels.
    connect_with({user::type(ORA_LOGIN_PASSWORD, "wrong"), user::enter(), user::escape()});
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_STREQ(ctx_->message, "");
    EXPECT_EQ(+ctx_->connection, nullptr) << "the refused try's record is released";
    EXPECT_EQ(login().result, 0);
    EXPECT_EQ(win16::message_boxes().size(), 1u);
    // The primary cursor is opened only after a successful logon, so a cancelled dialog must show
    // no oopen call.
    EXPECT_EQ(count_calls("oopen"), 0);
    EXPECT_TRUE(server_.statements().empty()) << "no repository check";
    EXPECT_EQ(win16::stats().global_blocks, 0);
    EXPECT_EQ(leaked_blocks(ctx_), 0);
}

// Without memory for its state (or for its place in the registry) the
// dialog ends at once with "Not Enough memory", and nothing stays behind.
TEST_F(OraLoginDialogTest, WithoutMemoryForItsStateTheDialogEndsAtOnce) {
    for (bool in_registry : {false, true}) {
        SCOPED_TRACE(in_registry);
        ask(kTestServer, "scott", "tiger");
        // Armed after ask() and just before the connect, so the setup cannot use up the failure.
        if (in_registry) drop_next_append = true;
        else qshost::fail_allocation(1);
        connect_with({});
        // A cleared switch proves that the dialog did reach the append, and that the connect after
        // the loop will not lose one.
        EXPECT_FALSE(drop_next_append);
        EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
        EXPECT_STREQ(ctx_->message, "Not Enough memory");
        EXPECT_EQ(login().result, 0);
        EXPECT_FALSE(login().ran_out) << "it ended before its actions were asked for";
        EXPECT_EQ(+ctx_->connection, nullptr);
        EXPECT_EQ(leaked_blocks(ctx_), 0);
    }
    // The registry is whole: the next dialog finds its state.
    ask(kTestServer, "scott", "tiger");
    connect_with({user::click(IDOK)});
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(login().result, 1);
    send(CMD_DISCONNECT);
}

TEST_F(OraLoginDialogTest, AnEarlierContextLendsItsDbParm) {
    earlier("ORACLE", "Block=7,MixedCase=1");
    // The context's own text differs on purpose: Block must end as 7 rather than 2, and MixedCase
    // can only have come from the earlier context.
    qshost::set_text(ctx_, &ctx_->dbparm, "Block=2");
    ask(kTestServer, "scott", "tiger");
    connect_with({user::click(IDOK)});
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_STREQ(ctx_->dbparm, "Block=7,MixedCase=1");
    EXPECT_EQ(ora_connection(ctx_)->block, 7);
    EXPECT_EQ(ora_connection(ctx_)->mixed_case, 1);
    send(CMD_DISCONNECT);
}

TEST_F(OraLoginDialogTest, WithoutThePromptTheContextsFieldsLogOn) {
    // The request's texts are empty, so the logon can only succeed with the fields set on the
    // context below.
    ask("", "", "", 0);
    qshost::set_text(ctx_, &ctx_->log_id, "scott");
    qshost::set_text(ctx_, &ctx_->log_pass, "tiger");
    qshost::set_text(ctx_, &ctx_->server_name, kTestServer);
    send(CMD_CONNECT);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_TRUE(win16::dialog_records().empty());
    EXPECT_EQ(count_calls("oopen"), 1);
    EXPECT_FALSE(server_.statements().empty()) << "the repository is checked";
    send(CMD_DISCONNECT);

    qshost::set_text(ctx_, &ctx_->log_pass, "wrong");
    // The journal still holds the first connect with its oopen call; without clearing it the count
    // of 0 below would fail.
    server_.clear_journal();
    send(CMD_CONNECT);
    // Without the dialog the server's error number is returned itself, 1017 for ORA-01017, instead
    // of STATUS_MESSAGE.
    EXPECT_EQ(+ctx_->return_code, 1017);
    EXPECT_EQ(count_calls("oopen"), 0);
    send(CMD_DISCONNECT);
}

// The deliverable: the procedure resolves by name and ordinal and runs from
// the loaded module's own template.
TEST_F(OraLoginDialogTest, TheLoadedModuleRunsItsLoginDialog) {
    qshost::Driver driver{};
    std::string error;
    ASSERT_TRUE(qshost::load_driver(ORA_MODULE_PATH, &driver, &error)) << error;
    EXPECT_NE(qshost::driver_export(driver, "ORA_LOGINPROC"), nullptr);
    // Both lookups must give the same address, so callers by name and callers by ordinal 5 reach
    // one procedure.
    EXPECT_EQ(qshost::driver_export_by_ordinal(driver, 5), qshost::driver_export(driver, "ORA_LOGINPROC"));
    ASSERT_NE(win16::find_dialog_template(driver.instance, ORA_DIALOG_LOGIN), nullptr);

    DriverContext* ctx = qshost::new_context(driver.entry);
    std::strcpy(ctx->dbms_name, "ORACLE");
    ask(kTestServer, "scott", "tiger");
    // ask() fills in the fixture's context, so the pointer to the request is copied to the context
    // that the loaded module serves.
    ctx->first_arg = ctx_->first_arg;
    win16::queue_dialog(ORA_DIALOG_LOGIN, {user::enter()});
    // send() works on the fixture's context, so here the command is set by hand and the module's
    // entry called directly.
    ctx->command = CMD_CONNECT;
    driver.entry(ctx);
    EXPECT_EQ(+ctx->return_code, 0) << ctx->message;
    EXPECT_EQ(login().result, 1);
    ctx->command = CMD_DISCONNECT;
    driver.entry(ctx);
    // The context was created with the module's entry, so it is freed while the module is still
    // loaded.
    qshost::free_context(ctx);
    qshost::unload_driver(&driver);
}

}  // namespace
