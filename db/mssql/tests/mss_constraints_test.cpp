// Keys and defaults as named constraints: the CREATE TABLE statement taken
// back from the host's list and handed over with its constraint clauses,
// the ALTER TABLE statements of key changes and of the default
// replacement, and the catalog query of each column.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/host_services.h"
#include "db/mssql/tests/mss_server_test.h"
#include "platform/host/host_control.h"

namespace {

using namespace mss_test;
using Pieces = std::vector<std::string>;

class MssConstraintsTest : public MssLoggedInTest {
protected:
    void TearDown() override {
        for (HostList* list : lists_) host_list_destroy(list);
        MssLoggedInTest::TearDown();
    }

    HostList* list_of(std::vector<void*> items) {
        HostList* list = host_list_create(ctx_->pool, 0);
        for (void* item : items) host_list_append(list, item);
        lists_.push_back(list);
        return list;
    }
    char* keep(const char* text) {
        texts_.push_back(std::make_unique<std::string>(text));
        return texts_.back()->data();
    }
    // A table of the painter with its columns: name and default text.
    TableEntry* table(const char* owner, const char* name,
                      std::vector<std::pair<const char*, const char*>> columns = {{"id", nullptr}, {"name", nullptr}}) {
        tables_.push_back(std::make_unique<TableEntry>());
        TableEntry* t = tables_.back().get();
        std::memset(t, 0, sizeof *t);
        std::strcpy(t->name, name);
        t->owner = owner ? keep(owner) : nullptr;
        std::vector<void*> items;
        for (const auto& [column, default_value] : columns) {
            columns_.push_back(std::make_unique<ColumnEntry>());
            ColumnEntry* c = columns_.back().get();
            std::memset(c, 0, sizeof *c);
            c->name = keep(column);
            c->default_value = default_value ? keep(default_value) : nullptr;
            items.push_back(c);
        }
        t->columns = list_of(items);
        t->column_count = static_cast<uint16_t>(columns.size());
        return t;
    }
    // A key record of the table: its name and its columns' positions.
    template <typename Key>
    Key* key_of(std::vector<std::unique_ptr<Key>>& keys, TableEntry* t, const char* name,
                const std::vector<uint16_t>& positions) {
        keys.push_back(std::make_unique<Key>());
        Key* key = keys.back().get();
        std::memset(key, 0, sizeof *key);
        std::strcpy(key->name, name);
        key->column_count = static_cast<uint16_t>(positions.size());
        for (std::size_t i = 0; i < positions.size(); ++i) key->columns[i] = positions[i];
        key->table = t;
        return key;
    }
    KeyEntry* primary(TableEntry* t, const char* name, std::vector<uint16_t> positions, bool clustered = true) {
        KeyEntry* key = key_of(primaries_, t, name, positions);
        key->is_clustered = clustered;
        return key;
    }
    ForeignKeyEntry* foreign(TableEntry* t, const char* name, std::vector<uint16_t> positions,
                             const char* referenced = "dept", const char* referenced_owner = "dbo") {
        ForeignKeyEntry* key = key_of(foreigns_, t, name, positions);
        std::strcpy(key->referenced_table, referenced);
        std::strcpy(key->referenced_owner, referenced_owner);
        return key;
    }

    // A statement in the host's list, as host_syntax_end leaves it.
    void generated(const char* text) {
        if (!ctx_->syntax_list) ctx_->syntax_list = host_list_create(ctx_->pool, 0);
        auto* item = static_cast<char**>(host_mem_alloc(ctx_->pool, sizeof(char*), 0));
        *item = host_mem_strdup(ctx_->pool, text, 0);
        host_list_append(ctx_->syntax_list, item);
    }
    // Gives the host's list back, as the host does between the tests' cases.
    void clear_listed() {
        HostList* statements = ctx_->syntax_list;
        if (!statements) return;
        ctx_->syntax_list = nullptr;
        for (HostListNode* n = statements->head; n; n = n->next) {
            host_mem_free(ctx_->pool, *static_cast<char**>(n->item));
            host_mem_free(ctx_->pool, n->item);
        }
        host_list_destroy(statements);
    }
    std::vector<std::string> listed() const {
        std::vector<std::string> texts;
        for (HostListNode* n = ctx_->syntax_list ? ctx_->syntax_list->head : nullptr; n; n = n->next)
            texts.emplace_back(*static_cast<char**>(n->item));
        return texts;
    }

    // Sends the command and answers the pieces of each statement it handed over.
    std::vector<Pieces> handed_over(uint16_t command, void* first, void* fourth = nullptr) {
        const std::size_t mark = qshost::syntax_statements().size();
        ctx_->first_arg = u32_from_ptr(first);
        ctx_->fourth_arg = u32_from_ptr(fourth);
        ctx_->result = 1;
        send(command);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        std::vector<Pieces> out;
        const auto& all = qshost::syntax_statements();
        for (std::size_t i = mark; i < all.size(); ++i) {
            Pieces pieces;
            for (const qshost::SyntaxPiece& p : all[i].pieces) pieces.push_back(p.text);
            out.push_back(pieces);
        }
        return out;
    }
    std::vector<std::string> texts_of(uint16_t command, void* first, void* fourth = nullptr) {
        std::vector<std::string> texts;
        for (const Pieces& pieces : handed_over(command, first, fourth)) texts.push_back(joined(pieces));
        return texts;
    }
    // The statement's text as the host keeps it in its list.
    static std::string joined(const Pieces& pieces) {
        std::string text;
        for (std::size_t i = 0; i < pieces.size(); ++i) text += (i ? "\r\n" : "") + pieces[i];
        return text;
    }

    std::vector<HostList*> lists_;
    std::vector<std::unique_ptr<std::string>> texts_;
    std::vector<std::unique_ptr<TableEntry>> tables_;
    std::vector<std::unique_ptr<ColumnEntry>> columns_;
    std::vector<std::unique_ptr<KeyEntry>> primaries_;
    std::vector<std::unique_ptr<ForeignKeyEntry>> foreigns_;
};

constexpr char kCreate[] = "CREATE TABLE dbo.emp (id int NOT NULL,\r\nname varchar(20) NULL)";

// Code 205 takes the CREATE TABLE statement off the host's list and hands
// it over again up to its last ")", in its own pieces, with the key clause.
TEST_F(MssConstraintsTest, PrimaryKeyCompletesTheCreateTable) {
    struct Case {
        const char* column;  // the second key column
        const char* key;
        bool clustered;
        Pieces clause;  // the pieces after the statement's own
    };
    const Case cases[] = {
        {"name", "pk_emp", true, {", CONSTRAINT pk_emp", " PRIMARY KEY  CLUSTERED ", "(id, ", "name))"}},
        {"last name]", "pk emp", false,
         {", CONSTRAINT [pk emp]", " PRIMARY KEY  NONCLUSTERED ", "(id, ", "[last name]]]))"}},
        {"name", "", true, {",", " PRIMARY KEY  CLUSTERED ", "(id, ", "name))"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TableEntry* t = table("dbo", "emp", {{"id", nullptr}, {c.column, nullptr}});
        generated("CREATE INDEX ix ON dbo.emp(id)");
        generated(kCreate);
        Pieces expected = {"CREATE TABLE dbo.emp (id int NOT NULL,", "name varchar(20) NULL"};
        expected.insert(expected.end(), c.clause.begin(), c.clause.end());
        EXPECT_EQ(handed_over(CMD_SYNTAX_PRIMARY_KEY, primary(t, c.key, {1, 2}, c.clustered)),
                  std::vector<Pieces>{expected});
        EXPECT_EQ(+ctx_->result, 0u);
        EXPECT_EQ(listed(), (std::vector<std::string>{"CREATE INDEX ix ON dbo.emp(id)", joined(expected)}));
        clear_listed();
    }
}

// A line of the statement longer than a line of the stream comes back
// whole: the statement reads as it did, up to its last ")".
TEST_F(MssConstraintsTest, TheStatementTakenBackReadsAsBefore) {
    const std::string column = "c" + std::string(150, 'x') + " varchar(20) NULL DEFAULT ')'";
    const std::string create = "CREATE TABLE dbo.emp (id int NOT NULL,\r\n" + column + ")";
    generated(create.c_str());
    const auto statements = texts_of(CMD_SYNTAX_PRIMARY_KEY, primary(table("dbo", "emp"), "pk", {1}));
    EXPECT_EQ(statements, std::vector<std::string>{"CREATE TABLE dbo.emp (id int NOT NULL,\r\n" + column +
                                                   "\r\n, CONSTRAINT pk\r\n PRIMARY KEY  CLUSTERED \r\n(id))"});
}

// When the host cannot take the completed statement, its list keeps the
// statement as it was: the table is never lost from it.
TEST_F(MssConstraintsTest, AListThatCannotTakeTheCompletedStatementKeepsTheOldOne) {
    KeyEntry* key = primary(table("dbo", "emp"), "pk", {1});
    const std::string completed = std::string(kCreate, sizeof kCreate - 2) +
                                  "\r\n, CONSTRAINT pk\r\n PRIMARY KEY  CLUSTERED \r\n(id))";
    generated(kCreate);
    for (int n = 1; n < 50; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " failing");
        ctx_->first_arg = u32_from_ptr(key);
        qshost::fail_allocation(n);
        send(CMD_SYNTAX_PRIMARY_KEY);
        qshost::fail_allocation(0);
        const std::vector<std::string> texts = listed();
        if (texts == std::vector<std::string>{completed}) return;
        ASSERT_EQ(texts, std::vector<std::string>{kCreate});
    }
    ADD_FAILURE() << "the statement was never completed";
}

// Code 208: one clause per key, without commas between them, a referenced
// owner only when one is given, and the table closed at the end.
TEST_F(MssConstraintsTest, ForeignKeysCompleteTheCreateTable) {
    TableEntry* t = table("dbo", "emp", {{"id", nullptr}, {"dept", nullptr}, {"boss id", nullptr}});
    generated(kCreate);
    HostList* keys = list_of({foreign(t, "fk_dept", {2, 1}, "dept", "dbo"), foreign(t, "fk boss", {3}, "emp;x", "")});
    const Pieces expected = {"CREATE TABLE dbo.emp (id int NOT NULL,", "name varchar(20) NULL", " CONSTRAINT fk_dept",
                             " FOREIGN KEY (dept, ", "id)", " REFERENCES dbo.dept", " CONSTRAINT [fk boss]",
                             " FOREIGN KEY ([boss id])", " REFERENCES [emp;x]", ")"};
    EXPECT_EQ(handed_over(CMD_SYNTAX_FOREIGN_KEY, keys), std::vector<Pieces>{expected});
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(listed(), std::vector<std::string>{joined(expected)});
}

// Without a CREATE TABLE statement to complete (an empty list, or a last
// statement without ")") the list stays as it is and each key becomes an
// ALTER TABLE statement of its own.
TEST_F(MssConstraintsTest, KeysWithoutAStatementToCompleteAreAdded) {
    TableEntry* t = table("dbo", "emp");
    EXPECT_EQ(texts_of(CMD_SYNTAX_PRIMARY_KEY, primary(t, "pk", {1})),
              (std::vector<std::string>{
                  "ALTER TABLE dbo.emp\r\n ADD CONSTRAINT pk\r\n PRIMARY KEY  CLUSTERED \r\n(\r\nid)"}));
    clear_listed();
    generated("DROP INDEX emp.ix");
    EXPECT_EQ(texts_of(CMD_SYNTAX_FOREIGN_KEY, list_of({foreign(t, "fk", {2})})),
              (std::vector<std::string>{"ALTER TABLE dbo.emp\r\n ADD CONSTRAINT fk\r\n FOREIGN KEY (name)\r\n"
                                        " REFERENCES dbo.dept"}));
    EXPECT_EQ(listed().front(), "DROP INDEX emp.ix");
    EXPECT_EQ(listed().size(), 2u);
}

// A last statement that is no CREATE TABLE is never completed: it stays in
// the list as it was, and the keys become ALTER TABLE statements.  That
// holds for the primary key the driver itself added a moment before.
TEST_F(MssConstraintsTest, OnlyACreateTableIsCompleted) {
    TableEntry* t = table("dbo", "emp");
    const std::string add_primary = "ALTER TABLE dbo.emp\r\n ADD CONSTRAINT pk\r\n PRIMARY KEY  CLUSTERED \r\n(\r\nid)";
    const std::string add_foreign =
        "ALTER TABLE dbo.emp\r\n ADD CONSTRAINT fk\r\n FOREIGN KEY (name)\r\n REFERENCES dbo.dept";
    const std::string add_pk_on_name =
        "ALTER TABLE dbo.emp\r\n ADD CONSTRAINT pk2\r\n PRIMARY KEY  CLUSTERED \r\n(\r\nname)";
    struct Case {
        const char* last;  // the statement last in the host's list
        uint16_t command;
        std::string added;
    };
    const Case cases[] = {
        {"CREATE INDEX ix ON dbo.emp(id)", CMD_SYNTAX_FOREIGN_KEY, add_foreign},
        {"CREATE INDEX ix ON dbo.emp(id)", CMD_SYNTAX_PRIMARY_KEY, add_pk_on_name},
        {add_primary.c_str(), CMD_SYNTAX_FOREIGN_KEY, add_foreign},
        {add_primary.c_str(), CMD_SYNTAX_PRIMARY_KEY, add_pk_on_name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.last) + " / " + std::to_string(c.command));
        generated(c.last);
        void* first = c.command == CMD_SYNTAX_FOREIGN_KEY ? static_cast<void*>(list_of({foreign(t, "fk", {2})}))
                                                          : static_cast<void*>(primary(t, "pk2", {2}));
        EXPECT_EQ(texts_of(c.command, first), std::vector<std::string>{c.added});
        EXPECT_EQ(listed(), (std::vector<std::string>{c.last, c.added}));
        clear_listed();
    }
    // The driver's own fallback followed by the foreign keys of the table.
    EXPECT_EQ(texts_of(CMD_SYNTAX_PRIMARY_KEY, primary(t, "pk", {1})), std::vector<std::string>{add_primary});
    EXPECT_EQ(texts_of(CMD_SYNTAX_FOREIGN_KEY, list_of({foreign(t, "fk", {2})})), std::vector<std::string>{add_foreign});
    EXPECT_EQ(listed(), (std::vector<std::string>{add_primary, add_foreign}));
}

// Code 206 drops the old key by its own name on its own table (the new
// key's when the old record has none), and adds the new key when it has
// columns.
TEST_F(MssConstraintsTest, PrimaryKeyChangeDropsTheOldKeyAndAddsTheNew) {
    TableEntry* t = table("dbo", "emp");
    TableEntry* odd = table("my owner", "emp]x");
    const std::string drop_old = "ALTER TABLE dbo.emp\r\n DROP CONSTRAINT pk_old\r\n";
    struct Case {
        const char* what;
        KeyEntry* key;
        KeyEntry* old;
        std::vector<std::string> statements;
    };
    const Case cases[] = {
        {"renamed key", primary(t, "pk_new", {2, 1}, false), primary(t, "pk_old", {1}),
         {drop_old, "ALTER TABLE dbo.emp\r\n ADD CONSTRAINT pk_new\r\n PRIMARY KEY  NONCLUSTERED \r\n(\r\nname, \r\nid)"}},
        {"key removed", primary(t, "pk_old", {}), primary(t, "pk_old", {1}), {drop_old}},
        {"no old key", primary(t, "pk", {1}), nullptr,
         {"ALTER TABLE dbo.emp\r\n ADD CONSTRAINT pk\r\n PRIMARY KEY  CLUSTERED \r\n(\r\nid)"}},
        {"old key without its table", primary(t, "pk_new", {}), primary(nullptr, "pk_old", {1}), {drop_old}},
        {"old key without a name", primary(t, "pk", {1}), primary(t, "", {1}),
         {"ALTER TABLE dbo.emp\r\n ADD CONSTRAINT pk\r\n PRIMARY KEY  CLUSTERED \r\n(\r\nid)"}},
        {"names to delimit", primary(odd, "pk x", {1}), primary(odd, "pk'y", {1}),
         {"ALTER TABLE [my owner].[emp]]x]\r\n DROP CONSTRAINT [pk'y]\r\n",
          "ALTER TABLE [my owner].[emp]]x]\r\n ADD CONSTRAINT [pk x]\r\n PRIMARY KEY  CLUSTERED \r\n(\r\nid)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(texts_of(CMD_SYNTAX_ALTER_PRIMARY_KEY, c.key, c.old), c.statements);
        EXPECT_EQ(+ctx_->result, 0u);
    }
}

// Code 209 pairs the keys by name without regard to case: an old key
// missing from the new list is dropped first; then a new key is added, a
// changed one (its name's case, its referenced table, or only its changed
// flag) dropped by its old name and added again, an unchanged one left alone.
TEST_F(MssConstraintsTest, ForeignKeyChangeReconcilesOldAndNewKeys) {
    TableEntry* t = table("dbo", "emp");
    ForeignKeyEntry* same = foreign(t, "fk_same", {1});
    ForeignKeyEntry* recased = foreign(t, "FK_CASE", {1});
    ForeignKeyEntry* marked = foreign(t, "fk_marked", {1});
    marked->changed = 1;
    ForeignKeyEntry* moved = foreign(t, "fk_moved", {1}, "boss");
    ForeignKeyEntry* added = foreign(t, "fk new", {2}, "dept", "");
    HostList* now = list_of({same, recased, marked, moved, added});
    HostList* before = list_of({foreign(t, "fk_same", {1}), foreign(t, "fk_case", {1}), foreign(t, "fk_marked", {1}),
                                foreign(t, "fk_moved", {1}), foreign(t, "fk_gone", {2})});
    const auto drop = [](const char* name) { return "ALTER TABLE dbo.emp\r\n DROP CONSTRAINT " + std::string(name) + "\r\n"; };
    EXPECT_EQ(texts_of(CMD_SYNTAX_ALTER_FOREIGN_KEY, now, before),
              (std::vector<std::string>{
                  drop("fk_gone"), drop("fk_case"),
                  "ALTER TABLE dbo.emp\r\n ADD CONSTRAINT FK_CASE\r\n FOREIGN KEY (id)\r\n REFERENCES dbo.dept",
                  drop("fk_marked"),
                  "ALTER TABLE dbo.emp\r\n ADD CONSTRAINT fk_marked\r\n FOREIGN KEY (id)\r\n REFERENCES dbo.dept",
                  drop("fk_moved"),
                  "ALTER TABLE dbo.emp\r\n ADD CONSTRAINT fk_moved\r\n FOREIGN KEY (id)\r\n REFERENCES dbo.boss",
                  "ALTER TABLE dbo.emp\r\n ADD CONSTRAINT [fk new]\r\n FOREIGN KEY (name)\r\n REFERENCES dept"}));
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+marked->changed, 0);
}

std::string default_query(const std::string& table, const std::string& column) {
    return "select c.constid, c.status, o.name from sysconstraints c, sysobjects o, syscolumns s where c.id = "
           "OBJECT_ID(\"" + table + "\") and o.id = c.constid and s.cdefault = o.id and s.name = \"" + column +
           "\" and c.status & 0xf = 5";
}

sim::Rule defaults_rule(std::string sql, std::vector<const char*> names) {
    std::vector<sim::Row> rows;
    for (const char* name : names) rows.push_back({sim::Value::of_int(7), sim::Value::of_int(5), sim::Value::of_text(name)});
    return sim::query_rule(std::move(sql),
                           {sim::column("constid", sim::Kind::Integer), sim::column("status", sim::Kind::Integer),
                            sim::column("name", sim::Kind::Text, 30)},
                           std::move(rows));
}

// Code 143 looks up the default constraints of every column (names as
// double-quoted literals), drops each and adds the column's default, all
// in one handing over.
TEST_F(MssConstraintsTest, DefaultChangeReplacesTheDefaultConstraints) {
    TableEntry* t = table("dbo", "my \"emp\"", {{"id", nullptr}, {"name", "'x'"}, {"odd\"col", "0"}});
    server_.add_rule(defaults_rule(default_query("dbo.[my \"\"emp\"\"]", "id"), {}));
    server_.add_rule(defaults_rule(default_query("dbo.[my \"\"emp\"\"]", "name"), {"DF_name", "DF old"}));
    server_.add_rule(defaults_rule(default_query("dbo.[my \"\"emp\"\"]", "odd\"\"col"), {}));
    const std::size_t mark = statements().size();
    const std::string table_piece = "ALTER TABLE dbo.[my \"emp\"]";
    EXPECT_EQ(handed_over(CMD_SYNTAX_ALTER_COLUMN, list_of({t})),
              (std::vector<Pieces>{{table_piece, "DROP CONSTRAINT DF_name", table_piece, "DROP CONSTRAINT [DF old]",
                                    table_piece, "ADD DEFAULT 'x' FOR name", table_piece,
                                    "ADD DEFAULT 0 FOR [odd\"col]"}}));
    EXPECT_EQ(statements_since(mark),
              (std::vector<std::string>{default_query("dbo.[my \"\"emp\"\"]", "id"),
                                        default_query("dbo.[my \"\"emp\"\"]", "name"),
                                        default_query("dbo.[my \"\"emp\"\"]", "odd\"\"col")}));
    EXPECT_EQ(qshost::syntax_statements().back().lines, 17);
}

// A failed look-up ends the run: the server's message in the context and
// nothing of the run handed over; so does a context without a connection.
TEST_F(MssConstraintsTest, DefaultChangeHandsOverNothingWhenALookUpFails) {
    TableEntry* t = table("dbo", "emp", {{"id", "1"}, {"name", "'x'"}});
    server_.add_rule(defaults_rule(default_query("dbo.emp", "id"), {"DF_id"}));
    server_.add_rule(rule(default_query("dbo.emp", "name"), failing(208, 16, "Invalid object name 'sysconstraints'.")));
    const std::size_t mark = qshost::syntax_statements().size();
    ctx_->first_arg = u32_from_ptr(list_of({t}));
    send(CMD_SYNTAX_ALTER_COLUMN);
    EXPECT_EQ(+ctx_->return_code, 208);
    EXPECT_STREQ(ctx_->message, "Invalid object name 'sysconstraints'.");
    EXPECT_EQ(qshost::syntax_statements().size(), mark);

    // Without a connection there is no catalog to ask.
    DriverContext* other = qshost::new_context(QS_MSS_ROUT);
    other->first_arg = u32_from_ptr(list_of({t}));
    send_to(other, CMD_SYNTAX_ALTER_COLUMN);
    EXPECT_EQ(+other->return_code, 999);
    EXPECT_EQ(qshost::syntax_statements().size(), mark);
    qshost::free_context(other);
}

}  // namespace
