// The administration menu and the user manager (dialogs 201 and 204),
// driven by scripted user actions: the exact statements that reach the
// server, the boxes the user sees, and what becomes of the password.
#include <dlfcn.h>

#include <string>
#include <utility>
#include <vector>

#include "db/oracle/ora_admin.h"
#include "db/oracle/tests/ora_test_support.h"
#include "platform/oci/oci.h"

namespace {
// Plays scripted clicks and typing through the driver's dialogs and judges each run by what it
// left behind: the statements and commits in the simulated server's journal, the message boxes,
// and the state of each dialog at its end. A test connects with open(), adds rules for the
// statements it expects and queues one script per dialog; open_menu_item() then runs it all and
// returns when the dialogs have ended, so everything has to be in place before that call. Tests
// that loop over cases disconnect and call win16::reset() after each round, since the records
// would otherwise add up.
bool fail_next_lock = false;
}

// The Windows stand-in locks every live block; found before it, this one
// fails the next lock when a test asks.
extern "C" void* GlobalLock(HGLOBAL handle) noexcept {
    using Lock = void* (*)(HGLOBAL) noexcept;
    // RTLD_NEXT finds the definition that comes after this one in the search order; a plain call
    // by name would come back here without end.
    static const auto stand_in = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "GlobalLock"));
    // The exchange clears the flag as it reads it, so one request fails one lock and the locks
    // after it go through.
    return std::exchange(fail_next_lock, false) ? nullptr : stand_in(handle);
}

namespace {

using sim::column;
using sim::Kind;
using sim::Value;
namespace user = win16::user;

// The rules answer this text and the tests expect it back from the journal, where the number of
// times it appears tells how often the list was loaded.
constexpr const char kUsersQuery[] = "SELECT USERNAME FROM SYS.ALL_USERS";

class OraUserDialogTest : public OraServerTest {
protected:
    void open(const char* dbparm = "") {
        // The logon comes first and the journal is cleared after it, so statements() and commits()
        // cover the dialogs alone.
        connect(dbparm);
        server_.clear_journal();
        // The trace is not cleared, so its length after the logon is kept to tell the entries of
        // the dialogs from earlier ones.
        trace_mark_ = qshost::trace().size();
        host_window_ = win16::create_window(nullptr);
    }
    void TearDown() override {
        // A script that did not fit its dialog, or a window property left behind, fails the test
        // here even when its statements were right.
        EXPECT_TRUE(win16::discard_unused_dialog_scripts().empty()) << "a queued dialog never opened";
        for (const win16::DialogRecord& r : win16::dialog_records()) {
            EXPECT_TRUE(r.refused.empty()) << r.template_id << ": " << r.refused.front();
            EXPECT_TRUE(r.left_over.empty()) << r.template_id << ": " << r.left_over.front();
            EXPECT_FALSE(r.ran_out) << r.template_id;
            EXPECT_TRUE(r.properties_left.empty()) << r.template_id << ": " << r.properties_left.front();
        }
        if (ctx_->connection) send_to(ctx_, CMD_DISCONNECT);
        OraServerTest::TearDown();
    }

    // The users that the next listings answer, one listing per set.
    void users(std::vector<std::vector<std::string>> listings) {
        for (const auto& names : listings) {
            std::vector<sim::Row> rows;
            for (const std::string& n : names) rows.push_back({Value::of_text(n)});
            sim::Rule rule = sim::query_rule(kUsersQuery, {column("USERNAME", Kind::Text, 30)}, rows);
            // One use per rule makes the listings follow each other: with {{"SCOTT"}, {"SCOTT",
            // "NEWUSER"}} the first SELECT gets one row and the reload gets two.
            rule.uses = 1;
            server_.add_rule(rule);
        }
    }
    void accept(const std::string& sql) {
        sim::Rule rule;
        rule.match.text = sql;
        server_.add_rule(rule);
    }
    void refuse(const std::string& sql, int number, const std::string& text) {
        sim::Rule rule;
        rule.match.text = sql;
        rule.reply.error = sim::Error{number, text};
        server_.add_rule(rule);
    }

    // Opens the item of the administration menu; checks that the dialogs
    // gave back every global block and every pool block they took.
    void open_menu_item(uint16_t menu_id) {
        // Counted after the connection is open, so the blocks it holds cancel out and a difference
        // is what the dialogs kept.
        const int global_before = win16::stats().global_blocks;
        const int pool_before = qshost::pool_stats(ctx_->pool).live_blocks;
        AdminDialogRequest request{host_window_, menu_id};
        ctx_->first_arg = u32_from_ptr(&request);
        send_to(ctx_, CMD_OPEN_ADMIN_DIALOG);
        // The request lives on this function's stack, so its address must not stay in the context
        // after the return.
        ctx_->first_arg = 0;
        // The command succeeds even when a statement, an allocation or a lock fails inside a
        // dialog; such errors are shown to the user in a box or end the dialog, and do not reach
        // the host as a code.
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_EQ(win16::stats().global_blocks, global_before) << "a dialog state was not freed";
        EXPECT_EQ(qshost::pool_stats(ctx_->pool).live_blocks, pool_before) << "the user list was not given back";
    }
    int commits() const {
        int n = 0;
        for (const sim::JournalEntry& e : server_.journal()) n += e.kind == sim::JournalEntry::Kind::Commit;
        return n;
    }
    const win16::MessageBoxRecord& only_box() const {
        // Returned when no box was shown, so that the reference stays valid and the caller's
        // comparisons fail instead of reading an empty list.
        static const win16::MessageBoxRecord none;
        EXPECT_EQ(win16::message_boxes().size(), 1u);
        return win16::message_boxes().empty() ? none : win16::message_boxes().front();
    }

    HWND host_window_ = 0;
    std::size_t trace_mark_ = 0;
};

// ---- the exports ----

TEST(OraAdminExports, TheDialogProceduresResolveByOrdinalAndTheStubsAnswerOne) {
    qshost::Driver driver{};
    std::string error;
    ASSERT_TRUE(qshost::load_driver(ORA_MODULE_PATH, &driver, &error)) << error;
    for (UINT ordinal : {2, 3, 4, 6, 9}) EXPECT_NE(qshost::driver_export_by_ordinal(driver, ordinal), nullptr) << ordinal;
    for (const char* stub : {"ORA_USERBOXPROC", "ORA_USERSELECTBOXPROC"}) {
        auto procedure = reinterpret_cast<HostDialogProc>(qshost::driver_export(driver, stub));
        ASSERT_NE(procedure, nullptr) << stub;
        EXPECT_EQ(procedure(0, WM_INITDIALOG, 0, 0), 1) << stub;
        EXPECT_EQ(procedure(0, WM_COMMAND, IDOK, 0), 1) << stub;
    }
    qshost::unload_driver(&driver);
}

// ---- the menu ----

TEST_F(OraUserDialogTest, MenuHasTableSecurityAboveUserDefinition) {
    const HMENU menu = win16::create_menu();
    // No logon is needed for the menu, whose handle goes in through word_arg. The ids checked
    // below are those a host sends back as menu_id to open a dialog.
    ctx_->word_arg = menu;
    send_to(ctx_, CMD_ADD_ADMIN_MENU);
    const std::vector<win16::MenuItem> items = win16::menu_items(menu);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, 4816u);
    EXPECT_EQ(items[0].text, "&Table Security...");
    EXPECT_EQ(items[1].id, 4813u);
    EXPECT_EQ(items[1].text, "&User Definition...");
}

TEST_F(OraUserDialogTest, AnotherMenuIdOpensNothing) {
    open();
    open_menu_item(4810);
    EXPECT_TRUE(win16::dialog_records().empty());
    EXPECT_TRUE(server_.statements().empty());
}

// ---- dialog 201 ----

TEST_F(OraUserDialogTest, ListsTheUsersAsStoredAndDoneEndsTheDialog) {
    open();
    users({{"SCOTT", "mixed_Case", "o\"neil"}});
    win16::queue_dialog(201, {user::click(IDCANCEL)});
    open_menu_item(4813);
    const win16::DialogRecord* r = win16::last_dialog(201);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->caption, "Oracle Users");
    EXPECT_EQ(r->owner, host_window_);
    EXPECT_EQ(r->result, 2);
    // The names appear without delimiters, their case and the quote in the last one unchanged;
    // quoting belongs to the statements.
    EXPECT_EQ(r->control(104)->items, (std::vector<std::string>{"SCOTT", "mixed_Case", "o\"neil"}));
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{kUsersQuery}));
    EXPECT_EQ(qshost::dialog_init_calls(), (std::vector<uint16_t>{r->window}));
}

TEST_F(OraUserDialogTest, DropSendsTheStoredNameDelimitedCommitsAndReloads) {
    open();
    users({{"SCOTT", "Mixed\"Quote"}, {"SCOTT"}});
    // The stored name Mixed"Quote keeps its case, has its quote doubled and is put between quotes.
    // Without the delimiters Oracle would fold a name to upper case and miss a user stored in
    // mixed case.
    accept("DROP USER \"Mixed\"\"Quote\"");
    // The answer belongs to the confirmation box that the click before it opens.
    win16::queue_dialog(201, {user::select(104, "Mixed\"Quote"), user::click(103), user::answer(IDYES),
                              user::click(IDCANCEL)});
    open_menu_item(4813);
    EXPECT_EQ(server_.statements(),
              (std::vector<std::string>{kUsersQuery, "DROP USER \"Mixed\"\"Quote\"", kUsersQuery}));
    EXPECT_EQ(commits(), 1);
    const win16::MessageBoxRecord& box = only_box();
    EXPECT_EQ(box.text, "Are you sure that you want to Drop User Mixed\"Quote?");
    EXPECT_EQ(box.caption, "Confirm Delete User");
    EXPECT_EQ(box.style & 0x0F, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(win16::last_dialog(201)->control(104)->items, (std::vector<std::string>{"SCOTT"}));
}

TEST_F(OraUserDialogTest, AnsweringNoSendsNothing) {
    open();
    users({{"SCOTT"}});
    win16::queue_dialog(201, {user::select(104, "SCOTT"), user::click(103), user::answer(IDNO), user::click(IDCANCEL)});
    open_menu_item(4813);
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{kUsersQuery}));
    EXPECT_EQ(commits(), 0);
}

TEST_F(OraUserDialogTest, DeleteOrModifyWithoutASelectedUserAsksForOne) {
    // Button 103 deletes and 101 modifies; both need a selection and refuse in the same words.
    for (int button : {103, 101}) {
        SCOPED_TRACE(button);
        open();
        users({{"SCOTT"}});
        win16::queue_dialog(201, {user::click(button), user::click(IDCANCEL)});
        open_menu_item(4813);
        const win16::MessageBoxRecord& box = only_box();
        EXPECT_EQ(box.text, "Please select a user first");
        EXPECT_EQ(box.caption, "error");
        EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONSTOP));
        EXPECT_EQ(win16::dialog_records().size(), 1u) << "no User Definition dialog";
        EXPECT_EQ(server_.statements(), (std::vector<std::string>{kUsersQuery}));
        send_to(ctx_, CMD_DISCONNECT);
        win16::reset();
    }
}

TEST_F(OraUserDialogTest, AFailedDropShowsTheOracleErrorAndTheDialogStays) {
    open();
    users({{"SCOTT"}});
    refuse("DROP USER \"SCOTT\"", 1940, "ORA-01940: cannot drop a user that is currently connected");
    // The inspection runs inside the open dialog after the error box and finds the user still
    // listed.
    win16::queue_dialog(201, {user::select(104, "SCOTT"), user::click(103), user::answer(IDYES),
                              user::inspect([](HWND d) { EXPECT_EQ(SendDlgItemMessage(d, 104, LB_GETCOUNT, 0, 0), 1); }),
                              user::click(IDCANCEL)});
    open_menu_item(4813);
    ASSERT_EQ(win16::message_boxes().size(), 2u);
    const win16::MessageBoxRecord& error = win16::message_boxes()[1];
    EXPECT_EQ(error.text, "ORA-01940: cannot drop a user that is currently connected");
    EXPECT_EQ(error.caption, "error");
    EXPECT_EQ(error.style, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(win16::last_dialog(201)->result, 2) << "ended by Done, not by the error";
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{kUsersQuery, "DROP USER \"SCOTT\""}));
    EXPECT_EQ(commits(), 0);
}

TEST_F(OraUserDialogTest, AFailedUserListShowsItsErrorAndLeavesTheListEmpty) {
    open();
    refuse(kUsersQuery, 942, "ORA-00942: table or view does not exist");
    win16::queue_dialog(201, {user::click(IDCANCEL)});
    open_menu_item(4813);
    const win16::MessageBoxRecord& box = only_box();
    EXPECT_EQ(box.text, "ORA-00942: table or view does not exist");
    EXPECT_EQ(box.caption, "error");
    EXPECT_TRUE(win16::last_dialog(201)->control(104)->items.empty());
}

// Out of memory at any step of the listing: the box says so; a list shown
// without a box is the whole list.
TEST_F(OraUserDialogTest, OutOfMemoryWhileListingTheUsersIsShown) {
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        open();
        users({{"ADAMS", "CLERK", "SCOTT"}});
        win16::queue_dialog(201, {user::click(IDCANCEL)});
        // Armed after the logon and the script, so n counts the allocations of the dialog run. The
        // loop raises n until nothing fails.
        qshost::fail_allocation(n);
        open_menu_item(4813);
        const bool ran_through = win16::message_boxes().empty();
        if (ran_through) {
            EXPECT_EQ(win16::last_dialog(201)->control(104)->items, (std::vector<std::string>{"ADAMS", "CLERK", "SCOTT"}));
        } else {
            EXPECT_EQ(only_box().text, "Not Enough memory");
            EXPECT_EQ(only_box().caption, "error");
        }
        qshost::fail_allocation(0);
        send_to(ctx_, CMD_DISCONNECT);
        win16::reset();
        if (ran_through) break;
    }
}

TEST_F(OraUserDialogTest, WithoutMemoryForItsStateADialogEndsAtOnce) {
    for (uint16_t item : {4813, 4816}) {
        SCOPED_TRACE(item);
        open();
        // The state is a global block, so failing the first allocation hits it. No script is
        // queued: the dialog has to end by itself, with result 0, before it sends a query.
        win16::fail_global_alloc(1);
        open_menu_item(item);
        ASSERT_EQ(win16::dialog_records().size(), 1u);
        EXPECT_EQ(win16::dialog_records()[0].result, 0);
        EXPECT_TRUE(server_.statements().empty());
        send_to(ctx_, CMD_DISCONNECT);
        win16::reset();
    }
}

// A state block that cannot be locked is given back and not left attached.
TEST_F(OraUserDialogTest, AStateThatCannotBeLockedIsFreedAndTheDialogEndsAtOnce) {
    for (uint16_t item : {4813, 4816}) {
        SCOPED_TRACE(item);
        open();
        fail_next_lock = true;
        open_menu_item(item);
        // A cleared flag proves that a lock was tried and failed, so the result below is not owed
        // to something else.
        EXPECT_FALSE(fail_next_lock);
        ASSERT_EQ(win16::dialog_records().size(), 1u);
        EXPECT_EQ(win16::dialog_records()[0].result, 0);
        // The handle must leave the window's properties too, or it would name a freed block; that
        // the block is freed is checked in open_menu_item().
        EXPECT_TRUE(win16::dialog_records()[0].properties_left.empty());
        EXPECT_TRUE(server_.statements().empty());
        send_to(ctx_, CMD_DISCONNECT);
        win16::reset();
    }
}

// ---- dialog 204 ----

TEST_F(OraUserDialogTest, ModifyGivesTheStoredUserANewPasswordWithoutReloading) {
    open();
    users({{"scott"}});
    // The stored name keeps its lower case while the typed password is folded to upper case. One
    // listing is enough, as a new password does not change the list.
    accept("ALTER USER \"scott\" IDENTIFIED BY \"NEW PW\"");
    win16::queue_dialog(201, {user::select(104, "scott"), user::click(101), user::click(IDCANCEL)});
    // Control ids are per dialog: 101 is the Modify button in 201 but the user name in 204, and
    // 102 is New in 201 but the password here.
    win16::queue_dialog(204, {user::type(102, "new pw"), user::click(IDOK)});
    open_menu_item(4813);
    const win16::DialogRecord* definition = win16::last_dialog(204);
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->caption, "User Definition");
    EXPECT_EQ(definition->owner, win16::last_dialog(201)->window);
    EXPECT_EQ(definition->result, 1);
    const win16::ControlState* name = definition->control(101, true);
    EXPECT_EQ(name->text, "scott");
    EXPECT_NE(name->style & ES_READONLY, 0u) << "the user name cannot be changed";
    EXPECT_EQ(server_.statements(),
              (std::vector<std::string>{kUsersQuery, "ALTER USER \"scott\" IDENTIFIED BY \"NEW PW\""}));
    EXPECT_EQ(commits(), 1);
}

// What the user types goes into the statement as delimited identifiers:
// the new user's name and the password upper-cased, quotes doubled, and
// nothing (";", blanks, quotes) able to end the identifier or the statement.
TEST_F(OraUserDialogTest, NewUserStatementsDelimitWhatWasTyped) {
    // The typed password pa"ss" becomes PA"SS", then PA""SS"" with its quotes doubled, and at last
    // "PA""SS""" between delimiters. The name made of one quote becomes four: the doubled one
    // between two delimiters.
    const struct {
        const char* name;
        const char* password;
        const char* statement;
    } cases[] = {
        {"newuser", "secret", "CREATE USER \"NEWUSER\" IDENTIFIED BY \"SECRET\""},
        {"o\"neil", "pa\"ss\"", "CREATE USER \"O\"\"NEIL\" IDENTIFIED BY \"PA\"\"SS\"\"\""},
        {"x; drop user scott", "a'b; c d", "CREATE USER \"X; DROP USER SCOTT\" IDENTIFIED BY \"A'B; C D\""},
        {"\"", "\"\"", "CREATE USER \"\"\"\" IDENTIFIED BY \"\"\"\"\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        users({{"SCOTT"}, {"SCOTT", "NEWUSER"}});
        accept(c.statement);
        win16::queue_dialog(201, {user::click(102), user::click(IDCANCEL)});
        win16::queue_dialog(204, {user::type(101, c.name), user::type(102, c.password), user::click(IDOK)});
        open_menu_item(4813);
        EXPECT_EQ(win16::last_dialog(204)->result, 1);
        EXPECT_EQ(server_.statements(), (std::vector<std::string>{kUsersQuery, c.statement, kUsersQuery}));
        EXPECT_EQ(commits(), 1);
        EXPECT_TRUE(win16::message_boxes().empty());
        send_to(ctx_, CMD_DISCONNECT);
        win16::reset();
    }
}

TEST_F(OraUserDialogTest, CancelledNewUserStillReloadsTheList) {
    open();
    // The list is loaded again after New whichever way dialog 204 ends, unlike after Modify, so a
    // cancelled entry also needs a second listing.
    users({{"SCOTT"}, {"SCOTT"}});
    win16::queue_dialog(201, {user::click(102), user::click(IDCANCEL)});
    win16::queue_dialog(204, {user::type(101, "someone"), user::click(IDCANCEL)});
    open_menu_item(4813);
    EXPECT_EQ(win16::last_dialog(204)->result, 2);
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{kUsersQuery, kUsersQuery}));
}

TEST_F(OraUserDialogTest, AnEmptyNameOrPasswordIsRefusedWithItsPrompt) {
    // The name is checked before the password: with both empty, the prompt asks for the name.
    const struct {
        const char* name;
        const char* password;
        const char* prompt;
    } cases[] = {
        {"", "secret", "Please Enter User Name"},
        {"", "", "Please Enter User Name"},
        {"newuser", "", "Please Enter PassWord"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt);
        open();
        users({{"SCOTT"}, {"SCOTT"}});
        win16::queue_dialog(201, {user::click(102), user::click(IDCANCEL)});
        // After the refused OK the script goes on in the same dialog, which works only because the
        // refusal keeps it open.
        win16::queue_dialog(204, {user::type(101, c.name), user::type(102, c.password), user::click(IDOK),
                                  user::click(IDCANCEL)});
        open_menu_item(4813);
        const win16::MessageBoxRecord& box = only_box();
        EXPECT_EQ(box.text, c.prompt);
        EXPECT_EQ(box.caption, "error");
        EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONSTOP));
        EXPECT_EQ(win16::last_dialog(204)->result, 2) << "the dialog stayed open until Cancel";
        EXPECT_EQ(server_.statements(), (std::vector<std::string>{kUsersQuery, kUsersQuery}));
        send_to(ctx_, CMD_DISCONNECT);
        win16::reset();
    }
}

TEST_F(OraUserDialogTest, AFailedCreateShowsTheOracleErrorAndTheDialogStays) {
    open();
    users({{"SCOTT"}, {"SCOTT"}});
    refuse("CREATE USER \"SCOTT\" IDENTIFIED BY \"TIGER\"", 1920,
           "ORA-01920: user name 'SCOTT' conflicts with another user or role name");
    win16::queue_dialog(201, {user::click(102), user::click(IDCANCEL)});
    win16::queue_dialog(204, {user::type(101, "scott"), user::type(102, "tiger"), user::click(IDOK),
                              user::click(IDCANCEL)});
    open_menu_item(4813);
    const win16::MessageBoxRecord& box = only_box();
    EXPECT_EQ(box.text, "ORA-01920: user name 'SCOTT' conflicts with another user or role name");
    EXPECT_EQ(box.caption, "error");
    EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(win16::last_dialog(204)->result, 2);
    EXPECT_EQ(commits(), 0);
    EXPECT_EQ(win16::last_dialog(201)->control(104)->items, (std::vector<std::string>{"SCOTT"})) << "reloaded";
}

// The password reaches the server and nothing else: not the host's trace
// (even with SQL tracing on), not the statement cache, not a message box,
// not the message left in the context, even when the server's error text
// repeats the statement.
TEST_F(OraUserDialogTest, ThePasswordReachesTheServerOnly) {
    open("sqltrace=1");
    StatementCache* cache = qshost::new_statement_cache(8);
    ctx_->stmt_cache = cache;
    // One listing each for the opening, the reload after CREATE and the one after DROP. The failed
    // ALTER takes none.
    users({{"SCOTT", "OLD"}, {"SCOTT", "OLD", "NEWUSER"}, {"SCOTT", "NEWUSER"}});
    const std::string create = "CREATE USER \"NEWUSER\" IDENTIFIED BY \"S3CR\"\"ET; X\"";
    accept(create);
    accept("DROP USER \"OLD\"");
    // The server's error names the whole statement, password and all.
    const std::string alter = "ALTER USER \"SCOTT\" IDENTIFIED BY \"S3CR\"\"ET; X\"";
    refuse(alter, 20000, "unmatched statement: " + alter);
    win16::queue_dialog(201, {user::click(102), user::select(104, "SCOTT"), user::click(101), user::select(104, "OLD"),
                              user::click(103), user::answer(IDYES), user::click(IDCANCEL)});
    // Scripts for the same dialog number are used in the order queued: this one for New, the next
    // one for Modify, where OK fails and Cancel leaves.
    win16::queue_dialog(204, {user::type(101, "newuser"), user::type(102, "s3cr\"et; x"), user::click(IDOK)});
    win16::queue_dialog(204, {user::type(102, "s3cr\"et; x"), user::click(IDOK), user::click(IDCANCEL)});
    open_menu_item(4813);

    const std::vector<std::string> sent = server_.statements();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[1], create);
    EXPECT_EQ(sent[3], "ALTER USER \"SCOTT\" IDENTIFIED BY \"S3CR\"\"ET; X\"");

    // The fragments stop at the quote in the password, so they are found whether it stands single,
    // as typed, or doubled, as sent. Both letter cases are listed because the statement folds what
    // was typed.
    const std::vector<std::string> secrets = {"S3CR", "s3cr", "ET; X", "et; x"};
    auto leaks = [&secrets](const std::string& text) {
        for (const std::string& s : secrets)
            if (text.find(s) != std::string::npos) return true;
        return false;
    };
    std::vector<std::string> traced;
    // The whole trace is searched, the logon included, while the comparison below starts at the
    // mark.
    for (std::size_t i = 0; i < qshost::trace().size(); ++i) {
        const std::string& text = qshost::trace()[i].text;
        EXPECT_FALSE(leaks(text)) << "trace: " << text;
        if (i >= trace_mark_) traced.push_back(text);
    }
    // CREATE and ALTER are missing as a whole, not just masked.
    EXPECT_EQ(traced, (std::vector<std::string>{kUsersQuery, kUsersQuery, "DROP USER \"OLD\"", kUsersQuery}))
        << "the other statements are traced";
    ASSERT_EQ(win16::message_boxes().size(), 2u);
    for (const win16::MessageBoxRecord& box : win16::message_boxes()) {
        EXPECT_FALSE(leaks(box.text)) << "box: " << box.text;
        EXPECT_FALSE(leaks(box.caption)) << "box caption: " << box.caption;
    }
    // The password is masked together with its delimiters while the user's name stays, so the
    // error still says which user it concerns.
    EXPECT_EQ(win16::message_boxes()[0].text,
              "unmatched statement: ALTER USER \"SCOTT\" IDENTIFIED BY ********");
    EXPECT_FALSE(leaks(ctx_->message)) << ctx_->message;
    // None of the six statements may be in the cache, not even the queries without a password.
    for (const std::string& statement : sent)
        EXPECT_EQ(host_stmtcache_find(ctx_, cache, statement.c_str()), nullptr) << statement;

    // Detached before it is freed, since the disconnect in TearDown still works with the context.
    ctx_->stmt_cache = nullptr;
    qshost::free_statement_cache(cache);
}

}  // namespace
