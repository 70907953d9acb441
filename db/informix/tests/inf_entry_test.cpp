// The dispatch entry without a database: the status it keeps or clears, the
// SQL code, the answers it gives itself (constant and from the server's
// properties), the record's birth with its names and options, and the
// commands that find no record.
#include <cstring>
#include <string>
#include <vector>

#include "db/informix/tests/inf_test.h"

namespace {

using inf_test::InfTest;

using InfEntryTest = InfTest;

// Stale values are planted in the context, one command is sent, and what is left is compared.
// Where the status is kept, the old return code 77 is an error as far as the SQL code goes, so it
// becomes -1. A cleared return code gives 0, and STATUS_NO_MORE_RESULTS gives 100, which is set
// after the old status has been wiped.
TEST_F(InfEntryTest, StatusIsKeptOnlyByTheFreeCommandsAndTheSqlCodeFollowsTheReturnCode) {
    struct Case {
        uint16_t command;
        // Stands for the return code, the result and the message together: they survive or are
        // cleared as one.
        bool keeps;
        int32_t return_code;
        int32_t sql_code;
    };
    const Case cases[] = {
        {CMD_FREE_BINDS, true, 77, -1},
        {CMD_FREE_CURSOR, true, 77, -1},
        {CMD_NOTIFY_SQL, false, 0, 0},
        {CMD_LIST_INDEX_KEYS, false, 0, 0},
        {CMD_NEXT_RESULT_SET, false, STATUS_NO_MORE_RESULTS, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Planted anew for each case, because the previous command may have cleared them. Without
        // nonzero values here, a cleared status and an untouched one would look alike.
        ctx_->return_code = 77;
        ctx_->result = 5;
        std::strcpy(ctx_->message, "earlier");
        send(c.command);
        // The unary plus hands the macro a value instead of a reference to the context's field.
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_EQ(+ctx_->sql_code, c.sql_code);
        EXPECT_EQ(+ctx_->result, c.keeps ? 5u : 0u);
        EXPECT_STREQ(ctx_->message, c.keeps ? "earlier" : "");
    }
}

// The driver never runs asynchronously: whatever the host leaves in the
// asynchronous state, every command runs.
TEST_F(InfEntryTest, EveryCommandRunsWhateverTheAsynchronousState) {
    // The state has to come back unchanged as well: the command neither waits for it nor resets
    // it. The answer 18 proves that the command itself ran.
    for (const uint16_t state : {ASYNC_RESPONSE_PENDING, ASYNC_CANCELLING, ASYNC_ROWS_PENDING}) {
        SCOPED_TRACE(state);
        ctx_->async_state = state;
        send(CMD_MAX_NAME_LENGTH);
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_EQ(+ctx_->result, 18u);
        EXPECT_EQ(+ctx_->async_state, state);
    }
    // The loop leaves the shared context at ASYNC_ROWS_PENDING, its last state, so it is put back
    // to idle.
    ctx_->async_state = ASYNC_IDLE;
}

// Without a context there is no field to put a status in, so the return value 0 is the whole
// answer. The pointer has to be tested before any field is read or cleared.
TEST_F(InfEntryTest, ANullContextIsAnsweredWithNothingDone) { EXPECT_EQ(QS_INF_ROUT(nullptr), 0); }

// No login comes first, so these answers must not depend on a connection record. Each one also has
// to leave the return code at 0.
TEST_F(InfEntryTest, ConstantAnswers) {
    const std::pair<uint16_t, uint32_t> cases[] = {
        {77, 1}, {78, 1}, {81, 1}, {85, 1}, {95, 1}, {103, 1}, {105, 1}, {109, 1}, {112, 1}, {115, 1},
        {118, 1}, {127, 1}, {128, 1}, {129, 1}, {130, 1}, {131, 1}, {133, 1}, {137, 1}, {158, 1}, {159, 1},
        {163, 1}, {173, 1}, {174, 1}, {175, 1}, {187, 1}, {194, 1}, {203, 1}, {272, 1},
        {79, 0}, {80, 0}, {82, 0}, {83, 0}, {86, 0}, {87, 0}, {100, 0}, {101, 0}, {104, 0}, {108, 0},
        {135, 0}, {156, 0},
        {119, 30}, {CMD_MAX_NAME_LENGTH, 18}, {CMD_MAX_OWNER_LENGTH, 8}, {CMD_DATA_TYPE_COUNT, 15},
        {CMD_MAX_DECIMAL_PRECISION, 16}, {280, 1}, {281, 1}, {282, 1},
    };
    for (const auto& [command, answer] : cases) {
        SCOPED_TRACE(command);
        // No row expects 99, so a result left over from before the call cannot pass, not even
        // where 0 is the answer.
        ctx_->result = 99;
        send(command);
        EXPECT_EQ(+ctx_->result, answer);
        EXPECT_EQ(+ctx_->return_code, 0);
    }
}

// Commands the entry answers from the host's own arguments.
TEST_F(InfEntryTest, AnswersFromTheArguments) {
    // The argument comes back as the result with all 32 bits. A value that uses both halves would
    // show a cut to 16 bits.
    ctx_->first_arg = 0x12345678;
    send(CMD_LIST_SYSTEM_TABLES);
    EXPECT_EQ(+ctx_->result, 0x12345678u);
    // Both words start as 0x5555, so the test can tell a written 0 from an untouched word. The
    // command writes a single 0 at the start and must leave the second word alone.
    uint16_t rules[2] = {0x5555, 0x5555};
    ctx_->first_arg = u32_from_ptr(rules);
    send(CMD_GET_DELETE_RULES);
    EXPECT_EQ(rules[0], 0) << "no choices";
    EXPECT_EQ(rules[1], 0x5555);
    send(CMD_GET_IDENTITY_VALUE);
    EXPECT_EQ(+ctx_->result, 1u);
}

TEST_F(InfEntryTest, WordListsEndWithAnEmptyText) {
    // The result holds the address of an array of text pointers. It is read at once, since the
    // next command replaces the result.
    auto words = [this](uint16_t command) {
        send(command);
        std::vector<std::string> list;
        // The end is a pointer to an empty text, not a null pointer: for a list of "into" and "",
        // the second entry's first character is zero and the loop stops after one word. A zero
        // result gives an empty list instead of a crash. A list without its final empty text would
        // be read past its end.
        for (const char* const* w = ptr_from_u32<const char* const>(ctx_->result); w && **w; ++w) list.push_back(*w);
        return list;
    };
    // Comparing whole vectors checks the order and the number of words, not just that each is
    // present.
    EXPECT_EQ(words(CMD_GET_AGGREGATE_FUNCTIONS),
              (std::vector<std::string>{"avg( )", "max( )", "min( )", "sum( )", "count(*)", "count( )"}));
    EXPECT_EQ(words(CMD_GET_SCALAR_FUNCTIONS),
              (std::vector<std::string>{"date()", "day()", "extend()", "mdy()", "month()", "weekday()", "year()",
                                        "length()", "hex()", "round()", "trunc()", "user", "dbservername", "current",
                                        "current datetime", "today"}));
    EXPECT_EQ(words(CMD_GET_KEYWORDS), std::vector<std::string>{"into"});
    EXPECT_EQ(words(CMD_GET_KEYWORDS_2), std::vector<std::string>{"as"});
    EXPECT_EQ(words(CMD_GET_KEYWORDS_3), std::vector<std::string>{"outer"});
}

// The answers that follow what CMD_OPEN_DATABASE learnt of the server.
TEST_F(InfEntryTest, AnswersFromTheServersProperties) {
    // The inputs are what the record knows of the server, the last three fields the answers
    // expected from it. Logging counts only together with online, so "SE 4, logging" expects 0
    // there. version_five is 1 for the major versions 7 and 5, and 0 for 4.
    struct Case {
        const char* what;
        uint16_t online;
        bool logs;
        uint16_t version_major;
        uint32_t max_index_columns, online_and_logging, version_five;
    };
    const Case cases[] = {
        {"OnLine 7, logging", 1, true, 7, 16, 1, 1},
        {"OnLine 5, no logging", 1, false, 5, 16, 0, 1},
        {"SE 4, logging", 0, true, 4, 8, 0, 0},
    };
    // One login serves all the cases. The loop writes the properties straight into the record, so
    // no database has to be opened for each server.
    login();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        conn().online = c.online;
        // The flags are assigned, not or-ed, so the logging bit of the first case does not leak
        // into the second.
        conn().flags = c.logs ? INF_LOGGING : 0;
        conn().version_major = c.version_major;
        send(CMD_MAX_INDEX_COLUMNS);
        EXPECT_EQ(+ctx_->result, c.max_index_columns);
        send(CMD_FLAG_132);
        EXPECT_EQ(+ctx_->result, c.online_and_logging);
        // These commands share one answer, which depends on the major version and not on online or
        // logging.
        for (const uint16_t command : {136, 195, 196, 197, 198, 212}) {
            send(command);
            EXPECT_EQ(+ctx_->result, c.version_five) << command;
        }
        uint16_t limits[12];
        // The filler makes an untouched word visible. It has to be written again for each case,
        // because the previous one may have filled the array.
        for (uint16_t& w : limits) w = 0x5555;
        ctx_->first_arg = u32_from_ptr(limits);
        send(CMD_GET_LIMITS);
        const std::vector<uint16_t> got(limits, limits + 12);
        // Even from version 5 on, one word is not written: index 7 keeps the host's 0x5555, while
        // index 3 becomes 1 and index 8 becomes 0x7FFF. For version 4 all twelve words stay as
        // they were and the result is 0, so a host must look at the result before it reads the
        // array.
        const std::vector<uint16_t> expected =
            c.version_five ? std::vector<uint16_t>{0, 0, 0, 1, 0, 0, 0, 0x5555, 0x7FFF, 0, 0, 0}
                           : std::vector<uint16_t>(12, 0x5555);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(+ctx_->result, c.version_five);
    }
}

// The same question is asked in three situations: no record gives 0, a plain login gives 2, and a
// login with DisableBind=1 gives 0 again.
TEST_F(InfEntryTest, BindingAndTheCatalogOwnerFollowTheRecord) {
    send(CMD_BIND_ENABLED);
    EXPECT_EQ(+ctx_->result, 0u);
    login();
    send(CMD_BIND_ENABLED_2);
    EXPECT_EQ(+ctx_->result, 2u);
    send(CMD_GET_CATALOG_OWNER);
    EXPECT_STREQ(ptr_from_u32<const char>(ctx_->result), "informix");
    // The name is written into the record's own SQL buffer, so the host has to take it before
    // another command uses that buffer.
    EXPECT_EQ(ptr_from_u32<char>(ctx_->result), conn().sql_buffer);
    send(CMD_SET_POSITIONED_MODE);
    EXPECT_TRUE(conn().flags & INF_POSITIONED);
    // The old record goes first, so that the second login builds a new one, with its own options
    // and without the positioned flag set above.
    send(CMD_DISCONNECT);
    login("DisableBind=1");
    send(CMD_BIND_ENABLED);
    EXPECT_EQ(+ctx_->result, 0u);
}

// Commands that read the connection record answer harmlessly without one.
TEST_F(InfEntryTest, CommandsWithoutARecordAnswerHarmlessly) {
    // Harmlessly means return code 0, result 0 and still no record. CMD_MAX_INDEX_COLUMNS
    // therefore answers 0 here, not the 8 it gives for a server that is not online.
    const uint16_t commands[] = {CMD_COMMIT,        CMD_ROLLBACK,       CMD_BEGIN_TRANSACTION, CMD_DISCONNECT,
                                 CMD_GET_CATALOG_OWNER, CMD_SET_POSITIONED_MODE, CMD_MAX_INDEX_COLUMNS, CMD_FLAG_132,
                                 136,               CMD_GET_LIMITS,     CMD_GET_CURRENT_USER,  CMD_APPLY_DBPARM,
                                 CMD_FREE_BINDS};
    uint16_t limits[12] = {};
    for (const uint16_t command : commands) {
        SCOPED_TRACE(command);
        // CMD_GET_LIMITS takes an address in this argument, so it gets a real array. The others
        // get 0, which also removes the address left by the case before.
        ctx_->first_arg = command == CMD_GET_LIMITS ? u32_from_ptr(limits) : 0;
        send(command);
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_EQ(+ctx_->result, 0u);
        EXPECT_EQ(+ctx_->connection, nullptr);
    }
    set(&ctx_->database, "stores");
    // Opening is the exception: it cannot do its work without a record, so it fails with a text of
    // its own instead of answering 0.
    send(CMD_OPEN_DATABASE);
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_STREQ(ctx_->message, "Not logged in: there is no connection to open the database on.");
}

// Six names per record, "qs" + tick count + counter in hexadecimal; the next
// record's counters go on from there.
TEST_F(InfEntryTest, LoginGeneratesSixNamesOfItsOwn) {
    // A fixed tick count makes the names predictable: 0x1A2B is written as "1a2b" in small
    // letters, and the counter digit follows directly.
    win16::set_tick_count(0x1A2B);
    login();
    EXPECT_STREQ(conn().positioned_cursor_name, "qs1a2b1");
    EXPECT_STREQ(conn().cursor_name, "qs1a2b2");
    EXPECT_STREQ(conn().positioned_scroll_cursor_name, "qs1a2b3");
    EXPECT_STREQ(conn().statement_name, "qs1a2b4");
    EXPECT_STREQ(conn().positioned_scroll_statement_name, "qs1a2b5");
    EXPECT_STREQ(conn().positioned_statement_name, "qs1a2b6");
    EXPECT_EQ(+ctx_->no_delimit, 1);
    EXPECT_EQ(conn().sql_buffer_size, INF_SQL_BUFFER_SIZE);
    // The second context logs in at the same tick count, so the counter alone keeps the two
    // records' names apart. Its six names take the counters 7 to 12, and 12 is written as "c".
    DriverContext* other = qshost::new_context(QS_INF_ROUT);
    login(nullptr, other);
    EXPECT_STREQ(conn(other).positioned_cursor_name, "qs1a2b7");
    EXPECT_STREQ(conn(other).positioned_statement_name, "qs1a2bc");
    // This context was made by the test, so the test ends its connection and then frees it, in
    // that order, since the record is reached through the context.
    send_to(other, CMD_DISCONNECT);
    qshost::free_context(other);
}

TEST_F(InfEntryTest, DbParmOptions) {
    // These are the longest values accepted for the service and the path. With one more character,
    // 19 or 129, the value is dropped whole and the field stays empty; it is not cut.
    const std::string service18(18, 's'), dbpath128(128, 'p');
    struct Case {
        std::string dbparm;
        uint16_t scroll, thread_safe;
        bool disable_bind;
        std::string service, protocol, dbpath;
    };
    // The names of the options are matched without regard to case, and an unknown one such as
    // Other=3 changes nothing. An option that is not given leaves 0 or an empty text.
    const std::vector<Case> cases = {
        {"Scroll=1,ThreadSafe=1", 1, 1, false, "", "", ""},
        {"scroll=2,THREADSAFE=1,disablebind=1,inet_service='turbo',Inet_Protocol='olsoctcp',inet_dbpath='/db'", 2, 1,
         true, "turbo", "olsoctcp", "/db"},
        {"DISABLEBIND=1", 0, 0, true, "", "", ""},
        {"disablebind=0", 0, 0, false, "", "", ""},
        {"INET_SERVICE='" + service18 + "',INET_PROTOCOL='olsoctcp',INET_DBPATH='" + dbpath128 + "'", 0, 0, false,
         service18, "olsoctcp", dbpath128},
        {"INET_SERVICE='" + service18 + "s',INET_PROTOCOL='" + service18 + "p',INET_DBPATH='" + dbpath128 + "p'", 0,
         0, false, "", "", ""},
        {"Other=3", 0, 0, false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dbparm);
        // Each case has a login and a disconnect of its own, so options set by one case cannot
        // show up in the next.
        login(c.dbparm.c_str());
        EXPECT_EQ(conn().scroll, c.scroll);
        EXPECT_EQ(conn().thread_safe, c.thread_safe);
        EXPECT_EQ((conn().flags & INF_DISABLE_BIND) != 0, c.disable_bind);
        // The conversion reads up to a zero byte, so the values of full length also check that the
        // field has room for its terminator.
        EXPECT_EQ(std::string(conn().login_image.service), c.service);
        EXPECT_EQ(std::string(conn().login_image.protocol), c.protocol);
        EXPECT_EQ(std::string(conn().login_image.dbpath), c.dbpath);
        send(CMD_DISCONNECT);
        EXPECT_EQ(+ctx_->connection, nullptr);
    }
}

// Without its statement buffer the record reads no option: a system-modal
// box without owner, and 999.
TEST_F(InfEntryTest, NoStatementBufferMeansNoOptionsAndABox) {
    // Makes the allocation of the statement buffer fail, while the record itself is still created.
    win16::fail_global_alloc(1);
    set(&ctx_->dbparm, "Scroll=1,INET_SERVICE='turbo'");
    send(CMD_LOGIN);
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_EQ(+ctx_->sql_code, -1);
    // Unlike a login that gets no record at all, this failed one leaves a record behind. The host
    // still has to disconnect, and the disconnect has to cope with the missing buffer.
    ASSERT_NE(+ctx_->connection, nullptr);
    EXPECT_EQ(conn().sql_buffer, nullptr);
    EXPECT_EQ(conn().scroll, 0);
    EXPECT_STREQ(conn().login_image.service, "");
    // An assertion that stops the test, because the next line takes the first box by index.
    ASSERT_EQ(win16::message_boxes().size(), 1u);
    const win16::MessageBoxRecord& box = win16::message_boxes()[0];
    EXPECT_EQ(box.owner, HWND(0));
    EXPECT_EQ(box.text, "Not Enough Memory To Load QS Interface To Informix");
    EXPECT_EQ(box.caption, "Load Error");
    EXPECT_TRUE(box.style & MB_SYSTEMMODAL);
    send(CMD_DISCONNECT);
    EXPECT_EQ(+ctx_->connection, nullptr);
}

// A record the pool refuses is a failed login, not a silent one.
TEST_F(InfEntryTest, ALoginWithoutItsRecordFails) {
    // Here the record itself cannot be had, so the connection stays null and there is nothing to
    // disconnect. The host sees the same 999 and the same text as for a missing buffer.
    qshost::fail_allocation(1);
    send(CMD_LOGIN);
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_EQ(+ctx_->connection, nullptr);
    ASSERT_EQ(win16::message_boxes().size(), 1u);
    EXPECT_EQ(win16::message_boxes()[0].text, "Not Enough Memory To Load QS Interface To Informix");
}

// CMD_APPLY_DBPARM reads the options again over a zeroed login image; a
// zero DisableBind leaves the flag as it was.
TEST_F(InfEntryTest, ApplyDbParmReadsTheOptionsAgain) {
    login("INET_SERVICE='turbo',Scroll=1,DisableBind=1");
    set(&ctx_->dbparm, "INET_PROTOCOL='olsoctcp',DisableBind=0");
    host_dbparm_parse(ctx_);
    // The parser leaves the parsed options in the result, and the entry clears the result when the
    // next command comes in. They have to move to the argument first.
    ctx_->first_arg = ctx_->result;
    send(CMD_APPLY_DBPARM);
    // The service of the login is gone because the new options do not name it. Scroll is not part
    // of the login image, so it keeps its 1 although the new options do not name it either.
    EXPECT_STREQ(conn().login_image.service, "");
    EXPECT_STREQ(conn().login_image.protocol, "olsoctcp");
    EXPECT_EQ(conn().scroll, 1);
    EXPECT_TRUE(conn().flags & INF_DISABLE_BIND);
    // The parsed options are released only after the command has read them.
    host_dbparm_free(ctx_);
}

}  // namespace
