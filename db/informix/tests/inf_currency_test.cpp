// The entry makes the context's client connection current before every
// command: at most eleven SetConnect calls, message 79 and no command when
// every one is refused, no call when the connection is current already.
#include <functional>
#include <string>
#include <vector>

#include "db/informix/tests/inf_server_test.h"

namespace {

using inf_test::InfServerTest;

class InfCurrencyTest : public InfServerTest {
protected:
    void SetUp() override {
        InfServerTest::SetUp();
        version_row();
        other_ = qshost::new_context(QS_INF_ROUT);
        open("stores", other_);
        open("stores");
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
    void TearDown() override {
        send_to(other_, CMD_DISCONNECT);
        qshost::free_context(other_);
        InfServerTest::TearDown();
    }
    DriverContext* other_ = nullptr;
};

TEST_F(InfCurrencyTest, TheOtherContextsConnectionIsMadeCurrentWithinElevenCalls) {
    struct Case {
        int refusals;
        int set_connect_calls;
        int32_t return_code;
        const char* message;
        bool command_ran;
    };
    const Case cases[] = {
        {0, 1, 0, "", true},
        {10, 11, 0, "", true},
        {11, 11, 999, "The Informix SetConnect function Failed.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusals);
        // ctx_'s connection is the current one before each case.
        send(CMD_LIST_INDEX_KEYS);
        void* const current = inf_state().current_handle;
        ASSERT_EQ(current, conn().client_handle);
        esql::refuse_set_connect(c.refusals);
        const size_t from = mark();
        send_to(other_, CMD_COMMIT);
        EXPECT_EQ(+other_->return_code, c.return_code);
        EXPECT_STREQ(other_->message, c.message);
        EXPECT_EQ(+other_->sql_code, c.return_code ? -1 : 0);
        std::vector<std::string> calls = client_calls(from);
        const bool committed = !calls.empty() && calls.back() == "esql_commit_work()";
        if (committed) calls.pop_back();
        EXPECT_EQ(static_cast<int>(calls.size()), c.set_connect_calls);
        for (const std::string& call : calls) EXPECT_EQ(call.rfind("SetConnect(c1", 0), 0u) << call;
        EXPECT_EQ(committed, c.command_ran);
        EXPECT_EQ(inf_state().current_handle, c.command_ran ? conn(other_).client_handle : current);
    }
}

TEST_F(InfCurrencyTest, NoCallWhereNothingIsToBeMadeCurrent) {
    send(CMD_LIST_INDEX_KEYS);
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    DriverContext* fresh = qshost::new_context(QS_INF_ROUT);
    const Case cases[] = {
        {"the same context again", [&] { send(CMD_COMMIT); }},
        {"a record without a client connection", [&] {
             login(nullptr, fresh);
             send_to(fresh, CMD_COMMIT);
         }},
        {"the other context's CMD_NOTIFY_SQL", [&] { send_to(other_, CMD_NOTIFY_SQL); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t from = mark();
        c.run();
        for (const std::string& call : client_calls(from)) EXPECT_NE(call.rfind("SetConnect", 0), 0u) << call;
    }
    send_to(fresh, CMD_DISCONNECT);
    qshost::free_context(fresh);
}

// A new connection is the client's current one from GetConnect on, even
// when the SetConnect after it is refused: the next command of another
// context must switch back to its own.
TEST_F(InfCurrencyTest, AConnectionOpenedButRefusedAsCurrentIsStillTheClientsCurrentOne) {
    DriverContext* third = qshost::new_context(QS_INF_ROUT);
    esql::refuse_set_connect(1);
    open("stores", third);
    EXPECT_EQ(+third->return_code, 999);
    EXPECT_STREQ(third->message, "The Informix SetConnect function Failed.");
    const size_t from = mark();
    send(CMD_COMMIT);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(client_calls(from), (std::vector<std::string>{"SetConnect(c2 -> c3)", "esql_commit_work()"}));
    send_to(third, CMD_DISCONNECT);
    qshost::free_context(third);
}

// After one context's disconnect nothing is current; the other context's
// next command makes its own connection current again.
TEST_F(InfCurrencyTest, AfterOneDisconnectsTheOtherIsMadeCurrentAgain) {
    EXPECT_EQ(+ctx_->dbms_handle, 2u) << "the driver's own connections";
    size_t from = mark();
    send(CMD_DISCONNECT);
    EXPECT_EQ(client_calls(from), (std::vector<std::string>{"esql_rollback_work()", "esql_close_database()",
                                                            "esql_release_connection(c2)"}))
        << "the client's resources stay while another connection is open";
    EXPECT_EQ(inf_state().current_handle, nullptr);
    from = mark();
    send_to(other_, CMD_COMMIT);
    EXPECT_EQ(+other_->return_code, 0) << other_->message;
    EXPECT_EQ(client_calls(from), (std::vector<std::string>{"SetConnect(c1 -> c1)", "esql_commit_work()"}));
}

}  // namespace
