// The Oracle driver's profile pages.  Every build shows four pages; the
// 7.2 and 7.1 builds leave out the controls of what their client lacks
// (thread-safe logon; in 7.1 also non-blocking execution) and so use other
// templates for those pages.
#include "db/oracle/ora_profile.h"

#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "db/common/host_services.h"
#include "db/oracle/ora_driver.h"

namespace {

#if ORA_CLIENT_VERSION >= 73
// Serves the host's profile editor from static tables: a control row ties a control ID and profile
// key to a page, and a page ties its rows to a template and driver number. PROFILECONTROLINFO
// hands each request, with those tables, to the shared drv_profile_control_info. The three format
// rows carry ora_profile_quote_callback, which finds its row through drv_profile_row and moves the
// value between row and edit field, stripping or adding the quote wrapper. The rows are shared,
// changing state, and a value stored by the callback is a block of the record's pool.
constexpr uint16_t kDriverNumber = 552;
constexpr uint16_t kConnectionPage = 7032;
#elif ORA_CLIENT_VERSION >= 72
constexpr uint16_t kDriverNumber = 551;
constexpr uint16_t kConnectionPage = 7031;
#else
constexpr uint16_t kDriverNumber = 550;
constexpr uint16_t kConnectionPage = 7031;
#endif
#if ORA_CLIENT_VERSION >= 72
// The split differs from the connection page's: a 7.2 build takes 7035 here, like 7.3, but 7031
// there, like 7.1, so the two choices cannot share one condition.
constexpr uint16_t kTransactionPage = 7035;
#else
constexpr uint16_t kTransactionPage = 7034;
#endif
constexpr uint16_t kSystemPage = 7033;
constexpr uint16_t kSyntaxPage = 7036;

// The rows are the driver's data, but not constant: the host keeps each
// control's current value in its row while the editor runs.
ProfileControl connection_controls[] = {
    {kConnectionPage, 8000, "Profile", PROFILE_KIND_NAME, "", nullptr, nullptr, 0},
    {kConnectionPage, 8001, "ServerName", PROFILE_KIND_FIELD, "", nullptr, nullptr, 0},
    {kConnectionPage, 8002, "LogId", PROFILE_KIND_FIELD, "", nullptr, nullptr, 0},
    {kConnectionPage, 8003, "LogPass", PROFILE_KIND_FIELD, "", nullptr, nullptr, 0},
    {kConnectionPage, 8004, "QSDBMS", PROFILE_KIND_FLAG, "1", nullptr, nullptr, 0},
    {kConnectionPage, 8005, "CommitOnDisconnect", PROFILE_KIND_YES_NO, "Yes", nullptr, nullptr, 0},
    {kConnectionPage, 8006, "MixedCase", PROFILE_KIND_FLAG, "0", nullptr, nullptr, 0},
    {kConnectionPage, 8007, "Prompt", PROFILE_KIND_PROMPT, "0", nullptr, nullptr, 0},
    {kConnectionPage, 8008, "DBMS", PROFILE_KIND_DBMS, "ORACLE", nullptr, nullptr, 0},
#if ORA_CLIENT_VERSION >= 73
    {kConnectionPage, 8009, "ThreadSafe", PROFILE_KIND_YES_NO, "No", nullptr, nullptr, 0},
#endif
};

ProfileControl system_controls[] = {
    {kSystemPage, 8050, "QSCatalogOwner", PROFILE_KIND_TEXT, "SYSTEM", nullptr, nullptr, 0},
    {kSystemPage, 8051, "TableCriteria", PROFILE_KIND_TEXT, "", nullptr, nullptr, 0},
};

// Block, SQLCache, DisableBind and StaticBind have other IDs in each branch (Block is 8152 or
// 8156) because templates 7035 and 7034 number their controls differently. A row's ID must exist
// in the template of its page.
ProfileControl transaction_controls[] = {
#if ORA_CLIENT_VERSION >= 72
    {kTransactionPage, 8150, "Async", PROFILE_KIND_FLAG, "0", nullptr, nullptr, 0},
    {kTransactionPage, 8151, "DBGetTime", PROFILE_KIND_NUMBER, "0", nullptr, nullptr, 0},
    {kTransactionPage, 8152, "Block", PROFILE_KIND_NUMBER, "", nullptr, nullptr, 0},
    {kTransactionPage, 8153, "SQLCache", PROFILE_KIND_NUMBER, "0", nullptr, nullptr, 0},
    {kTransactionPage, 8154, "DisableBind", PROFILE_KIND_FLAG, "0", nullptr, nullptr, 0},
    {kTransactionPage, 8155, "StaticBind", PROFILE_KIND_STATIC_BIND, "1", nullptr, nullptr, 0},
#else
    {kTransactionPage, 8156, "Block", PROFILE_KIND_NUMBER, "", nullptr, nullptr, 0},
    {kTransactionPage, 8157, "SQLCache", PROFILE_KIND_NUMBER, "0", nullptr, nullptr, 0},
    {kTransactionPage, 8158, "DisableBind", PROFILE_KIND_FLAG, "0", nullptr, nullptr, 0},
    {kTransactionPage, 8159, "StaticBind", PROFILE_KIND_STATIC_BIND, "1", nullptr, nullptr, 0},
#endif
};

// DecimalSeparator is text too, but has no callback, so the quote wrapper is not applied to it.
ProfileControl syntax_controls[] = {
    {kSyntaxPage, 8100, "DelimitIdentifier", PROFILE_KIND_YES_NO, "Yes", nullptr, nullptr, 0},
    {kSyntaxPage, 8101, "Date", PROFILE_KIND_TEXT, "", nullptr, ora_profile_quote_callback, 0},
    {kSyntaxPage, 8102, "DateTime", PROFILE_KIND_TEXT, "", nullptr, ora_profile_quote_callback, 0},
    {kSyntaxPage, 8103, "Time", PROFILE_KIND_TEXT, "", nullptr, ora_profile_quote_callback, 0},
    {kSyntaxPage, 8104, "DecimalSeparator", PROFILE_KIND_TEXT, ".", nullptr, nullptr, 0},
    {kSyntaxPage, 8105, "FormatArgsAsExp", PROFILE_KIND_YES_NO, "Yes", nullptr, nullptr, 0},
};

// Each array is listed under the same page constant that its rows carry; change the two together.
const ProfilePage pages[] = {
    drv_profile_page(kConnectionPage, kDriverNumber, connection_controls),
    drv_profile_page(kSystemPage, kDriverNumber, system_controls),
    drv_profile_page(kTransactionPage, kDriverNumber, transaction_controls),
    drv_profile_page(kSyntaxPage, kDriverNumber, syntax_controls),
};

#if ORA_CLIENT_VERSION >= 73
constexpr ProfileDriverTables tables{pages, std::size(pages), ORA_STR_PROFILE_TITLE_73, ORA_STR_DBMS_ID_73};
#elif ORA_CLIENT_VERSION >= 72
constexpr ProfileDriverTables tables{pages, std::size(pages), ORA_STR_PROFILE_TITLE_72, ORA_STR_DBMS_ID_72};
#else
constexpr ProfileDriverTables tables{pages, std::size(pages), ORA_STR_PROFILE_TITLE_71, ORA_STR_DBMS_ID_71};
#endif

// Quoted once by the profile and once more by the DBParm text, the format
// reaches the connection between single quotes.
constexpr std::string_view kWrapFront = " ''''";
// Front and back are five characters each, so the format yyyy is stored as 14 characters and a
// terminator.
constexpr std::string_view kWrapBack = "'''' ";

// The size test keeps front and back from sharing quotes. A blank, four quotes and a blank (6
// characters) passes both other tests, and show_value would then compute 6 - 5 - 5, which wraps
// round in an unsigned type.
bool is_wrapped(std::string_view value) {
    return value.size() >= kWrapFront.size() + kWrapBack.size() && value.starts_with(kWrapFront) &&
           value.ends_with(kWrapBack);
}

void show_value(const ProfileControlInfo* info, const ProfileControl* row) {
    if (!row->value) return;
    std::string_view shown(row->value);
    if (is_wrapped(shown)) shown = shown.substr(kWrapFront.size(), shown.size() - kWrapFront.size() - kWrapBack.size());
    try {
        // The view may end before the closing wrapper, so a terminated copy is needed. That copy
        // can throw, and the exception must not reach the noexcept callback, where it would end
        // the program.
        SetDlgItemText(info->page_window, row->control_id, std::string(shown).c_str());
    } catch (...) {
        // No memory for the copy: the control keeps what it shows.
    }
}

int16_t store_value(const ProfileControlInfo* info, ProfileControl* row) {
    HostPool* pool = drv_profile_pool(info);
    if (!pool) return 0;
    // The old block is released and the pointer cleared before the control is read, so every later
    // early return leaves the row without a value, not with a dangling one.
    if (row->value) host_mem_free(pool, row->value);
    row->value = nullptr;
    const HWND window = info->page_window;
    const auto length = static_cast<uint16_t>(SendDlgItemMessage(window, row->control_id, WM_GETTEXTLENGTH, 0, 0));
    if (length == 0) return 0;
    // For a text of 4 characters this is 4 + 5 + 5 + 1 = 15 bytes, the last for the terminator.
    const uint32_t size = length + kWrapFront.size() + kWrapBack.size() + 1;
    auto* value = static_cast<char*>(host_mem_alloc(pool, size, 0));
    if (!value) return 0;
    std::memcpy(value, kWrapFront.data(), kWrapFront.size());
    // The count includes the terminator, hence length + 1. The terminator written here is
    // overwritten by the closing wrapper below.
    const int read = GetDlgItemText(window, row->control_id, value + kWrapFront.size(), length + 1);
    // The row does not own the block yet, so it has to be freed here.
    if (read <= 0) {
        host_mem_free(pool, value);
        return 0;
    }
    // The closing wrapper is placed by the count actually read, not by the length asked for
    // earlier, so it follows the text without a gap even if fewer characters arrived.
    std::memcpy(value + kWrapFront.size() + read, kWrapBack.data(), kWrapBack.size());
    value[kWrapFront.size() + read + kWrapBack.size()] = '\0';
    row->value = value;
    return 1;
}

}  // namespace

int16_t PROFILECONTROLINFO(int16_t request, ProfileControlInfo* info) noexcept {
    return drv_profile_control_info(request, info, tables);
}

int16_t ora_profile_quote_callback(int16_t request, ProfileControlInfo* info) noexcept {
    ProfileControl* row = drv_profile_row(info);
    if (!row) return 0;
    switch (request) {
        case PCI_VALUE_TO_CONTROL: show_value(info, row); return 0;
        case PCI_CONTROL_TO_VALUE: return store_value(info, row);
        default: return 0;
    }
}
