// Oracle's data types as the driver offers them to the host: the type
// table, the painter combo boxes that list the types, and the handlers of
// the data-type commands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "db/common/context.h"
#include "db/common/drv_types.h"
#include "db/oracle/ora_driver.h"

// Driver type ids.  Each is also the string id of the type's upper-case
// name; ROWID has a name but no row.
enum OraTypeId : uint16_t {
    ORA_TYPE_CHAR = ORA_STR_TYPE_CHAR,
    ORA_TYPE_NUMBER = ORA_STR_TYPE_NUMBER,
    ORA_TYPE_LONG = ORA_STR_TYPE_LONG,
    ORA_TYPE_RAW = ORA_STR_TYPE_RAW,
    ORA_TYPE_LONG_RAW = ORA_STR_TYPE_LONG_RAW,
    ORA_TYPE_DATE = ORA_STR_TYPE_DATE,
    ORA_TYPE_VARCHAR2 = ORA_STR_TYPE_VARCHAR2,
    ORA_TYPE_FLOAT = ORA_STR_TYPE_FLOAT,
    ORA_TYPE_VARCHAR = ORA_STR_TYPE_VARCHAR,
};

struct OraTypeInfo {
    uint16_t display_string;  // string id of the name the painters show
    uint16_t type_id;         // OraTypeId
    uint16_t host_type;       // host type class
    uint16_t max_length;      // 0 = no length
    uint16_t default_size;    // 0 = the type takes no length
    uint16_t oracle_code;     // OCI internal type
};

// Every look-up takes the first matching row: VARCHAR stands before
// VARCHAR2 so that host type 2 maps to VARCHAR.
inline constexpr std::array<OraTypeInfo, 9> ORA_TYPE_TABLE = {{
    {ORA_STR_TYPE_LABEL_CHARACTER, ORA_TYPE_CHAR, 1, 255, 10, 96},
    {ORA_STR_TYPE_LABEL_NUMBER, ORA_TYPE_NUMBER, 4, 38, 5, 2},
    {ORA_STR_TYPE_LABEL_LONG, ORA_TYPE_LONG, 14, 0, 0, 8},
    {ORA_STR_TYPE_LABEL_RAW, ORA_TYPE_RAW, 15, 255, 10, 23},
    {ORA_STR_TYPE_LABEL_LONG_RAW, ORA_TYPE_LONG_RAW, 15, 0, 0, 24},
    {ORA_STR_TYPE_LABEL_DATETIME, ORA_TYPE_DATE, 9, 0, 0, 12},
    {ORA_STR_TYPE_LABEL_VARCHAR, ORA_TYPE_VARCHAR, 2, 255, 10, 9},
    {ORA_STR_TYPE_LABEL_VARCHAR2, ORA_TYPE_VARCHAR2, 2, 2000, 10, 1},
    {ORA_STR_TYPE_LABEL_FLOAT, ORA_TYPE_FLOAT, 3, 0, 0, 2},
}};

using OraTypeComboList = TypeComboList;

// The combos offer "character" to "float" (types 1 to 8), never VARCHAR.
inline constexpr std::array<OraTypeComboList, 9> ORA_TYPE_COMBO_LISTS = {{
    {1, 8, 27, 34, 6601},
    {1, 8, 27, 34, 6606},
    {1, 8, 27, 34, 6611},
    {1, 8, 27, 34, 6616},
    {1, 8, 27, 34, 6621},
    {1, 8, 27, 34, 6626},
    {1, 8, 27, 34, 6631},
    {1, 8, 27, 34, 6636},
    {1, 8, 27, 34, 6111},
}};

// The first row of a type id, or NULL.
constexpr const OraTypeInfo* ora_type_row(uint16_t type_id) {
    for (const OraTypeInfo& row : ORA_TYPE_TABLE)
        if (row.type_id == type_id) return &row;
    return nullptr;
}

// The first row of a host type class, or NULL.
constexpr const OraTypeInfo* ora_type_row_for_host_class(uint16_t host_type) {
    for (const OraTypeInfo& row : ORA_TYPE_TABLE)
        if (row.host_type == host_type) return &row;
    return nullptr;
}

// Room for every text of ora_type_text: a name and two signed 16-bit
// numbers in parentheses.
inline constexpr std::size_t ORA_TYPE_TEXT_SIZE = 80;

// The painter combo commands take first_arg = MAKELONG(control id, dialog
// window).  A control id outside ORA_TYPE_COMBO_LISTS, or a dialog without
// that control, does nothing (result 0).
void ora_type_list_fill(DriverContext* ctx);    // CMD_TYPE_FILL_CONTROL: adds the display names, box not emptied
void ora_type_list_select(DriverContext* ctx);  // CMD_TYPE_SELECT_IN_CONTROL: word_arg type id
// CMD_TYPE_READ_FROM_CONTROL: result = type id of the selected entry (exact
// display name, case counts), else 0.
void ora_type_list_read(DriverContext* ctx);

// word_arg type id -> result; 0 for an id without a row.
void ora_type_max_length(DriverContext* ctx);    // CMD_TYPE_MAX_LENGTH
void ora_type_host_class(DriverContext* ctx);    // CMD_TYPE_HOST_TYPE
void ora_type_default_size(DriverContext* ctx);  // CMD_TYPE_DEFAULT_LENGTH

// CMD_LIST_DATA_TYPES: result = HostList of a DataTypeEntry per row, in
// table order; list and entries are alloc_owner's.
// CMD_LIST_DEFAULT_KEYWORDS: result = HostList of pool copies of "USER" and
// "SYSDATE" (alloc_owner's).
// Out of memory: nothing is left allocated, result 0, "Not Enough memory"
// and 999.
void ora_type_list_for_host(DriverContext* ctx);
void ora_pseudo_columns(DriverContext* ctx);

// For the catalog reader: first_arg = a type name text; result = the type id
// whose upper-case name equals it exactly, else 0.
void ora_type_from_name(DriverContext* ctx);
// For the DDL generators: word_arg = host type class; result = the first
// type id of that class, else 0.
void ora_type_for_host_class(DriverContext* ctx);
// For the DDL generators: word_arg = type id, first_arg = length or
// precision (low word) and scale (high word), both signed.  Writes the
// type's text, such as NUMBER(10,2) or VARCHAR2(40), into the buffer (cut to
// its size; ORA_TYPE_TEXT_SIZE holds every text); result = the buffer, or 0
// for an id without a row or no buffer.
void ora_type_text(DriverContext* ctx, char* buffer, std::size_t size);
