// The connection: login with its DBParm options, the shared local
// connection, borrowing another context's logon, the primary cursor, the
// current user, disconnect, commit and rollback.
#include <cstdio>
#include <cstring>

#include "db/common/commands.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "db/oracle/ora_procedures.h"
#include "db/oracle/ora_statement.h"
#include "db/oracle/ora_text.h"
#include "platform/oci/oci.h"

// Logs a context on to Oracle and keeps its OraConnection record through cursor, transactions and
// disconnect. ora_connect attaches a zeroed record, builds the logon text, applies the DBParm
// options, allocates the logon areas and logs on; ora_open_cursor must follow before dbms_handle
// can be used. ora_share_connection instead borrows the areas of a context that is already logged
// on. This global holds the areas of the local connection, which the first cursor opened under the
// local option publishes and the last counted disconnect takes down. Methods report failure
// through the context's message and return_code.
OraLocalConnection ora_local_connection = {};

namespace {

constexpr uint32_t kAreaSize = 64;
// One block serves both logon areas: the host data area comes first and the logon data area
// follows at offset OCI_HDA_SIZE.
constexpr DWORD kLogonBlockSize = OCI_HDA_SIZE + kAreaSize;

OciArea* area(void* p) { return static_cast<OciArea*>(p); }

// The constant false lets a bool step load its message and end in a single return statement.
bool fail_with(DriverContext* ctx, UINT string_id) {
    drv_load_message(ctx, string_id, 254);
    ctx->return_code = STATUS_MESSAGE;
    return false;
}

OraConnection* require_connection(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn) fail_with(ctx, ORA_STR_NOT_CONNECTED);
    return conn;
}

// An empty DBParm text gives no list: every keyword is then absent.
const DbParmEntry* lookup(DriverContext* ctx, HostList* options, const char* keyword) {
    if (!options) return nullptr;
    // The call overwrites first_arg, second_arg and result, which may still hold the host's own
    // command arguments; ora_apply_dbparm saves and restores them around the whole run of lookups.
    ctx->first_arg = u32_from_ptr(options);
    ctx->second_arg = u32_from_ptr(keyword);
    host_dbparm_lookup(ctx);
    return ptr_from_u32<const DbParmEntry>(ctx->result);
}

// Sets the flag once the numeric value is non-zero; an absent keyword never clears it.
void set_once(uint16_t* flag, const DbParmEntry* e) {
    if (e && e->number != 0) *flag = 1;
}

void free_text(DriverContext* ctx, char** text) {
    if (*text) host_mem_free(ctx->pool, *text);
    *text = nullptr;
}

// A date, datetime or time format: every "''" of the value becomes "\'".
void set_format(DriverContext* ctx, char** field, const DbParmEntry* e) {
    free_text(ctx, field);
    if (!e || !e->value) return;
    *field = drv_pool_copy(ctx, e->value);
    if (!*field) return;
    // Works in place because both pairs are two characters long: "yyyy''mm" becomes "yyyy\'mm".
    // The extra step past the second quote keeps it from starting another pair, so four quotes
    // become \'\' and an odd last quote stays as it is.
    for (char* p = *field; p[0] && p[1]; ++p)
        if (p[0] == '\'' && p[1] == '\'') *p++ = '\\';
}

// TableCriteria: table pattern, owner pattern and table types, cut at the
// first two commas.
void set_table_criteria(DriverContext* ctx, OraConnection* conn, const DbParmEntry* e) {
    free_text(ctx, &conn->criteria_tables);
    free_text(ctx, &conn->criteria_owners);
    free_text(ctx, &conn->criteria_types);
    // The flag records that the keyword was given, even without a value; the three patterns then
    // stay null.
    conn->table_criteria = e ? 1 : 0;
    if (!e || !e->value) return;
    char** parts[] = {&conn->criteria_tables, &conn->criteria_owners, &conn->criteria_types};
    const char* start = e->value;
    for (int i = 0; i < 3 && start; ++i) {
        // The third part is not searched for commas, so a list of types stays whole:
        // "EMP%,SCOTT,TABLE,VIEW" gives "EMP%", "SCOTT" and "TABLE,VIEW". With "EMP%" alone the
        // other two stay null, while "EMP%," makes the owner an empty text.
        const char* comma = i < 2 ? std::strchr(start, ',') : nullptr;
        const size_t length = comma ? static_cast<size_t>(comma - start) : std::strlen(start);
        char* part = static_cast<char*>(host_mem_alloc(ctx->pool, length + 1, 0));
        if (!part) return;
        std::memcpy(part, start, length);
        part[length] = '\0';
        *parts[i] = part;
        start = comma ? comma + 1 : nullptr;
    }
}

// The local option at login: a second login of the same text from the
// owning task shares the areas; any other is refused.  Answers false when
// the login ends here.
bool check_local_connection(DriverContext* ctx, OraConnection* conn, const char* logon_text) {
    OraLocalConnection& local = ora_local_connection;
    // The count rises in ora_open_cursor, not at logon, so until a cursor has been opened under
    // the local option a login takes the ordinary way.
    if (local.share_count == 0) return true;
    if (!drv_equal_ignoring_case(logon_text, local.logon_text) || GetCurrentTask() != local.owning_task) {
        drv_load_message(ctx, ORA_STR_LOCAL_ONE_CONNECTION, 255);
        ctx->return_code = STATUS_MESSAGE;
        return false;
    }
    // The context receives pointers to areas that are already logged on, but no logon_area_handle,
    // and cursor_open stays 0. It is counted as a user when ora_open_cursor finds its lda equal to
    // the local one.
    conn->hda = local.hda;
    conn->lda = local.lda;
    conn->default_cursor = local.default_cursor;
    conn->update_cursor = local.update_cursor;
    conn->logged_on = 1;
    // False without a message: ora_connect must neither allocate areas, which would overwrite
    // these pointers, nor log on again.
    return false;
}

// The rule of CMD_VALIDATE_NAME, keeping the command's return code.
bool plain_identifier(DriverContext* ctx, const char* text) {
    // The check answers through return_code, so an earlier status has to be put back or a rejected
    // name would look like a failed command.
    const int32_t return_code = ctx->return_code;
    ctx->first_arg = u32_from_ptr(text);
    ora_check_identifier(ctx);
    const bool plain = ctx->return_code == 0;
    ctx->return_code = return_code;
    return plain;
}

// Turns each keyword into a field of the record or the context. Defaults differ by keyword, so an
// absent one does not mean off everywhere: StaticBind, QSDBMS and FormatArgsAsExp are on without
// an entry, Async and ThreadSafe are off. False ends the login.
bool apply_options(DriverContext* ctx, OraConnection* conn, HostList* options, const char* logon_text) {
    const DbParmEntry* e = lookup(ctx, options, "Async");
    conn->async = e && e->number != 0;
    e = lookup(ctx, options, "DbGetTime");
    conn->db_get_time = e ? e->number : 0;
    e = lookup(ctx, options, "StaticBind");
    // On when the keyword is absent or its number is non-zero. With number 0 the text decides: a
    // null value or "No" in any case turns it off, while "Yes" leaves it on.
    conn->static_bind = !e || e->number != 0 || !(e->value == nullptr || drv_equal_ignoring_case(e->value, "No"));
    set_once(&conn->sql_trace, lookup(ctx, options, "sqltrace"));
    set_once(&conn->disable_bind, lookup(ctx, options, "DISABLEBIND"));
    set_once(&conn->mixed_case, lookup(ctx, options, "MIXEDCASE"));
    e = lookup(ctx, options, "QSDBMS");
    conn->use_qsdbms = !(e && e->number == 0);
    e = lookup(ctx, options, "DelimitIdentifier");
    if (e && drv_equal_ignoring_case(e->value, "no")) ctx->no_delimit = 1;
    e = lookup(ctx, options, "DecimalSeparator");
    ctx->decimal_separator = e && e->value && std::strcmp(e->value, ",") == 0 ? ',' : 0;
    e = lookup(ctx, options, "block");
    // Zero or an absent keyword keeps the value already in the record, which is 0 in a new one.
    if (e && e->number != 0) conn->block = static_cast<int16_t>(e->number);
    set_format(ctx, &conn->date_format, lookup(ctx, options, "date"));
    set_format(ctx, &conn->datetime_format, lookup(ctx, options, "datetime"));
    set_format(ctx, &conn->time_format, lookup(ctx, options, "time"));
    // A null logon_text leaves the local option alone. Changing it on a record that already has
    // its areas would make area_pool name a pool they did not come from.
    if (logon_text) {
        e = lookup(ctx, options, "local");
        if (e) conn->local = e->number != 0;
        if (conn->local && !check_local_connection(ctx, conn, logon_text)) return false;
    }
    set_table_criteria(ctx, conn, lookup(ctx, options, "TableCriteria"));
    e = lookup(ctx, options, "qscatalogowner");
    if (e && e->value) {
        // Thirty characters are the most that catalog_owner holds beside its terminator, so this
        // test has to come before the strcpy below. A longer name ends the login.
        if (std::strlen(e->value) > static_cast<size_t>(ORA_CATALOG_OWNER_MAX))
            return fail_with(ctx, ORA_STR_CATALOG_OWNER_TOO_LONG);
        // The owner is pasted unquoted into every repository statement.
        if (plain_identifier(ctx, e->value)) {
            std::strcpy(conn->catalog_owner, e->value);
            AnsiUpper(conn->catalog_owner);
        } else {
            char format[MESSAGE_SIZE];
            drv_load_string(ORA_STR_CATALOG_OWNER_NOT_NAME, format, sizeof format);
            // The owner set earlier, "SYSTEM" during a login, stays in force and is what the
            // message is given. return_code is not touched, so the login goes on.
            std::snprintf(ctx->message, MESSAGE_SIZE, format, conn->catalog_owner);
        }
    }
    e = lookup(ctx, options, "FormatArgsAsExp");
    conn->format_args_as_exp = !(e && drv_equal_ignoring_case(e->value, "no"));
#if ORA_CLIENT_VERSION >= 73
    // Only the 7.3 client has the thread-safe logon.
    e = lookup(ctx, options, "ThreadSafe");
    conn->thread_safe = e && drv_equal_ignoring_case(e->value, "yes");
#endif
    return true;
}

// Where the cursor areas of a record come from: those of the local
// connection outlive the context that opened them.
HostPool* area_pool(DriverContext* ctx, const OraConnection* conn) {
    if (!conn->local) return ctx->pool;
    // Created at first need and then kept: ora_disconnect carries this pool over when it resets
    // the local connection, so a later local login uses it again.
    if (!ora_local_connection.pool) ora_local_connection.pool = host_pool_create(0);
    return ora_local_connection.pool;
}

void* new_area(HostPool* pool) {
    void* p = host_mem_alloc(pool, kAreaSize, 0);
    if (p) std::memset(p, 0, kAreaSize);
    return p;
}

// The pool must be the one the area was allocated from. Clearing the pointer makes a second call
// on it do nothing.
void free_area(HostPool* pool, void** p) {
    if (*p) host_mem_free(pool, *p);
    *p = nullptr;
}

bool allocate_logon_areas(DriverContext* ctx, OraConnection* conn) {
    // The block stays locked for as long as the record uses it, since hda and lda are plain
    // pointers into it; ora_disconnect unlocks and frees it.
    conn->logon_area_handle = GlobalAlloc(GMEM_MOVEABLE, kLogonBlockSize);
    auto* block = conn->logon_area_handle ? static_cast<uint8_t*>(GlobalLock(conn->logon_area_handle)) : nullptr;
    if (!block) {
        if (conn->logon_area_handle) GlobalFree(conn->logon_area_handle);
        conn->logon_area_handle = 0;
        return fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY);
    }
    conn->hda = block;
    conn->lda = block + OCI_HDA_SIZE;
    HostPool* pool = area_pool(ctx, conn);
    conn->default_cursor = new_area(pool);
    conn->update_cursor = new_area(pool);
    // The block and any cursor area already obtained stay on the record, and the disconnect that
    // clears a record without a logon frees them.
    if (!conn->default_cursor || !conn->update_cursor) return fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY);
    // Oracle requires the host data area to be all zero before orlon or olog is called.
    std::memset(block, 0, kLogonBlockSize);
    return true;
}

// The logon text carries login, password and server together, so the separate password argument is
// null, and -1 as a length tells the library that a string ends at its NUL. True means the call
// returned 0.
bool log_on(OraConnection* conn, const char* logon_text) {
#if ORA_CLIENT_VERSION >= 73
    if (conn->thread_safe) {
        // The threading mode has to be chosen before the logon call.
        opinit(1);
        return olog(area(conn->lda), static_cast<uint8_t*>(conn->hda), logon_text, -1, nullptr, -1, nullptr, -1, 0) == 0;
    }
#endif
    return orlon(area(conn->lda), static_cast<uint8_t*>(conn->hda), logon_text, -1, nullptr, -1, 0) == 0;
}

// The trace of a failed logon: the login id and the server, never the password.
void report_failed_logon(DriverContext* ctx) {
    const char* login = ctx->log_id ? ctx->log_id : "";
    const char* server = ctx->server_name ? ctx->server_name : "";
    char text[2 * ORA_LOGON_TEXT_MAX + 2];
    std::snprintf(text, sizeof text, "%s%s", login, server);
    ora_notify_sql(ctx, text);
}

// Releases the record and the texts it owns, nothing else: cursors, logon and areas must be dealt
// with first, or their pointers are lost. The caller's conn is invalid afterwards.
void free_record(DriverContext* ctx, OraConnection* conn) {
    free_text(ctx, &conn->date_format);
    free_text(ctx, &conn->datetime_format);
    free_text(ctx, &conn->time_format);
    free_text(ctx, &conn->criteria_tables);
    free_text(ctx, &conn->criteria_owners);
    free_text(ctx, &conn->criteria_types);
    free_text(ctx, &conn->deferred_sql);
    host_mem_free(ctx->pool, conn);
    ctx->connection = nullptr;
}

}  // namespace

// Applies the options while keeping the host's arguments and result intact. logon_text is given at
// login and null otherwise. False tells the login to stop, either because an option was refused or
// because the context was attached to the local connection; without a record there is nothing to
// apply and the answer is true.
bool ora_apply_dbparm(DriverContext* ctx, HostList* options, const char* logon_text) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn) return true;
    const uint32_t first_arg = ctx->first_arg, second_arg = ctx->second_arg, result = ctx->result;
    const bool go_on = apply_options(ctx, conn, options, logon_text);
    ctx->first_arg = first_arg;
    ctx->second_arg = second_arg;
    ctx->result = result;
    return go_on;
}

namespace {

// A context holds one connection.  A live logon stays and the new record is
// refused: the host's open transaction and primary cursor and every context
// that borrowed the logon hang on it.  A record without a logon (that of a
// failed login, or a bare one) holds nothing the host uses; it goes as a
// disconnect would, so that a failed login can be tried again.
bool make_room_for_record(DriverContext* ctx) {
    const OraConnection* conn = ora_connection(ctx);
    if (!conn) return true;
    if (conn->logged_on) return fail_with(ctx, ORA_STR_ALREADY_CONNECTED);
    // Such a record has logged_on and cursor_open at 0, so the disconnect makes no close or logoff
    // call whose failure could keep the record in place.
    ora_disconnect(ctx);
    return true;
}

OraConnection* attach_record(DriverContext* ctx) {
    if (!make_room_for_record(ctx)) return nullptr;
    void* conn = host_mem_alloc(ctx->pool, sizeof(OraConnection), 0);
    if (!conn) {
        fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Zero is a valid state for the fields: null pointers are skipped when freeing, and clear
    // flags tell ora_disconnect that nothing was opened. A login can therefore stop at any later
    // step and still be cleaned up.
    std::memset(conn, 0, sizeof(OraConnection));
    ctx->connection = conn;
    return ora_connection(ctx);
}

}  // namespace

// Leaves a bare record without a logon. Opening a cursor or ending a transaction on it answers
// "not connected", and a later ora_connect replaces it.
void ora_alloc_connection(DriverContext* ctx) { attach_record(ctx); }

// A failure after the record is attached leaves it in place with logged_on at 0; the next attempt
// clears it through make_room_for_record.
void ora_connect(DriverContext* ctx) {
    OraConnection* conn = attach_record(ctx);
    if (!conn) return;
    conn->shared_logon = 0;

    const char* login = ctx->log_id ? ctx->log_id : "";
    const char* password = ctx->log_pass ? ctx->log_pass : "";
    const char* server = ctx->server_name ? ctx->server_name : "";
    char logon_text[ORA_LOGON_TEXT_MAX + 1];
    // The 1 is for the slash. Login 30, password 30 and server 38 make 99 and just fit the
    // 100-byte buffer with its NUL; one more character is refused rather than cut.
    if (std::strlen(login) + 1 + std::strlen(password) + std::strlen(server) > static_cast<size_t>(ORA_LOGON_TEXT_MAX)) {
        fail_with(ctx, ORA_STR_LOGON_TOO_LONG);
        return;
    }
    // Nothing is put between password and server, so the server text must bring its own separator.
    std::snprintf(logon_text, sizeof logon_text, "%s/%s%s", login, password, server);
    // Set before the options are read, so that an absent or rejected qscatalogowner leaves a
    // usable owner.
    std::strcpy(conn->catalog_owner, "SYSTEM");

    host_dbparm_parse(ctx);
    HostList* options = ptr_from_u32<HostList>(ctx->result);
    ctx->result = 0;
    // Called even when the list is null, because the defaults of absent keywords are set there.
    const bool go_on = ora_apply_dbparm(ctx, options, logon_text);
    if (options) {
        const uint32_t first_arg = ctx->first_arg;
        ctx->first_arg = u32_from_ptr(options);
        // The list goes away here, so whatever the record keeps from it has to be a copy, as the
        // formats, criteria and catalog owner are.
        host_dbparm_free(ctx);
        ctx->first_arg = first_arg;
        ctx->result = 0;
    }
    if (!go_on || !allocate_logon_areas(ctx, conn)) return;

    if (!log_on(conn, logon_text)) {
        report_failed_logon(ctx);
        ora_set_logon_error(ctx);
        return;
    }
    conn->logged_on = 1;
    // Later logins are compared with this text, but sharing begins once ora_open_cursor has
    // published the areas.
    if (conn->local) std::strcpy(ora_local_connection.logon_text, logon_text);
}

// first_arg is the lending context. It is checked before a record is attached, so a bad lender
// leaves this context's own record untouched; a context naming itself is refused by attach_record
// as already connected.
void ora_share_connection(DriverContext* ctx) {
    const DriverContext* other = ptr_from_u32<const DriverContext>(ctx->first_arg);
    const OraConnection* lender = other ? ora_connection(other) : nullptr;
    if (!lender || !lender->logged_on) {
        fail_with(ctx, ORA_STR_NOT_CONNECTED);
        return;
    }
    OraConnection* conn = attach_record(ctx);
    if (!conn) return;
    // Marks hda and lda as the lender's: ora_disconnect then skips the logoff and the freeing of
    // the block. The pointers are good only while the lender's logon lasts.
    conn->shared_logon = 1;
    conn->logged_on = 1;
    conn->hda = lender->hda;
    conn->lda = lender->lda;
    // The cursor areas are this context's own and come from its pool even when the lender is
    // local. ora_disconnect chooses the same pool by testing shared_logon before local.
    conn->default_cursor = new_area(ctx->pool);
    conn->update_cursor = new_area(ctx->pool);
    if (!conn->default_cursor || !conn->update_cursor) fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY);
    conn->local = lender->local;
    conn->disable_bind = lender->disable_bind;
    conn->mixed_case = lender->mixed_case;
    conn->block = lender->block;
    conn->static_bind = lender->static_bind;
    conn->async = lender->async;
    std::memcpy(conn->catalog_owner, lender->catalog_owner, sizeof conn->catalog_owner);
    conn->format_args_as_exp = lender->format_args_as_exp;
    conn->thread_safe = lender->thread_safe;
}

// Makes the primary cursor available as dbms_handle. A context attached to the local connection
// takes over the cursor that is already open there; any other opens its own on its logon.
void ora_open_cursor(DriverContext* ctx) {
    OraConnection* conn = require_connection(ctx);
    if (!conn) return;
    // Open already: a second open would reopen the host's cursor and count
    // the context twice in the local connection.
    if (conn->cursor_open) return;
    OraLocalConnection& local = ora_local_connection;
    // A borrowed logon is excluded because it has its own cursor area and is not counted. The lda
    // comparison tells a context that really uses the local areas from one that merely has the
    // option set.
    if (conn->local && !conn->shared_logon && local.share_count != 0 && conn->lda == local.lda) {
        ctx->dbms_handle = u32_from_ptr(local.default_cursor);
        conn->is_dba = static_cast<uint8_t>(local.is_dba);
        conn->cursor_open = 1;
        conn->local_counted = 1;
        ++local.share_count;
        return;
    }
    if (!conn->logged_on) {
        fail_with(ctx, ORA_STR_NOT_CONNECTED);
        return;
    }
    if (oopen(area(conn->default_cursor), area(conn->lda), nullptr, -1, -1, nullptr, -1) != 0) {
        ora_set_error(ctx, conn->default_cursor);
        return;
    }
    conn->cursor_open = 1;
    ctx->dbms_handle = u32_from_ptr(conn->default_cursor);
    // The first opener publishes its areas, so that later logins can find them. From here on it is
    // one user among others and may disconnect before them.
    if (conn->local && !conn->shared_logon) {
        ++local.share_count;
        conn->local_counted = 1;
        local.default_cursor = conn->default_cursor;
        local.update_cursor = conn->update_cursor;
        local.lda = conn->lda;
        local.hda = conn->hda;
        local.is_dba = conn->is_dba;
        local.owning_task = GetCurrentTask();
        local.logon_area_handle = conn->logon_area_handle;
        conn->logon_area_handle = 0;  // the block now belongs to the local connection
    }
}

// The user name is taken from the login id and folded, without asking the server. With dba_test
// the session's roles are queried too, which needs the cursor of ora_open_cursor.
void ora_get_user_name(DriverContext* ctx, bool dba_test) {
    OraConnection* conn = require_connection(ctx);
    if (!conn) return;
    if (ctx->user_id) host_mem_free(ctx->pool, ctx->user_id);
    ctx->user_id = drv_pool_copy(ctx, ctx->log_id ? ctx->log_id : "");
    ora_fold_case(ctx, ctx->user_id, false);
    if (!dba_test) return;

    if (ctx->database) host_mem_free(ctx->pool, ctx->database);
    ctx->database = drv_pool_copy(ctx, "");
    if (!ctx->dbms_handle) {
        fail_with(ctx, ORA_STR_NOT_CONNECTED);
        return;
    }
    char statement[] = "SELECT * FROM SYS.SESSION_ROLES WHERE ROLE = 'DBA'";
    ora_catalog_query(ctx, statement);
    if (ctx->return_code != 0) return;

    OciArea* cursor = ptr_from_u32<OciArea>(ctx->dbms_handle);
    OraCatalogQuery& q = conn->catalog_query;
    uint16_t seen = 0;  // the runner counts rows in 16 bits
    for (;;) {
        ofen(cursor, q.rows_per_fetch);
        // rows_processed counts from the start of the query, so the new rows are the difference:
        // with 10 rows per fetch and 13 in all, the passes see 10 - 0 and 13 - 10 = 3. The 16-bit
        // cast keeps the difference right when the count wraps.
        const uint16_t fresh = static_cast<uint16_t>(cursor->rows_processed - seen);
        const uint16_t code = cursor->return_code;
        if ((code != 0 && code != ORA_ERR_NO_DATA && code != ORA_ERR_NULL_FETCHED) || fresh == 0) break;
        for (int row = 0; row < fresh && q.column_count > 0; ++row) {
            // Column 1 lies first in the data with its rows one after another, each sizes[0] bytes
            // wide. The flag stores the role's first letter, so is_dba is to be tested for
            // non-zero, not for 1.
            const char first = static_cast<const char*>(q.data)[row * q.sizes[0]];
            if (q.return_lengths[0][row] > 0 && first) conn->is_dba = static_cast<uint8_t>(first);
        }
        seen = static_cast<uint16_t>(cursor->rows_processed);
        // Tested after the rows are read, because the end-of-data code can arrive together with a
        // last, partly filled batch.
        if (code != 0) break;
    }
    ora_catalog_query_free(ctx);
    const uint16_t code = cursor->return_code;
    if (code != 0 && code != ORA_ERR_NO_DATA && code != ORA_ERR_NULL_FETCHED) ora_set_error(ctx, cursor);
}

// Releases statement state first, then cursor, logon, areas and record. If the close or the logoff
// fails, the record stays attached and the call can be repeated; cursor_open is already 0 after a
// good close, so a retry goes on with the logoff.
void ora_disconnect(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn) return;
    host_reset_statement(ctx);
    if (conn->bind_values_kept) {
        host_release_slot(ctx, &conn->bind_values);
        conn->bind_values = nullptr;
        conn->bind_values_kept = 0;
    }
    ora_free_fetch_block(ctx);  // a disconnect in the middle of the rows
    ora_close_out_params(ctx);  // also a list whose values were delivered
    ora_release_result_set_call(ctx);
    ora_close_dynamic_cursor(ctx);  // a borrowed logon is not logged off, which would close it
    if (conn->column_cache_valid && conn->column_cache) host_mem_free(ctx->pool, conn->column_cache);
    conn->execute_deferred = 0;
    conn->column_cache_valid = 0;
    conn->column_cache = nullptr;
    conn->column_cache_count = 0;

    OraLocalConnection& local = ora_local_connection;
    const bool uses_local_areas = conn->local && !conn->shared_logon && local.share_count != 0 && conn->lda == local.lda;
    // With A and B counted, A's disconnect takes the count from 2 to 1 and merely detaches; B then
    // finds itself the last and closes everything. A context that logged on locally but opened no
    // cursor was never counted, so it detaches without lowering the count, even when that is 1.
    if (uses_local_areas && !(conn->local_counted && local.share_count == 1)) {
        // Another context still uses the local connection: only detach.
        if (conn->local_counted) --local.share_count;
        free_record(ctx, conn);
        return;
    }

    if (conn->cursor_open && oclose(area(conn->default_cursor)) != 0) {
        ora_set_error(ctx, conn->default_cursor);
        return;
    }
    conn->cursor_open = 0;
    if (!conn->shared_logon) {
        if (conn->logged_on && ologof(area(conn->lda)) != 0) {
            ora_set_logon_error(ctx);
            return;
        }
        conn->logged_on = 0;
        // The opener handed its block handle to the local connection, so the last user, whichever
        // context that is, must free it from there.
        HGLOBAL block = uses_local_areas ? local.logon_area_handle : conn->logon_area_handle;
        if (block) {
            GlobalUnlock(block);
            GlobalFree(block);
        }
        conn->logon_area_handle = 0;
        conn->hda = nullptr;
        conn->lda = nullptr;
    }
    // Must match the choice made at allocation: borrowed logons used the context's pool, others
    // whatever area_pool gives for their local flag.
    HostPool* pool = conn->shared_logon ? ctx->pool : area_pool(ctx, conn);
    free_area(pool, &conn->default_cursor);
    free_area(pool, &conn->update_cursor);
    // Clears the count, pointers and logon text so that the next local login starts afresh; the
    // pool alone is carried over.
    if (uses_local_areas) local = OraLocalConnection{0, 0, nullptr, nullptr, nullptr, nullptr, 0, {}, local.pool, 0};
    free_record(ctx, conn);
}

namespace {

// The transaction belongs to the logon, so this also ends the work of contexts that share the same
// lda. An error is reported, but the cached statement is still released and the procedure flag
// cleared.
void end_transaction(DriverContext* ctx, bool commit) {
    OraConnection* conn = require_connection(ctx);
    if (!conn) return;
    if (!conn->logged_on) {
        fail_with(ctx, ORA_STR_NOT_CONNECTED);
        return;
    }
    if ((commit ? ocom(area(conn->lda)) : orol(area(conn->lda))) != 0) ora_set_error(ctx, conn->lda);
    if (conn->cache_entry) {
        // A context with a parent uses the parent's statement cache, so the entry must be released
        // there.
        DriverContext* cache_ctx = ctx->parent ? ctx->parent : ctx;
        host_stmtcache_release(cache_ctx, conn->cache_entry, cache_ctx->stmt_cache);
        conn->cache_entry = nullptr;
    }
    conn->procedure_executed = 0;
}

}  // namespace

void ora_commit(DriverContext* ctx) { end_transaction(ctx, true); }
void ora_rollback(DriverContext* ctx) { end_transaction(ctx, false); }

// True means the command was answered here, false that it is not one of these. Without a record
// the flag queries answer 0, while the owner and handle queries leave the context unchanged.
bool ora_connection_answer(DriverContext* ctx, uint16_t command) {
    const OraConnection* conn = ora_connection(ctx);
    switch (command) {
        case CMD_GET_CATALOG_OWNER:
            // The host gets a copy from the context's pool, so the record's own text stays out of
            // its hands.
            if (conn) ctx->result = u32_from_ptr(host_mem_strdup(ctx->pool, conn->catalog_owner, 0));
            return true;
        case CMD_MIXED_CASE: ctx->result = conn && conn->mixed_case; return true;
        case CMD_FLAG_135: ctx->result = conn && !conn->local; return true;
        case CMD_BIND_ENABLED:
        case CMD_BIND_ENABLED_2: ctx->result = conn && !conn->disable_bind; return true;
        case CMD_GET_DBMS_HANDLE:
            // The logon area is returned in first_arg rather than result, and only for word_arg 0.
            if (ctx->word_arg == 0 && conn) ctx->first_arg = u32_from_ptr(conn->lda);
            return true;
        case CMD_STATIC_BIND: ctx->result = conn && conn->static_bind == 1; return true;
        case CMD_FORMAT_ARGS_AS_EXP: ctx->result = conn && conn->format_args_as_exp == 1; return true;
        default: return false;
    }
}
