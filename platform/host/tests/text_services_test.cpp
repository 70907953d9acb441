// Date formats, the keyword finder and the statement readers of the host.
#include <string>
#include <vector>

#include "platform/host/tests/host_test_support.h"

namespace {

// Checks the host's text services with tables of inputs and expected results. Date formats go
// through two steps, host_format_prepare compiling the text and host_format_value writing a value
// from the compiled bytes, which the format() helper joins into one call. The SQL readers take
// their statement from ctx_->text; the table reader leaves a list in ctx_->result that must be
// handed back through ctx_->first_arg to be freed. This first helper converts calendar numbers to
// the stored form, with years counted from 1900 and months from 0, so March 1996 is stored as 96
// and 2.
HostDateTime date_time(int year, int month, int day, int hour, int minute, int second) {
    HostDateTime v{};
    v.year = static_cast<int16_t>(year - 1900);
    v.month = static_cast<uint8_t>(month - 1);
    v.day = static_cast<uint8_t>(day);
    v.hour = static_cast<uint8_t>(hour);
    v.minute = static_cast<uint8_t>(minute);
    v.second = static_cast<uint8_t>(second);
    return v;
}

// Compiles the format and writes the value; the error code when it does not compile.
std::string format(const char* text, const HostDateTime& value, uint16_t size = 256, int* code = nullptr) {
    // The value step reads only these compiled bytes, not the format text, so it must not run when
    // prepare answered an error.
    unsigned char compiled[256];
    const int c = host_format_prepare(compiled, sizeof compiled, text);
    if (code) *code = c;
    if (c != 0) return "error " + std::to_string(c);
    char out[300];
    // Filled with 'x' so that a terminator found in the result was written by host_format_value
    // and was not there by chance.
    std::memset(out, 'x', sizeof out);
    host_format_value(out, size, compiled, &value, 0);
    return out;
}

using HostFormat = HostTest;

TEST_F(HostFormat, WritesEveryToken) {
    const HostDateTime march = date_time(1996, 3, 5, 14, 7, 9);
    HostDateTime no_time = march;
    // The mark in the hour field blanks the whole time: minute 7 is still stored, yet the expected
    // text ends in 00:00.
    no_time.hour = HOST_DATE_NO_TIME;
    HostDateTime no_date = march;
    // The mark in the year field replaces the whole date by 1900-01-01 and leaves the time, 14:07,
    // as it is.
    no_date.year = HOST_DATE_NO_DATE;
    HostDateTime bad_month = march;
    bad_month.month = 12;
    const struct {
        const char* format;
        HostDateTime value;
        const char* expected;
    } cases[] = {
        {"\\'DD-MON-YYYY\\'", march, "'05-MAR-1996'"},  // how the driver keeps a DBParm '''DD-MON-YYYY'''
        {"YYYY-MM-DD HH24:MI:SS", march, "1996-03-05 14:07:09"},
        {"Mon DD, YY", march, "Mar 05, 96"},
        {"YYYYMMDD", march, "19960305"},
        {"HH:MI AM", march, "02:07 PM"},
        {"HH:MI PM", date_time(1996, 3, 5, 0, 30, 0), "12:30 AM"},
        {"HH AM", date_time(1996, 3, 5, 12, 0, 0), "12 PM"},
        {"\\Y\\Y-\\\\", march, "YY-\\"},
        {"'YY'", date_time(2005, 1, 1, 0, 0, 0), "'05'"},
        {"YYYY", date_time(812, 1, 1, 0, 0, 0), "0812"},
        {"", march, ""},
        {"DD-MON-YYYY HH24:MI", no_time, "05-MAR-1996 00:00"},
        {"YYYY-MM-DD HH24:MI", no_date, "1900-01-01 14:07"},
        {"MM MON Mon", bad_month, "13 ??? ???"},
    };
    // The twelve-hour cases cover both edges: hour 0 prints as 12 AM and hour 12 as 12 PM. Either
    // AM or PM in the format stands for the marker that fits the value.
    for (const auto& c : cases) EXPECT_EQ(format(c.format, c.value), c.expected) << c.format;
}

// Code 1 is text that is no token, 2 a backslash with nothing after it, 3 a compiled form that
// does not fit, 4 a null argument.
TEST_F(HostFormat, BadFormatsAnswerAnErrorCodeAndItsMessage) {
    const struct {
        const char* format;
        int code;
    } cases[] = {
        {"Month DD", 1},
        {"dd-mon-yyyy", 1},  // tokens are upper case (Mon aside)
        {"DD-MON-YYYYY", 1},
        {"H24", 1},
        {"DD-MON-YYYY\\", 2},
        {"\\", 2},
    };
    const HostDateTime v = date_time(1996, 3, 5, 14, 7, 9);
    for (const auto& c : cases) {
        int code = -1;
        format(c.format, v, 256, &code);
        EXPECT_EQ(code, c.code) << c.format;
    }
    unsigned char compiled[256];
    EXPECT_EQ(host_format_prepare(compiled, sizeof compiled, nullptr), 4);
    EXPECT_EQ(host_format_prepare(nullptr, 256, "DD"), 4);
    const std::string literals(127, '-');  // 2 bytes each, plus the mark and the end: 256
    EXPECT_EQ(host_format_prepare(compiled, 256, literals.c_str()), 0);
    // One more literal needs 258 bytes, two over the size given, so prepare has to refuse it.
    EXPECT_EQ(host_format_prepare(compiled, 256, (literals + "-").c_str()), 3);

    // The old message is longer than the new one, so a missing terminator would leave its tail
    // visible.
    std::strcpy(ctx_->message, "old text that is longer");
    host_set_error_text(ctx_, 1);
    EXPECT_STREQ(ctx_->message, "Invalid date format (code 1)");
}

TEST_F(HostFormat, ValueIsCutAtItsSize) {
    const HostDateTime v = date_time(1996, 3, 5, 14, 7, 9);
    // The size counts the terminator: 5 leaves room for four characters, 11 for the full ten, and
    // 1 for the empty text.
    EXPECT_EQ(format("YYYY-MM-DD", v, 5), "1996");
    EXPECT_EQ(format("YYYY-MM-DD", v, 11), "1996-03-05");
    EXPECT_EQ(format("YYYY-MM-DD", v, 1), "");

    unsigned char compiled[256];
    ASSERT_EQ(host_format_prepare(compiled, sizeof compiled, "YYYY"), 0);
    char out[4] = {'a', 'b', 'c', 'd'};
    host_format_value(out, 0, compiled, &v, 0);
    EXPECT_EQ(out[0], 'a') << "size 0 writes nothing";

    std::string many;
    // 200 tokens would print 800 characters, while their compiled form still fits in 256 bytes;
    // the output must stop at 255 plus the terminator.
    for (int i = 0; i < 200; ++i) many += "YYYY";
    char big[256];
    ASSERT_EQ(host_format_prepare(compiled, sizeof compiled, many.c_str()), 0);
    host_format_value(big, sizeof big, compiled, &v, 0);
    EXPECT_EQ(std::strlen(big), 255u);
}

TEST_F(HostFormat, UncompiledBufferGivesEmptyTextAndIsMisuse) {
    unsigned char compiled[256];
    // Bytes that prepare did not write must be recognised as such and not run as a format.
    std::memset(compiled, 0xCD, sizeof compiled);  // a fresh pool block
    const HostDateTime v = date_time(1996, 3, 5, 14, 7, 9);
    char out[16] = "unchanged";
    host_format_value(out, sizeof out, compiled, &v, 0);
    EXPECT_STREQ(out, "");
    expected_misuse_ = 1;
}

// The keyword must stand at the very start of the text, so " where" fails. A keyword ending in a
// letter must not run on into an identifier character, while "=" followed by 5 matches. Blanks
// inside a keyword count exactly: "=  all" is not "= all".
TEST(HostSqlKeyword, MatchesIgnoringCaseAndNotInsideAnIdentifier) {
    const struct {
        const char* text;
        const char* keyword;
        int found;
    } cases[] = {
        {"ORDER BY 1", "order", 1},   {"Where x", "WHERE", 1},     {"where", "where", 1},
        {"where(", "where", 1},       {"where\r\n", "where", 1},   {"order", "or", 0},
        {"or (", "or", 1},            {"where_x", "where", 0},     {"where$", "where", 0},
        {"where#", "where", 0},       {"where1", "where", 0},      {"wher", "where", 0},
        {"", "where", 0},             {" where", "where", 0},      {"=5", "=", 1},
        {"<=", "<", 1},               {"= all(", "= all", 1},      {"=  all", "= all", 0},
        {"exists", "exist", 0},       {"not in", "not in", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host_sql_find_keyword(c.text, c.keyword) != 0, c.found != 0) << c.text << " / " << c.keyword;
    EXPECT_EQ(host_sql_find_keyword(nullptr, "where"), 0);
    EXPECT_EQ(host_sql_find_keyword("where", nullptr), 0);
}

class HostSqlStatement : public HostTest {
protected:
    std::vector<std::string> tables(const char* text) {
        qshost::set_text(ctx_, &ctx_->text, text);
        // Counted after the statement text is set, so the comparison covers just the list and its
        // names.
        const int before = live();
        // A value that is neither null nor a list, so a reader that forgets to store its result is
        // noticed.
        ctx_->result = 0xDEADBEEF;
        host_sql_get_tables(ctx_);
        std::vector<std::string> names;
        auto* list = ptr_from_u32<HostList>(ctx_->result);
        if (!list) return {"(null)"};
        // Copies each name into a std::string, because the list is freed before the names are
        // returned.
        for (HostListNode* n = list->head; n; n = n->next) names.push_back(static_cast<const char*>(n->item));
        EXPECT_EQ(list->count, names.size());
        ctx_->first_arg = ctx_->result;
        host_sql_free_tables(ctx_);
        EXPECT_EQ(live(), before) << "the list and its texts are freed: " << text;
        return names;
    }
    int complex(const char* text) {
        qshost::set_text(ctx_, &ctx_->text, text);
        return host_sql_is_complex(ctx_);
    }
};

// Names keep their owner prefix and quotes but lose their alias. A subquery in the select list is
// passed over, one in the FROM clause counts as a single name with its parentheses, and commas
// inside literals or comments do not separate tables.
TEST_F(HostSqlStatement, TablesOfTheFirstFromClause) {
    using Names = std::vector<std::string>;
    const struct {
        const char* text;
        Names names;
    } cases[] = {
        {"select * from emp", {"emp"}},
        {"SELECT a FROM scott.emp e, dept d WHERE e.x = d.x", {"scott.emp", "dept"}},
        {"select * from \"My Table\" t order by 1", {"\"My Table\""}},
        {"select (select max(x) from a) from b", {"b"}},
        {"select * from emp for update of sal", {"emp"}},
        {"select 'from x, y' from emp", {"emp"}},
        {"select * from /* c, d */ emp -- , e\n", {"emp"}},
        {"select * from (select * from a) v, b group by 1", {"(select * from a)", "b"}},
        {"select a from t1, t2 connect by prior a = b", {"t1", "t2"}},
        {"select a from t1 union select a from t2", {"t1"}},
        {"delete from emp where a = 1", {"emp"}},
        {"select 1", {"(null)"}},
        {"select * from", {"(null)"}},
        {"", {"(null)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(tables(c.text), c.names) << c.text;

    qshost::set_text(ctx_, &ctx_->text, nullptr);
    ctx_->result = 1;
    host_sql_get_tables(ctx_);
    // The preset 1 must be replaced by null when there is no statement text.
    EXPECT_EQ(+ctx_->result, 0u);
    ctx_->first_arg = 0;
    host_sql_free_tables(ctx_);  // no list: nothing to do
}

TEST_F(HostSqlStatement, FreeingSomethingElseIsMisuse) {
    int not_a_list = 0;
    // A valid address that is not a list: the call must refuse it and count one misuse.
    ctx_->first_arg = u32_from_ptr(&not_a_list);
    host_sql_free_tables(ctx_);
    expected_misuse_ = 1;
}

// A statement is complex when it has a nested select, a set operator, DISTINCT, GROUP BY or
// CONNECT BY. The zero cases show that words in quotes or comments, longer names such as
// "groupby", plain parentheses and GROUP without BY do not count.
TEST_F(HostSqlStatement, ComplexStatements) {
    const struct {
        const char* text;
        int complex;
    } cases[] = {
        {"select * from emp where a = 1 order by a", 0},
        {"select * from emp where x in (select y from d)", 1},
        {"select * from emp where x in ( SELECT y from d)", 1},
        {"select a from t union select a from u", 1},
        {"select a from t MINUS select a from u", 1},
        {"select a from t intersect select a from u", 1},
        {"select distinct a from t", 1},
        {"select count(distinct a) from t", 1},
        {"select a, count(*) from t group by a", 1},
        {"select * from t connect by prior a = b", 1},
        {"select 'union', \"DISTINCT\" from t", 0},
        {"select a from t /* group by a */", 0},
        {"select (a) from t", 0},
        {"select groupby, unions from t", 0},
        {"select a from t group", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(complex(c.text), c.complex) << c.text;
    qshost::set_text(ctx_, &ctx_->text, nullptr);
    EXPECT_EQ(host_sql_is_complex(ctx_), 0);
}

}  // namespace
