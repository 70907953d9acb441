// The request handling of PROFILECONTROLINFO that every driver shares.
#include "db/common/drv_profile.h"

namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The keyword fields are fixed arrays: a full one has no NUL.
bool same_keyword(const char* a, const char* b) {
    for (std::size_t i = 0; i < PROFILE_KEYWORD_SIZE; ++i) {
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
        if (a[i] == '\0') return true;
    }
    return true;
}

const ProfilePage* page_of_table(const ProfileDriverTables& tables, const ProfileControl* table) {
    for (uint16_t i = 0; i < tables.page_count; ++i)
        if (tables.pages[i].controls == table) return &tables.pages[i];
    return nullptr;
}

int16_t call_row_callback(int16_t request, ProfileControlInfo* info, const ProfileDriverTables& tables) {
    if (!info->controls) return -1;
    const ProfilePage* page = page_of_table(tables, info->controls);
    if (page && info->index >= page->control_count) return -1;
    const ProfileCallback callback = info->controls[info->index].callback;
    return callback ? callback(request, info) : -1;
}

int16_t get_page(ProfileControlInfo* info, const ProfileDriverTables& tables) {
    const uint16_t index = info->index;
    if (index >= tables.page_count) return -1;
    const ProfilePage& page = tables.pages[index];
    info->id = page.template_id;
    info->driver_number = page.driver_number;
    info->first_control_id = page.first_control_id;
    info->control_count = page.control_count;
    info->controls = page.controls;
    return static_cast<int16_t>(index);
}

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

ProfileControl* drv_profile_row(const ProfileControlInfo* info) {
    return info && info->controls ? &info->controls[info->index] : nullptr;
}

HostPool* drv_profile_pool(const ProfileControlInfo* info) { return info && info->host ? info->host->pool : nullptr; }
