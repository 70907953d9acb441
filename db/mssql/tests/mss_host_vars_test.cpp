// The host-variable path on a login connection: the description of every
// DB-Library type into HostColumnEntry, the binding chosen by host type and
// redone only for a changed host type, the values converted into the
// host's forms, and the fetch across the result sets of a batch.
#include "db/mssql/tests/mss_host_vars_fixture.h"

namespace {

using sim::Kind;
using sim::Row;
using sim::Value;

const char kAllTypes[] = "select * from all_types";

std::vector<sim::Column> all_type_columns() {
    sim::Column decimal = sim::column("d", Kind::Number, 0, 12, 3);
    return {sim::column("i", Kind::Int4),
            sim::column("s", Kind::Int2),
            sim::column("t", Kind::Int1),
            sim::column("b", Kind::Bit),
            sim::column("r", Kind::Float4),
            sim::column("f", Kind::Float8),
            sim::column("m", Kind::Money),
            sim::column("sm", Kind::SmallMoney),
            sim::column("dt", Kind::FineDate),
            sim::column("sdt", Kind::SmallDateTime),
            decimal,
            typed("n", DBTYPE_NUMERIC, 0, 7, 2),
            sim::column("c", Kind::FixedText, 10),
            sim::column("v", Kind::Text, 20),
            typed("bin", DBTYPE_BINARY, 6),
            typed("TimeStamp", DBTYPE_BINARY, 8),
            sim::column("vb", Kind::Raw, 16),
            sim::column("tx", Kind::LongText, 32764),
            sim::column("im", Kind::Image)};
}

class MssHostVariableTest : public MssHostVarsTest {
protected:
    void all_types(std::vector<sim::Row> rows) {
        server_.add_rule(sim::query_rule(kAllTypes, all_type_columns(), std::move(rows)));
        log_in();
        execute(ctx_, kAllTypes);
        describe(ctx_);
    }
};

// The type mapping as the host-variable description writes it: kinds only
// where the table marks them, decimal precision and scale from the column
// description record, real values as doubles, long values capped.
TEST_F(MssHostVariableTest, DescriptionOfEveryType) {
    all_types({});
    struct Want {
        uint16_t host_type;
        int32_t length;
        uint16_t kind;
        uint16_t scale;
    };
    const uint16_t u = kUnmarked;
    const Want want[] = {
        {5, 4, u, 0},     {6, 2, u, 0},      {11, 1, u, 0},   {16, 1, u, 0},   {3, 44, u, 0},   {3, 44, u, 0},
        {17, 44, 12, 0},  {17, 44, 16, 0},   {9, 20, 13, 0},  {9, 20, 17, 0},  {4, 12, 18, 3},  {4, 7, 19, 2},
        {1, 11, u, 0},    {1, 21, u, 0},     {15, 10, u, 0},  {18, 8, u, 0},   {15, 20, u, 0},  {14, 32767, u, 0},
        {15, 32767, u, 0},
    };
    ASSERT_EQ(entries_.size(), std::size(want));
    for (size_t i = 0; i < entries_.size(); ++i) {
        SCOPED_TRACE("column " + std::to_string(i + 1));
        EXPECT_EQ(+entries_[i].host_type, want[i].host_type);
        EXPECT_EQ(+entries_[i].length, want[i].length);
        EXPECT_EQ(+entries_[i].kind, want[i].kind);
        EXPECT_EQ(+entries_[i].scale, want[i].scale);
        EXPECT_EQ(+entries_[i].defined_type, 0);
    }
    // Precision and scale are asked of the regular columns 11 and 12 only.
    EXPECT_EQ(call_details("dbapi_column_info"), (std::vector<std::string>{"1, 1, 11", "1, 1, 12"}));
}

// The bind of each host type, and a second bind that redoes only the
// entries whose host type changed since.
TEST_F(MssHostVariableTest, BindByHostTypeAndRebindOnlyChangedTypes) {
    all_types({});
    const size_t mark = call_details("dbbind").size();
    bind(ctx_);
    EXPECT_EQ(details_since("dbbind", mark), (std::vector<std::string>{
                                                 "1, 1, 3, 44",   // int
                                                 "1, 2, 2, 44",   // smallint
                                                 "1, 3, 2, 44",   // tinyint: as a 16-bit integer
                                                 "1, 4, 11, 2",   // bit: room for the digit and its NUL
                                                 "1, 5, 9, 44",   // real
                                                 "1, 6, 9, 44",   // float
                                                 "1, 7, 8, 44",   // money
                                                 "1, 8, 15, 44",  // smallmoney
                                                 "1, 9, 7, 20",   // datetime
                                                 "1, 10, 16, 20", // smalldatetime
                                                 "1, 11, 11, 44", // decimal: its text, into the driver's block
                                                 "1, 12, 11, 44", // numeric
                                                 "1, 13, 11, 11", // char
                                                 "1, 14, 11, 21", // varchar
                                                 "1, 15, 5, 10",  // binary
                                                 "1, 16, 11, 30", // timestamp: its hex text
                                                 "1, 17, 5, 20",  // varbinary
                                                 "1, 18, 11, 32767",  // text
                                                 "1, 19, 5, 32767",   // image
                                             }));
    for (const HostColumnEntry& e : entries_) EXPECT_EQ(+e.defined_type, +e.host_type);

    // The host wants the int as a double and the smallmoney as a decimal
    // variable still (unchanged): only the int is bound again.
    entries_[0].host_type = 3;
    const size_t second = call_details("dbbind").size();
    bind(ctx_);
    EXPECT_EQ(details_since("dbbind", second), (std::vector<std::string>{"1, 1, 9, 44"}));
    // A cleared defined type asks for a fresh binding.
    entries_[12].defined_type = 0;
    const size_t third = call_details("dbbind").size();
    bind(ctx_);
    EXPECT_EQ(details_since("dbbind", third), (std::vector<std::string>{"1, 13, 11, 11"}));
}

// A variable's length binds as it is: read as 16 bits with its sign, 40000
// would bind with no limit at all.  A variable without room is not bound,
// and its values never reach it: each is cut to nothing (return code 2).
TEST_F(MssHostVariableTest, AVariablesOwnLengthBoundsItsBinding) {
    const char sql[] = "select a, b from t";
    server_.add_rule(sim::query_rule(sql, {sim::column("a", Kind::Text, 20), sim::column("b", Kind::Raw, 20)},
                                     {{Value::of_text("abc"), Value::of_bytes("xyz")}}));
    log_in();
    execute(ctx_, sql);
    describe(ctx_);
    entries_[0].length = 40000;
    entries_[1].length = 0;
    const size_t mark = call_details("dbbind").size();
    bind(ctx_);
    EXPECT_EQ(details_since("dbbind", mark), (std::vector<std::string>{"1, 1, 11, 40000"}));
    send(CMD_FETCH_NEXT);
    EXPECT_EQ(+ctx_->return_code, STATUS_ROW_WARNING);
    EXPECT_EQ(text_of(0), "abc");
    EXPECT_EQ(storage_[0].indicator, 0);
    EXPECT_EQ(storage_[1].indicator, 3);
    EXPECT_TRUE(storage_[1].untouched_from(0));
}

// Text variables without room are not bound either: their values are cut
// to nothing, never shown as a value the variable does not hold.
TEST_F(MssHostVariableTest, ATextVariableWithoutRoomIsCutToNothing) {
    const char sql[] = "select a, b, c from t";
    server_.add_rule(sim::query_rule(
        sql, {sim::column("a", Kind::Text, 20), sim::column("b", Kind::Bit), sim::column("c", Kind::Text, 10)},
        {{Value::of_text("abc"), Value::of_int(1), Value::of_text("defg")}}));
    log_in();
    execute(ctx_, sql);
    describe(ctx_);
    const int32_t lengths[] = {0, 0, -5};
    for (size_t i = 0; i < std::size(lengths); ++i) entries_[i].length = lengths[i];
    const size_t mark = call_details("dbbind").size();
    bind(ctx_);
    EXPECT_EQ(details_since("dbbind", mark), std::vector<std::string>{});
    send(CMD_FETCH_NEXT);
    EXPECT_EQ(+ctx_->return_code, STATUS_ROW_WARNING);
    const int32_t indicators[] = {3, 1, 4};
    for (size_t i = 0; i < std::size(indicators); ++i) {
        SCOPED_TRACE("column " + std::to_string(i + 1));
        EXPECT_EQ(storage_[i].indicator, indicators[i]);
        EXPECT_TRUE(storage_[i].untouched_from(0));
    }
}

// Every type's value as the host reads it, a NULL in every type, and a
// text cut in the middle of the row: only its own indicator shows the cut,
// the columns after it are converted all the same.
TEST_F(MssHostVariableTest, ValuesReachTheHostInItsForms) {
    const std::string long_text(100, 'x');
    const Row values = {Value::of_int(-7),
                        Value::of_int(-300),
                        Value::of_int(200),
                        Value::of_int(1),
                        Value::of_float(0.5),
                        Value::of_float(-2.25),
                        Value::of_decimal("-1.5"),
                        Value::of_decimal("12.3456"),
                        Value::of_date({1997, 10, 29, 11, 12, 59, 500000}),
                        Value::of_date({2079, 6, 6, 23, 59, 0}),
                        Value::of_decimal("123456789.125"),
                        Value::of_decimal("-4.50"),
                        Value::of_text("abc"),
                        Value::of_text("varchar value"),
                        Value::of_bytes("\x01\x02\x03\x04\x05\x06"),
                        Value::of_bytes(std::string("\x00\x00\x00\x00\x00\x00\x12\xAB", 8)),
                        Value::of_bytes(std::string("\xFF\x00\x10", 3)),
                        Value::of_text(long_text),
                        Value::of_bytes(std::string("\x7F", 1))};
    all_types({values, Row(values.size(), Value::null())});
    entries_[17].length = 50;  // the host's text variable holds 46 bytes after its length
    entries_[18].length = 20;
    bind(ctx_);
    for (HostVariableStorage& s : storage_) s.indicator = 0x5A5A;

    send(CMD_FETCH_NEXT);
    EXPECT_EQ(+ctx_->return_code, STATUS_ROW_WARNING);
    EXPECT_EQ(value_of<int32_t>(0), -7);
    EXPECT_EQ(value_of<int16_t>(1), -300);
    EXPECT_EQ(value_of<int16_t>(2), 200);
    EXPECT_EQ(text_of(3), "1");
    EXPECT_EQ(value_of<double>(4), 0.5);
    EXPECT_EQ(value_of<double>(5), -2.25);
    const HostDecimal money = value_of<HostDecimal>(6);
    EXPECT_EQ(money.sign, 1);
    EXPECT_EQ(money.scale, 4);
    EXPECT_EQ(money.magnitude[0], 15000u);
    const HostDecimal small_money = value_of<HostDecimal>(7);
    EXPECT_EQ(small_money.sign, 0);
    EXPECT_EQ(small_money.magnitude[0], 123456u);
    // Dates: the fields up to the byte the host keeps unused.
    const auto date_fields = [this](size_t i, HostDateTime want) {
        const HostDateTime got = value_of<HostDateTime>(i);
        return std::memcmp(&got, &want, offsetof(HostDateTime, unused)) == 0;
    };
    EXPECT_TRUE(date_fields(8, HostDateTime{500000, 97, 9, 29, 11, 12, 59, 0}));
    EXPECT_TRUE(date_fields(9, HostDateTime{0, 179, 5, 6, 23, 59, 0, 0}));
    // Decimals arrive whole: three decimals (beyond money's four places
    // they would be rounded) and all nine integer digits.
    const HostDecimal decimal = value_of<HostDecimal>(10);
    EXPECT_EQ(decimal.sign, 0);
    EXPECT_EQ(decimal.scale, 3);
    EXPECT_EQ(decimal.magnitude[0], 3197704837u);  // 123456789125 = 28 * 2^32 + 3197704837
    EXPECT_EQ(decimal.magnitude[1], 28u);
    const HostDecimal numeric = value_of<HostDecimal>(11);
    EXPECT_EQ(numeric.sign, 1);
    EXPECT_EQ(numeric.scale, 2);
    EXPECT_EQ(numeric.magnitude[0], 450u);
    EXPECT_EQ(text_of(12), "abc");
    EXPECT_EQ(text_of(13), "varchar value");
    EXPECT_EQ(counted_of(14), "\x01\x02\x03\x04\x05\x06");
    EXPECT_EQ(text_of(15), "0x00000000000012AB");
    EXPECT_EQ(counted_of(16), std::string("\xFF\x00\x10", 3));
    EXPECT_EQ(counted_of(17), std::string(46, 'x'));
    EXPECT_EQ(counted_of(18), std::string("\x7F", 1));
    for (size_t i = 0; i < storage_.size(); ++i) {
        SCOPED_TRACE("column " + std::to_string(i + 1));
        EXPECT_EQ(storage_[i].indicator, i == 17 ? 100 : 0);
    }
    // A decimal variable is the 16-byte HostDecimal: its text never reaches it.
    for (size_t i : {6u, 7u, 10u, 11u}) EXPECT_TRUE(storage_[i].untouched_from(sizeof(HostDecimal))) << i;

    std::vector<HostVariableStorage> before = storage_;
    send(CMD_FETCH_NEXT);
    EXPECT_EQ(+ctx_->return_code, 0);
    for (size_t i = 0; i < storage_.size(); ++i) {
        SCOPED_TRACE("column " + std::to_string(i + 1));
        EXPECT_EQ(storage_[i].indicator, -1);
        EXPECT_EQ(storage_[i].bytes, before[i].bytes);
    }
    send(CMD_FETCH_NEXT);
    EXPECT_EQ(+ctx_->return_code, STATUS_NO_MORE_RESULTS);
}

// A decimal past money's range arrives whole; through the money binding it
// failed the row with a conversion error.
TEST_F(MssHostVariableTest, ADecimalBeyondMoneysRangeArrivesWhole) {
    const char sql[] = "select big from wide";
    server_.add_rule(sim::query_rule(sql, {sim::column("big", Kind::Number, 0, 28, 6)},
                                     {{Value::of_decimal("-1234567890123456789012.345678")}}));
    log_in();
    execute(ctx_, sql);
    describe(ctx_);
    bind(ctx_);
    send(CMD_FETCH_NEXT);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(storage_[0].indicator, 0);
    HostDecimal want{};
    host_decimal_from_text(&want, "-1234567890123456789012.345678");
    const HostDecimal got = value_of<HostDecimal>(0);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0);
    EXPECT_EQ(got.scale, 6);
    EXPECT_TRUE(storage_[0].untouched_from(sizeof(HostDecimal)));
}

// A number column read into a decimal variable: the description marks no
// kind for it, so the bind takes money and the value arrives as money's
// decimal of scale 4, whatever the kind the host left in the entry.
TEST_F(MssHostVariableTest, ANumberIntoADecimalVariableArrivesThroughMoney) {
    const char sql[] = "select i, s, z from nums";
    server_.add_rule(sim::query_rule(
        sql, {sim::column("i", Kind::Int4), sim::column("s", Kind::Int2), sim::column("z", Kind::Int4)},
        {{Value::of_int(7), Value::of_int(-3), Value::of_int(12)}}));
    log_in();
    execute(ctx_, sql);
    describe(ctx_);
    struct Case {
        uint16_t host_type;
        uint16_t kind;  // as the host left it
        uint8_t sign;
        uint32_t magnitude;
    };
    const Case cases[] = {{4, kUnmarked, 0, 70000}, {17, kUnmarked, 1, 30000}, {4, 0, 0, 120000}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        entries_[i].host_type = cases[i].host_type;
        entries_[i].kind = cases[i].kind;
    }
    const size_t mark = call_details("dbbind").size();
    bind(ctx_);
    EXPECT_EQ(details_since("dbbind", mark), (std::vector<std::string>{"1, 1, 8, 44", "1, 2, 8, 44", "1, 3, 8, 44"}));
    send(CMD_FETCH_NEXT);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("column " + std::to_string(i + 1));
        HostDecimal want{};
        want.sign = cases[i].sign;
        want.scale = 4;
        want.magnitude[0] = cases[i].magnitude;
        const HostDecimal got = value_of<HostDecimal>(i);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0);
        EXPECT_EQ(storage_[i].indicator, 0);
        EXPECT_TRUE(storage_[i].untouched_from(sizeof(HostDecimal)));
    }
}

// A fetch whose host has no variables (an array it never gave, or none
// left) reads the row and writes nothing.
TEST_F(MssHostVariableTest, AFetchWithoutVariablesWritesNothing) {
    const char sql[] = "select a from t";
    server_.add_rule(sim::query_rule(sql, {sim::column("a", Kind::Int4)}, {{Value::of_int(9)}}));
    log_in();
    execute(ctx_, sql);
    ctx_->column_array = nullptr;
    ctx_->column_count = 3;
    send(CMD_DESCRIBE_COLUMNS);
    send(CMD_BIND_COLUMNS);
    send(CMD_FETCH_NEXT);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    send(CMD_FETCH_NEXT);
    EXPECT_EQ(+ctx_->return_code, STATUS_NO_MORE_RESULTS);
}

// The rows of every result set with columns, in turn: at the end of one
// the next result with columns is current (return code 1), results
// without columns are passed over, and after the last the answer is 3.
TEST_F(MssHostVariableTest, FetchAcrossTheResultSetsOfABatch) {
    const char sql[] = "select a from one update t set x = 1 select b, c from two";
    sim::ResultSet one;
    one.columns = {sim::column("a", Kind::Int4)};
    one.rows = {{Value::of_int(1)}, {Value::of_int(2)}};
    sim::ResultSet update;
    update.rows_affected = 4;
    sim::ResultSet two;
    two.columns = {sim::column("b", Kind::Text, 10), sim::column("c", Kind::Int2)};
    two.rows = {{Value::of_text("x"), Value::of_int(3)}};
    sim::Rule rule;
    rule.match.text = sql;
    rule.reply.results = {one, update, two};
    server_.add_rule(rule);
    log_in();
    const size_t mark = statements().size();
    execute(ctx_, sql);

    describe(ctx_);
    ASSERT_EQ(entries_.size(), 1u);
    bind(ctx_);
    for (int32_t want : {1, 2}) {
        send(CMD_FETCH_NEXT);
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_EQ(value_of<int32_t>(0), want);
    }
    send(CMD_FETCH_NEXT);
    EXPECT_EQ(+ctx_->return_code, STATUS_NO_MORE_ROWS);

    describe(ctx_);
    ASSERT_EQ(entries_.size(), 2u);
    bind(ctx_);
    send(CMD_FETCH_NEXT);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(text_of(0), "x");
    EXPECT_EQ(value_of<int16_t>(1), 3);
    send(CMD_FETCH_NEXT);
    EXPECT_EQ(+ctx_->return_code, STATUS_NO_MORE_RESULTS);
    EXPECT_EQ(statements().size(), mark + 1);
    EXPECT_EQ(statements().back(), sql);
}

// A message other than a conversion notice that comes with a row fails
// the fetch; a conversion notice leaves return code 2 and the row.
TEST_F(MssHostVariableTest, MessagesWithARow) {
    struct Case {
        int severity;
        int32_t return_code;
    };
    for (const Case& c : {Case{4, STATUS_ROW_WARNING}, Case{16, 8134}}) {
        SCOPED_TRACE(c.severity);
        const std::string sql = "select a from t" + std::to_string(c.severity);
        sim::Rule rule = sim::query_rule(sql, {sim::column("a", Kind::Int4)}, {{Value::of_int(9)}});
        sim::Message m;
        m.number = 8134;
        m.severity = c.severity;
        m.text = "Divide by zero error encountered.";
        m.phase = sim::Phase::Row;
        rule.reply.messages = {m};
        server_.add_rule(rule);
        if (!ctx_->dbms_handle) log_in();
        execute(ctx_, sql.c_str());
        describe(ctx_);
        bind(ctx_);
        storage_[0].indicator = 0x5A5A;
        send(CMD_FETCH_NEXT);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_STREQ(ctx_->message, "Divide by zero error encountered.");
        EXPECT_EQ(storage_[0].indicator, c.severity == 4 ? 0 : 0x5A5A);
        send(CMD_CANCEL);
    }
}

}  // namespace
