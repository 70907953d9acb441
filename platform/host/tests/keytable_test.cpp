// Key tables: duplicate keys in insertion order, walks, case-sensitive keys.
#include <string>
#include <vector>

#include "platform/host/tests/host_test_support.h"

namespace {

// An edit-style row: its name is its key, as drv_key_first_pointer reads it.
struct Row {
    const char* name;
    int sequence;
};

// The table knows nothing of Row: it asks this function for an item's key, which is returned as
// the 32-bit address of the text.
uint32_t row_key(void* item) { return u32_from_ptr(static_cast<Row*>(item)->name); }

class KeyTableTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        table_ = host_keytable_create(0x103, row_key, 0, 0, pool_, 0);
        ASSERT_NE(table_, nullptr);
        // The loop variable must be a reference: the table keeps the address it is given, and a
        // copy would be gone after each turn.
        for (Row& r : rows_) host_keytable_insert(table_, &r);
    }
    // find starts the search and find_next carries on from the table's last find, so nothing else
    // may search the table in between.
    std::vector<int> all_with(const char* key) {
        std::vector<int> out;
        for (void* p = host_keytable_find(table_, key); p; p = host_keytable_find_next(table_, key))
            out.push_back(static_cast<Row*>(p)->sequence);
        return out;
    }
    // Equal keys are not adjacent, and sequence counts within each key. The three "yesno" rows sit
    // at 0, 2 and 4.
    Row rows_[6] = {{"yesno", 1}, {"money", 1}, {"yesno", 2}, {"YESNO", 1}, {"yesno", 3}, {"money", 2}};
    KeyTable* table_ = nullptr;
};

TEST_F(KeyTableTest, SharedKeysComeBackInInsertionOrder) {
    EXPECT_EQ(all_with("yesno"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(all_with("money"), (std::vector<int>{1, 2}));
    EXPECT_EQ(all_with("YESNO"), (std::vector<int>{1})) << "keys are compared with case";
    EXPECT_EQ(all_with("YesNo"), std::vector<int>{});
    EXPECT_EQ(host_keytable_find_next(table_, "yesno"), nullptr) << "stays exhausted";
}

TEST_F(KeyTableTest, FindNextContinuesAfterTheLastFound) {
    EXPECT_EQ(static_cast<Row*>(host_keytable_find(table_, "yesno")), &rows_[0]);
    EXPECT_EQ(static_cast<Row*>(host_keytable_find_next(table_, "yesno")), &rows_[2]);
    EXPECT_EQ(static_cast<Row*>(host_keytable_find(table_, "yesno")), &rows_[0]) << "a new find starts over";
    EXPECT_EQ(host_keytable_find(table_, "none"), nullptr);
    // The failed find for "none" cleared the place, so find_next answers null although "yesno"
    // rows exist.
    EXPECT_EQ(host_keytable_find_next(table_, "yesno"), nullptr) << "nothing was found last";
}

TEST_F(KeyTableTest, WalkVisitsEveryItemOnceInInsertionOrder) {
    // The second pass shows that rewind works on a table already walked to its end.
    for (int pass = 0; pass < 2; ++pass) {
        host_keytable_rewind(table_);
        std::vector<Row*> seen;
        while (void* p = host_keytable_next(table_)) seen.push_back(static_cast<Row*>(p));
        // Stops the test before the loop below could index past the items seen.
        ASSERT_EQ(seen.size(), 6u);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(seen[i], &rows_[i]);
    }
}

TEST_F(KeyTableTest, DestroyReleasesOnlyTheTable) {
    const int before = live();
    KeyTable* other = host_keytable_create(0x103, row_key, 1, 0, pool_, ctx_->alloc_owner);
    EXPECT_EQ(live(), before + 1);
    host_keytable_destroy(other);
    EXPECT_EQ(live(), before);
    // A destroyed table is recognised and refused, which is the one misuse expected here.
    EXPECT_EQ(host_keytable_find(other, "yesno"), nullptr);
    expected_misuse_ = 1;
}

}  // namespace
