// The shape of every driver's dispatch entry: null check, status clearing,
// the asynchronous guard, the driver's dispatch, then the SQL code.  A
// driver gives only its data and its dispatch function.
#pragma once

#include <cstdint>
#include <span>

#include "db/common/context.h"
#include "platform/win16/windows.h"

struct DriverEntryShape {
    // Bookkeeping commands: they keep the status of the command before them.
    std::span<const uint16_t> keeps_status;
    // What may run while the host re-enters the entry from the driver's own
    // message loop: rows pending (ASYNC_ROWS_PENDING) and a reply pending
    // (ASYNC_RESPONSE_PENDING).  Nothing runs while cancelling.
    std::span<const uint16_t> admitted_rows_pending;
    std::span<const uint16_t> admitted_response_pending;
    // String ids of the refusals in those two states (return code 999).
    UINT rows_pending_refusal;
    UINT response_pending_refusal;
    // Commands whose handlers set sql_code themselves.
    std::span<const uint16_t> sets_own_sql_code;
    // The driver's own return codes that stand for another return code and
    // SQL code: translates them and answers true, else answers false.
    // NULL when the driver has none.
    bool (*translate_status)(DriverContext* ctx);
};

using DriverDispatch = void (*)(DriverContext* ctx, uint16_t command);

// Runs one command of the host through the shape; always answers 0.
int16_t drv_entry(DriverContext* ctx, const DriverEntryShape& shape, DriverDispatch dispatch) noexcept;
