// Fixture of the DB-Library stand-in's tests: a strict simulated server with
// one login, handlers that record what they are given (and answer what the
// test says), and readers of what the library journaled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dblib/dblib.h"
#include "platform/dblib/dblib_control.h"
#include "platform/sim/sim.h"

// One handler call as the handler saw it.
struct HandlerCall {
    bool error = false;  // the error handler; else the message handler
    DBPROC dbproc = 0;
    int32_t number = 0;
    int severity = 0;
    int state = 0;
    std::string text;
    bool operator==(const HandlerCall&) const = default;
};
std::ostream& operator<<(std::ostream& out, const HandlerCall& call);
HandlerCall server_message(DBPROC dbproc, int32_t number, int severity, std::string text, int state = 0);
HandlerCall library_error(DBPROC dbproc, int32_t number, int severity, std::string text);

class DblibTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A login record for user "sa", password "secret".
    LOGINREC* login();
    // An open connection of that login to server "SRV".
    DBPROC open();
    // The server answers `sql` exactly with the reply.
    void add_rule(const std::string& sql, sim::Reply reply, int uses = -1);
    // dbcmd + dbsqlexec.
    RETCODE exec(DBPROC dbproc, const char* sql);

    // Handler calls since the start or the last clear.
    const std::vector<HandlerCall>& handled() const;
    void clear_handled();
    // The error handler's answer from now on.
    void answer_errors(int16_t answer);
    // The routine each handler call was made in, in order: "dbopen", ...
    std::vector<std::string> handler_calls_made_in() const;
    // The journal's call entries of a routine, formatted without their
    // sequence numbers.
    std::vector<std::string> calls_named(const std::string& name) const;
    // Misuse the test caused on purpose: the violations are forgotten and
    // their count answered.
    int forget_violations();

    sim::Server server_;
};

// The same with a connection open for the whole test.
class ConnectedTest : public DblibTest {
protected:
    void SetUp() override {
        DblibTest::SetUp();
        dbproc_ = open();
    }
    void TearDown() override {
        dbclose(dbproc_);
        DblibTest::TearDown();
    }
    DBPROC dbproc_ = 0;
};

// A reply of one result set.
sim::Reply rows_reply(std::vector<sim::Column> columns, std::vector<sim::Row> rows);
sim::Message message_at(sim::Phase phase, int32_t number, int severity, std::string text, int result = 0, int row = 0,
                        sim::Origin origin = sim::Origin::Server);
