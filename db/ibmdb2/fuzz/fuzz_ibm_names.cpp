// Fuzz target: the identifier rule of every platform, the delimited names,
// the NumericFormat text, the integer literal and the date-time literal
// given hostile input.  A name
// the rule accepts must be safe to write bare; a delimited name must read
// back as exactly the parts it was made of; a decimal or integer literal is
// changed only within its buffer, a format is never more than two "%s", and
// a date-time literal is one quoted text of the server's form.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/drv_text.h"
#include "db/common/fuzz/fuzz_host.h"
#include "db/common/fuzz/fuzz_values.h"
#include "db/ibmdb2/ibm_driver.h"
#include "db/ibmdb2/ibm_types.h"
#include "platform/sim/fuzz/fuzz_checks.h"

namespace {

// Characters that end a bare name or start other SQL text.
bool breaks_bare_name(unsigned char c) {
    return c < 0x20 || std::strchr(" \x7f'\";.,()-+*/=<>|%:?[]{}!&^~`\\", c) != nullptr;
}

// The answer of CMD_VALIDATE_NAME on the platform (0: no record).
bool valid_on(DriverContext* ctx, IbmConnection* conn, uint16_t platform, const std::string& name) {
    conn->platform = platform;
    ctx->connection = platform ? conn : nullptr;
    ctx->first_arg = u32_from_ptr(name.c_str());
    ctx->return_code = 77;
    ibm_check_identifier(ctx);
    fuzz::check(ctx->return_code == 0 || ctx->return_code == 1, "the answer is 0 or 1");
    return ctx->return_code == 0;
}

void check_identifier(DriverContext* ctx, IbmConnection* conn, const std::string& name) {
    const bool strict = valid_on(ctx, conn, IBM_PLATFORM_DB2_MVS, name);
    const bool national = valid_on(ctx, conn, IBM_PLATFORM_DB2_2, name);
    fuzz::check(strict == valid_on(ctx, conn, IBM_PLATFORM_OS2_DBM, name) &&
                    strict == valid_on(ctx, conn, IBM_PLATFORM_DB2_400, name),
                "the platforms without national characters agree");
    fuzz::check(national == valid_on(ctx, conn, 0, name) && national == valid_on(ctx, conn, IBM_PLATFORM_SQLDS, name),
                "the platforms with national characters agree");
    fuzz::check(!strict || national, "a name valid without national characters is valid with them");
    if (!national) return;
    fuzz::check(!name.empty() && !(name[0] >= '0' && name[0] <= '9') && name[0] != '_',
                "a name starts with neither a digit nor '_'");
    for (unsigned char c : name) {
        fuzz::check(!breaks_bare_name(c), "an accepted name is safe to write bare");
        if (strict) fuzz::check(c != '$' && c != '#' && c != '@', "no national character where they are refused");
    }
}

// The parts that the delimited text names, read as the server reads them;
// fails on anything that is not a chain of delimited parts.
std::vector<std::string> read_back(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    for (;;) {
        fuzz::check(i < text.size() && text[i] == '"', "each part opens with a double quote");
        std::string part;
        for (++i;; ++i) {
            fuzz::check(i < text.size(), "each part is closed");
            if (text[i] != '"') {
                part += text[i];
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                part += '"';
                ++i;
            } else {
                break;
            }
        }
        parts.push_back(part);
        if (++i == text.size()) return parts;
        fuzz::check(text[i] == '.', "parts are joined by a point and nothing else");
        ++i;
    }
}

// CMD_DELIMIT_NAME into a buffer of exactly the room the host gives: the
// name, two quotes a part and one for each embedded quote.
void check_delimited(DriverContext* ctx, IbmConnection* conn, bool record, const std::string& name) {
    ctx->connection = record ? conn : nullptr;
    std::size_t room = name.size() + 3;
    for (char c : name) room += c == '.' ? 2 : c == '"' ? 1 : 0;
    char* out = static_cast<char*>(std::malloc(room));
    qshost::set_text(ctx, &ctx->text, name.c_str());
    ctx->first_arg = u32_from_ptr(out);
    ibm_quote_identifier(ctx);
    const std::string written = out;
    std::free(out);
    qshost::set_text(ctx, &ctx->text, nullptr);
    if (record && !(conn->flags & IBM_DELIMIT)) {
        fuzz::check(written == name, "without delimiting the name is copied");
        return;
    }
    const std::vector<std::string> parts = read_back(written);
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) joined += (i ? "." : "") + parts[i];
    fuzz::check(joined == name, "the delimited name reads back as the name");
}

// CMD_FORMAT_DECIMAL_TEXT with a record holding any format: the host's
// buffer of `size` bytes in a block of its own, so that a write past it is
// caught.
void check_numeric_format(DriverContext* ctx, IbmConnection* conn, const std::string& decimal, uint16_t size,
                          const std::string& format) {
    ctx->connection = conn;
    drv_copy_bounded(conn->numeric_format, sizeof conn->numeric_format, format);
    const std::size_t room = std::max<std::size_t>(size, decimal.size() + 1);
    char* text = static_cast<char*>(std::malloc(room));
    std::memcpy(text, decimal.c_str(), decimal.size() + 1);
    ibm_format_decimal_literal(ctx, text, size);
    const std::string after = text;
    std::free(text);
    if (after == decimal) return;
    fuzz::check(ibm_numeric_format_acceptable(conn->numeric_format), "only a format of two \"%s\" changes the text");
    fuzz::check(after.size() < size && after.size() < 64, "the formatted text fits");
}

void check_integer_literal(DriverContext* ctx, const std::string& literal) {
    char* text = static_cast<char*>(std::malloc(literal.size() + 3));
    std::memcpy(text, literal.c_str(), literal.size() + 1);
    ctx->first_arg = u32_from_ptr(text);
    ibm_fix_integer_literal(ctx);
    const std::string after = text;
    std::free(text);
    if (after == literal) return;
    const std::size_t digits = std::strspn(literal.c_str(), "0123456789");
    fuzz::check(digits > 9 && after == literal.substr(0, digits) + ".0" + literal.substr(digits),
                "only \".0\" after a long run of leading digits is added");
}

// CMD_FORMAT_DATETIME: digits and the separators of the date, time or
// timestamp form between two quotes, answered with return code 0.
void check_datetime_literal(DriverContext* ctx, const HostDateTime& value) {
    ctx->first_arg = u32_from_ptr(&value);
    ctx->return_code = 77;
    ibm_format_datetime_literal(ctx);
    fuzz::check(ctx->return_code == 0 && ctx->result != 0, "a literal with return code 0");
    const std::string literal = ptr_from_u32<const char>(ctx->result);
    fuzz::check(literal.size() >= 2 && literal.front() == '\'' && literal.back() == '\'', "one quoted text");
    fuzz::check(literal.find_first_not_of("0123456789-.", 1) == literal.size() - 1, "digits, '-' and '.' only");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    DriverContext* ctx = fuzz::context();
    const HostDateTime value = fuzz::host_date_time(in);
    static IbmConnection conn;
    conn = IbmConnection{};
    conn.flags = in.ConsumeIntegral<uint8_t>();
    const bool record = in.ConsumeBool();
    const auto buffer_size = in.ConsumeIntegralInRange<uint16_t>(0, 200);
    std::string format = in.ConsumeRandomLengthString(64);
    format.resize(std::strlen(format.c_str()));
    std::string name = in.ConsumeRemainingBytesAsString();
    name.resize(std::strlen(name.c_str()));

    const int before = fuzz::live_blocks();
    check_identifier(ctx, &conn, name);
    check_delimited(ctx, &conn, record, name);
    check_numeric_format(ctx, &conn, name, buffer_size, format);
    check_integer_literal(ctx, name);
    check_datetime_literal(ctx, value);
    ctx->connection = nullptr;
    ctx->first_arg = 0;
    fuzz::check(fuzz::live_blocks() == before, "nothing leaks");
    fuzz::check(qshost::misuse_count() == 0, "no misuse of the host");
    qshost::reset();
    return 0;
}
