// Connections: the login block, the current connection and its switches,
// releases, and what an operation without a connection answers.
#include "platform/esql/tests/esql_test_support.h"

namespace esql_test {
namespace {

using ConnectTest = EsqlTest;

// Both the host and the service reach the log as given, and an absent host is logged as an empty
// string. The reset at the top of each pass is what lets every row expect exactly one login, and
// an open count of 1 or 0 instead of a running total.
TEST_F(ConnectTest, LoginBlockFieldsDecideTheLogin) {
    struct Case {
        const char* what;
        const char* host;
        const char* user;
        const char* password;
        bool accepted;
    };
    // The accepted and refused rows differ in one field at a time. "INFORMIX" passes while
    // "Secret" fails, so case counts for the password but not for the user. Both spellings contain
    // "ecret", the fragment the journal search at the end looks for.
    const Case cases[] = {
        {"named host", "ol_host", "informix", "secret", true},
        {"absent host takes the first server", nullptr, "informix", "secret", true},
        {"user in another case", "ol_host", "INFORMIX", "secret", true},
        {"wrong password", "ol_host", "informix", "Secret", false},
        {"absent password", "ol_host", "informix", nullptr, false},
        {"absent user", "ol_host", nullptr, "secret", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        esql::reset();
        const EsqlLoginBlock block = login_block(c.host, c.user, c.password, "sqlexec");
        void* handle = GetConnect(&block);
        EXPECT_EQ(handle != nullptr, c.accepted);
        ASSERT_EQ(esql::logins_seen().size(), 1u);
        const esql::LoginSeen& seen = esql::logins_seen().front();
        EXPECT_EQ(seen.host, c.host ? c.host : "");
        EXPECT_EQ(seen.password_given, c.password != nullptr);
        EXPECT_EQ(seen.service, "sqlexec");
        // The log keeps the block byte for byte, so the block must stay unmodified between
        // GetConnect and this comparison.
        EXPECT_EQ(seen.raw, std::string(reinterpret_cast<const char*>(&block), sizeof block));
        EXPECT_EQ(esql::inventory().open_connections, c.accepted ? 1 : 0);
    }
    // No entry of the journal, the library's or the server's, shows a password.
    for (const auto& e : server_.journal()) EXPECT_EQ(e.detail.find("ecret"), std::string::npos) << e.detail;
}

TEST_F(ConnectTest, NineteenByteFieldsNeedNoTerminator) {
    sim::Login login{"u234567890123456789", "p234567890123456789", "*", std::nullopt};
    server_.add_login(login);
    EsqlLoginBlock block = login_block("ol_host", login.user.c_str(), login.password.c_str());
    // If the helper shortened the name, the login below would no longer exercise a completely full
    // field, so the length is checked first.
    ASSERT_EQ(block.user_length, 19);
    EXPECT_NE(GetConnect(&block), nullptr);
    EXPECT_EQ(esql::logins_seen().back().user, login.user);
}

TEST_F(ConnectTest, SetConnectAnswersThePreviousHandle) {
    void* first = connect();
    void* second = connect();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each connect() makes its new handle current, so the second handle is the one displaced here.
    EXPECT_EQ(SetConnect(first), second);
    EXPECT_EQ(SetConnect(second), first);
    EXPECT_EQ(SetConnect(second), second);

    // After a release nothing is current: the next switch answers its own handle.
    esql_release_connection(second);
    EXPECT_EQ(esql::inventory().open_connections, 1);
    EXPECT_EQ(SetConnect(first), first);

    // A released handle and a null one both answer null and record one violation each. Neither
    // disturbs the current connection, as the last switch shows by answering first.
    EXPECT_EQ(SetConnect(second), nullptr);
    EXPECT_EQ(SetConnect(nullptr), nullptr);
    EXPECT_EQ(take_violations().size(), 2u);
    EXPECT_EQ(SetConnect(first), first);
}

TEST_F(ConnectTest, ScriptedRefusalsOfSetConnect) {
    struct Case {
        int refusals;
        int calls_until_answer;  // the driver's loop tries at most 11 times
    };
    // With 10 refusals the 11th call still answers, the last one the driver makes. With 11 the
    // answer comes on the 12th, one too late for it. The cap of 12 in the loop keeps the test
    // finite.
    for (const Case c : {Case{0, 1}, Case{10, 11}, Case{11, 12}}) {
        SCOPED_TRACE(c.refusals);
        esql::reset();
        void* handle = connect();
        esql::refuse_set_connect(c.refusals);
        int made = 0;
        void* answer = nullptr;
        while (!answer && made < 12) answer = (++made, SetConnect(handle));
        EXPECT_EQ(made, c.calls_until_answer);
        // The handle is already current, so the previous handle it answers is itself.
        EXPECT_EQ(answer, handle);
    }
}

TEST_F(ConnectTest, ReleasesCloseTheConnection) {
    void* first = connect();
    void* second = connect();
    esql_release_memory(nullptr, ESQL_MEMORY_CONNECTION);  // closes the current one, the second
    EXPECT_EQ(esql::inventory().open_connections, 1);
    EXPECT_EQ(SetConnect(second), nullptr);
    // Drops the violation left by switching to the closed handle, so that the count below covers
    // only the second release of first.
    take_violations();
    esql_release_connection(first);
    EXPECT_EQ(esql::inventory().open_connections, 0);
    esql_release_connection(first);
    EXPECT_EQ(take_violations().size(), 1u);

    // The server saw both logons and both logoffs.
    int logoffs = 0;
    for (const auto& e : server_.journal()) logoffs += e.kind == sim::JournalEntry::Kind::Logoff;
    EXPECT_EQ(logoffs, 2);
}

TEST_F(ConnectTest, ConnectionLimit) {
    esql::Fidelity limited;
    // One connection fills the limit, so the second attempt gets null, and releasing the first
    // makes room again.
    limited.connection_limit = 1;
    esql::set_fidelity(limited);
    void* first = connect();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(connect(), nullptr);
    esql_release_connection(first);
    EXPECT_NE(connect(), nullptr);
}

TEST_F(ConnectTest, ConnectionRoutinesLeaveTheSqlcaAlone) {
    void* handle = connect();
    // These values are planted by hand. A routine that reset or refilled the SQLCA would overwrite
    // them.
    esql_sqlca.sqlcode = -255;
    esql_sqlca.sqlwarn[1] = 'W';
    SetConnect(handle);
    connect();
    EXPECT_EQ(esql_sqlca.sqlcode, -255);
    EXPECT_EQ(esql_sqlca.sqlwarn[1], 'W');
}

// Covers both ways to have no connection: none was ever made, and the only one was released. Each
// refused operation also counts as one violation.
TEST_F(ConnectTest, OperationsWithoutConnectionFail) {
    esql_prepare("s", "select 1 from t");
    EXPECT_EQ(esql_sqlca.sqlcode, ESQL_ERR_NO_CONNECTION);
    void* handle = connect();
    esql_release_connection(handle);
    esql_begin_work();
    EXPECT_EQ(esql_sqlca.sqlcode, ESQL_ERR_NO_CONNECTION);
    EXPECT_EQ(take_violations().size(), 2u);
}

}  // namespace
}  // namespace esql_test
