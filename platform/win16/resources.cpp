// Modules and their string tables, found by instance handle.
#include <cstring>
#include <new>

#include "platform/win16/internal.h"

namespace win16::detail {
namespace {

// The table holds pointers and not copies, so a registered ModuleResources must outlive its
// registration.
HandleTable<const ModuleResources*>& modules() {
    static HandleTable<const ModuleResources*> table;
    return table;
}

// The table ends at the entry with a null text, and the first entry of a repeated id wins. An
// unknown instance and a module without strings both give null.
const char* find_string(HINSTANCE instance, UINT id) {
    const ModuleResources* const* module = modules().find(instance);
    if (!module || !(*module)->strings) return nullptr;
    for (const StringResource* s = (*module)->strings; s->text; ++s)
        if (s->id == id) return s->text;
    return nullptr;
}

}  // namespace
}  // namespace win16::detail

using namespace win16::detail;

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size) noexcept {
    if (!buffer || size <= 0) return 0;
    const char* text = find_string(instance, id);
    size_t length = text ? std::strlen(text) : 0;
    // Leaves room for the terminator: "character" with size 5 is cut to "char" and answers 4.
    if (length > static_cast<size_t>(size - 1)) length = static_cast<size_t>(size - 1);
    // A missing string has length 0 and a null text, so the copy is skipped and the buffer becomes
    // empty.
    if (length) std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

namespace win16 {

HINSTANCE register_module(const ModuleResources* resources) noexcept {
    if (!resources) return 0;
    try {
        return modules().insert(resources);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void unregister_module(HINSTANCE instance) noexcept { modules().erase(instance); }

const ModuleResources* module_resources(HINSTANCE instance) noexcept {
    const ModuleResources* const* module = modules().find(instance);
    return module ? *module : nullptr;
}

}  // namespace win16
