// BYTE and TEXT values read and written one value of one row at a time,
// through memory locators under statement and cursor names of their own.
#pragma once

#include "db/informix/inf_driver.h"

// The read's statement and cursor, and the write's statement: apart from
// the connection's generated names, which a read or write leaves alone.
inline constexpr char INF_BLOB_READ_STATEMENT[] = "wbstmtid";
inline constexpr char INF_BLOB_READ_CURSOR[] = "wbcursor";
inline constexpr char INF_BLOB_WRITE_STATEMENT[] = "qblob";

// From this byte count on a value is copied as a block that may cross
// 64 KB segments.
inline constexpr uint32_t INF_BLOB_HUGE_COPY = 60000;

// The read's refusal when the host's pool cannot take the value, and the
// write's refusal of a statement text without a row condition.
inline constexpr UINT INF_STR_BLOB_NO_MEMORY = 120;
inline constexpr UINT INF_STR_BLOB_NO_CONDITION = 121;
