// The look-up record that ties repository rows to ColumnEntry records.  The
// host builds it too (repository attribute reads), so its offsets are part of
// the host contract.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/common/catalog_records.h"

#pragma pack(push, 1)

struct OraColumnKey {
    char column_name[CATALOG_NAME_SIZE];  // 0 upper case unless MixedCase; the look-up key
    char table_name[CATALOG_NAME_SIZE];   // 129 without owner; empty matches any table
    char owner[CATALOG_NAME_SIZE];        // 258
    ColumnEntry* column;                  // 387 receives the attributes
    uint8_t host_391[63];                 // 391
};

#pragma pack(pop)

static_assert(offsetof(OraColumnKey, column_name) == 0);
static_assert(offsetof(OraColumnKey, table_name) == 129);
static_assert(offsetof(OraColumnKey, owner) == 258);
static_assert(offsetof(OraColumnKey, column) == 387);
static_assert(sizeof(OraColumnKey) == 454);
