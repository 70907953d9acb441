// The repository writers: the exact line blocks of every statement, the
// existence tests that choose UPDATE or INSERT (and fifth_arg 42 that skips
// them), quotes doubled in texts and names, texts past the line limit, the
// edit-style walk and the edit-style delete the driver runs itself.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/drv_keys.h"
#include "db/informix/tests/inf_catalog_test.h"

namespace {

using inf_test::catalog_rule;
using inf_test::InfCatalogTest;
using inf_test::rows_rule;
using inf_test::T;
using Texts = std::vector<std::string>;

// The texts are compared with what reaches the server, so every blank counts. The two ? take the
// table name first and the owner second, the order SaveUpdatesTheRowsThatExist checks in the
// inputs sent.
constexpr char kTableExists[] = " select qst_tnam from 'informix' . qscattbl where qst_tnam = ? and qst_ownr = ?";
constexpr char kColumnExists[] =
    " select qsc_tnam from 'informix' . qscatcol where qsc_tnam = ? and qsc_ownr = ? and qsc_cnam = ?";

// One padded line; a continuation line after its 7 blanks.
std::string line(const std::string& text) { return text + std::string(120 - text.size() % 120, ' '); }
// The 7 blanks count towards the 120: " 101, " has 6 characters, makes 13 with them and gets 107
// blanks after it. A longer text is padded to the next multiple of 120, and only its start is
// indented.
std::string more(const std::string& text) { return line("       " + text); }
// The width of a line of that many characters in the stand-in's font of
// 8 pixels a character, with the ";" after it.
uint32_t width(uint32_t characters) { return characters * 8 + 8; }
// Only the first line starts at the left edge, and each piece of rest begins a new line. One
// missing or extra blank within a piece shifts the text, but blanks at its end vanish in the
// padding.
std::string block(const std::string& first, const Texts& rest) {
    std::string text = line(first);
    for (const std::string& piece : rest) text += more(piece);
    return text;
}

// The font lines of a table statement: "prefix_column = value, " each.
Texts font_lines(const char* prefix, const Texts& values) {
    // The order is that of the values in kDataFont, kHeadingFont and kLabelFont, matched by
    // position. A list of more than seven values would read past this array.
    static const char* const kColumns[] = {"fhgt", "fwgt", "fitl", "funl", "fchr", "fptc", "ffce"};
    Texts lines;
    for (size_t i = 0; i < values.size(); ++i)
        lines.push_back(std::string(" ") + prefix + "_" + kColumns[i] + " = " + values[i] + ", ");
    // Each line ends in a comma, also the last, so a font can never close the SET list. "qsd" with
    // "-12" first gives " qsd_fhgt = -12, ".
    return lines;
}
// Keeps the order of the parts, which is the order of the lines in the statement.
Texts joined(std::initializer_list<Texts> parts) {
    Texts all;
    for (const Texts& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// These are the fonts of SetUp() as SQL values: the third and fourth numbers turn into 'Y' or 'N',
// and the face name is quoted. A change to data_font there must be repeated here.
const Texts kDataFont = {"-12", "400", "'Y'", "'N'", "0", "34", "'Arial'"};
// The face name is O'Hara Sans in SetUp(), so this value also shows a quote doubled in a font
// name.
const Texts kHeadingFont = {"10", "700", "'N'", "'Y'", "2", "18", "'O''Hara Sans'"};
// SetUp() leaves the label font alone, so it stays zeroed by table_{}: numbers are 0, the two
// flags 'N' and the face name an empty text, not NULL.
const Texts kLabelFont = {"0", "0", "'N'", "'N'", "0", "0", "''"};

// Expects the comment as a finished SQL literal, with its outer quotes and inner quotes doubled.
// Names and values are listed in the same order, three keys, then 21 font entries, then the
// comment, so a column added to one half needs its value at the same place in the other.
std::string table_insert(const std::string& comment) {
    Texts rest = {"(qst_tnam, ", " qst_tid, ", " qst_ownr, "};
    for (const char* prefix : {"qsd", "qsh", "qsl"})
        for (const char* column : {"fhgt", "fwgt", "fitl", "funl", "fchr", "fptc", "ffce"})
            rest.push_back(std::string(" ") + prefix + "_" + column + ", ");
    rest.push_back(" qst_cmnt) ");
    // The 4 leading blanks come on top of the 7 of more(), so they are part of the exact text.
    rest.push_back("    VALUES ");
    rest.push_back("('orders', ");
    rest.push_back(" 101, ");
    rest.push_back(" 'bob', ");
    for (const Texts* font : {&kDataFont, &kHeadingFont, &kLabelFont})
        for (const std::string& value : *font) rest.push_back(" " + value + ", ");
    // The comment with its closing bracket goes last. If it is longer than a line, more() pads its
    // end to the next multiple of 120 and the statement remains made of whole lines.
    std::string text = block("INSERT INTO 'informix'.qscattbl ", rest);
    return text + more(" " + comment + ")");
}

// The owner is passed as a finished literal, since one test has an owner other than bob. The other
// values are those of SetUp().
std::string table_update(const std::string& owner = "'bob'") {
    const Texts data = font_lines("qsd", kDataFont);
    // The table id stands between the first and the second line of the data font, which is why
    // that font is split here while the other two go in whole. The comment is the last assignment
    // and has no comma after it.
    Texts rest = joined({{data[0], " qst_tid = 101, "}, Texts(data.begin() + 1, data.end()),
                         font_lines("qsh", kHeadingFont), font_lines("qsl", kLabelFont),
                         {" qst_cmnt = 'it''s ok' ", " WHERE qst_tnam = 'orders' ", " AND qst_ownr = " + owner + " "}});
    return block("UPDATE 'informix'.qscattbl SET ", rest);
}

// The 17 names shared by both column INSERTs. The value lists below follow them by position, so a
// name moved here needs its value moved in amount_insert() and note_insert().
const Texts kColumnNames = {"(qsc_tnam, ", " qsc_ownr, ", " qsc_cnam, ", " qsc_labl, ", " qsc_lpos, ", " qsc_hdr, ",
                            " qsc_hpos, ", " qsc_jtfy, ", " qsc_mask, ", " qsc_case, ", " qsc_hght, ", " qsc_wdth, ",
                            " qsc_ptrn, ", " qsc_bmap, ", " qsc_init, ", " qsc_edit, ", " qsc_cmnt) "};

// The values of amount_ from SetUp(). The bitmap flag 1 is written 'Y', and the case, which
// SetUp() never sets, is written 0. The blanks after VALUES run into the padding and make no
// difference.
std::string amount_insert() {
    return block("INSERT INTO 'informix'.qscatcol ",
                 joined({kColumnNames,
                         {"VALUES            ", "('orders', ", " 'bob', ", " 'amount', ", " 'Amount due', ", " 3, ",
                          " 'Sum', ", " 4, ", " 1, ", " '$#,##0.00', ", " 0, ", " 20, ", " 80, ", " 'positive', ",
                          " 'Y', ", " '0', ", " '###.00', ", " 'Mary''s total')"}}));
}
// A column with no texts: label and heading take its name.
std::string note_insert(const std::string& owner = "'bob'") {
    // Numbers that were never set come out as 0, the bitmap flag as 'N', and the null texts as ''
    // except for the label and heading.
    return block("INSERT INTO 'informix'.qscatcol ",
                 joined({kColumnNames,
                         {"VALUES            ", "('orders', ", " " + owner + ", ", " 'note', ", " 'note', ", " 0, ",
                          " 'note', ", " 0, ", " 0, ", " '', ", " 0, ", " 0, ", " 0, ", " '', ", " 'N', ", " '', ",
                          " '', ", " '')"}}));
}
std::string amount_update(const std::string& owner = "'bob'") {
    // The order differs from the INSERT: the mask comes after the width here, not after the
    // justification. The key columns are not assigned, they only appear in the WHERE, owner first.
    // A few lines end in a comma without a blank, which the padding hides.
    return block("UPDATE 'informix'.qscatcol SET ",
                 {" qsc_labl = 'Amount due', ", " qsc_lpos = 3, ", " qsc_hdr = 'Sum',", " qsc_hpos = 4, ",
                  " qsc_jtfy = 1, ", " qsc_case = 0,", " qsc_hght = 20, ", " qsc_wdth = 80, ",
                  " qsc_mask = '$#,##0.00', ", " qsc_ptrn = 'positive', ", " qsc_bmap = 'Y', ", " qsc_init = '0', ",
                  " qsc_edit = '###.00',", " qsc_cmnt = 'Mary''s total' ", " WHERE qsc_ownr = " + owner + " ",
                  " AND qsc_tnam = 'orders' ", " AND qsc_cnam = 'amount' "});
}

// Builds one table, orders of bob, with two columns: amount with nearly everything set and note
// with only a name. generate() hands it to the driver and collects the statements, which the tests
// compare with the builders above. Tests may change table_ before they call generate().
class InfRepositoryWriteTest : public InfCatalogTest {
protected:
    void SetUp() override {
        // The base is set up first and torn down last, because the texts and lists made here come
        // from ctx_->pool and go back to it.
        InfCatalogTest::SetUp();
        // The name is an array inside the entry and is copied in, while the owner and the comment
        // are pointers to texts that text() keeps until TearDown().
        std::strcpy(table_.name, "orders");
        table_.owner = text("bob");
        table_.table_id = 101;
        // Must stay in step with kDataFont and kHeadingFont: the 1, 0 after the weight become 'Y',
        // 'N' there.
        table_.data_font = {-12, 400, 1, 0, 0, 34, "Arial"};
        table_.heading_font = {10, 700, 0, 1, 2, 18, "O'Hara Sans"};
        table_.comment = text("it's ok");
        amount_.name = text("amount");
        amount_.label = text("Amount due");
        amount_.label_position = 3;
        amount_.heading = text("Sum");
        amount_.heading_position = 4;
        amount_.justify = 1;
        amount_.mask = text("$#,##0.00");
        amount_.height = 20;
        amount_.width = 80;
        amount_.pattern = text("positive");
        amount_.initial = text("0");
        amount_.bitmap = 1;
        amount_.edit_style = text("###.00");
        amount_.comment = text("Mary's total");
        // All other fields stay zero or null from the braces at the declaration, which is what
        // note_insert() expects.
        note_.name = text("note");
        // The lists hold the addresses of members of this fixture, so the entries are not freed
        // with them. The order of appending is the order of the column statements: amount, then
        // note.
        columns_ = host_list_create(ctx_->pool, 0);
        drv_list_append(columns_, &amount_);
        drv_list_append(columns_, &note_);
        table_.columns = columns_;
        tables_ = host_list_create(ctx_->pool, 0);
        drv_list_append(tables_, &table_);
    }
    void TearDown() override {
        // Frees statements a test left behind, as when it stopped before taking them. After a
        // normal generate() the list is already null and this does nothing.
        take_statements();
        for (char* t : texts_) host_mem_free(ctx_->pool, t);
        host_list_destroy(columns_);
        host_list_destroy(tables_);
        // first_arg still holds the address of a list that was just destroyed, so it is cleared
        // before the base class goes on.
        ctx_->first_arg = 0;
        ctx_->result = 0;
        InfCatalogTest::TearDown();
    }

    // The copy belongs to texts_ and is freed in TearDown(), so callers never free it. The pointer
    // stays good when the vector grows, because the vector holds pointers and not the characters.
    char* text(const char* value) {
        texts_.push_back(host_mem_strdup(ctx_->pool, value, 0));
        return texts_.back();
    }
    // The statements of the syntax list, given back as the host does.
    Texts take_statements() {
        Texts texts;
        // No list means that no statement was written, and the caller gets an empty result.
        if (!ctx_->syntax_list) return texts;
        for (void* item = host_list_first(ctx_->syntax_list); item; item = host_list_next(ctx_->syntax_list)) {
            // Each item is a small block whose first field points to the text. The text is copied
            // out before both blocks are freed, first the text and then the item that points to
            // it.
            texts.push_back(*static_cast<char**>(item));
            host_mem_free(ctx_->pool, *static_cast<char**>(item));
            host_mem_free(ctx_->pool, item);
        }
        host_list_destroy(ctx_->syntax_list);
        // Without this, the call in TearDown() would walk and destroy the same list again.
        ctx_->syntax_list = nullptr;
        return texts;
    }
    // Passes the table list as a 32-bit address in first_arg and returns the statements in the
    // order written. fifth_arg is left to the caller, who must put it back to 0 after using 42.
    Texts generate(uint16_t command) {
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

// Without a connection, or with fifth_arg 42, nothing is tested: INSERTs.
TEST_F(InfRepositoryWriteTest, SaveWithoutTestsWritesInserts) {
    struct Case {
        const char* what;
        uint32_t dbms_handle, fifth_arg;
    };
    // The second case sets the handle to 0, so the real one is kept here and restored after the
    // loop, before TearDown() needs the context.
    const uint32_t handle = ctx_->dbms_handle;
    for (const Case& c : {Case{"fifth_arg 42", handle, 42}, Case{"not connected", 0, 0}}) {
        SCOPED_TRACE(c.what);
        ctx_->dbms_handle = c.dbms_handle;
        ctx_->fifth_arg = c.fifth_arg;
        // Limits the check below to calls made by this round of the loop.
        const size_t from = mark();
        EXPECT_EQ(generate(CMD_SYNTAX_SAVE_ATTRIBUTES),
                  (Texts{table_insert("'it''s ok'"), amount_insert(), note_insert()}));
        // Not even a commit may reach the client library, since there was no existence test to
        // end.
        EXPECT_EQ(client_calls(from), std::vector<std::string>{});
        // The widest: "INSERT INTO 'informix'.qscattbl ".
        EXPECT_EQ(+ctx_->result, width(32));
    }
    ctx_->dbms_handle = handle;
    ctx_->fifth_arg = 0;
}

// The existence tests, with the names cut to their host variables: the
// table's row and the first column's exist, the second column's not.
TEST_F(InfRepositoryWriteTest, SaveUpdatesTheRowsThatExist) {
    // 14 characters, longer than the host variable: the look-ups below send "informix", the first
    // 8, while the statements must name the full owner.
    table_.owner = text("informix_staff");
    server_.add_rule(catalog_rule(kTableExists, {"qst_tnam"}, {{T("orders")}}));
    sim::Rule first = catalog_rule(kColumnExists, {"qsc_tnam"}, {{T("orders")}});
    // The rule serves one look-up, the one for amount. The look-up for note then falls to the rule
    // added next, which returns no row, so note gets an INSERT.
    first.uses = 1;
    server_.add_rule(first);
    server_.add_rule(catalog_rule(kColumnExists, {"qsc_tnam"}, {}));
    const size_t from = mark();
    const Texts statements = generate(CMD_SYNTAX_SAVE_ATTRIBUTES);
    // One look-up for the table and one for each column, in list order, with the inputs in the
    // order of the ? in the two texts.
    EXPECT_EQ(inputs_sent(from), (std::vector<std::vector<std::string>>{{"text orders", "text informix"},
                                                                         {"text orders", "text informix", "text amount"},
                                                                         {"text orders", "text informix", "text note"}}));
    ASSERT_EQ(statements.size(), 3u);
    // The statements carry the whole owner.
    EXPECT_EQ(statements[0], table_update("'informix_staff'"));
    EXPECT_EQ(statements[1], amount_update("'informix_staff'"));
    EXPECT_EQ(statements[2], note_insert("'informix_staff'"));
    const std::vector<std::string> calls = client_calls(from);
    // Three look-ups and three commits: each existence test is closed by its own commit.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "esql_commit_work()"), 3);
}

TEST_F(InfRepositoryWriteTest, TableUpdateHasEveryAssignmentOnItsLine) {
    server_.add_rule(catalog_rule(kTableExists, {"qst_tnam"}, {{T("orders")}}));
    // Without a limit on its uses this rule answers for both columns, so the table gets an UPDATE
    // and the columns INSERTs.
    server_.add_rule(catalog_rule(kColumnExists, {"qsc_tnam"}, {}));
    const Texts statements = generate(CMD_SYNTAX_SAVE_ATTRIBUTES);
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[0], table_update());
    EXPECT_EQ(statements[1], amount_insert());
}

// A comment of 254 characters, quotes doubled, runs on over whole lines.
TEST_F(InfRepositoryWriteTest, TextsPastTheLineLimitRunOn) {
    std::string comment;
    while (comment.size() < 254) comment += "it's ";
    // The loop adds 5 characters at a time and stops at 255, so the last blank is cut off to make
    // exactly 254.
    comment.resize(254);
    table_.comment = text(comment.c_str());
    // With no column list only the table's statement is written, and fifth_arg 42 makes it an
    // INSERT without a look-up.
    table_.columns = nullptr;
    ctx_->fifth_arg = 42;
    std::string doubled;
    // The comment holds 51 quotes, so it grows from 254 to 305 characters. With 7 blanks of
    // indent, one more blank, the outer quotes and the bracket that makes 316, which is padded to
    // 360, three whole lines.
    for (char c : comment) doubled += c == '\'' ? "''" : std::string(1, c);
    const Texts statements = generate(CMD_SYNTAX_SAVE_ATTRIBUTES);
    ASSERT_EQ(statements.size(), 1u);
    const std::string expected = table_insert("'" + doubled + "'");
    EXPECT_EQ(statements[0], expected);
    EXPECT_EQ(statements[0].size() % 120, 0u);
    // The text must be found in one piece, so neither a break nor an indent may be put in where it
    // crosses a multiple of 120.
    EXPECT_NE(statements[0].find(doubled), std::string::npos);
    // Whole lines of the comment are measured whole.
    EXPECT_EQ(+ctx_->result, width(120));
    ctx_->fifth_arg = 0;
}

TEST_F(InfRepositoryWriteTest, DeleteAndCleanWriteTwoStatements) {
    // The quote in the owner must be doubled in both statements. No rule is given to the server
    // here, as these commands write their texts without a look-up.
    table_.owner = text("o'neil");
    EXPECT_EQ(generate(CMD_SYNTAX_DELETE_ATTRIBUTES),
              (Texts{block("DELETE FROM 'informix'.qscattbl WHERE ", {" qst_tnam = 'orders' ", " AND qst_ownr = 'o''neil'"}),
                     block("DELETE FROM 'informix'.qscatcol WHERE ", {" qsc_tnam = 'orders'", " AND qsc_ownr = 'o''neil'"})}));
    EXPECT_EQ(+ctx_->result, width(38));  // "DELETE FROM 'informix'.qscattbl WHERE "
    // The lines do not all have the indent: those built with line() start at the left edge, even
    // in the middle of the statement.
    EXPECT_EQ(generate(CMD_SYNTAX_CLEAN_CATALOG),
              (Texts{line("DELETE FROM 'informix'.qscattbl ") + more("WHERE NOT EXISTS ") +
                         line("(SELECT * FROM 'informix'.systables ") + line("WHERE 'informix'.qscattbl.qst_tnam = ") +
                         more("      'informix'.systables.tabname ") + more("AND   'informix'.qscattbl.qst_ownr = ") +
                         more("      'informix'.systables.owner) "),
                     line("DELETE FROM 'informix'.qscatcol ") + more("WHERE NOT EXISTS ") +
                         line("(SELECT * FROM 'informix'.syscolumns ") + line("where 'informix'.qscatcol.qsc_cnam = ") +
                         more("      'informix'.syscolumns.colname) ")}));
    EXPECT_EQ(+ctx_->result, width(7 + 37));  // "AND   'informix'.qscattbl.qst_ownr = " indented
}

// ---- edit styles ----

class InfEditStyleTest : public InfRepositoryWriteTest {
protected:
    // Rows, key table and list are freed before the base class runs, which frees the texts the
    // rows point to. The delete test never calls save(), so both containers may be null here.
    void TearDown() override {
        for (CatalogStyleEntry* row : rows_) host_mem_free(ctx_->pool, row);
        if (stored_) host_keytable_destroy(stored_);
        if (new_rows_) host_list_destroy(new_rows_);
        ctx_->edit_style_table = nullptr;
        InfRepositoryWriteTest::TearDown();
    }
    // Type 90 and flag 32 are fixed here and repeated in edit_insert() and edit_update(). The work
    // text may be null or empty, and both are expected to be written as NULL.
    CatalogStyleEntry* row(const char* name, const char* edit, int32_t counter, int16_t sequence, const char* work) {
        auto* entry = static_cast<CatalogStyleEntry*>(host_mem_alloc(ctx_->pool, sizeof(CatalogStyleEntry), 0));
        // The block is cleared first, so that any field not set below is zero.
        std::memset(entry, 0, sizeof *entry);
        entry->name = text(name);
        entry->text = text(edit);
        entry->type = 90;
        entry->counter = counter;
        entry->flag = 32;
        entry->sequence = sequence;
        entry->extra = work ? text(work) : nullptr;
        rows_.push_back(entry);
        return entry;
    }
    // The new rows go in as a list in first_arg, the stored ones as a key table in the context.
    // Call it once in a test: a second call would overwrite the pointers that TearDown() destroys.
    Texts save(const std::vector<CatalogStyleEntry*>& new_rows, const std::vector<CatalogStyleEntry*>& stored) {
        new_rows_ = host_list_create(ctx_->pool, 0);
        for (CatalogStyleEntry* r : new_rows) drv_list_append(new_rows_, r);
        stored_ = host_keytable_create(0x103, drv_key_first_pointer, 1, 0, ctx_->pool, 0);
        for (CatalogStyleEntry* r : stored) host_keytable_insert(stored_, r);
        ctx_->edit_style_table = stored_;
        ctx_->first_arg = u32_from_ptr(new_rows_);
        send(CMD_SYNTAX_SAVE_EDIT_STYLE);
        return take_statements();
    }

    std::vector<CatalogStyleEntry*> rows_;
    KeyTable* stored_ = nullptr;
    HostList* new_rows_ = nullptr;
};

// Name and edit text must come with their quotes doubled already, and work as a full literal or as
// "NULL ". The blank in "NULL " adds to the one before the bracket, giving "NULL  )". A new row
// has counter 0.
std::string edit_insert(const std::string& name, const std::string& edit, int sequence, const std::string& work) {
    return "INSERT INTO 'informix'.qscatedt values('" + name + "', '" + edit + "', 90, 0, " + std::to_string(sequence) +
           ", 32, " + work + " )";
}
// Takes two counters: the new one is assigned, the stored one is in the WHERE and finds the row as
// it was read. The work text must end in a blank, because "where" follows it directly: "'00' "
// gives "'00' where".
std::string edit_update(const std::string& edit, int counter, const std::string& work, const std::string& name,
                        int stored_counter, int sequence) {
    return "UPDATE 'informix'.qscatedt set qse_edit = '" + edit + "', qse_type = 90 , qse_cntr = " +
           std::to_string(counter) + " , qse_flag = 32 , qse_work = " + work + "where qse_name = '" + name +
           "' and  qse_cntr =  " + std::to_string(stored_counter) + "  and qse_seqn =  " + std::to_string(sequence) +
           " ";
}
// The spacing is not that of edit_update(): two blanks follow the second "and" here and one there.
std::string edit_delete(const std::string& name, int counter, int sequence) {
    return "delete from 'informix'.qscatedt where qse_name = '" + name + "' and  qse_cntr =  " +
           std::to_string(counter) + "  and  qse_seqn =  " + std::to_string(sequence) + " ";
}

TEST_F(InfEditStyleTest, ThreeNewRowsOverTwoStoredUpdateTwoAndInsertOne) {
    CatalogStyleEntry* a = row("it's", "A'", 0, 1, "00");
    CatalogStyleEntry* b = row("it's", "B", 0, 2, "");
    CatalogStyleEntry* c = row("it's", "C", 0, 3, "10");
    // The first two new rows take the place of the stored ones, whose counters 7 and 2 go up to 8
    // and 3. The third has no partner and is inserted. The empty work text of b becomes NULL.
    const Texts statements = save({a, b, c}, {row("it's", "old", 7, 1, "00"), row("it's", "old", 2, 2, nullptr)});
    EXPECT_EQ(statements, (Texts{edit_update("A''", 8, "'00' ", "it''s", 7, 1), edit_update("B", 3, "NULL ", "it''s", 2, 2),
                                 edit_insert("it''s", "C", 3, "'10'")}));
    // The new counters are the host's now.
    EXPECT_EQ(+a->counter, 8);
    EXPECT_EQ(+b->counter, 3);
    // An inserted row keeps the counter 0 it came with, only updated rows get a new one.
    EXPECT_EQ(+c->counter, 0);
}

TEST_F(InfEditStyleTest, ThreeNewRowsOverFourStoredDeleteTheLast) {
    const Texts statements =
        save({row("s", "A", 0, 1, nullptr), row("s", "B", 0, 2, nullptr), row("s", "C", 0, 3, nullptr)},
             {row("s", "1", 1, 1, nullptr), row("s", "2", 1, 2, nullptr), row("s", "3", 1, 3, nullptr),
              row("s", "4", 5, 4, nullptr)});
    // Three pairs are updated from counter 1 to 2. The fourth stored row is left over and is
    // deleted by its own counter 5 and sequence 4, after the updates.
    EXPECT_EQ(statements, (Texts{edit_update("A", 2, "NULL ", "s", 1, 1), edit_update("B", 2, "NULL ", "s", 1, 2),
                                 edit_update("C", 2, "NULL ", "s", 1, 3), edit_delete("s", 5, 4)}));
}

TEST_F(InfEditStyleTest, NewStyleIsInsertedWithNullForAnEmptyWorkText) {
    // With nothing stored there are only INSERTs, one for each new row in list order.
    EXPECT_EQ(save({row("new", "###", 0, 1, ""), row("new", "@@", 0, 2, "20")}, {}),
              (Texts{edit_insert("new", "###", 1, "NULL "), edit_insert("new", "@@", 2, "'20'")}));
}

TEST_F(InfEditStyleTest, DeleteRunsAndCommitsOrRollsBack) {
    const std::string statement = "DELETE FROM 'informix'.qscatedt where qse_name = 'Mary''s'";
    // The name goes in as Mary's and the rule only matches the doubled form, so the driver has to
    // do the doubling.
    server_.add_rule(rows_rule(statement, 1));
    std::vector<std::string> calls = run(CMD_DELETE_EDIT_STYLE, "Mary's");
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // The host's text must still hold the name with its single quote after the statement was built
    // from it.
    EXPECT_STREQ(ctx_->text, "Mary's");
    // Stops the test here if nothing was called, since calls[0] and calls.back() need at least one
    // entry.
    ASSERT_FALSE(calls.empty());
    EXPECT_NE(calls[0].find(statement), std::string::npos) << calls[0];
    EXPECT_EQ(calls.back(), "esql_commit_work()");

    sim::Rule refused = rows_rule("DELETE FROM 'informix'.qscatedt where qse_name = 'gone'", 0);
    // The server's error number is expected back unchanged as the return code, with a rollback in
    // place of the commit.
    refused.reply.error = sim::Error{-206, "qscatedt"};
    server_.add_rule(refused);
    calls = run(CMD_DELETE_EDIT_STYLE, "gone");
    EXPECT_EQ(+ctx_->return_code, -206);
    EXPECT_EQ(calls.back(), "esql_rollback_work()");
}

}  // namespace
