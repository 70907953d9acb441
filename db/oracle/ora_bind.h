// Host values bound to placeholders, and the Oracle DATE.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/common/context.h"

struct HostDateTime;

#pragma pack(push, 1)

// An item of the host value list of CMD_BIND_VALUES, and the driver's own
// bind slot of a cached statement.
struct BindValue {
    void* value;              // 0 the value (a slot: the driver's buffer)
    int16_t indicator;        // 4 negative = NULL
    uint8_t host_6[2];        // 6
    int32_t length;           // 8 length of the value (a slot: size of its buffer)
    uint16_t copied;          // 12 copied into the slot unchanged
    uint16_t host_type;       // 14
    uint16_t oracle_type;     // 16 102 marks a cursor variable; after a direct bind the external type used
    char name[50];            // 18 placeholder with its colon
    int32_t buffer_size;      // 68
    int32_t declared_length;  // 72
    uint8_t host_76[8];       // 76
};

#pragma pack(pop)

static_assert(offsetof(BindValue, indicator) == 4);
static_assert(offsetof(BindValue, length) == 8);
static_assert(offsetof(BindValue, copied) == 12);
static_assert(offsetof(BindValue, host_type) == 14);
static_assert(offsetof(BindValue, oracle_type) == 16);
static_assert(offsetof(BindValue, name) == 18);
static_assert(offsetof(BindValue, buffer_size) == 68);
static_assert(offsetof(BindValue, declared_length) == 72);
static_assert(sizeof(BindValue) == 84);

// Marks a cursor-variable placeholder (BindValue.oracle_type).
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
