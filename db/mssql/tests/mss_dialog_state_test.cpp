// The registry of dialog states keyed by the dialog window, the blocks a
// state owns, and the user look-up of the administration dialogs.
#include <cstring>
#include <string>

#include "db/common/catalog_records.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/common/tests/driver_test_support.h"
#include "db/mssql/mss_dialogs.h"
#include "db/mssql/mss_driver.h"

namespace {

// Opens dialog states by window number and measures what they leave behind by counting the
// context's live memory blocks against the count at the start. The registry lies outside the
// fixture, so each window opened is noted and freed again at the end.
class MssDialogStateTest : public DriverTest {
protected:
    MssDialogStateTest() : DriverTest(QS_MSS_ROUT) {}
    void SetUp() override {
        DriverTest::SetUp();
        // Taken after the base class has set up, so the context's own blocks are not counted as a
        // state's.
        baseline_ = live_blocks(ctx_);
    }
    void TearDown() override {
        // This also visits windows the test has freed itself, or whose state was never made, and
        // counts on the free doing nothing for them. It comes before the base class gives up the
        // context the states belong to.
        for (uint16_t window : opened_) drv_dialog_state_free(window);
        DriverTest::TearDown();
    }
    AdminDialogState* open(uint16_t window) {
        opened_.push_back(window);
        return drv_dialog_state_new(ctx_, window);
    }
    // Makes a list of zeroed records, all from the context's pool. The fixture does not keep track
    // of it: the state that receives the list owns it and its records, and a test that gave it to
    // no state would leave blocks behind. Zeroing leaves pointers such as a table's owner null.
    template <typename Record>
    HostList* list_of(int count) {
        HostList* list = host_list_create(ctx_->pool, 0);
        for (int i = 0; i < count; ++i) {
            void* item = host_mem_alloc(ctx_->pool, sizeof(Record), 0);
            std::memset(item, 0, sizeof(Record));
            host_list_append(list, item);
        }
        return list;
    }
    int added_blocks() const { return live_blocks(ctx_) - baseline_; }

    int baseline_ = 0;
    std::vector<uint16_t> opened_;
};

TEST_F(MssDialogStateTest, EachWindowFindsItsOwnStateUntilItIsFreed) {
    AdminDialogState* first = open(10);
    AdminDialogState* second = open(11);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->context, ctx_);
    EXPECT_EQ(+first->window, 10);
    EXPECT_EQ(drv_dialog_state_find(11), second);
    EXPECT_EQ(drv_dialog_state_find(10), first);
    EXPECT_EQ(drv_dialog_state_find(12), nullptr) << "a nested dialog's own window has no state";

    drv_dialog_state_free(10);
    EXPECT_EQ(drv_dialog_state_find(10), nullptr);
    EXPECT_EQ(drv_dialog_state_find(11), second) << "the registry lives on with the other state";
    drv_dialog_state_free(10);  // a window without a state: nothing happens
    drv_dialog_state_free(11);
    EXPECT_EQ(drv_dialog_state_find(11), nullptr);
    EXPECT_EQ(added_blocks(), 0) << "the registry went with its last state";

    // The same window number can be used again after its state was freed. This state is left to
    // TearDown.
    AdminDialogState* again = open(10);
    ASSERT_NE(again, nullptr) << "a new registry is made";
    EXPECT_EQ(drv_dialog_state_find(10), again);
}

TEST_F(MssDialogStateTest, ANewStateIsZeroAndHoldsNoMoreThanItsBlock) {
    AdminDialogState* state = open(20);
    ASSERT_NE(state, nullptr);
    // The string is built with the array's full size, so the comparison covers every byte and does
    // not stop at the first zero.
    const std::string bytes(reinterpret_cast<const char*>(state->table_text), sizeof state->table_text);
    EXPECT_EQ(bytes, std::string(sizeof state->table_text, '\0'));
    EXPECT_EQ(state->users, nullptr);
    EXPECT_EQ(state->connect_request, nullptr);
    EXPECT_EQ(+state->changed, 0);
    drv_dialog_state_free(20);
    EXPECT_EQ(added_blocks(), 0);
}

// A grantee's list text is two blanks and a name of 30 characters.
TEST_F(MssDialogStateTest, TheGranteeTextHoldsAUserOfThirtyCharacters) {
    AdminDialogState* state = open(21);
    const std::string text = "  " + std::string(30, 'u');
    // The copy is bounded by the field, so a field too short for the 32 characters and the
    // terminator would cut the text and fail the comparison.
    drv_copy_bounded(state->grantee_text, sizeof state->grantee_text, text);
    EXPECT_EQ(state->grantee_text, text);
}

TEST_F(MssDialogStateTest, FreeingAStateFreesEveryListItOwns) {
    AdminDialogState* state = open(30);
    state->logins = list_of<LoginRecord>(2);
    // The current login points at a record inside the list and is no block of its own. Freeing it
    // besides the list would free it twice, which the misuse count at the end would show.
    state->current_login = static_cast<LoginRecord*>(host_list_first(state->logins));
    state->users = list_of<UserRecord>(3);
    state->column_rows = list_of<ColumnPrivilegeRow>(2);
    state->tables = list_of<TableEntry>(1);
    // The owner is a separate block hanging on the table record. Freeing only the list and its
    // records would leave one block over.
    static_cast<TableEntry*>(host_list_first(state->tables))->owner = drv_pool_copy(ctx_, "dbo");
    drv_dialog_state_free(30);
    EXPECT_EQ(added_blocks(), 0);
    EXPECT_EQ(qshost::misuse_count(), 0);
}

TEST_F(MssDialogStateTest, ClearingTheNamesAndPrivilegesTwiceIsHarmless) {
    AdminDialogState* state = open(40);
    state->users = list_of<UserRecord>(2);
    state->column_rows = list_of<ColumnPrivilegeRow>(1);
    // Clearing frees the list and sets the pointer to null, which is what makes the second call,
    // and the free of the whole state later, harmless. The privilege rows are a separate group and
    // must survive it.
    drv_dialog_state_clear_names(state);
    EXPECT_EQ(state->users, nullptr);
    EXPECT_NE(state->column_rows, nullptr);
    drv_dialog_state_clear_names(state);
    drv_dialog_state_clear_privileges(state);
    drv_dialog_state_clear_privileges(state);
    EXPECT_EQ(state->column_rows, nullptr);
    drv_dialog_state_free(40);
    EXPECT_EQ(added_blocks(), 0);
}

TEST_F(MssDialogStateTest, WithoutMemoryNoStateIsMadeAndTheRegistryStaysWhole) {
    // The first state is opened so that the registry already exists when the allocation fails. The
    // failure must then neither enter window 51 nor lose window 50.
    AdminDialogState* kept = open(50);
    qshost::fail_allocation(1);
    EXPECT_EQ(open(51), nullptr);
    EXPECT_EQ(drv_dialog_state_find(51), nullptr);
    EXPECT_EQ(drv_dialog_state_find(50), kept);
    drv_dialog_state_free(50);
    EXPECT_EQ(added_blocks(), 0);
}

// Names match whole and with their case; the cursor stays on the match.
TEST_F(MssDialogStateTest, AUserIsFoundByItsExactName) {
    AdminDialogState* state = open(60);
    const std::string longest(30, 'n');
    // The order matters: bobby stands before bob, so a match on the beginning alone would stop too
    // early, and bob stands before Bob, so a search that ignores case would answer the wrong
    // record.
    const char* names[] = {"bobby", "bob", "Bob", longest.c_str()};
    state->users = host_list_create(ctx_->pool, 0);
    for (const char* name : names) {
        auto* user = static_cast<UserRecord*>(host_mem_alloc(ctx_->pool, sizeof(UserRecord), 0));
        std::memset(user, 0, sizeof *user);
        drv_copy_bounded(user->user_name, sizeof user->user_name, name);
        host_list_append(state->users, user);
    }
    // The last name has 31 characters, one more than the longest user. It must not be cut to 30
    // and then match.
    const struct {
        std::string name;
        int found;  // index into names, -1 none
    } cases[] = {{"bob", 1}, {"Bob", 2}, {"bobby", 0}, {"bo", -1}, {"BOB", -1}, {longest, 3}, {longest + "n", -1}};
    for (const auto& c : cases) {
        UserRecord* user = mss_user_box_find(state, c.name.c_str());
        if (c.found < 0) {
            EXPECT_EQ(user, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(user, nullptr) << c.name;
        EXPECT_STREQ(user->user_name, names[c.found]);
        // The list's cursor is part of the result: code that asks for the current item after the
        // search gets the user that was found.
        EXPECT_EQ(host_list_current(state->users), user) << c.name;
    }
    // Clearing the names sets the list to null, and the look-up must answer null for that as it
    // does for an unknown name.
    drv_dialog_state_clear_names(state);
    EXPECT_EQ(mss_user_box_find(state, "bob"), nullptr) << "no list";
}

}  // namespace
