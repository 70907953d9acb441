// What a queued DB-Library message is; both registries (QSDBLMSG and the
// SQL Server driver's own) keep it in their records.
#pragma once

#include <cstdint>

constexpr uint16_t DBLIB_MESSAGE_KIND_ERROR = 1;   // a DB-Library error
constexpr uint16_t DBLIB_MESSAGE_KIND_SERVER = 2;  // a server message
