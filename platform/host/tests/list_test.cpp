// Lists, checked through the record layout that drivers walk and write:
// head +0, tail +4, cursor +8, count +0x14; node next +4, item +8.
#include <string>
#include <vector>

#include "platform/host/tests/host_test_support.h"

namespace {

// Reads lists by byte offset and not through the struct, so a changed layout fails here as it
// would in a driver. Tests act through the list services and then call items(), which walks the
// nodes and checks that count, tail and cursor fit them. The cursor is the state that ties the
// services together: walking moves it, and removing and inserting work at it. Some tests write it
// directly, as drivers do.
void* head(const HostList* l) { return at<void*>(l, 0x00); }
void* tail(const HostList* l) { return at<void*>(l, 0x04); }
void* cursor(const HostList* l) { return at<void*>(l, 0x08); }
uint16_t count(const HostList* l) { return at<uint16_t>(l, 0x14); }
void* next_node(const void* node) { return at<void*>(node, 0x04); }
void* item(const void* node) { return at<void*>(node, 0x08); }

// The items in node order, after checking that count, tail and cursor agree
// with the nodes.
std::vector<std::string> items(const HostList* l) {
    std::vector<std::string> out;
    void* last = nullptr;
    // A null cursor is valid and means no current item; any other value must turn up among the
    // nodes.
    bool cursor_seen = cursor(l) == nullptr;
    for (void* n = head(l); n; n = next_node(n)) {
        out.push_back(static_cast<const char*>(item(n)));
        if (n == cursor(l)) cursor_seen = true;
        last = n;
    }
    EXPECT_EQ(count(l), out.size());
    EXPECT_EQ(tail(l), last);
    EXPECT_TRUE(cursor_seen) << "the cursor is not a node of the list";
    return out;
}

using Strings = std::vector<std::string>;

class ListTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        list_ = host_list_create(pool_, ctx_->alloc_owner);
        ASSERT_NE(list_, nullptr);
    }
    // The items are string literals that the list only points to. The cast is needed because items
    // are passed as void*.
    void fill(std::initializer_list<const char*> names) {
        for (const char* n : names) host_list_append(list_, const_cast<char*>(n));
    }
    const char* cursor_item() const { return cursor(list_) ? static_cast<const char*>(item(cursor(list_))) : nullptr; }
    HostList* list_ = nullptr;
};

TEST_F(ListTest, WalkFollowsAppendOrderWithTheCursorOnTheLastItem) {
    EXPECT_EQ(host_list_first(list_), nullptr);
    EXPECT_EQ(items(list_), Strings{});
    fill({"a", "b", "c"});
    EXPECT_EQ(items(list_), (Strings{"a", "b", "c"}));
    EXPECT_EQ(cursor(list_), nullptr) << "append does not move the cursor";

    EXPECT_STREQ(static_cast<char*>(host_list_first(list_)), "a");
    EXPECT_EQ(cursor(list_), head(list_));
    EXPECT_STREQ(static_cast<char*>(host_list_next(list_)), "b");
    EXPECT_STREQ(cursor_item(), "b");
    EXPECT_STREQ(static_cast<char*>(host_list_current(list_)), "b");
    EXPECT_STREQ(static_cast<char*>(host_list_next(list_)), "c");
    EXPECT_EQ(cursor(list_), tail(list_));
    // Running off the end leaves the cursor on the last node and does not clear it, so asking
    // again gives null again and does not restart at the head.
    EXPECT_EQ(host_list_next(list_), nullptr);
    EXPECT_EQ(host_list_next(list_), nullptr) << "stays at the end";
    EXPECT_EQ(host_list_count(list_), 3);
    // Called only for the checks it makes on the record.
    items(list_);
}

TEST_F(ListTest, CursorWrittenByTheDriverIsFollowed) {
    fill({"a", "b", "c"});
    put<void*>(list_, 0x08, head(list_));  // a driver rewinding by hand
    EXPECT_STREQ(static_cast<char*>(host_list_current(list_)), "a");
    EXPECT_STREQ(static_cast<char*>(host_list_next(list_)), "b");

    put<void*>(list_, 0x08, tail(list_));  // take the last statement back
    // Removing the tail moves the cursor back to the node before it, here "b".
    host_list_remove_current(list_);
    EXPECT_EQ(items(list_), (Strings{"a", "b"}));
    EXPECT_STREQ(cursor_item(), "b");
}

TEST_F(ListTest, RemovingWhileWalkingVisitsEveryItemOnce) {
    struct Case {
        const char* name;
        // Decides from the item's text whether the walk removes it.
        bool (*remove)(const std::string&);
        Strings left;
    };
    const Case cases[] = {
        {"every item", [](const std::string&) { return true; }, {}},
        {"the head only", [](const std::string& s) { return s == "a"; }, {"b", "c", "d"}},
        {"the tail only", [](const std::string& s) { return s == "d"; }, {"a", "b", "c"}},
        {"every other", [](const std::string& s) { return s == "a" || s == "c"; }, {"b", "d"}},
        {"a middle pair", [](const std::string& s) { return s == "b" || s == "c"; }, {"a", "d"}},
    };
    // Removal steps the cursor back, so the next step lands on the item after the removed one.
    // Removing "b" from a, b, c, d puts the cursor on "a", and next answers "c": nothing is
    // skipped or seen twice.
    for (const Case& c : cases) {
        HostList* list = host_list_create(pool_, 0);
        for (const char* n : {"a", "b", "c", "d"}) host_list_append(list, const_cast<char*>(n));
        Strings visited;
        for (void* p = host_list_first(list); p; p = host_list_next(list)) {
            visited.push_back(static_cast<char*>(p));
            if (c.remove(visited.back())) {
                host_list_remove_current(list);
                // Checks the links after each removal and not just at the end, where a later step
                // might have hidden the damage.
                items(list);
            }
        }
        EXPECT_EQ(visited, (Strings{"a", "b", "c", "d"})) << c.name;
        EXPECT_EQ(items(list), c.left) << c.name;
        host_list_destroy(list);
    }
}

TEST_F(ListTest, RemovingTheHeadLetsNextAnswerTheNewHead) {
    fill({"a", "b"});
    host_list_first(list_);
    host_list_remove_current(list_);
    // The head has no node before it, so the cursor becomes null. From there next answers the new
    // head, which is what keeps a removing walk going.
    EXPECT_EQ(cursor(list_), nullptr);
    EXPECT_EQ(host_list_current(list_), nullptr);
    EXPECT_STREQ(static_cast<char*>(host_list_next(list_)), "b");
    host_list_remove_current(list_);
    EXPECT_EQ(items(list_), Strings{});
    // The last node is gone, so head must be null as well; items() has already checked tail and
    // count.
    EXPECT_EQ(head(list_), nullptr);
    EXPECT_EQ(host_list_next(list_), nullptr);
}

TEST_F(ListTest, InsertTakesThePlaceOfTheCursorItem) {
    fill({"a", "b", "c"});
    // Position 2 is "b". The new node goes before it and becomes the cursor, so the position stays
    // 2 while "b" moves to 3.
    host_list_set_position(list_, 2);
    host_list_insert(list_, const_cast<char*>("x"));
    EXPECT_EQ(items(list_), (Strings{"a", "x", "b", "c"}));
    EXPECT_STREQ(cursor_item(), "x");
    EXPECT_EQ(host_list_get_position(list_), 2u);

    host_list_first(list_);
    host_list_insert(list_, const_cast<char*>("h"));
    EXPECT_EQ(items(list_), (Strings{"h", "a", "x", "b", "c"}));
    // Inserting at the first item must also move the list's head to the new node.
    EXPECT_EQ(cursor(list_), head(list_));

    host_list_set_position(list_, 0);
    host_list_insert(list_, const_cast<char*>("t"));  // no cursor: at the end
    EXPECT_EQ(items(list_), (Strings{"h", "a", "x", "b", "c", "t"}));
    EXPECT_EQ(cursor(list_), tail(list_));
}

TEST_F(ListTest, PositionsAreOneBasedWithZeroForNoCursor) {
    fill({"a", "b", "c"});
    EXPECT_EQ(host_list_get_position(list_), 0u);
    host_list_first(list_);
    host_list_next(list_);
    host_list_next(list_);
    // A position is a number and not a node, so it can be saved, the list walked again, and the
    // place restored.
    const uint32_t saved = host_list_get_position(list_);
    EXPECT_EQ(saved, 3u);
    host_list_first(list_);
    host_list_set_position(list_, saved);
    EXPECT_STREQ(static_cast<char*>(host_list_current(list_)), "c");
    host_list_set_position(list_, 0);
    EXPECT_EQ(cursor(list_), nullptr);
    EXPECT_EQ(host_list_get_position(list_), 0u);

    host_list_set_position(list_, 4);  // beyond the end: refused, no cursor
    EXPECT_EQ(cursor(list_), nullptr);
    expected_misuse_ = 1;
}

TEST_F(ListTest, DestroyFreesNodesAndListButNotItems) {
    // Taken with the fixture's list subtracted, because that list is destroyed below.
    const int before = live() - 1;  // without the fixture's list
    char* owned = host_mem_strdup(pool_, "item", 0);
    host_list_append(list_, owned);
    // The same item is added twice; a destroy that freed items would free this block twice.
    host_list_append(list_, owned);
    host_list_destroy(list_);
    EXPECT_EQ(live(), before + 1) << "only the item is left";

    HostList* other = host_list_create(pool_, 0);
    host_list_append(other, owned);
    // Keeps to the same rule as host_list_destroy: the item must survive.
    host_list_destroy_2(other);
    EXPECT_EQ(live(), before + 1);
    EXPECT_STREQ(owned, "item");
    host_mem_free(pool_, owned);
    host_list_destroy(nullptr);
}

TEST_F(ListTest, MisuseLeavesTheListAlone) {
    fill({"a", "b"});
    host_list_remove_current(list_);  // no cursor
    // Three words reach as far as a node's item field at +8, so the record could be mistaken for a
    // node if only its shape were checked.
    int foreign[3] = {0, 0, 0};
    put<void*>(list_, 0x08, foreign);
    host_list_remove_current(list_);  // not a node of the list
    host_list_insert(list_, const_cast<char*>("x"));
    // The bad cursor is taken out first, since items() would otherwise report it as not belonging
    // to the list.
    put<void*>(list_, 0x08, nullptr);
    EXPECT_EQ(items(list_), (Strings{"a", "b"}));
    host_list_destroy(list_);
    EXPECT_EQ(host_list_first(list_), nullptr);  // destroyed
    // Two removals, one insert and the call on the destroyed list. The same number goes to the
    // fixture, which compares it again in TearDown.
    EXPECT_EQ(qshost::misuse_count(), 4);
    expected_misuse_ = 4;
}

}  // namespace
