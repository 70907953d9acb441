// The asynchronous wait: while the server works on a non-blocking call the
// driver runs the Windows message loop itself on a 100 ms timer, so the
// application stays alive and the host can cancel.
#include <optional>

#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "platform/oci/oci.h"

#if ORA_CLIENT_VERSION >= 72
namespace {

constexpr UINT kPumpInterval = 100;
constexpr WPARAM kCtrlC = 3;

}  // namespace

void ora_pump_messages(DriverContext* ctx, std::optional<int>* quit) {
    const UINT timer = SetTimer(0, 0, kPumpInterval, nullptr);
    if (!timer) return;
    MSG msg;
    for (;;) {
        if (!GetMessage(&msg, 0, 0, 0)) {
            // Kept for the application, which gets it back when the wait
            // ends; posted again now, it would end every later pause at once.
            *quit = static_cast<int>(msg.wParam);
            continue;
        }
        if (msg.message == WM_TIMER && msg.wParam == timer) break;
        if (msg.message == WM_CHAR && msg.wParam == kCtrlC) {
            ctx->async_state = ASYNC_CANCELLING;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    KillTimer(0, timer);
}
#endif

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
        ora_pump_messages(ctx, &quit);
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
