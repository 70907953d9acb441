// The driver's resources: its string table and its export table.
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

// The profile pages.
const win16::DialogTemplate inf_dialogs[] = {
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
