// The output-parameter batch of an EXECUTE statement: the statement is
// rewritten so that its OUTPUT parameters pass variables that the batch
// declares before it and selects after it, and their values come back to
// the host as one row.
#pragma once

#include <cstdint>

#include "db/mssql/mss_connection.h"

// Kinds of mss_output_batch_setup.
inline constexpr int16_t MSS_BATCH_ALLOCATE = 1;
inline constexpr int16_t MSS_BATCH_FREE = 2;

// The next token at or after *position: *position is moved to it and its
// length answered; 0 at the end of the text, -1 for a string or quoted
// name that is not closed.  With a search text, tokens are passed over
// until one that starts with it (any case); 0 when none is left.
int mss_scan_token(DriverContext* ctx, const char** position, const char* search);

// Builds the batch for the statement (text after its leading blanks) on
// the context's connection, or leaves none (MSS_BATCH_OUTPUT clear).
void mss_rewrite_output_exec(DriverContext* ctx, const char* text);

// MSS_BATCH_ALLOCATE: the four texts, batch_capacity characters each,
// blank-filled and started; answers the capacity, 0 when memory ran out.
// MSS_BATCH_FREE: frees them and clears the batch flags; answers -1.
int16_t mss_output_batch_setup(DriverContext* ctx, MssConnection* conn, int16_t kind);

// Sends the built batch in place of the statement and stops at its first
// result with columns; the batch is freed.  False when it failed (reported).
bool mss_exec_output_batch(DriverContext* ctx, const char* text);

// The declared type of a procedure's parameter as a type text in result
// (the connection's work buffer), or 0 when it is not found.
void mss_parameter_type(DriverContext* ctx, const char* procedure, const char* parameter);
