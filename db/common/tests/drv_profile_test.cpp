// The profile-page records and the request handling that every driver shares.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "db/common/drv_profile.h"

namespace {

// Checks the keyword search over tables of ProfileControl rows and the request handler built
// around such tables. The two answer functions serve as row callbacks, and their different results
// show which row was called and with what request. The search tests pass a descriptor holding the
// wanted keyword and look at which of its fields were overwritten. The request tests share a
// fixture of two pages with their rows, and vary the info record that is passed along.
int16_t answer_seven(int16_t request, ProfileControlInfo*) { return static_cast<int16_t>(70 + request); }
int16_t answer_eight(int16_t, ProfileControlInfo*) { return 8; }

ProfileControl row(uint16_t page, uint16_t id, const char* keyword, uint16_t kind, ProfileCallback callback = nullptr) {
    ProfileControl r{};
    r.page_id = page;
    r.control_id = id;
    // Copies up to the full field size, so a keyword that fills the field is stored without a NUL,
    // and a shorter one is padded with zeros.
    std::strncpy(r.keyword, keyword, sizeof r.keyword);
    r.kind = kind;
    r.callback = callback;
    return r;
}

// The odd values are marks: a field that still holds them after a search was not written.
ProfileControl descriptor_for(const char* keyword) {
    ProfileControl d = row(0x1111, 0x2222, keyword, 0x3333);
    std::strcpy(d.default_text, "untouched");
    return d;
}

// ---- drv_profile_find_control ----

TEST(DrvProfileFindControl, MatchesKeywordsIgnoringAsciiCaseOnly) {
    // With no NUL in the field, the comparison has to stop at the field's size.
    const std::string long_keyword(PROFILE_KEYWORD_SIZE, 'K');  // fills the field, no NUL
    ProfileControl table[] = {
        row(7032, 8000, "Profile", PROFILE_KIND_NAME),
        row(7032, 8001, "DateTime", PROFILE_KIND_TEXT, answer_seven),
        row(7032, 8002, "Date", PROFILE_KIND_TEXT, answer_eight),
        row(7032, 8003, "Async", PROFILE_KIND_FLAG),
        row(7032, 8004, "ASYNC", PROFILE_KIND_NUMBER),  // a second row of the keyword
        row(7032, 8005, "Caf\xE9", PROFILE_KIND_TEXT),
        row(7032, 8006, long_keyword.c_str(), PROFILE_KIND_TEXT),
        row(7032, 8007, "Hidden", PROFILE_KIND_TEXT),  // past the count given below
    };
    // The table has eight rows. Counting seven puts "Hidden" out of reach, which shows that the
    // search keeps to the count.
    const uint16_t count = 7;
    const struct {
        const char* keyword;
        int16_t found;
        uint16_t control_id;
        uint16_t kind;
        ProfileCallback callback;
    } cases[] = {
        {"Profile", 1, 8000, PROFILE_KIND_NAME, nullptr},
        {"aSYNC", 1, 8003, PROFILE_KIND_FLAG, nullptr},  // the first row wins
        {"date", 1, 8002, PROFILE_KIND_TEXT, answer_eight},
        {"DATETIME", 1, 8001, PROFILE_KIND_TEXT, answer_seven},
        {"Dat", 0, 0, 0, nullptr},         // a prefix is no match
        {"DateTimes", 0, 0, 0, nullptr},   // nor a longer word
        {"CAF\xC9", 0, 0, 0, nullptr},     // accented letters are not folded
        {"Caf\xE9", 1, 8005, PROFILE_KIND_TEXT, nullptr},
        {long_keyword.c_str(), 1, 8006, PROFILE_KIND_TEXT, nullptr},
        {"Hidden", 0, 0, 0, nullptr},
        {"", 0, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        // A fresh descriptor for each case, so the marks are back in place whatever the previous
        // search wrote.
        ProfileControl descriptor = descriptor_for(c.keyword);
        ProfileControlInfo info{};
        // For a search, controls points at the one descriptor to be filled in; the rows to look
        // through are passed separately.
        info.controls = &descriptor;
        EXPECT_EQ(drv_profile_find_control(count, &info, table), c.found);
        if (c.found) {
            EXPECT_EQ(descriptor.page_id, 7032);
            EXPECT_EQ(descriptor.control_id, c.control_id);
            // "aSYNC" also fits row 8004, which is of another kind. Getting the flag kind shows
            // that all fields came from the first match.
            EXPECT_EQ(descriptor.kind, c.kind);
            EXPECT_EQ(descriptor.callback, c.callback);
        } else {
            // A failed search leaves the descriptor as it was.
            EXPECT_EQ(descriptor.page_id, 0x1111);
            EXPECT_EQ(descriptor.control_id, 0x2222);
            EXPECT_EQ(descriptor.kind, 0x3333);
        }
        // Only the four fields change: the keyword the host asked for stays.
        EXPECT_EQ(std::string(descriptor.keyword, strnlen(descriptor.keyword, sizeof descriptor.keyword)),
                  std::string(c.keyword));
        EXPECT_STREQ(descriptor.default_text, "untouched");
    }
}

TEST(DrvProfileFindControl, NothingToSearchAnswersNoMatch) {
    ProfileControl table[] = {row(1, 2, "Async", 13)};
    ProfileControl descriptor = descriptor_for("Async");
    ProfileControlInfo info{};
    // The record is zeroed, so its controls pointer is still null.
    EXPECT_EQ(drv_profile_find_control(1, &info, table), 0) << "no descriptor";
    info.controls = &descriptor;
    EXPECT_EQ(drv_profile_find_control(1, &info, nullptr), 0);
    EXPECT_EQ(drv_profile_find_control(0, &info, table), 0);
    EXPECT_EQ(drv_profile_find_control(1, nullptr, table), 0);
    // None of the failing calls above wrote to the descriptor.
    EXPECT_EQ(descriptor.control_id, 0x2222);
}

// ---- drv_profile_control_info: what a driver gets without writing it ----

class DrvProfileRequests : public ::testing::Test {
protected:
    ProfileControl first_[2] = {row(100, 10, "One", PROFILE_KIND_TEXT, answer_seven),
                                row(100, 11, "Two", PROFILE_KIND_FLAG)};
    ProfileControl second_[1] = {row(200, 20, "Three", PROFILE_KIND_TEXT, answer_eight)};
    // The third value of a page is its row count, which bounds the index when the record's
    // controls point at that page's rows.
    const ProfilePage pages_[2] = {{100, 42, 2, 10, first_}, {200, 42, 1, 20, second_}};
    // The last two numbers are the answers to the title and DBMS requests.
    const ProfileDriverTables tables_{pages_, 2, 5001, 5002};
    ProfileControlInfo info_{};
};

TEST_F(DrvProfileRequests, ValueRequestsCallTheRowsCallbackWithinItsTable) {
    // The index is still 0, so the row meant is "One". Its callback returns 70 plus the request,
    // which proves that the request reaches it unchanged.
    info_.controls = first_;
    for (int16_t request : {PCI_INIT_CONTROL, PCI_VALUE_TO_CONTROL, PCI_CONTROL_TO_VALUE})
        EXPECT_EQ(drv_profile_control_info(request, &info_, tables_), 70 + request);
    info_.index = 1;
    EXPECT_EQ(drv_profile_control_info(PCI_INIT_CONTROL, &info_, tables_), -1) << "a row without a callback";
    // The page has two rows, so index 2 is the first one outside and is refused before a callback
    // is looked up.
    info_.index = 2;
    EXPECT_EQ(drv_profile_control_info(PCI_INIT_CONTROL, &info_, tables_), -1) << "past the page's last row";
    info_.controls = nullptr;
    info_.index = 0;
    EXPECT_EQ(drv_profile_control_info(PCI_CONTROL_TO_VALUE, &info_, tables_), -1);

    // A table of the host's own (a copy of a page's rows) is taken as given.
    ProfileControl copy[1] = {second_[0]};
    // This array is not one of the pages' tables, so there is no row count to hold the index
    // against. The 8 comes from the copied row's own callback.
    info_.controls = copy;
    EXPECT_EQ(drv_profile_control_info(PCI_VALUE_TO_CONTROL, &info_, tables_), 8);
}

TEST_F(DrvProfileRequests, RecordlessAndUnknownRequests) {
    // These two answers come from the tables alone, so a null record is no error.
    EXPECT_EQ(drv_profile_control_info(PCI_GET_TITLE_ID, nullptr, tables_), 5001);
    EXPECT_EQ(drv_profile_control_info(PCI_GET_DBMS_ID, nullptr, tables_), 5002);
    for (int16_t request : {PCI_INIT_CONTROL, PCI_GET_PAGE, PCI_FIND_CONTROL})
        EXPECT_EQ(drv_profile_control_info(request, nullptr, tables_), -1) << request;
    // A record is present here, so the -1 is due to the request number itself.
    for (int16_t request : {-1, 7, 300}) EXPECT_EQ(drv_profile_control_info(request, &info_, tables_), -1) << request;

    // A value that the failed search has to replace with 0xFFFF.
    info_.id = 0x1234;
    // The search itself answers 0 for no match, while the request handler reports it as 2.
    EXPECT_EQ(drv_profile_control_info(PCI_FIND_CONTROL, &info_, tables_), 2) << "no descriptor: no match";
    EXPECT_EQ(info_.id, 0xFFFF);
}

}  // namespace
