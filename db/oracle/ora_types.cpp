// The data-type commands: the painters' type combo boxes, the per-type
// answers, the type list and default keywords for the host, and the type
// look-ups of the catalog reader and the DDL generators.
#include "db/oracle/ora_types.h"

#include <cstdio>
#include <cstring>

#include "db/common/drv_lists.h"
#include "db/common/drv_types.h"
#include "db/common/catalog_records.h"
#include "db/common/host_services.h"

namespace {

// LoadString sizes of the names.
constexpr int kDisplayNameSize = 60;
constexpr int kMatchNameSize = 48;
constexpr int kTextNameSize = 60;

// Ends a list command that ran out of memory: the partly built list is given back first, so the
// host gets result 0 and no pointer to a half-filled list.
void out_of_memory(DriverContext* ctx, HostList* list = nullptr) {
    if (list) drv_list_free(ctx->pool, list);
    ctx->result = 0;
    drv_load_message(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
    ctx->return_code = STATUS_MESSAGE;
}

}  // namespace

void ora_type_list_fill(DriverContext* ctx) {
    // first_arg packs the control id and the dialog window, so zero names neither; the command
    // fails with a message before the shared combo code sees it.
    if (!ctx->first_arg) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    drv_type_combo_fill(ctx, ORA_TYPE_COMBO_LISTS, kDisplayNameSize);
}

void ora_type_list_select(DriverContext* ctx) {
    if (!ctx->first_arg) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    drv_type_combo_select(ctx, ORA_TYPE_COMBO_LISTS, kDisplayNameSize);
}

void ora_type_list_read(DriverContext* ctx) {
    if (!ctx->first_arg) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    drv_type_combo_read(ctx, ORA_TYPE_COMBO_LISTS, kDisplayNameSize);
}

void ora_type_max_length(DriverContext* ctx) {
    const OraTypeInfo* row = ora_type_row(ctx->word_arg);
    // 0 has two meanings here: an id without a row, and a type without a length. NUMBER gives 38,
    // while LONG gives 0 just as an unknown id does.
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
    // Several types share a class, so the table order decides: class 15 gives RAW and not LONG
    // RAW, class 2 gives VARCHAR and not VARCHAR2.
    const OraTypeInfo* row = ora_type_row_for_host_class(ctx->word_arg);
    ctx->result = row ? row->type_id : 0;
}

void ora_type_list_for_host(DriverContext* ctx) {
    ctx->result = 0;
    HostList* list = drv_data_type_list(ctx, ORA_TYPE_TABLE.size(), [](std::size_t i, DataTypeEntry* entry) {
        const OraTypeInfo& row = ORA_TYPE_TABLE[i];
        drv_load_string(row.type_id, entry->name, sizeof entry->name);
        entry->type_id = row.type_id;
        entry->host_type = row.host_type;
        // Taken from default_size, not max_length: NUMBER with 5 has a length, DATE with 0 has
        // none.
        entry->has_length = row.default_size != 0;
        // Class 4 stands in the NUMBER row alone, so NUMBER is the one type with a scale; FLOAT is
        // class 3.
        entry->has_scale = row.host_type == 4;
    });
    if (!list) return out_of_memory(ctx);
    ctx->result = u32_from_ptr(list);
}

void ora_pseudo_columns(DriverContext* ctx) {
    ctx->result = 0;
    HostList* list = host_list_create(ctx->pool, ctx->alloc_owner);
    if (!list) return out_of_memory(ctx, nullptr);
    for (const char* keyword : {"USER", "SYSDATE"}) {
        // The list gets pool copies because the literals are not pool blocks and could not be
        // freed with it.
        char* copy = host_mem_strdup(ctx->pool, keyword, ctx->alloc_owner);
        if (!copy) return out_of_memory(ctx, list);
        if (!drv_list_append(list, copy)) {
            // The copy has not joined the list yet, so freeing the list would not reach it.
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
        // Whole names are compared, so VARCHAR cannot match VARCHAR2 and the row order does not
        // matter here. ROWID has no row and leaves the result 0.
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
    // Both words are read as signed: 0x0002000A gives length 10 and scale 2, and a high word of
    // 0xFFFE gives scale -2.
    const int length = static_cast<int16_t>(LOWORD(ctx->first_arg));
    const int scale = static_cast<int16_t>(HIWORD(ctx->first_arg));
    switch (row->type_id) {
        case ORA_TYPE_CHAR:
        case ORA_TYPE_RAW:
        case ORA_TYPE_VARCHAR2:
        case ORA_TYPE_VARCHAR: std::snprintf(buffer, size, "%s(%d)", name, length); break;
        // The scale is written even when it is 0, so precision 10 alone gives (10,0). The types
        // under default ignore first_arg and give the bare name.
        case ORA_TYPE_NUMBER: std::snprintf(buffer, size, "%s(%d,%d)", name, length, scale); break;
        default: std::snprintf(buffer, size, "%s", name); break;
    }
    // The result points into the caller's buffer and is good only as long as that buffer lives.
    ctx->result = u32_from_ptr(buffer);
}
