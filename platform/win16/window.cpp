// USER: what every window has: its parent, enabled state, focus, text,
// style, properties and paint requests, and its destruction.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/win16/internal.h"

namespace win16::detail {
namespace {

// Keeps the state of windows in the shared table windows(): the public calls mostly look their
// handle up through live(), which reports an unknown one as misuse, and then read or change the
// Window. The focus is one handle for all windows, 0 for none; SetFocus and EnableWindow move it
// through move_focus, which notifies parents, while destruction clears it silently. Dialog item
// calls find the control first and then use the window calls or SendMessage. Notifications and
// dialog procedures can run code that destroys windows, so handles are looked up again after them.
HWND focus = 0;

Window* live(HWND window, const char* caller) {
    Window* w = windows().find(window);
    if (!w) report_misuse("%s(0x%04X): unknown window", caller, window);
    return w;
}

// The notification a control sends when it gains or loses the focus.
bool focus_code(HWND window, bool gained, WORD* code) {
    const Window* w = windows().find(window);
    // On false *code stays unset, so callers must test the result before they send anything.
    if (!w) return false;
    if (is_edit(*w)) *code = gained ? EN_SETFOCUS : EN_KILLFOCUS;
    else if (is_list(*w)) *code = gained ? LBN_SETFOCUS : LBN_KILLFOCUS;
    else if (is_combo(*w)) *code = gained ? CBN_SETFOCUS : CBN_KILLFOCUS;
    else return false;
    return true;
}

}  // namespace

void reset_focus() { focus = 0; }

// Sends no notification, unlike move_focus, because the window is going away.
void focus_lost(HWND window) {
    if (focus == window) focus = 0;
}

// As Windows: the old window hears of it while it still has the focus.
HWND move_focus(HWND target) {
    const HWND old = focus;
    // Setting the focus where it already is sends nothing.
    if (target == old) return old;
    WORD code = 0;
    if (old && focus_code(old, false, &code)) notify_parent(old, code);
    // The lookup comes after the notification above, whose handler may have destroyed the target;
    // the focus then becomes 0.
    focus = target && windows().find(target) ? target : 0;
    if (focus && focus_code(focus, true, &code)) notify_parent(focus, code);
    return old;
}

// The procedure hears WM_DESTROY before the children go and WM_NCDESTROY after. The names returned
// are the properties still set after both, so those removed in either message do not count; names
// left on children are dropped.
std::vector<std::string> destroy(HWND window) {
    std::vector<std::string> properties;
    Window* w = windows().find(window);
    if (!w) return properties;
    // Copied first, because w may no longer be valid once the procedure has run.
    const DLGPROC procedure = w->dialog_procedure;
    if (procedure) procedure(window, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    // The loop runs over a copy, since destroying children may change the window's own list.
    if ((w = windows().find(window))) children = w->children;
    for (HWND child : children) destroy(child);
    if (procedure && windows().find(window)) procedure(window, WM_NCDESTROY, 0, 0);
    if ((w = windows().find(window)))
        for (const auto& property : w->properties) properties.push_back(property.first);
    focus_lost(window);
    windows().erase(window);
    return properties;
}

}  // namespace win16::detail

using namespace win16::detail;

HWND GetParent(HWND window) noexcept {
    const Window* w = live(window, "GetParent");
    return w ? w->parent : 0;
}

// Returns whether the window was disabled before, not whether the call worked; an unknown handle
// also gives FALSE.
BOOL EnableWindow(HWND window, BOOL enable) noexcept {
    Window* w = live(window, "EnableWindow");
    if (!w) return FALSE;
    const BOOL was_disabled = !is_enabled(*w);
    if (enable) w->style &= ~static_cast<DWORD>(WS_DISABLED);
    else w->style |= WS_DISABLED;
    // The style bit is already set, so a handler of the lost-focus notification finds the window
    // disabled.
    if (!enable && focus == window) move_focus(0);
    return was_disabled;
}

BOOL IsWindowEnabled(HWND window) noexcept {
    const Window* w = live(window, "IsWindowEnabled");
    return w && is_enabled(*w);
}

HWND SetFocus(HWND window) noexcept {
    // 0 is valid and takes the focus from every window; an unknown handle leaves the focus where
    // it was.
    if (window && !live(window, "SetFocus")) return 0;
    try {
        return move_focus(window);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

HWND GetFocus(void) noexcept { return focus; }

int GetWindowText(HWND window, LPSTR buffer, int size) noexcept {
    const Window* w = live(window, "GetWindowText");
    if (!buffer || size <= 0) return 0;
    // Emptied before the handle is tested, so the caller has a valid string even for an unknown
    // window.
    buffer[0] = '\0';
    if (!w) return 0;
    try {
        const std::string text = window_text(*w);
        // size includes the NUL: "hello" with size 4 copies "hel" and returns 3.
        const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return static_cast<int>(n);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int GetWindowTextLength(HWND window) noexcept {
    const Window* w = live(window, "GetWindowTextLength");
    try {
        return w ? static_cast<int>(window_text(*w).size()) : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void SetWindowText(HWND window, LPCSTR text) noexcept {
    if (!live(window, "SetWindowText")) return;
    try {
        set_window_text(window, text);
    } catch (const std::bad_alloc&) {
    }
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) noexcept {
    const HWND control = GetDlgItem(dialog, id);
    if (control) return GetWindowText(control, buffer, size);
    // A missing control empties the buffer too, so no old text is taken for the control's.
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text) noexcept {
    if (const HWND control = GetDlgItem(dialog, id)) SetWindowText(control, text);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) noexcept {
    const HWND control = GetDlgItem(dialog, id);
    if (!control) return FALSE;
    SendMessage(control, BM_SETCHECK, check, 0);
    // TRUE means only that the control exists; the answer of BM_SETCHECK is not looked at.
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) noexcept {
    const HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(SendMessage(control, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) noexcept {
    const Window* d = live(dialog, "CheckRadioButton");
    if (!d) return FALSE;
    // SendMessage may run code that changes the children, hence the copy here and the new lookup
    // of each child.
    const std::vector<HWND> children = d->children;
    for (HWND child : children) {
        const Window* c = windows().find(child);
        // The test covers ids first to last inclusive; a check outside that range clears the whole
        // group.
        if (c && c->id >= first && c->id <= last) SendMessage(child, BM_SETCHECK, c->id == check, 0);
    }
    return TRUE;
}

LRESULT GetWindowLong(HWND window, int index) noexcept {
    const Window* w = live(window, "GetWindowLong");
    // Any index but GWL_STYLE reads as 0 and is not reported.
    return w && index == GWL_STYLE ? static_cast<LRESULT>(w->style) : 0;
}

void InvalidateRect(HWND window, const RECT*, BOOL) noexcept {
    if (!window) return;  // the whole screen: nothing to record
    // Only the number of requests is kept, for control_state; the rectangle and the erase flag are
    // ignored.
    if (Window* w = live(window, "InvalidateRect")) w->invalidations++;
}

void UpdateWindow(HWND window) noexcept { live(window, "UpdateWindow"); }

// Names match without regard to case. Setting an existing one replaces its value but keeps its
// first spelling.
BOOL SetProp(HWND window, LPCSTR name, HANDLE value) noexcept {
    Window* w = live(window, "SetProp");
    if (!w) return FALSE;
    if (!name) {
        report_misuse("SetProp(0x%04X): NULL name", window);
        return FALSE;
    }
    try {
        for (auto& property : w->properties)
            if (lstrcmpi(property.first.c_str(), name) == 0) {
                property.second = value;
                return TRUE;
            }
        w->properties.emplace_back(name, value);
        return TRUE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

HANDLE GetProp(HWND window, LPCSTR name) noexcept {
    const Window* w = live(window, "GetProp");
    // A NULL name gives 0 without a misuse report, unlike in SetProp; a 0 may also be a stored
    // value.
    if (!w || !name) return 0;
    for (const auto& property : w->properties)
        if (lstrcmpi(property.first.c_str(), name) == 0) return property.second;
    return 0;
}

HANDLE RemoveProp(HWND window, LPCSTR name) noexcept {
    Window* w = live(window, "RemoveProp");
    if (!w || !name) return 0;
    for (auto it = w->properties.begin(); it != w->properties.end(); ++it)
        if (lstrcmpi(it->first.c_str(), name) == 0) {
            // Read before the erase, which makes the iterator invalid.
            const HANDLE value = it->second;
            w->properties.erase(it);
            return value;
        }
    return 0;
}

BOOL DestroyWindow(HWND window) noexcept {
    if (!live(window, "DestroyWindow")) return FALSE;
    // Refused before anything is touched, so the dialog keeps running.
    if (running_modal(window)) {
        report_misuse("DestroyWindow(0x%04X): a running modal dialog ends with EndDialog", window);
        return FALSE;
    }
    try {
        destroy(window);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}

namespace win16 {

void destroy_window(HWND window) noexcept {
    // The test first makes a dead handle a silent no-op, where DestroyWindow would report misuse.
    if (windows().find(window)) DestroyWindow(window);
}

// Reads without reporting misuse. If memory runs out, the fields filled so far are returned and
// the others keep their defaults.
ControlState control_state(HWND control) noexcept {
    ControlState s;
    const Window* w = windows().find(control);
    if (!w) return s;
    try {
        s.window = control;
        s.id = w->id;
        s.class_name = w->class_name;
        s.style = w->style;
        s.text = window_text(*w);
        s.enabled = is_enabled(*w);
        s.focused = focus == control;
        s.check = w->check;
        s.limit = is_edit(*w) || is_combo(*w) ? w->limit : 0;
        for (size_t i = 0; i < w->items.size(); ++i) {
            s.items.push_back(w->items[i].text);
            // Multiple-selection lists carry a flag in each item; other controls have one index,
            // and -1 matches no item.
            if (is_multiple(*w) ? w->items[i].selected : static_cast<int>(i) == w->selection)
                s.selected.push_back(static_cast<int>(i));
        }
        s.redraw = w->redraw;
        s.invalidations = w->invalidations;
    } catch (const std::bad_alloc&) {
    }
    return s;
}

}  // namespace win16
