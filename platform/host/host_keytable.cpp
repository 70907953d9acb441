// Key tables.  The table a driver holds is a small pool block (so that leak
// checks see it); its items live on the host's side, in insertion order.
#include <algorithm>

#include "platform/host/host_internal.h"

using namespace qshost::detail;

namespace {

// Files item pointers under text keys, several per key if need be, and finds them by key or in a
// full walk. Each handle leads to a KeyTableImpl in state(), so a call on a dead handle counts as
// misuse and changes no table. Find and find_next share last_found while rewind and next share
// walk, so a lookup in the middle of a walk does not disturb it.
constexpr uint32_t HANDLE_SIZE = 16;

KeyTableImpl* find_table(KeyTable* table, const char* service) {
    return find_live(state().keytables, table, service, "key table");
}

}  // namespace

KeyTable* host_keytable_create(uint16_t, HostKeyFunction key, uint16_t, uint16_t, HostPool* pool, uint32_t) {
    if (!key) {
        misuse(pool, "host_keytable_create", "no key function");
        return nullptr;
    }
    auto* table = static_cast<KeyTable*>(pool_alloc(pool, HANDLE_SIZE, "host_keytable_create", false));
    if (!table) return nullptr;
    state().keytables.emplace(table, KeyTableImpl{pool, key, {}, {}, 0, false, 0});
    return table;
}

void host_keytable_insert(KeyTable* table, void* item) {
    KeyTableImpl* t = find_table(table, "host_keytable_insert");
    if (!t) return;
    const char* key = ptr_from_u32<const char>(t->key(item));
    std::string text = key ? key : "";
    // Taken before the append, the size is the new item's own position. Positions under a key
    // therefore stay ascending, as the binary search in host_keytable_find_next requires.
    t->index[text].push_back(t->items.size());
    t->items.emplace_back(std::move(text), item);
}

void* host_keytable_find(KeyTable* table, const char* key) {
    KeyTableImpl* t = find_table(table, "host_keytable_find");
    if (!t) return nullptr;
    t->found = false;
    if (!key) return nullptr;
    auto it = t->index.find(key);
    if (it == t->index.end()) return nullptr;
    t->found = true;
    t->last_found = it->second.front();
    return t->items[t->last_found].second;
}

void* host_keytable_find_next(KeyTable* table, const char* key) {
    KeyTableImpl* t = find_table(table, "host_keytable_find_next");
    if (!t || !key || !t->found) return nullptr;
    auto it = t->index.find(key);
    if (it == t->index.end()) return nullptr;
    const std::vector<std::size_t>& positions = it->second;
    // With positions 0, 3 and 5 under the key and last_found at 3, this answers item 5. At the end
    // last_found stays put, so another call answers NULL again unless a matching item has been
    // inserted.
    auto next = std::upper_bound(positions.begin(), positions.end(), t->last_found);
    if (next == positions.end()) return nullptr;
    t->last_found = *next;
    return t->items[t->last_found].second;
}

void host_keytable_rewind(KeyTable* table) {
    if (KeyTableImpl* t = find_table(table, "host_keytable_rewind")) t->walk = 0;
}

void* host_keytable_next(KeyTable* table) {
    KeyTableImpl* t = find_table(table, "host_keytable_next");
    if (!t || t->walk >= t->items.size()) return nullptr;
    return t->items[t->walk++].second;
}

void host_keytable_destroy(KeyTable* table) {
    if (!table) return;
    KeyTableImpl* t = find_table(table, "host_keytable_destroy");
    if (!t) return;
    // Copied out because the erase destroys the record t points to.
    HostPool* pool = t->pool;
    state().keytables.erase(table);
    pool_free(pool, table, "host_keytable_destroy");
}
