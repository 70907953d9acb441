// Test control of the embedded-SQL client stand-in, for tests and hosts
// only; the driver never includes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/sim.h"

#define ESQL_CONTROL_API __attribute__((visibility("default")))

namespace esql {

// Where the library's users disagree; the defaults are what a plain run uses.
struct Fidelity {
    // COMMIT WORK and ROLLBACK WORK close the connection's open cursors.
    bool transaction_end_closes_cursors = false;
    // A value cut by FETCH FIRST, PRIOR or LAST sets SQLWARN[2] instead of
    // SQLWARN[1] (NEXT always sets SQLWARN[1]).
    bool scroll_truncation_in_warn2 = false;
    // The most connections open at once; GetConnect answers null beyond. 0: no limit.
    int connection_limit = 0;
    // The clock that fills the leading fields of an extended datetime.
    sim::DateTime today = {2000, 1, 1};
};
ESQL_CONTROL_API void set_fidelity(const Fidelity& fidelity);
ESQL_CONTROL_API const Fidelity& fidelity();

// The next `count` SetConnect calls answer null.
ESQL_CONTROL_API void refuse_set_connect(int count);

// A login block as GetConnect received it: the fields decoded (an absent
// field is empty), whether a password came, and the 540 bytes as passed.
// The password itself is kept only inside `raw`.
struct LoginSeen {
    std::string host, user, service, protocol, dbpath;
    bool host_given = false, user_given = false, password_given = false;
    std::string raw;
};
ESQL_CONTROL_API const std::vector<LoginSeen>& logins_seen();

// The text esql_error_text answers for a number, "%s" marking where the
// caller inserts SQLERRM.  Texts of errors the server scripted are learnt
// as they are reported; these win over them.
ESQL_CONTROL_API void set_error_text(int32_t number, const std::string& text);

// What is still held at this point, for the end-of-test check.
struct Inventory {
    int open_connections = 0;
    int open_cursors = 0;
    int statements_not_freed = 0;   // prepared statements and declared cursors
    int descriptors_not_released = 0;  // DESCRIBE descriptors without their kind 3 release
    int locator_buffers = 0;           // blob buffers the library allocated and the caller did not free
    int open_transactions = 0;
};
ESQL_CONTROL_API Inventory inventory();

// The face name the library journals under.
ESQL_CONTROL_API const char* face();

// Back to the state at load: no connections (dropped without logoff), no
// registries or descriptors, a clear SQLCA, default fidelity, no refusals.
ESQL_CONTROL_API void reset();

}  // namespace esql
