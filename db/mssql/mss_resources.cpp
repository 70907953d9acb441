// The driver's resources: its string table and its export table.
#include "db/mssql/mss_dialogs.h"
#include "db/mssql/mss_driver.h"
#include "db/mssql/mss_login_admin.h"
#include "db/mssql/mss_profile.h"
#include "db/mssql/mss_security.h"
#include "db/mssql/mss_user_dialogs.h"
#include "platform/win16/win16_resources.h"

namespace {

// One id space serves data type names, messages and menu texts, so a new id must not fall on one
// already taken here. A type has two names whose ids lie 25 apart: type 16 is "smallmoney" at id
// 16 and "smallmny" at id 41, and type 3 is "int" at 3 and "integer" at 28. A type added to one
// run needs its partner in the other. Texts with %s or %u are formats, so their arguments must
// match in number and type. The row with id 0 and a null text closes the table.
const win16::StringResource mss_strings[] = {
    // SQL names of the data types; the string id is the type id.
    {1, "char"},
    {2, "varchar"},
    {3, "int"},
    {4, "smallint"},
    {5, "tinyint"},
    {6, "float"},
    {7, "text"},
    {8, "binary"},
    {9, "varbinary"},
    {10, "image"},
    {11, "bit"},
    {12, "money"},
    {13, "datetime"},
    {14, "timestamp"},
    {15, "real"},
    {16, "smallmoney"},
    {17, "smalldatetime"},
    {18, "decimal"},
    {19, "numeric"},
    {20, "identity numeric"},
    {21, "identity decimal"},
    {22, "identity int"},
    {23, "identity smallint"},
    {24, "identity tinyint"},
    // The names the painters show, in type-id order.
    {26, "character"},
    {27, "varchar"},
    {28, "integer"},
    {29, "smallint"},
    {30, "tinyint"},
    {31, "float"},
    {32, "text"},
    {33, "binary"},
    {34, "varbinary"},
    {35, "image"},
    {36, "bit"},
    {37, "money"},
    {38, "datetime"},
    {39, "timestamp"},
    {40, "real"},
    {41, "smallmny"},
    {42, "smalldtm"},
    {43, "decimal"},
    {44, "numeric"},
    {45, "identity numeric"},
    {46, "identity decimal"},
    {47, "identity int"},
    {48, "identity smallint"},
    {49, "identity tinyint"},
    {MSS_STR_INVALID_LOGIN_ID, "Invalid login id entered"},
    {MSS_STR_INVALID_SERVER_NAME, "Invalid server name entered"},
    {MSS_STR_CATALOG_UNAVAILABLE, "Catalog tables could not be created and are not available for use."},
    {MSS_MENU_LOGINS, "Maintain &Logins..."},
    {MSS_MENU_TABLE_SECURITY, "Table S&ecurity..."},
    {MSS_MENU_GROUPS, "Maintain &Groups..."},
    {MSS_MENU_USERS, "Maintain &Users..."},
    {MSS_MENU_COMMANDS_SECURITY, "&Commands Security..."},
    {MSS_STR_CATALOG_OWNER_REFUSED, "QSCatalogOwner %s is not a plain name of at most 32 characters: the catalog owner stays dbo."},
    {MSS_STR_ALREADY_CONNECTED, "Already connected to the database; disconnect first."},
    {MSS_STR_RESPONSE_PENDING, "Only cancel command is allowed when the response from the server is pending."},
    {MSS_STR_ROWS_PENDING, "Only cancel command is allowed when the rows are pending."},
    {MSS_STR_RESULT_SET_NOT_FOUND, "Requested result set number %u not found"},
    {MSS_STR_REQUEST_CANCELLED, "Request has been cancelled."},
    {MSS_STR_NULL_STATEMENT, "Null string passed to Execute request"},
    {MSS_STR_PARAMETER_COUNT, "Number of parameters do not agree."},
    {MSS_STR_PARAMETER_RANGE, "Requested parameter  is out of range."},
    {MSS_STR_NO_RETURN_STATUS, "Procedure has no return status."},
    {MSS_STR_INVALID_BINARY, "Invalid binary value passed"},
    {MSS_STR_BINARY_TOO_LONG, "Binary value too long - must be under 255 bytes"},
    {MSS_STR_BLOB_MANY_ROWS, "Long read operation detected multiple rows present"},
    {MSS_STR_BLOB_COLUMN_TYPE, "Column '%s' must be text or image data type."},
    {MSS_STR_BLOB_NO_CONDITION, "WRITEBLOB needs a row condition beginning with WHERE; nothing was updated."},
    {MSS_STR_BLOB_UPDATE_UNDONE,
     "More than one row would be affected by blob update, a unique key must be specified! The update was undone."},
    {MSS_STR_PASSWORDS_DIFFER, "Your passwords don't match. PLease try again"},
    {MSS_STR_CATALOG_MISSING, "Necessary catalog information is missing. Please leave the painter. Invoking painter again will correct the problem."},
    {MSS_STR_SCROLL_FORWARD, "Forward Scrolling Only"},
    {MSS_STR_SCROLL_INSENSITIVE, "Insensitive Keyset"},
    {MSS_STR_SCROLL_KEYSET, "Keyset-Driven"},
    {MSS_STR_SCROLL_DYNAMIC, "Dynamic Scrolling"},
    {MSS_STR_LOCK_LOCK, "Lock"},
    {MSS_STR_LOCK_TIMESTAMPS, "Optimistic Using Timestamps"},
    {MSS_STR_LOCK_VALUES, "Optimistic Using Values"},
    {MSS_STR_LOCK_READ_ONLY, "Read Only"},
    {MSS_STR_ISOLATION_READ_UNCOMMITTED, "Read Uncommitted"},
    {MSS_STR_ISOLATION_READ_COMMITTED, "Read Committed"},
    {MSS_STR_ISOLATION_REPEATABLE_READ, "Repeatable Read"},
    {MSS_STR_ISOLATION_SERIALIZABLE, "Serializable"},
    {MSS_STR_ISOLATION_DEFAULT, "(Default Behaviour)"},
    {MSS_STR_DBMS_ID, "MSS Microsoft SQL Server 6.x"},
    {MSS_STR_PROFILE_TITLE, "Database Profile Setup - Microsoft SQL Server 6.x"},
    {0, nullptr},
};

// Dialog templates: controls in tab order.
using win16::ControlClass;
// Row order matters beyond tabbing: a label's & key moves the focus to the next control that can
// take it, so each label with a key stands just ahead of its edit field. Alt+P on "&Password:"
// lands in MSS_LOGIN_PASSWORD because that row follows. The keys S, L, P, A and H are all
// different, and a new label should keep it so. ES_PASSWORD masks what is typed in that one field.
const win16::DialogControl login_controls[] = {
    {109, ControlClass::Static, "Log into SQL Server:", SS_LEFT},
    {104, ControlClass::Static, "&Server Name:", SS_LEFT},
    {MSS_LOGIN_SERVER, ControlClass::Edit, "", ES_AUTOHSCROLL | WS_TABSTOP},
    {106, ControlClass::Static, "&Logon Id:", SS_LEFT},
    {MSS_LOGIN_ID, ControlClass::Edit, "", ES_AUTOHSCROLL | WS_TABSTOP},
    {108, ControlClass::Static, "&Password:", SS_LEFT},
    {MSS_LOGIN_PASSWORD, ControlClass::Edit, "", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP},
    {110, ControlClass::Static, "&Application Name:", SS_LEFT},
    {MSS_LOGIN_APPNAME, ControlClass::Edit, "", ES_AUTOHSCROLL | WS_TABSTOP},
    {111, ControlClass::Static, "&Host Name:", SS_LEFT},
    {MSS_LOGIN_HOST, ControlClass::Edit, "", ES_AUTOHSCROLL | WS_TABSTOP},
    {IDOK, ControlClass::Button, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
};

// OK starts disabled, so the dialog cannot be confirmed until its procedure enables the button;
// Cancel works from the start. List boxes carry a null text here, while edit fields elsewhere
// carry an empty one.
const win16::DialogControl database_controls[] = {
    {108, ControlClass::Static, "&Databases:", SS_LEFT},
    {MSS_DATABASE_LIST, ControlClass::ListBox, nullptr, LBS_SORT | WS_VSCROLL | WS_TABSTOP},
    {IDOK, ControlClass::Button, "OK", BS_DEFPUSHBUTTON | WS_DISABLED | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
};

// The style shared by the name lists of the group and user dialogs: one selection at a time, since
// LBS_MULTIPLESEL is absent. LBS_SORT places added strings alphabetically, so an item's index does
// not tell when it was added: adding "sales" and then "admin" puts "admin" at index 0.
constexpr DWORD kNameList = LBS_SORT | WS_VSCROLL | WS_TABSTOP;
// The only way out is IDCANCEL, labelled "D&one" and made the default button, so Enter and Esc
// both arrive as the same command and there is no IDOK to handle. Its key is O because D already
// belongs to "&Delete". The MSS_ADMIN_ ids come back in the other group and user dialogs, so an id
// is unique within one dialog and not across them.
const win16::DialogControl groups_controls[] = {
    {IDC_STATIC, ControlClass::Static, "Group Names:", SS_LEFT},
    {MSS_ADMIN_GROUP_LIST, ControlClass::ListBox, nullptr, kNameList},
    {IDC_STATIC, ControlClass::Static, "Group Users:", SS_LEFT},
    {MSS_ADMIN_USER_LIST, ControlClass::ListBox, nullptr, kNameList},
    {IDC_STATIC, ControlClass::Static, "Database Names:", SS_LEFT},
    {MSS_ADMIN_DATABASE_LIST, ControlClass::ListBox, nullptr, kNameList},
    {MSS_GROUPS_NEW, ControlClass::Button, "&New...", BS_PUSHBUTTON | WS_TABSTOP},
    {MSS_GROUPS_DELETE, ControlClass::Button, "&Delete", BS_PUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "D&one", BS_DEFPUSHBUTTON | WS_TABSTOP},
};

// The database is displayed in a Static, so the user cannot change it here and whoever opens the
// dialog has to supply it. The group name is the one value typed. Unlike the list dialog above,
// this one has separate OK and Cancel commands, with Enter going to OK.
const win16::DialogControl new_group_controls[] = {
    {105, ControlClass::Static, "&Database:", SS_LEFT},
    {MSS_ADMIN_DATABASE_SHOWN, ControlClass::Static, "", SS_LEFT},
    {104, ControlClass::Static, "&Group Name:", SS_LEFT},
    {MSS_ADMIN_GROUP_NAME, ControlClass::Edit, "", ES_AUTOHSCROLL | WS_TABSTOP},
    {IDOK, ControlClass::Button, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
};

// LBS_USETABSTOPS is added to the shared style for the user list alone: it makes the list box
// expand tab characters, so an item's text can be laid out in columns. Without it a tab inside an
// item would not line anything up. MSS_ADMIN_GROUP_NAME is a Static here though it is an Edit in
// the group creation dialog, so it can be set by the program but not typed into.
const win16::DialogControl users_controls[] = {
    {115, ControlClass::Static, "User's Group:", SS_LEFT},
    {MSS_ADMIN_GROUP_NAME, ControlClass::Static, "", SS_LEFT},
    {IDC_STATIC, ControlClass::Static, "User Names: ", SS_LEFT},
    {MSS_ADMIN_USER_LIST, ControlClass::ListBox, nullptr, kNameList | LBS_USETABSTOPS},
    {IDC_STATIC, ControlClass::Static, "Database Names:", SS_LEFT},
    {MSS_ADMIN_DATABASE_LIST, ControlClass::ListBox, nullptr, kNameList},
    {MSS_USERS_ADD, ControlClass::Button, "&Add User...", BS_PUSHBUTTON | WS_TABSTOP},
    {MSS_USERS_CHANGE_GROUP, ControlClass::Button, "&Change Group...", BS_PUSHBUTTON | WS_TABSTOP},
    {MSS_USERS_DELETE, ControlClass::Button, "&Delete", BS_PUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "D&one", BS_DEFPUSHBUTTON | WS_TABSTOP},
};

// The user name is typed, while the login and the group are picked from single-selection lists.
// Both lists are sorted, so a choice has to be read back through the item itself and not through
// the order in which names were loaded. The database is again only displayed.
const win16::DialogControl new_user_controls[] = {
    {101, ControlClass::Static, "Database:", SS_LEFT},
    {MSS_ADMIN_DATABASE_SHOWN, ControlClass::Static, "", SS_LEFT},
    {104, ControlClass::Static, "&User Name:", SS_LEFT},
    {MSS_ADMIN_USER_NAME, ControlClass::Edit, "", ES_AUTOHSCROLL | WS_TABSTOP},
    {103, ControlClass::Static, "Logins:", SS_LEFT},
    {MSS_ADMIN_LOGIN_LIST, ControlClass::ListBox, nullptr, kNameList},
    {107, ControlClass::Static, "Groups:", SS_LEFT},
    {MSS_ADMIN_GROUP_LIST, ControlClass::ListBox, nullptr, kNameList},
    {IDOK, ControlClass::Button, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
};

// The database, the user and the present group are Statics that give the context, which leaves the
// group list as the one input. MSS_ADMIN_USER_NAME is an Edit in the user creation dialog and a
// Static here; setting or reading its text works the same way for both classes, but edit-control
// messages would have no effect here.
const win16::DialogControl change_group_controls[] = {
    {101, ControlClass::Static, "Database:", SS_LEFT},
    {MSS_ADMIN_DATABASE_SHOWN, ControlClass::Static, "", SS_LEFT},
    {104, ControlClass::Static, "User Name:", SS_LEFT},
    {MSS_ADMIN_USER_NAME, ControlClass::Static, "", SS_LEFT},
    {110, ControlClass::Static, "Group Name:", SS_LEFT},
    {MSS_ADMIN_GROUP_NAME, ControlClass::Static, "", SS_LEFT},
    {117, ControlClass::Static, "Select Group:", SS_LEFT},
    {MSS_ADMIN_GROUP_LIST, ControlClass::ListBox, nullptr, kNameList},
    {IDOK, ControlClass::Button, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
};

// The list style is spelled out but has the same value as kNameList, so a change to that constant
// does not reach this dialog. As in the other list dialogs, IDCANCEL is the default button and
// closes by Enter or Esc. The button keys N, D, C and O must stay distinct.
const win16::DialogControl logins_controls[] = {
    {101, ControlClass::Static, "Login IDs:", SS_LEFT},
    {MSS_LOGINS_LIST, ControlClass::ListBox, nullptr, LBS_SORT | WS_VSCROLL | WS_TABSTOP},
    {MSS_LOGINS_NEW, ControlClass::Button, "&New...", BS_PUSHBUTTON | WS_TABSTOP},
    {MSS_LOGINS_DELETE, ControlClass::Button, "&Delete", BS_PUSHBUTTON | WS_TABSTOP},
    {MSS_LOGINS_CHANGE_PASSWORD, ControlClass::Button, "&Change Password...", BS_PUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "D&one", BS_DEFPUSHBUTTON | WS_TABSTOP},
};

// The password is asked for twice because both fields are masked and a typing slip would go
// unseen. The two edits have ids of their own so that the entries can be compared; the string
// table holds MSS_STR_PASSWORDS_DIFFER for entries that do not match. Both edits need ES_PASSWORD,
// or one of them would show the password in plain view.
const win16::DialogControl new_login_controls[] = {
    {104, ControlClass::Static, "&Login ID:", SS_LEFT},
    {MSS_LOGIN_NAME, ControlClass::Edit, "", ES_AUTOHSCROLL | WS_TABSTOP},
    {106, ControlClass::Static, "&Enter Password:", SS_LEFT},
    {MSS_LOGIN_NEW_PASSWORD, ControlClass::Edit, "", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP},
    {106, ControlClass::Static, "&Re-Enter Password:", SS_LEFT},
    {MSS_LOGIN_REPEATED_PASSWORD, ControlClass::Edit, "", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP},
    {IDOK, ControlClass::Button, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
};

// This uses the same control ids as the login creation dialog, but MSS_LOGIN_NAME is a Static, so
// the login is fixed by the time the dialog opens and only its password can be entered. There is
// no field for the old password.
const win16::DialogControl change_password_controls[] = {
    {104, ControlClass::Static, "Login ID:", SS_LEFT},
    {MSS_LOGIN_NAME, ControlClass::Static, "", SS_LEFT},
    {106, ControlClass::Static, "&Enter Password:", SS_LEFT},
    {MSS_LOGIN_NEW_PASSWORD, ControlClass::Edit, "", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP},
    {106, ControlClass::Static, "&Re-Enter Password:", SS_LEFT},
    {MSS_LOGIN_REPEATED_PASSWORD, ControlClass::Edit, "", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP},
    {IDOK, ControlClass::Button, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
};

// The privilege boxes are BS_3STATE, which adds a greyed state to checked and cleared. This style
// is not automatic: a click only notifies the dialog procedure, which must set the new state
// itself. The grantee list allows several selections and is unsorted, so its items keep the order
// they were added in, while the table list is sorted. The column buttons use E and P as keys
// because S and U belong to the "&Select" and "&Update" boxes.
const win16::DialogControl table_security_controls[] = {
    {IDC_STATIC, ControlClass::Button, "Privileges", BS_GROUPBOX},
    {MSS_SEC_DELETE, ControlClass::Button, "&Delete", BS_3STATE | WS_TABSTOP},
    {MSS_SEC_INSERT, ControlClass::Button, "&Insert", BS_3STATE | WS_TABSTOP},
    {MSS_SEC_SELECT, ControlClass::Button, "&Select", BS_3STATE | WS_TABSTOP},
    {MSS_SEC_UPDATE, ControlClass::Button, "&Update", BS_3STATE | WS_TABSTOP},
    {IDC_STATIC, ControlClass::Static, "Select:", SS_LEFT},
    {MSS_SEC_GRANTEES, ControlClass::ListBox, nullptr, LBS_MULTIPLESEL | WS_VSCROLL | WS_TABSTOP},
    {IDC_STATIC, ControlClass::Static, "Select Table:", SS_LEFT},
    {MSS_SEC_TABLES, ControlClass::ListBox, nullptr, LBS_SORT | WS_VSCROLL | WS_TABSTOP},
    {113, ControlClass::Button, "Columns", BS_GROUPBOX},
    {MSS_SEC_SELECT_COLUMNS, ControlClass::Button, "S&elect...", BS_PUSHBUTTON | WS_TABSTOP},
    {MSS_SEC_UPDATE_COLUMNS, ControlClass::Button, "U&pdate...", BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlClass::Button, "Done", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
};

// Several columns can be selected at once, so the selection must be read as a set and not as one
// current item. The list has no LBS_SORT, hence columns stay in the order they are added and an
// index can be matched to that order. Table and owner are displayed and cannot be edited.
const win16::DialogControl column_security_controls[] = {
    {103, ControlClass::Static, "Select Columns:", SS_LEFT},
    {MSS_COLUMN_LIST, ControlClass::ListBox, nullptr, LBS_MULTIPLESEL | WS_VSCROLL | WS_TABSTOP},
    {104, ControlClass::Static, "Table:", SS_LEFT},
    {MSS_COLUMN_TABLE, ControlClass::Static, "", SS_LEFT},
    {106, ControlClass::Static, "Owner:", SS_LEFT},
    {MSS_COLUMN_OWNER, ControlClass::Static, "", SS_LEFT},
    {IDOK, ControlClass::Button, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
};

// The view and procedure boxes have no names of their own: they are MSS_CMD_CREATE_TABLE plus 1
// and plus 2, so those two values must stay free of other controls in this dialog. The boxes are
// BS_3STATE and, as in the table dialog, change only when the dialog procedure sets them.
// "&Update" is a command apart from Done, and Enter goes to Done unless another button has the
// focus.
const win16::DialogControl commands_security_controls[] = {
    {IDC_STATIC, ControlClass::Static, "Privileges:", SS_LEFT},
    {IDC_STATIC, ControlClass::Button, "", BS_GROUPBOX},
    {MSS_CMD_CREATE_TABLE, ControlClass::Button, "Create &Table", BS_3STATE | WS_TABSTOP},
    {MSS_CMD_CREATE_TABLE + 1, ControlClass::Button, "Create &View", BS_3STATE | WS_TABSTOP},
    {MSS_CMD_CREATE_TABLE + 2, ControlClass::Button, "Create &Procedure", BS_3STATE | WS_TABSTOP},
    {MSS_CMD_CREATE_RULE, ControlClass::Button, "Create &Rule", BS_3STATE | WS_TABSTOP},
    {IDC_STATIC, ControlClass::Static, "Select:", SS_LEFT},
    {MSS_SEC_GRANTEES, ControlClass::ListBox, nullptr, LBS_MULTIPLESEL | WS_VSCROLL | WS_TABSTOP},
    {MSS_CMD_UPDATE, ControlClass::Button, "&Update", BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlClass::Button, "Done", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlClass::Button, "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
};

// Ties each dialog id to its title and its control array. The arrays have static storage, so the
// pointers kept here hold for as long as the module is loaded. No control count is written at the
// calls, so a control added to an array needs no change here, but a new dialog needs its own row
// ahead of the zero row that closes the table. The pages 7030 to 7034 take their controls from
// mss_page_templates.
const win16::DialogTemplate mss_dialogs[] = {
    win16::dialog_template(7030, "Connection", mss_page_templates::connection_7030),
    win16::dialog_template(7031, "System", mss_page_templates::system_7031),
    win16::dialog_template(7032, "Transaction", mss_page_templates::transaction_7032),
    win16::dialog_template(7033, "Syntax", mss_page_templates::syntax_7033),
    win16::dialog_template(7034, "Network", mss_page_templates::network_7034),
    win16::dialog_template(MSS_DIALOG_LOGIN, "Login", login_controls),
    win16::dialog_template(MSS_DIALOG_DATABASE, "Change Database", database_controls),
    win16::dialog_template(MSS_DIALOG_LOGINS, "Maintain Logins", logins_controls),
    win16::dialog_template(MSS_DIALOG_NEW_LOGIN, "Create Login", new_login_controls),
    win16::dialog_template(MSS_DIALOG_CHANGE_PASSWORD, "Change Password", change_password_controls),
    win16::dialog_template(MSS_DIALOG_GROUPS, "Maintain Groups", groups_controls),
    win16::dialog_template(MSS_DIALOG_NEW_GROUP, "Create Group", new_group_controls),
    win16::dialog_template(MSS_DIALOG_USERS, "Maintain Users", users_controls),
    win16::dialog_template(MSS_DIALOG_NEW_USER, "Create User", new_user_controls),
    win16::dialog_template(MSS_DIALOG_CHANGE_GROUP, "Change Group", change_group_controls),
    win16::dialog_template(MSS_DIALOG_TABLE_SECURITY, "Table Security", table_security_controls),
    win16::dialog_template(MSS_DIALOG_COLUMN_SECURITY, "Column Security", column_security_controls),
    win16::dialog_template(MSS_DIALOG_COMMANDS_SECURITY, "Commands Security", commands_security_controls),
    {0, nullptr, nullptr, 0},
};

// The dialog procedures and the profile callback are listed ahead of their
// code, as the host binds them by these names and ordinals.
const win16::ExportEntry mss_exports[] = {
    {"QS_MSS_ROUT", 1},
    {"MSS_DATABASEPROC", 2},
    {"MSS_LOGINPROC", 3},
    {"MSS_LOGINBOXPROC", 4},
    {"MSS_NEWLOGINBOXPROC", 5},
    {"MSS_GROUPBOXPROC", 6},
    {"MSS_NEWGROUPBOXPROC", 7},
    {"MSS_USERBOXPROC", 8},
    {"MSS_NEWUSERBOXPROC", 9},
    {"MSS_SECURITYBOXPROC", 10},
    {"MSS_COLUMNBOXPROC", 11},
    {"MSS_CHANGEPASSWORDBOXPROC", 12},
    {"MSS_CHANGEGROUPBOXPROC", 13},
    {"MSS_COMMANDBOXPROC", 14},
    {"_DBWINERRORHANDLER", 15},
    {"_DBWINMESSAGEHANDLER", 16},
    {"MSS_FKLISTHASHSTRING", 17},
    {"PROFILECONTROLINFO", 18},
    {"WEP", 19},
    {nullptr, 0},
};

}  // namespace

// Read by the loader, as Windows reads a module's resource and export tables.
extern "C" __attribute__((visibility("default"))) const win16::ModuleResources qs_module_resources = {
    MSS_MODULE_NAME, mss_strings, mss_exports, 4096, mss_dialogs,
};
