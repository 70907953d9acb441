// The DB-Library client stand-in: the routines the drivers call, their
// type codes, constants and the records the library fills.  One source is
// built as two libraries, msdblib3 and nvxdbapi; each keeps its own state
// (tasks, handlers, handles) and fronts the one simulated server.
//
// Decisions this library makes where its users leave the choice open; the
// drivers and the tests rely on them:
//
// Handles and answers
// - DBPROC and DBCURSOR handles are 16-bit numbers from the library's own
//   tables: from 1 upwards, never reused, unless a test control asks for a
//   base at or above 0x8000 or for reuse of freed values.  A LOGINREC is an
//   opaque pointer the library tracks; one it did not hand out (or already
//   freed) is a usage error.
// - dbnextrow answers DB_ROW_READ (4) for a row: not 0 (FAIL), not -1 and
//   not -2 (DB_NO_MORE_ROWS), nor SUCCEED, so a caller that tests for
//   anything but "not 0 and not -2" is caught.  After -2 it keeps answering
//   -2; a result without columns answers -2 at once.
// - dbresults answers SUCCEED once per result, DB_NO_MORE_RESULTS after the
//   last and until the next send (also when nothing was sent, and after a
//   cancel), FAIL at a result the server fails.  Unread rows of the current
//   result are skipped.  Bindings are cleared by each SUCCEED.
// - dbcount: the rows affected of the current result as the server counts
//   them, else the rows delivered so far; -1 before any result and for a
//   result without columns that counts nothing (an option item's).
// - dbapi_reply_ready answers TRUE when nothing is pending.  dbsqlok before
//   the reply is ready waits for it: the messages of the polls not made
//   come then, and the journal marks the call "before ready".
// - dbdatlen: 0 for NULL and for an empty value (both read as NULL).
// - dbcollen of text and image is the declared maximum (2147483647 when the
//   server declares none).
// - Cursor row status (dbcursoropen's status array) is an array of DBINT.
//   Fetches with row number 0: relative 0 fetches the current row again,
//   absolute 0 gives no row (status DBCURSOR_ENDOFRESULTS).
//
// Handlers
// - Both are per task (GetCurrentTask), called inside the library call that
//   meets the message, before it returns, in arrival order, with exactly the
//   arguments of DBMSGHANDLE_PROC / DBERRHANDLE_PROC.  Server messages carry
//   the DBPROC they belong to (at a login: the handle being opened, also
//   when the login fails); library errors carry the DBPROC, or 0 when they
//   belong to no connection (a dbopen that cannot reach a server).
// - A message handler's answer is ignored.
// - Error handler answers: DBHANDLER_CONTINUE (1) continues a timeout
//   (10024): the call goes on waiting and the reply comes as scripted; for
//   any other error 1 counts as 2.  DBHANDLER_CANCEL (2): the call fails and
//   a pending command is cancelled; the connection stays usable.
//   DBHANDLER_LIBRARY (3): the call fails, and a pending command stays
//   pending (a later dbsqlok or dbresults waits for it again, dbcancel drops
//   it); the connection stays usable.  Any other answer counts as 2.
// - A library error fails the call it is raised in, unless its handler
//   continues a timeout; but a row is still delivered (dbnextrow) and a
//   poll still answers readiness (dbapi_reply_ready).  Server messages fail nothing by
//   themselves; the server's outcome does, and an error of the server
//   without a severity (an unmatched request) is reported with severity 16.
// - The library's own errors (DBERR_*) have severity DBSEV_USAGE, except
//   conversions and cut values (DBSEV_CONVERSION).  A failed login raises
//   the server's messages with the handle being opened, then DBERR_LOGIN
//   with handle 0; no server to reach raises DBERR_CONNECT with handle 0.
//
// - dbinit marks the calling task; a task that never called it is not
//   refused.  dbapi_task_exit closes the task's connections (without
//   reading what they had pending) and forgets its handlers.
//
// Commands
// - dbcmd and dbfcmd append exactly the text given.  The first dbcmd,
//   dbfcmd, dbsetopt or dbclropt after a send (dbsqlexec, dbsqlsend,
//   dbrpcsend) or after dbcancel starts a new command buffer.
// - dbsetopt and dbclropt send nothing: they append an option item at the
//   current end of the buffer; it takes effect when the buffer is sent, and
//   each item answers one result without columns.  DBTEXTLIMIT and
//   DBTEXTSIZE take a decimal text; DBNOEXEC and DBSHOWPLAN take none.
// - dbfcmd formats %s, %d, %i, %u, %ld, %li, %lu and %%.  %d, %i and %u
//   print the low 16 bits of their argument (signed for %d and %i), as the
//   16-bit library did; the l forms print 32 bits.  Any other conversion,
//   or a NULL %s, fails the call as a usage error and appends nothing.
// - The server sees a batch as the concatenated text pieces, exactly (no
//   separator, blanks kept); option items are journaled apart from it.
//
// Values (bind types, dbconvert)
// - NTBSTRINGBIND: the value as text, at most varlen - 1 characters, then a
//   NUL; trailing blanks removed (a test control keeps them).  varlen <= 0:
//   the whole text.  So a bit column bound with varlen 1 (its dbcollen)
//   gets an empty text: a caller that wants the digit binds 2.
//   STRINGBIND: the text blank-padded to varlen - 1, then a NUL.
//   CHARBIND: up to varlen bytes, blank-padded, no NUL.
//   BINARYBIND and VARYBINBIND: the raw bytes from offset 0, up to varlen,
//   the rest zero-filled (VARYBIN has no length prefix).
//   TINYBIND, SMALLBIND, INTBIND, FLT8BIND, MONEYBIND, SMALLMONEYBIND,
//   DATETIMEBIND, SMALLDATETIMEBIND: the native layouts below; varlen is
//   ignored.  A NULL value leaves the buffer untouched.
// - A value longer than its buffer is cut; with the cut-notice control on,
//   DBERR_TRUNCATED (severity 4) is raised through the error handler and the
//   row is still delivered.
// - Text forms: integers in plain decimal; floats as printf "%.15g"; money
//   and small money with exactly four decimals ("-12.3456", "0.0000");
//   decimal and numeric as the server holds them, padded with zeros to the
//   column's scale; bit "0" or "1"; datetime "YYYY-MM-DD HH:MM:SS.mmm"
//   (year first; small datetime with ":00.000"); binary, image and
//   timestamp as hex digits in upper case without "0x".
// - Native layouts (little-endian): datetime: i32 days since 1900-01-01,
//   then u32 ticks of 1/300 s since midnight (ms = ticks * 10 / 3); small
//   datetime: u16 days, u16 minutes; money: the 64-bit count of 1/10000,
//   high 32 bits (signed) first, then the low 32 bits; small money: i32
//   count of 1/10000; floats and reals as an 8-byte double.
// - dbconvert: 45 -> 47 (hex text as above), 47 -> 60 (rounded half away
//   from zero beyond four decimals), 47 -> 61 (dates in the connection's
//   date order, mdy unless the server says otherwise, with "-" or "/"
//   separators, with a time "HH:MM[:SS[.mmm]]" or alone; or a time alone,
//   on 1900-01-01), and 47 -> 47, 61 -> 61, 60 -> 60 as copies.  A character
//   destination gets at most destlen - 1 characters and a NUL (destlen -1:
//   no limit).  The answer is the bytes written, without the NUL; a failure
//   answers -1 after DBERR_CONVERSION.
// - dbdatecrack fills a DbDateRecord: month 1 to 12, day of month 1 to 31,
//   millisecond 0 to 999.
//
// Remote procedure calls
// - Parameters are positional.  Fixed types (48, 50, 52, 56, 58, 59, 60,
//   61, 62, 122) take maxlen -1 and datalen -1 (0 for NULL); other types
//   take datalen >= 0.  Anything else is a usage error.
// - The return status and the output values are there once dbresults has
//   answered DB_NO_MORE_RESULTS, until the next send; before that
//   dbnumrets answers 0 and dbhasretstat FALSE.  Out-of-range dbretlen (-1)
//   and dbretdata (NULL) raise nothing.
//
// Records and argument orders
// - dbsetlname(login, value, field); dbapi_column_info(handle, kind,
//   column, record).
// - DbapiColumnInfo: the name at 4 holds at most 30 characters and a NUL;
//   the null flag at 0x70 is one byte; the type code and dbcollen sit in
//   bytes the users do not read (0x66, 0x68).  Unused bytes are zero.
//
// Connection info
// - dbapi_connection_info fails when the record's size word is not
//   sizeof(DbapiConnectionInfo); the version is the server's, 6.50 when it
//   gives none.
#pragma once

#include <cstddef>
#include <cstdint>

// The entries both libraries share.
#define DBLIB_API extern "C" __attribute__((visibility("default")))
using DBPROC = uint16_t;    // DBPROCESS handle, 0 = none
using DBCURSOR = uint16_t;  // server cursor handle, 0 = failure
using RETCODE = int16_t;    // SUCCEED 1, FAIL 0
using DBBOOL = int16_t;
using DBINT = int32_t;
struct LOGINREC;            // opaque
using DBMSGHANDLE_PROC = int16_t (*)(DBPROC dbproc, DBINT number, int16_t state, int16_t severity, const char* text);
using DBERRHANDLE_PROC = int16_t (*)(DBPROC dbproc, int16_t severity, int16_t number, int16_t os_error,
                                     const char* text, const char* os_text);

// Answers.
constexpr RETCODE SUCCEED = 1;
constexpr RETCODE FAIL = 0;
constexpr RETCODE DB_NO_MORE_RESULTS = 2;  // dbresults
constexpr int16_t DB_NO_MORE_ROWS = -2;    // dbnextrow, dbreadtext
constexpr int16_t DB_ROW_READ = 4;         // dbnextrow: a row was read
constexpr DBINT DB_READTEXT_FAIL = -1;     // dbreadtext

// Error handler answers.
constexpr int16_t DBHANDLER_CONTINUE = 1;
constexpr int16_t DBHANDLER_CANCEL = 2;
constexpr int16_t DBHANDLER_LIBRARY = 3;

// Errors the library raises through the error handler.
constexpr int16_t DBERR_LOGIN = 10003;      // the server refused the login
constexpr int16_t DBERR_CONNECT = 10004;    // no server to reach
constexpr int16_t DBERR_TIMEOUT = 10024;    // only when a script raises it
constexpr int16_t DBERR_USAGE = 20100;      // a routine called with bad arguments or a handle it does not know
constexpr int16_t DBERR_TRUNCATED = 20101;  // a bound value was cut (cut-notice control)
constexpr int16_t DBERR_CONVERSION = 20102; // dbconvert, dbdatecrack or a bind could not convert
constexpr int16_t DBERR_PENDING = 20103;    // a send while results are unread (strict pending control)
constexpr int16_t DBSEV_CONVERSION = 4;
constexpr int16_t DBSEV_USAGE = 7;
constexpr int16_t DBSEV_LOGIN = 9;

// Type codes (dbcoltype, RPC parameters, dbconvert).
constexpr int16_t DBTYPE_IMAGE = 34;
constexpr int16_t DBTYPE_TEXT = 35;
constexpr int16_t DBTYPE_VARBINARY = 37;
constexpr int16_t DBTYPE_INTN = 38;
constexpr int16_t DBTYPE_VARCHAR = 39;
constexpr int16_t DBTYPE_BINARY = 45;  // also a timestamp: named "timestamp", length 8
constexpr int16_t DBTYPE_CHAR = 47;
constexpr int16_t DBTYPE_INT1 = 48;
constexpr int16_t DBTYPE_BIT = 50;
constexpr int16_t DBTYPE_INT2 = 52;
constexpr int16_t DBTYPE_INT4 = 56;
constexpr int16_t DBTYPE_DATETIME4 = 58;
constexpr int16_t DBTYPE_REAL = 59;
constexpr int16_t DBTYPE_MONEY = 60;
constexpr int16_t DBTYPE_DATETIME = 61;
constexpr int16_t DBTYPE_FLT8 = 62;
constexpr int16_t DBTYPE_DECIMAL = 106;
constexpr int16_t DBTYPE_NUMERIC = 108;
constexpr int16_t DBTYPE_FLTN = 109;
constexpr int16_t DBTYPE_MONEYN = 110;
constexpr int16_t DBTYPE_DATETIMN = 111;
constexpr int16_t DBTYPE_MONEY4 = 122;

// Bind types (dbbind, dbcursorbind).
constexpr int16_t TINYBIND = 1;
constexpr int16_t SMALLBIND = 2;
constexpr int16_t INTBIND = 3;
constexpr int16_t CHARBIND = 4;
constexpr int16_t BINARYBIND = 5;
constexpr int16_t DATETIMEBIND = 7;
constexpr int16_t MONEYBIND = 8;
constexpr int16_t FLT8BIND = 9;
constexpr int16_t STRINGBIND = 10;
constexpr int16_t NTBSTRINGBIND = 11;
constexpr int16_t VARYBINBIND = 13;
constexpr int16_t SMALLMONEYBIND = 15;
constexpr int16_t SMALLDATETIMEBIND = 16;

// Options (dbsetopt, dbclropt).
constexpr int16_t DBTEXTLIMIT = 4;
constexpr int16_t DBTEXTSIZE = 5;
constexpr int16_t DBNOEXEC = 10;
constexpr int16_t DBSHOWPLAN = 12;

// Login fields (dbsetlname).  6, 7 and 9 only in msdblib3; 7 and 9 take no
// value.
constexpr int16_t DBSETHOST = 1;
constexpr int16_t DBSETUSER = 2;
constexpr int16_t DBSETPWD = 3;
constexpr int16_t DBSETAPP = 4;
constexpr int16_t DBSETLANG = 6;
constexpr int16_t DBSETSECURE = 7;    // integrated login
constexpr int16_t DBSETVERSION60 = 9; // the 6.0 login version

// Server cursors.
constexpr int16_t DBCURSOR_FORWARD = 0;
constexpr int16_t DBCURSOR_KEYSET = -1;
constexpr int16_t DBCURSOR_DYNAMIC = 1;
constexpr int16_t DBCURSOR_INSENSITIVE = -2;  // msdblib3 only
constexpr int16_t DBCURSOR_READONLY = 1;
constexpr int16_t DBCURSOR_LOCK = 2;
constexpr int16_t DBCURSOR_OPT = 3;
constexpr int16_t DBCURSOR_OPTVAL = 4;
constexpr int16_t DBFETCH_FIRST = 1;
constexpr int16_t DBFETCH_NEXT = 2;
constexpr int16_t DBFETCH_PRIOR = 3;
constexpr int16_t DBFETCH_ABSOLUTE = 4;
constexpr int16_t DBFETCH_RELATIVE = 5;
constexpr int16_t DBFETCH_LAST = 6;
constexpr DBINT DBCURSOR_FETCHED = 1;       // row status: a row was fetched
constexpr DBINT DBCURSOR_ENDOFRESULTS = 8;  // row status: past the end
constexpr int16_t DBCURSOR_UPDATE = 1;      // dbcursor: values = the whole UPDATE text
constexpr int16_t DBCURSOR_DELETE = 2;

// dbapi_column_info kinds.
constexpr int16_t DBCOLINFO_REGULAR = 1;  // handle is a DBPROC; columns counted without expressions
constexpr int16_t DBCOLINFO_CURSOR = 3;   // handle is a DBCURSOR

// dbrpcparam status.
constexpr int16_t DBRPC_INPUT = 0;
constexpr int16_t DBRPC_OUTPUT = 1;

#pragma pack(push, 1)
// Filled by dbapi_column_info; the caller sets `size` first.
struct DbapiColumnInfo {
    uint32_t size;          // sizeof(DbapiColumnInfo)
    char name[31];          // NUL-terminated, at most 30 characters
    uint8_t reserved1[67];
    int16_t type;           // the type code
    DBINT max_length;       // dbcollen
    uint8_t precision;      // 0x6C
    uint8_t scale;          // 0x6D
    uint8_t reserved2[2];
    uint8_t nullable;       // 0x70: 1 when the column takes NULL
    uint8_t reserved3[3];
    uint16_t identity;      // 0x74: 1 for an identity column
};
static_assert(sizeof(DbapiColumnInfo) == 118);
static_assert(offsetof(DbapiColumnInfo, name) == 4);
static_assert(offsetof(DbapiColumnInfo, precision) == 0x6C);
static_assert(offsetof(DbapiColumnInfo, scale) == 0x6D);
static_assert(offsetof(DbapiColumnInfo, nullable) == 0x70);
static_assert(offsetof(DbapiColumnInfo, identity) == 0x74);

// Filled by dbapi_connection_info; the caller sets `size` first.
struct DbapiConnectionInfo {
    uint32_t size;  // sizeof(DbapiConnectionInfo)
    uint16_t reserved1;
    uint16_t major_version;  // 6
    uint16_t minor_version;  // 8: 50 for 6.50
    char server_name[31];    // the name given to dbopen, NUL-terminated
    uint8_t reserved2[515];
};
static_assert(sizeof(DbapiConnectionInfo) == 556);
static_assert(offsetof(DbapiConnectionInfo, major_version) == 6);
static_assert(offsetof(DbapiConnectionInfo, minor_version) == 8);
#pragma pack(pop)

// Filled by dbdatecrack.
struct DbDateRecord {
    DBINT year;         // 1753 to 9999
    DBINT month;        // 1 to 12
    DBINT day;          // of the month, 1 to 31
    DBINT hour;         // 0 to 23
    DBINT minute;
    DBINT second;
    DBINT millisecond;  // 0 to 999
};
static_assert(sizeof(DbDateRecord) == 28);

// A. Library, task and handlers.
DBLIB_API RETCODE dbinit(void) noexcept;
DBLIB_API DBMSGHANDLE_PROC dbmsghandle(DBMSGHANDLE_PROC handler) noexcept;   // per task; answers the previous one
DBLIB_API DBERRHANDLE_PROC dberrhandle(DBERRHANDLE_PROC handler) noexcept;
DBLIB_API void dbapi_task_exit(void) noexcept;  // ends the library for the calling task

// B. Login and connection.
DBLIB_API LOGINREC* dblogin(void) noexcept;
DBLIB_API RETCODE dbsetlname(LOGINREC* login, const char* value, int16_t field) noexcept;
DBLIB_API void dbfreelogin(LOGINREC* login) noexcept;
DBLIB_API DBPROC dbopen(LOGINREC* login, const char* server) noexcept;
DBLIB_API void dbclose(DBPROC dbproc) noexcept;
DBLIB_API RETCODE dbapi_set_packet_size(LOGINREC* login, DBINT size) noexcept;  // msdblib3 only
DBLIB_API RETCODE dbuse(DBPROC dbproc, const char* database) noexcept;  // msdblib3 only
DBLIB_API RETCODE dbapi_connection_info(DBPROC dbproc, DbapiConnectionInfo* info) noexcept;  // msdblib3 only

// C. Command buffer, execution, cancel.
DBLIB_API RETCODE dbcmd(DBPROC dbproc, const char* text) noexcept;
DBLIB_API RETCODE dbfcmd(DBPROC dbproc, const char* format, ...) noexcept;
DBLIB_API RETCODE dbsetopt(DBPROC dbproc, int16_t option, const char* param) noexcept;
DBLIB_API RETCODE dbclropt(DBPROC dbproc, int16_t option, const char* param) noexcept;
DBLIB_API RETCODE dbsqlexec(DBPROC dbproc) noexcept;
DBLIB_API RETCODE dbsqlsend(DBPROC dbproc) noexcept;
DBLIB_API DBBOOL dbapi_reply_ready(DBPROC dbproc) noexcept;  // never blocks
DBLIB_API RETCODE dbsqlok(DBPROC dbproc) noexcept;
DBLIB_API RETCODE dbcancel(DBPROC dbproc) noexcept;

// D. Results and rows.  Columns count from 1.
DBLIB_API RETCODE dbresults(DBPROC dbproc) noexcept;
DBLIB_API DBBOOL dbapi_command_can_return_rows(DBPROC dbproc) noexcept;
DBLIB_API DBBOOL dbapi_rows_returned(DBPROC dbproc) noexcept;
DBLIB_API int16_t dbnumcols(DBPROC dbproc) noexcept;
DBLIB_API const char* dbcolname(DBPROC dbproc, int16_t column) noexcept;
DBLIB_API int16_t dbcoltype(DBPROC dbproc, int16_t column) noexcept;
DBLIB_API DBINT dbcollen(DBPROC dbproc, int16_t column) noexcept;
// msdblib3 only.
DBLIB_API RETCODE dbapi_column_info(uint16_t handle, int16_t kind, int16_t column, DbapiColumnInfo* info) noexcept;
DBLIB_API DBINT dbapi_column_user_type(DBPROC dbproc, int16_t column) noexcept;  // nvxdbapi only: the gateway's four bytes
DBLIB_API RETCODE dbbind(DBPROC dbproc, int16_t column, int16_t bind_type, DBINT varlen, void* dest) noexcept;
DBLIB_API int16_t dbnextrow(DBPROC dbproc) noexcept;
DBLIB_API DBINT dbdatlen(DBPROC dbproc, int16_t column) noexcept;
DBLIB_API RETCODE dbcanquery(DBPROC dbproc) noexcept;
DBLIB_API DBINT dbcount(DBPROC dbproc) noexcept;

// E. Conversion.
DBLIB_API DBINT dbconvert(DBPROC dbproc, int16_t source_type, const void* source, DBINT source_length,
                          int16_t dest_type, void* dest, DBINT dest_length) noexcept;
DBLIB_API RETCODE dbdatecrack(DBPROC dbproc, DbDateRecord* record, const void* datetime) noexcept;

// F. Row timestamps: the one the server gave the last update of the
// command, until the next send.
DBLIB_API int16_t dbtsnewlen(DBPROC dbproc) noexcept;  // <= 0: none
DBLIB_API const uint8_t* dbtsnewval(DBPROC dbproc) noexcept;

// G. Text and image.
DBLIB_API const uint8_t* dbtxptr(DBPROC dbproc, int16_t column) noexcept;        // 16 bytes, NULL: none
DBLIB_API const uint8_t* dbtxtimestamp(DBPROC dbproc, int16_t column) noexcept;  // 8 bytes, NULL: none
DBLIB_API RETCODE dbwritetext(DBPROC dbproc, const char* object, const uint8_t* text_pointer, int16_t pointer_length,
                              const uint8_t* timestamp, DBBOOL log, DBINT size, const void* data) noexcept;
DBLIB_API RETCODE dbmoretext(DBPROC dbproc, DBINT size, const void* data) noexcept;
DBLIB_API DBINT dbreadtext(DBPROC dbproc, void* buffer, DBINT size) noexcept;  // > 0, 0, -1 or -2

// H. Remote procedure calls.
DBLIB_API RETCODE dbrpcinit(DBPROC dbproc, const char* name, int16_t options) noexcept;
DBLIB_API RETCODE dbrpcparam(DBPROC dbproc, const char* name, int16_t status, int16_t type, DBINT max_length,
                             DBINT data_length, const void* value) noexcept;
DBLIB_API RETCODE dbrpcsend(DBPROC dbproc) noexcept;
DBLIB_API int16_t dbnumrets(DBPROC dbproc) noexcept;
DBLIB_API DBINT dbretlen(DBPROC dbproc, int16_t index) noexcept;  // -1 out of range, 0 NULL
DBLIB_API const void* dbretdata(DBPROC dbproc, int16_t index) noexcept;
DBLIB_API DBBOOL dbhasretstat(DBPROC dbproc) noexcept;
DBLIB_API DBINT dbretstatus(DBPROC dbproc) noexcept;

// I. Server cursors.
DBLIB_API DBCURSOR dbcursoropen(DBPROC dbproc, const char* statement, int16_t scroll, int16_t concurrency,
                                uint16_t rows, DBINT* status) noexcept;
DBLIB_API RETCODE dbcursorbind(DBCURSOR cursor, int16_t column, int16_t bind_type, DBINT varlen, DBINT* length,
                               void* value) noexcept;
DBLIB_API RETCODE dbcursorfetch(DBCURSOR cursor, int16_t fetch_type, DBINT row) noexcept;
DBLIB_API RETCODE dbcursor(DBCURSOR cursor, int16_t operation, int16_t row, const char* table,
                           const char* values) noexcept;
DBLIB_API RETCODE dbcursorcolinfo(DBCURSOR cursor, int16_t column, char* name, int16_t* type, DBINT* length,
                                  DBINT* user_type) noexcept;
DBLIB_API void dbcursorclose(DBCURSOR cursor) noexcept;
