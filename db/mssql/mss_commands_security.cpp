// The Commands Security dialog (1115): the statement privileges CREATE
// TABLE, VIEW, PROCEDURE and RULE that a grantee holds directly, through
// its group and through public, as sysprotects records them; the boxes
// edited and the differences sent as GRANT and REVOKE.
#include <cstring>
#include <tuple>

#include "db/common/drv_text.h"
#include "db/mssql/mss_catalog_text.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_names.h"
#include "db/mssql/mss_security.h"

namespace {

// Box order, shared by state->privileges, kActions, kItems and the four control ids: entry i of
// each means the same privilege.
constexpr char kBlankPrivileges[4] = {' ', ' ', ' ', ' '};
// sysprotects' action of each privilege, in box order, and the words the
// statements name them with.
constexpr int16_t kActions[4] = {198, 207, 222, 236};
// Each name ends in a space, so two items joined by ", " read "GRANT CREATE TABLE , CREATE VIEW
// TO " before the name; the server ignores the extra blanks.
constexpr const char* kItems[4] = {"CREATE TABLE ", "CREATE VIEW ", "CREATE PROCEDURE ", "CREATE RULE "};
constexpr int16_t kGranted = 205;

// The index of an action in box order: 222 gives 2, CREATE PROCEDURE. Any action outside the four
// gives -1, which the caller must test before indexing.
int privilege_of(int16_t action) {
    for (int i = 0; i < 4; ++i)
        if (kActions[i] == action) return i;
    return -1;
}

// The id of a user or group; 0 when the server knows no such name.
bool read_user_id(DriverContext* ctx, const std::string& name, int16_t* id) {
    std::string sql = "select user_id('";
    drv_append_literal(sql, name);
    sql += "')";
    // Starts at 0 so that a NULL answer, which is what user_id gives for an unknown name, ends as
    // 0.
    int16_t value = 0;
    bool first = true;
    MssCatalogReader reader;
    reader.bind = [&value](DBPROC dbproc) {
        return dbbind(dbproc, 1, SMALLBIND, 0, reinterpret_cast<BYTE*>(&value)) == SUCCEED;
    };
    reader.row = [&] {
        if (first) *id = value;
        first = false;
    };
    return mss_catalog_query(ctx, sql, reader);
}

// Sorts the protection rows into direct, group and public marks and settles them into
// marks.result. With group 5 and user 7 the filter reads "uid = 0 or uid = 5 or uid = 7"; a group
// id of 0 adds nothing, since public is always asked for.
bool read_protects(DriverContext* ctx, const MssGrantee& grantee, int16_t group_id, int16_t user_id,
                   MssPrivilegeMarks& marks) {
    std::string sql = "select uid, action, protecttype from dbo.sysprotects where  (uid = 0 ";
    if (group_id != 0) sql += " or uid = " + std::to_string(group_id) + " ";
    if (grantee.user) sql += " or uid = " + std::to_string(user_id) + " ";
    sql += ") ";
    int16_t uid = 0;
    int16_t action = 0;
    int16_t protect_type = 0;
    MssCatalogReader reader;
    reader.bind = [&](DBPROC dbproc) {
        return dbbind(dbproc, 1, SMALLBIND, 0, reinterpret_cast<BYTE*>(&uid)) == SUCCEED &&
               dbbind(dbproc, 2, SMALLBIND, 0, reinterpret_cast<BYTE*>(&action)) == SUCCEED &&
               dbbind(dbproc, 3, SMALLBIND, 0, reinterpret_cast<BYTE*>(&protect_type)) == SUCCEED;
    };
    reader.row = [&] {
        const int i = privilege_of(action);
        // The query does not filter on action, so rows for other privileges arrive too and are
        // passed over.
        if (i < 0) return;
        // A group chosen as the grantee has no grantee.user, so its own rows land in the group
        // marks, and those of public in the everyone marks.
        char* target = grantee.user && uid == user_id ? marks.direct : uid == 0 ? marks.everyone : marks.group;
        target[i] = protect_type == kGranted ? DRV_PRIVILEGE_GRANTED : DRV_PRIVILEGE_REVOKED;
    };
    reader.result_end = [&] { mss_settle_privileges(marks, 4, grantee); };
    return mss_catalog_query(ctx, sql, reader);
}

}  // namespace

void mss_read_command_privileges(AdminDialogState* state, const char* grantee_text) {
    const HWND dialog = state->window;
    if (mss_chosen_grantee_count(dialog) != 1) return;
    DriverContext* ctx = state->context;
    const MssGrantee grantee = mss_grantee_of(state, drv_or_empty(grantee_text));
    // Clears what an earlier command left, so that the box below shows only this read's message.
    ctx->return_code = 0;
    ctx->message[0] = '\0';
    MssPrivilegeMarks marks;
    int16_t group_id = 0;
    int16_t user_id = 0;
    // A user is read together with its group; a grantee that is itself a group takes that place
    // alone.
    const std::string group = grantee.user ? grantee.user->group_name : grantee.name;
    // public is uid 0, which every query names.
    bool read = group == "public" || read_user_id(ctx, group, &group_id);
    if (read && grantee.user) read = read_user_id(ctx, grantee.name, &user_id);
    if (read) read = read_protects(ctx, grantee, group_id, user_id, marks);
    if (!read) return mss_admin_error_box(dialog, ctx->message);
    // These marks are what the apply later compares the boxes with. A failed read returns before
    // this and leaves both marks and boxes untouched.
    std::memcpy(state->privileges, marks.result, sizeof state->privileges);
    for (int i = 0; i < 4; ++i)
        SendDlgItemMessage(dialog, MSS_CMD_CREATE_TABLE + i, BM_SETCHECK,
                           marks.result[i] == DRV_PRIVILEGE_GRANTED ? BST_CHECKED : BST_UNCHECKED, 0);
}

void mss_show_command_privileges(AdminDialogState* state, int16_t apply_first) {
    const std::vector<std::string> chosen = mss_chosen_grantees(state->window);
    const std::string grantee = chosen.empty() ? std::string() : chosen.front();
    if (grantee == state->grantee_text) return;
    const HCURSOR previous = mss_wait_cursor();
    // Must run before the marks are blanked below, because the apply works out its differences
    // from them.
    if (apply_first) mss_apply_command_privileges(state);
    drv_copy_bounded(state->grantee_text, sizeof state->grantee_text, grantee);
    // The read may return without storing anything; the blanks keep the previous grantee's marks
    // from standing for the new one.
    std::memcpy(state->privileges, kBlankPrivileges, sizeof state->privileges);
    mss_read_command_privileges(state, grantee.c_str());
    SetCursor(previous);
}

void mss_apply_command_privileges(AdminDialogState* state) {
    if (!state->changed) return;
    // Cleared before anything is sent, so a second call sends nothing until a box is clicked
    // again.
    state->changed = 0;
    const HWND dialog = state->window;
    const std::vector<std::string> chosen = mss_chosen_grantees(dialog);
    if (chosen.empty()) return;
    DriverContext* ctx = state->context;
    const HCURSOR previous = mss_wait_cursor();
    std::string granted;
    std::string revoked;
    const auto add = [](std::string& items, int i) {
        if (!items.empty()) items += ", ";
        items += kItems[i];
    };
    for (int i = 0; i < 4; ++i) {
        const LRESULT box = SendDlgItemMessage(dialog, MSS_CMD_CREATE_TABLE + i, BM_GETCHECK, 0, 0);
        const char held = state->privileges[i];
        // Only a difference is sent: not granted and now checked is a GRANT, granted and now
        // unchecked a REVOKE. An indeterminate box matches neither test and leaves its privilege
        // alone.
        if (held != DRV_PRIVILEGE_GRANTED && box == BST_CHECKED) add(granted, i);
        if (held == DRV_PRIVILEGE_GRANTED && box == BST_UNCHECKED) add(revoked, i);
    }
    std::vector<std::string> statements;
    // One statement for each kind and grantee, all grants first: two grantees with both lists
    // filled give four statements.
    for (const auto& [items, head, tail] :
         {std::tuple{&granted, "GRANT ", " TO "}, std::tuple{&revoked, "REVOKE ", " FROM "}}) {
        if (items->empty()) continue;
        for (const std::string& text : chosen)
            statements.push_back(head + *items + tail + mss_bracketed_name(mss_grantee_of(state, text).name));
    }
    mss_admin_send(ctx, statements);
    if (ctx->return_code != 0) mss_admin_error_box(dialog, ctx->message);
    SetCursor(previous);
}

namespace {

void init_commands(HWND dialog) {
    AdminDialogState* state = mss_admin_state_new(dialog);
    if (!state) return;
    // The focus set here holds because WM_INITDIALOG is answered with 0; a nonzero answer would
    // let Windows choose the control.
    SetFocus(GetDlgItem(dialog, IDOK));
    const HCURSOR previous = mss_wait_cursor();
    mss_fill_grantee_list(state);
    mss_set_boxes(dialog, MSS_CMD_CREATE_TABLE, MSS_CMD_CREATE_RULE, BST_INDETERMINATE);
    host_dialog_init(dialog);
    SetCursor(previous);
}

// One grantee has its privileges read; none, or a second added to one, resets the boxes and drops
// pending edits. Going from two to three keeps boxes and edits as they are.
void grantees_changed(HWND dialog, AdminDialogState* state) {
    const int n = mss_chosen_grantee_count(dialog);
    if (n == 1) {
        mss_show_command_privileges(state, 0);
    } else if (n == 0 || (n == 2 && state->grantee_count == 1)) {
        if (n == 2) std::memcpy(state->privileges, kBlankPrivileges, sizeof state->privileges);
        state->changed = 0;
        mss_set_boxes(dialog, MSS_CMD_CREATE_TABLE, MSS_CMD_CREATE_RULE, BST_INDETERMINATE);
    }
    state->grantee_count = static_cast<uint16_t>(n);
    // Emptied so that the next single choice is read again: after A, then A and B, then A alone, a
    // kept text would make the show return early.
    state->grantee_text[0] = '\0';
}

void box_clicked(HWND dialog, AdminDialogState* state, int id) {
    const int n = mss_chosen_grantee_count(dialog);
    // With nobody chosen the click neither moves the box nor marks a change.
    if (n == 0) return;
    state->changed = 1;
    const int old_state = static_cast<int>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
    SendDlgItemMessage(dialog, id, BM_SETCHECK, static_cast<WPARAM>(mss_next_box_state(old_state, n)), 0);
}

int16_t commands_command(HWND dialog, WPARAM id, LPARAM lparam) {
    AdminDialogState* state = drv_dialog_state_find(dialog);
    if (!state) return 0;
    // The 16-bit message layout: wparam is the control id alone and the notification sits in the
    // high word of lparam.
    const WORD notification = HIWORD(lparam);
    if (id >= MSS_CMD_CREATE_TABLE && id <= MSS_CMD_CREATE_RULE) {
        if (notification == BN_CLICKED) box_clicked(dialog, state, static_cast<int>(id));
        return 1;
    }
    switch (id) {
        case MSS_SEC_GRANTEES:
            if (notification == LBN_SELCHANGE) grantees_changed(dialog, state);
            return 1;
        case MSS_CMD_UPDATE: mss_apply_command_privileges(state); return 1;
        case IDOK:
            // An earlier read's failure was shown already; only the apply's counts.
            state->context->return_code = 0;
            mss_apply_command_privileges(state);
            // A failed apply leaves the dialog open after its error box. The dialog ends with 1
            // for OK and 2 for Cancel.
            if (state->context->return_code == 0) EndDialog(dialog, 1);
            return 1;
        // Drops edits not yet sent; what the update button sent before is not taken back.
        case IDCANCEL: EndDialog(dialog, 2); return 1;
        default: return 0;
    }
}

}  // namespace

int16_t MSS_COMMANDBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    switch (message) {
        case WM_INITDIALOG: init_commands(window); return 0;
        case WM_COMMAND: return commands_command(window, wparam, lparam);
        // The last message a window gets, so the state outlives every command, whichever way the
        // dialog was closed.
        case WM_NCDESTROY: drv_dialog_state_free(window); return 0;
        default: return 0;
    }
}
