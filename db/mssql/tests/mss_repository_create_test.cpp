// The creation of the repository tables against the simulated server: the
// exact batches for each set of missing tables (an existing table is never
// dropped), the seeds, the stop at the first failing batch and the
// never-create setting.
#include <string>
#include <vector>

#include "db/mssql/mss_driver.h"
#include "db/mssql/tests/mss_server_test.h"

namespace {

using namespace mss_test;

// One select asks for five object ids, so the answer is a single row whose columns run qscattbl,
// qscatcol, qscatfmt, qscatvld, qscatedt. Present and probe_answers follow that order and must
// change together with this text. The tests compare the sent statement with it character for
// character.
constexpr char kProbe[] =
    "select object_id(\"dbo.qscattbl\"), object_id(\"dbo.qscatcol\"), object_id(\"dbo.qscatfmt\"), "
    "object_id(\"dbo.qscatvld\"), object_id(\"dbo.qscatedt\")";

// Table and index travel in one batch, and the literals join with nothing between the closing
// parenthesis and "create unique index". The double space after qscattbl_idx belongs to the
// expected text. The trailing space separates this text from kCreateColumns when creation_of joins
// the two.
constexpr char kCreateTables[] =
    "create table dbo.qscattbl (qst_tnam char(30) NULL,qst_tid int NULL,qst_ownr char(30) NULL,qsd_fhgt smallint "
    "NULL,qsd_fwgt smallint NULL,qsd_fitl char(1) NULL,qsd_funl char(1) NULL,qsd_fchr smallint NULL,qsd_fptc "
    "smallint NULL,qsd_ffce char(18) NULL,qsh_fhgt smallint NULL,qsh_fwgt smallint NULL,qsh_fitl char(1) "
    "NULL,qsh_funl char(1) NULL,qsh_fchr smallint NULL,qsh_fptc smallint NULL,qsh_ffce char(18) NULL,qsl_fhgt "
    "smallint NULL,qsl_fwgt smallint NULL,qsl_fitl char(1) NULL,qsl_funl char(1) NULL,qsl_fchr smallint "
    "NULL,qsl_fptc smallint NULL,qsl_ffce char(18) NULL,qst_cmnt varchar(254) NULL)"
    "create unique index qscattbl_idx  on dbo.qscattbl (qst_tnam, qst_ownr) ";
constexpr char kCreateColumns[] =
    "create table dbo.qscatcol ( qsc_tnam char(30) NULL,qsc_tid int NULL,qsc_ownr char(30) NULL,qsc_cnam char(30) "
    "NULL,qsc_cid smallint NULL,qsc_labl varchar(254) NULL,qsc_lpos smallint NULL,qsc_hdr varchar(254) "
    "NULL,qsc_hpos smallint NULL,qsc_jtfy smallint NULL,qsc_mask varchar(31) NULL,qsc_case smallint NULL,qsc_hght "
    "smallint NULL,qsc_wdth smallint NULL,qsc_ptrn varchar(31) NULL,qsc_bmap char(1) NULL,qsc_init varchar(254) "
    "NULL,qsc_cmnt varchar(254) NULL,qsc_edit varchar(31) NULL,qsc_tag varchar(254) NULL)"
    "create unique index qscatcol_idx  on dbo.qscatcol(qsc_tnam, qsc_ownr, qsc_cnam) ";
// The seeds insert without a column list, so the column order here decides what their values mean:
// name, format, type, counter.
constexpr char kCreateFormats[] =
    "create table dbo.qscatfmt (qsf_name varchar(30) NOT NULL,qsf_frmt varchar(254) NOT NULL,qsf_type smallint NOT "
    "NULL,qsf_cntr int NULL) create unique clustered index qscatfmt_idx  on dbo.qscatfmt(qsf_name) ";
constexpr char kCreateRules[] =
    "create table dbo.qscatvld (qsv_name varchar(30),qsv_vald varchar(254),qsv_type smallint,qsv_cntr int NULL "
    ",qsv_msg varchar(254) NULL) create unique clustered index qscatvld_idx  on dbo.qscatvld(qsv_name) ";
// The unique index covers the name together with qse_seqn, so a style may have several rows as
// long as their sequence numbers differ. The seeds depend on this column order as well: name,
// edit, type, counter, sequence, flag, work.
constexpr char kCreateEditStyles[] =
    "create table dbo.qscatedt (qse_name varchar(30),qse_edit varchar(254) NULL ,qse_type smallint,qse_cntr int "
    "NULL ,qse_seqn smallint,qse_flag int NULL,qse_work char(32) NULL ) create unique clustered index "
    "qscatedt_idx  on dbo.qscatedt(qse_name,qse_seqn) ";
// This grant and the next two have two spaces before "to", the last two grants have one. The
// comparison is exact, so the difference must stay.
constexpr char kGrantColumns[] = "grant select, update, insert, delete on dbo.qscatcol  to PUBLIC ";
constexpr char kGrantTables[] = "grant select, update, insert, delete on dbo.qscattbl  to PUBLIC ";
constexpr char kGrantFormats[] = "grant select, update, insert, delete on dbo.qscatfmt  to PUBLIC ";
constexpr char kGrantRules[] = "grant select, update, insert, delete on dbo.qscatvld to PUBLIC ";
constexpr char kGrantEditStyles[] = "grant select, update, insert, delete on dbo.qscatedt to PUBLIC ";

std::vector<std::string> format_seeds() {
    std::vector<std::string> seeds;
    for (const char* f : {"[General]", "0", "0.00", "#,##0", "#,##0.00", "$#,##0;($#,##0)", "$#,##0;[RED]($#,##0)",
                          "$#,##0.00;($#,##0.00)", "$#,##0.00;[RED]($#,##0.00)", "0%", "0.00%", "0.00E+00"})
        seeds.push_back(std::string("insert dbo.qscatfmt values ('") + f + "', '" + f + "', 81, 0)");
    for (const char* f : {"m/d/yy", "d-mmm-yy", "d-mmm", "mmm-yy", "h:mm AM/PM", "h:mm:ss AM/PM", "h:mm:ss",
                          "m/d/yy h:mm"})
        seeds.push_back(std::string("insert dbo.qscatfmt values ('") + f + "', '" + f + "', 84, 0)");
    return seeds;
}

// The masks are grouped by the value that goes into qse_work, which makes 2 + 1 + 7 + 3 + 8 = 21
// batches. The mask is both name and edit text, and each row has counter 1, sequence 1 and flag
// 32. "###-##-####" therefore ends in 90, 1, 1, 32, '00').
std::vector<std::string> edit_style_seeds() {
    const struct {
        std::vector<const char*> masks;
        const char* work;
    } groups[] = {
        {{"###,###.00", "#####"}, "10"},
        {{"###-##-####"}, "00"},
        {{"MM/DD/YY", "DD/MM/YY", "MM/DD/YYYY", "DD/MM/YYYY", "DD/MMM/YY", "DDD/YY", "DDD/YYYY"}, "20"},
        {{"HH:MM:SS", "HH:MM:SS:FFF", "HH:MM:SS:FFFFFF"}, "30"},
        {{"MM/DD/YY HH:MM:SS", "DD/MM/YY HH:MM:SS", "MM/DD/YYYY HH:MM:SS", "DD/MM/YYYY HH:MM:SS", "DD/MMM/YY HH:MM:SS",
          "DDD/YY HH:MM:SS", "DDD/YYYY HH:MM:SS", "DD/MM/YY HH:MM:SS:FFFFFF"},
         "40"},
    };
    std::vector<std::string> seeds;
    for (const auto& g : groups)
        for (const char* m : g.masks)
            seeds.push_back(std::string("insert dbo.qscatedt values ('") + m + "', '" + m + "', 90, 1, 1, 32, '" +
                            g.work + "')");
    return seeds;
}

// The five tables in probe order.
struct Present {
    // The cases fill this by position: {true, true, true, false, true} means that just the rules
    // table is missing.
    bool tables, columns, formats, rules, edit_styles;
};
constexpr Present kNone = {false, false, false, false, false};

// What the run sends after the probe for the tables that are missing.
std::vector<std::string> creation_of(const Present& p) {
    // The probe heads the list whatever is present. With no table present the list has 50 entries:
    // the probe, two batches for the pair, 2 + 20 for the formats, two for the rules and 2 + 21
    // for the edit styles.
    std::vector<std::string> sent = {kProbe};
    const auto add = [&sent](const std::vector<std::string>& more) { sent.insert(sent.end(), more.begin(), more.end()); };
    if (!p.tables || !p.columns) {
        // The pair shares one creation batch and one grant batch, and a table that exists
        // contributes an empty string to each. If qscatcol alone is missing, the batches are
        // exactly kCreateColumns and kGrantColumns.
        sent.push_back(std::string(p.tables ? "" : kCreateTables) + (p.columns ? "" : kCreateColumns));
        // The grants name qscatcol before qscattbl, the reverse of the creation batch.
        sent.push_back(std::string(p.columns ? "" : kGrantColumns) + (p.tables ? "" : kGrantTables));
    }
    if (!p.formats) {
        add({kCreateFormats, kGrantFormats});
        add(format_seeds());
    }
    if (!p.rules) add({kCreateRules, kGrantRules});
    if (!p.edit_styles) {
        add({kCreateEditStyles, kGrantEditStyles});
        add(edit_style_seeds());
    }
    return sent;
}

// Each test scripts the probe's answer, runs the creation through create() and compares what was
// sent with creation_of() or a shortened form of it.
class MssRepositoryCreateTest : public MssLoggedInTest {
protected:
    // The probe's one row: an object id for each table present, NULL else.
    void probe_answers(const Present& p) {
        std::vector<sim::Column> columns;
        sim::Row row;
        // The ids count up over the tables that are present. With only qscatcol present the row is
        // NULL, 1001, NULL, NULL, NULL.
        int id = 1001;
        for (bool present : {p.tables, p.columns, p.formats, p.rules, p.edit_styles}) {
            columns.push_back(sim::column("", sim::Kind::Int4));
            row.push_back(present ? sim::Value::of_int(id++) : sim::Value::null());
        }
        sim::Rule r = sim::query_rule(kProbe, columns, {row});
        // The tests loop over cases that send the same probe text but need different answers, so
        // each rule serves a single probe.
        r.uses = 1;
        server_.add_rule(r);
    }
    // Every create, grant and seed succeeds unless scripted before.
    void server_accepts_creation() {
        sim::Rule r;
        // One pattern covers the batches of any catalog owner, since it looks no further than the
        // leading verb. The probe starts with "select" and needs a rule of its own.
        r.match.how = sim::Match::How::Pattern;
        r.match.text = "(create|grant|insert) .*";
        r.optional = true;
        server_.add_rule(r);
    }
    std::vector<std::string> create() {
        // The log already holds the statements of the login and of earlier cases. Counting first
        // leaves just those of this run.
        const size_t mark = statements().size();
        mss_create_catalog_tables(ctx_);
        return statements_since(mark);
    }
};

// Only what is missing is made; a table that exists, also one of the pair
// qscattbl and qscatcol, is left as it is.
TEST_F(MssRepositoryCreateTest, MissingTablesAreMade) {
    // The third case splits the pair: qscatcol exists, so the creation batch holds kCreateTables
    // alone and the grant batch kGrantTables alone. The fourth is its mirror image.
    const struct {
        const char* what;
        Present present;
    } cases[] = {
        {"all present", {true, true, true, true, true}},
        {"none present", kNone},
        {"only qscatcol present", {false, true, false, false, false}},
        {"qscatcol missing", {true, false, true, true, true}},
        {"the rules missing", {true, true, true, false, true}},
        {"the edit styles missing", {true, true, true, true, false}},
    };
    // Added once before the loop because this rule has no limit on its uses, while the probe's
    // rule is used up in each case.
    server_accepts_creation();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        probe_answers(c.present);
        const std::vector<std::string> sent = create();
        EXPECT_EQ(sent, creation_of(c.present));
        // EXPECT_EQ binds its arguments by reference; the unary plus hands it a copied value
        // instead of the context's field itself.
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_STREQ(ctx_->message, "");
        EXPECT_EQ(+ctx_->catalog_off, 0);
    }
}

// The first failing batch ends the run with the server's message; what was
// made before stays and nothing later is sent.
TEST_F(MssRepositoryCreateTest, FailurePartWay) {
    // With no table present this is the longest run, so a failure can be placed at any of its
    // steps. Entry 1 is the pair's creation, entry 2 the pair's grants, and the last entry is the
    // final edit style seed.
    const std::vector<std::string> all = creation_of(kNone);
    const struct {
        const char* what;
        std::string failing;
    } cases[] = {
        {"the probe", kProbe},
        {"the pair's creation", all[1]},
        {"the pair's grants", all[2]},
        {"the fourth format seed", "insert dbo.qscatfmt values ('#,##0', '#,##0', 81, 0)"},
        {"the rules' creation", kCreateRules},
        {"the last edit style seed", all.back()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The failing batch belongs to the expected list, because it is sent before it can be
        // refused. For the fourth format seed that makes nine statements: the probe, two for the
        // pair, two for the formats table and four seeds.
        std::vector<std::string> expected;
        for (const std::string& s : all) {
            expected.push_back(s);
            if (s == c.failing) break;
        }
        sim::Rule refused = rule(c.failing, failing(2714, 16, "There is already an object named 'x' in the database."));
        refused.uses = 1;
        server_.add_rule(refused);
        // Each batch before the failing one gets its own accepting rule for one use. Nothing is
        // scripted for later batches, and the comparison with expected would show one if it were
        // sent.
        for (const std::string& s : expected) {
            if (s == c.failing) break;
            // The probe needs a row of ids and not a bare success. When the probe is itself the
            // failing batch, the loop has already ended here.
            if (s == kProbe) {
                probe_answers(kNone);
                continue;
            }
            sim::Rule accepted = rule(s);
            accepted.uses = 1;
            server_.add_rule(accepted);
        }
        // The context lives on through the loop, so the code and message of the previous case are
        // cleared; otherwise they could pass for the result of this one.
        ctx_->return_code = 0;
        ctx_->message[0] = '\0';
        EXPECT_EQ(create(), expected);
        EXPECT_EQ(+ctx_->return_code, 2714);
        EXPECT_STREQ(ctx_->message, "There is already an object named 'x' in the database.");
        EXPECT_EQ(+ctx_->catalog_off, 0) << "the caller turns the repository off";
    }
}

// With never_create_catalog a missing table turns the repository off
// quietly, before anything is made.
TEST_F(MssRepositoryCreateTest, NeverCreate) {
    // One missing table is enough to turn the repository off, so the second case lacks just the
    // rules.
    for (const Present& p : {kNone, Present{true, true, true, false, true}}) {
        probe_answers(p);
        ctx_->never_create_catalog = 1;
        // The first round leaves this at 1. Without the reset the second round would start with
        // the repository already off.
        ctx_->catalog_off = 0;
        EXPECT_EQ(create(), std::vector<std::string>{kProbe});
        EXPECT_EQ(+ctx_->catalog_off, 1);
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_STREQ(ctx_->message, "");
    }
}

// The tables are made under the catalog owner of the DBParm.
TEST_F(MssRepositoryCreateTest, CatalogOwner) {
    // The catalog owner is given in the login's parameter string, so the fixture's session is
    // closed and a new one opened with it.
    send(CMD_DISCONNECT);
    login("QSCatalogOwner='sales_admin'");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    const char probe[] =
        "select object_id(\"sales_admin.qscattbl\"), object_id(\"sales_admin.qscatcol\"), "
        "object_id(\"sales_admin.qscatfmt\"), object_id(\"sales_admin.qscatvld\"), object_id(\"sales_admin.qscatedt\")";
    // The fourth id is NULL, so qscatvld is the one table to be made. This table has no seeds,
    // which keeps the expected list down to the probe, one creation and one grant.
    std::vector<sim::Column> columns(5, sim::column("", sim::Kind::Int4));
    server_.add_rule(sim::query_rule(probe, columns, {{sim::Value::of_int(1), sim::Value::of_int(2), sim::Value::of_int(3),
                                                       sim::Value::null(), sim::Value::of_int(5)}}));
    server_accepts_creation();
    // The owner prefixes the table in the create, in the index's "on" clause and in the grant,
    // while the index name qscatvld_idx stays without a prefix.
    EXPECT_EQ(create(), (std::vector<std::string>{
                            probe,
                            "create table sales_admin.qscatvld (qsv_name varchar(30),qsv_vald varchar(254),qsv_type "
                            "smallint,qsv_cntr int NULL ,qsv_msg varchar(254) NULL) create unique clustered index "
                            "qscatvld_idx  on sales_admin.qscatvld(qsv_name) ",
                            "grant select, update, insert, delete on sales_admin.qscatvld to PUBLIC "}));
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
}

}  // namespace
