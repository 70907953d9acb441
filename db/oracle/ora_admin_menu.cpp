// The administration menu of the Oracle driver, and what its dialogs share:
// the message box captioned with the dialog's title and the runner of one
// administration statement.
#include <cstring>
#include <string>

#include "db/common/commands.h"
#include "db/common/drv_list_box.h"
#include "db/common/drv_menu.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_admin.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "platform/oci/oci.h"

namespace {

constexpr int kTitleSize = 100;
// Table Security stands above User Definition.
constexpr UINT kInsertOrder[] = {ORA_MENU_USERS, ORA_MENU_TABLE_SECURITY};

}  // namespace

void ora_admin_menu_items(DriverContext* ctx) {
    const HMENU menu = ctx->word_arg;
    if (!menu) return drv_fail_with(ctx, ORA_STR_NO_MENU);
    drv_insert_menu_items(menu, kInsertOrder);
}

void ora_admin_menu_command(DriverContext* ctx) {
    const auto* request = ptr_from_u32<const AdminDialogRequest>(ctx->first_arg);
    if (!request) return;
    const uint16_t parent = request->parent_window;
    switch (request->menu_id) {
        case ORA_MENU_USERS:
            host_dialog_box_param(drv_instance(), ORA_DLG_USERS, parent, OR7_USERSELECTPROC, u32_from_ptr(ctx));
            break;
        case ORA_MENU_TABLE_SECURITY:
            host_dialog_box_param(drv_instance(), ORA_DLG_TABLE_SECURITY, parent, OR7_SECURITYBOXPROC,
                                  u32_from_ptr(ctx));
            break;
        default:
            return;
    }
    // The dialog has shown its own errors; what its statements left behind
    // is not the command's answer.
    ctx->return_code = 0;
    ctx->result = 0;
    ctx->message[0] = '\0';
}

int ora_show_message(HWND window, const char* text, UINT type) {
    char title[kTitleSize] = "";
    GetWindowText(window, title, sizeof title);
    return MessageBox(window, text, title, type);
}

bool ora_admin_execute(DriverContext* ctx, const char* statement) {
    ctx->return_code = 0;
    ctx->message[0] = '\0';
    if (!ora_connection(ctx) || !ctx->dbms_handle) {
        drv_load_message(ctx, ORA_STR_NOT_CONNECTED, 254);
        ctx->return_code = STATUS_MESSAGE;
        return false;
    }
    OciArea* cursor = ptr_from_u32<OciArea>(ctx->dbms_handle);
    if (oparse(cursor, statement, -1, 0, 1) != 0 || ora_call(ctx, [cursor] { return oexec(cursor); }) != 0) {
        ora_set_error(ctx, cursor);
        return false;
    }
    return true;
}

bool ora_run_admin_statement(HWND window, DriverContext* ctx, const char* statement) {
    ctx->return_code = 0;
    ora_notify_sql(ctx, statement);  // keeps command, first_arg and result
    ctx->return_code = 0;
    if (ora_admin_execute(ctx, statement)) return true;
    ora_show_message(window, ctx->message, MB_OK | MB_ICONSTOP);
    return false;
}

int16_t ORA_USERBOXPROC(HWND, UINT, WPARAM, LPARAM) noexcept { return 1; }
int16_t ORA_USERSELECTBOXPROC(HWND, UINT, WPARAM, LPARAM) noexcept { return 1; }

std::string ora_list_box_text(HWND dialog, int id, int index) { return drv_list_box_text(dialog, id, index); }
