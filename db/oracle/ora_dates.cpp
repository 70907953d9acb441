// Oracle identifiers and the date literals that the painters paste into
// generated statements.
#include <cstdio>
#include <cstring>

#include "db/common/host_services.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "db/oracle/ora_text.h"

namespace {

// Tests whether a name can stand undelimited, and turns a host date, time or both into SQL text.
// Both entry points take the address of their input from first_arg and answer through return_code;
// the literal also comes back as an address in result. That literal is built in the connection's
// literal_area, so the next call on the same connection overwrites it, and a caller has to use or
// copy it before then. A format set on the connection for the parts present decides the text, and
// without one a TO_DATE call is built.
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr uint32_t kFormatBufferSize = 256;

bool letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Bytes from 0x80 up pass at any position, so accented and multi-byte names are accepted without
// looking at a code page. An underscore or digit passes only after the first character: "A_1" is
// accepted, "_A" and "1A" are not.
bool identifier_start(unsigned char c) { return c >= 0x80 || letter(c) || c == '$' || c == '#'; }
bool identifier_part(unsigned char c) { return identifier_start(c) || c == '_' || digit(c); }

// The callers load their message first; result 0 then makes sure that no stale literal address
// goes back with it.
void fail(DriverContext* ctx) {
    ctx->result = 0;
    ctx->return_code = STATUS_MESSAGE;
}

// Appends to a bounded text; the literal area is far larger than any
// literal built here, the bound only guards it.
void append(char* text, std::size_t size, const char* format, unsigned value) {
    const std::size_t used = std::strlen(text);
    // The test keeps size - used from wrapping and leaves a full text as it is; snprintf cuts a
    // piece that is too long and still ends it with a NUL.
    if (used + 1 < size) std::snprintf(text + used, size - used, format, value);
}
void append(char* text, std::size_t size, const char* piece) {
    const std::size_t used = std::strlen(text);
    if (used + 1 < size) std::snprintf(text + used, size - used, "%s", piece);
}

// TO_DATE('value','format') with the fixed format of the parts present.
void build_to_date(char* out, std::size_t size, const HostDateTime& v, bool has_date, bool has_time) {
    // Value and format grow side by side, because TO_DATE reads the one by the other: whatever is
    // left out of one must be left out of both. Day 5, month 2, year 124 at 9:07:03 gives
    // TO_DATE('5-Mar-2024 09:07:03','DD-MON-YYYY HH24:MI:SS').
    char value[64] = "";
    char format[64] = "";
    if (has_date) {
        append(value, sizeof value, "%u", v.day);
        append(format, sizeof format, "DD");
        // Months count from 0, so 11 is December; a month above that would index past kMonthNames
        // and is dropped from both texts.
        if (v.month <= 11) {
            append(value, sizeof value, "-");
            append(value, sizeof value, kMonthNames[v.month]);
            append(format, sizeof format, "-MON");
        }
        // The year is held as an offset from 1900.
        const int year = v.year + 1900;
        char year_text[16];
        std::snprintf(year_text, sizeof year_text, "-%d", year);
        append(value, sizeof value, year_text);
        append(format, sizeof format, "-YYYY");
    }
    if (has_time) {
        if (has_date) {
            append(value, sizeof value, " ");
            append(format, sizeof format, " ");
        }
        append(value, sizeof value, "%02u", v.hour);
        append(value, sizeof value, ":%02u", v.minute);
        append(value, sizeof value, ":%02u", v.second);
        append(format, sizeof format, "HH24:MI:SS");
    }
    std::snprintf(out, size, "TO_DATE('%s','%s')", value, format);
}

}  // namespace

void ora_check_identifier(DriverContext* ctx) {
    // Refusal is the starting answer, so each early return means "not plain"; only a walk to the
    // terminating NUL sets 0. An empty text is refused too, as a NUL cannot start an identifier.
    ctx->return_code = 1;
    const auto* p = ptr_from_u32<const unsigned char>(ctx->first_arg);
    if (!p) return drv_load_message(ctx, ORA_STR_ARGUMENT_MISSING, 254);  // answered as no name, saying why
    if (!identifier_start(*p)) return;
    for (++p; *p; ++p)
        if (!identifier_part(*p)) return;
    ctx->return_code = 0;
}

void ora_date_literal(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    const auto* value = ptr_from_u32<const HostDateTime>(ctx->first_arg);
    if (!conn) {
        drv_load_message(ctx, ORA_STR_NOT_CONNECTED, 254);
        return fail(ctx);
    }
    if (!value) {
        drv_load_message(ctx, ORA_STR_NO_DATE_VALUE, 254);
        return fail(ctx);
    }

    HostDateTime v;
    // A bytewise copy needs no particular alignment of the host's record.
    std::memcpy(&v, value, sizeof v);
    // Year and hour alone tell whether their part is present; with both absent the literal becomes
    // the word NULL.
    const bool has_date = v.year != HOST_DATE_NO_DATE;
    const bool has_time = v.hour != HOST_DATE_NO_TIME;
    char* literal = conn->literal_area;
    const std::size_t size = sizeof conn->literal_area;

    if (!has_date && !has_time) {
        std::snprintf(literal, size, "NULL");
    } else {
        // Each combination has its own format and none falls back on another: a value with both
        // parts and no datetime_format goes to build_to_date even when date_format is set.
        const char* format = has_date && has_time ? conn->datetime_format
                             : has_date           ? conn->date_format
                                                  : conn->time_format;
        if (format && *format) {
            // The compiled format lives only for this call, so the path where preparing it fails
            // has to free it as well as the normal one.
            void* compiled = host_mem_alloc(ctx->pool, kFormatBufferSize, 0);
            if (!compiled) {
                drv_load_message(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
                return fail(ctx);
            }
            const int code = host_format_prepare(compiled, kFormatBufferSize, format);
            if (code != 0) {
                host_set_error_text(ctx, code);
                host_mem_free(ctx->pool, compiled);
                return fail(ctx);
            }
            // Used exactly as formatted: the DBParm formats carry their own quotes.
            host_format_value(literal, static_cast<uint16_t>(size), compiled, &v, 0);
            host_mem_free(ctx->pool, compiled);
        } else {
            build_to_date(literal, size, v, has_date, has_time);
        }
    }
    ctx->result = u32_from_ptr(literal);
    ctx->return_code = STATUS_OK;
}
