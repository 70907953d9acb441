// Lists.  Drivers walk the nodes and write the cursor themselves, so every
// service keeps its state in the record's own fields and nowhere else.
#include "platform/host/host_internal.h"

namespace qshost::detail {

// Keeps doubly linked lists of item pointers, each with one cursor. A new list is registered in
// state().lists, and services given a list look it up there before touching its fields, so a dead
// handle is counted as misuse and left alone. Insert and remove also confirm that the cursor is a
// node of the list before they relink anything. Removing and destroying free the nodes but not the
// items they point to.
HostList* list_create(HostPool* pool) {
    auto* list = static_cast<HostList*>(pool_alloc(pool, sizeof(HostList), "host_list_create", in_driver_call()));
    if (!list) return nullptr;
    // pool_alloc hands out blocks filled with 0xCD; zeroing makes this an empty list with no
    // cursor and before_head clear.
    std::memset(static_cast<void*>(list), 0, sizeof(HostList));
    list->pool = pool;
    state().lists.emplace(list, pool);
    return list;
}

// Looks up the address without reading through it, so a pointer to a freed list can be asked about
// too.
bool list_live(HostList* list) { return list && state().lists.count(list); }

}  // namespace qshost::detail

using namespace qshost::detail;

namespace {

bool check(HostList* list, const char* service) {
    if (list_live(list)) return true;
    misuse(nullptr, service, "list " + hex(list) + " is not a live list");
    return false;
}

// The cursor may have been written by the driver: make sure it is a node
// of this list before changing links around it.
bool cursor_in_list(HostList* list, const char* service) {
    HostListNode* cursor = list->cursor;
    // Compares addresses only, so a stray cursor is not dereferenced here. The cost grows with the
    // length of the list.
    for (HostListNode* n = list->head; n; n = n->next)
        if (n == cursor) return true;
    misuse(list->pool, service, "cursor " + hex(cursor) + " is not a node of list " + hex(list));
    return false;
}

// Clears before_head on every move, because the flag has meaning only while there is no cursor.
// Code that wants it set must do so after this call.
void set_cursor(HostList* list, HostListNode* node) {
    list->cursor = node;
    list->before_head = 0;
}

HostListNode* new_node(HostList* list, void* item, const char* service) {
    // The count is 16 bits wide: one more node would wrap it to 0 while the links still held 65536
    // nodes.
    if (list->count == 0xFFFF) {
        misuse(list->pool, service, "list " + hex(list) + " is full");
        return nullptr;
    }
    auto* node = static_cast<HostListNode*>(pool_alloc(list->pool, sizeof(HostListNode), service, in_driver_call()));
    // Only the item is set here; prev and next still hold the 0xCD fill, so the caller must write
    // both before anything walks the list.
    if (node) node->item = item;
    return node;
}

void destroy(HostList* list, const char* service) {
    if (!list) return;
    if (!check(list, service)) return;
    HostPool* pool = list->pool;
    for (HostListNode* n = list->head; n;) {
        // Read before the free, since the node's memory may not be used afterwards.
        HostListNode* next = n->next;
        pool_free(pool, n, service);
        n = next;
    }
    // Unregistered together with the free, so destroying the same list twice fails the check and
    // is counted. A NULL list is ignored without a count.
    state().lists.erase(list);
    pool_free(pool, list, service);
}

}  // namespace

HostList* host_list_create(HostPool* pool, uint32_t) { return list_create(pool); }

void host_list_append(HostList* list, void* item) {
    if (!check(list, "host_list_append")) return;
    HostListNode* node = new_node(list, item, "host_list_append");
    if (!node) return;
    node->prev = list->tail;
    node->next = nullptr;
    if (list->tail)
        list->tail->next = node;
    else
        list->head = node;
    list->tail = node;
    list->count = static_cast<uint16_t>(list->count + 1);
}

void* host_list_first(HostList* list) {
    if (!check(list, "host_list_first")) return nullptr;
    set_cursor(list, list->head);
    return list->head ? list->head->item : nullptr;
}

void* host_list_next(HostList* list) {
    if (!check(list, "host_list_next")) return nullptr;
    // Stepping past the tail leaves no cursor and before_head clear, so further calls keep
    // answering NULL until something positions the list again.
    HostListNode* node = nullptr;
    if (list->cursor)
        node = list->cursor->next;
    else if (list->before_head)
        node = list->head;
    set_cursor(list, node);
    return node ? node->item : nullptr;
}

void* host_list_current(HostList* list) {
    if (!check(list, "host_list_current")) return nullptr;
    return list->cursor ? list->cursor->item : nullptr;
}

void host_list_remove_current(HostList* list) {
    if (!check(list, "host_list_remove_current")) return;
    HostListNode* node = list->cursor;
    if (!node) {
        misuse(list->pool, "host_list_remove_current", "list " + hex(list) + " has no cursor");
        return;
    }
    if (!cursor_in_list(list, "host_list_remove_current")) return;
    HostListNode* prev = node->prev;
    HostListNode* next = node->next;
    if (prev)
        prev->next = next;
    else
        list->head = next;
    if (next)
        next->prev = prev;
    else
        list->tail = prev;
    list->count = static_cast<uint16_t>(list->count - 1);
    // On the predecessor, next() answers the item after the removed one; with
    // no predecessor it answers the new head.
    set_cursor(list, prev);
    // For A, B with the cursor on A, removal leaves no cursor, and this flag makes the next call
    // answer B instead of reporting the end.
    if (!prev) list->before_head = 1;
    pool_free(list->pool, node, "host_list_remove_current");
}

void host_list_insert(HostList* list, void* item) {
    if (!check(list, "host_list_insert")) return;
    HostListNode* at = list->cursor;
    // Without a cursor the item goes to the end; with one, it goes in front of the cursor's node.
    // Either way the cursor then rests on the new node.
    if (!at) {
        host_list_append(list, item);
        set_cursor(list, list->tail);
        return;
    }
    if (!cursor_in_list(list, "host_list_insert")) return;
    HostListNode* node = new_node(list, item, "host_list_insert");
    if (!node) return;
    node->prev = at->prev;
    node->next = at;
    if (at->prev)
        at->prev->next = node;
    else
        list->head = node;
    at->prev = node;
    list->count = static_cast<uint16_t>(list->count + 1);
    set_cursor(list, node);
}

uint16_t host_list_count(HostList* list) {
    if (!check(list, "host_list_count")) return 0;
    return list->count;
}

uint32_t host_list_get_position(HostList* list) {
    if (!check(list, "host_list_get_position")) return 0;
    HostListNode* cursor = list->cursor;
    if (!cursor) return 0;
    // Positions count from 1, leaving 0 to mean no cursor, so an answer from here can be passed
    // back to host_list_set_position.
    uint32_t position = 1;
    for (HostListNode* n = list->head; n; n = n->next, ++position)
        if (n == cursor) return position;
    misuse(list->pool, "host_list_get_position", "cursor " + hex(cursor) + " is not a node of list " + hex(list));
    return 0;
}

void host_list_set_position(HostList* list, uint32_t position) {
    if (!check(list, "host_list_set_position")) return;
    HostListNode* node = nullptr;
    if (position > 0) {
        node = list->head;
        // Position 1 takes no step and position 3 takes two. On a list of two nodes, position 3
        // runs off the end, is counted as misuse and leaves no cursor.
        for (uint32_t i = 1; node && i < position; ++i) node = node->next;
        if (!node)
            misuse(list->pool, "host_list_set_position",
                   "position " + std::to_string(position) + " is beyond the end of list " + hex(list));
    }
    set_cursor(list, node);
}

void host_list_destroy(HostList* list) { destroy(list, "host_list_destroy"); }

void host_list_destroy_2(HostList* list) { destroy(list, "host_list_destroy_2"); }
