// The request record that the host hands to every driver, its status codes
// and the small argument records that travel with it.
//
// Every record here is a binary interface with the host: little-endian,
// 16-bit words, 32-bit long words and 32-bit far pointers (the tree is built
// with -m32, so a native pointer is a far pointer).  Bytes the host keeps for
// itself are explicit padding that a driver never writes.
#pragma once

#include <cstddef>
#include <cstdint>

struct HostList;
struct HostPool;
struct KeyTable;
struct HostColumnEntry;

static_assert(sizeof(void*) == 4, "the host contract needs 32-bit pointers: build with -m32");

// A u32 field that holds a far pointer (result, first_arg, ...) is read and
// written through these two helpers only.
template <typename T>
inline T* ptr_from_u32(uint32_t value) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(value));
}
inline uint32_t u32_from_ptr(const void* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// Return codes (DriverContext.return_code).  Any other value is the
// database's own error number.
inline constexpr int32_t STATUS_OK = 0;
inline constexpr int32_t STATUS_NO_MORE_ROWS = 1;
inline constexpr int32_t STATUS_ROW_WARNING = 2;
inline constexpr int32_t STATUS_NO_MORE_RESULTS = 3;
inline constexpr int32_t STATUS_MESSAGE = 999;
inline constexpr int32_t STATUS_BLOB_FAILED = 9999;
inline constexpr int32_t STATUS_INVALID_LOGIN = 10002;

// Asynchronous states (DriverContext.async_state).
inline constexpr uint16_t ASYNC_IDLE = 0;
inline constexpr uint16_t ASYNC_RESPONSE_PENDING = 1;
inline constexpr uint16_t ASYNC_CANCELLING = 2;
inline constexpr uint16_t ASYNC_ROWS_PENDING = 3;  // set by the host only

// The SQL code that the host sees for a return code.
constexpr int32_t SQL_CODE(int32_t return_code) {
    if (return_code == STATUS_OK) return 0;
    if (return_code == STATUS_NO_MORE_ROWS || return_code == STATUS_NO_MORE_RESULTS) return 100;
    return -1;
}

// Capacity of DriverContext.message: 254 characters and the NUL.
inline constexpr std::size_t MESSAGE_SIZE = 255;

#pragma pack(push, 1)

struct DriverContext {
    char message[MESSAGE_SIZE];     // 0x000 text for the host
    uint16_t command;               // 0x0FF CMD_*
    int32_t return_code;            // 0x101 STATUS_* or the database's error number
    uint32_t dbms_handle;           // 0x105 driver's connection or cursor handle
    uint32_t result;                // 0x109 answer: number or far pointer
    uint8_t host_0x10d[6];          // 0x10D
    char dbms_name[128];            // 0x113 DBMS identifier of the profile
    char* log_id;                   // 0x193
    char* server_name;              // 0x197
    char* log_pass;                 // 0x19B
    char* text;                     // 0x19F command text
    char* database;                 // 0x1A3
    char* db_pass;                  // 0x1A7
    char* user_id;                  // 0x1AB
    char* lock;                     // 0x1AF isolation level code
    char* dbparm;                   // 0x1B3 keyword=value options
    uint16_t word_arg;              // 0x1B7
    uint32_t first_arg;             // 0x1B9
    uint32_t second_arg;            // 0x1BD
    uint32_t third_arg;             // 0x1C1
    uint32_t fourth_arg;            // 0x1C5
    uint32_t fifth_arg;             // 0x1C9
    uint32_t sixth_arg;             // 0x1CD
    HostList* column_list;          // 0x1D1 ColumnEntry items of the column-list path
    uint16_t column_count;          // 0x1D5 entries in column_array
    HostColumnEntry* column_array;  // 0x1D7 host variables of the host-variable path
    char* cursor_name;              // 0x1DB
    char* owner;                    // 0x1DF
    KeyTable* lookup_table;         // 0x1E3
    uint8_t host_0x1e7[4];          // 0x1E7
    KeyTable* edit_style_table;     // 0x1EB
    int32_t sql_code;               // 0x1EF
    HostPool* pool;                 // 0x1F3 memory pool of this context
    void* connection;               // 0x1F7 driver's connection record
    HostList* syntax_list;          // 0x1FB generated statements
    uint8_t host_0x1ff[4];          // 0x1FF
    uint16_t async_request;         // 0x203
    uint16_t async_state;           // 0x205 ASYNC_*
    uint16_t types_are_native;      // 0x207
    uint8_t host_0x209[3];          // 0x209
    uint8_t no_delimit;             // 0x20C
    uint8_t host_0x20d[3];          // 0x20D
    char* serial_text;              // 0x210
    uint8_t host_0x214[4];          // 0x214
    uint8_t never_create_catalog;   // 0x218
    uint8_t catalog_off;            // 0x219
    uint8_t host_0x21a[4];          // 0x21A
    uint32_t alloc_owner;           // 0x21E owner of blocks handed to the host
    void* stmt_cache;               // 0x222 statement cache of the transaction
    DriverContext* parent;          // 0x226 transaction context, NULL for itself
    uint8_t host_0x22a[4];          // 0x22A
    uint8_t proc_describe_mode;     // 0x22E
    uint8_t host_0x22f[1];          // 0x22F
    uint8_t syntax_compact;         // 0x230 1 = one syntax piece per statement
    uint8_t host_0x231[20];         // 0x231
    DriverContext* second_connection;  // 0x245
    uint8_t host_0x249[4];          // 0x249
    uint16_t syntax_window;         // 0x24D
    int16_t syntax_position;        // 0x24F
    uint8_t decimal_separator;      // 0x251 ',' or 0
};

// first_arg of CMD_CONNECT (67).
struct ConnectRequest {
    DriverContext* earlier_context;  // 0
    uint8_t host_4[4];               // 4
    char* connect_string;            // 8
    char* user;                      // 12
    char* password;                  // 16
    char* database;                  // 20 the login texts as the IBM login dialog reads them
    char* user_id;                   // 24
    char* db_pass;                   // 28
    char* caption;                   // 32 caption of the login dialog's message boxes
    uint16_t mode;                   // 36 4 = show the login dialog first
    uint16_t parent_window;          // 38
};

// first_arg of CMD_OPEN_ADMIN_DIALOG (57).
struct AdminDialogRequest {
    uint16_t parent_window;  // 0
    uint16_t menu_id;        // 2 one of 4810 to 4816
};

// Answer of CMD_GET_DELETE_RULES (201).  The choices follow one another in
// memory as NUL-terminated texts, ended by an empty text.
struct DeleteRulesRecord {
    uint16_t choice_count;     // 0x00
    const char* title;         // 0x02
    const char* first_choice;  // 0x06
    uint16_t zero;             // 0x0A
};

// One host variable of the host-variable path (commands 53 to 56).
struct HostColumnEntry {
    void* value;               // 0x00 storage of the host variable
    int32_t* indicator;        // 0x04 -1 NULL, 0 a value, >0 the full length of a cut value
    int32_t length;            // 0x08 storage size in bytes
    uint16_t host_type;        // 0x0C
    uint16_t kind;             // 0x0E driver's column kind
    uint8_t host_0x10[2];      // 0x10
    uint16_t scale;            // 0x12
    uint16_t defined_type;     // 0x14
    int32_t returned_length;   // 0x16
    uint8_t host_0x1a[32];     // 0x1A
};

#pragma pack(pop)

static_assert(offsetof(DriverContext, message) == 0x000);
static_assert(offsetof(DriverContext, command) == 0x0FF);
static_assert(offsetof(DriverContext, return_code) == 0x101);
static_assert(offsetof(DriverContext, dbms_handle) == 0x105);
static_assert(offsetof(DriverContext, result) == 0x109);
static_assert(offsetof(DriverContext, dbms_name) == 0x113);
static_assert(offsetof(DriverContext, log_id) == 0x193);
static_assert(offsetof(DriverContext, server_name) == 0x197);
static_assert(offsetof(DriverContext, log_pass) == 0x19B);
static_assert(offsetof(DriverContext, text) == 0x19F);
static_assert(offsetof(DriverContext, database) == 0x1A3);
static_assert(offsetof(DriverContext, db_pass) == 0x1A7);
static_assert(offsetof(DriverContext, user_id) == 0x1AB);
static_assert(offsetof(DriverContext, lock) == 0x1AF);
static_assert(offsetof(DriverContext, dbparm) == 0x1B3);
static_assert(offsetof(DriverContext, word_arg) == 0x1B7);
static_assert(offsetof(DriverContext, first_arg) == 0x1B9);
static_assert(offsetof(DriverContext, second_arg) == 0x1BD);
static_assert(offsetof(DriverContext, third_arg) == 0x1C1);
static_assert(offsetof(DriverContext, fourth_arg) == 0x1C5);
static_assert(offsetof(DriverContext, fifth_arg) == 0x1C9);
static_assert(offsetof(DriverContext, sixth_arg) == 0x1CD);
static_assert(offsetof(DriverContext, column_list) == 0x1D1);
static_assert(offsetof(DriverContext, column_count) == 0x1D5);
static_assert(offsetof(DriverContext, column_array) == 0x1D7);
static_assert(offsetof(DriverContext, cursor_name) == 0x1DB);
static_assert(offsetof(DriverContext, owner) == 0x1DF);
static_assert(offsetof(DriverContext, lookup_table) == 0x1E3);
static_assert(offsetof(DriverContext, edit_style_table) == 0x1EB);
static_assert(offsetof(DriverContext, sql_code) == 0x1EF);
static_assert(offsetof(DriverContext, pool) == 0x1F3);
static_assert(offsetof(DriverContext, connection) == 0x1F7);
static_assert(offsetof(DriverContext, syntax_list) == 0x1FB);
static_assert(offsetof(DriverContext, async_request) == 0x203);
static_assert(offsetof(DriverContext, async_state) == 0x205);
static_assert(offsetof(DriverContext, types_are_native) == 0x207);
static_assert(offsetof(DriverContext, no_delimit) == 0x20C);
static_assert(offsetof(DriverContext, serial_text) == 0x210);
static_assert(offsetof(DriverContext, never_create_catalog) == 0x218);
static_assert(offsetof(DriverContext, catalog_off) == 0x219);
static_assert(offsetof(DriverContext, alloc_owner) == 0x21E);
static_assert(offsetof(DriverContext, stmt_cache) == 0x222);
static_assert(offsetof(DriverContext, parent) == 0x226);
static_assert(offsetof(DriverContext, proc_describe_mode) == 0x22E);
static_assert(offsetof(DriverContext, syntax_compact) == 0x230);
static_assert(offsetof(DriverContext, second_connection) == 0x245);
static_assert(offsetof(DriverContext, syntax_window) == 0x24D);
static_assert(offsetof(DriverContext, syntax_position) == 0x24F);
static_assert(offsetof(DriverContext, decimal_separator) == 0x251);
static_assert(sizeof(DriverContext) == 0x252);

static_assert(offsetof(ConnectRequest, earlier_context) == 0);
static_assert(offsetof(ConnectRequest, connect_string) == 8);
static_assert(offsetof(ConnectRequest, user) == 12);
static_assert(offsetof(ConnectRequest, password) == 16);
static_assert(offsetof(ConnectRequest, database) == 20);
static_assert(offsetof(ConnectRequest, user_id) == 24);
static_assert(offsetof(ConnectRequest, db_pass) == 28);
static_assert(offsetof(ConnectRequest, caption) == 0x20);
static_assert(offsetof(ConnectRequest, mode) == 0x24);
static_assert(offsetof(ConnectRequest, parent_window) == 0x26);
static_assert(sizeof(ConnectRequest) == 40);

static_assert(offsetof(AdminDialogRequest, parent_window) == 0);
static_assert(offsetof(AdminDialogRequest, menu_id) == 2);
static_assert(sizeof(AdminDialogRequest) == 4);

static_assert(offsetof(DeleteRulesRecord, choice_count) == 0x00);
static_assert(offsetof(DeleteRulesRecord, title) == 0x02);
static_assert(offsetof(DeleteRulesRecord, first_choice) == 0x06);
static_assert(offsetof(DeleteRulesRecord, zero) == 0x0A);
static_assert(sizeof(DeleteRulesRecord) == 12);

static_assert(offsetof(HostColumnEntry, value) == 0x00);
static_assert(offsetof(HostColumnEntry, indicator) == 0x04);
static_assert(offsetof(HostColumnEntry, length) == 0x08);
static_assert(offsetof(HostColumnEntry, host_type) == 0x0C);
static_assert(offsetof(HostColumnEntry, kind) == 0x0E);
static_assert(offsetof(HostColumnEntry, scale) == 0x12);
static_assert(offsetof(HostColumnEntry, defined_type) == 0x14);
static_assert(offsetof(HostColumnEntry, returned_length) == 0x16);
static_assert(sizeof(HostColumnEntry) == 58);

