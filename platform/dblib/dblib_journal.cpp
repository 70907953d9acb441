// The frame every exported routine runs in, and the library's entries in
// the server's journal: one per routine call, written once it did its work,
// with its decoded arguments and answer, and the entries made inside it
// (handler calls, requests, usage errors) before it.
#include <vector>

#include "platform/dblib/dblib_internal.h"

namespace dblib::detail {

namespace {

// The routines running now, innermost last: a handler may call the library.
std::vector<Call*> calls;

// The server keeps the names of this library's calls as pointers until its
// journal is read: it reads them in before the library is unloaded.
struct JournalReadOnUnload {
    ~JournalReadOnUnload() {
        if (sim::Server* s = server()) s->journal();
    }
} journal_read_on_unload;

int session_of(DBPROC dbproc) {
    const Process* p = find_process(dbproc);
    return p ? p->session : 0;
}

}  // namespace

Call* running_call() { return calls.empty() ? nullptr : calls.back(); }

void begin_call(Call& call) { calls.push_back(&call); }

void end_call(Call& call, int64_t answer) {
    calls.pop_back();
    if (sim::Server* s = server())
        s->record_call(kFace, session_of(call.dbproc), call.name, std::move(call.detail), sim::Outcome{answer, call.error});
}

namespace {

int calls_made = 0;

bool watchdog_stopped(const Call& call) {
    const int limit = settings().call_limit;
    if (limit <= 0 || ++calls_made <= limit) return false;
    if (calls_made == limit + 1)
        record(sim::JournalEntry::Kind::Violation, call.dbproc, "",
               "watchdog: more than " + std::to_string(limit) + " library calls, stopped at " + call.name);
    return true;
}

bool call_faulted(Call& call) {
    sim::Server* s = server();
    if (!s || !s->faults_scripted()) return false;
    const std::optional<sim::Error> error = s->call_fault(call.name);
    if (!error) return false;
    call.detail.text += call.detail.empty() ? "fault" : ", fault";
    deliver(call.dbproc, message_of(*error, sim::Phase::Execute));
    if (error->origin == sim::Origin::Server) call.error = error->number;
    return true;
}

}  // namespace

bool call_stopped(Call& call) { return watchdog_stopped(call) || call_faulted(call); }

void restart_watchdog() { calls_made = 0; }

void record(sim::JournalEntry::Kind kind, DBPROC dbproc, const std::string& name, const std::string& detail) {
    if (sim::Server* s = server()) s->record({kind, kFace, session_of(dbproc), name, detail});
}

void usage_error(DBPROC dbproc, const std::string& what) {
    const Call* call = running_call();
    const std::string text = std::string(call ? call->name : "?") + ": " + what;
    record(sim::JournalEntry::Kind::Violation, dbproc, "", text);
    // An unknown handle is no connection the error could belong to.
    if (settings().raise_usage_errors) raise_error(find_process(dbproc) ? dbproc : 0, DBSEV_USAGE, DBERR_USAGE, text);
}

std::string quoted(const char* text) { return text ? "\"" + std::string(text) + "\"" : "NULL"; }

sim::CallArguments args(DBPROC dbproc) { return sim::CallArguments(dbproc); }

sim::CallArguments args(DBPROC dbproc, int32_t number) { return sim::CallArguments(dbproc, number); }

std::string args(DBPROC dbproc, const std::string& more) {
    std::string text = std::to_string(dbproc);
    text.reserve(text.size() + 2 + more.size());
    return text.append(", ").append(more);
}

}  // namespace dblib::detail
