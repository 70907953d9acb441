/*
 * Sizes the syntax stream for a list of edit-style rows and turns that list into statements. The
 * walk goes through the host's rows once, pairing new ones with stored rows, then drains the
 * remaining stored rows as deletes. Find-next is given a name but no position, so the lookups must
 * stay in this order, with one first find before them. The same match pointer carries over from
 * the first loop into the second.
 */
#include "db/common/drv_edit_styles.h"

#include "db/common/drv_text.h"
#include "db/common/host_services.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kLineLength = 120;
// What an edit-row statement holds besides its quoted texts.
constexpr std::size_t kEditRowFixedText = 320;

std::size_t length_of(const char* text) { return text ? std::strlen(text) : 0; }

CatalogStyleEntry* stored_row(void* item) { return static_cast<CatalogStyleEntry*>(item); }

}  // namespace

// The stored row's name is the new row's, so it counts twice.
uint16_t drv_edit_style_lines(const HostList* rows, uint16_t minimum) {
    std::size_t longest = 0;
    for (const HostListNode* node = rows ? rows->head : nullptr; node; node = node->next) {
        const auto* row = static_cast<const CatalogStyleEntry*>(node->item);
        if (!row) continue;
        const std::size_t texts = 2 * length_of(row->name) + length_of(row->text) + length_of(row->extra);
        // Doubling leaves room for every character to be a quote written twice. A name of 10 and a
        // text of 100 give 120 characters, so 560 bytes with the fixed part, which rounds up to 5
        // lines.
        longest = std::max(longest, 2 * texts + kEditRowFixedText);
    }
    const std::size_t lines = (longest + kLineLength - 1) / kLineLength;
    // The clamp comes before the narrowing, so a huge count stops at the 16-bit maximum instead of
    // wrapping. An empty or NULL list gives 0 lines and so the minimum.
    return static_cast<uint16_t>(std::clamp<std::size_t>(lines, minimum, UINT16_MAX));
}

void drv_write_edit_styles(DriverContext* ctx, drv::SyntaxWriter& w, const DrvEditRowBuilders& builders) {
    drv_walk_edit_styles(ctx, w, builders, [&w](const std::string& statement) { w.whole(statement); });
}

void drv_walk_edit_styles(DriverContext* ctx, drv::SyntaxWriter& w, const DrvEditRowBuilders& builders,
                          const std::function<void(const std::string&)>& hand_over) {
    const HostList* rows = ptr_from_u32<HostList>(ctx->first_arg);
    KeyTable* stored_rows = ctx->edit_style_table;
    bool first = true;  // no stored row looked up yet
    CatalogStyleEntry* match = nullptr;
    for (const HostListNode* node = rows ? rows->head : nullptr; node; node = node->next) {
        auto* row = static_cast<CatalogStyleEntry*>(node->item);
        if (!row) continue;
        const char* name = drv_or_empty(row->name);
        if (row->counter == 0 && stored_rows) {
            if (first) {
                first = false;
                match = stored_row(host_keytable_find(stored_rows, name));
            } else if (match) {
                // Once a lookup fails, match stays NULL and later rows are inserted without
                // another search. Three new rows against two stored ones give two updates and an
                // insert.
                match = stored_row(host_keytable_find_next(stored_rows, name));
            }
        }
        hand_over(match ? builders.update_row(ctx, w, row, match) : builders.insert_row(ctx, w, row));
    }
    // The stored rows of the style beyond the new ones.
    while (match) {
        const char* name = drv_or_empty(match->name);
        // Searching onwards from the last match spares the row just updated: one new row against
        // three stored gives one update and two deletes. If no row matched, the loop does not run
        // and nothing is deleted.
        match = stored_row(host_keytable_find_next(stored_rows, name));
        if (match) hand_over(builders.delete_row(ctx, w, match));
    }
}
