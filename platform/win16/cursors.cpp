// USER: the system cursors and the history of SetCursor, so that a test can
// see every wait cursor restored.
#include <cstdint>
#include <new>

#include "platform/win16/internal.h"

namespace win16::detail {
namespace {

struct SystemCursor {
    uintptr_t id;  // the IDC_ resource number
    HCURSOR handle;
    const char* name;
};
constexpr SystemCursor kCursors[] = {
    {32512, 0x7F00, "arrow"},
    {32513, 0x7F01, "ibeam"},
    {32514, 0x7F02, "wait"},
};
constexpr HCURSOR kArrow = 0x7F00;

struct Cursors {
    HCURSOR current = kArrow;
    std::vector<HCURSOR> history;
};

Cursors& cursors() {
    static Cursors c;
    return c;
}

}  // namespace

void reset_cursors() {
    cursors().current = kArrow;
    cursors().history.clear();
}

}  // namespace win16::detail

using namespace win16::detail;

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) noexcept {
    if (instance) return 0;  // the drivers carry no cursors
    const uintptr_t id = reinterpret_cast<uintptr_t>(name);
    for (const SystemCursor& c : kCursors)
        if (c.id == id) return c.handle;
    return 0;
}

HCURSOR SetCursor(HCURSOR cursor) noexcept {
    Cursors& c = cursors();
    const HCURSOR previous = c.current;
    c.current = cursor;
    try {
        c.history.push_back(cursor);
    } catch (const std::bad_alloc&) {
    }
    return previous;
}

namespace win16 {

std::vector<HCURSOR> cursor_history() noexcept {
    try {
        return cursors().history;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

HCURSOR current_cursor() noexcept { return cursors().current; }

const char* cursor_name(HCURSOR cursor) noexcept {
    for (const SystemCursor& c : kCursors)
        if (c.handle == cursor) return c.name;
    return "";
}

}  // namespace win16
