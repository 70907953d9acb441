// Fixture of the Oracle driver tests: the shared driver fixture around the
// Oracle driver's dispatch entry.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/commands.h"
#include "db/common/tests/driver_test_support.h"
#include "db/oracle/ora_driver.h"

class OraTest : public DriverTest {
protected:
    OraTest() : DriverTest(QS_ORACLE_ROUT) {}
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
    // Logs the fixture's context on and opens the database.
    void connect(const char* dbparm = "") {
        login(ctx_, dbparm);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        send_to(ctx_, CMD_OPEN_DATABASE);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
};
