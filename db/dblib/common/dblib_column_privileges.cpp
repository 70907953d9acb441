/*
 * Edits and queries the per-column select and update marks held in a dialog state's column_rows.
 * Server privileges go into the direct, group or public mark of a row, while the questions and the
 * GRANT and REVOKE lists look at the now marks. Setting a whole box writes both sorts at once. The
 * before marks are only compared, which is how a change is noticed. Everything walks the rows
 * through for_each_row, so a state without rows is treated like an empty table.
 */
#include "db/dblib/common/dblib_column_privileges.h"

#include <cstring>

#include "db/common/catalog_records.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"

namespace {

template <typename Visit>
void for_each_row(AdminDialogState* state, Visit visit) {
    if (!state->column_rows) return;
    for (HostListNode* node = state->column_rows->head; node; node = node->next)
        visit(*static_cast<ColumnPrivilegeRow*>(node->item));
}

// The walk does not stop at the first failure, but test is no longer called after it. With no rows
// the answer stays true.
template <typename Test>
bool every_row(AdminDialogState* state, Test test) {
    bool all = true;
    for_each_row(state, [&](ColumnPrivilegeRow& row) { all = all && test(row); });
    return all;
}

char shown_mark(const ColumnPrivilegeRow& row, bool update) { return update ? row.update_now : row.select_now; }

// A row without a column, or a column without a name, gives an empty string, so callers can
// compare and quote without a null check.
const char* column_name(const ColumnPrivilegeRow& row) { return row.column ? drv_or_empty(row.column->name) : ""; }

// The user's own name is tried first, then public, and anything else counts as the group. With
// user "bob", grantee "BOB" sets the direct mark because case is ignored there, while "public"
// must match exactly. The now marks are left alone.
void set_mark(ColumnPrivilegeRow& row, bool select, const char* grantee, const UserRecord* user, char mark) {
    const bool own = user && drv_equal_ignoring_case(grantee, user->user_name);
    const bool is_public = std::strcmp(grantee, "public") == 0;
    char& target = own         ? (select ? row.select_direct : row.update_direct)
                   : is_public ? (select ? row.select_public : row.update_public)
                               : (select ? row.select_group : row.update_group);
    target = mark;
}

void append_list(AdminDialogState* state, std::string& buffer, const char* kind, DrvNameQuote quote, char mark) {
    const bool update = drv_equal_ignoring_case(kind, "update");
    // A kind that is neither word leaves the buffer untouched.
    if (!update && !drv_equal_ignoring_case(kind, "select")) return;
    // The buffer may already hold the start of a statement, so growth is measured from here.
    const std::size_t start = buffer.size();
    for_each_row(state, [&](ColumnPrivilegeRow& row) {
        if (shown_mark(row, update) != mark) return;
        buffer += quote(column_name(row));
        buffer += ", ";
    });
    // If no column matched, nothing was added and no closing parenthesis is written. Otherwise the
    // last comma and blank are replaced: names a and b, quoted as they are, first add "a, b, " and
    // end as "a, b) ".
    if (buffer.size() < start + 2) return;
    buffer.replace(buffer.size() - 2, 2, ") ");
}

}  // namespace

ColumnPrivilegeRow* drv_column_privilege_find(AdminDialogState* state, const char* name) {
    ColumnPrivilegeRow* found = nullptr;
    for_each_row(state, [&](ColumnPrivilegeRow& row) {
        // The walk goes on to the last row, so the test on found is what keeps the first match.
        if (!found && std::strcmp(column_name(row), name) == 0) found = &row;
    });
    return found;
}

void drv_column_privileges_apply(AdminDialogState* state, const char* action, const char* type, const char* column,
                                 const char* grantee, const UserRecord* user) {
    const char mark = drv_equal_ignoring_case(type, "Grant") ? DRV_PRIVILEGE_GRANTED : DRV_PRIVILEGE_REVOKED;
    const bool select = drv_equal_ignoring_case(action, "Select");
    if (drv_equal_ignoring_case(column, "All")) {
        for_each_row(state, [&](ColumnPrivilegeRow& row) { set_mark(row, select, grantee, user, mark); });
    } else if (ColumnPrivilegeRow* row = drv_column_privilege_find(state, column)) {
        set_mark(*row, select, grantee, user, mark);
    }
}

int16_t drv_column_privileges_changed(AdminDialogState* state, const char* kind) {
    // Case counts here, unlike in append_list: "Select" would compare the update marks.
    const bool select = std::strcmp(kind, "select") == 0;
    return every_row(state, [select](const ColumnPrivilegeRow& row) {
               return select ? row.select_now == row.select_before : row.update_now == row.update_before;
           })
               ? 0
               : 1;
}

// A blank mark is neither granted nor revoked, so with one row 'G' and one ' ' both this and
// drv_column_privileges_all_revoked answer 0.
int16_t drv_column_privileges_all_granted(AdminDialogState* state, int16_t update) {
    return every_row(state, [update](const ColumnPrivilegeRow& row) {
        return shown_mark(row, update != 0) == DRV_PRIVILEGE_GRANTED;
    });
}

int16_t drv_column_privileges_all_revoked(AdminDialogState* state, int16_t update) {
    return every_row(state, [update](const ColumnPrivilegeRow& row) {
        return shown_mark(row, update != 0) == DRV_PRIVILEGE_REVOKED;
    });
}

void drv_column_privileges_set_all(AdminDialogState* state, uint16_t box_id, int16_t grant) {
    const char mark = grant ? DRV_PRIVILEGE_GRANTED : DRV_PRIVILEGE_REVOKED;
    const bool select = box_id == DRV_SELECT_BOX;
    for_each_row(state, [&](ColumnPrivilegeRow& row) {
        // The before marks keep their values, so drv_column_privileges_changed can still see the
        // difference.
        if (select) row.select_direct = row.select_group = row.select_now = row.select_public = mark;
        else row.update_direct = row.update_group = row.update_now = row.update_public = mark;
    });
}

void drv_column_privileges_grant_list(AdminDialogState* state, std::string& buffer, const char* kind,
                                      DrvNameQuote quote) {
    append_list(state, buffer, kind, quote, DRV_PRIVILEGE_GRANTED);
}

void drv_column_privileges_revoke_list(AdminDialogState* state, std::string& buffer, const char* kind,
                                       DrvNameQuote quote) {
    append_list(state, buffer, kind, quote, DRV_PRIVILEGE_REVOKED);
}
