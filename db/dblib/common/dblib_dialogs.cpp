// Starting the dialogs: each runs modally through the host on the
// library's own templates, with the context in drv_dialog_context.
#include "db/dblib/common/dblib_dialogs.h"

#include "db/common/drv_text.h"
#include "db/common/lib_entry.h"

DriverContext* drv_dialog_context = nullptr;

namespace {

// Without a request the parent is window 0.
uint16_t parent_of_request(const DriverContext* ctx) {
    const auto* request = ptr_from_u32<const ConnectRequest>(ctx->first_arg);
    return request ? request->parent_window : 0;
}

int16_t run_connect_dialog(DriverContext* ctx, uint16_t template_id, HostDialogProc procedure, bool with_param) {
    // Kept so that first_arg holds the request again after the dialog, whatever was put there
    // while it ran.
    const uint32_t request = ctx->first_arg;
    // Must be set before the dialog starts, because WM_INITDIALOG is handled inside the call
    // below.
    drv_dialog_context = ctx;
    const uint16_t parent = parent_of_request(ctx);
    const int16_t result = with_param ? host_dialog_box_param(drv_instance(), template_id, parent, procedure, 0)
                                      : host_dialog_box(drv_instance(), template_id, parent, procedure);
    ctx->first_arg = request;
    // The host's -1 becomes 0, the same answer as a cancelled dialog; return_code and the message
    // tell the two apart.
    if (result == -1) {
        drv_copy_bounded(ctx->message, MESSAGE_SIZE, "Not Enough memory");
        ctx->return_code = STATUS_MESSAGE;
        return 0;
    }
    return result;
}

}  // namespace

int16_t drv_run_login_dialog(DriverContext* ctx) {
    const DblibDialogBinding& b = dblib_dialog_binding;
    return run_connect_dialog(ctx, b.login_template, b.login_procedure, true);
}

int16_t drv_run_database_dialog(DriverContext* ctx) {
    const DblibDialogBinding& b = dblib_dialog_binding;
    return run_connect_dialog(ctx, b.database_template, b.database_procedure, false);
}

// Walks the driver's table for the requested menu_id and runs the first entry that has a
// procedure. Unlike the login and database dialogs, this one needs a request, since the menu_id
// comes from it.
int16_t drv_run_admin_dialog(DriverContext* ctx) {
    const auto* request = ptr_from_u32<const AdminDialogRequest>(ctx->first_arg);
    if (!request) return 0;
    const DblibDialogBinding& b = dblib_dialog_binding;
    for (std::size_t i = 0; i < b.admin_dialog_count; ++i) {
        const DblibAdminDialog& dialog = b.admin_dialogs[i];
        // An entry without a procedure is passed over and the search goes on, so an id that has no
        // other entry ends at the 0 below.
        if (dialog.menu_id != request->menu_id || !dialog.procedure) continue;
        // Set only once a dialog has been found, so an unknown id leaves the earlier context in
        // place.
        drv_dialog_context = ctx;
        return host_dialog_box_param(drv_instance(), dialog.template_id, request->parent_window, dialog.procedure, 0);
    }
    return 0;
}
