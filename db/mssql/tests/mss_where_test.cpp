// The painter's outer joins and WHERE clauses in the SQL Server dialect:
// CMD_FORMAT_OUTER_JOIN and CMD_CONVERT_WHERE through the dispatch entry.
// Neither sends anything to the server.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "db/common/drv_where.h"
#include "db/common/sql_records.h"
#include "db/mssql/mss_where.h"
#include "db/mssql/tests/mss_server_test.h"

namespace {

using mss_test::MssLoggedInTest;

// Tabulated requests and clause texts are sent through a logged-in test context, and the answers
// are compared with expected values. A conversion case goes from expect to convert, which sets the
// context fields, sends the command, copies the host's list into plain Predicates and frees the
// list, so the comparisons work on copies and not on pool memory. Counts of live blocks and of
// sent statements are taken before each conversion and compared afterwards. Outer join cases pass
// a request record in the text field instead, and the clause-end table calls its function
// directly, without a login.
struct Predicate {
    std::string left, op, right, connector;
    // Which side the star stood on: 1 for "*=", 2 for "=*", 0 for a plain comparison. The star
    // itself is gone from op, so "a.x =* b.y" is expected as op "=" with outer 2.
    uint16_t outer;
    bool operator==(const Predicate&) const = default;
};
// The brackets make empty texts and stray blanks visible when gtest prints a mismatch.
std::ostream& operator<<(std::ostream& out, const Predicate& p) {
    return out << "{[" << p.left << "] [" << p.op << "] [" << p.right << "] [" << p.connector << "] " << p.outer
               << "}";
}
using Predicates = std::vector<Predicate>;

struct Answer {
    int32_t return_code;
    bool list;  // a list was answered (possibly empty)
    Predicates predicates;
};

constexpr int32_t OK = 0;
constexpr int32_t FAILED = 999;
// A zero result with return code 0. It stands both for a text without the wanted clause and for a
// clause given up before an outer join was seen.
const Answer kNothing{OK, false, {}};

class MssWhere : public MssLoggedInTest {
protected:
    // Sends CMD_CONVERT_WHERE, reads the answer, gives the list back as the
    // host does and checks that the scan left nothing else in the pool and
    // sent nothing to the server.
    Answer convert(const char* text, uint32_t fourth_arg = 3) {
        set_text(text);
        // Statements journalled before this point, such as those of the login, stay out of the
        // check below.
        const size_t mark = statements().size();
        // Taken after set_text, so whatever that call allocates is part of the baseline and does
        // not look like a leak.
        const int before = live_blocks(ctx_);
        ctx_->fourth_arg = fourth_arg;
        // Non-zero values go in first, so the zero checks after the call prove that the command
        // wrote these fields itself. The 9 in result likewise keeps an untouched field from
        // passing as "no list".
        ctx_->first_arg = 77;
        ctx_->word_arg = 5;
        ctx_->result = 9;
        send(CMD_CONVERT_WHERE);
        // The unary plus yields a value, so the macro does not bind a reference to the context
        // field itself.
        EXPECT_EQ(+ctx_->first_arg, 0u);
        EXPECT_EQ(+ctx_->word_arg, 0);
        EXPECT_STREQ(ctx_->message, "") << "a failure shows only in the return code";
        EXPECT_TRUE(statements_since(mark).empty());

        // The flag comes from the address and not from the count: an empty list has a non-zero
        // address and differs from no list.
        Answer answer{ctx_->return_code, ctx_->result != 0, {}};
        auto* list = ptr_from_u32<HostList>(ctx_->result);
        if (list) {
            for (HostListNode* n = list->head; n; n = n->next) {
                const auto* w = static_cast<const WherePredicate*>(n->item);
                // A std::string must not be built from a null pointer, so a missing operand is
                // shown as "(null)" and fails the comparison readably.
                answer.predicates.push_back({w->left ? w->left : "(null)", w->operator_text,
                                             w->right ? w->right : "(null)", w->connector, w->outer_mark});
            }
            EXPECT_EQ(+list->count, answer.predicates.size());
            // Two predicates, for example, make 1 + 6 * 2 = 13 blocks on top of the baseline.
            const int answered = 1 + 6 * static_cast<int>(answer.predicates.size());  // list; record, 4 texts, node
            EXPECT_EQ(live_blocks(ctx_), before + answered) << "only the answer is left: " << text;
            // The texts were copied into the answer above, so the list can go now; the count after
            // this must be back at the baseline.
            drv_where_list_free(ctx_->pool, list);
        }
        // Also reached without a list, where it shows that the scan released its own partial work.
        EXPECT_EQ(live_blocks(ctx_), before) << text;
        // The address is stale once the list is freed, so it is cleared before the context is used
        // again.
        ctx_->result = 0;
        return answer;
    }

    // The list flag is compared separately because an empty list and no list both give zero
    // predicates. The trace names the text and the clause number of the failing case.
    void expect(const char* text, uint32_t fourth_arg, const Answer& expected) {
        SCOPED_TRACE(std::string(text) + " / " + std::to_string(fourth_arg));
        const Answer a = convert(text, fourth_arg);
        EXPECT_EQ(a.return_code, expected.return_code);
        EXPECT_EQ(a.list, expected.list);
        EXPECT_EQ(a.predicates, expected.predicates);
    }
};

// The star goes before the operator when outer_column equals the left operand, and after it
// otherwise. So ">=" with "a.x" on both gives "*>=", while "<>" with an empty outer column gives
// "<>*". Two empty texts count as equal, hence " *= b.y".
TEST_F(MssWhere, OuterJoinTextStarsTheOuterSide) {
    const struct {
        const char* left;
        const char* op;
        const char* outer_column;
        const char* expected;
    } cases[] = {
        {"a.x", "=", "a.x", "a.x *= b.y"},
        {"a.x", "=", "b.y", "a.x =* b.y"},
        {"a.x", "=", "A.X", "a.x =* b.y"},  // compared byte for byte
        {"a.x", ">=", "a.x", "a.x *>= b.y"},
        {"a.x", "<>", "", "a.x <>* b.y"},
        {"", "=", "", " *= b.y"},
    };
    for (const auto& c : cases) {
        char output[64];
        // Filled with 'x' and not with zeros, so the terminating NUL has to come from the command.
        std::memset(output, 'x', sizeof output);
        OuterJoinRequest request{};
        request.left = c.left;
        request.right = "b.y";
        request.operator_text = c.op;
        request.outer_column = c.outer_column;
        request.output = output;
        request.join_kind = 300;
        ctx_->text = reinterpret_cast<char*>(&request);
        send(CMD_FORMAT_OUTER_JOIN);
        // The request lives only for this pass of the loop, so the context must not keep its
        // address.
        ctx_->text = nullptr;
        EXPECT_STREQ(output, c.expected) << c.left << " " << c.op << " " << c.outer_column;
        EXPECT_EQ(+ctx_->return_code, 0);
    }
}

TEST_F(MssWhere, OuterJoinTextWithoutARequestOrBufferWritesNothing) {
    ctx_->text = nullptr;
    send(CMD_FORMAT_OUTER_JOIN);
    EXPECT_EQ(+ctx_->return_code, 0);

    // Value-initialised: output, right and operator_text stay null, and the command still has to
    // return 0.
    OuterJoinRequest request{};
    request.left = "a.x";
    request.outer_column = "a.x";
    ctx_->text = reinterpret_cast<char*>(&request);
    send(CMD_FORMAT_OUTER_JOIN);
    ctx_->text = nullptr;
    EXPECT_EQ(+ctx_->return_code, 0);
}

// Connectors come back in lower case and belong to the predicate before them, while operands keep
// their spelling: "A.X *= B.Y AND" gives "A.X", "B.Y" and "and". The last predicate has an empty
// connector. Operators of several words come back as one text, such as "not in" or ">= all".
TEST_F(MssWhere, ConvertsOuterJoinsAndTheirNeighbours) {
    const struct {
        const char* text;
        // 3 asks for the WHERE clause and 4 for HAVING. The statement listed with both yields a.x
        // = 1 for 3 and a.n >= 2 for 4.
        uint32_t fourth_arg;
        Answer expected;
    } cases[] = {
        {"select * from a, b where a.x *= b.y and a.z = 1 order by a.x", 3,
         {OK, true, {{"a.x", "=", "b.y", "and", 1}, {"a.z", "=", "1", "", 0}}}},
        {"select * from a, b where a.x =* b.y and a.z = 1 order by a.x", 3,
         {OK, true, {{"a.x", "=", "b.y", "and", 2}, {"a.z", "=", "1", "", 0}}}},
        {"WHERE A.X *= B.Y AND A.Z <> 'x' OR A.W =* C.W", 3,
         {OK, true, {{"A.X", "=", "B.Y", "and", 1}, {"A.Z", "<>", "'x'", "or", 0}, {"A.W", "=", "C.W", "", 2}}}},
        // Operators next to the outer join, and one written against its operands.
        {"where a.x *= b.y and a.z >= 3 and a.w<=4 and a.v=* c.v", 3,
         {OK, true,
          {{"a.x", "=", "b.y", "and", 1},
           {"a.z", ">=", "3", "and", 0},
           {"a.w", "<=", "4", "and", 0},
           {"a.v", "=", "c.v", "", 2}}}},
        {"where a.x not in (1, 2) and a.y is not null or a.z >= all (select n from t) and a.v like 'a%'", 3,
         {OK, true,
          {{"a.x", "not in", "(1, 2)", "and", 0},
           {"a.y", "is not", "null", "or", 0},
           {"a.z", ">= all", "(select n from t)", "and", 0},
           {"a.v", "like", "'a%'", "", 0}}}},
        {"where a.x not between 1 and 2", 3, {OK, false, {}}},
        // Parentheses: the opening ones stay with the left operand, the closing ones with the value.
        {"select * from t where (a.x = 1 or a.y = 2)", 3,
         {OK, true, {{"(a.x", "=", "1", "or", 0}, {"a.y", "=", "2)", "", 0}}}},
        {"where ((a.x *= b.y) and ( a.z = f(2, (3)) ))", 3,
         {OK, true, {{"((a.x", "=", "b.y)", "and", 1}, {"( a.z", "=", "f(2, (3)) ))", "", 0}}}},
        // Quoted values stay one value: doubled quotes, blanks, parentheses and keywords inside.
        {"where a.name = 'O''Brien' and b.x *= a.x", 3,
         {OK, true, {{"a.name", "=", "'O''Brien'", "and", 0}, {"b.x", "=", "a.x", "", 1}}}},
        {"where a.name = 'x ( or y' and a.q = \"a )\" and b.x *= a.x", 3,
         {OK, true,
          {{"a.name", "=", "'x ( or y'", "and", 0}, {"a.q", "=", "\"a )\"", "and", 0}, {"b.x", "=", "a.x", "", 1}}}},
        // The clause ends at its keywords; "or" is not read out of "order".
        {"where a.x = 1 order by a.x", 3, {OK, true, {{"a.x", "=", "1", "", 0}}}},
        {"where a.x *= b.y compute sum(a.x)", 3, {OK, true, {{"a.x", "=", "b.y", "", 1}}}},
        {"where a.x = 1 for browse", 3, {OK, true, {{"a.x", "=", "1", "", 0}}}},
        {"where a.x = 1 union select a from b where b.y = 2", 3, {OK, true, {{"a.x", "=", "1", "", 0}}}},
        {"select a from t where a.x = 1 group by a having a.n >= 2", 3, {OK, true, {{"a.x", "=", "1", "", 0}}}},
        {"select a from t where a.x = 1 group by a having a.n >= 2", 4, {OK, true, {{"a.n", ">=", "2", "", 0}}}},
    };
    for (const auto& c : cases) expect(c.text, c.fourth_arg, c.expected);
}

// Separates a clause that is present but empty, which answers an empty list, from a clause that is
// not found, which answers no list. An unclosed quote or comment hides the rest of the text, so a
// "where" inside it does not count, and neither does the start of "whereabouts".
TEST_F(MssWhere, ConvertsAwkwardTexts) {
    const struct {
        const char* text;
        uint32_t fourth_arg;
        Answer expected;
    } cases[] = {
        // The keyword's own length is skipped: "where" as the last word, and "where(".
        {"select * from t where", 3, {OK, true, {}}},
        {"select * from t where \t\r\n ", 3, {OK, true, {}}},
        {"select * from t where(a.x *= b.y)", 3, {OK, true, {{"(a.x", "=", "b.y)", "", 1}}}},
        {"select a from t group by a having(a.n = 2)", 4, {OK, true, {{"(a.n", "=", "2)", "", 0}}}},
        // Trailing blanks and line ends; a TAB, CR or LF does not end an operand.
        {"where a.x *= b.y   ", 3, {OK, true, {{"a.x", "=", "b.y", "", 1}}}},
        {"where\r\n\ta.x *= b.y \r\n and\ta.z\t=\r\n1 \r\n", 3,
         {OK, true, {{"a.x", "=", "b.y", "and", 1}, {"a.z", "=", "1", "", 0}}}},
        // Before the clause: quoted texts and comments hide the keyword.
        {"select 'where', \"where\", '' /* where a = b */ from t where a.x = 1", 3,
         {OK, true, {{"a.x", "=", "1", "", 0}}}},
        {"select whereabouts from t", 3, kNothing},
        {"select 'where a.x = 1", 3, kNothing},
        {"select /* where a.x = 1", 3, kNothing},
        // No clause of the kind asked for.
        {"select * from t", 3, kNothing},
        {"select a from t group by a having a.n >= 2", 3, kNothing},
        {"select * from t where a.x = 1", 4, kNothing},
        {"select * from t where a.x = 1", 5, kNothing},
        {"", 3, kNothing},
        {"w", 3, kNothing},
    };
    for (const auto& c : cases) expect(c.text, c.fourth_arg, c.expected);
}

// A clause the scan cannot take apart: NULL when it holds no outer join,
// else 999 and the predicates read so far, the last without its connector.
TEST_F(MssWhere, RefusesWhatItCannotTakeApart) {
    const struct {
        const char* text;
        // An outer join counts from its operator on: "a.x *= " without a right operand already
        // gives 999, with an empty list. With "between 1 and 5" the scan has taken "between" and
        // "1" as a predicate before it fails, so that one is kept, and the "and" of the predicate
        // before it stays.
        Answer expected;
    } cases[] = {
        {"where exists (select * from c)", kNothing},
        {"where a.x *= b.y and exists (select * from c)", {FAILED, true, {{"a.x", "=", "b.y", "", 1}}}},
        {"where not a.x = 1", kNothing},
        {"where a.x between 1 and 5", kNothing},
        {"where a.x *= b.y and a.z between 1 and 5",
         {FAILED, true, {{"a.x", "=", "b.y", "and", 1}, {"a.z", "between", "1", "", 0}}}},
        {"where upper(a.x) = 'A'", kNothing},
        {"where a.x *= b.y or upper(a.z) = 'A'", {FAILED, true, {{"a.x", "=", "b.y", "", 1}}}},
        {"where () = 1", kNothing},
        {"where = 1", kNothing},
        {"where a.x", kNothing},
        {"where a.x ! 1", kNothing},
        {"where a.x *= ", {FAILED, true, {}}},
        {"where a.x = ", kNothing},
        {"where (a.x *= b.y", {FAILED, true, {{"(a.x", "=", "b.y", "", 1}}}},
        {"where (a.x = 1", kNothing},
        {"where a.x *= b.y)", {FAILED, true, {{"a.x", "=", "b.y", "", 1}}}},
        {"where a.x *= b.y and /* c */ a.z = 1", {FAILED, true, {{"a.x", "=", "b.y", "", 1}}}},
        {"where a.x *= /* c */ b.y", {FAILED, true, {}}},
        {"where /* c */ a.x = 1", kNothing},
    };
    for (const auto& c : cases) expect(c.text, 3, c.expected);
}

// result and first_arg start at 1, so the zeros prove that the command clears them even without a
// text.
TEST_F(MssWhere, NoTextAnswersNothing) {
    ctx_->text = nullptr;
    ctx_->fourth_arg = 3;
    ctx_->result = 1;
    ctx_->first_arg = 1;
    send(CMD_CONVERT_WHERE);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->first_arg, 0u);
    EXPECT_EQ(+ctx_->return_code, 0);
}

// Every allocation of the scan failing in turn: before the outer join is
// read the answer is NULL with 0, after it 999 with the complete predicates
// so far; nothing leaks.
TEST_F(MssWhere, ConvertWhenThePoolRunsOut) {
    // The outer join stands second, so that failures can fall before it, inside it and after it.
    const char* text = "where a.z = 1 and a.x *= b.y or a.w =* c.w";
    const Predicates all = {{"a.z", "=", "1", "and", 0}, {"a.x", "=", "b.y", "or", 1}, {"a.w", "=", "c.w", "", 2}};
    // The loop has no count of its own: it ends at the first n for which the conversion comes
    // through complete.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        qshost::fail_allocation(n);
        const Answer a = convert(text);
        // Disarmed at once, so that a pending failure cannot hit a later allocation.
        qshost::fail_allocation(0);
        if (a.return_code == OK && a.list) {
            EXPECT_EQ(a.predicates, all);
            break;
        }
        if (a.return_code == OK) {
            EXPECT_TRUE(a.predicates.empty());
        } else {
            ASSERT_EQ(a.return_code, FAILED);
            // Strictly fewer: a failure code together with the full set of predicates would be a
            // contradiction.
            ASSERT_LT(a.predicates.size(), all.size());
            Predicates kept(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(a.predicates.size()));
            // With two predicates kept, the first still has "and", but the second is expected with
            // "" in place of "or", since nothing follows it in the list.
            if (!kept.empty()) kept.back().connector = "";
            EXPECT_EQ(a.predicates, kept);
        }
        // Ends the test if the conversion does not succeed within 100 rounds, which would
        // otherwise loop forever.
        ASSERT_LT(n, 100);
    }
}

// The fuzzer's seeds (db/mssql/fuzz/corpus_where): each goes through the
// scan without a leak, as a WHERE and as a HAVING clause.
TEST_F(MssWhere, FuzzSeedsRunClean) {
    // Built from the path of this source file, so the source tree has to be reachable where the
    // test runs.
    const std::filesystem::path seeds =
        std::filesystem::path(__FILE__).parent_path() / ".." / "fuzz" / "corpus_where";
    ASSERT_TRUE(std::filesystem::is_directory(seeds)) << seeds;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        for (uint32_t fourth_arg : {3u, 4u}) {
            // c_str() makes the scan end at the first NUL of a seed; bytes after it are not read.
            const Answer a = convert(text.c_str(), fourth_arg);
            // Either code is accepted, as the seeds have no expected predicates; the checks on
            // leaks and statements are inside convert.
            EXPECT_TRUE(a.return_code == OK || a.return_code == FAILED);
        }
    }
}

// A keyword counts in either case, but only as a whole word and exactly at the position:
// "orderly", "fork" and " order" give 0. The end of the text and a null pointer count as an end
// too.
TEST(MssWhereClauseEnd, KeywordsAtThePosition) {
    const struct {
        const char* text;
        int end;
    } cases[] = {
        {"", 1},          {"where x", 1},    {"group by", 1}, {"HAVING", 1},    {"union all", 1},
        {"for browse", 1}, {"Compute sum", 1}, {"order by", 1}, {"orderly", 0},   {" order", 0},
        {"connect by", 0}, {"minus", 0},      {"intersect", 0}, {"fork", 0},     {"a.x = 1", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(mss_is_clause_end(nullptr, c.text), c.end) << c.text;
    EXPECT_EQ(mss_is_clause_end(nullptr, nullptr), 1);
}

}  // namespace
