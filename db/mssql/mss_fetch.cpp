// The column-list path of the painters: the description of the current
// result into column_list, the binding of the host's buffers to it, and the
// fetch of each row with its conversion into the host's forms.
#include <algorithm>
#include <cstring>

#include "db/common/catalog_records.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_text.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_values.h"

namespace {

// The name block of a listed column, its NUL included.
constexpr uint32_t kNameBlockSize = 130;
// What the column-list binds of numbers pass as their length.
constexpr DBINT kNumberBindLength = 44;
constexpr DBINT kTimestampBindLength = 30;
// A bit bound as text needs room for its digit and the NUL.
constexpr DBINT kBitBindLength = 2;
constexpr char kIdentityName[] = "c_identity";

struct ListBind {
    int16_t type;
    DBINT length;
};

ListBind bind_of(const ColumnEntry& e) {
    // Copied: a field of the packed entry cannot bind to a reference.
    const DBINT length = e.length;
    // A length of 0 or less would ask the library for the whole value.
    const DBINT room = std::max<DBINT>(length, 1);
    switch (e.host_type) {
        case 3: case 21: return {FLT8BIND, kNumberBindLength};
        case 4:
        case 17:
            if (e.type_id == 12) return {MONEYBIND, kNumberBindLength};
            if (e.type_id == 16) return {SMALLMONEYBIND, kNumberBindLength};
            return {NTBSTRINGBIND, kNumberBindLength};
        case 5: case 20: case 22: return {INTBIND, kNumberBindLength};
        case 6: case 19: return {SMALLBIND, kNumberBindLength};
        case 9: return {e.type_id == 17 ? SMALLDATETIMEBIND : DATETIMEBIND, room};
        case 11: return {TINYBIND, kNumberBindLength};
        case 14: return {CHARBIND, room};
        case 15: return {e.type_id == 9 ? VARYBINBIND : BINARYBIND, room};
        case 16: return {NTBSTRINGBIND, std::max<DBINT>(length, kBitBindLength)};
        case 18: return {NTBSTRINGBIND, kTimestampBindLength};
        default: return {NTBSTRINGBIND, room};
    }
}

bool is_decimal_text(const ColumnEntry& e) {
    return (e.host_type == 4 || e.host_type == 17) && e.type_id != 12 && e.type_id != 16;
}

void* zeroed(DriverContext* ctx, uint32_t size, uint32_t owner) {
    void* block = host_mem_alloc(ctx->pool, size, owner);
    if (block) std::memset(block, 0, size);
    return block;
}

// Identity and nullability of a plain column from the server's description
// of regular column info_number; answers whether the record described it.
bool take_column_info(DriverContext* ctx, DbapiColumnInfo* record, ColumnEntry* e, int16_t* info_number) {
    if (dbapi_column_info(mss_dbproc(ctx), DBCOLINFO_REGULAR, *info_number, record) == FAIL) {
        mss_discard_messages(ctx);
        ++*info_number;
        e->is_identity = std::strcmp(e->name, kIdentityName) == 0;
        return false;
    }
    if (std::strcmp(record->name, e->name) != 0) return false;
    ++*info_number;
    e->is_identity = record->identity;
    e->nullable = record->nullable ? 20 : 21;
    return true;
}

// The entry of result column `column`, or NULL when memory ran out.
ColumnEntry* describe_column(DriverContext* ctx, DbapiColumnInfo* record, int16_t column, int16_t* info_number) {
    const DBPROC dbproc = mss_dbproc(ctx);
    auto* e = static_cast<ColumnEntry*>(zeroed(ctx, sizeof(ColumnEntry), ctx->alloc_owner));
    auto* name = static_cast<char*>(host_mem_alloc(ctx->pool, kNameBlockSize, 0));
    if (!e || !name) {
        if (e) host_mem_free(ctx->pool, e);
        if (name) host_mem_free(ctx->pool, name);
        return nullptr;
    }
    const DBINT length = dbcollen(dbproc, column);
    const int16_t type = dbcoltype(dbproc, column);
    char* work = mss_connection(ctx)->work_buffer;
    drv_copy_bounded(work, MSS_WORK_BUFFER_SIZE, dbcolname(dbproc, column));
    drv_copy_bounded(name, kNameBlockSize, work);
    e->name = name;
    bool described = false;
    if (mss_is_plain_identifier(ctx, name)) described = take_column_info(ctx, record, e, info_number);
    else e->is_expression = 1;
    e->display_words[0] = 4;
    e->display_words[1] = 6;
    const MssColumnType t = mss_column_type(type, length, name, described ? record->precision : 0,
                                            described ? record->scale : 0, MssDescription::column_list);
    e->host_type = t.host_type;
    e->type_id = t.type_id;
    e->length = t.length;
    e->precision = t.precision;
    e->scale = t.scale;
    return e;
}

void list_columns(DriverContext* ctx, int16_t count) {
    auto* record = static_cast<DbapiColumnInfo*>(zeroed(ctx, sizeof(DbapiColumnInfo), ctx->alloc_owner));
    ctx->column_list = record ? host_list_create(ctx->pool, 0) : nullptr;
    int16_t info_number = 1;
    for (int16_t column = 1; ctx->column_list && column <= count; ++column) {
        record->size = sizeof(DbapiColumnInfo);
        ColumnEntry* e = describe_column(ctx, record, column, &info_number);
        if (!e) break;
        if (!drv_list_append(ctx->column_list, e)) {
            host_mem_free(ctx->pool, e->name);
            host_mem_free(ctx->pool, e);
            break;
        }
    }
    if (!record || !ctx->column_list || ctx->column_list->count != count) mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
    if (record) host_mem_free(ctx->pool, record);
}

enum class Fetched { row, end, failed };

// dbnextrow and the message rule; at the end return code 1, a failure reported.
Fetched fetch_one_row(DriverContext* ctx) {
    const int16_t answer = dbnextrow(mss_dbproc(ctx));
    if (answer == DB_NO_MORE_ROWS) {
        ctx->return_code = STATUS_NO_MORE_ROWS;
        return Fetched::end;
    }
    if (answer == FAIL) {
        mss_set_error_from_server(ctx);
        return Fetched::failed;
    }
    return mss_take_row_messages(ctx) ? Fetched::row : Fetched::failed;
}

}  // namespace

void mss_describe_results(DriverContext* ctx) {
    const uint16_t word_arg = ctx->word_arg;
    host_reset_statement(ctx);
    if (mss_refused_without_connection(ctx)) return;
    const int16_t count = dbnumcols(mss_dbproc(ctx));
    if (count > 0) list_columns(ctx, count);
    if (word_arg == 0) mss_cancel(ctx);
}

void mss_bind_results(DriverContext* ctx) {
    const DBPROC dbproc = mss_dbproc(ctx);
    int16_t column = 1;
    for (HostListNode* node = ctx->column_list ? ctx->column_list->head : nullptr; node; node = node->next, ++column) {
        auto* e = static_cast<ColumnEntry*>(node->item);
        const ListBind bind = bind_of(*e);
        auto* buffer = static_cast<char*>(e->buffer);
        // Overwritten by the bind; kept as the host has always seen it.
        if (is_decimal_text(*e) && buffer) {
            buffer[0] = '&';
            buffer[1] = static_cast<char>(e->scale);
        }
        if (dbbind(dbproc, column, bind.type, bind.length, buffer) == FAIL) {
            mss_set_error_from_server(ctx);
            return;
        }
    }
}

void mss_convert_row(DriverContext* ctx) {
    const DBPROC dbproc = mss_dbproc(ctx);
    // A list described for another result may be longer than this one.
    const int16_t count = dbnumcols(dbproc);
    bool cut = false;
    int16_t column = 1;
    for (HostListNode* node = ctx->column_list ? ctx->column_list->head : nullptr; node; node = node->next, ++column) {
        auto* e = static_cast<ColumnEntry*>(node->item);
        if (!e->buffer || !e->indicator) continue;
        if (column > count) {
            *e->indicator = -1;
            continue;
        }
        const MssFetchedValue value{e->buffer,    static_cast<const char*>(e->buffer), e->indicator, e->length,
                                    bind_of(*e).length, e->host_type, e->type_id, dbdatlen(dbproc, column)};
        cut |= mss_convert_value(ctx->pool, value);
    }
    if (cut) ctx->return_code = STATUS_ROW_WARNING;
}

void mss_fetch_row(DriverContext* ctx) {
    if (fetch_one_row(ctx) == Fetched::row) mss_convert_row(ctx);
}

void mss_fetch_row_or_next_result(DriverContext* ctx) {
    const Fetched fetched = fetch_one_row(ctx);
    if (fetched == Fetched::row) mss_convert_row(ctx);
    if (fetched != Fetched::end) return;
    switch (dbresults(mss_dbproc(ctx))) {
        case DB_NO_MORE_RESULTS: ctx->return_code = STATUS_NO_MORE_RESULTS; break;
        case FAIL: mss_set_error_from_server(ctx); break;
        default: break;
    }
}
