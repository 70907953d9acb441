// Internal routines of the Informix driver shared between its files: the
// string ids, the connection record, the driver-wide state and every
// handler the dispatch reaches, grouped by the part of the driver that
// carries it out.
#pragma once

#include <cstdint>

#include "db/common/context.h"
#include "db/common/drv_line_text.h"
#include "db/common/lib_entry.h"
#include "platform/esql/esql.h"
#include "platform/win16/windows.h"

struct HostList;

// String resources of the driver.
enum InfString : UINT {
    INF_STR_SQL_ERROR = 67,
    INF_STR_STATEMENT_TOO_LONG = 71,
    INF_STR_ISAM_ERROR = 72,
    INF_STR_EMPTY_STATEMENT = 77,
    INF_STR_GETCONNECT_FAILED = 78,
    INF_STR_SETCONNECT_FAILED = 79,
    // The driver's own refusals of what would not fit or has no record.
    INF_STR_NOT_LOGGED_IN = 90,
    INF_STR_DATABASE_TOO_LONG = 91,
    INF_STR_SERVER_TOO_LONG = 92,
    INF_STR_USER_TOO_LONG = 93,
    INF_STR_PASSWORD_TOO_LONG = 94,
};

inline constexpr uint16_t INF_SQL_BUFFER_SIZE = 17500;
inline constexpr int INF_NAME_SIZE = 24;
// The database name's field: 39 characters and the NUL.
inline constexpr int INF_DATABASE_NAME_SIZE = 40;
inline constexpr int INF_SETCONNECT_ATTEMPTS = 11;

// InfConnection.flags
inline constexpr uint8_t INF_KEPT_VALUES = 0x01;
inline constexpr uint8_t INF_BOUND = 0x02;
inline constexpr uint8_t INF_POSITIONED = 0x04;
inline constexpr uint8_t INF_RETURNS_ROWS = 0x08;
inline constexpr uint8_t INF_PROCEDURE_STATEMENT = 0x10;
inline constexpr uint8_t INF_DISABLE_BIND = 0x20;
inline constexpr uint8_t INF_NOT_ONLINE = 0x40;
inline constexpr uint8_t INF_LOGGING = 0x80;

// The driver's record of one host transaction's Informix connection, on
// DriverContext.connection.
struct InfConnection {
    uint16_t column_count;
    void* column_descriptors;
    uint16_t row_size;
    uint16_t scroll;
    char serial_text[20];
    void* client_handle;
    char positioned_cursor_name[INF_NAME_SIZE];
    char cursor_name[INF_NAME_SIZE];
    char positioned_scroll_cursor_name[INF_NAME_SIZE];
    char positioned_statement_name[INF_NAME_SIZE];
    char statement_name[INF_NAME_SIZE];
    char positioned_scroll_statement_name[INF_NAME_SIZE];
    EsqlLoginBlock login_image;
    HostList* kept_values;
    uint16_t bind_count;
    EsqlItem* bind_items;
    uint8_t flags;
    uint8_t ansi;
    uint16_t thread_safe;
    uint16_t online;
    char version_text[10];
    uint16_t version_major;
    uint16_t local_engine;
    char* sql_buffer;
    HGLOBAL sql_buffer_memory;
    uint16_t sql_buffer_size;
    EsqlDescriptor fetch_descriptor;
    EsqlDescriptor* describe_descriptor;
    const char* current_cursor;
    const char* current_statement;
    char null_value[8];
    char database_name[INF_DATABASE_NAME_SIZE];
    // Result buffer of the version select.
    char version_row[20];
};

inline InfConnection* inf_connection(const DriverContext* ctx) {
    return static_cast<InfConnection*>(ctx->connection);
}
inline bool inf_logs(const InfConnection* conn) { return conn && (conn->flags & INF_LOGGING); }

// Driver-wide state: one copy for every task that loads the library.
struct InfDriverState {
    void* current_handle;  // the client connection last made current
    uint16_t own_connections;       // opened by GetConnect and not yet closed
    uint32_t name_counter;          // of the generated names
    EsqlLoginBlock login_block;     // handed to GetConnect
    drv::LineSeed line_seed;        // painter window and widest line of the last generated statement
};
InfDriverState& inf_state();

// ---- The entry (inf_entry.cpp) ----

QS_EXPORT int16_t QS_INF_ROUT(DriverContext* ctx) noexcept;
// The load hook of drv_lib_main: keeps the instance, empties the driver-wide state.
int16_t inf_lib_start(HINSTANCE instance);
// Makes the context's client connection current: true to run the command.
bool inf_make_connection_current(DriverContext* ctx);
void inf_dispatch_more(DriverContext* ctx);
// The answers of the capability questions that need no handler.
bool inf_capability_answer(DriverContext* ctx, uint16_t command);

// ---- Connection, DBParm and transactions (inf_connect.cpp, inf_dbparm.cpp) ----

void inf_new_connection(DriverContext* ctx);
void inf_apply_dbparm(DriverContext* ctx, HostList* list);
void inf_connect(DriverContext* ctx);
void inf_get_site_and_user(DriverContext* ctx);
void inf_disconnect(DriverContext* ctx);
void inf_close_connection(DriverContext* ctx);
void inf_close_connection_for_dialog(DriverContext* ctx);
void inf_commit(DriverContext* ctx);
void inf_rollback(DriverContext* ctx);
void inf_begin(DriverContext* ctx);
void inf_catalog_owner(DriverContext* ctx);

// ---- Error reporting (inf_errors.cpp) ----

// The only way a failure of the client becomes return_code and message.
void inf_set_error_from_sqlca(DriverContext* ctx);

// ---- The command handlers, each in the file of its subsystem ----

void inf_prepare(DriverContext* ctx);
void inf_execute(DriverContext* ctx);
void inf_execute_or_open(DriverContext* ctx);
void inf_bind_arguments(DriverContext* ctx, int keep);
void inf_free_bind_statement(DriverContext* ctx);
void inf_row_count(DriverContext* ctx);
void inf_last_serial(DriverContext* ctx);
void inf_list_tables(DriverContext* ctx);
void inf_table_attributes(DriverContext* ctx);
void inf_describe_columns(DriverContext* ctx);
void inf_list_indexes(DriverContext* ctx);
void inf_type_list_select(DriverContext* ctx);
void inf_type_list_read(DriverContext* ctx);
void inf_type_text(DriverContext* ctx);
void inf_type_from_coltype(DriverContext* ctx);
void inf_type_list_fill(DriverContext* ctx);
void inf_type_max_length(DriverContext* ctx);
void inf_type_host_code(DriverContext* ctx);
void inf_type_default_length(DriverContext* ctx);
void inf_type_list_for_host(DriverContext* ctx);
void inf_check_identifier(DriverContext* ctx);
void inf_is_catalog_table(DriverContext* ctx);
void inf_datetime_literal(DriverContext* ctx);
void inf_list_databases(DriverContext* ctx);
void inf_describe_results(DriverContext* ctx);
void inf_fetch_row(DriverContext* ctx);
void inf_bind_results(DriverContext* ctx);
void inf_result_column_count(DriverContext* ctx);
void inf_describe_result_array(DriverContext* ctx);
void inf_bind_result_array(DriverContext* ctx);
void inf_fetch_result_array(DriverContext* ctx);
void inf_scroll_fetch(DriverContext* ctx, uint16_t command);
void inf_close_cursor(DriverContext* ctx);
void inf_procedure_parameters(DriverContext* ctx);
void inf_list_procedures(DriverContext* ctx);
void inf_procedure_text(DriverContext* ctx);
void inf_prepare_procedure(DriverContext* ctx, const char* text);
void inf_rpc_call(DriverContext* ctx);
void inf_create_catalog(DriverContext* ctx);
void inf_is_catalog_column(DriverContext* ctx);
void inf_read_catalog(DriverContext* ctx, uint16_t command);
void inf_admin_dialog(DriverContext* ctx, uint16_t command);
void inf_table_id(DriverContext* ctx);
void inf_unique_keys(DriverContext* ctx);
void inf_outer_join_text(DriverContext* ctx);
void inf_check_outer_join(DriverContext* ctx);
void inf_view_text(DriverContext* ctx);
void inf_column_exists(DriverContext* ctx);
void inf_select_blob(DriverContext* ctx);
void inf_update_blob(DriverContext* ctx);
void inf_primary_key_columns(DriverContext* ctx);
void inf_foreign_keys(DriverContext* ctx);
void inf_referencing_keys(DriverContext* ctx);
void inf_synonym_text(DriverContext* ctx);
void inf_primary_key_text(DriverContext* ctx, uint16_t command);
void inf_foreign_key_text(DriverContext* ctx, uint16_t command);
void inf_edit_style(DriverContext* ctx, uint16_t command);
void inf_attribute_text(DriverContext* ctx, uint16_t command);
void inf_ddl_text(DriverContext* ctx, uint16_t command);
void inf_clean_catalog_text(DriverContext* ctx);
void inf_default_keywords(DriverContext* ctx);
