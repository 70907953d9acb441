// Running the host's statements: the names they are prepared and opened
// under, and the steps that every execute shares with the procedure and
// blob paths.
#pragma once

#include "db/informix/inf_driver.h"

// The statement a positioned UPDATE or DELETE is prepared and executed as.
inline constexpr char INF_POSITIONED_UPDATE_STATEMENT[] = "updstmtid2";

// The refusal of a text value longer than an input item can hold.
inline constexpr UINT INF_STR_BIND_VALUE_TOO_LONG = 100;

// Room the statement text leaves in the SQL buffer for the driver's own
// additions: the longest host text is sql_buffer_size minus this.
inline constexpr uint16_t INF_SQL_BUFFER_RESERVE = 31;

// The context's connection record when it has its SQL buffer; otherwise
// the refusal "not logged in" and null.
InfConnection* inf_connection_with_buffer(DriverContext* ctx);

// The SERIAL value (SQLERRD[1]) of the last EXECUTE as text into the
// connection, and the context pointed at it.
void inf_keep_serial_text(DriverContext* ctx);

// Gives the value list kept by CMD_PREPARE_AND_BIND back to the host.
void inf_release_kept_values(DriverContext* ctx);

// The input descriptor of the bound values, or null when nothing is bound.
const EsqlDescriptor* inf_input_values(InfConnection* conn, EsqlDescriptor* descriptor);

// Drops the bind items and their count.
void inf_drop_bind_items(DriverContext* ctx);
