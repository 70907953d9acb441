// The fixture of the embedded-SQL stand-in's tests: a strict simulated
// server with one named host, its databases and one login, installed for
// each test, and builders of login blocks and items.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/esql/esql.h"
#include "platform/esql/esql_control.h"
#include "platform/sim/sim.h"
#include "platform/sim/tests/scripting_support.h"

namespace esql_test {

// Login blocks, items and descriptors are zeroed records filled from a test's values, and they
// keep pointers to the test's own buffers, which must outlive the call that uses them. The fixture
// installs its server before each test. connect sends a login block through GetConnect, and
// open_database then names the database through a prepared statement. Tests script replies with
// rule and query and read back what reached the server. TearDown fails a test that leaves a
// violation or an unused rule behind.
inline void put_field(char* field, uint8_t* length, const char* text) {
    if (!text) {
        *length = ESQL_LOGIN_ABSENT;
        return;
    }
    const size_t n = std::strlen(text);
    // Only the characters are copied, not the terminator, so the text must fit the field and its
    // length must fit one byte.
    std::memcpy(field, text, n);
    *length = static_cast<uint8_t>(n);
}

// A null host, user or password is marked ESQL_LOGIN_ABSENT, while an empty one gets length 0. The
// service has no length byte and relies on the zeroed last byte as its terminator.
inline EsqlLoginBlock login_block(const char* host, const char* user, const char* password, const char* service = "") {
    EsqlLoginBlock block;
    std::memset(&block, 0, sizeof block);
    put_field(block.host, &block.host_length, host);
    put_field(block.user, &block.user_length, user);
    put_field(block.password, &block.password_length, password);
    std::strncpy(block.service, service, sizeof block.service - 1);
    return block;
}

inline EsqlItem item(uint16_t type, uint16_t length, void* data, int16_t* indicator = nullptr) {
    EsqlItem it;
    std::memset(&it, 0, sizeof it);
    it.type = type;
    it.length = length;
    it.data = static_cast<char*>(data);
    it.indicator = indicator;
    return it;
}

// The descriptor borrows the vector's storage: later changes to an item are seen through it, but
// growing the vector can leave it pointing at freed memory.
inline EsqlDescriptor descriptor(std::vector<EsqlItem>& items) {
    EsqlDescriptor d;
    std::memset(&d, 0, sizeof d);
    d.count = static_cast<int16_t>(items.size());
    d.items = items.data();
    return d;
}

// The explicit count of 8 takes the flags as they are, without looking for a terminator.
inline std::string warnings() { return std::string(esql_sqlca.sqlwarn, 8); }

class EsqlTest : public ::testing::Test {
protected:
    void SetUp() override {
        esql::reset();
        sim::NamedServer host;
        host.name = "ol_host";
        host.databases = {"plain", "stores", "ansidb", "local"};
        host.traits["stores"] = {true, false, true, false};
        host.traits["ansidb"] = {true, true, true, false};
        host.traits["local"] = {true, false, false, true};
        server_.add_server(host);
        server_.add_login({"informix", "secret", "*", std::nullopt});
        sim::install(&server_);
    }
    void TearDown() override {
        EXPECT_EQ(server_.violations(), std::vector<std::string>{});
        EXPECT_EQ(server_.unused_rules(), std::vector<std::string>{});
        esql::reset();
        // The installed pointer leads to a member of this fixture, so it is cleared before the
        // fixture is destroyed.
        sim::install(nullptr);
    }

    void* connect() {
        const EsqlLoginBlock block = login_block("ol_host", "informix", "secret");
        return GetConnect(&block);
    }
    // Connects and opens the database through "database ?", as the driver does.
    void* connect_to(const char* database) {
        void* handle = connect();
        EXPECT_NE(handle, nullptr);
        open_database(database);
        return handle;
    }
    void open_database(const char* database) {
        char name[40];
        // A name of at most 39 characters leaves room for the terminator that strlen needs below.
        std::strncpy(name, database, sizeof name);
        std::vector<EsqlItem> items{item(ESQL_C_VCHAR, static_cast<uint16_t>(std::strlen(name)), name)};
        const EsqlDescriptor input = descriptor(items);
        esql_prepare("db_id_", "database ?");
        esql_execute("db_id_", &input);
        // Tests look at the outcome of opening the database, so it is saved here and put back
        // after esql_free has run.
        const EsqlSqlca outcome = esql_sqlca;
        esql_free("db_id_");
        esql_sqlca = outcome;
    }
    void rule(const std::string& text, sim::Reply reply, int uses = -1) {
        sim_test::add_exact_rule(server_, text, std::move(reply), uses);
    }
    void query(const std::string& text, std::vector<sim::Column> columns, std::vector<sim::Row> rows) {
        server_.add_rule(sim::query_rule(text, std::move(columns), std::move(rows)));
    }
    std::vector<std::string> calls(const std::string& name) const { return sim_test::call_details(server_, name); }
    // Misuse a test causes on purpose: the violations since the last check.
    std::vector<std::string> take_violations() { return sim_test::take_violations(server_); }

    sim::Server server_;
};

}  // namespace esql_test
