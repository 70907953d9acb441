// A host painter dialog with combo boxes, as the painters hand one to a
// driver's type commands in first_arg = MAKELONG(control id, dialog).
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "db/common/commands.h"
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

// A driver's type-command fixture with a painter dialog holding the type
// combo box 6601, and the three combo commands sent through the fixture's
// ask(command, word_arg, first_arg).
template <typename DriverFixture>
class TypeComboTest : public DriverFixture, protected PainterDialog {
protected:
    void SetUp() override {
        DriverFixture::SetUp();
        open_dialog();
        combo_ = add_combo(6601, CBS_DROPDOWNLIST);
    }
    void fill(uint16_t control = 6601) { this->ask(CMD_TYPE_FILL_CONTROL, 0, painter(control)); }
    void select(uint16_t type_id, uint16_t control = 6601) {
        this->ask(CMD_TYPE_SELECT_IN_CONTROL, type_id, painter(control));
    }
    uint32_t read(uint16_t control = 6601) { return this->ask(CMD_TYPE_READ_FROM_CONTROL, 0, painter(control)); }

    HWND combo_ = 0;
};
