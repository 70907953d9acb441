// The DB-Library stand-in's own state, shared by the files that implement
// its routines: tasks with their handlers, the DBPROCESS table with each
// connection's command buffer and reply, login records, and the frame every
// exported routine runs in.  Files that keep more state per connection
// (text transfers, server cursors) key it by DBPROC and drop it from a
// close hook.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/dblib/dblib.h"
#include "platform/dblib/dblib_control.h"
#include "platform/sim/sim.h"

namespace dblib::detail {

extern const char kFace[];  // "msdblib3" or "nvxdbapi"

struct Call;

// What a handler's answer tells the call that raised the error.
enum class Verdict {
    Go,           // no library error, or a timeout the handler continued
    Cancel,       // fail the call; a pending command is cancelled
    KeepPending,  // fail the call; a pending command stays pending
};

// One entry of the command buffer: text as given, or an option item.
struct Piece {
    bool option = false;
    int16_t number = 0;   // the option
    bool set = true;      // dbsetopt; false: dbclropt
    std::string text;     // the text, or the option's parameter
};

struct Binding {
    int16_t type = 0;
    DBINT varlen = 0;
    void* dest = nullptr;
};

struct RpcParameter {
    int16_t status = 0;
    int16_t type = 0;
    DBINT max_length = 0;
    DBINT data_length = 0;
    bool null = false;
    std::string bytes;  // the value as given: native layout, or the text
};

struct Rpc {
    std::string name;
    int16_t options = 0;
    std::vector<RpcParameter> parameters;
};

// A value the last procedure returned, in its parameter's layout.
struct ReturnValue {
    int16_t type = 0;
    bool null = false;
    std::string bytes;
};

// Where a connection stands in its command's exchange.
enum class Stage {
    Idle,      // nothing sent, or everything read or cancelled
    Sent,      // dbsqlsend or dbrpcsend: waiting for dbsqlok
    Executed,  // the reply ran; before the first dbresults
    InResult,  // dbresults answered SUCCEED for the current result
    Done,      // dbresults answered DB_NO_MORE_RESULTS
};

struct Process {
    DBPROC handle = 0;
    uint16_t task = 0;  // the task that opened it
    int session = 0;
    std::string server;
    std::vector<Piece> buffer;
    bool buffer_sent = false;  // the next append starts a new buffer
    Stage stage = Stage::Idle;
    sim::Exchange exchange;
    bool rows_ended = false;  // dbnextrow answered DB_NO_MORE_ROWS in this result
    std::map<int16_t, Binding> bindings;
    std::optional<Rpc> rpc;  // between dbrpcinit and dbrpcsend
    bool procedure_call = false;  // the command sent was an RPC
    std::vector<int16_t> output_types;  // of its output parameters, in order
    std::vector<ReturnValue> returns;
    std::optional<DBINT> return_status;
    bool returns_ready = false;  // after DB_NO_MORE_RESULTS of an RPC
    std::string new_timestamp;   // 8 bytes, or empty
    std::string date_order = "mdy";
    size_t execute_delivered = 0;  // execution messages handed out so far
    int polls_delivered = 0;       // poll messages handed out up to this poll
    DBINT last_count = -1;         // dbcount of the last result left
    int failed_results = 0;        // FAIL answers of dbresults in a row

    const sim::ResultSet* result() const { return stage == Stage::InResult ? exchange.result() : nullptr; }
};

// The calling task's state (GetCurrentTask).
struct Task {
    bool initialised = false;
    DBMSGHANDLE_PROC message_handler = nullptr;
    DBERRHANDLE_PROC error_handler = nullptr;
};

Task& current_task();
Fidelity& settings();
sim::Server* server();

// 16-bit handles as the fidelity says: from its base upwards, never
// reused unless reuse is on.  0 means none.
class HandleTable {
public:
    uint16_t take();  // 0 when every value is taken
    void give_back(uint16_t handle);
    void clear();

private:
    uint32_t next_ = 0;
    std::vector<uint16_t> freed_;
};
// The library's table of server-cursor handles (the cursor file's).
HandleTable& cursor_handles();

// The open DBPROCESS of a handle, or NULL.
Process* find_process(DBPROC dbproc);
// The same for a routine that needs one: NULL after a usage error.
Process* process_of(DBPROC dbproc);
// A new handle from the table (0 when it is full), and its release.
DBPROC new_process(uint16_t task);
void free_process(DBPROC dbproc);
std::vector<DBPROC> processes_of_task(uint16_t task);
// Closes a connection: the close hooks run, the session logs off and the
// handle goes back to the table.
void close_process(DBPROC dbproc);
// Login records (dblib_connect.cpp): all of them freed, at a reset.
void forget_logins();

// Files that keep their own state per connection drop it here.
void add_close_hook(std::function<void(DBPROC)> hook);
// And forget all of it at a reset.
void add_reset_hook(std::function<void()> hook);

// The command buffer (dblib_command.cpp).  The first append after a send
// or a cancel starts a new buffer.
void append(Process& p, Piece piece);
// Before a send: unread results are dropped and journaled, or (strict
// fidelity) the send fails; false then.
bool leave_unread_results(Process& p);
// A new command's state: nothing read, no returns, no new timestamp.
void start_command(Process& p);
// Sends the request with its reply and delivers the send's messages; a
// verdict other than Go fails the send.
Verdict send_request(Process& p, std::shared_ptr<const sim::Reply> reply);
// Sends the buffer as one batch; the call's detail shows it.
Verdict send_batch(Process& p, Call& call);
// One poll of a pending reply, with the poll's messages.
Verdict poll_reply(Process& p, bool* ready);
// The server's reply to a batch.  A statement or call without results
// answers one without columns, placed after the option items before it.
std::shared_ptr<const sim::Reply> batch_reply(Process& p, const sim::Batch& batch);
std::shared_ptr<const sim::Reply> with_statement_result(std::shared_ptr<const sim::Reply> reply, size_t leading,
                                                        size_t options);
// dbsqlok: waits for the reply and runs its execution phase.
RETCODE complete(Process& p, Call& call);

// The worse of two verdicts.
Verdict worse(Verdict a, Verdict b);

// Hands a message to the calling task's handler, inside the running call:
// a server message to the message handler, a library error to the error
// handler, whose answer decides the verdict.
Verdict deliver(DBPROC dbproc, const sim::Message& message);
Verdict deliver_all(DBPROC dbproc, const std::vector<sim::Message>& messages);
// A library error of the stand-in itself.
Verdict raise_error(DBPROC dbproc, int16_t severity, int16_t number, const std::string& text);
// An error of the server's outcome (parse or execution error, a failing
// fetch or result) as the message it arrives as.
sim::Message message_of(const sim::Error& error, sim::Phase phase);
// Misuse of a routine: a violation in the journal and, per the fidelity,
// DBERR_USAGE through the error handler.  The routine then answers its
// failure value.
void usage_error(DBPROC dbproc, const std::string& what);

// The frame of an exported routine.  The journal entry is written once the
// routine did its work, with its answer and the number of the last library
// error it raised; `detail` holds the decoded arguments (never a password
// nor an address) and may be completed by the work.
struct Call {
    const char* name = "";
    DBPROC dbproc = 0;
    sim::CallArguments detail;
    int32_t error = 0;
};
Call* running_call();
void begin_call(Call& call);
void end_call(Call& call, int64_t answer);
// Whether the routine must answer its failure without doing its work: the
// watchdog stopped the library, or the routine has a scripted fault
// (sim::Server::add_fault), delivered as a message of its origin.
bool call_stopped(Call& call);
void restart_watchdog();

template <typename Answer>
int64_t journal_answer(Answer answer) {
    if constexpr (std::is_pointer_v<Answer>) {
        return answer ? 1 : 0;
    } else {
        return static_cast<int64_t>(answer);
    }
}

// Every exported routine runs its work through this; `failure` is its
// answer to a scripted fault.
template <typename Answer, typename Work>
Answer journaled(const char* name, DBPROC dbproc, sim::CallArguments&& detail, Answer failure, Work&& work) {
    Call call{name, dbproc, std::move(detail), 0};
    begin_call(call);
    Answer answer = call_stopped(call) ? failure : work(call);
    end_call(call, journal_answer(answer));
    return answer;
}

template <typename Work>
void journaled_void(const char* name, DBPROC dbproc, sim::CallArguments&& detail, Work&& work) {
    Call call{name, dbproc, std::move(detail), 0};
    begin_call(call);
    if (!call_stopped(call)) work(call);
    end_call(call, 0);
}

// The same for a routine on an open DBPROCESS: an unknown one answers the
// failure after a usage error.
template <typename Answer, typename Work>
Answer on_process(const char* name, DBPROC dbproc, sim::CallArguments&& detail, Answer failure, Work&& work) {
    return journaled(name, dbproc, std::move(detail), failure, [&](Call& call) -> Answer {
        Process* p = process_of(dbproc);
        return p ? work(*p, call) : failure;
    });
}

// A journal entry of this face besides the call entries (requests, policy
// hits), for the session of the connection.
void record(sim::JournalEntry::Kind kind, DBPROC dbproc, const std::string& name, const std::string& detail);

// Argument forms of the journal.
std::string quoted(const char* text);  // "text" with its quotes, or NULL
sim::CallArguments args(DBPROC dbproc);
sim::CallArguments args(DBPROC dbproc, int32_t number);
std::string args(DBPROC dbproc, const std::string& more);

// The type code of a column: its native type, else its kind's.
int16_t type_code(const sim::Column& column);
// dbcollen of a column: its declared size, else its type's.
DBINT column_length(const sim::Column& column);
// The column of the current result, or NULL after a usage error.
const sim::Column* column_of(Process& p, int16_t column);
// A column's description in the record of dbapi_column_info.
void fill_column_info(const sim::Column& column, DbapiColumnInfo* info);
// dbapi_column_info of a cursor column, answered by the server-cursor file
// once it registers; FAIL before.
using CursorColumnInfo = RETCODE (*)(DBCURSOR cursor, int16_t column, DbapiColumnInfo* info);
void set_cursor_column_info(CursorColumnInfo answer);

// Writes a value into a bound buffer (dblib_values.cpp); the value is not
// NULL.  False when it cannot be converted; *cut when it did not fit.
bool write_bound(const sim::Column& column, const sim::Value& value, const Binding& binding, bool keep_blanks,
                 bool* cut);
// Whether a column of the type code may be bound with the bind type.
bool bindable(int16_t type, int16_t bind_type);
// The value's length as dbdatlen reports it; 0 for NULL.
DBINT value_length(const sim::Column& column, const sim::Value& value);
// The value in its type's native layout (RPC values, outputs), and back.
std::string native_bytes(int16_t type, const sim::Value& value);
sim::Value value_of_native(int16_t type, const std::string& bytes);

}  // namespace dblib::detail
