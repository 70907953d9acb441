// The host-variable path on a cursor connection: the columns counted and
// described through the server cursor, the variables bound to it with the
// indicator as the value's length, and the scrolling fetches.
#include "db/mssql/tests/mss_host_vars_fixture.h"

namespace {

using sim::Kind;
using sim::Value;

const char kEmployees[] = "select id, pay, note from emp";

class MssCursorFetchTest : public MssHostVarsTest {
protected:
    // A keyset cursor over five rows: id 1 to 5, pay id.25, note NULL on even ids.
    void open_cursor() {
        sim::Rule rule = sim::query_rule(
            kEmployees,
            {sim::column("id", Kind::Int4), sim::column("pay", Kind::Number, 0, 9, 2), sim::column("note", Kind::Text, 8)},
            {});
        for (int id = 1; id <= 5; ++id)
            rule.reply.results[0].rows.push_back({Value::of_int(id), Value::of_decimal(std::to_string(id) + ".25"),
                                                  id % 2 ? Value::of_text("n" + std::to_string(id)) : Value::null()});
        rule.request = sim::Request::Cursor;
        server_.add_rule(rule);
        log_in("CursorScroll='Keyset'");
        login_statements_ = statements().size();
        login_binds_ = count_calls("dbbind");
        DriverContext* cursor = share();
        execute(cursor, kEmployees);
        describe(cursor);
        bind(cursor);
    }
    // The row the variables hold: its id, or -1 for a row whose values are not the id's.
    int row_held() const {
        const int id = value_of<int32_t>(0);
        HostDecimal pay{};
        host_decimal_from_text(&pay, (std::to_string(id) + ".25").c_str());
        const HostDecimal got = value_of<HostDecimal>(1);
        if (std::memcmp(&got, &pay, sizeof pay) != 0) return -1;
        const bool null_note = storage_[2].indicator == -1;
        if (null_note != (id % 2 == 0) || (!null_note && text_of(2) != "n" + std::to_string(id))) return -1;
        return id;
    }
    size_t login_statements_ = 0;
    int login_binds_ = 0;
};

// Description and binding go through the cursor: its columns counted until
// dbcursorcolinfo fails, the decimal's digits asked of the cursor (kind 3),
// each variable bound with its indicator as the length output.
TEST_F(MssCursorFetchTest, DescribeAndBindThroughTheCursor) {
    open_cursor();
    EXPECT_EQ(call_details("dbcursorcolinfo"), (std::vector<std::string>{"1, 1", "1, 2", "1, 3", "1, 4", "1, 1", "1, 2", "1, 3"}));
    EXPECT_EQ(call_details("dbapi_column_info"), (std::vector<std::string>{"1, 3, 2"}));
    ASSERT_EQ(entries_.size(), 3u);
    EXPECT_EQ(+entries_[1].host_type, 4);
    EXPECT_EQ(+entries_[1].length, 9);
    EXPECT_EQ(+entries_[1].kind, 18);
    EXPECT_EQ(+entries_[1].scale, 2);
    EXPECT_EQ(call_details("dbcursorbind"), (std::vector<std::string>{"1, 1, 3, 44", "1, 2, 11, 44", "1, 3, 11, 9"}));
    EXPECT_EQ(count_calls("dbbind"), login_binds_);
}

// Before its SELECT a cursor connection has no columns: nothing is asked
// of a cursor it does not have, and a fetch fails.
TEST_F(MssCursorFetchTest, NoCursorYet) {
    log_in("CursorScroll='Keyset'");
    DriverContext* cursor = share();
    send_to(cursor, CMD_GET_COLUMN_COUNT);
    EXPECT_EQ(+cursor->result, 0u);
    entries_.assign(1, HostColumnEntry{});
    storage_.assign(1, HostVariableStorage{});
    entries_[0].host_type = 5;
    entries_[0].value = storage_[0].bytes.data();
    cursor->column_array = entries_.data();
    cursor->column_count = 1;
    send_to(cursor, CMD_DESCRIBE_COLUMNS);
    send_to(cursor, CMD_BIND_COLUMNS);
    EXPECT_EQ(+entries_[0].defined_type, 0);
    send_to(cursor, CMD_FETCH_FIRST);
    EXPECT_NE(+cursor->return_code, 0);
    EXPECT_EQ(count_calls("dbcursorcolinfo") + count_calls("dbcursorbind") + count_calls("dbcursorfetch"), 0);
    EXPECT_TRUE(storage_[0].untouched_from(0));
}

// Each scrolling fetch moves the cursor as the library does with row
// number 0: relative 0 fetches the current row again, absolute 0 finds no
// row (3, the variables keep the last row).  Next after the last row
// answers 3, and once the end is flagged the cursor is not asked again.
TEST_F(MssCursorFetchTest, ScrollingFetchesOverAKeysetCursor) {
    open_cursor();
    struct Step {
        uint16_t command;
        int16_t fetch_type;  // what reaches dbcursorfetch; 0: nothing
        int32_t return_code;
        int row;  // the row the variables hold afterwards
    };
    const Step steps[] = {
        {CMD_FETCH_FIRST, 1, 0, 1},    {CMD_FETCH_NEXT, 2, 0, 2},     {CMD_FETCH_NEXT, 2, 0, 3},
        {CMD_FETCH_PRIOR, 3, 0, 2},    {CMD_FETCH_LAST, 6, 0, 5},     {CMD_FETCH_PRIOR, 3, 0, 4},
        {CMD_FETCH_RELATIVE, 5, 0, 4}, {CMD_FETCH_ABSOLUTE, 4, 3, 4}, {CMD_FETCH_FIRST, 1, 0, 1},
        {CMD_FETCH_LAST, 6, 0, 5},     {CMD_FETCH_NEXT, 2, 3, 5},     {CMD_FETCH_NEXT, 0, 3, 5},
        {CMD_FETCH_PRIOR, 3, 0, 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("command " + std::to_string(s.command) + ", then row " + std::to_string(s.row));
        const size_t mark = call_details("dbcursorfetch").size();
        send_to(cursor_ctx_, s.command);
        EXPECT_EQ(+cursor_ctx_->return_code, s.return_code) << cursor_ctx_->message;
        EXPECT_EQ(row_held(), s.row);
        std::vector<std::string> fetched = details_since("dbcursorfetch", mark);
        for (std::string& d : fetched) d = d.substr(0, d.find(" ="));  // without the row it found
        if (s.fetch_type == 0) EXPECT_TRUE(fetched.empty());
        else EXPECT_EQ(fetched, (std::vector<std::string>{"1, " + std::to_string(s.fetch_type) + ", 0"}));
    }
    // The rows came from the cursor opened once on the SELECT, nothing else
    // reached the server since.
    std::vector<std::string> opened;
    for (const sim::JournalEntry& e : server_.journal())
        if (e.kind == sim::JournalEntry::Kind::CursorOpen) opened.push_back(e.detail);
    EXPECT_EQ(opened, std::vector<std::string>{kEmployees});
    EXPECT_EQ(statements_since(login_statements_), std::vector<std::string>{});
}

}  // namespace
