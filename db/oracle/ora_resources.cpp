// The driver's resources: its string table and its export table.
#include <algorithm>
#include <iterator>
#include <cstring>

#include "db/oracle/ora_driver.h"
#include "db/oracle/ora_profile.h"
#include "platform/win16/win16_resources.h"

namespace {

// Constant tables that describe the driver module to a loader: strings keyed by ORA_STR ids,
// dialog layouts and exported names with their ordinals. None of them runs anything;
// qs_module_resources, the one symbol visible outside, points at all three. The tables are handed
// over without a length, so each ends in a zero or null entry that has to stay last. Strings
// holding % are formats, and their placeholders must match the arguments of the code that loads
// them: ORA_STR_PROC_NO_SELECT takes the procedure text, then the text found, of which %.80s shows
// 80 characters even if it has 200.
const win16::StringResource ora_strings[] = {
    {ORA_STR_TYPE_CHAR, "CHAR"},
    {ORA_STR_TYPE_NUMBER, "NUMBER"},
    {ORA_STR_TYPE_LONG, "LONG"},
    {ORA_STR_TYPE_RAW, "RAW"},
    {ORA_STR_TYPE_LONG_RAW, "LONG RAW"},
    {ORA_STR_TYPE_DATE, "DATE"},
    {ORA_STR_TYPE_VARCHAR2, "VARCHAR2"},
    {ORA_STR_TYPE_FLOAT, "FLOAT"},
    {ORA_STR_TYPE_VARCHAR, "VARCHAR"},
    {ORA_STR_TYPE_ROWID, "ROWID"},
    {ORA_STR_TYPE_LABEL_CHARACTER, "character"},
    {ORA_STR_TYPE_LABEL_NUMBER, "number"},
    {ORA_STR_TYPE_LABEL_LONG, "long"},
    {ORA_STR_TYPE_LABEL_RAW, "raw"},
    {ORA_STR_TYPE_LABEL_LONG_RAW, "long raw"},
    {ORA_STR_TYPE_LABEL_DATETIME, "datetime"},
    {ORA_STR_TYPE_LABEL_VARCHAR2, "varchar2"},
    {ORA_STR_TYPE_LABEL_FLOAT, "float"},
    {ORA_STR_TYPE_LABEL_VARCHAR, "varchar"},
    {ORA_STR_TYPE_LABEL_ROWID, "rowid"},
    {ORA_STR_BLOB_TYPE, "READBLOB/WRITEBLOB is valid for only VARRAW, RAW, LONG RAW and VARCHAR datatypes"},
    {ORA_STR_LOCAL_ONE_CONNECTION, "Local Oracle supports only one connection"},
    {ORA_STR_ROWS_PENDING, "Only cancel command is allowed when the rows are pending."},
    {ORA_STR_CURSOR_NOT_UPDATABLE, "This cursor is not updateable"},
    {ORA_STR_ROW_TOO_LONG, "Row's length exceeded 32767 bytes. Please exclude some columns."},
    {ORA_STR_BIND_VALUE_TOO_BIG, "Bind parameter value for '%s' is too big (%ld)"},
    {ORA_STR_PROC_OVERLOADED, "Error, stored procedure has more than one definition"},
    {ORA_STR_PROC_MODE_IN_OUT,
     "Invalid stored procedure parameter mode of 'IN OUT' on '%s', please change to either 'IN' or 'OUT'"},
    {ORA_STR_PROC_TYPE, "Invalid stored procedure parameter type of '%s' on '%s'"},
    {ORA_STR_PROC_MODE_OUT, "Invalid stored procedure parameter mode of 'OUT' on '%s', please change to 'IN'"},
    {ORA_STR_PROC_NO_SELECT, "Stored procedure %s did not generate a SQL Select statement (%.80s)"},
    {ORA_STR_FETCH_MEMORY, "Not Enough memory for Fetch output Buffer."},
    {ORA_STR_NOT_ENOUGH_MEMORY, "Not Enough memory"},
    {ORA_STR_NO_COLUMNS,
     "This cursor based stored procedure has no columns. Check the QSDBMS DbParm and the procedure syntax."},
    {ORA_STR_RESPONSE_PENDING, "Only cancel command is allowed when the response from the server is pending."},
    {ORA_STR_CANCELLED, "Request has been cancelled."},
    {ORA_STR_CONNECT_AS_CATALOG_OWNER,
     "Please connect as the Quillstone Catalog Owner. This is necessary for the initial connection to Oracle "
     "to GRANT privileges on the repository."},
    {ORA_STR_INVALID_LOGIN_ID, "Invalid login id entered"},
    {ORA_STR_EXPLAIN,
     "Please refer to the Advanced Performance\n Tuning Guide for a description of EXPLAIN PLAN\n And follow the "
     "specified steps."},
    {ORA_STR_NO_VIEW_TEXT_AUTHORITY, "You do not have the authority to see the text for this view."},
    {ORA_STR_LOGON_TOO_LONG, "The logon text is longer than 99 characters."},
    {ORA_STR_CATALOG_OWNER_TOO_LONG, "The QSCatalogOwner value is longer than 30 characters."},
    {ORA_STR_NOT_CONNECTED, "Not connected to the database."},
    {ORA_STR_CATALOG_OWNER_NOT_NAME, "The QSCatalogOwner value is not a valid name; the catalog owner stays %s."},
    {ORA_STR_EDIT_STYLE_TABLE_FAILED,
     "Edit styles are not available: the table qscatedt could not be created or indexed. %s"},
    {ORA_STR_BLOB_NO_CONDITION, "WRITEBLOB needs a row condition beginning with WHERE; nothing was updated."},
    {ORA_STR_BLOB_UPDATE_UNDONE,
     "More than one row would be affected by blob update, a unique key must be specified! The update was undone."},
    {ORA_STR_ALREADY_CONNECTED, "Already connected to the database; disconnect first."},
    {ORA_STR_NO_CONNECT_REQUEST, "CONNECT needs a connect request; nothing was done."},
    {ORA_STR_NO_MENU, "The administration menu needs a menu handle."},
    {ORA_STR_NO_DATE_VALUE, "The date literal needs a date value."},
    {ORA_STR_BLOB_NO_POOL, "READBLOB needs a pool for the value; nothing was read."},
    {ORA_STR_ARGUMENT_MISSING, "A required argument of the command is missing."},
    {ORA_STR_NO_STATEMENT, "There is no statement text to prepare."},
    {ORA_STR_NOT_PREPARED, "There is no prepared statement; prepare one first."},
    {ORA_STR_NO_BIND_VALUES, "The bind needs a list of values; nothing was bound."},
    {ORA_STR_DBMS_ID_6, "OR6 ORACLE 6"},
    {ORA_STR_DBMS_ID_7, "OR7 ORACLE 7"},
    {ORA_STR_DBMS_ID_71, "O71 ORACLE 7.1"},
    {ORA_STR_DBMS_ID_72, "O72 ORACLE 7.2"},
    {ORA_STR_DBMS_ID_73, "O73 ORACLE 7.3"},
    {ORA_STR_PROFILE_TITLE_6, "Database Profile Setup - ORACLE 6"},
    {ORA_STR_PROFILE_TITLE_7, "Database Profile Setup - ORACLE 7"},
    {ORA_STR_PROFILE_TITLE_71, "Database Profile Setup - ORACLE 7.1"},
    {ORA_STR_PROFILE_TITLE_72, "Database Profile Setup - ORACLE 7.2"},
    {ORA_STR_PROFILE_TITLE_73, "Database Profile Setup - ORACLE 7.3"},
    {ORA_STR_MENU_USERS, "&User Definition..."},
    {ORA_STR_MENU_TABLE_SECURITY, "&Table Security..."},
    {ORA_STR_ENTER_USER_NAME, "Please Enter User Name"},
    {ORA_STR_ENTER_PASSWORD, "Please Enter PassWord"},
    {ORA_STR_PRIVILEGE_ALL, "ALL"},
    {ORA_STR_PRIVILEGE_ALTER, "ALTER"},
    {ORA_STR_PRIVILEGE_DELETE, "DELETE"},
    {ORA_STR_PRIVILEGE_INDEX, "INDEX"},
    {ORA_STR_PRIVILEGE_INSERT, "INSERT"},
    {ORA_STR_PRIVILEGE_SELECT, "SELECT"},
    {ORA_STR_PRIVILEGE_UPDATE, "UPDATE"},
    {ORA_STR_PRIVILEGE_REFERENCES, "REFERENCES"},
    {ORA_STR_WORD_GRANT, "GRANT "},
    {ORA_STR_WORD_FROM, " FROM "},
    {ORA_STR_WORD_TO, " TO "},
    {ORA_STR_WORD_REVOKE, "REVOKE "},
    {ORA_STR_WORD_ON, " ON "},
    {0, nullptr},
};

// Dialog templates: controls in tab order.
using win16::ControlClass;
// Each caption stands directly before the edit field it names, because Windows passes the Alt key
// of a static control on to the next control that can take the focus: Alt+U lands in 312 only
// while "&User Name:" precedes it. A control put between the two would take the key instead. The
// captions share IDC_STATIC since nothing has to address them singly, while 311, 312 and 313 are
// the ids by which the fields are read. Without ES_AUTOHSCROLL, 312 and 313 accept only as much
// text as fits their width; 311 scrolls, so a long connect string can be typed.
const win16::DialogControl login_controls[] = {
    {IDC_STATIC, ControlClass::Static, "Connect to ORACLE Server:", SS_LEFT},
    {IDC_STATIC, ControlClass::Static, "&Connect String:", SS_LEFT},
    {311, ControlClass::Edit, "", ES_AUTOHSCROLL | WS_TABSTOP},
    {IDC_STATIC, ControlClass::Static, "&User Name:", SS_LEFT},
    {312, ControlClass::Edit, "", WS_TABSTOP},
    {IDC_STATIC, ControlClass::Static, "&Password:", SS_LEFT},
    {313, ControlClass::Edit, "", ES_PASSWORD | WS_TABSTOP},
    {IDOK, ControlClass::Button, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
};

// The administration dialogs: Oracle Users, User Definition, Table Security.
const win16::DialogControl users_controls[] = {
    {IDC_STATIC, ControlClass::Static, "Select User:", SS_LEFT},
    {104, ControlClass::ListBox, nullptr, WS_VSCROLL | WS_TABSTOP},
    {101, ControlClass::Button, "&Modify...", BS_PUSHBUTTON | WS_TABSTOP},
    {102, ControlClass::Button, "&New...", BS_PUSHBUTTON | WS_TABSTOP},
    {103, ControlClass::Button, "&Delete...", BS_PUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "Done", BS_DEFPUSHBUTTON | WS_TABSTOP},
};

// Control ids are unique only within one dialog. Here 101 and 102 are the name and password
// fields, while in the Oracle Users dialog the same numbers are the Modify and New buttons, so a
// control must be looked up through the window of its own dialog. Both fields scroll, so the text
// may be longer than the visible field and any limit on its length has to come from the code that
// reads it. ES_PASSWORD only masks the display; the text read back is what was typed.
const win16::DialogControl user_definition_controls[] = {
    {IDC_STATIC, ControlClass::Static, "&User Name:", SS_LEFT},
    {101, ControlClass::Edit, "", ES_AUTOHSCROLL | WS_TABSTOP},
    {IDC_STATIC, ControlClass::Static, "&Password:", SS_LEFT},
    {102, ControlClass::Edit, "", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP},
    {IDOK, ControlClass::Button, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
};

// Users (1002) and columns (1017) allow several selections and have to be read as a set, while
// 1016 holds one table at a time. The column list starts disabled and stays so until code enables
// it. The privilege boxes are BS_3STATE, not the automatic kind: a click only notifies the dialog
// procedure, which must set checked, unchecked or grayed itself. Ids 1008 to 1015 run in the same
// order as the privilege words in the string table, ALL to REFERENCES, so a change of order in one
// should be matched in the other. The captions are not SQL: 1015 reads "Reference", the privilege
// is REFERENCES.
const win16::DialogControl table_security_controls[] = {
    {IDC_STATIC, ControlClass::Static, "Select User(s):", SS_LEFT},
    {1002, ControlClass::ListBox, nullptr, LBS_MULTIPLESEL | WS_VSCROLL | WS_TABSTOP},
    {IDC_STATIC, ControlClass::Static, "Select Table:", SS_LEFT},
    {1016, ControlClass::ListBox, nullptr, WS_VSCROLL | WS_TABSTOP},
    {IDC_STATIC, ControlClass::Static, "Select Column(s):", SS_LEFT},
    {1017, ControlClass::ListBox, nullptr, LBS_MULTIPLESEL | WS_VSCROLL | WS_DISABLED | WS_TABSTOP},
    {IDC_STATIC, ControlClass::Button, "Privileges", BS_GROUPBOX},
    {1008, ControlClass::Button, "&All", BS_3STATE | WS_TABSTOP},
    {1009, ControlClass::Button, "A&lter", BS_3STATE | WS_TABSTOP},
    {1010, ControlClass::Button, "&Delete", BS_3STATE | WS_TABSTOP},
    {1011, ControlClass::Button, "&Index", BS_3STATE | WS_TABSTOP},
    {1012, ControlClass::Button, "&Insert", BS_3STATE | WS_TABSTOP},
    {1013, ControlClass::Button, "&Select", BS_3STATE | WS_TABSTOP},
    {1014, ControlClass::Button, "&Update", BS_3STATE | WS_TABSTOP},
    {1015, ControlClass::Button, "&Reference", BS_3STATE | WS_TABSTOP},
    {IDOK, ControlClass::Button, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
};

// Dialogs are told apart by id, not by title: 7031 and 7032 are both "Connection", 7034 and 7035
// both "Transaction". Entry 7031 borrows the control array of 7032 with a count one lower, so it
// shows everything but the last control; were there ten controls, it would show nine. The control
// left out must therefore remain last in that array, and anything added after it would bring it
// back into 7031. The entries point at the arrays without copying them, which works because those
// have static storage.
const win16::DialogTemplate ora_dialogs[] = {
    win16::dialog_template(1103, "Login", login_controls),
    win16::dialog_template(201, "Oracle Users", users_controls),
    win16::dialog_template(204, "User Definition", user_definition_controls),
    win16::dialog_template(1102, "Table Security", table_security_controls),
    // The Connection page of the builds without thread-safe logon.
    win16::DialogTemplate{7031, "Connection", ora_page_templates::connection_7032,
                          static_cast<UINT>(std::size(ora_page_templates::connection_7032) - 1)},
    win16::dialog_template(7032, "Connection", ora_page_templates::connection_7032),
    win16::dialog_template(7033, "System", ora_page_templates::system_7033),
    win16::dialog_template(7034, "Transaction", ora_page_templates::transaction_7034),
    win16::dialog_template(7035, "Transaction", ora_page_templates::transaction_7035),
    win16::dialog_template(7036, "Syntax", ora_page_templates::syntax_7036),
    {0, nullptr, nullptr, 0},
};

// The ordinals are written out rather than taken from the position, so entries can be moved
// without renumbering; 7 and 8 are unused. A caller that imports by number would reach a different
// routine if an ordinal changed, so a new export should take a free number. WEP is the routine
// 16-bit Windows calls when it unloads a library. No entry depends on ORA_CLIENT_VERSION: the ORA_
// and OR7_ names are listed in every build.
const win16::ExportEntry ora_exports[] = {
    {"QS_ORACLE_ROUT", 1},
    {"ORA_USERBOXPROC", 2},
    {"ORA_USERSELECTBOXPROC", 3},
    {"OR7_SECURITYBOXPROC", 4},
    {"ORA_LOGINPROC", 5},
    {"OR7_USERSELECTPROC", 6},
    {"OR7_USERDEFPROC", 9},
    {"WEP", 10},
    {"PROFILECONTROLINFO", 11},
    {nullptr, 0},
};

}  // namespace

// Read by the loader, as Windows reads a module's resource and export tables.
extern "C" __attribute__((visibility("default"))) const win16::ModuleResources qs_module_resources = {
    ORA_MODULE_NAME, ora_strings, ora_exports, 4096, ora_dialogs,
};
