// What the parts of the stand-in share among themselves.  Not for drivers
// or tests.
#pragma once

#include <string>
#include <vector>

#include "platform/win16/handle_table.h"
#include "platform/win16/windows.h"

namespace win16::detail {

// A refused call: one line on stderr, counted in stats().misuse.
void report_misuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
int misuse_count();

// One item of a list or combo box.
struct ListItem {
    std::string text;
    bool selected = false;  // multiple-selection list boxes only
};

// The window table: test windows, dialogs and their controls.
// DispatchMessage reads only the procedure; controls.cpp answers the
// messages of the control classes.
struct Window {
    Window() = default;
    explicit Window(WNDPROC window_procedure) : procedure(window_procedure) {}

    WNDPROC procedure = nullptr;
    std::string class_name;       // upper case: DIALOG_CLASS, "COMBOBOX", "LISTBOX"; empty for a test window
    HWND parent = 0;              // owner of a dialog, dialog of a control
    WORD id = 0;                  // control id within the parent
    DWORD style = 0;
    std::string text;
    std::vector<ListItem> items;  // list and combo boxes
    int selection = -1;           // single selection: the item's index, -1 none
    std::vector<HWND> children;   // controls in creation (tab) order; may hold destroyed handles
};
// Class name of dialog windows, as Windows names its dialog class.
inline constexpr const char* DIALOG_CLASS = "#32770";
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
