// Creation of the repository tables against the simulated server: the
// exact statements, the owner gate, stops and the edit-style warning, the
// copies from the older SYSTEM tables and the seed rows.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "db/common/repository_schema.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_repository_create.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

// The message of the owner gate. Tests expect it together with STATUS_MESSAGE, when a table has to
// be created and the login is not the catalog owner.
const char kOwnerText[] =
    "Please connect as the Quillstone Catalog Owner. This is necessary for the initial connection to Oracle to "
    "GRANT privileges on the repository.";
const char kPrivileges[] = "ORA-01031: insufficient privileges";

// The font clauses of one group, in CREATE TABLE form.
std::string font_clauses(const std::string& g) {
    // Seven columns for one group, for example qsd_fhgt up to qsd_ffce. The text ends with a comma
    // because another column follows in the statement that uses it.
    return g + "_fhgt smallint," + g + "_fwgt smallint," + g + "_fitl char(1)," + g + "_funl char(1)," + g +
           "_fchr smallint," + g + "_fptc smallint," + g + "_ffce VARCHAR2(18),";
}

// Source columns of the copy, under their longer old names. They must stand in the order of
// new_font_columns(), because INSERT with SELECT pairs columns by position: _fheight goes to
// _fhgt, _ffacename to _ffce.
std::string old_font_columns(const std::string& g) {
    const std::string t = "qssystablesdict." + g;
    return t + "_fheight," + t + "_fweight," + t + "_fitalic," + t + "_funderline," + t + "_fcharset," + t +
           "_fpitchandf," + t + "_ffacename";
}

// No comma at the end, unlike font_clauses(); the caller puts one between the groups.
std::string new_font_columns(const std::string& g) {
    return g + "_fhgt," + g + "_fwgt," + g + "_fitl," + g + "_funl," + g + "_fchr," + g + "_fptc," + g + "_ffce";
}

// Takes the values from the seed table the driver itself uses. The tests thus pin the form of the
// statement, down to the single blank before the last zero, while the seed data can change without
// an edit here.
std::string format_seed(const FormatSeedRow& r) {
    char text[300];
    std::snprintf(text, sizeof text, "INSERT INTO SYSTEM.qscatfmt VALUES ('%s','%s',%u, 0)", r.name, r.format,
                  static_cast<unsigned>(r.type));
    return text;
}

// The spacing between the values differs from format_seed(), and it counts, because statements are
// compared as exact text.
std::string edit_seed(const EditStyleSeedRow& r) {
    char text[300];
    std::snprintf(text, sizeof text, "INSERT INTO SYSTEM.qscatedt VALUES ('%s', '%s', %u, 1, %u, %ld, '%s')", r.name,
                  r.mask, static_cast<unsigned>(r.type), static_cast<unsigned>(r.sequence),
                  static_cast<long>(r.flags), r.work);
    return text;
}

// The condition is false for every row, so a probe fetches nothing. Its one result is whether the
// statement parses, which fails with ORA-00942 when the table does not exist.
const std::string kProbeTables = "SELECT qst_tnam FROM SYSTEM.qscattbl WHERE 1=2";
const std::string kProbeColumns = "SELECT qsc_cnam FROM SYSTEM.qscatcol WHERE 1=2";
const std::string kProbeFormats = "SELECT qsf_name FROM SYSTEM.qscatfmt WHERE 1=2";
const std::string kProbeRules = "SELECT qsv_name FROM SYSTEM.qscatvld WHERE 1=2";
const std::string kProbeEditStyles = "SELECT qse_name FROM SYSTEM.qscatedt WHERE 1=2";

// Five statements in the order they are sent: create, index, grant, copy from the older table,
// then the comments from Oracle's own dictionary. Other tests pick entries by position, 0 for the
// CREATE and 3 for the copy, so the order matters to them too.
std::vector<std::string> tables_creation() {
    return {
        "CREATE TABLE SYSTEM.qscattbl (qst_tnam VARCHAR2(30) not null,qst_tid integer,qst_ownr VARCHAR2(30) not null," +
            font_clauses("qsd") + font_clauses("qsh") + font_clauses("qsl") + "qst_cmnt VARCHAR2(254) )  ",
        "CREATE UNIQUE INDEX SYSTEM.QSSYSCATQST_IDX  ON SYSTEM.qscattbl (qst_tnam,qst_ownr) ",
        "GRANT SELECT, UPDATE, INSERT, DELETE ON SYSTEM.qscattbl TO PUBLIC ",
        "INSERT INTO SYSTEM.qscattbl  ( qst_tnam,qst_ownr," + new_font_columns("qsd") + "," +
            new_font_columns("qsh") + "," + new_font_columns("qsl") +
            ")SELECT qssystablesdict.qst_table_name,qssystablesdict.qst_table_owner," + old_font_columns("qsd") + "," +
            old_font_columns("qsh") + "," + old_font_columns("qsl") + " from SYSTEM.qssystablesdict",
        "UPDATE SYSTEM.qscattbl SET QST_CMNT = SYS.ALL_TAB_COMMENTS.COMMENTS WHERE SYS.ALL_TAB_COMMENTS.TABLE_NAME = "
        "qst_tnam AND SYS.ALL_TAB_COMMENTS.OWNER = qst_ownr ",
    };
}

// The same five steps as for qscattbl. Entry 1, the index, is used by one of the failure cases.
std::vector<std::string> columns_creation() {
    return {
        "CREATE TABLE SYSTEM.qscatcol ( qsc_tnam VARCHAR2(30) not null,qsc_tid integer,qsc_ownr VARCHAR2(30) not "
        "null,qsc_cnam VARCHAR2(30) not null,qsc_cid smallint,qsc_labl VARCHAR2(254),qsc_lpos smallint,qsc_hdr "
        "VARCHAR2(254),qsc_hpos smallint,qsc_jtfy smallint,qsc_mask VARCHAR2(31),qsc_case smallint,qsc_hght "
        "smallint,qsc_wdth smallint,qsc_ptrn VARCHAR2(31),qsc_bmap char(1),qsc_init VARCHAR2(254),qsc_cmnt "
        "VARCHAR2(254),qsc_edit VARCHAR2(31),qsc_tag VARCHAR2(254)) ",
        "CREATE UNIQUE INDEX SYSTEM.QSSYSCATCOLDICT_IDX  ON SYSTEM.qscatcol(qsc_tnam,qsc_ownr,qsc_cnam) ",
        "GRANT SELECT, UPDATE, INSERT, DELETE ON SYSTEM.qscatcol TO PUBLIC ",
        "INSERT INTO SYSTEM.QSCATCOL  ( QSC_TNAM,QSC_OWNR,QSC_CNAM,QSC_LABL,QSC_LPOS,QSC_HDR, "
        "QSC_HPOS,QSC_JTFY,QSC_MASK,QSC_CASE,QSC_HGHT,QSC_WDTH,QSC_PTRN,QSC_BMAP,QSC_INIT) SELECT "
        "qssyscolumnsdict.qsc_table_name, qssyscolumnsdict.qsc_table_owner, qssyscolumnsdict.qsc_column_name, "
        "qssyscolumnsdict.qsc_label, qssyscolumnsdict.qsc_labposition, qssyscolumnsdict.qsc_heading,   "
        "qssyscolumnsdict.qsc_headposition, qssyscolumnsdict.qsc_justify, qssyscolumnsdict.qsc_mask,  "
        "qssyscolumnsdict.qsc_case,  qssyscolumnsdict.qsc_height,  qssyscolumnsdict.qsc_width,  "
        "qssyscolumnsdict.qsc_pattern, qssyscolumnsdict.qsc_bitmap,  qssyscolumnsdict.qsc_init from  "
        "SYSTEM.qssyscolumnsdict",
        "UPDATE SYSTEM.qscatcol SET QSC_CMNT = SYS.ALL_COL_COMMENTS.COMMENTS WHERE SYS.ALL_COL_COMMENTS.COLUMN_NAME "
        "=   qsc_cnam AND SYS.ALL_COL_COMMENTS.TABLE_NAME = qsc_tnam AND SYS.ALL_COL_COMMENTS.OWNER = qsc_ownr ",
    };
}

// The statements for this table are separate constants, because the failure cases name some of
// them directly.
const char kCreateFormats[] =
    "CREATE TABLE SYSTEM.qscatfmt (qsf_name VARCHAR2(30),qsf_frmt VARCHAR2(254),qsf_type smallint NOT "
    "NULL,qsf_cntr integer) ";
const char kIndexFormats[] = "CREATE UNIQUE INDEX SYSTEM.QSSYSCATFRMTS_IDX  ON SYSTEM.qscatfmt(qsf_name) ";
const char kCopyFormats[] =
    "INSERT INTO SYSTEM.qscatfmt  ( qsf_name,qsf_frmt,qsf_type,qsf_cntr) SELECT "
    "qssysformats.qsf_name,qssysformats.qsf_format,qssysformats.qsf_type,qssysformats.qsf_counter FROM "
    "SYSTEM.qssysformats";
const char kGrantFormats[] = "GRANT SELECT, UPDATE, INSERT, DELETE ON SYSTEM.qscatfmt TO PUBLIC ";

// The order differs from the other tables: the grant comes last, after the copy and all seeds. The
// copy goes before the seeds, so that a format taken over from the older table wins over a seed of
// the same name.
std::vector<std::string> formats_creation() {
    std::vector<std::string> all = {kCreateFormats, kIndexFormats, kCopyFormats};
    for (const FormatSeedRow& r : repository_format_seeds()) all.push_back(format_seed(r));
    all.push_back(kGrantFormats);
    return all;
}

// There are no seed rows for this table. Entry 2, the grant, is used by a failure case and has to
// keep its place.
std::vector<std::string> rules_creation() {
    return {
        "CREATE TABLE SYSTEM.qscatvld (qsv_name VARCHAR2(30),qsv_vald VARCHAR2(254),qsv_type smallint,qsv_cntr "
        "integer,qsv_msg VARCHAR2(254)) ",
        "CREATE UNIQUE INDEX SYSTEM.QSSYSCATVLDS_IDX  ON SYSTEM.qscatvld(qsv_name) ",
        "GRANT SELECT, UPDATE, INSERT, DELETE ON SYSTEM.qscatvld TO PUBLIC ",
        "INSERT INTO SYSTEM.qscatvld  ( qsv_name,qsv_vald,qsv_type,qsv_cntr) select * from SYSTEM.qssysvalids",
    };
}

const char kCreateEditStyles[] =
    "CREATE TABLE SYSTEM.qscatedt (qse_name VARCHAR2(30),qse_edit VARCHAR2(254),qse_type smallint,qse_cntr "
    "integer,qse_seqn smallint,qse_flag integer,qse_work VARCHAR2(32)) ";
// Unique over name and sequence together, so several rows may share one style name as long as
// their sequence numbers differ.
const char kIndexEditStyles[] = "CREATE UNIQUE INDEX SYSTEM.QSSYSQSE_IDX ON SYSTEM.qscatedt(qse_name,qse_seqn) ";
const char kGrantEditStyles[] = "GRANT SELECT, UPDATE, INSERT, DELETE ON SYSTEM.qscatedt TO PUBLIC ";

// No older table is copied here, and the grant precedes the seeds. A failure of the first two
// statements therefore leaves no seed behind.
std::vector<std::string> edit_styles_creation() {
    std::vector<std::string> all = {kCreateEditStyles, kIndexEditStyles, kGrantEditStyles};
    for (const EditStyleSeedRow& r : repository_edit_style_seeds()) all.push_back(edit_seed(r));
    return all;
}

// The left side is taken by value and extended, so a chain of several parts builds up a single
// list and leaves the operands of the caller unchanged.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every statement of a run on a database without any repository table.
std::vector<std::string> full_run() {
    // The first two probes run together, before anything is created, because the owner gate
    // depends on both. Each of the other three probes comes directly before the statements for its
    // own table.
    return std::vector<std::string>{kProbeTables, kProbeColumns} + tables_creation() + columns_creation() +
           std::vector<std::string>{kProbeFormats} + formats_creation() + std::vector<std::string>{kProbeRules} +
           rules_creation() + std::vector<std::string>{kProbeEditStyles} + edit_styles_creation();
}

// Matches one statement by its exact text. A positive number of uses retires the rule after that
// many matches, so that a later rule for the same text can answer from then on.
sim::Rule rule(const std::string& sql, int uses = -1) {
    sim::Rule r;
    r.match.text = sql;
    r.uses = uses;
    return r;
}

// Matches by regular expression, for whole groups of statements or for texts that contain a
// changing owner name.
sim::Rule pattern(const std::string& regex) {
    sim::Rule r;
    r.match.how = sim::Match::How::Pattern;
    r.match.text = regex;
    return r;
}

// A rule that describes the database rather than a step a test expects:
// a run that stops early need not reach it.
sim::Rule optional(sim::Rule r) {
    r.optional = true;
    return r;
}

// Makes the statement fail while it is parsed, before it is executed; exec_error() lets the parse
// succeed and fails the execution. Both take and return a rule, so they can be wrapped around
// rule() or pattern().
sim::Rule parse_error(sim::Rule r, int32_t number, const char* text) {
    r.reply.parse_error = sim::Error{number, text};
    return r;
}

sim::Rule exec_error(sim::Rule r, int32_t number, const char* text) {
    r.reply.error = sim::Error{number, text};
    return r;
}

const char kNoTable[] = "ORA-00942: table or view does not exist";

class OraCreateCatalogTest : public OraServerTest {
protected:
    // Registers the account that owns the repository by default. Tests that need another login add
    // it themselves before open().
    void SetUp() override {
        OraServerTest::SetUp();
        server_.add_login({"system", "manager", kTestServer, std::nullopt});
    }

    // Logs on as the catalog owner by default and opens the database.
    void open(const char* user = "system", const char* password = "manager", const char* dbparm = "") {
        login(ctx_, dbparm, user, password);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        send_to(ctx_, CMD_OPEN_DATABASE);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        // Drops the calls made by the login and the open, so that the journal holds just what the
        // creation sends.
        server_.clear_journal();
        // Puts a text of the host in the field the run may borrow for its statements. The address
        // is kept, because the very same buffer has to be back in place at the end.
        qshost::set_text(ctx_, &ctx_->text, "host text");
        host_text_ = ctx_->text;
        // Counted after the host text has been set, since that text is a live block of the pool as
        // well.
        live_before_ = live();
    }
    int live() { return qshost::pool_stats(ctx_->pool).live_blocks; }

    // The probe of a missing table fails to parse, for the given number of runs.
    void missing(const std::string& probe, int runs = -1, bool may_stay_unused = false) {
        // The count of runs works because a run sends each probe at most once.
        sim::Rule r = parse_error(rule(probe, runs), 942, kNoTable);
        server_.add_rule(may_stay_unused ? optional(r) : r);
    }
    // A rule without an error lets the probe succeed, which stands for an existing table.
    void present(const std::string& probe) { server_.add_rule(rule(probe)); }
    void all_missing(int runs = -1, bool may_stay_unused = false) {
        for (const std::string& p : {kProbeTables, kProbeColumns, kProbeFormats, kProbeRules, kProbeEditStyles})
            missing(p, runs, may_stay_unused);
    }
    void all_present() {
        for (const std::string& p : {kProbeTables, kProbeColumns, kProbeFormats, kProbeRules, kProbeEditStyles})
            present(p);
    }
    // A database without the older attribute tables.
    void no_old_tables() {
        // Both spellings of FROM occur in the copy statements. The error answers the copies from
        // all four older tables, and a run is expected to carry on past it.
        server_.add_rule(optional(parse_error(
            pattern("INSERT .* (from|FROM) SYSTEM\\.qssys(tablesdict|columnsdict|formats|valids)"), 942, kNoTable)));
    }
    // After the specific rules: every DDL and write succeeds.
    void accept_writes() { server_.add_rule(optional(pattern("(CREATE|GRANT|INSERT|UPDATE) .*"))); }

    void create() { ora_create_catalog_tables(ctx_); }

    // A run that stopped: catalog_off stays set, nothing committed.
    void expect_stopped(int32_t return_code, const char* message) {
        // Used for each way a run can end early, including the quiet one with code 0 and an empty
        // message. The commit count shows that rows inserted before the stop were not committed by
        // the run.
        EXPECT_EQ(+ctx_->return_code, return_code);
        EXPECT_STREQ(ctx_->message, message);
        EXPECT_EQ(ctx_->catalog_off, 1);
        EXPECT_EQ(count_calls("ocom"), 0);
        expect_clean();
    }
    void expect_success(const std::string& message = "") {
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(ctx_->message, message);
        EXPECT_EQ(ctx_->catalog_off, 0);
        // One commit for the whole run, whether it created every table or only probed. The journal
        // has to be cleared between two runs for this count to hold.
        EXPECT_EQ(count_calls("ocom"), 1);
        expect_clean();
    }
    void expect_clean() {
        // Compares addresses, not contents: an equal text in another buffer would fail.
        EXPECT_EQ(+ctx_->text, host_text_) << "the host's text is given back";
        EXPECT_EQ(live(), live_before_) << "nothing left allocated";
    }

    // The address of the host's text as open() saw it. The block belongs to the pool and is not
    // released here.
    const char* host_text_ = nullptr;
    int live_before_ = 0;
};

TEST_F(OraCreateCatalogTest, EmptyDatabaseGetsEveryTableInOrder) {
    open();
    // Rules are added from the specific to the general. The probes and the copies must come before
    // accept_writes(), whose pattern would otherwise answer the copies as well.
    all_missing();
    no_old_tables();
    accept_writes();
    create();
    expect_success();
    EXPECT_EQ(server_.statements(), full_run());
    // Every rule not marked optional was used, which confirms that all five probes were really
    // sent.
    EXPECT_TRUE(server_.unused_rules().empty());
}

TEST_F(OraCreateCatalogTest, SecondRunOnACompleteRepositoryOnlyProbes) {
    open();
    // Each of these rules is good for one match. In the first run they report the tables as
    // absent; in the second they are used up and the rules of all_present() answer.
    all_missing(1);
    all_present();
    no_old_tables();
    accept_writes();
    create();
    expect_success();
    // Without this the second check would count two commits and see the statements of both runs.
    server_.clear_journal();

    create();
    expect_success();
    EXPECT_EQ(server_.statements(),
              (std::vector<std::string>{kProbeTables, kProbeColumns, kProbeFormats, kProbeRules, kProbeEditStyles}));
}

TEST_F(OraCreateCatalogTest, CompleteRepositoryNeedsNoOwnerLogin) {
    // An ordinary user passes here because the gate is consulted only when one of the first two
    // tables has to be created.
    open("scott", "tiger");
    all_present();
    create();
    expect_success();
    EXPECT_EQ(server_.statements().size(), 5u);
}

struct GateCase {
    const char* name;  // of the test case
    // Put into the host record after the login. A null pointer stands for a record without any
    // login name.
    const char* log_id;
    bool never_create;
    const char* dbparm;
    int32_t return_code;
    const char* message;
};

// Makes gtest show the name of a case instead of the bytes of the structure.
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class OraCreateCatalogGateTest : public OraCreateCatalogTest, public ::testing::WithParamInterface<GateCase> {};

// Only qscattbl is missing: the gate decides whether it is created.
TEST_P(OraCreateCatalogGateTest, CreatesOnlyForTheOwner) {
    const GateCase& c = GetParam();
    // The session is opened as system in every case, and only then is the name in the host record
    // changed. The refusals therefore show that the gate goes by log_id and not by the account of
    // the session.
    open("system", "manager", c.dbparm);
    qshost::set_text(ctx_, &ctx_->log_id, c.log_id);
    // Taken again, because replacing log_id may have changed the number of live blocks since
    // open().
    live_before_ = live();
    ctx_->never_create_catalog = c.never_create;
    // The owner is read from the connection, since a case may set another one through its DBPARM.
    // The probe has to name that owner's table.
    missing("SELECT qst_tnam FROM " + std::string(ora_connection(ctx_)->catalog_owner) + ".qscattbl WHERE 1=2");
    // Answers the remaining probes as present. It must follow the rule above, whose statement it
    // would match too.
    server_.add_rule(pattern("SELECT .* WHERE 1=2"));
    no_old_tables();
    accept_writes();
    create();
    // NeverCreate has return code 0 as well but ends as a stopped run, so the code alone cannot
    // choose the branch.
    if (c.return_code == 0 && !c.never_create) {
        expect_success();
        // Two probes, the five statements for qscattbl and the three later probes, ten in all.
        EXPECT_EQ(server_.statements().size(), 2 + tables_creation().size() + 3);
    } else {
        expect_stopped(c.return_code, c.message);
        EXPECT_EQ(server_.statements().size(), 2u) << "both probes run, nothing is created";
    }
}

// Names are compared whole and without regard to case: SyStEm passes, while systemx and syste, one
// letter longer and shorter, are refused. NeverCreate stops even the owner, without a message but
// with catalog_off set.
const GateCase kGateCases[] = {
    {"OwnerInMixedCase", "SyStEm", false, "", 0, ""},
    {"OwnerFromDbParm", "scott", false, "QSCatalogOwner='Scott'", 0, ""},
    {"OtherUser", "scott", false, "", STATUS_MESSAGE, kOwnerText},
    {"EmptyLogin", "", false, "", STATUS_MESSAGE, kOwnerText},
    {"NoLogin", nullptr, false, "", STATUS_MESSAGE, kOwnerText},
    {"LongerName", "systemx", false, "", STATUS_MESSAGE, kOwnerText},
    {"ShorterName", "syste", false, "", STATUS_MESSAGE, kOwnerText},
    {"NeverCreate", "system", true, "", 0, ""},
};
INSTANTIATE_TEST_SUITE_P(Logins, OraCreateCatalogGateTest, ::testing::ValuesIn(kGateCases),
                         [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

TEST_F(OraCreateCatalogTest, MissingColumnTableAloneStillNeedsTheOwner) {
    open("scott", "tiger");
    // The first table exists, so the missing second one alone must bring up the gate. The run ends
    // before the third probe.
    present(kProbeTables);
    missing(kProbeColumns);
    create();
    expect_stopped(STATUS_MESSAGE, kOwnerText);
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{kProbeTables, kProbeColumns}));
}

// A CREATE, index or grant that fails stops the run with Oracle's error.
struct FailureCase {
    const char* name;  // of the test case
    // Held as a string and not a pointer, because several of the statements are put together at
    // run time.
    std::string statement;
    // Chooses between an error during the parse and one during the execution. Both must reach the
    // caller in the same way.
    bool at_parse;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class OraCreateCatalogFailureTest : public OraCreateCatalogTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OraCreateCatalogFailureTest, StopsWithTheOracleError) {
    const FailureCase& c = GetParam();
    open();
    all_missing(-1, true);  // the probes after the failure are never reached
    no_old_tables();
    // Has to be added before accept_writes(), which matches the same statement and would let it
    // succeed.
    server_.add_rule(c.at_parse ? parse_error(rule(c.statement), 1031, kPrivileges)
                                : exec_error(rule(c.statement), 1031, kPrivileges));
    accept_writes();
    create();
    expect_stopped(1031, kPrivileges);
    EXPECT_EQ(server_.statements().back(), c.statement) << "nothing runs after the failure";

    // catalog_off now makes the command a no-op.
    server_.clear_journal();
    create();
    EXPECT_TRUE(server_.statements().empty());
    EXPECT_EQ(ctx_->catalog_off, 1);
}

// The cases cover create, index and grant on different tables. GrantFormatsAfterRows fails after
// the format seeds have gone in, so it also shows that those inserts are not committed.
INSTANTIATE_TEST_SUITE_P(Statements, OraCreateCatalogFailureTest,
                         ::testing::Values(FailureCase{"CreateTablesAtParse", tables_creation()[0], true},
                                           FailureCase{"IndexColumns", columns_creation()[1], false},
                                           FailureCase{"CreateFormats", kCreateFormats, false},
                                           FailureCase{"GrantFormatsAfterRows", kGrantFormats, false},
                                           FailureCase{"GrantRulesAtParse", rules_creation()[2], true},
                                           FailureCase{"GrantEditStyles", kGrantEditStyles, false}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Without qscatedt or its index the other four tables stay in use: the run
// succeeds and the message says why edit styles are missing.
class OraCreateCatalogEditStyleTest : public OraCreateCatalogTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OraCreateCatalogEditStyleTest, FailureLeavesAWarning) {
    const char* failing = GetParam();
    open();
    // With four tables present the run reaches the edit styles at once, and the failing statement
    // is the first or second one after the last probe.
    present(kProbeTables);
    present(kProbeColumns);
    present(kProbeFormats);
    present(kProbeRules);
    missing(kProbeEditStyles);
    server_.add_rule(exec_error(rule(failing), 1031, kPrivileges));
    accept_writes();
    create();
    // The run counts as a success: code 0, one commit and catalog_off cleared. The message alone
    // tells of the failure, with Oracle's own text added at its end.
    expect_success(std::string("Edit styles are not available: the table qscatedt could not be created or "
                               "indexed. ") + kPrivileges);
    EXPECT_EQ(server_.statements().back(), failing) << "no grant or seed follows";
}

INSTANTIATE_TEST_SUITE_P(CreateOrIndex, OraCreateCatalogEditStyleTest,
                         ::testing::Values(kCreateEditStyles, kIndexEditStyles),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // The parameter is a whole SQL statement and cannot serve as a test
                             // name, so the position in the list decides the name.
                             return std::string(info.index == 0 ? "Create" : "Index");
                         });

// The older SYSTEM tables are copied; a seed that repeats a copied format
// fails on the unique index and is skipped, the others still go in.
TEST_F(OraCreateCatalogTest, OldTablesAreCopiedAndDuplicateSeedsSkipped) {
    open();
    all_missing();
    // Not optional, unlike the rule in no_old_tables(): the copies must be sent, or the check for
    // unused rules fails.
    server_.add_rule(pattern("INSERT .* (from|FROM) SYSTEM\\.qssys(tablesdict|columnsdict|formats|valids)"));
    // Any seed would do. One from inside the list shows that the seeds after it are still sent.
    const std::string duplicate = format_seed(repository_format_seeds()[2]);
    server_.add_rule(
        exec_error(rule(duplicate), 1, "ORA-00001: unique constraint (SYSTEM.QSSYSCATFRMTS_IDX) violated"));
    accept_writes();
    create();
    expect_success();
    // The full list, including the refused seed: skipping means that its error is ignored, not
    // that the statement is left out.
    EXPECT_EQ(server_.statements(), full_run());
    EXPECT_TRUE(server_.unused_rules().empty());
}

// The longest statement, with an owner of the full 30 characters, fits the
// work buffer whole.
TEST_F(OraCreateCatalogTest, LongestOwnerFitsEveryStatement) {
    const std::string owner(30, 'Q');
    server_.add_login({owner, "pw", kTestServer, std::nullopt});
    open(owner.c_str(), "pw", ("QSCatalogOwner='" + owner + "'").c_str());
    // A pattern, because the probes carry the long owner name here and the constants with SYSTEM
    // would not match.
    server_.add_rule(parse_error(pattern("SELECT .* WHERE 1=2"), 942, kNoTable));
    accept_writes();
    create();
    expect_success();
    const std::vector<std::string> sent = server_.statements();
    // Only the number of statements is compared with the full run, since their texts name a
    // different owner.
    ASSERT_EQ(sent.size(), full_run().size());
    // Two probes come first, and the copy is entry 3 of tables_creation(), which makes it the
    // sixth statement sent.
    const std::string copy = sent[2 + 3];
    EXPECT_EQ(copy.rfind("INSERT INTO " + owner + ".qscattbl  ( qst_tnam,", 0), 0u);
    // The expected ending has 28 characters. Finding it shows that the statement was not cut off,
    // and that the older table is still read from SYSTEM when the new ones belong to another
    // owner.
    EXPECT_EQ(copy.substr(copy.size() - 28), " from SYSTEM.qssystablesdict");
    for (const std::string& s : sent) EXPECT_LT(s.size(), 1000u);
}

TEST_F(OraCreateCatalogTest, NotConnectedOrSwitchedOff) {
    // Called before any login, so the run must report the state itself and not reach the server.
    create();
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_STREQ(ctx_->message, "Not connected to the database.");
    EXPECT_EQ(ctx_->catalog_off, 0) << "a later connect may still create the tables";

    open();
    // Set by hand after a good login, so that the switch is the one reason for the run to do
    // nothing. That counts as no error, hence the return code 0.
    ctx_->catalog_off = 1;
    create();
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_TRUE(server_.statements().empty());
    EXPECT_EQ(ctx_->catalog_off, 1);
}

}  // namespace
