// USER: dialog windows, their controls, and the messages that list and
// combo boxes answer.  Items live in the window table, so that the dialog
// engine and the tests see the same state.
#include <cstring>
#include <new>

#include "platform/win16/internal.h"

namespace win16::detail {
namespace {

bool is_combo(const Window& w) { return w.class_name == "COMBOBOX"; }
bool is_list(const Window& w) { return w.class_name == "LISTBOX"; }
bool is_multiple(const Window& w) { return is_list(w) && (w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool is_sorted(const Window& w) { return (w.style & (is_combo(w) ? CBS_SORT : LBS_SORT)) != 0; }

int count(const Window& w) { return static_cast<int>(w.items.size()); }
bool valid_index(const Window& w, int index) { return index >= 0 && index < count(w); }
int as_index(WPARAM wparam) { return static_cast<int16_t>(wparam); }

template <typename T>
T* pointer_arg(LPARAM lparam) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(static_cast<DWORD>(lparam)));
}

std::string folded(const char* text) {
    std::string s(text);
    AnsiLower(s.data());
    return s;
}

LRESULT add_string(Window& w, const char* text, const char* caller) {
    if (!text) {
        report_misuse("%s: NULL text", caller);
        return -1;
    }
    int index = count(w);
    if (is_sorted(w)) {
        index = 0;
        while (index < count(w) && lstrcmpi(w.items[index].text.c_str(), text) <= 0) ++index;
    }
    w.items.insert(w.items.begin() + index, ListItem{text, false});
    if (w.selection >= index) w.selection++;
    return index;
}

// The first item that begins with the text (case ignored), searching from
// the item after start round to start itself.
LRESULT find_prefix(const Window& w, int start, const char* text, const char* caller) {
    if (!text) {
        report_misuse("%s: NULL text", caller);
        return -1;
    }
    if (!valid_index(w, start)) start = -1;
    const std::string prefix = folded(text);
    const int n = count(w);
    for (int step = 1; step <= n; ++step) {
        int index = (start + step) % n;
        if (folded(w.items[index].text.c_str()).compare(0, prefix.size(), prefix) == 0) return index;
    }
    return -1;
}

LRESULT copy_text(const Window& w, int index, char* buffer, const char* caller) {
    if (!valid_index(w, index)) return -1;
    if (!buffer) {
        report_misuse("%s: NULL buffer", caller);
        return -1;
    }
    const std::string& text = w.items[index].text;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<LRESULT>(text.size());
}

void reset_content(Window& w) {
    w.items.clear();
    w.selection = -1;
}

LRESULT combo_message(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case CB_ADDSTRING: return add_string(w, pointer_arg<const char>(lparam), "CB_ADDSTRING");
        case CB_GETCOUNT: return count(w);
        case CB_GETCURSEL: return w.selection;
        case CB_GETLBTEXT: return copy_text(w, as_index(wparam), pointer_arg<char>(lparam), "CB_GETLBTEXT");
        case CB_GETLBTEXTLEN:
            return valid_index(w, as_index(wparam)) ? static_cast<LRESULT>(w.items[as_index(wparam)].text.size()) : -1;
        case CB_RESETCONTENT: reset_content(w); return CB_OKAY;
        case CB_FINDSTRING: return find_prefix(w, as_index(wparam), pointer_arg<const char>(lparam), "CB_FINDSTRING");
        case CB_SELECTSTRING: {
            LRESULT index = find_prefix(w, as_index(wparam), pointer_arg<const char>(lparam), "CB_SELECTSTRING");
            if (index != CB_ERR) w.selection = index;
            return index;
        }
        case CB_SETCURSEL: {
            int index = as_index(wparam);
            w.selection = valid_index(w, index) ? index : -1;
            return valid_index(w, index) ? index : CB_ERR;
        }
        default: return 0;
    }
}

LRESULT set_sel(Window& w, bool select, int index) {
    if (!is_multiple(w)) return LB_ERR;
    if (index == -1) {
        for (ListItem& item : w.items) item.selected = select;
        return LB_OKAY;
    }
    if (!valid_index(w, index)) return LB_ERR;
    w.items[index].selected = select;
    return LB_OKAY;
}

LRESULT list_message(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case LB_ADDSTRING: return add_string(w, pointer_arg<const char>(lparam), "LB_ADDSTRING");
        case LB_RESETCONTENT: reset_content(w); return LB_OKAY;
        case LB_SETSEL: return set_sel(w, wparam != 0, static_cast<int16_t>(LOWORD(lparam)));
        case LB_SETCURSEL: {
            if (is_multiple(w)) return LB_ERR;
            int index = as_index(wparam);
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
        case LB_GETTEXT: return copy_text(w, as_index(wparam), pointer_arg<char>(lparam), "LB_GETTEXT");
        case LB_GETCOUNT: return count(w);
        case LB_FINDSTRING: return find_prefix(w, as_index(wparam), pointer_arg<const char>(lparam), "LB_FINDSTRING");
        default: return 0;
    }
}

const Window* find_control(HWND control) {
    const Window* w = windows().find(control);
    return w && (is_combo(*w) || is_list(*w)) ? w : nullptr;
}

}  // namespace
}  // namespace win16::detail

using namespace win16::detail;

LRESULT SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    Window* w = windows().find(window);
    if (!w) {
        report_misuse("SendMessage(0x%04X, 0x%04X): unknown window", window, message);
        return 0;
    }
    try {
        if (is_combo(*w)) return combo_message(*w, message, wparam, lparam);
        if (is_list(*w)) return list_message(*w, message, wparam, lparam);
    } catch (const std::bad_alloc&) {
        return -2;  // CB_ERRSPACE / LB_ERRSPACE
    }
    // The procedure may create or destroy windows: call it through a copy.
    WNDPROC procedure = w->procedure;
    return procedure ? procedure(window, message, wparam, lparam) : 0;
}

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

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessage(control, message, wparam, lparam) : 0;
}

namespace win16 {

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
    Window* owner = windows().find(parent);
    if (!owner) {
        report_misuse("create_control(%d): parent 0x%04X is not a window", id, parent);
        return 0;
    }
    try {
        std::string name = class_name ? class_name : "";
        AnsiUpper(name.data());
        if (name != "COMBOBOX" && name != "LISTBOX") {
            report_misuse("create_control(%d): class \"%s\" is not known", id, class_name ? class_name : "(null)");
            return 0;
        }
        Window w;
        w.class_name = name;
        w.parent = parent;
        w.id = static_cast<WORD>(id);
        w.style = style;
        owner->children.reserve(owner->children.size() + 1);
        HWND control = windows().insert(std::move(w));  // entries of the table never move
        if (control) owner->children.push_back(control);
        return control;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

std::vector<std::string> control_items(HWND control) noexcept {
    try {
        std::vector<std::string> texts;
        if (const Window* w = find_control(control))
            for (const ListItem& item : w->items) texts.push_back(item.text);
        return texts;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

int control_selection(HWND control) noexcept {
    const Window* w = find_control(control);
    return w && !is_multiple(*w) ? w->selection : -1;
}

std::vector<int> control_selected_items(HWND control) noexcept {
    try {
        std::vector<int> indexes;
        if (const Window* w = find_control(control); w && is_multiple(*w))
            for (int i = 0; i < count(*w); ++i)
                if (w->items[i].selected) indexes.push_back(i);
        return indexes;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace win16
