// The describe, bind and fetch commands of both host paths over the
// context's cursor slot, the kept descriptor they share between commands,
// and the driver-wide areas the bound variables point into.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_messages.h"
#include "db/ibmdb2/ibm_fetch.h"
#include "db/ibmdb2/ibm_statements.h"
#include "db/ibmdb2/ibm_types.h"

namespace {

// These lengths go into the list entries as buffer sizes for the host. They are not what gets
// bound: bind_fixed gives the client CAE_DATE_LENGTH and the like, whatever the entry says.
constexpr int32_t kDateLength = 20;
constexpr int32_t kTimestampLength = 40;
constexpr int32_t kNumberLength = 44;
constexpr size_t kNameBufferSize = 130;
// describe_list_entry stores one of this pair in nullable, and ibm_bind_output compares against
// kNullsAllowed, so any other value binds the column as not nullable.
constexpr uint16_t kNullsAllowed = 20;
constexpr uint16_t kNotNull = 21;

// A negative count is taken as zero, which leaves the size of a descriptor without variables.
size_t descriptor_size(int variables) { return cae_sqlda_size(std::max(variables, 0)); }

// The SQLDA cleared for a DESCRIBE of up to 255 variables.
void clear_sqlda() {
    CaeSqlda& sqlda = ibm_sqlda();
    std::memset(static_cast<void*>(&sqlda), 0, sizeof sqlda);
    // Both fields are set after the memset because it would wipe them: sqldabc is the size of the
    // area in bytes, sqln the number of variables it has room for.
    sqlda.sqldabc = static_cast<int32_t>(sizeof sqlda);
    sqlda.sqln = IBM_SQLDA_MAX_VARS;
}

// The slot the context's statement was prepared in: positioned on a shared
// record, else normal; -1 when it holds none.
IbmSlotTable table_of(const DriverContext* ctx) {
    // Only the table is chosen here. Whether the context holds a slot in it is found by
    // ibm_context_slot, whose negative answer call_own_slot tests.
    return ibm_positioned_mode(ctx) ? IbmSlotTable::positioned : IbmSlotTable::normal;
}

// DESCRIBE or FETCH of the context's section into the SQLDA; false, with
// nothing sent, when the context holds no slot.
bool call_own_slot(const DriverContext* ctx, uint16_t call_type) {
    const IbmSlotTable table = table_of(ctx);
    const int slot = ibm_context_slot(ctx, table);
    // No client call was made on this path, so the SQLCA still describes an earlier one; fetch_row
    // returns before reading it.
    if (slot < 0) return false;
    ibm_call_into_sqlda(call_type, ibm_slot_section(table, slot));
    return true;
}

// A positive SQLCODE of DESCRIBE is a statement type, not a failure.  A
// shared record's statement without rows was prepared in section 1 and has
// no columns: its slot's section may still hold the query before it.
void describe_own_slot(const DriverContext* ctx) {
    clear_sqlda();
    // The cleared SQLDA already says zero columns, so leaving here describes a statement without
    // rows. In positioned mode the flag must be set beforehand, as describe_statement sets it only
    // after a DESCRIBE that found columns.
    if (ibm_positioned_mode(ctx) && !(ibm_connection(ctx)->flags & IBM_RETURNS_ROWS)) return;
    call_own_slot(ctx, CAE_CALL_DESCRIBE);
    // described accepts nothing but zero, so a positive code has to be cleared here; negative
    // codes stay for it to report.
    if (ibm_sqlca().sqlcode > 0) ibm_sqlca().sqlcode = 0;
}

// The DESCRIBE's failure reported; a result wider than the SQLDA gets the
// driver's own message.
bool described(DriverContext* ctx) {
    // The width is tested before the SQLCODE because a DESCRIBE can return a column count above
    // sqln with only a positive code, which describe_own_slot has already cleared. Passing it on
    // would let later loops run past the SQLDA's variables.
    if (ibm_sqlda().sqld > IBM_SQLDA_MAX_VARS) {
        drv_fail_with(ctx, IBM_STR_TOO_MANY_COLUMNS);
        return false;
    }
    if (ibm_sqlca().sqlcode == 0) return true;
    ibm_report_sqlca_error(ctx);
    return false;
}

// The DESCRIBE of the context's statement into the SQLDA, its failure
// reported; the record when the result is described.
IbmConnection* describe_statement(DriverContext* ctx) {
    IbmConnection* conn = ibm_connection(ctx);
    if (!conn) return nullptr;
    host_reset_statement(ctx);
    describe_own_slot(ctx);
    if (!described(ctx)) return nullptr;
    // The flag is only ever added here; a result without columns leaves it as it was.
    if (ibm_sqlda().sqld != 0) conn->flags |= IBM_RETURNS_ROWS;
    return conn;
}

// Pointer and count are reset together, because the other functions copy column_count variables
// whenever the pointer is set.
void forget_kept(DriverContext* ctx, IbmConnection* conn) {
    if (conn->kept_descriptor) host_mem_free(ctx->pool, conn->kept_descriptor);
    conn->kept_descriptor = nullptr;
    conn->column_count = 0;
}

// A pool copy of the SQLDA's header and used variables.
void keep_sqlda(DriverContext* ctx, IbmConnection* conn) {
    forget_kept(ctx, conn);
    const int count = ibm_sqlda().sqld;
    // The count is within the SQLDA's room because described has checked it. When the allocation
    // fails, forget_kept has already left a null pointer and a count of 0, so binding does nothing
    // and a fetch answers that there are no more rows.
    conn->kept_descriptor = host_mem_alloc(ctx->pool, static_cast<uint32_t>(descriptor_size(count)), 0);
    if (!conn->kept_descriptor) return;
    std::memcpy(conn->kept_descriptor, &ibm_sqlda(), descriptor_size(count));
    conn->column_count = static_cast<uint16_t>(count);
}

// The SQLDA is shared by all contexts, so a command reloads its own copy before using it. The
// caller must have checked that a descriptor is kept; variables past column_count keep whatever
// was there.
void load_kept(const IbmConnection* conn) {
    std::memcpy(&ibm_sqlda(), conn->kept_descriptor, descriptor_size(conn->column_count));
}

// Writes over the block keep_sqlda allocated, which fits as long as column_count has not changed
// since. After binding, the copy holds the addresses of the host's buffers, which must stay valid
// until the last fetch.
void save_kept(IbmConnection* conn) {
    std::memcpy(conn->kept_descriptor, &ibm_sqlda(), descriptor_size(conn->column_count));
}

// ---- The column list ----

struct ListDescription {
    uint16_t type_id;
    uint16_t host_type;
    int32_t length;
};

// The bytes added to a text length are taken off again by the binding: VARCHAR with SQLLEN 20
// gives length 23, and bind_list_type binds 23 - 3 = 20; CHAR with SQLLEN 10 gives 11 and binds
// 10. Change both sides together.
ListDescription describe_list_type(int16_t sqltype, int16_t sqllen) {
    switch (cae_base_type(sqltype)) {
        case CAE_SQL_DATE: return {IBM_TYPE_DATE, IBM_HOST_DATE, kDateLength};
        case CAE_SQL_TIME: return {IBM_TYPE_TIME, IBM_HOST_TIME, kDateLength};
        case CAE_SQL_TIMESTAMP: return {IBM_TYPE_TIMESTAMP, IBM_HOST_TIMESTAMP, kTimestampLength};
        case CAE_SQL_VARCHAR: return {IBM_TYPE_VARCHAR, IBM_HOST_VARCHAR, sqllen + 3};
        case CAE_SQL_LONG_VARCHAR: return {IBM_TYPE_LONG_VARCHAR, IBM_HOST_LONG_VARCHAR, sqllen + 3};
        case CAE_SQL_NTS: return {IBM_TYPE_VARCHAR, IBM_HOST_VARCHAR, sqllen + 1};
        case CAE_SQL_FLOAT: return {IBM_TYPE_FLOAT, IBM_HOST_DOUBLE, kNumberLength};
        case CAE_SQL_DECIMAL: return {IBM_TYPE_DECIMAL, IBM_HOST_DECIMAL, kNumberLength};
        case CAE_SQL_INTEGER: return {IBM_TYPE_INTEGER, IBM_HOST_INTEGER, sqllen};
        case CAE_SQL_SMALLINT: return {IBM_TYPE_SMALLINT, IBM_HOST_SHORT, sqllen};
        // Every base type not named above is handed out as character text.
        default: return {IBM_TYPE_CHAR, IBM_HOST_CHAR, sqllen + 1};
    }
}

// The name, cut at its first '.', is no identifier of the platform.
void check_column_name(DriverContext* ctx, ColumnEntry* entry, const char* name) {
    const IbmConnection* conn = ibm_connection(ctx);
    // strcspn gives the full length when there is no dot, so TOTAL is tested whole and A.B only as
    // A. The entry keeps the uncut name.
    const std::string part(name, strcspn(name, "."));
    if (!ibm_is_identifier(part.c_str(), ibm_platform_allows_national_characters(conn ? conn->platform : 0)))
        entry->is_expression = 1;
}

// The entry and its name are two pool blocks that the caller owns until the list takes them. Null
// means no memory, with nothing left allocated.
ColumnEntry* describe_list_entry(DriverContext* ctx, const CaeSqlvar& variable) {
    auto* e = static_cast<ColumnEntry*>(host_mem_alloc(ctx->pool, sizeof(ColumnEntry), 0));
    if (!e) return nullptr;
    // Clearing leaves precision, scale and is_expression at 0 for the types that do not set them
    // below.
    std::memset(static_cast<void*>(e), 0, sizeof *e);
    // SQLNAME holds at most 30 characters whatever its length word says.
    const size_t name_length = static_cast<size_t>(std::clamp<int>(variable.sqlname.length, 0, 30));
    e->name = static_cast<char*>(host_mem_alloc(ctx->pool, kNameBufferSize, 0));
    if (!e->name) {
        host_mem_free(ctx->pool, e);
        return nullptr;
    }
    // SQLNAME carries a length and no NUL, so the zeroed buffer supplies the terminator: at most
    // 30 of its 130 bytes are overwritten.
    std::memset(e->name, 0, kNameBufferSize);
    std::memcpy(e->name, variable.sqlname.data, name_length);
    check_column_name(ctx, e, e->name);
    ctx->return_code = STATUS_OK;
    e->display_words[0] = 2;
    e->display_words[1] = 6;
    e->nullable = cae_nullable(variable.sqltype) ? kNullsAllowed : kNotNull;
    const ListDescription d = describe_list_type(variable.sqltype, variable.sqllen);
    e->type_id = d.type_id;
    e->host_type = d.host_type;
    e->length = d.length;
    const int16_t base = cae_base_type(variable.sqltype);
    if (base == CAE_SQL_DECIMAL) {
        // A decimal's SQLLEN is no byte count but packs precision and scale. They are kept apart
        // here, and bind_fixed packs them again through cae_decimal_length.
        e->precision = static_cast<uint16_t>(cae_decimal_precision(variable.sqllen));
        e->scale = static_cast<uint16_t>(cae_decimal_scale(variable.sqllen));
    } else if (base == CAE_SQL_INTEGER) {
        // The digits of the largest value: 2147483647 has ten, and 32767 for SMALLINT has five.
        e->precision = 10;
    } else if (base == CAE_SQL_SMALLINT) {
        e->precision = 5;
    }
    return e;
}

// Entries are appended in the order of the variables, which ibm_bind_output relies on when it
// pairs entry i with variable i. When memory runs out the listing stops, and the entries already
// appended stay.
void list_described_columns(DriverContext* ctx) {
    const CaeSqlda& sqlda = ibm_sqlda();
    for (int i = 0; i < sqlda.sqld; ++i) {
        ColumnEntry* e = describe_list_entry(ctx, sqlda.sqlvar[i]);
        if (!e) return;
        if (!ctx->column_list) ctx->column_list = host_list_create(ctx->pool, 0);
        if (!ctx->column_list || !drv_list_append(ctx->column_list, e)) {
            // The list did not take the entry, so it is freed here, the name first because only
            // the entry points at it.
            host_mem_free(ctx->pool, e->name);
            host_mem_free(ctx->pool, e);
            return;
        }
    }
}

// ---- Binding ----

struct Binding {
    // The type without its nullable form; bind_variable adds that.
    int16_t sqltype;
    int16_t sqllen;
    bool timestamp;  // into the driver's timestamp area
};

// Covers the types whose length does not depend on the entry's length. When *known comes back
// false the returned binding is only a filler, and the caller goes on to the text types.
Binding bind_fixed(uint16_t host_type, uint8_t precision, uint8_t scale, bool* known) {
    *known = true;
    switch (host_type) {
        case IBM_HOST_DOUBLE: return {CAE_SQL_FLOAT, 8, false};
        case IBM_HOST_DECIMAL:
        case IBM_HOST_MONEY: return {CAE_SQL_DECIMAL, cae_decimal_length(precision, scale), false};
        case IBM_HOST_SHORT: return {CAE_SQL_SMALLINT, 2, false};
        case IBM_HOST_DATE: return {CAE_SQL_DATE, CAE_DATE_LENGTH, false};
        case IBM_HOST_TIME: return {CAE_SQL_TIME, CAE_TIME_LENGTH, false};
        // Only TIMESTAMP text is fetched into the driver's area; DATE and TIME text goes straight
        // into the host's buffer.
        case IBM_HOST_TIMESTAMP: return {CAE_SQL_TIMESTAMP, CAE_TIMESTAMP_LENGTH, true};
        // INTEGER is described as host type 5, which is bound as the other longs.
        case IBM_HOST_INTEGER:
        case IBM_HOST_LONG_19:
        case IBM_HOST_LONG_20:
        case IBM_HOST_LONG_22: return {CAE_SQL_INTEGER, 4, false};
        default: *known = false; return {0, 0, false};
    }
}

// SQLLEN is a signed 16-bit word. A host length of 2 less 3 gives -1 and becomes 0; anything above
// 32767 becomes 32767.
int16_t short_length(int32_t length) { return static_cast<int16_t>(std::clamp<int32_t>(length, 0, INT16_MAX)); }

// The entry's host type is asked first. Only when it names neither a fixed nor a varying type does
// the described type_id decide, and what is left is bound as CHAR.
Binding bind_list_type(const ColumnEntry& e) {
    bool known;
    const Binding fixed = bind_fixed(e.host_type, static_cast<uint8_t>(e.precision), static_cast<uint8_t>(e.scale),
                                     &known);
    if (known) return fixed;
    if (e.host_type == IBM_HOST_VARCHAR) return {CAE_SQL_VARCHAR, short_length(e.length - 3), false};
    if (e.host_type == IBM_HOST_LONG_VARCHAR) return {CAE_SQL_LONG_VARCHAR, short_length(e.length - 3), false};
    if (e.type_id == IBM_TYPE_VARCHAR) return {CAE_SQL_VARCHAR, short_length(e.length - 3), false};
    if (e.type_id == IBM_TYPE_LONG_VARCHAR) return {CAE_SQL_LONG_VARCHAR, short_length(e.length - 3), false};
    return {CAE_SQL_CHAR, short_length(e.length - 1), false};
}

// ibm_describe_host_columns stores a decimal's precision in this byte.
uint8_t host_precision(const HostColumnEntry& e) { return e.host_0x1a[0]; }

Binding bind_host_type(const HostColumnEntry& e) {
    bool known;
    const Binding fixed = bind_fixed(e.host_type, host_precision(e), static_cast<uint8_t>(e.scale), &known);
    if (known) return fixed;
    if (e.host_type == IBM_HOST_VARCHAR) return {CAE_SQL_VARCHAR, short_length(e.length - 3), false};
    if (e.host_type == IBM_HOST_LONG_VARCHAR) return {CAE_SQL_LONG_VARCHAR, short_length(e.length - 3), false};
    // kind is the raw SQLTYPE that ibm_describe_host_columns stored, nullable form included, so it
    // is reduced to its base before comparing.
    const int16_t described = cae_base_type(static_cast<int16_t>(e.kind));
    // The raw SQLLEN is the column's: never more than the host's variable holds.
    const int16_t raw = short_length(e.returned_length);
    // With a column of SQLLEN 50, a host length of 23 binds min(50, 20) = 20, while a host length
    // of 103 binds 50.
    const int16_t varying = std::min(raw, short_length(e.length - 3));
    if (described == CAE_SQL_LONG_VARCHAR) return {CAE_SQL_LONG_VARCHAR, varying, false};
    if (described == CAE_SQL_VARCHAR) return {CAE_SQL_VARCHAR, varying, false};
    // A returned_length of 0 or less gives no column length to go by, so such a column takes the
    // host's length less one, as below.
    if (described == CAE_SQL_CHAR && e.returned_length > 0)
        return {CAE_SQL_CHAR, std::min(raw, short_length(e.length - 1)), false};
    return {CAE_SQL_CHAR, short_length(e.length - 1), false};
}

// The timestamp values the bindings put in the area, when they fit there.
template <typename Entries>
bool timestamps_fit(DriverContext* ctx, int count, Entries binding_of) {
    // Counted before anything is bound, since bind_variable indexes the area without a check: 100
    // timestamps pass, 101 are refused. binding_of is called again while binding and must give the
    // same answers.
    int timestamps = 0;
    for (int i = 0; i < count; ++i) timestamps += binding_of(i).timestamp ? 1 : 0;
    if (timestamps <= IBM_TIMESTAMP_AREA_VALUES) return true;
    // The cursor cannot be fetched: it is closed and its slot given back.
    ibm_close_cursor(ctx);
    drv_fail_with(ctx, IBM_STR_TOO_MANY_TIMESTAMPS);
    return false;
}

void bind_variable(CaeSqlvar& variable, int index, const Binding& b, void* buffer, bool nullable, int* timestamp) {
    IbmFetchAreas& areas = ibm_fetch_areas();
    variable.sqlind = &areas.indicators[index];
    // The slot number moves on only for timestamps, so INTEGER, TIMESTAMP, DATE, TIMESTAMP use
    // slots 0 and 1.
    variable.sqldata = b.timestamp ? areas.timestamps[(*timestamp)++] : static_cast<char*>(buffer);
    // An SQLTYPE one above its base means nullable, which tells the client to set the indicator.
    variable.sqltype = static_cast<int16_t>(b.sqltype + (nullable ? 1 : 0));
    variable.sqllen = b.sqllen;
}

// ---- Fetching ----

enum class AtEnd { close, keep_open };

// FETCH of the context's section into the kept variables; true when a row
// came, with return code 2 when a value was cut.
bool fetch_row(DriverContext* ctx, IbmConnection* conn, AtEnd at_end) {
    // Without a kept descriptor there is nowhere to put a row, so the answer is the end of the
    // rows and no call is sent.
    if (!conn || !conn->kept_descriptor) {
        ctx->return_code = STATUS_NO_MORE_ROWS;
        return false;
    }
    load_kept(conn);
    // The client sets indicators for nullable variables only, and the area is shared. Without
    // clearing, a negative left by an earlier row could pass for a null in this one.
    std::memset(ibm_fetch_areas().indicators, 0, sizeof(int16_t) * conn->column_count);
    // Once a cursor has been closed at its end and its slot given back, a further fetch ends here
    // with the same answer.
    if (!call_own_slot(ctx, CAE_CALL_FETCH)) {
        ctx->return_code = STATUS_NO_MORE_ROWS;
        return false;
    }
    // Copied first so that the test after the report still sees the FETCH's own code. Any code but
    // zero, a positive one too, means no row; only the end of the rows closes the cursor here.
    const int32_t code = ibm_sqlca().sqlcode;
    if (code != 0) {
        ibm_report_sqlca_error(ctx);
        if (code == CAE_NOT_FOUND && at_end == AtEnd::close) ibm_close_cursor(ctx);
        return false;
    }
    // SQLWARN1 is the client's mark for a cut value. The row still counts as fetched; without the
    // mark the return code is left as it was.
    if (ibm_sqlca().sqlwarn[1] == 'W') ctx->return_code = STATUS_ROW_WARNING;
    return true;
}

}  // namespace

// One instance for all contexts, alive until the program ends, so the addresses saved in kept
// descriptors stay good. The next fetch overwrites its values, so a row has to be converted before
// then.
IbmFetchAreas& ibm_fetch_areas() {
    static IbmFetchAreas areas;
    return areas;
}

void ibm_describe_statement(DriverContext* ctx) {
    IbmConnection* conn = describe_statement(ctx);
    if (!conn) return;
    // With a zero word_arg the columns are only listed, and a descriptor kept earlier remains the
    // one that binding and fetching use.
    if (ctx->word_arg != 0) keep_sqlda(ctx, conn);
    list_described_columns(ctx);
}

// Needs both a kept descriptor and a column list, so a describe with a non-zero word_arg comes
// first; otherwise it returns without an error.
void ibm_bind_output(DriverContext* ctx) {
    IbmConnection* conn = ibm_connection(ctx);
    if (!conn || !conn->kept_descriptor || !ctx->column_list) return;
    std::vector<ColumnEntry*> entries;
    // The walk stops at the shorter of list and descriptor, so no variable outside the kept copy
    // is bound.
    for (HostListNode* node = ctx->column_list->head; node && entries.size() < conn->column_count; node = node->next)
        entries.push_back(static_cast<ColumnEntry*>(node->item));
    const auto binding_of = [&entries](int i) { return bind_list_type(*entries[static_cast<size_t>(i)]); };
    if (!timestamps_fit(ctx, static_cast<int>(entries.size()), binding_of)) return;
    // The SQLDA may hold another statement's variables by now, hence load, bind, then save for the
    // fetches to come.
    load_kept(conn);
    int timestamp = 0;
    for (size_t i = 0; i < entries.size(); ++i)
        bind_variable(ibm_sqlda().sqlvar[i], static_cast<int>(i), binding_of(static_cast<int>(i)), entries[i]->buffer,
                      entries[i]->nullable == kNullsAllowed, &timestamp);
    save_kept(conn);
}

void ibm_fetch_next(DriverContext* ctx) {
    IbmConnection* conn = ibm_connection(ctx);
    if (fetch_row(ctx, conn, AtEnd::close)) ibm_convert_row(ctx, ibm_sqlda());
}

void ibm_get_column_count(DriverContext* ctx) {
    IbmConnection* conn = describe_statement(ctx);
    if (!conn) return;
    // The descriptor is kept without any condition here, since the host column commands build on
    // it. The count answered is that of the kept copy, so it is 0 when the copy could not be made.
    keep_sqlda(ctx, conn);
    ctx->result = conn->column_count;
}

void ibm_describe_host_columns(DriverContext* ctx) {
    IbmConnection* conn = ibm_connection(ctx);
    if (!conn || !conn->kept_descriptor || !ctx->column_array) return;
    load_kept(conn);
    const int count = std::min<int>(ctx->column_count, conn->column_count);
    for (int i = 0; i < count; ++i) {
        const CaeSqlvar& v = ibm_sqlda().sqlvar[i];
        HostColumnEntry& e = ctx->column_array[i];
        e.kind = static_cast<uint16_t>(v.sqltype);
        const int16_t base = cae_base_type(v.sqltype);
        // Integers get only kind and host type; the entry's length, precision and scale stay as
        // the host left them.
        if (base == CAE_SQL_INTEGER || base == CAE_SQL_SMALLINT) {
            e.host_type = base == CAE_SQL_INTEGER ? IBM_HOST_INTEGER : IBM_HOST_SHORT;
            continue;
        }
        const ListDescription d = describe_list_type(v.sqltype, v.sqllen);
        e.host_type = d.host_type;
        e.length = d.length;
        // The raw SQLLEN is saved for bind_host_type, which uses it to bind no more than the
        // column holds.
        if (base == CAE_SQL_VARCHAR || base == CAE_SQL_LONG_VARCHAR || d.host_type == IBM_HOST_CHAR)
            e.returned_length = v.sqllen;
        if (base == CAE_SQL_DECIMAL) {
            e.host_0x1a[0] = static_cast<uint8_t>(cae_decimal_precision(v.sqllen));
            e.scale = static_cast<uint16_t>(cae_decimal_scale(v.sqllen));
        }
    }
}

// Relies on the kind, returned_length and precision that ibm_describe_host_columns stored, while
// host_type, length and value are read as they stand in the array at this moment.
void ibm_bind_host_columns(DriverContext* ctx) {
    IbmConnection* conn = ibm_connection(ctx);
    if (!conn || !conn->kept_descriptor || !ctx->column_array) return;
    const int count = std::min<int>(ctx->column_count, conn->column_count);
    const auto binding_of = [ctx](int i) { return bind_host_type(ctx->column_array[i]); };
    if (!timestamps_fit(ctx, count, binding_of)) return;
    load_kept(conn);
    ibm_sqlda().sqld = static_cast<int16_t>(conn->column_count);
    int timestamp = 0;
    for (int i = 0; i < count; ++i) {
        const HostColumnEntry& e = ctx->column_array[i];
        bind_variable(ibm_sqlda().sqlvar[i], i, binding_of(i), e.value, cae_nullable(static_cast<int16_t>(e.kind)),
                      &timestamp);
    }
    save_kept(conn);
}

void ibm_fetch_host_columns(DriverContext* ctx) {
    IbmConnection* conn = ibm_connection(ctx);
    // The positioned cursor stays open at the end of its rows.
    const AtEnd at_end = ibm_positioned_mode(ctx) ? AtEnd::keep_open : AtEnd::close;
    // fetch_row has filled the SQLDA and the shared areas, and the conversion follows at once,
    // before another fetch can replace them.
    if (fetch_row(ctx, conn, at_end)) ibm_convert_host_columns(ctx, ibm_sqlda());
}
