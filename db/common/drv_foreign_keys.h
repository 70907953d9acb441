// Works out which foreign keys of a table changed between the painter's old
// and new lists and generates their statements through the driver's own
// generators: drops of vanished keys first, then per new key an add, or a
// drop and re-add when it differs from its namesake (or is marked changed).
// Keys pair by name without regard to case; partner fields stay set.
#pragma once

#include "db/common/catalog_records.h"
#include "db/common/context.h"

using DrvForeignKeyDdl = void (*)(DriverContext* ctx, ForeignKeyEntry* key);

// old_keys NULL: every new key is added.
void drv_reconcile_foreign_keys(DriverContext* ctx, HostList* keys, HostList* old_keys, DrvForeignKeyDdl add,
                                DrvForeignKeyDdl drop);
