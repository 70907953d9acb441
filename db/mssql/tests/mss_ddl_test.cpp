// The DDL text of the table painter: the exact pieces each generator hands
// to the host's syntax stream for the host's records, with plain names and
// names that need delimiting; nothing reaches the server.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/host_services.h"
#include "db/mssql/mss_ddl.h"
#include "db/mssql/tests/mss_server_test.h"
#include "platform/host/host_control.h"

namespace {

using namespace mss_test;
using Pieces = std::vector<std::string>;

// These two codes decide the nullability text of a column: 20 comes out as NULL and 21 as NOT NULL
// in the expected pieces below.
constexpr uint16_t kNull = 20;
constexpr uint16_t kNotNull = 21;

// What a test case says about one column; column() turns it into a host record. The members with
// defaults let a case stop after the first four values: {"a", 3, 0, kNull} has a null default
// value and a null old name, so no DEFAULT is expected for it.
struct Column {
    const char* name;
    uint16_t type_id;
    int32_t length;
    uint16_t nullable;
    const char* default_value = nullptr;
    const char* old_name = nullptr;
    uint16_t host_type = 0;
    uint16_t scale = 0;
};

// Builds the host's table, column and index records by hand, runs one generator on them through
// run() and answers the pieces the host's syntax stream received. The records hold plain pointers,
// so the vectors at the end of the class own the records and their texts until the test is over.
class MssDdlTest : public MssLoggedInTest {
protected:
    // The lists were created in the context's pool, so they are given back before the base class
    // takes its set-up down.
    void TearDown() override {
        for (HostList* list : lists_) host_list_destroy(list);
        MssLoggedInTest::TearDown();
    }

    // The list keeps the order of the items, and the tests rely on it: head is the first column of
    // a case and tail the last. It holds pointers only; the records stay with the fixture's
    // vectors, while the list itself is remembered for TearDown.
    HostList* list_of(const std::vector<void*>& items) {
        HostList* list = host_list_create(ctx_->pool, 0);
        for (void* item : items) host_list_append(list, item);
        lists_.push_back(list);
        return list;
    }
    // Gives a writable copy that lives as long as the fixture. Each string sits behind its own
    // unique_ptr because data() must stay valid when texts_ grows: a short text may be stored
    // inside the string object, and moving that object would leave the record's pointer dangling.
    // Null stays null, so a missing default differs from an empty one.
    char* keep(const char* text) {
        if (!text) return nullptr;
        texts_.push_back(std::make_unique<std::string>(text));
        return texts_.back()->data();
    }
    ColumnEntry* column(const Column& wanted) {
        columns_.push_back(std::make_unique<ColumnEntry>());
        ColumnEntry* c = columns_.back().get();
        // The record starts as zero bytes, so the fields a case does not mention, such as the
        // precision, are zero for the generators.
        std::memset(c, 0, sizeof *c);
        c->name = keep(wanted.name);
        c->type_id = wanted.type_id;
        c->length = wanted.length;
        c->scale = wanted.scale;
        c->nullable = wanted.nullable;
        c->default_value = keep(wanted.default_value);
        c->old_name = keep(wanted.old_name);
        c->host_type = wanted.host_type;
        return c;
    }
    // The table with its columns; column_count is the one the host's last
    // listing left, which the generators must not go by.
    TableEntry* table(const char* name, const char* owner, const std::vector<Column>& columns,
                      uint16_t listed_count = 0) {
        tables_.push_back(std::make_unique<TableEntry>());
        TableEntry* t = tables_.back().get();
        std::memset(t, 0, sizeof *t);
        // The name is copied into an array inside the record, so a case's name and its terminator
        // must fit there. The owner is only a pointer and is kept in texts_.
        std::strcpy(t->name, name);
        t->owner = keep(owner);
        std::vector<void*> items;
        for (const Column& wanted : columns) items.push_back(column(wanted));
        t->columns = list_of(items);
        t->column_count = listed_count;
        return t;
    }
    // Gives the table a list with this one index and replaces the list it had. The index record
    // names no key columns: the generators' key list comes from the table's columns, so key_count
    // can disagree with them on purpose.
    void add_index(TableEntry* t, const char* name, uint16_t unique, uint16_t clustered, uint16_t key_count) {
        indexes_.push_back(std::make_unique<IndexEntry>());
        IndexEntry* x = indexes_.back().get();
        std::memset(x, 0, sizeof *x);
        std::strcpy(x->name, name);
        x->is_unique = unique;
        x->is_clustered = clustered;
        x->column_count = key_count;
        t->indexes = list_of({x});
    }

    // Runs a generator on the table as the host hands it in, and answers the
    // pieces of each statement it handed over.  Every statement ends with its
    // one complete piece, nothing reaches the server and the host's
    // argument fields are as it left them.
    std::vector<Pieces> run(void (*generator)(DriverContext*), TableEntry* t) {
        // The host passes a list with one table in it, as a 32-bit value. No table is passed as 0,
        // which is the case the generators must answer with no statement unless they need no
        // table.
        ctx_->first_arg = t ? u32_from_ptr(list_of({t})) : 0;
        ctx_->word_arg = 0;
        ctx_->second_arg = 0;
        ctx_->result = 0;
        const uint32_t first_arg = ctx_->first_arg;
        // Both records grow over the whole test, so the sizes before the call mark where this
        // run's statements begin. A test can call run() several times and still gets only the
        // newest ones.
        const size_t mark = qshost::syntax_statements().size();
        const size_t sent = statements().size();
        generator(ctx_);
        EXPECT_EQ(statements_since(sent), std::vector<std::string>{});
        // The unary plus passes the field's value on as a temporary, so the check does not bind a
        // reference to the record's own field.
        EXPECT_EQ(+ctx_->first_arg, first_arg);
        EXPECT_EQ(+ctx_->second_arg, 0u);
        EXPECT_EQ(+ctx_->result, 0u);
        EXPECT_EQ(+ctx_->word_arg, 0);
        EXPECT_EQ(+ctx_->return_code, 0);
        std::vector<Pieces> out;
        const auto& all = qshost::syntax_statements();
        for (size_t i = mark; i < all.size(); ++i) {
            Pieces pieces;
            for (size_t k = 0; k < all[i].pieces.size(); ++k) {
                pieces.push_back(all[i].pieces[k].text);
                // With four pieces the flags must be 0, 0, 0, 1. The text of the piece is printed
                // when a flag is wrong.
                EXPECT_EQ(all[i].pieces[k].complete, k + 1 == all[i].pieces.size() ? 1 : 0) << pieces.back();
            }
            out.push_back(pieces);
            lines_.push_back(all[i].lines);
        }
        return out;
    }
    // The line count of the newest statement over all runs of the test, or 0 when none was
    // written. After a run with several statements it speaks for the last of them only.
    uint16_t last_lines() const { return lines_.empty() ? 0 : lines_.back(); }

    std::vector<HostList*> lists_;
    std::vector<std::unique_ptr<std::string>> texts_;
    std::vector<std::unique_ptr<ColumnEntry>> columns_;
    std::vector<std::unique_ptr<TableEntry>> tables_;
    std::vector<std::unique_ptr<IndexEntry>> indexes_;
    std::vector<uint16_t> lines_;
};

// An identity int, a varchar with a default, and a timestamp with a
// default the server would refuse on it.
const std::vector<Column> kEmp = {
    {"id", 22, 0, kNotNull, "0"},
    {"name", 2, 20, kNull, "'x'"},
    {"stamp", 14, 0, kNull, "0x00"},
};

TEST_F(MssDdlTest, CreateTable) {
    struct Case {
        const char* name;
        const char* owner;
        std::vector<Column> columns;
        uint16_t listed_count;
        Pieces pieces;
    };
    const Case cases[] = {
        {"emp", "dbo", kEmp, 3,
         {"CREATE TABLE dbo.emp ", "(id int IDENTITY NOT NULL,", "name varchar(20) NULL DEFAULT 'x',",
          "stamp timestamp NULL)"}},
        // The commas follow the list, not the count of the last listing.
        {"emp", "dbo", kEmp, 0,
         {"CREATE TABLE dbo.emp ", "(id int IDENTITY NOT NULL,", "name varchar(20) NULL DEFAULT 'x',",
          "stamp timestamp NULL)"}},
        {"emp", "dbo", {{"a", 3, 0, kNull}, {"b", 4, 0, kNotNull}}, 7,
         {"CREATE TABLE dbo.emp ", "(a int NULL,", "b smallint NOT NULL)"}},
        {"emp", "dbo", {{"a", 18, 10, kNull, ""}}, 3, {"CREATE TABLE dbo.emp ", "(a decimal(10,0) NULL)"}},
        {"emp", "dbo", {{"n", 20, 12, kNotNull}}, 1, {"CREATE TABLE dbo.emp ", "(n numeric(12,0) IDENTITY NOT NULL)"}},
        {"emp", "dbo", {{"a", 0, 0, kNull}}, 1, {"CREATE TABLE dbo.emp ", "(a ????? NULL)"}},
        {"emp", "", {{"a", 3, 0, kNull}}, 1, {"CREATE TABLE emp ", "(a int NULL)"}},
        {"emp", nullptr, {{"a", 3, 0, kNull}}, 1, {"CREATE TABLE emp ", "(a int NULL)"}},
        {"my]table", "sales dept", {{"first name", 1, 10, kNull}, {"x;drop", 3, 0, kNull}}, 2,
         {"CREATE TABLE [sales dept].[my]]table] ", "([first name] char(10) NULL,", "[x;drop] int NULL)"}},
        {"emp", "dbo", {}, 0, {"CREATE TABLE dbo.emp ", "()"}},
    };
    // With native types the generator takes each type_id as the case gives it and does not derive
    // it from the host type, which is 0 in these cases.
    ctx_->types_are_native = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pieces.at(1));
        TableEntry* t = table(c.name, c.owner, c.columns, c.listed_count);
        EXPECT_EQ(run(mss_create_table_text, t), std::vector<Pieces>{c.pieces});
        // The expected line count is ten plus one for each column in the list: 13 for kEmp, and 10
        // for the table without columns, whatever listed_count says.
        EXPECT_EQ(last_lines(), c.columns.size() + 10);
    }
}

// Without a connection handle and without native types, each column's type
// is first taken from its host type and written into the host's record.
TEST_F(MssDdlTest, CreateTableTypesFromHostTypes) {
    struct Case {
        uint32_t dbms_handle;
        uint16_t native;
        uint16_t type_ids[2];
        const char* column_text;
    };
    const uint32_t handle = ctx_->dbms_handle;
    const Case cases[] = {
        {0, 0, {3, 0}, "(a int NULL,"},
        {0, 1, {2, 6}, "(a varchar(5) NULL,"},
        {handle, 0, {2, 6}, "(a varchar(5) NULL,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column_text);
        // Host types 5 (an integer) and 99 (none of the driver's).
        TableEntry* t = table("emp", "dbo", {{"a", 2, 5, kNull, nullptr, nullptr, 5}, {"b", 6, 0, kNull, nullptr, nullptr, 99}});
        ctx_->dbms_handle = c.dbms_handle;
        ctx_->types_are_native = c.native;
        const std::vector<Pieces> out = run(mss_create_table_text, t);
        // The handle goes back right after the run, before the ASSERT below can leave the test,
        // because the fixture still needs its connection.
        ctx_->dbms_handle = handle;
        // The records are read again through the table's own list, since the conversion is
        // expected in the host's record and not only in the text.
        auto* a = static_cast<ColumnEntry*>(t->columns->head->item);
        auto* b = static_cast<ColumnEntry*>(t->columns->tail->item);
        EXPECT_EQ(+a->type_id, c.type_ids[0]);
        EXPECT_EQ(+b->type_id, c.type_ids[1]);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].at(1), c.column_text);
        EXPECT_EQ(out[0].at(2), c.type_ids[1] == 0 ? "b ????? NULL)" : "b float NULL)");
    }
}

TEST_F(MssDdlTest, AddColumns) {
    struct Case {
        const char* name;
        const char* owner;
        std::vector<Column> columns;
        Pieces pieces;
    };
    const Case cases[] = {
        {"emp", "dbo", {{"a", 3, 0, kNull}, {"b", 2, 10, kNotNull, "'y'"}},
         {"ALTER TABLE dbo.emp   ADD ", "a int NULL,", "b varchar(10) NOT NULL DEFAULT 'y'", ""}},
        {"emp", "dbo", {{"n", 23, 0, kNotNull, "1"}}, {"ALTER TABLE dbo.emp   ADD ", "n smallint IDENTITY NOT NULL", ""}},
        // No type text: nothing in its place.
        {"emp", "dbo", {{"c", 0, 0, kNull}}, {"ALTER TABLE dbo.emp   ADD ", "c  NULL", ""}},
        {"old emp", "dbo", {{"a]b", 3, 0, kNull}}, {"ALTER TABLE dbo.[old emp]   ADD ", "[a]]b] int NULL", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pieces.at(1));
        // The listed count of 9 is larger than any case's column list, so a generator that placed
        // its commas by that count would put one after the last column too.
        TableEntry* t = table(c.name, c.owner, c.columns, 9);
        EXPECT_EQ(run(mss_add_column_text, t), std::vector<Pieces>{c.pieces});
        EXPECT_EQ(last_lines(), c.columns.size() + 10);
    }
}

TEST_F(MssDdlTest, DropTableOrView) {
    struct Case {
        const char* name;
        const char* owner;
        uint16_t is_view;
        const char* text;
    };
    // A blank, a semicolon or an apostrophe makes a name need brackets. The apostrophe in o'k is
    // not doubled, because the name is an identifier here and not a literal.
    const Case cases[] = {
        {"emp", "dbo", 0, "DROP TABLE dbo.emp"},
        {"emp_v", "dbo", 1, "DROP VIEW dbo.emp_v"},
        {"emp", nullptr, 0, "DROP TABLE emp"},
        {"emp; drop table x", "o'k", 1, "DROP VIEW [o'k].[emp; drop table x]"},
    };
    for (const Case& c : cases) {
        TableEntry* t = table(c.name, c.owner, {});
        t->is_view = c.is_view;
        EXPECT_EQ(run(mss_drop_table_text, t), std::vector<Pieces>{{c.text}});
        EXPECT_EQ(last_lines(), 10);
    }
}

TEST_F(MssDdlTest, CreateIndex) {
    struct Case {
        const char* table;
        const char* index;
        uint16_t unique;
        uint16_t clustered;
        uint16_t key_count;  // the index's own count, which the list overrides
        std::vector<Column> columns;
        Pieces pieces;
    };
    const std::vector<Column> two = {{"a", 3, 0, kNull}, {"b", 3, 0, kNull}};
    // Key counts of 0, 1 and 3 stand beside lists of two, two and one columns, and the keys still
    // follow the list. In the last row the closing bracket of c] is doubled and the delimiter's
    // own follows, which gives [c]]].
    const Case cases[] = {
        {"emp", "emp_ix", 1, 1, 2, two, {"CREATE UNIQUE CLUSTERED INDEX emp_ix", " ON dbo.emp", "(a ,", "b )"}},
        {"emp", "emp_ix", 0, 0, 1, two, {"CREATE INDEX emp_ix", " ON dbo.emp", "(a ,", "b )"}},
        {"emp", "emp_ix", 1, 0, 3, {{"a", 3, 0, kNull}}, {"CREATE UNIQUE INDEX emp_ix", " ON dbo.emp", "(a )"}},
        {"emp", "emp_ix", 0, 1, 0, two, {"CREATE CLUSTERED INDEX emp_ix", " ON dbo.emp", "(a ,", "b )"}},
        {"my table", "ix 1", 0, 0, 2, {{"a b", 3, 0, kNull}, {"c]", 3, 0, kNull}},
         {"CREATE INDEX [ix 1]", " ON dbo.[my table]", "([a b] ,", "[c]]] )"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pieces.at(0));
        TableEntry* t = table(c.table, "dbo", c.columns);
        add_index(t, c.index, c.unique, c.clustered, c.key_count);
        EXPECT_EQ(run(mss_create_index_text, t), std::vector<Pieces>{c.pieces});
        EXPECT_EQ(last_lines(), c.columns.size() + 10);
    }
}

TEST_F(MssDdlTest, DropIndexNamesNoOwner) {
    struct Case {
        const char* table;
        const char* index;
        const char* text;
    };
    const Case cases[] = {
        {"emp", "emp_ix", "DROP INDEX emp.emp_ix"},
        {"my table", "ix]1", "DROP INDEX [my table].[ix]]1]"},
    };
    for (const Case& c : cases) {
        // The table has an owner, sales, so its absence from the expected text shows that the
        // generator leaves it out and not that there was none.
        TableEntry* t = table(c.table, "sales", {});
        add_index(t, c.index, 0, 0, 0);
        EXPECT_EQ(run(mss_drop_index_text, t), std::vector<Pieces>{{c.text}});
        EXPECT_EQ(last_lines(), 10);
    }
}

// The old name is a name sp_rename parses: delimited where it needs it,
// then a literal; the new name is a literal of the name as it is.
TEST_F(MssDdlTest, RenameTable) {
    struct Case {
        const char* old_name;
        const char* name;
        const char* text;
    };
    // The order of the two steps shows in o'ld: brackets first give [o'ld], then the literal
    // doubles the apostrophe to '[o''ld]'. Without brackets, a.b would be read as object b of
    // owner a. The new name gets none, since sp_rename would make them part of the name.
    const Case cases[] = {
        {"emp_old", "emp", "EXECUTE sp_rename 'emp_old', 'emp'"},
        {"o'ld", "it's", "EXECUTE sp_rename '[o''ld]', 'it''s'"},
        {"a.b", "new name", "EXECUTE sp_rename '[a.b]', 'new name'"},
        {"x]y", "z", "EXECUTE sp_rename '[x]]y]', 'z'"},
    };
    for (const Case& c : cases) {
        TableEntry* t = table(c.name, "dbo", {});
        // The record's name field holds the new name and old_name the one the server still knows.
        // The owner dbo does not appear in the statement.
        t->old_name = keep(c.old_name);
        EXPECT_EQ(run(mss_rename_table_text, t), std::vector<Pieces>{{c.text}});
        EXPECT_EQ(last_lines(), 10);
    }
}

TEST_F(MssDdlTest, RenameColumnsOneStatementEach) {
    TableEntry* t = table("emp", "dbo", {{"ename", 2, 10, kNull, nullptr, "name"}, {"pay", 3, 0, kNull, nullptr, "sal"}});
    EXPECT_EQ(run(mss_rename_column_text, t),
              (std::vector<Pieces>{{"EXECUTE sp_rename 'emp.name', 'ename'"}, {"EXECUTE sp_rename 'emp.sal', 'pay'"}}));
    // Both statements go by the whole column list: the last one counts 12 lines, ten and the two
    // columns, although it renames one column.
    EXPECT_EQ(last_lines(), 12);

    // Table and old column are delimited one by one and joined by a dot inside a single literal,
    // so the dot within old.one cannot be taken for the separator.
    t = table("my table", "dbo", {{"new 'one'", 2, 10, kNull, nullptr, "old.one"}});
    EXPECT_EQ(run(mss_rename_column_text, t),
              std::vector<Pieces>{{"EXECUTE sp_rename '[my table].[old.one]', 'new ''one'''"}});
}

// Two statements are expected, one for each catalog table, and they delete the rows whose name and
// owner match no entry in sysobjects.
TEST_F(MssDdlTest, PurgeCatalogUsesTheCatalogOwner) {
    const auto expected = [](const std::string& owner) {
        return std::vector<Pieces>{
            {"DELETE FROM " + owner + ".qscattbl", "WHERE NOT EXISTS ", "(SELECT * FROM sysobjects ",
             "WHERE sysobjects.name = " + owner + ".qscattbl.qst_tnam ",
             "      AND USER_NAME(sysobjects.uid) = " + owner + ".qscattbl.qst_ownr) "},
            {"DELETE FROM " + owner + ".qscatcol", " WHERE NOT EXISTS ", "(SELECT * FROM sysobjects ",
             "WHERE sysobjects.name = " + owner + ".qscatcol.qsc_tnam ",
             "      AND USER_NAME(sysobjects.uid) = " + owner + ".qscatcol.qsc_ownr) "}};
    };
    // The same for every table the host hands in, or none.
    EXPECT_EQ(run(mss_purge_catalog, nullptr), expected("dbo"));
    EXPECT_EQ(last_lines(), 30);
    // The owner is read from the connection record at each call, so the change shows in the next
    // run. The table's own owner, sales, must not appear there.
    std::strcpy(conn().catalog_owner, "qsadmin");
    EXPECT_EQ(run(mss_purge_catalog, table("emp", "sales", {})), expected("qsadmin"));
}

// Names of the longest the host's fields hold, each character doubled by
// the delimiting or the literal, still fit the stream whole.
TEST_F(MssDdlTest, LongestNamesStayWhole) {
    // One place of the field is for the terminator. With n characters, a delimited name of closing
    // brackets grows to 2n + 2 characters, and the table and its owner both do so in one piece.
    const size_t longest = CATALOG_NAME_SIZE - 1;
    const std::string brackets(longest, ']'), quotes(longest, '\'');
    std::string doubled_brackets, doubled_quotes;
    for (size_t i = 0; i < longest; ++i) doubled_brackets += "]]", doubled_quotes += "''";
    const std::string table_text = "[" + doubled_brackets + "]";

    // Apostrophes are doubled only inside a literal. CREATE TABLE therefore writes the column name
    // and the default with single ones, while the rename doubles them in the old and the new name.
    // The closing brackets, doubled by the delimiting, pass through the literal unchanged.
    TableEntry* t = table(brackets.c_str(), brackets.c_str(),
                          {{quotes.c_str(), 2, 255, kNull, quotes.c_str(), quotes.c_str()}});
    EXPECT_EQ(run(mss_create_table_text, t),
              (std::vector<Pieces>{{"CREATE TABLE " + table_text + "." + table_text + " ",
                                    "([" + quotes + "] varchar(255) NULL DEFAULT " + quotes + ")"}}));
    EXPECT_EQ(run(mss_rename_column_text, t),
              (std::vector<Pieces>{{"EXECUTE sp_rename '" + table_text + ".[" + doubled_quotes + "]', '" +
                                    doubled_quotes + "'"}}));
}

// Without the host's table there is nothing to write, and no stream is
// opened; without a connection record the clean-up has no owner.
TEST_F(MssDdlTest, NothingWithoutTheTable) {
    for (auto* generator : {mss_create_table_text, mss_add_column_text, mss_drop_table_text, mss_create_index_text,
                            mss_drop_index_text, mss_rename_table_text, mss_rename_column_text}) {
        // The empty outer list means that no statement was opened at all, which is stricter than a
        // statement without pieces.
        EXPECT_EQ(run(generator, nullptr), std::vector<Pieces>{});
    }
    // An index generator needs the table's index.
    EXPECT_EQ(run(mss_create_index_text, table("emp", "dbo", {{"a", 3, 0, kNull}})), std::vector<Pieces>{});
    EXPECT_EQ(run(mss_drop_index_text, table("emp", "dbo", {})), std::vector<Pieces>{});

    const size_t mark = qshost::syntax_statements().size();
    // A fresh context has not logged in, so it has no connection record. The generator is called
    // directly because run() works on the fixture's own context.
    DriverContext* other = qshost::new_context(QS_MSS_ROUT);
    mss_purge_catalog(other);
    qshost::free_context(other);
    EXPECT_EQ(qshost::syntax_statements().size(), mark);
}

// The dispatch entry routes each code to its generator.
TEST_F(MssDdlTest, CommandsReachTheGenerators) {
    TableEntry* t = table("emp", "dbo", {{"a", 3, 0, kNull}});
    ctx_->first_arg = u32_from_ptr(list_of({t}));
    const size_t mark = qshost::syntax_statements().size();
    send(CMD_SYNTAX_DROP_TABLE);
    send(CMD_SYNTAX_ADD_COLUMN);
    const auto& all = qshost::syntax_statements();
    // Stops the test here if a statement is missing, since the next lines index both of them.
    ASSERT_EQ(all.size(), mark + 2);
    EXPECT_EQ(all[mark].text, "DROP TABLE dbo.emp");
    // The joined text puts a line break between the pieces, so the empty last piece of ADD shows
    // up as the break at the end.
    EXPECT_EQ(all[mark + 1].text, "ALTER TABLE dbo.emp   ADD \r\na int NULL\r\n");
}

}  // namespace
