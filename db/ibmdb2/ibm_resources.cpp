// The driver's resources: its string table and its export table.
#include "db/ibmdb2/ibm_catalog.h"
#include "db/ibmdb2/ibm_dialogs.h"
#include "db/ibmdb2/ibm_driver.h"
#include "db/ibmdb2/ibm_fetch.h"
#include "db/ibmdb2/ibm_profile.h"
#include "db/ibmdb2/ibm_statements.h"
#include "platform/win16/win16_resources.h"

namespace {

// Gathers the driver's texts, dialog layouts and exported names into constant tables that
// qs_module_resources hands to the loader as one record. The control arrays come before the dialog
// table that refers to them, and the string, export and dialog tables each end with a zero row, so
// new entries go ahead of it. Messages with %ld or %s are printf formats: whoever fills one in
// must pass arguments of the same number, type and order, so rewording must keep the placeholders.
// The type names are found by number, as with 3 for DECIMAL and 23 for decimal, so a new type
// needs both rows.
const win16::StringResource ibm_strings[] = {
    // The type names: a type id is the string id of its upper-case name,
    // 20 more that of the lower-case name the painters' combo boxes list.
    {1, "CHAR"},
    {2, "DATE"},
    {3, "DECIMAL"},
    {4, "FLOAT"},
    {5, "INTEGER"},
    {6, "LONG VARCHAR"},
    {7, "SMALLINT"},
    {8, "TIME"},
    {9, "TIMESTAMP"},
    {10, "VARCHAR"},
    {21, "character"},
    {22, "date"},
    {23, "decimal"},
    {24, "float"},
    {25, "integer"},
    {26, "long varchar"},
    {27, "smallint"},
    {28, "time"},
    {29, "timestamp"},
    {30, "varchar"},
    {IBM_STR_SQL_ERROR, "SQL error %ld has occurred."},
    {IBM_STR_STATEMENT_TOO_LONG, "SQL statement is too long. Please reduce it to 10000 bytes."},
    {IBM_STR_SEE_MANUAL, "Please refer to your DB2 Error Messages Manual."},
    {IBM_STR_CURSOR_LIMIT, "Cursor limit is reached - maximum number is 5"},
    {IBM_STR_BIND_PACKAGE, "You must bind the Quillstone package to this database."},
    {IBM_STR_COMMUNICATIONS, "This indicates a communications error.  The reason code is: "},
    {IBM_STR_TOKENS_ARE, "SQLERRMC tokens are (1) "},
    {IBM_STR_SQL_ERROR_STATE, "SQL error %ld has occurred. SQLSTATE is: %s."},
    {IBM_STR_NOT_CATALOGED, "This database is not Cataloged on your local workstation."},
    {IBM_STR_NO_CATALOG_TABLES, "Catalog tables could not be created and are not available for use."},
    {IBM_STR_ROWS_PENDING, "Only cancel command is allowed when the rows are pending."},
    {IBM_STR_RESPONSE_PENDING, "Only cancel command is allowed when the response from the server is pending."},
    {IBM_STR_SEE_MVS_MANUAL, "Please refer to DB2/MVS Messages and Codes."},
    {IBM_STR_MVS_CHECK_PENDING, "DB2/MVS warning: %s.  Tablespace %s in Database %s has been put in Check Pending."},
    {IBM_STR_MVS_WARNING, "DB2/MVS warning: %s.  Pgm: %s.  Arguments: %s  %s"},
    {IBM_STR_MVS_ERROR, "DB2/MVS error: %s.  Pgm: %s.  Arguments: %s  %s"},
    {IBM_STR_NULL_STATEMENT, "Null string passed to Execute request"},
    {IBM_STR_NOT_LOGGED_IN, "Not logged in: there is no connection record to connect."},
    {IBM_STR_DATABASE_TOO_LONG, "The database name is longer than 19 characters."},
    {IBM_STR_OTHER_CONNECTION,
     "The database connection of this application is open to another database or for another user."},
    {IBM_STR_CATALOG_OWNER_REFUSED,
     "The catalog owner must be a name of at most 8 letters, digits, _, @, # or $: the DBParm value is not used."},
    {IBM_STR_SYSTEM_OWNER_REFUSED,
     "The system owner must be a name of at most 8 letters, digits, _, @, # or $: the DBParm value is not used."},
    {IBM_STR_TOO_MANY_COLUMNS, "The result has more columns than the 255 the driver can describe and fetch."},
    {IBM_STR_TOO_MANY_TIMESTAMPS, "The result has more TIMESTAMP columns than the 100 the driver can fetch."},
    // The catalog reads.
    {IBM_STR_NAME_TOO_LONG, "The name is longer than the catalog holds: 18 characters, 8 for an owner."},
    {IBM_STR_CATALOG_STATEMENT_TOO_LONG,
     "The catalog statement is longer than 65535 bytes: shorten the table criteria or the group id."},
    // The login and Catalog Database dialogs.
    {IBM_STR_INVALID_USER_ID, "Invalid user id entered"},
    {IBM_STR_INVALID_DATABASE_NAME, "Invalid database name entered."},
    {IBM_STR_INVALID_ALIAS, "Invalid database alias name specified."},
    {IBM_STR_INVALID_NODE, "Invalid server node specified."},
    {IBM_STR_SIGNED_ON_DATABASE, "You cannot perform catalog maintenance on the database you are signed on to."},
    {IBM_STR_CATALOG_MENU_ITEM, "&Catalog Database..."},
    // The profile pages: the DBMS identifier and the editor's title.
    {IBM_STR_DBMS_ID, "IBM Database"},
    {IBM_STR_PROFILE_TITLE, "Database Profile Setup - IBM Database"},
    {0, nullptr},
};

// The login and Catalog Database dialogs: controls in tab order; the
// profile pages' controls are in ibm_profile.h.
using win16::ControlClass;
// The order of the rows is the order in which Tab moves, so a row is placed by where the focus
// should go and not by its looks. Connect is the default button but starts disabled, so code has
// to enable it before Enter or a click can use it. Labels share IDC_STATIC and cannot be told
// apart by id. Cancel has the standard IDCANCEL, which Windows also sends for Esc. ES_PASSWORD
// masks what is typed on the screen; the control's text is still the plain password.
const win16::DialogControl login_controls[] = {
    {IDC_STATIC, ControlClass::Static, "User ID:", SS_LEFT},
    {IBM_LOGIN_USER_ID, ControlClass::Edit, "", ES_AUTOHSCROLL | WS_TABSTOP},
    {IDC_STATIC, ControlClass::Static, "Password:", SS_LEFT},
    {IBM_LOGIN_PASSWORD, ControlClass::Edit, "", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP},
    {IDC_STATIC, ControlClass::Static, "Database:", SS_LEFT},
    {IBM_LOGIN_DATABASES, ControlClass::ListBox, nullptr, WS_VSCROLL | WS_TABSTOP},
    {IBM_LOGIN_CONNECT, ControlClass::Button, "Connect", BS_DEFPUSHBUTTON | WS_DISABLED | WS_TABSTOP},
    {IBM_LOGIN_CATALOG, ControlClass::Button, "Catalog ...", BS_PUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
    {IBM_LOGIN_UPPERCASE, ControlClass::Button, "Convert entries to uppercase", BS_AUTOCHECKBOX | WS_TABSTOP},
};

// WS_GROUP marks where a group starts, and a group runs up to the next control that has it. Remote
// and Local are thus one choice, Primary and Alternate another, and the mark on Catalog ends the
// second. Without the mark on Primary, choosing it would clear Remote or Local, because automatic
// radio buttons clear the others of their group. The group boxes are frames and do not group
// anything themselves. An ampersand in a label takes the focus to the next control that accepts
// it: Alt+A leads to the alias field, so each label must stay right before its field.
const win16::DialogControl catalog_controls[] = {
    {IDC_STATIC, ControlClass::Static, "&Database Name:", SS_LEFT},
    {IBM_CATALOG_DATABASE, ControlClass::Edit, "", ES_AUTOHSCROLL | WS_TABSTOP},
    {IDC_STATIC, ControlClass::Static, "Database &Alias:", SS_LEFT},
    {IBM_CATALOG_ALIAS, ControlClass::Edit, "", ES_AUTOHSCROLL | WS_TABSTOP},
    {IDC_STATIC, ControlClass::Static, "Server Node:", SS_LEFT},
    {IBM_CATALOG_NODE, ControlClass::Edit, "", ES_AUTOHSCROLL | WS_TABSTOP},
    {IDC_STATIC, ControlClass::Static, "Comment:", SS_LEFT},
    {IBM_CATALOG_COMMENT, ControlClass::Edit, "", ES_AUTOHSCROLL | WS_TABSTOP},
    {IDC_STATIC, ControlClass::Button, "Database Type", BS_GROUPBOX},
    {IBM_CATALOG_REMOTE, ControlClass::Button, "&Remote", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {IBM_CATALOG_LOCAL, ControlClass::Button, "&Local", BS_AUTORADIOBUTTON},
    {IDC_STATIC, ControlClass::Button, "LAN Adapter", BS_GROUPBOX},
    {IBM_CATALOG_PRIMARY, ControlClass::Button, "&Primary", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {IBM_CATALOG_ALTERNATE, ControlClass::Button, "Alternate", BS_AUTORADIOBUTTON},
    {IBM_CATALOG_DO_CATALOG, ControlClass::Button, "&Catalog", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
    {IBM_CATALOG_DO_UNCATALOG, ControlClass::Button, "&Uncatalog", BS_PUSHBUTTON | WS_TABSTOP},
    {IBM_CATALOG_EXIT, ControlClass::Button, "E&xit", BS_PUSHBUTTON | WS_TABSTOP},
};

// Each row joins a dialog's id and caption to its control array. The first two use the arrays
// above, and the three profile pages use templates whose names end in their ids, such as
// connection_7030 for 7030, so an id and its template must be changed together. No count of
// controls is written here, so a control can be added to an array without touching its row. The
// last row, with id 0, marks the end of the table.
const win16::DialogTemplate ibm_dialogs[] = {
    win16::dialog_template(IBM_DIALOG_LOGIN, "Dunvarrow IBM Interface", login_controls),
    win16::dialog_template(IBM_DIALOG_CATALOG, "Catalog Database", catalog_controls),
    win16::dialog_template(7030, "Connection", ibm_page_templates::connection_7030),
    win16::dialog_template(7031, "System", ibm_page_templates::system_7031),
    win16::dialog_template(7032, "Syntax", ibm_page_templates::syntax_7032),
    {0, nullptr, nullptr, 0},
};

// The dialog procedures and the profile callback are listed ahead of their
// code, as the host binds them by these names and ordinals.
const win16::ExportEntry ibm_exports[] = {
    {"QS_IBM_ROUT", 1},
    {"IBM5_CATDBPROC", 3},
    {"IBM7_LOGINPROC", 4},
    {"PROFILECONTROLINFO", 5},
    {"WEP", 7},
    {nullptr, 0},
};

}  // namespace

// Read by the loader, as Windows reads a module's resource and export tables.
extern "C" __attribute__((visibility("default"))) const win16::ModuleResources qs_module_resources = {
    IBM_MODULE_NAME, ibm_strings, ibm_exports, 4096, ibm_dialogs,
};
