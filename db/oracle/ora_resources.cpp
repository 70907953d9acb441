// The driver's resources: its string table and its export table.
#include "db/oracle/ora_driver.h"

namespace {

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
    {ORA_STR_LOCAL_ONE_CONNECTION, "Local Oracle supports only one connection"},
    {ORA_STR_ROWS_PENDING, "Only cancel command is allowed when the rows are pending."},
    {ORA_STR_CURSOR_NOT_UPDATABLE, "This cursor is not updateable"},
    {ORA_STR_ROW_TOO_LONG, "Row's length exceeded 32767 bytes. Please exclude some columns."},
    {ORA_STR_BIND_VALUE_TOO_BIG, "Bind parameter value for '%s' is too big (%ld)"},
    {ORA_STR_FETCH_MEMORY, "Not Enough memory for Fetch output Buffer."},
    {ORA_STR_NOT_ENOUGH_MEMORY, "Not Enough memory"},
    {ORA_STR_NO_COLUMNS,
     "This cursor based stored procedure has no columns. Check the QSDBMS DbParm and the procedure syntax."},
    {ORA_STR_RESPONSE_PENDING, "Only cancel command is allowed when the response from the server is pending."},
    {ORA_STR_CANCELLED, "Request has been cancelled."},
    {ORA_STR_CONNECT_AS_CATALOG_OWNER,
     "Please connect as the Quillstone Catalog Owner. This is necessary for the initial connection to Oracle "
     "to GRANT privileges on the repository."},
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
    {0, nullptr},
};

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
    ORA_MODULE_NAME, ora_strings, ora_exports, 4096,
};

void ora_load_message(DriverContext* ctx, UINT id, int limit) {
    if (limit > static_cast<int>(MESSAGE_SIZE)) limit = MESSAGE_SIZE;
    LoadString(drv_instance(), id, ctx->message, limit);
}

void ora_load_string(UINT id, char* buffer, int size) { LoadString(drv_instance(), id, buffer, size); }
