// The registry of driver contexts, and the records of a connection going
// with its context.
#include <vector>

#include "db/dblib/msg/tests/dblib_registry_test_support.h"

namespace {

class RegistryProcessTest : public RegistryTest {
protected:
    void TearDown() override {
        for (DriverContext* ctx : made_) qshost::free_context(ctx);
        RegistryTest::TearDown();
    }
    DriverContext* context_with(uint32_t dbms_handle) {
        DriverContext* ctx = qshost::new_context(qshost::context_entry(ctx_));
        made_.push_back(ctx);
        ctx->dbms_handle = dbms_handle;
        return ctx;
    }

private:
    std::vector<DriverContext*> made_;
};

// Matching is by the handle the registered contexts hold at the call, the
// newest registration first.
TEST_F(RegistryProcessTest, AContextIsRegisteredOnceAndRemovedByTheHandleItHolds) {
    DriverContext* a = context_with(5);
    DriverContext* b = context_with(5);
    EXPECT_NE(DBLIB_ADDPROCESS(a), 0);
    EXPECT_NE(DBLIB_ADDPROCESS(b), 0);
    EXPECT_NE(DBLIB_ADDPROCESS(a), 0) << "registered already";
    EXPECT_EQ(DBLIB_ADDPROCESS(nullptr), 0);
    EXPECT_EQ(dblib_registered_processes(), 2);

    DBLIB_REMOVEPROCESS(a);  // takes b's link, the newest with handle 5
    EXPECT_EQ(dblib_registered_processes(), 1);
    b->dbms_handle = 6;
    DBLIB_REMOVEPROCESS(b);
    EXPECT_EQ(dblib_registered_processes(), 1) << "the link left holds a, whose handle is still 5";
    DBLIB_REMOVEPROCESS(a);
    EXPECT_EQ(dblib_registered_processes(), 0);
    DBLIB_REMOVEPROCESS(a);
    DBLIB_REMOVEPROCESS(nullptr);
    EXPECT_EQ(dblib_registered_processes(), 0);
}

// A connection's unread records go with its context, so that a later
// connection given the same handle value does not read them; owner 0 is
// every failed login's and stays.
TEST_F(RegistryProcessTest, RemovingAContextRemovesTheRecordsOfTheHandleItHolds) {
    struct Case {
        uint32_t dbms_handle;
        bool registered;
        std::vector<int32_t> owners_left;
    };
    const Case cases[] = {
        {5, true, {6, 0, -32767}},
        {5, false, {6, 0, -32767}},  // a registration that failed for want of memory
        {0xFFFF8001, true, {5, 6, 5, 0}},
        {0, true, {5, 6, 5, 0, -32767}},
        {9, true, {5, 6, 5, 0, -32767}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dbms_handle);
        dblib_registry_reset();
        win16::set_current_task(1);
        _DBWINMESSAGEHANDLER(5, 208, 0, 16, "5 of task 1");
        _DBWINMESSAGEHANDLER(6, 208, 0, 16, "6");
        win16::set_current_task(2);
        _DBWINERRORHANDLER(5, 9, 10005, 0, "5 of task 2", nullptr);
        _DBWINERRORHANDLER(5, 9, 10003, 0, "owner 0", nullptr);
        _DBWINMESSAGEHANDLER(0x8001, 208, 0, 16, "high handle");
        win16::set_current_task(1);
        DriverContext* ctx = context_with(c.dbms_handle);
        if (c.registered) DBLIB_ADDPROCESS(ctx);

        DBLIB_REMOVEPROCESS(ctx);
        std::vector<int32_t> owners;
        for (const DblibMessage* m : queued()) owners.push_back(+m->owner);
        EXPECT_EQ(owners, c.owners_left);
        EXPECT_EQ(dblib_registered_processes(), 0);
    }
}

}  // namespace
