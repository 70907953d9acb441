// The statement cache: hits, misses, entries in use, and the release of
// evicted entries through the driver's CMD_FREE_CURSOR.
#include <string>
#include <vector>

#include "platform/host/tests/host_test_support.h"

namespace {

// What the driver was asked at one call. The text is a copy, because the entry it comes from may
// be gone when a test looks at it.
struct FreeCursorCall {
    uint16_t command;
    uint16_t word_arg;
    std::string text;
};
// Global because the driver entry is a plain function without access to the fixture. SetUp empties
// it for each test.
std::vector<FreeCursorCall> calls;

// A driver that closes the cursor and leaves traces in the context.
int16_t driver_entry(DriverContext* ctx) {
    auto* entry = ptr_from_u32<StatementCacheEntry>(ctx->first_arg);
    calls.push_back({ctx->command, ctx->word_arg, entry ? entry->text : "(none)"});
    // These three fields are overwritten deliberately: a test that finds its old values afterwards
    // knows that the cache put them back.
    ctx->return_code = 3113;
    ctx->result = 99;
    std::strcpy(ctx->message, "cursor closed");
    return 0;
}

class StmtCacheTest : public HostTest {
protected:
    // Builds a context around the recording driver entry, so that cursor releases sent by the
    // cache end up in calls.
    void SetUp() override {
        calls.clear();
        qshost::reset();
        ctx_ = qshost::new_context(driver_entry);
        pool_ = ctx_->pool;
    }
    // Releasing the entries still calls the driver through the context, so the cache goes before
    // the base class's cleanup. cache_ is null in tests that made no cache or freed it themselves.
    void TearDown() override {
        qshost::free_statement_cache(cache_);
        HostTest::TearDown();
    }
    // The cache is also hung into the context because host_stmtcache_add takes no cache argument,
    // while find and release are given it directly.
    void make_cache(uint32_t size) {
        cache_ = qshost::new_statement_cache(size);
        ctx_->stmt_cache = cache_;
    }
    StatementCacheEntry* add(const char* text) { return host_stmtcache_add(ctx_, text, cursor_area_); }
    StatementCacheEntry* find(const char* text) { return host_stmtcache_find(ctx_, cache_, text); }
    void release(StatementCacheEntry* e) { host_stmtcache_release(ctx_, e, cache_); }
    // Texts of the released entries in the order of the calls, counted from the start of the test
    // and not since the last look. Checks on the way that each call was a cursor release.
    std::vector<std::string> freed() const {
        std::vector<std::string> out;
        for (const auto& c : calls) {
            EXPECT_EQ(c.command, 247);
            EXPECT_EQ(c.word_arg, 0);
            out.push_back(c.text);
        }
        return out;
    }

    StatementCache* cache_ = nullptr;
    char cursor_area_[64] = {};
};

TEST_F(StmtCacheTest, ReleasedEntryIsFoundAgainByItsText) {
    make_cache(4);
    EXPECT_EQ(at<uint32_t>(cache_, 4), 4u);
    EXPECT_EQ(find("SELECT 1"), nullptr);
    StatementCacheEntry* e = add("SELECT 1");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->text, "SELECT 1");
    EXPECT_EQ(e->cursor, cursor_area_);
    // An entry belongs to its user from add or find until release, and meanwhile a search for the
    // same text misses.
    EXPECT_EQ(find("SELECT 1"), nullptr) << "in use";
    release(e);
    EXPECT_EQ(find("SELECT 2"), nullptr);
    EXPECT_EQ(find("select 1"), nullptr) << "texts are compared exactly";
    EXPECT_EQ(find("SELECT 1"), e);
    EXPECT_EQ(find("SELECT 1"), nullptr) << "a hit is in use again";
    EXPECT_TRUE(calls.empty());
}

TEST_F(StmtCacheTest, NoCacheOrSizeZeroMeansNoCaching) {
    // No make_cache has run yet, so the context has no cache. Callers must expect nullptr from add
    // and go on without an entry.
    EXPECT_EQ(add("SELECT 1"), nullptr);
    EXPECT_EQ(host_stmtcache_find(ctx_, nullptr, "SELECT 1"), nullptr);
    make_cache(0);
    EXPECT_EQ(add("SELECT 1"), nullptr);
    EXPECT_EQ(find("SELECT 1"), nullptr);
}

TEST_F(StmtCacheTest, FullCacheEvictsTheLeastRecentlyReleased) {
    make_cache(3);
    StatementCacheEntry* a = add("A");
    StatementCacheEntry* b = add("B");
    StatementCacheEntry* c = add("C");
    release(b);
    release(a);
    release(c);  // b is the oldest release

    // Recognizable values in every field that the release call sets or the driver overwrites. The
    // eviction happens inside add, in the middle of the caller's own command, so all of them must
    // come back unchanged.
    ctx_->command = 243;
    ctx_->word_arg = 5;
    ctx_->first_arg = 0x11111111;
    ctx_->return_code = 0;
    ctx_->result = 7;
    std::strcpy(ctx_->message, "before");
    StatementCacheEntry* d = add("D");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(freed(), std::vector<std::string>{"B"});
    EXPECT_EQ(+ctx_->command, 243);
    EXPECT_EQ(+ctx_->word_arg, 5);
    EXPECT_EQ(+ctx_->first_arg, 0x11111111u);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(+ctx_->result, 7u);
    EXPECT_STREQ(ctx_->message, "before");

    EXPECT_EQ(find("B"), nullptr) << "evicted";
    EXPECT_EQ(find("A"), a);
    // The hit took A out of the released entries and this puts it back behind C. D is still in
    // use, so the next add has to evict C.
    release(a);  // now a is released after c
    add("E");
    EXPECT_EQ(freed(), (std::vector<std::string>{"B", "C"}));
}

TEST_F(StmtCacheTest, EntriesInUseAreNeverEvicted) {
    make_cache(2);
    StatementCacheEntry* a = add("A");
    StatementCacheEntry* b = add("B");
    // The size is 2, but with no released entry to evict a third is added all the same. The
    // releases below do not shrink the cache again, so all three are found.
    StatementCacheEntry* c = add("C");  // all in use: the cache grows
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(calls.empty());
    release(a);
    release(b);
    release(c);
    EXPECT_EQ(find("A"), a);
    EXPECT_EQ(find("B"), b);
    EXPECT_EQ(find("C"), c);
}

TEST_F(StmtCacheTest, RemoveSendsFreeCursorAndForgetsTheEntry) {
    make_cache(4);
    StatementCacheEntry* e = add("SELECT x FROM t");
    ctx_->result = 5;
    host_stmtcache_remove(ctx_, e, 1);
    EXPECT_EQ(freed(), std::vector<std::string>{"SELECT x FROM t"});
    // The driver set the result to 99, and the removal restored the caller's 5.
    EXPECT_EQ(+ctx_->result, 5u);
    EXPECT_EQ(find("SELECT x FROM t"), nullptr);
    // The entry no longer belongs to the cache, so the stale pointer is refused and counted as one
    // misuse.
    host_stmtcache_release(ctx_, e, cache_);  // gone
    expected_misuse_ = 1;
}

TEST_F(StmtCacheTest, ColumnsAreKeptWithTheEntry) {
    make_cache(4);
    StatementCacheEntry* e = add("SELECT a, b FROM t");
    EXPECT_EQ(host_stmtcache_get_columns(ctx_, e), nullptr);
    HostList* columns = host_list_create(pool_, 0);
    // The list stays attached through release and the next hit, which hands back the same pointer.
    // The test created it and destroys it itself.
    host_stmtcache_set_columns(ctx_, e, columns);
    release(e);
    StatementCacheEntry* hit = find("SELECT a, b FROM t");
    EXPECT_EQ(host_stmtcache_get_columns(ctx_, hit), columns);
    host_list_destroy(columns);
}

TEST_F(StmtCacheTest, FreeingTheCacheReleasesEveryEntry) {
    make_cache(4);
    // A stays in use and B is released, so the cache has to release both kinds when it is freed.
    add("A");
    release(add("B"));
    qshost::free_statement_cache(cache_);
    // Cleared so that TearDown does not free the same cache again.
    cache_ = nullptr;
    EXPECT_EQ(freed(), (std::vector<std::string>{"A", "B"}));
}

}  // namespace
