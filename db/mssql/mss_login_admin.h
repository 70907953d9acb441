// The server's logins: Maintain Logins lists them, drops one and opens
// Create Login and Change Password, which work in its state.
#pragma once

#include <cstdint>

#include "db/common/lib_entry.h"
#include "db/dblib/common/dblib_dialog_state.h"
#include "platform/win16/windows.h"

inline constexpr UINT MSS_DIALOG_NEW_LOGIN = 1106;
inline constexpr UINT MSS_DIALOG_CHANGE_PASSWORD = 1113;

// Maintain Logins (MSS_DIALOG_LOGINS).
inline constexpr int MSS_LOGINS_LIST = 315;
inline constexpr int MSS_LOGINS_DELETE = 316;
inline constexpr int MSS_LOGINS_NEW = 317;
inline constexpr int MSS_LOGINS_CHANGE_PASSWORD = 310;
// Create Login and Change Password: the login (an edit in the first, a
// label in the second) and the password typed twice.
inline constexpr int MSS_LOGIN_NAME = 312;
inline constexpr int MSS_LOGIN_NEW_PASSWORD = 313;
inline constexpr int MSS_LOGIN_REPEATED_PASSWORD = 314;
// What Create Login lets the user type into the login and the first
// password edit; the second has no limit, so a longer retyping differs.
inline constexpr int MSS_LOGIN_TYPED_MAX = 17;

QS_EXPORT int16_t MSS_LOGINBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
QS_EXPORT int16_t MSS_NEWLOGINBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
QS_EXPORT int16_t MSS_CHANGEPASSWORDBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

// The record of logins whose login_name is exactly name (case counts), or
// NULL; the list's cursor stays on it.
LoginRecord* mss_login_box_find(AdminDialogState* state, const char* name);
