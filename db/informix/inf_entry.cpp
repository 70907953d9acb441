// The library entry and the dispatch entry of the Informix driver: every
// command of the host enters through the shared entry shape, has its
// client connection made current and reaches its handler by the switches.
// The driver never runs asynchronously, so the shape has no asynchronous guard.
#include "db/common/commands.h"
#include "db/common/drv_entry.h"
#include "db/common/drv_messages.h"
#include "db/common/host_services.h"
#include "db/informix/inf_driver.h"

namespace {

constexpr uint16_t kKeepsStatus[] = {CMD_FREE_BINDS, CMD_FREE_CURSOR};
// A blob write that did not change exactly one row answers SQL code 100.
constexpr uint16_t kKeepsNotFoundSqlCode[] = {CMD_WRITE_BLOB};

// The initializers are positional, so their order must follow the members of DriverEntryShape; a
// member added in the middle would shift every later value without a name here to show it.
constexpr DriverEntryShape kInfShape = {
    kKeepsStatus, {}, {}, 0, 0, {}, nullptr, false, kKeepsNotFoundSqlCode,
};
// This table is a template argument of drv_entry at the bottom, so it has to stay a compile-time
// constant.
constexpr DriverEntryTable kInfTable(kInfShape);

// The first-level switch: codes without a case go to inf_dispatch_more.
void inf_route(DriverContext* ctx, uint16_t command) {
    switch (command) {
        case CMD_COMMIT: inf_commit(ctx); return;
        case CMD_PREPARE:
        case CMD_PREPARE_SELECT:
        case CMD_CHECK_SYNTAX:
        case CMD_PREPARE_BIND: inf_prepare(ctx); return;
        case CMD_OPEN_DATABASE: inf_connect(ctx); return;
        case CMD_DISCONNECT: inf_disconnect(ctx); return;
        case CMD_EXECUTE:
        case CMD_EXECUTE_SELECT_ASYNC:
        case CMD_EXECUTE_BOUND: inf_execute(ctx); return;
        case CMD_ROLLBACK: inf_rollback(ctx); return;
        case CMD_LIST_TABLES: inf_list_tables(ctx); return;
        case CMD_GET_TABLE:
            // The host's own first_arg is cleared before the table list runs, so the handler sees
            // 0 instead of what the caller passed. It is not restored afterwards.
            ctx->first_arg = 0;
            inf_list_tables(ctx);
            return;
        case CMD_GET_TABLE_ATTRIBUTES:
            ctx->first_arg = 0;
            inf_list_tables(ctx);
            // The attributes step builds on the table list's result; a result of 0 ends the
            // command here with whatever status the list left.
            if (ctx->result) inf_table_attributes(ctx);
            return;
        case CMD_LIST_COLUMNS: inf_describe_columns(ctx); return;
        case CMD_LIST_INDEXES: inf_list_indexes(ctx); return;
        // Accepted and deliberately empty: the explicit case keeps this code from going on to the
        // capability answers and the second switch.
        case CMD_LIST_INDEX_KEYS: return;
        case CMD_TYPE_SELECT_IN_CONTROL: inf_type_list_select(ctx); return;
        case CMD_TYPE_READ_FROM_CONTROL: inf_type_list_read(ctx); return;
        case CMD_TYPE_FORMAT_TEXT: inf_type_text(ctx); return;
        case CMD_TYPE_FROM_NATIVE: inf_type_from_coltype(ctx); return;
        case CMD_TYPE_FILL_CONTROL: inf_type_list_fill(ctx); return;
        case CMD_TYPE_MAX_LENGTH: inf_type_max_length(ctx); return;
        case CMD_TYPE_HOST_TYPE: inf_type_host_code(ctx); return;
        case CMD_TYPE_DEFAULT_LENGTH: inf_type_default_length(ctx); return;
        case CMD_VALIDATE_NAME: inf_check_identifier(ctx); return;
        case CMD_LIST_DATABASES: inf_list_databases(ctx); return;
        case CMD_DESCRIBE_RESULT:
        case CMD_DESCRIBE_RESULT_2: inf_describe_results(ctx); return;
        case CMD_FETCH: inf_fetch_row(ctx); return;
        case CMD_BIND_RESULT: inf_bind_results(ctx); return;
        case CMD_EXECUTE_SELECT: inf_execute_or_open(ctx); return;
        case CMD_DESCRIBE_PROCEDURE: inf_procedure_parameters(ctx); return;
        case CMD_LOGIN:
        case CMD_SHARE_CONNECTION: inf_new_connection(ctx); return;
        case CMD_ROWS_AFFECTED: inf_row_count(ctx); return;
        case CMD_IS_SYSTEM_TABLE: inf_is_catalog_table(ctx); return;
        case CMD_CREATE_CATALOG: inf_create_catalog(ctx); return;
        case CMD_IS_CATALOG_COLUMN: inf_is_catalog_column(ctx); return;
        case CMD_FORMAT_DATETIME: inf_datetime_literal(ctx); return;
        case CMD_FLAG_52: drv_clear_return_code(ctx); return;
        case CMD_GET_COLUMN_COUNT: inf_result_column_count(ctx); return;
        case CMD_DESCRIBE_COLUMNS: inf_describe_result_array(ctx); return;
        case CMD_BIND_COLUMNS: inf_bind_result_array(ctx); return;
        case CMD_FETCH_NEXT: inf_fetch_result_array(ctx); return;
        case CMD_OPEN_ADMIN_DIALOG:
        case CMD_CONNECT:
        case CMD_ADD_ADMIN_MENU: inf_admin_dialog(ctx, command); return;
        case CMD_BEGIN_TRANSACTION: inf_begin(ctx); return;
        case CMD_GET_OBJECT_ID:
            // The unsigned argument is tested as a signed number: 0xFFFFFFFF reads as -1 and runs
            // the lookup, while 5 returns with the context untouched.
            if (static_cast<int32_t>(ctx->first_arg) < 0) inf_table_id(ctx);
            return;
        case CMD_GET_UNIQUE_KEY: inf_unique_keys(ctx); return;
        case CMD_GET_COLUMN_ATTRIBUTES:
        case 107:
        case 110:
        case 89:
        case 90:
        // These codes share one handler, which receives the command because it is the only thing
        // that tells them apart.
        case 215: inf_read_catalog(ctx, command); return;
        case CMD_CANCEL: inf_close_cursor(ctx); return;
        case CMD_LIST_PROCEDURES: inf_list_procedures(ctx); return;
        case CMD_GET_PROCEDURE_TEXT: inf_procedure_text(ctx); return;
        case CMD_PROCEDURE_RESULT_SET: inf_prepare_procedure(ctx, ctx->text); return;
        case CMD_FORMAT_OUTER_JOIN: inf_outer_join_text(ctx); return;
        case CMD_EXECUTE_IMMEDIATE:
            inf_prepare(ctx);
            // Execution follows only a successful prepare; after a failed one, its return_code
            // stays as the answer.
            if (ctx->return_code == STATUS_OK) inf_execute_or_open(ctx);
            return;
        case CMD_GET_CATALOG_OWNER: inf_catalog_owner(ctx); return;
        case CMD_NEXT_RESULT_SET:
            ctx->return_code = STATUS_NO_MORE_RESULTS;
            ctx->result = 0;
            return;
        case CMD_GET_VIEW_TEXT: inf_view_text(ctx); return;
        // The argument itself is handed back as the result, with no query.
        case CMD_LIST_SYSTEM_TABLES: ctx->result = ctx->first_arg; return;
        case CMD_COLUMN_EXISTS: inf_column_exists(ctx); return;
        case CMD_SET_POSITIONED_MODE:
            // Only sets the bit, and does nothing without a connection record. The other flags
            // share this byte, hence the OR instead of an assignment.
            if (InfConnection* conn = inf_connection(ctx)) conn->flags |= INF_POSITIONED;
            return;
        case CMD_READ_BLOB: inf_select_blob(ctx); return;
        case CMD_WRITE_BLOB: inf_update_blob(ctx); return;
        case CMD_FETCH_FIRST:
        case CMD_FETCH_PRIOR:
        case CMD_FETCH_LAST: inf_scroll_fetch(ctx, command); return;
        case CMD_APPLY_DBPARM: inf_apply_dbparm(ctx, ptr_from_u32<HostList>(ctx->first_arg)); return;
        case CMD_GET_CURRENT_USER: inf_get_site_and_user(ctx); return;
        case CMD_LIST_PRIMARY_KEY_COLUMNS:
            inf_primary_key_columns(ctx);
            // Overwrites whatever status the handler left, so the host sees STATUS_OK even when
            // the key query failed. The foreign key list below does the same.
            ctx->return_code = STATUS_OK;
            return;
        case CMD_LIST_FOREIGN_KEYS:
            inf_foreign_keys(ctx);
            ctx->return_code = STATUS_OK;
            return;
        case CMD_GET_DELETE_RULES:
            // Writes just the first 16-bit element of the caller's array; a null argument is
            // skipped.
            if (uint16_t* rules = ptr_from_u32<uint16_t>(ctx->first_arg)) rules[0] = 0;
            return;
        case CMD_SYNTAX_PRIMARY_KEY:
        // The command goes along because only the ALTER form reads fourth_arg as an old key, whose
        // constraint is dropped before the new one is added.
        case CMD_SYNTAX_ALTER_PRIMARY_KEY: inf_primary_key_text(ctx, command); return;
        case CMD_SYNTAX_FOREIGN_KEY:
        case CMD_SYNTAX_ALTER_FOREIGN_KEY: inf_foreign_key_text(ctx, command); return;
        case CMD_LIST_REFERENCING_KEYS: inf_referencing_keys(ctx); return;
        case CMD_SYNTAX_SAVE_EDIT_STYLE:
        case CMD_DELETE_EDIT_STYLE: inf_edit_style(ctx, command); return;
        case CMD_GET_SYNONYM_SYNTAX: inf_synonym_text(ctx); return;
        case CMD_BIND_ENABLED:
        case CMD_BIND_ENABLED_2: {
            const InfConnection* conn = inf_connection(ctx);
            // Answers 2 when a connection exists and its INF_DISABLE_BIND bit (0x20) is clear,
            // otherwise 0. Flags of 0x08 give 2, flags of 0x28 give 0.
            ctx->result = conn && !(conn->flags & INF_DISABLE_BIND) ? 2 : 0;
            return;
        }
        case CMD_PREPARE_AND_BIND: {
            // The bind step takes its values from first_arg, so the argument is saved around the
            // prepare, which works on the same context and might change it.
            const uint32_t values = ctx->first_arg;
            inf_prepare(ctx);
            ctx->first_arg = values;
            if (ctx->return_code == STATUS_OK) inf_bind_arguments(ctx, 1);
            return;
        }
        case CMD_BIND_VALUES: inf_bind_arguments(ctx, 0); return;
        case CMD_FREE_BINDS: {
            inf_free_bind_statement(ctx);
            InfConnection* conn = inf_connection(ctx);
            // The count and the pointer are cleared along with the array, so repeating the command
            // finds nothing to free and a later bind cannot meet a stale pointer.
            if (conn && conn->bind_count != 0 && conn->bind_items) {
                conn->bind_count = 0;
                host_mem_free(ctx->pool, conn->bind_items);
                conn->bind_items = nullptr;
            }
            return;
        }
        case CMD_CALL_PROCEDURE: inf_rpc_call(ctx); return;
        case CMD_LIST_DATA_TYPES: inf_type_list_for_host(ctx); return;
        case CMD_CHECK_OUTER_JOIN: inf_check_outer_join(ctx); return;
        case CMD_GET_IDENTITY_VALUE:
            inf_last_serial(ctx);
            // Set after the handler so that the answer is 1 whatever the handler put in result.
            ctx->result = 1;
            return;
        default:
            // Capability questions are tried only up to code 276, and a false answer falls through
            // to the second switch. Code 280, for instance, skips the test and is answered there.
            if (command <= 276 && inf_capability_answer(ctx, command)) return;
            inf_dispatch_more(ctx);
            return;
    }
}

// Gate in front of the switches: a command runs only once its client connection is current.
// CMD_NOTIFY_SQL is exempt and is routed whatever the connection's state. When the gate fails, the
// error is already in the context and no handler is called.
void inf_dispatch(DriverContext* ctx, uint16_t command) {
    if (command != CMD_NOTIFY_SQL && !inf_make_connection_current(ctx)) return;
    inf_route(ctx, command);
}

}  // namespace

// The local static is built on the first call and every caller gets a reference to that same
// object, so changes made through it are seen by all.
InfDriverState& inf_state() {
    static InfDriverState state{};
    return state;
}

bool inf_make_connection_current(DriverContext* ctx) {
    const InfConnection* conn = inf_connection(ctx);
    // No record or no client handle counts as success, since commands such as login must run
    // before there is a connection to select.
    if (!conn || !conn->client_handle) return true;
    InfDriverState& state = inf_state();
    // Skips the client call when this handle was the last one selected. That holds only while
    // current_handle follows every change of the client's current connection, so code that
    // switches or closes one must keep it in step.
    if (conn->client_handle == state.current_handle) return true;
    // Retries at once, without a pause, up to 11 times. The cached handle changes only on success,
    // so after a failure the next command for this connection tries again.
    for (int attempt = 0; attempt < INF_SETCONNECT_ATTEMPTS; ++attempt) {
        if (SetConnect(conn->client_handle)) {
            state.current_handle = conn->client_handle;
            return true;
        }
    }
    drv_fail_with(ctx, INF_STR_SETCONNECT_FAILED);
    return false;
}

void inf_dispatch_more(DriverContext* ctx) {
    // Takes the code from the context, not from a parameter, so ctx->command must still hold it
    // when the first switch gives up.
    const uint16_t command = ctx->command;
    switch (command) {
        case CMD_SYNTAX_SAVE_ATTRIBUTES:
        case CMD_SYNTAX_DELETE_ATTRIBUTES: inf_attribute_text(ctx, command); return;
        case CMD_SYNTAX_CLEAN_CATALOG: inf_clean_catalog_text(ctx); return;
        case 280:
        case 281:
        case 282: ctx->result = 1; return;
        case CMD_LIST_DEFAULT_KEYWORDS: inf_default_keywords(ctx); return;
        default:
            // The range covers 139 to 148 without 146: 145 goes to the DDL texts, 146 does nothing
            // here. A new DDL command numbered outside the range needs its own case to get there.
            if (command >= 139 && command <= 148 && command != 146) inf_ddl_text(ctx, command);
            return;  // any other code does nothing
    }
}

// Being noexcept, this entry would terminate the process if an exception got out of it, so none
// may cross into the host.
int16_t QS_INF_ROUT(DriverContext* ctx) noexcept { return drv_entry<kInfTable, inf_dispatch>(ctx); }

int16_t drv_lib_main(HINSTANCE instance, WORD data_segment, WORD heap_size, LPSTR) noexcept {
    return drv_lib_start(instance, data_segment, heap_size, inf_lib_start);
}

// The driver-wide state starts empty when the library loads.
int16_t inf_lib_start(HINSTANCE instance) {
    drv_store_instance(instance);
    // Emptying the cached handle makes the first command with a client connection really call
    // SetConnect; the counters, login block and line seed return to zero with it.
    inf_state() = InfDriverState{};
    return 1;
}
