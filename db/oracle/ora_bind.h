// Host values bound to placeholders, and the Oracle DATE.
#pragma once

#include <cstdint>

#include "db/common/context.h"
#include "db/common/sql_records.h"

struct HostDateTime;

// Marks a cursor-variable placeholder (BindValue.external_type).
inline constexpr uint16_t ORA_CURSOR_MARKER = 102;
// A bound value must be shorter than this.
inline constexpr int32_t ORA_BIND_VALUE_LIMIT = 65536;

// Binds the host value list in first_arg to the prepared statement.
void ora_bind_inputs(DriverContext* ctx, bool after_prepare);
// Gives the kept host value list back to the host.
void ora_release_bind_values(DriverContext* ctx);

// Oracle's 7-byte DATE and the host's date and time.
void ora_date_from_oracle(HostDateTime* out, const unsigned char* date);
void ora_date_to_oracle(const HostDateTime* value, unsigned char* date);
