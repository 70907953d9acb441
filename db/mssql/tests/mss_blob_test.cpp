// Text, image and binary values against the simulated server: the exact
// statements on the main and the second connection, values read and
// written through text pointers at the piece boundaries, the binary
// literal, the row condition, the undone updates and the refusals.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/commands.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/mssql/tests/mss_server_test.h"
#include "platform/host/host_control.h"

namespace {

using namespace mss_test;
using sim::Value;

constexpr const char* kStored = "notes.body:1";
constexpr const char* kRest = "from notes where id = 1";
constexpr const char* kFirstRead = "SELECT body from notes where id = 1";
constexpr const char* kWholeRead = " select body  from notes where id = 1";
constexpr const char* kLocate = "SELECT notes.body from notes where id = 1";
constexpr const char* kBegin = "begin tran";
constexpr const char* kSavepoint = "save tran qs_blob_update";
constexpr const char* kKeep = "commit tran";
constexpr const char* kUndo = "rollback tran qs_blob_update commit tran";

std::string pattern(size_t length) {
    std::string value(length, '\0');
    for (size_t i = 0; i < length; ++i) value[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return value;
}

sim::Rule statement(std::string sql, int64_t rows_affected = 0) {
    sim::Rule r = rule(std::move(sql));
    r.reply.rows_affected = rows_affected;
    return r;
}

class MssBlobTest : public MssLoggedInTest {
protected:
    void SetUp() override {
        MssLoggedInTest::SetUp();
        ctx_->fourth_arg = u32_from_ptr(ctx_->pool);
        ctx_->sixth_arg = 7;
        server_.clear_journal();
    }
    void TearDown() override {
        free_result();
        if (value_) host_mem_free(ctx_->pool, value_);
        MssLoggedInTest::TearDown();
    }
    // The host's block of a read: it owns it.
    void free_result() {
        if (ctx_->result) host_mem_free(ctx_->pool, ptr_from_u32<void>(ctx_->result));
        ctx_->result = 0;
    }
    std::string result_value() const {
        const auto* block = ptr_from_u32<const uint8_t>(ctx_->result);
        if (!block) return "(null)";
        uint32_t n = 0;
        std::memcpy(&n, block, 4);
        return std::string(reinterpret_cast<const char*>(block + 4), n);
    }
    uint32_t result_block_size() const {
        for (const qshost::LiveBlock& b : qshost::live_blocks())
            if (b.block == ptr_from_u32<const void>(ctx_->result)) return b.size;
        return 0;
    }

    void read(const char* column = "body", const char* rest = kRest) {
        free_result();
        ctx_->return_code = 0;
        ctx_->message[0] = '\0';
        column_ = column;
        set_text(rest);
        ctx_->second_arg = u32_from_ptr(column_.c_str());
        send(CMD_READ_BLOB);
    }
    void write(const std::string& value, const char* rest = kRest, const char* column = "body",
               const char* table = "notes") {
        hold(value);
        send_write(rest, column, table);
    }
    // The host's block of the value to write.
    void hold(const std::string& value) {
        if (value_) host_mem_free(ctx_->pool, value_);
        value_ = static_cast<uint8_t*>(host_mem_alloc(ctx_->pool, static_cast<uint32_t>(value.size()) + 4, 1));
        const uint32_t n = static_cast<uint32_t>(value.size());
        std::memcpy(value_, &n, 4);
        std::memcpy(value_ + 4, value.data(), value.size());
    }
    void send_write(const char* rest = kRest, const char* column = "body", const char* table = "notes") {
        free_result();
        column_ = column;
        table_ = table;
        set_text(rest);
        ctx_->first_arg = u32_from_ptr(value_);
        ctx_->second_arg = u32_from_ptr(column_.c_str());
        ctx_->third_arg = u32_from_ptr(table_.c_str());
        ctx_->return_code = 0;
        ctx_->message[0] = '\0';
        send(CMD_WRITE_BLOB);
    }

    // The two selects of a text read of the stored value.
    void add_read_rules(sim::Kind kind = sim::Kind::PagedText) {
        for (const char* sql : {kFirstRead, kWholeRead}) {
            sim::Rule r = sim::query_rule(sql, {sim::column("body", kind)}, {{Value::of_stored(kStored)}});
            r.optional = true;
            server_.add_rule(r);
        }
    }
    // The select that locates the row to write.
    void add_locate_rule() {
        sim::Rule r = sim::query_rule(kLocate, {sim::column("body", sim::Kind::PagedText)}, {{Value::of_stored(kStored)}});
        r.optional = true;
        server_.add_rule(r);
    }
    std::vector<std::string> entries_of(sim::JournalEntry::Kind kind) const {
        std::vector<std::string> details;
        for (const sim::JournalEntry& e : server_.journal())
            if (e.kind == kind) details.push_back(e.detail);
        return details;
    }
    int positive_reads() const {
        int n = 0;
        for (const sim::JournalEntry& e : server_.journal())
            if (e.kind == sim::JournalEntry::Kind::Call && e.name == "dbreadtext" && e.outcome &&
                e.outcome->answer > 0)
                ++n;
        return n;
    }
    std::string message() const { return ctx_->message; }
    // The arguments of every call of that name, after the DBPROCESS.
    std::vector<std::string> call_details(const char* name) const {
        std::vector<std::string> details;
        for (const sim::JournalEntry& e : server_.journal())
            if (e.kind == sim::JournalEntry::Kind::Call && e.name == name)
                details.push_back(e.detail.substr(e.detail.find(", ") + 2));
        return details;
    }
    // The statements of the command, without the login of a connection made for it.
    std::vector<std::string> sent() const {
        std::vector<std::string> texts = server_.statements();
        std::erase_if(texts, [](const std::string& t) { return t == kLangId || t.rfind("select dateformat ", 0) == 0; });
        return texts;
    }
    // The session a statement reached the server on; 0 for none.
    int session_of(const std::string& sql) const {
        for (const sim::JournalEntry& e : server_.journal())
            if (e.kind == sim::JournalEntry::Kind::Statement && e.detail.rfind(sql, 0) == 0) return e.session;
        return 0;
    }

    // A context of its own logged in, given to the host's second_connection;
    // the caller disconnects and frees it.
    DriverContext* logged_in_second() {
        DriverContext* second = qshost::new_context(QS_MSS_ROUT);
        qshost::set_text(second, &second->log_id, "bob");
        qshost::set_text(second, &second->log_pass, "pw");
        qshost::set_text(second, &second->server_name, "SRV");
        send_to(second, CMD_LOGIN);
        ctx_->second_connection = second;
        return second;
    }
    void close_second(DriverContext* second) {
        ctx_->second_connection = nullptr;
        send_to(second, CMD_DISCONNECT);
        qshost::free_context(second);
    }

    uint8_t* value_ = nullptr;
    std::string column_, table_;
};


// ---- Reading ----

// Every size reads back whole through pieces of at most 32767 bytes, on a
// connection made for the command, with the main one's session untouched.
TEST_F(MssBlobTest, ReadsTextOfEverySizeWholeInPieces) {
    add_read_rules();
    for (const size_t size : {size_t{5000}, size_t{8192}, size_t{62999}, size_t{63000}, size_t{64000}, size_t{70000}}) {
        SCOPED_TRACE(size);
        const std::string value = pattern(size);
        server_.add_long_value(kStored, Value::of_text(value));
        server_.clear_journal();
        read();
        ASSERT_EQ(+ctx_->return_code, 0) << message();
        EXPECT_EQ(result_value() == value, true) << result_value().size();
        EXPECT_EQ(result_block_size(), size + 4);
        EXPECT_EQ(sent(), (std::vector<std::string>{kFirstRead, kWholeRead}));
        EXPECT_EQ(positive_reads(), static_cast<int>((size + 32766) / 32767));
        EXPECT_EQ(entries_of(sim::JournalEntry::Kind::Logon).size(), 1u) << "a connection for the command";
        EXPECT_EQ(entries_of(sim::JournalEntry::Kind::Logoff).size(), 1u) << "and closed at its end";
    }
}

TEST_F(MssBlobTest, ReadsAnImageValueAsItsBytes) {
    add_read_rules(sim::Kind::Image);
    std::string bytes = pattern(40000);
    bytes[10] = '\0';
    bytes[39999] = '\xff';
    server_.add_long_value(kStored, Value::of_bytes(bytes));
    read();
    ASSERT_EQ(+ctx_->return_code, 0) << message();
    EXPECT_EQ(result_value() == bytes, true);
}

// A NULL or empty value answers NULL after the first select; no row answers 1.
TEST_F(MssBlobTest, NullEmptyAndMissingValues) {
    add_read_rules();
    for (const Value& v : {Value::null(), Value::of_text("")}) {
        server_.add_long_value(kStored, v);
        server_.clear_journal();
        read();
        EXPECT_EQ(+ctx_->return_code, 0) << message();
        EXPECT_EQ(+ctx_->result, 0u);
        EXPECT_EQ(sent(), std::vector<std::string>{kFirstRead});
    }
    server_.add_rule(sim::query_rule("SELECT body from notes where id = 2", {sim::column("body", sim::Kind::PagedText)}, {}));
    read("body", "from notes where id = 2");
    EXPECT_EQ(+ctx_->return_code, 1);
    EXPECT_EQ(+ctx_->result, 0u);
}

TEST_F(MssBlobTest, ReadsABinaryValueIntoABlockOfTheColumnsLength) {
    server_.add_rule(sim::query_rule("SELECT code from notes where id = 1", {sim::column("code", sim::Kind::Raw, 10)},
                                     {{Value::of_bytes(std::string("\x01\xab\xff", 3))}}));
    read("code");
    ASSERT_EQ(+ctx_->return_code, 0) << message();
    EXPECT_EQ(result_value(), std::string("\x01\xab\xff", 3));
    EXPECT_EQ(result_block_size(), 14u);
    EXPECT_EQ(sent(), std::vector<std::string>{"SELECT code from notes where id = 1"});
}

TEST_F(MssBlobTest, RefusesOtherTypesAndSeveralRows) {
    server_.add_rule(sim::query_rule("SELECT id from notes where id = 1", {sim::column("id", sim::Kind::Int4)},
                                     {{Value::of_int(1)}}));
    read("id");
    EXPECT_EQ(+ctx_->return_code, 9999);
    EXPECT_EQ(message(), "Column 'id' must be text or image data type.");
    EXPECT_EQ(+ctx_->result, 0u);

    server_.add_rule(sim::query_rule("SELECT body from notes", {sim::column("body", sim::Kind::PagedText)},
                                     {{Value::of_text("a")}, {Value::of_text("b")}}));
    read("body", "from notes");
    EXPECT_EQ(+ctx_->return_code, 9999);
    EXPECT_EQ(message(), "Long read operation detected multiple rows present");
}

// The host's second context is used as it is, and keeps the text size of
// the read; the main connection's open result set goes on after it.
TEST_F(MssBlobTest, ReadsOnTheHostsSecondContextWhileAResultSetIsOpen) {
    DriverContext* second = logged_in_second();
    ASSERT_EQ(+second->return_code, 0);
    server_.clear_journal();

    server_.add_rule(sim::query_rule("select id from notes", {sim::column("id", sim::Kind::Int4)},
                                     {{Value::of_int(1)}, {Value::of_int(2)}}));
    const DBPROC main = mss_dbproc(ctx_);
    ASSERT_EQ(dbcmd(main, "select id from notes"), SUCCEED);
    ASSERT_EQ(dbsqlexec(main), SUCCEED);
    ASSERT_EQ(dbresults(main), SUCCEED);
    ASSERT_EQ(dbnextrow(main), DB_ROW_READ);

    add_read_rules();
    server_.add_long_value(kStored, Value::of_text(pattern(1000)));
    read();
    ASSERT_EQ(+ctx_->return_code, 0) << message();
    EXPECT_EQ(result_value(), pattern(1000));
    EXPECT_TRUE(entries_of(sim::JournalEntry::Kind::Logon).empty());
    const int read_on = session_of(kWholeRead);
    EXPECT_NE(read_on, session_of("select id from notes"));
    EXPECT_EQ(server_.text_size(read_on), 2147483647) << "the second context keeps its text size";
    EXPECT_EQ(dbnextrow(main), DB_ROW_READ) << "the main result set is where it was";
    EXPECT_EQ(dbnextrow(main), DB_NO_MORE_ROWS);

    close_second(second);
}

// A read that fails on the host's second context reports the failure and
// leaves nothing unread there: the next read on it goes through.
TEST_F(MssBlobTest, AFailedReadLeavesTheHostsSecondContextUsable) {
    dblib::Fidelity strict;
    strict.fail_on_pending_results = true;
    dblib::set_fidelity(strict);
    DriverContext* second = logged_in_second();
    add_read_rules();
    server_.add_long_value(kStored, Value::of_text(pattern(1000)));
    struct Case {
        const char* call;
        int nth;
    };
    // The first select's row and its results (the text size's, the select's),
    // then the reading pass's first result.
    const Case cases[] = {{"dbnextrow", 1}, {"dbresults", 1}, {"dbresults", 2}, {"dbresults", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.nth));
        sim::Fault fault;
        fault.call = c.call;
        fault.nth = c.nth;
        fault.error = sim::Error{4711, "The read failed.", 16, 1};
        server_.add_fault(fault);
        read();
        EXPECT_EQ(+ctx_->return_code, 4711);
        EXPECT_EQ(message(), "The read failed.");
        read();
        ASSERT_EQ(+ctx_->return_code, 0) << message();
        EXPECT_EQ(result_value(), pattern(1000));
    }
    close_second(second);
}

// A piece that fails to come is the read's failure, not a shorter value.
TEST_F(MssBlobTest, AFailedPieceFailsTheRead) {
    add_read_rules();
    server_.add_long_value(kStored, Value::of_text(pattern(70000)));
    sim::Fault fault;
    fault.call = "dbreadtext";
    fault.nth = 3;  // the second piece: the text size's result is read first
    fault.error = sim::Error{4712, "The piece was lost.", 16, 1};
    server_.add_fault(fault);
    read();
    EXPECT_EQ(+ctx_->return_code, 4712);
    EXPECT_EQ(message(), "The piece was lost.");
    EXPECT_EQ(+ctx_->result, 0u);
}

TEST_F(MssBlobTest, WithoutASecondContextTheCommandEnds) {
    qshost::fail_allocation(1);
    read();
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_EQ(message(), "Second connect failure");
    EXPECT_TRUE(sent().empty());
}

// The login of the connection made for the command fails: its answer is the command's.
TEST_F(MssBlobTest, ARefusedSecondLoginEndsTheCommandWithItsMessage) {
    sim::Fault fault;
    fault.call = "dbopen";
    fault.error = sim::Error{10004, "Unable to connect: SQL Server is unavailable or does not exist.", 9, 1};
    server_.add_fault(fault);
    read();
    EXPECT_EQ(+ctx_->return_code, 10004);
    EXPECT_EQ(message(), "Unable to connect: SQL Server is unavailable or does not exist.");
    EXPECT_TRUE(sent().empty());
}

// ---- Writing ----

TEST_F(MssBlobTest, WithoutARowConditionNothingReachesTheServer) {
    for (const char* rest : {"from notes", "from notes nowhere id = 1", "from notes where", "from [a where b]"}) {
        SCOPED_TRACE(rest);
        write("abc", rest);
        EXPECT_EQ(+ctx_->return_code, 999);
        EXPECT_EQ(message(), "WRITEBLOB needs a row condition beginning with WHERE; nothing was updated.");
        EXPECT_TRUE(server_.journal().empty());
    }
}

// The literal is limited to the row, also when WHERE is followed by a TAB.
TEST_F(MssBlobTest, WritesABinaryValueAsAHexLiteralUnderASavepoint) {
    const char* select = "SELECT notes.code from notes WHERE\tid = 1";
    const char* update = "UPDATE notes SET code = 0x01abff WHERE\tid = 1";
    server_.add_rule(sim::query_rule(select, {sim::column("code", sim::Kind::Raw, 10)}, {{Value::null()}}));
    server_.add_rule(statement(kBegin));
    server_.add_rule(statement(kSavepoint));
    server_.add_rule(statement(update, 1));
    server_.add_rule(statement(kKeep));
    write(std::string("\x01\xab\xff", 3), "from notes WHERE\tid = 1", "code");
    EXPECT_EQ(+ctx_->return_code, 0) << message();
    EXPECT_EQ(sent(), (std::vector<std::string>{select, kBegin, kSavepoint, update, kKeep}));
}

// An update that changes another number of rows than one is undone;
// several rows are reported, none changes nothing.
TEST_F(MssBlobTest, BinaryUpdateOfOtherThanOneRowIsUndone) {
    struct Case {
        int64_t rows;
        int32_t return_code;
        const char* message;
    };
    const Case cases[] = {
        {2, 9999,
         "More than one row would be affected by blob update, a unique key must be specified! The update was undone."},
        {0, 0, ""},
    };
    server_.add_rule(statement(kBegin));
    server_.add_rule(statement(kSavepoint));
    server_.add_rule(statement(kUndo));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        const std::string rest = "from notes where kind = " + std::to_string(c.rows);
        const std::string select = "SELECT notes.code " + rest;
        const std::string update = "UPDATE notes SET code = 0x00 where kind = " + std::to_string(c.rows);
        server_.add_rule(sim::query_rule(select, {sim::column("code", sim::Kind::Raw, 10)}, {}));
        server_.add_rule(statement(update, c.rows));
        server_.clear_journal();
        write(std::string(1, '\0'), rest.c_str(), "code");
        EXPECT_EQ(+ctx_->return_code, c.return_code) << message();
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(sent(), (std::vector<std::string>{select, kBegin, kSavepoint, update, kUndo}));
    }
}

TEST_F(MssBlobTest, AFailingUpdateIsUndoneAndReported) {
    const char* select = "SELECT notes.code from notes where id = 1";
    const char* update = "UPDATE notes SET code = 0x01 where id = 1";
    server_.add_rule(sim::query_rule(select, {sim::column("code", sim::Kind::Raw, 10)}, {{Value::null()}}));
    server_.add_rule(statement(kBegin));
    server_.add_rule(statement(kSavepoint));
    server_.add_rule(rule(update, failing(547, 16, "UPDATE statement conflicted with COLUMN CHECK constraint")));
    server_.add_rule(statement(kUndo));
    write(std::string(1, '\x01'), kRest, "code");
    EXPECT_EQ(+ctx_->return_code, 547);
    EXPECT_EQ(message(), "UPDATE statement conflicted with COLUMN CHECK constraint");
    EXPECT_EQ(sent(), (std::vector<std::string>{select, kBegin, kSavepoint, update, kUndo}));
}

// The update fails in its results, with more of them unread: the undo
// still reaches the server, so no transaction of the savepoint stays open.
TEST_F(MssBlobTest, AnUpdateFailingInItsResultsIsUndone) {
    dblib::Fidelity strict;
    strict.fail_on_pending_results = true;
    dblib::set_fidelity(strict);
    const char* select = "SELECT notes.code from notes where id = 1";
    const char* update = "UPDATE notes SET code = 0x01 where id = 1";
    server_.add_rule(sim::query_rule(select, {sim::column("code", sim::Kind::Raw, 10)}, {{Value::null()}}));
    server_.add_rule(statement(kBegin));
    server_.add_rule(statement(kSavepoint));
    server_.add_rule(statement(update, 1));
    server_.add_rule(statement(kUndo));
    sim::Fault fault;
    fault.call = "dbresults";
    fault.nth = 6;  // the update's first result: the select's one and two each of begin and savepoint come before
    fault.error = sim::Error{4711, "The update failed.", 16, 1};
    server_.add_fault(fault);
    write(std::string(1, '\x01'), kRest, "code");
    EXPECT_EQ(+ctx_->return_code, 4711);
    EXPECT_EQ(message(), "The update failed.");
    EXPECT_EQ(sent(), (std::vector<std::string>{select, kBegin, kSavepoint, update, kUndo}));
}

// A refused savepoint closes the transaction level opened for it, so the
// host's session is left as it was; nothing is updated.
TEST_F(MssBlobTest, ARefusedSavepointClosesItsTransaction) {
    const char* select = "SELECT notes.code from notes where id = 1";
    server_.add_rule(sim::query_rule(select, {sim::column("code", sim::Kind::Raw, 10)}, {{Value::null()}}));
    server_.add_rule(statement(kBegin));
    server_.add_rule(rule(kSavepoint, failing(628, 16, "Cannot issue SAVE TRANSACTION here.")));
    server_.add_rule(statement(kKeep));
    write(std::string(1, '\x01'), kRest, "code");
    EXPECT_EQ(+ctx_->return_code, 628);
    EXPECT_EQ(message(), "Cannot issue SAVE TRANSACTION here.");
    EXPECT_EQ(sent(), (std::vector<std::string>{select, kBegin, kSavepoint, kKeep}));
}

// A session that counts no rows answers no count: the update is kept, as
// it would be without the savepoint, and not undone behind a success.
TEST_F(MssBlobTest, AnUncountedUpdateIsKept) {
    const char* select = "SELECT notes.code from notes where id = 1";
    const char* update = "UPDATE notes SET code = 0x01 where id = 1";
    server_.add_rule(sim::query_rule(select, {sim::column("code", sim::Kind::Raw, 10)}, {{Value::null()}}));
    server_.add_rule(statement(kBegin));
    server_.add_rule(statement(kSavepoint));
    server_.add_rule(statement(update, -1));
    server_.add_rule(statement(kKeep));
    write(std::string(1, '\x01'), kRest, "code");
    EXPECT_EQ(+ctx_->return_code, 0) << message();
    EXPECT_EQ(sent(), (std::vector<std::string>{select, kBegin, kSavepoint, update, kKeep}));
}

TEST_F(MssBlobTest, BinaryValuesAbove255BytesAreRefused) {
    const char* select = "SELECT notes.code from notes where id = 1";
    server_.add_rule(sim::query_rule(select, {sim::column("code", sim::Kind::Raw, 255)}, {{Value::null()}}));
    write(std::string(256, 'x'), kRest, "code");
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_EQ(message(), "Binary value too long - must be under 255 bytes");
    EXPECT_EQ(sent(), std::vector<std::string>{select});
}

// Whole below 63000 bytes, else announced and sent in pieces of 32000; each
// reads back as written.
TEST_F(MssBlobTest, WritesTextAtThePieceBoundariesAndReadsItBack) {
    add_locate_rule();
    add_read_rules();
    struct Case {
        size_t size;
        const char* journaled;
    };
    const Case cases[] = {
        {62999, "notes.body 62999 bytes logged"},
        {63000, "notes.body 63000 bytes in 32000+31000 logged"},
        {64000, "notes.body 64000 bytes in 32000+32000 logged"},
        {70000, "notes.body 70000 bytes in 32000+32000+6000 logged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        server_.add_long_value(kStored, Value::of_text("old"));
        server_.clear_journal();
        const std::string value = pattern(c.size);
        write(value);
        ASSERT_EQ(+ctx_->return_code, 0) << message();
        // The second connection's text size goes alone, as an option item.
        EXPECT_EQ(sent(), (std::vector<std::string>{kLocate, ""}));
        EXPECT_EQ(call_details("dbsetopt"), std::vector<std::string>{"5, \"" + std::to_string(c.size) + "\""});
        EXPECT_EQ(entries_of(sim::JournalEntry::Kind::LongWrite), std::vector<std::string>{c.journaled});
        EXPECT_EQ(server_.long_value(kStored)->value.text == value, true);
        read();
        ASSERT_EQ(+ctx_->return_code, 0) << message();
        EXPECT_EQ(result_value() == value, true);
    }
}

// A NULL column has no text pointer: it is set to null in the one row
// first, under the savepoint, and the row selected again.
TEST_F(MssBlobTest, WritesIntoANullTextAfterGivingItAPointer) {
    add_locate_rule();
    server_.add_rule(statement(kBegin));
    server_.add_rule(statement(kSavepoint));
    sim::Rule set_null = statement("update notes set body = null where id = 1", 1);
    set_null.reply.stores = {{kStored, Value::null()}};
    server_.add_rule(set_null);
    server_.add_rule(statement(kKeep));
    write("hello");
    ASSERT_EQ(+ctx_->return_code, 0) << message();
    EXPECT_EQ(sent(), (std::vector<std::string>{kLocate, kBegin, kSavepoint, "update notes set body = null where id = 1",
                                                kKeep, kLocate, ""}));
    ASSERT_NE(server_.long_value(kStored), nullptr);
    EXPECT_EQ(server_.long_value(kStored)->value.text, "hello");
}

TEST_F(MssBlobTest, NullingMoreThanTheRowIsUndoneAndNothingIsWritten) {
    const char* locate = "SELECT notes.body from notes where kind = 2";
    const char* set_null = "update notes set body = null where kind = 2";
    server_.add_rule(sim::query_rule(locate, {sim::column("body", sim::Kind::PagedText)}, {{Value::null()}}));
    server_.add_rule(statement(kBegin));
    server_.add_rule(statement(kSavepoint));
    server_.add_rule(statement(set_null, 3));
    server_.add_rule(statement(kUndo));
    write("hello", "from notes where kind = 2");
    EXPECT_EQ(+ctx_->return_code, 9999);
    EXPECT_EQ(message(),
              "More than one row would be affected by blob update, a unique key must be specified! The update was undone.");
    EXPECT_EQ(sent(), (std::vector<std::string>{locate, kBegin, kSavepoint, set_null, kUndo}));
    EXPECT_TRUE(entries_of(sim::JournalEntry::Kind::LongWrite).empty());
    EXPECT_TRUE(entries_of(sim::JournalEntry::Kind::Logon).empty()) << "no second connection was made";
}

TEST_F(MssBlobTest, NoQualifyingRowWritesNothing) {
    server_.add_rule(sim::query_rule(kLocate, {sim::column("body", sim::Kind::PagedText)}, {}));
    write("hello");
    EXPECT_EQ(+ctx_->return_code, 0) << message();
    EXPECT_EQ(sent(), std::vector<std::string>{kLocate});
    EXPECT_TRUE(entries_of(sim::JournalEntry::Kind::LongWrite).empty());
}

// On the host's second context every block is the driver's own: a failed
// one ends the command with nothing left allocated.
TEST_F(MssBlobTest, EveryFailedAllocationEndsCleanly) {
    DriverContext* second = logged_in_second();
    add_read_rules();
    add_locate_rule();
    server_.add_long_value(kStored, Value::of_text(pattern(70000)));
    const char* binary_select = "SELECT notes.code from notes where id = 1";
    server_.add_rule(sim::query_rule(binary_select, {sim::column("code", sim::Kind::Raw, 10)}, {{Value::null()}}));
    server_.add_rule(statement(kBegin));
    server_.add_rule(statement(kSavepoint));
    server_.add_rule(statement("UPDATE notes SET code = 0x01ab where id = 1", 1));
    server_.add_rule(statement(kKeep));

    AllocationFailureCase text_read;
    text_read.what = "text read in pieces";
    text_read.send = [this] { read(); };
    text_read.give_back = [this] { free_result(); };
    set_text(kRest);  // the host's text, there before the count starts
    run_until_memory_suffices(text_read);

    AllocationFailureCase text_write;
    text_write.what = "text write in pieces";
    text_write.send = [this] { send_write(); };
    hold(pattern(63000));
    run_until_memory_suffices(text_write);

    AllocationFailureCase binary_write;
    binary_write.what = "binary write";
    binary_write.send = [this] { send_write(kRest, "code"); };
    binary_write.outcome = {STATUS_MESSAGE, "Invalid binary value passed"};
    hold(std::string("\x01\xab", 2));
    run_until_memory_suffices(binary_write);
    close_second(second);
}

// ---- The hex text ----

TEST(MssBinaryHexText, TwoLowerCaseDigitsPerByte) {
    HostPool* pool = host_pool_create(0);
    struct Case {
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {{"", "0x"}, {std::string("\x01\xab\xff", 3), "0x01abff"}, {std::string("\x00\x10", 2), "0x0010"}};
    for (const Case& c : cases) {
        std::string block(4, '\0');
        const uint32_t n = static_cast<uint32_t>(c.bytes.size());
        std::memcpy(block.data(), &n, 4);
        block += c.bytes;
        char* text = drv_binary_to_hex_text(block.data(), pool, 3);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
        host_mem_free(pool, text);
    }
    EXPECT_EQ(drv_binary_to_hex_text(nullptr, pool, 3), nullptr);
    host_pool_destroy(pool);
}

}  // namespace
