// The column-list fetch and the host-variable fetch (commands 53 to 56)
// through the driver's dispatch entry, against the same rows fetched
// through the CAE client directly into an SQLDA of the variables the
// driver binds, without and with the conversions into host values that
// any host needs.  Each reads 100,000 rows of 8 mixed columns, one request
// a row as the driver makes it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "db/common/bench/fetch_bench.h"
#include "db/common/commands.h"
#include "db/common/host_services.h"
#include "db/ibmdb2/ibm_driver.h"
#include "db/ibmdb2/ibm_fetch.h"
#include "db/ibmdb2/ibm_statements.h"
#include "platform/cae/cae.h"
#include "platform/sim/sim.h"

extern "C" const win16::ModuleResources qs_module_resources;

namespace {

const char kQuery[] = "SELECT ID, NAME, SAL, RATE, HIRED, CODE, QTY, NOTE FROM QS.BIG";
constexpr int kColumns = 8;

std::unique_ptr<sim::Server> make_server(int row_count) {
    auto server = std::make_unique<sim::Server>();
    server->add_directory_entry({"BENCH", "BENCH", "node1"});
    sim::ClientDatabase database;
    database.name = "BENCH";
    database.platform = "db2_2";
    database.authorization_id = "BOB";
    server->add_client_database(database);
    server->add_rule(sim::query_rule(
        kQuery, fetch_bench_columns({"ID", "NAME", "SAL", "RATE", "HIRED", "CODE", "QTY", "NOTE"}),
        fetch_bench_rows(row_count)));
    return server;
}

struct Session : BenchDriverSession {
    explicit Session(int row_count) : BenchDriverSession(make_server(row_count), qs_module_resources, QS_IBM_ROUT) {
        send(CMD_LOGIN);
        open_database("bob", "pw", "BENCH");
    }
    // The query prepared and opened in the context's cursor slot.
    void open() {
        qshost::set_text(ctx, &ctx->text, kQuery);
        send(CMD_PREPARE_SELECT);
        send(CMD_EXECUTE_SELECT);
    }
};

// Rows per second through the dispatch entry, the host's buffers attached
// to the described columns as the host does.
void DriverPath(benchmark::State& state) {
    Session s(static_cast<int>(state.range(0)));
    BenchColumnBuffers buffers;
    uint64_t rows = 0;
    for (auto _ : state) {
        s.open();
        s.ctx->word_arg = 1;
        s.send(CMD_DESCRIBE_RESULT);
        buffers.attach(s.ctx);
        s.send(CMD_BIND_RESULT);
        rows += s.fetch_until_end(CMD_FETCH);
    }
    count_rows(state, rows);
}

// Rows per second through commands 53 to 56 into host variables.
void HostVariablePath(benchmark::State& state) {
    Session s(static_cast<int>(state.range(0)));
    BenchHostVariables variables;
    uint64_t rows = 0;
    for (auto _ : state) {
        s.open();
        s.send(CMD_GET_COLUMN_COUNT);
        variables.give(s.ctx, s.ctx->result);
        s.send(CMD_DESCRIBE_COLUMNS);
        variables.attach_storage();
        s.send(CMD_BIND_COLUMNS);
        rows += s.fetch_until_end(CMD_FETCH_NEXT);
    }
    count_rows(state, rows);
}

// The variables of the direct paths: the types and lengths the driver
// binds the benchmark's columns with, one after another in one row.
struct DirectColumn {
    int16_t sqltype, sqllen;
};
constexpr DirectColumn kDirectColumns[kColumns] = {
    {CAE_SQL_INTEGER + 1, 4},     {CAE_SQL_VARCHAR + 1, 20}, {CAE_SQL_DECIMAL + 1, cae_decimal_length(7, 2)},
    {CAE_SQL_FLOAT + 1, 8},       {CAE_SQL_DATE + 1, CAE_DATE_LENGTH}, {CAE_SQL_CHAR + 1, 3},
    {CAE_SQL_SMALLINT + 1, 2},    {CAE_SQL_VARCHAR + 1, 30},
};
constexpr size_t kDirectRoom = 44;  // bytes of each variable, as the driver's widest host buffer

struct DirectRow {
    CaeSqlda sqlda = {};
    int16_t indicators[kColumns] = {};
    char data[kColumns][kDirectRoom] = {};
    CaeSqlca sqlca = {};

    DirectRow() {
        sqlda.sqln = kColumns;
        sqlda.sqld = kColumns;
        for (int j = 0; j < kColumns; ++j) {
            sqlda.sqlvar[j].sqltype = kDirectColumns[j].sqltype;
            sqlda.sqlvar[j].sqllen = kDirectColumns[j].sqllen;
            sqlda.sqlvar[j].sqldata = data[j];
            sqlda.sqlvar[j].sqlind = &indicators[j];
        }
    }
    // One request on the section, as the driver makes each.
    void request(uint16_t call_type, uint16_t section, bool into_sqlda) {
        cae_rt_start(ibm_program_id(IBM_STATEMENTS_PACKAGE), nullptr, &sqlca);
        if (into_sqlda) cae_rt_use_descriptor(CAE_DESCRIPTOR_CALLER, &sqlda, nullptr);
        cae_rt_call(call_type, section, 0, into_sqlda ? CAE_DESCRIPTOR_CALLER : 0, nullptr);
        cae_rt_stop(nullptr);
    }
};

// Prepares and opens the query in the first normal slot's section and
// fetches every row; convert(row) sees each.
template <typename Convert>
uint64_t fetch_all(DirectRow& row, Convert convert) {
    const uint16_t section = IBM_FIRST_NORMAL_SLOT_SECTION;
    cae_rt_start(ibm_program_id(IBM_STATEMENTS_PACKAGE), nullptr, &row.sqlca);
    cae_rt_set_text(static_cast<uint16_t>(std::strlen(kQuery)), kQuery, nullptr);
    cae_rt_call(CAE_CALL_PREPARE, section, 0, 0, nullptr);
    cae_rt_stop(nullptr);
    row.request(CAE_CALL_OPEN, section, false);
    uint64_t rows = 0;
    for (;;) {
        row.request(CAE_CALL_FETCH, section, true);
        if (row.sqlca.sqlcode != 0) break;
        convert(row);
        ++rows;
    }
    row.request(CAE_CALL_CLOSE, section, false);
    return rows;
}

// Rows per second of fetch_all, the journal given back after each pass.
template <typename Convert>
void fetch_directly(benchmark::State& state, Convert convert) {
    Session s(static_cast<int>(state.range(0)));
    DirectRow row;
    uint64_t rows = 0;
    for (auto _ : state) {
        rows += fetch_all(row, convert);
        s.server->clear_journal();
    }
    count_rows(state, rows);
}

// The same rows through the client straight into the variables: no
// dispatch, no conversion into host values.
void DirectPath(benchmark::State& state) {
    fetch_directly(state, [](const DirectRow&) {});
}

// One row as a host holds it.
struct HostRow {
    int32_t id;
    char name[21], code[4], note[31];
    HostDecimal sal;
    double rate;
    HostDateTime hired;
    int16_t qty;
    int32_t status[kColumns];
};

// A length-prefixed value into a host text of `room` bytes with its NUL.
void copy_varying(char* out, const char* value, size_t room) {
    uint16_t n;
    std::memcpy(&n, value, sizeof n);
    n = static_cast<uint16_t>(std::min<size_t>(n, room - 1));
    std::memcpy(out, value + sizeof n, n);
    out[n] = '\0';
}

// The direct path plus the per-value work any host needs: the packed
// decimal through its text into a host decimal by the host service, the
// date text into a host date, texts copied with their NUL, a status per
// value.
void ConversionPath(benchmark::State& state) {
    HostRow host{};
    fetch_directly(state, [&host](const DirectRow& r) {
        for (int j = 0; j < kColumns; ++j) host.status[j] = r.indicators[j] == CAE_INDICATOR_NULL ? -1 : 0;
        std::memcpy(&host.id, r.data[0], sizeof host.id);
        copy_varying(host.name, r.data[1], sizeof host.name);
        char sal[IBM_PACKED_TEXT_SIZE];
        ibm_packed_decimal_to_text(sal, reinterpret_cast<const uint8_t*>(r.data[2]), kDirectColumns[2].sqllen);
        host_decimal_from_text(&host.sal, sal);
        std::memcpy(&host.rate, r.data[3], sizeof host.rate);
        ibm_parse_date(&host.hired, r.data[4], IBM_KIND_DATE);
        std::memcpy(host.code, r.data[5], 3);
        host.code[3] = '\0';
        std::memcpy(&host.qty, r.data[6], sizeof host.qty);
        if (host.status[7] == 0) copy_varying(host.note, r.data[7], sizeof host.note);
        benchmark::DoNotOptimize(host);
    });
}

// 100,000 rows is the figure the README quotes; 10,000 shows the cost per row stays the same.
BENCHMARK(DirectPath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ConversionPath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(DriverPath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(HostVariablePath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
