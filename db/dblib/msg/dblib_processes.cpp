// The registry of driver contexts that hold a connection, newest first,
// matched by the handle a context holds when it goes.
#include "db/dblib/msg/dblib_registry_control.h"
#include "db/dblib/msg/dblib_state.h"

namespace {

bool is_registered(const DriverContext* ctx) {
    for (const DblibProcessLink* link = dblib_state().processes; link; link = link->next)
        if (link->context == ctx) return true;
    return false;
}

}  // namespace

uint16_t DBLIB_ADDPROCESS(DriverContext* ctx) noexcept {
    if (!ctx) return 0;
    if (is_registered(ctx)) return 1;
    auto* link = static_cast<DblibProcessLink*>(LocalAlloc(LPTR, sizeof(DblibProcessLink)));
    if (!link) return 0;
    link->context = ctx;
    link->next = dblib_state().processes;
    dblib_state().processes = link;
    return 1;
}

// Drivers call it while dbms_handle still holds the closed connection's
// handle: that connection's unread records go with it, so that a later
// connection given the same handle value starts with none.  Owner 0 is
// every failed login's and stays.
void DBLIB_REMOVEPROCESS(DriverContext* ctx) noexcept {
    if (!ctx) return;
    const auto handle = static_cast<int32_t>(ctx->dbms_handle);
    DblibProcessLink* before = nullptr;
    for (DblibProcessLink* link = dblib_state().processes; link; before = link, link = link->next) {
        if (static_cast<int32_t>(link->context->dbms_handle) != handle) continue;
        (before ? before->next : dblib_state().processes) = link->next;
        LocalFree(link);
        break;
    }
    if (handle != 0) dblib_remove_messages_of(handle);
}

void dblib_free_processes() {
    while (DblibProcessLink* link = dblib_state().processes) {
        dblib_state().processes = link->next;
        LocalFree(link);
    }
}

int dblib_registered_processes(void) noexcept {
    int n = 0;
    for (const DblibProcessLink* link = dblib_state().processes; link; link = link->next) ++n;
    return n;
}
