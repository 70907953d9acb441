// Quoting, the trace, and the statement bookkeeping the host does for a driver.
#include "db/common/catalog_records.h"
#include "platform/host/host_internal.h"

using namespace qshost::detail;

void host_quote_literal(DriverContext* ctx) {
    if (!ctx) return;
    const char* text = ptr_from_u32<const char>(ctx->first_arg);
    std::string quoted;
    for (const char* p = text ? text : ""; *p; ++p) {
        quoted += *p;
        if (*p == '\'') quoted += '\'';
    }
    // Built apart first: the text may be the previous answer.
    state().quoted.swap(quoted);
    ctx->result = u32_from_ptr(state().quoted.c_str());
}

void host_notify_sql(DriverContext* ctx) {
    if (!ctx) return;
    const char* text = ptr_from_u32<const char>(ctx->first_arg);
    state().trace.push_back(qshost::TraceEntry{text ? text : "", ctx->command});
}

namespace qshost {

const std::vector<TraceEntry>& trace() { return detail::state().trace; }

}  // namespace qshost

// Before a new result description the host lets go of the last one: the
// column list and the records in it, which the driver made from the pool;
// unless a statement-cache entry keeps the list for its statement.
void host_reset_statement(DriverContext* ctx) {
    if (!ctx || !ctx->column_list) return;
    HostList* columns = ctx->column_list;
    ctx->column_list = nullptr;
    if (!list_live(columns)) {
        misuse(ctx->pool, "host_reset_statement", "column_list " + hex(columns) + " is not a live list");
        return;
    }
    if (!state().kept_column_lists.count(columns)) free_column_list(columns);
}

namespace qshost::detail {

void free_column_list(HostList* list) {
    HostPool* pool = list->pool;
    for (void* item = host_list_first(list); item; item = host_list_next(list)) {
        auto* entry = static_cast<ColumnEntry*>(item);
        if (entry->name) host_mem_free(pool, entry->name);
        host_mem_free(pool, entry);
    }
    host_list_destroy(list);
}

}  // namespace qshost::detail

// The objects a driver keeps for the host are lists of host records: the
// list is given back, the records stay the host's.
void host_release_slot(DriverContext* ctx, void* field) {
    if (!ctx || !field) return;
    HostList* list = *static_cast<HostList**>(field);
    if (list) host_list_destroy(list);
}
