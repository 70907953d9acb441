// The user manager: dialog 201 lists the database's users and drops them,
// dialog 204 creates a user or gives one a new password.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "db/common/drv_lists.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_admin.h"
#include "db/oracle/ora_catalog.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "platform/oci/oci.h"

namespace {

// Each dialog keeps its state under its own window property. The procedure must attach and look up
// with the same name, or later messages find no state.
constexpr char kSelectProperty[] = "ZSELUSERBOX60";
constexpr char kDefinitionProperty[] = "ZDEFUSERBOX60";
constexpr char kListUsers[] = "SELECT USERNAME FROM SYS.ALL_USERS";
constexpr char kSelectUserFirst[] = "Please select a user first";
constexpr char kConfirmDrop[] = "Are you sure that you want to Drop User %s?";
constexpr char kConfirmDropCaption[] = "Confirm Delete User";
constexpr char kErrorCaption[] = "error";
constexpr char kMask[] = "********";

void error_box(HWND window, const char* text) { MessageBox(window, text, kErrorCaption, MB_OK | MB_ICONSTOP); }

void fill_user_list(HWND dialog, UserSelectState* state) {
    // Overwrites the pointer to the list held so far, so a caller that already has one must free
    // it first, as reload_user_list does.
    state->users = ora_list_users(dialog, state->ctx);
    // Without a list the box is left as it is: it is emptied only once there are new names to
    // show.
    if (!state->users) return;
    SendDlgItemMessage(dialog, ORA_ID_USER_LIST, LB_RESETCONTENT, 0, 0);
    for (HostListNode* node = state->users->head; node; node = node->next)
        SendDlgItemMessage(dialog, ORA_ID_USER_LIST, LB_ADDSTRING, 0, static_cast<LPARAM>(u32_from_ptr(node->item)));
}

void reload_user_list(HWND dialog, UserSelectState* state) {
    ora_free_user_list(state->ctx, state->users);
    // Cleared at once, so the state never points to the freed list while the new query runs.
    state->users = nullptr;
    fill_user_list(dialog, state);
}

// The selected user's name, or empty after telling the user to pick one.
std::string selected_user(HWND dialog) {
    const LRESULT index = SendDlgItemMessage(dialog, ORA_ID_USER_LIST, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) {
        error_box(dialog, kSelectUserFirst);
        return {};
    }
    return ora_list_box_text(dialog, ORA_ID_USER_LIST, static_cast<int>(index));
}

// Asks before it drops. The list is read again only after a successful drop; a failed one has
// already been reported by ora_drop_user and leaves the list unchanged.
void delete_user(HWND dialog, UserSelectState* state) {
    const std::string name = selected_user(dialog);
    if (name.empty()) return;
    std::string question = kConfirmDrop;
    // The name is put in as plain text, not through a printf format, so a percent sign in it stays
    // as it is and its length needs no fixed buffer.
    question.replace(question.find("%s"), 2, name);
    if (MessageBox(dialog, question.c_str(), kConfirmDropCaption, MB_YESNO) != IDYES) return;
    if (ora_drop_user(dialog, state->ctx, name.c_str())) reload_user_list(dialog, state);
}

int16_t define_user(HWND dialog, DriverContext* ctx, const char* name) {
    // The request lives in this stack frame, which lasts as long as the modal dialog runs. A NULL
    // name asks for a new user, a name for a new password of that user.
    UserDefinitionRequest request{name, ctx};
    return host_dialog_box_param(drv_instance(), ORA_DLG_USER_DEFINITION, dialog, OR7_USERDEFPROC,
                                 u32_from_ptr(&request));
}

std::string window_text(HWND dialog, int id, int length) {
    // One byte more than the length, because the count given to GetWindowText includes the closing
    // zero: a length of 5 needs 6 bytes.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowText(GetDlgItem(dialog, id), text.data(), length + 1);
    // Cut to what was really copied, so that no zero bytes stay at the end and get into the SQL
    // text.
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return text;
}

// Commits what a user statement did; false with the error in the context.
bool commit(DriverContext* ctx) {
    ora_commit(ctx);
    return ctx->return_code == 0;
}

// An error text that repeats the statement must not show the password:
// everything after IDENTIFIED BY goes, and the password wherever else it
// stands.
void mask_password(char* message, const std::string& delimited_password) {
    for (char* p = message; *p; ++p) {
        if (drv_starts_with_ignoring_case(p, "IDENTIFIED BY ")) {
            // 14 is the length of "IDENTIFIED BY " with its last blank, so the mask starts where
            // the password does. The room left is MESSAGE_SIZE less the offset of that place, and
            // the closing zero drops the rest of the message.
            std::snprintf(p + 14, MESSAGE_SIZE - static_cast<std::size_t>(p + 14 - message), "%s", kMask);
            break;
        }
    }
    // The second pass works on a string because the mask and the password may differ in length.
    // Each search goes on 8 characters further, behind the mask just written, so the loop moves
    // forward and does not search its own stars.
    std::string text = message;
    for (std::size_t at = text.find(delimited_password); at != std::string::npos;
         at = text.find(delimited_password, at + sizeof kMask - 1))
        text.replace(at, delimited_password.size(), kMask);
    // A mask longer than the password can make the text grow, so it is cut to the message area on
    // the way back.
    std::snprintf(message, MESSAGE_SIZE, "%s", text.c_str());
}

}  // namespace

void ora_free_user_list(DriverContext* ctx, HostList* users) {
    if (!users) return;
    // The names are pool blocks of their own and are reached through the nodes, so they must be
    // freed before the list goes.
    for (HostListNode* node = users->head; node; node = node->next) host_mem_free(ctx->pool, node->item);
    host_list_destroy_2(users);
}

// The caller owns the list and gives it back with ora_free_user_list. NULL means a failure, which
// has already been shown in a box, or a query without rows, since the list is created with the
// first row.
HostList* ora_list_users(HWND window, DriverContext* ctx) {
    ctx->return_code = 0;  // a dialog's earlier statement may have failed
    ctx->message[0] = '\0';
    if (!ora_catalog_connected(ctx)) {
        error_box(window, ctx->message);
        return nullptr;
    }
    std::string sql = kListUsers;
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code != 0) {
        error_box(window, ctx->message);
        return nullptr;
    }
    HostList* users = nullptr;
    bool out_of_memory = false;
    const uint16_t code = ora_catalog_fetch(ctx, [&](int row) {
        uint16_t length = 0;
        const char* name = ora_catalog_value(ctx, 1, row, &length);
        // The value comes with a separate length, so one more byte is taken for the closing zero
        // that the list box needs.
        auto* text = static_cast<char*>(host_mem_alloc(ctx->pool, length + 1u, 0));
        if (!users) users = host_list_create(ctx->pool, 0);
        if (text && users) {
            std::memcpy(text, name, length);
            text[length] = '\0';
            if (drv_list_append(users, text)) return true;
        }
        // Either the list could not be created or the append failed, so the list does not hold
        // this text and it is freed here. Answering false stops the fetch.
        if (text) host_mem_free(ctx->pool, text);
        out_of_memory = true;
        return false;
    });
    // The names listed so far stay: the box tells that the list is cut.
    if (out_of_memory) {
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY);
        error_box(window, ctx->message);
    } else if (!ora_fetch_ended_cleanly(code)) {
        // The fetch broke off with an Oracle error, which is taken from the cursor. Names read
        // before it are still returned.
        ora_set_error(ctx, ptr_from_u32<OciArea>(ctx->dbms_handle));
        error_box(window, ctx->message);
    }
    return users;
}

int ora_drop_user(HWND window, DriverContext* ctx, const char* user_name) {
    std::string sql = "DROP USER ";
    ora_append_identifier(sql, user_name);  // as the dictionary holds it
    const OraConnection* conn = ora_connection(ctx);
    if (conn && conn->sql_trace) ora_report_statement(ctx, sql.c_str());
    // The commit runs only when the statement succeeded. Both leave their error in the context, so
    // one box serves for either failure.
    if (!ora_admin_execute(ctx, sql.c_str()) || !commit(ctx)) {
        error_box(window, ctx->message);
        return 0;
    }
    return 1;
}

// Creates the user or changes the password, depending on new_user. The lengths are those of the
// two edit fields and size the buffers. On failure the error is shown here and 0 tells the dialog
// to stay open.
int ora_save_user(HWND dialog, UserDefinitionState* state, int name_length, int password_length) {
    DriverContext* ctx = state->ctx;
    std::string name = window_text(dialog, ORA_ID_USER_NAME, name_length);
    std::string password = window_text(dialog, ORA_ID_USER_PASSWORD, password_length);
    // For an existing user the name came from the dictionary and must keep its case: upper-casing
    // a user stored as Scott would address SCOTT, a different name once delimited.
    if (state->new_user) AnsiUpper(name.data());  // typed: the name Oracle takes from an undelimited text
    AnsiUpper(password.data());

    // Kept apart from the statement because mask_password must look for the password exactly as it
    // stands in the SQL text, delimiters included.
    std::string delimited_password;
    ora_append_identifier(delimited_password, password);
    std::string sql = state->new_user ? "CREATE USER " : "ALTER USER ";
    ora_append_identifier(sql, name);
    sql += " IDENTIFIED BY ";
    sql += delimited_password;
    // Never traced and never cached: the text carries the password.
    if (!ora_admin_execute(ctx, sql.c_str()) || !commit(ctx)) {
        // Must come before the box, since Oracle's error text may repeat the statement.
        mask_password(ctx->message, delimited_password);
        error_box(dialog, ctx->message);
        return 0;
    }
    return 1;
}

int16_t OR7_USERSELECTPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (message == WM_INITDIALOG) {
        auto state = DrvDialogState<UserSelectState>::attach(window, kSelectProperty);
        if (!state.get()) {
            // Without state no later command could be served, so the dialog ends at once with 0.
            EndDialog(window, 0);
            return 1;
        }
        state->ctx = ptr_from_u32<DriverContext>(static_cast<uint32_t>(lparam));
        fill_user_list(window, state.get());
        host_dialog_init(window);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    DrvDialogState<UserSelectState> state(window, kSelectProperty);
    // Commands that arrive before the state is attached or after it is released are left
    // unhandled.
    if (!state.get()) return 0;
    switch (wparam) {
        case ORA_ID_USER_DELETE: delete_user(window, state.get()); return 1;
        case ORA_ID_USER_MODIFY: {
            const std::string name = selected_user(window);
            // A new password changes no name, so the list is not read again.
            if (!name.empty()) define_user(window, state->ctx, name.c_str());
            return 1;
        }
        case ORA_ID_USER_NEW:
            if (define_user(window, state->ctx, nullptr) != 0) reload_user_list(window, state.get());
            return 1;
        case IDCANCEL:
            // The names go before the state, which holds both the list pointer and the context
            // needed to free it.
            ora_free_user_list(state->ctx, state->users);
            state.release();
            EndDialog(window, IDCANCEL);
            return 1;
        default: return 0;
    }
}

int16_t OR7_USERDEFPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (message == WM_INITDIALOG) {
        const auto* request = ptr_from_u32<const UserDefinitionRequest>(static_cast<uint32_t>(lparam));
        auto state = DrvDialogState<UserDefinitionState>::attach(window, kDefinitionProperty);
        if (!state.get() || !request) {
            state.release();
            EndDialog(window, 0);
            return 1;
        }
        // Only the context is kept from the request; the name goes into the edit field. Later
        // messages therefore do not need the request.
        state->ctx = request->ctx;
        state->new_user = request->user_name == nullptr;
        if (request->user_name) {
            SetDlgItemText(window, ORA_ID_USER_NAME, request->user_name);
            // The name field shows which user is meant but cannot be edited, since the statement
            // is built from its text and would otherwise alter another user.
            SendDlgItemMessage(window, ORA_ID_USER_NAME, EM_SETREADONLY, 1, 0);
        }
        host_dialog_init(window);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    DrvDialogState<UserDefinitionState> state(window, kDefinitionProperty);
    if (!state.get()) return 0;
    switch (wparam) {
        case IDOK: {
            const int name_length = GetWindowTextLength(GetDlgItem(window, ORA_ID_USER_NAME));
            const int password_length = GetWindowTextLength(GetDlgItem(window, ORA_ID_USER_PASSWORD));
            char text[MESSAGE_SIZE] = "";
            if (name_length == 0 || password_length == 0) {
                // With both fields empty the missing name is reported first.
                drv_load_string(name_length == 0 ? ORA_STR_ENTER_USER_NAME : ORA_STR_ENTER_PASSWORD, text,
                                sizeof text);
                error_box(window, text);
            } else if (ora_save_user(window, state.get(), name_length, password_length)) {
                // Reached only after a successful save. On failure the dialog stays open with its
                // texts, so the user can correct them and try again.
                state.release();
                EndDialog(window, IDOK);
            }
            return 1;
        }
        case IDCANCEL:
            state.release();
            EndDialog(window, IDCANCEL);
            return 1;
        default: return 0;
    }
}
