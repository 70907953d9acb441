// The list boxes of the group and user administration dialogs.
#include "db/dblib/common/dblib_admin_lists.h"

#include <cstring>

#include "db/common/drv_lists.h"
#include "db/common/host_services.h"
#include "db/dblib/common/dblib_driver.h"
#include "platform/win16/windows.h"

// Turns redrawing off as its last step, so a call to drv_listbox_redraw must follow once the list
// is filled.
void drv_listbox_clear(uint16_t dialog, int list_id) {
    const LRESULT count = SendDlgItemMessage(dialog, list_id, LB_GETCOUNT, 0, 0);
    // The items move up after each deletion, so index 0 is deleted count times.
    for (LRESULT i = 0; i < count; ++i) SendDlgItemMessage(dialog, list_id, LB_DELETESTRING, 0, 0);
    SendDlgItemMessage(dialog, list_id, WM_SETREDRAW, FALSE, 0);
}

void drv_listbox_redraw(uint16_t dialog, int list_id) {
    SendDlgItemMessage(dialog, list_id, WM_SETREDRAW, TRUE, 0);
    const HWND list = GetDlgItem(dialog, list_id);
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
}

int16_t drv_fill_user_list(uint16_t dialog, int list_id, AdminDialogState* state) {
    drv_listbox_clear(dialog, DRV_USER_NAMES_LIST);
    DriverContext* ctx = state->context;
    ctx->return_code = 0;
    const HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
    int16_t count = 0;
    UserRecord row{};
    DblibRowReader reader;
    // Each result with rows makes the list anew.
    reader.bind = [&](DBPROC dbproc) {
        // Freeing the earlier list and zeroing count here makes both describe the last result with
        // rows, not a sum over results.
        drv_dialog_state_clear_names(state);
        state->users = host_list_create(ctx->pool, 0);
        count = 0;
        // The three name fields have the same length, so one size serves all the bindings. Column
        // 2 is left unbound.
        constexpr DBINT size = sizeof row.user_name;
        // Without a list the binding fails here, so no row is appended to a null list.
        return state->users && dbbind(dbproc, 1, NTBSTRINGBIND, size, row.user_name) == SUCCEED &&
               dbbind(dbproc, 3, NTBSTRINGBIND, size, row.group_name) == SUCCEED &&
               dbbind(dbproc, 4, NTBSTRINGBIND, size, row.login_name) == SUCCEED;
    };
    reader.row = [&] {
        // Every fetch overwrites the one bound row, so each user needs a block of its own.
        auto* user = static_cast<UserRecord*>(host_mem_alloc(ctx->pool, sizeof(UserRecord), 0));
        if (!user) return;
        std::memcpy(user, &row, sizeof row);
        // A block that did not get into the list has no other owner and is freed at once; count
        // leaves it out.
        if (!drv_list_append(state->users, user)) return host_mem_free(ctx->pool, user);
        ++count;
    };
    reader.result_end = [&] {
        // The names are added from the finished list, so the box shows just the users that were
        // kept.
        for (void* item = host_list_first(state->users); item; item = host_list_next(state->users))
            SendDlgItemMessage(dialog, list_id, LB_ADDSTRING, 0,
                               static_cast<LPARAM>(u32_from_ptr(static_cast<UserRecord*>(item)->user_name)));
    };
    drv_dblib_query(ctx, "sp_helpuser", reader);
    SetCursor(previous);
    drv_listbox_redraw(dialog, DRV_USER_NAMES_LIST);
    return count;
}
