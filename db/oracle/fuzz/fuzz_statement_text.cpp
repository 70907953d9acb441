// Fuzz target: the FOR UPDATE test, the token walk, the clause-end test and
// the shared blank and line-end routines on arbitrary text.
#include <cstdint>

#include "db/common/drv_text.h"
#include "db/oracle/fuzz/fuzz_support.h"
#include "db/oracle/ora_text.h"

namespace {

// Runs one text through three independent checks, each comparing the driver's answer with a rule
// restated here in plain character tests. The text is NUL-terminated and its length is measured
// once, so every returned pointer can be tested against its bounds. The line-end check works on a
// copy because the trim writes into its argument.
bool white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool line_end(char c) { return c == '\r' || c == '\n' || c == '\t'; }

void for_update(char* text) {
    DriverContext* ctx = fuzz::context();
    const int before = fuzz::live_blocks();
    ctx->text = text;
    // Both fields start at 1 so that the check below can tell a cleared field from an untouched
    // one.
    ctx->result = 1;
    ctx->first_arg = 1;
    const int answer = ora_has_for_update(ctx);
    ctx->text = nullptr;
    fuzz::check(answer == 0 || answer == 1, "answer 0 or 1");
    fuzz::check(ctx->result == 0 && ctx->first_arg == 0, "result and first_arg cleared");
    fuzz::check(fuzz::live_blocks() == before, "the table list is given back");
    fuzz::check(qshost::misuse_count() == 0, "no misuse of the host");
}

void tokens(const char* text, size_t length) {
    const char* end = text + length;
    // The walk may start at the NUL itself: in "ab" a token found at b moves p to the end, where
    // the next call must find nothing.
    for (const char* p = text; p && p <= end;) {
        const char* token = ora_next_token(p);
        if (!token) break;
        fuzz::check(token >= p && token < end, "a token lies inside the text");
        fuzz::check(!white(*token) && *token != ',' && *token != '(' && *token != ')' && *token != '=',
                    "a token does not start at a separator");
        ora_is_clause_end(token);
        // Steps one character, not one token, so the walk also starts in the middle of words.
        p = token + 1;
    }
}

void blanks_and_line_ends(const char* text, size_t length) {
    const char* skipped = drv_skip_blanks(text);
    fuzz::check(skipped >= text && skipped <= text + length && !white(*skipped), "skip blanks");

    char* copy = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(copy, text, length + 1);
    drv_trim_line_end(copy);
    const size_t kept = std::strlen(copy);
    fuzz::check(kept <= length && std::memcmp(copy, text, kept) == 0, "trim keeps a prefix");
    // A text made only of line ends keeps its first character: "\r\n" becomes "\r". That is why
    // the last check below lets a single kept character be a line end.
    fuzz::check(length == 0 || kept >= 1, "the first character stays");
    for (size_t i = kept; i < length; ++i) fuzz::check(line_end(text[i]), "only CR, LF and tabs are trimmed");
    fuzz::check(kept <= 1 || !line_end(copy[kept - 1]), "no line end is left at the end");
    std::free(copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* text = fuzz::text_of(data, size);
    const size_t length = std::strlen(text);
    for_update(text);
    tokens(text, length);
    blanks_and_line_ends(text, length);
    std::free(text);
    return 0;
}
