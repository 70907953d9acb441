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

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>

namespace sim {

namespace {

// Only these four characters count as white space. Form feeds, vertical tabs and non-breaking
// blanks stay in a folded text and must match exactly.
bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Only A to Z are folded, whatever the locale; other bytes must be equal. The size test comes
// first because the loop indexes b with positions of a.
bool same_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The server that current() hands out, not owned here. The destructor of that server resets it to
// null, so it does not dangle.
std::atomic<Server*> installed{nullptr};

// A colon is not a word character, so in ":a:b" the name ":a" ends before the second colon.
bool is_word_char(char c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#';
}

// Whether the text holds the word, case ignored, not inside a longer word.
bool names_word(const std::string& text, const std::string& word) {
    // The bound is written as a sum because text.size() - word.size() would wrap around for a word
    // longer than the text. Only the character after a match is tested: ":id" is found in ":id,"
    // but not in ":id2". The search goes on after a miss, so ":id2, :id" still names ":id".
    for (size_t at = 0; at + word.size() <= text.size(); ++at) {
        if (!same_ignoring_case(text.substr(at, word.size()), word)) continue;
        const size_t end = at + word.size();
        if (end == text.size() || !is_word_char(text[end])) return true;
    }
    return false;
}

}  // namespace

// Reduces a run of white space to one blank and drops it at both ends: "  a \n b " becomes "a b".
// A blank is written only when a further character follows it, which is why none is left at the
// end.
std::string fold_white_space(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool pending_blank = false;
    for (char c : text) {
        if (is_white(c)) {
            // While nothing has been written yet this stays false, so leading white space leaves
            // no blank.
            pending_blank = !out.empty();
            continue;
        }
        if (pending_blank) out += ' ';
        pending_blank = false;
        out += c;
    }
    return out;
}

// Days from 1970-01-01 to the given date in the proleptic Gregorian calendar, negative before it.
// The year is taken to start in March, so that a leap day is its last day and shifts no other
// month. For 1970-01-01 the year becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097
// + 135080 - 719468 is 0.
int64_t days_from_civil(int64_t year, int month, int day) {
    year -= month <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // gives era -1, not 0, and yoe stays within 0 to 399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    // Months count from March as 0, and (153 * m + 2) / 5 gives the days before month m: 0 for
    // March, 31 for April, 61 for May. The month must be 1 to 12; the day is added unchecked.
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil. It sets year, month and day only; the time fields of the date
// keep what they held.
void civil_from_days(int64_t days, DateTime* date) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    // The leap days are taken out before dividing by 365. The last term matters on the final day
    // of an era: doe 146096 gives 146096 - 100 + 4 - 1 = 145999 and so year 399, where without it
    // 146000 / 365 would give 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    date->day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    date->month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted in the March year before theirs, so they get one year
    // back. For day 0, yoe 369 and era 4 make 1969, and January turns it into 1970.
    date->year = static_cast<int>(yoe + era * 400 + (date->month <= 2));
}

// NULL and an empty text both come out as an empty string, so a caller that must tell them apart
// has to look at the type.
std::string Value::as_text() const {
    char buffer[64];
    switch (type) {
    case Type::Null:
        return {};
    case Type::Int:
        return std::to_string(integer);
    case Type::Float:
        // Fifteen significant digits keep the binary rounding of a double out of sight: 0.1 prints
        // as "0.1", while seventeen digits would show 0.10000000000000001.
        std::snprintf(buffer, sizeof buffer, "%.15g", real);
        return buffer;
    case Type::Decimal:
    case Type::Text:
    case Type::Bytes:
        return text;
    case Type::Date:
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month, date.day,
                      date.hour, date.minute, date.second);
        // 250000 microseconds print as ".250000" and are cut to ".25". A fraction that is not zero
        // holds a digit other than 0, so the loop stops before it eats the point; a zero fraction
        // is left out altogether.
        if (date.microsecond != 0) {
            // Trailing zeros of the fraction say nothing.
            char fraction[8];
            std::snprintf(fraction, sizeof fraction, ".%06d", date.microsecond);
            std::string digits = fraction;
            while (digits.back() == '0') digits.pop_back();
            return buffer + digits;
        }
        return buffer;
    }
    return {};
}

// What one Server remembers between calls. The scripted side (logins, rules, procedures, faults)
// is filled by the add functions. The running side (sessions, long values, journal) changes as the
// faces make calls, and append is the one door through which finished entries reach the journal,
// apart from calls settled there.
struct Server::State {
    struct ScriptedRule {
        // The uses in this copy count down as the rule answers. Zero means spent, and a negative
        // number means no limit and is left alone.
        Rule rule;
        std::shared_ptr<const Reply> reply;  // the rule's reply, shared by every statement it answers
        int scripted_uses;                 // uses as added, for unused_rules
        // A rule without a limit does not count its uses down, so this is the only trace that it
        // answered.
        int answered = 0;                  // statements it answered
        std::string folded;                // Exact: the folded match text
        std::optional<std::regex> regex;   // Pattern: empty when it did not compile
    };
    struct Session {
        std::string face;
        std::string who;  // "user@server"
        std::string server;
        std::string database;
        // Commit and logoff move these to committed and rollback drops them, so that a rule with
        // an "after" text sees what really took effect.
        std::vector<std::string> uncommitted;  // folded texts that ran since the last commit
        // Names are in lower case. An option that is off has no element, so "off" is not found
        // here as a value.
        std::map<std::string, std::string> options = {};
        // What the store held before each value the open transaction set
        // from an input, in order; none: the store had no such value.
        std::vector<std::pair<std::string, std::optional<LongValue>>> store_undo = {};
    };
    // A fault counts the uses of its call for itself, so two faults on the same call that were
    // added at different times count from different starts.
    struct ScriptedFault {
        Fault fault;
        int used = 0;  // uses of the call since the fault was scripted
    };

    std::vector<Login> logins;
    // In the order added, which is the order of precedence: the first rule that fits answers.
    std::vector<ScriptedRule> rules;
    std::vector<Procedure> procedures;
    Error login_refusal;
    // Numbers start at 1 and are not used again after a logoff. Zero stands for no session, which
    // is what a refused logon returns.
    int last_session = 0;
    std::map<int, Session> sessions;  // the open ones
    // A face's call as recorded, not yet made into its entry.
    struct PendingCall {
        // The initialisers follow the order in which the members are declared. The arguments are
        // moved in and turned into text only when settle_calls asks for it.
        PendingCall(const char* face, int session, const char* name, CallArguments&& arguments, Outcome outcome,
                    int seq)
            : face(face), name(name), session(session), arguments(std::move(arguments)), outcome(outcome), seq(seq) {}
        // Only the pointers of face and name are kept, so the characters must live until
        // settle_calls has copied them into an entry; string literals do.
        const char* face;
        const char* name;
        int session;
        CallArguments arguments;
        Outcome outcome;
        int seq;
    };

    std::vector<JournalEntry> journal;
    // The calls recorded since the journal was last read, after its entries.
    std::vector<PendingCall> pending_calls;
    std::vector<std::string> violations;  // kept when the journal is cleared
    // Shared by entries and pending calls, so that one numbering gives the order across both.
    // Clearing the journal does not reset it.
    int last_seq = 0;
    bool lenient = false;
    std::vector<NamedServer> servers;
    ClientDirectory client_directory;
    std::vector<ScriptedFault> faults;
    // Nothing is taken out again: a text that was committed once still counts as run when a later
    // run of it is rolled back.
    std::set<std::string> committed;  // folded texts that ran and were not rolled back
    // Elements of a std::map stay where they are when others are added or removed, so a pointer
    // from by_pointer or long_value holds until its own element is erased.
    std::map<std::string, LongValue> long_values;
    int last_pointer = 0;
    int last_timestamp = 0;

    // Pointers and timestamps are printable, so that the journal can show them.
    void store(const std::string& name, Value value) {
        char text[24];
        LongValue& stored = long_values[name];
        // A name gets its pointer on the first store and keeps it on later ones, while the
        // timestamp changes with each store. An old pointer therefore still finds the value, and
        // an old timestamp shows that it has been replaced.
        if (stored.pointer.empty()) {
            std::snprintf(text, sizeof text, "TXTPTR%010d", ++last_pointer);
            stored.pointer = text;
        }
        // The counter is raised before the remainder is taken, so the first stamp is TS000001. The
        // remainder holds the number to six digits, and the stamps start over after a million
        // stores.
        std::snprintf(text, sizeof text, "TS%06d", ++last_timestamp % 1000000);
        stored.timestamp = text;
        // What goes into the store is a value itself, not a reference to a stored one, so a name
        // it carried from a reply is dropped.
        value.stored.clear();
        stored.value = std::move(value);
    }

    // Puts back, latest first, what the session's transaction replaced.
    void undo_stores(Session& session) {
        // The order matters when one name was set twice. If A became B and then C, the records
        // hold A and B; putting back B first and A second ends with A. The whole LongValue
        // returns, pointer and timestamp included, so a timestamp read before the transaction
        // matches again.
        for (auto it = session.store_undo.rbegin(); it != session.store_undo.rend(); ++it) {
            if (it->second) long_values[it->first] = *it->second;
            else long_values.erase(it->first);
        }
        session.store_undo.clear();
    }

    // Values get a pointer that is not empty when they are stored, so an empty one finds nothing.
    // The result is null for an unknown pointer.
    LongValue* by_pointer(const std::string& pointer) {
        for (auto& [name, stored] : long_values)
            if (stored.pointer == pointer) return &stored;
        return nullptr;
    }

    // Null when the server was not added. Callers take that as a server nothing is known about,
    // not as an error.
    const NamedServer* named(const std::string& name) const {
        for (const NamedServer& known : servers)
            if (same_ignoring_case(known.name, name)) return &known;
        return nullptr;
    }

    // Uncommitted texts of other sessions count too, not only those of the session that asks. The
    // comparison is exact apart from white space, so case matters.
    bool ran(const std::string& folded) const {
        if (committed.count(folded)) return true;
        for (const auto& [id, session] : sessions)
            for (const std::string& text : session.uncommitted)
                if (text == folded) return true;
        return false;
    }

    // Asked anew for each request, because a rollback can make a rule unready that was ready
    // before.
    bool ready(const ScriptedRule& scripted) const {
        return scripted.rule.after.empty() || ran(fold_white_space(scripted.rule.after));
    }

    // Makes the pending calls into their entries, in order.
    void settle_calls() {
        if (pending_calls.empty()) return;
        for (PendingCall& call : pending_calls) {
            JournalEntry& entry = journal.emplace_back(JournalEntry::Kind::Call, call.face, call.session, call.name,
                                                       call.arguments.shown(), call.outcome);
            // The entry keeps the number given when the call was recorded. A new one would place
            // the call after entries that came later.
            entry.seq = call.seq;
        }
        pending_calls.clear();
    }

    // Pending calls are settled first, so that they stand before this entry as their lower numbers
    // say.
    void append(JournalEntry&& entry) {
        settle_calls();
        entry.seq = ++last_seq;
        // The detail is copied to a list of its own, which is what violations() returns and what
        // survives clear_journal.
        if (entry.kind == JournalEntry::Kind::Violation) violations.push_back(entry.detail);
        journal.push_back(std::move(entry));
    }

    // Takes the same way as other entries, so a violation shows up both in the journal and in the
    // list.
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

    // Finds the first rule that may answer and spends one of its uses. With two uses, the third
    // equal request passes the rule by and falls to a later one. The pointer leads into the rules
    // vector, so it must not be kept across add_rule.
    ScriptedRule* answer(Request request, const std::string& folded, const std::string& face, int session) {
        for (ScriptedRule& scripted : rules) {
            // The match is tested last: it may run a regular expression and record a violation,
            // which a rule that could not answer anyway should not cause.
            if (scripted.rule.request != request || scripted.rule.uses == 0 || !ready(scripted) ||
                !options_fit(scripted.rule, session) || !matches(scripted, folded, face, session))
                continue;
            if (scripted.rule.uses > 0) --scripted.rule.uses;
            ++scripted.answered;
            return &scripted;
        }
        return nullptr;
    }

    // The options a rule names must be in force with exactly the value given; options it does not
    // name are ignored. A rule with noexec=on fits a session that has noexec=on and textsize=270,
    // and a rule with noexec=off fits only one where noexec is not set.
    bool options_fit(const Rule& rule, int session) const {
        auto it = sessions.find(session);
        for (const auto& [name, value] : rule.options) {
            const std::string* in_force = nullptr;
            if (it != sessions.end())
                if (auto found = it->second.options.find(name); found != it->second.options.end())
                    in_force = &found->second;
            // For "off" the option must be absent, since set_option erases it instead of storing
            // the word. For other values it must be present and equal.
            if (value == "off" ? in_force != nullptr : !in_force || *in_force != value) return false;
        }
        return true;
    }

    // Expects the name in lower case already. An empty value erases here; Server::set_option turns
    // an empty value into "on" before it calls, so a caller's empty value does not reach this.
    void set_option(Session& on, const std::string& name, const std::string& value) {
        if (value.empty() || value == "off") on.options.erase(name);
        else on.options[name] = value;
    }

    // Both kinds compare with the folded statement. The text of a pattern is not folded itself, so
    // it has to be written for single blanks and no blank at either end.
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

    std::string why_unmatched(Request request, const std::string& folded, const std::string& face, int session);

    // Records a violation for an output, array or cursor whose name starts with a colon but does
    // not occur in the statement. It changes nothing in the reply. Names without a colon are
    // skipped, as they do not refer to a placeholder. The inner lambda is generic because the
    // containers may hold different value types.
    void check_outputs(const ScriptedRule& scripted, const std::string& folded, const std::string& face, int session) {
        auto check = [&](const auto& outputs) {
            for (const auto& [name, value] : outputs)
                if (!name.empty() && name[0] == ':' && !names_word(folded, name))
                    violation(face, session, "rule at " + scripted.rule.origin + ": output " + name +
                                                 " is not a placeholder of the statement: " + folded);
        };
        check(scripted.reply->outputs);
        check(scripted.reply->output_arrays);
        check(scripted.reply->cursors);
    }
};

namespace {

// How unused_rules names a rule's request; statements go without.
const char* request_label(Request request) {
    // The labels start with a blank because they follow "exact" or "pattern" directly, as in:
    // exact cursor "select 1".
    switch (request) {
        case Request::Statement: return "";
        case Request::UseDatabase: return " use";
        case Request::RemoteCall: return " remote call";
        case Request::Cursor: return " cursor";
        case Request::CursorUpdate: return " cursor update";
        case Request::CursorDelete: return " cursor delete";
        case Request::LongWrite: return " long write";
    }
    return "";
}

// A value as the journal shows a parameter: NULL, numbers as they are,
// texts and dates quoted with quotes doubled, bytes in hex.
std::string literal(const Value& value) {
    // Texts with a quote double it, so O'Brien shows as 'O''Brien'. The bytes 10 and 255 show as
    // 0x0aff, and an empty byte value as 0x.
    switch (value.type) {
    case Value::Type::Null: return "NULL";
    case Value::Type::Int:
    case Value::Type::Float:
    case Value::Type::Decimal: return value.as_text();
    case Value::Type::Bytes: {
        static const char digits[] = "0123456789abcdef";
        std::string hex = "0x";
        // The bytes are read as unsigned char. With a signed char a byte above 127 would be
        // negative, and so would the index into digits.
        for (unsigned char c : value.text) hex += {digits[c >> 4], digits[c & 15]};
        return hex;
    }
    case Value::Type::Text:
    case Value::Type::Date: break;
    }
    std::string quoted = "'";
    for (char c : value.as_text()) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// "[noexec=on textsize=270]"; empty for no options.
std::string options_text(const std::map<std::string, std::string>& options) {
    if (options.empty()) return {};
    std::string text = "[";
    // The map gives the names in sorted order, so the same options print the same way whatever
    // order they were set in. A size above 1 means that something already follows the bracket.
    for (const auto& [name, value] : options) text += (text.size() > 1 ? " " : "") + name + "=" + value;
    return text + "]";
}

// Works on its own copy, so the caller's string keeps its case.
std::string lower_case(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Rules are numbered from 1 in the order they were added.
std::string rule_name(size_t index, const Rule& rule) {
    return "rule " + std::to_string(index + 1) + " \"" + rule.match.text + "\"";
}

// The position may equal the size of the text, which gives an empty excerpt; beyond that, substr
// would throw. The caller passes the length of a common prefix, which cannot exceed either text.
std::string excerpt(const std::string& text, size_t at) {
    const size_t length = 16;
    return "\"" + text.substr(at, length) + (text.size() > at + length ? "...\"" : "\"");
}

}  // namespace

// Why no rule answered: a rule whose text fits but that may not answer now,
// one that differs only in case, or the exact rule that starts most alike.
// Empty when no rule comes near.
std::string Server::State::why_unmatched(Request request, const std::string& folded, const std::string& face,
                                         int session) {
    // The first rule whose text fits decides the message. The reasons are tested in the order that
    // answer tests them.
    for (size_t i = 0; i < rules.size(); ++i) {
        const ScriptedRule& scripted = rules[i];
        if (scripted.rule.request != request || !matches(scripted, folded, face, session)) continue;
        if (scripted.rule.uses == 0) return rule_name(i, scripted.rule) + " fits, but its uses are spent";
        if (!ready(scripted))
            return rule_name(i, scripted.rule) + " fits, but answers only after \"" + scripted.rule.after + "\" ran";
        // Uses, "after" and text have been ruled out by now, so the options are the one condition
        // left that can have kept answer from taking this rule.
        return rule_name(i, scripted.rule) + " fits, but answers only with the options " +
               options_text(scripted.rule.options);
    }
    size_t best = 0, best_length = 0;
    for (size_t i = 0; i < rules.size(); ++i) {
        const ScriptedRule& scripted = rules[i];
        // A pattern has no folded text to compare with, so only exact rules can be the nearest.
        if (scripted.rule.request != request || scripted.rule.match.how != Match::How::Exact) continue;
        if (same_ignoring_case(scripted.folded, folded))
            return rule_name(i, scripted.rule) + " differs only in case";
        size_t common = 0;
        while (common < folded.size() && common < scripted.folded.size() && folded[common] == scripted.folded[common])
            ++common;
        // The strict comparison keeps the earliest rule when several share an equally long start.
        if (common > best_length) best = i, best_length = common;
    }
    // No exact rule shares even the first character, so naming a nearest one would help nobody.
    if (best_length == 0) return {};
    const std::string& near = rules[best].folded;
    // Positions count from 1. For "select a" against the rule "select b" the common start is 7
    // long, so the message says position 8 and shows "a" against "b".
    return "nearest " + rule_name(best, rules[best].rule) + " differs at position " + std::to_string(best_length + 1) +
           ": " + excerpt(folded, best_length) + " against " + excerpt(near, best_length);
}

// Constructor and destructor are defined here, where State is complete, because the unique_ptr has
// to be able to delete it.
Server::Server() : state_(std::make_unique<State>()) {}

Server::~Server() {
    Server* self = this;
    // Clears the installed pointer only if it is still this server. One that was installed later
    // stays in place when an older server dies.
    installed.compare_exchange_strong(self, nullptr);
}

// The order counts: logon takes the first login that fits, so one for a certain server must come
// before one for "*" with the same user and password.
void Server::add_login(Login login) { state_->logins.push_back(std::move(login)); }

void Server::add_rule(Rule rule) {
    std::map<std::string, std::string> options;
    // Session options are kept in lower case, so a rule naming NOEXEC would otherwise fit no
    // session that has it on. Names that differ only in case fall together, and the last in map
    // order sets the value.
    for (const auto& [name, value] : rule.options) options[lower_case(name)] = value;
    rule.options = std::move(options);
    // The rule has been moved away here; the lines below must read scripted.rule.
    State::ScriptedRule scripted{std::move(rule), nullptr, 0, 0, {}, {}};
    // One constant copy is made now, and answers hand out this pointer. Nobody may change the
    // reply behind it, since later answers share it.
    scripted.reply = std::make_shared<const Reply>(scripted.rule.reply);
    scripted.scripted_uses = scripted.rule.uses;
    if (scripted.rule.match.how == Match::How::Exact) {
        scripted.folded = fold_white_space(scripted.rule.match.text);
    } else {
        try {
            // Compiled once here, as matches runs for many requests.
            scripted.regex.emplace(scripted.rule.match.text, std::regex::ECMAScript);
        } catch (const std::regex_error& e) {
            // No session exists for this, hence face empty and session 0. The rule is added all
            // the same, so the numbers of later rules do not shift.
            state_->violation({}, 0, "pattern \"" + scripted.rule.match.text + "\" does not compile: " + e.what());
        }
    }
    state_->rules.push_back(std::move(scripted));
}

// Used by logon when no login fits and the face brings no refusal of its own. An error with number
// 0 counts as none set.
void Server::set_login_refusal(Error error) { state_->login_refusal = std::move(error); }

namespace {

// A text of nothing but white space gives an empty string; the second loop stops where the first
// one ended.
std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && is_white(text[begin])) ++begin;
    while (end > begin && is_white(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

// A procedure of the same name is replaced in its place, so there is at most one to find.
void Server::add_procedure(Procedure procedure) {
    const std::string name = trimmed(procedure.name);
    for (Procedure& known : state_->procedures) {
        if (same_ignoring_case(trimmed(known.name), name)) {
            // The name was copied out before, so moving the procedure does not disturb the
            // comparison.
            known = std::move(procedure);
            return;
        }
    }
    state_->procedures.push_back(std::move(procedure));
}

// Null when there is none. The pointer leads into a vector and must not be kept across
// add_procedure, which may move or replace the elements.
const Procedure* Server::find_procedure(const std::string& name) const {
    const std::string wanted = trimmed(name);
    for (const Procedure& known : state_->procedures)
        if (same_ignoring_case(trimmed(known.name), wanted)) return &known;
    return nullptr;
}

// An alias occurs once, case ignored: a second entry for it replaces the first and keeps its
// position in the list.
void Server::add_directory_entry(DirectoryEntry entry) {
    auto& entries = state_->client_directory.entries;
    for (DirectoryEntry& known : entries)
        if (same_ignoring_case(known.alias, entry.alias)) {
            known = std::move(entry);
            return;
        }
    entries.push_back(std::move(entry));
}

void Server::add_client_database(ClientDatabase database) {
    auto& databases = state_->client_directory.databases;
    for (ClientDatabase& known : databases)
        if (same_ignoring_case(known.name, database.name)) {
            known = std::move(database);
            return;
        }
    databases.push_back(std::move(database));
}

void Server::set_manager_started(bool started) { state_->client_directory.manager_started = started; }

const ClientDirectory& Server::client_directory() const { return state_->client_directory; }

// Opens a session without looking at the logins: nothing is refused, and the current database
// stays empty until a use sets one.
int Server::open_session(const std::string& face, const std::string& user, const std::string& server) {
    const int session = ++state_->last_session;
    const std::string who = user + "@" + server;
    state_->sessions[session] = State::Session{face, who, server, {}, {}};
    state_->server_entry(JournalEntry::Kind::Logon, face, session, who);
    return session;
}

// Returns the number of the new session, or 0 when refused. Both error and messages may be null.
int Server::logon(const std::string& face, const std::string& user, const std::string& password,
                  const std::string& server, const Error& face_refusal, Error* error,
                  std::vector<Message>* messages) {
    const std::string who = user + "@" + server;
    const Login* found = nullptr;
    // The first login that fits decides, even when it carries a refusal; a later one that would
    // accept is not tried. The user is compared without case, the password and the server with it.
    for (const Login& login : state_->logins) {
        if (same_ignoring_case(login.user, user) && login.password == password &&
            (login.server == "*" || login.server == server)) {
            found = &login;
            break;
        }
    }
    // Set before the outcome is known, so a login that refuses delivers its messages too. Without
    // a fitting login the caller's list is emptied.
    if (messages) *messages = found ? found->messages : std::vector<Message>{};

    Error refusal;
    if (found && !found->refusal) {
        // The number is taken only once the login is accepted, so refused attempts leave no gaps.
        const int session = ++state_->last_session;
        State::Session opened{face, who, server, found->database, {}};
        // The database comes from the login if it names one, else from the server's default, else
        // from the first database listed for the server. With none of these it stays empty.
        if (opened.database.empty())
            if (const NamedServer* known = state_->named(server))
                opened.database = !known->default_database.empty() ? known->default_database
                                  : known->databases.empty()       ? std::string()
                                                                   : known->databases.front();
        state_->sessions[session] = std::move(opened);
        state_->server_entry(JournalEntry::Kind::Logon, face, session, who);
        if (error) *error = Error{};
        return session;
    }
    // The most specific refusal wins: that of the login found, then the one the face passed, then
    // the one set for the server, and last a plain one with number 1.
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
    // Session 0, as none was opened. The entry shows the user, the server and the error number,
    // but not the text of the error.
    state_->server_entry(JournalEntry::Kind::LogonRefused, face, 0, who + ": " + std::to_string(refusal.number));
    if (error) *error = std::move(refusal);
    return 0;
}

// Statements still uncommitted at logoff count as committed, and values stored from inputs stay,
// because the undo records go away with the session.
void Server::logoff(int session) {
    auto it = state_->sessions.find(session);
    if (it == state_->sessions.end()) {
        state_->violation({}, session, "logoff of session " + std::to_string(session) + ", which is not open");
        return;
    }
    // Must come before the erase, which destroys the face and name it reads.
    state_->server_entry(JournalEntry::Kind::Logoff, it->second.face, session, it->second.who);
    state_->committed.insert(it->second.uncommitted.begin(), it->second.uncommitted.end());
    state_->sessions.erase(it);
}

bool Server::session_open(int session) const { return state_->sessions.count(session) != 0; }

std::string Server::current_database(int session) const {
    auto it = state_->sessions.find(session);
    return it == state_->sessions.end() ? std::string() : it->second.database;
}

// Three sources are asked in turn: a scripted rule for the name, the database list of the known
// server, and, for an unknown server, nothing at all, so that any name is accepted. An error
// leaves the current database as it was.
std::optional<Error> Server::use_database(int session, const std::string& database,
                                          std::vector<Message>* messages) {
    if (messages) messages->clear();
    auto it = state_->sessions.find(session);
    if (it == state_->sessions.end()) {
        state_->violation({}, session, "use of database " + database + " on session " + std::to_string(session) +
                                           ", which is not open");
        return Error{unmatched_error_number, "no session"};
    }
    // Recorded before the outcome is known, so a use that fails is in the journal as well.
    state_->server_entry(JournalEntry::Kind::Use, it->second.face, session, database);
    const std::string folded = fold_white_space(database);
    if (const State::ScriptedRule* scripted = state_->answer(Request::UseDatabase, folded, it->second.face, session)) {
        if (messages) *messages = scripted->reply->messages;
        if (scripted->reply->error) return scripted->reply->error;
        // A rule that answers without an error is enough; the name is not checked against the
        // server's list.
        it->second.database = folded;
        return std::nullopt;
    }
    if (const NamedServer* known = state_->named(it->second.server)) {
        auto has = [&](const std::string& name) { return same_ignoring_case(name, database); };
        auto found = std::find_if(known->databases.begin(), known->databases.end(), has);
        if (found == known->databases.end())
            return Error{unmatched_error_number, "server " + known->name + " has no database " + database};
        // The spelling from the server's list is kept, not that of the caller: with Sales listed,
        // a use of SALES makes Sales current.
        it->second.database = *found;
    } else {
        it->second.database = database;
    }
    return std::nullopt;
}

void Server::set_option(int session, const std::string& name, const std::string& value) {
    auto it = state_->sessions.find(session);
    if (it == state_->sessions.end()) {
        state_->violation({}, session, "option " + name + " set on session " + std::to_string(session) +
                                           ", which is not open");
        return;
    }
    // An option given without a value means "on". The word "off" removes the option instead of
    // storing it, but only in lower case.
    state_->set_option(it->second, lower_case(name), value.empty() ? "on" : value);
}

std::map<std::string, std::string> Server::options(int session) const {
    auto it = state_->sessions.find(session);
    return it == state_->sessions.end() ? std::map<std::string, std::string>{} : it->second.options;
}

// A negative result means no limit: the option is not set, is not a number or is out of range.
// std::stoll throws in the last two cases, and the catch covers both.
int64_t Server::text_size(int session) const {
    const std::map<std::string, std::string> in_force = options(session);
    auto it = in_force.find("textsize");
    if (it == in_force.end()) return -1;
    try {
        return std::stoll(it->second);
    } catch (const std::exception&) {
        return -1;
    }
}

ServerVersion Server::version(int session) const {
    auto it = state_->sessions.find(session);
    if (it == state_->sessions.end()) return {};
    const NamedServer* known = state_->named(it->second.server);
    return known ? known->version : ServerVersion{};
}

// Looks up the traits by the current database of the session, so the result can change after a
// use. Default traits come back when session, server or database is unknown.
DatabaseTraits Server::database_traits(int session) const {
    auto it = state_->sessions.find(session);
    if (it == state_->sessions.end()) return {};
    const NamedServer* known = state_->named(it->second.server);
    if (!known) return {};
    for (const auto& [name, traits] : known->traits)
        if (same_ignoring_case(name, it->second.database)) return traits;
    return {};
}

std::vector<std::string> Server::databases(int session) const {
    auto it = state_->sessions.find(session);
    if (it == state_->sessions.end()) return {};
    const NamedServer* known = state_->named(it->second.server);
    return known ? known->databases : std::vector<std::string>{};
}

std::string Server::first_server_name() const {
    return state_->servers.empty() ? std::string() : state_->servers.front().name;
}

// A server of the same name, case ignored, is replaced where it stands, so the first server stays
// first for first_server_name.
void Server::add_server(NamedServer named) {
    for (NamedServer& known : state_->servers) {
        if (same_ignoring_case(known.name, named.name)) {
            known = std::move(named);
            return;
        }
    }
    state_->servers.push_back(std::move(named));
}

void Server::add_fault(Fault fault) { state_->faults.push_back({std::move(fault), 0}); }

bool Server::faults_scripted() const { return !state_->faults.empty(); }

// Returns the error of the first fault that hits. With nth 2, from_then_on makes the second and
// all later uses fail; without it only the second does.
std::optional<Error> Server::call_fault(std::string_view call) {
    std::optional<Error> error;
    for (State::ScriptedFault& scripted : state_->faults) {
        if (scripted.fault.call != call) continue;
        const int use = ++scripted.used;
        const bool hit = scripted.fault.from_then_on ? use >= scripted.fault.nth : use == scripted.fault.nth;
        // The loop goes on after a hit, because the other faults on this call must count the use
        // too. Stopping here would make them strike late.
        if (hit && !error) error = scripted.fault.error;
    }
    return error;
}

// A plain text is a batch of one piece, so both ways in share the same checks, journal entry and
// matching.
std::shared_ptr<const Reply> Server::respond_shared(int session, const std::string& face, const std::string& text) {
    return respond_batch(session, face, Batch{{BatchItem{BatchItem::Kind::Text, text}}});
}

// The order is fixed: leading options, the journal entry, the answer to the joined text, then the
// remaining options. The text is therefore answered under the leading options only, and the entry
// shows the options in force at that moment.
std::shared_ptr<const Reply> Server::respond_batch(int session, const std::string& face, const Batch& batch) {
    const std::string text = batch.text();
    if (!session_open(session)) {
        state_->violation(face, session, "statement on session " + std::to_string(session) +
                                             ", which is not open: " + text);
        auto reply = std::make_shared<Reply>();
        reply->error = Error{unmatched_error_number, "no session"};
        return reply;
    }
    // The session is known to be open, so this finds it and does not create one. The reference
    // stays good while options are applied, as nothing here erases a session.
    State::Session& on = state_->sessions[session];
    // Option items before the first piece take effect before the text.
    size_t first_piece = batch.items.size();
    // Without a text piece the index stays at the item count, so the options all count as leading
    // ones.
    for (size_t i = 0; i < batch.items.size() && first_piece == batch.items.size(); ++i)
        if (batch.items[i].kind == BatchItem::Kind::Text) first_piece = i;
    size_t before = 0, after = 0;
    for (size_t i = 0; i < batch.items.size(); ++i) {
        const BatchItem& item = batch.items[i];
        if (item.kind == BatchItem::Kind::Text) continue;
        // An option between two pieces is not applied here but after the answer, since the pieces
        // are answered as one text.
        if (i < first_piece) ++before, apply_item(session, item);
    }
    JournalEntry entry(JournalEntry::Kind::Statement, face, session, {}, text);
    entry.options = on.options;
    entry.items = batch.items;
    state_->append(std::move(entry));

    // A text that folds to nothing asks no rule and is no unmatched statement; it gets an empty
    // reply.
    std::shared_ptr<const Reply> reply = fold_white_space(text).empty() ? std::make_shared<Reply>()
                                                                       : answer_text(session, face, text);
    for (size_t i = first_piece; i < batch.items.size(); ++i)
        if (batch.items[i].kind != BatchItem::Kind::Text) ++after, apply_item(session, batch.items[i]);
    // Without options the reply goes back as it is, and a rule's reply is still shared, not
    // copied.
    if (before == 0 && after == 0) return reply;

    // A reply made for this answer alone (never one a rule keeps, which it
    // shares) gets the option results in place: a long value in it is not copied.
    std::shared_ptr<Reply> with_options =
        reply.use_count() == 1 ? std::const_pointer_cast<Reply>(reply) : std::make_shared<Reply>(*reply);
    // An option yields an empty result of its own, so the results line up with the batch. With two
    // leading options and one later, a reply of one result grows to four, and the original is at
    // index 2.
    with_options->results.insert(with_options->results.begin(), before, ResultSet{});
    with_options->results.insert(with_options->results.end(), after, ResultSet{});
    // Messages tied to a result hold its index, which the results put in front have moved: index 0
    // becomes 2 after two leading options. Results added at the end move nothing.
    for (Message& m : with_options->messages)
        if (m.phase == Phase::Result || m.phase == Phase::Row) m.result += static_cast<int>(before);
    return with_options;
}

// An option set without a value reaches set_option as an empty string and is turned on.
void Server::apply_item(int session, const BatchItem& item) {
    set_option(session, item.text, item.kind == BatchItem::Kind::ClearOption ? "off" : item.value);
}

std::shared_ptr<const Reply> Server::answer_text(int session, const std::string& face, const std::string& text) {
    const std::string folded = fold_white_space(text);
    if (const State::ScriptedRule* scripted = state_->answer(Request::Statement, folded, face, session)) {
        // The check runs only for rules that say where they come from, since its message names
        // that origin.
        if (!scripted->rule.origin.empty()) state_->check_outputs(*scripted, folded, face, session);
        // A statement that fails has not run: it satisfies no "after", sets no options and stores
        // nothing.
        if (!scripted->reply->parse_error && !scripted->reply->error) {
            state_->sessions[session].uncommitted.push_back(folded);
            for (const auto& [name, value] : scripted->reply->set_options) set_option(session, name, value);
            // These stores write no undo record, so a rollback leaves them in place; store_inputs
            // is the one that writes them.
            for (const auto& [name, value] : scripted->reply->stores) state_->store(name, value);
        }
        // Comes after the options and stores, so the reply already shows the values this statement
        // stored, cut to a text size it may have set.
        return with_long_values(session, scripted->reply, folded);
    }

    return unmatched(Request::Statement, session, face, folded);
}

// An unmatched request: an execution error naming it and why no rule
// answered, and, unless lenient, a violation of the same text.
std::shared_ptr<const Reply> Server::unmatched(Request request, int session, const std::string& face,
                                               const std::string& folded) {
    // at() throws for a request that has no name here, so a new kind of Request needs a line in
    // this table.
    static const std::map<Request, const char*> what = {
        {Request::Statement, "statement"},  {Request::UseDatabase, "use"},
        {Request::RemoteCall, "remote call"}, {Request::Cursor, "cursor"},
        {Request::CursorUpdate, "cursor update"}, {Request::CursorDelete, "cursor delete"},
        {Request::LongWrite, "long write"}};
    std::string complaint = std::string("unmatched ") + what.at(request) + ": " + folded;
    const std::string why = state_->why_unmatched(request, folded, face, session);
    if (!why.empty()) complaint += "; " + why;
    // Being lenient spares only the violation; the caller gets the error in either case.
    if (!state_->lenient) state_->violation(face, session, complaint);
    auto reply = std::make_shared<Reply>();
    reply->error = Error{unmatched_error_number, complaint};
    return reply;
}

// A request other than a statement: recorded as the entry, answered by the
// first rule of its kind whose text matches.
std::shared_ptr<const Reply> Server::answer_request(Request request, JournalEntry entry, const std::string& text) {
    // Session and face are copied because the entry is moved into the journal before they are last
    // used.
    const int session = entry.session;
    const std::string face = entry.face;
    if (!session_open(session)) {
        state_->violation(face, session, "request on session " + std::to_string(session) + ", which is not open: " + text);
        auto reply = std::make_shared<Reply>();
        reply->error = Error{unmatched_error_number, "no session"};
        return reply;
    }
    entry.options = state_->sessions[session].options;
    state_->append(std::move(entry));
    const std::string folded = fold_white_space(text);
    // The reply goes back as scripted. Unlike a statement, the request does not count as run for
    // "after", and no stored values are filled in.
    if (const State::ScriptedRule* scripted = state_->answer(request, folded, face, session)) return scripted->reply;
    return unmatched(request, session, face, folded);
}

namespace {

// Tells whether the reply has to be copied and filled. A reply that names no stored value can be
// shared as it is.
bool refers_to_store(const Reply& reply) {
    if (!reply.read_text.empty()) return true;
    for (const ResultSet& result : reply.results)
        for (const Row& row : result.rows)
            for (const Value& value : row)
                if (!value.stored.empty()) return true;
    return false;
}

// The digit runs of a text, as numbers.
std::vector<int64_t> numbers_in(const std::string& text) {
    // Signs, points and letters only separate: "a1 -20 3.5" gives 1, 20, 3 and 5.
    std::vector<int64_t> numbers;
    for (size_t at = 0; at < text.size();) {
        if (text[at] < '0' || text[at] > '9') {
            ++at;
            continue;
        }
        // A number too large for the type stops at INT64_MAX instead of overflowing, and further
        // digits leave it there.
        int64_t n = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
            n = n > (INT64_MAX - 9) / 10 ? INT64_MAX : n * 10 + (text[at] - '0');
        numbers.push_back(n);
    }
    return numbers;
}

// A negative limit means no limit. The cut counts bytes, so it can fall inside a character of
// several bytes.
void cut_to(std::string& text, int64_t limit) {
    if (limit >= 0 && text.size() > static_cast<uint64_t>(limit)) text.resize(static_cast<size_t>(limit));
}

// A stored value as an answer puts it in, cut to the text size: only the
// bytes kept are copied, so a long value read under a small text size
// costs no copy of the whole.
Value cut_copy(const Value& source, int64_t limit) {
    // The name, pointer and timestamp are not copied; with_long_values sets them afterwards. A
    // limit of 0 keeps no bytes at all.
    Value copy;
    copy.type = source.type;
    copy.integer = source.integer;
    copy.real = source.real;
    copy.date = source.date;
    const size_t keep = limit >= 0 && source.text.size() > static_cast<uint64_t>(limit) ? static_cast<size_t>(limit)
                                                                                        : source.text.size();
    copy.text.assign(source.text, 0, keep);
    return copy;
}

}  // namespace

Error read_past_end_error(int64_t length) {
    return Error{7124, "The slice of READTEXT reaches past the end of the value, whose length is " +
                           std::to_string(length) + ".", 16, 1};
}

// The reply with the stored values put into its rows (cut to the session's
// text size) and the slice of a READTEXT; the rule's own reply when it
// refers to no stored value.
std::shared_ptr<const Reply> Server::with_long_values(int session, std::shared_ptr<const Reply> reply,
                                                      const std::string& folded) {
    if (!refers_to_store(*reply)) return reply;
    // The reply may belong to a rule and be shared, so the values go into a copy.
    auto filled = std::make_shared<Reply>(*reply);
    const int64_t limit = text_size(session);
    for (ResultSet& result : filled->results)
        for (Row& row : result.rows)
            for (Value& value : row) {
                if (value.stored.empty()) continue;
                const LongValue* stored = long_value(value.stored);
                // Copied before the assignment below replaces the whole value, its name included;
                // the name is put back afterwards. A name the store does not know becomes NULL.
                const std::string name = value.stored;
                value = stored ? cut_copy(stored->value, limit) : Value::null();
                value.stored = name;
                // Pointer and timestamp go out with the value, and write_long_value expects both
                // back to accept a write.
                if (stored) value.text_pointer = stored->pointer, value.text_timestamp = stored->timestamp;
            }
    if (filled->read_text.empty()) return filled;

    // The slice is described by the last two numbers in the statement, offset first: "readtext
    // t1.c2 @p 6 4" holds 1, 2, 6 and 4 and reads 4 bytes from offset 6. Digits inside names
    // before them do no harm.
    const std::vector<int64_t> numbers = numbers_in(folded);
    if (numbers.size() < 2) {
        state_->violation({}, session, "a READTEXT of " + filled->read_text + " needs an offset and a size: " + folded);
        return filled;
    }
    const int64_t offset = numbers[numbers.size() - 2], size = numbers.back();
    const LongValue* stored = long_value(filled->read_text);
    const Value whole = stored ? stored->value : Value::null();
    ResultSet slice;
    slice.columns = {column(filled->read_text, whole.type == Value::Type::Bytes ? Kind::Image : Kind::PagedText)};
    const int64_t length = static_cast<int64_t>(whole.text.size());
    // Written as a difference because offset + size could overflow, given that numbers_in may
    // return INT64_MAX. For a value of 10 bytes and offset 6, size 4 fits and size 5 does not;
    // offset 10 with size 0 gives an empty slice.
    if (offset > length || size > length - offset) {
        // The error sits on this one result and not on the reply, so the results before it still
        // arrive.
        slice.error = read_past_end_error(length);
    } else {
        Value part = whole.type == Value::Type::Bytes ? Value::of_bytes(whole.text.substr(offset, size))
                                                      : Value::of_text(whole.text.substr(offset, size));
        cut_to(part.text, limit);
        slice.rows = {{part}};
    }
    filled->results.push_back(std::move(slice));
    return filled;
}

// Stores at once and outside any transaction: no rollback takes it back.
void Server::add_long_value(const std::string& name, Value value) { state_->store(name, std::move(value)); }

const LongValue* Server::long_value(const std::string& name) const {
    auto it = state_->long_values.find(name);
    return it == state_->long_values.end() ? nullptr : &it->second;
}

// Records the write, lets a rule answer it, and only then checks size, pointer and timestamp in
// that order. The first failure becomes the error of the reply, and the store is changed only when
// none occurs.
std::shared_ptr<const Reply> Server::write_long_value(int session, const std::string& face, const LongWrite& write) {
    auto refused = [&](std::string text) {
        auto reply = std::make_shared<Reply>();
        reply->error = Error{unmatched_error_number, std::move(text)};
        return reply;
    };
    if (!session_open(session)) {
        state_->violation(face, session, "long write on session " + std::to_string(session) + ", which is not open");
        return refused("no session");
    }
    std::string bytes, pieces;
    // Summed first so that the buffer is allocated once; a long value may come in many pieces.
    size_t total = 0;
    for (const std::string& piece : write.pieces) total += piece.size();
    bytes.reserve(total);
    for (const std::string& piece : write.pieces) {
        bytes += piece;
        // Builds the piece sizes for the journal, such as "4096+4096+100". They are shown only
        // when there is more than one piece.
        pieces += (pieces.empty() ? "" : "+") + std::to_string(piece.size());
    }
    LongValue* target = state_->by_pointer(write.pointer);
    // The new value takes the type of the one it replaces. With an unknown pointer it counts as
    // text, which matters only for the journal, as such a write is not stored.
    Value written = target && target->value.type == Value::Type::Bytes ? Value::of_bytes(std::move(bytes))
                                                                        : Value::of_text(std::move(bytes));
    JournalEntry entry(JournalEntry::Kind::LongWrite, face, session, {},
                       write.object + " " + std::to_string(write.size) + " bytes" +
                           (write.pieces.size() > 1 ? " in " + pieces : "") + (write.log ? " logged" : ""));
    // A copy, because the value itself is still to be moved into the store below.
    entry.inputs = {{":value", written}};
    entry.options = state_->sessions[session].options;
    state_->append(std::move(entry));

    const State::ScriptedRule* scripted =
        state_->answer(Request::LongWrite, fold_white_space(write.object), face, session);
    // A copy, since an error may be added to it. Without a rule an empty reply is used, so a long
    // write is not an unmatched request.
    auto reply = std::make_shared<Reply>(scripted ? *scripted->reply : Reply{});
    if (reply->error) return reply;
    // Pieces that do not add up to the announced size are a violation as well as an error. An
    // unknown pointer or an old timestamp below is an error only.
    if (static_cast<int64_t>(total) != write.size) {
        const std::string complaint = "long write of " + write.object + ": the pieces sum to " +
                                      std::to_string(total) + " bytes, not " + std::to_string(write.size);
        state_->violation(face, session, complaint);
        reply->error = Error{unmatched_error_number, complaint};
    } else if (!target) {
        // Compares with the stamp the caller read. If it read TS000003 and another write has since
        // made it TS000004, this write is refused and the newer value stays.
        reply->error = Error{unmatched_error_number, "no long value has this text pointer"};
    } else if (target->timestamp != write.timestamp) {
        reply->error = Error{unmatched_error_number, "the text timestamp does not match: the value changed"};
    } else {
        // The pointer found the value but not its name, and store needs the name to issue a new
        // timestamp.
        for (auto& [name, stored] : state_->long_values)
            if (&stored == target) {
                state_->store(name, std::move(written));
                break;
            }
    }
    return reply;
}

// Puts inputs of an execution into the store under the names the reply gives. Inside a transaction
// the previous state is noted first, so that a rollback can restore it.
void Server::store_inputs(int session, const std::string& face, const Reply& reply, const std::vector<Input>& inputs,
                          bool in_transaction) {
    if (reply.input_stores.empty()) return;
    if (!session_open(session)) {
        state_->violation(face, session, "input stored on session " + std::to_string(session) + ", which is not open");
        return;
    }
    State::Session& storing = state_->sessions[session];
    for (const auto& [name, input_name] : reply.input_stores) {
        const Input* input = nullptr;
        // The search does not stop at the first hit, so the last of several inputs with the same
        // name is taken.
        for (const Input& candidate : inputs)
            if (candidate.name == input_name) input = &candidate;
        if (!input) {
            state_->violation(face, session, "no input " + input_name + " to store as " + name);
            // A missing input skips this name only; the others are still stored.
            continue;
        }
        if (in_transaction) {
            const LongValue* before = long_value(name);
            // Must be noted before the store below. An empty optional says that the name did not
            // exist, and a rollback then erases it. A name set twice gets two records, which
            // undo_stores works off backwards.
            storing.store_undo.emplace_back(name, before ? std::optional<LongValue>(*before) : std::nullopt);
        }
        state_->store(name, input->value);
    }
}

// The text serves twice: as the detail of the entry and as what the rules for cursors are matched
// with. The two functions below do the same for their kinds.
std::shared_ptr<const Reply> Server::open_cursor(int session, const std::string& face, const std::string& text) {
    return answer_request(Request::Cursor, JournalEntry(JournalEntry::Kind::CursorOpen, face, session, {}, text), text);
}

std::shared_ptr<const Reply> Server::cursor_update(int session, const std::string& face,
                                                   const std::string& update_text) {
    return answer_request(Request::CursorUpdate,
                          JournalEntry(JournalEntry::Kind::CursorUpdate, face, session, {}, update_text), update_text);
}

std::shared_ptr<const Reply> Server::cursor_delete(int session, const std::string& face,
                                                   const std::string& cursor_text) {
    return answer_request(Request::CursorDelete,
                          JournalEntry(JournalEntry::Kind::CursorDelete, face, session, {}, cursor_text), cursor_text);
}

// Closing asks no rule and cannot fail; it leaves only the entry.
void Server::close_cursor(int session, const std::string& face, const std::string& cursor_text) {
    if (!session_open(session)) {
        state_->violation(face, session, "cursor closed on session " + std::to_string(session) + ", which is not open");
        return;
    }
    state_->server_entry(JournalEntry::Kind::CursorClose, face, session, cursor_text);
}

// Rules are matched with the procedure name alone, not with the parameters. These appear in the
// journal after the name as type:value, for example p 1:5, 2:'x' output, and as inputs named :1,
// :2 and so on.
std::shared_ptr<const Reply> Server::call_remote(int session, const std::string& face, const RemoteCall& call) {
    JournalEntry entry(JournalEntry::Kind::RemoteCall, face, session, {}, call.procedure);
    for (size_t i = 0; i < call.parameters.size(); ++i) {
        const RemoteCall::Parameter& parameter = call.parameters[i];
        entry.detail += (i == 0 ? " " : ", ") + std::to_string(parameter.type) + ":" + literal(parameter.value) +
                        (parameter.output ? " output" : "");
        entry.inputs.push_back({":" + std::to_string(i + 1), parameter.value});
    }
    return answer_request(Request::RemoteCall, std::move(entry), call.procedure);
}

// Returns a copy that the caller may change, where respond_shared hands out the shared one.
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
    State::Session& ending = state_->sessions[session];
    // On a rollback the texts are dropped without reaching committed, so rules waiting for them
    // stay closed.
    if (kind == JournalEntry::Kind::Commit)
        state_->committed.insert(ending.uncommitted.begin(), ending.uncommitted.end());
    ending.uncommitted.clear();
    if (kind == JournalEntry::Kind::Rollback) state_->undo_stores(ending);
    // After a commit there is nothing left to go back to. Records kept here would let a later
    // rollback undo committed values.
    ending.store_undo.clear();
    // Asked after the transaction has ended, so a scripted error is reported but stops nothing. An
    // ordinary statement rule can answer here, and a pattern such as ".*" does so too and spends a
    // use on it.
    if (const State::ScriptedRule* scripted = state_->answer(Request::Statement, text, face, session))
        return scripted->reply->error;
    return std::nullopt;
}

// The entry gets the next number, whatever it held before; one of kind Violation also goes into
// the list of violations.
void Server::record(JournalEntry entry) { state_->append(std::move(entry)); }

// Kept cheap: no text is built until the journal is read or another entry is added. The number is
// taken now, so the call keeps its place.
void Server::record_call(const char* face, int session, const char* name, CallArguments&& arguments,
                         Outcome outcome) {
    state_->pending_calls.emplace_back(face, session, name, std::move(arguments), outcome, ++state_->last_seq);
}

// Turns the pending calls into entries although it is const, since the state lies behind a
// pointer. The reference sees later entries, but references to single elements may not survive the
// next one.
const std::vector<JournalEntry>& Server::journal() const {
    state_->settle_calls();
    return state_->journal;
}

std::vector<std::string> Server::statements() const {
    std::vector<std::string> texts;
    for (const JournalEntry& entry : journal())
        if (entry.kind == JournalEntry::Kind::Statement) texts.push_back(entry.detail);
    return texts;
}

// Takes the inputs of any entry that has some, so remote calls and long writes are among them.
std::vector<std::vector<Input>> Server::executions() const {
    std::vector<std::vector<Input>> all;
    for (const JournalEntry& entry : journal())
        if (!entry.inputs.empty()) all.push_back(entry.inputs);
    return all;
}

// Lists the rules that did less than they were scripted for. One with 5 uses that answered twice
// reads "3 of 5 uses left"; one without a limit is listed only if it did not answer at all. A
// lenient server reports none.
std::vector<std::string> Server::unused_rules() const {
    std::vector<std::string> lines;
    if (state_->lenient) return lines;
    for (const State::ScriptedRule& scripted : state_->rules) {
        // False both for a spent rule and for one without a limit; the answered count then tells
        // whether it did its part.
        const bool uses_left = scripted.rule.uses > 0;
        if (scripted.rule.optional || (!uses_left && scripted.answered > 0)) continue;
        if (scripted.scripted_uses == 0) continue;  // scripted never to answer
        const char* how = scripted.rule.match.how == Match::How::Exact ? "exact" : "pattern";
        std::string line = std::string(how) + request_label(scripted.rule.request) + " \"" +
                           scripted.rule.match.text + "\": ";
        if (uses_left)
            line += std::to_string(scripted.rule.uses) + " of " + std::to_string(scripted.scripted_uses) + " uses left";
        else
            line += "never answered";
        lines.push_back(std::move(line));
    }
    return lines;
}

const std::vector<std::string>& Server::violations() const { return state_->violations; }

// Empties only the list. Violations already in the journal remain there.
void Server::forget_violations() { state_->violations.clear(); }

void Server::clear_journal() {
    state_->journal.clear();
    // Without this, calls made before the clearing would enter the journal the next time it is
    // read.
    state_->pending_calls.clear();
}

void Server::set_lenient(bool lenient) { state_->lenient = lenient; }

bool Server::lenient() const { return state_->lenient; }

namespace {

// These words are the second field of a formatted entry. A new kind needs a case here, or it
// prints as a question mark.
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
        case JournalEntry::Kind::Use: return "use";
        case JournalEntry::Kind::RemoteCall: return "remote-call";
        case JournalEntry::Kind::CursorOpen: return "cursor-open";
        case JournalEntry::Kind::CursorUpdate: return "cursor-update";
        case JournalEntry::Kind::CursorDelete: return "cursor-delete";
        case JournalEntry::Kind::CursorClose: return "cursor-close";
        case JournalEntry::Kind::LongWrite: return "long-write";
    }
    return "?";
}

}  // namespace

std::string CallArguments::shown() const {
    std::string line;
    for (uint8_t i = 0; i < count; ++i) {
        if (i > 0) line += ", ";
        line += std::to_string(numbers[i]);
    }
    // The text follows the numbers without a separator, so it has to bring its own: the numbers 3
    // and 7 with the text ", x" give "3, 7, x".
    return line += text;
}

// Parts that are empty are left out. A call numbered 7 of the face f on session 2 reads "7 call f
// s2 fetch 1, 5 -> -1 error 3"; the error is shown only when it is not 0.
std::string format_entry(const JournalEntry& entry) {
    std::string line = std::to_string(entry.seq) + " " + kind_name(entry.kind);
    if (!entry.face.empty()) line += " " + entry.face;
    if (entry.session != 0) line += " s" + std::to_string(entry.session);
    if (!entry.name.empty()) line += " " + entry.name;
    if (!entry.detail.empty()) line += " " + entry.detail;
    if (!entry.options.empty()) line += " " + options_text(entry.options);
    if (entry.outcome) {
        line += " -> " + std::to_string(entry.outcome->answer);
        if (entry.outcome->error != 0) line += " error " + std::to_string(entry.outcome->error);
    }
    return line;
}

// One line for an entry, the last one ending in a line break too; an empty journal gives an empty
// text.
std::string format_journal(const std::vector<JournalEntry>& entries) {
    std::string text;
    for (const JournalEntry& entry : entries) text += format_entry(entry) + "\n";
    return text;
}

// Takes no ownership: the caller keeps the server alive while it is in use. Null uninstalls the
// current one, and a second server replaces the first.
void install(Server* server) { installed.store(server); }

// Null when no server is installed or the installed one has been destroyed.
Server* current() { return installed.load(); }

}  // namespace sim
