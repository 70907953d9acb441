// Reading a dialog's list boxes: the text of a line, of the selected line
// of a single-selection list, and of the selected lines of a
// multiple-selection list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win16/windows.h"

// The text of a line; empty for an index that is no line.
std::string drv_list_box_text(HWND dialog, int id, int index);
// The selected line of a single-selection list; empty when none is.
std::string drv_list_box_selection(HWND dialog, int id);
// The number of selected lines of a multiple-selection list (0 for any
// other list), and their texts in list order.
int drv_list_box_selected_count(HWND dialog, int id);
std::vector<std::string> drv_list_box_selections(HWND dialog, int id);
