// USER: the messages that the control classes answer themselves (edits,
// statics, buttons, list and combo boxes), SendMessage and GetDlgItem.
// Items and texts live in the window table, so that the dialog engine and
// the tests see the same state.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/win16/internal.h"

namespace win16::detail {
namespace {

// Answers messages for windows held in the shared window table. SendMessage and SendDlgItemMessage
// check the handle and go through deliver, which hands a control's message to control_message and
// on to the handler of its class, and another window's message to its dialog or window procedure.
// The class handlers change the table entry in place and send nothing to the parent;
// set_window_text is the path that notifies, so it works from the handle. Windows are made parent
// first, because make_control needs a live parent to list the child in.
bool is_control(const Window& w) { return is_edit(w) || is_static(w) || is_button(w) || is_list(w) || is_combo(w); }
// List and combo boxes keep their sort flag in different style bits, so the class decides which
// bit is tested.
bool is_sorted(const Window& w) { return (w.style & (is_combo(w) ? CBS_SORT : LBS_SORT)) != 0; }
bool is_three_state(const Window& w) { return button_kind(w) == BS_3STATE || button_kind(w) == BS_AUTO3STATE; }
// Push buttons and group boxes carry no check state: BM_GETCHECK answers 0 for them and
// BM_SETCHECK leaves them alone.
bool has_check(const Window& w) {
    return is_button(w) && !is_push_button(w) && button_kind(w) != BS_GROUPBOX;
}

int count(const Window& w) { return static_cast<int>(w.items.size()); }
bool valid_index(const Window& w, int index) { return index >= 0 && index < count(w); }
// The signed 16-bit cast turns the 0xFFFF that callers pass for "none" into -1, which valid_index
// rejects and find_item takes as "from the top".
int as_index(WPARAM wparam) { return static_cast<int16_t>(wparam); }

template <typename T>
T* pointer_arg(LPARAM lparam) {
    // An LPARAM holds 32 bits, so the address must lie in the low 4 GB. Going through DWORD
    // zero-extends it: 0x80001000 stays that address instead of being sign-extended into the upper
    // half of a 64-bit pointer.
    return reinterpret_cast<T*>(static_cast<uintptr_t>(static_cast<DWORD>(lparam)));
}

std::string folded(const char* text) {
    std::string s(text);
    AnsiLower(s.data());
    return s;
}

// Returns the index where the item landed, or -1 for NULL text. The caller's name is there for the
// misuse report.
LRESULT add_string(Window& w, const char* text, const char* caller) {
    if (!text) {
        report_misuse("%s: NULL text", caller);
        return -1;
    }
    int index = count(w);
    // A sorted box inserts after every item that compares less or equal, so duplicates keep the
    // order in which they were added. Adding "c" to "b", "d" gives index 1.
    if (is_sorted(w)) {
        index = 0;
        while (index < count(w) && lstrcmpi(w.items[index].text.c_str(), text) <= 0) ++index;
    }
    w.items.insert(w.items.begin() + index, ListItem{text, false});
    // The selection follows its item: with item 2 selected, an insertion at 1 makes it 3. No
    // selection (-1) is below any index and stays as it is.
    if (w.selection >= index) w.selection++;
    return index;
}

// Returns the number of items left, or -1 for a bad index.
LRESULT delete_string(Window& w, int index) {
    if (!valid_index(w, index)) return -1;
    w.items.erase(w.items.begin() + index);
    // Deleting the selected item leaves no selection; deleting one above it moves the selection
    // up, so 3 becomes 2 when item 1 goes.
    if (w.selection == index) w.selection = -1;
    else if (w.selection > index) w.selection--;
    return count(w);
}

// The first item that begins with the text, or is the text when exact (case
// ignored), searching from the item after start round to start itself.
LRESULT find_item(const Window& w, int start, const char* text, bool exact, const char* caller) {
    if (!text) {
        report_misuse("%s: NULL text", caller);
        return -1;
    }
    // A start outside the list counts as -1, so that the first step lands on item 0.
    if (!valid_index(w, start)) start = -1;
    const std::string wanted = folded(text);
    const int n = count(w);
    // With four items and start 2 the order is 3, 0, 1, 2. An empty list never enters the loop, so
    // the remainder is not taken by zero.
    for (int step = 1; step <= n; ++step) {
        int index = (start + step) % n;
        const std::string item = folded(w.items[index].text.c_str());
        // An empty text is a prefix of any item, so a prefix search for it returns the item right
        // after start.
        if (exact ? item == wanted : item.compare(0, wanted.size(), wanted) == 0) return index;
    }
    return -1;
}

// The message carries no buffer size: the caller must provide the text's length plus one byte,
// which the two text-length messages let it find out. The result leaves out the NUL.
LRESULT copy_item(const Window& w, int index, char* buffer, const char* caller) {
    if (!valid_index(w, index)) return -1;
    if (!buffer) {
        report_misuse("%s: NULL buffer", caller);
        return -1;
    }
    const std::string& text = w.items[index].text;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<LRESULT>(text.size());
}

// WM_GETTEXT: at most size-1 characters and the NUL.
LRESULT copy_text(const std::string& text, WPARAM size, char* buffer) {
    if (!buffer || size == 0) return 0;
    // For "hello" and a size of 3, n is 2: the buffer gets "he" and a NUL, and 2 is returned. Size
    // 0 has been turned away above, so size - 1 cannot wrap.
    const size_t n = std::min<size_t>(text.size(), size - 1u);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<LRESULT>(n);
}

// Leaves w.text alone; a combo box clears that itself in CB_RESETCONTENT.
void reset_content(Window& w) {
    w.items.clear();
    w.selection = -1;
    w.top_index = 0;
}

// A combo box with an edit shows the selected item's text there.
void show_selection(Window& w) {
    if (!combo_has_edit(w)) return;
    // Without a valid selection the edit is emptied, so text typed there earlier does not survive
    // CB_SETCURSEL with -1.
    w.text = valid_index(w, w.selection) ? w.items[w.selection].text : std::string();
}

// Handles a combo box's own messages. Selecting by message updates the edit text but sends no
// CBN_SELCHANGE; that comes from a user action.
LRESULT combo_message(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case CB_ADDSTRING: return add_string(w, pointer_arg<const char>(lparam), "CB_ADDSTRING");
        case CB_GETCOUNT: return count(w);
        case CB_GETCURSEL: return w.selection;
        case CB_GETLBTEXT: return copy_item(w, as_index(wparam), pointer_arg<char>(lparam), "CB_GETLBTEXT");
        case CB_GETLBTEXTLEN:
            return valid_index(w, as_index(wparam)) ? static_cast<LRESULT>(w.items[as_index(wparam)].text.size()) : -1;
        case CB_RESETCONTENT:
            reset_content(w);
            w.text.clear();
            return CB_OKAY;
        case CB_FINDSTRING:
            return find_item(w, as_index(wparam), pointer_arg<const char>(lparam), false, "CB_FINDSTRING");
        case CB_FINDSTRINGEXACT:
            return find_item(w, as_index(wparam), pointer_arg<const char>(lparam), true, "CB_FINDSTRINGEXACT");
        case CB_SELECTSTRING: {
            LRESULT index = find_item(w, as_index(wparam), pointer_arg<const char>(lparam), false, "CB_SELECTSTRING");
            // A failed search keeps the old selection and edit text.
            if (index != CB_ERR) {
                w.selection = index;
                show_selection(w);
            }
            return index;
        }
        case CB_SETCURSEL: {
            int index = as_index(wparam);
            // Any index out of range clears the selection and answers CB_ERR, so the usual way to
            // clear, index -1, also returns the error value.
            w.selection = valid_index(w, index) ? index : -1;
            show_selection(w);
            return valid_index(w, index) ? index : CB_ERR;
        }
        default: return 0;
    }
}

LRESULT set_sel(Window& w, bool select, int index) {
    if (!is_multiple(w)) return LB_ERR;
    // Index -1 addresses the whole list, which is how callers select or clear everything at once.
    if (index == -1) {
        for (ListItem& item : w.items) item.selected = select;
        return LB_OKAY;
    }
    if (!valid_index(w, index)) return LB_ERR;
    w.items[index].selected = select;
    return LB_OKAY;
}

// Writes the selected indexes in ascending order and stops at room, so the result can be smaller
// than LB_GETSELCOUNT. Returns how many were written.
LRESULT selected_items(const Window& w, WPARAM room, int16_t* out) {
    if (!is_multiple(w)) return LB_ERR;
    if (!out) {
        report_misuse("LB_GETSELITEMS: NULL buffer");
        return LB_ERR;
    }
    int n = 0;
    for (int i = 0; i < count(w) && n < room; ++i)
        if (w.items[i].selected) out[n++] = static_cast<int16_t>(i);
    return n;
}

// Single-selection lists keep their choice in w.selection, multiple-selection lists in each item's
// selected flag. The cases for one kind answer LB_ERR for the other, so the two states do not mix.
LRESULT list_message(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case LB_ADDSTRING: return add_string(w, pointer_arg<const char>(lparam), "LB_ADDSTRING");
        case LB_DELETESTRING: return delete_string(w, as_index(wparam));
        case LB_RESETCONTENT: reset_content(w); return LB_OKAY;
        // The flag travels in wparam and the item index in the low word of lparam, signed so that
        // 0xFFFF means all items.
        case LB_SETSEL: return set_sel(w, wparam != 0, static_cast<int16_t>(LOWORD(lparam)));
        case LB_SETCURSEL: {
            if (is_multiple(w)) return LB_ERR;
            int index = as_index(wparam);
            // Clearing with -1 takes effect and then still falls into the range check below, so it
            // returns LB_ERR. Other bad indexes return the same value but leave the selection
            // alone.
            if (index == -1) w.selection = -1;
            if (!valid_index(w, index)) return LB_ERR;
            w.selection = index;
            return index;
        }
        case LB_GETSEL: {
            int index = as_index(wparam);
            if (!valid_index(w, index)) return LB_ERR;
            return is_multiple(w) ? (w.items[index].selected ? 1 : 0) : (w.selection == index ? 1 : 0);
        }
        case LB_GETCURSEL: return is_multiple(w) ? LB_ERR : w.selection;
        case LB_GETTEXT: return copy_item(w, as_index(wparam), pointer_arg<char>(lparam), "LB_GETTEXT");
        case LB_GETTEXTLEN:
            return valid_index(w, as_index(wparam)) ? static_cast<LRESULT>(w.items[as_index(wparam)].text.size()) : LB_ERR;
        case LB_GETCOUNT: return count(w);
        case LB_SELECTSTRING: {
            if (is_multiple(w)) return LB_ERR;
            LRESULT index = find_item(w, as_index(wparam), pointer_arg<const char>(lparam), false, "LB_SELECTSTRING");
            if (index != LB_ERR) w.selection = index;
            return index;
        }
        case LB_FINDSTRING:
            return find_item(w, as_index(wparam), pointer_arg<const char>(lparam), false, "LB_FINDSTRING");
        case LB_FINDSTRINGEXACT:
            return find_item(w, as_index(wparam), pointer_arg<const char>(lparam), true, "LB_FINDSTRINGEXACT");
        case LB_GETSELCOUNT:
            return is_multiple(w) ? std::count_if(w.items.begin(), w.items.end(), [](const ListItem& i) { return i.selected; })
                                  : LB_ERR;
        case LB_GETSELITEMS: return selected_items(w, wparam, pointer_arg<int16_t>(lparam));
        // Tab stops affect drawing alone, so they are acknowledged without being stored.
        case LB_SETTABSTOPS: return TRUE;
        case LB_SETTOPINDEX:
            // Index 0 is accepted for an empty list too, so scrolling to the top works before any
            // item has been added.
            if (!valid_index(w, as_index(wparam)) && !(as_index(wparam) == 0 && w.items.empty())) return LB_ERR;
            w.top_index = as_index(wparam);
            return LB_OKAY;
        case LB_GETTOPINDEX: return w.top_index;
        default: return 0;
    }
}

LRESULT edit_message(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        // A limit of 0 asks for the default limit, not for an edit that takes nothing. The limit
        // restrains typed text; set_window_text does not apply it.
        case EM_LIMITTEXT: w.limit = wparam ? wparam : Window::EDIT_DEFAULT_LIMIT; return 0;
        case EM_SETREADONLY:
            w.style = wparam ? (w.style | ES_READONLY) : (w.style & ~static_cast<DWORD>(ES_READONLY));
            return TRUE;
        // Both ends of the selection are packed in lparam; they are kept as one value, without
        // checking them against the text, and EM_GETSEL returns that value unchanged.
        case EM_SETSEL: w.edit_selection = static_cast<DWORD>(lparam); return 0;
        case EM_GETSEL: return static_cast<LRESULT>(w.edit_selection);
        default: return 0;
    }
}

LRESULT button_message(Window& w, UINT message, WPARAM wparam) {
    switch (message) {
        case BM_GETCHECK: return has_check(w) ? w.check : 0;
        case BM_SETCHECK:
            // A three-state button caps the value at BST_INDETERMINATE (2), so 5 becomes 2; the
            // other kinds store 5 as 1.
            if (has_check(w)) w.check = is_three_state(w) ? std::min<int>(wparam, BST_INDETERMINATE) : wparam != 0;
            return 0;
        default: return 0;
    }
}

// The messages of any control class.  WM_SETTEXT is the caller's: it
// notifies, so no reference into the table may be held across it.
LRESULT control_message(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        // The text messages go through window_text, not w.text, because a combo box without an
        // edit takes its text from the selected item.
        case WM_GETTEXT: return copy_text(window_text(w), wparam, pointer_arg<char>(lparam));
        case WM_GETTEXTLENGTH: return static_cast<LRESULT>(window_text(w).size());
        case WM_SETREDRAW: w.redraw = wparam != 0; return 0;
        default: break;
    }
    if (is_combo(w)) return combo_message(w, message, wparam, lparam);
    if (is_list(w)) return list_message(w, message, wparam, lparam);
    if (is_edit(w)) return edit_message(w, message, wparam, lparam);
    if (is_button(w)) return button_message(w, message, wparam);
    return 0;
}

// Names the messages that deliver passes on to default_text_message when a dialog leaves them
// unanswered.
bool is_text_message(UINT message) {
    return message == WM_SETTEXT || message == WM_GETTEXT || message == WM_GETTEXTLENGTH;
}

// What DefWindowProc does with a window's text.
LRESULT default_text_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SETTEXT) {
        set_window_text(window, pointer_arg<const char>(lparam));
        return TRUE;
    }
    // Looked up by handle, since a dialog procedure has usually run just before and may have
    // destroyed the window.
    Window* w = windows().find(window);
    if (!w) return 0;
    if (message == WM_GETTEXT) return copy_text(window_text(*w), wparam, pointer_arg<char>(lparam));
    return static_cast<LRESULT>(window_text(*w).size());
}

// Upper case, because create_control converts the requested name before comparing.
const char* const kControlClasses[] = {"EDIT", "STATIC", "BUTTON", "LISTBOX", "COMBOBOX"};

}  // namespace

// A combo box without an edit has no text of its own: it shows the selected item, or nothing when
// none is selected.
std::string window_text(const Window& w) {
    if (is_combo(w) && !combo_has_edit(w)) return valid_index(w, w.selection) ? w.items[w.selection].text : std::string();
    return w.text;
}

void set_window_text(HWND window, const char* text) {
    Window* w = windows().find(window);
    if (!w) return;
    if (is_list(*w) || (is_combo(*w) && !combo_has_edit(*w))) return;  // no text of their own
    // NULL clears the text.
    w->text = text ? text : "";
    if (is_edit(*w)) {
        // The text is stored before the parent hears of it, so a handler reads the new value. From
        // here on the handle is used and not w, because a handler may destroy the edit; the second
        // notification then finds no window and does nothing.
        notify_parent(window, EN_UPDATE);
        notify_parent(window, EN_CHANGE);
    }
}

// Routes a message in a fixed order: the built-in control classes, then a dialog procedure, then a
// window procedure. An unknown window gets 0 without a misuse report, so callers that want one
// check first, as SendMessage does.
LRESULT deliver(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = windows().find(window);
    if (!w) return 0;
    try {
        if (is_control(*w)) {
            if (message == WM_SETTEXT) {
                set_window_text(window, pointer_arg<const char>(lparam));
                return TRUE;
            }
            return control_message(*w, message, wparam, lparam);
        }
    } catch (const std::bad_alloc&) {
        return -2;  // CB_ERRSPACE / LB_ERRSPACE
    }
    // The procedure may create or destroy windows: call it through a copy.
    if (DLGPROC dialog_procedure = w->dialog_procedure) {
        const LRESULT handled = dialog_procedure(window, message, wparam, lparam);
        // A zero answer means "not handled". For text messages the default then stores or reads
        // the text; for others the zero itself is returned.
        if (handled || !is_text_message(message)) return handled;
        return default_text_message(window, message, wparam, lparam);
    }
    if (WNDPROC procedure = w->procedure) return procedure(window, message, wparam, lparam);
    // A dialog without any procedure still keeps its text; other windows without one answer 0.
    return is_dialog(*w) && is_text_message(message) ? default_text_message(window, message, wparam, lparam) : 0;
}

// Sends WM_COMMAND with the control's id in wparam, its handle in the low word of lparam and the
// code in the high word. Nothing is sent unless the parent is a dialog with a procedure, so a
// dialog hears nothing while its controls are being made.
void notify_parent(HWND control, WORD code) {
    const Window* c = windows().find(control);
    if (!c) return;
    const HWND parent = c->parent;
    const WORD id = c->id;
    const Window* p = windows().find(parent);
    if (!p || !is_dialog(*p) || !p->dialog_procedure) return;
    DLGPROC procedure = p->dialog_procedure;
    procedure(parent, WM_COMMAND, id, MAKELONG(control, code));
}

// Expects one of the upper-case names in kControlClasses and does not check it. Returns 0 when the
// parent is unknown or the table takes no more windows, and lets std::bad_alloc through to the
// caller.
HWND make_control(HWND parent, int id, const std::string& class_name, DWORD style, const char* text) {
    Window* owner = windows().find(parent);
    if (!owner) return 0;
    Window w;
    w.class_name = class_name;
    w.parent = parent;
    // The id is cut to 16 bits, so -1 is stored as 0xFFFF; lookups must cast the same way to find
    // it.
    w.id = static_cast<WORD>(id);
    w.style = style;
    w.text = text ? text : "";
    // Room is made before the insertion, so that push_back cannot throw once the control is in the
    // table and leave it there without its parent listing it.
    owner->children.reserve(owner->children.size() + 1);
    HWND control = windows().insert(std::move(w));  // entries of the table never move
    if (control) owner->children.push_back(control);
    return control;
}

}  // namespace win16::detail

using namespace win16::detail;

LRESULT SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (!windows().find(window)) {
        report_misuse("SendMessage(0x%04X, 0x%04X): unknown window", window, message);
        return 0;
    }
    return deliver(window, message, wparam, lparam);
}

// Children are searched in creation order, so the first of several with the same id wins. A
// missing id returns 0 without counting as misuse; an unknown dialog does count.
HWND GetDlgItem(HWND dialog, int id) noexcept {
    const Window* d = windows().find(dialog);
    if (!d) {
        report_misuse("GetDlgItem(0x%04X, %d): unknown window", dialog, id);
        return 0;
    }
    for (HWND child : d->children) {
        const Window* c = windows().find(child);
        if (c && c->parent == dialog && c->id == static_cast<WORD>(id)) return child;
    }
    return 0;
}

// Returns 0 when the control is missing, which cannot be told apart from a control that answered
// 0.
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessage(control, message, wparam, lparam) : 0;
}

namespace win16 {

// Makes a dialog with no procedure and no controls; owner may be 0. Failure, including lack of
// memory, returns 0.
HWND create_dialog_window(HWND owner) noexcept {
    if (owner && !windows().find(owner)) {
        report_misuse("create_dialog_window: owner 0x%04X is not a window", owner);
        return 0;
    }
    try {
        Window w;
        w.class_name = DIALOG_CLASS;
        w.parent = owner;
        return windows().insert(std::move(w));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

HWND create_control(HWND parent, int id, const char* class_name, DWORD style) noexcept {
    if (!windows().find(parent)) {
        report_misuse("create_control(%d): parent 0x%04X is not a window", id, parent);
        return 0;
    }
    try {
        std::string name = class_name ? class_name : "";
        // Class names are matched without regard to case, so "Edit" and "EDIT" make the same
        // control.
        AnsiUpper(name.data());
        if (std::find(std::begin(kControlClasses), std::end(kControlClasses), name) == std::end(kControlClasses)) {
            report_misuse("create_control(%d): class \"%s\" is not known", id, class_name ? class_name : "(null)");
            return 0;
        }
        return make_control(parent, id, name, style, nullptr);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Returns copies, so the result stays usable after the control changes or goes. An unknown window
// gives an empty list.
std::vector<std::string> control_items(HWND control) noexcept {
    try {
        std::vector<std::string> texts;
        if (const Window* w = windows().find(control))
            for (const ListItem& item : w->items) texts.push_back(item.text);
        return texts;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// Gives -1 for a multiple-selection list as well, whose state control_selected_items reads
// instead.
int control_selection(HWND control) noexcept {
    const Window* w = windows().find(control);
    return w && (is_list(*w) || is_combo(*w)) && !is_multiple(*w) ? w->selection : -1;
}

std::vector<int> control_selected_items(HWND control) noexcept {
    try {
        std::vector<int> indexes;
        if (const Window* w = windows().find(control); w && is_multiple(*w))
            for (int i = 0; i < count(*w); ++i)
                if (w->items[i].selected) indexes.push_back(i);
        return indexes;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace win16
