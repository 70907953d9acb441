// Pools: blocks are tracked, misuse is refused and counted, faults can be
// planned.
#include <vector>

#include "platform/host/tests/host_test_support.h"

namespace {

using PoolTest = HostTest;

TEST_F(PoolTest, BlocksAreTrackedAndNotZeroed) {
    auto* a = static_cast<unsigned char*>(host_mem_alloc(pool_, 10, 0));
    void* b = host_mem_alloc(pool_, 70000, ctx_->alloc_owner);  // beyond 64 KB
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // New memory holds a fixed filling instead of zeros, so code that relies on zeroed blocks
    // shows itself in tests.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a[i], 0xCD) << "byte " << i;
    // The statistics are a copy of the moment and are fetched again after the frees. Bytes count
    // the sizes asked for, 10 + 70000, without any overhead.
    qshost::PoolStats s = qshost::pool_stats(pool_);
    EXPECT_EQ(s.live_blocks, 2);
    EXPECT_EQ(s.live_bytes, 70010u);
    EXPECT_EQ(s.allocations, 2);

    host_mem_free(pool_, a);
    host_mem_free(pool_, b);
    host_mem_free(pool_, nullptr);  // no-op
    s = qshost::pool_stats(pool_);
    EXPECT_EQ(s.live_blocks, 0);
    EXPECT_EQ(s.live_bytes, 0u);
    // allocations is a running total that frees do not lower, unlike the two live figures.
    EXPECT_EQ(s.allocations, 2);
    EXPECT_EQ(s.misuse, 0);
}

TEST_F(PoolTest, MisuseIsRefusedAndCounted) {
    HostPool* other = host_pool_create(28652);
    void* mine = host_mem_alloc(pool_, 8, 0);
    void* theirs = host_mem_alloc(other, 8, 0);
    int local = 0;

    host_mem_free(pool_, theirs);  // not this pool's
    EXPECT_EQ(qshost::pool_stats(other).live_blocks, 1) << "the other pool's block must stay";
    host_mem_free(pool_, &local);  // not a pool block at all
    host_mem_free(pool_, mine);
    host_mem_free(pool_, mine);  // twice
    EXPECT_EQ(host_mem_alloc(nullptr, 8, 0), nullptr);
    host_mem_free(nullptr, theirs);
    EXPECT_EQ(qshost::pool_stats(other).live_blocks, 1);

    // The pool is charged with the foreign block, the local variable and the second free. The two
    // calls with a null pool have no pool to be charged to and appear only in the overall count, 3
    // + 2 = 5.
    EXPECT_EQ(qshost::pool_stats(pool_).misuse, 3);
    EXPECT_EQ(qshost::misuse_count(), 5);
    expected_misuse_ = 5;

    // The refused frees left this block alive, so its own pool can still release it and no further
    // misuse is counted.
    host_mem_free(other, theirs);
    EXPECT_EQ(qshost::pool_stats(other).live_blocks, 0);
    host_pool_destroy(other);
}

TEST_F(PoolTest, DoubleFreeIsSeenEvenWhenTheAddressIsWanted) {
    void* first = host_mem_alloc(pool_, 32, 0);
    host_mem_free(pool_, first);
    std::vector<void*> later;
    // Many requests of the same size invite the allocator to hand out the freed address again. If
    // it did, the stale pointer would name a newer block, the second free would release it, and
    // live() would be 49.
    for (int i = 0; i < 50; ++i) later.push_back(host_mem_alloc(pool_, 32, 0));
    host_mem_free(pool_, first);
    expected_misuse_ = 1;
    EXPECT_EQ(live(), 50) << "the second free must not release a newer block";
    for (void* p : later) host_mem_free(pool_, p);
}

TEST_F(PoolTest, ReallocKeepsContentsAndMoves) {
    char* block = static_cast<char*>(host_mem_alloc(pool_, 4, 0));
    std::memcpy(block, "abc", 4);
    char* grown = static_cast<char*>(host_mem_realloc(pool_, block, 300, 0));
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(grown, "abc");
    EXPECT_EQ(static_cast<unsigned char>(grown[299]), 0xCD);
    EXPECT_EQ(live(), 1);
    EXPECT_EQ(qshost::pool_stats(pool_).live_bytes, 300u);
    // Only a moved block leaves a stale address behind. If the block grew in place, both pointers
    // are equal and freeing the old one would release the live block.
    if (grown != block) {
        host_mem_free(pool_, block);  // the old address is gone
        expected_misuse_ = 1;
    }
    char* shrunk = static_cast<char*>(host_mem_realloc(pool_, grown, 2, 0));
    // Two bytes remain and the terminator is cut off, so this compares bytes and not strings.
    EXPECT_EQ(std::memcmp(shrunk, "ab", 2), 0);
    host_mem_free(pool_, shrunk);
    EXPECT_EQ(live(), 0);
}

TEST_F(PoolTest, ReallocOfLargeBlocksKeepsContentsAndCounts) {
    // 3 MiB, so that the growing and shrinking below works on blocks of several megabytes.
    const uint32_t big = 3u << 20;
    char* block = static_cast<char*>(host_mem_alloc(pool_, big, 0));
    std::memset(block, 'x', big);
    char* grown = static_cast<char*>(host_mem_realloc(pool_, block, 2 * big, 0));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[big - 1], 'x');
    EXPECT_EQ(static_cast<unsigned char>(grown[big]), 0xCD) << "the new part is filled as a new block is";
    EXPECT_EQ(qshost::pool_stats(pool_).live_bytes, 2 * big);
    // The next allocation fails, and a realloc counts as one. The failed call has to leave grown
    // valid, since the shrink below starts from it.
    qshost::fail_allocation(1);
    EXPECT_EQ(host_mem_realloc(pool_, grown, 4 * big, 0), nullptr) << "failure injection reaches it too";
    char* shrunk = static_cast<char*>(host_mem_realloc(pool_, grown, big + 1, 0));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(shrunk[big - 1], 'x');
    EXPECT_EQ(live(), 1);
    EXPECT_EQ(qshost::pool_stats(pool_).live_bytes, big + 1);
    host_mem_free(pool_, shrunk);
    EXPECT_EQ(live(), 0);
}

TEST_F(PoolTest, PlannedFailureHitsTheNthAllocationOnce) {
    char* kept = static_cast<char*>(host_mem_alloc(pool_, 4, 0));
    std::memcpy(kept, "xyz", 4);

    // The count runs over all allocating calls: a is the first, the strdup the second, the realloc
    // the third. The plan is then used up, so d succeeds.
    qshost::fail_allocation(3);
    void* a = host_mem_alloc(pool_, 4, 0);
    char* b = host_mem_strdup(pool_, "text", 0);
    void* c = host_mem_realloc(pool_, kept, 100, 0);  // the third: fails, keeps the block
    void* d = host_mem_alloc(pool_, 4, 0);
    EXPECT_NE(a, nullptr);
    EXPECT_STREQ(b, "text");
    EXPECT_EQ(c, nullptr);
    EXPECT_STREQ(kept, "xyz");
    EXPECT_NE(d, nullptr);

    qshost::fail_allocation(1);
    EXPECT_EQ(host_mem_strdup(pool_, "x", 0), nullptr);
    // a, b, kept and d. The two failed calls added nothing and released nothing.
    EXPECT_EQ(live(), 4);
    for (void* p : {a, static_cast<void*>(b), static_cast<void*>(kept), d}) host_mem_free(pool_, p);
    EXPECT_EQ(qshost::misuse_count(), 0);
}

TEST_F(PoolTest, CopyHugeMovesOverlappingRanges) {
    const uint32_t size = 70000;
    auto* block = static_cast<unsigned char*>(host_mem_alloc(pool_, size + 10, 0));
    // The pattern repeats every 251 bytes, which does not divide 65536. An offset that wrapped at
    // 16 bits would therefore fetch a wrong byte: position 65536 holds 25, position 0 holds 0.
    for (uint32_t i = 0; i < size; ++i) block[i] = static_cast<unsigned char>(i % 251);
    // The target starts 10 bytes into the source. Copying upwards byte by byte would overwrite
    // bytes before they are read and repeat the first 10 throughout.
    host_mem_copy_huge(block + 10, block, size);
    EXPECT_EQ(block[10], 0);
    EXPECT_EQ(block[10 + 65536], static_cast<unsigned char>(65536 % 251));
    EXPECT_EQ(block[size + 9], static_cast<unsigned char>((size - 1) % 251));
    host_mem_free(pool_, block);
}

TEST_F(PoolTest, DestroyedPoolIsRefused) {
    HostPool* pool = host_pool_create(28652);
    // The block and the list are left unfreed on purpose, so that the destroy has something to
    // release.
    host_mem_alloc(pool, 16, 0);
    host_list_create(pool, 0);
    host_pool_destroy(pool);  // releases what is left
    // The old handle is recognized as destroyed: the call answers nullptr and counts as one
    // misuse.
    EXPECT_EQ(host_mem_alloc(pool, 8, 0), nullptr);
    expected_misuse_ = 1;
}

}  // namespace
