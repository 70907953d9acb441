// USER: the virtual clock, timers, the message queue and dispatch.
//
// Nothing here waits: when GetMessage finds nothing to answer it moves the
// clock to the next thing that can arrive.  Window procedures may re-enter
// GetMessage/PeekMessage, so messages are taken out by value and nothing
// points into the queue while a procedure runs.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <new>
#include <vector>

#include "platform/win16/internal.h"

namespace win16::detail {
namespace {

// A message that becomes visible once the clock reaches due. The order field breaks ties, so
// messages for the same tick keep the order in which they were scheduled.
struct Scheduled {
    DWORD due;
    uint64_t order;
    MSG msg;
};

// due is the next point on the timer's grid and moves on even while a WM_TIMER is still pending.
// pending_order records when that message became pending, so timers are answered first come, first
// served.
struct Timer {
    HWND window;
    UINT id;
    DWORD elapse;
    DWORD due;
    bool pending;         // a WM_TIMER waits to be taken
    uint64_t pending_order;
};

// Window 0 accepts messages for every window, and the range 0 to 0 accepts every message number.
// Otherwise both ends of the range are included.
struct Filter {
    HWND window;
    UINT first;
    UINT last;
    bool matches(HWND hwnd, UINT message) const {
        if (window && hwnd != window) return false;
        if (first == 0 && last == 0) return true;
        return message >= first && message <= last;
    }
};

// The whole state of the queue and clock. Quit and timer messages are kept as flags, not as
// entries in ready, which is what lets them rank behind posted messages however early they arose.
struct Loop {
    DWORD tick = 0;
    DWORD peek_quantum = 0;
    std::deque<MSG> ready;            // visible posted messages, oldest first
    std::vector<Scheduled> scheduled;  // post_message_at, not yet due
    std::vector<Timer> timers;
    UINT next_timer_id = 1;
    int fail_timer_countdown = 0;
    bool quit = false;
    WPARAM quit_code = 0;
    HWND active_window = 0;
    uint64_t order = 0;
    std::vector<MSG> dispatched;
    int dispatched_total = 0;
    int stalls = 0;
    HandleTable<Window> windows;
};

Loop& loop() {
    static Loop state;
    return state;
}

// How far ahead of the clock a time lies; <= 0 means due.
int32_t ahead(DWORD time) { return static_cast<int32_t>(time - loop().tick); }

MSG make_msg(HWND window, UINT message, WPARAM wparam, LPARAM lparam, DWORD time) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wparam;
    msg.lParam = lparam;
    msg.time = time;
    return msg;
}

// Brings the queue up to the clock: scheduled messages that are due join the
// posted ones in the order of their times; timers that are due get their
// WM_TIMER pending (one at most) and move on along their grid.  Runs after
// every move of the clock, so the queue keeps the order in which messages
// became visible.
void settle() {
    Loop& s = loop();
    for (;;) {
        // Each round moves the earliest due message and then searches afresh, because erasing from
        // the vector invalidates the iterators. Equal times fall back to the scheduling order.
        auto best = s.scheduled.end();
        for (auto it = s.scheduled.begin(); it != s.scheduled.end(); ++it) {
            if (ahead(it->due) > 0) continue;
            if (best == s.scheduled.end() || ahead(it->due) < ahead(best->due) ||
                (ahead(it->due) == ahead(best->due) && it->order < best->order))
                best = it;
        }
        if (best == s.scheduled.end()) break;
        s.ready.push_back(best->msg);
        s.scheduled.erase(best);
    }
    // The pointers stay good because nothing below adds or removes timers. Sorting by due time
    // first means that pending_order follows the times at which the timers fired, not the order in
    // which they were set.
    std::vector<Timer*> due;
    for (Timer& t : s.timers)
        if (ahead(t.due) <= 0) due.push_back(&t);
    std::stable_sort(due.begin(), due.end(), [](const Timer* a, const Timer* b) { return ahead(a->due) < ahead(b->due); });
    for (Timer* t : due) {
        // A timer whose WM_TIMER has not been taken keeps its old place, and the ticks it missed
        // merge into that one message.
        if (!t->pending) {
            t->pending = true;
            t->pending_order = ++s.order;
        }
        // Skips all the grid points already passed. With elapse 10, due 30 and the clock at 55,
        // late is 25, so due moves by (2 + 1) * 10 to 60. The division relies on SetTimer never
        // storing an elapse of 0.
        DWORD late = s.tick - t->due;
        t->due += (late / t->elapse + 1) * t->elapse;
    }
}

// Clock moves go through here, since a tick changed without settle() would leave due messages and
// timers invisible.
void set_clock(DWORD tick) {
    loop().tick = tick;
    settle();
}

// Takes the oldest match and leaves the messages the filter passes over in their places. The
// iterator is dead after the erase, so the function returns at once.
bool take_posted(const Filter& filter, bool remove, MSG* msg) {
    Loop& s = loop();
    for (auto it = s.ready.begin(); it != s.ready.end(); ++it) {
        if (!filter.matches(it->hwnd, it->message)) continue;
        *msg = *it;
        if (remove) s.ready.erase(it);
        return true;
    }
    return false;
}

// The filter plays no part here: a quit is answered even to a caller asking for one window or a
// narrow range. Peeking without removal leaves the flag set for the next call.
bool take_quit(bool remove, MSG* msg) {
    Loop& s = loop();
    if (!s.quit) return false;
    *msg = make_msg(0, WM_QUIT, s.quit_code, 0, s.tick);
    if (remove) s.quit = false;
    return true;
}

// Picks the matching timer that has been pending longest. The message carries the clock at the
// moment it is taken, not the time the timer fired.
bool take_timer(const Filter& filter, bool remove, MSG* msg) {
    Loop& s = loop();
    Timer* first = nullptr;
    for (Timer& t : s.timers)
        if (t.pending && filter.matches(t.window, WM_TIMER) && (!first || t.pending_order < first->pending_order)) first = &t;
    if (!first) return false;
    *msg = make_msg(first->window, WM_TIMER, first->id, 0, s.tick);
    if (remove) first->pending = false;
    return true;
}

// The next message of the queue in Windows' order, without waiting.
bool take_next(const Filter& filter, bool remove, MSG* msg) {
    return take_posted(filter, remove, msg) || take_quit(remove, msg) || take_timer(filter, remove, msg);
}

// The nearest future time at which something the filter accepts arrives.
bool next_arrival(const Filter& filter, int32_t* distance) {
    // The distance is written only when something is found. Times are compared as signed distances
    // from the clock, so the nearest one is still right when the tick count wraps past its
    // maximum.
    Loop& s = loop();
    bool found = false;
    auto consider = [&](DWORD time) {
        int32_t d = ahead(time);
        if (!found || d < *distance) *distance = d;
        found = true;
    };
    for (const Scheduled& m : s.scheduled)
        if (filter.matches(m.msg.hwnd, m.msg.message)) consider(m.due);
    for (const Timer& t : s.timers)
        if (filter.matches(t.window, WM_TIMER)) consider(t.due);
    return found;
}

// The pointer is good only until a timer is added or removed.
Timer* find_timer(HWND window, UINT id) {
    for (Timer& t : loop().timers)
        if (t.window == window && t.id == id) return &t;
    return nullptr;
}

// Hands out ids from 1 to 0xFFFF in turn, then starts again at 1, skipping those held by timers
// without a window. Each id is tried once, and 0 means that none is free.
UINT new_timer_id() {
    Loop& s = loop();
    for (int tries = 0; tries < 0xFFFF; ++tries) {
        UINT id = s.next_timer_id;
        s.next_timer_id = s.next_timer_id == 0xFFFF ? 1 : static_cast<UINT>(s.next_timer_id + 1);
        if (!find_timer(0, id)) return id;
    }
    return 0;
}

}  // namespace

HandleTable<Window>& windows() { return loop().windows; }
int active_timer_count() { return static_cast<int>(loop().timers.size()); }
int dispatched_total() { return loop().dispatched_total; }
int stall_count() { return loop().stalls; }

// The order counter runs on, which does no harm: its values are only compared among live entries,
// and those are all dropped here.
void reset_loop() {
    Loop& s = loop();
    s.tick = 0;
    s.peek_quantum = 0;
    s.ready.clear();
    s.scheduled.clear();
    s.timers.clear();
    s.next_timer_id = 1;
    s.fail_timer_countdown = 0;
    s.quit = false;
    s.active_window = 0;
    s.quit_code = 0;
    s.dispatched.clear();
    s.dispatched_total = 0;
    s.stalls = 0;
    s.windows.clear();
}

}  // namespace win16::detail

using namespace win16::detail;

DWORD GetTickCount(void) noexcept { return loop().tick; }

UINT SetTimer(HWND window, UINT id, UINT elapse_ms, TIMERPROC) noexcept {
    Loop& s = loop();
    // Counts calls down to the one that must fail. With 2 set, the first call goes through, the
    // second answers 0, and later calls work again. This comes before any change, so a failed call
    // leaves an existing timer as it was.
    if (s.fail_timer_countdown > 0 && --s.fail_timer_countdown == 0) return 0;
    // An interval of 0 becomes 1, because settle() divides by it.
    DWORD elapse = elapse_ms ? elapse_ms : 1;
    if (window) {
        // Setting a timer again restarts it from now with the new interval and drops a WM_TIMER
        // not yet taken.
        if (Timer* existing = find_timer(window, id)) {
            existing->elapse = elapse;
            existing->due = s.tick + elapse;
            existing->pending = false;
            // 0 would read as failure, so a timer with id 0 answers 1 while keeping its id.
            return id ? id : 1;
        }
    } else {
        // Without a window the caller's id is ignored, and the new id is the one to give KillTimer
        // together with window 0.
        id = new_timer_id();
        if (!id) return 0;
    }
    try {
        s.timers.push_back(Timer{window, id, elapse, s.tick + elapse, false, 0});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT id) noexcept {
    auto& timers = loop().timers;
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == timers.end()) return FALSE;
    // The pending flag goes with the entry, so a WM_TIMER not yet taken never arrives.
    timers.erase(it);
    return TRUE;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    Loop& s = loop();
    try {
        // Appending is enough to keep the order, since every clock move has already brought in the
        // scheduled messages that were due.
        s.ready.push_back(make_msg(window, message, wparam, lparam, s.tick));
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}

void PostQuitMessage(int exit_code) noexcept {
    // Only a flag is set, so messages posted before or after this call are still answered first. A
    // second call replaces the exit code.
    loop().quit = true;
    loop().quit_code = static_cast<WPARAM>(exit_code);
}

BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last) noexcept {
    if (!msg) {
        report_misuse("GetMessage: NULL message record");
        return FALSE;
    }
    Loop& s = loop();
    Filter filter{window, first, last};
    for (;;) {
        settle();
        if (take_next(filter, true, msg)) return msg->message != WM_QUIT;
        int32_t distance = 0;
        // Only arrivals the filter accepts decide how far to jump, but the jump makes everything
        // else due by then visible too, and that waits for a later call. At tick 100 with a
        // matching timer due at 130, the clock moves by 30.
        if (!next_arrival(filter, &distance)) break;
        // settle() made everything due, so the next arrival lies ahead.
        set_clock(s.tick + static_cast<DWORD>(distance));
    }
    // Looping on would never end, so the caller gets a WM_QUIT with code 0 that stops its message
    // loop. The count lets a test tell this from a real quit.
    s.stalls++;
    std::fprintf(stderr, "win16: GetMessage at tick %lu: no message, timer or scheduled message can arrive; answering WM_QUIT\n",
                 static_cast<unsigned long>(s.tick));
    *msg = make_msg(0, WM_QUIT, 0, 0, s.tick);
    return FALSE;
}

BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) noexcept {
    if (!msg) {
        report_misuse("PeekMessage: NULL message record");
        return FALSE;
    }
    Loop& s = loop();
    // Each peek costs peek_quantum of time, so a program that polls in a loop can see its timers
    // fire. With a quantum of 0 the clock stands still.
    set_clock(s.tick + s.peek_quantum);
    return take_next(Filter{window, first, last}, (remove & PM_REMOVE) != 0, msg) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG*) noexcept { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) noexcept {
    if (!msg) return 0;
    // The procedure may call GetMessage with the same record and overwrite it, so the values are
    // taken first.
    MSG copy = *msg;
    Loop& s = loop();
    s.dispatched_total++;
    try {
        s.dispatched.push_back(copy);
    } catch (const std::bad_alloc&) {
        // The record is lost; the dispatch still happens.
    }
    // A message without a window is counted and recorded but has no procedure to go to.
    if (!copy.hwnd) return 0;
    return deliver(copy.hwnd, copy.message, copy.wParam, copy.lParam);
}

namespace win16 {

void set_tick_count(DWORD ms) noexcept { set_clock(ms); }
// The sum may wrap past the largest tick, which ahead() copes with by taking signed differences.
void advance_clock(DWORD ms) noexcept { set_clock(loop().tick + ms); }
void set_peek_quantum(DWORD ms) noexcept { loop().peek_quantum = ms; }

void post_message_at(DWORD tick, HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    Loop& s = loop();
    try {
        // The message carries the tick it was scheduled for, even if it is taken later.
        s.scheduled.push_back(Scheduled{tick, ++s.order, make_msg(window, message, wparam, lparam, tick)});
    } catch (const std::bad_alloc&) {
        std::fputs("win16: post_message_at: out of memory, message dropped\n", stderr);
        return;
    }
    // A tick that is not in the future makes the message visible at once, behind those already
    // posted.
    settle();
}

HWND create_window(WNDPROC procedure) noexcept {
    try {
        return windows().insert(Window{procedure});
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void set_active_window(HWND window) noexcept { loop().active_window = window; }

// nth counts from the next SetTimer call, and 0 or less turns the failure off.
void fail_set_timer(int nth) noexcept { loop().fail_timer_countdown = nth > 0 ? nth : 0; }

int dispatched_count(void) noexcept { return static_cast<int>(loop().dispatched.size()); }

// An index outside the record answers a zeroed message.
MSG dispatched_message(int index) noexcept {
    const auto& list = loop().dispatched;
    if (index < 0 || index >= static_cast<int>(list.size())) return MSG{};
    return list[index];
}

}  // namespace win16

HWND GetActiveWindow(void) noexcept { return loop().active_window; }
