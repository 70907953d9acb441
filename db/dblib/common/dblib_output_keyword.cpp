// The scan of a parameter declaration in a procedure's upper-case source
// text for the word OUTPUT (or OUT).
#include <cstring>

#include "db/dblib/common/dblib_driver.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool ends_word(char c) { return c == '\0' || is_blank(c) || c == '=' || c == ',' || c == '(' || c == ')'; }

// Past a quoted text that starts at p; a doubled quote does not close it.
const char* past_quoted(const char* p) {
    const char quote = *p++;
    while (*p) {
        if (*p == quote && p[1] != quote) return p + 1;
        if (*p == quote) ++p;
        ++p;
    }
    return p;
}

}  // namespace

int16_t drv_find_output_keyword(DriverContext*, const char* text) {
    const char* p = text;
    int depth = 0;
    for (;;) {
        while (is_blank(*p) || *p == '(' || *p == ')') depth += *p == '(' ? 1 : *p == ')' ? -1 : 0, ++p;
        if (*p == '\0' || (*p == ',' && depth <= 0)) return 0;
        if (p[0] == 'A' && p[1] == 'S' && is_blank(p[2])) return 0;
        if (p[0] == '/' && p[1] == '*') {
            const char* close = std::strstr(p + 2, "*/");
            p = close ? close + 2 : p + std::strlen(p);
            continue;
        }
        if (*p == '\'' || *p == '"') {
            p = past_quoted(p);
            continue;
        }
        const char* word = p;
        while (!ends_word(*p)) ++p;
        const auto length = static_cast<size_t>(p - word);
        if ((length == 3 || length == 6) && std::strncmp(word, "OUTPUT", length) == 0) return 1;
        if (*p == '\0') return 0;
        if (*p == ',' && depth <= 0) return 0;
        if (*p == '(') ++depth;
        if (*p == ')') --depth;
        ++p;
    }
}
