// Fuzz target: CMD_FORMAT_DATETIME on arbitrary 12-byte host date-time
// records, into an SQL buffer of exactly the literal's room, and the
// literal text into buffers of every size up to it.  Each literal must be
// NUL-terminated inside its buffer and read back as the record's fields.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/common/fuzz/fuzz_host.h"
#include "db/common/fuzz/fuzz_values.h"
#include "db/informix/inf_types.h"
#include "platform/sim/fuzz/fuzz_checks.h"

namespace {

// The fields the literal says, checked against the record.
void check_fields(const char* literal, const HostDateTime& v) {
    const bool date = v.year != HOST_DATE_NO_DATE;
    const bool time = v.hour != HOST_DATE_NO_TIME;
    fuzz::check(std::strncmp(literal, "DATETIME (", 10) == 0, "the literal opens with DATETIME (");
    const char* p = literal + 10;
    int used = 0;
    if (date) {
        unsigned year = 0, month = 0, day = 0;
        fuzz::check(std::sscanf(p, "%u-%u-%u%n", &year, &month, &day, &used) == 3, "a date part");
        fuzz::check(year == static_cast<uint16_t>(v.year + 1900) && month == v.month + 1u && day == v.day,
                    "the date part is the record's");
        p += used;
    }
    if (time) {
        if (date) fuzz::check(*p++ == ' ', "a blank between date and time");
        unsigned hour = 0, minute = 0, second = 0;
        char fraction[8] = {};
        fuzz::check(std::sscanf(p, "%u:%u:%u.%5[0-9]%n", &hour, &minute, &second, fraction, &used) == 4,
                    "a time part");
        fuzz::check(hour == v.hour && minute == v.minute && second == v.second, "the time part is the record's");
        const std::string digits = std::to_string(static_cast<uint32_t>(v.microseconds) / 10);
        const std::string expected = digits.size() < 5 ? std::string(5 - digits.size(), '0') + digits : digits.substr(0, 5);
        fuzz::check(expected == fraction, "five digits of the fraction");
        p += used;
    }
    const char* closing = date && time ? ") YEAR TO FRACTION(5)" : date ? ") YEAR TO DAY" : time ? ") HOUR TO FRACTION(5)" : "";
    fuzz::check(std::strcmp(p, closing) == 0, "the closing text names the parts written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const HostDateTime value = fuzz::host_date_time(in);

    // The record where the host put it: a block of its own size.
    auto* record = static_cast<HostDateTime*>(std::malloc(sizeof value));
    std::memcpy(record, &value, sizeof value);
    static InfConnection conn;
    std::memset(&conn, 0, sizeof conn);
    conn.sql_buffer = static_cast<char*>(std::malloc(INF_DATETIME_LITERAL_SIZE));
    conn.sql_buffer_size = INF_DATETIME_LITERAL_SIZE;
    DriverContext* ctx = fuzz::context();
    ctx->connection = &conn;
    ctx->first_arg = u32_from_ptr(record);
    ctx->return_code = 77;
    inf_datetime_literal(ctx);
    ctx->first_arg = 0;
    ctx->connection = nullptr;
    fuzz::check(ctx->return_code == 0, "every record gives a literal");
    fuzz::check(ptr_from_u32<char>(ctx->result) == conn.sql_buffer, "the literal is in the SQL buffer");
    fuzz::check(strnlen(conn.sql_buffer, INF_DATETIME_LITERAL_SIZE) < INF_DATETIME_LITERAL_SIZE, "the literal fits");
    check_fields(conn.sql_buffer, value);

    // A smaller buffer holds the start of the same literal.
    const std::size_t cut = in.ConsumeIntegralInRange<std::size_t>(1, INF_DATETIME_LITERAL_SIZE);
    char* out = static_cast<char*>(std::malloc(cut));
    inf_datetime_text(value, out, cut);
    fuzz::check(std::strlen(out) == std::min(cut - 1, std::strlen(conn.sql_buffer)) &&
                    std::strncmp(out, conn.sql_buffer, cut - 1) == 0,
                "a cut literal is the literal's start");
    std::free(out);
    std::free(conn.sql_buffer);
    std::free(record);
    return 0;
}
