// The OCI stand-in: logon and cursor data areas mapped onto sessions and
// statements of the simulated server.
//
// All state lives here, keyed by the area's address; the driver may zero or
// overwrite the return code and the rows-processed count at any time, so
// they are never read back as input.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/oci/oci.h"
#include "platform/oci/oci_internal.h"
#include "platform/oci/oci_values.h"
#include "platform/sim/sim.h"

#ifndef ORA_CLIENT_VERSION
#error "ORA_CLIENT_VERSION (73, 72 or 71) selects the client library built"
#endif

namespace oci::detail {

// Implements the client calls over a simulated server. A logon area maps to a Session and a cursor
// area to a Cursor, both found by the area's address plus a tag written into it. A statement moves
// through oparse, which obtains the server's whole reply, then optional binds and defines, then
// execution and fetches that play the reply back. Calls go through journaled with a *_work
// function holding the logic; that function describes the call with record(), and end_call adds
// the outcome. Errors leave through fail(), which sets the return code, keeps the text for oerhms
// and yields the negated number.
constexpr uint32_t kAreaTag = 0x4F434941;  // "AICO": an area this library opened
const char kFace[] = ORA_CLIENT_FACE;

// The key is the address, so an area must not move while it is open; a copy of it at another place
// is unknown here.
std::map<const OciArea*, Session> sessions;
std::map<const OciArea*, Cursor> cursors;
// Error texts by logon area and number, for oerhms.  Kept for areas whose
// logon failed too, since the driver asks for the refusal's text.
std::map<const OciArea*, std::map<int, std::string>> error_texts;
// Starts at 1, so an id handed out is not mistaken for the 0 of a freshly zeroed area.
uint32_t next_area_id = 1;

sim::Server* server() { return sim::current(); }

namespace {

// The calls running now, innermost last; each entry waits for its outcome.
struct CallFrame {
    sim::JournalEntry entry;
    bool described = false;  // the call's own record() came
};
// A stack, so that a call made while another is running gets its own entry and the outer one
// resumes afterwards.
std::vector<CallFrame> frames;

}  // namespace

// Fills the entry of the running call when the name matches and it has no description yet;
// end_call writes it later. Any other use, such as a second record() in the same call, is
// journaled at once and so comes before the running call's entry.
void record(const char* call, int session, const std::string& detail, std::vector<sim::Input> inputs) {
    if (!frames.empty() && !frames.back().described && frames.back().entry.name == call) {
        sim::JournalEntry& entry = frames.back().entry;
        entry.session = session;
        entry.detail = detail;
        entry.inputs = std::move(inputs);
        frames.back().described = true;
        return;
    }
    if (sim::Server* s = server()) {
        sim::JournalEntry entry{sim::JournalEntry::Kind::Call, kFace, session, call, detail};
        entry.inputs = std::move(inputs);
        s->record(std::move(entry));
    }
}

// Must be paired with end_call, which pops the frame pushed here without checking that there is
// one.
void begin_call(const char* call) {
    frames.push_back({sim::JournalEntry{sim::JournalEntry::Kind::Call, kFace, 0, call, {}}, false});
}

namespace {

// The session an area belongs to, for calls that did not say.
int session_behind(const OciArea* area) {
    if (!area) return 0;
    if (const Session* s = session_of(area)) return s->id;
    if (const Cursor* c = cursor_of(area)) return session_id(*c);
    return 0;
}

}  // namespace

void end_call(int16_t answer, const OciArea* area) {
    CallFrame frame = std::move(frames.back());
    frames.pop_back();
    sim::JournalEntry& entry = frame.entry;
    // Needed for calls that returned before record(). Calls such as oclose have cleared their tag
    // by now, but they recorded the session while it could still be found.
    if (!frame.described) entry.session = session_behind(area);
    // The area's code is the error the call reports, also beside a 0 answer
    // (a fetch that truncated); without an area, the negated answer is.
    int32_t error = answer < 0 ? -answer : 0;
    // The area must still be allocated when the call ends, after oclose and ologof too, since its
    // code is read here.
    if (area) error = area->return_code;
    entry.outcome = sim::Outcome{answer, error};
    if (sim::Server* s = server()) s->record(std::move(entry));
}

// Lets the server replace a call by a prepared error. True means that *answer is set and the
// call's own work must be skipped.
bool call_faulted(const char* call, OciArea* area, int16_t* answer) {
    sim::Server* s = server();
    if (!s) return false;
    const std::optional<sim::Error> error = s->call_fault(call);
    if (!error) return false;
    record(call, session_behind(area), "fault");
    const Cursor* c = area ? cursor_of(area) : nullptr;
    *answer = area ? fail(area, c ? c->lda : area, *error) : static_cast<int16_t>(-error->number);
    return true;
}

// Written at once, so a violation stands in the journal before the entry of the call that caused
// it.
void violation(int session, const std::string& detail) {
    if (sim::Server* s = server()) s->record({sim::JournalEntry::Kind::Violation, kFace, session, "", detail});
}

int16_t succeed(OciArea* area) {
    area->return_code = 0;
    return 0;
}

// An empty text leaves the text stored earlier for that number in place, and a null lda stores
// none; the code and the answer are set either way.
int16_t fail(OciArea* area, const OciArea* lda, int number, const std::string& text) {
    area->return_code = static_cast<uint16_t>(number);
    if (lda && !text.empty()) error_texts[lda][number] = text;
    return static_cast<int16_t>(-number);
}

int16_t fail(OciArea* area, const OciArea* lda, const sim::Error& error) {
    return fail(area, lda, error.number, error.text);
}

std::string text_of(const char* text, int32_t length) {
    if (!text) return {};
    // A negative length means the text ends at its NUL; 0 gives an empty string.
    return length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
}

Session* session_of(const OciArea* lda) {
    auto it = sessions.find(lda);
    // The map is asked first, so the tag is read only from a known address. A known area whose tag
    // was zeroed or overwritten counts as not logged on.
    return it == sessions.end() || lda->tag != kAreaTag ? nullptr : &it->second;
}

Cursor* cursor_of(const OciArea* cda) {
    auto it = cursors.find(cda);
    // Both conditions matter: ologof erases a session's cursors but leaves the tags in their
    // areas, so the tag alone proves nothing.
    return it == cursors.end() || cda->tag != kAreaTag ? nullptr : &it->second;
}

int session_id(const Cursor& c) {
    const Session* s = session_of(c.lda);
    return s ? s->id : 0;
}

// The open cursor behind an area, or NULL with the answer of the refused
// call (error 1001, invalid cursor) and a violation in the journal.
Cursor* open_cursor(const char* call, OciArea* cda, int16_t* answer) {
    // The null test comes first because the lookup must not be given a null area; the answer is
    // then -1001 with no area to hold the code.
    Cursor* c = cda ? cursor_of(cda) : nullptr;
    if (!c) {
        violation(0, std::string(call) + " on a cursor that is not open");
        *answer = cda ? fail(cda, nullptr, 1001, "") : -1001;
    }
    return c;
}

// The session behind a logon area, or NULL with the answer of the refused
// call (error 1012, not logged on) and a violation in the journal.
Session* logged_on(const char* call, OciArea* lda, int16_t* answer) {
    Session* s = lda ? session_of(lda) : nullptr;
    if (!s) {
        violation(0, std::string(call) + " on an area that is not logged on");
        *answer = lda ? fail(lda, lda, ORA_ERR_NOT_LOGGED_ON, "ORA-01012: not logged on") : -ORA_ERR_NOT_LOGGED_ON;
    }
    return s;
}

// The tag is half of what the lookups check; the caller must also enter the area in sessions or
// cursors.
void mark(OciArea* area) {
    area->tag = kAreaTag;
    area->id = next_area_id++;
}

// The logon text is user/password followed by the connect string, which
// starts at the "@" when there is one.
struct LogonParts {
    std::string user, password, connect;
};

// "user/pw@db" has the slash at 4 and the "@" at 7: the password is 7 - 4 - 1 = 2 characters from
// 5, and the connect part is "@db", sign included.
LogonParts split_logon(const std::string& logon) {
    LogonParts parts;
    const size_t slash = logon.find('/');
    // Searching from the slash keeps an "@" before it in the user name. Without a slash the search
    // covers the whole text.
    const size_t at = logon.find('@', slash == std::string::npos ? 0 : slash);
    // npos is the largest size_t, so min picks whichever separator exists, and the whole text when
    // neither does.
    parts.user = logon.substr(0, std::min(slash, at));
    if (slash != std::string::npos) parts.password = logon.substr(slash + 1, at == std::string::npos ? at : at - slash - 1);
    if (at != std::string::npos) parts.connect = logon.substr(at);
    return parts;
}

int16_t logon(const char* call, OciArea* lda, const LogonParts& parts) {
    if (!lda) return -ORA_ERR_NOT_LOGGED_ON;
    // The journal detail is made of user and connect string; the password is left out.
    const std::string who = parts.user + "@" + parts.connect;
    record(call, 0, who);
    sim::Server* s = server();
    if (!s) return fail(lda, lda, ORA_ERR_NOT_LOGGED_ON, "ORA-01012: not logged on (no simulated server)");
    sim::Error error;
    const sim::Error refusal{1017, "ORA-01017: invalid username/password; logon denied"};
    const int id = s->logon(kFace, parts.user, parts.password, parts.connect, refusal, &error);
    // Id 0 is a refusal. Its text is filed under this area although no session exists, so that
    // oerhms can still give it.
    if (id == 0) return fail(lda, lda, error);
    mark(lda);
    sessions[lda] = Session{id};
    // A new logon drops the texts that earlier failures left under the same address.
    error_texts.erase(lda);
    return succeed(lda);
}

// Starts as type 1 with the column's own size, precision and scale. Cases that set d.type alone
// keep those three; cases that assign d replace all four values.
Described describe(const sim::Column& c) {
    Described d{1, c.size, c.precision, c.scale};
    switch (c.kind) {
        case sim::Kind::Text: d.type = 1; break;
        case sim::Kind::FixedText: d.type = 96; break;
        case sim::Kind::Number: d = {2, 22, c.precision, c.scale}; break;
        // Scale -127 is how Oracle reports a FLOAT, as opposed to a NUMBER with a fixed scale.
        case sim::Kind::Float: d = {2, 22, c.precision, -127}; break;
        // A column without a precision reports 38, the largest a NUMBER has.
        case sim::Kind::Integer: d = {2, 22, c.precision ? c.precision : int16_t(38), 0}; break;
        case sim::Kind::Date: d = {12, 7, 0, 0}; break;
        case sim::Kind::Raw: d.type = 23; break;
        case sim::Kind::LongText: d = {8, 0, 0, 0}; break;
        case sim::Kind::LongRaw: d = {24, 0, 0, 0}; break;
        case sim::Kind::RowId: d = {11, 18, 0, 0}; break;
        // The other faces' kinds, as this server's nearest type.
        case sim::Kind::Int1:
        case sim::Kind::Int2:
        case sim::Kind::Int4:
        case sim::Kind::Bit:
        case sim::Kind::Serial: d = {2, 22, c.precision ? c.precision : int16_t(38), 0}; break;
        case sim::Kind::Float4:
        case sim::Kind::Float8: d = {2, 22, c.precision, -127}; break;
        case sim::Kind::Money:
        case sim::Kind::SmallMoney: d = {2, 22, c.precision ? c.precision : int16_t(19), 4}; break;
        case sim::Kind::FineDate:
        case sim::Kind::SmallDateTime:
        case sim::Kind::Time:
        case sim::Kind::TimeStamp: d = {12, 7, 0, 0}; break;
        case sim::Kind::RowVersion: d = {23, 8, 0, 0}; break;
        case sim::Kind::PagedText: d = {8, 0, 0, 0}; break;
        case sim::Kind::Image: d = {24, 0, 0, 0}; break;
        case sim::Kind::Graphic: d.type = 96; break;
        case sim::Kind::VarGraphic:
        case sim::Kind::Interval: d.type = 1; break;
    }
    // A native type given by the column replaces the type chosen above but not the size, precision
    // or scale.
    if (c.native_type >= 0) d.type = static_cast<int16_t>(c.native_type);
    return d;
}

// Describe and fetch work on the first result set; null means that the statement is no query.
const sim::ResultSet* result_of(const Cursor& c) { return c.reply().results.empty() ? nullptr : &c.reply().results[0]; }

}  // namespace oci::detail

using namespace oci::detail;

static int16_t orlon_work(OciArea* lda, const char* logon_text, int32_t logon_length, const char* password,
                          int32_t password_length) {
    LogonParts parts = split_logon(text_of(logon_text, logon_length));
    // A separately passed password wins over one inside the logon text; a null pointer keeps the
    // latter.
    if (password) parts.password = text_of(password, password_length);
    return logon("orlon", lda, parts);
}
int16_t orlon(OciArea* lda, uint8_t*, const char* logon_text, int32_t logon_length, const char* password,
              int32_t password_length, int16_t) {
    return journaled("orlon", lda, [&] {
        return orlon_work(lda, logon_text, logon_length, password, password_length);
    });
}

#if ORA_CLIENT_VERSION >= 73
static int16_t opinit_work(int32_t mode) {
    record("opinit", 0, "mode=" + std::to_string(mode));
    return 0;
}
int16_t opinit(int32_t mode) {
    return journaled("opinit", nullptr, [&] { return opinit_work(mode); });
}

static int16_t olog_work(OciArea* lda, const char* logon_text, int32_t logon_length, const char* password,
                         int32_t password_length, const char* connect, int32_t connect_length) {
    LogonParts parts = split_logon(text_of(logon_text, logon_length));
    if (password) parts.password = text_of(password, password_length);
    // Replaces the connect part as given. Unlike the part cut from the logon text, it gains no
    // leading "@".
    if (connect) parts.connect = text_of(connect, connect_length);
    return logon("olog", lda, parts);
}
int16_t olog(OciArea* lda, uint8_t*, const char* logon_text, int32_t logon_length, const char* password,
             int32_t password_length, const char* connect, int32_t connect_length, uint32_t) {
    return journaled("olog", lda, [&] {
        return olog_work(lda, logon_text, logon_length, password, password_length, connect, connect_length);
    });
}
#endif

static int16_t ologof_work(OciArea* lda) {
    int16_t answer = 0;
    Session* s = logged_on("ologof", lda, &answer);
    if (!s) return answer;
    // Copied because s points into the sessions map and dangles after the erase below.
    const int id = s->id;
    int left_open = 0;
    for (auto it = cursors.begin(); it != cursors.end();) {
        if (it->second.lda == lda) {
            ++left_open;
            // erase returns the next element, so the loop does not step through an iterator it has
            // just invalidated.
            it = cursors.erase(it);
        } else {
            ++it;
        }
    }
    record("ologof", id, left_open ? std::to_string(left_open) + " cursors still open" : "");
    server()->logoff(id);
    sessions.erase(lda);
    error_texts.erase(lda);
    // Cleared once the session is gone, so the area reads as unopened until a new logon marks it.
    lda->tag = 0;
    return succeed(lda);
}
int16_t ologof(OciArea* lda) {
    return journaled("ologof", lda, [&] { return ologof_work(lda); });
}

namespace {

int16_t end_transaction(const char* call, OciArea* lda, bool commit) {
    int16_t answer = 0;
    Session* s = logged_on(call, lda, &answer);
    if (!s) return answer;
    record(call, s->id, "");
    const std::optional<sim::Error> error = commit ? server()->commit(s->id, kFace) : server()->rollback(s->id, kFace);
    if (error) return fail(lda, lda, *error);
    return succeed(lda);
}

}  // namespace

static int16_t ocom_work(OciArea* lda) { return end_transaction("ocom", lda, true); }
int16_t ocom(OciArea* lda) {
    return journaled("ocom", lda, [&] { return ocom_work(lda); });
}
static int16_t orol_work(OciArea* lda) { return end_transaction("orol", lda, false); }
int16_t orol(OciArea* lda) {
    return journaled("orol", lda, [&] { return orol_work(lda); });
}

static int16_t oerhms_work(OciArea* lda, int16_t code, char* buffer, int32_t size) {
    if (!buffer || size <= 0) return 0;
    // The code travels as a signed 16-bit value; the cast restores numbers above 32767, so -25536
    // becomes 40000 again.
    const int number = static_cast<uint16_t>(code);
    std::string text;
    auto texts = error_texts.find(lda);
    if (texts != error_texts.end()) {
        auto it = texts->second.find(number);
        if (it != texts->second.end()) text = it->second;
    }
    if (text.empty()) {
        char fallback[64];
        // With no stored text, 942 gives "ORA-00942: message 942 not found".
        std::snprintf(fallback, sizeof fallback, "ORA-%05d: message %d not found", number, number);
        text = fallback;
    }
    // The size includes the terminator: a size of 10 yields at most 9 characters, and the answer
    // is the length written.
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int16_t>(n);
}
int16_t oerhms(OciArea* lda, int16_t code, char* buffer, int32_t size) {
    // Passes no area, so the outcome is taken from the answer and not from the code of the error
    // being looked up, which still stands in the area.
    return journaled("oerhms", nullptr, [&] { return oerhms_work(lda, code, buffer, size); });
}

static int16_t oopen_work(OciArea* cda, OciArea* lda) {
    if (!cda) return -ORA_ERR_NOT_LOGGED_ON;
    int16_t answer = 0;
    Session* s = logged_on("oopen", lda, &answer);
    // logged_on has put the error in the logon area; it is repeated in the cursor area, the one
    // that end_call reads for this call.
    if (!s) return fail(cda, lda, ORA_ERR_NOT_LOGGED_ON, "ORA-01012: not logged on");
    // Noted but not refused: the assignment below replaces the old cursor with its binds, defines
    // and reply.
    if (cursor_of(cda)) violation(s->id, "oopen on a cursor that is already open");
    mark(cda);
    Cursor cursor;
    cursor.lda = lda;
    cursors[cda] = std::move(cursor);
    record("oopen", s->id, "cursor " + std::to_string(cda->id));
    return succeed(cda);
}
int16_t oopen(OciArea* cda, OciArea* lda, const char*, int32_t, int32_t, const char*, int32_t) {
    return journaled("oopen", cda, [&] { return oopen_work(cda, lda); });
}

static int16_t oclose_work(OciArea* cda) {
    int16_t answer = 0;
    Cursor* c = open_cursor("oclose", cda, &answer);
    if (!c) return answer;
    // Recorded before the erase, which destroys the cursor c points to.
    record("oclose", session_id(*c), "cursor " + std::to_string(cda->id));
    cursors.erase(cda);
    cda->tag = 0;
    return succeed(cda);
}
int16_t oclose(OciArea* cda) {
    return journaled("oclose", cda, [&] { return oclose_work(cda); });
}

static int16_t ocan_work(OciArea* cda) {
    int16_t answer = 0;
    Cursor* c = open_cursor("ocan", cda, &answer);
    if (!c) return answer;
    record("ocan", session_id(*c), "cursor " + std::to_string(cda->id));
    c->exchange.cancel();
    // Drops a break that was not yet delivered, which would otherwise cancel the session's next
    // execution.
    if (Session* s = session_of(c->lda)) s->broken = false;
    return succeed(cda);
}
int16_t ocan(OciArea* cda) {
    return journaled("ocan", cda, [&] { return ocan_work(cda); });
}

static int16_t oparse_work(OciArea* cda, const char* text, int32_t text_length, int32_t deferred, uint32_t language) {
    int16_t answer = 0;
    Cursor* c = open_cursor("oparse", cda, &answer);
    if (!c) return answer;
    const int id = session_id(*c);
    if (!id) return fail(cda, c->lda, ORA_ERR_NOT_LOGGED_ON, "ORA-01012: not logged on");
    // Built aside and moved in whole, so the binds, defines, results and held error of the
    // previous statement all go. Just the logon area is carried over.
    Cursor fresh;
    fresh.lda = c->lda;
    fresh.text = text_of(text, text_length);
    record("oparse", id, "deferred=" + std::to_string(deferred) + " language=" + std::to_string(language));
    // The server answers now, with the complete reply, which is why a describe works before any
    // execution.
    fresh.exchange = sim::Exchange(server()->respond_shared(id, kFace, fresh.text));
    fresh.parsed = true;
    *c = std::move(fresh);
    if (c->reply().parse_error) {
        if (!deferred) return fail(cda, c->lda, *c->reply().parse_error);
        // A deferred parse answers success; the error is held until a call that goes through
        // parsed_cursor reports it.
        c->held_error = c->reply().parse_error;
    }
    cda->rows_processed = 0;
    return succeed(cda);
}
int16_t oparse(OciArea* cda, const char* text, int32_t text_length, int32_t deferred, uint32_t language) {
    return journaled("oparse", cda, [&] { return oparse_work(cda, text, text_length, deferred, language); });
}

namespace oci::detail {

// The checks every call after a parse makes: an open, parsed cursor, and a
// deferred parse error reported now.
Cursor* parsed_cursor(const char* call, OciArea* cda, int16_t* answer) {
    Cursor* c = cda ? cursor_of(cda) : nullptr;
    if (!c || !c->parsed) {
        violation(c ? session_id(*c) : 0, std::string(call) + " on a cursor that is not parsed");
        *answer = cda ? fail(cda, nullptr, 1001, "") : -1001;
        return nullptr;
    }
    if (c->held_error) {
        // Copied before the reset that destroys it. Clearing parsed makes later calls fail with
        // 1001 until the text is parsed again.
        const sim::Error error = *c->held_error;
        c->held_error.reset();
        c->parsed = false;
        *answer = fail(cda, c->lda, error);
        return nullptr;
    }
    return c;
}

}  // namespace oci::detail

static int16_t odescr_work(OciArea* cda, int32_t position, int32_t* size, int16_t* type, char* name,
                           int32_t* name_length, int32_t* display_size, int16_t* precision, int16_t* scale,
                           int16_t* nullable) {
    int16_t answer = 0;
    Cursor* c = parsed_cursor("odescr", cda, &answer);
    if (!c) return answer;
    const sim::ResultSet* rs = result_of(*c);
    // Positions count from 1. A driver that does not know the column count can walk up until this
    // error ends the list.
    if (!rs || position < 1 || static_cast<size_t>(position) > rs->columns.size())
        return fail(cda, c->lda, ORA_ERR_NO_SUCH_ITEM, "ORA-01007: variable not in select list");
    const sim::Column& column = rs->columns[static_cast<size_t>(position - 1)];
    const Described d = describe(column);
    if (size) *size = d.size;
    if (type) *type = d.type;
    if (display_size) *display_size = d.size;
    if (precision) *precision = d.precision;
    if (scale) *scale = d.scale;
    if (nullable) *nullable = column.nullable ? 1 : 0;
    if (name && name_length && *name_length > 0) {
        // On entry *name_length is the capacity, on return the name's length: "ID" with room for 5
        // gives "ID", three blanks and the length 2. A longer name is cut.
        const size_t room = static_cast<size_t>(*name_length);
        const size_t n = std::min(column.name.size(), room);
        std::memcpy(name, column.name.data(), n);
        std::memset(name + n, ' ', room - n);  // not terminated: blank-padded like the server's names
        *name_length = static_cast<int32_t>(n);
    }
    return succeed(cda);
}
int16_t odescr(OciArea* cda, int32_t position, int32_t* size, int16_t* type, char* name, int32_t* name_length,
               int32_t* display_size, int16_t* precision, int16_t* scale, int16_t* nullable) {
    return journaled("odescr", cda, [&] {
        return odescr_work(cda, position, size, type, name, name_length, display_size, precision, scale, nullable);
    });
}

static int16_t odefin_work(OciArea* cda, int32_t position, void* buffer, int32_t buffer_length, int32_t type,
                           int16_t* indicators, uint16_t* return_lengths, uint16_t* return_codes) {
    // Looks the cursor up without parsed_cursor, so a held parse error stays held and is reported
    // by a later describe, execute or fetch.
    Cursor* c = cda ? cursor_of(cda) : nullptr;
    if (!c || !c->parsed) {
        violation(c ? session_id(*c) : 0, "odefin on a cursor that is not parsed");
        return cda ? fail(cda, nullptr, 1001, "") : -1001;
    }
    if (position < 1 || !buffer || buffer_length <= 0 || type == 0) {
        violation(session_id(*c), "odefin with a bad position, buffer or type");
        return fail(cda, c->lda, 1008, "ORA-01008: not all variables bound");
    }
    // Stores pointers that the fetch writes through later, so the buffers must stay valid until
    // then. Defining a position again replaces its earlier define.
    c->defines[position] = Define{static_cast<char*>(buffer), buffer_length, type, indicators, return_lengths, return_codes};
    record("odefin", session_id(*c),
           "position=" + std::to_string(position) + " type=" + std::to_string(type) +
               " length=" + std::to_string(buffer_length));
    return succeed(cda);
}
int16_t odefin(OciArea* cda, int32_t position, void* buffer, int32_t buffer_length, int32_t type, int32_t,
               int16_t* indicators, const char*, int32_t, int32_t, uint16_t* return_lengths, uint16_t* return_codes) {
    return journaled("odefin", cda, [&] {
        return odefin_work(cda, position, buffer, buffer_length, type, indicators, return_lengths, return_codes);
    });
}

namespace oci::detail {

// The values of the statement's binds as the server sees them now.
std::string bound_values(const Cursor& c) {
    std::string text;
    for (const Bind& b : c.binds)
        text += (text.empty() ? "" : " ") + b.name + "=" + shown_bind(b);
    return text;
}

// The execution of a parsed statement, in the non-blocking protocol when
// the session asks for it: -3123 while the server still works.  Answers 0
// once the statement has run.
int16_t execute(const char* call, Cursor& c, OciArea* cda) {
    Session* s = session_of(c.lda);
    const int id = s ? s->id : 0;
    // A repeated call on a pending exchange is a poll: the binds are neither journaled nor sent a
    // second time.
    if (!c.exchange.pending()) {
        record(call, id, bound_values(c), bind_inputs(c));
        // Checked before send, so a refused execution leaves nothing pending and the call can be
        // repeated after the missing bind.
        if (!unbound_placeholder(c).empty()) return refuse_unbound(c, cda);
        c.exchange.send();
    } else {
        record(call, id, "poll");
    }
    if (s && s->broken) {
        // Cleared as it is delivered, so one break cancels one execution.
        s->broken = false;
        c.exchange.cancel();
        return fail(cda, c.lda, ORA_ERR_CANCELLED, "ORA-01013: user requested cancel of current operation");
    }
    if (s && s->non_blocking) {
        // The exchange stays pending, and the driver repeats the call until poll() says that the
        // reply is in.
        if (!c.exchange.poll()) return fail(cda, c.lda, ORA_ERR_WOULD_BLOCK, "ORA-03123: operation would block");
    } else if (c.exchange.never_ready()) {
        // A blocking call on a reply that never comes would hang.
        c.exchange.cancel();
        violation(id, std::string(call) + " in blocking mode on a statement that never finishes");
        return fail(cda, c.lda, 3113, "ORA-03113: end-of-file on communication channel");
    }
    // The wait is over for good and bad replies alike, so it is ended before the error test.
    c.exchange.cancel();
    if (c.reply().error) return fail(cda, c.lda, *c.reply().error);
    c.exchange.start_results();
    // A query starts from 0 because fetch adds to this count; other statements report the rows
    // they changed.
    cda->rows_processed = result_of(c) ? 0 : static_cast<int32_t>(c.reply().rows_affected);
    return write_outputs(c, cda);
}

namespace {

bool is_name_char(char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '$' || ch == '#';
}

// The placeholders of a statement in order: ":name" or ":n" outside quoted
// literals, quoted names and comments; ":=" is an assignment.
std::vector<std::string> placeholders(const std::string& text) {
    std::vector<std::string> names;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\'' || ch == '"') {
            // A doubled quote needs no case of its own: 'it''s' reads as two literals side by
            // side, and the scan ends up at the same place.
            const size_t end = text.find(ch, i + 1);
            if (end == std::string::npos) break;
            i = end;
        } else if (ch == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            i = text.find('\n', i);
            if (i == std::string::npos) break;
        } else if (ch == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i = text.find("*/", i + 2);
            if (i == std::string::npos) break;
            // find gives the position of "*"; this step and the loop's own pass over both closing
            // characters.
            ++i;
        } else if (ch == ':' && i + 1 < text.size() && is_name_char(text[i + 1])) {
            size_t end = i + 1;
            while (end < text.size() && is_name_char(text[end])) ++end;
            names.push_back(text.substr(i, end - i));
            // Stops on the name's last character because the loop adds one: in "a=:id" the name
            // covers 2 to 4 and end is 5.
            i = end - 1;
        }
    }
    return names;
}

// Statements that take binds; DDL text (a trigger's :NEW) takes none.
bool takes_binds(const std::string& text) {
    static const char* const verbs[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "BEGIN", "DECLARE", "LOCK", "WITH"};
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    while (at < text.size() && text[at] == '(') ++at;
    size_t end = at;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
    std::string verb = text.substr(at, end - at);
    for (char& ch : verb) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return std::find(std::begin(verbs), std::end(verbs), verb) != std::end(verbs);
}

}  // namespace

// Gives the first placeholder without a bind, or an empty string when none is missing. A name used
// several times is covered by one bind.
std::string unbound_placeholder(const Cursor& c) {
    if (!takes_binds(c.text)) return {};
    for (const std::string& name : placeholders(c.text)) {
        auto same = [&](const Bind& b) { return same_name(b.name, name); };
        if (std::none_of(c.binds.begin(), c.binds.end(), same)) return name;
    }
    return {};
}

// The real client refuses it without a word to the server, so no violation:
// the driver sees the error.
int16_t refuse_unbound(Cursor& c, OciArea* cda) {
    return fail(cda, c.lda, ORA_ERR_NOT_ALL_BOUND, "ORA-01008: not all variables bound");
}

// Up to `rows` rows into the defines; rows processed grows by the rows delivered.
int16_t fetch(Cursor& c, OciArea* cda, int32_t rows) {
    const int id = session_id(c);
    if (!c.exchange.result() || c.defines.empty() || rows <= 0) {
        violation(id, "fetch on a cursor without an executed query and defines");
        return fail(cda, c.lda, 1002, "ORA-01002: fetch out of sequence");
    }
    int worst = 0;  // 1406 wins over 1405
    int32_t delivered = 0;
    while (delivered < rows) {
        const sim::Error* failure = nullptr;
        // The row is only looked at here and taken after every define has been stored, so a
        // conversion failure leaves it in the exchange.
        const sim::Row* next = c.exchange.peek_row(&failure);
        if (failure) {
            // Rows stored before the failure still count as processed.
            cda->rows_processed += delivered;
            return fail(cda, c.lda, *failure);
        }
        if (!next) break;
        const sim::Row& row = *next;
        for (const auto& [position, define] : c.defines) {
            // A define beyond the last column is passed over, and its buffer stays untouched.
            if (static_cast<size_t>(position) > row.size()) continue;
            // delivered is the array element to fill; it starts at 0 in each call, so a later
            // fetch overwrites the earlier rows.
            const int code = oci::store(row[static_cast<size_t>(position - 1)], define, delivered);
            if (code == ORA_ERR_NULL_FETCHED && define.indicators) continue;  // an indicator takes the NULL
            if (code != 0 && code != ORA_ERR_NULL_FETCHED && code != ORA_ERR_TRUNCATED) {
                cda->rows_processed += delivered;
                char text[64];
                std::snprintf(text, sizeof text, "ORA-%05d: conversion failed", code);
                return fail(cda, c.lda, code, text);
            }
            worst = std::max(worst, code == ORA_ERR_TRUNCATED ? 2 : code == ORA_ERR_NULL_FETCHED ? 1 : 0);
        }
        ++delivered;
        c.exchange.take_row();
    }
    cda->rows_processed += delivered;
    // The order decides which condition the driver sees: a cut value hides the end of the data,
    // and the end of the data hides a NULL.
    if (worst == 2) return fail(cda, c.lda, ORA_ERR_TRUNCATED, "ORA-01406: fetched column value was truncated");
    if (delivered < rows) return fail(cda, c.lda, ORA_ERR_NO_DATA, "ORA-01403: no data found");
    if (worst == 1) return fail(cda, c.lda, ORA_ERR_NULL_FETCHED, "ORA-01405: fetched column value is NULL");
    return succeed(cda);
}

bool names_placeholder(const std::string& text, const std::string& name) {
    auto lower = [](std::string t) {
        for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return t;
    };
    const std::string haystack = lower(text), needle = lower(name);
    // Goes on after a longer name: in ":ab = :a" the search for ":a" rejects the hit in ":ab" and
    // accepts the last one. The name must not be empty, which obndrv_work checks first.
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) {
        const size_t end = at + needle.size();
        if (end == haystack.size() || !(std::isalnum(static_cast<unsigned char>(haystack[end])) || haystack[end] == '_'))
            return true;
    }
    return false;
}

}  // namespace oci::detail

static int16_t oexec_work(OciArea* cda) {
    int16_t answer = 0;
    Cursor* c = parsed_cursor("oexec", cda, &answer);
    if (!c) return answer;
    // True means that the long-value path has taken the call and set the answer; otherwise the
    // ordinary execution runs.
    if (execute_long(*c, cda, &answer)) return answer;
    return execute("oexec", *c, cda);
}
int16_t oexec(OciArea* cda) {
    return journaled("oexec", cda, [&] { return oexec_work(cda); });
}

static int16_t ofen_work(OciArea* cda, int32_t rows) {
    int16_t answer = 0;
    Cursor* c = parsed_cursor("ofen", cda, &answer);
    if (!c) return answer;
    record("ofen", session_id(*c), "rows=" + std::to_string(rows));
    return fetch(*c, cda, rows);
}
int16_t ofen(OciArea* cda, int32_t rows) {
    return journaled("ofen", cda, [&] { return ofen_work(cda, rows); });
}

static int16_t ofetch_work(OciArea* cda) {
    int16_t answer = 0;
    Cursor* c = parsed_cursor("ofetch", cda, &answer);
    if (!c) return answer;
    if (fetch_long(*c, cda, &answer)) return answer;
    record("ofetch", session_id(*c), "");
    answer = fetch(*c, cda, 1);
    // The test is on the area's code because fetch answers a negated number for these conditions,
    // while ofetch answers 2 at the end and 0 for a cut or NULL value. The code itself stays in
    // the area.
    if (cda->return_code == ORA_ERR_NO_DATA) return 2;
    if (cda->return_code == ORA_ERR_TRUNCATED || cda->return_code == ORA_ERR_NULL_FETCHED) return 0;
    return answer;
}
int16_t ofetch(OciArea* cda) {
    return journaled("ofetch", cda, [&] { return ofetch_work(cda); });
}

static int16_t oexfet_work(OciArea* cda, int32_t rows) {
    int16_t answer = 0;
    Cursor* c = parsed_cursor("oexfet", cda, &answer);
    if (!c) return answer;
    // Cleared first, so a call that fails or would block does not show the count of an earlier
    // execution.
    cda->rows_processed = 0;
    answer = execute("oexfet", *c, cda);
    // This includes -3123: the fetch happens in the repeated call that completes the execution.
    if (answer != 0) return answer;
    return fetch(*c, cda, rows);
}
int16_t oexfet(OciArea* cda, int32_t rows, int32_t, int32_t) {
    return journaled("oexfet", cda, [&] { return oexfet_work(cda, rows); });
}

static int16_t obndrv_work(OciArea* cda, const char* name, int32_t name_length, void* buffer, int32_t size,
                           int32_t type, int16_t* indicator) {
    Cursor* c = cda ? cursor_of(cda) : nullptr;
    if (!c || !c->parsed) {
        violation(c ? session_id(*c) : 0, "obndrv on a cursor that is not parsed");
        return cda ? fail(cda, nullptr, 1001, "") : -1001;
    }
    const std::string placeholder = text_of(name, name_length);
    // Recorded before the checks, so a refused bind also appears in the journal with its name,
    // type and size.
    record("obndrv", session_id(*c), placeholder + " type=" + std::to_string(type) + " size=" + std::to_string(size));
    if (placeholder.empty() || !names_placeholder(c->text, placeholder)) {
        violation(session_id(*c), "obndrv of " + placeholder + ", which the statement does not name");
        return fail(cda, c->lda, 1036, "ORA-01036: illegal variable name/number");
    }
    if (type == 0 || !buffer) {
        violation(session_id(*c), "obndrv with a bad type or buffer");
        return fail(cda, c->lda, 1036, "ORA-01036: illegal variable name/number");
    }
    // Keeps the buffer's address, not its value: execute reads the inputs later, so the driver may
    // change the value between executions but must keep the buffer alive.
    Bind bind{placeholder, buffer, size, type, indicator};
    auto same = [&](const Bind& b) { return b.name == placeholder; };
    auto it = std::find_if(c->binds.begin(), c->binds.end(), same);
    // Binding the same name again replaces the entry, so it is not listed twice among the inputs.
    if (it != c->binds.end()) *it = bind;
    else c->binds.push_back(bind);
    return succeed(cda);
}
int16_t obndrv(OciArea* cda, const char* name, int32_t name_length, void* buffer, int32_t size, int32_t type, int32_t,
               int16_t* indicator, const char*, int32_t, int32_t) {
    return journaled("obndrv", cda, [&] { return obndrv_work(cda, name, name_length, buffer, size, type, indicator); });
}

#if ORA_CLIENT_VERSION >= 72
namespace {

int16_t set_blocking(const char* call, OciArea* lda, bool non_blocking) {
    int16_t answer = 0;
    Session* s = logged_on(call, lda, &answer);
    if (!s) return answer;
    record(call, s->id, "");
    // Read at each execution, so the switch applies to the session's open cursors as well as to
    // later ones.
    s->non_blocking = non_blocking;
    return succeed(lda);
}

}  // namespace

static int16_t onbset_work(OciArea* lda) { return set_blocking("onbset", lda, true); }
int16_t onbset(OciArea* lda) {
    return journaled("onbset", lda, [&] { return onbset_work(lda); });
}
static int16_t onbclr_work(OciArea* lda) { return set_blocking("onbclr", lda, false); }
int16_t onbclr(OciArea* lda) {
    return journaled("onbclr", lda, [&] { return onbclr_work(lda); });
}

// Breaks the call pending on the logon: its next poll answers 1013.
static int16_t obreak_work(OciArea* lda) {
    int16_t answer = 0;
    Session* s = logged_on("obreak", lda, &answer);
    if (!s) return answer;
    bool pending = false;
    // The break is aimed at the logon, so one waiting cursor among those of the session is enough.
    for (const auto& [area, cursor] : cursors) pending |= cursor.lda == lda && cursor.exchange.pending();
    record("obreak", s->id, pending ? "pending call broken" : "nothing pending");
    // Set just when something waits; a flag left behind without a pending call would cancel the
    // next statement.
    if (pending) s->broken = true;
    if (sim::Server* server_now = server()) server_now->record({sim::JournalEntry::Kind::Cancel, kFace, s->id, "", "break"});
    return succeed(lda);
}
int16_t obreak(OciArea* lda) {
    return journaled("obreak", lda, [&] { return obreak_work(lda); });
}
#endif
