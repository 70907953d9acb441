// The connection through the pcdrdll stand-in: the first connect over the
// six platforms with the client's exact calls, the failure points of the
// connect, the login loop, the platform and authorization id read from the
// SQLCA, several contexts on the one database connection of the process
// (reused, refused, shared, lost), commit, rollback and the disconnect.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "db/ibmdb2/tests/ibm_server_test.h"

namespace {

using ibm_test::IbmServerTest;
using ibm_test::kConnectionTest;
using ibm_test::kDecimalCommaQuery;
using ibm_test::kPlatformAliases;

using Calls = std::vector<std::string>;

// The expected calls are compared with the journal as whole strings, so the call number, the
// quoting, the spacing and the result after the arrow must all match exactly.
const std::string kManagerStarted = "31 start_database_manager -> 0";
// -1026 is the answer of a manager that is already running. A connect goes on after it as after 0,
// so only the first connect since a reset expects kManagerStarted.
const std::string kManagerActive = "31 start_database_manager -> -1026";
const std::string kLogon = "47 upm_logon \"bob\", password given, 1, 3 -> 0";
const std::string kStop = "24 stop_using_database -> 0";
// The logon carries the user id as it was entered, the logoff the upper-case authorization id that
// the context holds once it is connected. Both refer to the same user.
const std::string kLogoff = "48 upm_logoff \"BOB\", 1 -> 0";
// This line and kEnd bracket each SQL request in the journal. A request of several client calls,
// such as descriptor setup and fetch, still has only one such pair.
const std::string kStart = "9 start QSIBM1 \"QSq1Tk0A\" -> 0";
const std::string kEnd = "8 stop -> 0";

// A negative code gives the line of a refused start-using: use("NOSUCH", -1013) ends in "->
// -1013".
std::string use(const std::string& alias, int32_t code = 0) {
    return "23 start_using_database \"" + alias + "\", use S -> " + std::to_string(code);
}

// The left side is taken by value, so the append works on a copy and the shared expectation lists
// stay unchanged.
Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The request of a COMMIT or ROLLBACK in section 0 of package 1.
Calls transaction(const std::string& call) { return {kStart, "4 " + call + " QSIBM1 s0 -> 00000 -> 0", kEnd}; }

// The connection test: the prepare's journal line shows the text when a
// database was in use to take it.
Calls connection_test(const std::string& outcome, bool text_shown = true) {
    // With no database in use the journal leaves out the text part of the prepare line. The
    // set_text line shows the text in either case, since that call needs no connection.
    const std::string text = text_shown ? ", text \"" + std::string(kConnectionTest) + "\"" : "";
    // The outcome is SQLSTATE and SQLCODE as one string: "42704 -> -204" for a connection that
    // answers, "08003 -> -1024" for one that is gone.
    return {kStart, "6 set_text \"" + std::string(kConnectionTest) + "\" -> 0",
            "4 prepare QSIBM1 s1" + text + " -> " + outcome, kEnd};
}

// The decimal-comma query of a DB2/MVS connect, through its commit.
Calls decimal_comma_query() {
    const std::string text = "\"" + std::string(kDecimalCommaQuery) + "\"";
    // There are four requests on section 2 (prepare, open, fetch of one row with one variable,
    // close) and then the commit. That makes 4 + 3 + 5 + 3 + 3 = 18 journal lines.
    return Calls{kStart, "6 set_text " + text + " -> 0", "4 prepare QSIBM1 s2, text " + text + " -> 00000 -> 0", kEnd,
                 kStart, "4 open QSIBM1 s2 -> 00000 -> 0", kEnd,
                 kStart, "3 alloc_descriptor d2, 1 variables, stmt 1 -> 0", "7 set_variable d2[0] 460/2 -> 0",
                 "4 fetch QSIBM1 s2, d2(stmt 1: 460/2), row 1 -> 00000 -> 0", kEnd,
                 kStart, "4 close QSIBM1 s2 -> 00000 -> 0", kEnd} +
           transaction("commit");
}

// Adds to the server fixture what tests with several contexts need: making and ending further
// contexts, changing a database of the client's directory, and reading the count of contexts on
// the connection.
class IbmConnectTest : public IbmServerTest {
protected:
    // A second context of the host, logged in with these fields.
    DriverContext* second_context(const char* database, const char* user = "bob") {
        // The context is only prepared, not connected, so a test can mark the journal before it
        // sends the connect. The caller owns the pointer and has to end it, as with end_context.
        DriverContext* other = qshost::new_context(QS_IBM_ROUT);
        login(nullptr, other);
        fields(database, user, "secret", other);
        return other;
    }
    void end_context(DriverContext* other) {
        // The disconnect has to come before the free: it takes a counted context out of the
        // connection count, and the last one ends the connection. The pointer is dead afterwards.
        send_to(other, CMD_DISCONNECT);
        qshost::free_context(other);
    }
    // The database of that alias, changed.
    void change_database(const char* alias, const std::function<void(sim::ClientDatabase&)>& change) {
        // The entry is copied, changed and added again under its own name. The return right after
        // the add matters, because the loop must not go on over a directory that has just been
        // changed. An alias that is not found changes nothing.
        for (const sim::ClientDatabase& d : server_.client_directory().databases) {
            if (d.name != alias) continue;
            sim::ClientDatabase changed = d;
            change(changed);
            server_.add_client_database(changed);
            return;
        }
    }
    // This is the driver's count for the whole process, not a value of one context. It rises when
    // a context connects, and the disconnect that brings it to 0 stops the database.
    int16_t count() const { return ibm_state().connection_count; }
};

TEST_F(IbmConnectTest, FirstConnectOverEachPlatform) {
    struct Case {
        uint16_t platform;
        const char* signature;
        const char* system_owner;
    };
    const Case cases[] = {
        {IBM_PLATFORM_OS2_DBM, "SQL0100", "SYSIBM"},  {IBM_PLATFORM_DB2_2, "SQL01010", "SYSIBM"},
        {IBM_PLATFORM_DB2_6000, "SQL01010", "SYSIBM"}, {IBM_PLATFORM_DB2_400, "QSQ03010", "SYSIBM"},
        {IBM_PLATFORM_DB2_MVS, "DSN03010", "SYSIBM"},  {IBM_PLATFORM_SQLDS, "ARI03020", "SYSTEM"},
    };
    bool first = true;
    for (const Case& c : cases) {
        // The platform constants start at 1 and follow the order of the alias table, so platform 1
        // is found at index 0.
        const std::string alias = kPlatformAliases[c.platform - 1];
        SCOPED_TRACE(alias);
        const bool mvs = c.platform == IBM_PLATFORM_DB2_MVS;
        // The rule has to be in place before the connect, since a DB2/MVS connect sends the
        // decimal-comma query by itself. The answer "N" leaves numeric_format empty, as on the
        // other platforms.
        if (mvs) decimal_comma_rule("N");
        login();
        fields(alias.c_str());
        // Marking after the login and the fields limits the compared calls to those of the connect
        // itself.
        const size_t from = mark();
        send(CMD_OPEN_DATABASE);
        // The unary plus hands EXPECT_EQ a copy of the value, where the bare field would be bound
        // by reference.
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_STREQ(ctx_->message, "") << "an active manager (-1026) leaves nothing behind";
        EXPECT_EQ(+ctx_->sql_code, 0);
        EXPECT_EQ(+ctx_->dbms_handle, 1u);
        EXPECT_STREQ(ctx_->user_id, "BOB") << "the authorization id of the connection";
        EXPECT_EQ(conn().platform, c.platform);
        // The signature field can fill all 8 bytes without a terminator, so its length is bounded
        // by strnlen. "SQL0100" has 7 characters and ends at its NUL, "SQL01010" uses all 8.
        EXPECT_EQ(std::string(conn().product_signature, strnlen(conn().product_signature, 8)), c.signature);
        EXPECT_STREQ(conn().system_owner, c.system_owner);
        EXPECT_STREQ(conn().numeric_format, "");
        // Comparing with the full mask requires both bits. A mere non-zero test would pass with
        // only one of them set.
        EXPECT_EQ(conn().flags & (IBM_STARTED_USING | IBM_COUNTED), IBM_STARTED_USING | IBM_COUNTED);
        const Calls connect = {first ? kManagerStarted : kManagerActive, kLogon, use(alias)};
        EXPECT_EQ(client_calls(from), mvs ? connect + decimal_comma_query() : connect);
        first = false;

        const size_t before_disconnect = mark();
        send(CMD_DISCONNECT);
        EXPECT_EQ(+ctx_->return_code, 0);
        // The database is stopped first and the user logged off after it.
        EXPECT_EQ(client_calls(before_disconnect), (Calls{kStop, kLogoff}));
        // The disconnect drops the connection record, so conn() has nothing to read until the
        // login of the next turn.
        EXPECT_EQ(+ctx_->connection, nullptr);
        EXPECT_EQ(count(), 0);
    }
    EXPECT_FALSE(cae::inventory().database_in_use);
}

// The failure points of a first connect: each ends the connect with the
// client's or the driver's text, the count unchanged and no handle.
TEST_F(IbmConnectTest, FailurePointsOfAFirstConnect) {
    // The client's text has 81 characters and is fetched with width 50. The first line holds 43,
    // and the next word would take it to 54, so the blank there becomes a CR LF pair. This gives
    // the 82 of the expected message_text line.
    const sim::Error refused_login{-30082, "Security processing failed with reason \"24\" (\"USERNAME AND/OR PASSWORD INVALID\").",
                                   0, 0, sim::Origin::Server, "08001"};
    struct Case {
        const char* what;
        std::function<void()> script;
        const char* dbparm;
        const char* database;
        int32_t return_code;
        std::string message;
        Calls calls;
        // Set where the failure must also put IBM_FATAL into fifth_arg; in the other cases
        // fifth_arg has to stay 0.
        bool fatal;
    };
    // LoginAttempts=0 keeps a refused start-using from opening the login dialog. The refused
    // manager and the communications error end the connect without that setting. The last name has
    // 20 characters, one over the limit of 19, and is refused with the driver's own code 999 after
    // the manager has started but before the logon.
    const std::vector<Case> cases = {
        {"the database manager refused",
         [&] {
             server_.add_fault({"31 start_database_manager", 1, false,
                                {-1032, "The database manager is not installed.", 0, 0, sim::Origin::Server, "57019"}});
         },
         nullptr, "DB2TWO", -1032, "The database manager is not installed.",
         {"31 start_database_manager , fault -> -1032", "1 message_text sqlcode -1032, size 2000, width 50 -> 38"},
         true},
        {"a wrong password and no login attempts",
         [&] {
             change_database("AS400DB", [&](sim::ClientDatabase& d) {
                 d.password = "other";
                 d.login_refusal = refused_login;
             });
         },
         "LoginAttempts=0", "AS400DB", -30082,
         "Security processing failed with reason \"24\"\r\n(\"USERNAME AND/OR PASSWORD INVALID\").",
         {kManagerStarted, kLogon, use("AS400DB", -30082), "1 message_text sqlcode -30082, size 2000, width 50 -> 82"},
         false},
        {"an alias not in the directory",
         [] { cae::set_message_text(-1013, "The database alias \"%1\" could not be found."); }, "LoginAttempts=0",
         "NOSUCH", -1013,
         "The database alias \"NOSUCH\" could not be found.This database is not Cataloged on your local workstation.",
         {kManagerStarted, kLogon, use("NOSUCH", -1013), "1 message_text sqlcode -1013, size 2000, width 50 -> 47"},
         false},
        {"a communications error ends the attempts at once",
         [&] {
             // The first token of the error, "0x0008", is the reason code that the driver appends
             // to the client's text. The 20 in the journal counts only the client's part,
             // "Communication error."
             change_database("DB2TWO", [](sim::ClientDatabase& d) {
                 d.sign_ons = {{-30080, "Communication error.", 0, 0, sim::Origin::Server, "08001", 0, "", {"0x0008", "SNA"}}};
             });
         },
         nullptr, "DB2TWO", -30080,
         "Communication error.This indicates a communications error.  The reason code is: 0x0008",
         {kManagerStarted, kLogon, use("DB2TWO", -30080), "1 message_text sqlcode -30080, size 2000, width 50 -> 20"},
         true},
        {"a database name longer than the client's buffer", [] {}, nullptr, "ABCDEFGHIJKLMNOPQRST", 999,
         "The database name is longer than 19 characters.", {kManagerStarted}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset makes the client start its manager anew, so a later case sees kManagerStarted
        // and not the -1026 of an active one. It has to precede the script, which sets up the
        // failure.
        cae::reset();
        c.script();
        login(c.dbparm);
        fields(c.database);
        // Both fields are cleared by hand because the context is shared by all cases: the
        // IBM_FATAL left by the first would otherwise show up in the second, which expects 0.
        ctx_->fifth_arg = 0;
        ctx_->dbms_handle = 0;
        const size_t from = mark();
        send(CMD_OPEN_DATABASE);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_EQ(ctx_->message, c.message);
        // sql_code only says that there was an error. The client's or the driver's number is in
        // return_code.
        EXPECT_EQ(+ctx_->sql_code, -1);
        EXPECT_EQ(+ctx_->fifth_arg, c.fatal ? IBM_FATAL : 0u);
        EXPECT_EQ(+ctx_->dbms_handle, 0u);
        EXPECT_EQ(count(), 0);
        // The authorization id replaces the user id only after a successful sign-on, so a failed
        // connect keeps what was entered.
        EXPECT_STREQ(ctx_->user_id, "bob");
        EXPECT_EQ(client_calls(from), c.calls);
        EXPECT_TRUE(win16::message_boxes().empty()) << "no attempt is left to ask for";
        const size_t before_disconnect = mark();
        send(CMD_DISCONNECT);
        EXPECT_EQ(client_calls(before_disconnect), Calls{}) << "nothing was connected";
    }
}

TEST_F(IbmConnectTest, ADatabaseThatNeedsARestartIsRestartedAndUsed) {
    // The list holds one error for the next sign-on. The first start-using takes the -1015, and
    // the second, after the restart, finds the list used up and succeeds.
    change_database("AIXDB", [](sim::ClientDatabase& d) { d.sign_ons = {{-1015, "", 0, 0, sim::Origin::Server, "55025"}}; });
    login();
    fields("AIXDB");
    send(CMD_OPEN_DATABASE);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(+ctx_->dbms_handle, 1u);
    EXPECT_EQ(conn().platform, IBM_PLATFORM_DB2_6000);
    // The driver repeats only the start-using after the restart. There is no second logon, and the
    // user is not asked.
    EXPECT_EQ(client_calls(), (Calls{kManagerStarted, kLogon, use("AIXDB", -1015), "29 restart_database \"AIXDB\" -> 0",
                                     use("AIXDB")}));
}

// The UPM logon's answer is not read: a refused logon goes on to the
// start-using, which the client answers by the credentials it was handed.
TEST_F(IbmConnectTest, TheUpmLogonsAnswerIsNotRead) {
    server_.add_fault({"47 upm_logon", 1, false, {-1, "", 0, 0, sim::Origin::Server, ""}});
    login();
    fields("DB2TWO");
    send(CMD_OPEN_DATABASE);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(+ctx_->dbms_handle, 1u);
    EXPECT_EQ(client_calls(), (Calls{kManagerStarted, "47 upm_logon \"bob\", password given, 1, 3, fault -> -1",
                                     use("DB2TWO")}));
}

// After a failed attempt the user is asked again, in a stop box and the
// login dialog; a cancelled dialog ends the connect with no status change.
// Incomplete fields, or a CMD_CONNECT asking for it, show the dialog first.
TEST_F(IbmConnectTest, TheLoginLoopAsksAgainUntilTheUserCancels) {
    change_database("DB2TWO", [](sim::ClientDatabase& d) {
        // This refusal answers only a password that does not match. The other two cases go to the
        // dialog before any logon and never meet it.
        d.login_refusal = sim::Error{-30082, "Bad password.", 0, 0, sim::Origin::Server, "08001"};
    });
    struct Case {
        const char* what;
        const char* password;
        uint16_t command;
        // Goes into the mode of the request. The value 4 makes CMD_CONNECT show the dialog
        // although all fields are filled.
        uint16_t mode;
        Calls calls;
        std::vector<std::string> boxes;
    };
    // The login dialog lists the six aliases of the directory.
    Calls dialog = {"25 open_directory_scan drive 0 -> 0"};
    // This is the insert overload with a count and a value: six equal lines, one for each alias,
    // as the journal does not print the entry's name.
    dialog.insert(dialog.end(), 6, "26 next_directory_entry scan 1 -> 0");
    dialog.push_back("27 close_directory_scan scan 1 -> 0");
    // The calls are taken by value and returned with the directory scan at their end. The list
    // itself is captured by reference, so it must be complete before the cases are built.
    auto then_dialog = [&dialog](Calls calls) {
        calls.insert(calls.end(), dialog.begin(), dialog.end());
        return calls;
    };
    const std::vector<Case> cases = {
        {"a refused attempt", "wrong", CMD_OPEN_DATABASE, 0,
         then_dialog({kManagerStarted, "47 upm_logon \"bob\", password given, 1, 3 -> 0", use("DB2TWO", -30082),
                      "1 message_text sqlcode -30082, size 2000, width 50 -> 13"}),
         {"Bad password."}},
        {"no password", "", CMD_OPEN_DATABASE, 0, then_dialog({kManagerStarted}), {}},
        {"CMD_CONNECT asking for the dialog", "secret", CMD_CONNECT, 4, then_dialog({kManagerStarted}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cae::reset();
        // Boxes of earlier turns may still be in the record, so only those from this index on
        // belong to the case.
        const size_t boxes_before = win16::message_boxes().size();
        login();
        fields("DB2TWO", "bob", c.password);
        ConnectRequest request{};
        request.mode = c.mode;
        const HWND parent = win16::create_dialog_window();
        request.parent_window = parent;
        // The context holds just the 32-bit form of the pointer, so the request has to stay alive
        // until the command has returned.
        ctx_->first_arg = u32_from_ptr(&request);
        const size_t from = mark();
        send(c.command);
        // A cancelled dialog looks like success in return_code and message. What tells it from a
        // connection is the handle, which stays 0.
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_STREQ(ctx_->message, "");
        EXPECT_EQ(+ctx_->dbms_handle, 0u);
        EXPECT_EQ(count(), 0);
        EXPECT_EQ(client_calls(from), c.calls);
        std::vector<std::string> boxes;
        for (size_t i = boxes_before; i < win16::message_boxes().size(); ++i) {
            const win16::MessageBoxRecord& box = win16::message_boxes()[i];
            boxes.push_back(box.text);
            EXPECT_EQ(box.style, static_cast<UINT>(MB_TASKMODAL | MB_ICONSTOP));
            // With CMD_OPEN_DATABASE the box has no owner, even though first_arg points to a
            // request with a parent window. The parent counts only for CMD_CONNECT.
            EXPECT_EQ(box.owner, c.command == CMD_CONNECT ? parent : 0);
        }
        EXPECT_EQ(boxes, c.boxes);
        send(CMD_DISCONNECT);
    }
}

// There is no login() here, so the context has no connection record when the command arrives. The
// DBParm is therefore put straight into the context, for the command to read.
TEST_F(IbmConnectTest, TheConnectCommandMakesTheRecordItLacksAndConnects) {
    set(&ctx_->dbparm, "LoginAttempts=0");
    fields("DB2TWO");
    ConnectRequest request{};
    ctx_->first_arg = u32_from_ptr(&request);
    // The repository step after a connect has tests of its own.
    ctx_->catalog_off = 1;
    send(CMD_CONNECT);
    EXPECT_EQ(+ctx_->return_code, 0);
    // This must be an ASSERT, since the checks through conn() below would read a record that does
    // not exist.
    ASSERT_NE(+ctx_->connection, nullptr);
    // The 0 comes from the DBParm text, which shows that the new record was filled from it before
    // the connect.
    EXPECT_EQ(conn().login_attempts, 0);
    EXPECT_EQ(+ctx_->dbms_handle, 1u);
    EXPECT_EQ(client_calls(), (Calls{kManagerStarted, kLogon, use("DB2TWO")}));
}

// A CMD_CONNECT that could not make its record has nothing to connect: it
// says so instead of answering success.
TEST_F(IbmConnectTest, TheConnectCommandWithoutMemoryForItsRecordFails) {
    fields("DB2TWO");
    ConnectRequest request{};
    AllocationFailureCase connect_case;
    connect_case.what = "CMD_CONNECT";
    // The arguments are set anew for each try, as the command may be sent more than once. The
    // lambda refers to the local request, which outlives the run at the end of this test.
    connect_case.send = [&] {
        ctx_->first_arg = u32_from_ptr(&request);
        ctx_->catalog_off = 1;
        send(CMD_CONNECT);
    };
    connect_case.give_back = [this] { send(CMD_DISCONNECT); };
    connect_case.outcome = {STATUS_MESSAGE, "Not logged in: there is no connection record to connect."};
    // A try has succeeded only when both the record and the handle are there. The record alone
    // does not show that the connect went through.
    connect_case.ran_through = [](const DriverContext* ctx) { return ctx->connection && ctx->dbms_handle == 1; };
    run_until_memory_suffices(connect_case);
}

TEST_F(IbmConnectTest, ThePlatformComesFromTheSignatureAndTheFifthToken) {
    struct Case {
        // All 8 bytes count, including the last. "SQL0100" with a NUL there is OS/2 DBM, while a
        // blank or "0" in that place leads to DB2/2 when there is no fifth token.
        const char* signature;  // 8 bytes
        std::string errmc;
        uint16_t platform;
    };
    // 0xFF separates the tokens, so this text holds four: "DB", an empty one, "USER" and an empty
    // one. One more separator starts the fifth token.
    const std::string four = "DB\xFF\xFFUSER\xFF";
    // After an SQL signature an empty fifth token means OS/2 DBM but a missing one DB2/2. Its
    // first letter is skipped, case is ignored, and "DB2/60" is too short for DB2/6000. Other
    // signatures decide alone: "qsq03010" stays DB2/400 despite a DB2/6000 token. An unknown
    // signature falls back to DB2/2.
    const std::vector<Case> cases = {
        {"SQL0100\0", four, IBM_PLATFORM_OS2_DBM},
        {"sql0100\0", four, IBM_PLATFORM_OS2_DBM},
        {"SQL01000", four, IBM_PLATFORM_DB2_2},
        {"SQL0100 ", four, IBM_PLATFORM_DB2_2},
        {"SQL01010", four + "\xFF", IBM_PLATFORM_OS2_DBM},
        {"SQL01010", four + "\xFF" "QOS/2 DBM", IBM_PLATFORM_OS2_DBM},
        {"SQL01010", four + "\xFF" "QDB2/2", IBM_PLATFORM_DB2_2},
        {"SQL01010", four + "\xFF" "qdb2/6000 AIX", IBM_PLATFORM_DB2_6000},
        {"SQL01010", four + "\xFF" "QDB2/60", IBM_PLATFORM_DB2_2},
        {"SQL01010", four + "\xFF" "QAS", IBM_PLATFORM_DB2_2},
        {"DSN03010", "", IBM_PLATFORM_DB2_MVS},
        {"qsq03010", four + "\xFF" "QDB2/6000", IBM_PLATFORM_DB2_400},
        {"ARI03020", "", IBM_PLATFORM_SQLDS},
        {"SQX01000", "", IBM_PLATFORM_DB2_6000},
        {"XYZ00000", "", IBM_PLATFORM_DB2_2},
    };
    for (const Case& c : cases) {
        // The length is given because a signature may contain a NUL, at which a plain conversion
        // to a string would stop.
        SCOPED_TRACE(std::string(c.signature, 8) + " " + c.errmc);
        char signature[8];
        // Exactly 8 bytes are copied, without a terminator, so the detection has to work from
        // fixed lengths. The token text is likewise passed with its length.
        std::memcpy(signature, c.signature, 8);
        char errmc[70] = {};
        c.errmc.copy(errmc, sizeof errmc);
        EXPECT_EQ(ibm_detect_platform(signature, errmc, static_cast<int>(c.errmc.size())), c.platform);
    }
}

// The third token of the sign-on's SQLERRMC replaces the user id: cut at a
// blank, a separator or 8 characters, and only when the text goes on after
// its second separator.
TEST_F(IbmConnectTest, TheAuthorizationIdReplacesTheUserId) {
    // "LONGNAME9" has 9 characters and loses the last. {"DB2TWO", "x"} has only one separator, and
    // {"DB2TWO", "x", ""} has two but nothing after the second, so both leave "bob" in place.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"DB2TWO", "", "JOE", "", "QDB2/2"}, "JOE"},
        {{"DB2TWO", "", "LONGNAME9", ""}, "LONGNAME"},
        {{"DB2TWO", "", "JOE SMITH"}, "JOE"},
        {{"DB2TWO", "x"}, "bob"},
        {{"DB2TWO", "x", ""}, "bob"},
    };
    for (const auto& [tokens, user] : cases) {
        SCOPED_TRACE(user);
        change_database("DB2TWO", [&](sim::ClientDatabase& d) { d.tokens = tokens; });
        login();
        // The connect of the previous turn may have overwritten the user id, for example with
        // "JOE". The fields put "bob" back, without which the last two cases would prove nothing.
        fields("DB2TWO");
        send(CMD_OPEN_DATABASE);
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_STREQ(ctx_->user_id, user);
        send(CMD_DISCONNECT);
    }
}

TEST_F(IbmConnectTest, TheDecimalCommaTestOfDb2Mvs) {
    struct Case {
        const char* what;
        const char* dbparm;
        std::function<void()> script;
        const char* numeric_format;
        Calls calls;
    };
    const std::string text = "\"" + std::string(kDecimalCommaQuery) + "\"";
    // The format becomes "%s,%s" only on the answer "Y". A NumericFormat in the DBParm is kept and
    // the query is not sent at all. A refused query ends after its prepare, with no open and no
    // commit, and leaves the format empty.
    const std::vector<Case> cases = {
        {"bound with the comma", nullptr, [this] { decimal_comma_rule("Y"); }, "%s,%s", decimal_comma_query()},
        {"bound with the point", nullptr, [this] { decimal_comma_rule("N"); }, "", decimal_comma_query()},
        {"a format of the DBParm", "NumericFormat='%s.%s'", [] {}, "%s.%s", {}},
        {"the query refused",
         nullptr,
         [this] {
             sim::Rule rule;
             rule.match.text = kDecimalCommaQuery;
             rule.reply.parse_error = sim::Error{-551, "", 0, 0, sim::Origin::Server, "42501"};
             // The refusal serves one prepare and is then used up.
             rule.uses = 1;
             server_.add_rule(rule);
         },
         "",
         {kStart, "6 set_text " + text + " -> 0", "4 prepare QSIBM1 s2, text " + text + " -> 42501 -> -551", kEnd}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.script();
        login(c.dbparm);
        fields("MVSDB");
        const size_t from = mark();
        send(CMD_OPEN_DATABASE);
        EXPECT_EQ(+ctx_->return_code, 0) << "the test reports nothing";
        EXPECT_STREQ(conn().numeric_format, c.numeric_format);
        const Calls calls = client_calls(from);
        // The next line steps over three entries, which would run past the end of a shorter list.
        ASSERT_GE(calls.size(), 3u);
        // The skipped entries are the manager, the logon and the start-using. The first of them
        // differs between the turns, as only the first connect finds the manager stopped.
        EXPECT_EQ(Calls(calls.begin() + 3, calls.end()), c.calls);
        send(CMD_DISCONNECT);
    }
}

// The client has one database connection for the process: a later context
// uses it only when it asks for the same database and user, and learns the
// same server; any other request is refused, as it cannot be served.
TEST_F(IbmConnectTest, ASecondContextReusesTheConnectionOnlyForItsDatabaseAndUser) {
    const std::string other_connection =
        "The database connection of this application is open to another database or for another user.";
    login();
    fields("DB2TWO");
    send(CMD_OPEN_DATABASE);
    ASSERT_EQ(+ctx_->return_code, 0);
    struct Case {
        const char* database;
        const char* user;
        bool reused;
    };
    // Case is ignored for both names. An empty name does not mean "whatever is open": it is
    // refused like a different one, and no dialog is shown for it.
    const Case cases[] = {
        {"DB2TWO", "bob", true}, {"db2two", "BOB", true}, {"MVSDB", "bob", false},
        {"DB2TWO", "eve", false}, {"DB2TWO", "", false},  {"", "bob", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.database) + "/" + c.user);
        // The driver tests an open connection with a prepare before it reuses it. A -204 still
        // comes from a server that answers, so the connection counts as alive.
        connection_test_rule(-204);
        DriverContext* other = second_context(c.database, c.user);
        const size_t from = mark();
        send_to(other, CMD_OPEN_DATABASE);
        // The test also runs for a request that is then refused: the comparison of database and
        // user alone does not spare it.
        EXPECT_EQ(client_calls(from), connection_test("42704 -> -204")) << "no second start-using";
        EXPECT_EQ(+other->return_code, c.reused ? 0 : 999);
        EXPECT_EQ(other->message, c.reused ? "" : other_connection);
        EXPECT_EQ(+other->dbms_handle, c.reused ? 2u : 0u);
        EXPECT_EQ(conn(other).platform, c.reused ? IBM_PLATFORM_DB2_2 : 0);
        EXPECT_STREQ(conn(other).system_owner, c.reused ? "SYSIBM" : "");
        // A reusing context takes over the authorization id of the connection, while a refused one
        // keeps the user it asked for.
        EXPECT_STREQ(other->user_id, c.reused ? "BOB" : c.user);
        EXPECT_EQ(count(), c.reused ? 2 : 1);
        const size_t before_end = mark();
        end_context(other);
        EXPECT_EQ(client_calls(before_end), Calls{}) << "the first context still counts on the connection";
        // A refused context was never counted, so its disconnect must not lower the count.
        // Otherwise the first context would lose its connection here.
        EXPECT_EQ(count(), 1);
    }
}

// A context reusing a DB2/MVS connection learns the decimal comma that the
// connection's own test found and does not ask again: the question ends with
// a commit of the one unit of work that the other contexts have open.
TEST_F(IbmConnectTest, AReusedDb2MvsConnectionKeepsItsDecimalCommaAndItsOpenWork) {
    const std::pair<const char*, const char*> cases[] = {{"Y", "%s,%s"}, {"N", ""}};
    for (const auto& [comma, numeric_format] : cases) {
        SCOPED_TRACE(comma);
        decimal_comma_rule(comma);
        login();
        fields("MVSDB");
        send(CMD_OPEN_DATABASE);
        ASSERT_STREQ(conn().numeric_format, numeric_format);
        connection_test_rule(-204);
        DriverContext* other = second_context("MVSDB");
        const size_t from = mark();
        send_to(other, CMD_OPEN_DATABASE);
        EXPECT_EQ(+other->return_code, 0);
        // The answer "N" is kept as well. The empty format it leaves must not be taken for a
        // question not yet asked, or the query and its commit would run again.
        EXPECT_EQ(client_calls(from), connection_test("42704 -> -204")) << "no commit";
        EXPECT_EQ(conn(other).platform, IBM_PLATFORM_DB2_MVS);
        EXPECT_STREQ(conn(other).numeric_format, numeric_format);
        end_context(other);
        // This is the last context of the turn, so the connection really ends and the next turn
        // asks the query again under its own rule.
        send(CMD_DISCONNECT);
    }
}

// The database connection stays while any context counts on it: the first
// context's disconnect leaves it to the second, whose work and commit go on
// and whose disconnect, the last, ends it.
TEST_F(IbmConnectTest, TheFirstContextsDisconnectLeavesTheConnectionToTheOthers) {
    login();
    fields("DB2TWO");
    send(CMD_OPEN_DATABASE);
    connection_test_rule(-204);
    DriverContext* other = second_context("DB2TWO");
    send_to(other, CMD_OPEN_DATABASE);
    ASSERT_EQ(+other->return_code, 0);

    size_t from = mark();
    send(CMD_DISCONNECT);
    EXPECT_EQ(client_calls(from), Calls{});
    EXPECT_TRUE(cae::inventory().database_in_use);
    from = mark();
    // The connection does not belong to the context that made it: the second one goes on working
    // after the first has gone.
    send_to(other, CMD_COMMIT);
    EXPECT_EQ(+other->return_code, 0);
    EXPECT_EQ(client_calls(from), transaction("commit"));

    // A context connecting now still finds the connection.
    connection_test_rule(-204);
    DriverContext* third = second_context("DB2TWO");
    send_to(third, CMD_OPEN_DATABASE);
    EXPECT_EQ(+third->return_code, 0);
    // The handle is the count at the time of the connect, not a unique number. Here the second
    // context already holds a 2, given when the first was still connected.
    EXPECT_EQ(+third->dbms_handle, 2u);
    end_context(third);

    from = mark();
    end_context(other);
    EXPECT_EQ(client_calls(from), (Calls{kStop, kLogoff}));
    EXPECT_FALSE(cae::inventory().database_in_use);
    EXPECT_EQ(count(), 0);
}

// A context is counted once however often it connects, and one that never
// connected takes nothing from the count at its disconnect: the count says
// when the last context lets the connection go.
TEST_F(IbmConnectTest, EachContextIsCountedOnce) {
    login();
    fields("DB2TWO");
    send(CMD_OPEN_DATABASE);
    connection_test_rule(-204);
    size_t from = mark();
    // The context is connected already, so the repeated command only tests the connection and
    // keeps handle 1.
    send(CMD_OPEN_DATABASE);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(client_calls(from), connection_test("42704 -> -204"));
    EXPECT_EQ(+ctx_->dbms_handle, 1u);
    EXPECT_EQ(count(), 1);

    DriverContext* never = second_context("DB2TWO");
    from = mark();
    // If this disconnect lowered the count, it would reach 0 and stop the database under the first
    // context.
    end_context(never);
    EXPECT_EQ(client_calls(from), Calls{});
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(cae::inventory().database_in_use);

    from = mark();
    send(CMD_DISCONNECT);
    EXPECT_EQ(client_calls(from), (Calls{kStop, kLogoff}));
    EXPECT_EQ(count(), 0);
}

// A connection lost under the driver (-1024 to the test) is made again,
// without starting the database manager.
TEST_F(IbmConnectTest, ALostConnectionIsMadeAgain) {
    login();
    fields("DB2TWO");
    send(CMD_OPEN_DATABASE);
    CaeSqlca sqlca{};
    // The call goes to the client directly, past the driver, whose count stays at 1. The next
    // connect therefore takes the path of reuse and learns of the loss only from its test.
    cae_stop_using_database(&sqlca);
    DriverContext* other = second_context("DB2TWO");
    const size_t from = mark();
    send_to(other, CMD_OPEN_DATABASE);
    EXPECT_EQ(+other->return_code, 0);
    // The first context still counts although its connection was lost, hence handle 2.
    EXPECT_EQ(+other->dbms_handle, 2u);
    EXPECT_EQ(client_calls(from), connection_test("08003 -> -1024", false) + Calls({kLogon, use("DB2TWO")}));
    // The context that made the connection again carries the flag, although it was not the first
    // one to connect.
    EXPECT_EQ(conn(other).flags & IBM_STARTED_USING, IBM_STARTED_USING);
    end_context(other);
}

// A second transaction object's record counts on the connection without a
// request, commits nothing (it closes its cursor) and rolls back the one
// unit of work.
TEST_F(IbmConnectTest, ASharedRecordConnectsAndCommitsNothing) {
    login("StaticBind='yes'");
    fields("MVSDB");
    decimal_comma_rule("Y");
    send(CMD_OPEN_DATABASE);
    DriverContext* sharer = qshost::new_context(QS_IBM_ROUT);
    // Here first_arg names the context whose connection is to be shared. The command has to come
    // before the sharer's own connect.
    sharer->first_arg = u32_from_ptr(ctx_);
    send_to(sharer, CMD_SHARE_CONNECTION);
    size_t from = mark();
    send_to(sharer, CMD_OPEN_DATABASE);
    EXPECT_EQ(+sharer->return_code, 0);
    EXPECT_EQ(+sharer->dbms_handle, 2u);
    EXPECT_EQ(conn(sharer).platform, IBM_PLATFORM_DB2_MVS);
    EXPECT_STREQ(conn(sharer).numeric_format, "%s,%s");
    send_to(sharer, CMD_COMMIT);
    // The mark was set before the sharer's connect, so this covers both commands: neither the
    // connect nor the commit reached the client.
    EXPECT_EQ(client_calls(from), Calls{});
    send_to(sharer, CMD_ROLLBACK);
    // The mark has not moved, so the three lines of the rollback are all that the sharer has sent
    // so far.
    EXPECT_EQ(client_calls(from), transaction("rollback"));
    from = mark();
    send_to(sharer, CMD_DISCONNECT);
    send(CMD_DISCONNECT);
    // The sharer's disconnect adds nothing to the list. The stop and the logoff come from the
    // disconnect of the first context, the last to leave.
    EXPECT_EQ(client_calls(from), (Calls{kStop, kLogoff}));
    qshost::free_context(sharer);
}

TEST_F(IbmConnectTest, CommitRollbackAndRowsAffected) {
    login();
    fields("DB2TWO");
    send(CMD_OPEN_DATABASE);
    struct Case {
        uint16_t command;
        const char* call;
        const char* fault;
    };
    const Case cases[] = {{CMD_COMMIT, "commit", "4 commit"}, {CMD_ROLLBACK, "rollback", "4 rollback"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        size_t from = mark();
        send(c.command);
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_EQ(client_calls(from), transaction(c.call));
        // The fault is added after the successful call and serves once, so each command is seen to
        // succeed and then to fail on the same connection.
        server_.add_fault({c.fault, 1, false, {-911, "The current unit of work was rolled back.", 0, 0,
                                               sim::Origin::Server, "40001"}});
        send(c.command);
        EXPECT_EQ(+ctx_->return_code, -911);
        EXPECT_EQ(+ctx_->sql_code, -1);
        EXPECT_STREQ(ctx_->message, "The current unit of work was rolled back.");
    }
    // The rows of the last statement of the process, kept across commands.
    ibm_sqlca().sqlerrd[2] = 7;
    send(CMD_ROWS_AFFECTED);
    EXPECT_EQ(+ctx_->result, 7u);
}

TEST_F(IbmConnectTest, TheLastDisconnect) {
    struct Case {
        const char* what;
        const char* dbparm;
        int32_t stop_error;  // 0: none
        int32_t return_code;
        Calls calls;
    };
    // A -1064 from the stop counts as success and the logoff still follows. A -902 is reported and
    // the logoff left out, but the record and the count are released all the same. UPMLogon='no'
    // drops both the logon and the logoff.
    const std::vector<Case> cases = {
        {"without UPM", "UPMLogon='no'", 0, 0, {kStop}},
        {"a stop answering -1064", nullptr, -1064, 0, {"24 stop_using_database , fault -> -1064", kLogoff}},
        {"a stop refused", nullptr, -902, -902, {"24 stop_using_database , fault -> -902",
                                                  "1 message_text sqlcode -902, size 2000, width 50 -> 13"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cae::reset();
        // Without UPM the client has no user to check.
        change_database("DB2TWO", [](sim::ClientDatabase& d) { d.user.clear(); });
        login(c.dbparm);
        fields("DB2TWO");
        send(CMD_OPEN_DATABASE);
        ASSERT_EQ(+ctx_->dbms_handle, 1u);
        // The fault is added only after the connect, so it meets the stop of the disconnect below.
        if (c.stop_error)
            server_.add_fault({"24 stop_using_database", 1, false,
                               {c.stop_error, "System error.", 0, 0, sim::Origin::Server, "58005"}});
        const size_t from = mark();
        send(CMD_DISCONNECT);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_EQ(client_calls(from), c.calls);
        EXPECT_EQ(+ctx_->connection, nullptr);
        EXPECT_EQ(count(), 0);
    }
}

// The Catalog Database dialog may run only when the PATH of the environment
// names the library dbdrqlib, looked for at the first connection.
TEST_F(IbmConnectTest, TheCatalogingFlagFollowsThePath) {
    // The value is copied into a string because the pointer from getenv may no longer be valid
    // after setenv. The copy is put back at the end for the tests that follow.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The name is looked for anywhere in the text and without regard to case: "/opt/DBDRQLIB/bin"
    // allows the dialog, while "dbdrqli", one letter short, refuses it.
    const std::pair<const char*, uint16_t> cases[] = {
        {"/usr/bin:/opt/DBDRQLIB/bin", 0}, {"/usr/bin:/opt/dbdrqli", 1}, {"dbdrqlib", 0}, {"/usr/bin", 1}};
    for (const auto& [value, refused] : cases) {
        SCOPED_TRACE(value);
        setenv("PATH", value, 1);
        login();
        fields("DB2TWO");
        send(CMD_OPEN_DATABASE);
        EXPECT_EQ(ibm_state().cataloging_refused, refused);
        // Ending the only connection makes the next turn's connect a first one again, which looks
        // at the changed PATH.
        send(CMD_DISCONNECT);
    }
    setenv("PATH", path.c_str(), 1);
}

}  // namespace
