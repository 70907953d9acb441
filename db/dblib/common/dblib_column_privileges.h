// The select and update marks of the current table's columns in a table
// security dialog: filled from the server's privilege rows, edited through
// the dialog's boxes and its column dialog, and written back as the column
// lists of GRANT and REVOKE.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/dblib/common/dblib_dialog_state.h"

// The Select box of the table security dialogs: its id picks the select
// marks in drv_column_privileges_set_all, any other id the update marks.
inline constexpr uint16_t DRV_SELECT_BOX = 363;

// The first row whose column name is exactly name (case counts), or NULL.
ColumnPrivilegeRow* drv_column_privilege_find(AdminDialogState* state, const char* name);

// One Select or Update row of the server's privilege list: type "Grant"
// marks granted, any other revoked; column "All" stands for every column,
// one the table lacks is ignored.  The mark is the user's own when the row
// names user, public's when it names public, else the group's.
void drv_column_privileges_apply(AdminDialogState* state, const char* action, const char* type, const char* column,
                                 const char* grantee, const UserRecord* user);

// 1 when a shown mark differs from the one read: kind "select" the select
// marks, any other kind the update marks.
int16_t drv_column_privileges_changed(AdminDialogState* state, const char* kind);
// 1 when every shown mark (update non-zero: the update marks) is granted,
// or revoked; an empty table answers 1 to both.
int16_t drv_column_privileges_all_granted(AdminDialogState* state, int16_t update);
int16_t drv_column_privileges_all_revoked(AdminDialogState* state, int16_t update);
// Every mark of the box's kind, of every row, granted or revoked.
void drv_column_privileges_set_all(AdminDialogState* state, uint16_t box_id, int16_t grant);

// Appends "name, " for each column shown granted (or revoked) for kind
// "select" or "update" and ends the list with ") " in place of its last
// ", ".  The buffer grows with the list; each name goes in as quote
// writes it, so that no column name can end the statement.
using DrvNameQuote = std::string (*)(std::string_view name);
void drv_column_privileges_grant_list(AdminDialogState* state, std::string& buffer, const char* kind,
                                      DrvNameQuote quote);
void drv_column_privileges_revoke_list(AdminDialogState* state, std::string& buffer, const char* kind,
                                       DrvNameQuote quote);
