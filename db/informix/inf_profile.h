// The database-profile pages of the Informix driver: the export that the
// host's profile editor asks, the callback of its isolation-level list and
// the page templates.
#pragma once

#include "db/common/drv_profile.h"
#include "db/common/lib_entry.h"
#include "platform/win16/win16_resources.h"

enum InfProfileString : UINT {
    INF_STR_DIRTY_READ = 7000,
    INF_STR_COMMITTED_READ = 7001,
    INF_STR_CURSOR_STABILITY = 7002,
    INF_STR_REPEATABLE_READ = 7003,
    INF_STR_DEFAULT_ISOLATION = 7004,
    INF_STR_DBMS_ID = 7025,
    INF_STR_PROFILE_TITLE = 7028,
};

// The requests PCI_* over the driver's three pages.
QS_EXPORT int16_t PROFILECONTROLINFO(int16_t request, ProfileControlInfo* info) noexcept;

// The callback of the isolation level (Lock): drv_profile_choice_combo over
// its five choices, whose stored values the connection's isolation step knows.
int16_t inf_profile_isolation(int16_t request, ProfileControlInfo* info) noexcept;

// The page templates, listed among the module's dialogs by inf_resources.cpp.
// Edits scroll sideways; the check boxes toggle themselves (the host's page
// logic reads and sets them).
namespace inf_page_templates {

using win16::ControlClass;
using namespace profile_page_styles;

inline constexpr win16::DialogControl connection_7030[] = {
    {IDC_STATIC, ControlClass::Static, "Profile Name:", SS_LEFT},
    {8000, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Host Name:", SS_LEFT},
    {8001, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "User ID:", SS_LEFT},
    {8002, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Password:", SS_LEFT},
    {8003, ControlClass::Edit, "", ES_PASSWORD | kEdit},
    {IDC_STATIC, ControlClass::Static, "Database:", SS_LEFT},
    {8004, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Isolation Level:", SS_LEFT},
    {8005, ControlClass::ComboBox, "", CBS_DROPDOWNLIST | WS_TABSTOP},
    {8006, ControlClass::Button, "AutoCommit Mode", kCheck},
    {8007, ControlClass::Button, "Commit on Disconnect", kCheck},
    {8008, ControlClass::Button, "Prompt for Database Information", kCheck},
    {8009, ControlClass::Button, "Generate Trace", kCheck},
};

inline constexpr win16::DialogControl transaction_7031[] = {
    {8100, ControlClass::Button, "Disable Bind", kCheck},
    {8101, ControlClass::Button, "Use a Scroll Cursor", kCheck},
};

inline constexpr win16::DialogControl network_7032[] = {
    {IDC_STATIC, ControlClass::Static, "Database Path:", SS_LEFT},
    {8150, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Protocol Type:", SS_LEFT},
    {8151, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Service Name:", SS_LEFT},
    {8152, ControlClass::Edit, "", kEdit},
};

}  // namespace inf_page_templates
