// Result description, fetch and value conversion of the IBM DB2 driver on
// both host paths: the column list (ColumnEntry items of
// DriverContext.column_list, commands 22, 25, 23) and the host variables
// (HostColumnEntry of DriverContext.column_array, commands 53 to 56).
#pragma once

#include <cstdint>

#include "db/common/host_services.h"
#include "db/ibmdb2/ibm_driver.h"

struct ColumnEntry;
struct HostColumnEntry;

// The driver's refusals of a result its fixed areas cannot take.
inline constexpr UINT IBM_STR_TOO_MANY_COLUMNS = 105;
inline constexpr UINT IBM_STR_TOO_MANY_TIMESTAMPS = 106;

// Type ids of the type table (the string ids of their names).
inline constexpr uint16_t IBM_TYPE_CHAR = 1;
inline constexpr uint16_t IBM_TYPE_DATE = 2;
inline constexpr uint16_t IBM_TYPE_DECIMAL = 3;
inline constexpr uint16_t IBM_TYPE_FLOAT = 4;
inline constexpr uint16_t IBM_TYPE_INTEGER = 5;
inline constexpr uint16_t IBM_TYPE_LONG_VARCHAR = 6;
inline constexpr uint16_t IBM_TYPE_SMALLINT = 7;
inline constexpr uint16_t IBM_TYPE_TIME = 8;
inline constexpr uint16_t IBM_TYPE_TIMESTAMP = 9;
inline constexpr uint16_t IBM_TYPE_VARCHAR = 10;

// Host types the describe tables and the bind tables name.
inline constexpr uint16_t IBM_HOST_CHAR = 1;
inline constexpr uint16_t IBM_HOST_VARCHAR = 2;
inline constexpr uint16_t IBM_HOST_DOUBLE = 3;
inline constexpr uint16_t IBM_HOST_DECIMAL = 4;
inline constexpr uint16_t IBM_HOST_INTEGER = 5;
inline constexpr uint16_t IBM_HOST_SHORT = 6;
inline constexpr uint16_t IBM_HOST_DATE = 7;
inline constexpr uint16_t IBM_HOST_TIME = 8;
inline constexpr uint16_t IBM_HOST_TIMESTAMP = 9;
inline constexpr uint16_t IBM_HOST_LONG_VARCHAR = 14;
inline constexpr uint16_t IBM_HOST_MONEY = 17;
inline constexpr uint16_t IBM_HOST_LONG_19 = 19;
inline constexpr uint16_t IBM_HOST_LONG_20 = 20;
inline constexpr uint16_t IBM_HOST_LONG_22 = 22;

// Driver-wide areas the bound variables point into: one indicator per
// variable, and the texts of the TIMESTAMP columns of one result.
inline constexpr int IBM_INDICATOR_COUNT = 256;
inline constexpr int IBM_TIMESTAMP_AREA_VALUES = 100;
struct IbmFetchAreas {
    int16_t indicators[IBM_INDICATOR_COUNT];
    char timestamps[IBM_TIMESTAMP_AREA_VALUES][CAE_TIMESTAMP_LENGTH];
};
IbmFetchAreas& ibm_fetch_areas();

// The host records a conversion stores whole.
inline constexpr int32_t IBM_HOST_DECIMAL_SIZE = sizeof(HostDecimal);
inline constexpr int32_t IBM_HOST_DATETIME_SIZE = sizeof(HostDateTime);

// The text of a packed decimal of any precision the SQLLEN's low byte can
// give: a sign, "0." or ".", 255 digits and the NUL.
inline constexpr int IBM_PACKED_TEXT_SIZE = 260;
// `text` has IBM_PACKED_TEXT_SIZE bytes; `packed` holds precision / 2 + 1.
void ibm_packed_decimal_to_text(char* text, const uint8_t* packed, int16_t sqllen);

// The kinds of date-time text: the host types of the values.
inline constexpr int IBM_KIND_DATE = 7;
inline constexpr int IBM_KIND_TIME = 8;
inline constexpr int IBM_KIND_TIMESTAMP = 9;
// Read "YYYY-MM-DD" (10 characters, any separators) into the record; kind
// 7 also marks it as having no time part.
void ibm_parse_date(HostDateTime* record, const char* text, int kind);
// Read "HH.MM.SS" (8 characters), and for kind 9 ".NNNNNN" after it; kind 8
// clears the record and marks it as having no date part.
void ibm_parse_time(HostDateTime* record, const char* text, int kind);

// One fetched variable into its host value; `cut_row` is a row the client
// fetched with a truncation warning.
void ibm_convert_list_value(ColumnEntry& entry, const CaeSqlvar& variable, bool cut_row);
void ibm_convert_host_value(HostColumnEntry& entry, const CaeSqlvar& variable, bool cut_row);

// The row the variables of `sqlda` hold into the column list or the
// column array, when the return code is 0 or 2.
void ibm_convert_row(DriverContext* ctx, const CaeSqlda& sqlda);
void ibm_convert_host_columns(DriverContext* ctx, const CaeSqlda& sqlda);
