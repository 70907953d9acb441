// The IBM DB2 driver's profile pages: connection, system and syntax, each
// control a transaction field or a DBParm keyword the connection reads.
#include "db/ibmdb2/ibm_profile.h"

#include <iterator>

namespace {

constexpr uint16_t kDriverNumber = 543;
constexpr uint16_t kConnectionPage = 7030, kSystemPage = 7031, kSyntaxPage = 7032;

// The rows are the driver's data, but not constant: the host keeps each
// control's current value in its row while the editor runs.
ProfileControl connection_controls[] = {
    {kConnectionPage, 8000, "Profile", PROFILE_KIND_NAME, "", nullptr, nullptr, 0},
    {kConnectionPage, 8001, "UserId", PROFILE_KIND_FIELD, "", nullptr, nullptr, 0},
    {kConnectionPage, 8002, "DBPass", PROFILE_KIND_FIELD, "", nullptr, nullptr, 0},
    {kConnectionPage, 8003, "Database", PROFILE_KIND_FIELD, "", nullptr, nullptr, 0},
    {kConnectionPage, 8004, "LoginAttempts", PROFILE_KIND_NUMBER, "999", nullptr, nullptr, 0},
    {kConnectionPage, 8005, "CommitOnDisconnect", PROFILE_KIND_YES_NO, "Yes", nullptr, nullptr, 0},
    {kConnectionPage, 8006, "Prompt", PROFILE_KIND_PROMPT, "0", nullptr, nullptr, 0},
    {kConnectionPage, 8007, "DBMS", PROFILE_KIND_DBMS, "IBM", nullptr, nullptr, 0},
};

ProfileControl system_controls[] = {
    {kSystemPage, 8050, "DBAdm", PROFILE_KIND_YES_NO, "No", nullptr, nullptr, 0},
    {kSystemPage, 8051, "GroupID", PROFILE_KIND_TEXT, "", nullptr, nullptr, 0},
    {kSystemPage, 8052, "QSCatalogOwner", PROFILE_KIND_TEXT, "QSCATOWN", nullptr, nullptr, 0},
    {kSystemPage, 8053, "SystemOwner", PROFILE_KIND_TEXT, "SYSIBM", nullptr, nullptr, 0},
    {kSystemPage, 8054, "TableCriteria", PROFILE_KIND_TEXT, "", nullptr, nullptr, 0},
};

ProfileControl syntax_controls[] = {
    {kSyntaxPage, 8100, "DelimitIdentifier", PROFILE_KIND_YES_NO, "Yes", nullptr, nullptr, 0},
    {kSyntaxPage, 8101, "FormatArgsAsExp", PROFILE_KIND_YES_NO, "Yes", nullptr, nullptr, 0},
    {kSyntaxPage, 8102, "NumericFormat", PROFILE_KIND_TEXT, "", nullptr, nullptr, 0},
};

const ProfilePage pages[] = {
    drv_profile_page(kConnectionPage, kDriverNumber, connection_controls),
    drv_profile_page(kSystemPage, kDriverNumber, system_controls),
    drv_profile_page(kSyntaxPage, kDriverNumber, syntax_controls),
};

constexpr ProfileDriverTables tables{pages, std::size(pages), IBM_STR_PROFILE_TITLE, IBM_STR_DBMS_ID};

}  // namespace

int16_t PROFILECONTROLINFO(int16_t request, ProfileControlInfo* info) noexcept {
    return drv_profile_control_info(request, info, tables);
}
