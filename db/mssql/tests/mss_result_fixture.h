// The fixture of the column-list tests: a login to the simulated server, a
// batch whose first result is current (as CMD_PREPARE_SELECT leaves it), and the
// host's buffers of the described columns, with guard bytes behind them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/mssql/tests/mss_server_test.h"

// The host's buffer of one result column: as the host sizes it (the
// column's length, at least 16, and 16 bytes more), then guard bytes.
struct ResultBuffer {
    static constexpr unsigned char kGuard = 0xA5;
    static constexpr size_t kGuardBytes = 16;
    std::vector<unsigned char> bytes;
    size_t size = 0;
    int32_t indicator = 0x5A5A;

    explicit ResultBuffer(int32_t length) : size(static_cast<size_t>(std::max(length, 16)) + 16) {
        bytes.assign(size + kGuardBytes, kGuard);
    }
    bool guard_intact() const {
        for (size_t i = size; i < bytes.size(); ++i)
            if (bytes[i] != kGuard) return false;
        return true;
    }
    const char* chars() const { return reinterpret_cast<const char*>(bytes.data()); }
    std::string text() const { return std::string(chars(), strnlen(chars(), size)); }
    std::string head(size_t n) const { return std::string(chars(), n); }
};

inline sim::Column typed(std::string name, int native_type, int32_t size = 0, int16_t precision = 0,
                         int16_t scale = 0) {
    sim::Column c = sim::column(std::move(name), sim::Kind::Text, size, precision, scale);
    c.native_type = native_type;
    return c;
}

inline sim::Rule result_rule(std::string sql, std::vector<sim::ResultSet> results) {
    sim::Reply reply;
    reply.results = std::move(results);
    return mss_test::rule(std::move(sql), std::move(reply));
}

class MssResultTest : public mss_test::MssLoggedInTest {
protected:
    // CMD_PREPARE_SELECT of the painters: the batch runs up to its first
    // result with columns; mode 0 only describes a SELECT.
    void run(const std::string& sql, uint16_t mode = 1) {
        set_text(sql.c_str());
        ctx_->word_arg = mode;
        ctx_->return_code = 0;
        send(CMD_PREPARE_SELECT);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
    // CMD_DESCRIBE_RESULT; word_arg 0 is the describe-only prepare.
    void describe(uint16_t word_arg = 1) {
        ctx_->return_code = 0;
        ctx_->word_arg = word_arg;
        send(CMD_DESCRIBE_RESULT);
    }
    std::vector<ColumnEntry*> columns() const {
        std::vector<ColumnEntry*> entries;
        for (HostListNode* node = ctx_->column_list ? ctx_->column_list->head : nullptr; node; node = node->next)
            entries.push_back(static_cast<ColumnEntry*>(node->item));
        return entries;
    }
    // The host's buffers attached to the described columns, then CMD_BIND_RESULT.
    void attach_and_bind() {
        buffers_.clear();
        const std::vector<ColumnEntry*> entries = columns();
        buffers_.reserve(entries.size());
        for (ColumnEntry* e : entries) {
            buffers_.emplace_back(+e->length);
            e->buffer = buffers_.back().bytes.data();
            e->indicator = &buffers_.back().indicator;
        }
        ctx_->return_code = 0;
        send(CMD_BIND_RESULT);
    }
    int32_t fetch(uint16_t command = CMD_FETCH) {
        ctx_->return_code = 0;
        ctx_->message[0] = '\0';
        send(command);
        return ctx_->return_code;
    }
    template <typename T>
    T value_of(size_t i) const {
        T v;
        std::memcpy(&v, buffers_[i].bytes.data(), sizeof v);
        return v;
    }

    std::vector<ResultBuffer> buffers_;
};
