/*
 * Sends the Oracle driver single commands through its entry point and checks what comes back in
 * the shared DriverContext. A test sets the context's arguments, calls send, and reads
 * return_code, result, message and sql_code from the same record. The earlier tests cover the
 * steps around a command: clearing the old status, refusing commands while an asynchronous request
 * is open, and mapping the return code to an SQL code. The later ones cover answers that need no
 * server: constants, tables, records copied into a host buffer, and a pool copy the host must
 * free.
 */
#include <cstring>
#include <string>
#include <vector>

#include "db/common/commands.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

const char kRowsPending[] = "Only cancel command is allowed when the rows are pending.";
const char kResponsePending[] = "Only cancel command is allowed when the response from the server is pending.";

// The stale values can be told apart afterwards: 4242 is none of the SQL codes 0, 100 and -1 that
// the mapping yields here, so finding it again means the mapping was skipped.
void fill_status(DriverContext* ctx, int32_t return_code) {
    ctx->return_code = return_code;
    ctx->result = 0x1234;
    std::strcpy(ctx->message, "old text");
    ctx->sql_code = 4242;
}

TEST_F(OraTest, NullContextIsIgnored) { EXPECT_EQ(QS_ORACLE_ROUT(nullptr), 0); }

TEST_F(OraTest, StatusIsClearedExceptForBookkeepingCodes) {
    struct Case {
        uint16_t command;
        bool keeps_status;
    };
    const Case cases[] = {{0, false}, {CMD_FLAG_79, false}, {CMD_CHECK_ERROR_NUMBER, false}, {300, false},
                          {CMD_NOTIFY_SQL, true}, {CMD_FREE_BINDS, true}, {CMD_FREE_CURSOR, true}};
    for (const Case& c : cases) {
        fill_status(ctx_, STATUS_NO_MORE_ROWS);
        ctx_->word_arg = 1;  // 247 with word_arg non-zero does nothing
        send(c.command);
        // Both branches start from return code 1. A kept 1 is mapped to SQL code 100 and a cleared
        // 0 to 0, so the mapping runs either way and only the clearing differs.
        if (c.keeps_status) {
            EXPECT_EQ(+ctx_->return_code, 1) << c.command;
            EXPECT_EQ(+ctx_->result, 0x1234u) << c.command;
            EXPECT_STREQ(ctx_->message, "old text") << c.command;
            EXPECT_EQ(+ctx_->sql_code, 100) << c.command << ": the SQL code is mapped on the kept status";
        } else {
            EXPECT_EQ(+ctx_->return_code, 0) << c.command;
            EXPECT_EQ(+ctx_->result, 0u) << c.command;
            EXPECT_STREQ(ctx_->message, "") << c.command;
            EXPECT_EQ(+ctx_->sql_code, 0) << c.command;
        }
    }
}

TEST_F(OraTest, SqlCodeFollowsTheReturnCode) {
    struct Case {
        int32_t return_code;
        // Differs from return_code only for -99999, which the host reads as 1. Its SQL code is -1
        // and not the 100 that a plain 1 gives, so the code has to be derived before the value is
        // rewritten.
        int32_t host_return_code;
        int32_t sql_code;
    };
    // Command 246 keeps the return code, so it carries each one through step 5.
    const Case cases[] = {{0, 0, 0},       {1, 1, 100},   {3, 3, 100},       {2, 2, -1},
                          {999, 999, -1},  {1403, 1403, -1}, {-99999, 1, -1}};
    for (const Case& c : cases) {
        fill_status(ctx_, c.return_code);
        send(CMD_FREE_BINDS);
        EXPECT_EQ(+ctx_->return_code, c.host_return_code) << c.return_code;
        EXPECT_EQ(+ctx_->sql_code, c.sql_code) << c.return_code;
    }
}

TEST_F(OraTest, ViewTextAndWriteBlobKeepTheirOwnSqlCode) {
    // Without a connection both handlers answer 999 and set -1 themselves;
    // ora_blob_test shows 121 keeping a code the entry would have mapped.
    for (uint16_t command : {CMD_WRITE_BLOB, CMD_GET_VIEW_TEXT}) {
        // If the preloaded 1 survived, the SQL code would read 100; 999 with -1 shows that the
        // handler answered.
        fill_status(ctx_, 1);
        send(command);
        EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
        EXPECT_EQ(+ctx_->sql_code, -1);
    }
}

TEST_F(OraTest, AsynchronousGuard) {
    struct Case {
        uint16_t state;
        uint16_t command;
        const char* refusal;  // nullptr: admitted
    };
    // Pending rows still admit both fetch commands, while a pending response refuses them too.
    // Cancel and free-cursor pass in both states.
    const Case cases[] = {
        {ASYNC_ROWS_PENDING, CMD_CANCEL, nullptr},
        {ASYNC_ROWS_PENDING, CMD_FETCH_NEXT, nullptr},
        {ASYNC_ROWS_PENDING, CMD_FETCH, nullptr},
        {ASYNC_ROWS_PENDING, CMD_FREE_CURSOR, nullptr},
        {ASYNC_ROWS_PENDING, CMD_COMMIT, kRowsPending},
        {ASYNC_ROWS_PENDING, CMD_MAX_NAME_LENGTH, kRowsPending},
        {ASYNC_ROWS_PENDING, 0, kRowsPending},
        {ASYNC_RESPONSE_PENDING, CMD_CANCEL, nullptr},
        {ASYNC_RESPONSE_PENDING, CMD_FREE_CURSOR, nullptr},
        {ASYNC_RESPONSE_PENDING, CMD_FETCH, kResponsePending},
        {ASYNC_RESPONSE_PENDING, CMD_FETCH_NEXT, kResponsePending},
        {ASYNC_RESPONSE_PENDING, CMD_MAX_NAME_LENGTH, kResponsePending},
    };
    for (const Case& c : cases) {
        fill_status(ctx_, 0);
        ctx_->async_state = c.state;
        ctx_->word_arg = 1;
        send(c.command);
        const std::string what = std::to_string(c.state) + "/" + std::to_string(c.command);
        // A refusal falls between clearing and mapping: result has gone from 0x1234 to 0, yet 4242
        // survives although 999 would map to -1.
        if (c.refusal) {
            EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE) << what;
            EXPECT_STREQ(ctx_->message, c.refusal) << what;
            EXPECT_EQ(+ctx_->sql_code, 4242) << what << ": a refusal leaves the SQL code";
            EXPECT_EQ(+ctx_->result, 0u) << what << ": the command did not run";
        } else {
            // Admitted: the command ran (here without a connection) and the SQL code was mapped.
            EXPECT_STRNE(ctx_->message, kRowsPending) << what;
            EXPECT_STRNE(ctx_->message, kResponsePending) << what;
            // The expected code is computed from whatever return code the command left, so the
            // table need not list one per command.
            EXPECT_EQ(+ctx_->sql_code, SQL_CODE(ctx_->return_code)) << what;
        }
        EXPECT_EQ(+ctx_->async_state, c.state) << what;
    }
}

// In this state even a cancel is dropped without running, and no SQL code is mapped.
TEST_F(OraTest, CancellingStateAnswersNothing) {
    for (uint16_t command : {CMD_CANCEL, CMD_MAX_NAME_LENGTH, CMD_FREE_BINDS, CMD_GET_LIMITS}) {
        uint16_t limits[12] = {};
        fill_status(ctx_, 0);
        ctx_->async_state = ASYNC_CANCELLING;
        ctx_->first_arg = u32_from_ptr(limits);
        send(command);
        // The old status is cleared before the command is dropped, so result is 0 except for
        // CMD_FREE_BINDS, which keeps its status.
        EXPECT_EQ(+ctx_->result, command == CMD_FREE_BINDS ? 0x1234u : 0u) << command;
        EXPECT_EQ(+ctx_->sql_code, 4242) << command;
        // CMD_GET_LIMITS would have stored 1 in this word.
        EXPECT_EQ(limits[0], 0) << command;
        EXPECT_EQ(+ctx_->async_state, ASYNC_CANCELLING);
    }
}

TEST_F(OraTest, ConstantAnswers) {
    struct Case {
        uint16_t command;
        // Signed because command 108 answers -84, which the unsigned result field holds as
        // 4294967212; the check casts it back.
        int32_t result;
    };
    std::vector<Case> cases = {{108, -84}, {119, 30}, {122, 30}, {123, 30}, {124, 9},
                               {125, 127}, {126, 16}, {169, 4000}};
    for (uint16_t c : {77, 78, 85, 95, 104, 105, 109, 112, 127, 130, 131, 133, 136, 137, 173, 175, 177, 192,
                       193, 195, 196, 197, 198, 203, 204, 212, 274, 280, 281, 282, 292})
        cases.push_back({c, 1});
    // For these, 0 must replace the stale 0x1234, so a result left uncleared would fail.
    for (uint16_t c : {79, 80, 81, 82, 83, 86, 87, 100, 103, 118, 128, 129, 132, 156, 174, 293, 142, 144, 149,
                       0, 294, 296, 297})
        cases.push_back({c, 0});
    for (const Case& c : cases) {
        fill_status(ctx_, 0);
        send(c.command);
        EXPECT_EQ(static_cast<int32_t>(ctx_->result), c.result) << c.command;
        EXPECT_EQ(+ctx_->return_code, 0) << c.command;
        EXPECT_EQ(+ctx_->sql_code, 0) << c.command;
    }
}

TEST_F(OraTest, CapabilityCheckAndNextResultSet) {
    fill_status(ctx_, 0);
    send(CMD_FLAG_52);
    EXPECT_EQ(+ctx_->return_code, 0);
    send(CMD_NEXT_RESULT_SET);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->sql_code, 0);
}

// The text travels as an error: status 999, hence SQL code -1, with the line breaks as part of the
// message.
TEST_F(OraTest, ExplainAnswersTheTuningGuideText) {
    send(CMD_EXPLAIN);
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_EQ(+ctx_->sql_code, -1);
    EXPECT_STREQ(ctx_->message,
                 "Please refer to the Advanced Performance\n Tuning Guide for a description of EXPLAIN PLAN\n "
                 "And follow the specified steps.");
}

// The result is the address of an array of text pointers that ends with a pointer to an empty
// text, not with a null pointer. It must not be 0, because the first entry is read at once.
std::vector<std::string> table_texts(uint32_t result) {
    std::vector<std::string> texts;
    for (const char* const* p = ptr_from_u32<const char* const>(result); **p; ++p) texts.emplace_back(*p);
    return texts;
}

TEST_F(OraTest, FunctionAndKeywordTables) {
    send(CMD_GET_AGGREGATE_FUNCTIONS);
    EXPECT_EQ(table_texts(ctx_->result),
              (std::vector<std::string>{"avg( )", "max( )", "min( )", "sum( )", "count(*)", "count( )",
                                        "variance( )", "stddev( )"}));
    send(CMD_GET_KEYWORDS);
    EXPECT_EQ(table_texts(ctx_->result), (std::vector<std::string>{"connect", "minus", "intersect"}));

    send(CMD_GET_SCALAR_FUNCTIONS);
    std::vector<std::string> functions = table_texts(ctx_->result);
    // Stops the test on a wrong size, since the fixed indexes below would otherwise read outside
    // the vector. They also catch a shifted entry.
    ASSERT_EQ(functions.size(), 67u);
    EXPECT_EQ(functions.front(), "chr( )");
    EXPECT_EQ(functions[20], "substrb( )");
    EXPECT_EQ(functions[42], "rawtohex()");
    EXPECT_EQ(functions[57], "sysdate");
    EXPECT_EQ(functions[58], "decode()");
    EXPECT_EQ(functions.back(), "least_lb( )");
}

TEST_F(OraTest, FormatBindName) {
    struct Case {
        uint16_t word_arg;
        const char* text;
    };
    // The unsigned argument is printed as a signed 16-bit number: 0x8000 is 32768, which becomes
    // 32768 - 65536 = -32768. That longest text takes 8 bytes with its terminator.
    const Case cases[] = {{0, ":0"}, {7, ":7"}, {0xFFFF, ":-1"}, {0x7FFF, ":32767"}, {0x8000, ":-32768"}};
    for (const Case& c : cases) {
        char buffer[16] = {};
        ctx_->first_arg = u32_from_ptr(buffer);
        ctx_->word_arg = c.word_arg;
        send(CMD_FORMAT_BIND_NAME);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(+ctx_->result, u32_from_ptr(buffer));
    }
    // The result still holds the address of the last loop buffer, so 0 shows that it was cleared.
    ctx_->first_arg = 0;
    send(CMD_FORMAT_BIND_NAME);  // no buffer: nothing written
    EXPECT_EQ(+ctx_->result, 0u);
}

TEST_F(OraTest, DeleteRulesRecordIsCopiedToTheHost) {
    unsigned char record[12];
    // The filler makes a field that the command forgets visible, above all the one expected to be
    // 0. DeleteRulesRecord must fit in these 12 bytes, as the copy below reads its whole size from
    // them.
    std::memset(record, 0xEE, sizeof record);
    ctx_->first_arg = u32_from_ptr(record);
    send(CMD_GET_DELETE_RULES);
    DeleteRulesRecord copy;
    std::memcpy(&copy, record, sizeof copy);
    EXPECT_EQ(copy.choice_count, 2);
    EXPECT_STREQ(copy.title, "On Delete of Primary Table Row");
    EXPECT_EQ(copy.zero, 0);
    const char* first = copy.first_choice;
    // The choices lie back to back, each with its terminator: the first has 43 characters, so the
    // second starts at offset 44.
    const char* second = first + std::strlen(first) + 1;
    EXPECT_STREQ(first, "Disallow if Dependent Rows Exist (RESTRICT)");
    EXPECT_STREQ(second, "Delete any Dependent Rows (CASCADE)");
    EXPECT_STREQ(second + std::strlen(second) + 1, "") << "the choices end with an empty text";
}

TEST_F(OraTest, LimitsRecordLeavesWordSevenAlone) {
    uint16_t words[12];
    for (uint16_t& w : words) w = 0xABCD;
    ctx_->first_arg = u32_from_ptr(words);
    send(CMD_GET_LIMITS);
    const uint16_t expected[12] = {1, 1, 1, 1, 1, 1, 1, 0xABCD, 0x7FFF, 0x7F00, 2, 2};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(words[i], expected[i]) << "word " << i;
    // Words 8 and 9 form one 32-bit number with the low half first: 0x7FFF and 0x7F00 give
    // 0x7F007FFF.
    uint32_t words_8_and_9;
    std::memcpy(&words_8_and_9, &words[8], 4);
    EXPECT_EQ(words_8_and_9, 0x7F007FFFu);
    EXPECT_EQ(+ctx_->result, 1u);
}

TEST_F(OraTest, PublicNameIsAPoolCopy) {
    // One more live block afterwards shows that the name was allocated in the context's own pool
    // and that nothing else was left behind.
    const int before = qshost::pool_stats(ctx_->pool).live_blocks;
    send(CMD_GET_PUBLIC_NAME);
    ASSERT_NE(+ctx_->result, 0u);
    EXPECT_STREQ(ptr_from_u32<char>(ctx_->result), "PUBLIC");
    EXPECT_EQ(qshost::pool_stats(ctx_->pool).live_blocks, before + 1);
    host_mem_free(ctx_->pool, ptr_from_u32<char>(ctx_->result));  // the host's copy now
}

TEST_F(OraTest, ViewTextPermission) {
    struct Case {
        const char* owner;
        const char* user_id;
        bool dba;
        bool allowed;
    };
    // Access is refused only when the owner is SYS, in either case of letters, and the user is
    // neither SYS nor a DBA.
    const Case cases[] = {
        {"SCOTT", "scott", false, true},  // own view
        {"HR", "scott", false, true},     // not SYS
        {nullptr, "scott", false, true},  // no owner given
        {"sys", "scott", false, false},
        {"SYS", "scott", false, false},
        {"SYS", "Sys", false, true},      // SYS itself
        {"SYS", "scott", true, true},     // DBA role
    };
    OraConnection conn{};
    for (const Case& c : cases) {
        conn.is_dba = c.dba;
        // Without the DBA role the command has to decide with no connection at all.
        ctx_->connection = c.dba ? &conn : nullptr;
        qshost::set_text(ctx_, &ctx_->owner, c.owner);
        qshost::set_text(ctx_, &ctx_->user_id, c.user_id);
        send(CMD_CAN_READ_VIEW_TEXT);
        const std::string what = std::string(c.owner ? c.owner : "(null)") + "/" + c.user_id;
        EXPECT_EQ(+ctx_->result, c.allowed ? 1u : 0u) << what;
        EXPECT_EQ(+ctx_->return_code, 0) << what;
        // A refusal is not an error here: return_code stays 0, and result and message carry the
        // answer.
        EXPECT_STREQ(ctx_->message, c.allowed ? "" : "You do not have the authority to see the text for this view.")
            << what;
    }
    // The connection record is local to this test, so the fixture's context must not keep its
    // address.
    ctx_->connection = nullptr;
}

}  // namespace
