// The painter combo boxes that list a driver's data types, and the list of
// its data types for the host: the same steps in every driver, each over
// its own tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "db/common/catalog_records.h"
#include "db/common/context.h"

// A host painter combo box that lists data types, and the types it offers:
// type ids and their display strings run in step.
struct TypeComboList {
    uint16_t first_type;
    uint16_t last_type;
    uint16_t first_display;
    uint16_t last_display;
    uint16_t control_id;
    bool read_ignores_case = false;  // the read compares names without regard to case
};

// The combo commands take first_arg = MAKELONG(control id, dialog window).
// A control id outside the lists, or a dialog without that control, does
// nothing (and the read answers 0).  Names are loaded into buffers of
// name_size bytes.
// CMD_TYPE_FILL_CONTROL: adds the display names; the box is not emptied.
void drv_type_combo_fill(DriverContext* ctx, std::span<const TypeComboList> lists, int name_size);
// CMD_TYPE_SELECT_IN_CONTROL: selects the entry of the type id in word_arg;
// a type the box does not offer selects nothing.
void drv_type_combo_select(DriverContext* ctx, std::span<const TypeComboList> lists, int name_size);
// CMD_TYPE_READ_FROM_CONTROL: result = the type id whose display name equals
// the selected entry exactly (case counts unless the list's
// read_ignores_case), else 0.
void drv_type_combo_read(DriverContext* ctx, std::span<const TypeComboList> lists, int name_size);

// A new list (alloc_owner's) of count DataTypeEntry records (alloc_owner's,
// zeroed), each filled by fill(index, entry); NULL when memory runs out,
// with nothing left allocated.
HostList* drv_data_type_list(DriverContext* ctx, std::size_t count,
                             const std::function<void(std::size_t, DataTypeEntry*)>& fill);
