// What the fetch benchmarks of every driver share: the rows they read and
// the host's buffers and variables they read them into.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/context.h"
#include "db/common/host_services.h"
#include "db/common/lib_entry.h"
#include "platform/host/host_control.h"
#include "platform/sim/sim.h"
#include "platform/win16/win16_resources.h"

// 8 mixed columns (an integer, a name, a decimal with two places, a float,
// a date, a short code, a small integer and a text that is NULL on every
// seventh row), the same values for each driver, which describes them in
// its own types.

inline std::vector<sim::Row> fetch_bench_rows(int row_count) {
    using sim::Value;
    const auto numbered = [](const char* prefix, int n) { return std::string(prefix).append(std::to_string(n)); };
    std::vector<sim::Row> rows;
    rows.reserve(static_cast<size_t>(row_count));
    for (int i = 0; i < row_count; ++i)
        rows.push_back({Value::of_int(i), Value::of_text(numbered("name", i % 1000)),
                        Value::of_decimal(std::to_string(i % 5000).append(".25")), Value::of_float(i * 0.5),
                        Value::of_date({1990 + i % 30, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60}),
                        Value::of_text(numbered("C", i % 10)), Value::of_int(i % 100),
                        i % 7 ? Value::of_text("note") : Value::null()});
    return rows;
}

// The columns of those rows on a server with integers of 4 and 2 bytes, a
// FLOAT of 8 and a DATE, in the order of the rows, named as the driver's
// query names them.
inline std::vector<sim::Column> fetch_bench_columns(const char* const (&names)[8]) {
    using sim::Kind;
    return {sim::column(names[0], Kind::Int4),         sim::column(names[1], Kind::Text, 20),
            sim::column(names[2], Kind::Number, 0, 7, 2), sim::column(names[3], Kind::Float8),
            sim::column(names[4], Kind::Date),         sim::column(names[5], Kind::FixedText, 3),
            sim::column(names[6], Kind::Int2),         sim::column(names[7], Kind::Text, 30)};
}

// The rows a benchmark read as its rate; an error when any of the
// state's range(0) rows per iteration were lost.
inline void count_rows(benchmark::State& state, uint64_t rows) {
    if (rows != static_cast<uint64_t>(state.range(0)) * state.iterations()) state.SkipWithError("rows were lost");
    state.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

// The host's buffers of the column-list path, attached to the described
// columns as the painters do: each column's length and 16 bytes more.
struct BenchColumnBuffers {
    std::vector<std::vector<char>> buffers;
    std::vector<int32_t> indicators = std::vector<int32_t>(16);

    void attach(DriverContext* ctx) {
        buffers.clear();
        size_t j = 0;
        for (void* item = host_list_first(ctx->column_list); item; item = host_list_next(ctx->column_list), ++j) {
            auto* e = static_cast<ColumnEntry*>(item);
            buffers.emplace_back(static_cast<size_t>(e->length) + 16);
            e->buffer = buffers.back().data();
            e->indicator = &indicators[j];
        }
    }
};

// The host's variables of the host-variable path: fresh entries with
// their indicators for the description, then storage as the described
// lengths ask (at least 16 bytes, and 16 more).
struct BenchHostVariables {
    std::vector<HostColumnEntry> entries;
    std::vector<std::vector<char>> storage;
    std::vector<int32_t> indicators = std::vector<int32_t>(16);

    void give(DriverContext* ctx, size_t n) {
        entries.assign(n, HostColumnEntry{});
        storage.resize(n);
        for (size_t i = 0; i < n; ++i) entries[i].indicator = &indicators[i];
        ctx->column_array = entries.data();
        ctx->column_count = static_cast<uint16_t>(n);
    }
    void attach_storage() {
        for (size_t i = 0; i < entries.size(); ++i) {
            storage[i].assign(static_cast<size_t>(std::max(entries[i].length, 16)) + 16, 0);
            entries[i].value = storage[i].data();
        }
    }
};

// A driver module started as the host starts it, with one context logged in
// to the simulated server; the driver's entry takes every command.
struct BenchDriverSession {
    using Entry = qshost::DispatchEntry;

    std::unique_ptr<sim::Server> server;
    HINSTANCE instance = 0;
    DriverContext* ctx = nullptr;
    Entry entry;

    BenchDriverSession(std::unique_ptr<sim::Server> s, const win16::ModuleResources& resources, Entry driver_entry)
        : server(std::move(s)), entry(driver_entry) {
        sim::install(server.get());
        instance = win16::register_module(&resources);
        drv_lib_main(instance, 0, resources.heap_size, const_cast<char*>(""));
        ctx = qshost::new_context(entry);
    }
    ~BenchDriverSession() {
        send(CMD_DISCONNECT);
        qshost::free_context(ctx);
        win16::unregister_module(instance);
        sim::install(nullptr);
    }
    BenchDriverSession(const BenchDriverSession&) = delete;
    BenchDriverSession& operator=(const BenchDriverSession&) = delete;

    void log_in(const char* user, const char* password, const char* server_name, const char* dbparm = nullptr) {
        qshost::set_text(ctx, &ctx->log_id, user);
        qshost::set_text(ctx, &ctx->log_pass, password);
        qshost::set_text(ctx, &ctx->server_name, server_name);
        if (dbparm) qshost::set_text(ctx, &ctx->dbparm, dbparm);
        send(CMD_LOGIN);
    }
    // CMD_OPEN_DATABASE of the user on the database, after the login.
    void open_database(const char* user, const char* password, const char* database) {
        qshost::set_text(ctx, &ctx->user_id, user);
        qshost::set_text(ctx, &ctx->db_pass, password);
        qshost::set_text(ctx, &ctx->database, database);
        send(CMD_OPEN_DATABASE);
    }
    void send(uint16_t command) {
        ctx->command = command;
        entry(ctx);
    }
    // The rows a fetch command of one row read until it answered neither
    // a row nor a cut row; the server's journal is given back after them.
    uint64_t fetch_until_end(uint16_t fetch) {
        uint64_t rows = 0;
        for (;; ++rows) {
            send(fetch);
            if (ctx->return_code != STATUS_OK && ctx->return_code != STATUS_ROW_WARNING) break;
        }
        server->clear_journal();
        return rows;
    }
};
