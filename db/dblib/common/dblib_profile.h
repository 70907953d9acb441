// The profile controls that the DB-Library drivers handle themselves: choice
// combo boxes whose shown texts differ from the values the profile stores.
// Both routines work on the control row `info` names (drv_profile_row), on
// the page window at info->page_window and on the pool of drv_profile_pool;
// a current value is a block of that pool (owner 0) or NULL, which stands
// for the row's default.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/common/drv_profile.h"

inline constexpr std::size_t PROFILE_CHOICE_VALUE_SIZE = 50;

#pragma pack(push, 1)
// One choice of a combo box: the string resource shown and the value
// stored.  A table ends with a row whose id is not above 0.
struct ProfileChoice {
    int16_t string_id;
    char value[PROFILE_CHOICE_VALUE_SIZE];
};
#pragma pack(pop)
static_assert(sizeof(ProfileChoice) == 52);

// The combo box `control_id` of row `row_index` of the info's table (the
// row the record names: the read back reads info->index), by request:
// - PCI_INIT_CONTROL: the choices' texts added in table order, the first
//   whose value equals the row's default (ignoring case) selected;
// - PCI_VALUE_TO_CONTROL: the choice of the row's current value (ignoring
//   case) selected; a value that selects nothing is written into the edit
//   field of a drop-down combo box, and left out of a drop-down list;
// - PCI_CONTROL_TO_VALUE: the control read back with drv_profile_read_control;
//   a shown text of a choice (case-sensitive) stores the choice's value, or
//   none for the default's choice; any other text stays the value as typed.
//   Answers 1 when a value other than the default is stored, except that a
//   drop-down list showing no choice answers 0;
// any other request answers 0 and changes nothing.
int16_t drv_profile_choice_combo(ProfileControlInfo* info, uint16_t request, const ProfileChoice* choices,
                                 uint16_t row_index, uint16_t control_id);

// The text of the row's control as its current value (the old value freed):
// of a drop-down list its selected item, "" with none; a text equal to the
// row's default (ignoring case) leaves no value.  Answers 1 when a value is
// stored, else 0 (also without a row, a pool or memory).
int16_t drv_profile_read_control(ProfileControlInfo* info);
