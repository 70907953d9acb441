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
#include <string_view>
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
    // The kinds the other faces add.
    Int1,            // 1-, 2- and 4-byte integers
    Int2,
    Int4,
    Float4,          // 4- and 8-byte floating point
    Float8,
    Money,           // money and small money: fixed four decimals
    SmallMoney,
    FineDate,        // date and time with a fraction of a second (DB-Library: 1/300 s)
    SmallDateTime,   // date and time to the minute
    Time,            // time of day only
    TimeStamp,       // date and time to the microsecond
    Bit,
    RowVersion,      // a row's change stamp: 8 bytes the server sets
    PagedText,       // long text stored apart from the row, reached by a text pointer
    Image,           // long bytes stored apart from the row
    Graphic,         // fixed double-byte text
    VarGraphic,      // variable double-byte text
    Interval,        // a span of time, with the face's qualifier in precision and scale
    Serial,          // an integer the server numbers
};

struct Column {
    std::string name;
    Kind kind = Kind::Text;
    int32_t size = 0;  // declared length; 0 takes the kind's default
    int16_t precision = 0;
    int16_t scale = 0;
    bool nullable = true;
    int native_type = -1;  // a face's own type code, overriding the kind's; -1 none
    bool identity = false;    // the server numbers it
    bool expression = false;  // computed, not a regular column of a table
    int32_t user_type = 0;    // a gateway's own type word, four bytes the face hands on as they are
};

struct DateTime {
    int year = 0, month = 1, day = 1;  // month 1 to 12
    int hour = 0, minute = 0, second = 0;
    int microsecond = 0;  // the fraction of the second, 0 to 999999
};

struct SIM_API Value {
    enum class Type { Null, Int, Float, Decimal, Text, Bytes, Date };
    Type type = Type::Null;
    int64_t integer = 0;
    double real = 0;
    std::string text;  // Decimal digits ("-12.50"), Text, or Bytes
    DateTime date;
    // Set: the long value of the server's store by this name.  The server
    // puts in the stored value (NULL while the store has none) as it
    // answers, with the text pointer and timestamp it had then (both empty:
    // no pointer).
    std::string stored = {};
    std::string text_pointer = {};    // 16 bytes
    std::string text_timestamp = {};  // 8 bytes

    static Value null() { return {}; }
    static Value of_int(int64_t v) { Value x; x.type = Type::Int; x.integer = v; return x; }
    static Value of_float(double v) { Value x; x.type = Type::Float; x.real = v; return x; }
    static Value of_decimal(std::string v) { Value x; x.type = Type::Decimal; x.text = std::move(v); return x; }
    static Value of_text(std::string v) { Value x; x.type = Type::Text; x.text = std::move(v); return x; }
    static Value of_bytes(std::string v) { Value x; x.type = Type::Bytes; x.text = std::move(v); return x; }
    static Value of_date(DateTime v) { Value x; x.type = Type::Date; x.date = v; return x; }
    static Value of_stored(std::string name) { Value x; x.stored = std::move(name); return x; }
    bool is_null() const { return type == Type::Null; }
    // The value as text, as a server would convert it for a text buffer:
    // numbers in plain decimal, dates "YYYY-MM-DD HH:MM:SS", bytes as they are.
    std::string as_text() const;
};

using Row = std::vector<Value>;

// Days from 1970-01-01 to a date of the Gregorian calendar, and back (the
// date's time of day is left as it is): the faces count their day numbers
// from their own epochs over these.
SIM_API int64_t days_from_civil(int64_t year, int month, int day);
SIM_API void civil_from_days(int64_t days, DateTime* date);

// Who raised an error: the server, or the client library on its own.
enum class Origin { Server, Library };

struct Error {
    int32_t number = 0;
    std::string text;
    int severity = 0;  // faces that have severities
    int state = 0;
    Origin origin = Origin::Server;
    std::string sqlstate = {};             // five characters, for faces that report one
    int32_t secondary = 0;            // a second number: an ISAM code, or the operating system's error
    std::string secondary_text = {};  // the operating system's text of a library error
    std::vector<std::string> tokens = {};  // the values inserted into the message text, in order
};

// When a face hands a message to the driver: with the execution, before a
// result's first row, at a given row of it, or after the last result; with
// the login, the send, a "still working" poll, a cancel or a change of
// database.
enum class Phase { Execute, Result, Row, End, Login, Send, Poll, Cancel, Use };

// A message the server sends besides the outcome (DB-Library faces).
struct Message {
    int32_t number = 0;
    int severity = 0;
    int state = 0;
    std::string text;
    Phase phase = Phase::Execute;
    int result = 0;  // Result and Row: the result set, counted from 0
    int row = 0;     // Row: delivered with this row, counted from 0
    Origin origin = Origin::Server;
    int poll = 1;                     // Poll: delivered with this poll of the reply, counted from 1
    int32_t secondary = 0;            // a library error's operating-system error
    std::string secondary_text = {};  // and its text
    bool sessionless = false;         // reported with no session (the face's handle 0), not with the one it met
};

struct ResultSet {
    std::vector<Column> columns;
    std::vector<Row> rows;
    int fetch_error_after = -1;  // deliver this many rows, then fetch_error; -1 never
    Error fetch_error;
    int64_t rows_affected = -1;  // the count a face reports for this result; -1: the rows delivered
    std::optional<Error> error = {};  // the result fails with this when the face reaches it; no rows
    std::optional<bool> can_return_rows = {};  // unset: whether it has columns
};

// An output value of a remote procedure call.
struct ReturnedValue {
    Value value;
    int native_type = -1;  // the face's own type code; -1: that of the output parameter at its place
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
    int64_t ready_at = -1;  // or: ready at this time on the face's clock (milliseconds); -1 none
    std::optional<Error> cancel_error = {};  // a cancel of this request fails with it (after the Cancel messages)
    std::string new_timestamp = {};  // the 8 bytes the server gave the row it updated; empty: none
    // Effects on the session's options once the statement ran without an
    // error: name -> value, "off" clearing it.
    std::map<std::string, std::string> set_options = {};
    // A remote procedure call's output values in the order of its output
    // parameters; fewer or more than it has, as scripted.
    std::vector<ReturnedValue> returned = {};
    // Long values the statement sets in the store once it ran without an
    // error, each given a text pointer when it has none and a new timestamp
    // ("update t set c = null" makes the pointer of a NULL value).
    std::map<std::string, Value> stores = {};
    // Long values an execution sets from its own input values: value name
    // -> the input's name (":1").  The face hands over the inputs as the
    // statement runs (store_inputs).
    std::map<std::string, std::string> input_stores = {};
    // Set: the statement reads a slice of this stored value, its last two
    // numbers being the offset and the size.  The reply is one result of one
    // row holding the slice, or, when the slice reaches past the end, a
    // result failing with read_past_end_error.
    std::string read_text = {};
    // What an embedded-SQL face reports beside the outcome: the statement
    // type its describe gives (unset: the face's own rule), the number the
    // server gave a new row's serial column, its warning characters by
    // number ("13": the first and the third), and whether a statement
    // without rows is refused only when its cursor opens, not at declare.
    std::optional<int32_t> statement_type = {};
    std::optional<int64_t> serial = {};
    std::string warnings = {};
    bool no_rows_at_open = false;
};

// A long value of the store, reached through its text pointer.
struct LongValue {
    std::string pointer;    // 16 bytes
    std::string timestamp;  // 8 bytes, new with every change
    Value value;            // NULL: the pointer holds no value yet
};

// A long value written through its text pointer, as a face sends it.
struct LongWrite {
    std::string object;     // "table.column"
    std::string pointer;    // 16 bytes
    std::string timestamp;  // 8 bytes, as read: a value changed since refuses the write
    bool log = false;
    int64_t size = 0;       // the total announced
    std::vector<std::string> pieces;  // the bytes in the pieces they came in, summing to size
};

// The server message of a slice that reaches past the end of a long value;
// its text ends in a blank, the value's length and one character.
SIM_API Error read_past_end_error(int64_t length);


// A remote procedure call: the procedure's name and its parameters by
// position.
struct RemoteCall {
    struct Parameter {
        int type = 0;  // the face's own type code
        Value value;
        bool output = false;
    };
    std::string procedure;
    std::vector<Parameter> parameters;
};

// One item of a batch as a face sends it: a piece of its text, or a session
// option set or cleared at that point.
struct BatchItem {
    enum class Kind { Text, SetOption, ClearOption };
    Kind kind = Kind::Text;
    std::string text;        // Text: the piece; options: the option's name
    std::string value = {};  // SetOption: its parameter; empty: "on"
};

// A batch; its text is the concatenation of its pieces, exactly as sent.
struct Batch {
    std::vector<BatchItem> items;
    std::string text() const {
        std::string all;
        for (const BatchItem& item : items)
            if (item.kind == BatchItem::Kind::Text) all += item.text;
        return all;
    }
};

// The progress of one request through its reply, as every face needs it:
// waiting for readiness, the current result, the next row and the failure
// point.  A face keeps one per statement or command and maps its own calls
// onto it.
class SIM_API Exchange {
public:
    Exchange();
    explicit Exchange(std::shared_ptr<const Reply> reply);

    const Reply& reply() const { return *reply_; }
    const std::shared_ptr<const Reply>& shared_reply() const { return reply_; }

    // The request was sent: pending until the reply is ready.
    void send();
    bool pending() const { return pending_; }
    // A poll at `now` (-1: the face has no clock, and ready_at is not
    // looked at): true once the reply is ready, which ends pending.
    // Until then each poll uses up one "still working" answer.
    bool poll(int64_t now = -1);
    // Whether the reply never becomes ready.
    bool never_ready() const;
    // The request was dropped: not pending, no result, no rows.
    void cancel();

    // After the reply was ready and ran: positioned before the first row of
    // the first result.
    void start_results();
    bool started() const { return started_; }
    // The current one; NULL when none.  Inline, as the faces ask for it on
    // every call.
    const ResultSet* result() const {
        return started_ && result_ < reply_->results.size() ? &reply_->results[result_] : nullptr;
    }
    size_t result_index() const { return result_; }
    // Moves to the next result; false when there is none.
    bool next_result();

    // The current result's next row without moving: NULL at the end of the
    // rows, and at the failure point, with *failure then set.
    const Row* peek_row(const Error** failure = nullptr) const;
    void take_row() { ++row_; }
    size_t rows_taken() const { return row_; }
    // The row taken last, NULL before the first.
    const Row* last_row() const {
        const ResultSet* rs = result();
        return rs && row_ > 0 && row_ <= rs->rows.size() ? &rs->rows[row_ - 1] : nullptr;
    }
    // The rows affected that a face reports for the current result, or the
    // reply's when it has no result.
    int64_t rows_affected() const;
    // The polls made while pending, counted from the send.
    int polls_made() const { return polls_made_; }
    // The messages of a phase; Result and Row ones of the current result,
    // Row ones of the row at `at`, Poll ones of the poll numbered `at`.
    std::vector<Message> messages(Phase phase, size_t at = 0) const;

private:
    std::shared_ptr<const Reply> reply_;
    bool pending_ = false;
    int polls_left_ = 0;
    int polls_made_ = 0;
    bool started_ = false;
    size_t result_ = 0;
    size_t row_ = 0;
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

// What a request asks of the server; a rule answers requests of its own kind.
enum class Request {
    Statement,    // a statement or batch text
    UseDatabase,  // a change of the current database, matched on the database name
    RemoteCall,   // a remote procedure call, matched on the procedure name
    Cursor,       // a server cursor's opening, matched on its SELECT text
    CursorUpdate,  // a positioned update, matched on the whole UPDATE text
    CursorDelete,  // a positioned delete, matched on the cursor's SELECT text
    LongWrite,     // a long value's write, matched on its object name ("table.column")
};

struct Rule {
    Match match;
    Reply reply;
    int uses = -1;          // times it may answer; -1 always
    bool optional = false;  // may go unused without being reported
    // Set: the rule answers only once a statement with this text (folded,
    // compared exactly) ran without an error on the server; a rollback of
    // the session that ran it, before a commit, undoes that.
    std::string after = {};
    // "file:line" of a rule read from a server file; empty for one scripted
    // in code.  A file's rule whose reply names an output ":NAME" that the
    // statement does not name records a Violation.
    std::string origin = {};
    Request request = Request::Statement;
    // The session options the rule needs: each must be in force with this
    // value, or not set at all for "off".
    std::map<std::string, std::string> options = {};
};

struct Login {
    std::string user;      // compared without regard to case
    std::string password;  // compared exactly
    std::string server;    // connect string or server name, compared exactly; "*" accepts any
    std::optional<Error> refusal;  // set: this login is refused with this error
    std::string database = {};  // the session's first current database; empty: the server's default
    std::vector<Message> messages = {};  // notices of the login, accepted or refused (phase Login)
};

// What a server answers when asked for its version.  The default is that of
// the SQL Server kind of the DB-Library faces, whose connection information
// reads 6.50.
struct ServerVersion {
    int major_version = 6;
    int minor_version = 50;
};

// What a database is, for the faces that report it when it is opened: it
// keeps a transaction log, it is ANSI-compliant (a transaction is always
// open), and the server holding it is the OnLine kind, or the engine local
// to the client.
struct DatabaseTraits {
    bool logging = false;
    bool ansi = false;
    bool online = false;
    bool local_engine = false;
};

// A server known by name, with the databases a session may use.
struct NamedServer {
    std::string name;                    // compared without regard to case
    std::vector<std::string> databases;  // compared without regard to case
    std::string default_database;        // empty: the first of databases
    ServerVersion version = {};
    std::map<std::string, DatabaseTraits> traits = {};  // by database name as listed; absent: all false
};

// What a client with a database directory signs on to (the pcdrdll face):
// the directory's entries, the databases they name, and whether the
// client's database manager runs.
struct DirectoryEntry {
    std::string alias;     // compared without regard to case
    std::string database;  // a ClientDatabase's name
    std::string node;      // the server the session is opened on; empty: the database's alias
    std::string comment = {};
    char type = '0';       // '1' remote, '0' local
    char adapter = '0';    // '0' primary, '1' alternate
};

struct ClientDatabase {
    std::string name;  // compared without regard to case
    // One of client_platforms: the product signature and tokens the face
    // answers when those below are not given; empty: the face's default.
    std::string platform = {};
    std::string product = {};                           // the signature a sign-on reports, 8 bytes at most
    std::optional<std::vector<std::string>> tokens = {};  // the tokens a sign-on reports
    std::string authorization_id = {};                  // in the platform's tokens; empty: the face's
    // Set: the sign-on must come with this user and password (compared as
    // a login's), else it is refused with login_refusal.
    std::string user = {};
    std::string password = {};
    std::optional<Error> login_refusal = {};
    std::vector<Error> sign_ons = {};  // answers of the first sign-ons, in turn; number 0: accepted
    std::optional<Error> restart_error = {};
    std::vector<std::string> unbound = {};  // packages not bound on it
    std::map<std::string, std::string> package_tokens = {};  // packages bound with another token
};

// The platform names a ClientDatabase may give.
inline const char* const client_platforms[] = {"os2_dbm", "db2_2", "db2_6000", "db2_400", "db2_mvs", "sqlds"};

struct ClientDirectory {
    std::vector<DirectoryEntry> entries;
    std::vector<ClientDatabase> databases;
    bool manager_started = false;
};

// A face call that fails on purpose: the nth use of the call (counted from
// 1 once scripted), only then or from then on.
struct Fault {
    std::string call;
    int nth = 1;
    bool from_then_on = false;
    Error error;
};

// An input value of an execution, as the server received it.
struct Input {
    std::string name;  // placeholder or parameter name, or ":n" by number
    Value value;
};

// What a client call answered: its return value and, when it failed, the
// error number the face reports for it.
struct Outcome {
    int64_t answer = 0;
    int32_t error = 0;
};

// A call's decoded arguments as a face hands them to the journal: leading
// numbers, shown "1, 2", then text as it is (its own separator first when
// it follows numbers).  Kept as numbers, the text is only made when the
// journal is read.
struct SIM_API CallArguments {
    CallArguments() = default;
    CallArguments(std::string text) : text(std::move(text)) {}  // NOLINT: text is the common form
    CallArguments(const char* text) : text(text) {}             // NOLINT
    explicit CallArguments(int32_t first) : numbers{first, 0}, count(1) {}
    explicit CallArguments(int32_t first, int32_t second) : numbers{first, second}, count(2) {}
    // Most calls have no text: moving them copies no buffer.
    CallArguments(CallArguments&& other) noexcept : numbers{other.numbers[0], other.numbers[1]}, count(other.count) {
        if (!other.text.empty()) text = std::move(other.text);
    }
    CallArguments(const CallArguments&) = default;
    CallArguments& operator=(CallArguments&&) = default;
    CallArguments& operator=(const CallArguments&) = default;
    bool empty() const { return count == 0 && text.empty(); }
    std::string shown() const;

    int32_t numbers[2] = {0, 0};
    uint8_t count = 0;
    std::string text;
};

// One entry of the journal.
struct JournalEntry {
    enum class Kind { Call, Logon, LogonRefused, Logoff, Statement, Commit, Rollback, Cancel, Violation, Use, RemoteCall,
                      CursorOpen, CursorUpdate, CursorDelete, CursorClose, LongWrite };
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
    std::vector<Input> inputs = {};       // an execution's input values, long ones whole
    std::map<std::string, std::string> options = {};  // a statement's session options in force
    std::vector<BatchItem> items = {};    // a batch's pieces and option items, in order
    int seq = 0;         // 1, 2, ... in the order of recording; set by the server
};

// One line per entry, the same for every face: "SEQ KIND[ FACE][ sN] ..."
// with a call's name, arguments and outcome ("-> 0", "-> -1 error 1017"),
// and a statement's options in force ("[noexec=on textsize=270]").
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
    // A server by name; a later one of the same name replaces an earlier one.
    void add_server(NamedServer named);
    // A call of a face fails as the fault says; see call_fault.
    void add_fault(Fault fault);
    bool load_text(const std::string& json, const std::string& name, std::string* error);

    // The client directory a face with one starts from; later entries and
    // databases of the same name replace earlier ones.
    void add_directory_entry(DirectoryEntry entry);
    void add_client_database(ClientDatabase database);
    void set_manager_started(bool started);
    const ClientDirectory& client_directory() const;

    // Sessions.  logon answers a new session id (> 0), or 0 with the error:
    // the login's refusal, or face_refusal (the face's own "wrong login"
    // error) when no login matches.  *messages gets the matching login's
    // notices, accepted or refused.
    int logon(const std::string& face, const std::string& user, const std::string& password,
              const std::string& server, const Error& face_refusal, Error* error,
              std::vector<Message>* messages = nullptr);
    // A session for a face whose client checked the sign-on itself: no
    // login is looked up.  Recorded as a Logon entry.
    int open_session(const std::string& face, const std::string& user, const std::string& server);
    void logoff(int session);
    bool session_open(int session) const;
    // The session's current database: the login's, else the named server's
    // default, else empty.
    std::string current_database(int session) const;
    // Makes the database current when the session's server has it (any
    // name when the server is not a named one); else the error, unchanged.
    // A UseDatabase rule matching the name decides instead: its error
    // refuses, and *messages gets its messages either way.  Recorded as a
    // Use entry.
    std::optional<Error> use_database(int session, const std::string& database,
                                      std::vector<Message>* messages = nullptr);
    // The version of the session's named server, else the default one.
    ServerVersion version(int session) const;
    // The traits of the session's current database on its named server;
    // all false when either is not listed.
    DatabaseTraits database_traits(int session) const;
    // The databases of the session's named server, in the listed order;
    // empty when the server is not a named one.
    std::vector<std::string> databases(int session) const;
    // The name of the first server listed, for a face whose login names
    // none; empty when none is listed.
    std::string first_server_name() const;

    // Session options and flags, by lower-case name: "textsize" and
    // "textlimit" (a number as text), "noexec", "showplan", or any flag a
    // face or a rule's set_options names ("fmtonly").  A value "off" or
    // empty clears; a face's option without a parameter is "on".
    void set_option(int session, const std::string& name, const std::string& value = "on");
    std::map<std::string, std::string> options(int session) const;
    // The "textsize" option as a number; -1 while it is not set (no limit).
    int64_t text_size(int session) const;

    // The scripted fault of this call now, counting the call's uses; the
    // face fails the call with it instead of doing its work.
    std::optional<Error> call_fault(std::string_view call);
    // Whether any call fault is scripted: a face asks before naming its call.
    bool faults_scripted() const;

    // The reply to a remote procedure call from a RemoteCall rule, recorded
    // as a RemoteCall entry showing the parameters ("sp_p 56:7, 39:'x'
    // output") with their values as inputs ":1", ":2", ...  An unmatched
    // call answers like an unmatched statement.
    std::shared_ptr<const Reply> call_remote(int session, const std::string& face, const RemoteCall& call);

    // Server cursors.  A cursor opened by its SELECT text is answered by a
    // Cursor rule whose first result holds the columns and every row; the
    // face keeps the reply and moves over the rows itself.  A positioned
    // update sends the whole UPDATE text, a positioned delete the cursor's
    // text, each answered by its own kind of rule (an error fails it).  Each
    // is journaled with its text; unmatched ones answer like statements.
    std::shared_ptr<const Reply> open_cursor(int session, const std::string& face, const std::string& text);
    std::shared_ptr<const Reply> cursor_update(int session, const std::string& face, const std::string& update_text);
    std::shared_ptr<const Reply> cursor_delete(int session, const std::string& face, const std::string& cursor_text);
    void close_cursor(int session, const std::string& face, const std::string& cursor_text);

    // The long-value store, by name.  add_long_value gives a new value a
    // text pointer, and every value a new timestamp.
    void add_long_value(const std::string& name, Value value);
    // NULL: the store has no such value, so no text pointer either.
    const LongValue* long_value(const std::string& name) const;
    // Replaces the value reached by the write's pointer with its pieces and
    // gives it a new timestamp.  Refused with an error when no value has the
    // pointer, when its timestamp changed, or when the pieces do not sum to
    // the size (a violation too).  A LongWrite rule on the object name
    // decides first: its error refuses the write, and its messages come
    // either way.  Recorded as a LongWrite entry with the value as input.
    std::shared_ptr<const Reply> write_long_value(int session, const std::string& face, const LongWrite& write);
    // Sets the long values that the reply's input_stores name from the
    // execution's inputs; an input it names that the execution lacks is a
    // violation.  Inside the session's transaction a rollback puts back
    // what the store held before, and a commit (or the logoff) keeps it;
    // outside one the value is kept at once.
    void store_inputs(int session, const std::string& face, const Reply& reply, const std::vector<Input>& inputs,
                      bool in_transaction);

    // The reply to a statement, recorded as a Statement entry.  An unmatched
    // statement answers an execution error (number unmatched_error_number)
    // whose text names the statement.
    Reply respond(int session, const std::string& face, const std::string& text);
    // The same, without copying the reply: the client stand-ins hold on to
    // it for as long as the statement lives.
    std::shared_ptr<const Reply> respond_shared(int session, const std::string& face, const std::string& text);
    // A batch of text pieces and option items: the option items before its
    // first piece take effect before the text is answered, the others after
    // it, and each adds one result without columns at its place.  A batch
    // without text asks no rule.  Recorded as one Statement entry with the
    // items and the options in force for the text.
    std::shared_ptr<const Reply> respond_batch(int session, const std::string& face, const Batch& batch);
    // Ends the session's transaction; answers the error that a rule for the
    // text "COMMIT" or "ROLLBACK" scripts, if any.  Never unmatched.
    std::optional<Error> commit(int session, const std::string& face);
    std::optional<Error> rollback(int session, const std::string& face);

    // The journal.
    void record(JournalEntry entry);
    // A face's call entry: faces record one for every call, so it is kept
    // as given and becomes a JournalEntry only when the journal is read.
    // The face and the name are kept as pointers till then: a face whose
    // library may be unloaded reads the journal first.
    void record_call(const char* face, int session, const char* name, CallArguments&& arguments, Outcome outcome);
    const std::vector<JournalEntry>& journal() const;
    // The statement texts in the order they reached the server, exactly as sent.
    std::vector<std::string> statements() const;
    // The input values of every execution that had any, in order.
    std::vector<std::vector<Input>> executions() const;
    // Every rule that is not optional and still had a use left or never
    // answered at all, one line each naming it.
    std::vector<std::string> unused_rules() const;
    // The texts of every Violation entry since the server was made, also of
    // those a cleared journal no longer holds: misuse that fails a strict run.
    const std::vector<std::string>& violations() const;
    // Forgets them, for a test that caused them on purpose.
    void forget_violations();
    // Clears the journal, but not the violations; the sequence numbers go
    // on counting.
    void clear_journal();

    // Lenient matching: an unmatched statement still answers the error
    // below, but is not a violation, and unused rules are not reported.
    void set_lenient(bool lenient);
    bool lenient() const;

    int32_t unmatched_error_number = 20000;

private:
    void apply_item(int session, const BatchItem& item);
    std::shared_ptr<const Reply> answer_request(Request request, JournalEntry entry, const std::string& text);
    std::shared_ptr<const Reply> with_long_values(int session, std::shared_ptr<const Reply> reply,
                                                  const std::string& folded);
    std::shared_ptr<const Reply> unmatched(Request request, int session, const std::string& face,
                                           const std::string& folded);
    std::shared_ptr<const Reply> answer_text(int session, const std::string& face, const std::string& text);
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
