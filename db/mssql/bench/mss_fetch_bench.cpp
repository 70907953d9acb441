// The column-list fetch (CMD_FETCH) and the host-variable fetch (commands
// 53 to 56) through the driver's dispatch entry, against the same rows
// fetched through the client library directly: dbbind into buffers of the
// same shapes and dbnextrow, without and with the conversions into host
// values that any host needs.  Each reads 100,000 rows of 8 mixed columns.
// Also a 16 MiB image value read through CMD_READ_BLOB and written through
// CMD_WRITE_BLOB on the host's second context, against the same bytes
// copied directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "db/common/bench/blob_bench.h"
#include "db/common/bench/fetch_bench.h"
#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/host_services.h"
#include "db/common/lib_entry.h"
#include "db/dblib/common/dblib_driver.h"
#include "db/mssql/mss_driver.h"
#include "platform/dblib/dblib.h"
#include "platform/dblib/dblib_control.h"
#include "platform/host/host_control.h"
#include "platform/sim/sim.h"

extern "C" const win16::ModuleResources qs_module_resources;

namespace {

const char kQuery[] = "select id, name, sal, rate, hired, code, qty, note from big";
constexpr int kColumns = 8;
// The server journals every client call; each path gives back its journal
// every so many rows, so that its memory does not grow with the rows read.
constexpr uint64_t kJournalRows = 1000;

void row_read(sim::Server& server, uint64_t* rows) {
    if (++*rows % kJournalRows == 0) server.clear_journal();
}

std::unique_ptr<sim::Server> make_server(int row_count) {
    using sim::Kind;
    auto server = std::make_unique<sim::Server>();
    server->add_server({"BENCH", {"master"}, "master"});
    server->add_login({"bob", "pw", "BENCH", std::nullopt});
    server->add_rule(sim::query_rule(
        kQuery,
        {sim::column("id", Kind::Int4), sim::column("name", Kind::Text, 20), sim::column("sal", Kind::Number, 0, 7, 2),
         sim::column("rate", Kind::Float8), sim::column("hired", Kind::FineDate),
         sim::column("code", Kind::FixedText, 3), sim::column("qty", Kind::Int2), sim::column("note", Kind::Text, 30)},
        fetch_bench_rows(row_count)));
    // The login asks the language's date order; no answer keeps mdy.
    for (const char* sql : {"select @@langid ", "select dateformat from master.dbo.syslanguages where langid = 0"}) {
        sim::Rule r;
        r.match.text = sql;
        r.optional = true;
        server->add_rule(r);
    }
    return server;
}

// The client library's state starts afresh for each session.
struct Session : BenchDriverSession {
    explicit Session(int row_count)
        : BenchDriverSession((dblib::reset(), make_server(row_count)), qs_module_resources, QS_MSS_ROUT) {
        log_in("bob", "pw", "BENCH");
    }
    // The painters prepare the SELECT for their rows (word_arg 1: executed
    // at once, not only described); the embedded SQL executes it.
    void execute(uint16_t command) {
        qshost::set_text(ctx, &ctx->text, kQuery);
        ctx->word_arg = 1;
        send(command);
    }
    DBPROC dbproc() const { return static_cast<DBPROC>(ctx->dbms_handle & 0xFFFFu); }
};

// Rows per second through CMD_FETCH, the host's buffers attached to the
// described columns as the painters do.
void DriverPath(benchmark::State& state) {
    Session s(static_cast<int>(state.range(0)));
    BenchColumnBuffers buffers;
    uint64_t rows = 0;
    for (auto _ : state) {
        s.execute(CMD_PREPARE_SELECT);
        s.send(CMD_DESCRIBE_RESULT);
        buffers.attach(s.ctx);
        s.send(CMD_BIND_RESULT);
        for (;;) {
            s.send(CMD_FETCH);
            if (s.ctx->return_code != 0 && s.ctx->return_code != 2) break;
            row_read(*s.server, &rows);
        }
        s.server->clear_journal();
    }
    count_rows(state, rows);
}

// Rows per second through commands 53 to 56 into the host's variables as
// the driver describes them; the decimal variable is a HostDecimal.
void HostVariablePath(benchmark::State& state) {
    Session s(static_cast<int>(state.range(0)));
    BenchHostVariables variables;
    uint64_t rows = 0;
    for (auto _ : state) {
        s.execute(CMD_EXECUTE);
        s.send(CMD_GET_COLUMN_COUNT);
        variables.give(s.ctx, s.ctx->result);
        s.send(CMD_DESCRIBE_COLUMNS);
        variables.attach_storage();
        s.send(CMD_BIND_COLUMNS);
        for (;;) {
            s.send(CMD_FETCH_NEXT);
            if (s.ctx->return_code != 0 && s.ctx->return_code != 2) break;
            row_read(*s.server, &rows);
        }
        s.server->clear_journal();
    }
    count_rows(state, rows);
}

// One row as the direct paths bind it: the shapes the column-list path
// chooses for the benchmark's columns.
struct DirectRow {
    int32_t id;
    char name[21];
    char sal[44];
    double rate;
    unsigned char hired[20];
    char code[4];
    int16_t qty;
    char note[31];
};

void bind_direct(DBPROC dbproc, DirectRow* row) {
    dbbind(dbproc, 1, INTBIND, 44, &row->id);
    dbbind(dbproc, 2, NTBSTRINGBIND, sizeof row->name, row->name);
    dbbind(dbproc, 3, NTBSTRINGBIND, sizeof row->sal, row->sal);
    dbbind(dbproc, 4, FLT8BIND, 44, &row->rate);
    dbbind(dbproc, 5, DATETIMEBIND, sizeof row->hired, row->hired);
    dbbind(dbproc, 6, NTBSTRINGBIND, sizeof row->code, row->code);
    dbbind(dbproc, 7, SMALLBIND, 44, &row->qty);
    dbbind(dbproc, 8, NTBSTRINGBIND, sizeof row->note, row->note);
}

// Sends the query and reads every row; convert(row) sees each.  Answers the rows.
template <typename Convert>
uint64_t fetch_all(sim::Server& server, DBPROC dbproc, DirectRow* row, Convert convert) {
    dbcmd(dbproc, kQuery);
    dbsqlexec(dbproc);
    dbresults(dbproc);
    bind_direct(dbproc, row);
    uint64_t rows = 0;
    while (dbnextrow(dbproc) != DB_NO_MORE_ROWS) {
        convert();
        row_read(server, &rows);
    }
    dbresults(dbproc);
    return rows;
}

// The same rows through the client library straight into the buffers: no
// dispatch, no conversion into host values.
void DirectPath(benchmark::State& state) {
    Session s(static_cast<int>(state.range(0)));
    DirectRow row{};
    uint64_t rows = 0;
    for (auto _ : state) {
        rows += fetch_all(*s.server, s.dbproc(), &row, [] {});
        s.server->clear_journal();
    }
    count_rows(state, rows);
}

// The direct path plus the per-value work any host needs: the decimal
// text into a host decimal through the host service, the date into a host
// date, an indicator per value from dbdatlen.
void ConversionPath(benchmark::State& state) {
    Session s(static_cast<int>(state.range(0)));
    const DBPROC dbproc = s.dbproc();
    DirectRow row{};
    HostDecimal sal{};
    HostDateTime hired{};
    int32_t indicators[kColumns];
    uint64_t rows = 0;
    auto convert = [&] {
        for (int j = 0; j < kColumns; ++j) indicators[j] = dbdatlen(dbproc, static_cast<int16_t>(j + 1)) ? 0 : -1;
        host_decimal_from_text(&sal, row.sal);
        drv_dblib_datetime_to_host(&hired, row.hired, 0);
        benchmark::DoNotOptimize(sal);
        benchmark::DoNotOptimize(hired);
        benchmark::DoNotOptimize(indicators);
    };
    for (auto _ : state) {
        rows += fetch_all(*s.server, dbproc, &row, convert);
        s.server->clear_journal();
    }
    count_rows(state, rows);
}

// ---- A long value ----

constexpr uint32_t kBlobSize = kBlobBenchSize;
const char kBlobName[] = "big.doc:1";
const char kBlobRest[] = "from big where id = 1";

std::unique_ptr<sim::Server> make_blob_server() {
    auto server = make_server(0);
    server->add_long_value(kBlobName, sim::Value::of_bytes(blob_bench_bytes()));
    for (const char* sql : {"SELECT doc from big where id = 1", " select doc  from big where id = 1",
                            "SELECT big.doc from big where id = 1"})
        server->add_rule(
            sim::query_rule(sql, {sim::column("doc", sim::Kind::Image)}, {{sim::Value::of_stored(kBlobName)}}));
    return server;
}

// The main context and the host's second context, both logged in.
struct BlobSession : BenchDriverSession {
    DriverContext* second = qshost::new_context(QS_MSS_ROUT);
    HostPool* pool = host_pool_create(0);

    BlobSession() : BenchDriverSession((dblib::reset(), make_blob_server()), qs_module_resources, QS_MSS_ROUT) {
        log_in("bob", "pw", "BENCH");
        qshost::set_text(second, &second->log_id, "bob");
        qshost::set_text(second, &second->log_pass, "pw");
        qshost::set_text(second, &second->server_name, "BENCH");
        send_to(second, CMD_LOGIN);
        ctx->second_connection = second;
        qshost::set_text(ctx, &ctx->text, kBlobRest);
        ctx->second_arg = u32_from_ptr("doc");
        ctx->third_arg = u32_from_ptr("big");
        ctx->fourth_arg = u32_from_ptr(pool);
        ctx->sixth_arg = 1;
    }
    ~BlobSession() {
        send_to(second, CMD_DISCONNECT);
        qshost::free_context(second);
        host_pool_destroy(pool);
    }
    void send_to(DriverContext* to, uint16_t command) {
        to->command = command;
        entry(to);
    }
};

void BlobReadThroughDriver(benchmark::State& state) {
    BlobSession s;
    for (auto _ : state) {
        s.send(CMD_READ_BLOB);
        auto* block = ptr_from_u32<uint8_t>(s.ctx->result);
        uint32_t length = 0;
        if (block) std::memcpy(&length, block, 4);
        if (length != kBlobSize) state.SkipWithError("the value did not come whole");
        host_mem_free(s.pool, block);
        s.server->clear_journal();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlobSize);
}

void BlobReadDirect(benchmark::State& state) {
    BlobSession s;
    blob_bench_copy_into_new_block(state, s.pool);
}

// The same read through the client stand-in alone, on the second
// connection: one select and dbreadtext straight into a block of the
// value's size, which a caller that knew the length could allocate.
void BlobReadThroughClient(benchmark::State& state) {
    BlobSession s;
    const DBPROC dbproc = static_cast<DBPROC>(s.second->dbms_handle & 0xFFFFu);
    for (auto _ : state) {
        auto* block = static_cast<uint8_t*>(host_mem_alloc(s.pool, kBlobSize + 4, 1));
        dbsetopt(dbproc, DBTEXTSIZE, "2147483647");
        dbcmd(dbproc, " select doc  from big where id = 1");
        dbsqlexec(dbproc);
        uint32_t total = 0;
        while (dbresults(dbproc) == SUCCEED)
            for (DBINT n; (n = dbreadtext(dbproc, block + 4 + total, 32767)) != DB_NO_MORE_ROWS && n >= 0;)
                total += static_cast<uint32_t>(n);
        std::memcpy(block, &total, 4);
        if (total != kBlobSize) state.SkipWithError("the value did not come whole");
        host_mem_free(s.pool, block);
        s.server->clear_journal();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlobSize);
}

void BlobWriteThroughDriver(benchmark::State& state) {
    BlobSession s;
    std::vector<uint8_t> block = blob_bench_block();
    s.ctx->first_arg = u32_from_ptr(block.data());
    for (auto _ : state) {
        s.send(CMD_WRITE_BLOB);
        if (s.ctx->return_code != 0) state.SkipWithError("the write failed");
        s.server->clear_journal();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlobSize);
}

// The same write through the client stand-in alone: the row located on
// the main connection, the value announced on the second and sent in
// pieces of 32000 bytes straight from the host's block.
void BlobWriteThroughClient(benchmark::State& state) {
    BlobSession s;
    const DBPROC main = static_cast<DBPROC>(s.ctx->dbms_handle & 0xFFFFu);
    const DBPROC second = static_cast<DBPROC>(s.second->dbms_handle & 0xFFFFu);
    const std::vector<uint8_t> block = blob_bench_block();
    for (auto _ : state) {
        dbcmd(main, "SELECT big.doc from big where id = 1");
        dbsqlexec(main);
        dbresults(main);
        dbnextrow(main);
        bool ok = dbwritetext(second, "big.doc", dbtxptr(main, 1), 16, dbtxtimestamp(main, 1), 1, kBlobSize,
                              nullptr) == SUCCEED &&
                  dbsqlok(second) == SUCCEED && dbresults(second) == SUCCEED;
        for (uint32_t at = 0; ok && at < kBlobSize; at += 32000)
            ok = dbmoretext(second, static_cast<DBINT>(std::min<uint32_t>(32000, kBlobSize - at)), block.data() + 4 + at) ==
                 SUCCEED;
        ok = ok && dbsqlok(second) == SUCCEED && dbresults(second) == SUCCEED;
        dbcancel(main);
        if (!ok) state.SkipWithError("the write failed");
        s.server->clear_journal();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlobSize);
}

void BlobCopyDirect(benchmark::State& state) { blob_bench_copy_between_buffers(state); }

// 100,000 rows is the figure the README quotes; 10,000 shows the cost per row stays the same.
BENCHMARK(DirectPath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ConversionPath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(DriverPath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(HostVariablePath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BlobCopyDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BlobReadDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BlobReadThroughClient)->Unit(benchmark::kMillisecond);
BENCHMARK(BlobReadThroughDriver)->Unit(benchmark::kMillisecond);
BENCHMARK(BlobWriteThroughClient)->Unit(benchmark::kMillisecond);
BENCHMARK(BlobWriteThroughDriver)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
