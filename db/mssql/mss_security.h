// The Table Security (with its Column Security) and Commands Security
// dialogs: their controls, their procedures and what the two share: the
// grantee list of groups with their users, the three-state boxes and the
// running of their statements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/common/host_services.h"
#include "db/dblib/common/dblib_column_privileges.h"
#include "db/mssql/mss_user_dialogs.h"

inline constexpr UINT MSS_DIALOG_COLUMN_SECURITY = 1112;

// Both dialogs: the grantees, groups each followed by their users.
inline constexpr int MSS_SEC_GRANTEES = 340;
// Table Security: the privilege boxes, the tables and the column buttons.
inline constexpr int MSS_SEC_DELETE = 361;
inline constexpr int MSS_SEC_INSERT = 362;
inline constexpr int MSS_SEC_SELECT = 363;
inline constexpr int MSS_SEC_UPDATE = 364;
inline constexpr int MSS_SEC_TABLES = 365;
inline constexpr int MSS_SEC_UPDATE_COLUMNS = 366;
inline constexpr int MSS_SEC_SELECT_COLUMNS = 367;
// Column Security: the columns, the table's name and its owner.
inline constexpr int MSS_COLUMN_LIST = 370;
inline constexpr int MSS_COLUMN_TABLE = 371;
inline constexpr int MSS_COLUMN_OWNER = 350;
// Commands Security: CREATE TABLE, VIEW, PROCEDURE and RULE, and Update.
inline constexpr int MSS_CMD_CREATE_TABLE = 380;
inline constexpr int MSS_CMD_CREATE_RULE = 383;
inline constexpr int MSS_CMD_UPDATE = 384;

// A user's line in the grantee list: these two blanks, then its name.
inline constexpr char MSS_USER_INDENT[] = "  ";

QS_EXPORT int16_t MSS_SECURITYBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
QS_EXPORT int16_t MSS_COLUMNBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
QS_EXPORT int16_t MSS_COMMANDBOXPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

// The names of sp_helpgroup as pool copies in a new list (NULL when none
// could be read); a failure is reported in an error box over the dialog.
HostList* mss_fill_group_names(AdminDialogState* state);
// The grantee list 340: each group, then its users indented (the users
// from mss_fill_user_names); a list that cannot be read is shown in an
// error box.
void mss_fill_grantee_list(AdminDialogState* state);

// The grantee chosen in the list as a statement names it and as its
// privileges are read: a user line names its UserRecord.
struct MssGrantee {
    std::string text;  // the list's line
    std::string name;  // without a user line's indent
    UserRecord* user;  // NULL for a group or public
};
MssGrantee mss_grantee_of(AdminDialogState* state, const std::string& text);
std::vector<std::string> mss_chosen_grantees(HWND dialog);
int mss_chosen_grantee_count(HWND dialog);

// A three-state box after a click: unchecked goes to indeterminate when
// several grantees are chosen, else to checked; indeterminate to checked;
// checked to unchecked.
int mss_next_box_state(int old_state, int grantee_count);
void mss_set_boxes(HWND dialog, int first, int last, int state);

// The marks a grantee holds: its own, its group's, public's, and the ones
// it is shown with.  After each result set, public's marks stand for the
// group's where the group has none (for public itself they are the
// group's), and a user's own over its group's.
struct MssPrivilegeMarks {
    char direct[4] = {' ', ' ', ' ', ' '};
    char group[4] = {' ', ' ', ' ', ' '};
    char everyone[4] = {' ', ' ', ' ', ' '};
    char result[4] = {' ', ' ', ' ', ' '};
};
void mss_settle_privileges(MssPrivilegeMarks& marks, int count, const MssGrantee& grantee);

HCURSOR mss_wait_cursor();

// Sends one change statement after clearing return_code; true when it ran.
bool mss_admin_exec(DriverContext* ctx, const std::string& sql);
// Sends the statements in order up to the first that fails.
void mss_admin_send(DriverContext* ctx, const std::vector<std::string>& statements);

// ---- Table Security ----
// 0 when the table list's text (owner.name, or a name of the connected
// user) names the table.
int16_t mss_compare_table_text(AdminDialogState* state, const char* text, const TableEntry* table);
// 1 when some column shows granted for the column dialog's mode.
int16_t mss_column_privileges_any_granted(AdminDialogState* state);
// Every mark of every column, and the table's privileges, blank.
void mss_reset_column_privileges(AdminDialogState* state);
// The chosen table's privileges for the chosen grantee, read again when
// either changed; apply_first sends the edits of the earlier choice first.
void mss_show_table_privileges(AdminDialogState* state, int16_t apply_first);
void mss_read_table_privileges(AdminDialogState* state, const char* grantee_text, TableEntry* table);
// The GRANT and REVOKE statements of the edits, for every chosen grantee.
void mss_apply_table_privileges(AdminDialogState* state);

// ---- Commands Security ----
void mss_show_command_privileges(AdminDialogState* state, int16_t apply_first);
void mss_read_command_privileges(AdminDialogState* state, const char* grantee_text);
void mss_apply_command_privileges(AdminDialogState* state);
