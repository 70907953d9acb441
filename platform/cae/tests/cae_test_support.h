// The fixture of the pcdrdll stand-in's tests: a strict simulated server
// whose directory holds SAMPLE (node NODE1, database SAMPLEDB) installed for
// each test, and the request sequences the driver issues.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cae/cae.h"
#include "platform/cae/cae_control.h"
#include "platform/sim/sim.h"
#include "platform/sim/tests/scripting_support.h"

namespace cae_test {

// The program id of a package (1 to 5), its token as bound by default
// unless another is given.
inline CaeProgramId program_id(int package, const char* token = nullptr) {
    // Package numbers start at 1 while the token table starts at 0, so package 4 reads entry 3;
    // nothing checks the range. Every copy takes exactly eight bytes, so a token passed in must
    // supply at least eight characters.
    CaeProgramId id;
    const CaePackageToken& bound = cae_package_tokens[package - 1];
    std::memcpy(id.header, CAE_PROGRAM_HEADER, 8);
    std::memcpy(id.creator, CAE_PACKAGE_CREATOR, 8);
    std::memcpy(id.package, bound.package, 8);
    std::memcpy(id.token, token ? token : bound.token, 8);
    std::memcpy(id.trailer, CAE_PROGRAM_TRAILER, 8);
    return id;
}

// The state is five characters with no terminator to rely on, hence the explicit length.
inline std::string sqlstate(const CaeSqlca& sqlca) { return std::string(sqlca.sqlstate, 5); }
inline std::string sqlerrmc(const CaeSqlca& sqlca) {
    // The length comes from sqlerrml and not from a NUL, so it must hold a count that is not
    // negative.
    return std::string(sqlca.sqlerrmc, static_cast<size_t>(sqlca.sqlerrml));
}

inline sim::Error error(int32_t number, const std::string& sqlstate = {}, std::vector<std::string> tokens = {},
                        const std::string& text = {}) {
    sim::Error e;
    e.number = number;
    e.sqlstate = sqlstate;
    e.tokens = std::move(tokens);
    e.text = text;
    return e;
}

inline sim::ResultSet result(std::vector<sim::Column> columns, std::vector<sim::Row> rows) {
    sim::ResultSet set;
    set.columns = std::move(columns);
    set.rows = std::move(rows);
    return set;
}

// One output or input variable of a runtime descriptor.
struct Var {
    int16_t type;
    // For a decimal this codes precision and scale together, as cae_decimal_length makes it, and
    // is no byte count.
    int16_t length;
    // Borrowed: the storage must stay alive until the request that uses it has returned.
    void* address;
    // Null means the variable has no indicator, which matters when a NULL value is fetched into
    // it.
    int16_t* indicator = nullptr;
};

class CaeTest : public ::testing::Test {
protected:
    void SetUp() override {
        cae::reset();
        server_.add_directory_entry({"SAMPLE", "SAMPLEDB", "NODE1", "the sample", '1', '0'});
        sim::ClientDatabase database;
        database.name = "SAMPLEDB";
        database.platform = "db2_2";
        server_.add_client_database(database);
        // The simulator gets a pointer to the fixture's own member, so TearDown has to uninstall
        // it before the fixture is destroyed.
        sim::install(&server_);
        cae::reset();
    }
    void TearDown() override {
        // A violation left here fails the test, so a test that provokes one must collect it with
        // take_violations first. Likewise a scripted rule that no request used fails the next
        // check, so script only what the test really issues.
        EXPECT_EQ(server_.violations(), std::vector<std::string>{});
        EXPECT_EQ(server_.unused_rules(), std::vector<std::string>{});
        cae::reset();
        sim::install(nullptr);
    }

    // Starts the manager and signs on to an alias; answers the SQLCODE.
    int32_t sign_on(const char* alias = "SAMPLE") {
        // The result of the start is overwritten by the sign-on, so only the second SQLCODE is
        // seen.
        cae_start_database_manager(&sqlca_);
        return cae_start_using_database(alias, CAE_USE_SHARED, &sqlca_);
    }

    // One request: start, the text (when given), descriptors 1 and 2 (when
    // given), the caller's SQLDA (when given), the call, stop.  Answers the
    // SQLCODE.
    int32_t run(int package, uint16_t call_type, uint16_t section, const char* text = nullptr,
                const std::vector<Var>& inputs = {}, const std::vector<Var>* outputs = nullptr,
                CaeSqlda* sqlda = nullptr, const char* token = nullptr) {
        // A request reports through the sqlca_ handed over at the start; the calls after it pass
        // null for their last argument. The descriptors must be filled before the call that names
        // them.
        const CaeProgramId id = program_id(package, token);
        cae_rt_start(reinterpret_cast<const char*>(&id), nullptr, &sqlca_);
        if (text) cae_rt_set_text(static_cast<uint16_t>(std::strlen(text)), text, nullptr);
        define(CAE_DESCRIPTOR_INPUT, inputs);
        if (outputs) define(CAE_DESCRIPTOR_OUTPUT, *outputs);
        if (sqlda) cae_rt_use_descriptor(CAE_DESCRIPTOR_CALLER, sqlda, nullptr);
        // An empty input list selects no descriptor, which matches define() allocating none for
        // it. Outputs are chosen by pointer instead, so a list that is passed should not be empty.
        const uint16_t in = inputs.empty() ? CAE_DESCRIPTOR_NONE : CAE_DESCRIPTOR_INPUT;
        // Outputs take precedence over the caller's SQLDA when both are given.
        const uint16_t out = outputs ? CAE_DESCRIPTOR_OUTPUT : sqlda ? CAE_DESCRIPTOR_CALLER : CAE_DESCRIPTOR_NONE;
        cae_rt_call(call_type, section, in, out, nullptr);
        cae_rt_stop(nullptr);
        return sqlca_.sqlcode;
    }
    int32_t prepare(int package, uint16_t section, const char* text) {
        return run(package, CAE_CALL_PREPARE, section, text);
    }
    int32_t open(int package, uint16_t section, const std::vector<Var>& inputs = {}) {
        return run(package, CAE_CALL_OPEN, section, nullptr, inputs);
    }
    int32_t fetch(int package, uint16_t section, const std::vector<Var>& outputs) {
        return run(package, CAE_CALL_FETCH, section, nullptr, {}, &outputs);
    }
    int32_t close(int package, uint16_t section) { return run(package, CAE_CALL_CLOSE, section); }
    int32_t execute(int package, uint16_t section) { return run(package, CAE_CALL_EXECUTE, section); }
    // Commit and rollback belong to no statement, so they go out with section 0 and without text
    // or descriptors.
    int32_t commit() { return run(1, CAE_CALL_COMMIT, 0); }
    int32_t rollback() { return run(1, CAE_CALL_ROLLBACK, 0); }

    void query(const std::string& text, std::vector<sim::Column> columns, std::vector<sim::Row> rows) {
        server_.add_rule(sim::query_rule(text, std::move(columns), std::move(rows)));
    }
    void rule(const std::string& text, sim::Reply reply, int uses = -1) {
        sim_test::add_exact_rule(server_, text, std::move(reply), uses);
    }
    std::vector<std::string> calls(const std::string& name) const { return sim_test::call_details(server_, name); }
    // Misuse a test causes on purpose: the violations since the last check.
    std::vector<std::string> take_violations() { return sim_test::take_violations(server_); }

    sim::Server server_;
    // Shared by all requests of a test and passed to each start, so warnings and message tokens
    // must be read before the next request is made.
    CaeSqlca sqlca_{};

private:
    // Variables are numbered from 0 in list order. Only addresses are handed over, so the list may
    // go away afterwards but the storage it points to may not.
    static void define(uint16_t id, const std::vector<Var>& vars) {
        if (vars.empty()) return;
        cae_rt_alloc_descriptor(id, static_cast<uint16_t>(vars.size()), 1, nullptr);
        for (size_t i = 0; i < vars.size(); ++i)
            cae_rt_set_variable(id, static_cast<uint16_t>(i), vars[i].type, vars[i].length, vars[i].address,
                                vars[i].indicator, nullptr);
    }
};

}  // namespace cae_test
