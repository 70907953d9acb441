// Whether a statement the driver generated is well formed as SQL text: each
// delimited name ("...") and string literal ('...') is closed, an embedded
// quote doubled, and outside them no ";" ends the statement early and no
// "--" or "/*" turns the rest into a comment.  Shared by the fuzz targets of
// the generators and their unit test.
#pragma once

#include <string_view>

namespace fuzz {

inline bool well_formed_statement(std::string_view text) {
    char open = 0;  // the quote of the name or literal we are in
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\0') return false;
        if (open) {
            if (c != open) continue;
            if (next == open) ++i;
            else open = 0;
        } else if (c == '\'' || c == '"') {
            open = c;
        } else if (c == ';' || (c == '-' && next == '-') || (c == '/' && next == '*')) {
            return false;
        }
    }
    return open == 0;
}

}  // namespace fuzz
