/*
 * Fills the host's syntax buffer with statement text and hands it over. Each write begins at the
 * buffer's cursor and moves it on, so a statement can grow over several calls, while commit and
 * flush pass the buffer to the host. The cursor goes back only through reset, which whole calls
 * itself and piece and last_piece leave to the caller.
 */
#include "db/common/drv_syntax.h"

#include <algorithm>
#include <cstring>

#include "db/common/drv_text.h"

namespace drv {

namespace {
constexpr std::size_t kLineLength = 120;
}

void SyntaxWriter::reset() {
    if (!buffer_) return;
    char* start = buffer_->start;
    buffer_->cursor = start;
    buffer_->statement_start = start;
    buffer_->limit = start + kLineLength;
}

void SyntaxWriter::write(std::string_view text) {
    if (!buffer_) return;
    char* cursor = buffer_->cursor;
    char* end = buffer_->end;
    if (!cursor || !end || cursor >= end) return;
    // One byte stays free for the NUL: with 10 bytes left, at most 9 characters go in and the rest
    // is dropped. The cursor then rests on that NUL, so the next write replaces it.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(end - cursor - 1));
    std::memcpy(cursor, text.data(), n);
    cursor[n] = '\0';
    buffer_->cursor = cursor + n;
}

void SyntaxWriter::commit(uint16_t complete) {
    if (buffer_) host_syntax_commit(ctx_, complete, buffer_);
}

void SyntaxWriter::flush() {
    if (buffer_) host_syntax_end(ctx_, buffer_);
}

void SyntaxWriter::piece(std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) write(text);
    commit(0);
}

void SyntaxWriter::last_piece(std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) write(text);
    commit(1);
    flush();
}

void SyntaxWriter::whole(std::string_view text) {
    reset();
    write(text);
    flush();
}

std::string host_quoted(DriverContext* ctx, const char* text) {
    if (!text || !*text) return {};
    const uint32_t first_arg = ctx->first_arg, result = ctx->result;
    ctx->first_arg = u32_from_ptr(text);
    host_quote_literal(ctx);
    std::string answer = drv_or_empty(ptr_from_u32<const char>(ctx->result));
    ctx->first_arg = first_arg;
    ctx->result = result;
    return answer;
}

}  // namespace drv
