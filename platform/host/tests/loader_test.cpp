// The loader, with small modules built beside these tests.
#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/host/host_control.h"

namespace {

// Gives a reference to the module's own exported variable, not a copy, so a later read sees what
// the module has written since. T must be the type the module exports under that name. An unknown
// name resolves to nullptr and must not be passed here, and the reference holds only while the
// module stays mapped.
template <typename T>
T& data(const qshost::Driver& d, const char* name) {
    return *static_cast<T*>(qshost::driver_export(d, name));
}

TEST(HostLoader, LoadsStartsAndResolvesTheEntry) {
    qshost::Driver driver{};
    std::string error;
    ASSERT_TRUE(qshost::load_driver(TEST_MODULE_GOOD, &driver, &error)) << error;
    EXPECT_TRUE(error.empty());
    ASSERT_NE(driver.resources, nullptr);
    EXPECT_STREQ(driver.resources->module_name, "QSTEST");
    EXPECT_EQ(win16::module_resources(driver.instance), driver.resources) << "registered with the Windows stand-in";

    // The counter lives in the module and is raised by its start-up routine, so 1 shows that
    // load_driver ran it once before returning. The next checks read the arguments that routine
    // was given.
    EXPECT_EQ(data<int>(driver, "test_lib_main_calls"), 1);
    EXPECT_EQ(data<HINSTANCE>(driver, "test_instance"), driver.instance);
    EXPECT_EQ(data<WORD>(driver, "test_heap_size"), 2048);
    // The export is a char array: data<char> refers to its first character, and taking the address
    // again gives the whole string.
    EXPECT_STREQ(&data<char>(driver, "test_command_line"), "");

    ASSERT_NE(driver.entry, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(driver.entry), qshost::driver_export_by_ordinal(driver, 1));
    EXPECT_EQ(qshost::driver_export_by_ordinal(driver, 7), qshost::driver_export(driver, "test_helper"));
    // Ordinals may have gaps. An unassigned one answers nullptr, as an unknown name does.
    EXPECT_EQ(qshost::driver_export_by_ordinal(driver, 3), nullptr);
    EXPECT_EQ(qshost::driver_export(driver, "no_such_export"), nullptr);
    DriverContext ctx{};
    driver.entry(&ctx);
    // The unary plus makes a temporary value, so EXPECT_EQ binds its reference parameter to that
    // and not to the context's field.
    EXPECT_EQ(+ctx.result, 42u);

    // Both references and the instance are taken before the unload, because unload_driver clears
    // the Driver they are looked up through.
    int& wep_calls = data<int>(driver, "test_wep_calls");
    int& wep_exit_type = data<int>(driver, "test_wep_exit_type");
    const HINSTANCE instance = driver.instance;
    // Keep the module mapped across the unload so that its counters can be read.
    std::string again_error;
    qshost::Driver again{};
    ASSERT_TRUE(qshost::load_driver(TEST_MODULE_GOOD, &again, &again_error)) << again_error;
    // Two loads of one file share a single mapping, and so the counters, yet each load gets an
    // instance of its own. Resources are registered per instance, which is why the first can be
    // unregistered while the second lives on.
    EXPECT_NE(again.instance, instance);
    qshost::unload_driver(&driver);
    EXPECT_EQ(wep_calls, 1);
    EXPECT_EQ(wep_exit_type, 1);
    EXPECT_EQ(win16::module_resources(instance), nullptr) << "unregistered";
    EXPECT_EQ(driver.library, nullptr);
    qshost::unload_driver(&again);
}

TEST(HostLoader, FailuresNameTheFileAndTheReason) {
    // Each reason is searched for as a part of the message, next to the path that was asked for.
    // When a needed module fails, its own message is nested in its user's: "needs QSNOSTART: " is
    // followed by the file and reason of the need.
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {TEST_MODULE_NO_ENTRY, "missing symbol TEST_ROUT"},
        {TEST_MODULE_NO_RESOURCES, "missing symbol qs_module_resources"},
        {TEST_MODULE_NO_LIB_MAIN, "missing symbol drv_lib_main"},  // not the one of the module it links
        {TEST_MODULE_NO_HEAP, "drv_lib_main answered 0"},
        {TEST_MODULE_NEEDS_FAILING, "needs QSNOSTART: qsnostart.so: drv_lib_main answered 0 (heap size 0)"},
        {TEST_MODULE_NEEDS_UNLINKED, "needs QSABSENT, which it does not link (qsabsent.so)"},
        {"/nonexistent/qsnone.so", "cannot be loaded"},
    };
    for (const auto& c : cases) {
        qshost::Driver driver{};
        std::string error;
        EXPECT_FALSE(qshost::load_driver(c.path, &driver, &error)) << c.path;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A failed load must leave no handle or entry behind, so the caller has nothing to unload.
        EXPECT_EQ(driver.library, nullptr);
        EXPECT_EQ(driver.entry, nullptr);
    }
}

// A reference of the test's own, so that a module's counters can still be
// read after the loader let it go.
struct Mapped {
    // dlopen of a file that is already mapped returns the same handle and only raises its
    // reference count, so these are the variables the loader's modules use. A failure leaves
    // library null, which a test has to check before it calls counter().
    explicit Mapped(const char* path) : library(dlopen(path, RTLD_NOW)) {}
    ~Mapped() {
        if (library) dlclose(library);
    }
    // dlsym on a handle also searches the libraries that module links, after the module itself. A
    // dependent's handle can therefore reach a counter that only its need defines. An unknown name
    // would give a null pointer here.
    int& counter(const char* name) const { return *static_cast<int*>(dlsym(library, name)); }
    void* library;
};

TEST(HostLoader, StartsANeededModuleFirstOnceForAllItsUsersAndEndsItAfterTheLast) {
    // Both modules are mapped before the loader touches them, so the counters start at 0 and
    // survive every unload below.
    const Mapped need(TEST_MODULE_QSNEED);
    const Mapped dependent(TEST_MODULE_NEEDS_LINKED);
    ASSERT_NE(need.library, nullptr) << dlerror();
    ASSERT_NE(dependent.library, nullptr) << dlerror();
    EXPECT_EQ(need.counter("test_lib_main_calls"), 0) << "linking a module does not start it";

    qshost::Driver first{};
    qshost::Driver second{};
    std::string error;
    ASSERT_TRUE(qshost::load_driver(TEST_MODULE_NEEDS_LINKED, &first, &error)) << error;
    EXPECT_EQ(need.counter("test_lib_main_calls"), 1);
    EXPECT_EQ(dependent.counter("dependent_saw_need_starts"), 1) << "the need starts before its user";
    // Copied by value, so that the same registration can be looked up again after the unloads.
    const HINSTANCE need_instance = *static_cast<HINSTANCE*>(dlsym(need.library, "test_instance"));
    ASSERT_NE(win16::module_resources(need_instance), nullptr) << "its resources are registered";
    EXPECT_STREQ(win16::module_resources(need_instance)->module_name, "QSNEED");
    EXPECT_NE(need_instance, first.instance);

    // The dependent starts once per load, so it reaches 2, while the need is shared by both loads
    // and stays at 1.
    ASSERT_TRUE(qshost::load_driver(TEST_MODULE_NEEDS_LINKED, &second, &error)) << error;
    EXPECT_EQ(dependent.counter("dependent_lib_main_calls"), 2);
    EXPECT_EQ(need.counter("test_lib_main_calls"), 1) << "one start-up for two users";

    // The need's users go from 2 to 1 here and to 0 at the next unload. Only that last step runs
    // its exit and unregisters its resources.
    qshost::unload_driver(&first);
    EXPECT_EQ(need.counter("test_wep_calls"), 0) << "a user is left";
    EXPECT_NE(win16::module_resources(need_instance), nullptr);
    qshost::unload_driver(&second);
    EXPECT_EQ(dependent.counter("dependent_wep_calls"), 2);
    EXPECT_EQ(dependent.counter("dependent_saw_need_exits"), 0) << "the need ends after its last user";
    EXPECT_EQ(need.counter("test_wep_calls"), 1);
    EXPECT_EQ(win16::module_resources(need_instance), nullptr) << "unregistered";

    // The unloaded Driver is used again. With no users left the need counts as not started, so
    // this load starts it a second time and the unload ends it a second time.
    ASSERT_TRUE(qshost::load_driver(TEST_MODULE_NEEDS_LINKED, &first, &error)) << error;
    EXPECT_EQ(need.counter("test_lib_main_calls"), 2) << "a new first user starts it again";
    qshost::unload_driver(&first);
    EXPECT_EQ(need.counter("test_wep_calls"), 2);
}

TEST(HostLoader, ANeedThatDoesNotStartLeavesItsUserUnstarted) {
    const Mapped dependent(TEST_MODULE_NEEDS_FAILING);
    ASSERT_NE(dependent.library, nullptr) << dlerror();
    qshost::Driver driver{};
    std::string error;
    EXPECT_FALSE(qshost::load_driver(TEST_MODULE_NEEDS_FAILING, &driver, &error));
    // Read through the dependent's handle, but the variable belongs to the need, which dlsym finds
    // among the linked libraries. The dependent's own start-up counter is the one named
    // dependent_lib_main_calls.
    EXPECT_EQ(dependent.counter("test_lib_main_calls"), 1) << "the need's start-up was tried";
    EXPECT_EQ(dependent.counter("test_wep_calls"), 0) << "a module that did not start gets no exit";
    EXPECT_EQ(dependent.counter("dependent_lib_main_calls"), 0);
    EXPECT_EQ(driver.library, nullptr);

    // Emptied so that the text shown on a failure comes from the second attempt alone. That
    // attempt must try the need again, taking the counter from 1 to 2: a failed start is not
    // remembered as a start.
    error.clear();
    EXPECT_FALSE(qshost::load_driver(TEST_MODULE_NEEDS_FAILING, &driver, &error));
    EXPECT_EQ(dependent.counter("test_lib_main_calls"), 2) << "nothing was kept as started: " << error;
}

}  // namespace
