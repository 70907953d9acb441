// The simulated database server that every client-library stand-in fronts.
//
// A server is a script: logins it accepts, and rules that answer statement
// texts.  It knows no SQL.  Each client stand-in (a "face") maps its own
// handles, types and error conventions onto this model and reports its calls
// to the journal, so a test can assert the exact SQL a driver sent and the
// order of every call.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#define SIM_API __attribute__((visibility("default")))

namespace sim {

// Neutral kinds of column; each face maps them onto its own type codes.
enum class Kind {
    Text,       // variable-length text
    FixedText,  // blank-padded text
    Number,     // decimal number with precision and scale (0, 0: unconstrained)
    Float,
    Integer,
    Date,       // date and time to the second
    Raw,        // variable-length bytes
    LongText,
    LongRaw,
    RowId,
};

struct Column {
    std::string name;
    Kind kind = Kind::Text;
    int32_t size = 0;  // declared length; 0 takes the kind's default
    int16_t precision = 0;
    int16_t scale = 0;
    bool nullable = true;
    int native_type = -1;  // a face's own type code, overriding the kind's; -1 none
};

struct DateTime {
    int year = 0, month = 1, day = 1;  // month 1 to 12
    int hour = 0, minute = 0, second = 0;
};

struct SIM_API Value {
    enum class Type { Null, Int, Float, Decimal, Text, Bytes, Date };
    Type type = Type::Null;
    int64_t integer = 0;
    double real = 0;
    std::string text;  // Decimal digits ("-12.50"), Text, or Bytes
    DateTime date;

    static Value null() { return {}; }
    static Value of_int(int64_t v) { Value x; x.type = Type::Int; x.integer = v; return x; }
    static Value of_float(double v) { Value x; x.type = Type::Float; x.real = v; return x; }
    static Value of_decimal(std::string v) { Value x; x.type = Type::Decimal; x.text = std::move(v); return x; }
    static Value of_text(std::string v) { Value x; x.type = Type::Text; x.text = std::move(v); return x; }
    static Value of_bytes(std::string v) { Value x; x.type = Type::Bytes; x.text = std::move(v); return x; }
    static Value of_date(DateTime v) { Value x; x.type = Type::Date; x.date = v; return x; }
    bool is_null() const { return type == Type::Null; }
    // The value as text, as a server would convert it for a text buffer:
    // numbers in plain decimal, dates "YYYY-MM-DD HH:MM:SS", bytes as they are.
    std::string as_text() const;
};

using Row = std::vector<Value>;

struct Error {
    int32_t number = 0;
    std::string text;
    int severity = 0;  // faces that have severities
    int state = 0;
};

// A message the server sends besides the outcome (DB-Library faces).
struct Message {
    int32_t number = 0;
    int severity = 0;
    int state = 0;
    std::string text;
};

struct ResultSet {
    std::vector<Column> columns;
    std::vector<Row> rows;
    int fetch_error_after = -1;  // deliver this many rows, then fetch_error; -1 never
    Error fetch_error;
};

// What the server answers to one statement.
struct Reply {
    std::optional<Error> parse_error;  // refused before anything runs
    std::optional<Error> error;        // refused at execution
    std::vector<ResultSet> results;    // zero or more result sets
    int64_t rows_affected = 0;         // statements without rows
    std::vector<Message> messages;
    std::map<std::string, Value> outputs;  // output values by placeholder or parameter name
    std::map<std::string, std::vector<Value>> output_arrays;  // array outputs by placeholder
    std::map<std::string, ResultSet> cursors;  // cursor variables the statement opens, by placeholder
    std::optional<int32_t> return_status;
    int polls = 0;  // "still working" answers before the reply is ready; -1 never ready
};

// One entry of a stored procedure's description: an argument, a function's
// result (position 0) or a component of the record before it (level > 0).
struct ProcedureArgument {
    enum class Mode { In, Out, InOut };
    int overload = 0;
    int position = 0;
    int level = 0;
    std::string name;
    int type = 0;  // the client library's own type code
    bool has_default = false;
    Mode mode = Mode::In;
    int32_t size = 0;
    int16_t precision = 0;
    int16_t scale = 0;
    int radix = 0;
};

struct Procedure {
    std::string name;  // compared without regard to case, blanks at both ends ignored
    std::vector<ProcedureArgument> arguments;
    std::optional<Error> error;  // set: describing it fails with this error
};

// How a rule recognises a statement.
struct Match {
    enum class How { Exact, Pattern };
    How how = How::Exact;
    std::string text;  // Exact: compared after folding white space; Pattern: ECMAScript regex matching the whole folded text
};

struct Rule {
    Match match;
    Reply reply;
    int uses = -1;          // times it may answer; -1 always
    bool optional = false;  // may go unused without being reported
};

struct Login {
    std::string user;      // compared without regard to case
    std::string password;  // compared exactly
    std::string server;    // connect string or server name, compared exactly; "*" accepts any
    std::optional<Error> refusal;  // set: this login is refused with this error
};

// What a client call answered: its return value and, when it failed, the
// error number the face reports for it.
struct Outcome {
    int64_t answer = 0;
    int32_t error = 0;
};

// One entry of the journal.
struct JournalEntry {
    enum class Kind { Call, Logon, LogonRefused, Logoff, Statement, Commit, Rollback, Cancel, Violation };
    JournalEntry() = default;
    JournalEntry(Kind kind, std::string face, int session, std::string name, std::string detail,
                 std::optional<Outcome> outcome = std::nullopt)
        : kind(kind), face(std::move(face)), session(session), name(std::move(name)), detail(std::move(detail)),
          outcome(outcome) {}
    Kind kind = Kind::Call;
    std::string face;    // "ora73", "mssql", ...
    int session = 0;     // 0 when none
    std::string name;    // call name for Kind::Call
    std::string detail;  // decoded arguments, or the statement text; never a password nor an address
    std::optional<Outcome> outcome;  // a call's, recorded once the call did its work
    int seq = 0;         // 1, 2, ... in the order of recording; set by the server
};

// One line per entry, the same for every face: "SEQ KIND[ FACE][ sN] ..."
// with a call's name, arguments and outcome ("-> 0", "-> -1 error 1017").
SIM_API std::string format_entry(const JournalEntry& entry);
SIM_API std::string format_journal(const std::vector<JournalEntry>& entries);

// Shorthands for scripting from C++.
inline Column column(std::string name, Kind kind, int32_t size = 0, int16_t precision = 0, int16_t scale = 0) {
    Column c;
    c.name = std::move(name);
    c.kind = kind;
    c.size = size;
    c.precision = precision;
    c.scale = scale;
    return c;
}

// A rule that answers the exact statement with one result set.
inline Rule query_rule(std::string sql, std::vector<Column> columns, std::vector<Row> rows) {
    Rule rule;
    rule.match.text = std::move(sql);
    ResultSet result;
    result.columns = std::move(columns);
    result.rows = std::move(rows);
    rule.reply.results.push_back(std::move(result));
    return rule;
}

// Folds runs of white space into one blank and trims both ends.
SIM_API std::string fold_white_space(const std::string& text);

class SIM_API Server {
public:
    Server();
    ~Server();

    // Scripting.
    void add_login(Login login);
    void add_rule(Rule rule);
    // A procedure that the faces can describe; a later one of the same name
    // replaces an earlier one.
    void add_procedure(Procedure procedure);
    // The procedure of that name, or NULL when there is none.
    const Procedure* find_procedure(const std::string& name) const;
    // The error that an unknown login gets when its face has no own default.
    void set_login_refusal(Error error);
    // Reads a server file (format in the README); on failure answers false
    // with "file:line: reason" in error and scripts nothing.
    bool load_file(const std::string& path, std::string* error);
    bool load_text(const std::string& json, const std::string& name, std::string* error);

    // Sessions.  logon answers a new session id (> 0), or 0 with the error:
    // the login's refusal, or face_refusal (the face's own "wrong login"
    // error) when no login matches.
    int logon(const std::string& face, const std::string& user, const std::string& password,
              const std::string& server, const Error& face_refusal, Error* error);
    void logoff(int session);
    bool session_open(int session) const;

    // The reply to a statement, recorded as a Statement entry.  An unmatched
    // statement answers an execution error (number unmatched_error_number)
    // whose text names the statement.
    Reply respond(int session, const std::string& face, const std::string& text);
    // The same, without copying the reply: the client stand-ins hold on to
    // it for as long as the statement lives.
    std::shared_ptr<const Reply> respond_shared(int session, const std::string& face, const std::string& text);
    // Ends the session's transaction; answers the error that a rule for the
    // text "COMMIT" or "ROLLBACK" scripts, if any.  Never unmatched.
    std::optional<Error> commit(int session, const std::string& face);
    std::optional<Error> rollback(int session, const std::string& face);

    // The journal.
    void record(JournalEntry entry);
    const std::vector<JournalEntry>& journal() const;
    // The statement texts in the order they reached the server, exactly as sent.
    std::vector<std::string> statements() const;
    // Every rule that is not optional and still had a use left or never
    // answered at all, one line each naming it.
    std::vector<std::string> unused_rules() const;
    // The texts of the Violation entries: misuse that fails a strict run.
    std::vector<std::string> violations() const;
    // Clears the journal; the sequence numbers go on counting.
    void clear_journal();

    // Lenient matching: an unmatched statement still answers the error
    // below, but is not a violation, and unused rules are not reported.
    void set_lenient(bool lenient);
    bool lenient() const;

    int32_t unmatched_error_number = 20000;

private:
    std::optional<Error> end_transaction(int session, const std::string& face, JournalEntry::Kind kind,
                                         const char* text);
    struct State;
    std::unique_ptr<State> state_;
};

// The server that the client stand-ins of this process front.  A test or
// the command-line host installs one; the faces answer every call with an
// error naming the missing server while none is installed.  A server that
// is destroyed while installed uninstalls itself.
SIM_API void install(Server* server);
SIM_API Server* current();

}  // namespace sim
