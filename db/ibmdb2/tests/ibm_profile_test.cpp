// The profile pages: every request of PROFILECONTROLINFO over the three
// pages, the templates, the value requests that no control answers on a page
// window, and the DBParm keywords of the pages as the connection reads them.
#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "db/common/tests/profile_page_support.h"
#include "db/ibmdb2/ibm_profile.h"
#include "db/ibmdb2/tests/ibm_test.h"

namespace {

using profile_test::ControlRow;
using profile_test::PageRow;
using profile_test::Shown;

constexpr uint16_t kDriverNumber = 543, kTitle = 7029, kDbms = 7028;

// The two numbers after the title are the first control id and the count of controls, and they
// must agree with kControls: 8000 and 8 cover ids 8000 to 8007, 8050 and 5 cover 8050 to 8054,
// 8100 and 3 cover 8100 to 8102.
const PageRow kPages[] = {
    {7030, "Connection", 8000, 8, {"Other"}},
    {7031, "System", 8050, 5, {"Owner Settings"}},
    {7032, "Syntax", 8100, 3, {}},
};

// Rows stand in page order with consecutive ids. After the keyword come the kind and the default;
// the kind is the number the find test expects back, such as 14 for DBAdm and 11 for
// NumericFormat.
const ControlRow kControls[] = {
    {7030, 8000, "Profile", 0, "", nullptr, Shown::Edit, "Profile Name:"},
    {7030, 8001, "UserId", 1, "", nullptr, Shown::Edit, "User ID:"},
    {7030, 8002, "DBPass", 1, "", nullptr, Shown::Password, "Password:"},
    {7030, 8003, "Database", 1, "", nullptr, Shown::Edit, "Database:"},
    {7030, 8004, "LoginAttempts", 12, "999", nullptr, Shown::Edit, "Login Attempts:"},
    {7030, 8005, "CommitOnDisconnect", 14, "Yes", nullptr, Shown::Check, "Commit on Disconnect"},
    {7030, 8006, "Prompt", 3, "0", nullptr, Shown::Check, "Prompt for Database Information"},
    {7030, 8007, "DBMS", 6, "IBM", nullptr, Shown::Check, "Generate Trace"},
    {7031, 8050, "DBAdm", 14, "No", nullptr, Shown::Check, "Database Administrator Authority"},
    {7031, 8051, "GroupID", 11, "", nullptr, Shown::Edit, "Group Authorization ID:"},
    {7031, 8052, "QSCatalogOwner", 11, "QSCATOWN", nullptr, Shown::Edit, "Quillstone Catalog Table Owner:"},
    {7031, 8053, "SystemOwner", 11, "SYSIBM", nullptr, Shown::Edit, "System Owner:"},
    {7031, 8054, "TableCriteria", 11, "", nullptr, Shown::MultiLine, "Table Criteria:"},
    {7032, 8100, "DelimitIdentifier", 14, "Yes", nullptr, Shown::Check, "Enclose Table and Column Names in Quotes"},
    {7032, 8101, "FormatArgsAsExp", 14, "Yes", nullptr, Shown::Check, "Format Arguments in Scientific Notation"},
    {7032, 8102, "NumericFormat", 11, "", nullptr, Shown::Edit, "Numeric Format:"},
};

using IbmProfileTest = ibm_test::IbmTest;

TEST_F(IbmProfileTest, PagesAnswerTheirTemplatesAndControlRows) {
    profile_test::expect_pages(PROFILECONTROLINFO, kDriverNumber, kPages, kControls);
}

TEST_F(IbmProfileTest, EachTemplateHoldsItsRowsControlsWithTheirLabels) {
    profile_test::expect_templates(instance_, kPages, kControls);
}

TEST_F(IbmProfileTest, TitleDbmsAndRefusedRequests) {
    const profile_test::Identity identity{kTitle, "Database Profile Setup - IBM Database", kDbms,
                                          "IBM Database"};
    profile_test::expect_identity_and_refusals(PROFILECONTROLINFO, instance_, identity);
}

// Keywords match without regard to case but in full: "numericformat" is found, while
// "NumericFormats", one letter longer, is not. A match answers -1; a miss answers 3, one past the
// last page index.
TEST_F(IbmProfileTest, FindControlSearchesThePagesInOrder) {
    constexpr int16_t kMatch = -1, kNone = 3;
    const profile_test::FindCase cases[] = {
        {"numericformat", kMatch, 7032, 8102, 11, nullptr},  // on the last page
        {"DBADM", kMatch, 7031, 8050, 14, nullptr},
        {"Profile", kMatch, 7030, 8000, 0, nullptr},
        {"loginattempts", kMatch, 7030, 8004, 12, nullptr},
        {"Lock", kNone, 0, 0, 0, nullptr},
        {"NumericFormats", kNone, 0, 0, 0, nullptr},
    };
    // The sentinel stands for a callback the host left in its descriptor.
    profile_test::expect_find(PROFILECONTROLINFO, cases, [](int16_t, ProfileControlInfo*) -> int16_t { return 9; });
}

// ---- the page windows: the host edits every control by its kind ----

class IbmProfilePageTest : public ibm_test::IbmTest, protected profile_test::PageWindow {
protected:
    // The page windows are started with instance_ from the base fixture, so the base is set up
    // first and torn down last.
    void SetUp() override {
        IbmTest::SetUp();
        start(PROFILECONTROLINFO, instance_, std::size(kPages));
    }
    void TearDown() override {
        finish();
        IbmTest::TearDown();
    }
};

TEST_F(IbmProfilePageTest, ValueRequestsAnswerMinusOneAndLeaveThePageAlone) {
    for (const ControlRow& c : kControls) {
        SCOPED_TRACE(c.keyword);
        open_page_of(c.control_id);
        // The window holds "typed" and the row holds "kept", so a copy in either direction would
        // show. The row's pointer is noted as well, because replacing the value by an equal string
        // would also count as touching it.
        SetDlgItemText(page_, c.control_id, "typed");
        store_value(&row(), "kept");
        char* const value = row().value;
        for (int16_t request : {PCI_INIT_CONTROL, PCI_VALUE_TO_CONTROL, PCI_CONTROL_TO_VALUE})
            EXPECT_EQ(PROFILECONTROLINFO(request, &info_), -1) << request;
        // Unary plus hands the macro a temporary copy of the field, so no reference is bound to
        // the field itself.
        EXPECT_EQ(+row().value, value);
        EXPECT_STREQ(row().value, "kept");
        EXPECT_EQ(shown(), "typed");
    }
}

// Each DBParm row of the pages, its keyword written with a value other than
// its default as the host writes it, is taken by the connection record.
TEST_F(IbmProfileTest, EveryDbParmRowIsAKeywordTheConnectionReads) {
    // Values are spelled as they stand after the equals sign: a number bare, text in single
    // quotes. Some hold characters that also separate or assign keywords, such as the comma in
    // '%s,%s' and the equals sign in 'CREATOR = USER', so the quotes must protect them.
    const struct {
        const char* keyword;
        const char* value;
        std::function<bool(const IbmConnection&)> taken;
    } cases[] = {
        {"LoginAttempts", "3", [](const IbmConnection& c) { return c.login_attempts == 3; }},
        {"DBAdm", "'Yes'", [](const IbmConnection& c) { return c.dba_state == IBM_DBA_TEST; }},
        {"GroupID", "'SALES'", [](const IbmConnection& c) { return c.group_id && std::string(c.group_id) == "SALES"; }},
        {"QSCatalogOwner", "'CATOWN'", [](const IbmConnection& c) { return std::string(c.catalog_owner) == "CATOWN"; }},
        {"SystemOwner", "'SYSADM'", [](const IbmConnection& c) { return std::string(c.system_owner) == "SYSADM"; }},
        {"TableCriteria", "'CREATOR = USER'",
         [](const IbmConnection& c) { return c.table_criteria && std::string(c.table_criteria) == "CREATOR = USER"; }},
        {"DelimitIdentifier", "'No'", [](const IbmConnection& c) { return (c.flags & IBM_DELIMIT) == 0; }},
        {"FormatArgsAsExp", "'No'", [](const IbmConnection& c) { return c.format_args_as_exp == 0; }},
        {"NumericFormat", "'%s,%s'", [](const IbmConnection& c) { return std::string(c.numeric_format) == "%s,%s"; }},
    };
    // A login without keywords must fail every predicate first. Otherwise a keyword that the
    // connection ignored would still pass below on the strength of its default.
    login();
    for (const auto& c : cases) EXPECT_FALSE(c.taken(conn())) << c.keyword << ": the record's default holds it";
    send(CMD_DISCONNECT);

    std::size_t checked = 0;
    for (uint16_t index = 0; index < std::size(kPages); ++index) {
        ProfileControlInfo info = profile_test::page_request(index);
        ASSERT_EQ(PROFILECONTROLINFO(PCI_GET_PAGE, &info), index);
        for (uint16_t k = 0; k < info.control_count; ++k) {
            const ProfileControl& row = info.controls[k];
            const std::string keyword = profile_test::field(row.keyword, sizeof row.keyword);
            // Text, number and yes/no rows are the candidates; Profile, the login fields, Prompt
            // and DBMS have other kinds and drop out here. With CommitOnDisconnect also skipped,
            // nine rows remain, as many as there are cases.
            const bool dbparm = row.kind == PROFILE_KIND_TEXT || row.kind == PROFILE_KIND_NUMBER ||
                                row.kind == PROFILE_KIND_YES_NO;
            if (!dbparm || keyword == "CommitOnDisconnect") continue;  // the host's own setting
            SCOPED_TRACE(keyword);
            const auto* c = std::find_if(std::begin(cases), std::end(cases),
                                         [&](const auto& e) { return keyword == e.keyword; });
            ASSERT_NE(c, std::end(cases)) << "a DBParm row without a case";
            // One keyword is sent per login, for example "DBAdm='Yes'", so a failure points to
            // that keyword alone. The disconnect at the end of the round lets the next login start
            // with a new record.
            login((keyword + "=" + c->value).c_str());
            EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
            EXPECT_TRUE(c->taken(conn()));
            send(CMD_DISCONNECT);
            ++checked;
        }
    }
    // The find above catches a row without a case; this count catches the reverse, a case whose
    // row has left the pages or changed its kind.
    EXPECT_EQ(checked, std::size(cases)) << "every case is a row of the pages";
}

}  // namespace
