// The connection record's birth and its DBParm options: the record with its
// statement buffer and generated names at CMD_LOGIN (and at
// CMD_SHARE_CONNECTION, which makes a record the same way), and the
// options read again on CMD_APPLY_DBPARM.
#include <cstdio>
#include <cstring>

#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/informix/inf_driver.h"

namespace {

// The longest option texts the login block takes.
constexpr std::size_t kServiceLimit = 18;
constexpr std::size_t kProtocolLimit = 18;
constexpr std::size_t kDbPathLimit = 128;

// A login-block text of the options: taken when not empty and shorter than
// the field's limit, else left out.
void put_login_text(char* field, std::size_t limit, const DbParmEntry* e) {
    if (!e->value) return;
    const std::size_t length = std::strlen(e->value);
    if (length == 0 || length > limit) return;
    std::memcpy(field, e->value, length);
    field[length] = '\0';
}

void apply_entry(InfConnection* conn, const DbParmEntry* e) {
    auto is = [e](const char* keyword) { return drv_equal_ignoring_case(e->keyword, keyword); };
    EsqlLoginBlock& login = conn->login_image;
    if (is("Scroll")) conn->scroll = static_cast<uint16_t>(e->number);
    else if (is("DISABLEBIND")) {
        if (e->number != 0) conn->flags |= INF_DISABLE_BIND;
    } else if (is("INET_SERVICE")) put_login_text(login.service, kServiceLimit, e);
    else if (is("INET_DBPATH")) put_login_text(login.dbpath, kDbPathLimit, e);
    else if (is("INET_PROTOCOL")) put_login_text(login.protocol, kProtocolLimit, e);
    else if (is("ThreadSafe")) conn->thread_safe = static_cast<uint16_t>(e->number);
}

// The driver's one answer to memory it cannot have.
void fail_for_memory(DriverContext* ctx) {
    MessageBox(0, "Not Enough Memory To Load QS Interface To Informix", "Load Error", MB_SYSTEMMODAL | MB_OK);
    ctx->return_code = STATUS_MESSAGE;
}

// The statement buffer: shareable global memory, locked for the record's life.
bool allocate_sql_buffer(InfConnection* conn) {
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, INF_SQL_BUFFER_SIZE);
    char* buffer = memory ? static_cast<char*>(GlobalLock(memory)) : nullptr;
    if (!buffer) {
        if (memory) GlobalFree(memory);
        return false;
    }
    conn->sql_buffer = buffer;
    conn->sql_buffer_memory = memory;
    conn->sql_buffer_size = INF_SQL_BUFFER_SIZE;
    return true;
}

// Six names no other record of the process has: "qs", the tick count and
// the driver's counter, in hexadecimal.
void generate_names(InfConnection* conn) {
    char* const names[] = {conn->positioned_cursor_name,        conn->cursor_name,
                           conn->positioned_scroll_cursor_name, conn->statement_name,
                           conn->positioned_scroll_statement_name, conn->positioned_statement_name};
    const unsigned long ticks = GetTickCount();
    for (char* name : names) {
        const unsigned long counter = ++inf_state().name_counter;
        std::snprintf(name, INF_NAME_SIZE, "%s%lx%lx", "qs", ticks, counter);
    }
}

}  // namespace

void inf_new_connection(DriverContext* ctx) {
    const uint32_t first_arg = ctx->first_arg;
    host_dbparm_parse(ctx);
    HostList* list = ptr_from_u32<HostList>(ctx->result);
    ctx->result = 0;
    auto* conn = static_cast<InfConnection*>(host_mem_alloc(ctx->pool, sizeof(InfConnection), 0));
    ctx->connection = conn;
    if (conn) {
        std::memset(conn, 0, sizeof *conn);
        inf_apply_dbparm(ctx, list);
        generate_names(conn);
    } else {
        fail_for_memory(ctx);
    }
    if (list) {
        ctx->first_arg = u32_from_ptr(list);
        host_dbparm_free(ctx);
    }
    ctx->first_arg = first_arg;
}

void inf_apply_dbparm(DriverContext* ctx, HostList* list) {
    ctx->no_delimit = 1;
    InfConnection* conn = inf_connection(ctx);
    if (!conn) return;
    if (!conn->sql_buffer && !allocate_sql_buffer(conn)) {
        fail_for_memory(ctx);
        return;
    }
    std::memset(&conn->login_image, 0, sizeof conn->login_image);
    for (HostListNode* n = list ? list->head : nullptr; n; n = n->next)
        if (n->item) apply_entry(conn, static_cast<const DbParmEntry*>(n->item));
}
