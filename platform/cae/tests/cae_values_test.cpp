// The value formats: DESCRIBE's types and lengths, fetched values in every
// requested form with their indicators and the cut warning, and input
// variables as the server receives them.
#include <cmath>

#include "platform/cae/tests/cae_test_support.h"

namespace cae_test {
namespace {

using ValuesTest = CaeTest;

std::string hex(const void* data, size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        // Going through unsigned char keeps bytes above 0x7F from turning negative: 0x9D gives the
        // indexes 9 and 13, so "9D".
        const unsigned char byte = static_cast<const unsigned char*>(data)[i];
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// One value serves the date, time and timestamp cases; each shows just its own part, and the last
// field appears as the fraction .123456.
sim::DateTime moment() { return {1995, 3, 7, 10, 20, 30, 123456}; }

// Signs on before each test and runs a whole prepare, open, fetch and close per value, so a test
// is mostly a table of cases checked against the returned copy of the results.
class FetchTest : public ValuesTest {
protected:
    // Fetches one value of a column into a variable of the given form;
    // answers the SQLCODE, the bytes written and the indicator.
    struct Fetched {
        int32_t sqlcode;
        // The whole buffer, including the '#' filler, so that a write past the expected end shows
        // up.
        std::string bytes;
        // 0 for a value that fits, the full length of a cut character value, or
        // CAE_INDICATOR_NULL.
        int16_t indicator;
        // Taken from sqlwarn[1]: 'W' when the value was cut, otherwise a blank.
        char warning;
        std::string tokens;
    };
    Fetched fetch_one(const sim::Column& column, const sim::Value& value, int16_t type, int16_t length,
                      size_t area = 0, bool with_indicator = true) {
        // A new table name per call, T1, T2 and so on, gives every case its own scripted
        // statement, so one case cannot be answered with the row of another.
        const std::string text = "SELECT V FROM T" + std::to_string(++statements_);
        query(text, {column}, {{value}});
        EXPECT_EQ(prepare(4, 7, text.c_str()), 0);
        EXPECT_EQ(open(4, 7), 0);
        // Two spare bytes follow the value; they also make room for the length prefix of type 448.
        // Decimals must pass an area, because their length is a code and not a size.
        std::vector<char> buffer(area ? area : static_cast<size_t>(length) + 2, '#');
        // A start value that no case expects, so an indicator that was not written is noticed.
        int16_t indicator = 99;
        const std::vector<Var> out{{type, length, buffer.data(), with_indicator ? &indicator : nullptr}};
        // Braced initialisers are evaluated left to right, so the fetch has run before the
        // indicator and sqlca_ are read. Do not move the fetch behind them or replace the braces
        // with a call. The copies must also be taken before the close, which reports into the same
        // sqlca_.
        Fetched fetched{fetch(4, 7, out), "", indicator, sqlca_.sqlwarn[1], sqlerrmc(sqlca_)};
        fetched.bytes.assign(buffer.begin(), buffer.end());
        EXPECT_EQ(close(4, 7), 0);
        return fetched;
    }
    void SetUp() override {
        // The base has to run first, since it installs the server that the sign-on talks to.
        CaeTest::SetUp();
        ASSERT_EQ(sign_on(), 0);
    }

private:
    int statements_ = 0;
};

TEST_F(FetchTest, PackedDecimals) {
    struct Case {
        const char* what;
        sim::Value value;
        int precision, scale;
        const char* packed;  // hex; NULL: a conversion error
    };
    // Each digit takes a nibble and the sign the last one, C for plus and D for minus: 123.45
    // becomes 12 34 5C. With four digits the count is odd, so a zero goes in front: 01 23 4C.
    // Surplus decimals are dropped, not rounded, so 9.999 becomes 9.99. Surplus integer digits are
    // an error: 1234.5 at scale 2 would need six digits where five fit.
    const Case cases[] = {
        {"DECIMAL(5,2) positive", sim::Value::of_decimal("123.45"), 5, 2, "12345C"},
        {"DECIMAL(5,2) negative", sim::Value::of_decimal("-123.45"), 5, 2, "12345D"},
        {"even precision has a filler nibble", sim::Value::of_decimal("1234"), 4, 0, "01234C"},
        {"DECIMAL(2,2)", sim::Value::of_decimal("-.5"), 2, 2, "050D"},
        {"rescaled by truncation", sim::Value::of_decimal("9.999"), 5, 2, "00999C"},
        {"an integer", sim::Value::of_int(-42), 5, 2, "04200D"},
        {"a float", sim::Value::of_float(2.5), 3, 1, "025C"},
        {"negative zero is positive", sim::Value::of_decimal("-0.001"), 3, 2, "000C"},
        {"integer digits do not fit", sim::Value::of_decimal("1234.5"), 5, 2, nullptr},
        {"a text that is no number", sim::Value::of_text("abc"), 5, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Precision 5 needs five digits and a sign, six nibbles, so 3 bytes. With the area set to
        // exactly that, the hex comparison covers the whole buffer.
        const int bytes = cae_packed_size(c.precision);
        // The column stays the same for all cases; precision and scale of the result come from the
        // variable. Adding 1 to a type selects its nullable form.
        const Fetched f = fetch_one(sim::column("D", sim::Kind::Number, 0, 9, 3), c.value, CAE_SQL_DECIMAL + 1,
                                    cae_decimal_length(c.precision, c.scale), static_cast<size_t>(bytes));
        if (!c.packed) {
            EXPECT_EQ(f.sqlcode, CAE_ERR_CONVERSION);
            // The message token names the column whose value could not be converted.
            EXPECT_EQ(f.tokens, "D");
            continue;
        }
        EXPECT_EQ(f.sqlcode, 0);
        EXPECT_EQ(hex(f.bytes.data(), f.bytes.size()), c.packed);
        EXPECT_EQ(f.indicator, 0);
    }
}

TEST_F(FetchTest, CharacterForms) {
    struct Case {
        const char* what;
        sim::Column column;
        sim::Value value;
        int16_t type;
        int16_t length;
        std::string bytes;  // the whole area: length + 2 bytes, '#' where nothing was written
        int16_t indicator;
        char warning;
    };
    const sim::Column text = sim::column("C", sim::Kind::Text, 40);
    // A 460 value shorter than the area gets a NUL and one of exactly its length gets none. A
    // longer one gives up a character for the NUL: the 11 characters of LONGVARCHAR in 8 bytes
    // leave 7 and a NUL, with indicator 11. Type 448 starts with a two-byte count, low byte first.
    // Strings holding NULs need an explicit size, and the split literals keep "abc" from being
    // read as part of the hex escape before it.
    const Case cases[] = {
        {"460 shorter gets a NUL", text, sim::Value::of_text("CHAR"), CAE_SQL_NTS, 8, std::string("CHAR\0###", 8) + "##", 0, ' '},
        {"460 exact fit has none", text, sim::Value::of_text("TIMESTMP"), CAE_SQL_NTS, 8, "TIMESTMP##", 0, ' '},
        {"460 longer is cut", text, sim::Value::of_text("LONGVARCHAR"), CAE_SQL_NTS, 8, std::string("LONGVAR\0##", 10), 11, 'W'},
        {"461 is nullable 460", text, sim::Value::of_text("ab"), CAE_SQL_NTS + 1, 4, std::string("ab\0###", 6), 0, ' '},
        {"460 keeps blanks and bytes", text, sim::Value::of_bytes(std::string("\x01\x00\x02\x00  ", 6)), CAE_SQL_NTS, 8,
         std::string("\x01\x00\x02\x00  \0###", 10), 0, ' '},
        {"452 is blank-padded", text, sim::Value::of_text("Y"), CAE_SQL_CHAR, 3, "Y  ##", 0, ' '},
        {"452 cut", text, sim::Value::of_text("YES"), CAE_SQL_CHAR, 1, "Y##", 3, 'W'},
        {"448 has a length first", text, sim::Value::of_text("abc"), CAE_SQL_VARCHAR, 5, std::string("\x03\x00" "abc##", 7), 0, ' '},
        {"448 cut", text, sim::Value::of_text("abcdef"), CAE_SQL_VARCHAR + 1, 2, std::string("\x02\x00" "ab", 4), 6, 'W'},
        {"integer as 460", sim::column("N", sim::Kind::Integer), sim::Value::of_int(-17), CAE_SQL_NTS, 6,
         std::string("-17\0####", 8), 0, ' '},
        {"decimal as 460", sim::column("N", sim::Kind::Number, 0, 5, 2), sim::Value::of_decimal("-1.50"), CAE_SQL_NTS, 8,
         std::string("-1.50\0####", 10), 0, ' '},
        {"DATE", sim::column("D", sim::Kind::Date), sim::Value::of_date(moment()), CAE_SQL_DATE, 10, "1995-03-07##", 0, ' '},
        {"TIME", sim::column("T", sim::Kind::Time), sim::Value::of_date(moment()), CAE_SQL_TIME, 8, "10.20.30##", 0, ' '},
        {"TIMESTAMP", sim::column("S", sim::Kind::TimeStamp), sim::Value::of_date(moment()), CAE_SQL_TIMESTAMP + 1, 26,
         "1995-03-07-10.20.30.123456##", 0, ' '},
        {"TIMESTAMP as 460", sim::column("S", sim::Kind::TimeStamp), sim::Value::of_date(moment()), CAE_SQL_NTS, 27,
         std::string("1995-03-07-10.20.30.123456\0##", 29), 0, ' '},
        {"NULL leaves the value", text, sim::Value::null(), CAE_SQL_NTS, 4, "######", CAE_INDICATOR_NULL, ' '},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Fetched f = fetch_one(c.column, c.value, c.type, c.length);
        // A cut value or a NULL with an indicator still answers 0; only the warning or the
        // indicator tells them apart.
        EXPECT_EQ(f.sqlcode, 0);
        EXPECT_EQ(f.bytes, c.bytes);
        EXPECT_EQ(f.indicator, c.indicator);
        EXPECT_EQ(f.warning, c.warning);
    }
}

TEST_F(FetchTest, NumericForms) {
    struct Case {
        const char* what;
        sim::Value value;
        int16_t type;
        double expected;  // NAN: a conversion error
    };
    // 40000 exceeds the smallint limit of 32767 and is refused rather than wrapped. Decimals lose
    // their fraction towards zero, so -7.9 gives -7.
    const Case cases[] = {
        {"integer", sim::Value::of_int(70000), CAE_SQL_INTEGER, 70000},
        {"smallint", sim::Value::of_int(-300), CAE_SQL_SMALLINT + 1, -300},
        {"smallint out of range", sim::Value::of_int(40000), CAE_SQL_SMALLINT, NAN},
        {"decimal truncated to integer", sim::Value::of_decimal("-7.9"), CAE_SQL_INTEGER, -7},
        {"text to integer", sim::Value::of_text("12"), CAE_SQL_INTEGER, 12},
        {"float", sim::Value::of_decimal("2.25"), CAE_SQL_FLOAT, 2.25},
        {"date to integer", sim::Value::of_date(moment()), CAE_SQL_INTEGER, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Length 8 is passed for every type, the widest being the double; integers are read back
        // from the first 4 or 2 bytes.
        const Fetched f = fetch_one(sim::column("N", sim::Kind::Number, 0, 9, 2), c.value, c.type, 8);
        // NAN compares unequal to everything, itself included, so it has to be tested with isnan.
        if (std::isnan(c.expected)) {
            EXPECT_EQ(f.sqlcode, CAE_ERR_CONVERSION);
            continue;
        }
        ASSERT_EQ(f.sqlcode, 0);
        // Strips the nullable form, so the smallint case with type + 1 is still read as a
        // smallint.
        const int16_t base = cae_base_type(c.type);
        double got = 0;
        if (base == CAE_SQL_INTEGER) {
            int32_t n;
            // The buffer holds plain characters, so the number is copied out rather than read
            // through a cast pointer.
            std::memcpy(&n, f.bytes.data(), 4);
            got = n;
        } else if (base == CAE_SQL_SMALLINT) {
            int16_t n;
            std::memcpy(&n, f.bytes.data(), 2);
            got = n;
        } else {
            std::memcpy(&got, f.bytes.data(), 8);
        }
        // An exact comparison works because every expected number, 2.25 included, is exactly
        // representable as a double.
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(FetchTest, NullWithoutIndicator) {
    const sim::Column text = sim::column("C", sim::Kind::Text, 8);
    EXPECT_EQ(fetch_one(text, sim::Value::null(), CAE_SQL_NTS, 8, 0, false).sqlcode, CAE_ERR_NULL_NO_INDICATOR);
    // Collecting the violation also clears it, which keeps TearDown from failing the test.
    EXPECT_EQ(take_violations(),
              std::vector<std::string>{"NULL of column \"C\" fetched into a variable without indicator"});
    cae::Fidelity fidelity;
    // With this switch the same fetch succeeds without a violation, and all ten bytes (8 and the 2
    // spare) keep their filler.
    fidelity.lenient_null = true;
    cae::set_fidelity(fidelity);
    const Fetched f = fetch_one(text, sim::Value::null(), CAE_SQL_NTS, 8, 0, false);
    EXPECT_EQ(f.sqlcode, 0);
    EXPECT_EQ(f.bytes, std::string(10, '#'));
}

TEST_F(ValuesTest, DescribeReportsTypesLengthsAndNames) {
    ASSERT_EQ(sign_on(), 0);
    sim::Column not_null = sim::column("ID", sim::Kind::Integer);
    // The one column that is not nullable, so it reports the even type 496 while the last column,
    // also an integer, reports 497.
    not_null.nullable = false;
    sim::Column catalog = sim::column("COLTYPE", sim::Kind::FixedText, 8);
    // Overrides the type derived from the kind: a fixed text such as CODE reports 453, this one
    // 461, the nullable form of 460.
    catalog.native_type = CAE_SQL_NTS;
    const std::vector<sim::Column> columns{
        not_null,
        sim::column("SMALL", sim::Kind::Int2),
        sim::column("AMOUNT", sim::Kind::Number, 0, 7, 2),
        sim::column("RATE", sim::Kind::Float),
        sim::column("NAME", sim::Kind::Text, 30),
        sim::column("CODE", sim::Kind::FixedText, 3),
        sim::column("NOTE", sim::Kind::LongText, 32700),
        sim::column("BORN", sim::Kind::Date),
        sim::column("AT", sim::Kind::Time),
        sim::column("STAMP", sim::Kind::TimeStamp),
        catalog,
        sim::column("A_COLUMN_NAME_LONGER_THAN_THIRTY_CHARS", sim::Kind::Integer),
    };
    // Type and length in column order. For the decimal, 0x0207 holds scale 2 in the high byte and
    // precision 7 in the low byte.
    const std::vector<std::pair<int16_t, int16_t>> expected{
        {496, 4}, {501, 2}, {485, 0x0207}, {481, 8}, {449, 30}, {453, 3}, {457, 32700},
        {385, 10}, {389, 8}, {393, 26}, {461, 8}, {497, 4}};
    query("SELECT * FROM T", columns, {});
    sim::Reply warned;
    warned.results.push_back(result(columns, {}));
    // Preparing this statement still answers 0; the number comes back as the SQLCODE of its
    // DESCRIBE.
    warned.statement_type = 238;
    rule("SELECT * FROM W", warned);
    ASSERT_EQ(prepare(4, 7, "SELECT * FROM T"), 0);
    CaeSqlda sqlda{};
    sqlda.sqln = 12;
    // Only the addresses of these two matter: they mark the first entry so that a DESCRIBE
    // overwriting its pointers is noticed.
    char data = 0;
    int16_t indicator = 0;
    sqlda.sqlvar[0].sqldata = &data;
    sqlda.sqlvar[0].sqlind = &indicator;
    ASSERT_EQ(run(4, CAE_CALL_DESCRIBE, 7, nullptr, {}, nullptr, &sqlda), 0);
    // An ASSERT, since the loop below relies on all twelve entries being filled.
    ASSERT_EQ(sqlda.sqld, 12);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(columns[i].name);
        EXPECT_EQ(sqlda.sqlvar[i].sqltype, expected[i].first);
        EXPECT_EQ(sqlda.sqlvar[i].sqllen, expected[i].second);
        // Names are cut to 30 characters, so the last one ends in "THAN_THIR". They are compared
        // by their stored length, not up to a NUL.
        const std::string name = columns[i].name.substr(0, 30);
        EXPECT_EQ(std::string(sqlda.sqlvar[i].sqlname.data, static_cast<size_t>(sqlda.sqlvar[i].sqlname.length)), name);
    }
    EXPECT_EQ(sqlda.sqlvar[0].sqldata, &data) << "DESCRIBE leaves SQLDATA alone";
    EXPECT_EQ(sqlda.sqlvar[0].sqlind, &indicator) << "and SQLIND";
    // One entry too few is refused, yet sqld still answers the 12 that are needed, so a caller can
    // enlarge its area and ask again.
    sqlda.sqln = 11;
    EXPECT_EQ(run(4, CAE_CALL_DESCRIBE, 7, nullptr, {}, nullptr, &sqlda), CAE_ERR_SQLDA_TOO_SMALL);
    EXPECT_EQ(sqlda.sqld, 12);
    ASSERT_EQ(prepare(4, 8, "SELECT * FROM W"), 0);
    sqlda.sqln = 12;
    EXPECT_EQ(run(4, CAE_CALL_DESCRIBE, 8, nullptr, {}, nullptr, &sqlda), 238) << "a scripted warning";
}

TEST_F(ValuesTest, FetchIntoTheCallersSqlda) {
    ASSERT_EQ(sign_on(), 0);
    query("SELECT A, B FROM T", {sim::column("A", sim::Kind::Integer), sim::column("B", sim::Kind::Text, 5)},
          {{sim::Value::of_int(5), sim::Value::of_text("toolong")}});
    ASSERT_EQ(prepare(4, 2, "SELECT A, B FROM T"), 0);
    ASSERT_EQ(open(4, 2), 0);
    CaeSqlda sqlda{};
    sqlda.sqln = 2;
    // More entries in use than the area has room for: the fetch is refused and recorded as a
    // violation. The cursor does not move, as the journal shows row 1 for the fetch that follows.
    sqlda.sqld = 3;
    EXPECT_EQ(run(4, CAE_CALL_FETCH, 2, nullptr, {}, nullptr, &sqlda), CAE_ERR_SQLDA_TOO_SMALL);
    EXPECT_EQ(take_violations().size(), 1u);
    int32_t a = 0;
    // Six bytes take five characters and the NUL of a cut value. The seven characters of "toolong"
    // leave "toolo" and indicator 7.
    char b[6];
    int16_t indicators[2] = {9, 9};
    sqlda.sqld = 2;
    sqlda.sqlvar[0] = {CAE_SQL_INTEGER + 1, 4, reinterpret_cast<char*>(&a), &indicators[0], {}};
    sqlda.sqlvar[1] = {CAE_SQL_NTS + 1, 6, b, &indicators[1], {}};
    EXPECT_EQ(run(4, CAE_CALL_FETCH, 2, nullptr, {}, nullptr, &sqlda), 0);
    EXPECT_EQ(a, 5);
    EXPECT_STREQ(b, "toolo");
    EXPECT_EQ(indicators[0], 0);
    EXPECT_EQ(indicators[1], 7);
    // The first warning flag is raised along with the specific one for the cut.
    EXPECT_EQ(sqlca_.sqlwarn[0], 'W');
    EXPECT_EQ(sqlca_.sqlwarn[1], 'W');
    EXPECT_EQ(calls("4 fetch").back(), "QSIBM4 s2, sqlda(sqld 2, sqln 2), row 1 -> 00000, cut");
    EXPECT_EQ(close(4, 2), 0);
}

TEST_F(ValuesTest, InputVariablesReachTheServer) {
    ASSERT_EQ(sign_on(), 0);
    const char* text = "SELECT COUNT(*) FROM SYSIBM.SYSTABLES WHERE CREATOR = ? AND NAME = ? AND N = ? AND D = ?";
    query(text, {sim::column("N", sim::Kind::Int2)}, {});
    // The array is longer than the text and padded with NULs; the server must receive the six
    // characters, not all nine bytes.
    char creator[9] = "QSUSER";
    char name[19] = "QSCATTBL_LONG_NAME";  // all 18 characters and a NUL
    int16_t n = -3;
    // Digits 12345 with sign nibble D, read at precision 5 and scale 2: -123.45.
    unsigned char packed[3] = {0x12, 0x34, 0x5D};
    ASSERT_EQ(prepare(2, 2, text), 0);
    ASSERT_EQ(open(2, 2, {{CAE_SQL_NTS, 9, creator}, {CAE_SQL_NTS, 19, name}, {CAE_SQL_SMALLINT, 2, &n},
                          {CAE_SQL_DECIMAL, cae_decimal_length(5, 2), packed}}),
              0);
    // Gathers the input values of every journalled OPEN, so the size check below also proves that
    // the statement was opened just once.
    const std::vector<std::vector<sim::Input>> executions = [&] {
        std::vector<std::vector<sim::Input>> all;
        for (const auto& e : server_.journal())
            if (e.kind == sim::JournalEntry::Kind::Call && e.name == std::string("4 open")) all.push_back(e.inputs);
        return all;
    }();
    ASSERT_EQ(executions.size(), 1u);
    ASSERT_EQ(executions[0].size(), 4u);
    EXPECT_EQ(executions[0][0].value.text, "QSUSER");
    EXPECT_EQ(executions[0][1].value.text, "QSCATTBL_LONG_NAME");
    EXPECT_EQ(executions[0][2].value.integer, -3);
    // A decimal arrives as text, with sign and point restored, while the smallint arrives as an
    // integer.
    EXPECT_EQ(executions[0][3].value.text, "-123.45");
    // The journal shows descriptor and index, then type and length, then the value.
    EXPECT_EQ(calls("7 set_variable")[0], "d1[0] 460/9 'QSUSER'");
    EXPECT_EQ(close(2, 2), 0);
}

TEST_F(ValuesTest, PackedInputsThatAreNoDecimalAreRefused) {
    ASSERT_EQ(sign_on(), 0);
    const char* text = "SELECT N FROM T WHERE D = ?";
    query(text, {sim::column("N", sim::Kind::Int2)}, {});
    // One prepare serves every OPEN below; a refused one must leave the section closed, or the
    // valid OPEN at the end would fail.
    ASSERT_EQ(prepare(2, 2, text), 0);
    struct Case {
        const char* what;
        int16_t length;
        std::vector<unsigned char> packed;
    };
    // Each case breaks one rule of the format: digits and filler must be 0 to 9, the last nibble
    // must be a sign, the scale may not exceed the precision, and there must be at least one
    // digit.
    const Case cases[] = {
        {"a digit nibble above 9", cae_decimal_length(5, 2), {0x1A, 0x34, 0x5C}},
        {"a filler nibble above 9", cae_decimal_length(4, 0), {0xF1, 0x23, 0x4C}},
        {"a digit where the sign goes", cae_decimal_length(5, 2), {0x12, 0x34, 0x55}},
        {"scale above precision", cae_decimal_length(2, 5), {0x12, 0x3C, 0x00}},
        {"no digits", cae_decimal_length(0, 0), {0x0C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases are const but a variable takes a writable address, hence the copy.
        std::vector<unsigned char> packed = c.packed;
        EXPECT_EQ(open(2, 2, {{CAE_SQL_DECIMAL, c.length, packed.data()}}), CAE_ERR_CONVERSION);
        // Inputs have no column name, so the token gives the position instead, counted from 1.
        EXPECT_EQ(sqlerrmc(sqlca_), ":1");
        const std::string shown = calls("7 set_variable").back();
        EXPECT_EQ(shown.substr(shown.rfind(' ') + 1), "unreadable");
    }
    // Checked before the valid OPEN below.
    EXPECT_EQ(server_.statements(), std::vector<std::string>{text}) << "no refused OPEN reached the server";
    // The largest size: 31 digits and the sign fill all 32 nibbles of 16 bytes.
    unsigned char limit[16] = {0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99,
                               0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9D};
    ASSERT_EQ(open(2, 2, {{CAE_SQL_DECIMAL, cae_decimal_length(31, 31), limit}}), 0);
    // Precision and scale are both 31, so the length is 31 * 256 + 31 = 7967 and every digit
    // stands behind the point.
    EXPECT_EQ(calls("7 set_variable").back(), "d1[0] 484/7967 -0." + std::string(31, '9'));
    EXPECT_EQ(close(2, 2), 0);
}

}  // namespace
}  // namespace cae_test
