// Giving back a TableEntry list of CMD_LIST_TABLES that a driver kept: the
// records, the texts they point to, and the column and index lists hung on
// them, all blocks of the pool the list came from.
#include "db/common/catalog_records.h"
#include "platform/host/host_internal.h"

using namespace qshost::detail;

namespace {

void free_text(HostPool* pool, char* text) {
    if (text) pool_free(pool, text, "host_free_catalog_list");
}

template <typename Entry, typename FreeFields>
void free_records(HostPool* pool, HostList* list, FreeFields free_fields) {
    if (!list) return;
    if (!list_live(list)) {
        misuse(pool, "host_free_catalog_list", "list " + hex(list) + " hung on a table entry is not a live list");
        return;
    }
    for (HostListNode* node = list->head; node; node = node->next) {
        auto* entry = static_cast<Entry*>(node->item);
        if (!entry) continue;
        free_fields(*entry);
        pool_free(pool, entry, "host_free_catalog_list");
    }
    host_list_destroy(list);
}

void free_column(HostPool* pool, ColumnEntry& c) {
    for (char* text : {c.name, c.comment, c.label, c.heading, c.mask, c.pattern, c.initial, c.old_name, c.edit_style,
                       c.default_value})
        free_text(pool, text);
}

}  // namespace

void host_free_catalog_list(HostPool* pool, HostList* list) {
    if (!list) return;
    if (!pool_live(pool)) {
        misuse(pool, "host_free_catalog_list", "pool " + hex(pool) + " is not live");
        return;
    }
    if (!list_live(list)) {
        misuse(pool, "host_free_catalog_list", hex(list) + " is not a live list");
        return;
    }
    free_records<TableEntry>(pool, list, [pool](TableEntry& table) {
        free_text(pool, table.owner);
        free_text(pool, table.comment);
        free_text(pool, table.old_name);
        free_records<ColumnEntry>(pool, table.columns, [pool](ColumnEntry& c) { free_column(pool, c); });
        free_records<IndexEntry>(pool, table.indexes, [](IndexEntry&) {});
    });
}

// The answer of a driver's own CMD_LIST_DATABASES: one pool block of
// names, or a list whose items are pool blocks.
void host_free_result_list(DriverContext* ctx) {
    if (!ctx || !ctx->first_arg) return;
    void* answer = ptr_from_u32<void>(ctx->first_arg);
    auto* list = static_cast<HostList*>(answer);
    if (!list_live(list)) {
        pool_free(ctx->pool, answer, "host_free_result_list");
        return;
    }
    for (HostListNode* node = list->head; node; node = node->next)
        if (node->item) pool_free(ctx->pool, node->item, "host_free_result_list");
    host_list_destroy(list);
}
