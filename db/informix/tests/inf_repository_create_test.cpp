// The repository's check and create: the exact statements of each server
// kind in their order, the grants a local engine leaves out, the failures
// that stop the run and those that do not, and the repository switch.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "db/common/repository_schema.h"
#include "db/informix/tests/inf_catalog_test.h"

namespace {

using inf_test::catalog_rule;
using inf_test::I;
using inf_test::InfCatalogTest;
using inf_test::rows_rule;
using Calls = std::vector<std::string>;

// This order is shared: creation_rules and all_created index the create texts, kIndexes and this
// list with the same i, and kLegacyCopies with its first four positions. A table moved or inserted
// here has to move in all of them, and the tests i >= 2, i < 4 and i == 2 || i == 4 have to
// follow.
const char* const kTableNames[] = {"qscattbl", "qscatcol", "qscatfmt", "qscatvld", "qscatedt"};

// The text serves both as the key of the scripted answer and as the expected call, so its blanks
// count: the leading one and those around the dot are part of the comparison.
std::string probe(const std::string& table) {
    return " select tabid from 'informix' . systables where tabname = '" + table + "' and owner = 'informix'";
}
// One grant covers reading and all three kinds of change for every user. The same text is used to
// script a refusal in failure_cases, so a change here reaches the failure tests as well.
std::string grant(const std::string& table) {
    return " grant select , update , insert , delete on 'informix' . " + table + " to PUBLIC";
}

// These differ from kCreateOther in more than varchar against char for the long texts: qsc_ptrn is
// 31 characters wide here and 30 there. Neither array can therefore be derived from the other by
// replacing the type name.
const char* const kCreateOnline[] = {
    " create table 'informix' . qscattbl ( qst_tnam char ( 18 ) not null , qst_tid int , qst_ownr char ( 8 ) not null "
    ", qsd_fhgt smallint , qsd_fwgt smallint , qsd_fitl char ( 1 ) , qsd_funl char ( 1 ) , qsd_fchr smallint , "
    "qsd_fptc smallint , qsd_ffce char ( 18 ) , qsh_fhgt smallint , qsh_fwgt smallint , qsh_fitl char ( 1 ) , "
    "qsh_funl char ( 1 ) , qsh_fchr smallint , qsh_fptc smallint , qsh_ffce char ( 18 ) , qsl_fhgt smallint , "
    "qsl_fwgt smallint , qsl_fitl char ( 1 ) , qsl_funl char ( 1 ) , qsl_fchr smallint , qsl_fptc smallint , "
    "qsl_ffce char ( 18 ) , qst_cmnt varchar ( 254 ) )",
    " create table 'informix' . qscatcol ( qsc_tnam char ( 18 ) not null , qsc_tid int , qsc_ownr char ( 8 ) not null "
    ", qsc_cnam char ( 18 ) not null , qsc_labl varchar ( 254 ) , qsc_lpos smallint , qsc_hdr varchar ( 254 ) , "
    "qsc_hpos smallint , qsc_jtfy smallint , qsc_mask char ( 30 ) , qsc_case smallint , qsc_hght smallint , qsc_wdth "
    "smallint , qsc_ptrn char ( 31 ) , qsc_bmap char ( 1 ) , qsc_init varchar ( 254 ) , qsc_edit varchar ( 31 ) , "
    "qsc_cmnt varchar ( 254 ) , qsc_tag varchar ( 254 ) )",
    " create table 'informix' . qscatfmt ( qsf_name char ( 30 ) not null , qsf_frmt varchar ( 254 ) not null , "
    "qsf_type smallint not null , qsf_cntr int not null )",
    " create table 'informix' . qscatvld ( qsv_name char ( 30 ) not null , qsv_vald varchar ( 254 ) not null , "
    "qsv_type smallint not null , qsv_cntr int not null , qsv_msg varchar ( 254 ) )",
    " create table 'informix' . qscatedt ( qse_name char ( 30 ) not null , qse_edit varchar ( 254 ) , qse_type "
    "smallint , qse_cntr int , qse_seqn smallint , qse_flag int , qse_work char ( 32 ) )",
};
// Same tables, columns and column order as kCreateOnline, with fixed-width char throughout.
// Position i must hold the same table in both arrays, because the online flag picks the array and
// i picks the text.
const char* const kCreateOther[] = {
    " create table 'informix' . qscattbl ( qst_tnam char ( 18 ) not null , qst_tid int , qst_ownr char ( 8 ) not null "
    ", qsd_fhgt smallint , qsd_fwgt smallint , qsd_fitl char ( 1 ) , qsd_funl char ( 1 ) , qsd_fchr smallint , "
    "qsd_fptc smallint , qsd_ffce char ( 18 ) , qsh_fhgt smallint , qsh_fwgt smallint , qsh_fitl char ( 1 ) , "
    "qsh_funl char ( 1 ) , qsh_fchr smallint , qsh_fptc smallint , qsh_ffce char ( 18 ) , qsl_fhgt smallint , "
    "qsl_fwgt smallint , qsl_fitl char ( 1 ) , qsl_funl char ( 1 ) , qsl_fchr smallint , qsl_fptc smallint , "
    "qsl_ffce char ( 18 ) , qst_cmnt char ( 254 ) )",
    " create table 'informix' . qscatcol ( qsc_tnam char ( 18 ) not null , qsc_tid int , qsc_ownr char ( 8 ) not null "
    ", qsc_cnam char ( 18 ) not null , qsc_labl char ( 254 ) , qsc_lpos smallint , qsc_hdr char ( 254 ) , qsc_hpos "
    "smallint , qsc_jtfy smallint , qsc_mask char ( 30 ) , qsc_case smallint , qsc_hght smallint , qsc_wdth smallint "
    ", qsc_ptrn char ( 30 ) , qsc_bmap char ( 1 ) , qsc_init char ( 254 ) , qsc_edit char ( 31 ) , qsc_cmnt char ( "
    "254 ) , qsc_tag char ( 254 ) )",
    " create table 'informix' . qscatfmt ( qsf_name char ( 30 ) not null , qsf_frmt char ( 254 ) not null , qsf_type "
    "smallint not null , qsf_cntr int not null )",
    " create table 'informix' . qscatvld ( qsv_name char ( 30 ) not null , qsv_vald char ( 254 ) not null , qsv_type "
    "smallint not null , qsv_cntr int not null , qsv_msg char ( 254 ) )",
    " create table 'informix' . qscatedt ( qse_name char ( 30 ) not null , qse_edit char ( 254 ) , qse_type smallint "
    ", qse_cntr int , qse_seqn smallint , qse_flag int , qse_work char ( 32 ) )",
};
// The second index is named qsccol_idx, not after its table as the other four are, so the names
// can't be built from kTableNames. Formats and rules are unique by name alone, while edit styles
// add qse_seqn, which lets one name span several rows.
const char* const kIndexes[] = {
    " create unique index 'informix' . qscattbl_idx on 'informix' . qscattbl ( qst_tnam , qst_ownr )",
    " create unique index 'informix' . qsccol_idx on 'informix' . qscatcol ( qsc_tnam , qsc_ownr , qsc_cnam )",
    " create unique index 'informix' . qscatfmt_idx on 'informix' . qscatfmt ( qsf_name )",
    " create unique index 'informix' . qscatvld_idx on 'informix' . qscatvld ( qsv_name )",
    " create unique index 'informix' . qscatedt_idx on 'informix' . qscatedt ( qse_name , qse_seqn )",
};
// Only four copies exist, as qscatedt has no older dictionary to copy from; loops over five tables
// must stop at i < 4 here. The last copy uses select *, so it depends on qssysvalids having four
// columns in the order of the insert list, and it leaves qsv_msg unset.
const char* const kLegacyCopies[] = {
    " INSERT INTO qscattbl ( qst_tnam , qst_ownr , qsd_fhgt , qsd_fwgt , qsd_fitl , qsd_funl , qsd_fchr , qsd_fptc , "
    "qsd_ffce , qsh_fhgt , qsh_fwgt , qsh_fitl , qsh_funl , qsh_fchr , qsh_fptc , qsh_ffce , qsl_fhgt , qsl_fwgt , "
    "qsl_fitl , qsl_funl , qsl_fchr , qsl_fptc , qsl_ffce ) SELECT qssystablesdict . qst_table_name , qssystablesdict "
    ". qst_table_owner , qssystablesdict . qsd_fheight , qssystablesdict . qsd_fweight , qssystablesdict . qsd_fitalic "
    ", qssystablesdict . qsd_funderline , qssystablesdict . qsd_fcharset , qssystablesdict . qsd_fpitchandf , "
    "qssystablesdict . qsd_ffacename , qssystablesdict . qsh_fheight , qssystablesdict . qsh_fweight , "
    "qssystablesdict . qsh_fitalic , qssystablesdict . qsh_funderline , qssystablesdict . qsh_fcharset , "
    "qssystablesdict . qsh_fpitchandf , qssystablesdict . qsh_ffacename , qssystablesdict . qsl_fheight , "
    "qssystablesdict . qsl_fweight , qssystablesdict . qsl_fitalic , qssystablesdict . qsl_funderline , "
    "qssystablesdict . qsl_fcharset , qssystablesdict . qsl_fpitchandf , qssystablesdict . qsl_ffacename FROM "
    "qssystablesdict",
    " INSERT INTO qscatcol ( qsc_tnam , qsc_ownr , qsc_cnam , qsc_labl , qsc_lpos , qsc_hdr , qsc_hpos , qsc_jtfy , "
    "qsc_mask , qsc_case , qsc_hght , qsc_wdth , qsc_ptrn , qsc_bmap , qsc_init ) SELECT qssyscolumnsdict . "
    "qsc_table_name , qssyscolumnsdict . qsc_table_owner , qssyscolumnsdict . qsc_column_name , qssyscolumnsdict . "
    "qsc_label , qssyscolumnsdict . qsc_labposition , qssyscolumnsdict . qsc_heading , qssyscolumnsdict . "
    "qsc_headposition , qssyscolumnsdict . qsc_justify , qssyscolumnsdict . qsc_mask , qssyscolumnsdict . qsc_case , "
    "qssyscolumnsdict . qsc_height , qssyscolumnsdict . qsc_width , qssyscolumnsdict . qsc_pattern , "
    "qssyscolumnsdict . qsc_bitmap , qssyscolumnsdict . qsc_init FROM qssyscolumnsdict",
    " INSERT INTO qscatfmt ( qsf_name , qsf_frmt , qsf_type , qsf_cntr ) SELECT qssysformats . qsf_name , "
    "qssysformats . qsf_format , qssysformats . qsf_type , qssysformats . qsf_counter FROM qssysformats",
    " INSERT INTO qscatvld ( qsv_name , qsv_vald , qsv_type , qsv_cntr ) select * from qssysvalids",
};

// Builds the insert for one display format, values in the column order of qscatfmt: name, format,
// type, and a counter fixed at 0. A row named A with format 0 and type 81 gives values ('A', '0',
// 81, 0), with three blanks before the type that belong to the exact text.
std::string format_seed(const FormatSeedRow& row) {
    char text[200];
    // The size bound makes an overlong row come out cut short, not written past the buffer; a cut
    // text would no longer equal the statement sent.
    std::snprintf(text, sizeof text, "insert into 'informix'.qscatfmt values ('%s', '%s',   %u, 0)", row.name,
                  row.format, static_cast<unsigned>(row.type));
    return text;
}
// Values follow the column order of qscatedt: name, mask, type, a counter fixed at 1, sequence,
// flags, work. Sequence comes before flags here, whereas the select that reads the library puts
// work ahead of both.
std::string edit_style_seed(const EditStyleSeedRow& row) {
    char text[200];
    // The casts make each argument exactly the type its conversion expects, whatever widths the
    // seed row's fields have; variable arguments are not converted to fit the format.
    std::snprintf(text, sizeof text, "insert into 'informix'.qscatedt values ('%s', '%s', %u, 1, %u, %ld, '%s')",
                  row.name, row.mask, static_cast<unsigned>(row.type), static_cast<unsigned>(row.sequence),
                  static_cast<long>(row.flags), row.work);
    return text;
}

std::string q(const std::string& text) { return "\"" + text + "\""; }
// Create, index, grant and legacy copy all go through this one call form; only the seeds are
// prepared first, which is why failures of the two kinds are traced differently below.
std::string static_call(const std::string& text) { return "esql_execute_static(" + q(text) + ")"; }
// A seed takes three calls under one statement name, fmt_id or edt_id. Element 0, the prepare,
// identifies the seed in failure_cases, since the execute names only the statement and looks the
// same for every seed.
Calls seed_calls(const char* statement, const std::string& text) {
    return {"esql_prepare(" + std::string(statement) + ", " + q(text) + ")",
            "esql_execute(" + std::string(statement) + ")", "esql_free(" + std::string(statement) + ")"};
}

// Where a scripted failure strikes.
struct Failure {
    // Compared with whole statement texts in creation_rules. The default, an empty text with
    // number 0, equals none of them, so no failure is planted.
    std::string text;
    int32_t number;
};

// A test first installs its probe answers, then the creation rules if anything is missing, then
// calls create() and compares the whole call list. The rules decide what the server answers;
// all_created says independently in which order the driver must ask.
class InfRepositoryCreateTest : public InfCatalogTest {
protected:
    // The probes answer a row for every table in `existing`, none for the others.
    void probes(const std::vector<std::string>& existing) {
        for (const char* table : kTableNames) {
            // Whether a row comes back is the whole answer: one row for a table that exists, an
            // empty result for one that doesn't. No test checks the tabid 7 itself.
            sim::Rule rule = catalog_rule(probe(table), {"tabid"},
                                          std::find(existing.begin(), existing.end(), table) != existing.end()
                                              ? std::vector<sim::Row>{{I(7)}}
                                              : std::vector<sim::Row>{});
            // Optional because a run may end before it has probed all five tables, as it does when
            // creation is forbidden.
            rule.optional = true;
            server_.add_rule(rule);
        }
    }
    // Every statement of a creation answers without rows; the older
    // dictionary tables are missing, and `failure` strikes where scripted.
    void creation_rules(bool online, const Failure& failure = {}) {
        // The order of these texts doesn't matter, since they only become answers looked up by
        // statement; the order of the calls is checked through all_created.
        std::vector<std::string> texts;
        for (int i = 0; i < 5; ++i) {
            texts.push_back((online ? kCreateOnline : kCreateOther)[i]);
            texts.push_back(kIndexes[i]);
            texts.push_back(grant(kTableNames[i]));
        }
        for (const FormatSeedRow& row : repository_format_seeds()) texts.push_back(format_seed(row));
        for (const EditStyleSeedRow& row : repository_edit_style_seeds()) texts.push_back(edit_style_seed(row));
        for (const std::string& text : texts) {
            sim::Rule rule = rows_rule(text, 0);
            // The error is tied to the full text, so exactly the statement meant is refused, and
            // an index on the same table still succeeds when its grant fails.
            if (text == failure.text) rule.reply.error = sim::Error{failure.number, "refused"};
            // Runs that stop early, skip the grants or create only some of the tables leave part
            // of these rules unused.
            rule.optional = true;
            server_.add_rule(rule);
        }
        for (const char* copy : kLegacyCopies) {
            sim::Rule rule = rows_rule(copy, 0);
            // Every copy fails with -206 in every test that installs these rules, including those
            // expecting return code 0. That makes the whole suite show that a missing older
            // dictionary doesn't stop a creation.
            rule.reply.error = sim::Error{-206, "no such table"};
            rule.optional = true;
            server_.add_rule(rule);
        }
    }

    // The calls of a whole creation on a logging database.
    static Calls all_created(bool online, bool grants = true) {
        // The table and column tables are both probed before either is created, so their probes
        // stand outside the loop.
        Calls calls = {"esql_select_into(" + q(probe("qscattbl")) + ")",
                       "esql_select_into(" + q(probe("qscatcol")) + ")"};
        for (int i = 0; i < 5; ++i) {
            // From the third table on, each probe comes directly before its own create, after the
            // previous table is completely finished.
            if (i >= 2) calls.push_back("esql_select_into(" + q(probe(kTableNames[i])) + ")");
            calls.push_back(static_call((online ? kCreateOnline : kCreateOther)[i]));
            calls.push_back(static_call(kIndexes[i]));
            // Positions 2 and 4 are qscatfmt and qscatedt, the two tables that are delivered with
            // rows.
            const bool seeded = i == 2 || i == 4;
            if (grants && !seeded) calls.push_back(static_call(grant(kTableNames[i])));
            if (i < 4) calls.push_back(static_call(kLegacyCopies[i]));
            if (i == 2)
                for (const FormatSeedRow& row : repository_format_seeds())
                    for (const std::string& c : seed_calls("fmt_id", format_seed(row))) calls.push_back(c);
            if (i == 4)
                for (const EditStyleSeedRow& row : repository_edit_style_seeds())
                    for (const std::string& c : seed_calls("edt_id", edit_style_seed(row))) calls.push_back(c);
            if (grants && seeded) calls.push_back(static_call(grant(kTableNames[i])));
        }
        // One commit closes the whole run, so the tables are created in a single transaction and a
        // stopped run can be rolled back as a whole.
        calls.push_back("esql_commit_work()");
        return calls;
    }

    Calls create() {
        // The mark has to be taken before the request: it cuts off the calls of the connect and of
        // earlier requests, so only this creation is compared.
        const size_t from = mark();
        send(CMD_CREATE_CATALOG);
        return client_calls(from);
    }
};

// No creation rules are installed, so this run has answers for nothing but the probes. Five probes
// and a commit are the full expected list, in the order of kTableNames.
TEST_F(InfRepositoryCreateTest, AllTablesPresentAreOnlyProbed) {
    probes({"qscattbl", "qscatcol", "qscatfmt", "qscatvld", "qscatedt"});
    Calls expected;
    for (const char* table : kTableNames) expected.push_back("esql_select_into(" + q(probe(table)) + ")");
    expected.push_back("esql_commit_work()");
    EXPECT_EQ(create(), expected);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(+ctx_->catalog_off, 0);
}

// Both dialects, every statement in its place: OnLine on stores, the
// fixed texts of the other servers on se_log.
TEST_F(InfRepositoryCreateTest, MissingTablesAreCreatedIndexedGrantedCopiedAndSeeded) {
    // Both dialects' rules can be installed together because only the create texts differ; the
    // index, grant, seed and copy texts are simply added twice.
    probes({});
    creation_rules(true);
    creation_rules(false);
    for (const auto& [database, online] : {std::pair{"stores", true}, std::pair{"se_log", false}}) {
        SCOPED_TRACE(database);
        // The first pass uses the connection the fixture already has; only the second one must
        // disconnect and open the other database.
        if (!online) {
            send(CMD_DISCONNECT);
            open(database);
            ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
            // The flag selects the dialect, so a connection that still counted as online would
            // make the comparison with kCreateOther meaningless. The test stops here in that case.
            ASSERT_EQ(conn().online, 0);
        }
        EXPECT_EQ(create(), all_created(online));
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(+ctx_->catalog_off, 0);
    }
}

TEST_F(InfRepositoryCreateTest, LocalEngineGetsNoGrants) {
    probes({});
    creation_rules(true);
    // Set on the open connection just before the run. The expected creates stay those of OnLine,
    // which shows that this flag affects the grants alone and not the dialect.
    conn().local_engine = 1;
    EXPECT_EQ(create(), all_created(true, false));
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
}

TEST_F(InfRepositoryCreateTest, OnlyTheMissingTablesAreCreated) {
    probes({"qscattbl", "qscatcol", "qscatvld"});
    creation_rules(true);
    const Calls calls = create();
    // Filtering on "create table" drops the probes, grants, copies, seeds and also the "create
    // unique index" statements, leaving just the tables that were made.
    Calls made;
    for (const std::string& call : calls)
        if (call.find("create table") != std::string::npos) made.push_back(call);
    // Positions 2 and 4 are qscatfmt and qscatedt, the two names left out of the probes. The
    // existing qscatvld between them must be passed over without ending the run.
    EXPECT_EQ(made, (Calls{static_call(kCreateOnline[2]), static_call(kCreateOnline[4])}));
    EXPECT_EQ(calls.back(), "esql_commit_work()");
    EXPECT_EQ(+ctx_->catalog_off, 0);
}

// What stops a creation and what does not: -302 passes only on a GRANT,
// a format seed may fail, an edit-mask seed may not.
struct FailureCase {
    const char* what;
    // Text and number go to creation_rules; a number is also the return code expected when the run
    // stops.
    Failure failure;
    std::string failed_call;  // the client call that meets it, or a seed's prepare
    bool stops;
};
// Lets the test framework print a case by its description in place of its raw bytes. It has to
// stay in the namespace of FailureCase to be found.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.what; }

std::vector<FailureCase> failure_cases() {
    // A seed past the first is chosen, so the expected list also holds seeds that succeeded before
    // the failure. The seed lists must keep at least five formats and three edit styles for these
    // two subscripts.
    const std::string format = format_seed(repository_format_seeds()[4]);
    const std::string edit_style = edit_style_seed(repository_edit_style_seeds()[2]);
    // The pairs matter more than the single cases: -302 is tried on a grant and on a create,
    // another number on a grant, and -239 on a seed of each kind. The case with an empty Failure
    // plants nothing, since creation_rules already refuses all legacy copies.
    return {
        {"grant already made", {grant("qscatcol"), -302}, static_call(grant("qscatcol")), false},
        {"last grant already made", {grant("qscatedt"), -302}, static_call(grant("qscatedt")), false},
        {"legacy copies missing", {}, "", false},
        {"grant refused", {grant("qscatcol"), -387}, static_call(grant("qscatcol")), true},
        {"create answering -302", {kCreateOnline[1], -302}, static_call(kCreateOnline[1]), true},
        {"index refused", {kIndexes[3], -316}, static_call(kIndexes[3]), true},
        {"format seed refused", {format, -239}, seed_calls("fmt_id", format)[0], false},
        {"edit-mask seed refused", {edit_style, -239}, seed_calls("edt_id", edit_style)[0], true},
    };
}

class InfRepositoryFailureTest : public InfRepositoryCreateTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InfRepositoryFailureTest, StopsTheRunOrPasses) {
    const FailureCase& c = GetParam();
    probes({});
    creation_rules(true, c.failure);
    const Calls calls = create();
    const Calls expected = all_created(true);
    // A tolerated failure must leave no trace: the refused call is in its usual place, everything
    // after it follows, no error text is fetched and the run ends in its commit.
    if (!c.stops) {
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(+ctx_->catalog_off, 0);
        return;
    }
    EXPECT_EQ(+ctx_->return_code, c.failure.number);
    EXPECT_EQ(+ctx_->catalog_off, 1);
    // Everything up to the failing call must match a successful run, so the expected list is the
    // full one cut at that call. For the refused index -316 it ends with that index's call, then
    // the error text and the rollback.
    auto at = std::find(expected.begin(), expected.end(), c.failed_call);
    // A seed's execute follows its prepare; its statement is freed still.
    const bool seed = c.failed_call.rfind("esql_prepare(", 0) == 0;
    if (seed) ++at;
    // The call must have been found, because at + 1 is the end of the range copied next.
    ASSERT_LT(at, expected.end());
    Calls until(expected.begin(), at + 1);
    // The name is fixed because the only seed failure that stops a run is that of an edit mask.
    // The statement is freed before the error text is asked for.
    if (seed) until.push_back("esql_free(edt_id)");
    until.push_back("esql_error_text(" + std::to_string(c.failure.number) + ")");
    // A rollback stands where a successful run has its commit, so tables made before the failure
    // are not kept.
    until.push_back("esql_rollback_work()");
    EXPECT_EQ(calls, until);
}

INSTANTIATE_TEST_SUITE_P(Failures, InfRepositoryFailureTest, ::testing::ValuesIn(failure_cases()),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             // Test names may hold only letters, digits and underscores. "create
                             // answering -302" becomes create_answering__302, and two descriptions
                             // must not fall together once their other characters are replaced.
                             std::string name = info.param.what;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST_F(InfRepositoryCreateTest, NeverCreateStopsAtTheFirstMissingTable) {
    // The first two tables exist, so the run gets as far as probing qscatfmt and must give up
    // there without looking at the last two.
    probes({"qscattbl", "qscatcol"});
    ctx_->never_create_catalog = 1;
    // Preset to a failure value, so the 0 checked afterwards proves the request wrote it: a
    // forbidden creation turns the repository off but counts as success, and neither commits nor
    // rolls back.
    ctx_->return_code = -1;
    EXPECT_EQ(create(), (Calls{"esql_select_into(" + q(probe("qscattbl")) + ")",
                               "esql_select_into(" + q(probe("qscatcol")) + ")",
                               "esql_select_into(" + q(probe("qscatfmt")) + ")"}));
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(+ctx_->catalog_off, 1);
    // The repository stays off: a second run sends nothing.
    EXPECT_EQ(create(), Calls{});
}

// Code 47: the repository's attribute columns, by exact name and table.
TEST_F(InfCatalogTest, CatalogColumnsAreTheRepositoryAttributes) {
    // The result is 1 for a repository attribute and 0 for anything else; the table is part of the
    // question, since a name counts only together with its own table.
    struct Case {
        const char* column;
        const char* table;
        uint32_t result;
    };
    // The refusals cover a wrong case in either name, a column paired with another table, an
    // ordinary catalog table, and near neighbours: qst_tid counts but qsc_tid does not, and
    // qse_type counts while qsf_type and qsv_type do not.
    const Case cases[] = {
        {"qst_tnam", "qscattbl", 1}, {"qst_tid", "qscattbl", 1},  {"qst_cmnt", "qscattbl", 1},
        {"qsl_ffce", "qscattbl", 1}, {"QST_TNAM", "qscattbl", 0}, {"qst_tnam", "QSCATTBL", 0},
        {"qsc_tid", "qscatcol", 0},  {"qsc_cid", "qscatcol", 0},  {"qsc_edit", "qscatcol", 1},
        {"qsc_tag", "qscatcol", 1},  {"qsf_type", "qscatfmt", 0}, {"qsf_cntr", "qscatfmt", 1},
        {"qsv_type", "qscatvld", 0}, {"qsv_msg", "qscatvld", 1},  {"qse_type", "qscatedt", 1},
        {"qse_work", "qscatedt", 1}, {"qst_tnam", "qscatcol", 0}, {"tabname", "systables", 0},
    };
    // The creates above define 25 + 19 + 4 + 5 + 7 = 60 columns. Leaving out qsc_tid, qsf_type and
    // qsv_type gives the 57 expected, so a new column in the schema changes this sum.
    int attributes = 0;
    for (const RepositoryTable& table : repository_tables())
        for (const RepositoryColumn& column : table.columns) {
            set(&ctx_->text, table.name);
            ctx_->first_arg = u32_from_ptr(column.name);
            send(CMD_IS_CATALOG_COLUMN);
            attributes += static_cast<int>(ctx_->result);
        }
    EXPECT_EQ(attributes, 57);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.table);
        set(&ctx_->text, c.table);
        ctx_->first_arg = u32_from_ptr(c.column);
        // 7 is neither of the two valid answers, so a request that leaves the result untouched
        // fails in both directions.
        ctx_->result = 7;
        send(CMD_IS_CATALOG_COLUMN);
        EXPECT_EQ(+ctx_->result, c.result);
    }
    ctx_->first_arg = 0;
}

}  // namespace
