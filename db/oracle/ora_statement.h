// The life of a connection's statement: the host's statement-cache entry
// that holds its cursor, the array-fetch block, the argument records of a
// result set by cursor, and the bind values kept for its execution.  The
// prepare, the fetch paths and the result sets take and give these back
// here, so that none of them reaches into another.
#pragma once

#include "db/common/context.h"
#include "db/oracle/ora_connection.h"

struct OraExecuteCall;

// The connection of a command that runs, describes, binds or fetches the
// prepared statement; NULL, with the driver's message, when the context is
// not connected or holds no prepared statement: the client is never handed
// a cursor that nothing was parsed on.
OraConnection* ora_prepared_connection(DriverContext* ctx);

// The context whose statement cache serves this one: its parent, or itself.
DriverContext* ora_cache_context(DriverContext* ctx);

// The cursor of the statement: its cache entry's, or the default cursor.
void* ora_statement_cursor(const OraConnection* conn);
// The cursor the rows come from: the cursor variable of a result set, else
// the cache entry's, else plain.
void* ora_query_cursor(const OraConnection* conn, void* plain);
// Whether the context's statement cache keeps statements.
bool ora_cache_in_use(DriverContext* ctx);
// The entry of the cache that holds the text; it becomes the connection's.
bool ora_take_cache_entry(DriverContext* ctx, const char* text);
// Adds the parsed text with its cursor to the cache as the connection's entry.
void ora_add_cache_entry(DriverContext* ctx, const char* text, void* cursor);
// The column list the cache entry keeps from its first describe, or NULL.
HostList* ora_cached_columns(DriverContext* ctx);
void ora_cache_columns(DriverContext* ctx, HostList* columns);
// Hands the cache entry back to the host's cache, which keeps it for reuse.
void ora_give_back_cache_entry(DriverContext* ctx);
// Removes the cache entry from the host's cache: its cursor failed or was
// cancelled in the middle of a call, so it is not to be found again.
void ora_forget_cache_entry(DriverContext* ctx);
// ora_release_cache_entry (CMD_FREE_CURSOR, declared in ora_driver.h):
// the host drops the cache entry in first_arg; its cursor, its column cache
// and its bind slots (a cursor variable among them closed) are freed.

// Frees the array-fetch block with its pool; fetch_block cleared.
void ora_free_fetch_block(DriverContext* ctx);

// The argument records of a result set by cursor stay while its block may
// still be bound to them: kept until the next prepare, cancel or
// disconnect, which release them.
void ora_keep_result_set_call(DriverContext* ctx, OraExecuteCall* call);
void ora_release_result_set_call(DriverContext* ctx);
void ora_free_execute_call(DriverContext* ctx, OraExecuteCall* call);

// Gives the kept host value list back to the host.
void ora_release_bind_values(DriverContext* ctx);
