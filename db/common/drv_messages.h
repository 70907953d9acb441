// The driver's own messages: texts of the string table of the module whose
// instance drv_lib_main kept (drv_instance).
#pragma once

#include "db/common/context.h"
#include "platform/win16/windows.h"

// Loads string `id` into message; limit is the LoadString buffer size, never
// above the field's 254 characters and the NUL.  The return code stays.
void drv_load_message(DriverContext* ctx, UINT id, int limit);
// Loads string `id` into a buffer of the given size.
void drv_load_string(UINT id, char* buffer, int size);
// The driver's own message: string `id` into message (a buffer of `limit`
// characters, the NUL included), return code 999.
void drv_fail_with(DriverContext* ctx, UINT id, int limit = MESSAGE_SIZE);
// String `id` as a wsprintf format with one or two texts, cut to the
// capacity of message, return code 999.
void drv_fail_format(DriverContext* ctx, UINT id, const char* first, const char* second = nullptr);

// A command's error (return code and message), kept while a clean-up that
// overwrites it runs: the clean-up's own answer is not the command's.
struct DrvKeptError {
    int32_t return_code;
    char message[MESSAGE_SIZE];
};
DrvKeptError drv_keep_error(const DriverContext* ctx);
void drv_restore_error(DriverContext* ctx, const DrvKeptError& kept);
