// Pools and blocks, and the growable text buffers built on them.
#include <algorithm>
#include <cstdlib>

#include "platform/host/host_internal.h"

namespace qshost::detail {

namespace {

// Hands drivers memory from pools that record each block with its size, so a free of an unknown or
// already freed block is refused and counted instead of reaching the C library. Allocation,
// duplication, resizing and the text buffers build on pool_alloc and pool_free; only the resizing
// of large blocks goes to std::realloc. Freed blocks of up to QUARANTINE_BYTES are overwritten and
// wait in a quarantine before their memory goes back. Live pools, the quarantine, the misuse count
// and the planned failure sit in the one State that state() returns, and a pool pointer is looked
// up there before it is followed.
constexpr unsigned char NEW_BLOCK_FILL = 0xCD;
constexpr unsigned char FREED_BLOCK_FILL = 0xDD;
constexpr std::size_t QUARANTINE_BLOCKS = 256;
constexpr uint32_t QUARANTINE_BYTES = 1u << 20;

// Takes a block already out of its pool. While it sits in quarantine the C library cannot hand out
// its address again, which is how pool_free recognises a second free.
void release(void* block, uint32_t size) {
    State& s = state();
    if (size > QUARANTINE_BYTES) {
        std::free(block);
        return;
    }
    std::memset(block, FREED_BLOCK_FILL, size);
    s.quarantine.emplace_back(block, size);
    s.quarantined.insert(block);
    s.quarantine_bytes += size;
    // Drops the oldest blocks until both limits hold: the 257th block pushes out the first. The
    // newest block alone never exceeds the byte limit, so the loop stops before the queue is
    // empty.
    while (s.quarantine.size() > QUARANTINE_BLOCKS || s.quarantine_bytes > QUARANTINE_BYTES) {
        auto [old, old_size] = s.quarantine.front();
        s.quarantine.pop_front();
        s.quarantined.erase(old);
        s.quarantine_bytes -= old_size;
        std::free(old);
    }
}

}  // namespace

// Each call counts one step of the plan and only the last one answers true: from 3 the countdown
// goes 2, 1, 0, and the third call fails. At 0 no plan is active, so later calls pass.
bool planned_failure() {
    State& s = state();
    if (s.fail_countdown <= 0) return false;
    return --s.fail_countdown == 0;
}

// Quarantined blocks no longer belong to a pool, so destroying the pools would not free them.
State::~State() {
    for (auto& [block, size] : quarantine) std::free(block);
}

State& state() {
    static State s;
    return s;
}

void misuse(HostPool* pool, const char* service, const std::string& what) {
    State& s = state();
    ++s.misuse;
    // The pointer may be the very thing refused, so the pool's own counter is touched only when
    // the pool is live. The global counter rises in either case.
    if (pool && s.pools.count(pool)) ++pool->misuse;
    std::fprintf(stderr, "qshostvm: %s refused: %s\n", service, what.c_str());
}

// Compares the address only and never follows it, so a pointer to a destroyed pool can be asked
// about.
bool pool_live(HostPool* pool) { return pool && state().pools.count(pool); }

bool in_driver_call() { return state().driver_calls > 0; }

bool owns(HostPool* pool, const void* block) {
    return pool_live(pool) && pool->blocks.count(const_cast<void*>(block));
}

void* pool_alloc(HostPool* pool, uint32_t size, const char* service, bool injectable) {
    if (!pool_live(pool)) {
        misuse(pool, service, "pool " + hex(pool) + " is not a live pool");
        return nullptr;
    }
    // Calls that are not injectable do not move the countdown, so the host's own allocations can
    // stay out of a planned failure.
    if (injectable && planned_failure()) return nullptr;
    // A request for 0 bytes still gets an address of its own; the block is recorded with size 0.
    void* block = std::malloc(size ? size : 1);
    if (!block) return nullptr;
    std::memset(block, NEW_BLOCK_FILL, size);
    pool->blocks.emplace(block, size);
    // Marks blocks made while no driver call is running, which tells the host's blocks from the
    // driver's.
    if (state().driver_calls == 0) pool->host_made.insert(block);
    pool->live_bytes += size;
    ++pool->allocations;
    return block;
}

char* pool_strdup(HostPool* pool, const char* text, const char* service, bool injectable) {
    // NULL text gives NULL without an allocation, so a NULL answer does not by itself mean that
    // memory ran out.
    if (!text) return nullptr;
    const std::size_t length = std::strlen(text);
    char* copy = static_cast<char*>(pool_alloc(pool, static_cast<uint32_t>(length + 1), service, injectable));
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}

bool pool_free(HostPool* pool, void* block, const char* service) {
    if (!pool_live(pool)) {
        misuse(pool, service, "pool " + hex(pool) + " is not a live pool");
        return false;
    }
    auto it = pool->blocks.find(block);
    if (it == pool->blocks.end()) {
        // Tells a double free from a foreign address, but only while the block is still in
        // quarantine. A block above the quarantine limit, or one pushed out since, is reported as
        // not belonging to the pool.
        const bool again = state().quarantined.count(block) != 0;
        misuse(pool, service,
               "block " + hex(block) + (again ? " was already freed" : " is not a block of pool " + hex(pool)));
        return false;
    }
    // The size is read before the erase, which invalidates the iterator.
    const uint32_t size = it->second;
    pool->blocks.erase(it);
    pool->host_made.erase(block);
    pool->live_bytes -= size;
    release(block, size);
    return true;
}

}  // namespace qshost::detail

using namespace qshost::detail;

HostPool* host_pool_create(uint32_t) {
    HostPool* pool = new HostPool;
    state().pools.insert(pool);
    state().pool_order.push_back(pool);
    return pool;
}

void host_pool_destroy(HostPool* pool) {
    if (!pool_live(pool)) {
        misuse(pool, "host_pool_destroy", "pool " + hex(pool) + " is not a live pool");
        return;
    }
    // Runs while the pool is still registered and its blocks still exist; the steps below take
    // both away.
    forget_pool_objects(pool);
    // These blocks go straight to the C library and skip the quarantine.
    for (auto& [block, size] : pool->blocks) std::free(block);
    state().pools.erase(pool);
    std::erase(state().pool_order, pool);
    delete pool;
}

void* host_mem_alloc(HostPool* pool, uint32_t size, uint32_t) { return pool_alloc(pool, size, "host_mem_alloc", true); }

void host_mem_free(HostPool* pool, void* block) {
    // Freeing NULL does nothing in a live pool. With a dead pool it goes on to pool_free, which
    // reports the pool.
    if (!block && pool_live(pool)) return;
    pool_free(pool, block, "host_mem_free");
}

// Moves a block that the quarantine can hold, so that a caller that keeps
// the old address is caught.  Larger blocks are never quarantined, so a
// moved copy would catch nothing: they are resized by the C library, which
// can grow them in place (a long value read piece by piece would otherwise
// be copied over and over).
void* host_mem_realloc(HostPool* pool, void* block, uint32_t size, uint32_t) {
    if (!block) return pool_alloc(pool, size, "host_mem_realloc", true);
    if (!owns(pool, block)) {
        pool_free(pool, block, "host_mem_realloc");  // reports the refusal
        return nullptr;
    }
    const uint32_t old_size = pool->blocks[block];
    // Both sizes must be above the limit. Going from 2 MiB to 3 MiB resizes here, while going from
    // 2 MiB to 1 MiB takes the moving path below.
    if (old_size > QUARANTINE_BYTES && size > QUARANTINE_BYTES) {
        if (planned_failure()) return nullptr;
        void* resized = std::realloc(block, size);
        // On failure the old block is still valid and still recorded, so the caller keeps it.
        if (!resized) return nullptr;
        if (size > old_size) std::memset(static_cast<char*>(resized) + old_size, NEW_BLOCK_FILL, size - old_size);
        // The record follows the block to its new address, together with its host_made mark.
        pool->blocks.erase(block);
        pool->blocks.emplace(resized, size);
        if (pool->host_made.erase(block) != 0) pool->host_made.insert(resized);
        pool->live_bytes = pool->live_bytes - old_size + size;
        ++pool->allocations;
        return resized;
    }
    void* moved = pool_alloc(pool, size, "host_mem_realloc", true);
    if (!moved) return nullptr;
    // Growing from 40 to 100 bytes copies 40 and leaves 60 with the new-block fill; shrinking from
    // 100 to 40 copies 40.
    std::memcpy(moved, block, std::min(old_size, size));
    pool_free(pool, block, "host_mem_realloc");
    return moved;
}

char* host_mem_strdup(HostPool* pool, const char* text, uint32_t) {
    return pool_strdup(pool, text, "host_mem_strdup", true);
}

void host_mem_copy_huge(void* destination, const void* source, uint32_t count) {
    if (count == 0) return;
    if (!destination || !source) {
        misuse(nullptr, "host_mem_copy_huge", "NULL address");
        return;
    }
    // memmove, unlike memcpy, allows the two ranges to overlap.
    std::memmove(destination, source, count);
}

namespace {

// Appends count bytes and keeps the text terminated. *used leaves out the terminator, *size is the
// capacity including it. Returns 1, or 0 with the caller's three variables unchanged.
int textbuf_add(HostPool* pool, char** buffer, uint16_t* used, uint16_t* size, const char* bytes, std::size_t count,
                const char* service) {
    if (!buffer || !used || !size) {
        misuse(pool, service, "NULL buffer variable");
        return 0;
    }
    char* old = *buffer;
    // Without a buffer the other two variables are ignored, so they need no initial value.
    const std::size_t length = old ? *used : 0;
    const std::size_t capacity = old ? *size : 0;
    const std::size_t needed = length + count + 1;
    // Length and capacity must fit in uint16_t, so the longest text is 65534 characters plus the
    // terminator.
    if (needed > 0xFFFF) return 0;
    if (old && !owns(pool, old)) {
        pool_free(pool, old, service);  // reports the refusal
        return 0;
    }
    char* text = old;
    std::size_t new_capacity = capacity;
    if (!old || needed > capacity) {
        // Doubles, with a floor of 64 and a cap of 65535. A first text of 5 characters gets 64
        // bytes; needing 65 with 64 gives 128; a capacity of 40000 grows to 65535, not 80000.
        new_capacity = std::min<std::size_t>(std::max({needed, capacity * 2, std::size_t{64}}), 0xFFFF);
        text = static_cast<char*>(pool_alloc(pool, static_cast<uint32_t>(new_capacity), service, true));
        if (!text) return 0;
        if (old) {
            std::memcpy(text, old, length);
            pool_free(pool, old, service);
        }
    }
    std::memcpy(text + length, bytes, count);
    text[length + count] = '\0';
    *buffer = text;
    *used = static_cast<uint16_t>(length + count);
    *size = static_cast<uint16_t>(new_capacity);
    return 1;
}

}  // namespace

int host_textbuf_append(HostPool* pool, uint32_t, char** buffer, uint16_t* used, uint16_t* size, const char* text) {
    // NULL is appended as an empty text, which still creates a buffer when there is none.
    const char* bytes = text ? text : "";
    return textbuf_add(pool, buffer, used, size, bytes, std::strlen(bytes), "host_textbuf_append");
}

int host_textbuf_append_char(HostPool* pool, uint32_t, char** buffer, uint16_t* used, uint16_t* size,
                             char character) {
    return textbuf_add(pool, buffer, used, size, &character, 1, "host_textbuf_append_char");
}

namespace qshost {

PoolStats pool_stats(HostPool* pool) {
    if (!pool_live(pool)) return PoolStats{0, 0, 0, 0};
    return PoolStats{static_cast<int>(pool->blocks.size()), pool->live_bytes, pool->allocations, pool->misuse};
}

int misuse_count() { return state().misuse; }

// Replaces any earlier plan: 1 fails the next injectable allocation, 0 or less cancels.
void fail_allocation(int nth) { state().fail_countdown = nth > 0 ? nth : 0; }

}  // namespace qshost
