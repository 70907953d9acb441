// The registry's state: one data segment shared by every task that loads
// the library, so one task table, one queue and one process registry for
// the whole system.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/dblib/msg/dblib_registry.h"
#include "platform/win16/windows.h"

constexpr int DBLIB_TASK_SLOTS = 24;

struct DblibTaskSlot {
    uint16_t task;         // the owning Windows task; 0 = free
    uint16_t connections;  // announced by DBLIB_DBINIT, not yet given back
};

struct DblibProcessLink {
    DblibProcessLink* next;
    DriverContext* context;  // the host's; never freed here
};

// What the registry allocates per message: the published record, then the
// queuing task, which no driver sees.
struct DblibQueuedRecord {
    DblibMessage message;
    uint16_t task;
};
static_assert(offsetof(DblibQueuedRecord, task) == sizeof(DblibMessage));

struct DblibRegistryState {
    HINSTANCE instance = 0;
    bool first_use = true;  // the task table has not been emptied yet
    DblibTaskSlot tasks[DBLIB_TASK_SLOTS] = {};
    DblibMessage* queue = nullptr;
    DblibProcessLink* processes = nullptr;
};

DblibRegistryState& dblib_state();

// The owner a DBPROCESS handle gives, as drivers keep it in dbms_handle.
inline int32_t dblib_owner_of(DBPROC dbproc) { return static_cast<int16_t>(dbproc); }

// Queues a copy of the message; on allocation failure nothing is queued.
void dblib_add_message(int32_t owner, int32_t severity, int32_t number, const char* text, uint16_t kind);
// Frees every queued record of the owner, whatever task queued it.
void dblib_remove_messages_of(int32_t owner);
void dblib_free_queue();
void dblib_free_processes();
void dblib_empty_task_table();
