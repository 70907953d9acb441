// Repository writes: the attribute and edit-style statements handed to the
// host's syntax stream, the existence queries behind them, and the
// immediate delete of an edit style.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/host_services.h"
#include "db/common/tests/catalog_record_store.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_repository_write.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

using sim::Kind;
using Pieces = std::vector<std::string>;

// These texts are compared character for character with the statements the server received, so the
// double space before AND and the trailing space belong to them. The fixture holds emp and scott,
// and without MixedCase both are folded to upper case here.
const char kTableProbe[] = "SELECT QST_TNAM FROM SYSTEM.QSCATTBL WHERE QST_TNAM = 'EMP'  AND QST_OWNR = 'SCOTT' ";
const char kEmpnoProbe[] =
    "SELECT QSC_TNAM FROM SYSTEM.QSCATCOL WHERE QSC_TNAM = 'EMP'  AND QSC_OWNR = 'SCOTT'  AND QSC_CNAM = 'EMPNO'";
const char kEnameProbe[] =
    "SELECT QSC_TNAM FROM SYSTEM.QSCATCOL WHERE QSC_TNAM = 'EMP'  AND QSC_OWNR = 'SCOTT'  AND QSC_CNAM = 'ENAME'";

// The table of the fixture, saved as new rows.
const Pieces kTableInsert = {
    "INSERT INTO SYSTEM.qscattbl(", " qst_tnam,", " qst_ownr,",
    " qsd_fhgt,", " qsd_fwgt,", " qsd_fitl,", " qsd_funl,", " qsd_fchr,", " qsd_fptc,", " qsd_ffce,",
    " qsh_fhgt,", " qsh_fwgt,", " qsh_fitl,", " qsh_funl,", " qsh_fchr,", " qsh_fptc,", " qsh_ffce,",
    " qsl_fhgt,", " qsl_fwgt,", " qsl_fitl,", " qsl_funl,", " qsl_fchr,", " qsl_fptc,", " qsl_ffce,",
    " qst_cmnt) ", " VALUES ",
    "('EMP', ", " 'SCOTT', ",
    " -10,", " 400,", " 'N',", " 'Y',", " 0, ", " 34, ", "'Arial', ",
    " -12, ", " 700, ", " 'Y',", " 'N', ", " 0, ", " 18, ", "'Times New Roman', ",
    " 8, ", " 400, ", " 'N', ", " 'N',", " 255, ", " 2, ", "'Courier', ",
    "'Employees')"};

// The two key columns stand only in the WHERE pieces and are not set. There are 25 pieces: the
// opening, seven for each of the three fonts, the comment and two for the key. The quoting test
// below picks pieces by index, so adding or splitting one shifts its numbers.
const Pieces kTableUpdate = {
    "UPDATE SYSTEM.qscattbl SET ",
    " qsd_fhgt = -10, ", " qsd_fwgt = 400,", " qsd_fitl = 'N', ", " qsd_funl = 'Y', ", " qsd_fchr = 0, ",
    " qsd_fptc = 34, ", " qsd_ffce =  'Arial', ",
    " qsh_fhgt = -12,", " qsh_fwgt = 700,", " qsh_fitl = 'Y', ", " qsh_funl = 'N', ", " qsh_fchr = 0, ",
    " qsh_fptc = 18, ", " qsh_ffce = 'Times New Roman', ",
    " qsl_fhgt = 8,", " qsl_fwgt = 400,", " qsl_fitl = 'N', ", " qsl_funl = 'N', ", " qsl_fchr = 255, ",
    " qsl_fptc = 2, ", " qsl_ffce = 'Courier',",
    " qst_cmnt = 'Employees'", " WHERE qst_tnam = 'EMP' ", " AND qst_ownr = 'SCOTT' "};

// The head is 19 pieces long and names 17 columns, so the value lists below need 17 pieces in the
// same order. The quoting test skips exactly these 19 to reach the values.
const Pieces kColumnInsertHead = {
    "INSERT INTO SYSTEM.qscatcol(", "qsc_tnam,", "qsc_ownr,", "qsc_cnam,", "qsc_labl,", "qsc_lpos,", "qsc_hdr,",
    "qsc_hpos,", "qsc_jtfy,", "qsc_mask,", "qsc_case,", "qsc_hght,", "qsc_wdth,", "qsc_ptrn,", "qsc_bmap,",
    "qsc_init,", "qsc_edit,", "qsc_cmnt", ")VALUES "};

// The quote in the label Emp's no is doubled. The pattern, edit style and comment are left unset
// in the record and are written as '', and the zero bitmap flag becomes 'N'.
const Pieces kEmpnoValues = {
    "('EMP', ", " 'SCOTT', ", " 'EMPNO', ", " 'Emp''s no', ", " 1, ", " 'Number', ", " 2, ", " 0, ", " '#####', ",
    " 0, ", " 80, ", " 300, ", " '', ", " 'N', ", " '0',", "'',", "'')"};

// The counterpart of empno: here the label position, the mask and the initial value are left unset
// and come out as 0, '' and '', while the bitmap flag of 1 becomes 'Y'.
const Pieces kEnameValues = {
    "('EMP', ", " 'SCOTT', ", " 'ENAME', ", " 'Name', ", " 0, ", " 'Name', ", " 1, ", " 1, ", " '', ",
    " 2, ", " 80, ", " 600, ", " 'notempty', ", " 'Y', ", " '',", "'upper',", "'The name')"};

// Pieces are compared exactly, so the uneven spacing counts. The bitmap piece has no space before
// the equals sign when it writes 'N', but the 'Y' form in the quoting test has one.
const Pieces kEmpnoUpdate = {
    "UPDATE SYSTEM.qscatcol SET ", " qsc_labl = 'Emp''s no', ", " qsc_lpos = 1, ", " qsc_hdr = 'Number',",
    " qsc_hpos = 2, ", " qsc_jtfy = 0, ", " qsc_mask = '#####', ", " qsc_case = 0,", " qsc_hght = 80, ",
    " qsc_wdth = 300, ", " qsc_ptrn = '', ", " qsc_bmap= 'N', ", " qsc_init = '0',", " qsc_edit = '',",
    " qsc_cmnt = '' ", " WHERE qsc_ownr = 'SCOTT' ", " AND qsc_tnam = 'EMP' ", " AND qsc_cnam = 'EMPNO' "};

// The first list is taken by value, so the shared constant passed in stays unchanged while its
// copy grows.
Pieces joined(Pieces a, const Pieces& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Only the texts are kept, so a comparison against the lists above says nothing about the complete
// flags. Those are checked separately by expect_commit_flags.
Pieces pieces_of(const qshost::SyntaxStatement& s) {
    Pieces out;
    for (const qshost::SyntaxPiece& p : s.pieces) out.push_back(p.text);
    return out;
}

// Every piece goes on except the last, which completes the statement.
void expect_commit_flags(const qshost::SyntaxStatement& s) {
    // The calls to back() below need at least one piece. A failed ASSERT leaves only this helper,
    // and the calling test goes on.
    ASSERT_FALSE(s.pieces.empty());
    for (size_t i = 0; i + 1 < s.pieces.size(); ++i) EXPECT_EQ(s.pieces[i].complete, 0) << s.pieces[i].text;
    EXPECT_EQ(s.pieces.back().complete, 1) << s.pieces.back().text;
    std::string text;
    // The whole text must equal its pieces joined by CR LF, with no line break before the first or
    // after the last. Pieces A and B give "A\r\nB".
    for (size_t i = 0; i < s.pieces.size(); ++i) text += (i ? "\r\n" : "") + s.pieces[i].text;
    EXPECT_EQ(s.text, text);
}

// The single row holds "X" and not the name asked for. The tests that expect an update therefore
// show that the presence of a row decides, whatever its content; with found false the query
// succeeds with no rows.
sim::Rule probe(const char* sql, bool found) {
    std::vector<sim::Row> rows;
    if (found) rows.push_back({sim::Value::of_text("X")});
    return sim::query_rule(sql, {sim::column("NAME", Kind::Text, 30)}, rows);
}

// The statement itself fails with this number and text, which differs from probe with found false,
// where it succeeds and finds nothing.
sim::Rule error_rule(const std::string& sql, int32_t number, const char* text) {
    sim::Rule rule;
    rule.match.text = sql;
    rule.reply.error = sim::Error{number, text};
    return rule;
}

class OraRepositoryWriteTest : public OraServerTest {
protected:
    // The records were made through ctx_, so they are released before the base fixture takes down
    // its own state.
    void TearDown() override {
        records_.release();
        OraServerTest::TearDown();
    }

    // The journal is cleared after connecting, so the statement lists and counts in a test cover
    // only what the test itself causes.
    void open(const char* dbparm = "") {
        connect(dbparm);
        server_.clear_journal();
    }
    // Tests take this count once their records are built and compare it after drop_syntax_list. A
    // difference means the code under test left a block behind or released one it did not own.
    int live() { return qshost::pool_stats(ctx_->pool).live_blocks; }

    // A name in a writable block, as the host holds it.
    char* text(const char* value) { return records_.text(value); }
    // Marks the places where the value may be null, such as the old name in the third delete case.
    char* maybe(const char* value) { return records_.text(value); }
    HostList* list_of(std::vector<void*> items) { return records_.list_of(std::move(items)); }

    // The host's records: emp of scott with the columns empno and ename.
    TableEntry* emp(bool with_columns = true) {
        TableEntry* t = records_.table("emp");
        // The commands receive a list holding the table and not the table itself. It is kept per
        // table so that save and remove can find it; at() throws for a table that did not come
        // from emp.
        arguments_[t] = list_of({t});
        t->owner = text("scott");
        t->comment = text("Employees");
        // The arguments follow the order of the font columns in the statements. These give -10,
        // 400, 'N', 'Y', 0, 34 and 'Arial': the third and fourth are flags written as letters.
        t->data_font = catalog_font(-10, 400, 0, 1, 0, 34, "Arial");
        t->heading_font = catalog_font(-12, 700, 1, 0, 0, 18, "Times New Roman");
        t->label_font = catalog_font(8, 400, 0, 0, 255, 2, "Courier");
        if (with_columns) {
            // The two columns leave different fields unset, so between them they show both the
            // written value and the default for most fields.
            ColumnEntry* empno = column("empno");
            empno->label = text("Emp's no");
            empno->label_position = 1;
            empno->heading = text("Number");
            empno->heading_position = 2;
            empno->mask = text("#####");
            empno->height = 80;
            empno->width = 300;
            empno->initial = text("0");
            ColumnEntry* ename = column("ename");
            ename->label = text("Name");
            ename->heading = text("Name");
            ename->heading_position = 1;
            ename->justify = 1;
            ename->case_ = 2;
            ename->height = 80;
            ename->width = 600;
            ename->pattern = text("notempty");
            ename->bitmap = 1;
            ename->edit_style = text("upper");
            ename->comment = text("The name");
            // The list order is the order of the column statements, and the tests rely on it: the
            // statement after the table's belongs to empno, the next to ename.
            t->columns = list_of({empno, ename});
        }
        return t;
    }
    ColumnEntry* column(const char* name) { return records_.column(name); }

    // The routes of codes 45, 60 and 150.
    void save(TableEntry* t, uint32_t fifth_arg = 0) {
        ctx_->first_arg = u32_from_ptr(arguments_.at(t));
        // Zero lets the existence queries run and choose between update and insert. The tests pass
        // 42 to skip them, which makes every row an insert.
        ctx_->fifth_arg = fifth_arg;
        // The context is reused between calls, so a status left by an earlier one is cleared
        // before the result is judged.
        ctx_->return_code = 0;
        ora_syntax_save_catalog_attributes(ctx_);
    }
    void remove(TableEntry* t, int old_name) {
        ctx_->first_arg = u32_from_ptr(arguments_.at(t));
        ctx_->return_code = 0;
        ora_syntax_delete_catalog_attributes(ctx_, old_name);
    }

    // The statements handed over since the last call.
    std::vector<qshost::SyntaxStatement> handed_over() {
        const auto& all = qshost::syntax_statements();
        // The host's list keeps growing over the calls, so seen_ marks where the last reading
        // ended. The new statements are copied, and the result stays valid when later calls add
        // more.
        std::vector<qshost::SyntaxStatement> fresh(all.begin() + static_cast<long>(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }
    // The host takes its statements out of syntax_list.
    void drop_syntax_list() {
        HostList* list = ctx_->syntax_list;
        if (!list) return;
        for (HostListNode* n = list->head; n; n = n->next) {
            char* copy;
            // Each list item is a block that holds the pointer to a statement text. The pointer is
            // read out first, since it is lost once the item is freed. Text and item are then
            // freed before the list that links them is destroyed.
            std::memcpy(&copy, n->item, sizeof copy);
            host_mem_free(ctx_->pool, copy);
            host_mem_free(ctx_->pool, n->item);
        }
        host_list_destroy(list);
        // Cleared so that a second call returns at once and does not free the same blocks again.
        ctx_->syntax_list = nullptr;
    }
    int count(sim::JournalEntry::Kind kind) const {
        int n = 0;
        for (const sim::JournalEntry& e : server_.journal()) n += e.kind == kind;
        return n;
    }

    CatalogRecordStore records_{ctx_};
    std::map<TableEntry*, HostList*> arguments_;  // first_arg of each table's commands
    size_t seen_ = 0;
};

// ---- code 45 ------------------------------------------------------------

TEST_F(OraRepositoryWriteTest, SkippedExistenceQueriesGiveInsertsInBothLayouts) {
    open();
    TableEntry* t = emp();
    // Taken after the records are built, so only what the two saves leave behind can change the
    // count.
    const int before = live();
    for (uint8_t compact : {0, 1}) {
        SCOPED_TRACE(compact);
        ctx_->syntax_compact = compact;
        save(t, 42);
        // The unary plus yields a copy of the value, so the macro does not bind a reference to the
        // field itself.
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        const auto s = handed_over();
        // One statement for the table, one for each of the two columns and the closing commit. The
        // ASSERT protects the indexing that follows.
        ASSERT_EQ(s.size(), 4u);
        EXPECT_EQ(pieces_of(s[0]), kTableInsert);
        EXPECT_EQ(pieces_of(s[1]), joined(kColumnInsertHead, kEmpnoValues));
        EXPECT_EQ(pieces_of(s[2]), joined(kColumnInsertHead, kEnameValues));
        EXPECT_EQ(pieces_of(s[3]), Pieces{"COMMIT WORK"});
        for (const auto& statement : s) expect_commit_flags(statement);
    }
    // With the queries skipped nothing reaches the server: the inserts and even COMMIT WORK only
    // go to the syntax stream.
    EXPECT_TRUE(server_.statements().empty());
    // Folded up for the statements, folded back down in the host's records.
    EXPECT_STREQ(t->name, "emp");
    EXPECT_STREQ(t->owner, "scott");
    drop_syntax_list();
    EXPECT_EQ(live(), before);
    EXPECT_EQ(ora_connection(ctx_)->syntax_buffer, nullptr);
}

TEST_F(OraRepositoryWriteTest, StreamOwnerIsTheActiveWindowWhenTheHostGivesNone) {
    open();
    TableEntry* t = emp();
    win16::set_active_window(77);
    // Zero stands for no window given, and the save fills in the active one, 77. The second save
    // starts from 5 and must leave it, although 77 is still active.
    ctx_->word_arg = 0;
    save(t, 42);
    EXPECT_EQ(+ctx_->word_arg, 77);
    ctx_->word_arg = 5;
    save(t, 42);
    EXPECT_EQ(+ctx_->word_arg, 5) << "a window the host names stays";
    EXPECT_EQ(+ctx_->first_arg, u32_from_ptr(arguments_.at(t))) << "the host's argument is given back after quoting";
    drop_syntax_list();
}

TEST_F(OraRepositoryWriteTest, ExistingRowsAreUpdated) {
    open();
    // The decision is made row by row: the table and empno are found and updated, ename is not
    // found and is inserted, all within one save.
    server_.add_rule(probe(kTableProbe, true));
    server_.add_rule(probe(kEmpnoProbe, true));
    server_.add_rule(probe(kEnameProbe, false));
    TableEntry* t = emp();
    const int before = live();
    save(t);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // The three probes are all the server sees, in the order table, empno, ename. The writes
    // themselves are not run here.
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{kTableProbe, kEmpnoProbe, kEnameProbe}));
    const auto s = handed_over();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(pieces_of(s[0]), kTableUpdate);
    EXPECT_EQ(pieces_of(s[1]), kEmpnoUpdate);
    EXPECT_EQ(pieces_of(s[2]), joined(kColumnInsertHead, kEnameValues));
    EXPECT_EQ(pieces_of(s[3]), Pieces{"COMMIT WORK"});
    for (const auto& statement : s) expect_commit_flags(statement);
    drop_syntax_list();
    EXPECT_EQ(live(), before);
}

TEST_F(OraRepositoryWriteTest, FailedExistenceQueryLeavesTheTransactionAlone) {
    open();
    // A failed probe counts as a row not found. All three fail, yet the save ends with code 0, an
    // empty message and plain inserts.
    server_.add_rule(error_rule(kTableProbe, 942, "ORA-00942: table or view does not exist"));
    server_.add_rule(error_rule(kEmpnoProbe, 942, "ORA-00942: table or view does not exist"));
    server_.add_rule(error_rule(kEnameProbe, 942, "ORA-00942: table or view does not exist"));
    TableEntry* t = emp();
    const int before = live();
    save(t);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_STREQ(ctx_->message, "");
    EXPECT_EQ(count(sim::JournalEntry::Kind::Rollback), 0);
    // Checked at the level of the client call as well as in the journal. A rollback here would
    // also undo uncommitted work of the session that has nothing to do with the probe.
    EXPECT_EQ(count_calls("orol"), 0);
    const auto s = handed_over();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(pieces_of(s[0]), kTableInsert);
    EXPECT_EQ(pieces_of(s[2]), joined(kColumnInsertHead, kEnameValues));
    drop_syntax_list();
    EXPECT_EQ(live(), before);
}

TEST_F(OraRepositoryWriteTest, QuotesInNamesAndTextsAreDoubled) {
    open();
    // The probe must carry the doubled quotes too. If it did not match, the rows would not be
    // found and the updates expected below would come out as inserts.
    server_.add_rule(probe("SELECT QST_TNAM FROM SYSTEM.QSCATTBL WHERE QST_TNAM = 'O''NEIL'  AND QST_OWNR = 'SC''OTT' ",
                           true));
    server_.add_rule(probe("SELECT QSC_TNAM FROM SYSTEM.QSCATCOL WHERE QSC_TNAM = 'O''NEIL'  AND QSC_OWNR = 'SC''OTT'  "
                           "AND QSC_CNAM = 'IT''S'",
                           true));
    TableEntry* t = emp(false);
    std::strcpy(t->name, "o'neil");
    t->owner = text("sc'ott");
    t->comment = text("Don't");
    // The quote is the 18th character: cut first, then doubled.
    t->data_font = catalog_font(10, 400, 0, 0, 0, 0, "AAAAAAAAAAAAAAAAA'tail");
    ColumnEntry* c = column("it's");
    c->label = text("Emp's");
    c->heading = text("a'b");
    c->mask = text("m'");
    c->pattern = text("p'");
    c->initial = text("'");
    c->edit_style = text("e'");
    c->comment = text("c'");
    c->bitmap = 1;
    t->columns = list_of({c});

    save(t);
    auto s = handed_over();
    ASSERT_EQ(s.size(), 3u);
    Pieces table = pieces_of(s[0]);
    ASSERT_EQ(table.size(), 25u);
    // Seventeen letters and the quote make the 18 characters that are kept. The quote is doubled
    // and the closing quote follows, which gives three in a row, and "tail" is gone.
    EXPECT_EQ(table[7], " qsd_ffce =  'AAAAAAAAAAAAAAAAA''', ");
    EXPECT_EQ(table[22], " qst_cmnt = 'Don''t'");
    EXPECT_EQ(table[23], " WHERE qst_tnam = 'O''NEIL' ");
    EXPECT_EQ(table[24], " AND qst_ownr = 'SC''OTT' ");
    // The initial value is a lone quote: doubled and enclosed, it is written as four.
    EXPECT_EQ(pieces_of(s[1]),
              (Pieces{"UPDATE SYSTEM.qscatcol SET ", " qsc_labl = 'Emp''s', ", " qsc_lpos = 0, ", " qsc_hdr = 'a''b',",
                      " qsc_hpos = 0, ", " qsc_jtfy = 0, ", " qsc_mask = 'm''', ", " qsc_case = 0,",
                      " qsc_hght = 0, ", " qsc_wdth = 0, ", " qsc_ptrn = 'p''', ", " qsc_bmap = 'Y', ",
                      " qsc_init = '''',", " qsc_edit = 'e''',", " qsc_cmnt = 'c''' ",
                      " WHERE qsc_ownr = 'SC''OTT' ", " AND qsc_tnam = 'O''NEIL' ", " AND qsc_cnam = 'IT''S' "}));

    // The same records are saved again, now as inserts. Had the first save left its doubled quotes
    // in them, O'NEIL would show four quotes here.
    save(t, 42);
    s = handed_over();
    ASSERT_EQ(s.size(), 3u);
    table = pieces_of(s[0]);
    ASSERT_EQ(table.size(), kTableInsert.size());
    EXPECT_EQ(table[26], "('O''NEIL', ");
    EXPECT_EQ(table[27], " 'SC''OTT', ");
    EXPECT_EQ(table[34], "'AAAAAAAAAAAAAAAAA''', ");
    EXPECT_EQ(table.back(), "'Don''t')");
    const Pieces column = pieces_of(s[1]);
    // Skips the 19 pieces of the insert head and compares the 17 values.
    EXPECT_EQ(Pieces(column.begin() + 19, column.end()),
              (Pieces{"('O''NEIL', ", " 'SC''OTT', ", " 'IT''S', ", " 'Emp''s', ", " 0, ", " 'a''b', ", " 0, ",
                      " 0, ", " 'm''', ", " 0, ", " 0, ", " 0, ", " 'p''', ", " 'Y', ", " '''',", "'e''',",
                      "'c''')"}));
    drop_syntax_list();
}

TEST_F(OraRepositoryWriteTest, MixedCaseWritesNamesAsTheHostHoldsThem) {
    // With this setting the names are not folded, and the probes also spell their own table and
    // column names in lower case.
    open("MixedCase=1");
    const char table_probe[] = "SELECT qst_tnam FROM SYSTEM.qscattbl WHERE qst_tnam = 'Emp'  AND qst_ownr = 'Scott' ";
    server_.add_rule(probe(table_probe, false));
    server_.add_rule(probe("SELECT qsc_tnam FROM SYSTEM.qscatcol WHERE qsc_tnam = 'Emp'  AND qsc_ownr = 'Scott'  AND "
                           "qsc_cnam = 'EmpNo'",
                           true));
    TableEntry* t = emp(false);
    std::strcpy(t->name, "Emp");
    t->owner = text("Scott");
    ColumnEntry* c = column("EmpNo");
    t->columns = list_of({c});
    save(t);
    ASSERT_EQ(server_.statements().size(), 2u);
    EXPECT_EQ(server_.statements()[0], table_probe);
    const auto s = handed_over();
    ASSERT_EQ(s.size(), 3u);
    const Pieces table = pieces_of(s[0]);
    // The table probe finds no row, so this is an insert, and its key values stand at 26 and 27,
    // right after the VALUES piece.
    EXPECT_EQ(table[26], "('Emp', ");
    EXPECT_EQ(table[27], " 'Scott', ");
    const Pieces column = pieces_of(s[1]);
    // The column was found, so its statement is an update, whose last three pieces are the key.
    EXPECT_EQ(Pieces(column.end() - 3, column.end()),
              (Pieces{" WHERE qsc_ownr = 'Scott' ", " AND qsc_tnam = 'Emp' ", " AND qsc_cnam = 'EmpNo' "}));
    EXPECT_STREQ(t->name, "Emp");
    EXPECT_STREQ(c->name, "EmpNo");
    drop_syntax_list();
}

TEST_F(OraRepositoryWriteTest, WithoutCursorOrColumnsOneInsertAndTheCommit) {
    login(ctx_, "");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // Makes sure of the state the test is about: logged in, but with no cursor for the existence
    // queries. The save then asks nothing and writes an insert without reporting an error.
    ASSERT_EQ(+ctx_->dbms_handle, 0u);
    server_.clear_journal();
    TableEntry* t = emp(false);
    t->comment = nullptr;
    const int before = live();
    save(t);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_TRUE(server_.statements().empty());
    const auto s = handed_over();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(pieces_of(s[0]).back(), "'')");  // no comment is written as ''
    EXPECT_EQ(pieces_of(s[1]), Pieces{"COMMIT WORK"});
    drop_syntax_list();
    EXPECT_EQ(live(), before);
}

TEST_F(OraRepositoryWriteTest, WithoutConnectionNothingIsGenerated) {
    // The records need no connection, so the missing open() is the only thing that sets this test
    // apart from the others.
    TableEntry* t = emp();
    save(t);
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_STREQ(ctx_->message, "Not connected to the database.");
    remove(t, 0);
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    ctx_->first_arg = u32_from_ptr(list_of({}));
    ora_save_edit_styles(ctx_);
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    qshost::set_text(ctx_, &ctx_->text, "x");
    ora_delete_edit_style(ctx_);
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_TRUE(handed_over().empty());
}

// ---- codes 60 and 150 ---------------------------------------------------

TEST_F(OraRepositoryWriteTest, DeletesAreKeyedByNameOrOldName) {
    open();
    // Longer than the key can be: of the 100 letters 63 are kept, as the last case shows.
    const std::string long_name(100, 'n');
    struct Case {
        const char* name;
        const char* old_name;
        const char* owner;
        int old_flag;
        std::string key;    // as written between the quotes
        std::string owner_key;
    };
    // The part of a name before the dot is dropped and the owner comes from its own field, so
    // sales.emp owned by scott gives EMP and SCOTT. Flag 1 takes the old name instead, giving
    // OLDEMP, and a null old name gives an empty key.
    const Case cases[] = {
        {"sales.emp", "scott.oldemp", "scott", 0, "EMP", "SCOTT"},
        {"sales.emp", "scott.oldemp", "scott", 1, "OLDEMP", "SCOTT"},
        {"emp", nullptr, "scott", 1, "", "SCOTT"},
        {"o'neil", "o'brien", "sc'ott", 1, "O''BRIEN", "SC''OTT"},
        {long_name.c_str(), "x", "scott", 0, std::string(63, 'N'), "SCOTT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.old_flag));
        TableEntry* t = emp(false);
        std::strcpy(t->name, c.name);
        t->old_name = maybe(c.old_name);
        t->owner = text(c.owner);
        const int before = live();
        remove(t, c.old_flag);
        EXPECT_EQ(+ctx_->return_code, 0);
        const auto s = handed_over();
        // Only the two deletes are handed over. Unlike a save, no COMMIT WORK follows them.
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(pieces_of(s[0]), (Pieces{"DELETE FROM SYSTEM.qscattbl WHERE ", " qst_tnam = '" + c.key + "' ",
                                           " AND qst_ownr = '" + c.owner_key + "'"}));
        EXPECT_EQ(pieces_of(s[1]), (Pieces{"DELETE FROM SYSTEM.qscatcol WHERE ", " qsc_tnam = '" + c.key + "'",
                                           " AND qsc_ownr = '" + c.owner_key + "'"}));
        for (const auto& statement : s) expect_commit_flags(statement);
        drop_syntax_list();
        EXPECT_EQ(live(), before);
    }
    EXPECT_TRUE(server_.statements().empty());
}

// ---- code 217 -----------------------------------------------------------

class OraEditStyleWriteTest : public OraRepositoryWriteTest {
protected:
    CatalogStyleEntry* row(const char* name, const char* text_value, int32_t counter, int16_t sequence,
                           const char* extra) {
        return records_.style_row(name, text_value, counter, sequence, extra);
    }
    // The stored rows as code 215 lists them: keyed by name, in sequence order.
    void store(std::vector<CatalogStyleEntry*> rows) { ctx_->edit_style_table = records_.stored_rows(rows); }
    // Code 217 over the rows; answers the statements handed over.
    std::vector<std::string> save_style(std::vector<void*> rows) {
        ctx_->first_arg = u32_from_ptr(list_of(std::move(rows)));
        // The argument list is already built at this point, so it is part of the baseline and not
        // mistaken for a leak.
        const int before = live();
        ctx_->return_code = 0;
        ora_save_edit_styles(ctx_);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(ora_connection(ctx_)->syntax_buffer, nullptr);
        std::vector<std::string> texts;
        for (const auto& s : handed_over()) {
            EXPECT_TRUE(s.pieces.empty()) << "handed over without commits: " << s.text;
            texts.push_back(s.text);
        }
        drop_syntax_list();
        EXPECT_EQ(live(), before);
        return texts;
    }

};

TEST_F(OraEditStyleWriteTest, MoreNewRowsThanStoredUpdateThenInsert) {
    open();
    // New rows are paired with the stored ones in order. Each update looks for the stored counter
    // and writes that counter plus one, 4 to 5 and 7 to 8, so it changes nothing if the row's
    // counter has moved on in the meantime.
    store({row("it's", "old1", 4, 1, "10"), row("it's", "old2", 7, 2, nullptr)});
    CatalogStyleEntry* r1 = row("it's", "a'b", 0, 1, "1'0");
    CatalogStyleEntry* r2 = row("it's", nullptr, 0, 2, nullptr);
    // The third row has no stored partner and is inserted with counter 0. Its empty extra text is
    // written as NULL, just like the null one of r2, whereas r2's null text becomes ''.
    CatalogStyleEntry* r3 = row("it's", "c", 0, 3, "");
    EXPECT_EQ(save_style({r1, r2, r3}),
              (std::vector<std::string>{
                  "UPDATE SYSTEM.qscatedt set qse_edit = 'a''b', qse_type = 90 , qse_cntr = 5 , qse_flag = 32 , "
                  "qse_work = '1''0' where qse_name = 'it''s' and  qse_cntr =  4  and qse_seqn =  1 ",
                  "UPDATE SYSTEM.qscatedt set qse_edit = '', qse_type = 90 , qse_cntr = 8 , qse_flag = 32 , "
                  "qse_work = NULL where qse_name = 'it''s' and  qse_cntr =  7  and qse_seqn =  2 ",
                  "INSERT INTO SYSTEM.qscatedt values('it''s', 'c', 90, 0, 3, 32, NULL  )"}));
    // The new counters are also put back into the host's rows, in place of the zeros they came
    // with.
    EXPECT_EQ(+r1->counter, 5);
    EXPECT_EQ(+r2->counter, 8);
    EXPECT_EQ(+r3->counter, 0);
    EXPECT_TRUE(server_.statements().empty());
}

TEST_F(OraEditStyleWriteTest, FewerNewRowsThanStoredDeleteTheRest) {
    open();
    store({row("money", "#", 1, 1, nullptr), row("money", "##", 2, 2, nullptr), row("money", "###", 3, 3, nullptr)});
    // One new row against three stored: the first is updated, and the other two are deleted, each
    // by its own stored counter and sequence.
    CatalogStyleEntry* r1 = row("money", "$#", 0, 1, "10");
    EXPECT_EQ(save_style({r1}),
              (std::vector<std::string>{
                  "UPDATE SYSTEM.qscatedt set qse_edit = '$#', qse_type = 90 , qse_cntr = 2 , qse_flag = 32 , "
                  "qse_work = '10' where qse_name = 'money' and  qse_cntr =  1  and qse_seqn =  1 ",
                  "delete from SYSTEM.qscatedt where qse_name = 'money' and  qse_cntr =  2  and  qse_seqn =  2 ",
                  "delete from SYSTEM.qscatedt where qse_name = 'money' and  qse_cntr =  3  and  qse_seqn =  3 "}));
}

TEST_F(OraEditStyleWriteTest, LongRowIsHandedOverWhole) {
    open();
    // Texts of their columns' full widths, all quotes: twice as long written,
    // far beyond six lines.
    const std::string name(30, '\'');
    const std::string mask(254, '\'');
    const std::string work(32, '\'');
    // The stored row carries the same name, since the stored rows are keyed by it; that makes the
    // new row an update and not an insert.
    store({row(name.c_str(), "old", 1, 1, nullptr)});
    CatalogStyleEntry* r = row(name.c_str(), mask.c_str(), 0, 1, work.c_str());
    const std::vector<std::string> texts = save_style({r});
    ASSERT_EQ(texts.size(), 1u);
    // Every quote is doubled: 254 become 508, 32 become 64 and 30 become 60. Comparing the whole
    // text shows that nothing was cut off.
    EXPECT_EQ(texts[0], "UPDATE SYSTEM.qscatedt set qse_edit = '" + std::string(508, '\'') +
                            "', qse_type = 90 , qse_cntr = 2 , qse_flag = 32 , qse_work = '" + std::string(64, '\'') +
                            "' where qse_name = '" + std::string(60, '\'') + "' and  qse_cntr =  1  and qse_seqn =  1 ");
}

// ---- code 218 -----------------------------------------------------------

TEST_F(OraRepositoryWriteTest, DeleteEditStyleCommits) {
    open();
    // Doubling turns these 700 quotes into 1400, so the statement is far longer than for an
    // ordinary name.
    const std::string long_name(700, '\'');
    for (const std::string& name : {std::string("it's"), long_name}) {
        std::string quoted;
        for (char ch : name) quoted += ch == '\'' ? "''" : std::string(1, ch);
        const std::string sql = "DELETE FROM SYSTEM.qscatedt where qse_name = '" + quoted + "'";
        sim::Rule rule;
        rule.match.text = sql;
        rule.reply.rows_affected = 2;
        server_.add_rule(rule);
        // Cleared on each pass, so the commit of the first name is not counted again for the
        // second.
        server_.clear_journal();
        qshost::set_text(ctx_, &ctx_->text, name.c_str());
        // The delete must leave the host's text pointer as it was; the quoted form may not take
        // its place.
        char* given = ctx_->text;
        const int before = live();
        ctx_->return_code = 0;
        ora_delete_edit_style(ctx_);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(server_.statements(), std::vector<std::string>{sql});
        // This delete runs on the server at once and commits itself, unlike the edit style save,
        // which only hands its statements over.
        EXPECT_EQ(count(sim::JournalEntry::Kind::Commit), 1);
        EXPECT_EQ(count(sim::JournalEntry::Kind::Rollback), 0);
        EXPECT_EQ(+ctx_->text, given);
        EXPECT_EQ(live(), before);
    }
}

TEST_F(OraRepositoryWriteTest, DeleteEditStyleErrorRollsBack) {
    open();
    const std::string sql = "DELETE FROM SYSTEM.qscatedt where qse_name = 'gone'";
    server_.add_rule(error_rule(sql, 942, "ORA-00942: table or view does not exist"));
    server_.clear_journal();
    qshost::set_text(ctx_, &ctx_->text, "gone");
    const int before = live();
    ctx_->return_code = 0;
    ora_delete_edit_style(ctx_);
    // The server's error number becomes the return code and its text the message. Here the failure
    // does roll back, exactly once, in contrast to a failed existence query.
    EXPECT_EQ(+ctx_->return_code, 942);
    EXPECT_STREQ(ctx_->message, "ORA-00942: table or view does not exist");
    EXPECT_EQ(count(sim::JournalEntry::Kind::Commit), 0);
    EXPECT_EQ(count(sim::JournalEntry::Kind::Rollback), 1);
    EXPECT_EQ(live(), before);
}

}  // namespace
