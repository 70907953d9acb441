// The DDL text of the table painter (the handlers are declared in
// mss_driver.h): every generator writes its statements into the host's
// syntax stream and sends nothing to the server.
//
// Tables, owners, columns and indexes are written through
// mss_delimited_name, each as one part; the arguments of sp_rename are
// string literals.  Commas between columns follow the list handed in.
#pragma once

#include <string>

#include "db/common/catalog_records.h"
#include "db/common/context.h"

// "owner.name" of a table entry, each part delimited where it needs it; a
// NULL or empty owner is left out with its ".".
std::string mss_ddl_table_name(DriverContext* ctx, const TableEntry* table);
