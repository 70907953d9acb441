// The catalog query cycle and what the catalog readers share with it.
// Every step is one request on the package: start, the descriptor of the
// step when it has one, one call, stop.
#include "db/ibmdb2/ibm_catalog.h"

#include <cstring>

#include "db/common/drv_lists.h"
#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"

namespace {

// The set-text request carries a 16-bit length.
constexpr std::size_t kLongestText = 0xFFFF;

// Slots are numbered from 0 in the order the variables were added, so that order must match the
// markers or the select list. For a table row the creator is slot 0, the name 1, the column count
// 2 and the type 3.
void define(uint16_t descriptor, uint16_t section, const IbmCatalogVariables& variables) {
    cae_rt_alloc_descriptor(descriptor, variables.count, section, nullptr);
    for (uint16_t i = 0; i < variables.count; ++i) {
        const IbmCatalogVariables::Variable& v = variables.items[i];
        cae_rt_set_variable(descriptor, i, v.sql_type, v.length, v.address, nullptr, nullptr);
    }
}

// One complete request. The descriptors are defined again each time, between start and call,
// because each request begins from nothing. Nothing is returned: the outcome is in the shared
// SQLCA, and the next request overwrites it.
void request(const IbmCatalogQuery& query, uint16_t call_type, const IbmCatalogVariables* input,
             const IbmCatalogVariables* output) {
    cae_rt_start(ibm_program_id(query.package), nullptr, &ibm_sqlca());
    if (input) define(CAE_DESCRIPTOR_INPUT, query.section, *input);
    if (output) define(CAE_DESCRIPTOR_OUTPUT, query.section, *output);
    cae_rt_call(call_type, query.section, input ? CAE_DESCRIPTOR_INPUT : CAE_DESCRIPTOR_NONE,
                output ? CAE_DESCRIPTOR_OUTPUT : CAE_DESCRIPTOR_NONE, nullptr);
    cae_rt_stop(nullptr);
}

int32_t sqlcode() { return ibm_sqlca().sqlcode; }

void report_if(DriverContext* ctx, const IbmCatalogQuery& query, bool failed) {
    if (failed && query.report) ibm_report_sqlca_error(ctx);
}

}  // namespace

IbmCatalogNames& ibm_catalog_names() {
    static IbmCatalogNames names;
    return names;
}

// The length test counts the NUL: an 18-character name fits the 19-byte table buffer, one of 19 is
// refused. Without a connection the name is upper-cased too.
bool ibm_catalog_name(const DriverContext* ctx, char* buffer, std::size_t size, const char* name) {
    const char* text = drv_or_empty(name);
    if (std::strlen(text) >= size) {
        buffer[0] = '\0';
        return false;
    }
    std::strcpy(buffer, text);
    const IbmConnection* conn = ibm_connection(ctx);
    if (!conn || !(conn->flags & IBM_DELIMIT)) AnsiUpper(buffer);
    return true;
}

bool ibm_catalog_table_names(const DriverContext* ctx, const char* creator, const char* table) {
    IbmCatalogNames& names = ibm_catalog_names();
    // Both copies run before the results are combined. A short-circuit would leave the previous
    // read's table name in its buffer when the creator does not fit.
    const bool creator_fits = ibm_catalog_name(ctx, names.creator, creator);
    const bool table_fits = ibm_catalog_name(ctx, names.table, table);
    return creator_fits && table_fits;
}

// Only the address is kept, so the buffer must outlive the reads. The count is the next free slot,
// and a statement may add at most kMost variables.
void IbmCatalogVariables::text(char* buffer, int16_t size) { items[count++] = {CAE_SQL_NTS, size, buffer}; }
void IbmCatalogVariables::fixed(char* buffer, int16_t size) { items[count++] = {CAE_SQL_CHAR, size, buffer}; }
void IbmCatalogVariables::small(int16_t* value) { items[count++] = {CAE_SQL_SMALLINT, 2, value}; }
void IbmCatalogVariables::integer(int32_t* value) { items[count++] = {CAE_SQL_INTEGER, 4, value}; }

IbmCatalogVariables ibm_creator_and_table_input() {
    IbmCatalogVariables input;
    // These point into the driver-wide buffers, so the names may change up to the OPEN that reads
    // them.
    input.text(ibm_catalog_names().creator);
    input.text(ibm_catalog_names().table);
    return input;
}

int ibm_read_catalog(DriverContext* ctx, const IbmCatalogQuery& query, const std::function<bool()>& row,
                     bool* opened, int32_t* end_of_reads) {
    // The answers are set before the first early return, so a refused or failed statement leaves
    // false and 0.
    if (opened) *opened = false;
    if (end_of_reads) *end_of_reads = 0;
    const std::size_t length = std::strlen(query.text);
    // The cast below would cut a longer text: 65536 would be sent as length 0.
    if (length > kLongestText) {
        drv_fail_with(ctx, IBM_STR_CATALOG_STATEMENT_TOO_LONG);
        return 0;
    }
    // PREPARE does not go through request() because the text has to be set between start and call.
    cae_rt_start(ibm_program_id(query.package), nullptr, &ibm_sqlca());
    cae_rt_set_text(static_cast<uint16_t>(length), query.text, nullptr);
    cae_rt_call(CAE_CALL_PREPARE, query.section, CAE_DESCRIPTOR_NONE, CAE_DESCRIPTOR_NONE, nullptr);
    cae_rt_stop(nullptr);
    // A positive SQLCODE, a warning, also ends the read here, not just an error.
    if (sqlcode() != 0) {
        report_if(ctx, query, true);
        return 0;
    }
    // The marker values go in with the OPEN alone; the fetches name just the outputs.
    request(query, CAE_CALL_OPEN, query.input, nullptr);
    if (sqlcode() != 0) {
        report_if(ctx, query, true);
        return 0;
    }
    if (opened) *opened = true;
    int rows = 0;
    for (;;) {
        request(query, CAE_CALL_FETCH, nullptr, query.output);
        // The code is tested before the row is counted or handed on, so the callback does not see
        // buffers left from an earlier fetch.
        if (sqlcode() != 0) break;
        ++rows;
        // The row that stops the reads is already counted.
        if (!row()) break;
    }
    // Taken before the CLOSE, which puts its own code in the same SQLCA.
    if (end_of_reads) *end_of_reads = sqlcode();
    report_if(ctx, query, sqlcode() != 0 && sqlcode() != CAE_NOT_FOUND);
    // The cursor is closed after a failed fetch as well, since the OPEN succeeded.
    request(query, CAE_CALL_CLOSE, nullptr, nullptr);
    report_if(ctx, query, sqlcode() != 0);
    return rows;
}

std::string ibm_catalog_text(const DriverContext* ctx, const char* format) {
    const IbmConnection* conn = ibm_connection(ctx);
    const char* owner = drv_or_empty(conn ? conn->system_owner : nullptr);
    std::string text;
    for (const char* c = format; *c; ++c) {
        // Looking one character ahead reaches at most the NUL, so a final '%' is copied as it is.
        // With the owner SYSIBM, "%s.SYSCOLUMNS" becomes "SYSIBM.SYSCOLUMNS".
        if (c[0] == '%' && c[1] == 's') {
            text += owner;
            ++c;
        } else {
            text += *c;
        }
    }
    return text;
}

void* ibm_new_record(DriverContext* ctx, std::size_t size) {
    void* record = host_mem_alloc(ctx->pool, static_cast<uint32_t>(size), 0);
    if (record) std::memset(record, 0, size);
    return record;
}

// On true the list holds the record. On false after a record was passed, both pointers are dead
// and the caller must not use them again.
bool ibm_append_record(DriverContext* ctx, HostList* list, void* record, char* owned_text) {
    if (record && drv_list_append(list, record)) return true;
    if (record) {
        if (owned_text) host_mem_free(ctx->pool, owned_text);
        host_mem_free(ctx->pool, record);
    }
    return false;
}

void IbmTableRow::bind(IbmCatalogVariables& output) {
    output.text(creator);
    output.text(name);
    output.small(&column_count);
    output.text(type);
}

std::string ibm_row_text(const char* buffer, std::size_t size) {
    return std::string(drv_trim_trailing_blanks(drv_field_text(buffer, size)));
}

TableEntry* ibm_new_table_entry(DriverContext* ctx, IbmTableRow& row) {
    auto* entry = ibm_new_record<TableEntry>(ctx);
    if (!entry) return nullptr;
    entry->owner = drv_pool_copy(ctx, ibm_row_text(row.creator));
    if (!entry->owner) {
        host_mem_free(ctx->pool, entry);
        return nullptr;
    }
    drv_copy_bounded(entry->name, sizeof entry->name, ibm_row_text(row.name));
    // The system-table test takes its arguments from the context and answers in ctx->result, so
    // the caller's values in these three fields are lost. Name and owner must be filled in before
    // it.
    ctx->first_arg = u32_from_ptr(entry);
    ctx->second_arg = u32_from_ptr(entry->owner);
    ibm_is_system_table(ctx);
    entry->is_system = ctx->result ? 1 : 0;
    entry->column_count = static_cast<uint16_t>(row.column_count);
    entry->is_view = row.type[0] == 'T' ? 0 : 1;
    return entry;
}

bool ibm_cache_holds(const DriverContext* ctx, const char* creator, const char* table) {
    const IbmColumnCache* cache = ibm_column_cache(ctx);
    // The comparison is exact. It can match because the cache is filled from the same parameter
    // buffers, after any upper-casing.
    return cache && lstrcmp(cache->creator, creator) == 0 && lstrcmp(cache->table, table) == 0;
}

// The first name answers 1, which leaves 0 free for "not here". In a table of more than 255
// columns, 0 can also mean a column beyond the cached ones.
uint16_t ibm_cached_column_number(const IbmColumnCache& cache, const char* name) {
    for (uint16_t i = 0; i < cache.count && i < IBM_CACHE_COLUMNS; ++i)
        if (cache.names[i] && lstrcmp(cache.names[i], name) == 0) return static_cast<uint16_t>(i + 1);
    return 0;
}
