// Indexes, unique, primary and foreign keys of a table and the tables whose
// foreign keys point at it, from sysindexes, sysconstraints and
// sysreferences.  Key columns are the index parts as column numbers, every
// part the server keeps (16 on OnLine, 8 on SE).
#include <cstdio>
#include <cstring>
#include <string>

#include "db/common/drv_keys.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/informix/inf_catalog.h"

namespace {

// Answers the host's questions about indexes and keys from the Informix catalog. Each routine
// clears the result, binds local variables to the markers and columns of a fixed select, reads one
// row or a cursor, and copies what it needs into records whose address goes back as the 32-bit
// result. The connection's online flag picks both the select and the number of index parts bound,
// and these two must agree. Outputs are bound in the order of the select list, the parts last.
// Once its reads have begun, a routine leaves through inf_end_catalog_read.
#define INF_PARTS_1_8 " part1 , part2 , part3 , part4 , part5 , part6 , part7 , part8"
// Starts with a comma so that it can directly follow the first eight parts; the SE selects leave
// it out.
#define INF_PARTS_9_16 " , part9 , part10 , part11 , part12 , part13 , part14 , part15 , part16"
// The same parts qualified with si, for the selects that join sysindexes with other tables.
#define INF_SI_PARTS_1_8                                                                                       \
    " si . part1 , si . part2 , si . part3 , si . part4 , si . part5 , si . part6 , si . part7 , si . part8"
#define INF_SI_PARTS_9_16                                                                                     \
    " , si . part9 , si . part10 , si . part11 , si . part12 , si . part13 , si . part14 , si . part15 , si . " \
    "part16"
// Two markers, the table name first and then the owner; inf_unique_keys binds its inputs in that
// order.
#define INF_TABLE_OF_NAME_AND_OWNER                                                                       \
    " from 'informix' . sysindexes where tabid = ( select tabid from 'informix' . systables where 'informix' " \
    ". systables . tabname = ? and 'informix' . systables . owner = ? )"
// The constraint gives the key its name and the index its columns, joined through idxname. The
// markers are the table name, then the owner.
#define INF_PRIMARY_KEY_FROM                                                                                 \
    " FROM 'informix' . sysconstraints scon , 'informix' . sysindexes si WHERE scon . constrtype = 'P' AND " \
    "scon . tabid = ( SELECT stab . tabid FROM 'informix' . systables stab WHERE stab . tabname = ? AND stab " \
    ". owner = ? ) AND si . idxname = scon . idxname"
// sref is the table the key points at, found through the constraint's row in sysreferences; the
// two markers name the table that holds the key.
#define INF_FOREIGN_KEY_FROM                                                                                   \
    " FROM 'informix' . sysconstraints scon , 'informix' . sysindexes si , 'informix' . systables sref WHERE " \
    "scon . constrtype = 'R' AND scon . tabid = ( SELECT stab . tabid FROM 'informix' . systables stab WHERE " \
    "stab . tabname = ? AND stab . owner = ? ) AND si . idxname = scon . idxname AND sref . tabid = ( SELECT " \
    "'informix' . sysreferences . ptabid from 'informix' . sysreferences WHERE 'informix' . sysreferences . "  \
    "constrid = scon . constrid )"

// Name, type and clustered flag come before the parts, the order in which inf_list_indexes binds
// its outputs. The one marker is the table's number.
constexpr char kIndexesOnline[] = " select idxname , idxtype , clustered ," INF_PARTS_1_8 INF_PARTS_9_16
                                  " from 'informix' . sysindexes where tabid = ?";
constexpr char kIndexesSe[] =
    " select idxname , idxtype , clustered ," INF_PARTS_1_8 " from 'informix' . sysindexes where tabid = ?";
// Selects the table's number as well, because the key columns' names are looked up by it
// afterwards.
constexpr char kUniqueKeyOnline[] =
    " select tabid , idxname , idxtype ," INF_PARTS_1_8 INF_PARTS_9_16 INF_TABLE_OF_NAME_AND_OWNER;
constexpr char kUniqueKeySe[] = " select tabid , idxname , idxtype ," INF_PARTS_1_8 INF_TABLE_OF_NAME_AND_OWNER;
constexpr char kPrimaryKeyOnline[] =
    " select scon . constrname ," INF_SI_PARTS_1_8 INF_SI_PARTS_9_16 INF_PRIMARY_KEY_FROM;
constexpr char kPrimaryKeySe[] = " select scon . constrname ," INF_SI_PARTS_1_8 INF_PRIMARY_KEY_FROM;
// The owner and name selected here are the referenced table's, not those of the table asked about.
constexpr char kForeignKeysOnline[] =
    " SELECT scon . constrname , sref . owner , sref . tabname ," INF_SI_PARTS_1_8 INF_SI_PARTS_9_16
        INF_FOREIGN_KEY_FROM;
constexpr char kForeignKeysSe[] =
    " SELECT scon . constrname , sref . owner , sref . tabname ," INF_SI_PARTS_1_8 INF_FOREIGN_KEY_FROM;
// The markers are in the reverse order of the other selects: owner first, then table name.
constexpr char kReferencedTableId[] =
    " select prim . tabid FROM 'informix' . systables prim WHERE prim . owner = ? AND prim . tabname = ?";
constexpr char kReferencingConstraints[] = " SELECT r . constrid FROM 'informix' . sysreferences r WHERE r . ptabid = ?";
// Run once for each constraint number the previous select returns; the inner select turns the
// constraint into the table that holds it.
constexpr char kReferencingTable[] =
    " select f . owner , f . tabname , f . ncols , f . tabtype , f . tabid FROM 'informix' . systables f WHERE f . "
    "tabid = ( SELECT scon . tabid FROM 'informix' . sysconstraints scon WHERE scon . constrid = ? )";

#undef INF_PARTS_1_8
#undef INF_PARTS_9_16
#undef INF_SI_PARTS_1_8
#undef INF_SI_PARTS_9_16
#undef INF_TABLE_OF_NAME_AND_OWNER
#undef INF_PRIMARY_KEY_FROM
#undef INF_FOREIGN_KEY_FROM

// Key column names are fetched as 18 characters and the NUL.
constexpr uint16_t kKeyNameSize = 19;
constexpr char kKeyColumnStatement[] = "ukcol_id";
constexpr char kKeyColumnCursor[] = "ukcol_cursor";

// Reads through the connection pointer without a test, so each routine checks inf_connection
// before calling this or part_count.
bool online(const DriverContext* ctx) { return inf_connection(ctx)->online != 0; }
int part_count(const DriverContext* ctx) { return online(ctx) ? INF_ONLINE_INDEX_PARTS : INF_SE_INDEX_PARTS; }

// Adds one output for each part, so it comes after the other columns are bound. A count that
// differs from the select's parts would leave columns and variables unmatched.
void bind_parts(InfHostVariables& output, int16_t* parts, int count) {
    for (int i = 0; i < count; ++i) output.short_out(&parts[i]);
}

bool is_flag(const char (&field)[2], const char* flag) { return inf_fetched_text(field) == flag; }

// The key-column select of a unique key: the names of its columns by number.
std::string key_column_select(int32_t table_id, const uint16_t* columns, uint16_t count) {
    std::string sql = "select colname from 'informix'.syscolumns  where tabid = ";
    sql += std::to_string(static_cast<uint32_t>(table_id));
    sql += " and (";
    for (uint16_t i = 0; i < count; ++i) {
        if (i > 0) sql += " or";
        sql += " colno = ";
        sql += std::to_string(columns[i]);
    }
    sql += ")";
    return sql;
}

// The names of the key columns packed one after another, each ended by a
// NUL and the list by one more; null when none came back.
char* key_column_names(DriverContext* ctx, int32_t table_id, const uint16_t* columns, uint16_t count) {
    // Only the characters of the names are copied in below, so the NULs between and after them
    // have to be there already as zero bytes of the new record.
    auto* block = static_cast<char*>(inf_new_record(ctx, KEY_NAMES_BLOCK_SIZE));
    if (!block) return nullptr;
    const std::string sql = key_column_select(table_id, columns, count);
    char name[kKeyNameSize] = {};
    InfHostVariables output;
    output.text_out(name, sizeof name);
    std::size_t used = 0;
    inf_read_cursor({kKeyColumnCursor, sql.c_str(), kKeyColumnStatement}, nullptr, output, [&] {
        const std::string_view text = inf_fetched_text(name);
        // The 2 stands for the NUL of this name and the one that ends the list. A name that does
        // not fit ends the read, and the names before it are kept.
        if (used + text.size() + 2 > KEY_NAMES_BLOCK_SIZE) return false;
        std::memcpy(block + used, text.data(), text.size());
        // Steps over the name and its NUL: "id" and "code" move it from 0 to 3 and then to 8,
        // where the closing NUL lies.
        used += text.size() + 1;
        return true;
    });
    // Names read before an error are dropped with the block, so the host never gets a list cut
    // short by a failure.
    if (used > 0 && esql_sqlca.sqlcode >= 0) return block;
    host_mem_free(ctx->pool, block);
    return nullptr;
}

// Room for the larger number of parts. On SE only the first 8 are bound, and the rest keep the
// zeros the rows start with.
struct KeyParts {
    int16_t parts[INF_ONLINE_INDEX_PARTS];
};

}  // namespace

// Lists the indexes of the table whose record the host passes in first_arg. Without a connection
// or a record the result stays 0.
void inf_list_indexes(DriverContext* ctx) {
    ctx->result = 0;
    auto* table = ptr_from_u32<TableEntry>(ctx->first_arg);
    if (!inf_connection(ctx) || !table) return;
    // The owner kept for the request becomes this table's owner.
    drv_replace_request_owner(ctx, table->owner);
    int32_t table_id = table->table_id;
    // One buffer that each fetch overwrites, so the callback has to copy out whatever the index
    // record keeps.
    struct {
        char name[CATALOG_NAME_SIZE];
        char type[2];
        char clustered[2];
        KeyParts key;
    } row{};
    const int parts = part_count(ctx);
    InfHostVariables input, output;
    input.long_in(&table_id);
    output.text_out(row.name, sizeof row.name);
    output.text_out(row.type, sizeof row.type);
    output.text_out(row.clustered, sizeof row.clustered);
    bind_parts(output, row.key.parts, parts);
    // Cursor name and select change together with the flag, matching the number of parts bound
    // above.
    HostList* list = inf_read_list(
        ctx, {online(ctx) ? "idxonlcursor" : "idxsecursor", online(ctx) ? kIndexesOnline : kIndexesSe}, &input, output,
        [&](HostList** indexes) {
            auto* index = inf_new_record<IndexEntry>(ctx);
            if (index) {
                index->ascending = 1;
                drv_copy_bounded(index->name, sizeof index->name, inf_fetched_text(row.name));
                // Type "U" gives 1, any other type 0; the clustered flag is compared with "C" in
                // the same way.
                index->is_unique = is_flag(row.type, "U") ? 1 : 0;
                index->is_clustered = is_flag(row.clustered, "C") ? 1 : 0;
                // Turns the bound parts into the record's column numbers; the count passed limits
                // it to the parts this server has.
                index->column_count = drv_key_columns(row.key.parts, parts, index->columns);
            }
            // A record that could not be allocated also passes through here, so the list call and
            // inf_added decide how the read goes on.
            return inf_added(inf_list_add(ctx, indexes, index));
        },
        drv_list_free);
    ctx->result = u32_from_ptr(list);
    inf_end_catalog_read(ctx);
}

// Answers the column names of one unique index of the table, found in two reads: first the index
// and its parts, then the names of those columns. The result stays 0 when there is no index or no
// key column.
void inf_unique_keys(DriverContext* ctx) {
    ctx->result = 0;
    if (!inf_connection(ctx)) return;
    struct UniqueKeyRow {
        int32_t table_id;
        char name[CATALOG_NAME_SIZE];
        char type[2];
        KeyParts key;
    } row{}, taken{};
    const int parts = part_count(ctx);
    InfHostVariables input, output;
    input.text_in(ctx->text);
    input.text_in(ctx->owner);
    output.long_out(&row.table_id);
    output.text_out(row.name, sizeof row.name);
    output.text_out(row.type, sizeof row.type);
    bind_parts(output, row.key.parts, parts);
    // The first unique index, or the last index read when none is unique.
    const int rows = inf_read_cursor({online(ctx) ? "ukonlcursor" : "uksecursor",
                                      online(ctx) ? kUniqueKeyOnline : kUniqueKeySe},
                                     &input, output, [&] {
                                         // Copied before the test, so the row that stops the read
                                         // is the one kept: with types D, U, D the second row is
                                         // taken and the third is never looked at.
                                         taken = row;
                                         return !is_flag(row.type, "U");
                                     });
    // Both are needed: without a row taken is still all zeros, and after an error the rows read so
    // far are not used.
    if (rows > 0 && esql_sqlca.sqlcode >= 0) {
        uint16_t columns[KEY_COLUMN_SLOTS] = {};
        const uint16_t count = drv_key_columns(taken.key.parts, parts, columns);
        // The name look-up needs at least one column number for its condition.
        if (count > 0) ctx->result = u32_from_ptr(key_column_names(ctx, taken.table_id, columns, count));
    }
    inf_end_catalog_read(ctx);
}

// Answers a single key record, as a table has at most one primary key. A table without one, or a
// failed read, leaves the result at 0.
void inf_primary_key_columns(DriverContext* ctx) {
    ctx->result = 0;
    if (!inf_connection(ctx)) return;
    const char* owner = inf_request_owner(ctx);
    char name[CATALOG_NAME_SIZE] = {};
    KeyParts key{};
    const int parts = part_count(ctx);
    InfHostVariables input, output;
    // Table name before owner, the order of the markers in the select.
    input.text_in(ctx->text);
    input.text_in(owner);
    output.text_out(name, sizeof name);
    bind_parts(output, key.parts, parts);
    if (inf_select_row(online(ctx) ? kPrimaryKeyOnline : kPrimaryKeySe, &input, output)) {
        if (auto* entry = inf_new_record<KeyEntry>(ctx)) {
            drv_copy_bounded(entry->key_owner, sizeof entry->key_owner, drv_or_empty(owner));
            // The host's own table handle is passed back unchanged in the record.
            entry->table = ptr_from_u32<void>(ctx->first_arg);
            drv_copy_bounded(entry->name, sizeof entry->name, inf_fetched_text(name));
            entry->column_count = drv_key_columns(key.parts, parts, entry->columns);
            ctx->result = u32_from_ptr(entry);
        }
    }
    inf_end_catalog_read(ctx);
}

// Builds a list with one record for each foreign key of the table, holding the key's columns and
// the table it points at.
void inf_foreign_keys(DriverContext* ctx) {
    ctx->result = 0;
    if (!inf_connection(ctx)) return;
    const char* owner = inf_request_owner(ctx);
    // owner and table belong to the referenced table here; the owner of the table asked about is
    // the local variable above.
    struct {
        char name[CATALOG_NAME_SIZE];
        char owner[CATALOG_NAME_SIZE];
        char table[CATALOG_NAME_SIZE];
        KeyParts key;
    } row{};
    const int parts = part_count(ctx);
    InfHostVariables input, output;
    input.text_in(ctx->text);
    input.text_in(owner);
    output.text_out(row.name, sizeof row.name);
    // The referenced owner comes before the referenced table name in the select, and so in the
    // bindings.
    output.text_out(row.owner, sizeof row.owner);
    output.text_out(row.table, sizeof row.table);
    bind_parts(output, row.key.parts, parts);
    HostList* list = inf_read_list(
        ctx, {online(ctx) ? "sonfkret" : "ssefkret", online(ctx) ? kForeignKeysOnline : kForeignKeysSe}, &input,
        output,
        [&](HostList** keys) {
            auto* key = inf_new_record<ForeignKeyEntry>(ctx);
            if (key) {
                key->table = ptr_from_u32<void>(ctx->first_arg);
                // The owner from the request goes into the key's own owner field; the fetched one
                // goes into referenced_owner below.
                drv_copy_bounded(key->owner, sizeof key->owner, drv_or_empty(owner));
                drv_copy_bounded(key->name, sizeof key->name, inf_fetched_text(row.name));
                drv_copy_bounded(key->referenced_owner, sizeof key->referenced_owner, inf_fetched_text(row.owner));
                drv_copy_bounded(key->referenced_table, sizeof key->referenced_table, inf_fetched_text(row.table));
                key->column_count = drv_key_columns(row.key.parts, parts, key->columns);
            }
            return inf_added(inf_list_add(ctx, keys, key));
        },
        drv_list_free);
    ctx->result = u32_from_ptr(list);
    inf_end_catalog_read(ctx);
}

// Works in three steps: the table's number from its owner and name, the constraints that reference
// this number, and for each of them the table it belongs to.
void inf_referencing_keys(DriverContext* ctx) {
    ctx->result = 0;
    if (!inf_connection(ctx)) return;
    int32_t table_id = 0;
    {
        InfHostVariables input, output;
        // Owner first, unlike the other routines, because this select has its markers the other
        // way round.
        input.text_in(inf_request_owner(ctx));
        input.text_in(ctx->text);
        output.long_out(&table_id);
        // A table that is not found has no referencing tables.
        if (!inf_select_row(kReferencedTableId, &input, output)) return inf_end_catalog_read(ctx);
    }
    // The link between the two reads: the cursor fetches into it, and the look-up inside the
    // callback takes it as input.
    int32_t constraint_id = 0;
    InfHostVariables input, output;
    input.long_in(&table_id);
    output.long_out(&constraint_id);
    // A failing look-up of a referencing table ends the reads, and keeps
    // what was read unless it failed with an error.
    HostList* list = inf_read_list(
        ctx, {"primkyrefcursor", kReferencingConstraints}, &input, output,
        [&](HostList** tables) {
            // New for every constraint, so nothing of the previous table remains in it. A table
            // with two foreign keys to this one is looked up twice.
            InfTableRow row{};
            InfHostVariables look_up_input, look_up_output;
            look_up_input.long_in(&constraint_id);
            row.bind(look_up_output);
            // This select runs while the constraint cursor is still open and sets the same
            // esql_sqlca as the cursor does.
            if (!inf_select_row(kReferencingTable, &look_up_input, look_up_output)) return InfRowStep::stop;
            return inf_added(inf_add_table_entry(ctx, tables, row));
        },
        drv_table_list_free);
    ctx->result = u32_from_ptr(list);
    inf_end_catalog_read(ctx);
}
