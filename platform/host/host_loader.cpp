// Loading a driver library as the host's loader does: resources first, then
// the modules it needs, then the start-up routine, then the dispatch entry
// by its ordinal.
//
// A needed module (ModuleResources::needs) is one the library links, so the
// system loader has mapped it already; as on Windows, its start-up runs when
// its first user loads and its exit when its last user goes.  Its file is
// its module name in lower case with ".so", found among what is mapped.
#include <dlfcn.h>
#include <link.h>
#include <strings.h>

#include <cctype>
#include <cstring>

#include "platform/host/host_internal.h"

namespace qshost {

namespace {

typedef int16_t (*LibMain)(HINSTANCE instance, WORD data_segment, WORD heap_size, LPSTR command_line);
typedef int16_t (*ExitRoutine)(int16_t exit_type);

char empty_command_line[1] = "";

// Deeper than any real chain of needs: a longer one is a cycle.
constexpr int max_need_depth = 8;

// A needed module that was started, with the loader's own reference to it.
struct StartedModule {
    std::string name;  // as the users' needs lists give it
    void* library;
    HINSTANCE instance;
    const win16::ModuleResources* resources;
    int users;
};

std::vector<StartedModule>& started_modules() {
    static std::vector<StartedModule> modules;
    return modules;
}

StartedModule* find_started(const char* name) {
    for (StartedModule& m : started_modules())
        if (strcasecmp(m.name.c_str(), name) == 0) return &m;
    return nullptr;
}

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

// A symbol that the library itself defines.  dlsym also searches what the
// library links, which would take a needed module's start-up or resources
// for the library's own.
void* own_symbol(void* library, const char* name) {
    void* symbol = dlsym(library, name);
    link_map* map = nullptr;
    Dl_info info{};
    if (!symbol || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !dladdr(symbol, &info)) return nullptr;
    return info.dli_fname && std::strcmp(info.dli_fname, map->l_name) == 0 ? symbol : nullptr;
}

// The resources and the start-up routine every module exports.
bool resolve_module(void* library, const std::string& file, const win16::ModuleResources** resources,
                    LibMain* lib_main, std::string* error) {
    *resources = static_cast<const win16::ModuleResources*>(own_symbol(library, "qs_module_resources"));
    if (!*resources) return fail(error, file + ": missing symbol qs_module_resources");
    *lib_main = reinterpret_cast<LibMain>(own_symbol(library, "drv_lib_main"));
    if (!*lib_main) return fail(error, file + ": missing symbol drv_lib_main");
    return true;
}

bool start_module(const win16::ModuleResources* resources, LibMain lib_main, const std::string& file, int depth,
                  HINSTANCE* instance, std::string* error);
void stop_module(void* library, HINSTANCE instance, const win16::ModuleResources* resources);

void release_needs(const win16::ModuleResources* resources, std::size_t count) {
    while (count > 0) {
        StartedModule* m = find_started(resources->needs[--count]);
        if (!m || --m->users > 0) continue;
        const StartedModule gone = *m;
        started_modules().erase(started_modules().begin() + (m - started_modules().data()));
        stop_module(gone.library, gone.instance, gone.resources);
        dlclose(gone.library);
    }
}

std::size_t need_count(const win16::ModuleResources* resources) {
    std::size_t n = 0;
    while (resources->needs && resources->needs[n]) ++n;
    return n;
}

bool start_need(const char* name, const std::string& user, int depth, std::string* error) {
    if (StartedModule* m = find_started(name)) {
        ++m->users;
        return true;
    }
    std::string file = name;
    for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    file += ".so";
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library) return fail(error, user + ": needs " + name + ", which it does not link (" + file + ")");
    const win16::ModuleResources* resources = nullptr;
    LibMain lib_main = nullptr;
    HINSTANCE instance = 0;
    std::string why;
    bool ok = resolve_module(library, file, &resources, &lib_main, &why);
    if (ok && strcasecmp(resources->module_name, name) != 0) {
        why = file + ": is module " + resources->module_name;
        ok = false;
    }
    if (ok) ok = start_module(resources, lib_main, file, depth + 1, &instance, &why);
    if (!ok) {
        dlclose(library);
        return fail(error, user + ": needs " + name + ": " + why);
    }
    started_modules().push_back({name, library, instance, resources, 1});
    return true;
}

// Starts what the module needs, registers its resources and runs its
// start-up routine; on failure leaves nothing started.
bool start_module(const win16::ModuleResources* resources, LibMain lib_main, const std::string& file, int depth,
                  HINSTANCE* instance, std::string* error) {
    if (depth > max_need_depth) return fail(error, file + ": needs more than " + std::to_string(max_need_depth) +
                                                       " modules deep (a module that needs itself?)");
    const std::size_t needs = need_count(resources);
    for (std::size_t i = 0; i < needs; ++i) {
        if (!start_need(resources->needs[i], file, depth, error)) {
            release_needs(resources, i);
            return false;
        }
    }
    const HINSTANCE started = win16::register_module(resources);
    if (lib_main(started, 0, resources->heap_size, empty_command_line) == 0) {
        win16::unregister_module(started);
        release_needs(resources, needs);
        return fail(error, file + ": drv_lib_main answered 0 (heap size " + std::to_string(resources->heap_size) + ")");
    }
    *instance = started;
    return true;
}

// The module's exit routine, then what it needs, the last user first.
void stop_module(void* library, HINSTANCE instance, const win16::ModuleResources* resources) {
    if (auto wep = reinterpret_cast<ExitRoutine>(own_symbol(library, "WEP"))) wep(1);
    win16::unregister_module(instance);
    release_needs(resources, need_count(resources));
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
    const win16::ModuleResources* resources = nullptr;
    LibMain lib_main = nullptr;
    if (!resolve_module(library, file, &resources, &lib_main, error)) {
        dlclose(library);
        return false;
    }
    const char* entry_name = export_name(resources, 1);
    if (!entry_name) {
        dlclose(library);
        return fail(error, file + ": its export table has no ordinal 1");
    }
    auto entry = reinterpret_cast<DispatchEntry>(own_symbol(library, entry_name));
    if (!entry) {
        const std::string why = file + ": missing symbol " + entry_name + " (export ordinal 1)";
        dlclose(library);  // entry_name lives in the library
        return fail(error, why);
    }

    HINSTANCE instance = 0;
    if (!start_module(resources, lib_main, file, 0, &instance, error)) {
        dlclose(library);
        return false;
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
    stop_module(driver->library, driver->instance, driver->resources);
    dlclose(driver->library);
    *driver = Driver{};
}

}  // namespace qshost
