// The database-profile pages of the IBM DB2 driver: the export that the
// host's profile editor asks and the page templates.  None of its controls
// has a callback: the host edits each by its kind.
#pragma once

#include "db/common/drv_profile.h"
#include "db/common/lib_entry.h"
#include "platform/win16/win16_resources.h"

enum IbmProfileString : UINT {
    IBM_STR_DBMS_ID = 7028,
    IBM_STR_PROFILE_TITLE = 7029,
};

// The requests PCI_* over the driver's three pages.
QS_EXPORT int16_t PROFILECONTROLINFO(int16_t request, ProfileControlInfo* info) noexcept;

// The page templates, listed among the module's dialogs by ibm_resources.cpp.
// Edits scroll sideways, the table criteria also down; the check boxes
// toggle themselves (the host's page logic reads and sets them).
namespace ibm_page_templates {

using win16::ControlClass;
using namespace profile_page_styles;

inline constexpr win16::DialogControl connection_7030[] = {
    {IDC_STATIC, ControlClass::Static, "Profile Name:", SS_LEFT},
    {8000, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "User ID:", SS_LEFT},
    {8001, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Password:", SS_LEFT},
    {8002, ControlClass::Edit, "", ES_PASSWORD | kEdit},
    {IDC_STATIC, ControlClass::Static, "Database:", SS_LEFT},
    {8003, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Button, "Other", BS_GROUPBOX},
    {IDC_STATIC, ControlClass::Static, "Login Attempts:", SS_LEFT},
    {8004, ControlClass::Edit, "", kEdit},
    {8005, ControlClass::Button, "Commit on Disconnect", kCheck},
    {8006, ControlClass::Button, "Prompt for Database Information", kCheck},
    {8007, ControlClass::Button, "Generate Trace", kCheck},
};

inline constexpr win16::DialogControl system_7031[] = {
    {8050, ControlClass::Button, "Database Administrator Authority", kCheck},
    {IDC_STATIC, ControlClass::Static, "Group Authorization ID:", SS_LEFT},
    {8051, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Button, "Owner Settings", BS_GROUPBOX},
    {IDC_STATIC, ControlClass::Static, "Quillstone Catalog Table Owner:", SS_LEFT},
    {8052, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "System Owner:", SS_LEFT},
    {8053, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Table Criteria:", SS_LEFT},
    {8054, ControlClass::Edit, "", ES_MULTILINE | WS_VSCROLL | WS_TABSTOP},
};

inline constexpr win16::DialogControl syntax_7032[] = {
    {8100, ControlClass::Button, "Enclose Table and Column Names in Quotes", kCheck},
    {8101, ControlClass::Button, "Format Arguments in Scientific Notation", kCheck},
    {IDC_STATIC, ControlClass::Static, "Numeric Format:", SS_LEFT},
    {8102, ControlClass::Edit, "", kEdit},
};

}  // namespace ibm_page_templates
