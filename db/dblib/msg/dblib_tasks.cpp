// The library's start-up and the task table: DB-Library is initialised,
// and the registry's handlers installed, at a task's first connection, and
// ended at its last.
#include "db/common/lib_entry.h"
#include "db/dblib/msg/dblib_registry_control.h"
#include "db/dblib/msg/dblib_state.h"

DblibRegistryState& dblib_state() {
    static DblibRegistryState state;
    return state;
}

void dblib_empty_task_table() {
    for (DblibTaskSlot& slot : dblib_state().tasks) slot = DblibTaskSlot{};
}

namespace {

// The calling task's slot, else the first free one, else -1; claims nothing.
int dblib_find_task_slot() {
    const HTASK task = GetCurrentTask();
    const DblibTaskSlot* tasks = dblib_state().tasks;
    for (int i = 0; i < DBLIB_TASK_SLOTS; ++i)
        if (tasks[i].task == task) return i;
    for (int i = 0; i < DBLIB_TASK_SLOTS; ++i)
        if (tasks[i].task == 0) return i;
    return -1;
}

// The load hook that drv_lib_main runs in place of drv_store_instance.
int16_t dblib_lib_start(HINSTANCE instance) {
    DblibRegistryState& state = dblib_state();
    state.instance = instance;
    if (state.first_use) {
        state.first_use = false;
        dblib_empty_task_table();
    }
    return 1;
}

}  // namespace

int16_t drv_lib_main(HINSTANCE instance, WORD data_segment, WORD heap_size, LPSTR) noexcept {
    return drv_lib_start(instance, data_segment, heap_size, dblib_lib_start);
}

// Queued messages and registered contexts outlive every task; nothing to release.
int16_t WEP(int16_t) noexcept { return 1; }

void DBLIB_TASKINIT(void) noexcept {
    DblibRegistryState& state = dblib_state();
    if (!state.first_use) return;
    state.first_use = false;
    dblib_empty_task_table();
}

int16_t DBLIB_DBINIT(void) noexcept {
    const int found = dblib_find_task_slot();
    if (found < 0) return -1;
    DblibTaskSlot& slot = dblib_state().tasks[found];
    if (slot.task == 0) {
        dbinit();
        slot.task = GetCurrentTask();
        dbmsghandle(_DBWINMESSAGEHANDLER);
        dberrhandle(_DBWINERRORHANDLER);
    }
    ++slot.connections;
    return 1;
}

void DBLIB_DECRCONNECTS(void) noexcept {
    const int found = dblib_find_task_slot();
    if (found < 0) return;
    DblibTaskSlot& slot = dblib_state().tasks[found];
    if (slot.task == 0) return;
    if (--slot.connections > 0) return;
    slot.task = 0;
    dbapi_task_exit();
}

void dblib_registry_reset(void) noexcept {
    dblib_free_queue();
    dblib_free_processes();
    dblib_empty_task_table();
    dblib_state().first_use = false;
}
