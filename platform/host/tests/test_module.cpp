// A driver-shaped library for the loader tests: resources, a start-up
// routine, an exit routine and a dispatch entry, in the variant chosen at
// build time.  Built under other module names it is a module that others
// need (dependent_module.cpp).
#include "db/common/context.h"
#include "platform/win16/win16_resources.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))
#define TEST_DATA __attribute__((visibility("default")))

namespace {

const win16::StringResource strings[] = {{1, "test module"}, {0, nullptr}};
const win16::ExportEntry exports[] = {{"TEST_ROUT", 1}, {"WEP", 2}, {"test_helper", 7}, {nullptr, 0}};

}  // namespace

#ifndef TEST_MODULE_no_resources
TEST_EXPORT const win16::ModuleResources qs_module_resources = {
#ifdef TEST_MODULE_NAME
    TEST_MODULE_NAME,
#else
    "QSTEST",
#endif
    strings, exports,
#ifdef TEST_MODULE_no_heap
    0,
#else
    2048,
#endif
};
#endif

// What the loader passed, for the test to read back.
extern "C" {
TEST_DATA int test_lib_main_calls = 0;
TEST_DATA HINSTANCE test_instance = 0;
TEST_DATA WORD test_heap_size = 0;
TEST_DATA char test_command_line[16] = "unset";
TEST_DATA int test_wep_calls = 0;
TEST_DATA int test_wep_exit_type = -1;
}

TEST_EXPORT int16_t drv_lib_main(HINSTANCE instance, WORD, WORD heap_size, LPSTR command_line) noexcept {
    ++test_lib_main_calls;
    test_instance = instance;
    test_heap_size = heap_size;
    int i = 0;
    for (; command_line && command_line[i] && i < 15; ++i) test_command_line[i] = command_line[i];
    test_command_line[i] = '\0';
    return heap_size == 0 ? 0 : 1;
}

TEST_EXPORT int16_t WEP(int16_t exit_type) noexcept {
    ++test_wep_calls;
    test_wep_exit_type = exit_type;
    return 1;
}

#ifndef TEST_MODULE_no_entry
TEST_EXPORT int16_t TEST_ROUT(DriverContext* ctx) noexcept {
    ctx->result = 42;
    return 0;
}
#endif

TEST_EXPORT int test_helper() noexcept { return 7; }
