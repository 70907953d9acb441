// Fuzz target: CMD_VALIDATE_NAME on arbitrary text, in a block of its own
// size so that a read past the NUL is caught.  The check must answer 0
// exactly for an identifier: an ASCII letter, then ASCII letters, digits and
// underscores.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "db/common/fuzz/fuzz_host.h"
#include "db/informix/inf_types.h"
#include "platform/sim/fuzz/fuzz_checks.h"

namespace {

bool letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

bool identifier(const char* text) {
    const std::size_t length = std::strlen(text);
    if (length == 0 || !letter(static_cast<unsigned char>(text[0]))) return false;
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* text = fuzz::text_of(data, size);
    DriverContext* ctx = fuzz::context();
    ctx->first_arg = u32_from_ptr(text);
    ctx->return_code = 77;
    inf_check_identifier(ctx);
    ctx->first_arg = 0;
    fuzz::check(ctx->return_code == (identifier(text) ? 0 : 1), "0 exactly for an identifier, else 1");
    fuzz::check(inf_is_identifier(text) == (ctx->return_code == 0), "the rule and the command agree");
    std::free(text);
    return 0;
}
