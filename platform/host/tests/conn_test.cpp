// A second connection made for a driver: a context of the same driver,
// given the texts passed, connected through the driver's login and open
// database, disconnected and freed at the end; a planned failure and a
// name that is not a context's field answer NULL.
#include <string>
#include <vector>

#include "db/common/host_services.h"
#include "platform/host/tests/host_test_support.h"

namespace {

struct Seen {
    uint16_t command;
    std::string log_id, server, database;
};
std::vector<Seen> seen;
int32_t login_answer = 0;

std::string or_null(const char* text) { return text ? text : "(null)"; }

int16_t driver_entry(DriverContext* ctx) {
    seen.push_back({ctx->command, or_null(ctx->log_id), or_null(ctx->server_name), or_null(ctx->database)});
    if (ctx->command == 35) {
        ctx->return_code = login_answer;
        if (login_answer == 0) ctx->connection = ctx;  // any non-NULL record
    }
    if (ctx->command == 4) ctx->connection = nullptr;
    return 0;
}

class ConnTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        seen.clear();
        login_answer = 0;
        creator_ = qshost::new_context(driver_entry);
        std::strcpy(creator_->dbms_name, "MSS");
    }
    void TearDown() override {
        qshost::free_context(creator_);
        HostTest::TearDown();
    }
    DriverContext* create() {
        return host_conn_create(creator_->pool, creator_->dbms_name, "SRV", "bob", "pw", "Log=1");
    }
    DriverContext* creator_ = nullptr;
};

TEST_F(ConnTest, ConnectsThroughTheDriversLoginAndDatabaseAndDisconnectsAtTheEnd) {
    DriverContext* second = create();
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->dbms_name, "MSS");
    EXPECT_STREQ(second->dbparm, "Log=1");
    EXPECT_EQ(qshost::context_entry(second), driver_entry);
    host_conn_connect(second, "sales", "bob", nullptr, "RC");
    host_conn_destroy(second);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].command, 35);
    EXPECT_EQ(seen[0].log_id, "bob");
    EXPECT_EQ(seen[0].server, "SRV");
    EXPECT_EQ(seen[1].command, 3);
    EXPECT_EQ(seen[1].database, "sales");
    EXPECT_EQ(seen[2].command, 4);
}

TEST_F(ConnTest, ARefusedLoginOpensNoDatabaseAndNeedsNoDisconnect) {
    login_answer = 18456;
    DriverContext* second = create();
    host_conn_connect(second, "sales", "bob", nullptr, nullptr);
    EXPECT_EQ(+second->return_code, 18456);
    host_conn_destroy(second);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].command, 35);
}

TEST_F(ConnTest, FailsAsPlannedOrForANameOfNoContext) {
    {
        qshost::DriverCall call;
        qshost::fail_allocation(1);
        EXPECT_EQ(create(), nullptr);
    }
    char name[8] = "MSS";
    EXPECT_EQ(host_conn_create(creator_->pool, name, "SRV", "bob", "pw", nullptr), nullptr);
    expected_misuse_ = 1;
    EXPECT_TRUE(seen.empty());
}

// The host's own contexts (its second_connection, the creator) are not the
// driver's to connect or destroy: refused as misuse, and left as they are.
TEST_F(ConnTest, ConnectsAndDestroysOnlyTheContextsItMade) {
    DriverContext* hosts = qshost::new_context(driver_entry);
    for (DriverContext* other : {hosts, creator_}) {
        host_conn_connect(other, "sales", "bob", nullptr, nullptr);
        host_conn_destroy(other);
        EXPECT_EQ(qshost::context_entry(other), driver_entry);
    }
    expected_misuse_ = 4;
    EXPECT_TRUE(seen.empty());
    qshost::free_context(hosts);
}

}  // namespace
