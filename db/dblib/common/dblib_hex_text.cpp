// A binary value written into a statement: "0x" and two lower-case hex
// digits per byte.
#include <cstring>

#include "db/dblib/common/dblib_driver.h"

char* drv_binary_to_hex_text(const void* block, HostPool* pool, uint32_t owner) {
    if (!block) return nullptr;
    uint32_t n = 0;
    std::memcpy(&n, block, 4);
    if (n > (0xFFFFFFFFu - 3) / 2) return nullptr;
    auto* text = static_cast<char*>(host_mem_alloc(pool, 2 * n + 3, owner));
    if (!text) return nullptr;
    static const char kDigits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const uint8_t*>(block) + 4;
    char* out = text;
    *out++ = '0';
    *out++ = 'x';
    for (uint32_t i = 0; i < n; ++i) {
        *out++ = kDigits[bytes[i] >> 4];
        *out++ = kDigits[bytes[i] & 0x0F];
    }
    *out = '\0';
    return text;
}
