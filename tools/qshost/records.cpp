// The records a script can build (set FIELD record TYPE ...) and print
// (show result TYPE): one row per record type, one entry per field the
// driver reads or writes.  Host-only bytes are left out and stay zero.
#include <cstddef>
#include <iterator>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/context.h"
#include "db/common/drv_profile.h"
#include "db/common/host_services.h"
#include "db/common/sql_records.h"
#include "tools/qshost/tables.h"

namespace qshost_tool {

namespace {


// Describes the records as data, so that one set of generic code can build, print and compare all
// of them. A FieldDesc gives a name, an offset, a kind and a width; the kind decides whether the
// bytes are a number, characters in place or a pointer to text. The arrays are gathered in
// record_type_table with a type name and a size, and record_types joins that table with the rows
// of the two driver families. The offsets and sizes come from the structs themselves, so a changed
// layout needs no change here, but a new field shows up only when it gets an entry.
constexpr FieldDesc connect_request_fields[] = {
    QS_RECORD_FIELD(ConnectRequest, earlier_context, Context),
    QS_RECORD_FIELD(ConnectRequest, connect_string, Text),
    QS_RECORD_FIELD(ConnectRequest, user, Text),
    QS_RECORD_FIELD(ConnectRequest, password, Text),
    QS_RECORD_FIELD(ConnectRequest, database, Text),
    QS_RECORD_FIELD(ConnectRequest, user_id, Text),
    QS_RECORD_FIELD(ConnectRequest, db_pass, Text),
    QS_RECORD_FIELD(ConnectRequest, caption, Text),
    QS_RECORD_FIELD(ConnectRequest, mode, Unsigned),
    QS_RECORD_FIELD(ConnectRequest, parent_window, Unsigned),
};

constexpr FieldDesc admin_dialog_request_fields[] = {
    QS_RECORD_FIELD(AdminDialogRequest, parent_window, Unsigned),
    QS_RECORD_FIELD(AdminDialogRequest, menu_id, Unsigned),
};

// The host catalog records.  Pointers to other records and lists print as
// words; a font is reached through its fields' offsets.
#define QS_FONT_FIELDS(record, font)                                                                     \
    FieldDesc{#font ".height", offsetof(record, font) + offsetof(FontAttributes, height), FieldKind::Signed, 2}, \
    FieldDesc{#font ".weight", offsetof(record, font) + offsetof(FontAttributes, weight), FieldKind::Signed, 2}, \
    FieldDesc{#font ".italic", offsetof(record, font) + offsetof(FontAttributes, italic), FieldKind::Unsigned, 2}, \
    FieldDesc{#font ".underline", offsetof(record, font) + offsetof(FontAttributes, underline), FieldKind::Unsigned, 2}, \
    FieldDesc{#font ".char_set", offsetof(record, font) + offsetof(FontAttributes, char_set), FieldKind::Unsigned, 1}, \
    FieldDesc{#font ".pitch_family", offsetof(record, font) + offsetof(FontAttributes, pitch_family), FieldKind::Unsigned, 1}, \
    FieldDesc{#font ".face", offsetof(record, font) + offsetof(FontAttributes, face), FieldKind::Chars, 100}

// The name lies in the record itself (Chars), while owner and comment are pointers to text (Text),
// so the first is read within its width and the others are followed. Each of the three fonts
// expands to seven entries with a dotted name, for example data_font.height, whose offset is that
// of the font in the record plus that of the height in the font. columns and indexes are Word:
// their address is shown and what they point to is not followed.
constexpr FieldDesc table_entry_fields[] = {
    QS_RECORD_FIELD(TableEntry, name, Chars),
    QS_RECORD_FIELD(TableEntry, owner, Text),
    QS_RECORD_FIELD(TableEntry, comment, Text),
    QS_RECORD_FIELD(TableEntry, column_count, Unsigned),
    QS_RECORD_FIELD(TableEntry, index_count, Unsigned),
    QS_FONT_FIELDS(TableEntry, data_font),
    QS_FONT_FIELDS(TableEntry, heading_font),
    QS_FONT_FIELDS(TableEntry, label_font),
    QS_RECORD_FIELD(TableEntry, columns, Word),
    QS_RECORD_FIELD(TableEntry, indexes, Word),
    QS_RECORD_FIELD(TableEntry, old_name, Text),
    QS_RECORD_FIELD(TableEntry, is_view, Unsigned),
    QS_RECORD_FIELD(TableEntry, is_system, Unsigned),
    QS_RECORD_FIELD(TableEntry, attributes_read, Unsigned),
    QS_RECORD_FIELD(TableEntry, is_synonym, Unsigned),
    QS_RECORD_FIELD(TableEntry, table_id, Signed),
};

// Here name is a pointer, unlike the name of a TableEntry, while table_name is held in place. The
// entry for case is written out by hand because the member is called case_, case being a keyword,
// and the script should use the plain word. Its width of 2 has to agree with the member, since
// nothing derives it. The signed entries can print below zero; a type or flag entered as Unsigned
// never does.
constexpr FieldDesc column_entry_fields[] = {
    QS_RECORD_FIELD(ColumnEntry, name, Text),
    QS_RECORD_FIELD(ColumnEntry, comment, Text),
    QS_RECORD_FIELD(ColumnEntry, length, Signed),
    QS_RECORD_FIELD(ColumnEntry, type_id, Unsigned),
    QS_RECORD_FIELD(ColumnEntry, host_type, Unsigned),
    QS_RECORD_FIELD(ColumnEntry, scale, Unsigned),
    QS_RECORD_FIELD(ColumnEntry, column_number, Unsigned),
    QS_RECORD_FIELD(ColumnEntry, nullable, Unsigned),
    QS_RECORD_FIELD(ColumnEntry, label, Text),
    QS_RECORD_FIELD(ColumnEntry, label_position, Signed),
    QS_RECORD_FIELD(ColumnEntry, heading, Text),
    QS_RECORD_FIELD(ColumnEntry, heading_position, Signed),
    QS_RECORD_FIELD(ColumnEntry, justify, Signed),
    QS_RECORD_FIELD(ColumnEntry, mask, Text),
    FieldDesc{"case", offsetof(ColumnEntry, case_), FieldKind::Signed, 2},
    QS_RECORD_FIELD(ColumnEntry, height, Signed),
    QS_RECORD_FIELD(ColumnEntry, width, Signed),
    QS_RECORD_FIELD(ColumnEntry, pattern, Text),
    QS_RECORD_FIELD(ColumnEntry, initial, Text),
    QS_RECORD_FIELD(ColumnEntry, is_expression, Unsigned),
    QS_RECORD_FIELD(ColumnEntry, has_length, Unsigned),
    QS_RECORD_FIELD(ColumnEntry, bitmap, Unsigned),
    QS_RECORD_FIELD(ColumnEntry, table, Word),
    QS_RECORD_FIELD(ColumnEntry, precision, Unsigned),
    QS_RECORD_FIELD(ColumnEntry, table_name, Chars),
    QS_RECORD_FIELD(ColumnEntry, is_catalog_column, Unsigned),
    QS_RECORD_FIELD(ColumnEntry, old_name, Text),
    QS_RECORD_FIELD(ColumnEntry, old_nullable, Unsigned),
    QS_RECORD_FIELD(ColumnEntry, edit_style, Text),
    QS_RECORD_FIELD(ColumnEntry, is_output, Unsigned),
    QS_RECORD_FIELD(ColumnEntry, is_identity, Unsigned),
    QS_RECORD_FIELD(ColumnEntry, default_value, Text),
};

// columns is an array of 16-bit numbers inside the record. A script gives it as text such as 2,5
// and it prints the same way, without the zeros after the last number in use. column_count is a
// field of its own and is not set from that list, so a script that builds an index has to give
// both.
constexpr FieldDesc index_entry_fields[] = {
    QS_RECORD_FIELD(IndexEntry, name, Chars),
    QS_RECORD_FIELD(IndexEntry, column_count, Unsigned),
    QS_RECORD_FIELD(IndexEntry, columns, Numbers),
    QS_RECORD_FIELD(IndexEntry, ascending, Unsigned),
    QS_RECORD_FIELD(IndexEntry, is_unique, Unsigned),
    QS_RECORD_FIELD(IndexEntry, is_clustered, Unsigned),
};

// The whole field is a run of NUL-terminated texts inside the record, ended by an empty one. An
// expectation gives them joined with a bar, so the texts ID and NAME are compared as ID|NAME.
constexpr FieldDesc index_detail_entry_fields[] = {
    QS_RECORD_FIELD(IndexDetailEntry, names, Texts),
};

// key_owner is given its width by hand, so it is read as one name of at most CATALOG_NAME_SIZE
// bytes. The next table reads some of the same bytes as procedure fields, so which of the two type
// names a script uses decides how they are understood.
constexpr FieldDesc key_entry_fields[] = {
    QS_RECORD_FIELD(KeyEntry, name, Chars),
    QS_RECORD_FIELD(KeyEntry, column_count, Unsigned),
    QS_RECORD_FIELD(KeyEntry, columns, Numbers),
    QS_RECORD_FIELD(KeyEntry, table, Word),
    FieldDesc{"key_owner", offsetof(KeyEntry, key_owner), FieldKind::Chars, CATALOG_NAME_SIZE},
    QS_RECORD_FIELD(KeyEntry, is_clustered, Unsigned),
};

// A KeyEntry of CMD_LIST_PROCEDURES, with the procedure fields that lie
// inside key_owner.
constexpr FieldDesc procedure_entry_fields[] = {
    QS_RECORD_FIELD(KeyEntry, name, Chars),
    QS_RECORD_FIELD(KeyEntry, procedure_id, Signed),
    QS_RECORD_FIELD(KeyEntry, procedure_owner, Text),
};

// The owner and the referenced names are held in place and compare as text up to the first NUL.
// table is a pointer to another record and prints as a word. The two delete fields are separate
// numbers, and nothing here keeps them from both being set.
constexpr FieldDesc foreign_key_entry_fields[] = {
    QS_RECORD_FIELD(ForeignKeyEntry, name, Chars),
    QS_RECORD_FIELD(ForeignKeyEntry, column_count, Unsigned),
    QS_RECORD_FIELD(ForeignKeyEntry, columns, Numbers),
    QS_RECORD_FIELD(ForeignKeyEntry, table, Word),
    QS_RECORD_FIELD(ForeignKeyEntry, owner, Chars),
    QS_RECORD_FIELD(ForeignKeyEntry, referenced_table, Chars),
    QS_RECORD_FIELD(ForeignKeyEntry, referenced_owner, Chars),
    QS_RECORD_FIELD(ForeignKeyEntry, delete_restrict, Unsigned),
    QS_RECORD_FIELD(ForeignKeyEntry, delete_cascade, Unsigned),
    QS_RECORD_FIELD(ForeignKeyEntry, changed, Unsigned),
};

// One row describes one data type. The name is held in the record and the other fields are plain
// unsigned numbers.
constexpr FieldDesc data_type_entry_fields[] = {
    QS_RECORD_FIELD(DataTypeEntry, name, Chars),
    QS_RECORD_FIELD(DataTypeEntry, type_id, Unsigned),
    QS_RECORD_FIELD(DataTypeEntry, host_type, Unsigned),
    QS_RECORD_FIELD(DataTypeEntry, has_length, Unsigned),
    QS_RECORD_FIELD(DataTypeEntry, has_scale, Unsigned),
};

// A display format, validation rule or edit style: the rows of the
// repository commands and the items of their key tables.
constexpr FieldDesc catalog_style_entry_fields[] = {
    QS_RECORD_FIELD(CatalogStyleEntry, name, Text),
    QS_RECORD_FIELD(CatalogStyleEntry, text, Text),
    QS_RECORD_FIELD(CatalogStyleEntry, type, Unsigned),
    QS_RECORD_FIELD(CatalogStyleEntry, counter, Signed),
    QS_RECORD_FIELD(CatalogStyleEntry, flag, Signed),
    QS_RECORD_FIELD(CatalogStyleEntry, sequence, Signed),
    QS_RECORD_FIELD(CatalogStyleEntry, extra, Text),
};

// A host variable as the describe left it (expect variable N FIELD VALUE).
constexpr FieldDesc host_column_entry_fields[] = {
    QS_RECORD_FIELD(HostColumnEntry, length, Signed),
    QS_RECORD_FIELD(HostColumnEntry, host_type, Unsigned),
    QS_RECORD_FIELD(HostColumnEntry, kind, Unsigned),
    QS_RECORD_FIELD(HostColumnEntry, scale, Unsigned),
    QS_RECORD_FIELD(HostColumnEntry, defined_type, Unsigned),
    QS_RECORD_FIELD(HostColumnEntry, returned_length, Signed),
};

// The order is that of printing; because each entry carries its own offset, it need not be that of
// the struct. microseconds and year are signed, the other parts are not.
constexpr FieldDesc host_date_time_fields[] = {
    QS_RECORD_FIELD(HostDateTime, microseconds, Signed),
    QS_RECORD_FIELD(HostDateTime, year, Signed),
    QS_RECORD_FIELD(HostDateTime, month, Unsigned),
    QS_RECORD_FIELD(HostDateTime, day, Unsigned),
    QS_RECORD_FIELD(HostDateTime, hour, Unsigned),
    QS_RECORD_FIELD(HostDateTime, minute, Unsigned),
    QS_RECORD_FIELD(HostDateTime, second, Unsigned),
};

// A host value of host type 20 on its own: the record CMD_GET_IDENTITY_VALUE
// writes the last generated number into.
constexpr FieldDesc host_long_fields[] = {
    {"value", 0, FieldKind::Signed, sizeof(int32_t)},
};

// The output is a buffer of the host's, given as "buffer N".
constexpr FieldDesc outer_join_request_fields[] = {
    QS_RECORD_FIELD(OuterJoinRequest, left, Text),
    QS_RECORD_FIELD(OuterJoinRequest, right, Text),
    QS_RECORD_FIELD(OuterJoinRequest, operator_text, Text),
    QS_RECORD_FIELD(OuterJoinRequest, outer_column, Text),
    QS_RECORD_FIELD(OuterJoinRequest, output, Word),
    {"output_text", offsetof(OuterJoinRequest, output), FieldKind::TextAt, 4, true},
    QS_RECORD_FIELD(OuterJoinRequest, join_kind, Signed),
};

// The four texts are pointers, so one that a script leaves out stays null and prints as null,
// which is not the same as an empty text.
constexpr FieldDesc where_predicate_fields[] = {
    QS_RECORD_FIELD(WherePredicate, left, Text),
    QS_RECORD_FIELD(WherePredicate, right, Text),
    QS_RECORD_FIELD(WherePredicate, connector, Text),
    QS_RECORD_FIELD(WherePredicate, operator_text, Text),
    QS_RECORD_FIELD(WherePredicate, outer_mark, Unsigned),
};

// The profile editor's request and the driver's page tables it answers.
constexpr FieldDesc profile_control_info_fields[] = {
    QS_RECORD_FIELD(ProfileControlInfo, index, Unsigned),
    QS_RECORD_FIELD(ProfileControlInfo, id, Unsigned),
    QS_RECORD_FIELD(ProfileControlInfo, driver_number, Unsigned),
    QS_RECORD_FIELD(ProfileControlInfo, page_window, Unsigned),
    QS_RECORD_FIELD(ProfileControlInfo, host, Word),
    QS_RECORD_FIELD(ProfileControlInfo, first_control_id, Unsigned),
    QS_RECORD_FIELD(ProfileControlInfo, control_count, Unsigned),
    QS_RECORD_FIELD(ProfileControlInfo, controls, Word),
};

// controls prints as an address: the ProfileControl records behind it are not followed, and
// control_count tells how many the page claims to have.
constexpr FieldDesc profile_page_fields[] = {
    QS_RECORD_FIELD(ProfilePage, template_id, Unsigned),
    QS_RECORD_FIELD(ProfilePage, driver_number, Unsigned),
    QS_RECORD_FIELD(ProfilePage, control_count, Unsigned),
    QS_RECORD_FIELD(ProfilePage, first_control_id, Unsigned),
    QS_RECORD_FIELD(ProfilePage, controls, Word),
};

// keyword and default_text lie in the record, while value is a pointer and may be null. callback
// is written out by hand as a Word of 4 bytes, so a function pointer is treated as a 32-bit
// address and is shown but never called from here.
constexpr FieldDesc profile_control_fields[] = {
    QS_RECORD_FIELD(ProfileControl, page_id, Unsigned),
    QS_RECORD_FIELD(ProfileControl, control_id, Unsigned),
    QS_RECORD_FIELD(ProfileControl, keyword, Chars),
    QS_RECORD_FIELD(ProfileControl, kind, Unsigned),
    QS_RECORD_FIELD(ProfileControl, default_text, Chars),
    QS_RECORD_FIELD(ProfileControl, value, Text),
    {"callback", offsetof(ProfileControl, callback), FieldKind::Word, 4},
};

#undef QS_FONT_FIELDS

// The first column is the type name of a row. The size is what build_record allocates and clears
// and what a show line reads from memory, so it must cover the furthest field of the row. KeyEntry
// stands here twice: ProcedureEntry has the same size and another view of the same bytes. HostLong
// has no struct of its own and takes the size of one 32-bit number. A new field array has no
// effect until it has a row here.
constexpr RecordType record_type_table[] = {
    {"ConnectRequest", sizeof(ConnectRequest), connect_request_fields},
    {"AdminDialogRequest", sizeof(AdminDialogRequest), admin_dialog_request_fields},
    {"TableEntry", sizeof(TableEntry), table_entry_fields},
    {"ColumnEntry", sizeof(ColumnEntry), column_entry_fields},
    {"IndexEntry", sizeof(IndexEntry), index_entry_fields},
    {"IndexDetailEntry", sizeof(IndexDetailEntry), index_detail_entry_fields},
    {"KeyEntry", sizeof(KeyEntry), key_entry_fields},
    {"ProcedureEntry", sizeof(KeyEntry), procedure_entry_fields},
    {"ForeignKeyEntry", sizeof(ForeignKeyEntry), foreign_key_entry_fields},
    {"DataTypeEntry", sizeof(DataTypeEntry), data_type_entry_fields},
    {"CatalogStyleEntry", sizeof(CatalogStyleEntry), catalog_style_entry_fields},
    {"HostColumnEntry", sizeof(HostColumnEntry), host_column_entry_fields},
    {"HostDateTime", sizeof(HostDateTime), host_date_time_fields},
    {"HostLong", sizeof(int32_t), host_long_fields},
    {"OuterJoinRequest", sizeof(OuterJoinRequest), outer_join_request_fields},
    {"WherePredicate", sizeof(WherePredicate), where_predicate_fields},
    {"ProfileControlInfo", sizeof(ProfileControlInfo), profile_control_info_fields},
    {"ProfilePage", sizeof(ProfilePage), profile_page_fields},
    {"ProfileControl", sizeof(ProfileControl), profile_control_fields},
};

}  // namespace

// The host's records, then those that each driver's folder describes.
std::span<const RecordType> record_types() {
    // The returned span points into this vector, so it has to be static: a local one would leave
    // callers with dangling rows. It is filled on the first call and not changed afterwards, which
    // keeps pointers to its rows valid for the rest of the program.
    static const std::vector<RecordType> all = [] {
        // The rows are copied, but the field lists in them are views, so the arrays behind them
        // must live as long as the program does. The constexpr arrays above do.
        std::vector<RecordType> types(std::begin(record_type_table), std::end(record_type_table));
        for (const RecordType& type : oracle_record_types()) types.push_back(type);
        for (const RecordType& type : dblib_record_types()) types.push_back(type);
        return types;
    }();
    return all;
}

}  // namespace qshost_tool
