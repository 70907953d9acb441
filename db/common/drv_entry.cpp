#include "db/common/drv_entry.h"

#include <algorithm>

#include "db/common/drv_messages.h"

namespace {

bool listed(std::span<const uint16_t> commands, uint16_t command) {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

bool refuse(DriverContext* ctx, UINT string_id) {
    drv_load_message(ctx, string_id, 254);
    ctx->return_code = STATUS_MESSAGE;
    return false;
}

bool admitted(DriverContext* ctx, const DriverEntryShape& shape, uint16_t command) {
    switch (ctx->async_state) {
        case ASYNC_CANCELLING:
            return false;
        case ASYNC_ROWS_PENDING:
            return listed(shape.admitted_rows_pending, command) || refuse(ctx, shape.rows_pending_refusal);
        case ASYNC_RESPONSE_PENDING:
            return listed(shape.admitted_response_pending, command) || refuse(ctx, shape.response_pending_refusal);
        default:
            return true;
    }
}

void set_sql_code(DriverContext* ctx, const DriverEntryShape& shape, uint16_t command) {
    if (listed(shape.sets_own_sql_code, command)) return;
    if (shape.translate_status && shape.translate_status(ctx)) return;
    ctx->sql_code = SQL_CODE(ctx->return_code);
}

}  // namespace

int16_t drv_entry(DriverContext* ctx, const DriverEntryShape& shape, DriverDispatch dispatch) noexcept {
    if (!ctx) return 0;
    const uint16_t command = ctx->command;
    if (!listed(shape.keeps_status, command)) {
        ctx->return_code = 0;
        ctx->result = 0;
        ctx->message[0] = '\0';
    }
    if (!admitted(ctx, shape, command)) return 0;
    dispatch(ctx, command);
    set_sql_code(ctx, shape, command);
    return 0;
}
