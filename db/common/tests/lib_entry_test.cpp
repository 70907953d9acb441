/*
 * Checks that start-up refuses a heap size of zero, that a successful one keeps the instance even
 * past the exit routine, and that clearing a return code leaves zero.
 */
#include <gtest/gtest.h>

#include "db/common/lib_entry.h"

namespace {

TEST(LibEntry, HeapSizeZeroFailsTheLoad) {
    // Removes any instance an earlier start-up has stored.
    drv_store_instance(0);
    EXPECT_EQ(drv_lib_main(42, 0, 0, nullptr), 0);
    EXPECT_EQ(drv_instance(), 0) << "a failed start-up keeps no instance";
}

TEST(LibEntry, StartUpKeepsTheInstanceAndInitialisesTheHeap) {
    EXPECT_EQ(drv_lib_main(42, 0, 1024, nullptr), 1);
    EXPECT_EQ(drv_instance(), 42);
    EXPECT_EQ(WEP(1), 1);
    EXPECT_EQ(drv_instance(), 42) << "the exit routine releases nothing";
}

TEST(LibEntry, ClearReturnCodeClearsAllBits) {
    DriverContext ctx{};
    ctx.return_code = -99999;
    drv_clear_return_code(&ctx);
    EXPECT_EQ(+ctx.return_code, 0);
}

}  // namespace
