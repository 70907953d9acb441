// Test control of the DB-Library stand-in, for tests and hosts only; the
// drivers never include it.  Each library (msdblib3, nvxdbapi) keeps its
// own settings, and these functions, bound inside each library, change the
// settings of the library they are called in.
#pragma once

#include <cstdint>
#include <string>

#define DBLIB_CONTROL_API __attribute__((visibility("default")))

namespace dblib {

// How faithful the library is where its users disagree or where a test
// wants a fault shown.  The defaults are what a plain run uses.
struct Fidelity {
    // A send while results are unread: false discards them (journaled);
    // true fails the send with DBERR_PENDING.
    bool fail_on_pending_results = false;
    // Misuse (an unknown handle, a bad column, bind type or RPC argument):
    // true raises DBERR_USAGE through the error handler before the
    // routine's failure answer; false only answers it.
    bool raise_usage_errors = true;
    // A bound value cut to its buffer raises DBERR_TRUNCATED (severity 4).
    bool notice_cut_values = false;
    // The first DBPROC and DBCURSOR handle; at or above 0x8000 shows owners
    // that are sign-extended.
    uint16_t handle_base = 1;
    // Freed handle values are handed out again (smallest first).
    bool reuse_handles = false;
    // NTBSTRINGBIND keeps the trailing blanks of a value.
    bool keep_trailing_blanks = false;
    // The watchdog, 0 for none: after this many routine calls since the
    // reset every call answers its failure; after this many FAIL answers of
    // dbresults in a row on one connection it answers DB_NO_MORE_RESULTS.
    // Either journals a violation once.
    int call_limit = 0;
    int results_failure_limit = 0;
};
DBLIB_CONTROL_API void set_fidelity(const Fidelity& fidelity) noexcept;
DBLIB_CONTROL_API const Fidelity& fidelity() noexcept;

// The face name this library journals under: "msdblib3" or "nvxdbapi".
DBLIB_CONTROL_API const char* face() noexcept;

// How many DBPROCESSes the library holds open now (all tasks).
DBLIB_CONTROL_API int open_processes() noexcept;
// How many login records are allocated and not freed.
DBLIB_CONTROL_API int live_logins() noexcept;

// Back to the state at load: no tasks initialised, no handlers, no handles
// or login records (handles numbered from the base again), default
// fidelity.  Open connections are dropped without a close request.
DBLIB_CONTROL_API void reset() noexcept;

}  // namespace dblib
