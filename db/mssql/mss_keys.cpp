// Indexes, primary, unique and foreign keys of a table and the tables whose
// foreign keys point at it, from the catalog procedures and system tables.
// Key columns are answered as positions in the column list the host holds.
#include <cstring>
#include <string>

#include "db/common/catalog_records.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_text.h"
#include "db/mssql/mss_catalog_text.h"
#include "db/mssql/mss_connection.h"

namespace {

// Names arrive as sysname texts: 30 characters and the NUL, with room.
constexpr DBINT kNameBind = 33;

bool set_text(const char* text) { return text && text[0] != '\0'; }

std::string quoted(const char* text) {
    std::string sql;
    mss_append_argument(sql, drv_or_empty(text));
    return sql;
}

// The owner a command names: owner, else the login's user; NULL when neither.
const char* request_owner(const DriverContext* ctx) {
    if (ctx->owner) return ctx->owner;
    return ctx->user_id;
}

bool send_text(DBPROC dbproc, const std::string& sql) {
    dbcmd(dbproc, sql.c_str());
    return dbsqlexec(dbproc) != FAIL;
}

bool has_rows(DBPROC dbproc) { return dbapi_command_can_return_rows(dbproc) && dbapi_rows_returned(dbproc); }

// dbnextrow to the end, calling row for each; false at a FAIL.
template <class Row>
bool read_rows(DBPROC dbproc, Row row) {
    for (;;) {
        const int16_t answer = dbnextrow(dbproc);
        if (answer == DB_NO_MORE_ROWS) return true;
        if (answer == FAIL) return false;
        row();
    }
}

// Results up to the first with columns (those without are read to their
// end); true when that result has rows to read.
bool first_result_with_rows(DBPROC dbproc) {
    for (;;) {
        const RETCODE answer = dbresults(dbproc);
        if (answer == DB_NO_MORE_RESULTS || answer == FAIL) return false;
        if (dbnumcols(dbproc) == 0) continue;
        return has_rows(dbproc);
    }
}

template <class Record>
Record* new_record(DriverContext* ctx, uint32_t owner) {
    void* block = host_mem_alloc(ctx->pool, sizeof(Record), owner);
    if (block) std::memset(block, 0, sizeof(Record));
    return static_cast<Record*>(block);
}

// The 1-based position of the first column of the list named so (case
// ignored), or 0.
uint16_t column_position(HostList* columns, const char* name) {
    uint16_t position = 1;
    for (void* item = columns ? host_list_first(columns) : nullptr; item; item = host_list_next(columns), ++position) {
        if (drv_equal_ignoring_case(static_cast<ColumnEntry*>(item)->name, name)) return position;
    }
    return 0;
}

template <class Key>
void add_key_column(Key* key, uint16_t position) {
    if (position == 0 || key->column_count >= KEY_COLUMN_SLOTS) return;
    key->columns[key->column_count] = position;
    key->column_count = static_cast<uint16_t>(key->column_count + 1);
}

// ---- indexes ----

struct IndexRow {
    char index[kNameBind];
    char column[kNameBind];
    char table[kNameBind];
    int16_t type;
    int16_t non_unique;
    int16_t sequence;
    char collation;
};

bool bind_index_row(DBPROC dbproc, IndexRow& row) {
    return dbbind(dbproc, 6, NTBSTRINGBIND, kNameBind, row.index) != FAIL &&
           dbbind(dbproc, 9, NTBSTRINGBIND, kNameBind, row.column) != FAIL &&
           dbbind(dbproc, 3, NTBSTRINGBIND, kNameBind, row.table) != FAIL &&
           dbbind(dbproc, 7, SMALLBIND, 0, &row.type) != FAIL &&
           dbbind(dbproc, 4, SMALLBIND, 0, &row.non_unique) != FAIL &&
           dbbind(dbproc, 8, SMALLBIND, 0, &row.sequence) != FAIL &&
           dbbind(dbproc, 10, CHARBIND, 1, &row.collation) != FAIL;
}

// The column_number of the row's key column in the table's column list, or 0.
uint16_t index_column_number(const TableEntry* table, const IndexRow& row) {
    if (!table->columns || !drv_equal_ignoring_case(table->name, row.table)) return 0;
    for (void* item = host_list_first(table->columns); item; item = host_list_next(table->columns)) {
        const auto* column = static_cast<ColumnEntry*>(item);
        if (drv_equal_ignoring_case(column->name, row.column)) return column->column_number;
    }
    return 0;
}

// sp_statistics' rows, one IndexEntry per index, into the list.
struct IndexReader {
    DriverContext* ctx;
    const TableEntry* table;
    HostList* list;
    IndexRow row{};
    IndexEntry* index = nullptr;  // the index in progress
    uint16_t count = 0;
    bool memory = true;

    // The index in progress into the list.
    void finish() {
        if (index && !drv_list_append(list, index)) {
            host_mem_free(ctx->pool, index);
            memory = false;
        }
        index = nullptr;
    }
    void take_row() {
        if (row.type == 0 || !memory) return;  // the table-statistics row
        if (!index || !drv_equal_ignoring_case(index->name, row.index)) {
            finish();
            index = memory ? new_record<IndexEntry>(ctx, ctx->alloc_owner) : nullptr;
            if (!index) {
                memory = false;
                return;
            }
            ++count;
            drv_copy_bounded(index->name, sizeof index->name, row.index);
            AnsiLower(index->name);
            index->is_unique = row.non_unique == 0 ? 1 : 0;
            index->is_clustered = row.type == 1 ? 1 : 0;
            index->ascending = 1;
        }
        if (index->column_count < KEY_COLUMN_SLOTS) index->column_count = static_cast<uint16_t>(index->column_count + 1);
        if (row.sequence >= 1 && row.sequence <= static_cast<int16_t>(KEY_COLUMN_SLOTS))
            index->columns[row.sequence - 1] = index_column_number(table, row);
    }
};

// Reads the first result with rows into the list and drops the rows of
// the later ones.  A failure while the indexes were read leaves none;
// false when a call failed.
bool read_indexes(IndexReader& indexes, const std::string& sql) {
    bool first = true, reading = false;
    MssCatalogReader reader;
    reader.bind = [&](DBPROC dbproc) {
        reading = first;
        first = false;
        return !reading || bind_index_row(dbproc, indexes.row);
    };
    reader.row = [&] {
        if (reading) indexes.take_row();
    };
    reader.result_end = [&] {
        if (reading) indexes.finish();
        reading = false;
    };
    const bool read = mss_catalog_query(indexes.ctx, sql, reader);
    indexes.finish();
    if (reading || !indexes.memory) indexes.count = 0;
    return read;
}

// Drops from the list the indexes that back PRIMARY KEY and UNIQUE
// constraints: the host shows those as keys.  Never fails the command.
void remove_constraint_indexes(DriverContext* ctx, const TableEntry* table, HostList* list, uint16_t& count) {
    if (count == 0) return;
    const std::string sql = "SELECT OBJECT_NAME(constid) FROM sysconstraints x WHERE  x.id = OBJECT_ID(\"" +
                            quoted(table->owner) + "." + quoted(table->name) + "\") ";
    char constraint[kNameBind] = "";
    MssCatalogReader reader;
    reader.report_failure = false;
    reader.bind = [&](DBPROC dbproc) { return dbbind(dbproc, 1, NTBSTRINGBIND, kNameBind, constraint) != FAIL; };
    reader.row = [&] {
        if (!constraint[0] || count == 0) return;
        for (void* item = host_list_first(list); item; item = host_list_next(list)) {
            if (std::strcmp(static_cast<IndexEntry*>(item)->name, constraint) != 0) continue;
            host_list_remove_current(list);
            host_mem_free(ctx->pool, item);
            --count;
            break;
        }
    };
    mss_catalog_query(ctx, sql, reader);
}

// ---- the unique key ----

// The key columns of the primary-key index (status 2050) or of the unique
// indexes (status 2) of the table.
std::string key_index_query(const char* qualified, const char* status) {
    return "SELECT     DB_NAME(), USER_NAME(o.uid), o.name, INDEX_COL(\"" + std::string(qualified) +
           "\",indid,colid), x.name FROM       sysindexes x, syscolumns c, sysobjects o WHERE      x.id = OBJECT_ID(\"" +
           qualified + "\") AND      x.id = o.id AND      x.id = c.id AND      x.status & " + status;
}

// The key column names of one unique key, appended to the entry that the
// first row makes while the name, its NUL and the closing empty text fit.
struct KeyNames {
    DriverContext* ctx;
    IndexDetailEntry* entry = nullptr;
    std::size_t position = 0;
    bool full = false;
    bool memory = true;

    void append(const char* column) {
        if (!memory || (!entry && !(entry = new_record<IndexDetailEntry>(ctx, ctx->alloc_owner)))) {
            memory = false;
            return;
        }
        const std::size_t length = std::strlen(column);
        if (full || position + length + 2 > sizeof entry->names) {
            full = true;
            return;
        }
        std::memcpy(entry->names + position, column, length + 1);
        position += length + 1;
    }
};

// Runs one key-index query into the names: the rows of a result that
// finds the entry made are dropped.  False when a call failed.
bool read_key_query(KeyNames& names, const std::string& sql) {
    char index[kNameBind] = "", column[kNameBind] = "";
    bool reading = false;
    MssCatalogReader reader;
    reader.bind = [&](DBPROC dbproc) {
        reading = !names.entry;
        return !reading || (dbbind(dbproc, 5, NTBSTRINGBIND, kNameBind, index) != FAIL &&
                            dbbind(dbproc, 4, NTBSTRINGBIND, kNameBind, column) != FAIL);
    };
    reader.row = [&] {
        if (reading) names.append(column);
    };
    return mss_catalog_query(names.ctx, sql, reader);
}

// ---- referencing tables ----

// The working record of one referencing table: the key table's items begin
// with their key (drv_key_self).
struct MssReferencingTable {
    char key[2 * CATALOG_NAME_SIZE];  // table name followed directly by its owner
    char owner[CATALOG_NAME_SIZE];
    char table[CATALOG_NAME_SIZE];
};

// Appends the TableEntry of one referencing table, as CMD_LIST_TABLES
// fills it; false when a call failed or sp_tables gave no row.
bool mss_get_table_entry(DriverContext* ctx, const MssReferencingTable* record, HostList* list) {
    std::string sql = "exec sp_tables @table_name = \"";
    mss_append_pattern_argument(sql, record->table);
    sql += "\", @table_owner = \"";
    mss_append_pattern_argument(sql, record->owner);
    sql += "\"";
    char type[kNameBind] = "";
    bool made = false;
    bool memory = true;
    MssCatalogReader reader;
    reader.report_failure = false;
    reader.bind = [&](DBPROC dbproc) { return dbbind(dbproc, 4, NTBSTRINGBIND, kNameBind, type) != FAIL; };
    reader.row = [&] {
        auto* entry = memory ? new_record<TableEntry>(ctx, 0) : nullptr;
        if (!entry) {
            memory = false;
            return;
        }
        drv_copy_bounded(entry->name, sizeof entry->name, record->table);
        entry->owner = host_mem_strdup(ctx->pool, record->owner, ctx->alloc_owner);
        entry->is_system = type[0] == 'S' ? 1 : 0;
        entry->is_view = type[0] == 'V' ? 1 : 0;
        if (!entry->is_system) {
            ctx->first_arg = u32_from_ptr(entry);
            ctx->owner = nullptr;
            ctx->result = 0;
            mss_is_catalog_table(ctx);
            if (ctx->result == 1) entry->is_system = 1;
        }
        if (!drv_list_append(list, entry)) {
            host_mem_free(ctx->pool, entry->owner);
            host_mem_free(ctx->pool, entry);
            memory = false;
            return;
        }
        made = true;
    };
    const bool read = mss_catalog_query(ctx, sql, reader);
    return read && memory && made;
}

void free_table_entries(DriverContext* ctx, HostList* list) {
    for (void* item = host_list_first(list); item; item = host_list_next(list)) {
        host_mem_free(ctx->pool, static_cast<TableEntry*>(item)->owner);
        host_mem_free(ctx->pool, item);
    }
    host_list_destroy(list);
}

// The distinct referencing tables of sp_fkeys' rows, keyed by name and owner.
bool collect_referencing_tables(DriverContext* ctx, KeyTable*& keys) {
    const DBPROC dbproc = mss_dbproc(ctx);
    char owner[kNameBind] = "", table[kNameBind] = "";
    if (dbbind(dbproc, 6, NTBSTRINGBIND, kNameBind, owner) == FAIL ||
        dbbind(dbproc, 7, NTBSTRINGBIND, kNameBind, table) == FAIL)
        return false;
    std::string previous;
    bool memory = true;
    const bool read = read_rows(dbproc, [&] {
        const std::string key = std::string(table) + owner;
        if (!memory || (!previous.empty() && drv_equal_ignoring_case(previous.c_str(), key.c_str()))) return;
        previous = key;
        if (!keys) keys = host_keytable_create(0x103, MSS_FKLISTHASHSTRING, 1, 0, ctx->pool, ctx->alloc_owner);
        if (!keys) {
            memory = false;
            return;
        }
        if (host_keytable_find(keys, key.c_str())) return;
        auto* record = new_record<MssReferencingTable>(ctx, ctx->alloc_owner);
        if (!record) {
            memory = false;
            return;
        }
        drv_copy_bounded(record->key, sizeof record->key, key);
        drv_copy_bounded(record->owner, sizeof record->owner, owner);
        drv_copy_bounded(record->table, sizeof record->table, table);
        host_keytable_insert(keys, record);
    });
    return read && memory;
}

// The TableEntry list of the collected tables; NULL when one failed.
HostList* referencing_table_entries(DriverContext* ctx, KeyTable* keys) {
    HostList* list = host_list_create(ctx->pool, ctx->alloc_owner);
    bool ok = list != nullptr;
    host_keytable_rewind(keys);
    for (void* item = host_keytable_next(keys); item; item = host_keytable_next(keys)) {
        if (ok) ok = mss_get_table_entry(ctx, static_cast<MssReferencingTable*>(item), list);
        host_mem_free(ctx->pool, item);
    }
    if (ok) return list;
    if (list) free_table_entries(ctx, list);
    return nullptr;
}

// "sp_fkeys @<side>table_name = "t", @<side>table_owner = "o"": the owner
// argument left out when there is none, so the server takes its default.
std::string fkeys_text(const char* side, const char* table, const char* owner) {
    std::string sql = std::string("sp_fkeys @") + side + "table_name = \"" + quoted(table) + "\"";
    if (owner) sql += std::string(", @") + side + "table_owner = \"" + quoted(owner) + "\"";
    return sql;
}

}  // namespace

void mss_list_indexes(DriverContext* ctx) {
    ctx->result = 0;
    if (mss_refused_without_connection(ctx)) return;
    auto* table = ptr_from_u32<TableEntry>(ctx->first_arg);
    if (!table) return;
    HostList* list = host_list_create(ctx->pool, ctx->alloc_owner);
    if (!list) {
        mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
        return;
    }
    const std::string sql = "sp_statistics @table_name = \"" + quoted(table->name) + "\", @table_owner = \"" +
                            quoted(table->owner) + "\"";
    IndexReader indexes{ctx, table, list};
    const bool ok = read_indexes(indexes, sql);
    uint16_t& count = indexes.count;
    if (!indexes.memory) mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
    else if (ok) remove_constraint_indexes(ctx, table, list, count);
    if (count == 0) {
        for (void* item = host_list_first(list); item; item = host_list_next(list)) host_mem_free(ctx->pool, item);
        host_list_destroy_2(list);
        return;
    }
    table->index_count = count;
    ctx->result = u32_from_ptr(list);
}

void mss_has_primary_key(DriverContext* ctx) {
    ctx->return_code = 0;
    ctx->result = 0;
    if (mss_refused_without_connection(ctx)) return;
    const auto* table = ptr_from_u32<const TableEntry>(ctx->first_arg);
    if (!table) return;
    const DBPROC dbproc = mss_dbproc(ctx);
    if (!send_text(dbproc, "sp_pkeys \"" + quoted(table->name) + "\", \"" + quoted(table->owner) + "\"")) return;
    for (;;) {
        const RETCODE answer = dbresults(dbproc);
        if (answer == DB_NO_MORE_RESULTS) return;
        if (answer == FAIL) break;
        if (!has_rows(dbproc)) continue;
        ctx->result = 1;
        dbcanquery(dbproc);
    }
    dbcancel(dbproc);
}

void mss_primary_key_columns(DriverContext* ctx) {
    ctx->result = 0;
    if (mss_refused_without_connection(ctx)) return;
    const char* owner = request_owner(ctx);
    std::string sql = "sp_pkeys  \"" + quoted(ctx->text) + "\"";
    if (owner) sql += ", \"" + quoted(owner) + "\"";
    auto* columns = ptr_from_u32<HostList>(ctx->second_arg);
    KeyEntry* key = nullptr;
    char column[kNameBind] = "", constraint[kNameBind] = "";
    MssCatalogReader reader;
    reader.report_failure = false;
    reader.bind = [&](DBPROC dbproc) {
        return dbbind(dbproc, 4, NTBSTRINGBIND, kNameBind, column) != FAIL &&
               dbbind(dbproc, 6, NTBSTRINGBIND, kNameBind, constraint) != FAIL;
    };
    reader.row = [&] {
        if (!key && (key = new_record<KeyEntry>(ctx, ctx->alloc_owner))) {
            drv_copy_bounded(key->name, sizeof key->name, constraint[0] ? constraint : "primary");
            drv_copy_bounded(key->key_owner, sizeof key->key_owner, owner ? owner : "public");
            key->table = ptr_from_u32<void>(ctx->first_arg);
        }
        if (key) add_key_column(key, column_position(columns, column));
    };
    reader.result_end = [&] { constraint[0] = '\0'; };
    mss_catalog_query(ctx, sql, reader);
    ctx->result = u32_from_ptr(key);
}

void mss_index_key_columns(DriverContext* ctx) {
    ctx->result = 0;
    if (mss_refused_without_connection(ctx)) return;
    std::string qualified;
    if (set_text(ctx->owner)) qualified = quoted(ctx->owner) + ".";
    qualified += quoted(ctx->text);
    KeyNames names{ctx};
    // The primary key's index; without one, the unique indexes.
    const bool read = read_key_query(
        names, key_index_query(qualified.c_str(), "2050 = 2050 AND      c.colid <= keycnt AND       x.indid > 0 ORDER BY  colid "));
    if (read && names.memory && !names.entry)
        read_key_query(names,
                       key_index_query(qualified.c_str(), "2 = 2 AND      c.colid <= keycnt AND      x.indid > 0 ORDER BY  colid "));
    if (!names.memory) mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
    ctx->result = u32_from_ptr(names.entry);
}

void mss_foreign_keys(DriverContext* ctx) {
    ctx->result = 0;
    if (mss_refused_without_connection(ctx)) return;
    const DBPROC dbproc = mss_dbproc(ctx);
    const char* owner = request_owner(ctx);
    if (!send_text(dbproc, fkeys_text("fk", ctx->text, owner)) || !first_result_with_rows(dbproc)) {
        dbcancel(dbproc);  // the rest of an answer without rows
        return;
    }
    char referenced_owner[kNameBind] = "", referenced_table[kNameBind] = "", column[kNameBind] = "",
         constraint[kNameBind] = "";
    HostList* list = nullptr;
    ForeignKeyEntry* key = nullptr;
    bool memory = true;
    const bool read =
        dbbind(dbproc, 2, NTBSTRINGBIND, kNameBind, referenced_owner) != FAIL &&
        dbbind(dbproc, 3, NTBSTRINGBIND, kNameBind, referenced_table) != FAIL &&
        dbbind(dbproc, 8, NTBSTRINGBIND, kNameBind, column) != FAIL &&
        dbbind(dbproc, 12, NTBSTRINGBIND, kNameBind, constraint) != FAIL && read_rows(dbproc, [&] {
            if (!memory || (!list && !(list = host_list_create(ctx->pool, ctx->alloc_owner)))) {
                memory = false;
                return;
            }
            if (!key || !drv_equal_ignoring_case(key->name, constraint)) {
                key = new_record<ForeignKeyEntry>(ctx, ctx->alloc_owner);
                if (!key || !drv_list_append(list, key)) {
                    if (key) host_mem_free(ctx->pool, key);
                    key = nullptr;
                    memory = false;
                    return;
                }
                key->table = ptr_from_u32<void>(ctx->first_arg);
                drv_copy_bounded(key->owner, sizeof key->owner, owner);
                AnsiLower(key->owner);
                drv_copy_bounded(key->name, sizeof key->name, constraint);
                AnsiLower(key->name);
                drv_copy_bounded(key->referenced_table, sizeof key->referenced_table, referenced_table);
                AnsiLower(key->referenced_table);
                drv_copy_bounded(key->referenced_owner, sizeof key->referenced_owner, referenced_owner);
                key->delete_restrict = 1;
            }
            add_key_column(key, column_position(ptr_from_u32<HostList>(ctx->second_arg), column));
        });
    // The rest of the answer is not wanted: cancelled, so the connection
    // is ready for the next command.
    dbcancel(dbproc);
    if (read && memory) {
        ctx->result = u32_from_ptr(list);
    } else if (list) {
        drv_list_free(ctx->pool, list);
    }
}

void mss_referencing_tables(DriverContext* ctx) {
    ctx->result = 0;
    if (mss_refused_without_connection(ctx)) return;
    const DBPROC dbproc = mss_dbproc(ctx);
    HostList* empty = host_list_create(ctx->pool, 0);
    KeyTable* keys = nullptr;
    bool ok = send_text(dbproc, fkeys_text("pk", ctx->text, request_owner(ctx)));
    if (ok && first_result_with_rows(dbproc)) ok = collect_referencing_tables(ctx, keys);
    dbcancel(dbproc);
    HostList* answer = empty;
    if (keys) {
        if (empty) host_list_destroy(empty);
        answer = referencing_table_entries(ctx, keys);
        ok = ok && answer;
        host_keytable_destroy(keys);
    }
    if (!ok) mss_discard_messages(ctx);
    ctx->result = u32_from_ptr(answer);
}
