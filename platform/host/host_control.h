// Control API of the host stand-in: what a test or the command-line host
// uses to play the host's part around a driver.  Drivers never call it; they
// see only the services of db/common/host_services.h.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "db/common/host_services.h"
#include "platform/win16/win16_control.h"

#define QS_HOST_CONTROL __attribute__((visibility("default")))

// How the services of host_services.h behave in this stand-in, where the
// drivers leave it to the host:
//
// Memory.  New blocks are filled with 0xCD, never zeroed.  host_mem_realloc
// always moves the block (NULL block: a new one).  A free of a block twice,
// of a pointer that is not the pool's, or with a pool that is not live is
// refused (nothing is freed), counted and printed on stderr; freeing NULL is
// a no-op.  host_pool_destroy releases whatever is still in the pool.  The
// owner argument is not used.
//
// Lists.  Nodes and lists are blocks of the list's pool.  The cursor is the
// node of the item last returned; next() after the last item answers NULL
// and leaves no cursor.  remove_current puts the cursor on the predecessor,
// or, when the head went, on no node with next() answering the new head.
// insert puts the item before the cursor node and the cursor on it; without
// a cursor it appends.  Positions count from 1; 0 is "no cursor".
// host_list_destroy and host_list_destroy_2 are the same: nodes and list
// are freed, items never.
//
// Key tables.  Keys are compared with case; any number of items may share
// a key; find answers the first in insertion order, find_next the next one
// after the last found; rewind/next walk in insertion order.  A key
// function answering NULL files the item under the empty key.  Flags and
// the size hint are not used.
//
// DBParm text: items separated by commas, each "keyword" or
// "keyword=value", with blanks around keywords and values ignored and empty
// items skipped.  A value in apostrophes runs to the closing apostrophe
// (commas inside do not split; a doubled '' stays doubled in the value
// text; text after the closing apostrophe is ignored; without a closing one
// the value takes the rest of the text).  A value made only of an optional
// sign and digits has that number (wrapping as 32 bits); an unquoted one has
// no value text.  Other values: their text and number 0.  "keyword=" gives
// an empty text; a keyword alone gives NULL.  Keywords are matched ignoring
// ASCII case.  True values: a non-zero number, or the texts yes, true, y, 1
// (case ignored).  set_value replaces the whole first item of the keyword
// in place, or appends ",keyword=value".
//
// INI.  host_ini_get_string answers the length copied (at most size - 1),
// or 0 with the default copied when the key is not set.  A NULL value
// removes the key.
//
// Numbers.  host_str_to_int/long read blanks, a sign and digits up to the
// first other character; too many digits wrap as 16 or 32 bits.  Host
// decimals from text accept blanks, a sign, digits with at most one ".",
// and trailing blanks; anything else (or no digit) gives zero.  At most 28
// significant digits and a scale of 28 are kept: further fraction digits are
// cut off; more than 28 integer digits give 28 nines.  To text: a scale
// above 28 gives "0"; a zero is never written with a sign.
//
// host_quote_literal answers a buffer of the host, valid until the next call.
//
// Syntax stream.  host_syntax_begin keeps word_arg at +0x20 and the low word
// of fourth_arg at +0x1C.  Commit takes the text from the statement start to
// the write cursor and resets the stream.  End hands over one statement: the
// committed pieces joined with CR LF (text written after the last commit is
// not part of it), or without commits the text from the statement start to
// the cursor (the NUL-terminated text there when the cursor did not move);
// an empty statement is not handed over.  Each statement becomes an item of
// syntax_list: a pool block whose first field points to a pool copy of the
// text.  The host cannot see a write past SyntaxBuffer.end.
//
// Dialogs.  host_dialog_box(_param) runs the modal dialog of the driver's
// template through the Windows stand-in (DialogBoxParam: the user actions
// come from win16::queue_dialog, the records from win16::dialog_records);
// it answers the end value, -1 when the dialog cannot be made.
// host_dialog_init only records its window.  host_free_catalog_list frees
// every TableEntry of the list with its owner, comment and old name, the
// ColumnEntry list hung on it (each entry with its texts) and its IndexEntry
// list, then the lists; a text or record that is not a block of the pool is
// refused as misuse.
//
// Statement cache.  A full cache evicts the entry released longest ago that
// is not in use; when every entry is in use, the cache grows.  Texts match
// exactly.  The flag of host_stmtcache_remove is not used.  The host never
// frees an entry's column list.

namespace qshost {

// The dispatch entry of a driver (QS_ORACLE_ROUT and its sisters).
typedef int16_t (*DispatchEntry)(DriverContext* ctx);

// Contexts.  A new context is zeroed, has a pool of its own, alloc_owner 1,
// and remembers the dispatch entry of its driver (the host sends it commands
// of its own, such as the release of a statement-cache entry).
QS_HOST_CONTROL DriverContext* new_context(DispatchEntry entry);
QS_HOST_CONTROL void free_context(DriverContext* ctx);  // frees its pool too, not its stmt_cache
QS_HOST_CONTROL DispatchEntry context_entry(const DriverContext* ctx);
// Sets a host-written text field (log_id, text, dbparm, ...) to a pool copy
// of value (NULL clears it); the old copy is freed.
QS_HOST_CONTROL void set_text(DriverContext* ctx, char** field, const char* value);

// Pool accounting.
struct PoolStats {
    int live_blocks;     // blocks allocated and not freed
    uint32_t live_bytes;
    int allocations;     // since the pool was made
    int misuse;          // refused frees: a block freed twice, a pointer not of this pool
};
QS_HOST_CONTROL PoolStats pool_stats(HostPool* pool);
// Refused calls of every service, over all pools, since start (or the last reset).
QS_HOST_CONTROL int misuse_count();
// The n-th host_mem_alloc/realloc/strdup or text-buffer growth from now
// (1 = the next) answers NULL, once.  The blocks the host makes for itself
// (lists, nodes, DBParm entries, syntax streams) count too while a driver
// call runs, and fail as a host's would: host_list_create, host_syntax_begin
// and host_dbparm_parse answer NULL (nothing of theirs left), an append or
// insert leaves the list as it was (its count tells), and a statement that
// host_syntax_end cannot copy is lost.
QS_HOST_CONTROL void fail_allocation(int nth);

// Driver calls.  A block made while no driver call runs (by the host or a
// test between commands) is the host's own: the leak report leaves it out.
class QS_HOST_CONTROL DriverCall {
public:
    DriverCall();
    ~DriverCall();
    DriverCall(const DriverCall&) = delete;
    DriverCall& operator=(const DriverCall&) = delete;
};
// Sends a command through the context's dispatch entry, as one driver call.
QS_HOST_CONTROL void send(DriverContext* ctx, uint16_t command);

// Gives back what the host owns in a context: the texts it wrote (log_id
// to dbparm), the syntax list with its statements, the column list.
QS_HOST_CONTROL void release_host_objects(DriverContext* ctx);
// The end of a run as a host closing its application does it: every
// context still connected (connection set) is sent CMD_DISCONNECT, newest
// first; then the host objects of every context are given back.
QS_HOST_CONTROL void close_application();

// A block a driver made that is still allocated in a live pool.
struct LiveBlock {
    HostPool* pool;
    const DriverContext* ctx;  // whose pool it is; NULL for a pool the driver made
    const void* block;
    uint32_t size;
};
// Every such block, pools oldest first, except the blocks the host holds:
// those at the addresses in held (the results it was handed) and those
// that a held block or one of the host's own blocks reaches, through an
// address of a block written anywhere in it, and so on.
QS_HOST_CONTROL std::vector<LiveBlock> live_blocks(const std::vector<uint32_t>& held = {});
// Gives back the blocks a driver made that the held results reach (what a
// host frees of what it was handed), lists and key tables with them.
QS_HOST_CONTROL void release_reached(const std::vector<uint32_t>& held);
// One line naming the blocks left (context_name names a context, NULL for
// its address), empty when there are none.
QS_HOST_CONTROL std::string describe_leaks(const std::vector<LiveBlock>& blocks,
                                           const std::vector<win16::GlobalBlockInfo>& global_blocks,
                                           const std::function<std::string(const DriverContext*)>& context_name = {});

// The trace behind host_notify_sql.
struct TraceEntry {
    std::string text;
    uint16_t command;  // DriverContext.command during the call
};
QS_HOST_CONTROL const std::vector<TraceEntry>& trace();

// The windows that host_dialog_init was called with, in order.
QS_HOST_CONTROL const std::vector<uint16_t>& dialog_init_calls();

// The syntax stream: every piece committed and every statement handed over.
struct SyntaxPiece {
    std::string text;
    uint16_t complete;  // the commit flag: 0 more follows, 1 statement complete
};
struct SyntaxStatement {
    std::vector<SyntaxPiece> pieces;  // in order; empty when handed over by host_syntax_end alone
    std::string text;                 // the pieces joined with CR LF
    uint16_t lines = 0;               // the begin hint of its stream: lines of 120 characters
};
QS_HOST_CONTROL const std::vector<SyntaxStatement>& syntax_statements();

// The host's initialization file, section and key matched without regard to
// case.  Values set here are what host_ini_get_string reads.
QS_HOST_CONTROL void set_ini(const char* section, const char* key, const char* value);
QS_HOST_CONTROL void clear_ini();

// A statement cache for a transaction context.  Freeing it sends
// CMD_FREE_CURSOR for every entry through the context that last added or
// found it (none when that context was freed first).
QS_HOST_CONTROL StatementCache* new_statement_cache(uint32_t size);
QS_HOST_CONTROL void free_statement_cache(StatementCache* cache);

// Loading a driver: opens its shared library, starts the modules it needs
// (win16::ModuleResources::needs; each once, until its last user is
// unloaded), registers its resources with the Windows stand-in, runs its
// start-up routine and resolves its exports.
struct Driver {
    void* library;
    HINSTANCE instance;
    const win16::ModuleResources* resources;
    DispatchEntry entry;  // the export of ordinal 1
};
// On failure answers false with the reason in error.
QS_HOST_CONTROL bool load_driver(const char* path, Driver* driver, std::string* error);
QS_HOST_CONTROL void* driver_export(const Driver& driver, const char* name);  // NULL when absent
QS_HOST_CONTROL void* driver_export_by_ordinal(const Driver& driver, UINT ordinal);
QS_HOST_CONTROL void unload_driver(Driver* driver);  // calls WEP

// Forgets the trace, the dialog_init calls, the syntax statements, the INI
// values, fault injection and the misuse count.
QS_HOST_CONTROL void reset();

}  // namespace qshost
