// The host-variable path's fetch: blocks of rows and the end of the rows,
// every conversion into host variables in both forms, NULLs and cut
// values, a procedure's output values, and the executions that an
// asynchronous execute leaves to the first fetch.
#include <cstring>
#include <string>
#include <vector>

#include "db/oracle/ora_host_vars.h"
#include "db/oracle/tests/ora_host_vars_support.h"

namespace {

using sim::column;
using sim::Kind;
using sim::Value;

// Runs selects and procedure output records against a simulated server and compares the bytes,
// indicators and return codes that reach the host's variables. A query test registers a rule,
// prepares, describes, chooses host types with retype, binds and executes, and then fetches; the
// choice comes before the bind because retype with a length also replaces the variable's storage.
// The small builders produce the expected storage images byte for byte. Cases that hold for both
// forms take the form as a parameter, while output values are read through the direct form, from
// records that must exist before the column count is asked for.
template <typename T>
std::string raw(T value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// A four-byte length goes in front of the data and counts the data alone: "rr" becomes six bytes,
// the count 2 and then the two characters. No NUL follows.
std::string long_value(const std::string& bytes) { return raw(static_cast<uint32_t>(bytes.size())) + bytes; }

// The value is the magnitude divided by ten to the power of scale, negative when sign is 1, so
// -5000.25 is sign 1, scale 2, magnitude 500025. The two remaining magnitude words stay zero,
// which limits the expected values to 32 bits.
std::string decimal(uint16_t sign, uint16_t scale, uint32_t magnitude) {
    return raw(HostDecimal{sign, scale, {magnitude, 0, 0}});
}

// Takes the parts as the host stores them, not as the calendar writes them: years count from 1900
// and months from zero, so 1 January 1900 is year 0, month 0, day 1.
std::string host_date(int16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second) {
    return raw(HostDateTime{0, year, month, day, hour, minute, second, 0});
}

const sim::DateTime kHired{1981, 11, 17, 9, 30, 5};
// The same moment as kHired in the host's form: 1981 becomes 81 and November becomes 10, while the
// day and the time stay as they are. A change to one constant needs the same change in the other.
const std::string kHiredHost = host_date(81, 10, 17, 9, 30, 5);

// The parameter serves the TEST_P cases. A TEST_F case on this fixture has none, so it must name
// its form in open and may not call GetParam.
class OraHostFetchTest : public OraHostVarTest, public ::testing::WithParamInterface<Form> {};

// Twenty-five rows in blocks of ten take three calls of ofen, which bring ten, ten and five rows.
// The 26th fetch can then answer the end without another call.
TEST_F(OraHostFetchTest, BlocksOfTheBlockOptionAndTheEndOfTheRows) {
    open(Form::Array, "Block=10");
    std::vector<sim::Row> rows;
    for (int i = 1; i <= 25; ++i) rows.push_back({Value::of_int(i)});
    server_.add_rule(sim::query_rule("SELECT N FROM T", {column("N", Kind::Number, 0, 4, 0)}, rows));
    run("SELECT N FROM T", {20});  // as a 32-bit integer
    // Taken after run has bound and executed, so the block's own buffers are already counted and
    // the figure has to hold through 25 rows and three blocks.
    const int allocations = qshost::pool_stats(host_->pool).allocations;
    for (int i = 1; i <= 25; ++i) {
        ASSERT_EQ(fetch(), 0) << i << ": " << host_->message;
        int32_t n;
        // The value is copied out because the storage is a plain char buffer, which may not be
        // read through an int32_t pointer.
        std::memcpy(&n, text(0), 4);
        EXPECT_EQ(n, i);
    }
    EXPECT_EQ(call_details("ofen"), (std::vector<std::string>{"rows=10", "rows=10", "rows=10"}));
    EXPECT_EQ(qshost::pool_stats(host_->pool).allocations, allocations) << "no allocation on the fetch path";
    EXPECT_NE(conn()->fetch_block, nullptr);
    EXPECT_EQ(fetch(), STATUS_NO_MORE_ROWS);
    EXPECT_EQ(+host_->sql_code, 100);
    EXPECT_EQ(conn()->fetch_block, nullptr);
    EXPECT_EQ(count_calls("ofen"), 3) << "the end came with the third block";
    // The block is gone by now, so the end has to be answered from other state, and as often as
    // the host asks.
    EXPECT_EQ(fetch(), STATUS_NO_MORE_ROWS);
}

// There are 66036 rows, 500 more than 65536, so a running count held in 16 bits would wrap to 500
// and the total would come out wrong. At 1000 rows a block this takes 67 blocks, the last with 36
// rows.
TEST_F(OraHostFetchTest, RowCountsPast65535) {
    open(Form::Array, "Block=1000");
    std::vector<sim::Row> rows(66036, sim::Row{Value::of_int(1)});
    server_.add_rule(sim::query_rule("SELECT N FROM T", {column("N", Kind::Number, 0, 1, 0)}, rows));
    run("SELECT N FROM T", {6});
    size_t delivered = 0;
    while (fetch() == 0) ++delivered;
    // The loop stops at any code other than 0, so this check tells the proper end of the rows from
    // an error on the way.
    EXPECT_EQ(+host_->return_code, STATUS_NO_MORE_ROWS) << host_->message;
    EXPECT_EQ(delivered, rows.size());
}

TEST_F(OraHostFetchTest, FetchErrorReleasesTheBlock) {
    open(Form::Array, "Block=2");
    sim::Rule rule = sim::query_rule("SELECT N FROM T", {column("N", Kind::Number)},
                                     {{Value::of_int(1)}, {Value::of_int(2)}, {Value::of_int(3)}});
    // The error comes after two rows, which is exactly one block. Both rows are therefore
    // delivered, and the third fetch, which needs a second block, answers the server's code and
    // text.
    rule.reply.results[0].fetch_error_after = 2;
    rule.reply.results[0].fetch_error = {1555, "ORA-01555: snapshot too old"};
    server_.add_rule(rule);
    run("SELECT N FROM T");
    EXPECT_EQ(fetch(), 0);
    EXPECT_EQ(fetch(), 0);
    EXPECT_EQ(fetch(), 1555);
    EXPECT_STREQ(host_->message, "ORA-01555: snapshot too old");
    EXPECT_EQ(conn()->fetch_block, nullptr);
}

// One value of each Oracle type into each host type it can land in.
struct Conversion {
    const char* name;
    sim::Column column;
    Value value;
    uint16_t host_type;  // 0: as described
    std::string expected;  // the storage's first bytes; empty: left untouched (NULL)
};

// An explicit length is passed to std::string where the expected bytes hold a NUL, because the
// constructor would stop there otherwise. The empty VARCHAR expects one NUL byte, so its expected
// string is not empty and the case is not taken for a NULL.
const Conversion kConversions[] = {
    {"VARCHAR2", column("C", Kind::Text, 10), Value::of_text("KING"), 0, std::string("KING\0", 5)},
    {"VARCHAR", native("C", Kind::Text, 10, 9), Value::of_text("ab"), 0, std::string("ab\0", 3)},
    {"empty VARCHAR", native("C", Kind::Text, 10, 9), Value::of_text(""), 0, std::string("\0", 1)},
    {"CHAR", column("C", Kind::FixedText, 5), Value::of_text("AB   "), 0, std::string("AB   \0", 6)},
    {"ROWID", column("C", Kind::RowId), Value::of_text("AAAAB0AABAAAAOhAAA"), 0, std::string("AAAAB0AABAAAAOhAAA\0", 19)},
    {"LONG", column("C", Kind::LongText), Value::of_text("long text"), 0, long_value("long text")},
    {"LONG as text", column("C", Kind::LongText), Value::of_text("long text"), 1, std::string("long text\0", 10)},
    {"NUMBER as decimal", column("C", Kind::Number, 0, 7, 2), Value::of_decimal("-5000.25"), 0, decimal(1, 2, 500025)},
    {"NUMBER as double", column("C", Kind::Number), Value::of_decimal("2.5"), 3, raw(2.5)},
    {"NUMBER as short", column("C", Kind::Number), Value::of_int(-12), 6, raw(int16_t(-12))},
    {"NUMBER as short (19)", column("C", Kind::Number), Value::of_int(300), 19, raw(int16_t(300))},
    {"NUMBER as long", column("C", Kind::Number), Value::of_int(70000), 20, raw(int32_t(70000))},
    {"NUMBER as float", column("C", Kind::Number), Value::of_decimal("0.5"), 21, raw(0.5f)},
    {"NUMBER as long (22)", column("C", Kind::Number), Value::of_int(-70000), 22, raw(int32_t(-70000))},
    {"DATE", column("C", Kind::Date), Value::of_date(kHired), 0, kHiredHost},
    {"DATE 1900", column("C", Kind::Date), Value::of_date({1900, 1, 1, 0, 0, 0}), 0, host_date(0, 0, 1, 0, 0, 0)},
    {"RAW", column("C", Kind::Raw, 8), Value::of_bytes(std::string("\x01\x00\x02", 3)), 0,
     long_value(std::string("\x01\x00\x02", 3))},
    {"VARRAW", native("C", Kind::Raw, 8, 15), Value::of_bytes("xyz"), 0, long_value("xyz")},
    {"LONG RAW", column("C", Kind::LongRaw), Value::of_bytes(std::string(300, '\xAB')), 0,
     long_value(std::string(300, '\xAB'))},
    {"NULL text", column("C", Kind::Text, 10), Value::null(), 0, ""},
    {"NULL number", column("C", Kind::Number), Value::null(), 0, ""},
    {"NULL date", column("C", Kind::Date), Value::null(), 0, ""},
    {"NULL raw", column("C", Kind::Raw, 8), Value::null(), 0, ""},
};

TEST_P(OraHostFetchTest, ConversionsIntoHostVariables) {
    open(GetParam());
    int n = 0;
    for (const Conversion& c : kConversions) {
        SCOPED_TRACE(c.name);
        // A table name of its own gives each case its own rule, so the server cannot answer with
        // the column of an earlier case.
        const std::string sql = "SELECT C FROM T" + std::to_string(++n);
        server_.add_rule(sim::query_rule(sql, {c.column}, {{c.value}}));
        prepare(sql.c_str());
        describe(column_count());
        // The type is changed after the describe, which starts from fresh entries and would undo
        // it. No length is passed, so the variable keeps its described length and storage.
        if (c.host_type) retype(0, c.host_type);
        send_host(CMD_BIND_COLUMNS);
        send_host(CMD_EXECUTE_SELECT);
        ASSERT_EQ(fetch(), 0) << host_->message;
        if (c.expected.empty()) {
            EXPECT_EQ(indicator(0), -1);
            // Storage is at least 64 bytes whatever length was described, so 48 bytes can be
            // compared for any column type.
            EXPECT_TRUE(untouched(0, 48)) << "a NULL leaves the variable as it was";
        } else {
            EXPECT_EQ(indicator(0), 0);
            EXPECT_EQ(bytes(0, c.expected.size()), c.expected);
        }
        EXPECT_EQ(fetch(), STATUS_NO_MORE_ROWS);
    }
}

TEST_P(OraHostFetchTest, CutValuesAreReportedPerColumn) {
    open(GetParam());
    server_.add_rule(sim::query_rule(
        "SELECT A, B, C, D FROM T",
        {column("A", Kind::Text, 10), column("B", Kind::Text, 10), column("C", Kind::LongRaw), column("D", Kind::Text, 10)},
        {{Value::of_text("abcdefgh"), Value::of_text("fits"), Value::of_bytes(std::string(200, 'r')), Value::null()},
         {Value::of_text("abc"), Value::of_text("fits"), Value::of_bytes("rr"), Value::of_text("x")}}));
    prepare("SELECT A, B, C, D FROM T");
    describe(column_count());
    retype(0, 1, 5);    // room for four characters and the NUL
    retype(2, 15, 100);  // a LONG RAW variable of 100 bytes
    send_host(CMD_BIND_COLUMNS);
    send_host(CMD_EXECUTE_SELECT);

    ASSERT_EQ(fetch(), STATUS_ROW_WARNING) << host_->message;
    EXPECT_EQ(+host_->sql_code, -1);
    EXPECT_EQ(bytes(0, 5), std::string("abcd\0", 5));
    EXPECT_STREQ(text(1), "fits");
    // The four-byte length takes its share of the 100 bytes and leaves 96 for data. It holds the
    // 96 bytes stored, not the 200 of the value.
    EXPECT_EQ(bytes(2, 100), long_value(std::string(96, 'r')));
    EXPECT_EQ(indicator(1), 0) << "a value that fits is not marked";
    EXPECT_EQ(indicator(3), -1) << "a NULL stays NULL in a row with a cut value";
    if (GetParam() == Form::Array) {
        EXPECT_EQ(indicator(0), 8) << "the full length of the cut value";
        EXPECT_EQ(indicator(2), 200);
    } else {
        // The client's cut is known from the column return code only.
        EXPECT_EQ(indicator(0), 5) << "the variable's length";
        EXPECT_EQ(indicator(2), 100);
    }

    ASSERT_EQ(fetch(), 0) << "the next row is judged on its own";
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(indicator(i), 0) << i;
    EXPECT_STREQ(text(0), "abc");
    EXPECT_EQ(bytes(2, 6), long_value("rr"));
}

// Tries both sides of the limit for an eight-byte text variable: eight characters lose their last
// one to the NUL and raise the row warning, while seven characters and the NUL fill the variable
// exactly and count as a clean fetch.
TEST_P(OraHostFetchTest, TextKeepsItsNulInsideTheVariable) {
    open(GetParam());
    server_.add_rule(sim::query_rule("SELECT L FROM T", {column("L", Kind::LongText)},
                                     {{Value::of_text("12345678")}, {Value::of_text("1234567")}}));
    prepare("SELECT L FROM T");
    describe(column_count());
    retype(0, 1, 8);  // a text variable exactly as long as the first value
    send_host(CMD_BIND_COLUMNS);
    send_host(CMD_EXECUTE_SELECT);
    ASSERT_EQ(fetch(), STATUS_ROW_WARNING) << host_->message;
    // The storage goes on past the declared eight bytes and was filled with kUntouched, so the
    // ninth byte shows whether anything was written beyond the variable.
    EXPECT_EQ(bytes(0, 9), std::string("1234567\0", 8) + kUntouched);
    // Eight is both the value's full length and the variable's length, so one figure holds for the
    // two forms although they report a cut differently.
    EXPECT_EQ(indicator(0), 8);
    ASSERT_EQ(fetch(), 0);
    EXPECT_EQ(bytes(0, 8), std::string("1234567\0", 8));
    EXPECT_EQ(indicator(0), 0);
}

TEST_P(OraHostFetchTest, DeferredExecutionRunsAtTheFirstFetch) {
    open(GetParam());  // StaticBind is on by default
    server_.add_rule(sim::query_rule("SELECT A FROM T", {column("A", Kind::Text, 4)},
                                     {{Value::of_text("one")}, {Value::of_text("two")}}));
    prepare("SELECT A FROM T");
    describe(column_count());
    send_host(CMD_BIND_COLUMNS);
    send_host(CMD_EXECUTE_SELECT_ASYNC);
    ASSERT_EQ(+host_->return_code, 0) << host_->message;
    EXPECT_EQ(count_calls("oexec"), 0) << "deferred";
    ASSERT_EQ(fetch(), 0) << host_->message;
    EXPECT_STREQ(text(0), "one");
    ASSERT_EQ(fetch(), 0) << host_->message;
    EXPECT_STREQ(text(0), "two");
    EXPECT_EQ(fetch(), STATUS_NO_MORE_ROWS);
    // A single oexfet executes the statement and brings both rows, so the later fetches need no
    // second one.
    EXPECT_EQ(count_calls("oexfet"), 1);
    EXPECT_EQ(conn()->execute_deferred, 0);
}

#if ORA_CLIENT_VERSION >= 72
TEST_P(OraHostFetchTest, NonBlockingFetchWaitsAndLeavesTheMode) {
    // StaticBind is switched off because it would put the execution off to the first fetch,
    // whereas here the statement has to be under way when the fetch arrives.
    open(GetParam(), "Async=1,StaticBind=0");
    sim::Rule rule = sim::query_rule("SELECT A FROM T", {column("A", Kind::Text, 4)}, {{Value::of_text("one")}});
    rule.reply.polls = 3;
    server_.add_rule(rule);
    host_->async_request = 1;
    prepare("SELECT A FROM T");
    describe(column_count());
    send_host(CMD_BIND_COLUMNS);
    send_host(CMD_EXECUTE_SELECT_ASYNC);
    ASSERT_EQ(+host_->return_code, 0) << host_->message;
    ASSERT_EQ(fetch(), 0) << host_->message;
    EXPECT_STREQ(text(0), "one");
    EXPECT_EQ(count_calls("onbclr"), 1);
    // Once the row is out the logon must be back in blocking mode, with one onbclr however many
    // polls the wait took.
    EXPECT_EQ(conn()->non_blocking, 0);
}
#endif

// Runs the fixture's TEST_P cases once for each form. The suffix comes from form_name, whose plain
// letters meet googletest's rule for test names.
INSTANTIATE_TEST_SUITE_P(Forms, OraHostFetchTest, ::testing::Values(Form::Array, Form::Direct),
                         [](const ::testing::TestParamInfo<Form>& info) { return std::string(form_name(info.param)); });

// A procedure's output values into host variables (the direct form).
class OraOutputValuesTest : public OraHostVarTest {
protected:
    void SetUp() override {
        OraHostVarTest::SetUp();
        open(Form::Direct);
    }
    // Delivers the records as the one row of the output values.
    void deliver(const std::vector<std::pair<uint16_t, int32_t>>& variables) {
        // The records must have been added before this point, since the count is taken from them.
        // No execute command follows, because new_record leaves the connection as an executed
        // statement would.
        EXPECT_EQ(column_count(), variables.size());
        describe(variables.size());
        for (size_t i = 0; i < variables.size(); ++i) retype(i, variables[i].first, variables[i].second);
        send_host(CMD_BIND_COLUMNS);
        // The return code is not checked here because the tests expect different ones, success or
        // a row warning; they read it from host_->return_code.
        fetch();
    }
};

TEST_F(OraOutputValuesTest, NumbersArriveAsTextAndBecomeHostValues) {
    // The same text goes into eight variables of different host types, and the ninth record is a
    // NULL.
    for (int i = 0; i < 8; ++i) add_value(OCI_TYPE_STRING, 44, "-12.5");
    add_value(OCI_TYPE_STRING, 44, nullptr);
    deliver({{3, 8}, {4, 16}, {5, 4}, {6, 2}, {19, 2}, {20, 4}, {21, 4}, {22, 4}, {4, 16}});
    ASSERT_EQ(+host_->return_code, 0) << host_->message;
    EXPECT_EQ(bytes(0, 8), raw(-12.5));
    EXPECT_EQ(bytes(1, 16), decimal(1, 1, 125));
    // The integer types drop the fraction towards zero: -12.5 becomes -12, not -13.
    EXPECT_EQ(bytes(2, 4), raw(int32_t(-12)));
    EXPECT_EQ(bytes(3, 2), raw(int16_t(-12)));
    EXPECT_EQ(bytes(4, 2), raw(int16_t(-12)));
    EXPECT_EQ(bytes(5, 4), raw(int32_t(-12)));
    EXPECT_EQ(bytes(6, 4), raw(-12.5f));
    EXPECT_EQ(bytes(7, 4), raw(int32_t(-12)));
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(indicator(i), 0) << i;
    EXPECT_EQ(indicator(8), -1);
    EXPECT_TRUE(untouched(8, 16));
    EXPECT_EQ(fetch(), STATUS_NO_MORE_RESULTS);
    EXPECT_EQ(conn()->out_params_open, 0);
}

TEST_F(OraOutputValuesTest, DecimalSeparatorOfTheSession) {
    add_value(OCI_TYPE_STRING, 44, "3,75");
    // Must be set before deliver, whose fetch does the conversion. With the comma as separator
    // "3,75" becomes magnitude 375 with scale 2.
    host_->decimal_separator = ',';
    deliver({{4, 16}});
    EXPECT_EQ(bytes(0, 16), decimal(0, 2, 375));
}

TEST_F(OraOutputValuesTest, DatesTextsAndRaws) {
    const unsigned char hired[7] = {119, 181, 11, 17, 10, 31, 6};
    // The length is given because these bytes are no C string: without a NUL among them strlen
    // would run past the array. The three copies go into host types 9, 7 and 8, which must all
    // give the same 12 bytes.
    for (int i = 0; i < 3; ++i) add_value(ORA_ARG_DATE, 7, reinterpret_cast<const char*>(hired), 7);
    add_value(ORA_ARG_CHAR, 5, "AB   ");
    add_value(OCI_TYPE_VARCHAR2, 20, "hello");
    add_value(OCI_TYPE_VARCHAR2, 20, "hello");
    add_value(OCI_TYPE_VARCHAR2, 20, "hello");
    add_value(OCI_TYPE_RAW, 255, std::string(200, 'r').c_str(), 200);
    add_value(OCI_TYPE_RAW, 255, "rr", 2);
    // The variables pair with the records in order: three dates, a CHAR that just fits, "hello"
    // with room to spare, with too little and with none, then a raw that is cut and one that fits.
    // One cut value is enough for the warning, and the columns after it are still converted.
    deliver({{9, 12}, {7, 12}, {8, 12}, {1, 6}, {1, 20}, {1, 3}, {1, 0}, {15, 100}, {15, 10}});
    EXPECT_EQ(+host_->return_code, STATUS_ROW_WARNING);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(bytes(i, 12), kHiredHost) << i;
    EXPECT_EQ(bytes(3, 6), std::string("AB   \0", 6));
    EXPECT_EQ(bytes(4, 20), "hello" + std::string(15, '\0')) << "the rest of the variable cleared";
    EXPECT_EQ(bytes(5, 4), std::string("he\0", 3) + kUntouched) << "cut to leave room for the NUL";
    // Unlike a query's row in the direct form, an output value reports its full length when cut: 5
    // for "hello" in three bytes, and 200 for the raw below.
    EXPECT_EQ(indicator(5), 5);
    EXPECT_EQ(indicator(6), 5) << "nothing fits in a variable without storage";
    EXPECT_EQ(bytes(6, 1), std::string(1, kUntouched));
    EXPECT_EQ(bytes(7, 100), long_value(std::string(96, 'r')));
    EXPECT_EQ(indicator(7), 200);
    EXPECT_EQ(bytes(8, 6), long_value("rr"));
    EXPECT_EQ(indicator(8), 0);
}

}  // namespace
