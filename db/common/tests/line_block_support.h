// What the tests of the drivers that leave finished statements in the
// syntax list read: a statement as its block of 120-character lines, and
// the list's statements, taken and freed as the host does.
#pragma once

#include <string>
#include <vector>

#include "db/common/context.h"
#include "db/common/host_services.h"

namespace line_blocks {

using Lines = std::vector<std::string>;

// One statement as a block of 120-character lines; a line starting with
// ">" is a continuation line, indented by 7 blanks.
inline std::string block(const Lines& lines) {
    std::string text;
    for (const std::string& l : lines) {
        const std::string line = l.rfind(">", 0) == 0 ? "       " + l.substr(1) : l;
        text += line + std::string(line.size() < 120 ? 120 - line.size() : 0, ' ');
    }
    return text;
}

// The statements of the syntax list, each item a far pointer to its text.
inline Lines syntax_statements(const DriverContext* ctx) {
    Lines texts;
    for (HostListNode* n = ctx->syntax_list ? ctx->syntax_list->head : nullptr; n; n = n->next)
        texts.push_back(*static_cast<const char* const*>(n->item));
    return texts;
}

// The host takes the list and frees it.
inline Lines take_syntax_statements(DriverContext* ctx) {
    Lines texts = syntax_statements(ctx);
    if (HostList* list = ctx->syntax_list) {
        for (HostListNode* n = list->head; n; n = n->next) {
            host_mem_free(ctx->pool, *static_cast<char**>(n->item));
            host_mem_free(ctx->pool, n->item);
        }
        host_list_destroy(list);
        ctx->syntax_list = nullptr;
    }
    return texts;
}

}  // namespace line_blocks
