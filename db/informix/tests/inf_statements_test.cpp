// Statements through the embedded-SQL stand-in: what is prepared under
// which name, the declare and open of a query, the execute of the rest and
// its free, the -685 fallback, positioned updates, the SERIAL value and the
// rows affected, with the client's exact calls.
#include <string>
#include <vector>

#include "db/informix/inf_statements.h"
#include "db/informix/tests/inf_server_test.h"

namespace {

using inf_test::InfServerTest;

class InfStatementTest : public InfServerTest {
protected:
    void SetUp() override {
        InfServerTest::SetUp();
        version_row();
        open("stores");
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
    void TearDown() override {
        send(CMD_DISCONNECT);
        InfServerTest::TearDown();
    }

    // The command on this text, from a fresh journal position: the client's calls.
    std::vector<std::string> run(uint16_t command, const char* text = nullptr) {
        const size_t from = mark();
        if (text) set(&ctx_->text, text);
        send(command);
        return client_calls(from);
    }
    std::string name(const char* generated) const { return generated; }
};

TEST_F(InfStatementTest, QueryIsDeclaredAndOpenedUnderTheGeneratedNames) {
    server_.add_rule(sim::query_rule("SELECT a from t", {sim::column("a", sim::Kind::Integer, 4)}, {{sim::Value::of_int(1)}}));
    const std::string statement = conn().statement_name, cursor = conn().cursor_name;
    EXPECT_EQ(run(CMD_PREPARE, " \r\n\tSELECT a from t"),
              (std::vector<std::string>{"esql_prepare(" + statement + ", \" \r\n\tSELECT a from t\")"}));
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_TRUE(conn().flags & INF_RETURNS_ROWS);
    EXPECT_EQ(run(CMD_EXECUTE), (std::vector<std::string>{"esql_declare(" + cursor + ", " + statement + ")",
                                                          "esql_open(" + cursor + ")"}));
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_STREQ(conn().current_cursor, conn().cursor_name);
    EXPECT_STREQ(conn().current_statement, conn().statement_name);
    EXPECT_EQ(esql::inventory().open_cursors, 1);
    esql_close(cursor.c_str());
    esql_free(cursor.c_str());
    esql_free(statement.c_str());
}

}  // namespace
