// The fixture of the catalog tests: a database opened as bob (stores on
// OnLine, or se_log on a server that is not), server rows scripted per
// catalog statement, the answers read back as records and given back as
// the host gives them back.
#pragma once

#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/tests/catalog_result_support.h"
#include "db/informix/tests/inf_statement_test.h"

namespace inf_test {

inline sim::Value T(std::string text) { return sim::Value::of_text(std::move(text)); }
inline sim::Value I(int64_t number) { return sim::Value::of_int(number); }
inline sim::Value N() { return sim::Value::null(); }

// A rule answering the exact text with these rows, its columns named and
// typed by the first row (numbers as integers, the rest as text).
inline sim::Rule catalog_rule(const std::string& sql, const std::vector<std::string>& names,
                              std::vector<sim::Row> rows) {
    std::vector<sim::Column> columns;
    for (size_t i = 0; i < names.size(); ++i) {
        const bool number = !rows.empty() && rows[0][i].type == sim::Value::Type::Int;
        columns.push_back(sim::column(names[i], number ? sim::Kind::Integer : sim::Kind::Text, number ? 4 : 256));
    }
    return sim::query_rule(sql, std::move(columns), std::move(rows));
}

class InfCatalogTest : public InfStatementTest {
protected:
    void TearDown() override {
        give_back_result();
        // The host gives back its owner field, which the index list replaces.
        set(&ctx_->owner, nullptr);
        InfStatementTest::TearDown();
    }

    // The command: the client's calls.
    std::vector<std::string> read(uint16_t command) {
        give_back_result();
        const size_t from = mark();
        send(command);
        kind_ = command;
        return client_calls(from);
    }

    template <typename Entry>
    std::vector<Entry*> entries() const {
        std::vector<Entry*> got;
        if (auto* list = ptr_from_u32<HostList>(ctx_->result))
            for (HostListNode* node = list->head; node; node = node->next) got.push_back(static_cast<Entry*>(node->item));
        return got;
    }

    // The packed names of a block: each ended by a NUL, the last one empty.
    std::vector<std::string> packed_names() const {
        std::vector<std::string> names;
        for (const char* p = ptr_from_u32<const char>(ctx_->result); p && *p; p += std::strlen(p) + 1)
            names.push_back(p);
        return names;
    }

    // What the host does with the answer once it has read it.
    void give_back_result() {
        void* result = ptr_from_u32<void>(ctx_->result);
        ctx_->result = 0;
        give_back_catalog_result(ctx_->pool, kind_, result);
    }

    uint16_t kind_ = 0;
};

// The same on a server that is not OnLine.
class InfSeCatalogTest : public InfCatalogTest {
protected:
    void SetUp() override {
        InfServerTest::SetUp();
        version_row();
        open("se_log");
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        ASSERT_EQ(conn().online, 0);
    }
};

}  // namespace inf_test
