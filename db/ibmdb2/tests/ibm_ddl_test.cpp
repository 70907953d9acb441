// The painters' DDL: the exact line blocks each command leaves in the syntax
// list for the host's records, with delimiting on and off, the compact
// form, the widths measured in the painter window, the table space from
// qs.ini beside the host's module and the names that refuse a statement.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/tests/catalog_record_store.h"
#include "db/common/tests/line_block_support.h"
#include "db/ibmdb2/ibm_ddl.h"
#include "db/ibmdb2/tests/ibm_test.h"

namespace {

using line_blocks::block;
using line_blocks::Lines;

// A nullable code of 21 makes CREATE TABLE write NOT NULL; the 20 that Column takes by default
// writes nothing.
constexpr uint16_t kNotNull = 21;
// Half the 8 units of an ordinary character, so an expected width shows that exactly one ";" was
// counted: 29 characters give 29 * 8 + 4 = 236.
constexpr int16_t kSemicolon = 4;
constexpr HMODULE kHostModule = 0x51;
const char kIniFile[] = "C:\\QS\\qs.ini";

// The width of a line of ordinary characters in the painter, with ";".
int32_t width_of(std::size_t characters) { return static_cast<int32_t>(characters * 8 + kSemicolon); }
// Counts characters only, so it holds for a line in which no character was given a width of its
// own.
int32_t width_of(const std::string& line) { return width_of(line.size()); }

// The defaults describe a nullable INTEGER by either route: type_id 5 and host_type 5 both come
// out as INTEGER, so {"a"} is a complete column wherever the type does not matter.
struct Column {
    const char* name;
    uint16_t type_id = 5;
    int32_t length = 0;
    uint16_t scale = 0;
    uint16_t nullable = 20;
    uint16_t host_type = 5;
};

// key_columns counts from the front of the table's column list: 2 on emp's a, b, dept makes an
// index on a and b. One direction serves every key column.
struct Index {
    const char* name;
    uint16_t key_columns;
    bool unique = false;
    bool clustered = false;
    bool ascending = true;
};

// Each test builds host records in store_, sends a command with generate() or generate_for() and
// compares the statements taken back. The logged-in connection record supplies the delimit bit and
// the platform, while the compact and type switches sit in ctx_.
class IbmDdlTest : public ibm_test::IbmTest {
protected:
    // The login comes first because delimit() and the platform cases write into the connection
    // record it creates.
    void SetUp() override {
        IbmTest::SetUp();
        login();
        painter_ = win16::create_window(nullptr);
        win16::set_char_width(0, ';', kSemicolon);
        // The painter is a dialog of the host's main window, whose module
        // has qs.ini beside it.
        const HWND host = win16::create_window(nullptr);
        // The module goes on the main window alone and painter_ gets none, so the DBSpace cases
        // reach C:\QS\qs.ini only by way of the active dialog and the window above it.
        win16::set_window_module(host, kHostModule);
        win16::set_module_file_name(kHostModule, "C:\\QS\\QS050.EXE");
        win16::set_active_window(win16::create_dialog_window(host));
    }
    // Statements still queued and the store's records both hang on ctx_, so they are given back
    // before the base class ends its own setup.
    void TearDown() override {
        line_blocks::take_syntax_statements(ctx_);
        store_.release();
        IbmTest::TearDown();
    }

    // Touches the one bit and leaves the other login flags as they were. The cast is there because
    // ~ widens the flag to int.
    void delimit(bool on) {
        if (on) conn().flags |= IBM_DELIMIT;
        else conn().flags &= static_cast<uint8_t>(~IBM_DELIMIT);
    }
    // The DBSpace setting of qs.ini; NULL: the file has no such key.
    void space(const char* value) {
        // Replaces the whole file. Without a value the section stays and only the key is missing.
        // The section name differs in case between the two texts, so the lookup must not depend on
        // case.
        win16::set_ini_file(kIniFile, value ? std::string("[Database]\ndbspace=") + value + "\n" : "[database]\n");
    }

    // The order of columns fixes the numbering that keys use later: the first column is position
    // 1. The records belong to store_ and live until its release in TearDown, so a test may keep
    // the pointer and look at what a command changed in it.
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
            c->host_type = wanted.host_type;
            items.push_back(c);
        }
        t->columns = store_.list_of(items);
        t->column_count = static_cast<uint16_t>(columns.size());
        return t;
    }
    TableEntry* emp(const char* owner = "hr") { return table("emp", owner, {{"a"}, {"b"}, {"dept"}}); }
    // Sets a list of exactly one index, replacing whatever list the table had.
    void add_index(TableEntry* t, const Index& wanted) {
        IndexEntry* index = store_.index(wanted.name, wanted.key_columns);
        index->is_unique = wanted.unique;
        index->is_clustered = wanted.clustered;
        index->ascending = wanted.ascending;
        t->indexes = store_.list_of({index});
    }
    // Positions are 1-based into the table's column list, and their order is the key's order. The
    // table may be null, which gives a key that belongs to no table.
    KeyEntry* key(TableEntry* t, const std::vector<uint16_t>& positions) { return store_.key("", t, positions); }
    // The referenced table is given by owner and name only, so no record of it has to exist. An
    // empty owner makes the statement name the table alone.
    ForeignKeyEntry* foreign_key(const char* name, TableEntry* t, const std::vector<uint16_t>& positions,
                                 const char* referenced_owner, const char* referenced_table) {
        ForeignKeyEntry* k = store_.foreign_key(name, t, positions);
        std::strcpy(k->referenced_owner, referenced_owner);
        std::strcpy(k->referenced_table, referenced_table);
        return k;
    }

    // A generator command as the painter sends it: its window, a starting
    // width of 0.  Answers the statements it left, which the host takes.
    Lines generate(uint16_t command, uint32_t first_arg, uint32_t fourth_arg = 0) {
        // All three arguments are set anew on each call because a command may rewrite them, as the
        // key commands do with word_arg. For the ALTER key commands fourth_arg holds the old key
        // or the old list instead of a width.
        ctx_->word_arg = painter_;
        ctx_->first_arg = first_arg;
        ctx_->fourth_arg = fourth_arg;
        send(command);
        return line_blocks::take_syntax_statements(ctx_);
    }
    // The table, column and index commands take a list of tables, so a single table is wrapped in
    // a list of one.
    Lines generate_for(uint16_t command, TableEntry* t) { return generate(command, u32_from_ptr(store_.list_of({t}))); }
    // The width of the widest line measured, read as signed; it is 0 when the statement was
    // refused.
    int32_t result() const { return static_cast<int32_t>(ctx_->result); }

    CatalogRecordStore store_{ctx_};
    HWND painter_ = 0;
};

// Without a server CREATE TABLE goes by the host types: 5 INTEGER, 1 CHAR,
// 4 DECIMAL.
const std::vector<Column> kStaff = {
    {"id", 0, 0, 0, kNotNull, 5},
    {"name", 0, 20, 0, 20, 1},
    {"pay", 0, 8, 2, 20, 4},
};

// An empty expected list stands for a refused statement, and widest is then 0.
struct CreateCase {
    const char* what;
    const char* owner;
    const char* name;
    bool delimited;
    bool compact;
    const char* space;  // the DBSpace setting, NULL for none
    Lines expected;
    int32_t widest;
};

// Line by line, the result is the widest line and not the sum: "(id INTEGER NOT NULL, " has 22
// characters, 7 more are counted before it, and 29 * 8 + 4 = 236 beats the 164 of the first line.
// Compact, the whole statement is one line: 20 + 55 characters give 604.
TEST_F(IbmDdlTest, CreateTableWritesEachColumnOnItsLineOrAllOnOne) {
    const std::string bare_columns = "(id INTEGER NOT NULL, name CHAR(20), pay DECIMAL(8, 2))";
    const std::string delimited_columns = "(\"id\" INTEGER NOT NULL, \"name\" CHAR(20), \"pay\" DECIMAL(8, 2))";
    const Lines bare_lines = {"CREATE TABLE hr.emp ", ">(id INTEGER NOT NULL, ", ">name CHAR(20), ",
                              ">pay DECIMAL(8, 2))"};
    // The name has 128 characters, the last of them a quote. Delimited it grows to 131: the
    // opening quote, 127 letters, the doubled quote and the closing one.
    const std::string long_name = std::string(127, 'n') + "\"";
    const std::string long_delimited = "\"" + std::string(127, 'n') + "\"\"\"";
    const CreateCase cases[] = {
        {"bare names, no space", "hr", "emp", false, false, nullptr, {block(bare_lines)}, width_of(7 + 22)},
        {"a space of its own line, upper-cased", "hr", "emp", false, false, "space1",
         {block({"CREATE TABLE hr.emp ", ">(id INTEGER NOT NULL, ", ">name CHAR(20), ", ">pay DECIMAL(8, 2))",
                 " IN SPACE1"})},
         width_of(7 + 22)},
        {"delimited and compact, the space after the )", "hr", "emp", true, true, "db1.ts1",
         {"CREATE TABLE \"hr\".\"emp\" " + delimited_columns + " IN DB1.TS1"},
         width_of(24 + delimited_columns.size() + 11)},
        {"a space of * means none", "hr", "emp", false, true, "*", {"CREATE TABLE hr.emp " + bare_columns},
         width_of(20 + bare_columns.size())},
        {"no DBSpace key", "hr", "emp", false, true, nullptr, {"CREATE TABLE hr.emp " + bare_columns},
         width_of(20 + bare_columns.size())},
        {"a space the identifier rule refuses is left out", "hr", "emp", false, true, "s1; DROP TABLE x",
         {"CREATE TABLE hr.emp " + bare_columns}, width_of(20 + bare_columns.size())},
        {"a space name of 19 characters is left out", "hr", "emp", false, true, "s234567890123456789",
         {"CREATE TABLE hr.emp " + bare_columns}, width_of(20 + bare_columns.size())},
        {"three parts are no space", "hr", "emp", false, true, "a.b.c", {"CREATE TABLE hr.emp " + bare_columns},
         width_of(20 + bare_columns.size())},
        {"a space of 18 characters is kept", "hr", "emp", false, true, "s23456789012345678",
         {"CREATE TABLE hr.emp " + bare_columns + " IN S23456789012345678"},
         width_of(20 + bare_columns.size() + 22)},
        {"no owner: the name alone", "", "emp", false, true, nullptr, {"CREATE TABLE emp " + bare_columns},
         width_of(17 + bare_columns.size())},
        {"a delimited name at its limit, its quote doubled", "o\"b", long_name.c_str(), true, true, nullptr,
         {"CREATE TABLE \"o\"\"b\"." + long_delimited + " " + delimited_columns},
         width_of(21 + long_delimited.size() + delimited_columns.size())},
        {"a bare name with a quote writes nothing", "hr", "em\"p", false, false, nullptr, {}, 0},
        {"a bare owner with a blank writes nothing", "h r", "emp", false, true, nullptr, {}, 0},
    };
    // Every switch is set again in each round, so no case depends on the one before. A DBSpace
    // value that is refused costs only the IN clause, whereas a refused table or owner name costs
    // the whole statement.
    for (const CreateCase& c : cases) {
        space(c.space);
        delimit(c.delimited);
        ctx_->syntax_compact = c.compact;
        EXPECT_EQ(generate_for(CMD_SYNTAX_CREATE_TABLE, table(c.name, c.owner, kStaff)), c.expected) << c.what;
        EXPECT_EQ(result(), c.widest) << c.what;
    }
}

// Three settings decide where the type comes from. With no server and no native types the host
// type is mapped; with either of them type_id is used as it stands.
TEST_F(IbmDdlTest, CreateTableMapsHostTypesOnlyWithoutAServerAndNativeTypes) {
    delimit(false);
    ctx_->syntax_compact = 1;
    TableEntry* t = table("t", "hr", {{"n", 0, 0, 0, 20, 5}, {"v", 0, 0, 0, 20, 99}});
    EXPECT_EQ(generate_for(CMD_SYNTAX_CREATE_TABLE, t), Lines{"CREATE TABLE hr.t (n INTEGER, v ?????" ")"});
    // The mapping is written back into the host's record: type_id went in as 0 and now holds the
    // mapped type.
    EXPECT_EQ(static_cast<ColumnEntry*>(t->columns->head->item)->type_id, 5);

    // Host type 99 would print question marks if it were consulted, so SMALLINT and VARCHAR(40)
    // can only come from type_id 7 and 10.
    ctx_->types_are_native = 1;
    t = table("t", "hr", {{"s", 7, 0, 0, 20, 99}, {"c", 10, 40, 0, 20, 99}});
    EXPECT_EQ(generate_for(CMD_SYNTAX_CREATE_TABLE, t), Lines{"CREATE TABLE hr.t (s SMALLINT, c VARCHAR(40))"});

    // With a server the columns' own types stand, native or not.
    ctx_->types_are_native = 0;
    // Here the host type would map to INTEGER, so SMALLINT shows that type_id wins. The handle is
    // set by hand and stands for no real connection, which is why it goes back to 0 at the end.
    ctx_->dbms_handle = 1;
    t = table("t", "hr", {{"s", 7, 0, 0, 20, 5}});
    EXPECT_EQ(generate_for(CMD_SYNTAX_CREATE_TABLE, t), Lines{"CREATE TABLE hr.t (s SMALLINT)"});
    ctx_->dbms_handle = 0;
}

// A text over a line goes on whole: each 120 characters of it are measured
// as a line of their own, then the rest.
TEST_F(IbmDdlTest, ATextOverALineIsMeasuredLineByLine) {
    // The wide W makes the split visible. The text has 13 + 120 + 1 = 134 characters; its first
    // 120 hold 107 of the W's and measure 104 + 2140 + 4 = 2248, while the text in one piece would
    // come to 2516. In the list it is filled up with blanks to 240, two full lines, before the
    // columns begin.
    delimit(false);
    win16::set_char_width(painter_, 'W', 20);
    const std::string name(120, 'W');
    const std::string first = "CREATE TABLE " + name + " ";
    EXPECT_EQ(generate_for(CMD_SYNTAX_CREATE_TABLE, table(name.c_str(), "", {{"c"}})),
              Lines{first + std::string(240 - first.size(), ' ') + block({">(c INTEGER)"})});
    EXPECT_EQ(result(), 13 * 8 + 107 * 20 + kSemicolon);
}

// The directory is what stands up to the last backslash or colon of the module's file name, so
// "D:QS050.EXE" gives "D:qs.ini". Without a module, a file name or a directory in it, the bare
// "qs.ini" is left.
TEST_F(IbmDdlTest, TheIniFileLiesBesideTheModuleOfTheTopLevelWindow) {
    struct Case {
        const char* module_file;  // NULL: the module has no name
        bool module;
        const char* path;
    };
    const Case cases[] = {
        {"C:\\QS\\QS050.EXE", true, "C:\\QS\\qs.ini"},
        {"D:QS050.EXE", true, "D:qs.ini"},
        {"QS050.EXE", true, "qs.ini"},
        {nullptr, true, "qs.ini"},
        {"C:\\QS\\QS050.EXE", false, "qs.ini"},
    };
    for (const Case& c : cases) {
        const HWND top = win16::create_window(nullptr);
        // The control sits in a dialog that belongs to the top window, so the search has to climb
        // more than one level to find the module.
        const HWND painter = win16::create_control(win16::create_dialog_window(top), 7, "EDIT", 0);
        // The windows are new in each round, so a module set earlier does not carry over. In the
        // last case module 0x60 still has a file name, but no window leads to it.
        if (c.module) win16::set_window_module(top, 0x60);
        win16::set_module_file_name(0x60, c.module_file ? c.module_file : "");
        EXPECT_EQ(ibm_ini_path(painter), c.path) << (c.module_file ? c.module_file : "no name");
    }
    // Window 0 gives the bare name although SetUp left a dialog of the host active: the path
    // function does not turn to the active window by itself.
    EXPECT_EQ(ibm_ini_path(0), "qs.ini");

    win16::set_ini_file("qs.ini", "[database]\nDBSpace=here\n");
    // The buffer starts with a text of its own so that a read which stores nothing would show. The
    // value comes back upper-cased, and the key is found although its case differs from the
    // file's.
    char value[130] = "x";
    ibm_read_ini_key(0, "dbspace", value);
    EXPECT_STREQ(value, "HERE");
}

struct AlterCase {
    const char* what;
    uint16_t command;
    bool delimited;
    bool is_view;
    const char* owner;
    std::vector<Column> columns;
    Lines expected;
};

// ADD COLUMN goes by type_id even without a server: bonus has type 3 and comes out as DECIMAL
// although its host type says INTEGER. The owner is quoted even when delimiting is off, so it
// keeps its case, while the bare table name is upper-cased by ADD COLUMN and left alone by DROP
// TABLE.
TEST_F(IbmDdlTest, AddColumnsAndDropTables) {
    const AlterCase cases[] = {
        {"add, bare: upper-cased, no type text for an unknown type, no NOT NULL", CMD_SYNTAX_ADD_COLUMN, false, false,
         "hr", {{"bonus", 3, 8, 2, kNotNull}, {"note", 99, 5, 0, kNotNull}},
         {block({"ALTER TABLE \"hr\".EMP", "> ADD BONUS DECIMAL(8, 2) ", "> ADD NOTE "})}},
        {"add, delimited", CMD_SYNTAX_ADD_COLUMN, true, false, "hr", {{"bonus", 3, 8, 2}},
         {block({"ALTER TABLE \"hr\".\"emp\"", "> ADD \"bonus\" DECIMAL(8, 2)"})}},
        {"add without an owner", CMD_SYNTAX_ADD_COLUMN, false, false, "", {{"c", 5}},
         {block({"ALTER TABLE EMP", "> ADD C INTEGER"})}},
        {"add with a name the rule refuses", CMD_SYNTAX_ADD_COLUMN, false, false, "hr", {{"a b", 5}}, {}},
        {"drop table, bare", CMD_SYNTAX_DROP_TABLE, false, false, "hr", {{"a"}}, {block({"DROP TABLE \"hr\".emp"})}},
        {"drop view, delimited, the owner's quote doubled", CMD_SYNTAX_DROP_TABLE, true, true, "o\"b", {{"a"}},
         {block({"DROP VIEW \"o\"\"b\".\"emp\""})}},
    };
    for (const AlterCase& c : cases) {
        delimit(c.delimited);
        TableEntry* t = table("emp", c.owner, c.columns);
        t->is_view = c.is_view;
        EXPECT_EQ(generate_for(c.command, t), c.expected) << c.what;
    }
}

// The upper-casing happens in the host's own records, not in a copy, so the caller sees the
// changed names afterwards.
TEST_F(IbmDdlTest, AddColumnUpperCasesTheHostsNamesOnlyWhenItDoesNotDelimit) {
    delimit(false);
    TableEntry* t = table("emp", "hr", {{"bonus", 5}});
    generate_for(CMD_SYNTAX_ADD_COLUMN, t);
    EXPECT_STREQ(t->name, "EMP");
    EXPECT_STREQ(static_cast<ColumnEntry*>(t->columns->head->item)->name, "BONUS");
    delimit(true);
    // A new table is needed, since the first one already holds upper-case names and would prove
    // nothing.
    t = table("emp", "hr", {{"bonus", 5}});
    generate_for(CMD_SYNTAX_ADD_COLUMN, t);
    EXPECT_STREQ(t->name, "emp");
}

struct IndexCase {
    const char* what;
    Index index;
    bool delimited;
    bool compact;
    Lines expected;
};

// An index is taken for the server's own only if it is unique and its name is SQL followed by
// exactly 15 digits; failing either condition, the statement is written. The list ends after
// key_columns names, so {"ix", 1} on emp indexes a alone.
TEST_F(IbmDdlTest, CreateAndDropIndex) {
    const IndexCase cases[] = {
        {"unique, clustered, descending", {"ix", 2, true, true, false}, false, false,
         {block({"CREATE UNIQUE INDEX ix ", ">ON hr.emp ", ">(a DESC , ", ">b DESC ) CLUSTER"})}},
        {"delimited, compact, only the key columns of the list", {"ix", 1}, true, true,
         {"CREATE INDEX \"ix\" ON \"hr\".\"emp\" (\"a\" )"}},
        {"the server's unique index of a primary key", {"SQL950101120000123", 1, true}, false, true, {}},
        {"the same name on an index that is not unique", {"SQL950101120000123", 1}, false, true,
         {"CREATE INDEX SQL950101120000123 ON hr.emp (a )"}},
        {"SQL and 14 digits is a name of the user's", {"SQL95010112000012", 1, true}, false, true,
         {"CREATE UNIQUE INDEX SQL95010112000012 ON hr.emp (a )"}},
        {"a bare name with a blank", {"i x", 1}, false, true, {}},
        {"an empty name, even delimited", {"", 1}, true, true, {}},
    };
    for (const IndexCase& c : cases) {
        TableEntry* t = emp();
        add_index(t, c.index);
        delimit(c.delimited);
        ctx_->syntax_compact = c.compact;
        // A value no refusal would leave, so the 0 checked below must have been stored by the
        // command itself.
        ctx_->result = 99;
        EXPECT_EQ(generate_for(CMD_SYNTAX_CREATE_INDEX, t), c.expected) << c.what;
        if (c.expected.empty()) {
            EXPECT_EQ(result(), 0) << c.what;
        }
    }
    // The DROP INDEX texts below are expected as line blocks, so the compact form that the last
    // case switched on has to go off again.
    ctx_->syntax_compact = 0;
    TableEntry* t = emp();
    add_index(t, {"ix", 1});
    delimit(false);
    EXPECT_EQ(generate_for(CMD_SYNTAX_DROP_INDEX, t), Lines{block({"DROP INDEX ix"})});
    delimit(true);
    EXPECT_EQ(generate_for(CMD_SYNTAX_DROP_INDEX, t), Lines{block({"DROP INDEX \"ix\""})});
    EXPECT_EQ(generate_for(CMD_SYNTAX_DROP_INDEX, emp()), Lines{}) << "no index";
}

// Empty positions make a key without columns, which counts as no key: as the new key it suppresses
// the add, as the old key the drop.
struct KeyCase {
    const char* what;
    uint16_t command;
    const char* owner;
    bool delimited;
    bool compact;
    std::vector<uint16_t> positions;
    std::vector<uint16_t> old_positions;  // empty: an old key without columns
    bool old_of_other_table;
    Lines expected;
};

// Columns are written in the key's order, so positions {2, 1} give b, then a. Emp has three
// columns, which puts position 4 outside. The oversized key repeats the valid position 1, so only
// its count can be the reason for the refusal.
TEST_F(IbmDdlTest, PrimaryKeyDropsTheOldAndAddsTheNew) {
    const std::string drop = block({"ALTER TABLE hr.emp DROP PRIMARY KEY "});
    const KeyCase cases[] = {
        {"add", CMD_SYNTAX_PRIMARY_KEY, "hr", false, false, {2, 1}, {}, false,
         {block({"ALTER TABLE hr.emp PRIMARY KEY (", ">b, ", ">a", ">)"})}},
        {"add, the second code", CMD_SYNTAX_PRIMARY_KEY_2, "hr", false, true, {1}, {}, false,
         {"ALTER TABLE hr.emp PRIMARY KEY (a)"}},
        {"delimited", CMD_SYNTAX_PRIMARY_KEY, "hr", true, true, {1, 3}, {}, false,
         {"ALTER TABLE \"hr\".\"emp\" PRIMARY KEY (\"a\", \"dept\")"}},
        {"no owner", CMD_SYNTAX_PRIMARY_KEY, "", false, true, {1}, {}, false, {"ALTER TABLE emp PRIMARY KEY (a)"}},
        {"alter: drop, then add", CMD_SYNTAX_ALTER_PRIMARY_KEY, "hr", false, false, {1}, {2}, false,
         {drop, block({"ALTER TABLE hr.emp PRIMARY KEY (", ">a", ">)"})}},
        {"alter: the old key's own table is dropped from", CMD_SYNTAX_ALTER_PRIMARY_KEY, "hr", false, true, {1}, {1},
         true, {"ALTER TABLE hr.staff DROP PRIMARY KEY ", "ALTER TABLE hr.emp PRIMARY KEY (a)"}},
        {"alter from no key: only the add", CMD_SYNTAX_ALTER_PRIMARY_KEY, "hr", false, true, {1}, {}, false,
         {"ALTER TABLE hr.emp PRIMARY KEY (a)"}},
        {"alter to a key without columns: only the drop", CMD_SYNTAX_ALTER_PRIMARY_KEY, "hr", false, false, {}, {1},
         false, {drop}},
        {"a position outside the column list writes nothing", CMD_SYNTAX_PRIMARY_KEY, "hr", false, true, {1, 4}, {},
         false, {}},
        {"a count past the record's column slots writes nothing", CMD_SYNTAX_PRIMARY_KEY, "hr", false, true,
         std::vector<uint16_t>(KEY_COLUMN_SLOTS + 1, 1), {}, false, {}},
    };
    for (const KeyCase& c : cases) {
        TableEntry* t = emp(c.owner);
        KeyEntry* k = key(t, c.positions);
        // The old key carries its own table, and the drop is written for that one: with staff as
        // its table the two statements name different tables. Only the statements are compared
        // here, because fourth_arg holds a record's address even for the commands that read a
        // width there.
        KeyEntry* old_key = key(c.old_of_other_table ? table("staff", "hr", {{"a"}}) : t, c.old_positions);
        delimit(c.delimited);
        ctx_->syntax_compact = c.compact;
        EXPECT_EQ(generate(c.command, u32_from_ptr(k), u32_from_ptr(old_key)), c.expected) << c.what;
    }
    EXPECT_EQ(generate(CMD_SYNTAX_PRIMARY_KEY, 0), Lines{}) << "no key";
    // The old key alone would be good for a drop, yet nothing is written: the new key is checked
    // first, so the table is not left with its key dropped and none added.
    EXPECT_EQ(generate(CMD_SYNTAX_ALTER_PRIMARY_KEY, u32_from_ptr(key(nullptr, {1})), u32_from_ptr(key(emp(), {1}))),
              Lines{})
        << "a key without its table";
}

// Old and new keys are separate records, so they are matched by content and not by address. A key
// in both lists writes nothing, one only in the old list is dropped and one only in the new list
// is added, with the drops before the adds. The added name is cut to 8 characters, customerorders
// to customer.
TEST_F(IbmDdlTest, ForeignKeysAreReconciledWithTheOldList) {
    delimit(false);
    TableEntry* t = emp();
    ForeignKeyEntry* kept = foreign_key("fk_dept", t, {3}, "hr", "dept");
    ForeignKeyEntry* old_kept = foreign_key("fk_dept", t, {3}, "hr", "dept");
    ForeignKeyEntry* gone = foreign_key("fk_gone", t, {1}, "hr", "x");
    ForeignKeyEntry* added = foreign_key("customerorders", t, {1, 3}, "", "pair");
    added->delete_cascade = 1;
    EXPECT_EQ(generate(CMD_SYNTAX_ALTER_FOREIGN_KEY, u32_from_ptr(store_.list_of({kept, added})),
                       u32_from_ptr(store_.list_of({old_kept, gone}))),
              (Lines{block({"ALTER TABLE \"hr\".emp DROP FOREIGN KEY fk_gone", ">"}),
                     block({"ALTER TABLE hr.emp", "> FOREIGN KEY customer (", ">a, ", ">dept) REFERENCES pair",
                            "> ON DELETE CASCADE "})}));

    // The mark forces a drop and an add although the key still has its partner in the old list.
    kept->changed = 1;
    EXPECT_EQ(generate(CMD_SYNTAX_ALTER_FOREIGN_KEY, u32_from_ptr(store_.list_of({kept})),
                       u32_from_ptr(store_.list_of({old_kept}))),
              (Lines{block({"ALTER TABLE \"hr\".emp DROP FOREIGN KEY fk_dept", ">"}),
                     block({"ALTER TABLE hr.emp", "> FOREIGN KEY fk_dept (", ">dept) REFERENCES \"hr\".dept", ">"})}))
        << "a key marked changed is dropped and added";
    // The command clears the mark in the host's record, so sending the same list again does not
    // repeat the drop and the add.
    EXPECT_EQ(kept->changed, 0);
}

// With all three delete flags set, RESTRICT is the one written; with none, the statement ends at
// the referenced table. The referenced owner is always quoted, which is why its quote is doubled
// and not refused even when delimiting is off.
TEST_F(IbmDdlTest, AForeignKeysNameDeleteRuleAndDelimiting) {
    struct Case {
        const char* what;
        uint16_t platform;
        bool delimited;
        uint8_t restrict_flag, cascade_flag, set_null_flag;
        Lines expected;
    };
    const Case cases[] = {
        {"DB2/MVS keeps the name upper case; restrict first", IBM_PLATFORM_DB2_MVS, false, 1, 1, 1,
         {"ALTER TABLE hr.emp FOREIGN KEY CUSTOMER (a, dept) REFERENCES \"r\"\"o\".dept ON DELETE RESTRICT "}},
        {"other platforms keep its case; set null", IBM_PLATFORM_DB2_2, false, 0, 0, 1,
         {"ALTER TABLE hr.emp FOREIGN KEY customer (a, dept) REFERENCES \"r\"\"o\".dept ON DELETE SET NULL "}},
        {"delimited, no rule", IBM_PLATFORM_DB2_6000, true, 0, 0, 0,
         {"ALTER TABLE \"hr\".\"emp\" FOREIGN KEY \"customer\" (\"a\", \"dept\") REFERENCES \"r\"\"o\".\"dept\""}},
    };
    ctx_->syntax_compact = 1;
    for (const Case& c : cases) {
        // The platform is read from the connection record when the statement is written, so
        // setting it here is enough and needs no new login.
        conn().platform = c.platform;
        delimit(c.delimited);
        ForeignKeyEntry* k = foreign_key("customerorders", emp(), {1, 3}, "r\"o", "dept");
        k->delete_restrict = c.restrict_flag;
        k->delete_cascade = c.cascade_flag;
        k->delete_set_null = c.set_null_flag;
        EXPECT_EQ(generate(CMD_SYNTAX_FOREIGN_KEY, u32_from_ptr(store_.list_of({k}))), c.expected) << c.what;
    }
    // The last case left delimiting on; the refusal of a blank is meant for bare names, so it is
    // switched off first.
    delimit(false);
    EXPECT_EQ(generate(CMD_SYNTAX_FOREIGN_KEY, u32_from_ptr(store_.list_of({foreign_key("f k", emp(), {1}, "", "d")}))),
              Lines{})
        << "a bare name with a blank";
    const std::vector<uint16_t> past_the_slots(KEY_COLUMN_SLOTS + 1, 1);
    EXPECT_EQ(generate(CMD_SYNTAX_FOREIGN_KEY,
                       u32_from_ptr(store_.list_of({foreign_key("fk", emp(), past_the_slots, "", "d")}))),
              Lines{})
        << "a count past the record's column slots";
}

// The letter a is 30 wide in painter_ and stays 8 in the other window, so each result tells which
// window was measured.
TEST_F(IbmDdlTest, KeyStatementsAreMeasuredInTheWindowAndWidthOfTheBlockBefore) {
    delimit(false);
    const HWND other = win16::create_window(nullptr);
    win16::set_char_width(painter_, 'a', 30);
    ctx_->syntax_compact = 1;
    TableEntry* t = table("emp", "hr", {{"a"}});
    // Before any block the alter's old key is no starting width.
    const std::string drop = "ALTER TABLE hr.emp DROP PRIMARY KEY ";
    EXPECT_EQ(generate(CMD_SYNTAX_ALTER_PRIMARY_KEY, u32_from_ptr(key(t, {})), u32_from_ptr(key(t, {1}))),
              Lines{drop});
    // The drop has 36 characters and no a, hence 292. Had the old key's address in fourth_arg been
    // taken as a starting width, the result would be that address.
    EXPECT_EQ(result(), width_of(drop));

    EXPECT_EQ(generate_for(CMD_SYNTAX_CREATE_TABLE, t), Lines{"CREATE TABLE hr.emp (a INTEGER)"});
    // 31 characters, one of them the wide a: 30 + 30 * 8 + 4 = 274. It is below the 292 of the
    // drop, so CREATE TABLE starts again from the width it is given.
    EXPECT_EQ(result(), 30 + width_of(30));
    // The host names another window and no width: the key goes on from the table.
    ctx_->word_arg = other;
    // The arguments are set by hand because generate() would put painter_ back into word_arg.
    ctx_->first_arg = u32_from_ptr(key(t, {1}));
    ctx_->fourth_arg = 0;
    send(CMD_SYNTAX_PRIMARY_KEY);
    EXPECT_EQ(line_blocks::take_syntax_statements(ctx_), Lines{"ALTER TABLE hr.emp PRIMARY KEY (a)"});
    // 34 characters with one wide a give 30 + 33 * 8 + 4 = 298; in the other window they would
    // give 276.
    EXPECT_EQ(result(), 30 + width_of(33));
    // The command also puts the window it measured in back into word_arg, replacing the one the
    // host named.
    EXPECT_EQ(+ctx_->word_arg, painter_);
}

}  // namespace
