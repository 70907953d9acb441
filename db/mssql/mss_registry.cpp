// The registry's slot table, its per-slot queues and the two handlers that
// fill them.  Records and texts come zero-filled from the library's local
// heap; every look-up walks the table or one slot's list from the start.
#include "db/mssql/mss_registry.h"

#include <algorithm>
#include <cstring>
#include <string_view>

// The device-adding procedure quotes the device type in its answer, as
// with 'Channel', so the disk, diskette and tape texts carry the quote too.
const char* const MSS_SUCCESS_TEXTS[60] = {
    "Alias user added.",
    "New group added.",
    "New language inserted.",
    "New login created.",
    "New remote login created.",
    "Segment created.",
    "Server added.",
    "Type added.",
    "'Disk' device added.",
    "'Diskette' device added.",
    "'Tape' device added.",
    "New user added.",
    "The new default has been bound to columns(s) of the specified user datatype.",
    "The new rule has been bound to columns(s) of the specified user datatype.",
    "Database owner changed.",
    "Group changed.",
    "Configuration option changed. Run the RECONFIGURE command to install.",
    "New common key added.",
    "Run the CHECKPOINT command in the database that was changed.",
    "Default database changed.",
    "Alias user dropped.",
    "Device dropped.",
    "Group has been dropped.",
    "Common keys dropped.",
    "Foreign keys dropped.",
    "Dependent foreign keys were also dropped.",
    "Primary key for the table or view dropped.",
    "Language deleted.",
    "Login dropped.",
    "Remote login dropped.",
    "Segment dropped.",
    "Server dropped.",
    "Type has been dropped.",
    "User has been dropped for current database.",
    "User has been dropped from current database.",
    "Segment extended.",
    "Syslogs moved.",
    "Password changed.",
    "New primary key added.",
    "Object name has been changed.",
    "Language alias reset.",
    "Columns of the user datatype specified had their defaults unbound.",
    "Columns of the user datatype specified had their rules unbound.",
    "User datatype has been changed.",
    "Index name has been changed.",
    "Column name has been changed.",
    "New foreign key added.",
    "Foreign key dropped.",
    "There is no current remote procedure call.",
    "Password correctly set",
    "Account unlocked.",
    "Account locked.",
    "The message has been inserted.",
    "'Channel' device added.",
    "Dumping transaction log in nvxsecurity with no_log...",
    "Message bound to constraint.",
    "Message deleted.",
    "Column changed.",
    "Role updated.",
    "Message unbound from constraint.",
};

const char* const MSS_ERROR_PREFIXES[7] = {
    "Newname already exists in sysobjects.",
    "Object name cannot be changed because ",
    "User exists in current database.",
    "You do not own a table or column",
    "You cannot drop ",
    "Column or parameter #",
    "Database 'master' is ",
};

namespace {

// In the library's data: one table for every task.
MssProcessSlot slots[MSS_MAX_SLOTS];

// What DB-Library reports for a connection not yet opened goes to owner 0.
constexpr int16_t OWNER_ZERO_ERRORS[] = {10000, 10003, 10004, 10029, 10040};
constexpr DBINT OWNER_ZERO_MESSAGE = 4002;
constexpr DBINT SEVERITY_10_MESSAGE = 3606;

MssProcessSlot* slot_at(int16_t slot) { return slot >= 0 && slot < MSS_MAX_SLOTS ? &slots[slot] : nullptr; }

MssProcessSlot* used_slot(int16_t slot) {
    MssProcessSlot* s = slot_at(slot);
    return s && s->task != 0 ? s : nullptr;
}

template <std::size_t N>
bool starts_with_one_of(std::string_view text, const char* const (&prefixes)[N]) {
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [text](const char* prefix) { return text.starts_with(prefix); });
}

bool is_kept(int32_t severity, int32_t number, std::string_view text) {
    if (severity != 0 || starts_with_one_of(text, MSS_ERROR_PREFIXES)) return true;
    if (number != 0) return false;
    return !starts_with_one_of(text, MSS_SUCCESS_TEXTS);
}

MssProcessSlot* slot_of_owner(DBPROC owner) {
    const HTASK task = GetCurrentTask();
    for (MssProcessSlot& s : slots)
        if (s.task != 0 && s.task == task && s.dbproc == owner) return &s;
    return nullptr;
}

bool task_owns_a_slot(HTASK task) {
    return std::any_of(std::begin(slots), std::end(slots), [task](const MssProcessSlot& s) { return s.task == task; });
}

// A zero-filled record with its own copy of text, or NULL with nothing
// left allocated.  The local heap takes requests of up to 65535 bytes.
MssMessage* new_record(std::string_view text) {
    if (text.size() >= 0xFFFF) return nullptr;
    auto* record = static_cast<MssMessage*>(LocalAlloc(LPTR, sizeof(MssMessage)));
    if (!record) return nullptr;
    record->text = static_cast<char*>(LocalAlloc(LPTR, static_cast<UINT>(text.size() + 1)));
    if (!record->text) {
        LocalFree(record);
        return nullptr;
    }
    std::memcpy(record->text, text.data(), text.size());
    return record;
}

void append(MssProcessSlot& slot, MssMessage* record) {
    MssMessage** link = &slot.queue;
    while (*link) link = &(*link)->next;
    *link = record;
}

bool is_queued_on(const MssProcessSlot& slot, const MssMessage* record) {
    for (const MssMessage* m = slot.queue; m; m = m->next)
        if (m == record) return true;
    return false;
}

}  // namespace

void mss_slot_table_clear() {
    std::fill(std::begin(slots), std::end(slots), MssProcessSlot{});
}

int16_t mss_slot_claim() {
    const HTASK task = GetCurrentTask();
    MssProcessSlot* free_slot = std::find_if(std::begin(slots), std::end(slots),
                                             [](const MssProcessSlot& s) { return s.task == 0; });
    if (free_slot == std::end(slots)) return -1;
    const bool first_of_task = !task_owns_a_slot(task);
    free_slot->task = task;
    if (first_of_task) {
        dbinit();
        dbmsghandle(_DBWINMESSAGEHANDLER);
        dberrhandle(_DBWINERRORHANDLER);
    }
    return static_cast<int16_t>(free_slot - slots);
}

void mss_slot_bind(DBPROC dbproc, int16_t slot) {
    if (MssProcessSlot* s = used_slot(slot)) s->dbproc = dbproc;
}

void mss_slot_release(int16_t slot) {
    MssProcessSlot* s = used_slot(slot);
    if (!s) return;
    const HTASK task = s->task;
    s->task = 0;
    s->dbproc = 0;
    while (s->queue) mss_slot_remove_message(slot, s->queue);
    if (!task_owns_a_slot(task)) dbapi_task_exit();
}

MssMessage* mss_slot_next_message(int16_t slot, const MssMessage* previous) {
    const MssProcessSlot* s = slot_at(slot);
    if (!s) return nullptr;
    if (!previous) return s->queue;
    return is_queued_on(*s, previous) ? previous->next : nullptr;
}

void mss_slot_remove_message(int16_t slot, MssMessage* record) {
    MssProcessSlot* s = slot_at(slot);
    if (!s || !record) return;
    for (MssMessage** link = &s->queue; *link; link = &(*link)->next)
        if (*link == record) {
            *link = record->next;
            if (record->text) LocalFree(record->text);
            LocalFree(record);
            return;
        }
}

void mss_queue_message(DBPROC owner, int32_t severity, int32_t number, const char* text, uint16_t kind) {
    const std::string_view message = text ? text : "";
    if (!is_kept(severity, number, message)) return;
    MssProcessSlot* slot = slot_of_owner(owner);
    if (!slot) return;
    MssMessage* record = new_record(message);
    if (!record) return;
    record->kind = kind;
    record->number = number;
    record->severity = severity;
    append(*slot, record);
}

int16_t _DBWINERRORHANDLER(DBPROC dbproc, int16_t severity, int16_t number, int16_t, const char* text,
                           const char*) noexcept {
    const bool owner_zero = std::ranges::find(OWNER_ZERO_ERRORS, number) != std::end(OWNER_ZERO_ERRORS);
    mss_queue_message(owner_zero ? 0 : dbproc, severity, number, text, DBLIB_MESSAGE_KIND_ERROR);
    return number == DBERR_TIMEOUT ? DBHANDLER_CONTINUE : DBHANDLER_CANCEL;
}

int16_t _DBWINMESSAGEHANDLER(DBPROC dbproc, DBINT number, int16_t, int16_t severity, const char* text) noexcept {
    const DBPROC owner = number == OWNER_ZERO_MESSAGE ? 0 : dbproc;
    const int32_t queued_severity = number == SEVERITY_10_MESSAGE ? 10 : severity;
    mss_queue_message(owner, queued_severity, number, text, DBLIB_MESSAGE_KIND_SERVER);
    return 0;
}
