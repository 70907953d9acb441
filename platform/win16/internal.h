// What the parts of the stand-in share among themselves.  Not for drivers
// or tests.
#pragma once

#include "platform/win16/handle_table.h"
#include "platform/win16/windows.h"

namespace win16::detail {

// A refused call: one line on stderr, counted in stats().misuse.
void report_misuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
int misuse_count();

// The window table.  Later window kinds (dialogs, controls) add their
// state here; DispatchMessage reads only the procedure.
struct Window {
    WNDPROC procedure = nullptr;
};
HandleTable<Window>& windows();

// Counts and resets of each part, gathered by stats() and reset().
int live_global_blocks();
int live_local_blocks();
void reset_memory_faults();
void reset_loop();
int active_timer_count();
int dispatched_total();
int stall_count();

}  // namespace win16::detail
