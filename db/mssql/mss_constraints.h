// The ALTER TABLE statements of the key changes (codes 206 and 209), one
// statement each in the host's syntax stream.  A constraint without a name
// is not dropped; a key whose columns name nothing of its table is not
// added.  Names are delimited where they need it.
#pragma once

#include <string_view>

#include "db/common/catalog_records.h"
#include "db/common/context.h"

void mss_drop_constraint_text(DriverContext* ctx, const TableEntry* table, std::string_view name);
void mss_add_primary_key_text(DriverContext* ctx, KeyEntry* key);
void mss_add_foreign_key_text(DriverContext* ctx, ForeignKeyEntry* key);
