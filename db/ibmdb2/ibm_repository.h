// The extended-attribute repository of the IBM DB2 driver: its five tables
// made and seeded under the catalog owner, and read back, through package
// 3; the statements that write the attributes of a table, whose existence
// tests run through package 5.
#pragma once

#include <cstdint>
#include <string>

#include "db/ibmdb2/ibm_driver.h"

inline constexpr int IBM_REPOSITORY_PACKAGE = 3;
inline constexpr int IBM_ATTRIBUTES_PACKAGE = 5;

// The catalog owner as the repository's statements name it: upper-cased
// unless the connection delimits identifiers, so that the readers name the
// owner the creation made; empty without a connection record.
std::string ibm_repository_owner(const DriverContext* ctx);
// The same between double quotes, every double quote in it doubled.
std::string ibm_quoted_catalog_owner(const DriverContext* ctx);
