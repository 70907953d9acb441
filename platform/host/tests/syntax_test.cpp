// The syntax stream: pieces, statements and the list of generated SQL.
#include <string>
#include <vector>

#include "platform/host/tests/host_test_support.h"

namespace {

// Drives a syntax buffer through its life: begin, text written at the cursor, commit, end, free. A
// commit closes one piece and rewinds the cursor; end turns what was gathered into one statement,
// which shows up both in qshost::syntax_statements() and on ctx_->syntax_list. The buffer outlives
// end, so the tests reuse it for further statements until free. The helpers imitate the writing
// side and flatten both results into plain values that can be compared.
class SyntaxTest : public HostTest {
protected:
    // Writes at the write cursor and advances it, as the generators do.
    static void write(SyntaxBuffer* b, const char* text) {
        // Copies without a bound, so the text and its terminator must fit in what is left of the
        // buffer after the cursor.
        char* cursor = b->cursor;
        std::strcpy(cursor, text);
        b->cursor = cursor + std::strlen(text);
    }
    // The texts of syntax_list, read through each item's first field.
    std::vector<std::string> handed_over() {
        std::vector<std::string> out;
        // The list pointer stays null until something is handed over, which here reads as an empty
        // vector.
        HostList* list = ctx_->syntax_list;
        if (!list) return out;
        for (void* p = host_list_first(list); p; p = host_list_next(list)) out.push_back(at<char*>(p, 0));
        return out;
    }
    using Pieces = std::vector<std::pair<std::string, int>>;
    static Pieces pieces(const qshost::SyntaxStatement& s) {
        Pieces out;
        for (const auto& p : s.pieces) out.emplace_back(p.text, p.complete);
        return out;
    }
};

TEST_F(SyntaxTest, BeginGivesAResetBufferOfTheLinesAsked) {
    ctx_->word_arg = 0x1234;
    ctx_->fourth_arg = 0xFFFFFFFE;  // syntax_position -2, sign-extended
    SyntaxBuffer* b = host_syntax_begin(ctx_, 30);
    ASSERT_NE(b, nullptr);
    char* start = at<char*>(b, 0x00);
    EXPECT_EQ(at<char*>(b, 0x04), start);
    EXPECT_EQ(at<char*>(b, 0x0C), start + 120);
    EXPECT_EQ(at<char*>(b, 0x10), start);
    // 30 lines of 120 bytes plus one for the terminator make 3601 bytes, so index 3600 is the last
    // one inside.
    EXPECT_EQ(b->end, start + 30 * 120 + 1);
    EXPECT_EQ(at<uint16_t>(b, 0x20), 0x1234);
    // The field is 16 bits wide and keeps the low half of 0xFFFFFFFE, which is still -2 when read
    // as signed.
    EXPECT_EQ(at<uint16_t>(b, 0x1C), 0xFFFE);
    EXPECT_EQ(*start, '\0');
    start[30 * 120] = '\0';  // the last byte is usable
    host_syntax_free(ctx_, b);

    b = host_syntax_begin(ctx_, 0);
    // Zero lines gives the size of one line: 1 * 120 + 1 = 121.
    EXPECT_EQ(b->end - b->start, 121);
    host_syntax_free(ctx_, b);
}

TEST_F(SyntaxTest, CommittedPiecesMakeOneStatementJoinedByLineBreaks) {
    SyntaxBuffer* b = host_syntax_begin(ctx_, 30);
    write(b, "DELETE FROM qs.qscattbl WHERE ");
    host_syntax_commit(ctx_, 0, b);
    EXPECT_EQ(b->cursor, b->start) << "commit resets the stream";
    EXPECT_EQ(b->statement_start, b->start);
    EXPECT_EQ(b->limit, b->start + 120);
    EXPECT_EQ(*b->start, '\0');
    write(b, "qst_tnam = 'T' AND qst_ownr = 'O'");
    // The second argument comes back as the piece's complete mark: 0 for the first piece, 1 for
    // this last one.
    host_syntax_commit(ctx_, 1, b);
    EXPECT_TRUE(qshost::syntax_statements().empty()) << "nothing is handed over before the end";
    host_syntax_end(ctx_, b);

    // Same buffer, second statement: end must have dropped the first statement's pieces, or they
    // would be joined to this one.
    write(b, "DELETE FROM qs.qscatcol");
    host_syntax_commit(ctx_, 1, b);
    host_syntax_end(ctx_, b);
    host_syntax_free(ctx_, b);

    const auto& statements = qshost::syntax_statements();
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(pieces(statements[0]),
              (Pieces{{"DELETE FROM qs.qscattbl WHERE ", 0}, {"qst_tnam = 'T' AND qst_ownr = 'O'", 1}}));
    // The break is put between pieces and not after the last; the blank that ends the first piece
    // is kept.
    EXPECT_EQ(statements[0].text, "DELETE FROM qs.qscattbl WHERE \r\nqst_tnam = 'T' AND qst_ownr = 'O'");
    EXPECT_EQ(pieces(statements[1]), (Pieces{{"DELETE FROM qs.qscatcol", 1}}));
    EXPECT_EQ(handed_over(), (std::vector<std::string>{statements[0].text, statements[1].text}));
    EXPECT_EQ(statements[0].lines, 30) << "each statement keeps the begin hint of its stream";
    EXPECT_EQ(statements[1].lines, 30);
}

TEST_F(SyntaxTest, StatementWithoutCommitsIsTakenWhole) {
    SyntaxBuffer* b = host_syntax_begin(ctx_, 30);
    // Whole-text mode: written at the start, the cursor left there.
    std::strcpy(b->start, "INSERT INTO qscatedt VALUES ('x')");
    // With no commit and an unmoved cursor, end has to find the text from the start of the buffer.
    host_syntax_end(ctx_, b);
    // The cursor advanced but nothing committed.
    write(b, "UPDATE t SET a = 1");
    host_syntax_end(ctx_, b);
    host_syntax_free(ctx_, b);

    const auto& statements = qshost::syntax_statements();
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_TRUE(statements[0].pieces.empty());
    EXPECT_EQ(statements[0].text, "INSERT INTO qscatedt VALUES ('x')");
    EXPECT_EQ(statements[1].text, "UPDATE t SET a = 1");
    EXPECT_EQ(handed_over(), (std::vector<std::string>{statements[0].text, statements[1].text}));
}

TEST_F(SyntaxTest, NothingWrittenHandsNothingOver) {
    SyntaxBuffer* b = host_syntax_begin(ctx_, 30);
    host_syntax_end(ctx_, b);
    host_syntax_commit(ctx_, 1, b);  // an empty piece
    host_syntax_end(ctx_, b);
    host_syntax_free(ctx_, b);
    EXPECT_TRUE(qshost::syntax_statements().empty());
    // The unary plus yields a plain pointer value, so the macro does not bind a reference to the
    // field itself.
    EXPECT_EQ(+ctx_->syntax_list, nullptr);
}

TEST_F(SyntaxTest, FreeWithoutEndDropsThePieces) {
    // Counted before begin, so the later comparison covers the buffer and both committed pieces.
    const int before = live();
    SyntaxBuffer* b = host_syntax_begin(ctx_, 10);
    write(b, "ALTER TABLE t ");
    host_syntax_commit(ctx_, 0, b);
    write(b, "DROP CONSTRAINT c");
    host_syntax_commit(ctx_, 1, b);
    host_syntax_free(ctx_, b);
    EXPECT_TRUE(qshost::syntax_statements().empty());
    EXPECT_EQ(+ctx_->syntax_list, nullptr);
    EXPECT_EQ(live(), before);

    // The released buffer is passed on purpose; the call has to be counted as one misuse.
    host_syntax_end(ctx_, b);  // released
    expected_misuse_ = 1;
}

TEST_F(SyntaxTest, HandedOverStatementsGoToTheEndOfAnExistingList) {
    ctx_->syntax_list = host_list_create(pool_, 0);
    char* earlier = host_mem_strdup(pool_, "CREATE TABLE t (a int)", 0);
    // An item's first field is the text pointer, so the address of the variable is passed, not the
    // text.
    host_list_append(ctx_->syntax_list, &earlier);
    SyntaxBuffer* b = host_syntax_begin(ctx_, 10);
    write(b, "CREATE INDEX i ON t (a)");
    host_syntax_commit(ctx_, 1, b);
    host_syntax_end(ctx_, b);
    host_syntax_free(ctx_, b);
    EXPECT_EQ(handed_over(), (std::vector<std::string>{"CREATE TABLE t (a int)", "CREATE INDEX i ON t (a)"}));
    // The last statement is reachable from the tail node, as the key generators take it back.
    void* tail = at<void*>(ctx_->syntax_list, 0x04);
    // Follows raw offsets: the list's tail at 0x04, the node's item at 0x08, then the text pointer
    // in the item's first field.
    EXPECT_STREQ(at<char*>(at<void*>(tail, 0x08), 0), "CREATE INDEX i ON t (a)");
}

}  // namespace
