// The asynchronous execution on the virtual clock: a reply ready after some
// polls, the DbGetTime deadline (also across the wrap of the tick count),
// Ctrl+C, a host cancel that re-enters the entry from the message loop, a
// failing cancel, a pump without a timer and the application's quit.
#include <algorithm>
#include <string>
#include <vector>

#include "db/common/commands.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_driver.h"
#include "db/mssql/tests/mss_server_test.h"
#include "platform/win16/win16_control.h"

namespace {

using namespace mss_test;

constexpr UINT kHostCancel = WM_USER + 1;
DriverContext* cancelled_context = nullptr;

// The host's window: its message cancels the statement through the entry,
// as the host does from inside the driver's message loop.
LRESULT host_window(HWND, UINT message, WPARAM, LPARAM) {
    if (message == kHostCancel) {
        cancelled_context->command = CMD_CANCEL;
        QS_MSS_ROUT(cancelled_context);
    }
    return 0;
}

class MssWaitTest : public MssServerTest {
protected:
    void TearDown() override {
        send(CMD_DISCONNECT);
        cancelled_context = nullptr;
        MssServerTest::TearDown();
    }
    std::vector<WPARAM> quits_waiting() {
        std::vector<WPARAM> codes;
        MSG msg;
        while (PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) codes.push_back(msg.wParam);
        return codes;
    }
};

constexpr const char* kStatement = "waitfor delay '01:00:00'";
constexpr const char* kCancelled = "Request has been cancelled.";

TEST_F(MssWaitTest, WaitsAsATable) {
    struct Case {
        const char* what;
        const char* dbparm;
        DWORD start;
        int polls;  // -1: never ready
        bool cancel_fails;
        DWORD ctrl_c_after;       // 0: none
        DWORD host_cancel_after;  // 0: none
        bool no_timer;            // the first turn gets no timer
        DWORD took;
        int32_t return_code;
        const char* message;
        int cancels;
        const char* sqlok;  // the dbsqlok call's detail after the handle; NULL: not called
    };
    const DWORD wrap = 0xFFFFFFFFu - 500;
    const Case cases[] = {
        {"ready after three polls", "Async=1", 1000, 3, false, 0, 0, false, 300, 0, "", 0, ""},
        {"ready at once: no pump", "Async=1,DbGetTime=5", 1000, 0, false, 0, 0, false, 0, 0, "", 0, ""},
        {"deadline: cancelled after the limit passed, reported on the next turn", "Async=1,DbGetTime=1", 1000, -1,
         false, 0, 0, false, 1200, 999, kCancelled, 1, nullptr},
        {"deadline across the wrap of the tick count", "Async=1,DbGetTime=1", wrap, -1, false, 0, 0, false, 1200, 999,
         kCancelled, 1, nullptr},
        {"a DbGetTime of 60 s: ready within it", "Async=1,DbGetTime=60", wrap, 599, false, 0, 0, false, 59900, 0, "", 0,
         ""},
        {"a DbGetTime of 60 s: cancelled once 60000 ms have passed", "Async=1,DbGetTime=60", 1000, -1, false, 0, 0, false,
         60200, 999, kCancelled, 1, nullptr},
        {"Ctrl+C", "Async=1", 1000, -1, false, 250, 0, false, 250, 999, kCancelled, 1, nullptr},
        {"host cancel through the entry", "Async=1", 1000, -1, false, 0, 250, false, 300, 999, kCancelled, 1, nullptr},
        {"a failing deadline cancel ends with dbsqlok", "Async=1,DbGetTime=1", 1000, 50, true, 0, 0, false, 1100, 3980,
         "Cancel refused", 1, " before ready"},
        {"a failing host cancel leaves the wait to the reply", "Async=1", 1000, 5, true, 0, 250, false, 500, 3980,
         "Cancel refused", 1, ""},
        {"no timer: the next turn at once", "Async=1", 1000, 3, false, 0, 0, true, 200, 0, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        login(c.dbparm);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        server_.clear_journal();
        sim::Rule r = rule(kStatement);
        r.reply.polls = c.polls;
        if (c.cancel_fails) r.reply.cancel_error = sim::Error{3980, "Cancel refused", 16, 1};
        r.uses = 1;
        server_.add_rule(r);
        win16::set_tick_count(c.start);
        if (c.ctrl_c_after) win16::post_message_at(c.start + c.ctrl_c_after, 0, WM_CHAR, 3, 0);
        if (c.host_cancel_after) {
            cancelled_context = ctx_;
            win16::post_message_at(c.start + c.host_cancel_after, win16::create_window(host_window), kHostCancel, 0, 0);
        }
        if (c.no_timer) win16::fail_set_timer(1);
        set(&ctx_->text, kStatement);
        const int cancels = count_calls("dbcancel");
        send(CMD_EXECUTE);
        EXPECT_EQ(GetTickCount() - c.start, c.took);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_STREQ(ctx_->message, c.message);
        EXPECT_EQ(+ctx_->async_state, ASYNC_IDLE);
        EXPECT_EQ(count_calls("dbcancel") - cancels, c.cancels);
        const std::vector<std::string> sqlok = call_details("dbsqlok");
        if (!c.sqlok) {
            EXPECT_TRUE(sqlok.empty()) << sqlok.front();
        } else {
            ASSERT_EQ(sqlok.size(), 1u);
            const size_t after_handle = std::min(sqlok[0].find_first_not_of("0123456789"), sqlok[0].size());
            EXPECT_EQ(sqlok[0].substr(after_handle), c.sqlok);
        }
        EXPECT_EQ(count_calls("dbsqlexec"), 0) << "the statement goes by dbsqlsend";
        send(CMD_CANCEL);
        send(CMD_DISCONNECT);
        server_.clear_journal();
        win16::reset();
    }
}

// Without Async the statement goes by dbsqlexec even when the host asks
// for an asynchronous execution.
TEST_F(MssWaitTest, WithoutTheAsyncDbParmTheStatementIsSentAtOnce) {
    login("Async=0");
    server_.clear_journal();
    ctx_->async_request = 1;
    sim::Rule r = rule(kStatement);
    r.reply.polls = 3;
    server_.add_rule(r);
    set(&ctx_->text, kStatement);
    send(CMD_EXECUTE);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(count_calls("dbsqlexec"), 1);
    EXPECT_EQ(count_calls("dbsqlsend"), 0);
}

// A quit posted before or during the wait: the wait keeps its pace and the
// application finds its quit once, with its exit code, when the wait ends.
TEST_F(MssWaitTest, TheApplicationsQuitIsGivenBackOnce) {
    for (const DWORD quit_after : {DWORD{0}, DWORD{150}}) {
        SCOPED_TRACE(quit_after);
        login("Async=1");
        sim::Rule r = rule(kStatement);
        r.reply.polls = 4;
        r.uses = 1;
        server_.add_rule(r);
        win16::set_tick_count(1000);
        if (quit_after == 0) PostQuitMessage(7);
        else win16::post_message_at(1000 + quit_after, 0, WM_QUIT, 7, 0);
        set(&ctx_->text, kStatement);
        send(CMD_EXECUTE);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(GetTickCount(), 1400u);
        EXPECT_EQ(quits_waiting(), std::vector<WPARAM>{7});
        send(CMD_DISCONNECT);
        win16::reset();
    }
}

}  // namespace
