// The fixture of the host-variable tests: a login to the simulated server,
// a cursor connection sharing it, and the host's variables with storage
// that shows a write past a variable's length.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "db/mssql/tests/mss_result_fixture.h"
#include "db/mssql/tests/mss_server_test.h"

// One host variable: its storage is followed by guard bytes that nothing may touch.
struct HostVariableStorage {
    static constexpr unsigned char kGuard = 0xA5;
    std::array<unsigned char, 96> bytes;
    int32_t indicator = 0x5A5A;

    HostVariableStorage() { bytes.fill(kGuard); }
    // Whether every byte from length on is still a guard byte.
    bool untouched_from(size_t length) const {
        for (size_t i = length; i < bytes.size(); ++i)
            if (bytes[i] != kGuard) return false;
        return true;
    }
};

class MssHostVarsTest : public mss_test::MssServerTest {
protected:
    void TearDown() override {
        if (cursor_ctx_) {
            send_to(cursor_ctx_, CMD_DISCONNECT);
            qshost::free_context(cursor_ctx_);
        }
        MssServerTest::TearDown();
    }

    void log_in(const char* dbparm = nullptr) {
        login(dbparm);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
    // A second context on the login's connection, in cursor mode.
    DriverContext* share() {
        cursor_ctx_ = share_connection();
        EXPECT_EQ(+cursor_ctx_->return_code, 0);
        return cursor_ctx_;
    }
    void execute(DriverContext* ctx, const char* sql) {
        qshost::set_text(ctx, &ctx->text, sql);
        send_to(ctx, CMD_EXECUTE);
        EXPECT_EQ(+ctx->return_code, 0) << ctx->message;
    }

    // Commands 53 and 54 as the host's embedded SQL sends them: the count,
    // then the description into fresh entries whose storage it attaches.
    void describe(DriverContext* ctx) {
        send_to(ctx, CMD_GET_COLUMN_COUNT);
        const size_t n = ctx->result;
        entries_.assign(n, HostColumnEntry{});
        storage_.assign(n, HostVariableStorage{});
        for (size_t i = 0; i < n; ++i) {
            entries_[i].kind = kUnmarked;
            entries_[i].value = storage_[i].bytes.data();
            entries_[i].indicator = &storage_[i].indicator;
        }
        ctx->column_array = entries_.data();
        ctx->column_count = static_cast<uint16_t>(n);
        send_to(ctx, CMD_DESCRIBE_COLUMNS);
    }
    // The host's variables of decimal and money host types are HostDecimals.
    void bind(DriverContext* ctx) {
        send_to(ctx, CMD_BIND_COLUMNS);
        EXPECT_EQ(+ctx->return_code, 0) << ctx->message;
    }

    // The details of the calls of that name since the journal's mark.
    std::vector<std::string> details_since(const std::string& name, size_t mark) const {
        const std::vector<std::string> all = call_details(name);
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())),
                                        all.end());
    }
    template <typename T>
    T value_of(size_t i) const {
        T v;
        std::memcpy(&v, storage_[i].bytes.data(), sizeof v);
        return v;
    }
    std::string text_of(size_t i) const { return reinterpret_cast<const char*>(storage_[i].bytes.data()); }
    // A counted value: its 32-bit length, then the bytes.
    std::string counted_of(size_t i) const {
        const auto n = value_of<uint32_t>(i);
        return std::string(reinterpret_cast<const char*>(storage_[i].bytes.data()) + 4, n);
    }

    static constexpr uint16_t kUnmarked = 0x55;
    std::vector<HostColumnEntry> entries_;
    std::vector<HostVariableStorage> storage_;
    DriverContext* cursor_ctx_ = nullptr;
};
