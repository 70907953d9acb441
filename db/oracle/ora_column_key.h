// The Oracle driver's name for the shared column look-up record; its
// column names are upper case unless MixedCase is on.
#pragma once

#include "db/common/catalog_records.h"

using OraColumnKey = ColumnAttributeKey;
