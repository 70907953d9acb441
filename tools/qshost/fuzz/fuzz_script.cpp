// Fuzz target: the request-script reader (parse_script) on arbitrary text.
// A script is either read whole, with no error, or refused with one
// "NAME:LINE: reason" line for each malformed line, in order, each inside the
// script; reading the same text again gives the same answer.
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/sim/fuzz/fuzz_checks.h"
#include "tools/qshost/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const long lines = fuzz::lines_of(text);

    qshost_tool::Script script, again;
    std::string error = "stale", again_error = "stale";
    const bool read = qshost_tool::parse_script(text, "t.qs", &script, &error);
    fuzz::check(read == qshost_tool::parse_script(text, "t.qs", &again, &again_error) && error == again_error &&
                    script.lines.size() == again.lines.size(),
                "the same answer twice");
    fuzz::check(script.lines.size() <= static_cast<std::size_t>(lines), "at most one line read per line of text");
    if (read) {
        fuzz::check(error.empty(), "no error for a script read");
        return 0;
    }
    std::istringstream refusals(error);
    long previous = 0;
    for (std::string refusal; std::getline(refusals, refusal);) {
        const long line = fuzz::refused_line(refusal, "t.qs");
        fuzz::check(line > previous && line <= lines, "each refusal names a later line of the script");
        previous = line;
    }
    fuzz::check(previous > 0, "a refusal names a line");
    return 0;
}
