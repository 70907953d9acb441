// The connection record without a database: its defaults at CMD_LOGIN, every
// DBParm keyword, the owners and formats it refuses, the options read again
// at CMD_APPLY_DBPARM, and the clone of CMD_SHARE_CONNECTION.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/host_services.h"
#include "db/ibmdb2/tests/ibm_test.h"

namespace {

using ibm_test::IbmTest;

using IbmDbParmTest = IbmTest;

std::string text_or_null(const char* text) { return text ? text : "(null)"; }

TEST_F(IbmDbParmTest, EveryKeywordAndItsDefault) {
    struct Case {
        std::string dbparm;
        std::string catalog_owner, system_owner, group_id, table_criteria, numeric_format;
        uint8_t flags;  // delimit, UPM, StaticBind
        uint8_t no_delimit, dba_state;
        int16_t login_attempts;
        uint8_t format_args_as_exp;
    };
    const uint8_t defaults = IBM_DELIMIT | IBM_UPM_LOGON;
    const std::vector<Case> cases = {
        {"", "QSCATOWN", "", "(null)", "(null)", "", defaults, 0, 0, 999, 1},
        {"qscatalogowner='PBOWN',systemowner='SYSIBM'", "PBOWN", "SYSIBM", "(null)", "(null)", "", defaults, 0, 0, 999, 1},
        {"MixedCase='FALSE'", "QSCATOWN", "", "(null)", "(null)", "", IBM_UPM_LOGON, 1, 0, 999, 1},
        {"MixedCase='yes'", "QSCATOWN", "", "(null)", "(null)", "", defaults, 0, 0, 999, 1},
        {"DelimitIdentifier='No'", "QSCATOWN", "", "(null)", "(null)", "", IBM_UPM_LOGON, 1, 0, 999, 1},
        {"UPMLogon='no'", "QSCATOWN", "", "(null)", "(null)", "", IBM_DELIMIT, 0, 0, 999, 1},
        {"GroupId='dept7',TableCriteria='CREATOR = USER'", "QSCATOWN", "", "dept7", "CREATOR = USER", "", defaults, 0, 0,
         999, 1},
        {"DBADM", "QSCATOWN", "", "(null)", "(null)", "", defaults, 0, 'D', 999, 1},
        {"LoginAttempts=2", "QSCATOWN", "", "(null)", "(null)", "", defaults, 0, 0, 2, 1},
        {"LoginAttempts=0", "QSCATOWN", "", "(null)", "(null)", "", defaults, 0, 0, 0, 1},
        {"StaticBind='Yes'", "QSCATOWN", "", "(null)", "(null)", "", defaults | IBM_STATIC_BIND, 0, 0, 999, 1},
        {"StaticBind='No'", "QSCATOWN", "", "(null)", "(null)", "", defaults, 0, 0, 999, 1},
        {"NumericFormat='%s,%s'", "QSCATOWN", "", "(null)", "(null)", "%s,%s", defaults, 0, 0, 999, 1},
        {"FormatArgsAsExp='NO'", "QSCATOWN", "", "(null)", "(null)", "", defaults, 0, 0, 999, 0},
        {"FormatArgsAsExp='yes'", "QSCATOWN", "", "(null)", "(null)", "", defaults, 0, 0, 999, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dbparm);
        ctx_->no_delimit = 0;
        login(c.dbparm.c_str());
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(+ctx_->result, 0u) << "the parsed list is given back, so it is no answer";
        EXPECT_EQ(text_or_null(conn().catalog_owner), c.catalog_owner);
        EXPECT_EQ(text_or_null(conn().system_owner), c.system_owner);
        EXPECT_EQ(text_or_null(conn().group_id), c.group_id);
        EXPECT_EQ(text_or_null(conn().table_criteria), c.table_criteria);
        EXPECT_STREQ(conn().numeric_format, c.numeric_format.c_str());
        EXPECT_EQ(conn().flags, c.flags);
        EXPECT_EQ(+ctx_->no_delimit, c.no_delimit);
        EXPECT_EQ(conn().dba_state, c.dba_state);
        EXPECT_EQ(conn().login_attempts, c.login_attempts);
        EXPECT_EQ(conn().format_args_as_exp, c.format_args_as_exp);
        EXPECT_EQ(conn().platform, 0);
        EXPECT_TRUE(calls().empty()) << "the record connects nothing";
        send(CMD_DISCONNECT);
        EXPECT_EQ(+ctx_->connection, nullptr);
    }
}

// A numeric format is a format of two "%s" and nothing else with a '%': any
// other text would have the formatting read arguments that are not there.
TEST_F(IbmDbParmTest, OnlyANumericFormatOfTwoTextsIsKept) {
    const std::string longest = "%s" + std::string(27, '.') + "%s";  // 31 characters
    const std::pair<std::string, bool> cases[] = {
        {"%s,%s", true},         {"%s.%s", true},          {"(%s) %s", true},     {longest, true},
        {longest + "x", false},  {"", false},              {"%s", false},         {"%s,%s,%s", false},
        {"%d,%s", false},        {"%s,%s%n", false},       {"%s%%%s", false},     {"%s,%s%", false},
        {"%.1000s%s", false},    {"no format", false},
    };
    for (const auto& [format, kept] : cases) {
        SCOPED_TRACE(format);
        EXPECT_EQ(ibm_numeric_format_acceptable(format.c_str()), kept);
        login(("NumericFormat='" + format + "'").c_str());
        EXPECT_EQ(+ctx_->return_code, 0) << "an unusable format is left out silently, as a long one";
        EXPECT_STREQ(conn().numeric_format, kept ? format.c_str() : "");
        send(CMD_DISCONNECT);
    }
    EXPECT_FALSE(ibm_numeric_format_acceptable(nullptr));
}

// The owners stand bare in every catalog and repository statement: a value
// that is no name of 8 characters at most is refused with a message, and the
// owner keeps what it had (a cut value would name another owner).
TEST_F(IbmDbParmTest, OwnersThatAreNoShortNamesAreRefused) {
    const std::string catalog_refused =
        "The catalog owner must be a name of at most 8 letters, digits, _, @, # or $: the DBParm value is not used.";
    const std::string system_refused =
        "The system owner must be a name of at most 8 letters, digits, _, @, # or $: the DBParm value is not used.";
    struct Case {
        std::string dbparm;
        std::string message, catalog_owner, system_owner;
    };
    const std::vector<Case> cases = {
        {"qscatalogowner='OWNER_8$'", "", "OWNER_8$", ""},
        {"qscatalogowner='NINECHARS'", catalog_refused, "QSCATOWN", ""},
        {"qscatalogowner='A; DROP'", catalog_refused, "QSCATOWN", ""},
        {"qscatalogowner='X\"Y'", catalog_refused, "QSCATOWN", ""},
        {"qscatalogowner='7UP'", catalog_refused, "QSCATOWN", ""},
        {"qscatalogowner=''", catalog_refused, "QSCATOWN", ""},
        {"systemowner='SYS.X'", system_refused, "QSCATOWN", ""},
        {"systemowner='SYSIBM12X'", system_refused, "QSCATOWN", ""},
        {"systemowner='#SYS@1'", "", "QSCATOWN", "#SYS@1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dbparm);
        login(c.dbparm.c_str());
        EXPECT_EQ(+ctx_->return_code, c.message.empty() ? 0 : 999);
        EXPECT_EQ(ctx_->message, c.message);
        EXPECT_STREQ(conn().catalog_owner, c.catalog_owner.c_str());
        EXPECT_STREQ(conn().system_owner, c.system_owner.c_str());
        send(CMD_DISCONNECT);
    }
}

// CMD_APPLY_DBPARM resets the login attempts and FormatArgsAsExp; the other
// fields keep what they hold unless their keyword is given.
TEST_F(IbmDbParmTest, ApplyDbParmResetsTheTwoDefaultsAndKeepsTheRest) {
    login("LoginAttempts=3,FormatArgsAsExp='no',qscatalogowner='OWN1',GroupId='g1',NumericFormat='%s,%s'");
    set(&ctx_->dbparm, "GroupId='g2'");
    host_dbparm_parse(ctx_);
    const uint32_t list = ctx_->result;
    ctx_->first_arg = list;
    send(CMD_APPLY_DBPARM);
    EXPECT_EQ(conn().login_attempts, 999);
    EXPECT_EQ(conn().format_args_as_exp, 1);
    EXPECT_STREQ(conn().catalog_owner, "OWN1");
    EXPECT_STREQ(conn().group_id, "g2");
    EXPECT_STREQ(conn().numeric_format, "%s,%s");
    ctx_->first_arg = list;
    host_dbparm_free(ctx_);

    conn().login_attempts = 5;
    ctx_->first_arg = 0;
    send(CMD_APPLY_DBPARM);
    EXPECT_EQ(conn().login_attempts, 999) << "a null list resets the defaults only";
    EXPECT_STREQ(conn().group_id, "g2");
}

// Out of memory at any of the record's allocations, CMD_LOGIN leaves no
// record and nothing allocated; the connect then finds no record.
TEST_F(IbmDbParmTest, EveryFailedAllocationOfTheRecordEndsCleanly) {
    set(&ctx_->dbparm, "qscatalogowner='OWN1',GroupId='g',TableCriteria='c'");
    AllocationFailureCase login_case;
    login_case.what = "CMD_LOGIN";
    login_case.send = [this] { send(CMD_LOGIN); };
    login_case.give_back = [this] { send(CMD_DISCONNECT); };
    login_case.outcome = {0, ""};
    login_case.ran_through = [](const DriverContext* ctx) {
        const IbmConnection* conn = ibm_connection(ctx);
        return conn && conn->group_id && conn->table_criteria;
    };
    run_until_memory_suffices(login_case);
}

// The clone takes the platform, the delimit and StaticBind bits and the
// numeric format; everything else stays empty, and it connects nothing.
TEST_F(IbmDbParmTest, AShareCloneTakesThePlatformTheTwoBitsAndTheNumericFormat) {
    login("qscatalogowner='OWN1',systemowner='SYS1',GroupId='g',TableCriteria='c',DBADM,StaticBind='yes',"
          "NumericFormat='%s,%s',LoginAttempts=2");
    conn().platform = IBM_PLATFORM_DB2_MVS;
    DriverContext* other = qshost::new_context(QS_IBM_ROUT);
    other->first_arg = u32_from_ptr(ctx_);
    send_to(other, CMD_SHARE_CONNECTION);
    ASSERT_NE(+other->connection, nullptr);
    const IbmConnection& clone = conn(other);
    EXPECT_EQ(clone.flags, IBM_SHARED | IBM_DELIMIT | IBM_STATIC_BIND);
    EXPECT_EQ(clone.platform, IBM_PLATFORM_DB2_MVS);
    EXPECT_STREQ(clone.numeric_format, "%s,%s");
    EXPECT_EQ(clone.catalog_owner, nullptr);
    EXPECT_EQ(clone.system_owner, nullptr);
    EXPECT_EQ(clone.group_id, nullptr);
    EXPECT_EQ(clone.table_criteria, nullptr);
    EXPECT_EQ(clone.dba_state, 0);
    EXPECT_EQ(clone.login_attempts, 0);
    EXPECT_EQ(clone.format_args_as_exp, 0);
    EXPECT_TRUE(calls().empty());
    send_to(other, CMD_DISCONNECT);
    qshost::free_context(other);
}

// The host may name the context itself as the one to share: the clone still
// takes what that context's record held.
TEST_F(IbmDbParmTest, AContextSharingItsOwnRecordKeepsItsPlatformAndFormat) {
    login("StaticBind='yes',NumericFormat='%s,%s'");
    conn().platform = IBM_PLATFORM_DB2_MVS;
    ctx_->first_arg = u32_from_ptr(ctx_);
    send(CMD_SHARE_CONNECTION);
    ASSERT_NE(+ctx_->connection, nullptr);
    EXPECT_EQ(conn().flags, IBM_SHARED | IBM_DELIMIT | IBM_STATIC_BIND);
    EXPECT_EQ(conn().platform, IBM_PLATFORM_DB2_MVS);
    EXPECT_STREQ(conn().numeric_format, "%s,%s");
    send(CMD_DISCONNECT);
}

}  // namespace
