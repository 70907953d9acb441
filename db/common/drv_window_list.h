// The library-wide lists in which dialog procedures keep their states, one
// per open dialog, found by the dialog's window.  The list is made by its
// first state and destroyed with its last; its cursor is left on the state
// a find answered, which the removal takes.
#pragma once

#include <cstdint>

#include "db/common/host_services.h"

// Appends the state, making the list in the pool when there is none.
// False, with the list as it was before, when the list cannot hold it: the
// caller keeps the state.
bool drv_window_list_add(HostList** list, HostPool* pool, void* state);

// The first state whose `window` is the one given, or NULL.
template <typename State>
State* drv_window_list_find(HostList* list, uint16_t window) {
    if (!list) return nullptr;
    for (void* item = host_list_first(list); item; item = host_list_next(list))
        if (static_cast<State*>(item)->window == window) return static_cast<State*>(item);
    return nullptr;
}

// Takes the state at the cursor out of the list; the list goes with its
// last state.
void drv_window_list_remove_current(HostList** list);
