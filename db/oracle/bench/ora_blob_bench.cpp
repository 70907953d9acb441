// A 16 MiB LONG RAW value read through CMD_READ_BLOB and written through
// CMD_WRITE_BLOB (7.3: in pieces of 31744 bytes both ways), against the
// same bytes copied directly: a plain memcpy between two buffers already
// in use, and a memcpy from the server's value into a fresh block of the
// host's pool (the least a read into a new host block costs).  Figures are
// bytes per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "db/common/bench/blob_bench.h"
#include "db/common/commands.h"
#include "db/common/host_services.h"
#include "db/common/lib_entry.h"
#include "db/oracle/ora_driver.h"
#include "platform/host/host_control.h"
#include "platform/oci/oci_control.h"
#include "platform/sim/sim.h"

// Times two driver paths and two plain copies over the same number of bytes. Session sets up a
// simulated server with canned replies, logs in and fills the column, table and pool arguments,
// which then stay in the context for the whole loop. The driver loops add only the text and, for
// writing, the block, then send one command per iteration and check its outcome. Any driver path
// needs the server installed and the login done first.
extern "C" const win16::ModuleResources qs_module_resources;

namespace {

constexpr uint32_t kSize = kBlobBenchSize;
// The rule answers this text, and the read passes "DOC" and "from T where ID = 1" separately, so
// the three have to be changed together.
const char kSelect[] = "select DOC from T where ID = 1";

struct Session {
    std::unique_ptr<sim::Server> server = std::make_unique<sim::Server>();
    HINSTANCE instance = 0;
    DriverContext* ctx = nullptr;
    // Handed to the driver as fourth_arg; the blocks it answers are freed against this same pool.
    HostPool* pool = host_pool_create(0);

    Session() {
        server->add_login({"scott", "tiger", "@BENCH", std::nullopt});
        sim::Column doc = sim::column("DOC", sim::Kind::LongRaw);
        server->add_rule(sim::query_rule(kSelect, {doc}, {{sim::Value::of_bytes(blob_bench_bytes())}}));
        // The two statements of a write. Each reports one affected row, and the write loop accepts
        // no result but 1.
        for (const char* sql : {"SAVEPOINT QS_BLOB_UPDATE", "update T set DOC = :1 where ID = 1"}) {
            sim::Rule rule;
            rule.match.text = sql;
            rule.reply.rows_affected = 1;
            server->add_rule(rule);
        }
        sim::install(server.get());
        instance = win16::register_module(&qs_module_resources);
        drv_lib_main(instance, 0, qs_module_resources.heap_size, const_cast<char*>(""));
        ctx = qshost::new_context(QS_ORACLE_ROUT);
        qshost::set_text(ctx, &ctx->log_id, "scott");
        qshost::set_text(ctx, &ctx->log_pass, "tiger");
        qshost::set_text(ctx, &ctx->server_name, "@BENCH");
        send(CMD_LOGIN);
        send(CMD_OPEN_DATABASE);
        ctx->second_arg = u32_from_ptr("DOC");
        ctx->third_arg = u32_from_ptr("T");
        ctx->fourth_arg = u32_from_ptr(pool);
        ctx->sixth_arg = 1;
    }
    // The disconnect needs the context and the installed server, so it comes first. The server is
    // uninstalled in the body, before the member that owns it is destroyed.
    ~Session() {
        send(CMD_DISCONNECT);
        qshost::free_context(ctx);
        host_pool_destroy(pool);
        win16::unregister_module(instance);
        sim::install(nullptr);
    }
    void send(uint16_t command) {
        ctx->command = command;
        QS_ORACLE_ROUT(ctx);
    }
};

void ReadThroughDriver(benchmark::State& state) {
    Session s;
    qshost::set_text(s.ctx, &s.ctx->text, "from T where ID = 1");
    for (auto _ : state) {
        s.send(CMD_READ_BLOB);
        auto* block = ptr_from_u32<uint8_t>(s.ctx->result);
        uint32_t length = 0;
        // The block begins with a four-byte length. A null block leaves length at 0 and so fails
        // the same check.
        if (block) std::memcpy(&length, block, 4);
        if (length != kSize) state.SkipWithError("the value did not come whole");
        // Freed in each iteration, or the pool would grow by 16 MiB a round.
        host_mem_free(s.pool, block);
        // Keeps the journal from growing with the number of iterations.
        s.server->clear_journal();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

// The session is here for its pool; the driver takes no part in the loop.
void ReadDirect(benchmark::State& state) {
    Session s;
    blob_bench_copy_into_new_block(state, s.pool);
}

void WriteThroughDriver(benchmark::State& state) {
    Session s;
    // Has to outlive the loop, because first_arg holds the address of its data.
    std::vector<uint8_t> block = blob_bench_block();
    qshost::set_text(s.ctx, &s.ctx->text, "where ID = 1");
    s.ctx->first_arg = u32_from_ptr(block.data());
    for (auto _ : state) {
        s.send(CMD_WRITE_BLOB);
        if (s.ctx->return_code != 0 || s.ctx->result != 1) state.SkipWithError("the update failed");
        s.server->clear_journal();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void CopyDirect(benchmark::State& state) { blob_bench_copy_between_buffers(state); }

BENCHMARK(CopyDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadThroughDriver)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteThroughDriver)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
