// The SQL Server driver's dialogs: templates, controls, the administration
// menu's commands and the dialog procedures the host runs.  Their states
// are AdminDialogState (dblib_dialog_state.h), started through the routines
// of dblib_dialogs.h.
#pragma once

#include <cstdint>
#include <functional>

#include "db/common/lib_entry.h"
#include "db/dblib/common/dblib_dialog_state.h"
#include "platform/win16/windows.h"

// Templates.
inline constexpr UINT MSS_DIALOG_DATABASE = 1103;
inline constexpr UINT MSS_DIALOG_LOGIN = 1104;
inline constexpr UINT MSS_DIALOG_LOGINS = 1105;
inline constexpr UINT MSS_DIALOG_TABLE_SECURITY = 1102;
inline constexpr UINT MSS_DIALOG_GROUPS = 1108;
inline constexpr UINT MSS_DIALOG_USERS = 1109;
inline constexpr UINT MSS_DIALOG_COMMANDS_SECURITY = 1115;

// The Login dialog's edits, each of at most MSS_LOGIN_FIELD_MAX characters.
inline constexpr int MSS_LOGIN_SERVER = 311;
inline constexpr int MSS_LOGIN_ID = 312;
inline constexpr int MSS_LOGIN_PASSWORD = 313;
inline constexpr int MSS_LOGIN_APPNAME = 390;
inline constexpr int MSS_LOGIN_HOST = 391;
inline constexpr int MSS_LOGIN_FIELD_MAX = 129;
// The Change Database dialog's sorted list of databases.
inline constexpr int MSS_DATABASE_LIST = 303;

// The administration menu's commands; each is also the id of its item text.
inline constexpr UINT MSS_MENU_LOGINS = 4810;
inline constexpr UINT MSS_MENU_TABLE_SECURITY = 4811;
inline constexpr UINT MSS_MENU_GROUPS = 4812;
inline constexpr UINT MSS_MENU_USERS = 4813;
inline constexpr UINT MSS_MENU_COMMANDS_SECURITY = 4814;

QS_EXPORT int16_t MSS_LOGINPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
QS_EXPORT int16_t MSS_DATABASEPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

// Fills the Change Database list from the server and preselects the
// context's database; a list that cannot be read ends the dialog with 0
// and return code 999.
void mss_database_dialog_fill(HWND window, DriverContext* ctx);

// Hands each database name the server lists to take, then gives the list
// back; false, with the server's error in the context, when the list
// failed (also after some names, which are then not handed on).
bool mss_each_database(DriverContext* ctx, const std::function<void(const char*)>& take);

// The record of users whose user_name is exactly name (case counts), or
// NULL; the list's cursor stays on it.
UserRecord* mss_user_box_find(AdminDialogState* state, const char* name);
