// The column-list path: result description into column_list, the
// array-fetch block and its sizing, execute, fetch, and the copy of each
// row into the host's buffers.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/common/drv_lists.h"
#include "db/common/catalog_records.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_bind.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "db/oracle/ora_statement.h"
#include "db/oracle/ora_text.h"
#include "platform/oci/oci.h"

namespace {

// Takes a query from its description to rows in the host's buffers. Describing builds the column
// entries, defining sizes a block of rows and ties a buffer to every column, executing runs the
// statement or puts it off, and fetching fills the block and hands out one row per call. The steps
// must come in that order, because each works on what the one before left in the column list, in
// the connection's fetch block or in its execute_deferred and non_blocking flags. The cursor's
// return_code and rows_processed are shared state too: the fetch reads them to tell whether the
// data has ended and how many rows arrived.
OciArea* area(void* p) { return static_cast<OciArea*>(p); }

// The vector borrows the entries, which stay with the list. A null list gives an empty vector.
std::vector<ColumnEntry*> entries_of(HostList* list) {
    std::vector<ColumnEntry*> entries;
    for (HostListNode* node = list ? list->head : nullptr; node; node = node->next)
        entries.push_back(static_cast<ColumnEntry*>(node->item));
    return entries;
}

// Marks the entry as an expression when a part of its name is no plain identifier.
bool split_part_fails(DriverContext* ctx, ColumnEntry* entry, const char* part, size_t length) {
    // Holds 129 characters and the terminator; a longer part is checked by its first 129
    // characters.
    char text[130];
    length = std::min(length, sizeof text - 1);
    std::memcpy(text, part, length);
    text[length] = '\0';
    // ora_check_identifier takes its text from first_arg and answers in return_code, so both are
    // saved and put back. Otherwise the context would keep a pointer to this local array, and a
    // column such as sum(sal) would make the whole describe look failed.
    const uint32_t first_arg = ctx->first_arg;
    const int32_t return_code = ctx->return_code;
    ctx->first_arg = u32_from_ptr(text);
    ora_check_identifier(ctx);
    const bool failed = ctx->return_code != 0;
    ctx->first_arg = first_arg;
    ctx->return_code = return_code;
    // The flag is set and not cleared here, so one bad part is enough to mark the column.
    if (failed) entry->is_expression = 1;
    return failed;
}

// What the host is told about a column: its host type, the driver's type id (the OraString number
// of the type name) and the buffer length in bytes.
struct Described {
    uint16_t host_type;
    uint16_t type_id;
    int32_t length;
};

// Maps Oracle's internal type code to the host's view. The length includes what the copy step
// adds, so a VARCHAR2 of 20 (code 1) becomes host type 1, type id 7 and length 21, one byte being
// for the terminator.
Described describe_mapping(int16_t type, int16_t scale, int32_t size) {
    switch (type) {
        case 1: return {1, 7, size + 1};
        // Oracle describes a FLOAT as a NUMBER with scale -127. Those go to the host as doubles,
        // other numbers as decimals.
        case 2: return scale == -127 ? Described{3, 8, 44} : Described{4, 2, 44};
        case 8: return {14, 3, 32760};
        // Three extra bytes: two for the count in front of the value and one for the terminator.
        case 9: return {1, 9, size + 3};
        case 11: return {1, 10, 19};
        case 12: return {9, 6, 7};
        // Four extra bytes, because copy_long_value writes a 32-bit length ahead of the data.
        case 15: return {15, 11, size + 4};
        case 23: return {15, 4, size + 4};
        case 24: return {15, 5, 32760};
        default: return {1, 1, size + 1};
    }
}

// The external type and the bytes per row that odefin is given for a column.
struct Define {
    int type;
    int32_t length;
};

// Chooses how the client delivers a column. It can change the entry's type_id, so it has to run
// before plan_column, which picks the copy step from that id.
Define define_mapping(ColumnEntry* e, int32_t long_size) {
    Define d{OCI_TYPE_STRING, e->length};
    switch (e->host_type) {
        case 3: return {OCI_TYPE_FLOAT, 8};
        // Decimals arrive as text and are converted when the row is copied, so their digits do not
        // pass through a binary double.
        case 4: return {OCI_TYPE_STRING, 40};
        case 6: case 19: return {OCI_TYPE_INTEGER, 2};
        case 9: return {OCI_TYPE_DATE, e->length};
        case 14: return {OCI_TYPE_LONG, long_size};
        case 15:
            return {e->type_id == 4 ? OCI_TYPE_RAW : e->type_id == 5 ? OCI_TYPE_LONG_RAW : OCI_TYPE_VARRAW, e->length};
        case 20: case 22: return {OCI_TYPE_INTEGER, 4};
        case 21: return {OCI_TYPE_FLOAT, 4};
        default: break;
    }
    // The type id is tried before the length, so a VARCHAR or VARCHAR2 keeps its own external type
    // however long it is.
    if (e->type_id == 9) d.type = OCI_TYPE_VARCHAR;
    else if (e->type_id == 3) d.type = OCI_TYPE_LONG;
    else if (e->type_id == 7) d.type = OCI_TYPE_VARCHAR2;
    else if (e->length > ORA_FETCH_LONG_AS_TEXT) {
        // Data fetched as LONG has no terminator. Setting the type id to LONG as well makes
        // plan_column take the length from the return-length array instead of searching for a zero
        // byte.
        d.type = OCI_TYPE_LONG;
        e->type_id = 3;
    }
    // Columns above the small limit were counted as long ones by the sizing, so they get the
    // computed share of the row and not their full declared length.
    if ((d.type == OCI_TYPE_STRING || d.type == OCI_TYPE_LONG || d.type == OCI_TYPE_VARCHAR) && d.length > ORA_FETCH_SMALL_COLUMN)
        d.length = d.type == OCI_TYPE_STRING ? std::min(long_size, ORA_FETCH_LONG_AS_TEXT) : long_size;
    return d;
}

// What the fetch does with a column, from its host type and the define chosen for it
// (which may have turned a long text's type_id into LONG).
OraColumnPlan plan_column(const ColumnEntry* e, void* values, uint16_t value_size) {
    // Starts as a plain copy of the returned bytes, which is what stays for host types without a
    // case below.
    OraColumnPlan p{static_cast<char*>(values), e->length, value_size, ORA_STEP_COPY};
    switch (e->host_type) {
        case 1:
            // The three text steps differ in where the length comes from: a two-byte prefix, the
            // return-length array, or the terminating zero.
            p.step = e->type_id == 9                       ? ORA_STEP_PREFIXED_TEXT
                     : e->type_id == 3 || e->type_id == 7 ? ORA_STEP_COUNTED_TEXT
                                                          : ORA_STEP_TEXT;
            // One byte is held back for the terminator that copy_text writes: a length of 21
            // leaves room for 20 characters.
            p.room = std::max(p.room - 1, 0);
            break;
        case 3: p.step = ORA_STEP_DOUBLE; break;
        case 4: p.step = ORA_STEP_DECIMAL; break;
        case 9: p.step = ORA_STEP_DATE; break;
        case 14:
        case 15: p.step = e->type_id == 11 ? ORA_STEP_PREFIXED_LONG : ORA_STEP_LONG; break;
        case 19: p.step = ORA_STEP_COPY2; break;
        case 20: p.step = ORA_STEP_COPY4; break;
        default: break;
    }
    return p;
}

// The plans of the column list; false (and the message) when memory ran out.
bool plan_column_list(DriverContext* ctx, OraFetchBlock* b) {
    // Clearing also sets plans_path to none, and the column-list mark is set after the last plan.
    // A fetch that finds another mark builds the plans anew.
    if (!ora_clear_plans(ctx, b)) return false;
    size_t j = 0;
    for (HostListNode* node = ctx->column_list ? ctx->column_list->head : nullptr; node && j < b->column_count;
         node = node->next, ++j)
        b->plans[j] = plan_column(static_cast<ColumnEntry*>(node->item), b->buffers[j], b->buffer_lengths[j]);
    b->plans_path = ORA_PLANS_COLUMN_LIST;
    return true;
}

// The target needs n + 1 bytes; callers keep to that by limiting n to the plan's room.
void copy_text(char* out, const char* value, size_t n) {
    std::memcpy(out, value, n);
    out[n] = '\0';
}

// A long value into the host's u32 length and bytes.  Answers whether it was cut.
bool copy_long_value(char* out, const char* bytes, uint32_t n, int32_t room, int32_t* status) {
    bool cut = false;
    // The four bytes of the length word count against the room. With room 104 and a value of 200
    // bytes, 204 exceeds 104, so status becomes 200, n becomes 100 and the value is reported as
    // cut.
    if (n + 4 > static_cast<uint32_t>(std::max<int32_t>(room, 4))) {
        *status = static_cast<int32_t>(n);  // the full length of the cut value
        n = static_cast<uint32_t>(std::max<int32_t>(room - 4, 0));
        cut = true;
    }
    // Outside this range nothing is written, not even the length word, so the host's buffer keeps
    // its former content.
    if (n > 0 && n < 65531) {
        std::memcpy(out, &n, 4);
        std::memcpy(out + 4, bytes, n);
    }
    return cut;
}

// A value of the block into the host buffer of its column.  Answers whether it was cut.
bool copy_value(DriverContext* ctx, const OraColumnPlan& p, char* out, char* value, uint16_t r, int32_t* status) {
    // Values are read with memcpy because a row's position in the block need not be aligned for
    // its type. Of these steps the two long ones can answer true; the text steps limit the copy to
    // the room and answer false.
    switch (p.step) {
        case ORA_STEP_NONE: return false;
        case ORA_STEP_TEXT: copy_text(out, value, strnlen(value, static_cast<size_t>(p.room))); return false;
        case ORA_STEP_COUNTED_TEXT: copy_text(out, value, std::min<size_t>(r, static_cast<size_t>(p.room))); return false;
        case ORA_STEP_PREFIXED_TEXT: {
            uint16_t n;
            std::memcpy(&n, value, 2);
            copy_text(out, value + 2, std::min<size_t>(n, static_cast<size_t>(p.room)));
            return false;
        }
        case ORA_STEP_DOUBLE: {
            double d;
            std::memcpy(&d, value, 8);
            // Removes the binary tail of a computed number: 0.30000000000000004 reaches the host
            // as 0.3.
            d = ora_cut_to_15_digits(d);
            if (r >= 8) std::memcpy(out, &d, 8);
            else std::memcpy(out, &d, r);
            return false;
        }
        case ORA_STEP_DECIMAL:
            ora_decimal_from_text(ctx, value, r, p.value_size, out);
            return false;
        case ORA_STEP_DATE: {
            HostDateTime date;
            ora_date_from_oracle(&date, reinterpret_cast<const unsigned char*>(value));
            std::memcpy(out, &date, sizeof date);
            return false;
        }
        case ORA_STEP_LONG: return copy_long_value(out, value, r, p.room, status);
        case ORA_STEP_PREFIXED_LONG: {
            uint16_t prefix;
            std::memcpy(&prefix, value, 2);
            return copy_long_value(out, value + 2, prefix, p.room, status);
        }
        // The width is fixed by the host type here, so the returned length is not consulted.
        case ORA_STEP_COPY2: std::memcpy(out, value, 2); return false;
        case ORA_STEP_COPY4: std::memcpy(out, value, 4); return false;
        default: std::memcpy(out, value, r); return false;
    }
}

}  // namespace

// A double cut to 15 significant digits: printed as "%.15g" prints it and
// read back (to_chars and from_chars round exactly as those do).  A value
// that already has at most 15 digits is its own answer; d = m / 2^k has the
// digits of m * 5^k, which exact double arithmetic finds quickly.
double ora_cut_to_15_digits(double d) {
    constexpr double kLimit = 1e15;  // below 2^53: every step below is exact
    if (std::fabs(d) < kLimit) {
        double m = d;
        int k = 0;
        // Doubling is exact and moves the binary fraction into the whole part: 0.375 becomes 0.75,
        // 1.5 and then 3 with k = 3. A value such as 0.1 is still not whole after 24 steps and
        // goes on to the printing below.
        while (m != std::floor(m) && k < 24) {
            m *= 2;
            ++k;
        }
        if (m == std::floor(m)) {
            m = std::fabs(m);
            while (k-- > 0 && m < kLimit) m *= 5;
            // For 0.375 the loop gives 3 * 125 = 375, the value's own digits, so d is returned
            // unchanged. At 1e15 or more there are over 15 digits and the value has to be rounded.
            // The product stays exact because m is below 1e15 before a step and so below 5e15
            // after it.
            if (m < kLimit) return d;
        }
    }
    // Also reached by values of 1e15 and more, by infinities and by NaN, for which the first
    // comparison is false. Fifteen digits with sign, point and exponent fit well within 40
    // characters.
    char text[40];
    const auto printed = std::to_chars(text, text + sizeof text, d, std::chars_format::general, 15);
    std::from_chars(text, printed.ptr, d);
    return d;
}

// Allocates the plans once per block, from the block's own pool, and reuses them on later calls.
// Null means that memory ran out and the message is already in the context.
OraColumnPlan* ora_clear_plans(DriverContext* ctx, OraFetchBlock* b) {
    const size_t size = sizeof(OraColumnPlan) * b->column_count;
    if (!b->plans) b->plans = static_cast<OraColumnPlan*>(host_mem_alloc(b->pool, static_cast<uint32_t>(size), 0));
    if (!b->plans) {
        drv_fail_with(ctx, ORA_STR_FETCH_MEMORY, 254);
        return nullptr;
    }
    std::memset(b->plans, 0, size);
    b->plans_path = ORA_PLANS_NONE;
    return b->plans;
}

// Table mode describes the cursor in dbms_handle and reports sizes as the dictionary has them.
// Otherwise the statement's query cursor is described, lengths are buffer sizes, and the list is
// cached for the next run.
void ora_describe_columns(DriverContext* ctx, bool table_mode) {
    OraConnection* conn = ora_connection(ctx);
    if (!table_mode) {
        // A list kept from an earlier run of the statement replaces the whole describe loop.
        if (HostList* kept = ora_cached_columns(ctx)) {
            ctx->column_list = kept;
            if (conn->result_set_fetch && conn->dynamic_cursor) area(conn->dynamic_cursor)->rows_processed = 0;
            return;
        }
    }
    void* cursor = table_mode ? ptr_from_u32<void>(ctx->dbms_handle)
                              : ora_query_cursor(conn, ptr_from_u32<void>(ctx->dbms_handle));
    if (!cursor) {
        drv_fail_with(ctx, ORA_STR_NOT_CONNECTED, 254);
        return;
    }
    // The number of columns is not known beforehand: positions count up from 1 until odescr fails,
    // and the code it leaves tells a normal end from an error.
    for (int position = 1;; ++position) {
        // name_length goes in as the buffer size and comes back as the name's length, so it must
        // be set anew for every column.
        int32_t size = 0, name_length = 128;
        int16_t type = 0, precision = 0, scale = 0, nullable = 0;
        char described[128];
        if (odescr(area(cursor), position, &size, &type, described, &name_length, nullptr, &precision, &scale,
                   &nullable) != 0 || area(cursor)->return_code != 0)
            break;
        auto* e = static_cast<ColumnEntry*>(host_mem_alloc(ctx->pool, sizeof(ColumnEntry), 0));
        auto* name = static_cast<char*>(host_mem_alloc(ctx->pool, CATALOG_NAME_SIZE, 0));
        if (!e || !name) {
            if (e) host_mem_free(ctx->pool, e);
            if (name) host_mem_free(ctx->pool, name);
            drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
            return;
        }
        std::memset(e, 0, sizeof *e);
        // The name is not terminated and may be padded with blanks. Up to 128 bytes and a zero are
        // written to it, so CATALOG_NAME_SIZE has to be at least 129.
        size_t n = static_cast<size_t>(std::clamp(name_length, 0, 128));
        while (n > 0 && described[n - 1] == ' ') --n;
        std::memcpy(name, described, n);
        name[n] = '\0';
        ora_fold_case(ctx, name, false);
        e->name = name;
        const char* dot = std::strchr(name, '.');
        // Checks a dotted name part by part and stops at the first failure. For emp.sal both emp
        // and sal are tested; sum(sal) has no dot and is tested whole. With two dots, everything
        // after the second is the last part.
        if (!split_part_fails(ctx, e, name, dot ? static_cast<size_t>(dot - name) : n) && dot) {
            const char* second = std::strchr(dot + 1, '.');
            if (!split_part_fails(ctx, e, dot + 1, second ? static_cast<size_t>(second - dot - 1) : std::strlen(dot + 1)) &&
                second)
                split_part_fails(ctx, e, second + 1, std::strlen(second + 1));
        }
        e->display_words[0] = 4;
        e->display_words[1] = 6;
        e->nullable = nullable ? 20 : 21;
        const Described d = describe_mapping(type, scale, size);
        e->host_type = d.host_type;
        e->type_id = d.type_id;
        // A VARCHAR2(20) has length 20 in table mode and 21 for a query, where the terminator
        // needs its byte.
        e->length = table_mode ? size : d.length;
        if (e->type_id == 2) {
            // This test comes first because an expression can also be described with precision 0
            // and scale 0. The scale of 5 leaves it decimal places that the description does not
            // promise.
            if (e->is_expression && scale == 0) {
                e->scale = 5;
            } else if (precision == 0 && scale == 0) {
                // A NUMBER declared without precision and scale can hold any fraction, so it is
                // treated as a double.
                e->host_type = 3;
                e->type_id = 8;
            } else {
                e->scale = static_cast<uint16_t>(scale);
                // In table mode a NUMBER(7,2) shows length 7 and scale 2; for a query the length
                // stays the 44 of the mapping.
                if (table_mode) e->length = precision;
            }
            e->precision = static_cast<uint16_t>(precision);
        }
        e->column_number = static_cast<uint16_t>(position);
        if (!ctx->column_list) ctx->column_list = host_list_create(ctx->pool, 0);
        // An entry that did not get into the list has no other owner and is freed here; those
        // appended before it stay in the list.
        if (!ctx->column_list || !drv_list_append(ctx->column_list, e)) {
            host_mem_free(ctx->pool, name);
            host_mem_free(ctx->pool, e);
            drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
            return;
        }
    }
    const uint16_t code = area(cursor)->return_code;
    // Running past the last column is the normal end. A list is cached only then and only when it
    // has columns; after any other code it may be incomplete, so the error is reported and the
    // statement's cache entry is dropped.
    if (code == ORA_ERR_NO_SUCH_ITEM) {
        if (!table_mode && ctx->column_list && ctx->column_list->count) ora_cache_columns(ctx, ctx->column_list);
    } else {
        ora_set_error(ctx, cursor);
        if (!table_mode) ora_forget_cache_entry(ctx);
    }
    if (conn->result_set_fetch && conn->dynamic_cursor) area(conn->dynamic_cursor)->rows_processed = 0;
}

void ora_describe(DriverContext* ctx) {
    if (!ora_connection(ctx) || !ctx->dbms_handle) {
        drv_fail_with(ctx, ORA_STR_NOT_CONNECTED, 254);
        return;
    }
    if (!ora_prepared_connection(ctx)) return;
    host_reset_statement(ctx);
    ora_describe_columns(ctx, false);
}

// Needs the described column list. Builds a new fetch block for the connection: it works out how
// many rows fit, allocates the buffers and gives their addresses to the client.
void ora_define_fetch_buffers(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn) {
        drv_fail_with(ctx, ORA_STR_NOT_CONNECTED, 254);
        return;
    }
    ora_free_fetch_block(ctx);
    auto* b = static_cast<OraFetchBlock*>(host_mem_alloc(ctx->pool, sizeof(OraFetchBlock), 0));
    if (!b) {
        drv_fail_with(ctx, ORA_STR_FETCH_MEMORY, 254);
        return;
    }
    std::memset(b, 0, sizeof *b);
    // The block is attached while still all zero, so a failure further on leaves it where
    // ora_free_fetch_block can find and release what was allocated.
    conn->fetch_block = b;
    const std::vector<ColumnEntry*> columns = entries_of(ctx->column_list);
    b->column_count = static_cast<uint16_t>(columns.size());
    if (columns.empty()) {
        drv_fail_with(ctx, ORA_STR_NO_COLUMNS, 254);
        return;
    }
    b->buffer_lengths = static_cast<uint16_t*>(host_mem_alloc(ctx->pool, 2u * b->column_count, 0));
    b->pool = host_pool_create(ORA_FETCH_POOL_HINT);
    if (!b->buffer_lengths || !b->pool) {
        drv_fail_with(ctx, ORA_STR_FETCH_MEMORY, 254);
        return;
    }
    std::memset(b->buffer_lengths, 0, 2u * b->column_count);

    // Sizing: every column buffer, the per-row arrays and a row stay within 32767 bytes.
    int32_t row_limit = 1000, small_total = 0, long_columns = 0, row_size = 0;
    // Lowers the row limit when a column of this width would outgrow its buffer. With a limit of
    // 32767 and a length of 44, 1000 rows would need 44000 bytes, so the rows fall to 744.
    auto limit = [&row_limit](int32_t element, int32_t cap) {
        if (element > 0 && row_limit * element > ORA_FETCH_ROW_LIMIT) row_limit = std::min(row_limit, cap);
    };
    for (const ColumnEntry* e : columns) {
        if (e->length <= ORA_FETCH_SMALL_COLUMN) small_total += e->length;
        else ++long_columns;
        switch (e->host_type) {
            case 3: row_size += 8; limit(8, 4095); break;
            case 6: case 19: row_size += 2; limit(2, 16383); break;
            case 20: case 21: case 22: row_size += 4; limit(4, 8191); break;
            default: row_size += e->length; limit(e->length, e->length > 0 ? ORA_FETCH_ROW_LIMIT / e->length : row_limit); break;
        }
    }
    // Small columns are not cut to fit, so when they alone exceed the limit the query is refused.
    if (small_total > ORA_FETCH_ROW_LIMIT) {
        drv_fail_with(ctx, ORA_STR_ROW_TOO_LONG, 254);
        return;
    }
    // The long columns share evenly what the small ones leave: with 767 bytes used of 32767, two
    // long columns get 16000 each. The test for zero avoids the division when there are none.
    const int32_t long_size = long_columns ? (ORA_FETCH_ROW_LIMIT - small_total) / long_columns : 0;
    // A block size set on the connection wins, then a shared logon is held to 100 rows, then the
    // computed limit applies. The lines below still cap all three.
    int32_t rows = conn->block ? conn->block : (conn->shared_logon ? std::min(row_limit, 100) : row_limit);
    if (static_cast<int32_t>(columns.size()) * rows > ORA_FETCH_BLOCK_CELLS) rows = ORA_FETCH_BLOCK_CELLS / static_cast<int32_t>(columns.size());
    // One row is the least a fetch can ask for, even when a very wide column or a great many
    // columns bring the quotient to 0.
    rows = std::max(1, std::min(rows, row_limit));
    b->rows_per_block = static_cast<uint16_t>(rows);

    const uint32_t cells = 2u * static_cast<uint32_t>(rows) * b->column_count;
    b->buffers = static_cast<void**>(host_mem_alloc(b->pool, 4u * b->column_count, 0));
    // Cleared at once: when a later block is missing, the release walks it.
    if (b->buffers) std::memset(b->buffers, 0, 4u * b->column_count);
    b->return_lengths = static_cast<uint16_t*>(host_mem_alloc(ctx->pool, cells, 0));
    b->indicators = static_cast<int16_t*>(host_mem_alloc(ctx->pool, cells, 0));
    if (!b->buffers || !b->return_lengths || !b->indicators) {
        drv_fail_with(ctx, ORA_STR_FETCH_MEMORY, 254);
        return;
    }
    std::memset(b->return_lengths, 0, cells);
    std::memset(b->indicators, 0, cells);

    // The same choice of cursor as in ora_fetch_next: the buffers must be defined on the cursor
    // that is later fetched from.
    void* cursor = ora_query_cursor(conn, conn->default_cursor);
    for (uint16_t j = 0; j < b->column_count; ++j) {
        const Define d = define_mapping(columns[j], long_size);
        // Even a column of length 0 gets a buffer, so a null pointer here can only mean that
        // memory ran out.
        b->buffers[j] = host_mem_alloc(b->pool, static_cast<uint32_t>(rows) * static_cast<uint32_t>(std::max(d.length, 1)), 0);
        if (!b->buffers[j]) {
            drv_fail_with(ctx, ORA_STR_FETCH_MEMORY, 254);
            return;
        }
        b->buffer_lengths[j] = static_cast<uint16_t>(d.length);
        // Lengths and indicators are stored column after column: with 100 rows per block, row 5 of
        // column 2 is at index 205. copy_row_to_host steps through them the same way.
        const size_t part = static_cast<size_t>(j) * static_cast<size_t>(rows);
        if (odefin(area(cursor), j + 1, b->buffers[j], d.length, d.type, -1, b->indicators + part, nullptr, -1, -1,
                   b->return_lengths + part, nullptr) != 0) {
            ora_set_error(ctx, cursor);
            ora_forget_cache_entry(ctx);
            return;
        }
    }
    // Comes last because the plans take the buffer addresses, the lengths and the type ids that
    // define_mapping may have changed.
    plan_column_list(ctx, b);
}

// Runs the statement, leaves it to the first fetch, or skips it because a procedure call has
// already run it. A pending rowid update takes its own path with its own cursor.
void ora_execute(DriverContext* ctx, bool asynchronous) {
    OraConnection* conn = ora_prepared_connection(ctx);
    if (!conn) return;
    if (conn->rowid_update) {
        // Through the wait loop too: the logon may be in non-blocking mode.
        void* update = conn->update_cursor;
        if (ora_call(ctx, [update] { return oexec(area(update)); }) != 0) ora_set_error(ctx, conn->update_cursor);
        // Tested after the call's error, so a cancelled update reports the cancel and not the
        // error of the interrupted call.
        if (ctx->async_state == ASYNC_CANCELLING) {
            drv_fail_with(ctx, ORA_STR_CANCELLED, 254);
            ctx->async_state = ASYNC_IDLE;
        }
        // The update cursor serves one execution and is closed whether or not that succeeded; the
        // flag is then cleared so that the next execute takes the normal path.
        if (oclose(area(conn->update_cursor)) != 0) ora_set_error(ctx, conn->update_cursor);
        conn->rowid_update = 0;
    } else {
        void* cursor = ora_statement_cursor(conn);
        // A statement a procedure call already ran has no execution to defer:
        // a deferral flag left set would skip the executes that follow.  Nor
        // has the block of an "execute" statement: its output values are
        // delivered without a fetch that could run it.
        if (asynchronous && !conn->procedure_executed && !conn->out_params_open) {
            HostList* kept = ora_cached_columns(ctx);
            // Deferring saves a call to the server: ora_fetch_next executes and fetches the first
            // block together with oexfet.
            if ((kept && kept->count) || conn->static_bind) {
                conn->execute_deferred = 1;
                // The fetch looks at these fields before it calls the client. A "no data" code
                // left from an earlier run would end the new query before it had been executed.
                area(cursor)->return_code = 0;
                area(cursor)->rows_processed = 0;
            }
        }
        const bool skip = conn->procedure_executed || conn->execute_deferred ||
                          (asynchronous && conn->result_set_fetch && conn->out_params_open);
        if (!skip) {
            const int16_t answer = ora_call(ctx, [cursor] { return oexec(area(cursor)); });
            // The cancel is tested before the answer because an interrupted oexec also fails; its
            // error is not reported and the cache entry is not dropped for it.
            if (ctx->async_state == ASYNC_CANCELLING) {
                drv_fail_with(ctx, ORA_STR_CANCELLED, 254);
                ctx->async_state = ASYNC_IDLE;
            } else if (answer != 0) {
                ora_set_error(ctx, cursor);
                ora_forget_cache_entry(ctx);
            }
        }
    }
    if (conn->bind_values_kept) ora_release_bind_values(ctx);
}

namespace {

// Hands the current row of the block to the host.  Each column is judged
// on its own: a NULL gets status -1, a cut value status = its full length
// and return code 2 for the row; the others are converted as they are.
void copy_row_to_host(DriverContext* ctx, const OraFetchBlock* b) {
    // The block's arrays in locals: the stores into the host's buffers could alias them.
    const size_t row = b->current_row, stride = b->rows_per_block;
    // Both pointers start at the current row of the first column and advance by a whole block of
    // rows to reach the next column.
    const uint16_t* return_lengths = b->return_lengths + row;
    const int16_t* indicators = b->indicators + row;
    const OraColumnPlan* plan = b->plans;
    const OraColumnPlan* const end = plan + b->column_count;
    bool cut_row = false;
    for (HostListNode* node = ctx->column_list ? ctx->column_list->head : nullptr; node && plan != end;
         node = node->next, ++plan, return_lengths += stride, indicators += stride) {
        auto* e = static_cast<ColumnEntry*>(node->item);
        const uint16_t r = *return_lengths;
        const int16_t i = *indicators;
        e->fetch_length_byte = static_cast<uint8_t>(r & 0xFF);
        e->fetch_indicator_byte = static_cast<uint8_t>(i & 0xFF);
        int32_t status = 0;
        // Oracle does not distinguish an empty string from NULL, so a returned length of 0 is
        // reported as NULL too. The host's buffer is left untouched.
        if (i == -1 || r == 0) {
            status = -1;
        } else {
            if (i > 0) {
                status = i;  // cut by the client: what arrived is copied, with its full length
                cut_row = true;
            }
            char* value = plan->values + row * plan->value_size;
            // A column for which the host gave no buffer still gets its status below.
            if (auto* out = static_cast<char*>(e->buffer)) cut_row |= copy_value(ctx, *plan, out, value, r, &status);
        }
        if (int32_t* indicator = e->indicator) *indicator = status;
    }
    if (cut_row) ctx->return_code = STATUS_ROW_WARNING;
}

}  // namespace

// Hands out one row per call and goes to the client only when the block is used up. A new block
// has both counters at 0, so the first call fills it.
void ora_fetch_next(DriverContext* ctx) {
    OraConnection* conn = ora_prepared_connection(ctx);
    if (!conn) return;
    void* cursor = ora_query_cursor(conn, conn->default_cursor);
    OraFetchBlock* b = conn->fetch_block;
    // Without a block there is nothing to read, and the call is answered as the end of the data:
    // the code put into the cursor becomes return code 1 in ora_set_error.
    if (!b) {
        ctx->async_state = ASYNC_IDLE;
        area(cursor)->return_code = ORA_ERR_NO_DATA;
        ora_set_error(ctx, cursor);
        ora_forget_cache_entry(ctx);
        return;
    }
    if (b->current_row >= b->rows_in_block) {
        // The last fetch already met the end, so no further call is made. With 250 rows in blocks
        // of 100, the third fetch brings 50 rows and this code, and the 251st request ends here. A
        // normal end gives the cache entry back, while errors drop it.
        if (area(cursor)->return_code == ORA_ERR_NO_DATA) {
            ctx->async_state = ASYNC_IDLE;
            ora_free_fetch_block(ctx);
            ora_set_error(ctx, cursor);
            ora_give_back_cache_entry(ctx);
            return;
        }
        // rows_processed counts from the start of the execution, so a block's size is the
        // difference. Cutting to 16 bits does no harm: from 70000 to 70100 the stored count is
        // 4464, and 65636 cut to 16 bits is 100.
        b->previous_count = static_cast<uint16_t>(area(cursor)->rows_processed);
        const uint16_t rows = b->rows_per_block;
        if ((conn->execute_deferred && !conn->result_set_fetch) || conn->non_blocking) {
            // Copied before the call because ora_call may repeat the lambda, and every repeat must
            // make the same client call.
            const bool deferred = conn->execute_deferred;
            ora_call(ctx, [cursor, rows, deferred] {
                return deferred ? oexfet(area(cursor), rows, 0, 0) : ofen(area(cursor), rows);
            });
#if ORA_CLIENT_VERSION >= 72
            // Non-blocking mode covers one block; the logon then goes back to blocking for the
            // calls that follow.
            if (conn->non_blocking) {
                onbclr(area(conn->lda));
                conn->non_blocking = 0;
            }
#endif
            // Left set, the next block would execute the query again from its first row.
            conn->execute_deferred = 0;
        } else {
            ofen(area(cursor), rows);
        }
        if (ctx->async_state == ASYNC_CANCELLING) {
            drv_fail_with(ctx, ORA_STR_CANCELLED, 254);
            ctx->async_state = ASYNC_IDLE;
            return;
        }
        ctx->async_state = ASYNC_IDLE;
        b = conn->fetch_block;  // a cancel during the wait frees the block
        if (!b) return;
        b->rows_in_block = static_cast<uint16_t>(area(cursor)->rows_processed - b->previous_count);
        const uint16_t code = area(cursor)->return_code;
        // These codes still come with usable rows: the end of data with a partly filled block, and
        // NULL or cut values, which copy_row_to_host judges column by column.
        if (code != 0 && code != ORA_ERR_NO_DATA && code != ORA_ERR_NULL_FETCHED && code != ORA_ERR_TRUNCATED) {
            ora_free_fetch_block(ctx);
            ora_set_error(ctx, cursor);
            ora_forget_cache_entry(ctx);
            return;
        }
        if (b->rows_in_block == 0) {
            ora_free_fetch_block(ctx);
            // An empty block is the end of the data even if the client left another code, so the
            // code is set for ora_set_error to report it that way.
            area(cursor)->return_code = ORA_ERR_NO_DATA;
            ora_set_error(ctx, cursor);
            ora_give_back_cache_entry(ctx);
            return;
        }
        b->current_row = 0;
    }
    // The block may carry no plans or plans made for another path, so they are rebuilt unless
    // marked as the column list's.
    if (b->plans_path != ORA_PLANS_COLUMN_LIST && !plan_column_list(ctx, b)) return;
    copy_row_to_host(ctx, b);
    // A row with cut values counts as delivered. After any other code the position stays, and the
    // next call would hand out the same row.
    if (ctx->return_code == STATUS_OK || ctx->return_code == STATUS_ROW_WARNING) ++b->current_row;
}
