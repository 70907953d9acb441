// The data-type commands: the painters' type combo boxes, the per-type
// answers, the type list and default keywords for the host, and the type
// look-ups of the catalog reader and the DDL generators.
#include "db/oracle/ora_types.h"

#include <cstdio>
#include <cstring>

#include "db/common/drv_lists.h"
#include "db/common/catalog_records.h"
#include "db/common/host_services.h"

namespace {

// LoadString sizes of the names.
constexpr int kDisplayNameSize = 60;
constexpr int kMatchNameSize = 48;
constexpr int kTextNameSize = 60;

const OraTypeComboList* combo_row(uint16_t control_id) {
    for (const OraTypeComboList& row : ORA_TYPE_COMBO_LISTS)
        if (row.control_id == control_id) return &row;
    return nullptr;
}

// The combo box that first_arg names, or 0 when the driver does not list
// types in it or the dialog lacks it.
HWND combo_box(const DriverContext* ctx, const OraTypeComboList** row) {
    *row = combo_row(LOWORD(ctx->first_arg));
    if (!*row) return 0;
    return GetDlgItem(HIWORD(ctx->first_arg), LOWORD(ctx->first_arg));
}

LPARAM text_arg(const char* text) { return static_cast<LPARAM>(u32_from_ptr(text)); }

void free_list(DriverContext* ctx, HostList* list) {
    for (void* item = host_list_first(list); item; item = host_list_next(list)) host_mem_free(ctx->pool, item);
    host_list_destroy(list);
}

void out_of_memory(DriverContext* ctx, HostList* list) {
    if (list) free_list(ctx, list);
    ctx->result = 0;
    drv_load_message(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
    ctx->return_code = STATUS_MESSAGE;
}

}  // namespace

void ora_type_list_fill(DriverContext* ctx) {
    if (!ctx->first_arg) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    const OraTypeComboList* row = nullptr;
    HWND box = combo_box(ctx, &row);
    if (!box) return;
    for (uint16_t id = row->first_display; id <= row->last_display; ++id) {
        char name[kDisplayNameSize];
        drv_load_string(id, name, sizeof name);
        SendMessage(box, CB_ADDSTRING, 0, text_arg(name));
    }
}

void ora_type_list_select(DriverContext* ctx) {
    if (!ctx->first_arg) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    const OraTypeComboList* row = nullptr;
    HWND box = combo_box(ctx, &row);
    if (!box || ctx->word_arg < row->first_type || ctx->word_arg > row->last_type) return;
    char name[kDisplayNameSize];
    drv_load_string(ctx->word_arg + row->first_display - row->first_type, name, sizeof name);
    // A prefix search: "long" finds "long" before "long raw" as it comes first.
    LRESULT index = SendMessage(box, CB_FINDSTRING, static_cast<WPARAM>(-1), text_arg(name));
    if (index != CB_ERR) SendMessage(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void ora_type_list_read(DriverContext* ctx) {
    if (!ctx->first_arg) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    ctx->result = 0;
    const OraTypeComboList* row = nullptr;
    HWND box = combo_box(ctx, &row);
    if (!box) return;
    LRESULT index = SendMessage(box, CB_GETCURSEL, 0, 0);
    if (index < 0) return;
    // The box copies the whole entry: one longer than any display name
    // cannot match and is not read.
    char text[kDisplayNameSize];
    LRESULT length = SendMessage(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0 || length >= static_cast<LRESULT>(sizeof text)) return;
    if (SendMessage(box, CB_GETLBTEXT, static_cast<WPARAM>(index), text_arg(text)) < 0) return;
    for (uint16_t id = row->first_display; id <= row->last_display; ++id) {
        char name[kDisplayNameSize];
        drv_load_string(id, name, sizeof name);
        if (lstrcmp(text, name) == 0) {
            ctx->result = row->first_type + (id - row->first_display);
            return;
        }
    }
}

void ora_type_max_length(DriverContext* ctx) {
    const OraTypeInfo* row = ora_type_row(ctx->word_arg);
    ctx->result = row ? row->max_length : 0;
}

void ora_type_host_class(DriverContext* ctx) {
    const OraTypeInfo* row = ora_type_row(ctx->word_arg);
    ctx->result = row ? row->host_type : 0;
}

void ora_type_default_size(DriverContext* ctx) {
    const OraTypeInfo* row = ora_type_row(ctx->word_arg);
    ctx->result = row ? row->default_size : 0;
}

void ora_type_for_host_class(DriverContext* ctx) {
    const OraTypeInfo* row = ora_type_row_for_host_class(ctx->word_arg);
    ctx->result = row ? row->type_id : 0;
}

void ora_type_list_for_host(DriverContext* ctx) {
    ctx->result = 0;
    HostList* list = host_list_create(ctx->pool, ctx->alloc_owner);
    if (!list) return out_of_memory(ctx, nullptr);
    for (const OraTypeInfo& row : ORA_TYPE_TABLE) {
        auto* entry = static_cast<DataTypeEntry*>(host_mem_alloc(ctx->pool, sizeof(DataTypeEntry), ctx->alloc_owner));
        if (!entry) return out_of_memory(ctx, list);
        std::memset(entry, 0, sizeof *entry);
        drv_load_string(row.type_id, entry->name, sizeof entry->name);
        entry->type_id = row.type_id;
        entry->host_type = row.host_type;
        entry->has_length = row.default_size != 0;
        entry->has_scale = row.host_type == 4;
        if (!drv_list_append(list, entry)) {
            host_mem_free(ctx->pool, entry);
            return out_of_memory(ctx, list);
        }
    }
    ctx->result = u32_from_ptr(list);
}

void ora_pseudo_columns(DriverContext* ctx) {
    ctx->result = 0;
    HostList* list = host_list_create(ctx->pool, ctx->alloc_owner);
    if (!list) return out_of_memory(ctx, nullptr);
    for (const char* keyword : {"USER", "SYSDATE"}) {
        char* copy = host_mem_strdup(ctx->pool, keyword, ctx->alloc_owner);
        if (!copy) return out_of_memory(ctx, list);
        if (!drv_list_append(list, copy)) {
            host_mem_free(ctx->pool, copy);
            return out_of_memory(ctx, list);
        }
    }
    ctx->result = u32_from_ptr(list);
}

void ora_type_from_name(DriverContext* ctx) {
    const char* text = ptr_from_u32<const char>(ctx->first_arg);
    ctx->result = 0;
    if (!text) return;
    for (const OraTypeInfo& row : ORA_TYPE_TABLE) {
        char name[kMatchNameSize];
        drv_load_string(row.type_id, name, sizeof name);
        if (lstrcmp(text, name) == 0) {
            ctx->result = row.type_id;
            return;
        }
    }
}

void ora_type_text(DriverContext* ctx, char* buffer, std::size_t size) {
    ctx->result = 0;
    const OraTypeInfo* row = ora_type_row(ctx->word_arg);
    if (!row || !buffer || size == 0) return;
    char name[kTextNameSize];
    drv_load_string(row->type_id, name, sizeof name);
    const int length = static_cast<int16_t>(LOWORD(ctx->first_arg));
    const int scale = static_cast<int16_t>(HIWORD(ctx->first_arg));
    switch (row->type_id) {
        case ORA_TYPE_CHAR:
        case ORA_TYPE_RAW:
        case ORA_TYPE_VARCHAR2:
        case ORA_TYPE_VARCHAR: std::snprintf(buffer, size, "%s(%d)", name, length); break;
        case ORA_TYPE_NUMBER: std::snprintf(buffer, size, "%s(%d,%d)", name, length, scale); break;
        default: std::snprintf(buffer, size, "%s", name); break;
    }
    ctx->result = u32_from_ptr(buffer);
}
