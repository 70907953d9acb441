// The login dialog (template 1104) with its database list from the client's
// directory, and the Catalog Database dialog (template 1105) that catalogs
// and uncatalogs directory entries, reached from the login dialog and from
// the host's menu.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "db/common/context.h"
#include "db/common/lib_entry.h"
#include "db/ibmdb2/ibm_driver.h"
#include "platform/cae/cae.h"
#include "platform/win16/windows.h"

// String resources of the dialogs.
enum IbmDialogString : UINT {
    IBM_STR_INVALID_USER_ID = 62,
    IBM_STR_INVALID_DATABASE_NAME = 63,
    IBM_STR_INVALID_ALIAS = 64,
    IBM_STR_INVALID_NODE = 65,
    IBM_STR_SIGNED_ON_DATABASE = 84,
    IBM_STR_CATALOG_MENU_ITEM = 4813,
};

inline constexpr UINT IBM_DIALOG_LOGIN = 1104;
inline constexpr int IBM_LOGIN_USER_ID = 420;
inline constexpr int IBM_LOGIN_PASSWORD = 421;
inline constexpr int IBM_LOGIN_DATABASES = 422;
inline constexpr int IBM_LOGIN_CONNECT = 423;
inline constexpr int IBM_LOGIN_CATALOG = 424;
inline constexpr int IBM_LOGIN_UPPERCASE = 425;

inline constexpr UINT IBM_DIALOG_CATALOG = 1105;
inline constexpr int IBM_CATALOG_DATABASE = 401;
inline constexpr int IBM_CATALOG_ALIAS = 402;
inline constexpr int IBM_CATALOG_NODE = 403;
inline constexpr int IBM_CATALOG_COMMENT = 404;
inline constexpr int IBM_CATALOG_REMOTE = 405;
inline constexpr int IBM_CATALOG_LOCAL = 406;
inline constexpr int IBM_CATALOG_PRIMARY = 407;
inline constexpr int IBM_CATALOG_ALTERNATE = 408;
inline constexpr int IBM_CATALOG_DO_CATALOG = 409;
inline constexpr int IBM_CATALOG_DO_UNCATALOG = 410;
inline constexpr int IBM_CATALOG_EXIT = 412;

inline constexpr UINT IBM_MENU_CATALOG = 4813;

inline constexpr int IBM_DIRECTORY_NAME_MAX = 8;   // user ids, databases, aliases, nodes
inline constexpr int IBM_DIRECTORY_COMMENT_MAX = 30;
inline constexpr uint16_t IBM_CATALOG_CODE_PAGE = 437;

// Answers of the login dialog, and its mode after a failed attempt.
inline constexpr int IBM_LOGIN_CONNECTED = 1;
inline constexpr int IBM_LOGIN_CANCELLED = 2;
inline constexpr int IBM_LOGIN_AFTER_FAILURE = 3;

// What the Catalog Database dialog changed.
inline constexpr uint16_t IBM_CATALOG_NOTHING = 0;
inline constexpr uint16_t IBM_CATALOG_CATALOGED = 1;
inline constexpr uint16_t IBM_CATALOG_UNCATALOGED = 2;

// One run of the login dialog, from the context's pool.
struct IbmLoginRecord {
    DriverContext* ctx;
    const ConnectRequest* request;               // NULL without one
    char alias[IBM_DIRECTORY_NAME_MAX + 1];
    uint16_t mode_or_result;                     // in: the caller's mode; out: 1 Connect, 2 Cancel
    uint16_t user_id_valid;
    uint16_t database_selected;
};

// One run of the Catalog Database dialog, from the context's pool.
struct IbmCatalogRecord {
    DriverContext* ctx;
    CaeDirectoryEntry entry;                     // of the alias, zero when it has none
    char alias[IBM_DIRECTORY_NAME_MAX + 1];      // in: the login dialog's database; out: the one cataloged
    uint16_t result;                             // IBM_CATALOG_*
};

// The rule of user ids, database names, aliases and node names: a letter,
// '@', '#' or '$' first, then letters, digits, '_', '@', '#' or '$'; the
// empty text is not a name.
bool ibm_valid_directory_name(const char* name);

// The first directory entry whose alias is this one, padded with blanks to
// 8 characters and compared without regard to case; false when none is or
// the scan fails.
bool ibm_find_directory_entry(const char* alias, CaeDirectoryEntry* entry);

// Runs the Catalog Database dialog on the window, or shows the refusal when
// cataloging is refused.  From the login dialog the context's database is
// the alias it starts with, and what it changed comes back: return_code 1
// with the new alias as the context's database, 2 with the database
// emptied, else 0.
void ibm_open_catalog_dialog(DriverContext* ctx, HWND window, bool from_login);

// Refuses, with message 84 in a box, to catalog or uncatalog the database of
// the open connection.
bool ibm_refuse_signed_on_database(HWND window, const IbmCatalogRecord* record, const char* alias);

// Fills the login dialog's database list from the directory and enables
// Connect from the record's two flags.
void ibm_fill_login_database_list(HWND window, IbmLoginRecord* record);

// Replaces the text at field_offset (offsetof(DriverContext, ...)) by a
// pool copy; false, with the old one kept, when the pool is out of memory.
bool ibm_replace_context_text(DriverContext* ctx, std::size_t field_offset, std::string_view text);

QS_EXPORT int16_t IBM7_LOGINPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
QS_EXPORT int16_t IBM5_CATDBPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
