// Contexts made for a driver, and the host's bookkeeping around pools.
#include "platform/host/host_internal.h"

using namespace qshost::detail;

namespace qshost::detail {

// A pool going away takes the host objects held in its blocks with it.
void forget_pool_objects(HostPool* pool) {
    State& s = state();
    for (auto it = s.lists.begin(); it != s.lists.end();) it = it->second == pool ? s.lists.erase(it) : std::next(it);
    for (auto it = s.keytables.begin(); it != s.keytables.end();)
        it = it->second.pool == pool ? s.keytables.erase(it) : std::next(it);
    for (auto it = s.streams.begin(); it != s.streams.end();)
        it = it->second.pool == pool ? s.streams.erase(it) : std::next(it);
}

}  // namespace qshost::detail

namespace qshost {

DriverContext* new_context(DispatchEntry entry) {
    auto* ctx = new DriverContext{};
    ctx->pool = host_pool_create(0);
    ctx->alloc_owner = 1;
    state().contexts[ctx] = entry;
    return ctx;
}

void free_context(DriverContext* ctx) {
    if (!ctx) return;
    auto& contexts = state().contexts;
    if (!contexts.count(ctx)) {
        misuse(nullptr, "free_context", "context " + hex(ctx) + " was not made by new_context");
        return;
    }
    forget_context_in_caches(ctx);
    contexts.erase(ctx);
    host_pool_destroy(ctx->pool);
    delete ctx;
}

DispatchEntry context_entry(const DriverContext* ctx) {
    auto& contexts = state().contexts;
    auto it = contexts.find(const_cast<DriverContext*>(ctx));
    return it == contexts.end() ? nullptr : it->second;
}

void set_text(DriverContext* ctx, char** field, const char* value) {
    if (!ctx || !field) return;
    char* old;
    std::memcpy(&old, field, sizeof old);  // the field may sit unaligned in the packed record
    char* copy = pool_strdup(ctx->pool, value, "set_text", false);
    if (old) pool_free(ctx->pool, old, "set_text");
    std::memcpy(field, &copy, sizeof copy);
}

void reset() {
    State& s = state();
    s.trace.clear();
    s.dialog_inits.clear();
    s.statements.clear();
    s.ini.clear();
    s.fail_countdown = 0;
    s.misuse = 0;
}

}  // namespace qshost
