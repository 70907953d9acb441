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

    // The text ready to stand between single quotes (host_quote_literal);
    // nothing for NULL or "".  The command's own first_arg and result are
    // kept: the host reads them again after the command.
    std::string quoted(const char* text);
    std::string quoted(const std::string& text) { return quoted(text.c_str()); }

private:
    DriverContext* ctx_;
    SyntaxBuffer* buffer_;
};

}  // namespace drv
