// The column-list path: description, block sizing, array fetch, conversion
// into the host's buffers, and the non-blocking wait on the virtual clock.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

using sim::column;
using sim::Kind;
using sim::Value;

const char kQuery[] = "SELECT * FROM EMP";

// The host's side of one result column: its value buffer and status.
struct HostColumn {
    std::vector<char> buffer;
    // A start value that is neither 0, -1 nor a length expected here, so a status the driver did
    // not write is noticed.
    int32_t status = 12345;
};

class OraFetchTest : public OraServerTest {
protected:
    // Ends the statement first, then the connection, then the base fixture. The buffers in host_
    // are still alive meanwhile, as members are destroyed only after TearDown has run.
    void TearDown() override {
        send_to(ctx_, CMD_CANCEL);
        send_to(ctx_, CMD_DISCONNECT);
        OraServerTest::TearDown();
    }
    // Prepares and describes the query, and attaches host buffers as the host does.
    std::vector<ColumnEntry*> describe(const char* sql = kQuery, uint16_t prepare_flag = 1) {
        qshost::set_text(ctx_, &ctx_->text, sql);
        ctx_->word_arg = prepare_flag;
        send_to(ctx_, CMD_PREPARE_SELECT);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        send_to(ctx_, CMD_DESCRIBE_RESULT);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        std::vector<ColumnEntry*> entries;
        // Frees the buffers of an earlier description, so column entries from that one must not be
        // fetched into any more.
        host_.clear();
        for (void* item = host_list_first(ctx_->column_list); item; item = host_list_next(ctx_->column_list)) {
            auto* e = static_cast<ColumnEntry*>(item);
            auto column = std::make_unique<HostColumn>();
            // The filler is not zero, so a text ends where the driver put its terminator and not
            // at a byte that happened to be 0.
            column->buffer.assign(static_cast<size_t>(e->length) + 16, '\x7f');
            e->buffer = column->buffer.data();
            e->indicator = &column->status;
            host_.push_back(std::move(column));
            entries.push_back(e);
        }
        return entries;
    }
    // Binding comes before executing. A failed ASSERT leaves only this helper, so the calling test
    // carries on after it.
    void bind_and_execute(uint16_t execute = CMD_EXECUTE_SELECT) {
        send_to(ctx_, CMD_BIND_RESULT);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        send_to(ctx_, execute);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
    // Null until the result is bound and again after the last row. Needs an open connection.
    const OraFetchBlock* block() const { return ora_connection(ctx_)->fetch_block; }
    // Reads up to the first zero byte, so it suits only text columns that a fetch has filled.
    std::string text_of(size_t j) const { return host_[j]->buffer.data(); }
    int32_t status_of(size_t j) const { return host_[j]->status; }

    // Held by pointer because the column entries store the address of each status, which must not
    // move when the vector grows.
    std::vector<std::unique_ptr<HostColumn>> host_;
};

TEST_F(OraFetchTest, DescriptionMapsOracleTypes) {
    connect();
    server_.add_rule(sim::query_rule(
        kQuery,
        {column("ENAME", Kind::Text, 10), column("SAL", Kind::Number, 0, 7, 2), column("RATE", Kind::Float),
         column("N", Kind::Number), column("HIRED", Kind::Date), column("NOTES", Kind::LongText),
         column("CODE", Kind::FixedText, 3), column("PIC", Kind::Raw, 16), column("SUM(SAL)", Kind::Number, 0, 10, 0)},
        {}));
    const std::vector<ColumnEntry*> e = describe();
    ASSERT_EQ(e.size(), 9u);
    // Text lengths include a terminator, so 10 characters give 11 and 3 give 4. Raw lengths
    // include a four-byte count in front, so 16 bytes give 20. A number with a precision gets host
    // type 4, while one without is described like a float, with host type 3. SUM(SAL) is declared
    // with scale 0 but described with scale 5 and marked as an expression. Names come back in
    // lower case.
    struct Expected {
        const char* name;
        uint16_t host_type, type_id;
        int32_t length;
        uint16_t scale, precision;
        uint16_t is_expression;
    };
    const Expected expected[] = {
        {"ename", 1, 7, 11, 0, 0, 0},   {"sal", 4, 2, 44, 2, 7, 0},    {"rate", 3, 8, 44, 0, 0, 0},
        {"n", 3, 8, 44, 0, 0, 0},       {"hired", 9, 6, 7, 0, 0, 0},   {"notes", 14, 3, 32760, 0, 0, 0},
        {"code", 1, 1, 4, 0, 0, 0},     {"pic", 15, 4, 20, 0, 0, 0},   {"sum(sal)", 4, 2, 44, 5, 10, 1},
    };
    for (size_t j = 0; j < 9; ++j) {
        SCOPED_TRACE(expected[j].name);
        EXPECT_STREQ(e[j]->name, expected[j].name);
        EXPECT_EQ(e[j]->host_type, expected[j].host_type);
        EXPECT_EQ(e[j]->type_id, expected[j].type_id);
        EXPECT_EQ(+e[j]->length, +expected[j].length);
        EXPECT_EQ(e[j]->scale, expected[j].scale);
        EXPECT_EQ(e[j]->precision, expected[j].precision);
        EXPECT_EQ(e[j]->is_expression, expected[j].is_expression);
        // Column numbers start at 1, while the vector index starts at 0.
        EXPECT_EQ(e[j]->column_number, j + 1);
        EXPECT_EQ(e[j]->nullable, 20);
        EXPECT_EQ(e[j]->display_words[0], 4);
        EXPECT_EQ(e[j]->display_words[1], 6);
    }
}

TEST_F(OraFetchTest, BlockSizing) {
    connect();
    // A float, a short integer and a 20-character text lower no row limit: 1000 rows.
    server_.add_rule(sim::query_rule("SELECT A, B, C FROM T",
                                     {column("A", Kind::Float), column("B", Kind::Number, 0, 4, 0),
                                      column("C", Kind::Text, 20)},
                                     {}));
    std::vector<ColumnEntry*> entries = describe("SELECT A, B, C FROM T");
    // Set between describing and binding, because the block is laid out from the entries as they
    // stand at the bind.
    entries[1]->host_type = 6;  // a column the host reads as a short integer
    send_to(ctx_, CMD_BIND_RESULT);
    ASSERT_NE(block(), nullptr);
    EXPECT_EQ(block()->rows_per_block, 1000);
    // Ends the first statement, so the block examined next belongs to the second query.
    send_to(ctx_, CMD_CANCEL);

    // One column of 300 bytes is a long column: long size 32767, 109 rows.
    server_.add_rule(sim::query_rule("SELECT D FROM T", {column("D", Kind::Text, 299)}, {}));
    describe("SELECT D FROM T");
    send_to(ctx_, CMD_BIND_RESULT);
    ASSERT_NE(block(), nullptr);
    // 32767 / 300 is 109.2, rounded down to 109 whole rows. The 300 is the declared 299 characters
    // and a terminator.
    EXPECT_EQ(block()->rows_per_block, 109);
    EXPECT_EQ(block()->buffer_lengths[0], 300) << "a VARCHAR2 keeps its length";
}

TEST_F(OraFetchTest, BlockOptionSetsRowsPerFetch) {
    connect("Block=3");
    std::vector<sim::Row> rows;
    for (int i = 1; i <= 10; ++i) rows.push_back({Value::of_int(i), Value::of_text("name" + std::to_string(i))});
    server_.add_rule(sim::query_rule(kQuery, {column("ID", Kind::Number, 0, 6, 0), column("NAME", Kind::Text, 10)}, rows));
    describe();
    bind_and_execute();
    // Rows 1, 4, 7 and 10 need a new block; the others come out of the one already fetched.
    for (int i = 1; i <= 10; ++i) {
        send_to(ctx_, CMD_FETCH);
        ASSERT_EQ(+ctx_->return_code, 0) << i << ": " << ctx_->message;
        EXPECT_EQ(text_of(1), "name" + std::to_string(i));
    }
    send_to(ctx_, CMD_FETCH);
    EXPECT_EQ(+ctx_->return_code, 1);
    EXPECT_EQ(+ctx_->sql_code, 100);
    // The last call also asks for three rows but gets one. That shortfall already marks the end,
    // so the eleventh fetch makes no fifth call.
    EXPECT_EQ(call_details("ofen"), (std::vector<std::string>{"rows=3", "rows=3", "rows=3", "rows=3"}))
        << "four round trips for ten rows of three";
    EXPECT_EQ(block(), nullptr) << "the end of the rows frees the block";
}

TEST_F(OraFetchTest, DisconnectInTheMiddleOfTheRowsFreesTheBlock) {
    connect("Block=3");
    // Counted with the connection open, so its own blocks are included. The count must fall below
    // this after the disconnect and return to exactly this after connecting again; a higher number
    // would be a leak.
    const int before = qshost::pool_stats(ctx_->pool).live_blocks;
    std::vector<sim::Row> rows;
    for (int i = 1; i <= 10; ++i) rows.push_back({Value::of_int(i)});
    server_.add_rule(sim::query_rule(kQuery, {column("ID", Kind::Number, 0, 6, 0)}, rows));
    describe();
    bind_and_execute();
    send_to(ctx_, CMD_FETCH);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    ASSERT_NE(block(), nullptr);
    host_reset_statement(ctx_);  // the column list is the host's
    send_to(ctx_, CMD_DISCONNECT);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_LT(qshost::pool_stats(ctx_->pool).live_blocks, before) << "the record, its areas and the block are gone";
    // The query text was set after the first count, so it has to go before the two can be
    // compared.
    qshost::set_text(ctx_, &ctx_->text, nullptr);
    connect("Block=3");
    EXPECT_EQ(qshost::pool_stats(ctx_->pool).live_blocks, before);
}

TEST_F(OraFetchTest, ValuesLandInTheHostBuffers) {
    connect();
    sim::DateTime hired{1981, 11, 17, 9, 30, 5};
    sim::DateTime early{1900, 1, 1, 0, 0, 0};
    sim::DateTime late{2099, 12, 31, 23, 59, 59};
    server_.add_rule(sim::query_rule(
        kQuery,
        {column("ENAME", Kind::Text, 10), column("SAL", Kind::Number, 0, 7, 2), column("RATE", Kind::Float),
         column("HIRED", Kind::Date), column("PIC", Kind::Raw, 8)},
        {{Value::of_text("KING"), Value::of_decimal("5000.25"), Value::of_float(0.1 + 0.2), Value::of_date(hired),
          Value::of_bytes(std::string("\x01\x00\x02", 3))},
         {Value::null(), Value::null(), Value::null(), Value::of_date(early), Value::null()},
         {Value::of_text("X"), Value::of_decimal("-1"), Value::of_float(2), Value::of_date(late),
          Value::of_bytes("")}}));
    describe();
    bind_and_execute();

    send_to(ctx_, CMD_FETCH);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(text_of(0), "KING");
    HostDecimal sal;
    std::memcpy(&sal, host_[1]->buffer.data(), sizeof sal);
    EXPECT_EQ(sal.sign, 0);
    EXPECT_EQ(sal.scale, 2);
    // 5000.25 is held as the integer 500025 with scale 2.
    EXPECT_EQ(sal.magnitude[0], 500025u);
    double rate;
    std::memcpy(&rate, host_[2]->buffer.data(), 8);
    // The sum 0.1 + 0.2 is 0.30000000000000004 as a double; at 15 digits it becomes the double
    // nearest to 0.3.
    EXPECT_EQ(rate, 0.3) << "cut to 15 significant digits";
    HostDateTime date;
    std::memcpy(&date, host_[3]->buffer.data(), sizeof date);
    // Years count from 1900 and months from 0, while days count from 1: 17 November 1981 arrives
    // as 81, 10, 17.
    EXPECT_EQ(date.year, 81);
    EXPECT_EQ(date.month, 10);
    EXPECT_EQ(date.day, 17);
    EXPECT_EQ(date.hour, 9);
    EXPECT_EQ(date.minute, 30);
    EXPECT_EQ(date.second, 5);
    uint32_t pic_length;
    std::memcpy(&pic_length, host_[4]->buffer.data(), 4);
    EXPECT_EQ(pic_length, 3u);
    // Compared as bytes after the four-byte length, since the value contains a zero that would end
    // a text comparison.
    EXPECT_EQ(std::memcmp(host_[4]->buffer.data() + 4, "\x01\x00\x02", 3), 0);
    for (size_t j = 0; j < 5; ++j) EXPECT_EQ(status_of(j), 0) << j;

    send_to(ctx_, CMD_FETCH);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // Column 3 is left out because its date is the one value of this row that is not NULL.
    for (size_t j : {0u, 1u, 2u, 4u}) EXPECT_EQ(status_of(j), -1) << "NULL in column " << j;
    std::memcpy(&date, host_[3]->buffer.data(), sizeof date);
    EXPECT_EQ(date.year, 0) << "1900";
    EXPECT_EQ(date.month, 0);
    EXPECT_EQ(date.day, 1);

    send_to(ctx_, CMD_FETCH);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    std::memcpy(&date, host_[3]->buffer.data(), sizeof date);
    // The year field goes past 99 instead of wrapping: 2099 - 1900 is 199.
    EXPECT_EQ(date.year, 199) << "2099";
    EXPECT_EQ(date.month, 11);
    EXPECT_EQ(date.second, 59);
    EXPECT_EQ(status_of(4), -1) << "an empty raw value has return length 0";
    send_to(ctx_, CMD_FETCH);
    EXPECT_EQ(+ctx_->return_code, 1);
}

TEST_F(OraFetchTest, DoublesAreCutTo15SignificantDigits) {
    connect();
    const double values[] = {2.5, -0.125, 123456789012.25, 0.1 + 0.2, 1234567890123456.0, 1e300, 1.0 / 3, 0.0};
    std::vector<sim::Row> rows;
    for (double v : values) rows.push_back({Value::of_float(v)});
    server_.add_rule(sim::query_rule("SELECT R FROM T", {column("R", Kind::Float)}, rows));
    describe("SELECT R FROM T");
    bind_and_execute();
    for (double v : values) {
        char text[40];
        // Printing with 15 digits and reading back gives the expected double. 1234567890123456
        // becomes 1.23456789012346e+15, that is 1234567890123460, while 2.5 comes back unchanged.
        // Both sides end as the nearest double, so they can be compared exactly.
        std::snprintf(text, sizeof text, "%.15g", v);
        const double expected = std::strtod(text, nullptr);
        send_to(ctx_, CMD_FETCH);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        double got;
        std::memcpy(&got, host_[0]->buffer.data(), 8);
        EXPECT_EQ(got, expected) << text;
    }
}

TEST_F(OraFetchTest, CutValueMarksItsRowOnly) {
    // All three rows fit in one block, so a single server call brings the cut value together with
    // its whole neighbours, and the driver has to report it for the second row alone.
    connect("Block=4");
    server_.add_rule(sim::query_rule("SELECT A, B FROM T", {column("A", Kind::Text, 10), column("B", Kind::Text, 5)},
                                     {{Value::of_text("short"), Value::of_text("one")},
                                      {Value::of_text("x"), Value::of_text("toolong")},
                                      {Value::of_text("fine"), Value::of_text("three")}}));
    describe("SELECT A, B FROM T");
    bind_and_execute();
    send_to(ctx_, CMD_FETCH);
    EXPECT_EQ(+ctx_->return_code, 0) << "the row before the cut one is whole";
    EXPECT_EQ(text_of(1), "one");
    send_to(ctx_, CMD_FETCH);
    EXPECT_EQ(+ctx_->return_code, 2);
    EXPECT_EQ(+ctx_->sql_code, -1);
    // The status holds the 7 characters of "toolong", although the column takes 5; the host can
    // see from it how much was lost.
    EXPECT_EQ(status_of(1), 7) << "the cut column gets its full length";
    EXPECT_EQ(text_of(1), "toolo") << "and what fits of it";
    EXPECT_EQ(status_of(0), 0) << "the other column is converted as usual";
    EXPECT_EQ(text_of(0), "x");
    // Return code 2 does not end the rows, so the host may go on fetching.
    send_to(ctx_, CMD_FETCH);
    EXPECT_EQ(+ctx_->return_code, 0) << "the row after it is whole";
    EXPECT_EQ(text_of(0), "fine");
    EXPECT_EQ(text_of(1), "three");
}

TEST_F(OraFetchTest, ExecuteErrorRemovesTheCachedStatement) {
    connect();
    // The test owns this cache and lends it to the context. It is freed and unset before TearDown,
    // whose cancel and disconnect would otherwise still reach it.
    StatementCache* cache = qshost::new_statement_cache(4);
    ctx_->stmt_cache = cache;
    sim::Rule rule = sim::query_rule(kQuery, {column("A", Kind::Text, 5)}, {});
    rule.reply.error = sim::Error{942, "ORA-00942: table or view does not exist"};
    server_.add_rule(rule);
    describe();
    // Sent one by one, since bind_and_execute expects success and the execution has to fail here.
    send_to(ctx_, CMD_BIND_RESULT);
    send_to(ctx_, CMD_EXECUTE_SELECT);
    // The server's error number becomes the return code unchanged.
    EXPECT_EQ(+ctx_->return_code, 942);
    EXPECT_STREQ(ctx_->message, "ORA-00942: table or view does not exist");
    EXPECT_EQ(ora_connection(ctx_)->cache_entry, nullptr);
    EXPECT_EQ(count_calls("oclose"), 1) << "the removed entry's cursor is closed";
    qshost::free_statement_cache(cache);
    ctx_->stmt_cache = nullptr;
}

TEST_F(OraFetchTest, StaticBindDefersTheExecutionToTheFirstFetch) {
    connect();  // StaticBind is on by default
    server_.add_rule(sim::query_rule(kQuery, {column("A", Kind::Text, 5)}, {{Value::of_text("x")}}));
    describe();
    bind_and_execute(CMD_EXECUTE_SELECT_ASYNC);
    // The execute command has answered 0, but the server has not run the statement yet; an
    // execution error would surface at the first fetch.
    EXPECT_EQ(count_calls("oexec"), 0);
    send_to(ctx_, CMD_FETCH);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // Execution and first fetch share one call, so no separate oexec is made.
    EXPECT_EQ(count_calls("oexfet"), 1);
    EXPECT_EQ(text_of(0), "x");
}

// The wait: the server answers "still working" and the driver runs the
// message loop on its 100 ms timer, on the virtual clock.
class OraWaitTest : public OraFetchTest {
protected:
    // The number of times the server answers "still working" before the reply. With -1 the reply
    // does not come, so the wait must be ended some other way.
    void add_slow_query(int polls) {
        sim::Rule rule = sim::query_rule(kQuery, {column("A", Kind::Text, 5)}, {{Value::of_text("late")}});
        rule.reply.polls = polls;
        server_.add_rule(rule);
    }
    // Prepares for asynchronous execution and executes; answers the virtual time it took.
    DWORD run_async(const char* dbparm) {
        connect(dbparm);
        // Set before the statement is prepared, so that the whole sequence runs as an asynchronous
        // request.
        ctx_->async_request = 1;
        describe();
        send_to(ctx_, CMD_BIND_RESULT);
        // Taken after connecting and binding, so only the execution is timed. The return code is
        // left to the caller, as some tests expect a failure.
        const DWORD start = GetTickCount();
        send_to(ctx_, CMD_EXECUTE_SELECT_ASYNC);
        return GetTickCount() - start;
    }
    int polls() const {
        int n = 0;
        // Adds 1 for each logged oexec call that was a poll; other oexec calls add 0.
        for (const std::string& d : call_details("oexec")) n += d == "poll";
        return n;
    }
};

// The window procedure gets no argument for the context, so it is passed through this global.
// While it is null the procedure ignores its messages.
DriverContext* g_waiting = nullptr;
std::string g_refusal;

// A host window whose procedure re-enters the driver during the wait.
LRESULT reenter_driver(HWND, UINT message, WPARAM, LPARAM) {
    if (message != WM_USER || !g_waiting) return 0;
    g_waiting->command = CMD_COMMIT;
    QS_ORACLE_ROUT(g_waiting);
    // Copied at once, because the cancel that follows writes its own status into the same context.
    g_refusal = std::to_string(g_waiting->return_code) + " " + g_waiting->message;
    g_waiting->command = CMD_CANCEL;
    QS_ORACLE_ROUT(g_waiting);
    return 0;
}

#if ORA_CLIENT_VERSION >= 72
TEST_F(OraWaitTest, WaitEndsWithTheReply) {
    add_slow_query(5);
    // StaticBind is switched off because it would defer the execution to the first fetch, and
    // there would be no wait here to measure.
    const DWORD took = run_async("Async=1,StaticBind=0");
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(+ctx_->async_state, ASYNC_IDLE);
    EXPECT_EQ(polls(), 5);
    EXPECT_EQ(took, 500u) << "one 100 ms timer tick per poll";
    send_to(ctx_, CMD_FETCH);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(text_of(0), "late");
    EXPECT_EQ(count_calls("onbclr"), 1) << "the first fetch leaves non-blocking mode";
}

TEST_F(OraWaitTest, DbGetTimeEndsTheWaitOnTheVirtualClock) {
    add_slow_query(-1);
    const DWORD took = run_async("Async=1,StaticBind=0,DbGetTime=5");
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_STREQ(ctx_->message, "Request has been cancelled.");
    EXPECT_EQ(+ctx_->async_state, ASYNC_IDLE);
    // The limit of 5 seconds must be exceeded, not just reached: tick 50 stands at 5000 ms and the
    // wait goes on, tick 51 at 5100 ms ends it.
    EXPECT_EQ(took, 5100u) << "the limit is passed at the 51st tick of 100 ms";
    EXPECT_EQ(count_calls("obreak"), 1);
}

TEST_F(OraWaitTest, CtrlCEndsTheWaitAndIsNotDispatched) {
    add_slow_query(-1);
    // Character 3 is Ctrl+C. It falls due at 250 ms, when the wait is already running, and the
    // driver's own loop has to pick it out of the queue.
    win16::post_message_at(GetTickCount() + 250, 0, WM_CHAR, 3, 0);
    run_async("Async=1,StaticBind=0");
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_STREQ(ctx_->message, "Request has been cancelled.");
    EXPECT_EQ(win16::dispatched_count(), 0);
}

TEST_F(OraWaitTest, HostCancelDuringTheWaitAndTheGuard) {
    add_slow_query(-1);
    g_waiting = ctx_;
    const HWND window = win16::create_window(reenter_driver);
    // Due at 350 ms, in the middle of the wait, so the window procedure calls the driver while the
    // outer execute call has not yet returned.
    win16::post_message_at(GetTickCount() + 350, window, WM_USER, 0, 0);
    run_async("Async=1,StaticBind=0");
    EXPECT_EQ(g_refusal, "999 Only cancel command is allowed when the response from the server is pending.");
    // The nested commit and cancel wrote to the same context, but what the host finally reads is
    // the status of the execute call.
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_STREQ(ctx_->message, "Request has been cancelled.");
    EXPECT_EQ(+ctx_->async_state, ASYNC_IDLE);
    EXPECT_EQ(win16::dispatched_count(), 1);
    win16::destroy_window(window);
    // The context ends with this test, so a later window message must not find it.
    g_waiting = nullptr;
}

TEST_F(OraWaitTest, QuitMessageIsPutBackForTheApplication) {
    add_slow_query(3);
    // Queued before the wait starts, so the message loop meets it there. The three polls must
    // still run to the end and the statement succeed.
    PostQuitMessage(0);
    run_async("Async=1,StaticBind=0");
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    MSG msg;
    // Removing the message also keeps it from reaching a later test.
    EXPECT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE) && msg.message == WM_QUIT)
        << "the wait did not swallow the application's quit";
}
#else
// The 7.1 client has no non-blocking mode: an asynchronous request runs to
// completion inside one blocking call, with no wait, pump or deadline.
TEST_F(OraWaitTest, AsynchronousRequestBlocksInOneCall) {
    add_slow_query(5);
    g_waiting = ctx_;
    const HWND window = win16::create_window(reenter_driver);
    // Any message loop run during the call could deliver this message, and the procedure would
    // then record a refusal; the empty g_refusal below shows that it did not run.
    win16::post_message_at(GetTickCount() + 50, window, WM_USER, 0, 0);
    const DWORD took = run_async("Async=1,StaticBind=0,DbGetTime=1");
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(+ctx_->async_state, ASYNC_IDLE);
    // The virtual clock has not moved, so neither the five polls of the rule nor the one-second
    // limit had any effect.
    EXPECT_EQ(took, 0u);
    EXPECT_EQ(polls(), 0);
    EXPECT_EQ(count_calls("oexec"), 1);
    EXPECT_EQ(win16::dispatched_count(), 0) << "the driver was not re-entered while the statement ran";
    EXPECT_EQ(g_refusal, "");
    send_to(ctx_, CMD_FETCH);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(text_of(0), "late");
    win16::destroy_window(window);
    g_waiting = nullptr;
}
#endif

}  // namespace
