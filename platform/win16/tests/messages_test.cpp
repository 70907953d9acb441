// The virtual clock, timers and the message loop.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/win16/win16_control.h"

namespace {

// Drives the simulated message loop on a virtual clock, so no test waits in real time. When
// nothing is ready, GetMessage moves the clock to the next due timer or scheduled message; if
// there is none, it answers WM_QUIT and counts a stall. PeekMessage returns at once and moves the
// clock only by a set quantum. DispatchMessage records each message and calls the window's
// procedure if it has one. The reset around each test gives an empty queue, no timers and a clock
// at 0.
class LoopTest : public ::testing::Test {
protected:
    void SetUp() override { win16::reset(); }
    void TearDown() override { win16::reset(); }
};

// (tick, wParam) of the next message, which must be a WM_TIMER.
std::pair<DWORD, WPARAM> next_timer() {
    MSG msg{};
    EXPECT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    // Fits only timers set without a window; those of a window carry its handle.
    EXPECT_EQ(msg.hwnd, 0);
    // The tick is read after GetMessage has returned, because the wait itself moves the clock.
    return {GetTickCount(), msg.wParam};
}

TEST_F(LoopTest, TimersFireInOrderOnTheVirtualClock) {
    // Both timers pass id 0 and no window, so each must be given an id of its own that is not 0.
    UINT fast = SetTimer(0, 0, 100, nullptr);
    UINT slow = SetTimer(0, 0, 250, nullptr);
    ASSERT_NE(fast, 0);
    ASSERT_NE(slow, 0);
    ASSERT_NE(fast, slow);
    EXPECT_EQ(win16::stats().active_timers, 2);
    // At 500 both are due, the fast one for the fifth time and the slow one for the second. The
    // fast one, set first, is answered first.
    std::vector<std::pair<DWORD, WPARAM>> expected = {
        {100, fast}, {200, fast}, {250, slow}, {300, fast}, {400, fast}, {500, fast}, {500, slow}, {600, fast},
    };
    for (const auto& e : expected) EXPECT_EQ(next_timer(), e);
    EXPECT_EQ(win16::stats().stalls, 0);
}

TEST_F(LoopTest, TimerOfAWindowCarriesItsWindowAndId) {
    HWND window = win16::create_window(nullptr);
    // A window's timer keeps the id its caller chose, and KillTimer needs the same window and id
    // to find it.
    EXPECT_EQ(SetTimer(window, 5, 100, nullptr), 5);
    MSG msg{};
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.wParam, 5);
    EXPECT_TRUE(KillTimer(window, 5));
    EXPECT_FALSE(KillTimer(window, 5));
}

TEST_F(LoopTest, PostedMessagesComeBeforeWmTimer) {
    UINT id = SetTimer(0, 0, 100, nullptr);
    // At 150 the timer has been due since 100, yet both characters posted afterwards overtake its
    // WM_TIMER.
    win16::advance_clock(150);
    PostMessage(0, WM_CHAR, 'a', 0);
    PostMessage(0, WM_CHAR, 'b', 0);
    MSG msg{};
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_CHAR);
    EXPECT_EQ(msg.wParam, 'a');
    EXPECT_EQ(msg.time, 150u);
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.wParam, 'b');
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, id);
    EXPECT_EQ(GetTickCount(), 150u) << "a pending timer is answered without moving the clock";
}

TEST_F(LoopTest, AtMostOneWmTimerPendingPerTimer) {
    UINT id = SetTimer(0, 0, 100, nullptr);
    win16::advance_clock(1050);  // ten periods pass unanswered
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    // The peek with PM_NOREMOVE left the message in place, so this one takes the same WM_TIMER.
    // The third peek finds nothing, as the ten missed periods were merged into one message.
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    // The timer keeps its period: the next one is due at 1100.
    EXPECT_EQ(next_timer(), std::make_pair(DWORD{1100}, WPARAM{id}));
}

TEST_F(LoopTest, KillTimerStopsItAndDropsItsPendingWmTimer) {
    UINT id = SetTimer(0, 0, 100, nullptr);
    // The clock reaches the due time but nobody takes the message, so KillTimer has a pending
    // WM_TIMER to drop.
    win16::advance_clock(100);
    EXPECT_TRUE(KillTimer(0, id));
    EXPECT_EQ(win16::stats().active_timers, 0);
    MSG msg{};
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));  // nothing left: a stall, not a WM_TIMER
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(win16::stats().stalls, 1);
    EXPECT_FALSE(KillTimer(0, id));
}

TEST_F(LoopTest, SetTimerFailureInjection) {
    // Counted from here, the second call answers 0 and starts no timer; the third works again,
    // which leaves two active.
    win16::fail_set_timer(2);
    UINT first = SetTimer(0, 0, 100, nullptr);
    UINT second = SetTimer(0, 0, 100, nullptr);
    UINT third = SetTimer(0, 0, 100, nullptr);
    EXPECT_NE(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_NE(third, 0);
    EXPECT_NE(first, third);
    EXPECT_EQ(win16::stats().active_timers, 2);
}

TEST_F(LoopTest, ScheduledMessageArrivesAtItsTimeBeforeThatTimesTimer) {
    UINT id = SetTimer(0, 0, 100, nullptr);
    // 250 lies between two timer periods, so the ticks at 100 and 200 come first and the next wait
    // ends at 250, not at 300.
    win16::post_message_at(250, 0, WM_CHAR, 3, 0);
    EXPECT_EQ(next_timer(), std::make_pair(DWORD{100}, WPARAM{id}));
    EXPECT_EQ(next_timer(), std::make_pair(DWORD{200}, WPARAM{id}));
    MSG msg{};
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_CHAR);
    EXPECT_EQ(msg.wParam, 3);
    EXPECT_EQ(msg.time, 250u);
    EXPECT_EQ(GetTickCount(), 250u);
    win16::post_message_at(300, 0, WM_USER, 0, 0);
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_USER) << "scheduled message first, the timer due at the same time after it";
    // The clock already stands at 300, so this WM_TIMER comes without a further wait.
    EXPECT_EQ(next_timer(), std::make_pair(DWORD{300}, WPARAM{id}));
}

// Messages come in the order they became visible.
TEST_F(LoopTest, ScheduledMessageTakesItsPlaceInTheQueueWhenDue) {
    PostMessage(0, WM_USER, 0, 0);
    win16::post_message_at(100, 0, WM_USER, 1, 0);
    // On the way to 200 the scheduled message becomes visible at 100. It therefore queues behind
    // message 0, which was there already, and ahead of message 2, posted only afterwards.
    win16::advance_clock(200);
    PostMessage(0, WM_USER, 2, 0);
    MSG msg{};
    for (WPARAM expected : {0, 1, 2}) {
        ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
        EXPECT_EQ(msg.wParam, expected);
    }
}

TEST_F(LoopTest, ClockWrapsPast2To32) {
    // The clock starts 16 ticks below the wrap. The timer is due at 0xFFFFFFF0 + 100, which wraps
    // to 0x54, and the message at 0x10 is 32 ticks ahead. Comparing the plain values would take
    // both for long past.
    win16::set_tick_count(0xFFFFFFF0u);
    UINT id = SetTimer(0, 0, 100, nullptr);
    win16::post_message_at(0x10, 0, WM_USER, 0, 0);  // after the wrap, before the timer
    MSG msg{};
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_EQ(GetTickCount(), 0x10u);
    EXPECT_EQ(next_timer(), std::make_pair(DWORD{0x54}, WPARAM{id}));
    win16::set_tick_count(0xFFFFFFFFu);
    win16::advance_clock(2);
    EXPECT_EQ(GetTickCount(), 1u);
}

TEST_F(LoopTest, WmQuitEndsGetMessage) {
    SetTimer(0, 0, 100, nullptr);
    PostMessage(0, WM_CHAR, 'x', 0);
    PostQuitMessage(3);
    MSG msg{};
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_CHAR) << "messages posted before the quit still come";
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3);
    EXPECT_EQ(GetTickCount(), 0u) << "the quit comes before the timer";
    // A WM_QUIT posted like any other message ends GetMessage too. The stall count of 0 below
    // tells these real quits from the WM_QUIT that a stall answers.
    PostMessage(0, WM_QUIT, 0, 0);
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(win16::stats().stalls, 0);
}

TEST_F(LoopTest, GetMessageWithNothingToWaitForIsAStallNotAHang) {
    MSG msg{};
    // Preset to another message, so that the WM_QUIT checked below must have been written by the
    // stalled call.
    msg.message = WM_USER;
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(win16::stats().stalls, 1);
    // A timer the filter excludes cannot end the wait either.
    HWND other = win16::create_window(nullptr);
    HWND mine = win16::create_window(nullptr);
    SetTimer(other, 1, 100, nullptr);
    EXPECT_FALSE(GetMessage(&msg, mine, 0, 0));
    EXPECT_EQ(win16::stats().stalls, 2);
}

TEST_F(LoopTest, PeekMessageAdvancesByItsQuantumAndNeverWaits) {
    // Each peek first moves the clock by 10 and then looks. Three peeks reach 30 and find nothing;
    // the fourth reaches 40 and sees the message due at 35.
    win16::set_peek_quantum(10);
    win16::post_message_at(35, 0, WM_USER, 7, 0);
    MSG msg{};
    for (DWORD tick : {10u, 20u, 30u}) {
        EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
        EXPECT_EQ(GetTickCount(), tick);
    }
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(GetTickCount(), 40u);
    EXPECT_EQ(msg.wParam, 7);
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) << "PM_NOREMOVE left it in the queue";
    EXPECT_EQ(msg.wParam, 7);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(win16::stats().stalls, 0);
}

TEST_F(LoopTest, PeekMessageWithoutQuantumLeavesTheClock) {
    SetTimer(0, 0, 100, nullptr);
    MSG msg{};
    // With no quantum set, peeking alone never brings the timer due at 100 any closer.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetTickCount(), 0u);
}

// What the window procedures below were sent.
std::vector<UINT> seen;

LRESULT record_procedure(HWND, UINT message, WPARAM, LPARAM) {
    seen.push_back(message);
    // A value other than 0, so that an answer from this procedure differs from the 0 of a dispatch
    // that reaches none.
    return 42;
}

// A driver's wait loop entered from a window procedure: its own timer, and
// every other message dispatched, until its WM_TIMER comes.
LRESULT pumping_procedure(HWND window, UINT message, WPARAM, LPARAM) {
    seen.push_back(message);
    // Only WM_USER enters the inner loop. The WM_USER + 2 posted at the end comes back to this
    // same procedure and must return here, or the pumping would start again.
    if (message != WM_USER) return 0;
    UINT timer = SetTimer(0, 0, 100, nullptr);
    MSG msg{};
    while (GetMessage(&msg, 0, 0, 0)) {
        // The id is compared as well, so the WM_TIMER of another timer is dispatched and does not
        // end the wait.
        if (msg.message == WM_TIMER && msg.wParam == timer) break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // The timer is periodic and would go on sending WM_TIMER to the outer loop if it were left
    // running.
    KillTimer(0, timer);
    PostMessage(window, WM_USER + 2, 0, 0);
    return 1;
}

TEST_F(LoopTest, DispatchCallsTheWindowProcedureAndRecords) {
    // The list lives outside the fixture and the reset does not touch it, so each test that uses
    // it clears it first.
    seen.clear();
    HWND window = win16::create_window(record_procedure);
    HWND silent = win16::create_window(nullptr);
    MSG msg{};
    msg.hwnd = window;
    msg.message = WM_CHAR;
    msg.wParam = 'q';
    EXPECT_EQ(DispatchMessage(&msg), 42);
    msg.hwnd = 0;
    EXPECT_EQ(DispatchMessage(&msg), 0);
    msg.hwnd = silent;
    EXPECT_EQ(DispatchMessage(&msg), 0);
    win16::destroy_window(window);
    msg.hwnd = window;
    EXPECT_EQ(DispatchMessage(&msg), 0);
    EXPECT_EQ(seen, std::vector<UINT>{WM_CHAR});
    // All four dispatches are recorded, including those for no window, for a window without a
    // procedure and for a destroyed one. The procedure itself ran only once.
    EXPECT_EQ(win16::dispatched_count(), 4);
    EXPECT_EQ(win16::stats().dispatched, 4);
    EXPECT_EQ(win16::dispatched_message(0).hwnd, window);
    EXPECT_EQ(win16::dispatched_message(0).wParam, 'q');
    EXPECT_EQ(win16::dispatched_message(1).hwnd, 0);
    EXPECT_FALSE(TranslateMessage(&msg));
    win16::reset();
    EXPECT_EQ(win16::dispatched_count(), 0);
}

TEST_F(LoopTest, WindowProcedureMayReenterTheLoop) {
    seen.clear();
    HWND pump_window = win16::create_window(pumping_procedure);
    HWND other = win16::create_window(record_procedure);
    PostMessage(pump_window, WM_USER, 0, 0);
    PostMessage(other, WM_USER + 1, 0, 0);
    PostMessage(0, WM_CHAR, 3, 0);
    MSG msg{};
    std::vector<UINT> outer;
    // The limit of 10 ends the test even if the expected WM_USER + 2 never comes. The break stands
    // after the dispatch, so that the window still receives that message.
    while (outer.size() < 10 && GetMessage(&msg, 0, 0, 0)) {
        outer.push_back(msg.message);
        DispatchMessage(&msg);
        if (msg.message == WM_USER + 2) break;
    }
    // The inner loop took WM_USER+1 and the WM_CHAR, waited for its timer,
    // and the outer loop then saw only what was posted afterwards.
    EXPECT_EQ(outer, (std::vector<UINT>{WM_USER, WM_USER + 2}));
    // The WM_CHAR was posted to no window, so it shows up in the dispatch record below but not
    // here.
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 2}));
    EXPECT_EQ(GetTickCount(), 100u);
    ASSERT_EQ(win16::dispatched_count(), 4);
    // A message is recorded before its procedure runs: the outer WM_USER has index 0 although its
    // dispatch returns after the two nested ones.
    EXPECT_EQ(win16::dispatched_message(1).message, WM_USER + 1);
    EXPECT_EQ(win16::dispatched_message(2).message, WM_CHAR);
    EXPECT_EQ(win16::stats().active_timers, 0);
}

}  // namespace
