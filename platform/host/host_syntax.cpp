// The syntax stream of generated SQL.
#include <algorithm>

#include "platform/host/host_internal.h"

using namespace qshost::detail;

namespace {

// Lets a driver write generated SQL straight into a pool buffer and turns it into finished
// statements. The driver advances the buffer's cursor; each commit cuts off a piece and rewinds,
// and the end joins the pieces, hands a copy to the context's syntax_list and records the
// statement in State. The same buffer can then take another statement until it is freed. The
// driver can change the fields of the buffer, so the host keeps the real text address and size in
// its own SyntaxStream, keyed by the buffer's address, and checks positions against that.
constexpr uint32_t LINE = 120;

SyntaxStream* find_stream(SyntaxBuffer* buffer, const char* service) {
    return find_live(state().streams, buffer, service, "syntax stream");
}

// The position one past the last byte counts as inside, since it can be the end of a piece.
bool inside(const SyntaxStream& s, const char* p) { return p >= s.text && p <= s.text + s.size; }

void reset(SyntaxBuffer* buffer, SyntaxStream& s) {
    buffer->cursor = s.text;
    buffer->statement_start = s.text;
    // The limit is one line from the start, however many lines the buffer has room for.
    buffer->limit = s.text + LINE;
    s.text[0] = '\0';
}

// Each list item is a pool block holding the pointer to a second block with the text, so both must
// exist before the append.
void hand_over(DriverContext* ctx, const std::string& text) {
    HostPool* pool = ctx->pool;
    if (!ctx->syntax_list) ctx->syntax_list = list_create(pool);
    // A planned failure can hit these allocations only while a driver call is running.
    auto* item = static_cast<char**>(pool_alloc(pool, sizeof(char*), "host_syntax_end", in_driver_call()));
    char* copy = pool_strdup(pool, text.c_str(), "host_syntax_end", in_driver_call());
    const uint16_t count = ctx->syntax_list ? ctx->syntax_list->count : 0;
    if (item && copy && ctx->syntax_list) {
        std::memcpy(item, &copy, sizeof copy);
        host_list_append(ctx->syntax_list, item);
        // The count tells whether the append took effect. If it did not change, both blocks are
        // given back below.
        if (ctx->syntax_list->count != count) return;
    }
    // Out of memory: the statement is lost, as a host would lose it.
    if (item) pool_free(pool, item, "host_syntax_end");
    if (copy) pool_free(pool, copy, "host_syntax_end");
}

}  // namespace

SyntaxBuffer* host_syntax_begin(DriverContext* ctx, uint16_t lines) {
    if (!ctx) return nullptr;
    HostPool* pool = ctx->pool;
    // 0 lines are treated as 1, giving 121 bytes; 3 lines give 361. The extra byte leaves room for
    // a terminator.
    const uint32_t size = std::max<uint32_t>(lines, 1) * LINE + 1;
    char* text = static_cast<char*>(pool_alloc(pool, size, "host_syntax_begin", in_driver_call()));
    auto* buffer = static_cast<SyntaxBuffer*>(pool_alloc(pool, sizeof(SyntaxBuffer), "host_syntax_begin", in_driver_call()));
    // Both allocations are tried before the check, so either one may have to be returned.
    if (!text || !buffer) {
        if (text) pool_free(pool, text, "host_syntax_begin");
        if (buffer) pool_free(pool, buffer, "host_syntax_begin");
        return nullptr;
    }
    // New pool blocks come filled with a non-zero pattern, so fields not set below would hold
    // garbage.
    std::memset(static_cast<void*>(buffer), 0, sizeof(SyntaxBuffer));
    buffer->start = text;
    buffer->end = text + size;
    buffer->window = ctx->word_arg;
    buffer->position = static_cast<uint16_t>(ctx->fourth_arg);
    SyntaxStream& s = state().streams[buffer];
    s = SyntaxStream{pool, text, size, {}, lines};
    reset(buffer, s);
    return buffer;
}

void host_syntax_commit(DriverContext*, uint16_t complete, SyntaxBuffer* buffer) {
    SyntaxStream* s = find_stream(buffer, "host_syntax_commit");
    if (!s) return;
    const char* from = buffer->statement_start;
    const char* to = buffer->cursor;
    // Also keeps the length from going negative. A refused commit leaves the pieces and the
    // positions as they were.
    if (!inside(*s, from) || !inside(*s, to) || to < from) {
        misuse(s->pool, "host_syntax_commit", "cursor or statement start outside the buffer");
        return;
    }
    s->pieces.push_back(qshost::SyntaxPiece{std::string(from, static_cast<std::size_t>(to - from)), complete});
    reset(buffer, *s);
}

void host_syntax_end(DriverContext* ctx, SyntaxBuffer* buffer) {
    SyntaxStream* s = find_stream(buffer, "host_syntax_end");
    if (!s || !ctx) return;
    qshost::SyntaxStatement statement;
    statement.lines = s->lines;
    // Once a piece is committed, only pieces count: "a" and "b" become "a\r\nb", and text written
    // after the last commit is not added.
    if (!s->pieces.empty()) {
        statement.pieces = std::move(s->pieces);
        for (std::size_t i = 0; i < statement.pieces.size(); ++i) {
            if (i) statement.text += "\r\n";
            statement.text += statement.pieces[i].text;
        }
    } else {
        const char* from = buffer->statement_start;
        const char* to = buffer->cursor;
        if (!inside(*s, from)) {
            misuse(s->pool, "host_syntax_end", "statement start outside the buffer");
            return;
        }
        // If the cursor was not advanced or lies outside, the text runs to its terminator, at most
        // to the end of the buffer. An untouched buffer gives an empty text, because reset wrote a
        // terminator at its start.
        if (inside(*s, to) && to > from)
            statement.text.assign(from, static_cast<std::size_t>(to - from));
        else
            statement.text.assign(from, strnlen(from, static_cast<std::size_t>(s->text + s->size - from)));
    }
    s->pieces.clear();
    reset(buffer, *s);
    // An empty statement reaches neither the context's list nor the record.
    if (statement.text.empty()) return;
    // Must come before the move below, which empties the text. The statement is recorded even if
    // this copy runs out of memory.
    hand_over(ctx, statement.text);
    state().statements.push_back(std::move(statement));
}

void host_syntax_free(DriverContext*, SyntaxBuffer* buffer) {
    SyntaxStream* s = find_stream(buffer, "host_syntax_free");
    if (!s) return;
    // Pool and text are copied first, because the erase destroys the record s points to.
    HostPool* pool = s->pool;
    char* text = s->text;
    state().streams.erase(buffer);
    pool_free(pool, text, "host_syntax_free");
    pool_free(pool, buffer, "host_syntax_free");
}

namespace qshost {

const std::vector<SyntaxStatement>& syntax_statements() { return detail::state().statements; }

}  // namespace qshost
