// The services of the host runtime that every driver imports, and the host
// records that drivers read or walk directly.
//
// Services that take a context read their input from first_arg and
// second_arg and answer in result.  Memory comes from a HostPool with an
// owner argument: 0 for the driver's own blocks, alloc_owner (or the owner a
// command passes) for blocks handed to the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/common/context.h"

#define QS_HOST_API extern "C" __attribute__((visibility("default")))

struct HostPool;  // opaque
struct KeyTable;  // opaque

#pragma pack(push, 1)

struct HostListNode {
    HostListNode* prev;  // +0
    HostListNode* next;  // +4
    void* item;          // +8
};

// A list of far pointers.  Drivers also walk the nodes themselves and write
// the cursor, so the cursor lives only at +8 and the count only at +0x14.
struct HostList {
    HostListNode* head;    // +0x00
    HostListNode* tail;    // +0x04
    HostListNode* cursor;  // +0x08 node of the item last returned
    HostPool* pool;        // +0x0C host's
    uint32_t owner;        // +0x10 host's
    uint16_t count;        // +0x14
    uint16_t before_head;  // +0x16 host's: after removing the head, next() starts at the head
};

// One keyword of a parsed DBParm text.
struct DbParmEntry {
    char* keyword;   // +0
    char* value;     // +4 value text, NULL when the keyword has none
    int32_t number;  // +8 numeric value, 0 when the value is not a number
};

// A syntax stream: the driver writes at `cursor` and advances it.
struct SyntaxBuffer {
    char* start;            // +0x00
    char* cursor;           // +0x04 write cursor
    char* end;              // +0x08 host's: one past the last usable byte
    char* limit;            // +0x0C start + 120 after a reset (written by drivers)
    char* statement_start;  // +0x10 written by drivers at a reset
    uint8_t host_0x14[8];   // +0x14
    uint16_t position;      // +0x1C value kept by some drivers
    uint8_t host_0x1e[2];   // +0x1E
    uint16_t window;        // +0x20 value kept by some drivers
};

// The host's decimal value: a 96-bit magnitude, least significant word
// first.  Magnitudes below 2^64 leave the word at +12 zero.
struct HostDecimal {
    uint16_t sign;           // +0 1 = negative
    uint16_t scale;          // +2 digits after the decimal point
    uint32_t magnitude[3];   // +4, +8, +12
};

// The host's date/time value.  A value without a date part has the year
// HOST_DATE_NO_DATE, one without a time part the hour HOST_DATE_NO_TIME.
struct HostDateTime {
    int32_t microseconds;  // +0x00
    int16_t year;          // +0x04 year - 1900
    uint8_t month;         // +0x06 0 = January ... 11 = December
    uint8_t day;           // +0x07
    uint8_t hour;          // +0x08
    uint8_t minute;        // +0x09
    uint8_t second;        // +0x0A
    uint8_t unused;        // +0x0B
};

// The statement cache of a transaction (DriverContext.stmt_cache).
struct StatementCache {
    uint32_t host_0;  // +0
    uint32_t size;    // +4 entries it may hold; 0 turns caching off
};

// One cached statement.
struct StatementCacheEntry {
    char* text;              // +0x00 host's: the statement text
    uint32_t in_use;         // +0x04 host's
    HostList* bind_slots;    // +0x08 driver's bind slots
    void* cursor;            // +0x0C the statement's cursor data area
    HostList* columns;       // +0x10 host's: column list kept with the entry
    void* column_cache;      // +0x14 driver's column descriptions
    uint16_t column_count;   // +0x18
};

#pragma pack(pop)

static_assert(offsetof(HostList, head) == 0x00);
static_assert(offsetof(HostList, tail) == 0x04);
static_assert(offsetof(HostList, cursor) == 0x08);
static_assert(offsetof(HostList, count) == 0x14);
static_assert(offsetof(HostListNode, next) == 0x04);
static_assert(offsetof(HostListNode, item) == 0x08);
static_assert(sizeof(DbParmEntry) == 12);
static_assert(offsetof(SyntaxBuffer, cursor) == 0x04);
static_assert(offsetof(SyntaxBuffer, limit) == 0x0C);
static_assert(offsetof(SyntaxBuffer, statement_start) == 0x10);
static_assert(offsetof(SyntaxBuffer, position) == 0x1C);
static_assert(offsetof(SyntaxBuffer, window) == 0x20);
static_assert(sizeof(HostDecimal) == 16);
static_assert(offsetof(HostDateTime, microseconds) == 0x00);
static_assert(offsetof(HostDateTime, year) == 0x04);
static_assert(offsetof(HostDateTime, month) == 0x06);
static_assert(offsetof(HostDateTime, day) == 0x07);
static_assert(offsetof(HostDateTime, hour) == 0x08);
static_assert(offsetof(HostDateTime, minute) == 0x09);
static_assert(offsetof(HostDateTime, second) == 0x0A);
static_assert(sizeof(HostDateTime) == 12);

inline constexpr int16_t HOST_DATE_NO_DATE = -32767;  // 0x8001
inline constexpr uint8_t HOST_DATE_NO_TIME = 0xFF;
static_assert(offsetof(StatementCache, size) == 4);
static_assert(offsetof(StatementCacheEntry, bind_slots) == 0x08);
static_assert(offsetof(StatementCacheEntry, cursor) == 0x0C);
static_assert(offsetof(StatementCacheEntry, column_cache) == 0x14);
static_assert(offsetof(StatementCacheEntry, column_count) == 0x18);

// Key function of a KeyTable: item in, far pointer to its key text out.
typedef uint32_t (*HostKeyFunction)(void* item);
// Dialog procedure: (window, message, wParam, lParam) -> handled.
typedef int16_t (*HostDialogProc)(uint16_t window, uint16_t message, uint16_t wparam, int32_t lparam);

// Memory and pools.
QS_HOST_API void* host_mem_alloc(HostPool* pool, uint32_t size, uint32_t owner);
QS_HOST_API void host_mem_free(HostPool* pool, void* block);
QS_HOST_API void* host_mem_realloc(HostPool* pool, void* block, uint32_t size, uint32_t owner);
QS_HOST_API char* host_mem_strdup(HostPool* pool, const char* text, uint32_t owner);
QS_HOST_API void host_mem_copy_huge(void* destination, const void* source, uint32_t count);
QS_HOST_API HostPool* host_pool_create(uint32_t hint);
QS_HOST_API void host_pool_destroy(HostPool* pool);

// Growable text buffers held in the caller's variables (buffer, used, size;
// the caller zeroes them first and frees the buffer at the end).  The text
// stays NUL-terminated.  Return 1, or 0 when memory ran out.
QS_HOST_API int host_textbuf_append(HostPool* pool, uint32_t owner, char** buffer, uint16_t* used,
                                    uint16_t* size, const char* text);
QS_HOST_API int host_textbuf_append_char(HostPool* pool, uint32_t owner, char** buffer, uint16_t* used,
                                         uint16_t* size, char character);

// Lists.
QS_HOST_API HostList* host_list_create(HostPool* pool, uint32_t owner);
QS_HOST_API void host_list_append(HostList* list, void* item);
QS_HOST_API void* host_list_first(HostList* list);
QS_HOST_API void* host_list_next(HostList* list);
QS_HOST_API void* host_list_current(HostList* list);
QS_HOST_API void host_list_remove_current(HostList* list);
QS_HOST_API void host_list_insert(HostList* list, void* item);
QS_HOST_API uint16_t host_list_count(HostList* list);
QS_HOST_API uint32_t host_list_get_position(HostList* list);
QS_HOST_API void host_list_set_position(HostList* list, uint32_t position);
QS_HOST_API void host_list_destroy(HostList* list);
QS_HOST_API void host_list_destroy_2(HostList* list);

// Key tables.
QS_HOST_API KeyTable* host_keytable_create(uint16_t flags, HostKeyFunction key, uint16_t hint, uint16_t zero,
                                           HostPool* pool, uint32_t owner);
QS_HOST_API void host_keytable_insert(KeyTable* table, void* item);
QS_HOST_API void* host_keytable_find(KeyTable* table, const char* key);
QS_HOST_API void* host_keytable_find_next(KeyTable* table, const char* key);
QS_HOST_API void host_keytable_rewind(KeyTable* table);
QS_HOST_API void* host_keytable_next(KeyTable* table);
QS_HOST_API void host_keytable_destroy(KeyTable* table);

// DBParm: a comma-separated list of keyword=value.
QS_HOST_API void host_dbparm_parse(DriverContext* ctx);   // dbparm -> result (HostList of DbParmEntry)
QS_HOST_API void host_dbparm_lookup(DriverContext* ctx);  // first_arg list, second_arg keyword -> result
QS_HOST_API void host_dbparm_free(DriverContext* ctx);    // first_arg list
QS_HOST_API int host_dbparm_value_is_true(const DbParmEntry* entry);
QS_HOST_API void host_dbparm_set_value(DriverContext* ctx, const char* keyword, const char* value);

// The host's initialization file.
QS_HOST_API int host_ini_get_string(const char* section, const char* key, const char* default_text, char* out,
                                    int size);
QS_HOST_API void host_ini_put_string(const char* section, const char* key, const char* value);

// Texts, numbers and formats.
QS_HOST_API void host_str_trim_right(char* text, char character);
QS_HOST_API int16_t host_str_to_int(const char* text);
QS_HOST_API int32_t host_str_to_long(const char* text);
QS_HOST_API double host_str_to_double(const char* text);
QS_HOST_API void host_decimal_from_text(HostDecimal* out, const char* text);
QS_HOST_API void host_decimal_to_text(char* out, const HostDecimal* value);  // out: 45 bytes
QS_HOST_API int host_format_prepare_number(void* work, const char* format, uint16_t size);
QS_HOST_API void host_format_number(char* out, uint16_t size, const void* compiled, double value, int zero);
QS_HOST_API int host_format_prepare(void* compiled, uint16_t size, const char* format);
QS_HOST_API void host_format_value(char* out, uint16_t size, const void* compiled, const HostDateTime* value,
                                   int zero);
QS_HOST_API void host_set_error_text(DriverContext* ctx, int code);
QS_HOST_API void host_format_table_name(DriverContext* ctx, const char* name, char* out);
QS_HOST_API void host_pad_text(char* position, uint16_t count);

// SQL analysis, quoting and the trace.
QS_HOST_API void host_quote_literal(DriverContext* ctx);  // first_arg text -> result
QS_HOST_API void host_notify_sql(DriverContext* ctx);     // command 241, first_arg text
QS_HOST_API void host_reset_statement(DriverContext* ctx);
QS_HOST_API int host_sql_find_keyword(const char* position, const char* keyword);
QS_HOST_API int host_sql_find_clause(DriverContext* ctx, const char* keyword);
QS_HOST_API void host_sql_get_tables(DriverContext* ctx);
QS_HOST_API void host_sql_free_tables(DriverContext* ctx);
QS_HOST_API int host_sql_is_complex(DriverContext* ctx);

// The statement cache of a transaction.
QS_HOST_API StatementCacheEntry* host_stmtcache_find(DriverContext* cache_ctx, void* cache, const char* text);
QS_HOST_API StatementCacheEntry* host_stmtcache_add(DriverContext* cache_ctx, const char* text, void* cursor);
QS_HOST_API void host_stmtcache_release(DriverContext* cache_ctx, StatementCacheEntry* entry, void* cache);
QS_HOST_API void host_stmtcache_remove(DriverContext* cache_ctx, StatementCacheEntry* entry, int flag);
QS_HOST_API HostList* host_stmtcache_get_columns(DriverContext* cache_ctx, StatementCacheEntry* entry);
QS_HOST_API void host_stmtcache_set_columns(DriverContext* cache_ctx, StatementCacheEntry* entry,
                                            HostList* columns);

// A second connection of the same transaction.
QS_HOST_API DriverContext* host_conn_create(HostPool* pool, const char* dbms_name, const char* server,
                                            const char* login_id, const char* password, const char* dbparm);
QS_HOST_API void host_conn_connect(DriverContext* ctx, const char* database, const char* user_id,
                                   const char* db_pass, const char* lock);
QS_HOST_API void host_conn_destroy(DriverContext* ctx);

// The syntax stream of generated SQL.
QS_HOST_API SyntaxBuffer* host_syntax_begin(DriverContext* ctx, uint16_t lines);
QS_HOST_API void host_syntax_commit(DriverContext* ctx, uint16_t complete, SyntaxBuffer* buffer);
QS_HOST_API void host_syntax_end(DriverContext* ctx, SyntaxBuffer* buffer);
QS_HOST_API void host_syntax_free(DriverContext* ctx, SyntaxBuffer* buffer);

// Giving host objects back.
QS_HOST_API void host_free_catalog_list(HostPool* pool, HostList* list);
QS_HOST_API void host_free_result_list(DriverContext* ctx);  // first_arg block or list
QS_HOST_API void host_release_slot(DriverContext* ctx, void* field);

// Dialogs.
QS_HOST_API int16_t host_dialog_box_param(uint16_t instance, uint16_t template_id, uint16_t parent,
                                          HostDialogProc procedure, uint32_t parameter);
QS_HOST_API int16_t host_dialog_box(uint16_t instance, uint16_t template_id, uint16_t parent,
                                    HostDialogProc procedure);
QS_HOST_API void host_dialog_init(uint16_t window);
