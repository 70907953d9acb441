// The commands that run, describe, bind or fetch a prepared statement, sent
// when the context holds none: each refuses with the driver's message and
// never hands the client a cursor that nothing was parsed on.
#include <cstring>
#include <functional>
#include <string>

#include "db/common/host_services.h"
#include "db/common/sql_records.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

using sim::column;
using sim::Kind;
using sim::Value;

const char kSelect[] = "SELECT ENAME FROM EMP";
const char kMissing[] = "SELECT * FROM NO_SUCH_TABLE";
const char kNotPrepared[] = "There is no prepared statement; prepare one first.";

class OraStatementStateTest : public OraServerTest {
protected:
    void SetUp() override {
        OraServerTest::SetUp();
        server_.add_rule(sim::query_rule(kSelect, {column("ENAME", Kind::Text, 10)}, {{Value::of_text("SMITH")}}));
        connect();
        values_ = host_list_create(ctx_->pool, 1);
        const int32_t number = 7934;
        add_bind_value(ctx_, values_, ":1", 20, &number, 4);
    }
    void TearDown() override {
        free_bind_values(ctx_, values_);
        drop_statement_cache();
        send(CMD_DISCONNECT);
        OraServerTest::TearDown();
    }
    void prepare(const char* sql) {
        qshost::set_text(ctx_, &ctx_->text, sql);
        ctx_->word_arg = 0;  // parsed at once
        send(CMD_PREPARE_SELECT);
    }
    HostList* values_ = nullptr;
};

// Each state leaves the context without a prepared statement; each command
// then answers 999 with the message, before any client call.
TEST_F(OraStatementStateTest, CommandsWithoutAPreparedStatementRefuseBeforeTheClient) {
    struct State {
        const char* what;
        std::function<void()> leave;
    };
    const State states[] = {
        {"nothing prepared yet", [] {}},
        {"the prepare failed",
         [this] {
             sim::Rule missing;
             missing.match.text = kMissing;
             missing.reply.parse_error = sim::Error{942, "ORA-00942: table or view does not exist"};
             server_.add_rule(missing);
             prepare(kMissing);
             ASSERT_EQ(+ctx_->return_code, 942);
         }},
        {"the host freed the cached statement",
         [this] {
             new_statement_cache();
             prepare(kSelect);
             ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
             ctx_->word_arg = 0;
             ctx_->first_arg = u32_from_ptr(ora_connection(ctx_)->cache_entry);
             send(CMD_FREE_CURSOR);
         }},
    };
    const uint16_t commands[] = {CMD_EXECUTE,           CMD_EXECUTE_SELECT, CMD_EXECUTE_SELECT_ASYNC,
                                 CMD_EXECUTE_BOUND,     CMD_DESCRIBE_RESULT, CMD_DESCRIBE_RESULT_2,
                                 CMD_GET_COLUMN_COUNT,  CMD_FETCH,          CMD_FETCH_NEXT,
                                 CMD_BIND_VALUES};
    for (const State& state : states) {
        SCOPED_TRACE(state.what);
        state.leave();
        for (const uint16_t command : commands) {
            SCOPED_TRACE(std::string(command_name(command)));
            server_.clear_journal();
            ctx_->word_arg = 0;
            ctx_->first_arg = command == CMD_BIND_VALUES ? u32_from_ptr(values_) : 0;
            send(command);
            EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
            EXPECT_EQ(+ctx_->sql_code, -1);
            EXPECT_STREQ(ctx_->message, kNotPrepared);
            EXPECT_TRUE(calls().empty()) << "nothing reaches the client";
        }
        drop_statement_cache();
    }
}

// The next prepare that goes through makes the statement runnable again.
TEST_F(OraStatementStateTest, APrepareAfterARefusalRunsAgain) {
    send(CMD_EXECUTE);
    ASSERT_STREQ(ctx_->message, kNotPrepared);
    prepare(kSelect);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    send(CMD_EXECUTE_SELECT);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(statements(), std::vector<std::string>{kSelect});
}

// A bind of a prepared statement with no value list says so; an empty list
// binds nothing and is no error.
TEST_F(OraStatementStateTest, BindValuesWithoutAListIsRefused) {
    prepare(kSelect);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    server_.clear_journal();
    ctx_->first_arg = 0;
    send(CMD_BIND_VALUES);
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_STREQ(ctx_->message, "The bind needs a list of values; nothing was bound.");
    HostList* empty = host_list_create(ctx_->pool, 1);
    ctx_->first_arg = u32_from_ptr(empty);
    send(CMD_BIND_VALUES);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    host_list_destroy(empty);
    EXPECT_TRUE(calls().empty());
}

}  // namespace
