// Maintain Users with its Create User and Change Group dialogs: the users
// of a chosen database; a login of the server added as a user, a user
// dropped or moved to another group.
#include <cstring>
#include <string>

#include "db/common/drv_lists.h"
#include "db/common/drv_text.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_user_dialogs.h"

namespace {

// Runs three dialogs over one AdminDialogState: the user list creates it, and the two nested
// dialogs reach it through their parent. Its current_user ties them together, being set by a
// choice in the list or by a newly added user and read again by the outer dialog once a nested one
// has ended. Choosing a database switches the connection to it, and the later procedure calls rely
// on that. Each change goes to the server first; records, list box and group text follow only when
// it was accepted.
constexpr char kPublic[] = "public";

// Delete and Change Group act on the chosen user.
void enable_user_buttons(HWND dialog, bool on) {
    mss_enable_control(dialog, MSS_USERS_DELETE, on);
    mss_enable_control(dialog, MSS_USERS_CHANGE_GROUP, on);
}

void init_users(HWND dialog) {
    AdminDialogState* state = mss_admin_state_new(dialog);
    if (!state) return;
    // Add waits for a database and the other two buttons for a user; choose_database and
    // choose_user enable them.
    mss_enable_control(dialog, MSS_USERS_ADD, false);
    enable_user_buttons(dialog, false);
    host_dialog_init(dialog);
    mss_fill_database_list(dialog, MSS_ADMIN_DATABASE_LIST, state);
}

void choose_database(HWND dialog, AdminDialogState* state) {
    DriverContext* ctx = state->context;
    // The name is kept in the state because the nested dialogs show it after this selection has
    // been handled.
    drv_copy_bounded(state->database_name, sizeof state->database_name,
                     mss_selected_item(dialog, MSS_ADMIN_DATABASE_LIST));
    // The users are read anew: none is chosen.
    enable_user_buttons(dialog, false);
    if (mss_admin_use(ctx, state->database_name)) {
        // The pointer refers to a user of the database before, so it is reset ahead of clearing
        // the names and filling the list again.
        state->current_user = nullptr;
        drv_dialog_state_clear_names(state);
        drv_fill_user_list(dialog, MSS_ADMIN_USER_LIST, state);
        SetDlgItemText(dialog, MSS_ADMIN_GROUP_NAME, "");
    } else {
        // The connection stays in the database before: none of its users
        // may stand as the chosen one's, to be dropped.
        drv_listbox_clear(dialog, MSS_ADMIN_USER_LIST);
        drv_listbox_redraw(dialog, MSS_ADMIN_USER_LIST);
        mss_set_error_from_server(ctx);
    }
    // The return code is tested rather than the branch taken, so an error while the users are
    // being read is also shown and also keeps Add disabled.
    const bool failed = ctx->return_code != 0;
    if (failed) mss_admin_error_box(dialog, ctx->message);
    mss_enable_control(dialog, MSS_USERS_ADD, !failed);
}

// dbo and guest are in every database: they can change group, not go.
void choose_user(HWND dialog, AdminDialogState* state) {
    const std::string name = mss_selected_item(dialog, MSS_ADMIN_USER_LIST);
    // A name without a record gives null: the group is shown blank, and Delete and Change Group
    // return without doing anything.
    state->current_user = mss_user_box_find(state, name.c_str());
    mss_enable_control(dialog, MSS_USERS_DELETE, name != "dbo" && name != "guest");
    mss_enable_control(dialog, MSS_USERS_CHANGE_GROUP, true);
    SetDlgItemText(dialog, MSS_ADMIN_GROUP_NAME, state->current_user ? state->current_user->group_name : "");
}

void add_user(HWND dialog, AdminDialogState* state) {
    // A result of 0 or less leaves the list as it was. The second test is needed because Create
    // User also ends with 1 when the user was added but no record could be allocated.
    if (mss_admin_nested_dialog(dialog, MSS_DIALOG_NEW_USER, MSS_NEWUSERBOXPROC) <= 0 || !state->current_user) return;
    const UserRecord* user = state->current_user;
    // A sorted list box may insert the name anywhere, so the returned index is used to select it.
    const LRESULT index =
        SendDlgItemMessage(dialog, MSS_ADMIN_USER_LIST, LB_ADDSTRING, 0, mss_text_param(user->user_name));
    // LB_SETCURSEL sends no LBN_SELCHANGE, so choose_user does not run, and the buttons and the
    // group are set here.
    SendDlgItemMessage(dialog, MSS_ADMIN_USER_LIST, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    enable_user_buttons(dialog, true);
    SetDlgItemText(dialog, MSS_ADMIN_GROUP_NAME, user->group_name);
}

// The dropped user's record goes too, so that a user added again under
// the name is found as the new one.
void forget_current_user(AdminDialogState* state) {
    for (void* item = host_list_first(state->users); item; item = host_list_next(state->users)) {
        if (item != state->current_user) continue;
        // The removal acts on the list's current position, which the walk has just placed on this
        // item. It comes before the free, and the loop ends there because the item is gone.
        host_list_remove_current(state->users);
        host_mem_free(state->context->pool, item);
        break;
    }
    state->current_user = nullptr;
}

void delete_user(HWND dialog, AdminDialogState* state) {
    if (!state->current_user) return;
    // The call is built from the record's own name, so the record must live until the server has
    // answered.
    const std::string sql = mss_procedure_call("sp_dropuser", {state->current_user->user_name});
    // If the server refuses, the line, the record and the selection all stay.
    if (!mss_admin_change(dialog, state->context, sql.c_str())) return;
    const LRESULT index = SendDlgItemMessage(dialog, MSS_ADMIN_USER_LIST, LB_GETCURSEL, 0, 0);
    SendDlgItemMessage(dialog, MSS_ADMIN_USER_LIST, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    forget_current_user(state);
    // Deleting the selected line leaves no selection, so there is no user for these buttons to act
    // on.
    enable_user_buttons(dialog, false);
    SetDlgItemText(dialog, MSS_ADMIN_GROUP_NAME, "");
}

void change_group(HWND dialog, AdminDialogState* state) {
    if (!state->current_user) return;
    if (mss_admin_nested_dialog(dialog, MSS_DIALOG_CHANGE_GROUP, MSS_CHANGEGROUPBOXPROC) <= 0) return;
    // The record is the same one move_user has updated, so the new group is shown without asking
    // the server.
    SetDlgItemText(dialog, MSS_ADMIN_GROUP_NAME, state->current_user->group_name);
}

int16_t users_command(HWND dialog, WPARAM id, LPARAM lparam) {
    AdminDialogState* state = drv_dialog_state_find(dialog);
    if (!state) return 0;
    // In 16-bit Windows, WM_COMMAND carries the notification code in the high word of lparam and
    // the control id alone in wparam.
    const bool selection_changed = HIWORD(lparam) == LBN_SELCHANGE;
    switch (id) {
        case MSS_ADMIN_DATABASE_LIST:
            if (selection_changed) choose_database(dialog, state);
            return 1;
        case MSS_ADMIN_USER_LIST:
            if (selection_changed) choose_user(dialog, state);
            // Other notifications of the two lists count as handled although nothing is done for
            // them.
            return 1;
        case MSS_USERS_ADD: add_user(dialog, state); return 1;
        case MSS_USERS_DELETE: delete_user(dialog, state); return 1;
        case MSS_USERS_CHANGE_GROUP: change_group(dialog, state); return 1;
        case IDCANCEL: mss_admin_done(dialog, state->context); return 1;
        default: return 0;
    }
}

// ---- Create User ----

void init_new_user(HWND dialog) {
    // The state is the parent's, so what this dialog writes to current_user is what add_user finds
    // afterwards.
    AdminDialogState* state = mss_admin_parent_state(dialog);
    host_dialog_init(dialog);
    if (state) {
        mss_logins_without_users(dialog, MSS_ADMIN_LOGIN_LIST, state);
        mss_fill_group_list(dialog, MSS_ADMIN_GROUP_LIST, state);
        SetDlgItemText(dialog, MSS_ADMIN_DATABASE_SHOWN, state->database_name);
    }
    // The index -1 starts the search at the top. If nothing matches, no group is selected, which
    // add_new_user treats as public.
    SendDlgItemMessage(dialog, MSS_ADMIN_GROUP_LIST, LB_SELECTSTRING, static_cast<WPARAM>(-1), mss_text_param(kPublic));
    SendDlgItemMessage(dialog, MSS_ADMIN_USER_NAME, EM_LIMITTEXT, MSS_ADMIN_NAME_TYPED_MAX, 0);
    // OK waits for a name and the name field for a login, so a login has to be chosen first.
    mss_enable_control(dialog, IDOK, false);
    mss_enable_control(dialog, MSS_ADMIN_USER_NAME, false);
}

// The login chosen is proposed as the user's name, ready to be typed over.
void choose_login(HWND dialog) {
    const HWND edit = GetDlgItem(dialog, MSS_ADMIN_USER_NAME);
    // Enabled before SetFocus, because a disabled window cannot take the keyboard focus.
    EnableWindow(edit, TRUE);
    SetFocus(edit);
    // In a single-line edit this raises EN_CHANGE, through which new_user_command enables OK
    // without any typing.
    SetDlgItemText(dialog, MSS_ADMIN_USER_NAME, mss_selected_item(dialog, MSS_ADMIN_LOGIN_LIST).c_str());
    // The low word is the start and the high word the end of the selection, so 0 to 32767 covers
    // the whole name and the first key typed replaces it.
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, 32767));
}

// The returned record belongs to state->users; the caller only borrows it. Null means that memory
// ran out, and a list created here stays in the state even then.
UserRecord* new_user_record(AdminDialogState* state, const char* user, const std::string& group,
                            const std::string& login) {
    DriverContext* ctx = state->context;
    if (!state->users) state->users = host_list_create(ctx->pool, 0);
    auto* record = static_cast<UserRecord*>(host_mem_alloc(ctx->pool, sizeof(UserRecord), 0));
    if (!state->users || !record) {
        if (record) host_mem_free(ctx->pool, record);
        return nullptr;
    }
    *record = UserRecord{};
    drv_copy_bounded(record->user_name, sizeof record->user_name, user);
    drv_copy_bounded(record->group_name, sizeof record->group_name, group);
    drv_copy_bounded(record->login_name, sizeof record->login_name, login);
    // Ownership passes to the list only when the append succeeds; until then the record has to be
    // freed here.
    if (drv_list_append(state->users, record)) return record;
    host_mem_free(ctx->pool, record);
    return nullptr;
}

// Without a group, or with public, the user goes into public.
void add_new_user(HWND dialog, AdminDialogState* state) {
    const std::string login = mss_selected_item(dialog, MSS_ADMIN_LOGIN_LIST);
    const std::string group = mss_selected_item(dialog, MSS_ADMIN_GROUP_LIST);
    char user[DRV_ADMIN_NAME_SIZE];
    GetDlgItemText(dialog, MSS_ADMIN_USER_NAME, user, sizeof user);
    // sp_adduser uses public when no group is given, so the argument is left out. Group Public
    // gives a call with two arguments, group sales one with three.
    const bool into_public = group.empty() || drv_equal_ignoring_case(group.c_str(), kPublic);
    const std::string sql = into_public ? mss_procedure_call("sp_adduser", {login.c_str(), user})
                                        : mss_procedure_call("sp_adduser", {login.c_str(), user, group.c_str()});
    // After a refusal the dialog stays open with its entries, so they can be corrected.
    if (!mss_admin_change(dialog, state->context, sql.c_str())) return;
    // The record must name a group even when none was selected, since the user list shows it from
    // there.
    state->current_user = new_user_record(state, user, group.empty() ? kPublic : group, login);
    EndDialog(dialog, 1);
}

int16_t new_user_command(HWND dialog, WPARAM id, LPARAM lparam) {
    // OK and Cancel are dealt with first, with add_new_user as the action for OK; only other ids
    // reach the switch.
    if (mss_admin_ok_or_cancel(dialog, id, add_new_user)) return 1;
    switch (id) {
        case MSS_ADMIN_LOGIN_LIST:
            if (HIWORD(lparam) == LBN_SELCHANGE) choose_login(dialog);
            return 1;
        case MSS_ADMIN_USER_NAME:
            // Runs at each edit, so OK also follows a name that is deleted again.
            if (HIWORD(lparam) == EN_CHANGE) mss_enable_ok_with_text(dialog, MSS_ADMIN_USER_NAME);
            return 1;
        default: return 0;
    }
}

// ---- Change Group ----

// The user's own group is not offered.
void init_change_group(HWND dialog) {
    // Disabled ahead of the early return, so OK cannot be pressed in a dialog that was left
    // unfilled.
    mss_enable_control(dialog, IDOK, false);
    host_dialog_init(dialog);
    AdminDialogState* state = mss_admin_parent_state(dialog);
    if (!state || !state->current_user) return;
    const UserRecord* user = state->current_user;
    mss_fill_group_list(dialog, MSS_ADMIN_GROUP_LIST, state);
    // The exact search compares whole names: for a user in sales it does not stop at sales2, as a
    // prefix search could.
    const LRESULT own = SendDlgItemMessage(dialog, MSS_ADMIN_GROUP_LIST, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           mss_text_param(user->group_name));
    // LB_ERR is negative, so a group that is not in the list deletes nothing.
    if (own >= 0) SendDlgItemMessage(dialog, MSS_ADMIN_GROUP_LIST, LB_DELETESTRING, static_cast<WPARAM>(own), 0);
    SetDlgItemText(dialog, MSS_ADMIN_DATABASE_SHOWN, state->database_name);
    SetDlgItemText(dialog, MSS_ADMIN_USER_NAME, user->user_name);
    SetDlgItemText(dialog, MSS_ADMIN_GROUP_NAME, user->group_name);
}

void move_user(HWND dialog, AdminDialogState* state) {
    UserRecord* user = state->current_user;
    const std::string group = mss_selected_item(dialog, MSS_ADMIN_GROUP_LIST);
    // Without a user or a selected group nothing is sent, and the dialog stays open.
    if (!user || group.empty()) return;
    // sp_changegroup takes the group first and the user second, the reverse of the order in
    // sp_adduser.
    const std::string sql = mss_procedure_call("sp_changegroup", {group.c_str(), user->user_name});
    if (!mss_admin_change(dialog, state->context, sql.c_str())) return;
    // Written only after the server has accepted the move, and before the dialog ends, because
    // change_group reads it right afterwards.
    drv_copy_bounded(user->group_name, sizeof user->group_name, group);
    EndDialog(dialog, 1);
}

int16_t change_group_command(HWND dialog, WPARAM id, LPARAM lparam) {
    if (mss_admin_ok_or_cancel(dialog, id, move_user)) return 1;
    if (id != MSS_ADMIN_GROUP_LIST) return 0;
    // A choice in the list is all that OK waits for here, as the user is already fixed.
    if (HIWORD(lparam) == LBN_SELCHANGE) mss_enable_control(dialog, IDOK, true);
    return 1;
}

}  // namespace

// The last template argument is true for this dialog alone, the one whose init function creates
// the state; the nested two borrow it and pass false.
int16_t MSS_USERBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    return mss_admin_dialog_message<init_users, users_command, true>(window, message, wparam, lparam);
}

int16_t MSS_NEWUSERBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    return mss_admin_dialog_message<init_new_user, new_user_command, false>(window, message, wparam, lparam);
}

int16_t MSS_CHANGEGROUPBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    return mss_admin_dialog_message<init_change_group, change_group_command, false>(window, message, wparam, lparam);
}
