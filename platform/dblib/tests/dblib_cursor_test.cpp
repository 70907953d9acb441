// Server cursors: fetches by type over the rows the server gave, with the
// bound values, lengths and row status they write; the silent column count;
// positioned operations as the server receives them; a cursor beside the
// batches of its connection.
#include <cstring>

#include "platform/dblib/tests/dblib_test_support.h"

namespace {

using sim::column;
using sim::Value;

// The simulated server picks its reply by this text, so the rule in SetUp and the opens have to
// use the same string; the positioned delete further down is matched on it too.
constexpr const char* kSelect = "select id, name from emp";

// Holds one three-row select and the variables a cursor is bound to. A fetch writes through the
// bound addresses long after dbcursorbind has returned, so they are members and not locals of
// open_cursor.
class CursorTest : public ConnectedTest {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        // The middle row has a NULL name, which lets a fetch show the difference between a length
        // of 0 and a buffer that was left alone.
        sim::Rule rule = sim::query_rule(kSelect, {column("id", sim::Kind::Int4), column("name", sim::Kind::Text, 10)},
                                         {{Value::of_int(10), Value::of_text("ann")},
                                          {Value::of_int(20), Value::null()},
                                          {Value::of_int(30), Value::of_text("cy")}});
        // Without this the rule would not answer dbcursoropen, which reaches the server as a
        // request of its own and not as a batch.
        rule.request = sim::Request::Cursor;
        // The column count test never opens this select, so the rule must be allowed to go unused.
        rule.optional = true;
        server_.add_rule(rule);
    }
    // Opens a keyset cursor of one row per fetch and binds both columns to the members. The checks
    // are EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    DBCURSOR open_cursor() {
        const DBCURSOR cursor = dbcursoropen(dbproc_, kSelect, DBCURSOR_KEYSET, DBCURSOR_OPTVAL, 1, &status_);
        EXPECT_NE(cursor, 0);
        EXPECT_EQ(dbcursorbind(cursor, 1, INTBIND, 0, &id_length_, &id_), SUCCEED);
        EXPECT_EQ(dbcursorbind(cursor, 2, NTBSTRINGBIND, sizeof name_, &name_length_, name_), SUCCEED);
        return cursor;
    }
    // Makes a rule for one kind of request and one text. The reply stays at its default, which the
    // tests rely on as a success; a caller that wants a refusal fills in reply.error afterwards.
    sim::Rule operation(sim::Request request, const std::string& text) {
        sim::Rule rule;
        rule.request = request;
        rule.match.text = text;
        return rule;
    }

    // Starts at -1 so that the 0 written by a successful open can be seen.
    DBINT status_ = -1;
    DBINT id_ = 0, id_length_ = -1, name_length_ = -1;
    // Ten characters, the declared length of the name column, and the NUL.
    char name_[11] = "";
};

TEST_F(CursorTest, EachFetchTypeMovesOverTheRowsAndWritesValuesLengthsAndStatus) {
    struct Step {
        int16_t type;
        DBINT row;
        DBINT status;
        DBINT id;           // the bound value after the fetch
        const char* name;   // the same; a NULL value leaves it as it was
        DBINT name_length;  // 0 for NULL
    };
    // The steps share one cursor, so each depends on where the last one left it; a new step in the
    // middle shifts those after it. With 0 before the first row and 4 after the last, the second
    // failing NEXT stays at 4, so PRIOR gives row 3. Later PRIOR goes from row 1 to 0, and
    // RELATIVE 2 from there gives row 2, whose NULL name leaves "ann" in the buffer.
    const Step steps[] = {
        {DBFETCH_FIRST, 0, DBCURSOR_FETCHED, 10, "ann", 3},
        {DBFETCH_NEXT, 0, DBCURSOR_FETCHED, 20, "ann", 0},
        {DBFETCH_NEXT, 0, DBCURSOR_FETCHED, 30, "cy", 2},
        {DBFETCH_NEXT, 0, DBCURSOR_ENDOFRESULTS, 30, "cy", 2},
        {DBFETCH_NEXT, 0, DBCURSOR_ENDOFRESULTS, 30, "cy", 2},
        {DBFETCH_PRIOR, 0, DBCURSOR_FETCHED, 30, "cy", 2},
        {DBFETCH_PRIOR, 0, DBCURSOR_FETCHED, 20, "cy", 0},
        {DBFETCH_RELATIVE, 0, DBCURSOR_FETCHED, 20, "cy", 0},
        {DBFETCH_ABSOLUTE, 1, DBCURSOR_FETCHED, 10, "ann", 3},
        {DBFETCH_PRIOR, 0, DBCURSOR_ENDOFRESULTS, 10, "ann", 3},
        {DBFETCH_RELATIVE, 2, DBCURSOR_FETCHED, 20, "ann", 0},
        {DBFETCH_LAST, 0, DBCURSOR_FETCHED, 30, "cy", 2},
        {DBFETCH_ABSOLUTE, 0, DBCURSOR_ENDOFRESULTS, 30, "cy", 2},
        {DBFETCH_RELATIVE, -1, DBCURSOR_ENDOFRESULTS, 30, "cy", 2},
        {DBFETCH_ABSOLUTE, 4, DBCURSOR_ENDOFRESULTS, 30, "cy", 2},
        {DBFETCH_RELATIVE, -2, DBCURSOR_FETCHED, 20, "cy", 0},
    };
    const DBCURSOR cursor = open_cursor();
    EXPECT_EQ(status_, 0);
    int step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(++step));
        // Both are reset so that a value left by the step before cannot pass for a new one. The id
        // and the name are not, since the steps check that old values survive.
        status_ = -1;
        name_length_ = -1;
        // Running off either end is still a SUCCEED; the row status is what tells the caller that
        // there was no row.
        ASSERT_EQ(dbcursorfetch(cursor, s.type, s.row), SUCCEED);
        EXPECT_EQ(status_, s.status);
        EXPECT_EQ(id_, s.id);
        EXPECT_STREQ(name_, s.name);
        if (s.status == DBCURSOR_FETCHED) {
            EXPECT_EQ(id_length_, 4);
            EXPECT_EQ(name_length_, s.name_length);
        } else {
            EXPECT_EQ(name_length_, -1) << "no row writes no length";
        }
    }
    dbcursorclose(cursor);
    EXPECT_TRUE(handled().empty());
}

TEST_F(CursorTest, ColumnInfoCountsTheColumnsAndFailsSilentlyPastTheLast) {
    sim::Rule rule = sim::query_rule("select * from gw", {column("AMOUNT", sim::Kind::Money)}, {});
    rule.request = sim::Request::Cursor;
    // The user type has more than 16 bits, so a result cut to a short would fail the comparison
    // below.
    rule.reply.results[0].columns[0].user_type = 0x03000902;
    rule.reply.results[0].columns.push_back(column("a_rather_long_name_of_forty_characters__", sim::Kind::Int2));
    server_.add_rule(rule);
    const DBCURSOR cursor = dbcursoropen(dbproc_, "select * from gw", DBCURSOR_FORWARD, DBCURSOR_READONLY, 1, &status_);
    ASSERT_NE(cursor, 0);

    int16_t counted = 0;
    // Counts by asking until the answer is FAIL: columns 1 and 2 succeed, 3 fails, and counted
    // stays at 2. The output pointers may all be null, so a caller can probe without buffers.
    while (dbcursorcolinfo(cursor, static_cast<int16_t>(counted + 1), nullptr, nullptr, nullptr, nullptr) == SUCCEED)
        ++counted;
    EXPECT_EQ(counted, 2);
    EXPECT_EQ(dbcursorcolinfo(cursor, 0, nullptr, nullptr, nullptr, nullptr), FAIL);
    EXPECT_TRUE(handled().empty()) << "the end marker raises nothing";

    char name[31];
    int16_t type = 0;
    DBINT length = 0, user_type = 0;
    ASSERT_EQ(dbcursorcolinfo(cursor, 1, name, &type, &length, &user_type), SUCCEED);
    EXPECT_STREQ(name, "AMOUNT");
    EXPECT_EQ(type, DBTYPE_MONEY);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(user_type, 0x03000902);
    ASSERT_EQ(dbcursorcolinfo(cursor, 2, name, &type, nullptr, nullptr), SUCCEED);
    EXPECT_STREQ(name, "a_rather_long_name_of_forty_ch") << "30 characters and the NUL";
    EXPECT_EQ(type, DBTYPE_INT2);
#ifdef DBLIB_MSDBLIB3
    DbapiColumnInfo info{};
    // The caller states the size of its record before the call.
    info.size = sizeof info;
    // The same routine serves connections and cursors; DBCOLINFO_CURSOR says that the handle is a
    // cursor.
    ASSERT_EQ(dbapi_column_info(cursor, DBCOLINFO_CURSOR, 1, &info), SUCCEED);
    EXPECT_STREQ(info.name, "AMOUNT");
    EXPECT_EQ(info.type, DBTYPE_MONEY);
#endif
    dbcursorclose(cursor);
}

TEST_F(CursorTest, PositionedOperationsReachTheServerWithTheirTextsAndOutcomes) {
    const std::string update = "update emp set name = 'bo' where current of c1";
    // The two update texts differ in their tail alone, so the differing outcomes show that each
    // was matched by its own rule.
    sim::Rule refused = operation(sim::Request::CursorUpdate, update + " and 1 = 1");
    // Severity 10 is low, yet the operation must answer FAIL: an error in the reply decides, not
    // its severity.
    refused.reply.error = sim::Error{16934, "Optimistic concurrency check failed.", 10, 1};
    // The delete is called without a text, and the server then receives the cursor's select, so
    // its rule is matched on that.
    for (const sim::Rule& rule : {operation(sim::Request::CursorUpdate, update), refused,
                                  operation(sim::Request::CursorDelete, kSelect)})
        server_.add_rule(rule);
    const DBCURSOR cursor = open_cursor();

    // Refused before it reaches the server: the journal below holds two updates, not three.
    EXPECT_EQ(dbcursor(cursor, DBCURSOR_UPDATE, 1, nullptr, update.c_str()), FAIL) << "no row fetched yet";
    EXPECT_EQ(forget_violations(), 1);
    // Drops the usage error, so that the comparison below sees the server's message alone.
    clear_handled();
    ASSERT_EQ(dbcursorfetch(cursor, DBFETCH_NEXT, 0), SUCCEED);
    EXPECT_EQ(dbcursor(cursor, DBCURSOR_UPDATE, 1, nullptr, update.c_str()), SUCCEED);
    EXPECT_EQ(dbcursor(cursor, DBCURSOR_UPDATE, 1, nullptr, (update + " and 1 = 1").c_str()), FAIL);
    EXPECT_EQ(handled(), std::vector<HandlerCall>{server_message(dbproc_, 16934, 10,
                                                                 "Optimistic concurrency check failed.", 1)});
    EXPECT_EQ(dbcursor(cursor, DBCURSOR_DELETE, 1, nullptr, nullptr), SUCCEED);
    dbcursorclose(cursor);

    std::vector<std::string> requests;
    // Picks the cursor requests by a range of the enumeration, which needs their kinds to stand
    // together between CursorOpen and CursorClose. The fetch above adds nothing to the list.
    for (const sim::JournalEntry& e : server_.journal())
        if (e.kind >= sim::JournalEntry::Kind::CursorOpen && e.kind <= sim::JournalEntry::Kind::CursorClose)
            requests.push_back(sim::format_entry(e).substr(sim::format_entry(e).find(' ') + 1));
    // The library's name differs between the two builds, so it is asked for and not written out.
    const std::string on = std::string(dblib::face()) + " s1 ";
    EXPECT_EQ(requests, (std::vector<std::string>{"cursor-open " + on + kSelect, "cursor-update " + on + update,
                                                  "cursor-update " + on + update + " and 1 = 1",
                                                  "cursor-delete " + on + kSelect, "cursor-close " + on + kSelect}));
}

TEST_F(CursorTest, TheConnectionRunsOtherBatchesWhileTheCursorIsOpen) {
    add_rule("select count(*) from emp", rows_reply({column("n", sim::Kind::Int4)}, {{Value::of_int(3)}}));
    const DBCURSOR cursor = open_cursor();
    ASSERT_EQ(dbcursorfetch(cursor, DBFETCH_NEXT, 0), SUCCEED);

    ASSERT_EQ(exec(dbproc_, "select count(*) from emp"), SUCCEED);
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);
    DBINT n = 0;
    ASSERT_EQ(dbbind(dbproc_, 1, INTBIND, 0, &n), SUCCEED);
    // Leaves the batch's result open, its end not yet read, so the fetch below falls in the middle
    // of it.
    EXPECT_EQ(dbnextrow(dbproc_), DB_ROW_READ);
    ASSERT_EQ(dbcursorfetch(cursor, DBFETCH_NEXT, 0), SUCCEED) << "between the batch's rows";
    EXPECT_EQ(id_, 20);
    EXPECT_EQ(dbnextrow(dbproc_), DB_NO_MORE_ROWS);
    EXPECT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);
    // Read after the cursor's fetch, so it also shows that the fetch left the batch's binding
    // alone.
    EXPECT_EQ(n, 3);

    // The batch has not moved the cursor: its three fetches give 10, 20 and 30.
    ASSERT_EQ(dbcursorfetch(cursor, DBFETCH_NEXT, 0), SUCCEED);
    EXPECT_EQ(id_, 30);
    EXPECT_EQ(status_, DBCURSOR_FETCHED);
    dbcursorclose(cursor);
}

TEST_F(CursorTest, FailedOpensUnknownHandlesAndTheCursorsOfAClosedConnection) {
    sim::Rule refused = operation(sim::Request::Cursor, "select * from nowhere");
    refused.reply.error = sim::Error{208, "Invalid object name 'nowhere'.", 16, 1};
    server_.add_rule(refused);
    EXPECT_EQ(dbcursoropen(dbproc_, "select * from nowhere", DBCURSOR_KEYSET, DBCURSOR_OPTVAL, 1, &status_), 0);
    EXPECT_EQ(handled(), std::vector<HandlerCall>{server_message(dbproc_, 208, 16, "Invalid object name 'nowhere'.", 1)});

    const DBCURSOR cursor = open_cursor();
    // The failed open before it used up no handle, or this would be 2.
    EXPECT_EQ(cursor, 1) << "numbered like the connections, from the base";
    struct Misuse {
        const char* what;
        RETCODE answer;
    };
    // The calls are made while the array is filled, in the order written. The two opens answer a
    // handle, so their 0 is turned into FAIL to fit the column.
    const Misuse misuse[] = {
        {"a fetch type of 7", dbcursorfetch(cursor, 7, 0)},
        {"a column past the last", dbcursorbind(cursor, 3, INTBIND, 0, nullptr, &id_)},
        {"an unknown cursor", dbcursorfetch(99, DBFETCH_NEXT, 0)},
        {"more than one row per fetch",
         dbcursoropen(dbproc_, kSelect, DBCURSOR_KEYSET, DBCURSOR_OPTVAL, 2, &status_) == 0 ? FAIL : SUCCEED},
        {"an unknown scroll option",
         dbcursoropen(dbproc_, kSelect, 5, DBCURSOR_OPTVAL, 1, &status_) == 0 ? FAIL : SUCCEED},
    };
    for (const Misuse& m : misuse) EXPECT_EQ(m.answer, FAIL) << m.what;
    EXPECT_EQ(forget_violations(), 5);

    // Opened before the old connection closes, and put in dbproc_ so that the fixture goes on with
    // a live connection.
    const DBPROC other = open();
    dbclose(dbproc_);
    dbproc_ = other;
    EXPECT_EQ(dbcursorfetch(cursor, DBFETCH_NEXT, 0), FAIL) << "gone with its connection";
    EXPECT_EQ(forget_violations(), 1);
}

// With the server gone the library answers instead of crashing, and a
// closed cursor is gone all the same.
TEST_F(CursorTest, WithoutAServerTheCursorRoutinesStillAnswer) {
    const DBCURSOR cursor = open_cursor();
    ASSERT_EQ(dbcursorfetch(cursor, DBFETCH_FIRST, 0), SUCCEED);
    clear_handled();
    sim::install(nullptr);
    EXPECT_EQ(dbcursor(cursor, DBCURSOR_DELETE, 1, nullptr, nullptr), FAIL);
    EXPECT_EQ(dbcursoropen(dbproc_, kSelect, DBCURSOR_KEYSET, DBCURSOR_OPTVAL, 1, &status_), 0);
    EXPECT_EQ(handled().size(), 2u) << "each failure with its error";
    dbcursorclose(cursor);
    // Put back before the last fetch, so that its failure comes from the closed cursor and not
    // from the absent server.
    sim::install(&server_);
    EXPECT_EQ(dbcursorfetch(cursor, DBFETCH_NEXT, 0), FAIL) << "closed";
    EXPECT_EQ(forget_violations(), 1);
}

TEST_F(CursorTest, HandlesFromAHighBase) {
    dblib::Fidelity high;
    // One above the largest signed 16-bit value, 32767, so a handle passed through a short would
    // come back negative.
    high.handle_base = 0x8000;
    dblib::set_fidelity(high);
    // Other options than open_cursor uses, yet the same rule answers, since it is found by request
    // and text.
    const DBCURSOR cursor = dbcursoropen(dbproc_, kSelect, DBCURSOR_DYNAMIC, DBCURSOR_LOCK, 1, &status_);
    EXPECT_EQ(cursor, 0x8000);
    dbcursorclose(cursor);
    EXPECT_EQ(dbcursorfetch(cursor, DBFETCH_FIRST, 0), FAIL) << "closed";
    EXPECT_EQ(forget_violations(), 1);
}

}  // namespace
