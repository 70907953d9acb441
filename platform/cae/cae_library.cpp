// The client's state, the SQLCA outcomes and the journal, the database,
// directory and message services, and the test control.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/cae/cae_internal.h"

namespace cae::detail {

namespace {

// A snapshot of the directory made when the scan opens, so databases cataloged or uncataloged
// later do not show in it. `next` is the index of the record to hand out next. Callers get
// pointers into `entries`, so the vector must not change while its scan is open.
struct Scan {
    std::vector<CaeDirectoryEntry> entries;
    size_t next = 0;
};

// Everything the client remembers between calls. reset() replaces it as a whole, while
// follow_server() clears just the parts that belong to one server, so a new field needs a decision
// about both.
struct State {
    sim::Server* server = nullptr;  // the one the directory below was taken from
    std::vector<sim::DirectoryEntry> directory;
    bool manager_started = false;
    std::optional<Connection> connection;
    Request request;
    std::map<uint16_t, Scan> scans;
    // Raised before use, so the first handle is 1. A change of server clears the scans but not
    // this number, so an old handle is not given out again at once.
    uint16_t last_scan = 0;
    std::vector<LogonSeen> logons;
    std::string upm_user, upm_password;  // of the last UPM logon
    // Index of the next scripted answer in the database's `sign_ons`; it stops at the end of that
    // list.
    std::map<std::string, size_t> sign_ons_used;      // by database, lower case
    // Set by a scripted CAE_ERR_NEEDS_RESTART and cleared by a successful cae_restart_database;
    // sign-ons are refused in between.
    std::map<std::string, bool> needs_restart;        // by database, lower case
    std::map<int32_t, std::optional<std::string>> set_texts;  // nullopt: no text
    std::map<int32_t, std::string> learnt_texts;
    std::optional<std::string> default_text;
    int protocol_faults = 0;
    std::vector<StatementSeen> statements;
    Fidelity fidelity;
};
State state;

// The server keeps the call names as pointers until its journal is read.
struct JournalReadOnUnload {
    // Runs as the library's static objects are destroyed, when the string literals passed as call
    // names are still in memory.
    ~JournalReadOnUnload() {
        if (sim::Server* s = sim::current()) s->journal();
    }
} journal_read_on_unload;

// Takes the directory and the manager state from a newly installed server.
void follow_server() {
    sim::Server* s = sim::current();
    // The same server means nothing to take over, so catalog changes and a manager start made
    // through the client last until another server is installed.
    if (s == state.server) return;
    state.server = s;
    state.directory = s ? s->client_directory().entries : std::vector<sim::DirectoryEntry>{};
    state.manager_started = s && s->client_directory().manager_started;
    // The session belonged to the previous server, so the connection is forgotten with no rollback
    // or logoff. Logons, statements, texts and fidelity are kept.
    state.connection.reset();
    state.scans.clear();
    state.sign_ons_used.clear();
    state.needs_restart.clear();
}

// Builds the fixed-width record a scan hands out. A name longer than its field is cut, and the cut
// is not reported.
CaeDirectoryEntry entry_record(const sim::DirectoryEntry& entry) {
    CaeDirectoryEntry record{};
    put_fixed(record.alias, sizeof record.alias, entry.alias);
    put_fixed(record.database, sizeof record.database, entry.database);
    put_fixed(record.node, sizeof record.node, entry.node);
    put_fixed(record.comment, sizeof record.comment, entry.comment);
    record.type = entry.type;
    record.adapter = entry.adapter;
    return record;
}

// A std::string must not be built from a null pointer, so a null argument from a caller counts as
// an empty text.
std::string text_of(const char* text) { return text ? text : ""; }

}  // namespace

std::string lower(std::string text) {
    // std::tolower is undefined for negative values other than EOF, which a plain char above 127
    // can be; hence the cast to unsigned char.
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

bool same_ignoring_case(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Catches up with a newly installed server first, so state read after this call belongs to the
// server it returns.
sim::Server* server() {
    follow_server();
    return sim::current();
}

Connection* connection() {
    follow_server();
    // The pointer leads into the state itself and dies when the connection is dropped or another
    // server is installed, so fetch it anew for each call.
    return state.connection ? &*state.connection : nullptr;
}

Request& request() { return state.request; }

// Answers a pointer into the server's own description, to be used at once and not kept.
const sim::ClientDatabase* client_database(const std::string& name) {
    sim::Server* s = server();
    if (!s) return nullptr;
    for (const sim::ClientDatabase& database : s->client_directory().databases)
        if (same_ignoring_case(database.name, name)) return &database;
    return nullptr;
}

const Fidelity& current_fidelity() { return state.fidelity; }

void begin_sqlca(CaeSqlca* sqlca) {
    if (!sqlca) return;
    std::memcpy(sqlca->sqlcaid, "SQLCA   ", sizeof sqlca->sqlcaid);
    sqlca->sqlcabc = sizeof *sqlca;
    sqlca->sqlcode = 0;
    sqlca->sqlerrml = 0;
    std::memset(sqlca->sqlerrmc, 0, sizeof sqlca->sqlerrmc);
    // Reads the connection directly, without following a new server. Service therefore calls
    // server() first, so that the product of a connection that is gone is not copied.
    const Connection* c = state.connection ? &*state.connection : nullptr;
    // The product as given, NUL-padded ("SQL0100" and a zero byte); blanks while no database is in use.
    std::memset(sqlca->sqlerrp, c ? '\0' : ' ', sizeof sqlca->sqlerrp);
    // A product that fills the field, such as "SQL01010", is stored with no NUL behind it, so
    // readers must go by the field's size.
    if (c) std::memcpy(sqlca->sqlerrp, c->product.data(), std::min(sizeof sqlca->sqlerrp, c->product.size()));
    std::fill(std::begin(sqlca->sqlerrd), std::end(sqlca->sqlerrd), 0);
    std::memset(sqlca->sqlwarn, ' ', sizeof sqlca->sqlwarn);
    std::memcpy(sqlca->sqlstate, "00000", sizeof sqlca->sqlstate);
}

// Joins the tokens with one separator between neighbours, so an empty token keeps its place: "A",
// "" and "U" become A, two separators and U, with length 4. tokens_of() splits them again the same
// way.
void set_tokens(CaeSqlca* sqlca, const std::vector<std::string>& tokens) {
    if (!sqlca) return;
    std::string joined;
    for (size_t i = 0; i < tokens.size(); ++i) joined += (i ? std::string(1, CAE_TOKEN_SEPARATOR) : "") + tokens[i];
    // What does not fit is dropped, even in the middle of a token, and SQLERRML tells the length
    // actually stored.
    const size_t n = std::min(joined.size(), sizeof sqlca->sqlerrmc);
    std::memset(sqlca->sqlerrmc, 0, sizeof sqlca->sqlerrmc);
    std::memcpy(sqlca->sqlerrmc, joined.data(), n);
    sqlca->sqlerrml = static_cast<int16_t>(n);
}

void fail(CaeSqlca* sqlca, int32_t sqlcode, const std::vector<std::string>& tokens, const char* sqlstate) {
    if (!sqlca) return;
    sqlca->sqlcode = sqlcode;
    set_tokens(sqlca, tokens);
    // An explicit state wins and must supply as many bytes as the field holds, because the whole
    // field is copied. Without one, CAE_NOT_FOUND gets "02000" and a negative code gets blanks;
    // another positive code keeps what begin_sqlca() put there.
    if (sqlstate) std::memcpy(sqlca->sqlstate, sqlstate, sizeof sqlca->sqlstate);
    else if (sqlcode == CAE_NOT_FOUND) std::memcpy(sqlca->sqlstate, "02000", sizeof sqlca->sqlstate);
    else if (sqlcode < 0) std::memcpy(sqlca->sqlstate, "     ", sizeof sqlca->sqlstate);
}

void fail(CaeSqlca* sqlca, const sim::Error& error) {
    learn_text(error);
    std::string sqlstate = error.sqlstate;
    // Brought to exactly five characters, so that a shorter state from a script does not make the
    // copy in the other fail() run past its end.
    sqlstate.resize(5, ' ');
    // The server's own error for a text no rule answers is an error here too.
    const sim::Server* s = sim::current();
    const bool unmatched = s && error.number == s->unmatched_error_number && error.number > 0;
    // An unmatched error numbered 8180 ends as SQLCODE -8180, while other numbers keep their sign.
    // An empty state is passed on as null so that the state is chosen from the SQLCODE.
    fail(sqlca, unmatched ? -error.number : error.number, error.tokens,
         error.sqlstate.empty() ? nullptr : sqlstate.c_str());
}

void set_warning(CaeSqlca* sqlca, int index) {
    // Index 0 is refused because it is the summary flag, which is set along with each single
    // warning.
    if (!sqlca || index < 1 || index > 10) return;
    sqlca->sqlwarn[index] = 'W';
    sqlca->sqlwarn[0] = 'W';
}

void violation(const std::string& text) {
    // Counted even when no server is there to journal it, so inventory() still reports it.
    ++state.protocol_faults;
    if (sim::Server* s = sim::current())
        s->record({sim::JournalEntry::Kind::Violation, kFace, state.connection ? state.connection->session : 0, "",
                   text});
}

void record(const char* name, std::string detail, int64_t answer, std::vector<sim::Input> inputs) {
    sim::Server* s = sim::current();
    if (!s) return;
    // The session is the one at the time of recording. Service records as it ends, so a successful
    // start is journaled under its new session and a stop under session 0.
    sim::JournalEntry entry{sim::JournalEntry::Kind::Call, kFace, state.connection ? state.connection->session : 0,
                            name, std::move(detail)};
    entry.inputs = std::move(inputs);
    // A negative answer is also the entry's error: -1032 gives -1032 twice, while 100 gives answer
    // 100 with error 0.
    entry.outcome = sim::Outcome{answer, answer < 0 ? static_cast<int32_t>(answer) : 0};
    s->record(std::move(entry));
}

std::optional<sim::Error> fault(const char* name) {
    sim::Server* s = sim::current();
    // With no faults scripted the server is not asked at all.
    if (!s || !s->faults_scripted()) return std::nullopt;
    return s->call_fault(name);
}

void learn_text(const sim::Error& error) {
    // The latest text for a number replaces the earlier one, but an error without text does not
    // wipe what was learnt.
    if (!error.text.empty()) state.learnt_texts[error.number] = error.text;
}

std::optional<std::string> message_text_for(int32_t sqlcode) {
    // An entry that holds nullopt ends the search here. It means "no text" and hides both a learnt
    // text and the default.
    if (auto it = state.set_texts.find(sqlcode); it != state.set_texts.end()) return it->second;
    if (auto it = state.learnt_texts.find(sqlcode); it != state.learnt_texts.end()) return it->second;
    return state.default_text;
}

bool held(const std::string& package, int section) {
    const SectionDefinition* definition = section_definition(package, section);
    const bool declared = definition && definition->hold;
    // The toggle reverses whatever was declared. A section without a definition counts as not
    // held, so toggling it makes it held.
    return state.fidelity.hold_toggled.count({package, section}) ? !declared : declared;
}

void note_statement(const std::string& package, int section, uint16_t call_type, const std::string& text) {
    state.statements.push_back({package, section, call_type, text});
}

// Clears just the open flag. The prepared text stays, so sections() goes on listing a closed
// section that has one.
void close_cursors(Connection& c, bool keep_held) {
    for (auto& [package, sections] : c.sections)
        for (auto& [number, section] : sections)
            if (!keep_held || !held(package, number)) section.open = false;
}

}  // namespace cae::detail

using namespace cae::detail;

namespace {

// A service's frame: sets up the SQLCA, answers a scripted fault, and
// journals the call with the SQLCODE it ends with.  A caller that gives no
// SQLCA still gets that SQLCODE as the answer.
class Service {
public:
    // Callers test done() straight after construction and return code() if it is set; the
    // service's own work must not run then.
    Service(const char* name, std::string detail, CaeSqlca* sqlca)
        : name_(name), detail_(std::move(detail)), sqlca_(sqlca ? sqlca : &own_) {
        // Must come before begin_sqlca(), which fills SQLERRP from the connection that following
        // the server may just have dropped.
        sim::Server* s = server();
        begin_sqlca(sqlca_);
        if (!s) {
            fail(sqlca_, CAE_ERR_NO_SERVER);
            done_ = true;
        } else if (std::optional<sim::Error> error = fault(name)) {
            detail_ += ", fault";
            fail(sqlca_, *error);
            done_ = true;
        }
    }
    // Journals on each way out of the service, after the return value has been worked out, so an
    // entry shows the final SQLCODE without the service recording it itself.
    ~Service() { record(name_, std::move(detail_), code()); }
    // A copy would journal the call twice, and its `sqlca_` could still point at the other
    // object's `own_`.
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    // Whether the frame already answered.
    bool done() const { return done_; }
    int32_t code() const { return sqlca_->sqlcode; }
    // Sets the outcome but does not leave the service; the caller has to return or branch around
    // the remaining work.
    void fail_with(int32_t sqlcode, const std::vector<std::string>& tokens = {}) { fail(sqlca_, sqlcode, tokens); }
    void fail_with(const sim::Error& error) { fail(sqlca_, error); }

private:
    // Kept as a bare pointer and passed on to the journal, so it has to be a string literal.
    const char* name_;
    std::string detail_;
    CaeSqlca own_{};
    CaeSqlca* sqlca_;
    bool done_ = false;
};

// The pointer leads into the directory vector, so cataloging, uncataloging or a change of server
// can invalidate it.
const sim::DirectoryEntry* find_entry(const std::string& alias) {
    for (const sim::DirectoryEntry& entry : state.directory)
        if (same_ignoring_case(entry.alias, alias)) return &entry;
    return nullptr;
}

// The answer of this sign-on attempt: the next scripted one, else accepted.
std::optional<sim::Error> scripted_sign_on(const sim::ClientDatabase* database, const std::string& key) {
    // While the mark stands, attempts fail here without using up a scripted answer.
    if (state.needs_restart[key]) return sim::Error{CAE_ERR_NEEDS_RESTART, "", 0, 0, sim::Origin::Server, "57019"};
    if (!database) return std::nullopt;
    size_t& used = state.sign_ons_used[key];
    if (used >= database->sign_ons.size()) return std::nullopt;
    // Each attempt takes one answer and moves on. With an error followed by number 0 in the
    // script, the first attempt fails, the second is accepted, and so are later ones because the
    // list is used up.
    const sim::Error& answer = database->sign_ons[used++];
    if (answer.number == 0) return std::nullopt;
    if (answer.number == CAE_ERR_NEEDS_RESTART) state.needs_restart[key] = true;
    return answer;
}

// Checks the last UPM logon against the database's user, when it has one.
std::optional<sim::Error> refused_login(const sim::ClientDatabase* database) {
    // A database that names no user accepts any logon, or none at all.
    if (!database || database->user.empty()) return std::nullopt;
    // The user is compared without regard to case, the password exactly.
    if (same_ignoring_case(database->user, state.upm_user) && database->password == state.upm_password)
        return std::nullopt;
    return database->login_refusal.value_or(sim::Error{CAE_ERR_LOGIN_REFUSED, "", 0, 0, sim::Origin::Server, "08001"});
}

void sign_on(Service& call, CaeSqlca* sqlca, const std::string& alias) {
    const sim::DirectoryEntry* entry = find_entry(alias);
    if (!entry) return call.fail_with(CAE_ERR_NOT_CATALOGED, {alias});
    const sim::ClientDatabase* database = client_database(entry->database);
    const std::string key = lower(entry->database);
    // The logon is checked before the scripted answers, so a refused logon does not use one up.
    if (std::optional<sim::Error> refusal = refused_login(database)) return call.fail_with(*refusal);
    if (std::optional<sim::Error> answer = scripted_sign_on(database, key)) return call.fail_with(*answer);
    // An entry without a node signs on under its alias instead.
    const std::string node = entry->node.empty() ? entry->alias : entry->node;
    const std::string platform = database ? database->platform : "";
    // The authorization id is the database's own if it has one, then the user of the last UPM
    // logon, then the default.
    const cae::PlatformAnswer preset = cae::platform_answer(
        platform, entry->database,
        database && !database->authorization_id.empty() ? database->authorization_id
        : !state.upm_user.empty()                      ? state.upm_user
                                                       : cae::CAE_DEFAULT_AUTHORIZATION_ID);
    Connection c;
    c.session = server()->open_session(kFace, state.upm_user, node);
    c.alias = entry->alias;
    c.database = entry->database;
    c.product = database && !database->product.empty() ? database->product : preset.product;
    state.connection = std::move(c);
    // The SQLCA was first filled while no database was in use. Filling it again now puts the
    // product into SQLERRP, and it must happen before the tokens are set because it clears them.
    begin_sqlca(sqlca);
    // The database's own tokens replace the preset ones even when the list is empty; only a list
    // that is not set falls back.
    set_tokens(sqlca, database && database->tokens ? *database->tokens : preset.tokens);
}

void drop_connection(bool roll_back) {
    if (!state.connection) return;
    sim::Server* s = sim::current();
    // The server may have ended the session already. Then there is nothing to roll back or log
    // off, and just the client's side is dropped.
    if (s && s->session_open(state.connection->session)) {
        if (roll_back) s->rollback(state.connection->session, kFace);
        s->logoff(state.connection->session);
    }
    state.connection.reset();
}

// Breaks a text into lines of at most `width` characters, at the last
// blank that fits (the blanks at a break dropped); a longer word is cut.
std::string broken_into_lines(const std::string& text, size_t width) {
    if (width == 0) return text;
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        if (text.size() - at <= width) {
            out += text.substr(at);
            break;
        }
        // The search starts one place past the line, so a word ending exactly at the width still
        // fits. "one two three" at width 7 finds the blank at index 7 and gives "one two" and
        // "three".
        size_t end = text.rfind(' ', at + width);
        // No usable blank means the word is longer than the line. Cutting at the full width also
        // makes sure that the loop moves forward.
        if (end == std::string::npos || end <= at) end = at + width;
        std::string line = text.substr(at, end - at);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line;
        at = text.find_first_not_of(' ', end);
        // Only blanks were left, so no line break is added at the end.
        if (at == std::string::npos) break;
        out += "\r\n";
    }
    return out;
}

std::vector<std::string> tokens_of(const CaeSqlca& sqlca) {
    // Starts with one token, so an empty SQLERRMC gives a single empty token rather than none.
    std::vector<std::string> tokens(1);
    // The length comes from the caller's SQLCA, so a negative one counts as 0 and one beyond the
    // field is limited to its size.
    const size_t n = std::min<size_t>(static_cast<size_t>(std::max<int16_t>(sqlca.sqlerrml, 0)), sizeof sqlca.sqlerrmc);
    for (size_t i = 0; i < n; ++i) {
        if (sqlca.sqlerrmc[i] == CAE_TOKEN_SEPARATOR) tokens.emplace_back();
        else tokens.back() += sqlca.sqlerrmc[i];
    }
    return tokens;
}

std::string with_tokens(const std::string& text, const std::vector<std::string>& tokens) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            // "%1" is index 0. Only one digit is read, so "%12" is the first token followed by
            // "2". A token that is missing leaves nothing in its place, and a "%" without a digit
            // from 1 to 9 is copied as it is.
            const size_t n = static_cast<size_t>(text[i + 1] - '1');
            if (n < tokens.size()) out += tokens[n];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

// Does not use Service, because the SQLCA is input here and must not be reset. Without a text or a
// usable buffer the buffer is left alone and CAE_NO_MESSAGE_TEXT is answered.
int16_t cae_message_text(char* buffer, int16_t size, int16_t line_width, const CaeSqlca* sqlca) {
    int16_t answer = CAE_NO_MESSAGE_TEXT;
    std::string detail = "size " + std::to_string(size) + ", width " + std::to_string(line_width);
    if (sqlca) {
        detail = "sqlcode " + std::to_string(sqlca->sqlcode) + ", " + detail;
        if (std::optional<std::string> text = message_text_for(sqlca->sqlcode); text && buffer && size > 0) {
            // The tokens go in before the lines are broken, so their length counts towards the
            // width. A width of 0 or less leaves the text unbroken.
            std::string message = broken_into_lines(with_tokens(*text, tokens_of(*sqlca)),
                                                    static_cast<size_t>(std::max<int16_t>(line_width, 0)));
            // One byte is kept for the closing NUL: with size 10, a text of 20 characters is cut
            // to 9 and the answer is 9.
            message.resize(std::min(message.size(), static_cast<size_t>(size - 1)));
            std::memcpy(buffer, message.c_str(), message.size() + 1);
            answer = static_cast<int16_t>(message.size());
        }
    }
    record("1 message_text", std::move(detail), answer);
    return answer;
}

int32_t cae_start_database_manager(CaeSqlca* sqlca) {
    Service call("31 start_database_manager", "", sqlca);
    if (call.done()) return call.code();
    // A second start reports CAE_MANAGER_ACTIVE and leaves the manager started.
    if (state.manager_started) call.fail_with(CAE_MANAGER_ACTIVE);
    state.manager_started = true;
    return call.code();
}

int32_t cae_start_using_database(const char* database, char use, CaeSqlca* sqlca) {
    const std::string alias = text_of(database);
    // `use` goes into the journal and has no effect on the sign-on.
    Service call("23 start_using_database", quoted(alias) + ", use " + std::string(1, use), sqlca);
    if (call.done()) return call.code();
    // The manager is checked first, then whether a database is in use. The alias is looked up
    // last, so an unknown alias goes unreported while either of the others applies.
    if (!state.manager_started) call.fail_with(CAE_ERR_MANAGER_NOT_STARTED);
    else if (state.connection) call.fail_with(CAE_ERR_IN_USE, {state.connection->alias});
    else sign_on(call, sqlca, alias);
    return call.code();
}

int32_t cae_restart_database(const char* database, CaeSqlca* sqlca) {
    const std::string alias = text_of(database);
    Service call("29 restart_database", quoted(alias), sqlca);
    if (call.done()) return call.code();
    const sim::DirectoryEntry* entry = find_entry(alias);
    if (!entry) {
        call.fail_with(CAE_ERR_NOT_CATALOGED, {alias});
        return call.code();
    }
    const sim::ClientDatabase* scripted = client_database(entry->database);
    // A scripted restart error leaves the mark in place, so sign-ons go on failing until a restart
    // succeeds.
    if (scripted && scripted->restart_error) call.fail_with(*scripted->restart_error);
    else state.needs_restart[lower(entry->database)] = false;
    return call.code();
}

int32_t cae_stop_using_database(CaeSqlca* sqlca) {
    Service call("24 stop_using_database", "", sqlca);
    if (call.done()) return call.code();
    if (!state.connection) {
        call.fail_with(CAE_ERR_NO_DATABASE);
        return call.code();
    }
    // Uncommitted work is rolled back, not committed, before the session is logged off.
    drop_connection(true);
    // The frame filled SQLERRP with the product while the database was still in use; filling the
    // SQLCA again leaves it blank.
    begin_sqlca(sqlca);
    return call.code();
}

int16_t cae_upm_logon(const char* user, const char* password, const char*, uint16_t first_flag,
                      uint16_t second_flag) {
    // Kept even when a scripted fault answers the call. Nothing is checked here; a wrong user or
    // password shows up at the next sign-on, in refused_login().
    state.upm_user = text_of(user);
    state.upm_password = text_of(password);
    state.logons.push_back({state.upm_user, password != nullptr, first_flag, second_flag});
    // Called for its effect of following a new server, before the fault and the journal entry are
    // taken from it.
    server();
    int16_t answer = 0;
    std::string detail = quoted(state.upm_user) + (password ? ", password given" : ", no password") + ", " +
                         std::to_string(first_flag) + ", " + std::to_string(second_flag);
    if (std::optional<sim::Error> error = fault("47 upm_logon")) {
        answer = static_cast<int16_t>(error->number);
        detail += ", fault";
    }
    record("47 upm_logon", std::move(detail), answer);
    return answer;
}

// Changes no logon state: the user and password of the last logon still count for later sign-ons.
int16_t cae_upm_logoff(const char* user, const char*, uint16_t flag) {
    server();
    int16_t answer = 0;
    std::string detail = quoted(text_of(user)) + ", " + std::to_string(flag);
    if (std::optional<sim::Error> error = fault("48 upm_logoff")) {
        answer = static_cast<int16_t>(error->number);
        detail += ", fault";
    }
    record("48 upm_logoff", std::move(detail), answer);
    return answer;
}

int32_t cae_open_directory_scan(char drive, uint16_t* handle, uint16_t* count, CaeSqlca* sqlca) {
    Service call("25 open_directory_scan", "drive " + std::string(1, drive), sqlca);
    if (call.done()) return call.code();
    Scan scan;
    for (const sim::DirectoryEntry& entry : state.directory) scan.entries.push_back(entry_record(entry));
    const uint16_t number = ++state.last_scan;
    if (handle) *handle = number;
    // The size must be read before the scan is moved into the map on the next line.
    if (count) *count = static_cast<uint16_t>(scan.entries.size());
    state.scans[number] = std::move(scan);
    return call.code();
}

int32_t cae_next_directory_entry(uint16_t handle, CaeDirectoryEntry** entry, CaeSqlca* sqlca) {
    Service call("26 next_directory_entry", "scan " + std::to_string(handle), sqlca);
    if (call.done()) return call.code();
    // Running past the last record answers CAE_ERR_SCAN_END and leaves the scan open. A null
    // `entry` does not advance it. The pointer handed out stays good until the scan is closed or
    // the client's state is cleared.
    auto it = state.scans.find(handle);
    if (it == state.scans.end()) call.fail_with(CAE_ERR_SCAN_HANDLE);
    else if (it->second.next >= it->second.entries.size()) call.fail_with(CAE_ERR_SCAN_END);
    else if (entry) *entry = &it->second.entries[it->second.next++];
    return call.code();
}

int32_t cae_close_directory_scan(uint16_t handle, CaeSqlca* sqlca) {
    Service call("27 close_directory_scan", "scan " + std::to_string(handle), sqlca);
    if (call.done()) return call.code();
    // Erasing the scan frees its records, and with them what earlier calls for this handle pointed
    // to.
    if (state.scans.erase(handle) == 0) call.fail_with(CAE_ERR_SCAN_HANDLE);
    return call.code();
}

int32_t cae_catalog_database(const char* database, const char* alias, char type, const char* node, char adapter,
                             const char* comment, uint16_t code_page, CaeSqlca* sqlca) {
    // Built before the frame because the journal detail is made from its texts, with null
    // arguments already turned into empty ones.
    sim::DirectoryEntry entry{text_of(alias), text_of(database), text_of(node), text_of(comment), type, adapter};
    Service call("21 catalog_database",
                 quoted(entry.database) + ", " + quoted(entry.alias) + ", type " + std::string(1, type) + ", node " +
                     quoted(entry.node) + ", adapter " + std::string(1, adapter) + ", " + quoted(entry.comment) +
                     ", code page " + std::to_string(code_page),
                 sqlca);
    if (call.done()) return call.code();
    // An alias is unique without regard to case, while one database may have several aliases. The
    // entry joins the client's own list, not the server's.
    if (find_entry(entry.alias)) call.fail_with(CAE_ERR_DUPLICATE_ALIAS, {entry.alias});
    else state.directory.push_back(std::move(entry));
    return call.code();
}

int32_t cae_uncatalog_database(const char* alias, CaeSqlca* sqlca) {
    const std::string name = text_of(alias);
    Service call("22 uncatalog_database", quoted(name), sqlca);
    if (call.done()) return call.code();
    // Searches by itself instead of using find_entry(), because erasing needs an iterator.
    auto it = std::find_if(state.directory.begin(), state.directory.end(),
                           [&](const sim::DirectoryEntry& e) { return same_ignoring_case(e.alias, name); });
    if (it == state.directory.end()) call.fail_with(CAE_ERR_NOT_CATALOGED, {name});
    else state.directory.erase(it);
    return call.code();
}

namespace cae {

void set_fidelity(const Fidelity& fidelity) { state.fidelity = fidelity; }
const Fidelity& fidelity() { return state.fidelity; }

PlatformAnswer platform_answer(const std::string& platform, const std::string& database,
                               const std::string& authorization_id) {
    struct Preset {
        const char* platform;
        const char* product;
        const char* fifth;  // NULL: four tokens only
    };
    static const Preset presets[] = {
        {"os2_dbm", "SQL0100", nullptr},          {"db2_2", "SQL01010", "QDB2/2"},
        {"db2_6000", "SQL01010", "QDB2/6000"},    {"db2_400", "QSQ03010", "QAS"},
        {"db2_mvs", "DSN03010", "QDB2"},          {"sqlds", "ARI03020", "QSQLDS"},
    };
    // The second preset also answers for a platform name that matches none of them.
    const Preset* chosen = &presets[1];
    for (const Preset& preset : presets)
        if (platform == preset.platform) chosen = &preset;
    // For "db2_2", database "SAMPLE" and id "QSUSER" the tokens are SAMPLE, empty, QSUSER, empty
    // and QDB2/2; "os2_dbm" stops after four.
    PlatformAnswer answer{chosen->product, {database, "", authorization_id, ""}};
    if (chosen->fifth) answer.tokens.push_back(chosen->fifth);
    return answer;
}

void set_message_text(int32_t sqlcode, const std::string& text) { state.set_texts[sqlcode] = text; }
// Stores an empty optional instead of erasing the entry; erasing would let a learnt or default
// text through again.
void set_no_message_text(int32_t sqlcode) { state.set_texts[sqlcode] = std::nullopt; }
void set_default_message_text(const std::string& text) { state.default_text = text; }

// A reference to the live list: it grows with later logons and is emptied by reset(), so copy it
// to compare before and after.
const std::vector<LogonSeen>& logons_seen() { return state.logons; }

const std::vector<StatementSeen>& statements_seen() { return state.statements; }

std::vector<sim::DirectoryEntry> directory() {
    follow_server();
    return state.directory;
}

// Sections with neither a text nor an open cursor are left out. The order is by package, then by
// section number, as the maps keep it.
std::vector<SectionState> sections() {
    std::vector<SectionState> all;
    if (const Connection* c = connection())
        for (const auto& [package, numbered] : c->sections)
            for (const auto& [number, section] : numbered)
                if (!section.text.empty() || section.open) all.push_back({package, number, section.text, section.open});
    return all;
}

Inventory inventory() {
    Inventory held;
    held.request_started = state.request.started;
    held.manager_started = state.manager_started;
    held.open_scans = static_cast<int>(state.scans.size());
    held.protocol_faults = state.protocol_faults;
    // Without a database in use, the cursor count, alias and uncommitted work keep their defaults.
    if (const Connection* c = connection()) {
        held.database_in_use = true;
        held.alias = c->alias;
        for (const SectionState& section : sections()) held.open_cursors += section.open ? 1 : 0;
        held.uncommitted_work = c->uncommitted;
    }
    return held;
}

const char* face() { return kFace; }

void reset() {
    // Must come before the state is replaced, while the session number is still known, so that the
    // server's session is logged off. No rollback is sent.
    drop_connection(false);
    const Fidelity defaults;
    state = State{};
    state.fidelity = defaults;
    // The fresh state has a null server, so an installed one looks new and its directory and
    // manager state are read again, even if it is the same server as before.
    follow_server();
}

}  // namespace cae
