// The library entry and the dispatch entry of the IBM DB2 driver: every
// command of the host enters through the shared entry shape, with the SQLCODE
// of the driver's SQLCA cleared beside the status, and reaches its handler
// by the first table or by ibm_ddl_dispatch.  The driver runs every command
// to its end; the asynchronous guard only keeps the host's rules.
#include "db/common/commands.h"
#include "db/common/drv_entry.h"
#include "db/ibmdb2/ibm_driver.h"

namespace {

// CMD_FREE_CURSOR and the other two leave the last SQLCODE standing: QS_IBM_ROUT finds
// DRV_KEEPS_STATUS in their flags and skips its reset, so an error can still be read after them.
constexpr uint16_t kKeepsStatus[] = {CMD_NOTIFY_SQL, CMD_FREE_BINDS, CMD_FREE_CURSOR};
constexpr uint16_t kAdmittedRowsPending[] = {CMD_CANCEL, CMD_FETCH_NEXT, CMD_FETCH};
// CMD_CANCEL stands in both admitted lists; it leads to ibm_close_cursor, while the two fetches
// are admitted only in the rows-pending list.
constexpr uint16_t kAdmittedResponsePending[] = {CMD_CANCEL};

// The initializers are positional. The rows-pending list and message id each come before their
// response-pending counterparts, and a swapped pair would still compile.
constexpr DriverEntryShape kIbmShape = {
    kKeepsStatus, kAdmittedRowsPending, kAdmittedResponsePending, IBM_STR_ROWS_PENDING, IBM_STR_RESPONSE_PENDING,
    {},           nullptr,              true,
};
// Built at compile time because drv_entry takes it as a template argument. QS_IBM_ROUT asks the
// same table for its flags, so both work from one classification of the commands.
constexpr DriverEntryTable kIbmTable(kIbmShape);

// The codes of the first table that answer nothing.
bool does_nothing(uint16_t command) {
    // A listed code returns with the context as it stands, and ibm_capability_answer is not asked
    // about it.
    switch (command) {
        case 11: case 30: case 58: case 73: case 74: case 75: case 113: case 120: case 121: case 171: return true;
        default: return false;
    }
}

// The first table: codes 1 to 295 without a case here go to ibm_ddl_dispatch.
void ibm_dispatch(DriverContext* ctx, uint16_t command) {
    // Each case returns by itself; only the breaks in the default branch lead on to
    // ibm_ddl_dispatch. A new case that ends in break would run the DDL dispatch as well.
    switch (command) {
        // Connection and transactions.
        case CMD_COMMIT: ibm_commit(ctx); return;
        // No ConnectRequest comes with this command, so NULL is passed. The connected answer of
        // ibm_connect is dropped, which leaves the context to carry the outcome to the host.
        case CMD_OPEN_DATABASE: ibm_connect(ctx, nullptr); return;
        case CMD_DISCONNECT: ibm_disconnect_and_free(ctx); return;
        case CMD_ROLLBACK: ibm_rollback(ctx); return;
        case CMD_LOGIN: ibm_init_connection_record(ctx); return;
        case CMD_ROWS_AFFECTED: ibm_rows_affected(ctx); return;
        case CMD_CONNECT: ibm_connect_command(ctx, ptr_from_u32<const ConnectRequest>(ctx->first_arg)); return;
        case CMD_SHARE_CONNECTION: ibm_clone_connection_record(ctx); return;
        case CMD_APPLY_DBPARM: ibm_parse_dbparm(ctx, ptr_from_u32<HostList>(ctx->first_arg)); return;
        // Statements.
        case CMD_PREPARE:
        case CMD_PREPARE_SELECT:
        case CMD_CHECK_SYNTAX: ibm_prepare_statement(ctx); return;
        case CMD_EXECUTE:
        case CMD_EXECUTE_SELECT_ASYNC: ibm_open_or_execute(ctx); return;
        case CMD_DESCRIBE_RESULT:
        case CMD_DESCRIBE_RESULT_2: ibm_describe_statement(ctx); return;
        // The names cross here: CMD_FETCH runs ibm_fetch_next, while CMD_FETCH_NEXT runs
        // ibm_fetch_host_columns.
        case CMD_FETCH: ibm_fetch_next(ctx); return;
        case CMD_BIND_RESULT: ibm_bind_output(ctx); return;
        case CMD_EXECUTE_SELECT: ibm_execute_prepared(ctx); return;
        case CMD_GET_COLUMN_COUNT: ibm_get_column_count(ctx); return;
        case CMD_DESCRIBE_COLUMNS: ibm_describe_host_columns(ctx); return;
        case CMD_BIND_COLUMNS: ibm_bind_host_columns(ctx); return;
        case CMD_FETCH_NEXT: ibm_fetch_host_columns(ctx); return;
        case CMD_CANCEL: ibm_close_cursor(ctx); return;
        case CMD_EXECUTE_IMMEDIATE:
            ibm_prepare_statement(ctx);
            // Executes only what was prepared by this same command. After a failed prepare the
            // return code and message of the prepare stay as the answer.
            if (ctx->return_code == STATUS_OK) ibm_execute_prepared(ctx);
            return;
        case CMD_NEXT_RESULT_SET:
            // Answered without a request to the server: a further result set is never offered.
            ctx->return_code = STATUS_NO_MORE_RESULTS;
            ctx->result = 0;
            return;
        // Types, names and literals.
        case CMD_TYPE_SELECT_IN_CONTROL: ibm_select_type_in_list_box(ctx); return;
        case CMD_TYPE_READ_FROM_CONTROL: ibm_type_from_list_box(ctx); return;
        case CMD_TYPE_FORMAT_TEXT: ibm_type_description(ctx); return;
        case CMD_TYPE_FROM_NATIVE: ibm_type_from_sql_type(ctx); return;
        case CMD_TYPE_FILL_CONTROL: ibm_fill_type_list_box(ctx); return;
        case CMD_TYPE_MAX_LENGTH: ibm_type_max_length(ctx); return;
        case CMD_VALIDATE_NAME: ibm_check_identifier(ctx); return;
        case CMD_TYPE_HOST_TYPE: ibm_type_host_type(ctx); return;
        case CMD_TYPE_DEFAULT_LENGTH: ibm_type_default_length(ctx); return;
        case CMD_IS_SYSTEM_TABLE: ibm_is_system_table(ctx); return;
        case CMD_FORMAT_DATETIME: ibm_format_datetime_literal(ctx); return;
        case CMD_DELIMIT_NAME: ibm_quote_identifier(ctx); return;
        // Despite its name this command goes to the integer literal routine;
        // ibm_format_decimal_literal serves CMD_FORMAT_DECIMAL_TEXT below.
        case CMD_FORMAT_DECIMAL_LITERAL: ibm_fix_integer_literal(ctx); return;
        case CMD_LIST_DATA_TYPES: ibm_build_type_list(ctx); return;
        case CMD_FORMAT_DECIMAL_TEXT:
            // The host passes the text buffer in first_arg and its size in the low 16 bits of
            // fourth_arg: 0x00010020 gives a size of 32.
            ibm_format_decimal_literal(ctx, ptr_from_u32<char>(ctx->first_arg),
                                       static_cast<uint16_t>(ctx->fourth_arg & 0xFFFF));
            return;
        // Catalog.
        case CMD_LIST_TABLES: ibm_list_tables(ctx); return;
        case CMD_GET_TABLE:
            // Whatever the host left in first_arg is cleared, so ibm_describe_table does not take
            // it for an argument of its own.
            ctx->first_arg = 0;
            ibm_describe_table(ctx);
            return;
        case CMD_GET_TABLE_ATTRIBUTES:
            ctx->first_arg = 0;
            ibm_describe_table(ctx);
            // The second step runs only when the describe left a result; with 0 there is no table
            // to add attributes to, and the status of the describe stands.
            if (ctx->result) ibm_get_table_attributes(ctx);
            return;
        case CMD_LIST_COLUMNS: ibm_list_columns(ctx); return;
        case CMD_LIST_INDEXES: ibm_list_indexes(ctx); return;
        case CMD_GET_UNIQUE_KEY: ibm_list_unique_keys(ctx); return;
        case CMD_GET_COLUMN_ATTRIBUTES: ibm_get_column_attributes(ctx); return;
        case CMD_GET_VIEW_TEXT: ibm_get_view_text(ctx); return;
        // Hands the host's own argument back as the result, with no catalog query.
        case CMD_LIST_SYSTEM_TABLES: ctx->result = ctx->first_arg; return;
        case CMD_GET_TABLE_AND_COLUMN_ATTRIBUTES: ibm_get_table_and_column_attributes(ctx); return;
        case CMD_COLUMN_EXISTS: ibm_column_exists(ctx); return;
        case CMD_LIST_PRIMARY_KEY_COLUMNS: ibm_get_primary_key(ctx); return;
        case CMD_LIST_FOREIGN_KEYS: ibm_list_foreign_keys(ctx); return;
        case CMD_LIST_REFERENCING_KEYS: ibm_list_referencing_tables(ctx); return;
        // Repository.
        case CMD_CREATE_CATALOG:
            // A nonzero catalog_off turns the command into a no-op that leaves the status alone.
            if (ctx->catalog_off == 0) ibm_ensure_catalog_tables(ctx);
            return;
        case CMD_IS_CATALOG_COLUMN: ibm_is_catalog_column(ctx); return;
        case CMD_LIST_DISPLAY_FORMATS:
        case CMD_LIST_VALIDATION_RULES:
        // The three lists share one reader, which tells them apart by the command code.
        case CMD_LIST_EDIT_STYLES: ibm_read_catalog_list(ctx, command); return;
        case CMD_GET_COLUMN_ATTRIBUTES_LIST: ibm_read_column_attributes_list(ctx); return;
        case CMD_SYNTAX_SAVE_EDIT_STYLE: ibm_edit_style_syntax(ctx); return;
        case CMD_DELETE_EDIT_STYLE: ibm_delete_edit_style(ctx); return;
        // DDL text.
        case CMD_SYNTAX_PRIMARY_KEY:
        // The 0 says there is no old key; the alter command below passes the old one from
        // fourth_arg.
        case CMD_SYNTAX_PRIMARY_KEY_2: ibm_primary_key_syntax(ctx, ctx->first_arg, 0); return;
        case CMD_SYNTAX_ALTER_PRIMARY_KEY: ibm_primary_key_syntax(ctx, ctx->first_arg, ctx->fourth_arg); return;
        case CMD_SYNTAX_FOREIGN_KEY: ibm_foreign_key_syntax(ctx, ctx->first_arg, 0); return;
        case CMD_SYNTAX_ALTER_FOREIGN_KEY: ibm_foreign_key_syntax(ctx, ctx->first_arg, ctx->fourth_arg); return;
        // Dialogs.
        case CMD_LIST_DATABASES: ibm_list_database_aliases(ctx); return;
        case CMD_OPEN_ADMIN_DIALOG: ibm_admin_dialog(ctx); return;
        case CMD_ADD_ADMIN_MENU: ibm_insert_catalog_menu_item(ctx); return;
        // Answers.
        case CMD_FLAG_52: drv_clear_return_code(ctx); return;
        default:
            // Codes above 295 skip both checks: 300 goes straight to ibm_ddl_dispatch, 113 ends in
            // does_nothing, and any other code up to 295 goes on only if ibm_capability_answer
            // returns false.
            if (command > 295) break;
            if (does_nothing(command) || ibm_capability_answer(ctx, command)) return;
            break;
    }
    ibm_ddl_dispatch(ctx);
}

}  // namespace

IbmDriverState& ibm_state() {
    // Created on the first call and kept at one address, so references from ibm_sqlca() stay valid
    // even when ibm_lib_start assigns a fresh state.
    static IbmDriverState state{};
    return state;
}

void ibm_ddl_dispatch(DriverContext* ctx) {
    // Takes the code from the context, not from a parameter, so the handlers tried before must
    // leave ctx->command unchanged.
    const uint16_t command = ctx->command;
    switch (command) {
        case CMD_SYNTAX_SAVE_ATTRIBUTES:
        case CMD_SYNTAX_DELETE_ATTRIBUTES: ibm_attribute_syntax(ctx, command); return;
        case CMD_SYNTAX_CREATE_TABLE:
        case CMD_SYNTAX_CREATE_INDEX:
        case CMD_SYNTAX_DROP_INDEX:
        case CMD_SYNTAX_ADD_COLUMN:
        case CMD_SYNTAX_DROP_TABLE: ibm_ddl_syntax(ctx, command); return;
        case CMD_SYNTAX_CLEAN_CATALOG: ibm_clean_catalog_syntax(ctx); return;
        default: return;  // any other code does nothing
    }
}

// Every command but the three that keep the previous status also starts
// with a cleared SQLCODE, refused commands included.
int16_t QS_IBM_ROUT(DriverContext* ctx) noexcept {
    // The null test comes first because the flags are looked up by ctx->command; a null context is
    // left to drv_entry. Without the reset, ibm_report_sqlca_error could report the code of an
    // earlier command. Only sqlcode is cleared; SQLSTATE and the tokens keep their old contents
    // until something writes them.
    if (ctx && !(kIbmTable.flags_of(ctx->command) & DRV_KEEPS_STATUS)) ibm_sqlca().sqlcode = 0;
    return drv_entry<kIbmTable, ibm_dispatch>(ctx);
}

int16_t drv_lib_main(HINSTANCE instance, WORD data_segment, WORD heap_size, LPSTR) noexcept {
    // ibm_lib_start is handed over as a callback, so the shared start routine decides when the
    // driver's own part runs.
    return drv_lib_start(instance, data_segment, heap_size, ibm_lib_start);
}

// The driver-wide state starts empty when the library loads.
int16_t ibm_lib_start(HINSTANCE instance) {
    drv_store_instance(instance);
    // Assigning an empty state zeroes the connection count, marks the live connection closed and
    // frees every cursor slot, since a key of 0 means free. It tells the client nothing, so it
    // belongs at load, before any connect.
    ibm_state() = IbmDriverState{};
    return 1;
}
