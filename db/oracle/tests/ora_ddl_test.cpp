// The DDL text handed to the host's syntax stream: tables, columns,
// indexes, keys, the repository clean-up and delimited names.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/drv_foreign_keys.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_ddl.h"
#include "db/oracle/tests/ora_ddl_test_support.h"

namespace {

// Checks how a statement is divided: the head, one piece for each column with its comma or closing
// bracket, and a tail that holds the tablespace or nothing. The record's owner field decides the
// prefix, so sales.emp with owner scott becomes SCOTT."EMP" and the sales part is dropped.
TEST_F(OraDdlTest, CreateTableVariants) {
    struct Case {
        const char* owner;
        // A missing key and the value * both end in a statement without a TABLESPACE clause.
        const char* table_space;  // nullptr: key absent
        bool mixed;
        // The second row differs from the first in this flag only and expects the same text: table
        // and column names stay quoted.
        bool no_delimit;
        Pieces pieces;
    };
    // A plain owner is put in upper case without quotes, and any other is quoted with inner quotes
    // doubled. Public in any case, an empty owner and a null one give no prefix. The match is on
    // the whole word, so publicdata is an ordinary owner. In mixed-case mode the letters stay as
    // given.
    const Case cases[] = {
        {"scott", nullptr, false, false,
         {"CREATE TABLE SCOTT.\"EMP\"", "(\"EMPNO\" NUMBER(4,0) NOT NULL,", "\"ENAME\" VARCHAR2(10) DEFAULT 'x')", ""}},
        {"scott", nullptr, false, true,
         {"CREATE TABLE SCOTT.\"EMP\"", "(\"EMPNO\" NUMBER(4,0) NOT NULL,", "\"ENAME\" VARCHAR2(10) DEFAULT 'x')", ""}},
        {"scott", "users", false, false,
         {"CREATE TABLE SCOTT.\"EMP\"", "(\"EMPNO\" NUMBER(4,0) NOT NULL,", "\"ENAME\" VARCHAR2(10) DEFAULT 'x')",
          " TABLESPACE USERS"}},
        {"scott", "*", false, false,
         {"CREATE TABLE SCOTT.\"EMP\"", "(\"EMPNO\" NUMBER(4,0) NOT NULL,", "\"ENAME\" VARCHAR2(10) DEFAULT 'x')", ""}},
        {"scott", "my space", false, false,
         {"CREATE TABLE SCOTT.\"EMP\"", "(\"EMPNO\" NUMBER(4,0) NOT NULL,", "\"ENAME\" VARCHAR2(10) DEFAULT 'x')",
          " TABLESPACE \"MY SPACE\""}},
        {"Scott", nullptr, true, false,
         {"CREATE TABLE Scott.\"emp\"", "(\"empno\" NUMBER(4,0) NOT NULL,", "\"ename\" VARCHAR2(10) DEFAULT 'x')", ""}},
        {"Public", nullptr, false, false,
         {"CREATE TABLE \"EMP\"", "(\"EMPNO\" NUMBER(4,0) NOT NULL,", "\"ENAME\" VARCHAR2(10) DEFAULT 'x')", ""}},
        {"", nullptr, false, false,
         {"CREATE TABLE \"EMP\"", "(\"EMPNO\" NUMBER(4,0) NOT NULL,", "\"ENAME\" VARCHAR2(10) DEFAULT 'x')", ""}},
        {nullptr, nullptr, false, false,
         {"CREATE TABLE \"EMP\"", "(\"EMPNO\" NUMBER(4,0) NOT NULL,", "\"ENAME\" VARCHAR2(10) DEFAULT 'x')", ""}},
        {"publicdata", nullptr, false, false,
         {"CREATE TABLE PUBLICDATA.\"EMP\"", "(\"EMPNO\" NUMBER(4,0) NOT NULL,", "\"ENAME\" VARCHAR2(10) DEFAULT 'x')",
          ""}},
        {"a\"b; drop", nullptr, false, false,
         {"CREATE TABLE \"A\"\"B; DROP\".\"EMP\"", "(\"EMPNO\" NUMBER(4,0) NOT NULL,",
          "\"ENAME\" VARCHAR2(10) DEFAULT 'x')", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner ? c.owner : "(null)");
        // Settings outlive a row, so they are cleared first; otherwise the tablespace of one row
        // would show up in the next one that has none.
        qshost::clear_ini();
        if (c.table_space) qshost::set_ini("database", "TableSpace", c.table_space);
        mixed_case(c.mixed);
        ctx_->no_delimit = c.no_delimit;
        // Makes the generator take the column's type_id as it stands instead of deriving it from
        // host_type.
        ctx_->types_are_native = 1;
        run(ora_create_table_ddl, emp("sales.emp", c.owner));
        ASSERT_EQ(statements().size(), 1u);
        EXPECT_EQ(statements()[0], c.pieces);
        // The last piece carries the mark that ends the statement. This is why a tail piece is
        // expected even when its text is empty.
        EXPECT_EQ(qshost::syntax_statements().back().pieces.back().complete, 1);
    }
}

// The commas follow the columns list, whatever the count of the last listing.
TEST_F(OraDdlTest, CreateTableCommasFollowTheList) {
    TableEntry* t = emp();
    // The list has two columns, and the counts lie below and above that. If the count decided, 1
    // would close the bracket after EMPNO and 5 would leave a comma after ENAME.
    for (uint16_t stale : {0, 1, 5}) {
        t->column_count = stale;
        ctx_->types_are_native = 1;
        run(ora_create_table_ddl, t);
        ASSERT_EQ(statements().size(), 1u);
        EXPECT_EQ(statements()[0][1], "(\"EMPNO\" NUMBER(4,0) NOT NULL,") << stale;
        EXPECT_EQ(statements()[0][2], "\"ENAME\" VARCHAR2(10) DEFAULT 'x')") << stale;
    }
}

// In compact mode the statement has no pieces. The same parts are joined in one text with no
// separators added, so the blank before TABLESPACE is the one that the tail piece brings along.
TEST_F(OraDdlTest, CreateTableCompactIsOneText) {
    ctx_->syntax_compact = 1;
    ctx_->types_are_native = 1;
    qshost::set_ini("database", "TableSpace", "users");
    run(ora_create_table_ddl, emp());
    ASSERT_EQ(statements().size(), 1u);
    EXPECT_TRUE(statements()[0].empty());
    EXPECT_EQ(last_text(),
              "CREATE TABLE SCOTT.\"EMP\"(\"EMPNO\" NUMBER(4,0) NOT NULL,\"ENAME\" VARCHAR2(10) DEFAULT 'x')"
              " TABLESPACE USERS");
}

// Without native types and before a statement is open, the type follows the
// host type; an unknown type shows as ?????.
TEST_F(OraDdlTest, CreateTableMapsHostTypes) {
    TableEntry* t = emp();
    ColumnEntry* empno = static_cast<ColumnEntry*>(t->columns->head->item);
    ColumnEntry* ename = static_cast<ColumnEntry*>(t->columns->tail->item);
    empno->host_type = 4;   // number
    ename->host_type = 99;  // no type of this class
    // A zero handle stands for no open statement. The real one is kept aside and put back right
    // after the run, so that teardown finds the context as connect() left it.
    const uint32_t handle = ctx_->dbms_handle;
    ctx_->dbms_handle = 0;
    ctx_->types_are_native = 0;
    ctx_->result = 0;
    run(ora_create_table_ddl, t);
    ctx_->dbms_handle = handle;
    EXPECT_EQ(+ctx_->result, 0u) << "the type look-ups leave the host's result alone";
    EXPECT_EQ(ptr_from_u32<HostList>(ctx_->first_arg)->head->item, t) << "and its argument";
    // The mapping writes its answer into the column record: host type 4 becomes type_id 2, which
    // prints as NUMBER, and 99 becomes 0, which prints as question marks.
    EXPECT_EQ(empno->type_id, 2);
    EXPECT_EQ(ename->type_id, 0);
    EXPECT_EQ(statements().at(0).at(2), "\"ENAME\" ????? DEFAULT 'x')");
}

// A fresh context has no connection record, and the generator makes one itself instead of failing.
TEST_F(OraDdlTest, CreateTableWithoutConnectionRecord) {
    DriverContext* other = qshost::new_context(QS_ORACLE_ROUT);
    TableEntry* t = emp();
    other->first_arg = u32_from_ptr(list_of({t}));
    other->types_are_native = 1;
    // Called directly because run() works on the fixture's context, which is already connected.
    ora_create_table_ddl(other);
    ASSERT_NE(+other->connection, nullptr);
    EXPECT_EQ(pieces_of(qshost::syntax_statements().back())[0], "CREATE TABLE SCOTT.\"EMP\"");
    // The record came from this context's pool and the test is its only other user, so it is freed
    // and unlinked before the context goes.
    host_mem_free(other->pool, other->connection);
    other->connection = nullptr;
    qshost::free_context(other);
}

TEST_F(OraDdlTest, QuotesInNamesAreDoubled) {
    TableEntry* t = emp("sales.my\"tab", "scott");
    // The name now points at a string literal, which works only as long as the generators read
    // names and never fold or cut them in place.
    static_cast<ColumnEntry*>(t->columns->head->item)->name = const_cast<char*>("c\"1");
    ctx_->types_are_native = 1;
    run(ora_create_table_ddl, t);
    EXPECT_EQ(statements().at(0).at(0), "CREATE TABLE SCOTT.\"MY\"\"TAB\"");
    EXPECT_EQ(statements().at(0).at(1), "(\"C\"\"1\" NUMBER(4,0) NOT NULL,");
    // Only the rename reads old_name. The new name is taken from the table's name field, so both
    // sides of the statement get their quotes doubled.
    t->old_name = const_cast<char*>("o\"ld");
    run(ora_rename_ddl, t);
    EXPECT_EQ(statements().at(0), (Pieces{"RENAME \"O\"\"LD\"", "TO \"MY\"\"TAB\""}));
}

// Names are cut to 63 characters; the short name is taken before the cut.
TEST_F(OraDdlTest, LongNamesAreCut) {
    // The prefix sales. takes 6 characters. Were the cut made first, only 57 of the 63 would be
    // left for the letter N, so the full 63 show the order of the two steps.
    const std::string long_name(100, 'n');
    // emp() copies the name with strcpy, so the record's name field has to hold these 106
    // characters and the terminator.
    TableEntry* t = emp(("sales." + long_name).c_str());
    run(ora_drop_table_ddl, t);
    EXPECT_EQ(statements().at(0), (Pieces{"DROP TABLE SCOTT.\"" + std::string(63, 'N') + "\""}));
}

// A rename carries no owner on either side, while a drop puts the owner in front when there is
// one.
TEST_F(OraDdlTest, RenameAndDrop) {
    TableEntry* t = emp("sales.emp2");
    t->old_name = const_cast<char*>("emp");
    run(ora_rename_ddl, t);
    EXPECT_EQ(statements().at(0), (Pieces{"RENAME \"EMP\"", "TO \"EMP2\""}));
    run(ora_drop_table_ddl, t);
    EXPECT_EQ(statements().at(0), (Pieces{"DROP TABLE SCOTT.\"EMP2\""}));
    // This flag alone turns DROP TABLE into DROP VIEW. The null owner takes the prefix away in the
    // same run.
    t->is_view = 1;
    t->owner = nullptr;
    ctx_->syntax_compact = 1;  // committed piecewise all the same
    run(ora_drop_table_ddl, t);
    EXPECT_EQ(statements().at(0), (Pieces{"DROP VIEW \"EMP2\""}));
    mixed_case(true);
    t->owner = const_cast<char*>("Scott");
    run(ora_drop_table_ddl, t);
    EXPECT_EQ(statements().at(0), (Pieces{"DROP VIEW Scott.\"emp2\""}));
}

// MODIFY states NULL or NOT NULL only where nullable differs from old_nullable; 21 stands for NOT
// NULL and 20 for nullable. The column helper sets both alike, so a column that a test leaves
// alone gets neither word.
TEST_F(OraDdlTest, AlterModifyAndAdd) {
    TableEntry* t = emp();
    auto* empno = static_cast<ColumnEntry*>(t->columns->head->item);
    auto* ename = static_cast<ColumnEntry*>(t->columns->tail->item);
    ename->nullable = 21;  // was 20
    run(ora_alter_modify_ddl, t);
    EXPECT_EQ(statements().at(0), (Pieces{"ALTER TABLE SCOTT.\"EMP\"", "MODIFY (\"EMPNO\" NUMBER(4,0),",
                                          "\"ENAME\" VARCHAR2(10) DEFAULT 'x' NOT NULL)"}));
    // The change now runs the other way, from 21 to 20, and has to be written out as NULL.
    ename->old_nullable = 21;
    ename->nullable = 20;
    empno->type_id = 3;  // LONG: no type in a MODIFY
    run(ora_alter_modify_ddl, t);
    EXPECT_EQ(statements().at(0), (Pieces{"ALTER TABLE SCOTT.\"EMP\"", "MODIFY (\"EMPNO\" ,",
                                          "\"ENAME\" VARCHAR2(10) DEFAULT 'x' NULL)"}));
    // ADD looks at the present value only: 21 gives NOT NULL and 20 gives nothing, although ename
    // still differs from its old value. It also writes the LONG that MODIFY leaves out, and
    // compact mode does not join its pieces.
    t->owner = nullptr;
    ctx_->syntax_compact = 1;
    run(ora_alter_add_ddl, t);
    EXPECT_EQ(statements().at(0), (Pieces{"ALTER TABLE \"EMP\"", "ADD (\"EMPNO\" LONG NOT NULL,",
                                          "\"ENAME\" VARCHAR2(10) DEFAULT 'x')"}));
}

TEST_F(OraDdlTest, CreateAndDropIndex) {
    struct Case {
        const char* name;
        uint16_t unique;
        uint16_t ascending;
        uint8_t compact;
        Pieces create;
        Pieces drop;
        std::string text;  // compact: the one text
    };
    // An ascending index gets no word after the column, a descending one gets DESC. With an owner
    // in the name, create quotes both halves, giving "SALES"."IDX1", while drop leaves a plain
    // owner bare, giving SALES."IDX1".
    const Case cases[] = {
        {"idx1", 0, 1, 0, {"CREATE INDEX \"IDX1\"", " ON SCOTT.\"EMP\"", "(\"EMPNO\" ,", "\"ENAME\" )"},
         {"DROP INDEX \"IDX1\""}, ""},
        {"sales.idx1", 1, 0, 0,
         {"CREATE UNIQUE INDEX \"SALES\".\"IDX1\"", " ON SCOTT.\"EMP\"", "(\"EMPNO\" DESC ,", "\"ENAME\" DESC )"},
         {"DROP INDEX SALES.\"IDX1\""}, ""},
        {"i\"x", 0, 1, 1, {}, {"DROP INDEX \"I\"\"X\""},
         "CREATE INDEX \"I\"\"X\" ON SCOTT.\"EMP\"(\"EMPNO\" ,\"ENAME\" )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexEntry index{};
        std::strcpy(index.name, c.name);
        index.is_unique = c.unique;
        index.ascending = c.ascending;
        index.column_count = 2;
        TableEntry* t = emp();
        // emp() zeroes the table record, so the index list can only be attached after that call.
        t->indexes = list_of({&index});
        ctx_->syntax_compact = c.compact;
        run(ora_create_index_ddl, t);
        // A compact create has no pieces, so this compares with an empty list and the wording is
        // checked through the single text below.
        EXPECT_EQ(statements().at(0), c.create);
        if (c.compact) {
            EXPECT_EQ(last_text(), c.text);
        }
        // Drop stays piecewise in compact mode too, so one comparison serves all the rows.
        run(ora_drop_index_ddl, t);
        EXPECT_EQ(statements().at(0), c.drop);
    }
}

// Both deletes are tied to USER, so rows of other owners stay. Within the user's own rows they
// remove those whose table, view or column the dictionary views no longer list. Nothing from the
// table record enters the text.
TEST_F(OraDdlTest, CatalogCleanupTouchesOnlyOwnRows) {
    run(ora_catalog_cleanup_ddl, emp());
    const std::vector<Pieces> expected = {
        {"DELETE FROM SYSTEM.qscattbl", "WHERE qscattbl.qst_ownr = USER ", "AND NOT EXISTS ",
         "(SELECT * FROM SYS.ALL_CATALOG ", "WHERE qscattbl.qst_tnam = ", " SYS.ALL_CATALOG.TABLE_NAME ",
         "AND SYS.ALL_CATALOG.TABLE_TYPE IN ('TABLE','VIEW') ", "AND qscattbl.qst_ownr = ",
         "      SYS.ALL_CATALOG.OWNER) "},
        {"DELETE FROM SYSTEM.qscatcol", "WHERE qscatcol.qsc_ownr = USER ", "AND NOT EXISTS ",
         "(SELECT OWNER, TABLE_NAME, COLUMN_NAME, DATA_TYPE,",
         "DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, COLUMN_ID,", "DEFAULT_LENGTH, DATA_DEFAULT ",
         "FROM SYS.ALL_TAB_COLUMNS ", "WHERE   qscatcol.qsc_tnam = ", " SYS.ALL_TAB_COLUMNS.TABLE_NAME ",
         "AND qscatcol.qsc_ownr =", " SYS.ALL_TAB_COLUMNS.OWNER ", "AND qscatcol.qsc_cnam = ",
         " SYS.ALL_TAB_COLUMNS.COLUMN_NAME) "}};
    EXPECT_EQ(statements(), expected);
    // Walks by pointer from the first statement of this run to the last one, inclusive. Each needs
    // its own end mark, or the two deletes would run together.
    for (const auto* s = &qshost::syntax_statements()[mark_]; s <= &qshost::syntax_statements().back(); ++s)
        EXPECT_EQ(s->pieces.back().complete, 1);
}

TEST_F(OraDdlTest, DelimitName) {
    struct Case {
        const char* name;
        bool mixed;
        const char* out;
    };
    // The first dot divides owner from name, so a.b.c becomes A."B.C". An owner that has to be
    // quoted is put in upper case even in mixed-case mode, as with My Owner, while a plain one
    // keeps its letters. The word public is quoted here and not dropped as it is in CREATE TABLE.
    const Case cases[] = {
        {"sales.emp", false, "SALES.\"EMP\""},   {"public.emp", false, "\"PUBLIC\".\"EMP\""},
        {"emp", false, "\"EMP\""},               {"publicdata.t", false, "PUBLICDATA.\"T\""},
        {"Sales.Emp", true, "Sales.\"Emp\""},    {"PuBlIc.Emp", true, "\"PUBLIC\".\"Emp\""},
        {"a\"b", false, "\"A\"\"B\""},
        // An owner that is no plain name is delimited like the generators' owners.
        {"a b.t", false, "\"A B\".\"T\""},   {"x;drop table y.t", false, "\"X;DROP TABLE Y\".\"T\""},
        {"o\"wn.t\"x", false, "\"O\"\"WN\".\"T\"\"X\""}, {"a.b.c", false, "A.\"B.C\""},
        {"My Owner.Emp", true, "\"MY OWNER\".\"Emp\""}, {".t", false, ".\"T\""},
    };
    for (const Case& c : cases) {
        mixed_case(c.mixed);
        char out[64];
        // The filler leaves no zero byte in the buffer, so the comparison also depends on the call
        // writing the terminator itself.
        std::memset(out, '#', sizeof out);
        qshost::set_text(ctx_, &ctx_->text, c.name);
        ctx_->first_arg = u32_from_ptr(out);
        ora_delimit_name(ctx_);
        EXPECT_STREQ(out, c.out) << c.name;
        // Within the buffer the host is told to give: the name's length + 5,
        // plus one for every double quote.
        const std::string name = c.name;
        // public.emp uses the limit up: 10 characters plus 5 allow 15 bytes, and "PUBLIC"."EMP"
        // takes 14 and its terminator.
        EXPECT_LE(std::strlen(out) + 1, name.size() + 5 + std::count(name.begin(), name.end(), '"')) << c.name;
    }
    qshost::set_text(ctx_, &ctx_->text, nullptr);
}

// ---- keys ----

TEST_F(OraKeyDdlTest, PrimaryKey) {
    // Positions count from 1 in the table's column list, so {1, 2} stands for EMPNO and ENAME.
    KeyEntry key = primary("pk_emp", {1, 2});
    KeyEntry old = primary("", {});
    mark_ = qshost::syntax_statements().size();
    // The key generators take records as arguments, so run() cannot call them and the test sets
    // the mark by hand before each call.
    ora_primary_key_ddl(ctx_, &key, nullptr);
    const Pieces add = {"ALTER TABLE SCOTT.\"EMP\" ADD ( CONSTRAINT pk_emp PRIMARY KEY (", "EMPNO,", "ENAME", "))"};
    EXPECT_EQ(statements(), (std::vector<Pieces>{add}));

    mark_ = qshost::syntax_statements().size();
    // An old key makes a drop come out ahead of the add, which matters because a table can have
    // one primary key at a time. The old record needs neither a name nor columns for that.
    ora_primary_key_ddl(ctx_, &key, &old);
    EXPECT_EQ(statements(), (std::vector<Pieces>{{"ALTER TABLE scott.\"EMP\" DROP PRIMARY KEY", ""}, add}));

    // No constraint name; an owner to delimit; compact: one text each.
    KeyEntry unnamed = primary("", {2});
    // primary() refills the shared table record through emp(), so the owner has to be changed
    // after the last key is made. Both keys point at that record and therefore see the new owner.
    table_.owner = const_cast<char*>("my owner");
    ctx_->syntax_compact = 1;
    mark_ = qshost::syntax_statements().size();
    ora_primary_key_ddl(ctx_, &unnamed, &old);
    EXPECT_EQ(statements(), (std::vector<Pieces>{{}, {}}));
    const auto& all = qshost::syntax_statements();
    EXPECT_EQ(all[all.size() - 2].text, "ALTER TABLE \"MY OWNER\".\"EMP\" DROP PRIMARY KEY");
    // Without a name the words CONSTRAINT and the name fall away together and the server picks
    // one.
    EXPECT_EQ(all.back().text, "ALTER TABLE \"MY OWNER\".\"EMP\" ADD ( PRIMARY KEY (ENAME))");
}

// Three inputs that must write nothing: a new key without columns, no new key at all, and a key
// without a table. In the last two an old key is given, and still no drop appears.
TEST_F(OraKeyDdlTest, PrimaryKeyWithoutColumnsOrTable) {
    KeyEntry key = primary("pk", {});
    KeyEntry old = primary("pk", {});
    mark_ = qshost::syntax_statements().size();
    ora_primary_key_ddl(ctx_, &key, nullptr);
    ora_primary_key_ddl(ctx_, nullptr, &old);
    key.table = nullptr;
    ora_primary_key_ddl(ctx_, &key, &old);
    EXPECT_TRUE(statements().empty());
}

TEST_F(OraKeyDdlTest, ForeignKeyStatements) {
    // foreign() stores only the address of the shared table record, so the record has to be filled
    // before a statement is generated from it.
    emp();
    ForeignKeyEntry* key = foreign("fk_dept", 2, "dept", 1);
    ctx_->syntax_compact = 1;  // piecewise all the same
    mark_ = qshost::syntax_statements().size();
    // The add keeps the constraint name as given while the drop puts it in upper case. Unquoted
    // names are folded by the server, so fk_dept and FK_DEPT mean the same constraint.
    ora_add_foreign_key_ddl(ctx_, key);
    ora_drop_foreign_key_ddl(ctx_, key);
    const std::vector<Pieces> expected = {
        {"ALTER TABLE SCOTT.\"EMP\" ADD ( CONSTRAINT fk_dept FOREIGN KEY  (", "ENAME", ") REFERENCES scott.\"DEPT\"",
         "ON DELETE CASCADE )", ""},
        {"ALTER TABLE SCOTT.\"EMP\" DROP CONSTRAINT FK_DEPT", ""}};
    EXPECT_EQ(statements(), expected);

    // Names that are no plain identifiers are delimited; an empty owner is left out.
    ForeignKeyEntry* odd = foreign("fk\"x", 1, "dept");
    std::strcpy(odd->referenced_owner, "");
    mark_ = qshost::syntax_statements().size();
    ora_add_foreign_key_ddl(ctx_, odd);
    ora_drop_foreign_key_ddl(ctx_, odd);
    EXPECT_EQ(statements(),
              (std::vector<Pieces>{{"ALTER TABLE SCOTT.\"EMP\" ADD ( CONSTRAINT \"FK\"\"X\" FOREIGN KEY  (", "EMPNO",
                                    ") REFERENCES \"DEPT\"", " )", ""},
                                   {"ALTER TABLE SCOTT.\"EMP\" DROP CONSTRAINT \"FK\"\"X\"", ""}}));
}

TEST_F(OraKeyDdlTest, ReconcileForeignKeys) {
    emp();
    // Only the first piece is compared in this test. It already tells an add from a drop and names
    // the constraint.
    const std::string add_a = "ALTER TABLE SCOTT.\"EMP\" ADD ( CONSTRAINT fk_a FOREIGN KEY  (";
    const std::string add_b = "ALTER TABLE SCOTT.\"EMP\" ADD ( CONSTRAINT fk_b FOREIGN KEY  (";
    struct Case {
        const char* what;
        std::vector<std::string> heads;  // first piece of each statement, in order
    };
    // Reads from the mark that keys() sets anew, so a block sees the statements of its latest call
    // only. at(0) needs statements with pieces, which foreign keys produce.
    auto heads = [this] {
        std::vector<std::string> out;
        for (const Pieces& p : statements()) out.push_back(p.at(0));
        return out;
    };
    {
        SCOPED_TRACE("no old list: every key is added");
        keys(list_of({foreign("fk_a", 1), foreign("fk_b", 2)}), nullptr);
        EXPECT_EQ(heads(), (std::vector<std::string>{add_a, add_b}));
    }
    {
        SCOPED_TRACE("unchanged, names differ in case only");
        ForeignKeyEntry* now = foreign("FK_A", 1);
        ForeignKeyEntry* before = foreign("fk_a", 1);
        std::strcpy(now->name, "fk_a");
        now->table = nullptr;  // pointers do not count
        // Now the two records differ in their table and partner pointers and in nothing else. If
        // those counted, this unchanged key would be dropped and added again.
        before->partner = now;
        keys(list_of({now}), list_of({before}));
        EXPECT_TRUE(statements().empty());
        // Pairing links the two records both ways, replacing the partner that was set by hand
        // above.
        EXPECT_EQ(+now->partner, before);
        EXPECT_EQ(+before->partner, now);
        now->table = &table_;
    }
    {
        SCOPED_TRACE("pairing ignores case");
        ForeignKeyEntry* now = foreign("FK_A", 1);
        ForeignKeyEntry* before = foreign("fk_a", 1);
        std::strcpy(now->name, "fk_a");
        keys(list_of({now}), list_of({before}));
        EXPECT_TRUE(statements().empty());
        // The names still match when case is ignored, so the records stay a pair. Their contents
        // differ by now, and that makes the pair a changed key.
        std::strcpy(now->name, "FK_A");  // the records now differ: drop and add
        keys(list_of({now}), list_of({before}));
        EXPECT_EQ(heads(),
                  (std::vector<std::string>{"ALTER TABLE SCOTT.\"EMP\" DROP CONSTRAINT FK_A",
                                            "ALTER TABLE SCOTT.\"EMP\" ADD ( CONSTRAINT FK_A FOREIGN KEY  ("}));
    }
    {
        SCOPED_TRACE("renamed: the old one dropped first, the new one added");
        // The names do not pair up, so this is one removed key and one new key. Dropping first
        // keeps both from existing on the same column at once.
        keys(list_of({foreign("fk_b", 1)}), list_of({foreign("fk_a", 1)}));
        EXPECT_EQ(heads(), (std::vector<std::string>{"ALTER TABLE SCOTT.\"EMP\" DROP CONSTRAINT FK_A", add_b}));
    }
    {
        SCOPED_TRACE("changed column or flag: dropped and re-added");
        ForeignKeyEntry* flagged = foreign("fk_a", 1);
        flagged->changed = 1;
        // fk_a has equal contents and is rebuilt because of its flag; fk_b has no flag but differs
        // in its cascade setting. Each drop is followed directly by its own add, key by key.
        keys(list_of({flagged, foreign("fk_b", 2, "dept", 1)}), list_of({foreign("fk_a", 1), foreign("fk_b", 2)}));
        EXPECT_EQ(heads(), (std::vector<std::string>{"ALTER TABLE SCOTT.\"EMP\" DROP CONSTRAINT FK_A", add_a,
                                                     "ALTER TABLE SCOTT.\"EMP\" DROP CONSTRAINT FK_B", add_b}));
        // The flag is cleared once the key has been handled, so a second pass over the same list
        // would not rebuild it for that reason.
        EXPECT_EQ(flagged->changed, 0);
    }
    {
        SCOPED_TRACE("a key removed and one kept");
        keys(list_of({foreign("fk_b", 2)}), list_of({foreign("fk_a", 1), foreign("fk_b", 2)}));
        EXPECT_EQ(heads(), (std::vector<std::string>{"ALTER TABLE SCOTT.\"EMP\" DROP CONSTRAINT FK_A"}));
    }
}

// ---- synonyms ----

TEST_F(OraDdlTest, SynonymStatement) {
    using sim::Kind;
    using sim::Value;
    struct Case {
        const char* name;
        const char* owner;
        sim::Row row;  // empty: not found
        const char* answer;
    };
    // The answer is in lower case and unquoted. A database link is added after a blank and @, and
    // a null table owner leaves just the table name.
    const Case cases[] = {
        {"emps", "scott", {Value::of_text("SCOTT"), Value::of_text("EMP"), Value::null()},
         "create synonym scott.emps for scott.emp"},
        {"remote", "scott", {Value::of_text("HR"), Value::of_text("EMP"), Value::of_text("HQ.WORLD")},
         "create synonym scott.remote for hr.emp @hq.world"},
        {"local", "scott", {Value::null(), Value::of_text("EMP"), Value::null()},
         "create synonym scott.local for emp"},
        {"o'x", "scott", {Value::of_text("SCOTT"), Value::of_text("EMP"), Value::null()},
         "create synonym scott.o'x for scott.emp"},
        {"gone", "scott", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the query that the driver has to send: owner and name in upper case, and a
        // quote in the name doubled, so o'x is looked up as 'O''X'. The quote stays single in the
        // answer.
        std::string sql = "SELECT TABLE_OWNER,TABLE_NAME,DB_LINK FROM SYS.ALL_SYNONYMS WHERE OWNER = '";
        for (const char* p = c.owner; *p; ++p) sql += static_cast<char>(std::toupper(*p));
        sql += "' AND SYNONYM_NAME = '";
        for (const char* p = c.name; *p; ++p)
            sql += *p == '\'' ? std::string("''") : std::string(1, static_cast<char>(std::toupper(*p)));
        sql += "'";
        std::vector<sim::Row> rows;
        if (!c.row.empty()) rows.push_back(c.row);
        server_.add_rule(sim::query_rule(sql,
                                         {sim::column("TABLE_OWNER", Kind::Text, 30),
                                          sim::column("TABLE_NAME", Kind::Text, 30),
                                          sim::column("DB_LINK", Kind::Text, 128)},
                                         rows));
        // Empties the journal, so the statement list checked below holds this row's query and
        // nothing from connecting or from earlier rows.
        server_.clear_journal();
        qshost::set_text(ctx_, &ctx_->text, c.name);
        qshost::set_text(ctx_, &ctx_->owner, c.owner);
        ctx_->return_code = 0;
        ora_create_synonym_ddl(ctx_);
        EXPECT_EQ(server_.statements(), std::vector<std::string>{sql});
        EXPECT_EQ(+ctx_->return_code, 0);
        char* answer = ptr_from_u32<char>(ctx_->result);
        // A synonym that is not found is no error: the result is null while the return code stays
        // 0.
        if (!c.answer) {
            EXPECT_EQ(answer, nullptr);
            continue;
        }
        ASSERT_NE(answer, nullptr);
        EXPECT_STREQ(answer, c.answer);
        // The answer is a block from the context's pool that passes to the caller, who has to free
        // it.
        host_mem_free(ctx_->pool, answer);
    }
    qshost::set_text(ctx_, &ctx_->text, nullptr);
    qshost::set_text(ctx_, &ctx_->owner, nullptr);
}

TEST_F(OraDdlTest, SynonymQueryError) {
    sim::Rule rule;
    rule.match.text =
        "SELECT TABLE_OWNER,TABLE_NAME,DB_LINK FROM SYS.ALL_SYNONYMS WHERE OWNER = 'SCOTT' AND SYNONYM_NAME = 'S'";
    // An error from the server also gives a null result, but its number arrives in the return
    // code. That is how a caller tells a failed query from a missing synonym.
    rule.reply.error = sim::Error{942, "ORA-00942: table or view does not exist"};
    server_.add_rule(rule);
    qshost::set_text(ctx_, &ctx_->text, "s");
    qshost::set_text(ctx_, &ctx_->owner, "scott");
    ora_create_synonym_ddl(ctx_);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->return_code, 942);
    qshost::set_text(ctx_, &ctx_->text, nullptr);
    qshost::set_text(ctx_, &ctx_->owner, nullptr);
}

}  // namespace
