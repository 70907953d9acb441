// Columns, indexes, keys and view texts of one table from the data
// dictionary; a name that is a synonym is followed to its object.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "db/common/drv_keys.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_catalog.h"
#include "db/oracle/ora_column_key.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "db/oracle/ora_repository.h"
#include "db/oracle/ora_types.h"
#include "platform/oci/oci.h"

namespace {

constexpr int32_t kLongLength = 32760;
constexpr std::size_t kViewTextGrowth = 2000;
constexpr std::size_t kRefusalBlock = 256;

OciArea* catalog_cursor(const DriverContext* ctx) { return ptr_from_u32<OciArea>(ctx->dbms_handle); }

template <typename T>
T* new_record(DriverContext* ctx) {
    auto* r = static_cast<T*>(host_mem_alloc(ctx->pool, sizeof(T), 0));
    if (r) std::memset(r, 0, sizeof(T));
    return r;
}

// A query whose format holds %s for each name, the names as literals.
std::string with_names(const char* format, std::initializer_list<const char*> names) {
    std::string sql;
    const char* p = format;
    for (const char* name : names) {
        const char* at = std::strstr(p, "%s");
        sql.append(p, at);
        drv_append_literal(sql, name);
        p = at + 2;
    }
    return sql + p;
}

void free_column_entry(DriverContext* ctx, ColumnEntry* e) {
    char* name = e->name;
    char* default_value = e->default_value;
    if (name) host_mem_free(ctx->pool, name);
    if (default_value) host_mem_free(ctx->pool, default_value);
    host_mem_free(ctx->pool, e);
}

// Destroys a list that never reached the host, with its records.
template <typename Free>
void free_list(HostList* list, Free free_item) {
    if (!list) return;
    for (HostListNode* node = list->head; node; node = node->next) free_item(node->item);
    host_list_destroy(list);
}

void free_keys(DriverContext* ctx, KeyTable* keys) {
    if (!keys) return;
    host_keytable_rewind(keys);
    while (void* key = host_keytable_next(keys)) host_mem_free(ctx->pool, key);
    host_keytable_destroy(keys);
}

// The position (from 1) of the column in a host list of ColumnEntry, by name
// without regard to case; 0 when absent.
uint16_t position_in(HostList* columns, const char* name) {
    uint16_t position = 0;
    for (HostListNode* node = columns ? columns->head : nullptr; node; node = node->next) {
        ++position;
        const char* item_name = static_cast<ColumnEntry*>(node->item)->name;
        if (drv_equal_ignoring_case(item_name, name)) return position;
    }
    return 0;
}

// Fills the buffers with the owner and name of the rows of the query that
// ora_catalog_query left ready (the last non-empty value wins).
void ora_synonym_target(DriverContext* ctx, char* name, char* owner) {
    const uint16_t code = ora_catalog_fetch(ctx, [&](int row) {
        char text[CATALOG_NAME_SIZE];
        ora_catalog_copy(ctx, 1, row, text, sizeof text);
        if (text[0]) std::memcpy(owner, text, sizeof text);
        ora_catalog_copy(ctx, 2, row, text, sizeof text);
        if (text[0]) std::memcpy(name, text, sizeof text);
        return true;
    });
    if (!ora_fetch_ended_cleanly(code)) ora_set_error(ctx, catalog_cursor(ctx));
}

// Runs the synonym query (owner, name of the object) and answers whether it
// named an object; its name and owner land in the buffers.
bool follow_synonym(DriverContext* ctx, const std::string& query, char* name, char* owner) {
    std::string sql = query;
    name[0] = owner[0] = '\0';
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code != 0) return false;
    ora_synonym_target(ctx, name, owner);
    return ctx->return_code == 0 && name[0] && owner[0];
}

// ---- columns ----

ColumnEntry* column_from_row(DriverContext* ctx, TableEntry* table, int row) {
    auto* e = new_record<ColumnEntry>(ctx);
    auto* name = static_cast<char*>(host_mem_alloc(ctx->pool, CATALOG_NAME_SIZE, 0));
    uint16_t length = 0;
    const char* default_value = ora_catalog_value(ctx, 8, row, &length);
    char* default_text = length >= 1 ? static_cast<char*>(host_mem_alloc(ctx->pool, length + 1u, 0)) : nullptr;
    if (!e || !name || (length >= 1 && !default_text)) {
        for (void* block : {static_cast<void*>(e), static_cast<void*>(name), static_cast<void*>(default_text)})
            if (block) host_mem_free(ctx->pool, block);
        return nullptr;
    }
    e->table = table;
    std::memset(name, 0, CATALOG_NAME_SIZE);
    ora_catalog_copy(ctx, 1, row, name, CATALOG_NAME_SIZE);
    ora_fold_case(ctx, name, false);
    e->name = name;

    char type_name[CATALOG_NAME_SIZE];
    ora_catalog_copy(ctx, 2, row, type_name, sizeof type_name);
    ctx->first_arg = u32_from_ptr(type_name);
    ora_type_from_name(ctx);
    const uint16_t type_id = static_cast<uint16_t>(ctx->result);
    const OraTypeInfo* type = ora_type_row(type_id);
    e->type_id = type_id;
    e->host_type = type ? type->host_type : 0;
    ctx->word_arg = type_id;

    if (type && type->default_size != 0) {
        e->has_length = 1;
        e->length = ora_catalog_number(ctx, 3, row);
    }
    ora_catalog_value(ctx, 4, row, &length);
    const bool has_precision = length != 0;
    if (has_precision) e->length = ora_catalog_number(ctx, 4, row);
    ora_catalog_value(ctx, 5, row, &length);
    if (length != 0) e->scale = static_cast<uint16_t>(ora_catalog_number(ctx, 5, row));
    const char* nullable = ora_catalog_value(ctx, 6, row, &length);
    e->nullable = length > 0 && nullable[0] == 'Y' ? 20 : 21;
    e->column_number = static_cast<uint16_t>(ora_catalog_number(ctx, 7, row));
    ora_catalog_value(ctx, 8, row, &length);
    if (default_text) {
        std::memset(default_text, 0, length + 1u);
        std::memcpy(default_text, default_value, length);
        e->default_value = default_text;
    }

    ctx->first_arg = u32_from_ptr(name);
    ctx->text = e->table_name;
    ora_is_catalog_column(ctx);
    if (ctx->result == 1) e->is_catalog_column = 1;

    if (e->host_type == 14) e->length = kLongLength;
    if (e->host_type == 4 && !has_precision && e->scale == 0) {  // NUMBER without precision
        e->type_id = ORA_TYPE_FLOAT;
        e->host_type = 3;
        e->has_length = 0;
    }
    return e;
}

// ---- indexes ----

std::string index_query(const char* owner, const char* table) {
    return with_names("SELECT INDEX_NAME, UNIQUENESS FROM  SYS.ALL_INDEXES WHERE TABLE_OWNER = '%s' AND TABLE_NAME = '%s'",
                      {owner, table});
}

void ora_list_indexes(DriverContext* ctx) {
    ctx->return_code = 0;
    HostList* list = host_list_create(ctx->pool, 0);
    int rows = 0;
    bool out_of_memory = !list;
    const uint16_t code = out_of_memory ? 0 : ora_catalog_fetch(ctx, [&](int row) {
        auto* e = new_record<IndexEntry>(ctx);
        if (!e) {
            out_of_memory = true;
            return false;
        }
        ora_catalog_copy(ctx, 1, row, e->name, sizeof e->name);
        ora_fold_case(ctx, e->name, false);
        e->ascending = 1;
        uint16_t length = 0;
        const char* uniqueness = ora_catalog_value(ctx, 2, row, &length);
        e->is_unique = length > 0 && uniqueness[0] == 'U' ? 1 : 0;
        host_list_append(list, e);
        ++rows;
        return true;
    });
    ora_catalog_query_free(ctx);
    if (!out_of_memory && code == ORA_ERR_NO_DATA && rows > 0) {
        ctx->result = u32_from_ptr(list);
        return;
    }
    ctx->result = 0;
    free_list(list, [ctx](void* item) { host_mem_free(ctx->pool, item); });
    if (out_of_memory) drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
    else if (!ora_fetch_ended_cleanly(code)) ora_set_error(ctx, catalog_cursor(ctx));
}

// The columns of the first unique index of the rows of the index query that
// ora_catalog_query left ready.
void ora_unique_key_columns(DriverContext* ctx, const char* owner, const char* table) {
    ctx->return_code = 0;
    ctx->result = 0;
    char index[CATALOG_NAME_SIZE] = "";
    const uint16_t walked = ora_catalog_fetch(ctx, [&](int row) {
        uint16_t length = 0;
        const char* uniqueness = ora_catalog_value(ctx, 2, row, &length);
        if (length == 0 || uniqueness[0] != 'U') return true;
        ora_catalog_copy(ctx, 1, row, index, sizeof index);
        return false;
    });
    if (!index[0]) {
        if (!ora_fetch_ended_cleanly(walked)) ora_set_error(ctx, catalog_cursor(ctx));
        return;
    }

    auto* entry = new_record<IndexDetailEntry>(ctx);
    if (!entry) {
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        return;
    }
    std::string sql = with_names(
        "SELECT COLUMN_NAME FROM SYS.ALL_IND_COLUMNS WHERE INDEX_NAME = '%s' AND INDEX_OWNER = '%s' AND TABLE_OWNER = "
        "'%s' AND TABLE_NAME = '%s'",
        {index, owner, owner, table});
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code != 0) {
        host_mem_free(ctx->pool, entry);
        return;
    }
    std::size_t position = 0;  // the block stays zeroed behind it: the final empty name
    const uint16_t code = ora_catalog_fetch(ctx, [&](int row) {
        uint16_t length = 0;
        const char* name = ora_catalog_value(ctx, 1, row, &length);
        if (position + length + 1 >= sizeof entry->names) return false;  // keep room for the end mark
        std::memcpy(entry->names + position, name, length);
        entry->names[position + length] = '\0';
        position += length + 1u;
        return true;
    });
    if (!ora_fetch_ended_cleanly(code)) {
        ora_set_error(ctx, catalog_cursor(ctx));
        host_mem_free(ctx->pool, entry);
        return;
    }
    ctx->result = u32_from_ptr(entry);
}

void ora_unique_key_by_synonym(DriverContext* ctx, const std::string& synonym_query) {
    char name[CATALOG_NAME_SIZE] = "", owner[CATALOG_NAME_SIZE] = "";
    if (!follow_synonym(ctx, synonym_query, name, owner)) return;
    std::string sql = index_query(owner, name);
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code == 0) ora_unique_key_columns(ctx, owner, name);
}

// ---- keys ----

KeyTable* new_key_table(DriverContext* ctx) { return host_keytable_create(0x103, drv_key_self, 1, 0, ctx->pool, 0); }

OraColumnKey* new_column_key(DriverContext* ctx, const char* column, const char* table, const char* owner,
                             ColumnEntry* entry) {
    auto* key = new_record<OraColumnKey>(ctx);
    if (!key) return nullptr;
    drv_copy_bounded(key->column_name, sizeof key->column_name, column);
    ora_fold_case(ctx, key->column_name, true);
    drv_copy_bounded(key->table_name, sizeof key->table_name, table);
    drv_copy_bounded(key->owner, sizeof key->owner, owner);
    key->column = entry;
    return key;
}

// The position of the row's key column in the host's column list (second_arg).
uint16_t key_column_position(DriverContext* ctx, int column, int row) {
    char name[CATALOG_NAME_SIZE];
    ora_catalog_copy(ctx, column, row, name, sizeof name);
    return position_in(ptr_from_u32<HostList>(ctx->second_arg), name);
}

void ora_fetch_primary_key(DriverContext* ctx) {
    KeyEntry* key = nullptr;
    bool out_of_memory = false;
    ora_catalog_fetch(ctx, [&](int row) {
        if (!key) {
            key = new_record<KeyEntry>(ctx);
            if (!key) {
                out_of_memory = true;
                return false;
            }
            drv_copy_bounded(key->key_owner, sizeof key->key_owner, ctx->owner);
            ora_fold_case(ctx, key->key_owner, false);
            key->table = ptr_from_u32<void>(ctx->first_arg);
            ora_catalog_copy(ctx, 2, row, key->name, sizeof key->name);
        }
        const uint16_t position = key_column_position(ctx, 1, row);
        if (position != 0 && key->column_count < KEY_COLUMN_SLOTS) {
            key->columns[key->column_count] = position;
            key->column_count = static_cast<uint16_t>(key->column_count + 1);
        }
        return true;
    });
    if (out_of_memory) drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
    ctx->result = u32_from_ptr(key);
}

void ora_primary_key_columns(DriverContext* ctx, const char* table, const char* owner) {
    std::string sql = with_names(
        "SELECT SYS.ALL_CONS_COLUMNS.COLUMN_NAME, SYS.ALL_CONSTRAINTS.CONSTRAINT_NAME FROM   "
        "SYS.ALL_CONSTRAINTS,SYS.ALL_CONS_COLUMNS WHERE  SYS.ALL_CONSTRAINTS.CONSTRAINT_TYPE ='P' AND    "
        "SYS.ALL_CONSTRAINTS.TABLE_NAME = '%s' AND    SYS.ALL_CONSTRAINTS.OWNER = '%s' AND    "
        "SYS.ALL_CONSTRAINTS.CONSTRAINT_NAME = SYS.ALL_CONS_COLUMNS.CONSTRAINT_NAME AND    "
        "SYS.ALL_CONSTRAINTS.TABLE_NAME = SYS.ALL_CONS_COLUMNS.TABLE_NAME AND    SYS.ALL_CONSTRAINTS.OWNER = "
        "SYS.ALL_CONS_COLUMNS.OWNER ORDER BY SYS.ALL_CONSTRAINTS.CONSTRAINT_NAME,SYS.ALL_CONS_COLUMNS.POSITION",
        {table, owner});
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code == 0) ora_fetch_primary_key(ctx);
}

void ora_fetch_foreign_keys(DriverContext* ctx) {
    HostList* list = nullptr;
    ForeignKeyEntry* key = nullptr;
    bool out_of_memory = false;
    ora_catalog_fetch(ctx, [&](int row) {
        if (!list && !(list = host_list_create(ctx->pool, 0))) {
            out_of_memory = true;
            return false;
        }
        char constraint[CATALOG_NAME_SIZE];
        ora_catalog_copy(ctx, 1, row, constraint, sizeof constraint);
        if (!key || std::strcmp(key->name, constraint) != 0) {
            if (!(key = new_record<ForeignKeyEntry>(ctx))) {
                out_of_memory = true;
                return false;
            }
            key->table = ptr_from_u32<void>(ctx->first_arg);
            std::memcpy(key->name, constraint, sizeof constraint);
            ora_catalog_copy(ctx, 2, row, key->owner, sizeof key->owner);
            ora_catalog_copy(ctx, 3, row, key->referenced_owner, sizeof key->referenced_owner);
            ora_catalog_copy(ctx, 4, row, key->referenced_table, sizeof key->referenced_table);
            for (char* text : {key->owner, key->referenced_owner, key->referenced_table}) ora_fold_case(ctx, text, false);
            uint16_t length = 0;
            const char* rule = ora_catalog_value(ctx, 6, row, &length);
            if (length > 0 && rule[0] == 'C') key->delete_cascade = 1;
            else key->delete_restrict = 1;
            host_list_append(list, key);
        }
        const uint16_t position = key_column_position(ctx, 5, row);
        if (position != 0 && key->column_count < KEY_COLUMN_SLOTS) {
            key->columns[key->column_count] = position;
            key->column_count = static_cast<uint16_t>(key->column_count + 1);
        }
        return true;
    });
    if (out_of_memory) drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
    ctx->result = u32_from_ptr(list);
}

void ora_foreign_keys(DriverContext* ctx, const char* table, const char* owner) {
    std::string sql = with_names(
        "SELECT F.CONSTRAINT_NAME,F.OWNER,F.R_OWNER,P.TABLE_NAME,SYS.ALL_CONS_COLUMNS.COLUMN_NAME,F.DELETE_RULE FROM "
        "SYS.ALL_CONSTRAINTS F, SYS.ALL_CONS_COLUMNS,SYS.ALL_CONSTRAINTS P WHERE F.OWNER = '%s' AND F.TABLE_NAME = "
        "'%s' AND  F.CONSTRAINT_TYPE ='R' AND SYS.ALL_CONS_COLUMNS.CONSTRAINT_NAME = F.CONSTRAINT_NAME AND "
        "SYS.ALL_CONS_COLUMNS.TABLE_NAME = '%s' AND SYS.ALL_CONS_COLUMNS.OWNER = '%s' AND P.OWNER = F.R_OWNER AND "
        "P.CONSTRAINT_NAME = F.R_CONSTRAINT_NAME ORDER BY F.CONSTRAINT_NAME, SYS.ALL_CONS_COLUMNS.POSITION ",
        {owner, table, table, owner});
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code == 0) ora_fetch_foreign_keys(ctx);
}

// Commands 199 and 200: the key query on the table, and when it finds
// nothing, on the object that the owner's own synonym of that name names.
void keys_following_synonym(DriverContext* ctx, void (*read)(DriverContext*, const char*, const char*)) {
    const char* table = ctx->text ? ctx->text : "";
    const char* owner = ora_request_owner(ctx);
    read(ctx, table, owner);
    if (ctx->result || ctx->return_code != 0) return;
    char name[CATALOG_NAME_SIZE], target_owner[CATALOG_NAME_SIZE];
    const std::string synonym = with_names(
        "SELECT TABLE_OWNER,TABLE_NAME FROM SYS.ALL_SYNONYMS WHERE OWNER = '%s' AND SYNONYM_NAME = '%s' AND (DB_LINK "
        "IS NULL OR DB_LINK = '')",
        {owner, table});
    if (follow_synonym(ctx, synonym, name, target_owner)) read(ctx, name, target_owner);
}

// ---- view text ----

// The text run through drv_append_lines into a new pool block of its length
// + 2000 bytes, or more when its line ends need it.
char* text_as_lines(DriverContext* ctx, const char* text, std::size_t length) {
    const std::size_t size = std::max(length + kViewTextGrowth, drv_append_lines_size(text));
    auto* lines = static_cast<char*>(host_mem_alloc(ctx->pool, static_cast<uint32_t>(size), 0));
    if (lines) drv_append_lines(text, lines);
    return lines;
}

// The TEXT_LENGTH rows of a query: answers false when it failed.
bool read_text_length(DriverContext* ctx, std::string sql, bool& found, uint16_t& text_length) {
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code != 0) return false;
    const uint16_t code = ora_catalog_fetch(ctx, [&](int row) {
        found = true;
        uint16_t length = 0;
        ora_catalog_value(ctx, 1, row, &length);
        if (length != 0) text_length = static_cast<uint16_t>(ora_catalog_number(ctx, 1, row));
        return true;
    });
    return code == ORA_ERR_NO_DATA;
}

// The view's text through its own cursor work: a LONG of text_length bytes.
// Answers the text in lines, or NULL; failed marks a failing call.
char* read_view_text(DriverContext* ctx, std::string sql, uint16_t text_length, bool& failed) {
    OciArea* cursor = catalog_cursor(ctx);
    OraCatalogQuery& q = ora_connection(ctx)->catalog_query;
    ora_fold_case(ctx, sql.data(), true);
    if (oparse(cursor, sql.data(), -1, 0, 1) != 0) {
        failed = true;
        return nullptr;
    }
    ora_catalog_query_alloc(ctx, 1, 1);
    const int32_t width = std::max<int32_t>(text_length, 1);
    q.data = host_mem_alloc(ctx->pool, static_cast<uint32_t>(width) + 1, 0);
    if (!q.data || !q.return_lengths || !q.indicators || !q.return_lengths[0] || !q.indicators[0]) {
        ora_catalog_query_free(ctx);
        failed = true;
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        return nullptr;
    }
    auto* data = static_cast<char*>(q.data);
    std::memset(data, 0, static_cast<std::size_t>(width) + 1);
    char* answer = nullptr;
    if (odefin(cursor, 1, data, width, OCI_TYPE_LONG, -1, q.indicators[0], nullptr, -1, -1, q.return_lengths[0],
               nullptr) != 0 ||
        oexec(cursor) != 0) {
        failed = true;
    } else {
        for (;;) {
            ofetch(cursor);
            if (cursor->return_code != 0) break;
            const uint16_t length = std::min<uint16_t>(q.return_lengths[0][0], static_cast<uint16_t>(width));
            if (length == 0) continue;
            data[length] = '\0';
            char* lines = text_as_lines(ctx, data, length);
            if (!lines) {
                failed = true;
                drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
                break;
            }
            if (answer) host_mem_free(ctx->pool, answer);
            answer = lines;  // the last row wins
        }
        if (!ora_fetch_ended_cleanly(cursor->return_code)) failed = true;
    }
    ora_catalog_query_free(ctx);
    return answer;
}

}  // namespace

// ---- columns ----

uint16_t ora_column_number(const TableEntry* table, const char* name) {
    if (!table) return 0;
    HostList* columns = table->columns;
    for (HostListNode* node = columns ? columns->head : nullptr; node; node = node->next) {
        const auto* column = static_cast<const ColumnEntry*>(node->item);
        const char* column_name = column->name;
        if (drv_equal_ignoring_case(column_name, name)) return column->column_number;
    }
    return 0;
}

void ora_describe_table(DriverContext* ctx, TableEntry* entry) {
    if (!ora_catalog_connected(ctx) || !entry) return;
    HostList* kept = ctx->column_list;
    char name[ORA_SQL_NAME_SIZE];
    ora_table_name_for_sql(ctx, entry->name, name);
    std::string sql = std::string("SELECT * FROM ") + name;
    ora_fold_case(ctx, sql.data(), true);
    ctx->column_list = nullptr;
    ctx->result = 0;
    if (oparse(catalog_cursor(ctx), sql.data(), -1, 0, 1) != 0) {
        ctx->return_code = 0;
        ctx->column_list = kept;
        return;
    }
    ora_describe_columns(ctx, true);
    HostList* list = ctx->column_list;
    for (HostListNode* node = list ? list->head : nullptr; node; node = node->next)
        static_cast<ColumnEntry*>(node->item)->table = entry;
    ctx->result = u32_from_ptr(list);
    entry->column_count = list ? list->count : 0;
    ctx->column_list = kept;
}

void ora_list_columns(DriverContext* ctx) {
    TableEntry* table = ptr_from_u32<TableEntry>(ctx->first_arg);
    if (!ora_catalog_connected(ctx) || !table) return;
    if (table->is_synonym == 1) {
        ora_describe_table(ctx, table);
        return;
    }
    ctx->return_code = 0;
    const uint32_t caller_first_arg = ctx->first_arg;
    const uint16_t caller_word_arg = ctx->word_arg;
    char* const caller_text = ctx->text;

    const char* owner = table->owner;
    std::string sql =
        "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH,  DATA_PRECISION,  DATA_SCALE, NULLABLE, COLUMN_ID, DATA_DEFAULT "
        "FROM SYS.ALL_TAB_COLUMNS WHERE TABLE_NAME = '";
    drv_append_literal(sql, table->name);
    sql += "' AND OWNER = '";
    drv_append_literal(sql, owner);
    sql += "' ORDER BY COLUMN_ID";
    HostList* list = host_list_create(ctx->pool, 0);
    int rows = 0;
    bool out_of_memory = !list;
    uint16_t code = 0;
    ora_catalog_query(ctx, sql.data());
    const bool ran = ctx->return_code == 0;
    if (ran && !out_of_memory) {
        code = ora_catalog_fetch(ctx, [&](int row) {
            ColumnEntry* e = column_from_row(ctx, table, row);
            if (!e) {
                out_of_memory = true;
                return false;
            }
            host_list_append(list, e);
            ++rows;
            return true;
        });
        table->column_count = static_cast<uint16_t>(catalog_cursor(ctx)->rows_processed);
    }
    ora_catalog_query_free(ctx);
    ctx->first_arg = caller_first_arg;
    ctx->word_arg = caller_word_arg;
    ctx->text = caller_text;

    if (ran && !out_of_memory && code == ORA_ERR_NO_DATA && rows > 0) {
        ctx->result = u32_from_ptr(list);
        return;
    }
    free_list(list, [ctx](void* item) { free_column_entry(ctx, static_cast<ColumnEntry*>(item)); });
    if (out_of_memory) {
        ctx->result = 0;
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        return;
    }
    // The object may still be described (a synonym, a remote object): its
    // columns win over the error of the dictionary read.
    if (ran && !ora_fetch_ended_cleanly(code)) ora_set_error(ctx, catalog_cursor(ctx));
    const DrvKeptError error = drv_keep_error(ctx);
    ora_describe_table(ctx, table);
    if (ctx->result) {
        ctx->return_code = 0;
        ctx->message[0] = '\0';
        return;
    }
    drv_restore_error(ctx, error);
}

void ora_table_column_attributes(DriverContext* ctx) {
    TableEntry* entry = ptr_from_u32<TableEntry>(ctx->first_arg);
    ctx->return_code = 0;
    const uint32_t result = ctx->result;  // left as the host had it
    if (!ora_catalog_connected(ctx)) return;
    ctx->result = result;
    if (!entry) return;
    char* const caller_owner = ctx->owner;
    char* const owner = entry->owner;
    ctx->owner = owner;
    ora_table_attributes(ctx, entry);
    if (ctx->return_code == 0) {
        const char* table = drv_bare_name(entry->name);
        KeyTable* keys = nullptr;
        HostList* columns = entry->columns;
        for (HostListNode* node = columns ? columns->head : nullptr; node; node = node->next) {
            auto* column = static_cast<ColumnEntry*>(node->item);
            if (!keys && !(keys = new_key_table(ctx))) break;
            OraColumnKey* key = new_column_key(ctx, column->name, table, owner, column);
            if (!key) {
                free_keys(ctx, keys);
                keys = nullptr;
                break;
            }
            host_keytable_insert(keys, key);
        }
        if (keys) {
            ora_column_attributes_query(ctx, entry->name, keys, nullptr);
            if (ctx->return_code != 0) free_keys(ctx, keys);  // a failed read leaves them to us
        } else if (columns && columns->head) {
            drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        }
    }
    ctx->owner = caller_owner;
}

void ora_column_attributes(DriverContext* ctx) {
    ctx->return_code = 0;
    if (!ora_catalog_connected(ctx)) return;
    const auto* host_entry = ptr_from_u32<const ColumnEntry>(ctx->first_arg);
    if (!host_entry) return;
    char table[CATALOG_NAME_SIZE];
    drv_copy_bounded(table, sizeof table, ctx->text);

    auto* e = static_cast<ColumnEntry*>(host_mem_alloc(ctx->pool, sizeof(ColumnEntry), 0));
    const char* host_name = host_entry->name;
    char* name = e ? host_mem_strdup(ctx->pool, host_name ? host_name : "", 0) : nullptr;
    HostList* list = name ? host_list_create(ctx->pool, 0) : nullptr;
    KeyTable* keys = list ? new_key_table(ctx) : nullptr;
    OraColumnKey* key = nullptr;
    if (keys) {
        std::memcpy(e, host_entry, sizeof *e);
        e->name = name;
        drv_copy_bounded(e->table_name, sizeof e->table_name, table);
        key = new_column_key(ctx, name, table, ctx->owner, e);
    }
    if (!key) {
        if (keys) host_keytable_destroy(keys);
        if (list) host_list_destroy(list);
        if (name) host_mem_free(ctx->pool, name);
        if (e) host_mem_free(ctx->pool, e);
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        return;
    }
    host_list_append(list, e);
    host_keytable_insert(keys, key);

    const char* column = name;
    ora_column_attributes_query(ctx, table, keys, &column);
    if (ctx->return_code == 0) {
        ctx->result = u32_from_ptr(list);
        return;
    }
    free_keys(ctx, keys);
    host_list_destroy(list);
    host_mem_free(ctx->pool, name);
    host_mem_free(ctx->pool, e);
}

// ---- indexes ----

void ora_get_indexes(DriverContext* ctx) {
    if (!ora_catalog_connected(ctx)) return;
    std::string sql = index_query(ora_request_owner(ctx), ctx->text);
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code == 0) ora_list_indexes(ctx);
}

void ora_get_unique_key(DriverContext* ctx) {
    if (!ora_catalog_connected(ctx)) return;
    const char* owner = ora_request_owner(ctx);
    const char* table = ctx->text ? ctx->text : "";
    std::string sql = index_query(owner, table);
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code != 0) return;
    ora_unique_key_columns(ctx, owner, table);
    for (const char* synonym_query :
         {"SELECT TABLE_OWNER,TABLE_NAME FROM SYS.ALL_SYNONYMS WHERE OWNER <> 'PUBLIC' AND SYNONYM_NAME = '%s' AND "
          "(DB_LINK IS NULL OR DB_LINK = '')",
          "SELECT TABLE_OWNER,TABLE_NAME FROM SYS.ALL_SYNONYMS WHERE OWNER = 'PUBLIC' AND SYNONYM_NAME = '%s' AND "
          "(DB_LINK IS NULL OR DB_LINK = '')"}) {
        if (ctx->result || ctx->return_code != 0) return;
        ora_unique_key_by_synonym(ctx, with_names(synonym_query, {table}));
    }
}

void ora_list_index_keys(DriverContext* ctx) {
    auto* index = ptr_from_u32<IndexEntry>(ctx->first_arg);
    const auto* table = reinterpret_cast<const TableEntry*>(ctx->text);
    if (!ora_catalog_connected(ctx) || !index || !table) return;
    std::string sql = with_names(
        "SELECT COLUMN_NAME, COLUMN_POSITION  FROM SYS.ALL_IND_COLUMNS WHERE INDEX_NAME = '%s' AND TABLE_NAME = '%s' "
        "AND TABLE_OWNER = '%s'",
        {index->name, table->name, ora_request_owner(ctx)});
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code != 0) return;
    const uint16_t code = ora_catalog_fetch(ctx, [&](int row) {
        index->column_count = static_cast<uint16_t>(index->column_count + 1);
        char name[CATALOG_NAME_SIZE];
        ora_catalog_copy(ctx, 1, row, name, sizeof name);
        ora_fold_case(ctx, name, false);
        const int16_t position = ora_catalog_number(ctx, 2, row);
        if (position >= 1 && position <= static_cast<int16_t>(KEY_COLUMN_SLOTS))
            index->columns[position - 1] = ora_column_number(table, name);
        return true;
    });
    if (!ora_fetch_ended_cleanly(code)) ora_set_error(ctx, catalog_cursor(ctx));
}

// ---- keys ----

void ora_list_primary_key(DriverContext* ctx) {
    if (ora_catalog_connected(ctx)) keys_following_synonym(ctx, ora_primary_key_columns);
}

void ora_list_foreign_keys(DriverContext* ctx) {
    if (ora_catalog_connected(ctx)) keys_following_synonym(ctx, ora_foreign_keys);
}

void ora_list_referencing_tables(DriverContext* ctx) {
    if (!ora_catalog_connected(ctx)) return;
    std::string sql = with_names(
        "SELECT F.OWNER, F.TABLE_NAME, S.TABLE_TYPE FROM SYS.ALL_CONSTRAINTS P, SYS.ALL_CONSTRAINTS F, SYS.ALL_CATALOG "
        "S WHERE P.OWNER ='%s' AND P.TABLE_NAME  = '%s' AND P.CONSTRAINT_TYPE = 'P' AND F.R_CONSTRAINT_NAME = "
        "P.CONSTRAINT_NAME AND F.CONSTRAINT_TYPE = 'R' AND S.OWNER = F.R_OWNER AND S.TABLE_NAME = F.TABLE_NAME ",
        {ctx->owner, ctx->text});
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code != 0) return;
    const uint32_t caller_first_arg = ctx->first_arg;
    ctx->first_arg = 0;
    ora_fetch_table_entries(ctx);
    ctx->first_arg = caller_first_arg;
}

// ---- view text ----

void ora_view_text(DriverContext* ctx) {
    ctx->sql_code = 0;
    if (!ora_catalog_connected(ctx)) {
        ctx->sql_code = -1;
        return;
    }
    OraConnection* conn = ora_connection(ctx);
    OciArea* cursor = catalog_cursor(ctx);
    const char* view = ctx->text ? ctx->text : "";
    // Views of one name in several schemas: the owner picks the one meant.
    const char* owner = ora_request_owner(ctx);
    bool failed = false, found = false, through_dba = false;
    uint16_t text_length = 0;
    char* answer = nullptr;

    failed = !read_text_length(ctx,
                               with_names("SELECT TEXT_LENGTH FROM SYS.ALL_VIEWS WHERE  VIEW_NAME = '%s' AND OWNER = '%s'",
                                          {view, owner}),
                               found, text_length);
    if (!failed && !found && conn->is_dba) {
        ctx->return_code = 0;
        failed = !read_text_length(
            ctx, with_names("SELECT TEXT_LENGTH FROM SYS.DBA_VIEWS  WHERE VIEW_NAME = '%s' AND OWNER = '%s'", {view, owner}),
            found, text_length);
        through_dba = found;
        if (!failed && !found) {
            ctx->return_code = 0;
            return;
        }
    }
    if (!failed && !found) {
        ocan(cursor);
        ctx->return_code = 0;
        ctx->sql_code = 4;
        cursor->return_code = 0;
        auto* refusal = static_cast<char*>(host_mem_alloc(ctx->pool, kRefusalBlock, 0));
        if (refusal) {
            drv_load_string(ORA_STR_NO_VIEW_TEXT_AUTHORITY, refusal, kRefusalBlock);
            answer = text_as_lines(ctx, refusal, std::strlen(refusal));
            host_mem_free(ctx->pool, refusal);
        }
        failed = true;
    } else if (!failed) {
        const char* format = through_dba ? "SELECT TEXT FROM SYS.DBA_VIEWS WHERE  VIEW_NAME = '%s' AND OWNER = '%s'"
                                         : "SELECT TEXT FROM SYS.ALL_VIEWS WHERE  VIEW_NAME = '%s' AND OWNER = '%s'";
        answer = read_view_text(ctx, with_names(format, {view, owner}), text_length, failed);
    }

    if (!ora_fetch_ended_cleanly(cursor->return_code)) {
        ora_set_error(ctx, cursor);
        if (answer) host_mem_free(ctx->pool, answer);
    } else {
        ctx->result = u32_from_ptr(answer);
    }
    if (ctx->return_code == STATUS_NO_MORE_ROWS) ctx->sql_code = 100;
    else if (ctx->return_code != 0) ctx->sql_code = -1;
    if (failed) {
        if (ctx->sql_code == 0) ctx->sql_code = -1;
        if (ctx->return_code == 0) ctx->return_code = STATUS_MESSAGE;
    }
}
