// The deliverable itself: the shared library loaded through the host's loader.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/commands.h"
#include "platform/host/host_control.h"

namespace {

TEST(IbmModule, LoadsWithItsExportTableAndAnswersThroughItsEntry) {
    qshost::Driver driver{};
    std::string error;
    ASSERT_TRUE(qshost::load_driver(IBM_MODULE_PATH, &driver, &error)) << error;
    EXPECT_STREQ(driver.resources->module_name, "QSIBMDB2");

    std::vector<std::pair<std::string, int>> exports;
    // A null name ends the export table. The pairs keep the table's order, so the comparison fixes
    // order and ordinals alike, with the gaps at 2 and 6.
    for (const win16::ExportEntry* e = driver.resources->exports; e->name; ++e) exports.emplace_back(e->name, e->ordinal);
    const std::vector<std::pair<std::string, int>> expected = {
        {"QS_IBM_ROUT", 1}, {"IBM5_CATDBPROC", 3}, {"IBM7_LOGINPROC", 4}, {"PROFILECONTROLINFO", 5}, {"WEP", 7}};
    EXPECT_EQ(exports, expected);
    // Binding by number and binding by name must reach the same routine.
    EXPECT_EQ(qshost::driver_export_by_ordinal(driver, 1), qshost::driver_export(driver, "QS_IBM_ROUT"));
    EXPECT_NE(qshost::driver_export(driver, "WEP"), nullptr);
    EXPECT_EQ(qshost::driver_export(driver, "ibm_ddl_dispatch"), nullptr) << "internal routines are not exported";

    // A driver message comes from the loaded module's own strings.
    DriverContext* ctx = qshost::new_context(driver.entry);
    // No login came first, so the open fails: the entry itself still returns 0, and the failure
    // shows in return_code and message.
    ctx->command = CMD_OPEN_DATABASE;
    EXPECT_EQ(driver.entry(ctx), 0);
    EXPECT_EQ(+ctx->return_code, 999);
    EXPECT_STREQ(ctx->message, "Not logged in: there is no connection record to connect.");
    // The context was made with the module's entry, so it is freed while the module is still
    // loaded.
    qshost::free_context(ctx);
    qshost::unload_driver(&driver);
}

}  // namespace
