// Maintain Groups and its Create Group dialog: the groups of a chosen
// database with their members; a group made, or dropped while it has none.
#include <cstring>

#include "db/common/drv_text.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_user_dialogs.h"

namespace {

// Runs a dialog that shows a database's groups and a group's members, and a nested one that asks
// for a new group's name. Choosing a database moves the connection there and resets the chosen
// group; choosing a group fills the members, which decide whether it may be deleted. The nested
// dialog hands its name back through group_name in the shared AdminDialogState. Creating and
// dropping go to the server first, and the list boxes follow only on success.
constexpr char kPublic[] = "public";

void clear_members(HWND dialog) {
    drv_listbox_clear(dialog, MSS_ADMIN_USER_LIST);
    drv_listbox_redraw(dialog, MSS_ADMIN_USER_LIST);
}

void init_groups(HWND dialog) {
    AdminDialogState* state = mss_admin_state_new(dialog);
    if (!state) return;
    // Both buttons act on the connection's current database, so they stay off until one has been
    // chosen.
    mss_enable_control(dialog, MSS_GROUPS_DELETE, false);
    mss_enable_control(dialog, MSS_GROUPS_NEW, false);
    host_dialog_init(dialog);
    mss_fill_database_list(dialog, MSS_ADMIN_DATABASE_LIST, state);
    mss_fill_user_names(state);
}

void choose_database(HWND dialog, AdminDialogState* state) {
    DriverContext* ctx = state->context;
    drv_copy_bounded(state->database_name, sizeof state->database_name,
                     mss_selected_item(dialog, MSS_ADMIN_DATABASE_LIST));
    // The group list is made anew: no group is chosen.
    mss_enable_control(dialog, MSS_GROUPS_DELETE, false);
    state->group_name[0] = '\0';
    // The switch has to succeed before any list is read, since the reads that follow run on this
    // connection.
    if (!mss_admin_use(ctx, state->database_name)) {
        // The connection stays in the database before: nothing of it may
        // stand as the chosen one's, to be created in or dropped from.
        mss_enable_control(dialog, MSS_GROUPS_NEW, false);
        drv_listbox_clear(dialog, MSS_ADMIN_GROUP_LIST);
        drv_listbox_redraw(dialog, MSS_ADMIN_GROUP_LIST);
        clear_members(dialog);
        mss_set_error_from_server(ctx);
        return mss_admin_error_box(dialog, ctx->message);
    }
    mss_enable_control(dialog, MSS_GROUPS_NEW, true);
    mss_fill_group_list(dialog, MSS_ADMIN_GROUP_LIST, state);
    // A list that cannot be read is told now: the users' read clears it.
    if (ctx->return_code != 0) mss_admin_error_box(dialog, ctx->message);
    clear_members(dialog);
    drv_dialog_state_clear_names(state);
    mss_fill_user_names(state);
    if (ctx->return_code != 0) mss_admin_error_box(dialog, ctx->message);
}

void choose_group(HWND dialog, AdminDialogState* state) {
    drv_copy_bounded(state->group_name, sizeof state->group_name, mss_selected_item(dialog, MSS_ADMIN_GROUP_LIST));
    mss_fill_group_members(dialog, MSS_ADMIN_USER_LIST, state);
    // The count is taken from the list box just filled, so the fill must come first. "public"
    // cannot be deleted even when it shows no members.
    const bool empty = SendDlgItemMessage(dialog, MSS_ADMIN_USER_LIST, LB_GETCOUNT, 0, 0) == 0;
    mss_enable_control(dialog, MSS_GROUPS_DELETE, empty && std::strcmp(state->group_name, kPublic) != 0);
}

void new_group(HWND dialog, AdminDialogState* state) {
    // add_group ends the nested dialog with 1; zero or less means that no group was made, and the
    // lists stay as they are.
    if (mss_admin_nested_dialog(dialog, MSS_DIALOG_NEW_GROUP, MSS_NEWGROUPBOXPROC) <= 0) return;
    const LRESULT index = SendDlgItemMessage(dialog, MSS_ADMIN_GROUP_LIST, LB_ADDSTRING, 0,
                                             mss_text_param(state->group_name));
    // LB_ADDSTRING returns the row where the name landed, which in a sorted list need not be the
    // last. LB_SETCURSEL sends no LBN_SELCHANGE, so choose_group does not run, and the button and
    // the member list are set by hand below.
    SendDlgItemMessage(dialog, MSS_ADMIN_GROUP_LIST, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    mss_enable_control(dialog, MSS_GROUPS_DELETE, true);
    clear_members(dialog);
}

void delete_group(HWND dialog, AdminDialogState* state) {
    const std::string group = mss_selected_item(dialog, MSS_ADMIN_GROUP_LIST);
    if (group.empty()) return;
    // The row is removed only after sp_dropgroup succeeded; on failure the list and the selection
    // stay as they were.
    if (!mss_admin_change(dialog, state->context, mss_procedure_call("sp_dropgroup", {group.c_str()}).c_str()))
        return;
    const LRESULT index = SendDlgItemMessage(dialog, MSS_ADMIN_GROUP_LIST, LB_GETCURSEL, 0, 0);
    SendDlgItemMessage(dialog, MSS_ADMIN_GROUP_LIST, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    mss_enable_control(dialog, MSS_GROUPS_DELETE, false);
}

int16_t groups_command(HWND dialog, WPARAM id, LPARAM lparam) {
    AdminDialogState* state = drv_dialog_state_find(dialog);
    if (!state) return 0;
    // The notification code is read from the high word of lparam, while id holds the control
    // alone. Other notifications from the three lists are answered with 1 but change nothing.
    const bool selection_changed = HIWORD(lparam) == LBN_SELCHANGE;
    switch (id) {
        case MSS_ADMIN_DATABASE_LIST:
            if (selection_changed) choose_database(dialog, state);
            return 1;
        case MSS_ADMIN_GROUP_LIST:
            if (selection_changed) choose_group(dialog, state);
            return 1;
        case MSS_ADMIN_USER_LIST:
            // The members only show.
            if (selection_changed)
                SendDlgItemMessage(dialog, MSS_ADMIN_USER_LIST, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            return 1;
        case MSS_GROUPS_NEW: new_group(dialog, state); return 1;
        case MSS_GROUPS_DELETE: delete_group(dialog, state); return 1;
        case IDCANCEL: mss_admin_done(dialog, state->context); return 1;
        default: return 0;
    }
}

// ---- Create Group ----

void init_new_group(HWND dialog) {
    const AdminDialogState* state = mss_admin_parent_state(dialog);
    if (state) SetDlgItemText(dialog, MSS_ADMIN_DATABASE_SHOWN, state->database_name);
    SendDlgItemMessage(dialog, MSS_ADMIN_GROUP_NAME, EM_LIMITTEXT, MSS_ADMIN_NAME_TYPED_MAX, 0);
    // OK starts disabled because the name is empty; new_group_command looks at it again on each
    // EN_CHANGE.
    mss_enable_control(dialog, IDOK, false);
}

// The parent keeps the new name only once the server made the group.
void add_group(HWND dialog, AdminDialogState* state) {
    char name[DRV_ADMIN_NAME_SIZE];
    GetDlgItemText(dialog, MSS_ADMIN_GROUP_NAME, name, sizeof name);
    // On failure the dialog stays open with the typed name, so that the user can correct it or
    // cancel.
    if (!mss_admin_change(dialog, state->context, mss_procedure_call("sp_addgroup", {name}).c_str())) return;
    std::memcpy(state->group_name, name, sizeof name);
    // The name must be in the shared state before this, because new_group reads it as soon as it
    // sees the 1.
    EndDialog(dialog, 1);
}

int16_t new_group_command(HWND dialog, WPARAM id, LPARAM lparam) {
    // OK and Cancel are dealt with first, with add_group as the action for OK; only the name
    // field's own notifications get past this.
    if (mss_admin_ok_or_cancel(dialog, id, add_group)) return 1;
    if (id != MSS_ADMIN_GROUP_NAME) return 0;
    if (HIWORD(lparam) == EN_CHANGE) mss_enable_ok_with_text(dialog, MSS_ADMIN_GROUP_NAME);
    return 1;
}

}  // namespace

int16_t MSS_GROUPBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    // Being noexcept, the procedure ends the program if an exception reaches it, instead of
    // letting it unwind into the window system that called.
    return mss_admin_dialog_message<init_groups, groups_command, true>(window, message, wparam, lparam);
}

int16_t MSS_NEWGROUPBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    return mss_admin_dialog_message<init_new_group, new_group_command, false>(window, message, wparam, lparam);
}
