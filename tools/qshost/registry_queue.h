// The queue of the DB-Library message registry that a loaded driver needs,
// read where the registry keeps it, for show queue and expect queue.
#pragma once

#include <vector>

struct DblibMessage;

namespace qshost_tool {

// The queued records, oldest first; false when no loaded module brought
// the registry in.
bool registry_queue(std::vector<const DblibMessage*>* records);

}  // namespace qshost_tool
