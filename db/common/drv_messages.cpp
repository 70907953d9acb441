/*
 * Moves string resources into DriverContext.message and sets the return code beside it; keeping
 * and restoring an error copies exactly these two fields, so other context changes survive a
 * restore.
 */
#include "db/common/drv_messages.h"

#include <cstring>

#include "db/common/drv_text.h"
#include "db/common/lib_entry.h"

void drv_load_message(DriverContext* ctx, UINT id, int limit) {
    if (limit > static_cast<int>(MESSAGE_SIZE)) limit = MESSAGE_SIZE;
    LoadString(drv_instance(), id, ctx->message, limit);
}

void drv_load_string(UINT id, char* buffer, int size) { LoadString(drv_instance(), id, buffer, size); }

void drv_fail_with(DriverContext* ctx, UINT id, int limit) {
    drv_load_message(ctx, id, limit);
    ctx->return_code = STATUS_MESSAGE;
}

// The format must take as many texts as are passed, since wsprintf cannot check them. The result
// is built in a local buffer because it can be longer than message, and is cut on copying.
void drv_fail_format(DriverContext* ctx, UINT id, const char* first, const char* second) {
    char format[1025], text[1025];  // wsprintf writes at most 1024 characters and the NUL
    drv_load_string(id, format, sizeof format);
    if (second) wsprintf(text, format, first, second);
    else wsprintf(text, format, first);
    drv_copy_bounded(ctx->message, MESSAGE_SIZE, text);
    ctx->return_code = STATUS_MESSAGE;
}

DrvKeptError drv_keep_error(const DriverContext* ctx) {
    DrvKeptError kept{ctx->return_code, {}};
    std::memcpy(kept.message, ctx->message, sizeof kept.message);
    return kept;
}

void drv_restore_error(DriverContext* ctx, const DrvKeptError& kept) {
    ctx->return_code = kept.return_code;
    std::memcpy(ctx->message, kept.message, sizeof kept.message);
}
