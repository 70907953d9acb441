// Repository reads: the repository tests, the style libraries, the table
// and column attributes, against the simulated server.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/drv_keys.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_column_key.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_repository.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

using sim::Kind;
using sim::Value;

// Cells for the canned rows. T makes a text cell, N an integer cell and kNull a NULL one, so a row
// in a rule reads like the row a select would return.
Value T(const char* text) { return Value::of_text(text); }
Value N(int64_t number) { return Value::of_int(number); }
const Value kNull = Value::null();

// The statements are compared character by character, both when the tests match the journal and
// when a rule is looked up by its text. A driver change that alters a blank or the order of the
// columns has to be made here too.
const char kFormatsQuery[] = "SELECT QSF_NAME,QSF_FRMT,QSF_TYPE,QSF_CNTR FROM SYSTEM.QSCATFMT";
const char kRulesQuery[] = "SELECT QSV_NAME,QSV_VALD,QSV_TYPE,QSV_CNTR,QSV_MSG FROM SYSTEM.QSCATVLD";
const char kEditStylesQuery[] =
    "SELECT QSE_NAME,QSE_EDIT,QSE_TYPE,QSE_CNTR,QSE_WORK,QSE_SEQN,QSE_FLAG FROM SYSTEM.QSCATEDT "
    "ORDER BY QSE_NAME,QSE_SEQN";
// The two blanks before FROM and the three before WHERE are part of the expected text. The tests
// append the condition directly after WHERE and its single blank.
const char kTableQueryHead[] =
    "SELECT QSD_FHGT,QSD_FWGT,QSD_FITL,QSD_FUNL,QSD_FCHR,QSD_FPTC,QSD_FFCE,QSH_FHGT,QSH_FWGT,QSH_FITL,QSH_FUNL,"
    "QSH_FCHR,QSH_FPTC,QSH_FFCE,QSL_FHGT,QSL_FWGT,QSL_FITL,QSL_FUNL,QSL_FCHR,QSL_FPTC,QSL_FFCE,QST_CMNT  FROM "
    "SYSTEM.QSCATTBL   WHERE ";
// The select list fixes the positions by which the tests fill their rows: counted from 0, QSC_LPOS
// is 4 and QSC_MASK is 8.
const char kColumnQueryHead[] =
    "SELECT QSC_CNAM,QSC_TNAM,QSC_OWNR,QSC_LABL,QSC_LPOS,QSC_HDR,QSC_HPOS,QSC_JTFY,QSC_MASK,QSC_CASE,QSC_HGHT,"
    "QSC_WDTH,QSC_PTRN,QSC_BMAP,QSC_INIT,QSC_EDIT,QSC_CMNT FROM SYSTEM.QSCATCOL WHERE ";

// One description serves the three style libraries because their select lists begin alike: name,
// text, type, counter. The count cuts the list, 4 columns for display formats, 5 for validation
// rules with their message, 7 for edit styles. It must not exceed 7, since resize would then add
// columns without a description.
std::vector<sim::Column> style_columns(int count) {
    std::vector<sim::Column> all = {
        sim::column("NAME", Kind::Text, 30),   sim::column("TEXT", Kind::Text, 254),
        sim::column("TYPE", Kind::Integer),    sim::column("CNTR", Kind::Integer),
        sim::column("EXTRA", Kind::Text, 254), sim::column("SEQN", Kind::Integer),
        sim::column("FLAG", Kind::Integer)};
    all.resize(static_cast<size_t>(count));
    return all;
}

// The order has to follow the select list of kTableQueryHead: three fonts of seven values, for the
// data, the headings and the labels, then the comment, 3 * 7 + 1 = 22 columns. A row given with
// this description needs 22 cells in the same order.
std::vector<sim::Column> table_columns() {
    std::vector<sim::Column> columns;
    for (const char* group : {"QSD", "QSH", "QSL"}) {
        const std::string g = group;
        columns.push_back(sim::column(g + "_FHGT", Kind::Integer));
        columns.push_back(sim::column(g + "_FWGT", Kind::Integer));
        columns.push_back(sim::column(g + "_FITL", Kind::FixedText, 1));
        columns.push_back(sim::column(g + "_FUNL", Kind::FixedText, 1));
        columns.push_back(sim::column(g + "_FCHR", Kind::Integer));
        columns.push_back(sim::column(g + "_FPTC", Kind::Integer));
        columns.push_back(sim::column(g + "_FFCE", Kind::Text, 18));
    }
    columns.push_back(sim::column("QST_CMNT", Kind::Text, 254));
    return columns;
}

// Seventeen columns in the order of kColumnQueryHead. The sizes tell the driver how wide a value
// can be, and FixedText marks the one-character flag QSC_BMAP.
std::vector<sim::Column> column_columns() {
    return {sim::column("QSC_CNAM", Kind::Text, 30),  sim::column("QSC_TNAM", Kind::Text, 30),
            sim::column("QSC_OWNR", Kind::Text, 30),  sim::column("QSC_LABL", Kind::Text, 254),
            sim::column("QSC_LPOS", Kind::Integer),   sim::column("QSC_HDR", Kind::Text, 254),
            sim::column("QSC_HPOS", Kind::Integer),   sim::column("QSC_JTFY", Kind::Integer),
            sim::column("QSC_MASK", Kind::Text, 31),  sim::column("QSC_CASE", Kind::Integer),
            sim::column("QSC_HGHT", Kind::Integer),   sim::column("QSC_WDTH", Kind::Integer),
            sim::column("QSC_PTRN", Kind::Text, 31),  sim::column("QSC_BMAP", Kind::FixedText, 1),
            sim::column("QSC_INIT", Kind::Text, 254), sim::column("QSC_EDIT", Kind::Text, 31),
            sim::column("QSC_CMNT", Kind::Text, 254)};
}

// A qscatcol row with only the key columns; the rest NULL.
sim::Row key_only_row(const char* column, const char* table, const char* owner) {
    // The 17 is the length of column_columns(); a column added there needs a cell here as well.
    // Tests overwrite single cells afterwards, such as row[8] for the mask.
    sim::Row row(17, kNull);
    row[0] = T(column);
    row[1] = T(table);
    row[2] = T(owner);
    return row;
}

// Answers exactly this statement with an Oracle error in place of rows, so that a test can follow
// the number into return_code and the text into message.
sim::Rule error_rule(const std::string& sql, int32_t number, const char* text) {
    sim::Rule rule;
    rule.match.text = sql;
    rule.reply.error = sim::Error{number, text};
    return rule;
}

// Writing a null char pointer to a stream is undefined, and several cases pass nullptr for a
// table, column or owner on purpose, so their failure messages go through here.
std::string text_of(const char* p) { return p ? p : "(null)"; }

// The lookup records name their own key.
uint32_t key_self(void* item) { return u32_from_ptr(item); }

// The base for the repository tests. They call the driver's functions directly with ctx_, then
// look at three things: the statements the simulated server received, the records handed back, and
// the number of pool blocks still allocated. The helpers below play the host, which owns what a
// successful read returns.
class OraRepositoryTest : public OraServerTest {
protected:
    // The journal is cleared after the connection is made, so that server_.statements() and
    // count_calls() hold what the call under test sent and nothing from the login. The trace is
    // not cleared; its length is kept instead, and traced() starts looking there.
    void open(const char* dbparm = "") {
        connect(dbparm);
        server_.clear_journal();
        trace_before_ = qshost::trace().size();
    }
    // A count to compare before and after a call. Equal counts mean that the call gave back
    // whatever it allocated; where a test expects a difference, it is the number of blocks that
    // changed owner.
    int live() { return qshost::pool_stats(ctx_->pool).live_blocks; }
    // Looks for the whole text, not a part of it, among the trace entries added since open().
    bool traced(const std::string& text) {
        for (size_t i = trace_before_; i < qshost::trace().size(); ++i)
            if (qshost::trace()[i].text == text) return true;
        return false;
    }

    // The host's side: a list table handed over is the host's to free.
    void free_style_table(KeyTable* table) {
        // Name, text and extra are separate pool blocks and may be NULL, extra for instance when
        // the column was NULL. They are freed before the entry that points to them, and the table
        // goes last because the walk still needs it.
        host_keytable_rewind(table);
        while (auto* e = static_cast<CatalogStyleEntry*>(host_keytable_next(table))) {
            for (char* text : {e->name, e->text, e->extra})
                if (text) host_mem_free(ctx_->pool, text);
            host_mem_free(ctx_->pool, e);
        }
        host_keytable_destroy(table);
    }
    // Copies the records but not their texts: the pointers in the copies still lead into the pool
    // and are dead after free_style_table(). The call also rewinds the table, so it must not be
    // made in the middle of another walk over it.
    std::vector<CatalogStyleEntry> entries(KeyTable* table) {
        std::vector<CatalogStyleEntry> all;
        host_keytable_rewind(table);
        while (auto* e = static_cast<CatalogStyleEntry*>(host_keytable_next(table))) all.push_back(*e);
        return all;
    }

    // The key of a record is its own address, read as text, so a search by column name finds a
    // record by the name at its start. Several records may share a name, as the ID columns of
    // different tables do in the tests below.
    KeyTable* new_lookup() { return host_keytable_create(0x103, key_self, 1, 0, ctx_->pool, 0); }
    // Builds the record by which a fetched row finds its ColumnEntry: the three names identify the
    // row, and target receives the attributes. The record comes from the context's pool because a
    // successful read frees it together with the table. The names are copied without a length
    // check and must fit their arrays.
    void add_key(KeyTable* lookup, const char* column, const char* table, const char* owner, ColumnEntry* target) {
        auto* key = static_cast<OraColumnKey*>(host_mem_alloc(ctx_->pool, sizeof(OraColumnKey), 0));
        std::memset(key, 0, sizeof *key);
        std::strcpy(key->column_name, column);
        std::strcpy(key->table_name, table);
        std::strcpy(key->owner, owner);
        key->column = target;
        host_keytable_insert(lookup, key);
    }
    // For the tests in which the read failed and the lookup stayed with the caller. After a
    // successful read the keys and the table are already freed, and calling this would free them
    // twice.
    void free_lookup(KeyTable* lookup) {
        host_keytable_rewind(lookup);
        while (void* key = host_keytable_next(lookup)) host_mem_free(ctx_->pool, key);
        host_keytable_destroy(lookup);
    }
    // Gives back the seven texts a read can hang on a column. The pointers are not reset, so an
    // entry may pass through here once.
    void free_column_texts(ColumnEntry& c) {
        for (char* text : {c.label, c.heading, c.mask, c.pattern, c.initial, c.edit_style, c.comment})
            if (text) host_mem_free(ctx_->pool, text);
    }

    // The length of the host's trace when open() returned; earlier entries belong to the login.
    size_t trace_before_ = 0;
};

// ---- codes 42 and 47 ----------------------------------------------------

TEST_F(OraRepositoryTest, CatalogColumnTableIsTheRepository) {
    // Written out from the repository's schema, not from the driver.
    const std::vector<std::pair<const char*, std::vector<const char*>>> repository = {
        {"qscattbl", {"qst_tnam", "qst_tid",  "qst_ownr", "qsd_fhgt", "qsd_fwgt", "qsd_fitl", "qsd_funl",
                      "qsd_fchr", "qsd_fptc", "qsd_ffce", "qsh_fhgt", "qsh_fwgt", "qsh_fitl", "qsh_funl",
                      "qsh_fchr", "qsh_fptc", "qsh_ffce", "qsl_fhgt", "qsl_fwgt", "qsl_fitl", "qsl_funl",
                      "qsl_fchr", "qsl_fptc", "qsl_ffce", "qst_cmnt"}},
        {"qscatcol", {"qsc_tnam", "qsc_ownr", "qsc_cnam", "qsc_labl", "qsc_lpos", "qsc_hdr", "qsc_hpos",
                      "qsc_jtfy", "qsc_mask", "qsc_case", "qsc_hght", "qsc_wdth", "qsc_ptrn", "qsc_bmap",
                      "qsc_init", "qsc_edit", "qsc_cmnt", "qsc_tag"}},
        {"qscatfmt", {"qsf_name", "qsf_frmt", "qsf_cntr"}},
        {"qscatvld", {"qsv_name", "qsv_vald", "qsv_cntr", "qsv_msg"}},
        {"qscatedt", {"qse_name", "qse_edit", "qse_type", "qse_cntr", "qse_seqn", "qse_flag", "qse_work"}},
    };
    // No connection is opened in this test: the question about a column is answered without a
    // server.
    qshost::set_text(ctx_, &ctx_->owner, "system");
    // Counts the pairs so that a name dropped from the list above does not go unnoticed: 25 + 18 +
    // 3 + 4 + 7 = 57.
    size_t pairs = 0;
    for (const auto& [table, columns] : repository) {
        for (const char* column : columns) {
            ++pairs;
            qshost::set_text(ctx_, &ctx_->text, table);
            ctx_->first_arg = u32_from_ptr(column);
            ora_is_catalog_column(ctx_);
            // The unary plus hands the macro a value instead of a reference to the field of the
            // context, since EXPECT_EQ takes its arguments by reference. The same form is used
            // throughout for fields of the host's records.
            EXPECT_EQ(+ctx_->result, 1u) << table << "." << column;
            // The column belongs to its own table only.
            qshost::set_text(ctx_, &ctx_->text, table == std::string("qscatcol") ? "qscattbl" : "qscatcol");
            // first_arg still holds the same column; only the table has changed. Columns of
            // qscatcol are tried in qscattbl and the columns of the other four tables in qscatcol,
            // so the pair is wrong in each case.
            ora_is_catalog_column(ctx_);
            EXPECT_EQ(+ctx_->result, 0u) << column << " outside " << table;
        }
    }
    EXPECT_EQ(pairs, 57u);
    // Near misses in the style of the real names. qsf_type and qsv_type appear in the select lists
    // of the style reads, yet the answer for them is 0, whereas qse_type is among the 57 pairs
    // above.
    for (const auto& [table, column] : std::vector<std::pair<const char*, const char*>>{
             {"qscatcol", "qsc_tid"}, {"qscatcol", "qsc_cid"}, {"qscatfmt", "qsf_type"}, {"qscatvld", "qsv_type"}}) {
        qshost::set_text(ctx_, &ctx_->text, table);
        ctx_->first_arg = u32_from_ptr(column);
        ora_is_catalog_column(ctx_);
        EXPECT_EQ(+ctx_->result, 0u) << column << " is not part of the repository";
    }
}

TEST_F(OraRepositoryTest, CatalogColumnMatching) {
    struct Case {
        const char* column;
        const char* table;
        const char* owner;
        uint32_t answer;
    };
    // The rows differ from the first one in one respect at a time: the case of each name, another
    // owner, then each of the three names missing. A missing name is answered with 0.
    const Case cases[] = {
        {"qsc_labl", "qscatcol", "system", 1},
        {"QSC_LABL", "qscatcol", "system", 1},  // the column ignores case
        {"qsc_labl", "QSCATCOL", "system", 0},  // the table does not
        {"qsc_labl", "qscatcol", "SYSTEM", 0},  // nor the owner
        {"qsc_labl", "qscatcol", "sys", 0},
        {"qsc_labl", "qscatcol", nullptr, 0},
        {nullptr, "qscatcol", "system", 0},
        {"qsc_labl", nullptr, "system", 0},
        {"ename", "emp", "system", 0},
    };
    for (const Case& c : cases) {
        qshost::set_text(ctx_, &ctx_->owner, c.owner);
        qshost::set_text(ctx_, &ctx_->text, c.table);
        ctx_->first_arg = u32_from_ptr(c.column);
        // A value that is neither answer, so that a call which left result alone would fail the
        // check for 0 as well as the one for 1.
        ctx_->result = 7;
        ora_is_catalog_column(ctx_);
        EXPECT_EQ(+ctx_->result, c.answer) << text_of(c.column) << " " << text_of(c.table) << " " << text_of(c.owner);
    }
}

TEST_F(OraRepositoryTest, CatalogTableAnswers) {
    struct Case {
        const char* table;
        const char* owner;
        uint32_t answer;
    };
    // Here both names ignore case, unlike in the column question. SYS owns nothing but catalog
    // tables, so the answer is 1 even without a table name; for SYSTEM the table must be one of
    // the five, and the bare prefix qscat is not enough. The table travels in first_arg, not in
    // text.
    const Case cases[] = {
        {"emp", "sys", 1},          {"ANYTHING", "SyS", 1},      {nullptr, "SYS", 1},
        {"qscattbl", "SYSTEM", 1},  {"QSCATCOL", "system", 1},   {"qscatfmt", "System", 1},
        {"qscatvld", "SYSTEM", 1},  {"QsCatEdt", "SYSTEM", 1},   {"emp", "SYSTEM", 0},
        {nullptr, "SYSTEM", 0},     {"qscattbl", "scott", 0},    {"qscattbl", nullptr, 0},
        {"qscat", "SYSTEM", 0},
    };
    open();
    for (const Case& c : cases) {
        qshost::set_text(ctx_, &ctx_->owner, c.owner);
        ctx_->first_arg = u32_from_ptr(c.table);
        ctx_->result = 7;
        ora_is_catalog_table(ctx_);
        EXPECT_EQ(+ctx_->result, c.answer) << text_of(c.table) << " " << text_of(c.owner);
    }
    // The connection is open, yet nothing was sent: the answer comes from the names alone.
    EXPECT_TRUE(server_.statements().empty());
}

// ---- codes 89, 90, 215 --------------------------------------------------

TEST_F(OraRepositoryTest, DisplayFormatsArriveAsEntries) {
    open();
    // The blanks at the end of the first row's texts must be gone from the entry. The counter
    // 100000 does not fit in 16 bits and would arrive as 34464 if it were cut to them.
    server_.add_rule(sim::query_rule(kFormatsQuery, style_columns(4),
                                     {{T("#,##0   "), T("#,##0  "), N(81), N(100000)},
                                      {T("m/d/yy"), T("m/d/yy"), N(82), kNull}}));
    const int before = live();
    ora_read_catalog_list(ctx_, ORA_CATALOG_DISPLAY_FORMATS);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(server_.statements(), std::vector<std::string>{kFormatsQuery});
    EXPECT_FALSE(traced(kFormatsQuery)) << "the list reads are not reported to the host";

    // The context carries addresses as 32-bit numbers. A zero result stands for no table at all,
    // so the conversion is checked before the table is walked.
    auto* table = ptr_from_u32<KeyTable>(ctx_->result);
    ASSERT_NE(table, nullptr);
    const std::vector<CatalogStyleEntry> all = entries(table);
    ASSERT_EQ(all.size(), 2u);
    const CatalogStyleEntry& money = all[0];
    EXPECT_STREQ(money.name, "#,##0");
    EXPECT_STREQ(money.text, "#,##0");
    EXPECT_EQ(money.type, 81);
    EXPECT_EQ(+money.counter, 100000) << "counters arrive as 4-byte integers";
    EXPECT_EQ(+money.flag, 0);
    EXPECT_EQ(money.sequence, 0);
    EXPECT_EQ(money.extra, nullptr);
    for (uint8_t b : money.reserved) EXPECT_EQ(b, 0);
    // Compares the two addresses, not the texts, which are equal. The host frees both, so one
    // block shared by name and text would be freed twice.
    EXPECT_NE(money.name, money.text) << "separate pool copies";
    EXPECT_EQ(+all[1].counter, 0) << "a NULL counter stays zero";
    EXPECT_EQ(all[1].type, 82);

    // The table is keyed by the style's name, so the host can ask for a format without walking the
    // list.
    auto* found = static_cast<CatalogStyleEntry*>(host_keytable_find(table, "m/d/yy"));
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->text, "m/d/yy");
    free_style_table(table);
    EXPECT_EQ(live(), before);
}

TEST_F(OraRepositoryTest, ValidationRulesKeepTheirMessage) {
    open();
    // The fifth column is the message and lands in extra. Blanks at its end are cut, as they are
    // for the rule's text, and a NULL message gives a null pointer rather than an empty text.
    server_.add_rule(sim::query_rule(kRulesQuery, style_columns(5),
                                     {{T("positive"), T("gettext() > 0 "), N(1), N(3), T("Must be positive  ")},
                                      {T("any"), T("true"), N(2), N(0), kNull}}));
    ora_read_catalog_list(ctx_, ORA_CATALOG_VALIDATION_RULES);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(server_.statements(), std::vector<std::string>{kRulesQuery});
    auto* table = ptr_from_u32<KeyTable>(ctx_->result);
    ASSERT_NE(table, nullptr);
    const std::vector<CatalogStyleEntry> all = entries(table);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_STREQ(all[0].text, "gettext() > 0");
    EXPECT_EQ(all[0].type, 1);
    EXPECT_EQ(+all[0].counter, 3);
    EXPECT_STREQ(all[0].extra, "Must be positive");
    EXPECT_EQ(all[1].extra, nullptr);
    free_style_table(table);
}

TEST_F(OraRepositoryTest, EditStyleRowsFollowTheSelectOrder) {
    open("Block=2");  // two rows per fetch: three fetches for five rows
    // The server answers in the ORDER BY order: by name, then sequence.
    server_.add_rule(sim::query_rule(kEditStylesQuery, style_columns(7),
                                     {{T("###-##-####"), T("###-##-####"), N(90), N(1), T("00"), N(1), N(32)},
                                      {T("yesno"), T("Yes\tY/"), N(86), N(4), kNull, N(1), N(0)},
                                      {T("yesno"), T("No\tN/"), N(86), N(4), kNull, N(2), N(70000)},
                                      {T("yesno"), T("Maybe\tM/"), N(86), N(5), kNull, N(3), N(0)},
                                      {T("zip"), T("#####"), N(90), N(1), T("10 "), N(1), N(32)}}));
    const int before = live();
    ora_read_catalog_list(ctx_, ORA_CATALOG_EDIT_STYLES);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(server_.statements(), std::vector<std::string>{kEditStylesQuery});
    // Five rows in blocks of two arrive as 2 + 2 + 1. The short third block ends the read, so no
    // fourth fetch is made.
    EXPECT_EQ(count_calls("ofen"), 3);
    auto* table = ptr_from_u32<KeyTable>(ctx_->result);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(entries(table).size(), 5u);

    // The select asks for QSE_WORK before QSE_SEQN and QSE_FLAG, so the fifth cell becomes extra,
    // the sixth sequence and the seventh flag.
    const CatalogStyleEntry ssn = entries(table)[0];
    EXPECT_EQ(ssn.type, 90);
    EXPECT_EQ(+ssn.counter, 1);
    EXPECT_EQ(ssn.sequence, 1);
    EXPECT_EQ(+ssn.flag, 32);
    EXPECT_STREQ(ssn.extra, "00");

    std::vector<int> sequences;
    // Find yields the first entry of the name and find_next those that follow with the same name.
    // The entries have to come back in the order in which the rows were fetched, because the host
    // puts the parts of a style together by sequence.
    for (auto* e = static_cast<CatalogStyleEntry*>(host_keytable_find(table, "yesno")); e;
         e = static_cast<CatalogStyleEntry*>(host_keytable_find_next(table, "yesno")))
        sequences.push_back(e->sequence);
    EXPECT_EQ(sequences, (std::vector<int>{1, 2, 3}));
    // A new find starts the walk over at the first yesno entry, so that the find_next after it
    // gives the second one. Its flag, 70000, shows that the flag too is wider than 16 bits.
    auto* second = static_cast<CatalogStyleEntry*>(host_keytable_find(table, "yesno"));
    second = static_cast<CatalogStyleEntry*>(host_keytable_find_next(table, "yesno"));
    EXPECT_STREQ(second->text, "No\tN/");
    EXPECT_EQ(+second->flag, 70000);
    EXPECT_STREQ(entries(table)[4].extra, "10");
    free_style_table(table);
    EXPECT_EQ(live(), before);
}

TEST_F(OraRepositoryTest, ListStatementsWithOwnerAndCase) {
    struct Case {
        const char* dbparm;
        int kind;
        const char* sql;
    };
    // The owner of the repository is written in capitals in all of these cases, even when
    // MixedCase=1 and the parameter says Repo. MixedCase changes the names of the tables and
    // columns to lower case. The parameter name itself is accepted in either case.
    const Case cases[] = {
        {"qscatalogowner=repo", ORA_CATALOG_DISPLAY_FORMATS,
         "SELECT QSF_NAME,QSF_FRMT,QSF_TYPE,QSF_CNTR FROM REPO.QSCATFMT"},
        {"MixedCase=1", ORA_CATALOG_DISPLAY_FORMATS, "SELECT qsf_name,qsf_frmt,qsf_type,qsf_cntr FROM SYSTEM.qscatfmt"},
        {"MixedCase=1,QSCatalogOwner=Repo", ORA_CATALOG_VALIDATION_RULES,
         "SELECT qsv_name,qsv_vald,qsv_type,qsv_cntr,qsv_msg FROM REPO.qscatvld"},
        {"MixedCase=1", ORA_CATALOG_EDIT_STYLES,
         "SELECT qse_name,qse_edit,qse_type,qse_cntr,qse_work,qse_seqn,qse_flag FROM SYSTEM.qscatedt ORDER BY "
         "qse_name,qse_seqn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // The parameters are read at login, so each case gets a context of its own instead of
        // ctx_.
        DriverContext* ctx = qshost::new_context(QS_ORACLE_ROUT);
        login(ctx, c.dbparm);
        ASSERT_EQ(+ctx->return_code, 0) << ctx->message;
        send_to(ctx, CMD_OPEN_DATABASE);
        ASSERT_EQ(+ctx->return_code, 0) << ctx->message;
        server_.clear_journal();
        server_.add_rule(sim::query_rule(c.sql, style_columns(c.kind == ORA_CATALOG_DISPLAY_FORMATS ? 4 : 7), {}));
        ora_read_catalog_list(ctx, c.kind);
        EXPECT_EQ(+ctx->return_code, 0) << ctx->message;
        EXPECT_EQ(server_.statements(), std::vector<std::string>{c.sql});
        // An empty library is an empty table, not NULL.
        auto* table = ptr_from_u32<KeyTable>(ctx->result);
        ASSERT_NE(table, nullptr);
        host_keytable_rewind(table);
        EXPECT_EQ(host_keytable_next(table), nullptr);
        host_keytable_destroy(table);
        // The leak count follows the disconnect, when the connection's own blocks have been
        // returned as well, and precedes free_context(), which ends the context being asked.
        send_to(ctx, CMD_DISCONNECT);
        EXPECT_EQ(leaked_blocks(ctx), 0);
        qshost::free_context(ctx);
    }
}

TEST_F(OraRepositoryTest, MissingLibraryReportsOraclesError) {
    open();
    // The rule matches the complete statement, so the error comes from this read and not from one
    // of the connection's own statements.
    server_.add_rule(error_rule(kFormatsQuery, 942, "ORA-00942: table or view does not exist"));
    const int before = live();
    ora_read_catalog_list(ctx_, ORA_CATALOG_DISPLAY_FORMATS);
    EXPECT_EQ(+ctx_->return_code, 942);
    EXPECT_STREQ(ctx_->message, "ORA-00942: table or view does not exist");
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(live(), before);
}

TEST_F(OraRepositoryTest, FetchErrorDropsTheRowsReadSoFar) {
    open("Block=1");
    sim::Rule rule = sim::query_rule(kRulesQuery, style_columns(5),
                                     {{T("a"), T("x"), N(1), N(1), T("m")}, {T("b"), T("y"), N(1), N(1), T("m")}});
    // With Block=1 the first row arrives in a fetch of its own and the error strikes at the
    // second. By then the driver already holds an entry for the rule a, which is the one that must
    // not be left behind.
    rule.reply.results[0].fetch_error_after = 1;
    rule.reply.results[0].fetch_error = sim::Error{1013, "ORA-01013: user requested cancel of current operation"};
    server_.add_rule(rule);
    const int before = live();
    ora_read_catalog_list(ctx_, ORA_CATALOG_VALIDATION_RULES);
    EXPECT_EQ(+ctx_->return_code, 1013);
    EXPECT_STREQ(ctx_->message, "ORA-01013: user requested cancel of current operation");
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(live(), before) << "the entries read before the error are released";
}

TEST_F(OraRepositoryTest, ListReadSurvivesEveryAllocationFailure) {
    open();
    server_.add_rule(sim::query_rule(kRulesQuery, style_columns(5),
                                     {{T("a"), T("x"), N(1), N(1), T("m")}, {T("b"), T("y"), N(1), N(1), kNull}}));
    // Fails the first allocation, then the second, and so on, until a run needs fewer than n
    // allocations and succeeds. Each failing run must report the shortage, return no table and
    // leave the pool as it found it; the next run then uses the same connection, which shows that
    // it is still usable.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        // Ends the loop if the read never succeeds; without it a lasting failure would run
        // forever.
        ASSERT_LT(n, 100);
        const int before = live();
        qshost::fail_allocation(n);
        ora_read_catalog_list(ctx_, ORA_CATALOG_VALIDATION_RULES);
        if (ctx_->return_code == 0) {
            // Disarms the failure that was not reached, so that it cannot strike in a later
            // allocation. The result is then checked for both rows: a run that lost one through a
            // swallowed failure would also have returned 0.
            qshost::fail_allocation(0);
            ASSERT_NE(+ctx_->result, 0u);
            EXPECT_EQ(entries(ptr_from_u32<KeyTable>(ctx_->result)).size(), 2u);
            free_style_table(ptr_from_u32<KeyTable>(ctx_->result));
            EXPECT_EQ(live(), before);
            break;
        }
        EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
        EXPECT_STREQ(ctx_->message, "Not Enough memory");
        EXPECT_EQ(+ctx_->result, 0u);
        EXPECT_EQ(live(), before);
    }
}

// ---- table attributes ---------------------------------------------------

class OraTableAttributesTest : public OraRepositoryTest {
protected:
    // The record starts as zeros, so that the null pointers in owner and comment tell TearDown()
    // what was filled and what was not.
    void SetUp() override {
        OraRepositoryTest::SetUp();
        std::memset(&entry_, 0, sizeof entry_);
    }
    // Owner is the test's own copy and comment the one the driver made; both come from the
    // context's pool and are returned before the base class takes down its part.
    void TearDown() override {
        if (entry_.owner) host_mem_free(ctx_->pool, entry_.owner);
        if (entry_.comment) host_mem_free(ctx_->pool, entry_.comment);
        OraRepositoryTest::TearDown();
    }
    // To be called once per test: a second call would overwrite the pointer to the first owner's
    // copy. The table name is copied without a length check.
    void name(const char* table, const char* owner) {
        std::strcpy(entry_.name, table);
        entry_.owner = host_mem_strdup(ctx_->pool, owner, 0);
    }
    TableEntry entry_;
};

TEST_F(OraTableAttributesTest, FontsAndCommentFromTheRow) {
    open();
    name("sales.emp", "sales");
    // The record's name is sales.emp, but the condition uses EMP, the part after the dot, and
    // takes the owner from the owner field. Both are folded to capitals because MixedCase is not
    // set.
    const std::string sql = std::string(kTableQueryHead) + "QST_OWNR = 'SALES' AND QST_TNAM = 'EMP'";
    server_.add_rule(sim::query_rule(sql, table_columns(),
                                     {{N(-12), N(700), T("Y"), T("N"), N(0), N(34), T("Arial"),          // data
                                       N(-10), N(400), T("N"), T("Y"), N(255), N(18), T("Courier New"),  // heading
                                       kNull, kNull, kNull, kNull, kNull, kNull, kNull,                  // label
                                       T("Staff of the sales office   ")}}));
    // Values placed beforehand in the one font whose seven cells are all NULL. If the driver
    // cleared the font or wrote zeros for NULL, the checks of height 9, italic 1 and System below
    // would fail.
    entry_.label_font.height = 9;
    entry_.label_font.italic = 1;
    std::strcpy(entry_.label_font.face, "System");
    ora_table_attributes(ctx_, &entry_);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(server_.statements(), std::vector<std::string>{sql});
    EXPECT_TRUE(traced(sql)) << "attribute reads are reported like every catalog query";

    // Copies of the three fonts, so that the checks can refer to plain local fields. Y arrives as
    // 1 and N as 0; the height is signed, and the character set keeps 255.
    const FontAttributes data = entry_.data_font, heading = entry_.heading_font, label = entry_.label_font;
    EXPECT_EQ(data.height, -12);
    EXPECT_EQ(data.weight, 700);
    EXPECT_EQ(data.italic, 1);
    EXPECT_EQ(data.underline, 0);
    EXPECT_EQ(data.char_set, 0);
    EXPECT_EQ(data.pitch_family, 34);
    EXPECT_STREQ(data.face, "Arial");
    EXPECT_EQ(heading.height, -10);
    EXPECT_EQ(heading.italic, 0);
    EXPECT_EQ(heading.underline, 1);
    EXPECT_EQ(heading.char_set, 255);
    EXPECT_EQ(heading.pitch_family, 18);
    EXPECT_STREQ(heading.face, "Courier New");
    // NULL values leave what was there.
    EXPECT_EQ(label.height, 9);
    EXPECT_EQ(label.italic, 1);
    EXPECT_STREQ(label.face, "System");
    EXPECT_STREQ(entry_.comment, "Staff of the sales office");
}

TEST_F(OraTableAttributesTest, StatementTexts) {
    struct Case {
        const char* dbparm;
        const char* table;
        const char* owner;
        std::string sql;
    };
    // A quote in a name is doubled, so o'hara becomes O''HARA inside the literal. The table name
    // begins after the last dot: a.b.it's gives IT''S. An empty owner still produces its
    // condition, with an empty literal. With MixedCase=1 the names keep their case, and the
    // repository's owner alone is folded.
    const Case cases[] = {
        {"", "emp", "scott", std::string(kTableQueryHead) + "QST_OWNR = 'SCOTT' AND QST_TNAM = 'EMP'"},
        {"", "o'hara", "d'arcy", std::string(kTableQueryHead) + "QST_OWNR = 'D''ARCY' AND QST_TNAM = 'O''HARA'"},
        {"", "a.b.it's", "", std::string(kTableQueryHead) + "QST_OWNR = '' AND QST_TNAM = 'IT''S'"},
        {"MixedCase=1,qscatalogowner=Repo", "Sales.Emp", "Sales",
         "SELECT qsd_fhgt,qsd_fwgt,qsd_fitl,qsd_funl,qsd_fchr,qsd_fptc,qsd_ffce,qsh_fhgt,qsh_fwgt,qsh_fitl,qsh_funl,"
         "qsh_fchr,qsh_fptc,qsh_ffce,qsl_fhgt,qsl_fwgt,qsl_fitl,qsl_funl,qsl_fchr,qsl_fptc,qsl_ffce,qst_cmnt  FROM "
         "REPO.qscattbl   WHERE qst_ownr = 'Sales' AND qst_tnam = 'Emp'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        DriverContext* ctx = qshost::new_context(QS_ORACLE_ROUT);
        login(ctx, c.dbparm);
        ASSERT_EQ(+ctx->return_code, 0) << ctx->message;
        send_to(ctx, CMD_OPEN_DATABASE);
        ASSERT_EQ(+ctx->return_code, 0) << ctx->message;
        server_.clear_journal();
        // The statement succeeds without rows, which is no error: a table nobody has described
        // simply keeps its record unchanged.
        server_.add_rule(sim::query_rule(c.sql, table_columns(), {}));
        TableEntry entry{};
        std::strcpy(entry.name, c.table);
        entry.owner = host_mem_strdup(ctx->pool, c.owner, 0);
        ora_table_attributes(ctx, &entry);
        EXPECT_EQ(+ctx->return_code, 0) << ctx->message;
        EXPECT_EQ(server_.statements(), std::vector<std::string>{c.sql});
        EXPECT_EQ(+entry.comment, nullptr) << "no row: the entry stays as it was";
        host_mem_free(ctx->pool, entry.owner);
        send_to(ctx, CMD_DISCONNECT);
        EXPECT_EQ(leaked_blocks(ctx), 0);
        qshost::free_context(ctx);
    }
}

TEST_F(OraTableAttributesTest, DictionaryErrorReachesTheHost) {
    open();
    name("emp", "scott");
    server_.add_rule(error_rule(std::string(kTableQueryHead) + "QST_OWNR = 'SCOTT' AND QST_TNAM = 'EMP'", 942,
                                "ORA-00942: table or view does not exist"));
    // Taken after name(), so the copy of the owner is in both counts and the comparison covers the
    // read alone.
    const int before = live();
    ora_table_attributes(ctx_, &entry_);
    EXPECT_EQ(+ctx_->return_code, 942);
    EXPECT_STREQ(ctx_->message, "ORA-00942: table or view does not exist");
    EXPECT_EQ(live(), before);
}

// ---- column attributes --------------------------------------------------

class OraColumnAttributesTest : public OraRepositoryTest {
protected:
    // Returns whatever the reads hung on the entries, which is why the tests below need not free
    // the texts themselves.
    void TearDown() override {
        for (ColumnEntry& c : columns_) free_column_texts(c);
        OraRepositoryTest::TearDown();
    }
    // The targets for add_key(). They start as zeros: a null text means the read brought nothing,
    // and an empty table_name means that no row reached the entry.
    ColumnEntry columns_[4] = {};
};

TEST_F(OraColumnAttributesTest, RowsReachTheirColumnEntries) {
    open();
    qshost::set_text(ctx_, &ctx_->owner, "scott");
    const std::string sql = std::string(kColumnQueryHead) + "QSC_TNAM = 'EMP' AND QSC_OWNR  = 'SCOTT' ";
    // The first row fills every attribute, the second mostly NULLs. The names carry variations
    // that must not prevent a match: blanks after EMP, and an owner in small letters. The third
    // row names a column without a key in the lookup and is passed over without an error.
    server_.add_rule(sim::query_rule(
        sql, column_columns(),
        {{T("ENAME"), T("EMP  "), T("SCOTT"), T("Name:  "), N(1), T("Employee "), N(2), N(3), T("[General]"), N(4),
          N(5), N(6), T("   "), T("Y"), T("  x  "), T("caps"), T("Who it is  ")},
         {T("ID"), T("EMP"), T("scott"), kNull, N(-1), kNull, kNull, kNull, kNull, kNull, kNull, kNull, T("positive"),
          T("N"), kNull, kNull, kNull},
         key_only_row("UNKNOWN", "EMP", "SCOTT")}));
    // The two decoys go in before the real keys, so a search that stopped at the first ID would
    // write into the DEPT column. The row has to agree with the key in table and owner as well.
    KeyTable* lookup = new_lookup();
    add_key(lookup, "ID", "DEPT", "SCOTT", &columns_[2]);  // same column name in another table
    add_key(lookup, "ID", "emp", "OTHER", &columns_[3]);   // ... and in another owner's table
    add_key(lookup, "ENAME", "EMP", "SCOTT", &columns_[0]);
    add_key(lookup, "ID", "EMP", "SCOTT", &columns_[1]);
    const int before = live();
    ora_column_attributes_query(ctx_, "scott.emp", lookup, nullptr);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(server_.statements(), std::vector<std::string>{sql});

    const ColumnEntry& ename = columns_[0];
    EXPECT_STREQ(ename.table_name, "EMP");
    EXPECT_STREQ(ename.label, "Name:");
    EXPECT_EQ(ename.label_position, 1);
    EXPECT_STREQ(ename.heading, "Employee");
    EXPECT_EQ(ename.heading_position, 2);
    EXPECT_EQ(ename.justify, 3);
    EXPECT_STREQ(ename.mask, "[General]");
    EXPECT_EQ(ename.case_, 4);
    EXPECT_EQ(ename.height, 5);
    EXPECT_EQ(ename.width, 6);
    EXPECT_EQ(+ename.pattern, nullptr) << "a blank rule name is no rule";
    EXPECT_EQ(ename.bitmap, 1);
    // The initial value keeps its blanks at both ends, since they can be part of the value, while
    // label, heading and comment lose those at the end.
    EXPECT_STREQ(ename.initial, "  x  ");
    EXPECT_STREQ(ename.edit_style, "caps");
    EXPECT_STREQ(ename.comment, "Who it is");

    const ColumnEntry& id = columns_[1];
    EXPECT_STREQ(id.table_name, "EMP");
    EXPECT_EQ(+id.label, nullptr);
    EXPECT_EQ(+id.label_position, -1);
    EXPECT_STREQ(id.pattern, "positive");
    EXPECT_EQ(+id.bitmap, 0);
    EXPECT_EQ(columns_[2].table_name[0], '\0') << "the DEPT column got nothing";
    EXPECT_EQ(columns_[3].table_name[0], '\0') << "nor OTHER's";
    // 7 texts went into the entries; the 4 keys and their table are gone.
    EXPECT_EQ(live(), before + 7 - 4 - 1);
}

TEST_F(OraColumnAttributesTest, StatementTexts) {
    struct Case {
        const char* dbparm;
        const char* table;
        const char* owner;
        const char* column;  // nullptr: the whole table
        std::string sql;
    };
    // Names are folded and quotes doubled as in the table read. A missing owner is sent as an
    // empty literal rather than left out. The condition on QSC_CNAM appears when a column is given
    // and is dropped when the whole table is read.
    const Case cases[] = {
        {"", "emp", "scott", "ename",
         std::string(kColumnQueryHead) + "QSC_TNAM = 'EMP' AND QSC_OWNR  = 'SCOTT' AND QSC_CNAM = 'ENAME' "},
        {"", "x.o'hara", "d'arcy", "it's",
         std::string(kColumnQueryHead) + "QSC_TNAM = 'O''HARA' AND QSC_OWNR  = 'D''ARCY' AND QSC_CNAM = 'IT''S' "},
        {"", "emp", nullptr, nullptr, std::string(kColumnQueryHead) + "QSC_TNAM = 'EMP' AND QSC_OWNR  = '' "},
        {"MixedCase=1", "Emp", "Scott", "EName",
         "SELECT qsc_cnam,qsc_tnam,qsc_ownr,qsc_labl,qsc_lpos,qsc_hdr,qsc_hpos,qsc_jtfy,qsc_mask,qsc_case,qsc_hght,"
         "qsc_wdth,qsc_ptrn,qsc_bmap,qsc_init,qsc_edit,qsc_cmnt FROM SYSTEM.qscatcol WHERE qsc_tnam = 'Emp' AND "
         "qsc_ownr  = 'Scott' AND qsc_cnam = 'EName' "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        DriverContext* ctx = qshost::new_context(QS_ORACLE_ROUT);
        login(ctx, c.dbparm);
        ASSERT_EQ(+ctx->return_code, 0) << ctx->message;
        send_to(ctx, CMD_OPEN_DATABASE);
        ASSERT_EQ(+ctx->return_code, 0) << ctx->message;
        server_.clear_journal();
        server_.add_rule(sim::query_rule(c.sql, column_columns(), {}));
        qshost::set_text(ctx, &ctx->owner, c.owner);
        const char* column = c.column;
        // The column is passed as the address of a pointer to its name, and a null address asks
        // for all columns of the table. No lookup is given here, which is allowed: there are no
        // rows to place.
        ora_column_attributes_query(ctx, c.table, nullptr, c.column ? &column : nullptr);
        EXPECT_EQ(+ctx->return_code, 0) << ctx->message;
        EXPECT_EQ(server_.statements(), std::vector<std::string>{c.sql});
        // Clears the owner this test set itself, so that it is not counted as a block the driver
        // left behind.
        qshost::set_text(ctx, &ctx->owner, nullptr);
        send_to(ctx, CMD_DISCONNECT);
        EXPECT_EQ(leaked_blocks(ctx), 0);
        qshost::free_context(ctx);
    }
}

TEST_F(OraColumnAttributesTest, EmptyTableNameInAKeyMatchesAnyTable) {
    open();
    qshost::set_text(ctx_, &ctx_->owner, "scott");
    const std::string sql = std::string(kColumnQueryHead) + "QSC_TNAM = 'EMP' AND QSC_OWNR  = 'SCOTT' AND QSC_CNAM = 'ID' ";
    sim::Row row = key_only_row("ID", "EMP", "SCOTT");
    // Cell 4 is QSC_LPOS; a visible value is needed to prove that the row reached the entry.
    row[4] = N(7);
    server_.add_rule(sim::query_rule(sql, column_columns(), {row}));
    KeyTable* lookup = new_lookup();
    // The owner is left empty too, so the column name is what ties the row to the entry. The
    // entry's table_name is then filled from the row, not from the key.
    add_key(lookup, "ID", "", "", &columns_[0]);
    const char* column = "id";
    ora_column_attributes_query(ctx_, "emp", lookup, &column);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(columns_[0].label_position, 7);
    EXPECT_STREQ(columns_[0].table_name, "EMP");
}

TEST_F(OraColumnAttributesTest, FailureLeavesTheLookupToTheCaller) {
    open();
    qshost::set_text(ctx_, &ctx_->owner, "scott");
    server_.add_rule(error_rule(std::string(kColumnQueryHead) + "QSC_TNAM = 'EMP' AND QSC_OWNR  = 'SCOTT' ", 942,
                                "ORA-00942: table or view does not exist"));
    // Ownership of the lookup depends on the outcome: a successful read frees the keys and the
    // table, a failed one leaves both as they were. The caller must look at return_code before it
    // touches the lookup again, and free it in the failure case, as this test does.
    KeyTable* lookup = new_lookup();
    add_key(lookup, "ID", "EMP", "SCOTT", &columns_[0]);
    const int before = live();
    ora_column_attributes_query(ctx_, "emp", lookup, nullptr);
    EXPECT_EQ(+ctx_->return_code, 942);
    EXPECT_STREQ(ctx_->message, "ORA-00942: table or view does not exist");
    EXPECT_EQ(live(), before);
    ASSERT_NE(host_keytable_find(lookup, "ID"), nullptr) << "the lookup table is still usable";
    free_lookup(lookup);
}

// ---- code 110 -----------------------------------------------------------

class OraColumnAttributesListTest : public OraColumnAttributesTest {
protected:
    // The size of a list item as the driver reads it: the table name starts at 0 and the owner at
    // 258, which leaves 387 - 258 = 129 bytes for the owner.
    static constexpr size_t kItemSize = 387;
    // Clearing the item first supplies the terminating zeros, as memcpy copies the characters
    // alone. A table name may therefore have at most 257 characters and an owner 128; the longest
    // used below are 200 and 100.
    HostList* tables(const std::vector<std::pair<std::string, std::string>>& names) {
        HostList* list = host_list_create(ctx_->pool, 0);
        for (const auto& [table, owner] : names) {
            char* item = static_cast<char*>(host_mem_alloc(ctx_->pool, kItemSize, 0));
            std::memset(item, 0, kItemSize);
            std::memcpy(item, table.data(), table.size());
            std::memcpy(item + 258, owner.data(), owner.size());
            host_list_append(list, item);
        }
        return list;
    }
    // The items stay with the host whatever the read returns. The walk goes on from the list's own
    // position, not from the item, so an item can be freed before the next one is asked for.
    void free_tables(HostList* list) {
        for (void* item = host_list_first(list); item; item = host_list_next(list)) host_mem_free(ctx_->pool, item);
        host_list_destroy(list);
    }
    // The display formats as the host would hold them after reading the library, keyed by the text
    // that each entry's first pointer leads to, its name. The entries are members of the fixture
    // and their texts are literals, so this table is destroyed on its own and must not go to
    // free_style_table().
    KeyTable* formats() {
        KeyTable* table = host_keytable_create(0x103, drv_key_first_pointer, 1, 0, ctx_->pool, 0);
        formats_[0].name = const_cast<char*>("money");
        formats_[0].text = const_cast<char*>("$#,##0.00");
        formats_[1].name = const_cast<char*>("whole");
        formats_[1].text = const_cast<char*>("0");
        for (CatalogStyleEntry& e : formats_) host_keytable_insert(table, &e);
        return table;
    }
    CatalogStyleEntry formats_[2] = {};
};

TEST_F(OraColumnAttributesListTest, OneSelectForAllTablesWithFormatTexts) {
    open();
    ctx_->lookup_table = formats();
    // The second owner is written Scott to show that the owner is folded for each item and not
    // just for the first.
    HostList* list = tables({{"emp", "scott"}, {"dept", "Scott"}});
    const std::string sql = std::string(kColumnQueryHead) +
                            " (QSC_TNAM  = 'EMP' AND QSC_OWNR = 'SCOTT') OR  (QSC_TNAM  = 'DEPT' AND QSC_OWNR = 'SCOTT')";
    // Cell 8 is the mask. In this read it holds the name of a display format, which the driver
    // looks up in ctx_->lookup_table and replaces by the format's text; a name that is not found
    // leaves the mask NULL.
    sim::Row sal = key_only_row("SAL", "EMP", "SCOTT");
    sal[8] = T("money");
    sim::Row deptno = key_only_row("DEPTNO", "DEPT", "SCOTT");
    deptno[8] = T("no such format");
    server_.add_rule(sim::query_rule(sql, column_columns(), {sal, deptno}));
    KeyTable* lookup = new_lookup();
    add_key(lookup, "SAL", "EMP", "SCOTT", &columns_[0]);
    add_key(lookup, "DEPTNO", "DEPT", "SCOTT", &columns_[1]);
    ctx_->first_arg = u32_from_ptr(list);
    // For this command text carries the address of the lookup table, not a string. It is reset
    // right after the call, because the table has been freed by then and nothing may take the old
    // address for a text.
    ctx_->text = reinterpret_cast<char*>(lookup);
    const int before = live();

    ora_catalog_column_attributes(ctx_);
    ctx_->text = nullptr;
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(server_.statements(), std::vector<std::string>{sql});
    EXPECT_STREQ(columns_[0].mask, "$#,##0.00") << "the format's text, not its name";
    EXPECT_EQ(+columns_[1].mask, nullptr);
    // One text gained, two keys and one table given back: the count drops by 2 in all.
    EXPECT_EQ(live(), before + 1 - 2 - 1) << "one mask copy kept; the keys and their table freed";
    // The host's items were folded in place.
    EXPECT_STREQ(static_cast<char*>(host_list_first(list)), "EMP");
    EXPECT_STREQ(static_cast<char*>(host_list_next(list)) + 258, "SCOTT");
    free_tables(list);
    host_keytable_destroy(ctx_->lookup_table);
    ctx_->lookup_table = nullptr;
}

TEST_F(OraColumnAttributesListTest, LongQuotedNamesNeverOverflowTheText) {
    open("MixedCase=1");
    // Each item needs more than the 308 bytes that the text keeps free.
    const std::string table(200, '\''), owner(100, '\'');
    // Doubling the quotes makes 400 and 200 characters of the two names. With the 35 characters
    // around them an item takes 635, so the twelve items and the eleven joins of 4 characters come
    // to 12 * 635 + 44 = 7664 characters after WHERE. The statement has to grow several times on
    // the way.
    std::vector<std::pair<std::string, std::string>> names(12, {table, owner});
    HostList* list = tables(names);
    std::string sql =
        "SELECT qsc_cnam,qsc_tnam,qsc_ownr,qsc_labl,qsc_lpos,qsc_hdr,qsc_hpos,qsc_jtfy,qsc_mask,qsc_case,qsc_hght,"
        "qsc_wdth,qsc_ptrn,qsc_bmap,qsc_init,qsc_edit,qsc_cmnt FROM SYSTEM.qscatcol WHERE ";
    for (size_t i = 0; i < names.size(); ++i)
        sql += std::string(i ? " OR " : "") + " (qsc_tnam  = '" + std::string(400, '\'') + "' AND qsc_ownr = '" +
               std::string(200, '\'') + "')";
    server_.add_rule(sim::query_rule(sql, column_columns(), {}));
    ctx_->first_arg = u32_from_ptr(list);
    ctx_->text = nullptr;
    const int before = live();
    ora_catalog_column_attributes(ctx_);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // Stops the test before the next line reads the first statement of an empty journal.
    ASSERT_EQ(server_.statements().size(), 1u);
    EXPECT_EQ(server_.statements()[0], sql);
    EXPECT_EQ(live(), before);
    free_tables(list);
}

TEST_F(OraColumnAttributesListTest, EmptyListSendsTheBareWhere) {
    open();
    const std::string sql = kColumnQueryHead;
    // Without items there is no condition to append, and the statement ends after WHERE. The
    // driver does not catch this itself: it sends the text, and the host gets the server's own
    // error.
    server_.add_rule(error_rule(sql, 936, "ORA-00936: missing expression"));
    HostList* list = tables({});
    KeyTable* lookup = new_lookup();
    ctx_->first_arg = u32_from_ptr(list);
    ctx_->text = reinterpret_cast<char*>(lookup);
    const int before = live();
    ora_catalog_column_attributes(ctx_);
    ctx_->text = nullptr;
    EXPECT_EQ(+ctx_->return_code, 936);
    EXPECT_STREQ(ctx_->message, "ORA-00936: missing expression");
    EXPECT_EQ(server_.statements(), std::vector<std::string>{sql});
    EXPECT_EQ(live(), before) << "the lookup table stays with the host after a failure";
    free_lookup(lookup);
    free_tables(list);
}

// ---- catalog_off ---------------------------------------------------------

TEST_F(OraColumnAttributesListTest, CatalogOffSkipsEveryRead) {
    open();
    // Set after the connection is open, so the switch affects the repository reads and not the
    // login.
    ctx_->catalog_off = 1;
    qshost::set_text(ctx_, &ctx_->owner, "scott");
    // Taken before the lookup and the list are made. The count at the end can agree only if the
    // driver has freed the lookup; the list is freed by the test.
    const int before = live();

    // Leftovers of an earlier call. The skipped read still has to reset both fields, or the host
    // would take 5 for an error and 7 for the address of a table.
    ctx_->return_code = 5;
    ctx_->result = 7;
    ora_read_catalog_list(ctx_, ORA_CATALOG_EDIT_STYLES);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(+ctx_->result, 0u);

    TableEntry entry{};
    std::strcpy(entry.name, "emp");
    ctx_->return_code = 5;
    ora_table_attributes(ctx_, &entry);
    EXPECT_EQ(+ctx_->return_code, 0);

    // The lookup handed over is consumed as after a successful read.
    KeyTable* lookup = new_lookup();
    add_key(lookup, "ID", "EMP", "SCOTT", &columns_[0]);
    ctx_->return_code = 5;
    ora_column_attributes_query(ctx_, "emp", lookup, nullptr);
    EXPECT_EQ(+ctx_->return_code, 0);

    HostList* list = tables({{"emp", "scott"}});
    ctx_->first_arg = u32_from_ptr(list);
    ctx_->return_code = 5;
    ora_catalog_column_attributes(ctx_);
    EXPECT_EQ(+ctx_->return_code, 0);
    free_tables(list);

    EXPECT_TRUE(server_.statements().empty());
    // Not even a parse reached the server, which is a stronger statement than an empty list of
    // statements.
    EXPECT_EQ(count_calls("oparse"), 0);
    EXPECT_EQ(live(), before);
}

}  // namespace
