// The records a module defines for the Windows stand-in: what its resource
// script (string table, dialog templates) and its module definition (name,
// exports, local heap, the modules it imports) would give it.  The loader
// registers them (win16_control.h); LoadString and the dialog calls read
// them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win16/windows.h"

namespace win16 {

// A module's resources: what its resource script and module definition give.
struct StringResource {
    UINT id;
    const char* text;
};
struct ExportEntry {
    const char* name;
    UINT ordinal;
};

// A dialog template: the caption and the controls in tab order.  A control
// is its id (IDC_STATIC for a label nobody addresses), its class, its text
// (label, button text or an edit's first text; NULL is "") and its style:
// the class's own bits (ES_PASSWORD, ES_AUTOHSCROLL, BS_DEFPUSHBUTTON,
// BS_AUTOCHECKBOX, BS_3STATE, BS_GROUPBOX, LBS_SORT, LBS_MULTIPLESEL,
// LBS_USETABSTOPS, CBS_DROPDOWNLIST, CBS_SORT, ...) with WS_TABSTOP,
// WS_GROUP (starts a group of radio buttons), WS_DISABLED (disabled at
// first) and WS_HSCROLL.  List boxes send their notifications whether or
// not they have LBS_NOTIFY, as those of a resource script have it.
enum class ControlClass : uint8_t { Edit, Static, Button, ListBox, ComboBox };
struct DialogControl {
    UINT id;
    ControlClass kind;
    const char* text;
    DWORD style;
};
struct DialogTemplate {
    UINT id;  // 0 ends a module's table
    const char* caption;
    const DialogControl* controls;
    UINT control_count;
};
// A template over a whole array of controls.
template <std::size_t N>
constexpr DialogTemplate dialog_template(UINT id, const char* caption, const DialogControl (&controls)[N]) {
    return DialogTemplate{id, caption, controls, static_cast<UINT>(N)};
}

struct ModuleResources {
    const char* module_name;        // "QSORA7"
    const StringResource* strings;  // ended by an entry with text NULL
    const ExportEntry* exports;     // ended by an entry with name NULL
    UINT heap_size;                 // local heap of the module definition
    const DialogTemplate* dialogs = nullptr;  // ended by an entry with id 0; NULL: none
    // The modules it links whose start-up must run before its own, by
    // module name ("QSDBLMSG"), ended by NULL; NULL: none.  The loader
    // starts each when its first user loads and ends it after the last.
    const char* const* needs = nullptr;
};

}  // namespace win16
