// The host-variable path, command 56: the next row into the host
// variables, from the fetch block (array form) or fetched straight into
// them (direct form); a procedure's output values; the end of each result
// set.  The conversions turn Oracle's external forms into the host's.
#include <algorithm>
#include <cstring>

#include "db/common/host_services.h"
#include "db/oracle/ora_bind.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "db/oracle/ora_host_vars.h"
#include "db/oracle/ora_procedures.h"
#include "db/oracle/ora_statement.h"
#include "platform/oci/oci.h"

namespace {

constexpr uint32_t kLongValueLimit = 65531;  // a long value below this carries its u32 length
constexpr size_t kNumberText = ORA_NUMBER_TEXT_MAX;

bool row_delivered(const DriverContext* ctx) {
    return ctx->return_code == STATUS_OK || ctx->return_code == STATUS_ROW_WARNING;
}

// An Oracle DATE into a HostDateTime; out may be the date's own storage.
void date_from_oracle(const void* date, void* out) {
    unsigned char bytes[7];
    std::memcpy(bytes, date, sizeof bytes);
    ora_date_from_oracle(static_cast<HostDateTime*>(out), bytes);
}

void write_long_value(char* out, const char* bytes, uint32_t n) {
    std::memmove(out + 4, bytes, n);
    std::memcpy(out, &n, 4);
}

// The status of a cut value: its full length.
int32_t cut_status(uint32_t full) { return static_cast<int32_t>(std::min<uint32_t>(full, 0x7FFFFFFF)); }

// A text of n characters into a host variable that takes room of them.
bool copy_host_text(char* out, const char* text, size_t n, int32_t room, bool cut, int32_t* status) {
    const auto chars = static_cast<size_t>(room);
    if (n > chars) {
        if (!cut) *status = cut_status(static_cast<uint32_t>(n));
        n = chars;
        cut = true;
    }
    std::memcpy(out, text, n);
    out[n] = '\0';
    return cut;
}

// A long value of n bytes into the u32 length and bytes of a variable of room bytes.
bool copy_host_long(char* out, const char* bytes, uint32_t n, int32_t room, bool cut, int32_t* status) {
    if (n + 4 > static_cast<uint32_t>(std::max(room, 0))) {
        if (!cut) *status = cut_status(n);
        n = static_cast<uint32_t>(std::max(room - 4, 0));
        cut = true;
    }
    if (n > 0 && n < kLongValueLimit) write_long_value(out, bytes, n);
    return cut;
}

uint16_t prefix_of(const char* value) {
    uint16_t n;
    std::memcpy(&n, value, 2);
    return n;
}

// One value of the block into its host variable out.  status holds 0, or
// the full length that the client reported for a value it cut; answers
// whether the value reached the variable cut.
bool copy_block_value(DriverContext* ctx, const OraColumnPlan& p, char* out, char* value, uint16_t r, int32_t* status) {
    const bool cut = *status != 0;
    switch (p.step) {
        case ORA_STEP_NONE: return cut;
        case ORA_STEP_TEXT: return copy_host_text(out, value, strnlen(value, p.value_size), p.room, cut, status);
        case ORA_STEP_COUNTED_TEXT: return copy_host_text(out, value, r, p.room, cut, status);
        case ORA_STEP_PREFIXED_TEXT: {
            const size_t n = std::min<size_t>(prefix_of(value), p.value_size > 2 ? p.value_size - 2u : 0u);
            return copy_host_text(out, value + 2, n, p.room, cut, status);
        }
        case ORA_STEP_DECIMAL: ora_decimal_from_text(ctx, value, r, p.value_size, out); return cut;
        case ORA_STEP_DATE: date_from_oracle(value, out); return cut;
        case ORA_STEP_LONG: return copy_host_long(out, value, r, p.room, cut, status);
        case ORA_STEP_PREFIXED_LONG: return copy_host_long(out, value + 2, prefix_of(value), p.room, cut, status);
        case ORA_STEP_COPY2: std::memcpy(out, value, 2); return cut;
        case ORA_STEP_COPY4: std::memcpy(out, value, 4); return cut;
        default: std::memcpy(out, value, r); return cut;
    }
}

// A value fetched straight into its variable, converted in place.  status
// as above (the variable's length after a cut by the client).
bool convert_in_place(DriverContext* ctx, HostColumnEntry* e, uint16_t r, int32_t* status) {
    char* value = static_cast<char*>(e->value);
    if (!value) return *status != 0;
    const int32_t length = e->length;
    bool cut = *status != 0;
    switch (e->host_type) {
        case 1: {
            if (length <= 0) return cut;
            if (e->kind == ORA_KIND_VARCHAR) {
                uint16_t n;
                std::memcpy(&n, value, 2);
                n = static_cast<uint16_t>(std::min<int32_t>(n, std::max(length - 2, 0)));  // what the define held
                std::memmove(value, value + 2, n);
                value[n] = '\0';
                return cut;
            }
            uint32_t n = r;
            if (n > static_cast<uint32_t>(length - 1)) {
                if (!cut) *status = cut_status(n);
                n = static_cast<uint32_t>(length - 1);
                e->returned_length = static_cast<int32_t>(n);
                cut = true;
            }
            value[n] = '\0';
            return cut;
        }
        case 4: ora_decimal_from_text(ctx, value, r, ORA_NUMBER_TEXT_SIZE, value); return cut;
        case 9: date_from_oracle(value, value); return cut;
        case 14:
        case 15: {
            const uint32_t room = static_cast<uint32_t>(std::max(length - 4, 0));
            if (e->kind == ORA_KIND_VARRAW) {
                uint16_t prefix;
                std::memcpy(&prefix, value, 2);
                uint32_t n = prefix;
                if (n + 4 > static_cast<uint32_t>(std::max(length, 0))) {
                    if (!cut) *status = cut_status(n);
                    n = room;
                    cut = true;
                }
                if (n != 0 && n < kLongValueLimit) write_long_value(value, value + 2, n);
                return cut;
            }
            uint32_t n = r;
            if (n + 4 > static_cast<uint32_t>(std::max(length, 0))) {
                if (!cut) *status = cut_status(n);
                n = room;
                e->returned_length = static_cast<int32_t>(n);
                cut = true;
            }
            if (n != 0 && n < kLongValueLimit) write_long_value(value, value, n);
            return cut;
        }
        default: return cut;  // already in the host's form
    }
}

// The text of an output value (numbers arrive as text), bounded by its buffer.
char* output_text(const OraOutParam* record, char* work, size_t work_size) {
    const size_t n = strnlen(record->value, std::min<size_t>(record->size, work_size - 1));
    std::memcpy(work, record->value, n);
    work[n] = '\0';
    return work;
}

bool has_output_values(const HostList* list) {
    for (const HostListNode* node = list->head; node; node = node->next)
        if (static_cast<const OraOutParam*>(node->item)->external_type != ORA_ARG_CURSOR) return true;
    return false;
}

// The next block of rows into the fetch block; false when the rows ended
// or the fetch failed (the block is released then).
bool fetch_block(DriverContext* ctx, OraConnection* conn, OraFetchBlock* b) {
    const OraPathCursor path = ora_host_path_cursor(ctx);
    OciArea* cursor = path.area;
    if (!cursor) {
        ora_free_fetch_block(ctx);
        ctx->return_code = STATUS_NO_MORE_ROWS;
        return false;
    }
    if (cursor->return_code == ORA_ERR_NO_DATA) {  // the rows ended with the block before
        ora_free_fetch_block(ctx);
        ora_set_error(ctx, cursor);
        return false;
    }
    b->previous_count = static_cast<uint16_t>(cursor->rows_processed);
    const uint16_t rows = b->rows_per_block;
    const bool deferred = conn->execute_deferred && path.statement;
    if (deferred || conn->non_blocking) {
        ora_call(ctx, [cursor, rows, deferred] { return deferred ? oexfet(cursor, rows, 0, 0) : ofen(cursor, rows); });
#if ORA_CLIENT_VERSION >= 72
        if (conn->non_blocking) {
            onbclr(static_cast<OciArea*>(conn->lda));
            conn->non_blocking = 0;
        }
#endif
        if (deferred) {
            conn->execute_deferred = 0;
            if (conn->deferred_sql) host_mem_free(ctx->pool, conn->deferred_sql);
            conn->deferred_sql = nullptr;
        }
        if (ctx->async_state == ASYNC_CANCELLING) {
            drv_load_message(ctx, ORA_STR_CANCELLED, 254);
            ctx->return_code = STATUS_MESSAGE;
            ctx->async_state = ASYNC_IDLE;
            ora_free_fetch_block(ctx);
            return false;
        }
        b = conn->fetch_block;  // a cancel during the wait releases it
        if (!b) return false;
    } else {
        ofen(cursor, rows);
    }
    b->rows_in_block = static_cast<uint16_t>(static_cast<uint16_t>(cursor->rows_processed) - b->previous_count);
    const uint16_t code = cursor->return_code;
    const bool usable = code == 0 || code == ORA_ERR_NO_DATA || code == ORA_ERR_NULL_FETCHED || code == ORA_ERR_TRUNCATED;
    if (!usable || b->rows_in_block == 0) {
        ora_free_fetch_block(ctx);
        if (usable) cursor->return_code = ORA_ERR_NO_DATA;
        ora_set_error(ctx, cursor);
        return false;
    }
    b->current_row = 0;
    return true;
}

}  // namespace

void ora_fetch_into_variables(DriverContext* ctx) {
    OraConnection* conn = ora_prepared_connection(ctx);
    if (!conn) return;
    if (conn->shared_logon) {
        ora_fetch_host_row(ctx);
        return;
    }
    OraFetchBlock* b = conn->fetch_block;
    if (!b || b->rows_per_block == 0) {
        ora_free_fetch_block(ctx);
        OciArea* cursor = ora_host_path_cursor(ctx).area;
        if (cursor) {
            cursor->return_code = ORA_ERR_NO_DATA;
            ora_set_error(ctx, cursor);
        } else {
            ctx->return_code = STATUS_NO_MORE_ROWS;
        }
        return;
    }
    if (conn->deferred_sql && !conn->execute_deferred) {  // the statement has run
        host_mem_free(ctx->pool, conn->deferred_sql);
        conn->deferred_sql = nullptr;
    }
    if (b->current_row >= b->rows_in_block) {
        if (!fetch_block(ctx, conn, b)) return;
    }
    if (b->plans_path != ORA_PLANS_HOST_VARIABLES && !ora_plan_host_columns(ctx, b)) return;
    ora_copy_block_row_to_host(ctx);
    if (row_delivered(ctx)) ++b->current_row;
}

void ora_copy_block_row_to_host(DriverContext* ctx) {
    const OraConnection* conn = ora_connection(ctx);
    const OraFetchBlock* b = conn ? conn->fetch_block : nullptr;
    if (!b || b->plans_path != ORA_PLANS_HOST_VARIABLES || !row_delivered(ctx) || !ctx->column_array) return;
    // The block's arrays in locals: the stores into the host's variables
    // could alias them, and this runs for every column of every row.
    const uint16_t host_columns = ctx->column_count;  // packed: read by value, never bound to a reference
    const uint16_t columns = std::min<uint16_t>(host_columns, b->column_count);
    const size_t row = b->current_row, stride = b->rows_per_block;
    const uint16_t* return_lengths = b->return_lengths + row;
    const int16_t* indicators = b->indicators + row;
    const OraColumnPlan* plan = b->plans;
    HostColumnEntry* e = ctx->column_array;
    bool cut_row = false;
    for (uint16_t i = 0; i < columns; ++i, ++e, ++plan, return_lengths += stride, indicators += stride) {
        const uint16_t r = *return_lengths;
        const int16_t indicator = *indicators;
        e->returned_length = static_cast<int16_t>(r);
        int32_t status = -1;  // NULL: the variable stays as it is
        if (r != 0 && indicator != -1) {
            status = 0;
            // A value the client cut: its full length, or the variable's when that did not fit.
            if (indicator != 0) [[unlikely]]
                status = indicator > 0 ? indicator : e->length;
            if (auto* out = static_cast<char*>(e->value))
                cut_row |= copy_block_value(ctx, *plan, out, plan->values + row * plan->value_size, r, &status);
            else
                cut_row |= status != 0;
        }
        if (int32_t* host_indicator = e->indicator) *host_indicator = status;
    }
    if (cut_row) ctx->return_code = STATUS_ROW_WARNING;
}

void ora_fetch_host_row(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn) return;
    if (conn->out_params_open && conn->out_params_position == 0) {
        // The output values: one row, delivered once.
        if (!conn->out_params || conn->out_params_delivered) {
            conn->out_params_open = 0;
            ctx->return_code = STATUS_NO_MORE_RESULTS;
            return;
        }
        ora_copy_out_params(ctx, conn);
        // The result sets are done, but the records are not freed here: the
        // statement's cursor is still bound to them, and executing it again
        // would make the client write into them.  The next prepare, cancel or
        // disconnect frees them.
        ora_close_out_param_cursors(ctx);
        conn->out_params_delivered = 1;
        return;
    }
    const OraPathCursor path = ora_host_path_cursor(ctx);
    OciArea* cursor = path.area;
    if (!cursor) {
        drv_load_message(ctx, ORA_STR_NOT_CONNECTED, 254);
        ctx->return_code = STATUS_MESSAGE;
        return;
    }
    const bool deferred = conn->execute_deferred && path.statement;
    if (deferred || conn->non_blocking) {
        ora_call(ctx, [cursor, deferred] { return deferred ? oexfet(cursor, 1, 0, 0) : ofetch(cursor); });
#if ORA_CLIENT_VERSION >= 72
        if (conn->non_blocking) {
            onbclr(static_cast<OciArea*>(conn->lda));
            conn->non_blocking = 0;
        }
#endif
        if (deferred) conn->execute_deferred = 0;
        if (ctx->async_state == ASYNC_CANCELLING) {
            drv_load_message(ctx, ORA_STR_CANCELLED, 254);
            ctx->return_code = STATUS_MESSAGE;
            ctx->async_state = ASYNC_IDLE;
            return;
        }
    } else {
        ofetch(cursor);
    }
    const uint16_t code = cursor->return_code;
    if (code != 0 && code != ORA_ERR_NULL_FETCHED && code != ORA_ERR_TRUNCATED) ora_set_error(ctx, cursor);
    ora_convert_host_row(ctx);
    if (code == ORA_ERR_NO_DATA && conn->out_params_open && conn->out_params && conn->out_params_position) {
        // The end of a cursor variable's rows: more results follow while a
        // record follows it, or while output values wait, wherever they
        // stand in the list (they come after the last result set).
        host_list_set_position(conn->out_params, conn->out_params_position);
        const bool more = host_list_next(conn->out_params) || has_output_values(conn->out_params);
        ctx->return_code = more ? STATUS_NO_MORE_ROWS : STATUS_NO_MORE_RESULTS;
    }
}

void ora_convert_host_row(DriverContext* ctx) {
    if (!row_delivered(ctx) || !ctx->column_array) return;
    bool cut_row = false;
    for (uint16_t i = 0; i < ctx->column_count; ++i) {
        HostColumnEntry* e = &ctx->column_array[i];
        // The client left the column's return code in the indicator and the
        // length in returned_length, 16 bits each.
        const uint16_t code = e->indicator ? static_cast<uint16_t>(*e->indicator) : 0;
        const uint16_t r = static_cast<uint16_t>(e->returned_length);
        e->returned_length = r;
        int32_t status = -1;  // NULL: the variable stays as fetched
        if (r != 0 || code == ORA_ERR_TRUNCATED) {
            status = code == ORA_ERR_TRUNCATED ? e->length : 0;
            if (convert_in_place(ctx, e, r, &status)) cut_row = true;
        }
        if (e->indicator) *e->indicator = status;
    }
    if (cut_row) ctx->return_code = STATUS_ROW_WARNING;
}

void ora_copy_out_params(DriverContext* ctx, OraConnection* conn) {
    if (!conn->out_params || !ctx->column_array) return;
    uint16_t i = 0;
    for (HostListNode* node = conn->out_params->head; node && i < ctx->column_count; node = node->next) {
        const auto* record = static_cast<const OraOutParam*>(node->item);
        if (record->external_type == ORA_ARG_CURSOR) continue;
        HostColumnEntry& e = ctx->column_array[i++];
        const bool null = record->indicator < 0;
        if (e.indicator) *e.indicator = null ? -1 : 0;
        char* out = static_cast<char*>(e.value);
        if (null || !out) continue;
        char text[kNumberText + 1];
        const int32_t length = e.length;
        switch (e.host_type) {
            case 3: {
                const double v = host_str_to_double(output_text(record, text, sizeof text));
                std::memcpy(out, &v, 8);
                break;
            }
            case 4: {
                char* t = output_text(record, text, sizeof text);
                ora_decimal_from_text(ctx, t, std::strlen(t), sizeof text, out);
                break;
            }
            case 5: case 20: case 22: {
                const int32_t v = host_str_to_long(output_text(record, text, sizeof text));
                std::memcpy(out, &v, 4);
                break;
            }
            case 6: case 19: {
                const int32_t v = host_str_to_long(output_text(record, text, sizeof text));
                std::memcpy(out, &v, 2);
                break;
            }
            case 7: case 8: case 9: date_from_oracle(record->value, out); break;
            case 21: {
                const float v = static_cast<float>(host_str_to_double(output_text(record, text, sizeof text)));
                std::memcpy(out, &v, 4);
                break;
            }
            case 14:
            case 15: {
                uint32_t n = std::min(record->returned_length, record->size);
                if (n + 4 > static_cast<uint32_t>(std::max(length, 0))) {
                    if (e.indicator) *e.indicator = cut_status(n);
                    n = static_cast<uint32_t>(std::max(length - 4, 0));
                    ctx->return_code = STATUS_ROW_WARNING;
                }
                if (n != 0 && n < kLongValueLimit) write_long_value(out, record->value, n);
                break;
            }
            default: {
                size_t n = std::min(record->returned_length, record->size);
                const size_t room = length > 0 ? static_cast<size_t>(length - 1) : 0;  // the NUL stays inside
                if (length > 0) std::memset(out, 0, static_cast<size_t>(length));
                if (n > room) {
                    if (e.indicator) *e.indicator = cut_status(static_cast<uint32_t>(n));
                    n = room;
                    ctx->return_code = STATUS_ROW_WARNING;
                }
                if (record->external_type == ORA_ARG_CHAR) std::memcpy(out, record->value, n);
                else std::memcpy(out, record->value, strnlen(record->value, n));
                break;
            }
        }
    }
}
