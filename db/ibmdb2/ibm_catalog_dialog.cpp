// The Catalog Database dialog: catalogs a database under an alias of the
// client's directory, or uncatalogs one, never the database of the open
// connection.  Reached from the login dialog and from the menu item the
// driver adds to the host's menu.
#include <cstring>
#include <string>
#include <string_view>

#include "db/common/drv_dialog_state.h"
#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/ibmdb2/ibm_dialogs.h"

namespace {

// The window property that ties the state to the dialog; init_dialog attaches under it and
// command() looks it up again.
constexpr char kProperty[] = "IBMCATDILOG";
constexpr char kCatalogCaption[] = "Catalog Database";
constexpr char kUncatalogCaption[] = "UnCatalog Database";
constexpr char kFailureCaption[] = "Catalog Database Failure";
constexpr char kRefusal[] =
    "Quillstone does not support cataloging databases for the IBM CAE 1.2 or WIN/SDK 2.1.  Use the  Command Line "
    "Interface that IBM provides.";
constexpr int kMenuTextSize = 99;

using CatalogState = DrvDialogState<IbmCatalogRecord*>;

// The state holds a pointer to a slot that in turn holds the record, so both levels are tested.
IbmCatalogRecord* record_of(const CatalogState& state) { return state.get() ? *state.get() : nullptr; }

std::string field_text(const char* field, std::size_t size) {
    // A directory field that is filled to its full width may have no NUL, so the length is bounded
    // by the field.
    return std::string(drv_trim_trailing_blanks(std::string_view(field, strnlen(field, size))));
}

// The text of an edit, at most `max` characters, trailing blanks cut.
std::string typed_text(HWND window, int id, int max) {
    // Sized for the comment and used for the names too, so `max` must not exceed
    // IBM_DIRECTORY_COMMENT_MAX. The count passed below includes the NUL.
    char text[IBM_DIRECTORY_COMMENT_MAX + 1] = {};
    GetDlgItemText(window, id, text, max + 1);
    return std::string(drv_trim_trailing_blanks(text));
}

void show_entry(HWND window, const CaeDirectoryEntry& entry) {
    SetDlgItemText(window, IBM_CATALOG_DATABASE, field_text(entry.database, sizeof entry.database).c_str());
    SetDlgItemText(window, IBM_CATALOG_ALIAS, field_text(entry.alias, sizeof entry.alias).c_str());
    SetDlgItemText(window, IBM_CATALOG_NODE, field_text(entry.node, sizeof entry.node).c_str());
    SetDlgItemText(window, IBM_CATALOG_COMMENT, field_text(entry.comment, sizeof entry.comment).c_str());
}

void init_dialog(HWND window, IbmCatalogRecord* record) {
    CatalogState state = CatalogState::attach(window, kProperty);
    // Without a state no button could find the record, so the dialog closes at once; the record's
    // result is still the zero it was cleared to.
    if (!state.get()) {
        EndDialog(window, 0);
        return;
    }
    *state.get() = record;
    record->result = IBM_CATALOG_NOTHING;
    bool alternate = false;
    // The alias is empty when the dialog comes from the menu, and the directory is then not
    // searched.
    if (record->alias[0] && ibm_find_directory_entry(record->alias, &record->entry)) {
        show_entry(window, record->entry);
        // The adapter is accepted both as the number 1 and as the character '1'.
        alternate = record->entry.adapter == 1 || record->entry.adapter == '1';
    } else {
        std::memset(&record->entry, 0, sizeof record->entry);
    }
    // Remote is preselected whatever the entry found says; just the adapter choice follows the
    // entry.
    CheckRadioButton(window, IBM_CATALOG_REMOTE, IBM_CATALOG_LOCAL, IBM_CATALOG_REMOTE);
    CheckRadioButton(window, IBM_CATALOG_PRIMARY, IBM_CATALOG_ALTERNATE,
                     alternate ? IBM_CATALOG_ALTERNATE : IBM_CATALOG_PRIMARY);
    for (int id : {IBM_CATALOG_DATABASE, IBM_CATALOG_ALIAS, IBM_CATALOG_NODE})
        SendDlgItemMessage(window, id, EM_LIMITTEXT, IBM_DIRECTORY_NAME_MAX, 0);
    SendDlgItemMessage(window, IBM_CATALOG_COMMENT, EM_LIMITTEXT, IBM_DIRECTORY_COMMENT_MAX, 0);
    host_dialog_init(window);
}

void end_dialog(HWND window, CatalogState& state) {
    // The result is read first because the record is reached through the state that is released
    // next. The record itself belongs to run_catalog_dialog.
    const int result = record_of(state)->result;
    state.release();
    EndDialog(window, result);
}

// The client's failure, as the error routine words it, in a box; nothing of
// it stays in the context.
void show_failure(HWND window, DriverContext* ctx, const char* caption) {
    // The report reads the shared SQLCA, so this has to run before another client call replaces
    // it.
    ibm_report_sqlca_error(ctx);
    MessageBox(window, ctx->message, caption, MB_OK | MB_ICONERROR);
    // The user has seen the message, so text and code are cleared and the caller of the dialog
    // does not show the failure again.
    ctx->message[0] = '\0';
    ctx->return_code = STATUS_OK;
}

// A name that fails the rule is shown its message; the dialog stays.
bool name_acceptable(HWND window, const std::string& name, UINT message) {
    if (ibm_valid_directory_name(name.c_str())) return true;
    char text[MESSAGE_SIZE];
    drv_load_string(message, text, sizeof text);
    MessageBox(window, text, kCatalogCaption, MB_OK | MB_ICONERROR);
    return false;
}

// Three ways out: a signed-on alias closes the dialog, an invalid name leaves it open for
// correction, and an attempt to catalog closes it whether or not it succeeds.
void press_catalog(HWND window, CatalogState& state) {
    IbmCatalogRecord* record = record_of(state);
    DriverContext* ctx = record->ctx;
    const std::string database = typed_text(window, IBM_CATALOG_DATABASE, IBM_DIRECTORY_NAME_MAX);
    std::string alias = typed_text(window, IBM_CATALOG_ALIAS, IBM_DIRECTORY_NAME_MAX);
    // An alias left blank takes the database name, and the signed-on test and the name rule then
    // apply to that.
    if (alias.empty()) alias = database;
    if (ibm_refuse_signed_on_database(window, record, alias.c_str())) return end_dialog(window, state);
    const std::string node = typed_text(window, IBM_CATALOG_NODE, IBM_DIRECTORY_NAME_MAX);
    // The checks stop at the first bad name, so one message is shown at a time. Nothing in the
    // directory has been changed yet.
    if (!name_acceptable(window, database, IBM_STR_INVALID_DATABASE_NAME) ||
        !name_acceptable(window, alias, IBM_STR_INVALID_ALIAS) || !name_acceptable(window, node, IBM_STR_INVALID_NODE))
        return;
    char comment[IBM_DIRECTORY_COMMENT_MAX + 1] = {};
    // Read directly and not through typed_text, so trailing blanks of the comment are kept.
    GetDlgItemText(window, IBM_CATALOG_COMMENT, comment, sizeof comment);
    const char type = IsDlgButtonChecked(window, IBM_CATALOG_LOCAL) ? '0' : '1';
    const char adapter = IsDlgButtonChecked(window, IBM_CATALOG_ALTERNATE) ? '1' : '0';
    // The same alias is replaced: uncataloged first.
    if (drv_equal_ignoring_case(record->alias, alias.c_str())) {
        // A failure here is shown but does not stop the cataloging below.
        if (cae_uncatalog_database(alias.c_str(), &ibm_sqlca()) != 0) {
            show_failure(window, ctx, kCatalogCaption);
        } else {
            // Recorded at once, because the cataloging may still fail. If the old SALES entry is
            // removed and the new one refused, the dialog answers "uncataloged" with an empty
            // alias.
            record->result = IBM_CATALOG_UNCATALOGED;
            record->alias[0] = '\0';
        }
    }
    if (cae_catalog_database(database.c_str(), alias.c_str(), type, node.c_str(), adapter, comment,
                             IBM_CATALOG_CODE_PAGE, &ibm_sqlca()) != 0) {
        show_failure(window, ctx, kCatalogCaption);
    } else {
        record->result = IBM_CATALOG_CATALOGED;
        // The alias is stored only on success; run_catalog_dialog copies it to the context from
        // here.
        drv_copy_bounded(record->alias, sizeof record->alias, alias);
    }
    end_dialog(window, state);
}

void press_uncatalog(HWND window, CatalogState& state) {
    IbmCatalogRecord* record = record_of(state);
    const std::string alias = typed_text(window, IBM_CATALOG_ALIAS, IBM_DIRECTORY_NAME_MAX);
    // A refusal or a failure leaves the result at "nothing", and the dialog closes in those cases
    // too.
    if (!ibm_refuse_signed_on_database(window, record, alias.c_str())) {
        if (cae_uncatalog_database(alias.c_str(), &ibm_sqlca()) != 0) {
            show_failure(window, record->ctx, kUncatalogCaption);
        } else {
            record->alias[0] = '\0';
            std::memset(&record->entry, 0, sizeof record->entry);
            record->result = IBM_CATALOG_UNCATALOGED;
        }
    }
    end_dialog(window, state);
}

void command(HWND window, WPARAM id) {
    CatalogState state(window, kProperty);
    // A command that arrives before the record is attached or after it is released is dropped.
    if (!record_of(state)) return;
    // The whole WPARAM is compared, so a control message with a notification code in the high word
    // matches no case.
    switch (id) {
        case IBM_CATALOG_DO_CATALOG: return press_catalog(window, state);
        case IBM_CATALOG_DO_UNCATALOG: return press_uncatalog(window, state);
        case IBM_CATALOG_EXIT:
        case IDCANCEL: return end_dialog(window, state);
        default: return;
    }
}

// The record is the only link between dialog and caller: it carries the alias in, and the alias
// and result out. It lives in the pool until the modal dialog has returned.
void run_catalog_dialog(DriverContext* ctx, HWND window, bool from_login) {
    auto* record = static_cast<IbmCatalogRecord*>(host_mem_alloc(ctx->pool, sizeof(IbmCatalogRecord), 0));
    if (!record) return;
    std::memset(record, 0, sizeof *record);
    record->ctx = ctx;
    if (from_login) drv_copy_bounded(record->alias, sizeof record->alias, ctx->database);
    // The record travels as a 32-bit value in the LPARAM of WM_INITDIALOG. The box's return value
    // is not used, as the result is read from the record.
    host_dialog_box_param(drv_instance(), IBM_DIALOG_CATALOG, window, IBM5_CATDBPROC, u32_from_ptr(record));
    // Opened from the menu, the dialog leaves the context's database name alone.
    if (from_login) {
        if (record->result == IBM_CATALOG_CATALOGED) {
            ibm_replace_context_text(ctx, offsetof(DriverContext, database), record->alias);
            // The return code doubles as the answer to the login dialog, telling it that the
            // database name has changed.
            ctx->return_code = IBM_CATALOG_CATALOGED;
        } else if (record->result == IBM_CATALOG_UNCATALOGED) {
            // Emptied in place; a context without a database text has nothing to clear.
            if (char* database = ctx->database) database[0] = '\0';
            ctx->return_code = IBM_CATALOG_UNCATALOGED;
        }
    }
    host_mem_free(ctx->pool, record);
}

}  // namespace

int16_t IBM5_CATDBPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    switch (message) {
        case WM_INITDIALOG:
            init_dialog(window, ptr_from_u32<IbmCatalogRecord>(static_cast<uint32_t>(lparam)));
            // A nonzero answer lets Windows give the focus to the first control.
            return 1;
        case WM_COMMAND:
            command(window, wparam);
            return 1;
        default:
            return 0;
    }
}

void ibm_open_catalog_dialog(DriverContext* ctx, HWND window, bool from_login) {
    if (ibm_state().cataloging_refused == 1) {
        MessageBox(window, kRefusal, kFailureCaption, MB_OK | MB_ICONERROR);
        // The refusal has been shown here, so the caller is not given an error to report.
        ctx->return_code = STATUS_OK;
        return;
    }
    run_catalog_dialog(ctx, window, from_login);
}

// True means the message was shown and the caller must leave the directory alone; both buttons
// then close the dialog. Case is ignored, so "sales" is refused while SALES is open.
bool ibm_refuse_signed_on_database(HWND window, const IbmCatalogRecord* record, const char* alias) {
    const IbmDriverState& state = ibm_state();
    if (state.connection_count <= 0 || !state.live.open || !drv_equal_ignoring_case(state.live.database, alias))
        return false;
    DriverContext* ctx = record->ctx;
    drv_load_message(ctx, IBM_STR_SIGNED_ON_DATABASE, MESSAGE_SIZE);
    MessageBox(window, ctx->message, kUncatalogCaption, MB_OK | MB_ICONERROR);
    ctx->message[0] = '\0';
    return true;
}

void ibm_admin_dialog(DriverContext* ctx) {
    const AdminDialogRequest* request = ptr_from_u32<const AdminDialogRequest>(ctx->first_arg);
    // Requests for other menu items are left unanswered.
    if (request && request->menu_id == IBM_MENU_CATALOG) ibm_open_catalog_dialog(ctx, request->parent_window, false);
}

void ibm_insert_catalog_menu_item(DriverContext* ctx) {
    char text[kMenuTextSize + 1];
    drv_load_string(IBM_STR_CATALOG_MENU_ITEM, text, sizeof text);
    // The item goes to the top of the menu whose handle is in word_arg. Its command id is the one
    // ibm_admin_dialog tests for.
    InsertMenu(static_cast<HMENU>(ctx->word_arg), 0, MF_BYPOSITION | MF_STRING, IBM_MENU_CATALOG, text);
}
