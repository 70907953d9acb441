// The current task, misuse accounting, and the stats and reset of the
// control API.
#include <cstdarg>
#include <cstdio>

#include "platform/win16/internal.h"

namespace win16::detail {
namespace {

HTASK current_task = 1;
int misuse = 0;

}  // namespace

void report_misuse(const char* format, ...) {
    misuse++;
    std::va_list args;
    va_start(args, format);
    std::fputs("win16: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

int misuse_count() { return misuse; }

}  // namespace win16::detail

using namespace win16::detail;

HTASK GetCurrentTask(void) noexcept { return current_task; }

namespace win16 {

void set_current_task(HTASK task) noexcept {
    // 0 marks a free slot in the drivers' per-task tables; no task has it.
    if (task == 0) {
        std::fputs("win16: set_current_task(0) refused: 0 is not a task\n", stderr);
        return;
    }
    current_task = task;
}

Stats stats(void) noexcept {
    Stats s{};
    s.global_blocks = live_global_blocks();
    s.local_blocks = live_local_blocks();
    s.misuse = misuse;
    s.active_timers = active_timer_count();
    s.dispatched = dispatched_total();
    s.stalls = stall_count();
    s.held_dcs = held_dc_count();
    return s;
}

void reset(void) noexcept {
    current_task = 1;
    misuse = 0;
    reset_memory_faults();
    reset_dialogs();
    reset_loop();
    reset_focus();
    reset_menus();
    reset_cursors();
    reset_text_metrics();
}

}  // namespace win16
