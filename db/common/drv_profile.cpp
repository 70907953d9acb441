// The request handling of PROFILECONTROLINFO that every driver shares, the
// choice combo boxes of the profile pages and the reading of a control's text
// into its row.
#include "db/common/drv_profile.h"

#include <cstring>
#include <string>

#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"

namespace {

// Maps only a to z, so the result does not depend on a locale and other bytes compare exactly.
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The keyword fields are fixed arrays: a full one has no NUL.
bool same_keyword(const char* a, const char* b) {
    // The NUL is tested after the characters were found equal, so both keywords end there and the
    // bytes behind it don't count. Two full fields match after 30 equal characters without a read
    // past either array.
    for (std::size_t i = 0; i < PROFILE_KEYWORD_SIZE; ++i) {
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
        if (a[i] == '\0') return true;
    }
    return true;
}

// Pages are recognised by the address of their table, not by content: a copy of a page's rows is
// not found here.
const ProfilePage* page_of_table(const ProfileDriverTables& tables, const ProfileControl* table) {
    for (uint16_t i = 0; i < tables.page_count; ++i)
        if (tables.pages[i].controls == table) return &tables.pages[i];
    return nullptr;
}

int16_t call_row_callback(int16_t request, ProfileControlInfo* info, const ProfileDriverTables& tables) {
    if (!info->controls) return -1;
    const ProfilePage* page = page_of_table(tables, info->controls);
    // With 5 controls, indexes 0 to 4 pass and 5 answers -1. For a table that is no page the row
    // count is unknown, so the caller's index is used unchecked.
    if (page && info->index >= page->control_count) return -1;
    const ProfileCallback callback = info->controls[info->index].callback;
    return callback ? callback(request, info) : -1;
}

int16_t get_page(ProfileControlInfo* info, const ProfileDriverTables& tables) {
    const uint16_t index = info->index;
    // The test comes before any write, so a failed request leaves the record as it was.
    if (index >= tables.page_count) return -1;
    const ProfilePage& page = tables.pages[index];
    info->id = page.template_id;
    info->driver_number = page.driver_number;
    info->first_control_id = page.first_control_id;
    info->control_count = page.control_count;
    info->controls = page.controls;
    return static_cast<int16_t>(index);
}

// Here info->controls is a single descriptor holding the wanted keyword, not a page table. The
// answer runs against that of drv_profile_find_control: its 1 becomes -1 here. The fields are
// reset first so that a failed search leaves no earlier callback behind. On a match info->id still
// holds 0xFFFF; the page id is in the descriptor.
int16_t find_control(ProfileControlInfo* info, const ProfileDriverTables& tables) {
    info->id = 0xFFFF;
    ProfileControl* descriptor = info->controls;
    if (!descriptor) return static_cast<int16_t>(tables.page_count);
    descriptor->control_id = 0xFFFF;
    descriptor->callback = nullptr;
    for (uint16_t i = 0; i < tables.page_count; ++i)
        if (drv_profile_find_control(tables.pages[i].control_count, info, tables.pages[i].controls)) return -1;
    return static_cast<int16_t>(tables.page_count);
}

}  // namespace

int16_t drv_profile_find_control(uint16_t count, ProfileControlInfo* info, const ProfileControl* table) {
    if (!info || !info->controls || !table) return 0;
    ProfileControl* descriptor = info->controls;
    // The first matching row wins. The descriptor's value and default text are not touched, so a
    // caller gets the row's handling but not its data.
    for (uint16_t i = 0; i < count; ++i) {
        const ProfileControl& row = table[i];
        if (!same_keyword(row.keyword, descriptor->keyword)) continue;
        descriptor->page_id = row.page_id;
        descriptor->control_id = row.control_id;
        descriptor->kind = row.kind;
        descriptor->callback = row.callback;
        return 1;
    }
    return 0;
}

int16_t drv_profile_control_info(int16_t request, ProfileControlInfo* info, const ProfileDriverTables& tables) {
    // The requests that can answer without a record are handled before the NULL check, and those
    // that read the record after it.
    switch (request) {
        case PCI_GET_TITLE_ID:
            if (info) info->id = tables.title_id;
            return static_cast<int16_t>(tables.title_id);
        case PCI_GET_DBMS_ID:
            return static_cast<int16_t>(tables.dbms_id);
        default:
            break;
    }
    if (!info) return -1;
    switch (request) {
        case PCI_INIT_CONTROL:
        case PCI_VALUE_TO_CONTROL:
        case PCI_CONTROL_TO_VALUE: return call_row_callback(request, info, tables);
        case PCI_GET_PAGE: return get_page(info, tables);
        case PCI_FIND_CONTROL: return find_control(info, tables);
        default: return -1;
    }
}

// The index is not checked against a row count; the caller must have a valid one, as
// call_row_callback ensures for the driver's own pages.
ProfileControl* drv_profile_row(const ProfileControlInfo* info) {
    return info && info->controls ? &info->controls[info->index] : nullptr;
}

HostPool* drv_profile_pool(const ProfileControlInfo* info) { return info && info->host ? info->host->pool : nullptr; }

// ---- choice combo boxes and control texts ----

namespace {

// Longer choice texts are cut to 99 characters. Filling, finding and reading back all load them
// through choice_text, so they are cut alike.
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

// The control gets a bare pointer as a 32-bit number, so the text has to stay alive until the
// message call returns.
LPARAM text_arg(const char* text) { return static_cast<LPARAM>(u32_from_ptr(text)); }

// The kind is a number in the low four bits, not a set of flags: CBS_DROPDOWN is 2 and
// CBS_DROPDOWNLIST is 3, so it must be compared as a whole.
DWORD combo_kind(HWND page, uint16_t control_id) {
    return static_cast<DWORD>(GetWindowLong(GetDlgItem(page, control_id), GWL_STYLE)) & 0xF;
}

const ProfileChoice* choice_of_value(const ProfileChoice* choices, const char* value) {
    if (!value) return nullptr;
    for (const ProfileChoice* c = choices; is_choice(c); ++c)
        if (drv_equal_ignoring_case(choice_value(*c).c_str(), value)) return c;
    return nullptr;
}

// Goes by the text on screen, where choice_of_value goes by the stored value; the two together
// translate between the control and the row.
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
        // The answer is the place the item was given, which in a sorted box can differ from its
        // position in the table.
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
    if (const ProfileChoice* c = choice_of_value(choices, row.value)) {
        const std::string text = choice_text(*c);
        // The item is looked up by its text because its position need not be the table's. The
        // search starts behind item 0 and wraps around, so item 0 is found as well.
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
    // This frees the old value and stores the shown text in row.value, which the lookup below
    // relies on. It works on the row of info->index, so `row` must be that same row. On 0 no value
    // is left to translate.
    if (drv_profile_read_control(info) == 0) return 0;
    const ProfileChoice* c = choice_of_text(choices, row.value);
    if (!c) return combo_kind(info->page_window, control_id) == kComboWithEdit ? 1 : 0;
    HostPool* pool = drv_profile_pool(info);
    // The shown text gives way to the choice's value. If "Yes" stands for "1" and the default is
    // "0", "Yes" is freed, "1" is stored and the answer is 1; with default "1" the row stays NULL
    // and the answer is 0. Clearing the pointer first means that a failed copy leaves the default,
    // not a freed block.
    host_mem_free(pool, row.value);
    row.value = nullptr;
    const std::string value = choice_value(*c);
    if (drv_equal_ignoring_case(value.c_str(), default_text(row).c_str())) return 0;
    row.value = host_mem_strdup(pool, value.c_str(), 0);
    return row.value ? 1 : 0;
}

uint16_t text_length(HWND page, uint16_t control_id) {
    // A drop-down list has no edit field, so its length comes from the selected item. An edit
    // control styled with kEdit has 0 in these bits and takes the window text length.
    if (combo_kind(page, control_id) != kDropDownList)
        return static_cast<uint16_t>(SendDlgItemMessage(page, control_id, WM_GETTEXTLENGTH, 0, 0));
    const LRESULT item = SendDlgItemMessage(page, control_id, CB_GETCURSEL, 0, 0);
    if (item == CB_ERR) return 0;
    const LRESULT length = SendDlgItemMessage(page, control_id, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0);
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

int16_t drv_profile_choice_request(int16_t request, ProfileControlInfo* info, const ProfileChoice* choices,
                                   uint16_t control_id) {
    if (!info) return 0;
    return drv_profile_choice_combo(info, static_cast<uint16_t>(request), choices, info->index, control_id);
}

int16_t drv_profile_read_control(ProfileControlInfo* info) {
    ProfileControl* row = drv_profile_row(info);
    HostPool* pool = drv_profile_pool(info);
    if (!row || !pool) return 0;
    if (row->value) host_mem_free(pool, row->value);
    // Cleared at once, so each early return below leaves the row on its default and not on freed
    // memory.
    row->value = nullptr;
    const HWND page = info->page_window;
    const uint16_t length = text_length(page, row->control_id);
    // A text of 4 characters takes 5 bytes, and the same 5 is the limit given to GetDlgItemText,
    // NUL included. The first byte is set beforehand so that the block reads as empty if nothing
    // is copied.
    auto* text = static_cast<char*>(host_mem_alloc(pool, length + 1u, 0));
    if (!text) return 0;
    text[0] = '\0';
    GetDlgItemText(page, row->control_id, text, length + 1);
    if (drv_equal_ignoring_case(text, default_text(*row).c_str())) {
        host_mem_free(pool, text);
        return 0;
    }
    // The row takes over the block; it is freed on the next read or when read_back replaces it.
    row->value = text;
    return 1;
}
