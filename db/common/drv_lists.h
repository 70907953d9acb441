// Lists the driver hands to the host or keeps for itself.
#pragma once

#include "db/common/catalog_records.h"
#include "db/common/host_services.h"

#include <vector>

// Appends the item; false when the host had no memory for its node, in
// which case the item is not in the list and is still the caller's.
inline bool drv_list_append(HostList* list, void* item) {
    const uint16_t count = host_list_count(list);
    host_list_append(list, item);
    return host_list_count(list) != count;
}

// The list's items in order, NULL items left out; none for a NULL list.
template <typename T>
std::vector<T*> drv_list_items(const HostList* list) {
    std::vector<T*> items;
    for (const HostListNode* node = list ? list->head : nullptr; node; node = node->next)
        if (node->item) items.push_back(static_cast<T*>(node->item));
    return items;
}

// The TableEntry the host hands in as the first item of first_arg's list;
// NULL without one.
inline TableEntry* drv_first_table(const DriverContext* ctx) {
    const HostList* list = ptr_from_u32<HostList>(ctx->first_arg);
    return list && list->head ? static_cast<TableEntry*>(list->head->item) : nullptr;
}

// Frees every item of the list (each a block of the pool) and the list.
inline void drv_list_free(HostPool* pool, HostList* list) {
    for (void* item = host_list_first(list); item; item = host_list_next(list)) host_mem_free(pool, item);
    host_list_destroy(list);
}

// The same for a list of procedures (KeyEntry), with each one's owner text.
inline void drv_procedure_list_free(HostPool* pool, HostList* list) {
    for (HostListNode* node = list->head; node; node = node->next) {
        auto* key = static_cast<KeyEntry*>(node->item);
        if (key->procedure_owner) host_mem_free(pool, key->procedure_owner);
    }
    drv_list_free(pool, list);
}

// The same for a list of tables (TableEntry), with each one's owner and
// comment texts.
inline void drv_table_list_free(HostPool* pool, HostList* list) {
    for (HostListNode* node = list->head; node; node = node->next) {
        auto* table = static_cast<TableEntry*>(node->item);
        if (table->owner) host_mem_free(pool, table->owner);
        if (table->comment) host_mem_free(pool, table->comment);
    }
    drv_list_free(pool, list);
}
