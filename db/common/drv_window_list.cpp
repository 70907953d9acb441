#include "db/common/drv_window_list.h"

namespace {

void destroy(HostList** list) {
    host_list_destroy(*list);
    *list = nullptr;
}

}  // namespace

bool drv_window_list_add(HostList** list, HostPool* pool, void* state) {
    if (!*list) *list = host_list_create(pool, 0);
    if (!*list) return false;
    const uint16_t before = host_list_count(*list);
    host_list_append(*list, state);
    // A state the list does not hold could never be found or freed.
    if (host_list_count(*list) != before) return true;
    if (before == 0) destroy(list);
    return false;
}

void drv_window_list_remove_current(HostList** list) {
    host_list_remove_current(*list);
    if (host_list_count(*list) == 0) destroy(list);
}
