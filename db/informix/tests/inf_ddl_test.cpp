// The painters' DDL: the exact line blocks each command leaves in the syntax
// list for the host's records, the compact form, the widths measured in the
// painter window, the database space from the settings and names the
// identifier rule refuses.
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/drv_lists.h"
#include "db/common/host_services.h"
#include "db/common/tests/catalog_record_store.h"
#include "db/informix/inf_types.h"
#include "db/informix/tests/inf_test.h"
#include "platform/host/host_control.h"

namespace {

using Lines = std::vector<std::string>;

// The nullable value for a column that takes no nulls. CREATE TABLE and MODIFY write NOT NULL for
// it, ADD leaves it out, and the default of 20 adds no text.
constexpr uint16_t kNotNull = 21;
// The width SetUp gives the semicolon. It is in every expected width because a line is measured
// with a closing ";" that the statement text in the list does not hold.
constexpr int16_t kSemicolon = 4;

// One statement as a block of 120-character lines; a line starting with
// ">" is a continuation line, indented by 7 blanks.
std::string block(const Lines& lines) {
    // After the indent a line may have 120 characters at most, so 113 after the ">". A longer one
    // would wrap the unsigned 120 - line.size() and make the string constructor throw. A lone ">"
    // gives a whole line of blanks, which some key statements end with.
    std::string text;
    for (const std::string& l : lines) {
        std::string line = l.rfind(">", 0) == 0 ? "       " + l.substr(1) : l;
        text += line + std::string(120 - line.size(), ' ');
    }
    return text;
}
// The width of a line of ordinary characters in the painter, with ";".
int32_t width_of(std::size_t characters) { return static_cast<int32_t>(characters * 8 + kSemicolon); }

// The defaults make {"a"} a nullable INTEGER without default or old name, enough where only the
// name is written. A type_id of 0 marks a column whose type has to come from host_type.
struct Column {
    const char* name;
    uint16_t type_id = INF_TYPE_INTEGER;
    int32_t length = 0;
    uint16_t scale = 0;
    uint16_t nullable = 20;
    const char* default_value = nullptr;
    const char* old_name = nullptr;
    uint16_t host_type = 0;
};

// key_columns counts from the start of the table's column list: {"ix", 1} on a table of a, b and c
// indexes a alone.
struct Index {
    const char* name;
    uint16_t key_columns;
    bool unique = false;
    bool clustered = false;
};

// A test builds catalog records, passes their address to a generator command in first_arg, then
// takes the statements from the syntax list and the width of the widest line from the context's
// result. take_statements must follow each command whose text is checked, so that the next
// comparison starts from an empty list. Table and column records come from store_, index and key
// records from the vectors below, and both have to outlive the command that reads them.
class InfDdlTest : public inf_test::InfTest {
protected:
    void SetUp() override {
        InfTest::SetUp();
        login();
        // The database space is read from the settings, so one left by an earlier test would add
        // an IN clause to each CREATE TABLE.
        qshost::clear_ini();
        painter_ = win16::create_window(nullptr);
        win16::set_char_width(0, ';', kSemicolon);
    }
    void TearDown() override {
        // Statements a test did not take are freed here, while the context and its pool still
        // exist; the base class's TearDown has to come last.
        take_statements();
        store_.release();
        InfTest::TearDown();
    }

    // Builds the record from scratch on each call, so a type the driver writes back into a column
    // does not carry over to the next case. The table has no index, view flag or old name unless
    // the test adds it.
    TableEntry* table(const char* name, const char* owner, const std::vector<Column>& columns) {
        TableEntry* t = store_.table(name);
        t->owner = store_.text(owner);
        std::vector<void*> items;
        for (const Column& wanted : columns) {
            ColumnEntry* c = store_.column(wanted.name);
            c->type_id = wanted.type_id;
            c->length = wanted.length;
            c->scale = wanted.scale;
            c->nullable = wanted.nullable;
            c->default_value = store_.text(wanted.default_value);
            c->old_name = store_.text(wanted.old_name);
            c->host_type = wanted.host_type;
            items.push_back(c);
        }
        t->columns = store_.list_of(items);
        t->column_count = static_cast<uint16_t>(columns.size());
        return t;
    }
    // Gives the table a list of just this index; a second call replaces the first list. The record
    // is held by pointer, so its address stays good when indexes_ grows.
    void add_index(TableEntry* t, const Index& wanted) {
        indexes_.push_back(std::make_unique<IndexEntry>());
        IndexEntry* index = indexes_.back().get();
        *index = IndexEntry{};
        std::strcpy(index->name, wanted.name);
        index->column_count = wanted.key_columns;
        index->is_unique = wanted.unique;
        index->is_clustered = wanted.clustered;
        t->indexes = store_.list_of({index});
    }
    // A key record of the host: name, table and key column positions.
    template <typename Key>
    Key* key_record(std::vector<std::unique_ptr<Key>>& keys, const char* name, TableEntry* t,
                    const std::vector<uint16_t>& positions) {
        // The vector holds pointers rather than records, so keys returned earlier stay where they
        // are when a later one is added.
        keys.push_back(std::make_unique<Key>());
        Key* k = keys.back().get();
        *k = Key{};
        std::strcpy(k->name, name);
        k->table = t;
        k->column_count = static_cast<uint16_t>(positions.size());
        // Positions count from 1 in the table's column list: {2, 1} on a, b, c gives the key (b,
        // a). There may be at most KEY_COLUMN_SLOTS of them, or this loop writes past the record;
        // a test that wants a larger count sets column_count itself afterwards.
        for (std::size_t i = 0; i < positions.size(); ++i) k->columns[i] = positions[i];
        return k;
    }
    KeyEntry* key(const char* name, TableEntry* t, const std::vector<uint16_t>& positions) {
        return key_record(keys_, name, t, positions);
    }
    // An empty referenced_owner leaves the referenced table unqualified in the statement.
    ForeignKeyEntry* foreign_key(const char* name, TableEntry* t, const std::vector<uint16_t>& positions,
                                 const char* referenced_owner, const char* referenced_table) {
        ForeignKeyEntry* k = key_record(foreign_keys_, name, t, positions);
        std::strcpy(k->referenced_owner, referenced_owner);
        std::strcpy(k->referenced_table, referenced_table);
        return k;
    }

    // A generator command as the painter sends it: its window, a starting
    // width of 0.
    DriverContext* generate(uint16_t command, uint32_t first_arg, uint32_t fourth_arg = 0) {
        // These arguments are set anew for each command, since fourth_arg changes its meaning: a
        // starting width for the table commands, the old key or the list of old foreign keys for
        // the alter key commands. A value left from one would be misread by another.
        ctx_->word_arg = painter_;
        ctx_->first_arg = first_arg;
        ctx_->fourth_arg = fourth_arg;
        return send(command);
    }
    DriverContext* generate_for(uint16_t command, TableEntry* t) {
        return generate(command, u32_from_ptr(store_.list_of({t})));
    }
    int32_t result() const { return static_cast<int32_t>(ctx_->result); }

    // The statements of the syntax list, each item a far pointer to its text.
    std::vector<std::string> statements() const {
        std::vector<std::string> texts;
        // A context without a syntax list gives no statements, which is what the cases for refused
        // names expect.
        for (HostListNode* n = ctx_->syntax_list ? ctx_->syntax_list->head : nullptr; n; n = n->next)
            texts.push_back(*static_cast<const char* const*>(n->item));
        return texts;
    }
    // The host takes the list and frees it.
    std::vector<std::string> take_statements() {
        // The texts are copied before anything is freed, because the list's items point into the
        // host's pool.
        std::vector<std::string> texts = statements();
        if (HostList* list = ctx_->syntax_list) {
            for (HostListNode* n = list->head; n; n = n->next) {
                // Each item is two allocations, the text and the pointer to it, and the text goes
                // first because it is reached through the item. The nodes stay until
                // host_list_destroy, so n->next can still be read.
                host_mem_free(ctx_->pool, *static_cast<char**>(n->item));
                host_mem_free(ctx_->pool, n->item);
            }
            host_list_destroy(list);
            // Without this the next command or TearDown would find the freed list again.
            ctx_->syntax_list = nullptr;
        }
        return texts;
    }

    CatalogRecordStore store_{ctx_};
    std::vector<std::unique_ptr<IndexEntry>> indexes_;
    std::vector<std::unique_ptr<KeyEntry>> keys_;
    std::vector<std::unique_ptr<ForeignKeyEntry>> foreign_keys_;
    HWND painter_ = 0;
};

// Without a DBMS handle CREATE TABLE goes by the host types.
const std::vector<Column> kEmployee = {
    {"id", 0, 0, 0, kNotNull, nullptr, nullptr, INF_HOST_LONG},
    {"name", 0, 20, 0, 20, "'x'", nullptr, INF_HOST_CHAR},
    {"hired", 0, 0, 0, 20, "current", nullptr, INF_HOST_DATETIME},
};

// A refused table name is expected as no statement and a width of 0. The width is that of the
// widest line without its padding: the "hired" line has 72 characters after 7 blanks, so 79 * 8 +
// 4 = 636, not the 964 of a full 120.
struct CreateCase {
    const char* what;
    const char* owner;
    const char* name;
    bool compact;
    const char* space;  // the DBSpace setting, NULL for none
    std::vector<std::string> expected;
    int32_t widest;
};

// The compact cases expect one unpadded text, measured whole: 21 characters up to the table name,
// 119 of columns and 8 of " IN DBS1" make 148 * 8 + 4 = 1188. A bad space name only loses its
// clause, while a bad table name stops the statement.
TEST_F(InfDdlTest, CreateTableWritesEachColumnOnItsLineOrAllOnOne) {
    const std::string columns_compact =
        "(id INTEGER NOT NULL,name CHAR(20) DEFAULT 'x',hired DATETIME YEAR TO FRACTION(5) DEFAULT current YEAR TO "
        "FRACTION(5) )";
    const std::string hired = "hired DATETIME YEAR TO FRACTION(5) DEFAULT current YEAR TO FRACTION(5) )";
    // 128 characters, the longest name these cases expect to be written.
    const std::string name_at_limit = "t" + std::string(127, 'x');
    const CreateCase cases[] = {
        {"three columns", "hr", "emp", false, nullptr,
         {block({"CREATE TABLE 'hr'.emp", ">(id INTEGER NOT NULL,", ">name CHAR(20) DEFAULT 'x',", ">" + hired})},
         width_of(7 + hired.size())},
        {"compact, with its space after the )", "hr", "emp", true, "dbs1",
         {"CREATE TABLE 'hr'.emp" + columns_compact + " IN DBS1"},
         width_of(21 + columns_compact.size() + 8)},
        {"the space on a line of its own", "hr", "emp", false, "dbs1",
         {block({"CREATE TABLE 'hr'.emp", ">(id INTEGER NOT NULL,", ">name CHAR(20) DEFAULT 'x',", ">" + hired,
                 " IN DBS1"})},
         width_of(7 + hired.size())},
        {"a space of * means none", "hr", "emp", true, "*", {"CREATE TABLE 'hr'.emp" + columns_compact},
         width_of(21 + columns_compact.size())},
        {"a space the identifier rule refuses is left out", "hr", "emp", true, "dbs1; drop table x",
         {"CREATE TABLE 'hr'.emp" + columns_compact}, width_of(21 + columns_compact.size())},
        {"a space name longer than 18 is left out", "hr", "emp", true, "s234567890123456789",
         {"CREATE TABLE 'hr'.emp" + columns_compact}, width_of(21 + columns_compact.size())},
        {"an owner's quote is doubled", "o'brien", "emp", true, nullptr,
         {"CREATE TABLE 'o''brien'.emp" + columns_compact}, width_of(27 + columns_compact.size())},
        {"a table name at its limit", "hr", name_at_limit.c_str(), true, nullptr,
         {"CREATE TABLE 'hr'." + name_at_limit + columns_compact},
         width_of(18 + 128 + columns_compact.size())},
        {"a table name with a quote writes nothing", "hr", "em'p", false, nullptr, {}, 0},
        {"a table name with a blank writes nothing", "hr", "emp x", true, nullptr, {}, 0},
    };
    for (const CreateCase& c : cases) {
        // The space of the case before must not reach a case that names none.
        qshost::clear_ini();
        if (c.space) qshost::set_ini("Database", "dbspace", c.space);
        ctx_->syntax_compact = c.compact;
        generate_for(CMD_SYNTAX_CREATE_TABLE, table(c.name, c.owner, kEmployee));
        EXPECT_EQ(take_statements(), c.expected) << c.what;
        EXPECT_EQ(result(), c.widest) << c.what;
    }
}

TEST_F(InfDdlTest, CreateTableTypesWithoutAConnection) {
    // Without a DBMS handle the host's types are mapped to the driver's first.
    std::vector<Column> columns = {{"n", 0, 0, 0, 20, nullptr, nullptr, INF_HOST_LONG},
                                   {"v", 0, 0, 0, 20, nullptr, nullptr, 99},
                                   {"s", INF_TYPE_SMALLINT, 0, 0, 20, "0", nullptr, 99}};
    ctx_->syntax_compact = 1;
    TableEntry* t = table("t", "hr", columns);
    generate_for(CMD_SYNTAX_CREATE_TABLE, t);
    EXPECT_EQ(take_statements(), Lines{"CREATE TABLE 'hr'.t(n INTEGER,v ?????,s ????? DEFAULT 0)"});
    // The mapped type is stored in the host's own column record, not only used for the text.
    EXPECT_EQ(static_cast<ColumnEntry*>(t->columns->head->item)->type_id, INF_TYPE_INTEGER);

    // The same column s now keeps its type_id, and its unknown host type no longer matters.
    ctx_->types_are_native = 1;
    t = table("t", "hr", {{"s", INF_TYPE_SMALLINT, 0, 0, 20, nullptr, nullptr, 99}});
    generate_for(CMD_SYNTAX_CREATE_TABLE, t);
    EXPECT_EQ(take_statements(), Lines{"CREATE TABLE 'hr'.t(s SMALLINT)"});
}

TEST_F(InfDdlTest, AColumnTextOverALineGoesOnAndEveryLineIsMeasured) {
    win16::set_char_width(painter_, 'W', 20);
    // The text "(c INTEGER DEFAULT " has 19 characters and the indent 7, so 94 W's fit on the line
    // and the other 26 run over with "abc)". The overflow starts at the line's first character,
    // without an indent.
    const std::string wide_default = std::string(120, 'W') + "abc";
    generate_for(CMD_SYNTAX_CREATE_TABLE, table("t", "hr", {{"c", 0, 0, 0, 20, wide_default.c_str(), nullptr,
                                                             INF_HOST_LONG}}));
    const std::string column = "(c INTEGER DEFAULT " + wide_default + ")";
    EXPECT_EQ(take_statements(),
              Lines{block({"CREATE TABLE 'hr'.t"}) + "       " + column + std::string(240 - 7 - column.size(), ' ')});
    // The full line: 26 ordinary characters and 94 W's; the next has 26 W's.
    EXPECT_EQ(result(), 26 * 8 + 94 * 20 + kSemicolon);
}

struct AlterCase {
    const char* what;
    uint16_t command;
    std::vector<Column> columns;
    std::vector<std::string> expected;
};

// ADD and MODIFY use type_id as it stands, unlike CREATE TABLE above: these columns have no host
// type and still get DECIMAL(8,2). The unknown type 99 leaves just the name and a blank. Renames
// give one list item per column, whereas one refused name in a drop discards the whole statement,
// valid columns included.
TEST_F(InfDdlTest, AlterRenameAndDropStatements) {
    const AlterCase cases[] = {
        {"add: type and default, no NOT NULL",
         CMD_SYNTAX_ADD_COLUMN,
         {{"bonus", INF_TYPE_DECIMAL, 8, 2, kNotNull, "0"}, {"note", 99, 5, 0, kNotNull}},
         {block({"ALTER TABLE 'hr'.emp", ">ADD (bonus DECIMAL(8,2) DEFAULT 0,", ">note )"})}},
        {"modify: NOT NULL kept",
         CMD_SYNTAX_ALTER_COLUMN,
         {{"bonus", INF_TYPE_DECIMAL, 8, 2, kNotNull}, {"at", INF_TYPE_DATETIME, 0, 0, 20, "CURRENT"}},
         {block({"ALTER TABLE 'hr'.emp", ">MODIFY (bonus DECIMAL(8,2) NOT NULL,",
                 ">at DATETIME YEAR TO FRACTION(5) DEFAULT CURRENT YEAR TO FRACTION(5) )"})}},
        {"drop columns",
         CMD_SYNTAX_DROP_COLUMN,
         {{"a"}, {"b"}},
         {block({"ALTER TABLE 'hr'.emp", ">DROP (a,", ">b)"})}},
        {"a drop with a refused name writes nothing", CMD_SYNTAX_DROP_COLUMN, {{"a"}, {"b;c"}}, {}},
        {"rename of three columns: three statements",
         CMD_SYNTAX_RENAME_COLUMN,
         {{"x", INF_TYPE_INTEGER, 0, 0, 20, nullptr, "a"},
          {"y", INF_TYPE_INTEGER, 0, 0, 20, nullptr, "b"},
          {"z", INF_TYPE_INTEGER, 0, 0, 20, nullptr, "c"}},
         {block({"RENAME COLUMN 'hr'.emp.a TO x"}), block({"RENAME COLUMN 'hr'.emp.b TO y"}),
          block({"RENAME COLUMN 'hr'.emp.c TO z"})}},
        {"a column without an old name is not renamed",
         CMD_SYNTAX_RENAME_COLUMN,
         {{"x", INF_TYPE_INTEGER, 0, 0, 20, nullptr, "a"}, {"y"}},
         {block({"RENAME COLUMN 'hr'.emp.a TO x"})}},
        {"drop table", CMD_SYNTAX_DROP_TABLE, {{"a"}}, {block({"DROP TABLE 'hr'.emp"})}},
    };
    for (const AlterCase& c : cases) {
        generate_for(c.command, table("emp", "hr", c.columns));
        EXPECT_EQ(take_statements(), c.expected) << c.what;
    }
}

TEST_F(InfDdlTest, RenameAndDropOfATableOrView) {
    TableEntry* t = table("emp", "hr", {{"a"}});
    t->old_name = store_.text("staff");
    generate_for(CMD_SYNTAX_RENAME_TABLE, t);
    EXPECT_EQ(take_statements(), Lines{block({"RENAME TABLE 'hr'.staff", ">TO emp"})});
    // The old name is written into the statement too, so it has to pass the identifier rule just
    // as the new one does.
    t->old_name = store_.text("st'aff");
    generate_for(CMD_SYNTAX_RENAME_TABLE, t);
    EXPECT_EQ(take_statements(), Lines{});

    // The same command serves both kinds of object; this flag alone turns DROP TABLE into DROP
    // VIEW.
    t->is_view = 1;
    generate_for(CMD_SYNTAX_DROP_TABLE, t);
    EXPECT_EQ(take_statements(), Lines{block({"DROP VIEW 'hr'.emp"})});
}

struct IndexCase {
    const char* what;
    Index index;
    bool compact;
    std::vector<std::string> expected;
};

// The texts are compared exactly, with the two blanks after UNIQUE and the blank behind each key
// column.
TEST_F(InfDdlTest, CreateAndDropIndex) {
    const IndexCase cases[] = {
        {"unique and clustered", {"ix", 2, true, true}, false,
         {block({"CREATE UNIQUE  CLUSTER INDEX ix", "> ON 'hr'.emp", ">(a ,", ">b )"})}},
        {"compact", {"ix", 2}, true, {"CREATE INDEX ix ON 'hr'.emp(a ,b )"}},
        {"only the key columns of the list", {"ix", 1}, true, {"CREATE INDEX ix ON 'hr'.emp(a )"}},
        {"a name with a quote writes nothing", {"i'x", 2}, true, {}},
    };
    for (const IndexCase& c : cases) {
        TableEntry* t = table("emp", "hr", {{"a"}, {"b"}, {"c"}});
        add_index(t, c.index);
        ctx_->syntax_compact = c.compact;
        generate_for(CMD_SYNTAX_CREATE_INDEX, t);
        EXPECT_EQ(take_statements(), c.expected) << c.what;
    }
    // The last case above set syntax_compact, and DROP INDEX is still expected as a padded line of
    // 120 characters.
    TableEntry* t = table("emp", "hr", {{"a"}});
    add_index(t, {"ix", 1});
    generate_for(CMD_SYNTAX_DROP_INDEX, t);
    EXPECT_EQ(take_statements(), Lines{block({"DROP INDEX ix"})});
    generate_for(CMD_SYNTAX_DROP_INDEX, table("emp", "hr", {{"a"}}));
    EXPECT_EQ(take_statements(), Lines{}) << "no index";
}

// An old_name of NULL passes no old key at all, while "" passes a key record with an empty name.
// Neither leads to a drop.
struct KeyCase {
    const char* what;
    uint16_t command;
    const char* owner;
    const char* old_name;  // NULL: no old key
    std::vector<uint16_t> positions;
    bool compact;
    std::vector<std::string> expected;
};

TEST_F(InfDdlTest, PrimaryKeyDropsTheOldAndAddsTheNew) {
    // The drop writes the owner bare where the rule allows it, while the add puts it between
    // quotes in every case with an owner. Its second line is all blanks, so the block has 240
    // characters; in compact form that line is absent.
    const std::string drop = block({"ALTER TABLE hr.emp DROP CONSTRAINT old_pk", ">"});
    const KeyCase cases[] = {
        {"add", CMD_SYNTAX_PRIMARY_KEY, "hr", nullptr, {2, 1}, false,
         {block({"ALTER TABLE 'hr'.emp ADD CONSTRAINT ( PRIMARY KEY (", ">b,", ">a", ">) CONSTRAINT pk_emp ) "})}},
        {"compact", CMD_SYNTAX_PRIMARY_KEY, "hr", nullptr, {1, 2}, true,
         {"ALTER TABLE 'hr'.emp ADD CONSTRAINT ( PRIMARY KEY (a,b) CONSTRAINT pk_emp ) "}},
        {"no owner", CMD_SYNTAX_PRIMARY_KEY, "", nullptr, {1}, true,
         {"ALTER TABLE emp ADD CONSTRAINT ( PRIMARY KEY (a) CONSTRAINT pk_emp ) "}},
        {"alter: drop, then add", CMD_SYNTAX_ALTER_PRIMARY_KEY, "hr", "old_pk", {1}, false,
         {drop, block({"ALTER TABLE 'hr'.emp ADD CONSTRAINT ( PRIMARY KEY (", ">a", ">) CONSTRAINT pk_emp ) "})}},
        {"alter compact", CMD_SYNTAX_ALTER_PRIMARY_KEY, "hr", "old_pk", {1}, true,
         {"ALTER TABLE hr.emp DROP CONSTRAINT old_pk",
          "ALTER TABLE 'hr'.emp ADD CONSTRAINT ( PRIMARY KEY (a) CONSTRAINT pk_emp ) "}},
        {"alter without an old name: only the add", CMD_SYNTAX_ALTER_PRIMARY_KEY, "hr", "", {1}, true,
         {"ALTER TABLE 'hr'.emp ADD CONSTRAINT ( PRIMARY KEY (a) CONSTRAINT pk_emp ) "}},
        {"alter to a key without columns: only the drop", CMD_SYNTAX_ALTER_PRIMARY_KEY, "hr", "old_pk", {}, false,
         {drop}},
        {"an owner the rule refuses goes between quotes in the drop", CMD_SYNTAX_ALTER_PRIMARY_KEY, "o'b", "old_pk",
         {1}, true,
         {"ALTER TABLE 'o''b'.emp DROP CONSTRAINT old_pk",
          "ALTER TABLE 'o''b'.emp ADD CONSTRAINT ( PRIMARY KEY (a) CONSTRAINT pk_emp ) "}},
        {"a position outside the column list writes nothing", CMD_SYNTAX_PRIMARY_KEY, "hr", nullptr, {1, 4}, true,
         {}},
    };
    for (const KeyCase& c : cases) {
        TableEntry* t = table("emp", c.owner, {{"a"}, {"b"}, {"c"}});
        KeyEntry* k = key("pk_emp", t, c.positions);
        // The old key's position is valid but does not show in the text: a constraint is dropped
        // by name.
        KeyEntry* old_key = c.old_name ? key(c.old_name, t, {1}) : nullptr;
        ctx_->syntax_compact = c.compact;
        generate(c.command, u32_from_ptr(k), u32_from_ptr(old_key));
        EXPECT_EQ(take_statements(), c.expected) << c.what;
    }
    generate(CMD_SYNTAX_PRIMARY_KEY, 0);
    EXPECT_EQ(take_statements(), Lines{}) << "no key";
    generate(CMD_SYNTAX_PRIMARY_KEY, u32_from_ptr(key("pk", nullptr, {1})));
    EXPECT_EQ(take_statements(), Lines{}) << "a key without its table";
    // Every slot holds the valid position 1, so only the count set on the next line can be the
    // reason for writing nothing. Passing one more position to key() would overrun the record
    // instead.
    KeyEntry* beyond = key("pk", table("emp", "hr", {{"a"}}), std::vector<uint16_t>(KEY_COLUMN_SLOTS, 1));
    beyond->column_count = KEY_COLUMN_SLOTS + 1;
    generate(CMD_SYNTAX_PRIMARY_KEY, u32_from_ptr(beyond));
    EXPECT_EQ(take_statements(), Lines{}) << "more key columns than the record holds";
}

// A key in both lists gives no statement, one only in the old list is dropped and one only in the
// new list is added, with the drops first. Plain CMD_SYNTAX_FOREIGN_KEY has no old list and adds
// each key it is given.
TEST_F(InfDdlTest, ForeignKeysAreReconciledWithTheOldList) {
    TableEntry* t = table("emp", "hr", {{"a"}, {"dept"}});
    ForeignKeyEntry* kept = foreign_key("fk_dept", t, {2}, "hr", "dept");
    // A second record with the same content, so the two lists cannot be matched by address.
    ForeignKeyEntry* old_kept = foreign_key("fk_dept", t, {2}, "hr", "dept");
    ForeignKeyEntry* gone = foreign_key("fk_gone", t, {1}, "hr", "x");
    ForeignKeyEntry* added = foreign_key("fk_two", t, {1, 2}, "", "pair");
    ctx_->fourth_arg = 0;
    generate(CMD_SYNTAX_ALTER_FOREIGN_KEY, u32_from_ptr(store_.list_of({kept, added})),
             u32_from_ptr(store_.list_of({old_kept, gone})));
    EXPECT_EQ(take_statements(),
              (Lines{block({"ALTER TABLE hr.emp DROP CONSTRAINT fk_gone", ">"}),
                     block({"ALTER TABLE hr.emp ADD CONSTRAINT ( FOREIGN KEY (", ">a,", ">dept",
                            ">) REFERENCES pair CONSTRAINT fk_two", "> )", ">"})}));

    generate(CMD_SYNTAX_FOREIGN_KEY, u32_from_ptr(store_.list_of({kept})));
    EXPECT_EQ(take_statements(), (Lines{block({"ALTER TABLE hr.emp ADD CONSTRAINT ( FOREIGN KEY (", ">dept",
                                               ">) REFERENCES hr.dept CONSTRAINT fk_dept", "> )", ">"})}));

    // Only the referenced owner breaks the identifier rule, so it alone is quoted, with its quote
    // doubled, and hr stays bare.
    ForeignKeyEntry* odd = foreign_key("fk_odd", t, {2}, "o'x", "dept");
    generate(CMD_SYNTAX_FOREIGN_KEY, u32_from_ptr(store_.list_of({odd})));
    EXPECT_EQ(take_statements(), (Lines{block({"ALTER TABLE hr.emp ADD CONSTRAINT ( FOREIGN KEY (", ">dept",
                                               ">) REFERENCES 'o''x'.dept CONSTRAINT fk_odd", "> )", ">"})}));

    ForeignKeyEntry* beyond = foreign_key("fk_wide", t, std::vector<uint16_t>(KEY_COLUMN_SLOTS, 1), "hr", "dept");
    beyond->column_count = KEY_COLUMN_SLOTS + 1;
    generate(CMD_SYNTAX_FOREIGN_KEY, u32_from_ptr(store_.list_of({beyond})));
    EXPECT_EQ(take_statements(), Lines{}) << "more key columns than the record holds";
}

TEST_F(InfDdlTest, TheOldKeyOfTheFirstKeyCommandIsNoStartingWidth) {
    ctx_->syntax_compact = 1;
    TableEntry* t = table("emp", "hr", {{"a"}});
    // The old key at an address whose low word, read as a width, would be
    // wider than any line here.
    std::vector<char> memory(0x20000 + sizeof(KeyEntry));
    uintptr_t at = reinterpret_cast<uintptr_t>(memory.data());
    // Moves up to the next address whose low word is 0x7000. From a low word of 0x9000 the step is
    // 0xE000, which carries into the high word and leaves 0x7000. The step is at most 0xFFFF, so
    // the record still fits in the 0x20000 bytes plus its own size.
    at += (0x7000 - (at & 0xFFFF)) & 0xFFFF;
    auto* old_key = new (reinterpret_cast<void*>(at)) KeyEntry{};
    std::strcpy(old_key->name, "old");
    // The new key has no columns, so the drop is the only line measured: 38 * 8 + 4 = 308, far
    // below the 28672 that 0x7000 would be as a width.
    generate(CMD_SYNTAX_ALTER_PRIMARY_KEY, u32_from_ptr(key("pk", t, {})), u32_from_ptr(old_key));
    const std::string drop = "ALTER TABLE hr.emp DROP CONSTRAINT old";
    EXPECT_EQ(take_statements(), Lines{drop});
    EXPECT_EQ(result(), width_of(drop.size()));
}

TEST_F(InfDdlTest, KeyStatementsAreMeasuredInTheWindowOfTheStatementBefore) {
    HWND other = win16::create_window(nullptr);
    // Only painter_ gets the wide "a", so the widths below tell which window a text was measured
    // in. Both statements contain exactly one small "a".
    win16::set_char_width(painter_, 'a', 30);
    ctx_->syntax_compact = 1;
    TableEntry* t = table("emp", "hr", {{"a", 0, 0, 0, 20, nullptr, nullptr, INF_HOST_LONG}});
    generate_for(CMD_SYNTAX_CREATE_TABLE, t);
    EXPECT_EQ(take_statements(), Lines{"CREATE TABLE 'hr'.emp(a INTEGER)"});
    EXPECT_EQ(result(), 30 + 31 * 8 + kSemicolon);

    // The host names another window and no width: the key goes on from the table.
    ctx_->word_arg = other;
    // Sent without generate(), which would put painter_ back into word_arg.
    ctx_->first_arg = u32_from_ptr(key("pk", t, {1}));
    ctx_->fourth_arg = 0;
    send(CMD_SYNTAX_PRIMARY_KEY);
    const std::string add = "ALTER TABLE 'hr'.emp ADD CONSTRAINT ( PRIMARY KEY (a) CONSTRAINT pk ) ";
    EXPECT_EQ(take_statements(), Lines{add});
    // 70 characters, the last blank included, give 30 + 69 * 8 + 4 = 586. With the "a" at the
    // ordinary 8 the result would be 564.
    EXPECT_EQ(result(), 30 + 8 * static_cast<int32_t>(add.size() - 1) + kSemicolon);
    // Keeping the window from one command to the next must not mean keeping its device context.
    EXPECT_TRUE(win16::held_dcs().empty());
}

TEST_F(InfDdlTest, DefaultKeywordsEndWithAnEmptyText) {
    ctx_->alloc_owner = 7;
    send(CMD_LIST_DEFAULT_KEYWORDS);
    // This command returns its list through the result, not the syntax list, and each item is the
    // text itself rather than a pointer to it.
    HostList* list = ptr_from_u32<HostList>(ctx_->result);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> keywords;
    for (HostListNode* n = list->head; n; n = n->next) keywords.push_back(static_cast<const char*>(n->item));
    EXPECT_EQ(keywords, (Lines{"CURRENT", "DBSERVERNAME", "NULL", "SITENAME", "TODAY", "USER", ""}));
    drv_list_free(ctx_->pool, list);
}

}  // namespace
