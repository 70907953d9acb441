// The database services (manager, sign-on, restart, stop, UPM), the
// platform answers, the directory services and the message service.
#include "platform/cae/tests/cae_test_support.h"

namespace cae_test {
namespace {

using ServicesTest = CaeTest;

// Follows the states in order: no manager, manager started, database in use, stopped. Each call
// made in the wrong state has its own code, so the steps can't be reordered.
TEST_F(ServicesTest, ManagerStartsOnceAndSignOnNeedsIt) {
    EXPECT_EQ(cae_start_using_database("SAMPLE", CAE_USE_SHARED, &sqlca_), CAE_ERR_MANAGER_NOT_STARTED);
    EXPECT_EQ(cae_start_database_manager(&sqlca_), 0);
    // The SQLCA is a caller's structure that the service fills in completely, including its
    // eye-catcher and its length of 136 bytes.
    EXPECT_EQ(std::string(sqlca_.sqlcaid, 8), "SQLCA   ");
    EXPECT_EQ(sqlca_.sqlcabc, 136);
    EXPECT_EQ(cae_start_database_manager(&sqlca_), CAE_MANAGER_ACTIVE);
    EXPECT_EQ(cae_start_using_database("sample", CAE_USE_SHARED, &sqlca_), 0) << "aliases ignore case";
    EXPECT_TRUE(cae::inventory().database_in_use);
    EXPECT_EQ(cae_start_using_database("SAMPLE", CAE_USE_SHARED, &sqlca_), CAE_ERR_IN_USE);
    EXPECT_EQ(cae_stop_using_database(&sqlca_), 0);
    EXPECT_EQ(cae_stop_using_database(&sqlca_), CAE_ERR_NO_DATABASE);
    EXPECT_EQ(calls("23 start_using_database").front(), "\"SAMPLE\", use S");
}

// Here even the first start answers CAE_MANAGER_ACTIVE, where a manager that isn't running answers
// 0.
TEST_F(ServicesTest, ManagerScriptedAsStartedAnswersActive) {
    server_.set_manager_started(true);
    cae::reset();
    EXPECT_EQ(cae_start_database_manager(&sqlca_), CAE_MANAGER_ACTIVE);
}

// A successful sign-on uses the SQLCA for information: SQLERRP names the product, and SQLERRMC
// holds tokens about the database and the user. Both follow from the scripted platform.
TEST_F(ServicesTest, SignOnReportsProductAndTokensOfThePlatform) {
    struct Case {
        const char* platform;
        const char* product;  // SQLERRP, NUL-padded to 8
        const char* fifth;    // NULL: four tokens
    };
    const Case cases[] = {
        {"os2_dbm", "SQL0100", nullptr}, {"db2_2", "SQL01010", "QDB2/2"}, {"db2_6000", "SQL01010", "QDB2/6000"},
        {"db2_400", "QSQ03010", "QAS"},  {"db2_mvs", "DSN03010", "QDB2"}, {"sqlds", "ARI03020", "QSQLDS"},
    };
    rule("COMMENT ON TABLE QSCATTBL IS 'Test'", {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        sim::ClientDatabase database;
        database.name = "SAMPLEDB";
        database.platform = c.platform;
        database.authorization_id = "OWNER1";
        server_.add_client_database(database);
        cae::reset();
        ASSERT_EQ(sign_on(), 0);
        std::string product(c.product);
        // Only "SQL0100" has seven characters and gets a NUL as its eighth. The other names
        // already fill the field, so resize leaves them alone.
        product.resize(8, product.size() == 7 ? '\0' : ' ');
        EXPECT_EQ(std::string(sqlca_.sqlerrp, 8), product);
        // The second and fourth tokens are empty. For os2_dbm that is all, ending in the third
        // separator; for db2_2 a further 0xFF and "QDB2/2" follow.
        std::string tokens = std::string("SAMPLEDB\xFF\xFFOWNER1\xFF");
        if (c.fifth) tokens += std::string("\xFF") + c.fifth;
        EXPECT_EQ(sqlerrmc(sqlca_), tokens);
        // Reading one byte past the tokens stays inside the field because they are short: the
        // longest, for db2_6000, take 27 bytes.
        EXPECT_EQ(sqlca_.sqlerrmc[sqlca_.sqlerrml], '\0') << "NUL-padded after the tokens";
        // Later calls keep reporting the product.
        EXPECT_EQ(prepare(1, 1, "COMMENT ON TABLE QSCATTBL IS 'Test'"), 0);
        EXPECT_EQ(std::string(sqlca_.sqlerrp, 8), product);
        EXPECT_EQ(cae_stop_using_database(&sqlca_), 0);
    }
}

// Scripted tokens are passed on as they are: neither the usual number of them nor a length of
// eight is enforced, so six tokens come back and the third keeps its 15 characters.
TEST_F(ServicesTest, ScriptedTokensAndProductWinOverThePlatform) {
    sim::ClientDatabase database;
    database.name = "SAMPLEDB";
    database.platform = "db2_mvs";
    database.product = "DSN04010";
    database.tokens = std::vector<std::string>{"a", "b", "LONGERTHANEIGHT", "d", "e", "f"};
    server_.add_client_database(database);
    cae::reset();
    ASSERT_EQ(sign_on(), 0);
    EXPECT_EQ(std::string(sqlca_.sqlerrp, 8), "DSN04010");
    // The literal is split because b, d, e and f are hex digits and would be read as part of the
    // escape before them.
    EXPECT_EQ(sqlerrmc(sqlca_), "a\xFF" "b\xFF" "LONGERTHANEIGHT\xFF" "d\xFF" "e\xFF" "f");
}

// Every sign-on uses up the next scripted outcome, and once the list is empty it is accepted. Two
// refusals therefore give -30080, -1204 and then 0.
TEST_F(ServicesTest, SignOnOutcomesInTurn) {
    struct Case {
        const char* what;
        std::vector<sim::Error> sign_ons;
        std::vector<int32_t> answers;  // of start-using, restarting after each -1015
        std::vector<std::string> restarts;
    };
    const Case cases[] = {
        {"accepted", {}, {0}, {}},
        {"needs restart once", {error(CAE_ERR_NEEDS_RESTART)}, {CAE_ERR_NEEDS_RESTART, 0}, {"\"SAMPLE\""}},
        {"fatal then accepted", {error(-1032), error(0)}, {-1032, 0}, {}},
        {"two refusals", {error(-30080), error(-1204)}, {-30080, -1204, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::ClientDatabase database;
        database.name = "SAMPLEDB";
        database.sign_ons = c.sign_ons;
        server_.add_client_database(database);
        cae::reset();
        // The restarts are compared case by case, so the calls of the case before must not be left
        // in the journal.
        server_.clear_journal();
        cae_start_database_manager(&sqlca_);
        for (int32_t expected : c.answers) {
            EXPECT_EQ(cae_start_using_database("SAMPLE", CAE_USE_SHARED, &sqlca_), expected);
            if (expected == CAE_ERR_NEEDS_RESTART) {
                // This outcome isn't used up by trying again: the database goes on asking until a
                // restart succeeds. Only then does the next sign-on move on.
                EXPECT_EQ(cae_start_using_database("SAMPLE", CAE_USE_SHARED, &sqlca_), CAE_ERR_NEEDS_RESTART)
                    << "until restarted";
                EXPECT_EQ(cae_restart_database("SAMPLE", &sqlca_), 0);
            }
        }
        EXPECT_EQ(calls("29 restart_database"), c.restarts);
        // Holds for every case because each list of answers ends in 0.
        EXPECT_TRUE(cae::inventory().database_in_use);
        cae_stop_using_database(&sqlca_);
    }
}

// Both services look the alias up in the directory first. For a known alias, a restart that fails
// must leave the database in need of one, which the last sign-on confirms.
TEST_F(ServicesTest, UnknownAliasAndRestartFailure) {
    ASSERT_EQ(cae_start_database_manager(&sqlca_), 0);
    EXPECT_EQ(cae_start_using_database("NOWHERE", CAE_USE_SHARED, &sqlca_), CAE_ERR_NOT_CATALOGED);
    EXPECT_EQ(sqlerrmc(sqlca_), "NOWHERE");
    EXPECT_EQ(cae_restart_database("NOWHERE", &sqlca_), CAE_ERR_NOT_CATALOGED);
    sim::ClientDatabase database;
    database.name = "SAMPLEDB";
    database.sign_ons = {error(CAE_ERR_NEEDS_RESTART)};
    database.restart_error = error(-1035, "57019");
    server_.add_client_database(database);
    EXPECT_EQ(cae_start_using_database("SAMPLE", CAE_USE_SHARED, &sqlca_), CAE_ERR_NEEDS_RESTART);
    EXPECT_EQ(cae_restart_database("SAMPLE", &sqlca_), -1035);
    EXPECT_EQ(sqlstate(sqlca_), "57019");
    EXPECT_EQ(cae_start_using_database("SAMPLE", CAE_USE_SHARED, &sqlca_), CAE_ERR_NEEDS_RESTART);
}

// The logon only records the user and the password. They are compared when the database is signed
// on to, so a wrong password shows up there and not in the logon.
TEST_F(ServicesTest, CredentialsAreThoseOfTheLastUpmLogon) {
    sim::ClientDatabase database;
    database.name = "SAMPLEDB";
    database.user = "alice";
    database.password = "s3cret";
    database.login_refusal = error(-30082, "08001", {"24"});
    server_.add_client_database(database);
    cae_start_database_manager(&sqlca_);
    struct Attempt {
        const char* user;
        const char* password;
        int32_t answer;
    };
    // The first attempt has the wrong password and the second the wrong user. The third is
    // accepted although "ALICE" is scripted as "alice": the case of the user name doesn't count.
    const Attempt attempts[] = {{"alice", "wrong", -30082}, {"bob", "s3cret", -30082}, {"ALICE", "s3cret", 0}};
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.user);
        // Answers 0 for the wrong credentials as well, and each new logon replaces the one before.
        EXPECT_EQ(cae_upm_logon(a.user, a.password, nullptr, 1, 3), 0);
        EXPECT_EQ(cae_start_using_database("SAMPLE", CAE_USE_SHARED, &sqlca_), a.answer);
        if (a.answer) {
            EXPECT_EQ(sqlstate(sqlca_), "08001");
            EXPECT_EQ(sqlerrmc(sqlca_), "24");
        }
    }
    EXPECT_EQ(cae_stop_using_database(&sqlca_), 0);
    EXPECT_EQ(cae_upm_logoff("ALICE", nullptr, 1), 0);
    // Refused attempts are kept too, so the accepted logon is at index 2. Its flags 1 and 3 arrive
    // in the order in which they were passed.
    ASSERT_EQ(cae::logons_seen().size(), 3u);
    EXPECT_EQ(cae::logons_seen()[2].first_flag, 1);
    EXPECT_EQ(cae::logons_seen()[2].second_flag, 3);
    EXPECT_EQ(calls("47 upm_logon").front(), "\"alice\", password given, 1, 3");
    EXPECT_EQ(calls("48 upm_logoff").front(), "\"ALICE\", 1");
    // The journal says only that a password was given. Neither the right one nor the wrong one may
    // appear in the detail of any entry.
    for (const auto& e : server_.journal()) EXPECT_EQ(e.detail.find("s3cret"), std::string::npos) << e.detail;
    for (const auto& e : server_.journal()) EXPECT_EQ(e.detail.find("wrong"), std::string::npos) << e.detail;
}

// Stopping with work pending is the abnormal end of a transaction: the insert must be rolled back
// and the open cursor closed, without the program asking for either.
TEST_F(ServicesTest, StopUsingRollsBackAndClosesCursors) {
    ASSERT_EQ(sign_on(), 0);
    rule("INSERT INTO T VALUES (1)", {});
    query("SELECT A FROM T", {sim::column("A", sim::Kind::Integer)}, {{sim::Value::of_int(1)}});
    server_.add_rule([] {
        sim::Rule r = sim::query_rule("SELECT COUNT(*) FROM T", {sim::column("N", sim::Kind::Integer)},
                                      {{sim::Value::of_int(1)}});
        r.after = "INSERT INTO T VALUES (1)";
        r.optional = true;
        return r;
    }());
    ASSERT_EQ(run(3, CAE_CALL_EXECUTE_IMMEDIATE, 2, "INSERT INTO T VALUES (1)"), 0);
    ASSERT_EQ(prepare(4, 7, "SELECT A FROM T"), 0);
    ASSERT_EQ(open(4, 7), 0);
    EXPECT_TRUE(cae::inventory().uncommitted_work);
    EXPECT_EQ(cae::inventory().open_cursors, 1);
    EXPECT_EQ(cae_stop_using_database(&sqlca_), 0);
    EXPECT_EQ(cae::inventory().open_cursors, 0);
    EXPECT_FALSE(cae::inventory().database_in_use);
    // The section was prepared before the stop, but the missing database is reported ahead of
    // anything about the section.
    EXPECT_EQ(open(4, 7), CAE_ERR_NO_DATABASE);
    // The inventory shows only that the work is gone. The Rollback entry in the journal proves
    // that it was undone and not committed.
    bool rolled_back = false;
    for (const auto& e : server_.journal()) rolled_back = rolled_back || e.kind == sim::JournalEntry::Kind::Rollback;
    EXPECT_TRUE(rolled_back);
}

// With a null SQLCA the return value is the only answer, so it has to carry the same code that the
// structure would.
TEST_F(ServicesTest, ServicesWithoutAnSqlcaAnswerTheirCode) {
    struct Step {
        const char* what;
        int32_t (*service)();
        int32_t answer;
    };
    // The steps share one runtime and build on each other: the second needs the manager started by
    // the first, and the last stop needs the database already given up. The scan handle 77 was
    // never handed out.
    const Step steps[] = {
        {"manager", [] { return cae_start_database_manager(nullptr); }, 0},
        {"manager again", [] { return cae_start_database_manager(nullptr); }, CAE_MANAGER_ACTIVE},
        {"unknown alias", [] { return cae_start_using_database("NOWHERE", CAE_USE_SHARED, nullptr); },
         CAE_ERR_NOT_CATALOGED},
        {"sign-on", [] { return cae_start_using_database("SAMPLE", CAE_USE_SHARED, nullptr); }, 0},
        {"stop", [] { return cae_stop_using_database(nullptr); }, 0},
        {"stop again", [] { return cae_stop_using_database(nullptr); }, CAE_ERR_NO_DATABASE},
        {"unknown scan", [] { return cae_close_directory_scan(77, nullptr); }, CAE_ERR_SCAN_HANDLE},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.service(), s.answer);
    }
    // The sign-on with the unknown alias is journaled too, which makes two.
    EXPECT_EQ(calls("23 start_using_database").size(), 2u);
}

// The directory holds the SAMPLE entry of the fixture and the local one added here, and they are
// delivered in that order. The caller passes a pointer that the service sets to the current
// record.
TEST_F(ServicesTest, DirectoryScanDeliversEntryRecords) {
    server_.add_directory_entry({"LOCALDB", "LOCALDB", "", "", '0', '1'});
    cae::reset();
    uint16_t handle = 0, count = 0;
    ASSERT_EQ(cae_open_directory_scan(CAE_DIRECTORY_DRIVE, &handle, &count, &sqlca_), 0);
    ASSERT_EQ(count, 2);
    CaeDirectoryEntry* entry = nullptr;
    ASSERT_EQ(cae_next_directory_entry(handle, &entry, &sqlca_), 0);
    // The record has a fixed layout without separators: three names of 8 bytes each, a comment of
    // 30 (10 characters and 20 blanks), two one-byte codes and 21 NUL bytes, 77 in all. The bytes
    // are compared as a whole, so a field that moves is noticed.
    const std::string expected = std::string("SAMPLE  SAMPLEDBNODE1   the sample") + std::string(20, ' ') + "10" +
                                 std::string(21, '\0');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry), CAE_DIRECTORY_ENTRY_SIZE), expected);
    ASSERT_EQ(cae_next_directory_entry(handle, &entry, &sqlca_), 0);
    EXPECT_EQ(std::string(entry->alias, 8), "LOCALDB ");
    EXPECT_EQ(entry->type, CAE_ENTRY_LOCAL);
    EXPECT_EQ(entry->adapter, CAE_ADAPTER_ALTERNATE);
    EXPECT_EQ(cae_next_directory_entry(handle, &entry, &sqlca_), CAE_ERR_SCAN_END);
    // Reaching the end doesn't close the scan. The handle counts as open until it is closed, and
    // after that both services refuse it.
    EXPECT_EQ(cae::inventory().open_scans, 1);
    EXPECT_EQ(cae_close_directory_scan(handle, &sqlca_), 0);
    EXPECT_EQ(cae_close_directory_scan(handle, &sqlca_), CAE_ERR_SCAN_HANDLE);
    EXPECT_EQ(cae_next_directory_entry(handle, &entry, &sqlca_), CAE_ERR_SCAN_HANDLE);
    EXPECT_EQ(calls("25 open_directory_scan"), std::vector<std::string>{"drive 0"});
}

// The steps work on one directory, each starting from what the one before left. Aliases are kept
// in upper case and compared without regard to case, so "sales" is a duplicate of "SALES" and
// "Sample" removes "SAMPLE".
TEST_F(ServicesTest, CatalogAndUncatalogChangeTheDirectoryAtOnce) {
    struct Step {
        const char* what;
        bool catalog;
        const char* alias;
        int32_t answer;
        std::vector<std::string> aliases;  // after the step
    };
    const Step steps[] = {
        {"new alias", true, "SALES", 0, {"SAMPLE", "SALES"}},
        {"alias already there", true, "sales", CAE_ERR_DUPLICATE_ALIAS, {"SAMPLE", "SALES"}},
        {"uncatalog", false, "Sample", 0, {"SALES"}},
        {"uncatalog unknown", false, "SAMPLE", CAE_ERR_NOT_CATALOGED, {"SALES"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int32_t answer = s.catalog ? cae_catalog_database("SALESDB", s.alias, CAE_ENTRY_REMOTE, "NODE2",
                                                                CAE_ADAPTER_PRIMARY, "sales", CAE_CODE_PAGE_437, &sqlca_)
                                         : cae_uncatalog_database(s.alias, &sqlca_);
        EXPECT_EQ(answer, s.answer);
        std::vector<std::string> aliases;
        for (const sim::DirectoryEntry& e : cae::directory()) aliases.push_back(e.alias);
        EXPECT_EQ(aliases, s.aliases);
    }
    EXPECT_EQ(calls("21 catalog_database").front(),
              "\"SALESDB\", \"SALES\", type 1, node \"NODE2\", adapter 0, \"sales\", code page 437");
    // The alias SALES leads to the database name SALESDB, so that is the name the server has to
    // know. No reset comes in between: the sign-on must see the entry just cataloged.
    sim::ClientDatabase sales;
    sales.name = "SALESDB";
    server_.add_client_database(sales);
    EXPECT_EQ(sign_on("SALES"), 0) << "a cataloged alias is signed on to at once";
    EXPECT_EQ(cae_stop_using_database(&sqlca_), 0);
}

TEST_F(ServicesTest, ScriptedFaultsFailTheService) {
    server_.add_fault({"25 open_directory_scan", 1, false, error(-1031, "58031")});
    server_.add_fault({"31 start_database_manager", 1, false, error(-1042)});
    uint16_t handle = 0, count = 0;
    EXPECT_EQ(cae_open_directory_scan('0', &handle, &count, &sqlca_), -1031);
    EXPECT_EQ(sqlstate(sqlca_), "58031");
    EXPECT_EQ(cae_start_database_manager(&sqlca_), -1042);
    // The answer 0 shows two things: the fault was used up by the first call, and that call
    // changed nothing, or CAE_MANAGER_ACTIVE would come back.
    EXPECT_EQ(cae_start_database_manager(&sqlca_), 0) << "the fault did not start it";
}

// The text is built in steps that the cases tell apart: the tokens replace %1 to %3, lines are
// broken at the width, and the result is cut to the buffer.
TEST_F(ServicesTest, MessageTextInsertsTokensAndBreaksLines) {
    struct Case {
        const char* what;
        int32_t sqlcode;
        std::vector<std::string> tokens;
        int16_t size;
        int16_t width;
        const char* text;  // NULL: no text
    };
    cae::set_message_text(-204, "SQL0204N  \"%1\" is an undefined name.  SQLSTATE=42704");
    cae::set_message_text(-965, "SQL0965  Untranslatable token %1 (%2) and %3.");
    cae::set_message_text(-911, "Deadlock or timeout.   ");
    cae::set_no_message_text(-1013);
    // At width 20 the first line ends after "is" with 19 characters, since " an" would make 22;
    // the blanks at a break are dropped. A width of 0 means no breaks. A size of 9 leaves room for
    // 8 characters and the NUL. A word of 18 characters at width 10 is split into 10 and 8. Tokens
    // that are missing become empty.
    const Case cases[] = {
        {"tokens and breaks", -204, {"QS.T"}, 2000, 20,
         "SQL0204N  \"QS.T\" is\r\nan undefined name.\r\nSQLSTATE=42704"},
        {"no width", -204, {"X"}, 2000, 0, "SQL0204N  \"X\" is an undefined name.  SQLSTATE=42704"},
        {"cut to the buffer", -204, {"X"}, 9, 0, "SQL0204N"},
        {"word longer than the width", -204, {"ABCDEFGHIJKLMNOP"}, 2000, 10,
         "SQL0204N\r\n\"ABCDEFGHI\r\nJKLMNOP\"\r\nis an\r\nundefined\r\nname.\r\nSQLSTATE=4\r\n2704"},
        {"blanks at the end", -911, {}, 2000, 10, "Deadlock\r\nor\r\ntimeout."},
        {"missing token", -965, {"162"}, 2000, 0, "SQL0965  Untranslatable token 162 () and ."},
        {"no text", -1013, {}, 2000, 50, nullptr},
        {"unknown code", -9999, {}, 2000, 50, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaeSqlca sqlca{};
        sqlca.sqlcode = c.sqlcode;
        std::string joined;
        // Joins the tokens as the runtime does, with 0xFF between them and none at the end.
        for (size_t i = 0; i < c.tokens.size(); ++i) joined += (i ? "\xFF" : "") + c.tokens[i];
        std::memcpy(sqlca.sqlerrmc, joined.data(), joined.size());
        sqlca.sqlerrml = static_cast<int16_t>(joined.size());
        char buffer[2000];
        // Filled with a visible character, so that a text written without its NUL would show up in
        // the comparison below.
        std::memset(buffer, '#', sizeof buffer);
        const int16_t answer = cae_message_text(buffer, c.size, c.width, &sqlca);
        if (!c.text) {
            EXPECT_EQ(answer, CAE_NO_MESSAGE_TEXT);
            continue;
        }
        EXPECT_EQ(std::string(buffer), c.text);
        // The answer is the length of the text as delivered, with the line breaks but without the
        // NUL.
        EXPECT_EQ(answer, static_cast<int16_t>(std::strlen(c.text)));
    }
}

// The text comes with the scripted error and is never set by hand: once the PREPARE has failed
// with it, the message service knows it for that code.
TEST_F(ServicesTest, MessageTextOfAScriptedErrorIsLearnt) {
    ASSERT_EQ(sign_on(), 0);
    sim::Reply reply;
    reply.parse_error = error(-204, "42704", {"QS.NOWHERE"}, "SQL0204N  \"%1\" is an undefined name.");
    rule("SELECT * FROM QS.NOWHERE", reply);
    EXPECT_EQ(prepare(4, 7, "SELECT * FROM QS.NOWHERE"), -204);
    char buffer[2000];
    // The finished message has 44 characters, so the width of 50 causes no break.
    EXPECT_GT(cae_message_text(buffer, sizeof buffer, 50, &sqlca_), 0);
    EXPECT_STREQ(buffer, "SQL0204N  \"QS.NOWHERE\" is an undefined name.");
    // From here on a code without a text of its own gets this one instead of CAE_NO_MESSAGE_TEXT.
    // It has 21 characters, the answer expected below.
    cae::set_default_message_text("no text for this code");
    CaeSqlca other{};
    other.sqlcode = -1;
    EXPECT_EQ(cae_message_text(buffer, sizeof buffer, 50, &other), 21);
    EXPECT_EQ(calls("1 message_text").back(), "sqlcode -1, size 2000, width 50");
}

}  // namespace
}  // namespace cae_test
