// Key functions that the drivers hand to host_keytable_create, and the key
// columns of an index or key record.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- drv_key_first_pointer ----
// The far pointer stored in the item's first field (CatalogStyleEntry.name).
uint32_t drv_key_first_pointer(void* item);

// ---- drv_key_self, drv_append_lines ----
// The item itself: for key tables whose items begin with their own key text
// (ColumnAttributeKey and its sisters).
uint32_t drv_key_self(void* item);

// Where a line of the source ends.
enum class DrvLineEnds {
    // While the rest of the source still holds a CR, only at CRs (one LF
    // right after a CR belongs to that line end); after the last CR at LFs.
    cr_while_one_is_left,
    // At every CR, LF or CR LF.
    any,
};

// Writes the source into output line by line, every line ended by CR LF.
// A source that ends with a line end gives a last, empty line; an empty
// source gives one empty line.  The source is left as it is.  The output
// must hold drv_append_lines_size(source, ends) bytes.
void drv_append_lines(const char* source, char* output, DrvLineEnds ends = DrvLineEnds::cr_while_one_is_left);
// Bytes that drv_append_lines writes for the source, the NUL included.
std::size_t drv_append_lines_size(const char* source, DrvLineEnds ends = DrvLineEnds::cr_while_one_is_left);

// ---- drv_key_columns ----
// The key columns of an index row: the absolute values of the parts in
// order (a negative part is a descending column), up to the first 0, into
// columns (KEY_COLUMN_SLOTS at most).  Answers their count.
uint16_t drv_key_columns(const int16_t* parts, int part_count, uint16_t* columns);
