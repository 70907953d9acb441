// Result values of the SQL Server driver, shared by its two ways of reading
// results (the column list and the host variables): how a column's
// DB-Library type is described to the host, and how a fetched value is
// turned into the host's form in the buffer the bind wrote it to.
#pragma once

#include <cstdint>

#include "db/common/host_services.h"
#include "platform/dblib/dblib.h"

// Which description asks for a column's type.
enum class MssDescription : uint8_t { column_list, host_variables };

// A result column as the host sees it.
struct MssColumnType {
    uint16_t host_type;
    uint16_t type_id;    // the driver's type id of the column
    uint16_t kind;       // HostColumnEntry.kind to write; 0 = the kind is left as it is
    int32_t length;      // the buffer's length; for decimals on host variables, the precision
    uint16_t precision;  // column list only, 0 = none
    uint16_t scale;      // host variables: decimals only
};

// The column's type from dbcoltype, dbcollen and dbcolname.  Precision and
// scale come from the column description record and are read for decimal
// and numeric only (see mss_type_has_digits); pass 0 when there is none.
MssColumnType mss_column_type(int16_t dblib_type, DBINT dbcollen, const char* name, uint8_t precision,
                              uint8_t scale, MssDescription description);
// Whether the type's precision and scale come from the column description record.
bool mss_type_has_digits(int16_t dblib_type);

// Text and image values of at least this many bytes are moved by the host's
// large-block move rather than through a pool block.
inline constexpr uint32_t MSS_LARGE_VALUE = 60000;

// A fetched value of one bound column, where the row conversions find it.
struct MssFetchedValue {
    void* buffer;         // the host's buffer: the host form replaces its start
    const char* bound;    // where the bind wrote the value: buffer, or a driver-owned staging block
    int32_t* indicator;   // the column's indicator
    int32_t length;       // the buffer's length as described
    int32_t bind_length;  // the length the column was bound with
    uint16_t host_type;
    uint16_t type_id;     // column list: the type id; host variables: the kind
    DBINT datlen;         // dbdatlen of the value, 0 = NULL, below 0 = no such column
};

// Writes the column's own indicator and converts its value in place: -1
// for NULL (the buffer untouched), the value's full length when it was cut
// (the cut part still converted), else 0.  Answers whether it was cut.
bool mss_convert_value(HostPool* pool, const MssFetchedValue& value);

// The message rule after dbnextrow or dbcursorfetch delivered a row: a
// conversion notice is reported and leaves return code 2; any other
// message is reported and fails the fetch.  Answers whether the row is to
// be converted.
bool mss_take_row_messages(DriverContext* ctx);

// The conversions of mss_convert_value, one value each.
// The 8-byte money (high 32 bits first) and the 4-byte small money, both in
// ten-thousandths, as host decimals of scale 4.
HostDecimal mss_money_to_host(const void* money);
HostDecimal mss_small_money_to_host(const void* small_money);
// A counted value (text, image, binary) at the buffer's start moved 4 bytes
// up behind its 32-bit length, cut to the buffer; answers whether it was cut.
bool mss_prefix_counted_value(HostPool* pool, char* buffer, int32_t length, DBINT datlen);
// The timestamp's hex text at the buffer's start gets its "0x" in front.
void mss_timestamp_text(char* buffer, int32_t bind_length);
