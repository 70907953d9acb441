// The one writer over the host's syntax stream (host_syntax_*), for every
// generator of DDL and repository text.  The driver opens and releases the
// stream; the writer fills it piece by piece.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "db/common/context.h"
#include "db/common/host_services.h"

namespace drv {

// The text ready to stand between single quotes (host_quote_literal);
// nothing for NULL or "".  The command's own first_arg and result are
// kept: the host reads them again after the command.
std::string host_quoted(DriverContext* ctx, const char* text);

// Writes at the stream's cursor, never past the host's end of the buffer.
// Without a buffer (the host gave none) every call does nothing.
class SyntaxWriter {
public:
    SyntaxWriter(DriverContext* ctx, SyntaxBuffer* buffer) : ctx_(ctx), buffer_(buffer) {}

    bool open() const { return buffer_ != nullptr; }
    // Back to the start of the text for a new statement: the cursor and the
    // statement start there, the limit one line after it.
    void reset();
    void write(std::string_view text);
    // Hands the host the piece since the last commit: complete 0 when more
    // of the statement follows, 1 when the statement is complete.
    void commit(uint16_t complete);
    // Hands the statement over (host_syntax_end).
    void flush();

    // One piece of a statement that goes on.
    void piece(std::initializer_list<std::string_view> texts);
    // The last piece: the statement is complete and handed over.
    void last_piece(std::initializer_list<std::string_view> texts);
    // A statement in one piece at the start, handed over without commits.
    void whole(std::string_view text);

    // host_quoted through the writer's context.
    std::string quoted(const char* text) { return host_quoted(ctx_, text); }
    std::string quoted(const std::string& text) { return quoted(text.c_str()); }

protected:
    DriverContext* ctx_;
    SyntaxBuffer* buffer_;
};

// A stream a generator opens for itself: begun with its lines hint (lines of
// 120 characters) and released when the generator returns.
class OwnSyntaxStream : public SyntaxWriter {
public:
    OwnSyntaxStream(DriverContext* ctx, uint16_t lines) : SyntaxWriter(ctx, host_syntax_begin(ctx, lines)) {}
    ~OwnSyntaxStream() {
        if (buffer_) host_syntax_free(ctx_, buffer_);
    }
    OwnSyntaxStream(const OwnSyntaxStream&) = delete;
    OwnSyntaxStream& operator=(const OwnSyntaxStream&) = delete;
};

// The argument fields through which a type service answers a generator,
// given back to the host's values when the generator is done with it: the
// host reads its list in first_arg again after the command.
struct KeptTypeArguments {
    explicit KeptTypeArguments(DriverContext* ctx)
        : ctx_(ctx), word_arg_(ctx->word_arg), first_arg_(ctx->first_arg), second_arg_(ctx->second_arg),
          result_(ctx->result) {}
    ~KeptTypeArguments() {
        ctx_->word_arg = word_arg_;
        ctx_->first_arg = first_arg_;
        ctx_->second_arg = second_arg_;
        ctx_->result = result_;
    }
    KeptTypeArguments(const KeptTypeArguments&) = delete;
    KeptTypeArguments& operator=(const KeptTypeArguments&) = delete;

private:
    DriverContext* ctx_;
    uint16_t word_arg_;
    uint32_t first_arg_;
    uint32_t second_arg_;
    uint32_t result_;
};

}  // namespace drv
