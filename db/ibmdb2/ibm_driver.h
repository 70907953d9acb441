// Internal routines of the IBM DB2 driver shared between its files: the
// string ids, the server platform codes, the connection record, the
// driver-wide state and every handler the dispatch reaches, grouped by the
// part of the driver that carries it out.
#pragma once

#include <cstdint>
#include <string>

#include "db/common/context.h"
#include "db/common/drv_line_text.h"
#include "db/common/lib_entry.h"
#include "platform/cae/cae.h"
#include "platform/win16/windows.h"

struct HostList;
struct KeyTable;
struct TableEntry;
struct ColumnEntry;

// The driver's SQLCA is the client's record.
using IbmSqlca = CaeSqlca;

// String resources of the driver.
enum IbmString : UINT {
    IBM_STR_SQL_ERROR = 69,
    IBM_STR_SEE_MANUAL = 74,
    IBM_STR_BIND_PACKAGE = 78,
    IBM_STR_COMMUNICATIONS = 80,
    IBM_STR_TOKENS_ARE = 81,
    IBM_STR_SQL_ERROR_STATE = 82,
    IBM_STR_NOT_CATALOGED = 83,
    IBM_STR_NO_CATALOG_TABLES = 85,
    IBM_STR_ROWS_PENDING = 87,
    IBM_STR_RESPONSE_PENDING = 88,
    IBM_STR_SEE_MVS_MANUAL = 89,
    IBM_STR_MVS_CHECK_PENDING = 90,
    IBM_STR_MVS_WARNING = 91,
    IBM_STR_MVS_ERROR = 92,
    // The driver's own refusals of what would not fit, not match or has no record.
    IBM_STR_NOT_LOGGED_IN = 100,
    IBM_STR_DATABASE_TOO_LONG = 101,
    IBM_STR_OTHER_CONNECTION = 102,
    IBM_STR_CATALOG_OWNER_REFUSED = 103,
    IBM_STR_SYSTEM_OWNER_REFUSED = 104,
};

// Server platforms, from the product signature and SQLERRMC at connect.
inline constexpr uint16_t IBM_PLATFORM_OS2_DBM = 1;
inline constexpr uint16_t IBM_PLATFORM_DB2_2 = 2;
inline constexpr uint16_t IBM_PLATFORM_DB2_6000 = 3;
inline constexpr uint16_t IBM_PLATFORM_DB2_400 = 4;
inline constexpr uint16_t IBM_PLATFORM_DB2_MVS = 5;
inline constexpr uint16_t IBM_PLATFORM_SQLDS = 6;

// IbmConnection.flags
inline constexpr uint8_t IBM_SHARED = 0x01;          // a second transaction object's record
inline constexpr uint8_t IBM_RETURNS_ROWS = 0x02;    // the prepared statement returns rows
inline constexpr uint8_t IBM_DELIMIT = 0x04;         // delimit identifiers
inline constexpr uint8_t IBM_UPM_LOGON = 0x08;
inline constexpr uint8_t IBM_STARTED_USING = 0x10;   // this record's start-using made the connection
inline constexpr uint8_t IBM_STATIC_BIND = 0x40;
inline constexpr uint8_t IBM_COUNTED = 0x80;         // counted in the connection count

// IbmConnection.dba_state
inline constexpr uint8_t IBM_DBA_NO_TEST = 0;
inline constexpr uint8_t IBM_DBA_TEST = 'D';

inline constexpr int IBM_OWNER_SIZE = 9;             // 8 characters and the NUL
inline constexpr int IBM_NUMERIC_FORMAT_SIZE = 32;
inline constexpr int IBM_DATABASE_NAME_SIZE = 20;    // 19 characters and the NUL
inline constexpr int16_t IBM_DEFAULT_LOGIN_ATTEMPTS = 999;
inline constexpr uint32_t IBM_FATAL = 999;           // DriverContext.fifth_arg of a fatal error
inline constexpr int IBM_MAX_CURSORS = 5;            // slots in each cursor-slot table

// The driver's record of one host transaction's connection, on
// DriverContext.connection.
struct IbmConnection {
    uint16_t column_count;         // variables of the kept descriptor
    void* kept_descriptor;         // pool copy of the SQLDA described last, NULL when none
    char* catalog_owner;           // 9-byte pool text
    char product_signature[8];     // SQLERRP after the connect, not terminated
    uint16_t platform;             // IBM_PLATFORM_*
    uint8_t flags;
    uint8_t dba_state;
    char* system_owner;            // 9-byte pool text
    char* group_id;                // pool text or NULL
    char* table_criteria;          // pool text or NULL
    char numeric_format[IBM_NUMERIC_FORMAT_SIZE];  // two "%s": integer part, fraction part
    void* column_name_cache;
    int16_t login_attempts;        // the most login dialogs and connect attempts of one connect
    uint8_t format_args_as_exp;
};

inline IbmConnection* ibm_connection(const DriverContext* ctx) {
    return static_cast<IbmConnection*>(ctx->connection);
}

// What the one database connection of the process was opened with and
// answered, so that a later connect that reuses it is checked against it and
// learns the same platform.
struct IbmLiveConnection {
    bool open;
    char database[IBM_DATABASE_NAME_SIZE];
    std::string login_user;        // the user id the connection was opened for
    char authorization_id[IBM_OWNER_SIZE];
    char product_signature[8];
    int16_t errml;
    char errmc[70];
    bool decimal_comma;            // the packages were bound with the comma as decimal point
};

// One cursor slot of package 4: a context's sections while it holds it.
struct IbmCursorSlot {
    uint16_t key = 0;              // the holder's DriverContext.dbms_handle, 0 when free
    bool open = false;             // its cursor was opened and not closed since
    // Positioned slots: the host's cursor name at the OPEN, empty when none.
    // The driver's own copy: it outlives the pool of a context that goes
    // away without closing, where another context may still look it up.
    std::string cursor_name;
};

// Driver-wide state: one copy for every task that loads the library.
struct IbmDriverState {
    IbmSqlca sqlca;
    int16_t connection_count;      // connections made and not yet disconnected
    uint16_t cataloging_refused;
    char database_name[IBM_DATABASE_NAME_SIZE];  // handed to the client's database services
    IbmLiveConnection live;
    IbmCursorSlot normal_slots[IBM_MAX_CURSORS];
    IbmCursorSlot positioned_slots[IBM_MAX_CURSORS];
    drv::LineSeed line_seed;       // the painter window and widest width the last DDL block left
};
IbmDriverState& ibm_state();
inline IbmSqlca& ibm_sqlca() { return ibm_state().sqlca; }

// ---- The entry (ibm_entry.cpp, ibm_answers.cpp) ----

QS_EXPORT int16_t QS_IBM_ROUT(DriverContext* ctx) noexcept;
int16_t ibm_lib_start(HINSTANCE instance);
void ibm_ddl_dispatch(DriverContext* ctx);
// The answers of the capability questions that need no handler.
bool ibm_capability_answer(DriverContext* ctx, uint16_t command);

// ---- Connection, DBParm and transactions (ibm_connect.cpp, ibm_dbparm.cpp) ----

void ibm_init_connection_record(DriverContext* ctx);
void ibm_parse_dbparm(DriverContext* ctx, HostList* list);
void ibm_clone_connection_record(DriverContext* ctx);
// True when the context is connected (counted) at the end.
bool ibm_connect(DriverContext* ctx, const ConnectRequest* request);
void ibm_connect_command(DriverContext* ctx, const ConnectRequest* request);
void ibm_disconnect(DriverContext* ctx);
void ibm_disconnect_and_free(DriverContext* ctx);
// Gives back the record and its pool texts; connects and disconnects nothing.
void ibm_free_connection_record(DriverContext* ctx);
void ibm_commit(DriverContext* ctx);
void ibm_rollback(DriverContext* ctx);
void ibm_rows_affected(DriverContext* ctx);
void ibm_check_decimal_comma(DriverContext* ctx);
// The platform a product signature and SQLERRMC name.
uint16_t ibm_detect_platform(const char (&signature)[8], const char* errmc, int errml);
// Whether a NumericFormat text is a format of exactly two "%s" and nothing
// else with a '%'; only such a text is kept.
bool ibm_numeric_format_acceptable(const char* text);

// ---- The requests of the driver's own statements in package 1 (ibm_requests.cpp) ----

// The 40-byte program id of package 1 to 5, as the requests name it.
const char* ibm_program_id(int package);

void ibm_package1_prepare(uint16_t section, const char* text);
void ibm_package1_open(uint16_t section);
void ibm_package1_fetch_text(uint16_t section, uint16_t statement, char* buffer, uint16_t size);
void ibm_package1_close(uint16_t section);
void ibm_package1_transaction(uint16_t call_type);

// The request shapes of every package: PREPARE of a text, a call without
// descriptors (OPEN, EXECUTE, CLOSE, COMMIT, ROLLBACK), and a call whose
// output is the caller's SQLDA as descriptor 3 (DESCRIBE, FETCH).
void ibm_request_prepare(int package, uint16_t section, const char* text, uint16_t length);
void ibm_request_call(int package, uint16_t call_type, uint16_t section);
void ibm_request_into_sqlda(int package, uint16_t call_type, uint16_t section, CaeSqlda* sqlda);
// A text run at once on the section (EXECUTE IMMEDIATE).
void ibm_request_execute_immediate(int package, uint16_t section, const char* text, uint16_t length);

// ---- SQLCA errors and messages (ibm_errors.cpp) ----

// The one way a non-zero SQLCODE becomes return_code and message.
void ibm_report_sqlca_error(DriverContext* ctx);
int16_t ibm_get_error_text(DriverContext* ctx);
void ibm_format_mvs_tokens(DriverContext* ctx);

// ---- The command handlers, each in the file of its subsystem ----

// Login dialog: answers 1 (OK), 2 (cancelled).
int ibm_login_dialog(DriverContext* ctx, const ConnectRequest* request, int previous_outcome);
void ibm_close_cursor(DriverContext* ctx);
void ibm_prepare_statement(DriverContext* ctx);
void ibm_open_or_execute(DriverContext* ctx);
void ibm_execute_prepared(DriverContext* ctx);
void ibm_describe_statement(DriverContext* ctx);
void ibm_fetch_next(DriverContext* ctx);
void ibm_bind_output(DriverContext* ctx);
void ibm_get_column_count(DriverContext* ctx);
void ibm_describe_host_columns(DriverContext* ctx);
void ibm_bind_host_columns(DriverContext* ctx);
void ibm_fetch_host_columns(DriverContext* ctx);
void ibm_select_type_in_list_box(DriverContext* ctx);
void ibm_type_from_list_box(DriverContext* ctx);
void ibm_type_description(DriverContext* ctx);
void ibm_type_from_sql_type(DriverContext* ctx);
void ibm_fill_type_list_box(DriverContext* ctx);
void ibm_type_max_length(DriverContext* ctx);
void ibm_check_identifier(DriverContext* ctx);
void ibm_type_host_type(DriverContext* ctx);
void ibm_type_default_length(DriverContext* ctx);
void ibm_is_system_table(DriverContext* ctx);
void ibm_format_datetime_literal(DriverContext* ctx);
void ibm_quote_identifier(DriverContext* ctx);
void ibm_fix_integer_literal(DriverContext* ctx);
void ibm_build_type_list(DriverContext* ctx);
void ibm_format_decimal_literal(DriverContext* ctx, char* text, uint16_t size);
void ibm_list_tables(DriverContext* ctx);
void ibm_describe_table(DriverContext* ctx);
void ibm_get_table_attributes(DriverContext* ctx);
void ibm_list_columns(DriverContext* ctx);
void ibm_get_column_attributes(DriverContext* ctx);
void ibm_get_table_and_column_attributes(DriverContext* ctx);
void ibm_list_indexes(DriverContext* ctx);
void ibm_list_unique_keys(DriverContext* ctx);
void ibm_column_exists(DriverContext* ctx);
void ibm_get_primary_key(DriverContext* ctx);
void ibm_list_foreign_keys(DriverContext* ctx);
void ibm_list_referencing_tables(DriverContext* ctx);
void ibm_get_view_text(DriverContext* ctx);
void ibm_ensure_catalog_tables(DriverContext* ctx);
void ibm_is_catalog_column(DriverContext* ctx);
// The repository attributes of a table, and those of its columns (or of the
// one column given) through the key table of ColumnAttributeKey items.
void ibm_read_table_attributes(DriverContext* ctx, TableEntry* table);
void ibm_read_column_attributes(DriverContext* ctx, const char* table, KeyTable* keys, ColumnEntry* column);
void ibm_read_catalog_list(DriverContext* ctx, uint16_t command);
void ibm_read_column_attributes_list(DriverContext* ctx);
void ibm_primary_key_syntax(DriverContext* ctx, uint32_t key, uint32_t old_key);
void ibm_foreign_key_syntax(DriverContext* ctx, uint32_t list, uint32_t old_list);
void ibm_ddl_syntax(DriverContext* ctx, uint16_t command);
void ibm_attribute_syntax(DriverContext* ctx, uint16_t command);
void ibm_edit_style_syntax(DriverContext* ctx);
void ibm_delete_edit_style(DriverContext* ctx);
void ibm_clean_catalog_syntax(DriverContext* ctx);
void ibm_list_database_aliases(DriverContext* ctx);
void ibm_admin_dialog(DriverContext* ctx);
void ibm_insert_catalog_menu_item(DriverContext* ctx);
