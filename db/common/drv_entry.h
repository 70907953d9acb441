// The shape of every driver's dispatch entry: null check, status clearing,
// the asynchronous guard, the driver's dispatch, then the SQL code.  A
// driver gives only its data and its dispatch function.
#pragma once

#include <cstdint>
#include <span>

#include "db/common/commands.h"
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
    // False for a driver that never runs asynchronously: it runs every
    // command whatever the host left in the asynchronous state.
    bool guards_async_state = true;
    // Commands whose handler may answer SQL code 100 beside return code 0
    // (a write that changed no row or several): that 100 stands; every
    // other outcome takes the mapping.
    std::span<const uint16_t> keeps_not_found_sql_code = {};
};

// What the shape's lists say of one command.
enum DriverCommandFlag : uint8_t {
    DRV_KEEPS_STATUS = 1,
    DRV_ADMITTED_ROWS_PENDING = 2,
    DRV_ADMITTED_RESPONSE_PENDING = 4,
    DRV_SETS_OWN_SQL_CODE = 8,
    DRV_KEEPS_NOT_FOUND_SQL_CODE = 16,
};

// The flags of one command, from the shape's lists.
constexpr uint8_t drv_command_flags(const DriverEntryShape& shape, uint16_t command) {
    auto listed = [command](std::span<const uint16_t> commands) {
        for (const uint16_t listed_command : commands)
            if (listed_command == command) return true;
        return false;
    };
    return static_cast<uint8_t>((listed(shape.keeps_status) ? DRV_KEEPS_STATUS : 0) |
                                (listed(shape.admitted_rows_pending) ? DRV_ADMITTED_ROWS_PENDING : 0) |
                                (listed(shape.admitted_response_pending) ? DRV_ADMITTED_RESPONSE_PENDING : 0) |
                                (listed(shape.sets_own_sql_code) ? DRV_SETS_OWN_SQL_CODE : 0) |
                                (listed(shape.keeps_not_found_sql_code) ? DRV_KEEPS_NOT_FOUND_SQL_CODE : 0));
}

// A shape with the flags of every protocol command looked up once, at
// compile time: the entry then finds a command's flags in constant time
// instead of walking the lists on every call (every fetched row passes it).
struct DriverEntryTable {
    const DriverEntryShape* shape;
    uint8_t flags[CMD_HIGHEST + 1];

    explicit constexpr DriverEntryTable(const DriverEntryShape& entry_shape) : shape(&entry_shape), flags{} {
        for (uint16_t command = 0; command <= CMD_HIGHEST; ++command) flags[command] = drv_command_flags(entry_shape, command);
    }
    constexpr uint8_t flags_of(uint16_t command) const {
        return command <= CMD_HIGHEST ? flags[command] : drv_command_flags(*shape, command);
    }
};

using DriverDispatch = void (*)(DriverContext* ctx, uint16_t command);

struct TableEntry;
// A catalog command a driver's dialog sends on its context through the
// driver's own entry, as the host would; the fields it is given are put
// back.  With a table: first_arg the table, owner its owner, text the text
// given, word_arg 0.
void drv_send_own(DriverContext* ctx, int16_t (*entry)(DriverContext*), uint16_t command, TableEntry* table = nullptr,
                  char* text = nullptr);

// Runs one command of the host through the shape, walking its lists;
// always answers 0.
int16_t drv_entry(DriverContext* ctx, const DriverEntryShape& shape, DriverDispatch dispatch) noexcept;

// Whether the asynchronous state lets the command run; when it does not,
// the refusal (if the state has one) is the command's answer.
bool drv_entry_admitted(DriverContext* ctx, const DriverEntryShape& shape, uint8_t flags);

// The steps of the entry for one command whose flags are known; dispatch is
// anything callable as dispatch(ctx, command).
template <typename Dispatch>
inline void drv_run_command(DriverContext* ctx, const DriverEntryShape& shape, uint16_t command, uint8_t flags,
                            Dispatch dispatch) {
    if (!(flags & DRV_KEEPS_STATUS)) {
        ctx->return_code = 0;
        ctx->result = 0;
        ctx->message[0] = '\0';
    }
    if (shape.guards_async_state && ctx->async_state != ASYNC_IDLE && !drv_entry_admitted(ctx, shape, flags)) return;
    dispatch(ctx, command);
    if (flags & DRV_SETS_OWN_SQL_CODE) return;
    if (shape.translate_status && shape.translate_status(ctx)) return;
    if ((flags & DRV_KEEPS_NOT_FOUND_SQL_CODE) && ctx->return_code == STATUS_OK && ctx->sql_code == 100) return;
    ctx->sql_code = SQL_CODE(ctx->return_code);
}

// The entry of a driver whose table and dispatch are constants: the
// dispatch's switch and the table's lookups are compiled into the driver's
// function, with no call through a pointer on the way to the handler.
template <const DriverEntryTable& table, DriverDispatch dispatch>
inline int16_t drv_entry(DriverContext* ctx) noexcept {
    if (!ctx) return 0;
    const uint16_t command = ctx->command;
    drv_run_command(ctx, *table.shape, command, table.flags_of(command), dispatch);
    return 0;
}
