// Text and image values: a column with no text pointer, then a NULL value
// with one; writes below and from 63000 bytes as the callers make them;
// dbreadtext over rows; the READTEXT slices and their 7124 past the end.
#include <algorithm>
#include <cstring>

#include "platform/dblib/tests/dblib_test_support.h"

namespace {

using sim::column;
using sim::Value;

// Checks how text values are located, written and read back. The fixture's locate() selects a row
// whose cell refers to a value stored on the server; the row's text pointer and timestamp then go
// into dbwritetext, followed by dbmoretext for large values. The tests compare the stored value,
// the journal and the recorded handler calls with what they expect. Reading is covered both by
// dbreadtext and by READTEXT statements. Pointer and timestamp belong to the current row, so the
// tests copy them before dbcancel.
constexpr const char* kLocate = "select body from notes where id = 1";
// The key of the stored value. Rules refer to it and do not hold the text, so the same select
// shows whatever the latest write left there.
constexpr const char* kStored = "notes.body:1";

// The letters follow the position, so a lost, repeated or misplaced piece shows up in a
// comparison. The second piece of 32000 bytes, for example, starts with 'u' and not 'a', as 32000
// % 26 is 20.
std::string text_of(size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

class TextTest : public ConnectedTest {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        sim::Rule located =
            sim::query_rule(kLocate, {column("body", sim::Kind::PagedText)}, {{Value::of_stored(kStored)}});
        // The tests that only read never send this select, and TearDown would otherwise report the
        // rule as unused.
        located.optional = true;
        server_.add_rule(located);
    }
    // The locating select, its first row read.
    void locate() {
        // A failing ASSERT leaves only locate(), not the test that called it, so later failures
        // may just be the result of this one. On success the row stays current, which dbtxptr and
        // dbtxtimestamp depend on.
        ASSERT_EQ(exec(dbproc_, kLocate), SUCCEED);
        ASSERT_EQ(dbresults(dbproc_), SUCCEED);
        ASSERT_EQ(dbnextrow(dbproc_), DB_ROW_READ);
    }
    // A write of `value` as the callers make one: whole below 63000 bytes,
    // else announced and sent in pieces of 32000 bytes and a rest.
    static bool write(DBPROC on, const std::string& value, const std::string& pointer, const std::string& timestamp) {
        const auto* p = reinterpret_cast<const uint8_t*>(pointer.data());
        const auto* t = reinterpret_cast<const uint8_t*>(timestamp.data());
        const DBINT size = static_cast<DBINT>(value.size());
        if (size < 63000) return dbwritetext(on, "notes.body", p, 16, t, 1, size, value.data()) == SUCCEED;
        // Null data makes this an announcement of the full size. It must be confirmed with dbsqlok
        // and dbresults before the first piece is sent.
        if (dbwritetext(on, "notes.body", p, 16, t, 1, size, nullptr) != SUCCEED) return false;
        if (dbsqlok(on) != SUCCEED || dbresults(on) != SUCCEED) return false;
        // For 70000 bytes the pieces are 32000, 32000 and 6000. For 64000 the loop stops after
        // two, so no empty piece is sent.
        for (size_t at = 0; at < value.size(); at += 32000) {
            const size_t piece = std::min<size_t>(32000, value.size() - at);
            if (dbmoretext(on, static_cast<DBINT>(piece), value.data() + at) != SUCCEED) return false;
        }
        // The finished write answers a result of its own; reading it here leaves the connection
        // free for the next command.
        return dbsqlok(on) == SUCCEED && dbresults(on) == SUCCEED;
    }
    // The current row's text pointer and timestamp, copied.
    std::string pointer() const { return std::string(reinterpret_cast<const char*>(dbtxptr(dbproc_, 1)), 16); }
    // Like pointer(), this needs a current row whose value has a text pointer: without one the
    // library gives null, from which no string can be built. The lengths are explicit because the
    // bytes are binary and may include zeros.
    std::string timestamp() const {
        return std::string(reinterpret_cast<const char*>(dbtxtimestamp(dbproc_, 1)), 8);
    }
    std::vector<std::string> entries_of(sim::JournalEntry::Kind kind) const {
        std::vector<std::string> details;
        for (const sim::JournalEntry& e : server_.journal())
            if (e.kind == kind) details.push_back(e.detail);
        return details;
    }
};

TEST_F(TextTest, NoPointerFirstThenANullValueWithOneThenItsWrite) {
    sim::Rule set_null;
    set_null.match.text = "update notes set body = null where id = 1";
    // Answering this update also stores NULL under kStored, which is what gives the value its text
    // pointer. Until then nothing is stored there.
    set_null.reply.stores = {{kStored, Value::null()}};
    server_.add_rule(set_null);

    locate();
    EXPECT_EQ(dbdatlen(dbproc_, 1), 0);
    EXPECT_EQ(dbtxptr(dbproc_, 1), nullptr) << "never set: no text pointer";
    EXPECT_EQ(dbtxtimestamp(dbproc_, 1), nullptr);
    // Ends the first select, whose row is still current, before the next command goes out on the
    // same connection.
    ASSERT_EQ(dbcancel(dbproc_), SUCCEED);
    ASSERT_EQ(exec(dbproc_, "update notes set body = null where id = 1"), SUCCEED);
    while (dbresults(dbproc_) == SUCCEED) dbcanquery(dbproc_);

    locate();
    EXPECT_EQ(dbdatlen(dbproc_, 1), 0) << "still NULL";
    ASSERT_NE(dbtxptr(dbproc_, 1), nullptr) << "but with a pointer now";
    ASSERT_NE(dbtxtimestamp(dbproc_, 1), nullptr);
    EXPECT_EQ(pointer(), server_.long_value(kStored)->pointer);
    EXPECT_EQ(timestamp(), server_.long_value(kStored)->timestamp);

    // The callers write on a second connection, the row still current on the first.
    const DBPROC writer = open();
    // The pointer and timestamp come from the row on dbproc_ while the write goes out on writer.
    EXPECT_TRUE(write(writer, "hello", pointer(), timestamp()));
    EXPECT_EQ(server_.long_value(kStored)->value.text, "hello");
    EXPECT_TRUE(handled().empty());
    // The row was not read again, so timestamp() still gives the old value, while the first write
    // changed the one on the server. The stale write is refused and "hello" stays.
    EXPECT_FALSE(write(writer, "again", pointer(), timestamp())) << "the timestamp read before the first write";
    EXPECT_EQ(server_.long_value(kStored)->value.text, "hello");
    ASSERT_EQ(handled().size(), 1u);
    EXPECT_EQ(handled()[0].text, "the text timestamp does not match: the value changed");
    // The error is reported on the connection that wrote, not on the one that holds the row. It is
    // a server error and no violation, so there is nothing to forget.
    EXPECT_EQ(handled()[0].dbproc, writer);
    dbclose(writer);
}

TEST_F(TextTest, WritesBelowAndFrom63000BytesReplaceTheValueAsOneWrite) {
    struct Case {
        size_t size;
        const char* journaled;  // the server's entry for the write
        std::vector<std::string> calls;
    };
    const std::vector<std::string> whole = {"dbwritetext"};
    // The sizes sit around the two limits: 62999 is the largest value written whole, 63000 the
    // smallest sent in pieces, 64000 splits evenly and 70000 leaves a rest.
    const Case cases[] = {
        {62999, "notes.body 62999 bytes logged", whole},
        {63000, "notes.body 63000 bytes in 32000+31000 logged",
         {"dbwritetext", "dbsqlok", "dbresults", "dbmoretext", "dbmoretext", "dbsqlok", "dbresults"}},
        {64000, "notes.body 64000 bytes in 32000+32000 logged",
         {"dbwritetext", "dbsqlok", "dbresults", "dbmoretext", "dbmoretext", "dbsqlok", "dbresults"}},
        {70000, "notes.body 70000 bytes in 32000+32000+6000 logged",
         {"dbwritetext", "dbsqlok", "dbresults", "dbmoretext", "dbmoretext", "dbmoretext", "dbsqlok", "dbresults"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Puts a known value back in each round, so that the comparison below cannot pass on the
        // text of the round before.
        server_.add_long_value(kStored, Value::of_text("old"));
        locate();
        const std::string read_pointer = pointer(), read_at = timestamp();
        ASSERT_EQ(dbcancel(dbproc_), SUCCEED);
        // Drops the entries of the locating select, so that the journal holds only what write()
        // causes.
        server_.clear_journal();

        const std::string value = text_of(c.size);
        EXPECT_TRUE(write(dbproc_, value, read_pointer, read_at));
        EXPECT_EQ(server_.long_value(kStored)->value.text, value);
        EXPECT_NE(server_.long_value(kStored)->timestamp, read_at);
        // Even a write in several pieces is journaled as one entry, with the piece sizes joined by
        // plus signs.
        EXPECT_EQ(entries_of(sim::JournalEntry::Kind::LongWrite), std::vector<std::string>{c.journaled});
        std::vector<std::string> calls;
        for (const sim::JournalEntry& e : server_.journal())
            if (e.kind == sim::JournalEntry::Kind::Call) calls.push_back(e.name);
        EXPECT_EQ(calls, c.calls);
        // This holds for the whole write too: dbwritetext with data completes by itself, with no
        // dbsqlok or dbresults after it.
        EXPECT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS) << "nothing left pending";
    }
    EXPECT_TRUE(handled().empty());
}

// With the server gone a write fails with its error instead of crashing:
// a whole write at once, a write in pieces at the piece that completes it.
TEST_F(TextTest, WithoutAServerAWriteFails) {
    server_.add_long_value(kStored, Value::of_text("old"));
    locate();
    const auto* p = reinterpret_cast<const uint8_t*>(dbtxptr(dbproc_, 1));
    const auto* t = reinterpret_cast<const uint8_t*>(dbtxtimestamp(dbproc_, 1));
    // Copied while the row is current; p and t point into the library's own data and are not used
    // after dbcancel.
    const std::string read_pointer(reinterpret_cast<const char*>(p), 16), read_at(reinterpret_cast<const char*>(t), 8);
    ASSERT_EQ(dbcancel(dbproc_), SUCCEED);
    // From here on this local hides the fixture's pointer() method.
    const auto* pointer = reinterpret_cast<const uint8_t*>(read_pointer.data());
    const auto* stamp = reinterpret_cast<const uint8_t*>(read_at.data());
    clear_handled();

    // Only the server is taken away; the connection stays open and works again once the server is
    // installed back.
    sim::install(nullptr);
    EXPECT_EQ(dbwritetext(dbproc_, "notes.body", pointer, 16, stamp, 1, 3, "new"), FAIL);
    EXPECT_EQ(handled().size(), 1u);
    sim::install(&server_);

    // Four bytes are announced, so "ne" leaves the write incomplete and is accepted, and "wx"
    // completes it. By then the server is gone, so that second piece fails.
    ASSERT_EQ(dbwritetext(dbproc_, "notes.body", pointer, 16, stamp, 1, 4, nullptr), SUCCEED);
    ASSERT_EQ(dbsqlok(dbproc_), SUCCEED);
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);
    ASSERT_EQ(dbmoretext(dbproc_, 2, "ne"), SUCCEED);
    sim::install(nullptr);
    EXPECT_EQ(dbmoretext(dbproc_, 2, "wx"), FAIL);
    // Nothing was cleared in between: one error from the whole write and one from the last piece.
    EXPECT_EQ(handled().size(), 2u);
    sim::install(&server_);
    // The piece already accepted must leave no trace in the stored value.
    EXPECT_EQ(server_.long_value(kStored)->value.text, "old");
}

TEST_F(TextTest, PiecesMustFollowAnAnnouncementAndStayWithinItsSize) {
    server_.add_long_value(kStored, Value::of_text("old"));
    locate();
    const std::string read_pointer = pointer(), read_at = timestamp();
    const auto* p = reinterpret_cast<const uint8_t*>(read_pointer.data());
    const auto* t = reinterpret_cast<const uint8_t*>(read_at.data());
    ASSERT_EQ(dbcancel(dbproc_), SUCCEED);
    const std::string piece(40000, 'x');
    EXPECT_EQ(dbmoretext(dbproc_, 10, piece.data()), FAIL) << "no announcement";
    ASSERT_EQ(dbwritetext(dbproc_, "notes.body", p, 16, t, 0, 70000, nullptr), SUCCEED);
    ASSERT_EQ(dbsqlok(dbproc_), SUCCEED);
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);
    EXPECT_EQ(dbmoretext(dbproc_, 40000, piece.data()), SUCCEED);
    // 40000 of the 70000 bytes are in, so a second 40000 would reach 80000, past the announced
    // size.
    EXPECT_EQ(dbmoretext(dbproc_, 40000, piece.data()), FAIL) << "past the size";
    EXPECT_EQ(dbwritetext(dbproc_, "notes.body", p, 8, t, 0, 3, "abc"), FAIL) << "a pointer of 8 bytes";
    // One violation for each refused call: the piece with no announcement, the piece past the size
    // and the short pointer.
    EXPECT_EQ(forget_violations(), 3);
    EXPECT_EQ(server_.long_value(kStored)->value.text, "old");
}

TEST_F(TextTest, ReadTextGivesPiecesThenZeroPerRowThenNoMoreRows) {
    add_rule("select body from notes",
             rows_reply({column("body", sim::Kind::PagedText)},
                        {{Value::of_stored(kStored)}, {Value::null()}, {Value::of_stored("notes.body:2")}}));
    server_.add_long_value(kStored, Value::of_text(text_of(5000)));
    server_.add_long_value("notes.body:2", Value::of_text(text_of(8192)));
    ASSERT_EQ(exec(dbproc_, "select body from notes"), SUCCEED);
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);
    std::vector<DBINT> answers;
    std::string read;
    char buffer[4096];
    // The limit of 20 answers keeps the loop finite should the end marker not come, since 0 is an
    // ordinary answer here and cannot stop it.
    for (DBINT n = 0; n != DB_NO_MORE_ROWS && n != DB_READTEXT_FAIL && answers.size() < 20;) {
        n = dbreadtext(dbproc_, buffer, sizeof buffer);
        answers.push_back(n);
        if (n > 0) read.append(buffer, static_cast<size_t>(n));
    }
    // Row by row: 4096 and 904 make up 5000 and a 0 ends the row; the NULL row gives only its 0;
    // 8192 comes as two full buffers, and its end still takes a separate 0.
    EXPECT_EQ(answers, (std::vector<DBINT>{4096, 904, 0, 0, 4096, 4096, 0, DB_NO_MORE_ROWS}));
    EXPECT_EQ(read, text_of(5000) + text_of(8192));
    EXPECT_EQ(dbreadtext(dbproc_, buffer, sizeof buffer), DB_NO_MORE_ROWS) << "and again";
    EXPECT_EQ(dbnextrow(dbproc_), DB_NO_MORE_ROWS);
    EXPECT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);

    // The text size set with the option caps what a read gives.
    dbsetopt(dbproc_, DBTEXTSIZE, "270");
    // The option travels with this command and answers a result ahead of the select's, so
    // dbresults is called twice before reading.
    dbcmd(dbproc_, "select body from notes");
    ASSERT_EQ(dbsqlexec(dbproc_), SUCCEED);
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);  // the option's
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);
    EXPECT_EQ(dbreadtext(dbproc_, buffer, sizeof buffer), 270);
    // The row counts as finished after 270 bytes, although 5000 are stored; the rest is not handed
    // out in later reads.
    EXPECT_EQ(dbreadtext(dbproc_, buffer, sizeof buffer), 0);
    EXPECT_EQ(dbcancel(dbproc_), SUCCEED);
    EXPECT_EQ(dbreadtext(dbproc_, buffer, sizeof buffer), DB_READTEXT_FAIL) << "no current result";
    EXPECT_EQ(forget_violations(), 1);

    // A row the server fails: -1, after its message.
    sim::Reply failing = rows_reply({column("body", sim::Kind::PagedText)}, {{Value::of_text("never read")}});
    // Zero rows come before the error, so the scripted text is not delivered.
    failing.results[0].fetch_error_after = 0;
    failing.results[0].fetch_error = sim::Error{7105, "Page not found.", 16, 1};
    add_rule("select body from broken", failing);
    ASSERT_EQ(exec(dbproc_, "select body from broken"), SUCCEED);
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);
    clear_handled();
    EXPECT_EQ(dbreadtext(dbproc_, buffer, sizeof buffer), DB_READTEXT_FAIL);
    // Only the server's message is expected; the library adds no error of its own to the failed
    // read.
    EXPECT_EQ(handled(), std::vector<HandlerCall>{server_message(dbproc_, 7105, 16, "Page not found.", 1)});
    EXPECT_EQ(dbreadtext(dbproc_, buffer, sizeof buffer), DB_NO_MORE_ROWS) << "the rows end there";
}

// The slices a caller reads with READTEXT statements, 4096 bytes a pass:
// past the end the result fails with 7124, whose text ends in the length.
TEST_F(TextTest, ReadTextSlicesOfFiveThousandBytesAndOfAMultipleOf4096) {
    sim::Rule slices;
    // The two \d+ stand for offset and size, so one rule answers all passes. The text sent has
    // four blanks before select and one at its end, where the pattern has one and none, so the
    // match does not hang on such blanks.
    slices.match = {sim::Match::How::Pattern, "declare @val varbinary\\(16\\) select @val = textptr\\(body\\) "
                                              "from notes where id = 1 readtext notes\\.body @val \\d+ \\d+"};
    // The slice is cut from the value stored under this key, which each case below replaces.
    slices.reply.read_text = kStored;
    server_.add_rule(slices);
    struct Pass {
        int offset, size;
        DBINT got;  // bytes of the slice, or -1: dbresults fails with 7124
    };
    struct Case {
        size_t length;
        std::vector<Pass> passes;
    };
    // A slice may end exactly at the end but not beyond it. With 5000 bytes, 4096 + 4096 is too
    // far while 4096 + 904 fits. With 8192 bytes, an offset of 8192 fails for a size of 4096 but
    // gives an empty slice for a size of 0.
    const Case cases[] = {
        {5000, {{0, 4096, 4096}, {4096, 4096, -1}, {4096, 904, 904}}},
        {8192, {{0, 4096, 4096}, {4096, 4096, 4096}, {8192, 4096, -1}, {8192, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        server_.add_long_value(kStored, Value::of_text(text_of(c.length)));
        dbsetopt(dbproc_, DBTEXTSIZE, "2147483647");
        for (const Pass& pass : c.passes) {
            SCOPED_TRACE(pass.offset);
            clear_handled();
            // The statement is put together from four calls, which append with nothing in between.
            // dbfcmd formats its arguments, and %lu needs the casts to unsigned long.
            dbcmd(dbproc_, "declare @val varbinary(16)   ");
            dbfcmd(dbproc_, " select @val = textptr(%s) ", "body");
            dbcmd(dbproc_, "from notes where id = 1");
            dbfcmd(dbproc_, " readtext %s.%s @val %lu %lu ", "notes", "body", static_cast<unsigned long>(pass.offset),
                   static_cast<unsigned long>(pass.size));
            ASSERT_EQ(dbsqlexec(dbproc_), SUCCEED);
            // The option set before the loop is sent with the first pass only and answers one
            // extra result there. A case must therefore have exactly one pass at offset 0, and it
            // must come first.
            if (pass.offset == 0) {
                ASSERT_EQ(dbresults(dbproc_), SUCCEED);  // the text size item
            }
            if (pass.got < 0) {
                // The send itself succeeded; the range error shows only when the result is asked
                // for.
                EXPECT_EQ(dbresults(dbproc_), FAIL);
                ASSERT_EQ(handled().size(), 1u);
                const std::string& said = handled()[0].text;
                EXPECT_EQ(handled()[0].number, 7124);
                const size_t blank = said.rfind(' ');
                // Takes the last word without its final character. For a text ending in " 5000."
                // five characters follow the blank, and the count of size - blank - 2 keeps four,
                // "5000".
                EXPECT_EQ(said.substr(blank + 1, said.size() - blank - 2), std::to_string(c.length)) << said;
                EXPECT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);
                continue;
            }
            ASSERT_EQ(dbresults(dbproc_), SUCCEED);
            std::string piece(4096, '\0');
            ASSERT_EQ(dbbind(dbproc_, 1, CHARBIND, 4096, piece.data()), SUCCEED);
            ASSERT_EQ(dbnextrow(dbproc_), DB_ROW_READ);
            EXPECT_EQ(dbdatlen(dbproc_, 1), pass.got);
            // Only the bytes received are compared, as the buffer is longer than a short slice. In
            // the empty pass the offset equals the length, which substr allows and answers with an
            // empty string.
            EXPECT_EQ(piece.substr(0, static_cast<size_t>(pass.got)), text_of(c.length).substr(pass.offset, pass.got));
            EXPECT_EQ(dbnextrow(dbproc_), DB_NO_MORE_ROWS);
            EXPECT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);
        }
    }
    // The last statement is the empty slice at 8192. Its four blanks before select are three from
    // the end of the first piece and one from the start of the second.
    const std::vector<std::string> sent = server_.statements();
    EXPECT_EQ(sent.back(), "declare @val varbinary(16)    select @val = textptr(body) from notes where id = 1 "
                           "readtext notes.body @val 8192 0 ");
}

}  // namespace
