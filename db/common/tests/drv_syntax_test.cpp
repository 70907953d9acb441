// The writer over the host's syntax stream: pieces with their commit flags,
// whole statements, the bound of the host's buffer and the quoting service.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/drv_syntax.h"
#include "platform/host/host_control.h"

namespace {

// The tests call the host services and the writer directly, so the entry the new context is built
// with has no command to serve.
int16_t no_entry(DriverContext*) { return 0; }

class DrvSyntaxTest : public ::testing::Test {
protected:
    void SetUp() override { ctx_ = qshost::new_context(no_entry); }
    void TearDown() override {
        // The context goes first, so that misuse reported while it is being freed still enters the
        // count checked next; the reset comes after that check.
        qshost::free_context(ctx_);
        EXPECT_EQ(qshost::misuse_count(), 0);
        qshost::reset();
    }
    SyntaxBuffer* begin(uint16_t lines) { return host_syntax_begin(ctx_, lines); }
    const std::vector<qshost::SyntaxStatement>& statements() { return qshost::syntax_statements(); }

    DriverContext* ctx_ = nullptr;
};

using Pieces = std::vector<std::pair<std::string, uint16_t>>;

// Plain pairs can be compared with one `==` against a literal list, which checks text, flag and
// order of the pieces together.
Pieces pieces_of(const qshost::SyntaxStatement& statement) {
    Pieces pieces;
    for (const auto& p : statement.pieces) pieces.emplace_back(p.text, p.complete);
    return pieces;
}

TEST_F(DrvSyntaxTest, PiecesReachTheHostWithTheirFlagsAndTheLastHandsTheStatementOver) {
    SyntaxBuffer* buffer = begin(3);
    drv::SyntaxWriter w(ctx_, buffer);
    ASSERT_TRUE(w.open());
    w.reset();
    w.piece({"ALTER TABLE ", "emp"});
    w.piece({"ADD (", "\"SAL\" NUMBER"});
    w.last_piece({")"});
    // The same buffer serves the next statement: going back to the start keeps the finished text
    // out of it.
    w.reset();
    w.write("COMMIT WORK");
    // The flag 1 completes the statement just as `last_piece` does, so this one arrives as a
    // single piece.
    w.commit(1);
    w.flush();
    host_syntax_free(ctx_, buffer);

    ASSERT_EQ(statements().size(), 2u);
    EXPECT_EQ(pieces_of(statements()[0]), (Pieces{{"ALTER TABLE emp", 0}, {"ADD (\"SAL\" NUMBER", 0}, {")", 1}}));
    // The host joins the pieces with CR LF, while the parts given to one `piece` call run together
    // without a separator.
    EXPECT_EQ(statements()[0].text, "ALTER TABLE emp\r\nADD (\"SAL\" NUMBER\r\n)");
    EXPECT_EQ(pieces_of(statements()[1]), (Pieces{{"COMMIT WORK", 1}}));
}

TEST_F(DrvSyntaxTest, AWholeStatementIsHandedOverWithoutCommits) {
    SyntaxBuffer* buffer = begin(2);
    drv::SyntaxWriter w(ctx_, buffer);
    w.write("left over");
    w.whole("DELETE FROM qscatedt");
    host_syntax_free(ctx_, buffer);
    ASSERT_EQ(statements().size(), 1u);
    EXPECT_TRUE(statements()[0].pieces.empty());
    EXPECT_EQ(statements()[0].text, "DELETE FROM qscatedt") << "the reset drops what was written before";
}

TEST_F(DrvSyntaxTest, ResetPutsCursorAndStatementStartAtTheStartAndTheLimitOneLineOn) {
    SyntaxBuffer* buffer = begin(2);
    drv::SyntaxWriter w(ctx_, buffer);
    w.write("abc");
    w.reset();
    EXPECT_EQ(buffer->cursor, buffer->start);
    EXPECT_EQ(buffer->statement_start, buffer->start);
    // The limit is one line of 120 characters from the start, although the buffer was requested
    // with two lines.
    EXPECT_EQ(buffer->limit, buffer->start + 120);
    host_syntax_free(ctx_, buffer);
}

TEST_F(DrvSyntaxTest, NothingIsWrittenPastTheEndOfTheHostsBuffer) {
    SyntaxBuffer* buffer = begin(1);
    // One byte stays reserved for the NUL, so the text can take the distance from start to end
    // less one.
    const std::size_t usable = static_cast<std::size_t>(buffer->end - buffer->start) - 1;
    drv::SyntaxWriter w(ctx_, buffer);
    w.reset();
    // This leaves room for two characters: of "abcdef" only "ab" fits, and "more" adds nothing.
    // The cursor then stands on the last byte, which holds the NUL.
    w.write(std::string(usable - 2, 'x'));
    w.write("abcdef");
    w.write("more");
    EXPECT_EQ(buffer->cursor, buffer->end - 1);
    EXPECT_EQ(*buffer->cursor, '\0');
    // An empty last piece adds no text but completes what `write` has already put in the buffer.
    w.last_piece({});
    host_syntax_free(ctx_, buffer);
    ASSERT_EQ(statements().size(), 1u);
    EXPECT_EQ(statements()[0].text, std::string(usable - 2, 'x') + "ab");
}

TEST_F(DrvSyntaxTest, WithoutABufferTheWriterDoesNothing) {
    drv::SyntaxWriter w(ctx_, nullptr);
    EXPECT_FALSE(w.open());
    w.reset();
    w.piece({"a"});
    w.last_piece({"b"});
    w.whole("c");
    EXPECT_TRUE(statements().empty());
}

TEST_F(DrvSyntaxTest, QuotedDoublesQuotesThroughTheHostAndKeepsTheCommandsArguments) {
    drv::SyntaxWriter w(ctx_, nullptr);
    // The two values are markers: quoting goes through the host with this same context, and a
    // command's own argument and result must read the same afterwards.
    ctx_->first_arg = 11;
    ctx_->result = 22;
    EXPECT_EQ(w.quoted("O'Brien's"), "O''Brien''s");
    EXPECT_EQ(w.quoted(std::string("plain")), "plain");
    EXPECT_EQ(w.quoted(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(w.quoted(""), "");
    // The unary plus gives the macro a copied value instead of a reference to the context's field.
    EXPECT_EQ(+ctx_->first_arg, 11u);
    EXPECT_EQ(+ctx_->result, 22u);
}

}  // namespace
