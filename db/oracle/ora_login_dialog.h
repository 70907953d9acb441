// The interactive connect (CMD_CONNECT) and its login dialog, template 1103,
// with the library-wide registry of open login dialogs.
#pragma once

#include "db/common/context.h"
#include "db/common/lib_entry.h"
#include "platform/win16/windows.h"

struct HostList;
struct OraConnection;

inline constexpr UINT ORA_DIALOG_LOGIN = 1103;
inline constexpr int ORA_LOGIN_CONNECT_STRING = 311;  // at most 255 characters
inline constexpr int ORA_LOGIN_USER = 312;            // at most 129
inline constexpr int ORA_LOGIN_PASSWORD = 313;        // at most 129, masked

// One open login dialog, from the context's pool.
struct OraLoginDialogState {
    HWND window;
    DriverContext* ctx;            // of the connect
    HostList* catalog_list;        // released with the state when set
    ConnectRequest* request;       // first_arg when the dialog opened
    OraConnection* failed_logon;   // record of the last refused try, released before the next one
};

// CMD_CONNECT: with the request's mode 4 the login dialog, else a logon with
// the context's login fields; then the primary cursor (a failing open logs
// off again and keeps its own error) and the repository tables when
// missing.  first_arg is given back as the host passed it.
void ora_connect_with_prompt(DriverContext* ctx);

// Runs dialog 1103 on the request's parent window with the context as its
// parameter.  A dialog that cannot be made answers 999 "Not Enough memory".
//
// Left open by the design, settled here: OK always logs on with the values
// shown, also when the request names an earlier context and nothing was
// edited, so that the open that follows has a connection record.  A refused
// try's connection record is released before the next try and at Cancel.
void ora_login_dialog(DriverContext* ctx);

// The dialog procedure of 1103 (export 5).
QS_EXPORT int16_t ORA_LOGINPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

// The registry: a state per open login dialog, found by its window.  find
// leaves the registry's list cursor on the state; remove releases the state
// and its catalog list, and the registry with its last state.  add answers
// NULL, keeping nothing, when the state cannot be made or registered.
OraLoginDialogState* ora_login_state_add(DriverContext* ctx, HWND window);
OraLoginDialogState* ora_login_state_find(HWND window);
void ora_login_state_remove(HWND window);
