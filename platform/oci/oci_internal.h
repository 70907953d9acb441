// The client stand-in's own state, shared by the files that implement its
// calls: logon and cursor areas mapped onto sessions and statements of the
// simulated server, keyed by the area's address.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/oci/oci.h"
#include "platform/oci/oci_values.h"
#include "platform/sim/sim.h"

namespace oci::detail {

using oci::Define;

// A placeholder as obndrv or obndra gave it; input values are read and
// output values written at execution.
struct Bind {
    std::string name;
    void* buffer = nullptr;
    int32_t size = 0;
    int type = 0;
    int16_t* indicator = nullptr;  // obndra: one per element
    uint16_t* lengths = nullptr;   // obndra: returned lengths, one per element
    uint16_t* codes = nullptr;     // obndra: column return codes, one per element
    uint32_t max_elements = 0;
    uint32_t* current = nullptr;   // obndra arrays: elements sent, then elements returned
};

// The long-value state of a cursor (oci_long.cpp): piecewise defines and
// binds, and binds by number.
struct PieceState;

struct Cursor {
    OciArea* lda = nullptr;
    std::string text;
    bool parsed = false;
    std::optional<sim::Error> held_error;  // a deferred parse reports at the next server call
    // The reply and how far it was read; pending while an execution sent in
    // non-blocking mode is not answered yet.
    sim::Exchange exchange;
    std::map<int, Define> defines;
    std::vector<Bind> binds;
    std::shared_ptr<PieceState> pieces;  // none until a long-value call

    const sim::Reply& reply() const { return exchange.reply(); }
    bool executed() const { return exchange.started(); }
};

struct Session {
    int id = 0;
    bool non_blocking = false;
    bool broken = false;  // obreak while a call was pending
};

// Describes a column as the server's internal type, size, precision and scale.
struct Described {
    int16_t type;
    int32_t size;
    int16_t precision;
    int16_t scale;
};

extern std::map<const OciArea*, Session> sessions;
extern std::map<const OciArea*, Cursor> cursors;
extern const char kFace[];

sim::Server* server();
// Journal entries of this face.  A call's own entry (the first record of
// its name while it runs) is written once the call did its work, with its
// outcome and the input values of an execution.
void record(const char* call, int session, const std::string& detail, std::vector<sim::Input> inputs = {});
void violation(int session, const std::string& detail);
// Call outcomes: 0, or the negated error number with the area's return code
// set (and the error text kept for oerhms of the logon area).
int16_t succeed(OciArea* area);
int16_t fail(OciArea* area, const OciArea* lda, int number, const std::string& text);
int16_t fail(OciArea* area, const OciArea* lda, const sim::Error& error);
// A counted text, or up to its NUL when the length is negative.
std::string text_of(const char* text, int32_t length);
Session* session_of(const OciArea* lda);
Cursor* cursor_of(const OciArea* cda);
int session_id(const Cursor& c);
// The open cursor or logged-on session behind an area, or NULL with the
// answer of the refused call and a violation in the journal.
Cursor* open_cursor(const char* call, OciArea* cda, int16_t* answer);
Session* logged_on(const char* call, OciArea* lda, int16_t* answer);
// An open, parsed cursor; a deferred parse error is reported now.
Cursor* parsed_cursor(const char* call, OciArea* cda, int16_t* answer);
void mark(OciArea* area);
Described describe(const sim::Column& c);
const sim::ResultSet* result_of(const Cursor& c);
std::string bound_values(const Cursor& c);
// The frame of an exported call (see journaled).
void begin_call(const char* call);
void end_call(int16_t answer, const OciArea* area);
// A scripted fault of the call: true with the failed call's answer.
bool call_faulted(const char* call, OciArea* area, int16_t* answer);

// Every exported call runs its work through this.
template <typename Work>
int16_t journaled(const char* call, OciArea* area, Work&& work) {
    begin_call(call);
    int16_t answer = 0;
    if (!call_faulted(call, area, &answer)) answer = work();
    end_call(answer, area);
    return answer;
}

// The first placeholder of the statement that no bind gives a value, or
// empty; its execution is refused with 1008.
std::string unbound_placeholder(const Cursor& c);
int16_t refuse_unbound(Cursor& c, OciArea* cda);
// The input values of the binds as the server reads them at execution.
std::vector<sim::Input> bind_inputs(const Cursor& c);
// Runs a parsed statement (non-blocking protocol when the session asks).
int16_t execute(const char* call, Cursor& c, OciArea* cda);
// Up to `rows` rows into the defines.
int16_t fetch(Cursor& c, OciArea* cda, int32_t rows);
// Placeholder and output names compare without regard to case.
bool same_name(const std::string& a, const std::string& b);
// Whether the statement names the placeholder (case ignored, whole name).
bool names_placeholder(const std::string& text, const std::string& name);
// A bind's input value as the journal shows it (oci_procedures.cpp).
std::string shown_bind(const Bind& b);
// After a successful execution: the reply's output values written into the
// bound buffers and the cursor variables it opens made open, executed
// cursors (oci_procedures.cpp).  Answers the execution's answer.
int16_t write_outputs(Cursor& c, OciArea* cda);
// The long-value protocol of ofetch and oexec (oci_long.cpp): true, with
// the call's answer, when the cursor fetches piecewise or has a long bind.
bool fetch_long(Cursor& c, OciArea* cda, int16_t* answer);
bool execute_long(Cursor& c, OciArea* cda, int16_t* answer);

}  // namespace oci::detail
