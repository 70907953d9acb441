// What the catalog readers of the IBM DB2 driver share: the parameter
// buffers the '?' markers are bound to, the variables of one catalog
// statement, the one query cycle every read follows (PREPARE, OPEN, FETCH
// per row, CLOSE, each its own request on a package section), the
// statement texts with the system owner, the TableEntry a catalog row
// becomes, and the column-name cache of the DB2/2 family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "db/common/catalog_records.h"
#include "db/ibmdb2/ibm_driver.h"

inline constexpr int IBM_CATALOG_PACKAGE = 2;
// Widths of the parameter and row buffers: 8 characters of a creator, 18
// of a table or column name, and the NUL.
inline constexpr int IBM_CREATOR_SIZE = IBM_OWNER_SIZE;
inline constexpr int IBM_NAME_SIZE = 19;

// The refusal of a host name longer than the catalog's names.
inline constexpr UINT IBM_STR_NAME_TOO_LONG = 120;
// The refusal of a statement longer than a request carries.
inline constexpr UINT IBM_STR_CATALOG_STATEMENT_TOO_LONG = 121;

// The driver-wide buffers the markers of a catalog statement are bound to.
struct IbmCatalogNames {
    char creator[IBM_CREATOR_SIZE];
    char table[IBM_NAME_SIZE];
    char column[IBM_NAME_SIZE];
};
IbmCatalogNames& ibm_catalog_names();

// A host name into a parameter buffer, upper-cased unless the connection
// delimits identifiers; NULL copies as the empty text.  False, with the
// buffer emptied, when the name is longer than the buffer holds: such a
// name names nothing in the catalog.
bool ibm_catalog_name(const DriverContext* ctx, char* buffer, std::size_t size, const char* name);
template <std::size_t N>
bool ibm_catalog_name(const DriverContext* ctx, char (&buffer)[N], const char* name) {
    return ibm_catalog_name(ctx, buffer, N, name);
}
// The creator and the table of a read into their buffers; false when
// either does not fit.
bool ibm_catalog_table_names(const DriverContext* ctx, const char* creator, const char* table);

// The variables of one descriptor, over the caller's buffers, in the order
// of the markers or of the select list.
struct IbmCatalogVariables {
    struct Variable {
        int16_t sql_type;
        int16_t length;
        void* address;
    };
    static constexpr int kMost = 8;
    Variable items[kMost] = {};
    uint16_t count = 0;

    void text(char* buffer, int16_t size);   // 460, NUL-terminated
    void fixed(char* buffer, int16_t size);  // 452, blank-padded, no NUL
    void small(int16_t* value);              // 500
    void integer(int32_t* value);            // 496
    template <std::size_t N>
    void text(char (&buffer)[N]) {
        text(buffer, static_cast<int16_t>(N));
    }
};

// The creator and table buffers as the inputs, in that order.
IbmCatalogVariables ibm_creator_and_table_input();

// One catalog statement: its text, its section, the inputs (NULL for a
// text without markers) and the row's outputs.
struct IbmCatalogQuery {
    uint16_t section;
    const char* text;
    const IbmCatalogVariables* input;
    const IbmCatalogVariables* output;
    int package = IBM_CATALOG_PACKAGE;
    bool report = true;  // false: failures stay in the SQLCA unreported
};

// The query cycle: PREPARE, OPEN, FETCH into the outputs while the SQLCODE
// is 0, `row` after each fetched row (false ends the reads), CLOSE when the
// OPEN succeeded.  A text longer than a request carries is refused
// before any request.  A failing PREPARE or OPEN, an SQLCODE other than 0 and
// 100 after the reads and a failing CLOSE are reported (unless
// query.report is off).  Answers the rows fetched; *opened tells whether
// the OPEN succeeded, *end_of_reads the SQLCODE that ended the reads (0
// when `row` stopped them or nothing was read, 100 at the end).  The SQLCA
// keeps what the client answered last.  No commit: the caller ends the
// unit of work.
int ibm_read_catalog(DriverContext* ctx, const IbmCatalogQuery& query, const std::function<bool()>& row,
                     bool* opened = nullptr, int32_t* end_of_reads = nullptr);

// The text with the connection's system owner for every "%s".
std::string ibm_catalog_text(const DriverContext* ctx, const char* format);

// A zeroed record of the context pool (owner 0), or NULL.
void* ibm_new_record(DriverContext* ctx, std::size_t size);
template <class Record>
Record* ibm_new_record(DriverContext* ctx) {
    return static_cast<Record*>(ibm_new_record(ctx, sizeof(Record)));
}

// Appends the record to the list; when there is no record, or no room for
// it in the list, false, with the record and the one text it owns freed.
bool ibm_append_record(DriverContext* ctx, HostList* list, void* record, char* owned_text);

// The text a character variable of a fetched row holds, without its
// trailing blanks: up to its NUL, or the whole buffer when the value filled
// it exactly (the client then writes no NUL).
std::string ibm_row_text(const char* buffer, std::size_t size);
template <std::size_t N>
std::string ibm_row_text(const char (&buffer)[N]) {
    return ibm_row_text(buffer, N);
}

// One row of a table read: creator, name, column count and type code.
struct IbmTableRow {
    char creator[IBM_CREATOR_SIZE];
    char name[IBM_NAME_SIZE];
    int16_t column_count;
    char type[2];
    // creator (460, 9), name (460, 19), count (500), type (460, 2)
    void bind(IbmCatalogVariables& output);
};
// The TableEntry of a row: trimmed name, pool copy of the trimmed creator,
// column count, the system flag from ibm_is_system_table, and the view
// flag for every type but 'T'.  NULL when the pool has no room.
TableEntry* ibm_new_table_entry(DriverContext* ctx, IbmTableRow& row);

// Sets the connection's DBA state to 'Y' or 'N'.
void ibm_check_dba_authority(DriverContext* ctx);

// The names of the columns of the last table listed on the DB2/2 family,
// in column-number order: names[n] is the column numbered n + 1.
inline constexpr int IBM_CACHE_COLUMNS = 255;
#pragma pack(push, 1)
struct IbmColumnCache {
    char creator[IBM_CREATOR_SIZE];
    char table[33];
    uint16_t count;
    char* names[IBM_CACHE_COLUMNS];  // pool copies
};
#pragma pack(pop)
static_assert(sizeof(IbmColumnCache) == 1064);

inline IbmColumnCache* ibm_column_cache(const DriverContext* ctx) {
    const IbmConnection* conn = ibm_connection(ctx);
    return conn ? static_cast<IbmColumnCache*>(conn->column_name_cache) : nullptr;
}
// Gives back the connection's cache and its names, when it has one.
void ibm_free_column_cache(DriverContext* ctx);
// Whether the connection's cache exists and holds exactly this creator and
// table (the cache flag of the key readers).
bool ibm_cache_holds(const DriverContext* ctx, const char* creator, const char* table);
// The column number the cache gives the name (exact comparison), or 0.
uint16_t ibm_cached_column_number(const IbmColumnCache& cache, const char* name);
