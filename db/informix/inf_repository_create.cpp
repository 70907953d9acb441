// The repository's check-and-create run (code 43) and the repository-column
// test (code 47).  Each missing table is created in the dialect of the
// server, indexed, granted to PUBLIC, filled from the older dictionary
// table where one exists and seeded.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "db/common/drv_text.h"
#include "db/common/repository_schema.h"
#include "db/informix/inf_catalog.h"
#include "db/informix/inf_repository.h"

namespace {

// The server's "already granted" answer to a GRANT.
constexpr int32_t kAlreadyGranted = -302;

// One repository table as this driver creates it.
struct InfRepositoryTable {
    // Chooses the table's name in the probe and the grant, and in create_table decides which seeds
    // run and when the grant is made.
    RepositoryTableId id;
    // Run when the connection's online flag is 1. The long text columns are varchar ( 254 ) here.
    const char* create_online;
    // Run for every other value of the online flag. It has the same columns in the same order,
    // with char in place of varchar, so INSERT statements without a column list fit both forms.
    const char* create_other;
    // Unique over the key columns and built before any row is put in, so a copied or seeded row
    // that repeats a key is refused by the server.
    const char* index;
    // It names only the columns it can fill, so attributes such as qst_cmnt stay null in copied
    // rows.
    const char* legacy_copy;  // null: no older table to copy
};

// The array order is the creation order, and the run stops at the first table that fails.
// EditStyles alone has no older table to copy, so its rows come from the seeds only.
constexpr InfRepositoryTable kTables[] = {
    {RepositoryTableId::Tables,
     " create table 'informix' . qscattbl ( qst_tnam char ( 18 ) not null , qst_tid int , qst_ownr char ( 8 ) not "
     "null , qsd_fhgt smallint , qsd_fwgt smallint , qsd_fitl char ( 1 ) , qsd_funl char ( 1 ) , qsd_fchr smallint , "
     "qsd_fptc smallint , qsd_ffce char ( 18 ) , qsh_fhgt smallint , qsh_fwgt smallint , qsh_fitl char ( 1 ) , "
     "qsh_funl char ( 1 ) , qsh_fchr smallint , qsh_fptc smallint , qsh_ffce char ( 18 ) , qsl_fhgt smallint , "
     "qsl_fwgt smallint , qsl_fitl char ( 1 ) , qsl_funl char ( 1 ) , qsl_fchr smallint , qsl_fptc smallint , "
     "qsl_ffce char ( 18 ) , qst_cmnt varchar ( 254 ) )",
     " create table 'informix' . qscattbl ( qst_tnam char ( 18 ) not null , qst_tid int , qst_ownr char ( 8 ) not "
     "null , qsd_fhgt smallint , qsd_fwgt smallint , qsd_fitl char ( 1 ) , qsd_funl char ( 1 ) , qsd_fchr smallint , "
     "qsd_fptc smallint , qsd_ffce char ( 18 ) , qsh_fhgt smallint , qsh_fwgt smallint , qsh_fitl char ( 1 ) , "
     "qsh_funl char ( 1 ) , qsh_fchr smallint , qsh_fptc smallint , qsh_ffce char ( 18 ) , qsl_fhgt smallint , "
     "qsl_fwgt smallint , qsl_fitl char ( 1 ) , qsl_funl char ( 1 ) , qsl_fchr smallint , qsl_fptc smallint , "
     "qsl_ffce char ( 18 ) , qst_cmnt char ( 254 ) )",
     " create unique index 'informix' . qscattbl_idx on 'informix' . qscattbl ( qst_tnam , qst_ownr )",
     " INSERT INTO qscattbl ( qst_tnam , qst_ownr , qsd_fhgt , qsd_fwgt , qsd_fitl , qsd_funl , qsd_fchr , qsd_fptc "
     ", qsd_ffce , qsh_fhgt , qsh_fwgt , qsh_fitl , qsh_funl , qsh_fchr , qsh_fptc , qsh_ffce , qsl_fhgt , qsl_fwgt "
     ", qsl_fitl , qsl_funl , qsl_fchr , qsl_fptc , qsl_ffce ) SELECT qssystablesdict . qst_table_name , "
     "qssystablesdict . qst_table_owner , qssystablesdict . qsd_fheight , qssystablesdict . qsd_fweight , "
     "qssystablesdict . qsd_fitalic , qssystablesdict . qsd_funderline , qssystablesdict . qsd_fcharset , "
     "qssystablesdict . qsd_fpitchandf , qssystablesdict . qsd_ffacename , qssystablesdict . qsh_fheight , "
     "qssystablesdict . qsh_fweight , qssystablesdict . qsh_fitalic , qssystablesdict . qsh_funderline , "
     "qssystablesdict . qsh_fcharset , qssystablesdict . qsh_fpitchandf , qssystablesdict . qsh_ffacename , "
     "qssystablesdict . qsl_fheight , qssystablesdict . qsl_fweight , qssystablesdict . qsl_fitalic , "
     "qssystablesdict . qsl_funderline , qssystablesdict . qsl_fcharset , qssystablesdict . qsl_fpitchandf , "
     "qssystablesdict . qsl_ffacename FROM qssystablesdict"},
    {RepositoryTableId::Columns,
     " create table 'informix' . qscatcol ( qsc_tnam char ( 18 ) not null , qsc_tid int , qsc_ownr char ( 8 ) not "
     "null , qsc_cnam char ( 18 ) not null , qsc_labl varchar ( 254 ) , qsc_lpos smallint , qsc_hdr varchar ( 254 ) "
     ", qsc_hpos smallint , qsc_jtfy smallint , qsc_mask char ( 30 ) , qsc_case smallint , qsc_hght smallint , "
     "qsc_wdth smallint , qsc_ptrn char ( 31 ) , qsc_bmap char ( 1 ) , qsc_init varchar ( 254 ) , qsc_edit varchar "
     "( 31 ) , qsc_cmnt varchar ( 254 ) , qsc_tag varchar ( 254 ) )",
     " create table 'informix' . qscatcol ( qsc_tnam char ( 18 ) not null , qsc_tid int , qsc_ownr char ( 8 ) not "
     "null , qsc_cnam char ( 18 ) not null , qsc_labl char ( 254 ) , qsc_lpos smallint , qsc_hdr char ( 254 ) , "
     "qsc_hpos smallint , qsc_jtfy smallint , qsc_mask char ( 30 ) , qsc_case smallint , qsc_hght smallint , "
     "qsc_wdth smallint , qsc_ptrn char ( 30 ) , qsc_bmap char ( 1 ) , qsc_init char ( 254 ) , qsc_edit char ( 31 "
     ") , qsc_cmnt char ( 254 ) , qsc_tag char ( 254 ) )",
     " create unique index 'informix' . qsccol_idx on 'informix' . qscatcol ( qsc_tnam , qsc_ownr , qsc_cnam )",
     " INSERT INTO qscatcol ( qsc_tnam , qsc_ownr , qsc_cnam , qsc_labl , qsc_lpos , qsc_hdr , qsc_hpos , qsc_jtfy "
     ", qsc_mask , qsc_case , qsc_hght , qsc_wdth , qsc_ptrn , qsc_bmap , qsc_init ) SELECT qssyscolumnsdict . "
     "qsc_table_name , qssyscolumnsdict . qsc_table_owner , qssyscolumnsdict . qsc_column_name , qssyscolumnsdict . "
     "qsc_label , qssyscolumnsdict . qsc_labposition , qssyscolumnsdict . qsc_heading , qssyscolumnsdict . "
     "qsc_headposition , qssyscolumnsdict . qsc_justify , qssyscolumnsdict . qsc_mask , qssyscolumnsdict . qsc_case "
     ", qssyscolumnsdict . qsc_height , qssyscolumnsdict . qsc_width , qssyscolumnsdict . qsc_pattern , "
     "qssyscolumnsdict . qsc_bitmap , qssyscolumnsdict . qsc_init FROM qssyscolumnsdict"},
    {RepositoryTableId::Formats,
     " create table 'informix' . qscatfmt ( qsf_name char ( 30 ) not null , qsf_frmt varchar ( 254 ) not null , "
     "qsf_type smallint not null , qsf_cntr int not null )",
     " create table 'informix' . qscatfmt ( qsf_name char ( 30 ) not null , qsf_frmt char ( 254 ) not null , "
     "qsf_type smallint not null , qsf_cntr int not null )",
     " create unique index 'informix' . qscatfmt_idx on 'informix' . qscatfmt ( qsf_name )",
     " INSERT INTO qscatfmt ( qsf_name , qsf_frmt , qsf_type , qsf_cntr ) SELECT qssysformats . qsf_name , "
     "qssysformats . qsf_format , qssysformats . qsf_type , qssysformats . qsf_counter FROM qssysformats"},
    {RepositoryTableId::Rules,
     " create table 'informix' . qscatvld ( qsv_name char ( 30 ) not null , qsv_vald varchar ( 254 ) not null , "
     "qsv_type smallint not null , qsv_cntr int not null , qsv_msg varchar ( 254 ) )",
     " create table 'informix' . qscatvld ( qsv_name char ( 30 ) not null , qsv_vald char ( 254 ) not null , "
     "qsv_type smallint not null , qsv_cntr int not null , qsv_msg char ( 254 ) )",
     " create unique index 'informix' . qscatvld_idx on 'informix' . qscatvld ( qsv_name )",
     " INSERT INTO qscatvld ( qsv_name , qsv_vald , qsv_type , qsv_cntr ) select * from qssysvalids"},
    {RepositoryTableId::EditStyles,
     " create table 'informix' . qscatedt ( qse_name char ( 30 ) not null , qse_edit varchar ( 254 ) , qse_type "
     "smallint , qse_cntr int , qse_seqn smallint , qse_flag int , qse_work char ( 32 ) )",
     " create table 'informix' . qscatedt ( qse_name char ( 30 ) not null , qse_edit char ( 254 ) , qse_type "
     "smallint , qse_cntr int , qse_seqn smallint , qse_flag int , qse_work char ( 32 ) )",
     " create unique index 'informix' . qscatedt_idx on 'informix' . qscatedt ( qse_name , qse_seqn )", nullptr},
};
// Catches a table added to the shared schema without an entry here. It compares the counts only;
// an id listed twice in place of another would pass.
static_assert(std::size(kTables) == REPOSITORY_TABLE_COUNT);

// VALUES has no column list, so the four values must keep the order of the create statement: name,
// format, type, counter. The quotes around %s are written here, so the arguments must arrive with
// their own quotes already doubled.
constexpr char kFormatSeed[] = "insert into 'informix'.qscatfmt values ('%s', '%s',   %u, %ld)";
// Seven values in the order of the qscatedt create statement: name, edit, type, counter, sequence,
// flag, work. The unsigned and long casts in seed_edit_styles match the %u and %ld here and must
// change with them.
constexpr char kEditStyleSeed[] = "insert into 'informix'.qscatedt values ('%s', '%s', %u, %ld, %u, %ld, '%s')";
// A statement name, not SQL. run_seed frees it after each executed row, so the next row can
// prepare under the same name.
constexpr char kFormatSeedStatement[] = "fmt_id";
constexpr char kEditStyleSeedStatement[] = "edt_id";

// The columns of the repository tables that are no attribute of theirs.
constexpr struct {
    // Compared together with the column, so an entry excludes its column from this one table only.
    RepositoryTableId table;
    // Compared with strcmp, so upper and lower case differ.
    const char* column;
} kNotAttributes[] = {
    {RepositoryTableId::Columns, "qsc_tid"},
    {RepositoryTableId::Columns, "qsc_cid"},
    {RepositoryTableId::Formats, "qsf_type"},
    {RepositoryTableId::Rules, "qsv_type"},
};

// Reads the global communication area, so it must be asked before another SQL call overwrites it.
// Any non-zero code counts as failure, 100 (no row found) as well as the negative errors.
bool failed() { return esql_sqlca.sqlcode != 0; }

// Looks the table up in systables under the owner 'informix', so a table of the same name under
// another owner does not count as the repository's.
bool table_exists(RepositoryTableId id) {
    const std::string probe = std::string(" select tabid from 'informix' . systables where tabname = '") +
                              repository_table(id).name + "' and owner = 'informix'";
    // Only a target for the selected column. The answer is whether a row came back, and the id
    // itself is dropped.
    int32_t table_id = 0;
    InfHostVariables output;
    output.long_out(&table_id);
    return inf_select_row(probe.c_str(), nullptr, output);
}

// Names the table with its owner, as the create statements do, so the grant reaches the
// repository's table and not a namesake.
std::string grant_text(RepositoryTableId id) {
    return std::string(" grant select , update , insert , delete on 'informix' . ") + repository_table(id).name +
           " to PUBLIC";
}

// The grant, unless the engine is local; true unless it failed for a reason
// other than a grant already made.
bool grant(const InfConnection* conn, RepositoryTableId id) {
    // A local engine gets no GRANT and counts as success. Otherwise an accepted -302 stays in the
    // communication area, and create_table clears it before it returns.
    if (conn->local_engine == 1) return true;
    esql_execute_static(grant_text(id).c_str(), nullptr);
    return !failed() || esql_sqlca.sqlcode == kAlreadyGranted;
}

// PREPARE, EXECUTE and FREE of one seed row in the SQL buffer; true when
// every step succeeded.
bool run_seed(InfConnection* conn, const char* statement, const std::string& text) {
    // The text passes through "%s" because it is data: a percent sign in a seeded format or mask
    // must not be read as a conversion. The size bound cuts a text that is too long for the buffer
    // instead of writing past it.
    std::snprintf(conn->sql_buffer, conn->sql_buffer_size, "%s", text.c_str());
    esql_prepare(statement, conn->sql_buffer);
    // Nothing was prepared, so there is nothing to free, and the error of the PREPARE stays in
    // place for the caller.
    if (failed()) return false;
    esql_execute(statement, nullptr);
    const bool executed = !failed();
    // FREE sets the communication area anew, so the outcome of the EXECUTE is kept and put back
    // when it failed. After a successful EXECUTE the outcome of FREE stands and decides the
    // result.
    const EsqlSqlca outcome = esql_sqlca;
    esql_free(statement);
    if (!executed) esql_sqlca = outcome;
    return executed && !failed();
}

// Takes a text of any length, unlike a fixed buffer. The arguments are used twice, and the
// pointers from c_str() stay good because the temporaries behind them live until the caller's
// whole expression ends.
template <typename... Args>
std::string formatted(const char* format, Args... args) {
    // The first pass writes nothing and only measures. For a text of 60 characters it gives 60,
    // the string is made 61 long to hold the closing NUL, and the resize takes that NUL off again.
    const int length = std::snprintf(nullptr, 0, format, args...);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// A failing format seed is skipped.
void seed_formats(InfConnection* conn) {
    // The results of run_seed are dropped. The copy from qssysformats has already run, so a seed
    // whose name was copied is refused by the unique index on qsf_name, and the copied format is
    // the one that stays.
    for (const FormatSeedRow& row : repository_format_seeds())
        run_seed(conn, kFormatSeedStatement,
                 formatted(kFormatSeed, inf_literal(row.name).c_str(), inf_literal(row.format).c_str(),
                           static_cast<unsigned>(row.type), static_cast<long>(FORMAT_SEED_COUNTER)));
}

// The first failing edit-mask seed fails the creation.
bool seed_edit_styles(InfConnection* conn) {
    // Stops at once, so the communication area still holds the error of the failing row when
    // create_table gives up and inf_create_catalog reports it.
    for (const EditStyleSeedRow& row : repository_edit_style_seeds())
        if (!run_seed(conn, kEditStyleSeedStatement,
                      formatted(kEditStyleSeed, inf_literal(row.name).c_str(), inf_literal(row.mask).c_str(),
                                static_cast<unsigned>(row.type), static_cast<long>(EDIT_STYLE_SEED_COUNTER),
                                static_cast<unsigned>(row.sequence), static_cast<long>(row.flags),
                                inf_literal(row.work).c_str())))
            return false;
    return true;
}

// One missing table made whole; false at the first failure that counts,
// its code left in the communication area.
bool create_table(InfConnection* conn, const InfRepositoryTable& table) {
    // The table comes first, then its index, and a failure of either ends the run for this table
    // with the server's code untouched.
    esql_execute_static(conn->online == 1 ? table.create_online : table.create_other, nullptr);
    if (failed()) return false;
    esql_execute_static(table.index, nullptr);
    if (failed()) return false;
    // Formats and EditStyles are granted after their seeds, the other tables before the copy.
    // Either way the grant is made once, and its failure fails the creation.
    const bool seeded_first = table.id == RepositoryTableId::Formats || table.id == RepositoryTableId::EditStyles;
    if (!seeded_first && !grant(conn, table.id)) return false;
    // Most databases never had the older tables: the copy may fail.
    if (table.legacy_copy) esql_execute_static(table.legacy_copy, nullptr);
    // Runs after the copy, so copied rows take precedence over seeds of the same name.
    if (table.id == RepositoryTableId::Formats) seed_formats(conn);
    if (table.id == RepositoryTableId::EditStyles && !seed_edit_styles(conn)) return false;
    if (seeded_first && !grant(conn, table.id)) return false;
    // A failed copy, a skipped seed or an accepted -302 may have left its code behind. Clearing it
    // keeps a tolerated failure from being taken for an error of the creation.
    esql_sqlca.sqlcode = 0;
    return true;
}

}  // namespace

// Returns the body only. The callers write the surrounding quotes, as the seed formats do.
std::string inf_literal(std::string_view text) {
    std::string body;
    drv_append_literal(body, text);
    return body;
}

// Commits when all tables exist or were made, even if nothing had to be created, and rolls back at
// the first failure that counts.
void inf_create_catalog(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    if (ctx->catalog_off || !conn || !conn->sql_buffer) return;
    // Set before the work and cleared only on full success. After a failure, or when creation is
    // forbidden, it stays 1, and a later call returns at once.
    ctx->catalog_off = 1;
    // Tables and Columns are both probed before anything is created; the other tables are probed
    // when the loop reaches them.
    const bool tables_exist = table_exists(RepositoryTableId::Tables);
    const bool columns_exist = table_exists(RepositoryTableId::Columns);
    bool created = true;
    for (const InfRepositoryTable& table : kTables) {
        const bool exists = table.id == RepositoryTableId::Tables    ? tables_exist
                            : table.id == RepositoryTableId::Columns ? columns_exist
                                                                     : table_exists(table.id);
        if (exists) continue;
        // A missing table is no error here: the status is OK, nothing is created, and catalog_off
        // stays 1 so that the repository counts as absent.
        if (ctx->never_create_catalog) {
            ctx->return_code = STATUS_OK;
            return;
        }
        created = create_table(conn, table);
        if (!created) break;
    }
    if (created) {
        ctx->catalog_off = 0;
        inf_commit(ctx);
        return;
    }
    // The error is taken before the rollback, which runs SQL of its own and could replace the code
    // in the communication area.
    inf_set_error_from_sqlca(ctx);
    inf_rollback(ctx);
}

// Answers 1 only if the text names a repository table, the column belongs to it and the pair is
// not in kNotAttributes. Every other case, a null column pointer included, keeps the 0 set first.
void inf_is_catalog_column(DriverContext* ctx) {
    ctx->result = 0;
    const char* column = ptr_from_u32<const char>(ctx->first_arg);
    const RepositoryTable* table = repository_table_named(drv_or_empty(ctx->text));
    if (!column || !table || !repository_column(table->id, column)) return;
    for (const auto& excluded : kNotAttributes)
        if (excluded.table == table->id && std::strcmp(excluded.column, column) == 0) return;
    ctx->result = 1;
}
