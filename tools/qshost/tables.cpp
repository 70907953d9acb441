// The DriverContext fields a script may name, and the driver builds.
#include <array>
#include <cstddef>

#include "db/common/context.h"
#include "tools/qshost/tables.h"

namespace qshost_tool {

namespace {

// Name, offset and width all come from the member itself, so the table follows a change of layout,
// and renaming a member also renames the field in scripts. read_only keeps its default, false.
#define QS_FIELD(name, kind) \
    FieldDesc { #name, offsetof(DriverContext, name), FieldKind::kind, sizeof(DriverContext::name) }

// Rows written out by hand are those that are read only, some under a name other than the
// member's. Two rows may share an offset: result gives the word itself, result_text the text it
// points to.
constexpr FieldDesc context_field_table[] = {
    QS_FIELD(log_id, Text),
    QS_FIELD(log_pass, Text),
    QS_FIELD(server_name, Text),
    QS_FIELD(text, Text),
    QS_FIELD(database, Text),
    QS_FIELD(db_pass, Text),
    QS_FIELD(user_id, Text),
    QS_FIELD(lock, Text),
    QS_FIELD(dbparm, Text),
    QS_FIELD(owner, Text),
    QS_FIELD(cursor_name, Text),
    QS_FIELD(dbms_name, Chars),
    QS_FIELD(word_arg, Unsigned),
    QS_FIELD(async_request, Unsigned),
    QS_FIELD(async_state, Unsigned),
    QS_FIELD(types_are_native, Unsigned),
    QS_FIELD(no_delimit, Unsigned),
    QS_FIELD(never_create_catalog, Unsigned),
    QS_FIELD(catalog_off, Unsigned),
    QS_FIELD(alloc_owner, Unsigned),
    QS_FIELD(proc_describe_mode, Unsigned),
    QS_FIELD(syntax_compact, Unsigned),
    QS_FIELD(syntax_position, Signed),
    QS_FIELD(sql_code, Signed),
    QS_FIELD(return_code, Signed),
    QS_FIELD(first_arg, Word),
    QS_FIELD(second_arg, Word),
    QS_FIELD(third_arg, Word),
    QS_FIELD(fourth_arg, Word),
    QS_FIELD(fifth_arg, Word),
    QS_FIELD(sixth_arg, Word),
    QS_FIELD(result, Word),
    QS_FIELD(column_array, Variables),
    QS_FIELD(dbms_handle, Word),
    QS_FIELD(stmt_cache, Word),
    QS_FIELD(lookup_table, Word),
    QS_FIELD(edit_style_table, Word),
    QS_FIELD(parent, Context),
    QS_FIELD(second_connection, Context),
    QS_FIELD(syntax_window, Unsigned),
    QS_FIELD(decimal_separator, Unsigned),
    QS_FIELD(serial_text, Text),
    // Answers only: what the driver writes for the host to read.
    {"message", offsetof(DriverContext, message), FieldKind::Chars, MESSAGE_SIZE, true},
    {"result_text", offsetof(DriverContext, result), FieldKind::TextAt, 4, true},
    {"first_arg_text", offsetof(DriverContext, first_arg), FieldKind::TextAt, 4, true},
    // The list a describe answers there, to be shown through result.
    {"column_list", offsetof(DriverContext, column_list), FieldKind::Word, 4, true},
    {"command", offsetof(DriverContext, command), FieldKind::Unsigned, 2, true},
    {"connection", offsetof(DriverContext, connection), FieldKind::Word, 4, true},
    {"syntax_list", offsetof(DriverContext, syntax_list), FieldKind::Word, 4, true},
    {"column_count", offsetof(DriverContext, column_count), FieldKind::Unsigned, 2, true},
};

#undef QS_FIELD

// The builds of each driver module, below the modules folder of the build
// tree, as CMake knows them.
constexpr DriverBuild driver_build_table[] = {
#include "driver_builds.inc"
};

}  // namespace

// The spans view constant tables with static lifetime, so they and pointers to their rows stay
// valid for the whole run.
std::span<const FieldDesc> context_fields() { return context_field_table; }
std::span<const DriverBuild> driver_builds() { return driver_build_table; }

// An exact match that minds upper and lower case. The pointer goes to the table's own row, so a
// parsed Line can keep it in field without owning it.
const FieldDesc* find_context_field(std::string_view name) {
    for (const FieldDesc& f : context_field_table)
        if (f.name == name) return &f;
    return nullptr;
}

// Searches only the given record's fields, so the same name may mean different offsets in two
// records.
const FieldDesc* find_record_field(const RecordType& type, std::string_view name) {
    for (const FieldDesc& f : type.fields)
        if (f.name == name) return &f;
    return nullptr;
}

// The span is a temporary but the address is that of the row it views; record_types() must
// therefore view rows that outlive the call, as Line and Value keep the pointer.
const RecordType* find_record_type(std::string_view name) {
    for (const RecordType& r : record_types())
        if (r.name == name) return &r;
    return nullptr;
}

// The row found brings the path, the client library and the masking together, so a script needs to
// name only the build.
const DriverBuild* find_driver_build(std::string_view name) {
    for (const DriverBuild& b : driver_build_table)
        if (b.name == name) return &b;
    return nullptr;
}

}  // namespace qshost_tool
