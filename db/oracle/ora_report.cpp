// What the driver reports: OCI errors into the host's return code and
// message, and texts for the host's trace; with the case folding of names.
#include "db/common/commands.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "platform/oci/oci.h"

namespace {

// Turns OCI return codes into the context's return_code and message: ora_set_error maps some codes
// to host statuses, ora_set_logon_error keeps the raw code, and both fetch the text here through
// oerhms. ora_notify_sql borrows the same context for a host call and then restores it.
void oracle_text(DriverContext* ctx, const void* lda, uint16_t code) {
    oerhms(static_cast<OciArea*>(const_cast<void*>(lda)), static_cast<int16_t>(code), ctx->message, 254);
}

}  // namespace

void ora_set_error(DriverContext* ctx, const void* area) {
    const uint16_t code = static_cast<const OciArea*>(area)->return_code;
    const OraConnection* conn = ora_connection(ctx);
    // The text is looked up through the connection's logon area; while there is no connection, the
    // failing area itself has to serve.
    const void* lda = conn ? conn->lda : area;
    ctx->return_code = code;
    switch (code) {
        case ORA_ERR_DUPLICATE:
            oracle_text(ctx, lda, code);
            ctx->return_code = STATUS_ORA_DUPLICATE;
            break;
        // This case and the next set only the status; ctx->message keeps what it held.
        case ORA_ERR_NO_DATA: ctx->return_code = STATUS_NO_MORE_ROWS; break;
        case ORA_ERR_TRUNCATED: ctx->return_code = STATUS_ROW_WARNING; break;
        default: oracle_text(ctx, lda, code); break;
    }
}

void ora_set_logon_error(DriverContext* ctx) {
    const OraConnection* conn = ora_connection(ctx);
    const uint16_t code = static_cast<const OciArea*>(conn->lda)->return_code;
    ctx->return_code = code;
    oracle_text(ctx, conn->lda, code);
}

void ora_fold_case(DriverContext* ctx, char* text, bool upper) {
    const OraConnection* conn = ora_connection(ctx);
    // Without a connection the name is still folded; only a connection with mixed_case set
    // prevents it.
    if (!text || (conn && conn->mixed_case)) return;
    if (upper) AnsiUpper(text);
    else AnsiLower(text);
}

void ora_notify_sql(DriverContext* ctx, const char* text) {
    // The trace can come in the middle of a command, so the fields the call uses or may change are
    // saved and put back afterwards.
    const uint16_t command = ctx->command;
    const int32_t return_code = ctx->return_code;
    const uint32_t result = ctx->result;
    const uint32_t first_arg = ctx->first_arg;
    ctx->command = CMD_NOTIFY_SQL;
    ctx->first_arg = u32_from_ptr(text);
    host_notify_sql(ctx);
    ctx->command = command;
    ctx->return_code = return_code;
    ctx->result = result;
    ctx->first_arg = first_arg;
}
