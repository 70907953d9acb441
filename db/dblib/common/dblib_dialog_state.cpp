// The registry of dialog states: one host list in the library's data, made
// by the first state and destroyed with the last.
#include "db/dblib/common/dblib_dialog_state.h"

#include <cstring>

#include "db/common/host_services.h"

namespace {

HostList* registry = nullptr;

void destroy_registry() {
    host_list_destroy(registry);
    registry = nullptr;
}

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
    std::memset(state, 0, sizeof *state);
    state->context = ctx;
    state->window = window;
    if (!registry) registry = host_list_create(ctx->pool, 0);
    const uint16_t before = registry ? host_list_count(registry) : 0;
    if (registry) host_list_append(registry, state);
    // A state the registry does not hold could never be found or freed.
    if (!registry || host_list_count(registry) == before) {
        host_mem_free(ctx->pool, state);
        if (registry && before == 0) destroy_registry();
        return nullptr;
    }
    return state;
}

AdminDialogState* drv_dialog_state_find(uint16_t window) {
    if (!registry) return nullptr;
    for (void* item = host_list_first(registry); item; item = host_list_next(registry))
        if (static_cast<AdminDialogState*>(item)->window == window) return static_cast<AdminDialogState*>(item);
    return nullptr;
}

void drv_dialog_state_free(uint16_t window) {
    AdminDialogState* state = drv_dialog_state_find(window);
    if (!state) return;
    host_list_remove_current(registry);
    HostPool* pool = state->context->pool;
    if (state->tables) host_free_catalog_list(pool, state->tables);
    free_list(pool, &state->logins);
    drv_dialog_state_clear_names(state);
    drv_dialog_state_clear_privileges(state);
    host_mem_free(pool, state);
    if (host_list_count(registry) == 0) destroy_registry();
}

void drv_dialog_state_clear_names(AdminDialogState* state) { free_list(state->context->pool, &state->users); }

void drv_dialog_state_clear_privileges(AdminDialogState* state) {
    free_list(state->context->pool, &state->column_rows);
}
