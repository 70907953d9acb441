// Fuzz target: CMD_FORMAT_DATETIME on arbitrary date and time values with or
// without a DBParm format, and CMD_VALIDATE_NAME on arbitrary text.  A
// literal must fit the connection's literal area and, without a format, be
// a well-formed TO_DATE call or NULL; the name check must answer 0 exactly
// for an Oracle identifier.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "db/common/fuzz/fuzz_values.h"
#include "db/oracle/fuzz/fuzz_support.h"
#include "db/oracle/fuzz/statement_check.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_text.h"

namespace {

// Each input is split into a date value, a format and a name, and the driver's routines are called
// on them directly. The date is tried first without a format and then with one, on the same
// connection record, and the name comes last. The helpers hold an independent model of a valid
// identifier, in which bytes from 0x80 up count as letters. Pointers lent to the shared context
// are cleared after each call.
bool identifier_start(unsigned char c) { return c >= 0x80 || std::isalpha(c) || c == '$' || c == '#'; }
// Underscores and digits are allowed only after the first character: "A_1" is valid, "_A" and "1A"
// are not.
bool identifier_part(unsigned char c) { return identifier_start(c) || c == '_' || std::isdigit(c); }

void check_name(DriverContext* ctx, const std::string& name) {
    bool valid = !name.empty() && identifier_start(static_cast<unsigned char>(name[0]));
    for (std::size_t i = 1; valid && i < name.size(); ++i) valid = identifier_part(static_cast<unsigned char>(name[i]));
    ctx->first_arg = u32_from_ptr(name.c_str());
    // Neither 0 nor 1, so a call that leaves the code untouched fails the check.
    ctx->return_code = 77;
    ora_check_identifier(ctx);
    ctx->first_arg = 0;
    fuzz::check(ctx->return_code == (valid ? 0 : 1), "0 exactly for an identifier");
}

void check_literal(DriverContext* ctx, OraConnection* conn, const HostDateTime& value, bool formatted) {
    const int before = fuzz::live_blocks();
    ctx->connection = conn;
    ctx->first_arg = u32_from_ptr(&value);
    ctx->result = 0;
    ctx->return_code = 77;
    ctx->message[0] = '\0';
    ora_date_literal(ctx);
    ctx->first_arg = 0;
    ctx->connection = nullptr;
    fuzz::check(fuzz::live_blocks() == before, "nothing leaks");
    fuzz::check(qshost::misuse_count() == 0, "no misuse of the host");
    // Without a format no failure is accepted; with one, it has to be 999 and leave no result.
    if (ctx->return_code != 0) {
        fuzz::check(formatted && ctx->return_code == 999 && ctx->result == 0, "only a bad format fails");
        return;
    }
    const char* literal = ptr_from_u32<const char>(ctx->result);
    fuzz::check(literal == conn->literal_area, "the literal is in the literal area");
    // strnlen gives the full area size when there is no NUL inside; the string comparisons below
    // rely on that NUL.
    fuzz::check(strnlen(literal, sizeof conn->literal_area) < sizeof conn->literal_area, "the literal fits its area");
    // Both parts must be absent: a date alone or a time alone is still a literal.
    const bool none = value.year == HOST_DATE_NO_DATE && value.hour == HOST_DATE_NO_TIME;
    if (none) fuzz::check(std::strcmp(literal, "NULL") == 0, "no date and no time give NULL");
    else if (!formatted)
        fuzz::check(std::strncmp(literal, "TO_DATE('", 9) == 0 && fuzz::well_formed_statement(literal),
                    "a well-formed TO_DATE call");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    DriverContext* ctx = fuzz::context();
    const HostDateTime value = fuzz::host_date_time(in);

    static OraConnection conn;
    // The record is static, so it is zeroed to keep one input from affecting the next.
    std::memset(&conn, 0, sizeof conn);
    check_literal(ctx, &conn, value, false);

    std::string format = in.ConsumeRandomLengthString(300);
    // Cut at the first NUL, so that empty() agrees with what a C string reader sees: a format
    // starting with NUL counts as none.
    format.resize(std::strlen(format.c_str()));
    conn.datetime_format = conn.date_format = conn.time_format = format.data();
    check_literal(ctx, &conn, value, !format.empty());

    const std::string name = in.ConsumeRemainingBytesAsString();
    // Passing c_str() cuts the name at its first NUL, so the model and the driver judge the same
    // characters.
    check_name(ctx, name.c_str());
    qshost::reset();
    return 0;
}
