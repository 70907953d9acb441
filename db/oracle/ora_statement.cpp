// The statement's life on a connection: its cache entry, its fetch block,
// the argument records of a result set by cursor and its kept bind values,
// each taken and given back in one place.
#include <cstring>

#include "db/common/host_services.h"
#include "db/oracle/ora_bind.h"
#include "db/oracle/ora_driver.h"
#include "db/oracle/ora_procedures.h"
#include "db/oracle/ora_statement.h"
#include "platform/oci/oci.h"

namespace {

OciArea* area(void* p) { return static_cast<OciArea*>(p); }

// The value goes first because the record holds the pointer to it; a record without a value is
// accepted.
void free_bind_record(DriverContext* ctx, BindValue* record) {
    if (record->value) host_mem_free(ctx->pool, record->value);
    host_mem_free(ctx->pool, record);
}

}  // namespace

OraConnection* ora_prepared_connection(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn) {
        drv_fail_with(ctx, ORA_STR_NOT_CONNECTED, 254);
        return nullptr;
    }
    if (!conn->statement_prepared) {
        drv_fail_with(ctx, ORA_STR_NOT_PREPARED, 254);
        return nullptr;
    }
    return conn;
}

// ---- the cache entry ----

DriverContext* ora_cache_context(DriverContext* ctx) { return ctx->parent ? ctx->parent : ctx; }

void* ora_statement_cursor(const OraConnection* conn) {
    return conn->cache_entry ? conn->cache_entry->cursor : conn->default_cursor;
}

void* ora_query_cursor(const OraConnection* conn, void* plain) {
    if (conn->result_set_fetch) return conn->dynamic_cursor;
    if (conn->cache_entry) return conn->cache_entry->cursor;
    return plain;
}

// A cache whose size is 0 counts as switched off, the same as having no cache at all.
bool ora_cache_in_use(DriverContext* ctx) {
    const auto* cache = static_cast<const StatementCache*>(ora_cache_context(ctx)->stmt_cache);
    return cache && cache->size != 0;
}

// The look-up runs in the cache's context, which may be the parent, but the hit is stored on this
// context's own connection. A miss leaves cache_entry as it was. A hit overwrites it without
// releasing the old one, so an earlier entry has to be given back or forgotten first.
bool ora_take_cache_entry(DriverContext* ctx, const char* text) {
    DriverContext* cache_ctx = ora_cache_context(ctx);
    StatementCacheEntry* hit = host_stmtcache_find(cache_ctx, cache_ctx->stmt_cache, text);
    if (hit) ora_connection(ctx)->cache_entry = hit;
    return hit != nullptr;
}

// Should the host answer NULL, the connection simply holds no entry and ora_statement_cursor falls
// back to the default cursor.
void ora_add_cache_entry(DriverContext* ctx, const char* text, void* cursor) {
    ora_connection(ctx)->cache_entry = host_stmtcache_add(ora_cache_context(ctx), text, cursor);
}

HostList* ora_cached_columns(DriverContext* ctx) {
    const OraConnection* conn = ora_connection(ctx);
    if (!conn || !conn->cache_entry) return nullptr;
    return host_stmtcache_get_columns(ora_cache_context(ctx), conn->cache_entry);
}

void ora_cache_columns(DriverContext* ctx, HostList* columns) {
    const OraConnection* conn = ora_connection(ctx);
    if (conn && conn->cache_entry) host_stmtcache_set_columns(ora_cache_context(ctx), conn->cache_entry, columns);
}

// Unlike ora_forget_cache_entry this leaves statement_prepared alone; only the link to the entry
// is dropped.
void ora_give_back_cache_entry(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn || !conn->cache_entry) return;
    DriverContext* cache_ctx = ora_cache_context(ctx);
    host_stmtcache_release(cache_ctx, conn->cache_entry, cache_ctx->stmt_cache);
    conn->cache_entry = nullptr;
}

void ora_forget_cache_entry(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn || !conn->cache_entry) return;
    host_stmtcache_remove(ora_cache_context(ctx), conn->cache_entry, 1);
    conn->cache_entry = nullptr;
    conn->statement_prepared = 0;  // its cursor went with the entry
}

// Works on the entry the host names in first_arg, which need not be the connection's own, and
// copes with a context that has no connection left.
void ora_release_cache_entry(DriverContext* ctx) {
    auto* entry = ptr_from_u32<StatementCacheEntry>(ctx->first_arg);
    if (!entry) return;
    OraConnection* conn = ora_connection(ctx);
    if (entry->cursor) {
        // The error is taken from the cursor area, so it must be read before the area is freed. A
        // failed close does not stop the clean-up.
        if (oclose(area(entry->cursor)) != 0) ora_set_error(ctx, entry->cursor);
        host_mem_free(ctx->pool, entry->cursor);
        entry->cursor = nullptr;
    }
    if (entry->column_cache) {
        host_mem_free(ctx->pool, entry->column_cache);
        entry->column_cache = nullptr;
    }
    // The host may release the entry the connection is still using.
    if (conn && conn->cache_entry == entry) {
        // With statement_prepared at 0, ora_prepared_connection refuses further commands instead
        // of handing out the freed cursor.
        conn->cache_entry = nullptr;
        conn->statement_prepared = 0;
    }
    if (!entry->bind_slots) return;
    for (void* item = host_list_first(entry->bind_slots); item; item = host_list_next(entry->bind_slots)) {
        auto* slot = static_cast<BindValue*>(item);
        // The value of a cursor marker is itself an OCI cursor area, so it needs oclose before its
        // memory goes; other values are plain memory.
        if (slot->external_type == ORA_CURSOR_MARKER && slot->value) {
            if (oclose(area(slot->value)) != 0) ora_set_error(ctx, slot->value);
            // Cleared so that the connection cannot keep pointing at an area that is freed just
            // below.
            if (conn) conn->dynamic_cursor = nullptr;
        }
        if (slot->value) host_mem_free(ctx->pool, slot->value);
        slot->value = nullptr;
    }
    // The slots were made here and nothing else reaches them once the list goes.
    for (void* item = host_list_first(entry->bind_slots); item; item = host_list_next(entry->bind_slots))
        host_mem_free(ctx->pool, item);
    host_list_destroy_2(entry->bind_slots);
    entry->bind_slots = nullptr;
}

// ---- the fetch block ----

void ora_free_fetch_block(DriverContext* ctx) {
    // Every pointer is tested, so a block that was only partly built can be freed here too.
    OraConnection* conn = ora_connection(ctx);
    OraFetchBlock* b = conn ? conn->fetch_block : nullptr;
    if (!b) return;
    // These three arrays and the block itself come from the context's pool, while the column
    // buffers come from the block's own pool. Each piece has to go back to the pool it was taken
    // from.
    for (void** p : {reinterpret_cast<void**>(&b->buffer_lengths), reinterpret_cast<void**>(&b->return_lengths),
                     reinterpret_cast<void**>(&b->indicators)})
        if (*p) host_mem_free(ctx->pool, *p);
    if (b->pool) {
        if (b->buffers) {
            for (int j = 0; j < b->column_count; ++j)
                if (b->buffers[j]) host_mem_free(b->pool, b->buffers[j]);
            host_mem_free(b->pool, b->buffers);
        }
        // The pool goes after its buffers, and the block after the pool, since b->pool is read
        // from the block.
        host_pool_destroy(b->pool);
    }
    host_mem_free(ctx->pool, b);
    conn->fetch_block = nullptr;
}

// ---- the result-set call ----

void ora_free_execute_call(DriverContext* ctx, OraExecuteCall* call) {
    if (!call) return;
    if (HostList* list = call->arguments) {
        // The list does not free its items here, so the records go first, while the nodes that
        // lead to them still exist.
        for (HostListNode* node = list->head; node; node = node->next)
            free_bind_record(ctx, static_cast<BindValue*>(node->item));
        host_list_destroy(list);
    }
    host_mem_free(ctx->pool, call);
}

// The connection takes ownership of the call and holds one at a time. The call must not be the one
// already kept, because the release would free it before it is stored again.
void ora_keep_result_set_call(DriverContext* ctx, OraExecuteCall* call) {
    ora_release_result_set_call(ctx);
    ora_connection(ctx)->result_set_call = call;
}

void ora_release_result_set_call(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn || !conn->result_set_call) return;
    ora_free_execute_call(ctx, static_cast<OraExecuteCall*>(conn->result_set_call));
    conn->result_set_call = nullptr;
}

// ---- the kept bind values ----

void ora_release_bind_values(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn) return;
    // The host gets the address of the field; the field is then cleared whatever the host left in
    // it.
    if (conn->bind_values) host_release_slot(ctx, &conn->bind_values);
    conn->bind_values = nullptr;
    conn->bind_values_kept = 0;
}
