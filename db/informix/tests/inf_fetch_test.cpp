// The result commands: the description of every type on both host paths,
// the expression mark, the client's exact calls of a described and fetched
// cursor, the scroll fetches, the refusals without a description or room
// for the row, the describe-only path and CMD_CANCEL.
#include <string>
#include <vector>

#include "db/informix/tests/inf_fetch_test.h"

namespace {

using inf_test::HostBuffer;
using inf_test::InfFetchTest;

// One server column and what the driver must say of it on two paths: in the column list it builds
// itself, and in the array of host variables the host supplies. The two may disagree for the same
// column, so each has its own expected values.
struct DescriptionCase {
    const char* what;
    sim::Column column;
    // column list
    uint16_t type_id, host_type;
    int32_t length;
    // For the date, time and interval types with a qualifier, precision carries that qualifier
    // instead of a number of digits. The serial mark is compared with is_identity.
    uint16_t precision, scale, serial;
    // host variables; a length of kUnchanged is the host's own
    uint16_t array_type_id, array_host_type;
    int32_t array_length;
    // On this path the qualifier travels in the scale, because only kind, host type, length and
    // scale are compared here.
    uint16_t array_scale;
};
// Written into each host length before the description. If it is still there afterwards, the
// driver left the host's length alone, as for the integers, floats and blobs.
constexpr int32_t kUnchanged = 999;

TEST_F(InfFetchTest, EveryTypeDescribedOnBothPaths) {
    using sim::Kind;
    const uint16_t hour_to_second = esql_qualifier(6, ESQL_TU_HOUR, ESQL_TU_SECOND);
    const uint16_t year_to_day = esql_qualifier(8, ESQL_TU_YEAR, ESQL_TU_DAY);
    const uint16_t day_to_second = esql_qualifier(10, ESQL_TU_DAY, ESQL_TU_SECOND);
    // Character types get one byte more than declared, so CHAR(10) gives 11 and VARCHAR(20) gives
    // 21. The paths part in some rows: a floating DECIMAL is type 14 in the list but 2 in the
    // array, NCHAR and NVARCHAR are 10 and 11 in the list but both 1 in the array, and
    // DECIMAL(12,2) and DECIMAL(5,2) have the lengths 24 and 16 in the list but 44 in the array.
    const std::vector<DescriptionCase> cases = {
        {"SMALLINT", sim::column("a", Kind::Int2), 4, 6, 2, 5, 0, 0, 4, 6, kUnchanged, 0},
        {"INTEGER", sim::column("b", Kind::Int4), 3, 5, 4, 10, 0, 0, 3, 5, kUnchanged, 0},
        {"FLOAT", sim::column("c", Kind::Float8), 14, 3, 8, 0, 0, 0, 14, 3, kUnchanged, 0},
        {"SMALLFLOAT", sim::column("d", Kind::Float4), 13, 21, 4, 0, 0, 0, 13, 21, kUnchanged, 0},
        {"DECIMAL(12,2)", sim::column("e", Kind::Number, 0, 12, 2), 2, 4, 24, 12, 2, 0, 2, 4, 44, 2},
        {"floating DECIMAL", sim::column("f", Kind::Number), 14, 3, 44, 16, 0, 0, 2, 4, 44, 0},
        {"DECIMAL(5,2): room for the host decimal", sim::column("g", Kind::Number, 0, 5, 2), 2, 4, 16, 5, 2, 0, 2, 4,
         44, 2},
        {"SERIAL", sim::column("h", Kind::Serial), 12, 5, 4, 0, 0, 1, 12, 5, kUnchanged, 0},
        {"DATE", sim::column("i", Kind::Date), 5, 7, 20, 0, 0, 0, 5, 7, 20, 0},
        {"MONEY(8,2)", sim::column("j", Kind::Money, 0, 8, 2), 9, 17, 16, 8, 2, 0, 9, 17, 35, 2},
        {"DATETIME HOUR TO SECOND", sim::column("k", Kind::Time, hour_to_second), 6, 8, 30, hour_to_second, 0, 0, 6,
         8, 30, hour_to_second},
        {"DATETIME YEAR TO DAY", sim::column("l", Kind::TimeStamp, year_to_day), 7, 9, 30, year_to_day, 0, 0, 7, 9,
         30, year_to_day},
        {"BYTE", sim::column("m", Kind::Raw), 16, 15, sizeof(EsqlLocator), 0, 0, 0, 16, 15, kUnchanged, 0},
        {"TEXT", sim::column("n", Kind::LongText), 17, 14, sizeof(EsqlLocator), 0, 0, 0, 17, 14, kUnchanged, 0},
        {"VARCHAR(20)", sim::column("o", Kind::Text, 20), 15, 2, 21, 0, 0, 0, 15, 2, 21, 0},
        {"INTERVAL DAY TO SECOND", sim::column("p", Kind::Interval, day_to_second), 8, 1, 30, day_to_second, 0, 0, 8,
         1, 30, day_to_second},
        {"NCHAR(6)", sim::column("q", Kind::Graphic, 6), 10, 1, 7, 0, 0, 0, 1, 1, 7, 0},
        {"NVARCHAR(6)", sim::column("r", Kind::VarGraphic, 6), 11, 2, 7, 0, 0, 0, 1, 1, 7, 0},
        {"CHAR(10)", sim::column("s", Kind::FixedText, 10), 1, 1, 11, 0, 0, 0, 1, 1, 11, 0},
    };
    std::vector<sim::Column> columns;
    for (const DescriptionCase& c : cases) columns.push_back(c.column);
    const std::string query = "select * from every_type";
    // The rule has no rows, since the test describes the columns and never fetches.
    server_.add_rule(sim::query_rule(query, columns, {}));

    open_cursor(query);
    const std::vector<ColumnEntry*> list = describe_list();
    // Stops the test on a wrong count, because the loop below takes the list's entries by the
    // index of the case.
    ASSERT_EQ(list.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const DescriptionCase& c = cases[i];
        SCOPED_TRACE(std::string("column list: ") + c.what);
        const ColumnEntry& e = *list[i];
        EXPECT_STREQ(e.name, c.column.name.c_str());
        EXPECT_EQ(+e.type_id, c.type_id);
        EXPECT_EQ(+e.host_type, c.host_type);
        EXPECT_EQ(+e.length, c.length);
        EXPECT_EQ(+e.precision, c.precision);
        EXPECT_EQ(+e.scale, c.scale);
        EXPECT_EQ(+e.is_identity, c.serial);
        EXPECT_EQ(+e.is_expression, 0);
        // These two words are the same for all types, so they are not part of the table.
        EXPECT_EQ(+e.display_words[0], 4);
        EXPECT_EQ(+e.display_words[1], 6);
    }
    // The first cursor has to go before the statement is opened a second time, because the record
    // uses the same names for it again.
    send(CMD_CANCEL);

    open_cursor(query);
    std::vector<HostColumnEntry> entries;
    // The count comes before the array: the host has to know how many entries to provide before
    // the driver fills them.
    send(CMD_GET_COLUMN_COUNT);
    ASSERT_EQ(+ctx_->result, cases.size());
    entries.assign(cases.size(), HostColumnEntry{});
    for (HostColumnEntry& e : entries) e.length = kUnchanged;
    // The driver writes through this pointer, so the vector must not grow or shrink while the
    // context refers to it.
    ctx_->column_array = entries.data();
    ctx_->column_count = static_cast<uint16_t>(entries.size());
    send(CMD_DESCRIBE_COLUMNS);
    for (size_t i = 0; i < cases.size(); ++i) {
        const DescriptionCase& c = cases[i];
        SCOPED_TRACE(std::string("host variables: ") + c.what);
        EXPECT_EQ(+entries[i].kind, c.array_type_id);
        EXPECT_EQ(+entries[i].host_type, c.array_host_type);
        EXPECT_EQ(+entries[i].length, c.array_length);
        EXPECT_EQ(+entries[i].scale, c.array_scale);
    }
    send(CMD_CANCEL);
    // The vector ends with the test while the context belongs to the fixture, so the pointer is
    // taken back before it dangles.
    ctx_->column_array = nullptr;
    ctx_->column_count = 0;
    // Both descriptions, the list's and the array's, must have been given back to the client by
    // now.
    EXPECT_EQ(esql::inventory().descriptors_not_released, 0);
}

// A result column whose name, or its part before the first ".", is no
// identifier is an expression.
TEST_F(InfFetchTest, ExpressionColumnsAreMarked) {
    // "t.name" passes because "t" alone is tested, while "a+b.c" is marked because "a+b" is no
    // identifier. "1st" fails for its leading digit, and "count(*)" has no point, so the whole
    // name is tested.
    const std::vector<std::pair<std::string, uint16_t>> names = {
        {"count(*)", 1}, {"t.name", 0}, {"name", 0}, {"x_1", 0}, {"(expression)", 1}, {"1st", 1}, {"a+b.c", 1},
    };
    std::vector<sim::Column> columns;
    for (const auto& [name, mark] : names) columns.push_back(sim::column(name, sim::Kind::Int4));
    const std::string query = "select count(*), t.name from t";
    server_.add_rule(sim::query_rule(query, columns, {}));
    open_cursor(query);
    const std::vector<ColumnEntry*> list = describe_list();
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    ASSERT_EQ(list.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].first);
        // The mark does not alter the name: the host still gets it in full, with the part before
        // the point.
        EXPECT_STREQ(list[i]->name, names[i].first.c_str());
        EXPECT_EQ(+list[i]->is_expression, names[i].second);
    }
    send(CMD_CANCEL);
}

TEST_F(InfFetchTest, DescribedAndFetchedCursorCalls) {
    const std::string query = "select id, born from people";
    // The second row has a null date, to show that the indicator changes and that no conversion is
    // attempted.
    server_.add_rule(sim::query_rule(query, {sim::column("id", sim::Kind::Int2), sim::column("born", sim::Kind::Date)},
                                     {{sim::Value::of_int(7), sim::Value::of_date({1997, 3, 5})},
                                      {sim::Value::of_int(8), sim::Value::null()}}));
    open_cursor(query);
    const std::string statement = conn().statement_name, cursor = conn().cursor_name;
    // Taken after the opening, so the log compared below starts with the describe and leaves out
    // the calls that prepared and opened the cursor.
    const size_t from = mark();
    const std::vector<ColumnEntry*> list = describe_list();
    ASSERT_EQ(list.size(), 2u);
    // Each buffer gets the length the description gave, which is how a host would make room for
    // the date as text.
    HostBuffer id(list[0]->length), born(list[1]->length);
    point(list[0], id);
    point(list[1], born);
    send(CMD_BIND_RESULT);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    struct Fetch {
        int32_t return_code;
        int16_t id;
        int32_t born_indicator;
    };
    // The first two fetches bring 7 with a date and 8 with a null date, whose indicator is -1. The
    // third meets the end, and the fourth repeats that answer. At the end the host's variables
    // keep the values of the last row.
    for (const Fetch& f : {Fetch{0, 7, 0}, Fetch{0, 8, -1}, Fetch{1, 8, -1}, Fetch{1, 8, -1}}) {
        send(CMD_FETCH);
        EXPECT_EQ(+ctx_->return_code, f.return_code) << ctx_->message;
        EXPECT_EQ(id.prefix(2), inf_test::bytes_of(f.id));
        EXPECT_EQ(born.indicator, f.born_indicator);
    }
    // Four fetch commands make three client fetches. The third finds no row and at once closes the
    // cursor and frees the statement and the cursor, so the fourth is answered without the client.
    // The date is converted once, since the null one is skipped; 35493 is the day number of 5
    // March 1997, counted from 31 December 1899.
    const std::vector<std::string> expected = {
        "esql_describe(" + statement + ", 2 columns)",
        "esql_release_memory(kind 3)",
        "esql_fetch(" + cursor + ", next)",
        "esql_date_to_text(35493, \"yyyy dd mm\")",
        "esql_fetch(" + cursor + ", next)",
        "esql_fetch(" + cursor + ", next)",
        "esql_close(" + cursor + ")",
        "esql_free(" + statement + ")",
        "esql_free(" + cursor + ")",
    };
    EXPECT_EQ(client_calls(from), expected);
    // After the end of the rows nothing is left for a CMD_CANCEL to do: the description is gone
    // and the client holds no open cursor and no statement.
    EXPECT_EQ(conn().column_descriptors, nullptr);
    EXPECT_EQ(esql::inventory().open_cursors, 0);
    EXPECT_EQ(esql::inventory().statements_not_freed, 0);
}

TEST_F(InfFetchTest, ScrollFetchesMoveBothWaysAndKeepTheCursorOpen) {
    const std::string query = "select n from numbers";
    std::vector<sim::Row> rows;
    for (int n : {1, 2, 3}) rows.push_back({sim::Value::of_int(n)});
    server_.add_rule(sim::query_rule(query, {sim::column("n", sim::Kind::Int2)}, rows));
    open_cursor(query, true);
    // The scroll cursor runs under the record's names for positioned scrolling, not under those of
    // the plain cursor.
    const std::string statement = conn().positioned_scroll_statement_name;
    const std::string cursor = conn().positioned_scroll_cursor_name;
    std::vector<HostColumnEntry> entries;
    describe_array(entries);
    ASSERT_EQ(entries.size(), 1u);
    // The description leaves the length of a SMALLINT to the host, so the host sets its 2 bytes
    // before the row is laid out.
    entries[0].length = 2;
    HostBuffer n(2);
    point(entries[0], n);
    send(CMD_BIND_COLUMNS);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    const size_t from = mark();
    struct Step {
        uint16_t command;
        const char* direction;
        int32_t return_code;
        int16_t n;  // the value left in the host variable
    };
    // Going past an end returns 1 and leaves the old value, but the position does move. After NEXT
    // beyond row 3, PRIOR brings 3 again, and after PRIOR before row 1, FIRST brings 1.
    const std::vector<Step> steps = {
        {CMD_FETCH_FIRST, "first", 0, 1}, {CMD_FETCH_NEXT, "next", 0, 2},  {CMD_FETCH_LAST, "last", 0, 3},
        {CMD_FETCH_NEXT, "next", 1, 3},   {CMD_FETCH_PRIOR, "prior", 0, 3}, {CMD_FETCH_PRIOR, "prior", 0, 2},
        {CMD_FETCH_PRIOR, "prior", 0, 1}, {CMD_FETCH_PRIOR, "prior", 1, 1}, {CMD_FETCH_FIRST, "first", 0, 1},
    };
    std::vector<std::string> expected;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.direction);
        send(s.command);
        EXPECT_EQ(+ctx_->return_code, s.return_code) << ctx_->message;
        EXPECT_EQ(n.prefix(2), inf_test::bytes_of(s.n));
        // One client fetch for each command and nothing more: reaching an end does not close this
        // cursor, because the host may still turn back. That is the difference from the plain
        // CMD_FETCH.
        expected.push_back("esql_fetch(" + cursor + ", " + s.direction + ")");
    }
    EXPECT_EQ(client_calls(from), expected);
    EXPECT_NE(conn().column_descriptors, nullptr);

    const size_t cancel = mark();
    // Since no fetch closes the scroll cursor, the host's cancel has to do it, and it also drops
    // the description and the row size.
    send(CMD_CANCEL);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(client_calls(cancel), (std::vector<std::string>{"esql_close(" + cursor + ")",
                                                               "esql_free(" + statement + ")",
                                                               "esql_free(" + cursor + ")"}));
    EXPECT_EQ(conn().column_descriptors, nullptr);
    EXPECT_EQ(conn().row_size, 0);
    ctx_->column_array = nullptr;
    ctx_->column_count = 0;
}

// The client's fidelity switch puts the truncation of FIRST, PRIOR and
// LAST in SQLWARN2, which is where those fetches read it.
TEST_F(InfFetchTest, ScrollFetchOfACutRowWarns) {
    esql::Fidelity fidelity;
    fidelity.scroll_truncation_in_warn2 = true;
    esql::set_fidelity(fidelity);
    const std::string query = "select word from words";
    server_.add_rule(sim::query_rule(query, {sim::column("word", sim::Kind::Text, 20)},
                                     {{sim::Value::of_text("much too long")}}));
    open_cursor(query, true);
    std::vector<HostColumnEntry> entries;
    describe_array(entries);
    // Room for 5 bytes against a text of 13 characters: four letters and the terminator fit, and
    // the rest is cut.
    entries[0].length = 5;
    HostBuffer word(5);
    point(entries[0], word);
    send(CMD_BIND_COLUMNS);
    send(CMD_FETCH_FIRST);
    // A cut row is still delivered. The warning comes with the shortened text in place, and the
    // indicator is 5, not the 13 of the full text.
    EXPECT_EQ(+ctx_->return_code, STATUS_ROW_WARNING);
    EXPECT_EQ(word.prefix(5), std::string("much", 5));
    EXPECT_EQ(word.indicator, 5);
    send(CMD_CANCEL);
    ctx_->column_array = nullptr;
    ctx_->column_count = 0;
}

TEST_F(InfFetchTest, WithoutADescription) {
    struct Case {
        uint16_t command;
        int32_t return_code;
        const char* message;
    };
    // Binding without a description is a mistake of the host and gets a message. Fetching is
    // answered as an ordinary end of rows, and cancelling succeeds, so a host may do either once
    // too often.
    const std::vector<Case> cases = {
        {CMD_BIND_RESULT, STATUS_MESSAGE, "Cursor is not open."},
        {CMD_BIND_COLUMNS, STATUS_MESSAGE, "Cursor is not open."},
        {CMD_FETCH, STATUS_NO_MORE_ROWS, ""},
        {CMD_FETCH_NEXT, STATUS_NO_MORE_ROWS, ""},
        {CMD_CANCEL, STATUS_OK, ""},
    };
    const size_t from = mark();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ctx_->message[0] = '\0';
        send(c.command);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_STREQ(ctx_->message, c.message);
    }
    // None of these answers may reach the client, as there is no cursor name it could know.
    EXPECT_EQ(client_calls(from), std::vector<std::string>{});
}

// The row lives in the SQL buffer after one item and one indicator per
// column: a row one byte longer than what is left is refused, never placed.
TEST_F(InfFetchTest, RowLongerThanTheSqlBufferIsRefused) {
    const std::string query = "select line from lines";
    server_.add_rule(sim::query_rule(query, {sim::column("line", sim::Kind::FixedText, 20)},
                                     {{sim::Value::of_text("first")}}));
    open_cursor(query);
    std::vector<HostColumnEntry> entries;
    describe_array(entries);
    // The largest row for one column: the whole buffer less the working space of that single
    // column. With more columns the limit would shrink by the same amount for each.
    const int32_t room = INF_SQL_BUFFER_SIZE - INF_WORK_BYTES_PER_COLUMN;
    struct Case {
        int32_t length;
        int32_t return_code;
        const char* message;
    };
    // The refused length comes first and the fitting one second on the same cursor, so a refusal
    // must leave the description usable for another try.
    for (const Case& c : {Case{room + 1, STATUS_MESSAGE, "The row length has exceeded the maximum of 64000 bytes"},
                          Case{room, STATUS_OK, ""}}) {
        SCOPED_TRACE(c.length);
        entries[0].length = c.length;
        ctx_->message[0] = '\0';
        send(CMD_BIND_COLUMNS);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_STREQ(ctx_->message, c.message);
    }
    // The accepted layout fills the buffer to its last byte.
    EXPECT_EQ(conn().row_size, room);
    HostBuffer line(room);
    point(entries[0], line);
    send(CMD_FETCH_NEXT);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // A CHAR(20) value arrives padded with blanks, so a blank follows "first".
    EXPECT_EQ(line.prefix(6), std::string("first "));
    // Nothing may be written behind the host's buffer, even though the row has the greatest length
    // allowed.
    EXPECT_TRUE(line.guard_intact());
    send(CMD_CANCEL);
    ctx_->column_array = nullptr;
    ctx_->column_count = 0;
}

// A layout for fewer host variables than before gives the client no place
// of the earlier layout for the columns left out.
TEST_F(InfFetchTest, ColumnsLeftOutOfANewLayoutAreNotFetched) {
    const std::string query = "select a, b from pairs";
    server_.add_rule(sim::query_rule(query, {sim::column("a", sim::Kind::Int2), sim::column("b", sim::Kind::Int2)},
                                     {{sim::Value::of_int(1), sim::Value::of_int(2)}}));
    open_cursor(query);
    const std::string cursor = conn().cursor_name;
    std::vector<HostColumnEntry> entries;
    describe_array(entries);
    HostBuffer a(2), b(2);
    for (HostColumnEntry& e : entries) e.length = 2;
    point(entries[0], a);
    point(entries[1], b);
    // This first layout gives both columns a place in the row. It is what the second one must not
    // leave behind for column b.
    send(CMD_BIND_COLUMNS);
    // The array still has two entries, but the host now announces one, so the second must be
    // ignored.
    ctx_->column_count = 1;
    send(CMD_BIND_COLUMNS);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // The row size is 4 here, not the 2 bytes of the one host variable in the new layout.
    EXPECT_EQ(conn().row_size, 4);
    const size_t from = mark();
    send(CMD_FETCH_NEXT);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(a.prefix(2), inf_test::bytes_of(int16_t{1}));
    // The buffer still holds its filler, although its pointer is still in the second array entry.
    EXPECT_EQ(b.prefix(2), std::string(2, inf_test::kUnset));
    // The cursor has two columns for the client in any case, so the column left out is passed with
    // no data pointer. A pointer from the first layout would make the client write to a place no
    // longer meant for it.
    EXPECT_EQ(client_calls(from),
              std::vector<std::string>{"esql_fetch(" + cursor + ", next, item 2 has no data pointer)"});
    send(CMD_CANCEL);
    ctx_->column_array = nullptr;
    ctx_->column_count = 0;
}

// Describing only gives the columns and closes and frees the cursor and its
// statement at once.
TEST_F(InfFetchTest, DescribeOnly) {
    const std::string query = "select id from people";
    server_.add_rule(sim::query_rule(query, {sim::column("id", sim::Kind::Int4)}, {{sim::Value::of_int(1)}}));
    open_cursor(query);
    const std::string statement = conn().statement_name, cursor = conn().cursor_name;
    const size_t from = mark();
    // A zero here asks for the description alone. The column list stays with the context after the
    // cursor is gone.
    ctx_->word_arg = 0;
    send(CMD_DESCRIBE_RESULT);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    ASSERT_NE(+ctx_->column_list, nullptr);
    EXPECT_EQ(ctx_->column_list->count, 1);
    EXPECT_EQ(conn().column_descriptors, nullptr);
    // A fetch after describing only finds no description and reports the end of the rows, although
    // the server has a row to give. It adds no call to the log below.
    send(CMD_FETCH);
    EXPECT_EQ(+ctx_->return_code, STATUS_NO_MORE_ROWS);
    EXPECT_EQ(client_calls(from),
              (std::vector<std::string>{"esql_describe(" + statement + ", 1 columns)", "esql_release_memory(kind 3)",
                                        "esql_close(" + cursor + ")", "esql_free(" + statement + ")",
                                        "esql_free(" + cursor + ")"}));
}

// A cursor already closed (-259 on CLOSE) or never declared (-404 on CLOSE
// and FREE) is no error of the close: the statement and the cursor are
// still freed and the description let go.
TEST_F(InfFetchTest, ClosesTolerateACursorNotOpenOrNotKnown) {
    const std::string query = "select id from people";
    server_.add_rule(sim::query_rule(query, {sim::column("id", sim::Kind::Int4)}, {{sim::Value::of_int(1)}}));
    struct Case {
        const char* what;
        bool scroll;
        bool open;  // else only prepared
    };
    // The first two cases have a cursor that is no longer open, the third one that was never
    // declared, because the statement was only prepared.
    for (const Case& c : {Case{"plain, closed behind the driver", false, true},
                          Case{"positioned scroll, closed behind the driver", true, true},
                          Case{"plain, never opened", false, false}}) {
        SCOPED_TRACE(c.what);
        if (c.open) {
            open_cursor(query, c.scroll);
        } else {
            set(&ctx_->text, query.c_str());
            send(CMD_PREPARE);
            ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        }
        const std::string statement = c.scroll ? conn().positioned_scroll_statement_name : conn().statement_name;
        const std::string cursor = c.scroll ? conn().positioned_scroll_cursor_name : conn().cursor_name;
        std::vector<HostColumnEntry> entries;
        // Describing first gives the cancel a description to release, also in the case that never
        // opens a cursor.
        describe_array(entries);
        // Closed through the client directly, so the driver's record still takes the cursor for
        // open.
        if (c.open) esql_close(cursor.c_str());
        // Taken after the test's own close, so the one esql_close in the log is the driver's, and
        // it is followed by both frees although it fails.
        const size_t from = mark();
        send(CMD_CANCEL);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(client_calls(from), (std::vector<std::string>{"esql_close(" + cursor + ")",
                                                                 "esql_free(" + statement + ")",
                                                                 "esql_free(" + cursor + ")"}));
        EXPECT_EQ(conn().column_descriptors, nullptr);
        EXPECT_EQ(esql::inventory().statements_not_freed, 0);
        ctx_->column_array = nullptr;
        ctx_->column_count = 0;
        // The scroll case leaves positioned mode and the scroll option behind. Without this reset
        // the last case would prepare under other names than the plain ones it checks. The cast
        // brings the complement, which is an int, back to the width of the flags.
        conn().flags &= static_cast<uint8_t>(~INF_POSITIONED);
        conn().scroll = 0;
    }
}

// In positioned mode the DESCRIBE of a procedure call marks it: it returns
// no rows, was executed rather than opened, and its close frees only the
// statement.
TEST_F(InfFetchTest, PositionedProcedureCallIsDescribedAsOne) {
    const std::string call = "execute procedure tidy()";
    server_.add_rule(inf_test::rows_rule(call, 0));
    // The mode has to be set before the statement is prepared, since it decides which of the
    // record's statement names is used.
    send(CMD_SET_POSITIONED_MODE);
    set(&ctx_->text, call.c_str());
    send(CMD_PREPARE);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    const std::string statement = conn().positioned_statement_name;
    const size_t from = mark();
    send(CMD_GET_COLUMN_COUNT);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(+ctx_->result, 0u);
    // The mask looks at both flags at once: the procedure mark must be set and the mark for
    // returned rows must not be.
    EXPECT_EQ(conn().flags & (INF_RETURNS_ROWS | INF_PROCEDURE_STATEMENT), INF_PROCEDURE_STATEMENT);
    // Asking again gives the same 0 from what the first describe left behind; the log below shows
    // a single esql_describe.
    send(CMD_GET_COLUMN_COUNT);
    EXPECT_EQ(+ctx_->result, 0u);
    send(CMD_CANCEL);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // No cursor was opened for the call, so there is no esql_close and no free of a cursor, just
    // the free of the statement.
    EXPECT_EQ(client_calls(from),
              (std::vector<std::string>{"esql_describe(" + statement + ", 0 columns)", "esql_release_memory(kind 3)",
                                        "esql_free(" + statement + ")"}));
    EXPECT_EQ(conn().column_descriptors, nullptr);
}

}  // namespace
