// Internal routines of the Oracle driver shared between its files.
#pragma once

#include "db/common/context.h"
#include "db/common/lib_entry.h"
#include "platform/win16/windows.h"

// String resources of the driver.
enum OraString : UINT {
    ORA_STR_ROWS_PENDING = 67,
    ORA_STR_RESPONSE_PENDING = 80,
    ORA_STR_EXPLAIN = 102,
    ORA_STR_NO_VIEW_TEXT_AUTHORITY = 103,
};

// Loads a string resource of the driver into message; limit is the
// LoadString buffer size (never above the field's 255 bytes).
void ora_load_message(DriverContext* ctx, UINT id, int limit);

// The dispatch entry: every command of the host arrives here.
QS_EXPORT int16_t QS_ORACLE_ROUT(DriverContext* ctx) noexcept;

// Answers that the dispatch entry gives itself (ora_answers.cpp).  Each
// returns false when the code is not one of its answers.
bool ora_constant_answer(DriverContext* ctx, uint16_t command);
bool ora_table_answer(DriverContext* ctx, uint16_t command);
void ora_explain(DriverContext* ctx);
void ora_can_read_view_text(DriverContext* ctx);
void ora_format_bind_name(DriverContext* ctx);
void ora_get_delete_rules(DriverContext* ctx);
void ora_get_limits(DriverContext* ctx);
void ora_get_public_name(DriverContext* ctx);
