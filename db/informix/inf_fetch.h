// Result description, row layout, fetch and value conversion of the
// Informix driver, on both host paths: the column list (ColumnEntry in
// DriverContext.column_list) and the host variables (HostColumnEntry in
// DriverContext.column_array).
#pragma once

#include <cstdint>

#include "db/informix/inf_driver.h"
#include "db/informix/inf_types.h"

struct ColumnEntry;
struct HostColumnEntry;

inline constexpr UINT INF_STR_ROW_TOO_LONG = 74;
inline constexpr UINT INF_STR_CURSOR_NOT_OPEN = 80;

// Bytes of the work area per column besides its row data: its item and
// its 16-bit indicator.
inline constexpr int INF_WORK_BYTES_PER_COLUMN = static_cast<int>(sizeof(EsqlItem) + sizeof(int16_t));

// The host records a conversion stores whole.
inline constexpr int32_t INF_HOST_DECIMAL_SIZE = 16;
inline constexpr int32_t INF_HOST_DATETIME_SIZE = 12;

// Host types of values the host asks for that the type table does not hand out.
inline constexpr uint16_t INF_HOST_MONEY = 17;
inline constexpr uint16_t INF_HOST_LONG_19 = 19;
inline constexpr uint16_t INF_HOST_LONG_20 = 20;
inline constexpr uint16_t INF_HOST_LONG_22 = 22;

enum class InfPath { column_list, host_array };

// What the description of one result column gives the host.  The host
// array path leaves the length alone where `sets_length` is false.
struct InfDescription {
    uint16_t type_id = 0;
    uint16_t host_type = 0;
    int32_t length = 0;
    bool sets_length = true;
    uint16_t precision = 0;  // column list: precision or qualifier
    uint16_t scale = 0;      // host array: scale or qualifier
    bool serial = false;
};
InfDescription inf_describe_item(const EsqlItem& item, InfPath path);

// The SQL type and length a column is fetched with, and its room in the
// row data.
struct InfFetchLayout {
    uint16_t sql_type;
    uint16_t item_length;
    int32_t row_space;
};
InfFetchLayout inf_fetch_layout(uint16_t host_type, uint16_t type_id, int32_t length, uint16_t qualifier,
                                InfPath path);

// One fetched value and the host value it becomes.
struct InfHostTarget {
    void* buffer;
    int32_t length;      // of the buffer
    int32_t* indicator;  // the host's 32-bit indicator; may be null
    uint16_t host_type;
    uint16_t type_id;
};
struct InfFetched {
    const char* data;     // the value in the row data; null when the column was not laid out
    int16_t indicator;    // the client's: -1 NULL
    int32_t copy_length;  // bytes the plain copy takes
    int32_t space;        // the column's room in the row data
};
// Converts one value; `cut_row` is a row the client fetched with a
// truncation warning.
void inf_convert_value(const InfHostTarget& target, const InfFetched& fetched, bool cut_row, InfPath path);

void inf_describe_statement(DriverContext* ctx);
void inf_fetch_next_plain(DriverContext* ctx);
void inf_close_plain_cursor(DriverContext* ctx);
void inf_close_positioned_cursor(DriverContext* ctx);
void inf_convert_row(DriverContext* ctx);
void inf_convert_row_array(DriverContext* ctx);
void inf_mark_expression_column(DriverContext* ctx, ColumnEntry* entry);
