// A driver-shaped module for the qshost runs: it logs on to the installed
// simulated server, sends statements, writes the trace and answers records
// and lists, so that every kind of output line can be seen.  Like the
// drivers on NVXDBAPI it links the message registry, which the loader
// starts first, and opens DB-Library connections through it.
#include <cstring>
#include <string>

#include "db/common/commands.h"
#include "db/common/host_services.h"
#include "db/dblib/msg/dblib_registry.h"
#include "platform/sim/sim.h"
#include "platform/win16/win16_resources.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const win16::StringResource strings[] = {{1, "qshost test driver"}, {0, nullptr}};
const win16::ExportEntry exports[] = {{"TEST_ROUT", 1}, {"WEP", 2}, {nullptr, 0}};
const char* const needs[] = {"QSDBLMSG", nullptr};

void set_message(DriverContext* ctx, const std::string& text) {
    std::strncpy(ctx->message, text.c_str(), MESSAGE_SIZE - 1);
    ctx->message[MESSAGE_SIZE - 1] = '\0';
}

void log_on(DriverContext* ctx) {
    sim::Server* server = sim::current();
    if (!server) {
        ctx->return_code = 10002;
        return;
    }
    sim::Error error;
    const int session = server->logon("test", ctx->log_id ? ctx->log_id : "", ctx->log_pass ? ctx->log_pass : "",
                                      "*", sim::Error{1017, "wrong login", 0, 0}, &error);
    ctx->dbms_handle = static_cast<uint32_t>(session);
    if (!session) {
        ctx->return_code = error.number;
        set_message(ctx, error.text);
    }
}

// ctx->text holds statements separated by ';'; each is traced, then sent.
void execute(DriverContext* ctx) {
    sim::Server* server = sim::current();
    std::string all = ctx->text ? ctx->text : "";
    size_t start = 0;
    while (server && start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        const std::string statement = all.substr(start, end - start);
        const uint32_t saved = ctx->first_arg;
        ctx->first_arg = u32_from_ptr(statement.c_str());
        host_notify_sql(ctx);
        ctx->first_arg = saved;
        const sim::Reply reply = server->respond(static_cast<int>(ctx->dbms_handle), "test", statement);
        if (reply.error) {
            ctx->return_code = reply.error->number;
            set_message(ctx, reply.error->text);
            return;
        }
        start = end + 1;
    }
}

// A DB-Library login in the order the drivers on NVXDBAPI keep: the
// connection counted and the context registered first; a failed login
// leaves its messages queued under owner 0.
void dblib_open(DriverContext* ctx) {
    DBLIB_TASKINIT();
    if (DBLIB_DBINIT() < 0) {
        set_message(ctx, "dbinit() failed");
        ctx->return_code = STATUS_MESSAGE;
        return;
    }
    DBLIB_ADDPROCESS(ctx);
    LOGINREC* login = dblogin();
    if (ctx->log_id) dbsetlname(login, ctx->log_id, DBSETUSER);
    if (ctx->log_pass && *ctx->log_pass) dbsetlname(login, ctx->log_pass, DBSETPWD);
    const DBPROC dbproc = dbopen(login, ctx->server_name ? ctx->server_name : "");
    dbfreelogin(login);
    ctx->dbms_handle = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(dbproc)));
    if (dbproc) return;
    DBLIB_REMOVEPROCESS(ctx);
    DBLIB_DECRCONNECTS();
    ctx->return_code = STATUS_MESSAGE;
}

void dblib_close(DriverContext* ctx) {
    if (!ctx->dbms_handle) return;
    dbclose(static_cast<DBPROC>(ctx->dbms_handle));
    DBLIB_REMOVEPROCESS(ctx);
    DBLIB_DECRCONNECTS();
    ctx->dbms_handle = 0;
}

// Reads and removes the queued messages of the context's key, the first of
// them answered.
void dblib_take_messages(DriverContext* ctx) {
    const auto key = static_cast<int32_t>(ctx->dbms_handle);
    for (DblibMessage* m = DBLIB_GETERROR(key); m;) {
        if (ctx->return_code == 0) {
            ctx->return_code = m->number;
            set_message(ctx, m->text ? m->text : "");
        }
        DblibMessage* next = DBLIB_GETNEXTERROR(key, m);
        DBLIB_REMOVEERROR(m);
        m = next;
    }
}

void list_requests(DriverContext* ctx) {
    HostList* list = host_list_create(ctx->pool, ctx->alloc_owner);
    for (uint16_t menu : {4810, 4811}) {
        auto* item = static_cast<AdminDialogRequest*>(host_mem_alloc(ctx->pool, sizeof(AdminDialogRequest), 0));
        item->parent_window = static_cast<uint16_t>(menu - 4809);
        item->menu_id = menu;
        host_list_append(list, item);
    }
    ctx->result = u32_from_ptr(list);
}

}  // namespace

TEST_EXPORT const win16::ModuleResources qs_module_resources = {"QSTEST", strings, exports, 2048, nullptr, needs};

TEST_EXPORT int16_t drv_lib_main(HINSTANCE, WORD, WORD, LPSTR) noexcept { return 1; }
TEST_EXPORT int16_t WEP(int16_t) noexcept { return 1; }

TEST_EXPORT int16_t TEST_ROUT(DriverContext* ctx) noexcept {
    ctx->return_code = 0;
    ctx->result = 0;
    ctx->message[0] = '\0';
    switch (ctx->command) {
        case CMD_LOGIN: log_on(ctx); break;
        case CMD_EXECUTE_IMMEDIATE: execute(ctx); break;
        case CMD_OPEN_DATABASE: dblib_open(ctx); break;
        case CMD_DISCONNECT: dblib_close(ctx); break;
        case CMD_ROLLBACK: dblib_take_messages(ctx); break;
        case CMD_CONNECT: ctx->result = ctx->first_arg; break;  // the request back, to show it
        case CMD_LIST_TABLES: list_requests(ctx); break;
        case CMD_OPEN_ADMIN_DIALOG:  // a question outside any dialog, about text when it is set
            ctx->result = static_cast<uint32_t>(MessageBox(0, ctx->text ? ctx->text : "Sure?", "Test", MB_YESNO));
            break;
        case CMD_FETCH:  // word_arg rows, then no more
            if (ctx->word_arg == 0) ctx->return_code = STATUS_NO_MORE_ROWS;
            else --ctx->word_arg;
            break;
        case CMD_EXPLAIN:
            set_message(ctx, "line one\nline \"two\"");
            ctx->return_code = STATUS_MESSAGE;
            break;
        case CMD_GET_PUBLIC_NAME: ctx->result = u32_from_ptr(host_mem_strdup(ctx->pool, "PUBLIC", 0)); break;
        case CMD_COMMIT: {  // a fault of the driver's: one block freed twice
            void* block = host_mem_alloc(ctx->pool, 8, 0);
            host_mem_free(ctx->pool, block);
            host_mem_free(ctx->pool, block);
            break;
        }
        default: break;
    }
    ctx->sql_code = SQL_CODE(ctx->return_code);
    return 0;
}
