// The message pump of the drivers' asynchronous waits: one pause of the
// Windows message loop while the server works, so that the application
// stays alive and the host can cancel.
#pragma once

#include <optional>

enum class DrvPumpEnd {
    Timer,    // the pump's 100 ms timer ticked
    CtrlC,    // a WM_CHAR with character code 3 arrived
    NoTimer,  // no timer could be had: nothing was pumped
};

// Runs the message loop until the pump's timer ticks or Ctrl+C arrives.  A
// quit message of the application is taken out with its exit code kept in
// *quit, so that the pause still lasts; the wait posts it again when it ends.
DrvPumpEnd drv_pump_messages(std::optional<int>* quit);
