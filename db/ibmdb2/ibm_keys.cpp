// Indexes, unique, primary and foreign keys of a table and the tables whose
// foreign keys reference it, in the three catalog dialects: the DB2/2
// family keeps a key's columns as one text of names, DB2/MVS and SQL/DS
// give one row per key column (SQL/DS indexes: one word per column).
// DB2/400 has no index or key dialect and answers those commands empty.
#include "db/ibmdb2/ibm_keys.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "db/common/drv_keys.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/ibmdb2/ibm_catalog.h"

namespace {

constexpr std::size_t kColumnNamesSize = 322;
constexpr std::size_t kColumnNumbersSize = 34;
// The SQL/DS column-numbers value: the count word, then one word a column.
constexpr int kSqldsKeyColumns = kColumnNumbersSize / 2 - 1;
constexpr std::size_t kSqldsNameRoom = 130;
constexpr uint16_t kColumnNumberSection = 18;

// ---- The statements ----

enum class Dialect { db2, mvs, sqlds, db400 };

Dialect dialect_of(uint16_t platform) {
    switch (platform) {
        case IBM_PLATFORM_DB2_MVS: return Dialect::mvs;
        case IBM_PLATFORM_SQLDS: return Dialect::sqlds;
        case IBM_PLATFORM_DB2_400: return Dialect::db400;
        default: return Dialect::db2;
    }
}

// A query in one dialect; no text: the dialect runs none.
struct Statement {
    uint16_t section;
    const char* text;
};

struct QueryTexts {
    Statement db2, mvs, sqlds, db400;
    const Statement& of(Dialect dialect) const {
        switch (dialect) {
            case Dialect::mvs: return mvs;
            case Dialect::sqlds: return sqlds;
            case Dialect::db400: return db400;
            default: return db2;
        }
    }
};

constexpr char kIndexesDb2[] =
    "SELECT NAME, UNIQUERULE, COLNAMES, COLCOUNT FROM %s.SYSINDEXES WHERE TBCREATOR = ?  AND TBNAME = ? ";
constexpr char kIndexesMvs[] =
    "SELECT NAME, UNIQUERULE, COLCOUNT, CLUSTERING, COLNAME, COLNO, ORDERING, COLSEQ FROM %s.SYSINDEXES, "
    "%s.SYSKEYS WHERE TBCREATOR = ?  AND TBNAME = ? AND NAME = IXNAME AND CREATOR = IXCREATOR   ORDER BY NAME, "
    "COLSEQ ";
constexpr char kIndexesSqlds[] =
    "SELECT INAME, INDEXTYPE, COLNUMBERS, CLUSTER, COLNAMES FROM %s.SYSINDEXES WHERE CREATOR = ?  AND TNAME = ? ";
constexpr char kUniqueKeyDb2[] =
    "SELECT NAME, UNIQUERULE, COLNAMES, COLCOUNT FROM %s.SYSINDEXES WHERE TBCREATOR = ?  AND TBNAME = ? AND "
    "(UNIQUERULE = 'U' OR  UNIQUERULE = 'P') ORDER BY UNIQUERULE";
constexpr char kUniqueKeyMvs[] =
    "SELECT NAME, UNIQUERULE, COLCOUNT, COLNAME, COLSEQ FROM %s.SYSINDEXES, %s.SYSKEYS WHERE TBCREATOR = ?  AND "
    "TBNAME = ? AND (UNIQUERULE = 'U' OR  UNIQUERULE = 'P')  AND  NAME = IXNAME AND CREATOR = IXCREATOR   ORDER BY "
    "UNIQUERULE, NAME, COLSEQ ";
constexpr char kUniqueKeySqlds[] =
    "SELECT INAME, INDEXTYPE, COLNUMBERS, COLNAMES FROM %s.SYSINDEXES WHERE CREATOR = ?  AND TNAME = ? AND  "
    "INDEXTYPE = 'U' ";
constexpr char kColumnExistsDb2[] =
    "SELECT NAME FROM %s.SYSCOLUMNS WHERE  NAME = ?  AND TBCREATOR = ?  AND TBNAME = ? ";
constexpr char kColumnExistsSqlds[] =
    "SELECT CNAME FROM %s.SYSCOLUMNS WHERE  CNAME = ?  AND  CREATOR = ?  AND TNAME = ? ";
constexpr char kForeignKeysDb2[] =
    "SELECT  RELNAME,  REFTBCREATOR, REFTBNAME, COLCOUNT, FKCOLNAMES, DELETERULE, UPDATERULE FROM %s.SYSRELS  "
    "WHERE CREATOR = ? AND TBNAME  = ? ";
constexpr char kForeignKeysMvs[] =
    "SELECT  REL.RELNAME,  REFTBCREATOR, REFTBNAME, COLCOUNT, DELETERULE, COLNO, COLSEQ FROM %s.SYSRELS REL, "
    "%s.SYSFOREIGNKEYS FK WHERE  REL.CREATOR = ? AND  REL.TBNAME  = ? AND REL.RELNAME = FK.RELNAME AND "
    "REL.CREATOR = FK.CREATOR  AND REL.TBNAME  = FK.TBNAME  ORDER BY REL.RELNAME, FK.COLSEQ";
constexpr char kForeignKeysSqlds[] =
    "SELECT  KEY.KEYNAME,  KEY.REFTCREATOR, KEY.REFTNAME, KEY.KEYCOLS, KEY.DELETERULE, COL.TABLEORD, COL.KEYORD "
    "FROM %s.SYSKEYS KEY, %s.SYSKEYCOLS COL WHERE  KEY.TCREATOR = ? AND  KEY.TNAME  = ? AND KEY.KEYTYPE = 'F'  "
    "AND  KEY.STATUS = 'A' AND KEY.KEYNAME = COL.KEYNAME AND KEY.TCREATOR = COL.TCREATOR  AND KEY.TNAME  = "
    "COL.TNAME  ORDER BY KEY.KEYNAME, COL.KEYORD";
constexpr char kReferencingDb2[] =
    "SELECT DISTINCT REL.CREATOR, REL.TBNAME, TAB.COLCOUNT, TAB.TYPE FROM %s.SYSRELS REL,  %s.SYSTABLES TAB WHERE "
    "REL.REFTBCREATOR = ?  AND REL.REFTBNAME = ?  AND REL.CREATOR = TAB.CREATOR AND REL.TBNAME  = TAB.NAME ";
constexpr char kReferencingSqlds[] =
    "SELECT K.TCREATOR, K.TNAME, CAT.NCOLS, CAT.TABLETYPE FROM %s.SYSKEYS K,  %s.SYSCATALOG CAT WHERE K.KEYTYPE = "
    "'F'  AND K.REFTCREATOR = ?  AND K.REFTNAME = ?  AND K.STATUS = 'A'  AND K.CREATOR = CAT.CREATOR AND K.TNAME = "
    "CAT.TNAME ";
constexpr char kPrimaryKeyDb2[] =
    "SELECT NAME, COLNAMES, COLCOUNT FROM %s.SYSINDEXES WHERE UNIQUERULE = 'P' AND TBCREATOR = ?  AND  TBNAME = ? ";
constexpr char kPrimaryKeyMvs[] =
    "SELECT NAME, COLCOUNT, COLNO, COLSEQ FROM %s.SYSINDEXES, %s.SYSKEYS WHERE UNIQUERULE = 'P' AND TBCREATOR = ?  "
    "AND TBNAME = ? AND NAME = IXNAME AND CREATOR = IXCREATOR   ORDER BY COLSEQ ";
constexpr char kPrimaryKeySqlds[] =
    "SELECT  KEY.KEYNAME,  KEY.KEYCOLS, COL.TABLEORD, COL.KEYORD FROM %s.SYSKEYS KEY, %s.SYSKEYCOLS COL WHERE "
    "KEY.KEYTYPE = 'P'  AND KEY.STATUS = 'A' AND KEY.TCREATOR = ? AND  KEY.TNAME  = ? AND KEY.KEYNAME = COL.KEYNAME "
    "AND KEY.TCREATOR = COL.TCREATOR  AND KEY.TNAME  = COL.TNAME  ORDER BY COL.KEYORD";
constexpr char kColumnNumber[] = "SELECT COLNO FROM %s.SYSCOLUMNS WHERE  NAME = ?  AND TBCREATOR = ?  AND TBNAME = ? ";

constexpr QueryTexts kIndexes{{5, kIndexesDb2}, {6, kIndexesMvs}, {7, kIndexesSqlds}, {0, nullptr}};
constexpr QueryTexts kUniqueKey{{8, kUniqueKeyDb2}, {9, kUniqueKeyMvs}, {10, kUniqueKeySqlds}, {0, nullptr}};
constexpr QueryTexts kColumnExists{
    {11, kColumnExistsDb2}, {11, kColumnExistsDb2}, {11, kColumnExistsSqlds}, {11, kColumnExistsDb2}};
constexpr QueryTexts kForeignKeys{{12, kForeignKeysDb2}, {13, kForeignKeysMvs}, {13, kForeignKeysSqlds}, {0, nullptr}};
constexpr QueryTexts kReferencing{
    {14, kReferencingDb2}, {14, kReferencingDb2}, {14, kReferencingSqlds}, {14, kReferencingDb2}};
constexpr QueryTexts kPrimaryKey{{15, kPrimaryKeyDb2}, {16, kPrimaryKeyMvs}, {16, kPrimaryKeySqlds}, {0, nullptr}};

// ---- The row buffers: one copy for every task, as the client binds them ----

struct KeyRow {
    char name[IBM_NAME_SIZE];
    char rule[2];
    char column_names[kColumnNamesSize];
    char column_numbers[kColumnNumbersSize];
    int16_t count;
    char column_name[IBM_NAME_SIZE];
    int16_t column_number;
    int16_t sequence;
    char clustering[2];
    char ordering[2];
    char referenced_creator[IBM_CREATOR_SIZE];
    char referenced_table[IBM_NAME_SIZE];
    char delete_rule;
    char update_rule;
};

KeyRow g_row;

IbmCatalogNames& names() { return ibm_catalog_names(); }

// A fetched text up to its NUL or the end of its buffer, trailing blanks
// dropped.
template <std::size_t N>
std::string_view fetched(const char (&field)[N]) {
    return drv_trim_trailing_blanks(std::string_view(field, strnlen(field, N)));
}

template <std::size_t N>
std::string_view text_of(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

template <std::size_t N>
bool is_flag(const char (&field)[N], char flag) {
    return field[0] == flag;
}

// The creator of the foreign- and primary-key commands: the owner, or the
// login's user id without one.
const char* owner_or_user(const DriverContext* ctx) {
    return ctx->owner && ctx->owner[0] ? ctx->owner : ctx->user_id;
}

// The dialect's statement read with the creator and the table as its
// markers; `row` after each row, false ending the reads.  *end_of_reads:
// the SQLCODE that ended them (100 at the end of the rows).
int read_rows(DriverContext* ctx, const Statement& statement, const IbmCatalogVariables& output,
              const std::function<bool()>& row, int32_t* end_of_reads = nullptr) {
    const std::string text = ibm_catalog_text(ctx, statement.text);
    const IbmCatalogVariables input = ibm_creator_and_table_input();
    return ibm_read_catalog(ctx, {statement.section, text.c_str(), &input, &output}, row, nullptr, end_of_reads);
}

// The start of a command on the table named by DriverContext.text: return
// code and result cleared, the creator and table in their buffers.  The
// connection's dialect, or nothing when the command runs no query: no
// connection, a name too long for its buffer, or DB2/400 for the commands
// it has no dialect for.
std::optional<Dialect> start_command(DriverContext* ctx, const char* creator, bool runs_on_db400) {
    ctx->return_code = 0;
    ctx->result = 0;
    const IbmConnection* conn = ibm_connection(ctx);
    if (!conn) return std::nullopt;
    const Dialect dialect = dialect_of(conn->platform);
    if ((dialect == Dialect::db400 && !runs_on_db400) || !ibm_catalog_table_names(ctx, creator, ctx->text))
        return std::nullopt;
    return dialect;
}

// ---- Records ----

// The list as the result when it holds entries, else destroyed.
uint32_t list_result(DriverContext* ctx, HostList* list, void (*free_list)(HostPool*, HostList*) = drv_list_free) {
    if (!list) return 0;
    if (host_list_count(list) > 0) return u32_from_ptr(list);
    free_list(ctx->pool, list);
    return 0;
}

// Stores a key column number at `position`; false when the record has no
// slot for it.  `columns` lies in a packed host record: stored byte-wise.
bool store_column(uint16_t* columns, uint16_t position, int16_t number) {
    if (position >= KEY_COLUMN_SLOTS) return false;
    const auto column = static_cast<uint16_t>(number);
    std::memcpy(columns + position, &column, sizeof column);
    return true;
}

// Key rows that come one per key column, ordered by key name: each name
// starts a new entry, each row adds one column to it.  An entry whose
// columns would not fit the record's slots is dropped.
template <class Entry>
class GroupedKeys {
public:
    GroupedKeys(DriverContext* ctx, HostList* list) : ctx_(ctx), list_(list) {}
    GroupedKeys(const GroupedKeys&) = delete;
    GroupedKeys& operator=(const GroupedKeys&) = delete;
    ~GroupedKeys() { drop(); }

    // The entry of the row's key name: the current one, or a new one after
    // the current is handed to the list.  Null without memory.
    Entry* entry_for(std::string_view name, bool* started) {
        *started = !entry_ || name != name_;
        if (!*started) return entry_;
        if (!finish()) return nullptr;
        entry_ = ibm_new_record<Entry>(ctx_);
        name_ = name;
        used_ = 0;
        too_long_ = false;
        if (entry_) drv_copy_bounded(entry_->name, sizeof entry_->name, name);
        return entry_;
    }
    void add_column(int16_t number) {
        if (!store_column(entry_->columns, used_, number)) too_long_ = true;
        else ++used_;
    }
    // A key whose row count is more than the record holds.
    void refuse() { too_long_ = true; }
    // The current entry into the list when it has columns and fits, else
    // freed; false when the list had no room.
    bool finish() {
        if (!entry_) return true;
        Entry* entry = entry_;
        entry_ = nullptr;
        if (used_ == 0 || too_long_) {
            host_mem_free(ctx_->pool, entry);
            return true;
        }
        if (!ibm_append_record(ctx_, list_, entry, nullptr)) return false;
        appended_ = true;
        return true;
    }
    // The current entry freed.
    void drop() {
        if (entry_) host_mem_free(ctx_->pool, entry_);
        entry_ = nullptr;
    }
    bool appended() const { return appended_; }

private:
    DriverContext* ctx_;
    HostList* list_;
    Entry* entry_ = nullptr;
    std::string name_;
    uint16_t used_ = 0;
    bool too_long_ = false;
    bool appended_ = false;
};

// The names of a key's column text, one at a time: a name ends at one of
// `ends`; the characters of `skipped` before a name are passed over.
class KeyNames {
public:
    KeyNames(std::string_view text, const char* ends, const char* skipped)
        : rest_(text), ends_(ends), skipped_(skipped) {
        skip();
    }
    // The next name; false at the end of the text.
    bool next(std::string_view* name) {
        const std::size_t end = std::min(rest_.find_first_of(ends_), rest_.size());
        *name = rest_.substr(0, end);
        rest_.remove_prefix(std::min(end + 1, rest_.size()));
        skip();
        return !name->empty();
    }

private:
    void skip() { rest_.remove_prefix(std::min(rest_.find_first_not_of(skipped_), rest_.size())); }

    std::string_view rest_;
    const char* ends_;
    const char* skipped_;
};

// The key column names packed into a block, each ended by a NUL and the
// whole by one more; a name that would not leave room for the last NUL is
// refused.
class NameBlock {
public:
    NameBlock(char* block, std::size_t size) : block_(block), size_(size) {}
    bool add(std::string_view name) {
        if (used_ + name.size() + 2 > size_) return false;
        std::memcpy(block_ + used_, name.data(), name.size());
        used_ += name.size() + 1;
        return true;
    }

private:
    char* block_;
    std::size_t size_;
    std::size_t used_ = 0;
};

// The SQL/DS column-numbers value as its words: the count, then the column
// numbers, negative for a descending column.  False when the count is
// outside what the value can hold.
bool sqlds_column_numbers(int16_t* count, int16_t (&numbers)[kSqldsKeyColumns]) {
    std::memcpy(count, g_row.column_numbers, sizeof *count);
    std::memcpy(numbers, g_row.column_numbers + sizeof *count, sizeof numbers);
    return *count >= 0 && *count <= kSqldsKeyColumns;
}

// The number of a column of the current table from SYSCOLUMNS: COLNO + 1,
// or 0 when there is none.
uint16_t queried_column_number(DriverContext* ctx) {
    const std::string text = ibm_catalog_text(ctx, kColumnNumber);
    IbmCatalogVariables input, output;
    input.text(names().column);
    input.text(names().creator);
    input.text(names().table);
    int16_t number = 0;
    output.small(&number);
    const bool found = ibm_read_catalog(ctx, {kColumnNumberSection, text.c_str(), &input, &output}, [] {
                           return false;
                       }) > 0;
    return found ? static_cast<uint16_t>(number + 1) : 0;
}

// The number of the named column: from the cache when it holds the name,
// else from SYSCOLUMNS.  The name comes from the catalog and is looked up
// as it is spelt there, never upper-cased.
uint16_t column_number(DriverContext* ctx, const IbmColumnCache* cache, std::string_view name) {
    if (name.size() >= sizeof names().column) return 0;
    drv_copy_bounded(names().column, sizeof names().column, name);
    const uint16_t cached = cache ? ibm_cached_column_number(*cache, names().column) : 0;
    return cached ? cached : queried_column_number(ctx);
}

bool cache_flag(const DriverContext* ctx) { return ibm_cache_holds(ctx, names().creator, names().table); }

// ---- Indexes ----

void start_index(IndexEntry* index, TableEntry* table, std::string_view name) {
    index->is_primary_key = 'N';
    drv_copy_bounded(index->name, sizeof index->name, name);
    index->table = table;
}

// The DB2/2 family's key columns into the record through their names; false
// when not all of the row's count resolve.
bool resolve_key_columns(DriverContext* ctx, uint16_t* columns, bool use_cache) {
    uint16_t numbers[KEY_COLUMN_SLOTS] = {};
    if (g_row.count < 0 ||
        ibm_resolve_column_numbers(ctx, g_row.column_names, static_cast<uint16_t>(g_row.count), numbers,
                                   use_cache) != g_row.count)
        return false;
    std::memcpy(columns, numbers, sizeof numbers);
    return true;
}

bool list_indexes_db2(DriverContext* ctx, HostList* list, TableEntry* table) {
    const bool use_cache = cache_flag(ctx);
    IbmCatalogVariables output;
    output.text(g_row.name);
    output.text(g_row.rule);
    output.text(g_row.column_names);
    output.small(&g_row.count);
    bool appended = false;
    read_rows(ctx, kIndexes.db2, output, [&] {
        auto* index = ibm_new_record<IndexEntry>(ctx);
        if (!index) return false;
        start_index(index, table, fetched(g_row.name));
        if (is_flag(g_row.rule, 'U')) index->is_unique = 1;
        if (is_flag(g_row.rule, 'P')) {
            index->is_unique = 1;
            index->is_primary_key = 'Y';
            index->is_constraint = 1;
        }
        index->ascending = g_row.column_names[0] == '-' ? 0 : 1;
        // An index whose names do not all resolve ends the listing.
        if (!resolve_key_columns(ctx, index->columns, use_cache)) {
            host_mem_free(ctx->pool, index);
            return false;
        }
        index->column_count = static_cast<uint16_t>(g_row.count);
        if (!ibm_append_record(ctx, list, index, nullptr)) return false;
        appended = true;
        return true;
    });
    return appended;
}

void start_mvs_index(IndexEntry* index, TableEntry* table) {
    start_index(index, table, fetched(g_row.name));
    const char rule = g_row.rule[0];
    index->is_unique = rule == 'U' || rule == 'C' || rule == 'P' ? 1 : 0;
    if (rule == 'C' || rule == 'P') index->is_constraint = 1;
    if (rule == 'P') index->is_primary_key = 'Y';
    index->is_clustered = is_flag(g_row.clustering, 'Y') ? 1 : 0;
    index->column_count = static_cast<uint16_t>(g_row.count);
    index->ascending = is_flag(g_row.ordering, 'A') ? 1 : 0;
}

bool fits_the_slots(int16_t count) { return count >= 0 && count <= static_cast<int16_t>(KEY_COLUMN_SLOTS); }

// The rows of a dialect that gives one row per key column, grouped by key
// name: `start` fills each new entry from its first row.  The pending key
// is appended when the rows ran to their end; an error, or the memory
// running out, leaves it out.  Answers whether an entry was appended.
template <class Entry, class Start>
bool read_grouped(DriverContext* ctx, HostList* list, const Statement& statement, const IbmCatalogVariables& output,
                  Start start) {
    GroupedKeys<Entry> keys(ctx, list);
    int32_t end_of_reads = 0;
    read_rows(
        ctx, statement, output,
        [&] {
            bool started = false;
            Entry* key = keys.entry_for(fetched(g_row.name), &started);
            if (!key) return false;
            if (started) {
                start(key);
                if (!fits_the_slots(g_row.count)) keys.refuse();
            }
            keys.add_column(g_row.column_number);
            return true;
        },
        &end_of_reads);
    if (end_of_reads == 100) keys.finish();
    return keys.appended();
}

bool list_indexes_mvs(DriverContext* ctx, HostList* list, TableEntry* table) {
    IbmCatalogVariables output;
    output.text(g_row.name);
    output.text(g_row.rule);
    output.small(&g_row.count);
    output.text(g_row.clustering);
    output.text(g_row.column_name);
    output.small(&g_row.column_number);
    output.text(g_row.ordering);
    output.small(&g_row.sequence);
    return read_grouped<IndexEntry>(ctx, list, kIndexes.mvs, output,
                                    [table](IndexEntry* index) { start_mvs_index(index, table); });
}

bool list_indexes_sqlds(DriverContext* ctx, HostList* list, TableEntry* table) {
    IbmCatalogVariables output;
    output.text(g_row.name);
    output.text(g_row.rule);
    output.text(g_row.column_numbers);
    output.text(g_row.clustering);
    output.text(g_row.column_names);
    bool appended = false;
    read_rows(ctx, kIndexes.sqlds, output, [&] {
        int16_t count = 0;
        int16_t numbers[kSqldsKeyColumns] = {};
        // A count the value cannot hold is no index of this table.
        if (!sqlds_column_numbers(&count, numbers)) return true;
        auto* index = ibm_new_record<IndexEntry>(ctx);
        if (!index) return false;
        drv_copy_bounded(index->name, sizeof index->name, fetched(g_row.name));
        index->table = table;
        index->is_unique = is_flag(g_row.rule, 'U') ? 1 : 0;
        index->is_clustered = is_flag(g_row.clustering, 'C') || is_flag(g_row.clustering, 'F') ? 1 : 0;
        index->ascending = numbers[0] >= 0 ? 1 : 0;
        index->column_count = drv_key_columns(numbers, count, index->columns);
        if (!ibm_append_record(ctx, list, index, nullptr)) return false;
        appended = true;
        return true;
    });
    return appended;
}

// ---- Unique key ----

// The DB2/2 family: the first row's column-names text.
bool unique_key_db2(DriverContext* ctx, char* block) {
    IbmCatalogVariables output;
    output.text(g_row.name);
    output.text(g_row.rule);
    output.text(g_row.column_names);
    output.small(&g_row.count);
    if (read_rows(ctx, kUniqueKey.db2, output, [] { return false; }) == 0) return false;
    NameBlock names(block, KEY_NAMES_BLOCK_SIZE);
    KeyNames walk(text_of(g_row.column_names), "+-", "+-");
    std::string_view name;
    for (int16_t i = 0; i < g_row.count && walk.next(&name); ++i)
        if (!names.add(name)) return false;
    return g_row.count >= 1;
}

// DB2/MVS: a row per column of the first key, up to its count.
bool unique_key_mvs(DriverContext* ctx, char* block) {
    IbmCatalogVariables output;
    output.text(g_row.name);
    output.text(g_row.rule);
    output.small(&g_row.count);
    output.text(g_row.column_name);
    output.small(&g_row.sequence);
    NameBlock names(block, KEY_NAMES_BLOCK_SIZE);
    int16_t count = 0;
    int16_t read = 0;
    bool fits = true;
    read_rows(ctx, kUniqueKey.mvs, output, [&] {
        if (read == 0) count = g_row.count;
        ++read;
        fits = names.add(fetched(g_row.column_name));
        return fits && read < count;
    });
    return fits && read > 0;
}

// SQL/DS: the first row, in a block sized by the key's count.
char* unique_key_sqlds(DriverContext* ctx) {
    IbmCatalogVariables output;
    output.text(g_row.name);
    output.text(g_row.rule);
    output.text(g_row.column_numbers);
    output.text(g_row.column_names);
    int16_t count = 0;
    int16_t numbers[kSqldsKeyColumns] = {};
    if (read_rows(ctx, kUniqueKey.sqlds, output, [] { return false; }) == 0 || !sqlds_column_numbers(&count, numbers))
        return nullptr;
    const std::size_t size = static_cast<std::size_t>(count) * kSqldsNameRoom + 1;
    auto* block = static_cast<char*>(ibm_new_record(ctx, size));
    if (!block) return nullptr;
    NameBlock names(block, size);
    KeyNames walk(text_of(g_row.column_names), ", ", "+- ");
    std::string_view name;
    for (int16_t i = 0; i < count && walk.next(&name); ++i) {
        if (!names.add(name)) {
            host_mem_free(ctx->pool, block);
            return nullptr;
        }
    }
    return block;
}

// ---- Foreign keys ----

void start_foreign_key(DriverContext* ctx, ForeignKeyEntry* key) {
    key->delete_restrict = g_row.delete_rule == 'R' ? 1 : 0;
    key->delete_cascade = g_row.delete_rule == 'C' ? 1 : 0;
    key->delete_set_null = g_row.delete_rule == 'N' ? 1 : 0;
    key->table = ptr_from_u32<void>(ctx->first_arg);
    drv_copy_bounded(key->owner, sizeof key->owner, names().creator);
    drv_copy_bounded(key->name, sizeof key->name, fetched(g_row.name));
    drv_copy_bounded(key->referenced_owner, sizeof key->referenced_owner, fetched(g_row.referenced_creator));
    drv_copy_bounded(key->referenced_table, sizeof key->referenced_table, fetched(g_row.referenced_table));
    key->column_count = static_cast<uint16_t>(g_row.count);
}

void foreign_keys_db2(DriverContext* ctx, HostList* list) {
    const bool use_cache = cache_flag(ctx);
    IbmCatalogVariables output;
    output.text(g_row.name);
    output.text(g_row.referenced_creator);
    output.text(g_row.referenced_table);
    output.small(&g_row.count);
    output.text(g_row.column_names);
    output.fixed(&g_row.delete_rule, 1);
    output.fixed(&g_row.update_rule, 1);
    read_rows(ctx, kForeignKeys.db2, output, [&] {
        auto* key = ibm_new_record<ForeignKeyEntry>(ctx);
        if (!key) return false;
        start_foreign_key(ctx, key);
        key->update_restrict = g_row.update_rule == 'R' ? 1 : 0;
        // A key whose names do not all resolve is left out.
        if (!resolve_key_columns(ctx, key->columns, use_cache)) {
            host_mem_free(ctx->pool, key);
            return true;
        }
        return ibm_append_record(ctx, list, key, nullptr);
    });
}

void foreign_keys_by_column(DriverContext* ctx, HostList* list, const Statement& statement) {
    IbmCatalogVariables output;
    output.text(g_row.name);
    output.text(g_row.referenced_creator);
    output.text(g_row.referenced_table);
    output.small(&g_row.count);
    output.fixed(&g_row.delete_rule, 1);
    output.small(&g_row.column_number);
    output.small(&g_row.sequence);
    read_grouped<ForeignKeyEntry>(ctx, list, statement, output,
                                  [ctx](ForeignKeyEntry* key) { start_foreign_key(ctx, key); });
}

// ---- Primary key ----

KeyEntry* start_primary_key(DriverContext* ctx) {
    auto* key = ibm_new_record<KeyEntry>(ctx);
    if (!key) return nullptr;
    drv_copy_bounded(key->key_owner, sizeof key->key_owner, drv_or_empty(ctx->owner));
    key->table = ptr_from_u32<void>(ctx->first_arg);
    drv_copy_bounded(key->name, sizeof key->name, fetched(g_row.name));
    key->column_count = static_cast<uint16_t>(g_row.count);
    return key;
}

KeyEntry* primary_key_db2(DriverContext* ctx) {
    const bool use_cache = cache_flag(ctx);
    IbmCatalogVariables output;
    output.text(g_row.name);
    output.text(g_row.column_names);
    output.small(&g_row.count);
    if (read_rows(ctx, kPrimaryKey.db2, output, [] { return false; }) == 0) return nullptr;
    KeyEntry* key = start_primary_key(ctx);
    if (key && !resolve_key_columns(ctx, key->columns, use_cache)) {
        host_mem_free(ctx->pool, key);
        return nullptr;
    }
    return key;
}

// DB2/MVS and SQL/DS: a row per key column until the key's count.
KeyEntry* primary_key_by_column(DriverContext* ctx, const Statement& statement) {
    IbmCatalogVariables output;
    output.text(g_row.name);
    output.small(&g_row.count);
    output.small(&g_row.column_number);
    output.small(&g_row.sequence);
    KeyEntry* key = nullptr;
    uint16_t used = 0;
    bool fits = true;
    read_rows(ctx, statement, output, [&] {
        if (!key) {
            key = start_primary_key(ctx);
            fits = key && fits_the_slots(g_row.count);
            if (!fits) return false;
        }
        store_column(key->columns, used++, g_row.column_number);
        return used < key->column_count;
    });
    if (key && (!fits || used < key->column_count)) {
        host_mem_free(ctx->pool, key);
        return nullptr;
    }
    return key;
}

}  // namespace

uint16_t ibm_resolve_column_numbers(DriverContext* ctx, const char* column_names, uint16_t count,
                                    uint16_t (&numbers)[KEY_COLUMN_SLOTS], bool use_cache) {
    // A key longer than the records hold is refused whole.
    if (count > KEY_COLUMN_SLOTS) return 0;
    const IbmColumnCache* cache = use_cache ? ibm_column_cache(ctx) : nullptr;
    KeyNames walk(std::string_view(column_names, strnlen(column_names, kColumnNamesSize)), "+- ", "+- ");
    uint16_t resolved = 0;
    std::string_view name;
    while (resolved < count && walk.next(&name)) {
        const uint16_t number = column_number(ctx, cache, name);
        if (number == 0) break;
        numbers[resolved++] = number;
    }
    return resolved;
}

void ibm_list_indexes(DriverContext* ctx) {
    ctx->return_code = 0;
    ctx->result = 0;
    const IbmConnection* conn = ibm_connection(ctx);
    auto* table = ptr_from_u32<TableEntry>(ctx->first_arg);
    if (!conn || !table) return;
    drv_replace_request_owner(ctx, table->owner);
    const Dialect dialect = dialect_of(conn->platform);
    if (dialect == Dialect::db400) return;
    const bool alias = table->is_synonym != 0;
    const char* name = alias ? table->alias_base_name : table->name;
    const char* creator = alias ? table->alias_base_owner : table->owner;
    if (!ibm_catalog_table_names(ctx, creator, name)) return;
    HostList* list = host_list_create(ctx->pool, 0);
    if (!list) return;
    bool appended = false;
    switch (dialect) {
        case Dialect::mvs: appended = list_indexes_mvs(ctx, list, table); break;
        case Dialect::sqlds: appended = list_indexes_sqlds(ctx, list, table); break;
        default: appended = list_indexes_db2(ctx, list, table); break;
    }
    if (dialect != Dialect::sqlds) ctx->fourth_arg = 1;
    if (appended) ctx->result = u32_from_ptr(list);
    else drv_list_free(ctx->pool, list);
    ibm_commit(ctx);
}

void ibm_list_unique_keys(DriverContext* ctx) {
    const std::optional<Dialect> started = start_command(ctx, ctx->owner, false);
    if (!started) return;
    const Dialect dialect = *started;
    char* block = nullptr;
    if (dialect == Dialect::sqlds) {
        block = unique_key_sqlds(ctx);
    } else if ((block = static_cast<char*>(ibm_new_record(ctx, KEY_NAMES_BLOCK_SIZE)))) {
        const bool found = dialect == Dialect::mvs ? unique_key_mvs(ctx, block) : unique_key_db2(ctx, block);
        if (!found) {
            host_mem_free(ctx->pool, block);
            block = nullptr;
        }
    }
    ctx->result = u32_from_ptr(block);
    ibm_commit(ctx);
}

void ibm_column_exists(DriverContext* ctx) {
    ctx->return_code = 0;
    ctx->result = 0;
    const IbmConnection* conn = ibm_connection(ctx);
    const char* table = ptr_from_u32<const char>(ctx->first_arg);
    // text is a record whose first field points at the column's name.
    const char* column = ctx->text;
    if (!conn || !table || !column) return;
    const char* column_name = nullptr;
    std::memcpy(&column_name, column, sizeof column_name);
    if (!ibm_catalog_name(ctx, names().column, column_name) || !ibm_catalog_table_names(ctx, table + 258, table))
        return;
    const std::string text = ibm_catalog_text(ctx, kColumnExists.of(dialect_of(conn->platform)).text);
    IbmCatalogVariables input, output;
    input.text(names().column);
    input.text(names().creator);
    input.text(names().table);
    char name[IBM_NAME_SIZE] = {};
    output.text(name);
    if (ibm_read_catalog(ctx, {kColumnExists.db2.section, text.c_str(), &input, &output}, [] { return false; }) > 0)
        ctx->result = 1;
}

void ibm_list_foreign_keys(DriverContext* ctx) {
    const std::optional<Dialect> started = start_command(ctx, owner_or_user(ctx), false);
    if (!started) return;
    const Dialect dialect = *started;
    HostList* list = host_list_create(ctx->pool, 0);
    if (!list) return;
    if (dialect == Dialect::db2) foreign_keys_db2(ctx, list);
    else foreign_keys_by_column(ctx, list, kForeignKeys.of(dialect));
    ctx->result = list_result(ctx, list);
    if (dialect == Dialect::db2) ibm_commit(ctx);
}

void ibm_list_referencing_tables(DriverContext* ctx) {
    const std::optional<Dialect> dialect = start_command(ctx, ctx->owner, true);
    if (!dialect) return;
    HostList* list = host_list_create(ctx->pool, 0);
    if (!list) return;
    IbmTableRow row{};
    IbmCatalogVariables output;
    row.bind(output);
    read_rows(ctx, kReferencing.of(*dialect), output, [&] {
        TableEntry* table = ibm_new_table_entry(ctx, row);
        return ibm_append_record(ctx, list, table, table ? table->owner : nullptr);
    });
    ctx->result = list_result(ctx, list, drv_table_list_free);
}

void ibm_get_primary_key(DriverContext* ctx) {
    const std::optional<Dialect> started = start_command(ctx, owner_or_user(ctx), false);
    if (!started) return;
    const Dialect dialect = *started;
    KeyEntry* key =
        dialect == Dialect::db2 ? primary_key_db2(ctx) : primary_key_by_column(ctx, kPrimaryKey.of(dialect));
    ctx->result = u32_from_ptr(key);
    ibm_commit(ctx);
}
