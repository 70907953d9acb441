// Identifiers (CMD_VALIDATE_NAME) and date literals (CMD_FORMAT_DATETIME).
#include <cstring>
#include <string>

#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_text.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

// One context goes through the whole table, and return code 0 means a valid name, 1 an invalid
// one. The rows show that a digit or an underscore is accepted later in a name but not at its
// start: x1 and e_1$# pass, 1abc and _abc fail.
TEST(OraIdentifier, ValidAndInvalidNames) {
    // The table keeps only the c_str() pointer of this string, so it has to be declared before the
    // table and outlive the loop.
    const std::string long_name(300, 'A');
    const struct {
        const char* text;
        int32_t return_code;
    } cases[] = {
        {"EMP", 0},
        {"e_1$#", 0},
        {"$x", 0},
        {"#x", 0},
        {"x1", 0},
        {"\xC4pfel", 0},  // bytes of 0x80 and above count as letters
        {"ab\xE9", 0},
        {long_name.c_str(), 0},  // no length limit
        {"1abc", 1},
        {"_abc", 1},
        {"a b", 1},
        {" a", 1},
        {"a ", 1},
        {"a-b", 1},
        {"a.b", 1},
        {"\"A\"", 1},
        {"", 1},
    };
    DriverContext ctx{};
    for (const auto& c : cases) {
        ctx.first_arg = u32_from_ptr(c.text);
        // 77 is neither of the expected codes, so a call that leaves the field alone fails for
        // valid and invalid names alike.
        ctx.return_code = 77;
        ora_check_identifier(&ctx);
        // The unary plus makes a temporary, so EXPECT_EQ binds its reference to a copy and not to
        // the context's own field.
        EXPECT_EQ(+ctx.return_code, c.return_code) << '"' << c.text << '"';
    }
    // A null address is answered like the empty string, with code 1, and not read.
    ctx.first_arg = 0;
    ora_check_identifier(&ctx);
    EXPECT_EQ(+ctx.return_code, 1);
}

// The last argument is fixed and non-zero. Its digits appear in none of the expected texts, which
// shows that the literals stop at whole seconds.
HostDateTime value(int year, int month, int day, int hour, int minute, int second) {
    return host_date_time(year, month, day, hour, minute, second, 123456);
}
// The hour alone marks the time as absent; minute and second stay at zero and carry no mark.
HostDateTime date_only(int year, int month, int day) {
    HostDateTime v = value(year, month, day, 0, 0, 0);
    v.hour = HOST_DATE_NO_TIME;
    return v;
}
// The year alone marks the date as absent, so month and day keep the harmless value 1.
HostDateTime time_only(int hour, int minute, int second) {
    HostDateTime v = value(1900, 1, 1, hour, minute, second);
    v.year = HOST_DATE_NO_DATE;
    return v;
}

// Hangs a zeroed connection record on the test context without any server. Its three format
// pointers therefore start as null, and a test that wants a format sets it on conn_ before it
// calls literal().
class OraDateLiteral : public OraTest {
protected:
    void SetUp() override {
        OraTest::SetUp();
        ctx_->connection = &conn_;
    }
    void TearDown() override {
        // conn_ is a member of the fixture and not a pool block, so its address leaves the context
        // before the base class tears that down.
        ctx_->connection = nullptr;
        OraTest::TearDown();
    }

    // Runs the command; the literal, or "(null)" when result is NULL.
    std::string literal(const HostDateTime& v) {
        HostDateTime copy = v;
        ctx_->first_arg = u32_from_ptr(&copy);
        // The result starts non-zero, so a failing call has to clear it before "(null)" can come
        // back. The message is emptied for a similar reason: a text found afterwards belongs to
        // this call.
        ctx_->result = 1;
        ctx_->return_code = 0;
        ctx_->message[0] = '\0';
        // The count is compared after failing calls too, so the error paths must also give back
        // what they allocated.
        const int before = qshost::pool_stats(ctx_->pool).live_blocks;
        ora_date_literal(ctx_);
        EXPECT_EQ(qshost::pool_stats(ctx_->pool).live_blocks, before) << "the format buffer is freed";
        EXPECT_EQ(std::memcmp(&copy, &v, sizeof v), 0) << "the host's value is not written";
        if (!ctx_->result) return "(null)";
        // The text lives in the connection record. The caller doesn't free it and the next literal
        // overwrites it, hence the copy returned here.
        EXPECT_EQ(ptr_from_u32<char>(ctx_->result), conn_.literal_area);
        return ptr_from_u32<char>(ctx_->result);
    }

    OraConnection conn_{};
};

// The mask lists just the parts that are in the text. Month 13 gives index 12, past the twelve
// names, so MON leaves text and mask together and the two still match. The day has no leading
// zero, while hours, minutes and seconds have two digits.
TEST_F(OraDateLiteral, WithoutFormatsBuildsToDate) {
    const struct {
        HostDateTime value;
        const char* expected;
    } cases[] = {
        {value(1996, 3, 5, 14, 7, 9), "TO_DATE('5-Mar-1996 14:07:09','DD-MON-YYYY HH24:MI:SS')"},
        {date_only(1996, 3, 5), "TO_DATE('5-Mar-1996','DD-MON-YYYY')"},
        {time_only(9, 5, 0), "TO_DATE('09:05:00','HH24:MI:SS')"},
        {value(1999, 12, 31, 23, 59, 59), "TO_DATE('31-Dec-1999 23:59:59','DD-MON-YYYY HH24:MI:SS')"},
        {date_only(2000, 1, 1), "TO_DATE('1-Jan-2000','DD-MON-YYYY')"},
        {date_only(1899, 7, 14), "TO_DATE('14-Jul-1899','DD-MON-YYYY')"},
        {date_only(1996, 13, 5), "TO_DATE('5-1996','DD-YYYY')"},  // month index 12: left out
        {value(1996, 256, 5, 0, 0, 0), "TO_DATE('5-1996 00:00:00','DD-YYYY HH24:MI:SS')"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(literal(c.value), c.expected);
        EXPECT_EQ(+ctx_->return_code, 0);
    }
}

// Having no part at all is a success: the answer is the SQL word NULL with code 0, not the null
// result that literal() shows as "(null)".
TEST_F(OraDateLiteral, NeitherDateNorTimeGivesNull) {
    HostDateTime v = time_only(0, 0, 0);
    v.hour = HOST_DATE_NO_TIME;
    EXPECT_EQ(literal(v), "NULL");
    EXPECT_EQ(+ctx_->return_code, 0);
}

// With a format there is no TO_DATE around the value. The quotes come from the format itself:
// \'DD-MON-YYYY\' turns 5 March 1996 into '05-MAR-1996', with a padded day and an upper-case
// month, unlike the default text.
TEST_F(OraDateLiteral, DbParmFormatOfThePartsPresentIsUsedAsFormatted) {
    // The texts as the driver keeps DBParm values such as date='''DD-MON-YYYY'''.
    char date_format[] = "\\'DD-MON-YYYY\\'";
    char datetime_format[] = "\\'YYYY-MM-DD HH24:MI:SS\\'";
    char time_format[] = "\\'HH:MI AM\\'";
    char empty[] = "";
    const HostDateTime both = value(1996, 3, 5, 14, 7, 9);
    const struct {
        char* date;
        char* datetime;
        char* time;
        HostDateTime value;
        const char* expected;
    } cases[] = {
        {date_format, nullptr, nullptr, date_only(1996, 3, 5), "'05-MAR-1996'"},
        {date_format, datetime_format, time_format, both, "'1996-03-05 14:07:09'"},
        {date_format, datetime_format, time_format, time_only(9, 5, 0), "'09:05 AM'"},
        // Only the format of the parts present counts.
        {date_format, nullptr, nullptr, both, "TO_DATE('5-Mar-1996 14:07:09','DD-MON-YYYY HH24:MI:SS')"},
        {nullptr, datetime_format, nullptr, date_only(1996, 3, 5), "TO_DATE('5-Mar-1996','DD-MON-YYYY')"},
        {empty, nullptr, nullptr, date_only(1996, 3, 5), "TO_DATE('5-Mar-1996','DD-MON-YYYY')"},
    };
    for (const auto& c : cases) {
        // All three pointers are set for each row, nulls included, so no format is left over from
        // the row before.
        conn_.date_format = c.date;
        conn_.datetime_format = c.datetime;
        conn_.time_format = c.time;
        EXPECT_EQ(literal(c.value), c.expected);
        EXPECT_EQ(+ctx_->return_code, 0);
    }
}

TEST_F(OraDateLiteral, LongFormattedValueIsCutToTheLiteralArea) {
    std::string format;
    // 100 times YYYY makes 400 digits, more than the literal area is expected to take.
    for (int i = 0; i < 100; ++i) format += "YYYY";
    conn_.date_format = format.data();
    const std::string text = literal(date_only(1996, 3, 5));
    // One byte of the area is kept for the terminator, so the cut text is one shorter than the
    // array.
    EXPECT_EQ(text.size(), sizeof conn_.literal_area - 1);
    EXPECT_EQ(text.substr(0, 8), "19961996");
}

TEST_F(OraDateLiteral, Failures) {
    char bad[] = "DD-Month-YYYY";
    conn_.date_format = bad;
    EXPECT_EQ(literal(date_only(1996, 3, 5)), "(null)");
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_STREQ(ctx_->message, "Invalid date format (code 1)");

    char good[] = "DD-MON-YYYY";
    conn_.date_format = good;
    // The format is valid now, so the refused allocation is the only reason left for code 999 and
    // its message.
    qshost::fail_allocation(1);
    EXPECT_EQ(literal(date_only(1996, 3, 5)), "(null)");
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_STREQ(ctx_->message, "Not Enough memory");

    ctx_->first_arg = 0;
    ora_date_literal(ctx_);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->return_code, 999);

    HostDateTime v = date_only(1996, 3, 5);
    ctx_->connection = nullptr;
    ctx_->first_arg = u32_from_ptr(&v);
    // The result is non-zero before the call, so the zero checked below has to be written on the
    // path without a connection.
    ctx_->result = 1;
    ora_date_literal(ctx_);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_STREQ(ctx_->message, "Not connected to the database.");
}

}  // namespace
