// The reads of the repository against the simulated server: the exact
// statements (names as string literals, the catalog owner as prefix), the
// attributes written into the host's records by the catalog commands, the
// style lists as key tables, the name tests, failures and memory running out.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/host_services.h"
#include "db/mssql/tests/mss_repository_fixture.h"
#include "platform/host/host_control.h"

namespace {

using namespace mss_test;

// Short forms that keep the rows of the test tables readable; nullptr still becomes NULL.
sim::Value text(const char* v) { return text_or_null(v); }
sim::Value number(int64_t v) { return sim::Value::of_int(v); }

sim::Rule rows_rule(std::string sql, std::vector<sim::Column> columns, std::vector<sim::Row> rows) {
    return sim::query_rule(std::move(sql), std::move(columns), std::move(rows));
}

// sp_tables with one table of that owner.
sim::Rule one_table(const std::string& sql, const char* owner, const char* name) {
    // The five columns of an sp_tables answer. The driver's next statement names the owner, so the
    // row's TABLE_OWNER has to agree with the owner in the attribute read that the test expects.
    std::vector<sim::Column> columns;
    for (const char* c : {"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "TABLE_TYPE", "REMARKS"})
        columns.push_back(sim::column(c, sim::Kind::Text, 32));
    return rows_rule(sql, columns, {{text("sales"), text(owner), text(name), text("TABLE"), text(nullptr)}});
}

// sp_columns: name (4), DATA_TYPE (5), TYPE_NAME (6), PRECISION (7),
// LENGTH (8), SCALE (9), NULLABLE (11) and the server's type (19).
struct SpColumn {
    // What varies between the columns of a test. The type name matters beyond its text: in the
    // list test a plain "int" column is followed by a query for its default, an "int identity"
    // column is not.
    const char* name;
    const char* type_name;
    int nullable;
};
sim::Rule sp_columns(const std::string& sql, const std::vector<SpColumn>& rows) {
    std::vector<sim::Column> columns;
    // The loop counts positions from 1 as the description above does, while the row below is
    // indexed from 0, so position 4, the name, is row[3]. Positions 1 to 4, 6 and 12 are texts.
    for (int i = 1; i <= 19; ++i) {
        const bool is_text = i <= 4 || i == 6 || i == 12;
        columns.push_back(sim::column("C" + std::to_string(i), is_text ? sim::Kind::Text : sim::Kind::Int4, 32));
    }
    std::vector<sim::Row> values;
    for (const SpColumn& r : rows) {
        // The row starts out as nineteen numbers, so each text position has to be overwritten:
        // indexes 0 to 3, 5 and 11, the same set that is_text marks above.
        sim::Row row(19, number(0));
        row[3] = text(r.name);
        row[4] = number(4);
        row[5] = text(r.type_name);
        row[6] = number(10);
        row[7] = number(4);
        row[10] = number(r.nullable);
        row[0] = row[1] = row[2] = row[11] = text("x");
        row[18] = number(56);
        values.push_back(std::move(row));
    }
    return rows_rule(sql, columns, values);
}

// The three fonts differ in height, pitch and face, and one height is negative. A font stored in
// the wrong group, or a sign that got lost, therefore fails the comparison.
constexpr FontRow kFonts[3] = {
    {12, 400, "N", "N", 0, 34, "Arial"},
    {-10, 700, "Y", "Y", 1, 18, "Courier New"},
    {8, 400, "N", "Y", 2, 49, "Times New Roman"},
};

// The repository's "Y" and "N" become 1 and 0 in the host's record. The wanted flags go to strcmp,
// so they must not be nullptr here.
void expect_font(const FontAttributes& got, const FontRow& want) {
    SCOPED_TRACE(want.face);
    EXPECT_EQ(+got.height, want.height);
    EXPECT_EQ(+got.weight, want.weight);
    EXPECT_EQ(+got.italic, std::strcmp(want.italic, "Y") == 0 ? 1 : 0);
    EXPECT_EQ(+got.underline, std::strcmp(want.underline, "Y") == 0 ? 1 : 0);
    EXPECT_EQ(+got.char_set, want.char_set);
    EXPECT_EQ(+got.pitch_family, want.pitch_family);
    EXPECT_STREQ(got.face, want.face);
}

// The tests run one command on the logged-in context, look at the statements and the records it
// answered, and then give the result back. A test that runs several commands does so before the
// next one overwrites the result.
class MssRepositoryTest : public MssLoggedInTest {
protected:
    // Returns the statements of this one command in the order sent, leaving out the login and
    // whatever ran earlier in the test.
    std::vector<std::string> sent(uint16_t command) {
        const size_t mark = statements().size();
        send(command);
        return statements_since(mark);
    }
    // What the host does with a result it was handed.
    void give_back_result() {
        // The result field is a 32-bit form of a pointer and serves as the root from which the
        // records are released. Clearing it afterwards keeps a second call from releasing the same
        // records again.
        if (ctx_->result) qshost::release_reached({+ctx_->result});
        ctx_->result = 0;
    }
    template <typename Entry>
    Entry* first_of_list() const {
        // Gives nullptr for a missing result as well as for an empty list, so callers assert on it
        // before use. The cast is unchecked: the caller has to name the record type that the
        // command answers.
        auto* list = ptr_from_u32<HostList>(ctx_->result);
        return list && list->head ? static_cast<Entry*>(list->head->item) : nullptr;
    }
    // The host's column record that CMD_GET_COLUMN_ATTRIBUTES copies.
    ColumnEntry* column_attributes(ColumnEntry& host_column, const char* table) {
        // The command receives the address of the host's record, so that record must live through
        // the call. What comes back is the copy from the result list and not host_column itself.
        ctx_->first_arg = u32_from_ptr(&host_column);
        set_text(table);
        send(CMD_GET_COLUMN_ATTRIBUTES);
        return first_of_list<ColumnEntry>();
    }
};

// Code 70: the fonts and the comment of the table's row; the names are
// string literals with their quotes doubled.
TEST_F(MssRepositoryTest, TableAttributes) {
    // The lookup puts names in double quotes, where a single quote stands as it is; the attribute
    // read uses single quotes, where it must be doubled. Both names contain one, so a mix-up of
    // the two rules shows in one of the statements.
    const std::string lookup = "exec sp_tables @table_name = \"it's\", @table_owner = \"o'wn\"";
    const std::string read = table_attributes_sql("o''wn", "it''s");
    // Holds the fixture's builder against the full text once. The other tests use the builder
    // alone, and a mistake in it would otherwise be repeated in each of their expectations.
    EXPECT_EQ(read,
              "SELECT qsd_fhgt, qsd_fwgt, qsd_fitl, qsd_funl, qsd_fchr, qsd_fptc, qsd_ffce, qsh_fhgt, qsh_fwgt, "
              "qsh_fitl, qsh_funl, qsh_fchr, qsh_fptc, qsh_ffce, qsl_fhgt, qsl_fwgt, qsl_fitl, qsl_funl, qsl_fchr, "
              "qsl_fptc, qsl_ffce, qst_cmnt FROM  dbo.qscattbl WHERE qst_ownr = 'o''wn' AND qst_tnam = 'it''s'");
    server_.add_rule(one_table(lookup, "o'wn", "it's"));
    server_.add_rule(rows_rule(read, table_attribute_columns(), {table_attribute_row(kFonts, "Orders of the day")}));
    set_text("it's");
    set(&ctx_->owner, "o'wn");
    EXPECT_EQ(sent(CMD_GET_TABLE_ATTRIBUTES), (std::vector<std::string>{lookup, read}));
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    TableEntry* entry = first_of_list<TableEntry>();
    ASSERT_NE(entry, nullptr);
    // The column prefixes map to the fonts in this order: qsd to the data font, qsh to the heading
    // font, qsl to the label font.
    expect_font(entry->data_font, kFonts[0]);
    expect_font(entry->heading_font, kFonts[1]);
    expect_font(entry->label_font, kFonts[2]);
    EXPECT_STREQ(entry->comment, "Orders of the day");
    give_back_result();
}

// Without a row, or with a NULL or empty comment, nothing is stored.
TEST_F(MssRepositoryTest, TableWithoutAttributes) {
    // The row flag tells a missing row from a row whose comment is NULL. In both cases the comment
    // stays unset, but with a row the fonts must still arrive.
    const struct {
        const char* what;
        bool row;
        const char* comment;
    } cases[] = {{"no row", false, nullptr}, {"NULL comment", true, nullptr}, {"empty comment", true, ""}};
    // No owner is set here, so the lookup has no @table_owner. The "dbo" in the attribute read
    // below agrees with the owner in the lookup's row.
    const std::string lookup = "exec sp_tables @table_name = \"orders\"";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Rule l = one_table(lookup, "dbo", "orders");
        // Each case sends the same two statements but wants a different row from the second, so
        // the rules are good for one use.
        l.uses = 1;
        server_.add_rule(l);
        std::vector<sim::Row> rows;
        if (c.row) rows.push_back(table_attribute_row(kFonts, c.comment));
        sim::Rule r = rows_rule(table_attributes_sql("dbo", "orders"), table_attribute_columns(), rows);
        r.uses = 1;
        server_.add_rule(r);
        set_text("orders");
        send(CMD_GET_TABLE_ATTRIBUTES);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        TableEntry* entry = first_of_list<TableEntry>();
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(+entry->comment, nullptr);
        // Tells the cases apart: the height is 12 from the row's first font, or 0 in a record that
        // no row has filled.
        EXPECT_EQ(+entry->data_font.height, c.row ? kFonts[0].height : 0);
        give_back_result();
    }
}

// Code 64: the copy of the host's column gets the non-NULL values of its
// row; an empty label and a blank-led format name leave the host's texts.
TEST_F(MssRepositoryTest, ColumnAttributes) {
    // These buffers are the host's own texts. The test later compares addresses, which shows
    // whether the copy still points to them.
    char old_label[] = "old label";
    char old_mask[] = "0.00";
    char name[] = "c'1";
    ColumnEntry host_column{};
    host_column.name = name;
    host_column.label = old_label;
    host_column.mask = old_mask;
    host_column.width = 77;
    // Read against ColumnAttributeRow: empty label, NULL label position, heading "Amount" at 2,
    // justify 1, blank mask, case 3, height 14, NULL width. The empty label, the blank mask and
    // the NULL width are the three values that must not replace what the host had.
    const ColumnAttributeRow row = {"",   kNull,     "Amount", 2,     1,          " ", 3, 14, kNull, "positive",
                                    "Y", "In cents", "0",     "#,##0"};
    const std::string read = column_attributes_sql("it''s", "o''wn", "c''1");
    EXPECT_EQ(read,
              "SELECT qsc_labl, qsc_lpos, qsc_hdr, qsc_hpos, qsc_jtfy, qsc_mask, qsc_case, qsc_hght, qsc_wdth, "
              "qsc_ptrn, qsc_bmap, qsc_cmnt, qsc_init, qsc_edit FROM dbo.qscatcol WHERE qsc_tnam = 'it''s' AND "
              "qsc_ownr = 'o''wn' AND qsc_cnam = 'c''1'");
    // A single rule is enough because this command takes the owner from the context and sends no
    // sp_tables lookup first.
    server_.add_rule(rows_rule(read, column_attribute_columns(), {column_attribute_row(row)}));
    set(&ctx_->owner, "o'wn");
    ColumnEntry* copy = column_attributes(host_column, "it's");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    ASSERT_NE(copy, nullptr);
    // This compares pointers and not texts: the copy must carry the host's own pointer, unchanged
    // by the empty value in the row.
    EXPECT_EQ(+copy->label, old_label);
    EXPECT_EQ(+copy->mask, old_mask);
    EXPECT_STREQ(copy->heading, "Amount");
    EXPECT_EQ(+copy->heading_position, 2);
    EXPECT_EQ(+copy->justify, 1);
    EXPECT_EQ(+copy->case_, 3);
    EXPECT_EQ(+copy->height, 14);
    EXPECT_EQ(+copy->width, 77) << "NULL keeps the value";
    EXPECT_STREQ(copy->pattern, "positive");
    // The "Y" of the row turns into a number here, like the font flags.
    EXPECT_EQ(+copy->bitmap, 1);
    EXPECT_STREQ(copy->comment, "In cents");
    EXPECT_STREQ(copy->initial, "0");
    EXPECT_STREQ(copy->edit_style, "#,##0");
    give_back_result();
}

// Code 9 with attributes: the table's row first, then after the defaults
// one row per column, under the table's owner whatever the host left in
// owner.
TEST_F(MssRepositoryTest, ColumnListWithAttributes) {
    TableEntry table{};
    std::strcpy(table.name, "orders");
    char owner[] = "o'wn";
    table.owner = owner;
    const std::string columns_sql = "sp_columns @table_name = \"orders\", @table_owner = \"o'wn\"";
    // This statement uses both ways of quoting. The column is a single-quoted literal with its
    // quote doubled, c''1, while the owner inside OBJECT_ID stands in double quotes as o'wn.
    const std::string default_sql =
        "select x.text, y.cdefault from syscomments x, syscolumns y where x.id = y.cdefault and y.name = 'c''1' and "
        "y.id = OBJECT_ID(\"o'wn.orders\") ";
    // Only the label and its position are set; the other members are NULL and must leave the
    // column record alone.
    const ColumnAttributeRow labelled = {"Customer", 1, nullptr, kNull, kNull, nullptr, kNull,
                                         kNull,      kNull, nullptr, nullptr, nullptr, nullptr, nullptr};
    server_.add_rule(rows_rule(table_attributes_sql("o''wn", "orders"), table_attribute_columns(),
                               {table_attribute_row(kFonts, "Orders")}));
    // The second column is an identity column, so the list below holds one default query, for c'1,
    // and none for id.
    server_.add_rule(sp_columns(columns_sql, {{"c'1", "int", 1}, {"id", "int identity", 0}}));
    // The default query succeeds without a row, so the column simply has no default and the
    // attribute reads go on.
    server_.add_rule(rows_rule(default_sql, {sim::column("text", sim::Kind::Text, 255)}, {}));
    server_.add_rule(rows_rule(column_attributes_sql("orders", "o''wn", "c''1"), column_attribute_columns(),
                               {column_attribute_row(labelled)}));
    server_.add_rule(rows_rule(column_attributes_sql("orders", "o''wn", "id"), column_attribute_columns(), {}));
    set(&ctx_->owner, "someone");
    // The context's owner is set to "someone" while the table record says o'wn. The expected
    // statements use o'wn throughout, which shows that the record's owner is the one used.
    ctx_->first_arg = u32_from_ptr(&table);
    // The value 1 asks for the attributes along with the columns.
    ctx_->word_arg = 1;
    // The order is part of the check: the table's attributes, the column list, the default of c'1,
    // and then the attribute read of each column in list order.
    EXPECT_EQ(sent(CMD_LIST_COLUMNS),
              (std::vector<std::string>{table_attributes_sql("o''wn", "orders"), columns_sql, default_sql,
                                        column_attributes_sql("orders", "o''wn", "c''1"),
                                        column_attributes_sql("orders", "o''wn", "id")}));
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(+table.attributes_read, 1);
    // The table's attributes go into the host's own record that first_arg points to, whereas the
    // columns come back in the result list.
    expect_font(table.label_font, kFonts[2]);
    EXPECT_STREQ(table.comment, "Orders");
    EXPECT_STREQ(ctx_->owner, "someone") << "the context keeps the host's owner";
    auto* list = ptr_from_u32<HostList>(ctx_->result);
    ASSERT_NE(list, nullptr);
    auto* first = static_cast<ColumnEntry*>(list->head->item);
    auto* second = static_cast<ColumnEntry*>(list->head->next->item);
    EXPECT_STREQ(first->label, "Customer");
    EXPECT_EQ(+first->label_position, 1);
    // No attribute row exists for id, so its label stays unset and must not take over that of the
    // column before it.
    EXPECT_EQ(+second->label, nullptr);
    give_back_result();
    // The comment hangs on the host's table record and not on the result, so releasing the result
    // does not reach it and it is freed separately.
    host_mem_free(ctx_->pool, table.comment);
}

// A read that cannot run names the missing catalog, unless the server
// queued a message of its own (an error that belongs to no connection is no
// message of this one); the
// command answers nothing.  A later column's failure also gives back what
// the earlier ones read.
TEST_F(MssRepositoryTest, ReadFailures) {
    // The text expected, together with code 999, when the execution fails without a message of
    // this connection.
    const char missing[] =
        "Necessary catalog information is missing. Please leave the painter. Invoking painter again will correct the "
        "problem.";
    const struct {
        const char* what;
        uint16_t command;
        bool server_message;  // else the execution fails with no message of the connection
        int32_t return_code;
        const char* message;
    } cases[] = {
        {"table, server message", CMD_GET_TABLE_ATTRIBUTES, true, 208, "Invalid object name 'dbo.qscattbl'."},
        {"table, no message", CMD_GET_TABLE_ATTRIBUTES, false, 999, missing},
        {"column, server message", CMD_GET_COLUMN_ATTRIBUTES, true, 208, "Invalid object name 'dbo.qscatcol'."},
        {"column, no message", CMD_GET_COLUMN_ATTRIBUTES, false, 999, missing},
        {"second column of the list", CMD_LIST_COLUMNS, true, 208, "Invalid object name 'dbo.qscatcol'."},
    };
    char name[] = "c";
    ColumnEntry host_column{};
    host_column.name = name;
    TableEntry table{};
    std::strcpy(table.name, "orders");
    char owner[] = "dbo";
    table.owner = owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<sim::Rule> rules;
        const sim::Reply refused = failing(208, 16, c.message);
        const bool kept = c.server_message;
        if (!kept) {
            // Makes the call itself fail in place of a scripted refusal. The error is marked as
            // coming from the library, and neither its number 10040 nor its text may reach the
            // host.
            sim::Fault fault;
            fault.call = "dbsqlexec";
            // The table command executes its sp_tables lookup first, so its attribute read is the
            // second dbsqlexec. The column command has no lookup, and its read is the first.
            fault.nth = c.command == CMD_GET_TABLE_ATTRIBUTES ? 2 : 1;
            fault.error = sim::Error{10040, "The connection was lost.", 9, 1, sim::Origin::Library};
            server_.add_fault(fault);
        }
        if (c.command == CMD_GET_TABLE_ATTRIBUTES) {
            rules.push_back(
                one_table("exec sp_tables @table_name = \"orders\", @table_owner = \"dbo\"", "dbo", "orders"));
            // Without a server message the attribute read gets no rule, because the fault strikes
            // before an answer is needed.
            if (kept) rules.push_back(rule(table_attributes_sql("dbo", "orders"), refused));
        } else if (c.command == CMD_GET_COLUMN_ATTRIBUTES) {
            if (kept) rules.push_back(rule(column_attributes_sql("orders", "dbo", "c"), refused));
        } else {
            // The table's own read finds no row, so no comment is stored in the host's table
            // record and there is nothing to free after the loop.
            rules.push_back(rows_rule(table_attributes_sql("dbo", "orders"), table_attribute_columns(), {}));
            // Both are identity columns, so no default queries come between the column list and
            // the attribute reads, and none have to be scripted.
            rules.push_back(sp_columns("sp_columns @table_name = \"orders\", @table_owner = \"dbo\"",
                                       {{"a", "int identity", 0}, {"b", "int identity", 0}}));
            // Each text is present, so column a has read as much as it can by the time the read of
            // b is refused. That is what the command has to give back.
            const ColumnAttributeRow labelled = {"A", 1, "B", 1, 1, "0", 1, 1, 1, "p", "Y", "c", "i", "e"};
            rules.push_back(rows_rule(column_attributes_sql("orders", "dbo", "a"), column_attribute_columns(),
                                      {column_attribute_row(labelled)}));
            rules.push_back(rule(column_attributes_sql("orders", "dbo", "b"), refused));
        }
        for (sim::Rule& r : rules) {
            // The table cases script the same lookup text, so a rule left over from one case must
            // not answer the next.
            r.uses = 1;
            server_.add_rule(r);
        }
        set_text("orders");
        set(&ctx_->owner, "dbo");
        // The list command takes the table's record here; the column command takes the column's.
        ctx_->first_arg = c.command == CMD_LIST_COLUMNS ? u32_from_ptr(&table) : u32_from_ptr(&host_column);
        ctx_->word_arg = 1;
        // Code and message are cleared so that the values checked below come from this case.
        ctx_->return_code = 0;
        ctx_->message[0] = '\0';
        send(c.command);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_STREQ(ctx_->message, c.message);
        // After a failure no partial list is answered, not even in the last case, where the first
        // column had been read completely.
        EXPECT_EQ(+ctx_->result, 0u);
    }
}

// Without a connection the catalog commands read nothing and answer
// nothing: the failure is reported, the host's records stay as they were.
TEST_F(MssRepositoryTest, AttributeReadsWithoutConnection) {
    char name[] = "c";
    char label[] = "host label";
    ColumnEntry host_column{};
    host_column.name = name;
    host_column.label = label;
    TableEntry table{};
    std::strcpy(table.name, "orders");
    char owner[] = "dbo";
    table.owner = owner;
    // The list and column commands get real host records, so the checks below can tell whether one
    // of them was written to before the failure.
    const struct {
        uint16_t command;
        void* first_arg;
    } cases[] = {{CMD_GET_TABLE_ATTRIBUTES, nullptr}, {CMD_LIST_COLUMNS, &table}, {CMD_GET_COLUMN_ATTRIBUTES, &host_column}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // A fresh context has no login behind it. The fixture's context stays connected, so its
        // statement log can still show that nothing was sent.
        DriverContext* other = qshost::new_context(QS_MSS_ROUT);
        qshost::set_text(other, &other->text, "orders");
        other->first_arg = u32_from_ptr(c.first_arg);
        other->word_arg = 1;
        const size_t mark = statements().size();
        send_to(other, c.command);
        // Only the fact of a failure is fixed here, not a particular code.
        EXPECT_NE(+other->return_code, 0);
        EXPECT_EQ(+other->result, 0u);
        EXPECT_EQ(statements_since(mark), std::vector<std::string>{});
        // An address comparison: the host's label pointer must be the very same after the failure.
        EXPECT_EQ(+host_column.label, label);
        EXPECT_EQ(+table.comment, nullptr);
        // The context's text was set through set_text, so it is cleared the same way before the
        // context goes.
        qshost::set_text(other, &other->text, nullptr);
        qshost::free_context(other);
    }
}

// Codes 89, 90 and 215: a key table of records by name; an empty text is
// "" and a style of several rows is several records under one key.
TEST_F(MssRepositoryTest, StyleLists) {
    // One description serves the three lists, each of which uses the first few columns: four for
    // the formats, five for the rules, seven for the edit styles. The names are not those in the
    // statements; the position decides where a value goes.
    const std::vector<sim::Column> style_columns = {
        sim::column("name", sim::Kind::Text, 30),  sim::column("text", sim::Kind::Text, 254),
        sim::column("type", sim::Kind::Int2),      sim::column("counter", sim::Kind::Int4),
        sim::column("extra", sim::Kind::Text, 254), sim::column("seqn", sim::Kind::Int2),
        sim::column("flag", sim::Kind::Int4)};
    const auto columns = [&](size_t n) { return std::vector<sim::Column>(style_columns.begin(), style_columns.begin() + n); };
    struct Expected {
        const char* name;
        const char* text;
        uint16_t type;
        int32_t counter;
        const char* extra;
        int16_t sequence;
        int32_t flag;
    };
    // The second case returns "positive" before "any" but expects them in key order. In the third,
    // three rows share the key yes_no and must keep the order in which the server sent them; the
    // row "Maybe" has a NULL work text and a NULL flag, expected as nullptr and 0.
    const struct {
        uint16_t command;
        const char* sql;
        std::vector<sim::Row> rows;
        std::vector<Expected> expected;  // in key order, then insertion order
    } cases[] = {
        {CMD_LIST_DISPLAY_FORMATS,
         "SELECT qsf_name, qsf_frmt, qsf_type, qsf_cntr FROM dbo.qscatfmt",
         {{text("[General]"), text("[General]"), number(81), number(0)}, {text("blank"), text(""), number(84), number(2)}},
         {{"[General]", "[General]", 81, 0, nullptr, 0, 0}, {"blank", "", 84, 2, nullptr, 0, 0}}},
        {CMD_LIST_VALIDATION_RULES,
         "SELECT qsv_name, qsv_vald, qsv_type, qsv_cntr, qsv_msg FROM dbo.qscatvld",
         {{text("positive"), text("@col > 0"), number(81), number(3), text("Must be positive")},
          {text("any"), text("1 = 1"), number(81), number(0), text(nullptr)}},
         {{"any", "1 = 1", 81, 0, nullptr, 0, 0}, {"positive", "@col > 0", 81, 3, "Must be positive", 0, 0}}},
        {CMD_LIST_EDIT_STYLES,
         "select qse_name, qse_edit, qse_type, qse_cntr, qse_work, qse_seqn, qse_flag FROM dbo.qscatedt ORDER BY "
         "qse_name, qse_seqn",
         {{text("yes_no"), text("Yes"), number(86), number(1), text("Y"), number(1), number(0)},
          {text("yes_no"), text("No"), number(86), number(1), text("N"), number(2), number(0)},
          {text("yes_no"), text("Maybe"), number(86), number(1), text(nullptr), number(3), sim::Value::null()},
          {text("zip"), text("#####"), number(90), number(1), text("10"), number(1), number(32)}},
         {{"yes_no", "Yes", 86, 1, "Y", 1, 0},
          {"yes_no", "No", 86, 1, "N", 2, 0},
          {"yes_no", "Maybe", 86, 1, nullptr, 3, 0},
          {"zip", "#####", 90, 1, "10", 1, 32}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        // The width of the first row selects how many columns are described, so each case needs at
        // least one row and its rows must be equally wide.
        sim::Rule r = rows_rule(c.sql, columns(c.rows[0].size()), c.rows);
        r.uses = 1;
        server_.add_rule(r);
        EXPECT_EQ(sent(c.command), std::vector<std::string>{c.sql});
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        auto* table = ptr_from_u32<KeyTable>(ctx_->result);
        ASSERT_NE(table, nullptr);
        std::vector<CatalogStyleEntry*> got;
        // A name seen for the first time is looked up with find, a repeated one with find_next,
        // which goes on from the record before. For yes_no that is one find and two find_next
        // calls, and zip starts again with find. The expected rows must therefore keep equal names
        // together.
        for (const Expected& e : c.expected) {
            auto* entry = static_cast<CatalogStyleEntry*>(got.empty() || std::strcmp(got.back()->name, e.name) != 0
                                                              ? host_keytable_find(table, e.name)
                                                              : host_keytable_find_next(table, e.name));
            // Stops the test at a missing record, since the lines below read through the pointer.
            ASSERT_NE(entry, nullptr) << e.name;
            got.push_back(entry);
            SCOPED_TRACE(e.text);
            EXPECT_STREQ(entry->text, e.text);
            EXPECT_EQ(+entry->type, e.type);
            EXPECT_EQ(+entry->counter, e.counter);
            if (e.extra)
                EXPECT_STREQ(entry->extra, e.extra);
            else
                EXPECT_EQ(+entry->extra, nullptr);
            EXPECT_EQ(+entry->sequence, e.sequence);
            EXPECT_EQ(+entry->flag, e.flag);
        }
        give_back_result();
    }
}

// A refused list answers no table; a failing row keeps the rows before it;
// with the repository off nothing is sent.
TEST_F(MssRepositoryTest, StyleListFailures) {
    const char sql[] = "SELECT qsf_name, qsf_frmt, qsf_type, qsf_cntr FROM sales_admin.qscatfmt";
    // The refusal is tested under another catalog owner, which has to be given at login. The
    // statement's prefix then shows that the style lists follow it too.
    send(CMD_DISCONNECT);
    login("QSCatalogOwner='sales_admin'");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    sim::Rule refused = rule(sql, failing(208, 16, "Invalid object name 'sales_admin.qscatfmt'."));
    refused.uses = 1;
    server_.add_rule(refused);
    send(CMD_LIST_DISPLAY_FORMATS);
    EXPECT_EQ(+ctx_->return_code, 208);
    EXPECT_EQ(+ctx_->result, 0u);

    sim::Rule partly = rows_rule(sql, {sim::column("n", sim::Kind::Text, 30), sim::column("f", sim::Kind::Text, 254),
                                       sim::column("t", sim::Kind::Int2), sim::column("c", sim::Kind::Int4)},
                                 {{text("0"), text("0"), number(81), number(0)}, {text("1"), text("1"), number(81), number(0)}});
    // The server delivers the row "0" and raises the error where the row "1" would come. Rows read
    // and an error therefore meet in one result.
    partly.reply.results[0].fetch_error_after = 1;
    partly.reply.results[0].fetch_error = sim::Error{1105, "Can't allocate space.", 17, 1};
    partly.uses = 1;
    server_.add_rule(partly);
    ctx_->return_code = 0;
    send(CMD_LIST_DISPLAY_FORMATS);
    // Here the error code and a table come back together, unlike the refusal above, which leaves
    // the result at 0. The host still has to release that table.
    EXPECT_EQ(+ctx_->return_code, 1105);
    auto* table = ptr_from_u32<KeyTable>(ctx_->result);
    ASSERT_NE(table, nullptr);
    EXPECT_NE(host_keytable_find(table, "0"), nullptr);
    EXPECT_EQ(host_keytable_find(table, "1"), nullptr);
    give_back_result();

    // With the repository off, the command answers no table and no error, so a return code of 0
    // does not by itself mean that there is a list to read.
    ctx_->catalog_off = 1;
    ctx_->return_code = 0;
    EXPECT_EQ(sent(CMD_LIST_EDIT_STYLES), std::vector<std::string>{});
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->return_code, 0);
}

// Codes 42 and 47 compare exactly with the five tables and their columns.
TEST_F(MssRepositoryTest, NameTests) {
    // The cases cover different letter case, a mere prefix such as "qscat", and a real column
    // asked for under the wrong table. qsc_tag belongs to qscatcol, so it gives 1 there, 0 under
    // qscattbl and 0 when no table is named.
    const struct {
        uint16_t command;
        const char* name;
        const char* table;
        uint32_t result;
    } cases[] = {
        {CMD_IS_SYSTEM_TABLE, "qscatedt", nullptr, 1},  {CMD_IS_SYSTEM_TABLE, "qscattbl", nullptr, 1},
        {CMD_IS_SYSTEM_TABLE, "QSCATTBL", nullptr, 0},  {CMD_IS_SYSTEM_TABLE, "qscat", nullptr, 0},
        {CMD_IS_SYSTEM_TABLE, "orders", nullptr, 0},    {CMD_IS_CATALOG_COLUMN, "qsc_tag", "qscatcol", 1},
        {CMD_IS_CATALOG_COLUMN, "qsc_tag", "qscattbl", 0}, {CMD_IS_CATALOG_COLUMN, "qst_tid", "qscattbl", 1},
        {CMD_IS_CATALOG_COLUMN, "qsv_type", "qscatvld", 1}, {CMD_IS_CATALOG_COLUMN, "QSC_TAG", "qscatcol", 0},
        {CMD_IS_CATALOG_COLUMN, "qsc_tag", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + (c.table ? c.table : "NULL"));
        // The command gets the name as a 32-bit address, so it is copied into a writable local
        // buffer. A name added to the cases must fit its 32 bytes with the terminator.
        char name[32];
        std::strcpy(name, c.name);
        ctx_->first_arg = u32_from_ptr(name);
        set_text(c.table);
        // Starting from 7 proves that the command writes its answer in both directions; a 0 left
        // over from before would look like a "no".
        ctx_->result = 7;
        // The names are tested without asking the server.
        EXPECT_EQ(sent(c.command), std::vector<std::string>{});
        EXPECT_EQ(+ctx_->result, c.result);
    }
}

// Every read ends cleanly whichever host allocation fails: what it made is
// given back or reached from what it answered.
TEST_F(MssRepositoryTest, EveryFailedAllocationEndsCleanly) {
    // The rules of this test carry no use limit, because each command is repeated with the failure
    // at a different allocation and sends its statements again.
    server_.add_rule(one_table("exec sp_tables @table_name = \"orders\"", "dbo", "orders"));
    server_.add_rule(rows_rule(table_attributes_sql("dbo", "orders"), table_attribute_columns(),
                               {table_attribute_row(kFonts, "Orders")}));
    server_.add_rule(sp_columns("sp_columns @table_name = \"orders\", @table_owner = \"dbo\"",
                                {{"a", "int identity", 0}, {"b", "int identity", 0}}));
    // A row with each text filled brings the most allocations into play, and so the most places to
    // fail.
    const ColumnAttributeRow full = {"A", 1, "B", 1, 1, "0", 1, 1, 1, "p", "Y", "c", "i", "e"};
    for (const char* column : {"a", "b"})
        server_.add_rule(rows_rule(column_attributes_sql("orders", "dbo", column), column_attribute_columns(),
                                   {column_attribute_row(full)}));
    // The second style has an empty text, so the handling of empty texts goes through the failing
    // allocations as well.
    server_.add_rule(rows_rule("select qse_name, qse_edit, qse_type, qse_cntr, qse_work, qse_seqn, qse_flag FROM "
                               "dbo.qscatedt ORDER BY qse_name, qse_seqn",
                               {sim::column("n", sim::Kind::Text, 30), sim::column("e", sim::Kind::Text, 254),
                                sim::column("t", sim::Kind::Int2), sim::column("c", sim::Kind::Int4),
                                sim::column("w", sim::Kind::Text, 32), sim::column("s", sim::Kind::Int2),
                                sim::column("f", sim::Kind::Int4)},
                               {{text("x"), text("X"), number(90), number(1), text("10"), number(1), number(32)},
                                {text("y"), text(""), number(90), number(1), text("20"), number(1), number(32)}}));
    TableEntry table{};
    std::strcpy(table.name, "orders");
    char owner[] = "dbo";
    table.owner = owner;
    char name[] = "a";
    ColumnEntry host_column{};
    host_column.name = name;
    // The list command leaves the comment in the host's table record. Resetting the pointer after
    // the free keeps the next attempt from starting with an address that is no longer valid.
    const auto free_comment = [this, &table] {
        host_mem_free(ctx_->pool, table.comment);
        table.comment = nullptr;
    };
    // The entries hold lambdas that refer to the local records above, so they must run before this
    // function returns.
    std::vector<AllocationFailureCase> cases(4);
    cases[0].what = "table attributes";
    cases[0].send = [this] {
        set_text("orders");
        send(CMD_GET_TABLE_ATTRIBUTES);
    };
    cases[1].what = "columns with attributes";
    cases[1].send = [this, &table] {
        ctx_->first_arg = u32_from_ptr(&table);
        ctx_->word_arg = 1;
        send(CMD_LIST_COLUMNS);
    };
    // This is the one case that needs a step of its own, because the table's comment cannot be
    // reached from the result.
    cases[1].give_back = free_comment;
    cases[2].what = "one column";
    cases[2].send = [this, &host_column] {
        set(&ctx_->owner, "dbo");
        column_attributes(host_column, "orders");
    };
    cases[3].what = "edit styles";
    cases[3].send = [this] { send(CMD_LIST_EDIT_STYLES); };
    // The four commands answer records that the host owns afterwards, so the runner has to treat
    // the result as kept by the host.
    for (AllocationFailureCase& c : cases) c.host_keeps_result = true;
    run_until_memory_suffices(cases);
}

}  // namespace
