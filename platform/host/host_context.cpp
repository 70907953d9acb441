// Contexts made for a driver, and the host's bookkeeping around pools.
#include <algorithm>

#include "platform/host/host_internal.h"

using namespace qshost::detail;

namespace qshost::detail {

// A pool going away takes the host objects held in its blocks with it.
void forget_pool_objects(HostPool* pool) {
    State& s = state();
    // Erasing returns the following iterator, so the loop has no increment of its own; stepping on
    // from an erased entry would be invalid. Lists map directly to their pool, while key tables
    // and streams keep it inside their record.
    for (auto it = s.lists.begin(); it != s.lists.end();) it = it->second == pool ? s.lists.erase(it) : std::next(it);
    for (auto it = s.keytables.begin(); it != s.keytables.end();)
        it = it->second.pool == pool ? s.keytables.erase(it) : std::next(it);
    for (auto it = s.streams.begin(); it != s.streams.end();)
        it = it->second.pool == pool ? s.streams.erase(it) : std::next(it);
}

}  // namespace qshost::detail

namespace qshost {

// The record starts zeroed, so its text and list pointers are null. The context is registered
// twice: the map finds its driver entry, and the vector keeps the order of creation that
// close_application walks backwards.
DriverContext* new_context(DispatchEntry entry) {
    auto* ctx = new DriverContext{};
    ctx->pool = host_pool_create(0);
    ctx->alloc_owner = 1;
    state().contexts[ctx] = entry;
    state().context_order.push_back(ctx);
    return ctx;
}

// This sends no command to the driver, so a connected context must be disconnected first, as
// host_conn_destroy does. Null is ignored, and a context not in the map is reported and left
// alone.
void free_context(DriverContext* ctx) {
    if (!ctx) return;
    auto& contexts = state().contexts;
    if (!contexts.count(ctx)) {
        misuse(nullptr, "free_context", "context " + hex(ctx) + " was not made by new_context");
        return;
    }
    forget_context_in_caches(ctx);
    contexts.erase(ctx);
    state().second_contexts.erase(ctx);
    std::erase(state().context_order, ctx);
    // The pool is reached through the context, so it has to go before the record is deleted.
    host_pool_destroy(ctx->pool);
    delete ctx;
}

// Null means that the context is not registered, which send relies on to refuse it. The cast only
// matches the map's key type; nothing is written through the pointer.
DispatchEntry context_entry(const DriverContext* ctx) {
    auto& contexts = state().contexts;
    auto it = contexts.find(const_cast<DriverContext*>(ctx));
    return it == contexts.end() ? nullptr : it->second;
}

// The new text is copied before the old one is freed, so the value may be the very text that the
// field holds now.
void set_text(DriverContext* ctx, char** field, const char* value) {
    if (!ctx || !field) return;
    char* old;
    std::memcpy(&old, field, sizeof old);  // the field may sit unaligned in the packed record
    char* copy = pool_strdup(ctx->pool, value, "set_text", false);
    if (old) pool_free(ctx->pool, old, "set_text");
    std::memcpy(field, &copy, sizeof copy);
}

// A count rather than a flag, because calls can nest: a driver that is handling one command may
// call host_conn_connect, which sends another before the first returns.
DriverCall::DriverCall() { ++state().driver_calls; }
DriverCall::~DriverCall() { --state().driver_calls; }

// The outcome is not returned. A caller reads it from the context, as host_conn_connect does with
// return_code before it opens the database.
void send(DriverContext* ctx, uint16_t command) {
    const DispatchEntry entry = context_entry(ctx);
    if (!entry) {
        misuse(nullptr, "send", "context " + hex(ctx) + " was not made by new_context");
        return;
    }
    ctx->command = command;
    // The object marks the driver as running until the entry returns, even if it leaves through an
    // exception.
    DriverCall call;
    entry(ctx);
}

void release_host_objects(DriverContext* ctx) {
    for (char** field : {&ctx->log_id, &ctx->server_name, &ctx->log_pass, &ctx->text, &ctx->database, &ctx->db_pass,
                         &ctx->user_id, &ctx->lock, &ctx->dbparm})
        set_text(ctx, field, nullptr);
    if (HostList* statements = ctx->syntax_list) {
        // The list is detached first, so the context does not point to it while its blocks are
        // being freed.
        ctx->syntax_list = nullptr;
        for (HostListNode* n = statements->head; n; n = n->next) {
            char* text;
            // Each item begins with a pointer to its text. That pointer is read before the item is
            // freed, since the item is the only place it is kept here.
            std::memcpy(&text, n->item, sizeof text);
            pool_free(ctx->pool, text, "release_host_objects");
            pool_free(ctx->pool, n->item, "release_host_objects");
        }
        host_list_destroy(statements);
    }
    host_reset_statement(ctx);
}

void close_application() {
    constexpr uint16_t DISCONNECT = 4;
    const std::vector<DriverContext*> contexts = state().context_order;
    // Newest first: a context that borrows a logon goes before its lender.
    for (auto it = contexts.rbegin(); it != contexts.rend(); ++it)
        if ((*it)->connection) send(*it, DISCONNECT);
    // Releasing starts only after the disconnects, so each driver can still use its context's
    // texts and statements while disconnecting. The contexts themselves stay registered.
    for (DriverContext* ctx : contexts) release_host_objects(ctx);
}

namespace {

// The blocks that the host holds or, with the host's own, its own blocks reach.
std::unordered_set<uintptr_t> reached_from(const std::vector<uint32_t>& held, bool with_own = true) {
    // This index of every pool block by its address lets any four bytes be tested for being a
    // pointer to a block. Only an address equal to the start of a block counts.
    std::unordered_map<uintptr_t, uint32_t> sizes;
    std::vector<uintptr_t> pending;
    for (HostPool* pool : state().pool_order)
        for (const auto& [block, size] : pool->blocks) {
            sizes.emplace(reinterpret_cast<uintptr_t>(block), size);
            if (with_own && pool->host_made.count(block)) pending.push_back(reinterpret_cast<uintptr_t>(block));
        }
    for (uint32_t address : held)
        if (sizes.count(address)) pending.push_back(address);
    std::unordered_set<uintptr_t> reached;
    while (!pending.empty()) {
        const uintptr_t block = pending.back();
        pending.pop_back();
        // A block can be queued more than once and blocks can point to each other; handling each
        // one only the first time makes the walk end.
        if (!reached.insert(block).second) continue;
        // A key table keeps its items outside its block.
        const auto table = state().keytables.find(reinterpret_cast<KeyTable*>(block));
        if (table != state().keytables.end())
            for (const auto& [key, item] : table->second.items) pending.push_back(reinterpret_cast<uintptr_t>(item));
        // A key table item that is not a pool block has no entry here and gets size 0, so it
        // counts as reached but is not scanned.
        const uint32_t size = sizes[block];
        const auto* bytes = reinterpret_cast<const unsigned char*>(block);
        // Pointers may start at any byte, so the scan moves one byte at a time. A block of 10
        // bytes is read at offsets 0 to 6, and one shorter than 4 bytes not at all.
        for (uint32_t at = 0; at + sizeof(uint32_t) <= size; ++at) {  // records are packed
            uint32_t address;
            std::memcpy(&address, bytes + at, sizeof address);
            if (address != block && sizes.count(address) && !reached.count(address)) pending.push_back(address);
        }
    }
    return reached;
}

}  // namespace

std::vector<LiveBlock> live_blocks(const std::vector<uint32_t>& held) {
    State& s = state();
    std::unordered_map<const HostPool*, const DriverContext*> owners;
    for (const DriverContext* ctx : s.context_order) {
        const HostPool* pool = ctx->pool;  // a packed field: read by value
        owners[pool] = ctx;
    }
    // What the held addresses or the host's own blocks lead to is still in use; the remaining
    // blocks are the ones reported.
    const std::unordered_set<uintptr_t> hosts = reached_from(held);
    std::vector<LiveBlock> blocks;
    for (HostPool* pool : s.pool_order) {
        const auto owner = owners.find(pool);
        std::vector<LiveBlock> of_pool;
        for (const auto& [block, size] : pool->blocks)
            if (!hosts.count(reinterpret_cast<uintptr_t>(block)))
                of_pool.push_back(LiveBlock{pool, owner == owners.end() ? nullptr : owner->second, block, size});
        // Sorting by address gives the report a fixed order within each pool, while the pools keep
        // their own order.
        std::sort(of_pool.begin(), of_pool.end(), [](const LiveBlock& a, const LiveBlock& b) { return a.block < b.block; });
        blocks.insert(blocks.end(), of_pool.begin(), of_pool.end());
    }
    return blocks;
}

// The search starts from the held addresses alone, without the host's own blocks as roots.
// Host-made blocks found on the way are followed but not freed.
void release_reached(const std::vector<uint32_t>& held) {
    State& s = state();
    const std::unordered_set<uintptr_t> reached = reached_from(held, false);
    for (HostPool* pool : s.pool_order) {
        // The blocks are gathered first, so that pool_free does not run while the pool's map is
        // being walked.
        std::vector<void*> blocks;
        for (const auto& [block, size] : pool->blocks)
            if (reached.count(reinterpret_cast<uintptr_t>(block)) && !pool->host_made.count(block)) blocks.push_back(block);
        for (void* block : blocks) {
            // A freed block may have been a list or a key table, so its registration goes too. For
            // other blocks the erase finds nothing, as the pointer serves only as a key.
            s.lists.erase(static_cast<HostList*>(block));
            s.keytables.erase(static_cast<KeyTable*>(block));
            pool_free(pool, block, "release_reached");
        }
    }
}

std::string describe_leaks(const std::vector<LiveBlock>& blocks, const std::vector<win16::GlobalBlockInfo>& global_blocks,
                           const std::function<std::string(const DriverContext*)>& context_name) {
    if (blocks.empty() && global_blocks.empty()) return "";
    std::string line = std::to_string(blocks.size() + global_blocks.size()) + " blocks left:";
    for (const LiveBlock& b : blocks) {
        // A block without a context is described by its pool's address. With one, the caller's
        // naming function is used if it was given, otherwise the context's address.
        const std::string where = !b.ctx            ? "a driver pool " + hex(b.pool)
                                  : context_name ? "the pool of context " + context_name(b.ctx)
                                                 : "the pool of context " + hex(b.ctx);
        line += " " + std::to_string(b.size) + " bytes at " + hex(b.block) + " in " + where + ";";
    }
    for (const win16::GlobalBlockInfo& g : global_blocks) {
        char handle[8];
        std::snprintf(handle, sizeof handle, "0x%04X", g.handle);
        line += " global block " + std::string(handle) + " of " + std::to_string(g.size) + " bytes;";
    }
    // Each entry ends in a semicolon and there is at least one entry here, so this removes the
    // last separator.
    line.pop_back();
    return line;
}

// Only the recorded activity, settings and counters are cleared. Contexts, pools, lists and key
// tables stay registered and have to be released through their own calls.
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
