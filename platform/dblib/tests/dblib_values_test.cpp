// What the library writes: every bind type over the server's values, with
// the reference values of the native layouts, and dbconvert / dbdatecrack.
#include <cstring>

#include "platform/dblib/tests/dblib_test_support.h"

namespace {

using sim::column;
using sim::Value;

// Bytes from hex pairs, blanks ignored.
std::string bytes(const char* hex) {
    // Hex digits must come in complete pairs: each step takes two characters and moves on by two,
    // so blanks may stand only between pairs. An empty text gives an empty string.
    std::string out;
    for (const char* c = hex; *c;) {
        if (*c == ' ') {
            ++c;
            continue;
        }
        // Passing just two characters keeps std::stoi from running on through neighbouring digits.
        // Values from 80 up become negative where char is signed, but the stored bit pattern is
        // the wanted one: "c8" gives 200, stored as byte 0xC8.
        out += static_cast<char>(std::stoi(std::string(c, 2), nullptr, 16));
        c += 2;
    }
    return out;
}

// The last field of the DateTime is a thousandth of the given unit, so 996 ms goes in as 996000.
Value date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return Value::of_date(sim::DateTime{y, mo, d, h, mi, s, ms * 1000});
}

// Only kind and scale vary between cases. Scale matters for decimals turned into text: with scale
// 2 the value 3.5 is expected as "3.50".
sim::Column typed(sim::Kind kind, int16_t scale = 0) {
    sim::Column c = column("c", kind, 0, 10, scale);
    return c;
}

class ValuesTest : public ConnectedTest {};

// The fill is neither NUL, zero nor blank, so padding or a terminator written by the library
// always differs from an untouched byte. Buffers compared with it byte by byte are unsigned char,
// since 0xEE in a signed char would compare as a negative number.
constexpr unsigned char kFill = 0xEE;

// Each case fetches one value into a buffer filled with 0xEE: the bytes
// written must be exactly the expected ones, and the byte after them
// untouched.
TEST_F(ValuesTest, EachBindTypeWritesTheValueInItsLayout) {
    // Built without typed() because this case needs the column name "timestamp" and length 8. Its
    // eight bytes are expected as sixteen upper-case hex digits and a NUL.
    sim::Column timestamp = column("timestamp", sim::Kind::RowVersion, 8);
    // varlen counts for text and binary binds only. The integer cases pass 44 to show that it is
    // ignored there: TINYBIND still writes a single byte. For NTBSTRINGBIND and STRINGBIND it
    // includes the NUL, and 0 means no limit.
    struct Case {
        const char* what;
        sim::Column column;
        Value value;
        int16_t bind;
        DBINT varlen;
        std::string expected;
    };
    // Money is the amount times 10000, high half first, each half little-endian: -1.5 becomes
    // -15000, so ff ff ff ff then 68 c5 ff ff. Datetime is a signed day count from 1900-01-01
    // followed by 1/300 second ticks: 996 ms is 298.8 ticks, rounded to 299, or 2b 01.
    // Smalldatetime holds an unsigned 16-bit day and the minute of the day: 65535 and 1439. Texts
    // with a NUL are built with an explicit length, as std::string would otherwise stop before the
    // terminator and leave it unchecked.
    const Case cases[] = {
        {"int1 as TINY", typed(sim::Kind::Int1), Value::of_int(200), TINYBIND, 44, bytes("c8")},
        {"int1 as SMALL", typed(sim::Kind::Int1), Value::of_int(200), SMALLBIND, 44, bytes("c8 00")},
        {"int4 as INT", typed(sim::Kind::Int4), Value::of_int(-2), INTBIND, 44, bytes("fe ff ff ff")},
        {"flt8 as FLT8", typed(sim::Kind::Float8), Value::of_float(1.5), FLT8BIND, 0, bytes("00 00 00 00 00 00 f8 3f")},
        {"money -1.5", typed(sim::Kind::Money), Value::of_decimal("-1.5"), MONEYBIND, 0, bytes("ff ff ff ff 68 c5 ff ff")},
        {"decimal as MONEY, rounded", typed(sim::Kind::Number, 5), Value::of_decimal("-12.34565"), MONEYBIND, 0,
         bytes("ff ff ff ff bf 1d fe ff")},
        {"smallmoney 2.5", typed(sim::Kind::SmallMoney), Value::of_decimal("2.5"), SMALLMONEYBIND, 0,
         bytes("a8 61 00 00")},
        {"datetime day -1", typed(sim::Kind::FineDate), date(1899, 12, 31), DATETIMEBIND, 0,
         bytes("ff ff ff ff 00 00 00 00")},
        {"datetime 996 ms", typed(sim::Kind::FineDate), date(1900, 1, 1, 0, 0, 0, 996), DATETIMEBIND, 0,
         bytes("00 00 00 00 2b 01 00 00")},
        {"datetime 1997", typed(sim::Kind::FineDate), date(1997, 10, 29, 11, 12, 59, 500), DATETIMEBIND, 0,
         bytes("92 8b 00 00 ba d7 b8 00")},
        {"smalldatetime last", typed(sim::Kind::SmallDateTime), date(2079, 6, 6, 23, 59), SMALLDATETIMEBIND, 0,
         bytes("ff ff 9f 05")},
        {"NTBSTRING trims blanks", typed(sim::Kind::FixedText), Value::of_text("SYSIBM  "), NTBSTRINGBIND, 10,
         std::string("SYSIBM\0", 7)},
        {"NTBSTRING holds varlen - 1", typed(sim::Kind::Text), Value::of_text("a_twenty_char_name_x"), NTBSTRINGBIND,
         18, std::string("a_twenty_char_nam\0", 18)},
        {"NTBSTRING of 2 holds one", typed(sim::Kind::Text), Value::of_text("Y"), NTBSTRINGBIND, 2,
         std::string("Y\0", 2)},
        {"NTBSTRING without a limit", typed(sim::Kind::Text), Value::of_text("whole"), NTBSTRINGBIND, 0,
         std::string("whole\0", 6)},
        {"STRING pads", typed(sim::Kind::Text), Value::of_text("ab"), STRINGBIND, 5, std::string("ab  \0", 5)},
        {"CHAR pads without NUL", typed(sim::Kind::Text), Value::of_text("ab"), CHARBIND, 4, "ab  "},
        {"CHAR cuts", typed(sim::Kind::PagedText), Value::of_text("abcdef"), CHARBIND, 4, "abcd"},
        {"BINARY zero-fills", typed(sim::Kind::Raw), Value::of_bytes(bytes("01 02")), BINARYBIND, 4,
         bytes("01 02 00 00")},
        {"VARYBIN raw from offset 0", typed(sim::Kind::Raw), Value::of_bytes(bytes("01 02")), VARYBINBIND, 4,
         bytes("01 02 00 00")},
        {"timestamp as hex text", timestamp, Value::of_bytes(bytes("00 00 00 00 00 00 1f a0")), NTBSTRINGBIND, 30,
         std::string("0000000000001FA0\0", 17)},
        {"bit with its dbcollen", typed(sim::Kind::Bit), Value::of_int(1), NTBSTRINGBIND, 1, std::string("\0", 1)},
        {"bit with one more", typed(sim::Kind::Bit), Value::of_int(1), NTBSTRINGBIND, 2, std::string("1\0", 2)},
        {"money as text", typed(sim::Kind::Money), Value::of_decimal("-1.2345"), NTBSTRINGBIND, 30,
         std::string("-1.2345\0", 8)},
        {"money zero as text", typed(sim::Kind::Money), Value::of_int(0), NTBSTRINGBIND, 30,
         std::string("0.0000\0", 7)},
        {"decimal to its scale", typed(sim::Kind::Number, 2), Value::of_decimal("3.5"), NTBSTRINGBIND, 30,
         std::string("3.50\0", 5)},
        {"decimal as STRING", typed(sim::Kind::Number, 0), Value::of_decimal("42"), STRINGBIND, 6,
         std::string("42   \0", 6)},
        {"datetime as text", typed(sim::Kind::FineDate), date(1997, 10, 29, 11, 12, 59, 500), NTBSTRINGBIND, 27,
         std::string("1997-10-29 11:12:59.500\0", 24)},
        {"smalldatetime as text", typed(sim::Kind::SmallDateTime), date(2079, 6, 6, 23, 59), NTBSTRINGBIND, 27,
         std::string("2079-06-06 23:59:00.000\0", 24)},
        {"float as text", typed(sim::Kind::Float8), Value::of_float(0.1), NTBSTRINGBIND, 30, std::string("0.1\0", 4)},
        {"int as text", typed(sim::Kind::Int4), Value::of_int(-42), NTBSTRINGBIND, 30, std::string("-42\0", 4)},
        {"NULL leaves the buffer", typed(sim::Kind::Int4), Value::null(), INTBIND, 0, ""},
    };
    for (const Case& c : cases) {
        server_.clear_journal();
        add_rule("select c", rows_reply({c.column}, {{c.value}}), 1);
        ASSERT_EQ(exec(dbproc_, "select c"), SUCCEED) << c.what;
        ASSERT_EQ(dbresults(dbproc_), SUCCEED) << c.what;
        // The buffer must stay longer than the longest expected value, because the guard check
        // reads one byte past it. The longest here is the datetime text with 24 bytes.
        unsigned char buffer[40];
        std::memset(buffer, kFill, sizeof buffer);
        // Binding comes after dbresults and before dbnextrow: the library keeps the address and
        // fills it when the row is read. The buffer therefore has to live until the rows are used
        // up.
        ASSERT_EQ(dbbind(dbproc_, 1, c.bind, c.varlen, buffer), SUCCEED) << c.what;
        EXPECT_EQ(dbnextrow(dbproc_), DB_ROW_READ) << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), c.expected.size()), c.expected) << c.what;
        // For the NULL case the expected string is empty, so this line is the one that looks at
        // the buffer, at its first byte.
        EXPECT_EQ(buffer[c.expected.size()], kFill) << c.what << ": wrote past the value";
        // Reading on to the end of rows and results leaves the connection free for the next case's
        // command.
        EXPECT_EQ(dbnextrow(dbproc_), DB_NO_MORE_ROWS);
        EXPECT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);
    }
    // Checked once for the whole table, so the cases that cut their text must raise nothing
    // either.
    EXPECT_TRUE(handled().empty());
}

// A value the bind type cannot hold is a conversion error, not a wrapped
// number: the buffer stays as it was and the row is still delivered.
TEST_F(ValuesTest, AValueBeyondTheBindsRangeIsAConversionError) {
    struct Case {
        const char* what;
        sim::Kind kind;
        Value value;
        int16_t bind;
    };
    // The limits follow from scaling by 10000. Money is 64 bits wide, and 1000000000000000 would
    // need 10^19, past 2^63 - 1. Small money is 32 bits wide: 300000 becomes 3000000000, above
    // 2147483647, and -214749 becomes -2147490000, just below -2147483648.
    const Case cases[] = {
        {"whole number past money", sim::Kind::Money, Value::of_int(1000000000000000), MONEYBIND},
        {"float past money", sim::Kind::Float8, Value::of_float(1e300), MONEYBIND},
        {"money past small money", sim::Kind::Money, Value::of_decimal("300000"), SMALLMONEYBIND},
        {"whole number past small money", sim::Kind::Int4, Value::of_int(-214749), SMALLMONEYBIND},
        {"float past whole numbers", sim::Kind::Float8, Value::of_float(1e300), INTBIND},
    };
    for (const Case& c : cases) {
        // The check below expects exactly one error, so errors of the previous case must be gone
        // first.
        clear_handled();
        add_rule("select c", rows_reply({typed(c.kind)}, {{c.value}}), 1);
        ASSERT_EQ(exec(dbproc_, "select c"), SUCCEED) << c.what;
        ASSERT_EQ(dbresults(dbproc_), SUCCEED) << c.what;
        unsigned char buffer[8];
        std::memset(buffer, kFill, sizeof buffer);
        ASSERT_EQ(dbbind(dbproc_, 1, c.bind, 0, buffer), SUCCEED) << c.what;
        EXPECT_EQ(dbnextrow(dbproc_), DB_ROW_READ) << c.what;
        // The whole buffer is compared, not just its start, so a partly written value would show
        // too.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), sizeof buffer), std::string(sizeof buffer, kFill))
            << c.what;
        // An ASSERT, because the next line indexes the first entry.
        ASSERT_EQ(handled().size(), 1u) << c.what;
        EXPECT_EQ(handled()[0].number, DBERR_CONVERSION) << c.what;
        EXPECT_EQ(dbnextrow(dbproc_), DB_NO_MORE_ROWS);
        EXPECT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);
    }
}

TEST_F(ValuesTest, ACutValueRaisesANoticeOnlyWithTheSwitchAndTheRowIsStillDelivered) {
    // One rule serves both passes of the loop, which send the same text.
    add_rule("select t", rows_reply({typed(sim::Kind::PagedText)}, {{Value::of_text(std::string(100, 'x'))}}));
    for (bool notice : {false, true}) {
        // A fresh Fidelity for each pass leaves the other switches at their defaults, so the two
        // passes differ in this one switch.
        dblib::Fidelity f;
        f.notice_cut_values = notice;
        dblib::set_fidelity(f);
        clear_handled();
        ASSERT_EQ(exec(dbproc_, "select t"), SUCCEED);
        ASSERT_EQ(dbresults(dbproc_), SUCCEED);
        char buffer[50];
        ASSERT_EQ(dbbind(dbproc_, 1, CHARBIND, sizeof buffer, buffer), SUCCEED);
        EXPECT_EQ(dbnextrow(dbproc_), DB_ROW_READ);
        // CHARBIND writes no NUL, so the length is given explicitly: the first 50 of the 100
        // characters fill the buffer completely.
        EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(50, 'x'));
        EXPECT_EQ(handled().size(), notice ? 1u : 0u);
        if (notice) {
            EXPECT_EQ(handled()[0].severity, DBSEV_CONVERSION);
        }
        EXPECT_EQ(dbnextrow(dbproc_), DB_NO_MORE_ROWS);
        EXPECT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);
    }
}

TEST_F(ValuesTest, BindsOfUnknownTypesOrOnTypesThatCannotConvertAreRefused) {
    // The reply has two columns and no rows, since the refusals come from dbbind itself, before
    // any row is read.
    add_rule("select d", rows_reply({typed(sim::Kind::FineDate), typed(sim::Kind::Int4)}, {}));
    ASSERT_EQ(exec(dbproc_, "select d"), SUCCEED);
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);
    char buffer[8];
    EXPECT_EQ(dbbind(dbproc_, 1, INTBIND, 0, buffer), FAIL);       // a datetime is no number
    EXPECT_EQ(dbbind(dbproc_, 2, DATETIMEBIND, 0, buffer), FAIL);  // nor a number a date
    EXPECT_EQ(dbbind(dbproc_, 2, 6, 0, buffer), FAIL);             // no bind type 6
    EXPECT_EQ(dbbind(dbproc_, 2, INTBIND, 0, nullptr), FAIL);
    // The reply has only two columns, so 3 is out of range.
    EXPECT_EQ(dbbind(dbproc_, 3, INTBIND, 0, buffer), FAIL);
    // Each of the five refused binds counts as one violation and also reaches the error handler
    // once.
    EXPECT_EQ(forget_violations(), 5);
    EXPECT_EQ(handled().size(), 5u);
    EXPECT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);
}

TEST_F(ValuesTest, DbconvertAnswersTheBytesWrittenOrMinusOneWithAConversionError) {
    // answer leaves out the terminator while expected includes it: the timestamp text answers 16
    // but writes 17 bytes. A dest_length of 16 therefore fails, as the NUL has no room.
    struct Case {
        const char* what;
        int16_t source_type;
        std::string source;
        DBINT source_length;  // -1: up to the NUL
        int16_t dest_type;
        DBINT dest_length;
        DBINT answer;
        std::string expected;
    };
    // The value starts with zero bytes, so its cases must pass the length 8; counting up to the
    // NUL would find nothing.
    const std::string stamp = bytes("00 00 00 00 00 00 1f a0");
    // The money limits are exact: 922337203685477.5807 times 10000 is 2^63 - 1. The text ending in
    // .58075 lies half a unit above that and rounds away from zero to .5808, one past the limit,
    // so it fails. Counted text stops after three characters, so "1.5xyz" gives 1.5, stored as
    // 15000 or 98 3a. A date alone has zero ticks, and a time alone falls on day 0.
    const Case cases[] = {
        {"timestamp to hex", DBTYPE_BINARY, stamp, 8, DBTYPE_CHAR, 17, 16, std::string("0000000000001FA0\0", 17)},
        {"timestamp without room", DBTYPE_BINARY, stamp, 8, DBTYPE_CHAR, 16, -1, ""},
        {"text to money", DBTYPE_CHAR, "-12.3456", -1, DBTYPE_MONEY, 8, 8, bytes("ff ff ff ff c0 1d fe ff")},
        {"money rounded half away", DBTYPE_CHAR, "-12.34565", -1, DBTYPE_MONEY, -1, 8, bytes("ff ff ff ff bf 1d fe ff")},
        {"counted text", DBTYPE_CHAR, "1.5xyz", 3, DBTYPE_MONEY, 8, 8, bytes("00 00 00 00 98 3a 00 00")},
        {"no money", DBTYPE_CHAR, "abc", -1, DBTYPE_MONEY, 8, -1, ""},
        {"largest money", DBTYPE_CHAR, "922337203685477.5807", -1, DBTYPE_MONEY, 8, 8,
         bytes("ff ff ff 7f ff ff ff ff")},
        {"smallest money", DBTYPE_CHAR, "-922337203685477.5808", -1, DBTYPE_MONEY, 8, 8,
         bytes("00 00 00 80 00 00 00 00")},
        {"money past the largest", DBTYPE_CHAR, "922337203685478", -1, DBTYPE_MONEY, 8, -1, ""},
        {"money far past the largest", DBTYPE_CHAR, "10000000000000000", -1, DBTYPE_MONEY, 8, -1, ""},
        {"money rounded past the largest", DBTYPE_CHAR, "922337203685477.58075", -1, DBTYPE_MONEY, 8, -1, ""},
        {"mdy datetime", DBTYPE_CHAR, "10-29-1997 11:12:59.500", -1, DBTYPE_DATETIME, 8, 8,
         bytes("92 8b 00 00 ba d7 b8 00")},
        {"date only", DBTYPE_CHAR, "10/29/1997", -1, DBTYPE_DATETIME, 8, 8, bytes("92 8b 00 00 00 00 00 00")},
        {"time only", DBTYPE_CHAR, "11:12:59.500", -1, DBTYPE_DATETIME, 8, 8, bytes("00 00 00 00 ba d7 b8 00")},
        {"month 13", DBTYPE_CHAR, "13-29-1997", -1, DBTYPE_DATETIME, 8, -1, ""},
        {"empty", DBTYPE_CHAR, "", -1, DBTYPE_DATETIME, 8, -1, ""},
        {"not offered", DBTYPE_INT4, bytes("01 00 00 00"), 4, DBTYPE_CHAR, 10, -1, ""},
    };
    for (const Case& c : cases) {
        clear_handled();
        unsigned char dest[40];
        std::memset(dest, kFill, sizeof dest);
        EXPECT_EQ(dbconvert(dbproc_, c.source_type, c.source.c_str(), c.source_length, c.dest_type, dest,
                            c.dest_length),
                  c.answer)
            << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), c.expected.size()), c.expected) << c.what;
        // A failed conversion has an empty expected string, so this checks that the first byte of
        // the destination was left alone.
        EXPECT_EQ(dest[c.expected.size()], kFill) << c.what;
        if (c.answer < 0) {
            ASSERT_EQ(handled().size(), 1u) << c.what;
            EXPECT_EQ(handled()[0].number, DBERR_CONVERSION);
            EXPECT_EQ(handled()[0].severity, DBSEV_CONVERSION);
            // The error has to name the connection that was passed to dbconvert.
            EXPECT_EQ(handled()[0].dbproc, dbproc_);
        } else {
            EXPECT_TRUE(handled().empty()) << c.what;
        }
    }
}

TEST_F(ValuesTest, DbdatecrackGivesMonthsFromOneAndMilliseconds) {
    struct Case {
        std::string datetime;
        DbDateRecord expected;
    };
    // Ticks turn back into milliseconds by cutting, not rounding: 299 ticks are 996.67 ms and give
    // 996. In the last case 0x011826bf is 18359999 ticks, one short of 17:00:00, which gives
    // 16:59:59 and again 996. The day is signed, so ff ff ff ff is -1, or 1899-12-31.
    const Case cases[] = {
        {bytes("ff ff ff ff 00 00 00 00"), {1899, 12, 31, 0, 0, 0, 0}},
        {bytes("00 00 00 00 2b 01 00 00"), {1900, 1, 1, 0, 0, 0, 996}},
        {bytes("92 8b 00 00 ba d7 b8 00"), {1997, 10, 29, 11, 12, 59, 500}},
        {bytes("ff ff 00 00 bf 26 18 01"), {2079, 6, 6, 16, 59, 59, 996}},
    };
    for (const Case& c : cases) {
        // Zeroed first, because memcmp below compares the whole record and a member left unwritten
        // must not hold stray stack contents.
        DbDateRecord record{};
        ASSERT_EQ(dbdatecrack(dbproc_, &record, c.datetime.data()), SUCCEED);
        EXPECT_EQ(std::memcmp(&record, &c.expected, sizeof record), 0)
            << record.year << "-" << record.month << "-" << record.day << " " << record.hour << ":" << record.minute
            << ":" << record.second << "." << record.millisecond;
    }
    // A null record is refused with FAIL and counted as a single violation.
    EXPECT_EQ(dbdatecrack(dbproc_, nullptr, cases[0].datetime.data()), FAIL);
    EXPECT_EQ(forget_violations(), 1);
}

}  // namespace
