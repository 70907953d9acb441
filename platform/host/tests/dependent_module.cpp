// A library for the loader tests that needs another module started first
// (a driver that links the message registry), in the variant chosen at
// build time: its need is linked (QSNEED), linked but fails to start
// (QSNOSTART), or not linked at all (QSABSENT); or it links QSNEED but has
// no start-up routine of its own.
#include "db/common/context.h"
#include "platform/win16/win16_resources.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))
#define TEST_DATA __attribute__((visibility("default")))

// The needed module's own counters (test_module.cpp), read through the link.
#ifndef DEPENDENT_MODULE_needs_unlinked
extern "C" int test_lib_main_calls;
extern "C" int test_wep_calls;
#endif

namespace {

const win16::StringResource strings[] = {{1, "dependent test module"}, {0, nullptr}};
const win16::ExportEntry exports[] = {{"DEPEND_ROUT", 1}, {"WEP", 2}, {nullptr, 0}};
#if defined(DEPENDENT_MODULE_needs_failing)
const char* const needs[] = {"QSNOSTART", nullptr};
#elif defined(DEPENDENT_MODULE_needs_unlinked)
const char* const needs[] = {"QSABSENT", nullptr};
#else
const char* const needs[] = {"QSNEED", nullptr};
#endif

[[maybe_unused]] int need_starts() {
#ifdef DEPENDENT_MODULE_needs_unlinked
    return -1;
#else
    return test_lib_main_calls;
#endif
}

int need_exits() {
#ifdef DEPENDENT_MODULE_needs_unlinked
    return -1;
#else
    return test_wep_calls;
#endif
}

}  // namespace

TEST_EXPORT const win16::ModuleResources qs_module_resources = {
    "QSDEPEND", strings, exports, 2048, nullptr, needs,
};

// What the module saw of its need when its own start-up and exit ran.
extern "C" {
TEST_DATA int dependent_lib_main_calls = 0;
TEST_DATA int dependent_saw_need_starts = -1;
TEST_DATA int dependent_wep_calls = 0;
TEST_DATA int dependent_saw_need_exits = -1;
}

#ifndef DEPENDENT_MODULE_no_lib_main
TEST_EXPORT int16_t drv_lib_main(HINSTANCE, WORD, WORD, LPSTR) noexcept {
    ++dependent_lib_main_calls;
    dependent_saw_need_starts = need_starts();
    return 1;
}
#endif

TEST_EXPORT int16_t WEP(int16_t) noexcept {
    ++dependent_wep_calls;
    dependent_saw_need_exits = need_exits();
    return 1;
}

TEST_EXPORT int16_t DEPEND_ROUT(DriverContext* ctx) noexcept {
    ctx->result = 43;
    return 0;
}
