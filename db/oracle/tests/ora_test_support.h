// Fixture of the Oracle driver tests: the shared driver fixture around the
// Oracle driver's dispatch entry.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/commands.h"
#include "db/common/host_services.h"
#include "db/common/sql_records.h"
#include "db/common/tests/bind_value_support.h"
#include "db/common/tests/driver_test_support.h"
#include "db/oracle/ora_driver.h"

class OraTest : public DriverTest {
protected:
    OraTest() : DriverTest(QS_ORACLE_ROUT) {}

    // A statement cache of the host's for the fixture's context, new for
    // each case that needs one; the host's release of its entries closes
    // their cursors, so it goes before the disconnect.
    void new_statement_cache(uint32_t size = 4) {
        drop_statement_cache();
        cache_ = qshost::new_statement_cache(size);
        ctx_->stmt_cache = cache_;
    }
    void drop_statement_cache() {
        if (!cache_) return;
        qshost::free_statement_cache(cache_);
        cache_ = nullptr;
        ctx_->stmt_cache = nullptr;
    }

    StatementCache* cache_ = nullptr;
};


// The driver in front of a simulated server that accepts scott/tiger.
class OraServerTest : public OraTest {
protected:
    static constexpr const char* kTestServer = "@T:orahost:ORCL";

    void SetUp() override {
        OraTest::SetUp();
        server_.add_login({"scott", "tiger", kTestServer, std::nullopt});
        install_server();
    }

    DriverContext* login(DriverContext* ctx, const char* dbparm, const char* user = "scott",
                         const char* password = "tiger", const char* server = kTestServer) {
        qshost::set_text(ctx, &ctx->log_id, user);
        qshost::set_text(ctx, &ctx->log_pass, password);
        qshost::set_text(ctx, &ctx->server_name, server);
        qshost::set_text(ctx, &ctx->dbparm, dbparm);
        send_to(ctx, CMD_LOGIN);
        return ctx;
    }
    // A statement the server answers with that many rows affected.
    void add_statement(const char* sql, int64_t rows_affected = 0) {
        sim::Rule rule;
        rule.match.text = sql;
        rule.reply.rows_affected = rows_affected;
        server_.add_rule(rule);
    }
    // Logs the fixture's context on and opens the database.
    void connect(const char* dbparm = "") {
        login(ctx_, dbparm);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        send_to(ctx_, CMD_OPEN_DATABASE);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
};
