/*
 * Answers a command from its slot alone, and leaves the context untouched when the slot is absent.
 */
#include "db/common/drv_answers.h"

bool drv_constant_answer(DriverContext* ctx, const AnswerSlots& slots, uint16_t command) {
    if (command >= slots.size() || !slots[command].present) return false;
    ctx->result = static_cast<uint32_t>(slots[command].result);
    return true;
}
