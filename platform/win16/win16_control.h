// The control API of the Windows stand-in, for tests and hosts only:
// module registration, the clock, tasks, dialog scripts and box answers,
// records, fault injection, counts and reset.  Drivers never call it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win16/win16_resources.h"
#include "platform/win16/windows.h"

#define WIN16_CONTROL __attribute__((visibility("default")))

namespace win16 {

// A template of a registered module, or NULL.
WIN16_CONTROL const DialogTemplate* find_dialog_template(HINSTANCE instance, UINT template_id) noexcept;

// Registers a module and returns its new instance handle (never 0; 0 only
// for NULL resources or a full table).  The resources are not copied: they
// must outlive the registration.
WIN16_CONTROL HINSTANCE register_module(const ModuleResources* resources) noexcept;
WIN16_CONTROL void unregister_module(HINSTANCE instance) noexcept;
WIN16_CONTROL const ModuleResources* module_resources(HINSTANCE instance) noexcept;

// What LocalInit was last given, and how often it was called since start
// (kept by reset, like the modules).
struct LocalHeapInit {
    int calls;
    UINT segment;
    UINT start;
    UINT end;
};
WIN16_CONTROL LocalHeapInit local_heap_init(void) noexcept;

// Tasks: the task that GetCurrentTask answers (1 at start; never 0: a 0 is
// refused with a line on stderr).
WIN16_CONTROL void set_current_task(HTASK task) noexcept;

// The virtual clock.  GetMessage advances it to the next due timer or
// scheduled message when nothing is waiting; nothing else moves it.
WIN16_CONTROL void set_tick_count(DWORD ms) noexcept;
WIN16_CONTROL void advance_clock(DWORD ms) noexcept;
// How far each PeekMessage call moves the clock (0 at start).
WIN16_CONTROL void set_peek_quantum(DWORD ms) noexcept;

// Posts a message that becomes visible at the given virtual time.
WIN16_CONTROL void post_message_at(DWORD tick, HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
// The window that GetActiveWindow answers.
WIN16_CONTROL void set_active_window(HWND window) noexcept;

// A window of the test whose procedure DispatchMessage calls (NULL: a
// window that ignores what it is sent).  destroy_window is DestroyWindow.
WIN16_CONTROL HWND create_window(WNDPROC procedure) noexcept;
WIN16_CONTROL void destroy_window(HWND window) noexcept;

// Dialog windows and their controls, usable without a running dialog (a
// host painter, a test).  A dialog has no procedure here; its owner (0 =
// none) must be live.  Controls are children of a live window, with a class
// among "EDIT", "STATIC", "BUTTON", "COMBOBOX" and "LISTBOX" (case ignored)
// and the class's style bits.  Both answer the new handle, or 0 (with
// misuse) for a parent that is not live or an unknown class.  A profile
// page made from a template is CreateDialogParam.
WIN16_CONTROL HWND create_dialog_window(HWND owner = 0) noexcept;
WIN16_CONTROL HWND create_control(HWND parent, int id, const char* class_name, DWORD style) noexcept;
// What a test reads back from a list or combo box: the item texts in list
// order; the selected index of a single-selection box (-1 none); the
// selected indexes of a multiple-selection list in list order.  A handle
// that is not live reads as empty / -1.
WIN16_CONTROL std::vector<std::string> control_items(HWND control) noexcept;
WIN16_CONTROL int control_selection(HWND control) noexcept;
WIN16_CONTROL std::vector<int> control_selected_items(HWND control) noexcept;

// What a test or the host reads back from any control at any time, and
// what the dialog records hold.  The text of a password edit is its real
// text: whoever prints it masks it (password()).
struct ControlState {
    HWND window = 0;
    int id = 0;
    std::string class_name;  // "EDIT", "STATIC", "BUTTON", "LISTBOX", "COMBOBOX"
    DWORD style = 0;         // with ES_READONLY and WS_DISABLED as they are now
    std::string text;        // a drop-down list's selected item
    bool enabled = true;
    bool focused = false;
    int check = 0;           // buttons: 0, 1, 2
    UINT limit = 0;          // edits: EM_LIMITTEXT
    std::vector<std::string> items;
    std::vector<int> selected;  // indexes, in list order
    bool redraw = true;         // WM_SETREDRAW
    int invalidations = 0;      // InvalidateRect calls
    bool password() const { return class_name == "EDIT" && (style & ES_PASSWORD) != 0; }
};
WIN16_CONTROL ControlState control_state(HWND control) noexcept;  // empty for a window that is not live

// One action of the user in a dialog.  Build them with the functions of
// win16::user; describe() gives the text the records use (a password
// edit's text masked).
struct UserAction {
    enum class Kind { Type, Replace, Focus, Click, Enter, Escape, Close, Select, Toggle, DoubleClick, Answer, Inspect };
    Kind kind = Kind::Enter;
    int control = 0;
    std::string text;    // typed text, or the item's text
    int index = -1;      // the item's index when by_index
    bool by_index = false;
    int answer = 0;      // IDOK ... IDNO
    std::function<void(HWND)> inspect;
};
// How the user's actions reach the dialog.  An action on a control that is
// missing, disabled or not of a kind that takes it (typing into a read-only
// edit or a drop-down list, toggling in a single-selection list, ...) is
// refused: recorded in DialogRecord::refused, not played.
namespace user {
// Clicks into the edit (moving the focus there) and types the text at its
// end, one character at a time: EN_UPDATE and EN_CHANGE for each (a combo
// box's edit: CBN_EDITUPDATE, CBN_EDITCHANGE); characters past EM_LIMITTEXT
// are dropped with one EN_MAXTEXT.  Keystrokes go to the focused control:
// when a notification moves the focus, disables the edit or ends the
// dialog, the rest is refused.
WIN16_CONTROL UserAction type(int control, std::string text);
// The same after selecting the whole text, which the first character (or,
// for "", the Delete key) replaces with one EN_UPDATE / EN_CHANGE.
WIN16_CONTROL UserAction replace(int control, std::string text);
WIN16_CONTROL UserAction focus(int control);
// A button or box: the focus moves to it; automatic check boxes (0 <-> 1),
// automatic 3-state boxes (0 -> 1 -> 2 -> 0) and automatic radio buttons
// (the others of its WS_GROUP cleared) change first; then BN_CLICKED.
WIN16_CONTROL UserAction click(int control);
// Enter presses the focused push button, else the default push button, else
// IDOK; Escape presses Cancel (IDCANCEL).  Either is refused when that
// button is disabled.  Close is the system menu's Close: WM_CLOSE, and when
// the procedure leaves it, Escape.
WIN16_CONTROL UserAction enter();
WIN16_CONTROL UserAction escape();
WIN16_CONTROL UserAction close();
// A list or combo item by its exact text or by its index: the focus moves
// to the box; select makes the item the selection (in a multiple-selection
// list: one more selected item), toggle flips it in a multiple-selection
// list, double_click selects it and double-clicks (list boxes only).  Each
// sends LBN_SELCHANGE / CBN_SELCHANGE even when nothing changed (a combo
// with an edit shows the item's text there first), then LBN_DBLCLK.
WIN16_CONTROL UserAction select(int control, std::string item);
WIN16_CONTROL UserAction select_index(int control, int index);
WIN16_CONTROL UserAction toggle(int control, std::string item);
WIN16_CONTROL UserAction toggle_index(int control, int index);
WIN16_CONTROL UserAction double_click(int control, std::string item);
WIN16_CONTROL UserAction double_click_index(int control, int index);
// The answer to the next message box of this dialog (IDOK, IDCANCEL, IDYES,
// IDNO, ...).  Taken when the box opens; refused when no box takes it.
WIN16_CONTROL UserAction answer(int button);
// Runs a test's own code on the dialog at that point (reading controls,
// properties, focus, the owner's state).
WIN16_CONTROL UserAction inspect(std::function<void(HWND dialog)> code);
}  // namespace user
WIN16_CONTROL std::string describe(const UserAction& action, HWND dialog = 0);

// The actions of the next dialog that opens with that template (0: with
// any template), in the order queued: each opening dialog takes the first
// script queued for its template or for any.  A dialog with no script runs
// out at once (Cancel).
WIN16_CONTROL void queue_dialog(UINT template_id, std::vector<UserAction> actions);
// The answer to the next message box shown outside any dialog.
WIN16_CONTROL void queue_box_answer(int button);
// Scripts and answers that nothing took, given up (templates in the order
// queued; 0 for "any"); a test or the host calls them after a command.
WIN16_CONTROL std::vector<UINT> discard_unused_dialog_scripts();
WIN16_CONTROL int discard_unused_box_answers();

struct MessageBoxRecord {
    HWND owner = 0;
    std::string caption;
    std::string text;
    UINT style = 0;
    int answer = 0;
    bool answer_refused = false;  // the scripted answer was no button of the box
    UINT dialog_template = 0;     // the dialog running when it opened, 0 for none
};
struct WIN16_CONTROL DialogRecord {
    UINT template_id = 0;
    HWND window = 0;
    HWND owner = 0;
    int depth = 0;            // 0 for a dialog that no other dialog was running under
    std::string caption;      // at the end
    int result = 0;           // EndDialog's value
    bool ran_out = false;     // the actions ran out: the engine pressed Cancel
    bool did_not_end = false; // not even that ended it
    std::vector<ControlState> at_open;  // when WM_INITDIALOG (and its focus) was done
    std::vector<ControlState> at_end;   // when the procedure returned after EndDialog
    std::vector<std::string> refused;   // "click 1: control 1 is disabled"
    std::vector<std::string> left_over; // actions not played when it ended
    std::vector<std::string> properties_left;  // not removed when the window went
    std::vector<int> boxes;   // indexes into message_boxes() of the boxes it showed
    // A control as the dialog left it (at_end) or opened (at_open); NULL when absent.
    const ControlState* control(int id, bool at_open_time = false) const;
};
// Every dialog since the last reset, in the order they opened.  A record is
// complete once its dialog has gone.
WIN16_CONTROL const std::vector<DialogRecord>& dialog_records() noexcept;
// The last dialog of that template (0: the last of any), or NULL.
WIN16_CONTROL const DialogRecord* last_dialog(UINT template_id = 0) noexcept;
WIN16_CONTROL const std::vector<MessageBoxRecord>& message_boxes() noexcept;
// Refused actions, over all dialogs and boxes, since the last reset.
WIN16_CONTROL int refused_actions() noexcept;

// Host menus: the handle for InsertMenu and EnableMenuItem, and its items
// top-down.
struct MenuItem {
    UINT id;
    std::string text;  // empty for a separator
    UINT flags;        // MF_GRAYED, MF_DISABLED, MF_SEPARATOR
};
WIN16_CONTROL HMENU create_menu() noexcept;
WIN16_CONTROL std::vector<MenuItem> menu_items(HMENU menu) noexcept;

// Every SetCursor since the last reset, and the cursor now; cursor_name
// gives "arrow", "wait", "ibeam" or "" for a handle that is no cursor.
WIN16_CONTROL std::vector<HCURSOR> cursor_history() noexcept;
WIN16_CONTROL HCURSOR current_cursor() noexcept;
WIN16_CONTROL const char* cursor_name(HCURSOR cursor) noexcept;

// Text metrics: every character is kDefaultCharWidth pixels wide and
// kFontHeight high until a test says otherwise.  Window 0 sets the table
// that every window without one of its own uses; another window gets its
// own table (a copy of that one) on its first set.  Kept until reset.
inline constexpr int16_t kDefaultCharWidth = 8;
inline constexpr int16_t kFontHeight = 16;
WIN16_CONTROL void set_char_width(HWND window, unsigned char character, int16_t width) noexcept;
// The DCs GetDC handed out and nobody released, for a leak report.
struct HeldDC {
    HDC dc;
    HWND window;
};
WIN16_CONTROL std::vector<HeldDC> held_dcs(void);

// Fault injection: the n-th call from now (1 = the next) fails, once;
// n <= 0 cancels it.
WIN16_CONTROL void fail_global_alloc(int nth) noexcept;
WIN16_CONTROL void fail_set_timer(int nth) noexcept;

// Counts for leak checks and for what the loop did.
struct Stats {
    int global_blocks;        // live global blocks
    int local_blocks;         // live local blocks
    int misuse;               // refused calls: bad handle, double free, unlock of an unlocked block
    int active_timers;
    int dispatched;           // messages handed to DispatchMessage
    int stalls;               // GetMessage calls with nothing to wait for (answered as WM_QUIT)
    int held_dcs;             // DCs of GetDC not released
};
WIN16_CONTROL Stats stats(void) noexcept;
// The live global blocks, by handle, for a leak report.
struct GlobalBlockInfo {
    HGLOBAL handle;
    DWORD size;
    int locks;
};
WIN16_CONTROL std::vector<GlobalBlockInfo> global_blocks(void);
// The messages given to DispatchMessage since the last reset, oldest first.
WIN16_CONTROL int dispatched_count(void) noexcept;
WIN16_CONTROL MSG dispatched_message(int index) noexcept;

// Back to the state at start: no timers, no messages, no windows or menus
// (handles and timer ids numbered from 1 again), no dialog scripts,
// records, box answers or cursor history (the arrow showing), no held
// DCs, every character kDefaultCharWidth wide again, no focus,
// tick 0, peek quantum 0, task 1, fault injection off, counters cleared.
// Modules and memory blocks stay.
WIN16_CONTROL void reset(void) noexcept;

}  // namespace win16
