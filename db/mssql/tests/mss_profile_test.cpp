// The profile pages: every request of PROFILECONTROLINFO over the five
// pages, the templates, and the three choice combo boxes on a page window,
// with what the connection makes of the values they store.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/tests/profile_page_support.h"
#include "db/mssql/mss_profile.h"
#include "db/mssql/tests/mss_server_test.h"

namespace {

using mss_test::rule;
using profile_test::ControlRow;
using profile_test::field;
using profile_test::PageRow;
using profile_test::Shown;

constexpr uint16_t kDriverNumber = 546, kTitle = 7029, kDbms = 7028;
// Control ids as they stand in kControls. The first three rows carry a callback and take the combo
// box path; the catalog owner's row has none, so its text is read through drv_profile_read_control
// instead.
constexpr uint16_t kLock = 8006, kCursorLock = 8152, kCursorScroll = 8153, kCatalogOwner = 8101;

// The third and fourth values must agree with kControls: page 7030 starts at control 8000 and has
// 11 rows there, page 7034 starts at 8050 and has 4. A control added to a page or taken from it
// changes both tables. The number of rows here is also the page count that MssProfilePageTest
// hands to start().
const PageRow kPages[] = {
    {7030, "Connection", 8000, 11, {"Connect Information", "Other"}},
    {7031, "System", 8101, 3, {}},
    {7032, "Transaction", 8150, 5, {"Asynchronous Operations", "Cursors", "Other"}},
    {7033, "Syntax", 8200, 2, {}},
    {7034, "Network", 8050, 4, {}},
};

// The rows follow the order of kPages. The text after the fourth value is the default; for the
// combo boxes its choice is shown when nothing is stored, and that choice reads back as no value.
// Lock and CursorLock are plain lists, so a stored text that is no choice cannot be shown in them,
// while CursorScroll has an edit field that keeps such a text. The round-trip cases below depend
// on this difference.
const ControlRow kControls[] = {
    {7030, 8000, "Profile", 0, "", nullptr, Shown::Edit, "Profile Name:"},
    {7030, 8001, "ServerName", 1, "", nullptr, Shown::Edit, "Server:"},
    {7030, 8002, "LogId", 1, "", nullptr, Shown::Edit, "Login ID:"},
    {7030, 8003, "LogPass", 1, "", nullptr, Shown::Password, "Password:"},
    {7030, 8004, "Database", 1, "", nullptr, Shown::Edit, "Database:"},
    {7030, 8005, "Language", 11, "", nullptr, Shown::Edit, "Language:"},
    {7030, 8006, "Lock", 1, "Def", mss_profile_isolation_list, Shown::DropDownList, "Isolation Level:"},
    {7030, 8007, "AutoCommit", 5, "False", nullptr, Shown::Check, "AutoCommit Mode"},
    {7030, 8008, "CommitOnDisconnect", 14, "Yes", nullptr, Shown::Check, "Commit on Disconnect"},
    {7030, 8009, "Prompt", 3, "0", nullptr, Shown::Check, "Prompt for Database Information"},
    {7030, 8010, "DBMS", 6, "MSS", nullptr, Shown::Check, "Generate Trace"},
    {7031, 8101, "QSCatalogOwner", 11, "dbo", nullptr, Shown::Edit, "Quillstone Catalog Table Owner:"},
    {7031, 8102, "Log", 13, "1", nullptr, Shown::Check, "Log Text and Image Updates"},
    {7031, 8103, "SystemProcs", 13, "1", nullptr, Shown::Check, "Display System Stored Procedures"},
    {7032, 8150, "Async", 13, "0", nullptr, Shown::Check, "Asynchronous"},
    {7032, 8151, "DBGetTime", 12, "0", nullptr, Shown::Edit, "Number of Seconds to Wait:"},
    {7032, 8152, "CursorLock", 11, "Opt", mss_profile_lock_list, Shown::DropDownList, "Locking:"},
    {7032, 8153, "CursorScroll", 23, "Dynamic", mss_profile_scroll_list, Shown::ComboWithEdit, "Scrolling Options:"},
    {7032, 8154, "StaticBind", 19, "1", nullptr, Shown::Check, "Static Bind"},
    {7033, 8200, "DBTextLimit", 11, "", nullptr, Shown::Edit, "Text Limit:"},
    {7033, 8201, "DateTimeAllowed", 14, "No", nullptr, Shown::Check, "DateTime Datatype Allowed"},
    {7034, 8050, "AppName", 11, "", nullptr, Shown::Edit, "Application Name:"},
    {7034, 8051, "Host", 11, "", nullptr, Shown::Edit, "Workstation Name:"},
    {7034, 8052, "PacketSize", 12, "512", nullptr, Shown::Edit, "Packet Size:"},
    {7034, 8053, "Secure", 13, "0", nullptr, Shown::Check, "Integrated Security"},
};

using MssProfileTest = mss_test::MssServerTest;

TEST_F(MssProfileTest, PagesAnswerTheirTemplatesAndControlRows) {
    profile_test::expect_pages(PROFILECONTROLINFO, kDriverNumber, kPages, kControls);
}

TEST_F(MssProfileTest, TitleDbmsAndRefusedRequests) {
    const profile_test::Identity identity{kTitle, "Database Profile Setup - Microsoft SQL Server 6.x", kDbms,
                                          "MSS Microsoft SQL Server 6.x"};
    profile_test::expect_identity_and_refusals(PROFILECONTROLINFO, instance_, identity);
}

TEST_F(MssProfileTest, FindControlSearchesThePagesInOrder) {
    constexpr int16_t kMatch = -1, kNone = 5;
    // Keywords match without regard to case but must match whole: "LOCK" finds the row Lock, while
    // "Curs" finds nothing although two keywords begin with it. The hits lie on the first, third
    // and last pages, so a search that stopped early would fail here. The numbers after the page
    // and control ids repeat the fourth column of kControls.
    const profile_test::FindCase cases[] = {
        {"Profile", kMatch, 7030, 8000, 0, nullptr},
        {"LOCK", kMatch, 7030, 8006, 1, mss_profile_isolation_list},
        {"cursorlock", kMatch, 7032, 8152, 11, mss_profile_lock_list},
        {"CursorScroll", kMatch, 7032, 8153, 23, mss_profile_scroll_list},
        {"secure", kMatch, 7034, 8053, 13, nullptr},  // on the last page
        {"Curs", kNone, 0, 0, 0, nullptr},
        {"TableCriteria", kNone, 0, 0, 0, nullptr},
    };
    profile_test::expect_find(PROFILECONTROLINFO, cases, mss_profile_lock_list);
}

TEST_F(MssProfileTest, EachTemplateHoldsItsRowsControlsWithTheirLabels) {
    // The dialog resources are held against the same two tables as the control records, so a label
    // or control changed in a template has to change in kControls as well.
    profile_test::expect_templates(instance_, kPages, kControls);
}

// ---- the choice combo boxes on a page window ----

class MssProfilePageTest : public mss_test::MssServerTest, protected profile_test::PageWindow {
protected:
    void SetUp() override {
        // The base fixture comes first because the page window is started with its instance_.
        MssServerTest::SetUp();
        start(PROFILECONTROLINFO, instance_, std::size(kPages));
    }
    void TearDown() override {
        // Undone in the reverse order: the page goes before the fixture whose instance it was
        // started with.
        finish();
        MssServerTest::TearDown();
    }
};

TEST_F(MssProfilePageTest, FillingListsTheChoicesWithTheDefaultSelected) {
    const struct {
        uint16_t control_id;
        std::vector<std::string> items;
        const char* selected;
    } cases[] = {
        {kLock,
         {"Read Uncommitted", "Read Committed", "Repeatable Read", "Serializable", "(Default Behaviour)"},
         "(Default Behaviour)"},
        {kCursorLock, {"Lock", "Optimistic Using Timestamps", "Optimistic Using Values", "Read Only"},
         "Optimistic Using Timestamps"},
        {kCursorScroll, {"Forward Scrolling Only", "Insensitive Keyset", "Keyset-Driven", "Dynamic Scrolling"},
         "Dynamic Scrolling"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control_id);
        open_page_of(c.control_id);
        // The items are compared in order, as the box lists them. "(Default Behaviour)" is a real
        // item of the isolation list, whereas the two cursor boxes select one of their ordinary
        // choices as the default.
        EXPECT_EQ(items(), c.items);
        EXPECT_EQ(shown(), c.selected);
        // Showing the default must not store it: the value stays null until the box is read back.
        // The unary plus makes a temporary copy of the pointer, so the reference parameters of
        // EXPECT_EQ bind to the copy and not to the field of the record.
        EXPECT_EQ(+row().value, nullptr);
    }
}

// A stored value shows its choice, and reading the box back stores the
// choice's own spelling, or none for the default's choice.
TEST_F(MssProfilePageTest, StoredValuesRoundTripThroughTheComboBox) {
    const char* const kNone = nullptr;
    // The answer is 1 when the box holds something other than the default and 0 when it holds the
    // default. For example, "optvalue" selects "Optimistic Using Values" and comes back as
    // "OptValue" with 1, while "Opt" is the default of CursorLock and comes back as no value with
    // 0. An unknown "XX" in the isolation list is lost in the same way, because the box still
    // shows the default when it is read.
    const struct {
        uint16_t control_id;
        const char* stored;
        const char* shown;
        const char* read_back;
        int16_t answer;
    } cases[] = {
        {kLock, "RU", "Read Uncommitted", "RU", 1},
        {kLock, "rc", "Read Committed", "RC", 1},
        {kLock, "RR", "Repeatable Read", "RR", 1},
        {kLock, "TS", "Serializable", "TS", 1},
        {kLock, "Def", "(Default Behaviour)", kNone, 0},
        {kLock, kNone, "(Default Behaviour)", kNone, 0},
        {kLock, "XX", "(Default Behaviour)", kNone, 0},  // no choice: a list keeps what it shows
        {kCursorLock, "Lock", "Lock", "Lock", 1},
        {kCursorLock, "Opt", "Optimistic Using Timestamps", kNone, 0},
        {kCursorLock, "OptValue", "Optimistic Using Values", "OptValue", 1},
        {kCursorLock, "optvalue", "Optimistic Using Values", "OptValue", 1},
        {kCursorLock, "READONLY", "Read Only", "ReadOnly", 1},
        {kCursorScroll, "Forward", "Forward Scrolling Only", "Forward", 1},
        {kCursorScroll, "insensitive", "Insensitive Keyset", "Insensitive", 1},
        {kCursorScroll, "KEYSET", "Keyset-Driven", "KeySet", 1},
        {kCursorScroll, "Dynamic", "Dynamic Scrolling", kNone, 0},
        {kCursorScroll, kNone, "Dynamic Scrolling", kNone, 0},
        {kCursorScroll, "-1", "-1", "-1", 1},  // typed earlier: kept in the edit field as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.control_id) + " " + (c.stored ? c.stored : "(none)"));
        // Opening the page fills the box with the default selected, so a stored text that matches
        // no choice is tried against the default.
        open_page_of(c.control_id);
        store_value(&row(), c.stored);
        EXPECT_EQ(PROFILECONTROLINFO(PCI_VALUE_TO_CONTROL, &info_), 0);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(PROFILECONTROLINFO(PCI_CONTROL_TO_VALUE, &info_), c.answer);
        // "(none)" stands for a null value, which keeps it apart from an empty text that was
        // really stored.
        EXPECT_EQ(stored(), c.read_back ? c.read_back : "(none)");
    }
}

TEST_F(MssProfilePageTest, ReadingBackWhatTheUserLeftInTheBox) {
    const struct {
        const char* what;
        uint16_t control_id;
        // What the user does is a plain function pointer, so the lambdas below capture nothing and
        // get the page as their argument.
        void (*user)(HWND page);
        const char* read_back;
        int16_t answer;
    } cases[] = {
        {"a list without a selected item reads as an empty text", kCursorLock,
         [](HWND page) { SendDlgItemMessage(page, kCursorLock, CB_SETCURSEL, static_cast<WPARAM>(-1), 0); },
         "", 0},
        {"a new value typed into the scrolling options", kCursorScroll,
         [](HWND page) { SetDlgItemText(page, kCursorScroll, "2"); }, "2", 1},
        {"the default typed in capitals", kCursorScroll,
         [](HWND page) { SetDlgItemText(page, kCursorScroll, "DYNAMIC"); }, nullptr, 0},
        {"a choice's text typed in other letters is no choice", kCursorScroll,
         [](HWND page) { SetDlgItemText(page, kCursorScroll, "keyset-driven"); }, "keyset-driven", 1},
        {"the catalog owner typed in capitals", kCatalogOwner,
         [](HWND page) { SetDlgItemText(page, kCatalogOwner, "DBO"); }, nullptr, 0},
        {"another catalog owner", kCatalogOwner,
         [](HWND page) { SetDlgItemText(page, kCatalogOwner, "sales_admin"); }, "sales_admin", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open_page_of(c.control_id);
        // With a value already in place, the block count at the end of the loop also shows whether
        // the old text was freed or left beside the new one.
        store_value(&row(), "old");  // replaced by what is read
        c.user(page_);
        // The catalog owner's row has no callback, so its two cases call the reader directly. Both
        // ways compare with the default without regard to case: "DYNAMIC" and "DBO" leave no
        // value.
        const int16_t answer = row().callback ? PROFILECONTROLINFO(PCI_CONTROL_TO_VALUE, &info_)
                                              : drv_profile_read_control(&info_);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(stored(), c.read_back ? c.read_back : "(none)");
        // The temporary copy of the control's text must be gone too, which leaves one block for a
        // stored value and none for a null one. The list without a selection shows why the answer
        // alone is not enough: it answers 0 like a default, yet an empty text is stored and holds
        // a block.
        EXPECT_EQ(qshost::pool_stats(host_.pool).live_blocks, row().value ? 1 : 0);
    }
}

TEST_F(MssProfilePageTest, WithoutMemoryTheOldValueGoesAndNoneIsStored) {
    open_page_of(kCursorLock);
    store_value(&row(), "Lock");
    pick("Read Only");
    // On the first pass the value "Lock" is given up although no new text can be read. On the
    // second the row has no value any more, the text is read, and making the choice's value fails;
    // zero live blocks then shows that the text was freed on that way out as well. "Read Only"
    // stays picked for both passes.
    for (int nth : {1, 2}) {  // the control's text, then the choice's value
        SCOPED_TRACE(nth);
        qshost::fail_allocation(nth);
        EXPECT_EQ(PROFILECONTROLINFO(PCI_CONTROL_TO_VALUE, &info_), 0);
        EXPECT_EQ(+row().value, nullptr);
        EXPECT_EQ(qshost::pool_stats(host_.pool).live_blocks, 0);
    }
}

TEST_F(MssProfilePageTest, OtherRequestsAndMissingRecordsChangeNothing) {
    open_page_of(kCursorScroll);
    store_value(&row(), "KeySet");
    // The pointer is kept, not the text, so replacing the value by an equal copy would count as a
    // change.
    char* const value = row().value;
    SetDlgItemText(page_, kCursorScroll, "typed");
    // The callback is called directly here, with two requests that belong to the page search and
    // one number picked as unknown. It has to answer 0 and leave both the stored "KeySet" and the
    // typed text alone.
    for (int16_t request : {int16_t{PCI_GET_PAGE}, int16_t{PCI_FIND_CONTROL}, int16_t{7}})
        EXPECT_EQ(mss_profile_scroll_list(request, &info_), 0) << request;
    EXPECT_EQ(+row().value, value);
    EXPECT_EQ(shown(), "typed");
    // A missing record has to be noticed before the request is looked at, since this request would
    // otherwise read the row and its host through the null pointer.
    for (auto callback : {mss_profile_isolation_list, mss_profile_lock_list, mss_profile_scroll_list})
        EXPECT_EQ(callback(PCI_CONTROL_TO_VALUE, nullptr), 0);
    ProfileHostRecord no_pool{};
    info_.host = &no_pool;
    EXPECT_EQ(PROFILECONTROLINFO(PCI_CONTROL_TO_VALUE, &info_), 0);
    EXPECT_EQ(+row().value, value) << "without the editor's pool nothing is freed or made";
    // The local host record ends with this body, while TearDown still runs after it, so info_ must
    // not be left pointing there.
    info_.host = &host_;
}

// The value that the page stores for each choice is the one the connection
// reads as that choice: a profile written by these pages logs in with what
// its user picked.
TEST_F(MssProfilePageTest, EveryPickedChoiceIsWhatTheConnectionUses) {
    // The member pointer names the connection field that the picked choice must reach, so one loop
    // serves both the locking and the scrolling cases.
    const struct {
        uint16_t control_id;
        const char* picked;
        int16_t MssConnection::*field;
        int16_t used;
    } cursor_cases[] = {
        {kCursorLock, "Lock", &MssConnection::cursor_lock, DBCURSOR_LOCK},
        {kCursorLock, "Optimistic Using Timestamps", &MssConnection::cursor_lock, DBCURSOR_OPT},
        {kCursorLock, "Optimistic Using Values", &MssConnection::cursor_lock, DBCURSOR_OPTVAL},
        {kCursorLock, "Read Only", &MssConnection::cursor_lock, DBCURSOR_READONLY},
        {kCursorScroll, "Forward Scrolling Only", &MssConnection::cursor_scroll, DBCURSOR_FORWARD},
        {kCursorScroll, "Insensitive Keyset", &MssConnection::cursor_scroll, DBCURSOR_INSENSITIVE},
        {kCursorScroll, "Keyset-Driven", &MssConnection::cursor_scroll, DBCURSOR_KEYSET},
        {kCursorScroll, "Dynamic Scrolling", &MssConnection::cursor_scroll, DBCURSOR_DYNAMIC},
    };
    for (const auto& c : cursor_cases) {
        SCOPED_TRACE(c.picked);
        open_page_of(c.control_id);
        pick(c.picked);
        PROFILECONTROLINFO(PCI_CONTROL_TO_VALUE, &info_);
        // No value stands for the row's default.
        const std::string value = row().value ? row().value : row().default_text;
        // Picking "Optimistic Using Timestamps" stores nothing, so the default "Opt" is used and
        // the login gets CursorLock='Opt', which must set DBCURSOR_OPT. Without that fallback the
        // default choices would log in with an empty text. The keyword is an array in the record,
        // hence its size goes along with it.
        login((field(row().keyword, sizeof row().keyword) + "='" + value + "'").c_str());
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(conn().*c.field, c.used);
        // Each case logs in anew, so the connection has to be closed before the next one.
        send(CMD_DISCONNECT);
    }

    // The isolation level is not read back from a connection field but seen in the statements that
    // reach the server. "Serializable" is stored as "TS" and must arrive as SERIALIZABLE; the
    // default "Def" must send no statement.
    const struct {
        const char* picked;
        std::vector<std::string> sent;
    } isolation_cases[] = {
        {"Read Uncommitted", {"SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"}},
        {"Read Committed", {"SET TRANSACTION ISOLATION LEVEL READ COMMITTED"}},
        {"Repeatable Read", {"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"}},
        {"Serializable", {"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE"}},
        {"(Default Behaviour)", {}},
    };
    // The rules for all the statements are in place before the first login; the default has an
    // empty list and adds none.
    for (const auto& c : isolation_cases)
        for (const std::string& sql : c.sent) server_.add_rule(rule(sql));
    for (const auto& c : isolation_cases) {
        SCOPED_TRACE(c.picked);
        open_page_of(kLock);
        pick(c.picked);
        PROFILECONTROLINFO(PCI_CONTROL_TO_VALUE, &info_);
        login();
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        set(&ctx_->database, "sales");
        set(&ctx_->lock, row().value ? row().value : row().default_text);
        // Marked after the login, so that only what opening the database sends is compared.
        const size_t mark = statements().size();
        send(CMD_OPEN_DATABASE);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(statements_since(mark), c.sent);
        send(CMD_DISCONNECT);
    }
}

}  // namespace
