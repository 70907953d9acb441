#include "db/common/lib_entry.h"

namespace {
HINSTANCE library_instance = 0;
}

int16_t drv_lib_main(HINSTANCE instance, WORD data_segment, WORD heap_size, LPSTR) noexcept {
    if (heap_size == 0) return 0;
    drv_store_instance(instance);
    return static_cast<int16_t>(LocalInit(data_segment, 0, heap_size));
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
