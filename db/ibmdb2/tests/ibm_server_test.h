// The fixture of the IBM DB2 driver's tests against the simulated server
// through the pcdrdll stand-in: one database of each platform in the client
// directory, the client's state from the start, and the shorthands for a
// connect and the client calls it made.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "db/ibmdb2/tests/ibm_test.h"
#include "platform/cae/cae_control.h"

namespace ibm_test {

// The aliases of the directory, one per platform in the order of the codes.
inline const char* const kPlatformAliases[] = {"OS2DB", "DB2TWO", "AIXDB", "AS400DB", "MVSDB", "VMDB"};

inline const char kConnectionTest[] = "COMMENT ON TABLE QSCATTBL IS 'Test'";
inline const char kDecimalCommaQuery[] =
    "SELECT COMMA FROM SYSIBM.SYSPACKAGE WHERE COLLID = 'QSR500  ' AND NAME = 'QSIBM1  ' ";

// A statement the client sent: the package, its section and the text.
struct Seen {
    std::string package;
    int section;
    std::string text;
    bool operator==(const Seen& o) const { return package == o.package && section == o.section && text == o.text; }
};
inline std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << s.package << " s" << s.section << " \"" << s.text << "\"";
}

class IbmServerTest : public IbmTest {
protected:
    void SetUp() override {
        IbmTest::SetUp();
        for (int i = 0; i < 6; ++i) {
            server_.add_directory_entry({kPlatformAliases[i], kPlatformAliases[i], "node1"});
            sim::ClientDatabase database;
            database.name = kPlatformAliases[i];
            database.platform = sim::client_platforms[i];
            database.authorization_id = "BOB";
            database.user = "bob";
            database.password = "secret";
            server_.add_client_database(database);
        }
        install_server();
        cae::reset();
    }
    void TearDown() override {
        IbmTest::TearDown();
        cae::reset();
    }

    // A rule for the decimal-comma query of a DB2/MVS connect: its row, or
    // none.
    void decimal_comma_rule(const char* comma = "N") {
        sim::Rule rule;
        rule.match.text = kDecimalCommaQuery;
        sim::ResultSet result;
        result.columns.push_back({"COMMA", sim::Kind::FixedText, 1});
        result.rows.push_back({sim::Value::of_text(comma)});
        rule.reply.results.push_back(result);
        rule.uses = 1;
        server_.add_rule(rule);
    }
    // The connection test's answer: an error of the server's (alive) or none.
    void connection_test_rule(int32_t number = -204) {
        sim::Rule rule;
        rule.match.text = kConnectionTest;
        rule.reply.parse_error = sim::Error{number, "QSCATTBL is an undefined name.", 0, 0, sim::Origin::Server, "42704"};
        rule.uses = 1;
        server_.add_rule(rule);
    }

    void fields(const char* database, const char* user = "bob", const char* password = "secret",
                DriverContext* ctx = nullptr) {
        ctx = ctx ? ctx : ctx_;
        set_to(ctx, &ctx->database, database);
        set_to(ctx, &ctx->user_id, user);
        set_to(ctx, &ctx->db_pass, password);
    }

    // The client calls from `from` on, with their details: "23 start_using_database \"MVSDB\", use S -> 0".
    std::vector<std::string> client_calls(size_t from = 0) const {
        std::vector<std::string> out;
        const std::vector<sim::JournalEntry> journal = server_.journal();
        for (size_t i = from; i < journal.size(); ++i) {
            const sim::JournalEntry& e = journal[i];
            if (e.kind != sim::JournalEntry::Kind::Call) continue;
            std::string line = e.name;
            if (!e.detail.empty()) line += " " + e.detail;
            line += " -> " + std::to_string(e.outcome ? e.outcome->answer : 0);
            out.push_back(line);
        }
        return out;
    }
    size_t mark() const { return server_.journal().size(); }
    // The statements from `from` on (an index of cae::statements_seen)
    // outside package 1, whose statements every connect sends.
    static std::vector<Seen> statements_since(size_t from) {
        std::vector<Seen> out;
        const auto& all = cae::statements_seen();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].package != "QSIBM1") out.push_back({all[i].package, all[i].section, all[i].text});
        return out;
    }
};

}  // namespace ibm_test
