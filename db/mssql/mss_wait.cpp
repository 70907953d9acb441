// The asynchronous execution: the command buffer is sent without waiting,
// and while the server works the driver runs the Windows message loop on a
// 100 ms timer, so the application stays alive and the host can cancel
// (CMD_CANCEL re-enters through the entry's guard), until the reply is
// ready, the DbGetTime limit passes or Ctrl+C is pressed.
#include <optional>

#include "db/common/drv_messages.h"
#include "db/common/drv_wait.h"
#include "db/mssql/mss_connection.h"

int16_t mss_exec_async(DriverContext* ctx) {
    const DBPROC dbproc = mss_dbproc(ctx);
    if (dbsqlsend(dbproc) == FAIL) return FAIL;
    const MssConnection* conn = mss_connection(ctx);
    // Elapsed time against the limit: a tick count that wraps during the
    // wait neither ends it early nor lets it run forever.
    const DWORD start = GetTickCount();
    const DWORD limit = static_cast<DWORD>(conn->db_get_time) * 1000u;
    ctx->async_state = ASYNC_RESPONSE_PENDING;
    std::optional<int> quit;
    int16_t result = FAIL;
    for (;;) {
        if (ctx->async_state == ASYNC_CANCELLING) {
            drv_fail_with(ctx, MSS_STR_REQUEST_CANCELLED);
            result = FAIL;
            break;
        }
        if (dbapi_reply_ready(dbproc)) {
            result = dbsqlok(dbproc);
            break;
        }
        if (conn->db_get_time != 0 && GetTickCount() - start > limit) {
            mss_cancel(ctx);
            if (ctx->return_code != 0) {
                // The cancel failed: the reply is waited for.
                result = dbsqlok(dbproc);
                break;
            }
            ctx->async_state = ASYNC_CANCELLING;
        }
        if (drv_pump_messages(&quit) == DrvPumpEnd::CtrlC) {
            mss_cancel(ctx);
            ctx->async_state = ASYNC_CANCELLING;
        }
    }
    ctx->async_state = ASYNC_IDLE;
    if (quit) PostQuitMessage(*quit);  // the application's quit is not ours to take
    return result;
}
