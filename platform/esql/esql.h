// Stand-in of the embedded-SQL client library isqli501, over the simulated
// server.  There is no precompiler: every embedded operation is one plain
// call taking the operands the embedded statement has (names, text,
// descriptors).  The outcome of an embedded operation is only in the one
// process-wide communication area `esql_sqlca`; the calls return nothing
// except where a handle, a descriptor or a service status is the result.
//
// Conventions the driver may rely on:
// - Every embedded operation (prepare to close-database, below) first
//   clears SQLCODE, SQLERRM, SQLERRD and SQLWARN, then writes its outcome.
//   The connection routines and the services leave the area alone, except
//   esql_database_names, which also puts its status in SQLCODE.
// - SQLWARN[0] is 'W' whenever another warning character is set; set
//   characters are 'W', unset ones blank.
// - After an error SQLERRD[1] holds the ISAM number (0: none); after an
//   EXECUTE of an INSERT it holds the SERIAL value.  The driver keeps it
//   in both cases; the two uses share the field.
// - Statements and cursors are addressed by name in a registry of the
//   current connection; FREE forgets the name.
//
// Decisions where the library's users leave the behaviour open:
// - SetConnect with nothing current (after a release) answers the handle it
//   has just made current, so another connection can still be switched to;
//   it answers null only for an unknown or released handle, or while a
//   scripted refusal count is pending (each refused call uses one).
// - An embedded operation with no current connection answers
//   ESQL_ERR_NO_CONNECTION and journals a violation.
// - A name never prepared or declared, or freed, answers -404
//   (ESQL_NOT_FOUND_NAME) on OPEN, FETCH, CLOSE, FREE, DESCRIBE and EXECUTE;
//   a declared cursor that is not open answers -259 on CLOSE and FETCH.
// - DECLARE of an open cursor answers ESQL_ERR_CURSOR_OPEN; of a declared,
//   closed one replaces it.  PREPARE of a name replaces the earlier
//   statement; when a cursor on it is open that cursor keeps its rows.
// - A statement whose reply has no result set answers -685 at DECLARE; a
//   rule flagged to answer it at OPEN does so there instead.  A statement
//   refused at execution declares and fails at OPEN.
// - The server answers a text once at PREPARE (or at DECLARE of a static
//   cursor); that answer serves the first EXECUTE or OPEN, every later one
//   asks the server again.  A text the server does not know is an error
//   (its number negated) and a violation; under lenient matching it is
//   answered empty instead (a query without rows, 0 rows affected).
// - An EXECUTE that succeeds hands its inputs to the server's store as its
//   reply's input_stores ask, undone by a rollback while a transaction is
//   open (so a locator written is read back by a later select).
// - Input items reach the server as sent: a text item stays text (a date
//   bound as "mm/dd/yyyy" text is that text), a set-null item is NULL, an
//   empty text is an empty text.
// - Errors are negative: a positive scripted number is negated.  SQLERRM
//   is the error's first token, SQLERRD[1] its second number.
// - DESCRIBE's statement type in SQLCODE: 0 for a statement with result
//   columns, ESQL_STMT_EXECUTE_PROCEDURE (56) for a text starting
//   "execute procedure", ESQL_STMT_OTHER for anything else; a rule may
//   script its own.
// - Truncation on FETCH sets SQLWARN[1] in every direction; the fidelity
//   switch scroll_truncation_in_warn2 (esql_control.h) sets SQLWARN[2]
//   instead for FIRST, PRIOR and LAST.
// - Item types the fetch table lacks (an SQL code 5 DECIMAL or 6 SERIAL as
//   an output item, for instance) are fetched as CHAR of the item's length,
//   which cuts long values and sets the truncation warning.  Output items
//   without a data pointer are skipped and journaled.
// - A singleton SELECT without a row answers 100; with more than one it
//   answers ESQL_ERR_MANY_ROWS, writes nothing and journals a violation.
// - ROLLBACK WORK or COMMIT WORK outside a transaction in a logging,
//   non-ANSI database answer -255; BEGIN WORK inside one answers
//   ESQL_ERR_IN_TRANSACTION; any of the three in a database without
//   logging answers ESQL_ERR_NO_LOGGING.  In an ANSI database a
//   transaction is always open and BEGIN WORK answers 0.
// - COMMIT and ROLLBACK WORK leave cursors open; the fidelity switch
//   transaction_end_closes_cursors closes them.
// - A positioned UPDATE or DELETE ("... where current of C") whose cursor C
//   is not open answers -259; on no row answers ESQL_ERR_NOT_ON_ROW.
// - The database-names service delivers the names that fit (at most the
//   array's maximum and the area's size); when any were left out it answers
//   ESQL_ERR_NAMES_OVERFLOW with the count of those delivered.
// - A DESCRIBE descriptor not released by kind 3 stays listed in the
//   inventory (esql_control.h); the library never frees it itself.
// - Dates are day numbers, day 1 being 1900-01-01 (day 0 1899-12-31).
// - The interval text form is the fields of its qualifier as in the
//   datetime form ("DDDD HH:MM:SS.FFFFF" for DAY TO FRACTION(5)), the
//   first field unpadded, a leading '-' when negative.
#pragma once

#include <cstddef>
#include <cstdint>

#define ESQL_API extern "C" __attribute__((visibility("default")))

#pragma pack(push, 1)

// The communication area.
struct EsqlSqlca {
    int32_t sqlcode;     // 0 success, 100 not found, < 0 error, > 0 after DESCRIBE: statement type
    char sqlerrm[72];    // the argument of the error text's "%s", NUL-terminated; empty when none
    char sqlerrp[8];     // the library's
    int32_t sqlerrd[6];  // [0] scripted, [1] SERIAL or ISAM number, [2] rows affected or fetched
    char sqlwarn[8];     // [0] any warning, then the warning characters
};

// One host-variable item, as the driver builds it and DESCRIBE fills it.
struct EsqlItem {
    uint16_t type;      // an SQL type code (0 to 16) or a C type code (100 and up)
    uint16_t length;    // C types: bytes; SQL types: length, precision*256+scale, or qualifier
    char* data;         // value area; may be unaligned
    int16_t* indicator; // -1 NULL, 0 otherwise; may be null
    char* name;         // column name (DESCRIBE)
    uint8_t library[12];
};

// A descriptor: DESCRIBE's output, an input descriptor, or the driver's
// fetch descriptor.  The library reads only count and items; each item's
// own pointers are authoritative.
struct EsqlDescriptor {
    int16_t count;
    uint16_t reserved;
    EsqlItem* items;
    int16_t* indicators;  // the driver's indicator array; not read
    char* row_data;       // the driver's row area; not read
    uint8_t library[16];
};

// A DATETIME or INTERVAL value.  The caller sets the qualifier before a
// conversion into the value.  For an INTERVAL the fields are the span's
// counts and sign is -1 when it is negative.
struct EsqlDateTime {
    uint16_t qualifier;
    int16_t sign;  // 1 or -1
    int16_t year, month, day, hour, minute, second;
    int32_t microsecond;
    uint8_t library[4];
};

// A BYTE or TEXT locator.
struct EsqlLocator {
    int32_t kind;         // ESQL_LOCATOR_MEMORY
    char* buffer;         // fetch: allocated by the library when buffer_size is -1
    int32_t buffer_size;  // -1: the library allocates
    int32_t value_size;   // bytes of the value; -1 NULL
    int32_t status;
    uint8_t library[12];
};

// The login block GetConnect reads.  Each of host, user and password has a
// length byte after it: 1 to 19 bytes without terminator, 255 absent.
struct EsqlLoginBlock {
    char host[19];
    uint8_t host_length;
    char user[19];
    uint8_t user_length;
    char password[19];
    uint8_t password_length;
    char service[19];    // NUL-terminated
    char protocol[20];   // NUL-terminated
    char dbpath[129];    // NUL-terminated
    uint8_t zero[312];
};

#pragma pack(pop)

static_assert(sizeof(EsqlItem) == 28);
static_assert(sizeof(EsqlLoginBlock) == 540);
static_assert(offsetof(EsqlLoginBlock, host_length) == 19);
static_assert(offsetof(EsqlLoginBlock, user) == 20);
static_assert(offsetof(EsqlLoginBlock, password) == 40);
static_assert(offsetof(EsqlLoginBlock, service) == 60);
static_assert(offsetof(EsqlLoginBlock, protocol) == 79);
static_assert(offsetof(EsqlLoginBlock, dbpath) == 99);
static_assert(offsetof(EsqlLoginBlock, zero) == 228);
static_assert(sizeof(EsqlDateTime) == 24);
#if defined(__i386__)
static_assert(sizeof(EsqlLocator) == 32);
static_assert(sizeof(EsqlDescriptor) == 32);
#endif

inline constexpr uint8_t ESQL_LOGIN_ABSENT = 255;

// The one communication area of the process.
extern "C" __attribute__((visibility("default"))) EsqlSqlca esql_sqlca;

// SQL type codes.
inline constexpr uint16_t ESQL_SQL_CHAR = 0;
inline constexpr uint16_t ESQL_SQL_SMALLINT = 1;
inline constexpr uint16_t ESQL_SQL_INTEGER = 2;
inline constexpr uint16_t ESQL_SQL_FLOAT = 3;
inline constexpr uint16_t ESQL_SQL_SMALLFLOAT = 4;
inline constexpr uint16_t ESQL_SQL_DECIMAL = 5;
inline constexpr uint16_t ESQL_SQL_SERIAL = 6;
inline constexpr uint16_t ESQL_SQL_DATE = 7;
inline constexpr uint16_t ESQL_SQL_MONEY = 8;
inline constexpr uint16_t ESQL_SQL_DATETIME = 10;
inline constexpr uint16_t ESQL_SQL_BYTE = 11;
inline constexpr uint16_t ESQL_SQL_TEXT = 12;
inline constexpr uint16_t ESQL_SQL_VARCHAR = 13;
inline constexpr uint16_t ESQL_SQL_INTERVAL = 14;
inline constexpr uint16_t ESQL_SQL_NCHAR = 15;
inline constexpr uint16_t ESQL_SQL_NVARCHAR = 16;
inline constexpr uint16_t ESQL_SQL_NOT_NULL = 256;  // catalog coltype flag only; DESCRIBE never adds it

// C type codes.
inline constexpr uint16_t ESQL_C_CHAR = 100;  // fixed text: blank-padded to length-1, NUL-terminated
inline constexpr uint16_t ESQL_C_SHORT = 101;
inline constexpr uint16_t ESQL_C_LONG = 103;
inline constexpr uint16_t ESQL_C_FLOAT = 104;
inline constexpr uint16_t ESQL_C_DOUBLE = 105;
inline constexpr uint16_t ESQL_C_DATE = 107;      // i32 day number
inline constexpr uint16_t ESQL_C_DATETIME = 112;  // EsqlDateTime
inline constexpr uint16_t ESQL_C_LOCATOR = 113;   // EsqlLocator
inline constexpr uint16_t ESQL_C_VCHAR = 114;     // text of `length` bytes; NULL by esql_set_null

inline constexpr int32_t ESQL_LOCATOR_MEMORY = 1;

// Qualifier units and the qualifier: digits in the high byte, start unit in
// the high nibble of the low byte, end unit in its low nibble.
inline constexpr uint16_t ESQL_TU_YEAR = 0;
inline constexpr uint16_t ESQL_TU_MONTH = 2;
inline constexpr uint16_t ESQL_TU_DAY = 4;
inline constexpr uint16_t ESQL_TU_HOUR = 6;
inline constexpr uint16_t ESQL_TU_MINUTE = 8;
inline constexpr uint16_t ESQL_TU_SECOND = 10;
inline constexpr uint16_t ESQL_TU_FRACTION1 = 11;  // FRACTION(n) is 10 + n
inline constexpr uint16_t ESQL_TU_FRACTION5 = 15;
constexpr uint16_t esql_qualifier(uint16_t digits, uint16_t start, uint16_t end) {
    return static_cast<uint16_t>((digits << 8) | (start << 4) | end);
}
constexpr uint16_t esql_qualifier_start(uint16_t qualifier) { return (qualifier >> 4) & 0xF; }
constexpr uint16_t esql_qualifier_end(uint16_t qualifier) { return qualifier & 0xF; }
inline constexpr uint16_t ESQL_HOUR_TO_FRACTION5 = 0x0B6F;
inline constexpr uint16_t ESQL_YEAR_TO_FRACTION5 = 0x130F;
static_assert(esql_qualifier(11, ESQL_TU_HOUR, ESQL_TU_FRACTION5) == ESQL_HOUR_TO_FRACTION5);
static_assert(esql_qualifier(19, ESQL_TU_YEAR, ESQL_TU_FRACTION5) == ESQL_YEAR_TO_FRACTION5);

// FETCH directions.
inline constexpr int32_t ESQL_FETCH_NEXT = 1;
inline constexpr int32_t ESQL_FETCH_PRIOR = 2;
inline constexpr int32_t ESQL_FETCH_FIRST = 3;
inline constexpr int32_t ESQL_FETCH_LAST = 4;

// Memory kinds of esql_release_memory.
inline constexpr int32_t ESQL_MEMORY_DESCRIPTOR = 3;
inline constexpr int32_t ESQL_MEMORY_CONNECTION = 4;

// SQLCODE values.
inline constexpr int32_t ESQL_NOT_FOUND = 100;
inline constexpr int32_t ESQL_STMT_SELECT = 0;
inline constexpr int32_t ESQL_STMT_EXECUTE_PROCEDURE = 56;
inline constexpr int32_t ESQL_STMT_OTHER = 4;
inline constexpr int32_t ESQL_ERR_NO_SUCH_TABLE = -206;
inline constexpr int32_t ESQL_ERR_NO_TRANSACTION = -255;
inline constexpr int32_t ESQL_ERR_CURSOR_NOT_OPEN = -259;
inline constexpr int32_t ESQL_ERR_NO_PERMISSION = -302;
inline constexpr int32_t ESQL_NOT_FOUND_NAME = -404;
inline constexpr int32_t ESQL_ERR_NO_ROWS_STATEMENT = -685;
// The library's own numbers for misuse the callers never test.
inline constexpr int32_t ESQL_ERR_NO_CONNECTION = -29001;
inline constexpr int32_t ESQL_ERR_CURSOR_OPEN = -29002;
inline constexpr int32_t ESQL_ERR_IN_TRANSACTION = -29003;
inline constexpr int32_t ESQL_ERR_NO_LOGGING = -29004;
inline constexpr int32_t ESQL_ERR_NOT_ON_ROW = -29005;
inline constexpr int32_t ESQL_ERR_NAMES_OVERFLOW = -29006;
inline constexpr int32_t ESQL_ERR_BAD_ITEM = -29007;     // an item of a type the library cannot convert
inline constexpr int32_t ESQL_ERR_BAD_VALUE = -29008;    // a text that is no value of the wanted type
inline constexpr int32_t ESQL_ERR_UNKNOWN_DATABASE = -29009;
inline constexpr int32_t ESQL_ERR_NO_SERVER = -29010;    // no simulated server installed
inline constexpr int32_t ESQL_ERR_MANY_ROWS = -29012;    // a singleton SELECT found more than one row

// Connection routines.
ESQL_API void* GetConnect(const EsqlLoginBlock* login);
ESQL_API void* SetConnect(void* handle);
ESQL_API void esql_release_connection(void* handle);
ESQL_API void esql_release_memory(void* pointer, int32_t kind);

// Dynamic statements and cursors, on the current connection.
ESQL_API void esql_prepare(const char* statement, const char* text);
ESQL_API void esql_declare(const char* cursor, const char* statement, int32_t scroll);
ESQL_API void esql_declare_static(const char* cursor, const char* text);
ESQL_API void esql_open(const char* cursor, const EsqlDescriptor* input);
ESQL_API void esql_fetch(const char* cursor, int32_t direction, const EsqlDescriptor* output);
ESQL_API void esql_close(const char* cursor);
ESQL_API void esql_free(const char* name);
ESQL_API EsqlDescriptor* esql_describe(const char* statement);
ESQL_API void esql_execute(const char* statement, const EsqlDescriptor* input);

// Static statements: texts passed exactly as written.
ESQL_API void esql_execute_static(const char* text, const EsqlDescriptor* input);
ESQL_API void esql_select_into(const char* text, const EsqlDescriptor* input, const EsqlDescriptor* output);
ESQL_API void esql_begin_work();
ESQL_API void esql_commit_work();
ESQL_API void esql_rollback_work();
ESQL_API void esql_close_database();

// Services: 0 on success, a negative error number otherwise.
ESQL_API int32_t esql_error_text(int32_t number, char* buffer, int32_t size);
ESQL_API int32_t esql_database_names(char** names, int32_t maximum, int32_t* count, char* area, int32_t area_size);
ESQL_API int32_t esql_date_to_text(int32_t date, const char* mask, char* buffer);
ESQL_API int32_t esql_date_from_text(const char* text, const char* mask, int32_t* date);
ESQL_API int32_t esql_datetime_from_text(const char* text, EsqlDateTime* value);
ESQL_API int32_t esql_datetime_extend(const EsqlDateTime* source, EsqlDateTime* target);
ESQL_API int32_t esql_datetime_to_text(const EsqlDateTime* value, char* buffer);
ESQL_API int32_t esql_interval_to_text(const EsqlDateTime* value, char* buffer);
ESQL_API void esql_set_null(int32_t c_type, char* pointer);
