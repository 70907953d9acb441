// What an open administration, login or database dialog keeps between its
// messages, and the library-wide registry that finds it by the dialog's
// window.  A top-level dialog makes its state at WM_INITDIALOG and frees it
// at WM_NCDESTROY; the dialogs it opens work in their parent's state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/common/context.h"

struct HostList;
struct TableEntry;
struct ColumnEntry;

// A login, user or group name (30 characters) and its NUL.
inline constexpr std::size_t DRV_ADMIN_NAME_SIZE = 31;
// A grantee's list text: two blanks before a user's name, the name, the NUL.
inline constexpr std::size_t DRV_GRANTEE_TEXT_SIZE = 2 + 30 + 1;
inline constexpr std::size_t DRV_TABLE_TEXT_SIZE = 64;

// Marks of a privilege as read from the server and as edited.
inline constexpr char DRV_PRIVILEGE_NONE = ' ';
inline constexpr char DRV_PRIVILEGE_GRANTED = 'G';
inline constexpr char DRV_PRIVILEGE_REVOKED = 'R';

struct LoginRecord {
    char login_name[DRV_ADMIN_NAME_SIZE];
};

struct UserRecord {
    char user_name[DRV_ADMIN_NAME_SIZE];
    char group_name[DRV_ADMIN_NAME_SIZE];
    char login_name[DRV_ADMIN_NAME_SIZE];  // empty where the list that made it does not carry it
};

// One column of the current table with its select and update marks: the
// grantee's own, its group's, public's, as shown now and as first read.
struct ColumnPrivilegeRow {
    ColumnEntry* column;
    char select_direct;
    char update_direct;
    char update_group;
    char select_group;
    char update_public;
    char select_public;
    char update_now;
    char select_now;
    char update_before;
    char select_before;
};

// Zero-filled at creation; each dialog uses its own fields only.  The state
// owns logins, users and column_rows with their items; tables is the
// host's; the current_* fields point into those lists.
struct AdminDialogState {
    uint16_t changed;  // an edit since the last apply
    char table_text[DRV_TABLE_TEXT_SIZE];
    char group_name[DRV_ADMIN_NAME_SIZE];
    char database_name[DRV_ADMIN_NAME_SIZE];
    char grantee_text[DRV_GRANTEE_TEXT_SIZE];  // empty forces a reload
    uint16_t window;                            // the registry's key
    uint16_t grantee_count;
    DriverContext* context;  // its pool owns every block here
    HostList* tables;        // of TableEntry, given back with host_free_catalog_list
    ConnectRequest* connect_request;
    HostList* logins;  // of LoginRecord
    LoginRecord* current_login;
    HostList* users;  // of UserRecord
    UserRecord* current_user;
    HostList* column_rows;  // of ColumnPrivilegeRow
    TableEntry* current_table;
    uint16_t column_mode;  // 0 select, 1 update
    char privileges[4];    // DRV_PRIVILEGE_* of the grantee now shown
};

// A new state for the window in the registry; NULL, with nothing kept,
// when the pool cannot give its block or its place in the registry.
AdminDialogState* drv_dialog_state_new(DriverContext* ctx, uint16_t window);
// The window's state, or NULL; the registry's cursor stays on it.
AdminDialogState* drv_dialog_state_find(uint16_t window);
// Removes the window's state and frees it with all it owns; the registry
// goes with its last state.  A window without a state: nothing happens.
void drv_dialog_state_free(uint16_t window);
// Free users and column_rows with their items; each list becomes NULL.
void drv_dialog_state_clear_names(AdminDialogState* state);
void drv_dialog_state_clear_privileges(AdminDialogState* state);
