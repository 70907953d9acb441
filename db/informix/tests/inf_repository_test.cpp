// The repository reads: the exact selects with the names as literals whose
// quotes are doubled, the host's records filled field by field from the
// rows (a NULL leaves its field alone), rows matched to columns through the
// keys, and the style libraries as key tables.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/drv_keys.h"
#include "db/informix/tests/inf_catalog_test.h"

namespace {

using inf_test::catalog_rule;
using inf_test::I;
using inf_test::InfCatalogTest;
using inf_test::N;
using inf_test::T;
using Calls = std::vector<std::string>;

// The lookup passes owner and name as parameters, so a name such as it's needs no doubled quote
// here, unlike in the repository selects that follow it.
constexpr char kOneTable[] =
    " select owner , tabname , ncols , tabtype , tabid from 'informix' . systables where owner = ? and tabname = ?";
// Ends at "where " so that each test appends its own condition. The table read puts the owner
// first in that condition and the name second; the column reads do it the other way round.
constexpr char kTableSelect[] =
    "select qsd_fhgt, qsd_fwgt, qsd_fitl, qsd_funl, qsd_fchr, qsd_fptc, qsd_ffce, qsh_fhgt, qsh_fwgt, qsh_fitl, "
    "qsh_funl, qsh_fchr, qsh_fptc, qsh_ffce, qsl_fhgt, qsl_fwgt, qsl_fitl, qsl_funl, qsl_fchr, qsl_fptc, qsl_ffce, "
    "qst_cmnt, qst_tid from 'informix'.qscattbl where ";
// The order is that of the select, not of the table: qsc_cmnt stands before qsc_edit. The rows in
// the tests have to list their 17 values in this order.
constexpr char kColumnSelect[] =
    "select qsc_tnam, qsc_ownr, qsc_cnam, qsc_labl, qsc_lpos, qsc_hdr, qsc_hpos, qsc_jtfy, qsc_mask, qsc_case, "
    "qsc_hght, qsc_wdth, qsc_ptrn, qsc_bmap, qsc_init, qsc_cmnt, qsc_edit from 'informix'.qscatcol where ";
// Must keep the order of kTableSelect: three blocks of seven font fields for data, heading and
// label, then the comment and the table id, 23 in all. table_numbers types them by position.
const std::vector<std::string> kTableColumns = {
    "qsd_fhgt", "qsd_fwgt", "qsd_fitl", "qsd_funl", "qsd_fchr", "qsd_fptc", "qsd_ffce", "qsh_fhgt",
    "qsh_fwgt", "qsh_fitl", "qsh_funl", "qsh_fchr", "qsh_fptc", "qsh_ffce", "qsl_fhgt", "qsl_fwgt",
    "qsl_fitl", "qsl_funl", "qsl_fchr", "qsl_fptc", "qsl_ffce", "qst_cmnt", "qst_tid"};
// The 17 names of kColumnSelect in the same order; kColumnNumbers and each scripted row run
// parallel to them.
const std::vector<std::string> kColumnColumns = {"qsc_tnam", "qsc_ownr", "qsc_cnam", "qsc_labl", "qsc_lpos",
                                                 "qsc_hdr",  "qsc_hpos", "qsc_jtfy", "qsc_mask", "qsc_case",
                                                 "qsc_hght", "qsc_wdth", "qsc_ptrn", "qsc_bmap", "qsc_init",
                                                 "qsc_cmnt", "qsc_edit"};

std::string q(const std::string& text) { return "\"" + text + "\""; }

// The calls of a read through a prepared statement and its cursor.
Calls prepared_read(const std::string& statement, const std::string& cursor, const std::string& sql, int rows) {
    Calls calls = {"esql_prepare(" + statement + ", " + q(sql) + ")", "esql_declare(" + cursor + ", " + statement + ")",
                   "esql_open(" + cursor + ")"};
    // One fetch more than there are rows, because the end is recognised only by a fetch that finds
    // nothing.
    for (int i = 0; i <= rows; ++i) calls.push_back("esql_fetch(" + cursor + ", next)");
    // The cursor is closed before either name is freed, and the statement is freed ahead of the
    // cursor. The explicit std::string makes all four elements one type, without which the loop's
    // list would not compile.
    for (const std::string& c : {"esql_close(" + cursor + ")", "esql_free(" + statement + ")",
                                 "esql_free(" + cursor + ")", std::string("esql_commit_work()")})
        calls.push_back(c);
    return calls;
}

// A text column of the right width: numbers typed by their column.
sim::Rule typed_rule(const std::string& sql, const std::vector<std::string>& names, std::vector<sim::Row> rows,
                     const std::vector<bool>& numbers) {
    std::vector<sim::Column> columns;
    for (size_t i = 0; i < names.size(); ++i)
        columns.push_back(sim::column(names[i], numbers[i] ? sim::Kind::Integer : sim::Kind::Text, numbers[i] ? 4 : 256));
    return sim::query_rule(sql, std::move(columns), std::move(rows));
}
std::vector<bool> table_numbers() {
    std::vector<bool> numbers;
    // Each font is height and weight as numbers, italic and underline as texts, character set and
    // pitch as numbers, and the face as text. Three times seven plus the comment and the id gives
    // 23 entries.
    for (int font = 0; font < 3; ++font)
        for (bool number : {true, true, false, false, true, true, false}) numbers.push_back(number);
    numbers.push_back(false);
    numbers.push_back(true);
    return numbers;
}
// The true entries are positions 4, 6, 7, 9, 10 and 11: label position, heading position, justify,
// case, height and width.
const std::vector<bool> kColumnNumbers = {false, false, false, false, true,  false, true,  true, false,
                                          true,  true,  true,  false, false, false, false, false};

// Tests build the host's records from the context's pool and register them in the three members,
// and hand the records answered by a read to the same members. Cleanup is then the same whether a
// test ran to its end or an assertion left it early.
class InfRepositoryReadTest : public InfCatalogTest {
protected:
    // The order matters. Texts stored by a read are recognised by not being in texts_, so they go
    // first, while both the columns and that list are intact; the list goes before the columns it
    // points to. The result is cleared so that the base class doesn't find a pointer to freed
    // memory.
    void TearDown() override {
        for (ColumnEntry* column : columns_) free_texts(column);
        for (char* text : texts_) host_mem_free(ctx_->pool, text);
        if (list_) host_list_destroy(list_);
        for (ColumnEntry* column : columns_) host_mem_free(ctx_->pool, column);
        ctx_->result = 0;
        InfCatalogTest::TearDown();
    }

    // Registering the pointer marks the text as the test's own. Two sets of texts can then hang on
    // one column and still be freed once each.
    char* pool_text(const char* text) {
        texts_.push_back(host_mem_strdup(ctx_->pool, text, 0));
        return texts_.back();
    }
    ColumnEntry* host_column(const char* name) {
        auto* column = static_cast<ColumnEntry*>(host_mem_alloc(ctx_->pool, sizeof(ColumnEntry), 0));
        // Zeroed fields are the starting point of the checks: a field that a NULL should leave
        // alone can be seen to be still 0 or null.
        std::memset(column, 0, sizeof *column);
        column->name = pool_text(name);
        column->label = column->heading = column->comment = nullptr;
        columns_.push_back(column);
        return column;
    }
    // The texts the reads put into a column, given back as the host does.
    void free_texts(ColumnEntry* column) {
        // The name is not in this list, because it is registered in texts_ and freed from there; a
        // column answered by the driver needs its name added by the test.
        for (char* text : {column->label, column->heading, column->mask, column->pattern, column->initial,
                           column->comment, column->edit_style})
            if (text && std::find(texts_.begin(), texts_.end(), text) == texts_.end()) host_mem_free(ctx_->pool, text);
        // Cleared after the frees, so the column holds no pointer to memory already returned when
        // the rest of the cleanup runs.
        column->label = column->heading = column->mask = column->pattern = column->initial = column->comment =
            column->edit_style = nullptr;
    }

    // Each entry is freed once for each time it stands here, so a column may be registered only
    // once.
    std::vector<ColumnEntry*> columns_;
    std::vector<char*> texts_;
    // The list itself only; its items belong to columns_ or, in one test, to buffers on the stack.
    HostList* list_ = nullptr;
};

// Code 70: the table found, then its qscattbl row into the first entry.
TEST_F(InfRepositoryReadTest, TableAttributesFillTheEntryFieldByField) {
    // The catalog row carries tabid 0, so the table id 101 checked at the end can have come only
    // from qst_tid in the repository row.
    server_.add_rule(catalog_rule(kOneTable, {"owner", "tabname", "ncols", "tabtype", "tabid"},
                                  {{T("bob"), T("it's"), I(3), T("T"), I(0)}}));
    // Here the name is a literal: it's has to appear as 'it''s', while the table lookup before it
    // uses the plain name.
    const std::string select = std::string(kTableSelect) + "qst_ownr = 'bob' and qst_tnam = 'it''s'";
    // The row holds a full data font, a heading font of seven NULLs and a full label font. The
    // blanks behind the face and the comment are there to be trimmed, and the quote in the comment
    // must arrive unchanged.
    server_.add_rule(typed_rule(select, kTableColumns,
                                {{I(10), I(400), T("Y"), T("N"), I(0), I(34), T("Arial             "),
                                  N(), N(), N(), N(), N(), N(), N(),
                                  I(-12), I(700), T("N"), T("Y"), I(2), I(18), T("Courier"),
                                  T("Orders of o'neil   "), I(101)}},
                                table_numbers()));
    set(&ctx_->owner, "bob");
    const Calls calls = run(CMD_GET_TABLE_ATTRIBUTES, "it's");
    ASSERT_GE(calls.size(), 9u);
    // The finding of the table comes first and is not compared here; the last nine calls are the
    // repository read with its one row.
    EXPECT_EQ(Calls(calls.end() - 9, calls.end()), prepared_read("tbldict_id", "tbldict_cursor", select, 1));
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    auto* list = ptr_from_u32<HostList>(ctx_->result);
    ASSERT_NE(list, nullptr);
    const auto* table = static_cast<TableEntry*>(list->head->item);
    EXPECT_EQ(+table->data_font.height, 10);
    EXPECT_EQ(+table->data_font.weight, 400);
    // The flags are stored as the letters Y and N and arrive in the entry as 1 and 0.
    EXPECT_EQ(+table->data_font.italic, 1);
    EXPECT_EQ(+table->data_font.underline, 0);
    EXPECT_EQ(table->data_font.char_set, 0);
    EXPECT_EQ(table->data_font.pitch_family, 34);
    EXPECT_STREQ(table->data_font.face, "Arial");
    // The NULL heading font is left as the list made it.
    EXPECT_EQ(+table->heading_font.height, 0);
    EXPECT_STREQ(table->heading_font.face, "");
    EXPECT_EQ(+table->label_font.height, -12);
    EXPECT_EQ(+table->label_font.weight, 700);
    EXPECT_EQ(+table->label_font.italic, 0);
    EXPECT_EQ(+table->label_font.underline, 1);
    EXPECT_EQ(table->label_font.char_set, 2);
    EXPECT_EQ(table->label_font.pitch_family, 18);
    EXPECT_STREQ(table->label_font.face, "Courier");
    ASSERT_NE(+table->comment, nullptr);
    EXPECT_STREQ(table->comment, "Orders of o'neil");
    EXPECT_EQ(+table->table_id, 101);
    // The answer belongs to the caller, so the test frees the whole list and clears the result,
    // which would otherwise still point to it at cleanup.
    drv_table_list_free(ctx_->pool, list);
    ctx_->result = 0;
}

TEST_F(InfRepositoryReadTest, TableAttributesThatFailDropTheList) {
    server_.add_rule(catalog_rule(kOneTable, {"owner", "tabname", "ncols", "tabtype", "tabid"},
                                  {{T("bob"), T("orders"), I(3), T("T"), I(9)}}));
    sim::Rule refused = typed_rule(std::string(kTableSelect) + "qst_ownr = 'bob' and qst_tnam = 'orders'",
                                   kTableColumns, {}, table_numbers());
    // The table is found and its list exists by the time this select is refused. A result of 0
    // with the server's own code shows that a half-finished answer isn't handed out.
    refused.reply.error = sim::Error{-272, "No SELECT permission."};
    server_.add_rule(refused);
    set(&ctx_->owner, "bob");
    run(CMD_GET_TABLE_ATTRIBUTES, "orders");
    EXPECT_EQ(+ctx_->return_code, -272);
    EXPECT_EQ(+ctx_->result, 0u);
}

// Code 107: the table's row, then one select for all its columns; rows of
// columns without a key are skipped.
TEST_F(InfRepositoryReadTest, TableAndColumnAttributesFillEveryKeyedColumn) {
    TableEntry table{};
    std::strcpy(table.name, "orders");
    table.owner = pool_text("bob");
    ColumnEntry* id = host_column("order_id");
    // The host writes Amount and the third row says AMOUNT; the values must still reach this
    // entry, so column names are matched without regard to case.
    ColumnEntry* amount = host_column("Amount");
    // Two fields get values beforehand to tell "left alone" from "set to nothing": an empty
    // initial value and a NULL label position must leave "kept" and 5 in place.
    amount->initial = pool_text("kept");
    amount->label_position = 5;
    list_ = host_list_create(ctx_->pool, 0);
    drv_list_append(list_, id);
    drv_list_append(list_, amount);
    table.columns = list_;
    // The table has no repository row of its own. That is no error, and the read of its columns
    // has to go ahead all the same.
    server_.add_rule(typed_rule(std::string(kTableSelect) + "qst_ownr = 'bob' and qst_tnam = 'orders'", kTableColumns,
                                {}, table_numbers()));
    const std::string select = std::string(kColumnSelect) + "qsc_tnam = 'orders' and qsc_ownr = 'bob'";
    // Each row has its purpose: the first has all fields filled and blanks to trim, the second
    // names a column the host doesn't have, and the third answers in capitals with empty texts and
    // NULLs.
    server_.add_rule(typed_rule(
        select, kColumnColumns,
        {{T("orders  "), T("bob "), T("order_id"), T("Order no.  "), I(1), T("Order"), I(2), I(1), T("0.00"), I(3),
          I(20), I(80), T("positive"), T("Y"), T("0"), T("the id "), T("#####")},
         {T("orders"), T("bob"), T("ghost"), T("Ghost"), I(9), T("G"), I(9), I(9), T(""), I(9), I(9), I(9), T(""),
          T("Y"), T(""), T(""), T("")},
         {T("ORDERS"), T("BOB"), T("AMOUNT"), T(""), N(), N(), N(), N(), T(""), N(), N(), N(), T(""), T("N"), T(""),
          N(), N()}},
        kColumnNumbers));
    // The request works on the host's own record, passed as a 32-bit pointer, and fills the
    // columns hanging on it; no new list is answered.
    ctx_->first_arg = u32_from_ptr(&table);
    const size_t from = mark();
    send(CMD_GET_TABLE_AND_COLUMN_ATTRIBUTES);
    const Calls calls = client_calls(from);
    // The table read without a row takes 8 calls and the column read with three rows 11, together
    // 19, so nothing else is sent between or after them.
    ASSERT_EQ(calls.size(), 19u);
    EXPECT_EQ(Calls(calls.begin() + 8, calls.end()), prepared_read("coldict_id", "coldict_cursor", select, 3));
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_STREQ(id->table_name, "orders");
    EXPECT_STREQ(id->label, "Order no.");
    EXPECT_EQ(id->label_position, 1);
    EXPECT_STREQ(id->heading, "Order");
    EXPECT_EQ(id->heading_position, 2);
    EXPECT_EQ(id->justify, 1);
    EXPECT_STREQ(id->mask, "0.00");
    // The member ends in an underscore because case is a reserved word.
    EXPECT_EQ(id->case_, 3);
    EXPECT_EQ(id->height, 20);
    EXPECT_EQ(id->width, 80);
    EXPECT_STREQ(id->pattern, "positive");
    EXPECT_EQ(id->bitmap, 1);
    EXPECT_STREQ(id->initial, "0");
    EXPECT_STREQ(id->comment, "the id");
    EXPECT_STREQ(id->edit_style, "#####");
    // Empty texts: label copied empty, format, rule and edit style NULL,
    // the initial value unchanged; NULLs leave their fields alone.
    EXPECT_STREQ(amount->table_name, "ORDERS");
    EXPECT_STREQ(amount->label, "");
    EXPECT_EQ(amount->label_position, 5);
    // The heading was NULL in the row and stays null, while the label, an empty text, became an
    // allocated empty string. The two must not be treated alike.
    EXPECT_EQ(amount->heading, nullptr);
    EXPECT_EQ(amount->mask, nullptr);
    EXPECT_EQ(+amount->pattern, nullptr);
    EXPECT_STREQ(amount->initial, "kept");
    EXPECT_EQ(amount->bitmap, 0);
    EXPECT_EQ(+amount->comment, nullptr);
    // The pointer leads to a record on this test's stack and must not stay in the context once the
    // test returns.
    ctx_->first_arg = 0;
}

TEST_F(InfRepositoryReadTest, TableWithoutColumnsSkipsEveryRow) {
    // Value-initialised, so table.columns is null. The row for ghost still comes from the server
    // and has to be fetched and dropped without a list to search.
    TableEntry table{};
    std::strcpy(table.name, "orders");
    table.owner = pool_text("bob");
    server_.add_rule(typed_rule(std::string(kTableSelect) + "qst_ownr = 'bob' and qst_tnam = 'orders'", kTableColumns,
                                {}, table_numbers()));
    server_.add_rule(typed_rule(std::string(kColumnSelect) + "qsc_tnam = 'orders' and qsc_ownr = 'bob'",
                                kColumnColumns,
                                {{T("orders"), T("bob"), T("ghost"), T("G"), I(1), T("G"), I(1), I(1), T(""), I(1),
                                  I(1), I(1), T(""), T("Y"), T(""), T(""), T("")}},
                                kColumnNumbers));
    ctx_->first_arg = u32_from_ptr(&table);
    send(CMD_GET_TABLE_AND_COLUMN_ATTRIBUTES);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    ctx_->first_arg = 0;
}

// Code 64: a new entry, a copy of the host's, completed for one column.
TEST_F(InfRepositoryReadTest, ColumnAttributesAnswerANewEntry) {
    ColumnEntry* source = host_column("amount");
    // The row's width is NULL, so the 44 expected in the answer can come only from the copy of
    // this entry.
    source->width = 44;
    set(&ctx_->owner, "o'neil");
    // Both kinds of literal meet here: the owner o'neil is doubled and the other two names pass
    // unchanged. This condition adds the column name to the table and owner used by code 107.
    const std::string select =
        std::string(kColumnSelect) + "qsc_tnam = 'orders' and qsc_ownr = 'o''neil' and qsc_cnam = 'amount'";
    server_.add_rule(typed_rule(select, kColumnColumns,
                                {{T("orders"), T("o'neil"), T("amount"), T("Amount"), I(1), T("Sum"), I(2), I(1),
                                  T("#,##0"), N(), N(), N(), T(""), T("N"), T(""), T(""), T("")}},
                                kColumnNumbers));
    ctx_->first_arg = u32_from_ptr(source);
    set(&ctx_->text, "orders");
    const size_t from = mark();
    send(CMD_GET_COLUMN_ATTRIBUTES);
    // No read of the table comes first, so the whole request is the nine calls of a single row.
    EXPECT_EQ(client_calls(from), prepared_read("coldict_id", "coldict_cursor", select, 1));
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    list_ = ptr_from_u32<HostList>(ctx_->result);
    ASSERT_NE(list_, nullptr);
    auto* column = static_cast<ColumnEntry*>(list_->head->item);
    // The new entry and its name are handed to the fixture, since the texts freed from a column do
    // not include its name. The list goes into list_ for the same reason.
    columns_.push_back(column);
    texts_.push_back(column->name);
    EXPECT_NE(column, source);
    // The name must be a copy as well: had the two entries shared it, the cleanup would free the
    // same block twice.
    EXPECT_NE(column->name, source->name);
    EXPECT_STREQ(column->name, "amount");
    EXPECT_STREQ(column->table_name, "orders");
    EXPECT_EQ(column->width, 44);
    EXPECT_STREQ(column->label, "Amount");
    EXPECT_STREQ(column->heading, "Sum");
    EXPECT_STREQ(column->mask, "#,##0");
    // The row's label went into the new entry alone; the host's entry is only read.
    EXPECT_EQ(+source->label, nullptr);
    ctx_->first_arg = 0;
}

// Refused at once, or after a row was stored: nothing answered, the texts
// read so far given back and the host's own left alone.
TEST_F(InfRepositoryReadTest, ColumnAttributesThatFailAnswerNothing) {
    ColumnEntry* source = host_column("amount");
    // The new entry starts as a copy of this one. A cleanup that freed all the copy's texts
    // without looking where they came from would take the host's label with it.
    source->label = pool_text("kept");
    set(&ctx_->owner, "bob");
    const std::string select =
        std::string(kColumnSelect) + "qsc_tnam = 'orders' and qsc_ownr = 'bob' and qsc_cnam = 'amount'";
    sim::Rule refused = typed_rule(select, kColumnColumns, {}, kColumnNumbers);
    refused.reply.error = sim::Error{-206, "qscatcol"};
    // Both rules answer the same select. Limiting this one to a single use lets the second request
    // reach the broken rule below.
    refused.uses = 1;
    server_.add_rule(refused);
    // Every text is non-empty, so the read has allocated as many of them as it can when the second
    // fetch fails.
    const sim::Row row = {T("orders"), T("bob"), T("amount"), T("Amount"), I(1), T("Sum"), I(2), I(1), T("#,##0"),
                          I(0), I(0), I(0), T("positive"), T("N"), T("0"), T("due"), T("##")};
    sim::Rule broken = typed_rule(select, kColumnColumns, {row, row}, kColumnNumbers);
    // One row is delivered and the next fetch fails with -244, so the error arrives after the
    // entry has already been filled.
    broken.reply.results[0].fetch_error_after = 1;
    broken.reply.results[0].fetch_error = sim::Error{-244, "row lost"};
    server_.add_rule(broken);
    ctx_->first_arg = u32_from_ptr(source);
    set(&ctx_->text, "orders");
    // The codes must stand in the order in which the rules were added, because each pass uses up
    // the next failure.
    for (int32_t code : {-206, -244}) {
        SCOPED_TRACE(code);
        send(CMD_GET_COLUMN_ATTRIBUTES);
        EXPECT_EQ(+ctx_->return_code, code);
        EXPECT_EQ(+ctx_->result, 0u);
        EXPECT_STREQ(source->label, "kept");
    }
    ctx_->first_arg = 0;
}

// Short of memory before the read, code 64 answers nothing and frees each
// block of its own once.
TEST_F(InfRepositoryReadTest, ColumnAttributesWithoutMemoryLeaveNothing) {
    ColumnEntry* source = host_column("amount");
    set(&ctx_->owner, "bob");
    // The select finds no row, which is still a success: the copied entry is answered without
    // additions. This keeps the allocations down to those for the answer itself and the read
    // around it.
    server_.add_rule(typed_rule(
        std::string(kColumnSelect) + "qsc_tnam = 'orders' and qsc_ownr = 'bob' and qsc_cnam = 'amount'",
        kColumnColumns, {}, kColumnNumbers));
    ctx_->first_arg = u32_from_ptr(source);
    set(&ctx_->text, "orders");
    run_until_memory_suffices(AllocationFailureCase{
        .what = "column attributes",
        .send = [this] { send(CMD_GET_COLUMN_ATTRIBUTES); },
        .give_back =
            [this] {
                auto* list = ptr_from_u32<HostList>(ctx_->result);
                // A null result means the request gave up and has already cleaned up after itself,
                // so there is nothing to return.
                if (!list) return;
                auto* column = static_cast<ColumnEntry*>(list->head->item);
                // The name is freed before the list, because the entry that points to it is
                // reached through the list.
                host_mem_free(ctx_->pool, column->name);
                drv_list_free(ctx_->pool, list);
                ctx_->result = 0;
            },
        .outcome = {0, "", ""},
        .ran_through = [](const DriverContext* ctx) { return ctx->result != 0; },
    });
    EXPECT_EQ(qshost::misuse_count(), 0);
    ctx_->first_arg = 0;
}

// Code 110: one select over every listed table; formats by their text from
// the host's format table; a key without table takes the column anywhere.
TEST_F(InfRepositoryReadTest, ColumnAttributesListFillsTheHostsKeys) {
    // The listed tables are plain character buffers here, with the name at offset 0 and the owner
    // at offset 258, which is where the request reads them. They live on the stack, so the list
    // must never free its items.
    char first[400] = {}, second[400] = {};
    std::strcpy(first, "orders");
    std::strcpy(first + 258, "bob");
    std::strcpy(second, "it's");
    std::strcpy(second + 258, "bob");
    list_ = host_list_create(ctx_->pool, 0);
    drv_list_append(list_, first);
    drv_list_append(list_, second);
    ColumnEntry* id = host_column("id");
    ColumnEntry* note = host_column("note");
    KeyTable* keys = host_keytable_create(0x103, drv_key_self, 1, 0, ctx_->pool, 0);
    // The keys are in capitals while columns and rows are in small letters, so the match ignores
    // case. The second key has an empty table name and must still accept the row of it's.
    for (auto [column, name, table] : {std::tuple{id, "ID", "orders"}, std::tuple{note, "NOTE", ""}}) {
        auto* key = static_cast<ColumnAttributeKey*>(host_mem_alloc(ctx_->pool, sizeof(ColumnAttributeKey), 0));
        std::memset(key, 0, sizeof *key);
        std::strcpy(key->column_name, name);
        std::strcpy(key->table_name, table);
        std::strcpy(key->owner, "bob");
        // The key carries the pointer to the host's entry, so a matching row is written straight
        // into that column without a search through a column list.
        key->column = column;
        host_keytable_insert(keys, key);
    }
    KeyTable* formats = host_keytable_create(0x103, drv_key_first_pointer, 1, 0, ctx_->pool, 0);
    CatalogStyleEntry money{};
    money.name = pool_text("money");
    // The trailing blanks are trimmed when the text becomes a column's mask, so "$#,##0.00   " is
    // expected back as "$#,##0.00".
    money.text = pool_text("$#,##0.00   ");
    host_keytable_insert(formats, &money);
    ctx_->lookup_table = formats;
    // The exact text has a blank before the first bracket and two after "or". One select covers
    // both tables, each with its name and owner in brackets.
    const std::string select = std::string(kColumnSelect) +
                               " (qsc_tnam = 'orders' and qsc_ownr = 'bob') or  (qsc_tnam = 'it''s' and qsc_ownr = 'bob')";
    // In this request the mask column is taken as the name of a format: money is in the host's
    // table and is replaced by its text, while unknown is not and must leave the mask null.
    server_.add_rule(typed_rule(
        select, kColumnColumns,
        {{T("orders"), T("bob"), T("id"), T("Id"), I(1), T("Id"), I(1), I(1), T("money"), I(0), I(0), I(0), T(""),
          T("N"), T(""), T(""), T("")},
         {T("it's"), T("bob"), T("note"), T("Note"), I(1), T("Note"), I(1), I(1), T("unknown"), I(0), I(0), I(0),
          T(""), T("N"), T(""), T(""), T("")}},
        kColumnNumbers));
    ctx_->first_arg = u32_from_ptr(list_);
    // The text field carries a key table here, not characters. The request leaves it null, checked
    // below, and the test doesn't destroy the keys itself.
    ctx_->text = reinterpret_cast<char*>(keys);
    const size_t from = mark();
    send(CMD_GET_COLUMN_ATTRIBUTES_LIST);
    EXPECT_EQ(client_calls(from), prepared_read("coldict_id", "coldict_cursor", select, 2));
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(+ctx_->text, nullptr);
    EXPECT_STREQ(id->label, "Id");
    EXPECT_STREQ(id->mask, "$#,##0.00");
    EXPECT_STREQ(note->label, "Note");
    EXPECT_EQ(note->mask, nullptr);
    // The format table stays the host's after the request, so the test destroys it and takes it
    // out of the context.
    host_keytable_destroy(formats);
    ctx_->lookup_table = nullptr;
    ctx_->first_arg = 0;
}

// Codes 89, 90 and 215: each library a key table of its rows.
TEST_F(InfRepositoryReadTest, StyleLibrariesComeAsKeyTables) {
    server_.add_rule(catalog_rule(" select qsf_name , qsf_frmt , qsf_type , qsf_cntr from 'informix' . qscatfmt",
                                  {"qsf_name", "qsf_frmt", "qsf_type", "qsf_cntr"},
                                  {{T("money   "), T("$#,##0.00  "), I(81), I(4)}}));
    // The second rule's message consists of blanks only. It trims to nothing and is expected as a
    // null extra, not as an empty string.
    server_.add_rule(catalog_rule(
        " select qsv_name , qsv_vald , qsv_type , qsv_cntr , qsv_msg from 'informix' . qscatvld",
        {"qsv_name", "qsv_vald", "qsv_type", "qsv_cntr", "qsv_msg"},
        {{T("positive"), T("@col > 0"), I(0), I(2), T("Must be positive ")}, {T("any"), T("1 = 1"), I(0), I(0), T("  ")}}));
    // Sequence and flag stand last in this select, after the work text, so the row's 1 is the
    // sequence and its 32 the flag. The expected values name the flag first.
    server_.add_rule(catalog_rule(" select qse_name , qse_edit , qse_type , qse_cntr , qse_work , qse_seqn , qse_flag "
                                  "from 'informix' . qscatedt order by qse_name , qse_seqn",
                                  {"qse_name", "qse_edit", "qse_type", "qse_cntr", "qse_work", "qse_seqn", "qse_flag"},
                                  {{T("phone"), T("###-####"), I(90), I(3), T("00"), I(1), I(32)}}));
    // One shape serves all three libraries; a field that a library doesn't select, such as the
    // flag and sequence of a format, is expected as 0 or null.
    struct Expected {
        const char* name;
        const char* text;
        uint16_t type;
        int32_t counter, flag;
        int16_t sequence;
        const char* extra;
    };
    struct Case {
        uint16_t command;
        const char* cursor;
        std::vector<Expected> rows;
    };
    const Case cases[] = {
        {CMD_LIST_DISPLAY_FORMATS, "dbfmtcursor", {{"money", "$#,##0.00", 81, 4, 0, 0, nullptr}}},
        {CMD_LIST_VALIDATION_RULES,
         "dbvalcursor",
         {{"positive", "@col > 0", 0, 2, 0, 0, "Must be positive"}, {"any", "1 = 1", 0, 0, 0, 0, nullptr}}},
        {CMD_LIST_EDIT_STYLES, "dbedtcursor", {{"phone", "###-####", 90, 3, 32, 1, "00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        const Calls calls = run(c.command);
        ASSERT_FALSE(calls.empty());
        // Only the start of the first call is compared, enough to tell by its cursor which library
        // was read; the select itself is checked through the rule that answers it.
        EXPECT_EQ(calls[0].rfind("esql_declare_static(" + std::string(c.cursor) + ", ", 0), 0u) << calls[0];
        EXPECT_EQ(calls.back(), "esql_commit_work()");
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        auto* table = ptr_from_u32<KeyTable>(ctx_->result);
        ASSERT_NE(table, nullptr);
        // The entries are gathered before the lookups for two reasons: their number shows that no
        // row was lost or added, and the same list frees them later.
        std::vector<CatalogStyleEntry*> got;
        host_keytable_rewind(table);
        while (void* item = host_keytable_next(table)) got.push_back(static_cast<CatalogStyleEntry*>(item));
        ASSERT_EQ(got.size(), c.rows.size());
        for (const Expected& e : c.rows) {
            // The search uses the trimmed name. The format arrives as "money" with three blanks
            // behind it and would not be found if they had become part of the key.
            auto* entry = static_cast<CatalogStyleEntry*>(host_keytable_find(table, e.name));
            ASSERT_NE(entry, nullptr) << e.name;
            EXPECT_STREQ(entry->text, e.text);
            EXPECT_EQ(entry->type, e.type);
            EXPECT_EQ(+entry->counter, e.counter);
            EXPECT_EQ(+entry->flag, e.flag);
            EXPECT_EQ(entry->sequence, e.sequence);
            if (e.extra) {
                EXPECT_STREQ(entry->extra, e.extra);
            } else {
                EXPECT_EQ(entry->extra, nullptr);
            }
        }
        // The entries and their three texts are freed one by one before the table, which is
        // destroyed last because the lookups above still needed it.
        for (CatalogStyleEntry* entry : got) {
            for (char* text : {entry->name, entry->text, entry->extra})
                if (text) host_mem_free(ctx_->pool, text);
            host_mem_free(ctx_->pool, entry);
        }
        host_keytable_destroy(table);
        ctx_->result = 0;
    }
}

// With the repository off nothing is read and every read succeeds.
TEST_F(InfRepositoryReadTest, RepositoryOffReadsNothing) {
    ctx_->catalog_off = 1;
    TableEntry table{};
    std::strcpy(table.name, "orders");
    ColumnEntry* source = host_column("amount");
    // These four have nothing to hand out when the repository is off: they answer code 0 and a
    // null result. Code 64 is kept apart below because it still returns an entry.
    for (uint16_t command : {CMD_GET_TABLE_AND_COLUMN_ATTRIBUTES, CMD_LIST_DISPLAY_FORMATS, CMD_LIST_VALIDATION_RULES,
                             CMD_LIST_EDIT_STYLES}) {
        SCOPED_TRACE(command);
        ctx_->first_arg = u32_from_ptr(&table);
        // Set again for every command, so each has to write its own success and none can pass on
        // the 0 of the one before.
        ctx_->return_code = -1;
        EXPECT_EQ(run(command), Calls{});
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_EQ(+ctx_->result, 0u);
    }
    ctx_->first_arg = u32_from_ptr(source);
    // Even without a read the caller gets its new entry, a copy of the one it passed in. No call
    // is made at all, not even a commit.
    EXPECT_EQ(run(CMD_GET_COLUMN_ATTRIBUTES, "orders"), Calls{});
    list_ = ptr_from_u32<HostList>(ctx_->result);
    ASSERT_NE(list_, nullptr);
    // The copy and its name join the fixture's lists exactly as in the successful read, so the
    // cleanup can free them.
    columns_.push_back(static_cast<ColumnEntry*>(list_->head->item));
    texts_.push_back(columns_.back()->name);
    ctx_->first_arg = 0;
    ctx_->catalog_off = 0;
}

}  // namespace
