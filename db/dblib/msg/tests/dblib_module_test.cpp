// The deliverable: qsdblmsg.so started by the host's loader as what a
// driver module needs, with its exports by name and ordinal.
#include <dlfcn.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "db/dblib/msg/dblib_registry.h"
#include "platform/host/host_control.h"
#include "platform/sim/sim.h"
#include "platform/win16/win16_control.h"

namespace {

// The caller must name the function type, since it appears only in the result and cannot be
// deduced. A symbol that dlsym does not find comes back as a null pointer, which must not be
// called.
template <typename Routine>
Routine routine(void* library, const char* name) {
    return reinterpret_cast<Routine>(dlsym(library, name));
}

TEST(RegistryModule, TheLoaderStartsItForTheModuleThatNeedsItWithItsExportsByNameAndOrdinal) {
    sim::Server server;
    sim::install(&server);
    // The count runs on across loads, so the test compares it with its value before the load.
    const int heap_inits = win16::local_heap_init().calls;
    qshost::Driver user{};
    std::string error;
    ASSERT_TRUE(qshost::load_driver(DBLIB_USER_MODULE_PATH, &user, &error)) << error;
    EXPECT_EQ(win16::local_heap_init().calls, heap_inits + 1) << "the registry's start-up ran";
    // The end of the heap is the 4096 that the module's resources give as their last field.
    EXPECT_EQ(win16::local_heap_init().end, 4096);

    // RTLD_NOLOAD loads nothing: a handle comes back only if load_driver has already brought the
    // library in. It also takes a reference, which the dlclose below gives back.
    void* registry = dlopen("qsdblmsg.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(registry, nullptr);
    const auto* resources = static_cast<const win16::ModuleResources*>(dlsym(registry, "qs_module_resources"));
    ASSERT_NE(resources, nullptr);
    EXPECT_STREQ(resources->module_name, "QSDBLMSG");
    std::vector<std::pair<std::string, int>> exports;
    // The table has no length; the entry with a null name ends it.
    for (const win16::ExportEntry* e = resources->exports; e->name; ++e) {
        exports.emplace_back(e->name, e->ordinal);
        EXPECT_NE(dlsym(registry, e->name), nullptr) << e->name << " is not exported by name";
    }
    const std::vector<std::pair<std::string, int>> expected = {
        {"DBLIB_TASKINIT", 1},        {"DBLIB_DBINIT", 2},          {"DBLIB_DECRCONNECTS", 3},
        {"_DBWINERRORHANDLER", 4},    {"_DBWINMESSAGEHANDLER", 5},  {"DBLIB_GETERROR", 6},
        {"DBLIB_GETNEXTERROR", 7},    {"DBLIB_REMOVEERROR", 8},     {"DBLIB_REPLACEERRORMSG", 9},
        {"DBLIB_ADDPROCESS", 10},     {"DBLIB_REMOVEPROCESS", 11},  {"WEP", 12}};
    EXPECT_EQ(exports, expected);
    EXPECT_EQ(dlsym(registry, "dblib_add_message"), nullptr) << "internal routines are not exported";

    // The load emptied the task table: the driver's first request, which
    // prepares the registry, leaves a counted connection in place.
    auto dbinit_entry = routine<int16_t (*)()>(registry, "DBLIB_DBINIT");
    auto decrconnects = routine<void (*)()>(registry, "DBLIB_DECRCONNECTS");
    // This must come before the driver's entry. The count is now 1, so if the entry emptied the
    // table, DBLIB_DECRCONNECTS would find no slot of this task and dbapi_task_exit would be
    // absent from the journal.
    EXPECT_EQ(dbinit_entry(), 1);
    DriverContext ctx{};
    user.entry(&ctx);
    decrconnects();
    std::vector<std::string> calls;
    for (const sim::JournalEntry& e : server.journal()) calls.push_back(e.face + " " + e.name);
    EXPECT_EQ(calls, (std::vector<std::string>{"nvxdbapi dbinit", "nvxdbapi dbmsghandle", "nvxdbapi dberrhandle",
                                               "nvxdbapi dbapi_task_exit"}));

    dlclose(registry);
    qshost::unload_driver(&user);
    sim::install(nullptr);
}

}  // namespace
