// The procedure calls of the OCI stand-in as the driver relies on them:
// odessp's arrays, obndra single values and arrays, and what an executed
// block writes back through its binds, cursor variables included.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/oci/oci.h"
#include "platform/sim/sim.h"

namespace {

using sim::column;
using sim::Value;
using Mode = sim::ProcedureArgument::Mode;

// Runs the calls of a driver against a scripted server held in the fixture. SetUp installs that
// server, logs on and opens one cursor, so each test starts with a live session. A test scripts a
// reply for a block or registers a procedure, then parses, binds and executes or describes, and
// checks its own buffers and the server's journal. The order matters: the reply must be there
// before the block is parsed, and the bound variables must live until the block has run.
class OciProcedureTest : public ::testing::Test {
protected:
    // The areas are zeroed before the first call sees them. A failed assertion here keeps the test
    // body from running, but TearDown still runs.
    void SetUp() override {
        server_.add_login({"scott", "tiger", "@ORCL", std::nullopt});
        sim::install(&server_);
        std::memset(lda_, 0, sizeof lda_);
        std::memset(cda_, 0, sizeof cda_);
        // No call opens this area directly; it stays zeroed until an executed block opens it as a
        // cursor variable.
        std::memset(cursor_variable_, 0, sizeof cursor_variable_);
        ASSERT_EQ(orlon(lda(), hda_, "scott/tiger@ORCL", -1, nullptr, -1, 0), 0);
        ASSERT_EQ(oopen(cda(), lda(), nullptr, -1, -1, nullptr, -1), 0);
    }
    // The session ends while its server is still installed. The pointer is then withdrawn before
    // server_ is destroyed.
    void TearDown() override {
        ologof(lda());
        sim::install(nullptr);
    }
    // The areas are plain bytes in the fixture, as a driver would hold them, and are viewed as
    // OciArea only for the calls.
    OciArea* lda() { return reinterpret_cast<OciArea*>(lda_); }
    OciArea* cda() { return reinterpret_cast<OciArea*>(cda_); }
    OciArea* cursor_variable() { return reinterpret_cast<OciArea*>(cursor_variable_); }
    // Scripts the reply to one block. The text must be the one the test later gives to oparse.
    void block(const std::string& text, sim::Reply reply) {
        sim::Rule rule;
        rule.match.text = text;
        rule.reply = std::move(reply);
        server_.add_rule(rule);
    }
    // Details of the journaled calls of one name, in journal order. Statement and violation
    // entries are passed over.
    std::vector<std::string> details(const std::string& call) const {
        std::vector<std::string> out;
        for (const auto& e : server_.journal())
            if (e.kind == sim::JournalEntry::Kind::Call && e.name == call) out.push_back(e.detail);
        return out;
    }
    // Each comparison adds 0 or 1, so the sum is the number of violation entries since the journal
    // began.
    int violations() const {
        int n = 0;
        for (const auto& e : server_.journal()) n += e.kind == sim::JournalEntry::Kind::Violation;
        return n;
    }

    // The odessp arrays of a driver.
    struct Description {
        // Each array has four entries, so a capacity given to describe must not exceed 4.
        uint16_t overloads[4], positions[4], levels[4];
        // Thirty bytes for each name with no place for a terminator; a name is read together with
        // its entry in name_lengths.
        char names[4][30];
        uint16_t name_lengths[4], types[4];
        uint8_t has_default[4], modes[4];
        uint32_t sizes[4];
        int16_t precisions[4], scales[4];
        uint8_t radixes[4];
        uint32_t spares[4];
        uint32_t count;
    };
    // Clears the earlier answers first, so a second call in a test cannot pass on old values.
    int16_t describe(const char* name, Description* d, uint32_t capacity) {
        std::memset(d, 0, sizeof *d);
        // The count goes both ways: it carries the capacity in and the number of described entries
        // out.
        d->count = capacity;
        return odessp(lda(), name, static_cast<int32_t>(std::strlen(name)), nullptr, 0, nullptr, 0, d->overloads,
                      d->positions, d->levels, d->names, d->name_lengths, d->types, d->has_default, d->modes, d->sizes,
                      d->precisions, d->scales, d->radixes, d->spares, &d->count);
    }

    sim::Server server_;
    alignas(4) unsigned char lda_[64];
    alignas(4) unsigned char cda_[64];
    alignas(4) unsigned char cursor_variable_[64];
    uint8_t hda_[OCI_HDA_SIZE];
};

TEST_F(OciProcedureTest, DescribesAProcedureIntoTheDriversArrays) {
    // An argument with neither a name nor a position set. It is expected below as position 0,
    // ahead of the named ones.
    sim::ProcedureArgument result;
    result.type = 12;
    result.mode = Mode::Out;
    sim::ProcedureArgument id;
    id.name = "EMPLOYEE_ID";
    id.position = 1;
    id.type = 2;
    id.size = 22;
    id.precision = 10;
    id.has_default = true;
    sim::ProcedureArgument rows;
    // Five characters more than a name entry holds, to show the cut.
    rows.name = std::string(35, 'R');
    rows.position = 2;
    rows.type = 102;
    rows.mode = Mode::InOut;
    // Registered in mixed case and asked for in upper case below.
    server_.add_procedure({"Scott.Hire", {result, id, rows}, std::nullopt});

    Description d;
    ASSERT_EQ(describe("  SCOTT.HIRE", &d, 4), 0) << "names match without regard to case or leading blanks";
    ASSERT_EQ(d.count, 3u);
    EXPECT_EQ(d.positions[0], 0);
    EXPECT_EQ(d.types[0], 12);
    // Modes come back as numbers: Out is 1 and InOut is 2.
    EXPECT_EQ(d.modes[0], 1);
    EXPECT_EQ(std::string(d.names[1], d.name_lengths[1]), "EMPLOYEE_ID");
    // EMPLOYEE_ID has 11 characters, so index 11 is the first byte of padding.
    EXPECT_EQ(d.names[1][11], ' ') << "blank-padded, not terminated";
    EXPECT_EQ(d.sizes[1], 22u);
    EXPECT_EQ(d.precisions[1], 10);
    EXPECT_EQ(d.has_default[1], 1);
    EXPECT_EQ(d.name_lengths[2], 30) << "a name is cut to its 30 bytes";
    EXPECT_EQ(d.modes[2], 2);

    // Three arguments against room for two: the call still answers 0, so the count alone does not
    // tell that an entry was left out.
    ASSERT_EQ(describe("SCOTT.HIRE", &d, 2), 0);
    EXPECT_EQ(d.count, 2u) << "no more entries than the capacity";

    EXPECT_EQ(describe("NOWHERE", &d, 4), -4043);
    EXPECT_EQ(lda()->return_code, 4043);
    char text[100];
    // The message contains the name that was asked for, not just the general text of the error.
    oerhms(lda(), 4043, text, sizeof text);
    EXPECT_STREQ(text, "ORA-04043: object NOWHERE does not exist");
    // A procedure can be scripted to fail when described; it is found by its lower-case name first
    // and then answers its own error.
    server_.add_procedure({"LOCKED", {}, sim::Error{1031, "ORA-01031: insufficient privileges"}});
    EXPECT_EQ(describe("locked", &d, 4), -1031);
}

TEST_F(OciProcedureTest, OutputValuesAreWrittenIntoTheBoundBuffersAtExecution) {
    sim::Reply reply;
    // Output names differ in case from the binds on purpose: the reply has :n and :C, the binds
    // use :N and :c.
    reply.outputs = {{":n", Value::of_decimal("-12.5")}, {":C", Value::of_text("ab")},
                     {":d", Value::of_date({1999, 12, 31, 23, 59, 58})}, {":x", Value::null()}};
    block("BEGIN p(:n, :c, :d, :x); END;", reply);
    ASSERT_EQ(oparse(cda(), "BEGIN p(:n, :c, :d, :x); END;", -1, 1, 1), 0);
    char number[44] = {}, fixed[5] = {}, nothing[10] = "kept";
    unsigned char date[7] = {};
    // Each indicator starts at the opposite of its expected value, so a call that leaves it alone
    // is noticed.
    int16_t indicators[4] = {-1, -1, -1, 0};
    uint16_t lengths[4] = {}, codes[4] = {};
    // The name length is given as 2 here; other tests pass -1 for a terminated name.
    ASSERT_EQ(obndra(cda(), ":N", 2, number, sizeof number, OCI_TYPE_STRING, -1, &indicators[0], &lengths[0], &codes[0],
                     0, nullptr, nullptr, -1, -1), 0);
    ASSERT_EQ(obndra(cda(), ":c", 2, fixed, sizeof fixed, OCI_TYPE_CHAR, -1, &indicators[1], &lengths[1], &codes[1], 0,
                     nullptr, nullptr, -1, -1), 0);
    ASSERT_EQ(obndra(cda(), ":d", 2, date, 7, OCI_TYPE_DATE, -1, &indicators[2], &lengths[2], nullptr, 0, nullptr,
                     nullptr, -1, -1), 0);
    ASSERT_EQ(obndra(cda(), ":x", 2, nothing, sizeof nothing, OCI_TYPE_STRING, -1, &indicators[3], &lengths[3],
                     &codes[3], 0, nullptr, nullptr, -1, -1), 0);
    EXPECT_STREQ(number, "") << "nothing is written at bind time";
    ASSERT_EQ(oexec(cda()), 0);
    EXPECT_STREQ(number, "-12.5");
    EXPECT_EQ(indicators[0], 0);
    // Five characters; the terminator is not counted.
    EXPECT_EQ(lengths[0], 5);
    EXPECT_EQ(std::string(fixed, 5), "ab   ") << "CHAR is blank-padded";
    // For CHAR the blanks count: "ab" fills all five bytes and reports 5.
    EXPECT_EQ(lengths[1], 5);
    // 1999 splits into 19 + 100 and 99 + 100; hour, minute and second are each stored one higher.
    const unsigned char expected[7] = {119, 199, 12, 31, 24, 60, 59};
    EXPECT_EQ(std::memcmp(date, expected, 7), 0);
    EXPECT_EQ(indicators[3], -1);
    EXPECT_EQ(codes[3], 1405);
    EXPECT_STREQ(nothing, "kept") << "a NULL writes nothing into the buffer";
}

TEST_F(OciProcedureTest, ArraysSendTheirCountAndReceiveTheReturnedOne) {
    sim::Reply reply;
    reply.output_arrays[":lines"] = {Value::of_text("select a"), Value::of_text(" from t"), Value::null()};
    block("BEGIN q(:in, :lines); END;", reply);
    ASSERT_EQ(oparse(cda(), "BEGIN q(:in, :lines); END;", -1, 1, 1), 0);
    int32_t in[3] = {4, 5, 6};
    int16_t in_indicators[3] = {0, -1, 0};
    // The number of elements sent, kept apart from the array's capacity, which is passed as its
    // own argument.
    uint32_t in_count = 3;
    char lines[4][10] = {};
    int16_t indicators[4] = {};
    uint16_t lengths[4] = {10, 10, 10, 10}, codes[4] = {};
    // Zero elements go in, although the array has room for four. The journal therefore shows
    // :lines=[] below, and the block raises the count to 3.
    uint32_t count = 0;
    ASSERT_EQ(obndra(cda(), ":in", -1, in, 4, OCI_TYPE_INTEGER, -1, in_indicators, nullptr, nullptr, 3, &in_count,
                     nullptr, -1, -1), 0);
    ASSERT_EQ(obndra(cda(), ":lines", -1, lines, 10, OCI_TYPE_VARCHAR2, -1, indicators, lengths, codes, 4, &count,
                     nullptr, -1, -1), 0);
    ASSERT_EQ(oexec(cda()), 0);
    // The middle element is NULL through its indicator alone; the 5 in the array is not read as a
    // value.
    EXPECT_EQ(details("oexec"), std::vector<std::string>{":in=[4,NULL,6] :lines=[]"});
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::string(lines[0], lengths[0]), "select a");
    // "select a" takes 8 of the 10 bytes, so index 8 is the first one not written.
    EXPECT_EQ(lines[0][8], '\0') << "VARCHAR2 is not padded or terminated: the zeroed rest stays";
    EXPECT_EQ(std::string(lines[1], lengths[1]), " from t");
    EXPECT_EQ(codes[2], 1405);
    EXPECT_EQ(in_count, 3u) << "an input array keeps its count";
}

TEST_F(OciProcedureTest, ACursorVariableTheBlockOpensIsAnExecutedCursor) {
    sim::Reply reply;
    // Only :rs gets a result. The block is also given :none, which the reply does not mention and
    // so leaves unopened.
    reply.cursors[":rs"].columns = {column("ENAME", sim::Kind::Text, 10)};
    reply.cursors[":rs"].rows = {{Value::of_text("KING")}, {Value::of_text("FORD")}};
    block("BEGIN r(:rs, :none); END;", reply);
    ASSERT_EQ(oparse(cda(), "BEGIN r(:rs, :none); END;", -1, 1, 1), 0);
    unsigned char unopened[64] = {};
    // Starts as NULL and must be 0 once the block has opened the cursor.
    int16_t indicator = -1;
    ASSERT_EQ(obndrv(cda(), ":rs", -1, cursor_variable_, 64, OCI_TYPE_CURSOR, -1, &indicator, nullptr, -1, -1), 0);
    ASSERT_EQ(obndra(cda(), ":none", -1, unopened, 64, OCI_TYPE_CURSOR, -1, nullptr, nullptr, nullptr, 0, nullptr,
                     nullptr, -1, -1), 0);
    ASSERT_EQ(oexec(cda()), 0);
    EXPECT_EQ(indicator, 0);
    int32_t size = 0, name_length = 10;
    int16_t type = 0;
    char name[10];
    // Described without an oparse or oexec on this area: the block's execution did both.
    ASSERT_EQ(odescr(cursor_variable(), 1, &size, &type, name, &name_length, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(type, 1);
    char names[2][11] = {};
    // Ten characters of ENAME and a terminator make the 11 bytes of an element.
    ASSERT_EQ(odefin(cursor_variable(), 1, names, 11, OCI_TYPE_STRING, -1, nullptr, nullptr, -1, -1, nullptr, nullptr), 0);
    // Five rows are asked for but names has two elements. This holds only because the reply has
    // two rows; a third would need a larger array.
    EXPECT_EQ(ofen(cursor_variable(), 5), -1403) << "no oexec: the rows are there";
    EXPECT_EQ(cursor_variable()->rows_processed, 2);
    EXPECT_STREQ(names[1], "FORD");
    EXPECT_EQ(ocan(cursor_variable()), 0);
    EXPECT_EQ(oclose(cursor_variable()), 0);
    // Checked before the next call, which adds the one violation expected at the end.
    EXPECT_EQ(violations(), 0);
    EXPECT_EQ(oclose(reinterpret_cast<OciArea*>(unopened)), -1001) << "a cursor variable the block left unopened";
    EXPECT_EQ(violations(), 1);
}

TEST_F(OciProcedureTest, BindsToUnknownPlaceholdersOrOutputsOfTheWrongShapeFail) {
    // The lambda is called on the spot, to fill the reply inside the argument list.
    block("BEGIN s(:f); END;", [] {
        sim::Reply r;
        r.outputs[":f"] = Value::of_text("not a number");
        return r;
    }());
    ASSERT_EQ(oparse(cda(), "BEGIN s(:f); END;", -1, 1, 1), 0);
    int32_t f = 0;
    // The name is checked when binding, not at execution. The cursor stays usable, as the next
    // bind shows.
    EXPECT_EQ(obndra(cda(), ":g", -1, &f, 4, OCI_TYPE_INTEGER, -1, nullptr, nullptr, nullptr, 0, nullptr, nullptr, -1, -1),
              -1036);
    ASSERT_EQ(obndra(cda(), ":f", -1, &f, 4, OCI_TYPE_INTEGER, -1, nullptr, nullptr, nullptr, 0, nullptr, nullptr, -1, -1),
              0);
    // The text cannot become a 4-byte integer, so the execution itself fails and not a later read
    // of the variable.
    EXPECT_EQ(oexec(cda()), -6502);
    EXPECT_EQ(violations(), 1);
}

}  // namespace
