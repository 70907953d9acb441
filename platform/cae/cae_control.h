// Test control of the pcdrdll client stand-in, for tests and hosts only;
// the driver never includes it.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/cae/cae.h"
#include "platform/sim/sim.h"

#define CAE_CONTROL_API __attribute__((visibility("default")))

namespace cae {

// Where the client's users leave the behaviour open; the defaults are what
// a plain run uses.
struct Fidelity {
    // CLOSE of a cursor that is not open answers 0 instead of
    // CAE_ERR_CURSOR_NOT_OPEN.
    bool lenient_close = false;
    // A NULL fetched into a variable without indicator leaves the variable
    // as it was instead of failing the FETCH.
    bool lenient_null = false;
    // COMMIT closes every cursor, the held ones too.
    bool commit_closes_held = false;
    // Sections ("QSIBM4", 2) whose hold at COMMIT is the opposite of what
    // the package definition says.
    std::set<std::pair<std::string, int>> hold_toggled = {};
};
CAE_CONTROL_API void set_fidelity(const Fidelity& fidelity);
CAE_CONTROL_API const Fidelity& fidelity();

// The product signature and SQLERRMC tokens a sign-on to a database of a
// platform reports, the authorization id third; `platform` is one of
// sim::client_platforms, or empty for the default (the second).
struct PlatformAnswer {
    std::string product;
    std::vector<std::string> tokens;
};
CAE_CONTROL_API PlatformAnswer platform_answer(const std::string& platform, const std::string& database,
                                               const std::string& authorization_id);
inline constexpr const char* CAE_DEFAULT_AUTHORIZATION_ID = "QSUSER";

// The text the message service answers for an SQLCODE ("%1" to "%9" take
// SQLERRMC's tokens), or no text.  Texts of scripted errors are learnt as
// they are answered; these win over them.  Without either the service
// answers the default text when one is set, else no text.
CAE_CONTROL_API void set_message_text(int32_t sqlcode, const std::string& text);
CAE_CONTROL_API void set_no_message_text(int32_t sqlcode);
CAE_CONTROL_API void set_default_message_text(const std::string& text);

// The UPM logons seen, in order; the password only as whether one came.
struct LogonSeen {
    std::string user;
    bool password_given = false;
    uint16_t first_flag = 0, second_flag = 0;
};
CAE_CONTROL_API const std::vector<LogonSeen>& logons_seen();

// The directory as it stands.
CAE_CONTROL_API std::vector<sim::DirectoryEntry> directory();

// A section's state, for the derived views.
struct SectionState {
    std::string package;  // blanks trimmed
    int section = 0;
    std::string text;     // prepared statement; empty when none
    bool open = false;
};
CAE_CONTROL_API std::vector<SectionState> sections();

// The statement texts PREPAREd and EXECUTEd IMMEDIATE, in order, with
// where they went.
struct StatementSeen {
    std::string package;  // blanks trimmed
    int section = 0;
    uint16_t call_type = 0;
    std::string text;  // exactly as set
};
CAE_CONTROL_API const std::vector<StatementSeen>& statements_seen();

// What is still held at this point, for the end-of-test check.
struct Inventory {
    bool request_started = false;
    int open_cursors = 0;
    bool database_in_use = false;
    std::string alias;  // of the database in use
    bool uncommitted_work = false;
    int open_scans = 0;
    int protocol_faults = 0;
    bool manager_started = false;
};
CAE_CONTROL_API Inventory inventory();

CAE_CONTROL_API const char* face();

// Back to the state at load: no database in use (dropped without a stop),
// the directory and manager state taken again from the server, no
// sections, scans, requests or statements seen, default fidelity and
// texts.
CAE_CONTROL_API void reset();

}  // namespace cae
