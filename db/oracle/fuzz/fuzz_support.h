// What the fuzz targets share: a host context made once, the input as a
// NUL-terminated text in a block of its own size (so that a read past the
// NUL is caught), the host name fields, and the checks of the statements
// handed to the syntax stream, which are then given back as the host does.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/common/fuzz/fuzz_host.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/fuzz/statement_check.h"
#include "platform/host/host_control.h"
#include "platform/sim/fuzz/fuzz_checks.h"

namespace fuzz {

// A fresh connection record on the shared context, as the generators read
// it: the default catalog owner, mixed case or not.
inline OraConnection* fresh_connection(bool mixed_case) {
    static OraConnection conn;
    std::memset(&conn, 0, sizeof conn);
    std::strcpy(conn.catalog_owner, "SYSTEM");
    conn.mixed_case = mixed_case;
    context()->connection = &conn;
    return &conn;
}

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

// A host name field of a record (CATALOG_NAME_SIZE) holding the name, cut there.
inline void set_name(char* field, const std::string& name, std::size_t size) {
    const std::size_t length = std::min(std::strlen(name.c_str()), size - 1);
    std::memcpy(field, name.c_str(), length);
    field[length] = '\0';
}

// Checks every statement handed to the syntax stream since the last reset,
// then gives them back.
inline void check_statements(DriverContext* ctx) {
    for (const qshost::SyntaxStatement& s : qshost::syntax_statements()) {
        if (!well_formed_statement(s.text)) {
            std::fprintf(stderr, "statement: %s\n", s.text.c_str());
            fail("every generated statement is well formed");
        }
    }
    release_syntax_list(ctx);
}

}  // namespace fuzz
