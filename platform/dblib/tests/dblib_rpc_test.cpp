// Remote procedure calls and new timestamps: positional parameters as the
// server receives them, what comes back only after the last result, the
// silent end markers, and the parameters the library refuses.
#include <cstring>

#include "platform/dblib/tests/dblib_test_support.h"

namespace {

using sim::column;
using sim::Value;

// Checks remote procedure calls against the simulated server, and the timestamp an update hands
// back. A typical test scripts a rule on server_, builds the call with dbrpcinit and dbrpcparam,
// sends it with dbrpcsend and dbsqlok, then drains dbresults before it asks for the return status
// and returned values. The fixture adds nothing to ConnectedTest, which opens a fresh dbproc_ for
// each test and, at teardown, fails one that leaves violations or unused rules behind.
class RpcTest : public ConnectedTest {};

TEST_F(RpcTest, ReturnStatusAndOutputsComeAfterTheLastResultInParameterOrder) {
    sim::Rule rule = sim::query_rule("sp_qsproc", {column("n", sim::Kind::Int4)}, {{Value::of_int(1)}});
    rule.request = sim::Request::RemoteCall;
    rule.reply.return_status = 3;
    // These three values answer the three output parameters in order. The input parameter takes no
    // slot, so the second parameter's value is number 1 for dbretdata.
    rule.reply.returned = {{Value::of_text("xyz")}, {Value::of_decimal("-1.5")}, {Value::null()}};
    server_.add_rule(rule);

    ASSERT_EQ(dbrpcinit(dbproc_, "sp_qsproc", 0), SUCCEED);
    const DBINT id = 70000;
    char name[256] = "abc";
    // These are the eight bytes of the amount the journal prints as -1.5000; they are compared
    // again with what the server returns.
    const std::string money = std::string("\xff\xff\xff\xff\x68\xc5\xff\xff", 8);
    const int16_t small = 0;
    ASSERT_EQ(dbrpcparam(dbproc_, nullptr, DBRPC_INPUT, DBTYPE_INT4, -1, -1, &id), SUCCEED);
    ASSERT_EQ(dbrpcparam(dbproc_, nullptr, DBRPC_OUTPUT, DBTYPE_VARCHAR, 255, 3, name), SUCCEED);
    ASSERT_EQ(dbrpcparam(dbproc_, nullptr, DBRPC_OUTPUT, DBTYPE_MONEY, -1, -1, money.data()), SUCCEED);
    // A data length of 0 passes NULL whatever the pointer leads to, so the journal shows 52:NULL
    // and not 52:0.
    ASSERT_EQ(dbrpcparam(dbproc_, nullptr, DBRPC_OUTPUT, DBTYPE_INT2, -1, 0, &small), SUCCEED);
    ASSERT_EQ(dbrpcsend(dbproc_), SUCCEED);
    ASSERT_EQ(dbsqlok(dbproc_), SUCCEED);
    std::vector<std::string> calls;
    for (const sim::JournalEntry& e : server_.journal())
        if (e.kind == sim::JournalEntry::Kind::RemoteCall) calls.push_back(e.detail);
    EXPECT_EQ(calls, std::vector<std::string>{"sp_qsproc 56:70000, 39:'abc' output, 60:-1.5000 output, 52:NULL output"});
    EXPECT_EQ(calls_named("dbrpcparam")[2], "call " + std::string(dblib::face()) +
                                                " s1 dbrpcparam 1, NULL, 1, 60, -1, -1 = 60 out -1.5000 -> 1");

    // Not before the results are read.
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);
    EXPECT_EQ(dbnumrets(dbproc_), 0);
    EXPECT_EQ(dbhasretstat(dbproc_), 0);
    EXPECT_EQ(dbnextrow(dbproc_), DB_ROW_READ);
    EXPECT_EQ(dbnextrow(dbproc_), DB_NO_MORE_ROWS);
    ASSERT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);

    EXPECT_EQ(dbhasretstat(dbproc_), 1);
    EXPECT_EQ(dbretstatus(dbproc_), 3);
    ASSERT_EQ(dbnumrets(dbproc_), 3);
    EXPECT_EQ(dbretlen(dbproc_, 1), 3);
    EXPECT_EQ(std::string(static_cast<const char*>(dbretdata(dbproc_, 1)), 3), "xyz");
    EXPECT_EQ(dbretlen(dbproc_, 2), 8);
    // Scripted as the decimal -1.5, the value comes back in the output parameter's money type,
    // hence the same 8 bytes that were sent.
    EXPECT_EQ(std::memcmp(dbretdata(dbproc_, 2), money.data(), 8), 0);
    EXPECT_EQ(dbretlen(dbproc_, 3), 0);  // NULL
    EXPECT_EQ(dbretdata(dbproc_, 3), nullptr);
    // The end markers raise nothing.
    EXPECT_EQ(dbretlen(dbproc_, 4), -1);
    EXPECT_EQ(dbretlen(dbproc_, 0), -1);
    EXPECT_EQ(dbretdata(dbproc_, 4), nullptr);
    EXPECT_TRUE(handled().empty());
}

// More values than output parameters are handed back as the server gave
// them; those past the parameters take their own value's type.
TEST_F(RpcTest, ExtraReturnedValuesAreHandedBackAsScripted) {
    sim::Rule rule;
    // Filled in by hand and not through query_rule, so the reply scripts returned values but no
    // result set.
    rule.match.text = "sp_two";
    rule.request = sim::Request::RemoteCall;
    rule.reply.returned = {{Value::of_int(5)}, {Value::of_int(6)}};
    server_.add_rule(rule);
    const int16_t out = 0;
    ASSERT_EQ(dbrpcinit(dbproc_, "sp_two", 0), SUCCEED);
    ASSERT_EQ(dbrpcparam(dbproc_, nullptr, DBRPC_OUTPUT, DBTYPE_INT2, -1, -1, &out), SUCCEED);
    ASSERT_EQ(dbrpcsend(dbproc_), SUCCEED);
    ASSERT_EQ(dbsqlok(dbproc_), SUCCEED);
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);  // a call without results still answers one
    ASSERT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);
    EXPECT_EQ(dbhasretstat(dbproc_), 0);
    ASSERT_EQ(dbnumrets(dbproc_), 2);
    EXPECT_EQ(dbretlen(dbproc_, 1), 2);  // the parameter's int2
    EXPECT_EQ(dbretlen(dbproc_, 2), 4);  // an int4 of its own
    int32_t second = 0;
    // Copied out because dbretdata gives an untyped pointer, which need not be aligned for an
    // int32_t.
    std::memcpy(&second, dbretdata(dbproc_, 2), 4);
    EXPECT_EQ(second, 6);
}

// Each case breaks one rule and must raise exactly one usage error; the handler list is cleared
// per case so that the count is that case's own.
TEST_F(RpcTest, ParametersThatBreakTheCallingRulesAreUsageErrors) {
    const DBINT value = 1;
    struct Case {
        const char* what;
        int16_t status;
        int16_t type;
        DBINT max_length;
        DBINT data_length;
        const void* data;
    };
    const Case cases[] = {
        {"a fixed type with a maxlen", DBRPC_INPUT, DBTYPE_INT4, 4, -1, &value},
        {"a fixed type with a length", DBRPC_INPUT, DBTYPE_INT4, -1, 4, &value},
        {"a variable type without a length", DBRPC_OUTPUT, DBTYPE_VARCHAR, 255, -1, "x"},
        {"no value", DBRPC_INPUT, DBTYPE_CHAR, 10, 3, nullptr},
        {"a status of 2", 2, DBTYPE_INT4, -1, -1, &value},
        {"an unknown type", DBRPC_INPUT, 99, -1, -1, &value},
    };
    ASSERT_EQ(dbrpcinit(dbproc_, "sp_x", 0), SUCCEED);
    for (const Case& c : cases) {
        clear_handled();
        EXPECT_EQ(dbrpcparam(dbproc_, nullptr, c.status, c.type, c.max_length, c.data_length, c.data), FAIL) << c.what;
        ASSERT_EQ(handled().size(), 1u) << c.what;
        EXPECT_EQ(handled()[0].number, DBERR_USAGE) << c.what;
    }
    // Each of the six refusals also counted as a violation. Forgetting them keeps TearDown from
    // failing the test and restarts the count, so the 3 below covers only the calls after
    // dbcancel.
    EXPECT_EQ(forget_violations(), static_cast<int>(std::size(cases)));
    EXPECT_EQ(dbcancel(dbproc_), SUCCEED);  // drops the call being built
    // The arguments are valid in themselves; the call fails because dbcancel left nothing to add a
    // parameter to.
    EXPECT_EQ(dbrpcparam(dbproc_, nullptr, DBRPC_INPUT, DBTYPE_INT4, -1, -1, &value), FAIL);
    EXPECT_EQ(dbrpcsend(dbproc_), FAIL);
    EXPECT_EQ(dbrpcinit(dbproc_, nullptr, 0), FAIL);
    EXPECT_EQ(forget_violations(), 3);
}

TEST_F(RpcTest, TheNewTimestampLastsUntilTheNextSend) {
    sim::Reply update;
    update.rows_affected = 1;
    // The length is given because the value starts with zero bytes: built from the literal alone,
    // the string would end at the first one and be empty.
    update.new_timestamp = std::string("\0\0\0\0\0\0\x1f\xa1", 8);
    add_rule("update t set a = 1", update);
    add_rule("select 1", {});
    EXPECT_LE(dbtsnewlen(dbproc_), 0);
    ASSERT_EQ(exec(dbproc_, "update t set a = 1"), SUCCEED);
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);
    EXPECT_EQ(dbcount(dbproc_), 1);
    ASSERT_EQ(dbtsnewlen(dbproc_), 8);
    EXPECT_EQ(std::memcmp(dbtsnewval(dbproc_), update.new_timestamp.data(), 8), 0);
    EXPECT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);
    ASSERT_EQ(exec(dbproc_, "select 1"), SUCCEED);
    // Asked before dbresults on purpose: sending the select has already dropped the timestamp,
    // before its results are read.
    EXPECT_LE(dbtsnewlen(dbproc_), 0);
    EXPECT_EQ(dbtsnewval(dbproc_), nullptr);
    EXPECT_EQ(dbresults(dbproc_), SUCCEED);
    EXPECT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);
}

}  // namespace
