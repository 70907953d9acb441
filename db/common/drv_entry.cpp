#include "db/common/drv_entry.h"

#include "db/common/drv_messages.h"

namespace {

bool refuse(DriverContext* ctx, UINT string_id) {
    drv_load_message(ctx, string_id, 254);
    ctx->return_code = STATUS_MESSAGE;
    return false;
}

}  // namespace

bool drv_entry_admitted(DriverContext* ctx, const DriverEntryShape& shape, uint8_t flags) {
    switch (ctx->async_state) {
        case ASYNC_CANCELLING:
            return false;
        case ASYNC_ROWS_PENDING:
            return (flags & DRV_ADMITTED_ROWS_PENDING) || refuse(ctx, shape.rows_pending_refusal);
        case ASYNC_RESPONSE_PENDING:
            return (flags & DRV_ADMITTED_RESPONSE_PENDING) || refuse(ctx, shape.response_pending_refusal);
        default:
            return true;
    }
}

int16_t drv_entry(DriverContext* ctx, const DriverEntryShape& shape, DriverDispatch dispatch) noexcept {
    if (!ctx) return 0;
    const uint16_t command = ctx->command;
    drv_run_command(ctx, shape, command, drv_command_flags(shape, command), dispatch);
    return 0;
}
