// The host's value list as the client's input items: one 28-byte item per
// value, numbers as they are, decimals as text, dates as the client's day
// numbers, times and date-times as the client's datetime values, NULL as
// the client's null text.
#include <cstdio>
#include <cstring>

#include "db/common/drv_messages.h"
#include "db/common/host_services.h"
#include "db/common/sql_records.h"
#include "db/informix/inf_statements.h"

namespace {

constexpr int kDecimalTextSize = 45;
constexpr uint16_t kLongestText = 0xFFFF;
// The date is written with this mask and read back with it, so that no
// setting of the client decides which field is the month.
constexpr char kDateMask[] = "mm/dd/yyyy";

bool is_null(const BindValue& v) { return v.null_mark & 0x8000; }

void fill(EsqlItem& item, uint16_t type, std::size_t length, void* value) {
    item.type = type;
    item.length = static_cast<uint16_t>(length);
    item.data = static_cast<char*>(value);
}

// The converted value in the host value's place, the old one given back.
void replace_value(DriverContext* ctx, BindValue& v, void* converted) {
    host_mem_free(ctx->pool, v.value);
    v.value = converted;
}

HostDateTime date_time_of(const BindValue& v) {
    HostDateTime value;
    std::memcpy(&value, v.value, sizeof value);
    return value;
}

// A failure of the client's conversion, reported as its failures are.
bool converted(DriverContext* ctx, int32_t status) {
    if (status == 0) return true;
    esql_sqlca.sqlcode = status;
    inf_set_error_from_sqlca(ctx);
    return false;
}

// The client's form of a value in a pool block of its own, in the host
// value's place.
bool bind_copy(DriverContext* ctx, BindValue& v, EsqlItem& item, uint16_t type, const void* bytes, std::size_t size) {
    void* copy = host_mem_alloc(ctx->pool, static_cast<uint32_t>(size), 0);
    if (!copy) return false;
    std::memcpy(copy, bytes, size);
    replace_value(ctx, v, copy);
    fill(item, type, size, copy);
    return true;
}

bool bind_decimal(DriverContext* ctx, BindValue& v, EsqlItem& item) {
    auto* text = static_cast<char*>(host_mem_alloc(ctx->pool, kDecimalTextSize, 0));
    if (!text) return false;
    host_decimal_to_text(text, static_cast<const HostDecimal*>(v.value));
    replace_value(ctx, v, text);
    fill(item, ESQL_C_VCHAR, std::strlen(text), text);
    return true;
}

bool bind_date(DriverContext* ctx, BindValue& v, EsqlItem& item) {
    const HostDateTime value = date_time_of(v);
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", value.month + 1, value.day, value.year + 1900);
    int32_t day = 0;
    if (!converted(ctx, esql_date_from_text(text, kDateMask, &day))) return false;
    return bind_copy(ctx, v, item, ESQL_C_DATE, &day, sizeof day);
}

// A time or a date-time through its text into the client's datetime value.
bool bind_datetime(DriverContext* ctx, BindValue& v, EsqlItem& item, bool with_date) {
    const HostDateTime value = date_time_of(v);
    const unsigned long fraction = static_cast<unsigned long>(static_cast<uint32_t>(value.microseconds) / 10);
    char text[64];
    if (with_date)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%5.5lu", value.year + 1900, value.month + 1,
                      value.day, value.hour, value.minute, value.second, fraction);
    else
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%5.5lu", value.hour, value.minute, value.second, fraction);
    EsqlDateTime client{};
    client.qualifier = with_date ? ESQL_YEAR_TO_FRACTION5 : ESQL_HOUR_TO_FRACTION5;
    if (!converted(ctx, esql_datetime_from_text(text, &client))) return false;
    return bind_copy(ctx, v, item, ESQL_C_DATETIME, &client, sizeof client);
}

// A text is read up to its NUL, and no further than the length the host
// gives it; one longer than an item's length can say is refused, not cut.
bool bind_text(DriverContext* ctx, BindValue& v, EsqlItem& item) {
    const char* text = static_cast<const char*>(v.value);
    std::size_t limit = kLongestText + 1u;
    if (v.length > 0 && static_cast<std::size_t>(v.length) < limit) limit = static_cast<std::size_t>(v.length);
    const std::size_t length = text ? strnlen(text, limit) : 0;
    if (length > kLongestText) {
        drv_fail_with(ctx, INF_STR_BIND_VALUE_TOO_LONG);
        return false;
    }
    fill(item, ESQL_C_VCHAR, length, v.value);
    return true;
}

bool bind_value(DriverContext* ctx, InfConnection* conn, BindValue& v, EsqlItem& item) {
    if (is_null(v)) {
        esql_set_null(ESQL_C_VCHAR, conn->null_value);
        fill(item, ESQL_C_VCHAR, 0, conn->null_value);
        return true;
    }
    switch (v.host_type) {
        case HOST_VALUE_DOUBLE: fill(item, ESQL_C_DOUBLE, sizeof(double), v.value); return true;
        case HOST_VALUE_DECIMAL: return bind_decimal(ctx, v, item);
        case HOST_VALUE_SHORT:
        case HOST_VALUE_SHORT_2: fill(item, ESQL_C_SHORT, sizeof(int16_t), v.value); return true;
        case HOST_VALUE_LONG:
        case HOST_VALUE_LONG_2:
        case HOST_VALUE_LONG_3: fill(item, ESQL_C_LONG, sizeof(int32_t), v.value); return true;
        case HOST_VALUE_FLOAT: fill(item, ESQL_C_FLOAT, sizeof(float), v.value); return true;
        case HOST_VALUE_DATE: return bind_date(ctx, v, item);
        case HOST_VALUE_TIME: return bind_datetime(ctx, v, item, false);
        case HOST_VALUE_DATETIME: return bind_datetime(ctx, v, item, true);
        default: return bind_text(ctx, v, item);
    }
}

void bind_list(DriverContext* ctx, InfConnection* conn, HostList* list) {
    conn->flags |= INF_BOUND;
    conn->bind_count = list->count;
    const uint32_t size = static_cast<uint32_t>(list->count) * sizeof(EsqlItem);
    conn->bind_items = static_cast<EsqlItem*>(host_mem_alloc(ctx->pool, size, 0));
    if (!conn->bind_items) {
        conn->bind_count = 0;
        conn->flags &= static_cast<uint8_t>(~INF_BOUND);
        return;
    }
    std::memset(conn->bind_items, 0, size);
    EsqlItem* item = conn->bind_items;
    for (HostListNode* node = list->head; node && item < conn->bind_items + conn->bind_count; node = node->next) {
        if (bind_value(ctx, conn, *static_cast<BindValue*>(node->item), *item++)) continue;
        // Nothing half bound is ever sent.
        inf_drop_bind_items(ctx);
        conn->flags &= static_cast<uint8_t>(~INF_BOUND);
        return;
    }
}

}  // namespace

void inf_bind_arguments(DriverContext* ctx, int keep) {
    InfConnection* conn = inf_connection(ctx);
    if (!conn) return;
    inf_drop_bind_items(ctx);
    HostList* list = ptr_from_u32<HostList>(ctx->first_arg);
    // One list is kept at a time: one kept before and not executed goes back.
    if (keep && conn->kept_values != list) inf_release_kept_values(ctx);
    if (keep) conn->kept_values = list;
    if (ctx->return_code == STATUS_OK && list && list->count != 0) bind_list(ctx, conn, list);
    if (keep) conn->flags |= INF_KEPT_VALUES;
}
