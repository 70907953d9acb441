// The local and global heaps, and the current task.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win16/win16_control.h"

namespace {

// Checks the simulated local and global heaps, their counting of live blocks and of misuse, and
// the current task. Local blocks are used by pointer. Global blocks go by handle and have to be
// locked to reach their bytes and fully unlocked before they can be freed. SetUp resets the
// simulation and then notes the counters, and the helpers report only the change since that
// moment.
class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        win16::reset();
        before = win16::stats();
    }
    win16::Stats before{};
    int misuse() const { return win16::stats().misuse - before.misuse; }
    int global_live() const { return win16::stats().global_blocks - before.global_blocks; }
    int local_live() const { return win16::stats().local_blocks - before.local_blocks; }
};

// The block must have at least size readable bytes. A size of 0 answers true.
bool all_bytes(const void* block, size_t size, unsigned char value) {
    const auto* p = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        if (p[i] != value) return false;
    return true;
}

TEST_F(MemoryTest, LocalInitRecordsItsArguments) {
    // The call count is compared with its value just before, so earlier calls of LocalInit do not
    // matter.
    int calls = win16::local_heap_init().calls;
    EXPECT_EQ(LocalInit(0x1234, 0, 8192), TRUE);
    win16::LocalHeapInit init = win16::local_heap_init();
    EXPECT_EQ(init.calls, calls + 1);
    EXPECT_EQ(init.segment, 0x1234);
    EXPECT_EQ(init.end, 8192);
}

TEST_F(MemoryTest, LocalBlocksAreTrackedAndZeroedOnRequest) {
    void* zeroed = LocalAlloc(LPTR, 200);
    void* plain = LocalAlloc(LMEM_FIXED, 200);
    ASSERT_NE(zeroed, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(all_bytes(zeroed, 200, 0));
    EXPECT_FALSE(all_bytes(plain, 200, 0)) << "zeroes that were not asked for hide faults";
    EXPECT_EQ(local_live(), 2);
    EXPECT_EQ(LocalFree(zeroed), nullptr);
    EXPECT_EQ(LocalFree(plain), nullptr);
    EXPECT_EQ(local_live(), 0);
    EXPECT_EQ(misuse(), 0);
}

TEST_F(MemoryTest, LocalFreeRefusesDoubleFreeAndForeignPointers) {
    void* block = LocalAlloc(LPTR, 16);
    ASSERT_EQ(LocalFree(block), nullptr);
    // LocalFree answers null when it frees and hands the pointer back when it refuses, so getting
    // the argument back is the sign of failure. The stale pointer is only compared, never read.
    EXPECT_EQ(LocalFree(block), block);
    int stack_value = 0;
    EXPECT_EQ(LocalFree(&stack_value), &stack_value);
    EXPECT_EQ(misuse(), 2);
    // Freeing null succeeds and leaves the misuse count at 2.
    EXPECT_EQ(LocalFree(nullptr), nullptr);
    EXPECT_EQ(misuse(), 2);
}

TEST_F(MemoryTest, GlobalBlockLifeCycle) {
    HGLOBAL handle = GlobalAlloc(GHND, 320);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(global_live(), 1);
    auto* data = static_cast<char*>(GlobalLock(handle));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(all_bytes(data, 320, 0));
    std::strcpy(data, "logon");
    // A second lock gives the same, unmoved block.
    EXPECT_EQ(GlobalLock(handle), data);
    EXPECT_TRUE(GlobalUnlock(handle)) << "still locked once";
    EXPECT_FALSE(GlobalUnlock(handle)) << "lock count back to 0";
    // The text is still there after the lock count fell to 0: unlocking does not discard the
    // contents.
    EXPECT_STREQ(static_cast<char*>(GlobalLock(handle)), "logon");
    GlobalUnlock(handle);
    EXPECT_EQ(GlobalFree(handle), 0);
    EXPECT_EQ(global_live(), 0);
    EXPECT_EQ(misuse(), 0);
}

TEST_F(MemoryTest, GlobalBlockWithoutZeroInitIsNotZeroed) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, 64);
    ASSERT_NE(handle, 0);
    EXPECT_FALSE(all_bytes(GlobalLock(handle), 64, 0));
    GlobalUnlock(handle);
    GlobalFree(handle);
}

TEST_F(MemoryTest, GlobalMisuseIsRefusedAndCounted) {
    HGLOBAL handle = GlobalAlloc(GHND, 8);
    ASSERT_NE(handle, 0);
    EXPECT_FALSE(GlobalUnlock(handle));  // not locked
    EXPECT_EQ(misuse(), 1);
    GlobalLock(handle);
    EXPECT_EQ(GlobalFree(handle), handle);  // locked blocks are not freed
    EXPECT_EQ(misuse(), 2);
    // The refused free left the block live, so it still has to be unlocked and freed below.
    EXPECT_EQ(global_live(), 1);
    GlobalUnlock(handle);
    ASSERT_EQ(GlobalFree(handle), 0);
    EXPECT_EQ(GlobalFree(handle), handle);  // twice
    EXPECT_EQ(GlobalLock(handle), nullptr);  // stale
    EXPECT_FALSE(GlobalUnlock(handle));
    // Free, lock and unlock on the stale handle are counted one by one, which takes the total from
    // 2 to 5.
    EXPECT_EQ(misuse(), 5);
    EXPECT_EQ(global_live(), 0);
}

// A dialog's messages before WM_INITDIALOG lock the handle of a property not
// yet set: handle 0 must be harmless and is not misuse.
TEST_F(MemoryTest, HandleZeroIsHarmless) {
    EXPECT_EQ(GlobalLock(0), nullptr);
    EXPECT_FALSE(GlobalUnlock(0));
    EXPECT_EQ(GlobalFree(0), 0);
    EXPECT_EQ(misuse(), 0);
}

TEST_F(MemoryTest, FailureInjectionFailsTheNthAllocationOnce) {
    // The number counts allocations from this call on: the first succeeds, the second answers 0,
    // and then the injection is spent. The failed one adds no live block, so two remain.
    win16::fail_global_alloc(2);
    HGLOBAL first = GlobalAlloc(GHND, 16);
    HGLOBAL second = GlobalAlloc(GHND, 16);
    HGLOBAL third = GlobalAlloc(GHND, 16);
    EXPECT_NE(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_NE(third, 0);
    EXPECT_EQ(global_live(), 2);
    GlobalFree(first);
    GlobalFree(third);
    win16::fail_global_alloc(1);
    win16::reset();  // reset cancels a pending failure
    HGLOBAL after_reset = GlobalAlloc(GHND, 16);
    EXPECT_NE(after_reset, 0);
    GlobalFree(after_reset);
}

TEST_F(MemoryTest, HandleFoundFromAnyAddressInsideALiveBlock) {
    HGLOBAL a = GlobalAlloc(GHND, 100);
    HGLOBAL b = GlobalAlloc(GHND, 100);
    auto* pa = static_cast<char*>(GlobalLock(a));
    auto* pb = static_cast<char*>(GlobalLock(b));
    // The handle is in the low word of the answer, hence LOWORD. Offset 99 is the last byte of a
    // 100-byte block and must still be found.
    EXPECT_EQ(LOWORD(GlobalHandleFromPointer(pa)), a);
    EXPECT_EQ(LOWORD(GlobalHandleFromPointer(pa + 99)), a);
    EXPECT_EQ(LOWORD(GlobalHandleFromPointer(pb + 50)), b);
    int elsewhere = 0;
    // An address outside the live blocks, null and an unknown selector answer 0 without counting
    // as misuse, as the last check of this test shows.
    EXPECT_EQ(GlobalHandleFromPointer(&elsewhere), 0u);
    EXPECT_EQ(GlobalHandleFromPointer(nullptr), 0u);
    EXPECT_EQ(GlobalHandle(0x1234), 0u);
    // The way a client buffer is released: handle from address, unlock, free.
    HGLOBAL found = LOWORD(GlobalHandleFromPointer(pb));
    GlobalUnlock(found);
    EXPECT_EQ(GlobalFree(found), 0);
    // Once its block is freed, the same address no longer leads to a handle.
    EXPECT_EQ(GlobalHandleFromPointer(pb), 0u);
    GlobalUnlock(a);
    GlobalFree(a);
    EXPECT_EQ(misuse(), 0);
}

TEST_F(MemoryTest, CurrentTaskIsSwitchableAndNeverZero) {
    EXPECT_EQ(GetCurrentTask(), 1);
    win16::set_current_task(7);
    EXPECT_EQ(GetCurrentTask(), 7);
    // Task 0 is ignored and the 7 set before stays current.
    win16::set_current_task(0);
    EXPECT_EQ(GetCurrentTask(), 7);
    win16::reset();
    EXPECT_EQ(GetCurrentTask(), 1);
}

}  // namespace
