// Create User and Modify User (dialog 1100) and the Users list (1101) with
// its Delete: the database levels CONNECT, RESOURCE and DBA granted and
// revoked, each change committed once all of its statements ran.
#include <cstring>
#include <string>

#include "db/common/drv_list_box.h"
#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/informix/inf_admin.h"
#include "db/informix/inf_driver.h"

namespace {

// Compared without regard to case in take_user_to_modify, where a match disables the level
// buttons.
constexpr char kCatalogOwner[] = "informix";
constexpr int kLevels[] = {INF_ID_LEVEL_CONNECT, INF_ID_LEVEL_RESOURCE, INF_ID_LEVEL_DBA};

void enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }

// CheckRadioButton clears every button whose id lies between the first and the last given, so the
// RESOURCE id has to stay between those of CONNECT and DBA.
void check_level(HWND dialog, int level) { CheckRadioButton(dialog, INF_ID_LEVEL_CONNECT, INF_ID_LEVEL_DBA, level); }

int chosen_level(HWND dialog) {
    for (int level : kLevels)
        if (IsDlgButtonChecked(dialog, level) == BST_CHECKED) return level;
    // With no button checked the lowest level is taken, so a missing choice cannot grant more than
    // CONNECT.
    return INF_ID_LEVEL_CONNECT;
}

// ---- Create User / Modify User ----

// Modify: the copy of the Users dialog's state names the user and its markers.
void take_user_to_modify(HWND dialog, InfDialogState* state, InfDialogState* copy) {
    // Takes over the copy and frees it once its fields are in this dialog's own state; the caller
    // must not touch it afterwards. The user name stored here is also what tells save_user to
    // modify and not to create.
    std::memcpy(state->user, copy->user, sizeof state->user);
    state->dba_marker = copy->dba_marker;
    state->resource_marker = copy->resource_marker;
    host_mem_free(copy->ctx->pool, copy);
    SetDlgItemText(dialog, INF_ID_USER_NAME, state->user);
    enable(dialog, INF_ID_USER_NAME, false);
    char caption[MESSAGE_SIZE];
    drv_load_string(INF_STR_MODIFY_USER, caption, sizeof caption);
    SetWindowText(dialog, caption);
    // DBA outranks RESOURCE: a user with the DBA marker 'R' shows as DBA whatever the resource
    // marker holds. Without it, a blank resource marker means CONNECT and any other value
    // RESOURCE.
    check_level(dialog, state->dba_marker == 'R'        ? INF_ID_LEVEL_DBA
                        : state->resource_marker == ' ' ? INF_ID_LEVEL_CONNECT
                                                        : INF_ID_LEVEL_RESOURCE);
    // The catalog's owner keeps its level.
    if (drv_equal_ignoring_case(state->user, kCatalogOwner))
        for (int level : kLevels) enable(dialog, level, false);
}

bool init_user_box(HWND dialog, LPARAM parameter) {
    // A null parameter means a new user; otherwise it is the heap copy made by modify_selected,
    // which this function must free on both of its paths.
    auto* copy = ptr_from_u32<InfDialogState>(static_cast<uint32_t>(parameter));
    InfDialogState* state = inf_dialog_state_start(copy ? copy->ctx : inf_dialog_context(), dialog);
    if (!state) {
        if (copy) host_mem_free(copy->ctx->pool, copy);
        return true;
    }
    // Ends the work pending at this point, so that the commit after saving covers the statements
    // of this dialog.
    inf_commit(state->ctx);
    if (copy) {
        take_user_to_modify(dialog, state, copy);
    } else {
        check_level(dialog, INF_ID_LEVEL_CONNECT);
        // The same limit sizes the buffer in create_user, so a typed name fits there with its NUL.
        SendDlgItemMessage(dialog, INF_ID_USER_NAME, EM_LIMITTEXT, INF_USER_NAME_MAX, 0);
    }
    // Sets the starting state of OK, disabled for a new user and enabled for a name already filled
    // in; the EN_CHANGE case in user_box_command keeps it up to date.
    enable(dialog, IDOK, GetWindowTextLength(GetDlgItem(dialog, INF_ID_USER_NAME)) > 0);
    host_dialog_init(dialog);
    return true;
}

// A new user gets CONNECT, and the level chosen when it is higher.
bool create_user(HWND dialog, InfDialogState* state, int level) {
    char typed[INF_USER_NAME_MAX + 1] = "";
    GetDlgItemText(dialog, INF_ID_USER_NAME, typed, sizeof typed);
    if (!inf_check_user_name(state, typed)) return false;
    const int found = inf_read_user_type(state, typed, false);
    // Creation goes on for exactly 0. A positive answer reports that the user exists; a negative
    // one, a failed read, ends here without that message.
    if (found != 0) {
        if (found > 0) {
            char text[MESSAGE_SIZE];
            drv_load_string(INF_STR_USER_EXISTS, text, sizeof text);
            inf_dialog_message(state, text, MB_OK | MB_ICONERROR);
        }
        return false;
    }
    if (!inf_grant_level(state, INF_ID_LEVEL_CONNECT, typed)) return false;
    // For a higher level CONNECT has already been granted at this point. If the second grant
    // fails, save_user returns before its commit.
    return level == INF_ID_LEVEL_CONNECT || inf_grant_level(state, static_cast<UINT>(level), typed);
}

// From the markers read for the user to the level chosen: a revoke first,
// the grant only after it.
bool modify_user(InfDialogState* state, int level) {
    // The markers decide which statements are needed. From DBA to RESOURCE takes a revoke and a
    // grant; from RESOURCE to DBA takes one grant; a level the user already has takes none and
    // counts as success.
    const bool was_dba = state->dba_marker == 'R';
    const bool had_resource = state->resource_marker == 'R';
    const char* user = state->user;
    switch (level) {
        case INF_ID_LEVEL_CONNECT:
            if (was_dba) return inf_revoke_level(state, INF_ID_LEVEL_DBA, user);
            if (had_resource) return inf_revoke_level(state, INF_ID_LEVEL_RESOURCE, user);
            return true;
        case INF_ID_LEVEL_RESOURCE:
            if (was_dba)
                return inf_revoke_level(state, INF_ID_LEVEL_DBA, user) &&
                       inf_grant_level(state, INF_ID_LEVEL_RESOURCE, user);
            return had_resource || inf_grant_level(state, INF_ID_LEVEL_RESOURCE, user);
        default: return was_dba || inf_grant_level(state, INF_ID_LEVEL_DBA, user);
    }
}

void save_user(HWND dialog, InfDialogState* state) {
    const int level = chosen_level(dialog);
    // A filled user field means Modify. On failure the dialog stays open and nothing is committed
    // here, so the user can choose again or cancel.
    const bool done = state->user[0] ? modify_user(state, level) : create_user(dialog, state, level);
    if (!done) return;
    inf_commit(state->ctx);
    EndDialog(dialog, 1);
}

int16_t user_box_command(HWND dialog, InfDialogState* state, WPARAM id, LPARAM lparam) {
    switch (id) {
        case INF_ID_USER_NAME:
            // The notification code is read from the high word of lparam, as in the 16-bit layout
            // of WM_COMMAND.
            if (HIWORD(lparam) == EN_CHANGE) enable(dialog, IDOK, GetWindowTextLength(GetDlgItem(dialog, INF_ID_USER_NAME)) > 0);
            return 1;
        case INF_ID_LEVEL_CONNECT:
        case INF_ID_LEVEL_RESOURCE:
        case INF_ID_LEVEL_DBA: check_level(dialog, static_cast<int>(id)); return 1;
        case IDOK: save_user(dialog, state); return 1;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
        default: return 0;
    }
}

// ---- Users ----

void modify_selected(HWND dialog, InfDialogState* state) {
    const std::string user = drv_list_box_selection(dialog, INF_ID_USER_LIST);
    // Checked as listed: the state's field would cut a longer name to another user's.
    if (user.empty() || !inf_check_user_name(state, user) || inf_read_user_type(state, user.c_str(), true) != 1)
        return;
    // The next dialog gets its own copy because this one's state belongs to a box about to close.
    // The copy also carries the markers that inf_read_user_type has just read, which set the level
    // shown first.
    auto* copy = static_cast<InfDialogState*>(host_mem_alloc(state->ctx->pool, sizeof(InfDialogState), 0));
    if (!copy) return;
    std::memcpy(copy, state, sizeof *copy);
    // Fetched before the box is ended: the next dialog runs inside this handler and needs the
    // window behind the list as its parent, not the list itself.
    const HWND parent = GetParent(dialog);
    EndDialog(dialog, IDOK);
    // A template that does not open never took the copy.
    if (inf_run_dialog(state->ctx, INF_DLG_CREATE_USER, parent, INF_USERBOXPROC, u32_from_ptr(copy)) == -1)
        host_mem_free(state->ctx->pool, copy);
}

void new_user(HWND dialog, InfDialogState* state) {
    const HWND parent = GetParent(dialog);
    EndDialog(dialog, INF_ID_NEW_USER);
    // No parameter is passed, which init_user_box takes as a new user.
    inf_run_dialog(state->ctx, INF_DLG_CREATE_USER, parent, INF_USERBOXPROC);
}

void delete_selected(HWND dialog, InfDialogState* state) {
    const std::string user = drv_list_box_selection(dialog, INF_ID_USER_LIST);
    if (user.empty()) return;
    char question[MESSAGE_SIZE], format[MESSAGE_SIZE];
    drv_load_string(INF_STR_CONFIRM_DELETE_USER, format, sizeof format);
    wsprintf(question, format, user.c_str());
    if (inf_dialog_message(state, question, MB_ICONQUESTION | MB_OKCANCEL) != IDOK) return;
    // Read after the confirmation, so the choice of revokes rests on the markers as they are now.
    // A missing row does not stop the deletion; a failed read does.
    const int found = inf_read_user_type(state, user.c_str(), true);
    if (found < 0) return;
    // Without a row the markers are still those of a user read before.
    const bool dba = found == 1 && state->dba_marker == 'R';
    // DBA goes first and CONNECT second, and either failure returns before the commit with the
    // list still open. A user without DBA needs just the second revoke.
    if (dba && !inf_revoke_level(state, INF_ID_LEVEL_DBA, user.c_str())) return;
    if (!inf_revoke_level(state, INF_ID_LEVEL_CONNECT, user.c_str())) return;
    inf_commit(state->ctx);
    EndDialog(dialog, INF_ID_DELETE_USER);
}

// The focus is set with the list.
bool init_users(HWND dialog, LPARAM) {
    InfDialogState* state = inf_dialog_state_start(inf_dialog_context(), dialog);
    if (!state) return true;
    inf_commit(state->ctx);
    inf_fill_user_list(state, dialog, false);
    host_dialog_init(dialog);
    // False tells Windows to leave the focus where it is; true would move it to the default
    // control.
    return false;
}

int16_t users_command(HWND dialog, InfDialogState* state, WPARAM id, LPARAM) {
    switch (id) {
        // OK in the Users list opens the selected user for modification.
        case IDOK: modify_selected(dialog, state); return 1;
        case INF_ID_NEW_USER: new_user(dialog, state); return 1;
        case INF_ID_DELETE_USER: delete_selected(dialog, state); return 1;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
        default: return 0;
    }
}

}  // namespace

// Both procedures share one template and differ in the start and command functions they plug in.
// Being noexcept, they end the program on an escaping exception instead of letting it unwind into
// the window system's caller.
int16_t INF_USERBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    return inf_dialog_procedure<init_user_box, user_box_command>(window, message, wparam, lparam);
}

int16_t INF_USERSELECTBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    return inf_dialog_procedure<init_users, users_command>(window, message, wparam, lparam);
}
