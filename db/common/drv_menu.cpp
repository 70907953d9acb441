/*
 * Every insertion at position 0 pushes the earlier ones down, so ids 10, 11, 12 read 12, 11, 10;
 * greying goes by command id instead.
 */
#include "db/common/drv_menu.h"

#include "db/common/drv_messages.h"

namespace {

constexpr int kMenuTextSize = 500;

}  // namespace

void drv_insert_menu_items(HMENU menu, std::span<const UINT> ids) {
    for (UINT id : ids) {
        char text[kMenuTextSize];
        drv_load_string(id, text, sizeof text);
        InsertMenu(menu, 0, MF_BYPOSITION | MF_STRING, id, text);
    }
}

void drv_gray_menu_items(HMENU menu, std::span<const UINT> ids) {
    for (UINT id : ids) EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
}
