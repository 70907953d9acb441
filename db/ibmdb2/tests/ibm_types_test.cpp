// The type table, the identifier rule of each platform, the system tables
// and the literal texts, as routines of the values they read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "db/ibmdb2/ibm_types.h"
#include "platform/host/host_control.h"

namespace {

HostDateTime date_time(int32_t micro, int16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                       uint8_t second) {
    return {micro, year, month, day, hour, minute, second, 0};
}

TEST(IbmTypeTable, RowsKeepTheHostLayoutAndTheDoubleRowHidesBehindFloat) {
    static_assert(offsetof(IbmTypeInfo, sql_type) == 10 && offsetof(IbmTypeInfo, catalog_name) == 12);
    for (uint16_t id = 1; id <= 10; ++id) {
        const IbmTypeInfo* row = ibm_type_row(id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(row->name_id, id + 20) << id;
    }
    EXPECT_EQ(ibm_type_row(0), nullptr);
    EXPECT_EQ(ibm_type_row(11), nullptr);
    EXPECT_EQ(std::memcmp(ibm_type_row(4)->catalog_name, "FLOAT   ", 8), 0);
    EXPECT_EQ(std::memcmp(IBM_TYPE_TABLE[5].catalog_name, "DOUBLE  ", 8), 0);
    EXPECT_EQ(IBM_TYPE_TABLE[5].type_id, 4);
}

TEST(IbmTypeTable, SizeTextOnlyForCharVarcharAndDecimal) {
    const struct {
        uint16_t type_id;
        int16_t length, scale;
        const char* text;
    } cases[] = {
        {1, 20, 7, "(20)"},    {10, 40, 0, "(40)"},        {3, 10, 2, "(10, 2)"}, {3, 31, 0, "(31, 0)"},
        {2, 10, 2, ""},        {9, 26, 6, ""},             {6, 100, 0, ""},        {11, 5, 5, ""},
        {10, -1, 0, "(-1)"},   {3, 32767, -32768, "(32767, -32768)"},
    };
    for (const auto& c : cases) EXPECT_EQ(ibm_type_size_text(c.type_id, c.length, c.scale), c.text) << c.type_id;
}

TEST(IbmIdentifier, NationalCharactersDependOnThePlatform) {
    const struct {
        uint16_t platform;
        bool national;
    } platforms[] = {{0, true}, {1, false}, {2, true}, {3, true}, {4, false}, {5, false}, {6, true}, {7, true}};
    for (const auto& p : platforms)
        EXPECT_EQ(ibm_platform_allows_national_characters(p.platform), p.national) << p.platform;
}

TEST(IbmIdentifier, FirstAndFollowingCharactersByTheRule) {
    const struct {
        const char* name;
        bool with_national;  // answer where '$', '#' and '@' are allowed
        bool without;        // answer where they are not
    } cases[] = {
        {"EMP", true, true},          {"emp_2", true, true},      {"A1_B2", true, true},
        {"#TMP", true, false},        {"$X", true, false},        {"@X", true, false},
        {"A#$@", true, false},        {"_EMP", false, false},     {"1EMP", false, false},
        {"", false, false},           {"A B", false, false},      {"A-B", false, false},
        {"A.B", false, false},        {"A\"B", false, false},     {"\xC4mter", true, true},
        {"X\xE9", true, true},        {"A\t", false, false},      {"Z", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ibm_is_identifier(c.name, true), c.with_national) << c.name;
        EXPECT_EQ(ibm_is_identifier(c.name, false), c.without) << c.name;
    }
    EXPECT_FALSE(ibm_is_identifier(nullptr, true));
}

TEST(IbmDelimitedName, EachPartDelimitedAndEmbeddedQuotesDoubled) {
    const struct {
        const char* name;
        const char* delimited;
    } cases[] = {
        {"EMP", "\"EMP\""},
        {"OWNER.EMP", "\"OWNER\".\"EMP\""},
        {"a.b.c", "\"a\".\"b\".\"c\""},
        {"Mixed Case", "\"Mixed Case\""},
        {"x\"y", "\"x\"\"y\""},
        {"o\".t", "\"o\"\"\".\"t\""},
        {"T\" ; DROP TABLE U --", "\"T\"\" ; DROP TABLE U --\""},
        {".EMP", "\"\".\"EMP\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(ibm_delimited_name(c.name), c.delimited) << c.name;
}

TEST(IbmSystemTable, CatalogOwnersByPlatformAndTablesByOwner) {
    const struct {
        const char* owner;
        const char* table;
        uint16_t platform;
        const char* catalog_owner;
        const char* system_owner;
        bool system;
    } cases[] = {
        {"SYSIBM", "ANY", 2, "QSCATOWN", "SYSIBM", true},
        {"SYSSTAT", "ANY", 5, nullptr, nullptr, true},
        {"SYSCAT", "ANY", 0, nullptr, nullptr, true},
        {"sysibm", "SYSTABLES", 2, "QSCATOWN", "SYSIBM", false},
        {"SYSTEM", "ANY", 6, "QSCATOWN", "SYSTEM", true},
        {"SYSTEM", "ANY", 2, "QSCATOWN", "SYSIBM", false},
        {"SYSIBM", "ANY", 6, "QSCATOWN", "SYSTEM", false},
        {"SYSIBM", "SYSTABLES", 6, "QSCATOWN", "SYSIBM", true},
        {"QSCATOWN", "QSCATTBL", 2, "OTHER", nullptr, true},
        {"REPO", "QSCATEDT", 2, "REPO", nullptr, true},
        {"REPO", "QSCATVLD", 2, "OTHER", nullptr, false},
        {"REPO", "EMP", 2, "REPO", nullptr, false},
        {"REPO", "qscatcol", 2, "REPO", nullptr, false},
        {"CAT", "SYSINDEXAUTH", 2, "QSCATOWN", "CAT", true},
        {"CAT", "SYSPLAN", 3, "QSCATOWN", "CAT", true},
        {"CAT", "SYSCOLAUTH", 3, "QSCATOWN", "CAT", false},
        {"CAT", "SYSTABLES", 3, "QSCATOWN", "OTHER", false},
        {"", "SYSTABLES", 2, "", "", false},
        {"", "QSCATTBL", 2, "", "", false},
        {"EMP", "EMP", 2, "QSCATOWN", "SYSIBM", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ibm_is_system_table_name(c.owner, c.table, c.platform, c.catalog_owner, c.system_owner), c.system)
            << c.owner << "." << c.table << " on " << c.platform;
}

TEST(IbmDateTimeLiteral, DateTimeAndTimestampForms) {
    const struct {
        HostDateTime value;
        const char* literal;
    } cases[] = {
        {date_time(0, 96, 0, 5, HOST_DATE_NO_TIME, 0, 0), "'1996-01-05'"},
        {date_time(0, HOST_DATE_NO_DATE, 0, 0, 9, 5, 7), "'09.05.07'"},
        {date_time(123456, HOST_DATE_NO_DATE, 0, 0, 23, 59, 59), "'23.59.59'"},
        {date_time(7, 99, 11, 31, 23, 59, 58), "'1999-12-31-23.59.58.000007'"},
        {date_time(999999, 100, 1, 29, 0, 0, 0), "'2000-02-29-00.00.00.999999'"},
        {date_time(0, -1899, 0, 1, HOST_DATE_NO_TIME, 0, 0), "'1-01-01'"},
        {date_time(0, HOST_DATE_NO_DATE, 0, 0, HOST_DATE_NO_TIME, 0, 0), "''"},
    };
    for (const auto& c : cases) EXPECT_EQ(ibm_datetime_literal_text(c.value), c.literal) << c.literal;
}

TEST(IbmDateTimeLiteral, FieldsOutOfRangeStillGiveABoundedText) {
    // The widest fields: month 255, hour 254, microseconds 0xFFFFFFFF.
    EXPECT_EQ(ibm_datetime_literal_text(date_time(-1, 32767, 255, 255, 254, 255, 255)),
              "'34667-256-255-254.255.255.4294967295'");
    EXPECT_EQ(ibm_datetime_literal_text(date_time(0, -1900, 0, 1, HOST_DATE_NO_TIME, 0, 0)), "'0-01-01'");
}

TEST(IbmIntegerLiteral, MoreThanNineDigitsBecomeDecimal) {
    const struct {
        const char* literal;
        const char* fixed;
    } cases[] = {
        {"1234567890", "1234567890.0"},
        {"1234567890 AND X = 1", "1234567890.0 AND X = 1"},
        {"12345678901234567890\t", "12345678901234567890.0\t"},
        {"123456789", "123456789"},
        {"1234567890A", "1234567890A"},
        {"1234567890.5", "1234567890.5"},
        {"-1234567890", "-1234567890"},
        {" 1234567890", " 1234567890"},
        {"", ""},
    };
    for (const auto& c : cases) {
        char text[64] = {};
        std::strcpy(text, c.literal);
        ibm_append_decimal_point(text);
        EXPECT_STREQ(text, c.fixed) << c.literal;
    }
    ibm_append_decimal_point(nullptr);
}

TEST(IbmNumericFormat, OnlyTwoStringDirectivesAndNoOtherPercent) {
    const struct {
        const char* format;
        bool valid;
    } cases[] = {
        {"%s,%s", true}, {"%s.%s", true},  {"[%s] %s", true},  {"", false},      {"%s", false},
        {"%s%s%s", false}, {"%s,%d", false}, {"%n%s%s", false}, {"%s,%s%", false}, {"%%%s%s", false},
        {"%s,%5s", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ibm_numeric_format_valid(c.format), c.valid) << c.format;
}

TEST(IbmNumericFormat, TextChangedOnlyWhenItHasAPointAndTheResultFits) {
    const struct {
        const char* text;
        std::size_t size;
        const char* format;
        const char* result;
    } cases[] = {
        {"123.45", 64, "%s,%s", "123,45"},
        {"-0.5", 64, "%s,%s", "-0,5"},
        {".5", 64, "%s,%s", ",5"},
        {"12.", 64, "%s,%s", "12,"},
        {"1.2.3", 64, "%s,%s", "1,2.3"},
        {"12345", 64, "%s,%s", "12345"},
        {"123.45", 64, "", "123.45"},
        {"123.45", 64, "%s,%d", "123.45"},
        {"123.45", 64, "%s%n%s", "123.45"},
        {"123.45", 7, "%s,%s", "123,45"},
        {"123.45", 6, "%s,%s", "123.45"},
        {"123.45", 0, "%s,%s", "123.45"},
        {"123.45", 64, "(%s) and (%s)", "(123) and (45)"},
    };
    for (const auto& c : cases) {
        char text[128] = {};
        std::strcpy(text, c.text);
        ibm_apply_numeric_format(text, c.size, c.format);
        EXPECT_STREQ(text, c.result) << c.text << " in " << c.size << " with " << c.format;
    }
}

TEST(IbmNumericFormat, AResultOfSixtyFourCharactersDoesNotFitEvenInALargerBuffer) {
    const std::string integer(30, '1'), fraction(31, '2');
    char text[256];
    // "%s,,%s" gives 63 characters: fits; one more character in the format does not.
    std::strcpy(text, (integer + "." + fraction).c_str());
    ibm_apply_numeric_format(text, sizeof text, "%s,,%s");
    EXPECT_EQ(std::string(text), integer + ",," + fraction);
    std::strcpy(text, (integer + "." + fraction).c_str());
    ibm_apply_numeric_format(text, sizeof text, "%s,,,%s");
    EXPECT_EQ(std::string(text), integer + "." + fraction);
}

// A host context of its own, no driver and no connection record.
class IbmTypeCommands : public ::testing::Test {
protected:
    void SetUp() override { ctx = qshost::new_context(nullptr); }
    void TearDown() override { qshost::free_context(ctx); }
    DriverContext* ctx = nullptr;
};

TEST_F(IbmTypeCommands, LookupsByEachKeyAnswerTheFirstRowOrZero) {
    using Handler = void (*)(DriverContext*);
    const struct {
        Handler handler;
        uint16_t key;
        uint32_t answer;
    } cases[] = {
        {ibm_type_from_sql_type, 480, 4},    {ibm_type_from_sql_type, 481, 0},   {ibm_type_from_sql_type, 452, 1},
        {ibm_type_from_sql_type, 392, 9},    {ibm_type_from_sql_type, 0, 0},     {ibm_type_max_length, 1, 254},
        {ibm_type_max_length, 6, 32700},     {ibm_type_max_length, 10, 4000},    {ibm_type_max_length, 11, 0},
        {ibm_type_host_type, 6, 14},         {ibm_type_host_type, 9, 9},         {ibm_type_host_type, 0, 0},
        {ibm_type_default_length, 3, 5},     {ibm_type_default_length, 10, 10},  {ibm_type_default_length, 2, 0},
        {ibm_type_from_host_type, 3, 4},     {ibm_type_from_host_type, 14, 6},   {ibm_type_from_host_type, 10, 0},
    };
    for (const auto& c : cases) {
        ctx->result = 0xDEADBEEF;
        ctx->word_arg = c.key;
        c.handler(ctx);
        EXPECT_EQ(+ctx->result, c.answer) << "key " << c.key;
    }
}

TEST_F(IbmTypeCommands, CatalogNameComparesAllEightBytes) {
    const struct {
        const char* name;  // at least 8 bytes read
        uint32_t type_id;
    } cases[] = {
        {"DOUBLE  ", 4}, {"FLOAT   ", 4}, {"TIMESTMP", 9}, {"SMALLINT", 7}, {"LONGVAR ", 6},
        {"DOUBLE\0\0", 0}, {"double  ", 0}, {"TIMESTAMP", 0}, {"CHAR   X", 0},
    };
    for (const auto& c : cases) {
        ctx->result = 0xDEADBEEF;
        ctx->second_arg = u32_from_ptr(c.name);
        ibm_type_from_catalog_name(ctx);
        EXPECT_EQ(+ctx->result, c.type_id) << c.name;
    }
    ctx->second_arg = 0;
    ctx->result = 0xDEADBEEF;
    ibm_type_from_catalog_name(ctx);
    EXPECT_EQ(+ctx->result, 0u);
}

TEST_F(IbmTypeCommands, DateTimeLiteralAnsweredInTheDriversBufferWithReturnCodeZero) {
    const HostDateTime value = date_time(250, 126, 11, 27, 10, 35, 0);
    ctx->first_arg = u32_from_ptr(&value);
    ctx->return_code = 77;
    ibm_format_datetime_literal(ctx);
    EXPECT_EQ(+ctx->return_code, 0);
    ASSERT_NE(+ctx->result, 0u);
    EXPECT_STREQ(ptr_from_u32<const char>(ctx->result), "'2026-12-27-10.35.00.000250'");
    ctx->first_arg = 0;
    ibm_format_datetime_literal(ctx);
    EXPECT_EQ(+ctx->result, 0u);
    EXPECT_EQ(+ctx->return_code, 0);
}

TEST_F(IbmTypeCommands, IntegerLiteralFixedInPlaceAndReturnCodeKept) {
    char text[32] = "9876543210";
    ctx->first_arg = u32_from_ptr(text);
    ctx->return_code = 0;
    ibm_fix_integer_literal(ctx);
    EXPECT_STREQ(text, "9876543210.0");
    EXPECT_EQ(+ctx->return_code, 0);
    ctx->first_arg = 0;
    ibm_fix_integer_literal(ctx);
    EXPECT_EQ(+ctx->return_code, 0);
}

}  // namespace
