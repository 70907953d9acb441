// Fixture of the DDL tests: the painter's table records (a table with its
// columns, keys and foreign keys) and the statements each generator hands
// to the host's syntax stream.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_ddl.h"
#include "db/oracle/tests/ora_test_support.h"

using Pieces = std::vector<std::string>;

// Keeps the texts and drops the end marks, which tests check on the statement itself. A compact
// statement has no pieces and gives an empty list.
inline Pieces pieces_of(const qshost::SyntaxStatement& s) {
    Pieces out;
    for (const qshost::SyntaxPiece& p : s.pieces) out.push_back(p.text);
    return out;
}

// Builds records that the fixture owns, passes them to a generator and reads back what reached the
// syntax stream. run() notes the stream's length first, and statements() returns what was added
// since, so a test can run several generators in turn.
class OraDdlTest : public OraServerTest {
protected:
    void SetUp() override {
        OraServerTest::SetUp();
        connect();
    }
    void TearDown() override {
        // The lists were made in the context's pool, so they go before the base class tears the
        // context down.
        for (HostList* list : lists_) host_list_destroy(list);
        OraServerTest::TearDown();
    }
    // The fixture owns the list but not its items, which must live for as long as a generator may
    // read them.
    HostList* list_of(std::vector<void*> items) {
        HostList* list = host_list_create(ctx_->pool, 0);
        for (void* item : items) host_list_append(list, item);
        lists_.push_back(list);
        return list;
    }
    ColumnEntry* column(const char* name, uint16_t type_id, int32_t length, uint16_t scale, uint16_t nullable,
                        const char* default_value = nullptr) {
        // Each record is allocated by itself, so its address holds when the vector grows. The
        // names need the same care, because a short text lies inside the string object and would
        // move with it.
        columns_.push_back(std::make_unique<ColumnEntry>());
        ColumnEntry* c = columns_.back().get();
        std::memset(c, 0, sizeof *c);
        names_.push_back(std::make_unique<std::string>(name));
        c->name = names_.back()->data();
        c->type_id = type_id;
        c->length = length;
        c->scale = scale;
        c->nullable = nullable;
        // Equal old and new values mean an unchanged column; a test that wants a change edits one
        // of the two.
        c->old_nullable = nullable;
        c->default_value = const_cast<char*>(default_value);
        return c;
    }
    // emp(empno NUMBER(4,0) NOT NULL, ename VARCHAR2(10) DEFAULT 'x').
    TableEntry* emp(const char* name = "emp", const char* owner = "scott") {
        std::memset(&table_, 0, sizeof table_);
        std::strcpy(table_.name, name);
        table_.owner = const_cast<char*>(owner);
        table_.columns = list_of({column("empno", 2, 4, 0, 21), column("ename", 7, 10, 0, 20, "'x'")});
        table_.column_count = 2;
        return &table_;
    }
    void run(void (*generator)(DriverContext*), TableEntry* t) {
        ctx_->first_arg = u32_from_ptr(list_of({t}));
        ctx_->word_arg = 0;
        mark_ = qshost::syntax_statements().size();
        generator(ctx_);
        // Whatever text buffer a generator opened on the connection has to be gone by the time it
        // returns.
        EXPECT_EQ(ora_connection(ctx_)->syntax_buffer, nullptr);
    }
    std::vector<Pieces> statements() {
        std::vector<Pieces> out;
        const auto& all = qshost::syntax_statements();
        for (std::size_t i = mark_; i < all.size(); ++i) out.push_back(pieces_of(all[i]));
        return out;
    }
    const std::string& last_text() { return qshost::syntax_statements().back().text; }
    void mixed_case(bool on) { ora_connection(ctx_)->mixed_case = on; }

    TableEntry table_{};
    // Index of the first statement that belongs to the current run; earlier ones stay in the
    // stream.
    std::size_t mark_ = 0;
    std::vector<HostList*> lists_;
    std::vector<std::unique_ptr<ColumnEntry>> columns_;
    std::vector<std::unique_ptr<std::string>> names_;
};

// Adds key records that all point at the one table record of the base fixture.
class OraKeyDdlTest : public OraDdlTest {
protected:
    KeyEntry primary(const char* name, std::vector<uint16_t> positions) {
        KeyEntry key{};
        std::strcpy(key.name, name);
        key.column_count = static_cast<uint16_t>(positions.size());
        for (std::size_t i = 0; i < positions.size(); ++i) key.columns[i] = positions[i];
        // Refills the shared table, so changes a test makes to it have to come after its last
        // primary().
        key.table = emp();
        return key;
    }
    ForeignKeyEntry* foreign(const char* name, uint16_t position, const char* referenced = "dept",
                             uint8_t cascade = 0) {
        keys_.push_back(std::make_unique<ForeignKeyEntry>());
        ForeignKeyEntry* key = keys_.back().get();
        // Clears the unused columns and name bytes too, so two records made from the same
        // arguments compare as unchanged.
        std::memset(key, 0, sizeof *key);
        std::strcpy(key->name, name);
        key->column_count = 1;
        key->columns[0] = position;
        key->table = &table_;
        std::strcpy(key->referenced_table, referenced);
        std::strcpy(key->referenced_owner, "scott");
        key->delete_cascade = cascade;
        return key;
    }
    // Either side may differ freely; a null old list means that there were no keys before.
    void keys(HostList* now, HostList* before) {
        mark_ = qshost::syntax_statements().size();
        ora_foreign_keys_ddl(ctx_, now, before);
    }
    std::vector<std::unique_ptr<ForeignKeyEntry>> keys_;
};
