// The deliverable itself: the shared library loaded through the host's loader.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/commands.h"
#include "platform/host/host_control.h"

namespace {

// Compares the exports as an ordered list, so a reordered, renumbered, missing or additional entry
// fails just like a misspelt name. The expected ordinals jump from 6 to 9, and that gap is part of
// what callers by ordinal rely on.
TEST(OraModule, ExportTableHoldsTheNamesAndOrdinals) {
    qshost::Driver driver{};
    std::string error;
    ASSERT_TRUE(qshost::load_driver(ORA_MODULE_PATH, &driver, &error)) << error;

    std::vector<std::pair<std::string, int>> exports;
    // The table carries no count; an entry with a null name ends it.
    for (const win16::ExportEntry* e = driver.resources->exports; e->name; ++e) exports.emplace_back(e->name, e->ordinal);
    const std::vector<std::pair<std::string, int>> expected = {
        {"QS_ORACLE_ROUT", 1},     {"ORA_USERBOXPROC", 2}, {"ORA_USERSELECTBOXPROC", 3},
        {"OR7_SECURITYBOXPROC", 4}, {"ORA_LOGINPROC", 5},   {"OR7_USERSELECTPROC", 6},
        {"OR7_USERDEFPROC", 9},    {"WEP", 10},            {"PROFILECONTROLINFO", 11}};
    EXPECT_EQ(exports, expected);
#if ORA_CLIENT_VERSION == 71
    EXPECT_STREQ(driver.resources->module_name, "QSORA71");
#else
    EXPECT_STREQ(driver.resources->module_name, "QSORA7") << "the 7.2 build bears the 7.3 build's name";
#endif

    // Two failed lookups would also compare equal, so the next check rules out null.
    EXPECT_EQ(qshost::driver_export_by_ordinal(driver, 1), qshost::driver_export(driver, "QS_ORACLE_ROUT"));
    EXPECT_NE(qshost::driver_export(driver, "QS_ORACLE_ROUT"), nullptr);
    EXPECT_NE(qshost::driver_export(driver, "WEP"), nullptr);
    EXPECT_EQ(qshost::driver_export(driver, "ora_explain"), nullptr) << "internal routines are not exported";
    qshost::unload_driver(&driver);
}

TEST(OraModule, CommandsReachTheLoadedDriver) {
    qshost::Driver driver{};
    std::string error;
    ASSERT_TRUE(qshost::load_driver(ORA_MODULE_PATH, &driver, &error)) << error;
    // Built on the loaded module's entry point, so it is freed before the module is unloaded.
    DriverContext* ctx = qshost::new_context(driver.entry);

    ctx->command = CMD_MAX_NAME_LENGTH;
    EXPECT_EQ(driver.entry(ctx), 0);
    EXPECT_EQ(+ctx->result, 30u);

    // The string comes from the loaded module's own resources.
    ctx->command = CMD_EXPLAIN;
    driver.entry(ctx);
    EXPECT_EQ(+ctx->return_code, 999);
    // rfind from position 0 can match only at the start, which makes this a prefix test that
    // leaves the rest of the text open.
    EXPECT_EQ(std::string(ctx->message).rfind("Please refer to the Advanced Performance", 0), 0u) << ctx->message;

    qshost::free_context(ctx);
    qshost::unload_driver(&driver);
}

}  // namespace
