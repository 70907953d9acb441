// Login records and connections: what the server is asked, which handle
// each message of a login carries, handle numbering, and task exit.
#include <cstring>

#include "platform/dblib/tests/dblib_test_support.h"
#include "platform/win16/win16_control.h"

namespace {

// Opens connections from login records and checks the returned handles, the journal and the
// messages that reached the handlers. Handles are compared with literal numbers, so the order of
// the dbopen calls in a test matters, and a failed open counts as well. The current task and the
// installed server are settings outside the library, and some tests switch them on the way. The
// last two tests are built only when DBLIB_MSDBLIB3 is defined.
class ConnectTest : public DblibTest {
protected:
    const std::string face_ = dblib::face();
};

TEST_F(ConnectTest, TheLoginAsJournaledHasTheLastValueOfEachFieldAndNoPassword) {
    LOGINREC* l = dblogin();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(dbsetlname(l, "guest", DBSETUSER), SUCCEED);
    EXPECT_EQ(dbsetlname(l, "WS7", DBSETHOST), SUCCEED);
    EXPECT_EQ(dbsetlname(l, "secret", DBSETPWD), SUCCEED);
    EXPECT_EQ(dbsetlname(l, "sa", DBSETUSER), SUCCEED);  // replaces "guest"
    EXPECT_EQ(dbsetlname(l, "qs", DBSETAPP), SUCCEED);
    const DBPROC dbproc = dbopen(l, "SRV");
    EXPECT_EQ(dbproc, 1);
    // The record can go while the connection stays open; dbclose below still works on the handle.
    dbfreelogin(l);
    // The journal notes that a password was given but not its text, and the overwritten user
    // "guest" does not show.
    EXPECT_EQ(calls_named("dbopen"), std::vector<std::string>{"call " + face_ +
                                                              " s1 dbopen {host \"WS7\" user \"sa\" app \"qs\" "
                                                              "password given}, \"SRV\" -> 1"});
    for (const sim::JournalEntry& e : server_.journal())
        EXPECT_EQ(e.detail.find("secret"), std::string::npos) << e.detail;
    EXPECT_TRUE(handled().empty());
    dbclose(dbproc);
    // Both counts at zero show that dbclose and dbfreelogin gave back what was opened.
    EXPECT_EQ(dblib::open_processes(), 0);
    EXPECT_EQ(dblib::live_logins(), 0);
}

// The server's messages of a failed login carry the handle that was being
// opened; the library's own error carries none, and dbopen answers 0.
TEST_F(ConnectTest, AFailedLoginReportsInsideDbopenWithTheOpenedHandleAndThenHandleZero) {
    // This login matches on user and password and fails because of the error scripted with it. The
    // other case fails through a wrong password.
    sim::Login refused{"bob", "pw", "SRV", sim::Error{18456, "Login failed for user 'bob'.", 14, 1}};
    server_.add_login(refused);
    struct Case {
        const char* user;
        const char* password;
        std::vector<HandlerCall> expected;
    };
    // The server messages carry handles 1 and then 2: a failed open uses up its number, so the
    // second attempt gets the next one.
    const Case cases[] = {
        {"sa", "wrong", {server_message(1, 4002, 14, "Login failed.", 1), library_error(0, 10003, 9, "Login incorrect.")}},
        {"bob", "pw",
         {server_message(2, 18456, 14, "Login failed for user 'bob'.", 1), library_error(0, 10003, 9, "Login incorrect.")}},
    };
    for (const Case& c : cases) {
        clear_handled();
        LOGINREC* l = dblogin();
        dbsetlname(l, c.user, DBSETUSER);
        dbsetlname(l, c.password, DBSETPWD);
        EXPECT_EQ(dbopen(l, "SRV"), 0) << c.user;
        dbfreelogin(l);
        EXPECT_EQ(handled(), c.expected) << c.user;
    }
    // Two messages for each of the two failed opens. The list spans both cases although handled()
    // is cleared between them.
    EXPECT_EQ(handler_calls_made_in(), (std::vector<std::string>(4, "dbopen")));
    EXPECT_EQ(dblib::open_processes(), 0);
}

// Notices of a good login come inside dbopen with the new handle, unless
// the script reports one with no connection.
TEST_F(ConnectTest, LoginNoticesArriveInsideDbopenWithTheNewHandle) {
    sim::Login notices{"guest", "pw", "SRV", std::nullopt};
    notices.messages = {message_at(sim::Phase::Login, 5701, 10, "Changed database context to 'master'."),
                        message_at(sim::Phase::Login, 5703, 10, "Changed language setting to us_english.")};
    sim::Message sessionless = message_at(sim::Phase::Login, 10040, 5, "Reported alone.", 0, 0, sim::Origin::Library);
    // Makes this message arrive with handle 0, while the two notices before it carry the handle
    // being opened.
    sessionless.sessionless = true;
    notices.messages.push_back(sessionless);
    server_.add_login(notices);
    answer_errors(DBHANDLER_CONTINUE);  // continues only a timeout: this error fails the open
    LOGINREC* l = dblogin();
    dbsetlname(l, "guest", DBSETUSER);
    dbsetlname(l, "pw", DBSETPWD);
    EXPECT_EQ(dbopen(l, "SRV"), 0);
    EXPECT_EQ(handled(), (std::vector<HandlerCall>{
                             server_message(1, 5701, 10, "Changed database context to 'master'."),
                             server_message(1, 5703, 10, "Changed language setting to us_english."),
                             library_error(0, 10040, 5, "Reported alone."),
                         }));
    EXPECT_EQ(handler_calls_made_in(), (std::vector<std::string>(3, "dbopen")));
    EXPECT_EQ(dblib::open_processes(), 0);
    // Without the library error the login succeeds with the same notices.
    server_.add_login({"guest2", "pw", "SRV", std::nullopt, {}, {notices.messages[0], notices.messages[1]}});
    clear_handled();
    // Reuses the record and changes the user alone; the password set earlier still applies.
    dbsetlname(l, "guest2", DBSETUSER);
    const DBPROC dbproc = dbopen(l, "SRV");
    // The failed open above took handle 1.
    EXPECT_EQ(dbproc, 2);
    EXPECT_EQ(handled(), (std::vector<HandlerCall>{
                             server_message(2, 5701, 10, "Changed database context to 'master'."),
                             server_message(2, 5703, 10, "Changed language setting to us_english."),
                         }));
    dbfreelogin(l);
    dbclose(dbproc);
}

TEST_F(ConnectTest, WithoutAServerDbopenRaisesAConnectErrorWithHandleZero) {
    // Takes the server away, so that dbopen has nothing to connect to.
    sim::install(nullptr);
    LOGINREC* l = login();
    EXPECT_EQ(dbopen(l, "SRV"), 0);
    dbfreelogin(l);
    EXPECT_EQ(handled(), std::vector<HandlerCall>{library_error(0, DBERR_CONNECT, 9,
                                                                "Unable to connect: no server is available")});
    // Puts the fixture's server back. The checks before this use EXPECT, which carries on after a
    // failure; an ASSERT would leave the test without restoring it.
    sim::install(&server_);
}

// Handles are small numbers from the library's own table: never reused by
// default, reused or based at 0x8000 when a test asks.
TEST_F(ConnectTest, HandleNumberingFollowsTheFidelitySwitches) {
    struct Case {
        const char* what;
        dblib::Fidelity fidelity;
        std::vector<DBPROC> expected;  // open, open, close the first, open
    };
    dblib::Fidelity reuse;
    reuse.reuse_handles = true;
    dblib::Fidelity high;
    high.handle_base = 0x8000;
    const Case cases[] = {
        {"default", {}, {1, 2, 3}}, {"reuse", reuse, {1, 2, 1}}, {"high base", high, {0x8000, 0x8001, 0x8002}}};
    for (const Case& c : cases) {
        // Numbering must start afresh for each case. The reset comes before dbinit and
        // set_fidelity, so that both act on the new state.
        dblib::reset();
        dbinit();
        dblib::set_fidelity(c.fidelity);
        const DBPROC first = open();
        const DBPROC second = open();
        // Closing the first handle before the third open is what separates the cases: by default
        // the third is 3, with reuse it is 1 again.
        dbclose(first);
        const DBPROC third = open();
        EXPECT_EQ((std::vector<DBPROC>{first, second, third}), c.expected) << c.what;
        dbclose(second);
        dbclose(third);
    }
}

TEST_F(ConnectTest, TaskExitClosesOnlyTheCallingTasksConnectionsAndForgetsItsHandlers) {
    win16::set_current_task(2);
    dbinit();
    const DBPROC of_task2 = open();
    win16::set_current_task(1);
    const DBPROC of_task1 = open();
    // dbapi_task_exit takes no argument and acts on the current task, so task 2 must be current
    // before the call.
    win16::set_current_task(2);
    dbapi_task_exit();
    // Two connections were open; the one left belongs to task 1.
    EXPECT_EQ(dblib::open_processes(), 1);
    EXPECT_EQ(dbcmd(of_task2, "select 1"), FAIL);  // closed: a usage error, with no handler left to hear it
    EXPECT_EQ(forget_violations(), 1);
    win16::set_current_task(1);
    EXPECT_EQ(dbcmd(of_task1, "select 1"), SUCCEED);
    // Still empty after the failed dbcmd of task 2, because the exit removed that task's handlers.
    EXPECT_TRUE(handled().empty());
    dbclose(of_task1);
    // A later first use of task 2 installs its handlers again.
    win16::set_current_task(2);
    // dbmsghandle answers the handler it replaces, so null shows that the one installed before the
    // exit is gone.
    EXPECT_EQ(dbmsghandle(nullptr), nullptr);
    EXPECT_EQ(calls_named("dbapi_task_exit"),
              std::vector<std::string>{"call " + face_ + " dbapi_task_exit task 2 -> 0"});
    EXPECT_EQ(calls_named("dbinit").size(), 2u);
    EXPECT_EQ(calls_named("dbinit")[1], "call " + face_ + " dbinit task 2 -> 1");
}

TEST_F(ConnectTest, LoginRecordsTheLibraryDidNotHandOutAreRefused) {
    LOGINREC* freed = dblogin();
    dbfreelogin(freed);
    // Zeroed, aligned memory stands in for a record whose address the library did not hand out.
    alignas(8) char not_a_login[64] = {};
    LOGINREC* unknown = reinterpret_cast<LOGINREC*>(not_a_login);
    for (LOGINREC* l : {static_cast<LOGINREC*>(nullptr), freed, unknown}) {
        EXPECT_EQ(dbsetlname(l, "sa", DBSETUSER), FAIL);
        EXPECT_EQ(dbopen(l, "SRV"), 0);
        dbfreelogin(l);
    }
    // Three bad records times three calls. dbfreelogin returns nothing to check, so its refusals
    // show up only in this count and in the handler calls.
    EXPECT_EQ(forget_violations(), 9);
    EXPECT_EQ(handled().size(), 9u);
    for (const HandlerCall& c : handled()) {
        EXPECT_TRUE(c.error);
        EXPECT_EQ(c.number, DBERR_USAGE);
        EXPECT_EQ(c.dbproc, 0);
    }
    LOGINREC* l = dblogin();
    EXPECT_EQ(dbsetlname(l, nullptr, DBSETUSER), FAIL);  // only flag fields go without a value
    // A field number the library does not accept is refused even though a value is given.
    EXPECT_EQ(dbsetlname(l, "x", 5), FAIL);
    dbfreelogin(l);
    EXPECT_EQ(forget_violations(), 2);
}

#ifdef DBLIB_MSDBLIB3
TEST_F(ConnectTest, DbuseMakesTheDatabaseCurrentOrFailsWithTheServersMessage) {
    // Registered before the connection opens, with "master" as the current database and "sales" as
    // the one to switch to.
    server_.add_server({"SRV", {"master", "sales"}, "master"});
    const DBPROC dbproc = open();
    EXPECT_EQ(dbuse(dbproc, "sales"), SUCCEED);
    EXPECT_TRUE(handled().empty());
    EXPECT_EQ(dbuse(dbproc, "nowhere"), FAIL);
    ASSERT_EQ(handled().size(), 1u);
    // An unknown database is reported by the server, so the call reaches the message handler, with
    // the connection's own handle.
    EXPECT_FALSE(handled()[0].error);
    EXPECT_EQ(handled()[0].dbproc, dbproc);
    EXPECT_EQ(handler_calls_made_in(), std::vector<std::string>{"dbuse"});
    dbclose(dbproc);
}

TEST_F(ConnectTest, ConnectionInfoGivesTheVersionAndRefusesAWrongSizeWord) {
    const DBPROC dbproc = open();
    DbapiConnectionInfo info{};
    // The caller must fill in the size before the call; it is how the structure is checked, and 0
    // is refused below as a usage error.
    info.size = sizeof info;
    ASSERT_EQ(dbapi_connection_info(dbproc, &info), SUCCEED);
    EXPECT_EQ(info.major_version, 6);
    EXPECT_EQ(info.minor_version, 50);
    EXPECT_STREQ(info.server_name, "SRV");
    info.size = 0;
    EXPECT_EQ(dbapi_connection_info(dbproc, &info), FAIL);
    EXPECT_EQ(forget_violations(), 1);
    dbclose(dbproc);

    // A named server's own version.
    sim::NamedServer older{"SRV", {"master"}, "master"};
    older.version = {6, 0};
    // Added after the first connection is closed, so the second one shows the version set for this
    // server, 6.0 instead of 6.50.
    server_.add_server(older);
    const DBPROC on_older = open();
    // Must be set again, since the refused call above was made with the size at 0.
    info.size = sizeof info;
    ASSERT_EQ(dbapi_connection_info(on_older, &info), SUCCEED);
    EXPECT_EQ(info.major_version, 6);
    EXPECT_EQ(info.minor_version, 0);
    dbclose(on_older);
}
#endif

}  // namespace
