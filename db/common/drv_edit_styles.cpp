#include "db/common/drv_edit_styles.h"

#include "db/common/drv_text.h"
#include "db/common/host_services.h"

namespace {

CatalogStyleEntry* stored_row(void* item) { return static_cast<CatalogStyleEntry*>(item); }

}  // namespace

void drv_write_edit_styles(DriverContext* ctx, drv::SyntaxWriter& w, const DrvEditRowBuilders& builders) {
    const HostList* rows = ptr_from_u32<HostList>(ctx->first_arg);
    KeyTable* stored_rows = ctx->edit_style_table;
    bool first = true;  // no stored row looked up yet
    CatalogStyleEntry* match = nullptr;
    for (const HostListNode* node = rows ? rows->head : nullptr; node; node = node->next) {
        auto* row = static_cast<CatalogStyleEntry*>(node->item);
        if (!row) continue;
        const char* name = drv_or_empty(row->name);
        if (row->counter == 0 && stored_rows) {
            if (first) {
                first = false;
                match = stored_row(host_keytable_find(stored_rows, name));
            } else if (match) {
                match = stored_row(host_keytable_find_next(stored_rows, name));
            }
        }
        w.whole(match ? builders.update_row(ctx, w, row, match) : builders.insert_row(ctx, w, row));
    }
    // The stored rows of the style beyond the new ones.
    while (match) {
        const char* name = drv_or_empty(match->name);
        match = stored_row(host_keytable_find_next(stored_rows, name));
        if (match) w.whole(builders.delete_row(ctx, w, match));
    }
}
