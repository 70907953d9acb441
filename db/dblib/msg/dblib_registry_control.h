// What hosts and tests may read and reset of the message registry; drivers
// never call it.  C names, so that a host can find them in the loaded
// qsdblmsg.so without linking it.
#pragma once

#include <cstdint>

#include "db/dblib/msg/dblib_registry.h"

#define DBLIB_REGISTRY_CONTROL extern "C" __attribute__((visibility("default")))

// The oldest queued record (the queue follows DblibMessage::next), NULL
// when the queue is empty.  Reading it sets no fetched flag.
DBLIB_REGISTRY_CONTROL const DblibMessage* dblib_queue_head(void) noexcept;
// The task that queued a record, 0 for a record that is not queued.
DBLIB_REGISTRY_CONTROL uint16_t dblib_queued_task(const DblibMessage* record) noexcept;
// How many driver contexts are registered.
DBLIB_REGISTRY_CONTROL int dblib_registered_processes(void) noexcept;
// Back to the state after load: queue and registry freed, task table empty.
// DB-Library is not told: a task that had a slot keeps its handlers there.
DBLIB_REGISTRY_CONTROL void dblib_registry_reset(void) noexcept;
