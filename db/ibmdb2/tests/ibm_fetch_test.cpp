// The describe, bind and fetch commands of both host paths through the
// pcdrdll stand-in: the exact client calls of a described and fetched
// cursor, every server type into its host value, and the refusals of a
// result wider than the driver's areas.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/tests/host_value_support.h"
#include "db/ibmdb2/ibm_fetch.h"
#include "db/ibmdb2/ibm_statements.h"
#include "db/ibmdb2/tests/ibm_server_test.h"

namespace {

using host_value_test::bytes_of;
using host_value_test::host_date;
using host_value_test::host_wide_decimal;
using host_value_test::HostBuffer;
using host_value_test::kGuard;
using host_value_test::kUnset;
using ibm_test::IbmServerTest;
using Calls = std::vector<std::string>;

// The server rule and the prepared statement share this text, so the rule's rows answer the query.
const char kQuery[] = "SELECT ID, NAME FROM QS.PEOPLE";
// Each client request expected below is framed by this start and the matching stop.
const std::string kStart = "9 start QSIBM4 \"QSq4Tk0D\" -> 0";
const std::string kStop = "8 stop -> 0";

// The four calls of a request that goes through the SQLDA. sqld is the count the descriptor holds
// on entry, and the outcome carries what the request answers.
Calls into_sqlda(const std::string& call, int section, int sqld, const std::string& outcome) {
    return {kStart, "10 use_descriptor d3, sqld " + std::to_string(sqld) + ", sqln 255 -> 0",
            "4 " + call + " QSIBM4 s" + std::to_string(section) + ", " + outcome, kStop};
}
// DESCRIBE enters with sqld 0 and gets the column count back: describe_call(7, 2) expects "sqld 2"
// in the outcome of section 7.
Calls describe_call(int section, int sqld) {
    return into_sqlda("describe", section, 0, "sqld " + std::to_string(sqld) + " -> 00000 -> 0");
}
// Row 0 stands for the fetch past the last row, which answers SQLSTATE 02000 and code 100 in place
// of a row number.
Calls fetch_call(int section, int sqld, int row) {
    const std::string sqlda = "sqlda(sqld " + std::to_string(sqld) + ", sqln 255)";
    return into_sqlda("fetch", section, sqld,
                      row ? sqlda + ", row " + std::to_string(row) + " -> 00000 -> 0" : sqlda + " -> 02000 -> 100");
}
// CLOSE passes no descriptor, so the use_descriptor call is absent.
Calls close_call(int section) {
    return {kStart, "4 close QSIBM4 s" + std::to_string(section) + " -> 00000 -> 0", kStop};
}
// Lets a test write the expected log as a sum of requests in the order they are made.
Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ID counts up from 7 and is the column that takes no nulls, while NAME is nullable. Zero rows
// would give a described result whose first fetch is already the end.
sim::ResultSet people(int rows = 2) {
    sim::ResultSet result;
    result.columns.push_back({"ID", sim::Kind::Int4, 0, 0, 0, false});
    result.columns.push_back({"NAME", sim::Kind::Text, 40});
    for (int i = 0; i < rows; ++i) result.rows.push_back({sim::Value::of_int(7 + i), sim::Value::of_text("ann")});
    return result;
}

// Gives each test a logged-in context with an open database, and the steps both host paths share:
// a rule on the server, open, then describe and bind. A test calls result_rule before open, and
// open before either describe helper, because each step works on what the one before left in the
// context.
class IbmFetchTest : public IbmServerTest {
protected:
    void SetUp() override {
        IbmServerTest::SetUp();
        login();
        fields("DB2TWO");
        send(CMD_OPEN_DATABASE);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
    void TearDown() override {
        // The sharer uses the connection of ctx_, so it is cancelled, disconnected and freed
        // before ctx_ is disconnected.
        if (sharer_) {
            send_to(sharer_, CMD_CANCEL);
            send_to(sharer_, CMD_DISCONNECT);
            qshost::free_context(sharer_);
        }
        send(CMD_CANCEL);
        send(CMD_DISCONNECT);
        IbmServerTest::TearDown();
    }

    // describe_code becomes the code DESCRIBE answers: 1 makes it end in "-> 1", a warning. Left
    // empty, DESCRIBE answers 0.
    void result_rule(const char* text, const sim::ResultSet& result, std::optional<int32_t> describe_code = {}) {
        sim::Rule rule;
        rule.match.text = text;
        rule.reply.results.push_back(result);
        rule.reply.statement_type = describe_code;
        server_.add_rule(rule);
    }
    // The query prepared and opened in the context's slot.
    void open(const char* text, DriverContext* ctx = nullptr) {
        ctx = ctx ? ctx : ctx_;
        set_to(ctx, &ctx->text, text);
        send_to(ctx, CMD_PREPARE_SELECT);
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(+ctx->return_code, 0) << ctx->message;
        send_to(ctx, CMD_EXECUTE_SELECT);
        ASSERT_EQ(+ctx->return_code, 0) << ctx->message;
    }
    // A second transaction object on the connection: its statements use the positioned slots.
    DriverContext* sharing_context() {
        // The fixture keeps the new context and frees it in TearDown. It has room for one, so a
        // test calls this once.
        sharer_ = qshost::new_context(QS_IBM_ROUT);
        // The context to share with is passed as a 32-bit pointer value, and the share must come
        // before the database is opened.
        sharer_->first_arg = u32_from_ptr(ctx_);
        send_to(sharer_, CMD_SHARE_CONNECTION);
        send_to(sharer_, CMD_OPEN_DATABASE);
        return sharer_;
    }

    // CMD_DESCRIBE_RESULT keeping the description, and a buffer of the
    // described length bound to each entry.
    std::vector<ColumnEntry*> describe_and_bind_list(std::vector<HostBuffer>& buffers, DriverContext* ctx = nullptr) {
        ctx = ctx ? ctx : ctx_;
        // One asks for the description to be kept, which the bind below needs.
        ctx->word_arg = 1;
        send_to(ctx, CMD_DESCRIBE_RESULT);
        std::vector<ColumnEntry*> entries;
        // A refused description leaves the list null, and the result is then an empty vector.
        if (ctx->column_list)
            for (HostListNode* node = ctx->column_list->head; node; node = node->next)
                entries.push_back(static_cast<ColumnEntry*>(node->item));
        buffers.clear();
        // The indicator addresses taken below point into the elements, so the vector must not
        // reallocate while it grows.
        buffers.reserve(entries.size());
        for (ColumnEntry* e : entries) {
            buffers.emplace_back(+e->length);
            e->buffer = buffers.back().bytes.data();
            e->indicator = &buffers.back().indicator;
        }
        // The bind reads lengths and addresses from the entries, so it comes after all of them are
        // filled.
        send_to(ctx, CMD_BIND_RESULT);
        // These are the context's own entries, not copies: a test can change a length and bind
        // again.
        return entries;
    }
    // Commands 53 to 55 with host variables of `storage` bytes where the
    // description leaves the length to the host.
    void describe_and_bind_array(std::vector<HostColumnEntry>& entries, std::vector<HostBuffer>& buffers,
                                 DriverContext* ctx = nullptr, int32_t storage = 8) {
        ctx = ctx ? ctx : ctx_;
        send_to(ctx, CMD_GET_COLUMN_COUNT);
        ASSERT_EQ(+ctx->return_code, 0) << ctx->message;
        // Every entry starts with the host's storage length. The description leaves it at 8 for an
        // INTEGER and replaces it with 43 for a VARCHAR(40).
        HostColumnEntry blank{};
        blank.length = storage;
        entries.assign(ctx->result, blank);
        // The context now points into the caller's vector, which must not be resized or destroyed
        // before the last command that uses the array.
        ctx->column_array = entries.data();
        ctx->column_count = static_cast<uint16_t>(entries.size());
        send_to(ctx, CMD_DESCRIBE_COLUMNS);
        buffers.clear();
        // As with the column list, growth would move the indicators already handed out.
        buffers.reserve(entries.size());
        for (HostColumnEntry& e : entries) {
            // The length is read after the description, so each buffer is as large as its entry
            // now says.
            buffers.emplace_back(+e.length);
            e.value = buffers.back().bytes.data();
            e.indicator = &buffers.back().indicator;
        }
        send_to(ctx, CMD_BIND_COLUMNS);
    }
    // The entry the client is really given at fetch. The descriptor must still be kept: it is null
    // once the cursor has been closed at the end or refused.
    const CaeSqlvar& kept(int i, DriverContext* ctx = nullptr) {
        return static_cast<const CaeSqlda*>(conn(ctx).kept_descriptor)->sqlvar[i];
    }

    // Null unless the test called sharing_context, and TearDown skips it then.
    DriverContext* sharer_ = nullptr;
};

TEST_F(IbmFetchTest, AColumnListCycleDescribesBindsAndFetchesInItsSlotAndClosesAtTheEnd) {
    result_rule(kQuery, people());
    open(kQuery);
    // Taken after the open, so the log compared below starts with the DESCRIBE.
    const size_t from = mark();
    std::vector<HostBuffer> buffers;
    const std::vector<ColumnEntry*> entries = describe_and_bind_list(buffers);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_STREQ(entries[0]->name, "ID");
    EXPECT_EQ(+entries[0]->type_id, IBM_TYPE_INTEGER);
    EXPECT_EQ(+entries[0]->host_type, IBM_HOST_INTEGER);
    EXPECT_EQ(+entries[0]->length, 4);
    EXPECT_EQ(+entries[0]->precision, 10);
    // ID, which takes no nulls, reports 21; the nullable NAME reports 20.
    EXPECT_EQ(+entries[0]->nullable, 21);
    EXPECT_EQ(+entries[1]->type_id, IBM_TYPE_VARCHAR);
    // 40 characters, two bytes for the length in front and one for the terminator.
    EXPECT_EQ(+entries[1]->length, 43);
    EXPECT_EQ(+entries[1]->nullable, 20);
    EXPECT_EQ(+entries[1]->display_words[0], 2);
    EXPECT_EQ(+entries[1]->display_words[1], 6);
    EXPECT_EQ(conn().column_count, 2);
    // INTEGER's host type 5 is bound as an integer, VARCHAR(40) with its own length.
    EXPECT_EQ(kept(0).sqltype, 496);
    EXPECT_EQ(kept(0).sqllen, 4);
    // 448 is VARCHAR, and the odd number marks it nullable; the 496 of ID is even.
    EXPECT_EQ(kept(1).sqltype, 449);
    // The client's length is the entry's less those three bytes: 43 - 3 = 40.
    EXPECT_EQ(kept(1).sqllen, 40);

    for (int row = 1; row <= 2; ++row) {
        send(CMD_FETCH);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        // Row 1 holds 7 and row 2 holds 8.
        EXPECT_EQ(buffers[0].prefix(4), bytes_of(int32_t{6 + row}));
        EXPECT_STREQ(static_cast<const char*>(entries[1]->buffer), "ann");
        // The fetched text starts behind the two length bytes, and the entry's buffer has been
        // moved there. A host must read through the entry, not from the address it bound.
        EXPECT_EQ(static_cast<const char*>(entries[1]->buffer), buffers[1].bytes.data() + 2);
    }
    // The third fetch meets the end: the cursor is closed, the descriptor given up and the slot
    // freed in the same command.
    send(CMD_FETCH);
    EXPECT_EQ(+ctx_->return_code, 1);
    EXPECT_EQ(conn().kept_descriptor, nullptr);
    EXPECT_EQ(ibm_context_slot(ctx_, IbmSlotTable::normal), -1);
    EXPECT_EQ(client_calls(from), describe_call(7, 2) + fetch_call(7, 2, 1) + fetch_call(7, 2, 2) +
                                      fetch_call(7, 2, 0) + close_call(7));
    // After the end no request is made.
    const size_t after = mark();
    send(CMD_FETCH);
    EXPECT_EQ(+ctx_->return_code, 1);
    EXPECT_EQ(client_calls(after), Calls{});
}

TEST_F(IbmFetchTest, AHostVariableCycleDescribesIntoTheArrayAndFetchesUntilTheEnd) {
    result_rule(kQuery, people(1));
    open(kQuery);
    const size_t from = mark();
    std::vector<HostColumnEntry> entries;
    std::vector<HostBuffer> buffers;
    describe_and_bind_array(entries, buffers);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(+entries[0].host_type, IBM_HOST_INTEGER);
    EXPECT_EQ(+entries[0].kind, 496);
    EXPECT_EQ(+entries[0].length, 8);  // the host's own
    EXPECT_EQ(+entries[1].host_type, IBM_HOST_VARCHAR);
    EXPECT_EQ(+entries[1].kind, 449);
    EXPECT_EQ(+entries[1].length, 43);
    // The column's own length, without the three bytes that length adds.
    EXPECT_EQ(+entries[1].returned_length, 40);
    EXPECT_EQ(kept(0).sqltype, 496);
    EXPECT_EQ(kept(1).sqltype, 449);
    EXPECT_EQ(kept(1).sqllen, 40);

    send(CMD_FETCH_NEXT);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(buffers[0].prefix(4), bytes_of(int32_t{7}));
    // On this path the text stands at the start of the host's buffer, not two bytes in. The fourth
    // byte compared is the terminator.
    EXPECT_EQ(buffers[1].prefix(4), std::string("ann", 4));
    EXPECT_EQ(buffers[1].indicator, 0);
    send(CMD_FETCH_NEXT);
    EXPECT_EQ(+ctx_->return_code, 1);
    EXPECT_EQ(client_calls(from), describe_call(7, 2) + fetch_call(7, 2, 1) + fetch_call(7, 2, 0) + close_call(7));
    // The cursor is already closed, and the end is answered again.
    send(CMD_FETCH_NEXT);
    EXPECT_EQ(+ctx_->return_code, 1);
}

// A shared record's statement was prepared in its positioned slot: it is
// described and fetched there on both paths, and a warning of its DESCRIBE
// is no error.  Its cursor stays open at the end of the rows on the host
// variable path.
TEST_F(IbmFetchTest, ASharedRecordDescribesAndFetchesItsPositionedSlot) {
    // The last argument makes DESCRIBE answer code 1, which must not stop the cycle.
    result_rule(kQuery, people(1), 1);
    DriverContext* sharer = sharing_context();
    open(kQuery, sharer);
    size_t from = mark();
    std::vector<HostColumnEntry> entries;
    std::vector<HostBuffer> buffers;
    describe_and_bind_array(entries, buffers, sharer);
    ASSERT_EQ(entries.size(), 2u);
    send_to(sharer, CMD_FETCH_NEXT);
    EXPECT_EQ(+sharer->return_code, 0) << sharer->message;
    send_to(sharer, CMD_FETCH_NEXT);
    EXPECT_EQ(+sharer->return_code, 1);
    // Section 2 is the positioned slot, and no close follows the fetch that met the end.
    EXPECT_EQ(client_calls(from), into_sqlda("describe", 2, 0, "sqld 2 -> 00000 -> 1") + fetch_call(2, 2, 1) +
                                      fetch_call(2, 2, 0));
    // The open cursor still has its descriptor, which lets the column list path use it next.
    EXPECT_NE(conn(sharer).kept_descriptor, nullptr);

    from = mark();
    std::vector<HostBuffer> list_buffers;
    // The one row has been read already, so this path describes the same cursor again and its
    // first fetch is the end. Here the end does close the cursor.
    describe_and_bind_list(list_buffers, sharer);
    EXPECT_EQ(+sharer->return_code, 0) << sharer->message;
    send_to(sharer, CMD_FETCH);
    EXPECT_EQ(+sharer->return_code, 1);
    EXPECT_EQ(client_calls(from), into_sqlda("describe", 2, 0, "sqld 2 -> 00000 -> 1") + fetch_call(2, 2, 0) +
                                      close_call(2));
}

// A shared record's UPDATE on the current row of its own open cursor goes
// through the host-variable cycle: prepared in section 1, it answers no
// columns and is executed there, not taken for the query whose cursor its
// slot holds.
TEST_F(IbmFetchTest, ASharedRecordsUpdateIsNotTakenForTheQueryItsSlotHolds) {
    result_rule(kQuery, people(2));
    DriverContext* sharer = sharing_context();
    // With a cursor name set, the prepared UPDATE is tied to the current row of the cursor.
    set_to(sharer, &sharer->cursor_name, "c");
    open(kQuery, sharer);
    std::vector<HostColumnEntry> entries;
    std::vector<HostBuffer> buffers;
    describe_and_bind_array(entries, buffers, sharer);
    // The fetch places the cursor on row 1, the row the UPDATE then acts on.
    send_to(sharer, CMD_FETCH_NEXT);
    ASSERT_EQ(+sharer->return_code, 0) << sharer->message;

    // The text the server must see: the context is given the UPDATE without its WHERE clause, and
    // the driver adds it.
    const std::string update = "UPDATE QS.PEOPLE SET NAME = 'z' WHERE CURRENT OF CurCursor1";
    sim::Rule rule;
    rule.match.text = update;
    rule.reply.rows_affected = 1;
    server_.add_rule(rule);
    set_to(sharer, &sharer->text, "UPDATE QS.PEOPLE SET NAME = 'z'");
    send_to(sharer, CMD_PREPARE);
    ASSERT_EQ(+sharer->return_code, 0) << sharer->message;
    // Taken after the prepare: the column count must be answered with no client call, so the log
    // holds the execute alone.
    const size_t from = mark();
    send_to(sharer, CMD_GET_COLUMN_COUNT);
    EXPECT_EQ(+sharer->return_code, 0) << sharer->message;
    EXPECT_EQ(+sharer->result, 0u);
    send_to(sharer, CMD_EXECUTE);
    EXPECT_EQ(+sharer->return_code, 0) << sharer->message;
    // Executed in section 1 while the query's cursor stays on its row in section 2.
    const Calls execute = {kStart,
                           "4 execute QSIBM4 s1, text \"" + update + "\", on row 1 of section 2 -> 00000, rows 1 -> 0",
                           kStop};
    EXPECT_EQ(client_calls(from), execute);
}

// A column, a value for it and the bytes expected. Adding an element to the table below covers a
// type on both paths.
struct ServerValue {
    const char* what;
    sim::Column column;
    sim::Value value;
    std::string host;  // what the host reads on either path
};

// The terminator is part of the expected bytes, so a text without one fails the comparison.
std::string nul(const std::string& text) { return text + '\0'; }

const std::vector<ServerValue>& server_values() {
    using sim::Kind;
    using sim::Value;
    // Decimals are a sign, a scale and the unscaled digits: -123.45 is 1, 2, 12345. Beyond 64 bits
    // the high part is the last argument, as for the 28 nines. Dates count years from 1900 and
    // months from zero, so 5 March 1997 is 97, 2, 5. A DATE or TIME marks the half it lacks, and
    // CHAR(5) keeps its padding blanks.
    static const std::vector<ServerValue> values = {
        {"SMALLINT", {"A", Kind::Int2}, Value::of_int(-1234), bytes_of(int16_t{-1234})},
        {"INTEGER", {"B", Kind::Int4}, Value::of_int(2000000000), bytes_of(int32_t{2000000000})},
        {"FLOAT", {"C", Kind::Float8}, Value::of_float(-2.5), bytes_of(-2.5)},
        {"DECIMAL(5,2) -123.45", {"D", Kind::Number, 0, 5, 2}, Value::of_decimal("-123.45"),
         host_wide_decimal(1, 2, 12345)},
        {"DECIMAL(4,0)", {"E", Kind::Number, 0, 4, 0}, Value::of_decimal("1234"), host_wide_decimal(0, 0, 1234)},
        {"DECIMAL(2,2)", {"F", Kind::Number, 0, 2, 2}, Value::of_decimal("0.12"), host_wide_decimal(0, 2, 12)},
        {"DECIMAL(31,0) of 28 nines", {"G", Kind::Number, 0, 31, 0},
         Value::of_decimal("9999999999999999999999999999"), host_wide_decimal(0, 0, 0x3E2502610FFFFFFFull, 0x204FCE5E)},
        {"DECIMAL(31,2) of 28 digits", {"H", Kind::Number, 0, 31, 2},
         Value::of_decimal("-12345678901234567890123456.78"),
         host_wide_decimal(1, 2, 0x6D797A91BE38F34Eull, 0x03FD35EB)},
        {"DATE", {"I", Kind::Date}, Value::of_date({1997, 3, 5}), host_date(97, 2, 5, HOST_DATE_NO_TIME)},
        {"TIME", {"J", Kind::Time}, Value::of_date({2000, 1, 1, 10, 30, 15}),
         host_date(HOST_DATE_NO_DATE, 0, 0, 10, 30, 15)},
        {"TIMESTAMP with microseconds", {"K", Kind::TimeStamp}, Value::of_date({1996, 2, 29, 13, 45, 7, 123}),
         host_date(96, 1, 29, 13, 45, 7, 123)},
        {"CHAR(5)", {"L", Kind::FixedText, 5}, Value::of_text("abc"), nul("abc  ")},
        {"VARCHAR(40)", {"M", Kind::Text, 40}, Value::of_text("hello"), nul("hello")},
        {"LONG VARCHAR", {"N", Kind::LongText, 300}, Value::of_text("long text"), nul("long text")},
    };
    return values;
}

// One column for each table element in table order, so index i means the same in both. The first
// row holds the values, the second is all null.
sim::ResultSet value_rows() {
    sim::ResultSet result;
    std::vector<sim::Value> row, nulls;
    for (const ServerValue& v : server_values()) {
        result.columns.push_back(v.column);
        row.push_back(v.value);
        nulls.push_back(sim::Value{});
    }
    result.rows = {row, nulls};
    return result;
}

const char kValues[] = "SELECT * FROM QS.VALUES";

TEST_F(IbmFetchTest, EveryServerTypeReachesTheColumnListInItsHostForm) {
    result_rule(kValues, value_rows());
    open(kValues);
    std::vector<HostBuffer> buffers;
    const std::vector<ColumnEntry*> entries = describe_and_bind_list(buffers);
    ASSERT_EQ(entries.size(), server_values().size());
    send(CMD_FETCH);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ServerValue& v = server_values()[i];
        SCOPED_TRACE(v.what);
        // Read through the entry, because the buffer of a character column has moved past its
        // length bytes.
        EXPECT_EQ(std::string(static_cast<const char*>(entries[i]->buffer), v.host.size()), v.host);
        EXPECT_EQ(buffers[i].indicator, 0);
        // Catches a conversion that writes beyond the described length.
        EXPECT_TRUE(buffers[i].guard_intact());
        // Back to the fill pattern, so the null row can be seen to write nothing.
        buffers[i].refill();
    }
    send(CMD_FETCH);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(server_values()[i].what);
        EXPECT_EQ(buffers[i].indicator, -1);
        // A null sets the indicator and leaves every byte of the value area as it was.
        EXPECT_EQ(buffers[i].prefix(buffers[i].bytes.size()), std::string(buffers[i].bytes.size() - kGuard, kUnset));
    }
}

TEST_F(IbmFetchTest, EveryServerTypeReachesTheHostVariablesInItsHostForm) {
    result_rule(kValues, value_rows());
    open(kValues);
    std::vector<HostColumnEntry> entries;
    std::vector<HostBuffer> buffers;
    describe_and_bind_array(entries, buffers);
    ASSERT_EQ(entries.size(), server_values().size());
    send(CMD_FETCH_NEXT);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ServerValue& v = server_values()[i];
        SCOPED_TRACE(v.what);
        // Every type, text included, is found at the address the host bound.
        EXPECT_EQ(buffers[i].prefix(v.host.size()), v.host);
        EXPECT_EQ(buffers[i].indicator, 0);
        EXPECT_TRUE(buffers[i].guard_intact());
        buffers[i].refill();
    }
    send(CMD_FETCH_NEXT);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(server_values()[i].what);
        EXPECT_EQ(buffers[i].indicator, -1);
    }
}

// A value the client cuts gives return code 2 and every value of the row
// its length as indicator; the values are still converted.
TEST_F(IbmFetchTest, ACutValueMarksTheWholeRow) {
    result_rule(kQuery, people(1));
    open(kQuery);
    std::vector<HostBuffer> buffers;
    std::vector<ColumnEntry*> entries = describe_and_bind_list(buffers);
    ASSERT_EQ(entries.size(), 2u);
    // The host binds the name into 5 bytes: two characters fit.
    entries[1]->length = 5;
    // A second bind without a new description takes up the changed length: 5 less the two length
    // bytes and the terminator leaves 2.
    send(CMD_BIND_RESULT);
    EXPECT_EQ(kept(1).sqllen, 2);
    send(CMD_FETCH);
    EXPECT_EQ(+ctx_->return_code, 2);
    // The ID was not cut, yet its indicator is its length 4 and not 0: a cut anywhere changes the
    // whole row.
    EXPECT_EQ(buffers[0].indicator, 4);
    EXPECT_EQ(buffers[1].indicator, 5);
    EXPECT_EQ(buffers[0].prefix(4), bytes_of(int32_t{7}));
    EXPECT_STREQ(static_cast<const char*>(entries[1]->buffer), "an");
}

// Host character variables shorter than the described columns: the client
// is given no more than each variable holds, and the value is cut to it.
TEST_F(IbmFetchTest, HostCharacterVariablesShorterThanTheirColumnsAreNotOverrun) {
    const char query[] = "SELECT CODE, NAME FROM QS.CODES";
    sim::ResultSet result;
    result.columns.push_back({"CODE", sim::Kind::FixedText, 10});
    result.columns.push_back({"NAME", sim::Kind::Text, 12});
    result.rows.push_back({sim::Value::of_text("abcdefghij"), sim::Value::of_text("hello world")});
    result_rule(query, result);
    open(query);
    // The steps are written out here because the host sets its own types and lengths between the
    // description and the bind, where describe_and_bind_array has no place for it.
    send(CMD_GET_COLUMN_COUNT);
    std::vector<HostColumnEntry> entries(ctx_->result);
    ASSERT_EQ(entries.size(), 2u);
    ctx_->column_array = entries.data();
    ctx_->column_count = 2;
    send(CMD_DESCRIBE_COLUMNS);
    ASSERT_EQ(+entries[0].returned_length, 10);
    ASSERT_EQ(+entries[1].returned_length, 12);
    // Both are shorter than their columns of 10 and 12 characters.
    const int32_t lengths[] = {5, 8};
    std::vector<HostBuffer> buffers;
    buffers.reserve(2);
    for (size_t i = 0; i < 2; ++i) {
        entries[i].host_type = IBM_HOST_CHAR;
        entries[i].length = lengths[i];
        buffers.emplace_back(lengths[i]);
        entries[i].value = buffers[i].bytes.data();
        entries[i].indicator = &buffers[i].indicator;
    }
    send(CMD_BIND_COLUMNS);
    EXPECT_EQ(kept(0).sqltype, 453);
    // A fixed CHAR gives up one byte for the terminator: 5 - 1 = 4.
    EXPECT_EQ(kept(0).sqllen, 4);
    EXPECT_EQ(kept(1).sqltype, 449);
    // The column stays a VARCHAR to the client although the host asked for characters, so its
    // length bytes count too: 8 - 3 = 5.
    EXPECT_EQ(kept(1).sqllen, 5);
    send(CMD_FETCH_NEXT);
    EXPECT_EQ(+ctx_->return_code, 2) << ctx_->message;
    // Four characters and the terminator fill the variable exactly.
    EXPECT_EQ(buffers[0].prefix(5), std::string("abcd", 5));
    EXPECT_EQ(buffers[1].prefix(6), std::string("hello", 6));
    for (const HostBuffer& b : buffers) EXPECT_TRUE(b.guard_intact());
}

// Every column gets the same timestamp whatever its kind. The INTEGER result is refused before a
// row is fetched, so its values do not matter.
sim::ResultSet wide(int columns, sim::Kind kind) {
    sim::ResultSet result;
    std::vector<sim::Value> row;
    for (int i = 0; i < columns; ++i) {
        result.columns.push_back({"C" + std::to_string(i), kind});
        row.push_back(sim::Value::of_date({2001, 2, 3, 4, 5, 6, 7}));
    }
    result.rows.push_back(row);
    return result;
}

TEST_F(IbmFetchTest, ResultsWiderThanTheDriversAreasAreRefusedWithAMessage) {
    // 100 timestamps fill the area; the 101st is refused at bind, and the cursor closed.
    const char hundred[] = "SELECT * FROM QS.HUNDRED";
    result_rule(hundred, wide(100, sim::Kind::TimeStamp));
    open(hundred);
    std::vector<HostColumnEntry> entries;
    std::vector<HostBuffer> buffers;
    describe_and_bind_array(entries, buffers);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    send(CMD_FETCH_NEXT);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // The last of the 100 columns, so the end of the area is converted as well.
    EXPECT_EQ(buffers[99].prefix(12), host_date(101, 1, 3, 4, 5, 6, 7));
    // Ends the first query before the next one is opened on the same context.
    send(CMD_CANCEL);

    const char more[] = "SELECT * FROM QS.MORE";
    result_rule(more, wide(101, sim::Kind::TimeStamp));
    open(more);
    // The count and the description accept 101 columns, so the helper runs through to the bind,
    // whose return code is checked next.
    describe_and_bind_array(entries, buffers);
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_STREQ(ctx_->message, "The result has more TIMESTAMP columns than the 100 the driver can fetch.");
    EXPECT_EQ(conn().kept_descriptor, nullptr);
    // The refused bind left no cursor to read, so the fetch answers the end and not an error.
    send(CMD_FETCH_NEXT);
    EXPECT_EQ(+ctx_->return_code, 1);

    const char wider[] = "SELECT * FROM QS.WIDER";
    // One column more than the descriptor's 255 entries. This limit is met at the description,
    // before any bind.
    result_rule(wider, wide(256, sim::Kind::Int4));
    open(wider);
    ctx_->word_arg = 1;
    send(CMD_DESCRIBE_RESULT);
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_STREQ(ctx_->message, "The result has more columns than the 255 the driver can describe and fetch.");
    EXPECT_EQ(+ctx_->column_list, nullptr);
    // The host variable path refuses the same result at its first command, and no descriptor is
    // kept.
    send(CMD_GET_COLUMN_COUNT);
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_EQ(conn().kept_descriptor, nullptr);
}

}  // namespace
