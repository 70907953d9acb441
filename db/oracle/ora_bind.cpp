// Binding host values to the placeholders of the prepared statement, by
// name, with the host-to-Oracle type table; and the Oracle DATE.
#include "db/oracle/ora_bind.h"
#include "db/oracle/ora_statement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "db/common/drv_lists.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "platform/oci/oci.h"

namespace {

// Sizes a buffer for a decimal as text, with its NUL; bind_cached binds all 45 bytes, bind_direct
// only the part in use.
constexpr int kDecimalTextSize = 45;
constexpr int kCharzSize = 256;
constexpr int kDateSize = 7;
constexpr int kCursorSize = 64;

// Host type codes of bound values.
enum : uint16_t {
    HOST_DOUBLE = 3,
    HOST_DECIMAL = 4,
    HOST_SHORT = 6,
    HOST_DATE = 7,
    HOST_TIME = 8,
    HOST_DATETIME = 9,
    HOST_BLOB = 15,
    HOST_SHORT_2 = 19,
    HOST_LONG = 20,
    HOST_FLOAT = 21,
    HOST_LONG_2 = 22,
};

// The size serves both as the bytes to allocate for a slot and as the length told to the client,
// so it must cover whatever is later copied in.
struct Shape {
    int32_t size;
    int type;
};

// Text is whatever is not listed here, host types 1 and 2 included. A new fixed-size host type
// must be added here, in shape_of and in the switch of bind_cached, or it is bound as a string.
bool is_text(const BindValue& v) {
    switch (v.host_type) {
        case HOST_DOUBLE: case HOST_DECIMAL: case HOST_SHORT: case HOST_SHORT_2: case HOST_DATE: case HOST_TIME:
        case HOST_DATETIME: case HOST_LONG: case HOST_LONG_2: case HOST_FLOAT: return false;
        case HOST_BLOB: return v.external_type != ORA_CURSOR_MARKER;
        default: return true;
    }
}

bool is_date(uint16_t host_type) {
    return host_type == HOST_DATE || host_type == HOST_TIME || host_type == HOST_DATETIME;
}

// Size and external type of a value by its host type.
Shape shape_of(const BindValue& v) {
    switch (v.host_type) {
        case HOST_DOUBLE: return {8, OCI_TYPE_FLOAT};
        case HOST_DECIMAL: return {kDecimalTextSize, OCI_TYPE_STRING};
        case HOST_SHORT: case HOST_SHORT_2: return {2, OCI_TYPE_INTEGER};
        case HOST_DATE: case HOST_TIME: case HOST_DATETIME: return {kDateSize, OCI_TYPE_DATE};
        case HOST_LONG: case HOST_LONG_2: return {4, OCI_TYPE_INTEGER};
        case HOST_FLOAT: return {4, OCI_TYPE_FLOAT};
        default: break;
    }
    if (v.host_type == HOST_BLOB && v.external_type == ORA_CURSOR_MARKER) return {kCursorSize, OCI_TYPE_CURSOR};
    // The extra byte is for the NUL: a text of 10 characters takes 11 bytes.
    return {v.length + 1, OCI_TYPE_STRING};
}

// The buffer of a cached slot for a value: short texts of host types 1 and
// 2 get a CHARZ buffer that later, longer values still fit.
Shape slot_shape(const BindValue& v) {
    // A declared length of 0 keeps a text out of the CHARZ case. With 5 characters and a declared
    // length of 20 the slot gets 256 bytes; with a declared length of 0 it gets 6 bytes and the
    // string type.
    if ((v.host_type == 1 || v.host_type == 2) && v.length <= 255 && v.declared_length <= 255 &&
        v.declared_length != 0)
        return {kCharzSize, OCI_TYPE_CHARZ};
    return shape_of(v);
}

int16_t* indicator_of(BindValue* v) {
    return reinterpret_cast<int16_t*>(reinterpret_cast<char*>(v) + offsetof(BindValue, indicator));
}

// A placeholder name is 50 bytes that need not end in a NUL.
void name_of(const BindValue& v, char (&out)[sizeof BindValue::name + 1]) {
    std::memcpy(out, v.name, sizeof v.name);
    out[sizeof v.name] = '\0';
}

// Collects the items in list order without copying them, so the pointers last only as long as the
// items do. A null list gives an empty vector.
std::vector<BindValue*> values_of(HostList* list) {
    std::vector<BindValue*> values;
    for (HostListNode* node = list ? list->head : nullptr; node; node = node->next)
        values.push_back(static_cast<BindValue*>(node->item));
    return values;
}

// Writes the decimal with the host's separator: with a comma set, 12.5 becomes "12,5"; with a
// separator of 0 the point stays. The caller provides kDecimalTextSize bytes.
void decimal_text(DriverContext* ctx, const void* decimal, char* out) {
    host_decimal_to_text(out, static_cast<const HostDecimal*>(decimal));
    if (ctx->decimal_separator)
        if (char* point = std::strchr(out, '.')) *point = static_cast<char>(ctx->decimal_separator);
}

// The DATE of a host date, time or date-time value.
void date_of(uint16_t host_type, const void* value, unsigned char* date) {
    // Works on a copy, so the host's value stays unchanged and needs no alignment. A full
    // HostDateTime is read even for a plain date or time.
    HostDateTime v;
    std::memcpy(&v, value, sizeof v);
    if (host_type == HOST_DATE) v.hour = v.minute = v.second = 0;
    if (host_type == HOST_TIME) {
        // Years count from 1900 and months from 0, so a bare time is sent as that time on 1
        // January 1900.
        v.year = 0;
        v.month = 0;
        v.day = 1;
    }
    ora_date_to_oracle(&v, date);
}

// The client keeps the addresses of the buffer and of the indicator and reads them at execution,
// so both must stay in place until then. On failure the error is already in ctx.
bool bind(DriverContext* ctx, void* cursor, BindValue* v, void* buffer, Shape shape) {
    if (obndrv(static_cast<OciArea*>(cursor), v->name, -1, buffer, shape.size, shape.type, -1, indicator_of(v),
               nullptr, -1, -1) == 0)
        return true;
    ora_set_error(ctx, cursor);
    return false;
}

// Runs over the whole list before anything is bound, so one oversized value stops the statement
// with no placeholder touched. A length of 65535 passes, 65536 is refused; true means refused,
// with the message set.
bool refuse_long_values(DriverContext* ctx, const std::vector<BindValue*>& values) {
    for (const BindValue* v : values) {
        if (v->length < ORA_BIND_VALUE_LIMIT) continue;
        char format[100], name[sizeof BindValue::name + 1];
        drv_load_string(ORA_STR_BIND_VALUE_TOO_BIG, format, sizeof format);
        name_of(*v, name);
        wsprintf(ctx->message, format, name, static_cast<long>(v->length));
        ctx->return_code = STATUS_MESSAGE;
        return true;
    }
    return false;
}

// Gives back the slots of a cache entry that were never bound, with their list.
void drop_slots(DriverContext* ctx, StatementCacheEntry* entry) {
    // Frees only the slots, not the buffers in slot->value, so it fits only slots that bind_cached
    // has not yet given a buffer.
    for (void* slot : values_of(entry->bind_slots)) host_mem_free(ctx->pool, slot);
    host_list_destroy_2(entry->bind_slots);
    entry->bind_slots = nullptr;
}

// A slot per value, in the values' order; all of them or none (and the
// message): a list short of a slot would leave a placeholder unbound at
// every later execution.
bool make_slots(DriverContext* ctx, StatementCacheEntry* entry, const std::vector<BindValue*>& values) {
    entry->bind_slots = host_list_create(ctx->pool, ctx->alloc_owner);
    if (!entry->bind_slots) {
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        return false;
    }
    for (const BindValue* v : values) {
        auto* slot = static_cast<BindValue*>(host_mem_alloc(ctx->pool, sizeof(BindValue), ctx->alloc_owner));
        if (slot) {
            // The null value left by the clearing is how bind_cached recognises a slot that still
            // needs a buffer and a bind.
            std::memset(slot, 0, sizeof *slot);
            slot->length = v->length;
            slot->copied = v->copied;
            slot->host_type = v->host_type;
            slot->external_type = v->external_type;
            slot->declared_length = v->declared_length;
            std::memcpy(slot->name, v->name, sizeof slot->name);
        }
        if (!slot || !drv_list_append(entry->bind_slots, slot)) {
            // This slot did not get into the list, so drop_slots would not find it.
            if (slot) host_mem_free(ctx->pool, slot);
            drop_slots(ctx, entry);
            drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
            return false;
        }
    }
    return true;
}

// A cached statement keeps slots of its own, bound once; each execution
// only refreshes what is in their buffers.
bool bind_cached(DriverContext* ctx, OraConnection* conn, const std::vector<BindValue*>& values) {
    StatementCacheEntry* entry = conn->cache_entry;
    if (!entry->bind_slots && !make_slots(ctx, entry, values)) return false;
    std::vector<BindValue*> slots = values_of(entry->bind_slots);
    // Values and slots are paired by position and names are not compared, so each execution must
    // pass its values in the order used when the slots were made.
    for (size_t i = 0; i < values.size() && i < slots.size(); ++i) {
        const BindValue* v = values[i];
        BindValue* slot = slots[i];
        // A negative indicator means NULL.
        const bool has_value = v->indicator >= 0 && v->value;
        // A new slot takes the table's buffer; later, a text that no longer
        // fits it gets a larger one, whatever its host type.
        const bool grows = slot->value && has_value && is_text(*v) && v->length > slot->length - 1;
        // A new buffer has a new address, so the placeholder must be bound again; otherwise the
        // client would go on reading the freed one.
        if (!slot->value || grows) {
            const Shape shape = slot_shape(*v);
            if (slot->value) host_mem_free(ctx->pool, slot->value);
            slot->value = host_mem_alloc(ctx->pool, static_cast<uint32_t>(shape.size), ctx->alloc_owner);
            if (!slot->value) {
                drv_load_message(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
                ctx->return_code = STATUS_MESSAGE;
                return false;
            }
            // The cursor area must be zero before its first use. The connection points at it as
            // the dynamic cursor of this statement.
            if (shape.type == OCI_TYPE_CURSOR) {
                std::memset(slot->value, 0, static_cast<size_t>(shape.size));
                conn->dynamic_cursor = slot->value;
            }
            // From here on the length is the size of the buffer, no longer that of the value
            // copied by make_slots.
            slot->length = shape.size;
            if (!bind(ctx, entry->cursor, slot, slot->value, shape)) return false;
        }
        // Set before the skip below, because a NULL reaches the client through the indicator
        // alone; the buffer may still hold the value of an earlier execution.
        slot->indicator = v->indicator;
        if (!has_value) continue;
        char* buffer = static_cast<char*>(slot->value);
        switch (v->host_type) {
            case HOST_DOUBLE: std::memcpy(buffer, v->value, 8); break;
            case HOST_FLOAT: case HOST_LONG: case HOST_LONG_2: std::memcpy(buffer, v->value, 4); break;
            case HOST_SHORT: case HOST_SHORT_2: std::memcpy(buffer, v->value, 2); break;
            case HOST_DECIMAL: decimal_text(ctx, v->value, buffer); break;
            case HOST_DATE: case HOST_TIME: case HOST_DATETIME:
                date_of(v->host_type, v->value, reinterpret_cast<unsigned char*>(buffer));
                break;
            default:
                if (v->host_type == HOST_BLOB && v->external_type == ORA_CURSOR_MARKER) {
                    // Nothing is copied for a cursor variable: the slot's own area is the one in
                    // use, and each execution makes it the current one again.
                    conn->dynamic_cursor = buffer;
                } else {
                    // A negative length counts as 0, and one byte is held back for the NUL.
                    const size_t n = std::min<size_t>(static_cast<size_t>(std::max(v->length, 0)),
                                                      static_cast<size_t>(slot->length - 1));
                    std::memcpy(buffer, v->value, n);
                    buffer[n] = '\0';
                }
                break;
        }
    }
    return true;
}

// A pool block of the driver's making that takes the place of a host value.
void* replacement_block(DriverContext* ctx, uint32_t size) {
    void* block = host_mem_alloc(ctx->pool, size, ctx->alloc_owner);
    if (!block) {
        drv_load_message(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        ctx->return_code = STATUS_MESSAGE;
        return nullptr;
    }
    std::memset(block, 0, size);
    return block;
}

// An uncached statement is bound straight to the host's own buffers,
// converted in place where Oracle wants another form.
bool bind_direct(DriverContext* ctx, OraConnection* conn, const std::vector<BindValue*>& values) {
    // A rowid update runs on a cursor of its own; everything else uses the statement's handle.
    void* cursor = conn->rowid_update ? conn->update_cursor : ptr_from_u32<void>(ctx->dbms_handle);
    for (BindValue* v : values) {
        const bool has_value = v->indicator >= 0 && v->value;
        Shape shape = shape_of(*v);
        if (has_value && v->host_type == HOST_DOUBLE) {
            double d;
            std::memcpy(&d, v->value, 8);
            // Whole numbers go as integers; those beyond 32 bits stay doubles.
            if (d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0) {
                // The integer overwrites the first 4 bytes of the host's double, so the shape must
                // change with it. 42.0 goes as the integer 42, while 2.5 and 3000000000.0 stay
                // 8-byte doubles.
                const int32_t i = static_cast<int32_t>(d);
                std::memcpy(v->value, &i, 4);
                shape = {4, OCI_TYPE_INTEGER};
            }
        } else if (has_value && v->host_type == HOST_DECIMAL) {
            auto* text = static_cast<char*>(replacement_block(ctx, kDecimalTextSize));
            if (!text) return false;
            decimal_text(ctx, v->value, text);
            // The host's block is the source of the conversion, so it is freed only afterwards;
            // the text then takes its place in the list.
            host_mem_free(ctx->pool, v->value);
            v->value = text;
            v->buffer_size = kDecimalTextSize;
            // Only the used part is bound: "12.5" goes as 5 bytes.
            shape = {static_cast<int32_t>(std::strlen(text)) + 1, OCI_TYPE_STRING};
        } else if (has_value && is_date(v->host_type)) {
            auto* date = static_cast<unsigned char*>(replacement_block(ctx, 12));
            if (!date) return false;
            date_of(v->host_type, v->value, date);
            host_mem_free(ctx->pool, v->value);
            v->value = date;
        } else if (has_value && shape.type == OCI_TYPE_STRING && v->length <= 255 && v->declared_length <= 255) {
            shape.type = OCI_TYPE_CHARZ;
        }
        if (!bind(ctx, cursor, v, v->value, shape)) return false;
        // Records the type really bound, which the conversions above may have changed.
        v->external_type = static_cast<uint16_t>(shape.type);
    }
    return true;
}

}  // namespace

// With after_prepare a missing list simply means nothing to bind, and the list is kept or released
// here. Without it the call is a command of its own: a missing list is an error, and the list is
// neither kept nor released.
void ora_bind_inputs(DriverContext* ctx, bool after_prepare) {
    auto* list = ptr_from_u32<HostList>(ctx->first_arg);
    if (!after_prepare) {  // the values of their own command
        if (!ora_prepared_connection(ctx)) return;
        if (!list) return drv_fail_with(ctx, ORA_STR_NO_BIND_VALUES, 254);
    }
    OraConnection* conn = ora_connection(ctx);
    if (!conn || !list || list->count == 0) return;
    // Recorded before anything can fail, since ora_release_bind_values below is given only ctx.
    if (after_prepare) conn->bind_values = list;
    const std::vector<BindValue*> values = values_of(list);
    bool bound = false;
    if (!refuse_long_values(ctx, values)) {
        // A rowid update bypasses the slots, because they are bound to the cached cursor and not
        // to update_cursor.
        const bool cached = conn->cache_entry && !conn->rowid_update;
        bound = cached ? bind_cached(ctx, conn, values) : bind_direct(ctx, conn, values);
    }
    if (!after_prepare) return;
    if (bound) conn->bind_values_kept = 1;
    else ora_release_bind_values(ctx);
}

// Century and year are stored plus 100; month, hour, minute and second plus 1, where the host's
// month already counts from 0. 31 December 1999, 23:59:58, gives 119, 199, 12, 31, 24, 60, 59. No
// range is checked.
void ora_date_to_oracle(const HostDateTime* value, unsigned char* date) {
    const int year = value->year + 1900;
    date[0] = static_cast<unsigned char>(year / 100 + 100);
    date[1] = static_cast<unsigned char>(year % 100 + 100);
    date[2] = static_cast<unsigned char>(value->month + 1);
    date[3] = value->day;
    date[4] = static_cast<unsigned char>(value->hour + 1);
    date[5] = static_cast<unsigned char>(value->minute + 1);
    date[6] = static_cast<unsigned char>(value->second + 1);
}

void ora_date_from_oracle(HostDateTime* out, const unsigned char* date) {
    std::memset(out, 0, sizeof *out);
    // The 12000 takes off both offsets of 100 (10000 + 100) and the base year 1900: bytes 120 and
    // 124 give 124, the year 2024.
    out->year = static_cast<int16_t>(date[0] * 100 + date[1] - 12000);
    out->month = static_cast<uint8_t>(date[2] - 1);
    out->day = date[3];
    // A zero byte would wrap to 255 here, so the caller must sort out NULL dates before
    // converting.
    out->hour = static_cast<uint8_t>(date[4] - 1);
    out->minute = static_cast<uint8_t>(date[5] - 1);
    out->second = static_cast<uint8_t>(date[6] - 1);
}
