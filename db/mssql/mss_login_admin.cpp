// The server's logins: Maintain Logins reads them from master.syslogins and
// drops them with sp_droplogin; Create Login adds one with sp_addlogin and
// Change Password sets one's password with sp_password.
#include "db/mssql/mss_login_admin.h"

#include <cstring>
#include <string>

#include "db/common/drv_lists.h"
#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/mssql/mss_catalog_text.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_user_dialogs.h"

namespace {

// The name has no database prefix, so the query depends on init_logins having switched to master
// first.
constexpr char kListLogins[] = "select name from syslogins";
// Longest password taken, without the NUL: the buffers hold 31 characters and GetDlgItemText cuts
// longer text to fit.
constexpr int kPasswordMax = 30;
constexpr int kMismatchTextMax = 99;

// Logins that may not be dropped from here (case counts).
bool undroppable(const std::string& name) { return name == "sa" || name == "probe"; }

void enable_login_buttons(HWND dialog, bool remove, bool change_password) {
    mss_enable_control(dialog, MSS_LOGINS_DELETE, remove);
    mss_enable_control(dialog, MSS_LOGINS_CHANGE_PASSWORD, change_password);
}

// The record comes zeroed, so its name is an empty text until filled. It belongs to the caller
// until keep_login succeeds; before that every failure path has to free it.
LoginRecord* new_login(DriverContext* ctx) {
    auto* login = static_cast<LoginRecord*>(host_mem_alloc(ctx->pool, sizeof(LoginRecord), 0));
    if (login) std::memset(login, 0, sizeof *login);
    return login;
}

// Appends the login to the state's list, made when there is none yet;
// false when the host had no memory, the login still the caller's.
bool keep_login(AdminDialogState* state, LoginRecord* login) {
    // Made on first use, so a login can also be created when reading the server's logins gave no
    // rows.
    if (!state->logins) state->logins = host_list_create(state->context->pool, 0);
    return state->logins && drv_list_append(state->logins, login);
}

// The text as a quoted SQL literal: abc becomes 'abc'.
std::string literal(const char* text) {
    std::string sql = "'";
    drv_append_literal(sql, text);
    return sql + "'";
}

// ---- Maintain Logins ----

void read_logins(HWND dialog, AdminDialogState* state) {
    DriverContext* ctx = state->context;
    char name[DRV_ADMIN_NAME_SIZE] = {};
    bool out_of_memory = false;
    MssCatalogReader reader;
    // Each row overwrites this one buffer, so the row handler copies the name into the record and
    // the list box before the next row arrives.
    reader.bind = [&name](DBPROC dbproc) { return dbbind(dbproc, 1, NTBSTRINGBIND, sizeof name, name) == SUCCEED; };
    reader.row = [&] {
        // After the first failed allocation the remaining rows are still read but dropped; the
        // logins listed so far stay.
        LoginRecord* login = out_of_memory ? nullptr : new_login(ctx);
        if (login && keep_login(state, login)) {
            drv_copy_bounded(login->login_name, sizeof login->login_name, name);
            SendDlgItemMessage(dialog, MSS_LOGINS_LIST, LB_ADDSTRING, 0, mss_text_param(name));
            return;
        }
        // Reached with a record only when the list did not take it, so nothing else will free it.
        if (login) host_mem_free(ctx->pool, login);
        out_of_memory = true;
    };
    mss_catalog_query(ctx, kListLogins, reader);
    // An error the query already reported is kept rather than replaced by the memory text.
    if (out_of_memory && ctx->return_code == 0) mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
}

void init_logins(HWND dialog) {
    AdminDialogState* state = mss_admin_state_new(dialog);
    if (!state) return;
    DriverContext* ctx = state->context;
    enable_login_buttons(dialog, false, false);
    // Cleared first because the test further down shows a box for any code left by the switch or
    // the read.
    ctx->return_code = 0;
    ctx->message[0] = '\0';
    if (!mss_admin_use(ctx, "master")) {
        mss_set_error_from_server(ctx);
    } else {
        const HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
        read_logins(dialog, state);
        SetCursor(previous);
    }
    // Shown before the switch back to the user's database, so that the box carries the message of
    // the switch to master or of the read.
    if (ctx->return_code != 0) mss_admin_error_box(dialog, ctx->message);
    // Left queued, a failed switch's message would stand for the next
    // statement's failure.
    if (ctx->database && *ctx->database && !mss_admin_use(ctx, ctx->database)) mss_discard_messages(ctx);
    host_dialog_init(dialog);
}

void login_chosen(HWND dialog, AdminDialogState* state) {
    const std::string name = mss_selected_item(dialog, MSS_LOGINS_LIST);
    // Points into the state's list, or is NULL when no record has that name; drop_login does
    // nothing then.
    state->current_login = mss_login_box_find(state, name.c_str());
    enable_login_buttons(dialog, !undroppable(name), true);
}

// Takes the record out of the list and frees it. Records are compared by address, not by name.
// Removal acts on the item the walk stands on, so the walk stops right there.
void forget_login(AdminDialogState* state, LoginRecord* login) {
    for (void* item = host_list_first(state->logins); item; item = host_list_next(state->logins)) {
        if (item != login) continue;
        host_list_remove_current(state->logins);
        break;
    }
    host_mem_free(state->context->pool, login);
}

void drop_login(HWND dialog, AdminDialogState* state) {
    LoginRecord* login = state->current_login;
    if (!login) return;
    // The server goes first: if it refuses, the record, the selection and the buttons stay as they
    // were.
    if (!mss_admin_change(dialog, state->context, mss_procedure_call("sp_droplogin", {login->login_name}).c_str()))
        return;
    forget_login(state, login);
    // The record has just been freed, so the pointer must not outlive it.
    state->current_login = nullptr;
    const LRESULT index = SendDlgItemMessage(dialog, MSS_LOGINS_LIST, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL answers LB_ERR, which is -1, when nothing is selected.
    if (index >= 0) SendDlgItemMessage(dialog, MSS_LOGINS_LIST, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    enable_login_buttons(dialog, false, false);
}

void create_login(HWND dialog, AdminDialogState* state) {
    // add_login ends its dialog with 1 after storing the new record in current_login, which is
    // read below; 0 or less leaves the list untouched.
    if (mss_admin_nested_dialog(dialog, MSS_DIALOG_NEW_LOGIN, MSS_NEWLOGINBOXPROC) <= 0) return;
    const LoginRecord* login = state->current_login;
    if (!login) return;
    // The answer is the place where the text landed, which in a sorted list box need not be the
    // end; errors are negative.
    const LRESULT index =
        SendDlgItemMessage(dialog, MSS_LOGINS_LIST, LB_ADDSTRING, 0, mss_text_param(login->login_name));
    if (index >= 0) SendDlgItemMessage(dialog, MSS_LOGINS_LIST, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // LB_SETCURSEL sends no LBN_SELCHANGE, so login_chosen does not run and the buttons are set
    // here.
    enable_login_buttons(dialog, true, true);
}

int16_t logins_command(HWND dialog, WPARAM id, LPARAM lparam) {
    AdminDialogState* state = drv_dialog_state_find(dialog);
    if (!state) return 0;
    switch (id) {
        case IDCANCEL: EndDialog(dialog, 0); return 1;
        case MSS_LOGINS_LIST:
            // The notification code is in the high word of lparam, and wparam is the control id
            // alone.
            if (HIWORD(lparam) == LBN_SELCHANGE) login_chosen(dialog, state);
            return 1;
        case MSS_LOGINS_DELETE: drop_login(dialog, state); return 1;
        case MSS_LOGINS_NEW: create_login(dialog, state); return 1;
        case MSS_LOGINS_CHANGE_PASSWORD:
            // The result is ignored: a new password changes neither the list nor the selection.
            mss_admin_nested_dialog(dialog, MSS_DIALOG_CHANGE_PASSWORD, MSS_CHANGEPASSWORDBOXPROC);
            return 1;
        default: return 0;
    }
}

// ---- Create Login and Change Password ----

// The password typed twice, or false after telling the user they differ
// and emptying both edits for a new try.
bool same_passwords(HWND dialog, char (&password)[kPasswordMax + 1]) {
    char repeated[kPasswordMax + 1];
    GetDlgItemText(dialog, MSS_LOGIN_NEW_PASSWORD, password, sizeof password);
    GetDlgItemText(dialog, MSS_LOGIN_REPEATED_PASSWORD, repeated, sizeof repeated);
    // Case counts, and two empty edits match; the callers handle an empty password themselves.
    if (std::strcmp(password, repeated) == 0) return true;
    char text[kMismatchTextMax + 1];
    drv_load_string(MSS_STR_PASSWORDS_DIFFER, text, sizeof text);
    mss_admin_error_box(dialog, text);
    SetDlgItemText(dialog, MSS_LOGIN_NEW_PASSWORD, "");
    SetDlgItemText(dialog, MSS_LOGIN_REPEATED_PASSWORD, "");
    SetFocus(GetDlgItem(dialog, MSS_LOGIN_NEW_PASSWORD));
    return false;
}

void add_login(HWND dialog, AdminDialogState* state) {
    char password[kPasswordMax + 1];
    if (!same_passwords(dialog, password)) return;
    DriverContext* ctx = state->context;
    // Allocated before the server is asked, so a lack of memory here is found while no login has
    // been added.
    LoginRecord* login = new_login(ctx);
    if (!login) {
        mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
        return mss_admin_error_box(dialog, ctx->message);
    }
    GetDlgItemText(dialog, MSS_LOGIN_NAME, login->login_name, sizeof login->login_name);
    // With an empty password the argument is left out and the procedure takes its default.
    const std::string sql = password[0] ? mss_procedure_call("sp_addlogin", {login->login_name, password})
                                        : mss_procedure_call("sp_addlogin", {login->login_name});
    if (!mss_admin_change(dialog, ctx, sql.c_str()) || !keep_login(state, login)) {
        host_mem_free(ctx->pool, login);
        return;
    }
    // From here the list owns the record; create_login picks it up through this pointer once the
    // dialog has ended.
    state->current_login = login;
    EndDialog(dialog, 1);
}

void init_new_login(HWND dialog) {
    SendDlgItemMessage(dialog, MSS_LOGIN_NEW_PASSWORD, EM_LIMITTEXT, MSS_LOGIN_TYPED_MAX, 0);
    SendDlgItemMessage(dialog, MSS_LOGIN_NAME, EM_LIMITTEXT, MSS_LOGIN_TYPED_MAX, 0);
    // The name starts empty; new_login_command looks at it again at each EN_CHANGE.
    mss_enable_control(dialog, IDOK, false);
}

int16_t new_login_command(HWND dialog, WPARAM id, LPARAM lparam) {
    if (mss_admin_ok_or_cancel(dialog, id, add_login)) return 1;
    if (id != MSS_LOGIN_NAME) return 0;
    if (HIWORD(lparam) == EN_CHANGE) mss_enable_ok_with_text(dialog, MSS_LOGIN_NAME);
    return 1;
}

// For login bob and password abc the command is sp_password NULL, 'abc', 'bob'. An empty password
// is sent as the bare word NULL, since in quotes it would be a four-letter password. The dialog
// closes only when the server accepted the change.
void set_password(HWND dialog, AdminDialogState* state) {
    char password[kPasswordMax + 1];
    if (!same_passwords(dialog, password)) return;
    const LoginRecord* login = state->current_login;
    // NULL for the old password: an administrator sets it without knowing it.
    const std::string sql = "sp_password NULL, " + (password[0] ? literal(password) : std::string("NULL")) + ", " +
                            literal(login ? login->login_name : "");
    if (mss_admin_change(dialog, state->context, sql.c_str())) EndDialog(dialog, 1);
}

void init_change_password(HWND dialog) {
    const AdminDialogState* state = mss_admin_parent_state(dialog);
    const LoginRecord* login = state ? state->current_login : nullptr;
    // For display: set_password takes the name from the current record, not from this control.
    SetDlgItemText(dialog, MSS_LOGIN_NAME, login ? login->login_name : "");
}

int16_t change_password_command(HWND dialog, WPARAM id, LPARAM) {
    return mss_admin_ok_or_cancel(dialog, id, set_password) ? 1 : 0;
}

}  // namespace

// Exact match, case included. Lengths are compared first, so bob (3) does not find bobby (5) and
// memcmp stays inside the field; strnlen bounds a name that fills it without a NUL. The answer
// still belongs to the list and is valid until forget_login frees it.
LoginRecord* mss_login_box_find(AdminDialogState* state, const char* name) {
    if (!state->logins || !name) return nullptr;
    const std::size_t length = std::strlen(name);
    for (void* item = host_list_first(state->logins); item; item = host_list_next(state->logins)) {
        auto* login = static_cast<LoginRecord*>(item);
        if (strnlen(login->login_name, sizeof login->login_name) == length &&
            std::memcmp(login->login_name, name, length) == 0)
            return login;
    }
    return nullptr;
}

// The only one of the three dialogs that passes true, and the only one whose init function makes a
// state.
int16_t MSS_LOGINBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    return mss_admin_dialog_message<init_logins, logins_command, true>(window, message, wparam, lparam);
}

int16_t MSS_NEWLOGINBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    return mss_admin_dialog_message<init_new_login, new_login_command, false>(window, message, wparam, lparam);
}

int16_t MSS_CHANGEPASSWORDBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    return mss_admin_dialog_message<init_change_password, change_password_command, false>(window, message, wparam,
                                                                                         lparam);
}
