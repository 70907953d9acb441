// The host's number display formats, as far as the drivers use them: the
// format "[General]" (any case), which writes a double as the shortest
// decimal text that reads back as the same value ("%.15g" to "%.17g").
//
// host_format_prepare_number answers 0 when the format compiled, 1 for a
// format this host does not write, 2 when the work area is too small, 3
// when the format or the work area is missing.  host_format_number writes
// at most size - 1 characters and the NUL; a work area that
// host_format_prepare_number did not fill gives an empty text and counts
// as misuse.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/host/host_internal.h"

using namespace qshost::detail;

namespace {

constexpr unsigned char kCompiledMark = 0xD8;
constexpr unsigned char kGeneral = 1;

void general_text(double value, char* text, std::size_t size) {
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(text, size, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) return;
    }
}

}  // namespace

int host_format_prepare_number(void* work, const char* format, uint16_t size) {
    if (!work || !format) return 3;
    if (size < 2) return 2;
    auto* compiled = static_cast<unsigned char*>(work);
    compiled[0] = 0;
    if (strcasecmp(format, "[General]") != 0) return 1;
    compiled[0] = kCompiledMark;
    compiled[1] = kGeneral;
    return 0;
}

void host_format_number(char* out, uint16_t size, const void* compiled, double value, int) {
    if (!out || size == 0) return;
    out[0] = '\0';
    const auto* form = static_cast<const unsigned char*>(compiled);
    if (!form || form[0] != kCompiledMark || form[1] != kGeneral) {
        misuse(nullptr, "host_format_number", "a work area that host_format_prepare_number did not fill");
        return;
    }
    char text[64];
    general_text(value, text, sizeof text);
    const std::size_t n = std::min<std::size_t>(std::strlen(text), size - 1u);
    std::memcpy(out, text, n);
    out[n] = '\0';
}
