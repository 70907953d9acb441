// Long columns: CMD_READ_BLOB and CMD_WRITE_BLOB against the simulated
// server, whole values and values in pieces, per client build.
#include <dlfcn.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "db/common/drv_text.h"
#include "db/oracle/ora_blob.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/tests/ora_test_support.h"
#include "platform/oci/oci.h"
#include "platform/oci/oci_control.h"

namespace {

// The client version is fixed at build time, so each run checks one branch of the expectations.
// Code that merely expects different calls tests this constant at run time. Code that itself calls
// the 7.3 functions sits under #if, because the older clients do not have them.
constexpr bool kPiecewise = ORA_CLIENT_VERSION >= 73;
constexpr uint32_t kPiece = ORA_PIECE_SIZE;
constexpr uint32_t kOwner = 7;
// The driver puts its SQL together from the column, table and condition the tests pass in. These
// texts must match the result letter for letter, or the scripted rules do not answer. The select
// serves twice: as the read itself and as the type check before an update.
const char kSelect[] = "select DOC from T where ID = 1";
const char kUpdate[] = "update T set DOC = :1 where ID = 1";
const char kSavepoint[] = "SAVEPOINT QS_BLOB_UPDATE";
const char kUndo[] = "ROLLBACK TO SAVEPOINT QS_BLOB_UPDATE";

// A column type of the server and how the blob paths move it.
struct ColumnType {
    // One row describes a type from three sides: how the server stores it, what code the driver is
    // told, and what type the driver then asks for. The last two differ for VARCHAR (9 against 1)
    // and VARRAW (15 against 23).
    const char* name;
    sim::Kind kind;
    int native;          // the face's type code, -1: the kind's
    // Codes 8 and 24 are the ones that may go piecewise on 7.3. The code is also the number in
    // brackets in the write's refusal, such as 12 for DATE.
    int16_t oracle;      // what odescr answers
    int transfer;        // the external type the driver defines and binds
    bool text;
};
const ColumnType kLong{"LONG", sim::Kind::LongText, -1, 8, 8, true};
const ColumnType kLongRaw{"LONG RAW", sim::Kind::LongRaw, -1, 24, 24, false};
const ColumnType kRaw{"RAW", sim::Kind::Raw, -1, 23, 23, false};
const ColumnType kVarchar{"VARCHAR", sim::Kind::Text, 9, 9, 1, true};   // moved without its u16 prefix
const ColumnType kVarraw{"VARRAW", sim::Kind::Raw, 15, 15, 23, false};  // likewise
const ColumnType kDate{"DATE", sim::Kind::Date, -1, 12, 12, false};

// Bytes that show a piece out of place: text for text columns, every byte
// value (NUL included) for the others.
std::string pattern(size_t n, bool text) {
    // The index terms with a division keep pieces from looking alike. For binary data i * 131
    // repeats every 256 bytes, and 31744 is 124 * 256, so without i / 256 every piece would begin
    // with the same bytes. With it, byte 0 is 0 and byte 31744 is 124. For text, byte 0 is 'a' and
    // byte 31744 is 'i'.
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = text ? static_cast<char>('a' + (i * 7 + i / 251) % 26) : static_cast<char>((i * 131 + i / 256) & 0xFF);
    return s;
}

sim::Value value_of(const ColumnType& t, const std::string& bytes) {
    return t.text ? sim::Value::of_text(bytes) : sim::Value::of_bytes(bytes);
}

// Rounds up: 0 bytes give 0 pieces, 31744 give 1, 31745 give 2 and 95332 give 4.
size_t pieces_of(size_t n) { return (n + kPiece - 1) / kPiece; }

// Each test scripts the server's answers first, then calls read() or write(), which fill the
// context as the host would, send the command and check the pool. The test then looks at the
// status fields, the call journal and the value received. Rules, journal and piece options outlast
// a single command, so tests that loop over cases must clear or use them up between rounds.
class OraBlobTest : public OraServerTest {
protected:
    void SetUp() override {
        OraServerTest::SetUp();
        connect();
        // A pool of its own, apart from the context's, so that its block counts show the blob
        // commands' allocations and nothing else.
        blob_pool_ = host_pool_create(0);
        // The options are set through a free function, not through the fixture, so they are put
        // back to their defaults both before and after each test. Otherwise a failure scripted for
        // one test could strike in the next.
        oci::set_long_options({});
    }
    void TearDown() override {
        oci::set_long_options({});
        // The disconnect comes while the blob pool still exists; the pool goes afterwards.
        send_to(ctx_, CMD_DISCONNECT);
        host_pool_destroy(blob_pool_);
        OraServerTest::TearDown();
    }

    sim::Column doc(const ColumnType& t) {
        sim::Column c = sim::column("DOC", t.kind);
        c.native_type = t.native;
        return c;
    }
    // Rules answer once: a case's rules are used up by its command.
    void add_query(const ColumnType& t, std::vector<sim::Row> rows, int uses = 1) {
        sim::Rule rule = sim::query_rule(kSelect, {doc(t)}, std::move(rows));
        // A count of 1 uses the rule up with one answer; -1 lets it answer any number of times,
        // which the allocation tests need.
        rule.uses = uses;
        server_.add_rule(rule);
    }
    void add_statement(const char* sql, int64_t rows = 0, std::optional<sim::Error> error = std::nullopt,
                       int uses = 1) {
        sim::Rule rule;
        rule.match.text = sql;
        rule.reply.rows_affected = rows;
        rule.reply.error = error;
        rule.uses = uses;
        server_.add_rule(rule);
    }
    // What an update needs: the type check, the savepoint, the update, and
    // the undo unless one row changes.
    void add_update(const ColumnType& t, int64_t rows = 1) {
        // No rows are needed here: the check looks at the column's description, and the statement
        // is not executed.
        add_query(t, {});
        add_statement(kSavepoint);
        add_statement(kUpdate, rows);
        // With one row changed no undo is scripted, since the update stands. With 0 or 3 rows the
        // driver must go back to the savepoint.
        if (rows != 1) add_statement(kUndo);
    }

    // Sends 120 for DOC; answers the value, or no value for a NULL result,
    // and checks that the result block is the pool's only block, four bytes
    // longer than the value, its length word the value's length.
    std::optional<std::string> read(const char* rest = "from T where ID = 1") {
        // The context's slots are 32 bits wide and carry addresses, so the text must stay in place
        // during the command; a literal does. The table comes with the "from" text, which is why
        // the third argument stays unset, unlike in write().
        ctx_->second_arg = u32_from_ptr("DOC");
        qshost::set_text(ctx_, &ctx_->text, rest);
        ctx_->fourth_arg = u32_from_ptr(blob_pool_);
        ctx_->sixth_arg = kOwner;
        send_to(ctx_, CMD_READ_BLOB);
        auto* block = ptr_from_u32<uint8_t>(ctx_->result);
        const qshost::PoolStats stats = qshost::pool_stats(blob_pool_);
        // A NULL value, a missing row and a failure all look the same here. Callers tell them
        // apart by the return code and message.
        if (!block) {
            EXPECT_EQ(stats.live_blocks, 0) << "nothing left in the pool without a result";
            return std::nullopt;
        }
        uint32_t length = 0;
        // The block is a four-byte length word followed by the bytes, without a terminator. A
        // value of 996 bytes thus takes a block of 1000, and an empty value still has a block, of
        // 4 bytes.
        std::memcpy(&length, block, 4);
        EXPECT_EQ(stats.live_blocks, 1) << "only the result stays";
        EXPECT_EQ(stats.live_bytes, length + 4) << "the block is four bytes longer than the value";
        std::string value(reinterpret_cast<const char*>(block + 4), length);
        // The bytes are copied out before the block goes back. It must go back here, because the
        // next read expects to find its own result as the pool's single block.
        host_mem_free(blob_pool_, block);
        return value;
    }

    // Sends 121 for DOC of T with the value in a block of the host's.
    void write(const std::string& bytes, const char* condition = "where ID = 1") {
        // The same layout as a read's result: the length word, then the bytes. The vector is gone
        // when write() returns, so a test has to look at what the server received, not at this
        // block.
        std::vector<uint8_t> block(bytes.size() + 4);
        const uint32_t length = static_cast<uint32_t>(bytes.size());
        std::memcpy(block.data(), &length, 4);
        std::memcpy(block.data() + 4, bytes.data(), bytes.size());
        ctx_->first_arg = u32_from_ptr(block.data());
        ctx_->second_arg = u32_from_ptr("DOC");
        ctx_->third_arg = u32_from_ptr("T");
        qshost::set_text(ctx_, &ctx_->text, condition);
        ctx_->fourth_arg = u32_from_ptr(blob_pool_);
        ctx_->sixth_arg = kOwner;
        // A value no outcome uses, so that a later check for 0, 100 or -1 proves that the command
        // set the field itself.
        ctx_->sql_code = 12345;
        send_to(ctx_, CMD_WRITE_BLOB);
        EXPECT_EQ(qshost::pool_stats(blob_pool_).live_blocks, 0) << "the piece buffer is given back";
    }
    // The value of ":1" as the server received it at the latest execution with binds.
    std::string received() {
        const oci::Received& r = oci::last_received();
        EXPECT_EQ(r.statement, kUpdate);
        // A plain return instead of an ASSERT, which googletest allows only in functions returning
        // void. The odd text then fails the caller's comparison.
        if (r.values.size() != 1) return "(no value)";
        EXPECT_EQ(r.values[0].first, ":1");
        return r.values[0].second.text;
    }
    std::vector<int> oflng_offsets() const {
        std::vector<int> offsets;
        for (const std::string& d : call_details("oflng")) {
            const size_t at = d.find("offset=");
            // Skips the seven characters of "offset="; stoi stops at the first character after the
            // digits, so whatever follows does not matter.
            offsets.push_back(std::stoi(d.substr(at + 7)));
        }
        return offsets;
    }
    std::string message() const { return ctx_->message; }

    HostPool* blob_pool_ = nullptr;
};

// Every accepted type at the lengths around the piece boundaries: the first
// step reads up to 996 bytes, longer values come in pieces of 31744 bytes,
// piecewise for LONG and LONG RAW in 7.3, else with oflng.
TEST_F(OraBlobTest, ReadsValuesWholeAcrossPieceBoundaries) {
    // Chosen around the two limits: 996 still fits the first step and 997 is the first to need
    // pieces; 31744 fills one piece and 31745 spills one byte into a second. 95332 ends with a
    // short fourth piece, and 204800 takes seven. Length 0 must come back as an empty value, not
    // as no result.
    const size_t lengths[] = {0, 996, 997, kPiece, kPiece + 1, 3 * kPiece + 100, 200 * 1024};
    for (const ColumnType* t : {&kLong, &kLongRaw, &kRaw, &kVarchar, &kVarraw}) {
        for (size_t n : lengths) {
            SCOPED_TRACE(std::string(t->name) + " of " + std::to_string(n) + " bytes");
            server_.clear_journal();
            const std::string bytes = pattern(n, t->text);
            add_query(*t, {{value_of(*t, bytes)}});
            const std::optional<std::string> got = read();
            // The unary plus hands the macro a copy of the field, where it would otherwise bind a
            // reference to it.
            EXPECT_EQ(+ctx_->return_code, 0) << message();
            ASSERT_TRUE(got.has_value());
            // Compared inside EXPECT_TRUE so that a mismatch does not print up to 200 KB of data.
            EXPECT_TRUE(*got == bytes) << "the value arrives byte for byte";

            const std::vector<std::string> defines = call_details("odefin");
            ASSERT_FALSE(defines.empty());
            EXPECT_EQ(defines[0], "position=1 type=" + std::to_string(t->transfer) + " length=996");
            const bool in_pieces = n > ORA_FIRST_PIECE_SIZE;
            // Both conditions must hold on top of the length: a 7.3 client and a LONG or LONG RAW
            // column. A long RAW value goes through oflng even on 7.3.
            const bool piecewise = in_pieces && kPiecewise && (t->oracle == 8 || t->oracle == 24);
            EXPECT_EQ(count_calls("odefinps"), piecewise ? 1 : 0);
            EXPECT_EQ(count_calls("osetpi"), piecewise ? static_cast<int>(pieces_of(n)) : 0);
            if (in_pieces && !piecewise) {
                std::vector<int> expected;
                // Each call starts where the bytes received so far end, and one more call at the
                // full length finds nothing and ends the loop. For 31745 bytes the offsets are 0,
                // 31744 and 31745; for 997 they are 0 and 997.
                for (size_t k = 0; k < pieces_of(n); ++k) expected.push_back(static_cast<int>(k * kPiece));
                expected.push_back(static_cast<int>(n));
                EXPECT_EQ(oflng_offsets(), expected) << "from offset 0 until no byte comes";
                EXPECT_EQ(defines.back(), "position=1 type=" + std::to_string(t->transfer) + " length=31744");
            } else {
                EXPECT_EQ(count_calls("oflng"), 0);
            }
            EXPECT_EQ(count_calls("oexec"), in_pieces ? 2 : 1) << "the select runs again for the pieces";
            EXPECT_EQ(count_calls("oclose"), 1);
        }
    }
}

TEST_F(OraBlobTest, PiecewiseReadTakesWhatTheServerHandsOutPerPiece) {
    if (!kPiecewise) GTEST_SKIP() << "the 7.2 and 7.1 clients have no piecewise calls";
    oci::LongOptions options;
    // The server hands out less than the driver offers: 100000 bytes in portions of 10000 make ten
    // pieces, where full pieces would make four. The driver must add up the lengths it really got
    // and still offer the full 31744 each time.
    options.server_piece_size = 10000;
    oci::set_long_options(options);
    const std::string bytes = pattern(100000, false);
    add_query(kLongRaw, {{sim::Value::of_bytes(bytes)}});
    const std::optional<std::string> got = read();
    ASSERT_TRUE(got.has_value()) << message();
    EXPECT_TRUE(*got == bytes);
    for (const std::string& d : call_details("osetpi")) EXPECT_NE(d.find("length=31744"), std::string::npos) << d;
    EXPECT_EQ(count_calls("osetpi"), 10) << "a short piece does not shrink the next offer";
}

TEST_F(OraBlobTest, NullValueAndNoRowGiveNoResult) {
    struct Case {
        const char* what;
        std::vector<sim::Row> rows;
    };
    const Case cases[] = {{"NULL", {{sim::Value::null()}}}, {"no row", {}}};
    for (const ColumnType* t : {&kLong, &kRaw}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(t->name) + ", " + c.what);
            add_query(*t, c.rows);
            // A leftover code that the command has to clear, since neither a NULL nor a missing
            // row counts as an error.
            ctx_->return_code = 55;
            EXPECT_FALSE(read().has_value());
            EXPECT_EQ(+ctx_->return_code, 0);
            EXPECT_EQ(+ctx_->sql_code, 0);
            EXPECT_EQ(+ctx_->result, 0u);
        }
    }
}

TEST_F(OraBlobTest, OtherColumnTypesAreRefused) {
    add_query(kDate, {{sim::Value::of_date({1996, 3, 5, 0, 0, 0})}});
    EXPECT_FALSE(read().has_value());
    EXPECT_EQ(+ctx_->return_code, STATUS_BLOB_FAILED);
    EXPECT_EQ(message(), "READBLOB/WRITEBLOB is valid for only VARRAW, RAW, LONG RAW and VARCHAR datatypes");
    // The refusal comes from the description alone, before any buffer is defined.
    EXPECT_EQ(count_calls("odefin"), 0);

    add_query(kDate, {});  // the type check; nothing after it is scripted
    // Drops the read's select, so that the list of statements below holds the write's alone.
    server_.clear_journal();
    write("abc");
    EXPECT_EQ(+ctx_->return_code, STATUS_BLOB_FAILED);
    EXPECT_EQ(+ctx_->sql_code, -1);
    EXPECT_EQ(message(), "READBLOB/WRITEBLOB is valid for only VARRAW, RAW, LONG RAW and VARCHAR datatypes (12)");
    EXPECT_EQ(server_.statements(), std::vector<std::string>{kSelect}) << "nothing is written";
}

// The default cursor answers the rows the blob cursor processed.
TEST_F(OraBlobTest, RowsProcessedReachTheDefaultCursor) {
    // At 5000 bytes the value is read in pieces and the select runs twice, yet the count must
    // still be one row.
    add_query(kLong, {{sim::Value::of_text(pattern(5000, true))}});
    ASSERT_TRUE(read().has_value());
    send_to(ctx_, CMD_ROWS_AFFECTED);
    EXPECT_EQ(+ctx_->result, 1u);

    add_update(kLong, 1);
    write("x");
    send_to(ctx_, CMD_ROWS_AFFECTED);
    EXPECT_EQ(+ctx_->result, 1u);
}

TEST_F(OraBlobTest, ReadFailuresAreReportedAndFreeEverything) {
    struct Case {
        const char* what;
        const ColumnType* type;
        size_t length;
        int fail_at_piece;  // 0: the select fails at execution
    };
    const Case cases[] = {
        {"execution error", &kLong, 100, 0},
        {"third piece fails, LONG", &kLong, 4 * kPiece, 3},
        {"third piece fails, RAW", &kRaw, 4 * kPiece, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const sim::Value value = value_of(*c.type, pattern(c.length, c.type->text));
        sim::Rule rule = sim::query_rule(kSelect, {doc(*c.type)}, {{value}});
        oci::LongOptions options;
        if (c.fail_at_piece) {
            options.fail_at_piece = c.fail_at_piece;
            options.failure = {3113, "ORA-03113: end-of-file on communication channel"};
        } else {
            rule.reply.error = sim::Error{942, "ORA-00942: table or view does not exist"};
        }
        rule.uses = 1;
        server_.add_rule(rule);
        // Set in every round, also with defaults, so that no round inherits the piece failure of
        // the one before.
        oci::set_long_options(options);
        server_.clear_journal();
        EXPECT_FALSE(read().has_value());
        // Server errors pass through as their own numbers, together with the server's text.
        EXPECT_EQ(+ctx_->return_code, c.fail_at_piece ? 3113 : 942);
        EXPECT_EQ(message(), c.fail_at_piece ? "ORA-03113: end-of-file on communication channel"
                                             : "ORA-00942: table or view does not exist");
        EXPECT_EQ(+ctx_->sql_code, -1);
    }
}

// Any allocation may fail: the command then answers "Not Enough memory"
// with 999 and leaves nothing behind, or runs through.
TEST_F(OraBlobTest, ReadAndWriteSurviveEveryFailedAllocation) {
    const std::string bytes = pattern(3 * kPiece + 5, false);
    // The rules answer every round: a round cut short leaves no rule behind.
    add_query(kLongRaw, {{sim::Value::of_bytes(bytes)}}, -1);
    bool through = false;
    // Round n makes the nth allocation fail, so each round gets one step further than the last.
    // The loop ends with the first read that succeeds; the bound of 40 keeps a read that never
    // succeeds from looping forever, and the check after the loop then fails. read() itself checks
    // that a failed round leaves the pool empty.
    for (int n = 1; n < 40 && !through; ++n) {
        SCOPED_TRACE("read, allocation " + std::to_string(n));
        qshost::fail_allocation(n);
        const std::optional<std::string> got = read();
        through = got.has_value();
        if (through) {
            EXPECT_TRUE(*got == bytes);
        } else {
            EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
            EXPECT_EQ(message(), "Not Enough memory");
        }
    }
    EXPECT_TRUE(through);
    // In the round that came through, the count may not have been reached. It is switched off so
    // that it cannot hit a later allocation.
    qshost::fail_allocation(0);

    // The read's rule answers the type check of the write too.
    add_statement(kSavepoint, 0, std::nullopt, -1);
    add_statement(kUpdate, 1, std::nullopt, -1);
    through = false;
    for (int n = 1; n < 20 && !through; ++n) {
        SCOPED_TRACE("write, allocation " + std::to_string(n));
        qshost::fail_allocation(n);
        write(bytes);
        // A write has no result block to judge by, so success is read from the return code.
        // write() checks after each round that the piece buffer was returned.
        through = ctx_->return_code == 0;
        if (!through) {
            EXPECT_EQ(message(), "Not Enough memory");
            EXPECT_EQ(+ctx_->sql_code, -1);
        }
    }
    EXPECT_TRUE(through);
    qshost::fail_allocation(0);
}

// The host realloc moves the block every time: the result must not grow
// one piece at a time.
TEST_F(OraBlobTest, ResultGrowsByDoubling) {
    // 2097152 bytes, which is 67 pieces. Doubling from one piece passes that after seven steps, at
    // 4063232 bytes, so a limit of 12 leaves room for other allocations while still catching
    // growth by single pieces.
    add_query(kLong, {{sim::Value::of_text(pattern(2u << 20, true))}});
    ASSERT_TRUE(read().has_value());
    EXPECT_LE(qshost::pool_stats(blob_pool_).allocations, 12) << "instead of one per piece (67)";
}

TEST_F(OraBlobTest, WritesLongValuesOverTwoPiecesInPieces) {
    add_update(kLong);
    // Two full pieces and a rest: 70000 - 2 * 31744 = 6512.
    const std::string bytes = pattern(70000, true);
    write(bytes);
    EXPECT_EQ(+ctx_->return_code, 0) << message();
    EXPECT_EQ(+ctx_->sql_code, 0);
    EXPECT_EQ(+ctx_->result, 1u);
    EXPECT_TRUE(received() == bytes) << "the value reaches the server whole";
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{kSelect, kSavepoint, kUpdate}));
#if ORA_CLIENT_VERSION >= 73
    // The bind declares the largest possible length instead of the real one; the end of the value
    // is told by how the last piece is marked.
    EXPECT_EQ(call_details("obindps"), std::vector<std::string>{"operation=0 :1 type=8 scale=0 length=2147483647"});
    EXPECT_EQ(call_details("osetpi"),
              (std::vector<std::string>{"piece=1 length=31744", "piece=2 length=31744", "piece=3 length=6512"}));
    // The first call sends no data but asks for a piece, and each of the three pieces is followed
    // by another call. The type check adds nothing, as it is parsed and described without being
    // executed.
    EXPECT_EQ(count_calls("oexec"), 1 + 4) << "the savepoint, then one call per piece and the first";
    EXPECT_EQ(count_calls("obndrn"), 0);
#else
    // Without piecewise calls the value goes in one bind. Types 94 and 95 are Oracle's long
    // variable-length types, which carry their length in their first four bytes, so no size is
    // given.
    EXPECT_EQ(call_details("obndrn"), std::vector<std::string>{":1 type=94 size=-1"});
    EXPECT_EQ(count_calls("oexec"), 2);
#endif
}

// Which bind each column type and length gets.
TEST_F(OraBlobTest, BindsByTypeAndLength) {
    struct Case {
        const ColumnType* type;
        size_t length;
        const char* bind;  // the obndrn detail, or "pieces"
        const char* bind_72;
    };
    // Up to 65531 bytes any column type gets a plain bind with its size. From 65532 on, LONG and
    // LONG RAW go in pieces on 7.3 and as 94 or 95 on older clients. RAW, VARRAW and VARCHAR take
    // 94 or 95 on every client, text being 94 and bytes 95.
    const Case cases[] = {
        {&kLong, 65531, ":1 type=8 size=65531", ":1 type=8 size=65531"},
        {&kLong, 65532, "pieces", ":1 type=94 size=-1"},
        {&kLongRaw, 65531, ":1 type=24 size=65531", ":1 type=24 size=65531"},
        {&kLongRaw, 200 * 1024, "pieces", ":1 type=95 size=-1"},
        {&kRaw, 70000, ":1 type=95 size=-1", ":1 type=95 size=-1"},
        {&kVarraw, 70000, ":1 type=95 size=-1", ":1 type=95 size=-1"},
        {&kVarchar, 70000, ":1 type=94 size=-1", ":1 type=94 size=-1"},
        {&kRaw, 2000, ":1 type=23 size=2000", ":1 type=23 size=2000"},
        {&kVarchar, 100, ":1 type=1 size=100", ":1 type=1 size=100"},
        {&kVarraw, 100, ":1 type=23 size=100", ":1 type=23 size=100"},
        {&kLong, 0, ":1 type=8 size=0", ":1 type=8 size=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type->name) + " of " + std::to_string(c.length) + " bytes");
        add_update(*c.type);
        server_.clear_journal();
        const std::string bytes = pattern(c.length, c.type->text);
        write(bytes);
        EXPECT_EQ(+ctx_->return_code, 0) << message();
        EXPECT_EQ(+ctx_->sql_code, 0);
        EXPECT_TRUE(received() == bytes);
        const std::string expected = kPiecewise ? c.bind : c.bind_72;
        if (expected == "pieces") {
            EXPECT_EQ(count_calls("obndrn"), 0);
            EXPECT_EQ(count_calls("osetpi"), static_cast<int>(pieces_of(c.length)));
        } else {
            EXPECT_EQ(call_details("obndrn"), std::vector<std::string>{expected});
            EXPECT_EQ(count_calls("obindps"), 0);
        }
    }
}

TEST_F(OraBlobTest, UpdateNotOfExactlyOneRowIsUndone) {
    struct Case {
        int64_t rows;
        int32_t return_code;
        int32_t sql_code;
        const char* trace;
        const char* message;
    };
    // No row is not a failure: the return code stays 0, sql_code 100 tells the host that nothing
    // was found, and the text goes to the trace alone. Several rows are a failure, with a message
    // that also says the update was undone.
    const Case cases[] = {
        {0, 0, 100, "Row must be inserted before update blob can be performed!", ""},
        {3, STATUS_BLOB_FAILED, -1,
         "More than one row would be affected by blob update, a unique key must be specified!",
         "More than one row would be affected by blob update, a unique key must be specified! The update was undone."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        add_update(kRaw, c.rows);
        server_.clear_journal();
        // The trace keeps entries from before, so the test counts from here and expects exactly
        // one more.
        const size_t traced = qshost::trace().size();
        write("abc");
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_EQ(+ctx_->sql_code, c.sql_code);
        EXPECT_EQ(message(), c.message);
        // The result keeps the number of rows the update touched, even though it was undone.
        EXPECT_EQ(+ctx_->result, static_cast<uint32_t>(c.rows));
        EXPECT_EQ(+ctx_->command, CMD_WRITE_BLOB) << "the trace call keeps the command";
        EXPECT_EQ(server_.statements(), (std::vector<std::string>{kSelect, kSavepoint, kUpdate, kUndo}));
        ASSERT_EQ(qshost::trace().size(), traced + 1);
        EXPECT_EQ(qshost::trace().back().text, c.trace);
        EXPECT_EQ(qshost::trace().back().command, CMD_NOTIFY_SQL);
    }
}

TEST_F(OraBlobTest, WriteFailuresSetSqlCodeMinusOne) {
    struct Case {
        const char* what;
        const char* failing;  // the statement that fails at execution, or NULL for a piece
        sim::Error error;
        int32_t return_code;
    };
    // Most server errors keep their number, but a violated unique constraint, error 1, is turned
    // into the driver's own duplicate status.
    const Case cases[] = {
        {"type check", kSelect, {942, "ORA-00942: table or view does not exist"}, 942},
        {"savepoint", kSavepoint, {1031, "ORA-01031: insufficient privileges"}, 1031},
        {"update", kUpdate, {1, "ORA-00001: unique constraint violated"}, STATUS_ORA_DUPLICATE},
        {"second piece", nullptr, {3113, "ORA-03113: end-of-file on communication channel"}, 3113},
    };
    for (const Case& c : cases) {
        // The older clients have no piece calls that could fail, so the last case is left out for
        // them.
        if (!c.failing && !kPiecewise) continue;
        SCOPED_TRACE(c.what);
        sim::Rule check = sim::query_rule(kSelect, {doc(kLong)}, {});
        check.uses = 1;
        // This compares addresses, not texts, which works because the cases point at these same
        // arrays. The error is put on the parse, since the type check gets no further than that.
        if (c.failing == kSelect) check.reply.parse_error = c.error;
        server_.add_rule(check);
        auto failing = [&](const char* sql) { return c.failing == sql ? std::optional(c.error) : std::nullopt; };
        // Rules are added just up to the statement that fails. One that was not reached would stay
        // unused and could answer in the next case.
        if (c.failing != kSelect) add_statement(kSavepoint, 0, failing(kSavepoint));
        if (c.failing != kSelect && c.failing != kSavepoint) add_statement(kUpdate, 1, failing(kUpdate));
        oci::LongOptions options;
        if (!c.failing) {
            options.fail_at_piece = 2;
            options.failure = c.error;
        }
        oci::set_long_options(options);
        // Long enough to go in four pieces on 7.3, so that a second piece exists to fail.
        write(pattern(100000, true));
        EXPECT_EQ(+ctx_->return_code, c.return_code) << "the entry leaves 121's codes as the handler set them";
        EXPECT_EQ(+ctx_->sql_code, -1);
        EXPECT_EQ(message(), c.error.text);
    }
}

TEST_F(OraBlobTest, UpdateWithoutRowConditionIsRefused) {
    server_.clear_journal();
    write("abc", "from T");
    EXPECT_EQ(+ctx_->return_code, STATUS_BLOB_FAILED);
    EXPECT_EQ(+ctx_->sql_code, -1);
    EXPECT_EQ(message(), "WRITEBLOB needs a row condition beginning with WHERE; nothing was updated.");
    // The condition is checked before anything else: not even the type check is sent and no cursor
    // is opened. An update without a condition would change every row of the table.
    EXPECT_TRUE(server_.statements().empty());
    EXPECT_EQ(count_calls("oopen"), 0);
}

TEST(OraBlobCondition, FindsWhereAsAKeyword) {
    struct Case {
        const char* text;
        int at;  // -1: none
    };
    // The word must stand alone and have something after it, so "nowhere", "wherever" and a bare
    // "where" do not count. Quoted and bracketed text is skipped, and a doubled closing mark does
    // not end it: in "[a where]]b] where ID = 1" the name runs to the single bracket and the match
    // is at 13, while in "'it''s where ' x" the word lies inside the literal.
    const Case cases[] = {
        {"where ID = 1", 0},
        {"WHERE\tID = 1", 0},
        {"WHERE\r\nID = 1", 0},
        {"Where\nID = 1", 0},
        {"where(ID = 1)", 0},
        {"T  where ID = 1", 3},
        {"from T\r\nWHERE ID = 1", 8},
        {"nowhere ID = 1", -1},
        {"somewhere_else where ID = 1", 15},
        {"where", -1},
        {"wherever ID = 1", -1},
        {"from T", -1},
        {"", -1},
        {"'a where b' where ID = 1", 12},
        {"\"where \" where(ID = 1)", 9},
        {"'it''s where ' x", -1},
        {"[a where]]b] where ID = 1", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* found = drv_row_condition(c.text);
        // The function answers a pointer into the text it was given, so the difference is the
        // position.
        EXPECT_EQ(found ? static_cast<int>(found - c.text) : -1, c.at);
    }
    EXPECT_EQ(drv_row_condition(nullptr), nullptr);
}

// The condition is the host's own SQL: it reaches the server as given, its
// quotes untouched, from its WHERE on.
TEST_F(OraBlobTest, ConditionIsSentAsTheHostGaveIt) {
    // The leading "T " of the condition is dropped, as the statement names the table already. The
    // second "where" stands inside the literal and must not be taken for the start.
    const char* select = "select DOC from T WHERE\tNAME = 'O''Brien where'";
    const char* update = "update T set DOC = :1 WHERE\tNAME = 'O''Brien where'";
    server_.add_rule(sim::query_rule(select, {doc(kLong)}, {}));
    add_statement(kSavepoint);
    add_statement(update, 1);
    server_.clear_journal();
    write("abc", "T WHERE\tNAME = 'O''Brien where'");
    EXPECT_EQ(+ctx_->return_code, 0) << message();
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{select, kSavepoint, update}));
}

TEST_F(OraBlobTest, JournalShowsLongValuesByLength) {
    add_update(kLongRaw);
    write(pattern(200 * 1024, false));
    const std::vector<std::string> execs = call_details("oexec");
    ASSERT_FALSE(execs.empty());
    // The last execution is the update; the savepoint's comes before it. Shortening the value
    // keeps the journal readable, and the size check proves that the bytes are not listed as well.
    EXPECT_NE(execs.back().find("...(204800 bytes)"), std::string::npos) << execs.back();
    EXPECT_LT(execs.back().size(), 200u);

    add_update(kLong);
    write(pattern(70000, true));
    EXPECT_NE(call_details("oexec").back().find("...(70000 bytes)"), std::string::npos);
}

// The client's side of the piece protocols, driven directly.
TEST_F(OraBlobTest, ClientHandsOutAndTakesPiecesAsAsked) {
    // Looked up by name at run time, so that this also compiles and runs where the functions do
    // not exist. The skip comes after the loop, so the older clients are still checked for their
    // absence.
    for (const char* call : {"odefinps", "obindps", "ogetpi", "osetpi"})
        EXPECT_EQ(dlsym(RTLD_DEFAULT, call) != nullptr, kPiecewise) << call << ": only the 7.3 client has it";
    if (!kPiecewise) GTEST_SKIP();
#if ORA_CLIENT_VERSION >= 73
    const std::string bytes = pattern(25, true);
    add_query(kLong, {{sim::Value::of_text(bytes)}});
    alignas(4) uint8_t area_bytes[65] = {};
    // One byte past a four-byte boundary, so the area is certain to be misaligned.
    auto* cda = reinterpret_cast<OciArea*>(area_bytes + 1);  // areas sit at any alignment
    ASSERT_EQ(oopen(cda, static_cast<OciArea*>(ora_connection(ctx_)->lda), nullptr, -1, -1, nullptr, -1), 0);
    ASSERT_EQ(oparse(cda, kSelect, -1, 0, 1), 0);
    char context[] = "mine";
    uint32_t total = 0;
    ASSERT_EQ(odefinps(cda, 0, 1, context, 0x7FFFFFFF, 8, 0, nullptr, nullptr, -1, -1, &total, nullptr), 0);
    ASSERT_EQ(oexec(cda), 0);
    EXPECT_EQ(ofetch(cda), -ORA_ERR_NEED_FETCH_PIECE);
    EXPECT_EQ(+cda->return_code, ORA_ERR_NEED_FETCH_PIECE);
    std::string got;
    char buffer[10];
    // With a buffer of 10 the 25 bytes arrive as 10, 10 and 5. The client does not mark the final
    // piece as the last; the end shows in ofetch answering 0 instead of asking for more.
    for (uint8_t expected : {OCI_PIECE_FIRST, OCI_PIECE_NEXT, OCI_PIECE_NEXT}) {
        uint8_t piece = 0;
        void* back = nullptr;
        uint32_t iteration = 9, index = 9;
        ASSERT_EQ(ogetpi(cda, &piece, &back, &iteration, &index), 0);
        EXPECT_EQ(piece, expected);
        EXPECT_EQ(back, context);
        uint32_t length = sizeof buffer;
        // This only offers the buffer and its size. The following ofetch fills it and sets the
        // length to what arrived, so both must stay alive until then and the bytes may be appended
        // only afterwards.
        ASSERT_EQ(osetpi(cda, piece, buffer, &length), 0);
        const int16_t answer = ofetch(cda);
        got.append(buffer, length);
        EXPECT_EQ(answer, got.size() < bytes.size() ? -ORA_ERR_NEED_FETCH_PIECE : 0);
    }
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(total, 25u);
    EXPECT_EQ(+cda->rows_processed, 1);
    EXPECT_EQ(ofetch(cda), 2) << "no further row";

    // Insert: three pieces, the last marked; the server sees them joined.
    add_statement(kUpdate, 1);
    ASSERT_EQ(oparse(cda, kUpdate, -1, 0, 1), 0);
    ASSERT_EQ(obindps(cda, 0, ":1", 2, context, 0x7FFFFFFF, 8, 0, nullptr, nullptr, -1, -1), 0);
    const char* parts[] = {"abc", "defg", "h"};
    // The request for data comes back as a negative return value, while the cursor area holds the
    // same code as a positive number.
    EXPECT_EQ(oexec(cda), -ORA_ERR_NEED_INSERT_PIECE);
    for (size_t i = 0; i < 3; ++i) {
        uint8_t piece = 0;
        void* back = nullptr;
        uint32_t iteration = 0, index = 0;
        ASSERT_EQ(ogetpi(cda, &piece, &back, &iteration, &index), 0);
        EXPECT_EQ(piece, i == 0 ? OCI_PIECE_FIRST : OCI_PIECE_NEXT);
        uint32_t length = static_cast<uint32_t>(std::strlen(parts[i]));
        // On insert the caller alone knows where the value ends, so it has to mark the third piece
        // itself. Without the mark the client would go on asking. The cast is needed because the
        // same call also takes buffers to be filled.
        ASSERT_EQ(osetpi(cda, i == 2 ? OCI_PIECE_LAST : piece, const_cast<char*>(parts[i]), &length), 0);
        EXPECT_EQ(oexec(cda), i == 2 ? 0 : -ORA_ERR_NEED_INSERT_PIECE);
        EXPECT_EQ(+cda->return_code, i == 2 ? 0 : ORA_ERR_NEED_INSERT_PIECE);
    }
    EXPECT_EQ(+cda->rows_processed, 1);
    EXPECT_EQ(received(), "abcdefgh");
    EXPECT_EQ(oclose(cda), 0);
#endif
}

TEST_F(OraBlobTest, WithoutConnectionNothingRuns) {
    // TearDown sends the disconnect once more, so this test also runs that command without a
    // connection.
    send_to(ctx_, CMD_DISCONNECT);
    EXPECT_FALSE(read().has_value());
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_EQ(message(), "Not connected to the database.");
    write("abc");
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    // Even without a connection the write replaces the 12345 set beforehand, so the host sees a
    // failure in both codes.
    EXPECT_EQ(+ctx_->sql_code, -1);
}

}  // namespace
