// The server's data types as the driver offers them to the host (the type
// table, the painter combo boxes, the type texts and the type list), the
// system-table test, the identifier rule of each server platform, and the
// literal texts: dates, times and timestamps, delimited names, long integers
// and decimals in the connection's numeric format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/common/context.h"
#include "db/common/drv_types.h"
#include "db/common/host_services.h"

// A type id (1 to 10) is also the string id of the type's upper-case name;
// name_id (21 to 30) that of its lower-case name, which the combo boxes show.
struct IbmTypeInfo {
    uint16_t name_id;
    uint16_t type_id;
    uint16_t host_type;
    uint16_t max_length;
    uint16_t default_length;  // 0: the type takes no length
    uint16_t sql_type;        // the descriptor's type code (the not-null form)
    char catalog_name[8];     // COLTYPE of the system catalog, blank padded, no NUL
};
static_assert(sizeof(IbmTypeInfo) == 20);

inline constexpr uint16_t IBM_STR_TYPE_FIRST = 1;
inline constexpr uint16_t IBM_STR_TYPE_LAST = 10;
inline constexpr uint16_t IBM_STR_TYPE_NAME_FIRST = 21;
inline constexpr uint16_t IBM_STR_TYPE_NAME_LAST = 30;

// Every look-up takes the first matching row, so the DOUBLE row is found only
// by its catalog name.
inline constexpr std::array<IbmTypeInfo, 11> IBM_TYPE_TABLE = {{
    {21, 1, 1, 254, 10, 452, {'C', 'H', 'A', 'R', ' ', ' ', ' ', ' '}},
    {22, 2, 7, 10, 0, 384, {'D', 'A', 'T', 'E', ' ', ' ', ' ', ' '}},
    {23, 3, 4, 31, 5, 484, {'D', 'E', 'C', 'I', 'M', 'A', 'L', ' '}},
    {25, 5, 5, 4, 0, 496, {'I', 'N', 'T', 'E', 'G', 'E', 'R', ' '}},
    {24, 4, 3, 8, 0, 480, {'F', 'L', 'O', 'A', 'T', ' ', ' ', ' '}},
    {24, 4, 3, 8, 0, 480, {'D', 'O', 'U', 'B', 'L', 'E', ' ', ' '}},
    {26, 6, 14, 32700, 0, 456, {'L', 'O', 'N', 'G', 'V', 'A', 'R', ' '}},
    {27, 7, 6, 2, 0, 500, {'S', 'M', 'A', 'L', 'L', 'I', 'N', 'T'}},
    {28, 8, 8, 8, 0, 388, {'T', 'I', 'M', 'E', ' ', ' ', ' ', ' '}},
    {29, 9, 9, 26, 0, 392, {'T', 'I', 'M', 'E', 'S', 'T', 'M', 'P'}},
    {30, 10, 2, 4000, 10, 448, {'V', 'A', 'R', 'C', 'H', 'A', 'R', ' '}},
}};

// Every painter combo box offers all ten types; the read ignores case.
inline constexpr std::array<TypeComboList, 11> IBM_TYPE_CONTROLS = [] {
    constexpr uint16_t control_ids[] = {6601, 6606, 6611, 6616, 6621, 6626, 6631, 6636, 6641, 6646, 6111};
    std::array<TypeComboList, 11> lists{};
    for (std::size_t i = 0; i < lists.size(); ++i)
        lists[i] = {IBM_STR_TYPE_FIRST, IBM_STR_TYPE_LAST, IBM_STR_TYPE_NAME_FIRST, IBM_STR_TYPE_NAME_LAST,
                    control_ids[i], true};
    return lists;
}();

// The first row of the type id, else NULL.
const IbmTypeInfo* ibm_type_row(uint16_t type_id);

// The size that follows a type's name in its text: "(length)" for CHAR and
// VARCHAR, "(length, scale)" for DECIMAL, nothing for the others.
std::string ibm_type_size_text(uint16_t type_id, int16_t length, int16_t scale);

// Whether '$', '#' and '@' are name characters on the server platform (0:
// no connection record, which allows them).
bool ibm_platform_allows_national_characters(uint16_t platform);

// Whether the text is one identifier by the rule: a letter or a byte of 0x80
// or more first, then letters, digits, '_' and such bytes; with national,
// '$', '#' and '@' anywhere.  NULL and the empty text are not.
bool ibm_is_identifier(const char* name, bool national);

// The name with each of its point-separated parts a delimited identifier
// ("OWNER"."NAME"), every embedded double quote doubled.
std::string ibm_delimited_name(std::string_view name);

// The owners and tables the painters treat as the system's: the catalog of
// the platform, the repository tables under the catalog owner, and the
// catalog tables under the system owner.  A NULL or empty catalog or system
// owner (a shared record has neither) names no table.
bool ibm_is_system_table_name(std::string_view owner, std::string_view table, uint16_t platform,
                              const char* catalog_owner, const char* system_owner);

// The literal of a host date-time value: 'YYYY-MM-DD', 'HH.MM.SS' or the
// timestamp 'YYYY-MM-DD-HH.MM.SS.NNNNNN'; '' for a value with neither part.
std::string ibm_datetime_literal_text(const HostDateTime& value);

// Appends ".0" in place to a literal that is an integer of more than nine
// digits (followed by a blank, a tab or its end), which the server would
// otherwise refuse as too large an INTEGER.  The host's buffer has room for
// the two characters.
void ibm_append_decimal_point(char* literal);

// The decimal text in the numeric format: the integer part for the first
// "%s", the fraction part for the second.  The format is never handed to a
// formatting routine; the text is changed in place only when it holds a '.',
// the format is one that ibm_numeric_format_acceptable keeps, and the result
// is shorter than both size and 64 bytes.
void ibm_apply_numeric_format(char* text, std::size_t size, const char* format);

// The commands; their handlers are declared with the entry's in ibm_driver.h.
// Every look-up sets result to 0 first and answers 0 for a key without a
// row; the combo commands do nothing for a control that lists no types.
// - CMD_TYPE_FILL_CONTROL (16), CMD_TYPE_SELECT_IN_CONTROL (12),
//   CMD_TYPE_READ_FROM_CONTROL (13): first_arg = MAKELONG(control, dialog);
//   the read compares the entry with the names without regard to case.
// - CMD_TYPE_FORMAT_TEXT (14): type id in word_arg, MAKELONG(length, scale)
//   in first_arg; result = the text in the driver's text buffer.
// - CMD_TYPE_FROM_NATIVE (15): the type id of the SQL type in word_arg.
// - CMD_TYPE_MAX_LENGTH (17), CMD_TYPE_HOST_TYPE (37),
//   CMD_TYPE_DEFAULT_LENGTH (39): the field of the type id in word_arg.
// - CMD_LIST_DATA_TYPES (252): result = a HostList of the eleven rows'
//   DataTypeEntry (FLOAT twice), alloc_owner's; 0 when memory runs out.
// - CMD_FORMAT_DATETIME (49): the HostDateTime at first_arg; result = its
//   literal in the driver's literal buffer (0 without a value), return code 0.
// - CMD_FORMAT_DECIMAL_LITERAL (222): the literal at first_arg, in place.
// - CMD_IS_SYSTEM_TABLE (42): table at first_arg, owner at second_arg;
//   result 1 or 0.  Without a record the platform counts as not SQL/DS.
// - CMD_VALIDATE_NAME (19): return_code 0 when the text at first_arg is an
//   identifier on the connection's platform, else 1.
// - CMD_DELIMIT_NAME (172): the name in text written to the buffer at
//   first_arg, delimited unless the record's delimit flag is off (without a
//   record it is delimited).  The host's buffer holds the name, two quotes a
//   part and one more character for each double quote in the name.
// - CMD_FORMAT_DECIMAL_TEXT (291): the decimal text in the record's numeric
//   format, in place within size bytes.

// For the catalog readers: the 8 characters at second_arg against the
// catalog names, exactly.
void ibm_type_from_catalog_name(DriverContext* ctx);
// For the DDL generators: the first type id of the host type in word_arg.
void ibm_type_from_host_type(DriverContext* ctx);
