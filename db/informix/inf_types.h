// Informix's data types as the driver offers them to the host: the type
// table, the painter combo boxes, the system-catalog tables, the identifier
// rule and the DATETIME literal.  The handlers of the data-type commands are
// declared in inf_driver.h; what the statement and fetch files use of this
// part of the driver is declared here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/common/drv_types.h"
#include "db/common/host_services.h"
#include "db/informix/inf_driver.h"

// Driver type ids.  Each is also the string id of the type's upper-case
// name; TIME and INTERVAL have names but no row.
enum InfTypeId : uint16_t {
    INF_TYPE_CHAR = 1,
    INF_TYPE_DECIMAL = 2,
    INF_TYPE_INTEGER = 3,
    INF_TYPE_SMALLINT = 4,
    INF_TYPE_DATE = 5,
    INF_TYPE_TIME = 6,
    INF_TYPE_DATETIME = 7,
    INF_TYPE_INTERVAL = 8,
    INF_TYPE_MONEY = 9,
    INF_TYPE_NCHAR = 10,
    INF_TYPE_NVARCHAR = 11,
    INF_TYPE_SERIAL = 12,
    INF_TYPE_REAL = 13,
    INF_TYPE_FLOAT = 14,
    INF_TYPE_VARCHAR = 15,
    INF_TYPE_BYTE = 16,
    INF_TYPE_TEXT = 17,
};

// The host's type codes of values, as this driver hands them over.
enum InfHostType : uint16_t {
    INF_HOST_CHAR = 1,
    INF_HOST_VARCHAR = 2,
    INF_HOST_DOUBLE = 3,
    INF_HOST_DECIMAL = 4,
    INF_HOST_LONG = 5,
    INF_HOST_SHORT = 6,
    INF_HOST_DATE = 7,
    INF_HOST_TIME = 8,
    INF_HOST_DATETIME = 9,
    INF_HOST_TEXT = 14,
    INF_HOST_BYTE = 15,
    INF_HOST_REAL = 21,
};

// The lower-case name of type id t is string t + INF_STR_TYPE_LOWER_OFFSET.
inline constexpr uint16_t INF_STR_TYPE_LOWER_OFFSET = 19;
// The driver's refusal of a literal it has no value or no SQL buffer for.
inline constexpr UINT INF_STR_NO_DATETIME_VALUE = 95;
inline constexpr UINT INF_STR_NO_SQL_BUFFER = 96;

struct InfTypeInfo {
    uint16_t lower_name;      // string id of the name the painters show
    uint16_t type_id;         // InfTypeId, the string id of the upper-case name
    uint16_t host_type;       // InfHostType
    uint16_t max_length;      // 0 = the type takes no length
    uint16_t default_length;  // 0 = no length
    uint16_t column_type;     // the Informix column type (ESQL_SQL_*)
};

// Searched in this order: every look-up takes the first matching row.
inline constexpr std::array<InfTypeInfo, 15> INF_TYPE_TABLE = {{
    {20, INF_TYPE_CHAR, INF_HOST_CHAR, 32511, 10, 0},
    {21, INF_TYPE_DECIMAL, INF_HOST_DECIMAL, 32, 16, 5},
    {22, INF_TYPE_INTEGER, INF_HOST_LONG, 0, 0, 2},
    {23, INF_TYPE_SMALLINT, INF_HOST_SHORT, 0, 0, 1},
    {32, INF_TYPE_REAL, INF_HOST_REAL, 0, 0, 4},
    {33, INF_TYPE_FLOAT, INF_HOST_DOUBLE, 0, 0, 3},
    {24, INF_TYPE_DATE, INF_HOST_DATE, 0, 0, 7},
    {26, INF_TYPE_DATETIME, INF_HOST_DATETIME, 0, 0, 10},
    {28, INF_TYPE_MONEY, INF_HOST_DECIMAL, 32, 16, 8},
    {29, INF_TYPE_NCHAR, INF_HOST_CHAR, 32511, 10, 15},
    {34, INF_TYPE_VARCHAR, INF_HOST_VARCHAR, 255, 10, 13},
    {30, INF_TYPE_NVARCHAR, INF_HOST_VARCHAR, 255, 10, 16},
    {31, INF_TYPE_SERIAL, INF_HOST_LONG, 0, 0, 6},
    {35, INF_TYPE_BYTE, INF_HOST_BYTE, 0, 0, 11},
    {36, INF_TYPE_TEXT, INF_HOST_TEXT, 0, 0, 12},
}};

// The first row of a type id, or NULL (also for TIME and INTERVAL).
constexpr const InfTypeInfo* inf_type_row(uint16_t type_id) {
    for (const InfTypeInfo& row : INF_TYPE_TABLE)
        if (row.type_id == type_id) return &row;
    return nullptr;
}

// The groups of the painter combo boxes, each shown under its own condition.
enum InfTypeGroup : std::size_t {
    INF_GROUP_BASE,            // always
    INF_GROUP_FLOATING_POINT,  // unless the connection is a local engine
    INF_GROUP_LONG,            // only on an OnLine server
    INF_GROUP_COUNT,
};

inline constexpr uint16_t INF_TYPE_COMBO_CONTROLS[] = {6601, 6606, 6611, 6616, 6621, 6626, 6631, 6636, 6111};
inline constexpr std::size_t INF_TYPE_COMBO_CONTROL_COUNT = std::size(INF_TYPE_COMBO_CONTROLS);

// Per group, its range for each of the nine controls.
using InfTypeComboGroup = std::array<TypeComboList, INF_TYPE_COMBO_CONTROL_COUNT>;
inline constexpr std::array<InfTypeComboGroup, INF_GROUP_COUNT> INF_TYPE_COMBO_RANGES = [] {
    constexpr TypeComboList ranges[INF_GROUP_COUNT] = {
        {INF_TYPE_CHAR, INF_TYPE_SERIAL, 20, 31, 0, true},
        {INF_TYPE_REAL, INF_TYPE_FLOAT, 32, 33, 0, true},
        {INF_TYPE_VARCHAR, INF_TYPE_TEXT, 34, 36, 0, false},
    };
    std::array<InfTypeComboGroup, INF_GROUP_COUNT> groups{};
    for (std::size_t g = 0; g < INF_GROUP_COUNT; ++g)
        for (std::size_t i = 0; i < INF_TYPE_COMBO_CONTROL_COUNT; ++i) {
            groups[g][i] = ranges[g];
            groups[g][i].control_id = INF_TYPE_COMBO_CONTROLS[i];
        }
    return groups;
}();

struct InfCatalogTable {
    const char* table;
    const char* owner;
};
inline constexpr InfCatalogTable INF_SYSTEM_TABLES[] = {
    {"sysblobs", "informix"},      {"syschecks", "informix"},     {"syscolauth", "informix"},
    {"syscoldepend", "informix"},  {"syscolumns", "informix"},    {"sysconstraints", "informix"},
    {"sysdefaults", "informix"},   {"sysdepend", "informix"},     {"sysindexes", "informix"},
    {"sysopclstr", "informix"},    {"sysprocauth", "informix"},   {"sysprocbody", "informix"},
    {"sysprocedures", "informix"}, {"sysprocplan", "informix"},   {"sysreferences", "informix"},
    {"syssynonyms", "informix"},   {"syssyntable", "informix"},   {"systabauth", "informix"},
    {"systables", "informix"},     {"sysusers", "informix"},      {"sysviews", "informix"},
    {"qscattbl", "informix"},      {"qscatcol", "informix"},      {"qscatvld", "informix"},
    {"qscatedt", "informix"},      {"qscatfmt", "informix"},
};

// Room for the longest DATETIME literal and the NUL.
inline constexpr std::size_t INF_DATETIME_LITERAL_SIZE = 80;

// ---- For the other parts of the driver ----

// The host type of a type name (case aside), its default length in
// *default_length; -1 for a name without a row.
int inf_type_from_name(std::string_view name, uint16_t* default_length);
// The type id of an Informix column type (ESQL_SQL_*, without the NOT NULL
// flag), else 0: the answer of CMD_TYPE_FROM_NATIVE.
uint16_t inf_type_of_column_type(uint16_t column_type);
// The host type of a type id, else 0: the answer of CMD_TYPE_HOST_TYPE.
uint16_t inf_host_type_of(uint16_t type_id);
// The type id of the first row of a host type, else 0.
uint16_t inf_type_from_host(uint16_t host_type);
// The type id of a DATETIME column by its qualifier: TIME when it starts at
// the hour or later, else DATETIME.
uint16_t inf_datetime_type_id(uint16_t qualifier);
// Whether the text is an identifier by the rule of CMD_VALIDATE_NAME: an
// ASCII letter, then ASCII letters, digits and "_".  NULL is none.
bool inf_is_identifier(const char* text);
// Appends 'owner'.name: the owner between quotes with its quotes doubled,
// the name bare once it passed the identifier rule.  False, and nothing
// appended, for a name that fails it.  Every owner-qualified name the
// driver writes into SQL text goes through here.
bool inf_append_qualified_name(std::string& sql, const char* owner, const char* name);
// The DATETIME literal of a host date-time value into out (size bytes, at
// least INF_DATETIME_LITERAL_SIZE for the whole text; never written past).
void inf_datetime_text(const HostDateTime& value, char* out, std::size_t size);
