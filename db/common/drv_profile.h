// The database-profile pages: the request record of PROFILECONTROLINFO, the
// page and control rows that every driver keeps in its data, and the
// request handling that every driver shares.
//
// A driver describes its pages with a ProfileDriverTables and answers its
// PROFILECONTROLINFO export with drv_profile_control_info; only the tables,
// the title id and the DBMS id are its own.  Value callbacks work on the
// control row that drv_profile_row names, on the page window at
// ProfileControlInfo.page_window and on the pool of drv_profile_pool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win16/windows.h"

struct HostPool;
struct ProfileControlInfo;

// A value callback: (request, record) -> answer of PROFILECONTROLINFO.
typedef int16_t (*ProfileCallback)(int16_t request, ProfileControlInfo* info);

// Requests of PROFILECONTROLINFO (its first argument).
enum ProfileRequest : int16_t {
    PCI_INIT_CONTROL = 0,      // the row's callback: fill the control
    PCI_VALUE_TO_CONTROL = 1,  // the row's callback: stored value into the control
    PCI_CONTROL_TO_VALUE = 2,  // the row's callback: control back into the stored value
    PCI_GET_PAGE = 3,
    PCI_GET_TITLE_ID = 4,
    PCI_FIND_CONTROL = 5,
    PCI_GET_DBMS_ID = 6,
};

// Kinds of a control row, interpreted by the host's editor.
enum ProfileKind : uint16_t {
    PROFILE_KIND_NAME = 0,          // the profile name
    PROFILE_KIND_FIELD = 1,         // a login field of the transaction
    PROFILE_KIND_PROMPT = 3,        // prompt 0/1
    PROFILE_KIND_AUTOCOMMIT = 5,    // AutoCommit True/False
    PROFILE_KIND_DBMS = 6,          // the DBMS value
    PROFILE_KIND_TEXT = 11,         // DBParm text
    PROFILE_KIND_NUMBER = 12,       // DBParm number
    PROFILE_KIND_FLAG = 13,         // DBParm 0/1
    PROFILE_KIND_YES_NO = 14,       // DBParm Yes/No
    PROFILE_KIND_STATIC_BIND = 19,  // StaticBind
    PROFILE_KIND_CHOICE = 23,       // a choice list
};

inline constexpr std::size_t PROFILE_KEYWORD_SIZE = 30;
inline constexpr std::size_t PROFILE_DEFAULT_SIZE = 20;

// The control styles of every driver's page templates: edits scroll
// sideways, check boxes toggle themselves (the host's page logic reads and
// sets them).  A driver's template namespace takes them with
// `using namespace profile_page_styles;`.
namespace profile_page_styles {
inline constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP;
inline constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
}  // namespace profile_page_styles

#pragma pack(push, 1)

// One control of a page.  Only `value` changes at run time.
struct ProfileControl {
    uint16_t page_id;                    // 0  dialog template of the page
    uint16_t control_id;                 // 2
    char keyword[PROFILE_KEYWORD_SIZE];  // 4  DBParm keyword or profile field name
    uint16_t kind;                       // 34 PROFILE_KIND_*
    char default_text[PROFILE_DEFAULT_SIZE];  // 36
    char* value;                         // 56 pool text kept by the host and the callbacks; NULL in the data
    ProfileCallback callback;            // 60 NULL: the host handles the control by its kind
    uint16_t reserved;                   // 64 0
};

// One page: a dialog template and its controls.
struct ProfilePage {
    uint16_t template_id;       // 0
    uint16_t driver_number;     // 2
    uint16_t control_count;     // 4
    uint16_t first_control_id;  // 6
    ProfileControl* controls;   // 8
};

// The host record that ProfileControlInfo.host points to; only its pool is
// the drivers' business.
struct ProfileHostRecord {
    uint8_t host_0x00[30];  // 0
    HostPool* pool;         // 30 pool of the current values
};

// The host's request record.
struct ProfileControlInfo {
    uint16_t index;              // 0  in: page index (3), control index in `controls` (0-2)
    uint16_t id;                 // 2  out: page template (3), title id (4); 0xFFFF after 5
    uint16_t driver_number;      // 4  out (3)
    HWND page_window;            // 6  the page's window (0-2)
    ProfileHostRecord* host;     // 8
    uint16_t first_control_id;   // 12 out (3)
    uint16_t control_count;      // 14 out (3)
    ProfileControl* controls;    // 16 out: the page's table (3); in request 5 the keyword descriptor
};

#pragma pack(pop)

static_assert(sizeof(ProfileControl) == 66);
static_assert(offsetof(ProfileControl, page_id) == 0);
static_assert(offsetof(ProfileControl, control_id) == 2);
static_assert(offsetof(ProfileControl, keyword) == 4);
static_assert(offsetof(ProfileControl, kind) == 34);
static_assert(offsetof(ProfileControl, default_text) == 36);
static_assert(offsetof(ProfileControl, value) == 56);
static_assert(offsetof(ProfileControl, callback) == 60);
static_assert(offsetof(ProfileControl, reserved) == 64);
static_assert(sizeof(ProfilePage) == 12);
static_assert(offsetof(ProfilePage, template_id) == 0);
static_assert(offsetof(ProfilePage, driver_number) == 2);
static_assert(offsetof(ProfilePage, control_count) == 4);
static_assert(offsetof(ProfilePage, first_control_id) == 6);
static_assert(offsetof(ProfilePage, controls) == 8);
static_assert(offsetof(ProfileHostRecord, pool) == 30);
static_assert(sizeof(ProfileControlInfo) == 20);
static_assert(offsetof(ProfileControlInfo, index) == 0);
static_assert(offsetof(ProfileControlInfo, id) == 2);
static_assert(offsetof(ProfileControlInfo, driver_number) == 4);
static_assert(offsetof(ProfileControlInfo, page_window) == 6);
static_assert(offsetof(ProfileControlInfo, host) == 8);
static_assert(offsetof(ProfileControlInfo, first_control_id) == 12);
static_assert(offsetof(ProfileControlInfo, control_count) == 14);
static_assert(offsetof(ProfileControlInfo, controls) == 16);

// Walks `count` rows of `table` for the first whose keyword equals the
// keyword of the descriptor at info->controls (ASCII letters without regard
// to case, at most PROFILE_KEYWORD_SIZE characters); on a match copies the
// row's page id, control id, kind and callback into the descriptor and
// answers 1, else 0 (also for a NULL record, descriptor or table).
int16_t drv_profile_find_control(uint16_t count, ProfileControlInfo* info, const ProfileControl* table);

// A page over a whole table of rows; the first row gives its first id.
template <std::size_t N>
constexpr ProfilePage drv_profile_page(uint16_t template_id, uint16_t driver_number, ProfileControl (&controls)[N]) {
    return {template_id, driver_number, static_cast<uint16_t>(N), controls[0].control_id, controls};
}

// What a driver's PROFILECONTROLINFO answers from.
struct ProfileDriverTables {
    const ProfilePage* pages;  // in page order
    uint16_t page_count;
    uint16_t title_id;  // string id of the editor's window title
    uint16_t dbms_id;   // string id of the DBMS identifier text
};

// The requests PCI_* over a driver's tables:
// - 0, 1, 2: the callback of row info->index of info->controls, called with
//   (request, info); -1 when the row has none, when there is no table, or
//   when the table is one of the driver's pages and the index lies past its
//   last row (a table the driver does not know is taken as the host gives it);
// - 3: page info->index into id, driver_number, first_control_id,
//   control_count and controls; answers the index, or -1 past the last page;
// - 4: the title id, also stored in info->id;
// - 5: id and the descriptor's control id set to 0xFFFF and its callback to
//   NULL, then every page searched in order with drv_profile_find_control;
//   -1 on a match, else the page count (also for a NULL descriptor);
// - 6: the DBMS id;
// - any other request -1.
// A NULL record answers -1, except for 4 and 6, which need none.
int16_t drv_profile_control_info(int16_t request, ProfileControlInfo* info, const ProfileDriverTables& tables);

// The control row that requests 0 to 2 are about; NULL without a table.
ProfileControl* drv_profile_row(const ProfileControlInfo* info);
// The pool that current values live in; NULL without a host record.
HostPool* drv_profile_pool(const ProfileControlInfo* info);

// ---- controls a driver fills and reads itself ----
// Both routines below work on the control row `info` names (drv_profile_row),
// on the page window at info->page_window and on the pool of drv_profile_pool;
// a current value is a block of that pool (owner 0) or NULL, which stands for
// the row's default.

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

// A choice callback's work: drv_profile_choice_combo on the row the record
// names (info->index); a NULL record answers 0.
int16_t drv_profile_choice_request(int16_t request, ProfileControlInfo* info, const ProfileChoice* choices,
                                   uint16_t control_id);

// The text of the row's control as its current value (the old value freed):
// of a drop-down list its selected item, "" with none; a text equal to the
// row's default (ignoring case) leaves no value.  Answers 1 when a value is
// stored, else 0 (also without a row, a pool or memory).
int16_t drv_profile_read_control(ProfileControlInfo* info);
