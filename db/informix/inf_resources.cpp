// The driver's resources: its string table and its export table.
#include "db/informix/inf_admin.h"
#include "db/informix/inf_blob.h"
#include "db/informix/inf_driver.h"
#include "db/informix/inf_fetch.h"
#include "db/informix/inf_joins.h"
#include "db/informix/inf_procedures.h"
#include "db/informix/inf_profile.h"
#include "db/informix/inf_types.h"
#include "db/informix/inf_statements.h"
#include "platform/win16/win16_resources.h"

namespace {

// The painters' name of a type has the id of its upper-case name plus 19: 1 is CHAR and 20 is
// character, 17 is TEXT and 36 is text. A new type must keep that distance. The blanks in words
// such as "GRANT " and " TO " separate them from what is joined on. Texts with %ld or %s fix the
// number, type and order of the arguments they are formatted with. Limits named in messages, such
// as 39 characters, are plain text and must be changed by hand with the checks they describe. The
// entry with id 0 and a null text closes the table.
const win16::StringResource inf_strings[] = {
    // The data types: upper-case names by type id, then the painters' names.
    {1, "CHAR"},
    {2, "DECIMAL"},
    {3, "INTEGER"},
    {4, "SMALLINT"},
    {5, "DATE"},
    {6, "TIME"},
    {7, "DATETIME"},
    {8, "INTERVAL"},
    {9, "MONEY"},
    {10, "NCHAR"},
    {11, "NVARCHAR"},
    {12, "SERIAL"},
    {13, "REAL"},
    {14, "FLOAT"},
    {15, "VARCHAR"},
    {16, "BYTE"},
    {17, "TEXT"},
    {20, "character"},
    {21, "decimal"},
    {22, "integer"},
    {23, "smallint"},
    {24, "date"},
    {25, "time"},
    {26, "datetime"},
    {27, "interval"},
    {28, "money"},
    {29, "nchar"},
    {30, "nvarchar"},
    {31, "serial"},
    {32, "real"},
    {33, "double"},
    {34, "varchar"},
    {35, "byte"},
    {36, "text"},
    {INF_STR_SQL_ERROR, "SQL error %ld : %s has occurred. "},
    {INF_STR_STATEMENT_TOO_LONG, "SQL statement is too long. Please reduce it to 18000 bytes."},
    {INF_STR_ISAM_ERROR, "ISAM error %ld: %s "},
    {INF_STR_ROW_TOO_LONG, "The row length has exceeded the maximum of 64000 bytes"},
    {INF_STR_EMPTY_STATEMENT, "Internal Error, Attempt to Parse an Empty SQL statement"},
    {INF_STR_GETCONNECT_FAILED, "The Informix GetConnect function Failed."},
    {INF_STR_SETCONNECT_FAILED, "The Informix SetConnect function Failed."},
    {INF_STR_CURSOR_NOT_OPEN, "Cursor is not open."},
    {INF_STR_OUTER_JOIN_QUESTION,
     "Cannot convert Outer Join syntax\nOuter Join will be converted to Inner Join\nDo you still want to convert?"},
    {INF_STR_NOT_LOGGED_IN, "Not logged in: there is no connection to open the database on."},
    {INF_STR_DATABASE_TOO_LONG, "The database name is longer than 39 characters."},
    {INF_STR_SERVER_TOO_LONG, "The server name is longer than 19 characters."},
    {INF_STR_USER_TOO_LONG, "The user name is longer than 19 characters."},
    {INF_STR_PASSWORD_TOO_LONG, "The password is longer than 19 characters."},
    {INF_STR_NO_DATETIME_VALUE, "There is no date-time value to write as a literal."},
    {INF_STR_NO_SQL_BUFFER, "Not logged in: there is no SQL buffer to write the text into."},
    {INF_STR_BIND_VALUE_TOO_LONG, "A bind value is longer than 65535 bytes."},
    {INF_STR_BLOB_NO_MEMORY, "Not Enough memory"},
    {INF_STR_BLOB_NO_CONDITION, "WRITEBLOB needs a row condition beginning with WHERE; nothing was updated."},
    // Procedures.
    {INF_STR_BAD_PROCEDURE_NAME, "The procedure name is not a name of the form [owner.]name."},
    // The administration dialogs: levels and privileges, statement words,
    // questions and refusals, and the menu items.
    {INF_ID_LEVEL_CONNECT, "CONNECT "},
    {INF_ID_LEVEL_RESOURCE, "RESOURCE "},
    {INF_ID_LEVEL_DBA, "DBA "},
    {1008, "ALL"},
    {1009, "ALTER"},
    {1010, "DELETE"},
    {1011, "INDEX"},
    {1012, "INSERT"},
    {1013, "SELECT"},
    {1014, "UPDATE"},
    {INF_STR_CONFIRM_DELETE_USER, "About to delete user %s, are you sure?"},
    {INF_STR_REVOKE, "REVOKE "},
    {INF_STR_GRANT, "GRANT "},
    {INF_STR_FROM, " FROM "},
    {INF_STR_TO, " TO "},
    {INF_STR_USER_EXISTS, "User already exists!"},
    {INF_STR_MODIFY_USER, "Modify User"},
    {INF_STR_REVOKE_PRIVILEGE, "REVOKE "},
    {INF_STR_ON, " ON "},
    {INF_STR_CONFIRM_UNDO, "About to undo all security \n  changes, are you sure?"},
    {INF_STR_BAD_USER_NAME,
     "\"%s\" is no user name: a letter, then letters, digits or _, 8 characters at most. Nothing was changed."},
    {INF_STR_BAD_NAME, "\"%s\" is not a name that can be written into a statement. Nothing was changed."},
    {INF_MENU_CREATE_USER, "Create &User..."},
    {INF_MENU_USERS, "&Existing Users..."},
    {INF_MENU_TABLE_SECURITY, "Table &Security..."},
    // The profile pages: the isolation choices, the DBMS identifier and the
    // editor's title.
    {INF_STR_DIRTY_READ, "Dirty Read"},
    {INF_STR_COMMITTED_READ, "Committed Read"},
    {INF_STR_CURSOR_STABILITY, "Cursor Stability"},
    {INF_STR_REPEATABLE_READ, "Repeatable Read"},
    {INF_STR_DEFAULT_ISOLATION, "(Default Behaviour)"},
    {INF_STR_DBMS_ID, "IN5 INFORMIX-5"},
    {INF_STR_PROFILE_TITLE, "Database Profile Setup - INFORMIX IN5"},
    {0, nullptr},
};

// The administration and Change Database dialogs: controls in tab order.
using win16::ControlClass;
// The label stands directly before the edit field because Windows moves the focus from a static's
// access key to the next control. WS_GROUP on Connect opens the group of radio buttons and
// WS_GROUP on OK ends it, so the arrow keys stay among the three levels and Tab enters them at
// Connect only. BS_RADIOBUTTON is not the automatic kind: the dialog procedure must set the chosen
// button and clear the others itself.
const win16::DialogControl create_user_controls[] = {
    {IDC_STATIC, ControlClass::Static, "&User Name:", SS_LEFT},
    {INF_ID_USER_NAME, ControlClass::Edit, "", ES_AUTOHSCROLL | WS_TABSTOP},
    {IDC_STATIC, ControlClass::Button, "Authority Level", BS_GROUPBOX},
    {INF_ID_LEVEL_CONNECT, ControlClass::Button, "&Connect", BS_RADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {INF_ID_LEVEL_RESOURCE, ControlClass::Button, "&Resource", BS_RADIOBUTTON},
    {INF_ID_LEVEL_DBA, ControlClass::Button, "&DBA", BS_RADIOBUTTON},
    {IDOK, ControlClass::Button, "OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
};

// The Modify button carries IDOK and is the default, so Enter means modify here, not merely close,
// while Escape arrives as IDCANCEL. The list has no multiple-selection style, so Modify and Delete
// work on one user at a time. It also has no sort style and shows the users in the order in which
// they are added. List boxes have no caption, hence the null text. The label shares the id
// IDC_STATIC with other fixed texts and cannot be addressed on its own.
const win16::DialogControl users_controls[] = {
    {IDC_STATIC, ControlClass::Static, "Select User:", SS_LEFT},
    {INF_ID_USER_LIST, ControlClass::ListBox, nullptr, WS_VSCROLL | WS_TABSTOP},
    {IDOK, ControlClass::Button, "&Modify...", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {INF_ID_NEW_USER, ControlClass::Button, "&New...", BS_PUSHBUTTON | WS_TABSTOP},
    {INF_ID_DELETE_USER, ControlClass::Button, "&Delete", BS_PUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
};

// BS_3STATE boxes do not change on a click, so the dialog procedure must set each of their three
// states itself. The ids 1009 to 1013 are also the string ids of ALTER to SELECT, so a box and its
// SQL word must be renumbered together. Users and columns allow several selections, the table list
// only one. The column list and Done start disabled and stay so until code enables them. The
// access keys of Alter and Insert sit on their second letters because All and Index already use A
// and I.
const win16::DialogControl table_security_controls[] = {
    {IDC_STATIC, ControlClass::Button, "Privileges", BS_GROUPBOX},
    {INF_ID_ALL, ControlClass::Button, "&All", BS_3STATE | WS_TABSTOP},
    {1009, ControlClass::Button, "A&lter", BS_3STATE | WS_TABSTOP},
    {1010, ControlClass::Button, "&Delete", BS_3STATE | WS_TABSTOP},
    {1011, ControlClass::Button, "&Index", BS_3STATE | WS_TABSTOP},
    {1012, ControlClass::Button, "I&nsert", BS_3STATE | WS_TABSTOP},
    {1013, ControlClass::Button, "&Select", BS_3STATE | WS_TABSTOP},
    {INF_ID_UPDATE, ControlClass::Button, "&Update", BS_3STATE | WS_TABSTOP},
    {IDC_STATIC, ControlClass::Static, "Select User(s):", SS_LEFT},
    {INF_ID_USER_LIST, ControlClass::ListBox, nullptr, LBS_MULTIPLESEL | WS_VSCROLL | WS_TABSTOP},
    {IDC_STATIC, ControlClass::Static, "Select Table:", SS_LEFT},
    {INF_ID_TABLE_LIST, ControlClass::ListBox, nullptr, LBS_SORT | WS_VSCROLL | WS_TABSTOP},
    {IDC_STATIC, ControlClass::Static, "Select Column(s):", SS_LEFT},
    {INF_ID_COLUMN_LIST, ControlClass::ListBox, nullptr, LBS_MULTIPLESEL | WS_VSCROLL | WS_DISABLED | WS_TABSTOP},
    {IDOK, ControlClass::Button, "Done", BS_DEFPUSHBUTTON | WS_DISABLED | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
};

// The label comes directly before the list, so its access key, D, puts the focus on the databases.
// OK is the default button, so Enter takes the selected database and Escape cancels. The list
// allows one selection and has no sort style, so the names appear in the order in which they are
// added. As in the other dialogs, the order of the entries is the tab order: moving a line here
// changes how the keyboard walks through the dialog.
const win16::DialogControl database_controls[] = {
    {IDC_STATIC, ControlClass::Static, "&Databases:", SS_LEFT},
    {INF_ID_DATABASE_LIST, ControlClass::ListBox, nullptr, WS_VSCROLL | WS_TABSTOP},
    {IDOK, ControlClass::Button, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
};

// The administration and Change Database dialogs, then the profile pages.
const win16::DialogTemplate inf_dialogs[] = {
    win16::dialog_template(INF_DLG_CREATE_USER, "Create User", create_user_controls),
    win16::dialog_template(INF_DLG_USERS, "Users", users_controls),
    win16::dialog_template(INF_DLG_TABLE_SECURITY, "Table Security", table_security_controls),
    win16::dialog_template(INF_DLG_DATABASE, "Change Database", database_controls),
    win16::dialog_template(7030, "Connection", inf_page_templates::connection_7030),
    win16::dialog_template(7031, "Transaction", inf_page_templates::transaction_7031),
    win16::dialog_template(7032, "Network", inf_page_templates::network_7032),
    {0, nullptr, nullptr, 0},
};

// The dialog procedures and the profile callback are listed ahead of their
// code, as the host binds them by these names and ordinals.
const win16::ExportEntry inf_exports[] = {
    {"QS_INF_ROUT", 1},
    {"INF_DATABASEPROC", 2},
    {"INF_USERBOXPROC", 3},
    {"INF_USERSELECTBOXPROC", 4},
    {"INF_SECURITYBOXPROC", 5},
    {"PROFILECONTROLINFO", 6},
    {"WEP", 7},
    {nullptr, 0},
};

}  // namespace

// Read by the loader, as Windows reads a module's resource and export tables.
extern "C" __attribute__((visibility("default"))) const win16::ModuleResources qs_module_resources = {
    INF_MODULE_NAME, inf_strings, inf_exports, 4096, inf_dialogs,
};
