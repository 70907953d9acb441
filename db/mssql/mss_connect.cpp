// The connection: login, the database with its isolation level and text
// size, the login language's date order, a second context sharing the
// connection, the current user and disconnect.
#include <cstring>
#include <string>

#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_driver.h"
#include "db/mssql/mss_host_fetch.h"
#include "db/mssql/mss_registry.h"

namespace {

constexpr const char* kInvalidDatabase = "Invalid Database Name";

struct IsolationLevel {
    const char* code;
    const char* level;
};
constexpr IsolationLevel kIsolationLevels[] = {
    {"RU", "READ UNCOMMITTED"}, {"RC", "READ COMMITTED"}, {"RR", "REPEATABLE READ"}, {"TS", "SERIALIZABLE"}};

// What the login holds while it runs, given back on every way out.
struct LoginRun {
    DriverContext* ctx;
    int16_t slot;
    uint32_t first_arg;
    HostList* options = nullptr;
    LOGINREC* login = nullptr;

    // Frees the login record and the DBParm list; releases the slot unless
    // the connection keeps it.
    void end(bool keep_slot) {
        if (login) dbfreelogin(login);
        login = nullptr;
        if (!keep_slot) mss_slot_release(slot);
        if (options) {
            ctx->first_arg = u32_from_ptr(options);
            host_dbparm_free(ctx);
            options = nullptr;
        }
        ctx->first_arg = first_arg;
    }
};

void* zeroed(DriverContext* ctx, uint32_t size) {
    void* block = host_mem_alloc(ctx->pool, size, 0);
    if (block) std::memset(block, 0, size);
    return block;
}

void free_text(DriverContext* ctx, char** text) {
    if (*text) host_mem_free(ctx->pool, *text);
    *text = nullptr;
}

// The record of an opened connection with its defaults; NULL when memory ran out.
MssConnection* new_record(DriverContext* ctx, int16_t slot) {
    auto* conn = static_cast<MssConnection*>(zeroed(ctx, sizeof(MssConnection)));
    if (!conn) return nullptr;
    conn->work_buffer = static_cast<char*>(zeroed(ctx, MSS_WORK_BUFFER_SIZE));
    if (!conn->work_buffer) {
        host_mem_free(ctx->pool, conn);
        return nullptr;
    }
    conn->log = 1;
    conn->slot = slot;
    conn->cursor_scroll = DBCURSOR_DYNAMIC;
    conn->cursor_lock = DBCURSOR_OPT;
    conn->flags = MSS_STATIC_BIND;
    std::strcpy(conn->date_order, "MDY");
    return conn;
}

void free_record(DriverContext* ctx, MssConnection* conn) {
    for (char** text : {&conn->appname, &conn->host, &conn->work_buffer, &conn->text_limit, &conn->plan_text,
                        &conn->batch_exec, &conn->batch_declare, &conn->batch_assign, &conn->batch_select})
        free_text(ctx, text);
    mss_free_decimal_stage(ctx, conn);
    host_mem_free(ctx->pool, conn);
}

// The login after dbopen answered: a handle and no message is a connection.
void finish_login(LoginRun& run, DBPROC dbproc) {
    DriverContext* ctx = run.ctx;
    if (!dbproc || mss_pick_slot_message(run.slot)) {
        mss_set_error_from_slot(ctx, run.slot);
        if (dbproc) dbclose(dbproc);  // opened, but refused by its message: not kept
        ctx->dbms_handle = 0;
        run.end(false);
        return;
    }
    dbfreelogin(run.login);
    run.login = nullptr;
    MssConnection* conn = new_record(ctx, run.slot);
    if (!conn) {
        dbclose(dbproc);
        ctx->dbms_handle = 0;
        mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
        run.end(false);
        return;
    }
    ctx->connection = conn;
    ctx->no_delimit = 1;
    mss_slot_bind(dbproc, run.slot);
    if (run.options) mss_dbparm_catalog_owner(ctx, run.options, conn);
    else std::strcpy(conn->catalog_owner, "dbo");
    mss_apply_dbparm(ctx, run.options);
    mss_load_date_order(ctx);
    run.end(true);
}

// Reads every result of the batch just sent; of each that has rows,
// column 1 is bound into `into` and `on_row` runs for every row.  Answers
// whether the results ended normally.
template <typename OnRow>
bool read_first_column(DBPROC dbproc, int16_t bind_type, DBINT size, void* into, OnRow on_row) {
    for (;;) {
        const RETCODE answer = dbresults(dbproc);
        if (answer == DB_NO_MORE_RESULTS) return true;
        if (answer == FAIL) return false;
        if (!dbapi_command_can_return_rows(dbproc) || dbnumcols(dbproc) == 0) continue;
        if (dbbind(dbproc, 1, bind_type, size, into) == FAIL) return false;
        for (int16_t row = dbnextrow(dbproc); row != DB_NO_MORE_ROWS; row = dbnextrow(dbproc)) {
            if (row == FAIL) return false;
            on_row();
        }
    }
}

bool sent(DBPROC dbproc, const char* text) { return dbcmd(dbproc, text) == SUCCEED && dbsqlexec(dbproc) == SUCCEED; }

// One user-name query with the login id as its literal; answers whether a
// row came, or false with the failure reported.
bool user_name_query(DriverContext* ctx, const char* head, const char* tail, bool* failed) {
    std::string sql = head;
    drv_append_literal(sql, ctx->log_id);
    sql += tail;
    const DBPROC dbproc = mss_dbproc(ctx);
    char name[MSS_USER_NAME_SIZE] = {};
    bool found = false;
    const bool read = sent(dbproc, sql.c_str()) && read_first_column(dbproc, NTBSTRINGBIND, sizeof name, name, [&] {
                          if (ctx->user_id) host_mem_free(ctx->pool, ctx->user_id);
                          ctx->user_id = host_mem_strdup(ctx->pool, name, ctx->alloc_owner);
                          found = true;
                      });
    if (!read) {
        mss_set_error_from_server(ctx);
        *failed = true;
    }
    return found;
}

// A value that goes into "SET TRANSACTION ISOLATION LEVEL", or NULL.
const char* isolation_level(const char* code) {
    for (const IsolationLevel& i : kIsolationLevels)
        if (drv_equal_ignoring_case(code, i.code)) return i.level;
    return nullptr;
}

// A set-up statement of the database: a failure or a message is cancelled
// and reported, and the next one still runs.
void set_up(DriverContext* ctx, const std::string& sql) {
    const DBPROC dbproc = mss_dbproc(ctx);
    if (!sent(dbproc, sql.c_str()) || mss_pick_message(ctx)) {
        mss_cancel(ctx);
        mss_set_error_from_server(ctx);
        return;
    }
    if (!mss_read_all_results(dbproc)) mss_set_error_from_server(ctx);
}

// dbuse takes the name as the server's use statement does, so only a plain
// name of at most 30 characters goes there.
bool acceptable_database(DriverContext* ctx, const char* name) {
    return std::strlen(name) <= static_cast<size_t>(MSS_DATABASE_NAME_MAX) && mss_is_plain_identifier(ctx, name);
}

// A context holds one connection: a second login or share would lose the
// first one's handle, slot and blocks, so it is refused.
bool refused_while_connected(DriverContext* ctx) {
    if (!mss_connection(ctx)) return false;
    drv_fail_with(ctx, MSS_STR_ALREADY_CONNECTED);
    return true;
}

}  // namespace

void mss_connect(DriverContext* ctx) {
    if (refused_while_connected(ctx)) return;
    const int16_t slot = mss_slot_claim();
    if (slot < 0) {
        mss_fail_text(ctx, "dbinit() failed");
        return;
    }
    LoginRun run{ctx, slot, ctx->first_arg};
    host_dbparm_parse(ctx);
    run.options = ptr_from_u32<HostList>(ctx->result);
    ctx->result = 0;
    run.login = dblogin();
    if (!run.login) {
        run.end(false);
        mss_fail_text(ctx, "dblogin() failed");
        return;
    }
    const bool secure = mss_dbparm_login_record(ctx, run.options, run.login);
    const char* log_id = drv_or_empty(ctx->log_id);
    if (secure) {
        dbsetlname(run.login, nullptr, DBSETSECURE);
    } else if (!*log_id) {
        drv_load_message(ctx, MSS_STR_INVALID_LOGIN_ID, MESSAGE_SIZE);
        ctx->return_code = STATUS_INVALID_LOGIN;
        run.end(false);
        return;
    }
    dbsetlname(run.login, log_id, DBSETUSER);
    if (ctx->log_pass && *ctx->log_pass) dbsetlname(run.login, ctx->log_pass, DBSETPWD);
    dbsetlname(run.login, nullptr, DBSETVERSION60);
    const DBPROC dbproc = dbopen(run.login, drv_or_empty(ctx->server_name));
    ctx->dbms_handle = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(dbproc)));
    finish_login(run, dbproc);
}

void mss_load_date_order(DriverContext* ctx) {
    MssConnection* conn = mss_connection(ctx);
    if (!conn) return;
    std::strcpy(conn->date_order, "MDY");
    const DBPROC dbproc = mss_dbproc(ctx);
    int16_t language = 0;
    bool row = false;
    if (!sent(dbproc, "select @@langid ")) {
        mss_discard_messages(ctx);
        return;
    }
    if (!read_first_column(dbproc, SMALLBIND, 0, &language, [&] { row = true; }) || !row) {
        mss_discard_messages(ctx);
        return;
    }
    row = false;
    if (dbfcmd(dbproc, "select dateformat from master.dbo.syslanguages where langid = %u",
               static_cast<unsigned>(static_cast<uint16_t>(language))) == FAIL ||
        dbsqlexec(dbproc) == FAIL) {
        mss_discard_messages(ctx);
        return;
    }
    if (read_first_column(dbproc, NTBSTRINGBIND, sizeof conn->date_order, conn->date_order, [&] { row = true; }) && row)
        AnsiUpper(conn->date_order);
    // The load never reports: nothing it met may fail a later command.
    mss_discard_messages(ctx);
}

void mss_use_database(DriverContext* ctx) {
    MssConnection* conn = mss_connection(ctx);
    if (!conn) {
        mss_set_error_from_server(ctx);
        return;
    }
    if (conn->flags & MSS_CURSOR_CONNECTION) {
        if (!conn->work_buffer) {
            conn->work_buffer = static_cast<char*>(zeroed(ctx, MSS_WORK_BUFFER_SIZE));
            if (!conn->work_buffer) mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
        }
        return;
    }
    const char* database = drv_or_empty(ctx->database);
    if (!acceptable_database(ctx, database)) {
        mss_fail_text(ctx, kInvalidDatabase);
        return;
    }
    if (dbuse(mss_dbproc(ctx), database) == FAIL) {
        if (mss_pick_message(ctx)) mss_set_error_from_server(ctx);
        else mss_fail_text(ctx, kInvalidDatabase);
        return;
    }
    // A notice of the change is no failure of the statements after it.
    mss_discard_messages(ctx);
    if (const char* level = ctx->lock && *ctx->lock ? isolation_level(ctx->lock) : nullptr)
        set_up(ctx, std::string("SET TRANSACTION ISOLATION LEVEL ") + level);
    if (conn->text_limit) set_up(ctx, std::string("SET TEXTSIZE ") + conn->text_limit);
}

void mss_clone_connection(DriverContext* ctx) {
    if (refused_while_connected(ctx)) return;
    const DriverContext* other = ptr_from_u32<const DriverContext>(ctx->first_arg);
    const MssConnection* lender = other ? mss_connection(other) : nullptr;
    if (!lender) {
        mss_set_error_from_server(ctx);
        return;
    }
    auto* conn = static_cast<MssConnection*>(zeroed(ctx, sizeof(MssConnection)));
    if (!conn) {
        mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
        return;
    }
    conn->flags = static_cast<uint8_t>(MSS_CURSOR_CONNECTION | (lender->flags & (MSS_STATIC_BIND | MSS_DATETIME_ALLOWED)));
    conn->borrowed = 1;
    conn->cursor_scroll = lender->cursor_scroll;
    conn->cursor_lock = lender->cursor_lock != 0 ? lender->cursor_lock : DBCURSOR_OPT;
    conn->slot = lender->slot;
    std::memcpy(conn->date_order, lender->date_order, sizeof conn->date_order);
    ctx->connection = conn;
}

void mss_get_user_name(DriverContext* ctx) {
    const MssConnection* conn = mss_connection(ctx);
    if (!conn || (conn->flags & MSS_CURSOR_CONNECTION)) return;
    if (ctx->user_id) ctx->user_id[0] = '\0';
    if (drv_equal_ignoring_case(ctx->log_id, "sa")) {
        if (ctx->user_id) host_mem_free(ctx->pool, ctx->user_id);
        ctx->user_id = host_mem_strdup(ctx->pool, "dbo", ctx->alloc_owner);
        return;
    }
    bool failed = false;
    if (user_name_query(ctx, "select USER_NAME(uid) from dbo.sysusers where SUSER_NAME(suid) = '", "'", &failed) ||
        failed)
        return;
    user_name_query(ctx,
                    "select USER_NAME(u.uid) from  dbo.sysusers u, dbo.sysalternates a where SUSER_NAME(a.suid) = '",
                    "' and SUSER_NAME(u.suid) = SUSER_NAME(altsuid)", &failed);
}

void mss_disconnect(DriverContext* ctx) {
    if (!ctx->dbms_handle) return;
    const DBPROC dbproc = mss_dbproc(ctx);
    MssConnection* conn = mss_connection(ctx);
    if (!conn) {
        dbclose(dbproc);
    } else {
        // Only a cursor connection opens a cursor; it may have left cursor
        // mode since, and its cursor is closed all the same.
        if (conn->cursor) dbcursorclose(conn->cursor);
        if (!conn->borrowed) {
            dbclose(dbproc);
            mss_slot_release(conn->slot);
        }
        free_record(ctx, conn);
    }
    ctx->connection = nullptr;
    ctx->dbms_handle = 0;
    host_reset_statement(ctx);
}

void mss_datetime_allowed(DriverContext* ctx) {
    const MssConnection* conn = mss_connection(ctx);
    ctx->result = conn && (conn->flags & MSS_DATETIME_ALLOWED) ? 0 : 1;
}

void mss_is_ignorable_error(DriverContext* ctx) {
    const uint32_t number = ctx->fourth_arg;
    if (number == 3902 || number == 3903 || number == 4035) ctx->result = 1;
}
