// qshost does not link the registry: it finds the one that the loaded
// driver links, by the file name the loader starts it under.
#include "tools/qshost/registry_queue.h"

#include <dlfcn.h>

#include "db/dblib/msg/dblib_registry_control.h"

namespace qshost_tool {

namespace {

constexpr std::size_t MAX_QUEUED = 1u << 20;  // a longer queue is taken as a loop

}  // namespace

bool registry_queue(std::vector<const DblibMessage*>* records) {
    records->clear();
    void* registry = dlopen("qsdblmsg.so", RTLD_NOW | RTLD_NOLOAD);
    if (!registry) return false;
    using QueueHead = decltype(&dblib_queue_head);
    const auto head = reinterpret_cast<QueueHead>(dlsym(registry, "dblib_queue_head"));
    for (const DblibMessage* m = head ? head() : nullptr; m && records->size() < MAX_QUEUED; m = m->next)
        records->push_back(m);
    // The driver that brought it in holds it; the records stay valid until it goes.
    dlclose(registry);
    return head != nullptr;
}

}  // namespace qshost_tool
