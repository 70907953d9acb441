// Repository writes against the simulated server: the attribute and
// edit-style statements handed to the host's syntax stream piece by piece,
// the existence probes that reached the server, names and texts with
// quotes, and the edit-style delete inside a transaction.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/host_services.h"
#include "db/common/tests/catalog_record_store.h"
#include "db/mssql/tests/mss_server_test.h"
#include "platform/host/host_control.h"

namespace {

using namespace mss_test;
using Pieces = std::vector<std::string>;

// The probes are matched and compared as exact text, so table, key columns and spacing must agree
// with what the driver sends. The table row is keyed by name and owner, a column row by those two
// plus the column name.
const char kTableProbe[] = "SELECT qst_tid FROM dbo.qscattbl WHERE qst_tnam = 'emp' AND qst_ownr = 'dbo'";
const char kEmpnoProbe[] =
    "SELECT qsc_tid FROM dbo.qscatcol WHERE qsc_tnam = 'emp' AND qsc_ownr = 'dbo' AND qsc_cnam = 'empno'";
const char kEnameProbe[] =
    "SELECT qsc_tid FROM dbo.qscatcol WHERE qsc_tnam = 'emp' AND qsc_ownr = 'dbo' AND qsc_cnam = 'ename'";

// Expected statements are compared piece by piece, so spaces and the cut points between pieces are
// part of the expectation: joining two entries or moving a blank fails a test although the SQL
// would mean the same. The head has 30 pieces, the last three being the name, id and owner values,
// which puts the first font value at index 30.
const Pieces kTableInsertHead = {
    "INSERT INTO dbo.qscattbl", " (qst_tnam, ", "qst_tid, ", "qst_ownr, ",
    "qsd_fhgt, ", "qsd_fwgt, ", "qsd_fitl, ", "qsd_funl, ", "qsd_fchr, ", "qsd_fptc, ", "qsd_ffce, ",
    "qsh_fhgt, ", "qsh_fwgt, ", "qsh_fitl, ", "qsh_funl, ", "qsh_fchr, ", "qsh_fptc, ", "qsh_ffce, ",
    "qsl_fhgt, ", "qsl_fwgt, ", "qsl_fitl, ", "qsl_funl, ", "qsl_fchr, ", "qsl_fptc, ", "qsl_ffce, ",
    "qst_cmnt)   ", "VALUES ", " ( 'emp', ", "OBJECT_ID(\"dbo.emp\"), ", " 'dbo', "};

// Values follow the column order of the head: seven for the data font, seven for the heading font,
// seven for the label font, then the comment. The label weight is written " 400 ,", with the blank
// before the comma, unlike the other two weights.
const Pieces kTableInsertValues = {
    " -10, ", " 400, ", " 'N', ", " 'Y', ", " 0, ", " 34, ", " 'Arial', ",
    " -12, ", " 700, ", " 'Y', ", " 'N', ", " 0, ", " 18, ", " 'Times New Roman', ",
    " 8, ", " 400 ,", " 'N', ", " 'N', ", " 255, ", " 2, ", " 'Courier', ",
    "'Employees')"};

// Index 0 opens the statement, 1 to 7 set the data font, 8 to 14 the heading font, 15 to 21 the
// label font, 22 the comment, and 23 is the condition. The quoting test picks pieces 7, 22 and 23
// by these positions.
const Pieces kTableUpdate = {
    "UPDATE dbo.qscattbl SET ",
    "qsd_fhgt = -10, ", "qsd_fwgt = 400 ,", "qsd_fitl = 'N', ", "qsd_funl = 'Y', ", "qsd_fchr = 0, ",
    "qsd_fptc = 34, ", "qsd_ffce = 'Arial', ",
    "qsh_fhgt = -12, ", "qsh_fwgt = 700 ,", "qsh_fitl = 'Y', ", "qsh_funl = 'N', ", "qsh_fchr = 0, ",
    "qsh_fptc = 18, ", "qsh_ffce = 'Times New Roman', ",
    "qsl_fhgt = 8, ", "qsl_fwgt = 400 ,", "qsl_fitl = 'N', ", "qsl_funl = 'N', ", "qsl_fchr = 255, ",
    "qsl_fptc = 2, ", "qsl_ffce = 'Courier', ",
    "qst_cmnt = 'Employees'", " WHERE qst_tnam = 'emp' AND qst_ownr = 'dbo'"};

// The first 22 pieces are the opening, the 20 column names and VALUES; the last three are the
// values that both columns of emp share. The 17 values that follow differ by column and are kept
// apart below.
const Pieces kColumnInsertHead = {
    "INSERT INTO dbo.qscatcol", " (qsc_tnam, ", "qsc_tid, ", "qsc_ownr, ", "qsc_cnam, ", "qsc_cid, ",
    "qsc_labl, ", "qsc_lpos, ", "qsc_hdr, ", "qsc_hpos, ", "qsc_jtfy, ", "qsc_mask, ", "qsc_case, ",
    "qsc_hght, ", "qsc_wdth, ", "qsc_ptrn, ", "qsc_bmap, ", "qsc_init, ", "qsc_cmnt, ", "qsc_edit, ",
    "qsc_tag) ", " VALUES ", " ( 'emp', ", " OBJECT_ID(\"dbo.emp\"), ", " 'dbo', "};

// The label held by the record is Emp's no, with one quote; the literal doubles it. Fields that
// emp() leaves unset for empno, such as pattern, comment and edit style, are expected as '' and
// its bitmap flag as 'N'.
const Pieces kEmpnoValues = {
    " 'empno', ", "1, ", " 'Emp''s no', ", "1 ,", " 'Number', ", "2, ", "0 ,", " '#####', ", "0 ,", "80 ,",
    "300 ,", " '', ", "'N', ", " '0', ", " '', ", " '', ", "'') "};

// The counterpart with other fields filled: bitmap 1 becomes 'Y', case 2 is written as a number,
// and the label position that emp() leaves unset comes out as 0.
const Pieces kEnameValues = {
    " 'ename', ", "2, ", " 'Name', ", "0 ,", " 'Name', ", "1, ", "1 ,", " '', ", "2 ,", "80 ,",
    "600 ,", " 'notempty', ", "'Y', ", " '', ", " 'The name', ", " 'upper', ", "'') "};

// An update sets neither the id nor qsc_cid nor qsc_tag, which occur in the insert. The condition
// comes in two pieces, the table's key and then the column name.
const Pieces kEmpnoUpdate = {
    "UPDATE dbo.qscatcol SET ", "qsc_labl = 'Emp''s no', ", "qsc_lpos = 1 ,", "qsc_hdr = 'Number', ",
    "qsc_hpos = 2 ,", "qsc_jtfy = 0 ,", "qsc_mask = '#####', ", "qsc_case = 0 ,", "qsc_hght = 80 ,",
    "qsc_wdth = 300 ,", "qsc_ptrn = '', ", "qsc_bmap = 'N', ", "qsc_init = '0', ", "qsc_cmnt = '', ",
    "qsc_edit = '' ", " WHERE qsc_tnam = 'emp' AND qsc_ownr = 'dbo'", " AND qsc_cnam = 'empno'"};

// The first list is taken by value and extended, so the shared head constants stay unchanged for
// the next statement built from them.
Pieces joined(Pieces a, const Pieces& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Objects at namespace scope in one source file are initialised in order of definition, so this
// must stay below both lists it joins; above them it would read vectors not yet constructed.
const Pieces kTableInsert = joined(kTableInsertHead, kTableInsertValues);

// Drops the completion flag and keeps the text. The flags are checked separately by
// expect_piecewise, so comparing the result of this function alone says nothing about where a
// statement was completed.
Pieces pieces_of(const qshost::SyntaxStatement& s) {
    Pieces out;
    for (const qshost::SyntaxPiece& p : s.pieces) out.push_back(p.text);
    return out;
}

// Scripts one existence probe: one row means the catalog row exists, an empty result that it
// doesn't. The value 7 appears in no expected statement, since the inserts look the id up with
// OBJECT_ID, and the column is called qst_tid even when the probe asks for qsc_tid.
sim::Rule probe(const std::string& sql, bool found) {
    std::vector<sim::Row> rows;
    if (found) rows.push_back({sim::Value::of_int(7)});
    sim::Rule r = sim::query_rule(sql, {sim::column("qst_tid", sim::Kind::Int4)}, rows);
    // One use per rule lets the same SQL get another answer later: the table probe finds a row in
    // one case of the save test and is refused in the next.
    r.uses = 1;
    return r;
}

// Scripts a probe that ends in server error 208 instead of a result. The message names qscattbl
// even when the column table is probed; the save test expects an empty message afterwards, so that
// text isn't compared.
sim::Rule refused(const std::string& sql) {
    sim::Rule r = rule(sql, failing(208, 16, "Invalid object name 'dbo.qscattbl'."));
    r.uses = 1;
    return r;
}

class MssRepositoryWriteTest : public MssLoggedInTest {
protected:
    void TearDown() override {
        // The records were made with the fixture's context, so they are released before the base
        // class takes its own state down.
        records_.release();
        MssLoggedInTest::TearDown();
    }

    char* text(const char* value) { return records_.text(value); }
    HostList* list_of(std::vector<void*> items) { return records_.list_of(std::move(items)); }

    // The host's records: emp of dbo with the columns empno and ename.
    TableEntry* emp(bool with_columns = true) {
        TableEntry* t = records_.table("emp");
        t->owner = text("dbo");
        t->comment = text("Employees");
        // The arguments run in the order of the font columns: height, weight, italic, underline,
        // character set, pitch, face. Here -10, 400, 0, 1, 0, 34, Arial becomes " -10, ", " 400,
        // ", " 'N', ", " 'Y', ", " 0, ", " 34, ", " 'Arial', " in the insert.
        t->data_font = catalog_font(-10, 400, 0, 1, 0, 34, "Arial");
        t->heading_font = catalog_font(-12, 700, 1, 0, 0, 18, "Times New Roman");
        t->label_font = catalog_font(8, 400, 0, 0, 255, 2, "Courier");
        // Without columns a save yields just the table's statement, so tests that look at the
        // table row need no column probes scripted.
        if (!with_columns) return t;
        ColumnEntry* empno = column("empno", 1);
        empno->label = text("Emp's no");
        empno->label_position = 1;
        empno->heading = text("Number");
        empno->heading_position = 2;
        empno->mask = text("#####");
        empno->height = 80;
        empno->width = 300;
        empno->initial = text("0");
        ColumnEntry* ename = column("ename", 2);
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
        t->columns = list_of({empno, ename});
        return t;
    }
    ColumnEntry* column(const char* name, uint16_t number) {
        ColumnEntry* c = records_.column(name);
        c->column_number = number;
        return c;
    }

    // One command on the table; answers the statements it handed over.
    std::vector<qshost::SyntaxStatement> send_table(DriverContext* ctx, uint16_t command, TableEntry* t,
                                                    uint32_t fifth_arg = 0) {
        // The host's stream accumulates over the whole test, so the count before the command marks
        // where its own statements begin. The same marking is used with the server's log, which is
        // a separate list: one holds what was handed to the host, the other what was sent.
        const size_t mark = qshost::syntax_statements().size();
        ctx->first_arg = u32_from_ptr(list_of({t}));
        ctx->fifth_arg = fifth_arg;
        send_to(ctx, command);
        const auto& all = qshost::syntax_statements();
        std::vector<qshost::SyntaxStatement> fresh(all.begin() + static_cast<long>(mark), all.end());
        // The completion flags are checked here, so callers that compare only piece texts get this
        // check as well.
        for (const auto& s : fresh) expect_piecewise(s);
        return fresh;
    }
    std::vector<Pieces> pieces(const std::vector<qshost::SyntaxStatement>& statements) {
        std::vector<Pieces> out;
        for (const auto& s : statements) out.push_back(pieces_of(s));
        return out;
    }
    // Every piece goes on except the last, which completes the statement.
    static void expect_piecewise(const qshost::SyntaxStatement& s) {
        // A fatal assertion leaves just this function, not the test, and it is needed because
        // back() on an empty vector is undefined. Writing i + 1 < size avoids the wrap-around that
        // size - 1 would have at zero.
        ASSERT_FALSE(s.pieces.empty()) << s.text;
        for (size_t i = 0; i + 1 < s.pieces.size(); ++i) EXPECT_EQ(s.pieces[i].complete, 0) << s.pieces[i].text;
        EXPECT_EQ(s.pieces.back().complete, 1) << s.pieces.back().text;
    }

    // ---- edit styles ----
    CatalogStyleEntry* style_row(const char* name, const char* mask, int32_t counter, int16_t sequence,
                                 const char* work) {
        return records_.style_row(name, mask, counter, sequence, work);
    }
    void store(const std::vector<CatalogStyleEntry*>& rows) { ctx_->edit_style_table = records_.stored_rows(rows); }
    // Code 217 over the rows; answers the whole statements handed over.
    std::vector<std::string> save_style(std::vector<void*> rows) {
        const size_t mark = qshost::syntax_statements().size();
        ctx_->first_arg = u32_from_ptr(list_of(std::move(rows)));
        send(CMD_SYNTAX_SAVE_EDIT_STYLE);
        // The unary plus passes a promoted copy of the field, so the assertion macro binds its
        // reference to a temporary and not to the record's member.
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        std::vector<std::string> texts;
        const auto& all = qshost::syntax_statements();
        for (size_t i = mark; i < all.size(); ++i) {
            // Edit-style statements arrive as one whole text with no pieces, unlike the attribute
            // statements, which is why these tests compare strings and don't use send_table.
            EXPECT_TRUE(all[i].pieces.empty()) << "handed over without commits: " << all[i].text;
            texts.push_back(all[i].text);
        }
        return texts;
    }

    CatalogRecordStore records_{ctx_};
};

// ---- code 45 ----------------------------------------------------------------

TEST_F(MssRepositoryWriteTest, SaveProbesAndGeneratesUpdatesOrInserts) {
    const Pieces empno_insert = joined(kColumnInsertHead, kEmpnoValues);
    const Pieces ename_insert = joined(kColumnInsertHead, kEnameValues);
    const struct Case {
        const char* what;
        uint32_t fifth_arg;
        std::vector<sim::Rule> rules;
        std::vector<std::string> sent;
        std::vector<Pieces> statements;
    } cases[] = {
        {"rows not stored yet: no probe", 42, {}, {}, {kTableInsert, empno_insert, ename_insert}},
        {"stored rows updated, a missing one inserted",
         0,
         {probe(kTableProbe, true), probe(kEmpnoProbe, true), probe(kEnameProbe, false)},
         {kTableProbe, kEmpnoProbe, kEnameProbe},
         {kTableUpdate, kEmpnoUpdate, ename_insert}},
        {"a probe that fails counts as a missing row",
         0,
         {refused(kTableProbe), refused(kEmpnoProbe), probe(kEnameProbe, false)},
         {kTableProbe, kEmpnoProbe, kEnameProbe},
         {kTableInsert, empno_insert, ename_insert}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rules are added just before the case that uses them, because the second and third cases
        // script different answers for identical SQL.
        for (const sim::Rule& r : c.rules) server_.add_rule(r);
        const size_t mark = statements().size();
        const auto handed = send_table(ctx_, CMD_SYNTAX_SAVE_ATTRIBUTES, emp(), c.fifth_arg);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_STREQ(ctx_->message, "");
        EXPECT_EQ(statements_since(mark), c.sent);
        EXPECT_EQ(pieces(handed), c.statements);
    }
    // The failed probes left no message for the next command to report.
    server_.add_rule(rule("commit tran"));
    send(CMD_COMMIT);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
}

TEST_F(MssRepositoryWriteTest, ZeroFontWeightsAndNoComment) {
    server_.add_rule(probe(kTableProbe, true));
    TableEntry* t = emp(false);
    t->comment = nullptr;
    // With the data and heading weights at zero, the expected update leaves out all font columns,
    // the label's too although its weight is still 400, and sets only the comment. A null comment
    // is written as ''.
    t->data_font.weight = 0;
    t->heading_font.weight = 0;
    EXPECT_EQ(pieces(send_table(ctx_, CMD_SYNTAX_SAVE_ATTRIBUTES, t)),
              (std::vector<Pieces>{{"UPDATE dbo.qscattbl SET ", "qst_cmnt = ''",
                                    " WHERE qst_tnam = 'emp' AND qst_ownr = 'dbo'"}}));

    Pieces insert = kTableInsert;
    // An insert names all its columns, so the zero weights are written out. Past the 30 head
    // pieces, offset 1 is the data font's weight and offset 8 the heading font's, seven values
    // later.
    insert[kTableInsertHead.size() + 1] = " 0, ";
    insert[kTableInsertHead.size() + 8] = " 0, ";
    insert.back() = "'')";
    // No probe is scripted here, since 42 skips it and the rule added above was good for one use.
    EXPECT_EQ(pieces(send_table(ctx_, CMD_SYNTAX_SAVE_ATTRIBUTES, t, 42)), std::vector<Pieces>{insert});
}

TEST_F(MssRepositoryWriteTest, CatalogOwnerOfTheConnectionOrDbo) {
    // The connection's catalog owner changes the prefix of the repository tables. It doesn't touch
    // qst_ownr, which stays the owner of emp, so the probe below has qsrepo in one place and dbo
    // in the other.
    std::strcpy(conn().catalog_owner, "qsrepo");
    server_.add_rule(probe("SELECT qst_tid FROM qsrepo.qscattbl WHERE qst_tnam = 'emp' AND qst_ownr = 'dbo'", false));
    auto handed = send_table(ctx_, CMD_SYNTAX_SAVE_ATTRIBUTES, emp(false));
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].pieces[0].text, "INSERT INTO qsrepo.qscattbl");

    // A context without a connection probes nothing and writes for "dbo".
    DriverContext* other = qshost::new_context(QS_MSS_ROUT);
    const size_t mark = statements().size();
    // The fifth argument is 0, yet inserts are expected: with no connection there is nothing to
    // ask, and the rows are treated as missing.
    handed = send_table(other, CMD_SYNTAX_SAVE_ATTRIBUTES, emp());
    EXPECT_EQ(+other->return_code, 0) << other->message;
    EXPECT_EQ(pieces(handed), (std::vector<Pieces>{kTableInsert, joined(kColumnInsertHead, kEmpnoValues),
                                                    joined(kColumnInsertHead, kEnameValues)}));
    EXPECT_EQ(statements_since(mark), std::vector<std::string>{});
    qshost::free_context(other);
}

TEST_F(MssRepositoryWriteTest, NamesAndTextsWithQuotes) {
    server_.add_rule(probe("SELECT qst_tid FROM dbo.qscattbl WHERE qst_tnam = 'o''ne\"il' AND qst_ownr = 'sc''ott'",
                           true));
    server_.add_rule(probe("SELECT qsc_tid FROM dbo.qscatcol WHERE qsc_tnam = 'o''ne\"il' AND qsc_ownr = 'sc''ott' "
                           "AND qsc_cnam = 'it''s'",
                           true));
    TableEntry* t = emp(false);
    // The name is overwritten in place, so the new text must fit the record's own buffer, whereas
    // owner and comment are pointers set to new texts.
    std::strcpy(t->name, "o'ne\"il");
    t->owner = text("sc'ott");
    t->comment = text("Don't");
    // The quote is the face's 18th character: cut first, then doubled.
    t->data_font = catalog_font(10, 400, 0, 0, 0, 0, "AAAAAAAAAAAAAAAAA'tail");
    ColumnEntry* c = column("it's", 3);
    c->label = text("Emp's");
    c->heading = text("a'b");
    c->mask = text("m'");
    c->pattern = text("p'");
    c->initial = text("'");
    c->edit_style = text("e'");
    c->comment = text("c'");
    t->columns = list_of({c});

    auto handed = send_table(ctx_, CMD_SYNTAX_SAVE_ATTRIBUTES, t);
    ASSERT_EQ(handed.size(), 2u);
    const Pieces table = pieces_of(handed[0]);
    ASSERT_EQ(table.size(), kTableUpdate.size());
    // The face is 17 letters and a quote once "tail" is cut off. The three quotes at the end are
    // the doubled one and the closing delimiter; doubling before cutting could have split the pair
    // and left the literal open.
    EXPECT_EQ(table[7], "qsd_ffce = 'AAAAAAAAAAAAAAAAA''', ");
    EXPECT_EQ(table[22], "qst_cmnt = 'Don''t'");
    EXPECT_EQ(table[23], " WHERE qst_tnam = 'o''ne\"il' AND qst_ownr = 'sc''ott'");
    // In these literals single quotes are doubled and the double quote in the name passes
    // unchanged. An initial value of one quote therefore becomes four: opening, two for the
    // character, closing.
    EXPECT_EQ(pieces_of(handed[1]),
              (Pieces{"UPDATE dbo.qscatcol SET ", "qsc_labl = 'Emp''s', ", "qsc_lpos = 0 ,", "qsc_hdr = 'a''b', ",
                      "qsc_hpos = 0 ,", "qsc_jtfy = 0 ,", "qsc_mask = 'm''', ", "qsc_case = 0 ,", "qsc_hght = 0 ,",
                      "qsc_wdth = 0 ,", "qsc_ptrn = 'p''', ", "qsc_bmap = 'N', ", "qsc_init = '''', ",
                      "qsc_cmnt = 'c''', ", "qsc_edit = 'e''' ",
                      " WHERE qsc_tnam = 'o''ne\"il' AND qsc_ownr = 'sc''ott'", " AND qsc_cnam = 'it''s'"}));

    handed = send_table(ctx_, CMD_SYNTAX_SAVE_ATTRIBUTES, t, 42);
    ASSERT_EQ(handed.size(), 2u);
    const Pieces insert = pieces_of(handed[0]);
    ASSERT_EQ(insert.size(), kTableInsert.size());
    // The id is looked up by the delimited name, its double quote doubled.
    EXPECT_EQ(Pieces(insert.begin() + 27, insert.begin() + 30),
              (Pieces{" ( 'o''ne\"il', ", "OBJECT_ID(\"[sc'ott].[o'ne\"\"il]\"), ", " 'sc''ott', "}));
    EXPECT_EQ(insert[36], " 'AAAAAAAAAAAAAAAAA''', ");
    EXPECT_EQ(insert.back(), "'Don''t')");
    const Pieces column_values = pieces_of(handed[1]);
    // Position 22 skips the opening, 20 column names and VALUES, leaving the 20 values.
    EXPECT_EQ(Pieces(column_values.begin() + 22, column_values.end()),
              (Pieces{" ( 'o''ne\"il', ", " OBJECT_ID(\"[sc'ott].[o'ne\"\"il]\"), ", " 'sc''ott', ", " 'it''s', ",
                      "3, ", " 'Emp''s', ", "0 ,", " 'a''b', ", "0, ", "0 ,", " 'm''', ", "0 ,", "0 ,", "0 ,",
                      " 'p''', ", "'N', ", " '''', ", " 'c''', ", " 'e''', ", "'') "}));
}

TEST_F(MssRepositoryWriteTest, FailingCancelAfterAProbeStopsTheSave) {
    server_.add_rule(probe(kTableProbe, true));
    sim::Rule empno = probe(kEmpnoProbe, true);
    // The probe returns its row and the error comes only when the statement is cancelled. Unlike a
    // refused probe, which counts as a missing row, this ends the command with the server's code
    // and message.
    empno.reply.cancel_error = sim::Error{3980, "Cancel refused", 16, 1};
    server_.add_rule(empno);
    const size_t mark = statements().size();
    const auto handed = send_table(ctx_, CMD_SYNTAX_SAVE_ATTRIBUTES, emp());
    EXPECT_EQ(+ctx_->return_code, 3980);
    // Probing and writing alternate row by row: the table's update is handed over before empno is
    // probed, so it is already out when the save stops.
    EXPECT_STREQ(ctx_->message, "Cancel refused");
    // What was handed over before the stop stays; ename is not probed.
    EXPECT_EQ(pieces(handed), std::vector<Pieces>{kTableUpdate});
    EXPECT_EQ(statements_since(mark), (std::vector<std::string>{kTableProbe, kEmpnoProbe}));
}

// ---- codes 60 and 150 -------------------------------------------------------

TEST_F(MssRepositoryWriteTest, DeletesKeyedByNameOrPreviousName) {
    const struct {
        uint16_t command;
        const char* name;
        const char* old_name;
        const char* owner;
        // The first command keys by the current name, the second by the previous one. A null
        // previous name or owner becomes an empty literal; the condition isn't dropped and the
        // current name isn't used instead.
        const char* key;  // the table columns' condition, with qst_
    } cases[] = {
        {CMD_SYNTAX_DELETE_ATTRIBUTES, "emp", "oldemp", "dbo", "tnam = 'emp' AND qs?_ownr = 'dbo'"},
        {CMD_SYNTAX_DELETE_ATTRIBUTES_2, "emp", "oldemp", "dbo", "tnam = 'oldemp' AND qs?_ownr = 'dbo'"},
        {CMD_SYNTAX_DELETE_ATTRIBUTES_2, "emp", nullptr, "dbo", "tnam = '' AND qs?_ownr = 'dbo'"},
        {CMD_SYNTAX_DELETE_ATTRIBUTES, "o'neil", "x", "sc'ott", "tnam = 'o''neil' AND qs?_ownr = 'sc''ott'"},
        {CMD_SYNTAX_DELETE_ATTRIBUTES_2, "emp", "o'brien", nullptr, "tnam = 'o''brien' AND qs?_ownr = ''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.command));
        TableEntry* t = emp(false);
        std::strcpy(t->name, c.name);
        t->old_name = text(c.old_name);
        t->owner = text(c.owner);
        // Builds the condition for either repository table from one template. For 't' and the
        // first case, "qs" + 't' + "_" + key gives "qst_tnam = 'emp' AND qs?_ownr = 'dbo'", and
        // the question mark is then replaced by t. Only the first one is replaced, so a key may
        // hold just one.
        auto key = [&](char table) {
            std::string k = std::string("qs") + table + "_" + c.key;
            k[k.find('?')] = table;
            return k;
        };
        // One command gives two statements, the table row's delete before that of its column rows.
        EXPECT_EQ(pieces(send_table(ctx_, c.command, t)),
                  (std::vector<Pieces>{{"DELETE FROM dbo.qscattbl WHERE ", key('t')},
                                       {"DELETE FROM dbo.qscatcol WHERE ", key('c')}}));
        EXPECT_EQ(+ctx_->return_code, 0);
    }
}

// ---- code 217 ---------------------------------------------------------------

TEST_F(MssRepositoryWriteTest, EditStyleRowsMatchedAgainstStoredRows) {
    const size_t mark = statements().size();
    // Three new rows against two stored ones: both updated, one inserted.
    store({style_row("it's", "old1", 4, 1, "10"), style_row("it's", "old2", 7, 2, nullptr)});
    CatalogStyleEntry* r1 = style_row("it's", "a'b", 0, 1, "1'0");
    CatalogStyleEntry* r2 = style_row("it's", nullptr, 0, 2, nullptr);
    CatalogStyleEntry* r3 = style_row("it's", "c", 0, 3, "");
    EXPECT_EQ(save_style({r1, r2, r3}),
              (std::vector<std::string>{
                  "update dbo.qscatedt set qse_edit = 'a''b', qse_type =  90 , qse_cntr = 5 , qse_flag = 32 , "
                  "qse_work = '1''0' where qse_name = 'it''s' and  qse_cntr =  4  and  qse_seqn =  1 ",
                  "update dbo.qscatedt set qse_edit = '', qse_type =  90 , qse_cntr = 8 , qse_flag = 32 , "
                  "qse_work = '' where qse_name = 'it''s' and  qse_cntr =  7  and  qse_seqn =  2 ",
                  "insert into dbo.qscatedt values('it''s', 'c', 90, 0, 3, 32, '' )"}));
    // The new counters are also written back into the host's rows, 4 to 5 and 7 to 8, while the
    // inserted row keeps 0. A later save can then match what the statements stored.
    EXPECT_EQ(+r1->counter, 5);
    EXPECT_EQ(+r2->counter, 8);
    EXPECT_EQ(+r3->counter, 0);

    // One new row against three stored ones: one update, two deletes.
    store({style_row("money", "#", 1, 1, nullptr), style_row("money", "##", 2, 2, nullptr),
           style_row("money", "###", 3, 3, nullptr)});
    // Stored rows beyond the new ones are deleted one by one, each by its own counter and
    // sequence, after the update.
    EXPECT_EQ(save_style({style_row("money", "$#", 0, 1, "10")}),
              (std::vector<std::string>{
                  "update dbo.qscatedt set qse_edit = '$#', qse_type =  90 , qse_cntr = 2 , qse_flag = 32 , "
                  "qse_work = '10' where qse_name = 'money' and  qse_cntr =  1  and  qse_seqn =  1 ",
                  "Delete from dbo.qscatedt where qse_name = 'money' and  qse_cntr =  2  and  qse_seqn =  2 ",
                  "Delete from dbo.qscatedt where qse_name = 'money' and  qse_cntr =  3  and  qse_seqn =  3 "}));

    // No stored rows: inserts only.
    ctx_->edit_style_table = nullptr;
    EXPECT_EQ(save_style({style_row("new", "#", 0, 1, "10"), style_row("new", "##", 0, 2, nullptr)}),
              (std::vector<std::string>{"insert into dbo.qscatedt values('new', '#', 90, 0, 1, 32, '10' )",
                                        "insert into dbo.qscatedt values('new', '##', 90, 0, 2, 32, '' )"}));
    // The mark dates from the start of the test, so this covers all three saves: edit-style
    // statements go to the host and none is sent to the server.
    EXPECT_EQ(statements_since(mark), std::vector<std::string>{});
}

TEST_F(MssRepositoryWriteTest, LongEditStyleRowIsHandedOverWhole) {
    // Texts of their columns' full widths, all quotes: twice as long written.
    const std::string name(30, '\'');
    // A text of nothing but quotes is the longest case, since each character is written as two: 30
    // becomes 60, 254 becomes 508 and 32 becomes 64. A buffer sized for the unquoted widths would
    // cut the statement.
    const std::string mask(254, '\'');
    const std::string work(32, '\'');
    store({style_row(name.c_str(), "old", 1, 1, nullptr)});
    const std::vector<std::string> texts = save_style({style_row(name.c_str(), mask.c_str(), 0, 1, work.c_str())});
    EXPECT_EQ(texts, std::vector<std::string>{"update dbo.qscatedt set qse_edit = '" + std::string(508, '\'') +
                                              "', qse_type =  90 , qse_cntr = 2 , qse_flag = 32 , qse_work = '" +
                                              std::string(64, '\'') + "' where qse_name = '" + std::string(60, '\'') +
                                              "' and  qse_cntr =  1  and  qse_seqn =  1 "});
}

// ---- code 218 ---------------------------------------------------------------

TEST_F(MssRepositoryWriteTest, DeleteEditStyleInATransaction) {
    // 700 quotes become 1400 characters in the literal, so the delete must be built without
    // relying on a short fixed length.
    const std::string long_name(700, '\'');
    const struct {
        std::string name;
        std::string quoted;
        bool fails;
    } cases[] = {
        {"money", "money", false},
        {"it's", "it''s", false},
        {long_name, std::string(1400, '\''), false},
        {"gone", "gone", true},
    };
    // These rules get no use limit because begin and commit serve several cases, while each delete
    // is scripted for one.
    server_.add_rule(rule("begin tran"));
    server_.add_rule(rule("commit tran"));
    server_.add_rule(rule("rollback tran"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 10));
        const std::string sql = "delete from dbo.qscatedt where qse_name = '" + c.quoted + "'";
        sim::Rule r = c.fails ? rule(sql, failing(208, 16, "Invalid object name 'dbo.qscatedt'.")) : rule(sql);
        r.uses = 1;
        server_.add_rule(r);
        set_text(c.name.c_str());
        const size_t mark = statements().size();
        send(CMD_DELETE_EDIT_STYLE);
        // The order matters: the delete runs inside the transaction, and its outcome picks the
        // ending. After a rollback the code and message are still those of the failed delete, not
        // replaced by the rollback's success.
        EXPECT_EQ(statements_since(mark),
                  (std::vector<std::string>{"begin tran", sql, c.fails ? "rollback tran" : "commit tran"}));
        EXPECT_EQ(+ctx_->return_code, c.fails ? 208 : 0);
        EXPECT_STREQ(ctx_->message, c.fails ? "Invalid object name 'dbo.qscatedt'." : "");
    }

    // Without a connection nothing is sent and the command fails.
    DriverContext* other = qshost::new_context(QS_MSS_ROUT);
    qshost::set_text(other, &other->text, "money");
    const size_t mark = statements().size();
    send_to(other, CMD_DELETE_EDIT_STYLE);
    // Any nonzero code is accepted. This differs from saving attributes, which succeeds without a
    // connection because it only hands statements to the host.
    EXPECT_NE(+other->return_code, 0);
    EXPECT_EQ(statements_since(mark), std::vector<std::string>{});
    // The text was set by hand on this context, so it is cleared before the context is freed.
    qshost::set_text(other, &other->text, nullptr);
    qshost::free_context(other);
}

}  // namespace
