// The Table Security dialog (1102) and its Column Security (1112): what
// one grantee holds on a table, directly, through its group and through
// public, as sp_helprotect reports it; the boxes and the column choices
// edited; the differences sent as GRANT and REVOKE, under setuser of the
// table's owner when dbo edits another owner's table.
#include <cstring>

#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/drv_entry.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/dblib/common/dblib_column_privileges.h"
#include "db/mssql/mss_catalog_text.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_driver.h"
#include "db/mssql/mss_names.h"
#include "db/mssql/mss_security.h"

namespace {

// Shows what one grantee holds on one table, lets the boxes and column rows be edited, and turns
// the differences into GRANT and REVOKE statements. A selection in either list leads to
// mss_show_table_privileges, which finds the table, builds its column rows and has the server's
// report settled into marks. Those marks are kept twice, as read and as edited, in the
// AdminDialogState that both dialogs share. Clicks and the column dialog change the edited side
// and set the changed flag. mss_apply_table_privileges then compares the two sides, so it must run
// before a new selection replaces the current table and its rows.
constexpr int kNameBind = static_cast<int>(DRV_ADMIN_NAME_SIZE);
// The four slots stand for Delete, Insert, Select and Update, in the order of the box ids 361 to
// 364, so slot i belongs to box MSS_SEC_DELETE + i. Blank means that nothing has been read.
constexpr char kBlankPrivileges[4] = {' ', ' ', ' ', ' '};

// The length is bounded by the array, so a name that fills it without a terminating zero is still
// read correctly.
std::string table_name(const TableEntry* table) {
    return std::string(table->name, strnlen(table->name, sizeof table->name));
}
std::string table_owner(const TableEntry* table) {
    const char* owner = table->owner;
    return drv_or_empty(owner);
}

// owner.table as the statements name it.
std::string qualified_name(const TableEntry* table) {
    // Owner and table are bracketed separately, which keeps the dot between them a separator and
    // not part of one name.
    return mss_bracketed_name(table_owner(table)) + "." + mss_bracketed_name(table_name(table));
}

// The table list's line: the bare name for the connected user's tables.
std::string table_list_text(DriverContext* ctx, const TableEntry* table) {
    // For the connected user anna, her own table shows as "orders" and bob's as "bob.orders".
    // mss_compare_table_text reads the line back by the same rule, so the two must change
    // together.
    const std::string owner = table_owner(table);
    return owner == drv_or_empty(ctx->user_id) ? table_name(table) : owner + "." + table_name(table);
}

void enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }
int box_state(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0)); }
// This relies on the four box ids being consecutive. A gray Delete or Insert box yields neither a
// grant nor a revoke in table_statements, so it means "leave as it is".
void gray_boxes(HWND dialog) { mss_set_boxes(dialog, MSS_SEC_DELETE, MSS_SEC_UPDATE, BST_INDETERMINATE); }

std::string chosen_table(HWND dialog) { return mss_selected_item(dialog, MSS_SEC_TABLES); }

void send_own(DriverContext* ctx, uint16_t command, TableEntry* table, char* text) {
    drv_send_own(ctx, QS_MSS_ROUT, command, table, text);
}

// The column list is read once per table and kept on its entry.
void read_columns(DriverContext* ctx, TableEntry* table, std::string text) {
    // The text is taken by value because the command wants a writable buffer. If the command
    // fails, columns stays null and a later choice of this table asks again.
    if (table->columns) return;
    send_own(ctx, CMD_LIST_COLUMNS, table, text.data());
    if (ctx->return_code == 0) table->columns = ptr_from_u32<HostList>(ctx->result);
    ctx->result = 0;
}

// Replaces the rows with one for each column of the current table, with blank marks; without a
// table or its columns the new list is empty. It must run after read_columns and before the
// privileges are read, because the report is written into these rows. If memory runs out, the rows
// built so far stay.
void new_column_rows(AdminDialogState* state) {
    std::memcpy(state->privileges, kBlankPrivileges, sizeof state->privileges);
    drv_dialog_state_clear_privileges(state);
    DriverContext* ctx = state->context;
    HostList* columns = state->current_table ? state->current_table->columns : nullptr;
    state->column_rows = host_list_create(ctx->pool, 0);
    if (!state->column_rows) return;
    for (HostListNode* node = columns ? columns->head : nullptr; node; node = node->next) {
        auto* row = static_cast<ColumnPrivilegeRow*>(host_mem_alloc(ctx->pool, sizeof(ColumnPrivilegeRow), 0));
        if (!row) return;
        // The fill covers the whole row, its column pointer included, so the pointer is set
        // afterwards.
        std::memset(row, DRV_PRIVILEGE_NONE, sizeof *row);
        row->column = static_cast<ColumnEntry*>(node->item);
        // A row that could not be appended belongs to no list and would leak if it were not freed
        // here.
        if (!drv_list_append(state->column_rows, row)) return host_mem_free(ctx->pool, row);
    }
}

template <typename Visit>
void for_each_row(AdminDialogState* state, Visit visit) {
    for (HostListNode* node = state->column_rows ? state->column_rows->head : nullptr; node; node = node->next)
        visit(*static_cast<ColumnPrivilegeRow*>(node->item));
}

// After a result set: the columns' marks settle as the table's do, and
// Select and Update show granted when some column is.
void settle_columns(AdminDialogState* state, MssPrivilegeMarks& marks, const MssGrantee& grantee) {
    // The lambda settles one privilege of one column. If the group has no mark, public is granted
    // and the user's own mark is revoked, the group takes public's grant, but the user's own mark
    // wins and now becomes revoked. Setting before to the same value makes the column start out
    // unedited. The shown mark is only ever raised to granted, so one granted column is enough and
    // later columns cannot lower it.
    const bool is_public = grantee.name == "public";
    const auto settle = [&](char& group, char everyone, char direct, char& now, char& before, char& shown) {
        if (is_public || group == DRV_PRIVILEGE_NONE) group = everyone;
        now = grantee.user && direct != DRV_PRIVILEGE_NONE ? direct : group;
        before = now;
        if (now == DRV_PRIVILEGE_GRANTED) shown = DRV_PRIVILEGE_GRANTED;
    };
    for_each_row(state, [&](ColumnPrivilegeRow& row) {
        settle(row.select_group, row.select_public, row.select_direct, row.select_now, row.select_before,
               marks.result[2]);
        settle(row.update_group, row.update_public, row.update_direct, row.update_now, row.update_before,
               marks.result[3]);
    });
}

// One row of sp_helprotect: type, action, grantee and column.
struct ProtectRow {
    // One set of buffers serves the whole query: each fetched row overwrites the last, so take_row
    // has to use the values before the next row arrives.
    char type[kNameBind];
    char action[kNameBind];
    char grantee[kNameBind];
    char column[kNameBind];
};

// Files one reported row under the source it comes from and drops rows about other grantees. For
// user anna in group sales, a row for anna goes to direct, one for sales to group and one for
// public to everyone. When a group itself is chosen there is no user, so its own rows land in
// group.
void take_row(AdminDialogState* state, MssPrivilegeMarks& marks, const MssGrantee& grantee, const ProtectRow& row) {
    const UserRecord* user = grantee.user;
    const bool is_public = std::strcmp(row.grantee, "public") == 0;
    if (row.grantee != grantee.name && !(user && std::strcmp(row.grantee, user->group_name) == 0) && !is_public)
        return;
    char* target = user && drv_equal_ignoring_case(row.grantee, user->user_name) ? marks.direct
                   : is_public                                                   ? marks.everyone
                                                                                 : marks.group;
    // Whatever is not a Grant counts as a revoke.
    const char mark = drv_equal_ignoring_case(row.type, "Grant") ? DRV_PRIVILEGE_GRANTED : DRV_PRIVILEGE_REVOKED;
    // Delete and Insert apply to the whole table and go straight into slots 0 and 1. Select and
    // Update can be held column by column, so they go to the column rows; other actions are
    // ignored.
    if (drv_equal_ignoring_case(row.action, "Delete")) target[0] = mark;
    else if (drv_equal_ignoring_case(row.action, "Insert")) target[1] = mark;
    else if (drv_equal_ignoring_case(row.action, "Select") || drv_equal_ignoring_case(row.action, "Update"))
        drv_column_privileges_apply(state, row.action, row.type, row.column, row.grantee, user);
}

// What sp_helprotect reports for the table, settled into shown marks.
bool query_privileges(AdminDialogState* state, const MssGrantee& grantee, const TableEntry* table, char* shown) {
    // The callbacks capture the row buffer and the marks by reference, so both must outlive the
    // query. On failure the function returns before the copies, and state->privileges keeps the
    // blanks that new_column_rows put there.
    DriverContext* ctx = state->context;
    MssPrivilegeMarks marks;
    ProtectRow row{};
    std::string sql = "sp_helprotect \"";
    mss_append_argument(sql, table_owner(table) + "." + table_name(table));
    sql += '"';
    MssCatalogReader reader;
    reader.bind = [&row](DBPROC dbproc) {
        // NTBSTRINGBIND ends the text with a zero and strips trailing blanks, which the plain
        // string comparisons in take_row depend on.
        return dbbind(dbproc, 1, NTBSTRINGBIND, kNameBind, row.type) == SUCCEED &&
               dbbind(dbproc, 2, NTBSTRINGBIND, kNameBind, row.action) == SUCCEED &&
               dbbind(dbproc, 3, NTBSTRINGBIND, kNameBind, row.grantee) == SUCCEED &&
               dbbind(dbproc, 4, NTBSTRINGBIND, kNameBind, row.column) == SUCCEED;
    };
    reader.row = [&] { take_row(state, marks, grantee, row); };
    reader.result_end = [&] {
        // The count of 2 covers Delete and Insert. Slots 2 and 3 are filled by settle_columns from
        // the column marks.
        mss_settle_privileges(marks, 2, grantee);
        settle_columns(state, marks, grantee);
    };
    if (!mss_catalog_query(ctx, sql, reader)) return false;
    // The copy in the state is the baseline that table_statements later compares the boxes with;
    // the caller's copy sets the boxes.
    std::memcpy(state->privileges, marks.result, sizeof state->privileges);
    std::memcpy(shown, marks.result, sizeof marks.result);
    return true;
}

// The Select or Update statements: a column list only where the columns
// differ, none where every column is alike.
void column_statements(AdminDialogState* state, const std::vector<MssGrantee>& grantees, const std::string& on,
                       const char* kind, const char* word, std::vector<std::string>& statements) {
    // Nothing is sent for a kind whose columns were not edited. With column a granted and b
    // revoked, a REVOKE naming b is followed by a GRANT naming a. With all columns granted only a
    // GRANT without a list is sent, and with all revoked only a REVOKE without one.
    if (!drv_column_privileges_changed(state, kind)) return;
    const int16_t update = std::strcmp(kind, "update") == 0;
    const bool all_granted = drv_column_privileges_all_granted(state, update);
    const bool all_revoked = drv_column_privileges_all_revoked(state, update);
    const auto add = [&](const char* verb, const char* preposition, bool with_list, bool grant) {
        // Every chosen grantee gets a statement of its own, built from the same rows.
        for (const MssGrantee& g : grantees) {
            std::string sql = std::string(verb) + word + on;
            if (with_list) {
                sql += '(';
                (grant ? drv_column_privileges_grant_list : drv_column_privileges_revoke_list)(state, sql, kind,
                                                                                               mss_bracketed_name);
            }
            statements.push_back(sql + preposition + mss_bracketed_name(g.name));
        }
    };
    if (!all_granted) add("REVOKE ", " FROM ", !all_revoked, false);
    if (!all_revoked) add("GRANT ", " TO ", !all_granted, true);
}

// DELETE and INSERT: granted where the box is checked and the grantee had
// no grant, revoked where it is unchecked and the grantee had one.
void table_statements(AdminDialogState* state, const std::vector<MssGrantee>& grantees, const std::string& on,
                      std::vector<std::string>& statements) {
    const HWND dialog = state->window;
    bool grant[2];
    bool revoke[2];
    for (int i = 0; i < 2; ++i) {
        // Boxes 361 and 362 line up with slots 0 and 1 of the baseline. An indeterminate box
        // matches neither test below, so that privilege is left alone.
        const int box = box_state(dialog, MSS_SEC_DELETE + i);
        const char held = state->privileges[i];
        grant[i] = held != DRV_PRIVILEGE_GRANTED && box == BST_CHECKED;
        revoke[i] = held == DRV_PRIVILEGE_GRANTED && box == BST_UNCHECKED;
    }
    const auto items = [](const bool* chosen) {
        // With both chosen this gives "DELETE , INSERT ". The trailing blank matters, because the
        // ON clause is appended directly after it.
        return std::string(chosen[0] ? "DELETE " : "") + (chosen[0] && chosen[1] ? ", " : "") +
               (chosen[1] ? "INSERT " : "");
    };
    if (grant[0] || grant[1])
        for (const MssGrantee& g : grantees)
            statements.push_back("GRANT " + items(grant) + on + "TO " + mss_bracketed_name(g.name));
    if (revoke[0] || revoke[1])
        for (const MssGrantee& g : grantees)
            statements.push_back("REVOKE " + items(revoke) + on + "FROM " + mss_bracketed_name(g.name));
}

}  // namespace

int16_t mss_compare_table_text(AdminDialogState* state, const char* text, const TableEntry* table) {
    // Zero means a match, as with strcmp. "bob.orders" splits at the first dot into owner bob and
    // name orders, while a bare "orders" is taken as the connected user's table.
    const std::string line = drv_or_empty(text);
    const std::size_t dot = line.find('.');
    const std::string owner = dot == std::string::npos ? drv_or_empty(state->context->user_id) : line.substr(0, dot);
    const std::string name = dot == std::string::npos ? line : line.substr(dot + 1);
    return owner == table_owner(table) && name == table_name(table) ? 0 : 1;
}

int16_t mss_column_privileges_any_granted(AdminDialogState* state) {
    // A nonzero column_mode looks at the Update marks, zero at the Select marks. The answer sets
    // the parent's box after the column dialog closes.
    bool any = false;
    for_each_row(state, [&](const ColumnPrivilegeRow& row) {
        any = any || (state->column_mode ? row.update_now : row.select_now) == DRV_PRIVILEGE_GRANTED;
    });
    return any;
}

// Unlike new_column_rows, this keeps the rows and blanks their marks. It serves the step from one
// grantee to two, where the marks read for the first cannot stand for both.
void mss_reset_column_privileges(AdminDialogState* state) {
    for_each_row(state, [](ColumnPrivilegeRow& row) {
        // The pointer is saved first because the fill wipes the whole row.
        ColumnEntry* column = row.column;
        std::memset(&row, DRV_PRIVILEGE_NONE, sizeof row);
        row.column = column;
    });
    std::memcpy(state->privileges, kBlankPrivileges, sizeof state->privileges);
}

void mss_read_table_privileges(AdminDialogState* state, const char* grantee_text, TableEntry* table) {
    const HWND dialog = state->window;
    // Marks can be shown for a single grantee only. With several chosen, the boxes and rows stay
    // as the caller left them.
    if (mss_chosen_grantee_count(dialog) != 1 || !table) return;
    DriverContext* ctx = state->context;
    const MssGrantee grantee = mss_grantee_of(state, drv_or_empty(grantee_text));
    // Cleared so that the error box below cannot show the text of an earlier failure.
    ctx->return_code = 0;
    ctx->message[0] = '\0';
    char shown[4] = {' ', ' ', ' ', ' '};
    // An owner holds everything on its own table: nothing to ask.
    if (grantee.user && table_owner(table) == grantee.name) {
        std::memset(shown, DRV_PRIVILEGE_GRANTED, sizeof shown);
        drv_column_privileges_set_all(state, MSS_SEC_SELECT, 1);
        drv_column_privileges_set_all(state, MSS_SEC_UPDATE, 1);
        // Held as read too, so that an edit undone grants the owner nothing.
        std::memset(state->privileges, DRV_PRIVILEGE_GRANTED, sizeof state->privileges);
        HostList* rows = state->column_rows;
        for (void* item = rows ? host_list_first(rows) : nullptr; item; item = host_list_next(rows)) {
            auto* row = static_cast<ColumnPrivilegeRow*>(item);
            // With before equal to now, the owner's columns count as unedited although they were
            // set here and not read from the server.
            row->select_before = row->select_now;
            row->update_before = row->update_now;
        }
    } else if (!query_privileges(state, grantee, table, shown)) {
        return mss_admin_error_box(dialog, ctx->message);
    }
    // The comparison gives 1 or 0, which are BST_CHECKED and BST_UNCHECKED, so a finished read
    // leaves no box gray. Revoked and blank both show as unchecked.
    for (int i = 0; i < 4; ++i)
        SendDlgItemMessage(dialog, MSS_SEC_DELETE + i, BM_SETCHECK, shown[i] == DRV_PRIVILEGE_GRANTED, 0);
}

void mss_show_table_privileges(AdminDialogState* state, int16_t apply_first) {
    const HWND dialog = state->window;
    const std::vector<std::string> chosen = mss_chosen_grantees(dialog);
    // With several grantees chosen, the first one stands for the selection when it is compared
    // with the remembered text.
    const std::string grantee = chosen.empty() ? std::string() : chosen.front();
    const std::string table = chosen_table(dialog);
    if (table.empty()) {
        enable(dialog, MSS_SEC_UPDATE_COLUMNS, false);
        enable(dialog, MSS_SEC_SELECT_COLUMNS, false);
        // Forgetting the table makes the next choice count as a change, even if it is the same
        // table.
        state->table_text[0] = '\0';
        return;
    }
    enable(dialog, MSS_SEC_UPDATE_COLUMNS, true);
    enable(dialog, MSS_SEC_SELECT_COLUMNS, true);
    const bool table_changed = table != state->table_text;
    const bool grantee_changed = grantee != state->grantee_text;
    // A repeated selection of the same pair stops here, so edits in progress are not overwritten
    // by a new read.
    if (!table_changed && !grantee_changed) return;

    const HCURSOR previous = mss_wait_cursor();
    // The apply takes its table and rows from the state, so it has to come before current_table
    // and the rows are replaced below.
    if (apply_first) mss_apply_table_privileges(state);
    drv_copy_bounded(state->table_text, sizeof state->table_text, table);
    drv_copy_bounded(state->grantee_text, sizeof state->grantee_text, grantee);
    DriverContext* ctx = state->context;
    // The entry is looked up only when the table changed; a change of grantee alone keeps it and
    // its columns. If no entry matches, current_table stays null, the rows come out empty and
    // nothing is read.
    if (table_changed) {
        state->current_table = nullptr;
        for (HostListNode* node = state->tables ? state->tables->head : nullptr; node && !state->current_table;
             node = node->next)
            if (mss_compare_table_text(state, table.c_str(), static_cast<TableEntry*>(node->item)) == 0)
                state->current_table = static_cast<TableEntry*>(node->item);
        if (state->current_table) read_columns(ctx, state->current_table, table);
    }
    new_column_rows(state);
    mss_read_table_privileges(state, grantee.c_str(), state->current_table);
    SetCursor(previous);
}

void mss_apply_table_privileges(AdminDialogState* state) {
    if (!state->changed) return;
    state->changed = 0;
    const HWND dialog = state->window;
    std::vector<MssGrantee> grantees;
    for (const std::string& text : mss_chosen_grantees(dialog)) grantees.push_back(mss_grantee_of(state, text));
    const TableEntry* table = state->current_table;
    if (grantees.empty() || !table) return;
    DriverContext* ctx = state->context;
    const HCURSOR previous = mss_wait_cursor();

    const std::string on = "ON " + qualified_name(table) + " ";
    std::vector<std::string> statements;
    // The order matters when something fails: mss_admin_send stops at the first failing statement,
    // so Select and Update statements are not sent after a failed Delete or Insert.
    table_statements(state, grantees, on, statements);
    column_statements(state, grantees, on, "select", "SELECT ", statements);
    column_statements(state, grantees, on, "update", "UPDATE ", statements);
    // Leaving here avoids switching users on the server when there is nothing to send.
    if (statements.empty()) {
        SetCursor(previous);
        return;
    }

    const std::string user_id = drv_or_empty(ctx->user_id);
    // When dbo edits bob.orders, the batch is setuser "bob", the statements, then a bare setuser.
    // Tables that dbo owns, and connections under another user, need no switch.
    const bool as_owner = user_id == "dbo" && table_owner(table) != user_id;
    bool ran_setuser = false;
    if (as_owner) {
        std::string sql = "setuser \"";
        mss_append_argument(sql, table_owner(table));
        ran_setuser = mss_admin_exec(ctx, sql + '"');
    }
    // If the switch to the owner failed, the statements are held back, since they would run as
    // dbo. The error is reported below.
    if (!as_owner || ran_setuser) mss_admin_send(ctx, statements);
    if (ran_setuser) {
        // mss_admin_exec clears return_code, so switching back would hide a failed statement. The
        // first error is kept and restored; without one, a failure of the switch back stands and
        // is reported.
        const DrvKeptError kept = drv_keep_error(ctx);
        mss_admin_exec(ctx, "setuser");
        if (kept.return_code != 0) drv_restore_error(ctx, kept);
    }
    if (ctx->return_code != 0) mss_admin_error_box(dialog, ctx->message);
    SetCursor(previous);
}

namespace {

void init_security(HWND dialog) {
    AdminDialogState* state = mss_admin_state_new(dialog);
    if (!state) return;
    DriverContext* ctx = state->context;
    SetFocus(GetDlgItem(dialog, IDOK));
    const HCURSOR previous = mss_wait_cursor();
    send_own(ctx, CMD_LIST_TABLES, nullptr, nullptr);
    auto* listed = ptr_from_u32<HostList>(ctx->result);
    // A list cut short by a failure still comes back: it is given back unshown.
    if (ctx->return_code != 0 && listed) host_free_catalog_list(ctx->pool, listed);
    if (ctx->return_code == 0) {
        // The state keeps the whole list, system tables included, because
        // mss_show_table_privileges searches it later. Only the other tables get a line.
        state->tables = listed;
        for (HostListNode* node = state->tables ? state->tables->head : nullptr; node; node = node->next) {
            const auto* table = static_cast<const TableEntry*>(node->item);
            if (table->is_system) continue;
            const std::string line = table_list_text(ctx, table);
            SendDlgItemMessage(dialog, MSS_SEC_TABLES, LB_ADDSTRING, 0, static_cast<LPARAM>(u32_from_ptr(line.c_str())));
        }
    }
    ctx->result = 0;
    // The tables stay disabled until a grantee is chosen, and the column buttons until a table is.
    for (int id : {MSS_SEC_UPDATE_COLUMNS, MSS_SEC_SELECT_COLUMNS, MSS_SEC_TABLES}) enable(dialog, id, false);
    mss_fill_grantee_list(state);
    gray_boxes(dialog);
    host_dialog_init(dialog);
    SetCursor(previous);
}

void grantees_changed(HWND dialog, AdminDialogState* state) {
    const int n = mss_chosen_grantee_count(dialog);
    // With the remembered grantee emptied, mss_show_table_privileges sees a change and reads
    // again, even if the same grantee is chosen once more.
    state->grantee_text[0] = '\0';
    if (n == 1) {
        // grantee_count still holds the previous number here, so this is the step from no grantee
        // to one.
        if (state->grantee_count == 0) enable(dialog, MSS_SEC_TABLES, true);
        mss_show_table_privileges(state, 0);
    } else if (n == 0 || (n == 2 && state->grantee_count == 1)) {
        // What was edited for the earlier choice is dropped, not applied.
        gray_boxes(dialog);
        state->changed = 0;
        if (n == 0) {
            // An index of -1 removes the selection from the list box.
            SendDlgItemMessage(dialog, MSS_SEC_TABLES, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            for (int id : {MSS_SEC_TABLES, MSS_SEC_UPDATE_COLUMNS, MSS_SEC_SELECT_COLUMNS}) enable(dialog, id, false);
        } else {
            mss_reset_column_privileges(state);
        }
    }
    // Stored last, because the branches above compare the new number with the old one.
    state->grantee_count = static_cast<uint16_t>(n);
}

void table_changed(AdminDialogState* state) {
    if (state->grantee_count == 1) {
        // The 1 has the edits for the earlier table sent before the new table is read.
        mss_show_table_privileges(state, 1);
    } else if (state->grantee_count > 1) {
        // The apply must precede the show, which replaces the current table. With several grantees
        // the read is skipped, so the boxes remain gray for the new table, whose rows start blank.
        mss_apply_table_privileges(state);
        gray_boxes(state->window);
        mss_show_table_privileges(state, 0);
    }
}

void box_clicked(HWND dialog, AdminDialogState* state, int id) {
    const int n = mss_chosen_grantee_count(dialog);
    if (n == 0 || chosen_table(dialog).empty()) return;
    state->changed = 1;
    // Read before the box is changed, since both the next state and the column marks depend on the
    // old one. With one grantee, clicking an unchecked Select box checks it and grants Select on
    // all columns.
    const int old_state = box_state(dialog, id);
    SendDlgItemMessage(dialog, id, BM_SETCHECK, static_cast<WPARAM>(mss_next_box_state(old_state, n)), 0);
    if (id == MSS_SEC_SELECT || id == MSS_SEC_UPDATE)
        drv_column_privileges_set_all(state, static_cast<uint16_t>(id), old_state == BST_UNCHECKED);
}

void choose_columns(HWND dialog, AdminDialogState* state, uint16_t mode) {
    // Set before the dialog opens, because its caption, its selection and the marks it writes back
    // depend on the mode. A zero result leaves the box and the changed flag untouched.
    state->column_mode = mode;
    if (!mss_admin_nested_dialog(dialog, MSS_DIALOG_COLUMN_SECURITY, MSS_COLUMNBOXPROC)) return;
    const int box = mode ? MSS_SEC_UPDATE : MSS_SEC_SELECT;
    // One granted column out of five is enough to check the box.
    SendDlgItemMessage(dialog, box, BM_SETCHECK, mss_column_privileges_any_granted(state) ? BST_CHECKED : BST_UNCHECKED,
                       0);
    state->changed = 1;
}

int16_t security_command(HWND dialog, WPARAM id, LPARAM lparam) {
    AdminDialogState* state = drv_dialog_state_find(dialog);
    if (!state) return 0;
    // wparam is used as the bare control id, and the notification code comes from the high word of
    // lparam.
    const WORD notification = HIWORD(lparam);
    switch (id) {
        case MSS_SEC_GRANTEES:
            if (notification == LBN_SELCHANGE) grantees_changed(dialog, state);
            return 1;
        case MSS_SEC_TABLES:
            if (notification == LBN_SELCHANGE) table_changed(state);
            return 1;
        case MSS_SEC_DELETE:
        case MSS_SEC_INSERT:
        case MSS_SEC_SELECT:
        case MSS_SEC_UPDATE:
            if (notification == BN_CLICKED) box_clicked(dialog, state, static_cast<int>(id));
            return 1;
        case MSS_SEC_SELECT_COLUMNS: choose_columns(dialog, state, 0); return 1;
        case MSS_SEC_UPDATE_COLUMNS: choose_columns(dialog, state, 1); return 1;
        case IDOK:
            // An earlier read's failure was shown already; only the apply's counts.
            state->context->return_code = 0;
            mss_apply_table_privileges(state);
            // The dialog stays open after a failed apply, whose error box has been shown by then.
            if (state->context->return_code == 0) EndDialog(dialog, 1);
            return 1;
        // Cancel drops the pending edits. Those already sent when another table was chosen remain
        // in force on the server.
        case IDCANCEL: EndDialog(dialog, 2); return 1;
        default: return 0;
    }
}

// ---- Column Security: the parent's state, its current table's rows ----

void init_columns(HWND dialog, AdminDialogState* state) {
    const TableEntry* table = state->current_table;
    if (table) {
        SetDlgItemText(dialog, MSS_COLUMN_OWNER, table_owner(table).c_str());
        SetDlgItemText(dialog, MSS_COLUMN_TABLE, table_name(table).c_str());
    }
    char caption[128] = "";
    GetWindowText(dialog, caption, sizeof caption);
    // The mode is added to the caption the dialog came with, so one dialog serves both privileges.
    SetWindowText(dialog, (std::string(caption) + (state->column_mode ? " - Update" : " - Select")).c_str());
    for_each_row(state, [&](const ColumnPrivilegeRow& row) {
        const char* name = row.column ? drv_or_empty(row.column->name) : "";
        const LRESULT index =
            SendDlgItemMessage(dialog, MSS_COLUMN_LIST, LB_ADDSTRING, 0, static_cast<LPARAM>(u32_from_ptr(name)));
        const char mark = state->column_mode ? row.update_now : row.select_now;
        // The index returned by the list box is used because a line need not stand at its row's
        // position. A negative index means the line was not added.
        if (index >= 0 && mark == DRV_PRIVILEGE_GRANTED)
            SendDlgItemMessage(dialog, MSS_COLUMN_LIST, LB_SETSEL, TRUE, MAKELONG(index, 0));
    });
    // Selecting lines can scroll the list, so it is moved back to its start.
    SendDlgItemMessage(dialog, MSS_COLUMN_LIST, LB_SETTOPINDEX, 0, 0);
}

void take_columns(HWND dialog, AdminDialogState* state) {
    const LRESULT count = SendDlgItemMessage(dialog, MSS_COLUMN_LIST, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        // Lines are matched to rows by column name, not by position, and a line without a row is
        // skipped.
        ColumnPrivilegeRow* row = drv_column_privilege_find(state, mss_list_text(dialog, MSS_COLUMN_LIST, i).c_str());
        if (!row) continue;
        // An unselected column becomes revoked even if it had no mark before. In Update mode with
        // a selected and b not, a's update_now becomes granted and b's revoked, while the Select
        // marks and the before marks stay, so the apply can still tell what changed.
        const bool chosen = SendDlgItemMessage(dialog, MSS_COLUMN_LIST, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0;
        (state->column_mode ? row->update_now : row->select_now) = chosen ? DRV_PRIVILEGE_GRANTED : DRV_PRIVILEGE_REVOKED;
    }
}

}  // namespace

int16_t MSS_SECURITYBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    switch (message) {
        case WM_INITDIALOG: init_security(window); return 0;
        case WM_COMMAND: return security_command(window, wparam, lparam);
        // WM_NCDESTROY is the last message a window receives, so no later message can need the
        // freed state.
        case WM_NCDESTROY: drv_dialog_state_free(window); return 0;
        default: return 0;
    }
}

int16_t MSS_COLUMNBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM) noexcept {
    // The column dialog has no state of its own: it edits the parent's rows directly, and its OK
    // only changes marks there. The statements are sent by the parent's apply.
    AdminDialogState* state = mss_admin_parent_state(window);
    if (message == WM_INITDIALOG) {
        if (state) init_columns(window, state);
        else EndDialog(window, 0);
        return 1;
    }
    if (message != WM_COMMAND || !state) return 0;
    switch (wparam) {
        case IDOK:
            take_columns(window, state);
            EndDialog(window, 1);
            return 1;
        // Nothing was written to the rows before OK, so cancelling needs no undo.
        case IDCANCEL: EndDialog(window, 0); return 1;
        default: return 0;
    }
}
