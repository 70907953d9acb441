// The server's data types as the driver offers them to the host: the type
// table and the painter combo boxes that list the types.  The handlers of
// the data-type commands are declared in mss_driver.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "db/common/drv_types.h"
#include "db/mssql/mss_driver.h"

// A type id (1 to 24) is also the string id of the type's SQL name; its
// display name is the string type id + MSS_STR_TYPE_DISPLAY_OFFSET.
struct MssTypeInfo {
    int16_t type_id;
    int16_t host_type;       // the host's type code of values of the type
    int16_t max_length;      // 0 = the type takes no length
    int16_t default_length;  // 0 = no length; else a length, or precision and scale
    int16_t dblib_type;      // the column type dbcoltype and the catalog report
};

// Every look-up takes the first matching row: varbinary stands before
// timestamp (both 37), and decimal and numeric before their identity forms.
inline constexpr std::array<MssTypeInfo, 28> MSS_TYPE_TABLE = {{
    {1, 1, 255, 10, 47},  {2, 2, 255, 10, 39},  {3, 5, 0, 0, 56},     {3, 5, 0, 0, 38},     {4, 6, 0, 0, 52},
    {5, 11, 0, 0, 48},    {6, 3, 0, 0, 62},     {6, 3, 0, 0, 109},    {15, 21, 0, 0, 59},   {7, 14, 0, 0, 35},
    {8, 15, 255, 10, 45}, {9, 15, 255, 10, 37}, {10, 15, 0, 0, 34},   {11, 16, 0, 0, 50},   {18, 4, 38, 10, 106},
    {19, 4, 38, 10, 108}, {12, 17, 0, 0, 60},   {12, 17, 0, 0, 110},  {16, 17, 0, 0, 122},  {13, 9, 0, 0, 61},
    {13, 9, 0, 0, 111},   {17, 9, 0, 0, 58},    {14, 18, 0, 0, 37},   {21, 4, 38, 10, 106}, {20, 4, 38, 10, 108},
    {22, 5, 0, 0, 56},    {23, 6, 0, 0, 52},    {24, 11, 0, 0, 48},
}};

// Every painter combo box offers all 24 types.
inline constexpr std::array<TypeComboList, 18> MSS_TYPE_COMBO_LISTS = [] {
    constexpr uint16_t control_ids[] = {6601, 6606, 6611, 6616, 6621, 6626, 6631, 6636, 6641,
                                        6646, 6651, 6656, 6661, 6666, 6671, 6676, 6681, 6111};
    std::array<TypeComboList, 18> lists{};
    for (std::size_t i = 0; i < lists.size(); ++i)
        lists[i] = {MSS_STR_TYPE_FIRST, MSS_STR_TYPE_LAST, MSS_STR_TYPE_DISPLAY_FIRST, MSS_STR_TYPE_DISPLAY_LAST,
                    control_ids[i]};
    return lists;
}();

// For the DDL generators: word_arg = host type; result = the first type id
// of that host type, else 0.
void mss_type_from_host(DriverContext* ctx);
