// The command buffer and its exchange: what batch the server receives,
// option items, dbfcmd's formats, asynchronous sends, polls and cancels.
#include <functional>

#include "platform/dblib/tests/dblib_test_support.h"
#include "platform/win16/win16_control.h"

namespace {

using sim::column;

// Runs the command calls against a scripted server and compares what was sent, what the server
// journaled and what the calls returned. A test adds rules for its statements, builds a buffer on
// dbproc_, sends it with dbsqlexec or with dbsqlsend and dbsqlok, and then reads the results with
// drain. The journal and the record of handler calls build up during a test, so tests clear them
// where a later check needs a fresh start. Draining matters as well, since unread results change
// how the next send behaves.
class CommandTest : public ConnectedTest {
protected:
    // Reads every result to its end; the answers of dbresults in order.
    std::vector<RETCODE> drain() {
        std::vector<RETCODE> answers;
        // The limit of 20 answers ends the loop should dbresults keep succeeding. The first answer
        // other than SUCCEED is recorded before the loop stops, so a normal list ends with
        // DB_NO_MORE_RESULTS.
        for (RETCODE r = dbresults(dbproc_); answers.size() < 20; r = dbresults(dbproc_)) {
            answers.push_back(r);
            if (r != SUCCEED) break;
            while (dbnextrow(dbproc_) == DB_ROW_READ) {
            }
        }
        return answers;
    }
    // The last request as the server journaled it: its line, then its
    // pieces and option items.
    std::string last_request() const {
        const sim::JournalEntry* last = nullptr;
        for (const sim::JournalEntry& e : server_.journal())
            if (e.kind == sim::JournalEntry::Kind::Statement) last = &e;
        if (!last) return "none";
        const std::string line = sim::format_entry(*last);
        // Drops the line's first word and the space after it. A line without a space would be kept
        // whole, because npos + 1 wraps to 0.
        std::string shown = line.substr(line.find(' ') + 1) + " |";
        for (const sim::BatchItem& item : last->items) {
            if (item.kind == sim::BatchItem::Kind::Text) shown += " \"" + item.text + "\"";
            // The blank between name and value is written even when the value is empty, which is
            // why the expected texts contain "[set showplan ]".
            if (item.kind == sim::BatchItem::Kind::SetOption) shown += " [set " + item.text + " " + item.value + "]";
            if (item.kind == sim::BatchItem::Kind::ClearOption) shown += " [clear " + item.text + "]";
        }
        return shown;
    }
    std::vector<std::string> details_of(const std::string& routine) const {
        std::vector<std::string> details;
        for (const sim::JournalEntry& e : server_.journal())
            if (e.kind == sim::JournalEntry::Kind::Call && e.name == routine) details.push_back(e.detail);
        return details;
    }
};

// Pieces join without a separator; the first append after a send or a
// cancel starts a new buffer; option items join the buffer where they are
// appended and each answers a result of its own.
TEST_F(CommandTest, TheServerReceivesEachBatchAsTheConcatenatedPiecesWithOptionItemsApart) {
    for (const char* sql : {"select a from t ", "select 1", "select 2", "select x from t"})
        add_rule(sql, {});
    // `commands` runs first; the other fields are then compared in full, so an extra or a missing
    // batch fails the case.
    struct Case {
        const char* what;
        std::function<void(DBPROC)> commands;
        std::vector<std::string> statements;
        std::vector<std::string> sent;  // the journal's dbsqlexec details
        std::vector<RETCODE> results;   // dbresults of the last batch
        std::string request;            // the last request as the server journaled it
    };
    // The cases share one connection and depend on their order. Options set by one case stay on
    // for the following ones, which is why later requests still show showplan=on and textsize=270.
    const Case cases[] = {
        {"two pieces",
         [](DBPROC p) {
             // The blank at the end of this piece is needed, since the pieces are joined with
             // nothing between them.
             dbcmd(p, "select a ");
             dbcmd(p, "from t ");
             dbsqlexec(p);
         },
         {"select a from t "},
         {"1 batch \"select a from t \""},
         {SUCCEED, DB_NO_MORE_RESULTS},
         "statement F s1 select a from t  | \"select a \" \"from t \""},
        {"a new buffer after a send",
         [this](DBPROC p) {
             dbcmd(p, "select 1");
             dbsqlexec(p);
             // Reads the first batch to its end, so that the second send does not meet unread
             // results.
             drain();
             dbcmd(p, "select 2");
             dbsqlexec(p);
         },
         {"select 1", "select 2"},
         {"1 batch \"select 1\"", "1 batch \"select 2\""},
         {SUCCEED, DB_NO_MORE_RESULTS},
         "statement F s1 select 2 | \"select 2\""},
        {"options before the text",
         [](DBPROC p) {
             // Two options and one statement make three results, so dbresults succeeds three times
             // before it reports the end.
             dbsetopt(p, DBSHOWPLAN, nullptr);
             dbsetopt(p, DBNOEXEC, nullptr);
             dbcmd(p, "select x from t");
             dbsqlexec(p);
         },
         {"select x from t"},
         {"1 batch [set DBSHOWPLAN] [set DBNOEXEC] \"select x from t\""},
         {SUCCEED, SUCCEED, SUCCEED, DB_NO_MORE_RESULTS},
         "statement F s1 select x from t [noexec=on showplan=on] | [set showplan ] [set noexec ] \"select x from t\""},
        {"an option after the text",
         [](DBPROC p) {
             dbcmd(p, "select x from t");
             // The clearing stands after the text, so the statement still runs with noexec=on. The
             // option is gone from the request of the next case.
             dbclropt(p, DBNOEXEC, nullptr);
             dbsqlexec(p);
         },
         {"select x from t"},
         {"1 batch \"select x from t\" [clear DBNOEXEC]"},
         {SUCCEED, SUCCEED, DB_NO_MORE_RESULTS},
         "statement F s1 select x from t [noexec=on showplan=on] | \"select x from t\" [clear noexec]"},
        {"an option alone after a send starts a new buffer",
         [this](DBPROC p) {
             dbcmd(p, "select 1");
             dbsqlexec(p);
             drain();
             // With no text in the buffer the server still receives a batch, and its statement is
             // the empty string.
             dbsetopt(p, DBTEXTSIZE, "270");
             dbsqlexec(p);
         },
         {"select 1", ""},
         {"1 batch \"select 1\"", "1 batch [set DBTEXTSIZE \"270\"]"},
         {SUCCEED, DB_NO_MORE_RESULTS},
         "statement F s1 [showplan=on textsize=270] | [set textsize 270]"},
        {"a new buffer after a cancel",
         [](DBPROC p) {
             dbcmd(p, "select 1");
             // Nothing has been sent yet, so the cancel discards the buffered piece and the server
             // sees one batch, "select 2".
             dbcancel(p);
             dbcmd(p, "select 2");
             dbsqlexec(p);
         },
         {"select 2"},
         {"1 batch \"select 2\""},
         {SUCCEED, DB_NO_MORE_RESULTS},
         "statement F s1 select 2 [showplan=on textsize=270] | \"select 2\""},
    };
    for (const Case& c : cases) {
        // details_of collects from the whole journal, so entries of the case before would spoil
        // the comparison.
        server_.clear_journal();
        c.commands(dbproc_);
        EXPECT_EQ(server_.statements(), c.statements) << c.what;
        EXPECT_EQ(details_of("dbsqlexec"), c.sent) << c.what;
        std::string request = c.request;
        // " F " in the expected text holds the place of the library's face name. An expected
        // request without it would make replace throw, since find would answer npos.
        request.replace(request.find(" F "), 3, " " + std::string(dblib::face()) + " ");
        EXPECT_EQ(last_request(), request) << c.what;
        // Checks the results and also leaves the connection idle for the next case.
        EXPECT_EQ(drain(), c.results) << c.what;
    }
    EXPECT_TRUE(handled().empty());
}

// %d, %i and %u print 16 bits, as the 16-bit library did.
TEST_F(CommandTest, DbfcmdFormatsWithSixteenBitShortConversions) {
    // The formatted texts have no rules, so the server must be lenient about statements it does
    // not know. For the same reason the result of dbsqlexec is not checked below.
    server_.set_lenient(true);
    struct Case {
        const char* what;
        std::function<RETCODE(DBPROC)> format;
        const char* expected;
    };
    // Short conversions keep the low 16 bits. 70000 - 65536 gives 4464 for %u, while 65535 and
    // 32768 read as signed values give -1 and -32768. The l forms print the whole number.
    const Case cases[] = {
        {"%lu and %u", [](DBPROC p) { return dbfcmd(p, "exec sp_qsproc %lu, %u", 70000UL, 70000U); },
         "exec sp_qsproc 70000, 4464"},
        {"%d and %i", [](DBPROC p) { return dbfcmd(p, "%d %i %d", -1, 65535, 32768); }, "-1 -1 -32768"},
        {"%u of -1", [](DBPROC p) { return dbfcmd(p, "%u", -1); }, "65535"},
        {"%ld", [](DBPROC p) { return dbfcmd(p, "%ld", -70000L); }, "-70000"},
        {"%s and %%", [](DBPROC p) { return dbfcmd(p, "'%s' 100%%", "it"); }, "'it' 100%"},
    };
    for (const Case& c : cases) {
        server_.clear_journal();
        EXPECT_EQ(c.format(dbproc_), SUCCEED) << c.what;
        dbsqlexec(dbproc_);
        EXPECT_EQ(server_.statements(), std::vector<std::string>{c.expected}) << c.what;
        drain();
    }
    // What it cannot format fails and appends nothing.
    server_.clear_journal();
    // The two failing formats stand between two good pieces. Receiving exactly "select 1" shows
    // that they added nothing and that the buffer was not lost.
    dbcmd(dbproc_, "select ");
    EXPECT_EQ(dbfcmd(dbproc_, "%x", 1), FAIL);
    EXPECT_EQ(dbfcmd(dbproc_, "%s", static_cast<const char*>(nullptr)), FAIL);
    dbcmd(dbproc_, "1");
    dbsqlexec(dbproc_);
    EXPECT_EQ(server_.statements(), std::vector<std::string>{"select 1"});
    drain();
    // One violation for each of the two refused dbfcmd calls.
    EXPECT_EQ(forget_violations(), 2);
}

// dbapi_reply_ready never blocks: it turns true after the scripted polls or
// at the scripted time on the Windows clock; dbsqlok waits when it must.
TEST_F(CommandTest, RepliesBecomeReadyAfterTheirPollsOrAtTheirTime) {
    sim::Reply after_polls = rows_reply({column("n", sim::Kind::Int4)}, {{sim::Value::of_int(1)}});
    // Two polls answer 0 and the third answers 1.
    after_polls.polls = 2;
    after_polls.messages.push_back(message_at(sim::Phase::Send, 100, 0, "sent"));
    sim::Message at_poll_2 = message_at(sim::Phase::Poll, 101, 0, "still working");
    // Ties the message to the second poll, so it arrives while the reply is still not ready.
    at_poll_2.poll = 2;
    after_polls.messages.push_back(at_poll_2);
    add_rule("select polls", after_polls);
    sim::Reply at_time = after_polls;
    // Clears what the copy brought along, leaving the clock alone to decide when this reply is
    // ready.
    at_time.messages.clear();
    at_time.polls = 0;
    at_time.ready_at = 500;
    add_rule("select clock", at_time);

    dbcmd(dbproc_, "select polls");
    ASSERT_EQ(dbsqlsend(dbproc_), SUCCEED);
    // A braced list is evaluated from left to right, so the vector holds the three polls in the
    // order they were made.
    EXPECT_EQ((std::vector<DBBOOL>{dbapi_reply_ready(dbproc_), dbapi_reply_ready(dbproc_), dbapi_reply_ready(dbproc_)}),
              (std::vector<DBBOOL>{0, 0, 1}));
    EXPECT_EQ(handled(), (std::vector<HandlerCall>{server_message(dbproc_, 100, 0, "sent"),
                                                   server_message(dbproc_, 101, 0, "still working")}));
    EXPECT_EQ(handler_calls_made_in(), (std::vector<std::string>{"dbsqlsend", "dbapi_reply_ready"}));
    EXPECT_EQ(dbsqlok(dbproc_), SUCCEED);
    EXPECT_EQ(drain(), (std::vector<RETCODE>{SUCCEED, DB_NO_MORE_RESULTS}));

    win16::set_tick_count(0);
    dbcmd(dbproc_, "select clock");
    dbsqlsend(dbproc_);
    EXPECT_EQ(dbapi_reply_ready(dbproc_), 0);
    // One tick short of ready_at is still too early; the reply is ready at exactly 500.
    win16::set_tick_count(499);
    EXPECT_EQ(dbapi_reply_ready(dbproc_), 0);
    win16::set_tick_count(500);
    EXPECT_EQ(dbapi_reply_ready(dbproc_), 1);
    EXPECT_EQ(dbsqlok(dbproc_), SUCCEED);
    drain();

    // Called early, dbsqlok waits, and the poll messages come with it.
    clear_handled();
    dbcmd(dbproc_, "select polls");
    dbsqlsend(dbproc_);
    EXPECT_EQ(dbsqlok(dbproc_), SUCCEED);
    // Earlier dbsqlok calls are in the journal too, so the last entry is the one to look at.
    EXPECT_EQ(details_of("dbsqlok").back(), "1 before ready");
    // clear_handled does not empty this list: the first two names come from the polled send at the
    // top of the test, the last two from this one.
    EXPECT_EQ(handler_calls_made_in(),
              (std::vector<std::string>{"dbsqlsend", "dbapi_reply_ready", "dbsqlsend", "dbsqlok"}));
    EXPECT_EQ(drain(), (std::vector<RETCODE>{SUCCEED, DB_NO_MORE_RESULTS}));
}

// Two replies are cancelled while pending, one that lets go and one scripted to refuse. After the
// first the connection must be usable again; after the second the reply must still be there to
// read.
TEST_F(CommandTest, CancelDropsAPendingReplyOrFailsAsScriptedAndLeavesItPending) {
    sim::Reply never = rows_reply({column("n", sim::Kind::Int4)}, {{sim::Value::of_int(1)}});
    never.polls = -1;
    add_rule("select never", never);
    sim::Reply stubborn = rows_reply({column("n", sim::Kind::Int4)}, {{sim::Value::of_int(1)}});
    // Five polls keep the reply pending when the cancel comes, as the test does not poll it at
    // all.
    stubborn.polls = 5;
    stubborn.messages.push_back(message_at(sim::Phase::Cancel, 3618, 10, "cancelling"));
    stubborn.cancel_error = sim::Error{6104, "Cannot cancel.", 16};
    add_rule("select stubborn", stubborn);
    add_rule("select 1", rows_reply({column("n", sim::Kind::Int4)}, {{sim::Value::of_int(1)}}));

    dbcmd(dbproc_, "select never");
    dbsqlsend(dbproc_);
    EXPECT_EQ(dbapi_reply_ready(dbproc_), 0);
    EXPECT_EQ(dbcancel(dbproc_), SUCCEED);
    EXPECT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);
    EXPECT_EQ(exec(dbproc_, "select 1"), SUCCEED);  // the connection is idle and usable
    EXPECT_EQ(drain(), (std::vector<RETCODE>{SUCCEED, DB_NO_MORE_RESULTS}));
    EXPECT_EQ(dbcancel(dbproc_), SUCCEED);          // with nothing pending too

    dbcmd(dbproc_, "select stubborn");
    dbsqlsend(dbproc_);
    EXPECT_EQ(dbcancel(dbproc_), FAIL);
    // The scripted message comes first, then the cancel error, which is also delivered as a server
    // message. Both arrive during dbcancel.
    EXPECT_EQ(handled(), (std::vector<HandlerCall>{server_message(dbproc_, 3618, 10, "cancelling"),
                                                   server_message(dbproc_, 6104, 16, "Cannot cancel.")}));
    EXPECT_EQ(handler_calls_made_in(), (std::vector<std::string>{"dbcancel", "dbcancel"}));
    EXPECT_EQ(dbsqlok(dbproc_), SUCCEED);  // still pending: dbsqlok waits for it
    EXPECT_EQ(drain(), (std::vector<RETCODE>{SUCCEED, DB_NO_MORE_RESULTS}));
    // dbcancel was called three times, one of them with nothing pending, and the journal must hold
    // two Cancel entries. Each comparison adds 0 or 1.
    int cancels = 0;
    for (const sim::JournalEntry& e : server_.journal()) cancels += e.kind == sim::JournalEntry::Kind::Cancel;
    EXPECT_EQ(cancels, 2);
}

TEST_F(CommandTest, ASendWithUnreadResultsDropsThemOrFailsUnderTheStrictSwitch) {
    add_rule("select 1", rows_reply({column("n", sim::Kind::Int4)}, {{sim::Value::of_int(1)}, {sim::Value::of_int(2)}}));
    ASSERT_EQ(exec(dbproc_, "select 1"), SUCCEED);
    // Opens the result without reading its two rows, which leaves something for the next send to
    // drop.
    ASSERT_EQ(dbresults(dbproc_), SUCCEED);
    EXPECT_EQ(exec(dbproc_, "select 1"), SUCCEED);
    EXPECT_EQ(calls_named("results dropped").size(), 1u);
    EXPECT_TRUE(handled().empty());

    dblib::Fidelity strict;
    strict.fail_on_pending_results = true;
    dblib::set_fidelity(strict);
    // The results of the second exec are still unread, so the strict switch refuses this send. The
    // drain below then finds them intact.
    EXPECT_EQ(exec(dbproc_, "select 1"), FAIL);
    ASSERT_EQ(handled().size(), 1u);
    EXPECT_EQ(handled()[0].number, DBERR_PENDING);
    EXPECT_EQ(handled()[0].dbproc, dbproc_);
    EXPECT_EQ(drain(), (std::vector<RETCODE>{SUCCEED, DB_NO_MORE_RESULTS}));
}

TEST_F(CommandTest, AnUnmatchedStatementFailsItsExecutionWithASeverity16Message) {
    server_.set_lenient(true);
    EXPECT_EQ(exec(dbproc_, "select nobody"), FAIL);
    ASSERT_EQ(handled().size(), 1u);
    // The failure comes as a server message and not as a library error.
    EXPECT_FALSE(handled()[0].error);
    EXPECT_EQ(handled()[0].number, server_.unmatched_error_number);
    EXPECT_EQ(handled()[0].severity, 16);
    EXPECT_EQ(dbresults(dbproc_), DB_NO_MORE_RESULTS);
}

// A driver loop that never ends is stopped and shows as a violation.
TEST_F(CommandTest, TheWatchdogStopsEndlessLoops) {
    dblib::Fidelity watched;
    // Small limits bring both watchdogs on quickly. The bound of 100 in the loops below is the
    // test's own stop, in case a watchdog fails to act.
    watched.results_failure_limit = 3;
    watched.call_limit = 20;
    dblib::set_fidelity(watched);
    add_rule("select 1", {});
    dbcmd(dbproc_, "select 1");
    dbsqlsend(dbproc_);  // and never dbsqlok: dbresults fails each time
    int calls = 0;
    while (dbresults(dbproc_) != DB_NO_MORE_RESULTS && calls < 100) ++calls;
    // Three failures are let through, then dbresults answers DB_NO_MORE_RESULTS, which ends a loop
    // waiting for that answer.
    EXPECT_EQ(calls, 3);
    while (dbcancel(dbproc_) == SUCCEED && calls < 100) ++calls;
    // The count goes on from 3. It stays under 20 because calls made outside the counting, such as
    // dbcmd and dbsqlsend, use up the limit too.
    EXPECT_LT(calls, 20);
    const std::vector<std::string> violations = server_.violations();
    ASSERT_EQ(violations.size(), 6u);  // the usage errors, then each watchdog once
    // Entries 0 to 3 are the usage errors, so the watchdogs are found at 4 and 5 in the order they
    // struck.
    EXPECT_NE(violations[4].find("watchdog: dbresults failed 3 times"), std::string::npos) << violations[4];
    EXPECT_NE(violations[5].find("watchdog: more than 20 library calls"), std::string::npos) << violations[5];
    server_.forget_violations();
    clear_handled();
}

}  // namespace
