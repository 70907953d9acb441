// Long columns: the host's blob values, a u32 length followed by the
// bytes, read and written one column value at a time, each command on a
// cursor of its own.
#pragma once

#include "db/common/context.h"

inline constexpr uint32_t ORA_PIECE_SIZE = 0x7C00;       // 31744
inline constexpr uint32_t ORA_FIRST_PIECE_SIZE = 996;

// CMD_READ_BLOB (120): "select " + second_arg (the column) + " " + text;
// result = a block from the pool in fourth_arg, owner sixth_arg, holding
// the first row's value, or NULL for a NULL value or no row (return code
// 0).  A type other than LONG, VARCHAR, VARRAW, RAW and LONG RAW gives
// message 65 with return code 9999.  Values longer than 996 bytes are read
// in pieces of 31744 bytes straight into the result, which grows by
// doubling and is cut to the value at the end.  Without a connection:
// "Not connected", return code 999.
void ora_select_blob(DriverContext* ctx);

// CMD_WRITE_BLOB (121): "update " + third_arg (the table) + " set " +
// second_arg (the column) + " = :1 " + the row condition, with the value
// block in first_arg (NULL is written as an empty value); result = the rows
// the update reported.  Sets sql_code itself.
// - The row condition is text from its WHERE keyword on (a word of its own,
//   followed by a blank, TAB, CR, LF or "(", outside quoted literals); a
//   text without one is refused with message 140, return code 9999, SQL
//   code -1, before anything reaches the server.
// - The update runs under the savepoint QS_BLOB_UPDATE and is rolled back
//   to it unless exactly one row changed: no row gives SQL code 100 and
//   return code 0, several rows message 141, return code 9999 and SQL code
//   -1; either is also reported to the host's trace.
// - LONG and LONG RAW values of more than 65531 bytes go in pieces of 31744
//   bytes, sent straight from the host's block (7.3); every other value
//   above 65531 bytes is bound whole as LONG VARCHAR (94, for LONG and
//   VARCHAR) or LONG VARRAW (95), the rest with the column's type.
// VARCHAR and VARRAW values are moved as their bare bytes (as VARCHAR2 and
// RAW), without the client's u16 length prefix, in both commands.
void ora_update_blob(DriverContext* ctx);
