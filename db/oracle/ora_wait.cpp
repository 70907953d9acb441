// The asynchronous wait: while the server works on a non-blocking call the
// driver runs the Windows message loop itself on a 100 ms timer, so the
// application stays alive and the host can cancel.
#include <optional>

#include "db/common/drv_wait.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "platform/oci/oci.h"

int16_t ora_call(DriverContext* ctx, const std::function<int16_t()>& call) {
#if ORA_CLIENT_VERSION >= 72
    const OraConnection* conn = ora_connection(ctx);
    if (!conn->non_blocking) return call();
    // The limit is measured as elapsed time, so a tick count that wraps
    // around during the wait neither ends it early nor lets it run forever.
    const DWORD start = GetTickCount();
    const DWORD limit = static_cast<DWORD>(conn->db_get_time) * 1000u;
    ctx->async_state = ASYNC_RESPONSE_PENDING;
    std::optional<int> quit;
    int16_t answer;
    while ((answer = call()) == -static_cast<int16_t>(ORA_ERR_WOULD_BLOCK)) {
        if (drv_pump_messages(&quit) == DrvPumpEnd::CtrlC) ctx->async_state = ASYNC_CANCELLING;
        if ((conn->db_get_time != 0 && GetTickCount() - start > limit) || ctx->async_state == ASYNC_CANCELLING) {
            ora_cancel(ctx);
            break;
        }
    }
    if (ctx->async_state == ASYNC_RESPONSE_PENDING) ctx->async_state = ASYNC_IDLE;
    if (quit) PostQuitMessage(*quit);  // the application's quit is not ours to take
    return answer;
#else
    (void)ctx;
    return call();
#endif
}
