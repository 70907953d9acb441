// What the two security dialogs share: the grantee list built from
// sp_helpgroup and sp_helpuser, the chosen grantees, the three-state
// boxes, the settling of the marks read and the change statements.
#include <algorithm>
#include <cstring>

#include "db/common/drv_list_box.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/mssql/mss_catalog_text.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_security.h"

namespace {

// Builds the list of groups and their users that a security dialog offers, turns a chosen line
// back into a name and a user record, and merges the privilege marks read into one result per
// privilege. A leading space is all that tells a user's line from a group's, so
// mss_fill_grantee_list and mss_grantee_of both depend on MSS_USER_INDENT. Success travels in the
// context's return_code: it is reset before a group read or a statement, and 0 afterwards means
// that it worked.
constexpr int kNameBind = static_cast<int>(DRV_ADMIN_NAME_SIZE);

void clear_error(DriverContext* ctx) {
    ctx->return_code = 0;
    ctx->message[0] = '\0';
}

void report(AdminDialogState* state) {
    if (state->context->return_code != 0) mss_admin_error_box(state->window, state->context->message);
}

void add_line(HWND dialog, const char* text) {
    SendDlgItemMessage(dialog, MSS_SEC_GRANTEES, LB_ADDSTRING, 0, static_cast<LPARAM>(u32_from_ptr(text)));
}

}  // namespace

HostList* mss_fill_group_names(AdminDialogState* state) {
    DriverContext* ctx = state->context;
    clear_error(ctx);
    if (mss_refused_without_connection(ctx)) {
        report(state);
        return nullptr;
    }
    HostList* groups = host_list_create(ctx->pool, 0);
    char name[kNameBind] = "";
    MssCatalogReader reader;
    reader.bind = [&name](DBPROC dbproc) { return dbbind(dbproc, 1, NTBSTRINGBIND, kNameBind, name) == SUCCEED; };
    reader.row = [&] {
        // Each row overwrites the one bound name buffer, so the list needs pool copies. A copy
        // that cannot be appended is freed here, as nothing else would hold it.
        char* copy = groups ? drv_pool_copy(ctx, name) : nullptr;
        if (copy && !drv_list_append(groups, copy)) host_mem_free(ctx->pool, copy);
    };
    mss_catalog_query(ctx, "sp_helpgroup", reader);
    report(state);
    // The caller owns the list and the copies in it, also after a failed query, when it may be
    // short or empty.
    return groups;
}

void mss_fill_grantee_list(AdminDialogState* state) {
    HostList* groups = mss_fill_group_names(state);
    DriverContext* ctx = state->context;
    // A failed group read has already been shown, so the users are read and reported only after a
    // good one.
    if (ctx->return_code == 0) {
        mss_fill_user_names(state);
        report(state);
    }
    const bool fill = ctx->return_code == 0;
    // The loop runs even when nothing is to be shown, because it also frees the group names.
    for (HostListNode* g = groups ? groups->head : nullptr; g; g = g->next) {
        const char* group = static_cast<const char*>(g->item);
        if (fill) {
            add_line(state->window, group);
            for (HostListNode* u = state->users ? state->users->head : nullptr; u; u = u->next) {
                const auto* user = static_cast<const UserRecord*>(u->item);
                if (std::strcmp(user->group_name, group) != 0) continue;
                const std::string line = std::string(MSS_USER_INDENT) + user->user_name;
                add_line(state->window, line.c_str());
            }
        }
        host_mem_free(ctx->pool, g->item);
    }
    if (groups) host_list_destroy(groups);
}

MssGrantee mss_grantee_of(AdminDialogState* state, const std::string& text) {
    MssGrantee grantee{text, text, nullptr};
    if (text.empty() || text[0] != ' ') return grantee;
    // The min keeps the start within the text: substr throws when its position lies past the end.
    grantee.name = text.substr(std::min(text.size(), std::strlen(MSS_USER_INDENT)));
    grantee.user = mss_user_box_find(state, grantee.name.c_str());
    return grantee;
}

int mss_chosen_grantee_count(HWND dialog) { return drv_list_box_selected_count(dialog, MSS_SEC_GRANTEES); }

std::vector<std::string> mss_chosen_grantees(HWND dialog) { return drv_list_box_selections(dialog, MSS_SEC_GRANTEES); }

// With one grantee a box alternates between unchecked and checked. With two or more it goes
// unchecked, indeterminate, checked, unchecked.
int mss_next_box_state(int old_state, int grantee_count) {
    if (old_state == BST_UNCHECKED) return grantee_count > 1 ? BST_INDETERMINATE : BST_CHECKED;
    return old_state == BST_INDETERMINATE ? BST_CHECKED : BST_UNCHECKED;
}

void mss_set_boxes(HWND dialog, int first, int last, int state) {
    for (int id = first; id <= last; ++id) SendDlgItemMessage(dialog, id, BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

bool mss_admin_exec(DriverContext* ctx, const std::string& sql) {
    clear_error(ctx);
    mss_exec_text(ctx, sql.c_str());
    return ctx->return_code == 0;
}

// Works in place, and the order matters: group[i] first falls back to everyone[i], then a user's
// own mark, if there is one, wins over it. With direct and group both DRV_PRIVILEGE_NONE, the
// result is everyone's mark. For "public" the group mark is always replaced, and for a grantee
// without a user record the direct marks are ignored.
void mss_settle_privileges(MssPrivilegeMarks& marks, int count, const MssGrantee& grantee) {
    const bool is_public = grantee.name == "public";
    for (int i = 0; i < count; ++i) {
        if (is_public || marks.group[i] == DRV_PRIVILEGE_NONE) marks.group[i] = marks.everyone[i];
        const bool own = grantee.user && marks.direct[i] != DRV_PRIVILEGE_NONE;
        marks.result[i] = own ? marks.direct[i] : marks.group[i];
    }
}

HCURSOR mss_wait_cursor() { return SetCursor(LoadCursor(0, IDC_WAIT)); }

void mss_admin_send(DriverContext* ctx, const std::vector<std::string>& statements) {
    // The first failure ends the run with its return code and message still in the context;
    // statements already sent are not undone here.
    for (const std::string& sql : statements)
        if (!mss_admin_exec(ctx, sql)) return;
}
