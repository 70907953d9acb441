// Reads of the extended-attribute repository on an Oracle connection: the
// repository tests, the three style libraries and the presentation
// attributes of tables and columns.
//
// Every read except the two tests returns at once with return_code 0 while
// DriverContext.catalog_off is set.  Names placed between single quotes in
// the generated SELECTs are written as SQL string literals (quotes doubled).
// Without a connection and open cursor the reads answer 999 with the
// driver's "Not connected" text;
// a failed allocation answers 999 "Not Enough memory".
#pragma once

#include <cstdint>

#include "db/common/catalog_records.h"
#include "db/common/context.h"

struct KeyTable;

// Kinds of ora_read_catalog_list.
inline constexpr int ORA_CATALOG_VALIDATION_RULES = 0;  // code 90
inline constexpr int ORA_CATALOG_DISPLAY_FORMATS = 1;   // code 89
inline constexpr int ORA_CATALOG_EDIT_STYLES = 2;       // code 215

// Code 42: first_arg = table name text, owner = owner text; result 1 when
// the table belongs to the repository or the dictionary (owner SYS).  A NULL
// text counts as empty.
void ora_is_catalog_table(DriverContext* ctx);
// Code 47: first_arg = column name, text = table name, owner; result 1 for a
// repository column (owner exactly "system").
void ora_is_catalog_column(DriverContext* ctx);
// Codes 89, 90, 215: result = a KeyTable of CatalogStyleEntry (the host's
// from then on), or NULL after an error, when nothing is left allocated.
// A kind other than the formats or rules reads the edit styles.
void ora_read_catalog_list(DriverContext* ctx, int kind);

// Fills the entry's three fonts and comment from qscattbl.
void ora_table_attributes(DriverContext* ctx, TableEntry* entry);
// Reads the qscatcol rows of one table (table_name may carry an owner
// prefix; the owner is DriverContext.owner), or of the one column
// *column_name when column_name is given, into the ColumnEntry records of
// the lookup table (OraColumnKey items; NULL reads and ignores the rows).
// Whenever it returns with return_code 0, catalog_off included, the lookup
// records have been freed and their table destroyed; after a failure they
// are the caller's.
void ora_column_attributes_query(DriverContext* ctx, const char* table_name, KeyTable* lookup,
                                 const char** column_name);
// Code 110: first_arg = HostList of the tables (name at 0, owner at 258;
// both folded in place), text = the lookup table, which is freed only after
// a successful read; mask receives the format text found by name in
// DriverContext.lookup_table.
void ora_catalog_column_attributes(DriverContext* ctx);
// Runs one qscatcol SELECT and distributes its rows over the lookup table;
// translate_mask looks the format name up in DriverContext.lookup_table.
void ora_fill_column_attributes(DriverContext* ctx, KeyTable* lookup, bool translate_mask, char* statement);

