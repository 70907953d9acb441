// Fuzz target: the simulated-server file reader (Server::load_text) on
// arbitrary text.  A file is either read whole, with no error, or refused
// with one "NAME:LINE: reason" whose line lies inside the file; reading the
// same text again gives the same answer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sim/sim.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// The line number of "f.json:LINE: reason", or 0 when the error is not of that form.
long line_of(const std::string& error) {
    const std::string prefix = "f.json:";
    if (error.compare(0, prefix.size(), prefix) != 0) return 0;
    char* end = nullptr;
    const long line = std::strtol(error.c_str() + prefix.size(), &end, 10);
    return end && end[0] == ':' && end[1] == ' ' && end[2] != '\0' ? line : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    long lines = 1;
    for (char c : text) lines += c == '\n';

    std::string error = "stale", again = "stale";
    sim::Server first, second;
    const bool read = first.load_text(text, "f.json", &error);
    check(read == second.load_text(text, "f.json", &again) && error == again, "the same answer twice");
    if (read) {
        check(error.empty(), "no error for a file read");
    } else {
        const long line = line_of(error);
        check(line >= 1 && line <= lines, "a refusal names a line of the file");
        check(error.find('\n') == std::string::npos, "one refusal line");
    }
    return 0;
}
