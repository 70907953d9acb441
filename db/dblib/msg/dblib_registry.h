// The DB-Library message registry QSDBLMSG as the drivers on NVXDBAPI see
// it: the queued message record they read and rewrite in place, and the
// entries they import (by ordinal: the export table in dblib_resources.cpp).
//
// How the registry answers what its callers may get wrong:
// - A NULL record, or one that is not queued (never was, or already
//   removed), changes nothing in DBLIB_REMOVEERROR and DBLIB_REPLACEERRORMSG
//   and makes DBLIB_GETNEXTERROR answer NULL.
// - A NULL replacement text leaves the record as it is.  A text the local
//   heap cannot hold (65535 bytes or more with its NUL) is an allocation
//   failure: the record keeps a NULL text, as when memory runs out.
// - A handler given a NULL text queues an empty text.
// - DBLIB_ADDPROCESS of a NULL context answers 0 and registers nothing; of a
//   context already registered it answers non-zero and adds no second link.
//   DBLIB_REMOVEPROCESS of a NULL context does nothing.
// - DBLIB_REMOVEPROCESS also removes every queued record of the connection
//   the context holds (its dbms_handle at the call, when not 0), so that a
//   later connection with the same handle value does not read them.
// - Each record keeps privately, after its 24 published bytes, the task that
//   queued it: key 0 finds only the calling task's owner-0 records, so one
//   task's failed login is not read by another task's driver.  Other keys
//   match whatever task queued the record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/common/context.h"
#include "db/dblib/msg/dblib_message_kinds.h"
#include "platform/dblib/dblib.h"

#define DBLIB_REGISTRY_API extern "C" __attribute__((visibility("default")))

#pragma pack(push, 1)
// A queued message.  It belongs to the registry: a driver reads it while it
// is queued, may overwrite number and severity and shorten the text in
// place, and gives it back with DBLIB_REMOVEERROR.
struct DblibMessage {
    DblibMessage* next;  // NULL at the tail
    int32_t owner;       // the DBPROCESS handle sign-extended, or 0
    uint16_t kind;       // DBLIB_MESSAGE_KIND_*
    int32_t number;      // sign-extended from 16 bits for errors
    int32_t severity;    // as reported, sign-extended; 3606 gets 10
    char* text;          // the registry's copy; NULL only after a failed replace
    uint16_t fetched;    // 1 once a look-up handed it out
};
#pragma pack(pop)
static_assert(sizeof(DblibMessage) == 24);
static_assert(offsetof(DblibMessage, next) == 0);
static_assert(offsetof(DblibMessage, owner) == 4);
static_assert(offsetof(DblibMessage, kind) == 8);
static_assert(offsetof(DblibMessage, number) == 10);
static_assert(offsetof(DblibMessage, severity) == 14);
static_assert(offsetof(DblibMessage, text) == 18);
static_assert(offsetof(DblibMessage, fetched) == 22);

// 1: empties the task table on the first call after load (the load did).
DBLIB_REGISTRY_API void DBLIB_TASKINIT(void) noexcept;
// 2: counts a connection of the calling task; 1, or -1 when all 24 task
// slots belong to other tasks.  A task's first call initialises DB-Library
// and installs the two handlers below for it.
DBLIB_REGISTRY_API int16_t DBLIB_DBINIT(void) noexcept;
// 3: gives the count back; at 0 the slot goes and DB-Library ends for the task.
DBLIB_REGISTRY_API void DBLIB_DECRCONNECTS(void) noexcept;
// 4, 5: the handlers DB-Library calls; each queues what it is given.
// The error handler answers 3 for error 10024, else 2; the message handler 0.
DBLIB_REGISTRY_API int16_t _DBWINERRORHANDLER(DBPROC dbproc, int16_t severity, int16_t number, int16_t os_error,
                                              const char* text, const char* os_text) noexcept;
DBLIB_REGISTRY_API int16_t _DBWINMESSAGEHANDLER(DBPROC dbproc, DBINT number, int16_t state, int16_t severity,
                                                const char* text) noexcept;
// 6, 7: the oldest queued record of the owner key, and the next one after a
// queued record; each sets the record's fetched flag.  NULL when none.
DBLIB_REGISTRY_API DblibMessage* DBLIB_GETERROR(int32_t owner) noexcept;
DBLIB_REGISTRY_API DblibMessage* DBLIB_GETNEXTERROR(int32_t owner, DblibMessage* previous) noexcept;
// 8: unlinks and frees a queued record with its text.
DBLIB_REGISTRY_API void DBLIB_REMOVEERROR(DblibMessage* record) noexcept;
// 9: gives a queued record a copy of text; the caller keeps its buffer.
DBLIB_REGISTRY_API void DBLIB_REPLACEERRORMSG(DblibMessage* record, const char* text) noexcept;
// 10, 11: registers a driver context (non-zero; 0 when no link could be
// had), and unregisters the newest one holding the same dbms_handle.
DBLIB_REGISTRY_API uint16_t DBLIB_ADDPROCESS(DriverContext* ctx) noexcept;
DBLIB_REGISTRY_API void DBLIB_REMOVEPROCESS(DriverContext* ctx) noexcept;
// 12 is WEP (db/common/lib_entry.h): it releases nothing.
