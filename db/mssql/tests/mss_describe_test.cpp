// The column-list description against the simulated server: the walk of
// the server's column descriptions for identity, nullability and digits,
// the describe-only prepare, a result without columns and memory running
// out.
#include <string>
#include <vector>

#include "db/mssql/tests/mss_result_fixture.h"

namespace {

sim::Column flagged(sim::Column c, bool nullable, bool identity = false, bool expression = false) {
    c.nullable = nullable;
    c.identity = identity;
    c.expression = expression;
    return c;
}

// The server numbers its regular columns without the expressions; the
// driver asks with a running number that advances on a match and on a
// failure, and stays when the names differ.
TEST_F(MssResultTest, DescriptionWalksTheServersColumns) {
    struct Expected {
        const char* name;
        uint16_t is_expression, is_identity, nullable, host_type, type_id;
        int32_t length;
        uint16_t precision, scale;
    };
    sim::ResultSet result;
    result.columns = {
        flagged(typed("id", 56), false, true),
        flagged(typed("sum(qty)", 106, 17, 12, 2), true, false, true),
        flagged(typed("price", 106, 17, 12, 2), true),
        flagged(typed("total", 108, 17, 9, 3), true, false, true),  // plain name, yet no regular column
        flagged(typed("Name", 39, 30), false),
        flagged(typed("order date", 61), true, false, true),
        flagged(typed("TIMESTAMP", 45, 8), false),
        flagged(typed("memo", 35, 32764), true),
        flagged(typed("c_identity", 56), false, false, true),  // past the regular columns
        flagged(typed("flag", 50, 1), false, false, true),
    };
    const Expected expected[] = {
        {"id", 0, 1, 21, 5, 3, 4, 10, 0},
        {"sum(qty)", 1, 0, 0, 4, 18, 44, 0, 0},
        {"price", 0, 0, 20, 4, 18, 44, 12, 2},
        {"total", 0, 0, 0, 4, 19, 44, 0, 0},
        {"Name", 0, 0, 21, 1, 1, 31, 0, 0},
        {"order date", 1, 0, 0, 9, 13, 20, 0, 0},
        {"TIMESTAMP", 0, 0, 21, 18, 14, 8, 0, 0},
        {"memo", 0, 0, 20, 14, 7, 32767, 0, 0},
        {"c_identity", 0, 1, 0, 5, 3, 4, 10, 0},
        {"flag", 0, 0, 0, 16, 11, 1, 0, 0},
    };
    const char sql[] = "select id, sum(qty), price, total, Name, [order date], TIMESTAMP, memo, c_identity, flag";
    server_.add_rule(result_rule(sql, {result}));
    run(sql);
    describe();
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    const std::vector<ColumnEntry*> entries = columns();
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        const ColumnEntry& e = *entries[i];
        const Expected& x = expected[i];
        SCOPED_TRACE(x.name);
        EXPECT_STREQ(e.name, x.name);
        EXPECT_EQ(+e.is_expression, x.is_expression);
        EXPECT_EQ(+e.is_identity, x.is_identity);
        EXPECT_EQ(+e.nullable, x.nullable);
        EXPECT_EQ(+e.host_type, x.host_type);
        EXPECT_EQ(+e.type_id, x.type_id);
        EXPECT_EQ(+e.length, x.length);
        EXPECT_EQ(+e.precision, x.precision);
        EXPECT_EQ(+e.scale, x.scale);
        EXPECT_EQ(+e.display_words[0], 4);
        EXPECT_EQ(+e.display_words[1], 6);
    }
    const std::vector<std::string> asked = call_details("dbapi_column_info");
    const std::string dbproc = std::to_string(mss_dbproc(ctx_));
    const std::vector<std::string> numbers = {"1", "2", "3", "3", "4", "5", "6", "7"};
    ASSERT_EQ(asked.size(), numbers.size());
    for (size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(asked[i], dbproc + ", 1, " + numbers[i]) << "ask " << i + 1;
    EXPECT_EQ(std::string(ctx_->message), "") << "the failed ask's message is removed unreported";
    // Asking past the regular columns is the walk's way to its FAIL branch.
    EXPECT_EQ(server_.violations(), (std::vector<std::string>{"dbapi_column_info: no regular column 6",
                                                              "dbapi_column_info: no regular column 7"}));
    server_.forget_violations();
}

// The describe-only prepare (word_arg 0) ends with the cancel, which turns
// FMTONLY off; a statement that ran describes without it.  A result
// without columns lists nothing.
TEST_F(MssResultTest, DescribeOnlyPrepareCancels) {
    struct Case {
        const char* what;
        uint16_t mode;
        bool fmtonly_left_on;
        bool with_columns;
        std::vector<std::string> statements;  // after the statement's own
        int cancels;
    };
    const Case cases[] = {
        {"describe only", 0, true, true, {"set FMTONLY OFF"}, 1},
        {"describe only, FMTONLY no longer on", 0, false, true, {}, 1},
        {"after the statement ran", 1, false, true, {}, 0},
        {"a result without columns", 1, false, false, {}, 0},
    };
    for (const char* sql : {"set FMTONLY ON", "set FMTONLY OFF"}) {
        sim::Rule r = mss_test::rule(sql);
        r.optional = true;
        server_.add_rule(r);
    }
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string sql = "select id from t" + std::to_string(++n);
        sim::ResultSet result;
        if (c.with_columns) result.columns = {typed("id", 56)};
        server_.add_rule(result_rule(sql, {result}));
        const size_t mark = statements().size();
        run(sql, c.mode);
        std::vector<std::string> sent = c.mode == 0 ? std::vector<std::string>{"set FMTONLY ON", sql}
                                                    : std::vector<std::string>{sql};
        if (!c.fmtonly_left_on) conn().flags &= static_cast<uint8_t>(~MSS_FMTONLY_ON);
        const int cancels = count_calls("dbcancel");
        describe(c.mode);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(columns().size(), c.with_columns ? 1u : 0u);
        sent.insert(sent.end(), c.statements.begin(), c.statements.end());
        EXPECT_EQ(statements_since(mark), sent);
        EXPECT_EQ(count_calls("dbcancel") - cancels, c.cancels);
        EXPECT_EQ(conn().flags & MSS_FMTONLY_ON, 0);
        dbcancel(mss_dbproc(ctx_));
    }
}

// Memory running out at any of the description's blocks answers the
// driver's text; what it listed is the host's and goes with the statement.
TEST_F(MssResultTest, DescriptionWithoutMemory) {
    sim::ResultSet result;
    result.columns = {typed("id", 56), typed("name", 39, 20)};
    server_.add_rule(result_rule("select id, name from t", {result}));
    run("select id, name from t");
    AllocationFailureCase c;
    c.what = "describe";
    c.send = [this] { describe(); };
    c.give_back = [this] { host_reset_statement(ctx_); };
    c.ran_through = [](const DriverContext* ctx) { return ctx->return_code == 0 && ctx->column_list; };
    run_until_memory_suffices(c);
    dbcancel(mss_dbproc(ctx_));
}

}  // namespace
