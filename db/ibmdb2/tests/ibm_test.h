// The fixture of the IBM DB2 driver's tests: the driver's objects started as
// the loader starts its library, a context for its entry, and the shorthands
// for the login and the connection record.
#pragma once

#include <string>

#include "db/common/commands.h"
#include "db/common/tests/driver_test_support.h"
#include "db/ibmdb2/ibm_driver.h"

namespace ibm_test {

class IbmTest : public DriverTest {
protected:
    IbmTest() : DriverTest(QS_IBM_ROUT) {}

    // CMD_LOGIN with these DBParm options: the record, no client call.
    void login(const char* dbparm = nullptr, DriverContext* ctx = nullptr) {
        ctx = ctx ? ctx : ctx_;
        set_to(ctx, &ctx->dbparm, dbparm);
        send_to(ctx, CMD_LOGIN);
        ASSERT_NE(+ctx->connection, nullptr);
    }
    IbmConnection& conn(DriverContext* ctx = nullptr) { return *ibm_connection(ctx ? ctx : ctx_); }
};

}  // namespace ibm_test
