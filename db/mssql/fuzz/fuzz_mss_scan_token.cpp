// Fuzz target: the token scanner of the output-parameter rewrite over
// arbitrary text, token by token and searching.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "db/common/drv_text.h"
#include "db/mssql/mss_output_batch.h"
#include "platform/sim/fuzz/fuzz_checks.h"

namespace {

// Runs mss_scan_token over each input three times, once without a search text and once each for
// "out" and "OUTPUT", checking every answer. A positive length is a token at the moved position, 0
// is the end of the text and -1 a quote left open. The scanner leaves the position at the token's
// start, so scan() steps over the token itself; each turn thus advances by at least one character
// and the loop ends.
bool white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void scan(const char* text, const char* end, const char* search) {
    const char* position = text;
    for (;;) {
        const char* from = position;
        const int length = mss_scan_token(nullptr, &position, search);
        fuzz::check(position >= from && position <= end, "the position stays inside the text");
        fuzz::check(length >= -1 && length <= end - position, "a token lies inside the text");
        if (length == 0) {
            fuzz::check(position == end, "0 only at the end of the text");
            return;
        }
        if (length < 0) {
            fuzz::check(*position == '\'' || *position == '"', "only a quote is left open");
            return;
        }
        const std::string_view token(position, static_cast<std::size_t>(length));
        fuzz::check(!white(token[0]), "a token does not start with a blank");
        // The length was checked against the end, so this reads at most the terminator.
        const char after = position[length];
        // These two are tokens by themselves and may be followed directly by another: a=b gives a,
        // = and b.
        if (token != "=" && token != ",") {
            fuzz::check(token.find_first_of("=,") == std::string_view::npos || token[0] == '\'' || token[0] == '"',
                        "only a quoted token holds \"=\" or \",\"");
            fuzz::check(after == '\0' || white(after) || after == '=' || after == ',', "a token ends at a separator");
        }
        if (search) fuzz::check(drv_starts_with_ignoring_case(token, search), "the token found starts with the search");
        position += length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* text = fuzz::text_of(data, size);
    const char* end = text + std::strlen(text);
    for (const char* search : {static_cast<const char*>(nullptr), "out", "OUTPUT"}) scan(text, end, search);
    std::free(text);
    return 0;
}
