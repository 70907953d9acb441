// The result of a row-returning statement: its description for either host
// path, the row layout in the work area at the start of the connection's
// SQL buffer (the items, one indicator per column, the row data), the
// fetches in every direction and the close of the cursor.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/informix/inf_fetch.h"

namespace {

// Takes a row-returning statement from its DESCRIBE to the closed cursor. The described items are
// copied into the connection's column_descriptors; a bind then gives that copy its fetch types,
// lengths and places in the row, and a fetch reloads it into the work area, runs FETCH and
// converts the values into the host's buffers. So a description has to be kept before the bind,
// and the bind done before the fetch. A null column_descriptors means no open result to bind,
// fetch and close. The kept items hold addresses inside sql_buffer, which must not move between
// bind and fetch.
constexpr size_t kMarkedNameLength = 99;

// The places of the work area for the connection's column count.
struct WorkArea {
    EsqlItem* items;
    int16_t* indicators;
    char* row;
};
// Computes the places only, without checking the buffer; work_area_fits has to pass first. With 3
// columns the indicators start right after the 3 items, and the row data 6 bytes later, 2 bytes
// for each indicator.
WorkArea work_area(const InfConnection* conn) {
    const size_t n = conn->column_count;
    return {reinterpret_cast<EsqlItem*>(conn->sql_buffer),
            reinterpret_cast<int16_t*>(conn->sql_buffer + n * sizeof(EsqlItem)),
            conn->sql_buffer + n * INF_WORK_BYTES_PER_COLUMN};
}

// Whether the items, indicators and `row` bytes of row data fit the SQL
// buffer; message 74 when they do not.
bool work_area_fits(DriverContext* ctx, const InfConnection* conn, int64_t row) {
    // Widened to 64 bits before the multiplication, so a large column count or row cannot wrap and
    // pass the check. A row of 0 asks for the items and indicators alone.
    const int64_t needed = int64_t{conn->column_count} * INF_WORK_BYTES_PER_COLUMN + row;
    // A connection without an SQL buffer gets the same message as a row that is too long.
    if (conn->sql_buffer && needed <= conn->sql_buffer_size) return true;
    drv_fail_with(ctx, INF_STR_ROW_TOO_LONG);
    return false;
}

// The kept items into the work area, the fetch descriptor pointed at them.
WorkArea load_work_area(InfConnection* conn) {
    const WorkArea area = work_area(conn);
    // Overwrites the start of sql_buffer without a size check of its own; the callers run
    // work_area_fits first.
    std::memcpy(area.items, conn->column_descriptors, conn->column_count * sizeof(EsqlItem));
    conn->fetch_descriptor.count = static_cast<int16_t>(conn->column_count);
    conn->fetch_descriptor.items = area.items;
    conn->fetch_descriptor.indicators = area.indicators;
    conn->fetch_descriptor.row_data = area.row;
    return area;
}

// Any nonzero code is reported, positive ones too; with code 0 the return code set earlier stays
// as it is.
void report_failure(DriverContext* ctx) {
    if (esql_sqlca.sqlcode != 0) inf_set_error_from_sqlca(ctx);
}

// The client's DESCRIBE descriptor back to the client, once its items are copied.
void release_description(InfConnection* conn) {
    if (conn->describe_descriptor) esql_release_memory(conn->describe_descriptor, ESQL_MEMORY_DESCRIPTOR);
    // Cleared so that a second release, or a count taken afterwards, finds no descriptor instead
    // of freed memory.
    conn->describe_descriptor = nullptr;
}

// No descriptor and a negative count both read as no columns: a count of -1 becomes 0.
uint16_t described_count(const InfConnection* conn) {
    const EsqlDescriptor* described = conn->describe_descriptor;
    return described ? static_cast<uint16_t>(std::max<int16_t>(described->count, 0)) : 0;
}

// The described items become the kept description; a new one replaces the last.
void keep_description(DriverContext* ctx, InfConnection* conn) {
    const EsqlDescriptor* described = conn->describe_descriptor;
    const uint16_t count = described_count(conn);
    // The old copy goes first, so an allocation that fails below leaves no description at all
    // rather than the previous statement's.
    if (conn->column_descriptors) host_mem_free(ctx->pool, conn->column_descriptors);
    // At least one byte is asked for, so a statement with 0 columns still gets a non-null
    // description and does not look like a closed result.
    conn->column_descriptors = host_mem_alloc(ctx->pool, std::max<uint32_t>(count * sizeof(EsqlItem), 1), 0);
    // The count follows the allocation: without a copy it is 0, so no loop over the columns can
    // run past missing items.
    conn->column_count = conn->column_descriptors ? count : 0;
    if (conn->column_descriptors && count)
        std::memcpy(conn->column_descriptors, described->items, count * sizeof(EsqlItem));
}

// Builds one host column record from a described item; null when the record cannot be allocated.
// The caller owns the record and its name until the list takes them.
ColumnEntry* describe_entry(DriverContext* ctx, const EsqlItem& item) {
    auto* e = static_cast<ColumnEntry*>(host_mem_alloc(ctx->pool, sizeof(ColumnEntry), 0));
    if (!e) return nullptr;
    // The record has no constructor run on it, so every field not set below reads as zero or null.
    std::memset(static_cast<void*>(e), 0, sizeof *e);
    e->name = drv_pool_copy(ctx, drv_or_empty(item.name));
    // Needs the name in place already, since the flag is worked out from it.
    inf_mark_expression_column(ctx, e);
    e->display_words[0] = 4;
    e->display_words[1] = 6;
    const InfDescription d = inf_describe_item(item, InfPath::column_list);
    e->type_id = d.type_id;
    e->host_type = d.host_type;
    e->length = d.length;
    e->precision = d.precision;
    e->scale = d.scale;
    e->is_identity = d.serial ? 1 : 0;
    return e;
}

// Appends the described columns to the host's list in statement order, which inf_bind_results and
// inf_convert_row later rely on to pair entries with items by position. When memory runs out it
// stops and keeps the columns added so far.
void list_described_columns(DriverContext* ctx, const InfConnection* conn) {
    const uint16_t count = described_count(conn);
    for (uint16_t i = 0; i < count; ++i) {
        ColumnEntry* e = describe_entry(ctx, conn->describe_descriptor->items[i]);
        if (!e) return;
        // Created with the first column only, so a statement without columns adds no empty list.
        if (!ctx->column_list) ctx->column_list = host_list_create(ctx->pool, 0);
        if (!ctx->column_list || !drv_list_append(ctx->column_list, e)) {
            // An entry the list did not take has no other owner, so its name and then the record
            // are freed here.
            if (e->name) host_mem_free(ctx->pool, e->name);
            host_mem_free(ctx->pool, e);
            return;
        }
    }
}

// The statement's DESCRIBE in positioned mode: a procedure call returns no rows.
void describe_positioned(InfConnection* conn) {
    const char* statement = conn->scroll ? conn->positioned_scroll_statement_name : conn->positioned_statement_name;
    conn->describe_descriptor = esql_describe(statement);
    // A negative code is an error left for the caller to report; a positive one is the kind of
    // statement.
    if (esql_sqlca.sqlcode <= 0) return;
    if (esql_sqlca.sqlcode == ESQL_STMT_EXECUTE_PROCEDURE) {
        // The procedure flag is read again by inf_close_positioned_cursor, to tell whether there
        // is a cursor to close.
        conn->flags = static_cast<uint8_t>((conn->flags & ~INF_RETURNS_ROWS) | INF_PROCEDURE_STATEMENT);
    }
    // The statement kind is no error; left in place, the caller's test for a nonzero code would
    // report it as one.
    esql_sqlca.sqlcode = 0;
}

// One column's fetch type and room, from what the host's entry says.
struct BindSource {
    uint16_t host_type, type_id;
    int32_t length;
    // Filled from the precision on the column list path and from the scale on the host array path.
    uint16_t qualifier;
};

// Lays out the row for the first sources.size() columns; message 74 when
// the row does not fit beside the items and indicators.
void lay_out_row(DriverContext* ctx, InfConnection* conn, const std::vector<BindSource>& sources, InfPath path) {
    // Also reached when keep_description could not allocate its copy, as that leaves the same
    // null.
    if (!conn->column_descriptors) {
        drv_fail_with(ctx, INF_STR_CURSOR_NOT_OPEN);
        return;
    }
    // Checked for the items and indicators alone first, because load_work_area writes them before
    // the length of the row is known.
    if (!work_area_fits(ctx, conn, 0)) return;
    const WorkArea area = load_work_area(conn);
    std::vector<int32_t> spaces;
    int64_t sum = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        const BindSource& s = sources[i];
        // The callers hand over at most column_count sources, which keeps this index inside the
        // described items.
        const InfFetchLayout layout = inf_fetch_layout(s.host_type, s.type_id, s.length, s.qualifier, path);
        area.items[i].type = layout.sql_type;
        area.items[i].length = layout.item_length;
        spaces.push_back(layout.row_space);
        sum += layout.row_space;
    }
    // Second check, now with the row. On failure only the work area was changed; the kept items
    // still hold their earlier layout.
    if (!work_area_fits(ctx, conn, sum)) return;
    conn->row_size = static_cast<uint16_t>(sum);
    // Columns are packed without gaps: spaces of 4, 20 and 8 bytes put the data at offsets 0, 4
    // and 24 of a 32-byte row.
    char* position = area.row;
    for (size_t i = 0; i < conn->column_count; ++i) {
        // A column the host left out of this layout keeps no place of an earlier one.
        const bool laid_out = i < sources.size();
        area.items[i].data = laid_out ? position : nullptr;
        area.items[i].indicator = laid_out ? &area.indicators[i] : nullptr;
        if (laid_out) position += spaces[i];
    }
    // Copied back so that each later fetch, which reloads the work area from the kept items, gets
    // these types, lengths and addresses.
    std::memcpy(conn->column_descriptors, area.items, conn->column_count * sizeof(EsqlItem));
}

// The row data of item i: up to the next column's, or the row's end.  The
// laid-out columns come first and follow one another.
InfFetched fetched_value(const InfConnection* conn, const WorkArea& area, size_t i, int32_t copy_length) {
    const EsqlItem& item = area.items[i];
    // A column without an indicator counts as indicator 0. One without data returns just below
    // with a space of 0.
    InfFetched fetched{item.data, item.indicator ? *item.indicator : int16_t{0}, copy_length, 0};
    if (!item.data) return fetched;
    const bool next_laid_out = i + 1 < conn->column_count && area.items[i + 1].data;
    // With data at offsets 0, 4 and 24 of a 32-byte row, the second column gets 24 - 4 = 20 bytes
    // and the last 32 - 24 = 8.
    const char* end = next_laid_out ? area.items[i + 1].data : area.row + conn->row_size;
    fetched.space = static_cast<int32_t>(end - item.data);
    return fetched;
}

// The work area rebuilt for a fetch; false, with the answer set, when there is
// no description (no more rows) or the row cannot be placed.
bool ready_to_fetch(DriverContext* ctx, InfConnection* conn) {
    if (!conn->column_descriptors) {
        // Set by hand so that a fetch after the cursor was closed at its end gets the same answer
        // as the end itself.
        esql_sqlca.sqlcode = ESQL_NOT_FOUND;
        inf_set_error_from_sqlca(ctx);
        return false;
    }
    if (!work_area_fits(ctx, conn, conn->row_size)) return false;
    // Rebuilt for each fetch because sql_buffer is shared: inf_check_outer_join, for one, writes
    // its text over the same bytes.
    const WorkArea area = load_work_area(conn);
    // Cleared so that no bytes of the previous row remain behind a shorter value of this one.
    std::memset(area.row, 0, conn->row_size);
    return true;
}

// What happens to the cursor when the rows run out. Positioned and scroll cursors are kept open,
// as a scroll cursor can still be fetched from in another direction after its end.
enum class AtEnd { close, keep_open };

// FETCH into the fetch descriptor; true when a row came, with return code
// 2 when the chosen warning is set.
bool fetch_from(DriverContext* ctx, InfConnection* conn, const char* cursor, int32_t direction, int warning,
                AtEnd at_end) {
    esql_fetch(cursor, direction, &conn->fetch_descriptor);
    conn->current_cursor = cursor;
    if (esql_sqlca.sqlcode != 0) {
        // Noted before the close below, whose own CLOSE and FREE calls overwrite the code.
        const bool end = esql_sqlca.sqlcode == ESQL_NOT_FOUND;
        inf_set_error_from_sqlca(ctx);
        // Runs after the status is set. A close that succeeds leaves the return code alone, so the
        // host still sees the end of the rows.
        if (end && at_end == AtEnd::close) inf_close_cursor(ctx);
        return false;
    }
    // The conversion routines read this status back to learn whether the row was cut.
    ctx->return_code = esql_sqlca.sqlwarn[warning] == 'W' ? STATUS_ROW_WARNING : STATUS_OK;
    return true;
}

bool positioned(const InfConnection* conn) { return conn->flags & INF_POSITIONED; }

const char* positioned_cursor(const InfConnection* conn) {
    return conn->scroll ? conn->positioned_scroll_cursor_name : conn->positioned_cursor_name;
}

// The smaller of the host's variables and the described columns: 5 variables for 3 columns give 3.
// Without an array it is 0, so the loops over it do nothing.
uint16_t array_columns(const DriverContext* ctx, const InfConnection* conn) {
    return ctx->column_array ? std::min<uint16_t>(+ctx->column_count, +conn->column_count) : 0;
}

// CLOSE and FREE answer these for a cursor that is not open or a name not known.
bool closed_or_tolerated() {
    // Cleared here so that the next step of the close goes ahead and report_failure finds nothing
    // to report. Other codes stay for the caller.
    if (esql_sqlca.sqlcode == ESQL_ERR_CURSOR_NOT_OPEN || esql_sqlca.sqlcode == ESQL_NOT_FOUND_NAME)
        esql_sqlca.sqlcode = 0;
    return esql_sqlca.sqlcode == 0;
}

}  // namespace

// Needs a connection, which the callers here check. The descriptor it leaves belongs to the client
// until release_description gives it back.
void inf_describe_statement(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    conn->describe_descriptor = esql_describe(conn->statement_name);
    // A positive code names the statement kind; after this, nonzero means failure to the callers.
    if (esql_sqlca.sqlcode > 0) esql_sqlca.sqlcode = 0;
    conn->current_statement = conn->statement_name;
}

// The identifier rule is applied directly, so first_arg is never pointed at
// a text of this routine.
void inf_mark_expression_column(DriverContext* ctx, ColumnEntry* entry) {
    std::string part = drv_or_empty(entry->name);
    // Only the part before the first period is tested, so "a.b" is judged by "a". Without a period
    // find gives npos and the limit of 99 characters applies.
    part = part.substr(0, std::min(part.find('.'), kMarkedNameLength));
    if (!inf_is_identifier(part.c_str())) entry->is_expression = 1;
    ctx->return_code = STATUS_OK;
}

// Gives the host the column list of a statement. With word_arg set the description is also kept,
// for the bind and fetches to come; with 0 the list is all that is wanted and the statement is
// closed again.
void inf_describe_results(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    if (!conn) return;
    host_reset_statement(ctx);
    inf_describe_statement(ctx);
    if (esql_sqlca.sqlcode != 0) {
        inf_set_error_from_sqlca(ctx);
        release_description(conn);
        return;
    }
    if (described_count(conn)) conn->flags |= INF_RETURNS_ROWS;
    // Both this copy and the list read the client's descriptor, so they come before its release.
    if (ctx->word_arg) keep_description(ctx, conn);
    list_described_columns(ctx, conn);
    release_description(conn);
    if (ctx->word_arg == 0) {
        inf_close_plain_cursor(ctx);
        report_failure(ctx);
    }
}

// Describes the statement and answers its number of columns; the result stays 0 when the statement
// returns no rows or the DESCRIBE fails.
void inf_result_column_count(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    if (!conn) return;
    host_reset_statement(ctx);
    ctx->result = 0;
    if (!(conn->flags & INF_RETURNS_ROWS)) return;
    if (positioned(conn)) describe_positioned(conn);
    else inf_describe_statement(ctx);
    if (esql_sqlca.sqlcode != 0) {
        inf_set_error_from_sqlca(ctx);
        release_description(conn);
        return;
    }
    if (described_count(conn)) conn->flags |= INF_RETURNS_ROWS;
    // Replaces the kept items with freshly described ones, without places in the row, so a bind
    // has to follow before the next fetch.
    keep_description(ctx, conn);
    ctx->result = conn->column_count;
    release_description(conn);
}

// Fills the host's variables from the kept items. It belongs before the bind, which changes the
// types and lengths of those same items to the ones used for fetching.
void inf_describe_result_array(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    if (!conn || !conn->column_descriptors || !work_area_fits(ctx, conn, 0)) return;
    const WorkArea area = load_work_area(conn);
    for (uint16_t i = 0; i < array_columns(ctx, conn); ++i) {
        HostColumnEntry& e = ctx->column_array[i];
        const InfDescription d = inf_describe_item(area.items[i], InfPath::host_array);
        e.host_type = d.host_type;
        e.kind = d.type_id;
        // Otherwise the length the host put into its variable stays, and the bind uses it.
        if (d.sets_length) e.length = d.length;
        e.scale = d.scale;
    }
}

void inf_bind_results(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    if (!conn) return;
    std::vector<BindSource> sources;
    // Stops at the shorter of the list and the described columns. With no list there are no
    // sources, and every column is left without a place.
    if (ctx->column_list)
        for (HostListNode* node = ctx->column_list->head; node && sources.size() < conn->column_count;
             node = node->next) {
            const auto* e = static_cast<const ColumnEntry*>(node->item);
            sources.push_back({e->host_type, e->type_id, e->length, e->precision});
        }
    lay_out_row(ctx, conn, sources, InfPath::column_list);
}

void inf_bind_result_array(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    if (!conn) return;
    std::vector<BindSource> sources;
    for (uint16_t i = 0; i < array_columns(ctx, conn); ++i) {
        const HostColumnEntry& e = ctx->column_array[i];
        sources.push_back({e.host_type, e.kind, e.length, e.scale});
    }
    lay_out_row(ctx, conn, sources, InfPath::host_array);
}

// Expects the work area to be ready, as inf_fetch_row leaves it. At the end of the rows the cursor
// is closed inside fetch_from.
void inf_fetch_next_plain(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    if (fetch_from(ctx, conn, conn->cursor_name, ESQL_FETCH_NEXT, 1, AtEnd::close)) inf_convert_row(ctx);
}

void inf_fetch_row(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    if (conn && ready_to_fetch(ctx, conn)) inf_fetch_next_plain(ctx);
}

void inf_fetch_result_array(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    if (!conn || !ready_to_fetch(ctx, conn)) return;
    const bool in_positioned = positioned(conn);
    const char* cursor = in_positioned ? positioned_cursor(conn) : conn->cursor_name;
    if (fetch_from(ctx, conn, cursor, ESQL_FETCH_NEXT, 1, in_positioned ? AtEnd::keep_open : AtEnd::close))
        inf_convert_row_array(ctx);
}

void inf_scroll_fetch(DriverContext* ctx, uint16_t command) {
    InfConnection* conn = inf_connection(ctx);
    if (!conn || !ready_to_fetch(ctx, conn)) return;
    // Any command other than first and prior fetches the last row.
    const int32_t direction = command == CMD_FETCH_FIRST   ? ESQL_FETCH_FIRST
                              : command == CMD_FETCH_PRIOR ? ESQL_FETCH_PRIOR
                                                           : ESQL_FETCH_LAST;
    if (fetch_from(ctx, conn, conn->positioned_scroll_cursor_name, direction, 2, AtEnd::keep_open))
        inf_convert_row_array(ctx);
}

// Converts the row lying in the work area, so nothing may write to sql_buffer between the fetch
// and this call.
void inf_convert_row(DriverContext* ctx) {
    const InfConnection* conn = inf_connection(ctx);
    if (ctx->return_code != STATUS_OK && ctx->return_code != STATUS_ROW_WARNING) return;
    if (!ctx->column_list) return;
    const WorkArea area = work_area(conn);
    size_t i = 0;
    // Node and index advance together: entry i of the list receives column i of the row.
    for (HostListNode* node = ctx->column_list->head; node && i < conn->column_count; node = node->next, ++i) {
        const auto* e = static_cast<const ColumnEntry*>(node->item);
        const InfHostTarget target{e->buffer, e->length, e->indicator, e->host_type, e->type_id};
        inf_convert_value(target, fetched_value(conn, area, i, area.items[i].length),
                          ctx->return_code == STATUS_ROW_WARNING, InfPath::column_list);
    }
}

void inf_convert_row_array(DriverContext* ctx) {
    const InfConnection* conn = inf_connection(ctx);
    if (ctx->return_code != STATUS_OK && ctx->return_code != STATUS_ROW_WARNING) return;
    const WorkArea area = work_area(conn);
    for (uint16_t i = 0; i < array_columns(ctx, conn); ++i) {
        const HostColumnEntry& e = ctx->column_array[i];
        const InfHostTarget target{e.value, e.length, e.indicator, e.host_type, e.kind};
        // The copy length is the host variable's own here, where the column list path takes the
        // length of the fetched item.
        inf_convert_value(target, fetched_value(conn, area, i, e.length), ctx->return_code == STATUS_ROW_WARNING,
                          InfPath::host_array);
    }
}

// Closes the cursor, then frees the statement, then the cursor's name. The first code that is not
// tolerated ends the sequence and stays in sqlcode for the caller to report.
void inf_close_plain_cursor(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    conn->current_cursor = conn->cursor_name;
    conn->current_statement = conn->statement_name;
    esql_close(conn->cursor_name);
    if (!closed_or_tolerated()) return;
    esql_free(conn->statement_name);
    if (!closed_or_tolerated()) return;
    esql_free(conn->cursor_name);
    closed_or_tolerated();
}

// A procedure call in positioned mode without scroll was executed, not
// opened: it has no cursor to close or free.
void inf_close_positioned_cursor(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    const bool procedure = conn->flags & INF_PROCEDURE_STATEMENT;
    // Without scroll a procedure gives false || false, so only its statement is freed; with scroll
    // a cursor exists whatever the statement is.
    const bool has_cursor = conn->scroll || !procedure;
    const char* cursor = positioned_cursor(conn);
    const char* statement = conn->scroll ? conn->positioned_scroll_statement_name : conn->positioned_statement_name;
    conn->current_statement = statement;
    if (has_cursor) {
        conn->current_cursor = cursor;
        esql_close(cursor);
        // For a procedure any answer to CLOSE is passed over, so that its statement and cursor are
        // still freed.
        if (procedure || esql_sqlca.sqlcode == ESQL_ERR_CURSOR_NOT_OPEN) esql_sqlca.sqlcode = 0;
        if (esql_sqlca.sqlcode != 0) return;
    }
    esql_free(statement);
    if (esql_sqlca.sqlcode != 0 || !has_cursor) return;
    esql_free(cursor);
}

void inf_close_cursor(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    // After the end of the rows has closed a plain cursor, a later close by the host finds no
    // description and returns here.
    if (!conn || !conn->column_descriptors) return;
    if (positioned(conn)) inf_close_positioned_cursor(ctx);
    else inf_close_plain_cursor(ctx);
    report_failure(ctx);
    host_mem_free(ctx->pool, conn->column_descriptors);
    conn->column_descriptors = nullptr;
    conn->describe_descriptor = nullptr;
    conn->row_size = 0;
}
