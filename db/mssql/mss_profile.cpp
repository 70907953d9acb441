// The SQL Server driver's profile pages: five pages of controls, three of
// them choice combo boxes that the driver fills and reads itself.
#include "db/mssql/mss_profile.h"

#include <iterator>

#include "db/mssql/mss_driver.h"

namespace {

constexpr uint16_t kDriverNumber = 546;
constexpr uint16_t kConnectionPage = 7030, kSystemPage = 7031, kTransactionPage = 7032, kSyntaxPage = 7033,
                   kNetworkPage = 7034;
constexpr uint16_t kLockControl = 8006, kCursorLockControl = 8152, kCursorScrollControl = 8153;

// The rows are the driver's data, but not constant: the host keeps each
// control's current value in its row while the editor runs.
ProfileControl connection_controls[] = {
    {kConnectionPage, 8000, "Profile", PROFILE_KIND_NAME, "", nullptr, nullptr, 0},
    {kConnectionPage, 8001, "ServerName", PROFILE_KIND_FIELD, "", nullptr, nullptr, 0},
    {kConnectionPage, 8002, "LogId", PROFILE_KIND_FIELD, "", nullptr, nullptr, 0},
    {kConnectionPage, 8003, "LogPass", PROFILE_KIND_FIELD, "", nullptr, nullptr, 0},
    {kConnectionPage, 8004, "Database", PROFILE_KIND_FIELD, "", nullptr, nullptr, 0},
    {kConnectionPage, 8005, "Language", PROFILE_KIND_TEXT, "", nullptr, nullptr, 0},
    {kConnectionPage, kLockControl, "Lock", PROFILE_KIND_FIELD, "Def", nullptr, mss_profile_isolation_list, 0},
    {kConnectionPage, 8007, "AutoCommit", PROFILE_KIND_AUTOCOMMIT, "False", nullptr, nullptr, 0},
    {kConnectionPage, 8008, "CommitOnDisconnect", PROFILE_KIND_YES_NO, "Yes", nullptr, nullptr, 0},
    {kConnectionPage, 8009, "Prompt", PROFILE_KIND_PROMPT, "0", nullptr, nullptr, 0},
    {kConnectionPage, 8010, "DBMS", PROFILE_KIND_DBMS, "MSS", nullptr, nullptr, 0},
};

ProfileControl system_controls[] = {
    {kSystemPage, 8101, "QSCatalogOwner", PROFILE_KIND_TEXT, "dbo", nullptr, nullptr, 0},
    {kSystemPage, 8102, "Log", PROFILE_KIND_FLAG, "1", nullptr, nullptr, 0},
    {kSystemPage, 8103, "SystemProcs", PROFILE_KIND_FLAG, "1", nullptr, nullptr, 0},
};

ProfileControl transaction_controls[] = {
    {kTransactionPage, 8150, "Async", PROFILE_KIND_FLAG, "0", nullptr, nullptr, 0},
    {kTransactionPage, 8151, "DBGetTime", PROFILE_KIND_NUMBER, "0", nullptr, nullptr, 0},
    {kTransactionPage, kCursorLockControl, "CursorLock", PROFILE_KIND_TEXT, "Opt", nullptr, mss_profile_lock_list, 0},
    {kTransactionPage, kCursorScrollControl, "CursorScroll", PROFILE_KIND_CHOICE, "Dynamic", nullptr,
     mss_profile_scroll_list, 0},
    {kTransactionPage, 8154, "StaticBind", PROFILE_KIND_STATIC_BIND, "1", nullptr, nullptr, 0},
};

ProfileControl syntax_controls[] = {
    {kSyntaxPage, 8200, "DBTextLimit", PROFILE_KIND_TEXT, "", nullptr, nullptr, 0},
    {kSyntaxPage, 8201, "DateTimeAllowed", PROFILE_KIND_YES_NO, "No", nullptr, nullptr, 0},
};

ProfileControl network_controls[] = {
    {kNetworkPage, 8050, "AppName", PROFILE_KIND_TEXT, "", nullptr, nullptr, 0},
    {kNetworkPage, 8051, "Host", PROFILE_KIND_TEXT, "", nullptr, nullptr, 0},
    {kNetworkPage, 8052, "PacketSize", PROFILE_KIND_NUMBER, "512", nullptr, nullptr, 0},
    {kNetworkPage, 8053, "Secure", PROFILE_KIND_FLAG, "0", nullptr, nullptr, 0},
};

const ProfilePage pages[] = {
    drv_profile_page(kConnectionPage, kDriverNumber, connection_controls),
    drv_profile_page(kSystemPage, kDriverNumber, system_controls),
    drv_profile_page(kTransactionPage, kDriverNumber, transaction_controls),
    drv_profile_page(kSyntaxPage, kDriverNumber, syntax_controls),
    drv_profile_page(kNetworkPage, kDriverNumber, network_controls),
};

constexpr ProfileDriverTables tables{pages, std::size(pages), MSS_STR_PROFILE_TITLE, MSS_STR_DBMS_ID};

// The stored values are those the DBParm reader of the connection knows.
constexpr ProfileChoice scroll_choices[] = {
    {MSS_STR_SCROLL_FORWARD, "Forward"}, {MSS_STR_SCROLL_INSENSITIVE, "Insensitive"},
    {MSS_STR_SCROLL_KEYSET, "KeySet"},   {MSS_STR_SCROLL_DYNAMIC, "Dynamic"},
    {-1, ""},
};
constexpr ProfileChoice lock_choices[] = {
    {MSS_STR_LOCK_LOCK, "Lock"},         {MSS_STR_LOCK_TIMESTAMPS, "Opt"},
    {MSS_STR_LOCK_VALUES, "OptValue"},   {MSS_STR_LOCK_READ_ONLY, "ReadOnly"},
    {-1, ""},
};
constexpr ProfileChoice isolation_choices[] = {
    {MSS_STR_ISOLATION_READ_UNCOMMITTED, "RU"}, {MSS_STR_ISOLATION_READ_COMMITTED, "RC"},
    {MSS_STR_ISOLATION_REPEATABLE_READ, "RR"},  {MSS_STR_ISOLATION_SERIALIZABLE, "TS"},
    {MSS_STR_ISOLATION_DEFAULT, "Def"},         {-1, ""},
};

}  // namespace

int16_t PROFILECONTROLINFO(int16_t request, ProfileControlInfo* info) noexcept {
    return drv_profile_control_info(request, info, tables);
}

int16_t mss_profile_isolation_list(int16_t request, ProfileControlInfo* info) noexcept {
    return drv_profile_choice_request(request, info, isolation_choices, kLockControl);
}

int16_t mss_profile_lock_list(int16_t request, ProfileControlInfo* info) noexcept {
    return drv_profile_choice_request(request, info, lock_choices, kCursorLockControl);
}

int16_t mss_profile_scroll_list(int16_t request, ProfileControlInfo* info) noexcept {
    return drv_profile_choice_request(request, info, scroll_choices, kCursorScrollControl);
}
