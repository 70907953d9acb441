// The fixture of the driver's tests against the simulated server: a server
// SRV with the databases master and sales, the login bob/pw, the login
// language's date order scripted, and the shorthands the tests script
// rules and messages with.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "db/common/commands.h"
#include "db/common/tests/driver_test_support.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_driver.h"
#include "platform/dblib/dblib_control.h"

namespace mss_test {

inline constexpr char kLangId[] = "select @@langid ";

inline sim::Message notice(int32_t number, int severity, std::string text, sim::Phase phase = sim::Phase::Execute) {
    sim::Message m;
    m.number = number;
    m.severity = severity;
    m.text = std::move(text);
    m.phase = phase;
    return m;
}

inline sim::Rule rule(std::string sql, sim::Reply reply = {}) {
    sim::Rule r;
    r.match.text = std::move(sql);
    r.reply = std::move(reply);
    return r;
}

inline sim::Reply failing(int32_t number, int severity, std::string text) {
    sim::Reply reply;
    reply.error = sim::Error{number, std::move(text), severity, 1};
    return reply;
}

// One result set of these columns and rows.
inline sim::Reply rows_reply(std::vector<sim::Column> columns, std::vector<sim::Row> rows) {
    sim::ResultSet result;
    result.columns = std::move(columns);
    result.rows = std::move(rows);
    sim::Reply reply;
    reply.results.push_back(std::move(result));
    return reply;
}

inline sim::Reply one_text_row(const char* name, std::vector<std::string> values) {
    sim::ResultSet result;
    result.columns = {sim::column(name, sim::Kind::Text, 30)};
    for (std::string& v : values) result.rows.push_back({sim::Value::of_text(std::move(v))});
    sim::Reply reply;
    reply.results.push_back(std::move(result));
    return reply;
}

class MssServerTest : public DriverTest {
protected:
    MssServerTest() : DriverTest(QS_MSS_ROUT) {}

    void SetUp() override {
        DriverTest::SetUp();
        dblib::reset();
        install_server();
        server_.add_server({"SRV", {"master", "sales"}, "master"});
        server_.add_login({"bob", "pw", "SRV", std::nullopt});
        if (scripted_date_order_) date_order_rules(0, "dmy");
    }
    void TearDown() override {
        DriverTest::TearDown();
        EXPECT_EQ(dblib::open_processes(), 0);
        EXPECT_EQ(dblib::live_logins(), 0);
        dblib::reset();
    }

    // The login language's date order, asked at every login.
    void date_order_rules(int language, const char* format) {
        sim::ResultSet id;
        id.columns = {sim::column("", sim::Kind::Int2)};
        id.rows = {{sim::Value::of_int(language)}};
        sim::Reply reply;
        reply.results.push_back(id);
        sim::Rule langid = rule(kLangId, reply);
        langid.optional = true;
        server_.add_rule(langid);
        sim::Rule dateformat =
            rule("select dateformat from master.dbo.syslanguages where langid = " + std::to_string(language),
                 one_text_row("dateformat", {format}));
        dateformat.optional = true;
        server_.add_rule(dateformat);
    }

    DriverContext* login(const char* dbparm = nullptr, const char* user = "bob", const char* password = "pw") {
        set(&ctx_->log_id, user);
        set(&ctx_->log_pass, password);
        set(&ctx_->server_name, "SRV");
        set(&ctx_->dbparm, dbparm);
        return send(CMD_LOGIN);
    }
    MssConnection& conn() { return *mss_connection(ctx_); }
    bool scripted_date_order_ = true;

    // A new context given a cursor connection on the login's connection
    // (CMD_SHARE_CONNECTION); the caller frees it.
    DriverContext* share_connection() {
        DriverContext* second = qshost::new_context(QS_MSS_ROUT);
        second->dbms_handle = ctx_->dbms_handle;
        second->first_arg = u32_from_ptr(ctx_);
        send_to(second, CMD_SHARE_CONNECTION);
        return second;
    }

    // The statements of the last command, from the journal's mark.
    std::vector<std::string> statements_since(size_t mark) const {
        const std::vector<std::string> all = statements();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end());
    }
};

// Logged in as bob for every test, disconnected at its end.
class MssLoggedInTest : public MssServerTest {
protected:
    void SetUp() override {
        MssServerTest::SetUp();
        login();
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
    void TearDown() override {
        send(CMD_DISCONNECT);
        MssServerTest::TearDown();
    }
    void set_text(const char* text) { set(&ctx_->text, text); }
};

}  // namespace mss_test
