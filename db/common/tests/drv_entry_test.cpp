// The shared entry shape and the driver's own messages, through a tiny
// driver: a string table, a few commands and a dispatch that records what
// it saw.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/commands.h"
#include "db/common/drv_entry.h"
#include "db/common/drv_messages.h"
#include "db/common/lib_entry.h"
#include "db/common/tests/tiny_entry_driver.h"
#include "platform/win16/win16_control.h"

namespace {

using tiny_entry::kOwnStatus;
using tiny_entry::kResponsePending;
using tiny_entry::kRowsPending;
using tiny_entry::translate_own_status;
constexpr UINT kFormat = 9;

const win16::StringResource tiny_strings[] = {
    {kRowsPending, "rows are pending"},
    {kResponsePending, "a reply is pending"},
    {kFormat, "Table %s has no column %s."},
    {0, nullptr},
};
const win16::ExportEntry tiny_exports[] = {{nullptr, 0}};
const win16::ModuleResources tiny_module = {"QSTINY", tiny_strings, tiny_exports, 1024};

// These lists drive both the shape and the expectations. tiny_dispatch names the same two commands
// by hand, so a code added here must be added there too.
constexpr uint16_t kKeepsStatus[] = {CMD_FREE_CURSOR, CMD_NOTIFY_SQL};
constexpr uint16_t kRowsAdmitted[] = {CMD_CANCEL, CMD_FETCH};
constexpr uint16_t kResponseAdmitted[] = {CMD_CANCEL};
constexpr uint16_t kOwnSqlCode[] = {CMD_WRITE_BLOB};

constexpr DriverEntryShape tiny_shape = {
    .keeps_status = kKeepsStatus,
    .admitted_rows_pending = kRowsAdmitted,
    .admitted_response_pending = kResponseAdmitted,
    .rows_pending_refusal = kRowsPending,
    .response_pending_refusal = kResponsePending,
    .sets_own_sql_code = kOwnSqlCode,
    .translate_status = translate_own_status,
};

// What the dispatch saw on arrival, and the return code it then answers.
struct Seen {
    uint16_t command;
    int32_t return_code;
    uint32_t result;
    std::string message;
};
// The dispatch receives just a context and a command, so it reports and takes its orders through
// these two globals. SetUp resets them, or one test would see the calls of another.
std::vector<Seen> seen;
int32_t answer = 0;

// The record is taken before the return code changes, so it holds what the entry left for the
// handler. The two bookkeeping commands do not write the return code, which lets a test see
// whether the earlier status survives.
void tiny_dispatch(DriverContext* ctx, uint16_t command) {
    seen.push_back({command, ctx->return_code, ctx->result, ctx->message});
    if (command != CMD_FREE_CURSOR && command != CMD_NOTIFY_SQL) ctx->return_code = answer;
}

class DrvEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        instance_ = win16::register_module(&tiny_module);
        // Messages are loaded from the stored instance, so this has to come before any command
        // that may be refused with a text.
        drv_store_instance(instance_);
        seen.clear();
        answer = 0;
    }
    void TearDown() override { win16::unregister_module(instance_); }

    // A context left as the command before this one answered it.
    DriverContext* after_earlier_command() {
        // Each value is one a cleared or freshly mapped status would not show: 55, for instance,
        // is none of the SQL codes 0, 100 and -1, so finding it later proves that nothing wrote
        // the field.
        ctx_.return_code = 1403;
        ctx_.result = 77;
        ctx_.sql_code = 55;
        std::strcpy(ctx_.message, "earlier text");
        return &ctx_;
    }
    DriverContext* send(uint16_t command) {
        ctx_.command = command;
        // The entry returns 0 whatever the command's outcome; success or failure is told by the
        // context alone.
        EXPECT_EQ(drv_entry(&ctx_, tiny_shape, tiny_dispatch), 0);
        return &ctx_;
    }

    HINSTANCE instance_ = 0;
    DriverContext ctx_{};
};

TEST_F(DrvEntryTest, NullContextReturnsAtOnce) {
    EXPECT_EQ(drv_entry(nullptr, tiny_shape, tiny_dispatch), 0);
    EXPECT_TRUE(seen.empty());
}

TEST_F(DrvEntryTest, StatusIsClearedBeforeTheHandlerExceptForBookkeepingCodes) {
    after_earlier_command();
    send(CMD_COMMIT);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].return_code, 0);
    EXPECT_EQ(seen[0].result, 0u);
    EXPECT_EQ(seen[0].message, "");

    for (uint16_t bookkeeping : kKeepsStatus) {
        seen.clear();
        after_earlier_command();
        send(bookkeeping);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].return_code, 1403) << bookkeeping;
        EXPECT_EQ(seen[0].result, 77u);
        EXPECT_EQ(seen[0].message, "earlier text");
        EXPECT_EQ(+ctx_.return_code, 1403) << "the status of the command before stays";
        // Keeping the status does not skip the SQL code mapping: the kept 1403 is mapped after the
        // handler, turning the earlier 55 into -1.
        EXPECT_EQ(+ctx_.sql_code, -1);
    }
}

TEST_F(DrvEntryTest, AsynchronousGuardAdmitsOnlyTheListedCommandsAndRefusesWithTheDriversTexts) {
    const struct {
        uint16_t state;
        uint16_t command;
        bool dispatched;
        const char* message;
    } cases[] = {
        {ASYNC_ROWS_PENDING, CMD_CANCEL, true, ""},
        {ASYNC_ROWS_PENDING, CMD_FETCH, true, ""},
        {ASYNC_ROWS_PENDING, CMD_COMMIT, false, "rows are pending"},
        {ASYNC_ROWS_PENDING, CMD_EXECUTE, false, "rows are pending"},
        {ASYNC_RESPONSE_PENDING, CMD_CANCEL, true, ""},
        {ASYNC_RESPONSE_PENDING, CMD_FETCH, false, "a reply is pending"},
        {ASYNC_CANCELLING, CMD_CANCEL, false, ""},
        {ASYNC_CANCELLING, CMD_FETCH, false, ""},
        {ASYNC_IDLE, CMD_COMMIT, true, ""},
    };
    // While cancelling, even CMD_CANCEL is turned away, and without a text. An empty message
    // therefore does not tell whether a command ran, which is why the dispatch record is checked
    // separately.
    for (const auto& c : cases) {
        seen.clear();
        after_earlier_command();
        ctx_.async_state = c.state;
        send(c.command);
        const std::string what = "state " + std::to_string(c.state) + " command " + std::to_string(c.command);
        EXPECT_EQ(!seen.empty(), c.dispatched) << what;
        EXPECT_STREQ(ctx_.message, c.message) << what;
        if (c.dispatched) continue;
        // A refusal clears the earlier status too: 1403 becomes STATUS_MESSAGE when there is a
        // text to show, or 0 when the command is dropped silently.
        EXPECT_EQ(+ctx_.return_code, *c.message ? STATUS_MESSAGE : 0) << what;
        EXPECT_EQ(+ctx_.sql_code, 55) << what << ": a command that did not run leaves the SQL code";
    }
}

TEST_F(DrvEntryTest, SqlCodeFollowsTheReturnCodeUnlessTheHandlerOrTheDriverSetsIt) {
    const struct {
        int32_t return_code;
        int32_t sql_code;
    } cases[] = {{0, 0}, {1, 100}, {3, 100}, {2, -1}, {999, -1}, {1017, -1}};
    for (const auto& c : cases) {
        answer = c.return_code;
        EXPECT_EQ(+send(CMD_COMMIT)->sql_code, c.sql_code) << c.return_code;
    }

    // The loop above left -1 here, the same value 999 would map to, so a distinct number is needed
    // to show that the mapping was skipped.
    ctx_.sql_code = 55;
    answer = 999;
    EXPECT_EQ(+send(CMD_WRITE_BLOB)->sql_code, 55) << "its handler sets it";

    // translate_own_status replaces the driver's own return code and also decides the SQL code; -7
    // is not a value the mapping produces.
    answer = kOwnStatus;
    send(CMD_EXECUTE);
    EXPECT_EQ(+ctx_.return_code, STATUS_NO_MORE_ROWS);
    EXPECT_EQ(+ctx_.sql_code, -7);
}

// A driver that lists a command keeps the 100 its handler answers beside
// return code 0; any other outcome of it, and the same answer of a
// command it does not list, take the mapping.
TEST(DrvEntryNotFoundSqlCode, StandsOnlyForTheListedCommandWithReturnCodeZero) {
    static constexpr uint16_t kKeepsNotFound[] = {CMD_WRITE_BLOB};
    // The initialisers are positional, and the list under test is the ninth member. Both refusal
    // ids can be 0 because the contexts below stay idle, and the null translator leaves the mapped
    // codes alone.
    static constexpr DriverEntryShape shape = {{}, {}, {}, 0, 0, {}, nullptr, false, kKeepsNotFound};
    // Static storage lets the handler below reach these without a capture.
    static int32_t handler_return_code = 0;
    static int32_t handler_sql_code = 0;
    const DriverDispatch handler = [](DriverContext* ctx, uint16_t) {
        ctx->return_code = handler_return_code;
        ctx->sql_code = handler_sql_code;
    };
    // Just the exact pair of return code 0 and SQL code 100 is kept: a -1 beside 0 still becomes
    // 0, and 999 turns the 100 into -1. In the row with return code 1 the 100 is what the mapping
    // gives anyway.
    const struct {
        uint16_t command;
        int32_t return_code, handler_sql_code, sql_code;
    } cases[] = {
        {CMD_WRITE_BLOB, 0, 100, 100}, {CMD_WRITE_BLOB, 0, 0, 0},     {CMD_WRITE_BLOB, 999, 100, -1},
        {CMD_WRITE_BLOB, 1, 100, 100}, {CMD_WRITE_BLOB, 0, -1, 0},    {CMD_READ_BLOB, 0, 100, 0},
    };
    for (const auto& c : cases) {
        DriverContext ctx{};
        ctx.command = c.command;
        handler_return_code = c.return_code;
        handler_sql_code = c.handler_sql_code;
        drv_entry(&ctx, shape, handler);
        EXPECT_EQ(+ctx.sql_code, c.sql_code) << c.command << " " << c.return_code << " " << c.handler_sql_code;
    }
    static constexpr DriverEntryShape unlisted = {{}, {}, {}, 0, 0, {}, nullptr, false};
    DriverContext ctx{};
    ctx.command = CMD_WRITE_BLOB;
    handler_return_code = 0;
    handler_sql_code = 100;
    drv_entry(&ctx, unlisted, handler);
    EXPECT_EQ(+ctx.sql_code, 0) << "off unless a driver lists the command";
}

TEST_F(DrvEntryTest, MessagesComeFromTheModulesStringTableBounded) {
    DriverContext ctx{};
    // The size counts the terminator, so 5 leaves room for the four letters of "rows".
    drv_load_message(&ctx, kRowsPending, 5);
    EXPECT_STREQ(ctx.message, "rows");
    EXPECT_EQ(+ctx.return_code, 0) << "loading alone leaves the return code";

    drv_fail_with(&ctx, kResponsePending);
    EXPECT_STREQ(ctx.message, "a reply is pending");
    EXPECT_EQ(+ctx.return_code, STATUS_MESSAGE);

    // Reset so that the STATUS_MESSAGE checked next can only come from drv_fail_format.
    ctx.return_code = 0;
    drv_fail_format(&ctx, kFormat, "emp", "sal");
    EXPECT_STREQ(ctx.message, "Table emp has no column sal.");
    EXPECT_EQ(+ctx.return_code, STATUS_MESSAGE);

    // 400 characters are meant to overflow the message. "Table " takes 6 of the MESSAGE_SIZE - 1
    // usable characters, the name fills the remainder, and the rest of the format is cut off.
    const std::string long_name(400, 'n');
    drv_fail_format(&ctx, kFormat, long_name.c_str(), "x");
    EXPECT_EQ(std::strlen(ctx.message), MESSAGE_SIZE - 1);
    EXPECT_EQ(std::string(ctx.message), "Table " + long_name.substr(0, MESSAGE_SIZE - 1 - 6));

    char buffer[8];
    // Eight bytes hold seven characters and the terminator. The cut falls inside "%s", and the
    // text comes back raw because this call does no formatting.
    drv_load_string(kFormat, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Table %");
}

TEST(DrvKeptError, TheErrorBeforeACleanUpIsTheOneLeft) {
    DriverContext ctx{};
    ctx.return_code = 942;
    std::strcpy(ctx.message, "table or view does not exist");
    // The kept error must own a copy of the text, since the same message buffer is overwritten
    // before the restore.
    const DrvKeptError error = drv_keep_error(&ctx);
    ctx.return_code = 3114;
    std::strcpy(ctx.message, "not connected");
    drv_restore_error(&ctx, error);
    EXPECT_EQ(+ctx.return_code, 942);
    EXPECT_STREQ(ctx.message, "table or view does not exist");
}

}  // namespace
