// Indexes and keys against the simulated server: the exact catalog
// statements the commands send (names with quotes and LIKE characters),
// the records filled from the server's rows, failures and cut names.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/host_services.h"
#include "db/mssql/tests/mss_server_test.h"
#include "platform/host/host_control.h"

namespace {

using namespace mss_test;

// A null pointer becomes SQL NULL, while "" stays an empty string. Tests depend on the difference:
// the primary-key cases send the key name once as "" and once as NULL.
sim::Value text(const char* value) { return value ? sim::Value::of_text(value) : sim::Value::null(); }
sim::Value small(int value) { return sim::Value::of_int(value); }

// The kind and width are fixed at Text and 30, so columns of another kind are pushed separately by
// the rule builders, in the position the server gives them.
std::vector<sim::Column> text_columns(std::initializer_list<const char*> names) {
    std::vector<sim::Column> columns;
    for (const char* name : names) columns.push_back(sim::column(name, sim::Kind::Text, 30));
    return columns;
}

// One row of sp_statistics: qualifier, owner, table, NON_UNIQUE, index
// qualifier, INDEX_NAME, TYPE, SEQ_IN_INDEX, COLUMN_NAME, COLLATION.
struct StatisticsRow {
    // Rows may give a null index and column, as the type 0 row does; both then reach the driver as
    // SQL NULL.
    const char* table;
    int non_unique;
    const char* index;
    int type;
    int sequence;
    const char* column;
};

// Builds the reply to one exact sp_statistics statement. Column order and value order must stay in
// step, because values are matched to columns by position. A type 0 row gets NULL for NON_UNIQUE
// whatever its non_unique holds, and the index name fills both INDEX_QUALIFIER and INDEX_NAME.
sim::Rule statistics_rule(std::string sql, const std::vector<StatisticsRow>& rows) {
    std::vector<sim::Column> columns = text_columns({"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME"});
    columns.push_back(sim::column("NON_UNIQUE", sim::Kind::Int2));
    columns.push_back(sim::column("INDEX_QUALIFIER", sim::Kind::Text, 30));
    columns.push_back(sim::column("INDEX_NAME", sim::Kind::Text, 30));
    columns.push_back(sim::column("TYPE", sim::Kind::Int2));
    columns.push_back(sim::column("SEQ_IN_INDEX", sim::Kind::Int2));
    columns.push_back(sim::column("COLUMN_NAME", sim::Kind::Text, 30));
    columns.push_back(sim::column("COLLATION", sim::Kind::FixedText, 1));
    std::vector<sim::Row> values;
    for (const StatisticsRow& r : rows)
        values.push_back({text("sales"), text("dbo"), text(r.table), r.type == 0 ? sim::Value::null() : small(r.non_unique),
                          text(r.index), text(r.index), small(r.type), small(r.sequence), text(r.column), text("A")});
    return sim::query_rule(std::move(sql), std::move(columns), std::move(values));
}

// sp_fkeys' fourteen columns with the ones the driver reads set.
struct FkeysRow {
    // The fields cover the two owners, the two tables, the referencing column and the key name;
    // fkeys_rule fills the remaining columns with constants.
    const char* pk_owner;
    const char* pk_table;
    const char* fk_owner;
    const char* fk_table;
    const char* fk_column;
    const char* fk_name;
};

// Every row gets the same qualifier, "id" as the referenced column, and "1" for KEY_SEQ,
// UPDATE_RULE and DELETE_RULE. A key of several columns therefore has no usable sequence number
// here, and tests of column order depend on the order in which the rows arrive.
sim::Rule fkeys_rule(std::string sql, const std::vector<FkeysRow>& rows) {
    std::vector<sim::Column> columns =
        text_columns({"PKTABLE_QUALIFIER", "PKTABLE_OWNER", "PKTABLE_NAME", "PKCOLUMN_NAME", "FKTABLE_QUALIFIER",
                      "FKTABLE_OWNER", "FKTABLE_NAME", "FKCOLUMN_NAME", "KEY_SEQ", "UPDATE_RULE", "DELETE_RULE",
                      "FK_NAME", "PK_NAME"});
    std::vector<sim::Row> values;
    for (const FkeysRow& r : rows)
        values.push_back({text("sales"), text(r.pk_owner), text(r.pk_table), text("id"), text("sales"), text(r.fk_owner),
                          text(r.fk_table), text(r.fk_column), text("1"), text("1"), text("1"), text(r.fk_name),
                          text("pk")});
    return sim::query_rule(std::move(sql), std::move(columns), std::move(values));
}

// The rule with its first result failing after that many rows.
sim::Rule failing_after(sim::Rule rule, int rows) {
    // The rule must already hold a result set, since at(0) throws on an empty list. With rows = 1
    // the driver gets the first row and then error 1205, so it has partly built its answer when
    // the failure comes.
    rule.reply.results.at(0).fetch_error_after = rows;
    rule.reply.results.at(0).fetch_error = sim::Error{1205, "Deadlock victim.", 13, 1};
    return rule;
}

// Fixture for the key and index commands. It builds the host's side of a request, sends it through
// the logged-in context and takes over what comes back. Lists, tables and answers are recorded as
// roots in held_; the columns, names and owners hanging off them are not recorded separately.
class MssKeysTest : public MssLoggedInTest {
protected:
    void TearDown() override {
        // The held blocks go first, while the context they were allocated from is still up; the
        // base class takes that down afterwards.
        qshost::release_reached(held_);
        MssLoggedInTest::TearDown();
    }
    // A column list as the host keeps it; column_number from 1.
    HostList* column_list(std::initializer_list<const char*> names) {
        HostList* list = host_list_create(ctx_->pool, 0);
        uint16_t number = 1;
        for (const char* name : names) {
            auto* column = static_cast<ColumnEntry*>(host_mem_alloc(ctx_->pool, sizeof(ColumnEntry), 0));
            // Fields not set below must read as zero rather than as leftover memory.
            std::memset(column, 0, sizeof *column);
            column->name = host_mem_strdup(ctx_->pool, name, 0);
            column->column_number = static_cast<uint16_t>(10 * number++);
            host_list_append(list, column);
        }
        held_.push_back(u32_from_ptr(list));
        return list;
    }
    // The name is copied into an array inside the entry without a length check, so it has to fit
    // there with its NUL. The column list is attached, not copied, and may be null.
    TableEntry* table_entry(const char* name, const char* owner, HostList* columns = nullptr) {
        auto* table = static_cast<TableEntry*>(host_mem_alloc(ctx_->pool, sizeof(TableEntry), 0));
        std::memset(table, 0, sizeof *table);
        std::strcpy(table->name, name);
        table->owner = host_mem_strdup(ctx_->pool, owner, 0);
        table->columns = columns;
        held_.push_back(u32_from_ptr(table));
        return table;
    }
    // The items of the answer list, which the test then holds.
    template <class Record>
    std::vector<Record*> answer_items() {
        // Takes over the answer in ctx_->result, so call it once per answer; a second call would
        // record the same list twice. It returns an empty vector both for a null result and for an
        // empty list, so a test that cares about the difference must look at ctx_->result itself.
        // Record is not checked and must match the command that was sent.
        std::vector<Record*> items;
        auto* list = ptr_from_u32<HostList>(ctx_->result);
        if (!list) return items;
        held_.push_back(+ctx_->result);
        // host_list_next gets no position, so the list itself keeps the place in the walk; do not
        // nest two walks over one list.
        for (void* item = host_list_first(list); item; item = host_list_next(list)) items.push_back(static_cast<Record*>(item));
        return items;
    }
    // Sends a command that takes its table by name: the name goes in the text, the owner (which
    // may be null) and the column list in their own fields. The 0x1234 in first_arg is a marker
    // that the key tests expect back in the entry's table field. CMD_LIST_INDEXES and
    // CMD_HAS_PRIMARY_KEY take a TableEntry in first_arg instead and are sent directly.
    void send_keys(uint16_t command, const char* table, const char* owner, HostList* columns = nullptr) {
        set_text(table);
        set(&ctx_->owner, owner);
        ctx_->second_arg = u32_from_ptr(columns);
        ctx_->first_arg = 0x1234;
        send(command);
    }
    // Rules of one case of a table: each answers once.
    void add_rules_once(std::vector<sim::Rule> rules) {
        for (sim::Rule& r : rules) {
            // Cases of one test often send the same statement and expect different replies. With a
            // single use, a rule is spent when its case ends and cannot answer for the next one.
            r.uses = 1;
            server_.add_rule(std::move(r));
        }
    }
    // Roots of host memory the test must give back, as the 32-bit values the context uses for
    // pointers. Anything a test receives and does not add here is not released by TearDown.
    std::vector<uint32_t> held_;
};

// ---- CMD_LIST_INDEXES ----

TEST_F(MssKeysTest, IndexesFromStatisticsWithoutConstraintIndexes) {
    // These get column numbers 10, 20 and 30. The server's rows below spell two of them "ID" and
    // "region", so the match has to ignore case.
    HostList* columns = column_list({"id", "Region", "code"});
    // A double quote inside a name must be doubled in the statement: or"ders is sent as "or""ders"
    // and d"bo as "d""bo".
    TableEntry* table = table_entry("or\"ders", "d\"bo", columns);
    // The type 0 row names no index and must yield none. The two spellings of ix_region are one
    // index, and its rows arrive with sequence 2 before sequence 1, so columns have to be placed
    // by sequence and not by arrival. The column "missing" is not in the host's list.
    server_.add_rule(statistics_rule("sp_statistics @table_name = \"or\"\"ders\", @table_owner = \"d\"\"bo\"",
                                     {{"or\"ders", 0, nullptr, 0, 0, nullptr},  // table statistics
                                      {"or\"ders", 0, "PK_Orders", 1, 1, "ID"},
                                      {"or\"ders", 1, "ix_region", 3, 2, "code"},
                                      {"or\"ders", 1, "IX_REGION", 3, 1, "region"},
                                      {"or\"ders", 0, "ux_code", 2, 1, "missing"},
                                      {"or\"ders", 0, "uq_code", 2, 1, "code"}}));
    // Owner and table share one pair of quotes here, joined by a dot, with the quotes inside each
    // still doubled. Of the four names returned, "uq_code" removes an index; the empty name and
    // "fk_other" match none.
    server_.add_rule(sim::query_rule(
        "SELECT OBJECT_NAME(constid) FROM sysconstraints x WHERE  x.id = OBJECT_ID(\"d\"\"bo.or\"\"ders\") ",
        text_columns({""}), {{text("PK_Orders")}, {text("uq_code")}, {text("")}, {text("fk_other")}}));
    ctx_->first_arg = u32_from_ptr(table);
    // Statements sent before this point, such as those of the login, are left out of the
    // comparison.
    const size_t mark = statements().size();
    send(CMD_LIST_INDEXES);
    EXPECT_EQ(statements_since(mark),
              (std::vector<std::string>{
                  "sp_statistics @table_name = \"or\"\"ders\", @table_owner = \"d\"\"bo\"",
                  "SELECT OBJECT_NAME(constid) FROM sysconstraints x WHERE  x.id = OBJECT_ID(\"d\"\"bo.or\"\"ders\") "}));
    // The constraint name matches byte for byte only: "PK_Orders" stays as "pk_orders".
    struct Expected {
        const char* name;
        uint16_t column_count;
        std::vector<uint16_t> columns;
        uint16_t is_unique, is_clustered;
    };
    // ix_region has region (20) at sequence 1 and code (30) at sequence 2. ux_code still counts
    // one column, but its number is 0 because the name was not found. Type 1 gives a clustered
    // index, types 2 and 3 do not, and non_unique 0 gives is_unique 1.
    const std::vector<Expected> expected = {
        {"pk_orders", 1, {10, 0}, 1, 1},
        {"ix_region", 2, {20, 30}, 0, 0},
        {"ux_code", 1, {0, 0}, 1, 0},
    };
    const std::vector<IndexEntry*> indexes = answer_items<IndexEntry>();
    // A wrong count has to end the test here, since the loop indexes the answer by the expected
    // size.
    ASSERT_EQ(indexes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(indexes[i]->name, expected[i].name);
        EXPECT_EQ(+indexes[i]->column_count, expected[i].column_count);
        EXPECT_EQ(+indexes[i]->columns[0], expected[i].columns[0]);
        EXPECT_EQ(+indexes[i]->columns[1], expected[i].columns[1]);
        EXPECT_EQ(+indexes[i]->ascending, 1);
        EXPECT_EQ(+indexes[i]->is_unique, expected[i].is_unique);
        EXPECT_EQ(+indexes[i]->is_clustered, expected[i].is_clustered);
    }
    // The command also writes the count into the host's table entry. Four indexes were read and
    // uq_code was dropped, so the count is taken after the constraint indexes are removed.
    EXPECT_EQ(+table->index_count, 3);
    EXPECT_EQ(+ctx_->return_code, 0);
}

// The column "id" is in the host's list, but the row belongs to table "other", so it is not looked
// up there. The index is still answered, with one column whose number is 0.
TEST_F(MssKeysTest, IndexesOfAnotherTableNameFindNoColumns) {
    TableEntry* table = table_entry("orders", "dbo", column_list({"id"}));
    server_.add_rule(statistics_rule("sp_statistics @table_name = \"orders\", @table_owner = \"dbo\"",
                                     {{"other", 0, "ix", 3, 1, "id"}}));
    server_.add_rule(sim::query_rule(
        "SELECT OBJECT_NAME(constid) FROM sysconstraints x WHERE  x.id = OBJECT_ID(\"dbo.orders\") ", text_columns({""}), {}));
    ctx_->first_arg = u32_from_ptr(table);
    send(CMD_LIST_INDEXES);
    const std::vector<IndexEntry*> indexes = answer_items<IndexEntry>();
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(+indexes[0]->column_count, 1);
    EXPECT_EQ(+indexes[0]->columns[0], 0);
}

// No index left, a refused statement and a failing constraint query.
TEST_F(MssKeysTest, IndexOutcomes) {
    // Both texts are shared by the cases below and must match the sent statements to the last
    // space, including the one that ends the constraint query.
    const std::string statistics = "sp_statistics @table_name = \"t\", @table_owner = \"dbo\"";
    const std::string constraints = "SELECT OBJECT_NAME(constid) FROM sysconstraints x WHERE  x.id = OBJECT_ID(\"dbo.t\") ";
    struct Case {
        const char* what;
        std::vector<sim::Rule> rules;
        size_t indexes;
        int32_t return_code;
        std::string message;
    };
    // The cases separate two kinds of failure. An error from sp_statistics, at once or after a
    // row, is reported and the answer is empty, even though pk_t had already been read. An error
    // from the constraint query is swallowed: pk_t cannot be recognised as a constraint's index,
    // so it stays in the list and the return code is 0.
    const std::vector<Case> cases = {
        {"only the statistics row", {statistics_rule(statistics, {{"t", 0, nullptr, 0, 0, nullptr}})}, 0, 0, ""},
        {"every index a constraint's",
         {statistics_rule(statistics, {{"t", 0, "pk_t", 1, 1, "id"}}),
          sim::query_rule(constraints, text_columns({""}), {{text("pk_t")}})},
         0, 0, ""},
        {"sp_statistics refused", {rule(statistics, failing(208, 16, "Invalid object name 't'."))}, 0, 208,
         "Invalid object name 't'."},
        {"a row failing after an index was read: none answered",
         {failing_after(statistics_rule(statistics, {{"t", 0, "pk_t", 1, 1, "id"}, {"t", 0, "ix", 3, 1, "a"}}), 1)},
         0, 1205, "Deadlock victim."},
        {"constraint query refused: not reported",
         {statistics_rule(statistics, {{"t", 0, "pk_t", 1, 1, "id"}}),
          rule(constraints, failing(229, 14, "SELECT permission denied."))},
         1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        add_rules_once(c.rules);
        // A new entry for each case, without a column list, so the command must also cope with a
        // table whose columns are null.
        ctx_->first_arg = u32_from_ptr(table_entry("t", "dbo"));
        ctx_->return_code = 0;
        send(CMD_LIST_INDEXES);
        EXPECT_EQ(answer_items<IndexEntry>().size(), c.indexes);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        // The message is compared only after a failure; what it holds after a success is not part
        // of this test.
        if (c.return_code) {
            EXPECT_STREQ(ctx_->message, c.message.c_str());
        }
    }
}

// ---- CMD_HAS_PRIMARY_KEY and CMD_LIST_PRIMARY_KEY_COLUMNS ----

sim::Rule pkeys_rule(std::string sql, std::vector<std::pair<const char*, const char*>> rows) {
    // KEY_SEQ is 1 in every row, even for a key of several columns, so the order the driver
    // answers comes from the order of the rows.
    std::vector<sim::Row> values;
    for (const auto& [column, key] : rows)
        values.push_back({text("sales"), text("dbo"), text("t"), text(column), small(1), text(key)});
    std::vector<sim::Column> columns = text_columns({"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "COLUMN_NAME"});
    columns.push_back(sim::column("KEY_SEQ", sim::Kind::Int2));
    columns.push_back(sim::column("PK_NAME", sim::Kind::Text, 30));
    return sim::query_rule(std::move(sql), std::move(columns), std::move(values));
}

TEST_F(MssKeysTest, HasPrimaryKey) {
    struct Case {
        const char* what;
        sim::Rule rule;
        uint32_t result;
    };
    // This command passes its arguments by position. The single quote in the name goes through
    // unchanged, only the double quote is doubled, and the pattern characters _ and % in the owner
    // are not escaped. There is one space after sp_pkeys here, while CMD_LIST_PRIMARY_KEY_COLUMNS
    // sends two.
    const std::string sql = "sp_pkeys \"it's\"\"\", \"o_%\"";
    const std::vector<Case> cases = {
        {"a key", pkeys_rule(sql, {{"id", "pk"}}), 1},
        {"no key", pkeys_rule(sql, {}), 0},
        {"refused: quiet", rule(sql, failing(208, 16, "Invalid object name.")), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        add_rules_once({c.rule});
        ctx_->first_arg = u32_from_ptr(table_entry("it's\"", "o_%"));
        // Start values the command cannot produce by itself: when 0 is read afterwards, the
        // command must have written it, also in the refused case.
        ctx_->return_code = 7;
        ctx_->result = 9;
        const size_t mark = statements().size();
        send(CMD_HAS_PRIMARY_KEY);
        EXPECT_EQ(statements_since(mark), std::vector<std::string>{sql});
        EXPECT_EQ(+ctx_->result, c.result);
        EXPECT_EQ(+ctx_->return_code, 0);
    }
}

TEST_F(MssKeysTest, PrimaryKeyColumns) {
    struct Case {
        const char* what;
        const char* owner;
        const char* user;
        std::string sql;
        std::vector<std::pair<const char*, const char*>> rows;
        const char* name;
        const char* key_owner;
        std::vector<uint16_t> columns;
    };
    // The owner comes from the request, else from the logged-in user, else the argument is left
    // out and the key owner becomes "public". An empty or NULL key name becomes "primary", while a
    // real one keeps its case. In the first case B is at position 2 and a at position 1, giving
    // {2, 1}; "gone" is skipped and leaves no zero behind, unlike in an index entry.
    const std::vector<Case> cases = {
        {"named key, owner", "sa\"m", "bob", "sp_pkeys  \"t\"\"x\", \"sa\"\"m\"", {{"B", "PK_t"}, {"gone", "PK_t"}, {"a", "PK_t"}},
         "PK_t", "sa\"m", {2, 1}},
        {"no name, the user", nullptr, "bob", "sp_pkeys  \"t\"\"x\", \"bob\"", {{"c", ""}}, "primary", "bob", {3}},
        {"neither owner nor user", nullptr, nullptr, "sp_pkeys  \"t\"\"x\"", {{"a", nullptr}}, "primary", "public", {1}},
    };
    // One list serves all the cases, so the command must leave it usable for the next request.
    HostList* columns = column_list({"a", "b", "C"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        add_rules_once({pkeys_rule(c.sql, c.rows)});
        set(&ctx_->user_id, c.user);
        const size_t mark = statements().size();
        send_keys(CMD_LIST_PRIMARY_KEY_COLUMNS, "t\"x", c.owner, columns);
        EXPECT_EQ(statements_since(mark), std::vector<std::string>{c.sql});
        auto* key = ptr_from_u32<KeyEntry>(ctx_->result);
        // The checks below read through the pointer, so a missing key has to end the test here.
        ASSERT_NE(key, nullptr);
        held_.push_back(+ctx_->result);
        EXPECT_STREQ(key->name, c.name);
        EXPECT_STREQ(key->key_owner, c.key_owner);
        EXPECT_EQ(+key->table, ptr_from_u32<void>(0x1234));
        EXPECT_EQ(std::vector<uint16_t>(key->columns, key->columns + key->column_count), c.columns);
    }
}

// A table without a primary key and a refused statement look the same to the host: no entry and
// return code 0. The two rules need no limit on their uses because their table names differ.
TEST_F(MssKeysTest, PrimaryKeyColumnsWithoutRowsOrRefused) {
    server_.add_rule(pkeys_rule("sp_pkeys  \"none\", \"dbo\"", {}));
    server_.add_rule(rule("sp_pkeys  \"bad\", \"dbo\"", failing(208, 16, "Invalid object name 'bad'.")));
    for (const char* table : {"none", "bad"}) {
        SCOPED_TRACE(table);
        ctx_->return_code = 0;
        send_keys(CMD_LIST_PRIMARY_KEY_COLUMNS, table, "dbo", column_list({"a"}));
        EXPECT_EQ(+ctx_->result, 0u);
        EXPECT_EQ(+ctx_->return_code, 0);
    }
}

// ---- CMD_GET_UNIQUE_KEY ----

std::string key_query(const std::string& qualified, const std::string& condition) {
    // The expected text is compared literally, so its runs of spaces matter. The qualified name
    // goes in twice and must already have its quotes doubled. The condition continues right after
    // "x.status & " and therefore has to begin with the mask.
    return "SELECT     DB_NAME(), USER_NAME(o.uid), o.name, INDEX_COL(\"" + qualified +
           "\",indid,colid), x.name FROM       sysindexes x, syscolumns c, sysobjects o WHERE      x.id = OBJECT_ID(\"" +
           qualified + "\") AND      x.id = o.id AND      x.id = c.id AND      x.status & " + condition;
}
// 2050 is 2048 + 2, so both bits must be set in the status. An index that passes this test also
// passes the one for the unique condition, which looks at bit 2 alone; the primary query therefore
// has to be asked first to tell them apart.
const std::string kPrimaryCondition = "2050 = 2050 AND      c.colid <= keycnt AND       x.indid > 0 ORDER BY  colid ";
// Apart from the mask, this differs from the primary condition by one space before x.indid. Keep
// both as they are, since the statements are matched exactly.
const std::string kUniqueCondition = "2 = 2 AND      c.colid <= keycnt AND      x.indid > 0 ORDER BY  colid ";

// Column names are std::string because one test generates them; index names are literals and may
// be null.
sim::Rule key_rule(std::string sql, std::vector<std::pair<std::string, const char*>> rows) {
    std::vector<sim::Row> values;
    for (const auto& [column, index] : rows)
        values.push_back({text("sales"), text("dbo"), text("t"), sim::Value::of_text(column), text(index)});
    return sim::query_rule(std::move(sql), text_columns({"", "", "name", "", "name"}), std::move(values));
}

// The names lie one after another, each with its NUL, and an empty name ends them: "id", "line"
// and the closing empty name give "id|line|". The walk depends on that last NUL being there.
std::string detail_names(const IndexDetailEntry* entry) {
    std::string names;
    for (const char* name = entry->names; *name; name += std::strlen(name) + 1) names += std::string(name) + "|";
    return names;
}

TEST_F(MssKeysTest, UniqueKeyColumns) {
    // Quotes are doubled in owner and table separately before the dot joins them: o"w and t"q
    // become o""w.t""q.
    const std::string qualified = "o\"\"w.t\"\"q";
    struct Case {
        const char* what;
        std::vector<sim::Rule> rules;
        std::vector<std::string> statements;
        const char* names;  // NULL: no entry
    };
    const std::string primary = key_query(qualified, kPrimaryCondition);
    const std::string unique = key_query(qualified, kUniqueCondition);
    // When the primary query returns rows, the unique query is not sent, as the list of statements
    // shows. It follows only after an empty primary answer. Column names are taken in the order of
    // the rows without regard to the index name beside them, which gives a|x|b.
    const std::vector<Case> cases = {
        {"the primary key", {key_rule(primary, {{"id", "pk"}, {"line", "pk"}})}, {primary}, "id|line|"},
        {"a unique index, interleaved with another",
         {key_rule(primary, {}), key_rule(unique, {{"a", "u1"}, {"x", "u2"}, {"b", "u1"}})},
         {primary, unique},
         "a|x|b|"},
        {"neither", {key_rule(primary, {}), key_rule(unique, {})}, {primary, unique}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        add_rules_once(c.rules);
        const size_t mark = statements().size();
        send_keys(CMD_GET_UNIQUE_KEY, "t\"q", "o\"w");
        EXPECT_EQ(statements_since(mark), c.statements);
        auto* entry = ptr_from_u32<IndexDetailEntry>(ctx_->result);
        if (!c.names) {
            EXPECT_EQ(entry, nullptr);
            // Without an entry there is nothing to hold or to compare.
            continue;
        }
        ASSERT_NE(entry, nullptr);
        held_.push_back(+ctx_->result);
        EXPECT_EQ(detail_names(entry), c.names);
    }
}

// Names stop where the next one, its NUL and the closing empty name would
// no longer fit.
TEST_F(MssKeysTest, UniqueKeyNamesCutWithinTheEntry) {
    std::vector<std::pair<std::string, const char*>> rows;
    // i % 90 + 10 stays between 10 and 99, so the suffix has two digits and every name has 25 + 2
    // = 27 characters. From row 90 on the suffixes repeat, so the expected count also includes
    // repeated names.
    for (int i = 0; i < 100; ++i) rows.push_back({std::string(25, 'a') + std::to_string(i % 90 + 10), "pk"});
    server_.add_rule(key_rule(key_query("dbo.t", kPrimaryCondition), rows));
    send_keys(CMD_GET_UNIQUE_KEY, "t", "dbo");
    auto* entry = ptr_from_u32<IndexDetailEntry>(ctx_->result);
    ASSERT_NE(entry, nullptr);
    held_.push_back(+ctx_->result);
    // 27 characters and a NUL each: 92 names fill 2576 bytes, a 93rd would
    // leave no room for the closing empty name.
    const std::string names = detail_names(entry);
    // detail_names puts one bar after each name, so counting bars counts names.
    EXPECT_EQ(std::count(names.begin(), names.end(), '|'), 92);
    // 92 * 28 = 2576 is the first byte after the last name, where the closing empty name has to
    // be.
    EXPECT_EQ(entry->names[92 * 28], '\0');
}

// Unlike the two primary-key commands, this one passes the server's error number and text on to
// the host.
TEST_F(MssKeysTest, UniqueKeyRefusedIsReported) {
    server_.add_rule(rule(key_query("dbo.t", kPrimaryCondition), failing(208, 16, "Invalid object name 'sysindexes'.")));
    send_keys(CMD_GET_UNIQUE_KEY, "t", "dbo");
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->return_code, 208);
    EXPECT_STREQ(ctx_->message, "Invalid object name 'sysindexes'.");
}

// ---- CMD_LIST_FOREIGN_KEYS ----

TEST_F(MssKeysTest, ForeignKeys) {
    // The table and owner are passed by name, and the owner keeps its capital letter in the
    // statement even though the answer holds it in lower case.
    const std::string sql = "sp_fkeys @fktable_name = \"li\"\"ne\", @fktable_owner = \"Sa\"\"les\"";
    // FK_Order and fk_order are one key. Its columns follow the rows: Order_ID is at position 2,
    // "nope" is skipped, shop is at position 1, giving {2, 1}. The last row starts a second key
    // with item at position 3.
    server_.add_rule(fkeys_rule(sql, {{"Dbo", "ORDERS", "sales", "line", "Order_ID", "FK_Order"},
                                      {"Dbo", "ORDERS", "sales", "line", "nope", "fk_order"},
                                      {"Dbo", "ORDERS", "sales", "line", "shop", "fk_order"},
                                      {"x", "Items", "sales", "line", "item", "FK_ITEM"}}));
    const size_t mark = statements().size();
    send_keys(CMD_LIST_FOREIGN_KEYS, "li\"ne", "Sa\"les", column_list({"shop", "order_id", "item"}));
    EXPECT_EQ(statements_since(mark), std::vector<std::string>{sql});
    struct Expected {
        const char* name;
        std::vector<uint16_t> columns;
        const char* referenced_table;
        const char* referenced_owner;
    };
    // Keys come in the order they are first seen. Key names and referenced tables are put in lower
    // case, while the referenced owner stays as the server sent it, "Dbo".
    const std::vector<Expected> expected = {{"fk_order", {2, 1}, "orders", "Dbo"}, {"fk_item", {3}, "items", "x"}};
    const std::vector<ForeignKeyEntry*> keys = answer_items<ForeignKeyEntry>();
    ASSERT_EQ(keys.size(), expected.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(keys[i]->name, expected[i].name);
        EXPECT_EQ(std::vector<uint16_t>(keys[i]->columns, keys[i]->columns + keys[i]->column_count), expected[i].columns);
        EXPECT_EQ(+keys[i]->table, ptr_from_u32<void>(0x1234));
        // This is the owner from the request in lower case, not the "sales" that the rows carry.
        EXPECT_STREQ(keys[i]->owner, "sa\"les");
        EXPECT_STREQ(keys[i]->referenced_table, expected[i].referenced_table);
        EXPECT_STREQ(keys[i]->referenced_owner, expected[i].referenced_owner);
        // fkeys_rule sends DELETE_RULE "1" in every row, so no other rule value is covered here.
        EXPECT_EQ(+keys[i]->delete_restrict, 1);
    }
}

// All four cases end with a null result, not an empty list. In the last one fk1 has been read
// before the error comes, and it must be dropped with the rest.
TEST_F(MssKeysTest, ForeignKeysOutcomes) {
    struct Case {
        const char* what;
        const char* owner;
        const char* user;
        sim::Rule rule;
    };
    const std::vector<Case> cases = {
        {"no row, the user's name", nullptr, "bob", fkeys_rule("sp_fkeys @fktable_name = \"t\", @fktable_owner = \"bob\"", {})},
        {"neither owner nor user", nullptr, nullptr, fkeys_rule("sp_fkeys @fktable_name = \"t\"", {})},
        {"refused", "dbo", "bob", rule("sp_fkeys @fktable_name = \"t\", @fktable_owner = \"dbo\"", failing(208, 16, "No."))},
        {"a row failing after a key was read", "dbo", "bob",
         failing_after(fkeys_rule("sp_fkeys @fktable_name = \"t\", @fktable_owner = \"dbo\"",
                                  {{"dbo", "p", "dbo", "t", "a", "fk1"}, {"dbo", "q", "dbo", "t", "a", "fk2"}}),
                       1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        add_rules_once({c.rule});
        set(&ctx_->user_id, c.user);
        const size_t mark = statements().size();
        send_keys(CMD_LIST_FOREIGN_KEYS, "t", c.owner, column_list({"a"}));
        // The rule's own match text serves as the expected statement. It is still intact here
        // because add_rules_once received a copy of the rule.
        EXPECT_EQ(statements_since(mark), std::vector<std::string>{c.rule.match.text});
        EXPECT_EQ(+ctx_->result, 0u);
    }
}

// What a foreign-key look-up leaves of the server's answer must not refuse
// the next command.
TEST_F(MssKeysTest, ForeignKeysLeaveTheConnectionReady) {
    // Strict mode makes the simulated library refuse a new command while results of the last one
    // are unread, so a look-up that leaves rows or a status behind shows up in the next command.
    dblib::Fidelity strict;
    strict.fail_on_pending_results = true;
    dblib::set_fidelity(strict);
    const std::string fkeys = "sp_fkeys @fktable_name = \"t\", @fktable_owner = \"dbo\"";
    const std::string pkeys = "sp_pkeys \"t\", \"dbo\"";
    struct Case {
        const char* what;
        sim::Rule rule;
    };
    const std::vector<Case> cases = {
        {"a key", fkeys_rule(fkeys, {{"dbo", "p", "dbo", "t", "a", "fk1"}})},
        {"refused", rule(fkeys, failing(208, 16, "No."))},
        {"no row", fkeys_rule(fkeys, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        add_rules_once({c.rule, pkeys_rule(pkeys, {{"id", "pk"}})});
        send_keys(CMD_LIST_FOREIGN_KEYS, "t", "dbo", column_list({"a"}));
        // Called for its side effect: it records the answer for release before the next command
        // overwrites ctx_->result.
        answer_items<ForeignKeyEntry>();
        ctx_->first_arg = u32_from_ptr(table_entry("t", "dbo"));
        send(CMD_HAS_PRIMARY_KEY);
        // The result is the thing to check, since this command answers return code 0 even when it
        // is refused. A 1 means that sp_pkeys ran and its row was read.
        EXPECT_EQ(+ctx_->result, 1u);
    }
}

// ---- CMD_LIST_REFERENCING_KEYS ----

sim::Rule tables_rule(std::string sql, const char* type) {
    // A null type gives a reply without rows, as for a table sp_tables does not list. Otherwise
    // the single row says "x" for owner and name, so a test that finds the right names knows they
    // came from sp_fkeys; what counts here is the type.
    std::vector<sim::Row> rows;
    if (type) rows.push_back({text("sales"), text("x"), text("x"), text(type), text(nullptr)});
    return sim::query_rule(std::move(sql),
                           text_columns({"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "TABLE_TYPE", "REMARKS"}),
                           std::move(rows));
}

// Five rows give three tables. fk1, fk2 and fk5 all come from line_1 of dbo, as LINE_1 counts as
// the same name; fk3 has the same table name under another owner and is a table of its own; v[w]
// is the third.
TEST_F(MssKeysTest, ReferencingTablesOncePerTableAndOwner) {
    server_.add_rule(fkeys_rule("sp_fkeys @pktable_name = \"or\"\"der\", @pktable_owner = \"dbo\"",
                                {{"dbo", "order", "dbo", "line_1", "a", "fk1"},
                                 {"dbo", "order", "dbo", "LINE_1", "b", "fk2"},
                                 {"dbo", "order", "ma%x", "line_1", "a", "fk3"},
                                 {"dbo", "order", "dbo", "v[w]", "a", "fk4"},
                                 {"dbo", "order", "dbo", "line_1", "c", "fk5"}}));
    // sp_tables reads its arguments as patterns, so _, % and [ are put in brackets to stand for
    // themselves: line_1 becomes line[_]1, ma%x becomes ma[%]x and v[w] becomes v[[]w]. The
    // closing bracket needs no escape.
    server_.add_rule(tables_rule("exec sp_tables @table_name = \"line[_]1\", @table_owner = \"dbo\"", "TABLE"));
    server_.add_rule(tables_rule("exec sp_tables @table_name = \"line[_]1\", @table_owner = \"ma[%]x\"", "SYSTEM TABLE"));
    server_.add_rule(tables_rule("exec sp_tables @table_name = \"v[[]w]\", @table_owner = \"dbo\"", "VIEW"));
    send_keys(CMD_LIST_REFERENCING_KEYS, "or\"der", "dbo");
    const std::vector<TableEntry*> tables = answer_items<TableEntry>();
    struct Expected {
        const char* name;
        const char* owner;
        uint16_t is_view, is_system;
    };
    // The names are the plain ones, without the brackets used in the pattern. The type text
    // decides the flags: "VIEW" sets is_view, "SYSTEM TABLE" sets is_system, and "TABLE" sets
    // neither.
    std::vector<Expected> expected = {{"line_1", "dbo", 0, 0}, {"line_1", "ma%x", 0, 1}, {"v[w]", "dbo", 1, 0}};
    ASSERT_EQ(tables.size(), expected.size());
    // The key table gives no order of its own: matched by name and owner.
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::string(e.name) + " " + e.owner);
        const auto found = std::find_if(tables.begin(), tables.end(), [&](const TableEntry* t) {
            return std::strcmp(t->name, e.name) == 0 && std::strcmp(t->owner, e.owner) == 0;
        });
        // The iterator is read below, so a table that was not found must end the test first.
        ASSERT_NE(found, tables.end());
        EXPECT_EQ(+(*found)->is_view, e.is_view);
        EXPECT_EQ(+(*found)->is_system, e.is_system);
    }
    EXPECT_EQ(+ctx_->return_code, 0);
}

TEST_F(MssKeysTest, ReferencingTablesOutcomes) {
    struct Case {
        const char* what;
        std::vector<sim::Rule> rules;
        bool list;  // an empty list, or NULL
    };
    const std::string fkeys = "sp_fkeys @pktable_name = \"t\", @pktable_owner = \"dbo\"";
    const std::string tables = "exec sp_tables @table_name = \"r\", @table_owner = \"dbo\"";
    // With no referencing rows, or with sp_fkeys refused, the host gets an empty list. When a
    // table was found but sp_tables does not confirm it, by an empty or a refused answer, the host
    // gets NULL instead. None of these sets a return code.
    const std::vector<Case> cases = {
        {"nothing references it", {fkeys_rule(fkeys, {})}, true},
        {"sp_fkeys refused", {rule(fkeys, failing(208, 16, "No."))}, true},
        {"the referencing table not listed",
         {fkeys_rule(fkeys, {{"dbo", "t", "dbo", "r", "a", "fk"}}), tables_rule(tables, nullptr)},
         false},
        {"sp_tables refused",
         {fkeys_rule(fkeys, {{"dbo", "t", "dbo", "r", "a", "fk"}}), rule(tables, failing(229, 14, "Denied."))},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        add_rules_once(c.rules);
        send_keys(CMD_LIST_REFERENCING_KEYS, "t", "dbo");
        EXPECT_EQ(answer_items<TableEntry>().size(), 0u);
        // answer_items gives no items in both situations, so the pointer itself is what tells an
        // empty list from NULL.
        EXPECT_EQ(ctx_->result != 0, c.list);
        EXPECT_EQ(+ctx_->return_code, 0);
    }
}

// ---- memory ----

// Each command with every allocation failing in turn: the commands that
// report failures answer "Not Enough memory", the others nothing, and no
// run leaves a block behind.
TEST_F(MssKeysTest, MemoryRunningOut) {
    // The rules here have no limit on their uses, because a sweep sends the same command again for
    // every allocation that is made to fail.
    server_.add_rule(statistics_rule("sp_statistics @table_name = \"t\", @table_owner = \"dbo\"",
                                     {{"t", 0, "pk_t", 1, 1, "a"}, {"t", 1, "ix", 3, 1, "b"}, {"t", 1, "ix2", 3, 1, "a"}}));
    server_.add_rule(sim::query_rule(
        "SELECT OBJECT_NAME(constid) FROM sysconstraints x WHERE  x.id = OBJECT_ID(\"dbo.t\") ", text_columns({""}),
        {{text("pk_t")}}));
    server_.add_rule(pkeys_rule("sp_pkeys  \"t\", \"dbo\"", {{"a", "pk_t"}, {"b", "pk_t"}}));
    server_.add_rule(key_rule(key_query("dbo.t", kPrimaryCondition), {{"a", "pk_t"}, {"b", "pk_t"}}));
    server_.add_rule(fkeys_rule("sp_fkeys @fktable_name = \"t\", @fktable_owner = \"dbo\"",
                                {{"dbo", "p", "dbo", "t", "a", "fk1"}, {"dbo", "q", "dbo", "t", "b", "fk2"}}));
    server_.add_rule(fkeys_rule("sp_fkeys @pktable_name = \"t\", @pktable_owner = \"dbo\"",
                                {{"dbo", "t", "dbo", "r", "a", "fk1"}, {"dbo", "t", "x", "s", "a", "fk2"}}));
    server_.add_rule(tables_rule("exec sp_tables @table_name = \"r\", @table_owner = \"dbo\"", "TABLE"));
    server_.add_rule(tables_rule("exec sp_tables @table_name = \"s\", @table_owner = \"x\"", "VIEW"));
    // Table and columns are built once, before the sweeps, so that their own allocations are not
    // among those made to fail.
    TableEntry* table = table_entry("t", "dbo", column_list({"a", "b"}));
    HostList* columns = column_list({"a", "b"});
    // Makes the function that a sweep repeats. It holds copies of the code and the two pointers,
    // so it stays valid after this call returns. The return code is cleared on each run, since an
    // earlier failed run may have left one.
    const auto command = [&](uint16_t code) {
        return [this, code, table, columns] {
            ctx_->return_code = 0;
            if (code == CMD_LIST_INDEXES) {
                ctx_->first_arg = u32_from_ptr(table);
                send(code);
            } else {
                send_keys(code, "t", "dbo", columns);
            }
        };
    };
    // The default outcome is the one for commands that report the failure. The quiet commands need
    // return code 0 and empty texts spelled out.
    const OutOfMemoryOutcome reported;
    const OutOfMemoryOutcome quiet{0, "", ""};
    const auto answered = [](const DriverContext* ctx) { return ctx->return_code == 0 && ctx->result != 0; };
    // For a quiet command return code 0 says nothing about success, so both entries must be there:
    // fk1 and fk2 for the foreign keys, r and s for the referencing tables.
    const auto listed = [](const DriverContext* ctx) {
        return ctx->return_code == 0 && ctx->result && host_list_count(ptr_from_u32<HostList>(ctx->result)) == 2;
    };
    struct Case {
        const char* what;
        uint16_t command;
        OutOfMemoryOutcome outcome;
        std::function<bool(const DriverContext*)> ran_through;
    };
    // The primary key is quiet but answers a single entry and no list, so a result other than null
    // is enough for it.
    const std::vector<Case> cases = {
        {"indexes", CMD_LIST_INDEXES, reported, answered},
        {"unique key", CMD_GET_UNIQUE_KEY, reported, answered},
        {"primary key", CMD_LIST_PRIMARY_KEY_COLUMNS, quiet, answered},
        {"foreign keys", CMD_LIST_FOREIGN_KEYS, quiet, listed},
        {"referencing tables", CMD_LIST_REFERENCING_KEYS, quiet, listed},
    };
    for (const Case& c : cases) {
        AllocationFailureCase sweep;
        sweep.what = c.what;
        sweep.send = command(c.command);
        sweep.outcome = c.outcome;
        sweep.ran_through = c.ran_through;
        // The answer of a run that succeeds belongs to the host, so it must not be counted as a
        // block left behind.
        sweep.host_keeps_result = true;
        run_until_memory_suffices(sweep);
    }
}

}  // namespace
