// The client directory a directory-based face starts from: its entries,
// the databases they name, the manager state, as scripted in code and read
// from a server file; and sessions opened without a login.
#include <gtest/gtest.h>

#include "platform/sim/sim.h"

namespace {

using sim::ClientDatabase;
using sim::DirectoryEntry;
using sim::Server;

// The first entry sets each field a directory entry is checked for and the second only its alias,
// so one load shows both the values taken from the file and the defaults. The empty string among
// the tokens must keep its place.
const char* const directory_file = R"json({
  "database_manager": "started",
  "directory": [
    {"alias": "SAMPLE", "database": "SAMPLEDB", "node": "NODE1", "comment": "the sample",
     "type": "remote", "adapter": "alternate"},
    {"alias": "LOCALDB"}
  ],
  "client_databases": [
    {"name": "SAMPLEDB", "platform": "db2_mvs", "product": "DSN04010", "tokens": ["a", "", "OWNER"],
     "authorization_id": "OWNER", "user": "alice", "password": "pw",
     "login_refusal": {"number": -30082, "sqlstate": "08001", "tokens": ["24"]},
     "sign_ons": [{"number": -1015}, {"number": 0}], "restart_error": {"number": -1035},
     "unbound": ["QSIBM3"], "package_tokens": {"QSIBM2": "NEWTOKEN"}}
  ]
})json";

TEST(ClientDirectory, ReadFromAServerFile) {
    Server server;
    std::string error;
    ASSERT_TRUE(server.load_text(directory_file, "dir.json", &error)) << error;
    const sim::ClientDirectory& directory = server.client_directory();
    EXPECT_TRUE(directory.manager_started);
    ASSERT_EQ(directory.entries.size(), 2u);
    // The words in the file become one-character codes: "remote" is stored as '1' and "alternate"
    // as '1'. The second entry, which gives neither, ends up with '0' for both.
    const DirectoryEntry& sample = directory.entries[0];
    EXPECT_EQ(sample.alias, "SAMPLE");
    EXPECT_EQ(sample.database, "SAMPLEDB");
    EXPECT_EQ(sample.node, "NODE1");
    EXPECT_EQ(sample.comment, "the sample");
    EXPECT_EQ(sample.type, '1');
    EXPECT_EQ(sample.adapter, '1');
    const DirectoryEntry& local = directory.entries[1];
    EXPECT_EQ(local.database, "LOCALDB") << "the database defaults to the alias";
    EXPECT_EQ(local.node, "");
    EXPECT_EQ(local.type, '0');
    EXPECT_EQ(local.adapter, '0');

    ASSERT_EQ(directory.databases.size(), 1u);
    const ClientDatabase& db = directory.databases[0];
    EXPECT_EQ(db.platform, "db2_mvs");
    EXPECT_EQ(db.product, "DSN04010");
    EXPECT_EQ(db.tokens, (std::vector<std::string>{"a", "", "OWNER"}));
    EXPECT_EQ(db.authorization_id, "OWNER");
    EXPECT_EQ(db.user, "alice");
    EXPECT_EQ(db.password, "pw");
    // ASSERT rather than EXPECT, because the lines below dereference the optional and must not run
    // when it is empty.
    ASSERT_TRUE(db.login_refusal);
    EXPECT_EQ(db.login_refusal->number, -30082);
    EXPECT_EQ(db.login_refusal->sqlstate, "08001");
    EXPECT_EQ(db.login_refusal->tokens, std::vector<std::string>{"24"});
    ASSERT_EQ(db.sign_ons.size(), 2u);
    EXPECT_EQ(db.sign_ons[0].number, -1015);
    EXPECT_EQ(db.sign_ons[1].number, 0);
    // value_or gives a default Error to compare when restart_error is absent, so a lost key shows
    // as a wrong number instead of a read from an empty optional.
    EXPECT_EQ(db.restart_error.value_or(sim::Error{}).number, -1035);
    EXPECT_EQ(db.unbound, std::vector<std::string>{"QSIBM3"});
    EXPECT_EQ(db.package_tokens, (std::map<std::string, std::string>{{"QSIBM2", "NEWTOKEN"}}));
}

// Names are compared without regard to case, and a replacement takes the slot of the entry it
// replaces: after SAMPLE, other and sample there are two entries, with sample still at index 0.
// Databases follow the same rule.
TEST(ClientDirectory, LaterEntriesOfTheSameNameReplace) {
    Server server;
    EXPECT_FALSE(server.client_directory().manager_started);
    server.add_directory_entry({"SAMPLE", "A", "N1"});
    server.add_directory_entry({"other", "B", "N2"});
    server.add_directory_entry({"sample", "C", "N3"});
    ClientDatabase first;
    first.name = "C";
    first.platform = "sqlds";
    server.add_client_database(first);
    ClientDatabase second;
    second.name = "c";
    server.add_client_database(second);
    const sim::ClientDirectory& directory = server.client_directory();
    ASSERT_EQ(directory.entries.size(), 2u);
    EXPECT_EQ(directory.entries[0].alias, "sample");
    EXPECT_EQ(directory.entries[0].database, "C");
    ASSERT_EQ(directory.databases.size(), 1u);
    // The whole record is replaced, not merged: the second database never set a platform, so the
    // "sqlds" of the first is gone.
    EXPECT_EQ(directory.databases[0].platform, "");
}

// No login is scripted here, yet open_session returns a usable positive id. The opening is still
// journaled as a Logon, and logoff ends such a session like one that logged on.
TEST(ClientDirectory, SessionOpenedWithoutALogin) {
    Server server;
    const int session = server.open_session("pcdrdll", "", "NODE1");
    ASSERT_GT(session, 0);
    EXPECT_TRUE(server.session_open(session));
    ASSERT_EQ(server.journal().size(), 1u);
    EXPECT_EQ(server.journal()[0].kind, sim::JournalEntry::Kind::Logon);
    EXPECT_EQ(server.journal()[0].detail, "@NODE1");
    server.logoff(session);
    EXPECT_FALSE(server.session_open(session));
}

}  // namespace
