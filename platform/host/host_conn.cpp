// A second connection of a transaction, made for a driver: a new context of
// the same driver, connected and disconnected through that driver's own
// commands.
#include "platform/host/host_internal.h"

using namespace qshost::detail;

namespace {

constexpr uint16_t kOpenDatabase = 3;
constexpr uint16_t kDisconnect = 4;
constexpr uint16_t kLogin = 35;

// The context whose dbms_name the driver passed: the new one talks to its driver.
DriverContext* context_of_name(const char* dbms_name) {
    for (DriverContext* ctx : state().context_order)
        if (ctx->dbms_name == dbms_name) return ctx;
    return nullptr;
}

bool given(const char* text) { return text && *text; }

bool made_here(DriverContext* ctx) { return state().second_contexts.count(ctx) != 0; }

}  // namespace

// The new context has a pool of its own, so the one passed only has to be live.
QS_HOST_API DriverContext* host_conn_create(HostPool* pool, const char* dbms_name, const char* server,
                                            const char* login_id, const char* password, const char* dbparm) {
    const DriverContext* creator = context_of_name(dbms_name);
    if (!pool_live(pool) || !creator) {
        misuse(pool, "host_conn_create", creator ? "the pool is not live" : "dbms_name is not a context's field");
        return nullptr;
    }
    if (in_driver_call() && planned_failure()) return nullptr;
    DriverContext* ctx = qshost::new_context(qshost::context_entry(creator));
    state().second_contexts.insert(ctx);
    std::memcpy(ctx->dbms_name, creator->dbms_name, sizeof ctx->dbms_name);
    qshost::set_text(ctx, &ctx->server_name, server);
    qshost::set_text(ctx, &ctx->log_id, login_id);
    qshost::set_text(ctx, &ctx->log_pass, password);
    qshost::set_text(ctx, &ctx->dbparm, dbparm);
    return ctx;
}

// The login, then the database when one is named; the outcome stays in the context.
QS_HOST_API void host_conn_connect(DriverContext* ctx, const char* database, const char* user_id, const char* db_pass,
                                   const char* lock) {
    if (!made_here(ctx)) {
        misuse(nullptr, "host_conn_connect", "context " + hex(ctx) + " was not made by host_conn_create");
        return;
    }
    qshost::set_text(ctx, &ctx->database, database);
    qshost::set_text(ctx, &ctx->user_id, user_id);
    qshost::set_text(ctx, &ctx->db_pass, db_pass);
    qshost::set_text(ctx, &ctx->lock, lock);
    qshost::send(ctx, kLogin);
    if (ctx->return_code == 0 && given(database)) qshost::send(ctx, kOpenDatabase);
}

QS_HOST_API void host_conn_destroy(DriverContext* ctx) {
    if (!made_here(ctx)) {
        misuse(nullptr, "host_conn_destroy", "context " + hex(ctx) + " was not made by host_conn_create");
        return;
    }
    if (ctx->connection) qshost::send(ctx, kDisconnect);
    qshost::release_host_objects(ctx);
    qshost::free_context(ctx);
}
