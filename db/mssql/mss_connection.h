// The SQL Server driver's state for one connection, hung on
// DriverContext.connection, and the routines around it that the other
// parts of the driver use: DBParm look-up, the reporting of the server's
// messages and the reading of results.
#pragma once

#include <cstdint>
#include <string>

#include "db/common/host_services.h"
#include "db/mssql/mss_driver.h"
#include "platform/dblib/dblib.h"

struct MssMessage;

// Flag bits of MssConnection.flags.
inline constexpr uint8_t MSS_SHARED_DBPROC = 0x01;
inline constexpr uint8_t MSS_BATCH_ASSIGN = 0x02;
inline constexpr uint8_t MSS_BATCH_OUTPUT = 0x04;
inline constexpr uint8_t MSS_CURSOR_CONNECTION = 0x08;
inline constexpr uint8_t MSS_STATIC_BIND = 0x10;
inline constexpr uint8_t MSS_FMTONLY_ON = 0x20;
inline constexpr uint8_t MSS_DATETIME_ALLOWED = 0x40;

inline constexpr uint32_t MSS_WORK_BUFFER_SIZE = 3500;
inline constexpr int MSS_CATALOG_OWNER_MAX = 32;
inline constexpr int MSS_DATABASE_NAME_MAX = 30;
// A user name is a sysname (30 characters) and its NUL.
inline constexpr int MSS_USER_NAME_SIZE = 31;

struct MssConnection {
    char* appname;          // Appname DBParm (pool copy)
    char* host;             // Host DBParm (pool copy)
    uint16_t log;           // Log DBParm
    uint16_t cursor;        // DB-Library cursor of a cursor connection
    int32_t cursor_status;  // row status of the one-row cursor buffer
    int16_t cursor_scroll;  // CursorScroll DBParm
    int16_t cursor_lock;    // CursorLock DBParm
    char* plan_text;        // access plan of CMD_EXPLAIN
    uint16_t plan_length;
    uint16_t db_get_time;   // seconds an asynchronous statement may wait, 0 = no limit
    uint16_t async;         // Async DBParm as applied
    uint16_t no_system_procs;
    char* batch_exec;       // the four texts of an output-parameter batch
    char* batch_declare;
    char* batch_assign;
    char* batch_select;
    uint8_t flags;          // MSS_* bits
    char date_order[4];     // of the login language, upper case
    char* text_limit;       // DBTEXTLIMIT DBParm: digits only (pool copy)
    int16_t batch_capacity;
    int16_t slot;           // the connection's registry slot
    char catalog_owner[MSS_CATALOG_OWNER_MAX + 1];
    char* work_buffer;      // MSS_WORK_BUFFER_SIZE characters for SQL text and answers
    // Made by CMD_SHARE_CONNECTION: it never closes the connection nor
    // releases the slot, also once it has left cursor mode.
    uint8_t borrowed;
    // The text blocks of decimal host variables, by column (mss_host_vars.cpp).
    char** decimal_stage;
    uint16_t decimal_stage_count;
};

inline MssConnection* mss_connection(const DriverContext* ctx) {
    return static_cast<MssConnection*>(ctx->connection);
}
// The DBPROCESS handle: the low word of dbms_handle.
inline DBPROC mss_dbproc(const DriverContext* ctx) { return static_cast<DBPROC>(ctx->dbms_handle & 0xFFFFu); }

// The login language's date order into the record ("MDY" when the server
// does not tell); the end of the login.
void mss_load_date_order(DriverContext* ctx);

// DBParm options.
// The entry of the keyword in the parsed list, or NULL; the context's
// argument fields are left as they were.
const DbParmEntry* mss_dbparm_find(DriverContext* ctx, HostList* options, const char* keyword);
// A quoted value as the host's parser gives it, its quotes doubled, as the
// text itself.
std::string mss_dbparm_undoubled(const char* value);
// Sets the login record's fields that the DBParm list names and answers
// whether it asks for an integrated login; async_request follows Async.
bool mss_dbparm_login_record(DriverContext* ctx, HostList* options, LOGINREC* login);
// The catalog owner of the QSCatalogOwner keyword, or "dbo".
void mss_dbparm_catalog_owner(DriverContext* ctx, HostList* options, MssConnection* conn);

// The server's messages.  The pick walks the queue of the connection's
// slot (or of the slot a login claimed) and keeps the most severe, the
// first of equals, removing the others; the reporting moves it into
// message and return_code.
MssMessage* mss_pick_message(DriverContext* ctx);
MssMessage* mss_pick_slot_message(int16_t slot);
void mss_set_error_from_server(DriverContext* ctx);
void mss_set_error_from_slot(DriverContext* ctx, int16_t slot);
// Picks and removes without reporting.
void mss_discard_messages(DriverContext* ctx);
// The driver's own failure text with return code 999.
inline constexpr const char* MSS_NOT_ENOUGH_MEMORY = "Not Enough memory";
void mss_fail_text(DriverContext* ctx, const char* text);

// The texts of the OUTPUT-parameter batch: kind 1 allocates them with the
// connection's capacity and answers it, kind 2 frees them and answers -1.
int16_t mss_output_batch_setup(DriverContext* ctx, MssConnection* conn, int16_t kind);

// Statements (mss_execute.cpp, mss_wait.cpp).
// Without a connection (handle and record) there is nothing to send a
// statement on: reports the generic failure and answers true.
bool mss_refused_without_connection(DriverContext* ctx);
// Opens the server cursor of a cursor connection on a SELECT.
void mss_cursor_open(DriverContext* ctx, const char* text);
// Sends the filled command buffer and waits for the reply, pumping
// messages; SUCCEED or FAIL (a cancelled wait answers 999 "Request has
// been cancelled.").
int16_t mss_exec_async(DriverContext* ctx);

// The reading of results.
// dbresults until DB_NO_MORE_RESULTS (true) or FAIL (false).
inline bool mss_read_all_results(DBPROC dbproc) { return drv_dblib_read_all_results(dbproc); }
// The rows of the current result dropped: true at their end, false at a
// row that failed.
bool mss_drop_rows(DBPROC dbproc);
// Results up to the first with columns, which is left for the fetch; the
// rows of the others are dropped.  False at a result or row that failed.
bool mss_read_to_first_columns(DBPROC dbproc);
// A batch of text: dbcmd and dbsqlexec, a message picked afterwards counting
// as a failure, then all results read; a failure is cancelled and reported.
bool mss_run_batch(DriverContext* ctx, const char* text);
// The rule of CMD_VALIDATE_NAME, keeping the context's return code.
bool mss_is_plain_identifier(DriverContext* ctx, const char* name);
