// Small text routines that every driver links.
#include "db/common/drv_text.h"

#include <cstring>

const char* drv_skip_blanks(const char* position) {
    if (!position) return nullptr;
    while (*position == ' ' || *position == '\t' || *position == '\r' || *position == '\n') ++position;
    return position;
}

char* drv_skip_blanks(char* position) {
    return const_cast<char*>(drv_skip_blanks(static_cast<const char*>(position)));
}

void drv_trim_line_end(char* text) {
    if (!text) return;
    std::size_t length = std::strlen(text);
    while (length > 1 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '\t'))
        --length;
    text[length] = '\0';
}
