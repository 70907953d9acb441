// The group and user administration dialogs: Maintain Groups with Create
// Group, Maintain Users with Create User and Change Group, and the lists
// they fill.  Each works on the context's own connection, in the database
// chosen in it, until Done makes the context's database current again.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "db/common/host_services.h"
#include "db/dblib/common/dblib_admin_lists.h"
#include "db/mssql/mss_dialogs.h"

// Templates.
inline constexpr UINT MSS_DIALOG_NEW_GROUP = 1107;
inline constexpr UINT MSS_DIALOG_NEW_USER = 1110;
inline constexpr UINT MSS_DIALOG_CHANGE_GROUP = 1114;

// Controls, by the role they have in every dialog that holds them.
inline constexpr int MSS_ADMIN_DATABASE_LIST = 321;  // the server's databases
inline constexpr int MSS_ADMIN_GROUP_LIST = 320;     // the database's groups
inline constexpr int MSS_ADMIN_USER_LIST = DRV_USER_NAMES_LIST;  // users, or a group's members
inline constexpr int MSS_ADMIN_LOGIN_LIST = 315;     // logins that are no user yet
inline constexpr int MSS_ADMIN_DATABASE_SHOWN = 331;  // the chosen database
inline constexpr int MSS_ADMIN_GROUP_NAME = 330;      // a group: edit or static
inline constexpr int MSS_ADMIN_USER_NAME = 350;       // a user: edit or static
inline constexpr int MSS_GROUPS_NEW = 322;
inline constexpr int MSS_GROUPS_DELETE = 323;
inline constexpr int MSS_USERS_ADD = 341;
inline constexpr int MSS_USERS_DELETE = 342;
inline constexpr int MSS_USERS_CHANGE_GROUP = 343;
// What the user may type into a name edit; up to 30 characters are read.
inline constexpr int MSS_ADMIN_NAME_TYPED_MAX = 17;

QS_EXPORT int16_t MSS_GROUPBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
QS_EXPORT int16_t MSS_NEWGROUPBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
QS_EXPORT int16_t MSS_USERBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
QS_EXPORT int16_t MSS_NEWUSERBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
QS_EXPORT int16_t MSS_CHANGEGROUPBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

// The lists (mss_admin_lists.cpp).  Each failure to read is the server's
// message in return_code and message.
// The database's groups (sp_helpgroup) as the list's items; list 320 is
// emptied and redrawn whatever list is given.  The number of groups of the
// last result read.
int16_t mss_fill_group_list(HWND dialog, int list_id, AdminDialogState* state);
// The server's logins that are no user of the current database.
void mss_logins_without_users(HWND dialog, int list_id, AdminDialogState* state);
// The server's databases; a list that cannot be read is shown in an error box.
void mss_fill_database_list(HWND dialog, int list_id, AdminDialogState* state);
// The users of the state's group_name (list 340 emptied first).
void mss_fill_group_members(HWND dialog, int list_id, AdminDialogState* state);
// The users of the current database other than dbo and the context's own
// user, with their groups, into the state's users.
void mss_fill_user_names(AdminDialogState* state);

// What the administration dialogs share (mss_admin_lists.cpp).
// The error box of the administration dialogs, owned by the dialog.
void mss_admin_error_box(HWND dialog, const char* text);
// A change statement: sent with its results read under the wait cursor; a
// failure is shown in an error box and answers false.
bool mss_admin_change(HWND dialog, DriverContext* ctx, const char* sql);
// The statement that calls the procedure with the texts as string
// literals, in order.
std::string mss_procedure_call(const char* procedure, std::initializer_list<const char*> arguments);
// Makes the database current on the connection ("use"); false only when
// the statement could not be sent.
bool mss_admin_use(DriverContext* ctx, const char* database);
// Done: the context's own database current again, the dialog ended with 0.
// A refused switch is dropped unreported, so that no later statement takes
// it for its own.
void mss_admin_done(HWND dialog, DriverContext* ctx);
// The text of a list box's item by its index, "" for none.
std::string mss_list_text(HWND dialog, int id, int index);
// The text of the list's selected item; empty when none is.
std::string mss_selected_item(HWND dialog, int list_id);
// A top-level dialog's new state for drv_dialog_context; NULL, with the
// dialog ended, when it cannot be made.
AdminDialogState* mss_admin_state_new(HWND dialog);
// The state a nested dialog works in: its parent's.
inline AdminDialogState* mss_admin_parent_state(HWND dialog) { return drv_dialog_state_find(GetParent(dialog)); }
// Runs a nested dialog of the library over the dialog; its result.
int16_t mss_admin_nested_dialog(HWND dialog, UINT template_id, HostDialogProc procedure);
// A nested dialog's OK runs `ok` in its parent's state; Cancel ends it with
// 0.  False for any other command.
bool mss_admin_ok_or_cancel(HWND dialog, WPARAM id, void (*ok)(HWND dialog, AdminDialogState* state));

inline void mss_enable_control(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }
// OK open exactly while the edit holds a name.
inline void mss_enable_ok_with_text(HWND dialog, int edit) {
    mss_enable_control(dialog, IDOK, GetWindowTextLength(GetDlgItem(dialog, edit)) > 0);
}
inline LPARAM mss_text_param(const char* text) { return static_cast<LPARAM>(u32_from_ptr(text)); }

// The messages of an administration dialog: its start, its commands and,
// for a top-level dialog, its state freed when its window goes.
template <void (*init)(HWND), int16_t (*command)(HWND, WPARAM, LPARAM), bool top_level>
int16_t mss_admin_dialog_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG: init(window); return 1;
        case WM_COMMAND: return command(window, wparam, lparam);
        case WM_NCDESTROY:
            if (top_level) drv_dialog_state_free(window);
            return 0;
        default: return 0;
    }
}
