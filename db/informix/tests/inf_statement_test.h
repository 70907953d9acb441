// The fixture of the statement tests: the database stores opened as bob,
// a command's client calls, the scripted outcome of a statement without
// rows, and the host's value lists.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/common/tests/bind_value_support.h"
#include "db/informix/tests/inf_server_test.h"

namespace inf_test {

inline sim::Rule rows_rule(const std::string& sql, int64_t rows, std::optional<int64_t> serial = std::nullopt) {
    sim::Rule rule;
    rule.match.text = sql;
    rule.reply.rows_affected = rows;
    rule.reply.serial = serial;
    return rule;
}

class InfStatementTest : public InfServerTest {
protected:
    void SetUp() override {
        InfServerTest::SetUp();
        version_row();
        open("stores");
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
    void TearDown() override {
        if (values_) free_bind_values(ctx_, values_);
        send(CMD_DISCONNECT);
        InfServerTest::TearDown();
    }

    // The command, on this text when one is given: the client's calls.
    std::vector<std::string> run(uint16_t command, const char* text = nullptr) {
        const size_t from = mark();
        if (text) set(&ctx_->text, text);
        send(command);
        return client_calls(from);
    }

    // The host's value list in first_arg, made anew.
    HostList* new_values() {
        if (values_) free_bind_values(ctx_, values_);
        values_ = host_list_create(ctx_->pool, 1);
        ctx_->first_arg = u32_from_ptr(values_);
        return values_;
    }
    void add_value(uint16_t host_type, const void* value, int32_t length, bool null = false) {
        add_bind_value(ctx_, values_, "", host_type, value, length, 0, null);
    }
    void add_text(const char* text) { add_value(2, text, static_cast<int32_t>(std::strlen(text))); }

    // What the host's cancel does with the query's cursor, by hand.
    void close_plain_cursor() {
        esql_close(conn().cursor_name);
        esql_free(conn().cursor_name);
        esql_free(conn().statement_name);
    }

    // The values of every client call from the journal position on that
    // sent any, as the server received them: "int 7", "text abc", "null".
    std::vector<std::vector<std::string>> inputs_sent(size_t from) const {
        static const char* const kTypes[] = {"null", "int", "float", "decimal", "text", "bytes", "date"};
        std::vector<std::vector<std::string>> out;
        const std::vector<sim::JournalEntry>& journal = server_.journal();
        for (size_t i = from; i < journal.size(); ++i) {
            if (journal[i].kind != sim::JournalEntry::Kind::Call || journal[i].inputs.empty()) continue;
            std::vector<std::string> values;
            for (const sim::Input& input : journal[i].inputs) {
                const std::string type = kTypes[static_cast<int>(input.value.type)];
                values.push_back(input.value.is_null() ? type : type + " " + input.value.as_text());
            }
            out.push_back(values);
        }
        return out;
    }

    // The next row of an open cursor, as the host's fetch would move it.
    void fetch_next(const std::string& cursor) {
        int32_t value = 0;
        EsqlItem item{};
        item.type = ESQL_C_LONG;
        item.length = sizeof value;
        item.data = reinterpret_cast<char*>(&value);
        EsqlDescriptor output{};
        output.count = 1;
        output.items = &item;
        esql_fetch(cursor.c_str(), ESQL_FETCH_NEXT, &output);
        ASSERT_EQ(esql_sqlca.sqlcode, 0);
    }

    HostList* values_ = nullptr;
};

}  // namespace inf_test
