// Stored procedures: their description by the client library, and the
// output records that an "execute" statement leaves for the host-variable
// path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/common/context.h"

inline constexpr uint32_t ORA_MAX_PROC_ARGS = 256;
inline constexpr int ORA_PROC_ARG_NAME_SIZE = 30;

// Oracle argument types of a procedure description.
inline constexpr uint16_t ORA_ARG_NUMBER = 2;
inline constexpr uint16_t ORA_ARG_FLOAT = 4;
inline constexpr uint16_t ORA_ARG_DATE = 12;
inline constexpr uint16_t ORA_ARG_CHAR = 96;
inline constexpr uint16_t ORA_ARG_CURSOR = 102;
inline constexpr uint16_t ORA_ARG_RECORD = 250;
inline constexpr uint16_t ORA_ARG_BOOLEAN = 252;

// Argument modes.
inline constexpr uint8_t ORA_MODE_IN = 0;
inline constexpr uint8_t ORA_MODE_OUT = 1;
inline constexpr uint8_t ORA_MODE_IN_OUT = 2;

// One odessp call: parallel arrays, each handed to the call as its own
// output argument; count is the capacity before the call and the number of
// entries described after it.
struct OraProcArgs {
    uint16_t overloads[ORA_MAX_PROC_ARGS];
    uint16_t positions[ORA_MAX_PROC_ARGS];  // 1-based; 0 is a function's result
    uint16_t levels[ORA_MAX_PROC_ARGS];     // > 0: component of the record before it
    char names[ORA_MAX_PROC_ARGS][ORA_PROC_ARG_NAME_SIZE];  // not terminated
    uint16_t name_lengths[ORA_MAX_PROC_ARGS];
    uint16_t types[ORA_MAX_PROC_ARGS];
    uint8_t has_default[ORA_MAX_PROC_ARGS];
    uint8_t modes[ORA_MAX_PROC_ARGS];
    uint32_t sizes[ORA_MAX_PROC_ARGS];
    int16_t precisions[ORA_MAX_PROC_ARGS];
    int16_t scales[ORA_MAX_PROC_ARGS];
    uint8_t radixes[ORA_MAX_PROC_ARGS];
    uint32_t spares[ORA_MAX_PROC_ARGS];
    uint32_t count;
};

// One output argument of an "execute" statement, bound by name; the value
// buffer follows the fields (size bytes and one more).  For a cursor
// variable the value buffer is the 64-byte cursor data area of the result set.
struct OraOutParam {
    int16_t indicator;            // -1 before the call; 0 for a cursor variable
    uint16_t placeholder_offset;  // of the placeholder text within the block text
    uint16_t placeholder_length;
    uint16_t external_type;       // 102: a cursor variable, one result set
    int16_t scale;
    uint16_t returned_length;
    uint16_t return_code;         // column return code
    uint16_t size;                // of the value buffer
    char value[1];

    static constexpr size_t bytes_for(uint16_t value_size) { return offsetof(OraOutParam, value) + value_size + 1u; }
};
