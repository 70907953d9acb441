// Indexes, the unique key, primary and foreign keys and the tables that
// reference a table, from the data dictionary; a name that is a synonym is
// followed to its object.
#include <cstring>
#include <string>

#include "db/common/drv_lists.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_catalog.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "platform/oci/oci.h"

namespace {

// Fills the buffers with the owner and name of the rows of the query that
// ora_catalog_query left ready (the last non-empty value wins).
void ora_synonym_target(DriverContext* ctx, char* name, char* owner) {
    // Column 1 of the synonym queries is the owner and column 2 the object's name. Each memcpy
    // moves a whole CATALOG_NAME_SIZE array, so both buffers passed in must be at least that
    // large. An empty value leaves the buffer as it was.
    const uint16_t code = ora_catalog_fetch(ctx, [&](int row) {
        char text[CATALOG_NAME_SIZE];
        ora_catalog_copy(ctx, 1, row, text, sizeof text);
        if (text[0]) std::memcpy(owner, text, sizeof text);
        ora_catalog_copy(ctx, 2, row, text, sizeof text);
        if (text[0]) std::memcpy(name, text, sizeof text);
        return true;
    });
    // The failure is only recorded in the context here; follow_synonym sees it through return_code
    // and then ignores whatever names were already copied.
    if (!ora_fetch_ended_cleanly(code)) ora_set_error(ctx, ora_catalog_cursor(ctx));
}

// Runs the synonym query (owner, name of the object) and answers whether it
// named an object; its name and owner land in the buffers.
bool follow_synonym(DriverContext* ctx, const std::string& query, char* name, char* owner) {
    // The query arrives as a const reference, and this copy gives ora_catalog_query a writable
    // buffer.
    std::string sql = query;
    // Both buffers start empty, so a query without rows leaves them empty and the final test
    // answers false. Callers may therefore pass uninitialised arrays.
    name[0] = owner[0] = '\0';
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code != 0) return false;
    ora_synonym_target(ctx, name, owner);
    return ctx->return_code == 0 && name[0] && owner[0];
}
// ---- indexes ----

std::string index_query(const char* owner, const char* table) {
    // Both readers of this query rely on the column order: 1 is the index name, 2 its uniqueness.
    // The names fill the placeholders in order, owner before table.
    return ora_with_names("SELECT INDEX_NAME, UNIQUENESS FROM  SYS.ALL_INDEXES WHERE TABLE_OWNER = '%s' AND TABLE_NAME = '%s'",
                      {owner, table});
}

// Turns the rows of an index query that is already running into a list of IndexEntry records. The
// result is the list only when the rows were read to their end and there was at least one;
// otherwise it is 0 and the list is released. A table without indexes thus gives 0 rather than an
// empty list.
void ora_list_indexes(DriverContext* ctx) {
    ctx->return_code = 0;
    HostList* list = host_list_create(ctx->pool, 0);
    int rows = 0;
    bool out_of_memory = !list;
    // Without a list nothing is fetched; the 0 used as code is never judged, because out_of_memory
    // is tested first below.
    const uint16_t code = out_of_memory ? 0 : ora_catalog_fetch(ctx, [&](int row) {
        auto* e = ora_new_record<IndexEntry>(ctx);
        if (!e) {
            // Returning false only stops the walk, so this flag is what tells a lack of memory
            // from the ordinary end of the rows.
            out_of_memory = true;
            return false;
        }
        ora_catalog_copy(ctx, 1, row, e->name, sizeof e->name);
        ora_fold_case(ctx, e->name, false);
        e->ascending = 1;
        uint16_t length = 0;
        const char* uniqueness = ora_catalog_value(ctx, 2, row, &length);
        // The dictionary says UNIQUE or NONUNIQUE, so the first letter decides. The length is
        // tested first because an empty value has no character to look at.
        e->is_unique = length > 0 && uniqueness[0] == 'U' ? 1 : 0;
        if (!drv_list_append(list, e)) {
            // This record never reached the list, so releasing the list later would miss it; it
            // has to go back to the pool here.
            host_mem_free(ctx->pool, e);
            out_of_memory = true;
            return false;
        }
        ++rows;
        return true;
    });
    ora_catalog_query_free(ctx);
    if (!out_of_memory && code == ORA_ERR_NO_DATA && rows > 0) {
        ctx->result = u32_from_ptr(list);
        return;
    }
    ctx->result = 0;
    ora_free_list(list, [ctx](void* item) { host_mem_free(ctx->pool, item); });
    if (out_of_memory) drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
    else if (!ora_fetch_ended_cleanly(code)) ora_set_error(ctx, ora_catalog_cursor(ctx));
}

// The columns of the first unique index of the rows of the index query that
// ora_catalog_query left ready.
void ora_unique_key_columns(DriverContext* ctx, const char* owner, const char* table) {
    // Works in two steps on the shared catalog cursor: it picks a unique index from the running
    // index query, then runs a second query for that index's columns. A result of 0 with a return
    // code of 0 means that no unique index was found, which ora_get_unique_key takes as the signal
    // to try synonyms.
    ctx->return_code = 0;
    ctx->result = 0;
    char index[CATALOG_NAME_SIZE] = "";
    const uint16_t walked = ora_catalog_fetch(ctx, [&](int row) {
        uint16_t length = 0;
        const char* uniqueness = ora_catalog_value(ctx, 2, row, &length);
        // Returning true passes over an index that is not unique; the first unique one is copied
        // and ends the walk. The index query has no ORDER BY, so "first" is simply the order in
        // which the server sends the rows.
        if (length == 0 || uniqueness[0] != 'U') return true;
        ora_catalog_copy(ctx, 1, row, index, sizeof index);
        return false;
    });
    // An empty name means the walk found no unique index. Only in that case does its end code
    // matter, since a walk that found one was stopped on purpose.
    if (!index[0]) {
        if (!ora_fetch_ended_cleanly(walked)) ora_set_error(ctx, ora_catalog_cursor(ctx));
        return;
    }

    auto* entry = ora_new_record<IndexDetailEntry>(ctx);
    if (!entry) {
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        return;
    }
    // The index name comes from a local copy, so it stays valid when the next query replaces the
    // rows it was read from. It is used as the dictionary spelled it, without case folding.
    std::string sql = ora_with_names(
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
        // Names are packed one after another, each with its NUL: "ID" takes bytes 0 to 2 and moves
        // position to 3, where "DAY" takes 3 to 6 and moves it to 7. The test keeps at least one
        // zero byte after the last name, and a name that would use it up ends the walk.
        if (position + length + 1 >= sizeof entry->names) return false;  // keep room for the end mark
        std::memcpy(entry->names + position, name, length);
        entry->names[position + length] = '\0';
        position += length + 1u;
        return true;
    });
    // The entry is handed out only after a clean end. On failure it is released here and the
    // result keeps the 0 set at the start.
    if (!ora_fetch_ended_cleanly(code)) {
        ora_set_error(ctx, ora_catalog_cursor(ctx));
        host_mem_free(ctx->pool, entry);
        return;
    }
    ctx->result = u32_from_ptr(entry);
}

// Repeats the unique-key lookup on the object that a synonym names. When the synonym query finds
// nothing, the context's result is left alone, so the caller can go on to its next query. The
// index query must run immediately before ora_unique_key_columns, which reads its rows.
void ora_unique_key_by_synonym(DriverContext* ctx, const std::string& synonym_query) {
    char name[CATALOG_NAME_SIZE] = "", owner[CATALOG_NAME_SIZE] = "";
    if (!follow_synonym(ctx, synonym_query, name, owner)) return;
    std::string sql = index_query(owner, name);
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code == 0) ora_unique_key_columns(ctx, owner, name);
}

// ---- keys ----
// The position of the row's key column in the host's column list (second_arg).
uint16_t key_column_position(DriverContext* ctx, int column, int row) {
    // Callers treat an answer of 0 as "not in the host's list", so real positions count from 1.
    char name[CATALOG_NAME_SIZE];
    ora_catalog_copy(ctx, column, row, name, sizeof name);
    return ora_column_position(ptr_from_u32<HostList>(ctx->second_arg), name);
}

// Builds one KeyEntry from rows that carry one key column each. The record is made at the first
// row, so a table without a primary key leaves the pointer null and the result 0, and
// keys_following_synonym then tries the synonym.
void ora_fetch_primary_key(DriverContext* ctx) {
    KeyEntry* key = nullptr;
    bool out_of_memory = false;
    ora_catalog_fetch(ctx, [&](int row) {
        if (!key) {
            key = ora_new_record<KeyEntry>(ctx);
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
        // A column that the host did not list is passed over without leaving a gap: for a key on
        // A, B and C where the host lacks B, columns holds the positions of A and C and the count
        // is 2. Columns beyond KEY_COLUMN_SLOTS are dropped, which keeps the write inside the
        // array.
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
    // The sort by POSITION matters, because ora_fetch_primary_key stores the columns in the order
    // they arrive. Column 1 is the column name and column 2 the constraint name.
    std::string sql = ora_with_names(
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

// Groups rows, one per key column, into one ForeignKeyEntry per constraint. Rows FK_A/X, FK_A/Y,
// FK_B/Z give two entries with up to two columns and one. This depends on the query sorting by
// constraint name; unsorted rows would split a key over several entries.
void ora_fetch_foreign_keys(DriverContext* ctx) {
    HostList* list = nullptr;
    ForeignKeyEntry* key = nullptr;
    bool out_of_memory = false;
    ora_catalog_fetch(ctx, [&](int row) {
        // The list is made at the first row, so a table without foreign keys gives a result of 0,
        // not an empty list.
        if (!list && !(list = host_list_create(ctx->pool, 0))) {
            out_of_memory = true;
            return false;
        }
        char constraint[CATALOG_NAME_SIZE];
        ora_catalog_copy(ctx, 1, row, constraint, sizeof constraint);
        // A change of name starts a new key. The comparison works because key->name keeps the
        // fetched spelling; only the owner and table names below are case-folded.
        if (!key || std::strcmp(key->name, constraint) != 0) {
            if (!(key = ora_new_record<ForeignKeyEntry>(ctx))) {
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
            // CASCADE is recognised by its first letter. Any other rule, or an empty one, sets
            // delete_restrict, so exactly one of the two flags is set.
            if (length > 0 && rule[0] == 'C') key->delete_cascade = 1;
            else key->delete_restrict = 1;
            // The list stores the pointer, so the key can be appended before its columns are
            // known; the following rows complete it through key.
            if (!drv_list_append(list, key)) {
                host_mem_free(ctx->pool, key);
                out_of_memory = true;
                return false;
            }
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
    // F is the foreign key and P the constraint it refers to, joined to find the referenced
    // table's name. The reader addresses the selected columns by number, 1 to 6, so their order
    // must match ora_fetch_foreign_keys, and the four names must match the placeholders.
    std::string sql = ora_with_names(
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
    // The read function receives the table first and the owner second, the reverse of index_query.
    // Both key readers must keep this signature.
    const char* table = ctx->text ? ctx->text : "";
    const char* owner = ora_request_owner(ctx);
    read(ctx, table, owner);
    // The synonym is tried only after a lookup that found nothing without an error; a failure is
    // reported as it stands.
    if (ctx->result || ctx->return_code != 0) return;
    char name[CATALOG_NAME_SIZE], target_owner[CATALOG_NAME_SIZE];
    const std::string synonym = ora_with_names(
        "SELECT TABLE_OWNER,TABLE_NAME FROM SYS.ALL_SYNONYMS WHERE OWNER = '%s' AND SYNONYM_NAME = '%s' AND (DB_LINK "
        "IS NULL OR DB_LINK = '')",
        {owner, table});
    if (follow_synonym(ctx, synonym, name, target_owner)) read(ctx, name, target_owner);
}
}  // namespace

// ---- indexes ----

void ora_get_indexes(DriverContext* ctx) {
    if (!ora_catalog_connected(ctx)) return;
    std::string sql = index_query(ora_request_owner(ctx), ctx->text);
    ora_catalog_query(ctx, sql.data());
    // The listing reads the cursor that the query has just opened, so it must not run after a
    // failed query.
    if (ctx->return_code == 0) ora_list_indexes(ctx);
}

void ora_get_unique_key(DriverContext* ctx) {
    if (!ora_catalog_connected(ctx)) return;
    const char* owner = ora_request_owner(ctx);
    const char* table = ctx->text ? ctx->text : "";
    std::string sql = index_query(owner, table);
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code != 0) return;
    // Up to three lookups follow one another: the name as a table of the requested owner, then as
    // a synonym outside PUBLIC, then as a public one.
    ora_unique_key_columns(ctx, owner, table);
    for (const char* synonym_query :
         {"SELECT TABLE_OWNER,TABLE_NAME FROM SYS.ALL_SYNONYMS WHERE OWNER <> 'PUBLIC' AND SYNONYM_NAME = '%s' AND "
          "(DB_LINK IS NULL OR DB_LINK = '')",
          "SELECT TABLE_OWNER,TABLE_NAME FROM SYS.ALL_SYNONYMS WHERE OWNER = 'PUBLIC' AND SYNONYM_NAME = '%s' AND "
          "(DB_LINK IS NULL OR DB_LINK = '')"}) {
        // The test stands at the top of the loop so that it also covers the direct lookup above: a
        // key already found, or an error, ends the search before another query runs.
        if (ctx->result || ctx->return_code != 0) return;
        ora_unique_key_by_synonym(ctx, ora_with_names(synonym_query, {table}));
    }
}

void ora_list_index_keys(DriverContext* ctx) {
    // The host passes its own IndexEntry to be filled in place, and text holds a TableEntry here
    // rather than a name. Both are checked before they are used.
    auto* index = ptr_from_u32<IndexEntry>(ctx->first_arg);
    const auto* table = reinterpret_cast<const TableEntry*>(ctx->text);
    if (!ora_catalog_connected(ctx)) return;
    if (!index || !table) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    std::string sql = ora_with_names(
        "SELECT COLUMN_NAME, COLUMN_POSITION  FROM SYS.ALL_IND_COLUMNS WHERE INDEX_NAME = '%s' AND TABLE_NAME = '%s' "
        "AND TABLE_OWNER = '%s'",
        {index->name, table->name, ora_request_owner(ctx)});
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code != 0) return;
    const uint16_t code = ora_catalog_fetch(ctx, [&](int row) {
        // Counting goes on from the value in the record, so the host's entry is expected to arrive
        // with a count of 0.
        index->column_count = static_cast<uint16_t>(index->column_count + 1);
        char name[CATALOG_NAME_SIZE];
        ora_catalog_copy(ctx, 1, row, name, sizeof name);
        ora_fold_case(ctx, name, false);
        const int16_t position = ora_catalog_number(ctx, 2, row);
        // COLUMN_POSITION counts from 1 and picks the slot, so position 2 goes to columns[1]
        // whatever order the rows come in. A position outside the array stores nothing.
        if (position >= 1 && position <= static_cast<int16_t>(KEY_COLUMN_SLOTS))
            index->columns[position - 1] = ora_column_number(table, name);
        return true;
    });
    if (!ora_fetch_ended_cleanly(code)) ora_set_error(ctx, ora_catalog_cursor(ctx));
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
    // P is this table's primary key and F the foreign keys that refer to it; a foreign key that
    // refers to a unique constraint is not matched, as P must be of type 'P'.
    std::string sql = ora_with_names(
        "SELECT F.OWNER, F.TABLE_NAME, S.TABLE_TYPE FROM SYS.ALL_CONSTRAINTS P, SYS.ALL_CONSTRAINTS F, SYS.ALL_CATALOG "
        "S WHERE P.OWNER ='%s' AND P.TABLE_NAME  = '%s' AND P.CONSTRAINT_TYPE = 'P' AND F.R_CONSTRAINT_NAME = "
        "P.CONSTRAINT_NAME AND F.CONSTRAINT_TYPE = 'R' AND S.OWNER = F.R_OWNER AND S.TABLE_NAME = F.TABLE_NAME ",
        {ctx->owner, ctx->text});
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code != 0) return;
    const uint32_t caller_first_arg = ctx->first_arg;
    // ora_fetch_table_entries works on the same context, so it runs with first_arg at 0 and the
    // caller's value is put back afterwards.
    ctx->first_arg = 0;
    ora_fetch_table_entries(ctx);
    ctx->first_arg = caller_first_arg;
}
