#include "db/common/lib_entry.h"

namespace {
HINSTANCE library_instance = 0;
}

// Weak: a library whose load keeps more than the instance defines its own
// over drv_lib_start with its load hook, and the linker takes that one.
__attribute__((weak)) int16_t drv_lib_main(HINSTANCE instance, WORD data_segment, WORD heap_size, LPSTR) noexcept {
    return drv_lib_start(instance, data_segment, heap_size, drv_store_instance);
}

int16_t drv_store_instance(HINSTANCE instance) {
    library_instance = instance;
    return 1;
}

HINSTANCE drv_instance() { return library_instance; }

int16_t WEP(int16_t) noexcept {
    drv_wep_hook();
    return 1;
}

void drv_wep_hook() {}

void drv_clear_return_code(DriverContext* ctx) { ctx->return_code = 0; }
