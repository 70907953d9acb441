// The interactive connect and the login dialog: the user types the connect
// string, user name and password; OK logs on with them and keeps the dialog
// open for another try after a refusal.
#include "db/oracle/ora_login_dialog.h"

#include <cstring>

#include "db/common/drv_secrets.h"
#include "db/common/drv_window_list.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "db/oracle/ora_repository_create.h"

namespace {

// Connects a context to the database and keeps a small state record for each open login window.
// ora_connect_with_prompt either logs on directly or runs the modal dialog, and then opens the
// cursor. Inside the dialog, ORA_LOGINPROC finds the window's state in login_registry and passes
// it to press_ok or press_cancel, which reach the context through it. The outcome travels in the
// context's return_code and message, not in the dialog's result, so connect_and_open tests
// return_code between its steps.
constexpr uint16_t kPromptMode = 4;
constexpr int kConnectStringSize = 255;
constexpr int kNameSize = 129;

HostList* login_registry = nullptr;

const char* caption_of(const OraLoginDialogState& state) { return state.request ? state.request->caption : nullptr; }

// The request's texts go into the edits, unless it names an earlier context
// of another DBMS and does not ask for the prompt.
bool prefills(const DriverContext* ctx, const ConnectRequest* request) {
    if (!request) return false;
    const DriverContext* earlier = request->earlier_context;
    // Names that differ only in case count as the same DBMS. connect_and_open opens the dialog
    // only in prompt mode, so on that path the texts are shown whatever the earlier context names.
    return !(earlier && lstrcmpi(earlier->dbms_name, ctx->dbms_name) != 0 && request->mode != kPromptMode);
}

void init_dialog(HWND window, DriverContext* ctx) {
    // The state must be registered before the edits are filled: setting a text sends EN_CHANGE,
    // and the dialog procedure ignores the commands of a window it finds no state for.
    OraLoginDialogState* state = ctx ? ora_login_state_add(ctx, window) : nullptr;
    if (!state) {
        if (ctx) drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY);
        EndDialog(window, 0);
        return;
    }
    state->request = ptr_from_u32<ConnectRequest>(ctx->first_arg);
    SendDlgItemMessage(window, ORA_LOGIN_CONNECT_STRING, EM_LIMITTEXT, kConnectStringSize, 0);
    SendDlgItemMessage(window, ORA_LOGIN_USER, EM_LIMITTEXT, kNameSize, 0);
    SendDlgItemMessage(window, ORA_LOGIN_PASSWORD, EM_LIMITTEXT, kNameSize, 0);
    if (const ConnectRequest* request = state->request; prefills(ctx, request)) {
        SetDlgItemText(window, ORA_LOGIN_CONNECT_STRING, request->connect_string ? request->connect_string : "");
        SetDlgItemText(window, ORA_LOGIN_USER, request->user ? request->user : "");
        SetDlgItemText(window, ORA_LOGIN_PASSWORD, request->password ? request->password : "");
    }
    SetFocus(GetDlgItem(window, ORA_LOGIN_CONNECT_STRING));
    host_dialog_init(window);
}

void release_failed_logon(OraLoginDialogState* state) {
    DriverContext* ctx = state->ctx;
    if (state->failed_logon && ctx->connection == state->failed_logon) ora_disconnect(ctx);
    state->failed_logon = nullptr;
}

// Pool copies of the typed texts replace the context's login fields, all or
// none.
bool take_login_fields(DriverContext* ctx, const ConnectRequest* request, const char* server, const char* user,
                       const char* password) {
    const DriverContext* earlier = request ? request->earlier_context : nullptr;
    const char* earlier_dbparm = earlier ? earlier->dbparm : nullptr;
    // All copies are made before an old field is freed, so running out of memory leaves the
    // previous login intact.
    char* copies[4] = {host_mem_strdup(ctx->pool, server, 0), host_mem_strdup(ctx->pool, user, 0),
                       host_mem_strdup(ctx->pool, password, 0),
                       earlier_dbparm ? host_mem_strdup(ctx->pool, earlier_dbparm, 0) : nullptr};
    // The fourth copy may rightly be null: it counts as a failure only when the earlier context
    // had a dbparm to copy.
    if (!copies[0] || !copies[1] || !copies[2] || (earlier_dbparm && !copies[3])) {
        for (char* copy : copies)
            if (copy) host_mem_free(ctx->pool, copy);
        return false;
    }
    for (char* old : {ctx->server_name, ctx->log_id, ctx->log_pass})
        if (old) host_mem_free(ctx->pool, old);
    ctx->server_name = copies[0];
    ctx->log_id = copies[1];
    ctx->log_pass = copies[2];
    // With an earlier context its dbparm replaces the current one even when it is null; without
    // one ctx->dbparm stays as it is.
    if (earlier) {
        if (ctx->dbparm) host_mem_free(ctx->pool, ctx->dbparm);
        ctx->dbparm = copies[3];
    }
    return true;
}

void press_ok(HWND window, OraLoginDialogState* state) {
    DriverContext* ctx = state->ctx;
    char server[kConnectStringSize];
    char user[kNameSize];
    char password[kNameSize];
    GetDlgItemText(window, ORA_LOGIN_CONNECT_STRING, server, sizeof server);
    GetDlgItemText(window, ORA_LOGIN_USER, user, sizeof user);
    if (!user[0]) {
        char text[MESSAGE_SIZE];
        drv_load_string(ORA_STR_INVALID_LOGIN_ID, text, sizeof text);
        MessageBox(window, text, caption_of(*state), MB_OK | MB_ICONSTOP);
        return;
    }
    GetDlgItemText(window, ORA_LOGIN_PASSWORD, password, sizeof password);
    const bool taken = take_login_fields(ctx, state->request, server, user, password);
    // The copies are made or refused by now, so the stack buffer is wiped on both paths, before a
    // message box or the logon can take time.
    drv::clear_secret(password, sizeof password);
    if (!taken) {
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY);
        MessageBox(window, ctx->message, caption_of(*state), MB_OK | MB_ICONSTOP);
        return;
    }

    release_failed_logon(state);
    // Cleared after the disconnect and before the logon, because success is read from this code
    // and an earlier refusal has left it set.
    ctx->return_code = 0;
    const HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
    ora_connect(ctx);
    SetCursor(previous);
    if (ctx->return_code == 0) {
        EndDialog(window, 1);
        return;
    }
    // The dialog stays open; the record that the refused logon left, if there is one, is noted so
    // that the next try or Cancel can drop it.
    state->failed_logon = ora_connection(ctx);
    MessageBox(window, ctx->message, caption_of(*state), MB_OK | MB_ICONSTOP);
}

void press_cancel(HWND window, OraLoginDialogState* state) {
    release_failed_logon(state);
    DriverContext* ctx = state->ctx;
    // Cancel reports a failure with an empty message: the nonzero code stops connect_and_open
    // before it opens a cursor.
    ctx->message[0] = '\0';
    ctx->return_code = STATUS_MESSAGE;
    EndDialog(window, 0);
}

// OK only with both a user name and a password.
void enable_ok(HWND window) {
    const bool filled = GetWindowTextLength(GetDlgItem(window, ORA_LOGIN_USER)) > 0 &&
                        GetWindowTextLength(GetDlgItem(window, ORA_LOGIN_PASSWORD)) > 0;
    EnableWindow(GetDlgItem(window, IDOK), filled);
}

void connect_and_open(DriverContext* ctx, const ConnectRequest* request) {
    if (request && request->mode == kPromptMode) ora_login_dialog(ctx);
    else ora_connect(ctx);
    if (ctx->return_code != 0) return;

    ora_open_cursor(ctx);
    if (ctx->return_code != 0) {
        // The disconnect may overwrite message and code, so the error of the open is set aside and
        // put back afterwards.
        const DrvKeptError error = drv_keep_error(ctx);
        ora_disconnect(ctx);
        drv_restore_error(ctx, error);
        return;
    }
    if (!ctx->catalog_off) ora_create_catalog_tables(ctx);
}

}  // namespace

int16_t ORA_LOGINPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    switch (message) {
        case WM_INITDIALOG:
            init_dialog(window, ptr_from_u32<DriverContext>(static_cast<uint32_t>(lparam)));
            return 1;
        case WM_COMMAND: {
            OraLoginDialogState* state = ora_login_state_find(window);
            if (!state) return 0;
            // In a Win16 WM_COMMAND the control's number is wparam and the notification code is
            // the high word of lparam.
            switch (wparam) {
                case ORA_LOGIN_CONNECT_STRING:
                case ORA_LOGIN_USER:
                case ORA_LOGIN_PASSWORD:
                    if (HIWORD(lparam) == EN_CHANGE) enable_ok(window);
                    return 1;
                case IDOK: press_ok(window, state); return 1;
                case IDCANCEL: press_cancel(window, state); return 1;
                default: return 0;
            }
        }
        // The last message a window gets, so the state is still there while press_ok and
        // press_cancel run on after EndDialog.
        case WM_NCDESTROY:
            ora_login_state_remove(window);
            return 0;
        default:
            return 0;
    }
}

void ora_login_dialog(DriverContext* ctx) {
    const ConnectRequest* request = ptr_from_u32<ConnectRequest>(ctx->first_arg);
    const uint16_t parent = request ? request->parent_window : 0;
    // Only -1 means that no dialog was made; 0 and 1 are not told apart, since the handlers have
    // left the outcome in the context.
    if (host_dialog_box_param(drv_instance(), ORA_DIALOG_LOGIN, parent, ORA_LOGINPROC, u32_from_ptr(ctx)) == -1)
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY);
}

void ora_connect_with_prompt(DriverContext* ctx) {
    const uint32_t request_arg = ctx->first_arg;
    if (!request_arg) return drv_fail_with(ctx, ORA_STR_NO_CONNECT_REQUEST);
    // Refused before the dialog: the user would type a login that cannot be used.
    const OraConnection* conn = ora_connection(ctx);
    if (conn && conn->logged_on) return drv_fail_with(ctx, ORA_STR_ALREADY_CONNECTED);
    connect_and_open(ctx, ptr_from_u32<ConnectRequest>(request_arg));
    ctx->first_arg = request_arg;
}

OraLoginDialogState* ora_login_state_add(DriverContext* ctx, HWND window) {
    auto* state = static_cast<OraLoginDialogState*>(host_mem_alloc(ctx->pool, sizeof(OraLoginDialogState), 0));
    if (!state) return nullptr;
    std::memset(state, 0, sizeof *state);
    state->window = window;
    state->ctx = ctx;
    if (drv_window_list_add(&login_registry, ctx->pool, state)) return state;
    host_mem_free(ctx->pool, state);
    return nullptr;
}

OraLoginDialogState* ora_login_state_find(HWND window) {
    return drv_window_list_find<OraLoginDialogState>(login_registry, window);
}

void ora_login_state_remove(HWND window) {
    OraLoginDialogState* state = ora_login_state_find(window);
    if (!state) return;
    // Relies on the list cursor that the find above has just set, so no other lookup in the
    // registry may come between.
    drv_window_list_remove_current(&login_registry);
    // Read before the state is freed. The context must outlive the window, as its pool is reached
    // through the state.
    HostPool* pool = state->ctx->pool;
    if (state->catalog_list) host_free_catalog_list(pool, state->catalog_list);
    host_mem_free(pool, state);
}
