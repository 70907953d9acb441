// The administration dialogs of the Informix driver (Create User, Users,
// Table Security), the menu items that open them, and the Change Database
// dialog of the interactive connect.
//
// Each dialog window has one InfDialogState in a driver-wide list, found
// by the window; the context that opened the dialog is handed over in a
// driver global.  User and privilege statements run at once on the
// connection.  A user name reaches GRANT or REVOKE only after it passed the
// driver's identifier rule and the 8-character limit: it is written bare,
// so that PUBLIC stays the keyword, and a name such as "a,b" or
// "x to public" is refused with a box before any statement.
#pragma once

#include <cstdint>
#include <string>

#include "db/common/catalog_records.h"
#include "db/common/context.h"
#include "db/common/host_services.h"
#include "db/common/lib_entry.h"
#include "platform/win16/windows.h"

struct HostList;

// ---- templates, menu items, controls ----

inline constexpr UINT INF_DLG_CREATE_USER = 1100;
inline constexpr UINT INF_DLG_USERS = 1101;
inline constexpr UINT INF_DLG_TABLE_SECURITY = 1102;
inline constexpr UINT INF_DLG_DATABASE = 1103;

// Each menu item's id is also the id of its text.
inline constexpr UINT INF_MENU_CREATE_USER = 4810;
inline constexpr UINT INF_MENU_USERS = 4811;
inline constexpr UINT INF_MENU_TABLE_SECURITY = 4812;

// Create User: the name and the level's radio buttons, each also the id of
// its level text.
inline constexpr int INF_ID_USER_NAME = 1003;
inline constexpr int INF_ID_LEVEL_CONNECT = 1005;
inline constexpr int INF_ID_LEVEL_RESOURCE = 1006;
inline constexpr int INF_ID_LEVEL_DBA = 1007;
// Users and Table Security: the user list; Users: Delete and New (Modify is IDOK).
inline constexpr int INF_ID_USER_LIST = 1002;
inline constexpr int INF_ID_DELETE_USER = 1000;
inline constexpr int INF_ID_NEW_USER = 1001;
// Table Security: the check boxes, each also the id of its privilege's
// name, then the table and column lists.
inline constexpr int INF_ID_ALL = 1008;
inline constexpr int INF_ID_ALTER = 1009;
inline constexpr int INF_ID_UPDATE = 1014;
inline constexpr int INF_ID_TABLE_LIST = 1015;
inline constexpr int INF_ID_COLUMN_LIST = 1016;
// Change Database.
inline constexpr int INF_ID_DATABASE_LIST = 303;

// ---- strings ----

enum InfAdminString : UINT {
    INF_STR_CONFIRM_DELETE_USER = 1200,
    INF_STR_REVOKE = 1201,
    INF_STR_GRANT = 1202,
    INF_STR_FROM = 1203,
    INF_STR_TO = 1204,
    INF_STR_USER_EXISTS = 1206,
    INF_STR_MODIFY_USER = 1207,
    INF_STR_REVOKE_PRIVILEGE = 1208,
    INF_STR_ON = 1209,
    INF_STR_CONFIRM_UNDO = 1210,
    INF_STR_BAD_USER_NAME = 1211,
    INF_STR_BAD_NAME = 1212,
};

inline constexpr std::size_t INF_USER_NAME_MAX = 8;
inline constexpr std::size_t INF_TABLE_TEXT_MAX = 27;

// Check box states.
inline constexpr UINT INF_BOX_CLEAR = 0;
inline constexpr UINT INF_BOX_SET = 1;
inline constexpr UINT INF_BOX_NO_CHANGE = 2;

// ---- the state of one dialog window ----

struct InfDialogState {
    uint16_t privileges_found;  // the user has a systabauth row for the table
    uint16_t applied;           // privilege statements ran in this dialog
    uint16_t pending;           // boxes or columns changed since the last apply
    char dba_marker;            // 'R' when the user is DBA, else ' '
    char resource_marker;       // 'R' when the user has RESOURCE, else ' '
    char table_text[INF_TABLE_TEXT_MAX + 1];
    char user[INF_USER_NAME_MAX + 1];
    HWND window;
    uint16_t selected_users;  // at the last change of the user list
    DriverContext* ctx;
    HostList* tables;         // TableEntry list of CMD_LIST_TABLES
    ConnectRequest* request;  // Change Database
    TableEntry* table;        // the current table
};

// A zeroed state of the context's pool for the window, listed; NULL when
// the pool or the list has no room.
InfDialogState* inf_dialog_state_new(DriverContext* ctx, HWND window);
InfDialogState* inf_dialog_state_find(HWND window);
// The state of a dialog at WM_INITDIALOG; without one the dialog ends with 0.
InfDialogState* inf_dialog_state_start(DriverContext* ctx, HWND window);
// On WM_NCDESTROY: unlists the window's state, gives back its table list
// and frees it.
void inf_dialog_state_free(HWND window);
// A message box captioned with the dialog's own title.
int inf_dialog_message(const InfDialogState* state, const char* text, UINT style);
// The context's message in an error box, the dialog staying open.
void inf_show_error(const InfDialogState* state);

// The context the next dialog procedure takes at WM_INITDIALOG.
void inf_set_dialog_context(DriverContext* ctx);
DriverContext* inf_dialog_context();
// Runs a dialog of the driver modally for the context.
int16_t inf_run_dialog(DriverContext* ctx, UINT template_id, HWND parent, HostDialogProc procedure,
                       uint32_t parameter = 0);

// A wait cursor for the life of the object.
class InfWaitCursor {
public:
    InfWaitCursor() : previous_(SetCursor(LoadCursor(0, IDC_WAIT))) {}
    ~InfWaitCursor() { SetCursor(previous_); }
    InfWaitCursor(const InfWaitCursor&) = delete;
    InfWaitCursor& operator=(const InfWaitCursor&) = delete;

private:
    HCURSOR previous_;
};

// ---- statements of the dialogs ----

// PREPARE, EXECUTE and FREE of the text through the SQL buffer; a failure
// is reported into the context and shown.  True when it ran.
bool inf_execute_privilege_text(InfDialogState* state, const std::string& text);
// True when the name may go bare into GRANT and REVOKE; else a box tells why.
bool inf_check_user_name(const InfDialogState* state, const std::string& user);
// 1 when sysusers holds the user, 0 when not, -1 after an error shown.
// With store, the name and the DBA and resource markers go into the state.
int inf_read_user_type(InfDialogState* state, const char* user, bool store);
// The names of sysusers into the user list.  Users: the first selected, OK
// enabled and focused (with none, the focus on New).  Table Security: none
// selected, Done enabled when there are users.
void inf_fill_user_list(InfDialogState* state, HWND dialog, bool table_security);
// "GRANT " level " TO " user and "REVOKE " level " FROM " user, the level a
// string id of INF_ID_LEVEL_*: true when it ran.
bool inf_grant_level(InfDialogState* state, UINT level, const char* user);
bool inf_revoke_level(InfDialogState* state, UINT level, const char* user);

// ---- commands ----

void inf_add_admin_menu(DriverContext* ctx);
void inf_open_admin_dialog(DriverContext* ctx);
void inf_connect_prompt(DriverContext* ctx);

// ---- table security ----

// 0 when the list text (owner "." name, or the name of a table of user_id)
// names the entry, compared case-sensitively; else 1.
int inf_table_matches_text(const InfDialogState* state, const char* text, const TableEntry* entry);
void inf_select_user_and_table(InfDialogState* state, bool apply_first);
void inf_load_table_privileges(InfDialogState* state, const char* user, TableEntry* table);
void inf_apply_privileges(InfDialogState* state);

// The message switch of every dialog of the driver: the state made at
// WM_INITDIALOG (init answers whether the default focus is wanted), each
// command handed with it, and the state freed with the window.
template <bool (*init)(HWND, LPARAM), int16_t (*command)(HWND, InfDialogState*, WPARAM, LPARAM)>
int16_t inf_dialog_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG: return init(window, lparam) ? 1 : 0;
        case WM_COMMAND: {
            InfDialogState* state = inf_dialog_state_find(window);
            return state ? command(window, state, wparam, lparam) : 0;
        }
        case WM_NCDESTROY: inf_dialog_state_free(window); return 0;
        default: return 0;
    }
}

// ---- the exported dialog procedures ----

QS_EXPORT int16_t INF_USERBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
QS_EXPORT int16_t INF_USERSELECTBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
QS_EXPORT int16_t INF_SECURITYBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
QS_EXPORT int16_t INF_DATABASEPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
