// The join texts through the dispatch entry: the outer-join condition by
// which operand the join keeps whole, and the question a statement with the
// word outer gets in the SQL buffer.
#include <cstring>
#include <string>

#include "db/common/sql_records.h"
#include "db/informix/inf_joins.h"
#include "db/informix/tests/inf_test.h"

namespace {

using inf_test::InfTest;

class InfJoins : public InfTest {
protected:
    // CMD_FORMAT_OUTER_JOIN into a buffer written over beforehand: what it holds.
    std::string format(const char* left, const char* op, const char* right, const char* outer_column) {
        char output[64];
        std::memset(output, 'x', sizeof output);
        output[sizeof output - 1] = '\0';
        OuterJoinRequest request{};
        request.left = left;
        request.right = right;
        request.operator_text = op;
        request.outer_column = outer_column;
        request.output = output;
        ctx_->text = reinterpret_cast<char*>(&request);
        send(CMD_FORMAT_OUTER_JOIN);
        ctx_->text = nullptr;
        EXPECT_EQ(+ctx_->return_code, 0);
        return output;
    }
    // CMD_CHECK_OUTER_JOIN of the statement.
    void check(const char* statement) {
        ctx_->first_arg = u32_from_ptr(statement);
        send(CMD_CHECK_OUTER_JOIN);
        ctx_->first_arg = 0;
    }
};

TEST_F(InfJoins, TheConditionByWhichOperandIsKeptWhole) {
    login();
    const struct {
        const char *left, *op, *right, *outer_column, *expected;
    } cases[] = {
        {"t1.a", "=", "t2.a", "t1.a", "t1.a  = t2.a"},
        {"t1.a", "=", "t2.a", "t2.a", "t1.a = t2.a "},
        {"t1.a", "=", "t2.a", "T1.A", "t1.a = t2.a "},  // compared byte for byte
        {"t1.a", ">=", "t2.b", "t1.a", "t1.a  >= t2.b"},
        {"t1.a", "<>", "t2.b", nullptr, "t1.a <> t2.b "},
        {nullptr, "=", "t2.a", nullptr, "  = t2.a"},  // NULL is the empty text on both sides
        {"t1.a", nullptr, nullptr, "t1.a", "t1.a   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left ? c.left : "NULL") + " " + (c.outer_column ? c.outer_column : "NULL"));
        EXPECT_EQ(format(c.left, c.op, c.right, c.outer_column), c.expected);
    }
}

TEST_F(InfJoins, NoRequestOrNoBufferWritesNothing) {
    ctx_->text = nullptr;
    send(CMD_FORMAT_OUTER_JOIN);
    EXPECT_EQ(+ctx_->return_code, 0);
    OuterJoinRequest request{};
    request.left = "t1.a";
    request.outer_column = "t1.a";
    ctx_->text = reinterpret_cast<char*>(&request);
    send(CMD_FORMAT_OUTER_JOIN);
    ctx_->text = nullptr;
    EXPECT_EQ(+ctx_->return_code, 0);
}

// Only " outer " or " OUTER ", a blank on each side, asks; the answer is
// the connection's SQL buffer, emptied when it does not.
TEST_F(InfJoins, TheWordOuterWithABlankOnEachSideAsks) {
    login();
    const std::string question = load(INF_STR_OUTER_JOIN_QUESTION);
    ASSERT_EQ(question,
              "Cannot convert Outer Join syntax\nOuter Join will be converted to Inner Join\nDo you still want to convert?");
    const struct {
        const char* statement;
        bool asks;
    } cases[] = {
        {"select * from a, outer b where a.k = b.k", true},
        {"SELECT * FROM A, OUTER B WHERE A.K = B.K", true},
        {"select * from a, Outer b", false},
        {"outer b", false},
        {"select * from a ,outer", false},
        {"select * from a,\touter\tb", false},
        {"select a from t", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement ? c.statement : "NULL");
        std::strcpy(conn().sql_buffer, "left from before");
        check(c.statement);
        EXPECT_EQ(+ctx_->result, u32_from_ptr(conn().sql_buffer));
        EXPECT_EQ(+ctx_->return_code, c.asks ? 1 : 0);
        EXPECT_EQ(+ctx_->sql_code, c.asks ? 100 : 0);
        EXPECT_EQ(std::string(conn().sql_buffer), c.asks ? question : "");
    }
}

TEST_F(InfJoins, WithoutALoginThereIsNoBufferToAnswerIn) {
    check("select * from a, outer b");
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(std::string(ctx_->message), load(INF_STR_NOT_LOGGED_IN));
}

}  // namespace
