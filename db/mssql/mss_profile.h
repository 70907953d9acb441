// The database-profile pages of the SQL Server driver: the export that the
// host's profile editor asks, the callbacks of its three choice combo boxes
// and the page templates.
#pragma once

#include "db/common/drv_profile.h"
#include "db/common/lib_entry.h"
#include "platform/win16/win16_resources.h"

// The requests PCI_* over the driver's five pages.
QS_EXPORT int16_t PROFILECONTROLINFO(int16_t request, ProfileControlInfo* info) noexcept;

// The callbacks of the isolation level (Lock), the cursor concurrency
// (CursorLock) and the cursor scrolling (CursorScroll): drv_profile_choice_combo
// over each one's choices.
int16_t mss_profile_isolation_list(int16_t request, ProfileControlInfo* info) noexcept;
int16_t mss_profile_lock_list(int16_t request, ProfileControlInfo* info) noexcept;
int16_t mss_profile_scroll_list(int16_t request, ProfileControlInfo* info) noexcept;

// The page templates, listed among the module's dialogs by mss_resources.cpp.
// Edits scroll sideways; the check boxes toggle themselves (the host's page
// logic reads and sets them); the scrolling options take a typed value too.
namespace mss_page_templates {

using win16::ControlClass;
using namespace profile_page_styles;
inline constexpr DWORD kList = CBS_DROPDOWNLIST | WS_TABSTOP;

inline constexpr win16::DialogControl connection_7030[] = {
    {IDC_STATIC, ControlClass::Button, "Connect Information", BS_GROUPBOX},
    {IDC_STATIC, ControlClass::Static, "Profile Name:", SS_LEFT},
    {8000, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Server:", SS_LEFT},
    {8001, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Login ID:", SS_LEFT},
    {8002, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Password:", SS_LEFT},
    {8003, ControlClass::Edit, "", ES_PASSWORD | kEdit},
    {IDC_STATIC, ControlClass::Static, "Database:", SS_LEFT},
    {8004, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Language:", SS_LEFT},
    {8005, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Button, "Other", BS_GROUPBOX},
    {IDC_STATIC, ControlClass::Static, "Isolation Level:", SS_LEFT},
    {8006, ControlClass::ComboBox, "", kList},
    {8007, ControlClass::Button, "AutoCommit Mode", kCheck},
    {8008, ControlClass::Button, "Commit on Disconnect", kCheck},
    {8009, ControlClass::Button, "Prompt for Database Information", kCheck},
    {8010, ControlClass::Button, "Generate Trace", kCheck},
};

inline constexpr win16::DialogControl system_7031[] = {
    {IDC_STATIC, ControlClass::Static, "Quillstone Catalog Table Owner:", SS_LEFT},
    {8101, ControlClass::Edit, "", kEdit},
    {8102, ControlClass::Button, "Log Text and Image Updates", kCheck},
    {8103, ControlClass::Button, "Display System Stored Procedures", kCheck},
};

inline constexpr win16::DialogControl transaction_7032[] = {
    {IDC_STATIC, ControlClass::Button, "Asynchronous Operations", BS_GROUPBOX},
    {8150, ControlClass::Button, "Asynchronous", kCheck},
    {IDC_STATIC, ControlClass::Static, "Number of Seconds to Wait:", SS_LEFT},
    {8151, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Button, "Cursors", BS_GROUPBOX},
    {IDC_STATIC, ControlClass::Static, "Locking:", SS_LEFT},
    {8152, ControlClass::ComboBox, "", kList},
    {IDC_STATIC, ControlClass::Static, "Scrolling Options:", SS_LEFT},
    {8153, ControlClass::ComboBox, "", CBS_DROPDOWN | WS_TABSTOP},
    {IDC_STATIC, ControlClass::Button, "Other", BS_GROUPBOX},
    {8154, ControlClass::Button, "Static Bind", kCheck},
};

inline constexpr win16::DialogControl syntax_7033[] = {
    {IDC_STATIC, ControlClass::Static, "Text Limit:", SS_LEFT},
    {8200, ControlClass::Edit, "", kEdit},
    {8201, ControlClass::Button, "DateTime Datatype Allowed", kCheck},
};

inline constexpr win16::DialogControl network_7034[] = {
    {IDC_STATIC, ControlClass::Static, "Application Name:", SS_LEFT},
    {8050, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Workstation Name:", SS_LEFT},
    {8051, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Packet Size:", SS_LEFT},
    {8052, ControlClass::Edit, "", kEdit},
    {8053, ControlClass::Button, "Integrated Security", kCheck},
};

}  // namespace mss_page_templates
