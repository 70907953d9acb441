// What the fuzz targets share: a host context made once, the input as a
// NUL-terminated text in a block of its own size (so that a read past the
// NUL is caught), and a check that the host saw no misuse.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/common/host_services.h"
#include "platform/host/host_control.h"

namespace fuzz {

inline DriverContext* context() {
    static DriverContext* ctx = qshost::new_context(nullptr);
    return ctx;
}

// The input up to its first NUL, in a malloc block of exactly that size + 1.
inline char* text_of(const uint8_t* data, size_t size) {
    const size_t length = strnlen(reinterpret_cast<const char*>(data), size);
    char* text = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(text, data, length);
    text[length] = '\0';
    return text;
}

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
inline void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

inline int live_blocks() { return qshost::pool_stats(context()->pool).live_blocks; }

// Gives back the statements the syntax streams handed to the host (each an
// item holding a pool copy of the text), as the host does once it ran them.
inline void release_syntax_list(DriverContext* ctx) {
    HostList* list = ctx->syntax_list;
    if (!list) return;
    for (HostListNode* n = list->head; n; n = n->next) {
        char* text = nullptr;
        std::memcpy(&text, n->item, sizeof text);
        host_mem_free(ctx->pool, text);
        host_mem_free(ctx->pool, n->item);
    }
    host_list_destroy(list);
    ctx->syntax_list = nullptr;
}

}  // namespace fuzz
