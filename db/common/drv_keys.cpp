// Key functions that the drivers hand to host_keytable_create.
#include "db/common/drv_keys.h"

#include <cstring>

#include "db/common/catalog_records.h"
#include "db/common/context.h"

// ---- drv_key_first_pointer ----
uint32_t drv_key_first_pointer(void* item) {
    // A NULL item gives key 0 instead of being read.
    if (!item) return 0;
    uint32_t name = 0;
    std::memcpy(&name, item, sizeof name);  // the item is a packed host record
    return name;
}

// ---- drv_key_self, drv_append_lines ----
uint32_t drv_key_self(void* item) { return u32_from_ptr(item); }

namespace {

// Calls line(start, length) for each line of the source.
template <typename Line>
void for_each_line(const char* source, DrvLineEnds ends, Line line) {
    const char* p = source ? source : "";
    bool cr_left = ends == DrvLineEnds::cr_while_one_is_left;  // once no CR remains, lines end at LFs
    for (;;) {
        if (ends == DrvLineEnds::any) {
            const std::size_t length = std::strcspn(p, "\r\n");
            line(p, length);
            if (!p[length]) return;
            // Steps over the line end: one character, or two for CR LF. The character after a CR
            // can be read because at worst it is the NUL.
            p += length + 1 + (p[length] == '\r' && p[length + 1] == '\n');
            continue;
        }
        // With a\nb\rc\nd the first line is a\nb, since a CR still follows; then c and d end at
        // LFs. Once the search fails it is not repeated for the later lines.
        const char* end = cr_left ? std::strchr(p, '\r') : nullptr;
        cr_left = end != nullptr;
        const char* rest = nullptr;
        if (end) {
            rest = end + 1 + (end[1] == '\n');
        } else if ((end = std::strchr(p, '\n'))) {
            rest = end + 1;
        } else {
            end = p + std::strlen(p);
        }
        line(p, static_cast<std::size_t>(end - p));
        // A NULL rest means the line ran to the NUL. After a closing line end rest points at the
        // NUL instead, so one more round gives the empty last line.
        if (!rest) return;
        p = rest;
    }
}

}  // namespace

// The output may be longer than the source, as a lone LF becomes CR LF, so the two must not
// overlap.
void drv_append_lines(const char* source, char* output, DrvLineEnds ends) {
    if (!output) return;
    char* out = output;
    for_each_line(source, ends, [&out](const char* start, std::size_t length) {
        std::memcpy(out, start, length);
        out += length;
        *out++ = '\r';
        *out++ = '\n';
    });
    *out = '\0';
}

std::size_t drv_append_lines_size(const char* source, DrvLineEnds ends) {
    // Starts at 1 for the NUL; a\nb then adds 3 for each line, 7 in all.
    std::size_t size = 1;
    for_each_line(source, ends, [&size](const char*, std::size_t length) { size += length + 2; });
    return size;
}

// ---- drv_key_columns ----
uint16_t drv_key_columns(const int16_t* parts, int part_count, uint16_t* columns) {
    uint16_t count = 0;
    // columns lies in a packed host record: stored byte-wise.
    for (int i = 0; i < part_count && count < KEY_COLUMN_SLOTS && parts[i] != 0; ++i) {
        // The negation is done in int, so even -32768 becomes 32768 and fits the unsigned type.
        // Parts 3, -1, 0, 5 give columns 3 and 1 and a count of 2.
        const auto column = static_cast<uint16_t>(parts[i] < 0 ? -parts[i] : parts[i]);
        std::memcpy(columns + count++, &column, sizeof column);
    }
    return count;
}
