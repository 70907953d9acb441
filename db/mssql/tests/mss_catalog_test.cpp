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
#include "db/mssql/tests/mss_server_test.h"

namespace {

using namespace mss_test;

sim::Reply rows_reply(std::vector<sim::Column> columns, std::vector<sim::Row> rows) {
    sim::ResultSet result;
    result.columns = std::move(columns);
    result.rows = std::move(rows);
    sim::Reply reply;
    reply.results.push_back(std::move(result));
    return reply;
}

sim::Value text(std::string v) { return sim::Value::of_text(std::move(v)); }
sim::Value number(int64_t v) { return sim::Value::of_int(v); }

// sp_tables: qualifier, owner, name, type, remarks.
sim::Reply tables_reply(std::vector<std::vector<std::string>> rows) {
    std::vector<sim::Row> values;
    for (auto& r : rows) values.push_back({text("sales"), text(r[0]), text(r[1]), text(r[2]), sim::Value::null()});
    return rows_reply({sim::column("TABLE_QUALIFIER", sim::Kind::Text, 32), sim::column("TABLE_OWNER", sim::Kind::Text, 32),
                       sim::column("TABLE_NAME", sim::Kind::Text, 64), sim::column("TABLE_TYPE", sim::Kind::Text, 32),
                       sim::column("REMARKS", sim::Kind::Text, 254)},
                      std::move(values));
}

class MssCatalogTest : public MssLoggedInTest {
protected:
    std::vector<TableEntry*> tables() const {
        std::vector<TableEntry*> entries;
        if (auto* list = ptr_from_u32<HostList>(ctx_->result))
            for (HostListNode* node = list->head; node; node = node->next)
                entries.push_back(static_cast<TableEntry*>(node->item));
        return entries;
    }
    std::vector<ColumnEntry*> columns() const {
        std::vector<ColumnEntry*> entries;
        if (auto* list = ptr_from_u32<HostList>(ctx_->result))
            for (HostListNode* node = list->head; node; node = node->next)
                entries.push_back(static_cast<ColumnEntry*>(node->item));
        return entries;
    }
    void free_tables() {
        for (TableEntry* e : tables()) {
            host_mem_free(ctx_->pool, e->owner);
            host_mem_free(ctx_->pool, e);
        }
        free_list();
    }
    void free_columns() {
        for (ColumnEntry* c : columns()) {
            host_mem_free(ctx_->pool, c->default_value);
            host_mem_free(ctx_->pool, c->name);
            host_mem_free(ctx_->pool, c);
        }
        free_list();
    }
    void free_list() {
        if (auto* list = ptr_from_u32<HostList>(ctx_->result)) host_list_destroy(list);
        ctx_->result = 0;
    }
    std::vector<std::string> sent(uint16_t command) {
        const size_t mark = statements().size();
        send(command);
        return statements_since(mark);
    }
};

TEST_F(MssCatalogTest, TableStatements) {
    const struct {
        const char* what;
        uint16_t command;
        const char* name;
        const char* owner;
        const char* sql;
    } cases[] = {
        {"the list ignores the host's name", CMD_LIST_TABLES, "t", "dbo", "exec sp_tables "},
        {"an empty owner sends no owner", CMD_GET_TABLE, "orders", "", "exec sp_tables @table_name = \"orders\""},
        {"no owner", CMD_GET_TABLE, "orders", nullptr, "exec sp_tables @table_name = \"orders\""},
        {"with its owner", CMD_GET_TABLE, "orders", "dbo",
         "exec sp_tables @table_name = \"orders\", @table_owner = \"dbo\""},
        {"quotes and wildcards", CMD_GET_TABLE, "o'r\"d_1%[x]", "a_\"b",
         "exec sp_tables @table_name = \"o'r\"\"d[_]1[%][[]x]\", @table_owner = \"a[_]\"\"b\""},
        {"the attribute look-up", CMD_GET_TABLE_ATTRIBUTES, "orders", "dbo",
         "exec sp_tables @table_name = \"orders\", @table_owner = \"dbo\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Rule r = rule(c.sql, tables_reply({{"dbo", "orders", "TABLE"}}));
        r.uses = 1;
        server_.add_rule(r);
        set(&ctx_->text, c.name);
        set(&ctx_->owner, c.owner);
        EXPECT_EQ(sent(c.command), std::vector<std::string>{c.sql});
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        ASSERT_EQ(tables().size(), 1u);
        EXPECT_STREQ(tables()[0]->name, "orders");
        free_tables();
    }
}

TEST_F(MssCatalogTest, TableRecords) {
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
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(got[i]->name, expected[i].name);
        EXPECT_STREQ(got[i]->owner, expected[i].owner);
        EXPECT_EQ(got[i]->is_view, expected[i].is_view);
        EXPECT_EQ(got[i]->is_system, expected[i].is_system);
    }
    EXPECT_EQ(ctx_->owner, nullptr) << "the context keeps the host's owner";
    free_tables();
}

// Rows read before a failure are still answered; none read is NULL.
TEST_F(MssCatalogTest, TableFailures) {
    const struct {
        const char* what;
        bool refused;
        int rows_before_failure;
        size_t entries;
    } cases[] = {
        {"refused", true, 0, 0},
        {"failing result", false, -1, 0},
        {"failing after a row", false, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Reply reply = tables_reply({{"dbo", "a", "TABLE"}, {"dbo", "b", "TABLE"}});
        if (c.refused) {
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
        send(CMD_GET_TABLE);
        EXPECT_NE(+ctx_->return_code, 0);
        EXPECT_NE(std::strstr(ctx_->message, "SELECT permission denied."), nullptr) << ctx_->message;
        EXPECT_EQ(tables().size(), c.entries);
        free_tables();
        dbcancel(mss_dbproc(ctx_));
    }
}

TEST_F(MssCatalogTest, Databases) {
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
        if (c.names.empty()) {
            EXPECT_EQ(block, nullptr);
            continue;
        }
        ASSERT_NE(block, nullptr);
        std::vector<std::string> got;
        for (const char* p = block; *p; p += std::strlen(p) + 1) got.emplace_back(p);
        EXPECT_EQ(got, c.names);
        host_mem_free(ctx_->pool, block);
        ctx_->result = 0;
    }
}

TEST_F(MssCatalogTest, DatabaseFailure) {
    server_.add_rule(rule("sp_databases", failing(916, 14, "Server user is not a valid user.")));
    send(CMD_LIST_DATABASES);
    EXPECT_NE(+ctx_->return_code, 0);
    EXPECT_NE(std::strstr(ctx_->message, "not a valid user"), nullptr) << ctx_->message;
    EXPECT_EQ(ctx_->result, 0u);
}

TEST_F(MssCatalogTest, DefaultKeywords) {
    send(CMD_LIST_DEFAULT_KEYWORDS);
    std::vector<std::string> got;
    auto* list = ptr_from_u32<HostList>(ctx_->result);
    ASSERT_NE(list, nullptr);
    for (HostListNode* node = list->head; node; node = node->next) {
        got.emplace_back(static_cast<const char*>(node->item));
        host_mem_free(ctx_->pool, node->item);
    }
    host_list_destroy(list);
    ctx_->result = 0;
    EXPECT_EQ(got, (std::vector<std::string>{"USER", "SYSTEM_USER", "SUSER_ID()", "USER_ID()", "HOST_ID()",
                                             "HOST_NAME()", "DB_ID()", "DB_NAME()", "CURRENT_TIMESTAMP", "NULL",
                                             ""}));
}

}  // namespace
