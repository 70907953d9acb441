// Host values bound to placeholders, and the Oracle DATE.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "db/common/context.h"
#include "db/common/host_services.h"
#include "db/common/sql_records.h"

struct HostDateTime;

// Marks a cursor-variable placeholder (BindValue.external_type).
inline constexpr uint16_t ORA_CURSOR_MARKER = 102;
// A bound value must be shorter than this.
inline constexpr int32_t ORA_BIND_VALUE_LIMIT = 65536;

// Binds the host value list in first_arg to the prepared statement.
void ora_bind_inputs(DriverContext* ctx, bool after_prepare);

// Oracle's 7-byte DATE and the host's date and time.
void ora_date_from_oracle(HostDateTime* out, const unsigned char* date);
void ora_date_to_oracle(const HostDateTime* value, unsigned char* date);

// A double as the host receives it: cut to 15 significant digits.
double ora_cut_to_15_digits(double d);

// The host's decimal (out, any address) from Oracle's text of a number:
// length characters in a buffer of capacity bytes, NUL-terminated when it
// had room.  The host's decimal separator becomes "." in place; out may be
// the text's own storage.
inline constexpr size_t ORA_NUMBER_TEXT_MAX = 44;  // characters of a number that arrives as text
inline void ora_decimal_from_text(DriverContext* ctx, char* text, size_t length, size_t capacity, void* out) {
    char work[ORA_NUMBER_TEXT_MAX + 1];
    char* digits = text;
    if (length >= capacity || length > ORA_NUMBER_TEXT_MAX || text[length] != '\0' || out == text) {
        const size_t n = strnlen(text, std::min(capacity, ORA_NUMBER_TEXT_MAX));
        std::memcpy(work, text, n);
        work[n] = '\0';
        digits = work;
    }
    if (ctx->decimal_separator)
        if (char* separator = std::strchr(digits, ctx->decimal_separator)) *separator = '.';
    host_decimal_from_text(static_cast<HostDecimal*>(out), digits);  // a packed record: any address will do
}

