// Internal routines of the SQL Server driver shared between its files: the
// string ids, the library entry and every handler the dispatch reaches,
// grouped by the part of the driver that carries it out.
#pragma once

#include <cstdint>

#include "db/common/context.h"
#include "db/common/lib_entry.h"
#include "db/dblib/common/dblib_driver.h"
#include "platform/win16/windows.h"

struct HostList;
struct TableEntry;
struct ColumnEntry;

// String resources of the driver.
enum MssString : UINT {
    // Data types: a type id is the id of its SQL name (1 to 24); the name
    // the painters show is the type id + MSS_STR_TYPE_DISPLAY_OFFSET.
    MSS_STR_TYPE_FIRST = 1,
    MSS_STR_TYPE_LAST = 24,
    MSS_STR_TYPE_DISPLAY_FIRST = 26,
    MSS_STR_TYPE_DISPLAY_LAST = 49,
    // The login.
    MSS_STR_INVALID_LOGIN_ID = 100,
    MSS_STR_INVALID_SERVER_NAME = 101,
    MSS_STR_CATALOG_UNAVAILABLE = 50,
    MSS_STR_CATALOG_OWNER_REFUSED = 150,
    MSS_STR_ALREADY_CONNECTED = 151,
    // The administration of logins.
    MSS_STR_PASSWORDS_DIFFER = 105,
    // Refusals of the asynchronous guard.
    MSS_STR_RESPONSE_PENDING = 110,
    MSS_STR_ROWS_PENDING = 112,
    // Statements.
    MSS_STR_RESULT_SET_NOT_FOUND = 103,
    MSS_STR_REQUEST_CANCELLED = 111,
    MSS_STR_NULL_STATEMENT = 117,
    // Remote procedure calls.
    MSS_STR_PARAMETER_COUNT = 114,
    MSS_STR_PARAMETER_RANGE = 115,
    MSS_STR_NO_RETURN_STATUS = 116,
    // Text, image and binary values.
    MSS_STR_INVALID_BINARY = 106,
    MSS_STR_BINARY_TOO_LONG = 107,
    MSS_STR_BLOB_MANY_ROWS = 108,
    MSS_STR_BLOB_COLUMN_TYPE = 113,
    MSS_STR_BLOB_NO_CONDITION = 190,
    MSS_STR_BLOB_UPDATE_UNDONE = 191,
    // The extended-attribute catalog.
    MSS_STR_CATALOG_MISSING = 102,
    // The profile pages: the shown texts of the choice combo boxes, the
    // DBMS identifier and the editor's title.
    MSS_STR_SCROLL_FORWARD = 6000,
    MSS_STR_SCROLL_INSENSITIVE = 6001,
    MSS_STR_SCROLL_KEYSET = 6002,
    MSS_STR_SCROLL_DYNAMIC = 6003,
    MSS_STR_LOCK_LOCK = 6004,
    MSS_STR_LOCK_TIMESTAMPS = 6005,
    MSS_STR_LOCK_VALUES = 6006,
    MSS_STR_LOCK_READ_ONLY = 6007,
    MSS_STR_ISOLATION_READ_UNCOMMITTED = 6008,
    MSS_STR_ISOLATION_READ_COMMITTED = 6009,
    MSS_STR_ISOLATION_REPEATABLE_READ = 6010,
    MSS_STR_ISOLATION_SERIALIZABLE = 6011,
    MSS_STR_ISOLATION_DEFAULT = 6012,
    MSS_STR_DBMS_ID = 7028,
    MSS_STR_PROFILE_TITLE = 7029,
};
inline constexpr UINT MSS_STR_TYPE_DISPLAY_OFFSET = MSS_STR_TYPE_DISPLAY_FIRST - MSS_STR_TYPE_FIRST;

// ---- The library entry and the dispatch (mss_entry.cpp, mss_answers.cpp) ----

// The dispatch entry: every command of the host arrives here.
QS_EXPORT int16_t QS_MSS_ROUT(DriverContext* ctx) noexcept;
// The key function of the host's key tables, exported for the host.
QS_EXPORT uint32_t MSS_FKLISTHASHSTRING(void* item) noexcept;
// The load hook of drv_lib_main: keeps the instance, empties the registry.
int16_t mss_lib_start(HINSTANCE instance);
// The second-level switch, for the codes the first routing table lacks.
void mss_dispatch_more(DriverContext* ctx);

// Answers of the entry itself; each answers false when the code is not one
// of its answers.
bool mss_constant_answer(DriverContext* ctx, uint16_t command);
bool mss_capability_answer(DriverContext* ctx, uint16_t command);
bool mss_table_answer(DriverContext* ctx, uint16_t command);
// The catalog owner (94) and StaticBind (275), from the connection record.
bool mss_connection_answer(DriverContext* ctx, uint16_t command);
void mss_get_limits(DriverContext* ctx);

// ---- The message registry (mss_registry.h) ----
#include "db/mssql/mss_registry.h"

// ---- Connection (mss_connect.cpp) ----
void mss_connect(DriverContext* ctx);
void mss_use_database(DriverContext* ctx);
void mss_disconnect(DriverContext* ctx);
void mss_clone_connection(DriverContext* ctx);
void mss_apply_dbparm(DriverContext* ctx, HostList* options);
void mss_get_user_name(DriverContext* ctx);
void mss_datetime_allowed(DriverContext* ctx);
void mss_is_ignorable_error(DriverContext* ctx);

// ---- Statements ----
// Sends one statement and reads all its results.
void mss_exec_text(DriverContext* ctx, const char* text);
void mss_execute(DriverContext* ctx, const char* text, uint16_t mode);
void mss_check_identifier(DriverContext* ctx);
void mss_datetime_literal(DriverContext* ctx);
// id negative (as 32 bits): the object id of the table or procedure name;
// else the id of the column name in the object id.  Into result.
void mss_object_id(DriverContext* ctx, const char* name, uint32_t id);
void mss_cancel(DriverContext* ctx);
void mss_select_result_set(DriverContext* ctx, const char* text);
void mss_syntax_check(DriverContext* ctx, const char* text);
void mss_new_timestamp(DriverContext* ctx);
void mss_max_identity(DriverContext* ctx);

// The OUTPUT-parameter batch of an EXECUTE statement.
// Builds the batch for the statement (text after its leading blanks), or
// leaves none (MSS_BATCH_OUTPUT clear).
void mss_rewrite_output_exec(DriverContext* ctx, const char* text);
// Sends the built batch and reads it up to the first result with columns;
// false when it failed (reported).
bool mss_exec_output_batch(DriverContext* ctx, const char* text);
// drv_row_count, drv_query_plan and drv_next_result_set: dblib_driver.h.

// ---- Results and fetching ----
void mss_describe_results(DriverContext* ctx);
void mss_fetch_row(DriverContext* ctx);
void mss_bind_results(DriverContext* ctx);
void mss_result_column_count(DriverContext* ctx);
void mss_describe_result_array(DriverContext* ctx);
void mss_bind_result_array(DriverContext* ctx);
void mss_fetch_result_array(DriverContext* ctx);
void mss_fetch_row_or_next_result(DriverContext* ctx);
// The row dbnextrow delivered into the buffers of column_list.
void mss_convert_row(DriverContext* ctx);
// Fetch types of the server cursor: 1 first, 3 prior, 4 absolute,
// 5 relative, 6 last.
void mss_cursor_fetch(DriverContext* ctx, int16_t fetch_type);

// ---- Data types (mss_types.cpp) ----
void mss_type_list_select(DriverContext* ctx);
void mss_type_list_read(DriverContext* ctx);
void mss_type_text(DriverContext* ctx);
void mss_type_from_dblib(DriverContext* ctx);
void mss_type_list_fill(DriverContext* ctx);
void mss_type_max_length(DriverContext* ctx);
void mss_type_host_code(DriverContext* ctx);
void mss_type_default_length(DriverContext* ctx);
void mss_type_list_for_host(DriverContext* ctx);

// ---- The catalog: tables, columns and databases ----
void mss_list_tables(DriverContext* ctx);
void mss_describe_columns(DriverContext* ctx);
void mss_list_databases(DriverContext* ctx);
void mss_describe_one_column(DriverContext* ctx);
void drv_list_tables_with_attributes(DriverContext* ctx);
void mss_default_keywords(DriverContext* ctx);

// ---- Procedures and views ----
void mss_procedure_parameters(DriverContext* ctx);
void mss_list_procedures(DriverContext* ctx);
void mss_procedure_text(DriverContext* ctx);
void mss_view_text(DriverContext* ctx);

// ---- Remote procedure calls ----
void mss_rpc_call(DriverContext* ctx, const char* procedure, HostList* arguments, void* status);

// ---- Outer joins and WHERE clauses ----
// drv_outer_join_text: dblib_driver.h.
void mss_parse_where(DriverContext* ctx);

// ---- Long columns ----
void mss_select_blob(DriverContext* ctx);
void mss_update_blob(DriverContext* ctx);

// ---- Indexes and keys ----
void mss_list_indexes(DriverContext* ctx);
void mss_index_key_columns(DriverContext* ctx);
void mss_has_primary_key(DriverContext* ctx);
void mss_primary_key_columns(DriverContext* ctx);
void mss_foreign_keys(DriverContext* ctx);
void mss_referencing_tables(DriverContext* ctx);

// ---- The extended-attribute catalog: creation and reads ----
// Creates and seeds the repository tables that are missing (an existing
// one is never dropped); with never_create_catalog set the first missing
// table turns the repository off instead.  Called after an interactive
// connect; the outcome is in return_code and message.
void mss_create_catalog_tables(DriverContext* ctx);
// The entry's three fonts and comment from its qscattbl row.
void mss_read_table_attributes(DriverContext* ctx, TableEntry* entry);
// The entry's attributes from its qscatcol row; the table's owner is
// DriverContext.owner.
void mss_read_column_attributes(DriverContext* ctx, const char* table_name, ColumnEntry* entry);
void mss_is_catalog_table(DriverContext* ctx);
void mss_is_catalog_column(DriverContext* ctx);
// List kinds: 'f' display formats, 'v' validation rules, 'e' edit styles.
void mss_read_catalog_lists(DriverContext* ctx, char list_kind);

// ---- The extended-attribute catalog: writes ----
void mss_write_attributes(DriverContext* ctx);
// flag 1 (code 150): the rows of TableEntry.old_name.
void mss_delete_attributes(DriverContext* ctx, int16_t flag);
void drv_write_edit_styles(DriverContext* ctx);
void mss_delete_edit_style(DriverContext* ctx);

// ---- DDL text of the table painter ----
void mss_create_table_text(DriverContext* ctx);
void mss_create_index_text(DriverContext* ctx);
void mss_rename_table_text(DriverContext* ctx);
void mss_rename_column_text(DriverContext* ctx);
void mss_drop_index_text(DriverContext* ctx);
void mss_add_column_text(DriverContext* ctx);
void mss_drop_table_text(DriverContext* ctx);
void mss_purge_catalog(DriverContext* ctx);

// ---- DDL text of keys and defaults ----
void mss_alter_default(DriverContext* ctx);
void mss_primary_key_text(DriverContext* ctx);
void mss_alter_primary_key(DriverContext* ctx);
void mss_foreign_key_text(DriverContext* ctx);
void mss_alter_foreign_keys(DriverContext* ctx, HostList* new_keys, HostList* old_keys);

// ---- The interactive connect and the administration menu ----
// (mss_login_dialog.cpp, mss_admin_menu.cpp; drv_run_admin_dialog:
// dblib_dialogs.h)
#include "db/dblib/common/dblib_dialogs.h"
void mss_connect_prompt(DriverContext* ctx);
void mss_add_admin_menu(DriverContext* ctx);
