/*
 * Bounds a nested message loop with a thread timer, so a waiting caller regains control even when
 * no other message arrives.
 */
#include "db/common/drv_wait.h"

#include "platform/win16/windows.h"

namespace {

constexpr UINT kPumpInterval = 100;
constexpr WPARAM kCtrlC = 3;

}  // namespace

DrvPumpEnd drv_pump_messages(std::optional<int>* quit) {
    // Without a window the system chooses the timer id, so the loop compares WM_TIMER with this
    // one and dispatches other timers as usual.
    const UINT timer = SetTimer(0, 0, kPumpInterval, nullptr);
    if (!timer) return DrvPumpEnd::NoTimer;
    DrvPumpEnd end = DrvPumpEnd::Timer;
    MSG msg;
    for (;;) {
        if (!GetMessage(&msg, 0, 0, 0)) {
            // Posted again now, it would end every later pause at once.
            *quit = static_cast<int>(msg.wParam);
            continue;
        }
        if (msg.message == WM_TIMER && msg.wParam == timer) break;
        if (msg.message == WM_CHAR && msg.wParam == kCtrlC) {
            end = DrvPumpEnd::CtrlC;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    KillTimer(0, timer);
    return end;
}
