// The choice combo boxes of the profile pages and the reading of a
// control's text into its row.
#include "db/dblib/common/dblib_profile.h"

#include <cstring>
#include <string>

#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"

namespace {

// Links a choice combo box to the profile row behind it. drv_profile_choice_combo sends a request
// to fill, show or read_back, which walk the same choice table up to its end row and match by
// value or by shown text. Reading back has two stages: drv_profile_read_control stores the shown
// text in the row, then read_back swaps that text for the choice's value. A row value of NULL
// means the default throughout.
constexpr int kTextSize = 100;
// Style bits 0-3 of a combo box.
constexpr DWORD kComboWithEdit = CBS_DROPDOWN;
constexpr DWORD kDropDownList = CBS_DROPDOWNLIST;

// The record's fields are fixed arrays: a full one has no NUL.

std::string choice_value(const ProfileChoice& c) { return drv_field_text(c.value, sizeof c.value); }
std::string default_text(const ProfileControl& row) { return drv_field_text(row.default_text, sizeof row.default_text); }

bool is_choice(const ProfileChoice* c) { return c->string_id > 0; }

std::string choice_text(const ProfileChoice& c) {
    char text[kTextSize];
    drv_load_string(static_cast<UINT>(c.string_id), text, sizeof text);
    return text;
}

LPARAM text_arg(const char* text) { return static_cast<LPARAM>(u32_from_ptr(text)); }

// CBS_DROPDOWN is 2 and CBS_DROPDOWNLIST is 3, so they share a bit: callers compare the whole
// four-bit number instead of testing one flag.
DWORD combo_kind(HWND page, uint16_t control_id) {
    return static_cast<DWORD>(GetWindowLong(GetDlgItem(page, control_id), GWL_STYLE)) & 0xF;
}

const ProfileChoice* choice_of_value(const ProfileChoice* choices, const char* value) {
    if (!value) return nullptr;
    for (const ProfileChoice* c = choices; is_choice(c); ++c)
        if (drv_equal_ignoring_case(choice_value(*c).c_str(), value)) return c;
    return nullptr;
}

const ProfileChoice* choice_of_text(const ProfileChoice* choices, const char* text) {
    for (const ProfileChoice* c = choices; is_choice(c); ++c)
        if (choice_text(*c) == text) return c;
    return nullptr;
}

int16_t fill(const ProfileControlInfo* info, const ProfileControl& row, const ProfileChoice* choices,
             uint16_t control_id) {
    const std::string wanted = default_text(row);
    bool pending = !wanted.empty();
    for (const ProfileChoice* c = choices; is_choice(c); ++c) {
        const std::string text = choice_text(*c);
        // The index comes from the box, not from the loop: a sorted box may place the text
        // elsewhere.
        const LRESULT item = SendDlgItemMessage(info->page_window, control_id, CB_ADDSTRING, 0, text_arg(text.c_str()));
        if (pending && drv_equal_ignoring_case(choice_value(*c).c_str(), wanted.c_str())) {
            SendDlgItemMessage(info->page_window, control_id, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
            pending = false;
        }
    }
    return 0;
}

int16_t show(const ProfileControlInfo* info, const ProfileControl& row, const ProfileChoice* choices,
             uint16_t control_id) {
    const HWND page = info->page_window;
    bool selected = false;
    // With a NULL value no choice is found and the box keeps the selection it has.
    if (const ProfileChoice* c = choice_of_value(choices, row.value)) {
        const std::string text = choice_text(*c);
        // The item is looked up by its text, since its place in the box need not be its place in
        // the table.
        const LRESULT item = SendDlgItemMessage(page, control_id, CB_FINDSTRINGEXACT, 0, text_arg(text.c_str()));
        if (item != CB_ERR) {
            SendDlgItemMessage(page, control_id, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
            selected = true;
        }
    }
    // A value the user typed earlier is no choice: the edit field shows it.
    if (!selected && row.value && combo_kind(page, control_id) == kComboWithEdit)
        SetDlgItemText(page, control_id, row.value);
    return 0;
}

int16_t read_back(ProfileControlInfo* info, ProfileControl& row, const ProfileChoice* choices,
                  uint16_t control_id) {
    // At 0 the row holds no value, so there is no text to compare with the choices below.
    if (drv_profile_read_control(info) == 0) return 0;
    const ProfileChoice* c = choice_of_text(choices, row.value);
    if (!c) return combo_kind(info->page_window, control_id) == kComboWithEdit ? 1 : 0;
    HostPool* pool = drv_profile_pool(info);
    host_mem_free(pool, row.value);
    // Cleared at once, so that neither the default's return nor a failed copy leaves a pointer to
    // the freed text.
    row.value = nullptr;
    const std::string value = choice_value(*c);
    // With default "1" and a choice shown as "Yes" with value "1", the text "Yes" was stored
    // first; here it is already freed and the row stays NULL.
    if (drv_equal_ignoring_case(value.c_str(), default_text(row).c_str())) return 0;
    row.value = host_mem_strdup(pool, value.c_str(), 0);
    return row.value ? 1 : 0;
}

uint16_t text_length(HWND page, uint16_t control_id) {
    if (combo_kind(page, control_id) != kDropDownList)
        return static_cast<uint16_t>(SendDlgItemMessage(page, control_id, WM_GETTEXTLENGTH, 0, 0));
    const LRESULT item = SendDlgItemMessage(page, control_id, CB_GETCURSEL, 0, 0);
    if (item == CB_ERR) return 0;
    const LRESULT length = SendDlgItemMessage(page, control_id, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0);
    // CB_ERR is -1 and would become a length of 65535 in the cast.
    return length == CB_ERR ? 0 : static_cast<uint16_t>(length);
}

}  // namespace

int16_t drv_profile_choice_combo(ProfileControlInfo* info, uint16_t request, const ProfileChoice* choices,
                                 uint16_t row_index, uint16_t control_id) {
    if (!info || !info->controls || !choices) return 0;
    ProfileControl& row = info->controls[row_index];
    switch (request) {
        case PCI_INIT_CONTROL: return fill(info, row, choices, control_id);
        case PCI_VALUE_TO_CONTROL: return show(info, row, choices, control_id);
        case PCI_CONTROL_TO_VALUE: return read_back(info, row, choices, control_id);
        default: return 0;
    }
}

int16_t drv_profile_read_control(ProfileControlInfo* info) {
    ProfileControl* row = drv_profile_row(info);
    HostPool* pool = drv_profile_pool(info);
    if (!row || !pool) return 0;
    if (row->value) host_mem_free(pool, row->value);
    row->value = nullptr;
    const HWND page = info->page_window;
    const uint16_t length = text_length(page, row->control_id);
    // The sum is made in unsigned int, so a length of 65535 asks for 65536 bytes and does not wrap
    // to 0.
    auto* text = static_cast<char*>(host_mem_alloc(pool, length + 1u, 0));
    if (!text) return 0;
    // Keeps the block a valid empty string should the call below copy nothing.
    text[0] = '\0';
    GetDlgItemText(page, row->control_id, text, length + 1);
    if (drv_equal_ignoring_case(text, default_text(*row).c_str())) {
        host_mem_free(pool, text);
        return 0;
    }
    row->value = text;
    return 1;
}
