// Loading a driver library as the host's loader does: resources first, then
// the start-up routine, then the dispatch entry by its ordinal.
#include <dlfcn.h>

#include "platform/host/host_internal.h"

namespace qshost {

namespace {

typedef int16_t (*LibMain)(HINSTANCE instance, WORD data_segment, WORD heap_size, LPSTR command_line);
typedef int16_t (*ExitRoutine)(int16_t exit_type);

char empty_command_line[1] = "";

const char* export_name(const win16::ModuleResources* resources, UINT ordinal) {
    if (!resources || !resources->exports) return nullptr;
    for (const win16::ExportEntry* e = resources->exports; e->name; ++e)
        if (e->ordinal == ordinal) return e->name;
    return nullptr;
}

bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

}  // namespace

bool load_driver(const char* path, Driver* driver, std::string* error) {
    if (!path || !driver) return fail(error, "load_driver: no path or no driver record");
    *driver = Driver{};
    const std::string file = path;
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        return fail(error, file + ": cannot be loaded: " + (why ? why : "unknown reason"));
    }
    auto* resources = static_cast<const win16::ModuleResources*>(dlsym(library, "qs_module_resources"));
    if (!resources) {
        dlclose(library);
        return fail(error, file + ": missing symbol qs_module_resources");
    }
    auto lib_main = reinterpret_cast<LibMain>(dlsym(library, "drv_lib_main"));
    if (!lib_main) {
        dlclose(library);
        return fail(error, file + ": missing symbol drv_lib_main");
    }
    const char* entry_name = export_name(resources, 1);
    if (!entry_name) {
        dlclose(library);
        return fail(error, file + ": its export table has no ordinal 1");
    }
    auto entry = reinterpret_cast<DispatchEntry>(dlsym(library, entry_name));
    if (!entry) {
        const std::string why = file + ": missing symbol " + entry_name + " (export ordinal 1)";
        dlclose(library);  // entry_name lives in the library
        return fail(error, why);
    }

    const HINSTANCE instance = win16::register_module(resources);
    if (lib_main(instance, 0, resources->heap_size, empty_command_line) == 0) {
        const std::string why = file + ": drv_lib_main answered 0 (heap size " + std::to_string(resources->heap_size) + ")";
        win16::unregister_module(instance);
        dlclose(library);
        return fail(error, why);
    }
    driver->library = library;
    driver->instance = instance;
    driver->resources = resources;
    driver->entry = entry;
    return true;
}

void* driver_export(const Driver& driver, const char* name) {
    if (!driver.library || !name) return nullptr;
    return dlsym(driver.library, name);
}

void* driver_export_by_ordinal(const Driver& driver, UINT ordinal) {
    const char* name = export_name(driver.resources, ordinal);
    return name ? driver_export(driver, name) : nullptr;
}

void unload_driver(Driver* driver) {
    if (!driver || !driver->library) return;
    if (auto wep = reinterpret_cast<ExitRoutine>(dlsym(driver->library, "WEP"))) wep(1);
    win16::unregister_module(driver->instance);
    dlclose(driver->library);
    *driver = Driver{};
}

}  // namespace qshost
