// The SQL text scanners: outer-join text (CMD_FORMAT_OUTER_JOIN), the WHERE
// and HAVING scanner (CMD_CONVERT_WHERE), and the FOR UPDATE test.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "db/common/sql_records.h"
#include "db/oracle/ora_text.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

// Holds copies of the texts of one answer, so a result can still be compared after its pool blocks
// were freed. Rows in the tables below follow this order: left, right, connector, operator, mark.
struct Predicate {
    std::string left, right, connector, op;
    uint16_t mark;
    bool operator==(const Predicate&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Predicate& p) {
    return out << "{[" << p.left << "] [" << p.op << "] [" << p.right << "] [" << p.connector << "] " << p.mark
               << "}";
}

using Predicates = std::vector<Predicate>;

// What one run of the scanner gave back. The flag is separate because an empty list and no list at
// all are different answers with the same empty vector.
struct Scan {
    int32_t return_code;
    bool list;  // result is a list (possibly empty)
    Predicates predicates;
};

class OraSqlText : public OraTest {
protected:
    // Runs CMD_CONVERT_WHERE on the text, reads the answer field by field,
    // then gives the list back as the host does and checks that no other
    // block of the scan is left in the pool.
    Scan scan(const char* text, uint32_t fourth_arg = 3) {
        qshost::set_text(ctx_, &ctx_->text, text);
        // Counted after the text is stored, so the block of the text belongs to the baseline and
        // not to the scan.
        const int before = qshost::pool_stats(ctx_->pool).live_blocks;
        ctx_->fourth_arg = fourth_arg;
        // These are arbitrary values other than zero; the checks after the call then prove that
        // the scanner itself clears both fields.
        ctx_->first_arg = 77;
        ctx_->word_arg = 5;
        ctx_->return_code = 0;
        ctx_->message[0] = '\0';
        ora_scan_where_clause(ctx_);
        EXPECT_EQ(+ctx_->first_arg, 0u);
        EXPECT_EQ(+ctx_->word_arg, 0);
        EXPECT_STREQ(ctx_->message, "") << "a failure shows only in the return code";

        Scan answer{ctx_->return_code, ctx_->result != 0, {}};
        // The result field carries the list as a 32-bit address, where 0 means that no list was
        // made.
        auto* list = ptr_from_u32<HostList>(ctx_->result);
        int handed_over = 0;
        if (list) {
            for (HostListNode* n = list->head; n; n = n->next) {
                const auto* w = static_cast<const WherePredicate*>(n->item);
                EXPECT_NE(w->left, nullptr);
                EXPECT_NE(w->right, nullptr);
                // The length must stay below the block size to leave room for the terminating
                // zero.
                EXPECT_LT(std::strlen(w->connector), WHERE_CONNECTOR_SIZE);
                EXPECT_LT(std::strlen(w->operator_text), WHERE_OPERATOR_SIZE);
                // A std::string must not be built from a null pointer, and the EXPECT above does
                // not stop the run, so a missing operand is replaced by a marker.
                answer.predicates.push_back(
                    {w->left ? w->left : "(null)", w->right ? w->right : "(null)", w->connector, w->operator_text,
                     w->outer_mark});
            }
            EXPECT_EQ(list->count, answer.predicates.size());
            for (HostListNode* n = list->head; n; n = n->next) {
                auto* w = static_cast<WherePredicate*>(n->item);
                // A predicate is up to five blocks: two operands, the connector, the operator and
                // the record itself. Missing ones are not counted.
                for (void* block : {static_cast<void*>(w->left), static_cast<void*>(w->right),
                                    static_cast<void*>(w->connector), static_cast<void*>(w->operator_text)})
                    if (block) ++handed_over;
                ++handed_over;
            }
            // For an answer of two predicates this makes 10 blocks of items, 1 list and 2 nodes,
            // 13 in all. The count has to be compared before anything is freed.
            handed_over += 1 + list->count;  // the list and its nodes
            EXPECT_EQ(qshost::pool_stats(ctx_->pool).live_blocks, before + handed_over)
                << "every block of the scan is freed or in the answer: " << text;
            // The items are freed while the nodes can still be walked; host_list_destroy
            // afterwards has the list and its nodes left to give back.
            for (HostListNode* n = list->head; n; n = n->next) {
                auto* w = static_cast<WherePredicate*>(n->item);
                host_mem_free(ctx_->pool, w->left);
                host_mem_free(ctx_->pool, w->right);
                host_mem_free(ctx_->pool, w->connector);
                host_mem_free(ctx_->pool, w->operator_text);
                host_mem_free(ctx_->pool, w);
            }
            host_list_destroy(list);
        }
        // Runs for an answer without a list as well, where the scanner must have freed everything
        // itself.
        EXPECT_EQ(qshost::pool_stats(ctx_->pool).live_blocks, before) << text;
        // The list is gone by now, so its address must not stay in the context for the next call.
        ctx_->result = 0;
        return answer;
    }
};

constexpr int32_t OK = 0;
constexpr int32_t FAILED = 999;

// The join kind decides whether the outer column or the other one gets the (+). With 300 and
// "e.id" the left side is marked, with 301 the right. Of the kinds outside this pair, -1 is
// expected to act like 300 and 1000 like 301.
TEST_F(OraSqlText, OuterJoinTextMarksTheProperSide) {
    const struct {
        // A name that is not the left operand byte for byte counts as the right one. That is why
        // "E.ID" with 300 marks d.id.
        const char* outer_column;
        int16_t join_kind;
        const char* op;
        const char* expected;
    } cases[] = {
        {"e.id", 300, "=", "e.id (+) = d.id"},
        {"e.id", 301, "=", "e.id = d.id (+)"},
        {"d.id", 300, "=", "e.id = d.id (+)"},
        {"d.id", 301, "=", "e.id (+) = d.id"},
        {"E.ID", 300, "=", "e.id = d.id (+)"},  // compared byte for byte
        {"e.id", -1, ">=", "e.id (+) >= d.id"},
        {"e.id", 1000, "<>", "e.id <> d.id (+)"},
    };
    for (const auto& c : cases) {
        char output[64];
        // Filled with a visible character so that a missing terminating zero shows in the
        // comparison instead of being hidden by zeroed memory.
        std::memset(output, 'x', sizeof output);
        OuterJoinRequest request{};
        request.left = "e.id";
        request.right = "d.id";
        request.operator_text = c.op;
        request.outer_column = c.outer_column;
        request.output = output;
        request.join_kind = c.join_kind;
        // For this command the text field carries the address of the request. It is cleared after
        // the call because the request is a local of this loop.
        ctx_->text = reinterpret_cast<char*>(&request);
        ora_outer_join_text(ctx_);
        ctx_->text = nullptr;
        EXPECT_STREQ(output, c.expected) << c.outer_column << " " << c.join_kind;
    }
}

// Each row gives a text, the clause to look for and the full answer. Parentheses stay in the
// operands, so joining left, operator, right and connector gives back the shape of the clause. A
// failing row lists what was complete before the failure.
TEST_F(OraSqlText, ConvertWhere) {
    const struct {
        const char* text;
        // With 3 the scanner reads the WHERE clause and with 4 the HAVING clause. With 5 it
        // converts neither, as the row with that value shows.
        uint32_t fourth_arg;
        // The mark is 1 when the right operand holds a (+), also when both do, 2 when the left one
        // alone does, and 0 for neither. A (+) inside a quoted string does not count, as the
        // O''Brien row shows with its 0.
        Scan expected;
    } cases[] = {
        // The painter's clause form.
        {"where ( e.dept = d.dept (+) ) and ( e.sal > 100 )", 3,
         {OK, true, {{"( e.dept", "d.dept (+) )", "and", "=", 1}, {"( e.sal", "100 )", "", ">", 0}}}},
        {"where e.dept (+) = d.dept", 3, {OK, true, {{"e.dept (+)", "d.dept", "", "=", 2}}}},
        {"select * from emp e, dept d where e.dept = d.dept (+)", 3,
         {OK, true, {{"e.dept", "d.dept (+)", "", "=", 1}}}},
        {"where ( e.a (+) = f.b (+) )", 3, {OK, true, {{"( e.a (+)", "f.b (+) )", "", "=", 1}}}},
        {"WHERE ( E.A = F.B (+) ) OR ( E.C <> 1 )", 3,
         {OK, true, {{"( E.A", "F.B (+) )", "or", "=", 1}, {"( E.C", "1 )", "", "<>", 0}}}},
        {"where(e.dept = d.dept (+))", 3, {OK, true, {{"(e.dept", "d.dept (+))", "", "=", 1}}}},
        {"where ((e.a = f.b (+)))", 3, {OK, true, {{"((e.a", "f.b (+)))", "", "=", 1}}}},
        {"group by a having ( a.n (+) = b.n )", 4, {OK, true, {{"( a.n (+)", "b.n )", "", "=", 2}}}},
        // Operators: two words, and the 11 characters of the operator block.
        {"where ( e.a = f.b (+) ) and ( e.sal >= all (select s from x) )", 3,
         {OK, true,
          {{"( e.a", "f.b (+) )", "and", "=", 1}, {"( e.sal", "(select s from x) )", "", ">= all", 0}}}},
        {"where ( e.x <> any (1, 2) ) and ( e.a = f.b (+) )", 3,
         {OK, true, {{"( e.x", "(1, 2) )", "and", "<> any", 0}, {"( e.a", "f.b (+) )", "", "=", 1}}}},
        {"where ( e.a =f.bbbbbbbbbbbbbbbbbbbb (+) )", 3, {OK, true, {{"( e.a", "(+) )", "", "=f.bbbbbbbb", 1}}}},
        // Right operands: quotes, nested parentheses.
        {"where ( e.name = 'O''Brien (+) )' ) and ( e.d = f.d (+) )", 3,
         {OK, true, {{"( e.name", "'O''Brien (+) )' )", "and", "=", 0}, {"( e.d", "f.d (+) )", "", "=", 1}}}},
        {"where ( e.x = \"F)\".x (+) )", 3, {OK, true, {{"( e.x", "\"F)\".x (+) )", "", "=", 1}}}},
        {"where ( e.x = nvl(f.x (+), 0) )", 3, {OK, true, {{"( e.x", "nvl(f.x (+), 0) )", "", "=", 1}}}},
        // Line ends and tabs; trailing blanks and line ends in any order are trimmed.
        {"where\r\n( e.a\t=\r\nf.b (+) )\r\nand\t( e.c = 1 )\r\n", 3,
         {OK, true, {{"( e.a", "f.b (+) )", "and", "=", 1}, {"( e.c", "1 )", "", "=", 0}}}},
        {"where ( e.a \r\n= f.b (+) \t\n )", 3, {OK, true, {{"( e.a", "f.b (+) \t\n )", "", "=", 1}}}},
        // What comes before the clause: quotes, doubled quotes, comments.
        {"select /* where x (+) */ a from t where e.a = f.b (+)", 3, {OK, true, {{"e.a", "f.b (+)", "", "=", 1}}}},
        {"select 'where (+)', '' from t where e.a = f.b (+)", 3, {OK, true, {{"e.a", "f.b (+)", "", "=", 1}}}},
        {"select \"where\" from t where e.a = f.b (+)", 3, {OK, true, {{"e.a", "f.b (+)", "", "=", 1}}}},
        // The clause ends at a clause keyword; "or" is not read out of "order".
        {"where ( e.a = f.b (+) ) order by 1", 3, {OK, true, {{"( e.a", "f.b (+) )", "", "=", 1}}}},
        {"where ( e.a = f.b (+) ) group by 1", 3, {OK, true, {{"( e.a", "f.b (+) )", "", "=", 1}}}},
        // Nothing to convert.
        {"where a = b", 3, {OK, false, {}}},
        {"", 3, {OK, false, {}}},
        {"select a (+) from t", 3, {OK, false, {}}},
        {"group by a having ( a.n (+) = b.n )", 3, {OK, false, {}}},
        {"where ( a.n (+) = b.n )", 4, {OK, false, {}}},
        {"where ( a.n (+) = b.n )", 5, {OK, false, {}}},
        {"select whereabouts (+) from t", 3, {OK, false, {}}},
        {"select 'abc (+) where e.a = f.b (+)", 3, {OK, false, {}}},
        {"select \"abc (+) where e.a = f.b (+)", 3, {OK, false, {}}},
        {"select /* where e.a = f.b (+)", 3, {OK, false, {}}},
        // "where" as the last word: the list is made and stays empty.
        {"select a (+) from t where", 3, {OK, true, {}}},
        {"select a (+) from t where  \r\n", 3, {OK, true, {}}},
        // Grammar failures keep the complete predicates before them.
        {"where not e.a = f.b (+)", 3, {FAILED, true, {}}},
        {"where exist e.a = f.b (+)", 3, {FAILED, true, {}}},
        {"where ( not e.a = f.b (+) )", 3, {OK, true, {{"( not e.a", "f.b (+) )", "", "=", 1}}}},
        {"where () = f.b (+)", 3, {FAILED, true, {}}},
        {"where = f.b (+)", 3, {FAILED, true, {}}},
        {"where ( = f.b (+) )", 3, {FAILED, true, {}}},
        {"where e.a (+)", 3, {FAILED, true, {}}},
        {"where e.a (+) = ", 3, {FAILED, true, {}}},
        {"where ( e.a ) = f.b (+)", 3, {FAILED, true, {}}},
        {"where ( e.a + 1 = f.b (+) )", 3, {FAILED, true, {}}},
        {"where ( e.a = f.b (+)", 3, {FAILED, true, {{"( e.a", "f.b (+)", "", "=", 1}}}},
        {"where e.a = f.b (+) )", 3, {FAILED, true, {{"e.a", "f.b (+)", "", "=", 1}}}},
        {"where ( e.a = f.b (+) ) ) and ( e.c = 1 )", 3, {FAILED, true, {{"( e.a", "f.b (+) ) )", "and", "=", 1}, {"( e.c", "1", "", "=", 0}}}},
        {"where ( e.a = f.b (+) ) and ( g.c )", 3, {FAILED, true, {{"( e.a", "f.b (+) )", "", "=", 1}}}},
        {"where ( e.a = f.b (+) ) and /* c */ ( e.c = 1 )", 3,
         {FAILED, true, {{"( e.a", "f.b (+) )", "", "=", 1}}}},
        {"where /* c */ e.a = f.b (+)", 3, {FAILED, true, {}}},
        {"where e.a = /* c */ f.b (+)", 3, {FAILED, true, {}}},
    };
    for (const auto& c : cases) {
        // Names the text in every failure below, including those reported from inside scan.
        SCOPED_TRACE(c.text);
        const Scan s = scan(c.text, c.fourth_arg);
        // The parts are compared one by one so that a failure tells whether the code, the list or
        // its contents differ.
        EXPECT_EQ(s.return_code, c.expected.return_code);
        EXPECT_EQ(s.list, c.expected.list);
        EXPECT_EQ(s.predicates, c.expected.predicates);
    }
}

// Calls the scanner directly, because scan would first store a text. The two fields start at 1 to
// show that they are cleared even though there is nothing to read.
TEST_F(OraSqlText, ConvertWhereOfNoText) {
    ctx_->text = nullptr;
    ctx_->result = 1;
    ctx_->first_arg = 1;
    ora_scan_where_clause(ctx_);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->first_arg, 0u);
    EXPECT_EQ(+ctx_->return_code, 0);
}

// Every allocation of the scan failing in turn: the answer is 999 with the
// complete predicates so far, or the whole list, and nothing leaks.
TEST_F(OraSqlText, ConvertWhereWhenThePoolRunsOut) {
    // Three predicates joined by two different connectors, so that a failure can strike before,
    // between and after complete ones.
    const char* text = "where ( e.dept = d.dept (+) ) and ( e.sal > 100 ) or ( e.x = f.y (+) )";
    const Predicates all = {{"( e.dept", "d.dept (+) )", "and", "=", 1},
                            {"( e.sal", "100 )", "or", ">", 0},
                            {"( e.x", "f.y (+) )", "", "=", 1}};
    // Has no end condition of its own. It stops at the first n beyond the last allocation of the
    // scan, where nothing fails any more.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        qshost::set_text(ctx_, &ctx_->text, text);
        qshost::fail_allocation(n);
        const Scan s = scan(text);
        // Switched off at once, since with a large n the failure may not have happened yet and
        // would strike a later allocation.
        qshost::fail_allocation(0);
        if (s.return_code == OK) {
            EXPECT_EQ(s.predicates, all);
            // Three predicates of five blocks make 15, and the list and its nodes come on top, so
            // success at 15 or below would mean that a failed allocation went unnoticed.
            EXPECT_GT(n, 15) << "five blocks per predicate were made";
            break;
        }
        ASSERT_EQ(s.return_code, FAILED);
        ASSERT_LT(s.predicates.size(), all.size());
        // The answer must be an unbroken run from the start of the full list, without gaps or
        // half-filled entries.
        Predicates kept(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(s.predicates.size()));
        // A connector is kept only together with the predicate that follows it. With one predicate
        // left, the expected entry is "( e.dept" = "d.dept (+) )" with an empty connector instead
        // of "and".
        if (!kept.empty()) kept.back().connector = "";
        EXPECT_EQ(s.predicates, kept);
        // Keeps a scanner that fails for every n from looping forever.
        ASSERT_LT(n, 100);
    }
}

// The keyword must start exactly at the position and end as a word: " order" is refused for its
// blank, and "orderly" and "fork" for the letters that follow. Case does not matter, and the end
// of the text counts as the end of the clause.
TEST(OraSqlTextClauseEnd, KeywordsAtThePosition) {
    const struct {
        const char* text;
        int end;
    } cases[] = {
        {"", 1},          {"where x", 1},     {"group by", 1},  {"HAVING", 1},    {"union all", 1},
        {"for update", 1}, {"connect by", 1}, {"minus", 1},     {"intersect", 1}, {"Order By", 1},
        {"orderly", 0},   {" order", 0},      {"e.x = 1", 0},   {"compute", 0},   {"fork", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ora_is_clause_end(c.text), c.end) << c.text;
    EXPECT_EQ(ora_is_clause_end(nullptr), 1);
}

TEST(OraSqlTextTokens, NextTokenSkipsSeparatorsCommentsAndLiterals) {
    const struct {
        const char* text;
        int offset;  // -1: NULL
    } cases[] = {
        {"select", 0},       {"  \t\r\nselect", 5}, {"(,=)x", 4},        {"/ x", 2},
        {"/x", 1},           {"/*c*/x", 5},         {"/*a*/ /*b*/ c", 12}, {"'abc' x", 6},
        {"'it''s' y", 8},    {"'' z", 3},           {"\"a\"\"b\" w", 7},   {"'x'\"y\"z", 6},
        {"", -1},            {" \t\r\n", -1},       {"/* c", -1},          {"'abc", -1},
        {"\"abc", -1},       {"= 'x'", -1},         {"'''", -1},           {"/*/", -1},
    };
    for (const auto& c : cases) {
        const char* token = ora_next_token(c.text);
        if (c.offset < 0)
            EXPECT_EQ(token, nullptr) << c.text;
        else
            EXPECT_EQ(token, c.text + c.offset) << c.text;
    }
    EXPECT_EQ(ora_next_token(nullptr), nullptr);
}

// The answer is 1 for FOR UPDATE on a plain query of one table. A second table, DISTINCT or a
// subquery turns it to 0, and the words inside a comment, a literal or a quoted name do not count.
TEST_F(OraSqlText, ForUpdate) {
    const struct {
        const char* text;
        int answer;
    } cases[] = {
        {"select * from emp where ename = 'for update' for update of sal", 1},
        {"select * from emp for update", 1},
        {"SELECT * FROM EMP FOR UPDATE NOWAIT", 1},
        {"select * from emp\r\nfor\tupdate", 1},
        {"select a from scott.emp e where e.a=(1) for update", 1},
        {"select * from emp, dept for update", 0},
        {"select * from emp", 0},
        {"select distinct a from emp for update", 0},
        {"select * from emp where a in (select b from d) for update", 0},
        {"select * from emp /* for update */", 0},
        {"select 'for update' from emp", 0},
        {"select * from emp for \"update\"", 0},
        {"select * from emp for", 0},
        {"select update_count from emp", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        qshost::set_text(ctx_, &ctx_->text, c.text);
        const int before = qshost::pool_stats(ctx_->pool).live_blocks;
        // Preset so that the checks after the call show both fields being cleared, whatever the
        // answer is.
        ctx_->result = 5;
        ctx_->first_arg = 5;
        EXPECT_EQ(ora_has_for_update(ctx_), c.answer) << c.text;
        EXPECT_EQ(+ctx_->result, 0u);
        EXPECT_EQ(+ctx_->first_arg, 0u);
        EXPECT_EQ(qshost::pool_stats(ctx_->pool).live_blocks, before) << "the table list is given back";
    }
}

// Inputs the fuzzer kept (db/oracle/fuzz/corpus): each goes through the
// scanners without a leak or a misuse of the host.
TEST_F(OraSqlText, FuzzCorpusRunsClean) {
    // Built from the path of this source file, so the source tree must be present, and reachable
    // by that path, when the test runs.
    const std::filesystem::path corpus = std::filesystem::path(__FILE__).parent_path() / ".." / "fuzz" / "corpus";
    // An ASSERT, because the directory iterator below would throw on a missing directory.
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        // Opened as binary so that line ends and control characters reach the scanners as they
        // were kept.
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The scanners take zero-terminated text, so the input is cut at its first zero byte.
        // Without one, find returns npos and the whole text is kept.
        text = text.substr(0, text.find('\0'));
        SCOPED_TRACE(entry.path().filename().string());
        // Every input is read as a WHERE and as a HAVING clause. The checks for lost blocks are
        // made inside scan.
        for (uint32_t fourth_arg : {3u, 4u}) {
            const Scan s = scan(text.c_str(), fourth_arg);
            EXPECT_TRUE(s.return_code == OK || s.return_code == FAILED);
        }
        qshost::set_text(ctx_, &ctx_->text, text.c_str());
        // The answer is not checked, since there is no expected value for an arbitrary input; the
        // call just has to come back.
        ora_has_for_update(ctx_);
        ++files;
    }
    // Without this an empty directory would let the test pass with nothing run.
    EXPECT_GT(files, 0);
}

}  // namespace
