// Table Security (dialog 1102): the privileges of one user on a table as
// systabauth and syscolauth hold them, and the REVOKE and GRANT statements
// that make one or several users' privileges what the boxes show.  A box in
// the third state leaves that privilege as it is.  The dialog commits when
// it opens and at Done, and rolls back at Cancel.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/commands.h"
#include "db/common/drv_entry.h"
#include "db/common/drv_list_box.h"
#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/informix/inf_admin.h"
#include "db/informix/inf_catalog.h"
#include "db/informix/inf_driver.h"
#include "db/informix/inf_types.h"

namespace {

// The markers take, in order, the grantor, the grantee, the table's name and its owner.
// inf_load_table_privileges passes the owner as grantor too, so a privilege that someone else
// granted the user does not show in the boxes.
constexpr char kTablePrivileges[] =
    " select tabauth , tabid from 'informix' . systabauth where grantor = ? and grantee = ? and tabid = ( select "
    "tabid from 'informix' . systables where 'informix' . systables . tabname = ? and 'informix' . systables . owner "
    "= ? )";
constexpr char kColumnPrivileges[] =
    " select colno , colauth from 'informix' . syscolauth where 'informix' . syscolauth . tabid = ?";
constexpr char kColumnName[] =
    " select colname from 'informix' . syscolumns where 'informix' . syscolumns . tabid = ? and 'informix' . "
    "syscolumns . colno = ?";

// The six single privileges, in box order, with the tabauth character of each.
struct SinglePrivilege {
    int box;
    int tabauth_index;
};
// run_revokes reads the state of entry i from boxes[i + 1], so the entries must keep the order of
// the control ids that follow INF_ID_ALL. Each box id is also the id of the string that names the
// privilege in the SQL.
constexpr SinglePrivilege kSingles[] = {{1009, 6}, {1010, 4}, {1011, 5}, {1012, 3}, {1013, 0}, {INF_ID_UPDATE, 1}};
// A '*' at this place in tabauth says that privileges are held by column, and show_granted then
// reads syscolauth.
constexpr int kColumnGrantIndex = 2;

UINT box_state(HWND dialog, int box) { return IsDlgButtonChecked(dialog, box); }
void set_box(HWND dialog, int box, UINT state) { CheckDlgButton(dialog, box, state); }
void set_singles(HWND dialog, UINT state) {
    for (const SinglePrivilege& p : kSingles) set_box(dialog, p.box, state);
}
void set_all_boxes(HWND dialog, UINT state) {
    set_box(dialog, INF_ID_ALL, state);
    set_singles(dialog, state);
}

void enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }

void select_all_columns(HWND dialog, bool on) {
    SendDlgItemMessage(dialog, INF_ID_COLUMN_LIST, LB_SETSEL, on, MAKELONG(-1, 0));
}
// Disabling is not enough: gather_target reads the selected columns even from a disabled list, and
// a selection left behind would add a column list to a later GRANT.
void close_column_list(HWND dialog) {
    select_all_columns(dialog, false);
    enable(dialog, INF_ID_COLUMN_LIST, false);
}

int selected_users(HWND dialog) { return drv_list_box_selected_count(dialog, INF_ID_USER_LIST); }

std::string text_of(UINT id) {
    char text[MESSAGE_SIZE] = "";
    drv_load_string(id, text, sizeof text);
    return text;
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : ", ") + part;
    return out;
}

// The text travels as a 32-bit pointer. The call returns after the list box has handled the
// message, so a caller may pass the c_str() of a temporary.
void add_line(HWND dialog, int id, const char* text) {
    SendDlgItemMessage(dialog, id, LB_ADDSTRING, 0, static_cast<LPARAM>(u32_from_ptr(text)));
}

// A table of another owner is listed as owner "." name.
std::string table_line(const DriverContext* ctx, const TableEntry* table) {
    const char* owner = table->owner ? table->owner : "";
    // strnlen bounds the read, because a name that fills the array has no terminator.
    const std::string name(table->name, strnlen(table->name, sizeof table->name));
    if (ctx->user_id && std::strcmp(owner, ctx->user_id) == 0) return name;
    return std::string(owner) + "." + name;
}

void list_tables(HWND dialog, InfDialogState* state) {
    DriverContext* ctx = state->ctx;
    drv_send_own(ctx, QS_INF_ROUT, CMD_LIST_TABLES);
    if (ctx->return_code != 0) return inf_show_error(state);
    state->tables = ptr_from_u32<HostList>(ctx->result);
    // The list now belongs to the dialog state, and the result is cleared so that it no longer
    // points to it.
    ctx->result = 0;
    for (HostListNode* node = state->tables ? state->tables->head : nullptr; node; node = node->next)
        add_line(dialog, INF_ID_TABLE_LIST, table_line(ctx, static_cast<TableEntry*>(node->item)).c_str());
    // LB_SETCURSEL sends no LBN_SELCHANGE, so nothing is loaded here. The first user picked makes
    // inf_select_user_and_table read this selection.
    SendDlgItemMessage(dialog, INF_ID_TABLE_LIST, LB_SETCURSEL, 0, 0);
}

// The focus is on Done.
bool init_security(HWND dialog, LPARAM) {
    InfDialogState* state = inf_dialog_state_start(inf_dialog_context(), dialog);
    if (!state) return true;
    // Ends whatever transaction was open, so that the rollback at Cancel reaches back no further
    // than the opening of the dialog.
    inf_commit(state->ctx);
    InfWaitCursor wait;
    list_tables(dialog, state);
    inf_fill_user_list(state, dialog, true);
    SetFocus(GetDlgItem(dialog, IDOK));
    set_all_boxes(dialog, INF_BOX_NO_CHANGE);
    host_dialog_init(dialog);
    // False tells the dialog manager to leave the focus where SetFocus put it.
    return false;
}

TableEntry* find_table(const InfDialogState* state, const char* text) {
    for (HostListNode* node = state->tables ? state->tables->head : nullptr; node; node = node->next) {
        auto* entry = static_cast<TableEntry*>(node->item);
        if (inf_table_matches_text(state, text, entry) == 0) return entry;
    }
    return nullptr;
}

// The list is kept in the table's entry, and the caller asks for it when the entry has none. After
// a failure columns stays null, so choosing the table again later makes another attempt.
void read_columns(InfDialogState* state, TableEntry* table) {
    DriverContext* ctx = state->ctx;
    InfWaitCursor wait;
    drv_send_own(ctx, QS_INF_ROUT, CMD_LIST_COLUMNS, table, table->name);
    if (ctx->return_code != 0) return inf_show_error(state);
    table->columns = ptr_from_u32<HostList>(ctx->result);
    ctx->result = 0;
}

void refill_columns(HWND dialog, const TableEntry* table) {
    SendDlgItemMessage(dialog, INF_ID_COLUMN_LIST, LB_RESETCONTENT, 0, 0);
    for (HostListNode* node = table && table->columns ? table->columns->head : nullptr; node; node = node->next)
        add_line(dialog, INF_ID_COLUMN_LIST, static_cast<const ColumnEntry*>(node->item)->name);
}

// ---- privileges read ----

void show_owner_privileges(HWND dialog) {
    // The owner's rights are shown without a catalog read. privileges_found is 0 at this point, so
    // applying a change for the owner sends no REVOKE.
    set_box(dialog, INF_ID_ALL, INF_BOX_SET);
    set_singles(dialog, INF_BOX_CLEAR);
    close_column_list(dialog);
}

// The columns whose syscolauth row grants update are selected.
void select_update_columns(InfDialogState* state, int32_t table_id) {
    const HWND dialog = state->window;
    int16_t column_number = 0;
    char column_auth[4] = "";
    InfHostVariables input, output;
    input.long_in(&table_id);
    output.short_out(&column_number);
    output.text_out(column_auth, sizeof column_auth);
    // The numbers are gathered first, and the names are looked up once the reading of cauthcursor
    // has ended.
    std::vector<int16_t> updatable;
    inf_read_cursor({"cauthcursor", kColumnPrivileges}, &input, output, [&] {
        if (column_auth[1] == 'u' || column_auth[1] == 'U') updatable.push_back(column_number);
        return true;
    });
    for (int16_t number : updatable) {
        // Checked before each lookup, so it catches a failure of the privilege cursor on the first
        // pass and one of the previous name lookup on later passes.
        if (esql_sqlca.sqlcode < 0) break;
        char name[CATALOG_NAME_SIZE] = "";
        InfHostVariables column_input, column_output;
        column_input.long_in(&table_id);
        column_input.short_in(&number);
        column_output.text_out(name, sizeof name);
        // The callback answers false to stop after one row, which is enough for a single column
        // number. A column without a row is passed over.
        if (inf_read_cursor({"colcursor", kColumnName}, &column_input, column_output, [] { return false; }) == 0)
            continue;
        const std::string text(inf_fetched_text(name));
        const LRESULT index = SendDlgItemMessage(dialog, INF_ID_COLUMN_LIST, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                                 static_cast<LPARAM>(u32_from_ptr(text.c_str())));
        if (index >= 0) SendDlgItemMessage(dialog, INF_ID_COLUMN_LIST, LB_SETSEL, TRUE, MAKELONG(index, 0));
    }
}

// Turns tabauth into box states. With "su-idxa-" six singles are counted, so All is set and the
// singles are clear. With "s-*-----" the count is 1: box 1013 is set, and the '*' then sets the
// update box and has the columns selected.
void show_granted(InfDialogState* state, const char* tabauth, int32_t table_id) {
    const HWND dialog = state->window;
    int granted = 0;
    for (const SinglePrivilege& p : kSingles) granted += tabauth[p.tabauth_index] != '-';
    const bool all = granted == static_cast<int>(std::size(kSingles));
    set_box(dialog, INF_ID_ALL, all ? INF_BOX_SET : INF_BOX_CLEAR);
    for (const SinglePrivilege& p : kSingles)
        set_box(dialog, p.box, !all && tabauth[p.tabauth_index] != '-' ? INF_BOX_SET : INF_BOX_CLEAR);
    const bool by_column = tabauth[kColumnGrantIndex] == '*';
    // The list also opens for update on the whole table. It then has no selection, which run_grant
    // takes as a GRANT without a column list.
    enable(dialog, INF_ID_COLUMN_LIST, by_column || tabauth[1] != '-');
    select_all_columns(dialog, false);
    if (!by_column) return;
    if (!all) set_box(dialog, INF_ID_UPDATE, INF_BOX_SET);
    select_update_columns(state, table_id);
}

// ---- privileges applied ----

struct ApplyTarget {
    std::string table;                 // 'owner'.name
    std::vector<std::string> users;
    std::vector<std::string> columns;  // selected for UPDATE
};

// Returns false in every case, so that a check can show the message and give up in one statement.
bool refuse(const InfDialogState* state, UINT id, const std::string& name) {
    char text[MESSAGE_SIZE];
    wsprintf(text, text_of(id).c_str(), name.c_str());
    inf_dialog_message(state, text, MB_OK | MB_ICONERROR);
    return false;
}

// Every name the statements would carry is checked before the first runs.
bool gather_target(const InfDialogState* state, ApplyTarget& target) {
    const HWND dialog = state->window;
    const TableEntry* table = state->table;
    // Without a chosen table there is nothing to name in the statements, and the caller then runs
    // none.
    if (!table) return false;
    const std::string name(table->name, strnlen(table->name, sizeof table->name));
    if (!inf_append_qualified_name(target.table, table->owner ? table->owner : "", name.c_str()))
        return refuse(state, INF_STR_BAD_NAME, name);
    target.users = drv_list_box_selections(dialog, INF_ID_USER_LIST);
    for (const std::string& user : target.users)
        if (!inf_check_user_name(state, user)) return false;
    target.columns = drv_list_box_selections(dialog, INF_ID_COLUMN_LIST);
    // Column names go into the GRANT unquoted, so each must be a plain identifier.
    for (const std::string& column : target.columns)
        if (!inf_is_identifier(column.c_str())) return refuse(state, INF_STR_BAD_NAME, column);
    return true;
}

// No blanks are added between the pieces, so the string resources must bring their own.
bool revoke(InfDialogState* state, const std::string& privilege, const ApplyTarget& target, const std::string& user) {
    return inf_execute_privilege_text(state, text_of(INF_STR_REVOKE_PRIVILEGE) + privilege + text_of(INF_STR_ON) +
                                                 target.table + text_of(INF_STR_FROM) + user);
}

bool run_revokes(InfDialogState* state, const UINT* boxes, const ApplyTarget& target) {
    // All set or left unchanged means that nothing is taken away, whatever the single boxes show.
    if (boxes[0] != INF_BOX_CLEAR) return true;
    // For one user everything is revoked, and run_grant then gives back what is still set. If the
    // user held select and insert and insert was cleared, this is a REVOKE of all followed by a
    // GRANT of select. When no row was found there is nothing to revoke, and the statement is
    // skipped.
    if (target.users.size() == 1)
        return !state->privileges_found || revoke(state, text_of(INF_ID_ALL), target, target.users[0]);
    for (const std::string& user : target.users)
        for (std::size_t i = 0; i < std::size(kSingles); ++i) {
            const UINT box = boxes[i + 1];
            // Update that is to be granted is revoked first, because a GRANT adds to what is held:
            // columns granted earlier and no longer selected would otherwise stay updatable.
            const bool update_again = kSingles[i].box == INF_ID_UPDATE && box == INF_BOX_SET;
            if ((box == INF_BOX_CLEAR || update_again) && !revoke(state, text_of(kSingles[i].box), target, user))
                return false;
        }
    return true;
}

bool run_grant(InfDialogState* state, const UINT* boxes, const ApplyTarget& target) {
    std::vector<std::string> privileges;
    for (int box = INF_ID_ALL; box <= INF_ID_UPDATE; ++box)
        if (boxes[box - INF_ID_ALL] == INF_BOX_SET) privileges.push_back(text_of(static_cast<UINT>(box)));
    // Having nothing to grant counts as success, as when every box was cleared.
    if (privileges.empty()) return true;
    std::string sql = text_of(INF_STR_GRANT) + join(privileges);
    // INF_ID_UPDATE is the highest id in the loop, so a set update box puts its word last and the
    // column list follows directly on it. Columns c1 and c2 give " ( c1, c2 ) ".
    if (boxes[INF_ID_UPDATE - INF_ID_ALL] != INF_BOX_CLEAR && !target.columns.empty())
        sql += " ( " + join(target.columns) + " ) ";
    // One GRANT names all the users, while the revokes run user by user.
    sql += text_of(INF_STR_ON) + target.table + text_of(INF_STR_TO) + join(target.users);
    return inf_execute_privilege_text(state, sql);
}

// ---- the dialog's notifications ----

void boxes_unchanged(HWND dialog, InfDialogState* state) {
    set_all_boxes(dialog, INF_BOX_NO_CHANGE);
    // Clicks not yet applied are dropped together with the states that showed them.
    state->pending = 0;
    close_column_list(dialog);
}

void users_changed(HWND dialog, InfDialogState* state) {
    // state->selected_users holds the count from before this change until the last line. Going
    // from 1 to 2 drops the single user's boxes, while going from 2 to 3 keeps the clicks, which
    // apply to whoever is selected when they are applied.
    const int count = selected_users(dialog);
    if (count == 1) {
        if (state->selected_users == 0) enable(dialog, INF_ID_TABLE_LIST, true);
        inf_select_user_and_table(state, false);
    } else if (count == 0 || (count == 2 && state->selected_users == 1)) {
        boxes_unchanged(dialog, state);
        if (count == 0) enable(dialog, INF_ID_TABLE_LIST, false);
    }
    state->selected_users = static_cast<uint16_t>(count);
}

void table_changed(HWND dialog, InfDialogState* state) {
    const int count = selected_users(dialog);
    // With one user the changes still pending are applied to the old table inside this call,
    // before the state moves to the new one.
    if (count == 1) return inf_select_user_and_table(state, true);
    if (count < 2) return;
    // Must run while state->table is still the table the clicks were made for.
    inf_apply_privileges(state);
    // Otherwise the next click would mark the whole set as pending and carry the old table's
    // choices over to the new one.
    set_all_boxes(dialog, INF_BOX_NO_CHANGE);
    close_column_list(dialog);
    // The changes are applied already, hence false. With several users selected the privilege load
    // returns at once, so the boxes stay in the third state.
    inf_select_user_and_table(state, false);
}

// One user: a box goes 0, 1, 0.  Several: 2, 1, 0, 2, where 2 leaves the
// privilege as each user holds it.
void box_clicked(HWND dialog, InfDialogState* state, int box) {
    const int users = selected_users(dialog);
    if (users == 0) return;
    state->pending = 1;
    const UINT was = box_state(dialog, box);
    const UINT now = (users == 1 || was != INF_BOX_CLEAR) ? (was == INF_BOX_SET ? INF_BOX_CLEAR : INF_BOX_SET)
                                                           : INF_BOX_NO_CHANGE;
    if (box == INF_ID_ALL) {
        // These are the cases in which All becomes set. It then stands for the singles, so they
        // are cleared.
        if ((was == INF_BOX_CLEAR && users == 1) || was == INF_BOX_NO_CHANGE) {
            // Read before set_singles clears the box, or the column list would stay open.
            const bool update_was_set = box_state(dialog, INF_ID_UPDATE) == INF_BOX_SET;
            set_singles(dialog, INF_BOX_CLEAR);
            if (update_was_set) close_column_list(dialog);
        }
    } else {
        // All and a newly set single must not stand together. With several users this also opens
        // the way for run_revokes, which does nothing until All is clear.
        if (was == INF_BOX_NO_CHANGE || users == 1) set_box(dialog, INF_ID_ALL, INF_BOX_CLEAR);
        if (box == INF_ID_UPDATE && now == INF_BOX_SET) {
            enable(dialog, INF_ID_COLUMN_LIST, true);
            // Update starts out with every column selected, and the user then takes away those not
            // wanted.
            select_all_columns(dialog, true);
        } else if (box == INF_ID_UPDATE && now == INF_BOX_CLEAR) {
            close_column_list(dialog);
        }
    }
    set_box(dialog, box, now);
}

// A refused statement is shown and nothing is committed: the dialog stays,
// so that Cancel can still undo what ran before it.
void done(HWND dialog, InfDialogState* state) {
    DriverContext* ctx = state->ctx;
    // return_code is how a refused statement is noticed after the apply. One left from an earlier
    // command would keep the dialog open for no reason.
    ctx->return_code = 0;
    ctx->message[0] = '\0';
    inf_apply_privileges(state);
    if (ctx->return_code != 0) return;
    inf_commit(ctx);
    EndDialog(dialog, IDOK);
}

void cancel(HWND dialog, InfDialogState* state) {
    // Asks when there is something to lose: applied marks changes already sent to the server,
    // pending those still held in the controls. Any answer but OK keeps the dialog open.
    if ((state->applied || state->pending) &&
        inf_dialog_message(state, text_of(INF_STR_CONFIRM_UNDO).c_str(), MB_ICONQUESTION | MB_OKCANCEL) != IDOK)
        return;
    inf_rollback(state->ctx);
    EndDialog(dialog, IDCANCEL);
}

int16_t security_command(HWND dialog, InfDialogState* state, WPARAM id, LPARAM lparam) {
    // The notification code is in the high word of lparam and the control id in wparam, as 16-bit
    // Windows packs WM_COMMAND.
    const bool selection = HIWORD(lparam) == LBN_SELCHANGE;
    switch (id) {
        case INF_ID_USER_LIST:
            if (selection) users_changed(dialog, state);
            return 1;
        case INF_ID_TABLE_LIST:
            if (selection) table_changed(dialog, state);
            return 1;
        case INF_ID_COLUMN_LIST:
            // Selections made by the program through LB_SETSEL send no notification, so loading a
            // user's columns does not count as a change.
            if (selection) state->pending = 1;
            return 1;
        case IDOK: done(dialog, state); return 1;
        case IDCANCEL: cancel(dialog, state); return 1;
        default:
            // The boxes form one unbroken range of ids from All to update. Anything outside it is
            // reported as not handled.
            if (id < INF_ID_ALL || id > INF_ID_UPDATE || HIWORD(lparam) != BN_CLICKED) return 0;
            box_clicked(dialog, state, static_cast<int>(id));
            return 1;
    }
}

}  // namespace

// Undoes table_line and, like strcmp, answers 0 for a match. "ann.orders" is split at the first
// point into owner ann and table orders, while "orders" alone takes the connected user as owner.
int inf_table_matches_text(const InfDialogState* state, const char* text, const TableEntry* entry) {
    const char* point = std::strchr(text, '.');
    const std::string owner = point ? std::string(text, point) : std::string(drv_or_empty(state->ctx->user_id));
    const char* name = point ? point + 1 : text;
    const bool same = std::strcmp(owner.c_str(), entry->owner ? entry->owner : "") == 0 &&
                      std::strncmp(name, entry->name, sizeof entry->name) == 0;
    return same ? 0 : 1;
}

void inf_select_user_and_table(InfDialogState* state, bool apply_first) {
    const HWND dialog = state->window;
    const std::vector<std::string> users = drv_list_box_selections(dialog, INF_ID_USER_LIST);
    const std::string user = users.empty() ? std::string() : users.front();
    const std::string table = drv_list_box_selection(dialog, INF_ID_TABLE_LIST);
    const bool table_is_new = table != state->table_text;
    if (user != state->user || table_is_new) {
        // Comes before state->table is replaced below, because gather_target takes the table to
        // change from there.
        if (apply_first) inf_apply_privileges(state);
        drv_copy_bounded(state->user, sizeof state->user, user);
        drv_copy_bounded(state->table_text, sizeof state->table_text, table);
    }
    if (table_is_new) {
        state->table = table.empty() ? nullptr : find_table(state, table.c_str());
        if (state->table && !state->table->columns) read_columns(state, state->table);
    }
    const HWND columns = GetDlgItem(dialog, INF_ID_COLUMN_LIST);
    SendMessage(columns, WM_SETREDRAW, FALSE, 0);
    // The list needs the new table's columns before the privileges are loaded, since
    // select_update_columns looks the names up in it.
    if (table_is_new) refill_columns(dialog, state->table);
    inf_load_table_privileges(state, state->user, state->table);
    SendMessage(columns, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(columns, nullptr, TRUE);
}

void inf_load_table_privileges(InfDialogState* state, const char* user, TableEntry* table) {
    const HWND dialog = state->window;
    // The boxes can show what one user holds. For several they are left as they are.
    if (selected_users(dialog) != 1 || !table) return;
    DriverContext* ctx = state->ctx;
    // Reset before the return for the owner, so that a finding for the previous user cannot cause
    // a REVOKE.
    state->privileges_found = 0;
    const char* owner = table->owner ? table->owner : "";
    if (std::strcmp(owner, user) == 0) return show_owner_privileges(dialog);
    const std::string name(table->name, strnlen(table->name, sizeof table->name));
    char tabauth[9] = "";
    int32_t table_id = 0;
    InfHostVariables input, output;
    // The order of these four calls must match the markers in kTablePrivileges.
    input.text_in(owner);
    input.text_in(user);
    input.text_in(name.c_str());
    input.text_in(owner);
    output.text_out(tabauth, sizeof tabauth);
    output.long_out(&table_id);
    const int rows = inf_read_cursor({"authcursor", kTablePrivileges}, &input, output, [] { return false; });
    if (rows > 0) {
        state->privileges_found = 1;
        show_granted(state, tabauth, table_id);
    } else {
        // No row: the user holds nothing on the table.
        set_all_boxes(dialog, INF_BOX_CLEAR);
        close_column_list(dialog);
    }
    inf_end_catalog_read(ctx);
    if (ctx->return_code != 0) inf_show_error(state);
}

void inf_apply_privileges(InfDialogState* state) {
    const HWND dialog = state->window;
    if (!state->pending) return;
    // Cleared before the work starts, so a second call without a new click does nothing, even if
    // this one fails.
    state->pending = 0;
    if (selected_users(dialog) == 0) return;
    // Set before any statement runs, so that Cancel asks for confirmation even when the apply
    // stops halfway.
    state->applied = 1;
    InfWaitCursor wait;
    // Index 0 holds All and the last index update, the layout that run_revokes and run_grant count
    // on.
    UINT boxes[INF_ID_UPDATE - INF_ID_ALL + 1];
    for (int box = INF_ID_ALL; box <= INF_ID_UPDATE; ++box) boxes[box - INF_ID_ALL] = box_state(dialog, box);
    ApplyTarget target;
    if (!gather_target(state, target)) return;
    // The GRANT must come after the revokes, which would otherwise take back what it gave. It is
    // skipped when one of them fails.
    if (run_revokes(state, boxes, target)) run_grant(state, boxes, target);
}

int16_t INF_SECURITYBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    return inf_dialog_procedure<init_security, security_command>(window, message, wparam, lparam);
}
