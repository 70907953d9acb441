// The login dialog of the connect loop and the Catalog Database dialog, with
// a scripted user in front of the client's directory and the simulated
// server.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/drv_text.h"
#include "db/ibmdb2/ibm_dialogs.h"
#include "db/ibmdb2/tests/ibm_server_test.h"

namespace {

using ibm_test::IbmServerTest;
using ibm_test::kPlatformAliases;

namespace user = win16::user;
using Actions = std::vector<win16::UserAction>;
using Calls = std::vector<std::string>;
using Texts = std::vector<std::string>;

// This is the caption of the box that reports an invalid user id. The login window has a caption
// of its own, which LoginDialogFlows checks separately.
const char kLoginCaption[] = "QSIBMDB2 Login Information";
const std::string kManagerStarted = "31 start_database_manager -> 0";

// The left side is taken by value, so a chain such as scan(1, 6) + refused(...) + scan(2, 6) grows
// one copy from left to right. Calls and Texts name the same vector type, so this also joins alias
// lists, as in kAliases + Texts{"AIX2"}.
Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A whole scan of the directory, as each list of the login dialog reads it:
// the entries the client counts.
Calls scan(int number, int entries) {
    // The number is that of the scan since the client was reset, so a second reading of the
    // directory is scan 2. For example, scan(1, 6) is one open, six reads and one close, eight
    // calls in all. There is no extra read to find the end, so an empty directory gives just an
    // open and a close.
    Calls calls = {"25 open_directory_scan drive 0 -> 0"};
    calls.insert(calls.end(), static_cast<size_t>(entries), "26 next_directory_entry scan " + std::to_string(number) + " -> 0");
    return calls + Calls{"27 close_directory_scan scan " + std::to_string(number) + " -> 0"};
}
// The expected call says that a password was given but not which one. What was typed is therefore
// checked through the context's db_pass and not here.
std::string logon(const std::string& user) { return "47 upm_logon \"" + user + "\", password given, 1, 3 -> 0"; }
std::string use(const std::string& alias, int32_t code = 0) {
    return "23 start_using_database \"" + alias + "\", use S -> " + std::to_string(code);
}
std::string catalog(const std::string& database, const std::string& alias, char type, const std::string& node,
                    char adapter, const std::string& comment, int32_t code = 0) {
    // The type is '1' for a remote database and '0' for a local one, the adapter '0' for the
    // primary and '1' for the alternate. A script that clicks none of these buttons expects '1'
    // and '0'.
    return "21 catalog_database \"" + database + "\", \"" + alias + "\", type " + type + ", node \"" + node +
           "\", adapter " + adapter + ", \"" + comment + "\", code page 437 -> " + std::to_string(code);
}
std::string uncatalog(const std::string& alias, int32_t code = 0) {
    return "22 uncatalog_database \"" + alias + "\" -> " + std::to_string(code);
}

// A start-using the server refuses, and its box.
Calls refused(const std::string& user, const std::string& alias) {
    // The logon itself succeeds and the start-using fails with -29120. The request for the message
    // text then answers -1, so the box is expected to hold the general text of kRefusedBox.
    return {logon(user), use(alias, -29120), "1 message_text sqlcode -29120, size 2000, width 50 -> -1"};
}
const char kRefusedBox[] =
    "Error: SQL error -29120 has occurred. SQLSTATE is: 08001.\r\nPlease refer to your DB2 Error Messages Manual.";

// The order is that of the directory: OS2DB, DB2TWO, AIXDB, AS400DB, MVSDB, VMDB. The tests rely
// on it for list positions (DB2TWO is at index 1) and for how many entries a search reads before
// it finds its alias.
const Texts kAliases(std::begin(kPlatformAliases), std::end(kPlatformAliases));

// The base fixture gives the context and the simulated server. This one adds a PATH, a parent
// window and a request that live as long as the test, and it checks after the test that the
// dialogs left nothing behind.
class IbmDialogsTest : public IbmServerTest {
protected:
    void SetUp() override {
        // The base comes first because it makes the context that the lines below write to.
        IbmServerTest::SetUp();
        // Cataloging is allowed: the PATH names the client's library.
        path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The old value was copied into path_ first, since the pointer from getenv may not stay
        // valid across setenv.
        setenv("PATH", ("/opt/dbdrqlib/bin:" + path_).c_str(), 1);
        std::strcpy(ctx_->dbms_name, "IBM");
        parent_ = win16::create_dialog_window();
    }
    void TearDown() override {
        // A script still in the queue means that a dialog the test expected did not open. This and
        // the checks below run before the base TearDown, while the records of the windows are
        // still there.
        EXPECT_TRUE(win16::discard_unused_dialog_scripts().empty());
        // start_case drops the records of the case before it, so in a test that goes through a
        // table this loop sees the dialogs of the last case.
        for (const win16::DialogRecord& r : win16::dialog_records()) {
            EXPECT_TRUE(r.properties_left.empty()) << r.template_id;
            EXPECT_TRUE(r.refused.empty()) << r.template_id << ": " << r.refused.front();
            EXPECT_FALSE(r.did_not_end) << r.template_id;
        }
        EXPECT_EQ(win16::stats().global_blocks, 0) << "the property blocks are freed";
        setenv("PATH", path_.c_str(), 1);
        IbmServerTest::TearDown();
    }

    // CMD_CONNECT with a request carrying these login texts (NULL: none) and
    // asking for the dialog first.
    void connect(const char* database = nullptr, const char* user_id = nullptr, const char* password = nullptr) {
        // The request takes plain char pointers, so the texts are copied into strings of the
        // fixture and the pointers below lead into those. Changing texts_ while the driver still
        // uses request_ would leave the pointers dangling.
        texts_ = {drv_or_empty(database), drv_or_empty(user_id), drv_or_empty(password)};
        // The request starts from zeros so that nothing from an earlier call stays in it, such as
        // an earlier context.
        request_ = ConnectRequest{};
        // A missing text stays a null pointer and does not become an empty string, so a test can
        // tell "no database in the request" from an empty name.
        request_.database = database ? texts_[0].data() : nullptr;
        request_.user_id = user_id ? texts_[1].data() : nullptr;
        request_.db_pass = password ? texts_[2].data() : nullptr;
        request_.mode = 4;
        request_.parent_window = parent_;
        // The context carries the request as a 32-bit value. request_ is a member and not a local,
        // so it is still there when the driver reads it.
        ctx_->first_arg = u32_from_ptr(&request_);
        // The repository step after a connect has tests of its own.
        ctx_->catalog_off = 1;
        send(CMD_CONNECT);
    }
    // A case of a table from the start: the client's state (unless it is
    // kept), no windows, dialogs or boxes, and a new parent window.
    void start_case(bool client_too = true) {
        // With false the directory stays as the test prepared it, for instance with an extra alias
        // cataloged before the loop. A case that changes the directory needs true.
        if (client_too) cae::reset();
        // The reset also takes away the window made in SetUp, so parent_ has to be made anew after
        // it. A request that holds the old handle has to be given the new one.
        win16::reset();
        parent_ = win16::create_dialog_window();
    }
    // Caption and text are joined by ": ", so the start of kRefusedBox, "Error: ", stands for a
    // box with the caption Error.
    static Texts box_texts() {
        Texts texts;
        for (const win16::MessageBoxRecord& box : win16::message_boxes())
            texts.push_back(box.caption + ": " + box.text);
        return texts;
    }
    // at() throws when the dialog did not open, where operator[] would read past the end of the
    // records.
    static const win16::DialogRecord& dialog(size_t index) { return win16::dialog_records().at(index); }
    // This reads the simulated directory itself and not the driver's list, so it shows what the
    // client really holds after a change.
    static Texts directory_aliases() {
        Texts aliases;
        for (const sim::DirectoryEntry& e : cae::directory()) aliases.push_back(e.alias);
        return aliases;
    }

    std::string path_;
    HWND parent_ = 0;
    ConnectRequest request_{};
    // request_ points into these strings, so they have to stay as they are until the driver is
    // done with the request.
    std::vector<std::string> texts_;
};

TEST(IbmDirectoryNameTest, TheRuleOfUserIdsDatabasesAliasesAndNodes) {
    // A name starts with a letter of either case or with @, # or $. Digits and underscores may
    // follow but not lead, and blanks, hyphens and bytes above ASCII are refused wherever they
    // stand. In "\xC9TE" the escape ends before the T because T is no hex digit, so the name is
    // three bytes long.
    const std::pair<const char*, bool> cases[] = {
        {"SALES", true}, {"bob", true}, {"@HOME", true}, {"#1", true}, {"$DB_2", true}, {"A", true},
        {"", false}, {"1SALES", false}, {"_SALES", false}, {"SA LES", false}, {"SA-LES", false},
        {"SA\xC9", false}, {"\xC9TE", false},
    };
    for (const auto& [name, valid] : cases) EXPECT_EQ(ibm_valid_directory_name(name), valid) << name;
    // A null pointer is answered as an invalid name and is not read.
    EXPECT_FALSE(ibm_valid_directory_name(nullptr));
}

// CMD_LIST_DATABASES: the aliases one after the other, blanks cut, ended by
// an empty name; NULL for an empty directory, and the scan is closed either
// way.
TEST_F(IbmDialogsTest, TheAliasListHoldsTheDirectorysAliases) {
    send(CMD_LIST_DATABASES);
    // The unary plus hands the test macro a plain value, where the bare field would be bound by
    // reference inside the context. The other checks of context numbers do the same.
    EXPECT_EQ(+ctx_->return_code, 0);
    const char* block = ptr_from_u32<const char>(ctx_->result);
    ASSERT_NE(block, nullptr);
    // The six names with their zero bytes take 38 bytes. The terminator of the literal itself is
    // the 39th and stands for the empty name that ends the list.
    const char expected[] = "OS2DB\0DB2TWO\0AIXDB\0AS400DB\0MVSDB\0VMDB\0";
    // Both strings are built with an explicit length. Without it they would stop at the first zero
    // byte and just OS2DB would be compared.
    EXPECT_EQ(std::string(block, sizeof expected), std::string(expected, sizeof expected));
    EXPECT_EQ(client_calls(), scan(1, 6));
    // The block belongs to the caller, who passes it back in first_arg to be freed. Left out, it
    // would show up in the leak count at the end of the test.
    ctx_->first_arg = ctx_->result;
    host_free_result_list(ctx_);

    // The directory is emptied through the client directly. The mark is taken after this loop so
    // that these calls stay out of the comparison.
    for (const char* alias : kPlatformAliases) cae_uncatalog_database(alias, &ibm_sqlca());
    const size_t from = mark();
    send(CMD_LIST_DATABASES);
    EXPECT_EQ(+ctx_->return_code, 0);
    // For an empty directory the answer is null and not a block that holds a single zero byte.
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(client_calls(from), scan(2, 0));
    EXPECT_EQ(cae::inventory().open_scans, 0);
    EXPECT_EQ(leaked_blocks(ctx_), 0);
}

// A failing directory call is reported; no list is left behind and the
// scan is closed when it was opened.
TEST_F(IbmDialogsTest, AFailingDirectoryCallIsReportedWithoutAList) {
    const sim::Error error{-1031, "The database directory cannot be found.", 0, 0, sim::Origin::Server, "58031"};
    // nth picks which call of that name fails. The second read fails after one alias was already
    // taken, so a list begun has to be given up. Empty calls mark the close case, whose list is
    // put together in the loop.
    const struct {
        const char* call;
        int nth;
        Calls calls;
    } cases[] = {
        {"25 open_directory_scan", 1, {"25 open_directory_scan drive 0, fault -> -1031"}},
        {"26 next_directory_entry", 2,
         {"25 open_directory_scan drive 0 -> 0", "26 next_directory_entry scan 1 -> 0",
          "26 next_directory_entry scan 1, fault -> -1031", "27 close_directory_scan scan 1 -> 0"}},
        {"27 close_directory_scan", 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // The reset makes the scan numbers start at 1 again, as the expected calls assume, and the
        // journal is cleared so that client_calls() holds this case alone.
        cae::reset();
        server_.clear_journal();
        server_.add_fault({c.call, c.nth, false, error});
        send(CMD_LIST_DATABASES);
        // The client's SQLCODE is passed on unchanged as the return code.
        EXPECT_EQ(+ctx_->return_code, -1031);
        EXPECT_EQ(+ctx_->result, 0u);
        Calls calls = client_calls();
        // How the error text is fetched does not matter here, so those calls are taken out.
        // Searching backwards from position 0 can match only at the start, which makes rfind a
        // test for a prefix.
        calls.erase(std::remove_if(calls.begin(), calls.end(),
                                   [](const std::string& call) { return call.rfind("1 message_text", 0) == 0; }),
                    calls.end());
        // A close that fails has been asked for all the same.
        const Calls closed_badly = scan(1, 6);
        // When the close fails, all six entries were read, so the expected calls are a whole scan
        // with its last line exchanged for the failed close. Even then the finished list is not
        // handed out, as the zero result above requires.
        const Calls expected = c.calls.empty() ? Calls(closed_badly.begin(), closed_badly.end() - 1) +
                                                     Calls{"27 close_directory_scan scan 1, fault -> -1031"}
                                               : c.calls;
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(leaked_blocks(ctx_), 0);
    }
}

// The login dialog's runs, each from CMD_CONNECT: what the user did, what
// the client was asked and what the context holds at the end.
TEST_F(IbmDialogsTest, LoginDialogFlows) {
    // Each case gives the request, one script per dialog and the state expected afterwards. For
    // the last three texts null means that the context has none, which is not the same as an empty
    // one.
    struct Case {
        const char* what;
        const char* database;  // of the request; NULL: none
        const char* user_id;
        const char* password;
        std::vector<Actions> dialogs;  // one script per login dialog shown
        Calls calls;                   // after the manager started
        bool connected;
        const char* user_after;        // the context's texts at the end
        const char* password_after;
        const char* database_after;
        Texts boxes;
    };
    // Upper-casing is on when a dialog opens, so a click on its box turns it off. In the first
    // case the logon therefore gets "bob" as typed, and the context holds "BOB" only once the
    // connect has succeeded. After the refusal in the fourth case it still holds "bobbybob". The
    // second dialog of the second case needs the click again, so the box does not stay off from
    // one dialog to the next.
    const Case cases[] = {
        {"a database picked from the directory", nullptr, nullptr, nullptr,
         {{user::type(IBM_LOGIN_USER_ID, "bob"), user::type(IBM_LOGIN_PASSWORD, "secret "),
           user::click(IBM_LOGIN_UPPERCASE), user::select(IBM_LOGIN_DATABASES, "AIXDB"),
           user::click(IBM_LOGIN_CONNECT)}},
         scan(1, 6) + Calls{logon("bob"), use("AIXDB")}, true, "BOB", "secret", "AIXDB", {}},
        // Upper-cased, the password is refused; the second dialog shows what
        // the context now holds, not the request.
        {"a double click connects, upper-cased, and the next try after a refusal", "MVSDB", "ann", "pw",
         {{user::replace(IBM_LOGIN_USER_ID, "bob"), user::replace(IBM_LOGIN_PASSWORD, "secret  "),
           user::double_click(IBM_LOGIN_DATABASES, "DB2TWO")},
          {user::inspect([](HWND window) {
               EXPECT_EQ(win16::control_state(GetDlgItem(window, IBM_LOGIN_USER_ID)).text, "BOB");
               EXPECT_EQ(win16::control_state(GetDlgItem(window, IBM_LOGIN_PASSWORD)).text, "SECRET");
               // Positions count from 0, so 1 is DB2TWO, the database of the refused attempt. The
               // request had named MVSDB, at position 4.
               EXPECT_EQ(win16::control_selection(GetDlgItem(window, IBM_LOGIN_DATABASES)), 1);
           }),
           user::click(IBM_LOGIN_UPPERCASE), user::replace(IBM_LOGIN_PASSWORD, "secret"),
           user::click(IBM_LOGIN_CONNECT)}},
         scan(1, 6) + refused("BOB", "DB2TWO") + scan(2, 6) + Calls{logon("BOB"), use("DB2TWO")}, true, "BOB",
         "secret", "DB2TWO", {kRefusedBox}},
        {"an invalid user id keeps the dialog open until Cancel", "AIXDB", "9bob", "pw",
         {{user::focus(IBM_LOGIN_USER_ID), user::focus(IBM_LOGIN_PASSWORD), user::click(IBM_LOGIN_CONNECT), user::inspect([](HWND window) {
               // After the message box the focus is back in the field that has to be corrected.
               // The calls of this case end with the first scan, so the id is checked before the
               // client is asked to log on.
               EXPECT_EQ(win16::control_state(GetDlgItem(window, IBM_LOGIN_USER_ID)).focused, true);
           }),
           user::escape()}},
         scan(1, 6), false, nullptr, nullptr, nullptr,
         {std::string(kLoginCaption) + ": Invalid user id entered"}},
        // Leaving a filled user id edit enables Connect; the rule is applied
        // at Connect.
        {"names longer than their fields are cut to 8 characters", nullptr, nullptr, nullptr,
         {{user::type(IBM_LOGIN_USER_ID, "bobbybobbyb"), user::type(IBM_LOGIN_PASSWORD, "secretpassword"),
           user::click(IBM_LOGIN_UPPERCASE), user::select(IBM_LOGIN_DATABASES, "VMDB"), user::click(IBM_LOGIN_CONNECT)},
          {user::escape()}},
         scan(1, 6) + refused("bobbybob", "VMDB") + scan(2, 6), false, "bobbybob", "secretpa", "VMDB", {kRefusedBox}},
        {"Cancel leaves the context as it was", "AIXDB", "bob", "secret",
         {{user::replace(IBM_LOGIN_USER_ID, "other"), user::click(IDCANCEL)}}, scan(1, 6), false, nullptr, nullptr,
         nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_case();
        login();
        // login() may have left texts of its own. They are cleared so that whatever the context
        // holds at the end came from the dialog.
        for (char** field : {&ctx_->user_id, &ctx_->db_pass, &ctx_->database}) set(field, nullptr);
        // The handle is zeroed so that a 1 at the end must come from this connect.
        ctx_->dbms_handle = 0;
        // The scripts are used up in the order they are queued, the first by the first dialog and
        // the second by the one that follows a refusal.
        for (const Actions& script : c.dialogs) win16::queue_dialog(IBM_DIALOG_LOGIN, script);
        const size_t from = mark();
        connect(c.database, c.user_id, c.password);
        // Neither a refusal nor Cancel comes back as an error. The user has already seen the
        // refusal in a box, so the host gets code 0, an empty message and a zero handle.
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_STREQ(ctx_->message, "");
        EXPECT_EQ(+ctx_->dbms_handle, c.connected ? 1u : 0u);
        EXPECT_EQ(client_calls(from), Calls{kManagerStarted} + c.calls);
        // EXPECT_STREQ takes null pointers and holds a null equal to a null alone, so an empty
        // text would fail where none is expected.
        EXPECT_STREQ(ctx_->user_id, c.user_after);
        EXPECT_STREQ(ctx_->db_pass, c.password_after);
        EXPECT_STREQ(ctx_->database, c.database_after);
        EXPECT_EQ(box_texts(), c.boxes);
        // The password must not reach the screen through an error text, either as typed or
        // upper-cased.
        for (const win16::MessageBoxRecord& box : win16::message_boxes()) {
            EXPECT_EQ(box.text.find("secret"), std::string::npos);
            EXPECT_EQ(box.text.find("SECRET"), std::string::npos);
        }
        // The loop below looks at what was opened, so the count is settled first: a dialog too
        // many or too few stops the case here.
        ASSERT_EQ(win16::dialog_records().size(), c.dialogs.size());
        for (const win16::DialogRecord& r : win16::dialog_records()) {
            EXPECT_EQ(r.caption, "Dunvarrow IBM Interface");
            EXPECT_EQ(r.owner, parent_);
            EXPECT_FALSE(r.ran_out);
            // With true, control() gives the state at the opening of the dialog, without it the
            // state at the end. The list is thus full before the user does anything.
            EXPECT_EQ(r.control(IBM_LOGIN_DATABASES, true)->items, kAliases);
            EXPECT_EQ(r.control(IBM_LOGIN_USER_ID, true)->limit, 8u);
            EXPECT_EQ(r.control(IBM_LOGIN_PASSWORD, true)->limit, 8u);
            EXPECT_TRUE(r.control(IBM_LOGIN_PASSWORD)->password());
            EXPECT_TRUE(r.control(IBM_LOGIN_USER_ID, true)->focused);
            EXPECT_TRUE(r.control(IBM_LOGIN_CATALOG, true)->enabled);
        }
        // The disconnect comes before the leak count because the context's texts are still in use
        // until then.
        send(CMD_DISCONNECT);
        EXPECT_EQ(leaked_blocks(ctx_), 0);
    }
}

// The dialog opens with the request's texts and selects its database, the
// exact name only; Connect is enabled only with a valid user id and a
// selected database.
TEST_F(IbmDialogsTest, TheLoginDialogOpensWithTheRequestsTexts) {
    // AIX is the start of AIXDB and is cataloged after it, so a search for a beginning would stop
    // at AIXDB. The first case shows that the whole name is compared, the second that its case
    // does not matter.
    cae_catalog_database("AIXDB", "AIX", '1', "node1", '0', "", 437, &ibm_sqlca());
    const struct {
        const char* database;
        const char* user_id;
        const char* selected;  // NULL: none
        bool connect_enabled;
    } cases[] = {
        {"AIX", "bob", "AIX", true},
        {"aixdb", "bob", "AIXDB", true},
        {"AIXDB", "9bob", "AIXDB", false},
        {"NOSUCH", "bob", nullptr, false},
        {nullptr, "bob", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(drv_or_empty(c.database)) + "/" + c.user_id);
        // The client is kept, since a reset would drop the alias AIX cataloged above.
        start_case(false);
        login();
        win16::queue_dialog(IBM_DIALOG_LOGIN, {user::escape()});
        connect(c.database, c.user_id, "pw");
        const win16::DialogRecord& r = dialog(0);
        const win16::ControlState* list = r.control(IBM_LOGIN_DATABASES, true);
        // Nothing selected is turned into -1 first, so that the next check compares empty texts
        // and does not index the list.
        const int selected = list->selected.empty() ? -1 : list->selected[0];
        EXPECT_EQ(selected == -1 ? std::string() : list->items[static_cast<size_t>(selected)], drv_or_empty(c.selected));
        EXPECT_EQ(r.control(IBM_LOGIN_USER_ID, true)->text, c.user_id);
        EXPECT_EQ(r.control(IBM_LOGIN_PASSWORD, true)->text, "pw");
        // "9bob" leaves Connect disabled at the opening although its database is selected. In
        // LoginDialogFlows the same id gets as far as the button because the user moves through
        // the field first.
        EXPECT_EQ(r.control(IBM_LOGIN_CONNECT, true)->enabled, c.connect_enabled);
        EXPECT_EQ(r.control(IBM_LOGIN_UPPERCASE, true)->check, 1);
        EXPECT_EQ(r.result, IBM_LOGIN_CANCELLED);
        send(CMD_DISCONNECT);
    }
}

// A reconnect names the earlier context: when it is one of this driver's,
// "TRACE" and blanks before its name or not, its connection is let go
// before the dialog asks for the new login.
TEST_F(IbmDialogsTest, AReconnectLetsTheEarlierContextGo) {
    // Case and blanks in the name do not matter, and a leading TRACE is passed over. What is left
    // then decides, so "TRACE ORACLE" is as foreign as "ORACLE".
    const std::pair<const char*, bool> cases[] = {
        {"IBMDB2", true}, {"trace  ibm db2", true}, {"TRACEIBM", true}, {"ORACLE", false}, {"TRACE ORACLE", false}};
    for (const auto& [dbms_name, disconnected] : cases) {
        SCOPED_TRACE(dbms_name);
        start_case();
        // The earlier context is a second one beside ctx_, served by the same entry. The test owns
        // it and frees it at the end of each round.
        DriverContext* earlier = qshost::new_context(QS_IBM_ROUT);
        std::strcpy(earlier->dbms_name, dbms_name);
        login(nullptr, earlier);
        fields("DB2TWO", "bob", "secret", earlier);
        send_to(earlier, CMD_OPEN_DATABASE);
        ASSERT_EQ(ibm_state().connection_count, 1);
        // The connection was lost: the new connect logs in again.
        connection_test_rule(CAE_ERR_NO_DATABASE);
        login();
        // The user cancels, so the new context adds no connection and the count below speaks for
        // the earlier one alone.
        win16::queue_dialog(IBM_DIALOG_LOGIN, {user::escape()});
        // The request is built here because connect() has no place for an earlier context. It
        // carries no login texts.
        request_ = ConnectRequest{};
        request_.earlier_context = earlier;
        request_.mode = 4;
        request_.parent_window = parent_;
        ctx_->first_arg = u32_from_ptr(&request_);
        ctx_->catalog_off = 1;
        send(CMD_CONNECT);
        // One connection was open before. It drops to 0 when the name is one of the driver's and
        // stays at 1 when it is not.
        EXPECT_EQ(ibm_state().connection_count, disconnected ? 0 : 1);
        // The flag in the record has to agree with the count. If it stayed set after the
        // connection was let go, the same connection could be taken off the count twice.
        EXPECT_EQ((conn(earlier).flags & IBM_COUNTED) == 0, disconnected);
        // This goes to both kinds of earlier context, so a disconnect is also sent to one whose
        // connection has already been let go.
        send_to(earlier, CMD_DISCONNECT);
        send(CMD_DISCONNECT);
        qshost::free_context(earlier);
    }
}

// A login dialog without memory for its state ends at once as Cancel: the
// connect stops, without an attempt with the empty fields and without a
// second dialog.
TEST_F(IbmDialogsTest, ALoginDialogWithoutMemoryForItsStateCancels) {
    login();
    for (char** field : {&ctx_->user_id, &ctx_->db_pass, &ctx_->database}) set(field, nullptr);
    const size_t from = mark();
    // The next global allocation fails, which is the one for the state of the dialog.
    win16::fail_global_alloc(1);
    connect();
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(+ctx_->dbms_handle, 0u);
    // Not even the directory is scanned, so the dialog gives up before it fills its list.
    EXPECT_EQ(client_calls(from), Calls{kManagerStarted});
    // No script was queued for this dialog. It ends by itself, and one record shows that the
    // connect did not open another.
    ASSERT_EQ(win16::dialog_records().size(), 1u);
    EXPECT_EQ(dialog(0).result, IBM_LOGIN_CANCELLED);
    EXPECT_TRUE(win16::message_boxes().empty());
    send(CMD_DISCONNECT);
}

// An empty directory leaves the list empty and Connect disabled; with
// cataloging refused "Catalog ..." is disabled.
TEST_F(IbmDialogsTest, AnEmptyDirectoryLeavesNothingToConnectTo) {
    for (const char* alias : kPlatformAliases) cae_uncatalog_database(alias, &ibm_sqlca());
    // Without the directory of the client's library the PATH no longer allows cataloging. TearDown
    // puts the old value back.
    setenv("PATH", "/usr/bin", 1);
    login();
    // The user id is valid and the focus has left its field, which would enable Connect if a
    // database were selected. What keeps it disabled is the empty list.
    win16::queue_dialog(IBM_DIALOG_LOGIN,
                        {user::type(IBM_LOGIN_USER_ID, "bob"), user::focus(IBM_LOGIN_PASSWORD), user::escape()});
    connect();
    const win16::DialogRecord& r = dialog(0);
    EXPECT_TRUE(r.control(IBM_LOGIN_DATABASES)->items.empty());
    EXPECT_FALSE(r.control(IBM_LOGIN_CONNECT)->enabled);
    EXPECT_FALSE(r.control(IBM_LOGIN_CATALOG)->enabled);
    EXPECT_EQ(+ctx_->dbms_handle, 0u);
    send(CMD_DISCONNECT);
}

// The Catalog Database dialog from the login dialog's "Catalog ...": the
// client's calls, the directory after it, and the login dialog's list and
// selection that follow the change.
TEST_F(IbmDialogsTest, CatalogingFromTheLoginDialog) {
    // A null database_after means that the context was not given a database, an empty one that
    // uncataloging cleared it. In the calls the first scan is that of the login list, so the
    // numbers here start at 2.
    struct Case {
        const char* what;
        const char* selected;          // in the login dialog; NULL: none
        Actions catalog_script;
        Texts at_open;                 // 401 to 404 when the catalog dialog opened
        Calls calls;                   // of the catalog dialog
        Texts directory;               // aliases after it
        const char* database_after;    // the context's database
        const char* selected_after;    // in the refilled list; "" none
        Texts boxes;
    };
    const Texts none = {"", "", "", ""};
    // With no alias selected the fields open empty and no scan looks for an entry. With AIXDB
    // selected the search stops at the third entry, hence scan(2, 3), and cataloging it again
    // moves it to the end of the directory. A change is followed by one more scan that refills the
    // login list: seven entries after a new alias, five after an uncatalog. Exit and a refused
    // catalog do without it.
    const Case cases[] = {
        {"a new alias is cataloged and selected", nullptr,
         {user::type(IBM_CATALOG_DATABASE, "aixdb"), user::type(IBM_CATALOG_ALIAS, "AIX2"),
          user::type(IBM_CATALOG_NODE, "node1"), user::type(IBM_CATALOG_COMMENT, "second name"),
          user::click(IBM_CATALOG_LOCAL), user::click(IBM_CATALOG_ALTERNATE), user::click(IBM_CATALOG_DO_CATALOG)},
         none, Calls{catalog("aixdb", "AIX2", '0', "node1", '1', "second name")} + scan(2, 7), kAliases + Texts{"AIX2"},
         "AIX2", "AIX2", {}},
        {"an empty alias takes the database name", nullptr,
         {user::type(IBM_CATALOG_DATABASE, "NEWDB"), user::type(IBM_CATALOG_NODE, "n2"),
          user::click(IBM_CATALOG_DO_CATALOG)},
         none, Calls{catalog("NEWDB", "NEWDB", '1', "n2", '0', "")} + scan(2, 7), kAliases + Texts{"NEWDB"}, "NEWDB",
         "NEWDB", {}},
        // The selected alias's entry is shown; cataloged again under the same
        // alias it is uncataloged first.
        {"the same alias is uncataloged first", "AIXDB",
         {user::replace(IBM_CATALOG_COMMENT, "again"), user::click(IBM_CATALOG_DO_CATALOG)},
         {"AIXDB", "AIXDB", "node1", ""},
         scan(2, 3) + Calls{uncatalog("AIXDB"), catalog("AIXDB", "AIXDB", '1', "node1", '0', "again")} + scan(3, 6),
         {"OS2DB", "DB2TWO", "AS400DB", "MVSDB", "VMDB", "AIXDB"}, "AIXDB", "AIXDB", {}},
        {"uncatalog clears the selection and the database", "VMDB", {user::click(IBM_CATALOG_DO_UNCATALOG)},
         {"VMDB", "VMDB", "node1", ""}, scan(2, 6) + Calls{uncatalog("VMDB")} + scan(3, 5),
         {"OS2DB", "DB2TWO", "AIXDB", "AS400DB", "MVSDB"}, "", "", {}},
        {"Exit changes nothing", "MVSDB", {user::click(IBM_CATALOG_EXIT)}, {"MVSDB", "MVSDB", "node1", ""},
         scan(2, 5), kAliases, "MVSDB", "MVSDB", {}},
        // A refused catalog is shown and the dialog ends; nothing changed.
        {"a failing catalog is shown", nullptr,
         {user::type(IBM_CATALOG_DATABASE, "AIXDB"), user::type(IBM_CATALOG_ALIAS, "DB2TWO"),
          user::type(IBM_CATALOG_NODE, "node1"), user::click(IBM_CATALOG_DO_CATALOG)},
         none,
         {catalog("AIXDB", "DB2TWO", '1', "node1", '0', "", -29117),
          "1 message_text sqlcode -29117, size 2000, width 50 -> -1"},
         kAliases, nullptr, "",
         {"Catalog Database: SQL error -29117 has occurred.\r\nSQLERRMC tokens are (1) DB2TWO\r\nPlease refer to your DB2 "
          "Error Messages Manual."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The client is reset as well because most cases change the directory, and the expected
        // lists start from the six aliases.
        start_case();
        login();
        Actions login_script;
        if (c.selected) login_script.push_back(user::select(IBM_LOGIN_DATABASES, c.selected));
        // The catalog dialog opens inside this click and runs its own script to the end. The
        // escape that follows then closes the login dialog.
        login_script.push_back(user::click(IBM_LOGIN_CATALOG));
        login_script.push_back(user::escape());
        win16::queue_dialog(IBM_DIALOG_LOGIN, login_script);
        win16::queue_dialog(IBM_DIALOG_CATALOG, c.catalog_script);
        const size_t from = mark();
        connect();
        // The start of the manager is one call and the first scan eight, so nine calls are skipped
        // and the rest belong to the catalog dialog and the refill.
        const size_t catalog_calls_start = 1 + scan(1, 6).size();
        Calls calls = client_calls(from);
        // Without this stop a connect that ended early would make the erase below run past the end
        // of the list.
        ASSERT_GE(calls.size(), catalog_calls_start);
        calls.erase(calls.begin(), calls.begin() + static_cast<long>(catalog_calls_start));
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(directory_aliases(), c.directory);
        // The login dialog was left with escape, yet the alias is in the context. The catalog step
        // stores it at once, and Cancel does not take it back.
        EXPECT_STREQ(ctx_->database, c.database_after);
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_STREQ(ctx_->message, "");

        const win16::DialogRecord* catalog_dialog = win16::last_dialog(IBM_DIALOG_CATALOG);
        ASSERT_NE(catalog_dialog, nullptr);
        EXPECT_EQ(catalog_dialog->caption, "Catalog Database");
        // The depth of 1 and the owner below show that the dialog runs on top of the login dialog
        // and not beside it under the host's window.
        EXPECT_EQ(catalog_dialog->depth, 1);
        EXPECT_EQ(catalog_dialog->owner, win16::last_dialog(IBM_DIALOG_LOGIN)->window);
        Texts at_open;
        for (int id : {IBM_CATALOG_DATABASE, IBM_CATALOG_ALIAS, IBM_CATALOG_NODE, IBM_CATALOG_COMMENT})
            at_open.push_back(catalog_dialog->control(id, true)->text);
        EXPECT_EQ(at_open, c.at_open);
        // Remote and primary are the choices at the opening, which is why most cases expect type 1
        // and adapter 0 without a click.
        EXPECT_EQ(catalog_dialog->control(IBM_CATALOG_REMOTE, true)->check, 1);
        EXPECT_EQ(catalog_dialog->control(IBM_CATALOG_PRIMARY, true)->check, 1);
        EXPECT_EQ(catalog_dialog->control(IBM_CATALOG_DATABASE, true)->limit, 8u);
        EXPECT_EQ(catalog_dialog->control(IBM_CATALOG_COMMENT, true)->limit, 30u);

        const win16::DialogRecord& login_dialog = *win16::last_dialog(IBM_DIALOG_LOGIN);
        // This is the list at the end, without true, so it shows the refill after the catalog
        // dialog has closed.
        const win16::ControlState* list = login_dialog.control(IBM_LOGIN_DATABASES);
        EXPECT_EQ(list->items, c.directory);
        const std::string selected = list->selected.empty() ? "" : list->items[static_cast<size_t>(list->selected[0])];
        EXPECT_EQ(selected, c.selected_after);
        EXPECT_EQ(box_texts(), c.boxes);
        send(CMD_DISCONNECT);
        EXPECT_EQ(leaked_blocks(ctx_), 0);
    }
}

// Names that fail the rule are refused with their message and the dialog
// stays open; no catalog call is made.
TEST_F(IbmDialogsTest, CatalogNamesThatFailTheRuleAreRefused) {
    // The names are checked in the order database, alias, node, and the first that fails gives the
    // message. With "GOOD" and two empty fields the alias takes the database name and passes, so
    // the node is the one refused. An empty database is not rescued in the same way.
    const struct {
        const char* database;
        const char* alias;
        const char* node;
        const char* message;
    } cases[] = {
        {"", "", "node1", "Invalid database name entered."},
        {"9DB", "GOOD", "node1", "Invalid database name entered."},
        {"GOOD", "1ALIAS", "node1", "Invalid database alias name specified."},
        {"GOOD", "", "", "Invalid server node specified."},
        {"GOOD", "AL IAS", "node1", "Invalid database alias name specified."},
    };
    AdminDialogRequest request{parent_, IBM_MENU_CATALOG};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.database) + "/" + c.alias + "/" + c.node);
        start_case(false);
        // start_case has made a new parent window, so the handle in the request is brought up to
        // date.
        request.parent_window = parent_;
        // The click on Exit after the refused click works only if the dialog is still open, so it
        // is part of the check.
        win16::queue_dialog(IBM_DIALOG_CATALOG, {user::type(IBM_CATALOG_DATABASE, c.database),
                                                 user::type(IBM_CATALOG_ALIAS, c.alias),
                                                 user::type(IBM_CATALOG_NODE, c.node),
                                                 user::click(IBM_CATALOG_DO_CATALOG), user::click(IBM_CATALOG_EXIT)});
        const size_t from = mark();
        ctx_->first_arg = u32_from_ptr(&request);
        send(CMD_OPEN_ADMIN_DIALOG);
        EXPECT_EQ(box_texts(), Texts{std::string("Catalog Database: ") + c.message});
        // The style is compared whole: an OK button and the error icon, with nothing added.
        EXPECT_EQ(win16::message_boxes().at(0).style, static_cast<UINT>(MB_OK | MB_ICONERROR));
        EXPECT_EQ(client_calls(from), Calls{});
        EXPECT_EQ(dialog(0).result, IBM_CATALOG_NOTHING);
        EXPECT_EQ(directory_aliases(), kAliases);
    }
}

// Fields longer than the edits are cut to 8 and 30 characters as typed.
TEST_F(IbmDialogsTest, CatalogNamesLongerThanTheirFieldsAreCut) {
    AdminDialogRequest request{parent_, IBM_MENU_CATALOG};
    ctx_->first_arg = u32_from_ptr(&request);
    // The request comes from the menu, so there is no login dialog and no list to refill. The
    // single call expected is the catalog itself.
    win16::queue_dialog(IBM_DIALOG_CATALOG,
                        {user::type(IBM_CATALOG_DATABASE, "LONGDATABASE"), user::type(IBM_CATALOG_ALIAS, "LONGALIASNAME"),
                         user::type(IBM_CATALOG_NODE, "nodenodenode"),
                         user::type(IBM_CATALOG_COMMENT, "a comment longer than thirty characters"),
                         user::click(IBM_CATALOG_DO_CATALOG)});
    send(CMD_OPEN_ADMIN_DIALOG);
    // The twelve letters of LONGDATABASE end after LONGDATA, and the comment ends with the first
    // letter of "characters", its 30th. The extra parentheses keep the macro from splitting its
    // arguments at the commas inside the braces.
    EXPECT_EQ(client_calls(), (Calls{catalog("LONGDATA", "LONGALIA", '1', "nodenode", '0', "a comment longer than thirty c")}));
    EXPECT_EQ(dialog(0).result, IBM_CATALOG_CATALOGED);
}

// The database of the open connection is neither cataloged over nor
// uncataloged; the dialog ends without a change.
TEST_F(IbmDialogsTest, TheSignedOnDatabaseIsRefused) {
    login();
    fields("DB2TWO");
    send(CMD_OPEN_DATABASE);
    ASSERT_EQ(+ctx_->dbms_handle, 1u);
    AdminDialogRequest request{parent_, IBM_MENU_CATALOG};
    // The first script types the alias in lower case and is refused all the same, so case does not
    // matter. The second names another database under the alias DB2TWO, so it is the alias that is
    // compared with the open connection.
    const Actions scripts[] = {
        {user::type(IBM_CATALOG_ALIAS, "db2two"), user::click(IBM_CATALOG_DO_UNCATALOG)},
        {user::type(IBM_CATALOG_DATABASE, "AIXDB"), user::type(IBM_CATALOG_ALIAS, "DB2TWO"),
         user::type(IBM_CATALOG_NODE, "node1"), user::click(IBM_CATALOG_DO_CATALOG)},
    };
    for (const Actions& script : scripts) {
        win16::queue_dialog(IBM_DIALOG_CATALOG, script);
        // The boxes of both rounds pile up because nothing is reset between them. The count is
        // taken first and one more is expected.
        const size_t boxes = win16::message_boxes().size();
        const size_t from = mark();
        ctx_->first_arg = u32_from_ptr(&request);
        send(CMD_OPEN_ADMIN_DIALOG);
        EXPECT_EQ(client_calls(from), Calls{});
        ASSERT_EQ(win16::message_boxes().size(), boxes + 1);
        const win16::MessageBoxRecord& box = win16::message_boxes().back();
        // The caption is the same for both scripts, although the second one asked to catalog.
        EXPECT_EQ(box.caption, "UnCatalog Database");
        EXPECT_EQ(box.text, "You cannot perform catalog maintenance on the database you are signed on to.");
        EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONERROR));
        EXPECT_EQ(win16::last_dialog(IBM_DIALOG_CATALOG)->result, IBM_CATALOG_NOTHING);
        EXPECT_STREQ(ctx_->message, "");
    }
    EXPECT_EQ(directory_aliases(), kAliases);
    send(CMD_DISCONNECT);
}

// The menu: the item at the top of the host's menu; its command opens the
// dialog, other ids do nothing, and refused cataloging is said in a box.
TEST_F(IbmDialogsTest, TheCatalogMenuItem) {
    const HMENU menu = win16::create_menu();
    // Another item is put in first, so the check of items[0] shows that the driver inserts at the
    // top and does not append.
    InsertMenu(menu, 0, MF_BYPOSITION | MF_STRING, 100, "&Other");
    ctx_->word_arg = menu;
    send(CMD_ADD_ADMIN_MENU);
    const std::vector<win16::MenuItem> items = win16::menu_items(menu);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, IBM_MENU_CATALOG);
    EXPECT_EQ(items[0].text, "&Catalog Database...");
    EXPECT_EQ(items[0].flags, 0u);

    // The id differs from the driver's own, as with a command that belongs to the host's menu, and
    // no dialog may open for it.
    AdminDialogRequest other{parent_, 4810};
    ctx_->first_arg = u32_from_ptr(&other);
    send(CMD_OPEN_ADMIN_DIALOG);
    EXPECT_TRUE(win16::dialog_records().empty());

    AdminDialogRequest request{parent_, IBM_MENU_CATALOG};
    ctx_->first_arg = u32_from_ptr(&request);
    win16::queue_dialog(IBM_DIALOG_CATALOG, {user::click(IBM_CATALOG_EXIT)});
    send(CMD_OPEN_ADMIN_DIALOG);
    ASSERT_EQ(win16::dialog_records().size(), 1u);
    EXPECT_EQ(dialog(0).owner, parent_);
    EXPECT_EQ(dialog(0).result, IBM_CATALOG_NOTHING);

    // The flag is set directly here, not through the PATH. first_arg still points to the valid
    // request, so the refusal comes from the flag alone.
    ibm_state().cataloging_refused = 1;
    send(CMD_OPEN_ADMIN_DIALOG);
    // The one record is that of the dialog opened earlier, so the box takes the place of a second
    // dialog.
    EXPECT_EQ(win16::dialog_records().size(), 1u);
    EXPECT_EQ(box_texts(), Texts{"Catalog Database Failure: Quillstone does not support cataloging databases for the IBM "
                                 "CAE 1.2 or WIN/SDK 2.1.  Use the  Command Line Interface that IBM provides."});
    EXPECT_EQ(win16::message_boxes().at(0).owner, parent_);
    EXPECT_EQ(+ctx_->return_code, 0);
}

// An alias typed in lower case finds the entry cataloged in upper case.
TEST_F(IbmDialogsTest, TheDirectoryEntryOfAnAliasIsFoundWhateverItsCase) {
    CaeDirectoryEntry entry{};
    ASSERT_TRUE(ibm_find_directory_entry("as400db", &entry));
    // The names in an entry are eight characters wide, filled with blanks and without a zero byte
    // guaranteed at the end, so they are read with a fixed length.
    EXPECT_EQ(std::string(entry.alias, 8), "AS400DB ");
    EXPECT_EQ(std::string(entry.node, 8), "node1   ");
    // Neither the beginning of an alias nor a name longer than the field finds an entry. AS400DBXY
    // has nine characters and would still differ when cut to eight.
    EXPECT_FALSE(ibm_find_directory_entry("AS400", &entry));
    EXPECT_FALSE(ibm_find_directory_entry("AS400DBXY", &entry));
    // The first search stops at its match and the other two find nothing. The scan has to be
    // closed in both cases.
    EXPECT_EQ(cae::inventory().open_scans, 0);
}

}  // namespace
