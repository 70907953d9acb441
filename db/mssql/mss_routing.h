// The two routing switches of the dispatch entry, written once over a set
// of handlers: the driver's own (MssHandlers in mss_entry.cpp) or a
// test's, which sees where every command goes with what arguments.
#pragma once

#include <cstdint>

#include "db/common/commands.h"
#include "db/common/drv_entry.h"
#include "db/mssql/mss_driver.h"

// X(name) for every handler the switches call.
#define MSS_HANDLER_LIST(X) \
    X(mss_exec_text) X(mss_use_database) X(mss_disconnect) X(mss_execute) X(mss_list_tables) \
    X(mss_describe_columns) X(mss_list_indexes) X(mss_type_list_select) X(mss_type_list_read) \
    X(mss_type_text) X(mss_type_from_dblib) X(mss_type_list_fill) X(mss_type_max_length) \
    X(mss_check_identifier) X(mss_list_databases) X(mss_describe_results) X(mss_fetch_row) \
    X(mss_bind_results) X(mss_procedure_parameters) X(mss_connect) X(mss_type_host_code) X(drv_row_count) \
    X(mss_type_default_length) X(mss_is_catalog_table) X(mss_is_catalog_column) X(mss_datetime_literal) \
    X(mss_result_column_count) X(mss_describe_result_array) X(mss_bind_result_array) \
    X(mss_fetch_result_array) X(drv_run_admin_dialog) X(mss_object_id) X(mss_index_key_columns) \
    X(mss_describe_one_column) X(mss_connect_prompt) X(drv_list_tables_with_attributes) X(mss_cancel) \
    X(mss_add_admin_menu) X(mss_list_procedures) X(mss_procedure_text) X(mss_select_result_set) \
    X(mss_syntax_check) X(drv_outer_join_text) X(mss_read_catalog_lists) X(drv_next_result_set) \
    X(mss_view_text) X(drv_query_plan) X(mss_new_timestamp) X(mss_clone_connection) \
    X(mss_fetch_row_or_next_result) X(mss_select_blob) X(mss_update_blob) X(mss_cursor_fetch) \
    X(mss_apply_dbparm) X(mss_get_user_name) X(mss_has_primary_key) X(mss_datetime_allowed) \
    X(mss_parse_where) X(mss_type_list_for_host) X(mss_max_identity) X(mss_is_ignorable_error) \
    X(mss_write_attributes) X(mss_delete_attributes) X(mss_create_table_text) X(mss_create_index_text) \
    X(mss_rename_table_text) X(mss_rename_column_text) X(mss_alter_default) X(mss_drop_index_text) \
    X(mss_add_column_text) X(mss_drop_table_text) X(mss_purge_catalog) X(mss_primary_key_columns) \
    X(mss_foreign_keys) X(mss_primary_key_text) X(mss_alter_primary_key) X(mss_foreign_key_text) \
    X(mss_alter_foreign_keys) X(mss_referencing_tables) X(drv_write_edit_styles) X(mss_delete_edit_style) \
    X(mss_rpc_call) X(mss_default_keywords)

// Commands that keep the status of the command before them.
inline constexpr uint16_t mss_keeps_status[] = {CMD_NOTIFY_SQL, CMD_FREE_BINDS, CMD_FREE_CURSOR};
// While a statement waits, the host may re-enter from the driver's message
// loop: only the cancel, and with rows pending the two fetches, run then.
inline constexpr uint16_t mss_admitted_rows_pending[] = {CMD_CANCEL, CMD_FETCH_NEXT, CMD_FETCH};
inline constexpr uint16_t mss_admitted_response_pending[] = {CMD_CANCEL};
inline constexpr uint16_t mss_sets_own_sql_code[] = {CMD_WRITE_BLOB};

// Hands the generic dispatch entry what is particular to this driver. The two refusals are string
// ids, whose texts stand in the driver's string table. The initializers must keep the order in
// which DriverEntryShape declares its members, as C++ requires. This driver supplies no status
// translation, hence the null.
inline constexpr DriverEntryShape mss_entry_shape = {
    .keeps_status = mss_keeps_status,
    .admitted_rows_pending = mss_admitted_rows_pending,
    .admitted_response_pending = mss_admitted_response_pending,
    .rows_pending_refusal = MSS_STR_ROWS_PENDING,
    .response_pending_refusal = MSS_STR_RESPONSE_PENDING,
    .sets_own_sql_code = mss_sets_own_sql_code,
    .translate_status = nullptr,
};
// Built at compile time, so every list named in the shape has to remain a constant expression.
// Being inline, it is one object shared by all sources that include this header.
inline constexpr DriverEntryTable mss_entry_table(mss_entry_shape);

// The second stage of routing, reached from the default case of mss_route once the three answer
// functions there have declined. H supplies the handlers as static members, so its set can be
// swapped without touching the switch. mss_get_limits and mss_capability_answer are called
// directly and not through H, so a test's handler set does not see those commands.
template <typename H>
void mss_route_more(DriverContext* ctx, uint16_t command) {
    switch (command) {
        case CMD_SYNTAX_SAVE_ATTRIBUTES: H::mss_write_attributes(ctx); return;
        // Two commands share one handler and differ in the flag, 0 here and 1 below. The braces
        // fix the argument's type as int16_t, so a handler set receives just that type.
        case CMD_SYNTAX_DELETE_ATTRIBUTES: H::mss_delete_attributes(ctx, int16_t{0}); return;
        case CMD_SYNTAX_DELETE_ATTRIBUTES_2: H::mss_delete_attributes(ctx, int16_t{1}); return;
        case CMD_SYNTAX_CREATE_TABLE: H::mss_create_table_text(ctx); return;
        case CMD_SYNTAX_CREATE_INDEX: H::mss_create_index_text(ctx); return;
        case CMD_SYNTAX_RENAME_TABLE: H::mss_rename_table_text(ctx); return;
        case CMD_SYNTAX_RENAME_COLUMN: H::mss_rename_column_text(ctx); return;
        case CMD_SYNTAX_ALTER_COLUMN: H::mss_alter_default(ctx); return;
        case CMD_SYNTAX_DROP_INDEX: H::mss_drop_index_text(ctx); return;
        case CMD_SYNTAX_ADD_COLUMN: H::mss_add_column_text(ctx); return;
        case CMD_SYNTAX_DROP_TABLE: H::mss_drop_table_text(ctx); return;
        case CMD_SYNTAX_CLEAN_CATALOG: H::mss_purge_catalog(ctx); return;
        case CMD_LIST_PRIMARY_KEY_COLUMNS: H::mss_primary_key_columns(ctx); return;
        case CMD_LIST_FOREIGN_KEYS: H::mss_foreign_keys(ctx); return;
        case CMD_SYNTAX_PRIMARY_KEY: H::mss_primary_key_text(ctx); return;
        case CMD_SYNTAX_ALTER_PRIMARY_KEY: H::mss_alter_primary_key(ctx); return;
        case CMD_SYNTAX_FOREIGN_KEY: H::mss_foreign_key_text(ctx); return;
        case CMD_SYNTAX_ALTER_FOREIGN_KEY:
            // The context carries pointers as 32-bit values, which are turned back here. The two
            // lists come from the first and the fourth argument, not from neighbouring ones.
            H::mss_alter_foreign_keys(ctx, ptr_from_u32<HostList>(ctx->first_arg), ptr_from_u32<HostList>(ctx->fourth_arg));
            return;
        case CMD_LIST_REFERENCING_KEYS: H::mss_referencing_tables(ctx); return;
        case CMD_SYNTAX_SAVE_EDIT_STYLE: H::drv_write_edit_styles(ctx); return;
        case CMD_DELETE_EDIT_STYLE: H::mss_delete_edit_style(ctx); return;
        case CMD_CALL_PROCEDURE:
            // The argument order differs from the host's: the procedure name is the second
            // argument, the parameter list the first and the status record the third. The list and
            // the record may be null, and mss_rpc_call then skips that part.
            H::mss_rpc_call(ctx, ptr_from_u32<const char>(ctx->second_arg), ptr_from_u32<HostList>(ctx->first_arg),
                            ptr_from_u32<void>(ctx->third_arg));
            // Set whatever the outcome, as the handler returns nothing. The outcome is in the
            // status fields: a value cut to the host's buffer, for instance, gives return_code 2
            // along with result 1.
            ctx->result = 1;
            return;
        case CMD_GET_LIMITS: mss_get_limits(ctx); return;
        case CMD_LIST_DEFAULT_KEYWORDS: H::mss_default_keywords(ctx); return;
        default: mss_capability_answer(ctx, command); return;  // any other code does nothing
    }
}

// Cancel: a cancel that succeeded while the reply was pending leaves the
// state "cancelling"; anything else leaves it idle.
template <typename H>
void mss_route_cancel(DriverContext* ctx) {
    // Taken before the handler runs, so the test below judges the state in which the cancel
    // arrived, whatever the handler does to async_state.
    const uint16_t state = ctx->async_state;
    H::mss_cancel(ctx);
    // With return_code 0 and a response pending the state becomes ASYNC_CANCELLING. The same
    // return_code from any other starting state gives ASYNC_IDLE, and so does a nonzero one while
    // the response was pending.
    ctx->async_state = (ctx->return_code == 0 && state == ASYNC_RESPONSE_PENDING) ? ASYNC_CANCELLING : ASYNC_IDLE;
}

// The first stage of routing: one command runs one handler and returns. A code listed both here
// and in mss_route_more would be taken here, and the later case would never run. A handler newly
// called from either switch also belongs in MSS_HANDLER_LIST, which is meant to name them all.
template <typename H>
void mss_route(DriverContext* ctx, uint16_t command) {
    switch (command) {
        // Connection and transactions.
        case CMD_COMMIT: H::mss_exec_text(ctx, "commit tran"); return;
        // The transaction commands share one handler and are told apart only by the statement
        // text.
        case CMD_ROLLBACK: H::mss_exec_text(ctx, "rollback tran"); return;
        case CMD_BEGIN_TRANSACTION: H::mss_exec_text(ctx, "begin tran"); return;
        case CMD_OPEN_DATABASE: H::mss_use_database(ctx); return;
        case CMD_DISCONNECT: H::mss_disconnect(ctx); return;
        case CMD_LOGIN: H::mss_connect(ctx); return;
        case CMD_CONNECT: H::mss_connect_prompt(ctx); return;
        case CMD_SHARE_CONNECTION: H::mss_clone_connection(ctx); return;
        case CMD_APPLY_DBPARM: H::mss_apply_dbparm(ctx, ptr_from_u32<HostList>(ctx->first_arg)); return;
        case CMD_GET_CURRENT_USER:
        case CMD_GET_CURRENT_USER_2: H::mss_get_user_name(ctx); return;
        case CMD_DATETIME_DISALLOWED: H::mss_datetime_allowed(ctx); return;
        case CMD_CHECK_ERROR_NUMBER: H::mss_is_ignorable_error(ctx); return;

        // Statements.
        case CMD_EXECUTE:
        case CMD_EXECUTE_IMMEDIATE: H::mss_execute(ctx, static_cast<const char*>(ctx->text), uint16_t{1}); return;
        // The last argument comes from the host's word_arg here, while the two execute commands
        // above fix it at 1.
        case CMD_PREPARE_SELECT: H::mss_execute(ctx, static_cast<const char*>(ctx->text), ctx->word_arg); return;
        case CMD_VALIDATE_NAME: H::mss_check_identifier(ctx); return;
        case CMD_ROWS_AFFECTED: H::drv_row_count(ctx); return;
        case CMD_FORMAT_DATETIME: H::mss_datetime_literal(ctx); return;
        case CMD_GET_OBJECT_ID: H::mss_object_id(ctx, static_cast<const char*>(ctx->text), ctx->first_arg); return;
        // Goes through mss_route_cancel and not straight to the handler, because async_state has
        // to be settled after the cancel.
        case CMD_CANCEL: mss_route_cancel<H>(ctx); return;
        case CMD_PROCEDURE_RESULT_SET: H::mss_select_result_set(ctx, static_cast<const char*>(ctx->text)); return;
        case CMD_CHECK_SYNTAX: H::mss_syntax_check(ctx, static_cast<const char*>(ctx->text)); return;
        case CMD_EXPLAIN: H::drv_query_plan(ctx); return;
        case CMD_GET_TIMESTAMP_VALUE: H::mss_new_timestamp(ctx); return;
        case CMD_GET_IDENTITY_VALUE:
            // As with the procedure call, the result is 1 whatever the handler reports.
            H::mss_max_identity(ctx);
            ctx->result = 1;
            return;
        // The column-list statement already ran in CMD_PREPARE_SELECT, and
        // the catalog tables are made by CMD_CONNECT and the database dialog.
        case CMD_PREPARE:
        case CMD_LIST_INDEX_KEYS:
        case CMD_EXECUTE_SELECT:
        case CMD_CREATE_CATALOG:
        // Returning here leaves the context untouched and also keeps these codes from reaching the
        // answer functions in the default case.
        case CMD_EXECUTE_SELECT_ASYNC: return;

        // Results and fetching.
        case CMD_DESCRIBE_RESULT: H::mss_describe_results(ctx); return;
        case CMD_FETCH: H::mss_fetch_row(ctx); return;
        case CMD_BIND_RESULT: H::mss_bind_results(ctx); return;
        case CMD_GET_COLUMN_COUNT: H::mss_result_column_count(ctx); return;
        // This command, CMD_BIND_COLUMNS and CMD_FETCH_NEXT go to the array handlers, while
        // CMD_DESCRIBE_RESULT, CMD_BIND_RESULT and CMD_FETCH go to a separate set.
        case CMD_DESCRIBE_COLUMNS: H::mss_describe_result_array(ctx); return;
        case CMD_BIND_COLUMNS: H::mss_bind_result_array(ctx); return;
        case CMD_FETCH_NEXT: H::mss_fetch_result_array(ctx); return;
        case CMD_NEXT_RESULT_SET: H::drv_next_result_set(ctx); return;
        case CMD_FETCH_NEXT_RESULT: H::mss_fetch_row_or_next_result(ctx); return;
        // The number tells mss_cursor_fetch which way to move: 1 first, 3 prior, 4 absolute, 5
        // relative, 6 last. No case passes 2; fetching the next row has its own handlers above.
        case CMD_FETCH_FIRST: H::mss_cursor_fetch(ctx, int16_t{1}); return;
        case CMD_FETCH_PRIOR: H::mss_cursor_fetch(ctx, int16_t{3}); return;
        case CMD_FETCH_ABSOLUTE: H::mss_cursor_fetch(ctx, int16_t{4}); return;
        case CMD_FETCH_RELATIVE: H::mss_cursor_fetch(ctx, int16_t{5}); return;
        case CMD_FETCH_LAST: H::mss_cursor_fetch(ctx, int16_t{6}); return;
        case CMD_READ_BLOB: H::mss_select_blob(ctx); return;
        case CMD_WRITE_BLOB: H::mss_update_blob(ctx); return;

        // Data types.
        case CMD_TYPE_SELECT_IN_CONTROL: H::mss_type_list_select(ctx); return;
        case CMD_TYPE_READ_FROM_CONTROL: H::mss_type_list_read(ctx); return;
        case CMD_TYPE_FORMAT_TEXT: H::mss_type_text(ctx); return;
        case CMD_TYPE_FROM_NATIVE: H::mss_type_from_dblib(ctx); return;
        case CMD_TYPE_FILL_CONTROL: H::mss_type_list_fill(ctx); return;
        case CMD_TYPE_MAX_LENGTH: H::mss_type_max_length(ctx); return;
        case CMD_TYPE_HOST_TYPE: H::mss_type_host_code(ctx); return;
        case CMD_TYPE_DEFAULT_LENGTH: H::mss_type_default_length(ctx); return;
        case CMD_LIST_DATA_TYPES: H::mss_type_list_for_host(ctx); return;

        // The catalog.
        case CMD_LIST_TABLES:
            // Clearing the text is the one difference made here between listing tables and
            // CMD_GET_TABLE, which passes the host's text on to the same handler. The host's
            // pointer is not put back afterwards.
            ctx->text = nullptr;
            H::mss_list_tables(ctx);
            return;
        case CMD_GET_TABLE: H::mss_list_tables(ctx); return;
        case CMD_GET_TABLE_ATTRIBUTES: H::drv_list_tables_with_attributes(ctx); return;
        case CMD_LIST_COLUMNS: H::mss_describe_columns(ctx); return;
        case CMD_GET_COLUMN_ATTRIBUTES: H::mss_describe_one_column(ctx); return;
        case CMD_LIST_DATABASES: H::mss_list_databases(ctx); return;
        case CMD_LIST_INDEXES: H::mss_list_indexes(ctx); return;
        case CMD_GET_UNIQUE_KEY: H::mss_index_key_columns(ctx); return;
        case CMD_HAS_PRIMARY_KEY: H::mss_has_primary_key(ctx); return;
        case CMD_DESCRIBE_PROCEDURE: H::mss_procedure_parameters(ctx); return;
        case CMD_LIST_PROCEDURES: H::mss_list_procedures(ctx); return;
        case CMD_GET_PROCEDURE_TEXT: H::mss_procedure_text(ctx); return;
        case CMD_GET_VIEW_TEXT: H::mss_view_text(ctx); return;

        // The extended-attribute catalog.
        case CMD_IS_SYSTEM_TABLE: H::mss_is_catalog_table(ctx); return;
        case CMD_IS_CATALOG_COLUMN: H::mss_is_catalog_column(ctx); return;
        // One handler reads all three lists, and the letter selects which: f for display formats,
        // v for validation rules, e for edit styles.
        case CMD_LIST_DISPLAY_FORMATS: H::mss_read_catalog_lists(ctx, 'f'); return;
        case CMD_LIST_VALIDATION_RULES: H::mss_read_catalog_lists(ctx, 'v'); return;
        case CMD_LIST_EDIT_STYLES: H::mss_read_catalog_lists(ctx, 'e'); return;

        // Answered without a handler: the first argument is handed back as the result.
        case CMD_LIST_SYSTEM_TABLES: ctx->result = ctx->first_arg; return;

        // Painter services and the administration menu.
        case CMD_FORMAT_OUTER_JOIN: H::drv_outer_join_text(ctx); return;
        case CMD_CONVERT_WHERE: H::mss_parse_where(ctx); return;
        case CMD_ADD_ADMIN_MENU: H::mss_add_admin_menu(ctx); return;
        case CMD_OPEN_ADMIN_DIALOG: H::drv_run_admin_dialog(ctx); return;

        default:
            // The functions are tried in this order and the first that returns true ends the
            // command, so the later ones do not run. They are called directly, so a test's handler
            // set does not see the commands they answer.
            if (mss_constant_answer(ctx, command) || mss_table_answer(ctx, command) ||
                mss_connection_answer(ctx, command))
                return;
            // Only a command that all three declined gets this far.
            mss_route_more<H>(ctx, command);
            return;
    }
}
