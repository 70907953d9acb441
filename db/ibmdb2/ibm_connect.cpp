// The connection: the one database connection of the process, opened by the
// first connect (database manager, login loop, start using) and reused by
// the later ones when it is alive and was opened for the same database and
// user; what the server is, learnt from the SQLCA; the decimal-comma test of
// DB2/MVS; the CMD_CONNECT catalog check; commit, rollback, rows affected;
// and the disconnect, which ends the database connection only when no
// context counts on it any more.
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/ibmdb2/ibm_driver.h"

namespace {

constexpr char kConnectionTest[] = "COMMENT ON TABLE QSCATTBL IS 'Test'";
constexpr char kDecimalCommaQuery[] =
    "SELECT COMMA FROM SYSIBM.SYSPACKAGE WHERE COLLID = 'QSR500  ' AND NAME = 'QSIBM1  ' ";
constexpr char kDecimalCommaFormat[] = "%s,%s";
constexpr uint16_t kConnectionTestSection = 1;
constexpr uint16_t kDecimalCommaSection = 2;
constexpr uint16_t kDecimalCommaStatement = 1;

// Answered by the last stop-using; not an error.
constexpr int32_t SQL_STOPPED_LAST = -1064;

constexpr unsigned char kTokenSeparator = static_cast<unsigned char>(CAE_TOKEN_SEPARATOR);
constexpr int kLoginCancelled = 2;
constexpr int kLoginRetry = 3;
constexpr uint16_t kShowLoginDialog = 4;

int32_t sqlcode() { return ibm_sqlca().sqlcode; }

bool empty(const char* text) { return !text || !text[0]; }

// The first PATH of the environment, when it names dbdrqlib, lets the
// Catalog Database dialog run.
void set_cataloging_refused() {
    IbmDriverState& state = ibm_state();
    state.cataloging_refused = 1;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, "PATH=", 5) != 0) continue;
        const std::string_view path(*entry + 5);
        for (std::size_t at = 0; at + 8 <= path.size(); ++at) {
            if (drv_starts_with_ignoring_case(path.substr(at), "dbdrqlib")) {
                state.cataloging_refused = 0;
                return;
            }
        }
        return;
    }
}

// A manager that is already active (-1026) is no error, and nothing of it is
// left in the context.
bool start_database_manager(DriverContext* ctx) {
    cae_start_database_manager(&ibm_sqlca());
    if (sqlcode() == CAE_MANAGER_ACTIVE) ibm_sqlca().sqlcode = 0;
    if (sqlcode() != 0) {
        ibm_report_sqlca_error(ctx);
        return false;
    }
    set_cataloging_refused();
    return true;
}

// SQLERRMC as a text: up to SQLERRML bytes, ended early by a NUL.
std::string_view errmc_text(const char* errmc, int errml) {
    const std::size_t bound = errml < 0 ? 0 : static_cast<std::size_t>(errml);
    constexpr std::size_t field = sizeof(IbmSqlca::sqlerrmc);
    const std::size_t length = strnlen(errmc, bound < field ? bound : field);
    return std::string_view(errmc, length);
}

// The text after the n-th separator, or nothing when there are fewer.
bool after_separators(std::string_view text, int n, std::string_view* rest) {
    std::size_t at = 0;
    for (int seen = 0; seen < n; ++seen) {
        const std::size_t found = text.find(static_cast<char>(kTokenSeparator), at);
        if (found == std::string_view::npos) return false;
        at = found + 1;
    }
    *rest = text.substr(at);
    return true;
}

// The third token up to a blank, a separator or the end, at most 8
// characters; false when the text does not go on after its second separator.
bool authorization_id(std::string_view errmc, char (&id)[IBM_OWNER_SIZE]) {
    std::string_view token;
    if (!after_separators(errmc, 2, &token) || token.empty()) return false;
    token = token.substr(0, token.find_first_of(std::string_view(" \xFF", 2)));
    drv_copy_bounded(id, sizeof id, token.substr(0, IBM_OWNER_SIZE - 1));
    return true;
}

bool login_matches(const DriverContext* ctx, const IbmLiveConnection& live) {
    return live.open && drv_equal_ignoring_case(ctx->database, live.database) &&
           (drv_equal_ignoring_case(ctx->user_id, live.login_user.c_str()) ||
            drv_equal_ignoring_case(ctx->user_id, live.authorization_id));
}

void keep_live_connection(const DriverContext* ctx) {
    IbmLiveConnection& live = ibm_state().live;
    const IbmSqlca& sqlca = ibm_sqlca();
    live.open = true;
    drv_copy_bounded(live.database, sizeof live.database, ctx->database);
    live.login_user = drv_or_empty(ctx->user_id);
    std::memcpy(live.product_signature, sqlca.sqlerrp, sizeof live.product_signature);
    live.errml = sqlca.sqlerrml;
    std::memcpy(live.errmc, sqlca.sqlerrmc, sizeof live.errmc);
    live.authorization_id[0] = '\0';
    authorization_id(errmc_text(live.errmc, live.errml), live.authorization_id);
    live.decimal_comma = false;
}

// The authorization id of the connection becomes the context's user id.
void take_authorization_id(DriverContext* ctx, const IbmLiveConnection& live) {
    char id[IBM_OWNER_SIZE] = {};
    if (!authorization_id(errmc_text(live.errmc, live.errml), id)) return;
    auto* user = static_cast<char*>(host_mem_alloc(ctx->pool, IBM_OWNER_SIZE, 0));
    if (!user) return;
    std::memcpy(user, id, IBM_OWNER_SIZE);
    if (ctx->user_id) host_mem_free(ctx->pool, ctx->user_id);
    ctx->user_id = user;
}

// What the server is, from what the connection answered when it was opened;
// a record that reuses the connection learns the same.
void learn_server(DriverContext* ctx, IbmConnection* conn, bool reused) {
    const IbmLiveConnection& live = ibm_state().live;
    std::memcpy(conn->product_signature, live.product_signature, sizeof conn->product_signature);
    conn->platform = ibm_detect_platform(live.product_signature, live.errmc, live.errml);
    if (conn->system_owner && conn->system_owner[0] == '\0')
        drv_copy_bounded(conn->system_owner, IBM_OWNER_SIZE, conn->platform == IBM_PLATFORM_SQLDS ? "SYSTEM" : "SYSIBM");
    take_authorization_id(ctx, live);
    if (conn->platform != IBM_PLATFORM_DB2_MVS) return;
    // Asking a reused connection again would end with a commit of the work
    // the other contexts have open: its answer at the opening is kept.
    if (!reused) ibm_check_decimal_comma(ctx);
    else if (live.decimal_comma && conn->numeric_format[0] == '\0')
        drv_copy_bounded(conn->numeric_format, IBM_NUMERIC_FORMAT_SIZE, kDecimalCommaFormat);
}

bool count_connection(DriverContext* ctx, IbmConnection* conn) {
    if (!(conn->flags & IBM_COUNTED)) {
        conn->flags |= IBM_COUNTED;
        const int16_t count = ++ibm_state().connection_count;
        ctx->dbms_handle = static_cast<uint32_t>(static_cast<int32_t>(count));
    }
    return true;
}

bool fatal(int32_t code) {
    switch (code) {
        case -30080: case -961: case -1032: case -1204: case -805: case -818: return true;
        default: return false;
    }
}

bool database_name_fits(DriverContext* ctx) {
    if (std::strlen(drv_or_empty(ctx->database)) < IBM_DATABASE_NAME_SIZE) return true;
    drv_fail_with(ctx, IBM_STR_DATABASE_TOO_LONG);
    return false;
}

void start_using(DriverContext* ctx) {
    IbmDriverState& state = ibm_state();
    drv_copy_bounded(state.database_name, sizeof state.database_name, ctx->database);
    cae_start_using_database(state.database_name, CAE_USE_SHARED, &state.sqlca);
    if (sqlcode() != CAE_ERR_NEEDS_RESTART) return;
    cae_restart_database(state.database_name, &state.sqlca);
    cae_start_using_database(state.database_name, CAE_USE_SHARED, &state.sqlca);
}

// Attempts until a start-using succeeds, with the login dialog before an
// attempt whose fields are incomplete or that follows a failure; false when
// the connect ends without a connection.
bool login_loop(DriverContext* ctx, IbmConnection* conn, const ConnectRequest* request) {
    const HWND parent = request ? request->parent_window : 0;
    bool dialog_first = request && request->mode == kShowLoginDialog;
    int dialogs = 0;
    int outcome = 0;
    for (;;) {
        const bool incomplete = empty(ctx->user_id) || empty(ctx->db_pass) || empty(ctx->database);
        if ((incomplete || outcome == kLoginRetry || dialog_first) && conn->login_attempts >= 1) {
            dialog_first = false;
            outcome = ibm_login_dialog(ctx, request, outcome);
            ++dialogs;
            if (dialogs > conn->login_attempts || outcome == kLoginCancelled) return false;
        }
        if (!database_name_fits(ctx)) return false;
        if (conn->flags & IBM_UPM_LOGON) cae_upm_logon(drv_or_empty(ctx->user_id), drv_or_empty(ctx->db_pass), nullptr, 1, 3);
        start_using(ctx);
        if (sqlcode() == 0) {
            conn->flags |= IBM_STARTED_USING;
            ctx->return_code = STATUS_OK;
            return true;
        }
        const int32_t code = sqlcode();
        ibm_report_sqlca_error(ctx);
        if (fatal(code) || dialogs >= conn->login_attempts) return false;
        MessageBox(parent, ctx->message, nullptr, MB_TASKMODAL | MB_ICONSTOP);
        ctx->return_code = STATUS_OK;
        ctx->message[0] = '\0';
        outcome = kLoginRetry;
    }
}

// The live connection serves a later record only when it was opened for the
// same database and user: the client has one connection for the process.
bool reuse_connection(DriverContext* ctx, IbmConnection* conn) {
    if (!login_matches(ctx, ibm_state().live)) {
        drv_fail_with(ctx, IBM_STR_OTHER_CONNECTION);
        return false;
    }
    learn_server(ctx, conn, true);
    return count_connection(ctx, conn);
}

// Shows a text in a stop box of the request's caption and window.
void show_stop_box(const DriverContext* ctx, const ConnectRequest* request) {
    MessageBox(request ? request->parent_window : 0, ctx->message, request ? request->caption : nullptr, MB_ICONSTOP);
}

}  // namespace

uint16_t ibm_detect_platform(const char (&signature)[8], const char* errmc, int errml) {
    const std::string_view sig(signature, sizeof signature);
    auto begins = [sig](std::string_view prefix) { return drv_starts_with_ignoring_case(sig, prefix); };
    if (!begins("SQL")) {
        if (begins("DSN")) return IBM_PLATFORM_DB2_MVS;
        if (begins("QSQ")) return IBM_PLATFORM_DB2_400;
        if (begins("ARI")) return IBM_PLATFORM_SQLDS;
        if (begins("SQX")) return IBM_PLATFORM_DB2_6000;
        return IBM_PLATFORM_DB2_2;
    }
    std::string_view product;
    if (!after_separators(errmc_text(errmc, errml), 4, &product))
        return begins("SQL0100") && sig[7] == '\0' ? IBM_PLATFORM_OS2_DBM : IBM_PLATFORM_DB2_2;
    if (product.empty() || static_cast<unsigned char>(product[0]) == kTokenSeparator) return IBM_PLATFORM_OS2_DBM;
    auto names = [product](std::string_view name) { return drv_starts_with_ignoring_case(product, name); };
    if (names("QOS/2 DBM")) return IBM_PLATFORM_OS2_DBM;
    if (names("QDB2/2")) return IBM_PLATFORM_DB2_2;
    if (names("QDB2/6000")) return IBM_PLATFORM_DB2_6000;
    return IBM_PLATFORM_DB2_2;
}

bool ibm_connect(DriverContext* ctx, const ConnectRequest* request) {
    IbmConnection* conn = ibm_connection(ctx);
    if (!conn) {
        drv_fail_with(ctx, IBM_STR_NOT_LOGGED_IN);
        return false;
    }
    IbmDriverState& state = ibm_state();
    if (state.connection_count < 0) state.connection_count = 0;
    if (conn->flags & IBM_SHARED) return count_connection(ctx, conn);
    if (state.connection_count > 0) {
        ibm_package1_prepare(kConnectionTestSection, kConnectionTest);
        const bool lost = sqlcode() == CAE_ERR_NO_DATABASE;
        ibm_sqlca().sqlcode = 0;
        if (!lost) return reuse_connection(ctx, conn);
    } else if (!start_database_manager(ctx)) {
        return false;
    }
    if (!login_loop(ctx, conn, request)) return false;
    keep_live_connection(ctx);
    learn_server(ctx, conn, false);
    return count_connection(ctx, conn);
}

void ibm_check_decimal_comma(DriverContext* ctx) {
    IbmConnection* conn = ibm_connection(ctx);
    if (!conn || conn->numeric_format[0] != '\0') return;
    ibm_package1_prepare(kDecimalCommaSection, kDecimalCommaQuery);
    if (sqlcode() != 0) return;
    ibm_package1_open(kDecimalCommaSection);
    if (sqlcode() != 0) return;
    char comma[2] = {};
    ibm_package1_fetch_text(kDecimalCommaSection, kDecimalCommaStatement, comma, sizeof comma);
    if (sqlcode() == 0 && comma[0] == 'Y') {
        drv_copy_bounded(conn->numeric_format, IBM_NUMERIC_FORMAT_SIZE, kDecimalCommaFormat);
        ibm_state().live.decimal_comma = true;
    }
    ibm_package1_close(kDecimalCommaSection);
    ibm_commit(ctx);
}

void ibm_connect_command(DriverContext* ctx, const ConnectRequest* request) {
    ctx->return_code = STATUS_OK;
    if (!ibm_connection(ctx)) {
        ibm_init_connection_record(ctx);
        // Without memory for the record, the connect below says so.
        if (ctx->return_code != STATUS_OK) return;
    }
    SetCursor(LoadCursor(0, IDC_WAIT));
    // A connect that ended without a connection (a cancelled login) leaves
    // the repository alone.
    if (ibm_connect(ctx, request) && ctx->catalog_off == 0) {
        ibm_ensure_catalog_tables(ctx);
        if (ctx->return_code != STATUS_OK) {
            if (ctx->message[0] != '\0') show_stop_box(ctx, request);
            drv_load_message(ctx, IBM_STR_NO_CATALOG_TABLES, MESSAGE_SIZE);
            show_stop_box(ctx, request);
            ctx->catalog_off = 1;
            ctx->return_code = STATUS_OK;
            ctx->message[0] = '\0';
        }
    }
    SetCursor(LoadCursor(0, IDC_ARROW));
}

void ibm_disconnect(DriverContext* ctx) {
    IbmConnection* conn = ibm_connection(ctx);
    if (!conn) return;
    ibm_close_cursor(ctx);
    host_reset_statement(ctx);
    if (!(conn->flags & IBM_COUNTED)) return;
    conn->flags &= static_cast<uint8_t>(~IBM_COUNTED);
    IbmDriverState& state = ibm_state();
    if (--state.connection_count > 0) return;
    // The last context lets the database connection go, whichever opened it.
    state.connection_count = 0;
    state.live = IbmLiveConnection{};
    conn->flags &= static_cast<uint8_t>(~IBM_STARTED_USING);
    cae_stop_using_database(&state.sqlca);
    if (sqlcode() == CAE_ERR_NO_DATABASE) state.sqlca.sqlcode = 0;
    if (sqlcode() != 0 && sqlcode() != SQL_STOPPED_LAST) {
        ibm_report_sqlca_error(ctx);
        return;
    }
    if (conn->flags & IBM_UPM_LOGON) cae_upm_logoff(drv_or_empty(ctx->user_id), nullptr, 1);
}

void ibm_disconnect_and_free(DriverContext* ctx) {
    ibm_disconnect(ctx);
    ibm_free_connection_record(ctx);
}

void ibm_commit(DriverContext* ctx) {
    const IbmConnection* conn = ibm_connection(ctx);
    if (conn && (conn->flags & IBM_SHARED)) {
        ibm_close_cursor(ctx);
        return;
    }
    ibm_package1_transaction(CAE_CALL_COMMIT);
    if (sqlcode() != 0) ibm_report_sqlca_error(ctx);
}

void ibm_rollback(DriverContext* ctx) {
    ibm_package1_transaction(CAE_CALL_ROLLBACK);
    if (sqlcode() != 0) ibm_report_sqlca_error(ctx);
}

void ibm_rows_affected(DriverContext* ctx) {
    ctx->result = static_cast<uint32_t>(ibm_sqlca().sqlerrd[2]);
}
