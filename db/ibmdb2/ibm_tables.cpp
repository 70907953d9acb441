// The tables of the system catalog: the table list, filtered by the grants
// of SYSTABAUTH unless the user holds DBA authority, the one-time DBA test,
// and the look-up of one table with its repository attributes.
#include <cstring>
#include <string>

#include "db/common/drv_lists.h"
#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/ibmdb2/ibm_catalog.h"

namespace {

constexpr uint16_t kTableListSection = 1;
constexpr uint16_t kOneTableSection = 2;
constexpr uint16_t kDbaSection = 17;

constexpr uint8_t kDbaYes = 'Y';
constexpr uint8_t kDbaNo = 'N';

bool is_sqlds(const IbmConnection* conn) { return conn->platform == IBM_PLATFORM_SQLDS; }
bool is_mvs(const IbmConnection* conn) { return conn->platform == IBM_PLATFORM_DB2_MVS; }

// A table row of the list; DB2/MVS adds what an alias stands for.
struct ListRow {
    IbmTableRow table = {};
    char base_name[IBM_NAME_SIZE] = {};
    char base_creator[IBM_CREATOR_SIZE] = {};
    char location[IBM_NAME_SIZE] = {};
};

// The grantees a grant must name: the user, the group when there is one,
// and PUBLIC; then the SELECT grants, and the criteria when set.
std::string grant_terms(const DriverContext* ctx, const char* grant_test) {
    const IbmConnection* conn = ibm_connection(ctx);
    std::string terms = "(AUTH.GRANTEE = '";
    drv_append_literal(terms, ctx->user_id);
    terms += "' OR ";
    if (conn->group_id) {
        terms += "AUTH.GRANTEE = '";
        drv_append_literal(terms, conn->group_id);
        terms += "' OR ";
    }
    terms += "AUTH.GRANTEE = 'PUBLIC' OR AUTH.GRANTEE = 'public' ) ) AND ";
    terms += grant_test;
    if (conn->table_criteria) terms += std::string(" AND  (") + conn->table_criteria + ") ";
    return terms;
}

constexpr char kGrantTest[] = "AUTH.SELECTAUTH IN ('Y', 'G') ";

std::string granted_tables_text(const DriverContext* ctx) {
    const IbmConnection* conn = ibm_connection(ctx);
    if (is_sqlds(conn))
        return ibm_catalog_text(ctx,
                                "SELECT DISTINCT AUTH.TCREATOR, AUTH.TTNAME, TAB.NCOLS,  TAB.TABLETYPE FROM "
                                "%s.SYSTABAUTH AUTH, %s.SYSCATALOG TAB WHERE ( AUTH.TTNAME = TAB.TNAME AND "
                                "AUTH.TCREATOR = TAB.CREATOR AND ") +
               grant_terms(ctx, kGrantTest);
    std::string text = "SELECT DISTINCT TAB.CREATOR,   TAB.NAME, TAB.COLCOUNT,  TAB.TYPE ";
    if (is_mvs(conn)) text += ", TAB.TBNAME,    TAB.CREATOR,   TAB.LOCATION ";
    text += ibm_catalog_text(ctx,
                             "FROM %s.SYSTABAUTH AUTH, %s.SYSTABLES TAB WHERE ( AUTH.TTNAME = TAB.NAME AND "
                             "AUTH.TCREATOR = TAB.CREATOR AND ");
    text += grant_terms(ctx, kGrantTest);
    if (!is_mvs(conn)) return text;
    // The aliases, by the grants of the tables they stand for.
    text += ibm_catalog_text(ctx,
                             "UNION SELECT DISTINCT TAB.CREATOR,   TAB.NAME, TAB.COLCOUNT,  TAB.TYPE, TAB.TBNAME,    "
                             "TAB.TBCREATOR,   TAB.LOCATION FROM %s.SYSTABAUTH AUTH, %s.SYSTABLES TAB WHERE ( "
                             "TAB.TYPE = 'A'  AND AUTH.TTNAME = TAB.TBNAME AND AUTH.TCREATOR = TAB.TBCREATOR AND ");
    text += grant_terms(ctx, kGrantTest);
    return text;
}

std::string all_tables_text(const DriverContext* ctx) {
    const IbmConnection* conn = ibm_connection(ctx);
    std::string text = ibm_catalog_text(
        ctx, is_sqlds(conn) ? "SELECT CREATOR, TNAME, NCOLS, TABLETYPE FROM %s.SYSCATALOG "
             : is_mvs(conn) ? "SELECT CREATOR, NAME, COLCOUNT, TYPE, TBNAME, TBCREATOR, LOCATION FROM %s.SYSTABLES "
                            : "SELECT CREATOR, NAME, COLCOUNT, TYPE FROM %s.SYSTABLES ");
    if (conn->table_criteria) text += std::string(" WHERE ") + conn->table_criteria;
    return text;
}

bool is_upper_case(const std::string& name) {
    std::string upper = name;
    AnsiUpper(upper.data());
    return lstrcmp(upper.c_str(), name.c_str()) == 0;
}

// What an alias stands for: base name, base creator, location.
void fill_alias(TableEntry* entry, const ListRow& row) {
    entry->is_synonym = 1;
    drv_copy_bounded(entry->alias_base_name, IBM_NAME_SIZE, ibm_row_text(row.base_name));
    drv_copy_bounded(entry->alias_base_owner, IBM_CREATOR_SIZE, ibm_row_text(row.base_creator));
    drv_copy_bounded(entry->alias_location, 17, ibm_row_text(row.location));
}

// The list's own reading of the type: 'V' a view, 'A' an alias, any other
// code neither.
TableEntry* list_entry(DriverContext* ctx, ListRow& row) {
    TableEntry* entry = ibm_new_table_entry(ctx, row.table);
    if (!entry) return nullptr;
    entry->is_view = row.table.type[0] == 'V' ? 1 : 0;
    if (row.table.type[0] == 'A') fill_alias(entry, row);
    return entry;
}

bool append_or_free(DriverContext* ctx, HostList* list, TableEntry* entry) {
    return ibm_append_record(ctx, list, entry, entry ? entry->owner : nullptr);
}

// The list when it has entries, else none; a failure still in the SQLCA is
// reported, then the unit of work ends.
void hand_over(DriverContext* ctx, HostList* list) {
    if (host_list_count(list) > 0) {
        ctx->result = u32_from_ptr(list);
    } else {
        host_list_destroy(list);
        ctx->result = 0;
    }
    ibm_commit(ctx);
}

void start_command(DriverContext* ctx) {
    ctx->return_code = 0;
    ctx->result = 0;
    ibm_sqlca().sqlcode = 0;
}

}  // namespace

// Errors of the test stay unreported: a user who may not read the list of
// DBAs is simply not one.
void ibm_check_dba_authority(DriverContext* ctx) {
    IbmConnection* conn = ibm_connection(ctx);
    conn->dba_state = kDbaNo;
    std::string user = drv_or_empty(ctx->user_id);
    AnsiUpper(user.data());
    std::string text = is_sqlds(conn) ? "SELECT DBAAUTH FROM SQLDBA.SYSUSERLIST WHERE NAME = '"
                                      : "SELECT DBADMAUTH FROM SYSIBM.SYSDBAUTH WHERE GRANTEE = '";
    drv_append_literal(text, user);
    text += "' ";
    char authority[2] = {};
    IbmCatalogVariables output;
    output.text(authority);
    IbmCatalogQuery query{kDbaSection, text.c_str(), nullptr, &output};
    query.report = false;
    ibm_read_catalog(ctx, query, [&] {
        if (authority[0] != 'Y' && authority[0] != 'G') return true;
        conn->dba_state = kDbaYes;
        return false;
    });
}

void ibm_list_tables(DriverContext* ctx) {
    start_command(ctx);
    IbmConnection* conn = ibm_connection(ctx);
    if (!conn) return;
    HostList* list = host_list_create(ctx->pool, 0);
    if (!list) return;
    if (conn->dba_state == IBM_DBA_TEST) ibm_check_dba_authority(ctx);
    ibm_sqlca().sqlcode = 0;
    const std::string text = conn->dba_state == kDbaYes ? all_tables_text(ctx) : granted_tables_text(ctx);
    ListRow row;
    IbmCatalogVariables output;
    row.table.bind(output);
    if (is_mvs(conn)) {
        output.text(row.base_name);
        output.text(row.base_creator);
        output.text(row.location);
    }
    ibm_read_catalog(ctx, {kTableListSection, text.c_str(), nullptr, &output}, [&] {
        if (!(conn->flags & IBM_DELIMIT) && !is_upper_case(ibm_row_text(row.table.name))) return true;
        return append_or_free(ctx, list, list_entry(ctx, row));
    });
    hand_over(ctx, list);
}

void ibm_describe_table(DriverContext* ctx) {
    start_command(ctx);
    const IbmConnection* conn = ibm_connection(ctx);
    if (!conn) return;
    if (!ibm_catalog_table_names(ctx, ctx->owner, ctx->text)) {
        drv_fail_with(ctx, IBM_STR_NAME_TOO_LONG);
        return;
    }
    HostList* list = host_list_create(ctx->pool, 0);
    if (!list) return;
    const std::string text =
        ibm_catalog_text(ctx, is_sqlds(conn) ? "SELECT NCOLS, TYPE FROM %s.SYSCATALOG WHERE CREATOR = ?  AND TNAME = ? "
                                             : "SELECT COLCOUNT, TYPE FROM %s.SYSTABLES WHERE CREATOR = ?  AND NAME = ? ");
    IbmTableRow row = {};
    IbmCatalogVariables output;
    output.small(&row.column_count);
    output.text(row.type);
    const IbmCatalogVariables input = ibm_creator_and_table_input();
    ibm_read_catalog(ctx, {kOneTableSection, text.c_str(), &input, &output}, [&] {
        std::strcpy(row.creator, ibm_catalog_names().creator);
        std::strcpy(row.name, ibm_catalog_names().table);
        return append_or_free(ctx, list, ibm_new_table_entry(ctx, row));
    });
    hand_over(ctx, list);
}

void ibm_get_table_attributes(DriverContext* ctx) {
    auto* entry = static_cast<TableEntry*>(host_list_first(ptr_from_u32<HostList>(ctx->result)));
    if (entry && !ctx->catalog_off) ibm_read_table_attributes(ctx, entry);
    if (ctx->return_code != 0) ctx->result = 0;
}
