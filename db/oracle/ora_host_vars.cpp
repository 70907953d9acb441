// The host-variable path, commands 53 to 55: which cursor it reads, the
// stepping through a procedure's result sets and output values, the column
// count with its description cache, the description of each host variable,
// and the fetch buffers of the array form and of the direct form, with what
// the fetch does with each variable's values.
#include <algorithm>
#include <cstring>

#include "db/common/host_services.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "db/oracle/ora_host_vars.h"
#include "db/oracle/ora_procedures.h"
#include "db/oracle/ora_statement.h"
#include "platform/oci/oci.h"

namespace {

constexpr int32_t kNameSize = 49;
constexpr uint32_t kCacheEntrySize = 6;  // i32 size, i16 Oracle type
// A ROWID as text is 18 characters, and the define as a string adds the NUL.
constexpr int32_t kRowidSize = 19;

OciArea* area(void* p) { return static_cast<OciArea*>(p); }

// Reports the missing connection itself, so a caller that gets null just returns.
OraConnection* require_connection(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn) drv_fail_with(ctx, ORA_STR_NOT_CONNECTED, 254);
    return conn;
}

bool is_cursor_variable(const void* item) {
    return static_cast<const OraOutParam*>(item)->external_type == ORA_ARG_CURSOR;
}

// A FOR UPDATE select of a borrowed logon has the ROWID first; the host
// does not see it.
bool rowid_hidden(const OraConnection* conn, const OraPathCursor& path) {
    // path.statement is false for a cursor variable and for the dynamic cursor, so the columns of
    // those are not shifted even while the logon is shared.
    return path.statement && conn->shared_logon && conn->cursor_updatable;
}

// Leaves the pointer null, which lets count_columns grow a new array from nothing. After
// count_columns has handed the array to a statement cache entry the pointer here is already null,
// so the entry's copy is not freed.
void drop_column_cache(DriverContext* ctx, OraConnection* conn) {
    if (conn->column_cache_valid && conn->column_cache) host_mem_free(ctx->pool, conn->column_cache);
    conn->column_cache_valid = 0;
    conn->column_cache = nullptr;
    conn->column_cache_count = 0;
}

struct ColumnShape {
    int32_t size;
    int16_t type;
};

// Positions count from 1 and entries are packed at 6 bytes, so position 3 starts at byte 12.
// Position 2 starts at byte 6, where an i32 is not aligned, hence the memcpy. The bounds are the
// caller's to check against the cached count.
ColumnShape cache_at(const void* cache, int position) {
    const auto* at = static_cast<const char*>(cache) + static_cast<size_t>(position - 1) * kCacheEntrySize;
    ColumnShape shape;
    std::memcpy(&shape.size, at, 4);
    std::memcpy(&shape.type, at + 4, 2);
    return shape;
}

// Moves to the next cursor-variable record (the first when no position is
// saved) and saves its position; answers false when there is none.
bool step_to_next_result_set(DriverContext* ctx, OraConnection* conn) {
    HostList* list = conn->out_params;
    void* item;
    if (conn->out_params_position == 0) {
        item = host_list_first(list);
    } else {
        host_list_set_position(list, conn->out_params_position);
        // Cleared before the search: if no cursor variable follows, the position stays 0, which
        // the describe, the define and the fetch read as "the output values are current".
        conn->out_params_position = 0;
        item = host_list_next(list);
        // Without this ora_define_result_buffers would find the old block, take it as defined
        // already, and leave the new cursor without defines.
        ora_free_fetch_block(ctx);  // of the result set before
    }
    for (; item; item = host_list_next(list)) {
        if (is_cursor_variable(item)) {
            conn->out_params_position = host_list_get_position(list);
            return true;
        }
    }
    return false;
}

// Counts the records that ora_describe_result_columns and ora_copy_out_params also walk, skipping
// cursor variables in the same way, so that column i means the same record in all three.
uint16_t count_output_values(HostList* list) {
    uint16_t n = 0;
    for (HostListNode* node = list->head; node; node = node->next) n += !is_cursor_variable(node->item);
    return n;
}

// The number of result columns of the path's cursor, described into the
// column cache; 0 with the error reported when not even one is there.
void count_columns(DriverContext* ctx, OraConnection* conn, const OraPathCursor& path) {
    // The entry describes the statement's own cursor. Columns of a cursor variable or of the
    // dynamic cursor must not end up in it, so they stay in the connection's cache.
    StatementCacheEntry* entry = path.statement ? conn->cache_entry : nullptr;
    int32_t count = 0;
    // A count kept in the entry saves describing the cursor again; the describe step then reads
    // the shapes from the same entry.
    if (entry && entry->column_count) {
        count = entry->column_count;
    } else {
        drop_column_cache(ctx, conn);
        for (int position = 1;; ++position) {
            // odescr takes the buffer size in name_length and overwrites it with the name's
            // length, so it is set again for each column.
            int32_t size = 0, name_length = kNameSize;
            int16_t type = 0;
            char name[kNameSize];
            if (odescr(path.area, position, &size, &type, name, &name_length, nullptr, nullptr, nullptr, nullptr) != 0)
                break;
            void* grown = host_mem_realloc(ctx->pool, conn->column_cache, static_cast<uint32_t>(position) * kCacheEntrySize, 0);
            if (!grown) {
                drop_column_cache(ctx, conn);
                drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
                return;
            }
            char* at = static_cast<char*>(grown) + static_cast<size_t>(position - 1) * kCacheEntrySize;
            std::memcpy(at, &size, 4);
            std::memcpy(at + 4, &type, 2);
            // Stored after each growth because the array may have moved; pointer, flag and count
            // then agree whenever the loop ends.
            conn->column_cache = grown;
            conn->column_cache_valid = 1;
            conn->column_cache_count = static_cast<uint16_t>(position);
            count = position;
        }
        // The first odescr failed, so its error is still in the cursor area. ctx->result keeps the
        // 0 that ora_result_column_count put there.
        if (count == 0) {
            ora_set_error(ctx, path.area);
            return;
        }
        if (entry) {
            // The array changes owner here: the entry takes it and the connection's fields are
            // cleared, so that drop_column_cache cannot free it under the entry.
            if (entry->column_cache) host_mem_free(ctx->pool, entry->column_cache);
            entry->column_cache = conn->column_cache;
            entry->column_count = static_cast<uint16_t>(count);
            conn->column_cache = nullptr;
            conn->column_cache_valid = 0;
            conn->column_cache_count = 0;
        }
    }
    // The cache keeps the hidden ROWID as position 1: of 4 described columns the host is told 3,
    // and the describe step starts at position 2.
    ctx->result = static_cast<uint32_t>(rowid_hidden(conn, path) ? std::max(count - 1, 0) : count);
}

struct HostShape {
    uint16_t host_type;
    uint16_t kind;
    int32_t length;
};

// The lengths include what the host form adds to the data. A column of size 30 becomes 31 as type
// 1 (a NUL), 33 as type 9 (a u16 length in front and a NUL), and 34 as type 15 or 23 (a u32 length
// in front). The long types take a fixed 32760 whatever size was described.
HostShape host_shape(int16_t type, int32_t size) {
    switch (type) {
        case 1: return {1, ORA_KIND_VARCHAR2, size + 1};
        case 2: return {4, ORA_KIND_NUMBER, 44};
        case 8: return {14, ORA_KIND_LONG, 32760};
        case 9: return {1, ORA_KIND_VARCHAR, size + 3};
        case 11: return {1, ORA_KIND_ROWID, 19};
        case 12: return {9, ORA_KIND_DATE, 7};
        case 15: return {15, ORA_KIND_VARRAW, size + 4};
        case 23: return {15, ORA_KIND_RAW, size + 4};
        case 24: return {15, ORA_KIND_LONG_RAW, 32760};
        default: return {1, ORA_KIND_CHAR, size + 1};
    }
}

struct Define {
    int type;
    int32_t size;
};

// The external type and value size a host variable is fetched with.  cut:
// the row does not hold the long columns whole, so they get share bytes.
Define define_for(HostColumnEntry* e, bool cut, int32_t share) {
    const int32_t length = e->length;
    switch (e->host_type) {
        case 3: return {OCI_TYPE_FLOAT, 8};
        // Numbers travel as text and become decimals after the fetch, so the size is that of the
        // text and not the variable's length.
        case 4: return {OCI_TYPE_STRING, ORA_NUMBER_TEXT_SIZE};
        case 6: case 19: return {OCI_TYPE_INTEGER, 2};
        case 9: return {OCI_TYPE_DATE, length & 0xFF};
        case 14: return {OCI_TYPE_LONG, cut ? share : length};
        case 15: {
            const int type = e->kind == ORA_KIND_RAW ? OCI_TYPE_RAW
                             : e->kind == ORA_KIND_LONG_RAW ? OCI_TYPE_LONG_RAW : OCI_TYPE_VARRAW;
            return {type, cut && length > 255 ? share : length};
        }
        case 20: case 22: return {OCI_TYPE_INTEGER, 4};
        case 21: return {OCI_TYPE_FLOAT, 4};
        default: break;
    }
    Define d{OCI_TYPE_STRING, length};
    if (e->kind == ORA_KIND_LONG) {
        d.type = OCI_TYPE_LONG;
    } else if (e->kind == ORA_KIND_VARCHAR) {
        d.type = OCI_TYPE_VARCHAR;
    } else if (length > ORA_FETCH_LONG_AS_TEXT) {
        d.type = OCI_TYPE_LONG;
        // The entry itself changes: a LONG has no NUL to stop at, and with this kind host_step
        // chooses the step that goes by the return length. The plans must therefore be made after
        // the defines.
        e->kind = ORA_KIND_LONG;
    }
    if (cut && length > ORA_FETCH_SMALL_COLUMN)
        d.size = d.type == OCI_TYPE_STRING ? std::min(share, ORA_FETCH_LONG_AS_TEXT) : share;
    return d;
}

// The client writes 16-bit return lengths and codes: into the low halves of
// the host's 32-bit fields.
uint16_t* low_half(void* field) { return static_cast<uint16_t*>(field); }

// Defines the entries straight into their variables, entry i at position first + i.
void define_direct(DriverContext* ctx, OciArea* cursor, int first) {
    HostColumnEntry* entries = ctx->column_array;
    for (uint16_t i = 0; i < ctx->column_count; ++i) {
        HostColumnEntry* e = &entries[i];
        // defined_type remembers the host type of the last define, so a repeated call passes over
        // entries whose type has not changed.
        if (e->defined_type == e->host_type) continue;
        e->defined_type = e->host_type;
        // Each value lands in its own variable, so there is no common row to share out and nothing
        // is cut here.
        const Define d = define_for(e, false, 0);
        char* entry_bytes = reinterpret_cast<char*>(e);
        uint16_t* returned = low_half(entry_bytes + offsetof(HostColumnEntry, returned_length));
        // The host's indicator receives the column's return code, not an Oracle indicator.
        // ora_convert_host_row reads the code from it and then puts the final status in its place.
        uint16_t* code = e->indicator ? low_half(e->indicator) : nullptr;
        if (odefin(cursor, first + i, e->value, d.size, d.type, -1, nullptr, nullptr, -1, -1, returned, code) != 0) {
            ora_set_error(ctx, cursor);
            return;
        }
    }
}

// What the fetch does with a variable's values, from its host type and kind.
uint8_t host_step(const HostColumnEntry& e) {
    switch (e.host_type) {
        case 1:
            // Not even a NUL would fit, so the variable is left alone.
            if (e.length <= 0) return ORA_STEP_NONE;
            if (e.kind == ORA_KIND_VARCHAR) return ORA_STEP_PREFIXED_TEXT;
            // VARCHAR2 and LONG values are measured by the return length; the remaining kinds are
            // searched for their NUL within the buffer.
            return e.kind == ORA_KIND_VARCHAR2 || e.kind == ORA_KIND_LONG ? ORA_STEP_COUNTED_TEXT : ORA_STEP_TEXT;
        case 4: return ORA_STEP_DECIMAL;
        case 9: return ORA_STEP_DATE;
        case 14:
        case 15: return e.kind == ORA_KIND_VARRAW ? ORA_STEP_PREFIXED_LONG : ORA_STEP_LONG;
        case 19: return ORA_STEP_COPY2;
        case 20: return ORA_STEP_COPY4;
        // Copies as many bytes as the return length says, for values the define already fetched in
        // the host's form.
        default: return ORA_STEP_COPY;
    }
}

}  // namespace

// Picks the cursor in order of precedence: the cursor variable being read, the dynamic cursor of a
// result set fetch, the cached statement's cursor, then the handle in the context. The flag is
// true for the last two, the statement's own cursor; the deferred execute, the hidden ROWID and
// the statement's column cache depend on it. The area can be null, so callers test it.
OraPathCursor ora_host_path_cursor(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn) return {nullptr, false};
    if (conn->out_params_open && conn->out_params && conn->out_params_position) {
        // The list has a single current position that other walks move, so the saved one is
        // restored before the record is read.
        host_list_set_position(conn->out_params, conn->out_params_position);
        if (auto* record = static_cast<OraOutParam*>(host_list_current(conn->out_params)))
            return {area(record->value), false};
    }
    if (conn->result_set_fetch && conn->dynamic_cursor) return {area(conn->dynamic_cursor), false};
    if (conn->cache_entry) return {area(conn->cache_entry->cursor), true};
    return {ptr_from_u32<OciArea>(ctx->dbms_handle), true};
}

// For a procedure each call moves on to the next cursor variable, and to the output values after
// the last one. Call it once per result set, before the describe and the define, which work on
// whatever it made current.
void ora_result_column_count(DriverContext* ctx) {
    OraConnection* conn = ora_prepared_connection(ctx);
    if (!conn) return;
    // Set first, so that every early return below answers zero columns.
    ctx->result = 0;
    if (conn->out_params_open) {
        if (!conn->out_params) return;
        if (!step_to_next_result_set(ctx, conn)) {
            // The output values are the last result set.
            ctx->result = count_output_values(conn->out_params);
            // The cached shapes belong to the result set before; output values are described from
            // their records.
            drop_column_cache(ctx, conn);
            return;
        }
    }
    const OraPathCursor path = ora_host_path_cursor(ctx);
    if (!path.area) {
        drv_fail_with(ctx, ORA_STR_NOT_CONNECTED, 254);
        return;
    }
    count_columns(ctx, conn, path);
}

// Fills length, host type and kind of each entry, which the define step then reads. The shapes
// come from the output records, the statement's cache entry, the connection's cache, or odescr
// when neither cache holds them. If the array is longer than the columns, the entries left over
// stay untouched.
void ora_describe_result_columns(DriverContext* ctx) {
    OraConnection* conn = require_connection(ctx);
    if (!conn) return;
    if (!ctx->column_array) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    const bool values = conn->out_params_open && conn->out_params_position == 0;
    HostList* list = values ? conn->out_params : nullptr;
    if (values && !list) return;
    // With output values the empty path also makes first 1 and entry null below.
    const OraPathCursor path = values ? OraPathCursor{nullptr, false} : ora_host_path_cursor(ctx);
    if (!values && !path.area) {
        drv_fail_with(ctx, ORA_STR_NOT_CONNECTED, 254);
        return;
    }
    const StatementCacheEntry* entry = path.statement ? conn->cache_entry : nullptr;
    const int first = rowid_hidden(conn, path) ? 2 : 1;
    HostListNode* node = list ? list->head : nullptr;
    for (uint16_t i = 0; i < ctx->column_count; ++i) {
        const int position = first + i;
        ColumnShape shape{0, 0};
        if (values) {
            while (node && is_cursor_variable(node->item)) node = node->next;
            if (!node) return;
            const auto* record = static_cast<const OraOutParam*>(node->item);
            shape = {record->size, static_cast<int16_t>(record->external_type)};
            node = node->next;
        } else if (entry && entry->column_cache && entry->column_count) {
            // The cached count includes a hidden ROWID, as position does: with 4 cached columns
            // the host's entries 0 to 2 read positions 2 to 4, and position 5 ends the loop.
            if (position > entry->column_count) return;
            shape = cache_at(entry->column_cache, position);
        } else if (conn->column_cache_valid && conn->column_cache) {
            if (position > conn->column_cache_count) return;
            shape = cache_at(conn->column_cache, position);
        } else {
            int32_t name_length = kNameSize;
            char name[kNameSize];
            if (odescr(path.area, position, &shape.size, &shape.type, name, &name_length, nullptr, nullptr, nullptr,
                       nullptr) != 0) {
                const uint16_t code = path.area->return_code;
                // The array has more entries than the select has columns: that is the end, not an
                // error.
                if (code == ORA_ERR_NO_SUCH_ITEM) return;
                if (code != 0) {
                    ora_set_error(ctx, path.area);
                    return;
                }
            }
        }
        const HostShape h = host_shape(shape.type, shape.size);
        HostColumnEntry* e = &ctx->column_array[i];
        e->length = h.length;
        e->host_type = h.host_type;
        e->kind = h.kind;
    }
}

// Builds the fetch block of the array form: it sizes the rows, allocates one buffer per column,
// defines them, and plans the copy into the host variables. A shared logon takes the direct form
// instead. On a failure the partly built block stays attached to the connection with
// rows_per_block 0, and the next fetch releases it.
void ora_define_result_buffers(DriverContext* ctx) {
    OraConnection* conn = require_connection(ctx);
    if (!conn) return;
    if (conn->out_params_open && conn->out_params_position == 0) return;  // output values: nothing to fetch
    if (!ctx->column_array) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    if (conn->shared_logon) {
        ora_define_host_variables(ctx);
        return;
    }
    if (conn->fetch_block) return;  // defined already
    const OraPathCursor path = ora_host_path_cursor(ctx);
    if (!path.area) {
        drv_fail_with(ctx, ORA_STR_NOT_CONNECTED, 254);
        return;
    }
    const uint16_t columns = ctx->column_array ? ctx->column_count : 0;
    if (columns == 0) return;  // nothing to hold: the fetch answers that there are no rows

    auto* b = static_cast<OraFetchBlock*>(host_mem_alloc(ctx->pool, sizeof(OraFetchBlock), 0));
    if (!b) {
        drv_fail_with(ctx, ORA_STR_FETCH_MEMORY, 254);
        return;
    }
    // The zeros matter: rows_per_block 0 marks the block as not ready, and null pointers show what
    // was not allocated yet.
    std::memset(b, 0, sizeof *b);
    // Attached before the other allocations, so the error returns below need no cleanup of their
    // own.
    conn->fetch_block = b;
    b->column_count = columns;
    b->buffer_lengths = static_cast<uint16_t*>(host_mem_alloc(ctx->pool, 2u * columns, 0));
    if (b->buffer_lengths) std::memset(b->buffer_lengths, 0, 2u * columns);
    b->pool = host_pool_create(ORA_FETCH_POOL_HINT);
    if (!b->buffer_lengths || !b->pool) {
        drv_fail_with(ctx, ORA_STR_FETCH_MEMORY, 254);
        return;
    }

    // Every column buffer, the per-row arrays and a row stay within 32767
    // bytes; long columns share what the short ones leave.
    HostColumnEntry* entries = ctx->column_array;
    int32_t row_width = 0, row_limit = 1000, small_sum = 0, large_sum = 0, large_columns = 0;
    for (uint16_t i = 0; i < columns; ++i) {
        const int32_t length = entries[i].length;
        if (length > ORA_FETCH_SMALL_COLUMN) {
            ++large_columns;
            large_sum += length;
        } else {
            small_sum += length;
        }
        switch (entries[i].host_type) {
            // The caps in these cases are 32767 divided by the value's width, here 8 bytes. The
            // start of 1000 rows is already lower.
            case 3: row_width += 8; row_limit = std::min(row_limit, 4095); break;
            case 6: case 19: row_width += 2; row_limit = std::min(row_limit, 16383); break;
            case 20: case 21: case 22: row_width += 4; row_limit = std::min(row_limit, 8191); break;
            default:
                row_width += length;
                // A column of length 100 would need 100000 bytes for 1000 rows; with a limit of
                // 32767 it gets 327 rows. A length of 32760 leaves a single row.
                if (length > 0 && row_limit * length > ORA_FETCH_ROW_LIMIT) row_limit = ORA_FETCH_ROW_LIMIT / length;
                break;
        }
    }
    // Short columns are not cut, so they must fit by themselves; past this test the share below
    // cannot be negative.
    if (small_sum > ORA_FETCH_ROW_LIMIT) {
        drv_fail_with(ctx, ORA_STR_ROW_TOO_LONG, 254);
        return;
    }
    const int32_t share = large_columns ? (ORA_FETCH_ROW_LIMIT - small_sum) / large_columns : 0;
    row_width = std::min(row_width, ORA_FETCH_ROW_LIMIT);
    // With a limit of 32767, short columns of 2767 bytes and two long ones of 32760, the row is
    // capped at 32767. That leaves 30000 bytes for 65520, so the long columns are cut to a share
    // of 15000 each.
    const bool cut = large_columns > 0 && row_width - small_sum < large_sum;

    // A positive conn->block is the number of rows asked for; otherwise the row limit decides. The
    // cell limit and the row limit can still lower it, but not below one row.
    int32_t rows = conn->block > 0 ? conn->block : row_limit > 0 ? row_limit : 1;
    if (static_cast<int32_t>(columns) * rows > ORA_FETCH_BLOCK_CELLS) rows = ORA_FETCH_BLOCK_CELLS / columns;
    rows = std::max(std::min(rows, row_limit), 1);
    const int32_t buffer = rows * row_width;
    const int32_t rows_per_fetch = row_width > 0 ? buffer / row_width : rows;

    // In bytes: 2 for each value, so 10 columns of 100 rows take 2000 bytes in each array.
    const uint32_t cells = 2u * static_cast<uint32_t>(rows_per_fetch) * columns;
    b->buffers = static_cast<void**>(host_mem_alloc(b->pool, 4u * columns, 0));
    // Cleared at once: when a later block is missing, the release walks it.
    if (b->buffers) std::memset(b->buffers, 0, 4u * columns);
    b->return_lengths = static_cast<uint16_t*>(host_mem_alloc(ctx->pool, cells, 0));
    b->indicators = static_cast<int16_t*>(host_mem_alloc(ctx->pool, cells, 0));
    if (!b->buffers || !b->return_lengths || !b->indicators) {
        drv_fail_with(ctx, ORA_STR_FETCH_MEMORY, 254);
        return;
    }
    std::memset(b->return_lengths, 0, cells);
    std::memset(b->indicators, 0, cells);

    for (uint16_t i = 0; i < columns; ++i) {
        HostColumnEntry* e = &entries[i];
        e->defined_type = e->host_type;
        const Define d = define_for(e, cut, share);
        // A length of 0 would otherwise give an empty buffer and a define of size 0.
        const int32_t size = std::max(d.size, 1);
        b->buffers[i] = host_mem_alloc(b->pool, static_cast<uint32_t>(rows_per_fetch) * static_cast<uint32_t>(size), 0);
        if (!b->buffers[i]) {
            drv_fail_with(ctx, ORA_STR_FETCH_MEMORY, 254);
            return;
        }
        b->buffer_lengths[i] = static_cast<uint16_t>(size);
        // The arrays hold all rows of column 0, then all of column 1. With 100 rows, row 5 of
        // column 2 is cell 205; ora_copy_block_row_to_host steps by the same stride.
        const size_t part = static_cast<size_t>(i) * static_cast<size_t>(rows_per_fetch);
        // Positions start at 1 with no ROWID in front, since a shared logon has left for the
        // direct form above. No return codes are asked for: the copy recognizes NULLs and cut
        // values from the indicators and return lengths.
        if (odefin(path.area, i + 1, b->buffers[i], size, d.type, -1, b->indicators + part, nullptr, -1, -1,
                   b->return_lengths + part, nullptr) != 0) {
            ora_set_error(ctx, path.area);
            return;
        }
    }
    if (!ora_plan_host_columns(ctx, b)) return;
    b->rows_per_block = static_cast<uint16_t>(rows_per_fetch);  // only a block defined whole is fetched into
}

// The direct form: later fetches write into the host's own variables, so these must stay in place
// until the rows are read.
void ora_define_host_variables(DriverContext* ctx) {
    OraConnection* conn = require_connection(ctx);
    if (!conn || !ctx->column_array) return;
    const OraPathCursor path = ora_host_path_cursor(ctx);
    if (!path.area) {
        drv_fail_with(ctx, ORA_STR_NOT_CONNECTED, 254);
        return;
    }
    if (rowid_hidden(conn, path)) {
        ora_define_host_variables_rowid(ctx);
        return;
    }
    define_direct(ctx, path.area, 1);
}

void ora_define_host_variables_rowid(DriverContext* ctx) {
    OraConnection* conn = require_connection(ctx);
    if (!conn || !ctx->column_array) return;
    const OraPathCursor path = ora_host_path_cursor(ctx);
    if (!path.area) {
        drv_fail_with(ctx, ORA_STR_NOT_CONNECTED, 254);
        return;
    }
    // Each fetched row leaves its ROWID for the positioned-update rewrite.
    if (odefin(path.area, 1, conn->rowid, kRowidSize, OCI_TYPE_STRING, -1, nullptr, nullptr, -1, -1, nullptr, nullptr) != 0) {
        ora_set_error(ctx, path.area);
        return;
    }
    // The host's entry 0 is position 2, the same shift that the describe step applies.
    define_direct(ctx, path.area, 2);
}

// Turns the entries and the block's buffers into one plan per column, so the row copy need not
// work out types again. It reads kind, which define_for may change, and so runs after the defines.
bool ora_plan_host_columns(DriverContext* ctx, OraFetchBlock* b) {
    if (!ora_clear_plans(ctx, b)) return false;
    const uint16_t host_columns = ctx->column_count;  // packed: read by value
    // The host's column count may differ from the one the block was built with; buffers exist for
    // the block's count alone.
    const uint16_t columns = ctx->column_array ? std::min(host_columns, b->column_count) : 0;
    for (uint16_t i = 0; i < columns; ++i) {
        const HostColumnEntry& e = ctx->column_array[i];
        const uint8_t step = host_step(e);
        const bool text = step == ORA_STEP_TEXT || step == ORA_STEP_COUNTED_TEXT || step == ORA_STEP_PREFIXED_TEXT;
        // Text gives up one byte for the NUL that copy_host_text writes after the last character:
        // a length of 31 takes 30 characters. Long values keep the whole length, because
        // copy_host_long subtracts its 4-byte prefix itself.
        b->plans[i] = {static_cast<char*>(b->buffers[i]), text ? e.length - 1 : e.length, b->buffer_lengths[i], step};
    }
    // Tells ora_fetch_into_variables that the plans fit this path, so that it does not make them
    // again for each row.
    b->plans_path = ORA_PLANS_HOST_VARIABLES;
    return true;
}
