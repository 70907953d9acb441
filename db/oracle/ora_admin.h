// The administration tools of the Oracle driver: the two items it puts
// into the host's menu, the user manager (dialog 201 "Oracle Users" with
// dialog 204 "User Definition") and the table-security dialog (1102).
//
// Every dialog runs through host_dialog_box_param with the driver's instance
// and the context of the connection as parameter, keeps its state in a
// moveable global block attached to the dialog as a window property, and
// shows errors in message boxes; an error never ends a dialog.
//
// Names in administration statements are delimited identifiers (double
// quotes, a double quote inside doubled).  A name taken from the dictionary
// (the listed users) is written as stored; a name the user typed for a new
// user is upper-cased first, as Oracle folds an undelimited name.  Owner,
// table and column names come from the driver's own lists, which fold them
// to lower case unless MixedCase is on: they are upper-cased back exactly
// when MixedCase is off.  The password is upper-cased and delimited: Oracle
// 7 compares passwords without regard to case, and the quotes keep blanks,
// quotes and semicolons inside it.  CREATE USER and ALTER USER are never
// handed to the host's trace nor to its statement cache, and an error text
// that repeats the password has it masked before it is shown.
//
// GRANT and REVOKE are DDL on Oracle and take effect at once, so the
// security dialog cannot take back what it already applied when another
// table was chosen: Cancel drops only the edits not yet applied, and tells
// the user when earlier changes stay in effect.  There is no rollback.
// Edits not yet applied are also dropped when the user selection changes,
// as the boxes then show another selection.  A column privilege selects the
// column of exactly its name.  When the columns of a table cannot be read
// the error is shown, and an apply with UPDATE ticked is refused with a box:
// an UPDATE held on some columns would otherwise come back on all of them.
#pragma once

#include <cstdint>
#include <string>

#include "db/common/catalog_records.h"
#include "db/common/context.h"
#include "db/common/drv_dialog_state.h"
#include "db/common/lib_entry.h"
#include "platform/win16/windows.h"

struct HostList;

// ---- dialog and control ids ----

inline constexpr UINT ORA_DLG_USERS = 201;
inline constexpr UINT ORA_DLG_USER_DEFINITION = 204;
inline constexpr UINT ORA_DLG_TABLE_SECURITY = 1102;
inline constexpr UINT ORA_MENU_USERS = 4813;
inline constexpr UINT ORA_MENU_TABLE_SECURITY = 4816;

// Dialog 201.
inline constexpr int ORA_ID_USER_MODIFY = 101;
inline constexpr int ORA_ID_USER_NEW = 102;
inline constexpr int ORA_ID_USER_DELETE = 103;
inline constexpr int ORA_ID_USER_LIST = 104;
// Dialog 204.
inline constexpr int ORA_ID_USER_NAME = 101;
inline constexpr int ORA_ID_USER_PASSWORD = 102;
// Dialog 1102.
inline constexpr int ORA_ID_SEC_USERS = 1002;
inline constexpr int ORA_ID_SEC_ALL = 1008;
inline constexpr int ORA_ID_SEC_ALTER = 1009;
inline constexpr int ORA_ID_SEC_DELETE = 1010;
inline constexpr int ORA_ID_SEC_INDEX = 1011;
inline constexpr int ORA_ID_SEC_INSERT = 1012;
inline constexpr int ORA_ID_SEC_SELECT = 1013;
inline constexpr int ORA_ID_SEC_UPDATE = 1014;
inline constexpr int ORA_ID_SEC_REFERENCES = 1015;
inline constexpr int ORA_ID_SEC_TABLES = 1016;
inline constexpr int ORA_ID_SEC_COLUMNS = 1017;

// ---- state records (Windows global memory, attached as properties) ----

// Dialog 201, property "ZSELUSERBOX60".
struct UserSelectState {
    HostList* users;  // pool texts of the listed names, owned by the state
    DriverContext* ctx;
};

// The parameter of dialog 204.
struct UserDefinitionRequest {
    const char* user_name;  // NULL: a new user
    DriverContext* ctx;
};

// Dialog 204, property "ZDEFUSERBOX60".
struct UserDefinitionState {
    uint16_t new_user;
    DriverContext* ctx;
};

// Privileges a table can be granted, in the order of the held flags.
enum OraHeldPrivilege : int {
    ORA_HELD_ALTER,
    ORA_HELD_DELETE,
    ORA_HELD_INDEX,
    ORA_HELD_INSERT,
    ORA_HELD_REFERENCES,
    ORA_HELD_SELECT,
    ORA_HELD_UPDATE,
    ORA_HELD_COUNT
};

// Dialog 1102, property "ZDEFSECUBOX60"; allocated zeroed.
struct SecurityDialogState {
    DriverContext* ctx;
    HostList* tables;           // TableEntry items of CMD_LIST_TABLES
    TableEntry* table;          // the current table
    uint16_t changed;           // edits since the last apply
    uint16_t privileges_found;  // the current user holds something on the table
    uint16_t selected_users;
    HostList* users;
    char table_text[62];        // owner "." name: 30 + 1 + 30 and the NUL
    char user[31];
    uint8_t held[ORA_HELD_COUNT];
    uint16_t applied;           // statements that took effect while the dialog was open
};

// ---- menu and the statement runner ----

// CMD_ADD_ADMIN_MENU (72): word_arg the host menu.  Both items are inserted
// at position 0, so Table Security stands above User Definition.
void ora_admin_menu_items(DriverContext* ctx);
// CMD_OPEN_ADMIN_DIALOG (57): first_arg the AdminDialogRequest; 4813 opens
// dialog 201, 4816 dialog 1102, any other id nothing.  The dialogs show
// their errors themselves: the command answers return code 0.
void ora_admin_menu_command(DriverContext* ctx);

// A message box captioned with the window's own title (99 characters at most).
int ora_show_message(HWND window, const char* text, UINT type);
// Reports the statement to the host's trace and runs it at once on the
// primary cursor; an error is shown with ora_show_message.  Nothing is
// committed.  True when it ran.
bool ora_run_admin_statement(HWND window, DriverContext* ctx, const char* statement);

// Parses and runs a statement on the primary cursor, reporting nothing:
// false with the Oracle error (or "not connected") in the context.
bool ora_admin_execute(DriverContext* ctx, const char* statement);

// The database's users, as stored: a HostList of pool texts, or NULL (no
// user, or an error shown in a box captioned "error").  Out of memory the
// box says "Not Enough memory" and the names listed before stay.
HostList* ora_list_users(HWND window, DriverContext* ctx);
// Gives back the pool texts of a user list and the list itself.
void ora_free_user_list(DriverContext* ctx, HostList* users);
// DROP USER, then commit: 1, or 0 after an error box.
int ora_drop_user(HWND window, DriverContext* ctx, const char* user_name);
// CREATE USER (a new user) or ALTER USER from the two edits of dialog 204,
// then commit: 1, or 0 after an error box.
int ora_save_user(HWND dialog, UserDefinitionState* state, int name_length, int password_length);

// ---- table security ----

void ora_security_load(SecurityDialogState* state, bool apply_first, HWND dialog);
void ora_security_privileges(SecurityDialogState* state, HWND dialog, const char* user, TableEntry* table);
void ora_read_table_privileges(SecurityDialogState* state, const char* grantee, const TableEntry* table);
void ora_read_column_privileges(SecurityDialogState* state, const char* grantee, const TableEntry* table,
                                HWND column_list);
void ora_apply_privileges(SecurityDialogState* state, HWND dialog);
// 0 when the text (owner "." name; without "." the owner is user_id) names
// the entry, compared byte for byte; else 1.
int ora_table_entry_matches(const DriverContext* ctx, const char* table_text, const TableEntry* entry);

// ---- shared by the dialogs ----

// The text of a list-box line (empty for an index that is not a line).
std::string ora_list_box_text(HWND dialog, int id, int index);

// ---- the exported dialog procedures ----

QS_EXPORT int16_t OR7_USERSELECTPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
QS_EXPORT int16_t OR7_USERDEFPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
QS_EXPORT int16_t OR7_SECURITYBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
// Kept for the export table; no dialog uses them.  They answer 1.
QS_EXPORT int16_t ORA_USERBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
QS_EXPORT int16_t ORA_USERSELECTBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
