// The repository's own statements that the driver generates or runs: the
// clean-up of attribute rows whose table or column is gone, the save of an
// edit style as the host's rows against the stored ones, and the delete of
// an edit style, run at once.
#include <string>
#include <vector>

#include "db/common/drv_edit_styles.h"
#include "db/common/drv_syntax.h"
#include "db/common/drv_text.h"
#include "db/ibmdb2/ibm_ddl.h"
#include "db/ibmdb2/ibm_types.h"

namespace {

constexpr const char* kDefaultCatalogOwner = "QSCATOWN";

bool has_text(const char* text) { return text && *text; }

// Without a record the repository's owner is the default one.
const char* catalog_owner(const DriverContext* ctx) {
    const IbmConnection* conn = ibm_connection(ctx);
    return conn ? drv_or_empty(conn->catalog_owner) : kDefaultCatalogOwner;
}

// "OWNER"., as the edit-style statements qualify their table; nothing for
// an empty owner.
std::string quoted_owner_prefix(const DriverContext* ctx) {
    const char* owner = catalog_owner(ctx);
    if (!has_text(owner)) return "";
    std::string prefix;
    drv_append_delimited_name(prefix, owner);
    return prefix + ".";
}

// OWNER., bare as the clean-up writes it; an owner the identifier rule
// refuses is delimited instead.
std::string bare_owner_prefix(const DriverContext* ctx) {
    const char* owner = catalog_owner(ctx);
    if (!has_text(owner) || !ibm_is_identifier(owner, false)) return quoted_owner_prefix(ctx);
    return std::string(owner) + ".";
}

// The catalog views of the platform: SQL/DS has its own.
struct CatalogViews {
    const char* tables_select;
    const char* table_name;
    const char* table_creator;
    const char* columns_select;
    const char* column_name;
    const char* column_table;
    const char* column_creator;
};
constexpr CatalogViews kSqlDsViews = {
    "(SELECT TNAME FROM SYSTEM.SYSCATALOG ", " SYSTEM.SYSCATALOG.TNAME ", " SYSTEM.SYSCATALOG.CREATOR) ",
    "(SELECT COLNO FROM SYSTEM.SYSCOLUMNS ", " SYSTEM.SYSCOLUMNS.CNAME ", " SYSTEM.SYSCOLUMNS.TNAME ",
    " SYSTEM.SYSCOLUMNS.CREATOR) ",
};
constexpr CatalogViews kSysIbmViews = {
    "(SELECT NAME FROM SYSIBM.SYSTABLES ", " SYSIBM.SYSTABLES.NAME ", " SYSIBM.SYSTABLES.CREATOR) ",
    "(SELECT COLNO FROM SYSIBM.SYSCOLUMNS ", " SYSIBM.SYSCOLUMNS.NAME  ", " SYSIBM.SYSCOLUMNS.TBNAME  ",
    " SYSIBM.SYSCOLUMNS.TBCREATOR) ",
};

std::string number(int32_t value) { return std::to_string(value); }

// The work text as a literal and a blank, or NULL and a blank.
std::string work_value(drv::SyntaxWriter& w, const CatalogStyleEntry* row) {
    return has_text(row->extra) ? "'" + w.quoted(row->extra) + "' " : "NULL ";
}

std::string insert_row(DriverContext* ctx, drv::SyntaxWriter& w, const CatalogStyleEntry* row) {
    return "INSERT INTO " + quoted_owner_prefix(ctx) + "QSCATEDT VALUES ('" + w.quoted(row->name) + "', '" +
           w.quoted(row->text) + "', " + number(static_cast<int16_t>(row->type)) + ", " + number(row->counter) +
           ", " + number(row->sequence) + ", " + number(row->flag) + ", " +
           (has_text(row->extra) ? "'" + w.quoted(row->extra) + "'" : "NULL ") + " )";
}

std::string update_row(DriverContext* ctx, drv::SyntaxWriter& w, CatalogStyleEntry* row,
                       const CatalogStyleEntry* stored) {
    row->counter = stored->counter + 1;
    return "UPDATE " + quoted_owner_prefix(ctx) + "QSCATEDT SET QSE_EDIT  = '" + w.quoted(row->text) +
           "', QSE_TYPE  = " + number(static_cast<int16_t>(row->type)) + " , QSE_CNTR  = " + number(row->counter) +
           " , QSE_FLAG  = " + number(row->flag) + " , QSE_WORK  = " + work_value(w, row) + "WHERE QSE_NAME = '" +
           w.quoted(stored->name) + "' AND QSE_CNTR  =  " + number(stored->counter) + "  AND QSE_SEQN =  " +
           number(stored->sequence) + " ";
}

std::string delete_row(DriverContext* ctx, drv::SyntaxWriter& w, const CatalogStyleEntry* stored) {
    return "DELETE FROM " + quoted_owner_prefix(ctx) + "QSCATEDT WHERE QSE_NAME = '" + w.quoted(stored->name) +
           "' AND QSE_CNTR = " + number(stored->counter) + "  AND QSE_SEQN  =  " + number(stored->sequence) + " ";
}

constexpr DrvEditRowBuilders kEditRowBuilders = {insert_row, update_row, delete_row};

// A piece of a statement and the break after it: [b0] a line end, [b1]
// the end of the statement (inside one the text goes on unindented).
struct Piece {
    std::string text;
    bool end_of_statement;
};

void write_statement(IbmLineText& out, const std::vector<Piece>& pieces) {
    out.restart();
    for (const Piece& p : pieces) {
        out.append(p.text);
        if (p.end_of_statement) out.end_statement();
        else out.end_line();
    }
    out.emit();
}

}  // namespace

void ibm_clean_catalog_syntax(DriverContext* ctx) {
    const IbmConnection* conn = ibm_connection(ctx);
    const CatalogViews& v = conn && conn->platform == IBM_PLATFORM_SQLDS ? kSqlDsViews : kSysIbmViews;
    const std::string o = bare_owner_prefix(ctx);
    IbmLineText out(ctx, 30);
    write_statement(out, {{"DELETE FROM " + o + "QSCATTBL ", false},
                          {"WHERE NOT EXISTS ", true},
                          {v.tables_select, true},
                          {"WHERE " + o + "QSCATTBL.QST_TNAM = ", false},
                          {v.table_name, false},
                          {"AND " + o + "QSCATTBL.QST_OWNR = ", false},
                          {v.table_creator, true}});
    write_statement(out, {{"DELETE FROM  " + o + "QSCATCOL ", false},
                          {"WHERE NOT EXISTS ", true},
                          {v.columns_select, true},
                          {"WHERE " + o + "QSCATCOL.QSC_CNAM = ", false},
                          {v.column_name, false},
                          {"AND " + o + "QSCATCOL.QSC_TNAM = ", false},
                          {v.column_table, false},
                          {"AND " + o + "QSCATCOL.QSC_OWNR = ", false},
                          {v.column_creator, true}});
}

// Each row statement is one unpadded line from the start of the buffer,
// which grows to the longest of them.
void ibm_edit_style_syntax(DriverContext* ctx) {
    IbmLineText out(ctx, 6);
    drv::SyntaxWriter quoting(ctx, nullptr);
    drv_walk_edit_styles(ctx, quoting, kEditRowBuilders, [&out](const std::string& statement) {
        out.restart();
        out.append(statement);
        out.end_unpadded();
        out.emit();
    });
}

void ibm_delete_edit_style(DriverContext* ctx) {
    ctx->return_code = STATUS_OK;
    std::string statement = "DELETE FROM " + quoted_owner_prefix(ctx) + "QSCATEDT WHERE QSE_NAME  = '" +
                            drv::host_quoted(ctx, ctx->text) + "'";
    char* const text = ctx->text;
    ctx->text = statement.data();
    ibm_prepare_statement(ctx);
    if (ctx->return_code == STATUS_OK) ibm_execute_prepared(ctx);
    ctx->text = text;
    if (ctx->return_code == STATUS_OK) ibm_commit(ctx);
    else ibm_rollback(ctx);
}
