// The list boxes of the group and user administration dialogs that every
// DB-Library driver with these dialogs shares.
#pragma once

#include <cstdint>

#include "db/dblib/common/dblib_dialog_state.h"

// The user list of the Maintain Groups and Maintain Users dialogs: emptied
// and redrawn by drv_fill_user_list whatever list it fills.
inline constexpr int DRV_USER_NAMES_LIST = 340;

// Empties the list one item at a time, then stops its redrawing.
void drv_listbox_clear(uint16_t dialog, int list_id);
// Redraws the list again, wholly.
void drv_listbox_redraw(uint16_t dialog, int list_id);
// The users of the current database (sp_helpuser) become the state's users,
// their names the list's items; the number of users read.  A failure is
// the server's message in return_code and message.
int16_t drv_fill_user_list(uint16_t dialog, int list_id, AdminDialogState* state);
