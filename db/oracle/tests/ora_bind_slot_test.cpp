// The bind slots of a cached statement: a new slot gets the buffer the type
// table gives, and later executions reuse it until a value outgrows it.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/host_services.h"
#include "db/common/sql_records.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

const char kInsert[] = "INSERT INTO T VALUES (:1)";

class OraBindSlotTest : public OraServerTest {
protected:
    void SetUp() override {
        OraServerTest::SetUp();
        connect();
        add_statement(kInsert, 1);
    }
    void TearDown() override {
        drop_statement_cache();
        send_to(ctx_, CMD_DISCONNECT);
        OraServerTest::TearDown();
    }
    // One execution of the cached INSERT with a text of that host type and
    // declared length, its value block from the pool as the host's is.
    void execute(const std::string& text, uint16_t host_type, int32_t declared) {
        HostList* values = host_list_create(ctx_->pool, 1);
        add_bind_value(ctx_, values, ":1", host_type, text.c_str(), static_cast<int32_t>(text.size()), declared);
        qshost::set_text(ctx_, &ctx_->text, kInsert);
        ctx_->first_arg = u32_from_ptr(values);
        send_to(ctx_, CMD_PREPARE_AND_BIND);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        send_to(ctx_, CMD_EXECUTE_BOUND);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
    // Every client call since the journal was cleared with its arguments;
    // an execution with its bound texts whole, oopen without the cursor's
    // number, which differs from case to case.
    std::vector<std::string> client_calls() const {
        std::vector<std::string> out;
        for (const sim::JournalEntry& e : server_.journal()) {
            if (e.kind != sim::JournalEntry::Kind::Call) continue;
            std::string line = e.name;
            if (e.name == "oexec")
                for (const sim::Input& input : e.inputs) line += " " + input.name + "='" + input.value.text + "'";
            else if (e.name != "oopen")
                line += " " + e.detail;
            out.push_back(line);
        }
        return out;
    }
};

// Executions of one cached statement, each value longer than the one
// before: a single parse, and a second obndrv only for the value that no
// longer fits the buffer the first bind made.
TEST_F(OraBindSlotTest, LongerValuesReuseTheSlotUntilTheyOutgrowIt) {
    const std::string wide(300, 'w');
    struct Case {
        const char* what;
        uint16_t host_type;
        int32_t declared;
        std::vector<std::string> values;
        std::vector<std::string> calls;  // after the oopen and the oparse
    };
    const Case cases[] = {
        {"text, declared 30: a 256-byte CHARZ buffer from the first bind", 2, 30, {"short", "a longer second value"},
         {"obndrv :1 type=97 size=256", "oexec :1='short'", "oexec :1='a longer second value'"}},
        {"host type 1, declared 255: the same", 1, 255, {"", std::string(255, 'v')},
         {"obndrv :1 type=97 size=256", "oexec :1=''", "oexec :1='" + std::string(255, 'v') + "'"}},
        {"a value beyond the table's buffer grows it once", 2, 255, {"short", wide, "shorter again"},
         {"obndrv :1 type=97 size=256", "oexec :1='short'", "obndrv :1 type=5 size=301", "oexec :1='" + wide + "'",
          "oexec :1='shorter again'"}},
        {"no declared length: a text of length + 1, grown as values get longer", 2, 0,
         {"short", "a longer second value", "short"},
         {"obndrv :1 type=5 size=6", "oexec :1='short'", "obndrv :1 type=5 size=22",
          "oexec :1='a longer second value'", "oexec :1='short'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        new_statement_cache();
        server_.clear_journal();
        for (const std::string& value : c.values) execute(value, c.host_type, c.declared);
        std::vector<std::string> expected = {"oopen", "oparse deferred=1 language=1"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(client_calls(), expected);
        EXPECT_EQ(ora_connection(ctx_)->bind_values, nullptr) << "the host's list went back after the execute";
    }
}

}  // namespace
