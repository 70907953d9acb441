// Zero and NULL arguments, and a second connection on a connected context.
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "db/common/commands.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

using OraArgumentsTest = OraServerTest;

// A second login, interactive connect, share or bare record on a context
// that holds a live logon is refused before anything is allocated or sent;
// the first logon stays usable, for its own context and for one that
// borrowed it, and is logged off once.
TEST_F(OraArgumentsTest, ASecondConnectionOnALiveOneIsRefusedAndTheFirstStaysUsable) {
    ConnectRequest request{};  // mode 4 would show the dialog: refused before it
    request.mode = 4;
    DriverContext* borrower = qshost::new_context(QS_ORACLE_ROUT);
    struct Case {
        const char* what;
        uint16_t command;
        uint32_t first_arg;
    };
    const Case cases[] = {
        {"login", CMD_LOGIN, 0},
        {"connect with prompt", CMD_CONNECT, u32_from_ptr(&request)},
        {"share", CMD_SHARE_CONNECTION, u32_from_ptr(borrower)},
        {"bare record", CMD_ALLOC_CONNECTION, 0},
    };
    connect();
    borrower->first_arg = u32_from_ptr(ctx_);
    send_to(borrower, CMD_SHARE_CONNECTION);
    send_to(borrower, CMD_OPEN_DATABASE);
    ASSERT_EQ(+borrower->return_code, 0) << borrower->message;
    void* const first = ctx_->connection;
    const uint32_t cursor = ctx_->dbms_handle;
    const int blocks = live_blocks(ctx_);
    server_.add_login({"adams", "wood", kTestServer, std::nullopt});
    qshost::set_text(ctx_, &ctx_->log_id, "adams");  // another user: refused all the same
    qshost::set_text(ctx_, &ctx_->log_pass, "wood");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server_.clear_journal();
        ctx_->first_arg = c.first_arg;
        send(c.command);
        EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
        EXPECT_STREQ(ctx_->message, "Already connected to the database; disconnect first.");
        EXPECT_EQ(+ctx_->connection, first);
        EXPECT_EQ(+ctx_->dbms_handle, cursor);
        EXPECT_EQ(live_blocks(ctx_), blocks);
        EXPECT_EQ(win16::stats().global_blocks, 1);
        EXPECT_TRUE(win16::dialog_records().empty()) << "no login dialog is shown";
        EXPECT_TRUE(calls().empty()) << "nothing reaches the client";
        send(CMD_COMMIT);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        send_to(borrower, CMD_COMMIT);
        EXPECT_EQ(+borrower->return_code, 0) << "the borrowed logon is still logged on";
    }
    server_.clear_journal();
    send_to(borrower, CMD_DISCONNECT);
    send(CMD_DISCONNECT);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(calls(), (std::vector<std::string>{"oclose", "oclose", "ologof"}));
    EXPECT_EQ(leaked_blocks(ctx_), 0);
    EXPECT_EQ(leaked_blocks(borrower), 0);
    EXPECT_EQ(win16::stats().global_blocks, 0);
    qshost::free_context(borrower);
}

// A second open of an open database keeps the cursor the host holds and,
// on the local connection, counts the context once.
TEST_F(OraArgumentsTest, ASecondOpenKeepsTheOpenCursor) {
    for (const char* dbparm : {"", "local=1"}) {
        SCOPED_TRACE(dbparm);
        server_.clear_journal();
        connect(dbparm);
        const uint32_t cursor = ctx_->dbms_handle;
        const uint16_t shares = ora_local_connection.share_count;
        send(CMD_OPEN_DATABASE);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(+ctx_->dbms_handle, cursor);
        EXPECT_EQ(ora_local_connection.share_count, shares);
        EXPECT_EQ(count_calls("oopen"), 1);
        send(CMD_DISCONNECT);
        EXPECT_EQ(ora_local_connection.share_count, 0);
        EXPECT_EQ(count_calls("ologof"), 1);
        EXPECT_EQ(leaked_blocks(ctx_), 0);
        EXPECT_EQ(win16::stats().global_blocks, 0);
    }
}

// A record that holds no logon (a refused login's, a bare one) is released
// as a disconnect would release it, and the next try logs on.
TEST_F(OraArgumentsTest, ARecordWithoutALogonMakesRoomForTheNextTry) {
    ConnectRequest request{};
    ctx_->catalog_off = 1;
    using Prepare = std::function<void()>;
    struct Case {
        const char* what;
        Prepare leave_record;
        uint16_t command;
    };
    const Case cases[] = {
        {"login after a refused login", [&] { login(ctx_, "", "scott", "wrong"); }, CMD_LOGIN},
        {"connect after a refused login", [&] { login(ctx_, "", "scott", "wrong"); }, CMD_CONNECT},
        {"login after a bare record", [&] { send(CMD_ALLOC_CONNECTION); }, CMD_LOGIN},
        {"login after a record without memory for its areas", [&] {
             win16::fail_global_alloc(1);
             login(ctx_, "");
         }, CMD_LOGIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.leave_record();
        ASSERT_NE(+ctx_->connection, nullptr);
        qshost::set_text(ctx_, &ctx_->log_id, "scott");
        qshost::set_text(ctx_, &ctx_->log_pass, "tiger");
        qshost::set_text(ctx_, &ctx_->server_name, kTestServer);
        ctx_->first_arg = u32_from_ptr(&request);
        send(c.command);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(win16::stats().global_blocks, 1) << "the earlier record's logon block went";
        send(CMD_DISCONNECT);
        EXPECT_EQ(+ctx_->connection, nullptr);
        EXPECT_EQ(win16::stats().global_blocks, 0);
        EXPECT_EQ(leaked_blocks(ctx_), 0);
    }
    EXPECT_EQ(count_calls("ologof"), static_cast<int>(std::size(cases)));
}

// What the sweep found for a command sent with every argument zero.
enum class ZeroArguments {
    Refused,      // a non-zero return code and a message
    Answers,      // a constant answer, a flag or a no-op: 0 is its answer
    HandsOver,    // answers blocks the host owns from then on (a list, a copy, syntax)
};

struct SweepRow {
    uint16_t code;
    ZeroArguments unconnected;
    ZeroArguments connected;
};

using Z = ZeroArguments;
// Every code not named here must be refused in both states.
const SweepRow kSweep[] = {
    {0, Z::Answers, Z::Answers},
    {CMD_DISCONNECT, Z::Answers, Z::Answers},
    {CMD_COMMIT, Z::Refused, Z::Answers},
    {CMD_ROLLBACK, Z::Refused, Z::Answers},
    {CMD_OPEN_DATABASE, Z::Refused, Z::Answers},  // open already
    {CMD_GET_CURRENT_USER_2, Z::Refused, Z::Answers},  // the login id, empty
    {CMD_ALLOC_CONNECTION, Z::HandsOver, Z::Refused},
    {CMD_SYNTAX_CLEAN_CATALOG, Z::Answers, Z::HandsOver},
    {CMD_GET_CATALOG_OWNER, Z::Answers, Z::HandsOver},
    {CMD_GET_PUBLIC_NAME, Z::HandsOver, Z::HandsOver},
    {CMD_LIST_DATA_TYPES, Z::HandsOver, Z::HandsOver},
    {CMD_LIST_DEFAULT_KEYWORDS, Z::HandsOver, Z::HandsOver},
    {CMD_GET_PROCEDURE_TEXT, Z::Refused, Z::Refused},
    // The sweep runs with the repository off: nothing to create or read.
    {CMD_CREATE_CATALOG, Z::Answers, Z::Answers},
    {CMD_LIST_DISPLAY_FORMATS, Z::Answers, Z::Answers},
    {CMD_LIST_VALIDATION_RULES, Z::Answers, Z::Answers},
    {CMD_LIST_EDIT_STYLES, Z::Answers, Z::Answers},
    {CMD_GET_COLUMN_ATTRIBUTES_LIST, Z::Answers, Z::Answers},
    // Capability and limit answers, flags taken from the record, codes with no action.
    {CMD_GET_AGGREGATE_FUNCTIONS, Z::Answers, Z::Answers},
    {CMD_GET_SCALAR_FUNCTIONS, Z::Answers, Z::Answers},
    {CMD_GET_KEYWORDS, Z::Answers, Z::Answers},
    {CMD_GET_KEYWORDS_2, Z::Answers, Z::Answers},
    {CMD_GET_KEYWORDS_3, Z::Answers, Z::Answers},
    {CMD_CAN_READ_VIEW_TEXT, Z::Answers, Z::Answers},
    {CMD_MAX_NAME_LENGTH, Z::Answers, Z::Answers},
    {CMD_MAX_OWNER_LENGTH, Z::Answers, Z::Answers},
    {CMD_DATA_TYPE_COUNT, Z::Answers, Z::Answers},
    {CMD_MAX_DECIMAL_PRECISION, Z::Answers, Z::Answers},
    {CMD_MAX_INDEX_COLUMNS, Z::Answers, Z::Answers},
    {CMD_MAX_STRING_LITERAL, Z::Answers, Z::Answers},
    {CMD_MIXED_CASE, Z::Answers, Z::Answers},
    {CMD_BIND_ENABLED, Z::Answers, Z::Answers},
    {CMD_BIND_ENABLED_2, Z::Answers, Z::Answers},
    {CMD_STATIC_BIND, Z::Answers, Z::Answers},
    {CMD_FORMAT_ARGS_AS_EXP, Z::Answers, Z::Answers},
    {CMD_GET_DBMS_HANDLE, Z::Answers, Z::Answers},
    {CMD_NEXT_RESULT_SET, Z::Answers, Z::Answers},
    {CMD_APPLY_DBPARM, Z::Answers, Z::Answers},  // no option list: nothing to apply
    {CMD_CANCEL, Z::Answers, Z::Answers},        // nothing running
    {CMD_ROWS_AFFECTED, Z::Answers, Z::Answers},
    {CMD_FREE_CURSOR, Z::Answers, Z::Answers},
    {CMD_FREE_BINDS, Z::Answers, Z::Answers},
    {CMD_NOTIFY_SQL, Z::Answers, Z::Answers},
    {CMD_CHECK_ERROR_NUMBER, Z::Answers, Z::Answers},
    {CMD_OPEN_ADMIN_DIALOG, Z::Answers, Z::Answers},  // no request: no dialog
    {CMD_SYNTAX_RENAME_COLUMN, Z::Answers, Z::Answers},
    {CMD_SYNTAX_DROP_COLUMN, Z::Answers, Z::Answers},
    {CMD_IS_SYSTEM_TABLE, Z::Answers, Z::Answers},  // no name is no repository table
    {CMD_IS_CATALOG_COLUMN, Z::Answers, Z::Answers},
    {CMD_CONVERT_WHERE, Z::Answers, Z::Answers},  // no text holds no outer join
    {CMD_TYPE_MAX_LENGTH, Z::Answers, Z::Answers},  // type 0 is no type: 0
    {CMD_TYPE_HOST_TYPE, Z::Answers, Z::Answers},
    {CMD_TYPE_DEFAULT_LENGTH, Z::Answers, Z::Answers},
    {CMD_FLAG_52, Z::Answers, Z::Answers},
    // Codes of other drivers that the Oracle driver does not act on.
    {CMD_TYPE_FORMAT_TEXT, Z::Answers, Z::Answers},
    {CMD_TYPE_FROM_NATIVE, Z::Answers, Z::Answers},
    {CMD_LIST_DATABASES, Z::Answers, Z::Answers},
    {CMD_BEGIN_TRANSACTION, Z::Answers, Z::Answers},
    {CMD_GET_OBJECT_ID, Z::Answers, Z::Answers},
    {CMD_GET_TIMESTAMP_VALUE, Z::Answers, Z::Answers},
    {CMD_SET_POSITIONED_MODE, Z::Answers, Z::Answers},
    {CMD_FETCH_NEXT_RESULT, Z::Answers, Z::Answers},
    {CMD_FETCH_FIRST, Z::Answers, Z::Answers},
    {CMD_FETCH_PRIOR, Z::Answers, Z::Answers},
    {CMD_FETCH_ABSOLUTE, Z::Answers, Z::Answers},
    {CMD_FETCH_RELATIVE, Z::Answers, Z::Answers},
    {CMD_FETCH_LAST, Z::Answers, Z::Answers},
    {CMD_HAS_PRIMARY_KEY, Z::Answers, Z::Answers},
    {CMD_DATETIME_DISALLOWED, Z::Answers, Z::Answers},
    {CMD_FORMAT_DECIMAL_LITERAL, Z::Answers, Z::Answers},
    {CMD_FORMAT_INTEGER_LITERAL, Z::Answers, Z::Answers},
    {CMD_SYNTAX_PRIMARY_KEY_2, Z::Answers, Z::Answers},
    {CMD_CHECK_OUTER_JOIN, Z::Answers, Z::Answers},
    {CMD_GET_IDENTITY_VALUE, Z::Answers, Z::Answers},
    {CMD_FORMAT_DECIMAL_TEXT, Z::Answers, Z::Answers},
};

// Codes that no driver acts on, and the flag codes: constant answers.
bool answers_by_table(uint16_t code) {
    const std::string_view name = command_name(code);
    return name.empty() || name.starts_with("CMD_FLAG_");
}

ZeroArguments expected(uint16_t code, bool connected) {
    for (const SweepRow& row : kSweep)
        if (row.code == code) return connected ? row.connected : row.unconnected;
    if (answers_by_table(code)) return Z::Answers;
    return Z::Refused;
}

void zero_arguments(DriverContext* ctx) {
    ctx->word_arg = 0;
    ctx->first_arg = ctx->second_arg = ctx->third_arg = ctx->fourth_arg = ctx->fifth_arg = ctx->sixth_arg = 0;
    qshost::set_text(ctx, &ctx->text, nullptr);
}

// The commands the host sends with a record, a name or a statement it must
// give; without it each answers the driver's own message, and nothing
// reaches the client or the host's menu and pool services.
TEST_F(OraArgumentsTest, AMissingArgumentAnswersAMessage) {
    const char kMissing[] = "A required argument of the command is missing.";
    const char kNoStatement[] = "There is no statement text to prepare.";
    struct Case {
        uint16_t command;
        const char* message;
    };
    const Case cases[] = {
        {CMD_ADD_ADMIN_MENU, "The administration menu needs a menu handle."},
        {CMD_FORMAT_DATETIME, "The date literal needs a date value."},
        {CMD_CONNECT, "CONNECT needs a connect request; nothing was done."},
        {CMD_READ_BLOB, "READBLOB needs a pool for the value; nothing was read."},
        {CMD_EXECUTE_IMMEDIATE, kNoStatement},
        {CMD_PREPARE_AND_BIND, kNoStatement},
        {CMD_CALL_PROCEDURE, kMissing},
        {CMD_DELETE_EDIT_STYLE, kMissing},
        {CMD_LIST_COLUMNS, kMissing},
        {CMD_GET_LIMITS, kMissing},
    };
    connect();
    server_.clear_journal();
    for (const Case& c : cases) {
        SCOPED_TRACE(command_name(c.command));
        zero_arguments(ctx_);
        send(c.command);
        EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
        EXPECT_EQ(+ctx_->sql_code, -1);
        EXPECT_STREQ(ctx_->message, c.message);
        EXPECT_EQ(+ctx_->result, 0u);
    }
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(win16::dialog_records().empty());
    EXPECT_EQ(win16::stats().misuse, 0);
    EXPECT_EQ(qshost::misuse_count(), 0);
}

// Every code once with every argument zero, on a fresh context that is
// connected or not: no crash, no misuse of a host, Windows or client
// service, nothing left once the host gave back what it was handed, and a
// message with every refusal.
TEST_F(OraArgumentsTest, EveryCommandWithZeroArguments) {
    server_.set_lenient(true);  // catalog queries for empty names match nothing
    const int globals = win16::stats().global_blocks;
    for (const bool connected : {false, true}) {
        for (int code = 0; code <= CMD_HIGHEST; ++code) {
            const auto command = static_cast<uint16_t>(code);
            const ZeroArguments want = expected(command, connected);
            SCOPED_TRACE(std::to_string(code) + " " + std::string(command_name(command)) +
                         (connected ? " connected" : " not connected"));
            DriverContext* c = qshost::new_context(QS_ORACLE_ROUT);
            c->catalog_off = 1;
            if (connected) {
                login(c, "");
                send_to(c, CMD_OPEN_DATABASE);
                ASSERT_EQ(+c->return_code, 0) << c->message;
            }
            const size_t violations = server_.violations().size();
            zero_arguments(c);
            send_to(c, command);
            const bool misused_client = server_.violations().size() != violations;
            server_.forget_violations();
            EXPECT_FALSE(misused_client) << "client misuse";
            if (want == Z::Refused) {
                EXPECT_NE(+c->return_code, 0);
                EXPECT_STRNE(c->message, "") << "a refusal says why";
            }
            if (want == Z::Answers || want == Z::HandsOver) {
                EXPECT_EQ(+c->return_code, 0) << c->message;
            }
            const int before_disconnect = live_blocks(c);
            send_to(c, CMD_DISCONNECT);
            const int left = leaked_blocks(c);
            if (want == Z::HandsOver) EXPECT_GT(before_disconnect, 0);
            else EXPECT_EQ(left, 0) << "blocks left";
            EXPECT_EQ(+c->connection, nullptr);
            EXPECT_EQ(win16::stats().global_blocks, globals);
            EXPECT_EQ(win16::stats().misuse, 0);
            EXPECT_EQ(win16::refused_actions(), 0);
            EXPECT_EQ(qshost::misuse_count(), 0);
            qshost::free_context(c);
        }
    }
}

}  // namespace
