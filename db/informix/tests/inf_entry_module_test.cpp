// The deliverable itself: the shared library loaded through the host's loader.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/commands.h"
#include "platform/host/host_control.h"

namespace {

// Checks the built library from outside: its name, its export table, then one command sent through
// the loaded entry point. The steps share one driver handle, so a failed load ends the test at
// once.
TEST(InfModule, LoadsWithItsExportTableAndAnswersThroughItsEntry) {
    qshost::Driver driver{};
    std::string error;
    ASSERT_TRUE(qshost::load_driver(INF_MODULE_PATH, &driver, &error)) << error;
    EXPECT_STREQ(driver.resources->module_name, "QSIFX5");

    std::vector<std::pair<std::string, int>> exports;
    // The table ends at an entry without a name. Order counts in the comparison below, as well as
    // names and ordinals.
    for (const win16::ExportEntry* e = driver.resources->exports; e->name; ++e) exports.emplace_back(e->name, e->ordinal);
    const std::vector<std::pair<std::string, int>> expected = {
        {"QS_INF_ROUT", 1},           {"INF_DATABASEPROC", 2},    {"INF_USERBOXPROC", 3}, {"INF_USERSELECTBOXPROC", 4},
        {"INF_SECURITYBOXPROC", 5},   {"PROFILECONTROLINFO", 6}, {"WEP", 7}};
    EXPECT_EQ(exports, expected);
    EXPECT_EQ(qshost::driver_export_by_ordinal(driver, 1), qshost::driver_export(driver, "QS_INF_ROUT"));
    EXPECT_NE(qshost::driver_export(driver, "WEP"), nullptr);
    EXPECT_EQ(qshost::driver_export(driver, "inf_dispatch_more"), nullptr) << "internal routines are not exported";

    // A driver message comes from the loaded module's own strings.
    DriverContext* ctx = qshost::new_context(driver.entry);
    ctx->command = CMD_OPEN_DATABASE;
    // The context has never connected, so the command must fail. The entry still returns 0; the
    // failure shows only in return_code and message.
    EXPECT_EQ(driver.entry(ctx), 0);
    EXPECT_EQ(+ctx->return_code, 999);
    EXPECT_STREQ(ctx->message, "Not logged in: there is no connection to open the database on.");
    qshost::free_context(ctx);
    qshost::unload_driver(&driver);
}

}  // namespace
