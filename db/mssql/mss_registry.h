// The SQL Server driver's own registry of DB-Library connections: one slot
// per open connection, shared by every task that uses the driver, and on
// each slot the errors and server messages DB-Library reported for it, in
// arrival order, until the error picking reads and removes them.
//
// How the registry answers what its callers may get wrong:
// - A slot index outside the table, or a free slot, changes nothing in
//   mss_slot_bind and mss_slot_release and has no messages.
// - mss_slot_next_message answers NULL, and mss_slot_remove_message does
//   nothing, for a record that is not queued on that slot.
// - A NULL text is queued as an empty text.
// - Messages reach only the calling task's slots: the handlers run inside
//   the task's own DB-Library calls, so owner 0 (a login that failed, a
//   server that cannot be reached) is the connection this task is opening,
//   never one another task is opening.
#pragma once

#include <cstdint>

#include "db/common/lib_entry.h"
#include "db/dblib/msg/dblib_message_kinds.h"
#include "platform/dblib/dblib.h"
#include "platform/win16/windows.h"

constexpr int MSS_MAX_SLOTS = 255;

// One queued error or message; the registry's own, read in place.
struct MssMessage {
    MssMessage* next;  // NULL at the tail
    uint16_t kind;     // DBLIB_MESSAGE_KIND_*
    int32_t number;
    int32_t severity;  // as reported, but 10 for 3606
    char* text;        // the registry's copy
};

struct MssProcessSlot {
    HTASK task;          // the owning task; 0 = free
    DBPROC dbproc;       // 0 while the connection is being opened
    MssMessage* queue;   // the first record, NULL when none
};

// Severity-0 texts that are errors whatever their number (always queued).
extern const char* const MSS_ERROR_PREFIXES[7];
// Severity-0, number-0 texts that report success (dropped).
extern const char* const MSS_SUCCESS_TEXTS[60];

// Frees every slot; the load hook calls it once.
void mss_slot_table_clear();
// A free slot for the calling task, or -1 when all are taken (nothing is
// claimed then).  The task's first slot initialises DB-Library for it and
// installs the two handlers below.
int16_t mss_slot_claim();
// Records the handle of the connection opened on the slot.
void mss_slot_bind(DBPROC dbproc, int16_t slot);
// Frees the slot and its messages; the task's last slot ends DB-Library for it.
void mss_slot_release(int16_t slot);
// The slot's first record when previous is NULL, else the one after it.
MssMessage* mss_slot_next_message(int16_t slot, const MssMessage* previous);
// Unlinks one of the slot's records and frees it with its text.
void mss_slot_remove_message(int16_t slot, MssMessage* record);
// Filters one message and queues a copy on the calling task's first slot
// whose handle is the owner (0: the first slot still being opened); what no
// slot takes, or what memory cannot hold, is dropped.
void mss_queue_message(DBPROC owner, int32_t severity, int32_t number, const char* text, uint16_t kind);

// The handlers DB-Library calls (exports 15 and 16).  The error handler
// answers 1 (continue) for the timeout 10024, else 2 (cancel); the message
// handler 0.
QS_EXPORT int16_t _DBWINERRORHANDLER(DBPROC dbproc, int16_t severity, int16_t number, int16_t os_error,
                                     const char* text, const char* os_text) noexcept;
QS_EXPORT int16_t _DBWINMESSAGEHANDLER(DBPROC dbproc, DBINT number, int16_t state, int16_t severity,
                                       const char* text) noexcept;
