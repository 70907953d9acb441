// Indexes, unique, primary and foreign keys of a table, the tables whose
// foreign keys reference it and whether a column exists, read from the
// catalog of the connection's platform through package 2.
#pragma once

#include <cstdint>

#include "db/common/catalog_records.h"
#include "db/ibmdb2/ibm_driver.h"

// The key column names of a DB2/2-family key text ("+LASTNAME-FIRSTNAME")
// as column numbers, through the column-name cache when use_cache is set
// and it holds the name, else through a SYSCOLUMNS query of the current
// creator and table.  Stops at the first name without a number; a count
// beyond KEY_COLUMN_SLOTS is refused whole.  Answers the count of numbers
// stored.
uint16_t ibm_resolve_column_numbers(DriverContext* ctx, const char* column_names, uint16_t count,
                                    uint16_t (&numbers)[KEY_COLUMN_SLOTS], bool use_cache);
