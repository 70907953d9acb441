/*
 * Exercises the scripted server simulator by feeding it logins and rules, sending it calls as a
 * client library would, and comparing the replies and the journal with expected values. Most tests
 * follow one path: add logins and rules, log on to get a session id, send text under that id, then
 * read the reply, the violations and the rules left unused. The fixtures build a new server for
 * each test, so ids and journal numbers start again from one and can be written out as constants.
 * The later tests cover options, remote calls, cursors and stored long values, then the walker
 * that steps through a single reply, and last the process-wide installed server.
 */
#include <gtest/gtest.h>

#include "platform/sim/sim.h"

namespace {

using sim::Error;
using sim::JournalEntry;
using sim::Login;
using sim::Match;
using sim::Rule;
using sim::Server;
using sim::Value;

TEST(FoldWhiteSpace, FoldsRunsAndTrims) {
    struct Case {
        const char* text;
        const char* folded;
    };
    // The rows show that a run folds to one blank whatever its mix, as "a\n\n\t \rb" becomes "a
    // b", and that a run at either end vanishes, so a text of white space alone becomes empty.
    const Case cases[] = {
        {"", ""},
        {" \t\r\n ", ""},
        {"SELECT 1", "SELECT 1"},
        {"  SELECT\t*\r\nFROM   T\n", "SELECT * FROM T"},
        {"a\n\n\t \rb", "a b"},
        {"WHERE A = 'x   y'", "WHERE A = 'x y'"},  // literals are not special
        {"a\fb\vc", "a\fb\vc"},                    // only blank, tab, CR and LF are white space
    };
    // The quotes around the streamed text make leading and trailing blanks visible when a row
    // fails.
    for (const Case& c : cases) EXPECT_EQ(sim::fold_white_space(c.text), c.folded) << '"' << c.text << '"';
}

TEST(ValueText, ConvertsEachTypeAsAServerWouldForATextBuffer) {
    struct Case {
        Value value;
        const char* text;
    };
    // The float rows fix the precision at 15 significant digits: a third prints fifteen threes,
    // and 0.1 shows no binary tail. A date prints its fraction only when there is one, with three
    // digits if they are enough and six if not: 997000 microseconds gives .997, while 1 gives
    // .000001.
    const Case cases[] = {
        {Value::null(), ""},
        {Value::of_int(-12), "-12"},
        {Value::of_int(INT64_MIN), "-9223372036854775808"},
        {Value::of_float(3.0), "3"},
        {Value::of_float(-3.5), "-3.5"},
        {Value::of_float(0.1), "0.1"},
        {Value::of_float(1.0 / 3), "0.333333333333333"},
        {Value::of_decimal("-12.50"), "-12.50"},
        {Value::of_text("O'Brien  "), "O'Brien  "},
        {Value::of_date({1995, 3, 7, 10, 20, 30}), "1995-03-07 10:20:30"},
        {Value::of_date({2000, 12, 31, 0, 0, 0}), "2000-12-31 00:00:00"},
        {Value::of_date({1999, 12, 31, 23, 59, 59, 997000}), "1999-12-31 23:59:59.997"},
        {Value::of_date({2001, 1, 2, 3, 4, 5, 1}), "2001-01-02 03:04:05.000001"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.as_text(), c.text) << static_cast<int>(c.value.type);
    // The length is given because the text begins with a NUL byte; built from the literal alone,
    // both strings would be empty and the comparison would prove nothing.
    EXPECT_EQ(Value::of_bytes(std::string("\0\xff", 2)).as_text(), std::string("\0\xff", 2)) << "bytes as they are";
}

// Reduces the journal to its kinds in order, so that a test can compare a whole sequence at once
// and notice an extra, missing or misplaced entry.
std::vector<JournalEntry::Kind> kinds(const Server& server) {
    std::vector<JournalEntry::Kind> out;
    for (const JournalEntry& entry : server.journal()) out.push_back(entry.kind);
    return out;
}

class Logins : public ::testing::Test {
protected:
    // The order matters. User names compare without case, so "scott" fits both the first and the
    // last login: at "@T:dbhost:ORCL" the first accepts it, and at another server only the last
    // fits, which refuses with 28001. An empty fourth field means the login is accepted.
    Logins() {
        server.add_login({"Scott", "tiger-pw", "@T:dbhost:ORCL", {}});
        server.add_login({"anyone", "any-pw", "*", {}});
        server.add_login({"locked", "locked-pw", "*", Error{28000, "account is locked", 0, 0}});
        server.add_login({"scott", "tiger-pw", "*", Error{28001, "password expired", 0, 0}});
    }
    Server server;
};

TEST_F(Logins, FirstMatchingLoginDecides) {
    struct Case {
        const char* user;
        const char* password;
        const char* server;
        int32_t refused_with;  // 0: accepted
        const char* text;
    };
    // The refusal the calling face supplies for a login that fits no entry. The entries with an
    // error of their own answer with that instead, as the 28000 and 28001 rows show.
    const Error face_refusal{1017, "invalid username/password", 0, 0};
    const Case cases[] = {
        {"SCOTT", "tiger-pw", "@T:dbhost:ORCL", 0, ""},                     // user without case
        {"scott", "TIGER-PW", "@T:dbhost:ORCL", 1017, "invalid username/password"},  // password exactly
        {"scott", "tiger-pw", "@T:dbhost:orcl", 28001, "password expired"},  // server exactly, then "*"
        {"anyone", "any-pw", "whatever", 0, ""},
        {"locked", "locked-pw", "@T:dbhost:ORCL", 28000, "account is locked"},
        {"nobody", "any-pw", "@T:dbhost:ORCL", 1017, "invalid username/password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password + "@" + c.server);
        // Leaves exactly one entry per case, which lets the checks below read entry 0 without
        // counting the earlier cases.
        server.clear_journal();
        // Starts with a stale error so that the accepted cases prove logon resets it to 0 and
        // doesn't merely leave it untouched.
        Error error{-1, "stale", 0, 0};
        const int session = server.logon("ora73", c.user, c.password, c.server, face_refusal, &error);
        ASSERT_EQ(server.journal().size(), 1u);
        const JournalEntry& entry = server.journal()[0];
        EXPECT_EQ(entry.face, "ora73");
        // The journal spells the user as the caller did, not as the login was added. Since these
        // server names begin with "@" themselves, the first case expects "SCOTT@@T:dbhost:ORCL",
        // with two of them.
        const std::string who = std::string(c.user) + "@" + c.server;
        if (c.refused_with == 0) {
            EXPECT_GT(session, 0);
            EXPECT_TRUE(server.session_open(session));
            EXPECT_EQ(error.number, 0);
            EXPECT_EQ(entry.kind, JournalEntry::Kind::Logon);
            EXPECT_EQ(entry.session, session);
            EXPECT_EQ(entry.detail, who);
        } else {
            EXPECT_EQ(session, 0);
            EXPECT_EQ(error.number, c.refused_with);
            EXPECT_EQ(error.text, c.text);
            EXPECT_EQ(entry.kind, JournalEntry::Kind::LogonRefused);
            EXPECT_EQ(entry.session, 0);
            // A refusal adds the error number to the same text, for example "anyone@whatever:
            // 1017" if that login were refused with 1017.
            EXPECT_EQ(entry.detail, who + ": " + std::to_string(c.refused_with));
        }
    }
}

TEST_F(Logins, UnknownLoginFallsBackToServerThenGenericRefusal) {
    Error error;
    // An Error with number 0 counts as not given, so with neither the face nor the server
    // supplying a refusal the built-in number 1 is used.
    EXPECT_EQ(server.logon("mssql", "nobody", "x", "S", Error{}, &error), 0);
    EXPECT_EQ(error.number, 1);
    EXPECT_EQ(error.text, "login refused");

    // From here the server has a refusal of its own. It replaces the built-in one but still yields
    // to a face error with a number, as the 4002 call shows.
    server.set_login_refusal(Error{18456, "Login failed", 14, 1});
    EXPECT_EQ(server.logon("mssql", "nobody", "x", "S", Error{}, &error), 0);
    EXPECT_EQ(error.number, 18456);
    EXPECT_EQ(error.severity, 14);
    EXPECT_EQ(server.logon("mssql", "nobody", "x", "S", Error{4002, "face default", 0, 0}, &error), 0);
    EXPECT_EQ(error.number, 4002) << "the face's own error comes before the server's";
}

// Covers the three ways a password could leak: an accepted logon, a wrong password, and a right
// password on a login that refuses. With the logoff they make four entries, and each detail is
// searched for all three passwords.
TEST_F(Logins, NoPasswordReachesTheJournal) {
    Error error;
    const int session = server.logon("ora73", "scott", "tiger-pw", "@T:dbhost:ORCL", Error{}, &error);
    server.logon("ora73", "scott", "wrong-pw", "@T:dbhost:ORCL", Error{}, &error);
    server.logon("ora73", "locked", "locked-pw", "x", Error{}, &error);
    server.logoff(session);
    ASSERT_EQ(server.journal().size(), 4u);
    for (const JournalEntry& entry : server.journal())
        for (const char* password : {"tiger-pw", "wrong-pw", "locked-pw"})
            EXPECT_EQ(entry.detail.find(password), std::string::npos) << entry.detail;
}

// Ids are handed out only on success and stay retired after logoff, so a late call with an old id
// can't reach a newer session by mistake.
TEST_F(Logins, SessionIdsCountFromOneAndAreNeverReused) {
    Error error;
    const int first = server.logon("ora73", "anyone", "any-pw", "A", Error{}, &error);
    server.logon("ora73", "nobody", "x", "A", Error{}, &error);  // a refusal takes no id
    const int second = server.logon("ora72", "anyone", "any-pw", "B", Error{}, &error);
    server.logoff(first);
    const int third = server.logon("ora73", "anyone", "any-pw", "C", Error{}, &error);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 3);
    EXPECT_FALSE(server.session_open(first));
    EXPECT_TRUE(server.session_open(second));

    // Logging off a closed session and one that never existed both become violations. They carry
    // the id that was passed in, which is what the entries at index 5 and 6 are checked for.
    server.logoff(first);
    server.logoff(99);
    using K = JournalEntry::Kind;
    EXPECT_EQ(kinds(server), (std::vector<K>{K::Logon, K::LogonRefused, K::Logon, K::Logoff, K::Logon,
                                             K::Violation, K::Violation}));
    // Logoff is given only the id, so the face and the "anyone@A" detail must come from what the
    // server remembered at logon.
    const JournalEntry& logoff = server.journal()[3];
    EXPECT_EQ(logoff.face, "ora73");
    EXPECT_EQ(logoff.session, first);
    EXPECT_EQ(logoff.detail, "anyone@A");
    EXPECT_EQ(server.journal()[5].session, first);
    EXPECT_EQ(server.journal()[6].session, 99);
}

// Builds a rule for one text. A uses value of -1 means no limit, and rows_affected serves as a tag
// by which the tests recognise the rule that answered.
Rule exact(const char* text, int uses = -1, int64_t rows_affected = 0) {
    Rule rule;
    rule.match = {Match::How::Exact, text};
    rule.uses = uses;
    rule.reply.rows_affected = rows_affected;
    return rule;
}

// Takes everything from exact and changes only how the text is compared, so that both helpers
// share the same defaults.
Rule pattern(const char* text, int uses = -1, int64_t rows_affected = 0) {
    Rule rule = exact(text, uses, rows_affected);
    rule.match.how = Match::How::Pattern;
    return rule;
}

// Gives the rule tests a server with one open session. The logon takes journal number 1, which the
// tests that spell out entry numbers depend on.
class Rules : public ::testing::Test {
protected:
    Rules() {
        server.add_login({"u", "p", "*", {}});
        Error error;
        session = server.logon("ora73", "u", "p", "db", Error{}, &error);
    }
    // rows_affected tells which rule answered; -1 none.
    int64_t answer(const std::string& text) {
        const sim::Reply reply = server.respond(session, "ora73", text);
        // Rules made without a tag answer 0, so 0 still means that a rule answered and only -1
        // means an error reply.
        return reply.error ? -1 : reply.rows_affected;
    }
    Server server;
    int session = 0;
};

TEST_F(Rules, ExactRulesCompareFoldedTexts) {
    // The rule's own text is folded too: it holds two blanks and a line break, yet it fits
    // statements spaced in other ways.
    server.add_rule(exact("SELECT  *\n  FROM T", -1, 1));
    EXPECT_EQ(answer("SELECT * FROM T"), 1);
    EXPECT_EQ(answer("\tSELECT *\r\nFROM T  "), 1);
    EXPECT_EQ(answer("select * from t"), -1) << "case matters";
    EXPECT_EQ(answer("SELECT * FROM T2"), -1);
}

TEST_F(Rules, PatternsMatchTheWholeFoldedText) {
    // The blank after T in the pattern is what keeps T2 out. Folding turns the line break in the
    // first statement into a blank, so ".*" doesn't have to match across lines.
    server.add_rule(pattern("INSERT INTO T .*", -1, 2));
    EXPECT_EQ(answer("INSERT   INTO T\nVALUES (1)"), 2);
    EXPECT_EQ(answer("/* x */ INSERT INTO T VALUES (1)"), -1) << "a match inside the text is not enough";
    EXPECT_EQ(answer("INSERT INTO T2 VALUES (1)"), -1);
}

TEST_F(Rules, FirstLiveRuleInOrderAnswersUntilItsUsesRunOut) {
    // All three rules fit the same text. The first answers twice, the pattern answers the third
    // call, and the fourth finds nothing because the last rule starts with no uses.
    server.add_rule(exact("DELETE FROM T", 2, 1));
    server.add_rule(pattern("DELETE .*", 1, 2));
    server.add_rule(exact("DELETE FROM T", 0, 9));  // scripted as used up: never answers
    EXPECT_EQ(answer("DELETE FROM T"), 1);
    EXPECT_EQ(answer("DELETE FROM T"), 1);
    EXPECT_EQ(answer("DELETE FROM T"), 2);
    EXPECT_EQ(answer("DELETE FROM T"), -1);
}

TEST_F(Rules, UnusedRulesNameEveryRuleThatDidNotAnswerAsScripted) {
    // A limited rule is complete only when its uses have run out; an unlimited one is complete
    // after a single answer. Rules marked optional or given 0 uses are not reported even if they
    // stay silent.
    server.add_rule(exact("SELECT 1", 2));
    server.add_rule(pattern("SELECT 2.*", 1));
    server.add_rule(exact("SELECT 3"));  // unlimited, answered: done
    server.add_rule(exact("SELECT 4"));  // unlimited, never answered
    Rule optional = exact("SELECT 5");
    optional.optional = true;
    server.add_rule(optional);
    server.add_rule(exact("SELECT 6", 0));  // scripted never to answer
    answer("SELECT 1");
    answer("SELECT 2");
    answer("SELECT 3");
    // After one round the first rule has spent one of its two uses and "SELECT 4" has not been
    // asked. The pattern is missing from the list because its single use went to "SELECT 2".
    EXPECT_EQ(server.unused_rules(), (std::vector<std::string>{"exact \"SELECT 1\": 1 of 2 uses left",
                                                               "exact \"SELECT 4\": never answered"}));
    answer("SELECT 1");
    answer("SELECT 4");
    EXPECT_TRUE(server.unused_rules().empty());
}

// Lenient mode changes what is reported, not what is answered: the caller still gets the error
// reply.
TEST_F(Rules, LenientMatchingAnswersTheErrorWithoutAViolation) {
    server.add_rule(exact("SELECT 1"));
    server.set_lenient(true);
    server.clear_journal();
    EXPECT_EQ(answer("SELECT 2"), -1);
    EXPECT_TRUE(server.violations().empty());
    // The rule "SELECT 1" has not answered, yet it isn't listed while lenient mode is on. The last
    // check finds it again once the mode is off.
    EXPECT_TRUE(server.unused_rules().empty());
    server.set_lenient(false);
    EXPECT_EQ(answer("SELECT 3"), -1);
    // Positions count from 1 in the folded text: "SELECT " takes seven places, so the digits
    // differ at 8. The miss made under lenient mode is not added afterwards.
    EXPECT_EQ(server.violations(),
              std::vector<std::string>{
                  "unmatched statement: SELECT 3; nearest rule 1 \"SELECT 1\" differs at position 8: \"3\" against \"1\""});
    EXPECT_EQ(server.unused_rules().size(), 1u);
}

TEST_F(Rules, JournalEntriesAreNumberedAndFormattedOneLineEach) {
    server.add_rule(exact("SELECT 1"));
    server.clear_journal();
    server.respond(session, "ora73", "SELECT  1");
    JournalEntry call{JournalEntry::Kind::Call, "ora73", session, "oexec", "cursor 1"};
    // An outcome holds the returned value and the error number. The formatted line gets its "-> -1
    // error 1017" part from it, and entries without an outcome have no arrow.
    call.outcome = sim::Outcome{-1, 1017};
    server.record(call);
    // With session 0 and no detail the line must leave both parts out, without a stray "s0" or a
    // trailing blank.
    server.record({JournalEntry::Kind::Call, "ora73", 0, "opinit", ""});
    server.respond(session, "ora73", "SELECT 2");
    const std::string s = "s" + std::to_string(session);
    // The statement line keeps the two blanks of "SELECT  1" as sent, whereas the violation text
    // is folded. The violation takes the number right after the statement that caused it.
    EXPECT_EQ(sim::format_journal(server.journal()),
              "2 statement ora73 " + s + " SELECT  1\n"
              "3 call ora73 " + s + " oexec cursor 1 -> -1 error 1017\n"
              "4 call ora73 opinit\n"
              "5 statement ora73 " + s + " SELECT 2\n"
              "6 violation ora73 " + s +
                  " unmatched statement: SELECT 2; nearest rule 1 \"SELECT 1\" differs at position 8: \"2\" against \"1\"\n")
        << "numbers go on counting after clear_journal (the logon was 1)";
}

TEST_F(Rules, RecordedCallsTakeTheirPlaceAmongTheOtherEntries) {
    server.add_rule(exact("SELECT 1"));
    // This call takes number 2 after the logon and is then cleared, so the next recorded call must
    // be number 3.
    server.record_call("mssql", session, "dbopen", sim::CallArguments("\"bob\""), {1, 0});
    server.clear_journal();
    server.record_call("mssql", session, "dbdatlen", sim::CallArguments(1, -3), {0, 0});
    server.respond(session, "mssql", "SELECT 1");
    server.record_call("mssql", session, "dbsqlexec", sim::CallArguments(1), {0, 0});
    // The text has to be set after construction, so a lambda builds the arguments in place. It
    // starts with a blank because it is joined directly to the "7". Session 0 leaves the session
    // part out of the line.
    server.record_call("mssql", 0, "dbsqlok", [] {
        sim::CallArguments arguments(7);
        arguments.text = " before ready";
        return arguments;
    }(), {0, 2812});
    const std::string s = "s" + std::to_string(session);
    const std::string expected = "3 call mssql " + s + " dbdatlen 1, -3 -> 0\n"
                                 "4 statement mssql " + s + " SELECT 1\n"
                                 "5 call mssql " + s + " dbsqlexec 1 -> 0\n"
                                 "6 call mssql dbsqlok 7 before ready -> 0 error 2812\n";
    EXPECT_EQ(sim::format_journal(server.journal()), expected)
        << "a call cleared before it was read is gone, and its number stays used";
    // Reading the journal must neither consume nor duplicate the recorded calls, so the same text
    // is expected again.
    EXPECT_EQ(sim::format_journal(server.journal()), expected) << "read twice";
    // Recorded after the journal was read, this call must still appear: the four entries listed
    // above become five, and the newest is last.
    server.record_call("mssql", session, "dbnextrow", sim::CallArguments(1), {-2, 0});
    EXPECT_EQ(server.statements(), std::vector<std::string>{"SELECT 1"});
    EXPECT_EQ(server.journal().size(), 5u);
    EXPECT_EQ(server.journal().back().detail, "1");
}

// A face may consume or change the reply it receives. Emptying the rows of the first reply must
// leave the rule's own data intact, so the second answer still has its row.
TEST_F(Rules, AnswersACopyOfTheReply) {
    Rule rule = exact("SELECT A FROM T");
    sim::ResultSet set;
    set.columns.push_back({"A", sim::Kind::Integer});
    set.rows.push_back({Value::of_int(7)});
    rule.reply.results.push_back(set);
    rule.reply.outputs[":rc"] = Value::of_text("x");
    server.add_rule(rule);

    sim::Reply first = server.respond(session, "ora73", "SELECT A FROM T");
    ASSERT_EQ(first.results.size(), 1u);
    EXPECT_EQ(first.results[0].rows[0][0].integer, 7);
    EXPECT_EQ(first.outputs[":rc"].text, "x");
    first.results[0].rows.clear();
    EXPECT_EQ(server.respond(session, "ora73", "SELECT A FROM T").results[0].rows.size(), 1u);
}

TEST_F(Rules, UnmatchedStatementIsAnErrorNamingIt) {
    // The number of an unmatched statement is configurable, so that a face can report an error its
    // real server would use.
    server.unmatched_error_number = 942;
    server.clear_journal();
    const sim::Reply reply = server.respond(session, "ora73", "SELECT\n  X FROM Y");
    ASSERT_TRUE(reply.error.has_value());
    EXPECT_EQ(reply.error->number, 942);
    EXPECT_EQ(reply.error->text, "unmatched statement: SELECT X FROM Y");
    // The miss is reported as an execution error only; parse_error stays empty, so a face that
    // tells the two apart sees a statement that parsed.
    EXPECT_FALSE(reply.parse_error.has_value());
    using K = JournalEntry::Kind;
    // The statement is journaled before it is matched, so one that finds no rule still leaves its
    // text ahead of the violation.
    ASSERT_EQ(kinds(server), (std::vector<K>{K::Statement, K::Violation}));
    EXPECT_EQ(server.journal()[1].session, session);
    EXPECT_NE(server.journal()[1].detail.find("SELECT X FROM Y"), std::string::npos);
}

TEST_F(Rules, StatementsAreKeptExactlyAsSentAmongOtherEntries) {
    server.add_rule(exact("SELECT 1"));
    server.clear_journal();
    server.respond(session, "ora73", "  SELECT\t1 ");
    server.record({JournalEntry::Kind::Call, "ora73", session, "oexec", "cursor 1"});
    // No rule fits this update, but statements() must list it all the same, with the blanks inside
    // and outside its literal unchanged.
    server.respond(session, "ora73", "UPDATE T  SET A = 'x  y'");
    server.commit(session, "ora73");
    server.rollback(session, "ora73");
    EXPECT_EQ(server.statements(), (std::vector<std::string>{"  SELECT\t1 ", "UPDATE T  SET A = 'x  y'"}));
    using K = JournalEntry::Kind;
    EXPECT_EQ(kinds(server), (std::vector<K>{K::Statement, K::Call, K::Statement, K::Violation, K::Commit,
                                             K::Rollback}));
    EXPECT_EQ(server.journal()[1].name, "oexec");
    EXPECT_EQ(server.journal()[4].session, session);
    EXPECT_EQ(server.journal()[5].face, "ora73");

    server.clear_journal();
    EXPECT_TRUE(server.journal().empty());
    EXPECT_TRUE(server.statements().empty());
    // The result 0 is the default tag of the rule, so it proves that the rule answered; without
    // the rule or the session it would be -1.
    EXPECT_EQ(answer("SELECT 1"), 0) << "clearing the journal keeps the rules and sessions";
}

TEST_F(Rules, NothingReachesAServerWithoutAnOpenSession) {
    server.add_rule(exact("SELECT 1"));
    server.logoff(session);
    server.clear_journal();
    // With the session closed, a fitting rule is not enough: the reply says "no session", and the
    // text is journaled as a violation and not as a statement, which leaves statements() empty.
    const sim::Reply reply = server.respond(session, "ora73", "SELECT 1");
    ASSERT_TRUE(reply.error.has_value());
    EXPECT_EQ(reply.error->number, server.unmatched_error_number);
    EXPECT_EQ(reply.error->text, "no session");
    // Commit on a closed session and rollback on id 0, which no session has, are violations in the
    // same way as the statement, so three are expected.
    server.commit(session, "ora73");
    server.rollback(0, "ora73");
    using K = JournalEntry::Kind;
    EXPECT_EQ(kinds(server), (std::vector<K>{K::Violation, K::Violation, K::Violation}));
    EXPECT_TRUE(server.statements().empty());
}

TEST_F(Rules, APatternThatDoesNotCompileIsAViolationAndNeverMatches) {
    server.clear_journal();
    // The open parenthesis makes the expression invalid, and this is reported when the rule is
    // added. Sending the very same text afterwards finds no match, so there is no fallback to an
    // exact comparison.
    server.add_rule(pattern("SELECT (", -1, 1));
    ASSERT_EQ(kinds(server), std::vector<JournalEntry::Kind>{JournalEntry::Kind::Violation});
    EXPECT_NE(server.journal()[0].detail.find("SELECT ("), std::string::npos);
    EXPECT_EQ(answer("SELECT ("), -1);
}

// Each rule is set up to miss for a different reason. The messages number them from 1 in the order
// they were added, so moving a rule changes the expected texts.
TEST_F(Rules, AnUnmatchedStatementSaysWhyNoRuleAnswered) {
    server.add_rule(exact("SELECT A FROM T WHERE B = 1"));
    server.add_rule(exact("DELETE FROM T", 1));
    server.add_rule(pattern("UPDATE T SET .*", 0));
    Rule waiting = exact("SELECT COUNT(*) FROM NEW_T");
    // Holds the rule back until the named statement has run in the session. This test doesn't run
    // it, so the rule fits by text but cannot answer.
    waiting.after = "CREATE TABLE NEW_T (A INT)";
    server.add_rule(waiting);
    // Uses up the only use of rule 2, so the same text in the table below is reported as spent.
    EXPECT_EQ(answer("DELETE FROM T"), 0);
    struct Case {
        const char* text;
        const char* why;  // after "unmatched statement: TEXT"
    };
    // In the first row "SELECT A FROM T WHERE B = " takes 26 places, so the digits differ at 27.
    // In the second the double blank is folded before counting, which puts "C" at 23, and both
    // texts are quoted from there on.
    const Case cases[] = {
        {"SELECT A FROM T WHERE B = 2", "; nearest rule 1 \"SELECT A FROM T WHERE B = 1\" differs at position 27: \"2\" against \"1\""},
        {"SELECT A FROM T  WHERE C = 1 AND D = 22",
         "; nearest rule 1 \"SELECT A FROM T WHERE B = 1\" differs at position 23: \"C = 1 AND D = 22\" against \"B = 1\""},
        {"select a from t where b = 1", "; rule 1 \"SELECT A FROM T WHERE B = 1\" differs only in case"},
        {"DELETE FROM T", "; rule 2 \"DELETE FROM T\" fits, but its uses are spent"},
        {"UPDATE T SET A = 1", "; rule 3 \"UPDATE T SET .*\" fits, but its uses are spent"},
        {"SELECT COUNT(*) FROM NEW_T",
         "; rule 4 \"SELECT COUNT(*) FROM NEW_T\" fits, but answers only after \"CREATE TABLE NEW_T (A INT)\" ran"},
        {"INSERT INTO T VALUES (1)", ""},  // nothing near: nothing to add
    };
    for (const Case& c : cases) {
        // Misses add up in the server, so the list is emptied to leave only the one this case
        // causes.
        server.forget_violations();
        const sim::Reply reply = server.respond(session, "ora73", c.text);
        const std::string expected = "unmatched statement: " + sim::fold_white_space(c.text) + c.why;
        ASSERT_TRUE(reply.error) << c.text;
        EXPECT_EQ(reply.error->text, expected);
        EXPECT_EQ(server.violations(), std::vector<std::string>{expected});
    }
}

// Violations are kept apart from the journal, so a test that clears the journal halfway can't lose
// a failure; forget_violations is the separate way to drop them.
TEST_F(Rules, ClearingTheJournalKeepsItsViolations) {
    answer("SELECT 9");
    server.clear_journal();
    EXPECT_TRUE(server.journal().empty());
    EXPECT_EQ(server.violations(), std::vector<std::string>{"unmatched statement: SELECT 9"});
    server.forget_violations();
    EXPECT_TRUE(server.violations().empty());
}

TEST_F(Rules, ARuleWithStateAnswersOnlyAfterItsStatementRanAndARollbackUndoesIt) {
    Rule create = exact("CREATE TABLE T (A INT)");
    server.add_rule(create);
    server.add_rule(exact("INSERT INTO T VALUES (1)", -1, 5));
    Rule failing = exact("DROP TABLE T");
    failing.reply.error = Error{942, "no such table", 0, 0};
    server.add_rule(failing);
    // The two conditional rules must stand before the unconditional one, since the first rule that
    // fits answers. If the tag 3 rule came first it would answer every select here.
    Rule found = exact("SELECT * FROM T", -1, 1);
    // The two blanks are deliberate: the condition is folded before it is compared with the
    // statements that ran.
    found.after = "INSERT INTO T  VALUES (1)";
    server.add_rule(found);
    Rule dropped = exact("SELECT * FROM T", -1, 2);
    dropped.after = "DROP TABLE T";
    dropped.optional = true;
    server.add_rule(dropped);
    server.add_rule(exact("SELECT * FROM T", -1, 3));  // before any of them

    EXPECT_EQ(answer("SELECT * FROM T"), 3);
    EXPECT_EQ(answer("INSERT INTO T VALUES (1)"), 5);
    EXPECT_EQ(answer("SELECT * FROM T"), 1) << "the session's own uncommitted statement counts";
    // A false result means no error. The insert is forgotten with the transaction, so the select
    // falls through to tag 3 again.
    ASSERT_FALSE(server.rollback(session, "ora73"));
    EXPECT_EQ(answer("SELECT * FROM T"), 3) << "rolled back";
    answer("INSERT INTO T VALUES (1)");
    ASSERT_FALSE(server.commit(session, "ora73"));
    // The commit made the insert permanent, so this rollback has nothing to undo and the select
    // stays at tag 1.
    ASSERT_FALSE(server.rollback(session, "ora73"));
    EXPECT_EQ(answer("SELECT * FROM T"), 1) << "committed before the rollback";
    // The drop answers with error 942 and so doesn't count as having run. The rule waiting for it
    // stays closed, and tag 2 is not seen in this test.
    answer("DROP TABLE T");
    EXPECT_EQ(answer("SELECT * FROM T"), 1) << "a statement that failed did not run";
    answer("CREATE TABLE T (A INT)");
}

TEST_F(Rules, ExecutionsListTheInputsOfEveryEntryThatHasThem) {
    JournalEntry call{JournalEntry::Kind::Call, "ora73", session, "oexec", ":A=1"};
    // The second input is far longer than a journal line would usefully show, which proves that
    // inputs are kept as values and not recovered from the printed detail.
    call.inputs = {{":A", Value::of_int(1)}, {":B", Value::of_text(std::string(70000, 'x'))}};
    server.record(call);
    // This entry has no inputs and must be skipped, so three recorded calls give two executions.
    server.record({JournalEntry::Kind::Call, "ora73", session, "ofen", "rows=1"});
    call.inputs = {{":A", Value::null()}};
    server.record(call);
    const std::vector<std::vector<sim::Input>> executions = server.executions();
    ASSERT_EQ(executions.size(), 2u);
    ASSERT_EQ(executions[0].size(), 2u);
    EXPECT_EQ(executions[0][1].value.text.size(), 70000u) << "long values whole";
    EXPECT_TRUE(executions[1][0].value.is_null());
}

TEST_F(Rules, FaultsFailTheNthUseOfACallOnceOrFromThenOn) {
    // The fields are the call's name, which use of it fails, whether later uses fail too, and the
    // error.
    server.add_fault({"oexec", 2, false, Error{1013, "cancelled", 0, 0}});
    server.add_fault({"ofen", 3, true, Error{3113, "end-of-file", 0, 0}});
    std::string seen;
    // Uses are counted by call name. In the second round oexec fails once and recovers; from the
    // third on ofen keeps failing, which gives one "exec/fetch" pair per round in the string.
    for (int i = 0; i < 5; ++i) {
        const std::optional<Error> exec = server.call_fault("oexec");
        const std::optional<Error> fetch = server.call_fault("ofen");
        seen += std::to_string(exec ? exec->number : 0) + "/" + std::to_string(fetch ? fetch->number : 0) + " ";
    }
    EXPECT_EQ(seen, "0/0 1013/0 0/3113 0/3113 0/3113 ");
    EXPECT_FALSE(server.call_fault("oparse")) << "other calls never fail";
}

TEST(Databases, ASessionUsesTheDatabasesOfItsNamedServer) {
    Server server;
    server.add_server({"Sales", {"master", "Orders"}, ""});
    server.add_login({"sa", "pw", "*", {}});
    Error error;
    // "SALES" finds the server added as "Sales", so server names compare without case. The second
    // logon names no known server but is still accepted, because the login allows any.
    const int named = server.logon("mssql", "sa", "pw", "SALES", Error{}, &error);
    const int unnamed = server.logon("mssql", "sa", "pw", "elsewhere", Error{}, &error);
    EXPECT_EQ(server.current_database(named), "master") << "the first when no default is named";
    // A false result means that the switch was accepted.
    EXPECT_FALSE(server.use_database(named, "orders"));
    EXPECT_EQ(server.current_database(named), "Orders") << "as the server spells it";
    const std::optional<Error> refused = server.use_database(named, "payroll");
    ASSERT_TRUE(refused);
    // The message spells the server as it was added and the database as the caller asked for it.
    // The refusal leaves the current database unchanged.
    EXPECT_EQ(refused->text, "server Sales has no database payroll");
    EXPECT_EQ(server.current_database(named), "Orders");
    EXPECT_EQ(server.current_database(unnamed), "");
    // A server that wasn't described has no list to check against, so it starts with an empty
    // database name and accepts whatever it is given.
    EXPECT_FALSE(server.use_database(unnamed, "anything"));
    EXPECT_EQ(server.current_database(unnamed), "anything");
    EXPECT_TRUE(server.use_database(99, "master"));
    // Only the call on session 99 counts. The refused "payroll" is an ordinary server error and
    // not a misuse of the simulator.
    EXPECT_EQ(server.violations().size(), 1u) << "a session that is not open";
}

// Login notices reach the face both with an accepted session and with a
// refusal; a use-database rule decides over the named server's list.
TEST(Databases, LoginNoticesUseRulesAndTheServerVersion) {
    Server server;
    server.add_server({"Sales", {"master", "sales"}, ""});
    sim::NamedServer old{"OLD", {}, ""};
    old.version = {4, 21};
    server.add_server(old);
    // The login carries a notice to be delivered on success, while the one below carries a notice
    // together with its refusal.
    Login accepted{"sa", "pw", "*", {}};
    accepted.messages = {sim::Message{5701, 10, 1, "context", sim::Phase::Login}};
    Login refused{"gone", "pw", "*", Error{4002, "login failed", 14, 1}};
    refused.messages = {sim::Message{10003, 9, 0, "no reply", sim::Phase::Login}};
    refused.messages[0].origin = sim::Origin::Library;
    refused.messages[0].sessionless = true;
    server.add_login(accepted);
    server.add_login(refused);

    Rule denied;
    // Makes the rule answer database switches and not statements; its text is then the name of the
    // database.
    denied.request = sim::Request::UseDatabase;
    denied.match.text = "payroll";
    denied.reply.error = Error{916, "not a user of payroll", 14, 1};
    denied.reply.messages = {sim::Message{916, 14, 1, "not a user of payroll", sim::Phase::Use}};
    // The copy keeps the error of the first rule but loses its message. It names "sales", which
    // the server does list, so its refusal shows that a rule comes before the list.
    Rule silent = denied;
    silent.match.text = "sales";
    silent.reply.messages.clear();
    Rule switched;
    switched.request = sim::Request::UseDatabase;
    switched.match.text = "archive";
    switched.reply.messages = {sim::Message{5701, 10, 1, "Changed to archive", sim::Phase::Use}};
    server.add_rule(denied);
    server.add_rule(silent);
    server.add_rule(switched);

    Error error;
    // Starts with a stale notice to prove that logon replaces the vector and doesn't append to it.
    // The unknown login below must likewise leave it empty.
    std::vector<sim::Message> notices{sim::Message{1, 0, 0, "stale"}};
    const int session = server.logon("mssql", "sa", "pw", "SALES", Error{}, &error, &notices);
    ASSERT_GT(session, 0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].number, 5701);
    EXPECT_EQ(server.logon("mssql", "gone", "pw", "SALES", Error{}, &error, &notices), 0);
    EXPECT_EQ(error.number, 4002);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].sessionless);
    EXPECT_EQ(server.logon("mssql", "nobody", "pw", "SALES", Error{}, &error, &notices), 0);
    EXPECT_TRUE(notices.empty()) << "no login, no notices";

    std::vector<sim::Message> messages;
    // The messages are delivered alongside the error. The same vector is passed to every switch,
    // so the calls after this one also prove that old messages are removed.
    const std::optional<Error> refusal = server.use_database(session, "payroll", &messages);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->number, 916);
    ASSERT_EQ(messages.size(), 1u) << "a refusal with its message";
    EXPECT_EQ(messages[0].phase, sim::Phase::Use);
    ASSERT_TRUE(server.use_database(session, "sales", &messages)) << "the rule wins over the listed database";
    EXPECT_TRUE(messages.empty()) << "and a refusal without any";
    EXPECT_FALSE(server.use_database(session, "archive", &messages)) << "not listed, but the rule accepts it";
    EXPECT_EQ(messages.at(0).text, "Changed to archive");
    EXPECT_EQ(server.current_database(session), "archive");
    EXPECT_FALSE(server.use_database(session, "master", &messages)) << "no rule: the server's list";
    EXPECT_TRUE(messages.empty());

    std::vector<std::string> uses;
    for (const JournalEntry& entry : server.journal())
        if (entry.kind == JournalEntry::Kind::Use) uses.push_back(sim::format_entry(entry).substr(2));
    EXPECT_EQ(uses, (std::vector<std::string>{"use mssql s1 payroll", "use mssql s1 sales", "use mssql s1 archive",
                                              "use mssql s1 master"}));
    EXPECT_TRUE(server.violations().empty());
    EXPECT_TRUE(server.unused_rules().empty());

    // "Sales" was added without a version, so it reports the default 6.50. The logon to "old"
    // below finds "OLD" and gets the 4.21 that was set on it.
    EXPECT_EQ(server.version(session).major_version, 6);
    EXPECT_EQ(server.version(session).minor_version, 50);
    const int on_old = server.logon("mssql", "sa", "pw", "old", Error{}, &error);
    EXPECT_EQ(server.version(on_old).major_version, 4);
    EXPECT_EQ(server.version(on_old).minor_version, 21);
}

// Option items take effect where they stand in the batch: the statement
// is answered under those before it, each item adds a result of its own,
// and the journal keeps the exact text, the items and the options in force.
TEST(Batches, OptionItemsTakeEffectWhereTheyStand) {
    Server server;
    server.add_login({"sa", "pw", "*", {}});
    // The first three rules share one text and differ only in the options they need, so the
    // session's options decide which one answers. Option names are written in mixed case to show
    // that case doesn't matter.
    Rule compiled = sim::query_rule("select a from t", {}, {});
    compiled.options = {{"NOEXEC", "on"}};
    compiled.reply.results[0].rows_affected = 0;
    compiled.reply.messages = {sim::Message{6201, 0, 0, "plan", sim::Phase::Result, 0}};
    Rule described = sim::query_rule("select a from t", {sim::column("a", sim::Kind::Int4)}, {});
    // This rule must come before the next one: with fmtonly on and noexec off both would fit, and
    // the first gives the column without rows.
    described.options = {{"fmtonly", "on"}, {"noexec", "off"}};
    Rule ran = sim::query_rule("select a from t", {sim::column("a", sim::Kind::Int4)}, {{Value::of_int(1)}});
    ran.options = {{"noexec", "off"}};
    Rule fmtonly;
    fmtonly.match.text = "set fmtonly on";
    // The answer itself switches the option on for the session, as the statement would on a real
    // server.
    fmtonly.reply.set_options = {{"FMTONLY", "on"}};
    for (const Rule& rule : {compiled, described, ran, fmtonly}) server.add_rule(rule);
    Error error;
    const int s = server.logon("mssql", "sa", "pw", "S", Error{}, &error);

    using Item = sim::BatchItem;
    // The two option items precede the text, so it is answered with both on. The text is split in
    // two to show that the pieces are joined before a rule is looked up.
    const sim::Batch check{{Item{Item::Kind::SetOption, "showplan"}, Item{Item::Kind::SetOption, "noexec"},
                            Item{Item::Kind::Text, "select a "}, Item{Item::Kind::Text, "from t"}}};
    auto reply = server.respond_batch(s, "mssql", check);
    ASSERT_EQ(reply->results.size(), 3u) << "one result per option item, then the statement's";
    EXPECT_TRUE(reply->results[0].columns.empty());
    EXPECT_EQ(reply->results[2].rows_affected, 0) << "answered under NOEXEC";
    // The message was scripted for result 0 of the rule. The two option items put their own
    // results in front, so it has to move to index 2 to stay with the statement.
    EXPECT_EQ(reply->messages.at(0).result, 2) << "the statement's messages move with its result";
    const JournalEntry& sent = server.journal().back();
    EXPECT_EQ(sent.detail, "select a from t");
    EXPECT_EQ(sent.items.size(), 4u);
    // Setting an option without a value means "on". The options are printed in lower case and in
    // the order of their names, so noexec comes first although showplan was set first.
    EXPECT_EQ(sim::format_entry(sent).substr(2), "statement mssql s1 select a from t [noexec=on showplan=on]");

    const sim::Batch last{{Item{Item::Kind::Text, "select a from t"}, Item{Item::Kind::ClearOption, "noexec"}}};
    reply = server.respond_batch(s, "mssql", last);
    ASSERT_EQ(reply->results.size(), 2u);
    EXPECT_EQ(reply->results[0].rows_affected, 0) << "compiled only: NOEXEC goes off after the statement";
    EXPECT_TRUE(reply->results[1].columns.empty());
    // Options outlast the batch: showplan stays on from the first one, and the cleared noexec is
    // removed from the map instead of being kept as "off".
    EXPECT_EQ(server.options(s), (std::map<std::string, std::string>{{"showplan", "on"}}));
    // An option that isn't set satisfies a condition of "off", so the third rule answers now and
    // returns its row.
    EXPECT_EQ(server.respond(s, "mssql", "select a from t").results[0].rows.size(), 1u);

    server.respond(s, "mssql", "set fmtonly on");
    EXPECT_TRUE(server.respond(s, "mssql", "select a from t").results[0].rows.empty()) << "the flag the rule set";
    server.set_option(s, "FmtOnly", "off");

    // A batch of options alone still gives one result per item and one journal entry, whose text
    // is empty.
    reply = server.respond_batch(s, "mssql", sim::Batch{{Item{Item::Kind::SetOption, "textsize", "270"}}});
    EXPECT_EQ(reply->results.size(), 1u) << "no text: no rule asked";
    EXPECT_EQ(server.journal().back().detail, "");
    EXPECT_EQ(server.text_size(s), 270);
    EXPECT_EQ(server.respond(s, "mssql", "select a from t").results[0].rows.size(), 1u);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(server.violations().empty()) << server.violations().front();
    EXPECT_TRUE(server.unused_rules().empty());

    server.set_option(s, "noexec");
    server.clear_journal();
    server.set_lenient(true);
    Rule late = sim::query_rule("select b from t", {}, {});
    // Showplan is still on from the first batch, so this rule fits by text but not by its options.
    // The error must name the options it is waiting for.
    late.options = {{"showplan", "off"}};
    server.add_rule(late);
    EXPECT_NE(server.respond(s, "mssql", "select b from t").error.value_or(Error{}).text.find(
                  "fits, but answers only with the options [showplan=off]"),
              std::string::npos);
}

// A remote call is answered by a rule on the procedure's name, never by a
// statement rule of the same text, and the journal decodes its parameters.
TEST(RemoteCalls, AnsweredByNameAndJournaledWithTheirParameters) {
    Server server;
    server.add_login({"sa", "pw", "*", {}});
    // The statement rule comes first and has the same text. It must be passed over, because a rule
    // answers only its own kind of request.
    Rule statement;
    statement.match.text = "sp_qsproc";
    statement.optional = true;
    Rule call;
    call.request = sim::Request::RemoteCall;
    call.match.text = "sp_qsproc";
    call.reply.return_status = 4;
    call.reply.returned = {{Value::of_text("out"), -1}, {Value::null(), 56}};
    server.add_rule(statement);
    server.add_rule(call);
    Error error;
    const int s = server.logon("nvx", "sa", "pw", "S", Error{}, &error);

    // Each parameter has a type number, a value and, for two of them, the output mark. Together
    // they cover an integer, a text with a quote, NULL and raw bytes.
    const sim::RemoteCall sent{"sp_qsproc",
                               {{56, Value::of_int(7)}, {39, Value::of_text("O'Hara"), true},
                                {35, Value::null(), true}, {45, Value::of_bytes("\x01\xab")}}};
    const auto reply = server.call_remote(s, "nvx", sent);
    EXPECT_EQ(reply->return_status, 4);
    EXPECT_EQ(reply->returned.size(), 2u);
    const JournalEntry& entry = server.journal().back();
    // The journal doubles the quote inside the text, prints bytes in hexadecimal and marks output
    // parameters, so that the line can be read without the raw values.
    EXPECT_EQ(sim::format_entry(entry).substr(2),
              "remote-call nvx s1 sp_qsproc 56:7, 39:'O''Hara' output, 35:NULL output, 45:0x01ab");
    ASSERT_EQ(entry.inputs.size(), 4u);
    // The parameters have no names, so their inputs are named by position from 1. The value behind
    // ":2" is the plain text, without the doubled quote of the printed line.
    EXPECT_EQ(entry.inputs[1].name, ":2");
    EXPECT_EQ(entry.inputs[1].value.text, "O'Hara");
    EXPECT_TRUE(server.violations().empty());

    const auto unknown = server.call_remote(s, "nvx", sim::RemoteCall{"sp_qsprocs", {}});
    ASSERT_TRUE(unknown->error);
    // The rule's text is nine characters long, so the two differ at position 10, where the rule
    // has nothing left and shows as "". It is called rule 2 because the statement rule is counted
    // too.
    EXPECT_EQ(unknown->error->text,
              "unmatched remote call: sp_qsprocs; nearest rule 2 \"sp_qsproc\" differs at position 10: \"s\" against \"\"");
    EXPECT_EQ(server.violations().size(), 1u);
}

// A cursor's rows come from a cursor rule; its positioned update and delete
// have outcomes of their own, and each step reaches the journal.
TEST(Cursors, OpenedByTextWithScriptedPositionedOperations) {
    Server server;
    server.add_login({"sa", "pw", "*", {}});
    Rule open = sim::query_rule("select a from t", {sim::column("a", sim::Kind::Int4)},
                                {{Value::of_int(1)}, {Value::of_int(2)}});
    open.request = sim::Request::Cursor;
    Rule updated;
    updated.request = sim::Request::CursorUpdate;
    updated.match.text = "update t set a = 5";
    updated.reply.rows_affected = 1;
    Rule locked;
    locked.request = sim::Request::CursorUpdate;
    // The pattern also fits "a = 5" but stands after the exact rule, so that update succeeds and
    // only "a = 6" reaches the scripted error.
    locked.match = {Match::How::Pattern, "update t set a = .*"};
    locked.reply.error = Error{16934, "row changed", 10, 1};
    Rule deleted;
    deleted.request = sim::Request::CursorDelete;
    // A positioned delete has no text of its own here, so its rule matches the text of the cursor.
    deleted.match.text = "select a from t";
    for (const Rule& rule : {open, updated, locked, deleted}) server.add_rule(rule);
    Error error;
    const int s = server.logon("nvx", "sa", "pw", "S", Error{}, &error);

    EXPECT_TRUE(server.respond(s, "nvx", "select a from t").error) << "a cursor rule answers no statement";
    // The statement above was expected to fail and left a violation; without this the later check
    // for none would fail.
    server.forget_violations();
    const auto rows = server.open_cursor(s, "nvx", "select  a from t");
    ASSERT_EQ(rows->results.size(), 1u);
    EXPECT_EQ(rows->results[0].rows.size(), 2u);
    EXPECT_FALSE(server.cursor_update(s, "nvx", "update t set a = 5")->error);
    EXPECT_EQ(server.cursor_update(s, "nvx", "update t set a = 6")->error.value_or(Error{}).number, 16934);
    EXPECT_FALSE(server.cursor_delete(s, "nvx", "select  a from t")->error);
    server.close_cursor(s, "nvx", "select  a from t");

    std::vector<std::string> lines;
    for (const JournalEntry& entry : server.journal())
        if (entry.kind != JournalEntry::Kind::Logon && entry.kind != JournalEntry::Kind::Statement &&
            entry.kind != JournalEntry::Kind::Violation)
            lines.push_back(sim::format_entry(entry).substr(sim::format_entry(entry).find(' ') + 1));
    // The double blank survives in the journal although the rules matched the folded text. The
    // update with the scripted error is listed like the others.
    EXPECT_EQ(lines, (std::vector<std::string>{"cursor-open nvx s1 select  a from t",
                                               "cursor-update nvx s1 update t set a = 5",
                                               "cursor-update nvx s1 update t set a = 6",
                                               "cursor-delete nvx s1 select  a from t",
                                               "cursor-close nvx s1 select  a from t"}));
    EXPECT_TRUE(server.violations().empty());
    // Comes after the check for no violations because no cursor rule fits this text. The message
    // speaks of a cursor and not of a statement, and position 8 is the place after "select ".
    EXPECT_EQ(server.open_cursor(s, "nvx", "select b from t")->error.value_or(Error{}).text,
              "unmatched cursor: select b from t; nearest rule 1 \"select a from t\" differs at position 8: "
              "\"b from t\" against \"a from t\"");
}

// Sets up three rules around stored long values: one whose row refers to a value by key, one that
// stores NULL under the same key, and one that answers READTEXT from a second key.
class LongValues : public ::testing::Test {
protected:
    LongValues() {
        server.add_login({"sa", "pw", "*", {}});
        // The row holds only the key "notes.body:1". What a select returns is looked up when it is
        // answered, so the same rule shows each later change of the value.
        Rule locate = sim::query_rule("select body from notes", {sim::column("body", sim::Kind::PagedText)},
                                      {{Value::of_stored("notes.body:1")}});
        Rule set_null;
        set_null.match.text = "update notes set body = null";
        set_null.reply.stores = {{"notes.body:1", Value::null()}};
        Rule read;
        // The rule accepts any two numbers, and the slice to return is taken from the numbers in
        // the statement.
        read.match = {Match::How::Pattern, "readtext notes.body @val \\d+ \\d+"};
        read.reply.read_text = "notes.body:2";
        for (const Rule& rule : {locate, set_null, read}) server.add_rule(rule);
        Error error;
        session = server.logon("nvx", "sa", "pw", "S", Error{}, &error);
    }
    sim::ResultSet select() { return server.respond(session, "nvx", "select body from notes").results.at(0); }

    Server server;
    int session = 0;
};

// A value never set has no pointer; the update that sets it NULL makes
// one; a write through it replaces the value and its timestamp.
TEST_F(LongValues, NoPointerThenANullValueThenAWrite) {
    const sim::ResultSet before = select();
    EXPECT_TRUE(before.rows[0][0].is_null());
    EXPECT_EQ(before.rows[0][0].stored, "notes.body:1");
    EXPECT_EQ(before.rows[0][0].text_pointer, "") << "no pointer yet";
    // The null result means the store has no entry yet, which is different from an entry that
    // holds NULL, as found after the update.
    EXPECT_EQ(server.long_value("notes.body:1"), nullptr);
    server.respond(session, "nvx", "update notes set body = null");
    const sim::LongValue* made = server.long_value("notes.body:1");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->pointer.size(), 16u);
    EXPECT_EQ(made->timestamp.size(), 8u);
    EXPECT_TRUE(made->value.is_null()) << "a pointer holding NULL";
    const sim::Value null_with_pointer = select().rows[0][0];
    EXPECT_TRUE(null_with_pointer.is_null());
    EXPECT_EQ(null_with_pointer.text_pointer, made->pointer);
    EXPECT_EQ(null_with_pointer.text_timestamp, made->timestamp);

    // Both are copied because the write below changes the stored entry that made points to, and
    // the old timestamp is needed for the comparison and for the rejected second write.
    const std::string pointer = made->pointer, read_at = made->timestamp;
    const std::string value(64000, 'x');
    // The write names the column, the pointer and the timestamp last read, asks for logging, and
    // announces 64000 bytes that arrive as two pieces of 32000.
    sim::LongWrite write{"notes.body", pointer, read_at, true, 64000, {value.substr(0, 32000), value.substr(32000)}};
    EXPECT_FALSE(server.write_long_value(session, "nvx", write)->error);
    EXPECT_EQ(server.long_value("notes.body:1")->value.text, value);
    // A write gives the value a new timestamp but keeps its pointer, so a client that holds the
    // pointer can go on using it after reading the timestamp again.
    EXPECT_NE(server.long_value("notes.body:1")->timestamp, read_at);
    EXPECT_EQ(server.long_value("notes.body:1")->pointer, pointer);
    const JournalEntry& entry = server.journal().back();
    EXPECT_EQ(sim::format_entry(entry).substr(sim::format_entry(entry).find(' ') + 1),
              "long-write nvx s1 notes.body 64000 bytes in 32000+32000 logged");
    EXPECT_EQ(entry.inputs.at(0).value.text, value);
    EXPECT_EQ(select().rows[0][0].text_timestamp, server.long_value("notes.body:1")->timestamp)
        << "a row read after the write carries the new timestamp";

    // The same write is sent again with the timestamp read before the first one. The mismatch is
    // refused as a server error, so a client can't overwrite a change it hasn't seen.
    EXPECT_EQ(server.write_long_value(session, "nvx", write)->error.value_or(Error{}).text,
              "the text timestamp does not match: the value changed") << "the timestamp read before the write";
    write.pointer = std::string(16, '?');
    EXPECT_TRUE(server.write_long_value(session, "nvx", write)->error) << "an unknown pointer";
    // The stale timestamp and the unknown pointer are things a real server would refuse, so they
    // don't count as misuse.
    EXPECT_TRUE(server.violations().empty());
    // One piece of 32000 remains against an announced 64000. That breaks the protocol between face
    // and simulator, so it is a violation as well as an error.
    write.pieces.pop_back();
    EXPECT_TRUE(server.write_long_value(session, "nvx", write)->error);
    EXPECT_EQ(server.violations().size(), 1u) << "pieces that do not sum to the size";

    server.set_option(session, "textsize", "270");
    EXPECT_EQ(select().rows[0][0].text, std::string(270, 'x')) << "reads honour the text size";
    EXPECT_EQ(server.long_value("notes.body:1")->value.text.size(), 64000u) << "the store keeps it whole";
}

// An execution's input kept as a long value: at once outside a
// transaction; inside one put back by a rollback and kept by a commit.  A
// later select reads what was kept.
TEST_F(LongValues, AnInputStoredInsideAndOutsideATransaction) {
    sim::Reply update;
    // Links the stored key to the name of the input that supplies its value.
    update.input_stores = {{"notes.body:1", ":1"}};
    const auto input = [](const std::string& text) { return std::vector<sim::Input>{{":1", Value::of_bytes(text)}}; };

    // The last argument tells whether the execution is inside a transaction. With false there is
    // nothing to undo later, which makes "first" the value the rollback must bring back.
    server.store_inputs(session, "isqli501", update, input("first"), false);
    EXPECT_EQ(select().rows[0][0].text, "first");
    const std::string pointer = server.long_value("notes.body:1")->pointer;

    server.store_inputs(session, "isqli501", update, input("second"), true);
    EXPECT_EQ(select().rows[0][0].text, "second");
    // This second write in the same transaction tests that the undo keeps the value from before
    // the transaction: restoring just the latest change would give "second".
    server.store_inputs(session, "isqli501", update, input("third"), true);
    EXPECT_FALSE(server.rollback(session, "isqli501"));
    EXPECT_EQ(select().rows[0][0].text, "first") << "both writes of the transaction undone";
    EXPECT_EQ(server.long_value("notes.body:1")->pointer, pointer);

    server.store_inputs(session, "isqli501", update, input("kept"), true);
    EXPECT_FALSE(server.commit(session, "isqli501"));
    EXPECT_FALSE(server.rollback(session, "isqli501"));
    EXPECT_EQ(select().rows[0][0].text, "kept") << "a rollback after the commit undoes nothing";

    sim::Reply fresh;
    fresh.input_stores = {{"notes.body:9", ":1"}};
    server.store_inputs(session, "isqli501", fresh, input("new"), true);
    EXPECT_FALSE(server.rollback(session, "isqli501"));
    // Undoing a newly created value must remove the entry itself; an entry left behind with NULL
    // would look like a value that has a pointer.
    EXPECT_EQ(server.long_value("notes.body:9"), nullptr) << "a value the store did not have is gone again";

    EXPECT_TRUE(server.violations().empty());
    // The reply asks for input ":1" but none is passed. This is a violation, and the stored value
    // has to stay as it was.
    server.store_inputs(session, "isqli501", update, {}, false);
    EXPECT_EQ(server.violations().size(), 1u) << "an input the execution does not have";
    EXPECT_EQ(select().rows[0][0].text, "kept");
}

// READTEXT slices: within the value a row, past its end a failing result
// whose text ends in a blank, the value's length and one character.
TEST_F(LongValues, ReadTextSlicesAndReportsTheLengthPastTheEnd) {
    struct Case {
        size_t length;
        int offset, size;
        int64_t rows;  // -1: the result fails with the length
    };
    // A slice fails when offset plus size passes the end: 4096 + 4096 is more than 5000, while
    // 4096 + 904 reaches it exactly. The last row asks for 0 bytes at the very end, which succeeds
    // with one empty row. Only the sign of rows is tested; the length is checked through the text.
    const Case cases[] = {
        {5000, 0, 4096, 4096}, {5000, 4096, 4096, -1}, {5000, 4096, 904, 904},
        {3000, 0, 4096, -1},   {3000, 0, 3000, 3000},  {8192, 8192, 4096, -1}, {8192, 8192, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " at " + std::to_string(c.offset) + " for " + std::to_string(c.size));
        std::string value;
        // The letters repeat every 26, so a slice taken from a wrong offset is likely to show: at
        // 4096 the right one starts with "o", since 4096 leaves 14 when divided by 26.
        for (size_t i = 0; i < c.length; ++i) value += static_cast<char>('a' + i % 26);
        // Adding a value under the same key replaces the one from the case before.
        server.add_long_value("notes.body:2", Value::of_text(value));
        const std::string text =
            "readtext notes.body @val " + std::to_string(c.offset) + " " + std::to_string(c.size);
        const sim::Reply reply = server.respond(session, "nvx", text);
        ASSERT_EQ(reply.results.size(), 1u);
        const sim::ResultSet& slice = reply.results[0];
        EXPECT_EQ(slice.columns.at(0).kind, sim::Kind::PagedText);
        if (c.rows < 0) {
            ASSERT_TRUE(slice.error);
            EXPECT_EQ(slice.error->number, 7124);
            const std::string& said = slice.error->text;
            const std::string ending = " " + std::to_string(c.length) + ".";
            // Comparing the ending alone leaves the wording free but fixes the place of the
            // length, for example " 5000." at the end.
            EXPECT_EQ(said.substr(said.size() - ending.size()), ending) << said;
            EXPECT_TRUE(slice.rows.empty());
        } else {
            EXPECT_FALSE(slice.error);
            ASSERT_EQ(slice.rows.size(), 1u);
            // An offset equal to the length is allowed by substr and gives an empty string, which
            // the last case depends on.
            EXPECT_EQ(slice.rows[0][0].text, value.substr(c.offset, c.size));
        }
    }
}

// One reply walked as every face does: readiness, results, rows, the
// failure point, rows affected and messages by phase.
TEST(Exchange, WalksAReplyResultByResultAndRowByRow) {
    auto reply = std::make_shared<sim::Reply>();
    sim::ResultSet first;
    first.rows = {{Value::of_int(1)}, {Value::of_int(2)}, {Value::of_int(3)}};
    // Two rows are delivered and then the fetch fails, so the third row is there only to show that
    // it isn't reached.
    first.fetch_error_after = 2;
    first.fetch_error = Error{1013, "cancelled", 0, 0};
    sim::ResultSet second;
    second.rows = {{Value::of_int(4)}};
    second.rows_affected = 9;
    reply->results = {first, second};
    // The first two polls find the reply not ready, and the third succeeds.
    reply->polls = 2;
    reply->messages = {sim::Message{1, 0, 0, "exec"},
                       sim::Message{2, 0, 0, "row 1 of result 1", sim::Phase::Row, 0, 1},
                       sim::Message{3, 0, 0, "before result 2", sim::Phase::Result, 1},
                       sim::Message{4, 0, 0, "end", sim::Phase::End}};
    sim::Message at_poll{5, 0, 0, "second poll", sim::Phase::Poll};
    at_poll.poll = 2;
    reply->messages.push_back(at_poll);
    sim::Exchange exchange(reply);
    exchange.send();
    EXPECT_TRUE(exchange.pending());
    EXPECT_FALSE(exchange.poll());
    // Poll messages are asked for by the number of polls made. After one poll there is nothing,
    // and after two the message with poll = 2 is found.
    EXPECT_TRUE(exchange.messages(sim::Phase::Poll, exchange.polls_made()).empty());
    EXPECT_FALSE(exchange.poll());
    EXPECT_EQ(exchange.messages(sim::Phase::Poll, exchange.polls_made()).at(0).number, 5);
    EXPECT_TRUE(exchange.poll());
    EXPECT_EQ(exchange.polls_made(), 3);
    EXPECT_FALSE(exchange.pending());
    EXPECT_EQ(exchange.result(), nullptr) << "no result before the results start";
    exchange.start_results();

    const Error* failure = nullptr;
    ASSERT_NE(exchange.peek_row(&failure), nullptr);
    // Peeking again must give the same row, since only take_row moves on.
    EXPECT_EQ((*exchange.peek_row())[0].integer, 1);
    exchange.take_row();
    EXPECT_EQ(exchange.messages(sim::Phase::Row, 1).at(0).number, 2);
    EXPECT_TRUE(exchange.messages(sim::Phase::Row, 0).empty());
    exchange.take_row();
    EXPECT_EQ((*exchange.last_row())[0].integer, 2);
    EXPECT_EQ(exchange.peek_row(&failure), nullptr);
    // A null row has two meanings, and the failure pointer tells them apart: set at a failed
    // fetch, null at the end of the rows. The later peek shows that it is reset and not left from
    // here.
    ASSERT_NE(failure, nullptr) << "the failure point";
    EXPECT_EQ(failure->number, 1013);
    // The first result has no scripted count, so the number comes from the rows taken so far.
    EXPECT_EQ(exchange.rows_affected(), 2) << "the rows delivered";

    ASSERT_TRUE(exchange.next_result());
    EXPECT_EQ(exchange.result_index(), 1u);
    EXPECT_EQ(exchange.messages(sim::Phase::Result).at(0).number, 3);
    EXPECT_EQ(exchange.rows_affected(), 9) << "scripted per result";
    // Moving to the next result drops the last row, so a face can't read a row of the previous
    // result by accident.
    EXPECT_EQ(exchange.last_row(), nullptr);
    exchange.take_row();
    EXPECT_EQ(exchange.peek_row(&failure), nullptr);
    EXPECT_EQ(failure, nullptr) << "the end of the rows";
    EXPECT_FALSE(exchange.next_result());
    EXPECT_EQ(exchange.messages(sim::Phase::End).at(0).number, 4);
    // Messages are looked up by phase, not handed out once, so the one from execution can still be
    // read after the results have ended.
    EXPECT_EQ(exchange.messages(sim::Phase::Execute).at(0).number, 1);
    EXPECT_EQ(exchange.rows_affected(), reply->rows_affected) << "past the last result: the reply's";
}

TEST(Exchange, ReadinessAtATimeOnTheFacesClock) {
    auto reply = std::make_shared<sim::Reply>();
    // The time is compared with what the caller passes to poll, so 999 is too early and 1000 is
    // enough. Polls is set to never ready on purpose, to show that the time takes precedence.
    reply->ready_at = 1000;
    reply->polls = -1;  // ignored when the time is given
    sim::Exchange exchange(reply);
    EXPECT_FALSE(exchange.never_ready());
    exchange.send();
    EXPECT_FALSE(exchange.poll(999));
    EXPECT_TRUE(exchange.poll(1000));

    auto never = std::make_shared<sim::Reply>();
    // A count of -1 means the reply doesn't become ready however often it is polled; cancelling is
    // what ends the wait.
    never->polls = -1;
    sim::Exchange stuck(never);
    stuck.send();
    for (int i = 0; i < 100; ++i) ASSERT_FALSE(stuck.poll());
    EXPECT_TRUE(stuck.never_ready());
    stuck.cancel();
    EXPECT_FALSE(stuck.pending());
}

TEST(Install, CurrentIsTheInstalledServer) {
    // The installed server is shared by the whole process, so this also requires that no earlier
    // test left one installed.
    EXPECT_EQ(sim::current(), nullptr);
    Server kept;
    sim::install(&kept);
    EXPECT_EQ(sim::current(), &kept);
    {
        Server passing;
        sim::install(&passing);
    }
    EXPECT_EQ(sim::current(), nullptr) << "a destroyed server must not stay installed";
    sim::install(&kept);
    sim::install(nullptr);
    EXPECT_EQ(sim::current(), nullptr);
}

}  // namespace
