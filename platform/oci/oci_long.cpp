// Long values in the OCI stand-in: oflng and obndrn in every client, and
// the piecewise calls of the 7.3 client (odefinps, obindps, ogetpi, osetpi).
//
// Piecewise fetch: after odefinps the first ofetch of a row answers 3130
// and hands out nothing; ogetpi names the piece wanted (1 first, 2 next),
// osetpi gives a buffer and the bytes it offers.  Each later ofetch fills
// that buffer with the next bytes of the value (no more than offered, nor
// than the server piece size), sets the length to the bytes placed, and
// answers 3130 while bytes remain, 0 once the value is out.
// Piecewise insert: after obindps each oexec answers 3129 until osetpi has
// given a piece marked 3 (last); each oexec takes a copy of the piece
// offered, and after the last one the statement runs with the value
// assembled.
// Both answer the negated code and leave the code in the area.
//
// Statements with a long bind (obndrn, obindps) are executed here: each
// value is read once, shown in the journal by its length and first bytes,
// and recorded whole with the call's journal entry.  They have no outputs and no non-blocking
// protocol (the driver runs blob statements blocking).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/oci/oci.h"
#include "platform/oci/oci_control.h"
#include "platform/oci/oci_internal.h"
#include "platform/oci/oci_values.h"

namespace oci::detail {

// One of these hangs off a cursor, made by the first obndrn, odefinps or obindps; a cursor with
// none is left to the ordinary fetch and execute. Fetching and inserting share the lower half
// (wanted, given, buffer, length), so a cursor has one piece exchange going at a time.
struct PieceState {
    // Defined piecewise (odefinps).
    int define_position = 0;  // 0: none
    // The three define pointers belong to the caller and may each be null. They are written when a
    // value is complete or NULL, not per piece, so they must stay valid across all the ofetch
    // calls of a row.
    uint32_t* define_length = nullptr;
    int16_t* define_indicator = nullptr;
    uint16_t* define_code = nullptr;
    // Non-null means a row is partly handed out. It points into the row itself, so the row may be
    // taken from the exchange only after the last piece.
    const sim::Value* value = nullptr;  // the value being handed out, in the reply's rows
    size_t offset = 0;
    // Bound by number or piecewise.
    bool long_binds = false;
    // Compared with each bind's name at execution to tell the value built from pieces from those
    // read out of a buffer.
    std::string piecewise_name;  // empty: no piecewise bind
    int piecewise_type = 0;
    // True from the oexec that asks for the first piece until the last piece arrives or a piece
    // fails.
    bool inserting = false;
    std::vector<std::string> pieces;  // received so far
    // The protocol in progress: what ogetpi answers, what osetpi gave.
    void* context = nullptr;
    // Gate for ogetpi and osetpi: both refuse while it is 0. ofetch and oexec set it when they ask
    // for a piece and clear it when the value ends.
    uint8_t wanted = 0;  // 0: no piece wanted
    uint8_t given = 0;
    // Null means nothing has been offered since the last piece was consumed. It is cleared after
    // each use, so one osetpi serves exactly one piece.
    void* buffer = nullptr;
    // The caller's own variable, read when the piece is moved and not when osetpi is called. A
    // fetch overwrites it with the bytes placed; an insert only reads it.
    uint32_t* length = nullptr;
};

namespace {

oci::LongOptions options;
// Counts over all cursors and over fetches, inserts and oflng alike, starting from the last
// set_long_options.
int pieces_counted = 0;  // toward options.fail_at_piece
// Rebuilt by every last_received call, so a reference returned earlier shows the newer content.
oci::Received received;  // what last_received answers, read from the journal

PieceState& pieces_of(Cursor& c) {
    if (!c.pieces) c.pieces = std::make_shared<PieceState>();
    return *c.pieces;
}

// The bytes of a value: texts as they are, other values converted.
const std::string& bytes_of(const sim::Value& v, std::string& converted) {
    // Text and bytes are returned by reference without a copy. Other types land in the caller's
    // string, which must therefore outlive the returned reference.
    if (v.type == sim::Value::Type::Text || v.type == sim::Value::Type::Bytes) return v.text;
    converted = v.as_text();
    return converted;
}

// The fault a test planned for the k-th piece.
bool piece_fails(Cursor& c, OciArea* cda, int16_t* answer) {
    // Counting goes on even when no fault is planned. With fail_at_piece = 3 the first two calls
    // return false and the third fails.
    ++pieces_counted;
    if (options.fail_at_piece <= 0 || pieces_counted != options.fail_at_piece) return false;
    // Disarmed before failing, so a planned fault strikes once and a retry gets through.
    options.fail_at_piece = 0;
    *answer = fail(cda, c.lda, options.failure);
    return true;
}

int16_t want_fetch_piece(Cursor& c, OciArea* cda) {
    return fail(cda, c.lda, ORA_ERR_NEED_FETCH_PIECE,
                "ORA-03130: the buffer for the next piece to be fetched is required");
}

int16_t want_insert_piece(Cursor& c, OciArea* cda) {
    return fail(cda, c.lda, ORA_ERR_NEED_INSERT_PIECE, "ORA-03129: the next piece to be inserted is required");
}

// A cursor open and parsed, as binds and defines need it.
Cursor* parsed_for(const char* call, OciArea* cda, int16_t* answer) {
    Cursor* c = cda ? cursor_of(cda) : nullptr;
    if (!c || !c->parsed) {
        // Without a cursor there is no session to name, so the violation is filed under 0. Without
        // an area there is nowhere to leave a code, and the bare -1001 is the whole answer.
        violation(c ? session_id(*c) : 0, std::string(call) + " on a cursor that is not parsed");
        *answer = cda ? fail(cda, nullptr, 1001, "") : -1001;
        return nullptr;
    }
    return c;
}

int16_t refuse_placeholder(const char* call, Cursor& c, OciArea* cda, const std::string& name) {
    violation(session_id(c), std::string(call) + " of " + name + ", which the statement does not name");
    return fail(cda, c.lda, 1036, "ORA-01036: illegal variable name/number");
}

// Binding a name again replaces the earlier entry in place. The statement then receives one input
// per name, in the order the names were first bound.
void add_bind(Cursor& c, Bind bind) {
    auto it = std::find_if(c.binds.begin(), c.binds.end(), [&](const Bind& b) { return b.name == bind.name; });
    if (it != c.binds.end()) *it = std::move(bind);
    else c.binds.push_back(std::move(bind));
}

std::string joined(const std::vector<std::string>& pieces) {
    // The total is summed first so that a long value is allocated once instead of growing piece by
    // piece.
    size_t total = 0;
    for (const std::string& p : pieces) total += p.size();
    std::string value;
    value.reserve(total);
    for (const std::string& p : pieces) value += p;
    return value;
}

// The statement runs: every bound value read once, shown and kept.
int16_t run_with_long_binds(Cursor& c, OciArea* cda, PieceState& p, const std::string& detail) {
    std::vector<sim::Input> inputs;
    std::string shown;
    for (const Bind& b : c.binds) {
        sim::Value value;
        if (b.name == p.piecewise_name) {
            size_t total = 0;
            for (const std::string& piece : p.pieces) total += piece.size();
            // At most 64 bytes of the first piece go to the journal line, next to the full total.
            // Taking them before joining avoids copying the long value just to show it.
            std::string first = p.pieces.empty() ? std::string() : p.pieces.front().substr(0, 64);
            // The external type given to obindps decides the kind of value: the two raw types make
            // bytes, any other type makes text.
            const bool text = p.piecewise_type != OCI_TYPE_LONG_RAW && p.piecewise_type != OCI_TYPE_RAW;
            value.type = text ? sim::Value::Type::Text : sim::Value::Type::Bytes;
            shown += (shown.empty() ? "" : " ") + b.name + "=" + oci::show_bytes(text, first, total);
            value.text = joined(p.pieces);
            // The pieces are dropped once joined, so a long value is not held twice while the
            // statement runs.
            p.pieces.clear();
        } else {
            // The buffer and indicator are read here and not at bind time, so the caller must keep
            // them valid until oexec and may change them between executions.
            value = oci::load(b.buffer, b.size, b.type, b.indicator);
            shown += (shown.empty() ? "" : " ") + b.name + "=" + oci::show(value);
        }
        inputs.push_back({b.name, std::move(value)});
    }
    // Recorded before the checks below, so an execution that is then refused or fails still leaves
    // its values in the journal.
    record("oexec", session_id(c), detail.empty() ? shown : detail + " " + shown, std::move(inputs));
    if (!unbound_placeholder(c).empty()) return refuse_unbound(c, cda);
    c.exchange.cancel();
    if (c.reply().error) return fail(cda, c.lda, *c.reply().error);
    c.exchange.start_results();
    // A query starts at 0 because fetch_long adds one for each row it finishes; other statements
    // report the rows affected.
    cda->rows_processed = result_of(c) ? 0 : static_cast<int32_t>(c.reply().rows_affected);
    return succeed(cda);
}

}  // namespace

// False means the cursor has no piecewise define and answer is untouched; true means the call was
// handled here. For a 10-byte value and offers of 4 bytes, the first call places nothing and wants
// a piece, the next two place 4 each and want more, and the fourth places 2 and succeeds.
bool fetch_long(Cursor& c, OciArea* cda, int16_t* answer) {
    PieceState* p = c.pieces.get();
    if (!p || !p->define_position) return false;
    const int id = session_id(c);
    if (!c.exchange.result()) {
        violation(id, "ofetch on a cursor without an executed query");
        *answer = fail(cda, c.lda, 1002, "ORA-01002: fetch out of sequence");
        return true;
    }
    if (!p->value) {
        // A new row: its value goes out in pieces.
        const sim::Error* failure = nullptr;
        // The row is only peeked at, because the value pointer set below must stay valid through
        // several calls. It is taken when the value is out.
        const sim::Row* next = c.exchange.peek_row(&failure);
        if (failure) {
            record("ofetch", id, "failed");
            *answer = fail(cda, c.lda, *failure);
            return true;
        }
        if (!next) {
            record("ofetch", id, "no row");
            // Called for the code it leaves in the area; its result is dropped because the end of
            // the rows is answered with 2.
            fail(cda, c.lda, ORA_ERR_NO_DATA, "ORA-01403: no data found");
            *answer = 2;
            return true;
        }
        const sim::Row& row = *next;
        // Positions count from 1, so position 3 needs a row of at least 3 columns and reads index
        // 2.
        if (static_cast<size_t>(p->define_position) > row.size()) {
            violation(id, "piecewise define past the row's columns");
            *answer = fail(cda, c.lda, ORA_ERR_NO_SUCH_ITEM, "ORA-01007: variable not in select list");
            return true;
        }
        const sim::Value& v = row[static_cast<size_t>(p->define_position - 1)];
        // NULL has no bytes to ask a buffer for, so the row is finished in this one call. The
        // answer is 0 although the area holds 1405, and the caller learns of the NULL from the
        // indicator or the codes.
        if (v.is_null()) {
            if (p->define_indicator) *p->define_indicator = -1;
            if (p->define_code) *p->define_code = ORA_ERR_NULL_FETCHED;
            if (p->define_length) *p->define_length = 0;
            c.exchange.take_row();
            ++cda->rows_processed;
            record("ofetch", id, "NULL");
            fail(cda, c.lda, ORA_ERR_NULL_FETCHED, "ORA-01405: fetched column value is NULL");
            *answer = 0;
            return true;
        }
        p->value = &v;
        p->offset = 0;
        p->wanted = OCI_PIECE_FIRST;
        // Forgets a buffer offered for an earlier value, so the first piece of this one needs its
        // own osetpi.
        p->buffer = nullptr;
        record("ofetch", id, "piece wanted");
        *answer = want_fetch_piece(c, cda);
        return true;
    }
    if (!p->buffer) {
        violation(id, "ofetch of a piece without osetpi");
        *answer = want_fetch_piece(c, cda);
        return true;
    }
    if (piece_fails(c, cda, answer)) {
        record("ofetch", id, "piece failed");
        // The value is abandoned but its row is not taken, and the next ofetch begins again with a
        // request for the first piece.
        p->value = nullptr;
        p->wanted = 0;
        p->buffer = nullptr;
        return true;
    }
    // A value that is neither text nor bytes is converted anew for each piece; offset counts bytes
    // of the converted form.
    std::string converted;
    const std::string& bytes = bytes_of(*p->value, converted);
    // offset never passes the size, so the subtraction cannot wrap. With 10 bytes left, an offer
    // of 8 and a server piece size of 3, n is 3. An empty value that is not NULL gives n = 0 and
    // completes below.
    size_t n = std::min<size_t>(bytes.size() - p->offset, *p->length);
    if (options.server_piece_size) n = std::min<size_t>(n, options.server_piece_size);
    std::memcpy(p->buffer, bytes.data() + p->offset, n);
    *p->length = static_cast<uint32_t>(n);
    p->offset += n;
    p->buffer = nullptr;
    record("ofetch", id, "piece=" + std::to_string(p->given) + " bytes=" + std::to_string(n));
    if (p->offset < bytes.size()) {
        // No progress was made, so the same bytes are asked for again; the violation makes a
        // caller that keeps offering 0 bytes visible in the journal.
        if (n == 0) violation(id, "a piece offered no room");
        p->wanted = OCI_PIECE_NEXT;
        *answer = want_fetch_piece(c, cda);
        return true;
    }
    // The define's length gets the size of the whole value, while the osetpi length holds only the
    // last piece: 10 against 2 for a 10-byte value fetched by fours.
    if (p->define_length) *p->define_length = static_cast<uint32_t>(bytes.size());
    if (p->define_indicator) *p->define_indicator = 0;
    if (p->define_code) *p->define_code = 0;
    // Cleared before the row is taken, since the pointer leads into that row. A null value also
    // makes the next ofetch start a new row.
    p->value = nullptr;
    p->wanted = 0;
    c.exchange.take_row();
    ++cda->rows_processed;
    *answer = succeed(cda);
    return true;
}

// False leaves the execution to the caller, as no long bind was made. With pieces marked 1, 2 and
// 3, four oexec calls are needed: the first only asks, the next two each store a piece and ask
// again, and the fourth stores the last piece and runs the statement. With obndrn binds alone, the
// first call runs it.
bool execute_long(Cursor& c, OciArea* cda, int16_t* answer) {
    PieceState* p = c.pieces.get();
    if (!p || !p->long_binds) return false;
    const int id = session_id(c);
    std::string detail;
    if (!p->piecewise_name.empty()) {
        if (!p->inserting) {
            p->inserting = true;
            // Starts from nothing, so pieces left by an insert that a new obindps broke off do not
            // end up in this value.
            p->pieces.clear();
            p->wanted = OCI_PIECE_FIRST;
            p->buffer = nullptr;
            record("oexec", id, "piece wanted");
            *answer = want_insert_piece(c, cda);
            return true;
        }
        if (!p->buffer) {
            violation(id, "oexec of a piece without osetpi");
            record("oexec", id, "piece wanted");
            *answer = want_insert_piece(c, cda);
            return true;
        }
        if (piece_fails(c, cda, answer)) {
            record("oexec", id, "piece failed");
            // A failed piece discards the whole value: the next oexec asks for the first piece
            // again, and the statement has not run.
            p->inserting = false;
            p->wanted = 0;
            p->buffer = nullptr;
            p->pieces.clear();
            return true;
        }
        // Copied at once, so the caller may refill the same buffer for the next piece. The length
        // is explicit, so zero bytes inside the data are kept.
        p->pieces.emplace_back(static_cast<const char*>(p->buffer), *p->length);
        detail = "piece=" + std::to_string(p->given) + " bytes=" + std::to_string(*p->length);
        p->buffer = nullptr;
        // The mark the caller gave to osetpi ends the value, not the amount of data. Any other
        // mark asks for a further piece.
        if (p->given != OCI_PIECE_LAST) {
            p->wanted = OCI_PIECE_NEXT;
            record("oexec", id, detail);
            *answer = want_insert_piece(c, cda);
            return true;
        }
        // The exchange is closed before the statement runs, so even after a failed statement the
        // next oexec begins with a fresh first piece.
        p->inserting = false;
        p->wanted = 0;
    }
    *answer = run_with_long_binds(c, cda, *p, detail);
    return true;
}

}  // namespace oci::detail

using namespace oci::detail;

namespace oci {

const Received& last_received() {
    // Emptied first, so without a server or a matching call the answer is empty and not left over
    // from an earlier one.
    received = {};
    sim::Server* s = server();
    if (!s) return received;
    const std::vector<sim::JournalEntry>& journal = s->journal();
    for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
        // Walking back from the newest entry, this stops at the latest call of this interface that
        // carried inputs; calls without inputs are passed over.
        if (it->kind != sim::JournalEntry::Kind::Call || it->face != kFace || it->inputs.empty()) continue;
        // The search goes on backwards from that call and compares sessions, so a statement that
        // another session ran in between is not mistaken for this one's.
        for (auto statement = it; statement != journal.rend(); ++statement) {
            if (statement->kind == sim::JournalEntry::Kind::Statement && statement->session == it->session) {
                received.statement = statement->detail;
                break;
            }
        }
        for (const sim::Input& input : it->inputs) received.values.emplace_back(input.name, input.value);
        break;
    }
    return received;
}

void set_long_options(const LongOptions& o) {
    options = o;
    // Restarts the count, so fail_at_piece is relative to this call and not to pieces moved before
    // it.
    pieces_counted = 0;
}

}  // namespace oci

// Reads a stretch of one column from the row already fetched. It keeps no position of its own: the
// caller advances offset from call to call, and any stretch may be read again.
static int16_t oflng_work(OciArea* cda, int32_t position, void* buffer, int32_t buffer_length, int32_t type,
                          uint32_t* returned_length, int32_t offset) {
    int16_t answer = 0;
    Cursor* c = parsed_cursor("oflng", cda, &answer);
    if (!c) return answer;
    const int id = session_id(*c);
    // Zeroed before the checks below, so a refused call or a failed piece does not leave an old
    // length behind.
    if (returned_length) *returned_length = 0;
    const sim::Row* fetched = c->exchange.last_row();
    if (!fetched) {
        violation(id, "oflng without a fetched row");
        return fail(cda, c->lda, 1002, "ORA-01002: fetch out of sequence");
    }
    const sim::Row& row = *fetched;
    if (position < 1 || static_cast<size_t>(position) > row.size() || !buffer || buffer_length < 0 || offset < 0 ||
        !returned_length) {
        violation(id, "oflng with a bad position, buffer, length or offset");
        return fail(cda, c->lda, ORA_ERR_NO_SUCH_ITEM, "ORA-01007: variable not in select list");
    }
    if (piece_fails(*c, cda, &answer)) {
        record("oflng", id, "piece failed");
        return answer;
    }
    // Any column type is served, as bytes.
    const sim::Value& v = row[static_cast<size_t>(position - 1)];
    std::string converted;
    const std::string& bytes = bytes_of(v, converted);
    size_t n = 0;
    // For a 10-byte value, offset 8 with a buffer of 4 gives min(2, 4) = 2 bytes, and offset 10
    // gives 0. NULL also gives 0. Each of these succeeds, so a returned length of 0 tells a
    // reading loop that the value is out.
    if (!v.is_null() && static_cast<size_t>(offset) < bytes.size())
        n = std::min(bytes.size() - static_cast<size_t>(offset), static_cast<size_t>(buffer_length));
    std::memcpy(buffer, bytes.data() + offset, n);
    *returned_length = static_cast<uint32_t>(n);
    record("oflng", id,
           "position=" + std::to_string(position) + " type=" + std::to_string(type) + " offset=" +
               std::to_string(offset) + " length=" + std::to_string(buffer_length) + " returned=" + std::to_string(n));
    return succeed(cda);
}
int16_t oflng(OciArea* cda, int32_t position, void* buffer, int32_t buffer_length, int32_t type,
              uint32_t* returned_length, int32_t offset) {
    return journaled("oflng", cda, [&] {
        return oflng_work(cda, position, buffer, buffer_length, type, returned_length, offset);
    });
}

static int16_t obndrn_work(OciArea* cda, int32_t number, void* buffer, int32_t size, int32_t type, int16_t* indicator) {
    int16_t answer = 0;
    Cursor* c = parsed_for("obndrn", cda, &answer);
    if (!c) return answer;
    // Bind number 2 becomes the name \":2\", which must occur in the statement text. From here on
    // numbered binds are found by name like the others.
    std::string name = ":";
    name += std::to_string(number);
    record("obndrn", session_id(*c), name + " type=" + std::to_string(type) + " size=" + std::to_string(size));
    if (number < 1 || !names_placeholder(c->text, name)) return refuse_placeholder("obndrn", *c, cda, name);
    if (type == 0 || !buffer) {
        violation(session_id(*c), "obndrn with a bad type or buffer");
        return fail(cda, c->lda, 1036, "ORA-01036: illegal variable name/number");
    }
    Bind bind;
    bind.name = name;
    bind.buffer = buffer;
    bind.size = size;
    bind.type = type;
    bind.indicator = indicator;
    add_bind(*c, std::move(bind));
    PieceState& p = pieces_of(*c);
    // Routes every later oexec of this cursor through execute_long, which also reads the cursor's
    // other binds.
    p.long_binds = true;
    // A buffer now supplies this placeholder, so its piecewise bind is lifted; otherwise oexec
    // would keep asking for pieces of it.
    if (p.piecewise_name == name) p.piecewise_name.clear();
    return succeed(cda);
}
int16_t obndrn(OciArea* cda, int32_t number, void* buffer, int32_t size, int32_t type, int32_t, int16_t* indicator,
               const char*, int32_t, int32_t) {
    return journaled("obndrn", cda, [&] { return obndrn_work(cda, number, buffer, size, type, indicator); });
}

#if ORA_CLIENT_VERSION >= 73
static int16_t odefinps_work(OciArea* cda, uint8_t operation, int32_t position, void* context, int32_t buffer_length,
                             int32_t type, int32_t scale, int16_t* indicator, uint32_t* returned_length,
                             uint16_t* return_code) {
    int16_t answer = 0;
    Cursor* c = parsed_for("odefinps", cda, &answer);
    if (!c) return answer;
    record("odefinps", session_id(*c),
           "operation=" + std::to_string(operation) + " position=" + std::to_string(position) + " type=" +
               std::to_string(type) + " scale=" + std::to_string(scale) + " length=" + std::to_string(buffer_length));
    if (position < 1 || type == 0 || buffer_length <= 0) {
        violation(session_id(*c), "odefinps with a bad position, type or length");
        return fail(cda, c->lda, 1008, "ORA-01008: not all variables bound");
    }
    // An ordinary define of the same column is dropped, as its value now goes out through the
    // pieces.
    c->defines.erase(position);
    PieceState& p = pieces_of(*c);
    // There is room for one piecewise column per cursor; a later odefinps replaces this one.
    p.define_position = position;
    p.define_length = returned_length;
    p.define_indicator = indicator;
    p.define_code = return_code;
    p.context = context;
    // Abandons a value that was partly handed out, so the next ofetch looks at the row afresh.
    p.value = nullptr;
    return succeed(cda);
}
int16_t odefinps(OciArea* cda, uint8_t operation, int32_t position, void* context, int32_t buffer_length, int32_t type,
                 int32_t scale, int16_t* indicator, const char*, int32_t, int32_t, uint32_t* returned_length,
                 uint16_t* return_code) {
    return journaled("odefinps", cda, [&] {
        return odefinps_work(cda, operation, position, context, buffer_length, type, scale, indicator, returned_length,
                             return_code);
    });
}

static int16_t obindps_work(OciArea* cda, uint8_t operation, const char* name, int32_t name_length, void* context,
                            int32_t value_length, int32_t type, int32_t scale, int16_t* indicator) {
    int16_t answer = 0;
    Cursor* c = parsed_for("obindps", cda, &answer);
    if (!c) return answer;
    const std::string placeholder = text_of(name, name_length);
    record("obindps", session_id(*c),
           "operation=" + std::to_string(operation) + " " + placeholder + " type=" + std::to_string(type) +
               " scale=" + std::to_string(scale) + " length=" + std::to_string(value_length));
    if (placeholder.empty() || !names_placeholder(c->text, placeholder))
        return refuse_placeholder("obindps", *c, cda, placeholder);
    if (type == 0) {
        violation(session_id(*c), "obindps with type 0");
        return fail(cda, c->lda, 1036, "ORA-01036: illegal variable name/number");
    }
    // No buffer is set: the bytes come later through osetpi. The entry still has to be among the
    // binds, so that the placeholder counts as bound and its value is sent in order.
    Bind bind;
    bind.name = placeholder;
    bind.size = value_length;
    bind.type = type;
    bind.indicator = indicator;
    add_bind(*c, std::move(bind));
    PieceState& p = pieces_of(*c);
    p.long_binds = true;
    p.piecewise_name = placeholder;
    p.piecewise_type = type;
    p.context = context;
    // Binding again in the middle of an insert starts over: the next oexec asks for a first piece.
    p.inserting = false;
    return succeed(cda);
}
int16_t obindps(OciArea* cda, uint8_t operation, const char* name, int32_t name_length, void* context,
                int32_t value_length, int32_t type, int32_t scale, int16_t* indicator, const char*, int32_t, int32_t) {
    return journaled("obindps", cda, [&] {
        return obindps_work(cda, operation, name, name_length, context, value_length, type, scale, indicator);
    });
}

// Only reports what the last ofetch or oexec asked for and changes nothing, so it may be repeated
// before osetpi.
static int16_t ogetpi_work(OciArea* cda, uint8_t* piece, void** context, uint32_t* iteration, uint32_t* index) {
    int16_t answer = 0;
    Cursor* c = open_cursor("ogetpi", cda, &answer);
    if (!c) return answer;
    PieceState* p = c->pieces.get();
    if (!p || !p->wanted) {
        violation(session_id(*c), "ogetpi while no piece is wanted");
        return fail(cda, c->lda, 1002, "ORA-01002: fetch out of sequence");
    }
    if (piece) *piece = p->wanted;
    // Hands back the pointer given to odefinps or obindps unchanged, by which the caller can
    // recognize its own value.
    if (context) *context = p->context;
    // Both are 0 because a piecewise value here is a single one, not an element of an array.
    if (iteration) *iteration = 0;
    if (index) *index = 0;
    record("ogetpi", session_id(*c), "piece=" + std::to_string(p->wanted));
    return succeed(cda);
}
int16_t ogetpi(OciArea* cda, uint8_t* piece, void** context, uint32_t* iteration, uint32_t* index) {
    return journaled("ogetpi", cda, [&] { return ogetpi_work(cda, piece, context, iteration, index); });
}

// Moves no data: it keeps the two pointers for the next ofetch or oexec, so the buffer and the
// length must stay valid until that call. A second osetpi before it replaces the first offer.
static int16_t osetpi_work(OciArea* cda, uint8_t piece, void* buffer, uint32_t* length) {
    int16_t answer = 0;
    Cursor* c = open_cursor("osetpi", cda, &answer);
    if (!c) return answer;
    PieceState* p = c->pieces.get();
    if (!p || !p->wanted || !buffer || !length) {
        violation(session_id(*c), "osetpi while no piece is wanted, or without a buffer or length");
        return fail(cda, c->lda, 1002, "ORA-01002: fetch out of sequence");
    }
    // For an insert this mark decides whether the value is complete. For a fetch it only appears
    // in the journal, since the bytes left decide there.
    p->given = piece;
    p->buffer = buffer;
    p->length = length;
    record("osetpi", session_id(*c), "piece=" + std::to_string(piece) + " length=" + std::to_string(*length));
    return succeed(cda);
}
int16_t osetpi(OciArea* cda, uint8_t piece, void* buffer, uint32_t* length) {
    return journaled("osetpi", cda, [&] { return osetpi_work(cda, piece, buffer, length); });
}
#endif
