/*
 * Sets up and checks the surroundings of each DB-Library test. SetUp clears what an earlier test
 * left, installs the simulated server and registers two handlers that append to one file-level
 * list, which handled() exposes. Tests then script replies, run commands and read the server's
 * journal back through the helpers here. TearDown turns leftover violations and unused rules into
 * failures before it resets the library.
 */
#include "platform/dblib/tests/dblib_test_support.h"

#include <ostream>

#include "platform/win16/win16_control.h"

namespace {

// The handlers are plain functions with no fixture to write to, so their record is kept at file
// level. It outlives a test, as does error_answer, and SetUp must restore both.
std::vector<HandlerCall> calls;
int16_t error_answer = DBHANDLER_CANCEL;

int16_t record_message(DBPROC dbproc, DBINT number, int16_t state, int16_t severity, const char* text) {
    calls.push_back({false, dbproc, number, severity, state, text ? text : "(NULL)"});
    return 0;
}

int16_t record_error(DBPROC dbproc, int16_t severity, int16_t number, int16_t, const char* text, const char*) {
    // The state is stored as 0, as library_error does, so that recorded and expected calls compare
    // equal. A null text becomes "(NULL)" because a std::string cannot be built from null.
    calls.push_back({true, dbproc, number, severity, 0, text ? text : "(NULL)"});
    return error_answer;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const HandlerCall& c) {
    return out << (c.error ? "error" : "message") << "{" << c.dbproc << ", " << c.number << ", sev " << c.severity
               << ", state " << c.state << ", \"" << c.text << "\"}";
}

HandlerCall server_message(DBPROC dbproc, int32_t number, int severity, std::string text, int state) {
    return {false, dbproc, number, severity, state, std::move(text)};
}

HandlerCall library_error(DBPROC dbproc, int32_t number, int severity, std::string text) {
    return {true, dbproc, number, severity, 0, std::move(text)};
}

void DblibTest::SetUp() {
    dblib::reset();
    win16::reset();
    calls.clear();
    error_answer = DBHANDLER_CANCEL;
    server_.add_login({"sa", "secret", "SRV", std::nullopt});
    sim::install(&server_);
    dbinit();
    dbmsghandle(record_message);
    dberrhandle(record_error);
}

void DblibTest::TearDown() {
    // A test that misuses the library on purpose must call forget_violations first, and a rule
    // that may go unsent must be marked optional.
    EXPECT_EQ(server_.violations(), std::vector<std::string>{});
    EXPECT_EQ(server_.unused_rules(), std::vector<std::string>{});
    dblib::reset();
    // server_ is a member and dies with the fixture, so it must not stay installed.
    sim::install(nullptr);
}

LOGINREC* DblibTest::login() {
    LOGINREC* l = dblogin();
    dbsetlname(l, "sa", DBSETUSER);
    dbsetlname(l, "secret", DBSETPWD);
    return l;
}

DBPROC DblibTest::open() {
    LOGINREC* l = login();
    const DBPROC dbproc = dbopen(l, "SRV");
    dbfreelogin(l);
    // EXPECT and not ASSERT, since ASSERT needs a function returning void; a failed open therefore
    // still hands its 0 to the caller.
    EXPECT_NE(dbproc, 0);
    return dbproc;
}

void DblibTest::add_rule(const std::string& sql, sim::Reply reply, int uses) {
    sim::Rule rule;
    rule.match.text = sql;
    rule.reply = std::move(reply);
    rule.uses = uses;
    server_.add_rule(std::move(rule));
}

RETCODE DblibTest::exec(DBPROC dbproc, const char* sql) {
    dbcmd(dbproc, sql);
    return dbsqlexec(dbproc);
}

const std::vector<HandlerCall>& DblibTest::handled() const { return calls; }
void DblibTest::clear_handled() { calls.clear(); }
void DblibTest::answer_errors(int16_t answer) { error_answer = answer; }

// The journal lists handler calls ahead of the routine that made them, so they are counted until
// the next "db" entry names it: two handler entries, then dbopen, give dbopen twice. Handler calls
// with no such entry after them are left out.
std::vector<std::string> DblibTest::handler_calls_made_in() const {
    std::vector<std::string> made_in;
    size_t waiting = 0;
    for (const sim::JournalEntry& e : server_.journal()) {
        if (e.kind != sim::JournalEntry::Kind::Call) continue;
        if (e.name.find("handler") != std::string::npos) {
            ++waiting;
        } else if (e.name.rfind("db", 0) == 0) {
            made_in.insert(made_in.end(), waiting, e.name);
            waiting = 0;
        }
    }
    return made_in;
}

std::vector<std::string> DblibTest::calls_named(const std::string& name) const {
    std::vector<std::string> lines;
    for (const sim::JournalEntry& e : server_.journal()) {
        if (e.kind != sim::JournalEntry::Kind::Call || e.name != name) continue;
        const std::string line = sim::format_entry(e);
        // Cuts the sequence number by starting after the first blank. Without a blank, npos + 1
        // wraps to 0 and the whole line is kept.
        lines.push_back(line.substr(line.find(' ') + 1));
    }
    return lines;
}

int DblibTest::forget_violations() {
    const int n = static_cast<int>(server_.violations().size());
    server_.forget_violations();
    return n;
}

sim::Reply rows_reply(std::vector<sim::Column> columns, std::vector<sim::Row> rows) {
    return sim::query_rule("", std::move(columns), std::move(rows)).reply;
}

sim::Message message_at(sim::Phase phase, int32_t number, int severity, std::string text, int result, int row,
                        sim::Origin origin) {
    sim::Message m;
    m.number = number;
    m.severity = severity;
    m.text = std::move(text);
    m.phase = phase;
    m.result = result;
    m.row = row;
    m.origin = origin;
    return m;
}
