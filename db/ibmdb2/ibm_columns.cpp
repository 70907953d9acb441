// The columns of a table from SYSCOLUMNS, the column-name cache the DB2/2
// family keeps of the last table listed, and the repository attributes of
// a table's columns or of one column, read through a key table of the
// column names.
#include <cstring>
#include <string>

#include "db/common/drv_keys.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/ibmdb2/ibm_catalog.h"
#include "db/ibmdb2/ibm_fetch.h"
#include "db/ibmdb2/ibm_types.h"

namespace {

constexpr uint16_t kSqldsColumnsSection = 3;
constexpr uint16_t kColumnsSection = 4;
constexpr uint16_t kColumnKeyFlags = 0x103;
constexpr uint16_t kNullsAllowed = 20;
constexpr uint16_t kNotNull = 21;
// COLTYPE holds 8 characters, blank-padded and not terminated.
constexpr int16_t kTypeNameLength = 8;

bool keeps_cache(uint16_t platform) {
    return platform == IBM_PLATFORM_OS2_DBM || platform == IBM_PLATFORM_DB2_2 || platform == IBM_PLATFORM_DB2_6000;
}

// The cache to fill with the columns of the table in the parameter
// buffers: a new one, or NULL when the cache already holds that table (or
// the pool has no room).
IbmColumnCache* cache_to_fill(DriverContext* ctx) {
    IbmConnection* conn = ibm_connection(ctx);
    const IbmCatalogNames& names = ibm_catalog_names();
    if (ibm_cache_holds(ctx, names.creator, names.table)) return nullptr;
    ibm_free_column_cache(ctx);
    auto* cache = ibm_new_record<IbmColumnCache>(ctx);
    if (!cache) return nullptr;
    drv_copy_bounded(cache->creator, sizeof cache->creator, names.creator);
    drv_copy_bounded(cache->table, sizeof cache->table, names.table);
    conn->column_name_cache = cache;
    return cache;
}

// A table of more columns than the cache holds keeps the first ones; the
// key readers ask SYSCOLUMNS for the others.  False when the name could not
// be copied: a name left out would move every later one to the wrong
// column number, so the caller stops filling.
bool cache_name(DriverContext* ctx, IbmColumnCache* cache, const char* name) {
    if (!cache || cache->count >= IBM_CACHE_COLUMNS) return true;
    char* copy = drv_pool_copy(ctx, name);
    if (copy) cache->names[cache->count++] = copy;
    return copy != nullptr;
}

// One row of SYSCOLUMNS; SQL/DS has no scale column.
struct ColumnRow {
    char name[IBM_NAME_SIZE] = {};
    char type_name[kTypeNameLength + 1] = {};
    char nulls[1] = {};
    int16_t length = 0;
    int16_t scale = 0;
    int16_t number = 0;

    void bind(IbmCatalogVariables& output, bool sqlds) {
        output.text(name);
        output.text(type_name, kTypeNameLength);
        output.fixed(nulls, 1);
        output.small(&length);
        if (!sqlds) output.small(&scale);
        output.small(&number);
    }
};

uint16_t type_answer(DriverContext* ctx, void (*look_up)(DriverContext*)) {
    look_up(ctx);
    return static_cast<uint16_t>(ctx->result);
}

// Type id, host type, and length and scale where the type takes them; an
// SQL/DS decimal's length holds precision * 256 + scale.
void fill_type(DriverContext* ctx, ColumnEntry* column, ColumnRow& row, uint16_t platform) {
    ctx->second_arg = u32_from_ptr(row.type_name);
    column->type_id = type_answer(ctx, ibm_type_from_catalog_name);
    ctx->word_arg = column->type_id;
    column->host_type = type_answer(ctx, ibm_type_host_type);
    if (type_answer(ctx, ibm_type_default_length) == 0) return;
    column->has_length = 1;
    if (platform == IBM_PLATFORM_SQLDS && column->type_id == IBM_TYPE_DECIMAL) {
        column->length = row.length / 256;
        column->scale = static_cast<uint16_t>(row.length % 256);
    } else {
        column->length = row.length;
        column->scale = platform == IBM_PLATFORM_SQLDS ? 0 : static_cast<uint16_t>(row.scale);
    }
}

uint16_t column_number(int16_t catalog_number, uint16_t platform) {
    if (platform == IBM_PLATFORM_DB2_400) return 0;
    return static_cast<uint16_t>(keeps_cache(platform) ? catalog_number + 1 : catalog_number);
}

bool is_catalog_column(DriverContext* ctx, ColumnEntry* column) {
    ctx->result = 0;
    ctx->first_arg = u32_from_ptr(column->name);
    ctx->text = column->table_name;
    ibm_is_catalog_column(ctx);
    return ctx->result != 0;
}

ColumnEntry* new_column(DriverContext* ctx, TableEntry* table, ColumnRow& row, uint16_t platform) {
    auto* column = ibm_new_record<ColumnEntry>(ctx);
    if (!column) return nullptr;
    column->name = drv_pool_copy(ctx, ibm_row_text(row.name));
    if (!column->name) {
        host_mem_free(ctx->pool, column);
        return nullptr;
    }
    column->table = table;
    column->nullable = row.nulls[0] == 'Y' ? kNullsAllowed : kNotNull;
    fill_type(ctx, column, row, platform);
    column->column_number = column_number(row.number, platform);
    drv_copy_bounded(column->table_name, sizeof column->table_name, table->name);
    column->is_catalog_column = is_catalog_column(ctx, column) ? 1 : 0;
    return column;
}

bool append_or_free(DriverContext* ctx, HostList* list, ColumnEntry* column) {
    return ibm_append_record(ctx, list, column, column ? column->name : nullptr);
}

// A copy of the host's column with a name of its own, or NULL.
ColumnEntry* copy_of_column(DriverContext* ctx, const ColumnEntry& host_column) {
    auto* column = ibm_new_record<ColumnEntry>(ctx);
    if (!column) return nullptr;
    std::memcpy(column, &host_column, sizeof *column);
    column->name = drv_pool_copy(ctx, host_column.name);
    if (column->name || !host_column.name) return column;
    host_mem_free(ctx->pool, column);
    return nullptr;
}

KeyTable* new_key_table(DriverContext* ctx) {
    return host_keytable_create(kColumnKeyFlags, drv_key_self, 1, 0, ctx->pool, 0);
}

bool add_key(DriverContext* ctx, KeyTable* keys, ColumnEntry* column, const char* table, const char* owner,
             bool upper_case) {
    auto* key = ibm_new_record<ColumnAttributeKey>(ctx);
    if (!key) return false;
    drv_copy_bounded(key->column_name, sizeof key->column_name, column->name);
    if (upper_case) AnsiUpper(key->column_name);
    key->column = column;
    drv_copy_bounded(key->table_name, sizeof key->table_name, table);
    drv_copy_bounded(key->owner, sizeof key->owner, owner);
    host_keytable_insert(keys, key);
    return true;
}

}  // namespace

void ibm_free_column_cache(DriverContext* ctx) {
    IbmConnection* conn = ibm_connection(ctx);
    auto* cache = conn ? static_cast<IbmColumnCache*>(conn->column_name_cache) : nullptr;
    if (!cache) return;
    for (uint16_t i = 0; i < cache->count; ++i) host_mem_free(ctx->pool, cache->names[i]);
    host_mem_free(ctx->pool, cache);
    conn->column_name_cache = nullptr;
}

void ibm_list_columns(DriverContext* ctx) {
    ctx->return_code = 0;
    ctx->result = 0;
    auto* table = ptr_from_u32<TableEntry>(ctx->first_arg);
    if (!table || !ibm_connection(ctx)) return;
    char* const host_text = ctx->text;
    const bool alias = table->is_synonym != 0;
    if (!ibm_catalog_table_names(ctx, alias ? table->alias_base_owner : table->owner,
                                 alias ? table->alias_base_name : table->name)) {
        drv_fail_with(ctx, IBM_STR_NAME_TOO_LONG);
        return;
    }
    table->attributes_read = 0;
    HostList* list = host_list_create(ctx->pool, 0);
    if (!list) return;
    const IbmConnection* conn = ibm_connection(ctx);
    const uint16_t platform = conn->platform;
    IbmColumnCache* cache = keeps_cache(platform) ? cache_to_fill(ctx) : nullptr;
    const bool sqlds = platform == IBM_PLATFORM_SQLDS;
    const std::string text = ibm_catalog_text(
        ctx, sqlds ? "SELECT CNAME, COLTYPE, NULLS, SYSLENGTH, COLNO FROM %s.SYSCOLUMNS WHERE CREATOR = ?  AND "
                     "TNAME = ?  ORDER BY COLNO"
                   : "SELECT NAME, COLTYPE, NULLS, LENGTH, SCALE, COLNO FROM %s.SYSCOLUMNS WHERE TBCREATOR = ?  AND "
                     "TBNAME = ?  ORDER BY COLNO");
    ColumnRow row;
    IbmCatalogVariables output;
    row.bind(output, sqlds);
    const IbmCatalogVariables input = ibm_creator_and_table_input();
    const int rows = ibm_read_catalog(
        ctx, {sqlds ? kSqldsColumnsSection : kColumnsSection, text.c_str(), &input, &output}, [&] {
            ColumnEntry* column = new_column(ctx, table, row, platform);
            if (column && !cache_name(ctx, cache, column->name)) cache = nullptr;
            return append_or_free(ctx, list, column);
        });
    ctx->text = host_text;
    ctx->first_arg = u32_from_ptr(table);
    if (alias && table->column_count == 0) table->column_count = static_cast<uint16_t>(rows);
    if (host_list_count(list) > 0) {
        ctx->result = u32_from_ptr(list);
    } else {
        // The repository-column test of the last row may have left 1 here.
        ctx->result = 0;
        host_list_destroy(list);
    }
    ibm_commit(ctx);
}

void ibm_get_table_and_column_attributes(DriverContext* ctx) {
    ctx->return_code = 0;
    auto* table = ptr_from_u32<TableEntry>(ctx->first_arg);
    if (!table) return;
    ctx->owner = table->owner;
    // Without the repository there is nothing to read the keys for.
    if (ctx->catalog_off) return;
    ibm_read_table_attributes(ctx, table);
    if (ctx->return_code != 0) return;
    table->attributes_read = 1;
    KeyTable* keys = nullptr;
    if (table->columns)
        for (auto* column = static_cast<ColumnEntry*>(host_list_first(table->columns)); column;
             column = static_cast<ColumnEntry*>(host_list_next(table->columns))) {
            if (!keys) keys = new_key_table(ctx);
            if (keys) add_key(ctx, keys, column, table->name, table->owner, true);
        }
    ibm_read_column_attributes(ctx, table->name, keys, nullptr);
}

void ibm_get_column_attributes(DriverContext* ctx) {
    ctx->return_code = 0;
    ctx->result = 0;
    const char* table = drv_or_empty(ctx->text);
    const auto* host_column = ptr_from_u32<const ColumnEntry>(ctx->first_arg);
    if (!host_column) return;
    HostList* list = host_list_create(ctx->pool, 0);
    if (!list) return;
    ColumnEntry* column = copy_of_column(ctx, *host_column);
    if (!append_or_free(ctx, list, column)) {
        host_list_destroy(list);
        return;
    }
    drv_copy_bounded(column->table_name, sizeof column->table_name, table);
    if (!ctx->catalog_off) {
        KeyTable* keys = new_key_table(ctx);
        if (keys) add_key(ctx, keys, column, table, ctx->owner, false);
        ibm_read_column_attributes(ctx, table, keys, column);
    }
    ctx->result = ctx->return_code == 0 ? u32_from_ptr(list) : 0;
}
