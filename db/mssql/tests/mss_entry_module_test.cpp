// The deliverable itself: the shared library loaded through the host's loader.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/commands.h"
#include "db/common/drv_profile.h"
#include "platform/host/host_control.h"
#include "platform/win16/win16_control.h"

namespace {

TEST(MssModule, LoadsWithItsExportTableAndAnswersThroughItsEntry) {
    qshost::Driver driver{};
    std::string error;
    ASSERT_TRUE(qshost::load_driver(MSS_MODULE_PATH, &driver, &error)) << error;
    EXPECT_STREQ(driver.resources->module_name, "QSMSSQL");

    std::vector<std::pair<std::string, int>> exports;
    for (const win16::ExportEntry* e = driver.resources->exports; e->name; ++e) exports.emplace_back(e->name, e->ordinal);
    const std::vector<std::pair<std::string, int>> expected = {
        {"QS_MSS_ROUT", 1},          {"MSS_DATABASEPROC", 2},       {"MSS_LOGINPROC", 3},
        {"MSS_LOGINBOXPROC", 4},     {"MSS_NEWLOGINBOXPROC", 5},    {"MSS_GROUPBOXPROC", 6},
        {"MSS_NEWGROUPBOXPROC", 7},  {"MSS_USERBOXPROC", 8},        {"MSS_NEWUSERBOXPROC", 9},
        {"MSS_SECURITYBOXPROC", 10}, {"MSS_COLUMNBOXPROC", 11},     {"MSS_CHANGEPASSWORDBOXPROC", 12},
        {"MSS_CHANGEGROUPBOXPROC", 13}, {"MSS_COMMANDBOXPROC", 14}, {"_DBWINERRORHANDLER", 15},
        {"_DBWINMESSAGEHANDLER", 16}, {"MSS_FKLISTHASHSTRING", 17}, {"PROFILECONTROLINFO", 18},
        {"WEP", 19}};
    EXPECT_EQ(exports, expected);

    EXPECT_NE(driver.entry, nullptr);
    EXPECT_EQ(qshost::driver_export_by_ordinal(driver, 1), qshost::driver_export(driver, "QS_MSS_ROUT"));
    // What the host and DB-Library call is there: the entry, the two
    // handlers, the key function, the profile pages and the exit routine.
    for (UINT ordinal : {1u, 15u, 16u, 17u, 18u, 19u}) EXPECT_NE(qshost::driver_export_by_ordinal(driver, ordinal), nullptr) << ordinal;
    EXPECT_EQ(qshost::driver_export(driver, "mss_dispatch_more"), nullptr) << "internal routines are not exported";

    // The key function hands back the item itself.
    using KeyFunction = uint32_t (*)(void*);
    auto key = reinterpret_cast<KeyFunction>(qshost::driver_export_by_ordinal(driver, 17));
    ASSERT_NE(key, nullptr);
    char item[] = "orders";
    EXPECT_EQ(key(item), u32_from_ptr(item));

    // The profile editor's pages are templates of the loaded module.
    using ProfileEntry = int16_t (*)(int16_t, ProfileControlInfo*);
    auto profile = reinterpret_cast<ProfileEntry>(qshost::driver_export_by_ordinal(driver, 18));
    ASSERT_NE(profile, nullptr);
    ProfileControlInfo page{};
    page.index = 4;
    EXPECT_EQ(profile(PCI_GET_PAGE, &page), 4);
    EXPECT_NE(win16::find_dialog_template(driver.instance, page.id), nullptr);

    // The refusal text comes from the loaded module's own strings.
    DriverContext* ctx = qshost::new_context(driver.entry);
    ctx->command = CMD_MAX_STRING_LITERAL;
    EXPECT_EQ(driver.entry(ctx), 0);
    EXPECT_EQ(+ctx->result, 3999u);
    ctx->async_state = ASYNC_RESPONSE_PENDING;
    ctx->command = CMD_EXECUTE;
    driver.entry(ctx);
    EXPECT_EQ(+ctx->return_code, 999);
    EXPECT_STREQ(ctx->message, "Only cancel command is allowed when the response from the server is pending.");

    qshost::free_context(ctx);
    qshost::unload_driver(&driver);
}

}  // namespace
