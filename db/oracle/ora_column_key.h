// The look-up record that ties repository rows to ColumnEntry records: the
// shared ColumnAttributeKey, its column name upper case unless MixedCase.
#pragma once

#include "db/common/catalog_records.h"

using OraColumnKey = ColumnAttributeKey;
