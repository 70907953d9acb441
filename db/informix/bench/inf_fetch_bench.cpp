// The column-list fetch and the host-variable fetch (commands 53 to 56)
// through the driver's dispatch entry, against the same rows fetched
// through the embedded-SQL client directly into items of the shapes the
// driver lays out, without and with the conversions into host values that
// any host needs.  Each reads 100,000 rows of 8 mixed columns.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "db/common/bench/fetch_bench.h"
#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/host_services.h"
#include "db/informix/inf_driver.h"
#include "platform/esql/esql.h"
#include "platform/sim/sim.h"

extern "C" const win16::ModuleResources qs_module_resources;

namespace {

const char kQuery[] = "select id, name, sal, rate, hired, code, qty, note from big";
constexpr size_t kIdColumn = 0;
constexpr uint16_t kHostLong = 22;  // the host's long: INTEGER is fetched as one

std::unique_ptr<sim::Server> make_server(int row_count) {
    using sim::Kind;
    auto server = std::make_unique<sim::Server>();
    sim::NamedServer named{"ol_srv", {"bench"}, "", {7, 10}};
    named.traits["bench"] = {false, false, true, false};
    server->add_server(named);
    server->add_login({"bob", "pw", "ol_srv", std::nullopt});
    sim::Rule version = sim::query_rule(" select owner from 'informix' . systables where tabname = ' VERSION'",
                                        {sim::column("owner", Kind::Text, 20)}, {{sim::Value::of_text("7.10")}});
    server->add_rule(version);
    server->add_rule(sim::query_rule(
        kQuery, fetch_bench_columns({"id", "name", "sal", "rate", "hired", "code", "qty", "note"}),
        fetch_bench_rows(row_count)));
    return server;
}

struct Session : BenchDriverSession {
    explicit Session(int row_count) : BenchDriverSession(make_server(row_count), qs_module_resources, QS_INF_ROUT) {
        send(CMD_LOGIN);
        qshost::set_text(ctx, &ctx->server_name, "ol_srv");
        open_database("bob", "pw", "bench");
    }
    InfConnection* conn() const { return inf_connection(ctx); }
};

// Rows per second through the dispatch entry, the host's buffers attached
// to the described columns as the host does.
void DriverPath(benchmark::State& state) {
    Session s(static_cast<int>(state.range(0)));
    BenchColumnBuffers buffers;
    uint64_t rows = 0;
    for (auto _ : state) {
        qshost::set_text(s.ctx, &s.ctx->text, kQuery);
        s.send(CMD_PREPARE);
        s.send(CMD_EXECUTE);
        s.ctx->word_arg = 1;
        s.send(CMD_DESCRIBE_RESULT);
        buffers.attach(s.ctx);
        static_cast<ColumnEntry*>(s.ctx->column_list->head->item)->host_type = kHostLong;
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
        qshost::set_text(s.ctx, &s.ctx->text, kQuery);
        s.send(CMD_PREPARE);
        s.send(CMD_EXECUTE);
        s.send(CMD_GET_COLUMN_COUNT);
        variables.give(s.ctx, s.ctx->result);
        s.send(CMD_DESCRIBE_COLUMNS);
        variables.entries[kIdColumn].host_type = kHostLong;
        variables.entries[kIdColumn].length = 4;
        variables.attach_storage();
        s.send(CMD_BIND_COLUMNS);
        rows += s.fetch_until_end(CMD_FETCH_NEXT);
    }
    count_rows(state, rows);
}

// The items of the direct paths: the types and lengths the driver's layout
// gives the benchmark's columns, one after another in one row.
struct DirectColumn {
    uint16_t type, length;
};
constexpr DirectColumn kDirectColumns[] = {
    {ESQL_SQL_INTEGER, 44}, {ESQL_SQL_VARCHAR, 21}, {ESQL_SQL_CHAR, 16}, {ESQL_SQL_FLOAT, 44},
    {ESQL_SQL_DATE, 20},    {ESQL_SQL_CHAR, 4},     {ESQL_SQL_SMALLINT, 4}, {ESQL_SQL_VARCHAR, 31},
};
constexpr int kColumns = 8;

struct DirectRow {
    EsqlItem items[kColumns] = {};
    int16_t indicators[kColumns] = {};
    std::vector<char> data;
    EsqlDescriptor descriptor = {};
    size_t offsets[kColumns] = {};

    DirectRow() {
        size_t at = 0;
        for (int j = 0; j < kColumns; ++j) {
            offsets[j] = at;
            at += kDirectColumns[j].length;
        }
        data.assign(at, 0);
        for (int j = 0; j < kColumns; ++j) {
            items[j].type = kDirectColumns[j].type;
            items[j].length = kDirectColumns[j].length;
            items[j].data = data.data() + offsets[j];
            items[j].indicator = &indicators[j];
        }
        descriptor.count = kColumns;
        descriptor.items = items;
    }
    const char* value(int j) const { return data.data() + offsets[j]; }
};

// Opens the query's cursor and fetches every row; convert(row) sees each.
template <typename Convert>
uint64_t fetch_all(Session& s, DirectRow& row, Convert convert) {
    InfConnection* conn = s.conn();
    esql_prepare(conn->statement_name, kQuery);
    esql_declare(conn->cursor_name, conn->statement_name, 0);
    esql_open(conn->cursor_name, nullptr);
    uint64_t rows = 0;
    for (;;) {
        esql_fetch(conn->cursor_name, ESQL_FETCH_NEXT, &row.descriptor);
        if (esql_sqlca.sqlcode != 0) break;
        convert(row);
        ++rows;
    }
    esql_close(conn->cursor_name);
    esql_free(conn->statement_name);
    esql_free(conn->cursor_name);
    return rows;
}

// The same rows through the client straight into the items: no dispatch,
// no conversion into host values.
void DirectPath(benchmark::State& state) {
    Session s(static_cast<int>(state.range(0)));
    DirectRow row;
    uint64_t rows = 0;
    for (auto _ : state) {
        rows += fetch_all(s, row, [](const DirectRow&) {});
        s.server->clear_journal();
    }
    count_rows(state, rows);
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

void copy_text(char* out, const char* value, size_t room) {
    const size_t n = strnlen(value, room - 1);
    std::memcpy(out, value, n);
    out[n] = '\0';
}

int digits(const char* text, size_t at, size_t count) {
    int value = 0;
    for (size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

// The direct path plus the per-value work any host needs: the decimal text
// into a host decimal through the host service, the date through the
// client's date formatting into a host date, texts copied with their NUL,
// a status per value.
void ConversionPath(benchmark::State& state) {
    Session s(static_cast<int>(state.range(0)));
    DirectRow row;
    HostRow host{};
    uint64_t rows = 0;
    auto convert = [&host](const DirectRow& r) {
        for (int j = 0; j < kColumns; ++j) host.status[j] = r.indicators[j] == -1 ? -1 : 0;
        std::memcpy(&host.id, r.value(0), sizeof host.id);
        copy_text(host.name, r.value(1), sizeof host.name);
        char sal[17];
        copy_text(sal, r.value(2), sizeof sal);
        host_decimal_from_text(&host.sal, sal);
        std::memcpy(&host.rate, r.value(3), sizeof host.rate);
        int32_t day;
        std::memcpy(&day, r.value(4), sizeof day);
        char date[16];
        esql_date_to_text(day, "yyyy dd mm", date);
        host.hired = HostDateTime{};
        host.hired.year = static_cast<int16_t>(digits(date, 0, 4) - 1900);
        host.hired.day = static_cast<uint8_t>(digits(date, 5, 2));
        host.hired.month = static_cast<uint8_t>(digits(date, 8, 2) - 1);
        host.hired.hour = HOST_DATE_NO_TIME;
        copy_text(host.code, r.value(5), sizeof host.code);
        std::memcpy(&host.qty, r.value(6), sizeof host.qty);
        if (host.status[7] == 0) copy_text(host.note, r.value(7), sizeof host.note);
        benchmark::DoNotOptimize(host);
    };
    for (auto _ : state) {
        rows += fetch_all(s, row, convert);
        s.server->clear_journal();
    }
    count_rows(state, rows);
}

BENCHMARK(DirectPath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ConversionPath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(DriverPath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(HostVariablePath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
