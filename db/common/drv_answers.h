// Constant answers of a driver's entry: capability flags and limits that
// need no connection.  The table is the driver's; the slots built from it
// answer a command in one step.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "db/common/commands.h"
#include "db/common/context.h"

struct ConstantAnswer {
    uint16_t command;
    int32_t result;
};

struct AnswerSlot {
    bool present = false;
    int32_t result = 0;
};

// Indexed by command code.
using AnswerSlots = std::array<AnswerSlot, CMD_HIGHEST + 1>;

// Built at compile time: a code above CMD_HIGHEST does not compile.
template <std::size_t N>
constexpr AnswerSlots drv_answer_slots(const ConstantAnswer (&answers)[N]) {
    AnswerSlots slots{};
    for (const ConstantAnswer& a : answers) slots[a.command] = {true, a.result};
    return slots;
}

// The command's constant answer into result; false when it has none.
bool drv_constant_answer(DriverContext* ctx, const AnswerSlots& slots, uint16_t command);
