// USER: menus of the host, which drivers fill with InsertMenu and grey with
// EnableMenuItem.
#include <new>

#include "platform/win16/internal.h"

namespace win16::detail {
namespace {

struct Menu {
    std::vector<MenuItem> items;  // top-down
};

HandleTable<Menu>& menus() {
    static HandleTable<Menu> table;
    return table;
}

// These are the bits EnableMenuItem replaces and reports. MF_SEPARATOR is left out, so greying or
// enabling an entry cannot change whether it is a separator.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED;

// The index of the item a call names, or -1.
int find_item(const Menu& menu, UINT item, UINT flags) {
    // A position equal to the item count names no item and gives -1, which InsertMenu turns into
    // an append.
    if (flags & MF_BYPOSITION) return item < menu.items.size() ? static_cast<int>(item) : -1;
    for (size_t i = 0; i < menu.items.size(); ++i)
        if (menu.items[i].id == item) return static_cast<int>(i);
    return -1;
}

}  // namespace

void reset_menus() { menus().clear(); }

}  // namespace win16::detail

using namespace win16::detail;

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT id, LPCSTR text) noexcept {
    Menu* m = menus().find(menu);
    if (!m) {
        report_misuse("InsertMenu(0x%04X): unknown menu", menu);
        return FALSE;
    }
    try {
        int at = find_item(*m, position, flags);
        if (at < 0) {
            // An id that matches nothing fails, but a position past the end appends: position 9 in
            // a menu of three items inserts at index 3.
            if (!(flags & MF_BYPOSITION)) return FALSE;
            at = static_cast<int>(m->items.size());
        }
        const bool separator = (flags & MF_SEPARATOR) != 0;
        // Only the state and separator bits are stored, since MF_BYPOSITION describes the call and
        // not the item.
        m->items.insert(m->items.begin() + at,
                        win16::MenuItem{id, separator || !text ? "" : text, static_cast<UINT>(flags & (kStateBits | MF_SEPARATOR))});
        return TRUE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

int EnableMenuItem(HMENU menu, UINT item, UINT flags) noexcept {
    Menu* m = menus().find(menu);
    if (!m) {
        report_misuse("EnableMenuItem(0x%04X): unknown menu", menu);
        return -1;
    }
    const int at = find_item(*m, item, flags);
    if (at < 0) return -1;
    win16::MenuItem& entry = m->items[at];
    // Read before the next line overwrites it, because the caller gets the old state: enabling a
    // greyed item answers MF_GRAYED.
    const int previous = static_cast<int>(entry.flags & kStateBits);
    entry.flags = static_cast<UINT>((entry.flags & ~kStateBits) | (flags & kStateBits));
    return previous;
}

namespace win16 {

HMENU create_menu() noexcept {
    try {
        return menus().insert(Menu{});
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Hands out a copy, so later menu calls do not affect it. An unknown menu looks the same as an
// empty one.
std::vector<MenuItem> menu_items(HMENU menu) noexcept {
    try {
        const Menu* m = menus().find(menu);
        return m ? m->items : std::vector<MenuItem>{};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace win16
