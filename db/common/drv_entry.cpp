/*
 * Holds the parts of the entry that need no template: the asynchronous guard, the entry that looks
 * up its flags in the lists, and a nested call for a driver's own commands. The guard is reached
 * from drv_run_command after the status has been cleared, so a refusal written here survives as
 * the answer.
 */
#include "db/common/drv_entry.h"

#include "db/common/catalog_records.h"
#include "db/common/drv_messages.h"

namespace {

// Returns false so that it can stand on the right of ||, where it runs only when the admitting
// flag is missing.
bool refuse(DriverContext* ctx, UINT string_id) {
    drv_load_message(ctx, string_id, 254);
    ctx->return_code = STATUS_MESSAGE;
    return false;
}

}  // namespace

bool drv_entry_admitted(DriverContext* ctx, const DriverEntryShape& shape, uint8_t flags) {
    switch (ctx->async_state) {
        case ASYNC_CANCELLING:
            // No message is loaded here, unlike in the pending states.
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

// Only the argument fields are put back. The return code, result, message and SQL code stay as the
// nested command left them, so the caller can read its answer.
void drv_send_own(DriverContext* ctx, int16_t (*entry)(DriverContext*), uint16_t command, TableEntry* table, char* text) {
    const uint16_t command_before = ctx->command;
    const uint32_t first_arg = ctx->first_arg;
    const uint16_t word_arg = ctx->word_arg;
    char* const text_before = ctx->text;
    char* const owner_before = ctx->owner;
    ctx->command = command;
    if (table) {
        ctx->text = text;
        ctx->owner = table->owner;
        ctx->first_arg = u32_from_ptr(table);
        ctx->word_arg = 0;
    }
    entry(ctx);
    ctx->command = command_before;
    ctx->first_arg = first_arg;
    ctx->word_arg = word_arg;
    ctx->text = text_before;
    ctx->owner = owner_before;
}
