// What the entry tests' tiny drivers share: their two refusal strings and a
// driver status of their own that the entry translates.
#pragma once

#include <cstdint>

#include "db/common/context.h"
#include "platform/win16/windows.h"

namespace tiny_entry {

inline constexpr UINT kRowsPending = 7;
inline constexpr UINT kResponsePending = 8;
inline constexpr int32_t kOwnStatus = -4242;

// Turns the driver's own status into "no more rows" with an SQL code of -7.
inline bool translate_own_status(DriverContext* ctx) {
    if (ctx->return_code != kOwnStatus) return false;
    ctx->return_code = STATUS_NO_MORE_ROWS;
    ctx->sql_code = -7;
    return true;
}

}  // namespace tiny_entry
