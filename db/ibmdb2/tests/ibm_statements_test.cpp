// The host's statements through the pcdrdll stand-in: the requests of one
// statement on its section of package 4 as exact client calls, the cursor
// slots running out and being reused, the positioned UPDATE and DELETE of a
// shared connection, the statement text as it reaches the server, and the
// refusals that send nothing.
#include <cstring>
#include <string>
#include <vector>

#include "db/ibmdb2/ibm_statements.h"
#include "db/ibmdb2/tests/ibm_server_test.h"

namespace {

using ibm_test::IbmServerTest;

using Calls = std::vector<std::string>;

const std::string kStart = "9 start QSIBM4 \"QSq4Tk0D\" -> 0";
const std::string kEnd = "8 stop -> 0";

const char kQuery[] = "SELECT NAME FROM QS.PEOPLE";

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

Calls prepare(int section, const std::string& text, const std::string& outcome = "00000 -> 0") {
    return {kStart, "6 set_text " + quoted(text) + " -> 0",
            "4 prepare QSIBM4 s" + std::to_string(section) + ", text " + quoted(text) + " -> " + outcome, kEnd};
}

Calls call(const std::string& call_type, int section, const std::string& outcome = "00000 -> 0") {
    return {kStart, "4 " + call_type + " QSIBM4 s" + std::to_string(section) + " -> " + outcome, kEnd};
}

Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class IbmStatementsTest : public IbmServerTest {
protected:
    void SetUp() override {
        IbmServerTest::SetUp();
        connect(ctx_);
    }
    void TearDown() override {
        for (DriverContext* other : others_) {
            send_to(other, CMD_DISCONNECT);
            qshost::free_context(other);
        }
        send(CMD_DISCONNECT);
        IbmServerTest::TearDown();
    }

    void connect(DriverContext* ctx) {
        login(nullptr, ctx);
        fields("DB2TWO", "bob", "secret", ctx);
        send_to(ctx, CMD_OPEN_DATABASE);
        ASSERT_EQ(+ctx->return_code, 0);
    }
    // Another context of the host on the same database connection.
    DriverContext* other_context() {
        DriverContext* other = qshost::new_context(QS_IBM_ROUT);
        others_.push_back(other);
        connect(other);
        return other;
    }
    // A second transaction object sharing the connection of ctx_.
    DriverContext* sharing_context() {
        DriverContext* sharer = qshost::new_context(QS_IBM_ROUT);
        others_.push_back(sharer);
        sharer->first_arg = u32_from_ptr(ctx_);
        send_to(sharer, CMD_SHARE_CONNECTION);
        send_to(sharer, CMD_OPEN_DATABASE);
        return sharer;
    }

    void query_rule(const char* text, int rows = 2) {
        sim::Rule rule;
        rule.match.text = text;
        sim::ResultSet result;
        result.columns.push_back({"NAME", sim::Kind::Text, 20});
        for (int i = 0; i < rows; ++i) result.rows.push_back({sim::Value::of_text("row" + std::to_string(i))});
        rule.reply.results.push_back(result);
        server_.add_rule(rule);
    }
    void statement_rule(const char* text, int64_t rows_affected) {
        sim::Rule rule;
        rule.match.text = text;
        rule.reply.rows_affected = rows_affected;
        server_.add_rule(rule);
    }

    void run(DriverContext* ctx, uint16_t command, const char* text = nullptr) {
        if (text) set_to(ctx, &ctx->text, text);
        send_to(ctx, command);
    }

    std::vector<DriverContext*> others_;
};

TEST_F(IbmStatementsTest, AQueryIsPreparedAndOpenedInItsNormalSlot) {
    query_rule(kQuery);
    const size_t from = mark();
    run(ctx_, CMD_PREPARE_SELECT, kQuery);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_TRUE(conn().flags & IBM_RETURNS_ROWS);
    send(CMD_EXECUTE_SELECT);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(client_calls(from), prepare(7, kQuery) + call("open", 7));
    EXPECT_EQ(ibm_context_slot(ctx_, IbmSlotTable::normal), 0);
    EXPECT_EQ(ibm_slot_section(IbmSlotTable::normal, 0), 7);
    // The fetch path closes the cursor; here the test does.
    ibm_request_call(IBM_STATEMENTS_PACKAGE, CAE_CALL_CLOSE, 7);
}

}  // namespace
