// Indexes, unique, primary and foreign keys of a table and the tables whose
// foreign keys reference it, in the three catalog dialects: the DB2/2
// family keeps a key's columns as one text of names, DB2/MVS and SQL/DS
// give one row per key column (SQL/DS indexes: one word per column).
// DB2/400 has no index or key dialect and answers those commands empty.
#include "db/ibmdb2/ibm_keys.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "db/common/drv_keys.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/ibmdb2/ibm_types.h"

namespace {

constexpr int kCatalogPackage = 2;
constexpr std::size_t kCreatorSize = 9;
constexpr std::size_t kNameSize = 19;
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

// ---- The work buffers: one copy for every task, as the client binds them ----

struct KeyParameters {
    char creator[kCreatorSize];
    char table[kNameSize];
    char column[kNameSize];
};

struct KeyRow {
    char name[kNameSize];
    char rule[2];
    char column_names[kColumnNamesSize];
    char column_numbers[kColumnNumbersSize];
    int16_t count;
    char column_name[kNameSize];
    int16_t column_number;
    int16_t sequence;
    char clustering[2];
    char ordering[2];
    char referenced_creator[kCreatorSize];
    char referenced_table[kNameSize];
    char delete_rule;
    char update_rule;
};

KeyParameters g_parameters;
KeyRow g_row;

// A fetched text up to its NUL or the end of its buffer, trailing blanks
// dropped.
template <std::size_t N>
std::string_view fetched(const char (&field)[N]) {
    return drv_trim_trailing_blanks(std::string_view(field, strnlen(field, N)));
}

template <std::size_t N>
bool is_flag(const char (&field)[N], char flag) {
    return field[0] == flag;
}

// A host name into its parameter buffer, upper-cased unless the connection
// delimits; false when it does not fit, so that a cut name never matches
// another table.
template <std::size_t N>
bool set_parameter(const IbmConnection& conn, char (&buffer)[N], const char* name) {
    const char* text = drv_or_empty(name);
    if (std::strlen(text) >= N) return false;
    std::strcpy(buffer, text);
    if (!(conn.flags & IBM_DELIMIT)) AnsiUpper(buffer);
    return true;
}

bool set_names(const IbmConnection& conn, const char* creator, const char* table) {
    return set_parameter(conn, g_parameters.creator, creator) && set_parameter(conn, g_parameters.table, table);
}

// The creator of the foreign- and primary-key commands: the owner, or the
// login's user id without one.
const char* owner_or_user(const DriverContext* ctx) {
    return ctx->owner && ctx->owner[0] ? ctx->owner : ctx->user_id;
}

// ---- The query cycle ----

struct Variable {
    int16_t type;
    int16_t length;
    void* address;
};

template <std::size_t N>
Variable text_variable(char (&buffer)[N]) {
    return {CAE_SQL_NTS, static_cast<int16_t>(N), buffer};
}
Variable short_variable(int16_t& value) { return {CAE_SQL_SMALLINT, sizeof value, &value}; }
Variable char_variable(char& value) { return {CAE_SQL_CHAR, 1, &value}; }

void set_variables(uint16_t descriptor, std::initializer_list<Variable> variables) {
    cae_rt_alloc_descriptor(descriptor, static_cast<uint16_t>(variables.size()), 0, nullptr);
    uint16_t index = 0;
    for (const Variable& v : variables)
        cae_rt_set_variable(descriptor, index++, v.type, v.length, v.address, nullptr, nullptr);
}

void report_unless_done(DriverContext* ctx) {
    const int32_t code = ibm_sqlca().sqlcode;
    if (code != 0 && code != 100) ibm_report_sqlca_error(ctx);
}

// One catalog query of package 2 in its section: PREPARE of the text with
// the system owner for every "%s", OPEN with the markers, a FETCH request a
// row, and CLOSE when it was opened.  Errors are reported as they happen;
// 100 ends the rows without a report.
class CatalogQuery {
public:
    CatalogQuery(DriverContext* ctx, const Statement& statement) : ctx_(ctx), section_(statement.section) {
        const char* owner = drv_or_empty(ibm_connection(ctx)->system_owner);
        for (const char* p = statement.text; *p; ++p) {
            if (p[0] == '%' && p[1] == 's') {
                text_ += owner;
                ++p;
            } else {
                text_ += *p;
            }
        }
    }
    CatalogQuery(const CatalogQuery&) = delete;
    CatalogQuery& operator=(const CatalogQuery&) = delete;
    ~CatalogQuery() { close(); }

    bool open(std::initializer_list<Variable> markers) {
        ibm_request_prepare(kCatalogPackage, section_, text_.c_str(), static_cast<uint16_t>(text_.size()));
        if (ibm_sqlca().sqlcode != 0) return failed();
        cae_rt_start(ibm_program_id(kCatalogPackage), nullptr, &ibm_sqlca());
        set_variables(CAE_DESCRIPTOR_INPUT, markers);
        cae_rt_call(CAE_CALL_OPEN, section_, CAE_DESCRIPTOR_INPUT, 0, nullptr);
        cae_rt_stop(nullptr);
        if (ibm_sqlca().sqlcode != 0) return failed();
        opened_ = true;
        return true;
    }
    // The next row into the variables; false at the end or on an error.
    bool fetch(std::initializer_list<Variable> outputs) {
        if (!opened_) return false;
        cae_rt_start(ibm_program_id(kCatalogPackage), nullptr, &ibm_sqlca());
        set_variables(CAE_DESCRIPTOR_OUTPUT, outputs);
        cae_rt_call(CAE_CALL_FETCH, section_, 0, CAE_DESCRIPTOR_OUTPUT, nullptr);
        cae_rt_stop(nullptr);
        return ibm_sqlca().sqlcode == 0;
    }
    // The end of the rows: an error of the last FETCH reported, the cursor
    // closed and an error of the CLOSE reported.  Answers whether the rows
    // ended without an error.
    bool close() {
        if (!opened_) return !failed_;
        opened_ = false;
        const int32_t code = ibm_sqlca().sqlcode;
        const bool clean = code == 0 || code == 100;
        report_unless_done(ctx_);
        ibm_request_call(kCatalogPackage, CAE_CALL_CLOSE, section_);
        if (ibm_sqlca().sqlcode < 0 && clean) ibm_report_sqlca_error(ctx_);
        failed_ = !clean;
        return clean;
    }

private:
    bool failed() {
        ibm_report_sqlca_error(ctx_);
        failed_ = true;
        return false;
    }

    DriverContext* ctx_;
    uint16_t section_;
    std::string text_;
    bool opened_ = false;
    bool failed_ = false;
};

// ---- Records ----

template <class Record>
Record* new_record(DriverContext* ctx, std::size_t size = sizeof(Record)) {
    void* record = host_mem_alloc(ctx->pool, static_cast<uint32_t>(size), 0);
    if (record) std::memset(record, 0, size);
    return static_cast<Record*>(record);
}

// Appends the record, or frees it when the host had no room for the node.
bool append(DriverContext* ctx, HostList* list, void* record) {
    if (drv_list_append(list, record)) return true;
    host_mem_free(ctx->pool, record);
    return false;
}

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
        entry_ = new_record<Entry>(ctx_);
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
        if (!append(ctx_, list_, entry)) return false;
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

template <std::size_t N>
std::string_view text_of(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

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

// The column-name cache of the DB2/2 family holds the current creator and
// table.
struct ColumnCache {
    char creator[9];
    char table[33];
    uint16_t count;
    char* names[255];
};

const ColumnCache* cache_of_current_table(const IbmConnection& conn) {
    const auto* cache = static_cast<const ColumnCache*>(conn.column_name_cache);
    if (!cache || std::strcmp(cache->creator, g_parameters.creator) != 0 ||
        std::strcmp(cache->table, g_parameters.table) != 0)
        return nullptr;
    return cache;
}

// The number of a column of the current table from SYSCOLUMNS: COLNO + 1,
// or 0 when there is none.
uint16_t queried_column_number(DriverContext* ctx, std::string_view name) {
    if (name.size() >= kNameSize) return 0;
    std::memcpy(g_parameters.column, name.data(), name.size());
    g_parameters.column[name.size()] = '\0';
    CatalogQuery query(ctx, {kColumnNumberSection, kColumnNumber});
    if (!query.open({text_variable(g_parameters.column), text_variable(g_parameters.creator),
                     text_variable(g_parameters.table)}))
        return 0;
    int16_t number = 0;
    const bool found = query.fetch({short_variable(number)});
    // No row is no number, and not an error of the command.
    if (ibm_sqlca().sqlcode == 100) ibm_sqlca().sqlcode = 0;
    return found ? static_cast<uint16_t>(number + 1) : 0;
}

uint16_t column_number(DriverContext* ctx, const ColumnCache* cache, std::string_view name) {
    if (cache) {
        for (uint16_t i = 0; i < cache->count && i < 255; ++i)
            if (cache->names[i] && name == cache->names[i]) return static_cast<uint16_t>(i + 1);
    }
    return queried_column_number(ctx, name);
}

// Whether the cache may stand in for SYSCOLUMNS queries.
bool cache_flag(const IbmConnection& conn) { return cache_of_current_table(conn) != nullptr; }

// ---- Indexes ----

void start_index(IndexEntry* index, TableEntry* table, std::string_view name) {
    index->is_primary_key = 'N';
    drv_copy_bounded(index->name, sizeof index->name, name);
    index->table = table;
}

bool list_indexes_db2(DriverContext* ctx, HostList* list, TableEntry* table) {
    const IbmConnection& conn = *ibm_connection(ctx);
    CatalogQuery query(ctx, kIndexes.db2);
    if (!query.open({text_variable(g_parameters.creator), text_variable(g_parameters.table)})) return false;
    const bool use_cache = cache_flag(conn);
    bool appended = false;
    while (query.fetch({text_variable(g_row.name), text_variable(g_row.rule), text_variable(g_row.column_names),
                        short_variable(g_row.count)})) {
        auto* index = new_record<IndexEntry>(ctx);
        if (!index) break;
        start_index(index, table, fetched(g_row.name));
        if (is_flag(g_row.rule, 'U')) index->is_unique = 1;
        if (is_flag(g_row.rule, 'P')) {
            index->is_unique = 1;
            index->is_primary_key = 'Y';
            index->is_constraint = 1;
        }
        index->ascending = g_row.column_names[0] == '-' ? 0 : 1;
        const int16_t count = g_row.count;
        uint16_t numbers[KEY_COLUMN_SLOTS] = {};
        // An index whose names do not all resolve ends the listing.
        if (ibm_resolve_column_numbers(ctx, g_row.column_names, static_cast<uint16_t>(count), numbers, use_cache) !=
                count ||
            count < 0) {
            host_mem_free(ctx->pool, index);
            break;
        }
        index->column_count = static_cast<uint16_t>(count);
        std::memcpy(index->columns, numbers, sizeof numbers);
        if (!append(ctx, list, index)) break;
        appended = true;
    }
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

bool list_indexes_mvs(DriverContext* ctx, HostList* list, TableEntry* table) {
    CatalogQuery query(ctx, kIndexes.mvs);
    if (!query.open({text_variable(g_parameters.creator), text_variable(g_parameters.table)})) return false;
    GroupedKeys<IndexEntry> indexes(ctx, list);
    while (query.fetch({text_variable(g_row.name), text_variable(g_row.rule), short_variable(g_row.count),
                        text_variable(g_row.clustering), text_variable(g_row.column_name),
                        short_variable(g_row.column_number), text_variable(g_row.ordering),
                        short_variable(g_row.sequence)})) {
        bool started = false;
        IndexEntry* index = indexes.entry_for(fetched(g_row.name), &started);
        if (!index) return indexes.appended();
        if (started) {
            start_mvs_index(index, table);
            if (g_row.count < 0 || g_row.count > static_cast<int16_t>(KEY_COLUMN_SLOTS)) indexes.refuse();
        }
        indexes.add_column(g_row.column_number);
    }
    if (ibm_sqlca().sqlcode == 100) indexes.finish();
    return indexes.appended();
}

bool list_indexes_sqlds(DriverContext* ctx, HostList* list, TableEntry* table) {
    CatalogQuery query(ctx, kIndexes.sqlds);
    if (!query.open({text_variable(g_parameters.creator), text_variable(g_parameters.table)})) return false;
    bool appended = false;
    while (query.fetch({text_variable(g_row.name), text_variable(g_row.rule), text_variable(g_row.column_numbers),
                        text_variable(g_row.clustering), text_variable(g_row.column_names)})) {
        int16_t count = 0;
        int16_t numbers[kSqldsKeyColumns] = {};
        // A count the value cannot hold is no index of this table.
        if (!sqlds_column_numbers(&count, numbers)) continue;
        auto* index = new_record<IndexEntry>(ctx);
        if (!index) break;
        drv_copy_bounded(index->name, sizeof index->name, fetched(g_row.name));
        index->table = table;
        index->is_unique = is_flag(g_row.rule, 'U') ? 1 : 0;
        index->is_clustered = is_flag(g_row.clustering, 'C') || is_flag(g_row.clustering, 'F') ? 1 : 0;
        index->ascending = numbers[0] >= 0 ? 1 : 0;
        index->column_count = drv_key_columns(numbers, count, index->columns);
        if (!append(ctx, list, index)) break;
        appended = true;
    }
    return appended;
}

// ---- Unique key ----

bool unique_key_db2(CatalogQuery& query, char* block) {
    if (!query.fetch({text_variable(g_row.name), text_variable(g_row.rule), text_variable(g_row.column_names),
                      short_variable(g_row.count)}))
        return false;
    NameBlock names(block, KEY_NAMES_BLOCK_SIZE);
    KeyNames walk(text_of(g_row.column_names), "+-", "+-");
    std::string_view name;
    for (int16_t i = 0; i < g_row.count && walk.next(&name); ++i)
        if (!names.add(name)) return false;
    return g_row.count >= 1;
}

bool unique_key_mvs(CatalogQuery& query, char* block) {
    NameBlock names(block, KEY_NAMES_BLOCK_SIZE);
    int16_t count = 0;
    int16_t read = 0;
    while (read == 0 || read < count) {
        if (!query.fetch({text_variable(g_row.name), text_variable(g_row.rule), short_variable(g_row.count),
                          text_variable(g_row.column_name), short_variable(g_row.sequence)}))
            break;
        if (read == 0) count = g_row.count;
        ++read;
        if (!names.add(fetched(g_row.column_name))) return false;
    }
    return read > 0;
}

// The SQL/DS block is sized by the key's count.
char* unique_key_sqlds(DriverContext* ctx, CatalogQuery& query) {
    if (!query.fetch({text_variable(g_row.name), text_variable(g_row.rule), text_variable(g_row.column_numbers),
                      text_variable(g_row.column_names)}))
        return nullptr;
    int16_t count = 0;
    int16_t numbers[kSqldsKeyColumns] = {};
    if (!sqlds_column_numbers(&count, numbers)) return nullptr;
    const std::size_t size = static_cast<std::size_t>(count) * kSqldsNameRoom + 1;
    auto* block = new_record<char>(ctx, size);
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

void set_rules(ForeignKeyEntry* key) {
    key->delete_restrict = g_row.delete_rule == 'R' ? 1 : 0;
    key->delete_cascade = g_row.delete_rule == 'C' ? 1 : 0;
    key->delete_set_null = g_row.delete_rule == 'N' ? 1 : 0;
}

void start_foreign_key(DriverContext* ctx, ForeignKeyEntry* key) {
    set_rules(key);
    key->table = ptr_from_u32<void>(ctx->first_arg);
    drv_copy_bounded(key->owner, sizeof key->owner, g_parameters.creator);
    drv_copy_bounded(key->name, sizeof key->name, fetched(g_row.name));
    drv_copy_bounded(key->referenced_owner, sizeof key->referenced_owner, fetched(g_row.referenced_creator));
    drv_copy_bounded(key->referenced_table, sizeof key->referenced_table, fetched(g_row.referenced_table));
    key->column_count = static_cast<uint16_t>(g_row.count);
}

HostList* foreign_keys_db2(DriverContext* ctx) {
    const IbmConnection& conn = *ibm_connection(ctx);
    CatalogQuery query(ctx, kForeignKeys.db2);
    if (!query.open({text_variable(g_parameters.creator), text_variable(g_parameters.table)})) return nullptr;
    HostList* list = host_list_create(ctx->pool, 0);
    if (!list) return nullptr;
    const bool use_cache = cache_flag(conn);
    while (query.fetch({text_variable(g_row.name), text_variable(g_row.referenced_creator),
                        text_variable(g_row.referenced_table), short_variable(g_row.count),
                        text_variable(g_row.column_names), char_variable(g_row.delete_rule),
                        char_variable(g_row.update_rule)})) {
        auto* key = new_record<ForeignKeyEntry>(ctx);
        if (!key) break;
        start_foreign_key(ctx, key);
        key->update_restrict = g_row.update_rule == 'R' ? 1 : 0;
        uint16_t numbers[KEY_COLUMN_SLOTS] = {};
        // A key whose names do not all resolve is left out.
        if (g_row.count < 0 || ibm_resolve_column_numbers(ctx, g_row.column_names, static_cast<uint16_t>(g_row.count),
                                                          numbers, use_cache) != g_row.count) {
            host_mem_free(ctx->pool, key);
            continue;
        }
        std::memcpy(key->columns, numbers, sizeof numbers);
        if (!append(ctx, list, key)) break;
    }
    return list;
}

HostList* foreign_keys_by_column(DriverContext* ctx, const Statement& statement) {
    CatalogQuery query(ctx, statement);
    if (!query.open({text_variable(g_parameters.creator), text_variable(g_parameters.table)})) return nullptr;
    HostList* list = host_list_create(ctx->pool, 0);
    if (!list) return nullptr;
    GroupedKeys<ForeignKeyEntry> keys(ctx, list);
    while (query.fetch({text_variable(g_row.name), text_variable(g_row.referenced_creator),
                        text_variable(g_row.referenced_table), short_variable(g_row.count),
                        char_variable(g_row.delete_rule), short_variable(g_row.column_number),
                        short_variable(g_row.sequence)})) {
        bool started = false;
        ForeignKeyEntry* key = keys.entry_for(fetched(g_row.name), &started);
        if (!key) return list;
        if (started) {
            start_foreign_key(ctx, key);
            if (g_row.count < 0 || g_row.count > static_cast<int16_t>(KEY_COLUMN_SLOTS)) keys.refuse();
        }
        keys.add_column(g_row.column_number);
    }
    if (ibm_sqlca().sqlcode == 100) keys.finish();
    return list;
}

// ---- Referencing tables ----

TableEntry* referencing_table(DriverContext* ctx, const IbmConnection& conn, std::string_view creator,
                              std::string_view name, int16_t column_count, char type) {
    auto* table = new_record<TableEntry>(ctx);
    if (!table) return nullptr;
    table->owner = drv_pool_copy(ctx, creator);
    if (!table->owner) {
        host_mem_free(ctx->pool, table);
        return nullptr;
    }
    drv_copy_bounded(table->name, sizeof table->name, name);
    table->is_system = ibm_is_system_table_name(table->owner, table->name, conn.platform, conn.catalog_owner,
                                                conn.system_owner)
                           ? 1
                           : 0;
    table->column_count = static_cast<uint16_t>(column_count);
    table->is_view = type == 'T' ? 0 : 1;
    return table;
}

// ---- Primary key ----

KeyEntry* start_primary_key(DriverContext* ctx) {
    auto* key = new_record<KeyEntry>(ctx);
    if (!key) return nullptr;
    drv_copy_bounded(key->key_owner, sizeof key->key_owner, drv_or_empty(ctx->owner));
    key->table = ptr_from_u32<void>(ctx->first_arg);
    drv_copy_bounded(key->name, sizeof key->name, fetched(g_row.name));
    key->column_count = static_cast<uint16_t>(g_row.count);
    return key;
}

KeyEntry* primary_key_db2(DriverContext* ctx) {
    const IbmConnection& conn = *ibm_connection(ctx);
    CatalogQuery query(ctx, kPrimaryKey.db2);
    if (!query.open({text_variable(g_parameters.creator), text_variable(g_parameters.table)})) return nullptr;
    if (!query.fetch({text_variable(g_row.name), text_variable(g_row.column_names), short_variable(g_row.count)}))
        return nullptr;
    KeyEntry* key = start_primary_key(ctx);
    if (!key) return nullptr;
    uint16_t numbers[KEY_COLUMN_SLOTS] = {};
    if (g_row.count < 0 || ibm_resolve_column_numbers(ctx, g_row.column_names, static_cast<uint16_t>(g_row.count),
                                                      numbers, cache_flag(conn)) != g_row.count) {
        host_mem_free(ctx->pool, key);
        return nullptr;
    }
    std::memcpy(key->columns, numbers, sizeof numbers);
    return key;
}

KeyEntry* primary_key_by_column(DriverContext* ctx, const Statement& statement) {
    CatalogQuery query(ctx, statement);
    if (!query.open({text_variable(g_parameters.creator), text_variable(g_parameters.table)})) return nullptr;
    KeyEntry* key = nullptr;
    uint16_t used = 0;
    bool fits = true;
    while (!key || used < key->column_count) {
        if (!query.fetch({text_variable(g_row.name), short_variable(g_row.count), short_variable(g_row.column_number),
                          short_variable(g_row.sequence)}))
            break;
        if (!key) {
            key = start_primary_key(ctx);
            if (!key) return nullptr;
            fits = g_row.count >= 0 && g_row.count <= static_cast<int16_t>(KEY_COLUMN_SLOTS);
            if (!fits) break;
        }
        store_column(key->columns, used++, g_row.column_number);
    }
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
    const ColumnCache* cache = use_cache ? cache_of_current_table(*ibm_connection(ctx)) : nullptr;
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
    const char* bytes = reinterpret_cast<const char*>(table);
    const bool alias = table->is_synonym != 0;
    const char* name = alias ? bytes + 501 : table->name;
    const char* creator = alias ? bytes + 521 : table->owner;
    if (!set_names(*conn, creator, name)) return;
    HostList* list = host_list_create(ctx->pool, 0);
    if (!list) return;
    bool appended = false;
    switch (dialect) {
        case Dialect::mvs: appended = list_indexes_mvs(ctx, list, table); break;
        case Dialect::sqlds: appended = list_indexes_sqlds(ctx, list, table); break;
        default: appended = list_indexes_db2(ctx, list, table); break;
    }
    if (dialect != Dialect::sqlds) ctx->fourth_arg = 1;
    ctx->result = appended ? list_result(ctx, list) : (drv_list_free(ctx->pool, list), 0u);
    ibm_commit(ctx);
}

void ibm_list_unique_keys(DriverContext* ctx) {
    ctx->return_code = 0;
    ctx->result = 0;
    const IbmConnection* conn = ibm_connection(ctx);
    if (!conn) return;
    const Dialect dialect = dialect_of(conn->platform);
    if (dialect == Dialect::db400 || !set_names(*conn, ctx->owner, ctx->text)) return;
    CatalogQuery query(ctx, kUniqueKey.of(dialect));
    if (query.open({text_variable(g_parameters.creator), text_variable(g_parameters.table)})) {
        char* block = nullptr;
        bool found = false;
        if (dialect == Dialect::sqlds) {
            block = unique_key_sqlds(ctx, query);
            found = block != nullptr;
        } else if ((block = new_record<char>(ctx, KEY_NAMES_BLOCK_SIZE))) {
            found = dialect == Dialect::mvs ? unique_key_mvs(query, block) : unique_key_db2(query, block);
        }
        query.close();
        if (found) ctx->result = u32_from_ptr(block);
        else if (block) host_mem_free(ctx->pool, block);
    }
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
    if (!set_parameter(*conn, g_parameters.column, column_name) || !set_names(*conn, table + 258, table)) return;
    CatalogQuery query(ctx, kColumnExists.of(dialect_of(conn->platform)));
    if (!query.open({text_variable(g_parameters.column), text_variable(g_parameters.creator),
                     text_variable(g_parameters.table)}))
        return;
    char name[kNameSize] = {};
    if (query.fetch({text_variable(name)})) ctx->result = 1;
}

void ibm_list_foreign_keys(DriverContext* ctx) {
    ctx->return_code = 0;
    ctx->result = 0;
    const IbmConnection* conn = ibm_connection(ctx);
    if (!conn) return;
    const Dialect dialect = dialect_of(conn->platform);
    if (dialect == Dialect::db400 || !set_names(*conn, owner_or_user(ctx), ctx->text)) return;
    if (dialect == Dialect::db2) {
        ctx->result = list_result(ctx, foreign_keys_db2(ctx));
        ibm_commit(ctx);
        return;
    }
    ctx->result = list_result(ctx, foreign_keys_by_column(ctx, kForeignKeys.of(dialect)));
}

void ibm_list_referencing_tables(DriverContext* ctx) {
    ctx->return_code = 0;
    ctx->result = 0;
    const IbmConnection* conn = ibm_connection(ctx);
    if (!conn || !set_names(*conn, ctx->owner, ctx->text)) return;
    HostList* list = host_list_create(ctx->pool, 0);
    if (!list) return;
    {
        CatalogQuery query(ctx, kReferencing.of(dialect_of(conn->platform)));
        if (query.open({text_variable(g_parameters.creator), text_variable(g_parameters.table)})) {
            while (query.fetch({text_variable(g_row.referenced_creator), text_variable(g_row.referenced_table),
                                short_variable(g_row.count), text_variable(g_row.rule)})) {
                TableEntry* table = referencing_table(ctx, *conn, fetched(g_row.referenced_creator),
                                                      fetched(g_row.referenced_table), g_row.count, g_row.rule[0]);
                if (!table) break;
                if (!drv_list_append(list, table)) {
                    host_mem_free(ctx->pool, table->owner);
                    host_mem_free(ctx->pool, table);
                    break;
                }
            }
        }
    }
    ctx->result = list_result(ctx, list, drv_table_list_free);
}

void ibm_get_primary_key(DriverContext* ctx) {
    ctx->return_code = 0;
    ctx->result = 0;
    const IbmConnection* conn = ibm_connection(ctx);
    if (!conn) return;
    const Dialect dialect = dialect_of(conn->platform);
    if (dialect == Dialect::db400 || !set_names(*conn, owner_or_user(ctx), ctx->text)) return;
    KeyEntry* key = dialect == Dialect::db2 ? primary_key_db2(ctx) : primary_key_by_column(ctx, kPrimaryKey.of(dialect));
    ctx->result = u32_from_ptr(key);
    ibm_commit(ctx);
}
