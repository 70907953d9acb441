// The driver's message registry: slots per connection and task, the
// handlers' routing and filter, and DB-Library started and ended per task.
#include <gtest/gtest.h>

#include "db/mssql/mss_registry.h"

TEST(MssRegistryTest, AClaimedSlotIsFreeAgainAfterItsRelease) {
    mss_slot_table_clear();
    const int16_t slot = mss_slot_claim();
    EXPECT_EQ(slot, 0);
    mss_slot_release(slot);
    EXPECT_EQ(mss_slot_claim(), 0);
    mss_slot_release(0);
}
