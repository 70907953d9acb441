// Routines shared by the DB-Library drivers.  Each driver module links this
// library and defines dblib_driver_binding, which ties the routines to its
// own error picking, cancel, reporting and connection record; the module
// also links its own client library, whose calls the routines make.
#pragma once

#include <cstdint>
#include <functional>

#include "db/common/context.h"
#include "db/common/host_services.h"
#include "platform/dblib/dblib.h"

// Where a driver keeps the plan text of CMD_EXPLAIN in its connection record.
struct DblibPlanFields {
    char** text;
    uint16_t* length;
};

struct DblibDriverBinding {
    // The connection's DBPROCESS.
    DBPROC (*dbproc)(const DriverContext* ctx);
    // Keeps the most severe queued message of the connection (removing the
    // others) and answers whether there is one.
    bool (*pick)(DriverContext* ctx);
    void (*cancel)(DriverContext* ctx);
    // Moves the picked message into message and return_code.
    void (*report)(DriverContext* ctx);
    // The plan-text fields; both NULL when the context has no connection record.
    DblibPlanFields (*plan_fields)(DriverContext* ctx);
};

// Defined by each driver module.
extern const DblibDriverBinding dblib_driver_binding;

// dbresults until DB_NO_MORE_RESULTS (true) or FAIL (false).
bool drv_dblib_read_all_results(DBPROC dbproc);

// What a query does with its results: `bind` binds the columns of each
// result with rows, `row` takes each row read, `result_end` follows the
// rows of a result.
struct DblibRowReader {
    std::function<bool(DBPROC)> bind;
    std::function<void()> row;
    std::function<void()> result_end;
};
// Every result of the statement sent; false at a result, bind or row that
// failed.
bool drv_dblib_read_results(DBPROC dbproc, const DblibRowReader& reader);
// Sends the query and reads every result; a failure is reported through
// the binding and what it left unread is cancelled.  Answers whether no
// call failed.
bool drv_dblib_query(DriverContext* ctx, const char* sql, const DblibRowReader& reader);

// Without a connection both report the driver's generic failure.
// CMD_ROWS_AFFECTED: dbcount in result; a queued message cancels and is reported.
void drv_row_count(DriverContext* ctx);
// CMD_EXPLAIN: the statement in text compiled under SHOWPLAN and NOEXEC;
// the plan text (a context-pool block the host then owns) in result.
void drv_query_plan(DriverContext* ctx);
// CMD_NEXT_RESULT_SET: return_code 3 when there is no further result set, else 0.
void drv_next_result_set(DriverContext* ctx);
// A DB-Library datetime (8 bytes) or, with small, smalldatetime (4 bytes)
// at value into the host's record.
void drv_dblib_datetime_to_host(HostDateTime* out, const void* value, int16_t small);

// 1 when the parameter declaration that follows the position in an
// upper-case procedure text carries the word OUTPUT or OUT before the next
// parameter or the body, else 0.  The context is not used.
int16_t drv_find_output_keyword(DriverContext* ctx, const char* text);

// CMD_FORMAT_OUTER_JOIN: the OuterJoinRequest at text written into its
// output as "left *op right" when the left operand is the outer one, else
// "left op* right".  No request or no output buffer: nothing is written.
void drv_outer_join_text(DriverContext* ctx);

// A blob block (u32 length n, then n bytes) as the text of a binary
// literal: "0x" and two lower-case hex digits per byte, a block of 2n + 3
// bytes from pool with owner; NULL when the block is NULL or the pool has
// no room.
char* drv_binary_to_hex_text(const void* block, HostPool* pool, uint32_t owner);
