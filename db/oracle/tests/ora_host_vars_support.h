// Fixture of the host-variable path tests: the host's variables (one
// HostColumnEntry each, with storage and a 32-bit indicator), the array
// form on a context of its own logon or the direct form on a context that
// borrows it, and output-argument records built by hand.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "db/common/host_services.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_procedures.h"
#include "db/oracle/tests/ora_test_support.h"
#include "platform/oci/oci.h"

enum class Form { Array, Direct };

inline const char* form_name(Form form) { return form == Form::Array ? "array" : "direct"; }

// A column that the server describes with the client's own type code.
inline sim::Column native(std::string name, sim::Kind kind, int32_t size, int type) {
    sim::Column c = sim::column(std::move(name), kind, size);
    c.native_type = type;
    return c;
}

constexpr char kUntouched = '\x7f';  // what the host's storage holds before a fetch
constexpr int32_t kNoIndicator = 12345;

class OraHostVarTest : public OraServerTest {
protected:
    void TearDown() override {
        for (DriverContext* c : {borrower_, ctx_}) {
            if (!c || !ora_connection(c)) continue;
            send_to(c, CMD_CANCEL);
            send_to(c, CMD_DISCONNECT);
            c->column_array = nullptr;
            EXPECT_EQ(leaked_blocks(c), 0) << "left in the pool of the " << (c == ctx_ ? "lender" : "borrower");
        }
        if (borrower_) qshost::free_context(borrower_);
        OraServerTest::TearDown();
    }

    // Logs on; the direct form reads through a second context that borrows
    // the logon, as the host's embedded-SQL cursors do.
    void open(Form form, const char* dbparm = "") {
        form_ = form;
        connect(dbparm);
        host_ = ctx_;
        if (form == Form::Array) return;
        borrower_ = qshost::new_context(QS_ORACLE_ROUT);
        borrower_->first_arg = u32_from_ptr(ctx_);
        send_to(borrower_, CMD_SHARE_CONNECTION);
        ASSERT_EQ(+borrower_->return_code, 0) << borrower_->message;
        send_to(borrower_, CMD_OPEN_DATABASE);
        ASSERT_EQ(+borrower_->return_code, 0) << borrower_->message;
        host_ = borrower_;
    }
    OraConnection* conn() const { return ora_connection(host_); }
    DriverContext* send_host(uint16_t command) {
        send_to(host_, command);
        return host_;
    }

    void prepare(const char* sql, uint16_t command = CMD_PREPARE_SELECT) {
        qshost::set_text(host_, &host_->text, sql);
        host_->word_arg = 1;
        send_host(command);
        ASSERT_EQ(+host_->return_code, 0) << host_->message;
    }
    uint32_t column_count() { return send_host(CMD_GET_COLUMN_COUNT)->result; }
    // Attaches n fresh variables and describes them; each gets storage of
    // its described length (at least 48 bytes) and 16 bytes more.
    void describe(size_t n) {
        entries_.assign(n, HostColumnEntry{});
        storage_.assign(n, {});
        indicators_.assign(n, kNoIndicator);
        for (size_t i = 0; i < n; ++i) entries_[i].indicator = &indicators_[i];
        host_->column_array = entries_.data();
        host_->column_count = static_cast<uint16_t>(n);
        send_host(CMD_DESCRIBE_COLUMNS);
        for (size_t i = 0; i < n; ++i) resize(i, entries_[i].length);
    }
    // The host's own choice of variable for a column.
    void retype(size_t i, uint16_t host_type, int32_t length = -1) {
        entries_[i].host_type = host_type;
        if (length >= 0) {
            entries_[i].length = length;
            resize(i, length);
        }
    }
    void resize(size_t i, int32_t length) {
        storage_[i].assign(static_cast<size_t>(std::max(length, 48)) + 16, kUntouched);
        entries_[i].value = storage_[i].data();
    }
    // Prepare, count, describe (the host choosing the host types given) and
    // define; the statement is executed after.
    void run(const char* sql, const std::vector<uint16_t>& host_types = {}) {
        prepare(sql);
        describe(column_count());
        ASSERT_EQ(+host_->return_code, 0) << host_->message;
        for (size_t i = 0; i < host_types.size(); ++i)
            if (host_types[i]) retype(i, host_types[i]);
        send_host(CMD_BIND_COLUMNS);
        ASSERT_EQ(+host_->return_code, 0) << host_->message;
        send_host(CMD_EXECUTE_SELECT);
        ASSERT_EQ(+host_->return_code, 0) << host_->message;
    }
    int32_t fetch() { return send_host(CMD_FETCH_NEXT)->return_code; }

    const char* text(size_t i) const { return storage_[i].data(); }
    std::string bytes(size_t i, size_t n) const { return std::string(storage_[i].data(), n); }
    int32_t indicator(size_t i) const { return indicators_[i]; }
    bool untouched(size_t i, size_t n) const { return std::string(storage_[i].data(), n) == std::string(n, kUntouched); }

    // Output-argument records as an "execute" statement leaves them.
    OraOutParam* new_record(uint16_t external_type, uint16_t size) {
        auto* record = static_cast<OraOutParam*>(host_mem_alloc(host_->pool, OraOutParam::bytes_for(size), 0));
        std::memset(record, 0, OraOutParam::bytes_for(size));
        record->external_type = external_type;
        record->size = size;
        OraConnection* c = conn();
        if (!c->out_params) c->out_params = host_list_create(host_->pool, 0);
        host_list_append(c->out_params, record);
        c->out_params_open = 1;
        c->out_params_position = 0;
        c->statement_prepared = 1;  // the "execute" statement's prepare went through
        return record;
    }
    // An output value; a NULL one when value is nullptr.
    OraOutParam* add_value(uint16_t external_type, uint16_t size, const char* value, size_t length = std::string::npos) {
        OraOutParam* record = new_record(external_type, size);
        record->indicator = value ? 0 : -1;
        if (value) {
            if (length == std::string::npos) length = std::strlen(value);
            std::memcpy(record->value, value, length);
            record->returned_length = static_cast<uint16_t>(length);
        }
        return record;
    }
    // A cursor variable whose result set is the rows of a query, opened,
    // parsed and executed on the logon as the block would leave it.
    OraOutParam* add_cursor(const char* sql) {
        OraOutParam* record = new_record(ORA_ARG_CURSOR, 64);
        auto* cursor = reinterpret_cast<OciArea*>(record->value);
        EXPECT_EQ(oopen(cursor, static_cast<OciArea*>(conn()->lda), nullptr, -1, -1, nullptr, -1), 0);
        EXPECT_EQ(oparse(cursor, sql, -1, 0, 1), 0);
        EXPECT_EQ(oexec(cursor), 0);
        return record;
    }
    Form form_ = Form::Array;
    DriverContext* host_ = nullptr;      // the context whose variables are read
    DriverContext* borrower_ = nullptr;  // the direct form's context
    std::vector<HostColumnEntry> entries_;
    std::vector<std::vector<char>> storage_;
    std::vector<int32_t> indicators_;
};
