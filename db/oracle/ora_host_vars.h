// The host-variable path (commands 53 to 56): the host reads result rows
// straight into its own variables, one HostColumnEntry per result column in
// column_array.  A context that borrows another context's logon defines
// each column straight into its variable and fetches one row per call (the
// direct form); any other context fetches blocks of rows into an
// OraFetchBlock and copies one row per call (the array form).  The path
// also steps through the result sets (cursor variables) and the output
// values that an "execute" statement leaves in out_params.
//
// Choices where the behaviour was open:
// - The path reads the dynamic cursor while result_set_fetch is set, as
//   the column-list path does.
// - A statement-cache entry's column cache, the ROWID that a FOR UPDATE
//   rewrite puts first, and a deferred execution belong to the statement's
//   own cursor; none of them applies while a cursor variable is read.
// - Stepping to another result set releases a fetch block left over from
//   the one before.
// - The array form defines every column of each new block (its buffers are
//   new), whatever defined_type says; the direct form skips a column
//   already defined for its host type, as its variable stays where it is.
// - A block whose definition failed is kept (a second command 55 defines
//   nothing) but never fetched into: the fetch releases it and answers
//   that there are no more rows.  Command 55 without variables defines
//   nothing, with the same answer from the fetch.
// - Truncation is decided per column: NULL gives indicator -1; a cut value
//   gives its full length (the variable's length when only the client
//   library knows it was cut, as in the direct form's 1406) and return code
//   2 for the row; the other columns are converted as usual.
// - A character value keeps its NUL inside the variable: one that would
//   fill it whole is cut by a byte and reported as cut.
// - The first fetch after an asynchronous execute runs the deferred
//   execution (oexfet: a block, or one row in the direct form) and the
//   non-blocking wait, as the column-list path does.
// - Nothing is allocated per fetched row: a VARRAW value moves within its
//   variable instead of through a work copy.
// - Lengths and codes that the client writes into the direct form's 32-bit
//   returned_length and indicator are read as their low 16 bits.
// - When the output values are delivered, the list goes with its records
//   and its cursor variables (ora_close_out_params).
#pragma once

#include <cstdint>

#include "db/common/context.h"

struct OraConnection;
struct OraFetchBlock;
struct OciArea;

// Oracle column kinds in HostColumnEntry.kind.
inline constexpr uint16_t ORA_KIND_CHAR = 1;  // and any type without a kind of its own
inline constexpr uint16_t ORA_KIND_NUMBER = 2;
inline constexpr uint16_t ORA_KIND_LONG = 3;
inline constexpr uint16_t ORA_KIND_RAW = 4;
inline constexpr uint16_t ORA_KIND_LONG_RAW = 5;
inline constexpr uint16_t ORA_KIND_DATE = 6;
inline constexpr uint16_t ORA_KIND_VARCHAR2 = 7;
inline constexpr uint16_t ORA_KIND_VARCHAR = 9;
inline constexpr uint16_t ORA_KIND_ROWID = 10;
inline constexpr uint16_t ORA_KIND_VARRAW = 11;

// A NUMBER fetched for a decimal variable arrives as text of this size.
inline constexpr int32_t ORA_NUMBER_TEXT_SIZE = 40;

// The cursor the path reads: the cursor variable of the saved position in
// out_params, else the dynamic cursor of a procedure result set, else the
// statement-cache entry's cursor, else dbms_handle.
struct OraPathCursor {
    OciArea* area;   // NULL when there is none
    bool statement;  // the statement's own cursor, not a cursor variable
};
OraPathCursor ora_host_path_cursor(DriverContext* ctx);

// Description and buffers (ora_host_vars.cpp).
void ora_result_column_count(DriverContext* ctx);      // CMD_GET_COLUMN_COUNT
void ora_describe_result_columns(DriverContext* ctx);  // CMD_DESCRIBE_COLUMNS
void ora_define_result_buffers(DriverContext* ctx);    // CMD_BIND_COLUMNS
void ora_define_host_variables(DriverContext* ctx);
void ora_define_host_variables_rowid(DriverContext* ctx);
// Decides, once the block's buffers are defined, what the fetch does with
// each variable's values; false (and the message) when memory ran out.
bool ora_plan_host_columns(DriverContext* ctx, OraFetchBlock* b);

// Fetching (ora_host_fetch.cpp).
void ora_fetch_into_variables(DriverContext* ctx);  // CMD_FETCH_NEXT
void ora_fetch_host_row(DriverContext* ctx);
void ora_copy_block_row_to_host(DriverContext* ctx);
void ora_convert_host_row(DriverContext* ctx);
void ora_copy_out_params(DriverContext* ctx, OraConnection* conn);
