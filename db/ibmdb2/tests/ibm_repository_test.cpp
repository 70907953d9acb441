// The extended-attribute repository through the pcdrdll stand-in: the
// exact statements that test, create, seed and grant the tables under the
// catalog owner, and the records the readers fill field by field from the
// server's rows.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/drv_keys.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/ibmdb2/tests/ibm_server_test.h"

namespace {

using ibm_test::IbmServerTest;
using ibm_test::Seen;

sim::Column fixed(const char* name, int size) { return {name, sim::Kind::FixedText, size}; }
sim::Column varying(const char* name, int size) { return {name, sim::Kind::Text, size}; }
sim::Column small(const char* name) { return {name, sim::Kind::Int2, 0}; }
sim::Column integer(const char* name) { return {name, sim::Kind::Integer, 0}; }
sim::Value text(const std::string& v) { return sim::Value::of_text(v); }
sim::Value number(int v) { return sim::Value::of_int(v); }
sim::Value null() { return sim::Value::null(); }
// Builds the seven font columns in the order the table reader selects them: "QSD_" gives QSD_FHGT,
// QSD_FWGT, QSD_FITL, QSD_FUNL, QSD_FCHR, QSD_FPTC and QSD_FFCE. Italic and underline are
// one-character flags, the face has 18 characters, and the other four are small integers.
std::vector<sim::Column> fonts(const char* group) {
    std::vector<sim::Column> out;
    const std::string g = group;
    for (const char* part : {"FHGT", "FWGT"}) out.push_back(small((g + part).c_str()));
    for (const char* part : {"FITL", "FUNL"}) out.push_back(fixed((g + part).c_str(), 1));
    for (const char* part : {"FCHR", "FPTC"}) out.push_back(small((g + part).c_str()));
    out.push_back(fixed((g + "FFCE").c_str(), 18));
    return out;
}

// Statement texts are compared character by character, so the double blank before AND and the
// blank at the end count. Creator and table name travel as parameters, which makes the five tests
// of a run identical in text.
const char kExists[] = "SELECT TYPE FROM SYSIBM.SYSTABLES WHERE CREATOR = ?  AND NAME = ? ";
// The order in which the creation tests and creates the tables; existing() relies on it to hand
// out its answers.
const char* const kTables[] = {"QSCATTBL", "QSCATCOL", "QSCATFMT", "QSCATVLD", "QSCATEDT"};

// Scripts the server and reads back what it was asked. A test connects, adds rules for the
// statements it expects, sends a command, and then compares seen() and endings(), which report
// just what came after the connect.
class IbmRepositoryTest : public IbmServerTest {
protected:
    void connect(const char* dbparm = nullptr, const char* alias = "DB2TWO") {
        login(dbparm);
        fields(alias);
        send(CMD_OPEN_DATABASE);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        // Both marks are taken after the open, so statements and commits of the connecting itself
        // stay out of the comparisons. A failed ASSERT above leaves only this helper, not the
        // calling test, and the marks then keep their former values.
        from_ = cae::statements_seen().size();
        journal_from_ = mark();
    }
    // A rule serves one execution unless uses says otherwise. Several calls with the same text
    // therefore queue up answers: the first execution gets the first result, the next one the
    // second.
    void answer(const std::string& sql, std::vector<sim::Column> columns, std::vector<sim::Row> rows, int uses = 1) {
        sim::Rule rule;
        rule.match.text = sql;
        sim::ResultSet result;
        result.columns = std::move(columns);
        result.rows = std::move(rows);
        rule.reply.results.push_back(result);
        rule.uses = uses;
        server_.add_rule(rule);
    }
    // The existence tests in their order: the tables named have a row, the others none.
    void existing(const std::vector<std::string>& tables, const char* test = kExists) {
        // Since the test statements read alike, position alone tells which table an answer belongs
        // to. With QSCATTBL and QSCATCOL named, the five answers are row, row, none, none, none.
        for (const char* table : kTables) {
            bool exists = false;
            for (const std::string& t : tables) exists = exists || t == table;
            std::vector<sim::Row> rows;
            if (exists) rows.push_back({text("T")});
            answer(test, {fixed("TYPE", 1)}, rows);
        }
    }
    void accept_writes(const char* refused = nullptr) {
        // The refusal goes in ahead of the general pattern, which would accept the same INSERT. It
        // serves once and reports DB2's deadlock, -911 with state 40001.
        if (refused) {
            sim::Rule rule;
            rule.match.text = refused;
            rule.reply.error = sim::Error{-911, "Deadlock.", 0, 0, sim::Origin::Server, "40001"};
            rule.uses = 1;
            server_.add_rule(rule);
        }
        // One rule takes whatever CREATE, GRANT and INSERT statements a run sends, so their exact
        // texts are checked through seen() and not here.
        sim::Rule rule;
        rule.match.how = sim::Match::How::Pattern;
        rule.match.text = "(CREATE|GRANT|INSERT) .*";
        rule.optional = true;
        server_.add_rule(rule);
    }
    void refuse(const std::string& sql) {
        sim::Rule rule;
        rule.match.text = sql;
        // A parse_error makes the statement fail when it is prepared, unlike the execution error
        // that accept_writes() sets. -104 with state 42601 is DB2's syntax error.
        rule.reply.parse_error = sim::Error{-104, "Illegal symbol.", 0, 0, sim::Origin::Server, "42601"};
        rule.uses = 1;
        server_.add_rule(rule);
    }
    std::vector<Seen> seen() const {
        return statements_since(from_);
    }
    // Reduces the journal since the connect to its commits and rollbacks, in order, so a test can
    // state how many units of work ended and in which way.
    std::vector<sim::JournalEntry::Kind> endings() const {
        std::vector<sim::JournalEntry::Kind> out;
        const auto journal = server_.journal();
        for (size_t i = journal_from_; i < journal.size(); ++i)
            if (journal[i].kind == sim::JournalEntry::Kind::Commit || journal[i].kind == sim::JournalEntry::Kind::Rollback)
                out.push_back(journal[i].kind);
        return out;
    }

    size_t from_ = 0;
    size_t journal_from_ = 0;
};

// ---- Creation ----

const char kCreateFormats[] =
    "CREATE TABLE BOB.QSCATFMT (QSF_NAME      char(30)     not null, QSF_FRMT      varchar(254) not null, QSF_TYPE  "
    "    smallint     not null, QSF_CNTR      int          not null) ";
// The message column is the one that may be null here; the validation rule reader is tested with
// such a row and must then leave the entry's extra text null.
const char kCreateRules[] =
    "CREATE TABLE BOB.QSCATVLD (QSV_NAME        char(30)  not null, QSV_VALD        varchar(254) not null, QSV_TYPE "
    "       smallint  not null, QSV_CNTR        int  not null, QSV_MSG         varchar(254)) ";
const char kCreateEditStyles[] =
    "CREATE TABLE BOB.QSCATEDT (QSE_NAME    char(30)  not null, QSE_EDIT    varchar(254), QSE_TYPE    smallint, "
    "QSE_CNTR    int, QSE_SEQN    smallint, QSE_FLAG    int, QSE_WORK    char(32)) ";

// The format string is written twice in its row, as the name and as the text, so the seed needs no
// separate name.
struct FormatSeed {
    const char* format;
    int type;
};
// The twenty rows are inserted in this order, and the order is part of what is compared. Index 4,
// "#,##0.00", is the row the failure tests have the server refuse.
const FormatSeed kFormats[] = {
    {"[General]", 81}, {"0", 81}, {"0.00", 81}, {"#,##0", 81}, {"#,##0.00", 81}, {"$#,##0;($#,##0)", 81},
    {"$#,##0;[RED]($#,##0)", 81}, {"$#,##0.00;($#,##0.00)", 81}, {"$#,##0.00;[RED]($#,##0.00)", 81}, {"0%", 81},
    {"0.00%", 81}, {"0.00E+00", 81}, {"m/d/yy", 82}, {"d-mmm-yy", 82}, {"d-mmm", 82}, {"mmm-yy", 82},
    {"h:mm AM/PM", 83}, {"h:mm:ss AM/PM", 83}, {"h:mm:ss", 83}, {"m/d/yy h:mm", 84}};
struct EditSeed {
    const char* mask;
    const char* work;
};
// As with the formats, the mask is both name and text. The work string is the last value of the
// row; the numbers between them are the same for all 21 masks.
const EditSeed kEditMasks[] = {
    {"###,###.00", "10"}, {"#####", "10"}, {"###-##-####", "00"}, {"MM/DD/YY", "20"}, {"DD/MM/YY", "20"},
    {"MM/DD/YYYY", "20"}, {"DD/MM/YYYY", "20"}, {"DD/MMM/YY", "20"}, {"JJJ/YY", "20"}, {"JJJ/YYYY", "20"},
    {"HH:MM:SS", "30"}, {"HH:MM:SS:FFF", "30"}, {"HH:MM:SS:FFFFFF", "30"}, {"MM/DD/YY HH:MM:SS", "40"},
    {"DD/MM/YY HH:MM:SS", "40"}, {"MM/DD/YYYY HH:MM:SS", "40"}, {"DD/MM/YYYY HH:MM:SS", "40"},
    {"DD/MMM/YY HH:MM:SS", "40"}, {"JJJ/YY HH:MM:SS", "40"}, {"JJJ/YYYY HH:MM:SS", "40"},
    {"DD/MM/YY HH:MM:SS:FFFFFF", "40"}};

// The section number goes with the kind of statement: 1 for the existence tests, 2 for the
// creation's writes, 3 for table attributes, 4 for column attributes and 5 for the display format
// list.
Seen repo(int section, const std::string& text) { return {"QSIBM3", section, text}; }
std::vector<Seen> existence_tests(const char* text = kExists) {
    std::vector<Seen> out;
    for (int i = 0; i < 5; ++i) out.push_back(repo(1, text));
    return out;
}
// The three blanks before the type belong to the text. The row for "0%" reads: INSERT INTO
// BOB.QSCATFMT VALUES ('0%', '0%',   81, 0).
std::string format_insert(const FormatSeed& f) {
    return std::string("INSERT INTO BOB.QSCATFMT VALUES ('") + f.format + "', '" + f.format + "',   " +
           std::to_string(f.type) + ", 0)";
}

TEST_F(IbmRepositoryTest, MissingTablesAreCreatedSeededAndGrantedInOrder) {
    // Without delimited identifiers the owner "bob" is folded to upper case, hence BOB in the
    // statements below.
    connect("qscatalogowner=bob,DelimitIdentifier='No'");
    existing({"QSCATTBL", "QSCATCOL"});
    accept_writes();
    send(CMD_CREATE_CATALOG);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // A full trace of 55 statements: five tests, then 23 for the formats (table, index, 20 rows,
    // grant), three for the rules, which have no seed rows, and 24 for the edit styles (table,
    // index, 21 masks, grant). Within a table the grant comes last.
    std::vector<Seen> expected = existence_tests();
    expected.push_back(repo(2, kCreateFormats));
    expected.push_back(repo(2, "CREATE UNIQUE INDEX BOB.QSCATFMT_IDX ON BOB.QSCATFMT (QSF_NAME)"));
    for (const FormatSeed& f : kFormats) expected.push_back(repo(2, format_insert(f)));
    expected.push_back(repo(2, "GRANT SELECT, UPDATE, INSERT, DELETE ON BOB.QSCATFMT TO PUBLIC"));
    expected.push_back(repo(2, kCreateRules));
    expected.push_back(repo(2, "CREATE UNIQUE INDEX BOB.QSCATVLD_IDX ON BOB.QSCATVLD (QSV_NAME)"));
    expected.push_back(repo(2, "GRANT SELECT, UPDATE, INSERT, DELETE ON BOB.QSCATVLD TO PUBLIC"));
    expected.push_back(repo(2, kCreateEditStyles));
    // Edit styles are unique by name and sequence together, because one style may span several
    // rows, as "yes_no" does in the library test.
    expected.push_back(repo(2, "CREATE UNIQUE INDEX BOB.QSCATEDT_IDX ON BOB.QSCATEDT (QSE_NAME, QSE_SEQN)"));
    for (const EditSeed& e : kEditMasks)
        expected.push_back(repo(2, std::string("INSERT INTO BOB.QSCATEDT VALUES ('") + e.mask + "', '" + e.mask +
                                       "', 90, 1, 1, 32, '" + e.work + "')"));
    expected.push_back(repo(2, "GRANT SELECT, UPDATE, INSERT, DELETE ON BOB.QSCATEDT TO PUBLIC"));
    EXPECT_EQ(seen(), expected);
    // A single commit covers the tests, tables and rows together, so a failure partway can still
    // undo the run.
    EXPECT_EQ(endings(), std::vector{sim::JournalEntry::Kind::Commit});
}

// The alias decides which system catalog the test reads: VMDB asks SYSTEM.SYSCATALOG by TNAME, the
// other two ask SYSIBM.SYSTABLES by NAME. The keywords decide the owner: QSCATOWN by default, Kim
// kept as typed when delimited, kim folded to KIM when not.
TEST_F(IbmRepositoryTest, EachPlatformTestsAndCreatesUnderItsOwner) {
    struct Case {
        const char* alias;
        const char* dbparm;
        const char* test;
        const char* create_tables;  // the first statement of a run on an empty database
    } cases[] = {
        {"DB2TWO", nullptr, kExists, "CREATE TABLE QSCATOWN.QSCATTBL (qst_tnam     char(18) not null"},
        {"VMDB", "qscatalogowner=Kim,DelimitIdentifier='Yes'",
         "SELECT TABLETYPE FROM SYSTEM.SYSCATALOG WHERE CREATOR = ?  AND TNAME = ? ",
         "CREATE TABLE Kim.QSCATTBL (qst_tnam     char(18) not null"},
        {"AIXDB", "qscatalogowner=kim,DelimitIdentifier='No'", kExists,
         "CREATE TABLE KIM.QSCATTBL (qst_tnam     char(18) not null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias);
        // Connecting anew also moves the marks, so seen() holds the statements of this case alone.
        connect(c.dbparm, c.alias);
        existing({}, c.test);
        accept_writes();
        send(CMD_CREATE_CATALOG);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        const std::vector<Seen> all = seen();
        // With no table present the five tests take indexes 0 to 4 and the first CREATE is at 5.
        // The size is asserted first so that the slice and the index below stay in range.
        ASSERT_GT(all.size(), 6u);
        EXPECT_EQ(std::vector<Seen>(all.begin(), all.begin() + 5), existence_tests(c.test));
        // The comparison covers just the opening of the statement: owner, table and first column.
        EXPECT_EQ(all[5].text.substr(0, std::strlen(c.create_tables)), c.create_tables);
        send(CMD_DISCONNECT);
    }
}

TEST_F(IbmRepositoryTest, FailedSeedRollsTheRunBack) {
    connect("qscatalogowner=bob,DelimitIdentifier='No'");
    existing({"QSCATTBL", "QSCATCOL"});
    accept_writes("INSERT INTO BOB.QSCATFMT VALUES ('#,##0.00', '#,##0.00',   81, 0)");
    send(CMD_CREATE_CATALOG);
    EXPECT_EQ(+ctx_->return_code, -911);
    EXPECT_NE(std::string(ctx_->message).find("Deadlock"), std::string::npos) << ctx_->message;
    // The run stops at its twelfth statement: five tests, the table, its index, four accepted rows
    // and the refused fifth. The rollback then takes back the table and the rows already written.
    const std::vector<Seen> all = seen();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().text, format_insert(kFormats[4])) << "the first failure ends the run";
    EXPECT_EQ(endings(), std::vector{sim::JournalEntry::Kind::Rollback});
}

// The connect shows the failure and stays open without the repository.
TEST_F(IbmRepositoryTest, ConnectCarriesOnWithoutARepositoryItCouldNotMake) {
    // CMD_CONNECT makes the repository on its own, with no CMD_CREATE_CATALOG sent, so the
    // connect() helper, which opens through CMD_OPEN_DATABASE, is not used.
    login("qscatalogowner=bob,DelimitIdentifier='No'");
    fields("DB2TWO");
    existing({"QSCATTBL", "QSCATCOL"});
    accept_writes("INSERT INTO BOB.QSCATFMT VALUES ('#,##0.00', '#,##0.00',   81, 0)");
    ConnectRequest request{};
    ctx_->first_arg = u32_from_ptr(&request);
    send(CMD_CONNECT);
    // The failure reached the user through the message boxes, so the context comes back without
    // code or message. catalog_off is what remains of it and makes later repository commands do
    // nothing.
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(ctx_->message[0], '\0');
    EXPECT_EQ(ctx_->catalog_off, 1);
    std::vector<std::string> boxes;
    for (const win16::MessageBoxRecord& box : win16::message_boxes()) boxes.push_back(box.text);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Deadlock.") << "the server's text first";
    EXPECT_EQ(boxes[1], "Catalog tables could not be created and are not available for use.");
    EXPECT_EQ(ibm_state().connection_count, 1);
    send(CMD_DISCONNECT);
}

TEST_F(IbmRepositoryTest, AllTablesPresentRunsNothing) {
    connect();
    existing({"QSCATTBL", "QSCATCOL", "QSCATFMT", "QSCATVLD", "QSCATEDT"});
    send(CMD_CREATE_CATALOG);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(seen(), existence_tests());
    EXPECT_EQ(ctx_->catalog_off, 0);
}

TEST_F(IbmRepositoryTest, NeverCreateTurnsTheRepositoryOff) {
    connect();
    // QSCATVLD alone is missing, and one missing table is enough. The five tests still run to the
    // end before the repository is turned off.
    existing({"QSCATTBL", "QSCATCOL", "QSCATFMT", "QSCATEDT"});
    ctx_->never_create_catalog = 1;
    send(CMD_CREATE_CATALOG);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(ctx_->catalog_off, 1);
    EXPECT_EQ(seen(), existence_tests());
    // Off, the command leaves the server alone.
    send(CMD_CREATE_CATALOG);
    EXPECT_EQ(seen(), existence_tests());
}

// Column and table are checked as a pair: QSC_MASK counts in QSCATCOL but not in QSCATTBL. No
// login takes place, so the answer depends on neither connection nor server.
TEST_F(IbmRepositoryTest, CatalogColumnsAreExactUpperCaseNames) {
    struct Case {
        const char* column;
        const char* table;
        uint32_t result;
    } cases[] = {
        {"QSC_MASK", "QSCATCOL", 1}, {"QST_CMNT", "QSCATTBL", 1}, {"QSC_TAG", "QSCATCOL", 1},
        {"QSE_WORK", "QSCATEDT", 1}, {"QSV_MSG", "QSCATVLD", 1},  {"QSF_CNTR", "QSCATFMT", 1},
        {"qsc_mask", "QSCATCOL", 0}, {"QSC_MASK", "qscatcol", 0}, {"QSC_MASK", "QSCATTBL", 0},
        {"QSC_MASKS", "QSCATCOL", 0}, {"", "QSCATCOL", 0},        {"QSC_Mask", "QSCATCOL", 0},
    };
    for (const Case& c : cases) {
        char column[32];
        std::strcpy(column, c.column);
        ctx_->first_arg = u32_from_ptr(column);
        set_to(ctx_, &ctx_->text, c.table);
        // 7 is neither of the two answers, so a command that left the result alone would fail the
        // comparison.
        ctx_->result = 7;
        send(CMD_IS_CATALOG_COLUMN);
        EXPECT_EQ(+ctx_->result, c.result) << c.column << " in " << c.table;
    }
}

// ---- Readers ----

const char kTableSelect[] =
    "select qsd_fhgt, qsd_fwgt, qsd_fitl,     qsd_funl, qsd_fchr, qsd_fptc, qsd_ffce,     qsh_fhgt, qsh_fwgt, "
    "qsh_fitl,     qsh_funl, qsh_fchr, qsh_fptc, qsh_ffce,     qsl_fhgt, qsl_fwgt, qsl_fitl,     qsl_funl, "
    "qsl_fchr, qsl_fptc, qsl_ffce,     qst_cmnt  from ";
// Ends at "from " so that the tests can append owner, table and condition. Its 17 columns stand in
// the order of column_row_shape(); the INSERT statements further down use another order.
const char kColumnSelect[] =
    "select qsc_tnam, qsc_ownr,  qsc_cnam, qsc_labl,  qsc_lpos, qsc_hdr,  qsc_hpos, qsc_jtfy, qsc_mask, qsc_case,  "
    "qsc_hght, qsc_wdth, qsc_ptrn, qsc_edit, qsc_bmap, qsc_init, qsc_cmnt  from ";

// Columns are delivered by position, so this order must follow kColumnSelect, and each row given
// with it needs 17 values in the same order.
std::vector<sim::Column> column_row_shape() {
    return {fixed("QSC_TNAM", 18), fixed("QSC_OWNR", 8),   fixed("QSC_CNAM", 18), varying("QSC_LABL", 254),
            small("QSC_LPOS"),     varying("QSC_HDR", 254), small("QSC_HPOS"),     small("QSC_JTFY"),
            fixed("QSC_MASK", 30), small("QSC_CASE"),      small("QSC_HGHT"),     small("QSC_WDTH"),
            fixed("QSC_PTRN", 31), varying("QSC_EDIT", 31), fixed("QSC_BMAP", 1),  varying("QSC_INIT", 254),
            varying("QSC_CMNT", 254)};
}

// Adds the structures a host would pass to the readers, taken from the context's pool, and the
// cleanup of the lists the readers return. A list stays in ctx_->result until give_back_entries()
// takes it.
class IbmRepositoryReadTest : public IbmRepositoryTest {
protected:
    TableEntry* table_entry(const char* name, const char* owner) {
        auto* entry = static_cast<TableEntry*>(host_mem_alloc(ctx_->pool, sizeof(TableEntry), 0));
        // Clearing the entry first means that a font or comment the reader does not fill stays
        // zero or null.
        std::memset(entry, 0, sizeof *entry);
        std::strcpy(entry->name, name);
        entry->owner = drv_pool_copy(ctx_, owner);
        return entry;
    }
    KeyTable* key_table() { return host_keytable_create(0x103, drv_key_self, 1, 0, ctx_->pool, 0); }
    // Ties a column, table and owner name to the ColumnEntry that a matching row is to fill. The
    // key merely points to that entry, often a local of the test, while the key itself comes from
    // the pool because command 110 frees it.
    ColumnAttributeKey* key(KeyTable* keys, const char* column, const char* table, const char* owner,
                            ColumnEntry* entry) {
        auto* k = static_cast<ColumnAttributeKey*>(host_mem_alloc(ctx_->pool, sizeof(ColumnAttributeKey), 0));
        std::memset(k, 0, sizeof *k);
        std::strcpy(k->column_name, column);
        std::strcpy(k->table_name, table);
        std::strcpy(k->owner, owner);
        k->column = entry;
        host_keytable_insert(keys, k);
        return k;
    }
    void free_texts(std::initializer_list<char*> texts) {
        for (char* t : texts)
            if (t) host_mem_free(ctx_->pool, t);
    }
    // The host gives the list it was answered back.
    void give_back_entries() {
        auto* table = ptr_from_u32<KeyTable>(ctx_->result);
        // The result is cleared before anything is freed, so a second call, such as the one from
        // TearDown after a test has already given its list back, finds nothing to do.
        ctx_->result = 0;
        if (!table) return;
        host_keytable_rewind(table);
        while (auto* e = static_cast<CatalogStyleEntry*>(host_keytable_next(table))) {
            // Texts go before the entry that points to them, and the entries before the table that
            // lists them.
            free_texts({e->name, e->text, e->extra});
            host_mem_free(ctx_->pool, e);
        }
        host_keytable_destroy(table);
    }
    void TearDown() override {
        // Freeing needs the context and its pool, so it runs before the base fixture is torn down.
        give_back_entries();
        IbmRepositoryTest::TearDown();
    }
    // The pointers lead into the list itself and die with give_back_entries(), so a test must
    // collect them again after each command. No result gives an empty vector.
    std::vector<CatalogStyleEntry*> entries() const {
        std::vector<CatalogStyleEntry*> out;
        auto* table = ptr_from_u32<KeyTable>(ctx_->result);
        if (!table) return out;
        host_keytable_rewind(table);
        while (void* e = host_keytable_next(table)) out.push_back(static_cast<CatalogStyleEntry*>(e));
        return out;
    }
};

TEST_F(IbmRepositoryReadTest, TableAttributesFillEachFontAndTheComment) {
    connect("qscatalogowner=kim");
    TableEntry* table = table_entry("O'Neil", "bob");
    // The heading font is given a height beforehand because its seven values arrive as NULL; the
    // 99 must survive.
    table->heading_font.height = 99;
    std::vector<sim::Column> shape = fonts("QSD_");
    for (const auto& group : {fonts("QSH_"), fonts("QSL_")}) shape.insert(shape.end(), group.begin(), group.end());
    shape.push_back(varying("QST_CMNT", 254));
    // The row has 22 values: seven for the data font, seven NULLs for the heading, seven for the
    // label and the comment. The character set 0x1A2 does not fit the one-byte field, which keeps
    // 0xA2. The comment's trailing blanks are to be trimmed.
    sim::Row row = {number(10),  number(700), text("Y"),  text("N"),  number(0x1A2), number(34), text("Courier New"),
                    null(),      null(),      null(),     null(),     null(),        null(),     null(),
                    number(-12), number(400), text("N"),  text("Y"),  number(0),     number(18), text("Arial"),
                    text("Sales by region  ")};
    // The quote in O'Neil is doubled inside the literal. This reader writes the owner bare,
    // whereas the column and library readers put it in double quotes.
    const std::string sql =
        std::string(kTableSelect) + "kim.QSCATTBL WHERE QST_OWNR = 'bob' and qst_tnam = 'O''Neil'";
    answer(sql, shape, {row});
    ibm_read_table_attributes(ctx_, table);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(seen(), std::vector<Seen>{repo(3, sql)});
    const FontAttributes& d = table->data_font;
    EXPECT_EQ(+d.height, 10);
    EXPECT_EQ(+d.weight, 700);
    EXPECT_EQ(+d.italic, 1);
    EXPECT_EQ(+d.underline, 0);
    EXPECT_EQ(d.char_set, 0xA2) << "the low byte";
    EXPECT_EQ(d.pitch_family, 34);
    EXPECT_STREQ(d.face, "Courier New");
    EXPECT_EQ(+table->heading_font.height, 99) << "NULL leaves the field";
    const FontAttributes& l = table->label_font;
    EXPECT_EQ(+l.height, -12);
    EXPECT_EQ(+l.italic, 0);
    EXPECT_EQ(+l.underline, 1);
    EXPECT_EQ(l.pitch_family, 18);
    EXPECT_STREQ(l.face, "Arial");
    EXPECT_STREQ(table->comment, "Sales by region");
    // Even a plain read ends its unit of work with a commit.
    EXPECT_EQ(endings(), std::vector{sim::JournalEntry::Kind::Commit});
}

TEST_F(IbmRepositoryReadTest, ColumnRowFillsItsKeysEntryFieldByField) {
    connect("qscatalogowner=kim");
    ColumnEntry column = {};
    char name[] = "Pay";
    column.name = name;
    // The comment starts out pointing to the name buffer; the final check compares that address,
    // so neither a cleared nor a replaced comment would pass.
    column.comment = name;
    const std::string sql = std::string(kColumnSelect) +
                            "\"kim\".QSCATCOL WHERE QSC_TNAM = 'STAFF' AND QSC_OWNR = 'O''Hara' AND QSC_CNAM = 'Pay' ";
    // The first row differs from its key in case, "staff" against "STAFF" and "o'hara" against
    // "O'Hara", and must still be matched. The second has the right column name but a table
    // without a key, so its label must not overwrite "Pay rate".
    answer(sql, column_row_shape(),
           {{text("staff"), text("o'hara"), text("Pay"), text("Pay rate  "), number(2), text("Rate"), number(3),
             number(1), text("#,##0.00"), number(2), number(80), number(300), text(""), text("money"), text("Y"),
             text("0"), text("")},
            {text("OTHER"), text("O'HARA"), text("Pay"), text("wrong table"), null(), null(), null(), null(), null(),
             null(), null(), null(), null(), null(), null(), null(), null()}});
    KeyTable* keys = key_table();
    key(keys, "Pay", "STAFF", "O'Hara", &column);
    set_to(ctx_, &ctx_->owner, "O'Hara");
    ibm_read_column_attributes(ctx_, "STAFF", keys, &column);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(seen(), std::vector<Seen>{repo(4, sql)});
    // The entry takes the table name as the row spells it, not as the key does.
    EXPECT_STREQ(column.table_name, "staff");
    EXPECT_STREQ(column.label, "Pay rate");
    EXPECT_EQ(+column.label_position, 2);
    EXPECT_STREQ(column.heading, "Rate");
    EXPECT_EQ(+column.heading_position, 3);
    EXPECT_EQ(+column.justify, 1);
    EXPECT_STREQ(column.mask, "#,##0.00");
    EXPECT_EQ(+column.case_, 2);
    EXPECT_EQ(+column.height, 80);
    EXPECT_EQ(+column.width, 300);
    // An empty text is treated differently by field: the pattern becomes null, while the empty
    // comment leaves the former pointer in place.
    EXPECT_EQ(+column.pattern, nullptr) << "empty is none";
    EXPECT_STREQ(column.edit_style, "money");
    EXPECT_EQ(+column.bitmap, 1);
    EXPECT_STREQ(column.initial, "0");
    EXPECT_EQ(+column.comment, name) << "an empty comment leaves the field";
}

// Command 110: one term per table, the key table consumed, the display
// format looked up in the host's table of formats.
TEST_F(IbmRepositoryReadTest, ColumnsOfManyTablesInOneGrowingStatement) {
    connect();
    constexpr int kTableCount = 40;
    HostList* tables = host_list_create(ctx_->pool, 0);
    // The list is handed pointers to these buffers, so they are kept until after the list is
    // destroyed.
    std::vector<std::vector<char>> items;
    std::string sql = std::string(kColumnSelect) + "\"QSCATOWN\".QSCATCOL WHERE ";
    for (int i = 0; i < kTableCount; ++i) items.emplace_back(400, '\0');
    for (int i = 0; i < kTableCount; ++i) {
        const std::string name = "TABLE_NUMBER_" + std::to_string(i) + (i == 7 ? "'S" : "");
        // A list item has its name at offset 0 and its owner at offset 258. The zero fill of the
        // 400 bytes leaves the rest of the item clear.
        std::strcpy(items[i].data(), name.c_str());
        std::strcpy(items[i].data() + 258, "OWNER");
        host_list_append(tables, items[i].data());
        if (i) sql += " or ";
        // Item 7 is named TABLE_NUMBER_7'S, so that the quote has to be doubled in the middle of a
        // long statement too. Every term opens with a blank, which gives two blanks after WHERE
        // and after "or".
        sql += " (qsc_tnam = '" + (i == 7 ? "TABLE_NUMBER_7''S" : name) + "' and qsc_ownr = 'OWNER')";
    }
    // A term takes about 58 characters with its " or ", so 40 of them come to some 2,300. The
    // assertion keeps the test meaningful should the names or the count be changed.
    ASSERT_GT(sql.size(), 1500u);
    answer(sql, column_row_shape(),
           {{text("TABLE_NUMBER_39"), text("OWNER"), text("AMOUNT"), null(), null(), null(), null(), null(),
             text("money  "), null(), null(), null(), text("positive"), null(), text("N"), null(), null()}});
    KeyTable* formats = host_keytable_create(0x103, drv_key_first_pointer, 1, 0, ctx_->pool, 0);
    // The entry is a local and just its two texts come from the pool, which is why the cleanup
    // frees the texts and not the entry. The row's mask "money  " must lose its blanks before it
    // can be found under this name.
    CatalogStyleEntry money = {};
    money.name = drv_pool_copy(ctx_, "money");
    money.text = drv_pool_copy(ctx_, "$#,##0.00  ");
    host_keytable_insert(formats, &money);
    ctx_->lookup_table = formats;
    ColumnEntry other = {}, amount = {};
    KeyTable* keys = key_table();
    // Both keys name the column AMOUNT and differ in the table. The single row belongs to
    // TABLE_NUMBER_39, so the other entry must come out untouched.
    key(keys, "AMOUNT", "TABLE_NUMBER_1", "OWNER", &other);
    key(keys, "AMOUNT", "TABLE_NUMBER_39", "OWNER", &amount);
    ctx_->first_arg = u32_from_ptr(tables);
    // The key table travels in the text field, cast to a string pointer. The command consumes the
    // table, so the field is set to null afterwards and no pointer to freed memory stays in the
    // context.
    ctx_->text = reinterpret_cast<char*>(keys);
    send(CMD_GET_COLUMN_ATTRIBUTES_LIST);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(seen(), std::vector<Seen>{repo(4, sql)});
    EXPECT_STREQ(amount.mask, "$#,##0.00") << "the format's text, trimmed";
    EXPECT_STREQ(amount.pattern, "positive");
    EXPECT_EQ(amount.bitmap, 0);
    EXPECT_EQ(+other.mask, nullptr);
    ctx_->text = nullptr;
    ctx_->lookup_table = nullptr;
    // The mask and pattern texts were made by the reader and belong to the receiver of the column,
    // so they are freed here along with the two texts of the format.
    free_texts({money.name, money.text, amount.mask, amount.pattern});
    host_keytable_destroy(formats);
    host_list_destroy(tables);
}

// No term follows WHERE when the list is empty, and the statement is sent in that form. The
// refusal comes from the server, not from a check in the driver.
TEST_F(IbmRepositoryReadTest, EmptyTableListIsRejectedByTheServer) {
    connect();
    HostList* tables = host_list_create(ctx_->pool, 0);
    KeyTable* keys = key_table();
    ColumnEntry column = {};
    key(keys, "AMOUNT", "", "", &column);
    ctx_->first_arg = u32_from_ptr(tables);
    ctx_->text = reinterpret_cast<char*>(keys);
    refuse(std::string(kColumnSelect) + "\"QSCATOWN\".QSCATCOL WHERE ");
    send(CMD_GET_COLUMN_ATTRIBUTES_LIST);
    EXPECT_EQ(+ctx_->return_code, -104);
    EXPECT_EQ(seen(), std::vector<Seen>{repo(4, std::string(kColumnSelect) + "\"QSCATOWN\".QSCATCOL WHERE ")});
    // After an error the keys stay the caller's.
    host_keytable_rewind(keys);
    while (void* k = host_keytable_next(keys)) host_mem_free(ctx_->pool, k);
    // The key records were freed one by one above; the table that held them goes last.
    host_keytable_destroy(keys);
    ctx_->text = nullptr;
    host_list_destroy(tables);
}

TEST_F(IbmRepositoryReadTest, LibrariesBecomeKeyTablesOfEntries) {
    connect("qscatalogowner=kim");
    answer("SELECT QSF_NAME, QSF_FRMT, QSF_TYPE, QSF_CNTR FROM \"kim\".QSCATFMT",
           {fixed("QSF_NAME", 30), varying("QSF_FRMT", 254), small("QSF_TYPE"), integer("QSF_CNTR")},
           {{text("dollars"), text("$#,##0 "), number(81), number(4)}});
    send(CMD_LIST_DISPLAY_FORMATS);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    std::vector<CatalogStyleEntry*> got = entries();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_STREQ(got[0]->name, "dollars");
    EXPECT_STREQ(got[0]->text, "$#,##0");
    EXPECT_EQ(got[0]->type, 81);
    EXPECT_EQ(+got[0]->counter, 4);
    // Display formats have no further text column, so extra stays null for them.
    EXPECT_EQ(got[0]->extra, nullptr);

    answer("SELECT QSV_NAME, QSV_VALD, QSV_TYPE, QSV_CNTR, QSV_MSG FROM \"kim\".QSCATVLD",
           {fixed("QSV_NAME", 30), varying("QSV_VALD", 254), small("QSV_TYPE"), integer("QSV_CNTR"),
            varying("QSV_MSG", 254)},
           {{text("positive"), text("@col > 0"), number(0), number(1), text("Must be positive  ")},
            {text("any"), text("1 = 1"), number(0), number(0), null()}});
    // The former list must go before the next command stores its own in ctx_->result, or the only
    // pointer to it would be lost. The entries in got are invalid from here until they are
    // collected again.
    give_back_entries();
    send(CMD_LIST_VALIDATION_RULES);
    got = entries();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_STREQ(got[0]->name, "positive");
    EXPECT_STREQ(got[0]->text, "@col > 0");
    EXPECT_STREQ(got[0]->extra, "Must be positive");
    EXPECT_STREQ(got[1]->name, "any");
    EXPECT_EQ(got[1]->extra, nullptr);

    // 33 characters fill the column but exceed by one what the reader keeps, so the last must be
    // cut off.
    const std::string work33(33, 'w');
    // The ORDER BY delivers the rows of a style together and in sequence, which the loop below
    // relies on. 70000 does not fit in 16 bits, so the flag must be read at full width.
    answer("SELECT QSE_NAME, QSE_EDIT, QSE_TYPE, QSE_CNTR, QSE_SEQN, QSE_FLAG, QSE_WORK FROM \"kim\".QSCATEDT ORDER BY "
           "QSE_NAME, QSE_SEQN",
           {fixed("QSE_NAME", 30), varying("QSE_EDIT", 254), small("QSE_TYPE"), integer("QSE_CNTR"),
            small("QSE_SEQN"), integer("QSE_FLAG"), fixed("QSE_WORK", 33)},
           {{text("yes_no"), text("Yes"), number(85), number(2), number(1), number(32), text("1")},
            {text("yes_no"), text("No"), number(85), number(2), number(2), number(32), null()},
            {text("yes_no"), text("Maybe"), number(85), number(2), number(3), number(70000), text(work33)}});
    give_back_entries();
    send(CMD_LIST_EDIT_STYLES);
    got = entries();
    ASSERT_EQ(got.size(), 3u);
    const char* texts[] = {"Yes", "No", "Maybe"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(got[i]->name, "yes_no");
        EXPECT_STREQ(got[i]->text, texts[i]);
        EXPECT_EQ(got[i]->sequence, i + 1);
        EXPECT_EQ(got[i]->type, 85);
    }
    ASSERT_NE(got[0]->extra, nullptr);
    EXPECT_STREQ(got[0]->extra, "1");
    EXPECT_EQ(got[1]->extra, nullptr);
    EXPECT_EQ(std::string(got[2]->extra), std::string(32, 'w')) << "the first 32 characters";
    EXPECT_EQ(+got[2]->flag, 70000);
}

// The readers name the owner the creation made: upper-cased unless the
// names are delimited, so that quoted and bare name the same owner.
TEST_F(IbmRepositoryReadTest, ReadersNameTheOwnerTheCreationMade) {
    // Three ways to the owner: typed and folded to KIM, typed and kept as kim because names are
    // delimited by default, and the default QSCATOWN, which folding does not change.
    struct Case {
        const char* dbparm;
        const char* formats;
    } cases[] = {
        {"qscatalogowner=kim,DelimitIdentifier='No'", "SELECT QSF_NAME, QSF_FRMT, QSF_TYPE, QSF_CNTR FROM \"KIM\".QSCATFMT"},
        {"qscatalogowner=kim", "SELECT QSF_NAME, QSF_FRMT, QSF_TYPE, QSF_CNTR FROM \"kim\".QSCATFMT"},
        {"DelimitIdentifier='No'", "SELECT QSF_NAME, QSF_FRMT, QSF_TYPE, QSF_CNTR FROM \"QSCATOWN\".QSCATFMT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dbparm);
        connect(c.dbparm);
        // An empty library is no error; the statement's text is what matters here.
        answer(c.formats, {fixed("QSF_NAME", 30), varying("QSF_FRMT", 254), small("QSF_TYPE"), integer("QSF_CNTR")}, {});
        send(CMD_LIST_DISPLAY_FORMATS);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(seen(), std::vector<Seen>{repo(5, c.formats)});
        // The list is returned while its connection is still open, and the next round starts
        // without a leftover result.
        give_back_entries();
        send(CMD_DISCONNECT);
    }
}

TEST_F(IbmRepositoryReadTest, FailedListAnswersNothing) {
    connect();
    refuse("SELECT QSF_NAME, QSF_FRMT, QSF_TYPE, QSF_CNTR FROM \"QSCATOWN\".QSCATFMT");
    send(CMD_LIST_DISPLAY_FORMATS);
    EXPECT_EQ(+ctx_->return_code, -104);
    // A failed read leaves no partly filled list behind, so the caller has nothing to free.
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_NE(ctx_->message[0], '\0');
}

// With the repository off no reader reaches the server, and the keys
// command 110 was given are freed all the same.
TEST_F(IbmRepositoryReadTest, RepositoryOffReadsNothing) {
    connect();
    // The flag is set by hand here in place of a failed or declined creation. No rules are added,
    // so the server has no answer prepared for a reader.
    ctx_->catalog_off = 1;
    for (uint16_t command : {CMD_LIST_DISPLAY_FORMATS, CMD_LIST_VALIDATION_RULES, CMD_LIST_EDIT_STYLES}) {
        SCOPED_TRACE(command);
        send(command);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(+ctx_->result, 0u);
    }
    HostList* tables = host_list_create(ctx_->pool, 0);
    std::vector<char> item(400, '\0');
    std::strcpy(item.data(), "ORDERS");
    std::strcpy(item.data() + 258, "BOB");
    host_list_append(tables, item.data());
    KeyTable* keys = key_table();
    ColumnEntry column = {};
    key(keys, "AMOUNT", "", "", &column);
    ctx_->first_arg = u32_from_ptr(tables);
    ctx_->text = reinterpret_cast<char*>(keys);
    send(CMD_GET_COLUMN_ATTRIBUTES_LIST);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(seen(), std::vector<Seen>{});
    // Neither the keys nor their table are freed by the test, because the command has done so; the
    // field is just cleared. The list of tables stays the caller's.
    ctx_->text = nullptr;
    host_list_destroy(tables);
}

// ---- Attribute statements ----

using Fragments = std::vector<std::string>;
// Joins the fragments with nothing between them. The blanks at their ends are therefore the blanks
// of the finished statement, which is why the expected fragments spell them so unevenly.
std::string compact(const Fragments& fragments) {
    std::string text;
    for (const std::string& f : fragments) text += f;
    return text;
}
// Each fragment on its own 120-character line, continuations after 7 blanks.
std::string block(const Fragments& fragments) {
    std::string text;
    for (size_t i = 0; i < fragments.size(); ++i) {
        // Worked through for the table DELETE: the first fragment has 36 characters and gets 84
        // blanks; the next has 21, becomes 28 with its indent and gets 92. A line of exactly 120
        // would gain another 120 blanks.
        const std::string line = (i ? "       " : "") + fragments[i];
        text += line + std::string(120 - line.size() % 120, ' ');
    }
    return text;
}
Fragments joined(std::initializer_list<Fragments> parts) {
    Fragments all;
    for (const Fragments& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Writes the 21 font columns between the table owner and the comment, then the values in that
// order. The flags turn into letters, so italic 1 and underline 0 give 'Y' and 'N'. The label
// font, unset in the fixture, comes out as zeros, 'N' and an empty face.
Fragments table_insert(const std::string& owner, const std::string& name, const std::string& table_owner) {
    Fragments f = {"INSERT INTO " + owner + ".QSCATTBL ", "(QST_TNAM, ", " QST_TID, ", " QST_OWNR, "};
    for (const char* group : {"QSD", "QSH", "QSL"})
        for (const char* column : {"FHGT", "FWGT", "FITL", "FUNL", "FCHR", "FPTC", "FFCE"})
            f.push_back(std::string(" ") + group + "_" + column + ", ");
    return joined({f,
                   {" QST_CMNT) ", "    VALUES ", "('" + name + "', ", " 101,", " '" + table_owner + "', "},
                   {" -12,", " 400,", " 'Y',", " 'N',", " 0, ", " 34, ", "'Arial', "},
                   {" 10, ", " 700, ", " 'N',", " 'Y', ", " 2, ", " 18, ", "'O''Hara Sans', "},
                   {" 0, ", " 0, ", " 'N', ", " 'N',", " 0, ", " 0, ", "'', "},
                   {"'it''s ok')"}});
}
// The order is not that of the INSERT: QST_TID comes after the first font column. Name and owner
// identify the row in the WHERE clause and are not set.
Fragments table_update(const std::string& owner) {
    return {"UPDATE " + owner + ".QSCATTBL SET ",
            " QSD_FHGT = -12, ", " QST_TID = 101, ", " QSD_FWGT = 400,", " QSD_FITL = 'Y', ", " QSD_FUNL = 'N', ",
            " QSD_FCHR = 0, ", " QSD_FPTC = 34, ", " QSD_FFCE = 'Arial', ",
            " QSH_FHGT = 10,", " QSH_FWGT = 700,", " QSH_FITL = 'N', ", " QSH_FUNL = 'Y', ", " QSH_FCHR = 2, ",
            " QSH_FPTC = 18, ", " QSH_FFCE = 'O''Hara Sans', ",
            " QSL_FHGT = 0,", " QSL_FWGT = 0,", " QSL_FITL = 'N', ", " QSL_FUNL = 'N', ", " QSL_FCHR = 0, ",
            " QSL_FPTC = 0, ", " QSL_FFCE = '', ",
            " QST_CMNT = 'it''s ok'", " WHERE QST_TNAM = 'ORDERS' ", " AND QST_OWNR = 'BOB' "};
}
// Eighteen columns, one more than the reader selects: QSC_CID is written, as 0, but not read back.
const Fragments kColumnList = {" (QSC_TNAM,    QSC_OWNR,  ",          " QSC_CNAM,   QSC_CID,  ",
                               " QSC_LABL,         QSC_LPOS,  ",     " QSC_HDR,       QSC_HPOS, ",
                               " QSC_JTFY,       QSC_MASK,         ", " QSC_CASE,          QSC_HGHT,       ",
                               " QSC_WDTH,         QSC_PTRN,      ", " QSC_BMAP,        QSC_INIT,         ",
                               " QSC_EDIT,          QSC_CMNT)     "};
// The fragment " 0,  'Amount due', " carries two values, the 0 for QSC_CID and the label. Bitmap 1
// is written as 'Y'.
Fragments amount_insert(const std::string& owner) {
    return joined({{"INSERT INTO " + owner + ".QSCATCOL "}, kColumnList,
                   {"VALUES            ", "('ORDERS', ", "'BOB', ", "'AMOUNT', ", " 0,  'Amount due', ", " 3, ",
                    " 'Sum', ", " 4, ", " 1, ", " '$#,##0.00', ", " 0, ", " -20, ", " 80, ", " 'positive', ",
                    " 'Y', ", " '0', ", " '###.00', ", " 'Mary''s total')"}});
}
// A column without attributes: label and heading take its name.
Fragments note_insert(const std::string& owner) {
    // The key value 'NOTE' is folded to upper case, while the label and heading take the name as
    // it was given, 'note'.
    return joined({{"INSERT INTO " + owner + ".QSCATCOL "}, kColumnList,
                   {"VALUES            ", "('ORDERS', ", "'BOB', ", "'NOTE', ", " 0,  'note', ", " 0, ", " 'note', ",
                    " 0, ", " 0, ", " '', ", " 0, ", " 0, ", " 0, ", " '', ", " 'N', ", " '', ", " '', ", " '')"}});
}
// Owner, table and column pick the row and are not set. QSC_CID, which the INSERT writes, does not
// appear at all.
Fragments amount_update(const std::string& owner) {
    return {"UPDATE " + owner + ".QSCATCOL SET ", " QSC_LABL = 'Amount due', ", " QSC_LPOS = 3, ",
            " QSC_HDR = 'Sum',", " QSC_HPOS = 4, ", " QSC_JTFY = 1, ", " QSC_CASE = 0,", " QSC_HGHT = -20, ",
            " QSC_WDTH = 80, ", " QSC_MASK = '$#,##0.00', ", " QSC_PTRN = 'positive', ", " QSC_BMAP = 'Y', ",
            " QSC_INIT = '0', ", " QSC_EDIT = '###.00',", " QSC_CMNT = 'Mary''s total' ", " WHERE QSC_OWNR = 'BOB' ",
            " AND QSC_TNAM = 'ORDERS' ", " AND QSC_CNAM = 'AMOUNT' "};
}

// The lookup quotes the owner even with delimiting off, whereas the statements generated in the
// same run write DBA bare. The owner is already in upper case, so both name the same one.
const char kTableExistsQuery[] = "SELECT QST_TNAM FROM \"DBA\".QSCATTBL WHERE QST_TNAM  = ?  AND  QST_OWNR = ? ";
const char kColumnExistsQuery[] =
    " SELECT QSC_TNAM FROM \"DBA\".QSCATCOL WHERE QSC_TNAM  = ?  AND  QSC_OWNR = ? AND  QSC_CNAM = ? ";

// Generates statements for one table, "orders", with two columns: amount has its attributes filled
// in and note has next to none. The commands leave the texts in ctx_->syntax_list, and
// take_statements() empties it.
class IbmAttributeSyntaxTest : public IbmRepositoryTest {
protected:
    void SetUp() override {
        IbmRepositoryTest::SetUp();
        std::strcpy(table_.name, "orders");
        table_.owner = text_copy("bob");
        table_.table_id = 101;
        // Values run height, weight, italic, underline, character set, pitch and face. label_font
        // is left at zero on purpose, as the expected statements show.
        table_.data_font = {-12, 400, 1, 0, 0, 34, "Arial"};
        table_.heading_font = {10, 700, 0, 1, 2, 18, "O'Hara Sans"};
        table_.comment = text_copy("it's ok");
        amount_.name = text_copy("amount");
        amount_.label = text_copy("Amount due");
        amount_.label_position = 3;
        amount_.heading = text_copy("Sum");
        amount_.heading_position = 4;
        amount_.justify = 1;
        amount_.mask = text_copy("$#,##0.00");
        amount_.height = -20;
        amount_.width = 80;
        amount_.pattern = text_copy("positive");
        amount_.initial = text_copy("0");
        amount_.bitmap = 1;
        amount_.edit_style = text_copy("###.00");
        amount_.comment = text_copy("Mary's total");
        note_.name = text_copy("note");
        // An empty label here and a heading left null are two forms of "not given"; both must fall
        // back to the column's name.
        note_.label = text_copy("");
        columns_ = host_list_create(ctx_->pool, 0);
        // List order is statement order: amount comes before note in the generated texts.
        drv_list_append(columns_, &amount_);
        drv_list_append(columns_, &note_);
        table_.columns = columns_;
        tables_ = host_list_create(ctx_->pool, 0);
        drv_list_append(tables_, &table_);
        ctx_->syntax_compact = 1;
    }
    void TearDown() override {
        // Statements left over by a test are freed first. first_arg still points to the list
        // destroyed below, so it is cleared before the base fixture looks at the context.
        take_statements();
        for (char* t : texts_) host_mem_free(ctx_->pool, t);
        host_list_destroy(columns_);
        host_list_destroy(tables_);
        ctx_->first_arg = 0;
        ctx_->result = 0;
        IbmRepositoryTest::TearDown();
    }
    // Pool copies are recorded in texts_, which lets TearDown free them without knowing the fields
    // they were put into.
    char* text_copy(const char* value) {
        texts_.push_back(host_mem_strdup(ctx_->pool, value, 0));
        return texts_.back();
    }
    std::vector<std::string> take_statements() {
        std::vector<std::string> texts;
        if (!ctx_->syntax_list) return texts;
        for (void* item = host_list_first(ctx_->syntax_list); item; item = host_list_next(ctx_->syntax_list)) {
            // An item is a block holding a pointer to the text, so both are freed, the text first.
            // The walk keeps its position in the list, not in the freed item.
            texts.push_back(*static_cast<char**>(item));
            host_mem_free(ctx_->pool, *static_cast<char**>(item));
            host_mem_free(ctx_->pool, item);
        }
        host_list_destroy(ctx_->syntax_list);
        // With the field null, the next command starts from an empty list, and the call from
        // TearDown finds nothing to free twice.
        ctx_->syntax_list = nullptr;
        return texts;
    }
    std::vector<std::string> generate(uint16_t command) {
        ctx_->first_arg = u32_from_ptr(tables_);
        ctx_->fourth_arg = 0;
        send(command);
        return take_statements();
    }

    TableEntry table_{};
    ColumnEntry amount_{}, note_{};
    HostList* columns_ = nullptr;
    HostList* tables_ = nullptr;
    std::vector<char*> texts_;
};

TEST_F(IbmAttributeSyntaxTest, InsertsWithoutTestsWhenTheHostSaysSoOrThereIsNoConnection) {
    const std::vector<std::string> inserts = {compact(table_insert("QSCATOWN", "ORDERS", "BOB")),
                                              compact(amount_insert("QSCATOWN")), compact(note_insert("QSCATOWN"))};
    // Without a login there are no settings to consult: the owner is QSCATOWN and names are folded
    // to upper case, as if delimiting were off.
    EXPECT_EQ(generate(CMD_SYNTAX_SAVE_ATTRIBUTES), inserts) << "no connection record";
    connect("qscatalogowner=dba,DelimitIdentifier='No'");
    // With a connection open, fifth_arg is what holds back the existence tests; the tests that
    // want the lookups leave it at 0.
    ctx_->fifth_arg = 42;
    EXPECT_EQ(generate(CMD_SYNTAX_SAVE_ATTRIBUTES),
              (std::vector<std::string>{compact(table_insert("DBA", "ORDERS", "BOB")), compact(amount_insert("DBA")),
                                        compact(note_insert("DBA"))}));
    EXPECT_EQ(seen(), std::vector<Seen>{}) << "nothing asked of the server";
    ctx_->fifth_arg = 0;
}

// The table's row and the first column's exist, the second column's not;
// each test ends its unit of work.
TEST_F(IbmAttributeSyntaxTest, ExistingRowsAreUpdatedTheOthersInserted) {
    connect("qscatalogowner=dba,DelimitIdentifier='No'");
    answer(kTableExistsQuery, {fixed("QST_TNAM", 18)}, {{text("ORDERS")}});
    // Two rules share one text and serve once each: the lookup for amount gets a row and leads to
    // an UPDATE, the one for note gets none and leads to an INSERT.
    answer(kColumnExistsQuery, {fixed("QSC_TNAM", 18)}, {{text("ORDERS")}});
    answer(kColumnExistsQuery, {fixed("QSC_TNAM", 18)}, {});
    // Counted after the connect, so the loop below collects the inputs of the three lookups alone.
    const size_t executions = server_.executions().size();
    EXPECT_EQ(generate(CMD_SYNTAX_SAVE_ATTRIBUTES),
              (std::vector<std::string>{compact(table_update("DBA")), compact(amount_update("DBA")),
                                        compact(note_insert("DBA"))}));
    EXPECT_EQ(seen(), (std::vector<Seen>{{"QSIBM5", 2, kTableExistsQuery},
                                         {"QSIBM5", 3, kColumnExistsQuery},
                                         {"QSIBM5", 3, kColumnExistsQuery}}));
    std::vector<std::vector<std::string>> inputs;
    const auto all = server_.executions();
    for (size_t i = executions; i < all.size(); ++i) {
        inputs.emplace_back();
        for (const sim::Input& in : all[i]) inputs.back().push_back(in.value.text);
    }
    EXPECT_EQ(inputs, (std::vector<std::vector<std::string>>{
                          {"ORDERS", "BOB"}, {"ORDERS", "BOB", "AMOUNT"}, {"ORDERS", "BOB", "NOTE"}}))
        << "names and owner upper-cased, as the statements write them";
    // One commit per lookup, so no read locks are carried from one test to the next.
    EXPECT_EQ(endings(), (std::vector{sim::JournalEntry::Kind::Commit, sim::JournalEntry::Kind::Commit,
                                      sim::JournalEntry::Kind::Commit}));
}

// A failing test is no error: the statement becomes an INSERT.  A name
// longer than the repository's columns is not looked for.
TEST_F(IbmAttributeSyntaxTest, FailedOrImpossibleTestsGiveInserts) {
    connect("qscatalogowner=dba,DelimitIdentifier='No'");
    refuse(kTableExistsQuery);
    // Without columns the command yields the table's statement alone, which keeps the lookup under
    // test the only one.
    table_.columns = nullptr;
    EXPECT_EQ(generate(CMD_SYNTAX_SAVE_ATTRIBUTES),
              std::vector<std::string>{compact(table_insert("DBA", "ORDERS", "BOB"))});
    // The server's -104 is not passed on to the caller.
    EXPECT_EQ(+ctx_->return_code, 0);
    std::strcpy(table_.name, "orders_of_the_year");  // 18 characters: still looked for
    answer(kTableExistsQuery, {fixed("QST_TNAM", 18)}, {});
    generate(CMD_SYNTAX_SAVE_ATTRIBUTES);
    std::strcpy(table_.name, "orders_of_the_years");  // 19: cannot be in the repository
    // The count is taken just before the long name is tried; if it has not moved afterwards, no
    // lookup was sent. The statement is still generated, with all 19 characters of the name.
    const size_t from = seen().size();
    const std::vector<std::string> statements = generate(CMD_SYNTAX_SAVE_ATTRIBUTES);
    EXPECT_EQ(seen().size(), from);
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_NE(statements[0].find("('ORDERS_OF_THE_YEARS', "), std::string::npos) << statements[0];
}

// Delimited names: the repository owner in double quotes, the names as given.
TEST_F(IbmAttributeSyntaxTest, DelimitedNamesAreWrittenAsGiven) {
    connect("qscatalogowner=kim");
    // Existence tests are held back here, so that the INSERT can be expected without preparing an
    // answer.
    ctx_->fifth_arg = 42;
    table_.columns = nullptr;
    const std::vector<std::string> statements = generate(CMD_SYNTAX_SAVE_ATTRIBUTES);
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_EQ(statements[0].substr(0, 30), "INSERT INTO \"kim\".QSCATTBL (QS");
    // The two blanks before 101 arise where one fragment ends with a blank and the next begins
    // with one.
    EXPECT_NE(statements[0].find("VALUES ('orders',  101, 'bob', "), std::string::npos) << statements[0];
    // Deleting needs no column list: the second statement removes the column rows by table and
    // owner, although table_.columns is null here.
    EXPECT_EQ(generate(CMD_SYNTAX_DELETE_ATTRIBUTES),
              (std::vector<std::string>{
                  "DELETE FROM \"kim\".QSCATTBL WHERE  QST_TNAM = 'orders'  AND QST_OWNR = 'bob'",
                  "DELETE FROM \"kim\".QSCATCOL WHERE  QSC_TNAM = 'orders' AND QSC_OWNR = 'bob'"}));
    ctx_->fifth_arg = 0;
}

// Without compact each fragment starts a line of its own.
TEST_F(IbmAttributeSyntaxTest, EachFragmentOnItsOwnLine) {
    // Turns off the compact form that SetUp chose. No connection is made, so the owner is the
    // default QSCATOWN and the names are in upper case.
    ctx_->syntax_compact = 0;
    EXPECT_EQ(generate(CMD_SYNTAX_DELETE_ATTRIBUTES),
              (std::vector<std::string>{
                  block({"DELETE FROM QSCATOWN.QSCATTBL WHERE ", " QST_TNAM = 'ORDERS' ", " AND QST_OWNR = 'BOB'"}),
                  block({"DELETE FROM QSCATOWN.QSCATCOL WHERE ", " QSC_TNAM = 'ORDERS'", " AND QSC_OWNR = 'BOB'"})}));
    // The same fragments serve the compact and the padded comparison, so the two forms may differ
    // in layout but not in content.
    EXPECT_EQ(generate(CMD_SYNTAX_SAVE_ATTRIBUTES),
              (std::vector<std::string>{block(table_insert("QSCATOWN", "ORDERS", "BOB")),
                                        block(amount_insert("QSCATOWN")), block(note_insert("QSCATOWN"))}));
}

}  // namespace
