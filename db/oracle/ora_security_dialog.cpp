// The table-security dialog (1102): pick users and a table, see what one
// user holds on it (directly or through PUBLIC), tick or clear privileges
// and the columns of a column-restricted UPDATE, and apply them as REVOKE
// and GRANT statements.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/commands.h"
#include "db/common/drv_list_box.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_admin.h"
#include "db/oracle/ora_catalog.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "platform/oci/oci.h"

namespace {

// The dialog's state is attached to the window under this name in initialise and looked up under
// the same name for each later command, so both uses have to share the one constant.
constexpr char kProperty[] = "ZDEFSECUBOX60";
// Pasted straight after the closing quote of the last condition, hence the leading blank and AND.
// The seven words are those of kHeldWords; a word added to one list needs the other as well.
constexpr char kPrivilegeCondition[] =
    " AND PRIVILEGE IN ('ALTER','DELETE','INDEX','INSERT','REFERENCES','SELECT','UPDATE')";
constexpr char kAppliedNotice[] =
    "The privileges changed before another table was chosen have already been granted or revoked; Cancel does not "
    "undo them.";
constexpr char kColumnsUnread[] =
    "The columns of the table could not be read, so its privileges were not changed.";

// Loops walk the boxes by id from here to kLastBox, so the ids have to stay consecutive. The same
// ids also serve as string ids: word(box) loads the privilege name that goes into the statement.
constexpr int kFirstBox = ORA_ID_SEC_ALL;
constexpr int kLastBox = ORA_ID_SEC_REFERENCES;
constexpr int kBoxCount = kLastBox - kFirstBox + 1;

// The words a dictionary row may begin with, by held flag.
constexpr const char* kHeldWords[ORA_HELD_COUNT] = {"ALTER", "DELETE", "INDEX", "INSERT",
                                                     "REFERENCES", "SELECT", "UPDATE"};

// The held flag that a box 1009..1015 shows.
int held_flag(int box) {
    // Spelled out case by case so that the order of the box ids need not follow the order of the
    // held flags. Any id not listed answers REFERENCES, the ALL box included, so callers pass only
    // ids from ORA_ID_SEC_ALTER to kLastBox.
    switch (box) {
        case ORA_ID_SEC_ALTER: return ORA_HELD_ALTER;
        case ORA_ID_SEC_DELETE: return ORA_HELD_DELETE;
        case ORA_ID_SEC_INDEX: return ORA_HELD_INDEX;
        case ORA_ID_SEC_INSERT: return ORA_HELD_INSERT;
        case ORA_ID_SEC_SELECT: return ORA_HELD_SELECT;
        case ORA_ID_SEC_UPDATE: return ORA_HELD_UPDATE;
        default: return ORA_HELD_REFERENCES;
    }
}

// Returns a string resource, read through a 64-byte buffer that starts out empty. The statements
// are built by plain concatenation, so the blanks around REVOKE, ON, FROM, GRANT and TO must be
// part of the loaded strings.
std::string word(UINT id) {
    char text[64] = "";
    drv_load_string(id, text, sizeof text);
    return text;
}

int box_state(HWND dialog, int box) { return static_cast<int>(SendDlgItemMessage(dialog, box, BM_GETCHECK, 0, 0)); }
void set_box(HWND dialog, int box, int state) {
    SendDlgItemMessage(dialog, box, BM_SETCHECK, static_cast<WPARAM>(state), 0);
}
// Grayed means "leave as it is": ora_apply_privileges neither grants nor revokes for a grayed box.
// It is the neutral state when no single user's privileges can be shown.
void gray_boxes(HWND dialog) {
    for (int box = kFirstBox; box <= kLastBox; ++box) set_box(dialog, box, BST_INDETERMINATE);
}

// Selects or deselects every column and enables or disables the list.
void set_columns(HWND dialog, bool on) {
    HWND columns = GetDlgItem(dialog, ORA_ID_SEC_COLUMNS);
    EnableWindow(columns, on);
    // The index -1 in the low word addresses all lines at once. Selecting them all when UPDATE is
    // ticked means the GRANT names every column until the user deselects some.
    SendMessage(columns, LB_SETSEL, on, MAKELONG(-1, 0));
}

int selected_count(HWND dialog, int id) { return drv_list_box_selected_count(dialog, id); }

std::vector<std::string> selected_texts(HWND dialog, int id) { return drv_list_box_selections(dialog, id); }

void add_line(HWND dialog, int id, const char* text) {
    SendDlgItemMessage(dialog, id, LB_ADDSTRING, 0, static_cast<LPARAM>(u32_from_ptr(text)));
}

// Sends a command to the driver's own entry; the command's own fields are
// given back, its answer is left in return_code and result.
void send_own(DriverContext* ctx, uint16_t command, uint32_t first_arg) {
    // The driver entry takes nothing but the context, so the command and its argument have to
    // travel in it. Read return_code and result straight after the call, before another driver
    // call can replace them.
    const uint16_t caller_command = ctx->command;
    const uint32_t caller_first_arg = ctx->first_arg;
    ctx->command = command;
    ctx->first_arg = first_arg;
    QS_ORACLE_ROUT(ctx);
    ctx->command = caller_command;
    ctx->first_arg = caller_first_arg;
}

// A name of the driver's own lists as an administration statement writes it:
// folded back to upper case unless MixedCase keeps it as stored.
void append_listed_name(std::string& sql, DriverContext* ctx, std::string name) {
    // The folding happens in place on the by-value copy, so the caller's text stays as listed.
    // User names do not come through here: they are listed as the dictionary holds them.
    ora_fold_case(ctx, name.data(), true);
    ora_append_identifier(sql, name);
}

void append_table(std::string& sql, DriverContext* ctx, const TableEntry* table) {
    const char* owner = table->owner;
    append_listed_name(sql, ctx, owner ? owner : "");
    sql += '.';
    append_listed_name(sql, ctx, std::string(table->name, strnlen(table->name, sizeof table->name)));
}

// The name is a fixed array; strnlen keeps a name that fills it without a terminator from being
// read past its end.
std::string table_name(const TableEntry* table) { return std::string(table->name, strnlen(table->name, sizeof table->name)); }
std::string table_owner(const TableEntry* table) {
    const char* owner = table->owner;
    return owner ? owner : "";
}

// Counts only statements that succeeded, which is how Cancel knows whether there is something it
// cannot undo. The callers do not look at the answer, so one failed REVOKE does not stop the
// following ones or the GRANT.
bool run(SecurityDialogState* state, HWND dialog, const std::string& sql) {
    if (!ora_run_admin_statement(dialog, state->ctx, sql.c_str())) return false;
    ++state->applied;
    return true;
}

// REVOKE privilege ON owner.table FROM user, run at once.
void ora_revoke_on_table(SecurityDialogState* state, HWND dialog, const std::string& privilege, const std::string& user,
                         const TableEntry* table) {
    std::string sql = word(ORA_STR_WORD_REVOKE) + privilege + word(ORA_STR_WORD_ON);
    append_table(sql, state->ctx, table);
    sql += word(ORA_STR_WORD_FROM);
    ora_append_identifier(sql, user);  // as the dictionary holds it
    run(state, dialog, sql);
}

// Runs one of the two forms of a privilege read: the DBA view, and when that
// cannot be read, the view of what the connected user may see, with the
// owner condition that keeps same-named tables of other owners out.  False
// when neither runs.
bool query_privileges(DriverContext* ctx, const char* column, const char* dba_view, const char* all_view,
                      const char* grantee, const TableEntry* table, const char* condition) {
    // The view argument brings its own WHERE, and condition must be empty or begin with AND. For
    // PUBLIC on SCOTT.EMP the text becomes SELECT PRIVILEGE FROM SYS.DBA_TAB_PRIVS WHERE OWNER =
    // 'SCOTT' AND GRANTEE = 'PUBLIC' AND TABLE_NAME = 'EMP', followed by the condition.
    std::string sql = std::string("SELECT ") + column + " FROM " + dba_view + "OWNER = '";
    drv_append_literal(sql, table_owner(table));
    sql += "' AND GRANTEE = '";
    drv_append_literal(sql, grantee);
    sql += "' AND TABLE_NAME = '";
    drv_append_literal(sql, table_name(table));
    sql += "'";
    sql += condition;
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code == 0) return true;

    // Failing on the DBA view is expected for an ordinary user, so its code and message are wiped;
    // otherwise they would still be standing when the second query is judged.
    ctx->return_code = 0;
    ctx->message[0] = '\0';
    sql = std::string("SELECT ") + column + " FROM " + all_view + " GRANTEE = '";
    drv_append_literal(sql, grantee);
    sql += "' AND TABLE_NAME = '";
    drv_append_literal(sql, table_name(table));
    sql += "' AND TABLE_SCHEMA = '";
    drv_append_literal(sql, table_owner(table));
    sql += "'";
    sql += condition;
    ora_catalog_query(ctx, sql.data());
    return ctx->return_code == 0;
}

void fetch_ended(DriverContext* ctx, uint16_t code) {
    // A fetch that stopped for any reason but a clean end is recorded as an error in the context,
    // where ora_security_privileges looks after each read.
    if (!ora_fetch_ended_cleanly(code)) ora_set_error(ctx, ptr_from_u32<OciArea>(ctx->dbms_handle));
}

}  // namespace

// Answers 0 for a match and 1 otherwise, in the manner of strcmp. The text is split at its first
// dot: "SCOTT.EMP" gives owner SCOTT and name EMP, while "EMP" alone takes the connected user as
// owner. Both parts must agree exactly, case included.
int ora_table_entry_matches(const DriverContext* ctx, const char* table_text, const TableEntry* entry) {
    const std::string text = table_text ? table_text : "";
    const std::size_t dot = text.find('.');
    const std::string owner = dot == std::string::npos ? (ctx->user_id ? ctx->user_id : "") : text.substr(0, dot);
    const std::string name = dot == std::string::npos ? text : text.substr(dot + 1);
    return owner == table_owner(entry) && name == table_name(entry) ? 0 : 1;
}

// Only ever sets flags and never clears them, so a read for PUBLIC followed by one for the user
// leaves the union of both in held. The caller clears held and privileges_found beforehand.
void ora_read_table_privileges(SecurityDialogState* state, const char* grantee, const TableEntry* table) {
    DriverContext* ctx = state->ctx;
    if (!query_privileges(ctx, "PRIVILEGE", "SYS.DBA_TAB_PRIVS WHERE  ", "SYS.ALL_TAB_PRIVS WHERE ", grantee, table,
                          kPrivilegeCondition))
        return;
    const uint16_t code = ora_catalog_fetch(ctx, [&](int row) {
        state->privileges_found = 1;
        uint16_t length = 0;
        const char* value = ora_catalog_value(ctx, 1, row, &length);
        for (int flag = 0; flag < ORA_HELD_COUNT; ++flag) {
            // The value is measured by its length, not by a terminator, so the length is checked
            // before the comparison. No held word is the beginning of another, so one row sets at
            // most one flag.
            const std::size_t n = std::strlen(kHeldWords[flag]);
            if (length >= n && std::memcmp(value, kHeldWords[flag], n) == 0) state->held[flag] = 1;
        }
        return true;
    });
    fetch_ended(ctx, code);
}

void ora_read_column_privileges(SecurityDialogState* state, const char* grantee, const TableEntry* table,
                                HWND column_list) {
    DriverContext* ctx = state->ctx;
    if (!query_privileges(ctx, "COLUMN_NAME", "SYS.DBA_COL_PRIVS  WHERE ", "SYS.ALL_COL_PRIVS  WHERE ", grantee, table,
                          ""))
        return;
    // Adds to the selection without clearing it, so the lines for PUBLIC and for the user
    // accumulate. The column list must already be filled; a column that is not in it is passed
    // over.
    const uint16_t code = ora_catalog_fetch(ctx, [&](int row) {
        uint16_t length = 0;
        const char* value = ora_catalog_value(ctx, 1, row, &length);
        const std::string name(value, length);
        // The whole name: a prefix would select AB for a privilege on A.
        const LRESULT line = SendMessage(column_list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         static_cast<LPARAM>(u32_from_ptr(name.c_str())));
        if (line != LB_ERR) SendMessage(column_list, LB_SETSEL, TRUE, MAKELONG(line, 0));
        return true;
    });
    fetch_ended(ctx, code);
}

void ora_security_privileges(SecurityDialogState* state, HWND dialog, const char* user, TableEntry* table) {
    // The boxes can show the holdings of one user only. With none or several selected nothing is
    // touched, which lets ora_security_load call this in either case.
    if (selected_count(dialog, ORA_ID_SEC_USERS) != 1) return;
    DriverContext* ctx = state->ctx;
    state->privileges_found = 0;
    ctx->return_code = 0;
    ctx->message[0] = '\0';
    std::fill(std::begin(state->held), std::end(state->held), 0);
    if (!table) return;

    // When PUBLIC itself is the selected user, the separate PUBLIC reads here and for the columns
    // would only repeat the same query.
    const bool is_public = lstrcmpi(user, "PUBLIC") == 0;
    if (!is_public) ora_read_table_privileges(state, "PUBLIC", table);
    if (ctx->return_code == 0) ora_read_table_privileges(state, user, table);
    if (ctx->return_code == 0) {
        // With all seven flags held, ALL is ticked and the single boxes are cleared, so applying
        // grants ALL instead of seven names. With six held, ALL stays cleared and those six are
        // ticked.
        const bool all = std::all_of(std::begin(state->held), std::end(state->held), [](uint8_t f) { return f != 0; });
        set_box(dialog, ORA_ID_SEC_ALL, all);
        for (int box = ORA_ID_SEC_ALTER; box <= kLastBox; ++box)
            set_box(dialog, box, !all && state->held[held_flag(box)]);
        const bool update = state->held[ORA_HELD_UPDATE] != 0;
        HWND columns = GetDlgItem(dialog, ORA_ID_SEC_COLUMNS);
        EnableWindow(columns, update);
        // The old selection goes first because the column reads only add to it. If UPDATE is held
        // and no column row turns up, no line is selected, and ora_apply_privileges then writes
        // UPDATE without a column list.
        SendMessage(columns, LB_SETSEL, FALSE, MAKELONG(-1, 0));
        if (update) {
            if (!is_public) ora_read_column_privileges(state, "PUBLIC", table, columns);
            if (ctx->return_code == 0) ora_read_column_privileges(state, user, table, columns);
        }
    }
    if (ctx->return_code != 0) ora_show_message(dialog, ctx->message, MB_OK | MB_ICONSTOP);
}

void ora_security_load(SecurityDialogState* state, bool apply_first, HWND dialog) {
    DriverContext* ctx = state->ctx;
    const std::vector<std::string> users = selected_texts(dialog, ORA_ID_SEC_USERS);
    const LRESULT table_line = SendDlgItemMessage(dialog, ORA_ID_SEC_TABLES, LB_GETCURSEL, 0, 0);
    if (table_line == LB_ERR) return;
    // These buffers have the sizes of the state fields, so a long text is cut the same way on both
    // sides of the comparisons below and can be copied over whole.
    char user[sizeof state->user];
    char table_text[sizeof state->table_text];
    drv_copy_bounded(user, sizeof user, users.empty() ? std::string() : users.front());
    drv_copy_bounded(table_text, sizeof table_text, ora_list_box_text(dialog, ORA_ID_SEC_TABLES, static_cast<int>(table_line)));
    const bool table_changed = std::strcmp(table_text, state->table_text) != 0;
    // Nothing is read again for an unchanged user and table. users_changed empties state->user
    // beforehand to get past this test when it wants a fresh read.
    if (!table_changed && std::strcmp(user, state->user) == 0) return;

    // Has to run before the state is overwritten: the edits belong to the table that state->table
    // and the column list still describe, and after the switch they would go to the new one.
    if (apply_first) ora_apply_privileges(state, dialog);
    const HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
    std::memcpy(state->user, user, sizeof user);
    std::memcpy(state->table_text, table_text, sizeof table_text);

    if (table_changed) {
        state->table = nullptr;
        for (HostListNode* node = state->tables ? state->tables->head : nullptr; node; node = node->next) {
            auto* entry = static_cast<TableEntry*>(node->item);
            if (ora_table_entry_matches(ctx, table_text, entry) == 0) {
                state->table = entry;
                break;
            }
        }
        // Columns are read once per table and hung on its entry, so returning to a table costs no
        // second query. If the read fails, columns stays null, the message is shown, and the next
        // switch to this table tries again.
        if (state->table && !state->table->columns) {
            send_own(ctx, CMD_LIST_COLUMNS, u32_from_ptr(state->table));
            if (ctx->return_code == 0) state->table->columns = ptr_from_u32<HostList>(ctx->result);
            else ora_show_message(dialog, ctx->message, MB_OK | MB_ICONSTOP);
        }
    }

    HWND columns = GetDlgItem(dialog, ORA_ID_SEC_COLUMNS);
    // Drawing is held back while the lines are replaced and selected one by one. Once it is turned
    // on again the list has to be invalidated, since the changes made meanwhile were not painted.
    SendMessage(columns, WM_SETREDRAW, FALSE, 0);
    if (table_changed) {
        SendMessage(columns, LB_RESETCONTENT, 0, 0);
        HostList* list = state->table ? state->table->columns : nullptr;
        for (HostListNode* node = list ? list->head : nullptr; node; node = node->next)
            add_line(dialog, ORA_ID_SEC_COLUMNS, static_cast<ColumnEntry*>(node->item)->name);
    }
    // Comes after the list is filled, because the column privileges are shown by finding and
    // selecting lines in it.
    ora_security_privileges(state, dialog, state->user, state->table);
    SendMessage(columns, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(columns, nullptr, TRUE);
    UpdateWindow(columns);
    SetCursor(previous);
}

void ora_apply_privileges(SecurityDialogState* state, HWND dialog) {
    if (!state->changed) return;
    // Cleared before anything else can return, so one set of edits is applied at most once; a
    // second call does nothing until a box or column changes again.
    state->changed = 0;
    const std::vector<std::string> users = selected_texts(dialog, ORA_ID_SEC_USERS);
    const TableEntry* table = state->table;
    if (users.empty() || !table) return;
    DriverContext* ctx = state->ctx;
    const HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
    const std::vector<std::string> columns = selected_texts(dialog, ORA_ID_SEC_COLUMNS);
    int boxes[kBoxCount];
    // One snapshot of the boxes serves both the REVOKE and the GRANT part.
    for (int box = kFirstBox; box <= kLastBox; ++box) boxes[box - kFirstBox] = box_state(dialog, box);
    auto state_of = [&boxes](int box) { return boxes[box - kFirstBox]; };
    // Without the columns an UPDATE held on some of them would come back on
    // the whole table.
    if (state_of(ORA_ID_SEC_UPDATE) == BST_CHECKED && !table->columns) {
        ora_show_message(dialog, kColumnsUnread, MB_OK | MB_ICONSTOP);
        SetCursor(previous);
        return;
    }

    if (state_of(ORA_ID_SEC_ALL) == BST_UNCHECKED) {
        // For one user the whole set is replaced: everything is revoked, then the ticked boxes are
        // granted again. A user holding SELECT and UPDATE whose UPDATE box is cleared gets REVOKE
        // of ALL, then GRANT of SELECT. Without any dictionary row the REVOKE is skipped.
        if (users.size() == 1 && state->privileges_found) {
            ora_revoke_on_table(state, dialog, word(ORA_STR_PRIVILEGE_ALL), state->user, table);
        } else if (users.size() >= 2) {
            for (const std::string& user : users)
                for (int box = ORA_ID_SEC_ALTER; box <= kLastBox; ++box) {
                    // For several users only cleared boxes are revoked and grayed ones keep what
                    // each user has. A ticked UPDATE is revoked too, because a GRANT on some
                    // columns would not narrow an UPDATE already held on others. Two users with
                    // ALTER cleared, UPDATE ticked and the rest grayed give four REVOKEs, then one
                    // GRANT.
                    const int s = state_of(box);
                    if (s == BST_UNCHECKED || (box == ORA_ID_SEC_UPDATE && s == BST_CHECKED))
                        ora_revoke_on_table(state, dialog, word(static_cast<UINT>(box)), user, table);
                }
        }
    }

    std::string privileges;
    for (int box = kFirstBox; box <= kLastBox; ++box) {
        if (state_of(box) != BST_CHECKED) continue;
        if (!privileges.empty()) privileges += ", ";
        privileges += word(static_cast<UINT>(box));
        // Only UPDATE takes a column list: with ENAME and SAL selected the text is UPDATE ( ENAME,
        // SAL ). With no column selected the privilege covers the whole table.
        if (box == ORA_ID_SEC_UPDATE && !columns.empty()) {
            privileges += " ( ";
            for (std::size_t i = 0; i < columns.size(); ++i) {
                if (i) privileges += ", ";
                append_listed_name(privileges, ctx, columns[i]);
            }
            privileges += " ) ";
        }
    }
    if (!privileges.empty()) {
        std::string sql = word(ORA_STR_WORD_GRANT) + privileges + word(ORA_STR_WORD_ON);
        append_table(sql, ctx, table);
        sql += word(ORA_STR_WORD_TO);
        for (std::size_t i = 0; i < users.size(); ++i) {
            if (i) sql += ", ";
            ora_append_identifier(sql, users[i]);  // as the dictionary holds them
        }
        run(state, dialog, sql);
    }
    SetCursor(previous);
}

namespace {

// The table list (with the column lists hung on it) and the user list go
// with the dialog.
void release_lists(SecurityDialogState* state) {
    // state->table points into this list, so it is cleared along with it. This must run before the
    // dialog state is released, as the pointers and the context are read from there.
    if (state->tables) host_free_catalog_list(state->ctx->pool, state->tables);
    ora_free_user_list(state->ctx, state->users);
    state->tables = nullptr;
    state->table = nullptr;
    state->users = nullptr;
}

int16_t initialise(HWND window, LPARAM parameter) {
    auto state = DrvDialogState<SecurityDialogState>::attach(window, kProperty);
    if (!state.get()) {
        EndDialog(window, 0);
        return 1;
    }
    DriverContext* ctx = ptr_from_u32<DriverContext>(static_cast<uint32_t>(parameter));
    state->ctx = ctx;
    ora_commit(ctx);  // a fresh transaction for the dialog
    const HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));

    send_own(ctx, CMD_LIST_TABLES, 0);
    if (ctx->return_code == 0) {
        // The result is taken at once, before listing the users puts the context to use again.
        state->tables = ptr_from_u32<HostList>(ctx->result);
        for (HostListNode* node = state->tables ? state->tables->head : nullptr; node; node = node->next) {
            const auto* entry = static_cast<const TableEntry*>(node->item);
            // The line is more than display text: ora_security_load reads it back and finds the
            // entry by splitting it at the dot, so this format and ora_table_entry_matches must
            // agree.
            const std::string line = table_owner(entry) + "." + table_name(entry);
            add_line(window, ORA_ID_SEC_TABLES, line.c_str());
        }
        // Setting the selection by message sends no LBN_SELCHANGE, so no privileges are read yet;
        // that waits until a user is chosen.
        SendDlgItemMessage(window, ORA_ID_SEC_TABLES, LB_SETCURSEL, 0, 0);
    }
    state->users = ora_list_users(window, ctx);
    if (state->users) {
        SendDlgItemMessage(window, ORA_ID_SEC_USERS, LB_RESETCONTENT, 0, 0);
        for (HostListNode* node = state->users->head; node; node = node->next)
            add_line(window, ORA_ID_SEC_USERS, static_cast<const char*>(node->item));
    }
    gray_boxes(window);
    host_dialog_init(window);
    SetCursor(previous);
    return 1;
}

void users_changed(HWND dialog, SecurityDialogState* state) {
    const int n = selected_count(dialog, ORA_ID_SEC_USERS);
    // An empty remembered name makes ora_security_load read again even if the same user and table
    // are selected as before.
    state->user[0] = '\0';
    // Pending edits are dropped, not applied: the boxes now show another
    // selection, and applying them to it would turn what it holds through
    // PUBLIC into grants of its own.
    state->changed = 0;
    EnableWindow(GetDlgItem(dialog, ORA_ID_SEC_TABLES), n != 0);
    if (n == 1) {
        ora_security_load(state, false, dialog);
    } else {
        gray_boxes(dialog);
        set_columns(dialog, false);
    }
    // box_clicked and table_changed decide by this remembered count whether they deal with one
    // user or several.
    state->selected_users = static_cast<uint16_t>(n);
}

// The boxes are manual: the dialog sets every state itself.  With one user
// a box toggles between cleared and ticked; with several it cycles
// cleared, grayed (left unchanged), ticked.
void box_clicked(HWND dialog, SecurityDialogState* state, int box) {
    state->changed = 1;
    const int c = box_state(dialog, box);
    const bool one = state->selected_users == 1;
    bool columns_on = false;
    bool columns_off = false;
    if (box == ORA_ID_SEC_ALL) {
        // True when this click will tick ALL: from cleared with one user, or from grayed. ALL then
        // stands in for the single boxes, so they are cleared. UPDATE is looked at before the
        // loop, which would erase its state.
        if ((c == BST_UNCHECKED && one) || c == BST_INDETERMINATE) {
            columns_off = box_state(dialog, ORA_ID_SEC_UPDATE) == BST_CHECKED;
            for (int other = ORA_ID_SEC_ALTER; other <= kLastBox; ++other) set_box(dialog, other, BST_UNCHECKED);
        }
    } else {
        // ALL cannot stay ticked beside a single privilege. For several users this also matters
        // when applying: their REVOKEs run only while ALL is cleared, not while it is grayed.
        if (c == BST_INDETERMINATE || one) set_box(dialog, ORA_ID_SEC_ALL, BST_UNCHECKED);
        if (box == ORA_ID_SEC_UPDATE) {
            // The columns follow UPDATE: enabled and all selected when the click ticks it,
            // disabled and deselected when it clears it. With several users a cleared box goes to
            // grayed first, which leaves the columns alone.
            columns_on = c == BST_INDETERMINATE || (c == BST_UNCHECKED && one);
            columns_off = c == BST_CHECKED;
        }
    }
    if (columns_on) set_columns(dialog, true);
    if (columns_off) set_columns(dialog, false);
    // With several users a box at cleared goes to grayed, then ticked, then cleared. With one user
    // cleared goes straight to ticked, and a box still grayed also goes to ticked.
    int next = BST_UNCHECKED;
    if (!one && c == BST_UNCHECKED) next = BST_INDETERMINATE;
    else if (c == BST_UNCHECKED || c == BST_INDETERMINATE) next = BST_CHECKED;
    set_box(dialog, box, next);
}

void table_changed(HWND dialog, SecurityDialogState* state) {
    if (state->selected_users == 1) {
        ora_security_load(state, true, dialog);
    } else if (state->selected_users >= 2) {
        // The edits are applied before the boxes are grayed, because ora_apply_privileges reads
        // them from the controls. The load afterwards only switches the table and its columns, as
        // no single user's privileges can be shown.
        ora_apply_privileges(state, dialog);
        gray_boxes(dialog);
        set_columns(dialog, false);
        ora_security_load(state, false, dialog);
    }
}

}  // namespace

int16_t OR7_SECURITYBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    // Handled before the state is looked up, since initialise is what attaches it. Other commands
    // that arrive while no state is attached are answered with 0.
    if (message == WM_INITDIALOG) return initialise(window, lparam);
    if (message != WM_COMMAND) return 0;
    DrvDialogState<SecurityDialogState> state(window, kProperty);
    if (!state.get()) return 0;
    // The messages are packed the 16-bit way: wparam is the whole control id and the notification
    // code sits in the high word of lparam.
    const WORD notification = HIWORD(lparam);
    switch (wparam) {
        case ORA_ID_SEC_USERS:
            if (notification == LBN_SELCHANGE) users_changed(window, state.get());
            return 1;
        case ORA_ID_SEC_TABLES:
            if (notification == LBN_SELCHANGE) table_changed(window, state.get());
            return 1;
        case ORA_ID_SEC_COLUMNS:
            if (notification == LBN_SELCHANGE) state->changed = 1;
            return 1;
        case IDOK:
            // Applying comes first, while the controls can still be read; the lists are freed next
            // to last, because they are reached through the state released after them.
            ora_apply_privileges(state.get(), window);
            ora_commit(state->ctx);
            EndDialog(window, IDOK);
            release_lists(state.get());
            state.release();
            return 1;
        case IDCANCEL:
            // GRANT and REVOKE commit themselves: there is nothing to roll back.
            if (state->applied) ora_show_message(window, kAppliedNotice, MB_OK | MB_ICONINFORMATION);
            EndDialog(window, IDCANCEL);
            release_lists(state.get());
            state.release();
            return 1;
        default:
            // Clicks on a box are ignored while no user is selected, yet still reported as
            // handled.
            if (wparam >= kFirstBox && wparam <= kLastBox && notification == BN_CLICKED && state->selected_users >= 1)
                box_clicked(window, state.get(), wparam);
            return wparam >= kFirstBox && wparam <= kLastBox;
    }
}
