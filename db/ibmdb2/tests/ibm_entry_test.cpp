// The dispatch entry without a database: the status and SQLCODE it keeps or
// clears, the asynchronous guard, the SQL code, and the answers it gives
// itself (constant, by the connection's platform and settings, the lists
// and the delete rules).
#include <cstring>
#include <string>
#include <vector>

#include "db/ibmdb2/tests/ibm_test.h"

namespace {

using ibm_test::IbmTest;

using IbmEntryTest = IbmTest;

TEST_F(IbmEntryTest, StatusAndSqlcodeAreKeptOnlyByTheThreeBookkeepingCommands) {
    struct Case {
        uint16_t command;
        bool keeps;
        int32_t return_code;
        int32_t sql_code;
    };
    // A kept return code of 77 gives an SQL code of -1, a cleared one gives 0, and the end of the
    // result sets gives 100. The rows also take the number right after a keeping command and a
    // number that belongs to no command, which both clear.
    const Case cases[] = {
        {CMD_NOTIFY_SQL, true, 77, -1},
        {CMD_FREE_BINDS, true, 77, -1},
        {CMD_FREE_CURSOR, true, 77, -1},
        {CMD_NOTIFY_SQL + 1, false, 0, 0},
        {CMD_LIST_INDEX_KEYS, false, 0, 0},
        {CMD_NEXT_RESULT_SET, false, STATUS_NO_MORE_RESULTS, 100},
        {999, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Every value is planted before the call, so a field that comes back unchanged was kept
        // and one that is zero was cleared by the entry.
        ctx_->return_code = 77;
        ctx_->result = 5;
        std::strcpy(ctx_->message, "earlier");
        ibm_sqlca().sqlcode = -204;
        send(c.command);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_EQ(+ctx_->sql_code, c.sql_code);
        // The result and the message share the fate of the SQLCODE: the bookkeeping commands leave
        // 5 and "earlier" in place, the others clear both.
        EXPECT_EQ(+ctx_->result, c.keeps ? 5u : 0u);
        EXPECT_STREQ(ctx_->message, c.keeps ? "earlier" : "");
        EXPECT_EQ(ibm_sqlca().sqlcode, c.keeps ? -204 : 0);
    }
}

TEST_F(IbmEntryTest, TheAsynchronousGuardLetsOnlyCancelAndTheFetchesThrough) {
    struct Case {
        uint16_t state;
        uint16_t command;
        bool runs;
        const char* message;
        // The default lets the rows leave the answer out, which then is 0. The two fetches that
        // run name theirs.
        int32_t answer = 0;  // of a command that runs: a fetch with nothing described finds no rows
    };
    const char* rows = "Only cancel command is allowed when the rows are pending.";
    const char* response = "Only cancel command is allowed when the response from the server is pending.";
    // Pending rows let cancel and both fetches through, a pending response lets cancel through but
    // refuses the fetch. While a cancel is under way even another cancel is turned away, without a
    // message.
    const Case cases[] = {
        {ASYNC_ROWS_PENDING, CMD_CANCEL, true, ""},
        {ASYNC_ROWS_PENDING, CMD_FETCH, true, "", STATUS_NO_MORE_ROWS},
        {ASYNC_ROWS_PENDING, CMD_FETCH_NEXT, true, "", STATUS_NO_MORE_ROWS},
        {ASYNC_ROWS_PENDING, CMD_MAX_NAME_LENGTH, false, rows},
        {ASYNC_RESPONSE_PENDING, CMD_CANCEL, true, ""},
        {ASYNC_RESPONSE_PENDING, CMD_FETCH, false, response},
        {ASYNC_CANCELLING, CMD_CANCEL, false, ""},
        {ASYNC_CANCELLING, CMD_MAX_NAME_LENGTH, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.command));
        ctx_->async_state = c.state;
        ctx_->sql_code = 55;
        ibm_sqlca().sqlcode = -204;
        send(c.command);
        EXPECT_STREQ(ctx_->message, c.message);
        // A command that runs gives its own answer. A refused one gives 999 when it has a message
        // and 0 when it is turned away silently, as during a cancel.
        EXPECT_EQ(+ctx_->return_code, c.runs ? c.answer : c.message[0] == '\0' ? 0 : 999);
        // A refused command leaves the SQL code alone; the SQLCODE is cleared even so.
        EXPECT_EQ(+ctx_->sql_code, c.runs ? (c.answer ? 100 : 0) : 55);
        // The SQLCODE is cleared before the guard decides, so this holds for commands that ran and
        // for those that did not.
        EXPECT_EQ(ibm_sqlca().sqlcode, 0);
    }
    // The last case leaves the context cancelling, a state that turns commands away. It is set
    // back so that whatever is sent to the context later gets through.
    ctx_->async_state = ASYNC_IDLE;
}

TEST_F(IbmEntryTest, ANullContextIsAnsweredWithNothingDone) {
    // The planted SQLCODE has to survive, which shows that the entry returns before it clears
    // anything.
    ibm_sqlca().sqlcode = -204;
    EXPECT_EQ(QS_IBM_ROUT(nullptr), 0);
    EXPECT_EQ(ibm_sqlca().sqlcode, -204);
}

TEST_F(IbmEntryTest, ConstantAnswers) {
    std::vector<std::pair<uint16_t, uint32_t>> cases;
    for (uint16_t yes : {77, 78, 85, 87, 95, 103, 105, 109, 112, 115, 118, 132, 133, 174, 175, 187, 192, 194, 196, 197,
                         198, 203, 221})
        cases.emplace_back(yes, 1);
    for (uint16_t no : {79, 80, 82, 83, 86, 100, 104, 108, 127, 128, 129, 130, 131, 135, 136, 137, 146, 156, 158, 159,
                        163, 173, 181, 212, 213, 214})
        cases.emplace_back(no, 0);
    // These answers are sizes and counts where the two loops above have yes and no. A number
    // without an answer gives 0 and return code 0, so an unknown command is not reported as an
    // error.
    const std::pair<uint16_t, uint32_t> limits[] = {
        {CMD_FLAG_119, 30}, {CMD_MAX_NAME_LENGTH, 18}, {CMD_MAX_OWNER_LENGTH, 8}, {CMD_FLAG_211, 8},
        {CMD_DATA_TYPE_COUNT, 11}, {CMD_MAX_DECIMAL_PRECISION, 31}, {CMD_MAX_INDEX_COLUMNS, 16},
        // Codes that answer nothing, and codes of no table.
        {11, 0}, {171, 0}, {296, 0}, {999, 0},
    };
    cases.insert(cases.end(), std::begin(limits), std::end(limits));
    for (const auto& [command, answer] : cases) {
        SCOPED_TRACE(command);
        // The result starts at 99, so an expected 0 must have been written by the entry and is not
        // just left over.
        ctx_->result = 99;
        send(command);
        EXPECT_EQ(+ctx_->result, answer);
        EXPECT_EQ(+ctx_->return_code, 0);
    }
}

// The result points to an array of word pointers that ends with an empty word, so {"into", ""}
// gives one word. A null result gives an empty vector too, and a test that cares about the
// difference has to look at the result itself.
std::vector<std::string> words_of(uint32_t result) {
    std::vector<std::string> list;
    for (const char* const* w = ptr_from_u32<const char* const>(result); w && **w; ++w) list.push_back(*w);
    return list;
}

TEST_F(IbmEntryTest, ScalarFunctionsFollowThePlatformAndTheOtherListsAreFixed) {
    // The three lists grow from 15 to 19 to 22 names. The second adds decimal, float, integer and
    // vargraphic, and the third adds digits, hex and value to those. They are compared in order,
    // so a new function has to go in the same place here as in the driver.
    const std::vector<std::string> os2 = {"char()",      "date()",   "day()",    "days()", "hour()",
                                          "length()",    "microsecond()", "minute()", "month()", "second()",
                                          "substr()",    "time()",   "timestamp()", "translate()", "year()"};
    const std::vector<std::string> db2 = {"char()",   "date()",    "day()",         "days()",   "decimal()",
                                          "float()",  "hour()",    "integer()",     "length()", "microsecond()",
                                          "minute()", "month()",   "second()",      "substr()", "time()",
                                          "timestamp()", "translate()", "vargraphic()", "year()"};
    const std::vector<std::string> host = {"char()",   "date()",   "day()",   "days()",       "decimal()",
                                           "digits()", "float()",  "hex()",   "hour()",       "integer()",
                                           "length()", "microsecond()", "minute()", "month()", "second()",
                                           "substr()", "time()",   "timestamp()", "translate()", "value()",
                                           "vargraphic()", "year()"};
    send(CMD_GET_SCALAR_FUNCTIONS);
    EXPECT_EQ(words_of(ctx_->result), db2) << "without a record, as DB2/2";
    login();
    const std::pair<uint16_t, const std::vector<std::string>*> platforms[] = {
        {IBM_PLATFORM_OS2_DBM, &os2}, {IBM_PLATFORM_DB2_2, &db2},  {IBM_PLATFORM_DB2_6000, &db2},
        {IBM_PLATFORM_DB2_400, &host}, {IBM_PLATFORM_DB2_MVS, &host}, {IBM_PLATFORM_SQLDS, &host},
    };
    for (const auto& [platform, list] : platforms) {
        SCOPED_TRACE(platform);
        // The platform is written straight into the record, so the choice of the list is tested
        // without a server of that kind.
        conn().platform = platform;
        send(CMD_GET_SCALAR_FUNCTIONS);
        EXPECT_EQ(words_of(ctx_->result), *list);
    }
    send(CMD_GET_AGGREGATE_FUNCTIONS);
    // The blanks after the two count entries belong to the words and are compared with them.
    EXPECT_EQ(words_of(ctx_->result),
              (std::vector<std::string>{"avg()", "max()", "min()", "sum()", "count(*) ", "count(DISTINCT ) "}));
    send(CMD_GET_KEYWORDS);
    EXPECT_EQ(words_of(ctx_->result), std::vector<std::string>{"into"});
    send(CMD_GET_KEYWORDS_2);
    // words_of would return an empty vector for a null result as well, so the pointer is checked
    // before the words.
    ASSERT_NE(+ctx_->result, 0u) << "an empty list, not no list";
    EXPECT_TRUE(words_of(ctx_->result).empty());
    send(CMD_GET_KEYWORDS_3);
    EXPECT_EQ(words_of(ctx_->result), std::vector<std::string>{"outer"});
}

TEST_F(IbmEntryTest, AnswersFromTheRecordsPlatformAndSettings) {
    struct Case {
        const char* what;
        uint16_t platform;
        uint8_t flags;
        const char* numeric_format;
        uint8_t format_args_as_exp;
        uint32_t flag_81, flag_195, mixed_case, flag_250, static_bind, args_as_exp;
    };
    // Flag 81 is yes for DB2/MVS and SQL/DS, flag 195 is no for DB2/MVS alone. Mixed case follows
    // the delimit flag, static bind its own flag, and flag 250 is yes once a numeric format is
    // set. The last answer is yes only for a setting of exactly 1: the 2 in the DB2/400 row gives
    // 0.
    const Case cases[] = {
        {"DB2/MVS, delimited", IBM_PLATFORM_DB2_MVS, IBM_DELIMIT, "", 1, 1, 0, 1, 0, 0, 1},
        {"SQL/DS, a numeric format", IBM_PLATFORM_SQLDS, 0, "%s,%s", 0, 1, 1, 0, 1, 0, 0},
        {"DB2/400, static bind", IBM_PLATFORM_DB2_400, IBM_STATIC_BIND, "", 2, 0, 1, 0, 0, 1, 0},
        {"OS/2 DBM", IBM_PLATFORM_OS2_DBM, IBM_DELIMIT | IBM_STATIC_BIND, "", 1, 0, 1, 1, 0, 1, 1},
    };
    // The answers are collected in the order of this list, which has to match the order of the
    // expected values in both comparisons below.
    auto answers = [this] {
        std::vector<uint32_t> out;
        for (uint16_t command : {CMD_FLAG_81, CMD_FLAG_195, CMD_MIXED_CASE, CMD_FLAG_250, CMD_STATIC_BIND,
                                 CMD_FORMAT_ARGS_AS_EXP}) {
            send(command);
            out.push_back(+ctx_->result);
        }
        return out;
    };
    // This runs before login(), so there is no record to read and the entry falls back on fixed
    // answers. Mixed case is yes here, although no delimit flag is set anywhere.
    EXPECT_EQ(answers(), (std::vector<uint32_t>{0, 1, 1, 0, 0, 0})) << "without a record";
    login();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        conn().platform = c.platform;
        conn().flags = c.flags;
        std::strcpy(conn().numeric_format, c.numeric_format);
        conn().format_args_as_exp = c.format_args_as_exp;
        EXPECT_EQ(answers(), (std::vector<uint32_t>{c.flag_81, c.flag_195, c.mixed_case, c.flag_250, c.static_bind,
                                                     c.args_as_exp}));
    }
}

TEST_F(IbmEntryTest, CatalogOwnerAndDeleteRules) {
    // The 7 is planted so that the 0 without a record is seen to be written.
    ctx_->result = 7;
    send(CMD_GET_CATALOG_OWNER);
    EXPECT_EQ(+ctx_->result, 0u) << "without a record";
    login();
    send(CMD_GET_CATALOG_OWNER);
    EXPECT_STREQ(ptr_from_u32<const char>(ctx_->result), "QSCATOWN");

    DeleteRulesRecord rules{};
    // The caller provides the record and passes its address. The driver fills it in place and does
    // not hand out a block of its own.
    ctx_->first_arg = u32_from_ptr(&rules);
    send(CMD_GET_DELETE_RULES);
    EXPECT_EQ(rules.choice_count, 3);
    EXPECT_STREQ(rules.title, "On Delete of Primary Table Row");
    std::vector<std::string> choices;
    // The choices follow one another, each ended by a zero byte, and an empty one ends the list.
    // Each step goes over the text and its zero byte. The walk has to find as many choices as
    // choice_count says.
    for (const char* c = rules.first_choice; *c; c += std::strlen(c) + 1) choices.push_back(c);
    EXPECT_EQ(choices, (std::vector<std::string>{"Disallow if Dependent Rows Exist (RESTRICT)",
                                                 "Delete any Dependent Rows (CASCADE)",
                                                 "Set Dependent Columns to NULL (SET NULL)"}));
    EXPECT_EQ(rules.zero, 0);
}

TEST_F(IbmEntryTest, SystemTablesAnswerTheirArgumentAndFlag52AnswersYes) {
    // The number is no valid address. The command hands it back as it is and does not read through
    // it.
    ctx_->first_arg = 0x1234;
    send(CMD_LIST_SYSTEM_TABLES);
    EXPECT_EQ(+ctx_->result, 0x1234u);
    send(CMD_FLAG_52);
    // For this command the return code is what is checked, not the result.
    EXPECT_EQ(+ctx_->return_code, 0);
}

}  // namespace
