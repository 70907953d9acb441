// Shared fixture of the host stand-in tests: a fresh context with its own
// pool, and a check that nothing was misused unless the test said so.
#pragma once

#include <cstring>

#include <gtest/gtest.h>

#include "platform/host/host_control.h"

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        qshost::reset();
        ctx_ = qshost::new_context(nullptr);
        pool_ = ctx_->pool;
    }
    void TearDown() override {
        qshost::free_context(ctx_);
        EXPECT_EQ(qshost::misuse_count(), expected_misuse_);
        qshost::reset();
    }

    int live() const { return qshost::pool_stats(pool_).live_blocks; }

    DriverContext* ctx_ = nullptr;
    HostPool* pool_ = nullptr;
    int expected_misuse_ = 0;
};

// Reads a field of a host record by its byte offset, as a driver does.
template <typename T>
T at(const void* record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}
template <typename T>
void put(void* record, std::size_t offset, T value) {
    std::memcpy(static_cast<char*>(record) + offset, &value, sizeof value);
}
