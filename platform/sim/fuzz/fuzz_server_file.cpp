// Fuzz target: the simulated-server file reader (Server::load_text) on
// arbitrary text.  A file is either read whole, with no error, or refused
// with one "NAME:LINE: reason" whose line lies inside the file; reading the
// same text again gives the same answer.
#include <cstdint>
#include <string>

#include "platform/sim/fuzz/fuzz_checks.h"
#include "platform/sim/sim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string error = "stale", again = "stale";
    sim::Server first, second;
    const bool read = first.load_text(text, "f.json", &error);
    fuzz::check(read == second.load_text(text, "f.json", &again) && error == again, "the same answer twice");
    if (read) {
        fuzz::check(error.empty(), "no error for a file read");
    } else {
        const long line = fuzz::refused_line(error, "f.json");
        fuzz::check(line >= 1 && line <= fuzz::lines_of(text), "a refusal names a line of the file");
        fuzz::check(error.find('\n') == std::string::npos, "one refusal line");
    }
    return 0;
}
