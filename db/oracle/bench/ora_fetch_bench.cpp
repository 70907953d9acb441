// The column-list fetch and the host-variable fetch (commands 53 to 56,
// array form) through the driver's dispatch entry, against the same rows
// fetched through the client library directly into buffers of the same
// shape, without and with the conversions into host values that any host
// needs.  Each reads 100,000 rows of 8 mixed columns, Block=100.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "db/common/bench/fetch_bench.h"
#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/host_services.h"
#include "db/common/lib_entry.h"
#include "db/oracle/ora_bind.h"
#include "db/oracle/ora_driver.h"
#include "platform/host/host_control.h"
#include "platform/oci/oci.h"
#include "platform/sim/sim.h"

extern "C" const win16::ModuleResources qs_module_resources;

namespace {

const char kQuery[] = "SELECT ID, NAME, SAL, RATE, HIRED, CODE, QTY, NOTE FROM BIG";
constexpr int kBlock = 100;
constexpr size_t kRateColumn = 3;

std::unique_ptr<sim::Server> make_server(int row_count) {
    using sim::Kind;
    auto server = std::make_unique<sim::Server>();
    server->add_login({"scott", "tiger", "@BENCH", std::nullopt});
    server->add_rule(sim::query_rule(
        kQuery,
        {sim::column("ID", Kind::Number, 0, 9, 0), sim::column("NAME", Kind::Text, 20),
         sim::column("SAL", Kind::Number, 0, 7, 2), sim::column("RATE", Kind::Float), sim::column("HIRED", Kind::Date),
         sim::column("CODE", Kind::FixedText, 3), sim::column("QTY", Kind::Number, 0, 4, 0),
         sim::column("NOTE", Kind::Text, 30)},
        fetch_bench_rows(row_count)));
    return server;
}

struct Session : BenchDriverSession {
    explicit Session(int row_count) : BenchDriverSession(make_server(row_count), qs_module_resources, QS_ORACLE_ROUT) {
        log_in("scott", "tiger", "@BENCH", "Block=100");
        send(CMD_OPEN_DATABASE);
    }
};

// Rows per second through the dispatch entry, the host's buffers attached
// to the described columns as the host does.
void DriverPath(benchmark::State& state) {
    const int row_count = static_cast<int>(state.range(0));
    Session s(row_count);
    BenchColumnBuffers buffers;
    uint64_t rows = 0;
    for (auto _ : state) {
        qshost::set_text(s.ctx, &s.ctx->text, kQuery);
        s.ctx->word_arg = 1;
        s.send(CMD_PREPARE_SELECT);
        s.send(CMD_DESCRIBE_RESULT);
        buffers.attach(s.ctx);
        s.send(CMD_BIND_RESULT);
        s.send(CMD_EXECUTE_SELECT);
        for (;;) {
            s.send(CMD_FETCH);
            if (s.ctx->return_code != 0 && s.ctx->return_code != 2) break;
            ++rows;
        }
        s.server->clear_journal();
    }
    if (rows != static_cast<uint64_t>(row_count) * state.iterations()) state.SkipWithError("rows were lost");
    state.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

// Rows per second through commands 53 to 56, the host's variables
// described by the driver as the host's embedded SQL uses them; the FLOAT
// column goes into a double, as the column-list path describes it, so that
// the client converts every column as it does for the other two paths.
void HostVariablePath(benchmark::State& state) {
    const int row_count = static_cast<int>(state.range(0));
    Session s(row_count);
    BenchHostVariables variables;
    uint64_t rows = 0;
    for (auto _ : state) {
        qshost::set_text(s.ctx, &s.ctx->text, kQuery);
        s.ctx->word_arg = 1;
        s.send(CMD_PREPARE_SELECT);
        s.send(CMD_GET_COLUMN_COUNT);
        variables.give(s.ctx, s.ctx->result);
        s.send(CMD_DESCRIBE_COLUMNS);
        variables.entries[kRateColumn].host_type = 3;
        variables.attach_storage();
        s.send(CMD_BIND_COLUMNS);
        s.send(CMD_EXECUTE_SELECT);
        for (;;) {
            s.send(CMD_FETCH_NEXT);
            if (s.ctx->return_code != 0 && s.ctx->return_code != 2) break;
            ++rows;
        }
        s.server->clear_journal();
    }
    if (rows != static_cast<uint64_t>(row_count) * state.iterations()) state.SkipWithError("rows were lost");
    state.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

// The client library's define shapes of the benchmark's columns, as the driver chooses them.
struct DirectColumn {
    int type;
    int32_t length;
};
constexpr DirectColumn kDirectColumns[] = {{5, 40}, {1, 21}, {5, 40}, {4, 8}, {12, 7}, {5, 4}, {5, 40}, {1, 31}};
constexpr int kColumns = 8;

// The block buffers of the direct paths, defined on the cursor.
struct DirectBlock {
    std::vector<std::vector<char>> buffers;
    std::vector<int16_t> indicators = std::vector<int16_t>(kColumns * kBlock);
    std::vector<uint16_t> lengths = std::vector<uint16_t>(kColumns * kBlock);

    void define(OciArea* cursor) {
        buffers.clear();
        for (int j = 0; j < kColumns; ++j) {
            const DirectColumn& c = kDirectColumns[j];
            buffers.emplace_back(static_cast<size_t>(c.length) * kBlock);
            const size_t part = static_cast<size_t>(j) * kBlock;
            odefin(cursor, j + 1, buffers.back().data(), c.length, c.type, -1, &indicators[part], nullptr, -1, -1,
                   &lengths[part], nullptr);
        }
    }
};

// Fetches every row of the query in blocks; convert_block(rows) sees each block.  Answers the rows.
template <typename ConvertBlock>
uint64_t fetch_all(OciArea* cursor, ConvertBlock convert_block) {
    oexec(cursor);
    int32_t seen = 0;
    uint64_t rows = 0;
    for (;;) {
        ofen(cursor, kBlock);
        const int32_t fetched = cursor->rows_processed - seen;
        seen = cursor->rows_processed;
        convert_block(fetched);
        rows += static_cast<uint64_t>(fetched);
        if (cursor->return_code == ORA_ERR_NO_DATA || (cursor->return_code != 0 && cursor->return_code != 1405)) break;
    }
    return rows;
}

// The same rows through the client library straight into define buffers of
// the shapes the driver uses: no dispatch, no conversion into host values.
void DirectPath(benchmark::State& state) {
    Session s(static_cast<int>(state.range(0)));
    OciArea* cursor = ptr_from_u32<OciArea>(s.ctx->dbms_handle);
    DirectBlock block;
    uint64_t rows = 0;
    for (auto _ : state) {
        oparse(cursor, kQuery, -1, 1, 1);
        block.define(cursor);
        rows += fetch_all(cursor, [](int32_t) {});
        s.server->clear_journal();
    }
    state.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

// One row as a host holds it.
struct HostRow {
    HostDecimal id, sal, qty;
    char name[21], code[4], note[31];
    double rate;
    HostDateTime hired;
    int32_t status[kColumns];
};

// A text of the block, length n, into a host text of size room + 1.
void copy_text(char* out, const char* value, size_t n, size_t room) {
    n = std::min(n, room);
    std::memcpy(out, value, n);
    out[n] = '\0';
}

void decimal_from_block(HostDecimal* out, const char* value, uint16_t n) {
    char text[41];
    copy_text(text, value, n, sizeof text - 1);
    host_decimal_from_text(out, text);
}

// The direct path plus the per-value work any host needs: decimal texts
// into host decimals through the host service, doubles cut to 15
// significant digits, dates into host dates, texts copied with their NUL,
// a status per value.  The dispatch and the driver's bookkeeping are what
// the driver paths add to this.
void ConversionPath(benchmark::State& state) {
    Session s(static_cast<int>(state.range(0)));
    OciArea* cursor = ptr_from_u32<OciArea>(s.ctx->dbms_handle);
    DirectBlock block;
    HostRow row{};
    uint64_t rows = 0;
    auto convert_block = [&block, &row](int32_t fetched) {
        for (int32_t r = 0; r < fetched; ++r) {
            auto value = [&block, r](int j) {
                return block.buffers[static_cast<size_t>(j)].data() + static_cast<size_t>(r) * static_cast<size_t>(kDirectColumns[j].length);
            };
            auto length = [&block, r](int j) { return block.lengths[static_cast<size_t>(j * kBlock + r)]; };
            for (int j = 0; j < kColumns; ++j) row.status[j] = block.indicators[static_cast<size_t>(j * kBlock + r)] == -1 ? -1 : 0;
            decimal_from_block(&row.id, value(0), length(0));
            copy_text(row.name, value(1), length(1), sizeof row.name - 1);
            decimal_from_block(&row.sal, value(2), length(2));
            double rate;
            std::memcpy(&rate, value(3), sizeof rate);
            row.rate = ora_cut_to_15_digits(rate);
            ora_date_from_oracle(&row.hired, reinterpret_cast<const unsigned char*>(value(4)));
            copy_text(row.code, value(5), strnlen(value(5), sizeof row.code - 1), sizeof row.code - 1);
            decimal_from_block(&row.qty, value(6), length(6));
            if (row.status[7] == 0) copy_text(row.note, value(7), length(7), sizeof row.note - 1);
            benchmark::DoNotOptimize(row);
        }
    };
    for (auto _ : state) {
        oparse(cursor, kQuery, -1, 1, 1);
        block.define(cursor);
        rows += fetch_all(cursor, convert_block);
        s.server->clear_journal();
    }
    if (rows != static_cast<uint64_t>(state.range(0)) * state.iterations()) state.SkipWithError("rows were lost");
    state.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

// 100,000 rows is the figure the README quotes; 10,000 shows the cost per row stays the same.
BENCHMARK(DirectPath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ConversionPath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(DriverPath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(HostVariablePath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
