// The administration menu, the dialogs the driver starts (dblib_dialogs.h)
// and what the administration dialogs share.
#include <cstring>
#include <iterator>

#include "db/common/drv_menu.h"
#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/dblib/common/dblib_dialogs.h"
#include "db/mssql/mss_dialogs.h"
#include "db/mssql/mss_driver.h"
#include "db/mssql/mss_login_admin.h"
#include "db/mssql/mss_user_dialogs.h"
#include "db/mssql/mss_security.h"

namespace {

// Each is inserted at the top, so the menu reads in the reverse order.
constexpr UINT kInsertOrder[] = {MSS_MENU_LOGINS, MSS_MENU_GROUPS, MSS_MENU_USERS, MSS_MENU_TABLE_SECURITY,
                                 MSS_MENU_COMMANDS_SECURITY};
// Table Security stays open to every user: it shows only what the server allows.
constexpr UINT kOwnerOnly[] = {MSS_MENU_LOGINS, MSS_MENU_GROUPS, MSS_MENU_USERS, MSS_MENU_COMMANDS_SECURITY};

// A procedure of NULL: that dialog is not in this build yet.
constexpr DblibAdminDialog kAdminDialogs[] = {
    {MSS_MENU_LOGINS, MSS_DIALOG_LOGINS, MSS_LOGINBOXPROC},
    {MSS_MENU_TABLE_SECURITY, MSS_DIALOG_TABLE_SECURITY, MSS_SECURITYBOXPROC},
    {MSS_MENU_GROUPS, MSS_DIALOG_GROUPS, MSS_GROUPBOXPROC},
    {MSS_MENU_USERS, MSS_DIALOG_USERS, MSS_USERBOXPROC},
    {MSS_MENU_COMMANDS_SECURITY, MSS_DIALOG_COMMANDS_SECURITY, MSS_COMMANDBOXPROC},
};

}  // namespace

const DblibDialogBinding dblib_dialog_binding = {
    MSS_DIALOG_LOGIN, MSS_LOGINPROC, MSS_DIALOG_DATABASE, MSS_DATABASEPROC, kAdminDialogs, std::size(kAdminDialogs),
};

void mss_add_admin_menu(DriverContext* ctx) {
    const HMENU menu = ctx->word_arg;
    if (!menu) return;
    drv_insert_menu_items(menu, kInsertOrder);
    if (!drv_equal_ignoring_case(ctx->user_id, "dbo")) drv_gray_menu_items(menu, kOwnerOnly);
}

UserRecord* mss_user_box_find(AdminDialogState* state, const char* name) {
    if (!state->users || !name) return nullptr;
    const std::size_t length = std::strlen(name);
    for (void* item = host_list_first(state->users); item; item = host_list_next(state->users)) {
        auto* user = static_cast<UserRecord*>(item);
        if (strnlen(user->user_name, sizeof user->user_name) == length &&
            std::memcmp(user->user_name, name, length) == 0)
            return user;
    }
    return nullptr;
}
