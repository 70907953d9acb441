// Internal routines of the Oracle driver shared between its files.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "db/common/context.h"
#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/lib_entry.h"
#include "platform/win16/windows.h"

// Oracle error 1 (unique key violated) inside the driver only: the
// dispatch entry turns it into return code 1 with SQL code -1.
inline constexpr int32_t STATUS_ORA_DUPLICATE = -99999;

// String resources of the driver.
enum OraString : UINT {
    // Data type names: a type id is the id of its upper-case name.
    ORA_STR_TYPE_CHAR = 1,
    ORA_STR_TYPE_NUMBER = 2,
    ORA_STR_TYPE_LONG = 3,
    ORA_STR_TYPE_RAW = 4,
    ORA_STR_TYPE_LONG_RAW = 5,
    ORA_STR_TYPE_DATE = 6,
    ORA_STR_TYPE_VARCHAR2 = 7,
    ORA_STR_TYPE_FLOAT = 8,
    ORA_STR_TYPE_VARCHAR = 9,
    ORA_STR_TYPE_ROWID = 10,
    // The names the painters show.
    ORA_STR_TYPE_LABEL_CHARACTER = 27,
    ORA_STR_TYPE_LABEL_NUMBER = 28,
    ORA_STR_TYPE_LABEL_LONG = 29,
    ORA_STR_TYPE_LABEL_RAW = 30,
    ORA_STR_TYPE_LABEL_LONG_RAW = 31,
    ORA_STR_TYPE_LABEL_DATETIME = 32,
    ORA_STR_TYPE_LABEL_VARCHAR2 = 33,
    ORA_STR_TYPE_LABEL_FLOAT = 34,
    ORA_STR_TYPE_LABEL_VARCHAR = 35,
    ORA_STR_TYPE_LABEL_ROWID = 36,
    ORA_STR_BLOB_TYPE = 65,
    ORA_STR_LOCAL_ONE_CONNECTION = 66,
    ORA_STR_ROWS_PENDING = 67,
    ORA_STR_CURSOR_NOT_UPDATABLE = 68,
    ORA_STR_ROW_TOO_LONG = 69,
    ORA_STR_BIND_VALUE_TOO_BIG = 71,
    ORA_STR_PROC_OVERLOADED = 72,
    ORA_STR_PROC_MODE_IN_OUT = 73,
    ORA_STR_PROC_TYPE = 74,
    ORA_STR_PROC_MODE_OUT = 75,
    ORA_STR_PROC_NO_SELECT = 76,
    ORA_STR_FETCH_MEMORY = 77,
    ORA_STR_NOT_ENOUGH_MEMORY = 78,
    ORA_STR_NO_COLUMNS = 79,
    ORA_STR_RESPONSE_PENDING = 80,
    ORA_STR_CANCELLED = 81,
    ORA_STR_CONNECT_AS_CATALOG_OWNER = 82,
    ORA_STR_INVALID_LOGIN_ID = 100,
    ORA_STR_EXPLAIN = 102,
    ORA_STR_NO_VIEW_TEXT_AUTHORITY = 103,
    ORA_STR_LOGON_TOO_LONG = 120,
    ORA_STR_CATALOG_OWNER_TOO_LONG = 121,
    ORA_STR_NOT_CONNECTED = 122,
    ORA_STR_CATALOG_OWNER_NOT_NAME = 130,
    ORA_STR_EDIT_STYLE_TABLE_FAILED = 131,
    ORA_STR_BLOB_NO_CONDITION = 140,
    ORA_STR_BLOB_UPDATE_UNDONE = 141,
    // Refusals of a command that lacks what it works on.
    ORA_STR_ALREADY_CONNECTED = 150,
    ORA_STR_NO_CONNECT_REQUEST = 151,
    ORA_STR_NO_MENU = 152,
    ORA_STR_NO_DATE_VALUE = 153,
    ORA_STR_BLOB_NO_POOL = 154,
    ORA_STR_ARGUMENT_MISSING = 155,
    ORA_STR_NO_STATEMENT = 156,
    ORA_STR_NOT_PREPARED = 157,
    ORA_STR_NO_BIND_VALUES = 158,
    // The profile editor: DBMS identifier texts and window titles of every
    // Oracle version; each build answers with its own pair.
    ORA_STR_DBMS_ID_6 = 7020,
    ORA_STR_DBMS_ID_7 = 7021,
    ORA_STR_DBMS_ID_71 = 7022,
    ORA_STR_DBMS_ID_72 = 7023,
    ORA_STR_DBMS_ID_73 = 7024,
    ORA_STR_PROFILE_TITLE_6 = 7025,
    ORA_STR_PROFILE_TITLE_7 = 7026,
    ORA_STR_PROFILE_TITLE_71 = 7027,
    ORA_STR_PROFILE_TITLE_72 = 7028,
    ORA_STR_PROFILE_TITLE_73 = 7029,
    // The administration dialogs: menu items, prompts, privilege words (the
    // ids of their check boxes) and the words of GRANT and REVOKE.
    ORA_STR_MENU_USERS = 4813,
    ORA_STR_MENU_TABLE_SECURITY = 4816,
    ORA_STR_ENTER_USER_NAME = 4817,
    ORA_STR_ENTER_PASSWORD = 4818,
    ORA_STR_PRIVILEGE_ALL = 1008,
    ORA_STR_PRIVILEGE_ALTER = 1009,
    ORA_STR_PRIVILEGE_DELETE = 1010,
    ORA_STR_PRIVILEGE_INDEX = 1011,
    ORA_STR_PRIVILEGE_INSERT = 1012,
    ORA_STR_PRIVILEGE_SELECT = 1013,
    ORA_STR_PRIVILEGE_UPDATE = 1014,
    ORA_STR_PRIVILEGE_REFERENCES = 1015,
    ORA_STR_WORD_GRANT = 1202,
    ORA_STR_WORD_FROM = 1203,
    ORA_STR_WORD_TO = 1204,
    ORA_STR_WORD_REVOKE = 1208,
    ORA_STR_WORD_ON = 1209,
};

// Appends a name as a delimited identifier: in double quotes, every double
// quote inside doubled.  The case is the caller's to choose.  Every name of
// an administration statement (users, owners, tables, columns, passwords)
// goes here.
inline void ora_append_identifier(std::string& sql, std::string_view name) { drv_append_delimited_name(sql, name); }

// The dispatch entry: every command of the host arrives here.
QS_EXPORT int16_t QS_ORACLE_ROUT(DriverContext* ctx) noexcept;

// Answers that the dispatch entry gives itself (ora_answers.cpp).  Each
// returns false when the code is not one of its answers.
bool ora_constant_answer(DriverContext* ctx, uint16_t command);
bool ora_table_answer(DriverContext* ctx, uint16_t command);
void ora_explain(DriverContext* ctx);
void ora_can_read_view_text(DriverContext* ctx);
void ora_format_bind_name(DriverContext* ctx);
void ora_get_delete_rules(DriverContext* ctx);
void ora_get_limits(DriverContext* ctx);
void ora_get_public_name(DriverContext* ctx);

// Errors, the trace and case folding (ora_report.cpp).
// The Oracle error left in a cursor or logon area into return_code and
// message: 1 becomes STATUS_ORA_DUPLICATE, 1403 return code 1, 1406 return
// code 2, any other number itself with Oracle's text.
void ora_set_error(DriverContext* ctx, const void* area);
// The error of a failed logon, taken from the logon data area as it is.
void ora_set_logon_error(DriverContext* ctx);
// Reports a text to the host's trace, keeping the command's fields.
void ora_notify_sql(DriverContext* ctx, const char* text);
// Folds a name or statement in place unless MixedCase is on.
void ora_fold_case(DriverContext* ctx, char* text, bool upper);

// Connection (ora_connect.cpp).
struct HostList;
void ora_connect(DriverContext* ctx);
// Applies the parsed DBParm options; the logon text is given only at login.
// Answers false when the login must end here.
bool ora_apply_dbparm(DriverContext* ctx, HostList* options, const char* logon_text);
void ora_share_connection(DriverContext* ctx);
void ora_open_cursor(DriverContext* ctx);
void ora_get_user_name(DriverContext* ctx, bool dba_test);
void ora_disconnect(DriverContext* ctx);
void ora_commit(DriverContext* ctx);
void ora_rollback(DriverContext* ctx);
void ora_alloc_connection(DriverContext* ctx);
// The answers taken from the connection record (94, 101, 135, 223, 242,
// 226, 275, 295); false for any other code.
bool ora_connection_answer(DriverContext* ctx, uint16_t command);

// The catalog query runner (ora_catalog_query.cpp).
void ora_catalog_query(DriverContext* ctx, char* statement);
// The same without the report to the host and without the long-column
// width; numeric columns arrive as 4-byte integers.
void ora_catalog_query_wide(DriverContext* ctx, char* statement);
void ora_catalog_query_alloc(DriverContext* ctx, int capacity, int rows);
void ora_catalog_query_free(DriverContext* ctx);

// Statements (ora_prepare.cpp).  A statement's cache entry, fetch block and
// kept records are ora_statement.h's; ora_statement.cpp also defines
// ora_release_cache_entry, the handler of CMD_FREE_CURSOR.
// Reports a statement to the host's trace, a password in it masked.
void ora_report_statement(DriverContext* ctx, const char* text);
void ora_prepare(DriverContext* ctx, bool defer, bool cache);
void ora_release_cache_entry(DriverContext* ctx);
void ora_row_count(DriverContext* ctx);
void ora_cancel(DriverContext* ctx);

// The column-list path (ora_fetch.cpp).
void ora_describe(DriverContext* ctx);
void ora_describe_columns(DriverContext* ctx, bool table_mode);
void ora_define_fetch_buffers(DriverContext* ctx);
void ora_execute(DriverContext* ctx, bool asynchronous);
void ora_fetch_next(DriverContext* ctx);

// The asynchronous wait (ora_wait.cpp).
// Makes a client call; in non-blocking mode repeats it while it would
// block, running the message loop in between, until it answers, the
// DbGetTime limit passes or a cancel arrives.  A quit message the loop
// took meanwhile is posted again, once, when the wait ends.
int16_t ora_call(DriverContext* ctx, const std::function<int16_t()>& call);
