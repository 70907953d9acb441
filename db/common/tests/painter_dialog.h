// A host painter dialog with combo boxes, as the painters hand one to a
// driver's type commands in first_arg = MAKELONG(control id, dialog).
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "db/common/context.h"
#include "platform/win16/win16_control.h"
#include "platform/win16/windows.h"

class PainterDialog {
protected:
    // Opens the dialog; the fixture's win16 reset closes it.
    void open_dialog() { dialog_ = win16::create_dialog_window(); }
    HWND add_combo(int id, DWORD style) {
        HWND combo = win16::create_control(dialog_, id, "COMBOBOX", style);
        EXPECT_NE(combo, 0);
        return combo;
    }
    uint32_t painter(uint16_t control) const { return static_cast<uint32_t>(MAKELONG(control, dialog_)); }
    static void add_item(HWND combo, const char* text) {
        SendMessage(combo, CB_ADDSTRING, 0, static_cast<LPARAM>(u32_from_ptr(text)));
    }

private:
    HWND dialog_ = 0;
};
