// The routines that start the login, database and administration dialogs
// of a DB-Library driver.  Each driver module that links them defines
// dblib_dialog_binding with its own dialog procedures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/common/context.h"
#include "db/common/host_services.h"

// One administration dialog: the menu command that opens it, its template
// and its procedure (NULL while the driver has none: the id starts nothing).
struct DblibAdminDialog {
    uint16_t menu_id;
    uint16_t template_id;
    HostDialogProc procedure;
};

struct DblibDialogBinding {
    uint16_t login_template;
    HostDialogProc login_procedure;
    uint16_t database_template;
    HostDialogProc database_procedure;
    const DblibAdminDialog* admin_dialogs;
    std::size_t admin_dialog_count;
};

// Defined by each driver module that links these routines.
extern const DblibDialogBinding dblib_dialog_binding;

// The context of the dialog being started: set by each routine below just
// before its dialog, read by the WM_INITDIALOG of every top-level dialog.
extern DriverContext* drv_dialog_context;

// The login dialog on the parent window of the ConnectRequest at first_arg,
// which is given back afterwards: 1 connected, 0 cancelled.  A dialog that
// cannot be made answers 999 "Not Enough memory".
int16_t drv_run_login_dialog(DriverContext* ctx);
// The database dialog likewise: 1 a database made current, 0 cancelled or
// when the list cannot be read.
int16_t drv_run_database_dialog(DriverContext* ctx);
// CMD_OPEN_ADMIN_DIALOG: the dialog of the AdminDialogRequest's menu_id on
// its parent window, and its result; an id the driver has no dialog for
// starts nothing and answers 0.
int16_t drv_run_admin_dialog(DriverContext* ctx);
