// The message queue: the two handlers DB-Library calls fill it, the
// drivers walk it by owner key, rewrite and remove what they dealt with.
// Records and texts come zero-filled from the local heap; every walk starts
// at the head, as the queue has no index.
#include <cstring>

#include "db/dblib/msg/dblib_registry_control.h"
#include "db/dblib/msg/dblib_state.h"

namespace {

// Owner 0 takes what DB-Library reports without a connection, and these.
constexpr int32_t OWNER_ZERO_ERRORS[] = {10000, 10003, 10004, 10029, 10040};
constexpr int32_t OWNER_ZERO_MESSAGES[] = {4002, 23103, 23110};

template <std::size_t N>
bool one_of(int32_t number, const int32_t (&numbers)[N]) {
    for (int32_t n : numbers)
        if (n == number) return true;
    return false;
}

DblibQueuedRecord* queued_record(const DblibMessage* record) {
    // The published record is the first member of what was allocated.
    return reinterpret_cast<DblibQueuedRecord*>(const_cast<DblibMessage*>(record));
}

// A copy of text from the local heap, NULL when it cannot be had; its size
// must fit the heap's 16-bit request.
char* copy_text(const char* text) {
    const std::size_t length = std::strlen(text);
    if (length >= 0xFFFF) return nullptr;
    auto* copy = static_cast<char*>(LocalAlloc(LPTR, static_cast<UINT>(length + 1)));
    if (copy) std::memcpy(copy, text, length);
    return copy;
}

bool is_queued(const DblibMessage* record) {
    for (const DblibMessage* m = dblib_state().queue; m && record; m = m->next)
        if (m == record) return true;
    return false;
}

// Key 0 is the calling task's own: another task's failed login is not ours.
bool belongs_to(const DblibMessage* record, int32_t owner) {
    if (record->owner != owner) return false;
    return owner != 0 || queued_record(record)->task == GetCurrentTask();
}

DblibMessage* first_of(DblibMessage* from, int32_t owner) {
    for (DblibMessage* m = from; m; m = m->next)
        if (belongs_to(m, owner)) {
            m->fetched = 1;
            return m;
        }
    return nullptr;
}

void free_record(DblibMessage* record) {
    if (record->text) LocalFree(record->text);
    LocalFree(record);
}

// Takes the record out of the queue, after the record before it (NULL: the head).
void take_out(DblibMessage* before, DblibMessage* record) {
    if (before) before->next = record->next;
    else dblib_state().queue = record->next;
}

// Unlinks the record when it is queued; true when it was.
bool unlink(DblibMessage* record) {
    DblibMessage* before = nullptr;
    for (DblibMessage* m = dblib_state().queue; m; before = m, m = m->next)
        if (m == record) {
            take_out(before, m);
            return true;
        }
    return false;
}

}  // namespace

void dblib_add_message(int32_t owner, int32_t severity, int32_t number, const char* text, uint16_t kind) {
    auto* record = static_cast<DblibQueuedRecord*>(LocalAlloc(LPTR, sizeof(DblibQueuedRecord)));
    if (!record) return;
    DblibMessage& m = record->message;
    m.next = nullptr;
    m.owner = owner;
    m.kind = kind;
    m.number = number;
    m.severity = severity;
    m.fetched = 0;
    record->task = GetCurrentTask();
    m.text = copy_text(text ? text : "");
    if (!m.text) {
        LocalFree(record);
        return;
    }
    DblibMessage* tail = dblib_state().queue;
    if (!tail) {
        dblib_state().queue = &m;
        return;
    }
    while (tail->next) tail = tail->next;
    tail->next = &m;
}

void dblib_remove_messages_of(int32_t owner) {
    DblibMessage* before = nullptr;
    DblibMessage* m = dblib_state().queue;
    while (m) {
        DblibMessage* after = m->next;
        if (m->owner == owner) {
            take_out(before, m);
            free_record(m);
        } else {
            before = m;
        }
        m = after;
    }
}

void dblib_free_queue() {
    while (DblibMessage* m = dblib_state().queue) {
        dblib_state().queue = m->next;
        free_record(m);
    }
}

int16_t _DBWINERRORHANDLER(DBPROC dbproc, int16_t severity, int16_t number, int16_t, const char* text,
                           const char*) noexcept {
    const int32_t owner = one_of(number, OWNER_ZERO_ERRORS) ? 0 : dblib_owner_of(dbproc);
    dblib_add_message(owner, severity, number, text, DBLIB_MESSAGE_KIND_ERROR);
    // For the timeout, what the answer 3 does is DB-Library's affair.
    return number == DBERR_TIMEOUT ? DBHANDLER_LIBRARY : DBHANDLER_CANCEL;
}

int16_t _DBWINMESSAGEHANDLER(DBPROC dbproc, DBINT number, int16_t, int16_t severity, const char* text) noexcept {
    const int32_t queued_severity = number == 3606 ? 10 : severity;
    const int32_t owner = one_of(number, OWNER_ZERO_MESSAGES) ? 0 : dblib_owner_of(dbproc);
    dblib_add_message(owner, queued_severity, number, text, DBLIB_MESSAGE_KIND_SERVER);
    return 0;
}

DblibMessage* DBLIB_GETERROR(int32_t owner) noexcept { return first_of(dblib_state().queue, owner); }

// The previous record is checked to be queued: a removed one would lead
// into freed memory.
DblibMessage* DBLIB_GETNEXTERROR(int32_t owner, DblibMessage* previous) noexcept {
    if (!is_queued(previous)) return nullptr;
    return first_of(previous->next, owner);
}

void DBLIB_REMOVEERROR(DblibMessage* record) noexcept {
    if (record && unlink(record)) free_record(record);
}

void DBLIB_REPLACEERRORMSG(DblibMessage* record, const char* text) noexcept {
    if (!text || !is_queued(record)) return;
    // Copied before the old text goes: the new one may be part of it.
    char* copy = copy_text(text);
    if (record->text) LocalFree(record->text);
    record->text = copy;
}

const DblibMessage* dblib_queue_head(void) noexcept { return dblib_state().queue; }

uint16_t dblib_queued_task(const DblibMessage* record) noexcept {
    return is_queued(record) ? queued_record(record)->task : 0;
}
