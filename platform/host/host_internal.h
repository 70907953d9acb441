// Inner workings shared by the files of the host stand-in.  Nothing here is
// seen by drivers or tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/host/host_control.h"

struct HostPool {
    std::unordered_map<void*, uint32_t> blocks;  // live block -> size
    uint32_t live_bytes = 0;
    int allocations = 0;
    int misuse = 0;
    // Blocks made while no driver call ran: the host's own, left out of the leak report.
    std::unordered_set<void*> host_made;
};

namespace qshost::detail {

struct KeyTableImpl {
    HostPool* pool;
    HostKeyFunction key;
    std::vector<std::pair<std::string, void*>> items;  // insertion order
    std::unordered_map<std::string, std::vector<std::size_t>> index;  // key -> item positions, ascending
    std::size_t walk = 0;
    bool found = false;       // a find answered an item
    std::size_t last_found = 0;
};

struct SyntaxStream {
    HostPool* pool;
    char* text;     // the buffer; SyntaxBuffer.start and .end are copies the driver may not change
    uint32_t size;
    std::vector<SyntaxPiece> pieces;
    uint16_t lines;  // the begin hint
};

struct CacheSlot {
    StatementCacheEntry* entry;
    uint64_t released;          // stamp of the last release, 0 = never
    DriverContext* ctx;         // context of the last add or find, for the 247 of a final free
};

struct CacheImpl {
    std::vector<CacheSlot> slots;  // in order of addition
};

struct State {
    std::unordered_set<HostPool*> pools;
    std::unordered_map<HostList*, HostPool*> lists;
    std::unordered_map<KeyTable*, KeyTableImpl> keytables;
    std::unordered_map<SyntaxBuffer*, SyntaxStream> streams;
    std::unordered_map<StatementCache*, CacheImpl> caches;
    std::unordered_map<StatementCacheEntry*, StatementCache*> cache_entries;
    // Column lists a cache entry keeps: a new description does not free them.
    std::unordered_set<HostList*> kept_column_lists;
    std::unordered_map<DriverContext*, DispatchEntry> contexts;
    std::vector<DriverContext*> context_order;  // the live contexts, oldest first
    std::unordered_set<DriverContext*> second_contexts;  // those host_conn_create made
    std::vector<HostPool*> pool_order;          // the live pools, oldest first
    int driver_calls = 0;                       // driver calls running now

    // Freed blocks are held back a while, so that a second free of the same
    // address is seen as such rather than hitting a newer block.
    std::deque<std::pair<void*, uint32_t>> quarantine;
    std::unordered_set<void*> quarantined;
    uint32_t quarantine_bytes = 0;

    int misuse = 0;
    int fail_countdown = 0;  // 0 = no fault planned
    uint64_t release_stamp = 0;

    std::vector<TraceEntry> trace;
    std::vector<uint16_t> dialog_inits;
    std::vector<SyntaxStatement> statements;
    std::map<std::string, std::string> ini;
    std::string quoted;  // answer of host_quote_literal

    ~State();
};

State& state();

// Counts a refused call and prints it as one line on stderr.
void misuse(HostPool* pool, const char* service, const std::string& what);

inline std::string hex(const void* p) {
    char text[16];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// The live object behind a handle that a driver passed, or NULL (counted as
// misuse, naming what the handle should have been).
template <typename Map, typename Key>
auto* find_live(Map& objects, Key* handle, const char* service, const char* what) {
    auto it = objects.find(handle);
    if (it != objects.end()) return &it->second;
    misuse(nullptr, service, std::string(hex(handle)) + " is not a live " + what);
    return static_cast<decltype(&it->second)>(nullptr);
}
bool pool_live(HostPool* pool);
// Whether the allocation counted now is the one fail_allocation planned to fail.
bool planned_failure();
// Whether a driver call is running: the host's own objects (lists, nodes,
// DBParm entries, syntax streams) fail on request only when a driver asked
// for them, never when the host or a test makes them between commands.
bool in_driver_call();
bool owns(HostPool* pool, const void* block);
// A block of the pool filled with 0xCD.  Injectable allocations are the ones
// made for the driver, which fail_allocation may make fail.
void* pool_alloc(HostPool* pool, uint32_t size, const char* service, bool injectable);
char* pool_strdup(HostPool* pool, const char* text, const char* service, bool injectable);
// Answers false (counted) when the block is not a live block of the pool.
bool pool_free(HostPool* pool, void* block, const char* service);

// Lists made by the host itself.
HostList* list_create(HostPool* pool);
bool list_live(HostList* list);

void forget_pool_objects(HostPool* pool);
// Frees a result-column list: its ColumnEntry records, their names, the list.
void free_column_list(HostList* list);
void forget_context_in_caches(DriverContext* ctx);

inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline bool equal_ignoring_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (ascii_lower(*a) != ascii_lower(*b)) return false;
    return *a == *b;
}

}  // namespace qshost::detail
