// The statement cache of a transaction.  Entries and texts belong to the
// host; the driver closes an entry's cursor when the host sends it
// CMD_FREE_CURSOR for the entry.
#include <algorithm>
#include <cstdlib>

#include "platform/host/host_internal.h"

using namespace qshost::detail;

namespace {

// Keeps statement texts together with the driver's cursor and column list, so that a later request
// for the same text gets the existing entry back. Finding or adding an entry marks it in use,
// releasing it makes it available and stamps it, and a full cache evicts the entry released
// longest ago. An entry that leaves goes through a fixed order: out of the records, then the
// free-cursor command to the driver, then its memory. State holds two records that must agree: the
// slots of each cache, and the owning cache of each entry.
constexpr uint16_t FREE_CURSOR = 247;

// Looks the address up without following it, so NULL or a freed cache simply gives nullptr.
CacheImpl* find_cache(StatementCache* cache) {
    auto& caches = state().caches;
    auto it = caches.find(cache);
    return it == caches.end() ? nullptr : &it->second;
}

// Callers go through this before they read an entry, because the pointer may be stale. The misuse
// is counted against no pool.
StatementCache* owner_of(StatementCacheEntry* entry, const char* service) {
    auto& entries = state().cache_entries;
    auto it = entries.find(entry);
    if (it != entries.end()) return it->second;
    misuse(nullptr, service, "entry " + hex(entry) + " is not a live statement-cache entry");
    return nullptr;
}

// The result points into the slots vector, so it is good only until a slot is added or removed.
CacheSlot* slot_of(StatementCache* cache, StatementCacheEntry* entry) {
    CacheImpl* impl = find_cache(cache);
    if (!impl) return nullptr;
    for (CacheSlot& slot : impl->slots)
        if (slot.entry == entry) return &slot;
    return nullptr;
}

// Sends the driver CMD_FREE_CURSOR for the entry as the host's own command,
// leaving the context as the driver had it.
void send_free_cursor(DriverContext* ctx, StatementCacheEntry* entry) {
    // A slot loses its context when that context is forgotten; its entry is then freed without a
    // command to the driver.
    if (!ctx) return;
    qshost::DispatchEntry dispatch = qshost::context_entry(ctx);
    if (!dispatch) return;
    // An eviction can happen while the driver is in the middle of its own command, so whatever the
    // nested call overwrites here has to be put back.
    const uint16_t command = ctx->command;
    const uint16_t word_arg = ctx->word_arg;
    const uint32_t first_arg = ctx->first_arg;
    const int32_t return_code = ctx->return_code;
    const uint32_t result = ctx->result;
    char message[MESSAGE_SIZE];
    std::memcpy(message, ctx->message, MESSAGE_SIZE);

    ctx->command = FREE_CURSOR;
    ctx->word_arg = 0;
    ctx->first_arg = u32_from_ptr(entry);
    {
        // The inner braces end this object right after the dispatch, before the saved fields are
        // restored.
        qshost::DriverCall call;
        dispatch(ctx);
    }

    ctx->command = command;
    ctx->word_arg = word_arg;
    ctx->first_arg = first_arg;
    ctx->return_code = return_code;
    ctx->result = result;
    std::memcpy(ctx->message, message, MESSAGE_SIZE);
}

// Takes the entry out of its cache; the caller frees it.
void take_out(StatementCache* cache, StatementCacheEntry* entry) {
    if (CacheImpl* impl = find_cache(cache)) {
        auto& slots = impl->slots;
        slots.erase(std::remove_if(slots.begin(), slots.end(), [&](const CacheSlot& s) { return s.entry == entry; }),
                    slots.end());
    }
    // From here on owner_of refuses the entry.
    state().cache_entries.erase(entry);
}

void free_entry(StatementCacheEntry* entry) {
    // The list is freed only if it is still marked as kept. Erasing the mark succeeds once, so
    // when two entries share a list, the first one freed releases it and the second skips it.
    if (entry->columns && state().kept_column_lists.erase(entry->columns) && list_live(entry->columns)) {
        // A context still describing the statement lets go of the list too.
        for (auto& [ctx, dispatch] : state().contexts)
            if (ctx->column_list == entry->columns) ctx->column_list = nullptr;
        free_column_list(entry->columns);
    }
    std::free(entry->text);
    delete entry;
}

}  // namespace

namespace qshost::detail {

// Entries stay cached; only the link to the context goes, so that send_free_cursor does not later
// call through a context that is gone.
void forget_context_in_caches(DriverContext* ctx) {
    for (auto& [cache, impl] : state().caches)
        for (CacheSlot& slot : impl.slots)
            if (slot.ctx == ctx) slot.ctx = nullptr;
}

}  // namespace qshost::detail

StatementCacheEntry* host_stmtcache_find(DriverContext* cache_ctx, void* cache, const char* text) {
    auto* c = static_cast<StatementCache*>(cache);
    CacheImpl* impl = find_cache(c);
    if (!impl) {
        // No cache at all is a normal case and answers nullptr silently; only an unknown address
        // is misuse.
        if (c) misuse(nullptr, "host_stmtcache_find", "cache " + hex(c) + " is not a live statement cache");
        return nullptr;
    }
    if (c->size == 0 || !text) return nullptr;
    for (CacheSlot& slot : impl->slots) {
        StatementCacheEntry* entry = slot.entry;
        // The text must match byte for byte, case and spacing included. Entries in use are passed
        // over, so the same text may be cached several times.
        if (!entry->in_use && std::strcmp(entry->text, text) == 0) {
            entry->in_use = 1;
            // The latest user of the entry is the context asked to close its cursor when the whole
            // cache is freed.
            slot.ctx = cache_ctx;
            return entry;
        }
    }
    return nullptr;
}

// When the cache is full and every entry is in use, the new entry is made
// all the same: the cache grows beyond its size until entries are released.
StatementCacheEntry* host_stmtcache_add(DriverContext* cache_ctx, const char* text, void* cursor) {
    if (!cache_ctx) return nullptr;
    auto* cache = static_cast<StatementCache*>(cache_ctx->stmt_cache);
    CacheImpl* impl = find_cache(cache);
    if (!impl) {
        if (cache) misuse(cache_ctx->pool, "host_stmtcache_add", "cache " + hex(cache) + " is not a live statement cache");
        return nullptr;
    }
    if (cache->size == 0) return nullptr;
    // At most one entry is evicted per call: with size 2 and three entries, one of them released,
    // the cache still holds three afterwards.
    if (impl->slots.size() >= cache->size) {
        const CacheSlot* oldest = nullptr;
        for (const CacheSlot& slot : impl->slots)
            if (!slot.entry->in_use && (!oldest || slot.released < oldest->released)) oldest = &slot;
        if (oldest) {
            // oldest points into the slots that take_out changes, so the entry is copied out
            // first.
            StatementCacheEntry* evicted = oldest->entry;
            take_out(cache, evicted);
            // The entry must still exist here, since the driver receives its address in first_arg.
            send_free_cursor(cache_ctx, evicted);
            free_entry(evicted);
        }
    }
    auto* entry = new StatementCacheEntry{};
    const char* source = text ? text : "";
    const std::size_t length = std::strlen(source);
    entry->text = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(entry->text, source, length + 1);
    entry->in_use = 1;
    entry->cursor = cursor;
    // The stamp of 0 does not make a new entry the first to go: entries in use are not considered
    // for eviction, and release sets a real stamp.
    find_cache(cache)->slots.push_back(CacheSlot{entry, 0, cache_ctx});
    state().cache_entries.emplace(entry, cache);
    return entry;
}

void host_stmtcache_release(DriverContext*, StatementCacheEntry* entry, void*) {
    StatementCache* cache = owner_of(entry, "host_stmtcache_release");
    if (!cache) return;
    entry->in_use = 0;
    // Stamps only rise, so the smallest is the oldest release. If A gets 1 and B gets 2, and A is
    // reused and released with 3, B is evicted first.
    if (CacheSlot* slot = slot_of(cache, entry)) slot->released = ++state().release_stamp;
}

// Works on an entry in use as well, in the same order as an eviction.
void host_stmtcache_remove(DriverContext* cache_ctx, StatementCacheEntry* entry, int) {
    StatementCache* cache = owner_of(entry, "host_stmtcache_remove");
    if (!cache) return;
    take_out(cache, entry);
    send_free_cursor(cache_ctx, entry);
    free_entry(entry);
}

HostList* host_stmtcache_get_columns(DriverContext*, StatementCacheEntry* entry) {
    if (!owner_of(entry, "host_stmtcache_get_columns")) return nullptr;
    // The list still belongs to the entry, which frees it when the entry itself goes.
    return entry->columns;
}

void host_stmtcache_set_columns(DriverContext*, StatementCacheEntry* entry, HostList* columns) {
    if (!owner_of(entry, "host_stmtcache_set_columns")) return;
    entry->columns = columns;
    // This mark makes host_reset_statement leave the list alone, and free_entry release it later.
    if (columns) state().kept_column_lists.insert(columns);
}

namespace qshost {

// With size 0 the cache is valid but find and add answer nullptr, so nothing is cached.
StatementCache* new_statement_cache(uint32_t size) {
    auto* cache = new StatementCache{0, size};
    detail::state().caches.emplace(cache, detail::CacheImpl{});
    return cache;
}

void free_statement_cache(StatementCache* cache) {
    if (!cache) return;
    CacheImpl* impl = find_cache(cache);
    if (!impl) {
        misuse(nullptr, "free_statement_cache", "cache " + hex(cache) + " is not a live statement cache");
        return;
    }
    // The slots are moved out and the cache unregistered before the driver is called, so a call
    // back into this cache finds nothing to change during the loop. impl is not valid after the
    // erase.
    const std::vector<CacheSlot> slots = std::move(impl->slots);
    detail::state().caches.erase(cache);
    for (const CacheSlot& slot : slots) {
        detail::state().cache_entries.erase(slot.entry);
        send_free_cursor(slot.ctx, slot.entry);
        free_entry(slot.entry);
    }
    delete cache;
}

}  // namespace qshost
