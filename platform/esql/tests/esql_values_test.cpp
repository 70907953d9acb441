// Values: columns fetched into every kind of item, input items as the
// server receives them, the null marker, locators, and the date, datetime
// and interval services.
#include <cmath>
#include <string>

#include "platform/esql/tests/esql_test_support.h"
#include "platform/win16/windows.h"

namespace esql_test {
namespace {

using sim::column;
using sim::Kind;
using sim::Value;

using ValuesTest = EsqlTest;

// Values are sent through the embedded-SQL calls in both directions and compared with what the
// program or the simulated server ends up holding. The fetch tests script a one-row query, select
// it into an item and check the buffer, the indicator and the SQLCA. The input tests execute a
// statement and inspect the inputs the server recorded. The conversion services are mostly tested
// as plain functions from tables of cases, without a server or connection. Tests that change the
// layer's settings rely on esql::reset to undo them.
sim::DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    return {y, mo, d, h, mi, s, us};
}

// Fetches the single value of the column into one item, on a connection
// of its own.
class FetchInto : public ValuesTest {
protected:
    // The counter gives each fetch a statement text of its own, such as "select v from t2", so a
    // rule added by an earlier fetch cannot answer a later one. The layer is reset and connected
    // anew, so a test may call this many times. The item is copied, but its data and indicator
    // pointers still lead to the test's variables.
    void fetch(const sim::Column& col, const Value& value, EsqlItem target) {
        const std::string text = "select v from t" + std::to_string(++fetches_);
        server_.add_rule(sim::query_rule(text, {col}, {{value}}));
        esql::reset();
        connect_to("stores");
        std::vector<EsqlItem> items{target};
        const EsqlDescriptor out = descriptor(items);
        esql_select_into(text.c_str(), nullptr, &out);
    }
    int fetches_ = 0;
};

TEST_F(FetchInto, CharacterItemsTakeTheTextForm) {
    struct Case {
        const char* what;
        sim::Column col;
        Value value;
        uint16_t type, length;
        const char* text;
        bool cut;
    };
    // The length counts the terminator. A CHAR item of 6 turns -42 into "-42" and two blanks, five
    // characters in all, while a VARCHAR item gets no padding. 123456 in a length of 5 keeps
    // "1234" and is marked as cut. A SERIAL item fed 12345 with length 4 behaves like a character
    // item and holds "123".
    const Case cases[] = {
        {"integer into CHAR", column("v", Kind::Int4), Value::of_int(-42), ESQL_SQL_CHAR, 6, "-42  ", false},
        {"integer cut", column("v", Kind::Int4), Value::of_int(123456), ESQL_SQL_CHAR, 5, "1234", true},
        {"decimal as plain text", column("v", Kind::Number, 0, 8, 2), Value::of_decimal("-123.45"), ESQL_SQL_CHAR, 10,
         "-123.45  ", false},
        {"money with its sign", column("v", Kind::Money, 0, 8, 2), Value::of_decimal("9.50"), ESQL_SQL_CHAR, 8,
         "$9.50  ", false},
        {"float", column("v", Kind::Float8), Value::of_float(2.5), ESQL_SQL_VARCHAR, 10, "2.5", false},
        {"date", column("v", Kind::Date), Value::of_date(at(1997, 5, 3)), ESQL_SQL_VARCHAR, 20, "05/03/1997", false},
        {"datetime", column("v", Kind::TimeStamp), Value::of_date(at(1997, 5, 3, 10, 20, 30, 123450)),
         ESQL_SQL_VARCHAR, 30, "1997-05-03 10:20:30.12345", false},
        {"varchar cut", column("v", Kind::Text, 20), Value::of_text("abcdef"), ESQL_SQL_VARCHAR, 4, "abc", true},
        {"fixed C host variable", column("v", Kind::Text, 20), Value::of_text("ab"), ESQL_C_CHAR, 5, "ab  ", false},
        {"serial item fetched as CHAR", column("v", Kind::Serial), Value::of_int(12345), ESQL_SQL_SERIAL, 4, "123",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[40];
        // The filler makes a missing terminator or missing padding show up in the string
        // comparison.
        std::memset(buffer, '#', sizeof buffer);
        // Starting from 5 proves that the fetch writes the 0 itself.
        int16_t indicator = 5;
        fetch(c.col, c.value, item(c.type, c.length, buffer, &indicator));
        EXPECT_EQ(esql_sqlca.sqlcode, 0);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(indicator, 0);
        // A cut value is still a success with indicator 0; only this warning flag tells that
        // characters were lost.
        EXPECT_EQ(esql_sqlca.sqlwarn[1], c.cut ? 'W' : ' ');
    }
}

// Binary items take the value in the variable's own form. The lengths passed, such as 4 for a
// two-byte integer or 44 for a double, are not the sizes of the variables, so the item type must
// decide how many bytes are stored.
TEST_F(FetchInto, BinaryItemsAndNull) {
    int16_t small = 0;
    fetch(column("v", Kind::Int2), Value::of_int(-7), item(ESQL_SQL_SMALLINT, 4, &small));
    EXPECT_EQ(small, -7);

    // Dates are day numbers in which 1899-12-31 is 0, so the first day of 1900 is 1.
    int32_t day = 0;
    fetch(column("v", Kind::Date), Value::of_date(at(1900, 1, 1)), item(ESQL_SQL_DATE, 20, &day));
    EXPECT_EQ(day, 1);

    // A null value reports -1 through the indicator and leaves the variable as it was, so a
    // program must test the indicator before it uses the data.
    double untouched = 3.25;
    int16_t indicator = 0;
    fetch(column("v", Kind::Float8), Value::null(), item(ESQL_SQL_FLOAT, 44, &untouched, &indicator));
    EXPECT_EQ(indicator, -1);
    EXPECT_EQ(untouched, 3.25);

    // For a datetime item the length carries the qualifier. The record starts zeroed, so the fetch
    // must also store that qualifier in it for the text service to know its fields. The date part
    // is dropped, and 500000 microseconds become the five digits 50000.
    EsqlDateTime when{};
    fetch(column("v", Kind::TimeStamp), Value::of_date(at(1997, 5, 3, 10, 20, 30, 500000)),
          item(ESQL_SQL_DATETIME, ESQL_HOUR_TO_FRACTION5, &when));
    char text[40];
    ASSERT_EQ(esql_datetime_to_text(&when, text), 0);
    EXPECT_STREQ(text, "10:20:30.50000");

    EsqlDateTime span{};
    // The column's size holds the interval qualifier and is reused as the item's length, so both
    // sides agree on the fields.
    sim::Column interval = column("v", Kind::Interval, esql_qualifier(5, ESQL_TU_HOUR, ESQL_TU_SECOND));
    fetch(interval, Value::of_text("-100:02:03"), item(ESQL_SQL_INTERVAL, interval.size, &span));
    ASSERT_EQ(esql_interval_to_text(&span, text), 0);
    EXPECT_STREQ(text, "-100:02:03");

    // A text that is no value of the item's qualifier fails the fetch.
    fetch(interval, Value::of_text("three hours"), item(ESQL_SQL_INTERVAL, interval.size, &span));
    EXPECT_EQ(esql_sqlca.sqlcode, ESQL_ERR_BAD_VALUE);
    // "10:20" has no seconds or fraction, so it is not a complete value from hour to fraction.
    fetch(column("v", Kind::Text, 20), Value::of_text("10:20"), item(ESQL_SQL_DATETIME, ESQL_HOUR_TO_FRACTION5, &when));
    EXPECT_EQ(esql_sqlca.sqlcode, ESQL_ERR_BAD_VALUE);
}

// A buffer size of -1 asks the fetch to allocate the memory itself. The value of 70000 bytes is
// larger than one 64 KB segment. The buffer stays with the program after the select, which has to
// free it.
TEST_F(FetchInto, LocatorGetsAGlobalBuffer) {
    const std::string big(70000, 'x');
    EsqlLocator locator{};
    locator.kind = ESQL_LOCATOR_MEMORY;
    locator.buffer_size = -1;
    locator.value_size = -1;
    fetch(column("v", Kind::LongText), Value::of_text(big), item(ESQL_C_LOCATOR, sizeof locator, &locator));
    ASSERT_EQ(esql_sqlca.sqlcode, 0);
    ASSERT_NE(locator.buffer, nullptr);
    EXPECT_EQ(locator.value_size, 70000);
    EXPECT_EQ(std::string(locator.buffer, 70000), big);
    EXPECT_EQ(esql::inventory().locator_buffers, 1);
    // Freeing needs the handle, which is recovered from the pointer, and the lock is released
    // first. The inventory then falls from 1 to 0 without any further call into the SQL layer.
    const HGLOBAL handle = static_cast<HGLOBAL>(GlobalHandleFromPointer(locator.buffer));
    GlobalUnlock(handle);
    GlobalFree(handle);
    EXPECT_EQ(esql::inventory().locator_buffers, 0);
}

// A locator written through EXECUTE is what a later select reads, in a
// database without logging at once, in an ANSI one (always in a
// transaction) only until the rollback.
TEST_F(ValuesTest, ALocatorWrittenIsReadBack) {
    // The update keeps its one input under the key photos.img:1, and the select below returns
    // whatever is stored under that key. The two scripted replies are connected only through it.
    sim::Reply update;
    update.rows_affected = 1;
    update.input_stores = {{"photos.img:1", ":1"}};
    rule("update photos set img = ? where id = 1", update);
    query("select img from photos where id = 1", {column("img", Kind::Image)}, {{Value::of_stored("photos.img:1")}});
    // The bytes are taken by value because the locator needs a writable pointer, and the copy
    // lives until the execute is done.
    const auto write = [](std::string bytes) {
        EsqlLocator locator{ESQL_LOCATOR_MEMORY, bytes.data(), static_cast<int32_t>(bytes.size()),
                            static_cast<int32_t>(bytes.size()), 0, {}};
        std::vector<EsqlItem> items{item(ESQL_C_LOCATOR, sizeof locator, &locator)};
        const EsqlDescriptor input = descriptor(items);
        esql_prepare("qblob", "update photos set img = ? where id = 1");
        esql_execute("qblob", &input);
        // The outcome is checked before esql_free, which could replace it.
        EXPECT_EQ(esql_sqlca.sqlcode, 0);
        esql_free("qblob");
    };
    const auto read = [] {
        EsqlLocator locator{};
        locator.kind = ESQL_LOCATOR_MEMORY;
        locator.buffer_size = locator.value_size = -1;
        std::vector<EsqlItem> items{item(ESQL_C_LOCATOR, sizeof locator, &locator)};
        const EsqlDescriptor out = descriptor(items);
        esql_select_into("select img from photos where id = 1", nullptr, &out);
        // A negative value size means null, and the lambda returns before touching the buffer. The
        // explicit std::string gives both returns the same type, which the lambda's deduced return
        // type requires.
        if (locator.value_size < 0) return std::string("NULL");
        // The size is passed because the value may contain zero bytes.
        std::string bytes(locator.buffer, static_cast<size_t>(locator.value_size));
        const HGLOBAL handle = static_cast<HGLOBAL>(GlobalHandleFromPointer(locator.buffer));
        GlobalUnlock(handle);
        GlobalFree(handle);
        return bytes;
    };

    connect_to("plain");
    // Nothing has been stored under the key yet, so the first read finds null.
    EXPECT_EQ(read(), "NULL");
    // 200 * 1024 is 204800 bytes, which spans several 64 KB segments.
    const std::string big(200 * 1024, '\x5a');
    write(big);
    EXPECT_EQ(read(), big);

    // The stored value belongs to the server and survives the reset. That is why the bytes written
    // while connected to "plain" are the ones the rollback in "ansidb" brings back.
    esql::reset();
    connect_to("ansidb");
    // The length 3 is needed because the literal begins with a zero byte and would otherwise make
    // an empty string.
    write(std::string("\0\1\2", 3));
    EXPECT_EQ(read(), std::string("\0\1\2", 3));
    esql_rollback_work();
    EXPECT_EQ(esql_sqlca.sqlcode, 0);
    EXPECT_EQ(read(), big) << "the rollback put the earlier value back";
    EXPECT_EQ(esql::inventory().locator_buffers, 0);
}

// One scripted insert takes six inputs of different types and is executed three times with the
// same descriptor. Between executions the test changes the data or the items, so each check reads
// the latest recorded execution.
TEST_F(ValuesTest, InputItemsAsTheServerReceivesThem) {
    rule("insert into t values (?, ?, ?, ?, ?, ?)", {});
    connect_to("stores");
    char null_text[8];
    // The null marker is written into the data area itself. The first two items both have length 0
    // and no indicator, so only the marker makes the first arrive as null and the second as an
    // empty text.
    esql_set_null(ESQL_C_VCHAR, null_text);
    char empty[1] = {'\0'};
    int16_t small = -3;
    double real = 1.5;
    EsqlDateTime when{};
    // The qualifier must be set before the conversion, as it tells which fields the text has to
    // contain.
    when.qualifier = ESQL_YEAR_TO_FRACTION5;
    ASSERT_EQ(esql_datetime_from_text("1997-05-03 10:20:30.12345", &when), 0);
    char blob[] = "abc";
    EsqlLocator locator{ESQL_LOCATOR_MEMORY, blob, 3, 3, 0, {}};
    std::vector<EsqlItem> items{item(ESQL_C_VCHAR, 0, null_text), item(ESQL_C_VCHAR, 0, empty),
                                item(ESQL_C_SHORT, 2, &small),    item(ESQL_C_DOUBLE, 8, &real),
                                item(ESQL_C_DATETIME, 24, &when), item(ESQL_C_LOCATOR, sizeof locator, &locator)};
    const EsqlDescriptor input = descriptor(items);
    esql_execute_static("insert into t values (?, ?, ?, ?, ?, ?)", &input);
    ASSERT_EQ(esql_sqlca.sqlcode, 0);
    const std::vector<sim::Input> received = server_.executions().back();
    ASSERT_EQ(received.size(), 6u);
    EXPECT_TRUE(received[0].value.is_null());
    EXPECT_EQ(received[1].value.type, Value::Type::Text);
    EXPECT_EQ(received[1].value.text, "");
    EXPECT_EQ(received[2].value.integer, -3);
    EXPECT_EQ(received[3].value.real, 1.5);
    // The five fraction digits 12345 stand for 123450 microseconds.
    EXPECT_EQ(received[4].value.date.microsecond, 123450);
    EXPECT_EQ(received[4].value.date.hour, 10);
    EXPECT_EQ(received[5].value.text, "abc");

    // A marked area written over is a value again.
    std::memcpy(null_text, "x", 1);
    // The descriptor points at this vector, so the new length takes effect without building
    // another one. Length 1 also makes a terminator after the "x" unnecessary.
    items[0].length = 1;
    esql_execute_static("insert into t values (?, ?, ?, ?, ?, ?)", &input);
    EXPECT_EQ(server_.executions().back()[0].value.text, "x");

    // A locator claiming more bytes than its buffer holds is read only as far as the buffer.
    locator.value_size = 1000;
    // The locator claims 1000 bytes but its buffer holds 3, so 3 are sent and the mismatch is
    // recorded as a violation.
    esql_execute_static("insert into t values (?, ?, ?, ?, ?, ?)", &input);
    EXPECT_EQ(server_.executions().back()[5].value.text, "abc");
    // Taking the expected violation here also keeps the check in TearDown from failing the test.
    EXPECT_EQ(take_violations().size(), 1u);
}

TEST(EsqlServices, DatetimeTextsBothWays) {
    struct Case {
        uint16_t qualifier;
        const char* text;
        bool good;
    };
    // 1900 is divisible by 100 but not by 400, so it has no February 29, while 2000 has one.
    // Without a year, 02-29 is accepted because some year contains it, but 02-30 is not. 70000
    // would become 4464 if it were narrowed to 16 bits before the range check, and 99999999999
    // does not fit 32 bits, so both test that oversized years are refused rather than wrapped.
    const Case cases[] = {
        {ESQL_YEAR_TO_FRACTION5, "1997-05-03 10:20:30.12345", true},
        {ESQL_HOUR_TO_FRACTION5, "23:59:59.00001", true},
        {esql_qualifier(8, ESQL_TU_YEAR, ESQL_TU_DAY), "2000-02-29", true},
        {esql_qualifier(4, ESQL_TU_HOUR, ESQL_TU_MINUTE), "07:05", true},
        {ESQL_HOUR_TO_FRACTION5, "24:00:00.00000", false},
        {ESQL_YEAR_TO_FRACTION5, "1997-05-03", false},
        {esql_qualifier(8, ESQL_TU_YEAR, ESQL_TU_DAY), "1997/05/03", false},
        // Days of the month, leap years and the year's four digits.
        {esql_qualifier(8, ESQL_TU_YEAR, ESQL_TU_DAY), "1996-02-29", true},
        {esql_qualifier(8, ESQL_TU_YEAR, ESQL_TU_DAY), "1999-02-29", false},
        {esql_qualifier(8, ESQL_TU_YEAR, ESQL_TU_DAY), "1900-02-29", false},
        {esql_qualifier(8, ESQL_TU_YEAR, ESQL_TU_DAY), "2001-04-31", false},
        {esql_qualifier(8, ESQL_TU_YEAR, ESQL_TU_DAY), "2001-12-31", true},
        {esql_qualifier(4, ESQL_TU_MONTH, ESQL_TU_DAY), "02-29", true},
        {esql_qualifier(4, ESQL_TU_MONTH, ESQL_TU_DAY), "02-30", false},
        {esql_qualifier(8, ESQL_TU_YEAR, ESQL_TU_DAY), "10000-01-01", false},
        {esql_qualifier(8, ESQL_TU_YEAR, ESQL_TU_DAY), "70000-01-01", false},
        {esql_qualifier(8, ESQL_TU_YEAR, ESQL_TU_DAY), "0000-01-01", false},
        {esql_qualifier(8, ESQL_TU_YEAR, ESQL_TU_DAY), "99999999999-01-01", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EsqlDateTime value{};
        value.qualifier = c.qualifier;
        EXPECT_EQ(esql_datetime_from_text(c.text, &value) == 0, c.good);
        // A refused text leaves no value to convert back. Accepted ones must return to exactly the
        // text they came from.
        if (!c.good) continue;
        char text[40];
        ASSERT_EQ(esql_datetime_to_text(&value, text), 0);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(EsqlServices, ExtendFillsMissingFields) {
    esql::reset();
    esql::Fidelity fidelity;
    // A fixed current date makes the filled fields predictable. Its hour is 9 so that a time
    // wrongly taken from it would be noticed.
    fidelity.today = at(1996, 7, 14, 9, 0, 0);
    esql::set_fidelity(fidelity);
    struct Case {
        uint16_t from;
        const char* source;
        uint16_t to;
        const char* extended;
    };
    // Fields missing before the source's first come from the current date, so 10:20:30 gets
    // 1996-07-14 in front. Fields missing after its last become zero, so a bare date gets
    // midnight. Fields outside the target's range are dropped.
    const Case cases[] = {
        {esql_qualifier(8, ESQL_TU_YEAR, ESQL_TU_DAY), "1997-05-03", ESQL_YEAR_TO_FRACTION5,
         "1997-05-03 00:00:00.00000"},
        {esql_qualifier(6, ESQL_TU_HOUR, ESQL_TU_SECOND), "10:20:30", ESQL_YEAR_TO_FRACTION5,
         "1996-07-14 10:20:30.00000"},
        {ESQL_YEAR_TO_FRACTION5, "1997-05-03 10:20:30.12345", ESQL_HOUR_TO_FRACTION5, "10:20:30.12345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EsqlDateTime source{}, target{};
        source.qualifier = c.from;
        ASSERT_EQ(esql_datetime_from_text(c.source, &source), 0);
        // The target's qualifier is an input: it selects the fields that the call has to produce.
        target.qualifier = c.to;
        ASSERT_EQ(esql_datetime_extend(&source, &target), 0);
        EXPECT_EQ(target.qualifier, c.to);
        char text[40];
        ASSERT_EQ(esql_datetime_to_text(&target, text), 0);
        EXPECT_STREQ(text, c.extended);
    }
    // The fixed date would otherwise remain in force for later tests, since this one has no
    // fixture to clean up.
    esql::reset();
}

// The sign is kept apart from the fields, which stay positive. The leading day field prints all
// its digits, while hours, minutes and seconds are padded to two.
TEST(EsqlServices, IntervalText) {
    EsqlDateTime span{};
    span.qualifier = esql_qualifier(10, ESQL_TU_DAY, ESQL_TU_SECOND);
    span.sign = -1;
    span.day = 123;
    span.hour = 4;
    span.minute = 5;
    span.second = 6;
    char text[40];
    ASSERT_EQ(esql_interval_to_text(&span, text), 0);
    EXPECT_STREQ(text, "-123 04:05:06");
}

TEST(EsqlServices, DateTextByMask) {
    struct Case {
        int32_t day;
        const char* mask;
        const char* text;
    };
    // Day 35552 is 35429 days through the end of 1996 plus 123 days up to 3 May 1997. The number
    // of repeated letters picks the form: dd is the day of the month, ddd the weekday name, mm the
    // month number and mmm its name. A null mask gives month/day/year. Zero and negative numbers
    // are valid days before 1900.
    const Case cases[] = {{1, "yyyy dd mm", "1900 01 01"},
                          {35552, "yyyy dd mm", "1997 03 05"},
                          {35552, nullptr, "05/03/1997"},
                          {35552, "ddd, dd mmm yy", "Sat, 03 May 97"},
                          {0, "mm/dd/yyyy", "12/31/1899"},
                          {-1, "ddd mm/dd/yyyy", "Sat 12/30/1899"},
                          {60, "yyyy dd mm", "1900 01 03"},  // 1900 has no February 29
                          {36584, "ddd yyyy dd mm", "Tue 2000 29 02"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char text[40];
        ASSERT_EQ(esql_date_to_text(c.day, c.mask, text), 0);
        EXPECT_STREQ(text, c.text);
    }
}

// The mask says which digits are which, whatever the client's date setting.
TEST(EsqlServices, DateFromTextByMask) {
    struct Case {
        const char* text;
        const char* mask;
        int32_t status;
        int32_t day;
    };
    // The same text gives 35493 as 5 March and 35552 as 3 May, 59 days apart, and a null mask
    // reads the month first. Digits and separators must match the mask exactly: an extra digit, a
    // missing leading zero or a dash in place of a slash is refused, as are impossible dates.
    const Case cases[] = {{"1900-01-01", "yyyy-mm-dd", 0, 1},
                          {"03/05/1997", "mm/dd/yyyy", 0, 35493},
                          {"03/05/1997", "dd/mm/yyyy", 0, 35552},
                          {"03/05/1997", nullptr, 0, 35493},
                          {"12/31/1899", "mm/dd/yyyy", 0, 0},
                          {"02/29/1996", "mm/dd/yyyy", 0, 35123},
                          {"02/29/1997", "mm/dd/yyyy", ESQL_ERR_BAD_VALUE, -7},
                          {"13/01/1997", "mm/dd/yyyy", ESQL_ERR_BAD_VALUE, -7},
                          {"03/05/19970", "mm/dd/yyyy", ESQL_ERR_BAD_VALUE, -7},
                          {"3/5/1997", "mm/dd/yyyy", ESQL_ERR_BAD_VALUE, -7},
                          {"03-05-1997", "mm/dd/yyyy", ESQL_ERR_BAD_VALUE, -7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " as " + (c.mask ? c.mask : "no mask"));
        // A failed conversion must leave the result untouched, which the refused rows check by
        // expecting -7. Zero would not do as the starting value, because it is the valid day
        // 12/31/1899.
        int32_t day = -7;
        EXPECT_EQ(esql_date_from_text(c.text, c.mask, &day), c.status);
        EXPECT_EQ(day, c.day);
    }
}

TEST_F(ValuesTest, ErrorTexts) {
    esql::set_error_text(-255, "Not in transaction.");
    struct Case {
        int32_t number;
        const char* text;
    };
    // The rows cover a text registered by this test, one the layer already has, whose %s is
    // returned unfilled, and a number without a text, which gets a general sentence.
    const Case cases[] = {{-255, "Not in transaction."},
                          {ESQL_ERR_UNKNOWN_DATABASE, "Database %s is not known."},
                          {-31999, "No text for error number -31999."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        char text[256];
        esql_sqlca.sqlcode = 7;
        ASSERT_EQ(esql_error_text(c.number, text, sizeof text), 0);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(esql_sqlca.sqlcode, 7);  // services leave the SQLCA alone
    }
    // Five bytes hold four characters and the terminator, so the text is cut after the blank.
    char small[5];
    esql_error_text(-255, small, sizeof small);
    EXPECT_STREQ(small, "Not ");
}

}  // namespace
}  // namespace esql_test
