// The fixture of the result tests: the statement tests' open database, a
// query's cursor opened by the statement commands, and the host value
// buffers of every driver's result tests.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/host_services.h"
#include "db/common/tests/host_value_support.h"
#include "db/informix/inf_fetch.h"
#include "db/informix/tests/inf_statement_test.h"

namespace inf_test {

using host_value_test::bytes_of;
using host_value_test::host_date;
using host_value_test::host_decimal;
using host_value_test::HostBuffer;
using host_value_test::kGuard;
using host_value_test::kIndicatorUnset;
using host_value_test::kUnset;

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
