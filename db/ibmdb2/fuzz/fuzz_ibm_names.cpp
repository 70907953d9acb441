// Fuzz target: the identifier rule of every platform, the delimited names,
// the NumericFormat text and the integer literal given hostile input.  A name
// the rule accepts must be safe to write bare; a delimited name must read
// back as exactly the parts it was made of; a decimal or integer literal is
// changed only within its buffer, and a format is never more than two "%s".
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/fuzz/fuzz_host.h"
#include "db/ibmdb2/ibm_types.h"
#include "platform/sim/fuzz/fuzz_checks.h"

namespace {

// Characters that end a bare name or start other SQL text.
bool breaks_bare_name(unsigned char c) {
    return c < 0x20 || std::strchr(" \x7f'\";.,()-+*/=<>|%:?[]{}!&^~`\\", c) != nullptr;
}

void check_identifier(const std::string& name) {
    const bool strict = ibm_is_identifier(name.c_str(), false);
    const bool national = ibm_is_identifier(name.c_str(), true);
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

void check_delimited(const std::string& name) {
    const std::vector<std::string> parts = read_back(ibm_delimited_name(name));
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) joined += (i ? "." : "") + parts[i];
    fuzz::check(joined == name, "the delimited name reads back as the name");
}

// The host's buffer of `size` bytes in a block of its own, so that a write
// past it is caught.
void check_numeric_format(const std::string& decimal, std::size_t size, const std::string& format) {
    const std::size_t room = std::max(size, decimal.size() + 1);
    char* text = static_cast<char*>(std::malloc(room));
    std::memcpy(text, decimal.c_str(), decimal.size() + 1);
    ibm_apply_numeric_format(text, size, format);
    const std::string after = text;
    std::free(text);
    if (after == decimal) return;
    fuzz::check(ibm_numeric_format_valid(format), "only a format of two \"%s\" changes the text");
    fuzz::check(after.size() < size && after.size() < 64, "the formatted text fits");
}

void check_integer_literal(const std::string& literal) {
    char* text = static_cast<char*>(std::malloc(literal.size() + 3));
    std::memcpy(text, literal.c_str(), literal.size() + 1);
    ibm_append_decimal_point(text);
    const std::string after = text;
    std::free(text);
    fuzz::check(after == literal || after.size() == literal.size() + 2, "at most \".0\" is added");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const auto buffer_size = in.ConsumeIntegralInRange<std::size_t>(0, 200);
    std::string format = in.ConsumeRandomLengthString(64);
    format.resize(std::strlen(format.c_str()));
    std::string name = in.ConsumeRemainingBytesAsString();
    name.resize(std::strlen(name.c_str()));

    check_identifier(name);
    check_delimited(name);
    check_numeric_format(name, buffer_size, format);
    check_integer_literal(name);
    return 0;
}
