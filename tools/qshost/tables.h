// The data that qshost works from: the fields of DriverContext a script may
// name, the records it can build and print, and the driver builds it can
// load.  Each is a table, so that a new record or driver is one more row.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "tools/qshost/text.h"

namespace qshost_tool {

enum class FieldKind {
    Unsigned,  // unsigned integer of `width` bytes
    Signed,    // signed integer of `width` bytes
    Word,      // u32 that holds a number or a far pointer (first_arg ... result)
    Text,      // far pointer to a NUL-terminated text, written as a pool copy
    Chars,     // NUL-terminated text in place, `width` bytes with the NUL
    Context,   // far pointer to a DriverContext
    TextAt,    // read only: the Word at `offset` read as a text pointer
    Numbers,   // u16 array of `width` bytes, written "1,2,3"
    Texts,     // read only: NUL-terminated texts one after the other, ended by an empty one, in `width` bytes
    TextsAt,   // read only: a far pointer to such texts
    Variables, // column_array: host variables that qshost gives storage (set only, as "variables N")
};

struct FieldDesc {
    std::string_view name;
    uint32_t offset;
    FieldKind kind;
    uint32_t width;
    bool read_only = false;  // may be expected, not set
};

struct RecordType {
    std::string_view name;
    uint32_t size;
    std::span<const FieldDesc> fields;
};

// A field of a record described by its member.
#define QS_RECORD_FIELD(record, name, kind) \
    ::qshost_tool::FieldDesc { #name, offsetof(record, name), ::qshost_tool::FieldKind::kind, sizeof(record::name) }

struct DriverBuild {
    std::string_view name;  // as a script names it
    std::string_view path;  // below the modules folder
    std::string_view face;  // the client library it calls
    Masking masking;        // the passwords its statements can hold
};

// NULL when the name is unknown.
const FieldDesc* find_context_field(std::string_view name);
const RecordType* find_record_type(std::string_view name);
const FieldDesc* find_record_field(const RecordType& type, std::string_view name);
const DriverBuild* find_driver_build(std::string_view name);

std::span<const FieldDesc> context_fields();
std::span<const RecordType> record_types();
std::span<const DriverBuild> driver_builds();

// The records of the Oracle driver's own that a script may build or print,
// described in its folder (db/oracle/ora_records_table.cpp).
std::span<const RecordType> oracle_record_types();
// The DB-Library message registry's queued record (db/dblib/msg/dblib_records_table.cpp).
std::span<const RecordType> dblib_record_types();

}  // namespace qshost_tool
