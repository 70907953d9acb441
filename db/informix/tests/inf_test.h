// The fixture of the Informix driver's tests: the driver's objects started
// as the loader starts its library, a context for its entry, and the
// shorthands for the login and the connection record.
#pragma once

#include <string>

#include "db/common/commands.h"
#include "db/common/tests/driver_test_support.h"
#include "db/informix/inf_driver.h"

namespace inf_test {

class InfTest : public DriverTest {
protected:
    InfTest() : DriverTest(QS_INF_ROUT) {}

    // CMD_LOGIN with these DBParm options: the record, no client call.
    void login(const char* dbparm = nullptr, DriverContext* ctx = nullptr) {
        ctx = ctx ? ctx : ctx_;
        set_to(ctx, &ctx->dbparm, dbparm);
        send_to(ctx, CMD_LOGIN);
        ASSERT_EQ(+ctx->return_code, 0) << ctx->message;
        ASSERT_NE(+ctx->connection, nullptr);
    }
    InfConnection& conn(DriverContext* ctx = nullptr) { return *inf_connection(ctx ? ctx : ctx_); }
};

}  // namespace inf_test
