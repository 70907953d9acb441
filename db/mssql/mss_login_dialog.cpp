// The interactive connect (CMD_CONNECT): a direct login or the Login
// dialog, then the database given or one chosen in the Change Database
// dialog, then the repository tables when they are missing.
#include <cstring>
#include <string>
#include <utility>

#include "db/common/drv_messages.h"
#include "db/common/drv_secrets.h"
#include "db/common/drv_text.h"
#include "db/dblib/common/dblib_dialogs.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_dialogs.h"
#include "db/mssql/mss_driver.h"

namespace {

// With this mode in the request mss_connect_prompt opens both dialogs, even when the context
// already names a server and a database.
constexpr uint16_t kPromptMode = 4;
// One more than the limit init_login puts on the edits, for the terminator. EM_LIMITTEXT bounds
// typing but not SetDlgItemText, so a longer prefilled text is cut to MSS_LOGIN_FIELD_MAX
// characters when it is read back.
constexpr int kFieldSize = MSS_LOGIN_FIELD_MAX + 1;
constexpr int kLoginBoxTextMax = 39;
constexpr int kCatalogMessageMax = 254;
constexpr UINT kErrorBox = MB_OK | MB_ICONHAND;

// The request may be NULL. The helpers below take that and answer with no caption, no parent
// window and no prompt, so their callers need no test of their own.
const ConnectRequest* request_of(const AdminDialogState* state) { return state->connect_request; }
const char* caption_of(const ConnectRequest* request) { return request ? request->caption : nullptr; }
uint16_t parent_of(const ConnectRequest* request) { return request ? request->parent_window : 0; }
bool prompt_asked(const ConnectRequest* request) { return request && request->mode == kPromptMode; }

void error_box(HWND owner, const char* text, const ConnectRequest* request) {
    MessageBox(owner, text, caption_of(request), kErrorBox);
}

void clear_error(DriverContext* ctx) {
    ctx->return_code = 0;
    ctx->message[0] = '\0';
}

// The repository tables after a database became current; tables that
// cannot be made turn the repository off and fail nothing.
void check_catalog(DriverContext* ctx, HWND owner, const ConnectRequest* request) {
    // Once set, the flag makes later calls for this context return here, so the user sees the
    // warning once.
    if (ctx->catalog_off) return;
    mss_create_catalog_tables(ctx);
    if (ctx->return_code == 0) return;
    // The general text replaces the message of the failed creation. It must be shown before
    // clear_error empties it, and the cleared code lets the callers go on as after a success.
    drv_load_message(ctx, MSS_STR_CATALOG_UNAVAILABLE, kCatalogMessageMax);
    error_box(owner, ctx->message, request);
    ctx->catalog_off = 1;
    clear_error(ctx);
}

// A dialog that cannot keep its state cannot answer its messages.
AdminDialogState* new_state(HWND window) {
    // A dialog procedure gets no context as a parameter, so it is taken from this global. On
    // failure the dialog ends with 0, which the callers of the database dialog tell from a choice
    // by testing for at least 1.
    DriverContext* ctx = drv_dialog_context;
    AdminDialogState* state = ctx ? drv_dialog_state_new(ctx, window) : nullptr;
    if (!state) {
        if (ctx) mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
        EndDialog(window, 0);
        return nullptr;
    }
    // Whoever opens a dialog must have the request's address in first_arg at this moment; later
    // calls that borrow first_arg do not disturb the state's copy.
    state->connect_request = ptr_from_u32<ConnectRequest>(ctx->first_arg);
    return state;
}

// ---- The Login dialog ----

// The request's texts go in unless it names an earlier context of another
// DBMS and does not ask for the prompt.
bool prefills(const DriverContext* ctx, const ConnectRequest* request) {
    if (!request) return false;
    const DriverContext* earlier = request->earlier_context;
    // An earlier context of another DBMS leaves the edits empty in the other modes, but with mode
    // 4 its request's texts are still filled in.
    return !earlier || drv_equal_ignoring_case(earlier->dbms_name, ctx->dbms_name) || prompt_asked(request);
}

void set_edit(HWND window, int id, const char* text) {
    if (text) SetDlgItemText(window, id, text);
}

// The application and workstation names of the context's DBParm, as the
// user typed them.
void prefill_names_from_dbparm(HWND window, DriverContext* ctx) {
    // The parser leaves its list in result and host_dbparm_free takes it from first_arg, so the
    // caller's argument is saved here and put back after the list is freed.
    const uint32_t first_arg = ctx->first_arg;
    host_dbparm_parse(ctx);
    HostList* options = ptr_from_u32<HostList>(ctx->result);
    if (!options) return;
    for (const auto& [keyword, id] : {std::pair{"appname", MSS_LOGIN_APPNAME}, std::pair{"host", MSS_LOGIN_HOST}})
        if (const DbParmEntry* e = mss_dbparm_find(ctx, options, keyword); e && e->value)
            SetDlgItemText(window, id, mss_dbparm_undoubled(e->value).c_str());
    ctx->first_arg = u32_from_ptr(options);
    host_dbparm_free(ctx);
    // The list is gone, so result must not go on pointing to it.
    ctx->result = 0;
    ctx->first_arg = first_arg;
}

void prefill_login(HWND window, DriverContext* ctx, const ConnectRequest* request) {
    set_edit(window, MSS_LOGIN_SERVER, request->connect_string);
    set_edit(window, MSS_LOGIN_ID, request->user);
    set_edit(window, MSS_LOGIN_PASSWORD, request->password);
    const DriverContext* earlier = request->earlier_context;
    // Without an earlier context the two names come from the DBParm. With one of the same DBMS
    // they come from its connection record, and with one of another DBMS those two edits stay
    // empty.
    if (!earlier) return prefill_names_from_dbparm(window, ctx);
    // Only a context of this driver has this driver's connection record.
    if (!drv_equal_ignoring_case(earlier->dbms_name, ctx->dbms_name)) return;
    if (const MssConnection* conn = mss_connection(earlier)) {
        set_edit(window, MSS_LOGIN_APPNAME, conn->appname);
        set_edit(window, MSS_LOGIN_HOST, conn->host);
    }
}

void init_login(HWND window) {
    // The state has to exist before any text is set: setting an edit can send EN_CHANGE, and
    // connect_dialog_proc drops commands for a window without a state. That notification is what
    // lets prefilled fields enable OK.
    AdminDialogState* state = new_state(window);
    if (!state) return;
    for (int id : {MSS_LOGIN_SERVER, MSS_LOGIN_ID, MSS_LOGIN_PASSWORD, MSS_LOGIN_APPNAME, MSS_LOGIN_HOST})
        SendDlgItemMessage(window, id, EM_LIMITTEXT, MSS_LOGIN_FIELD_MAX, 0);
    if (prefills(state->context, request_of(state))) prefill_login(window, state->context, request_of(state));
    SetFocus(GetDlgItem(window, MSS_LOGIN_SERVER));
    host_dialog_init(window);
}

// Pool copies of the typed texts replace the context's login fields, all
// or none.
bool take_login_fields(DriverContext* ctx, const char* server, const char* login_id, const char* password) {
    // All three copies are made before any old field is freed. If one fails, the others are
    // released and the context keeps its former login whole.
    char* copies[3] = {drv_pool_copy(ctx, server), drv_pool_copy(ctx, login_id), drv_pool_copy(ctx, password)};
    if (!copies[0] || !copies[1] || !copies[2]) {
        for (char* copy : copies)
            if (copy) host_mem_free(ctx->pool, copy);
        return false;
    }
    // The context is packed: its fields are read and written by value.
    for (char* old : {+ctx->server_name, +ctx->log_id, +ctx->log_pass})
        if (old) host_mem_free(ctx->pool, old);
    ctx->server_name = copies[0];
    ctx->log_id = copies[1];
    ctx->log_pass = copies[2];
    return true;
}

// A typed name goes into the DBParm quoted, its quotes doubled, so that no
// text in it can read as a further keyword.
void put_name_option(HWND window, DriverContext* ctx, int id, const char* keyword) {
    char text[kFieldSize];
    GetDlgItemText(window, id, text, sizeof text);
    std::string value;
    // O'Brien is stored as 'O''Brien'. An empty edit passes an empty value without quotes, not a
    // quoted empty string.
    if (text[0]) {
        value = "'";
        drv_append_literal(value, text);
        value += '\'';
    }
    host_dbparm_set_value(ctx, keyword, value.c_str());
}

// An empty field refuses the login with its message; the dialog stays.
bool field_given(HWND window, const char* text, UINT message_id, const ConnectRequest* request) {
    if (text[0]) return true;
    char message[kLoginBoxTextMax + 1];
    drv_load_string(message_id, message, sizeof message);
    error_box(window, message, request);
    return false;
}

void press_login_ok(HWND window, AdminDialogState* state) {
    DriverContext* ctx = state->context;
    const ConnectRequest* request = request_of(state);
    char server[kFieldSize];
    char login_id[kFieldSize];
    char password[kFieldSize];
    GetDlgItemText(window, MSS_LOGIN_SERVER, server, sizeof server);
    if (!field_given(window, server, MSS_STR_INVALID_SERVER_NAME, request)) return;
    GetDlgItemText(window, MSS_LOGIN_ID, login_id, sizeof login_id);
    if (!field_given(window, login_id, MSS_STR_INVALID_LOGIN_ID, request)) return;
    // The password is read after the two checks, so their early returns leave no copy of it in
    // this buffer. It may be empty: no check refuses that.
    GetDlgItemText(window, MSS_LOGIN_PASSWORD, password, sizeof password);
    const bool taken = take_login_fields(ctx, server, login_id, password);
    // The buffer is wiped before the result is tested, so the failing path clears it too. The
    // context's pool copy stays in log_pass.
    drv::clear_secret(password, sizeof password);
    if (!taken) {
        mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
        return error_box(window, ctx->message, request);
    }
    put_name_option(window, ctx, MSS_LOGIN_APPNAME, "appname");
    put_name_option(window, ctx, MSS_LOGIN_HOST, "host");

    // Success is judged by return_code alone, so a code left by an earlier attempt or by the steps
    // above must not survive until the test.
    ctx->return_code = 0;
    const HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
    mss_connect(ctx);
    SetCursor(previous);
    if (ctx->return_code == 0) return static_cast<void>(EndDialog(window, 1));
    // The dialog stays open for another try. The context already holds the new fields, and the
    // next OK replaces them again.
    error_box(window, ctx->message, request);
}

// OK only with both a server name and a login id.
void enable_login_ok(HWND window) {
    // The password does not count here, as a login may have none.
    const bool filled = GetWindowTextLength(GetDlgItem(window, MSS_LOGIN_SERVER)) > 0 &&
                        GetWindowTextLength(GetDlgItem(window, MSS_LOGIN_ID)) > 0;
    EnableWindow(GetDlgItem(window, IDOK), filled);
}

void login_command(HWND window, AdminDialogState* state, WPARAM id, WORD notification) {
    switch (id) {
        case IDOK: press_login_ok(window, state); break;
        case IDCANCEL:
            state->context->message[0] = '\0';
            // A nonzero code with an empty message tells mss_connect_prompt to stop without a
            // text. With 0 it would go on to the database as if logged in.
            state->context->return_code = STATUS_MESSAGE;
            EndDialog(window, 0);
            break;
        case MSS_LOGIN_SERVER:
        case MSS_LOGIN_ID:
        case MSS_LOGIN_PASSWORD:
            if (notification == EN_CHANGE) enable_login_ok(window);
            break;
        default: break;
    }
}

// ---- The Change Database dialog ----

void init_database(HWND window) {
    AdminDialogState* state = new_state(window);
    if (!state) return;
    mss_database_dialog_fill(window, state->context);
    host_dialog_init(window);
}

std::string selected_database(HWND window) {
    const LRESULT index = SendDlgItemMessage(window, MSS_DATABASE_LIST, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives the negative LB_ERR when nothing is selected; the empty name then makes
    // OK do nothing.
    if (index < 0) return {};
    const LRESULT length = SendDlgItemMessage(window, MSS_DATABASE_LIST, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length <= 0) return {};
    // LB_GETTEXT also writes a terminator, so "pubs" with length 4 needs 5 bytes. The resize below
    // drops it again, and also any surplus when the reported length was larger than the text.
    std::string name(static_cast<std::size_t>(length) + 1, '\0');
    SendDlgItemMessage(window, MSS_DATABASE_LIST, LB_GETTEXT, static_cast<WPARAM>(index),
                       static_cast<LPARAM>(u32_from_ptr(name.data())));
    name.resize(strnlen(name.c_str(), static_cast<std::size_t>(length)));
    return name;
}

void press_database_ok(HWND window, AdminDialogState* state) {
    DriverContext* ctx = state->context;
    const ConnectRequest* request = request_of(state);
    const std::string name = selected_database(window);
    if (name.empty()) return;
    SetCursor(LoadCursor(0, IDC_WAIT));
    // The copy comes before the old name is freed, so running out of memory leaves ctx->database
    // as it was.
    char* copy = drv_pool_copy(ctx, name);
    if (!copy) {
        mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
    } else {
        if (ctx->database) host_mem_free(ctx->pool, ctx->database);
        ctx->database = copy;
        // A refusal of an earlier choice is not this one's.
        clear_error(ctx);
        mss_use_database(ctx);
    }
    // After a refusal the dialog stays open for another choice, while ctx->database already holds
    // the refused name.
    if (ctx->return_code != 0) {
        error_box(window, ctx->message, request);
    } else {
        // check_catalog clears its own failure, so the dialog ends with 1 and return_code 0, the
        // pair its callers require.
        check_catalog(ctx, window, request);
        EndDialog(window, 1);
    }
    SetCursor(LoadCursor(0, IDC_ARROW));
}

void database_command(HWND window, AdminDialogState* state, WPARAM id, WORD notification) {
    switch (id) {
        case IDOK: press_database_ok(window, state); break;
        case IDCANCEL:
            // Unlike the Login dialog's Cancel, this leaves the message alone, so choose_database
            // can pass on the text of a refused choice.
            state->context->return_code = STATUS_MESSAGE;
            EndDialog(window, 0);
            break;
        case MSS_DATABASE_LIST:
            // A double click acts as OK. A new selection enables the button, which
            // mss_database_dialog_fill disables when the context's database is not in the list.
            if (notification == LBN_DBLCLK) press_database_ok(window, state);
            else if (notification == LBN_SELCHANGE) EnableWindow(GetDlgItem(window, IDOK), TRUE);
            break;
        default: break;
    }
}

// The messages of both dialogs: the state made at WM_INITDIALOG serves
// every command and goes at WM_NCDESTROY.
int16_t connect_dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, void (*init)(HWND),
                            void (*command)(HWND, AdminDialogState*, WPARAM, WORD)) {
    switch (message) {
        case WM_INITDIALOG: init(window); return 1;
        case WM_COMMAND:
            // In Win16 wparam is the control's id and the high word of lparam the notification
            // code. Commands that come before the state exists, or after it could not be made, are
            // ignored.
            if (AdminDialogState* state = drv_dialog_state_find(window)) command(window, state, wparam, HIWORD(lparam));
            return 1;
        case WM_NCDESTROY: drv_dialog_state_free(window); return 0;
        default: return 0;
    }
}

// The database dialog after a login; a cancelled or failed choice logs
// off again, keeping a failure's message.
void choose_database(DriverContext* ctx) {
    // Both tests are needed: the dialog's result tells that a choice was made, the code that
    // nothing failed.
    if (drv_run_database_dialog(ctx) >= 1 && ctx->return_code == 0) return;
    mss_disconnect(ctx);
    // A connection that was just closed must not be reported as a success, even if no step left a
    // code.
    if (ctx->return_code == 0) ctx->return_code = STATUS_MESSAGE;
}

}  // namespace

bool mss_each_database(DriverContext* ctx, const std::function<void(const char*)>& take) {
    // The list comes back in result and is freed through first_arg, so the caller's first_arg is
    // saved for the end.
    const uint32_t first_arg = ctx->first_arg;
    mss_list_databases(ctx);
    const char* block = ptr_from_u32<const char>(ctx->result);
    // A list that broke after some names still comes with their block.
    const bool listed = ctx->return_code == 0;
    // The block holds terminated names one after another and ends at an empty one: "master",
    // "pubs", "" gives two calls. The pointer passed to take is good during the call alone,
    // because the block is freed below.
    if (listed)
        for (const char* name = block; name && *name; name += std::strlen(name) + 1) take(name);
    if (block) {
        ctx->first_arg = u32_from_ptr(block);
        host_free_result_list(ctx);
    }
    ctx->result = 0;
    ctx->first_arg = first_arg;
    return listed;
}

void mss_database_dialog_fill(HWND window, DriverContext* ctx) {
    clear_error(ctx);
    const bool listed = mss_each_database(ctx, [window](const char* name) {
        SendDlgItemMessage(window, MSS_DATABASE_LIST, LB_ADDSTRING, 0, static_cast<LPARAM>(u32_from_ptr(name)));
    });
    // Without a list there is nothing to choose, so the dialog closes itself with 0; the message
    // is left for the caller.
    if (!listed) {
        ctx->return_code = STATUS_MESSAGE;
        EndDialog(window, 0);
        return;
    }
    const char* database = drv_or_empty(ctx->database);
    // The start index -1 searches the list from its top, and the match ignores case. An empty name
    // is not looked up and counts as not found, which leaves OK disabled.
    const LRESULT found = *database ? SendDlgItemMessage(window, MSS_DATABASE_LIST, LB_FINDSTRINGEXACT,
                                                         static_cast<WPARAM>(-1), static_cast<LPARAM>(u32_from_ptr(database)))
                                    : LB_ERR;
    if (found >= 0) SendDlgItemMessage(window, MSS_DATABASE_LIST, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
    EnableWindow(GetDlgItem(window, IDOK), found >= 0);
}

int16_t MSS_LOGINPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    return connect_dialog_proc(window, message, wparam, lparam, init_login, login_command);
}

int16_t MSS_DATABASEPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    return connect_dialog_proc(window, message, wparam, lparam, init_database, database_command);
}

void mss_connect_prompt(DriverContext* ctx) {
    const uint32_t request_arg = ctx->first_arg;
    const ConnectRequest* request = ptr_from_u32<const ConnectRequest>(request_arg);
    const bool prompt = prompt_asked(request);
    // A server name in the context is enough to log in without a dialog, unless the prompt was
    // asked for.
    if (ctx->server_name && *ctx->server_name && !prompt) mss_connect(ctx);
    else drv_run_login_dialog(ctx);
    // The database dialog's new_state reads the request from first_arg, so its address is put back
    // after the login.
    ctx->first_arg = request_arg;
    // A cancelled or failed login ends here, before the steps that log off.
    if (ctx->return_code != 0) return;

    if (!ctx->database || !*ctx->database || prompt) {
        if (drv_run_database_dialog(ctx) >= 1 && ctx->return_code == 0) return;
        // The login succeeded but no database was chosen, so the session is closed. Code and
        // message are set after that, and here a failure's text is dropped, while choose_database
        // keeps it.
        mss_disconnect(ctx);
        ctx->return_code = STATUS_MESSAGE;
        ctx->message[0] = '\0';
        return;
    }
    mss_use_database(ctx);
    if (ctx->return_code != 0) {
        // No dialog is open at this point, so the refusal of the given database is shown over the
        // caller's window before the user gets the list to choose another.
        error_box(parent_of(request), ctx->message, request);
        clear_error(ctx);
        return choose_database(ctx);
    }
    // Reached when the database given in the context was accepted; for one chosen in the dialog
    // press_database_ok has made this check already.
    check_catalog(ctx, parent_of(request), request);
}
