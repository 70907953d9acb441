// The access plan of a statement: compiled only, under SHOWPLAN, with the
// plan text collected by the driver's error picking while the command is
// CMD_EXPLAIN.
#include <cstring>

#include "db/common/commands.h"
#include "db/common/drv_text.h"
#include "db/dblib/common/dblib_driver.h"

namespace {

// The plan text's head in a context-pool block (owner 0) that the plan
// fields hold; false when it cannot be had.
bool start_plan(DriverContext* ctx, const DblibPlanFields& plan, const char* statement) {
    static constexpr char kHead[] = "COMMAND: ";
    static constexpr char kTail[] = "\r\n\r\n";
    const size_t length = std::strlen(statement);
    const size_t size = length + 15;
    if (size > UINT16_MAX) return false;
    char* text = static_cast<char*>(host_mem_alloc(ctx->pool, static_cast<uint32_t>(size), 0));
    if (!text) return false;
    std::memcpy(text, kHead, sizeof kHead - 1);
    std::memcpy(text + sizeof kHead - 1, statement, length);
    std::memcpy(text + sizeof kHead - 1 + length, kTail, sizeof kTail);
    *plan.text = text;
    *plan.length = static_cast<uint16_t>(size);
    return true;
}

// Sends the statement under the settings; answers the plan text, or NULL
// after reporting the failure.
char* explain(DriverContext* ctx, const DblibDriverBinding& driver, const DblibPlanFields& plan) {
    const DBPROC dbproc = driver.dbproc(ctx);
    const char* statement = drv_or_empty(ctx->text);
    dbcmd(dbproc, statement);
    driver.pick(ctx);
    ctx->command = CMD_EXPLAIN;
    if (!plan.text) return nullptr;
    if (!start_plan(ctx, plan, statement)) {
        drv_copy_bounded(ctx->message, MESSAGE_SIZE, "Not Enough memory");
        ctx->return_code = STATUS_MESSAGE;
        return nullptr;
    }
    const bool planned = dbsqlexec(dbproc) == SUCCEED && !driver.pick(ctx) && drv_dblib_read_all_results(dbproc);
    if (planned) return *plan.text;
    host_mem_free(ctx->pool, *plan.text);
    *plan.text = nullptr;
    driver.report(ctx);
    return nullptr;
}

}  // namespace

void drv_query_plan(DriverContext* ctx) {
    const DblibDriverBinding& driver = dblib_driver_binding;
    const DBPROC dbproc = driver.dbproc(ctx);
    if (!dbproc) {
        driver.report(ctx);
        return;
    }
    const DblibPlanFields plan = driver.plan_fields(ctx);
    dbsetopt(dbproc, DBSHOWPLAN, nullptr);
    dbsetopt(dbproc, DBNOEXEC, nullptr);
    ctx->command = 0;
    if (dbsqlexec(dbproc) == FAIL) {
        driver.report(ctx);
    } else {
        if (drv_dblib_read_all_results(dbproc)) {
            if (char* text = explain(ctx, driver, plan)) ctx->result = u32_from_ptr(text);
        } else {
            driver.report(ctx);
        }
        dbclropt(dbproc, DBNOEXEC, nullptr);
        dbclropt(dbproc, DBSHOWPLAN, nullptr);
        ctx->command = 0;
        if (dbsqlexec(dbproc) == SUCCEED) drv_dblib_read_all_results(dbproc);
    }
    if (plan.text) {
        *plan.text = nullptr;
        *plan.length = 0;
    }
}
