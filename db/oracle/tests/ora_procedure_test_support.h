// Fixture of the procedure tests: a connected driver in front of a
// simulated server that describes procedures and answers their blocks.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_procedures.h"
#include "db/oracle/tests/ora_test_support.h"

namespace proc_test {

using Mode = sim::ProcedureArgument::Mode;

// Oracle type codes of procedure descriptions.
inline constexpr int kVarchar2 = 1, kNumber = 2, kFloat = 4, kDate = 12, kChar = 96, kCursor = 102, kRecord = 250,
                     kTable = 251, kBoolean = 252;

inline sim::ProcedureArgument arg(const char* name, int type, Mode mode = Mode::In, int position = 1, int level = 0,
                                  int32_t size = 0, int16_t precision = 0, int16_t scale = 0) {
    sim::ProcedureArgument a;
    a.name = name;
    a.type = type;
    a.mode = mode;
    a.position = position;
    a.level = level;
    a.size = size;
    a.precision = precision;
    a.scale = scale;
    return a;
}

class OraProcedureTest : public OraServerTest {
protected:
    void open(const char* dbparm = "") {
        connect(dbparm);
        server_.clear_journal();
    }
    void TearDown() override {
        qshost::fail_allocation(0);
        if (ctx_->connection) send_to(ctx_, CMD_DISCONNECT);
        OraServerTest::TearDown();
    }
    OraConnection* conn() const { return ora_connection(ctx_); }
    int live() const { return qshost::pool_stats(ctx_->pool).live_blocks; }

    void describe(const char* name, std::vector<sim::ProcedureArgument> arguments) {
        server_.add_procedure(sim::Procedure{name, std::move(arguments), std::nullopt});
    }
    // A statement (a block) and what the server answers to it.
    void run(const std::string& sql, sim::Reply reply, int uses = -1) {
        sim::Rule rule;
        rule.match.text = sql;
        rule.reply = std::move(reply);
        rule.uses = uses;
        server_.add_rule(rule);
    }
    void send_text(uint16_t command, const char* text) {
        qshost::set_text(ctx_, &ctx_->text, text);
        send(command);
    }
    std::string last_statement() const {
        const std::vector<std::string> all = server_.statements();
        return all.empty() ? std::string() : all.back();
    }
};

// A result set of the simulated server.
inline sim::ResultSet rows_of(std::vector<sim::Column> columns, std::vector<sim::Row> rows) {
    sim::ResultSet set;
    set.columns = std::move(columns);
    set.rows = std::move(rows);
    return set;
}

}  // namespace proc_test
