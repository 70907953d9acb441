// The registry of dialog states: one host list in the library's data, made
// by the first state and destroyed with the last.
#include "db/dblib/common/dblib_dialog_state.h"

#include <cstring>

#include "db/common/drv_window_list.h"
#include "db/common/host_services.h"

namespace {

HostList* registry = nullptr;

// The items are freed first, while the list can still be walked to reach them. Setting the
// caller's pointer to null makes a second call harmless.
void free_list(HostPool* pool, HostList** list) {
    if (!*list) return;
    for (void* item = host_list_first(*list); item; item = host_list_next(*list)) host_mem_free(pool, item);
    host_list_destroy(*list);
    *list = nullptr;
}

}  // namespace

AdminDialogState* drv_dialog_state_new(DriverContext* ctx, uint16_t window) {
    auto* state = static_cast<AdminDialogState*>(host_mem_alloc(ctx->pool, sizeof(AdminDialogState), 0));
    if (!state) return nullptr;
    // The zeros matter later: a null list is how the freeing routines know there is nothing to
    // free.
    std::memset(state, 0, sizeof *state);
    state->context = ctx;
    state->window = window;
    // The state is returned only once it is registered; otherwise its block goes back to the pool.
    if (drv_window_list_add(&registry, ctx->pool, state)) return state;
    host_mem_free(ctx->pool, state);
    return nullptr;
}

AdminDialogState* drv_dialog_state_find(uint16_t window) {
    return drv_window_list_find<AdminDialogState>(registry, window);
}

void drv_dialog_state_free(uint16_t window) {
    AdminDialogState* state = drv_dialog_state_find(window);
    if (!state) return;
    // Removes the entry at the registry's cursor, which the find above left on this state, so no
    // other lookup may come between them.
    drv_window_list_remove_current(&registry);
    // The pool is reached through the state, so it is fetched before the state's own block is
    // freed last.
    HostPool* pool = state->context->pool;
    if (state->tables) host_free_catalog_list(pool, state->tables);
    free_list(pool, &state->logins);
    drv_dialog_state_clear_names(state);
    drv_dialog_state_clear_privileges(state);
    host_mem_free(pool, state);
}

void drv_dialog_state_clear_names(AdminDialogState* state) { free_list(state->context->pool, &state->users); }

void drv_dialog_state_clear_privileges(AdminDialogState* state) {
    free_list(state->context->pool, &state->column_rows);
}
