// The profile pages: every request of PROFILECONTROLINFO over the three
// pages, the templates, and the isolation list on a page window, with the
// statement the connection sends for what the user picked.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/tests/profile_page_support.h"
#include "db/informix/inf_profile.h"
#include "db/informix/tests/inf_server_test.h"

namespace {

using profile_test::ControlRow;
using profile_test::PageRow;
using profile_test::Shown;

constexpr uint16_t kDriverNumber = 544, kTitle = 7028, kDbms = 7025;
// This is the control id of the Lock row in kControls, the one row with a handler of its own, and
// the page tests open the page that holds it.
constexpr uint16_t kLock = 8005;

// The last two numbers are the first control id and the count of a page. They must agree with
// kControls: 8000 with 10 covers 8000 to 8009, 8100 with 2 covers 8100 and 8101, and 8150 with 3
// covers 8150 to 8152.
const PageRow kPages[] = {
    {7030, "Connection", 8000, 10, {}},
    {7031, "Transaction", 8100, 2, {}},
    {7032, "Network", 8150, 3, {}},
};

// The rows stand in page order with consecutive ids inside a page, so a control added to a page
// needs its row here and a higher count in kPages. The text after the number is the default; for
// Lock it is "Def", which the list shows as its default choice.
const ControlRow kControls[] = {
    {7030, 8000, "Profile", 0, "", nullptr, Shown::Edit, "Profile Name:"},
    {7030, 8001, "ServerName", 1, "", nullptr, Shown::Edit, "Host Name:"},
    {7030, 8002, "UserId", 1, "", nullptr, Shown::Edit, "User ID:"},
    {7030, 8003, "DBPass", 1, "", nullptr, Shown::Password, "Password:"},
    {7030, 8004, "Database", 1, "", nullptr, Shown::Edit, "Database:"},
    {7030, 8005, "Lock", 1, "Def", inf_profile_isolation, Shown::DropDownList, "Isolation Level:"},
    {7030, 8006, "AutoCommit", 5, "False", nullptr, Shown::Check, "AutoCommit Mode"},
    {7030, 8007, "CommitOnDisconnect", 14, "Yes", nullptr, Shown::Check, "Commit on Disconnect"},
    {7030, 8008, "Prompt", 3, "0", nullptr, Shown::Check, "Prompt for Database Information"},
    {7030, 8009, "DBMS", 6, "INF", nullptr, Shown::Check, "Generate Trace"},
    {7031, 8100, "DisableBind", 13, "0", nullptr, Shown::Check, "Disable Bind"},
    {7031, 8101, "Scroll", 13, "0", nullptr, Shown::Check, "Use a Scroll Cursor"},
    {7032, 8150, "INET_DBPATH", 11, "", nullptr, Shown::Edit, "Database Path:"},
    {7032, 8151, "INET_PROTOCOL", 11, "", nullptr, Shown::Edit, "Protocol Type:"},
    {7032, 8152, "INET_SERVICE", 11, "", nullptr, Shown::Edit, "Service Name:"},
};

using InfProfileTest = inf_test::InfServerTest;

TEST_F(InfProfileTest, PagesAnswerTheirTemplatesAndControlRows) {
    profile_test::expect_pages(PROFILECONTROLINFO, kDriverNumber, kPages, kControls);
}

TEST_F(InfProfileTest, EachTemplateHoldsItsRowsControlsWithTheirLabels) {
    profile_test::expect_templates(instance_, kPages, kControls);
}

TEST_F(InfProfileTest, TitleDbmsAndRefusedRequests) {
    const profile_test::Identity identity{kTitle, "Database Profile Setup - INFORMIX IN5", kDbms,
                                          "IN5 INFORMIX-5"};
    profile_test::expect_identity_and_refusals(PROFILECONTROLINFO, instance_, identity);
}

TEST_F(InfProfileTest, FindControlSearchesThePagesInOrder) {
    // The search ignores case but wants the whole name: "lock" finds Lock, while "INET" finds none
    // of the three names that begin with it. A miss answers 3 with the fields zero.
    constexpr int16_t kMatch = -1, kNone = 3;
    const profile_test::FindCase cases[] = {
        {"Scroll", kMatch, 7031, 8101, 13, nullptr},
        {"lock", kMatch, 7030, 8005, 1, inf_profile_isolation},
        {"DBPASS", kMatch, 7030, 8003, 1, nullptr},
        {"inet_service", kMatch, 7032, 8152, 11, nullptr},  // on the last page
        {"INET", kNone, 0, 0, 0, nullptr},
        {"LogId", kNone, 0, 0, 0, nullptr},
    };
    profile_test::expect_find(PROFILECONTROLINFO, cases, inf_profile_isolation);
}

// ---- the isolation list on a page window ----

class InfProfilePageTest : public inf_test::InfServerTest, protected profile_test::PageWindow {
protected:
    void SetUp() override {
        // The base class goes first because start uses the instance_ it provides. TearDown runs
        // the other way round, finishing the page window while the base is still up.
        InfServerTest::SetUp();
        start(PROFILECONTROLINFO, instance_, std::size(kPages));
    }
    void TearDown() override {
        finish();
        InfServerTest::TearDown();
    }
};

TEST_F(InfProfilePageTest, ANewProfileShowsTheDefaultAndStoresNoLock) {
    open_page_of(kLock);
    EXPECT_EQ(items(), (std::vector<std::string>{"Dirty Read", "Committed Read", "Cursor Stability",
                                                 "Repeatable Read", "(Default Behaviour)"}));
    EXPECT_EQ(shown(), "(Default Behaviour)");
    // The answer 0 says that no value was stored. The default choice leaves the profile without a
    // Lock entry instead of writing "Def" into it.
    EXPECT_EQ(PROFILECONTROLINFO(PCI_CONTROL_TO_VALUE, &info_), 0);
    EXPECT_EQ(stored(), "(none)");
}

// A stored value shows its choice, and reading the list back stores the
// choice's own spelling, or none for the default's choice.
TEST_F(InfProfilePageTest, StoredValuesRoundTripThroughTheList) {
    const char* const kNone = nullptr;
    // The answer is 1 when reading the list stores a value and 0 when it stores none. For example,
    // "committed READ" selects Committed Read and comes back as "Committed read", so the user's
    // spelling is not kept.
    const struct {
        const char* stored;
        const char* shown;
        const char* read_back;
        int16_t answer;
    } cases[] = {
        {"Dirty read", "Dirty Read", "Dirty read", 1},
        {"committed READ", "Committed Read", "Committed read", 1},
        {"Cursor stability", "Cursor Stability", "Cursor stability", 1},
        {"REPEATABLE READ", "Repeatable Read", "Repeatable read", 1},
        {"Def", "(Default Behaviour)", kNone, 0},
        {"def", "(Default Behaviour)", kNone, 0},
        {kNone, "(Default Behaviour)", kNone, 0},
        {"Serializable", "(Default Behaviour)", kNone, 0},  // no choice: the list keeps what it shows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        // The page is opened afresh in each round, so the list starts at the default choice.
        // Without that, "Serializable", which selects nothing, would show the choice of the round
        // before.
        open_page_of(kLock);
        store_value(&row(), c.stored);
        EXPECT_EQ(PROFILECONTROLINFO(PCI_VALUE_TO_CONTROL, &info_), 0);
        EXPECT_EQ(shown(), c.shown);
        // Reading the list back replaces what was stored: after "Serializable" the profile holds
        // no value, because the list still shows the default.
        EXPECT_EQ(PROFILECONTROLINFO(PCI_CONTROL_TO_VALUE, &info_), c.answer);
        EXPECT_EQ(stored(), c.read_back ? c.read_back : "(none)");
    }
}

// Picked, stored, and shown again when the page is opened later.
TEST_F(InfProfilePageTest, APickedChoiceIsSelectedAgainOnReopening) {
    open_page_of(kLock);
    pick("Cursor Stability");
    EXPECT_EQ(PROFILECONTROLINFO(PCI_CONTROL_TO_VALUE, &info_), 1);
    ASSERT_EQ(stored(), "Cursor stability");
    // The value is copied before the page is opened again, as the new page starts without it. The
    // list shows the default until PCI_VALUE_TO_CONTROL brings the value in.
    const std::string kept = stored();

    open_page_of(kLock);
    EXPECT_EQ(shown(), "(Default Behaviour)");
    store_value(&row(), kept.c_str());
    EXPECT_EQ(PROFILECONTROLINFO(PCI_VALUE_TO_CONTROL, &info_), 0);
    EXPECT_EQ(shown(), "Cursor Stability");
}

TEST_F(InfProfilePageTest, OtherRequestsAndMissingRecordsChangeNothing) {
    open_page_of(kLock);
    store_value(&row(), "Dirty read");
    // The pointer is compared later and not just the text, so freeing the value and storing an
    // equal copy would also be noticed. The different pick that follows makes a wrongly handled
    // request visible on either side.
    char* const value = row().value;
    pick("Repeatable Read");
    for (int16_t request : {int16_t{PCI_GET_PAGE}, int16_t{PCI_FIND_CONTROL}, int16_t{7}, int16_t{-1}})
        EXPECT_EQ(inf_profile_isolation(request, &info_), 0) << request;
    EXPECT_EQ(+row().value, value);
    EXPECT_EQ(shown(), "Repeatable Read");
    for (int16_t request : {PCI_INIT_CONTROL, PCI_VALUE_TO_CONTROL, PCI_CONTROL_TO_VALUE})
        EXPECT_EQ(inf_profile_isolation(request, nullptr), 0) << request;
    // Storing a choice needs the pool of the host record. With none, the request answers 0 and the
    // old value stays, although the list shows another choice.
    ProfileHostRecord no_pool{};
    info_.host = &no_pool;
    EXPECT_EQ(PROFILECONTROLINFO(PCI_CONTROL_TO_VALUE, &info_), 0);
    EXPECT_EQ(+row().value, value) << "without the editor's pool nothing is freed or made";
    // The local record ends with the test, so the window's own host record is put back before
    // TearDown uses it.
    info_.host = &host_;
}

// The value the page stores for each choice is the Lock that the connection
// turns into its isolation statement.
TEST_F(InfProfilePageTest, EveryPickedChoiceIsTheIsolationTheConnectionSets) {
    // The fixed spelling stored by the page has to be one the connection recognises. The default
    // choice expects an empty list: no isolation statement is sent and the server's own setting
    // stands.
    const struct {
        const char* picked;
        std::vector<std::string> sent;
    } cases[] = {
        {"Dirty Read", {" set isolation to dirty read"}},
        {"Committed Read", {" set isolation to committed read"}},
        {"Cursor Stability", {" set isolation to cursor stability"}},
        {"Repeatable Read", {" set isolation to repeatable read"}},
        {"(Default Behaviour)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picked);
        // Opening a connection also reads the server's version, so an answer for that select is
        // prepared in each round. Its statement is taken out of the list before the comparison.
        version_row();
        for (const std::string& sql : c.sent) server_.add_rule(inf_test::one_row_rule(sql, {}));
        open_page_of(kLock);
        pick(c.picked);
        // The return value is not checked, since it is 1 for the four named levels and 0 for the
        // default.
        PROFILECONTROLINFO(PCI_CONTROL_TO_VALUE, &info_);
        const std::string lock = value_or_default();
        // The statement record runs on across the rounds, so its size is noted here and what comes
        // after it belongs to this connection.
        const size_t before = statements().size();
        open("stores", nullptr, lock.c_str());
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        const std::vector<std::string> all = statements();
        std::vector<std::string> sent(all.begin() + static_cast<long>(before), all.end());
        std::erase(sent, inf_test::kVersionSelect);
        EXPECT_EQ(sent, c.sent);
        // The connection is ended so that the next round opens its own, with the next Lock value.
        send(CMD_DISCONNECT);
    }
}

}  // namespace
