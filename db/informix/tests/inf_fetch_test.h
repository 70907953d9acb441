// The fixture of the result tests: the statement tests' open database, a
// query's cursor opened by the statement commands, and host value buffers
// with guard bytes that show any write past their end.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/host_services.h"
#include "db/informix/inf_fetch.h"
#include "db/informix/tests/inf_statement_test.h"

namespace inf_test {

inline constexpr char kUnset = '\xEE';
inline constexpr int32_t kIndicatorUnset = 0x7777;
inline constexpr size_t kGuard = 8;

// A host value buffer: `length` bytes and the guard after them.
struct HostBuffer {
    std::vector<char> bytes;
    int32_t indicator = kIndicatorUnset;
    explicit HostBuffer(int32_t length = 0) : bytes(static_cast<size_t>(length) + kGuard, kUnset) {}
    void refill() {
        std::fill(bytes.begin(), bytes.end(), kUnset);
        indicator = kIndicatorUnset;
    }
    bool guard_intact() const {
        return std::all_of(bytes.end() - kGuard, bytes.end(), [](char c) { return c == kUnset; });
    }
    std::string prefix(size_t n) const { return std::string(bytes.data(), std::min(n, bytes.size() - kGuard)); }
};

template <typename T>
std::string bytes_of(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}
inline std::string host_decimal(uint16_t sign, uint16_t scale, uint32_t magnitude) {
    return bytes_of(HostDecimal{sign, scale, {magnitude, 0, 0}});
}
inline std::string host_date(int16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute = 0,
                             uint8_t second = 0, int32_t microseconds = 0) {
    return bytes_of(HostDateTime{microseconds, year, month, day, hour, minute, second, 0});
}

class InfFetchTest : public InfStatementTest {
protected:
    // The query prepared and its cursor opened; the scroll cursor in positioned mode.
    void open_cursor(const std::string& sql, bool scroll = false) {
        if (scroll) {
            send(CMD_SET_POSITIONED_MODE);
            conn().scroll = 1;
        }
        set(&ctx_->text, sql.c_str());
        send(CMD_PREPARE);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        send(scroll ? CMD_EXECUTE_SELECT : CMD_EXECUTE);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }

    // CMD_DESCRIBE_RESULT keeping the description; the column list's entries.
    std::vector<ColumnEntry*> describe_list() {
        ctx_->word_arg = 1;
        send(CMD_DESCRIBE_RESULT);
        std::vector<ColumnEntry*> entries;
        if (ctx_->column_list)
            for (HostListNode* node = ctx_->column_list->head; node; node = node->next)
                entries.push_back(static_cast<ColumnEntry*>(node->item));
        return entries;
    }

    // CMD_GET_COLUMN_COUNT and CMD_DESCRIBE_COLUMNS into `entries`.
    void describe_array(std::vector<HostColumnEntry>& entries) {
        send(CMD_GET_COLUMN_COUNT);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        entries.assign(ctx_->result, HostColumnEntry{});
        ctx_->column_array = entries.data();
        ctx_->column_count = static_cast<uint16_t>(entries.size());
        send(CMD_DESCRIBE_COLUMNS);
    }

    static void point(ColumnEntry* e, HostBuffer& b) {
        e->buffer = b.bytes.data();
        e->indicator = &b.indicator;
    }
    static void point(HostColumnEntry& e, HostBuffer& b) {
        e.value = b.bytes.data();
        e.indicator = &b.indicator;
    }
};

}  // namespace inf_test
