// Host records of the SQL painter's commands CMD_FORMAT_OUTER_JOIN (84) and
// CMD_CONVERT_WHERE (238), shared by the drivers that answer them.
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
