// The dispatch entry of the Oracle driver: every command of the host enters
// through the shared entry shape (drv_entry) with Oracle's tables below, and
// reaches its handler through the dispatch switch.
#include "db/common/commands.h"
#include "db/common/drv_entry.h"
#include "db/oracle/ora_admin.h"
#include "db/oracle/ora_bind.h"
#include "db/oracle/ora_blob.h"
#include "db/oracle/ora_catalog.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_ddl.h"
#include "db/oracle/ora_driver.h"
#include "db/oracle/ora_login_dialog.h"
#include "db/oracle/ora_procedures.h"
#include "db/oracle/ora_host_vars.h"
#include "db/oracle/ora_repository.h"
#include "db/oracle/ora_repository_create.h"
#include "db/oracle/ora_repository_write.h"
#include "db/oracle/ora_text.h"
#include "db/oracle/ora_types.h"
#include "platform/oci/oci.h"

namespace {

// Routes a host command to its handler, and keeps here the few sequences that need more than one
// call, such as prepare then execute. The steps share state through the context and its connection
// record: prepare_select marks the connection non-blocking, execute turns that mode on at the
// logon, and the procedure mark tells ora_execute that the statement has already run. A code with
// no case in the switch is offered to the connection, table and constant answers in turn. The
// tables at the end give drv_entry what is specific to Oracle, including how the private
// duplicate-key status is turned into codes the host knows.
void clear_procedure_mark(DriverContext* ctx) {
    if (OraConnection* conn = ora_connection(ctx)) conn->procedure_executed = 0;
}

// A non-zero word_arg asks for a deferred prepare. The statement is prepared with caching on, so a
// later run can find its column list again and ora_execute can put the execution off to the first
// fetch.
void prepare_select(DriverContext* ctx) {
#if ORA_CLIENT_VERSION >= 72
    // The 7.1 client has no non-blocking mode: every call blocks.
    OraConnection* conn = ora_connection(ctx);
    // This is a mark and no client call: execute() reads it to call onbset, and ora_fetch_next
    // clears it after one block. Both the host's request and the connection's own async setting
    // are needed; with either missing the statement runs blocking.
    if (conn && ctx->async_request && conn->async) conn->non_blocking = 1;
#endif
    ora_prepare(ctx, ctx->word_arg != 0, true);
}

// One-shot statement: neither deferred nor cached, because it is prepared and run within the same
// command.
void execute_immediate(DriverContext* ctx) {
    ora_prepare(ctx, false, false);
    // A failed prepare leaves nothing to run, and its error must stay in return_code for the host.
    if (ctx->return_code == 0) ora_execute(ctx, false);
    // The mark has to outlive ora_execute, which reads it to skip a statement that a procedure
    // call already ran. Cleared earlier, that statement would run a second time; not cleared at
    // all, the next statement would be skipped.
    clear_procedure_mark(ctx);
}

void prepare_and_bind(DriverContext* ctx) {
    // The address of the values is kept aside because the prepare works on the same context.
    // Putting it back afterwards gives ora_bind_inputs the host's argument, whatever the prepare
    // left in first_arg.
    const uint32_t values = ctx->first_arg;
    ora_prepare(ctx, true, true);
    ctx->first_arg = values;
    // Binding needs a prepared statement, so a failed prepare ends the command with its own error.
    // The flag true sets this call apart from CMD_BIND_VALUES, which passes false.
    if (ctx->return_code == 0) ora_bind_inputs(ctx, true);
}

// Runs the prepared statement and then drops the procedure mark, so the mark covers one execution.
// With asynchronous false, ora_execute does not start a deferral.
void execute(DriverContext* ctx, bool asynchronous) {
#if ORA_CLIENT_VERSION >= 72
    const OraConnection* conn = ora_connection(ctx);
    // The logon must be non-blocking before oexec is issued, or the call would hold the thread and
    // ora_call would have nothing to repeat. The mode ends in ora_fetch_next with onbclr.
    if (asynchronous && conn && conn->non_blocking) onbset(static_cast<OciArea*>(conn->lda));
#endif
    ora_execute(ctx, asynchronous);
    clear_procedure_mark(ctx);
}

// Handlers report through the context, so the cases return nothing, and a case found here ends the
// command. Only the default leaves the switch, which means that a code listed here hides the same
// code in the answer functions below it.
void dispatch(DriverContext* ctx, uint16_t command) {
    switch (command) {
        // Connection.
        case CMD_COMMIT: ora_commit(ctx); return;
        case CMD_ROLLBACK: ora_rollback(ctx); return;
        case CMD_OPEN_DATABASE: ora_open_cursor(ctx); return;
        case CMD_DISCONNECT: ora_disconnect(ctx); return;
        case CMD_LOGIN: ora_connect(ctx); return;
        case CMD_CONNECT: ora_connect_with_prompt(ctx); return;
        case CMD_SHARE_CONNECTION: ora_share_connection(ctx); return;
        // No login is in progress, so there is no logon text to pass, and the answer that would
        // end a login is not needed.
        case CMD_APPLY_DBPARM: ora_apply_dbparm(ctx, ptr_from_u32<HostList>(ctx->first_arg), nullptr); return;
        // Both user commands share one handler and differ in the dba_test flag: true here, false
        // for the second.
        case CMD_GET_CURRENT_USER: ora_get_user_name(ctx, true); return;
        case CMD_GET_CURRENT_USER_2: ora_get_user_name(ctx, false); return;
        case CMD_ALLOC_CONNECTION: ora_alloc_connection(ctx); return;

        // Statements.
        case CMD_PREPARE:
        // A syntax check is the same full prepare, with defer off so that the statement is not
        // left for a later call to parse.
        case CMD_CHECK_SYNTAX: ora_prepare(ctx, false, false); return;
        case CMD_PREPARE_BIND: ora_prepare(ctx, true, true); return;
        case CMD_PREPARE_SELECT: prepare_select(ctx); return;
        case CMD_EXECUTE_IMMEDIATE: execute_immediate(ctx); return;
        case CMD_PREPARE_AND_BIND: prepare_and_bind(ctx); return;
        case CMD_BIND_VALUES: ora_bind_inputs(ctx, false); return;
        case CMD_EXECUTE:
        case CMD_EXECUTE_SELECT: execute(ctx, false); return;
        // True permits deferral: when the columns are already known, ora_execute only sets a flag
        // and the first fetch executes and fetches in one call.
        case CMD_EXECUTE_SELECT_ASYNC: execute(ctx, true); return;
        // Goes straight to ora_execute, without the onbset step and without clearing the procedure
        // mark that execute() handles.
        case CMD_EXECUTE_BOUND: ora_execute(ctx, false); return;
        case CMD_DESCRIBE_RESULT:
        case CMD_DESCRIBE_RESULT_2: ora_describe(ctx); return;
        case CMD_BIND_RESULT: ora_define_fetch_buffers(ctx); return;
        case CMD_FETCH: ora_fetch_next(ctx); return;
        case CMD_ROWS_AFFECTED: ora_row_count(ctx); return;
        case CMD_CANCEL: ora_cancel(ctx); return;
        case CMD_FREE_CURSOR:
            // With a non-zero word_arg the command is accepted and the cache entry stays as it is.
            if (ctx->word_arg == 0) ora_release_cache_entry(ctx);
            return;

        // Long columns.
        case CMD_READ_BLOB: ora_select_blob(ctx); return;
        case CMD_WRITE_BLOB: ora_update_blob(ctx); return;

        // The host-variable path.
        case CMD_GET_COLUMN_COUNT: ora_result_column_count(ctx); return;
        case CMD_DESCRIBE_COLUMNS: ora_describe_result_columns(ctx); return;
        case CMD_BIND_COLUMNS: ora_define_result_buffers(ctx); return;
        case CMD_FETCH_NEXT: ora_fetch_into_variables(ctx); return;

        // The dictionary: tables, columns, indexes, keys and view texts.
        case CMD_LIST_TABLES: ora_list_tables(ctx); return;
        case CMD_GET_TABLE: ora_get_table(ctx, false); return;
        case CMD_GET_TABLE_ATTRIBUTES: ora_get_table(ctx, true); return;
        case CMD_LIST_SYSTEM_TABLES: ora_list_sys_tables(ctx); return;
        case CMD_COLUMN_EXISTS: ora_column_exists(ctx); return;
        case CMD_LIST_TABLES_AND_SYNONYMS: ora_list_tables_and_synonyms(ctx); return;
        case CMD_LIST_COLUMNS: ora_list_columns(ctx); return;
        case CMD_LIST_INDEXES: ora_get_indexes(ctx); return;
        case CMD_GET_UNIQUE_KEY: ora_get_unique_key(ctx); return;
        case CMD_LIST_INDEX_KEYS: ora_list_index_keys(ctx); return;
        case CMD_GET_COLUMN_ATTRIBUTES: ora_column_attributes(ctx); return;
        case CMD_GET_VIEW_TEXT: ora_view_text(ctx); return;
        case CMD_GET_TABLE_AND_COLUMN_ATTRIBUTES: ora_table_column_attributes(ctx); return;
        case CMD_LIST_PRIMARY_KEY_COLUMNS: ora_list_primary_key(ctx); return;
        case CMD_LIST_FOREIGN_KEYS: ora_list_foreign_keys(ctx); return;
        case CMD_LIST_REFERENCING_KEYS: ora_list_referencing_tables(ctx); return;

        // Stored procedures.
        case CMD_LIST_PROCEDURES: ora_list_procedures(ctx); return;
        case CMD_GET_PROCEDURE_TEXT: ora_procedure_source(ctx); return;
        case CMD_DESCRIBE_PROCEDURE: ora_describe_proc_args(ctx); return;
        case CMD_PROCEDURE_RESULT_SET: ora_proc_result_set(ctx); return;
        case CMD_CALL_PROCEDURE: ora_rpc_call(ctx); return;

        // Data types.
        case CMD_TYPE_SELECT_IN_CONTROL: ora_type_list_select(ctx); return;
        case CMD_TYPE_READ_FROM_CONTROL: ora_type_list_read(ctx); return;
        case CMD_TYPE_FILL_CONTROL: ora_type_list_fill(ctx); return;
        case CMD_TYPE_MAX_LENGTH: ora_type_max_length(ctx); return;
        case CMD_TYPE_HOST_TYPE: ora_type_host_class(ctx); return;
        case CMD_TYPE_DEFAULT_LENGTH: ora_type_default_size(ctx); return;
        case CMD_LIST_DATA_TYPES: ora_type_list_for_host(ctx); return;
        case CMD_LIST_DEFAULT_KEYWORDS: ora_pseudo_columns(ctx); return;

        // The extended-attribute repository.
        case CMD_CREATE_CATALOG:
            // With the catalog switched off the command creates no tables and reports no error of
            // its own.
            if (!ctx->catalog_off) ora_create_catalog_tables(ctx);
            return;
        case CMD_IS_SYSTEM_TABLE: ora_is_catalog_table(ctx); return;
        case CMD_IS_CATALOG_COLUMN: ora_is_catalog_column(ctx); return;
        // The three list commands share one reader; the constant chooses which catalog list it
        // reads.
        case CMD_LIST_DISPLAY_FORMATS: ora_read_catalog_list(ctx, ORA_CATALOG_DISPLAY_FORMATS); return;
        case CMD_LIST_VALIDATION_RULES: ora_read_catalog_list(ctx, ORA_CATALOG_VALIDATION_RULES); return;
        case CMD_LIST_EDIT_STYLES: ora_read_catalog_list(ctx, ORA_CATALOG_EDIT_STYLES); return;
        case CMD_GET_COLUMN_ATTRIBUTES_LIST: ora_catalog_column_attributes(ctx); return;
        case CMD_SYNTAX_SAVE_EDIT_STYLE: ora_save_edit_styles(ctx); return;
        case CMD_DELETE_EDIT_STYLE: ora_delete_edit_style(ctx); return;

        // Painter services.
        case CMD_VALIDATE_NAME: ora_check_identifier(ctx); return;
        case CMD_FORMAT_DATETIME: ora_date_literal(ctx); return;
        case CMD_FORMAT_OUTER_JOIN: ora_outer_join_text(ctx); return;
        case CMD_CONVERT_WHERE: ora_scan_where_clause(ctx); return;

        // The administration menu and its dialogs.
        case CMD_ADD_ADMIN_MENU: ora_admin_menu_items(ctx); return;
        case CMD_OPEN_ADMIN_DIALOG: ora_admin_menu_command(ctx); return;

        // Answers of the entry itself.
        case CMD_FLAG_52: drv_clear_return_code(ctx); return;
        case CMD_NEXT_RESULT_SET: ctx->return_code = 0; ctx->result = 0; return;  // never a further set
        case CMD_EXPLAIN: ora_explain(ctx); return;
        case CMD_CAN_READ_VIEW_TEXT: ora_can_read_view_text(ctx); return;
        case CMD_FORMAT_BIND_NAME: ora_format_bind_name(ctx); return;
        case CMD_GET_DELETE_RULES: ora_get_delete_rules(ctx); return;
        case CMD_GET_LIMITS: ora_get_limits(ctx); return;
        case CMD_GET_PUBLIC_NAME: ora_get_public_name(ctx); return;

        // Generated DDL text (the second-level switch).
        case CMD_SYNTAX_CREATE_TABLE: ora_create_table_ddl(ctx); return;
        case CMD_SYNTAX_CREATE_INDEX: ora_create_index_ddl(ctx); return;
        case CMD_SYNTAX_RENAME_TABLE: ora_rename_ddl(ctx); return;
        case CMD_SYNTAX_ALTER_COLUMN: ora_alter_modify_ddl(ctx); return;
        case CMD_SYNTAX_DROP_INDEX: ora_drop_index_ddl(ctx); return;
        case CMD_SYNTAX_ADD_COLUMN: ora_alter_add_ddl(ctx); return;
        case CMD_SYNTAX_DROP_TABLE: ora_drop_table_ddl(ctx); return;
        case CMD_SYNTAX_CLEAN_CATALOG: ora_catalog_cleanup_ddl(ctx); return;
        case CMD_DELIMIT_NAME: ora_delimit_name(ctx); return;
        // The null second key marks a plain primary key; the alter command below passes a second
        // key from fourth_arg to the same routine. The foreign key pair works alike, with lists in
        // place of single keys.
        case CMD_SYNTAX_PRIMARY_KEY: ora_primary_key_ddl(ctx, ptr_from_u32<KeyEntry>(ctx->first_arg), nullptr); return;
        case CMD_SYNTAX_ALTER_PRIMARY_KEY:
            ora_primary_key_ddl(ctx, ptr_from_u32<KeyEntry>(ctx->first_arg), ptr_from_u32<KeyEntry>(ctx->fourth_arg));
            return;
        case CMD_SYNTAX_FOREIGN_KEY: ora_foreign_keys_ddl(ctx, ptr_from_u32<HostList>(ctx->first_arg), nullptr); return;
        case CMD_SYNTAX_ALTER_FOREIGN_KEY:
            ora_foreign_keys_ddl(ctx, ptr_from_u32<HostList>(ctx->first_arg), ptr_from_u32<HostList>(ctx->fourth_arg));
            return;
        case CMD_GET_SYNONYM_SYNTAX: ora_create_synonym_ddl(ctx); return;

        // Generated repository writes (the second-level switch).
        case CMD_SYNTAX_SAVE_ATTRIBUTES: ora_syntax_save_catalog_attributes(ctx); return;
        // The two delete commands differ in the last argument alone, 0 here and 1 for the second.
        case CMD_SYNTAX_DELETE_ATTRIBUTES: ora_syntax_delete_catalog_attributes(ctx, 0); return;
        case CMD_SYNTAX_DELETE_ATTRIBUTES_2: ora_syntax_delete_catalog_attributes(ctx, 1); return;

        // Accepted with no action.
        case CMD_FREE_BINDS:
        case CMD_SYNTAX_RENAME_COLUMN:
        case CMD_SYNTAX_DROP_COLUMN:
        case CMD_FLAG_149:
            return;

        default:
            break;
    }
    // The first function to answer true ends the search, so the order decides if two of them knew
    // the same code. The result of the last one is dropped because nothing follows it.
    if (ora_connection_answer(ctx, command)) return;
    if (ora_table_answer(ctx, command)) return;
    ora_constant_answer(ctx, command);  // any other code does nothing
}

// Oracle error 1 reaches the host as "no more rows" with SQL code -1.
bool translate_duplicate(DriverContext* ctx) {
    if (ctx->return_code != STATUS_ORA_DUPLICATE) return false;
    // A real end of data (Oracle 1403) also arrives as return code 1, so the SQL code is what
    // tells the two apart. An insert of an existing key goes from Oracle error 1 to -99999 in
    // ora_set_error, and from there to return code 1 with SQL code -1.
    ctx->return_code = STATUS_NO_MORE_ROWS;
    ctx->sql_code = -1;
    return true;
}

constexpr uint16_t bookkeeping_codes[] = {CMD_FREE_CURSOR, CMD_FREE_BINDS, CMD_NOTIFY_SQL};
// While a statement is pending the host may re-enter the entry from the
// driver's own message loop; only cancel, the cache release and (rows
// pending) the two fetches may run then.
constexpr uint16_t admitted_rows_pending[] = {CMD_CANCEL, CMD_FETCH_NEXT, CMD_FETCH, CMD_FREE_CURSOR};
constexpr uint16_t admitted_response_pending[] = {CMD_CANCEL, CMD_FREE_CURSOR};
constexpr uint16_t sets_own_sql_code[] = {CMD_WRITE_BLOB, CMD_GET_VIEW_TEXT};

// Constant data for the shared entry: the lists hold command codes, the two refusals are string
// resource ids, and translate_status is a function to call.
constexpr DriverEntryShape oracle_entry = {
    .keeps_status = bookkeeping_codes,
    .admitted_rows_pending = admitted_rows_pending,
    .admitted_response_pending = admitted_response_pending,
    .rows_pending_refusal = ORA_STR_ROWS_PENDING,
    .response_pending_refusal = ORA_STR_RESPONSE_PENDING,
    .sets_own_sql_code = sets_own_sql_code,
    .translate_status = translate_duplicate,
};
// A constexpr object at namespace scope, because it is used as a template argument of drv_entry
// below.
constexpr DriverEntryTable oracle_table(oracle_entry);

}  // namespace

// With noexcept no C++ exception can unwind into the host's frames; one that got out of drv_entry
// would end the process instead.
int16_t QS_ORACLE_ROUT(DriverContext* ctx) noexcept { return drv_entry<oracle_table, dispatch>(ctx); }
