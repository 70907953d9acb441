// The interactive connect (CMD_CONNECT) and its Change Database dialog
// (1103): the context's database opened, or one chosen from the server's
// list, each followed by the repository check.
#include <cstring>
#include <string>

#include "db/common/commands.h"
#include "db/common/drv_entry.h"
#include "db/common/drv_list_box.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/informix/inf_admin.h"
#include "db/informix/inf_driver.h"

namespace {

constexpr uint16_t kPromptFirst = 4;
constexpr char kDriverPrefix[] = "INF";

void request_box(const DriverContext* ctx, const ConnectRequest* request, HWND owner) {
    MessageBox(owner, ctx->message, request->caption, MB_OK | MB_ICONERROR);
}

// The names of CMD_LIST_DATABASES, a block of names ended by an empty one,
// given back to the host once listed.
void fill_database_list(HWND dialog, DriverContext* ctx) {
    drv_send_own(ctx, QS_INF_ROUT, CMD_LIST_DATABASES);
    const char* block = ptr_from_u32<const char>(ctx->result);
    for (const char* name = block; name && *name; name += std::strlen(name) + 1)
        SendDlgItemMessage(dialog, INF_ID_DATABASE_LIST, LB_ADDSTRING, 0, static_cast<LPARAM>(u32_from_ptr(name)));
    if (!block) return;
    const uint32_t first_arg = ctx->first_arg;
    ctx->first_arg = ctx->result;
    host_free_result_list(ctx);
    ctx->first_arg = first_arg;
    ctx->result = 0;
}

// The painter's reconnect: the earlier context of this driver lets its
// connection go before another is made.
void close_earlier_context(DriverContext* ctx, const ConnectRequest* request) {
    DriverContext* earlier = request ? request->earlier_context : nullptr;
    if (!earlier || !drv_starts_with_ignoring_case(earlier->dbms_name, kDriverPrefix)) return;
    if (inf_state().own_connections == 0) return;
    // Its rollback must reach its own connection, not the one this dialog
    // made for the list.
    if (inf_make_connection_current(earlier)) inf_close_connection_for_dialog(earlier);
    inf_make_connection_current(ctx);
}

bool init_database_box(HWND dialog, LPARAM) {
    DriverContext* ctx = inf_dialog_context();
    InfDialogState* state = inf_dialog_state_start(ctx, dialog);
    if (!state) return true;
    state->request = ptr_from_u32<ConnectRequest>(ctx->first_arg);
    fill_database_list(dialog, ctx);
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    close_earlier_context(ctx, state->request);
    host_dialog_init(dialog);
    return true;
}

void open_chosen(HWND dialog, InfDialogState* state) {
    DriverContext* ctx = state->ctx;
    const std::string name = drv_list_box_selection(dialog, INF_ID_DATABASE_LIST);
    if (name.empty()) return;
    const InfConnection* conn = inf_connection(ctx);
    if (conn && conn->client_handle) inf_close_connection_for_dialog(ctx);
    if (ctx->database) host_mem_free(ctx->pool, ctx->database);
    ctx->database = drv_pool_copy(ctx, name);
    ctx->return_code = 0;
    ctx->message[0] = '\0';
    {
        InfWaitCursor wait;
        inf_connect(ctx);
    }
    if (ctx->return_code == 0) inf_create_catalog(ctx);
    if (ctx->return_code != 0) return request_box(ctx, state->request, dialog);
    EndDialog(dialog, 1);
}

int16_t database_command(HWND dialog, InfDialogState* state, WPARAM id, LPARAM lparam) {
    switch (id) {
        case INF_ID_DATABASE_LIST:
            if (HIWORD(lparam) == LBN_SELCHANGE) EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
            if (HIWORD(lparam) == LBN_DBLCLK) open_chosen(dialog, state);
            return 1;
        case IDOK: open_chosen(dialog, state); return 1;
        case IDCANCEL:
            state->ctx->return_code = STATUS_MESSAGE;
            EndDialog(dialog, 0);
            return 1;
        default: return 0;
    }
}

// The connect without a database, for the list of the server's.
void connect_to_server(DriverContext* ctx) {
    if (!ctx->database || !ctx->database[0]) return inf_connect(ctx);
    const char first = ctx->database[0];
    ctx->database[0] = '\0';
    inf_connect(ctx);
    ctx->database[0] = first;
}

}  // namespace

void inf_connect_prompt(DriverContext* ctx) {
    const auto* request = ptr_from_u32<const ConnectRequest>(ctx->first_arg);
    if (!request) return;
    if (!ctx->connection) inf_new_connection(ctx);
    if (!ctx->connection || ctx->return_code != 0) return;
    if (request->mode != kPromptFirst && ctx->database && ctx->database[0]) {
        inf_connect(ctx);
        if (ctx->return_code == 0) return inf_create_catalog(ctx);
        request_box(ctx, request, request->parent_window);
        ctx->return_code = 0;
        ctx->message[0] = '\0';
    } else {
        connect_to_server(ctx);
    }
    inf_run_dialog(ctx, INF_DLG_DATABASE, request->parent_window, INF_DATABASEPROC);
}

int16_t INF_DATABASEPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    return inf_dialog_procedure<init_database_box, database_command>(window, message, wparam, lparam);
}
