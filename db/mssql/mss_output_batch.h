// The output-parameter batch of an EXECUTE statement: the statement is
// rewritten so that its OUTPUT parameters pass variables that the batch
// declares before it and selects after it, and their values come back to
// the host as one row.
#pragma once

#include <cstdint>

#include "db/mssql/mss_connection.h"

// Kinds of mss_output_batch_setup (mss_connection.h); the allocation
// answers 0 when memory ran out.  mss_rewrite_output_exec and
// mss_exec_output_batch are in mss_driver.h.
inline constexpr int16_t MSS_BATCH_ALLOCATE = 1;
inline constexpr int16_t MSS_BATCH_FREE = 2;

// The next token at or after *position: *position is moved to it and its
// length answered; 0 at the end of the text, -1 for a string or quoted
// name that is not closed.  With a search text, tokens are passed over
// until one that starts with it (any case); 0 when none is left.
int mss_scan_token(DriverContext* ctx, const char** position, const char* search);

// The declared type of a procedure's parameter as a type text in result
// (the connection's work buffer), or 0 when it is not found.
void mss_parameter_type(DriverContext* ctx, const char* procedure, const char* parameter);
