// Fixture of every driver's tests: the driver's objects linked into the
// test, started up as the loader would start its library, optionally in
// front of a simulated server that is strict.  A test fails when the server
// journaled a violation (a statement no rule matched, a pattern that does
// not compile, ...) or a rule it was given never answered; a test that means
// to leave a rule unused marks it optional, one that sends what no rule
// expects makes the server lenient.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/catalog_records.h"
#include "db/common/context.h"
#include "db/common/drv_lists.h"
#include "db/common/host_services.h"
#include "db/common/lib_entry.h"
#include "platform/host/host_control.h"
#include "platform/sim/sim.h"
#include "platform/win16/win16_control.h"
#include "platform/win16/windows.h"

// Every driver library defines its resources under this name.
extern "C" const win16::ModuleResources qs_module_resources;

// The entries of a CMD_LIST_DATA_TYPES answer in list order, each as
// "NAME type_id host_type has_length has_scale" (the last two run together).
inline std::vector<std::string> data_type_rows(HostList* list) {
    std::vector<std::string> rows;
    for (void* item = host_list_first(list); item; item = host_list_next(list)) {
        const auto* e = static_cast<const DataTypeEntry*>(item);
        rows.push_back(std::string(e->name) + " " + std::to_string(e->type_id) + " " + std::to_string(e->host_type) +
                       " " + std::to_string(e->has_length) + std::to_string(e->has_scale));
    }
    return rows;
}

// What a command must answer each time a host allocation fails.
struct OutOfMemoryOutcome {
    int32_t return_code = STATUS_MESSAGE;
    std::string message = "Not Enough memory";
    std::string other_message = "";  // a second text a chain of commands answers, for its own buffers
};

// One row of an allocation-failure table: a command, how to give back what
// it handed to the host, and what it answers when memory runs out.
struct AllocationFailureCase {
    std::string what;
    std::function<void()> send;
    std::function<void()> give_back = [] {};
    OutOfMemoryOutcome outcome = {};
    // Whether the run got through; by default a return code of 0.
    std::function<bool(const DriverContext*)> ran_through = [](const DriverContext* ctx) {
        return ctx->return_code == 0;
    };
    // The host keeps every result the command answers, and whatever it
    // reaches (as at the end of a run), instead of giving it back.
    bool host_keeps_result = false;
};

// The fixture every driver's tests derive from: a context for the driver's
// entry, and in its tear-down the strict checks of the server and the check
// that nothing the commands made is left allocated.
class DriverTest : public ::testing::Test {
protected:
    explicit DriverTest(qshost::DispatchEntry entry) : entry_(entry) {}

    void SetUp() override {
        for (const qshost::LiveBlock& b : qshost::live_blocks()) blocks_before_.push_back(b.block);
        for (const win16::GlobalBlockInfo& g : win16::global_blocks()) global_before_.push_back(g.handle);
        instance_ = win16::register_module(&qs_module_resources);
        ASSERT_NE(drv_lib_main(instance_, 0, qs_module_resources.heap_size, const_cast<char*>("")), 0);
        ctx_ = qshost::new_context(entry_);
    }
    void TearDown() override {
        check_nothing_leaked();
        if (server_installed_) {
            check_server_strictly();
            sim::install(nullptr);
            server_installed_ = false;
        }
        qshost::free_context(ctx_);
        win16::unregister_module(instance_);
        EXPECT_EQ(qshost::misuse_count(), 0);
        qshost::reset();
        win16::reset();
    }

    // Puts the fixture's server in front of the client stand-ins.
    void install_server() {
        sim::install(&server_);
        server_installed_ = true;
    }

    // A string of the driver's resources, as the host loads it.
    std::string load(UINT id) const {
        char text[256];
        LoadString(instance_, id, text, sizeof text);
        return text;
    }

    // A text field of the context set as the host sets it (a pool copy).
    void set(char** field, const char* value) { qshost::set_text(ctx_, field, value); }
    void set_to(DriverContext* ctx, char** field, const char* value) { qshost::set_text(ctx, field, value); }

    // Sends one command as the host does.
    DriverContext* send(uint16_t command) {
        send_to(ctx_, command);
        return ctx_;
    }
    void send_to(DriverContext* ctx, uint16_t command) {
        ctx->command = command;
        qshost::DriverCall call;
        entry_(ctx);
    }

    // Gives back the host's texts and answers the blocks left in the pool.
    int leaked_blocks(DriverContext* ctx) {
        for (char** field : {&ctx->log_id, &ctx->log_pass, &ctx->server_name, &ctx->dbparm, &ctx->user_id,
                             &ctx->db_pass, &ctx->database, &ctx->text})
            qshost::set_text(ctx, field, nullptr);
        return live_blocks(ctx);
    }
    int live_blocks(const DriverContext* ctx) const { return qshost::pool_stats(ctx->pool).live_blocks; }
    // The driver's blocks in the context's pool that nothing the host holds reaches.
    static int driver_blocks(const DriverContext* ctx, const std::vector<uint32_t>& held) {
        int n = 0;
        for (const qshost::LiveBlock& b : qshost::live_blocks(held)) n += b.pool == ctx->pool;
        return n;
    }

    // The client calls in the order they were made.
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
    // The statements exactly as they reached the server.
    std::vector<std::string> statements() const { return server_.statements(); }

    // CMD_LIST_DATA_TYPES, as send asks it, under every allocation failure:
    // no list and nothing left behind, until the list is answered.
    void run_type_list_until_memory_suffices(const std::function<void()>& send) {
        run_until_memory_suffices(AllocationFailureCase{
            .what = "type list",
            .send = send,
            .give_back = [this] { if (ctx_->result) drv_list_free(ctx_->pool, ptr_from_u32<HostList>(ctx_->result)); },
            .outcome = {0, "", ""},
            .ran_through = [](const DriverContext* ctx) { return ctx->result != 0; },
        });
    }

    // Sends the case's command with the first, second, ... host allocation
    // failing, until a run gets through.  Every failed run must answer the
    // case's outcome, and every run must leave the context's pool as it was
    // once what the command handed over is given back.
    void run_until_memory_suffices(const AllocationFailureCase& c, int limit = 100) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> kept;
        const int before = c.host_keeps_result ? driver_blocks(ctx_, kept) : live_blocks(ctx_);
        for (int n = 1; n <= limit; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " failing");
            qshost::fail_allocation(n);
            c.send();
            qshost::fail_allocation(0);
            const bool through = c.ran_through(ctx_);
            const int32_t code = ctx_->return_code;
            const std::string message = ctx_->message;
            if (c.host_keeps_result && ctx_->result) kept.push_back(+ctx_->result);
            c.give_back();
            const int left = (c.host_keeps_result ? driver_blocks(ctx_, kept) : live_blocks(ctx_)) - before;
            EXPECT_EQ(left, 0) << "blocks left allocated";
            if (through) {
                qshost::release_reached(kept);
                return;
            }
            EXPECT_EQ(code, c.outcome.return_code);
            const bool expected_message =
                message == c.outcome.message || (!c.outcome.other_message.empty() && message == c.outcome.other_message);
            EXPECT_TRUE(expected_message) << message;
            if (left != 0 || code != c.outcome.return_code || !expected_message) {
                qshost::release_reached(kept);
                return;
            }
        }
        qshost::release_reached(kept);
        ADD_FAILURE() << "still failing after " << limit << " allocations";
    }
    void run_until_memory_suffices(const std::vector<AllocationFailureCase>& table, int limit = 100) {
        for (const AllocationFailureCase& c : table) run_until_memory_suffices(c, limit);
    }

    // What the strict checks find: each violation the server journaled and
    // each rule that never answered, one line each; empty when none.
    std::string strict_report() const {
        std::string report;
        for (const std::string& v : server_.violations()) report += "\n  violation: " + v;
        for (const std::string& u : server_.unused_rules()) report += "\n  unused: " + u;
        return report;
    }

    HINSTANCE instance_ = 0;
    DriverContext* ctx_ = nullptr;
    sim::Server server_;

private:
    // The end of the test as the end of a host's run: the contexts still
    // connected are disconnected, the host's objects given back, and every
    // block the test's commands left in a pool or the global heap fails it.
    void check_nothing_leaked() {
        qshost::close_application();
        std::vector<qshost::LiveBlock> blocks = qshost::live_blocks();
        std::erase_if(blocks, [&](const qshost::LiveBlock& b) {
            return std::find(blocks_before_.begin(), blocks_before_.end(), b.block) != blocks_before_.end();
        });
        std::vector<win16::GlobalBlockInfo> global = win16::global_blocks();
        std::erase_if(global, [&](const win16::GlobalBlockInfo& g) {
            return std::find(global_before_.begin(), global_before_.end(), g.handle) != global_before_.end();
        });
        const std::string leaks = qshost::describe_leaks(blocks, global);
        if (!leaks.empty()) ADD_FAILURE() << "leaked at the end of the test: " << leaks;
        for (const win16::HeldDC& held : win16::held_dcs())
            ADD_FAILURE() << "DC " << held.dc << " of window " << held.window << " never released";
    }

    // The strict checks, once per test.
    void check_server_strictly() {
        const std::string report = strict_report();
        if (!report.empty()) ADD_FAILURE() << "the simulated server was not used as scripted:" << report;
    }

    qshost::DispatchEntry entry_;
    bool server_installed_ = false;
    std::vector<const void*> blocks_before_;  // left by earlier tests: reported there
    std::vector<HGLOBAL> global_before_;
};
