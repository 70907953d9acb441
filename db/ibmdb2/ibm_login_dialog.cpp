// The login dialog of the connect loop: user id, password and a database of
// the client's directory; "Catalog ..." opens the Catalog Database dialog
// and the list follows what it changed.
#include <cstring>
#include <string>
#include <string_view>

#include "db/common/drv_dialog_state.h"
#include "db/common/drv_messages.h"
#include "db/common/drv_secrets.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/ibmdb2/ibm_dialogs.h"

namespace {

// Window property under which the dialog keeps its state. init_dialog attaches it and command
// looks it up again, so both must use the same name.
constexpr char kProperty[] = "IBMLOGDLG";
constexpr char kLoginCaption[] = "QSIBMDB2 Login Information";

using LoginState = DrvDialogState<IbmLoginRecord*>;

// Two levels can be missing: the window may have no state, or the state may not hold a record yet.
// Both give null, which command takes as nothing to do.
IbmLoginRecord* record_of(const LoginState& state) { return state.get() ? *state.get() : nullptr; }

void enable_connect(HWND window, const IbmLoginRecord* record) {
    // Both flags must hold. They are kept in the record, so every path that changes one calls this
    // again to bring the button in line.
    EnableWindow(GetDlgItem(window, IBM_LOGIN_CONNECT), record->user_id_valid && record->database_selected);
}

// The selected alias, blanks cut; empty without a selection.
std::string selected_alias(HWND window) {
    const LRESULT index = SendDlgItemMessage(window, IBM_LOGIN_DATABASES, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) return {};
    const LRESULT length = SendDlgItemMessage(window, IBM_LOGIN_DATABASES, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR) return {};
    // LB_GETTEXTLEN leaves out the terminator that LB_GETTEXT writes, hence one byte more. For
    // "SALES" the length is 5, the buffer 6, and the resize below brings it back to 5.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendDlgItemMessage(window, IBM_LOGIN_DATABASES, LB_GETTEXT, static_cast<WPARAM>(index),
                       static_cast<LPARAM>(u32_from_ptr(text.data())));
    text.resize(std::strlen(text.c_str()));
    return std::string(drv_trim_trailing_blanks(text));
}

// The exact name, not the first item that begins with it: "SALES" must not
// select "SALES2".
bool select_alias(HWND window, const char* alias) {
    if (!alias || !alias[0]) return false;
    // A start index of -1 searches the whole list from the top.
    const LRESULT index = SendDlgItemMessage(window, IBM_LOGIN_DATABASES, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             static_cast<LPARAM>(u32_from_ptr(alias)));
    if (index == LB_ERR) return false;
    return SendDlgItemMessage(window, IBM_LOGIN_DATABASES, LB_SETCURSEL, static_cast<WPARAM>(index), 0) != LB_ERR;
}

// The earlier context of a reconnect lets its connection go first, when it
// is one of this driver's.
void disconnect_earlier_context(const ConnectRequest* request) {
    // Without a request, an earlier context or an open connection of this driver there is nothing
    // to end.
    DriverContext* earlier = request ? request->earlier_context : nullptr;
    if (!earlier || ibm_state().connection_count <= 0) return;
    std::string_view name = earlier->dbms_name;
    // A traced connection carries the prefix TRACE before the driver's name. The 5 is the length
    // of that prefix, so "TRACE IBM" is compared as "IBM".
    if (drv_starts_with_ignoring_case(name, "TRACE")) name = drv_skip_blanks(earlier->dbms_name + 5);
    if (drv_starts_with_ignoring_case(name, "IBM")) ibm_disconnect(earlier);
}

// Fills the controls from the request on a first try, or from the context after a failed login.
// The incoming mode shares its field with the result, so it must be read before the last line
// overwrites it with the cancelled default.
void init_dialog(HWND window, IbmLoginRecord* record) {
    LoginState state = LoginState::attach(window, kProperty);
    if (!state.get()) {
        record->mode_or_result = IBM_LOGIN_CANCELLED;
        EndDialog(window, IBM_LOGIN_CANCELLED);
        return;
    }
    *state.get() = record;
    DriverContext* ctx = record->ctx;
    const ConnectRequest* request = record->request;
    // Must come before select_alias and enable_connect, because refilling drops the selection and
    // disables Connect.
    ibm_fill_login_database_list(window, record);
    disconnect_earlier_context(request);
    SendDlgItemMessage(window, IBM_LOGIN_USER_ID, EM_LIMITTEXT, IBM_DIRECTORY_NAME_MAX, 0);
    SendDlgItemMessage(window, IBM_LOGIN_PASSWORD, EM_LIMITTEXT, IBM_DIRECTORY_NAME_MAX, 0);
    const bool from_request = request && record->mode_or_result != IBM_LOGIN_AFTER_FAILURE;
    // The unary plus makes each field a plain pointer value, so the conditional does not yield a
    // reference into a packed record.
    const char* user_id = from_request ? +request->user_id : +ctx->user_id;
    const char* password = from_request ? +request->db_pass : +ctx->db_pass;
    const char* database = from_request ? +request->database : +ctx->database;
    record->user_id_valid = ibm_valid_directory_name(user_id);
    SetDlgItemText(window, IBM_LOGIN_USER_ID, drv_or_empty(user_id));
    SetDlgItemText(window, IBM_LOGIN_PASSWORD, drv_or_empty(password));
    // A database that is not in the directory leaves nothing selected, and Connect stays disabled
    // until the user picks one.
    record->database_selected = select_alias(window, database);
    enable_connect(window, record);
    EnableWindow(GetDlgItem(window, IBM_LOGIN_CATALOG), ibm_state().cataloging_refused == 0);
    CheckDlgButton(window, IBM_LOGIN_UPPERCASE, 1);
    SetFocus(GetDlgItem(window, IBM_LOGIN_USER_ID));
    host_dialog_init(window);
    record->mode_or_result = IBM_LOGIN_CANCELLED;
}

// Callers set mode_or_result first: ibm_login_dialog takes its answer from the record, and looks
// at the value given to EndDialog only to recognise -1.
void end_dialog(HWND window, LoginState& state, int result) {
    state.release();
    EndDialog(window, result);
}

// The typed text of an edit, blanks cut and upper-cased when asked.
std::string typed_name(HWND window, int id, bool upper) {
    char text[IBM_DIRECTORY_NAME_MAX + 1] = {};
    GetDlgItemText(window, id, text, sizeof text);
    std::string name(drv_trim_trailing_blanks(text));
    // The edit may be the password, so the stack copy is wiped as soon as the string holds the
    // text.
    drv::clear_secret(text, sizeof text);
    if (upper) AnsiUpper(name.data());
    return name;
}

// Checks the user id as typed, then moves the three texts into the context. A bad user id shows a
// message and leaves the dialog open with the context untouched.
void press_connect(HWND window, LoginState& state) {
    IbmLoginRecord* record = record_of(state);
    DriverContext* ctx = record->ctx;
    record->mode_or_result = IBM_LOGIN_CONNECTED;
    char user_id[IBM_DIRECTORY_NAME_MAX + 1] = {};
    GetDlgItemText(window, IBM_LOGIN_USER_ID, user_id, sizeof user_id);
    if (!ibm_valid_directory_name(user_id)) {
        char text[MESSAGE_SIZE];
        drv_load_string(IBM_STR_INVALID_USER_ID, text, sizeof text);
        MessageBox(window, text, kLoginCaption, MB_OK | MB_ICONERROR);
        SetFocus(GetDlgItem(window, IBM_LOGIN_USER_ID));
        return;
    }
    const bool upper = IsDlgButtonChecked(window, IBM_LOGIN_UPPERCASE) != 0;
    const std::string name = typed_name(window, IBM_LOGIN_USER_ID, upper);
    std::string password = typed_name(window, IBM_LOGIN_PASSWORD, upper);
    // The replacements run in order and stop at the first that fails, so the context may then hold
    // the new user id beside the old password.
    const bool taken = ibm_replace_context_text(ctx, offsetof(DriverContext, user_id), name) &&
                       ibm_replace_context_text(ctx, offsetof(DriverContext, db_pass), password) &&
                       ibm_replace_context_text(ctx, offsetof(DriverContext, database), selected_alias(window));
    // Wipes only this local string; the copy in the context's pool stays for the connect.
    drv::clear_secret(password.data(), password.size());
    // Without memory for the texts the login cannot go on.
    if (!taken) record->mode_or_result = IBM_LOGIN_CANCELLED;
    SetCursor(LoadCursor(0, IDC_WAIT));
    end_dialog(window, state, record->mode_or_result);
}

// The context's database field carries the alias both ways: the selected one goes in, and the one
// cataloged or uncataloged is read back. The return code tells which change was made.
void press_catalog(HWND window, IbmLoginRecord* record) {
    DriverContext* ctx = record->ctx;
    const std::string alias = selected_alias(window);
    if (!alias.empty()) ibm_replace_context_text(ctx, offsetof(DriverContext, database), alias);
    ibm_open_catalog_dialog(ctx, window, true);
    const int32_t change = ctx->return_code;
    if (change == IBM_CATALOG_CATALOGED || change == IBM_CATALOG_UNCATALOGED) {
        drv_copy_bounded(record->alias, sizeof record->alias, ctx->database);
        ibm_fill_login_database_list(window, record);
        // A newly cataloged alias is selected at once, while an uncataloged one is gone from the
        // list and leaves no selection.
        if (change == IBM_CATALOG_CATALOGED) record->database_selected = select_alias(window, record->alias);
        else record->database_selected = 0;
    }
    enable_connect(window, record);
    // The code served here as a signal between the dialogs and must not be left for later code to
    // read as an error.
    ctx->return_code = STATUS_OK;
}

void database_list_command(HWND window, LoginState& state, WORD notification) {
    IbmLoginRecord* record = record_of(state);
    if (notification != LBN_SELCHANGE && notification != LBN_DBLCLK) return;
    record->database_selected =
        SendDlgItemMessage(window, IBM_LOGIN_DATABASES, LB_GETCURSEL, 0, 0) != LB_ERR;
    enable_connect(window, record);
    // A double click does not look at the Connect button's state; press_connect checks the user id
    // itself. It may end the dialog and release the state, so nothing follows it.
    if (notification == LBN_DBLCLK) press_connect(window, state);
}

void command(HWND window, WPARAM id, WORD notification) {
    LoginState state(window, kProperty);
    IbmLoginRecord* record = record_of(state);
    if (!record) return;
    switch (id) {
        case IBM_LOGIN_DATABASES: return database_list_command(window, state, notification);
        case IBM_LOGIN_USER_ID:
            // Leaving a non-empty field is enough to enable Connect; the full check of the name
            // waits for press_connect.
            if (notification == EN_KILLFOCUS && GetWindowTextLength(GetDlgItem(window, IBM_LOGIN_USER_ID)) > 0) {
                record->user_id_valid = 1;
                enable_connect(window, record);
            }
            return;
        case IBM_LOGIN_CONNECT: return press_connect(window, state);
        case IBM_LOGIN_CATALOG: return press_catalog(window, record);
        case IDCANCEL:
            record->mode_or_result = IBM_LOGIN_CANCELLED;
            return end_dialog(window, state, IBM_LOGIN_CANCELLED);
        default: return;
    }
}

}  // namespace

int16_t IBM7_LOGINPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    switch (message) {
        case WM_INITDIALOG:
            init_dialog(window, ptr_from_u32<IbmLoginRecord>(static_cast<uint32_t>(lparam)));
            // Zero tells Windows that the focus was already set, so it does not move it to the
            // first control.
            return 0;
        case WM_COMMAND:
            // In the 16-bit message layout wparam is the control id and the high word of lparam
            // the notification code.
            command(window, wparam, HIWORD(lparam));
            return 1;
        default:
            return 0;
    }
}

// Rebuilds the list from the directory and leaves Connect disabled, since no entry is selected
// afterwards. Callers restore the selection and then call enable_connect.
void ibm_fill_login_database_list(HWND window, IbmLoginRecord* record) {
    DriverContext* ctx = record->ctx;
    SendDlgItemMessage(window, IBM_LOGIN_DATABASES, LB_RESETCONTENT, 0, 0);
    const uint32_t first_arg = ctx->first_arg;
    ibm_list_database_aliases(ctx);
    // A directory that cannot be read lists nothing, as an empty one.
    ctx->return_code = STATUS_OK;
    ctx->message[0] = '\0';
    const char* aliases = ptr_from_u32<const char>(ctx->result);
    // The names lie one after another, each with its terminator, and an empty name ends them:
    // "SALES", "HR", "" gives two entries.
    for (const char* alias = aliases; alias && *alias; alias += std::strlen(alias) + 1)
        SendDlgItemMessage(window, IBM_LOGIN_DATABASES, LB_ADDSTRING, 0, static_cast<LPARAM>(u32_from_ptr(alias)));
    if (aliases) {
        // host_free_result_list is handed the list through first_arg, so the caller's value is
        // saved above and put back after the call.
        ctx->first_arg = ctx->result;
        host_free_result_list(ctx);
        ctx->first_arg = first_arg;
    }
    ctx->result = 0;
    EnableWindow(GetDlgItem(window, IBM_LOGIN_CONNECT), FALSE);
}

// Runs the dialog modally and answers its result. The record comes from the context's pool and
// lives exactly as long as the call.
int ibm_login_dialog(DriverContext* ctx, const ConnectRequest* request, int mode) {
    auto* record = static_cast<IbmLoginRecord*>(host_mem_alloc(ctx->pool, sizeof(IbmLoginRecord), 0));
    if (!record) return IBM_LOGIN_CANCELLED;
    std::memset(record, 0, sizeof *record);
    record->ctx = ctx;
    record->request = request;
    record->mode_or_result = static_cast<uint16_t>(mode);
    const uint16_t parent = request ? request->parent_window : 0;
    const int16_t ended = host_dialog_box_param(drv_instance(), IBM_DIALOG_LOGIN, parent, IBM7_LOGINPROC,
                                                u32_from_ptr(record));
    // On -1 the dialog never ran and the field still holds the incoming mode, so it cannot be used
    // as a result. The result is read before the record is freed.
    const int result = ended == -1 ? IBM_LOGIN_CANCELLED : record->mode_or_result;
    host_mem_free(ctx->pool, record);
    return result;
}

// The offset must name a pointer field whose text is null or belongs to the context's pool,
// because the old text is freed there. Pointers taken earlier from that field are invalid after
// success.
bool ibm_replace_context_text(DriverContext* ctx, std::size_t field_offset, std::string_view text) {
    // Copying before freeing keeps the old text in place when memory runs out, and lets the new
    // text be part of the old one.
    char* copy = drv_pool_copy(ctx, text);
    if (!copy) return false;
    // The record is packed: its pointer fields are read and written bytewise.
    unsigned char* field = reinterpret_cast<unsigned char*>(ctx) + field_offset;
    char* old;
    std::memcpy(&old, field, sizeof old);
    if (old) host_mem_free(ctx->pool, old);
    std::memcpy(field, &copy, sizeof copy);
    return true;
}
