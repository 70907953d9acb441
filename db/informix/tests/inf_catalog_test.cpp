// The catalog reads of tables, columns, synonyms, view texts and databases:
// the exact statements with the host's names as values of their "?" marks,
// records filled field by field from the server's rows, the cursor closed
// and freed on every path, and every read ending with the commit step.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/informix/inf_types.h"
#include "db/informix/tests/inf_catalog_test.h"

namespace {

using inf_test::catalog_rule;
using inf_test::I;
using inf_test::InfCatalogTest;
using inf_test::N;
using inf_test::T;
using Calls = std::vector<std::string>;
using Texts = std::vector<std::string>;

// Each statement constant serves twice: as the text the scripted server must match and as the text
// expected in the client's call log. A changed blank, including the leading one or those around
// the dots, therefore breaks both uses.
constexpr char kAllTables[] =
    " select owner , tabname , ncols , tabtype , tabid from 'informix' . systables WHERE 'informix' . systables . "
    "tabname <> ' VERSION'";
// The select list has the same five columns in the same order as kAllTables, so kTableColumns and
// the same record checks fit both statements.
constexpr char kOneTable[] =
    " select owner , tabname , ncols , tabtype , tabid from 'informix' . systables where owner = ? and tabname = ?";
// One mark, the table id. The row order matters because the expected records are compared by
// position.
constexpr char kColumns[] =
    " select colname , coltype , collength , colno from 'informix' . syscolumns where tabid = ? order by colno";
constexpr char kDefault[] = " select type , default from 'informix' . sysdefaults where tabid = ? and colno = ?";
// The marks are name first and owner second, the reverse of kOneTable, so the expected inputs of
// the view test are in that order too.
constexpr char kViewText[] =
    " select seqno , viewtext from 'informix' . sysviews where tabid = ( select tabid from 'informix' . systables "
    "where 'informix' . systables . tabname = ? and 'informix' . systables . owner = ? )";
// These names pair by position with the values of a scripted row. catalog_rule reads rows[0][i]
// for name i, so the first row needs at least five values.
const std::vector<std::string> kTableColumns = {"owner", "tabname", "ncols", "tabtype", "tabid"};

// The call log shows SQL text between double quotes. Nothing is escaped here, which is enough
// because the statements compared hold single quotes at most.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

TEST_F(InfCatalogTest, TableListsFillOneRecordPerRow) {
    // The rows mix blank-padded and unpadded names, both table types used here, and owners that do
    // and do not mark a system table. The id plays no part in that mark: qscattbl has 120 and is
    // still expected as a system table because of its owner.
    const std::vector<sim::Row> rows = {
        {T("bob     "), T("orders            "), I(4), T("T"), I(101)},
        {T("bob"), T("order_totals"), I(2), T("V"), I(102)},
        {T("informix"), T("systables"), I(20), T("T"), I(1)},
        {T("system"), T("sysmaster"), I(3), T("T"), I(7)},
        {T("informix"), T("qscattbl"), I(22), T("T"), I(120)},
    };
    server_.add_rule(catalog_rule(kAllTables, kTableColumns, rows));
    // Five rows take six fetches, since the last one finds the end. Close, free and commit must
    // follow in that order.
    EXPECT_EQ(read(CMD_LIST_TABLES),
              (Calls{"esql_declare_static(dbinfocursor, " + quoted(kAllTables) + ")", "esql_open(dbinfocursor)",
                     "esql_fetch(dbinfocursor, next)", "esql_fetch(dbinfocursor, next)",
                     "esql_fetch(dbinfocursor, next)", "esql_fetch(dbinfocursor, next)",
                     "esql_fetch(dbinfocursor, next)", "esql_fetch(dbinfocursor, next)", "esql_close(dbinfocursor)",
                     "esql_free(dbinfocursor)", "esql_commit_work()"}));
    // The unary plus hands the macro a plain value instead of a reference to the context's field.
    // The same form is used for number and pointer fields throughout these tests.
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    struct Expected {
        const char* owner;
        const char* name;
        uint16_t columns, is_view, is_system;
        int32_t table_id;
    };
    // The padded "orders" is expected without its trailing blanks, and the row typed "V" gives
    // is_view 1 where "T" gives 0.
    const Expected expected[] = {
        {"bob", "orders", 4, 0, 0, 101},      {"bob", "order_totals", 2, 1, 0, 102},
        {"informix", "systables", 20, 0, 1, 1}, {"system", "sysmaster", 3, 0, 1, 7},
        {"informix", "qscattbl", 22, 0, 1, 120},
    };
    // These pointers lead into the list that ctx_->result still holds, so they are good until the
    // next read() or the teardown gives that result back.
    const std::vector<TableEntry*> got = entries<TableEntry>();
    // A wrong count must stop the test here, because the loop indexes the expected records by the
    // position of the records read.
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(got[i]->owner, expected[i].owner);
        EXPECT_STREQ(got[i]->name, expected[i].name);
        EXPECT_EQ(+got[i]->column_count, expected[i].columns);
        EXPECT_EQ(+got[i]->is_view, expected[i].is_view);
        EXPECT_EQ(+got[i]->is_system, expected[i].is_system);
        EXPECT_EQ(+got[i]->table_id, expected[i].table_id);
    }
}

// One table by owner and name: the names reach the server as values, never
// as SQL text, whatever they hold.
TEST_F(InfCatalogTest, OneTableTakesItsNamesAsValues) {
    struct Case {
        const char* what;
        uint16_t command;
        const char* owner;
        const char* name;
    };
    // The second case holds a quote, a semicolon and a statement of its own. Both names must come
    // back unchanged among the inputs while the SQL text stays kOneTable.
    const Case cases[] = {
        {"plain names", CMD_GET_TABLE, "bob", "orders"},
        {"names with quotes and blanks", CMD_GET_TABLE, "o'brien", "my ' table; drop table x"},
        {"the first step of the attributes", CMD_GET_TABLE_ATTRIBUTES, "bob", "orders"},
    };
    // Code 70 goes on to the table's repository row: none here.
    sim::Rule no_attributes = catalog_rule("", {"qsd_fhgt"}, {});
    // The rule is built with an empty text and then matched by pattern, so the rest of the select
    // list and the condition may be anything. Having no use limit, it is added once, ahead of the
    // loop.
    no_attributes.match = {sim::Match::How::Pattern, "select qsd_fhgt, .* from 'informix'\\.qscattbl where .*"};
    server_.add_rule(no_attributes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row echoes the case's own names, so the record compared below shows which case was
        // answered.
        sim::Rule rule = catalog_rule(kOneTable, kTableColumns, {{T(c.owner), T(c.name), I(3), T("T"), I(55)}});
        // A single use per case: a rule left standing would match the same text in the next case
        // and could answer it with the previous names.
        rule.uses = 1;
        server_.add_rule(rule);
        set(&ctx_->owner, c.owner);
        set(&ctx_->text, c.name);
        // Taken before the command, so that inputs_sent leaves out the values of earlier cases.
        const size_t from = mark();
        const Calls calls = read(c.command);
        // Guards the index below. The rest of the call list is left open because the attributes
        // command goes on after its first step.
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[0], "esql_declare_static(dbtinfocursor, " + quoted(kOneTable) + ")");
        // One inner list means one statement was sent with values: the owner first, then the name,
        // each shown with its type in front.
        EXPECT_EQ(inputs_sent(from), (std::vector<Texts>{{std::string("text ") + c.owner, std::string("text ") + c.name}}));
        const std::vector<TableEntry*> got = entries<TableEntry>();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_STREQ(got[0]->name, c.name);
        EXPECT_EQ(+got[0]->table_id, 55);
        // read() left the case's command in kind_. The answer checked here is a list of TableEntry
        // records even after the attributes command, so it is given back as a CMD_GET_TABLE
        // answer.
        kind_ = CMD_GET_TABLE;
        give_back_result();
    }
}

// A failing OPEN or FETCH is reported with the client's text, answers no
// list and leaves no cursor behind; no row answers no list and no error.
TEST_F(InfCatalogTest, TableListFailuresAnswerNothing) {
    // The client's text is registered under -272, while the server errors below are scripted as
    // 272. The return code and the message are expected with the negative number.
    esql::set_error_text(-272, "No SELECT permission.");
    struct Case {
        const char* what;
        // Zero or more is the number of rows delivered before a fetch is refused, so 1 lets the
        // first row through. The value -2 stands for an empty result without an error.
        int fetch_error_after;  // -1: the open fails
        int32_t return_code;
    };
    const Case cases[] = {{"open refused", -1, -272}, {"second fetch refused", 1, -272}, {"no rows", -2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two rows are needed for the second case: the first is delivered and the fetch of the
        // second is refused.
        sim::Rule rule = catalog_rule(kAllTables, kTableColumns, {{T("bob"), T("a"), I(1), T("T"), I(9)},
                                                                   {T("bob"), T("b"), I(1), T("T"), I(10)}});
        if (c.fetch_error_after == -1) rule.reply.error = sim::Error{272, "No SELECT permission."};
        if (c.fetch_error_after >= 0) {
            rule.reply.results[0].fetch_error_after = c.fetch_error_after;
            rule.reply.results[0].fetch_error = sim::Error{272, "No SELECT permission."};
        }
        // The rows are cleared after the rule is built, not left out of it, because catalog_rule
        // types the columns by the first row. Without one, ncols and tabid would be described as
        // text.
        if (c.fetch_error_after == -2) rule.reply.results[0].rows.clear();
        rule.uses = 1;
        server_.add_rule(rule);
        const Calls calls = read(CMD_LIST_TABLES);
        EXPECT_EQ(+ctx_->return_code, c.return_code) << ctx_->message;
        if (c.return_code) {
            EXPECT_STREQ(ctx_->message, "SQL error -272 : No SELECT permission. has occurred. ");
        }
        // In the second case one row had already been read when the error came, yet no partial
        // list may be answered.
        EXPECT_EQ(+ctx_->result, 0u);
        EXPECT_EQ(calls.back(), "esql_commit_work()");
        EXPECT_EQ(esql::inventory().statements_not_freed, 0);
        EXPECT_EQ(esql::inventory().open_cursors, 0);
    }
}

// The command is sent twice with the same names, and the sign of the first argument alone decides
// whether the catalog is asked.
TEST_F(InfCatalogTest, TableIdOnlyForANegativeFirstArgument) {
    constexpr char kTableId[] = " select tabid from 'informix' . systables where tabname = ? and owner = ?";
    server_.add_rule(catalog_rule(kTableId, {"tabid"}, {{I(4711)}}));
    set(&ctx_->text, "orders");
    set(&ctx_->owner, "bob");
    ctx_->first_arg = 5;
    // With 5 nothing at all is sent, not even the commit step that ends the other reads.
    EXPECT_EQ(read(CMD_GET_OBJECT_ID), Calls{});
    const size_t from = mark();
    // The field is unsigned, so -1 is stored as 4294967295 and has to be understood as negative by
    // the command.
    ctx_->first_arg = static_cast<uint32_t>(-1);
    EXPECT_EQ(read(CMD_GET_OBJECT_ID),
              (Calls{"esql_declare_static(tabidcursor, " + quoted(kTableId) + ")", "esql_open(tabidcursor)",
                     "esql_fetch(tabidcursor, next)", "esql_close(tabidcursor)", "esql_free(tabidcursor)",
                     "esql_commit_work()"}));
    EXPECT_EQ(inputs_sent(from), (std::vector<Texts>{{"text orders", "text bob"}}));
    // The answer is the id itself, not an address. give_back_result still passes it on in pointer
    // form, with kind_ naming the command it came from.
    EXPECT_EQ(+ctx_->result, 4711u);
}

// The columns of a table, one per syscolumns row: the NOT NULL flag, the
// type from the column type, precision and scale packed into collength,
// a DATETIME starting at the hour read as TIME, SERIAL, and the default.
TEST_F(InfCatalogTest, ColumnsFillOneRecordPerRow) {
    struct Case {
        const char* name;
        // Both values are as the catalog stores them. Adding 256 to coltype marks NOT NULL, so 6 +
        // 256 = 262 is type 6 with that mark.
        int coltype, collength;
        sim::Row default_row;  // empty: none stored
        // expected
        uint16_t type_id, host_type, nullable, has_length;
        int32_t length;
        uint16_t scale;
        uint16_t identity;
        const char* default_value;
    };
    // The two DATETIME columns share coltype 10, so the starting unit inside this qualifier is the
    // one thing that separates TIME from DATETIME.
    const uint16_t hour_to_second = esql_qualifier(8, ESQL_TU_HOUR, ESQL_TU_SECOND);
    const uint16_t year_to_day = esql_qualifier(10, ESQL_TU_YEAR, ESQL_TU_DAY);
    // "amount" stores 10 * 256 + 2 = 2562, expected as length 10 and scale 2. "price" has 255 in
    // the low byte, expected as scale 0. "note" stores 10 * 256 + 40, and for a VARCHAR the low
    // byte, 40, is the length. NOT NULL columns expect 21 in nullable, the others 20. A default of
    // kind "L" carries its own text, trimmed; the other kinds have a null text and become a
    // keyword, such as "T" to TODAY.
    const std::vector<Case> cases = {
        {"id", 6 + 256, 4, {}, INF_TYPE_SERIAL, INF_HOST_LONG, 21, 0, 0, 0, 1, nullptr},
        {"amount", 5 + 256, 10 * 256 + 2, {}, INF_TYPE_DECIMAL, INF_HOST_DECIMAL, 21, 1, 10, 2, 0, nullptr},
        {"price", 8, 8 * 256 + 255, {}, INF_TYPE_MONEY, INF_HOST_DECIMAL, 20, 1, 8, 0, 0, nullptr},
        {"note", 13, 10 * 256 + 40, {T("L"), T("none    ")}, INF_TYPE_VARCHAR, INF_HOST_VARCHAR, 20, 1, 40, 0, 0,
         "none"},
        {"code", 0, 20, {}, INF_TYPE_CHAR, INF_HOST_CHAR, 20, 1, 20, 0, 0, nullptr},
        {"booked", 7, 4, {T("T"), N()}, INF_TYPE_DATE, INF_HOST_DATE, 20, 0, 0, 0, 0, "TODAY"},
        {"at", 10, hour_to_second, {T("c"), N()}, INF_TYPE_TIME, INF_HOST_TIME, 20, 0, 0, 0, 0, "CURRENT"},
        {"day", 10, year_to_day, {T("U"), N()}, INF_TYPE_DATETIME, INF_HOST_DATETIME, 20, 0, 0, 0, 0, "USER"},
        {"n", 1, 2, {T("N"), N()}, INF_TYPE_SMALLINT, INF_HOST_SHORT, 20, 0, 0, 0, 0, "NULL"},
        {"host", 0, 18, {T("S"), N()}, INF_TYPE_CHAR, INF_HOST_CHAR, 20, 1, 18, 0, 0, "DBSERVERNAME"},
    };
    std::vector<sim::Row> rows;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Column numbers start at 1, so the record at index i must carry i + 1, which is also the
        // second value of its default look-up.
        rows.push_back({T(c.name), I(c.coltype), I(c.collength), I(static_cast<int64_t>(i) + 1)});
        sim::Rule rule = catalog_rule(kDefault, {"type", "default"}, {});
        // With no rows to judge by, catalog_rule would describe both columns as text of 256, so
        // the one-character type column is set by hand.
        rule.reply.results[0].columns = {sim::column("type", sim::Kind::Text, 1),
                                         sim::column("default", sim::Kind::Text, 256)};
        // An empty default_row leaves the result without rows, which must end as a null
        // default_value and not as an empty text.
        if (!c.default_row.empty()) rule.reply.results[0].rows = {c.default_row};
        // All ten default rules have the same text. A single use for each hands them out one per
        // column, in the order they were added.
        rule.uses = 1;
        server_.add_rule(rule);
    }
    server_.add_rule(catalog_rule(kColumns, {"colname", "coltype", "collength", "colno"}, rows));
    TableEntry table{};
    std::strcpy(table.name, "orders");
    table.table_id = 101;
    // Set beforehand so that the 0 checked after the read proves the command reset it.
    table.attributes_read = 1;
    // The argument carries the record's address as a 32-bit number. The command reads the name and
    // id through it, and each column record must point back to this same object.
    ctx_->first_arg = u32_from_ptr(&table);
    ctx_->alloc_owner = 77;
    const size_t from = mark();
    const Calls calls = read(CMD_LIST_COLUMNS);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(calls.front(), "esql_declare_static(colinfocursor, " + quoted(kColumns) + ")");
    EXPECT_EQ(calls.back(), "esql_commit_work()");
    EXPECT_EQ(+table.attributes_read, 0);
    // The table id opens the cursor; each default is asked by table id and column number.
    const std::vector<Texts> inputs = inputs_sent(from);
    // Ten columns give eleven lists of values: one for the cursor and one per default. List 0 is
    // the cursor's, so list 3 belongs to column 3.
    ASSERT_EQ(inputs.size(), cases.size() + 1);
    EXPECT_EQ(inputs[0], Texts{"int 101"});
    EXPECT_EQ(inputs[3], (Texts{"int 101", "int 3"}));
    const std::vector<ColumnEntry*> got = entries<ColumnEntry>();
    ASSERT_EQ(got.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const ColumnEntry& e = *got[i];
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(e.name, c.name);
        EXPECT_EQ(+e.type_id, c.type_id);
        EXPECT_EQ(+e.host_type, c.host_type);
        EXPECT_EQ(+e.nullable, c.nullable);
        EXPECT_EQ(+e.has_length, c.has_length);
        EXPECT_EQ(+e.length, c.length);
        EXPECT_EQ(+e.scale, c.scale);
        EXPECT_EQ(+e.is_identity, c.identity);
        EXPECT_EQ(+e.column_number, i + 1);
        EXPECT_EQ(+e.table, &table);
        EXPECT_STREQ(e.table_name, "orders");
        if (c.default_value) EXPECT_STREQ(e.default_value, c.default_value);
        else EXPECT_EQ(+e.default_value, nullptr);
    }
    // Searching with rfind from position 0 can match at the start alone, so this picks out the
    // single-row selects and requires each to be the default look-up.
    for (const std::string& call : calls)
        if (call.rfind("esql_select_into", 0) == 0) {
            EXPECT_EQ(call, "esql_select_into(" + quoted(kDefault) + ")");
        }
}

// A table the catalog holds no columns of (a synonym of a table of another
// database) is described through its "select *", the owner quoted with its
// quotes doubled and the name only when it is an identifier.
TEST_F(InfCatalogTest, ColumnsOfASynonymByDescribingItsSelect) {
    // An empty column list makes the command turn to the description. The rule has no use limit
    // because the second read below needs the same empty answer.
    server_.add_rule(catalog_rule(kColumns, {"colname", "coltype", "collength", "colno"}, {}));
    sim::Column code = sim::column("code", sim::Kind::FixedText, 10);
    sim::Column amount = sim::column("amount", sim::Kind::Number, 0, 8, 2);
    sim::Column id = sim::column("id", sim::Kind::Integer, 4);
    // No rows are scripted, since the records are built from the column descriptions. The owner
    // o'brien has to arrive as 'o''brien'.
    server_.add_rule(sim::query_rule("select * from 'o''brien'.s_remote", {code, amount, id}, {}));
    TableEntry table{};
    std::strcpy(table.name, "s_remote");
    // The owner is a pointer in the record, while the name is copied into it, so this array must
    // outlive both reads.
    char owner[] = "o'brien";
    table.owner = owner;
    table.table_id = 230;
    ctx_->first_arg = u32_from_ptr(&table);
    // Fetched before the read because the expected prepare call contains the connection's own
    // statement name.
    const std::string statement = conn().statement_name;
    const Calls calls = read(CMD_LIST_COLUMNS);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "esql_prepare(" + statement + ", \"select * from 'o''brien'.s_remote\")"),
              calls.end());
    EXPECT_EQ(calls.back(), "esql_commit_work()");
    // This path prepares and describes a statement, so a descriptor must be released as well as
    // the statement freed, and column_list may not stay set.
    EXPECT_EQ(esql::inventory().statements_not_freed, 0);
    EXPECT_EQ(esql::inventory().descriptors_not_released, 0);
    EXPECT_EQ(+ctx_->column_list, nullptr);
    // The record started zeroed, so these two values were written back into the caller's table by
    // the read.
    EXPECT_EQ(+table.column_count, 3);
    EXPECT_EQ(+table.is_synonym, 1);
    const std::vector<ColumnEntry*> got = entries<ColumnEntry>();
    ASSERT_EQ(got.size(), 3u);
    // For "amount" the expected length is the precision, 8, and not the 0 given as its size.
    const struct {
        const char* name;
        uint16_t host_type;
        int32_t length;
    } expected[] = {{"code", INF_HOST_CHAR, 10}, {"amount", INF_HOST_DECIMAL, 8}, {"id", INF_HOST_LONG, 4}};
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(got[i]->name, expected[i].name);
        EXPECT_EQ(+got[i]->host_type, expected[i].host_type);
        EXPECT_EQ(+got[i]->length, expected[i].length);
        EXPECT_EQ(+got[i]->column_number, i + 1);
        EXPECT_EQ(+got[i]->table, &table);
        EXPECT_STREQ(got[i]->table_name, "s_remote");
    }

    // A name that is no identifier never reaches the SQL text.
    give_back_result();
    // The blanks and the semicolon make this no identifier. The name would go into the text
    // unquoted, so the command must stop before any prepare.
    std::strcpy(table.name, "s x; drop table t");
    const Calls refused = read(CMD_LIST_COLUMNS);
    EXPECT_EQ(std::count_if(refused.begin(), refused.end(),
                            [](const std::string& call) { return call.rfind("esql_prepare", 0) == 0; }),
              0);
    EXPECT_EQ(+ctx_->result, 0u);
}

// A synonym for a table in another database or on another server, or for
// one of this database: the text names what the synonym stands for.
TEST_F(InfCatalogTest, SynonymTextNamesItsBase) {
    // The last column is the id of the base table inside this database. It is what leads to the
    // second look-up.
    constexpr char kSynonym[] =
        " select servername , dbname , owner , tabname , btabid from 'informix' . syssyntable where tabid = ?";
    constexpr char kBase[] = " select tabname , owner from 'informix' . systables where tabid = ?";
    struct Case {
        const char* what;
        sim::Row synonym;
        sim::Row base;  // empty: no base look-up
        const char* text;
    };
    // A server is written as sales@far_srv and disappears when null, leaving sales:ann.orders.
    // When all four names are null, the id 205 leads to the base look-up, whose trimmed owner and
    // name give ann.orders.
    const Case cases[] = {
        {"on another server", {T("far_srv "), T("sales   "), T("ann "), T("orders  "), N()}, {},
         "create synonym bob.s_orders for sales@far_srv:ann.orders"},
        {"in another database", {N(), T("sales"), T("ann"), T("orders"), I(0)}, {},
         "create synonym bob.s_orders for sales:ann.orders"},
        {"in this database", {N(), N(), N(), N(), I(205)}, {T("orders   "), T("ann  ")},
         "create synonym bob.s_orders for ann.orders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Rule synonym = catalog_rule(kSynonym, {"servername", "dbname", "owner", "tabname", "btabid"}, {c.synonym});
        // In the first case the id is null, so catalog_rule would type that column as text. It is
        // set to integer for every case.
        synonym.reply.results[0].columns[4].kind = sim::Kind::Integer;
        synonym.uses = 1;
        server_.add_rule(synonym);
        // The base rule is scripted only where the second look-up is expected, matching the call
        // list built below.
        if (!c.base.empty()) {
            sim::Rule base = catalog_rule(kBase, {"tabname", "owner"}, {c.base});
            base.uses = 1;
            server_.add_rule(base);
        }
        set(&ctx_->text, "s_orders");
        set(&ctx_->owner, "bob");
        // The look-up goes by this id alone. The name and owner set above are used for the left
        // half of the text.
        ctx_->first_arg = 300;
        const size_t from = mark();
        Calls expected = {"esql_select_into(" + quoted(kSynonym) + ")"};
        if (!c.base.empty()) expected.push_back("esql_select_into(" + quoted(kBase) + ")");
        expected.push_back("esql_commit_work()");
        EXPECT_EQ(read(CMD_GET_SYNONYM_SYNTAX), expected);
        EXPECT_EQ(inputs_sent(from).front(), Texts{"int 300"});
        EXPECT_STREQ(ptr_from_u32<const char>(ctx_->result), c.text);
    }
}

// The view text from its query on, "select" whole and in lower case even
// where the catalog cut it between two pieces, and the closing ";" blanked.
TEST_F(InfCatalogTest, ViewTextStartsAtItsQuery) {
    struct Case {
        const char* what;
        // Every piece becomes one catalog row, and the command has to join them before it can find
        // the keyword.
        std::vector<const char*> pieces;
        const char* text;
    };
    // In the first case the text from SELECT on is kept, the keyword lowered, the semicolon turned
    // into one blank, the blanks after it dropped and a line end added. In the second, "sel" and
    // "ECT" are recognised once joined. Without a query the whole text is answered with just the
    // line end.
    const Case cases[] = {
        {"in one piece", {"create view v as SELECT a from t;   "}, "select a from t \r\n"},
        {"the keyword cut by the pieces", {"create view v (a) as sel", "ECT a from t where a = 'x';"},
         "select a from t where a = 'x' \r\n"},
        {"a text without a query", {"create view v"}, "create view v\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<sim::Row> rows;
        // The size is taken before the row is added, so the pieces are numbered 0, 1 and so on.
        for (const char* piece : c.pieces) rows.push_back({I(static_cast<int64_t>(rows.size())), T(piece)});
        sim::Rule rule = catalog_rule(kViewText, {"seqno", "viewtext"}, rows);
        rule.uses = 1;
        server_.add_rule(rule);
        set(&ctx_->text, "v");
        set(&ctx_->owner, "o'brien");
        const size_t from = mark();
        const Calls calls = read(CMD_GET_VIEW_TEXT);
        EXPECT_EQ(calls.front(), "esql_declare_static(viewcursor, " + quoted(kViewText) + ")");
        EXPECT_EQ(calls.back(), "esql_commit_work()");
        EXPECT_EQ(inputs_sent(from), (std::vector<Texts>{{"text v", "text o'brien"}}));
        EXPECT_STREQ(ptr_from_u32<const char>(ctx_->result), c.text);
    }
    server_.add_rule(catalog_rule(kViewText, {"seqno", "viewtext"}, {}));
    // The name and owner are still those of the last case. No row means no text, and that is not
    // an error.
    read(CMD_GET_VIEW_TEXT);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->return_code, 0);
}

TEST_F(InfCatalogTest, ColumnExistsAsksForTheNamedColumn) {
    constexpr char kColumnExists[] =
        " select colname from 'informix' . syscolumns where colname = ? and tabid = ( select tabid from 'informix' . "
        "systables where 'informix' . systables . tabname = ? and 'informix' . systables . owner = ? )";
    // The command finds the owner at a fixed distance in the caller's record, here 0x102 = 258
    // bytes from its start, so the size of the first array is part of the check.
    struct Record {
        char table[0x102];
        char owner[CATALOG_NAME_SIZE];
    } table{};
    std::strcpy(table.table, "orders");
    std::strcpy(table.owner, "o'brien");
    char column_name[] = "price";
    // The text field does not point at the name itself but at a record whose first member points
    // at it.
    char* column_record[1] = {column_name};
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found ? "found" : "not found");
        sim::Rule rule = catalog_rule(kColumnExists, {"colname"}, {});
        if (found) rule.reply.results[0].rows = {{T("price")}};
        rule.uses = 1;
        server_.add_rule(rule);
        ctx_->text = reinterpret_cast<char*>(column_record);
        ctx_->first_arg = u32_from_ptr(&table);
        const size_t from = mark();
        EXPECT_EQ(read(CMD_COLUMN_EXISTS), (Calls{"esql_select_into(" + quoted(kColumnExists) + ")", "esql_commit_work()"}));
        // The field was pointed at this test's own array and not filled through set(), so it is
        // cleared before anything else handles it as a text.
        ctx_->text = nullptr;
        EXPECT_EQ(inputs_sent(from), (std::vector<Texts>{{"text price", "text orders", "text o'brien"}}));
        // The answer is a plain flag. A missing column is answered as 0 with return code 0, not as
        // an error.
        EXPECT_EQ(+ctx_->result, found ? 1u : 0u);
        EXPECT_EQ(+ctx_->return_code, 0);
    }
}

TEST_F(InfCatalogTest, DatabasesArePackedNames) {
    const Calls calls = read(CMD_LIST_DATABASES);
    EXPECT_EQ(calls, (Calls{"esql_database_names(maximum 100, area 1900, 5 names)", "esql_commit_work()"}));
    // The five names with their NULs take 7 + 6 + 8 + 9 + 7 = 37 bytes, and one more NUL ends the
    // block. packed_names stops there, so a missing end would show up as extra names.
    EXPECT_EQ(packed_names(), (Texts{"stores", "plain", "ansi_db", "local_db", "se_log"}));

    // A refused listing is reported and answers no block.
    server_.add_fault({"esql_database_names", 1, false, sim::Error{-29010, "no names"}});
    // This differs from the text in the fault on purpose: the message below must carry the
    // client's text for the code.
    esql::set_error_text(-29010, "No names to list.");
    EXPECT_EQ(read(CMD_LIST_DATABASES).back(), "esql_commit_work()");
    EXPECT_EQ(+ctx_->return_code, -29010);
    EXPECT_STREQ(ctx_->message, "SQL error -29010 : No names to list. has occurred. ");
    // read() cleared the earlier block's address first, so 0 shows that the failing command stored
    // nothing.
    EXPECT_EQ(+ctx_->result, 0u);
}

}  // namespace
