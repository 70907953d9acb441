// Bind values as the host makes them, for the drivers' tests of
// CMD_BIND_VALUES: the records and their value blocks from the context's
// pool, and the host's date-time values.
#pragma once

#include <algorithm>
#include <cstring>

#include "db/common/context.h"
#include "db/common/host_services.h"
#include "db/common/sql_records.h"

// A host date-time value of a calendar date and time of day.
inline HostDateTime host_date_time(int year, int month, int day, int hour, int minute, int second,
                                   int32_t microseconds = 0) {
    HostDateTime value{};
    value.microseconds = microseconds;
    value.year = static_cast<int16_t>(year - 1900);
    value.month = static_cast<uint8_t>(month - 1);
    value.day = static_cast<uint8_t>(day);
    value.hour = static_cast<uint8_t>(hour);
    value.minute = static_cast<uint8_t>(minute);
    value.second = static_cast<uint8_t>(second);
    return value;
}

// A bind value as the host makes it: the record and the value's block
// (the size its host type takes) from the context's pool, appended to the
// host's list; length is the number of bytes at value.  A NULL has the
// host's 32-bit indicator -1, so both of its halves read as negative.
inline BindValue* add_bind_value(DriverContext* ctx, HostList* list, const char* name, uint16_t host_type,
                                 const void* value, int32_t length, int32_t declared_length = 0, bool null = false) {
    auto* v = static_cast<BindValue*>(host_mem_alloc(ctx->pool, sizeof(BindValue), 1));
    std::memset(v, 0, sizeof *v);
    std::strncpy(v->name, name, sizeof v->name);
    v->host_type = host_type;
    v->length = length;
    v->declared_length = declared_length;
    v->indicator = null ? -1 : 0;
    v->null_mark = null ? -1 : 0;
    const size_t size = host_type == 3 ? 8 : host_type == 4 ? 16 : (host_type >= 7 && host_type <= 9) ? 12
                                                                   : static_cast<size_t>(length) + 1;
    v->value = host_mem_alloc(ctx->pool, static_cast<uint32_t>(size), 1);
    std::memset(v->value, 0, size);
    if (value) std::memcpy(v->value, value, std::min(size, static_cast<size_t>(length)));
    host_list_append(list, v);
    return v;
}

// Gives back a bind list of the host's with its records and their values.
inline void free_bind_values(DriverContext* ctx, HostList* list) {
    for (void* item = host_list_first(list); item; item = host_list_next(list)) {
        if (void* value = static_cast<BindValue*>(item)->value) host_mem_free(ctx->pool, value);
        host_mem_free(ctx->pool, item);
    }
    host_list_destroy(list);
}
