// The library's state, the frame of every embedded operation, the
// connection routines, the memory releases and the text services.
#include <algorithm>
#include <cstring>

#include "platform/esql/esql_internal.h"

// Holds the connections, login records, learnt error texts and live descriptors in one state
// object, and frames the embedded operations. An Operation clears the SQLCA, finds the current
// connection or fails, and journals the SQLCODE when it goes out of scope, so the code inside it
// reports by writing the SQLCA. GetConnect and SetConnect choose the current connection that later
// operations work on; the release calls end connections and take back DESCRIBE descriptors. The
// error text service reads the texts gathered along the way and leaves the SQLCA alone.
EsqlSqlca esql_sqlca = {};

namespace esql::detail {

namespace {

// Kept as one object so that reset can replace it whole. What lives outside it (the SQLCA, the
// locator buffers, the null marks) has to be cleared there separately.
struct State {
    // Released connections stay known (closed), so that their handles
    // never come back for another connection.
    std::vector<std::unique_ptr<Connection>> connections;
    // Points into connections, which owns the object. Null until a connect succeeds, and again
    // once the current connection is closed.
    Connection* current = nullptr;
    int set_connect_refusals = 0;
    std::vector<LoginSeen> logins;
    // Looked up by the exact number passed, so the text of an error must be set under its negative
    // SQLCODE.
    std::map<int32_t, std::string> set_texts;
    std::map<int32_t, std::string> learnt_texts;
    // Descriptors handed out and not yet released. Membership is what lets esql_release_memory
    // delete a pointer.
    std::set<EsqlDescriptor*> descriptors;
    Fidelity fidelity;
};
State state;

// The server keeps the call names as pointers until its journal is read.
struct JournalReadOnUnload {
    // Runs while the library is being unloaded, when the string literals behind those pointers
    // still exist. Reading the journal afterwards would follow pointers into unmapped memory.
    ~JournalReadOnUnload() {
        if (sim::Server* s = server()) s->journal();
    }
} journal_read_on_unload;

// Compares addresses and never dereferences the handle, so a stale or foreign pointer simply
// yields null. Closed connections do not match either.
Connection* known_connection(void* handle) {
    for (const auto& c : state.connections)
        if (c.get() == handle && !c->closed) return c.get();
    return nullptr;
}

int current_session() { return state.current ? state.current->session : 0; }

}  // namespace

// The entry carries the session that is current at this moment, so callers that change the current
// connection must choose whether to journal before or after. Without a server nothing is recorded.
void record_call(const char* name, std::string detail, int64_t answer, std::vector<sim::Input> inputs) {
    sim::Server* s = server();
    if (!s) return;
    sim::JournalEntry entry{sim::JournalEntry::Kind::Call, kFace, current_session(), name, std::move(detail)};
    entry.inputs = std::move(inputs);
    // A negative answer also supplies the error number: -206 gives answer -206 with error 206,
    // while 0 or 100 gives error 0.
    entry.outcome = sim::Outcome{answer, answer < 0 ? static_cast<int32_t>(-answer) : 0};
    s->record(std::move(entry));
}

void record_service(const char* name, std::string detail, int64_t answer) {
    record_call(name, std::move(detail), answer);
}

namespace {

void clear_sqlca() {
    esql_sqlca.sqlcode = 0;
    esql_sqlca.sqlerrm[0] = '\0';
    // The length comes from the field, so the literal must stay at least as long as sqlerrp.
    std::memcpy(esql_sqlca.sqlerrp, "        ", sizeof esql_sqlca.sqlerrp);
    std::fill(std::begin(esql_sqlca.sqlerrd), std::end(esql_sqlca.sqlerrd), 0);
    // A blank means no warning; set_warning overwrites it with 'W'.
    std::memset(esql_sqlca.sqlwarn, ' ', sizeof esql_sqlca.sqlwarn);
}

// The length byte decides, not a terminator. The absent mark, 0 and anything above 19 give an
// empty text, so an absent field and an empty one look the same to the callers.
std::string text_field(const char* field, uint8_t length) {
    if (length == ESQL_LOGIN_ABSENT || length == 0 || length > 19) return {};
    return std::string(field, length);
}

// strnlen stops at the field's size, so a field filled to its last byte without a terminator is
// read whole and no further.
std::string terminated(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

LoginSeen decoded(const EsqlLoginBlock& block) {
    LoginSeen seen;
    seen.host = text_field(block.host, block.host_length);
    seen.user = text_field(block.user, block.user_length);
    seen.host_given = !seen.host.empty();
    seen.user_given = !seen.user.empty();
    seen.password_given = !text_field(block.password, block.password_length).empty();
    seen.service = terminated(block.service, sizeof block.service);
    seen.protocol = terminated(block.protocol, sizeof block.protocol);
    seen.dbpath = terminated(block.dbpath, sizeof block.dbpath);
    // Copied with an explicit length, so zero bytes inside the block are kept.
    seen.raw.assign(reinterpret_cast<const char*>(&block), sizeof block);
    return seen;
}

// Builds the journal text. It tells that a password came but never its characters; host and user
// are shown even when empty, the other fields only when filled.
std::string shown(const LoginSeen& seen) {
    std::string text = "host \"" + seen.host + "\" user \"" + seen.user + "\"";
    if (seen.password_given) text += " password given";
    if (!seen.service.empty()) text += " service \"" + seen.service + "\"";
    if (!seen.protocol.empty()) text += " protocol \"" + seen.protocol + "\"";
    if (!seen.dbpath.empty()) text += " dbpath \"" + seen.dbpath + "\"";
    return text;
}

const sim::Error kLoginRefused{29011, "login refused"};

// Marks the connection closed but leaves the object in the list, which keeps its address taken.
// Its statements and cursors go at once, so pointers to them must not be used after this call.
void close_connection(Connection& c) {
    // The server may no longer hold this session, so it is asked before the logoff.
    if (sim::Server* s = server(); s && s->session_open(c.session)) s->logoff(c.session);
    c.closed = true;
    c.cursors.clear();
    c.statements.clear();
    if (state.current == &c) state.current = nullptr;
}

// Labels a connection by its place in the list, the first being c1. Closing erases no entry, so a
// label keeps its meaning until reset.
std::string handle_text(const void* handle) {
    for (size_t i = 0; i < state.connections.size(); ++i)
        if (state.connections[i].get() == handle) return "c" + std::to_string(i + 1);
    return handle ? "unknown" : "null";
}

}  // namespace

sim::Server* server() { return sim::current(); }

Connection* current_connection() { return state.current; }

std::vector<Connection*> open_connections() {
    std::vector<Connection*> open;
    for (const auto& c : state.connections)
        if (!c->closed) open.push_back(c.get());
    return open;
}

// On failure connection_ stays null and the SQLCA holds the reason, yet the destructor still
// journals the call. Callers must therefore return as soon as connection() is null.
Operation::Operation(const char* name, std::string detail) : name_(name), detail_(std::move(detail)) {
    clear_sqlca();
    sim::Server* s = server();
    if (!s) {
        fail(ESQL_ERR_NO_SERVER, "no simulated server");
        return;
    }
    if (!state.current) {
        violation(std::string(name) + " with no current connection");
        fail(ESQL_ERR_NO_CONNECTION);
        return;
    }
    if (s->faults_scripted())
        if (const std::optional<sim::Error> error = s->call_fault(name)) {
            // The fault ends the call before connection_ is set, so the operation touches neither
            // the registries nor the rest of the server.
            note("fault");
            fail(*error);
            return;
        }
    connection_ = state.current;
}

// Reads SQLCODE at the end of the scope. In "return fail(...)" the fail runs before the locals are
// destroyed, so its code is the one journaled.
Operation::~Operation() { record_call(name_, std::move(detail_), esql_sqlca.sqlcode, std::move(inputs_)); }

void Operation::note(const std::string& text) { detail_ += (detail_.empty() ? "" : ", ") + text; }

// Cuts the text to leave room for the terminator and writes the ISAM number to sqlerrd[1].
// Warnings and the other sqlerrd slots keep what they held.
void fail(int32_t sqlcode, const std::string& sqlerrm, int32_t isam) {
    esql_sqlca.sqlcode = sqlcode;
    const size_t n = std::min(sqlerrm.size(), sizeof esql_sqlca.sqlerrm - 1);
    std::memcpy(esql_sqlca.sqlerrm, sqlerrm.data(), n);
    esql_sqlca.sqlerrm[n] = '\0';
    esql_sqlca.sqlerrd[1] = isam;
}

// Errors are negative: a scripted positive number (the server's own
// "unmatched" error among them) is negated.
void fail(const sim::Error& error) {
    learn_error_text(error);
    // Only the first token reaches SQLERRM. The secondary number is passed on with its sign
    // unchanged.
    fail(error.number > 0 ? -error.number : error.number, error.tokens.empty() ? std::string() : error.tokens.front(),
         error.secondary);
}

// Slot 0 is the summary flag, raised together with any of slots 1 to 7. Other indexes are ignored.
void set_warning(int index) {
    if (index < 1 || index > 7) return;
    esql_sqlca.sqlwarn[index] = 'W';
    esql_sqlca.sqlwarn[0] = 'W';
}

// Each digit names one slot: "13" raises SQLWARN[1] and SQLWARN[3]. Characters outside 1 to 7 are
// skipped.
void set_warnings(const std::string& digits) {
    for (char d : digits)
        if (d >= '1' && d <= '7') set_warning(d - '0');
}

// Only journals; the SQLCA is untouched, so a caller that wants the operation to fail must also
// call fail.
void violation(const std::string& text) {
    if (sim::Server* s = server()) s->record({sim::JournalEntry::Kind::Violation, kFace, current_session(), "", text});
}

// Files the main text under the negative number, the same one fail puts in SQLCODE, so a later
// lookup by SQLCODE finds it. The secondary text keeps its own sign, and an empty text does not
// replace a learnt one.
void learn_error_text(const sim::Error& error) {
    const int32_t number = error.number > 0 ? -error.number : error.number;
    if (!error.text.empty()) state.learnt_texts[number] = error.text;
    if (error.secondary != 0 && !error.secondary_text.empty()) state.learnt_texts[error.secondary] = error.secondary_text;
}

}  // namespace esql::detail

using namespace esql::detail;
using esql::LoginSeen;

// Reports failure by a null answer only and leaves the SQLCA as it was. The current connection
// changes only when the logon succeeds.
void* GetConnect(const EsqlLoginBlock* login) {
    sim::Server* s = server();
    if (!login || !s) {
        record_call("GetConnect", login ? "no server" : "no login block", 0);
        return nullptr;
    }
    LoginSeen seen = decoded(*login);
    // Stored before the limit and the logon are tried, so refused attempts show up in logins_seen
    // too.
    state.logins.push_back(seen);
    const std::string detail = shown(seen);
    // Counts open connections only: with a limit of 2 a third login is refused until one of the
    // two is released.
    if (state.fidelity.connection_limit > 0 &&
        static_cast<int>(open_connections().size()) >= state.fidelity.connection_limit) {
        record_call("GetConnect", detail + ", limit reached", 0);
        return nullptr;
    }
    const std::string host = seen.host_given ? seen.host : s->first_server_name();
    sim::Error refusal;
    // The password is decoded again here because LoginSeen has no field for it. Session 0 means
    // the logon was refused.
    const int session = s->logon(kFace, seen.user, text_field(login->password, login->password_length), host,
                                 kLoginRefused, &refusal);
    if (session == 0) {
        record_call("GetConnect", detail, 0);
        return nullptr;
    }
    // The list may move its elements when it grows, but the unique_ptr keeps each Connection at a
    // fixed address, so that address can serve as the handle.
    auto& c = state.connections.emplace_back(std::make_unique<Connection>());
    c->session = session;  // no database until DATABASE, whatever the server's session starts in
    state.current = c.get();
    // Journaled after the switch, so the entry carries the new session. The answer is the place in
    // the list, matching the label of handle_text.
    record_call("GetConnect", detail, static_cast<int64_t>(state.connections.size()));
    return c.get();
}

// Answers the connection that was current before, so the caller can switch back. A pending refusal
// is used up before the handle is even looked at.
void* SetConnect(void* handle) {
    if (state.set_connect_refusals > 0) {
        --state.set_connect_refusals;
        record_call("SetConnect", handle_text(handle) + ", refused", 0);
        return nullptr;
    }
    Connection* c = known_connection(handle);
    if (!c) {
        violation("SetConnect of " + std::string(handle ? "an unknown or released handle" : "a null handle"));
        record_call("SetConnect", handle_text(handle), 0);
        return nullptr;
    }
    Connection* previous = state.current;
    state.current = c;
    // With c1 current, switching to c2 journals "c2 -> c1" and answers c1. With none current the
    // handle itself is answered, because null is kept for failure.
    record_call("SetConnect", handle_text(handle) + " -> " + handle_text(previous ? previous : c), 1);
    return previous ? previous : c;
}

void esql_release_connection(void* handle) {
    Connection* c = known_connection(handle);
    if (!c) {
        violation("release of an unknown or released connection");
        record_call("esql_release_connection", handle_text(handle), -1);
        return;
    }
    // Made current so that the journal entry carries this session. Closing it then leaves no
    // current connection, even if another one was current before the call.
    state.current = c;
    const std::string shown_handle = handle_text(handle);
    // Must come before the close, which clears the current connection and with it the session
    // number of the entry.
    record_call("esql_release_connection", shown_handle, 0);
    close_connection(*c);
}

// Kind 4 ignores the pointer and closes the current connection, if there is one. Kind 3 frees a
// descriptor only while it is registered, so a second release of the same pointer is journaled as
// a violation instead of freeing twice.
void esql_release_memory(void* pointer, int32_t kind) {
    if (kind == ESQL_MEMORY_CONNECTION) {
        record_call("esql_release_memory", "kind 4", 0);
        if (state.current) close_connection(*state.current);
        return;
    }
    auto* descriptor = static_cast<EsqlDescriptor*>(pointer);
    if (kind != ESQL_MEMORY_DESCRIPTOR || !state.descriptors.count(descriptor)) {
        violation("release of memory kind " + std::to_string(kind) + " the library did not hand out or already took back");
        record_call("esql_release_memory", "kind " + std::to_string(kind) + ", unknown", -1);
        return;
    }
    // The record, its items and the names share one allocation, so this single delete ends them
    // all.
    state.descriptors.erase(descriptor);
    ::operator delete(descriptor);
    record_call("esql_release_memory", "kind 3", 0);
}

namespace esql::detail {

// DESCRIBE's descriptor: one block holding the record, its items and the
// column names, released with kind 3.
EsqlDescriptor* new_descriptor(const std::vector<sim::Column>& columns) {
    // Counts a terminator for each name: columns "id" and "name" need 3 + 5 = 8 bytes behind the
    // record and its two items.
    size_t names = 0;
    for (const sim::Column& column : columns) names += column.name.size() + 1;
    const size_t size = sizeof(EsqlDescriptor) + columns.size() * sizeof(EsqlItem) + names;
    auto* block = static_cast<char*>(::operator new(size));
    // Zeroing leaves the fields not filled below, such as the data pointers, null for the caller
    // to set.
    std::memset(block, 0, size);
    auto* descriptor = reinterpret_cast<EsqlDescriptor*>(block);
    auto* items = reinterpret_cast<EsqlItem*>(block + sizeof(EsqlDescriptor));
    // Names come last because characters need no alignment, whereas items placed behind them
    // would.
    char* name = reinterpret_cast<char*>(items + columns.size());
    descriptor->count = static_cast<int16_t>(columns.size());
    descriptor->items = columns.empty() ? nullptr : items;
    for (size_t i = 0; i < columns.size(); ++i) {
        items[i].type = sql_type_of(columns[i]);
        items[i].length = sql_length_of(columns[i]);
        items[i].name = name;
        std::memcpy(name, columns[i].name.c_str(), columns[i].name.size() + 1);
        name += columns[i].name.size() + 1;
    }
    state.descriptors.insert(descriptor);
    return descriptor;
}

bool closes_cursors_at_transaction_end() { return state.fidelity.transaction_end_closes_cursors; }
bool scroll_truncation_in_warn2() { return state.fidelity.scroll_truncation_in_warn2; }
const sim::DateTime& today() { return state.fidelity.today; }

}  // namespace esql::detail

namespace {

std::string builtin_text(int32_t number) {
    switch (number) {
        case ESQL_ERR_NO_TRANSACTION: return "No transaction is open.";
        case ESQL_ERR_CURSOR_NOT_OPEN: return "The cursor is not open.";
        case ESQL_NOT_FOUND_NAME: return "The statement or cursor name is not known.";
        case ESQL_ERR_NO_ROWS_STATEMENT: return "The statement returns no rows; execute it instead.";
        case ESQL_ERR_NO_CONNECTION: return "No connection is current.";
        case ESQL_ERR_CURSOR_OPEN: return "The cursor is already open.";
        case ESQL_ERR_IN_TRANSACTION: return "A transaction is already open.";
        case ESQL_ERR_NO_LOGGING: return "The database keeps no transaction log.";
        case ESQL_ERR_NOT_ON_ROW: return "The cursor is not on a row.";
        case ESQL_ERR_NAMES_OVERFLOW: return "Not all database names fit.";
        case ESQL_ERR_BAD_ITEM: return "An item has a type the library cannot convert.";
        case ESQL_ERR_BAD_VALUE: return "The text is not a value of the wanted type.";
        case ESQL_ERR_UNKNOWN_DATABASE: return "Database %s is not known.";
        case ESQL_ERR_NO_SERVER: return "No server is available.";
        case ESQL_ERR_MANY_ROWS: return "The singleton SELECT found more than one row.";
        default: return {};
    }
}

}  // namespace

int32_t esql_error_text(int32_t number, char* buffer, int32_t size) {
    // Journaled directly rather than through an Operation, which would clear the SQLCA the caller
    // is about to explain.
    record_call("esql_error_text", std::to_string(number), 0);
    if (!buffer || size <= 0) return ESQL_ERR_BAD_VALUE;
    std::string text;
    // Set texts win over learnt ones, and those over the built-in ones. An entry found with an
    // empty text ends in the generic line below.
    if (auto it = state.set_texts.find(number); it != state.set_texts.end()) text = it->second;
    else if (auto learnt = state.learnt_texts.find(number); learnt != state.learnt_texts.end()) text = learnt->second;
    else text = builtin_text(number);
    if (text.empty()) text = "No text for error number " + std::to_string(number) + ".";
    // A size of 10 leaves room for 9 characters and the terminator; a size of 1 gives an empty
    // text.
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return 0;
}

// The status is also left in SQLCODE.
int32_t esql_database_names(char** names, int32_t maximum, int32_t* count, char* area, int32_t area_size) {
    Operation op("esql_database_names", "maximum " + std::to_string(maximum) + ", area " + std::to_string(area_size));
    // Set before the checks, so a failed call leaves a count of 0.
    if (count) *count = 0;
    if (!op.connection()) return esql_sqlca.sqlcode;
    if (!names || !area) {
        violation("database names without a name array or an area");
        fail(ESQL_ERR_BAD_VALUE);
        return esql_sqlca.sqlcode;
    }
    int32_t delivered = 0;
    int32_t used = 0;
    bool left_out = false;
    for (const std::string& name : server()->databases(op.connection()->session)) {
        const int32_t need = static_cast<int32_t>(name.size()) + 1;
        // Names are packed one behind the other: in an area of 10 bytes "stock" takes 6, and
        // "sales" would need bytes up to 12, so the listing stops after one name.
        if (delivered >= maximum || used + need > area_size) {
            left_out = true;
            break;
        }
        std::memcpy(area + used, name.c_str(), static_cast<size_t>(need));
        // The pointers lead into the caller's area and are good only as long as it is.
        names[delivered++] = area + used;
        used += need;
    }
    // The count is right on overflow as well, so the names that did fit can be used.
    if (count) *count = delivered;
    if (left_out) fail(ESQL_ERR_NAMES_OVERFLOW);
    op.note(std::to_string(delivered) + " names");
    return esql_sqlca.sqlcode;
}

namespace esql {

void set_fidelity(const Fidelity& fidelity) { state.fidelity = fidelity; }
const Fidelity& fidelity() { return state.fidelity; }
void refuse_set_connect(int count) { state.set_connect_refusals = count; }
const std::vector<LoginSeen>& logins_seen() { return state.logins; }
void set_error_text(int32_t number, const std::string& text) { state.set_texts[number] = text; }
const char* face() { return kFace; }

Inventory inventory() {
    Inventory held;
    for (Connection* c : open_connections()) {
        ++held.open_connections;
        held.statements_not_freed += static_cast<int>(c->statements.size() + c->cursors.size());
        for (const auto& [name, cursor] : c->cursors) held.open_cursors += cursor.open ? 1 : 0;
        // An ANSI database has its flag set all the time, so counting it would report a
        // transaction after every commit.
        held.open_transactions += c->in_transaction && !c->traits.ansi ? 1 : 0;
    }
    held.descriptors_not_released = static_cast<int>(state.descriptors.size());
    held.locator_buffers = live_locator_buffers();
    return held;
}

void reset() {
    // The set is the only record of these blocks, so they are freed before the state is replaced.
    // Handles and descriptors handed out earlier are dead from here on.
    for (EsqlDescriptor* d : state.descriptors) ::operator delete(d);
    state = State{};
    forget_locator_buffers();
    forget_null_marks();
    clear_sqlca();
    esql_sqlca.sqlcode = 0;
}

}  // namespace esql
