// The save of one edit style: the host's new rows matched against the rows
// stored under the style's name, each turned into an UPDATE, INSERT or
// DELETE by the statement builders of the driver that links this.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "db/common/catalog_records.h"
#include "db/common/context.h"
#include "db/common/drv_syntax.h"

// A driver's texts of one edit-row statement, written whole; the writer
// quotes their texts.
struct DrvEditRowBuilders {
    std::string (*insert_row)(DriverContext* ctx, drv::SyntaxWriter& w, const CatalogStyleEntry* row);
    // Also gives the host's row the stored counter + 1, the counter the
    // UPDATE writes.
    std::string (*update_row)(DriverContext* ctx, drv::SyntaxWriter& w, CatalogStyleEntry* row,
                              const CatalogStyleEntry* stored);
    std::string (*delete_row)(DriverContext* ctx, drv::SyntaxWriter& w, const CatalogStyleEntry* stored);
};

// Lines of the syntax stream enough for the longest statement of the rows
// (first_arg's list), at least `minimum`: every text of a row doubled, and
// the keywords, the owner and four numbers.
uint16_t drv_edit_style_lines(const HostList* rows, uint16_t minimum);

// first_arg = HostList of the style's CatalogStyleEntry rows in order;
// edit_style_table = the stored rows keyed by name (NULL: none).  A new row
// (counter 0) takes the next stored row of its name and updates it; a row
// already counted keeps the last match; without a match the row is
// inserted.  The stored rows left after the last match are deleted.  Every
// statement is handed over through the open writer.
void drv_write_edit_styles(DriverContext* ctx, drv::SyntaxWriter& w, const DrvEditRowBuilders& builders);
// The same walk for a driver that hands its statements over itself: each
// is given to `hand_over` in turn; w only quotes.
void drv_walk_edit_styles(DriverContext* ctx, drv::SyntaxWriter& w, const DrvEditRowBuilders& builders,
                          const std::function<void(const std::string&)>& hand_over);
