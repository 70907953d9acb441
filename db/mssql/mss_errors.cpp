// The server's messages as the driver reports them: of everything the
// handlers queued on the connection's slot since the last report, the most
// severe (the first of equals) is the one the host sees.
#include <cstring>

#include "db/common/drv_secrets.h"
#include "db/common/drv_text.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_registry.h"

namespace {

constexpr const char* kNoMessage =
    "A SQLServer request resulted in a bad return code or status but no error message was returned";

// A context without a record has no slot outside its login.
int16_t slot_of(const DriverContext* ctx) {
    const MssConnection* conn = mss_connection(ctx);
    return conn ? conn->slot : -1;
}

}  // namespace

MssMessage* mss_pick_slot_message(int16_t slot) {
    if (slot < 0) return nullptr;
    MssMessage* candidate = mss_slot_next_message(slot, nullptr);
    if (!candidate) return nullptr;
    MssMessage* next = mss_slot_next_message(slot, candidate);
    while (next) {
        MssMessage* later = next;
        next = mss_slot_next_message(slot, later);
        if (later->severity > candidate->severity) {
            mss_slot_remove_message(slot, candidate);
            candidate = later;
        } else {
            mss_slot_remove_message(slot, later);
        }
    }
    return candidate;
}

MssMessage* mss_pick_message(DriverContext* ctx) { return mss_pick_slot_message(slot_of(ctx)); }

void mss_fail_text(DriverContext* ctx, const char* text) {
    drv_copy_bounded(ctx->message, MESSAGE_SIZE, text);
    ctx->return_code = STATUS_MESSAGE;
}

void mss_set_error_from_slot(DriverContext* ctx, int16_t slot) {
    MssMessage* picked = mss_pick_slot_message(slot);
    if (picked) {
        // A message that repeats a login procedure's call keeps its password hidden.
        drv_copy_bounded(ctx->message, MESSAGE_SIZE,
                         drv::mask_passwords(drv_or_empty(picked->text), drv::Masking::SqlServerProcedures));
        ctx->return_code = picked->number != 0 ? picked->number : STATUS_MESSAGE;
        mss_slot_remove_message(slot, picked);
        return;
    }
    if (ctx->message[0] == '\0' && ctx->return_code == 0) mss_fail_text(ctx, kNoMessage);
}

void mss_set_error_from_server(DriverContext* ctx) { mss_set_error_from_slot(ctx, slot_of(ctx)); }

void mss_discard_messages(DriverContext* ctx) {
    const int16_t slot = slot_of(ctx);
    if (MssMessage* picked = mss_pick_slot_message(slot)) mss_slot_remove_message(slot, picked);
}
