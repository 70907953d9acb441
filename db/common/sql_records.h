// Host records of the SQL painter's commands CMD_FORMAT_OUTER_JOIN (84) and
// CMD_CONVERT_WHERE (238), the values of CMD_BIND_VALUES and the arguments
// of CMD_CALL_PROCEDURE (248), shared by the drivers that answer them.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The far pointer in DriverContext.text of CMD_FORMAT_OUTER_JOIN.
struct OuterJoinRequest {
    const char* left;          // 0x00 left operand
    const char* right;         // 0x04 right operand
    const char* operator_text; // 0x08 comparison operator
    const char* outer_column;  // 0x0C operand of the side the join keeps whole
    char* output;              // 0x10 host buffer for the condition text
    uint8_t host_0x14[16];     // 0x14
    int16_t join_kind;         // 0x24 only its relation to 300 matters
};

// One predicate of the list that CMD_CONVERT_WHERE answers.  The record
// and its texts come from the context pool and belong to the host.
struct WherePredicate {
    char* left;           // 0x00 with the opening parentheses before it and any "(+)" after it
    char* right;          // 0x04 with the closing parentheses after it and any "(+)"
    char* connector;      // 0x08 WHERE_CONNECTOR_SIZE block: "and", "or", or empty for the last
    char* operator_text;  // 0x0C WHERE_OPERATOR_SIZE block
    uint16_t outer_mark;  // 0x10 WHERE_OUTER_*
};

#pragma pack(pop)

inline constexpr std::size_t WHERE_CONNECTOR_SIZE = 5;
inline constexpr std::size_t WHERE_OPERATOR_SIZE = 12;  // "not between" and the NUL

inline constexpr uint16_t WHERE_OUTER_NONE = 0;
inline constexpr uint16_t WHERE_OUTER_RIGHT = 1;  // "(+)" inside the right operand
inline constexpr uint16_t WHERE_OUTER_LEFT = 2;   // "(+)" after the left operand

static_assert(offsetof(OuterJoinRequest, left) == 0x00);
static_assert(offsetof(OuterJoinRequest, right) == 0x04);
static_assert(offsetof(OuterJoinRequest, operator_text) == 0x08);
static_assert(offsetof(OuterJoinRequest, outer_column) == 0x0C);
static_assert(offsetof(OuterJoinRequest, output) == 0x10);
static_assert(offsetof(OuterJoinRequest, join_kind) == 0x24);
static_assert(sizeof(OuterJoinRequest) == 0x26);

static_assert(offsetof(WherePredicate, left) == 0x00);
static_assert(offsetof(WherePredicate, right) == 0x04);
static_assert(offsetof(WherePredicate, connector) == 0x08);
static_assert(offsetof(WherePredicate, operator_text) == 0x0C);
static_assert(offsetof(WherePredicate, outer_mark) == 0x10);
static_assert(sizeof(WherePredicate) == 18);

#pragma pack(push, 1)

// One argument of CMD_CALL_PROCEDURE (248): an item of the HostList in
// first_arg; the function-result or return-status record in third_arg has
// the same layout.  Each driver reads the fields it needs.
struct ProcCallArgument {
    void* value;                 // 0x00 value buffer; for an array the first element
    int32_t indicator;           // 0x04 single value: -1 = NULL
    int32_t length;              // 0x08 buffer length, or element size of an array
    uint8_t host_0x0c[2];        // 0x0C
    uint16_t host_type;          // 0x0E
    uint16_t external_type;      // 0x10 chosen by the driver
    uint8_t host_0x12[8];        // 0x12
    uint32_t blob_length;        // 0x1A host type 15: copy of the length at 0x08
    uint16_t is_output;          // 0x1E value returned (SQL Server)
    uint16_t is_array;           // 0x20
    uint8_t host_0x22[2];        // 0x22
    uint16_t decimal_as_text;    // 0x24 host type 2: a decimal held as text (SQL Server)
    uint8_t host_0x26[4];        // 0x26
    uint32_t capacity;           // 0x2A array: maximum elements
    uint32_t count;              // 0x2E array: elements; the client library returns the count here
    int16_t* element_indicators; // 0x32
    uint16_t* element_lengths;   // 0x36
};

#pragma pack(pop)

static_assert(offsetof(ProcCallArgument, indicator) == 0x04);
static_assert(offsetof(ProcCallArgument, length) == 0x08);
static_assert(offsetof(ProcCallArgument, host_type) == 0x0E);
static_assert(offsetof(ProcCallArgument, external_type) == 0x10);
static_assert(offsetof(ProcCallArgument, blob_length) == 0x1A);
static_assert(offsetof(ProcCallArgument, is_output) == 0x1E);
static_assert(offsetof(ProcCallArgument, is_array) == 0x20);
static_assert(offsetof(ProcCallArgument, decimal_as_text) == 0x24);
static_assert(offsetof(ProcCallArgument, capacity) == 0x2A);
static_assert(offsetof(ProcCallArgument, count) == 0x2E);
static_assert(offsetof(ProcCallArgument, element_indicators) == 0x32);
static_assert(offsetof(ProcCallArgument, element_lengths) == 0x36);
static_assert(sizeof(ProcCallArgument) == 0x3A);

#pragma pack(push, 1)

// An item of the host value list of CMD_BIND_VALUES.  A driver may keep its
// own bind slots of a cached statement in the same record.
struct BindValue {
    void* value;              // 0 the value (a slot: the driver's buffer)
    int16_t indicator;        // 4 negative = NULL
    int16_t null_mark;        // 6 high half of the host's 32-bit indicator: bit 15 set = NULL
    int32_t length;           // 8 length of the value (a slot: size of its buffer)
    uint16_t copied;          // 12 copied into the slot unchanged
    uint16_t host_type;       // 14
    uint16_t external_type;   // 16 the client library's type of the value, the driver's to set and read
    char name[50];            // 18 placeholder with its colon
    int32_t buffer_size;      // 68
    int32_t declared_length;  // 72
    uint8_t host_76[8];       // 76
};

#pragma pack(pop)

static_assert(offsetof(BindValue, indicator) == 4);
static_assert(offsetof(BindValue, null_mark) == 6);
static_assert(offsetof(BindValue, length) == 8);
static_assert(offsetof(BindValue, copied) == 12);
static_assert(offsetof(BindValue, host_type) == 14);
static_assert(offsetof(BindValue, external_type) == 16);
static_assert(offsetof(BindValue, name) == 18);
static_assert(offsetof(BindValue, buffer_size) == 68);
static_assert(offsetof(BindValue, declared_length) == 72);
static_assert(sizeof(BindValue) == 84);

// Host value types of bound values and arguments (BindValue.host_type).
enum HostValueType : uint16_t {
    HOST_VALUE_TEXT = 2,
    HOST_VALUE_DOUBLE = 3,
    HOST_VALUE_DECIMAL = 4,   // HostDecimal
    HOST_VALUE_LONG = 5,
    HOST_VALUE_SHORT = 6,
    HOST_VALUE_DATE = 7,      // HostDateTime
    HOST_VALUE_TIME = 8,      // HostDateTime
    HOST_VALUE_DATETIME = 9,  // HostDateTime
    HOST_VALUE_SHORT_2 = 19,
    HOST_VALUE_LONG_2 = 20,
    HOST_VALUE_FLOAT = 21,
    HOST_VALUE_LONG_3 = 22,
};
