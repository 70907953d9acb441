// Host values as a script sees them: a result column's buffer or a host
// variable printed by its host type, and a bind value or a procedure
// argument read from its script text.  Both are tables by host type, so
// that a new type is one more row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct HostList;
struct HostPool;
struct ProcCallArgument;

namespace qshost_tool {

// One column of the current row, ready to print or compare.
struct ColumnText {
    bool null = false;
    std::string value;    // without quotes or escapes
    bool quoted = false;  // printed in quotes (a text)
    int32_t cut = 0;      // the full length of a cut value, else 0
};

// The value in a column's host buffer of `size` bytes, with the status the
// driver wrote (-1 NULL, > 0 cut).  An unknown host type prints as
// "<host type N>".
ColumnText column_text(uint16_t host_type, const unsigned char* buffer, size_t size, int32_t status);
// As the row line prints it: NULL, "text", a number, with " (cut, N)".
std::string column_shown(const ColumnText& column);

// A host variable or a procedure argument as printed: by its host type as
// a result column, with host types 2 (text), 5 (long), 7 and 8 (date and
// time) as well, and 14 as its length and a text prefix.  null: the
// indicator says NULL.
ColumnText host_value_text(uint16_t host_type, const unsigned char* buffer, size_t size, bool null);

// The bytes a host variable of a fixed-size host type takes (a number of
// 1, 2, 4 or 8 bytes), which the host knows without the driver; 0 for
// the others.
int32_t fixed_host_size(uint16_t host_type);

// A TYPE of `values NAME:TYPE=VALUE` and of `args NAME:TYPE=VALUE`.
struct BindType {
    std::string_view name;
    uint16_t host_type;
    uint32_t size;             // bytes of the value block; 0 for a text (its length and a NUL)
    int32_t declared_length;   // BindValue.declared_length
    uint16_t arg_host_type;    // ProcCallArgument.host_type: texts and decimals go as text (2)
    uint32_t arg_size;         // bytes of an argument's value block
};

const BindType* find_bind_type(std::string_view name);
std::span<const BindType> bind_types();

// BindValue.name: the placeholder, not necessarily NUL-terminated.
inline constexpr size_t BIND_NAME_SIZE = 50;

// One value of `values NAME:TYPE=VALUE ...`.
struct BindRequest {
    std::string name;  // the placeholder as written, with its colon
    const BindType* type = nullptr;
    bool null = false;
    std::string text;  // the value as written, checked for its type
};

// Checks a value's text before the script runs; the reason in error.
bool check_bind_value(const BindType& type, const std::string& text, std::string* error);
// The bytes of the value block of a checked value.
std::vector<unsigned char> bind_value_bytes(const BindType& type, const std::string& text);
// The host list of CMD_BIND_VALUES: a BindValue record per value, each with
// a value block of its own, all from the pool (the driver may free a value
// block and put one of its own in its place).  NULL when the pool has no
// memory left.
HostList* make_bind_list(HostPool* pool, std::span<const BindRequest> binds);

// A text or decimal argument has a buffer of this many bytes, so that an
// output value has room: 255 characters and the NUL.
inline constexpr uint32_t ARG_TEXT_SIZE = 256;

// One argument of `args NAME:TYPE[:out]=VALUE ...` (CMD_CALL_PROCEDURE).
struct ArgumentRequest {
    std::string name;  // a label for show and expect lines only; the record has no name
    const BindType* type = nullptr;
    bool out = false;  // ProcCallArgument.is_output
    bool null = false;
    std::string text;  // checked for its type; a text at most 255 characters
};

// Checks an argument's value text: its type's form, and a text short
// enough for its buffer.
bool check_arg_value(const BindType& type, const std::string& text, std::string* error);
// A ProcCallArgument from the pool with a value block of its own of
// arg_size bytes (zeroed, then the value): indicator -1 for a NULL, else 0;
// length the block's size; host_type; is_output; decimal_as_text for a
// decimal.  NULL when the pool has no memory left.
ProcCallArgument* make_arg_record(HostPool* pool, const ArgumentRequest& asked);

}  // namespace qshost_tool
