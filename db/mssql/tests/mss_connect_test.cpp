// The connection against the simulated server: login outcomes, the DBParm
// options of the login record and of the connection, the database with its
// isolation level and text size, the current user, a shared connection,
// disconnect, the transaction texts and the picking of the server's
// messages.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "db/common/commands.h"
#include "db/common/tests/driver_test_support.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_driver.h"
#include "db/mssql/tests/mss_server_test.h"
#include "platform/dblib/dblib_control.h"

namespace {

using namespace mss_test;

using MssConnectTest = MssServerTest;

const char kUserQuery[] = "select USER_NAME(uid) from dbo.sysusers where SUSER_NAME(suid) = 'bob'";
// Sent when the query above returns no row. Both texts must match the driver's to the space, such
// as the two after "from" here.
const char kAlternatesQuery[] =
    "select USER_NAME(u.uid) from  dbo.sysusers u, dbo.sysalternates a where SUSER_NAME(a.suid) = 'bob' and "
    "SUSER_NAME(u.suid) = SUSER_NAME(altsuid)";

// Notices of a good login carry the new handle and are dropped before the
// slot is bound; a refusal is reported with the most severe of the messages
// the login queued on its slot.
TEST_F(MssConnectTest, LoginOutcomes) {
    struct Case {
        const char* what;
        std::vector<sim::Message> notices;
        const char* password;
        int32_t return_code;
        const char* message;
    };
    // The first four log in with the right password, and whatever the server says on the way must
    // leave code 0 and an empty message. The last one is turned down.
    const Case cases[] = {
        {"no notices", {}, "pw", 0, ""},
        {"5701 and 5703 at severity 0",
         {notice(5701, 0, "Changed database context to 'master'.", sim::Phase::Login),
          notice(5703, 0, "Changed language setting to us_english.", sim::Phase::Login)},
         "pw", 0, ""},
        {"5701 and 5703 at severity 10",
         {notice(5701, 10, "Changed database context to 'master'.", sim::Phase::Login),
          notice(5703, 10, "Changed language setting to us_english.", sim::Phase::Login)},
         "pw", 0, ""},
        {"4023", {notice(4023, 10, "Cannot find the default database.", sim::Phase::Login)}, "pw", 0, ""},
        // 4002 (severity 14) goes to the slot being opened, above the
        // library's 10003 (severity 9).
        {"a wrong password", {}, "wrong", 4002, "Login failed."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a login id of its own, user1 to user5, so that notices scripted for one
        // case do not come with the next.
        const std::string user = "user" + std::to_string(++n);
        sim::Login l{user, "pw", "SRV", std::nullopt};
        l.messages = c.notices;
        server_.add_login(l);
        login(nullptr, user.c_str(), c.password);
        // The unary plus yields a copy of the field's value, so EXPECT_EQ binds its reference to
        // that and not to the field itself.
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_STREQ(ctx_->message, c.message);
        // Handle and record exist together or not at all: a refused login must leave both empty,
        // and a good one must fill both.
        EXPECT_EQ(ctx_->connection != nullptr, c.return_code == 0);
        EXPECT_EQ(ctx_->dbms_handle != 0, c.return_code == 0);
        if (c.return_code == 0) {
            EXPECT_EQ(+ctx_->no_delimit, 1);
            // The order comes from the language rows the fixture scripts; MssDateOrderTest below
            // turns that off.
            EXPECT_STREQ(conn().date_order, "DMY");
            EXPECT_STREQ(conn().catalog_owner, "dbo");
        }
        send(CMD_DISCONNECT);
        EXPECT_EQ(dblib::open_processes(), 0);
        // Every slot given back: the task's library ends with its last one.
        EXPECT_EQ(count_calls("dbinit"), count_calls("dbapi_task_exit"));
    }
}

// Twice refused: each time the server's message, and nothing stays claimed.
TEST_F(MssConnectTest, TwoFailedLoginsBothReportTheServersMessage) {
    for (int i = 0; i < 2; ++i) {
        login(nullptr, "bob", "wrong");
        EXPECT_EQ(+ctx_->return_code, 4002);
        EXPECT_STREQ(ctx_->message, "Login failed.");
        EXPECT_EQ(+ctx_->dbms_handle, 0u);
    }
    EXPECT_EQ(count_calls("dbinit"), 2);
    EXPECT_EQ(count_calls("dbapi_task_exit"), 2);
}

// A message that reaches the slot while dbopen succeeds refuses the login:
// the opened connection is closed, not lost.
TEST_F(MssConnectTest, AMessageAfterASuccessfulOpenClosesTheConnection) {
    sim::Login l{"dave", "pw", "SRV", std::nullopt};
    sim::Message m = notice(5702, 16, "The server is being shut down.", sim::Phase::Login);
    // Without a session the message lands on the slot being opened. The notices in LoginOutcomes
    // carry the new handle instead and are dropped.
    m.sessionless = true;
    l.messages = {m};
    server_.add_login(l);
    login(nullptr, "dave", "pw");
    EXPECT_EQ(+ctx_->return_code, 5702);
    EXPECT_STREQ(ctx_->message, "The server is being shut down.");
    EXPECT_EQ(+ctx_->dbms_handle, 0u);
    EXPECT_EQ(+ctx_->connection, nullptr);
    // dbopen did hand out a connection, so the refusal has to close it: one dbclose, and no
    // process left open.
    EXPECT_EQ(count_calls("dbclose"), 1);
    EXPECT_EQ(dblib::open_processes(), 0);
}

TEST_F(MssConnectTest, AnEmptyLoginIdNeedsASecureLogin) {
    // The server has a login with an empty id, so the refusal has to come from the driver, before
    // dbopen.
    server_.add_login({"", "", "SRV", std::nullopt});
    for (const char* user : {static_cast<const char*>(nullptr), ""}) {
        login(nullptr, user, nullptr);
        EXPECT_EQ(+ctx_->return_code, STATUS_INVALID_LOGIN);
        EXPECT_STREQ(ctx_->message, "Invalid login id entered");
        EXPECT_EQ(count_calls("dbopen"), 0);
    }
    // Whatever the refused login had taken is given back: starts and ends of the library match and
    // no login record lives on.
    EXPECT_EQ(count_calls("dbinit"), count_calls("dbapi_task_exit"));
    EXPECT_EQ(dblib::live_logins(), 0);
    // Key and value are taken in either case, and 1 counts as yes.
    for (const char* secure : {"secure='Yes'", "secure=1", "Secure='true'"}) {
        SCOPED_TRACE(secure);
        // Cleared so that call_details() below holds this pass's dbopen alone, not those of
        // earlier spellings.
        server_.clear_journal();
        login(secure, "", "");
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_EQ(call_details("dbopen"), std::vector<std::string>{"{user \"\" integrated version 6.0}, \"SRV\""});
        send(CMD_DISCONNECT);
    }
}

// The login record's fields from DBParm: quotes as the host's parser keeps
// them doubled reach the server single; the login id replaces "user".
TEST_F(MssConnectTest, DbParmFillsTheLoginRecord) {
    login("appname='Q''s tool',host=WS7,language=us_english,user=guest,PacketSize=4096,Async=1");
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(call_details("dbopen"),
              std::vector<std::string>{"{host \"WS7\" user \"bob\" app \"Q's tool\" language \"us_english\" password "
                                       "given version 6.0 packet 4096}, \"SRV\""});
    EXPECT_EQ(+ctx_->async_request, 1);
    EXPECT_STREQ(conn().appname, "Q's tool");
    EXPECT_STREQ(conn().host, "WS7");
    send(CMD_DISCONNECT);
    // Set by hand, so that a login that left the field alone would fail the check for 0.
    ctx_->async_request = 1;
    login("Async=0");
    EXPECT_EQ(+ctx_->async_request, 0);
}

// The connection record's options, at login and again on CMD_APPLY_DBPARM.
TEST_F(MssConnectTest, DbParmOptionsOfTheRecord) {
    using Check = std::function<void(const MssConnection&)>;
    struct Case {
        const char* dbparm;
        Check check;
    };
    // The two lengths sit on either side of the limit: 32 characters are taken, 33 fall back to
    // "dbo".
    const std::string owner32(32, 'o'), owner33(33, 'o');
    // Named strings that outlive the table, since the cases hold bare pointers into them.
    const std::string owner32_parm = "QSCatalogOwner='" + owner32 + "'", owner33_parm = "QSCatalogOwner='" + owner33 + "'";
    // Where a value is not understood the option keeps its default and the login goes on, so every
    // row expects return code 0. Keys and words are matched without regard to case. Rows do not
    // affect one another, as each logs in and out again.
    const Case cases[] = {
        {"", [](const MssConnection& c) {
             EXPECT_EQ(c.log, 1);
             EXPECT_EQ(c.async, 0);
             // CursorScroll='Backwards' and CursorScroll=0 fall back to this 1; 'Keyset' and the
             // number -1 both give -1.
             EXPECT_EQ(c.cursor_scroll, 1);
             // 'opt' and 'Optimistic' also give this 3. 'OptVal' and 'OptValue' give 4, so the
             // longer words must not be matched by their first three letters alone.
             EXPECT_EQ(c.cursor_lock, 3);
             EXPECT_EQ(c.db_get_time, 0);
             // The field is the option turned round: SystemProcs='No' or 0 sets it to 1.
             EXPECT_EQ(c.no_system_procs, 0);
             // Static binding is on unless switched off, and DateTimeAllowed is off unless
             // switched on. Each has its own bit, so StaticBind='No',DateTimeAllowed=1 leaves just
             // MSS_DATETIME_ALLOWED.
             EXPECT_EQ(c.flags, MSS_STATIC_BIND);
             // Kept as text because it is appended to SET TEXTSIZE. 32000 and '64512' are kept,
             // while '100 select 1' and -5 leave it null, so that their text does not reach the
             // batch.
             EXPECT_EQ(c.text_limit, nullptr);
             EXPECT_EQ(c.appname, nullptr);
         }},
        {"Log=0,Async=1,DbGetTime=30", [](const MssConnection& c) {
             EXPECT_EQ(c.log, 0);
             EXPECT_EQ(c.async, 1);
             EXPECT_EQ(c.db_get_time, 30);
         }},
        {"CursorScroll='Keyset'", [](const MssConnection& c) { EXPECT_EQ(c.cursor_scroll, -1); }},
        {"cursorscroll='insensitive'", [](const MssConnection& c) { EXPECT_EQ(c.cursor_scroll, -2); }},
        {"CursorScroll=0", [](const MssConnection& c) { EXPECT_EQ(c.cursor_scroll, 1); }},
        {"CursorScroll=-1", [](const MssConnection& c) { EXPECT_EQ(c.cursor_scroll, -1); }},
        {"CursorScroll='Backwards'", [](const MssConnection& c) { EXPECT_EQ(c.cursor_scroll, 1); }},
        {"CursorLock='ReadOnly'", [](const MssConnection& c) { EXPECT_EQ(c.cursor_lock, 1); }},
        {"CursorLock='OptVal'", [](const MssConnection& c) { EXPECT_EQ(c.cursor_lock, 4); }},
        // the profile's spelling of the same choice, not "Opt"
        {"CursorLock='OptValue'", [](const MssConnection& c) { EXPECT_EQ(c.cursor_lock, 4); }},
        {"CursorLock='opt'", [](const MssConnection& c) { EXPECT_EQ(c.cursor_lock, 3); }},
        {"CursorLock='Lock'", [](const MssConnection& c) { EXPECT_EQ(c.cursor_lock, 2); }},
        {"CursorLock='Optimistic'", [](const MssConnection& c) { EXPECT_EQ(c.cursor_lock, 3); }},
        {"StaticBind='No',DateTimeAllowed=1", [](const MssConnection& c) { EXPECT_EQ(c.flags, MSS_DATETIME_ALLOWED); }},
        {"StaticBind=0,DateTimeAllowed='Yes'", [](const MssConnection& c) { EXPECT_EQ(c.flags, MSS_DATETIME_ALLOWED); }},
        {"StaticBind='yes',DateTimeAllowed='No'", [](const MssConnection& c) { EXPECT_EQ(c.flags, MSS_STATIC_BIND); }},
        {"SystemProcs='No'", [](const MssConnection& c) { EXPECT_EQ(c.no_system_procs, 1); }},
        {"SystemProcs=0", [](const MssConnection& c) { EXPECT_EQ(c.no_system_procs, 1); }},
        {"SystemProcs=1", [](const MssConnection& c) { EXPECT_EQ(c.no_system_procs, 0); }},
        {"SystemProcs='Yes'", [](const MssConnection& c) { EXPECT_EQ(c.no_system_procs, 0); }},
        {"Nonsense=1,Appname=7,Host", [](const MssConnection& c) {
             EXPECT_EQ(c.appname, nullptr);  // a number is no text
             // Host has no value at all, and Nonsense is no known key; both are passed over
             // without failing the login.
             EXPECT_EQ(c.host, nullptr);
         }},
        {"Appname='first',Appname='second'", [](const MssConnection& c) { EXPECT_STREQ(c.appname, "second"); }},
        {"DBTEXTLIMIT=32000", [](const MssConnection& c) { EXPECT_STREQ(c.text_limit, "32000"); }},
        {"DBTEXTLIMIT='64512'", [](const MssConnection& c) { EXPECT_STREQ(c.text_limit, "64512"); }},
        {"DBTEXTLIMIT='100 select 1'", [](const MssConnection& c) { EXPECT_EQ(c.text_limit, nullptr); }},
        {"DBTEXTLIMIT=-5", [](const MssConnection& c) { EXPECT_EQ(c.text_limit, nullptr); }},
        {"QSCatalogOwner='sales_admin'", [](const MssConnection& c) { EXPECT_STREQ(c.catalog_owner, "sales_admin"); }},
        {owner32_parm.c_str(), [&](const MssConnection& c) { EXPECT_EQ(c.catalog_owner, owner32); }},
        {owner33_parm.c_str(), [](const MssConnection& c) { EXPECT_STREQ(c.catalog_owner, "dbo"); }},
        {"QSCatalogOwner='x;drop table t'", [](const MssConnection& c) { EXPECT_STREQ(c.catalog_owner, "dbo"); }},
        {"QSCatalogOwner='a b'", [](const MssConnection& c) { EXPECT_STREQ(c.catalog_owner, "dbo"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dbparm);
        login(c.dbparm);
        EXPECT_EQ(+ctx_->return_code, 0);
        c.check(conn());
        send(CMD_DISCONNECT);
    }
}

// A refused owner keeps "dbo" and says so; the login itself succeeds.
TEST_F(MssConnectTest, ARefusedCatalogOwnerIsReported) {
    login("QSCatalogOwner='x;drop table t'");
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_NE(std::string(ctx_->message).find("x;drop table t"), std::string::npos) << ctx_->message;
}

TEST_F(MssConnectTest, ApplyDbParmChangesTheRecordOnly) {
    login("Appname='one',CursorLock='Lock'");
    ctx_->async_request = 0;
    set(&ctx_->dbparm, "Appname='two',Host='WS''9',Async=1,CursorLock='OptValue',secure='Yes',QSCatalogOwner='other'");
    // The host's parser turns ctx_->dbparm into a list and leaves it in result; the command
    // expects it in first_arg.
    host_dbparm_parse(ctx_);
    // Held in a local, because it is needed again after the command, which may write result and
    // first_arg.
    const uint32_t list = ctx_->result;
    ctx_->first_arg = list;
    send(CMD_APPLY_DBPARM);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_STREQ(conn().appname, "two");
    EXPECT_STREQ(conn().host, "WS'9");
    EXPECT_EQ(conn().async, 1);
    EXPECT_EQ(conn().cursor_lock, 4);
    EXPECT_EQ(+ctx_->async_request, 0);        // a login key
    EXPECT_STREQ(conn().catalog_owner, "dbo");  // likewise
    // The new secure='Yes' must not bring about another login either: the record changes and the
    // connection to the server stays the same.
    EXPECT_EQ(count_calls("dbopen"), 1);
    // The list still belongs to the caller after the command, and host_dbparm_free() takes it from
    // first_arg as well.
    ctx_->first_arg = list;
    host_dbparm_free(ctx_);
}

// The batches that CMD_OPEN_DATABASE sends, exactly.
TEST_F(MssConnectTest, UseWithIsolationLevelAndTextSize) {
    struct Case {
        const char* lock;
        const char* dbparm;
        std::vector<std::string> sent;
    };
    // The lock code is matched in either case. An unknown code, an empty one and null send no
    // isolation level, and that does not hold back the text size.
    const Case cases[] = {
        {"rc", "", {"SET TRANSACTION ISOLATION LEVEL READ COMMITTED"}},
        {"RU", "", {"SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"}},
        {"rr", "", {"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"}},
        {"TS", "DBTEXTLIMIT=32000",
         {"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE", "SET TEXTSIZE 32000"}},
        {"XX", "", {}},
        {"", "DBTEXTLIMIT='64512'", {"SET TEXTSIZE 64512"}},
        {nullptr, "", {}},
    };
    for (const std::string sql : {"SET TRANSACTION ISOLATION LEVEL READ COMMITTED",
                                  "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED",
                                  "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ",
                                  "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE", "SET TEXTSIZE 32000",
                                  "SET TEXTSIZE 64512"})
        server_.add_rule(rule(sql));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lock ? c.lock : "(null)");
        login(c.dbparm);
        set(&ctx_->database, "sales");
        set(&ctx_->lock, c.lock);
        // Marks the statements the login has sent already, such as the date order queries, so that
        // the comparison sees the batches of this command alone.
        const size_t mark = statements().size();
        send(CMD_OPEN_DATABASE);
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_EQ(statements_since(mark), c.sent);
        send(CMD_DISCONNECT);
    }
    // The database itself is chosen through dbuse and not by a batch, once in each case, even
    // where no SET follows.
    EXPECT_EQ(call_details("dbuse").size(), std::size(cases));
}

// A failing isolation level is reported and the text size is still set.
TEST_F(MssConnectTest, AFailingSetUpIsReportedAndTheNextStillRuns) {
    server_.add_rule(rule("SET TRANSACTION ISOLATION LEVEL READ COMMITTED", failing(102, 15, "Incorrect syntax.")));
    server_.add_rule(rule("SET TEXTSIZE 100"));
    login("DBTEXTLIMIT=100");
    set(&ctx_->database, "sales");
    set(&ctx_->lock, "RC");
    const size_t mark = statements().size();
    send(CMD_OPEN_DATABASE);
    // The success of SET TEXTSIZE comes later and must not wipe out the failure reported before
    // it.
    EXPECT_EQ(+ctx_->return_code, 102);
    EXPECT_STREQ(ctx_->message, "Incorrect syntax.");
    EXPECT_EQ(statements_since(mark),
              (std::vector<std::string>{"SET TRANSACTION ISOLATION LEVEL READ COMMITTED", "SET TEXTSIZE 100"}));
}

// The database name goes to dbuse only when it is a plain name.
TEST_F(MssConnectTest, UseOfAnUnknownOrMalformedDatabase) {
    sim::Rule refused;
    refused.request = sim::Request::UseDatabase;
    refused.match.text = "nowhere";
    refused.reply.error = sim::Error{911, "Attempt to locate entry in Sysdatabases for database 'nowhere' failed.", 16, 1};
    server_.add_rule(refused);
    login();
    struct Case {
        const char* database;
        int32_t return_code;
        const char* message;
        size_t uses;
    };
    // Names with a semicolon and blank or with brackets, a null, and the name of 31 characters,
    // one more than sysname holds, are turned down before dbuse is called. "nowhere" is a plain
    // name and gets the server's own error.
    const Case cases[] = {
        {"nowhere", 911, "Attempt to locate entry in Sysdatabases for database 'nowhere' failed.", 1},
        {"sales; shutdown", 999, "Invalid Database Name", 0},
        {"[sales]", 999, "Invalid Database Name", 0},
        {nullptr, 999, "Invalid Database Name", 0},
        {"d234567890123456789012345678901", 999, "Invalid Database Name", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database ? c.database : "(null)");
        server_.clear_journal();
        set(&ctx_->database, c.database);
        // The same connection serves the whole table, so a failed use must leave it in place.
        send(CMD_OPEN_DATABASE);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_STREQ(ctx_->message, c.message);
        EXPECT_EQ(call_details("dbuse").size(), c.uses);
    }
}

TEST_F(MssConnectTest, CurrentUser) {
    struct Case {
        const char* log_id;
        std::vector<sim::Rule> rules;
        const char* user;
        std::vector<std::string> sent;
    };
    const std::string twenty = "abcdefghijklmnopqrst", thirty = "abcdefghijklmnopqrstuvwxyz0123";
    // For sa, in either case, the answer is dbo and nothing is sent. Otherwise the sysusers query
    // is sent, and the sysalternates one if that has no row. In o'neil the quote is doubled to
    // stay inside the literal.
    const Case cases[] = {
        {"bob", {rule(kUserQuery, one_text_row("", {"bobby"}))}, "bobby", {kUserQuery}},
        {"SA", {}, "dbo", {}},
        {"sa", {}, "dbo", {}},
        // sysname is 30 characters: none of them is lost
        {"bob", {rule(kUserQuery, one_text_row("", {twenty}))}, twenty.c_str(), {kUserQuery}},
        {"bob", {rule(kUserQuery, one_text_row("", {thirty}))}, thirty.c_str(), {kUserQuery}},
        {"bob", {rule(kUserQuery, one_text_row("", {})), rule(kAlternatesQuery, one_text_row("", {"alias"}))},
         "alias", {kUserQuery, kAlternatesQuery}},
        {"o'neil",
         {rule("select USER_NAME(uid) from dbo.sysusers where SUSER_NAME(suid) = 'o''neil'", one_text_row("", {"on"}))},
         "on", {"select USER_NAME(uid) from dbo.sysusers where SUSER_NAME(suid) = 'o''neil'"}},
    };
    login();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log_id);
        for (const sim::Rule& r : c.rules) {
            sim::Rule once = r;
            // Four cases ask the same query and want different answers, so a rule is spent after
            // one use.
            once.uses = 1;
            server_.add_rule(once);
        }
        set(&ctx_->log_id, c.log_id);
        set(&ctx_->user_id, "before");
        // user_id holds "before" now, so an answer that is not written back would show.
        const size_t mark = statements().size();
        send(CMD_GET_CURRENT_USER);
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_STREQ(ctx_->user_id, c.user);
        EXPECT_EQ(statements_since(mark), c.sent);
    }
}

TEST_F(MssConnectTest, ACurrentUserQueryThatFailsReportsTheServer) {
    server_.add_rule(rule(kUserQuery, failing(208, 16, "Invalid object name 'dbo.sysusers'.")));
    login();
    set(&ctx_->user_id, "before");
    send(CMD_GET_CURRENT_USER_2);
    EXPECT_EQ(+ctx_->return_code, 208);
    EXPECT_STREQ(ctx_->message, "Invalid object name 'dbo.sysusers'.");
    // A failure empties user_id, so no old name is taken for the current one.
    EXPECT_STREQ(ctx_->user_id, "");
}

class MssDateOrderTest : public MssConnectTest {
protected:
    void SetUp() override {
        // Has to come before the base's SetUp(), which would otherwise script a date order of its
        // own.
        scripted_date_order_ = false;
        MssConnectTest::SetUp();
    }
};

TEST_F(MssDateOrderTest, TheLanguagesFormatInUpperCaseOrMdy) {
    sim::Rule refused = rule(kLangId, failing(102, 15, "Incorrect syntax."));
    // Used up by the first login, so the second one reaches the rules added later.
    refused.uses = 1;
    server_.add_rule(refused);
    login();
    EXPECT_EQ(+ctx_->return_code, 0);
    // The failed query leaves no trace in the context: the login counts as good and MDY is
    // assumed.
    EXPECT_STREQ(ctx_->message, "");
    EXPECT_STREQ(conn().date_order, "MDY");
    send(CMD_DISCONNECT);
    date_order_rules(3, "ymd");
    login();
    EXPECT_STREQ(conn().date_order, "YMD");
    EXPECT_EQ(statements().back(), "select dateformat from master.dbo.syslanguages where langid = 3");
}

// The load never reports: what the server said while it ran is not the
// failure of the next command.
TEST_F(MssDateOrderTest, AMessageOfTheLoadIsNotLeftForTheNextCommand) {
    sim::ResultSet id;
    id.columns = {sim::column("", sim::Kind::Int2)};
    id.rows = {{sim::Value::of_int(0)}};
    sim::Reply reply;
    reply.results.push_back(id);
    reply.messages = {notice(3621, 16, "The statement has been terminated.", sim::Phase::Result)};
    server_.add_rule(rule(kLangId, reply));
    sim::Rule dateformat = rule("select dateformat from master.dbo.syslanguages where langid = 0",
                                one_text_row("dateformat", {"dmy"}));
    // The load may stop at the message or go on to the format; optional lets the test pass either
    // way.
    dateformat.optional = true;
    server_.add_rule(dateformat);
    login();
    ASSERT_EQ(+ctx_->return_code, 0);
    server_.add_rule(rule("commit tran"));
    send(CMD_COMMIT);
    // A 3621 left on the slot would be picked up here, as a message fails a command even after a
    // successful execution.
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_STREQ(ctx_->message, "");
}

// The cursor connection shares the handle and the slot and owns neither.
TEST_F(MssConnectTest, ShareConnection) {
    login("CursorScroll='Keyset',CursorLock='Lock',DateTimeAllowed=1,Appname='x',DBTEXTLIMIT=10");
    DriverContext* second = share_connection();
    EXPECT_EQ(+second->return_code, 0);
    const MssConnection& shared = *mss_connection(second);
    // The two option bits are taken over from the first connection and the cursor bit is added.
    EXPECT_EQ(shared.flags, MSS_CURSOR_CONNECTION | MSS_STATIC_BIND | MSS_DATETIME_ALLOWED);
    EXPECT_EQ(shared.cursor_scroll, -1);
    EXPECT_EQ(shared.cursor_lock, 2);
    EXPECT_EQ(shared.slot, conn().slot);
    EXPECT_STREQ(shared.date_order, "DMY");
    // Texts stay with the record that owns them, so the copy starts without them; sharing the
    // pointers would have two disconnects free the same blocks.
    EXPECT_EQ(shared.appname, nullptr);
    EXPECT_EQ(shared.text_limit, nullptr);
    EXPECT_EQ(shared.work_buffer, nullptr);
    EXPECT_STREQ(shared.catalog_owner, "");
    send_to(second, CMD_OPEN_DATABASE);  // only its work buffer
    EXPECT_NE(shared.work_buffer, nullptr);
    send_to(second, CMD_GET_CURRENT_USER);  // answers nothing
    // The second context must not change the database under the first one, whose handle it uses.
    EXPECT_EQ(count_calls("dbuse"), 0);

    // The second context lets go of the handle without closing it. Closing it or giving back the
    // slot here would break the first connection, which commits below.
    send_to(second, CMD_DISCONNECT);
    EXPECT_EQ(+second->connection, nullptr);
    EXPECT_EQ(+second->dbms_handle, 0u);
    EXPECT_EQ(count_calls("dbclose"), 0);
    EXPECT_EQ(count_calls("dbapi_task_exit"), 0);
    qshost::free_context(second);
    server_.add_rule(rule("commit tran"));
    send(CMD_COMMIT);
    EXPECT_EQ(+ctx_->return_code, 0);
    send(CMD_DISCONNECT);
    EXPECT_EQ(count_calls("dbclose"), 1);
    EXPECT_EQ(count_calls("dbapi_task_exit"), 1);
}

// A second login or share on a connected context is refused: the first
// connection keeps its handle, slot and blocks and still works.
TEST_F(MssConnectTest, ASecondLoginOrShareOnAConnectedContextIsRefused) {
    login();
    // Handle, record and block count are noted beforehand, so that a refusal which overwrites,
    // frees or allocates something shows up.
    const uint32_t handle = ctx_->dbms_handle;
    const void* record = +ctx_->connection;
    const int blocks = live_blocks(ctx_);
    const int opens = count_calls("dbopen");
    for (uint16_t command : {CMD_LOGIN, CMD_SHARE_CONNECTION}) {
        SCOPED_TRACE(command);
        // Names ctx_ itself as the connection to share, so that the command has a real source and
        // is refused for being connected.
        ctx_->first_arg = u32_from_ptr(ctx_);
        send(command);
        EXPECT_EQ(+ctx_->return_code, 999);
        EXPECT_STREQ(ctx_->message, "Already connected to the database; disconnect first.");
        EXPECT_EQ(+ctx_->dbms_handle, handle);
        EXPECT_EQ(+ctx_->connection, record);
        EXPECT_EQ(live_blocks(ctx_), blocks);
    }
    EXPECT_EQ(count_calls("dbopen"), opens);
    server_.add_rule(rule("commit tran"));
    send(CMD_COMMIT);
    EXPECT_EQ(+ctx_->return_code, 0);
    send(CMD_DISCONNECT);
    EXPECT_EQ(count_calls("dbclose"), 1);
    EXPECT_EQ(count_calls("dbapi_task_exit"), 1);
}

// Disconnect gives back the handle, the slot and every block.
TEST_F(MssConnectTest, DisconnectGivesEverythingBack) {
    const int before = live_blocks(ctx_);
    login("Appname='a',Host='h',DBTEXTLIMIT=10");
    server_.add_rule(rule("SET TEXTSIZE 10"));
    set(&ctx_->database, "sales");
    send(CMD_OPEN_DATABASE);
    send(CMD_DISCONNECT);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(+ctx_->connection, nullptr);
    EXPECT_EQ(+ctx_->dbms_handle, 0u);
    EXPECT_EQ(dblib::open_processes(), 0);
    EXPECT_EQ(count_calls("dbapi_task_exit"), 1);
    EXPECT_EQ(leaked_blocks(ctx_), before);
    send(CMD_DISCONNECT);  // once more: nothing
    EXPECT_EQ(count_calls("dbclose"), 1);
}

TEST_F(MssConnectTest, ALoginOutOfMemoryLeavesNothingBehind) {
    set(&ctx_->log_id, "bob");
    set(&ctx_->log_pass, "pw");
    set(&ctx_->server_name, "SRV");
    // The first function is the work that may run short and the second the clean-up. Disconnect
    // has to cope with a login that stopped half way: no process open, and as many library exits
    // as starts.
    run_until_memory_suffices(AllocationFailureCase{
        "login",
        [&] { send(CMD_LOGIN); },
        [&] {
            send(CMD_DISCONNECT);
            EXPECT_EQ(dblib::open_processes(), 0);
            EXPECT_EQ(count_calls("dbinit"), count_calls("dbapi_task_exit"));
        },
    });
}

TEST_F(MssConnectTest, TransactionTexts) {
    const struct {
        uint16_t command;
        const char* text;
    } cases[] = {{CMD_COMMIT, "commit tran"}, {CMD_ROLLBACK, "rollback tran"}, {CMD_BEGIN_TRANSACTION, "begin tran"}};
    login();
    for (const auto& c : cases) {
        server_.add_rule(rule(c.text));
        const size_t mark = statements().size();
        send(c.command);
        EXPECT_EQ(+ctx_->return_code, 0) << c.text;
        EXPECT_EQ(statements_since(mark), std::vector<std::string>{c.text});
    }
}

// Of the messages a command leaves, the most severe is reported (the first
// of equals) and the others are gone; a message after a successful
// execution fails it too.
// Texts of any length, and NULL texts, reach the library whole or as empty
// texts; none of them goes through a fixed field.
TEST_F(MssConnectTest, LongAndNullTextsOfTheLogin) {
    const std::string long_server(500, 's');
    set(&ctx_->log_id, "bob");
    set(&ctx_->log_pass, nullptr);
    set(&ctx_->server_name, long_server.c_str());
    send(CMD_LOGIN);
    // The refusal is expected; the point is what dbopen got: the server name in full, and no
    // password mark for the null password.
    EXPECT_EQ(+ctx_->return_code, 4002);
    EXPECT_EQ(call_details("dbopen"), std::vector<std::string>{"{user \"bob\" version 6.0}, \"" + long_server + "\""});
    set(&ctx_->server_name, nullptr);
    send(CMD_LOGIN);
    EXPECT_EQ(call_details("dbopen").back(), "{user \"bob\" version 6.0}, \"\"");

    login();
    // 400 letters and one quote, which the driver has to double: 402 characters in the literal for
    // 401 in the login id.
    const std::string quoted_login = std::string(400, 'q') + "''";
    const std::string sql = "select USER_NAME(uid) from dbo.sysusers where SUSER_NAME(suid) = '" + quoted_login + "'";
    server_.add_rule(rule(sql, one_text_row("", {})));
    server_.add_rule(rule("select USER_NAME(u.uid) from  dbo.sysusers u, dbo.sysalternates a where SUSER_NAME(a.suid) = '" +
                              quoted_login + "' and SUSER_NAME(u.suid) = SUSER_NAME(altsuid)",
                          one_text_row("", {})));
    set(&ctx_->log_id, (std::string(400, 'q') + "'").c_str());
    set(&ctx_->user_id, nullptr);
    send(CMD_GET_CURRENT_USER);
    EXPECT_EQ(+ctx_->return_code, 0);
    // With no row from either query a null user_id stays null and the command still counts as
    // done.
    EXPECT_EQ(+ctx_->user_id, nullptr);
    EXPECT_EQ(statements().at(statements().size() - 2), sql);
}

TEST_F(MssConnectTest, TheMostSevereMessageIsReported) {
    struct Case {
        const char* what;
        sim::Reply reply;
        int32_t return_code;
        const char* message;
    };
    // The queue holds severities 10, 16, 16 and 11 and the error 3902, also 16. Of the three at 16
    // the earliest, number 2, wins, so the error's own number is not the one reported.
    sim::Reply several = failing(3902, 16, "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.");
    several.messages = {notice(1, 10, "first at 10"), notice(2, 16, "first at 16"), notice(3, 16, "second at 16"),
                        notice(4, 11, "then 11")};
    sim::Reply printed;
    // The statement succeeds and its message still fails the command. Number 0 would read as
    // success, so 999 stands in its place.
    printed.messages = {notice(0, 10, "printed text")};
    const Case cases[] = {
        {"an error and its messages", several, 2, "first at 16"},
        {"a message of number 0 after success", printed, 999, "printed text"},
        {"an error alone", failing(3902, 16, "No transaction."), 3902, "No transaction."},
    };
    login();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Rule once = rule("commit tran", c.reply);
        // The three cases script the same statement, so each rule has to be spent before the next
        // is added.
        once.uses = 1;
        server_.add_rule(once);
        send(CMD_COMMIT);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_STREQ(ctx_->message, c.message);
        EXPECT_EQ(mss_pick_message(ctx_), nullptr);  // nothing left queued
    }
}

TEST_F(MssConnectTest, ALongMessageIsCutTo254Characters) {
    const std::string text(300, 'x');
    server_.add_rule(rule("commit tran", failing(50000, 16, text)));
    login();
    send(CMD_COMMIT);
    EXPECT_EQ(+ctx_->return_code, 50000);
    // Reading message as a C string also checks that the cut text is terminated.
    EXPECT_EQ(std::string(ctx_->message), text.substr(0, 254));
}

TEST_F(MssConnectTest, Answers) {
    // send() hands back the context, and the answer is read from its result. The question is a
    // negative one: 1 means not allowed, which also holds without a connection and by default.
    EXPECT_EQ(+send(CMD_DATETIME_DISALLOWED)->result, 1u);  // no connection
    login("DateTimeAllowed=1");
    EXPECT_EQ(+send(CMD_DATETIME_DISALLOWED)->result, 0u);
    send(CMD_DISCONNECT);
    login();
    EXPECT_EQ(+send(CMD_DATETIME_DISALLOWED)->result, 1u);
    // The number goes in through fourth_arg; 1 in result means the error can be ignored. 3902, a
    // commit without a transaction, is such a one, while 0 and the invalid object 208 are not.
    for (const auto& [number, ignorable] :
         std::vector<std::pair<uint32_t, uint32_t>>{{3902, 1}, {3903, 1}, {4035, 1}, {3904, 0}, {0, 0}, {208, 0}}) {
        ctx_->fourth_arg = number;
        EXPECT_EQ(+send(CMD_CHECK_ERROR_NUMBER)->result, ignorable) << number;
    }
}

// Commands that need a connection, sent without one, say so and send nothing.
TEST_F(MssConnectTest, WithoutAConnection) {
    const char* generic =
        "A SQLServer request resulted in a bad return code or status but no error message was returned";
    // 999 and the generic text are used when there is no number or message of the server to
    // report.
    for (uint16_t command : {CMD_COMMIT, CMD_OPEN_DATABASE}) {
        send(command);
        EXPECT_EQ(+ctx_->return_code, 999) << command;
        EXPECT_STREQ(ctx_->message, generic);
    }
    // Disconnecting without a connection is no error, so it also clears the 999 of the command
    // before.
    send(CMD_DISCONNECT);
    EXPECT_EQ(+ctx_->return_code, 0);
    // Not one library call was made, neither by the two refused commands nor by the disconnect.
    EXPECT_TRUE(calls().empty());
}

}  // namespace
