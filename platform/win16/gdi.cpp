// GDI: device contexts of windows and deterministic text metrics, so that
// the widths of generated lines are predictable in tests.
#include <array>
#include <map>
#include <new>

#include "platform/win16/internal.h"

namespace win16::detail {
namespace {

using WidthTable = std::array<int16_t, 256>;

// Measures text by adding up per-character widths from tables that tests can change, and hands out
// device contexts that are no more than handles mapped to a window. Both extent calls go through
// extent, which uses widths_of to get from the DC to its window and on to that window's table or
// the shared one. The tables are looked up at each measurement, so a width changed after GetDC
// still counts for that DC.
WidthTable default_widths() {
    WidthTable t;
    t.fill(kDefaultCharWidth);
    return t;
}

struct TextMetrics {
    WidthTable shared = default_widths();  // window 0 and every window without its own
    std::map<HWND, WidthTable> own;
    HandleTable<HWND> dcs;  // DC -> its window
};

TextMetrics& metrics() {
    static TextMetrics m;
    return m;
}

const WidthTable* widths_of(HDC dc, const char* caller) {
    const HWND* window = metrics().dcs.find(dc);
    if (!window) {
        report_misuse("%s(0x%04X): unknown DC", caller, dc);
        return nullptr;
    }
    auto it = metrics().own.find(*window);
    return it == metrics().own.end() ? &metrics().shared : &it->second;
}

// cx of the text, cut to 16 bits as the Win16 field is; false on misuse.
bool extent(HDC dc, LPCSTR text, int count, const char* caller, int16_t* cx) {
    const WidthTable* table = widths_of(dc, caller);
    if (!table) return false;
    if (count < 0 || (count > 0 && !text)) {
        report_misuse("%s: text %p with count %d", caller, static_cast<const void*>(text), count);
        return false;
    }
    // Unsigned arithmetic keeps the low 16 bits right even if the sum wraps or a width is
    // negative: -1 is added as 65535, which is the same modulo 65536. A sum of 40000 comes out as
    // -25536.
    uint32_t sum = 0;
    // The cast to unsigned char keeps characters from 0x80 up from becoming negative indexes where
    // char is signed.
    for (int i = 0; i < count; ++i) sum += static_cast<uint16_t>((*table)[static_cast<unsigned char>(text[i])]);
    *cx = static_cast<int16_t>(sum & 0xFFFF);
    return true;
}

}  // namespace

void reset_text_metrics() {
    metrics().shared = default_widths();
    metrics().own.clear();
    // This also restarts the DC numbering at 1, so each test sees the same handles.
    metrics().dcs.clear();
}

int held_dc_count() { return metrics().dcs.size(); }

}  // namespace win16::detail

using namespace win16::detail;

HDC GetDC(HWND window) noexcept {
    // Window 0 is accepted without a lookup and is measured with the shared table unless it is
    // given no other.
    if (window && !windows().find(window)) {
        report_misuse("GetDC(0x%04X): unknown window", window);
        return 0;
    }
    try {
        return metrics().dcs.insert(window);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int ReleaseDC(HWND window, HDC dc) noexcept {
    const HWND* owner = metrics().dcs.find(dc);
    // The window must be the one passed to GetDC, so a DC got for window 0 is released with window
    // 0.
    if (!owner || *owner != window) {
        report_misuse("ReleaseDC(0x%04X, 0x%04X): not a DC held for that window", window, dc);
        return 0;
    }
    metrics().dcs.erase(dc);
    return 1;
}

BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, SIZE* size) noexcept {
    int16_t cx = 0;
    if (!size) {
        report_misuse("GetTextExtentPoint: NULL size");
        return 0;
    }
    // On failure the caller's size is left as it was.
    if (!extent(dc, text, count, "GetTextExtentPoint", &cx)) return 0;
    size->cx = cx;
    size->cy = win16::kFontHeight;
    return 1;
}

DWORD GetTextExtent(HDC dc, LPCSTR text, int count) noexcept {
    int16_t cx = 0;
    if (!extent(dc, text, count, "GetTextExtent", &cx)) return 0;
    // The width goes through uint16_t first; otherwise a negative one would be sign-extended over
    // the height in the high word. A cx of -25536 is packed as 0x9C40.
    return static_cast<DWORD>(static_cast<uint16_t>(cx)) | (static_cast<DWORD>(win16::kFontHeight) << 16);
}

namespace win16 {

void set_char_width(HWND window, unsigned char character, int16_t width) noexcept {
    try {
        if (!window) {
            metrics().shared[character] = width;
            return;
        }
        // The first width set for a window copies the shared table as it stands; later changes to
        // the shared widths do not reach that window.
        auto it = metrics().own.try_emplace(window, metrics().shared).first;
        it->second[character] = width;
    } catch (const std::bad_alloc&) {
    }
}

std::vector<HeldDC> held_dcs(void) {
    std::vector<HeldDC> held;
    for (const auto& [dc, window] : metrics().dcs.entries()) held.push_back({dc, window});
    return held;
}

}  // namespace win16
