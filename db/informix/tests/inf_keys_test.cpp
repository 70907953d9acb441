// Indexes and keys from the catalog: the statement for the server kind
// (16 index parts on OnLine, 8 on SE), key columns of any number up to the
// parts the server keeps, the unique key's column names packed in a block,
// and the referencing tables, which a table that is not found has none of.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/informix/tests/inf_catalog_test.h"

namespace {

using inf_test::catalog_rule;
using inf_test::I;
using inf_test::InfCatalogTest;
using inf_test::InfSeCatalogTest;
using inf_test::N;
using inf_test::T;
using Calls = std::vector<std::string>;
using Texts = std::vector<std::string>;
using Numbers = std::vector<uint16_t>;

// The fragments from here on are joined into whole statements that the tests compare exactly with
// the recorded calls, so blanks count. A list of parts starts with a blank and ends without one,
// and the FROM text that follows brings its own leading blank.
const std::string kParts8 = " part1 , part2 , part3 , part4 , part5 , part6 , part7 , part8";
// Built from kParts8, so it has to stay below it: globals in one source file are initialized in
// the order they are declared, and above it this would append to a string not yet constructed.
const std::string kParts16 = kParts8 + " , part9 , part10 , part11 , part12 , part13 , part14 , part15 , part16";
const std::string kSiParts8 =
    " si . part1 , si . part2 , si . part3 , si . part4 , si . part5 , si . part6 , si . part7 , si . part8";
// The parts qualified by si, for the statements that join sysindexes with other catalog tables
// under that alias. It extends kSiParts8 and so must also follow it.
const std::string kSiParts16 =
    kSiParts8 + " , si . part9 , si . part10 , si . part11 , si . part12 , si . part13 , si . part14 , si . part15 , "
                "si . part16";
const std::string kIndexesFrom = " from 'informix' . sysindexes where tabid = ?";
// Two placeholders, table name first and owner second; the inputs the tests expect have to be
// listed in that order.
const std::string kByNameAndOwner =
    " from 'informix' . sysindexes where tabid = ( select tabid from 'informix' . systables where 'informix' . "
    "systables . tabname = ? and 'informix' . systables . owner = ? )";
// The subquery turns name and owner into a table id, and the constraint's idxname leads to the
// index row that holds the key's parts.
const std::string kPrimaryFrom =
    " FROM 'informix' . sysconstraints scon , 'informix' . sysindexes si WHERE scon . constrtype = 'P' AND scon . "
    "tabid = ( SELECT stab . tabid FROM 'informix' . systables stab WHERE stab . tabname = ? AND stab . owner = ? ) "
    "AND si . idxname = scon . idxname";
// scon is the constraint on the referencing table and sref the table it points to, found through
// ptabid in sysreferences. The placeholders belong to the referencing table, while the sref
// columns selected describe the referenced one.
const std::string kForeignFrom =
    " FROM 'informix' . sysconstraints scon , 'informix' . sysindexes si , 'informix' . systables sref WHERE scon . "
    "constrtype = 'R' AND scon . tabid = ( SELECT stab . tabid FROM 'informix' . systables stab WHERE stab . tabname "
    "= ? AND stab . owner = ? ) AND si . idxname = scon . idxname AND sref . tabid = ( SELECT 'informix' . "
    "sysreferences . ptabid from 'informix' . sysreferences WHERE 'informix' . sysreferences . constrid = scon . "
    "constrid )";

// Recorded calls show their statement text in double quotes. Nothing inside the text is escaped
// here, so this suits the texts of this file, which contain single quotes at most.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Counts from 1, so 8 gives part1 to part8. The count must equal the one given to with_parts, or a
// row would have more or fewer values than its rule has column names.
std::vector<std::string> part_names(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back("part" + std::to_string(i));
    return names;
}

// A row's part values, padded with zero parts to the count.
sim::Row with_parts(sim::Row row, std::vector<int> parts, int count) {
    // Resizing cuts as well as pads: {3, 1, 2} with count 8 gains five zeros, while the sixteen
    // values of ix_wide keep their first eight. That lets one set of rows serve both kinds of
    // server.
    parts.resize(static_cast<size_t>(count), 0);
    for (int p : parts) row.push_back(I(p));
    return row;
}

// The fixed columns come before the parts, the same order in which with_parts appends to a row, so
// names and values line up by position.
std::vector<std::string> names_then_parts(std::vector<std::string> names, int count) {
    // The temporary vector lives until the loop ends, so its strings can be moved out instead of
    // copied.
    for (std::string& p : part_names(count)) names.push_back(std::move(p));
    return names;
}

// Works for IndexEntry, KeyEntry and ForeignKeyEntry alike, which share the member names columns
// and column_count. The entry's own count sets the length, so comparing the result checks the
// count and the numbers together.
template <typename Entry>
Numbers key_columns(const Entry& e) {
    return Numbers(e.columns, e.columns + e.column_count);
}

// The index and key reads that differ only by the server kind.
template <class Database>
class KeysTest : public Database {
protected:
    // The indexes of a table by its id: flags, and the key columns as the
    // absolute part values up to the first zero part, on each kind of server.
    void expect_indexes(int parts, const std::string& cursor, const std::string& text) {
        std::vector<int> sixteen;
        // Gives 1, -2, 3, -4 and so on to -16. With no zero among them, the number of parts the
        // server keeps is what ends this key.
        for (int i = 1; i <= 16; ++i) sixteen.push_back(i % 2 ? i : -i);
        // The rows cover three ways a key can end. ix_orders_pk stops at its padding; ix_dup has a
        // zero in second place, so the 5 behind it must not show up; ix_wide fills the parts
        // completely.
        this->server_.add_rule(catalog_rule(text, names_then_parts({"idxname", "idxtype", "clustered"}, parts),
                                        {with_parts({T("ix_orders_pk  "), T("U"), T("C")}, {3, 1, 2}, parts),
                                         with_parts({T("ix_dup"), T("D"), T("-")}, {-4, 0, 5}, parts),
                                         with_parts({T("ix_wide"), T("D"), T(" ")}, sixteen, parts)}));
        // The table is handed over by address through first_arg, so it and the owner buffer it
        // points to must stay alive until the read returns.
        TableEntry table{};
        std::strcpy(table.name, "orders");
        table.table_id = 101;
        char owner[] = "ann";
        table.owner = owner;
        this->ctx_->first_arg = u32_from_ptr(&table);
        // Taken before the read, so that inputs_sent reports the inputs of this read and not those
        // of anything sent earlier.
        const size_t from = this->mark();
        const Calls calls = this->read(CMD_LIST_INDEXES);
        EXPECT_EQ(calls.front(), "esql_declare_static(" + cursor + ", " + quoted(text) + ")");
        EXPECT_EQ(calls.back(), "esql_commit_work()");
        // The table id is the single input. The name and the owner in the table entry do not go to
        // the server.
        EXPECT_EQ(this->inputs_sent(from), std::vector<Texts>{{"int 101"}});
        EXPECT_STREQ(this->ctx_->owner, "ann");
        const std::vector<IndexEntry*> got = this->template entries<IndexEntry>();
        // An assertion that ends the function, because the lines below index into the list.
        ASSERT_EQ(got.size(), 3u);
        // The catalog value was padded with two blanks; the entry's name comes without them.
        EXPECT_STREQ(got[0]->name, "ix_orders_pk");
        EXPECT_EQ(+got[0]->is_unique, 1);
        EXPECT_EQ(+got[0]->is_clustered, 1);
        EXPECT_EQ(+got[0]->ascending, 1);
        EXPECT_EQ(key_columns(*got[0]), (Numbers{3, 1, 2}));
        EXPECT_EQ(+got[1]->is_unique, 0);
        // The clustered column held a dash here and a C in the first row, where the flag is 1. The
        // type letters U and D decide is_unique in the same way.
        EXPECT_EQ(+got[1]->is_clustered, 0);
        EXPECT_EQ(key_columns(*got[1]), (Numbers{4}));
        // Expects 1 to 8 or 1 to 16. The negative even parts come back as positive numbers, so -2
        // is column 2.
        Numbers wide;
        for (int i = 1; i <= parts; ++i) wide.push_back(static_cast<uint16_t>(i));
        EXPECT_EQ(key_columns(*got[2]), wide);
    }

    // The primary key by owner and name, with every column the index has; the
    // owner is the login's user when the host names none.
    void expect_primary_key(int parts, const std::string& text) {
        std::vector<int> all;
        // Counts down, for 8 parts from 8 to 1, so a key whose columns were sorted would differ
        // from one kept in index order.
        for (int i = 1; i <= parts; ++i) all.push_back(parts + 1 - i);
        struct Case {
            const char* what;
            const char* owner;
            std::vector<int> parts;
            const char* owner_sent;
        };
        // The last case leaves the owner empty and expects bob to be sent, and also to stand as
        // key_owner in the answer.
        const Case cases[] = {
            {"three columns", "ann", {2, -3, 1}, "ann"},
            {"every part", "ann", all, "ann"},
            {"no owner named", "", {4}, "bob"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            sim::Rule rule = catalog_rule(text, names_then_parts({"constrname"}, parts),
                                          {with_parts({T("pk_orders   ")}, c.parts, parts)});
            // The cases share one statement text and differ in their rows. Limiting the rule to
            // one use keeps it from answering the read of a later case.
            rule.uses = 1;
            this->server_.add_rule(rule);
            this->set(&this->ctx_->text, "orders");
            this->set(&this->ctx_->owner, c.owner);
            // Just the address matters: the answered key must carry the same pointer in its table
            // member, whatever it points to.
            int host_table = 0;
            this->ctx_->first_arg = u32_from_ptr(&host_table);
            const size_t from = this->mark();
            // The complete list of calls: the key is one row, so it is fetched by a select into
            // and no cursor is declared that would need closing.
            EXPECT_EQ(this->read(CMD_LIST_PRIMARY_KEY_COLUMNS),
                      (Calls{"esql_select_into(" + quoted(text) + ")", "esql_commit_work()"}));
            EXPECT_EQ(this->inputs_sent(from), (std::vector<Texts>{{"text orders", std::string("text ") + c.owner_sent}}));
            const auto* key = ptr_from_u32<KeyEntry>(this->ctx_->result);
            ASSERT_NE(key, nullptr);
            EXPECT_STREQ(key->name, "pk_orders");
            EXPECT_STREQ(key->key_owner, c.owner_sent);
            EXPECT_EQ(+key->table, &host_table);
            Numbers expected;
            // The sign is dropped before the comparison, so {2, -3, 1} is expected as 2, 3, 1.
            for (int p : c.parts) expected.push_back(static_cast<uint16_t>(p < 0 ? -p : p));
            EXPECT_EQ(key_columns(*key), expected);
        }
    }
};
using OnlineKeysTest = KeysTest<InfCatalogTest>;
using SeKeysTest = KeysTest<InfSeCatalogTest>;

// The literal ends in a comma without a blank because kParts16 begins with one. The cursor name
// differs from the one on SE, so a read that took the other server's path fails on the first call.
TEST_F(OnlineKeysTest, IndexesOnOnlineReadSixteenParts) {
    expect_indexes(16, "idxonlcursor", " select idxname , idxtype , clustered ," + kParts16 + kIndexesFrom);
}

TEST_F(SeKeysTest, IndexesOnSeReadEightParts) {
    expect_indexes(8, "idxsecursor", " select idxname , idxtype , clustered ," + kParts8 + kIndexesFrom);
}

// CMD_GET_UNIQUE_KEY: the first unique index, or the last one read when
// none is unique, its columns' names by number.
TEST_F(InfCatalogTest, UniqueKeyNamesItsColumns) {
    const std::string text = " select tabid , idxname , idxtype ," + kParts16 + kByNameAndOwner;
    const std::vector<std::string> columns = names_then_parts({"tabid", "idxname", "idxtype"}, 16);
    // `fetches` counts the fetches from the index cursor. The first case stops at ix_b, its second
    // row, without reading ix_c; the second case reads both rows and needs a third fetch to find
    // the end.
    struct Case {
        const char* what;
        std::vector<sim::Row> indexes;
        size_t fetches;
        std::string key_select;
    };
    // The 101 is the tabid of the index row, written into the text instead of being bound. The
    // doubled blank before "where" is part of the expected text.
    const std::string select = "select colname from 'informix'.syscolumns  where tabid = 101 and (";
    const Case cases[] = {
        {"the first unique index",
         {with_parts({I(101), T("ix_a"), T("D")}, {1}, 16), with_parts({I(101), T("ix_b"), T("U")}, {2, -4, 3}, 16),
          with_parts({I(101), T("ix_c"), T("U")}, {5}, 16)},
         2, select + " colno = 2 or colno = 4 or colno = 3)"},
        {"the last index when none is unique",
         {with_parts({I(101), T("ix_a"), T("D")}, {1}, 16), with_parts({I(101), T("ix_b"), T("D")}, {6, 7, 8, 9}, 16)},
         3, select + " colno = 6 or colno = 7 or colno = 8 or colno = 9)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Rule indexes = catalog_rule(text, columns, c.indexes);
        indexes.uses = 1;
        server_.add_rule(indexes);
        // Answers three names in both cases, even for the select that asks for four numbers, so
        // the packed block follows the rows fetched. The padded "d" checks that trailing blanks
        // are removed.
        sim::Rule names = catalog_rule(c.key_select, {"colname"}, {{T("b")}, {T("d                 ")}, {T("c")}});
        names.uses = 1;
        server_.add_rule(names);
        set(&ctx_->text, "orders");
        set(&ctx_->owner, "o'brien");
        const size_t from = mark();
        Calls expected = {"esql_declare_static(ukonlcursor, " + quoted(text) + ")", "esql_open(ukonlcursor)"};
        for (size_t i = 0; i < c.fetches; ++i) expected.push_back("esql_fetch(ukonlcursor, next)");
        // The index cursor is closed and freed before the column select is prepared. Three names
        // take four fetches, the last one finding the end, and the prepared statement and its
        // cursor are freed separately.
        const Calls tail = {"esql_close(ukonlcursor)",
                            "esql_free(ukonlcursor)",
                            "esql_prepare(ukcol_id, " + quoted(c.key_select) + ")",
                            "esql_declare(ukcol_cursor, ukcol_id)",
                            "esql_open(ukcol_cursor)",
                            "esql_fetch(ukcol_cursor, next)",
                            "esql_fetch(ukcol_cursor, next)",
                            "esql_fetch(ukcol_cursor, next)",
                            "esql_fetch(ukcol_cursor, next)",
                            "esql_close(ukcol_cursor)",
                            "esql_free(ukcol_id)",
                            "esql_free(ukcol_cursor)",
                            "esql_commit_work()"};
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(read(CMD_GET_UNIQUE_KEY), expected);
        // The owner's apostrophe arrives unchanged because the value is bound to a placeholder and
        // does not become part of the statement text.
        EXPECT_EQ(inputs_sent(from).front(), (Texts{"text orders", "text o'brien"}));
        // The names stay in the order fetched, b, d, c, and are not sorted.
        EXPECT_EQ(packed_names(), (Texts{"b", "d", "c"}));
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
    // A table without indexes has no unique key.
    server_.add_rule(catalog_rule(text, columns, {}));
    // The name and owner set in the last case still apply. An empty index list ends with the
    // commit as well, and a zero result means that there is no key.
    EXPECT_EQ(read(CMD_GET_UNIQUE_KEY).back(), "esql_commit_work()");
    EXPECT_EQ(+ctx_->result, 0u);
    // Looks at the whole test at once: a statement left over from either case or from the empty
    // read would show here.
    EXPECT_EQ(esql::inventory().statements_not_freed, 0);
}

// On SE the unique key reads eight parts through its own cursor.
TEST_F(InfSeCatalogTest, UniqueKeyOnSeReadsEightParts) {
    const std::string text = " select tabid , idxname , idxtype ," + kParts8 + kByNameAndOwner;
    // Parts 3 and -1 give two conditions; the zeros padded up to eight add none.
    const std::string key_select =
        "select colname from 'informix'.syscolumns  where tabid = 7 and ( colno = 3 or colno = 1)";
    server_.add_rule(catalog_rule(text, names_then_parts({"tabid", "idxname", "idxtype"}, 8),
                                  {with_parts({I(7), T("ix_se"), T("U")}, {3, -1}, 8)}));
    server_.add_rule(catalog_rule(key_select, {"colname"}, {{T("c")}, {T("a")}}));
    set(&ctx_->text, "orders");
    set(&ctx_->owner, "bob");
    const Calls calls = read(CMD_GET_UNIQUE_KEY);
    // Protects the access to calls[0] below should the read record nothing.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "esql_declare_static(uksecursor, " + quoted(text) + ")");
    // Searched for anywhere in the calls, since the full sequence of a unique key read is already
    // checked in the OnLine test.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "esql_prepare(ukcol_id, " + quoted(key_select) + ")"), calls.end());
    EXPECT_EQ(packed_names(), (Texts{"c", "a"}));
}

// The expectations live in KeysTest; this supplies sixteen parts and the text that goes with them.
// Both numbers must change together, as the rule's columns are built from the count.
TEST_F(OnlineKeysTest, PrimaryKeyKeepsEveryColumnOnOnline) {
    expect_primary_key(16, " select scon . constrname ," + kSiParts16 + kPrimaryFrom);
}

TEST_F(SeKeysTest, PrimaryKeyKeepsEveryColumnOnSe) {
    expect_primary_key(8, " select scon . constrname ," + kSiParts8 + kPrimaryFrom);
}

// A key that does not exist is no error: the result is zero and so is the return code, which is
// how a caller tells it from a failed read.
TEST_F(InfCatalogTest, PrimaryKeyNotFoundAnswersNothing) {
    const std::string text = " select scon . constrname ," + kSiParts16 + kPrimaryFrom;
    server_.add_rule(catalog_rule(text, names_then_parts({"constrname"}, 16), {}));
    set(&ctx_->text, "orders");
    read(CMD_LIST_PRIMARY_KEY_COLUMNS);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->return_code, 0);
}

TEST_F(InfCatalogTest, ForeignKeysNameTheirReferencedTables) {
    const std::string text = " SELECT scon . constrname , sref . owner , sref . tabname ," + kSiParts16 + kForeignFrom;
    // The second row's -7 gives column 7. The first row's padded names check the trimming of the
    // constraint name and of both names of the referenced table.
    server_.add_rule(catalog_rule(text, names_then_parts({"constrname", "owner", "tabname"}, 16),
                                  {with_parts({T("fk_cust  "), T("ann "), T("customers  ")}, {2, 3, 5}, 16),
                                   with_parts({T("fk_item"), T("informix"), T("items")}, {-7}, 16)}));
    set(&ctx_->text, "orders");
    set(&ctx_->owner, "bob");
    int host_table = 0;
    ctx_->first_arg = u32_from_ptr(&host_table);
    const size_t from = mark();
    const Calls calls = read(CMD_LIST_FOREIGN_KEYS);
    EXPECT_EQ(calls.front(), "esql_declare_static(sonfkret, " + quoted(text) + ")");
    EXPECT_EQ(calls.back(), "esql_commit_work()");
    EXPECT_EQ(inputs_sent(from), (std::vector<Texts>{{"text orders", "text bob"}}));
    const std::vector<ForeignKeyEntry*> got = entries<ForeignKeyEntry>();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_STREQ(got[0]->name, "fk_cust");
    // The owner of the key is the one the request named; the row has no column for it. The owner
    // in the row, ann, belongs to the referenced table and goes to referenced_owner.
    EXPECT_STREQ(got[0]->owner, "bob");
    EXPECT_STREQ(got[0]->referenced_owner, "ann");
    EXPECT_STREQ(got[0]->referenced_table, "customers");
    EXPECT_EQ(+got[0]->table, &host_table);
    EXPECT_EQ(key_columns(*got[0]), (Numbers{2, 3, 5}));
    EXPECT_STREQ(got[1]->referenced_table, "items");
    EXPECT_EQ(key_columns(*got[1]), (Numbers{7}));
}

// An empty list is enough here, since the point is the cursor name and the eight-part text. No
// rows gives a zero result without an error.
TEST_F(InfSeCatalogTest, ForeignKeysOnSeUseTheirOwnCursor) {
    const std::string text = " SELECT scon . constrname , sref . owner , sref . tabname ," + kSiParts8 + kForeignFrom;
    server_.add_rule(catalog_rule(text, names_then_parts({"constrname", "owner", "tabname"}, 8), {}));
    set(&ctx_->text, "orders");
    const Calls calls = read(CMD_LIST_FOREIGN_KEYS);
    EXPECT_EQ(calls.front(), "esql_declare_static(ssefkret, " + quoted(text) + ")");
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->return_code, 0);
}

// The tables whose foreign keys point at a table: one TableEntry per
// referencing constraint; a table that is not found lists none.
TEST_F(InfCatalogTest, ReferencingTablesOfATable) {
    // Owner comes before table name in this text, the reverse of the key statements above, so the
    // inputs are expected as ann, then customers.
    constexpr char kTableId[] =
        " select prim . tabid FROM 'informix' . systables prim WHERE prim . owner = ? AND prim . tabname = ?";
    constexpr char kConstraints[] = " SELECT r . constrid FROM 'informix' . sysreferences r WHERE r . ptabid = ?";
    // Goes from a constraint's id to the table that holds the constraint, which is the referencing
    // side. It runs once for each constraint id fetched.
    constexpr char kTable[] =
        " select f . owner , f . tabname , f . ncols , f . tabtype , f . tabid FROM 'informix' . systables f WHERE f "
        ". tabid = ( SELECT scon . tabid FROM 'informix' . sysconstraints scon WHERE scon . constrid = ? )";
    const std::vector<std::string> table_columns = {"owner", "tabname", "ncols", "tabtype", "tabid"};
    sim::Rule id = catalog_rule(kTableId, {"tabid"}, {{I(101)}});
    // One use, because the end of the test sends the same text again and must then get the empty
    // answer.
    id.uses = 1;
    server_.add_rule(id);
    server_.add_rule(catalog_rule(kConstraints, {"constrid"}, {{I(31)}, {I(32)}}));
    sim::Rule first = catalog_rule(kTable, table_columns, {{T("ann"), T("orders"), I(5), T("T"), I(120)}});
    // Both constraints send the same text with a different id, so the limit makes this row answer
    // the first, 31, and leaves the rule added after it to answer 32.
    first.uses = 1;
    server_.add_rule(first);
    server_.add_rule(catalog_rule(kTable, table_columns, {{T("bob "), T("invoices "), I(7), T("T"), I(121)}}));
    set(&ctx_->text, "customers");
    set(&ctx_->owner, "ann");
    const size_t from = mark();
    const Calls calls = read(CMD_LIST_REFERENCING_KEYS);
    // The table look-ups run between the fetches, while the constraint cursor is still open, and
    // the commit comes after that cursor has been closed and freed.
    EXPECT_EQ(calls, (Calls{"esql_select_into(" + quoted(kTableId) + ")",
                            "esql_declare_static(primkyrefcursor, " + quoted(kConstraints) + ")",
                            "esql_open(primkyrefcursor)", "esql_fetch(primkyrefcursor, next)",
                            "esql_select_into(" + quoted(kTable) + ")", "esql_fetch(primkyrefcursor, next)",
                            "esql_select_into(" + quoted(kTable) + ")", "esql_fetch(primkyrefcursor, next)",
                            "esql_close(primkyrefcursor)", "esql_free(primkyrefcursor)", "esql_commit_work()"}));
    // The id 101 from the first look-up is the input to the constraint cursor, and the ids 31 and
    // 32 it returns feed the two table look-ups.
    EXPECT_EQ(inputs_sent(from),
              (std::vector<Texts>{{"text ann", "text customers"}, {"int 101"}, {"int 31"}, {"int 32"}}));
    const std::vector<TableEntry*> got = entries<TableEntry>();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_STREQ(got[0]->name, "orders");
    EXPECT_STREQ(got[0]->owner, "ann");
    EXPECT_EQ(+got[0]->table_id, 120);
    EXPECT_STREQ(got[1]->name, "invoices");
    EXPECT_STREQ(got[1]->owner, "bob");
    EXPECT_EQ(+got[1]->column_count, 7);

    // Not found: no list is read for an id an earlier look-up left.
    server_.add_rule(catalog_rule(kTableId, {"tabid"}, {}));
    set(&ctx_->text, "nowhere");
    // The read stops after the first look-up: no cursor is declared, the commit still follows, and
    // the answer is an empty result without an error.
    EXPECT_EQ(read(CMD_LIST_REFERENCING_KEYS),
              (Calls{"esql_select_into(" + quoted(kTableId) + ")", "esql_commit_work()"}));
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->return_code, 0);
}

// Whichever allocation of a list read fails, the read answers no list and
// leaves nothing allocated, and its cursor closed and freed.
TEST_F(InfCatalogTest, ListReadsGiveBackEverythingWhenMemoryRunsOut) {
    // These rules have no limit on uses, since a command is sent again for one failing allocation
    // after another and has to find the same rows.
    server_.add_rule(catalog_rule(" select idxname , idxtype , clustered ," + kParts16 + kIndexesFrom,
                                  names_then_parts({"idxname", "idxtype", "clustered"}, 16),
                                  {with_parts({T("ix_a"), T("U"), T("C")}, {1, 2}, 16),
                                   with_parts({T("ix_b"), T("D"), T(" ")}, {3}, 16)}));
    server_.add_rule(catalog_rule(" select tabid , idxname , idxtype ," + kParts16 + kByNameAndOwner,
                                  names_then_parts({"tabid", "idxname", "idxtype"}, 16),
                                  {with_parts({I(101), T("ix_a"), T("U")}, {1, 2, 3}, 16)}));
    // Belongs to the unique key rule above: its text is what table 101 with parts 1, 2, 3
    // produces. Changing those values means changing this text too.
    server_.add_rule(catalog_rule(
        "select colname from 'informix'.syscolumns  where tabid = 101 and ( colno = 1 or colno = 2 or colno = 3)",
        {"colname"}, {{T("a")}, {T("b")}, {T("c")}}));
    server_.add_rule(catalog_rule(" SELECT scon . constrname , sref . owner , sref . tabname ," + kSiParts16 + kForeignFrom,
                                  names_then_parts({"constrname", "owner", "tabname"}, 16),
                                  {with_parts({T("fk_a"), T("ann"), T("t1")}, {2}, 16),
                                   with_parts({T("fk_b"), T("ann"), T("t2")}, {3, 4, 5}, 16)}));
    server_.add_rule(catalog_rule(
        " select owner , tabname , ncols , tabtype , tabid from 'informix' . systables WHERE 'informix' . systables . "
        "tabname <> ' VERSION'",
        {"owner", "tabname", "ncols", "tabtype", "tabid"},
        {{T("ann"), T("t1"), I(2), T("T"), I(5)}, {T("ann"), T("t2"), I(3), T("V"), I(6)}}));
    server_.add_rule(catalog_rule(
        " select colname , coltype , collength , colno from 'informix' . syscolumns where tabid = ? order by colno",
        {"colname", "coltype", "collength", "colno"}, {{T("a"), I(0), I(10), I(1)}, {T("b"), I(7), I(4), I(2)}}));
    // The column list reads defaults with a statement of its own, taking table id and column
    // number, so that path also meets failing allocations.
    server_.add_rule(catalog_rule(" select type , default from 'informix' . sysdefaults where tabid = ? and colno = ?",
                                  {"type", "default"}, {{T("L"), T("x")}}));
    // One table entry serves all the commands. The senders hold it by reference, which works
    // because run_until_memory_suffices is called before this function returns.
    TableEntry table{};
    std::strcpy(table.name, "orders");
    table.table_id = 101;
    char owner[] = "ann";
    table.owner = owner;
    set(&ctx_->text, "orders");
    set(&ctx_->owner, "ann");
    std::vector<AllocationFailureCase> cases;
    for (const uint16_t command :
         {CMD_LIST_TABLES, CMD_LIST_COLUMNS, CMD_LIST_INDEXES, CMD_GET_UNIQUE_KEY, CMD_LIST_FOREIGN_KEYS}) {
        AllocationFailureCase c;
        c.what = "command " + std::to_string(command);
        // The command is captured by value, as the loop variable is gone by the time the cases
        // run.
        c.send = [this, command, &table] {
            ctx_->first_arg = u32_from_ptr(&table);
            read(command);
            kind_ = command;
        };
        c.give_back = [this] {
            give_back_result();
            // The index list puts the table's owner in the owner field.
            set(&ctx_->owner, "ann");
        };
        c.outcome = {0, ""};
        // A nonzero result marks the attempt that had enough memory. This relies on the rules
        // above returning rows, because a list that is simply empty also gives zero.
        c.ran_through = [](const DriverContext* ctx) { return ctx->result != 0; };
        cases.push_back(c);
    }
    run_until_memory_suffices(cases);
    // Checked after all the commands have run, so anything left by an interrupted attempt shows,
    // though not which command left it.
    EXPECT_EQ(esql::inventory().statements_not_freed, 0);
    EXPECT_EQ(esql::inventory().open_cursors, 0);
}

}  // namespace
