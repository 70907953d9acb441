// The server core: sessions, rule matching and the journal.
//
// Choices the interface leaves open:
// - fold_white_space knows nothing of quoted literals: blanks inside quotes
//   are folded like any others, so a rule and a statement that differ only in
//   the blanks of a literal match each other.
// - A pattern rule matches when its ECMAScript expression matches the whole
//   folded text (std::regex_match), not a part of it; ".*" says "anything".
//   A pattern that does not compile never matches, and add_rule records a
//   Violation naming it.
// - respond, commit and rollback on a session that is not open reach no
//   server: they record a Violation only, no Statement, Commit or Rollback.
// - logon clears *error when the login is accepted.
// - Procedure names are compared like login users (ASCII case ignored),
//   after blanks, tabs, CR and LF at both ends are dropped.
// - A Server is not safe for concurrent use; the faces call it from one thread.
#include "platform/sim/sim.h"

#include <atomic>
#include <cstdio>
#include <set>

namespace sim {

namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool same_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::atomic<Server*> installed{nullptr};

}  // namespace

std::string fold_white_space(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool pending_blank = false;
    for (char c : text) {
        if (is_white(c)) {
            pending_blank = !out.empty();
            continue;
        }
        if (pending_blank) out += ' ';
        pending_blank = false;
        out += c;
    }
    return out;
}

std::string Value::as_text() const {
    char buffer[64];
    switch (type) {
    case Type::Null:
        return {};
    case Type::Int:
        return std::to_string(integer);
    case Type::Float:
        std::snprintf(buffer, sizeof buffer, "%.15g", real);
        return buffer;
    case Type::Decimal:
    case Type::Text:
    case Type::Bytes:
        return text;
    case Type::Date:
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month, date.day,
                      date.hour, date.minute, date.second);
        return buffer;
    }
    return {};
}

struct Server::State {
    struct ScriptedRule {
        Rule rule;
        std::shared_ptr<const Reply> reply;  // the rule's reply, shared by every statement it answers
        int scripted_uses;                 // uses as added, for unused_rules
        int answered = 0;                  // statements it answered
        std::string folded;                // Exact: the folded match text
        std::optional<std::regex> regex;   // Pattern: empty when it did not compile
    };
    struct Session {
        std::string face;
        std::string who;  // "user@server"
    };

    std::vector<Login> logins;
    std::vector<ScriptedRule> rules;
    std::vector<Procedure> procedures;
    Error login_refusal;
    int last_session = 0;
    std::map<int, Session> sessions;  // the open ones
    std::vector<JournalEntry> journal;
    int last_seq = 0;
    bool lenient = false;

    void append(JournalEntry entry) {
        entry.seq = ++last_seq;
        journal.push_back(std::move(entry));
    }

    void violation(const std::string& face, int session, std::string detail) {
        server_entry(JournalEntry::Kind::Violation, face, session, std::move(detail));
    }

    void server_entry(JournalEntry::Kind kind, const std::string& face, int session, std::string detail) {
        JournalEntry entry;
        entry.kind = kind;
        entry.face = face;
        entry.session = session;
        entry.detail = std::move(detail);
        append(std::move(entry));
    }

    ScriptedRule* answer(const std::string& folded, const std::string& face, int session) {
        for (ScriptedRule& scripted : rules) {
            if (scripted.rule.uses == 0 || !matches(scripted, folded, face, session)) continue;
            if (scripted.rule.uses > 0) --scripted.rule.uses;
            ++scripted.answered;
            return &scripted;
        }
        return nullptr;
    }

    bool matches(const ScriptedRule& scripted, const std::string& folded, const std::string& face, int session) {
        if (scripted.rule.match.how == Match::How::Exact) return scripted.folded == folded;
        if (!scripted.regex) return false;
        try {
            return std::regex_match(folded, *scripted.regex);
        } catch (const std::regex_error& e) {
            // libstdc++ gives up on very long texts; say so rather than crash.
            violation(face, session, "pattern \"" + scripted.rule.match.text + "\" failed on a statement: " + e.what());
            return false;
        }
    }
};

Server::Server() : state_(std::make_unique<State>()) {}

Server::~Server() {
    Server* self = this;
    installed.compare_exchange_strong(self, nullptr);
}

void Server::add_login(Login login) { state_->logins.push_back(std::move(login)); }

void Server::add_rule(Rule rule) {
    State::ScriptedRule scripted{std::move(rule), nullptr, 0, 0, {}, {}};
    scripted.reply = std::make_shared<const Reply>(scripted.rule.reply);
    scripted.scripted_uses = scripted.rule.uses;
    if (scripted.rule.match.how == Match::How::Exact) {
        scripted.folded = fold_white_space(scripted.rule.match.text);
    } else {
        try {
            scripted.regex.emplace(scripted.rule.match.text, std::regex::ECMAScript);
        } catch (const std::regex_error& e) {
            state_->violation({}, 0, "pattern \"" + scripted.rule.match.text + "\" does not compile: " + e.what());
        }
    }
    state_->rules.push_back(std::move(scripted));
}

void Server::set_login_refusal(Error error) { state_->login_refusal = std::move(error); }

namespace {

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && is_white(text[begin])) ++begin;
    while (end > begin && is_white(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

void Server::add_procedure(Procedure procedure) {
    const std::string name = trimmed(procedure.name);
    for (Procedure& known : state_->procedures) {
        if (same_ignoring_case(trimmed(known.name), name)) {
            known = std::move(procedure);
            return;
        }
    }
    state_->procedures.push_back(std::move(procedure));
}

const Procedure* Server::find_procedure(const std::string& name) const {
    const std::string wanted = trimmed(name);
    for (const Procedure& known : state_->procedures)
        if (same_ignoring_case(trimmed(known.name), wanted)) return &known;
    return nullptr;
}

int Server::logon(const std::string& face, const std::string& user, const std::string& password,
                  const std::string& server, const Error& face_refusal, Error* error) {
    const std::string who = user + "@" + server;
    const Login* found = nullptr;
    for (const Login& login : state_->logins) {
        if (same_ignoring_case(login.user, user) && login.password == password &&
            (login.server == "*" || login.server == server)) {
            found = &login;
            break;
        }
    }

    Error refusal;
    if (found && !found->refusal) {
        const int session = ++state_->last_session;
        state_->sessions[session] = {face, who};
        state_->server_entry(JournalEntry::Kind::Logon, face, session, who);
        if (error) *error = Error{};
        return session;
    }
    if (found) {
        refusal = *found->refusal;
    } else if (face_refusal.number != 0) {
        refusal = face_refusal;
    } else if (state_->login_refusal.number != 0) {
        refusal = state_->login_refusal;
    } else {
        refusal.number = 1;
        refusal.text = "login refused";
    }
    state_->server_entry(JournalEntry::Kind::LogonRefused, face, 0, who + ": " + std::to_string(refusal.number));
    if (error) *error = std::move(refusal);
    return 0;
}

void Server::logoff(int session) {
    auto it = state_->sessions.find(session);
    if (it == state_->sessions.end()) {
        state_->violation({}, session, "logoff of session " + std::to_string(session) + ", which is not open");
        return;
    }
    state_->server_entry(JournalEntry::Kind::Logoff, it->second.face, session, it->second.who);
    state_->sessions.erase(it);
}

bool Server::session_open(int session) const { return state_->sessions.count(session) != 0; }

std::shared_ptr<const Reply> Server::respond_shared(int session, const std::string& face, const std::string& text) {
    if (!session_open(session)) {
        state_->violation(face, session, "statement on session " + std::to_string(session) +
                                             ", which is not open: " + text);
        auto reply = std::make_shared<Reply>();
        reply->error = Error{unmatched_error_number, "no session"};
        return reply;
    }
    state_->server_entry(JournalEntry::Kind::Statement, face, session, text);

    const std::string folded = fold_white_space(text);
    if (const State::ScriptedRule* scripted = state_->answer(folded, face, session)) return scripted->reply;

    if (!state_->lenient) state_->violation(face, session, "unmatched statement: " + folded);
    auto reply = std::make_shared<Reply>();
    reply->error = Error{unmatched_error_number, "unmatched statement: " + folded};
    return reply;
}

Reply Server::respond(int session, const std::string& face, const std::string& text) {
    return *respond_shared(session, face, text);
}

std::optional<Error> Server::commit(int session, const std::string& face) {
    return end_transaction(session, face, JournalEntry::Kind::Commit, "COMMIT");
}

std::optional<Error> Server::rollback(int session, const std::string& face) {
    return end_transaction(session, face, JournalEntry::Kind::Rollback, "ROLLBACK");
}

// A transaction end succeeds unless a rule scripts an error for the text
// "COMMIT" or "ROLLBACK"; it is never an unmatched statement.
std::optional<Error> Server::end_transaction(int session, const std::string& face, JournalEntry::Kind kind,
                                             const char* text) {
    if (!session_open(session)) {
        state_->violation(face, session, std::string(text) + " on session " + std::to_string(session) +
                                             ", which is not open");
        return Error{unmatched_error_number, "no session"};
    }
    state_->server_entry(kind, face, session, {});
    if (const State::ScriptedRule* scripted = state_->answer(text, face, session)) return scripted->reply->error;
    return std::nullopt;
}

void Server::record(JournalEntry entry) { state_->append(std::move(entry)); }

const std::vector<JournalEntry>& Server::journal() const { return state_->journal; }

std::vector<std::string> Server::statements() const {
    std::vector<std::string> texts;
    for (const JournalEntry& entry : state_->journal)
        if (entry.kind == JournalEntry::Kind::Statement) texts.push_back(entry.detail);
    return texts;
}

std::vector<std::string> Server::unused_rules() const {
    std::vector<std::string> lines;
    if (state_->lenient) return lines;
    for (const State::ScriptedRule& scripted : state_->rules) {
        const bool uses_left = scripted.rule.uses > 0;
        if (scripted.rule.optional || (!uses_left && scripted.answered > 0)) continue;
        if (scripted.scripted_uses == 0) continue;  // scripted never to answer
        const char* how = scripted.rule.match.how == Match::How::Exact ? "exact" : "pattern";
        std::string line = std::string(how) + " \"" + scripted.rule.match.text + "\": ";
        if (uses_left)
            line += std::to_string(scripted.rule.uses) + " of " + std::to_string(scripted.scripted_uses) + " uses left";
        else
            line += "never answered";
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> Server::violations() const {
    std::vector<std::string> texts;
    for (const JournalEntry& entry : state_->journal)
        if (entry.kind == JournalEntry::Kind::Violation) texts.push_back(entry.detail);
    return texts;
}

void Server::clear_journal() { state_->journal.clear(); }

void Server::set_lenient(bool lenient) { state_->lenient = lenient; }

bool Server::lenient() const { return state_->lenient; }

namespace {

const char* kind_name(JournalEntry::Kind kind) {
    switch (kind) {
        case JournalEntry::Kind::Call: return "call";
        case JournalEntry::Kind::Logon: return "logon";
        case JournalEntry::Kind::LogonRefused: return "logon-refused";
        case JournalEntry::Kind::Logoff: return "logoff";
        case JournalEntry::Kind::Statement: return "statement";
        case JournalEntry::Kind::Commit: return "commit";
        case JournalEntry::Kind::Rollback: return "rollback";
        case JournalEntry::Kind::Cancel: return "cancel";
        case JournalEntry::Kind::Violation: return "violation";
    }
    return "?";
}

}  // namespace

std::string format_entry(const JournalEntry& entry) {
    std::string line = std::to_string(entry.seq) + " " + kind_name(entry.kind);
    if (!entry.face.empty()) line += " " + entry.face;
    if (entry.session != 0) line += " s" + std::to_string(entry.session);
    if (!entry.name.empty()) line += " " + entry.name;
    if (!entry.detail.empty()) line += " " + entry.detail;
    if (entry.outcome) {
        line += " -> " + std::to_string(entry.outcome->answer);
        if (entry.outcome->error != 0) line += " error " + std::to_string(entry.outcome->error);
    }
    return line;
}

std::string format_journal(const std::vector<JournalEntry>& entries) {
    std::string text;
    for (const JournalEntry& entry : entries) text += format_entry(entry) + "\n";
    return text;
}

void install(Server* server) { installed.store(server); }

Server* current() { return installed.load(); }

}  // namespace sim
