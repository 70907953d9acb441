// What the host-variable path's description, binding and fetch share: the
// column kinds the description marks, the binding of each variable and the
// text blocks of decimal variables.
#pragma once

#include <cstdint>

#include "db/common/context.h"
#include "platform/dblib/dblib.h"

struct MssConnection;

// HostColumnEntry.kind as the description marks it (the driver's type ids).
inline constexpr uint16_t MSS_KIND_MONEY = 12;
inline constexpr uint16_t MSS_KIND_DATETIME = 13;
inline constexpr uint16_t MSS_KIND_SMALLMONEY = 16;
inline constexpr uint16_t MSS_KIND_SMALLDATETIME = 17;
inline constexpr uint16_t MSS_KIND_DECIMAL = 18;
inline constexpr uint16_t MSS_KIND_NUMERIC = 19;

// A decimal's text: 38 digits, sign, point and NUL, rounded up.
inline constexpr DBINT MSS_DECIMAL_TEXT_SIZE = 44;

struct MssVariableBind {
    int16_t type;
    DBINT length;
};

// The bind type and length of a host variable, by its host type.
MssVariableBind mss_variable_bind(const HostColumnEntry& e);
// Converts the fetched row in the host's variables; return code 2 when a
// value was cut.
void mss_convert_row_array(DriverContext* ctx);

bool mss_is_decimal_kind(uint16_t kind);
// A decimal column in a decimal host variable: its text is bound into the
// driver's block and reaches the variable as a HostDecimal.
bool mss_is_staged(const HostColumnEntry& e);
// The text block of the variable at index, NULL when it has none.
const char* mss_staged_text(const MssConnection* conn, uint16_t index);
// Frees the text blocks; the connection's end.
void mss_free_decimal_stage(DriverContext* ctx, MssConnection* conn);
