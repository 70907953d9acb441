// The administration items a driver puts into the host's menu.
#pragma once

#include <span>

#include "platform/win16/windows.h"

// Inserts each item at the top of the menu in turn, so that the menu reads
// them in the reverse order; an item's text is the driver's string of its id.
void drv_insert_menu_items(HMENU menu, std::span<const UINT> ids);
// Greys the items, found by id.
void drv_gray_menu_items(HMENU menu, std::span<const UINT> ids);
