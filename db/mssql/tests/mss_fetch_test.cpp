// The column-list fetch against the simulated server: the bind of each
// host type, the values in the host's forms, NULL and cut values, the
// conversion notice, failing rows and the move to the next result set.
#include <cstring>
#include <string>
#include <vector>

#include "db/mssql/tests/mss_result_fixture.h"

namespace {

// Copies the object's own memory, so an expected value has the byte order and layout the driver
// writes on this machine. T must be trivially copyable for the memcpy to be valid, and padding
// would be compared too.
template <typename T>
std::string bytes_of(T value) {
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// The value is magnitude / 10^scale, with sign 1 for negative. -1.5 at scale 4 is sign 1 and
// magnitude 15000. Only the lowest 32-bit word is filled, so this serves scaled values up to
// 4294967295.
std::string decimal_bytes(uint16_t sign, uint16_t scale, uint32_t magnitude) {
    return bytes_of(HostDecimal{sign, scale, {magnitude, 0, 0}});
}

// Takes calendar numbers and stores them as the host does: years counted from 1900 and months from
// 0. 1997-10-29 becomes 97, 9, 29, and 1899 becomes -1, so the year field has to be signed. The
// microseconds come last in the arguments but first in the struct.
std::string date_bytes(int year, int month, int day, int hour, int minute, int second, int32_t microseconds) {
    return bytes_of(HostDateTime{microseconds, static_cast<int16_t>(year - 1900), static_cast<uint8_t>(month - 1),
                                 static_cast<uint8_t>(day), static_cast<uint8_t>(hour), static_cast<uint8_t>(minute),
                                 static_cast<uint8_t>(second), 0});
}

// The 32-bit length counts only the bytes passed in, not itself. For a cut value the caller passes
// the part that fits: 46 letters give 50 bytes in all.
std::string counted(const std::string& value) { return bytes_of(static_cast<uint32_t>(value.size())) + value; }

// The alphabet repeats every 26 characters, so a value copied from a wrong offset or cut at a
// wrong place differs from the expected one, which a run of one letter would not show.
std::string letters(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

// The server's side of a date, with plain year and month. date_bytes takes the same numbers and
// gives the host's side, so a case can state both from one set of values.
sim::Value date_value(int year, int month, int day, int hour, int minute, int second, int micro = 0) {
    return sim::Value::of_date(sim::DateTime{year, month, day, hour, minute, second, micro});
}

// Each server type through its bind into the host's form, and the same
// column NULL in the next row: indicator -1 and the buffer as it was.
// Numbers, dates, bits, decimals and timestamps bind with fixed lengths that
// hold any of their values; every type bound with the column's length is
// also cut to a buffer the host made smaller.
TEST_F(MssResultTest, FetchConversions) {
    struct Case {
        const char* what;
        sim::Column column;
        sim::Value value;
        // Replaces the length in the described column entry before the bind, which is how a case
        // forces a cut.
        int32_t host_length;  // 0: the described length
        // The dbproc number is put in front of this when the journal entry is compared, because it
        // is known only at run time.
        std::string bind;     // column, bind type, varlen
        // Only this many bytes at the start of the buffer are compared, so a terminating NUL that
        // matters has to be part of the string.
        std::string host_bytes;
        // 0 when the value arrived whole. For a cut value it is the full length at the server, not
        // the length that was stored.
        int32_t indicator;
        int32_t return_code;
    };
    const std::string long_text = letters(100);
    // Described lengths add room for the host's form: char(10) binds 11 for the NUL, text of 100
    // binds 104 for the count. Cuts follow the same sums. "abcdef" in 4 bytes keeps "abc" and a
    // NUL with indicator 6, and 100 letters in 50 keep 46 after the 4-byte count with indicator
    // 100. A timestamp becomes "0x", 16 hex digits and a NUL, 19 bytes. Strings with a zero byte
    // inside need the explicit size, or they would end there.
    const Case cases[] = {
        {"int", typed("i", 56), sim::Value::of_int(-7), 0, "1, 3, 44", bytes_of<int32_t>(-7), 0, 0},
        {"intn", typed("i", 38, 4), sim::Value::of_int(70000), 0, "1, 3, 44", bytes_of<int32_t>(70000), 0, 0},
        {"smallint", typed("s", 52), sim::Value::of_int(-2), 0, "1, 2, 44", bytes_of<int16_t>(-2), 0, 0},
        {"tinyint", typed("t", 48), sim::Value::of_int(200), 0, "1, 1, 44", bytes_of<uint8_t>(200), 0, 0},
        {"bit, bound with room for its digit", typed("b", 50), sim::Value::of_int(1), 0, "1, 11, 2",
         std::string("1\0", 2), 0, 0},
        {"float", typed("f", 62), sim::Value::of_float(1.25), 0, "1, 9, 44", bytes_of(1.25), 0, 0},
        {"fltn", typed("f", 109, 8), sim::Value::of_float(-3e100), 0, "1, 9, 44", bytes_of(-3e100), 0, 0},
        {"real, narrowed", typed("r", 59), sim::Value::of_float(0.5), 0, "1, 9, 44", bytes_of(0.5f), 0, 0},
        {"money -1.5", typed("m", 60), sim::Value::of_decimal("-1.5"), 0, "1, 8, 44", decimal_bytes(1, 4, 15000),
         0, 0},
        {"moneyn", typed("m", 110, 8), sim::Value::of_decimal("12.3456"), 0, "1, 8, 44",
         decimal_bytes(0, 4, 123456), 0, 0},
        {"smallmoney", typed("m", 122), sim::Value::of_decimal("-2.25"), 0, "1, 15, 44",
         decimal_bytes(1, 4, 22500), 0, 0},
        {"decimal(12,2)", typed("d", 106, 17, 12, 2), sim::Value::of_decimal("-12.50"), 0, "1, 11, 44",
         decimal_bytes(1, 2, 1250), 0, 0},
        {"numeric(20,6) past the money scale", typed("n", 108, 17, 20, 6), sim::Value::of_decimal("1.234567"), 0,
         "1, 11, 44", decimal_bytes(0, 6, 1234567), 0, 0},
        {"datetime", typed("d", 61), date_value(1997, 10, 29, 11, 12, 59, 500000), 0, "1, 7, 20",
         date_bytes(1997, 10, 29, 11, 12, 59, 500000), 0, 0},
        {"datetimn", typed("d", 111, 8), date_value(1899, 12, 31, 0, 0, 0), 0, "1, 7, 20",
         date_bytes(1899, 12, 31, 0, 0, 0, 0), 0, 0},
        {"smalldatetime", typed("d", 58), date_value(2079, 6, 6, 23, 59, 0), 0, "1, 16, 20",
         date_bytes(2079, 6, 6, 23, 59, 0, 0), 0, 0},
        {"char", typed("c", 47, 10), sim::Value::of_text("abc"), 0, "1, 11, 11", std::string("abc\0", 4), 0, 0},
        {"char cut", typed("c", 47, 10), sim::Value::of_text("abcdef"), 4, "1, 11, 4", std::string("abc\0", 4), 6,
         2},
        {"varchar", typed("v", 39, 30), sim::Value::of_text("hello"), 0, "1, 11, 31", std::string("hello\0", 6), 0,
         0},
        {"varchar cut", typed("v", 39, 30), sim::Value::of_text("hello"), 3, "1, 11, 3", std::string("he\0", 3), 5,
         2},
        {"text", typed("x", 35, 100), sim::Value::of_text("hello"), 0, "1, 4, 104", counted("hello"), 0, 0},
        {"text of 100 bytes in 50", typed("x", 35, 100), sim::Value::of_text(long_text), 50, "1, 4, 50",
         counted(long_text.substr(0, 46)), 100, 2},
        {"image", typed("p", 34, 100), sim::Value::of_bytes("\x01\x02\x03"), 0, "1, 5, 104", counted("\x01\x02\x03"),
         0, 0},
        {"image cut", typed("p", 34, 100), sim::Value::of_bytes("0123456789"), 8, "1, 5, 8", counted("0123"), 10, 2},
        {"varbinary, raw bytes from offset 0", typed("v", 37, 10), sim::Value::of_bytes("\x0A\x0B"), 0, "1, 13, 14",
         counted("\x0A\x0B"), 0, 0},
        {"varbinary cut", typed("v", 37, 10), sim::Value::of_bytes("\x0A\x0B\x0C"), 6, "1, 13, 6",
         counted("\x0A\x0B"), 3, 2},
        {"binary", typed("b", 45, 4), sim::Value::of_bytes(std::string("\xDE\xAD\x00\x01", 4)), 0, "1, 5, 8",
         counted(std::string("\xDE\xAD\x00\x01", 4)), 0, 0},
        {"binary cut", typed("b", 45, 4), sim::Value::of_bytes(std::string("\xDE\xAD\x00\x01", 4)), 6, "1, 5, 6",
         counted("\xDE\xAD"), 4, 2},
        {"timestamp", typed("timestamp", 45, 8), sim::Value::of_bytes(std::string("\0\0\0\0\0\0\x07\xD1", 8)), 0,
         "1, 11, 30", std::string("0x00000000000007D1\0", 19), 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own statement text, so the rule added for it answers and not one left
        // by an earlier case.
        const std::string sql = "select value" + std::to_string(++n);
        sim::ResultSet result;
        result.columns = {c.column};
        result.rows = {{c.value}, {sim::Value::null()}};
        server_.add_rule(result_rule(sql, {result}));
        run(sql);
        describe();
        ASSERT_EQ(columns().size(), 1u);
        // Has to come after describe, which fills in the entry, and before attach_and_bind, which
        // passes the length on to dbbind.
        if (c.host_length) columns()[0]->length = c.host_length;
        // The journal runs on across the cases, so the bind is judged by how many entries were
        // added and by the last one.
        const size_t binds = call_details("dbbind").size();
        attach_and_bind();
        // The unary plus hands the macro a copy of the value rather than a reference to the
        // context's field.
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        ASSERT_EQ(call_details("dbbind").size(), binds + 1);
        EXPECT_EQ(call_details("dbbind").back(), std::to_string(mss_dbproc(ctx_)) + ", " + c.bind);

        EXPECT_EQ(fetch(), c.return_code) << ctx_->message;
        EXPECT_EQ(buffers_[0].indicator, c.indicator);
        EXPECT_EQ(buffers_[0].head(c.host_bytes.size()), c.host_bytes);
        // Keeps the whole buffer, not only the value, so that a NULL row which wrote anywhere in
        // it would be noticed.
        const std::vector<unsigned char> converted = buffers_[0].bytes;

        EXPECT_EQ(fetch(), 0) << "the NULL row";
        EXPECT_EQ(buffers_[0].indicator, -1);
        EXPECT_EQ(buffers_[0].bytes, converted) << "a NULL leaves the buffer untouched";
        EXPECT_EQ(fetch(), STATUS_NO_MORE_ROWS);
        // Checked after all three fetches, so it covers the converted row, the NULL row and the
        // end of the rows.
        EXPECT_TRUE(buffers_[0].guard_intact());
    }
}

// A NULL decimal keeps what the bind preset left: "&" and the scale.
TEST_F(MssResultTest, DecimalBindPreset) {
    sim::ResultSet result;
    result.columns = {typed("d", 106, 17, 12, 3)};
    result.rows = {{sim::Value::null()}};
    server_.add_rule(result_rule("select d", {result}));
    run("select d");
    describe();
    attach_and_bind();
    // Read before any fetch, which shows that the bind itself wrote these bytes. The second byte
    // is the column's scale, 3 here. The same check after the fetch shows that the NULL row left
    // them alone.
    EXPECT_EQ(buffers_[0].head(2), std::string("&\x03", 2));
    EXPECT_EQ(fetch(), 0);
    EXPECT_EQ(buffers_[0].indicator, -1);
    EXPECT_EQ(buffers_[0].head(2), std::string("&\x03", 2));
}

// A value cut in the middle of a row marks only its own column: the
// columns after it are converted with indicator 0, a NULL keeps -1.
TEST_F(MssResultTest, ValueCutInTheMiddleOfARow) {
    const std::string long_text = letters(100);
    sim::ResultSet result;
    // The cut column stands second, so a date, a money value, a text and a NULL are still to be
    // converted after the cut has been met.
    result.columns = {typed("id", 56), typed("memo", 35, 100), typed("at", 61), typed("price", 60),
                      typed("name", 39, 20), typed("gone", 52)};
    result.rows = {{sim::Value::of_int(5), sim::Value::of_text(long_text), date_value(2001, 2, 3, 4, 5, 6),
                    sim::Value::of_decimal("9.5"), sim::Value::of_text("pear"), sim::Value::null()}};
    server_.add_rule(result_rule("select id, memo, at, price, name, gone from t", {result}));
    run("select id, memo, at, price, name, gone from t");
    describe();
    // 4 bytes go to the count, which leaves 46 for the text. The indicator still reports the full
    // 100.
    columns()[1]->length = 50;
    attach_and_bind();

    EXPECT_EQ(fetch(), STATUS_ROW_WARNING);
    EXPECT_EQ(ctx_->message, std::string()) << "a cut is no message";
    const int32_t indicators[] = {0, 100, 0, 0, 0, -1};
    for (size_t i = 0; i < buffers_.size(); ++i) EXPECT_EQ(buffers_[i].indicator, indicators[i]) << "column " << i + 1;
    EXPECT_EQ(value_of<int32_t>(0), 5);
    EXPECT_EQ(buffers_[1].head(50), counted(long_text.substr(0, 46)));
    EXPECT_EQ(buffers_[2].head(12), date_bytes(2001, 2, 3, 4, 5, 6, 0));
    // Money arrives with scale 4, so 9.5 is held as 95000.
    EXPECT_EQ(buffers_[3].head(16), decimal_bytes(0, 4, 95000));
    EXPECT_EQ(buffers_[4].text(), "pear");
    for (const ResultBuffer& b : buffers_) EXPECT_TRUE(b.guard_intact());
}

// With the library's cut notice on, the notice (severity 4) is reported
// and leaves return code 2; the indicators stay each column's own.
TEST_F(MssResultTest, ConversionNoticeLeavesReturnCode2) {
    // Changes one flag in a copy of the current settings, so the others keep the values they had.
    dblib::Fidelity fidelity = dblib::fidelity();
    fidelity.notice_cut_values = true;
    dblib::set_fidelity(fidelity);
    sim::ResultSet result;
    result.columns = {typed("id", 56), typed("name", 39, 20), typed("note", 39, 20)};
    result.rows = {{sim::Value::of_int(5), sim::Value::of_text("pineapple"), sim::Value::of_text("ok")},
                   {sim::Value::of_int(6), sim::Value::of_text("fig"), sim::Value::null()}};
    server_.add_rule(result_rule("select id, name, note from t", {result}));
    run("select id, name, note from t");
    describe();
    // Room for four letters and the NUL: "pineapple" becomes "pine" with indicator 9, while "fig"
    // in the next row fits whole.
    columns()[1]->length = 5;
    attach_and_bind();

    EXPECT_EQ(fetch(), STATUS_ROW_WARNING);
    // The return code is the same as for a cut without the notice. What differs is the message,
    // which stays empty when the notice is off.
    EXPECT_EQ(std::string(ctx_->message), "Data-conversion resulted in truncation of column 2.");
    const int32_t cut_row[] = {0, 9, 0};
    for (size_t i = 0; i < buffers_.size(); ++i) EXPECT_EQ(buffers_[i].indicator, cut_row[i]) << "column " << i + 1;
    EXPECT_EQ(value_of<int32_t>(0), 5);
    EXPECT_EQ(buffers_[1].text(), "pine");
    EXPECT_EQ(buffers_[2].text(), "ok");

    // Neither the warning nor the cut carries over: the code is 0 again and the indicator of
    // column 2 goes from 9 back to 0.
    EXPECT_EQ(fetch(), 0) << ctx_->message;
    const int32_t next_row[] = {0, 0, -1};
    for (size_t i = 0; i < buffers_.size(); ++i) EXPECT_EQ(buffers_[i].indicator, next_row[i]) << "column " << i + 1;
    EXPECT_EQ(buffers_[1].text(), "fig");
}

// Phase Row makes the message arrive with a row instead of with the execution, so the fetch is
// what has to deal with it. The severity then decides the outcome: 4 gives a warning, 16 fails the
// fetch.
sim::Message row_message(int32_t number, int severity, std::string text) {
    sim::Message m;
    m.number = number;
    m.severity = severity;
    m.text = std::move(text);
    m.phase = sim::Phase::Row;
    return m;
}

// What a fetch answers besides a row: the end of the rows, a message with a
// row, and a row the server fails.
TEST_F(MssResultTest, FetchOutcomes) {
    struct Case {
        const char* what;
        std::vector<sim::Message> messages;
        // Counts the rows delivered before the error, so 0 fails the very first one.
        int fetch_error_after;  // -1: none
        int32_t return_code;
        const char* message;
        bool converted;
    };
    // A failing message or error gives its own number as the return code, 8115 or 1205. The
    // severity 4 message gives 2 instead of its number 20102, but its text is still reported and
    // the row is converted.
    const Case cases[] = {
        {"a row", {}, -1, 0, "", true},
        {"a message with the row fails the fetch", {row_message(8115, 16, "Arithmetic overflow.")}, -1, 8115,
         "Arithmetic overflow.", false},
        {"a conversion message is a warning", {row_message(20102, 4, "Column 1 cannot be converted.")}, -1, 2,
         "Column 1 cannot be converted.", true},
        {"a row the server fails", {}, 0, 1205, "Deadlock victim.", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string sql = "select id from t" + std::to_string(++n);
        sim::ResultSet result;
        result.columns = {typed("id", 56)};
        result.rows = {{sim::Value::of_int(42)}};
        result.fetch_error_after = c.fetch_error_after;
        // Set for every case, but it takes effect only where fetch_error_after is not -1.
        result.fetch_error = sim::Error{1205, "Deadlock victim.", 13, 1};
        sim::Rule rule = result_rule(sql, {result});
        rule.reply.messages = c.messages;
        server_.add_rule(rule);
        run(sql);
        describe();
        attach_and_bind();
        EXPECT_EQ(fetch(), c.return_code);
        // Wrapping one side in std::string compares the text; two char pointers would be compared
        // by address.
        EXPECT_EQ(std::string(ctx_->message), c.message);
        // 0x5A5A is the mark the indicator carries until a conversion writes to it, so finding it
        // shows the column was never reached.
        EXPECT_EQ(buffers_[0].indicator, c.converted ? 0 : 0x5A5A) << "a failed row is not converted";
        // The result has not been read to its end, and DB-Library wants pending results finished
        // or cancelled before the next statement is sent.
        dbcancel(mss_dbproc(ctx_));
    }
}

// A batch of two SELECTs: CMD_FETCH_NEXT_RESULT answers 1 at the end of the
// first and makes the second current, 3 at the end of the second;
// CMD_NEXT_RESULT_SET answers 0 while there is a next, then 3.
TEST_F(MssResultTest, NextResultSets) {
    sim::ResultSet first, second;
    first.columns = {typed("id", 56)};
    first.rows = {{sim::Value::of_int(1)}, {sim::Value::of_int(2)}};
    second.columns = {typed("name", 39, 10), typed("at", 58)};
    second.rows = {{sim::Value::of_text("x"), date_value(2000, 2, 29, 1, 2, 0)}};
    const char sql[] = "select id from a select name, at from b";
    server_.add_rule(result_rule(sql, {first, second}));

    run(sql);
    describe();
    attach_and_bind();
    EXPECT_EQ(fetch(CMD_FETCH_NEXT_RESULT), 0);
    EXPECT_EQ(value_of<int32_t>(0), 1);
    EXPECT_EQ(fetch(CMD_FETCH_NEXT_RESULT), 0);
    EXPECT_EQ(value_of<int32_t>(0), 2);
    // This answer also means the move has been made: the describe that follows already sees the
    // second result, with no further command.
    EXPECT_EQ(fetch(CMD_FETCH_NEXT_RESULT), STATUS_NO_MORE_ROWS);
    describe();
    ASSERT_EQ(columns().size(), 2u);
    EXPECT_STREQ(columns()[0]->name, "name");
    // The second result has other columns and types, so its list needs new buffers and binds
    // before a row is fetched.
    attach_and_bind();
    EXPECT_EQ(fetch(CMD_FETCH_NEXT_RESULT), 0);
    EXPECT_EQ(buffers_[0].text(), "x");
    EXPECT_EQ(buffers_[1].head(12), date_bytes(2000, 2, 29, 1, 2, 0, 0));
    EXPECT_EQ(fetch(CMD_FETCH_NEXT_RESULT), STATUS_NO_MORE_RESULTS);

    server_.add_rule(result_rule("select 1 select 2", {first, second}));
    run("select 1 select 2");
    // Starts from a known value, so the checks do not rest on what earlier commands left. The
    // first move reaches the second result without its rows having been read, and the second move
    // finds nothing more.
    ctx_->return_code = 0;
    send(CMD_NEXT_RESULT_SET);
    EXPECT_EQ(+ctx_->return_code, 0);
    send(CMD_NEXT_RESULT_SET);
    EXPECT_EQ(+ctx_->return_code, STATUS_NO_MORE_RESULTS);
}

// A next result the server fails is reported by both ways of moving on.
TEST_F(MssResultTest, FailingNextResultIsReported) {
    // Neither result has rows, so the first fetch is already at the end of the first result and
    // goes straight on to the failing one. It answers the server's 208 where a successful move
    // would answer 1.
    sim::ResultSet first, second;
    first.columns = {typed("id", 56)};
    second.columns = {typed("id", 56)};
    second.error = sim::Error{208, "Invalid object name 'b'.", 16, 1};
    // The braces give both constants the type uint16_t, so the list has a single element type.
    for (const uint16_t command : {uint16_t{CMD_FETCH_NEXT_RESULT}, uint16_t{CMD_NEXT_RESULT_SET}}) {
        SCOPED_TRACE(command);
        const std::string sql = "select id from a select id from b" + std::to_string(command);
        server_.add_rule(result_rule(sql, {first, second}));
        run(sql);
        describe();
        attach_and_bind();
        EXPECT_EQ(fetch(command), 208);
        EXPECT_STREQ(ctx_->message, "Invalid object name 'b'.");
    }
}

// A host length of 0 binds one byte, never the whole value.
TEST_F(MssResultTest, LengthZeroBindsOneByte) {
    sim::ResultSet result;
    result.columns = {typed("name", 39, 20), typed("memo", 35, 100)};
    result.rows = {{sim::Value::of_text("pear"), sim::Value::of_text("a long note")}};
    server_.add_rule(result_rule("select name, memo from t", {result}));
    run("select name, memo from t");
    describe();
    // Has to follow describe, which sets the lengths, and precede the bind, which reads them.
    for (ColumnEntry* e : columns()) e->length = 0;
    const size_t binds = call_details("dbbind").size();
    attach_and_bind();
    const std::vector<std::string> all = call_details("dbbind");
    const std::string dbproc = std::to_string(mss_dbproc(ctx_));
    // Compares only the binds added by this test's list. The parentheses around the expected
    // vector keep the macro from splitting it at its commas.
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(binds), all.end()),
              (std::vector<std::string>{dbproc + ", 1, 11, 1", dbproc + ", 2, 4, 1"}));
    EXPECT_EQ(fetch(), STATUS_ROW_WARNING);
    // The one byte of the character column goes to the NUL, so the text is empty, while the
    // indicator still gives the 4 letters of "pear".
    EXPECT_EQ(buffers_[0].indicator, 4);
    EXPECT_EQ(buffers_[0].text(), "");
    EXPECT_EQ(buffers_[1].indicator, 11);
    EXPECT_EQ(buffers_[1].head(1), "a") << "no room for the length: the bound byte stays";
}

// A list described for a wider result, fetched on without describing the
// next: the columns the result lacks read as NULL and nothing is asked of
// them.
TEST_F(MssResultTest, ListLongerThanTheResult) {
    sim::ResultSet first, second;
    first.columns = {typed("id", 56), typed("name", 39, 10)};
    first.rows = {{sim::Value::of_int(1), sim::Value::of_text("one")}};
    second.columns = {typed("id", 56)};
    second.rows = {{sim::Value::of_int(2)}};
    server_.add_rule(result_rule("select id, name from a select id from b", {first, second}));
    run("select id, name from a select id from b");
    describe();
    attach_and_bind();
    EXPECT_EQ(fetch(CMD_FETCH_NEXT_RESULT), 0);
    // The second result is current from here on, but the list, the buffers and their count are
    // still those of the first, two columns against one.
    EXPECT_EQ(fetch(CMD_FETCH_NEXT_RESULT), STATUS_NO_MORE_ROWS);
    EXPECT_EQ(fetch(), 0) << ctx_->message;
    EXPECT_EQ(buffers_[0].indicator, 0);
    EXPECT_EQ(buffers_[1].indicator, -1);
    EXPECT_EQ(buffers_[1].text(), "one") << "the buffer is left as it was";
}

// A failing bind stops the binding and reports the library's message.
TEST_F(MssResultTest, FailingBindIsReported) {
    sim::ResultSet result;
    result.columns = {typed("id", 56), typed("at", 61)};
    result.rows = {{sim::Value::of_int(1), date_value(2000, 1, 1, 0, 0, 0)}};
    server_.add_rule(result_rule("select id, at from t", {result}));
    run("select id, at from t");
    describe();
    columns()[1]->host_type = 5;  // the host asks an int of a datetime
    // This is the entry that fails. Host type 9 asks for the datetime bind, type 7, on the int
    // column, which comes first in the list. Column 2 is wrong as well but never reaches dbbind,
    // hence the single added call and the message about type 56.
    columns()[0]->host_type = 9;
    const size_t binds = call_details("dbbind").size();
    attach_and_bind();
    EXPECT_EQ(+ctx_->return_code, DBERR_USAGE);
    EXPECT_EQ(call_details("dbbind").size(), binds + 1) << "the binding stops at the failure";
    EXPECT_EQ(std::string(ctx_->message), "dbbind: bind type 7 on a column of type 56");
    EXPECT_EQ(server_.violations(), std::vector<std::string>{"dbbind: bind type 7 on a column of type 56"});
    // The simulated server recorded the refused bind as well. It was provoked on purpose and has
    // just been checked, so it is taken off the record.
    server_.forget_violations();
    dbcancel(mss_dbproc(ctx_));
}

}  // namespace
