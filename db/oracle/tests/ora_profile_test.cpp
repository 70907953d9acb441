// The profile pages: every request of PROFILECONTROLINFO over this build's
// tables, and the quoting callback of the format controls on a page window.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/oracle/ora_profile.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

// One page as this build must answer it. The position in kPages is the page index of the request,
// and the control ids of a page run from first_control_id upward without a gap.
struct PageRow {
    uint16_t template_id;
    uint16_t control_count;
    uint16_t first_control_id;
};

// A driver row flattened into plain values. Keyword and default text become std::string, so that
// whole vectors of rows compare by content and not by address.
struct ControlRow {
    uint16_t page_id;
    uint16_t control_id;
    std::string keyword;
    uint16_t kind;
    std::string default_text;
    // Records just whether a callback is set. Which function it is gets checked separately while
    // the rows are collected.
    bool quoting;  // the format callback
    // Defaulted, so a field added to the row takes part in the comparison without further work.
    bool operator==(const ControlRow&) const = default;
};

// Lets gtest print a readable row when the vectors differ. It has to stay in the namespace of
// ControlRow, because argument-dependent lookup finds it there.
std::ostream& operator<<(std::ostream& out, const ControlRow& r) {
    return out << r.page_id << "/" << r.control_id << " " << r.keyword << " kind " << r.kind << " '" << r.default_text
               << "'" << (r.quoting ? " quoting" : "");
}

// What each build answers.
#if ORA_CLIENT_VERSION == 73
constexpr uint16_t kDriverNumber = 552, kTitle = 7029, kDbms = 7024;
const char* const kTitleText = "Database Profile Setup - ORACLE 7.3";
const char* const kDbmsText = "O73 ORACLE 7.3";
// This build's connection page is 7032 with ten controls, 8000 to 8009; the tenth is ThreadSafe,
// which expected_controls() adds for this version alone.
const PageRow kPages[] = {{7032, 10, 8000}, {7033, 2, 8050}, {7035, 6, 8150}, {7036, 6, 8100}};
#elif ORA_CLIENT_VERSION == 72
constexpr uint16_t kDriverNumber = 551, kTitle = 7028, kDbms = 7023;
const char* const kTitleText = "Database Profile Setup - ORACLE 7.2";
const char* const kDbmsText = "O72 ORACLE 7.2";
// Nine connection controls, 8000 to 8008, on template 7031, but the same six-control transaction
// page 7035 as the 7.3 build.
const PageRow kPages[] = {{7031, 9, 8000}, {7033, 2, 8050}, {7035, 6, 8150}, {7036, 6, 8100}};
#else
constexpr uint16_t kDriverNumber = 550, kTitle = 7027, kDbms = 7022;
const char* const kTitleText = "Database Profile Setup - ORACLE 7.1";
const char* const kDbmsText = "O71 ORACLE 7.1";
// The transaction page is 7034 here: four controls, 8156 to 8159, without the Async and DBGetTime
// rows that page 7035 begins with.
const PageRow kPages[] = {{7031, 9, 8000}, {7033, 2, 8050}, {7034, 4, 8156}, {7036, 6, 8100}};
#endif

// Builds the rows of all four pages in page order, and within a page in control order. The page
// test collects rows in that same order, so an entry moved here fails the comparison. The totals
// are 24 rows for 7.3, 23 for 7.2 and 21 for 7.1, the sums of the control counts in kPages.
std::vector<ControlRow> expected_controls() {
    // The first nine rows are equal in every build except for their page id, which is 7031 or
    // 7032. Taking it from kPages lets one list serve them all.
    const uint16_t connection = kPages[0].template_id;
    std::vector<ControlRow> rows = {
        {connection, 8000, "Profile", 0, "", false},
        {connection, 8001, "ServerName", 1, "", false},
        {connection, 8002, "LogId", 1, "", false},
        {connection, 8003, "LogPass", 1, "", false},
        {connection, 8004, "QSDBMS", 13, "1", false},
        {connection, 8005, "CommitOnDisconnect", 14, "Yes", false},
        {connection, 8006, "MixedCase", 13, "0", false},
        {connection, 8007, "Prompt", 3, "0", false},
        {connection, 8008, "DBMS", 6, "ORACLE", false},
    };
    // Has to follow row 8008 directly, before the rows of page 7033 are added, to keep the ids of
    // the page consecutive.
    if (ORA_CLIENT_VERSION == 73) rows.push_back({7032, 8009, "ThreadSafe", 14, "No", false});
    rows.insert(rows.end(), {{7033, 8050, "QSCatalogOwner", 11, "SYSTEM", false},
                             {7033, 8051, "TableCriteria", 11, "", false}});
    // Block, SQLCache, DisableBind and StaticBind exist in both branches but under different ids:
    // 8152 to 8155 on page 7035, 8156 to 8159 on page 7034. Their kinds and defaults are the same.
    if (ORA_CLIENT_VERSION >= 72) {
        rows.insert(rows.end(), {{7035, 8150, "Async", 13, "0", false},
                                 {7035, 8151, "DBGetTime", 12, "0", false},
                                 {7035, 8152, "Block", 12, "", false},
                                 {7035, 8153, "SQLCache", 12, "0", false},
                                 {7035, 8154, "DisableBind", 13, "0", false},
                                 {7035, 8155, "StaticBind", 19, "1", false}});
    } else {
        rows.insert(rows.end(), {{7034, 8156, "Block", 12, "", false},
                                 {7034, 8157, "SQLCache", 12, "0", false},
                                 {7034, 8158, "DisableBind", 13, "0", false},
                                 {7034, 8159, "StaticBind", 19, "1", false}});
    }
    // The three date and time formats carry the quoting callback. DecimalSeparator has the same
    // kind, 11, but no callback, so the kind alone does not tell whether a value gets wrapped.
    rows.insert(rows.end(), {{7036, 8100, "DelimitIdentifier", 14, "Yes", false},
                             {7036, 8101, "Date", 11, "", true},
                             {7036, 8102, "DateTime", 11, "", true},
                             {7036, 8103, "Time", 11, "", true},
                             {7036, 8104, "DecimalSeparator", 11, ".", false},
                             {7036, 8105, "FormatArgsAsExp", 14, "Yes", false}});
    return rows;
}

// Reads a fixed-size character field. strnlen stops at the field's size, so a text that fills the
// field with no terminator is not read past its end.
std::string field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

// Everything not set here is zero. That makes controls a null pointer at the start, which the
// tests of refused requests rely on.
ProfileControlInfo page_request(uint16_t index) {
    ProfileControlInfo info{};
    info.index = index;
    info.id = 0x5A5A;  // sentinels: a refused request leaves them
    info.driver_number = 0x5A5A;
    return info;
}

using OraProfileTest = OraTest;

// ---- PCI_GET_PAGE ----

TEST_F(OraProfileTest, PagesAnswerTheirTemplatesAndControlTables) {
    // Collects the rows of all four pages, so that one comparison after the loop covers content,
    // order and total number.
    std::vector<ControlRow> rows;
    for (uint16_t index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        ProfileControlInfo info = page_request(index);
        // A served page answers its own index, and -1 stands for a refusal. The test stops on a
        // wrong answer, since the checks below read through the pointers this request fills in.
        ASSERT_EQ(PROFILECONTROLINFO(PCI_GET_PAGE, &info), index);
        const PageRow& page = kPages[index];
        EXPECT_EQ(info.id, page.template_id);
        EXPECT_EQ(info.driver_number, kDriverNumber);
        EXPECT_EQ(info.first_control_id, page.first_control_id);
        EXPECT_EQ(info.control_count, page.control_count);
        ASSERT_NE(info.controls, nullptr);
        for (uint16_t k = 0; k < info.control_count; ++k) {
            const ProfileControl& c = info.controls[k];
            // The unary plus makes a temporary value, so the macro's reference parameter does not
            // bind to the field inside the driver's row. The same form is used on other fields in
            // these tests.
            EXPECT_EQ(+c.control_id, page.first_control_id + k) << "the ids of a page run on from the first";
            // Rows start without a value. This holds across tests only because the quoting tests
            // put back a null pointer when they finish.
            EXPECT_EQ(+c.value, nullptr);
            EXPECT_EQ(+c.reserved, 0);
            // Limits the callback to two possibilities, so the single quoting flag stored in the
            // row loses nothing.
            EXPECT_TRUE(c.callback == nullptr || c.callback == ora_profile_quote_callback);
            rows.push_back({c.page_id, c.control_id, field(c.keyword, sizeof c.keyword), c.kind,
                            field(c.default_text, sizeof c.default_text), c.callback != nullptr});
        }
    }
    EXPECT_EQ(rows, expected_controls());

    // Four is the first index past the last page. The value 0xFFFF would turn into -1 if the index
    // were taken as signed, and must be refused like the others.
    for (uint16_t index : {4, 5, 0x7FFF, 0xFFFF}) {
        ProfileControlInfo info = page_request(index);
        EXPECT_EQ(PROFILECONTROLINFO(PCI_GET_PAGE, &info), -1) << index;
        EXPECT_EQ(info.id, 0x5A5A);
        EXPECT_EQ(info.driver_number, 0x5A5A);
        // Still null from page_request(): a refusal hands out no table.
        EXPECT_EQ(info.controls, nullptr);
    }
}

// ---- PCI_GET_TITLE_ID, PCI_GET_DBMS_ID and the strings ----

TEST_F(OraProfileTest, TitleAndDbmsIdsNameThisBuildsTexts) {
    ProfileControlInfo info = page_request(0);
    // The answer is the id of a string resource. The request also leaves it in info.id, so a
    // caller can load the text from either.
    EXPECT_EQ(PROFILECONTROLINFO(PCI_GET_TITLE_ID, &info), kTitle);
    EXPECT_EQ(info.id, kTitle);
    info.id = 0x5A5A;
    EXPECT_EQ(PROFILECONTROLINFO(PCI_GET_DBMS_ID, &info), kDbms);

    char text[100];
    LoadString(instance_, kTitle, text, sizeof text);
    EXPECT_STREQ(text, kTitleText);
    LoadString(instance_, kDbms, text, sizeof text);
    EXPECT_STREQ(text, kDbmsText);

    // Every build carries the texts of all five versions.
    const struct {
        UINT id;
        const char* text;
    } strings[] = {
        {7020, "OR6 ORACLE 6"},
        {7021, "OR7 ORACLE 7"},
        {7022, "O71 ORACLE 7.1"},
        {7023, "O72 ORACLE 7.2"},
        {7024, "O73 ORACLE 7.3"},
        {7025, "Database Profile Setup - ORACLE 6"},
        {7026, "Database Profile Setup - ORACLE 7"},
        {7027, "Database Profile Setup - ORACLE 7.1"},
        {7028, "Database Profile Setup - ORACLE 7.2"},
        {7029, "Database Profile Setup - ORACLE 7.3"},
    };
    // Goes through LoadString on the module instance, so it checks the resources themselves and
    // not the answers of the entry point.
    for (const auto& s : strings) {
        LoadString(instance_, s.id, text, sizeof text);
        EXPECT_STREQ(text, s.text) << s.id;
    }
}

// ---- PCI_FIND_CONTROL ----

TEST_F(OraProfileTest, FindControlSearchesEveryPageForTheKeyword) {
    // A found keyword answers -1, the number PCI_GET_PAGE uses for a refusal, so the two requests
    // must not share one success check. A miss answers 4, which equals the number of pages in each
    // build.
    constexpr int16_t kMatch = -1, kNone = 4;
    const bool has_async = ORA_CLIENT_VERSION >= 72, has_thread_safe = ORA_CLIENT_VERSION == 73;
    // Spellings such as aSYNC and DBGETTIME differ from the table only in case and must still be
    // found. Dat is a prefix of Date and must miss, so a match takes the whole keyword.
    const struct {
        const char* keyword;
        int16_t answer;
        // This and the fields below are read for a match only. A row such as ThreadSafe can
        // therefore keep its 7.3 values in builds that answer kNone for it.
        uint16_t page_id;
        uint16_t control_id;
        uint16_t kind;
        bool quoting;
    } cases[] = {
        {"Profile", kMatch, kPages[0].template_id, 8000, 0, false},
        {"aSYNC", has_async ? kMatch : kNone, 7035, 8150, 13, false},
        {"DBGETTIME", has_async ? kMatch : kNone, 7035, 8151, 12, false},
        {"ThreadSafe", has_thread_safe ? kMatch : kNone, 7032, 8009, 14, false},
        {"block", kMatch, kPages[2].template_id, uint16_t(has_async ? 8152 : 8156), 12, false},
        {"DATE", kMatch, 7036, 8101, 11, true},  // on the last page, with its callback
        {"formatargsasexp", kMatch, 7036, 8105, 14, false},
        {"Release", kNone, 0, 0, 0, false},
        {"Dat", kNone, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        ProfileControl descriptor{};
        std::strncpy(descriptor.keyword, c.keyword, sizeof descriptor.keyword);
        // Marks page_id and kind with a value that no table row holds. A match has to overwrite
        // both, and a miss has to leave both alone.
        descriptor.page_id = 0x5A5A;
        descriptor.kind = 0x5A5A;
        descriptor.callback = ora_profile_quote_callback;  // must be cleared when nothing matches
        ProfileControlInfo info = page_request(0);
        // Here the caller supplies the row and the driver fills it in. PCI_GET_PAGE works the
        // other way round and returns a pointer to the driver's own rows.
        info.controls = &descriptor;

        EXPECT_EQ(PROFILECONTROLINFO(PCI_FIND_CONTROL, &info), c.answer);
        // The id ends as 0xFFFF for a match and for a miss alike, so it cannot be used to tell
        // them apart.
        EXPECT_EQ(info.id, 0xFFFF);
        EXPECT_EQ(info.controls, &descriptor);
        if (c.answer == kMatch) {
            EXPECT_EQ(descriptor.page_id, c.page_id);
            EXPECT_EQ(descriptor.control_id, c.control_id);
            EXPECT_EQ(descriptor.kind, c.kind);
            EXPECT_EQ(descriptor.callback, c.quoting ? ora_profile_quote_callback : nullptr);
        } else {
            // A miss is visible in the row itself: control_id becomes 0xFFFF and the callback is
            // cleared, while the remaining checked fields keep what the caller put there.
            EXPECT_EQ(descriptor.control_id, 0xFFFF);
            EXPECT_EQ(descriptor.callback, nullptr);
            EXPECT_EQ(descriptor.page_id, 0x5A5A);
            EXPECT_EQ(descriptor.kind, 0x5A5A);
        }
    }
}

// ---- PCI_INIT_CONTROL and the others ----

TEST_F(OraProfileTest, ValueRequestsReachOnlyTheFormatCallbacks) {
    // The index field has two meanings. For PCI_GET_PAGE it selects a page; for the value requests
    // it selects a row of the table that controls points to. A page must therefore be fetched
    // before any value request is made.
    ProfileControlInfo info = page_request(0);
    ASSERT_EQ(PROFILECONTROLINFO(PCI_GET_PAGE, &info), 0);
    for (int16_t request : {PCI_INIT_CONTROL, PCI_VALUE_TO_CONTROL, PCI_CONTROL_TO_VALUE})
        EXPECT_EQ(PROFILECONTROLINFO(request, &info), -1) << "the profile name has no callback";
    // The count is one past the last valid index: with ten controls the rows are 0 to 9, and index
    // 10 must be refused.
    info.index = kPages[0].control_count;
    EXPECT_EQ(PROFILECONTROLINFO(PCI_INIT_CONTROL, &info), -1) << "past the page's last control";

    // Page 3 is template 7036 in every build, the one page with callbacks.
    info.index = 3;
    ASSERT_EQ(PROFILECONTROLINFO(PCI_GET_PAGE, &info), 3);
    info.index = 1;  // Date
    // The callback answers 0 to an init even though neither page_window nor host has been set in
    // this request.
    EXPECT_EQ(PROFILECONTROLINFO(PCI_INIT_CONTROL, &info), 0);
    // A neighbour of the format rows with the same kind but no callback, so the request is refused
    // just as for the profile name.
    info.index = 4;  // DecimalSeparator
    EXPECT_EQ(PROFILECONTROLINFO(PCI_INIT_CONTROL, &info), -1);

    for (int16_t request : {-1, 7, 8, 0x7FFF}) EXPECT_EQ(PROFILECONTROLINFO(request, &info), -1) << request;
}

// ---- the templates ----

// What a page must show for each of its control rows.
struct TemplateControl {
    UINT id;
    win16::ControlClass kind;
    DWORD style;  // the class's own bits
    std::string label;  // the check box's text, or the label before the edit
};

// Compares the dialog resources with the rows the driver reports. Each control with an id of its
// own must be known, carry its expected label and, on pages this build shows, stand in the order
// of the rows.
TEST_F(OraProfileTest, EveryPageTemplateHoldsItsRowsControlsWithTheirLabels) {
    using win16::ControlClass;
    const struct {
        uint16_t template_id;
        const char* caption;
        // Group box texts, in the order in which the boxes stand in the template.
        std::vector<std::string> groups;
    } templates[] = {
        {7031, "Connection", {"Connect Information", "Other"}},
        {7032, "Connection", {"Connect Information", "Other"}},
        {7033, "System", {}},
        {7034, "Transaction", {"Caching", "Other"}},
        {7035, "Transaction", {"Asynchronous Operations", "Caching", "Other"}},
        {7036, "Syntax", {"Formats"}},
    };
    // Edits have no caption of their own, so the label is the text of the control just before
    // them. The list holds the ids of all builds, and so names the Block and SQLCache fields twice
    // under different ids.
    const TemplateControl edit_after[] = {
        {8000, ControlClass::Edit, 0, "Profile Name:"},
        {8001, ControlClass::Edit, 0, "Server:"},
        {8002, ControlClass::Edit, 0, "Login ID:"},
        {8003, ControlClass::Edit, ES_PASSWORD, "Password:"},
        {8050, ControlClass::Edit, 0, "Quillstone Catalog Table Owner:"},
        {8051, ControlClass::Edit, 0, "Table Criteria:"},
        {8151, ControlClass::Edit, 0, "Number of Seconds to Wait:"},
        {8152, ControlClass::Edit, 0, "Retrieve Blocking Factor:"},
        {8153, ControlClass::Edit, 0, "Number of SQL Statements Cached:"},
        {8156, ControlClass::Edit, 0, "Retrieve Blocking Factor:"},
        {8157, ControlClass::Edit, 0, "Number of SQL Statements Cached:"},
        {8101, ControlClass::Edit, 0, "Date Format:"},
        {8102, ControlClass::Edit, 0, "DateTime Format:"},
        {8103, ControlClass::Edit, 0, "Time Format:"},
        {8104, ControlClass::Edit, 0, "Decimal Separator:"},
    };
    // Check boxes carry their label themselves. No id appears both here and in the list of edits,
    // so looking through both lists finds at most one entry.
    const TemplateControl check_boxes[] = {
        {8004, ControlClass::Button, BS_AUTOCHECKBOX, "QSDBMS"},
        {8005, ControlClass::Button, BS_AUTOCHECKBOX, "Commit on Disconnect"},
        {8006, ControlClass::Button, BS_AUTOCHECKBOX, "Case Sensitive"},
        {8007, ControlClass::Button, BS_AUTOCHECKBOX, "Prompt for Database Information"},
        {8008, ControlClass::Button, BS_AUTOCHECKBOX, "Generate Trace"},
        {8009, ControlClass::Button, BS_AUTOCHECKBOX, "Thread Safe"},
        {8150, ControlClass::Button, BS_AUTOCHECKBOX, "Asynchronous"},
        {8154, ControlClass::Button, BS_AUTOCHECKBOX, "Disable Bind"},
        {8155, ControlClass::Button, BS_AUTOCHECKBOX, "Static Bind"},
        {8158, ControlClass::Button, BS_AUTOCHECKBOX, "Disable Bind"},
        {8159, ControlClass::Button, BS_AUTOCHECKBOX, "Static Bind"},
        {8100, ControlClass::Button, BS_AUTOCHECKBOX, "Enclose Table and Column Names in Quotes"},
        {8105, ControlClass::Button, BS_AUTOCHECKBOX, "Format Arguments in Scientific Notation"},
    };
    const std::vector<ControlRow> rows = expected_controls();

    // Every build carries all six templates.
    for (const auto& t : templates) {
        SCOPED_TRACE(t.template_id);
        const win16::DialogTemplate* dialog = win16::find_dialog_template(instance_, t.template_id);
        ASSERT_NE(dialog, nullptr);
        EXPECT_STREQ(dialog->caption, t.caption);
        std::vector<std::string> groups;
        std::vector<UINT> ids;
        for (UINT i = 0; i < dialog->control_count; ++i) {
            const win16::DialogControl& c = dialog->controls[i];
            // The low four bits of a button style hold a number, not separate flags. BS_GROUPBOX
            // is 7 and BS_AUTOCHECKBOX is 3, so testing single bits would take a group box for a
            // check box.
            if (c.kind == ControlClass::Button && (c.style & 0xF) == BS_GROUPBOX) groups.push_back(c.text);
            // Labels and group boxes share this id and have no row. The skip must come after the
            // group box has been recorded, or the list of groups would stay empty.
            if (c.id == IDC_STATIC) continue;
            ids.push_back(c.id);
            const TemplateControl* expected = nullptr;
            for (const auto& e : edit_after)
                if (e.id == c.id) expected = &e;
            for (const auto& e : check_boxes)
                if (e.id == c.id) expected = &e;
            // Catches a control added to a template without a row, and stops before the pointer is
            // used.
            ASSERT_NE(expected, nullptr) << "control " << c.id << " is no row of the pages";
            EXPECT_EQ(c.kind, expected->kind) << c.id;
            if (c.kind == ControlClass::Edit) {
                // Looks at the password bit alone: it must be set for 8003 and clear for the other
                // edits. Further edit styles are left unchecked.
                EXPECT_EQ(c.style & ES_PASSWORD, expected->style) << c.id;
                // The index is unsigned, so subtracting one at position zero would wrap around and
                // read far outside the template.
                ASSERT_GT(i, 0u);
                const win16::DialogControl& label = dialog->controls[i - 1];
                EXPECT_EQ(label.kind, ControlClass::Static) << c.id;
                EXPECT_EQ(std::string(label.text), expected->label) << c.id;
            } else {
                EXPECT_EQ(c.style & 0xF, expected->style) << c.id;
                EXPECT_EQ(std::string(c.text), expected->label) << c.id;
            }
        }
        EXPECT_EQ(groups, t.groups);
        // A template that this build shows holds exactly the rows of its page.
        std::vector<UINT> row_ids;
        // Stays empty for a template this build does not show. The 7.3 build, for example, has no
        // rows for 7031 and 7034, and skips the comparison for them.
        for (const ControlRow& r : rows)
            if (r.page_id == t.template_id) row_ids.push_back(r.control_id);
        if (!row_ids.empty()) {
            // Compares the order as well as the set of ids.
            EXPECT_EQ(ids, row_ids);
        }
    }
    // The page table names only templates of the module.
    for (const PageRow& page : kPages) EXPECT_NE(win16::find_dialog_template(instance_, page.template_id), nullptr);
}

// ---- the quoting callback on a page window ----

class OraProfileQuoteTest : public OraTest {
protected:
    // Sets up what the host provides during a value request: a page window, a memory pool and a
    // request record. The window and host are filled in after page_request(), since that
    // assignment replaces the whole record with a zeroed one.
    void SetUp() override {
        OraTest::SetUp();
        // Created without a dialog procedure. The tests need only the window's controls, which
        // they read and set by id.
        page_ = CreateDialogParam(instance_, 7036, 0, nullptr, 0);
        ASSERT_NE(page_, 0);
        host_.pool = host_pool_create(0);
        info_ = page_request(3);
        ASSERT_EQ(PROFILECONTROLINFO(PCI_GET_PAGE, &info_), 3);
        info_.page_window = page_;
        info_.host = &host_;
        // From here on the index selects a control of the fetched page and no longer the page.
        info_.index = 1;  // Date
        // Points into the driver's own table, not to a copy, so a value stored through it outlives
        // the test unless it is cleared.
        date_ = &info_.controls[1];
        ASSERT_STREQ(date_->keyword, "Date");
    }
    void TearDown() override {
        date_->value = nullptr;  // the rows are the driver's data: leave them as found
        // Has to be read while the pool still exists. It checks that the allocations and releases
        // of the test were all proper ones.
        EXPECT_EQ(qshost::pool_stats(host_.pool).misuse, 0);
        host_pool_destroy(host_.pool);
        DestroyWindow(page_);
        OraTest::TearDown();
    }
    std::string shown() {
        char text[200];
        GetDlgItemText(page_, 8101, text, sizeof text);
        return text;
    }
    // Replaces the stored value the way a host would. Memory comes from the same pool the callback
    // uses, because the callback later releases this block itself. A null argument just drops the
    // value.
    void store(const char* value) {
        if (date_->value) host_mem_free(host_.pool, date_->value);
        date_->value = value ? host_mem_strdup(host_.pool, value, 0) : nullptr;
    }
    int live_blocks() { return qshost::pool_stats(host_.pool).live_blocks; }

    HWND page_ = 0;
    ProfileHostRecord host_{};
    ProfileControlInfo info_{};
    ProfileControl* date_ = nullptr;
};

TEST_F(OraProfileQuoteTest, ControlTextIsStoredWrappedAndShownBare) {
    SetDlgItemText(page_, 8101, "DD-MON-YY");
    // The answer is 1 when a value was stored and 0 when the row ends up without one.
    EXPECT_EQ(PROFILECONTROLINFO(PCI_CONTROL_TO_VALUE, &info_), 1);
    ASSERT_NE(+date_->value, nullptr);
    // The wrapper is a space and four quotes in front, and four quotes and a space behind, five
    // characters on each side.
    EXPECT_STREQ(date_->value, " ''''DD-MON-YY'''' ");
    // Nine characters of text, ten of wrapper and one terminator give 20 bytes, so the block is
    // exactly as large as needed.
    EXPECT_EQ(qshost::pool_stats(host_.pool).live_bytes, std::strlen("DD-MON-YY") + 10 + 1);

    // Emptied first, so that the text seen afterwards can only have come from the stored value.
    SetDlgItemText(page_, 8101, "");
    EXPECT_EQ(PROFILECONTROLINFO(PCI_VALUE_TO_CONTROL, &info_), 0);
    EXPECT_EQ(shown(), "DD-MON-YY");
    EXPECT_EQ(std::string(date_->value), " ''''DD-MON-YY'''' ") << "showing keeps the value";

    // A new text replaces the old value; an emptied control leaves none.
    SetDlgItemText(page_, 8101, "HH24:MI");
    EXPECT_EQ(PROFILECONTROLINFO(PCI_CONTROL_TO_VALUE, &info_), 1);
    EXPECT_STREQ(date_->value, " ''''HH24:MI'''' ");
    // One block and not two: the previous value was released when the new one was stored.
    EXPECT_EQ(live_blocks(), 1);
    SetDlgItemText(page_, 8101, "");
    EXPECT_EQ(PROFILECONTROLINFO(PCI_CONTROL_TO_VALUE, &info_), 0);
    EXPECT_EQ(+date_->value, nullptr);
    EXPECT_EQ(live_blocks(), 0);

    // The other format rows share the callback and work on their own control.
    info_.index = 3;  // Time
    SetDlgItemText(page_, 8103, "HH:MI:SS");
    EXPECT_EQ(PROFILECONTROLINFO(PCI_CONTROL_TO_VALUE, &info_), 1);
    EXPECT_STREQ(info_.controls[3].value, " ''''HH:MI:SS'''' ");
    // Released and cleared by hand, because TearDown() resets the Date row alone.
    host_mem_free(host_.pool, info_.controls[3].value);
    info_.controls[3].value = nullptr;
}

TEST_F(OraProfileQuoteTest, OnlyAWholeWrapperIsTakenOffWhenShown) {
    // The wrapper comes off only when both halves are present. A value with one half, with single
    // quotes or shorter than ten characters is shown unchanged; the ten-character value that is
    // nothing but wrapper shows as an empty text.
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {" ''''DD-MON-YYYY'''' ", "DD-MON-YYYY"},
        {" '''''''' ", ""},  // the wrapper of an empty format
        {"DD", "DD"},  // shorter than the wrapper
        {"'''' ", "'''' "},
        {"DD-MON-YYYY", "DD-MON-YYYY"},  // typed into the profile by hand
        {" ''''DD-MON-YYYY", " ''''DD-MON-YYYY"},
        {"DD-MON-YYYY'''' ", "DD-MON-YYYY'''' "},
        {"'DD-MON-YYYY'", "'DD-MON-YYYY'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        store(c.stored);
        // A text that matches none of the cases, so a request that failed to write the control
        // would be noticed.
        SetDlgItemText(page_, 8101, "old");
        EXPECT_EQ(PROFILECONTROLINFO(PCI_VALUE_TO_CONTROL, &info_), 0);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_STREQ(date_->value, c.stored);
    }
    store(nullptr);
    SetDlgItemText(page_, 8101, "kept");
    EXPECT_EQ(PROFILECONTROLINFO(PCI_VALUE_TO_CONTROL, &info_), 0);
    EXPECT_EQ(shown(), "kept") << "no value: the control is left alone";
}

TEST_F(OraProfileQuoteTest, FailedAllocationLeavesNoValue) {
    store(" ''''old'''' ");
    SetDlgItemText(page_, 8101, "DD-MON-YY");
    // Armed after store(), which allocates from the pool as well and must not be the call that
    // fails.
    qshost::fail_allocation(1);
    // The same answer as for an emptied control, so the number alone does not reveal that memory
    // ran out.
    EXPECT_EQ(PROFILECONTROLINFO(PCI_CONTROL_TO_VALUE, &info_), 0);
    EXPECT_EQ(+date_->value, nullptr);
    EXPECT_EQ(live_blocks(), 0) << "the old value is freed all the same";
}

TEST_F(OraProfileQuoteTest, InitAndUnknownRequestsChangeNothing) {
    store(" ''''DD'''' ");
    // Keeps the address, so that replacing the value by an equal copy would also be noticed.
    char* const value = date_->value;
    SetDlgItemText(page_, 8101, "typed");
    // Calls the callback directly. PROFILECONTROLINFO would handle PCI_GET_PAGE itself, so that
    // request could not be tried on the callback through it.
    EXPECT_EQ(ora_profile_quote_callback(PCI_INIT_CONTROL, &info_), 0);
    EXPECT_EQ(ora_profile_quote_callback(PCI_GET_PAGE, &info_), 0);
    EXPECT_EQ(+date_->value, value);
    EXPECT_EQ(shown(), "typed");
    // A null record is answered with 0 before anything is read from it.
    EXPECT_EQ(ora_profile_quote_callback(PCI_CONTROL_TO_VALUE, nullptr), 0);
    store(nullptr);
}

// ---- the deliverable ----

TEST(OraProfileModule, TheLoadedModuleExportsProfileControlInfo) {
    qshost::Driver driver{};
    std::string error;
    // Works on the built module loaded at run time, so the export table is tested too, not just
    // the functions linked into the test.
    ASSERT_TRUE(qshost::load_driver(ORA_MODULE_PATH, &driver, &error)) << error;
    // The cast below is unchecked, so this type must be kept in step with the declaration of
    // PROFILECONTROLINFO.
    typedef int16_t (*Entry)(int16_t, ProfileControlInfo*);
    auto entry = reinterpret_cast<Entry>(qshost::driver_export_by_ordinal(driver, 11));
    ASSERT_NE(entry, nullptr);
    // Ordinal 11 and the exported name must lead to the same function, since a host may look it up
    // either way.
    EXPECT_EQ(reinterpret_cast<void*>(entry), qshost::driver_export(driver, "PROFILECONTROLINFO"));

    ProfileControlInfo info{};
    EXPECT_EQ(entry(PCI_GET_TITLE_ID, &info), kTitle);
    char text[100];
    // Uses the id left by the title request, and the loaded module's own instance, so the string
    // must come from that module's resources.
    LoadString(driver.instance, info.id, text, sizeof text);
    EXPECT_STREQ(text, kTitleText);
    EXPECT_EQ(entry(PCI_GET_PAGE, &info), 0);
    EXPECT_EQ(info.driver_number, kDriverNumber);
    // Comes last, because entry and the table in info.controls point into the module and are
    // invalid once it is gone.
    qshost::unload_driver(&driver);
}

}  // namespace
