// The lists of the group and user administration dialogs and what the
// administration dialogs share: their error box, change statements,
// procedure calls and database switches.
#include <cstring>

#include "db/common/drv_list_box.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_text.h"
#include "db/dblib/common/dblib_dialogs.h"
#include "db/mssql/mss_catalog_text.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_dialogs.h"
#include "db/mssql/mss_names.h"
#include "db/mssql/mss_user_dialogs.h"

namespace {

// Fills the dialogs' list boxes, from catalog queries read row by row through an MssCatalogReader
// or from the user records kept in the AdminDialogState, and runs the statements by which the
// dialogs change the server. mss_fill_user_names has to load those records before
// mss_fill_group_members can pick a group's members from them. Errors travel in the return code
// and message of the shared driver context, so the functions that report through it reset the code
// before they start.
constexpr char kAdminCaption[] = "Database Administration";
constexpr char kLoginsWithoutUsers[] =
    "select m.name from master.dbo.syslogins m where m.suid not in  (select sysusers.suid from sysusers) ";
// sp_helpuser has its group in column 2 from version 6.50 on, else in 3.
constexpr int16_t kGroupColumnFrom650 = 2;
constexpr int16_t kGroupColumnBefore650 = 3;

void add_item(HWND dialog, int list_id, const char* text) {
    SendDlgItemMessage(dialog, list_id, LB_ADDSTRING, 0, mss_text_param(text));
}

// The rows of a one-column query of names, each handed to `take`.
template <typename Take>
bool query_names(DriverContext* ctx, const char* sql, char (&name)[DRV_ADMIN_NAME_SIZE], Take take) {
    // Each row overwrites the same caller's buffer, so take must have used or copied the text by
    // the time it returns.
    MssCatalogReader reader;
    reader.bind = [&name](DBPROC dbproc) { return dbbind(dbproc, 1, NTBSTRINGBIND, sizeof name, name) == SUCCEED; };
    reader.row = [&] { take(name); };
    return mss_catalog_query(ctx, sql, reader);
}

// Answers 0 when the version cannot be read, which the caller must treat as a failure and not as a
// column.
int16_t group_column(DriverContext* ctx) {
    DbapiConnectionInfo info{};
    info.size = sizeof info;
    if (dbapi_connection_info(mss_dbproc(ctx), &info) != SUCCEED) return 0;
    // The minor version counts only for major version 6: 6.50 and 7.0 give column 2, while 6.0
    // gives column 3.
    const bool from_650 = info.major_version > 6 || (info.major_version == 6 && info.minor_version >= 50);
    return from_650 ? kGroupColumnFrom650 : kGroupColumnBefore650;
}

}  // namespace

int16_t mss_fill_group_list(HWND dialog, int list_id, AdminDialogState* state) {
    drv_listbox_clear(dialog, MSS_ADMIN_GROUP_LIST);
    DriverContext* ctx = state->context;
    ctx->return_code = 0;
    const HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
    HostList* names = nullptr;
    int16_t count = 0;
    char name[DRV_ADMIN_NAME_SIZE] = {};
    MssCatalogReader reader;
    // Binding a result starts a new list and count, so the number returned is that of the last
    // result bound.
    reader.bind = [&](DBPROC dbproc) {
        names = host_list_create(ctx->pool, 0);
        count = 0;
        return names && dbbind(dbproc, 1, NTBSTRINGBIND, sizeof name, name) == SUCCEED;
    };
    reader.row = [&] {
        // The bound buffer changes with the next row, so the list needs its own copy. The list
        // holds the copy only once the append succeeds; otherwise it is freed here, and the name
        // is neither shown nor counted.
        char* copy = drv_pool_copy(ctx, name);
        if (!copy) return;
        if (!drv_list_append(names, copy)) return host_mem_free(ctx->pool, copy);
        ++count;
    };
    // The names of a result are added once it is read whole.
    reader.result_end = [&] {
        for (void* item = host_list_first(names); item; item = host_list_next(names)) {
            add_item(dialog, list_id, static_cast<const char*>(item));
            host_mem_free(ctx->pool, item);
        }
        host_list_destroy(names);
        // Null marks the list as given back, which the test after the query relies on.
        names = nullptr;
    };
    mss_catalog_query(ctx, "sp_helpgroup", reader);
    // A list still held here belongs to a result whose end was not reached. The names read so far
    // are added and the list is released in the same way.
    if (names) reader.result_end();
    SetCursor(previous);
    drv_listbox_redraw(dialog, MSS_ADMIN_GROUP_LIST);
    return count;
}

void mss_logins_without_users(HWND dialog, int list_id, AdminDialogState* state) {
    drv_listbox_clear(dialog, list_id);
    DriverContext* ctx = state->context;
    ctx->return_code = 0;
    const HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
    char name[DRV_ADMIN_NAME_SIZE] = {};
    // The query's answer is not looked at, so after a failure the list box shows the names that
    // were added until then.
    query_names(ctx, kLoginsWithoutUsers, name, [&](const char* login) { add_item(dialog, list_id, login); });
    drv_listbox_redraw(dialog, list_id);
    SetCursor(previous);
}

// The list box is not cleared here, so a second call adds the names after those already in it.
void mss_fill_database_list(HWND dialog, int list_id, AdminDialogState* state) {
    DriverContext* ctx = state->context;
    ctx->return_code = 0;
    if (!mss_each_database(ctx, [&](const char* name) { add_item(dialog, list_id, name); }))
        mss_admin_error_box(dialog, ctx->message);
}

void mss_fill_group_members(HWND dialog, int list_id, AdminDialogState* state) {
    drv_listbox_clear(dialog, MSS_ADMIN_USER_LIST);
    HostList* users = state->users;
    // No query is sent: the records are those loaded earlier, and without any the list box stays
    // empty. Group names must match exactly, including case.
    for (void* item = users ? host_list_first(users) : nullptr; item; item = host_list_next(users)) {
        const auto* user = static_cast<const UserRecord*>(item);
        if (std::strcmp(user->group_name, state->group_name) == 0) add_item(dialog, list_id, user->user_name);
    }
    drv_listbox_redraw(dialog, MSS_ADMIN_USER_LIST);
}

void mss_fill_user_names(AdminDialogState* state) {
    DriverContext* ctx = state->context;
    const int16_t group = group_column(ctx);
    // Tested before anything else is touched, so the names already held in the state survive this
    // failure.
    if (group == 0) return mss_set_error_from_server(ctx);
    ctx->return_code = 0;
    UserRecord row{};
    MssCatalogReader reader;
    reader.bind = [&](DBPROC dbproc) {
        // The old names go before the pointer to their list is overwritten by the new one.
        drv_dialog_state_clear_names(state);
        state->users = host_list_create(ctx->pool, 0);
        return state->users && dbbind(dbproc, 1, NTBSTRINGBIND, sizeof row.user_name, row.user_name) == SUCCEED &&
               dbbind(dbproc, group, NTBSTRINGBIND, sizeof row.group_name, row.group_name) == SUCCEED;
    };
    reader.row = [&] {
        // The database owner and the user logged in are left out of the records, so they do not
        // appear among a group's members either. A null user id compares as an empty name.
        if (std::strcmp(row.user_name, "dbo") == 0 || std::strcmp(row.user_name, drv_or_empty(ctx->user_id)) == 0)
            return;
        auto* user = static_cast<UserRecord*>(host_mem_alloc(ctx->pool, sizeof(UserRecord), 0));
        if (!user) return;
        *user = UserRecord{};
        drv_copy_bounded(user->user_name, sizeof user->user_name, row.user_name);
        drv_copy_bounded(user->group_name, sizeof user->group_name, row.group_name);
        // The record belongs to the list once appended; if that fails it is freed here and the
        // user is skipped.
        if (!drv_list_append(state->users, user)) host_mem_free(ctx->pool, user);
    };
    mss_catalog_query(ctx, "sp_helpuser", reader);
}

void mss_admin_error_box(HWND dialog, const char* text) {
    MessageBox(dialog, text, kAdminCaption, MB_OK | MB_ICONHAND);
}

bool mss_admin_change(HWND dialog, DriverContext* ctx, const char* sql) {
    // An earlier refusal's text would keep a failure without a message of
    // its own from being reported at all.
    ctx->return_code = 0;
    ctx->message[0] = '\0';
    const HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
    mss_exec_text(ctx, sql);
    // The cursor is put back before the error box, which would otherwise come up under the
    // hourglass.
    SetCursor(previous);
    if (ctx->return_code == 0) return true;
    mss_admin_error_box(dialog, ctx->message);
    return false;
}

// Builds the call with each argument as a quoted literal: sp_addgroup with sales gives sp_addgroup
// 'sales', and further arguments follow after a comma and a blank. Without arguments it is the
// bare procedure name.
std::string mss_procedure_call(const char* procedure, std::initializer_list<const char*> arguments) {
    std::string sql = procedure;
    const char* separator = " ";
    for (const char* argument : arguments) {
        sql += separator;
        sql += '\'';
        drv_append_literal(sql, argument);
        sql += '\'';
        separator = ", ";
    }
    return sql;
}

bool mss_admin_use(DriverContext* ctx, const char* database) {
    const DBPROC dbproc = mss_dbproc(ctx);
    const std::string sql = "use " + mss_bracketed_name(drv_or_empty(database)) + " ";
    // False means only that the statement could not be stored or executed; what the server says
    // about the switch afterwards does not change the answer.
    if (dbcmd(dbproc, sql.c_str()) != SUCCEED || dbsqlexec(dbproc) != SUCCEED) return false;
    // The results must be read to their end before the connection can take its next command.
    mss_read_all_results(dbproc);
    // Sent, the switch counts as made: a message it left queued would be
    // taken for the next statement's refusal.
    mss_discard_messages(ctx);
    return true;
}

void mss_admin_done(HWND dialog, DriverContext* ctx) {
    // A dialog may have switched databases, so the connection goes back to the context's own one,
    // if it has one. A failure here is dropped without a box and the dialog closes all the same.
    if (ctx->database && *ctx->database && !mss_admin_use(ctx, ctx->database)) mss_discard_messages(ctx);
    EndDialog(dialog, 0);
}

std::string mss_list_text(HWND dialog, int id, int index) { return drv_list_box_text(dialog, id, index); }

std::string mss_selected_item(HWND dialog, int list_id) { return drv_list_box_selection(dialog, list_id); }

// A null answer means the dialog has already been told to end, so the caller has only to return.
// The memory error is recorded only when there is a context to hold it.
AdminDialogState* mss_admin_state_new(HWND dialog) {
    DriverContext* ctx = drv_dialog_context;
    AdminDialogState* state = ctx ? drv_dialog_state_new(ctx, dialog) : nullptr;
    if (state) return state;
    if (ctx) mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
    EndDialog(dialog, 0);
    return nullptr;
}

// Answers whether the id was one of the two buttons. OK counts as handled even when the parent has
// no state, in which case ok is not called.
bool mss_admin_ok_or_cancel(HWND dialog, WPARAM id, void (*ok)(HWND dialog, AdminDialogState* state)) {
    if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return true;
    }
    if (id != IDOK) return false;
    if (AdminDialogState* state = mss_admin_parent_state(dialog)) ok(dialog, state);
    return true;
}

// The final 0 hands the nested dialog no value; its procedure can reach the opener's state through
// mss_admin_parent_state, as mss_admin_ok_or_cancel does.
int16_t mss_admin_nested_dialog(HWND dialog, UINT template_id, HostDialogProc procedure) {
    return host_dialog_box_param(drv_instance(), static_cast<uint16_t>(template_id), dialog, procedure, 0);
}
