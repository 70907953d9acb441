// Both fetch paths decide per column at bind time what a row's value
// needs: fetching rows, block after block, allocates nothing, in the
// host's pool or the block's, and every value still arrives converted.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/tests/ora_host_vars_support.h"

namespace {

using sim::column;
using sim::Kind;
using sim::Value;

constexpr int kRows = 10;  // four blocks of Block=3
const char kQuery[] = "SELECT ID, NAME, SAL, HIRED, NOTE FROM EMP";

class OraFetchPlanTest : public OraHostVarTest {
protected:
    void add_rows() {
        std::vector<sim::Row> rows;
        // The years run from 1991 to 2000, which the host reads as 91 to 100. NOTE is NULL in odd
        // rows, so consecutive rows switch between a value and NULL.
        for (int i = 1; i <= kRows; ++i)
            rows.push_back({Value::of_int(i), Value::of_text("name" + std::to_string(i)), Value::of_decimal("12.50"),
                            Value::of_date({1990 + i, 1, 2, 3, 4, 5}), i % 2 ? Value::null() : Value::of_text("even")});
        server_.add_rule(sim::query_rule(kQuery,
                                         {column("ID", Kind::Number, 0, 4, 0), column("NAME", Kind::Text, 10),
                                          column("SAL", Kind::Number, 0, 7, 2), column("HIRED", Kind::Date),
                                          column("NOTE", Kind::Text, 8)},
                                         rows));
    }
    // Allocations so far in the host's pool and the fetch block's.
    int allocations(DriverContext* ctx) const {
        const OraFetchBlock* b = ora_connection(ctx)->fetch_block;
        // There is no block before the result is bound, so its pool counts as 0. Allocations are
        // counted rather than live blocks, so one that is freed again within the same row still
        // shows.
        return qshost::pool_stats(ctx->pool).allocations + (b ? qshost::pool_stats(b->pool).allocations : 0);
    }
};

TEST_F(OraFetchPlanTest, HostVariablesTakeRowsWithoutAllocating) {
    open(Form::Array, "Block=3");
    add_rows();
    run(kQuery);
    ASSERT_EQ(fetch(), 0) << host_->message;
    // The baseline is taken after the first row, which leaves out what preparing, executing and
    // the first block allocate. The loop then crosses into new blocks at rows 4, 7 and 10.
    const int before = allocations(host_);
    for (int i = 2; i <= kRows; ++i) {
        ASSERT_EQ(fetch(), 0) << i << ": " << host_->message;
        EXPECT_STREQ(text(1), ("name" + std::to_string(i)).c_str());
        HostDecimal sal;
        std::memcpy(&sal, text(2), sizeof sal);
        EXPECT_EQ(sal.scale, 2);
        // 12.50 arrives as the integer 1250 with scale 2.
        EXPECT_EQ(sal.magnitude[0], 1250u);
        HostDateTime hired;
        std::memcpy(&hired, text(3), sizeof hired);
        EXPECT_EQ(hired.year, 90 + i);
        EXPECT_EQ(indicators_[4], i % 2 ? -1 : 0);
        if (i % 2 == 0) {
            EXPECT_STREQ(text(4), "even");
        }
    }
    // Compared before the fetch that meets the end of the rows: that fetch may free the block, and
    // its pool would then drop out of the sum.
    EXPECT_EQ(allocations(host_), before) << "allocated while fetching rows";
    // Ten rows in blocks of three take 3 + 3 + 3 + 1, hence four calls.
    EXPECT_EQ(count_calls("ofen"), 4);
    EXPECT_EQ(fetch(), STATUS_NO_MORE_ROWS);
}

TEST_F(OraFetchPlanTest, ColumnListTakesRowsWithoutAllocating) {
    connect("Block=3");
    add_rows();
    qshost::set_text(ctx_, &ctx_->text, kQuery);
    ctx_->word_arg = 1;
    send_to(ctx_, CMD_PREPARE_SELECT);
    send_to(ctx_, CMD_DESCRIBE_RESULT);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    std::vector<std::vector<char>> buffers;
    // Sized in advance because the column entries keep the addresses of its elements; growing it
    // later would leave them dangling. 12345 is neither 0 nor -1, so a status that was not written
    // shows.
    std::vector<int32_t> statuses(5, 12345);
    size_t j = 0;
    for (void* item = host_list_first(ctx_->column_list); item; item = host_list_next(ctx_->column_list), ++j) {
        auto* e = static_cast<ColumnEntry*>(item);
        buffers.emplace_back(static_cast<size_t>(e->length) + 16, '\x7f');
        // The address stays valid when the outer vector grows, since moving an inner vector keeps
        // its storage.
        e->buffer = buffers.back().data();
        e->indicator = &statuses[j];
    }
    // The checks below index columns 1 to 4, so a short description must stop the test here.
    ASSERT_EQ(j, 5u);
    send_to(ctx_, CMD_BIND_RESULT);
    send_to(ctx_, CMD_EXECUTE_SELECT);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    send_to(ctx_, CMD_FETCH);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // As in the host-variable test, the first row is already out, so only rows 2 to 10 are
    // measured.
    const int before = allocations(ctx_);
    for (int i = 2; i <= kRows; ++i) {
        send_to(ctx_, CMD_FETCH);
        ASSERT_EQ(+ctx_->return_code, 0) << i << ": " << ctx_->message;
        EXPECT_STREQ(buffers[1].data(), ("name" + std::to_string(i)).c_str());
        HostDecimal sal;
        std::memcpy(&sal, buffers[2].data(), sizeof sal);
        EXPECT_EQ(sal.scale, 2);
        EXPECT_EQ(sal.magnitude[0], 1250u);
        HostDateTime hired;
        std::memcpy(&hired, buffers[3].data(), sizeof hired);
        EXPECT_EQ(hired.year, 90 + i);
        EXPECT_EQ(statuses[4], i % 2 ? -1 : 0);
        if (i % 2 == 0) {
            EXPECT_STREQ(buffers[4].data(), "even");
        }
    }
    EXPECT_EQ(allocations(ctx_), before) << "allocated while fetching rows";
    EXPECT_EQ(count_calls("ofen"), 4);
    // The eleventh fetch finds no row and answers the end status.
    send_to(ctx_, CMD_FETCH);
    EXPECT_EQ(+ctx_->return_code, STATUS_NO_MORE_ROWS);
    send_to(ctx_, CMD_CANCEL);
}

}  // namespace
