// The fixture of the driver's tests against the simulated server through the
// embedded-SQL stand-in: server ol_srv (version 7.10) with the databases
// stores (logging, OnLine), plain (OnLine, no log), ansi_db (ANSI, logging,
// OnLine), local_db (a local engine without log) and se_log (logging, not
// OnLine), the login bob/pw, and the client's calls as "name(arguments)".
#pragma once

#include <string>
#include <vector>

#include "db/informix/tests/inf_test.h"
#include "platform/esql/esql_control.h"

namespace inf_test {

inline constexpr char kVersionSelect[] = " select owner from 'informix' . systables where tabname = ' VERSION'";

inline sim::Rule one_row_rule(std::string sql, std::vector<std::string> values) {
    std::vector<sim::Column> columns;
    sim::Row row;
    for (std::string& v : values) {
        columns.push_back(sim::column("c" + std::to_string(columns.size()), sim::Kind::Text, 20));
        row.push_back(sim::Value::of_text(std::move(v)));
    }
    return sim::query_rule(std::move(sql), std::move(columns), {row});
}

class InfServerTest : public InfTest {
protected:
    void SetUp() override {
        InfTest::SetUp();
        esql::reset();
        install_server();
        sim::NamedServer named{"ol_srv", {"stores", "plain", "ansi_db", "local_db", "se_log"}, "", {7, 10}};
        named.traits["stores"] = {true, false, true, false};
        named.traits["plain"] = {false, false, true, false};
        named.traits["ansi_db"] = {true, true, true, false};
        named.traits["local_db"] = {false, false, false, true};
        named.traits["se_log"] = {true, false, false, false};
        server_.add_server(named);
        server_.add_login({"bob", "pw", "ol_srv", std::nullopt});
    }
    void TearDown() override {
        InfTest::TearDown();
        EXPECT_EQ(esql::inventory().open_connections, 0);
        esql::reset();
    }

    // The version row, as often as the database is opened.
    void version_row(const char* version = "7.10    ") {
        sim::Rule rule = one_row_rule(kVersionSelect, {version});
        rule.optional = true;
        server_.add_rule(rule);
    }

    // CMD_LOGIN and CMD_OPEN_DATABASE as bob on ol_srv.
    void open(const char* database, DriverContext* ctx = nullptr, const char* lock = nullptr) {
        ctx = ctx ? ctx : ctx_;
        login(nullptr, ctx);
        set_to(ctx, &ctx->server_name, "ol_srv");
        set_to(ctx, &ctx->user_id, "bob");
        set_to(ctx, &ctx->db_pass, "pw");
        set_to(ctx, &ctx->database, database);
        set_to(ctx, &ctx->lock, lock);
        send_to(ctx, CMD_OPEN_DATABASE);
    }

    // The client's calls from the journal position on, "name(detail)".
    std::vector<std::string> client_calls(size_t from = 0) const {
        std::vector<std::string> out;
        const std::vector<sim::JournalEntry>& journal = server_.journal();
        for (size_t i = from; i < journal.size(); ++i)
            if (journal[i].kind == sim::JournalEntry::Kind::Call)
                out.push_back(journal[i].name + "(" + journal[i].detail + ")");
        return out;
    }
    size_t mark() const { return server_.journal().size(); }
};

}  // namespace inf_test
