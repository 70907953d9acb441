// The entry of a driver whose command table is built at compile time
// answers every command in every asynchronous state as the entry that walks
// the shape's lists does.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "db/common/commands.h"
#include "db/common/drv_entry.h"
#include "db/common/lib_entry.h"
#include "db/common/tests/tiny_entry_driver.h"
#include "platform/win16/win16_control.h"

namespace {

using tiny_entry::kOwnStatus;
using tiny_entry::kResponsePending;
using tiny_entry::kRowsPending;
using tiny_entry::translate_own_status;

const win16::StringResource table_strings[] = {
    {kRowsPending, "rows are pending"},
    {kResponsePending, "a reply is pending"},
    {0, nullptr},
};
const win16::ExportEntry table_exports[] = {{nullptr, 0}};
const win16::ModuleResources table_module = {"QSTABLE", table_strings, table_exports, 1024};

// Overlapping lists, the lowest and the highest code among them.
constexpr uint16_t kKeepsStatus[] = {0, CMD_FREE_CURSOR, CMD_NOTIFY_SQL, CMD_HIGHEST};
constexpr uint16_t kRowsAdmitted[] = {CMD_CANCEL, CMD_FETCH, CMD_FETCH_NEXT, CMD_FREE_CURSOR, CMD_HIGHEST};
constexpr uint16_t kResponseAdmitted[] = {CMD_CANCEL, CMD_FREE_CURSOR, 0};
constexpr uint16_t kOwnSqlCode[] = {CMD_WRITE_BLOB, CMD_FETCH, CMD_HIGHEST};

constexpr DriverEntryShape shape = {
    .keeps_status = kKeepsStatus,
    .admitted_rows_pending = kRowsAdmitted,
    .admitted_response_pending = kResponseAdmitted,
    .rows_pending_refusal = kRowsPending,
    .response_pending_refusal = kResponsePending,
    .sets_own_sql_code = kOwnSqlCode,
    .translate_status = translate_own_status,
};
constexpr DriverEntryTable table(shape);

int dispatched = 0;

// Answers a return code that depends on the command, so that the SQL code,
// its translation and the codes a handler sets itself all show.
void dispatch(DriverContext* ctx, uint16_t command) {
    ++dispatched;
    ctx->result = 1000u + command;
    switch (command % 4) {
        case 0: ctx->return_code = 0; break;
        case 1: ctx->return_code = STATUS_NO_MORE_ROWS; break;
        case 2: ctx->return_code = kOwnStatus; break;
        default: ctx->return_code = 1017; break;
    }
}

struct Outcome {
    int dispatched;
    int32_t return_code;
    uint32_t result;
    int32_t sql_code;
    std::string message;
};

template <typename Entry>
Outcome run(uint16_t command, uint16_t state, Entry entry) {
    DriverContext ctx{};
    ctx.return_code = 1403;
    ctx.result = 77;
    ctx.sql_code = 55;
    std::strcpy(ctx.message, "earlier text");
    ctx.command = command;
    ctx.async_state = state;
    dispatched = 0;
    entry(&ctx);
    return {dispatched, ctx.return_code, ctx.result, ctx.sql_code, ctx.message};
}

TEST(DrvEntryTable, EveryCommandInEveryStateIsAnsweredAsTheListsSay) {
    const HINSTANCE instance = win16::register_module(&table_module);
    drv_store_instance(instance);
    const uint16_t states[] = {ASYNC_IDLE, ASYNC_RESPONSE_PENDING, ASYNC_CANCELLING, ASYNC_ROWS_PENDING, 9};
    int refused = 0, kept = 0;
    for (uint32_t command = 0; command <= CMD_HIGHEST + 40u; ++command) {
        for (const uint16_t state : states) {
            const auto code = static_cast<uint16_t>(command);
            const Outcome listed = run(code, state, [](DriverContext* ctx) { drv_entry(ctx, shape, dispatch); });
            const Outcome tabled = run(code, state, [](DriverContext* ctx) { drv_entry<table, dispatch>(ctx); });
            const std::string what = "command " + std::to_string(command) + " state " + std::to_string(state);
            EXPECT_EQ(tabled.dispatched, listed.dispatched) << what;
            EXPECT_EQ(tabled.return_code, listed.return_code) << what;
            EXPECT_EQ(tabled.result, listed.result) << what;
            EXPECT_EQ(tabled.sql_code, listed.sql_code) << what;
            EXPECT_EQ(tabled.message, listed.message) << what;
            refused += listed.return_code == STATUS_MESSAGE;
            kept += !listed.dispatched && listed.return_code == 1403;
        }
    }
    // The comparison saw refusals and kept statuses, not only commands that ran.
    EXPECT_GT(refused, 0);
    EXPECT_GT(kept, 0);
    EXPECT_EQ((drv_entry<table, dispatch>(nullptr)), 0);
    win16::unregister_module(instance);
}

}  // namespace
