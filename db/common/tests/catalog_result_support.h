// What a host does with the answer of a catalog command once it has read
// it: the lists with the texts their records own, or the one block.
#pragma once

#include <cstdint>

#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/drv_lists.h"
#include "db/common/host_services.h"

inline void give_back_catalog_result(HostPool* pool, uint16_t command, void* result) {
    if (!result) return;
    switch (command) {
        case CMD_LIST_TABLES:
        case CMD_GET_TABLE:
        case CMD_GET_TABLE_ATTRIBUTES:
        case CMD_LIST_REFERENCING_KEYS: drv_table_list_free(pool, static_cast<HostList*>(result)); break;
        case CMD_LIST_COLUMNS:
        case CMD_GET_COLUMN_ATTRIBUTES: {
            auto* list = static_cast<HostList*>(result);
            for (HostListNode* node = list->head; node; node = node->next) {
                auto* column = static_cast<ColumnEntry*>(node->item);
                if (column->default_value) host_mem_free(pool, column->default_value);
                host_mem_free(pool, column->name);
            }
            drv_list_free(pool, list);
            break;
        }
        case CMD_LIST_INDEXES:
        case CMD_LIST_FOREIGN_KEYS: drv_list_free(pool, static_cast<HostList*>(result)); break;
        case CMD_GET_OBJECT_ID:
        case CMD_COLUMN_EXISTS: break;
        default: host_mem_free(pool, result); break;
    }
}
