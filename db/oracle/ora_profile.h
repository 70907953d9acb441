// The database-profile pages of the Oracle driver: the export that the
// host's profile editor asks, and the value callback of the format controls.
#pragma once

#include "db/common/drv_profile.h"
#include "db/common/lib_entry.h"
#include "platform/win16/win16_resources.h"

// The requests PCI_* over this build's page and control tables.
QS_EXPORT int16_t PROFILECONTROLINFO(int16_t request, ProfileControlInfo* info) noexcept;

// The callback of the Date, DateTime and Time controls.  The stored value
// is the format wrapped as " ''''" + format + "'''' ", so that it survives
// the profile's and the DBParm's quoting.
// - PCI_VALUE_TO_CONTROL: a stored value is shown in the control without
//   its wrapper; a value that does not carry the whole wrapper (typed into
//   the profile by hand, or written by an older editor) is shown as it is.
//   A row without a value leaves the control alone.
// - PCI_CONTROL_TO_VALUE: the stored value is freed; a control holding text
//   stores the text wrapped (a block of the record's pool, owner 0) and
//   answers 1; an empty control, or a failed allocation, leaves no value and
//   answers 0.
// Any other request, and a record without a row, answers 0.
int16_t ora_profile_quote_callback(int16_t request, ProfileControlInfo* info) noexcept;

// The page templates: resource data of the module, listed among its dialogs
// by ora_resources.cpp.  Every build carries all six; each build's page
// table names the ones it shows.  Edits scroll sideways; the check boxes
// toggle themselves (the host's page logic reads and sets them).
namespace ora_page_templates {

using win16::ControlClass;
using namespace profile_page_styles;

// The Connection page of the 7.3 build.
inline constexpr win16::DialogControl connection_7032[] = {
    {IDC_STATIC, ControlClass::Button, "Connect Information", BS_GROUPBOX},
    {IDC_STATIC, ControlClass::Static, "Profile Name:", SS_LEFT},
    {8000, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Server:", SS_LEFT},
    {8001, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Login ID:", SS_LEFT},
    {8002, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Password:", SS_LEFT},
    {8003, ControlClass::Edit, "", ES_PASSWORD | kEdit},
    {IDC_STATIC, ControlClass::Button, "Other", BS_GROUPBOX},
    {8004, ControlClass::Button, "QSDBMS", kCheck},
    {8005, ControlClass::Button, "Commit on Disconnect", kCheck},
    {8006, ControlClass::Button, "Case Sensitive", kCheck},
    {8007, ControlClass::Button, "Prompt for Database Information", kCheck},
    {8008, ControlClass::Button, "Generate Trace", kCheck},
    {8009, ControlClass::Button, "Thread Safe", kCheck},  // last: 7031 is this page without it
};

inline constexpr win16::DialogControl system_7033[] = {
    {IDC_STATIC, ControlClass::Static, "Quillstone Catalog Table Owner:", SS_LEFT},
    {8050, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Table Criteria:", SS_LEFT},
    {8051, ControlClass::Edit, "", kEdit},
};

// The Transaction page of the 7.1 build, which has no asynchronous execution.
inline constexpr win16::DialogControl transaction_7034[] = {
    {IDC_STATIC, ControlClass::Button, "Caching", BS_GROUPBOX},
    {IDC_STATIC, ControlClass::Static, "Retrieve Blocking Factor:", SS_LEFT},
    {8156, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Number of SQL Statements Cached:", SS_LEFT},
    {8157, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Button, "Other", BS_GROUPBOX},
    {8158, ControlClass::Button, "Disable Bind", kCheck},
    {8159, ControlClass::Button, "Static Bind", kCheck},
};

inline constexpr win16::DialogControl transaction_7035[] = {
    {IDC_STATIC, ControlClass::Button, "Asynchronous Operations", BS_GROUPBOX},
    {8150, ControlClass::Button, "Asynchronous", kCheck},
    {IDC_STATIC, ControlClass::Static, "Number of Seconds to Wait:", SS_LEFT},
    {8151, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Button, "Caching", BS_GROUPBOX},
    {IDC_STATIC, ControlClass::Static, "Retrieve Blocking Factor:", SS_LEFT},
    {8152, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Number of SQL Statements Cached:", SS_LEFT},
    {8153, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Button, "Other", BS_GROUPBOX},
    {8154, ControlClass::Button, "Disable Bind", kCheck},
    {8155, ControlClass::Button, "Static Bind", kCheck},
};

inline constexpr win16::DialogControl syntax_7036[] = {
    {8100, ControlClass::Button, "Enclose Table and Column Names in Quotes", kCheck},
    {IDC_STATIC, ControlClass::Button, "Formats", BS_GROUPBOX},
    {IDC_STATIC, ControlClass::Static, "Date Format:", SS_LEFT},
    {8101, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "DateTime Format:", SS_LEFT},
    {8102, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Time Format:", SS_LEFT},
    {8103, ControlClass::Edit, "", kEdit},
    {IDC_STATIC, ControlClass::Static, "Decimal Separator:", SS_LEFT},
    {8104, ControlClass::Edit, "", kEdit},
    {8105, ControlClass::Button, "Format Arguments in Scientific Notation", kCheck},
};

}  // namespace ora_page_templates
