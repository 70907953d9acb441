// Every Informix type fetched into its host value on both host paths: the
// value, a NULL, and the value in a row the client cut (another column too
// long for its buffer), with the bytes the host receives and its indicator.
#include <string>
#include <vector>

#include "db/informix/tests/inf_fetch_test.h"

namespace {

using inf_test::bytes_of;
using inf_test::host_date;
using inf_test::host_decimal;
using inf_test::HostBuffer;
using inf_test::InfFetchTest;

using InfConvertTest = InfFetchTest;

// "ok" and its terminator fit in 5 bytes, so the first two rows come back uncut.
constexpr int32_t kNoteLength = 5;  // "far too long" does not fit: the third row is cut

// The terminator is appended as a character because a string built from a plain literal would stop
// at an embedded NUL.
std::string nul(std::string text) { return text + '\0'; }

// The table fills this aggregate by position, so a new or moved field shifts the meaning of every
// row in it.
struct ConversionCase {
    const char* what;
    InfPath path;
    sim::Column column;
    sim::Value value;
    // Applied on the host array path only; the column list branch of the test never reads it.
    uint16_t host_type;  // the host's choice after the description; 0 keeps it
    int32_t length;      // the host's buffer length; 0 keeps the described one
    // Its size also sets how many bytes are compared in the value row and how many must stay unset
    // in the NULL row.
    std::string bytes;   // the start of the host value
    // For the value row: 0 when the value fits, otherwise the full length. The INTERVAL text "5
    // 10:30:00" in a 6-byte buffer leaves "5 10:" plus a NUL and reports 10.
    int32_t indicator;
    // Decimals need this: -1234.56 is expected as host_decimal(1, 2, 123456) in a good row but as
    // the text "-1234.56 " in the cut row.
    std::string cut_bytes;  // in the cut row; empty: as `bytes`
    // For integers and floats this is the buffer length, not the value's size: FLOAT expects 8 in
    // its own buffer and 60 in the longer one. DATE and DATETIME expect 0.
    int32_t cut_indicator;
};

// Builds the table on the first call and returns a reference to that one static copy. Each row
// reaches the test through its path, which decides how it is described, bound and fetched.
const std::vector<ConversionCase>& conversion_cases() {
    using sim::Kind;
    using sim::Value;
    const InfPath array = InfPath::host_array, list = InfPath::column_list;
    // The host date counts years from 1900 and months from 0, so 1997-03-05 is expected as 97, 2,
    // 5.
    const sim::DateTime day = {1997, 3, 5};
    // One stamp serves two cases: FRACTION(5) expects the 123450 back, YEAR TO SECOND expects the
    // value without it.
    const sim::DateTime stamp = {1997, 3, 5, 10, 30, 15, 123450};
    // The date part must not reach the host: the HOUR TO SECOND case expects HOST_DATE_NO_DATE, 0,
    // 0 ahead of 10, 30, 15.
    const sim::DateTime time = {2000, 1, 1, 10, 30, 15};
    // The first argument is the number of digits the range holds: 8 for year to day (4 + 2 + 2), 6
    // for hour to second, 14 for year to second.
    const int32_t year_to_day = esql_qualifier(8, ESQL_TU_YEAR, ESQL_TU_DAY);
    const int32_t hour_to_second = esql_qualifier(6, ESQL_TU_HOUR, ESQL_TU_SECOND);
    const int32_t year_to_second = esql_qualifier(14, ESQL_TU_YEAR, ESQL_TU_SECOND);
    static const std::vector<ConversionCase> cases = {
        {"SMALLINT", array, sim::column("v", Kind::Int2), Value::of_int(1234), 0, 2,
         bytes_of(int16_t{1234}), 0, "", 2},
        {"INTEGER as a long", array, sim::column("v", Kind::Int4), Value::of_int(123456), 22, 4,
         bytes_of(int32_t{123456}), 0, "", 4},
        {"INTEGER as described", array, sim::column("v", Kind::Int4), Value::of_int(-123456), 0, 4,
         bytes_of(int32_t{-123456}), 0, "", 4},
        {"SERIAL as described", list, sim::column("v", Kind::Serial), Value::of_int(2000000000), 0, 0,
         bytes_of(int32_t{2000000000}), 0, "", 4},
        {"SERIAL as a long", array, sim::column("v", Kind::Serial), Value::of_int(77), 22, 4, bytes_of(int32_t{77}),
         0, "", 4},
        {"FLOAT", array, sim::column("v", Kind::Float8), Value::of_float(2.5), 0, 8, bytes_of(2.5), 0, "", 8},
        {"FLOAT into a longer buffer: its own bytes only", array, sim::column("v", Kind::Float8),
         Value::of_float(2.5), 0, 60, bytes_of(2.5) + std::string(52, '\0'), 0, "", 60},
        {"SMALLFLOAT", array, sim::column("v", Kind::Float4), Value::of_float(1.5), 0, 4, bytes_of(1.5f), 0, "", 4},
        {"DECIMAL(12,2)", array, sim::column("v", Kind::Number, 0, 12, 2), Value::of_decimal("-1234.56"), 0, 0,
         host_decimal(1, 2, 123456), 0, "-1234.56 ", 44},
        {"MONEY(8,2) into a decimal", array, sim::column("v", Kind::Money, 0, 8, 2), Value::of_decimal("12.50"), 0,
         0, host_decimal(0, 2, 1250), 0, "$12.50 ", 35},
        {"DATE", array, sim::column("v", Kind::Date), Value::of_date(day), 0, 0, host_date(97, 2, 5, 255), 0, "", 0},
        {"DATETIME HOUR TO SECOND", array, sim::column("v", Kind::Time, hour_to_second), Value::of_date(time), 0, 0,
         host_date(HOST_DATE_NO_DATE, 0, 0, 10, 30, 15), 0, "", 0},
        {"DATETIME YEAR TO FRACTION(5)", array, sim::column("v", Kind::TimeStamp), Value::of_date(stamp), 0, 0,
         host_date(97, 2, 5, 10, 30, 15, 123450), 0, "", 0},
        {"DATETIME YEAR TO DAY", array, sim::column("v", Kind::TimeStamp, year_to_day), Value::of_date(day), 0, 0,
         host_date(97, 2, 5, 0), 0, "", 0},
        {"INTERVAL DAY TO SECOND", array, sim::column("v", Kind::Interval), Value::of_text("5 10:30:00"), 0, 0,
         nul("5 10:30:00"), 0, "", 0},
        {"INTERVAL cut to its buffer", array, sim::column("v", Kind::Interval), Value::of_text("5 10:30:00"), 0, 6,
         nul("5 10:"), 10, "", 10},
        {"CHAR(10)", array, sim::column("v", Kind::FixedText, 10), Value::of_text("abc"), 0, 0, nul("abc       "), 0,
         "", 11},
        {"VARCHAR(20)", array, sim::column("v", Kind::Text, 20), Value::of_text("abc"), 0, 0, nul("abc"), 0, "", 21},
        {"NCHAR(6) as CHAR", array, sim::column("v", Kind::Graphic, 6), Value::of_text("xy"), 0, 0, nul("xy    "), 0,
         "", 7},
        {"NVARCHAR(6) as CHAR", array, sim::column("v", Kind::VarGraphic, 6), Value::of_text("xy"), 0, 0,
         nul("xy    "), 0, "", 7},
        {"column list: SMALLINT", list, sim::column("v", Kind::Int2), Value::of_int(-5), 0, 0, bytes_of(int16_t{-5}),
         0, "", 2},
        {"column list: FLOAT, never past its 8 bytes", list, sim::column("v", Kind::Float8), Value::of_float(-0.25),
         0, 0, bytes_of(-0.25), 0, "", 8},
        {"column list: DECIMAL(12,2)", list, sim::column("v", Kind::Number, 0, 12, 2), Value::of_decimal("1234.56"),
         0, 0, host_decimal(0, 2, 123456), 0, "1234.56 ", 24},
        {"column list: DECIMAL(5,2) has room for the decimal", list, sim::column("v", Kind::Number, 0, 5, 2),
         Value::of_decimal("123.45"), 0, 0, host_decimal(0, 2, 12345), 0, "123.45 ", 16},
        {"column list: MONEY stays text", list, sim::column("v", Kind::Money, 0, 8, 2), Value::of_decimal("12.50"),
         0, 0, nul("$12.50         "), 0, "", 16},
        {"column list: DATE", list, sim::column("v", Kind::Date), Value::of_date(day), 0, 0,
         host_date(97, 2, 5, 255), 0, "", 0},
        {"column list: DATETIME YEAR TO SECOND", list, sim::column("v", Kind::TimeStamp, year_to_second),
         Value::of_date(stamp), 0, 0, host_date(97, 2, 5, 10, 30, 15), 0, "", 0},
        {"column list: VARCHAR", list, sim::column("v", Kind::Text, 10), Value::of_text("xy"), 0, 0, nul("xy"), 0, "",
         11},
        {"column list: NVARCHAR as CHAR", list, sim::column("v", Kind::VarGraphic, 6), Value::of_text("xy"), 0, 0,
         nul("xy    "), 0, "", 7},
    };
    return cases;
}

// Runs each case through describe, bind, three fetches and the end of data on one context, so
// every pass must leave that context ready for the next cursor.
TEST_F(InfConvertTest, EveryTypeIntoItsHostValue) {
    // Gives each case its own table name, and so a query text that only its own rule answers.
    int table = 0;
    for (const ConversionCase& c : conversion_cases()) {
        SCOPED_TRACE(c.what);
        const std::string query = "select v, note from conversions_" + std::to_string(++table);
        const sim::Value note_ok = sim::Value::of_text("ok"), note_long = sim::Value::of_text("far too long");
        // The long note has 12 characters and fits the column's 20, so only the host's 5-byte
        // buffer cuts it.
        server_.add_rule(sim::query_rule(query, {c.column, sim::column("note", sim::Kind::Text, 20)},
                                         {{c.value, note_ok}, {sim::Value::null(), note_ok}, {c.value, note_long}}));
        open_cursor(query);
        std::vector<HostColumnEntry> entries;
        HostBuffer value, note;
        if (c.path == InfPath::host_array) {
            describe_array(entries);
            // A wrong count ends the whole test here, because the code below indexes both entries.
            ASSERT_EQ(entries.size(), 2u);
            if (c.host_type) entries[0].host_type = c.host_type;
            if (c.length) entries[0].length = c.length;
            entries[1].length = kNoteLength;
            // Sized only after the overrides, so the buffer and the bound length agree; the entry
            // is pointed at it after the assignment, which replaces the buffer's contents.
            value = HostBuffer(entries[0].length);
            note = HostBuffer(kNoteLength);
            point(entries[0], value);
            point(entries[1], note);
            send(CMD_BIND_COLUMNS);
        } else {
            std::vector<ColumnEntry*> list = describe_list();
            ASSERT_EQ(list.size(), 2u);
            if (c.length) list[0]->length = c.length;
            list[1]->length = kNoteLength;
            value = HostBuffer(list[0]->length);
            note = HostBuffer(kNoteLength);
            point(list[0], value);
            point(list[1], note);
            send(CMD_BIND_RESULT);
        }
        // The unary plus hands the assertion a copy of the number instead of a reference to the
        // context's field.
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        // The fetch command has to match the bind command sent above for the same path.
        const uint16_t fetch = c.path == InfPath::host_array ? CMD_FETCH_NEXT : CMD_FETCH;
        struct Row {
            const char* what;
            int32_t return_code;
            std::string bytes;
            int32_t indicator;
        };
        // A NULL must leave the host value untouched: for SMALLINT, two kUnset bytes with
        // indicator -1.
        const std::string unset(c.bytes.size(), inf_test::kUnset);
        const std::string cut_bytes = c.cut_bytes.empty() ? c.bytes : c.cut_bytes;
        // Same order as the rows given to the rule, since each pass fetches the next one.
        for (const Row& row : {Row{"the value", 0, c.bytes, c.indicator}, Row{"NULL", 0, unset, -1},
                               Row{"a cut row", STATUS_ROW_WARNING, cut_bytes, c.cut_indicator}}) {
            SCOPED_TRACE(row.what);
            // Without this, bytes left by the previous row could satisfy the comparison, and the
            // NULL row would still hold the first value.
            value.refill();
            send(fetch);
            EXPECT_EQ(+ctx_->return_code, row.return_code) << ctx_->message;
            // Only a prefix is compared, so "$12.50 " checks the start of the cut text and not the
            // padding after it.
            EXPECT_EQ(value.prefix(row.bytes.size()), row.bytes);
            EXPECT_EQ(value.indicator, row.indicator);
            EXPECT_TRUE(value.guard_intact());
            EXPECT_TRUE(note.guard_intact());
        }
        // A fourth fetch shows that the cut row counted as a row and that nothing follows it.
        send(fetch);
        EXPECT_EQ(+ctx_->return_code, STATUS_NO_MORE_ROWS);
        // The entries vector dies with this pass, so the context must not keep an array pointer or
        // count into the next one.
        ctx_->column_array = nullptr;
        ctx_->column_count = 0;
        host_reset_statement(ctx_);
    }
}

}  // namespace
