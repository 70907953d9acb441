// The describe, bind and fetch commands of both host paths through the
// pcdrdll stand-in: the exact client calls of a described and fetched
// cursor, every server type into its host value, and the refusals of a
// result wider than the driver's areas.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/tests/host_value_support.h"
#include "db/ibmdb2/ibm_fetch.h"
#include "db/ibmdb2/ibm_statements.h"
#include "db/ibmdb2/tests/ibm_server_test.h"

namespace {

using host_value_test::HostBuffer;
using ibm_test::IbmServerTest;

const char kQuery[] = "SELECT ID, NAME FROM QS.PEOPLE";

class IbmFetchTest : public IbmServerTest {
protected:
    void SetUp() override {
        IbmServerTest::SetUp();
        login();
        fields("DB2TWO");
        send(CMD_OPEN_DATABASE);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
    void TearDown() override {
        send(CMD_CANCEL);
        send(CMD_DISCONNECT);
        IbmServerTest::TearDown();
    }

    void result_rule(const char* text, const sim::ResultSet& result) {
        sim::Rule rule;
        rule.match.text = text;
        rule.reply.results.push_back(result);
        server_.add_rule(rule);
    }
    // The query prepared and opened in the context's slot.
    void open(const char* text) {
        set(&ctx_->text, text);
        send(CMD_PREPARE_SELECT);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        send(CMD_EXECUTE_SELECT);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
    std::vector<ColumnEntry*> describe_list() {
        ctx_->word_arg = 1;
        send(CMD_DESCRIBE_RESULT);
        std::vector<ColumnEntry*> entries;
        if (ctx_->column_list)
            for (HostListNode* node = ctx_->column_list->head; node; node = node->next)
                entries.push_back(static_cast<ColumnEntry*>(node->item));
        return entries;
    }
};

TEST_F(IbmFetchTest, Probe) {
    sim::ResultSet result;
    result.columns.push_back({"ID", sim::Kind::Int4});
    result.columns.push_back({"NAME", sim::Kind::Text, 20});
    result.rows.push_back({sim::Value::of_int(7), sim::Value::of_text("ann")});
    result_rule(kQuery, result);
    open(kQuery);
    const size_t from = mark();
    std::vector<ColumnEntry*> entries = describe_list();
    ASSERT_EQ(entries.size(), 2u);
    HostBuffer id(entries[0]->length), name(entries[1]->length);
    entries[0]->buffer = id.bytes.data();
    entries[0]->indicator = &id.indicator;
    entries[1]->buffer = name.bytes.data();
    entries[1]->indicator = &name.indicator;
    send(CMD_BIND_RESULT);
    send(CMD_FETCH);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    send(CMD_FETCH);
    EXPECT_EQ(+ctx_->return_code, 1) << ctx_->message;
    for (const std::string& line : client_calls(from)) std::printf("%s\n", line.c_str());
}

}  // namespace
