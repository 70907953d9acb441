// The client connection and the database: opening (own or shared), the
// server's properties, the isolation level, the current user and site, the
// closes, and the transaction steps that run only when the database logs.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/informix/inf_driver.h"
#include "db/informix/inf_statements.h"

namespace {

constexpr char kDatabaseStatement[] = "db_id_";
constexpr char kVersionSelect[] = " select owner from 'informix' . systables where tabname = ' VERSION'";
constexpr char kSiteAndUserSelect[] = " select SITENAME , USER from 'informix' . systables where tabid = 1";
constexpr char kUserSelect[] = " select USER from 'informix' . systables where tabid = 1";
constexpr char kDefaultVersion[] = "5.10";
constexpr std::size_t kLoginFieldSize = 19;
constexpr int kRowTextSize = 20;

struct IsolationLevel {
    const char* lock;
    const char* statement;
};
constexpr IsolationLevel kIsolationLevels[] = {
    {"DIRTY READ", " set isolation to dirty read"},
    {"COMMITTED READ", " set isolation to committed read"},
    {"CURSOR STABILITY", " set isolation to cursor stability"},
    {"REPEATABLE READ", " set isolation to repeatable read"},
};

bool failed() { return esql_sqlca.sqlcode != 0; }

// Reports the client's failure when there is one; true when there was.
bool reported(DriverContext* ctx) {
    if (!failed()) return false;
    inf_set_error_from_sqlca(ctx);
    return true;
}

// Ending a transaction that is not open (-255) is no failure.
void end_transaction(DriverContext* ctx, void (*statement)()) {
    statement();
    if (esql_sqlca.sqlcode != ESQL_ERR_NO_TRANSACTION) reported(ctx);
}

std::size_t text_length(const char* text) { return text ? std::strlen(text) : 0; }

// A name the login block cannot hold is refused, not cut or left out.
bool login_names_fit(DriverContext* ctx) {
    const struct {
        const char* text;
        std::size_t limit;
        InfString refusal;
    } names[] = {
        {ctx->database, INF_DATABASE_NAME_SIZE - 1, INF_STR_DATABASE_TOO_LONG},
        {ctx->server_name, kLoginFieldSize, INF_STR_SERVER_TOO_LONG},
        {ctx->user_id, kLoginFieldSize, INF_STR_USER_TOO_LONG},
        {ctx->db_pass, kLoginFieldSize, INF_STR_PASSWORD_TOO_LONG},
    };
    for (const auto& name : names) {
        if (text_length(name.text) > name.limit) {
            drv_fail_with(ctx, name.refusal);
            return false;
        }
    }
    return true;
}

// One login field: the characters and their count, or absent.
void put_login_field(char* field, uint8_t* length, const char* text) {
    const std::size_t size = text_length(text);
    if (size == 0 || size > kLoginFieldSize) {
        *length = ESQL_LOGIN_ABSENT;
        return;
    }
    std::memset(field, 0, kLoginFieldSize);
    std::memcpy(field, text, size);
    *length = static_cast<uint8_t>(size);
}

void* open_own_connection(DriverContext* ctx, const InfConnection* conn) {
    InfDriverState& state = inf_state();
    EsqlLoginBlock& block = state.login_block;
    block = conn->login_image;
    put_login_field(block.host, &block.host_length, ctx->server_name);
    put_login_field(block.user, &block.user_length, ctx->user_id);
    put_login_field(block.password, &block.password_length, ctx->db_pass);
    void* handle = GetConnect(&block);
    if (handle) {
        ++state.own_connections;
        // GetConnect makes it the client's current connection.
        state.current_handle = handle;
    }
    return handle;
}

// DATABASE through "database ?" with the name as its one input.
bool open_database(DriverContext* ctx, InfConnection* conn) {
    esql_prepare(kDatabaseStatement, "database ?");
    if (!failed()) {
        EsqlItem item{};
        item.type = ESQL_C_CHAR;
        item.length = INF_DATABASE_NAME_SIZE;
        item.data = conn->database_name;
        EsqlDescriptor input{};
        input.count = 1;
        input.items = &item;
        esql_execute(kDatabaseStatement, &input);
    }
    if (!reported(ctx)) return true;
    esql_free(kDatabaseStatement);
    return false;
}

bool warning(int index) { return esql_sqlca.sqlwarn[index] == 'W'; }

void read_database_properties(InfConnection* conn) {
    conn->ansi = warning(2) ? conn->ansi | 1 : conn->ansi & ~1;
    conn->online = warning(3) ? 1 : 0;
    conn->flags = warning(1) ? conn->flags | INF_LOGGING : conn->flags & ~INF_LOGGING;
    conn->local_engine = warning(4) ? 1 : 0;
}

// A one-item output descriptor over a character buffer.
struct TextOutput {
    EsqlItem item{};
    EsqlDescriptor descriptor{};
    TextOutput(char* buffer, uint16_t size) {
        item.type = ESQL_C_CHAR;
        item.length = size;
        item.data = buffer;
        descriptor.count = 1;
        descriptor.items = &item;
    }
};

void read_version(InfConnection* conn) {
    TextOutput output(conn->version_row, sizeof conn->version_row);
    esql_select_into(kVersionSelect, nullptr, &output.descriptor);
    if (failed()) drv_copy_bounded(conn->version_text, sizeof conn->version_text, kDefaultVersion);
    else drv_copy_bounded(conn->version_text, sizeof conn->version_text,
                          drv_trim_trailing_blanks(std::string_view(conn->version_row, strnlen(conn->version_row,
                                                                                               sizeof conn->version_row))));
    esql_sqlca.sqlcode = 0;
    conn->version_major = static_cast<uint16_t>(std::atoi(conn->version_text));
}

bool set_isolation(DriverContext* ctx, const InfConnection* conn) {
    if (!ctx->lock || !inf_logs(conn) || !conn->online) return true;
    for (const IsolationLevel& level : kIsolationLevels) {
        if (!drv_equal_ignoring_case(ctx->lock, level.lock)) continue;
        esql_execute_static(level.statement, nullptr);
        return !reported(ctx);
    }
    return true;
}

// Learns what the opened database and its server are, and sets the
// isolation level: false when a step failed and was reported.
bool learn_database(DriverContext* ctx, InfConnection* conn) {
    if (!conn->thread_safe && !open_database(ctx, conn)) return false;
    read_database_properties(conn);
    if (!conn->thread_safe) {
        esql_free(kDatabaseStatement);
        if (reported(ctx)) return false;
    }
    read_version(conn);
    if (conn->online) conn->local_engine = 0;
    conn->flags = conn->online ? conn->flags & ~INF_NOT_ONLINE : conn->flags | INF_NOT_ONLINE;
    return set_isolation(ctx, conn);
}

// Rolls back open work and lets the client connection go; a failure is
// reported and the close goes on.
void release_own_connection(DriverContext* ctx, InfConnection* conn, bool close_database) {
    InfDriverState& state = inf_state();
    if (state.own_connections > 0) --state.own_connections;
    if (inf_logs(conn)) end_transaction(ctx, esql_rollback_work);
    if (close_database) {
        esql_close_database();
        reported(ctx);
    }
    if (!conn->thread_safe) {
        esql_release_connection(conn->client_handle);
        if (state.own_connections == 0) esql_release_memory(nullptr, ESQL_MEMORY_CONNECTION);
    }
    conn->client_handle = nullptr;
    state.current_handle = nullptr;
}

// The close of either kind: the cursor and the host's statement first; a
// sharer stops there and keeps its parent's connection.
void close_connection(DriverContext* ctx, bool close_database) {
    inf_close_cursor(ctx);
    host_reset_statement(ctx);
    InfConnection* conn = inf_connection(ctx);
    if (!conn || !conn->client_handle || ctx->parent) return;
    release_own_connection(ctx, conn, close_database);
}

// A pool copy of text in place of old, which is given back; by value, since
// the context's fields are packed.
char* replaced_text(DriverContext* ctx, char* old, std::string_view text) {
    if (old) host_mem_free(ctx->pool, old);
    return drv_pool_copy(ctx, text);
}

std::string_view trimmed(const char* row) {
    return drv_trim_trailing_blanks(std::string_view(row, strnlen(row, kRowTextSize)));
}

}  // namespace

void inf_connect(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    const InfConnection* parent = ctx->parent ? inf_connection(ctx->parent) : nullptr;
    if (!conn || (ctx->parent && !parent)) {
        drv_fail_with(ctx, INF_STR_NOT_LOGGED_IN);
        return;
    }
    if (!login_names_fit(ctx)) return;
    // A record opened again (a retry after a failed open) lets its earlier
    // connection go first, so that none is left open and counted; releasing
    // it closes its database.
    if (conn->client_handle) close_connection(ctx, false);
    esql_sqlca.sqlcode = 0;
    conn->client_handle = parent ? parent->client_handle : open_own_connection(ctx, conn);
    if (!conn->thread_safe) {
        if (!conn->client_handle) {
            drv_fail_with(ctx, INF_STR_GETCONNECT_FAILED);
            return;
        }
        esql_sqlca.sqlcode = 0;
        if (!SetConnect(conn->client_handle)) {
            drv_fail_with(ctx, INF_STR_SETCONNECT_FAILED);
            return;
        }
    }
    inf_state().current_handle = conn->client_handle;
    if (parent) {
        ctx->dbms_handle = ctx->parent->dbms_handle;
        return;
    }
    if (!ctx->database || !ctx->database[0]) return;
    drv_copy_bounded(conn->database_name, sizeof conn->database_name, ctx->database);
    if (!learn_database(ctx, conn)) return;
    ctx->dbms_handle = inf_state().own_connections;
    inf_commit(ctx);
}

void inf_get_site_and_user(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    if (!conn) return;
    char site[kRowTextSize] = {}, user[kRowTextSize] = {};
    EsqlItem items[2] = {};
    EsqlItem* user_item = conn->online ? &items[1] : &items[0];
    items[0] = {ESQL_C_CHAR, kRowTextSize, site, nullptr, nullptr, {}};
    *user_item = {ESQL_C_CHAR, kRowTextSize, user, nullptr, nullptr, {}};
    EsqlDescriptor output{};
    output.count = conn->online ? 2 : 1;
    output.items = items;
    esql_select_into(conn->online ? kSiteAndUserSelect : kUserSelect, nullptr, &output);
    if (!failed()) {
        const std::string_view user_name = trimmed(user);
        // A local engine is never OnLine.
        if (!conn->online && drv_equal_ignoring_case(std::string(user_name).c_str(), "pcuser")) conn->local_engine = 1;
        ctx->user_id = replaced_text(ctx, ctx->user_id, user_name);
        ctx->server_name = replaced_text(ctx, ctx->server_name,
                                         conn->online ? trimmed(site) : std::string_view(conn->local_engine ? "Local" : "SE"));
    }
    inf_commit(ctx);
}

void inf_close_connection(DriverContext* ctx) { close_connection(ctx, true); }

// Also rolls back and releases while another connection of the driver is
// open, so that the dialog's next connect leaves nothing behind.
void inf_close_connection_for_dialog(DriverContext* ctx) { close_connection(ctx, false); }

void inf_disconnect(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    if (!conn) return;
    inf_close_connection(ctx);
    inf_drop_bind_items(ctx);
    inf_release_kept_values(ctx);
    if (conn->column_descriptors) host_mem_free(ctx->pool, conn->column_descriptors);
    if (conn->sql_buffer_memory) {
        GlobalUnlock(conn->sql_buffer_memory);
        GlobalFree(conn->sql_buffer_memory);
    }
    host_mem_free(ctx->pool, conn);
    ctx->connection = nullptr;
}

void inf_commit(DriverContext* ctx) {
    const InfConnection* conn = inf_connection(ctx);
    if (!conn) return;
    if (conn->flags & INF_POSITIONED) {
        inf_close_cursor(ctx);
        return;
    }
    if (inf_logs(conn)) end_transaction(ctx, esql_commit_work);
}

void inf_rollback(DriverContext* ctx) {
    if (inf_logs(inf_connection(ctx))) end_transaction(ctx, esql_rollback_work);
}

void inf_begin(DriverContext* ctx) {
    const InfConnection* conn = inf_connection(ctx);
    if (!inf_logs(conn) || (conn->ansi & 1)) return;
    esql_begin_work();
    reported(ctx);
}
