// The wait loop of a non-blocking statement on the virtual clock: the
// DbGetTime limit across the wrap of the tick count, and the application's
// quit message, which the wait gives back once without losing its pace.
#include <string>
#include <vector>

#include "db/oracle/tests/ora_test_support.h"

namespace {

#if ORA_CLIENT_VERSION >= 72
class OraWaitLoopTest : public OraServerTest {
protected:
    void TearDown() override {
        send_to(ctx_, CMD_CANCEL);
        send_to(ctx_, CMD_DISCONNECT);
        OraServerTest::TearDown();
    }
    // Logs on and runs an UPDATE without blocking from the given tick on,
    // the server answering "still working" that many times; answers the
    // virtual time the execution took.  Each run has a statement of its
    // own, so that each rule answers one run.
    DWORD run(const char* dbparm, int polls, DWORD start_tick) {
        connect(dbparm);
        const std::string update = "UPDATE T SET A = " + std::to_string(++runs_);
        sim::Rule rule;
        rule.match.text = update;
        rule.reply.rows_affected = 1;
        rule.reply.polls = polls;
        server_.add_rule(rule);
        ctx_->async_request = 1;
        qshost::set_text(ctx_, &ctx_->text, update.c_str());
        ctx_->word_arg = 0;
        send_to(ctx_, CMD_PREPARE_SELECT);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        win16::set_tick_count(start_tick);
        send_to(ctx_, CMD_EXECUTE_SELECT_ASYNC);
        return GetTickCount() - start_tick;
    }
    // The quit messages waiting in the queue, taken out.
    std::vector<WPARAM> quits_waiting() {
        std::vector<WPARAM> codes;
        MSG msg;
        while (PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) codes.push_back(msg.wParam);
        return codes;
    }
    // Ends a run, so that the next one logs on afresh.
    void end_run() {
        send_to(ctx_, CMD_CANCEL);
        send_to(ctx_, CMD_DISCONNECT);
        server_.clear_journal();
    }
    int runs_ = 0;
};

// Long enough to pass every limit here: a statement that outlasts its
// wait ends all the same, so that a limit never reached fails the test
// instead of hanging it.
constexpr int kOutlasting = 300;

// DbGetTime 5 from ticks at and just below the 32-bit wrap: a statement
// that takes 30 s is broken off at the 51st pump, one that takes 3 s runs
// through; the wrap neither cuts the wait short nor lets it run on.
TEST_F(OraWaitLoopTest, DeadlineHoldsAcrossTheWrapOfTheTickCount) {
    const DWORD starts[] = {0xFFFFFFFFu - 2000, 0xFFFFFFFFu - 5050, 0xFFFFFFFFu - 5100, 0xFFFFFFFFu};
    for (const DWORD start : starts) {
        for (const int polls : {kOutlasting, 30}) {
            SCOPED_TRACE("start " + std::to_string(start) + ", polls " + std::to_string(polls));
            const DWORD took = run("Async=1,StaticBind=0,DbGetTime=5", polls, start);
            if (polls == kOutlasting) {
                EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
                EXPECT_STREQ(ctx_->message, "Request has been cancelled.");
                EXPECT_EQ(took, 5100u);
                EXPECT_EQ(count_calls("obreak"), 1);
            } else {
                EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
                EXPECT_EQ(took, 3000u);
                EXPECT_EQ(count_calls("obreak"), 0);
            }
            EXPECT_EQ(+ctx_->async_state, ASYNC_IDLE);
            end_run();
        }
    }
}

// A quit message before or during the wait: the server is still polled
// once per 100 ms pump, and the application finds its quit, with its exit
// code, once when the wait is over, whether the statement answered or
// was broken off at the deadline.
TEST_F(OraWaitLoopTest, QuitMessageKeepsThePaceAndIsGivenBackOnce) {
    struct Case {
        const char* what;
        DWORD quit_after;  // ms after the start; 0: posted before the wait
        int polls;
        const char* dbparm;
        DWORD took;
        int calls;  // oexec: the execution's first call and one per poll
    };
    const Case cases[] = {
        {"quit before the wait", 0, 5, "Async=1,StaticBind=0", 500, 6},
        {"quit during the wait", 250, 5, "Async=1,StaticBind=0", 500, 6},
        {"quit, then the deadline", 150, kOutlasting, "Async=1,StaticBind=0,DbGetTime=1", 1100, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DWORD start = 1000;
        if (c.quit_after == 0) PostQuitMessage(7);
        else win16::post_message_at(start + c.quit_after, 0, WM_QUIT, 7, 0);
        EXPECT_EQ(run(c.dbparm, c.polls, start), c.took) << "one pump of 100 ms per poll";
        EXPECT_EQ(count_calls("oexec"), c.calls);
        EXPECT_EQ(quits_waiting(), std::vector<WPARAM>{7});
        end_run();
    }
}
#endif

}  // namespace
