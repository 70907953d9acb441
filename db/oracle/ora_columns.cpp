// Columns of one table from the data dictionary, with their repository
// attributes; a synonym or remote object is described instead.  Also the
// helpers the other dictionary readers share: query texts with literal
// names, bounded copies and column look-ups.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "db/common/drv_lists.h"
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

// Builds ColumnEntry lists from the dictionary and fills repository attributes into column
// records. ora_list_columns turns each fetched row into a record through column_from_row, and
// falls back on ora_describe_table when the dictionary yields no usable list. The two attribute
// readers build a key table that points back at the records and pass it to
// ora_column_attributes_query; one works on the host's own records under a snapshot, the other on
// a private copy. Context fields double as arguments of the helpers, so the host's values are
// saved and put back around such calls.
constexpr int32_t kLongLength = 32760;

void free_column_entry(DriverContext* ctx, ColumnEntry* e) {
    char* name = e->name;
    char* default_value = e->default_value;
    if (name) host_mem_free(ctx->pool, name);
    if (default_value) host_mem_free(ctx->pool, default_value);
    host_mem_free(ctx->pool, e);
}

// Frees the key records and then the table; the ColumnEntry records the keys point to are left
// alone.
void free_keys(DriverContext* ctx, KeyTable* keys) {
    if (!keys) return;
    host_keytable_rewind(keys);
    while (void* key = host_keytable_next(keys)) host_mem_free(ctx->pool, key);
    host_keytable_destroy(keys);
}

// The texts a repository read hangs on a column.
constexpr std::size_t kAttributeTexts[] = {offsetof(ColumnEntry, comment), offsetof(ColumnEntry, label),
                                           offsetof(ColumnEntry, heading), offsetof(ColumnEntry, mask),
                                           offsetof(ColumnEntry, pattern), offsetof(ColumnEntry, initial),
                                           offsetof(ColumnEntry, edit_style)};

char* text_at(const void* record, std::size_t offset) {
    char* text;
    std::memcpy(&text, static_cast<const char*>(record) + offset, sizeof text);
    return text;
}

// Gives back each attribute text of the column that a failed read made in
// place of the text it held before.
void free_read_texts(DriverContext* ctx, const ColumnEntry* now, const ColumnEntry* before) {
    for (const std::size_t offset : kAttributeTexts) {
        char* text = text_at(now, offset);
        // Compares pointers, not contents: a text still at its old address belongs to the host and
        // stays, one at a new address came from the read.
        if (text && text != text_at(before, offset)) host_mem_free(ctx->pool, text);
    }
}

// The host's table and columns as they were before a read of their
// attributes: a read that fails puts them back, its texts given back.
class AttributeSnapshot {
public:
    // A bitwise copy: it holds the addresses of the texts, not the texts, so it serves only while
    // the table, its list and the old texts exist.
    explicit AttributeSnapshot(TableEntry* entry) : entry_(entry) {
        std::memcpy(static_cast<void*>(&table_), entry, sizeof table_);
        for (HostListNode* node = columns(); node; node = node->next) {
            columns_.emplace_back();
            std::memcpy(static_cast<void*>(&columns_.back()), node->item, sizeof(ColumnEntry));
        }
    }
    void restore(DriverContext* ctx) const {
        char* comment = entry_->comment;
        // Has to come before the copy below, which overwrites the only pointer to the comment the
        // read made.
        if (comment && comment != table_.comment) host_mem_free(ctx->pool, comment);
        std::memcpy(static_cast<void*>(entry_), &table_, sizeof table_);
        auto before = columns_.begin();
        // The table record is already back, so this walks the list it had at the snapshot, in the
        // same order as the saved columns.
        for (HostListNode* node = columns(); node && before != columns_.end(); node = node->next, ++before) {
            free_read_texts(ctx, static_cast<ColumnEntry*>(node->item), &*before);
            std::memcpy(node->item, &*before, sizeof(ColumnEntry));
        }
    }

private:
    HostListNode* columns() const {
        HostList* list = entry_->columns;
        return list ? list->head : nullptr;
    }
    TableEntry* entry_;
    TableEntry table_;
    std::vector<ColumnEntry> columns_;
};

// ---- columns ----

ColumnEntry* column_from_row(DriverContext* ctx, TableEntry* table, int row) {
    // All blocks are obtained before any is filled, so one check covers every failure. The record
    // starts zeroed; fields not set below, such as scale for a NULL DATA_SCALE, stay 0.
    auto* e = ora_new_record<ColumnEntry>(ctx);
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
    // The type name goes in through first_arg and the type id comes back in result. The buffer is
    // local, so first_arg must not keep this address after the return; it is set again below and
    // ora_list_columns restores it at the end.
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
    // Called for the length alone: ora_catalog_number gives 0 for NULL as well as for 0, and only
    // the length tells them apart.
    ora_catalog_value(ctx, 4, row, &length);
    const bool has_precision = length != 0;
    // Precision wins over the byte length. NUMBER(10,2) has DATA_LENGTH 22 but ends with length 10
    // and scale 2; VARCHAR2(40) has no precision and keeps 40.
    if (has_precision) e->length = ora_catalog_number(ctx, 4, row);
    ora_catalog_value(ctx, 5, row, &length);
    // A negative scale keeps its 16 bits: -2 is stored as 65534.
    if (length != 0) e->scale = static_cast<uint16_t>(ora_catalog_number(ctx, 5, row));
    const char* nullable = ora_catalog_value(ctx, 6, row, &length);
    e->nullable = length > 0 && nullable[0] == 'Y' ? 20 : 21;
    e->column_number = static_cast<uint16_t>(ora_catalog_number(ctx, 7, row));
    // Read again because length was reused for the columns in between; it must match the size
    // default_text was allocated with.
    ora_catalog_value(ctx, 8, row, &length);
    if (default_text) {
        std::memset(default_text, 0, length + 1u);
        std::memcpy(default_text, default_value, length);
        e->default_value = default_text;
    }

    ctx->first_arg = u32_from_ptr(name);
    ctx->text = e->table_name;
    // Answers in ctx->result, which is only scratch space during the fetch; ora_list_columns
    // stores the list there afterwards.
    ora_is_catalog_column(ctx);
    if (ctx->result == 1) e->is_catalog_column = 1;

    // Comes after the dictionary lengths so that it replaces them.
    if (e->host_type == 14) e->length = kLongLength;
    // A NULL scale and a scale of 0 both arrive here as 0, so either one without a precision
    // becomes a float with no length.
    if (e->host_type == 4 && !has_precision && e->scale == 0) {  // NUMBER without precision
        e->type_id = ORA_TYPE_FLOAT;
        e->host_type = 3;
        e->has_length = 0;
    }
    return e;
}

// The keys by which the repository reads find a column's attributes.
KeyTable* new_key_table(DriverContext* ctx) { return host_keytable_create(0x103, drv_key_self, 1, 0, ctx->pool, 0); }

OraColumnKey* new_column_key(DriverContext* ctx, const char* column, const char* table, const char* owner,
                             ColumnEntry* entry) {
    auto* key = ora_new_record<OraColumnKey>(ctx);
    if (!key) return nullptr;
    // Copied first and folded in the key's own buffer, which leaves the column's name as the host
    // sees it.
    drv_copy_bounded(key->column_name, sizeof key->column_name, column);
    ora_fold_case(ctx, key->column_name, true);
    drv_copy_bounded(key->table_name, sizeof key->table_name, table);
    drv_copy_bounded(key->owner, sizeof key->owner, owner);
    key->column = entry;
    return key;
}

}  // namespace

// ---- shared by the dictionary readers ----

std::string ora_with_names(const char* format, std::initializer_list<const char*> names) {
    std::string sql;
    const char* p = format;
    for (const char* name : names) {
        // The names fill the %s marks in order, and the format supplies the quotes around them. It
        // must hold at least one %s for each name. The search resumes after the mark in the
        // format, so a %s inside a name is not taken for one.
        const char* at = std::strstr(p, "%s");
        sql.append(p, at);
        drv_append_literal(sql, name);
        p = at + 2;
    }
    return sql + p;
}

uint16_t ora_column_position(HostList* columns, const char* name) {
    uint16_t position = 0;
    for (HostListNode* node = columns ? columns->head : nullptr; node; node = node->next) {
        // Counts places in the list, whatever column_number says; ora_column_number returns the
        // stored number instead. With duplicate names the first one answers.
        ++position;
        const char* item_name = static_cast<ColumnEntry*>(node->item)->name;
        if (drv_equal_ignoring_case(item_name, name)) return position;
    }
    return 0;
}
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
    // ora_describe_columns leaves its list in this field, so the host's list is set aside and
    // comes back on both ways out.
    ctx->column_list = nullptr;
    ctx->result = 0;
    // Parsed at once, not deferred as in the catalog runner, so an object that cannot be selected
    // from fails here.
    if (oparse(ora_catalog_cursor(ctx), sql.data(), -1, 0, 1) != 0) {
        // Not an error to the caller: a result of 0 is the only sign that nothing was described.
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
    if (!ora_catalog_connected(ctx)) return;
    if (!table) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    if (table->is_synonym == 1) {
        ora_describe_table(ctx, table);
        return;
    }
    ctx->return_code = 0;
    // column_from_row overwrites these three fields for every row.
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
    // Without a list the query still runs, but no row is fetched and the memory error is reported
    // below.
    bool out_of_memory = !list;
    uint16_t code = 0;
    ora_catalog_query(ctx, sql.data());
    // Noted now, because the row helpers and the describe work on the same context and could
    // change return_code.
    const bool ran = ctx->return_code == 0;
    if (ran && !out_of_memory) {
        code = ora_catalog_fetch(ctx, [&](int row) {
            ColumnEntry* e = column_from_row(ctx, table, row);
            if (!e || !drv_list_append(list, e)) {
                // An entry that was not appended is out of reach of the list clean-up below, so it
                // is freed here.
                if (e) free_column_entry(ctx, e);
                out_of_memory = true;
                return false;
            }
            ++rows;
            return true;
        });
        // Taken before the fallback, which parses another statement on this same cursor.
        table->column_count = static_cast<uint16_t>(ora_catalog_cursor(ctx)->rows_processed);
    }
    ora_catalog_query_free(ctx);
    ctx->first_arg = caller_first_arg;
    ctx->word_arg = caller_word_arg;
    ctx->text = caller_text;

    // Only a fetch that ran to the end of the data with at least one row counts: four columns give
    // rows = 4 and code 1403. No rows, or any other ending, discards the list.
    if (ran && !out_of_memory && code == ORA_ERR_NO_DATA && rows > 0) {
        ctx->result = u32_from_ptr(list);
        return;
    }
    ora_free_list(list, [ctx](void* item) { free_column_entry(ctx, static_cast<ColumnEntry*>(item)); });
    if (out_of_memory) {
        ctx->result = 0;
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        return;
    }
    // The object may still be described (a synonym, a remote object): its
    // columns win over the error of the dictionary read.
    if (ran && !ora_fetch_ended_cleanly(code)) ora_set_error(ctx, ora_catalog_cursor(ctx));
    // ora_describe_table clears return_code when its statement does not parse, which would lose
    // the dictionary's error; it is put back unless the describe finds columns.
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
    if (!entry) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    char* const caller_owner = ctx->owner;
    char* const owner = entry->owner;
    ctx->owner = owner;
    // Taken before the first read, since both reads write into the host's own records.
    const AttributeSnapshot before(entry);
    ora_table_attributes(ctx, entry);
    if (ctx->return_code == 0) {
        const char* table = drv_bare_name(entry->name);
        KeyTable* keys = nullptr;
        HostList* columns = entry->columns;
        for (HostListNode* node = columns ? columns->head : nullptr; node; node = node->next) {
            auto* column = static_cast<ColumnEntry*>(node->item);
            // Created at the first column, so a table without columns makes no key table and is
            // not taken for a memory failure.
            if (!keys && !(keys = new_key_table(ctx))) break;
            OraColumnKey* key = new_column_key(ctx, column->name, table, owner, column);
            if (!key) {
                free_keys(ctx, keys);
                // The null pointer leads to the memory error below, and the repository is not
                // queried with only part of the columns.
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
    // Covers each failure since the snapshot, memory included, so the host gets either all the
    // attributes or its records as they were.
    if (ctx->return_code != 0) before.restore(ctx);
    ctx->owner = caller_owner;
}

void ora_column_attributes(DriverContext* ctx) {
    ctx->return_code = 0;
    if (!ora_catalog_connected(ctx)) return;
    const auto* host_entry = ptr_from_u32<const ColumnEntry>(ctx->first_arg);
    if (!host_entry) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    char table[CATALOG_NAME_SIZE];
    drv_copy_bounded(table, sizeof table, ctx->text);

    // Each allocation is tried only if the one before succeeded, so a non-null key proves that all
    // of them exist.
    auto* e = static_cast<ColumnEntry*>(host_mem_alloc(ctx->pool, sizeof(ColumnEntry), 0));
    const char* host_name = host_entry->name;
    char* name = e ? host_mem_strdup(ctx->pool, host_name ? host_name : "", 0) : nullptr;
    HostList* list = name ? host_list_create(ctx->pool, 0) : nullptr;
    KeyTable* keys = list ? new_key_table(ctx) : nullptr;
    OraColumnKey* key = nullptr;
    if (keys) {
        // The copy shares the host's text pointers at first; only the name is its own. The read
        // therefore fills this record and not the host's.
        std::memcpy(e, host_entry, sizeof *e);
        e->name = name;
        drv_copy_bounded(e->table_name, sizeof e->table_name, table);
        key = new_column_key(ctx, name, table, ctx->owner, e);
    }
    if (!key) {
        // The key was never inserted, so the table is empty and needs no free_keys.
        if (keys) host_keytable_destroy(keys);
        if (list) host_list_destroy(list);
        if (name) host_mem_free(ctx->pool, name);
        if (e) host_mem_free(ctx->pool, e);
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        return;
    }
    host_keytable_insert(keys, key);
    const bool listed = drv_list_append(list, e);

    const char* column = name;
    // Passing the column's name asks for this one column; ora_table_column_attributes passes null
    // there to read for the whole table.
    if (listed) ora_column_attributes_query(ctx, table, keys, &column);
    if (listed && ctx->return_code == 0) {
        ctx->result = u32_from_ptr(list);
        return;
    }
    if (!listed) drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
    // Needs e intact, so it runs before the record is freed. Texts still shared with the host's
    // entry are left alone.
    free_read_texts(ctx, e, host_entry);
    free_keys(ctx, keys);
    host_list_destroy(list);
    // Freed singly, not through free_column_entry, because default_value in the copy is still the
    // host's pointer.
    host_mem_free(ctx->pool, name);
    host_mem_free(ctx->pool, e);
}
