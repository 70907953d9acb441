// Fixture of the Oracle driver tests: the driver's objects linked into the
// test, started up as the loader would start its library.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/lib_entry.h"
#include "db/common/commands.h"
#include "db/oracle/ora_driver.h"
#include "platform/host/host_control.h"
#include "platform/sim/sim.h"

extern "C" const win16::ModuleResources qs_module_resources;

class OraTest : public ::testing::Test {
protected:
    void SetUp() override {
        instance_ = win16::register_module(&qs_module_resources);
        ASSERT_NE(drv_lib_main(instance_, 0, qs_module_resources.heap_size, const_cast<char*>("")), 0);
        ctx_ = qshost::new_context(QS_ORACLE_ROUT);
    }
    void TearDown() override {
        qshost::free_context(ctx_);
        win16::unregister_module(instance_);
        EXPECT_EQ(qshost::misuse_count(), 0);
        qshost::reset();
        win16::reset();
    }

    // Sends one command as the host does.
    DriverContext* send(uint16_t command) {
        ctx_->command = command;
        QS_ORACLE_ROUT(ctx_);
        return ctx_;
    }

    HINSTANCE instance_ = 0;
    DriverContext* ctx_ = nullptr;
};


// The driver in front of a simulated server that accepts scott/tiger.
class OraServerTest : public OraTest {
protected:
    static constexpr const char* kTestServer = "@T:orahost:ORCL";

    void SetUp() override {
        OraTest::SetUp();
        server_.add_login({"scott", "tiger", kTestServer, std::nullopt});
        sim::install(&server_);
    }
    void TearDown() override {
        sim::install(nullptr);
        OraTest::TearDown();
    }

    DriverContext* login(DriverContext* ctx, const char* dbparm, const char* user = "scott",
                         const char* password = "tiger", const char* server = kTestServer) {
        qshost::set_text(ctx, &ctx->log_id, user);
        qshost::set_text(ctx, &ctx->log_pass, password);
        qshost::set_text(ctx, &ctx->server_name, server);
        qshost::set_text(ctx, &ctx->dbparm, dbparm);
        send_to(ctx, CMD_LOGIN);
        return ctx;
    }
    // Logs the fixture's context on and opens the database.
    void connect(const char* dbparm = "") {
        login(ctx_, dbparm);
        ASSERT_EQ(ctx_->return_code, 0) << ctx_->message;
        send_to(ctx_, CMD_OPEN_DATABASE);
        ASSERT_EQ(ctx_->return_code, 0) << ctx_->message;
    }
    // Gives back the host's texts and answers the blocks left in the pool.
    int leaked_blocks(DriverContext* ctx) {
        for (char** field : {&ctx->log_id, &ctx->log_pass, &ctx->server_name, &ctx->dbparm, &ctx->user_id,
                             &ctx->database, &ctx->text})
            qshost::set_text(ctx, field, nullptr);
        return qshost::pool_stats(ctx->pool).live_blocks;
    }
    void send_to(DriverContext* ctx, uint16_t command) {
        ctx->command = command;
        QS_ORACLE_ROUT(ctx);
    }
    std::vector<std::string> calls() const {
        std::vector<std::string> names;
        for (const sim::JournalEntry& e : server_.journal())
            if (e.kind == sim::JournalEntry::Kind::Call) names.push_back(e.name);
        return names;
    }
    int count_calls(const std::string& name) const {
        int n = 0;
        for (const std::string& c : calls()) n += c == name;
        return n;
    }
    // The details of every call of that name, in order.
    std::vector<std::string> call_details(const std::string& name) const {
        std::vector<std::string> details;
        for (const sim::JournalEntry& e : server_.journal())
            if (e.kind == sim::JournalEntry::Kind::Call && e.name == name) details.push_back(e.detail);
        return details;
    }

    sim::Server server_;
};
