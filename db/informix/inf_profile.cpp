// The Informix driver's profile pages: the connection, transaction and
// network pages, with the isolation level as a list the driver fills and
// reads itself.
#include "db/informix/inf_profile.h"

#include <iterator>

namespace {

constexpr uint16_t kDriverNumber = 544;
constexpr uint16_t kConnectionPage = 7030, kTransactionPage = 7031, kNetworkPage = 7032;
constexpr uint16_t kLockControl = 8005;

// The rows are the driver's data, but not constant: the host keeps each
// control's current value in its row while the editor runs.
ProfileControl connection_controls[] = {
    {kConnectionPage, 8000, "Profile", PROFILE_KIND_NAME, "", nullptr, nullptr, 0},
    {kConnectionPage, 8001, "ServerName", PROFILE_KIND_FIELD, "", nullptr, nullptr, 0},
    {kConnectionPage, 8002, "UserId", PROFILE_KIND_FIELD, "", nullptr, nullptr, 0},
    {kConnectionPage, 8003, "DBPass", PROFILE_KIND_FIELD, "", nullptr, nullptr, 0},
    {kConnectionPage, 8004, "Database", PROFILE_KIND_FIELD, "", nullptr, nullptr, 0},
    {kConnectionPage, kLockControl, "Lock", PROFILE_KIND_FIELD, "Def", nullptr, inf_profile_isolation, 0},
    {kConnectionPage, 8006, "AutoCommit", PROFILE_KIND_AUTOCOMMIT, "False", nullptr, nullptr, 0},
    {kConnectionPage, 8007, "CommitOnDisconnect", PROFILE_KIND_YES_NO, "Yes", nullptr, nullptr, 0},
    {kConnectionPage, 8008, "Prompt", PROFILE_KIND_PROMPT, "0", nullptr, nullptr, 0},
    {kConnectionPage, 8009, "DBMS", PROFILE_KIND_DBMS, "INF", nullptr, nullptr, 0},
};

ProfileControl transaction_controls[] = {
    {kTransactionPage, 8100, "DisableBind", PROFILE_KIND_FLAG, "0", nullptr, nullptr, 0},
    {kTransactionPage, 8101, "Scroll", PROFILE_KIND_FLAG, "0", nullptr, nullptr, 0},
};

ProfileControl network_controls[] = {
    {kNetworkPage, 8150, "INET_DBPATH", PROFILE_KIND_TEXT, "", nullptr, nullptr, 0},
    {kNetworkPage, 8151, "INET_PROTOCOL", PROFILE_KIND_TEXT, "", nullptr, nullptr, 0},
    {kNetworkPage, 8152, "INET_SERVICE", PROFILE_KIND_TEXT, "", nullptr, nullptr, 0},
};

const ProfilePage pages[] = {
    drv_profile_page(kConnectionPage, kDriverNumber, connection_controls),
    drv_profile_page(kTransactionPage, kDriverNumber, transaction_controls),
    drv_profile_page(kNetworkPage, kDriverNumber, network_controls),
};

constexpr ProfileDriverTables tables{pages, std::size(pages), INF_STR_PROFILE_TITLE, INF_STR_DBMS_ID};

// The stored values are those the connection's isolation step compares
// with, ignoring case.
constexpr ProfileChoice isolation_choices[] = {
    {INF_STR_DIRTY_READ, "Dirty read"},
    {INF_STR_COMMITTED_READ, "Committed read"},
    {INF_STR_CURSOR_STABILITY, "Cursor stability"},
    {INF_STR_REPEATABLE_READ, "Repeatable read"},
    {INF_STR_DEFAULT_ISOLATION, "Def"},
    {-1, ""},
};

}  // namespace

int16_t PROFILECONTROLINFO(int16_t request, ProfileControlInfo* info) noexcept {
    return drv_profile_control_info(request, info, tables);
}

int16_t inf_profile_isolation(int16_t request, ProfileControlInfo* info) noexcept {
    return drv_profile_choice_request(request, info, isolation_choices, kLockControl);
}
