// What the administration dialogs share: the commands that reach them, the
// menu items, the list of dialog states, the message boxes and the user
// and level statements.
#include "db/informix/inf_admin.h"

#include <cstring>
#include <string>

#include "db/common/commands.h"
#include "db/common/drv_menu.h"
#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/drv_window_list.h"
#include "db/common/host_services.h"
#include "db/informix/inf_catalog.h"
#include "db/informix/inf_driver.h"
#include "db/informix/inf_statements.h"
#include "db/informix/inf_types.h"

namespace {

// One client statement name serves all GRANT and REVOKE texts, so each run prepares it, executes
// it and frees it before the next text can use it.
constexpr char kPrivilegeStatement[] = "exstmtid";
constexpr char kUserTypeSelect[] = " select usertype from 'informix' . sysusers where username = ?";
constexpr char kUserListSelect[] = " select username from 'informix' . sysusers";
constexpr char kCatalogOwner[] = "informix";
constexpr int kCaptionSize = 65;

// Head of the list shared by the dialogs of all contexts. It is null until the first state is
// added, and each state lives in the pool of its own context.
HostList* g_dialog_states = nullptr;
// A single slot, overwritten by each dialog run and not cleared afterwards. A dialog procedure has
// to take the context at WM_INITDIALOG, before another dialog replaces it.
DriverContext* g_dialog_context = nullptr;

// The menu reads 4812, 4810, 4811: each is inserted at the top.
constexpr UINT kInsertOrder[] = {INF_MENU_USERS, INF_MENU_CREATE_USER, INF_MENU_TABLE_SECURITY};
// The server decides what a user may do; the grey items only spare the
// others a dialog whose statements the server would refuse.
constexpr UINT kCatalogOwnerOnly[] = {INF_MENU_USERS, INF_MENU_CREATE_USER};

std::string load_text(UINT id) {
    char text[MESSAGE_SIZE] = "";
    drv_load_string(id, text, sizeof text);
    return text;
}

// A fresh outcome for the next step of a dialog: an earlier step's error
// is shown already.
void clear_outcome(DriverContext* ctx) {
    ctx->return_code = 0;
    ctx->message[0] = '\0';
}

// Nothing is put between the pieces, so the loaded strings must bring their own blanks. For a DBA
// grant to anna, strings 1202, 1007 and 1204 are joined and "anna" follows unquoted, which is why
// the name is checked before any text is built.
bool level_statement(InfDialogState* state, UINT verb, UINT level, UINT joint, const char* user) {
    if (!inf_check_user_name(state, user ? user : "")) return false;
    return inf_execute_privilege_text(state, load_text(verb) + load_text(level) + load_text(joint) + user);
}

}  // namespace

void inf_admin_dialog(DriverContext* ctx, uint16_t command) {
    switch (command) {
        case CMD_ADD_ADMIN_MENU: inf_add_admin_menu(ctx); return;
        case CMD_OPEN_ADMIN_DIALOG: inf_open_admin_dialog(ctx); return;
        case CMD_CONNECT: inf_connect_prompt(ctx); return;
        default: return;
    }
}

void inf_add_admin_menu(DriverContext* ctx) {
    const HMENU menu = ctx->word_arg;
    if (!menu) return;
    drv_insert_menu_items(menu, kInsertOrder);
    // The comparison ignores case, so "INFORMIX" keeps all three items active; another user id is
    // left with Table Security only.
    if (!drv_equal_ignoring_case(ctx->user_id, kCatalogOwner)) drv_gray_menu_items(menu, kCatalogOwnerOnly);
}

void inf_open_admin_dialog(DriverContext* ctx) {
    const auto* request = ptr_from_u32<const AdminDialogRequest>(ctx->first_arg);
    if (!request) return;
    switch (request->menu_id) {
        case INF_MENU_CREATE_USER:
            inf_run_dialog(ctx, INF_DLG_CREATE_USER, request->parent_window, INF_USERBOXPROC);
            break;
        case INF_MENU_TABLE_SECURITY:
            inf_run_dialog(ctx, INF_DLG_TABLE_SECURITY, request->parent_window, INF_SECURITYBOXPROC);
            break;
        // INF_MENU_USERS has no case of its own: it and any unlisted id open the Users dialog.
        default: inf_run_dialog(ctx, INF_DLG_USERS, request->parent_window, INF_USERSELECTBOXPROC); break;
    }
    // The dialogs showed their own errors.
    clear_outcome(ctx);
}

void inf_set_dialog_context(DriverContext* ctx) { g_dialog_context = ctx; }
DriverContext* inf_dialog_context() { return g_dialog_context; }

int16_t inf_run_dialog(DriverContext* ctx, UINT template_id, HWND parent, HostDialogProc procedure,
                       uint32_t parameter) {
    // Must come before the dialog box call, which sends WM_INITDIALOG before it returns.
    inf_set_dialog_context(ctx);
    return host_dialog_box_param(drv_instance(), static_cast<uint16_t>(template_id), parent, procedure, parameter);
}

InfDialogState* inf_dialog_state_new(DriverContext* ctx, HWND window) {
    if (!ctx) return nullptr;
    auto* state = inf_new_record<InfDialogState>(ctx);
    if (!state) return nullptr;
    state->ctx = ctx;
    state->window = window;
    // The record starts zeroed, but "does not have this level" is written as a blank, the same
    // value inf_read_user_type stores.
    state->dba_marker = ' ';
    state->resource_marker = ' ';
    // Once listed, the state belongs to the window and is released by inf_dialog_state_free. If
    // listing fails, nothing else could find it, so it is freed here.
    if (drv_window_list_add(&g_dialog_states, ctx->pool, state)) return state;
    host_mem_free(ctx->pool, state);
    return nullptr;
}

InfDialogState* inf_dialog_state_start(DriverContext* ctx, HWND window) {
    InfDialogState* state = inf_dialog_state_new(ctx, window);
    // EndDialog only marks the dialog for closing and then returns, so the caller still has to
    // test for null before using the state.
    if (!state) EndDialog(window, 0);
    return state;
}

InfDialogState* inf_dialog_state_find(HWND window) {
    return drv_window_list_find<InfDialogState>(g_dialog_states, window);
}

void inf_dialog_state_free(HWND window) {
    InfDialogState* state = inf_dialog_state_find(window);
    if (!state) return;
    // The removal names no state: it relies on the find just above having made this entry the
    // current one, so no other lookup may come between them.
    drv_window_list_remove_current(&g_dialog_states);
    // The pool pointer is read out first because it is reached through the state, which is freed
    // last, after its table list.
    HostPool* pool = state->ctx->pool;
    if (state->tables) host_free_catalog_list(pool, state->tables);
    host_mem_free(pool, state);
}

int inf_dialog_message(const InfDialogState* state, const char* text, UINT style) {
    // Holds 64 characters of the title and the NUL; a longer title is cut.
    char caption[kCaptionSize] = "";
    GetWindowText(state->window, caption, sizeof caption);
    return MessageBox(state->window, text, caption, style);
}

void inf_show_error(const InfDialogState* state) { inf_dialog_message(state, state->ctx->message, MB_OK | MB_ICONERROR); }

bool inf_execute_privilege_text(InfDialogState* state, const std::string& text) {
    DriverContext* ctx = state->ctx;
    clear_outcome(ctx);
    InfConnection* conn = inf_connection_with_buffer(ctx);
    // The comparison is >= because the NUL needs a byte too: a 4096-byte buffer takes 4095
    // characters and refuses 4096.
    if (conn && text.size() >= conn->sql_buffer_size) drv_fail_with(ctx, INF_STR_STATEMENT_TOO_LONG);
    if (!conn || ctx->return_code != 0) {
        inf_show_error(state);
        return false;
    }
    std::memcpy(conn->sql_buffer, text.c_str(), text.size() + 1);
    esql_prepare(kPrivilegeStatement, conn->sql_buffer);
    if (esql_sqlca.sqlcode == 0) {
        esql_execute(kPrivilegeStatement, nullptr);
        // FREE must not hide the EXECUTE's failure.
        const EsqlSqlca outcome = esql_sqlca;
        esql_free(kPrivilegeStatement);
        esql_sqlca = outcome;
    }
    if (esql_sqlca.sqlcode >= 0) return true;
    inf_set_error_from_sqlca(ctx);
    inf_show_error(state);
    return false;
}

bool inf_check_user_name(const InfDialogState* state, const std::string& user) {
    // The limit is inclusive, so the eight letters of "informix" pass and a ninth character is
    // refused.
    if (user.size() <= INF_USER_NAME_MAX && inf_is_identifier(user.c_str())) return true;
    char text[MESSAGE_SIZE];
    wsprintf(text, load_text(INF_STR_BAD_USER_NAME).c_str(), user.c_str());
    inf_dialog_message(state, text, MB_OK | MB_ICONERROR);
    return false;
}

int inf_read_user_type(InfDialogState* state, const char* user, bool store) {
    DriverContext* ctx = state->ctx;
    clear_outcome(ctx);
    char type[2] = "";
    InfHostVariables input, output;
    // The name travels as the value of the "?", not as part of the SQL text, so it needs no
    // identifier check here.
    input.text_in(user);
    output.text_out(type, sizeof type);
    // The callback returns false to stop after the first row; the row count then tells whether the
    // user exists.
    const int rows = inf_read_cursor({"usrcursor", kUserTypeSelect}, &input, output, [] { return false; });
    inf_end_catalog_read(ctx);
    if (ctx->return_code != 0) {
        inf_show_error(state);
        return -1;
    }
    if (rows == 0) return 0;
    if (store) {
        drv_copy_bounded(state->user, sizeof state->user, user);
        // Type 'D' gives the markers 'R' and ' ', type 'R' gives ' ' and 'R', and any other type
        // leaves both blank. An unknown user has returned earlier, leaving the state as it was.
        state->dba_marker = type[0] == 'D' ? 'R' : ' ';
        state->resource_marker = type[0] == 'R' ? 'R' : ' ';
    }
    return 1;
}

void inf_fill_user_list(InfDialogState* state, HWND dialog, bool table_security) {
    DriverContext* ctx = state->ctx;
    clear_outcome(ctx);
    SendDlgItemMessage(dialog, INF_ID_USER_LIST, LB_RESETCONTENT, 0, 0);
    char name[CATALOG_NAME_SIZE] = "";
    InfHostVariables output;
    output.text_out(name, sizeof name);
    const int rows = inf_read_cursor({"usrscursor", kUserListSelect}, nullptr, output, [&] {
        // The fetch buffer is reused for each row, and this copy lasts until the end of the
        // callback, long enough because SendDlgItemMessage returns only after the list box has
        // handled the string.
        const std::string line(inf_fetched_text(name));
        SendDlgItemMessage(dialog, INF_ID_USER_LIST, LB_ADDSTRING, 0, static_cast<LPARAM>(u32_from_ptr(line.c_str())));
        return true;
    });
    inf_end_catalog_read(ctx);
    if (ctx->return_code != 0) inf_show_error(state);
    // Runs after a failed read too, so the button follows the row count. It also has to precede
    // the SetFocus on IDOK below, since a disabled button cannot take the focus.
    EnableWindow(GetDlgItem(dialog, IDOK), rows > 0);
    if (table_security) return;
    if (rows > 0) {
        SendDlgItemMessage(dialog, INF_ID_USER_LIST, LB_SETCURSEL, 0, 0);
        SetFocus(GetDlgItem(dialog, IDOK));
    } else {
        SetFocus(GetDlgItem(dialog, INF_ID_NEW_USER));
    }
}

// On false the user has already seen a box, from the name check or from the failed statement, so
// the caller need not show another.
bool inf_grant_level(InfDialogState* state, UINT level, const char* user) {
    return level_statement(state, INF_STR_GRANT, level, INF_STR_TO, user);
}

bool inf_revoke_level(InfDialogState* state, UINT level, const char* user) {
    return level_statement(state, INF_STR_REVOKE, level, INF_STR_FROM, user);
}
