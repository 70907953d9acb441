// The fixture of the column-list tests: a login to the simulated server, a
// batch whose first result is current (as a statement leaves it), and the
// host's buffers of the described columns, with guard bytes behind them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/tests/driver_test_support.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_driver.h"
#include "platform/dblib/dblib_control.h"

// The host's buffer of one result column: as the host sizes it (the
// column's length, at least 16, and 16 bytes more), then guard bytes.
struct ResultBuffer {
    static constexpr unsigned char kGuard = 0xA5;
    static constexpr size_t kGuardBytes = 16;
    std::vector<unsigned char> bytes;
    size_t size = 0;
    int32_t indicator = 0x5A5A;

    explicit ResultBuffer(int32_t length) : size(static_cast<size_t>(std::max(length, 16)) + 16) {
        bytes.assign(size + kGuardBytes, kGuard);
    }
    bool guard_intact() const {
        for (size_t i = size; i < bytes.size(); ++i)
            if (bytes[i] != kGuard) return false;
        return true;
    }
    std::string text() const { return std::string(reinterpret_cast<const char*>(bytes.data()), strnlen(reinterpret_cast<const char*>(bytes.data()), size)); }
    std::string head(size_t n) const { return std::string(reinterpret_cast<const char*>(bytes.data()), n); }
};

inline sim::Column typed(std::string name, int native_type, int32_t size = 0, int16_t precision = 0,
                         int16_t scale = 0) {
    sim::Column c = sim::column(std::move(name), sim::Kind::Text, size, precision, scale);
    c.native_type = native_type;
    return c;
}

inline sim::Rule result_rule(std::string sql, std::vector<sim::ResultSet> results) {
    sim::Rule r;
    r.match.text = std::move(sql);
    r.reply.results = std::move(results);
    return r;
}

class MssResultTest : public DriverTest {
protected:
    MssResultTest() : DriverTest(QS_MSS_ROUT) {}

    void SetUp() override {
        DriverTest::SetUp();
        dblib::reset();
        install_server();
        server_.add_server({"SRV", {"master"}, "master"});
        server_.add_login({"bob", "pw", "SRV", std::nullopt});
        for (const char* sql : {"select @@langid ", "select dateformat from master.dbo.syslanguages where langid = 0"}) {
            sim::Rule r;
            r.match.text = sql;
            r.optional = true;
            server_.add_rule(r);
        }
        qshost::set_text(ctx_, &ctx_->log_id, "bob");
        qshost::set_text(ctx_, &ctx_->log_pass, "pw");
        qshost::set_text(ctx_, &ctx_->server_name, "SRV");
        send(CMD_LOGIN);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
    void TearDown() override {
        DriverTest::TearDown();
        EXPECT_EQ(dblib::open_processes(), 0);
        dblib::reset();
    }

    // Sends the batch on the connection and reads up to its first result.
    void run(const std::string& sql) {
        const DBPROC dbproc = mss_dbproc(ctx_);
        ASSERT_EQ(dbcmd(dbproc, sql.c_str()), SUCCEED);
        ASSERT_EQ(dbsqlexec(dbproc), SUCCEED);
        ASSERT_EQ(dbresults(dbproc), SUCCEED);
    }
    // CMD_DESCRIBE_RESULT; word_arg 0 is the describe-only prepare.
    void describe(uint16_t word_arg = 1) {
        ctx_->return_code = 0;
        ctx_->word_arg = word_arg;
        send(CMD_DESCRIBE_RESULT);
    }
    std::vector<ColumnEntry*> columns() const {
        std::vector<ColumnEntry*> entries;
        for (HostListNode* node = ctx_->column_list ? ctx_->column_list->head : nullptr; node; node = node->next)
            entries.push_back(static_cast<ColumnEntry*>(node->item));
        return entries;
    }
    // The host's buffers attached to the described columns, then CMD_BIND_RESULT.
    void attach_and_bind() {
        buffers_.clear();
        const std::vector<ColumnEntry*> entries = columns();
        buffers_.reserve(entries.size());
        for (ColumnEntry* e : entries) {
            buffers_.emplace_back(e->length);
            e->buffer = buffers_.back().bytes.data();
            e->indicator = &buffers_.back().indicator;
        }
        ctx_->return_code = 0;
        send(CMD_BIND_RESULT);
    }
    int32_t fetch(uint16_t command = CMD_FETCH) {
        ctx_->return_code = 0;
        ctx_->message[0] = '\0';
        send(command);
        return ctx_->return_code;
    }
    template <typename T>
    T value_of(size_t i) const {
        T v;
        std::memcpy(&v, buffers_[i].bytes.data(), sizeof v);
        return v;
    }

    std::vector<ResultBuffer> buffers_;
};
