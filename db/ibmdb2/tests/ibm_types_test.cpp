// The type table, the identifier rule of each platform, the system tables
// and the literal texts: as routines of the values they read, then as
// commands through the entry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/drv_lists.h"
#include "db/common/host_services.h"
#include "db/common/tests/bind_value_support.h"
#include "db/common/tests/painter_dialog.h"
#include "db/ibmdb2/ibm_driver.h"
#include "db/ibmdb2/ibm_types.h"
#include "db/ibmdb2/tests/ibm_test.h"

namespace {

// Host values without a time part, or without a date part.
HostDateTime date_only(int year, int month, int day) {
    // host_date_time takes a full date and time, so the zero time is a placeholder until the next
    // line marks the hour. The mark sits in the hour alone; minute and second stay 0.
    HostDateTime value = host_date_time(year, month, day, 0, 0, 0);
    value.hour = HOST_DATE_NO_TIME;
    return value;
}
// Counterpart of date_only: the mark sits in the year, so 1900-01-01 is just a placeholder. The
// microseconds can be set to show that a time literal leaves them out.
HostDateTime time_only(int hour, int minute, int second, int32_t microseconds = 0) {
    HostDateTime value = host_date_time(1900, 1, 1, hour, minute, second, microseconds);
    value.year = HOST_DATE_NO_DATE;
    return value;
}
// Both marks at once, a value with neither date nor time. The literal test expects an empty pair
// of quotes for it.
HostDateTime without_parts() {
    HostDateTime value = time_only(0, 0, 0);
    value.hour = HOST_DATE_NO_TIME;
    return value;
}

// Two rows carry type id 4, FLOAT and DOUBLE. A lookup by id has to stop at FLOAT, so DOUBLE can
// be reached by its index or by its catalog name but not through ibm_type_row(4).
TEST(IbmTypeTable, RowsKeepTheHostLayoutAndTheDoubleRowHidesBehindFloat) {
    // The offsets are part of the contract: moving or resizing a field ahead of sql_type or
    // catalog_name stops the build here.
    static_assert(offsetof(IbmTypeInfo, sql_type) == 10 && offsetof(IbmTypeInfo, catalog_name) == 12);
    for (uint16_t id = 1; id <= 10; ++id) {
        const IbmTypeInfo* row = ibm_type_row(id);
        ASSERT_NE(row, nullptr) << id;
        // The name id is the type id plus 20, so ids 1 to 10 use 21 to 30.
        // EachTypeIdAnswersItsNamesLengthsAndHostType loads the lower-case names through it.
        EXPECT_EQ(row->name_id, id + 20) << id;
    }
    EXPECT_EQ(ibm_type_row(0), nullptr);
    EXPECT_EQ(ibm_type_row(11), nullptr);
    // Catalog names are eight bytes filled with blanks, so they are compared by length and not as
    // terminated strings.
    EXPECT_EQ(std::memcmp(ibm_type_row(4)->catalog_name, "FLOAT   ", 8), 0);
    EXPECT_EQ(std::memcmp(IBM_TYPE_TABLE[5].catalog_name, "DOUBLE  ", 8), 0);
    EXPECT_EQ(IBM_TYPE_TABLE[5].type_id, 4);
}

// CHAR (1) and VARCHAR (10) write the length and drop the scale, so 20 with scale 7 gives (20).
// DECIMAL (3) writes both, even a scale of 0. Other ids, including 11, which has no row, give no
// text. Both numbers are signed 16-bit values, hence -1 and -32768 in the results.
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

// Codes 1, 4 and 5 refuse the national characters. Codes 0 and 7 are answered like the permissive
// platforms, so a platform that is not known does not narrow the rule.
TEST(IbmIdentifier, NationalCharactersDependOnThePlatform) {
    const struct {
        uint16_t platform;
        bool national;
    } platforms[] = {{0, true}, {1, false}, {2, true}, {3, true}, {4, false}, {5, false}, {6, true}, {7, true}};
    for (const auto& p : platforms)
        EXPECT_EQ(ibm_platform_allows_national_characters(p.platform), p.national) << p.platform;
}

// A name starts with a letter, or with a national character where those are allowed; digits and
// the underscore may follow but not lead. Bytes such as C4 and E9 count as letters on both kinds
// of platform, so the second column differs from the first just for names with '$', '#' or '@'.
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
    // A null name is answered with false and is not read.
    EXPECT_FALSE(ibm_is_identifier(nullptr, true));
}

// The name is split at every point before quotes are looked at, so a point after an embedded quote
// still separates. For o".t the parts are o" and t; the quote in the first is doubled, giving
// "o"""."t". Text that looks like SQL stays inside the quotes because its own quote is doubled.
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

// Comparisons are case-sensitive. Some owners make any table a system table, and which ones
// depends on the platform: SYSTEM does on 6 but not on 2, SYSIBM does on 2 but not on 6. Otherwise
// owner and table must both fit: a listed QSCAT table under QSCATOWN or the given catalog owner,
// or a listed SYS table under the given system owner. So CAT.SYSPLAN counts where CAT is the
// system owner, while CAT.SYSCOLAUTH does not, its name not being recognised.
TEST(IbmSystemTable, CatalogOwnersByPlatformAndTablesByOwner) {
    const struct {
        const char* owner;
        const char* table;
        // The platform is passed as its bare code, and the two owners may be null, which leaves
        // just the built-in owners to match.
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

// The parts present choose the form: a date uses hyphens, a time uses points, and a value with
// both joins them with a hyphen and adds six digits of microseconds, so 7 becomes 000007. Month,
// day and time fields are padded to two digits, the year is not: year 1 gives '1-01-01'. A time
// alone drops its microseconds.
TEST(IbmDateTimeLiteral, DateTimeAndTimestampForms) {
    const struct {
        HostDateTime value;
        const char* literal;
    } cases[] = {
        {date_only(1996, 1, 5), "'1996-01-05'"},
        {time_only(9, 5, 7), "'09.05.07'"},
        {time_only(23, 59, 59, 123456), "'23.59.59'"},
        {host_date_time(1999, 12, 31, 23, 59, 58, 7), "'1999-12-31-23.59.58.000007'"},
        {host_date_time(2000, 2, 29, 0, 0, 0, 999999), "'2000-02-29-00.00.00.999999'"},
        {date_only(1, 1, 1), "'1-01-01'"},
        {without_parts(), "''"},
    };
    for (const auto& c : cases) EXPECT_EQ(ibm_datetime_literal_text(c.value), c.literal) << c.literal;
}

// No field is checked against the calendar; each is printed at its full width. The -1 for the
// microseconds comes out as 4294967295, which makes this the longest text the literal's buffer has
// to take.
TEST(IbmDateTimeLiteral, FieldsOutOfRangeStillGiveABoundedText) {
    // The widest fields: month 255, hour 254, microseconds 0xFFFFFFFF.
    EXPECT_EQ(ibm_datetime_literal_text(host_date_time(1900 + 32767, 256, 255, 254, 255, 255, -1)),
              "'34667-256-255-254.255.255.4294967295'");
    // Year 0 is an ordinary year here and is not taken for the mark of a missing date.
    EXPECT_EQ(ibm_datetime_literal_text(date_only(0, 1, 1)), "'0-01-01'");
}

// The digits counted are those at the very start of the text, so a sign or a leading blank leaves
// it alone. Ten or more digits followed by the end, a blank or a tab get .0 inserted right after
// them, and the rest moves along: 1234567890 AND X = 1 becomes 1234567890.0 AND X = 1. Nine
// digits, or a letter or point directly after the run, change nothing.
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
        // The text is changed in place and grows by two characters, so the buffer must have room
        // beyond the literal.
        char text[64] = {};
        std::strcpy(text, c.literal);
        ibm_append_decimal_point(text);
        EXPECT_STREQ(text, c.fixed) << c.literal;
    }
    // A null pointer has to be accepted without a crash; there is no result to compare.
    ibm_append_decimal_point(nullptr);
}

// The text is split at its first point, so 1.2.3 gives 1 and 2.3. A format is used if it holds
// exactly two plain %s and no other percent sign; one with %n, %d, a width, a third %s or even %%
// leaves the text as it was. This matters because the format comes from a login option and would
// otherwise reach a formatting call unchecked.
TEST(IbmNumericFormat, TextChangedOnlyWhenItHasAPointAndTheResultFits) {
    const struct {
        const char* text;
        // The size counts the terminator: 123,45 has six characters, so 7 is enough and 6 leaves
        // the text unchanged.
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
        {"123.45", 64, "%s", "123.45"},
        {"123.45", 64, "%s%s%s", "123.45"},
        {"123.45", 64, "%%%s%s", "123.45"},
        {"123.45", 64, "%s,%5s", "123.45"},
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

// A second limit holds whatever size the caller gives. With 30 and 31 digits, two commas make 63
// characters, which fill 64 bytes with the terminator; a third comma makes 64 characters, and the
// original text with its point stays.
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

using Items = std::vector<std::string>;
// The order is that of the type ids, so the name of id n is at index n - 1: decimal, id 3, is at
// index 2. The combo tests rely on the same order for the selected index.
const Items kComboNames = {"character", "date", "decimal", "float", "integer", "long varchar", "smallint", "time",
                           "timestamp", "varchar"};

// Runs the type commands on a context whose connection record is either absent, made by the test
// or left by a login. The commands read platform, flags, owners and numeric format from that
// record, so each test sets it before it sends.
class IbmTypesTest : public ibm_test::IbmTest {
protected:
    void TearDown() override {
        // conn_ is a member of the test and not a block of the context's pool, so it is taken off
        // the context before the base class tears down. A record made by a login is left in place.
        if (ctx_->connection == &conn_) ctx_->connection = nullptr;
        IbmTest::TearDown();
    }

    // Sends one command and returns its result. All three arguments are set on every call, so
    // nothing carries over from an earlier one. Pointers travel as 32-bit values and must stay
    // valid during the call.
    uint32_t ask(uint16_t command, uint16_t word_arg, uint32_t first_arg = 0, uint32_t second_arg = 0) {
        ctx_->word_arg = word_arg;
        ctx_->first_arg = first_arg;
        ctx_->second_arg = second_arg;
        // A value no command answers with, so a command that leaves the result untouched fails the
        // caller's comparison.
        ctx_->result = 0xDEADBEEF;
        send(command);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        return ctx_->result;
    }
    // A connection record of the platform as the connect leaves it, held by
    // the test: the platform is learnt only from a server.
    IbmConnection* connect_record(uint16_t platform, uint8_t flags = IBM_DELIMIT, const char* numeric_format = "") {
        // The whole record is reset first, so flags or a format from the previous case cannot leak
        // into this one.
        conn_ = IbmConnection{};
        conn_.platform = platform;
        conn_.flags = flags;
        // The owners come from the test's own buffers; a test that wants another owner writes it
        // there before it calls this.
        conn_.catalog_owner = catalog_owner_;
        conn_.system_owner = system_owner_;
        std::strcpy(conn_.numeric_format, numeric_format);
        ctx_->connection = &conn_;
        return &conn_;
    }

    // Lent to the context by connect_record and taken back in TearDown.
    IbmConnection conn_{};
    char catalog_owner_[IBM_OWNER_SIZE] = "QSCATOWN";
    char system_owner_[IBM_OWNER_SIZE] = "SYSIBM";
};

// Ids without a row, 0, 11 and 65535, answer 0 to all three questions, and ask still expects
// return code 0: an unknown type is not an error.
TEST_F(IbmTypesTest, EachTypeIdAnswersItsNamesLengthsAndHostType) {
    struct Row {
        uint16_t type_id;
        const char* name;
        uint32_t host_type, max_length, default_length;
    };
    const Row rows[] = {
        {1, "CHAR", 1, 254, 10},     {2, "DATE", 7, 10, 0},           {3, "DECIMAL", 4, 31, 5},
        {4, "FLOAT", 3, 8, 0},       {5, "INTEGER", 5, 4, 0},         {6, "LONG VARCHAR", 14, 32700, 0},
        {7, "SMALLINT", 6, 2, 0},    {8, "TIME", 8, 8, 0},            {9, "TIMESTAMP", 9, 26, 0},
        {10, "VARCHAR", 2, 4000, 10}, {0, nullptr, 0, 0, 0},          {11, nullptr, 0, 0, 0},
        {0xFFFF, nullptr, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("type " + std::to_string(r.type_id));
        if (r.name) {
            EXPECT_EQ(load(r.type_id), r.name);
            // The same type has two names: id 4 loads FLOAT by the type id and float by its name
            // id, 24.
            EXPECT_EQ(load(ibm_type_row(r.type_id)->name_id), kComboNames[r.type_id - 1]);
        }
        EXPECT_EQ(ask(CMD_TYPE_HOST_TYPE, r.type_id), r.host_type);
        EXPECT_EQ(ask(CMD_TYPE_MAX_LENGTH, r.type_id), r.max_length);
        EXPECT_EQ(ask(CMD_TYPE_DEFAULT_LENGTH, r.type_id), r.default_length);
    }
}

TEST_F(IbmTypesTest, SqlHostAndCatalogTypesMapToTheFirstRowWithThem) {
    // The codes with a row are the even ones. In DB2 the odd neighbour marks the same type as
    // nullable, and it is not mapped: 480 gives 4, 481 gives 0. A caller has to clear the lowest
    // bit first.
    const std::pair<uint16_t, uint32_t> sql[] = {{452, 1}, {384, 2}, {484, 3}, {480, 4}, {496, 5}, {456, 6},
                                                 {500, 7}, {388, 8}, {392, 9}, {448, 10}, {481, 0}, {453, 0},
                                                 {0, 0}};
    for (const auto& [code, type_id] : sql) EXPECT_EQ(ask(CMD_TYPE_FROM_NATIVE, code), type_id) << code;

    // The reverse of the host types in the test above: VARCHAR, id 10, has host type 2, so 2 gives
    // 10. Host type 10 belongs to no row and gives 0.
    const std::pair<uint16_t, uint32_t> host[] = {{1, 1}, {2, 10}, {3, 4}, {4, 3}, {5, 5}, {6, 7},
                                                  {7, 2}, {8, 8},  {9, 9}, {14, 6}, {10, 0}, {0, 0}};
    for (const auto& [host_type, type_id] : host) {
        ctx_->word_arg = host_type;
        ctx_->result = 0xDEADBEEF;
        // Called directly and not through the entry, so the argument and the preset result are
        // filled in by hand.
        ibm_type_from_host_type(ctx_);
        EXPECT_EQ(+ctx_->result, type_id) << host_type;
    }

    const struct {
        const char* name;  // 8 bytes read
        uint32_t type_id;
    } catalog[] = {
        {"DOUBLE  ", 4}, {"FLOAT   ", 4}, {"TIMESTMP", 9}, {"SMALLINT", 7}, {"LONGVAR ", 6}, {"VARCHAR ", 10},
        {"DOUBLE\0\0", 0}, {"double  ", 0}, {"TIMESTAMP", 0}, {"CHAR   X", 0},
    };
    // Exactly eight bytes count, with case and padding. TIMESTMP matches; TIMESTAMP is read as
    // TIMESTAM and does not, nor does DOUBLE padded with zero bytes in place of blanks. DOUBLE
    // gives 4, the id it shares with FLOAT.
    for (const auto& c : catalog) {
        ctx_->second_arg = u32_from_ptr(c.name);
        ctx_->result = 0xDEADBEEF;
        ibm_type_from_catalog_name(ctx_);
        EXPECT_EQ(+ctx_->result, c.type_id) << c.name;
    }
    // A null name gives 0, like an unknown one.
    ctx_->second_arg = 0;
    ctx_->result = 0xDEADBEEF;
    ibm_type_from_catalog_name(ctx_);
    EXPECT_EQ(+ctx_->result, 0u);
}

TEST_F(IbmTypesTest, TypeTextInTheDriversBuffer) {
    const struct {
        uint16_t type_id;
        int16_t length, scale;
        const char* text;  // NULL: no row, result 0
    } cases[] = {
        {3, 10, 2, "DECIMAL(10, 2)"}, {10, 40, 0, "VARCHAR(40)"}, {1, 254, 9, "CHAR(254)"},
        {2, 10, 2, "DATE"},           {6, 32700, 0, "LONG VARCHAR"}, {9, 26, 6, "TIMESTAMP"},
        {3, -32768, -1, "DECIMAL(-32768, -1)"}, {0, 10, 0, nullptr},  {11, 10, 0, nullptr},
    };
    for (const auto& c : cases) {
        // Length goes in the low word and scale in the high word, so 10 and 2 travel as
        // 0x0002000A. The casts to 16 bits keep a negative length from spreading its sign into the
        // scale.
        const uint32_t first_arg =
            static_cast<uint32_t>(MAKELONG(static_cast<uint16_t>(c.length), static_cast<uint16_t>(c.scale)));
        const uint32_t result = ask(CMD_TYPE_FORMAT_TEXT, c.type_id, first_arg);
        // A type without a row answers 0 in place of a pointer, so there is no text to read.
        if (!c.text) {
            EXPECT_EQ(result, 0u) << c.type_id;
            continue;
        }
        ASSERT_NE(result, 0u) << c.type_id;
        EXPECT_STREQ(ptr_from_u32<const char>(result), c.text);
    }
}

// Ten type ids give eleven entries because the DOUBLE row is listed too, under the name and id of
// FLOAT. The count and the list must agree, and INTEGER comes before FLOAT, so a position in the
// list is not the type id less one.
TEST_F(IbmTypesTest, TypeListHasElevenEntriesWithFloatTwiceAsTheCountSays) {
    EXPECT_EQ(ask(CMD_DATA_TYPE_COUNT, 0), 11u);
    auto* list = ptr_from_u32<HostList>(ask(CMD_LIST_DATA_TYPES, 0));
    ASSERT_NE(list, nullptr);
    const Items rows = data_type_rows(list);
    // The number after the id is the host type. The last pair is 10 for CHAR and VARCHAR, 11 for
    // DECIMAL and 00 for the rest, in step with the types whose size text has a length, or a
    // length and a scale.
    const Items expected = {"CHAR 1 1 10",  "DATE 2 7 00",         "DECIMAL 3 4 11", "INTEGER 5 5 00",
                            "FLOAT 4 3 00", "FLOAT 4 3 00",        "LONG VARCHAR 6 14 00", "SMALLINT 7 6 00",
                            "TIME 8 8 00",  "TIMESTAMP 9 9 00",    "VARCHAR 10 2 10"};
    EXPECT_EQ(rows, expected);
    // The list comes from the context's pool and belongs to the caller, who has to free it.
    drv_list_free(ctx_->pool, list);
}

TEST_F(IbmTypesTest, TypeListLeavesNothingBehindWhenMemoryRunsOut) {
    // The command goes through ask, so a return code other than 0 fails the test in whichever run
    // it occurs.
    run_type_list_until_memory_suffices([this] { ask(CMD_LIST_DATA_TYPES, 0); });
}

// The answer here is the return code, 0 for a valid name and 1 for an invalid one, which is why
// the test does not use ask. Without a record the national characters are allowed, as for platform
// code 0.
TEST_F(IbmTypesTest, ValidateNameByTheConnectionsPlatform) {
    const struct {
        const char* name;
        uint16_t platform;  // 0: no connection record
        int32_t return_code;
    } cases[] = {
        {"#TMP", IBM_PLATFORM_DB2_2, 0},   {"#TMP", IBM_PLATFORM_DB2_MVS, 1}, {"#TMP", IBM_PLATFORM_OS2_DBM, 1},
        {"#TMP", IBM_PLATFORM_DB2_400, 1}, {"#TMP", IBM_PLATFORM_DB2_6000, 0}, {"#TMP", IBM_PLATFORM_SQLDS, 0},
        {"#TMP", 0, 0},                    {"A@B$", IBM_PLATFORM_DB2_2, 0},   {"A@B$", IBM_PLATFORM_DB2_MVS, 1},
        {"_EMP", IBM_PLATFORM_DB2_2, 1},   {"_EMP", IBM_PLATFORM_DB2_MVS, 1}, {"9EMP", 0, 1},
        {"EMP_9", IBM_PLATFORM_DB2_MVS, 0}, {"", IBM_PLATFORM_DB2_2, 1},     {"E\"X", IBM_PLATFORM_DB2_2, 1},
    };
    for (const auto& c : cases) {
        if (c.platform) connect_record(c.platform);
        else ctx_->connection = nullptr;
        ctx_->first_arg = u32_from_ptr(c.name);
        // 77 is neither answer, so a code left over from the previous case cannot pass for one.
        ctx_->return_code = 77;
        send(CMD_VALIDATE_NAME);
        EXPECT_EQ(+ctx_->return_code, c.return_code) << c.name << " on " << c.platform;
    }
    ctx_->first_arg = 0;
    send(CMD_VALIDATE_NAME);
    EXPECT_EQ(+ctx_->return_code, 1) << "no name";
}

TEST_F(IbmTypesTest, SystemTablesByPlatformAndTheRecordsOwners) {
    // Must come before the first connect_record. With a record, REPO is the catalog owner and
    // REPO.QSCATFMT counts; without one it does not, while QSCATOWN does.
    std::strcpy(catalog_owner_, "REPO");
    const struct {
        const char* owner;
        const char* table;
        uint16_t platform;  // 0: no connection record
        uint32_t system;
    } cases[] = {
        {"SYSIBM", "EMP", IBM_PLATFORM_DB2_2, 1},       {"SYSIBM", "EMP", IBM_PLATFORM_SQLDS, 0},
        {"SYSIBM", "SYSTABLES", IBM_PLATFORM_SQLDS, 1}, {"sysibm", "SYSTABLES", IBM_PLATFORM_DB2_2, 0},
        {"SYSTEM", "EMP", IBM_PLATFORM_SQLDS, 1},       {"SYSCAT", "EMP", 0, 1},
        {"REPO", "QSCATFMT", IBM_PLATFORM_DB2_2, 1},    {"QSCATOWN", "QSCATFMT", 0, 1},
        {"REPO", "QSCATFMT", 0, 0},                     {"USER1", "EMP", IBM_PLATFORM_DB2_2, 0},
    };
    for (const auto& c : cases) {
        if (c.platform) connect_record(c.platform);
        else ctx_->connection = nullptr;
        // The table goes in the first argument and the owner in the second, the reverse of how the
        // name is written.
        EXPECT_EQ(ask(CMD_IS_SYSTEM_TABLE, 0, u32_from_ptr(c.table), u32_from_ptr(c.owner)), c.system)
            << c.owner << "." << c.table << " on " << c.platform;
    }
    // SYSIBM would make any table of this default kind a system table, so the 0 comes from the
    // missing table name.
    EXPECT_EQ(ask(CMD_IS_SYSTEM_TABLE, 0, 0, u32_from_ptr("SYSIBM")), 0u) << "no table";
}

// Without a record names are delimited. With one, the IBM_DELIMIT bit decides and other bits do
// not matter; when it is clear the name is written as it came.
TEST_F(IbmTypesTest, DelimitNameByTheRecordsFlag) {
    const struct {
        const char* name;
        bool record;
        uint8_t flags;
        const char* written;
    } cases[] = {
        {"OWNER.EMP", false, 0, "\"OWNER\".\"EMP\""},
        {"OWNER.EMP", true, IBM_DELIMIT, "\"OWNER\".\"EMP\""},
        {"OWNER.EMP", true, IBM_DELIMIT | IBM_SHARED, "\"OWNER\".\"EMP\""},
        {"OWNER.EMP", true, 0, "OWNER.EMP"},
        {"Emp\"; DROP TABLE X --", true, IBM_DELIMIT, "\"Emp\"\"; DROP TABLE X --\""},
        {"a\".b", false, 0, "\"a\"\"\".\"b\""},
    };
    for (const auto& c : cases) {
        if (c.record) connect_record(IBM_PLATFORM_DB2_2, c.flags);
        else ctx_->connection = nullptr;
        char out[64];
        // Filled with x so that the comparison holds only if the command writes its own
        // terminator.
        std::memset(out, 'x', sizeof out);
        set(&ctx_->text, c.name);
        ctx_->first_arg = u32_from_ptr(out);
        send(CMD_DELIMIT_NAME);
        EXPECT_STREQ(out, c.written) << c.name;
    }
    set(&ctx_->text, nullptr);
    ctx_->first_arg = 0;
    send(CMD_DELIMIT_NAME);  // no buffer: nothing written
}

TEST_F(IbmTypesTest, DecimalTextInTheRecordsNumericFormat) {
    const struct {
        const char* format;  // NULL: no connection record
        const char* text;
        uint16_t size;
        const char* result;
    } cases[] = {
        {"%s,%s", "123.45", 64, "123,45"},  {"%s,%s", "123.45", 7, "123,45"}, {"%s,%s", "123.45", 6, "123.45"},
        {"%s,%s", "12345", 64, "12345"},    {"", "123.45", 64, "123.45"},     {nullptr, "123.45", 64, "123.45"},
        {"%s%n%s", "123.45", 64, "123.45"}, {"%s.%s%s", "1.5", 64, "1.5"},
    };
    for (const auto& c : cases) {
        if (c.format) connect_record(IBM_PLATFORM_DB2_MVS, IBM_DELIMIT, c.format);
        else ctx_->connection = nullptr;
        char text[64] = {};
        std::strcpy(text, c.text);
        ctx_->first_arg = u32_from_ptr(text);
        // The size is the low word alone. The high word is filled with ones to show it is ignored:
        // 64 travels as 0xFFFF0040.
        ctx_->fourth_arg = MAKELONG(c.size, 0xFFFF);
        send(CMD_FORMAT_DECIMAL_TEXT);
        EXPECT_STREQ(text, c.result) << c.text << " with " << (c.format ? c.format : "no record");
    }
}

// Follows options from the login text to the commands that use them. Either DelimitIdentifier='No'
// or MixedCase='false' turns delimiting off, and a numeric format containing %n has no effect on
// 12.5.
TEST_F(IbmTypesTest, DbParmOptionsOfTheLoginReachDelimitingAndDecimalTexts) {
    const struct {
        const char* dbparm;
        const char* delimited;  // of OWN."T"
        const char* decimal;    // of 12.5
    } cases[] = {
        {"", "\"OWN\".\"\"\"T\"\"\"", "12.5"},
        {"DelimitIdentifier='No'", "OWN.\"T\"", "12.5"},
        {"MixedCase='false',NumericFormat='%s,%s'", "OWN.\"T\"", "12,5"},
        {"NumericFormat='%s,%s%n'", "\"OWN\".\"\"\"T\"\"\"", "12.5"},
    };
    for (const auto& c : cases) {
        // Makes a real record in place of conn_, so the option parsing is part of what is tested;
        // the disconnect at the end of the round closes it before the next login.
        login(c.dbparm);
        char out[64] = {};
        set(&ctx_->text, "OWN.\"T\"");
        ctx_->first_arg = u32_from_ptr(out);
        send(CMD_DELIMIT_NAME);
        EXPECT_STREQ(out, c.delimited) << c.dbparm;
        char decimal[16] = "12.5";
        ctx_->first_arg = u32_from_ptr(decimal);
        ctx_->fourth_arg = sizeof decimal;
        send(CMD_FORMAT_DECIMAL_TEXT);
        EXPECT_STREQ(decimal, c.decimal) << c.dbparm;
        set(&ctx_->text, nullptr);
        send(CMD_DISCONNECT);
    }
}

// The time drops its 123456 microseconds, while the timestamp pads 250 to 000250.
TEST_F(IbmTypesTest, LiteralCommandsWriteTheServersForms) {
    const HostDateTime time_part = time_only(8, 30, 5, 123456);
    const HostDateTime stamp = host_date_time(2026, 12, 27, 10, 35, 0, 250);
    EXPECT_STREQ(ptr_from_u32<const char>(ask(CMD_FORMAT_DATETIME, 0, u32_from_ptr(&time_part))), "'08.30.05'");
    EXPECT_STREQ(ptr_from_u32<const char>(ask(CMD_FORMAT_DATETIME, 0, u32_from_ptr(&stamp))),
                 "'2026-12-27-10.35.00.000250'");
    EXPECT_EQ(ask(CMD_FORMAT_DATETIME, 0, 0), 0u) << "no value";

    const std::pair<const char*, const char*> integers[] = {
        {"1234567890", "1234567890.0"}, {"123456789", "123456789"}, {"1234567890A", "1234567890A"}};
    for (const auto& [literal, fixed] : integers) {
        char text[32] = {};
        std::strcpy(text, literal);
        // The literal is rewritten in the caller's buffer, so the text is checked and not the
        // result.
        ask(CMD_FORMAT_DECIMAL_LITERAL, 0, u32_from_ptr(text));
        EXPECT_STREQ(text, fixed);
    }
}

// A painter dialog with the type combo box 6601.
using IbmTypeComboTest = TypeComboTest<IbmTypesTest>;

TEST_F(IbmTypeComboTest, EveryPainterComboGetsTheTenLowerCaseNames) {
    // The accepted controls run from 6601 to 6646 in steps of 5, with 6111 apart from them.
    for (uint16_t control : {6601, 6606, 6611, 6616, 6621, 6626, 6631, 6636, 6641, 6646, 6111}) {
        HWND combo = control == 6601 ? combo_ : add_combo(control, CBS_DROPDOWNLIST);
        fill(control);
        EXPECT_EQ(win16::control_items(combo), kComboNames) << control;
    }
    // 6651 would be the next step but is not a type combo: filling and selecting leave it empty,
    // and reading it gives 0.
    HWND other = add_combo(6651, CBS_DROPDOWNLIST);
    fill(6651);
    select(3, 6651);
    EXPECT_EQ(read(6651), 0u);
    EXPECT_TRUE(win16::control_items(other).empty());
}

TEST_F(IbmTypeComboTest, SelectThenReadGivesEveryTypeBack) {
    fill();
    for (uint16_t type_id = 1; type_id <= 10; ++type_id) {
        // Clearing the selection first makes a select that does nothing show up, even when the
        // wanted entry was already chosen.
        SendMessage(combo_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        select(type_id);
        EXPECT_EQ(win16::control_selection(combo_), type_id - 1) << type_id;
        EXPECT_EQ(read(), type_id);
    }
    for (uint16_t type_id : {0, 11}) {
        // An id without a type must leave the current choice alone and not clear it, so entry 4 is
        // chosen beforehand.
        SendMessage(combo_, CB_SETCURSEL, 4, 0);
        select(type_id);
        EXPECT_EQ(win16::control_selection(combo_), 4) << type_id;
    }
}

// The items are put in by the test because fill writes lower-case names. Case is ignored, but a
// trailing blank or a mere beginning such as int gives 0.
TEST_F(IbmTypeComboTest, ReadIgnoresCaseButWantsTheWholeName) {
    for (const char* text : {"INTEGER", "Long Varchar", "time ", "timestamp", "int"}) add_item(combo_, text);
    const std::pair<int, uint32_t> cases[] = {{0, 5}, {1, 6}, {2, 0}, {3, 9}, {4, 0}};
    for (const auto& [index, type_id] : cases) {
        SendMessage(combo_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        EXPECT_EQ(read(), type_id) << index;
    }
    SendMessage(combo_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(read(), 0u) << "nothing selected";
}
}  // namespace
