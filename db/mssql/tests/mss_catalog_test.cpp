// The catalog: the statements the table, column and database commands send
// (names with quotes and LIKE wildcards), the records filled from the
// server's rows, defaults shown as keywords, failures and cut names.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/host_services.h"
#include "db/mssql/mss_driver.h"
#include "db/mssql/tests/mss_repository_fixture.h"
#include "db/mssql/tests/mss_server_test.h"

namespace {

using namespace mss_test;

// These two shorten the cells of the simulated rows below. text takes its string by value and
// moves it on, so a caller may pass a literal, a temporary or a string it still needs.
sim::Value text(std::string v) { return sim::Value::of_text(std::move(v)); }
sim::Value number(int64_t v) { return sim::Value::of_int(v); }

// sp_tables: qualifier, owner, name, type, remarks.
sim::Reply tables_reply(std::vector<std::vector<std::string>> rows) {
    // Each inner vector is owner, name and type, in that order; the qualifier is fixed and the
    // remarks are NULL. The order of the cells must match the columns declared below. TABLE_NAME
    // is 64 wide, so a name longer than 32 characters leaves the server whole and any cut seen in
    // a test is the driver's.
    std::vector<sim::Row> values;
    for (auto& r : rows) values.push_back({text("sales"), text(r[0]), text(r[1]), text(r[2]), sim::Value::null()});
    return rows_reply({sim::column("TABLE_QUALIFIER", sim::Kind::Text, 32), sim::column("TABLE_OWNER", sim::Kind::Text, 32),
                       sim::column("TABLE_NAME", sim::Kind::Text, 64), sim::column("TABLE_TYPE", sim::Kind::Text, 32),
                       sim::column("REMARKS", sim::Kind::Text, 254)},
                      std::move(values));
}

// The repository exists and holds no rows: the commands that read
// attributes find none.
class MssCatalogTest : public MssLoggedInTest {
protected:
    void SetUp() override {
        MssLoggedInTest::SetUp();
        repository_without_rows(server_);
    }
    // Walks the list in ctx_->result and casts its items without a check, so Entry must match the
    // command sent last. A zero result gives an empty vector. The pointers still belong to the
    // answer: they hold until free_tables or free_columns is called.
    template <typename Entry>
    std::vector<Entry*> entries() const {
        std::vector<Entry*> got;
        if (auto* list = ptr_from_u32<HostList>(ctx_->result))
            for (HostListNode* node = list->head; node; node = node->next) got.push_back(static_cast<Entry*>(node->item));
        return got;
    }
    std::vector<TableEntry*> tables() const { return entries<TableEntry>(); }
    std::vector<ColumnEntry*> columns() const { return entries<ColumnEntry>(); }
    // The owner is an allocation of its own, while the name lies inside the record and goes with
    // it. tables() has copied the pointers before the first one is freed, so the list is not read
    // through freed records; its nodes go last, in free_list.
    void free_tables() {
        for (TableEntry* e : tables()) {
            host_mem_free(ctx_->pool, e->owner);
            host_mem_free(ctx_->pool, e);
        }
        free_list();
    }
    // Unlike a table's, a column's name is a separate allocation, so a record holds up to two
    // blocks besides itself. They are freed before the record, because the pointers to them are
    // stored in it.
    void free_columns() {
        for (ColumnEntry* c : columns()) {
            host_mem_free(ctx_->pool, c->default_value);
            host_mem_free(ctx_->pool, c->name);
            host_mem_free(ctx_->pool, c);
        }
        free_list();
    }
    // Frees the list but not what its items point to, so the records have to be freed first.
    // Setting the result to zero keeps a later entries() from walking the destroyed list.
    void free_list() {
        if (auto* list = ptr_from_u32<HostList>(ctx_->result)) host_list_destroy(list);
        ctx_->result = 0;
    }
    // Notes how many statements were logged before the command and returns the later ones, so the
    // log-in and earlier cases of a loop do not show up in the comparison.
    std::vector<std::string> sent(uint16_t command) {
        const size_t mark = statements().size();
        send(command);
        return statements_since(mark);
    }
};

// The names go into double-quoted arguments that the server matches with LIKE. A double quote is
// therefore doubled and _, % and [ are put in brackets: o'r"d_1%[x] becomes o'r""d[_]1[%][[]x].
// The single quote and the closing bracket stay as they are.
TEST_F(MssCatalogTest, TableStatements) {
    const struct {
        const char* what;
        uint16_t command;
        const char* name;
        const char* owner;
        const char* sql;
        // Left empty, the case expects sp_tables alone; otherwise this statement must come second.
        std::string attributes = {};  // the repository read that follows
    } cases[] = {
        {"the list ignores the host's name", CMD_LIST_TABLES, "t", "dbo", "exec sp_tables "},
        {"an empty owner sends no owner", CMD_GET_TABLE, "orders", "", "exec sp_tables @table_name = \"orders\""},
        {"no owner", CMD_GET_TABLE, "orders", nullptr, "exec sp_tables @table_name = \"orders\""},
        {"with its owner", CMD_GET_TABLE, "orders", "dbo",
         "exec sp_tables @table_name = \"orders\", @table_owner = \"dbo\""},
        {"quotes and wildcards", CMD_GET_TABLE, "o'r\"d_1%[x]", "a_\"b",
         "exec sp_tables @table_name = \"o'r\"\"d[_]1[%][[]x]\", @table_owner = \"a[_]\"\"b\""},
        {"the attribute look-up", CMD_GET_TABLE_ATTRIBUTES, "orders", "dbo",
         "exec sp_tables @table_name = \"orders\", @table_owner = \"dbo\"", table_attributes_sql("dbo", "orders")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Rule r = rule(c.sql, tables_reply({{"dbo", "orders", "TABLE"}}));
        // The rule answers one command. The two cases without an owner send the same statement, as
        // do the two for orders of dbo, so each case brings its own rule instead of leaning on an
        // earlier one.
        r.uses = 1;
        server_.add_rule(r);
        set(&ctx_->text, c.name);
        set(&ctx_->owner, c.owner);
        std::vector<std::string> expected = {c.sql};
        if (!c.attributes.empty()) expected.push_back(c.attributes);
        EXPECT_EQ(sent(c.command), expected);
        // The unary plus, here and in the other checks, gives the macro a temporary value instead
        // of a reference to the field itself. It also turns a uint16_t into an int.
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        // ASSERT rather than EXPECT, because the next line indexes the vector and must not run on
        // an empty one.
        ASSERT_EQ(tables().size(), 1u);
        EXPECT_STREQ(tables()[0]->name, "orders");
        free_tables();
    }
}

// The view and system flags follow from the text of TABLE_TYPE: VIEW sets the first, SYSTEM TABLE
// the second, and TABLE neither. The owner is taken from each row, so a list may mix owners.
TEST_F(MssCatalogTest, TableRecords) {
    // 40 characters fit the 64 of the simulated column but not the 32 the driver binds, so the
    // last record must end after 32 of them, still with a terminator for the string comparison.
    const std::string long_name(40, 'n');
    server_.add_rule(rule("exec sp_tables ", tables_reply({{"dbo", "orders", "TABLE"},
                                                            {"sales", "v_orders", "VIEW"},
                                                            {"dbo", "sysobjects", "SYSTEM TABLE"},
                                                            {"dbo", long_name, "TABLE"}})));
    send(CMD_LIST_TABLES);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    const struct {
        const char* name;
        const char* owner;
        uint16_t is_view, is_system;
    } expected[] = {
        {"orders", "dbo", 0, 0},
        {"v_orders", "sales", 1, 0},
        {"sysobjects", "dbo", 0, 1},
        {"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", "dbo", 0, 0},  // cut to the bound 32 characters
    };
    const std::vector<TableEntry*> got = tables();
    // Both arrays are indexed by the same i below, so a differing count has to end the test here.
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(got[i]->name, expected[i].name);
        EXPECT_STREQ(got[i]->owner, expected[i].owner);
        EXPECT_EQ(+got[i]->is_view, expected[i].is_view);
        EXPECT_EQ(+got[i]->is_system, expected[i].is_system);
    }
    // This test sets no owner, so the field has to be null again after the command, whatever the
    // driver puts there while it works.
    EXPECT_EQ(+ctx_->owner, nullptr) << "the context keeps the host's owner";
    free_tables();
}

// Rows read before a failure are still answered, but not by the look-up
// with attributes; none read is NULL.  What a failure left unread must not
// refuse the next command.
TEST_F(MssCatalogTest, TableFailures) {
    // With this setting the simulated library refuses a command while results of the previous one
    // are pending. The cases run one after the other in one context, so a case that left rows
    // unread would show up in the next one as a different message.
    dblib::Fidelity strict;
    strict.fail_on_pending_results = true;
    dblib::set_fidelity(strict);
    const struct {
        const char* what;
        uint16_t command;
        bool refused;
        // A count of 1 lets one row through before the fetch fails; -1 makes the result itself
        // fail, before any row. The value is not looked at when refused is set.
        int rows_before_failure;
        size_t entries;
    } cases[] = {
        {"refused", CMD_GET_TABLE, true, 0, 0},
        {"failing result", CMD_GET_TABLE, false, -1, 0},
        {"failing after a row", CMD_GET_TABLE, false, 1, 1},
        {"with attributes, failing after a row", CMD_GET_TABLE_ATTRIBUTES, false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Two rows are offered so that a failure after the first leaves one unread: table a is
        // answered and table b is not.
        sim::Reply reply = tables_reply({{"dbo", "a", "TABLE"}, {"dbo", "b", "TABLE"}});
        if (c.refused) {
            // A refused statement has no result set to spoil, so the whole reply is replaced. The
            // other two branches keep the rows and put the error into the first result.
            reply = failing(229, 14, "SELECT permission denied.");
        } else if (c.rows_before_failure < 0) {
            reply.results[0].error = sim::Error{229, "SELECT permission denied.", 14, 1};
        } else {
            reply.results[0].fetch_error_after = c.rows_before_failure;
            reply.results[0].fetch_error = sim::Error{229, "SELECT permission denied.", 14, 1};
        }
        sim::Rule r = rule("exec sp_tables @table_name = \"a\"", reply);
        r.uses = 1;
        server_.add_rule(r);
        set(&ctx_->text, "a");
        send(c.command);
        // The return code and the server's message must report the failure even where a record is
        // answered, so a host cannot take a non-null result alone as success.
        EXPECT_NE(+ctx_->return_code, 0);
        EXPECT_NE(std::strstr(ctx_->message, "SELECT permission denied."), nullptr) << ctx_->message;
        EXPECT_EQ(tables().size(), c.entries);
        free_tables();
    }
}

TEST_F(MssCatalogTest, Databases) {
    // 31 characters and a terminator take 32 bytes. Eight such names come to 256, and the empty
    // text that closes the block needs one byte more.
    const std::string name31(31, 'd');
    const struct {
        const char* what;
        std::vector<std::string> names;
    } cases[] = {
        {"two", {"master", "sales"}},
        // 8 names of 31 characters and their terminators fill the block
        // exactly: it grows before the closing empty text.
        {"filling the block", std::vector<std::string>(8, name31)},
        {"none", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<sim::Row> rows;
        // The statement returns three columns, but the answer is built from the name alone; the
        // size and the NULL remarks must leave no trace in the block.
        for (const std::string& n : c.names) rows.push_back({text(n), number(1024), sim::Value::null()});
        sim::Rule r = rule("sp_databases", rows_reply({sim::column("DATABASE_NAME", sim::Kind::Text, 32),
                                                        sim::column("DATABASE_SIZE", sim::Kind::Int4),
                                                        sim::column("REMARKS", sim::Kind::Text, 254)},
                                                       rows));
        r.uses = 1;
        server_.add_rule(r);
        send(CMD_LIST_DATABASES);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        auto* block = ptr_from_u32<char>(ctx_->result);
        // No databases means a null result, not a block that holds just the closing empty text.
        // There is then nothing to free or reset, so the case ends here.
        if (c.names.empty()) {
            EXPECT_EQ(block, nullptr);
            continue;
        }
        ASSERT_NE(block, nullptr);
        std::vector<std::string> got;
        // The answer is one block of names laid end to end, each with its terminator. For master
        // and sales p stands at offsets 0, 7 and 13, and the empty text at 13 ends the loop.
        // Without that closing text the walk would run past the names.
        for (const char* p = block; *p; p += std::strlen(p) + 1) got.emplace_back(p);
        EXPECT_EQ(got, c.names);
        // The names share one allocation, so a single free releases them all. The reset keeps the
        // pointer from outliving it into the next case.
        host_mem_free(ctx_->pool, block);
        ctx_->result = 0;
    }
}

TEST_F(MssCatalogTest, DatabaseFailure) {
    server_.add_rule(rule("sp_databases", failing(916, 14, "Server user is not a valid user.")));
    send(CMD_LIST_DATABASES);
    EXPECT_NE(+ctx_->return_code, 0);
    EXPECT_NE(std::strstr(ctx_->message, "not a valid user"), nullptr) << ctx_->message;
    // Refused before any name was read, the command answers null, whereas a failure after a first
    // name still answers a block, as the next test shows.
    EXPECT_EQ(+ctx_->result, 0u);
}

// The names read before a failing row are answered, ended by the empty text.
TEST_F(MssCatalogTest, DatabasesReadBeforeAFailure) {
    sim::Reply reply = rows_reply({sim::column("DATABASE_NAME", sim::Kind::Text, 32),
                                   sim::column("DATABASE_SIZE", sim::Kind::Int4),
                                   sim::column("REMARKS", sim::Kind::Text, 254)},
                                  {{text("master"), number(1), sim::Value::null()},
                                   {text("sales"), number(1), sim::Value::null()}});
    // The second of the two rows is never delivered: the fetch fails once master has been read.
    reply.results[0].fetch_error_after = 1;
    reply.results[0].fetch_error = sim::Error{916, "Server user is not a valid user.", 14, 1};
    server_.add_rule(rule("sp_databases", reply));
    send(CMD_LIST_DATABASES);
    EXPECT_NE(+ctx_->return_code, 0);
    auto* block = ptr_from_u32<char>(ctx_->result);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "master");
    // Offset 7 is the byte after the terminator of master. A zero there proves both that the list
    // is closed and that no part of sales got in.
    EXPECT_EQ(block[std::strlen("master") + 1], '\0') << "the closing empty text";
    // The command failed, yet the block belongs to the host and has to be freed like that of a
    // successful one.
    host_mem_free(ctx_->pool, block);
    ctx_->result = 0;
}

TEST_F(MssCatalogTest, DefaultKeywords) {
    send(CMD_LIST_DEFAULT_KEYWORDS);
    std::vector<std::string> got;
    auto* list = ptr_from_u32<HostList>(ctx_->result);
    // The list is walked without the help of entries(), so a null result must stop the test before
    // it is used.
    ASSERT_NE(list, nullptr);
    for (HostListNode* node = list->head; node; node = node->next) {
        // The items are plain strings, not records. The text is copied before the item is freed,
        // and the node stays valid for the step to the next one because the list is destroyed
        // after the loop.
        got.emplace_back(static_cast<const char*>(node->item));
        host_mem_free(ctx_->pool, node->item);
    }
    host_list_destroy(list);
    ctx_->result = 0;
    // The order is part of the answer, and so is the empty text that stands as the last item of
    // the list.
    EXPECT_EQ(got, (std::vector<std::string>{"USER", "SYSTEM_USER", "SUSER_ID()", "USER_ID()", "HOST_ID()",
                                             "HOST_NAME()", "DB_ID()", "DB_NAME()", "CURRENT_TIMESTAMP", "NULL",
                                             ""}));
}

// A row of sp_columns: the fields the driver reads.  The server's type
// stands in column 19 and, for servers before 6.50, in column 13.
struct ColumnRow {
    // The first eight fields are given in the order the test rows use them. The last may be left
    // out, in which case column 13 holds 0.
    const char* name;
    int data_type;
    const char* type_name;
    int precision, length, scale, nullable;
    int server_type;
    int old_server_type = 0;
};

sim::Reply columns_reply(const std::vector<ColumnRow>& rows) {
    std::vector<sim::Column> columns = {
        sim::column("TABLE_QUALIFIER", sim::Kind::Text, 32), sim::column("TABLE_OWNER", sim::Kind::Text, 32),
        sim::column("TABLE_NAME", sim::Kind::Text, 32),      sim::column("COLUMN_NAME", sim::Kind::Text, 64),
        sim::column("DATA_TYPE", sim::Kind::Int2),           sim::column("TYPE_NAME", sim::Kind::Text, 32),
        sim::column("PRECISION", sim::Kind::Int4),           sim::column("LENGTH", sim::Kind::Int4),
        sim::column("SCALE", sim::Kind::Int2),               sim::column("RADIX", sim::Kind::Int2),
        sim::column("NULLABLE", sim::Kind::Int2),            sim::column("REMARKS", sim::Kind::Text, 254)};
    // Twelve named columns come before these seven, which brings the count to 19. The loop counts
    // from 1, as the column numbers of the result do, so C13 and C19 are the two places a server
    // type can stand.
    for (int i = 13; i <= 19; ++i) columns.push_back(sim::column("C" + std::to_string(i), sim::Kind::Int2));
    std::vector<sim::Row> values;
    for (const ColumnRow& r : rows) {
        sim::Row row = {text("sales"), text("dbo"), text("t"), text(r.name), number(r.data_type), text(r.type_name),
                        number(r.precision), number(r.length), number(r.scale), number(10), number(r.nullable),
                        sim::Value::null()};
        // Must run over the same range as the loop that declares the columns, or the rows and the
        // declarations fall out of step. Columns 14 to 18 hold 0.
        for (int i = 13; i <= 19; ++i) row.push_back(number(i == 13 ? r.old_server_type : i == 19 ? r.server_type : 0));
        values.push_back(std::move(row));
    }
    return rows_reply(std::move(columns), std::move(values));
}

// The expected values of one record, in the order of the braces in the tests. In the cases below
// nullable is 20 for a column that takes NULL and 21 for one that does not. Length and has_length
// are separate: a text column has a length of 32767 with has_length 0.
struct ColumnFields {
    uint16_t type_id, host_type;
    int32_t length;
    uint16_t scale, nullable, has_length, is_identity;
};

// Uses EXPECT throughout, so one run shows all fields that differ. A failure is reported at these
// lines, which is why the loops that call this name their case with SCOPED_TRACE first.
void expect_fields(const ColumnEntry* c, const ColumnFields& f) {
    EXPECT_EQ(+c->type_id, f.type_id);
    EXPECT_EQ(+c->host_type, f.host_type);
    EXPECT_EQ(+c->length, f.length);
    EXPECT_EQ(+c->scale, f.scale);
    EXPECT_EQ(+c->nullable, f.nullable);
    EXPECT_EQ(+c->has_length, f.has_length);
    EXPECT_EQ(+c->is_identity, f.is_identity);
}

class MssColumnsTest : public MssCatalogTest {
protected:
    void SetUp() override {
        MssCatalogTest::SetUp();
        // The record stands for the one the host hands in. Zeroing it leaves is_system and
        // column_count at 0, so a test that needs another value sets it itself.
        std::memset(&table_, 0, sizeof table_);
        std::strcpy(table_.name, "orders");
        // The owner points to a literal: it may be read but not written or freed, so this record
        // must not be passed to free_tables.
        table_.owner = const_cast<char*>("dbo");
    }
    // Sets both arguments on each call, so a test can list columns again after another command has
    // used them. Zero sends sp_columns alone; 1 also reads the defaults and the repository's
    // attributes. The table is passed by address and the driver writes to it, which is why it is a
    // member.
    std::vector<std::string> list_columns(uint16_t with_defaults) {
        ctx_->first_arg = u32_from_ptr(&table_);
        ctx_->word_arg = with_defaults;
        return sent(CMD_LIST_COLUMNS);
    }
    TableEntry table_;
};

constexpr char kOrderColumns[] = "sp_columns @table_name = \"orders\", @table_owner = \"dbo\"";

// The server's type alone does not decide the result. smalldatetime and datetime both come as 111,
// real and float both as 109, and the integers as 38, yet they must get different type ids.
TEST_F(MssColumnsTest, ColumnRecords) {
    const struct {
        // An identity counts as one only if it is not nullable and has no scale: "nullable id"
        // comes back as a plain int, type 3, and "dec id with scale" as a plain decimal, type 18.
        // "tinyint IDENTITY" shows that the word is found in capitals too.
        ColumnRow row;
        // Length follows the precision for decimals: amount has precision 10 and length 12 and
        // gives 10. The length of text, 2147483647, is held to 32767. The scale of 3 on datetime
        // is dropped, while money keeps its 4. A bit column is 21 although its row says nullable.
        ColumnFields fields;
    } cases[] = {
        {{"name", 12, "varchar", 30, 30, 0, 1, 39}, {2, 2, 30, 0, 20, 1, 0}},
        {{"id", 4, "int identity", 10, 4, 0, 0, 38}, {22, 5, 0, 0, 21, 0, 1}},
        {{"nullable id", 4, "int identity", 10, 4, 0, 1, 38}, {3, 5, 0, 0, 20, 0, 0}},
        {{"tiny id", -6, "tinyint IDENTITY", 3, 1, 0, 0, 38}, {24, 11, 0, 0, 21, 0, 1}},
        {{"qty", 5, "smallint", 5, 2, 0, 1, 38}, {4, 6, 0, 0, 20, 0, 0}},
        {{"flag", -7, "bit", 1, 1, 0, 1, 50}, {11, 16, 0, 0, 21, 0, 0}},
        {{"price", 3, "money", 19, 8, 4, 1, 110}, {12, 17, 0, 4, 20, 0, 0}},
        {{"small price", 3, "smallmoney", 10, 4, 4, 1, 122}, {16, 17, 0, 4, 20, 0, 0}},
        {{"notes", -1, "text", 2147483647, 2147483647, 0, 1, 35}, {7, 14, 32767, 0, 20, 0, 0}},
        {{"ts", -2, "timestamp", 8, 8, 0, 0, 45}, {14, 18, 0, 0, 21, 0, 0}},
        {{"bin", -2, "binary", 16, 16, 0, 1, 37}, {8, 15, 16, 0, 20, 1, 0}},
        {{"varbin", -3, "varbinary", 16, 16, 0, 1, 37}, {9, 15, 16, 0, 20, 1, 0}},
        {{"code", 1, "char", 4, 4, 0, 1, 39}, {1, 1, 4, 0, 20, 1, 0}},
        {{"amount", 3, "decimal", 10, 12, 2, 1, 106}, {18, 4, 10, 2, 20, 1, 0}},
        {{"dec id with scale", 3, "decimal identity", 10, 12, 2, 0, 106}, {18, 4, 10, 2, 21, 1, 0}},
        {{"seq", 2, "numeric identity", 12, 14, 0, 0, 108}, {20, 4, 12, 0, 21, 1, 1}},
        {{"when", 11, "smalldatetime", 16, 4, 0, 1, 111}, {17, 9, 0, 0, 20, 0, 0}},
        {{"at", 11, "datetime", 23, 8, 3, 1, 111}, {13, 9, 0, 0, 20, 0, 0}},
        {{"r", 7, "real", 7, 4, 0, 1, 109}, {15, 21, 0, 0, 20, 0, 0}},
        {{"f", 6, "float", 15, 8, 0, 1, 109}, {6, 3, 0, 0, 20, 0, 0}},
    };
    std::vector<ColumnRow> rows;
    for (const auto& c : cases) rows.push_back(c.row);
    // All rows go into one reply, so a value carried over from one row to the next would spoil the
    // fields of a neighbour.
    server_.add_rule(rule(kOrderColumns, columns_reply(rows)));
    EXPECT_EQ(list_columns(0), std::vector<std::string>{kOrderColumns}) << "no default is read";
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    const std::vector<ColumnEntry*> got = columns();
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(cases[i].row.name);
        EXPECT_STREQ(got[i]->name, cases[i].row.name);
        // The driver numbers the columns itself, from 1 in the order they arrive: the reply holds
        // no position it could read, since columns 14 to 18 are 0.
        EXPECT_EQ(+got[i]->column_number, i + 1);
        EXPECT_EQ(+got[i]->is_catalog_column, 0);
        EXPECT_EQ(+got[i]->default_value, nullptr);
        expect_fields(got[i], cases[i].fields);
    }
    // The number of columns is written back into the host's own table record, besides being the
    // length of the list.
    EXPECT_EQ(+table_.column_count, std::size(cases));
    free_columns();
}

// sp_columns reports no SCALE for types without one: the column after a
// decimal does not take the decimal's scale.
TEST_F(MssColumnsTest, NullScaleReadsAsZero) {
    sim::Reply reply = columns_reply({{"amount", 3, "decimal", 10, 12, 2, 1, 106}, {"name", 12, "varchar", 30, 30, 0, 1, 39}});
    // Cell 8, counted from 0, is SCALE. The first row has 2 there, so a variable not reset between
    // rows would give the varchar a scale of 2 instead of 0.
    reply.results[0].rows[1][8] = sim::Value::null();
    server_.add_rule(rule(kOrderColumns, reply));
    list_columns(0);
    ASSERT_EQ(columns().size(), 2u);
    expect_fields(columns()[0], {18, 4, 10, 2, 20, 1, 0});
    expect_fields(columns()[1], {2, 2, 30, 0, 20, 1, 0});
    free_columns();
}

// Before 6.50 the server's type stands in column 13.
TEST_F(MssColumnsTest, ServerTypeColumnByVersion) {
    // The row is the same in all three cases: type name int, 56 in column 19 and 39 in column 13.
    // Read as 39 it is a varchar whose length 30 comes from the precision; read as 56 it is an int
    // with length 0. Only the version decides between them.
    const struct {
        sim::ServerVersion version;
        ColumnFields fields;
    } cases[] = {
        {{6, 0}, {2, 2, 30, 0, 20, 1, 0}},   // column 13: varchar
        {{6, 50}, {3, 5, 0, 0, 20, 0, 0}},   // column 19: int
        {{7, 0}, {3, 5, 0, 0, 20, 0, 0}},
    };
    for (const auto& c : cases) {
        // Traced as a single number, so that 6.50 appears as 650.
        SCOPED_TRACE(c.version.major_version * 100 + c.version.minor_version);
        // Registers SRV again with another version. The loop does not log in between the cases, so
        // the driver has to ask for the version anew and must not keep the answer of an earlier
        // command.
        server_.add_server({"SRV", {"master", "sales"}, "master", c.version});
        sim::Rule r = rule(kOrderColumns, columns_reply({{"a", 4, "int", 30, 4, 0, 1, 56, 39}}));
        r.uses = 1;
        server_.add_rule(r);
        list_columns(0);
        ASSERT_EQ(columns().size(), 1u);
        expect_fields(columns()[0], c.fields);
        free_columns();
    }
}

// Defaults are read for every column but identities and timestamps, with
// names quoted (and escaped for sp_columns' LIKE); the stored forms of the keywords come back as keywords.
TEST_F(MssColumnsTest, Defaults) {
    // The same name is written in three ways. sp_columns matches with LIKE, so it gets doubled
    // double quotes and brackets: o'r""d[_][%][[]. OBJECT_ID takes an exact name, so there only
    // the double quote is doubled. The repository's statement gets the single quote doubled and
    // the rest unchanged.
    std::strcpy(table_.name, "o'r\"d_%[");
    table_.owner = const_cast<char*>("d_o");
    const char columns_sql[] = "sp_columns @table_name = \"o'r\"\"d[_][%][[]\", @table_owner = \"d[_]o\"";
    server_.add_rule(rule(columns_sql, columns_reply({{"c'1", 4, "int", 10, 4, 0, 1, 56},
                                                      {"made", 11, "datetime", 23, 8, 3, 1, 111},
                                                      {"id", 4, "int identity", 10, 4, 0, 0, 56},
                                                      {"ts", -2, "timestamp", 8, 8, 0, 0, 45},
                                                      {"who", 12, "varchar", 30, 30, 0, 1, 39}})));
    const auto default_sql = [](const std::string& column) {
        return "select x.text, y.cdefault from syscomments x, syscolumns y where x.id = y.cdefault and y.name = '" +
               column + "' and y.id = OBJECT_ID(\"d_o.o'r\"\"d_%[\") ";
    };
    const auto default_reply = [](std::vector<std::string> texts) {
        std::vector<sim::Row> rows;
        // The query returns the text together with cdefault, so a row needs both cells. An empty
        // list of texts gives a result without rows, which is how a column without a default
        // looks.
        for (std::string& t : texts) rows.push_back({text(std::move(t)), number(5)});
        return rows_reply({sim::column("text", sim::Kind::Text, 255), sim::column("cdefault", sim::Kind::Int4)},
                          std::move(rows));
    };
    // There are rules for three of the five columns: id is an identity and ts a timestamp, and no
    // default may be asked for them.
    server_.add_rule(rule(default_sql("c''1"), default_reply({"(0)"})));
    server_.add_rule(rule(default_sql("made"), default_reply({"(getdate())"})));
    server_.add_rule(rule(default_sql("who"), default_reply({})));
    const auto attributes_sql = [](const char* column) {
        return column_attributes_sql("o''r\"d_%[", "d_o", column);
    };
    // The order matters. The table's attributes come first, then the whole column list, then the
    // defaults, then the attributes of all five columns. The sp_columns rows have to be read to
    // the end before the connection can carry the next statement, so the look-ups cannot be mixed
    // in with them.
    EXPECT_EQ(list_columns(1),
              (std::vector<std::string>{table_attributes_sql("d_o", "o''r\"d_%["), columns_sql, default_sql("c''1"),
                                        default_sql("made"), default_sql("who"), attributes_sql("c''1"),
                                        attributes_sql("made"), attributes_sql("id"), attributes_sql("ts"),
                                        attributes_sql("who")}));
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    const std::vector<ColumnEntry*> got = columns();
    ASSERT_EQ(got.size(), 5u);
    // (0) is no stored keyword and keeps its parentheses. The three nulls have two causes: id and
    // ts were not asked about, and the query for who found no row.
    const char* expected[] = {"(0)", "CURRENT_TIMESTAMP", nullptr, nullptr, nullptr};
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i]->name);
        if (expected[i])
            EXPECT_STREQ(got[i]->default_value, expected[i]);
        else
            EXPECT_EQ(+got[i]->default_value, nullptr);
    }
    EXPECT_EQ(+ctx_->text, nullptr) << "the context keeps the host's text";
    free_columns();
}

// Every keyword's stored form, and a default text too long for the block.
TEST_F(MssColumnsTest, DefaultShownAsKeyword) {
    // The simulated column is 400 wide, so all 300 characters reach the driver, and it is the
    // driver that cuts them to 253.
    const std::string long_text(300, 'x');
    const struct {
        // The stored text is compared as a whole and with its case: (getdate()) turns into
        // CURRENT_TIMESTAMP, but (GETDATE()) comes back as it was stored. A constant such as ('a')
        // keeps its quotes and parentheses.
        std::string stored;
        std::string shown;
    } cases[] = {
        {"(user_name(null))", "USER"},  {"(suser_name(null))", "SYSTEM_USER"}, {"(suser_id(null))", "SUSER_ID()"},
        {"(user_id(null))", "USER_ID()"}, {"(host_id())", "HOST_ID()"},       {"(host_name())", "HOST_NAME()"},
        {"(db_id(null))", "DB_ID()"},   {"(db_name(null))", "DB_NAME()"},      {"(getdate())", "CURRENT_TIMESTAMP"},
        {"(null)", "NULL"},             {"(GETDATE())", "(GETDATE())"},        {"('a')", "('a')"},
        {long_text, std::string(253, 'x')},
    };
    const std::string default_sql =
        "select x.text, y.cdefault from syscomments x, syscolumns y where x.id = y.cdefault and y.name = 'c' and "
        "y.id = OBJECT_ID(\"dbo.orders\") ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        sim::Rule columns_rule = rule(kOrderColumns, columns_reply({{"c", 4, "int", 10, 4, 0, 1, 56}}));
        // Each case sends the same two statements, so both rules serve once. Otherwise the reply
        // of an earlier case could answer a later one with the wrong stored text.
        columns_rule.uses = 1;
        server_.add_rule(columns_rule);
        sim::Rule r = rule(default_sql, rows_reply({sim::column("text", sim::Kind::Text, 400),
                                                    sim::column("cdefault", sim::Kind::Int4)},
                                                   {{text(c.stored), number(5)}}));
        r.uses = 1;
        server_.add_rule(r);
        list_columns(1);
        ASSERT_EQ(columns().size(), 1u);
        EXPECT_EQ(std::string(columns()[0]->default_value), c.shown);
        free_columns();
    }
}

// Columns differ from tables here: a failure at any stage drops the list, even when one row had
// been read. The result is null in all three cases, so the loop has nothing to free.
TEST_F(MssColumnsTest, Failures) {
    dblib::Fidelity strict;
    strict.fail_on_pending_results = true;
    dblib::set_fidelity(strict);
    const sim::Error denied{229, "SELECT permission denied.", 14, 1};
    const std::string default_sql =
        "select x.text, y.cdefault from syscomments x, syscolumns y where x.id = y.cdefault and y.name = 'c' and "
        "y.id = OBJECT_ID(\"dbo.orders\") ";
    const struct {
        const char* what;
        // At most one of these is set per case. The flags name the stage that fails: the statement
        // itself, the fetch after column c, or the first default query, sent once both columns
        // have been read.
        bool columns_fail, fetch_fails, default_fails;
    } cases[] = {
        {"sp_columns refused", true, false, false},
        {"a failing row after one", false, true, false},
        {"the default query refused", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Text columns: their type look-ups leave non-zero answers behind.
        sim::Reply reply =
            columns_reply({{"c", 12, "varchar", 30, 30, 0, 1, 39}, {"d", 12, "varchar", 30, 30, 0, 1, 39}});
        if (c.columns_fail) reply = failing(denied.number, denied.severity, denied.text);
        if (c.fetch_fails) {
            reply.results[0].fetch_error_after = 1;
            reply.results[0].fetch_error = denied;
        }
        sim::Rule r = rule(kOrderColumns, reply);
        r.uses = 1;
        server_.add_rule(r);
        // The default query is expected just in the case that gets as far as sending it; in the
        // other two the command has failed before.
        if (c.default_fails) {
            sim::Rule d = rule(default_sql, failing(denied.number, denied.severity, denied.text));
            d.uses = 1;
            server_.add_rule(d);
        }
        list_columns(1);
        EXPECT_NE(+ctx_->return_code, 0);
        EXPECT_NE(std::strstr(ctx_->message, "SELECT permission denied."), nullptr) << ctx_->message;
        EXPECT_EQ(+ctx_->result, 0u);
    }
}

TEST_F(MssColumnsTest, VersionUnknown) {
    // The driver must know the version before it can tell whether to read the server's type from
    // column 13 or 19. When the call that reports it fails, the command gives up before sp_columns
    // is sent.
    sim::Fault fault;
    fault.call = "dbapi_connection_info";
    fault.error = sim::Error{10005, "Connection information unavailable.", 9, 1};
    server_.add_fault(fault);
    EXPECT_EQ(list_columns(0), std::vector<std::string>{}) << "nothing is sent";
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_NE(+ctx_->return_code, 0);
}

// Columns of a system table are catalog columns.
TEST_F(MssColumnsTest, SystemTableColumns) {
    std::strcpy(table_.name, "sysobjects");
    // The driver hands this mark of the table on to its columns. ColumnRecords checks the other
    // side: with is_system at 0, is_catalog_column is 0 too.
    table_.is_system = 1;
    server_.add_rule(rule("sp_columns @table_name = \"sysobjects\", @table_owner = \"dbo\"",
                          columns_reply({{"id", 4, "int", 10, 4, 0, 0, 56}})));
    list_columns(0);
    ASSERT_EQ(columns().size(), 1u);
    EXPECT_EQ(+columns()[0]->is_catalog_column, 1);
    free_columns();
}

// The copy of the host's column, with its own name and the table's name.
TEST_F(MssCatalogTest, OneColumn) {
    // The record and its name live on the stack of the test. The copy must therefore have a name
    // of its own, since free_columns frees the name of what the driver answers.
    ColumnEntry host_column{};
    char name[] = "price";
    host_column.name = name;
    host_column.type_id = 12;
    host_column.length = 8;
    host_column.nullable = 20;
    ctx_->first_arg = u32_from_ptr(&host_column);
    // Longer than the table name field of a column, so the copy holds the first CATALOG_NAME_SIZE
    // - 1 characters and a terminator.
    const std::string long_table(200, 't');
    set(&ctx_->text, long_table.c_str());
    EXPECT_EQ(sent(CMD_GET_COLUMN_ATTRIBUTES),
              std::vector<std::string>{column_attributes_sql(long_table.substr(0, CATALOG_NAME_SIZE - 1), "", "price")})
        << "the repository is asked with the table name as the copy holds it";
    ASSERT_EQ(columns().size(), 1u);
    ColumnEntry* copy = columns()[0];
    // Compares the pointers, not the texts: an equal address would mean that the copy shares the
    // host's memory.
    EXPECT_NE(+copy->name, host_column.name);
    EXPECT_STREQ(copy->name, "price");
    EXPECT_EQ(+copy->type_id, 12);
    EXPECT_EQ(+copy->length, 8);
    EXPECT_EQ(+copy->nullable, 20);
    EXPECT_EQ(std::string(copy->table_name), long_table.substr(0, CATALOG_NAME_SIZE - 1));
    free_columns();
}

// A command whose record the host left out answers nothing and asks the
// server nothing.
TEST_F(MssCatalogTest, MissingRecordAnswersNothing) {
    for (const uint16_t command : {CMD_LIST_COLUMNS, CMD_GET_COLUMN_ATTRIBUTES}) {
        SCOPED_TRACE(command);
        // A zero argument stands for the missing record. The table name is given all the same, so
        // the record is what the command lacks.
        ctx_->first_arg = 0;
        set(&ctx_->text, "orders");
        EXPECT_EQ(sent(command), std::vector<std::string>{});
        EXPECT_EQ(+ctx_->result, 0u);
    }
}

// Every command ends cleanly, with nothing left allocated, whichever host
// allocation fails.
TEST_F(MssColumnsTest, EveryFailedAllocationEndsCleanly) {
    // None of these rules has a use limit, because a command has to be sent again for each
    // allocation that may fail.
    server_.add_rule(rule("exec sp_tables ", tables_reply({{"dbo", "orders", "TABLE"}, {"dbo", "v", "VIEW"}})));
    server_.add_rule(rule(kOrderColumns, columns_reply({{"c", 4, "int", 10, 4, 0, 1, 56},
                                                        {"d", 12, "varchar", 9, 9, 0, 1, 39}})));
    // Both default queries return two rows, so a second text arrives for a column that already has
    // one, and neither may stay allocated after a failure.
    for (const char* column : {"c", "d"})
        server_.add_rule(rule(std::string("select x.text, y.cdefault from syscomments x, syscolumns y where x.id = "
                                          "y.cdefault and y.name = '") +
                                  column + "' and y.id = OBJECT_ID(\"dbo.orders\") ",
                              rows_reply({sim::column("text", sim::Kind::Text, 255), sim::column("cdefault", sim::Kind::Int4)},
                                         {{text("(0)"), number(5)}, {text("(1)"), number(5)}})));
    std::vector<sim::Row> databases;
    // Nine names of 32 bytes with their terminators make 288, more than the 256 that eight fill,
    // so the block has to grow and that allocation gets its turn to fail.
    for (int i = 0; i < 9; ++i) databases.push_back({text(std::string(31, static_cast<char>('a' + i))), number(1), sim::Value::null()});
    server_.add_rule(rule("sp_databases", rows_reply({sim::column("DATABASE_NAME", sim::Kind::Text, 32),
                                                       sim::column("DATABASE_SIZE", sim::Kind::Int4),
                                                       sim::column("REMARKS", sim::Kind::Text, 254)},
                                                      databases)));
    // The third case keeps a reference to this record, and the record points to name. Both must
    // live until run_until_memory_suffices returns.
    ColumnEntry host_column{};
    char name[] = "c";
    host_column.name = name;
    std::vector<AllocationFailureCase> table(5);
    table[0].what = "tables";
    table[0].send = [this] { send(CMD_LIST_TABLES); };
    table[1].what = "columns with defaults";
    table[1].send = [this] { list_columns(1); };
    table[2].what = "one column";
    // Sets the arguments inside the call, because the column list before it leaves first_arg
    // pointing to the table record.
    table[2].send = [this, &host_column] {
        ctx_->first_arg = u32_from_ptr(&host_column);
        set(&ctx_->text, "orders");
        send(CMD_GET_COLUMN_ATTRIBUTES);
    };
    table[3].what = "databases, the block grown";
    table[3].send = [this] { send(CMD_LIST_DATABASES); };
    table[4].what = "keywords";
    table[4].send = [this] { send(CMD_LIST_DEFAULT_KEYWORDS); };
    // What these commands answer is memory the host owns and has to free, as free_tables and
    // free_columns do in the other tests.
    for (AllocationFailureCase& c : table) c.host_keeps_result = true;
    run_until_memory_suffices(table);
}

// Without a connection nothing is sent and nothing answered.
class MssCatalogWithoutConnectionTest : public MssServerTest {};

TEST_F(MssCatalogWithoutConnectionTest, NothingSent) {
    // A valid table record is passed, so CMD_LIST_COLUMNS fails for want of a connection and not
    // for want of its record.
    TableEntry table{};
    std::strcpy(table.name, "orders");
    for (const uint16_t command : {CMD_LIST_TABLES, CMD_GET_TABLE, CMD_LIST_COLUMNS, CMD_LIST_DATABASES}) {
        SCOPED_TRACE(command);
        ctx_->first_arg = u32_from_ptr(&table);
        // Cleared before each command, or the error of the previous one would satisfy the check
        // below.
        ctx_->return_code = 0;
        send(command);
        EXPECT_NE(+ctx_->return_code, 0);
        EXPECT_EQ(+ctx_->result, 0u);
    }
    // Looks at the whole log instead of the part since a mark: this fixture does not build on the
    // logged-in one, so not even a log-in may have sent a statement.
    EXPECT_EQ(statements(), std::vector<std::string>{});
}

}  // namespace
