// Start-up and exit of a driver library, linked into every driver in the
// same form.
#pragma once

#include <cstdint>

#include "db/common/context.h"
#include "platform/win16/windows.h"

// Exported by each driver library with C linkage.
#define QS_EXPORT extern "C" __attribute__((visibility("default")))

// The library's start-up routine: a heap size of 0 fails the load (0);
// otherwise it keeps the instance handle and answers the result of
// initialising the library's local heap.  A library with a load hook of
// its own defines this routine itself over drv_lib_start.
QS_EXPORT int16_t drv_lib_main(HINSTANCE instance, WORD data_segment, WORD heap_size, LPSTR command_line) noexcept;
// The exit routine: releases nothing.
QS_EXPORT int16_t WEP(int16_t exit_type) noexcept;

// Keeps the instance handle in the library-wide value; answers 1.
int16_t drv_store_instance(HINSTANCE instance);
// The steps of drv_lib_main with the library's load hook: drv_store_instance,
// or a library's own that keeps more at load (the message registry's).
inline int16_t drv_lib_start(HINSTANCE instance, WORD data_segment, WORD heap_size,
                             int16_t (*load_hook)(HINSTANCE instance)) noexcept {
    if (heap_size == 0) return 0;
    load_hook(instance);
    return static_cast<int16_t>(LocalInit(data_segment, 0, heap_size));
}
// The instance handle kept at start-up, used for every string resource and
// every dialog of the library.
HINSTANCE drv_instance();
void drv_wep_hook();

// Handler of a capability check that answers yes: return_code = 0.
void drv_clear_return_code(DriverContext* ctx);
