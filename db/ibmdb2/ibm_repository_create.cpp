// The repository tables of the IBM DB2 driver: each of the five that the
// catalog owner lacks is created, indexed, seeded and granted to PUBLIC in
// one unit of work, and the test of a column of theirs.
#include <cstdio>
#include <string>

#include "db/common/drv_text.h"
#include "db/common/repository_schema.h"
#include "db/ibmdb2/ibm_catalog.h"
#include "db/ibmdb2/ibm_repository.h"

namespace {

// Sections 1 and 2 of package 3 belong to the existence test and to the statements run at once.
// The readers of the repository use sections 3 to 7 of the same package, so a new section needs a
// number outside both ranges.
constexpr uint16_t kExistsSection = 1;
constexpr uint16_t kCreateSection = 2;

// The texts are joined directly behind a name, so both columns and index have to begin with a
// blank. The id ties the row to its seeds and to the schema's column names.
struct IbmRepositoryTable {
    RepositoryTableId id;
    const char* name;
    const char* columns;  // the CREATE TABLE text after the table's name
    const char* index;    // the CREATE UNIQUE INDEX text after the index's name
};

// The texts of this dialect, in the order the tables are tested and made.
const IbmRepositoryTable kTables[] = {
    {RepositoryTableId::Tables, "QSCATTBL",
     " (qst_tnam     char(18) not null, qst_tid      int, qst_ownr     char(8)  not null, qsd_fhgt     smallint, "
     "qsd_fwgt     smallint, qsd_fitl     char(1), qsd_funl     char(1), qsd_fchr     smallint, qsd_fptc     "
     "smallint, qsd_ffce     char(18), qsh_fhgt     smallint, qsh_fwgt     smallint, qsh_fitl     char(1), "
     "qsh_funl     char(1), qsh_fchr     smallint, qsh_fptc     smallint, qsh_ffce     char(18), qsl_fhgt     "
     "smallint, qsl_fwgt     smallint, qsl_fitl     char(1), qsl_funl     char(1), qsl_fchr     smallint, "
     "qsl_fptc     smallint, qsl_ffce     char(18), qst_cmnt     varchar(254)) ",
     " (QST_TNAM, QST_OWNR)"},
    {RepositoryTableId::Columns, "QSCATCOL",
     " (qsc_tnam     char(18) not null, qsc_tid      int, qsc_ownr     char(8)  not null, qsc_cnam     char(18) "
     "not null, qsc_cid      smallint, qsc_labl     varchar(254), qsc_lpos     smallint, qsc_hdr      "
     "varchar(254), qsc_hpos     smallint, qsc_jtfy     smallint, qsc_mask     char(30), qsc_case     smallint, "
     "qsc_hght     smallint, qsc_wdth     smallint, qsc_ptrn     char(31), qsc_bmap     char(1), qsc_init     "
     "varchar(254), qsc_cmnt     varchar(254), qsc_edit     varchar(31), qsc_tag      varchar(254)) ",
     " (QSC_TNAM, QSC_OWNR, QSC_CNAM)"},
    {RepositoryTableId::Formats, "QSCATFMT",
     " (QSF_NAME      char(30)     not null, QSF_FRMT      varchar(254) not null, QSF_TYPE      smallint     not "
     "null, QSF_CNTR      int          not null) ",
     " (QSF_NAME)"},
    {RepositoryTableId::Rules, "QSCATVLD",
     " (QSV_NAME        char(30)  not null, QSV_VALD        varchar(254) not null, QSV_TYPE        smallint  not "
     "null, QSV_CNTR        int  not null, QSV_MSG         varchar(254)) ",
     " (QSV_NAME)"},
    {RepositoryTableId::EditStyles, "QSCATEDT",
     " (QSE_NAME    char(30)  not null, QSE_EDIT    varchar(254), QSE_TYPE    smallint, QSE_CNTR    int, QSE_SEQN  "
     "  smallint, QSE_FLAG    int, QSE_WORK    char(32)) ",
     " (QSE_NAME, QSE_SEQN)"},
};

// Success is an SQLCODE of exactly 0, so a positive warning code stops the creation as an error
// does. The code stays in the shared SQLCA, where ibm_ensure_catalog_tables reads it.
bool run(const std::string& text) {
    ibm_request_execute_immediate(IBM_REPOSITORY_PACKAGE, kCreateSection, text.c_str(),
                                  static_cast<uint16_t>(text.size()));
    return ibm_sqlca().sqlcode == 0;
}

// Seed texts are the schema's constants: they hold no quote to double.
template <class... Args>
std::string formatted(const char* format, Args... args) {
    // The owner, the seed values and the statement around them have to fit in 255 characters, as
    // snprintf cuts what is longer.
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Only the format and edit style tables have first rows; for the other ids this returns true
// without running a statement. The first failing insert ends the seeding, with its SQLCODE still
// in place.
bool seed(RepositoryTableId id, const std::string& owner) {
    if (id == RepositoryTableId::Formats)
        for (const FormatSeedRow& row : repository_format_seeds())
            if (!run(formatted("INSERT INTO %s.QSCATFMT VALUES ('%s', '%s',   %u, 0)", owner.c_str(), row.name,
                               row.format, unsigned{row.type})))
                return false;
    if (id == RepositoryTableId::EditStyles)
        for (const EditStyleSeedRow& row : repository_edit_style_seeds())
            if (!run(formatted("INSERT INTO %s.QSCATEDT VALUES ('%s', '%s', %u, 1, %u, %ld, '%s')", owner.c_str(),
                               row.name, row.mask, unsigned{row.type}, unsigned{row.sequence}, long{row.flags},
                               row.work)))
                return false;
    return true;
}

// The && chain keeps the order: the table must exist before its index, its rows and its grant, and
// a failure skips the rest so that its SQLCODE survives. For owner QSCATOWN and QSCATFMT the
// second statement is CREATE UNIQUE INDEX QSCATOWN.QSCATFMT_IDX ON QSCATOWN.QSCATFMT (QSF_NAME).
bool create(const IbmRepositoryTable& table, const std::string& owner) {
    const std::string qualified = owner + "." + table.name;
    return run("CREATE TABLE " + qualified + table.columns) &&
           run("CREATE UNIQUE INDEX " + qualified + "_IDX ON " + qualified + table.index) && seed(table.id, owner) &&
           run("GRANT SELECT, UPDATE, INSERT, DELETE ON " + qualified + " TO PUBLIC");
}

// The tables the owner lacks; false when a test could not run.
bool find_missing(DriverContext* ctx, bool (&missing)[REPOSITORY_TABLE_COUNT]) {
    const IbmConnection* conn = ibm_connection(ctx);
    // SQL/DS keeps its table list in another catalog, under other column names. Without a
    // connection record the SYSIBM text is used.
    const char* text = conn && conn->platform == IBM_PLATFORM_SQLDS
                           ? "SELECT TABLETYPE FROM SYSTEM.SYSCATALOG WHERE CREATOR = ?  AND TNAME = ? "
                           : "SELECT TYPE FROM SYSIBM.SYSTABLES WHERE CREATOR = ?  AND NAME = ? ";
    for (std::size_t i = 0; i < REPOSITORY_TABLE_COUNT; ++i) {
        bool opened = false;
        IbmCatalogNames& names = ibm_catalog_names();
        // The query takes its two parameters from the shared names record. The creator has to be
        // there already, put in by ibm_ensure_catalog_tables; only the table name changes from one
        // pass to the next.
        drv_copy_bounded(names.table, sizeof names.table, kTables[i].name);
        char type[2] = {};
        IbmCatalogVariables output;
        output.text(type);
        const IbmCatalogVariables input = ibm_creator_and_table_input();
        const IbmCatalogQuery query{kExistsSection, text, &input, &output, IBM_REPOSITORY_PACKAGE, false};
        // The fetched type is not looked at, since finding the row is the whole answer. Any result
        // but 1 marks the table missing, but when the cursor did not open the function returns
        // false and the marks go unused.
        missing[i] = ibm_read_catalog(ctx, query, [] { return false; }, &opened) != 1;
        if (!opened) return false;
    }
    return true;
}

}  // namespace

void ibm_ensure_catalog_tables(DriverContext* ctx) {
    ctx->return_code = STATUS_OK;
    const std::string owner = ibm_repository_owner(ctx);
    drv_copy_bounded(ibm_catalog_names().creator, IBM_CREATOR_SIZE, owner);
    bool missing[REPOSITORY_TABLE_COUNT] = {};
    if (find_missing(ctx, missing)) {
        bool any_missing = false;
        for (bool m : missing) any_missing = any_missing || m;
        // One missing table is enough to switch the repository off when creation is forbidden. The
        // readers that test catalog_off then return early. SQLCODE is cleared so that the code
        // left by the existence tests does not lead to the error branch below.
        if (any_missing && ctx->never_create_catalog) {
            ctx->catalog_off = 1;
            ibm_sqlca().sqlcode = 0;
        } else {
            // The first failure ends the loop with its SQLCODE standing, and the rollback below
            // then also undoes the tables made earlier in this pass. When nothing is missing, the
            // loop runs no statement.
            for (std::size_t i = 0; i < REPOSITORY_TABLE_COUNT; ++i)
                if (missing[i] && !create(kTables[i], owner)) break;
        }
    }
    // The SQLCODE of the last statement decides the outcome, whether it came from a test or from a
    // creation. The report comes before the rollback, whose own request could replace the SQLCA.
    if (ibm_sqlca().sqlcode != 0) {
        ibm_report_sqlca_error(ctx);
        ibm_rollback(ctx);
    } else {
        ibm_commit(ctx);
    }
}

void ibm_is_catalog_column(DriverContext* ctx) {
    ctx->result = 0;
    const std::string column = drv_or_empty(ptr_from_u32<const char>(ctx->first_arg));
    const std::string table = drv_or_empty(ctx->text);
    // The schema names its columns in lower case; this test is exact.
    if (column.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) return;
    // Only A to Z change, by their distance from 'A': QST_TNAM becomes qst_tnam, the underscore
    // kept. The table name is not folded, so qscattbl matches no table.
    std::string lower = column;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const IbmRepositoryTable& t : kTables)
        if (table == t.name && repository_column(t.id, lower)) ctx->result = 1;
}
