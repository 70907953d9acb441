// The Oracle driver's state for one connection, hung on
// DriverContext.connection.  It lives only inside the driver, so it is a
// plain record with its fields in order.
#pragma once

#include <cstdint>

#include "db/common/host_services.h"
#include "platform/win16/windows.h"

// Sizing of a fetch block: a row and a block stay within 32 KiB, columns
// longer than ORA_FETCH_SMALL_COLUMN share what the short ones leave, and
// texts longer than ORA_FETCH_LONG_AS_TEXT are fetched as LONG.  The buffers come
// from a pool of their own, created with this size hint.
inline constexpr int32_t ORA_FETCH_ROW_LIMIT = 32767;
inline constexpr int32_t ORA_FETCH_BLOCK_CELLS = 32735;
inline constexpr int32_t ORA_FETCH_SMALL_COLUMN = 258;
inline constexpr int32_t ORA_FETCH_LONG_AS_TEXT = 2001;
inline constexpr uint32_t ORA_FETCH_POOL_HINT = 28652;

// What the fetch does with one column's values, decided once when the
// block is defined, so that per row only the copy and the conversion remain.
enum OraFetchStep : uint8_t {
    ORA_STEP_NONE,           // the host takes no value (a text variable without room)
    ORA_STEP_TEXT,           // NUL-terminated text
    ORA_STEP_COUNTED_TEXT,   // text of the return length
    ORA_STEP_PREFIXED_TEXT,  // u16 length, then the text
    ORA_STEP_DECIMAL,        // text of a number into a host decimal
    ORA_STEP_DOUBLE,         // cut to 15 significant digits
    ORA_STEP_DATE,
    ORA_STEP_LONG,           // into u32 length and bytes
    ORA_STEP_PREFIXED_LONG,  // the same from u16 length and bytes
    ORA_STEP_COPY2,
    ORA_STEP_COPY4,
    ORA_STEP_COPY,           // the returned bytes as they are
};

// The block's plans follow the column list or the host variables: a block
// defined by one path and fetched through the other is planned again.
enum OraFetchPath : uint8_t { ORA_PLANS_NONE, ORA_PLANS_COLUMN_LIST, ORA_PLANS_HOST_VARIABLES };

struct OraColumnPlan {
    char* values;         // the column's buffer in the block
    int32_t room;         // of the host's buffer: a text's characters before its NUL, else its length
    uint16_t value_size;  // bytes of one value in the block
    uint8_t step;         // OraFetchStep
};

// The array-fetch block of the column-list path and of the host-variable
// path: one buffer per column holding rows_per_block values, and the
// return lengths and indicators of every row, grouped by column.
struct OraFetchBlock {
    uint16_t* buffer_lengths;  // per column: length of one value
    uint16_t* return_lengths;  // per column per row, grouped by column
    int16_t* indicators;       // the same layout
    uint16_t rows_in_block;
    uint16_t rows_per_block;   // rows per array fetch; 0 while the block cannot be fetched into
    uint16_t current_row;
    uint16_t column_count;
    uint16_t previous_count;   // rows processed before the last array fetch
    void** buffers;            // per column: rows_per_block values
    HostPool* pool;            // private pool of the buffers, the pointer array and the plans
    OraColumnPlan* plans;      // per column, from the pool; null until the columns are planned
    uint8_t plans_path;        // the path whose columns the plans follow (OraFetchPath)
};

// The block's plans, from its pool the first time, all zero (ORA_STEP_NONE);
// NULL (and the message) when memory ran out.
OraColumnPlan* ora_clear_plans(DriverContext* ctx, OraFetchBlock* b);

// The arrays of a catalog query: one query per connection at a time.
struct OraCatalogQuery {
    int16_t column_count;       // select-list items found by the describe step
    int16_t rows_per_fetch;
    int32_t* sizes;             // buffer width of each column
    int16_t* external_types;    // 1 string, 3 integer, 8 long
    uint16_t** return_lengths;  // per column, one length per row of a fetch
    int16_t** indicators;       // per column, one null indicator per row
    void* data;                 // column 1 for all rows, then column 2, ...
    int16_t capacity;           // column slots allocated in the arrays
};

inline constexpr int ORA_CATALOG_QUERY_MAX_COLUMNS = 25;
inline constexpr int ORA_CATALOG_QUERY_MAX_BUFFER = 10000;

struct OraConnection {
    void* default_cursor;       // primary cursor data area; the context's dbms_handle once open
    void* update_cursor;        // cursor of statements rewritten with " WHERE ROWID = "
    void* dynamic_cursor;       // cursor of a procedure result set
    uint16_t logon_area_handle; // global block holding hda and lda
    void* hda;                  // 256-byte host data area
    void* lda;                  // 64-byte logon data area
    OraFetchBlock* fetch_block;
    void* bind_values;          // host value list kept by CMD_PREPARE_AND_BIND
    HostList* out_params;
    uint32_t out_params_position;
    char rowid[20];
    uint8_t is_dba;
    uint16_t shared_logon;      // borrows another context's logon
    uint16_t cursor_updatable;
    uint16_t local;
    uint16_t disable_bind;
    uint16_t bind_values_kept;
    uint16_t out_params_open;
    uint16_t out_params_delivered;
    void* result_set_call;          // OraExecuteCall of the last result set: its block stays bound to the argument records  // the values went to the host; the records stay while the cursor is bound to them
    uint16_t rowid_update;
    uint16_t mixed_case;
    uint16_t column_cache_valid;
    uint16_t sql_trace;
    uint16_t use_qsdbms;
    uint16_t table_criteria;
    uint16_t execute_deferred;
    uint16_t result_set_fetch;
    uint16_t dynamic_cursor_open;
    uint16_t static_bind;
    uint16_t async;
    uint16_t non_blocking;
    uint16_t procedure_executed;
    uint16_t format_args_as_exp;
    uint16_t thread_safe;
    uint16_t column_cache_count;
    void* column_cache;
    char* criteria_tables;
    char* criteria_owners;
    char* criteria_types;
    char* deferred_sql;
    int16_t block;              // rows per array fetch
    char* datetime_format;
    char* date_format;
    char* time_format;
    char catalog_owner[31];     // upper case, default "SYSTEM"
    StatementCacheEntry* cache_entry;
    SyntaxBuffer* syntax_buffer;
    char literal_area[256];
    OraCatalogQuery catalog_query;
    int32_t db_get_time;        // seconds an asynchronous wait may last, 0 = no limit
    // Kept so that a disconnect after a failed login releases the record
    // without closing or logging off what was never opened.
    uint16_t logged_on;
    uint16_t cursor_open;
    uint16_t local_counted;     // counted in the local connection's share count
    // A prepare went through and nothing has freed its statement since: the
    // commands that run, describe, bind or fetch it refuse without one.
    uint16_t statement_prepared;
};

// Logon text: login id, "/", password and the connect string.
inline constexpr int ORA_LOGON_TEXT_MAX = 99;
inline constexpr int ORA_CATALOG_OWNER_MAX = 30;

// The one local connection of the library, shared by every context of its
// task that logs on with the same text while the local option is on.
struct OraLocalConnection {
    uint16_t share_count;       // contexts using the areas
    HTASK owning_task;
    void* default_cursor;
    void* update_cursor;
    void* hda;
    void* lda;
    uint16_t is_dba;
    char logon_text[208];
    // The areas belong to the local connection, not to the context that
    // opened it: they live in a pool of their own until the count returns to 0.
    HostPool* pool;
    uint16_t logon_area_handle;
};

extern OraLocalConnection ora_local_connection;

inline OraConnection* ora_connection(const DriverContext* ctx) {
    return static_cast<OraConnection*>(ctx->connection);
}
