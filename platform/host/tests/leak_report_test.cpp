// The end of a host's run: contexts disconnected, the host's objects given
// back, and what a driver left behind named.  Also how the host's own
// objects fail when memory runs out during a driver call.
#include <cctype>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/tests/host_test_support.h"
#include "platform/win16/win16_control.h"

namespace {

// Tells blocks a driver lost from those the host still owns or can reach, and checks how they are
// worded in the report. Whether a block is the driver's depends on a DriverCall object being alive
// when it is made, so the tests open and close such scopes with care. The same scope decides
// whether the host's own objects can run out of memory: the parameterised test fails each
// allocation in turn inside one, and the last test shows that outside it they succeed. This vector
// records the order of disconnects for the closing test and is cleared in SetUp.
std::vector<DriverContext*> disconnected;

// A driver that answers CMD_DISCONNECT by dropping its record.
int16_t disconnecting_driver(DriverContext* ctx) {
    if (ctx->command == 4) {
        disconnected.push_back(ctx);
        ctx->connection = nullptr;
    }
    return 0;
}

class LeakReportTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        disconnected.clear();
    }
    // A block made as a driver makes one: during a driver call.
    void* driver_block(uint32_t size) {
        // Lives until the return value has been computed, so the allocation falls inside the call
        // and the block counts as the driver's.
        qshost::DriverCall call;
        return host_mem_alloc(pool_, size, 0);
    }
    // held lists 32-bit addresses the host still has in hand, such as a command's result; blocks
    // reachable from them are not reported. Other pools are filtered out.
    std::vector<const void*> reported(const std::vector<uint32_t>& held = {}) const {
        std::vector<const void*> blocks;
        for (const qshost::LiveBlock& b : qshost::live_blocks(held))
            if (b.pool == pool_) blocks.push_back(b.block);
        return blocks;
    }
};

TEST_F(LeakReportTest, OnlyDriverBlocksThatNothingTheHostHoldsReachesAreReported) {
    void* own = host_mem_alloc(pool_, 8, 0);  // the host's, between commands
    void* lost = driver_block(6);
    void* handed = driver_block(12);
    void* inside_handed = driver_block(5);
    void* inside_own = driver_block(7);
    // The search has to look at every byte offset. Stepping by whole pointers would miss the
    // address at +3 and report inside_handed as lost.
    put<void*>(static_cast<char*>(handed) + 3, 0, inside_handed);  // at an odd offset, as packed records hold it
    put<void*>(own, 4, inside_own);
    EXPECT_EQ(reported({u32_from_ptr(handed)}), std::vector<const void*>{lost});
    // Now lost, handed and inside_handed are reported. inside_own is still reached through own,
    // which the host made itself.
    EXPECT_EQ(reported().size(), 3u) << "without the result, what it reaches is lost too";
    for (void* p : {own, lost, handed, inside_handed, inside_own}) host_mem_free(pool_, p);
    EXPECT_TRUE(reported().empty());
}

TEST_F(LeakReportTest, KeyTableItemsAreReachedFromTheirTable) {
    void* item = driver_block(4);
    // Copies the terminator too, because the item's own bytes serve as its key.
    std::memcpy(item, "key", 4);
    KeyTable* table;
    {
        // The table is made inside the call as well, so it counts as the driver's and is itself
        // lost unless the host holds it.
        qshost::DriverCall call;
        table = host_keytable_create(0, [](void* i) { return u32_from_ptr(i); }, 0, 0, pool_, 0);
        host_keytable_insert(table, item);
    }
    EXPECT_TRUE(reported({u32_from_ptr(table)}).empty());
    // With nothing held, both the table and its item are reported.
    EXPECT_EQ(reported().size(), 2u);
    host_keytable_destroy(table);
    host_mem_free(pool_, item);
}

TEST_F(LeakReportTest, ClosingDisconnectsNewestFirstAndGivesBackTheHostsObjects) {
    DriverContext* lender = qshost::new_context(disconnecting_driver);
    DriverContext* borrower = qshost::new_context(disconnecting_driver);
    DriverContext* idle = qshost::new_context(disconnecting_driver);
    // A context with a connection is taken as connected; the address itself does not matter. idle
    // keeps null and so must not receive a disconnect.
    lender->connection = lender;
    borrower->connection = borrower;
    for (DriverContext* c : {lender, borrower, idle}) qshost::set_text(c, &c->log_id, "scott");
    SyntaxBuffer* stream = host_syntax_begin(lender, 1);
    std::strcpy(stream->cursor, "DROP TABLE T");
    // The length of the statement is told by the cursor, so it must be moved past the 12
    // characters written before the stream is ended.
    stream->cursor += 12;
    host_syntax_end(lender, stream);
    host_syntax_free(lender, stream);

    qshost::close_application();
    // borrower was created after lender and therefore goes first.
    EXPECT_EQ(disconnected, (std::vector<DriverContext*>{borrower, lender}));
    EXPECT_EQ(+lender->syntax_list, nullptr);
    for (DriverContext* c : {lender, borrower, idle}) {
        EXPECT_EQ(+c->log_id, nullptr);
        EXPECT_EQ(qshost::pool_stats(c->pool).live_blocks, 0);
        // Closing empties the contexts but leaves the records themselves, which is why they can be
        // inspected above and must be freed here.
        qshost::free_context(c);
    }
}

TEST_F(LeakReportTest, TheLineNamesEachBlockAndItsPlace) {
    void* lost = driver_block(6);
    HostPool* driver_pool = host_pool_create(0);
    void* kept;
    {
        // Only the block is made during the call; the pool was created before it.
        qshost::DriverCall call;
        kept = host_mem_alloc(driver_pool, 3, 0);
    }
    // Written by hand, so the handle in the expected line is known: 7 is printed as 0x0007. It is
    // also included in the total of 3.
    const std::vector<win16::GlobalBlockInfo> global = {{7, 100, 1}};
    const std::string line = qshost::describe_leaks(qshost::live_blocks(), global,
                                                    [](const DriverContext*) { return std::string("main"); });
    char expected[256];
    // Built at run time because the addresses differ from run to run.
    std::snprintf(expected, sizeof expected,
                  "3 blocks left: 6 bytes at %p in the pool of context main; 3 bytes at %p in a driver pool %p; "
                  "global block 0x0007 of 100 bytes",
                  lost, kept, static_cast<void*>(driver_pool));
    EXPECT_EQ(line, expected);
    EXPECT_EQ(qshost::describe_leaks({}, {}), "");
    host_mem_free(pool_, lost);
    host_pool_destroy(driver_pool);
}

TEST_F(LeakReportTest, GlobalBlocksAreListedByHandle) {
    const HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, 48);
    bool listed = false;
    // The block was never locked, so its lock count must be 0.
    for (const win16::GlobalBlockInfo& g : win16::global_blocks())
        listed = listed || (g.handle == handle && g.size == 48 && g.locks == 0);
    EXPECT_TRUE(listed);
    GlobalFree(handle);
    for (const win16::GlobalBlockInfo& g : win16::global_blocks()) EXPECT_NE(g.handle, handle);
}

// The host's own objects, each asked for by a driver with the first,
// second, ... allocation failing: every failed step answers what a host
// out of memory answers and leaves nothing; the last one gets through.
struct HostObjectCase {
    const char* what;
    // Runs the service; answers whether it got through.
    std::function<bool(DriverContext*)> run;
    // Gives back what a run that got through made.
    std::function<void(DriverContext*)> give_back;
    // The test relies on this being exact: a service that makes more or fewer allocations fails
    // it, so it must change with the service.
    int steps;  // allocations it makes
};

class HostObjectFailureTest : public HostTest, public ::testing::WithParamInterface<HostObjectCase> {};

TEST_P(HostObjectFailureTest, FailsAsAHostOutOfMemoryAndLeavesNothing) {
    const HostObjectCase& c = GetParam();
    const int before = live();
    // Each turn lets the nth allocation fail. With steps = 1 the first turn must fail and the
    // second must get through, as its planned failure is never reached.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        // Ends the loop if the service keeps failing after all its allocations were allowed.
        ASSERT_LE(n, c.steps + 1);
        qshost::fail_allocation(n);
        bool through;
        {
            // Needed for the failure to take effect, since the host's own objects do not fail
            // between commands.
            qshost::DriverCall call;
            through = c.run(ctx_);
        }
        // Drops a failure that was not reached, so it cannot hit the clean-up or a later
        // allocation.
        qshost::fail_allocation(0);
        if (through) {
            EXPECT_EQ(n, c.steps + 1);
            c.give_back(ctx_);
            EXPECT_EQ(live(), before);
            return;
        }
        EXPECT_EQ(live(), before);
    }
}

const HostObjectCase kHostObjectCases[] = {
    {"list",
     [](DriverContext* ctx) {
         HostList* list = host_list_create(ctx->pool, 0);
         // The result field carries the object from run to give_back, which share nothing but the
         // context.
         ctx->result = u32_from_ptr(list);
         return list != nullptr;
     },
     [](DriverContext* ctx) { host_list_destroy(ptr_from_u32<HostList>(ctx->result)); }, 1},
    {"nodes",
     [](DriverContext* ctx) {
         HostList* list = host_list_create(ctx->pool, 0);
         if (!list) return false;
         static char a, b;
         host_list_append(list, &a);
         // If the append failed, count is 0 and this sets no cursor, so the insert goes to the
         // end. The list then holds one item, and the count of 2 below detects the loss.
         host_list_set_position(list, list->count);
         host_list_insert(list, &b);
         const bool both = host_list_count(list) == 2;
         // The list itself was made, so a run that fails on a node must free it to leave nothing
         // behind.
         if (!both) host_list_destroy(list);
         ctx->result = u32_from_ptr(list);
         return both;
     },
     [](DriverContext* ctx) { host_list_destroy(ptr_from_u32<HostList>(ctx->result)); }, 3},
    {"DBParm entries",
     [](DriverContext* ctx) {
         qshost::set_text(ctx, &ctx->dbparm, "a=1,b='x'");
         host_dbparm_parse(ctx);
         // Removes the text on both outcomes, so that only the parsed entries can change the count
         // of live blocks. The text is not among the counted steps.
         qshost::set_text(ctx, &ctx->dbparm, nullptr);
         return ctx->result != 0;
     },
     [](DriverContext* ctx) {
         ctx->first_arg = ctx->result;
         host_dbparm_free(ctx);
     },
     // list, then per item: entry, keyword, (value), node
     1 + 3 + 4},
    {"syntax stream",
     [](DriverContext* ctx) {
         SyntaxBuffer* stream = host_syntax_begin(ctx, 1);
         if (!stream) return false;
         std::strcpy(stream->cursor, "DROP TABLE T");
         stream->cursor += 12;
         host_syntax_end(ctx, stream);
         host_syntax_free(ctx, stream);
         // Ending a stream reports no failure here, so the run looks for the statement in the
         // context's list.
         const bool handed = ctx->syntax_list && ctx->syntax_list->count == 1;
         if (!handed) qshost::release_host_objects(ctx);  // a list made before the statement was lost
         return handed;
     },
     [](DriverContext* ctx) { qshost::release_host_objects(ctx); },
     // text and buffer, then the list, the item, the copy and the node
     2 + 4},
};

INSTANTIATE_TEST_SUITE_P(HostObjects, HostObjectFailureTest, ::testing::ValuesIn(kHostObjectCases),
                         [](const ::testing::TestParamInfo<HostObjectCase>& info) {
                             // gtest allows no blanks in a test name, so only letters and digits
                             // are kept: "DBParm entries" becomes "DBParmentries".
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST_F(HostTest, BetweenCommandsTheHostsOwnObjectsNeverFail) {
    qshost::fail_allocation(1);
    // No DriverCall is open, so the list is made although the next allocation is set to fail.
    HostList* list = host_list_create(pool_, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(host_mem_alloc(pool_, 4, 0), nullptr) << "the planned failure is still there for the next block";
    host_list_destroy(list);
}

}  // namespace
