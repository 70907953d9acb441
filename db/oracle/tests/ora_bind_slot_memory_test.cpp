// A cached statement's bind slots when memory runs out while they are
// made: the bind fails with the out-of-memory message, gives back what it
// made, and the next bind makes every slot afresh.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/host_services.h"
#include "db/common/sql_records.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

const char kInsert[] = "INSERT INTO EMP (EMPNO, ENAME) VALUES (:1, :2)";

class OraBindSlotMemoryTest : public OraServerTest {
protected:
    void SetUp() override {
        OraServerTest::SetUp();
        connect();
        add_statement(kInsert, 1);
    }
    void TearDown() override {
        drop_statement_cache();
        for (HostList* list : lists_) free_bind_values(ctx_, list);
        send(CMD_DISCONNECT);
        OraServerTest::TearDown();
    }
    // The host's value list, made before any allocation is set to fail.
    HostList* values(int32_t number, const char* name) {
        HostList* list = host_list_create(ctx_->pool, 1);
        add_bind_value(ctx_, list, ":1", 20, &number, 4);
        add_bind_value(ctx_, list, ":2", 2, name, static_cast<int32_t>(std::strlen(name)), 10);
        lists_.push_back(list);
        return list;
    }
    void prepare() {
        qshost::set_text(ctx_, &ctx_->text, kInsert);
        send(CMD_PREPARE_BIND);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        ASSERT_NE(ora_connection(ctx_)->cache_entry, nullptr);
    }
    void bind(HostList* list) {
        ctx_->first_arg = u32_from_ptr(list);
        send(CMD_BIND_VALUES);
    }
    // The values of each execution, as the server received them.
    std::vector<std::string> executed() const {
        std::vector<std::string> out;
        for (const std::vector<sim::Input>& inputs : server_.executions()) {
            std::string line;
            for (const sim::Input& input : inputs) {
                const sim::Value& v = input.value;
                line += input.name + "=" + (v.type == sim::Value::Type::Int ? std::to_string(v.integer) : v.text) + " ";
            }
            out.push_back(line);
        }
        return out;
    }

    std::vector<HostList*> lists_;
};

// The slots are made as the slot list, then per value its slot and its
// node in the list: the node of the first and of the second slot fail.
TEST_F(OraBindSlotMemoryTest, ASlotItsListCannotTakeFailsTheBindAndTheNextBindMakesThemAll) {
    for (const int node : {3, 5}) {
        SCOPED_TRACE("allocation " + std::to_string(node) + " failing");
        new_statement_cache();
        prepare();
        HostList* first = values(7934, "MILLER");
        HostList* second = values(7935, "FORD");
        const int blocks = live_blocks(ctx_);
        server_.clear_journal();
        qshost::fail_allocation(node);
        bind(first);
        qshost::fail_allocation(0);
        EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
        EXPECT_STREQ(ctx_->message, "Not Enough memory");
        EXPECT_EQ(ora_connection(ctx_)->cache_entry->bind_slots, nullptr) << "no slot list short of a slot";
        EXPECT_EQ(live_blocks(ctx_), blocks) << "the slots made are given back";
        EXPECT_TRUE(calls().empty()) << "nothing was bound";

        bind(second);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        send(CMD_EXECUTE);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(count_calls("obndrv"), 2);
        EXPECT_EQ(executed(), std::vector<std::string>{":1=7935 :2=FORD "});
        send(CMD_COMMIT);
    }
}

}  // namespace
