// Fuzz target: the request-script reader (parse_script) on arbitrary text.
// A script is either read whole, with no error, or refused with one
// "NAME:LINE: reason" line for each malformed line, in order, each inside the
// script; reading the same text again gives the same answer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tools/qshost/script.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// The line number of "t.qs:LINE: reason", or 0 when the line is not of that form.
long line_of(const std::string& error) {
    const std::string prefix = "t.qs:";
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

    qshost_tool::Script script, again;
    std::string error = "stale", again_error = "stale";
    const bool read = qshost_tool::parse_script(text, "t.qs", &script, &error);
    check(read == qshost_tool::parse_script(text, "t.qs", &again, &again_error) && error == again_error &&
              script.lines.size() == again.lines.size(),
          "the same answer twice");
    check(script.lines.size() <= static_cast<std::size_t>(lines), "at most one line read per line of text");
    if (read) {
        check(error.empty(), "no error for a script read");
        return 0;
    }
    std::istringstream refusals(error);
    long previous = 0;
    for (std::string refusal; std::getline(refusals, refusal);) {
        const long line = line_of(refusal);
        check(line > previous && line <= lines, "each refusal names a later line of the script");
        previous = line;
    }
    check(previous > 0, "a refusal names a line");
    return 0;
}
