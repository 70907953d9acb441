// The DDL texts of the painters, written into the line buffer and left in
// the context's syntax list; the handlers are declared in inf_driver.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/common/catalog_records.h"
#include "db/common/drv_line_text.h"
#include "db/informix/inf_driver.h"

// The line buffer as this driver measures it, seeded by the statement
// before it.
class InfLineText : public drv::LineText {
public:
    InfLineText(DriverContext* ctx, uint16_t lines)
        : drv::LineText(ctx, lines, drv::extent_point_width, inf_state().line_seed) {}
};

// A key of section "database" of the host's initialization file into out:
// empty when absent or "*", else upper-cased.
void inf_ini_option(const char* key, char* out, std::size_t size);

// The hooks of drv_reconcile_foreign_keys: one statement each.
void inf_add_foreign_key_text(DriverContext* ctx, ForeignKeyEntry* key);
void inf_drop_foreign_key_text(DriverContext* ctx, ForeignKeyEntry* key);
