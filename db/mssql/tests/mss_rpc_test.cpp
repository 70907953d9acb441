// Remote procedure calls against the simulated server: the parameters the
// server receives for each host type, the output values and the return
// status written back within the host's buffers, and the failures.
#include <algorithm>
#include <cstring>
#include <optional>
#include <deque>
#include <string>
#include <vector>

#include "db/common/commands.h"
#include "db/common/sql_records.h"
#include "db/mssql/tests/mss_server_test.h"

namespace {

using namespace mss_test;

template <typename T>
std::string bytes_of(T value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string host_date(int year, int month, int day, int hour, int minute, int second, int microseconds) {
    HostDateTime d{};
    d.year = static_cast<int16_t>(year);
    d.month = static_cast<uint8_t>(month);
    d.day = static_cast<uint8_t>(day);
    d.hour = static_cast<uint8_t>(hour);
    d.minute = static_cast<uint8_t>(minute);
    d.second = static_cast<uint8_t>(second);
    d.microseconds = microseconds;
    return bytes_of(d);
}

sim::DateTime sim_date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int micro = 0) {
    return {year, month, day, hour, minute, second, micro};
}

// An argument as the host gives it: its buffer holds `bytes` at the start.
struct ArgumentRequest {
    uint16_t host_type;
    int32_t length;
    std::string bytes;
    bool out = false;
    bool null = false;
    bool decimal = false;
};

// Logged in with a login language of date order mdy, the order the
// library reads date texts in.
class MssRpcTest : public MssServerTest {
protected:
    void SetUp() override {
        scripted_date_order_ = false;
        MssServerTest::SetUp();
        date_order_rules(0, "mdy");
        login();
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
    ProcCallArgument* add(const ArgumentRequest& wanted) {
        buffers_.emplace_back(static_cast<size_t>(std::max(wanted.length, 16)), '\x5A');
        std::string& buffer = buffers_.back();
        buffer.replace(0, wanted.bytes.size(), wanted.bytes);
        ProcCallArgument& arg = records_.emplace_back();
        std::memset(&arg, 0, sizeof arg);
        arg.value = buffer.data();
        arg.length = wanted.length;
        arg.indicator = wanted.null ? -1 : 0;
        arg.host_type = wanted.host_type;
        arg.is_output = wanted.out;
        arg.decimal_as_text = wanted.decimal;
        if (!list_) list_ = host_list_create(ctx_->pool, 0);
        host_list_append(list_, &arg);
        return &arg;
    }
    ProcCallArgument* status_record(uint16_t host_type, uint16_t length) {
        buffers_.emplace_back(16, '\x5A');
        ProcCallArgument& record = records_.emplace_back();
        std::memset(&record, 0, sizeof record);
        record.value = buffers_.back().data();
        record.length = length;
        record.host_type = host_type;
        return &record;
    }
    void script(const char* procedure, std::vector<sim::ReturnedValue> returned,
                std::optional<int32_t> status = std::nullopt) {
        sim::Rule r;
        r.request = sim::Request::RemoteCall;
        r.match.text = procedure;
        r.uses = 1;
        r.reply.returned = std::move(returned);
        r.reply.return_status = status;
        server_.add_rule(r);
    }
    void call(const char* procedure, ProcCallArgument* status = nullptr) {
        procedure_ = procedure;
        ctx_->second_arg = u32_from_ptr(procedure_.c_str());
        ctx_->first_arg = u32_from_ptr(list_);
        ctx_->third_arg = u32_from_ptr(status);
        send(CMD_CALL_PROCEDURE);
    }
    // The remote calls as the server received them.
    std::vector<std::string> remote_calls() const {
        std::vector<std::string> shown;
        for (const sim::JournalEntry& e : server_.journal())
            if (e.kind == sim::JournalEntry::Kind::RemoteCall) shown.push_back(e.detail);
        return shown;
    }
    // The host frees the blocks that took the place of date and time values.
    void clear_args() {
        for (ProcCallArgument& arg : records_) {
            const bool own = std::any_of(buffers_.begin(), buffers_.end(),
                                         [&](const std::string& b) { return b.data() == arg.value; });
            if (!own) host_mem_free(ctx_->pool, arg.value);
        }
        records_.clear();
        if (list_) host_list_destroy(list_);
        list_ = nullptr;
    }
    void TearDown() override {
        clear_args();
        send(CMD_DISCONNECT);
        MssServerTest::TearDown();
    }

    std::deque<std::string> buffers_;
    std::deque<ProcCallArgument> records_;
    HostList* list_ = nullptr;
    std::string procedure_;
};

sim::ReturnedValue value(sim::Value v, int native_type = -1) { return {std::move(v), native_type}; }

// Every host type in one call: the parameter type, its value and direction
// as the server received them, positional and in list order, the maximum
// and data lengths the library was given, and the type the driver wrote
// into the record.  The name goes to the library as it is: a procedure
// name is no SQL text.
TEST_F(MssRpcTest, ParametersAsTheServerReceivesThem) {
    struct Case {
        ArgumentRequest arg;
        uint16_t external_type;
        DBINT max_length, data_length;
    };
    const Case cases[] = {
        {{2, 10, std::string("abc\0", 4)}, DBTYPE_VARCHAR, 10, 3},
        {{2, 300, std::string("xy\0", 3), true}, DBTYPE_VARCHAR, 255, 2},
        {{2, 46, std::string("-12.345678\0", 11), true, false, true}, DBTYPE_VARCHAR, 46, 10},
        {{3, 8, bytes_of(2.5)}, DBTYPE_FLT8, -1, -1},
        {{5, 4, bytes_of<int32_t>(-70000)}, DBTYPE_INT4, -1, -1},
        {{20, 4, bytes_of<int32_t>(7), true}, DBTYPE_INT4, -1, -1},
        {{6, 2, bytes_of<int16_t>(-3)}, DBTYPE_INT2, -1, -1},
        {{19, 2, bytes_of<int16_t>(0), false, true}, DBTYPE_INT2, -1, 0},
        {{7, 12, host_date(97, 9, 29, 0xFF, 0, 0, 0)}, DBTYPE_DATETIME, -1, -1},
        {{8, 12, host_date(HOST_DATE_NO_DATE, 0, 0, 11, 12, 59, 250000)}, DBTYPE_DATETIME, -1, -1},
        {{9, 12, host_date(100, 0, 31, 23, 59, 58, 0)}, DBTYPE_DATETIME, -1, -1},
        {{15, 20, bytes_of<int32_t>(5) + "hello"}, DBTYPE_TEXT, 20, 5},
        {{1, 8, std::string("it's\0", 5)}, DBTYPE_CHAR, 8, 4},
        {{1, 8, "", false, true}, DBTYPE_CHAR, 8, 0},
    };
    std::vector<ProcCallArgument*> args;
    for (const Case& c : cases) args.push_back(add(c.arg));
    script("dbo.o'neil_%", {value(sim::Value::of_text("x")), value(sim::Value::of_text("1")),
                            value(sim::Value::of_int(1))});
    call("dbo.o'neil_%");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(remote_calls(), std::vector<std::string>{
        "dbo.o'neil_% 39:'abc', 39:'xy' output, 39:'-12.345678' output, 62:2.5, 56:-70000, 56:7 output, 52:-3, "
        "52:NULL, 61:'1997-10-29 00:00:00', 61:'1900-01-01 11:12:59.25', 61:'2000-01-31 23:59:58', 35:'hello', "
        "47:'it''s', 47:NULL"});
    const std::vector<std::string> sent = call_details("dbrpcparam");
    ASSERT_EQ(sent.size(), args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(+args[i]->external_type, cases[i].external_type);
        const std::string lengths = ", " + std::to_string(cases[i].external_type) + ", " +
                                    std::to_string(cases[i].max_length) + ", " + std::to_string(cases[i].data_length) +
                                    " = ";
        EXPECT_NE(sent[i].find(lengths), std::string::npos) << sent[i];
    }
}

// Each output value written back by the host type, within the host's
// buffer: a value that does not fit is cut and answers 2; a number the
// server returns in another type is converted to the host's.
TEST_F(MssRpcTest, OutputValuesWrittenBackWithinTheBuffer) {
    struct Case {
        const char* what;
        ArgumentRequest arg;
        sim::ReturnedValue returned;
        std::string expected;  // the buffer's first bytes afterwards
        int32_t indicator;
        int32_t return_code;
    };
    const Case cases[] = {
        {"text", {2, 10, "", true}, value(sim::Value::of_text("hello")), std::string("hello\0", 6), 0, 0},
        {"text filling the buffer", {2, 6, "", true}, value(sim::Value::of_text("abcdef")),
         std::string("abcde\0", 6), 0, 2},
        {"char", {1, 4, "", true}, value(sim::Value::of_text("xyz")), std::string("xyz\0", 4), 0, 0},
        {"decimal as its text", {2, 46, "0", true, false, true}, value(sim::Value::of_text("-12.3456")),
         std::string("-12.3456\0", 9), 0, 0},
        {"NULL keeps the buffer", {5, 4, bytes_of<int32_t>(9), true}, value(sim::Value::null()), bytes_of<int32_t>(9),
         -1, 0},
        {"int", {5, 4, bytes_of<int32_t>(0), true}, value(sim::Value::of_int(-42)), bytes_of<int32_t>(-42), 0, 0},
        {"float into an int", {20, 4, "", true}, value(sim::Value::of_float(3.0), DBTYPE_FLT8), bytes_of<int32_t>(3),
         0, 0},
        {"fraction dropped", {5, 4, "", true}, value(sim::Value::of_float(2.5), DBTYPE_FLT8), bytes_of<int32_t>(2), 0,
         2},
        {"int beyond a smallint", {6, 2, bytes_of<int16_t>(1), true}, value(sim::Value::of_int(70000), DBTYPE_INT4),
         bytes_of<int16_t>(1), 0, 2},
        {"smallint into a double", {3, 8, "", true}, value(sim::Value::of_int(-5), DBTYPE_INT2), bytes_of(-5.0), 0, 0},
        {"tinyint, unsigned", {5, 4, "", true}, value(sim::Value::of_int(200), DBTYPE_INT1), bytes_of<int32_t>(200), 0,
         0},
        {"double", {3, 8, "", true}, value(sim::Value::of_float(-0.125)), bytes_of(-0.125), 0, 0},
        {"date drops the time", {7, 12, host_date(0, 0, 1, 0xFF, 0, 0, 0), true},
         value(sim::Value::of_date(sim_date(1997, 10, 29, 13, 14, 15))), host_date(97, 9, 29, 0, 0, 0, 0), 0, 0},
        {"time with a zero date", {8, 12, host_date(HOST_DATE_NO_DATE, 0, 0, 1, 0, 0, 0), true},
         value(sim::Value::of_date(sim_date(1900, 1, 1, 11, 12, 59, 250000))), host_date(0, 0, 0, 11, 12, 59, 250000),
         0, 0},
        {"datetime", {9, 12, host_date(0, 0, 1, 0, 0, 0, 0), true},
         value(sim::Value::of_date(sim_date(2000, 1, 31, 23, 59, 58, 500000))),
         host_date(100, 0, 31, 23, 59, 58, 500000), 0, 0},
        {"datetime sent as NULL", {9, 12, "", true, true},
         value(sim::Value::of_date(sim_date(1999, 12, 31, 1, 2, 3))), host_date(99, 11, 31, 1, 2, 3, 0), 0, 0},
        {"text blob cut", {15, 8, bytes_of<int32_t>(0), true}, value(sim::Value::of_text("abcdefgh")),
         bytes_of<int32_t>(4) + "abcd", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_args();
        add({5, 4, bytes_of<int32_t>(1)});
        ProcCallArgument* arg = add(c.arg);
        script("p", {c.returned});
        call("p");
        EXPECT_EQ(+ctx_->return_code, c.return_code) << ctx_->message;
        EXPECT_EQ(std::string(static_cast<const char*>(arg->value), c.expected.size()), c.expected);
        EXPECT_EQ(+arg->indicator, c.indicator);
    }
}

// The return status into fifth_arg and into its record by the record's
// host type; the record's 16-bit length is the size of its buffer, the
// terminator of the text counted in it.
TEST_F(MssRpcTest, ReturnStatusWrittenByHostType) {
    struct Case {
        uint16_t host_type;
        uint16_t length;
        int32_t status;
        std::string expected;
        int32_t return_code;
    };
    const Case cases[] = {
        {5, 4, -7, bytes_of<int32_t>(-7), 0},
        {20, 4, 70000, bytes_of<int32_t>(70000), 0},
        {3, 8, 12, bytes_of(12.0), 0},
        {6, 2, 300, bytes_of<int16_t>(300), 0},
        {19, 2, 70000, "\x5A\x5A", 2},
        {1, 16, -45, std::string("-45\0", 4), 0},
        {2, 3, 123, std::string("12\0", 3), 2},
        {1, 1, 5, std::string("\0", 1), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host_type * 1000 + c.length);
        ProcCallArgument* record = status_record(c.host_type, c.length);
        script("p", {}, c.status);
        call("p", record);
        EXPECT_EQ(+ctx_->return_code, c.return_code) << ctx_->message;
        EXPECT_EQ(static_cast<int32_t>(ctx_->fifth_arg), c.status);
        EXPECT_EQ(std::string(static_cast<const char*>(record->value), c.expected.size()), c.expected);
    }
}

// A call without arguments nor status record: sent, its results read, and
// nothing asked of the returned values.
TEST_F(MssRpcTest, CallWithoutArgumentsReadsOnlyItsResults) {
    sim::Rule r;
    r.request = sim::Request::RemoteCall;
    r.match.text = "dbo.tidy";
    r.reply.results.push_back(one_text_row("done", {"yes", "no"}).results.front());
    r.reply.return_status = 0;
    server_.add_rule(r);
    const size_t before = calls().size();
    call("dbo.tidy");
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(remote_calls(), std::vector<std::string>{"dbo.tidy"});
    const std::vector<std::string> all = calls();
    const std::vector<std::string> made(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(std::count(made.begin(), made.end(), "dbnumrets"), 0);
    EXPECT_EQ(std::count(made.begin(), made.end(), "dbhasretstat"), 0);
    EXPECT_EQ(made.front(), "dbrpcinit");
    EXPECT_EQ(std::count(made.begin(), made.end(), "dbrpcsend"), 1);
    EXPECT_EQ(std::count(made.begin(), made.end(), "dbsqlok"), 1);
}

// Output values that do not match the output arguments, a value number
// the library calls out of range, and a missing return status.
TEST_F(MssRpcTest, FailuresAndTheirMessages) {
    struct Case {
        const char* what;
        int outputs;
        std::vector<sim::ReturnedValue> returned;
        bool status_wanted;
        int32_t return_code;
        const char* message;
        const char* faulted_call = nullptr;  // answers its failure once
    };
    const std::vector<Case> cases = {
        {"fewer values than outputs", 2, {value(sim::Value::of_int(1))}, false, 999,
         "Number of parameters do not agree."},
        {"more values than outputs", 1, {value(sim::Value::of_int(1)), value(sim::Value::of_int(2))}, false, 999,
         "Number of parameters do not agree."},
        {"no return status", 1, {value(sim::Value::of_int(1))}, true, 999, "Procedure has no return status."},
        {"value out of range", 1, {value(sim::Value::of_int(1))}, false, 999, "Requested parameter  is out of range.",
         "dbretlen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_args();
        if (c.faulted_call) {
            sim::Fault fault;
            fault.call = c.faulted_call;
            fault.error = sim::Error{20000, "no such value", 1, 1, sim::Origin::Library};
            server_.add_fault(fault);
        }
        for (int i = 0; i < c.outputs; ++i) add({5, 4, bytes_of<int32_t>(0), true});
        script("p", c.returned);
        call("p", c.status_wanted ? status_record(5, 4) : nullptr);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_STREQ(ctx_->message, c.message);
    }
}

// A date argument without a value to turn into its literal fails the call
// before anything is sent, whatever literal an earlier call left behind.
TEST_F(MssRpcTest, DateArgumentWithoutAValueIsNotSent) {
    add({9, 12, host_date(100, 0, 31, 23, 59, 58, 0)});
    script("p", {});
    call("p");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    clear_args();
    add({9, 12, ""})->value = nullptr;
    call("p");
    EXPECT_NE(+ctx_->return_code, 0);
    EXPECT_EQ(remote_calls().size(), 1u);
}

// A call the server refuses, or answers with an error message besides its
// reply, fails with the server's message; nothing is written back.
TEST_F(MssRpcTest, ServerMessagesFailTheCall) {
    sim::Reply refused = failing(2812, 16, "Could not find stored procedure 'dbo.missing'.");
    sim::Reply warned;
    warned.messages = {notice(50001, 16, "region closed")};
    warned.returned = {value(sim::Value::of_int(5))};
    struct Case {
        const char* what;
        sim::Reply reply;
        int32_t return_code;
        const char* message;
    };
    const Case cases[] = {
        {"refused", refused, 2812, "Could not find stored procedure 'dbo.missing'."},
        {"message with the reply", warned, 50001, "region closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_args();
        sim::Rule r;
        r.request = sim::Request::RemoteCall;
        r.match.text = "dbo.missing";
        r.uses = 1;
        r.reply = c.reply;
        server_.add_rule(r);
        ProcCallArgument* arg = add({5, 4, bytes_of<int32_t>(8), true});
        call("dbo.missing");
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_STREQ(ctx_->message, c.message);
        EXPECT_EQ(std::string(static_cast<const char*>(arg->value), 4), bytes_of<int32_t>(8));
    }
}

}  // namespace
