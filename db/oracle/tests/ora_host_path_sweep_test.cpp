// Allocation failures swept over the host-variable path: a query read into
// the host's own variables (the array form, on the context's own logon).
#include <algorithm>
#include <cstring>

#include "db/oracle/tests/ora_allocation_sweep_support.h"

namespace {

class OraHostPathSweepTest : public OraAllocationSweepTest {
protected:
    void TearDown() override {
        ctx_->column_array = nullptr;
        ctx_->column_count = 0;
        drop_statement_cache();
        OraAllocationSweepTest::TearDown();
    }
    // Fresh variables for the query's two columns, as the host attaches them.
    void attach_variables() {
        std::memset(entries_, 0, sizeof entries_);
        std::memset(storage_, 0, sizeof storage_);
        for (size_t i = 0; i < 2; ++i) {
            entries_[i].value = storage_[i];
            entries_[i].indicator = &indicators_[i];
        }
        ctx_->column_array = entries_;
        ctx_->column_count = 2;
    }
    // The described lengths fit the storage: a text's 11 bytes, a decimal's 16.
    void size_variables() {
        for (HostColumnEntry& e : entries_) e.length = std::min<int32_t>(+e.length, sizeof storage_[0]);  // packed: by value
    }

    HostColumnEntry entries_[2]{};
    char storage_[2][64]{};
    int32_t indicators_[2]{};
};

// Each step runs the path from the prepare on, so that the n-th allocation
// falls into whichever of its commands makes it; every failed step answers
// an out-of-memory message and leaves nothing once the statement is
// cancelled (and the host's statement cache, when there is one, is freed),
// and the run that gets through delivers the first row.
TEST_F(OraHostPathSweepTest, CountDescribeBindAndFetchIntoHostVariables) {
    connect_quietly();
    for (const bool cached : {false, true}) {
        AllocationFailureCase c{cached ? "through the statement cache" : "without a statement cache",
                                [this, cached] {
                                    if (cached) new_statement_cache();
                                    set(&ctx_->text, kSelect);
                                    ctx_->word_arg = 1;
                                    send(CMD_PREPARE_SELECT);
                                    if (ctx_->return_code == 0) send(CMD_GET_COLUMN_COUNT);
                                    if (ctx_->return_code != 0) return;
                                    ASSERT_EQ(+ctx_->result, 2u);
                                    attach_variables();
                                    send(CMD_DESCRIBE_COLUMNS);
                                    if (ctx_->return_code != 0) return;
                                    size_variables();
                                    send(CMD_BIND_COLUMNS);
                                    if (ctx_->return_code == 0) send(CMD_EXECUTE_SELECT);
                                    if (ctx_->return_code == 0) send(CMD_FETCH_NEXT);
                                },
                                [this] {
                                    send(CMD_CANCEL);
                                    drop_statement_cache();
                                    ctx_->column_array = nullptr;
                                    qshost::release_host_objects(ctx_);
                                },
                                OutOfMemoryOutcome{STATUS_MESSAGE, "Not Enough memory",
                                                   "Not Enough memory for Fetch output Buffer."}};
        c.ran_through = [this](const DriverContext* ctx) {
            return ctx->return_code == 0 && std::strcmp(storage_[1], "SMITH") == 0;
        };
        run_until_memory_suffices(c);
    }
}

}  // namespace
