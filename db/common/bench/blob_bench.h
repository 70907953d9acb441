// What the long-value benchmarks of every driver share: the 16 MiB value
// and the two baselines a read and a write are measured against.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/host_services.h"

inline constexpr uint32_t kBlobBenchSize = 16u << 20;

// The value's bytes; a server's rule or store holds a copy of its own.
inline const std::string& blob_bench_bytes() {
    static const std::string bytes = [] {
        std::string b(kBlobBenchSize, '\0');
        for (uint32_t i = 0; i < kBlobBenchSize; ++i) b[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
        return b;
    }();
    return bytes;
}

// The least a read into a new host block costs: the server's bytes copied
// into a fresh block of the host's pool.
inline void blob_bench_copy_into_new_block(benchmark::State& state, HostPool* pool) {
    const std::string& value = blob_bench_bytes();
    for (auto _ : state) {
        auto* block = static_cast<uint8_t*>(host_mem_alloc(pool, kBlobBenchSize + 4, 1));
        std::memcpy(block, &kBlobBenchSize, 4);
        std::memcpy(block + 4, value.data(), kBlobBenchSize);
        benchmark::DoNotOptimize(block);
        host_mem_free(pool, block);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlobBenchSize);
}

// The same bytes copied between two buffers already in use.
inline void blob_bench_copy_between_buffers(benchmark::State& state) {
    const std::string& value = blob_bench_bytes();
    std::vector<char> copy(kBlobBenchSize, 1);
    for (auto _ : state) {
        std::memcpy(copy.data(), value.data(), kBlobBenchSize);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlobBenchSize);
}

// The host's block of a value: its length word and the bytes.
inline std::vector<uint8_t> blob_bench_block() {
    std::vector<uint8_t> block(kBlobBenchSize + 4);
    std::memcpy(block.data(), &kBlobBenchSize, 4);
    std::memcpy(block.data() + 4, blob_bench_bytes().data(), kBlobBenchSize);
    return block;
}
