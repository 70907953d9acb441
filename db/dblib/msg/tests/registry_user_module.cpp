// A driver-shaped module that links the message registry and names it among
// the modules it needs, as the DB-Library drivers on NVXDBAPI do.
#include "db/dblib/msg/dblib_registry.h"
#include "platform/win16/win16_resources.h"

#define USER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const win16::StringResource strings[] = {{0, nullptr}};
const win16::ExportEntry exports[] = {{"USER_ROUT", 1}, {"WEP", 2}, {nullptr, 0}};
const char* const needs[] = {"QSDBLMSG", nullptr};

}  // namespace

USER_EXPORT const win16::ModuleResources qs_module_resources = {"QSDBLUSER", strings, exports, 1024, nullptr, needs};

USER_EXPORT int16_t drv_lib_main(HINSTANCE, WORD, WORD, LPSTR) noexcept { return 1; }
USER_EXPORT int16_t WEP(int16_t) noexcept { return 1; }

// Its first request prepares the registry, as the Norvex driver's does.
USER_EXPORT int16_t USER_ROUT(DriverContext*) noexcept {
    DBLIB_TASKINIT();
    return 0;
}
