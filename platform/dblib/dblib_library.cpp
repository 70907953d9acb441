// The library's own state: tasks with their handlers, the DBPROCESS table,
// and the delivery of messages to the handlers.  Each build of this file is
// a library of its own; nothing here is shared between msdblib3 and
// nvxdbapi.
#include <algorithm>
#include <utility>

#include "platform/dblib/dblib_internal.h"
#include "platform/win16/windows.h"

#ifndef DBLIB_FACE
#error "DBLIB_FACE names the library built (msdblib3 or nvxdbapi)"
#endif

namespace dblib::detail {

// Holds the tables the rest of the library works on and turns server messages and library errors
// into handler calls. A connection starts in new_process, which draws a handle and files a Process
// under it; routines then reach it through process_of or find_process, and close_process takes it
// down again. Messages enter through deliver, which picks a handler of the calling task by the
// message's origin. An error handler's answer becomes a Verdict, and worse folds the verdicts of
// several messages into one for the call.
const char kFace[] = DBLIB_FACE;
constexpr int kUnratedErrorSeverity = 16;

namespace {

std::map<uint16_t, Task> tasks;
// A map keeps its elements in place, so a Process pointer, last_found included, stays valid while
// other connections open and close. Only erasing its own entry ends it.
std::map<DBPROC, Process> processes;
HandleTable process_handles;
HandleTable cursor_table;
Fidelity fidelity_now;
// Both hook lists outlive reset(), so a file registers its hooks once.
std::vector<std::function<void(DBPROC)>> close_hooks;
std::vector<std::function<void()>> reset_hooks;

}  // namespace

// With reuse on, the smallest freed handle goes out first; otherwise the counter runs upwards.
// With a base of 100 the handles are 100, 101 and so on.
uint16_t HandleTable::take() {
    if (fidelity_now.reuse_handles && !freed_.empty()) {
        const auto smallest = std::min_element(freed_.begin(), freed_.end());
        const uint16_t handle = *smallest;
        freed_.erase(smallest);
        return handle;
    }
    // The base is read at each take, so raising it skips ahead, while lowering it below the
    // counter changes nothing. A base of 0 counts as 1 because handle 0 means none. The counter
    // has 32 bits so that it can rest at 65536 after handing out 65535, which is how a full table
    // is noticed.
    next_ = std::max<uint32_t>(next_, std::max<uint16_t>(fidelity_now.handle_base, 1));
    return next_ > 0xFFFF ? 0 : static_cast<uint16_t>(next_++);
}

// Freed handles are noted even while reuse is off, so they become available if the fidelity turns
// it on later.
void HandleTable::give_back(uint16_t handle) { freed_.push_back(handle); }

void HandleTable::clear() {
    next_ = 0;
    freed_.clear();
}

HandleTable& cursor_handles() { return cursor_table; }

// The first access by a task creates its entry, with no handlers set.
Task& current_task() { return tasks[GetCurrentTask()]; }
Fidelity& settings() { return fidelity_now; }
sim::Server* server() { return sim::current(); }

namespace {

// Every routine looks its process up, mostly the one looked up last.
Process* last_found = nullptr;

}  // namespace

// The cached entry is trusted by its handle alone, so whatever removes a Process must clear
// last_found first, as free_process and reset do. A miss leaves the cache as it was.
Process* find_process(DBPROC dbproc) {
    if (last_found && last_found->handle == dbproc) return last_found;
    auto it = processes.find(dbproc);
    if (it == processes.end()) return nullptr;
    return last_found = &it->second;
}

Process* process_of(DBPROC dbproc) {
    Process* p = find_process(dbproc);
    if (!p) usage_error(dbproc, dbproc == 0 ? "no DBPROCESS" : "unknown DBPROCESS " + std::to_string(dbproc));
    return p;
}

DBPROC new_process(uint16_t task) {
    const DBPROC handle = process_handles.take();
    if (!handle) return 0;
    Process& p = processes[handle];
    p.handle = handle;
    p.task = task;
    return handle;
}

// Clearing the cache comes before the erase, since the next lookup would otherwise read a
// destroyed Process. The handle goes back only if an entry was erased, so freeing twice cannot
// list it twice.
void free_process(DBPROC dbproc) {
    if (last_found && last_found->handle == dbproc) last_found = nullptr;
    if (processes.erase(dbproc)) process_handles.give_back(dbproc);
}

// The handles are copied out, so the caller may close connections while walking the list.
std::vector<DBPROC> processes_of_task(uint16_t task) {
    std::vector<DBPROC> handles;
    for (const auto& [handle, p] : processes)
        if (p.task == task) handles.push_back(handle);
    return handles;
}

void add_close_hook(std::function<void(DBPROC)> hook) { close_hooks.push_back(std::move(hook)); }
void add_reset_hook(std::function<void()> hook) { reset_hooks.push_back(std::move(hook)); }

void close_process(DBPROC dbproc) {
    Process* p = find_process(dbproc);
    if (!p) return;
    // The hooks run while the handle can still be looked up. A connection whose session is still 0
    // has nothing to log off.
    for (const auto& hook : close_hooks) hook(dbproc);
    if (sim::Server* s = server(); s && p->session) s->logoff(p->session);
    free_process(dbproc);
}

// Relies on the order of the enumerators: Go, then Cancel, then KeepPending. Cancel with
// KeepPending gives KeepPending.
Verdict worse(Verdict a, Verdict b) { return static_cast<int>(a) > static_cast<int>(b) ? a : b; }

namespace {

// A server message does not fail a call here: whatever the handler answers is journaled and the
// verdict stays Go.
Verdict to_message_handler(DBPROC dbproc, const sim::Message& m) {
    const DBMSGHANDLE_PROC handler = current_task().message_handler;
    const std::string detail = std::to_string(dbproc) + ", " + std::to_string(m.number) + ", " +
                               std::to_string(m.state) + ", " + std::to_string(m.severity) + ", " +
                               quoted(m.text.c_str());
    if (!handler) {
        record(sim::JournalEntry::Kind::Call, dbproc, "no message handler", detail);
        return Verdict::Go;
    }
    const int16_t answer = handler(dbproc, m.number, static_cast<int16_t>(m.state),
                                   static_cast<int16_t>(m.severity), m.text.c_str());
    record(sim::JournalEntry::Kind::Call, dbproc, "message handler", detail + " -> " + std::to_string(answer));
    return Verdict::Go;
}

// Continuing is honoured for a timeout alone; the same answer to a conversion error gives Cancel,
// as does an answer that is not known here.
Verdict verdict_of(int16_t answer, int32_t number) {
    if (answer == DBHANDLER_CONTINUE && number == DBERR_TIMEOUT) return Verdict::Go;
    if (answer == DBHANDLER_LIBRARY) return Verdict::KeepPending;
    return Verdict::Cancel;
}

Verdict to_error_handler(DBPROC dbproc, const sim::Message& m, int16_t os_error, const std::string& os_text) {
    const DBERRHANDLE_PROC handler = current_task().error_handler;
    const std::string detail = std::to_string(dbproc) + ", " + std::to_string(m.severity) + ", " +
                               std::to_string(m.number) + ", " + std::to_string(os_error) + ", " +
                               quoted(m.text.c_str()) + ", " + quoted(os_text.c_str());
    // The number ends up in the call's journal entry; a later error in the same call replaces it.
    if (Call* call = running_call()) call->error = m.number;
    // Without a handler an error counts as cancelled.
    int16_t answer = DBHANDLER_CANCEL;
    if (handler) {
        answer = handler(dbproc, static_cast<int16_t>(m.severity), static_cast<int16_t>(m.number), os_error,
                         m.text.c_str(), os_text.c_str());
        record(sim::JournalEntry::Kind::Call, dbproc, "error handler", detail + " -> " + std::to_string(answer));
    } else {
        record(sim::JournalEntry::Kind::Call, dbproc, "no error handler", detail);
    }
    return verdict_of(answer, m.number);
}

}  // namespace

Verdict deliver(DBPROC dbproc, const sim::Message& message) {
    const DBPROC owner = message.sessionless ? 0 : dbproc;
    if (message.origin == sim::Origin::Server) return to_message_handler(owner, message);
    return to_error_handler(owner, message, static_cast<int16_t>(message.secondary), message.secondary_text);
}

Verdict deliver_all(DBPROC dbproc, const std::vector<sim::Message>& messages) {
    Verdict verdict = Verdict::Go;
    // Each message is delivered, even after one has already failed the call.
    for (const sim::Message& m : messages) verdict = worse(verdict, deliver(dbproc, m));
    return verdict;
}

Verdict raise_error(DBPROC dbproc, int16_t severity, int16_t number, const std::string& text) {
    sim::Message m;
    m.number = number;
    m.severity = severity;
    m.text = text;
    m.origin = sim::Origin::Library;
    return deliver(dbproc, m);
}

sim::Message message_of(const sim::Error& error, sim::Phase phase) {
    sim::Message m;
    m.number = error.number;
    // An error the server gives without a severity (an unmatched request)
    // still fails what it meets.
    m.severity = error.severity > 0 ? error.severity : kUnratedErrorSeverity;
    m.state = error.state;
    m.text = error.text;
    m.origin = error.origin;
    m.phase = phase;
    m.secondary = error.secondary;
    m.secondary_text = error.secondary_text;
    return m;
}

}  // namespace dblib::detail

using namespace dblib::detail;

namespace {

// The journal shows which task the per-task routines ran for.
std::string task_detail(const char* more = nullptr) {
    return "task " + std::to_string(GetCurrentTask()) + (more ? std::string(", ") + more : "");
}

}  // namespace

// A. Library, task and handlers.

DBLIB_API RETCODE dbinit(void) noexcept {
    return journaled("dbinit", 0, task_detail(), FAIL, [](Call&) {
        current_task().initialised = true;
        return SUCCEED;
    });
}

// Hands back the handler it replaces, so the caller can restore it. A stopped call answers NULL
// and leaves the handler as it was.
DBLIB_API DBMSGHANDLE_PROC dbmsghandle(DBMSGHANDLE_PROC handler) noexcept {
    return journaled("dbmsghandle", 0, task_detail(handler ? "handler" : "NULL"), DBMSGHANDLE_PROC{}, [&](Call&) {
        return std::exchange(current_task().message_handler, handler);
    });
}

DBLIB_API DBERRHANDLE_PROC dberrhandle(DBERRHANDLE_PROC handler) noexcept {
    return journaled("dberrhandle", 0, task_detail(handler ? "handler" : "NULL"), DBERRHANDLE_PROC{}, [&](Call&) {
        return std::exchange(current_task().error_handler, handler);
    });
}

DBLIB_API void dbapi_task_exit(void) noexcept {
    journaled_void("dbapi_task_exit", 0, task_detail(), [](Call&) {
        const uint16_t task = GetCurrentTask();
        // The task entry goes last: a close hook that reached current_task() after the erase would
        // create it anew.
        for (DBPROC handle : processes_of_task(task)) close_process(handle);
        tasks.erase(task);
    });
}

// Test control.

namespace dblib {

void set_fidelity(const Fidelity& fidelity) noexcept { fidelity_now = fidelity; }
const Fidelity& fidelity() noexcept { return fidelity_now; }
const char* face() noexcept { return kFace; }
int open_processes() noexcept { return static_cast<int>(processes.size()); }

// Connections are dropped here without close hooks or logoff; the reset hooks clear what other
// files keep, and run last, when the tables are already empty.
void reset() noexcept {
    tasks.clear();
    last_found = nullptr;
    processes.clear();
    process_handles.clear();
    cursor_table.clear();
    fidelity_now = Fidelity{};
    forget_logins();
    restart_watchdog();
    for (const auto& hook : reset_hooks) hook();
}

}  // namespace dblib
