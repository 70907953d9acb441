// What the parts of the stand-in share among themselves.  Not for drivers
// or tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/win16/handle_table.h"
#include "platform/win16/win16_control.h"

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
// controls.cpp answers the messages of the control classes; a dialog's
// messages go to its dialog procedure.
struct Window {
    Window() = default;
    explicit Window(WNDPROC window_procedure) : procedure(window_procedure) {}

    WNDPROC procedure = nullptr;
    DLGPROC dialog_procedure = nullptr;
    std::string class_name;       // upper case: DIALOG_CLASS or a control class; empty for a test window
    HWND parent = 0;              // owner of a dialog, dialog of a control
    WORD id = 0;                  // control id within the parent
    DWORD style = 0;              // WS_DISABLED is kept here
    std::string text;
    std::vector<ListItem> items;  // list and combo boxes
    int selection = -1;           // single selection: the item's index, -1 none
    std::vector<HWND> children;   // controls in creation (tab) order; may hold destroyed handles
    int check = 0;                // buttons
    UINT limit = EDIT_DEFAULT_LIMIT;
    DWORD edit_selection = 0;     // EM_SETSEL, as EM_GETSEL answers it
    int top_index = 0;
    bool redraw = true;
    int invalidations = 0;
    std::vector<std::pair<std::string, HANDLE>> properties;
    UINT template_id = 0;         // dialogs made from a template
    static constexpr UINT EDIT_DEFAULT_LIMIT = 30000;
};
// Class name of dialog windows, as Windows names its dialog class.
inline constexpr const char* DIALOG_CLASS = "#32770";
HandleTable<Window>& windows();

inline bool is_dialog(const Window& w) { return w.class_name == DIALOG_CLASS; }
inline bool is_edit(const Window& w) { return w.class_name == "EDIT"; }
inline bool is_button(const Window& w) { return w.class_name == "BUTTON"; }
inline bool is_static(const Window& w) { return w.class_name == "STATIC"; }
inline bool is_list(const Window& w) { return w.class_name == "LISTBOX"; }
inline bool is_combo(const Window& w) { return w.class_name == "COMBOBOX"; }
inline bool is_multiple(const Window& w) {
    return is_list(w) && (w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}
inline DWORD button_kind(const Window& w) { return w.style & 0xF; }
inline bool is_push_button(const Window& w) {
    return is_button(w) && (button_kind(w) == BS_PUSHBUTTON || button_kind(w) == BS_DEFPUSHBUTTON);
}
inline DWORD combo_kind(const Window& w) { return w.style & 0x3; }
// A combo box whose text is an edit of its own (simple or drop-down).
inline bool combo_has_edit(const Window& w) { return is_combo(w) && combo_kind(w) != CBS_DROPDOWNLIST; }
inline bool is_enabled(const Window& w) { return (w.style & WS_DISABLED) == 0; }

// Sends a message to whatever answers for the window (control class,
// dialog procedure, window procedure); 0 for a window that is not live.
LRESULT deliver(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// WM_COMMAND from a control to its dialog (nothing when it has no dialog
// procedure).
void notify_parent(HWND control, WORD code);
// Makes a control of the class name (upper case), or 0.
HWND make_control(HWND parent, int id, const std::string& class_name, DWORD style, const char* text);
// Destroys a window and its controls; a dialog procedure gets WM_DESTROY
// and WM_NCDESTROY.  Answers the names of the properties left on it.
std::vector<std::string> destroy(HWND window);
// SetFocus with its notifications; answers the window that had the focus.
HWND move_focus(HWND target);
// The text of a window as its class reports it.
std::string window_text(const Window& w);
// The edit text of an edit or of a combo box with one, set with the
// notifications of the program's WM_SETTEXT.
void set_window_text(HWND window, const char* text);

// Parts of the dialog engine other files reach.
void focus_lost(HWND window);  // a window that had the focus is going
void reset_focus();
void reset_dialogs();
void reset_menus();
void reset_cursors();
void reset_text_metrics();
int held_dc_count();
bool running_modal(HWND dialog);

// Counts and resets of each part, gathered by stats() and reset().
int live_global_blocks();
int live_local_blocks();
void reset_memory_faults();
void reset_loop();
int active_timer_count();
int dispatched_total();
int stall_count();

}  // namespace win16::detail
