// The catalog reads of tables, columns and view texts through the pcdrdll
// stand-in: the exact statements each platform's catalog is read with, the
// records filled field by field from the server's rows, the column-name
// cache of the DB2/2 family at its bound, the view text over several rows,
// and the failures that end a read.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/drv_text.h"
#include "db/common/tests/catalog_result_support.h"
#include "db/ibmdb2/ibm_catalog.h"
#include "db/ibmdb2/ibm_fetch.h"
#include "db/ibmdb2/tests/ibm_server_test.h"

namespace {

using ibm_test::IbmServerTest;
using ibm_test::Seen;

// A fixed-length text column; the size should be the catalog's own width, since tests further down
// widen it on purpose to fill the reader's variables.
sim::Column text_column(const char* name, int size) { return {name, sim::Kind::FixedText, size}; }
sim::Column small_column(const char* name) { return {name, sim::Kind::Int2, 0, 0, 0, false}; }
sim::Value text(const std::string& v) { return sim::Value::of_text(v); }
sim::Value number(int v) { return sim::Value::of_int(v); }

// The shapes of the catalog's answers.
std::vector<sim::Column> table_columns(bool mvs) {
    // The order is that of the SELECT list, as values reach the reader's variables by position.
    // DB2/MVS adds what an alias stands for and its location.
    std::vector<sim::Column> c = {text_column("CREATOR", 8), text_column("NAME", 18), small_column("COLCOUNT"),
                                  text_column("TYPE", 1)};
    if (mvs) {
        c.push_back(text_column("TBNAME", 18));
        c.push_back(text_column("TBCREATOR", 8));
        c.push_back(text_column("LOCATION", 16));
    }
    return c;
}
std::vector<sim::Column> column_columns(bool sqlds) {
    std::vector<sim::Column> c = {text_column("NAME", 18), text_column("COLTYPE", 8), text_column("NULLS", 1),
                                  small_column("LENGTH")};
    // SQL/DS answers five columns instead of six, because its length column holds the scale as
    // well. Rows built for this shape must leave the scale out too.
    if (!sqlds) c.push_back(small_column("SCALE"));
    c.push_back(small_column("COLNO"));
    return c;
}

// Keeps what a test must hand back: the last answer, with the command it came from, and the table
// entries made in the host's place. A test may connect and disconnect several times, and
// disconnect() also serves as the final clean-up.
class IbmCatalogTest : public IbmServerTest {
protected:
    // Runs after tests that have disconnected already, so disconnect() must bear a second call: by
    // then the result is 0 and the list of entries is empty.
    void TearDown() override {
        disconnect();
        IbmServerTest::TearDown();
    }

    // The command, once the host has given back the answer of the last one.
    void read(uint16_t command) {
        // The order matters: the old answer is released by the command that made it, so kind_ may
        // change only after give_back_result(). Changed earlier, a column list followed by a table
        // list would be released as table entries.
        give_back_result();
        send(command);
        kind_ = command;
    }
    void disconnect() {
        give_back_result();
        // The answer goes before the entries because its columns can point at them. An entry's
        // owner is a block of its own and is freed first, while the entry that holds its address
        // still exists.
        for (TableEntry* entry : tables_) {
            host_mem_free(ctx_->pool, entry->owner);
            host_mem_free(ctx_->pool, entry);
        }
        tables_.clear();
        send(CMD_DISCONNECT);
    }
    void give_back_result() {
        void* result = ptr_from_u32<void>(ctx_->result);
        // Cleared before the release, so that a later call finds 0 and does not free the same
        // block twice.
        ctx_->result = 0;
        give_back_catalog_result(ctx_->pool, kind_, result);
    }

    void connect(const char* alias, const char* dbparm = nullptr) {
        // Login makes the connection record from the parameters; the open then works on the alias
        // put into the fields. Rules for statements sent during the open must be added before it.
        login(dbparm);
        fields(alias);
        if (std::strcmp(alias, "MVSDB") == 0) decimal_comma_rule("N");
        send(CMD_OPEN_DATABASE);
        // In a helper a fatal assertion returns from the helper only; the test that called
        // connect() goes on with its next line.
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        // Marks the end of the connect's own statements, so seen() returns what the test itself
        // caused.
        from_ = cae::statements_seen().size();
        // The repository has no rows for what these tests read.
        for (const char* select : {"select qsd_fhgt, .*", "select qsc_tnam, .*"}) {
            // Empty answers for the repository selects, matched by pattern since their full texts
            // are of no interest here. They are optional because many reads do not send them, and
            // a test that asks for unused rules expects none.
            sim::Rule rule;
            rule.match.how = sim::Match::How::Pattern;
            rule.match.text = select;
            rule.reply.results.push_back({});
            rule.optional = true;
            server_.add_rule(rule);
        }
    }

    void answer(const std::string& sql, std::vector<sim::Column> columns, std::vector<sim::Row> rows = {},
                int fetch_error_after = -1, int uses = 1) {
        // By default a rule serves one statement, so a test that reads twice adds two answers. A
        // count of 0 or more for fetch_error_after makes the fetch fail with -904 after that many
        // rows; -1 leaves the rows to end normally.
        sim::Rule rule;
        rule.match.text = sql;
        sim::ResultSet result;
        result.columns = std::move(columns);
        result.rows = std::move(rows);
        if (fetch_error_after >= 0) {
            result.fetch_error_after = fetch_error_after;
            result.fetch_error = sim::Error{-904, "Resource unavailable.", 0, 0, sim::Origin::Server, "57011"};
        }
        rule.reply.results.push_back(result);
        rule.uses = uses;
        server_.add_rule(rule);
    }
    void refuse(const std::string& sql, int32_t number) {
        sim::Rule rule;
        rule.match.text = sql;
        // The error comes at the parse, before a row could be fetched, unlike the one answer() can
        // set.
        rule.reply.parse_error = sim::Error{number, "Refused.", 0, 0, sim::Origin::Server, "42704"};
        rule.uses = 1;
        server_.add_rule(rule);
    }

    // The catalog statements since the connect, with where they went.
    std::vector<Seen> seen() const {
        return statements_since(from_);
    }

    template <class Record>
    std::vector<Record*> items() const {
        // Reads the list without taking it over: the records belong to the answer and are gone
        // after the next read() or disconnect(). A result of 0 gives an empty vector, so a test
        // can check the size without a null test of its own.
        std::vector<Record*> out;
        auto* list = ptr_from_u32<HostList>(ctx_->result);
        if (list)
            for (HostListNode* node = list->head; node; node = node->next) out.push_back(static_cast<Record*>(node->item));
        return out;
    }

    TableEntry* table_entry(const char* name, const char* owner) {
        auto* entry = static_cast<TableEntry*>(host_mem_alloc(ctx_->pool, sizeof(TableEntry), 0));
        // Zeroes the flags, the counts and the alias names, so a test sets just the fields it is
        // about. The column count of 0 matters to the alias test, where the count is filled in
        // from the columns read.
        std::memset(entry, 0, sizeof *entry);
        std::strcpy(entry->name, name);
        entry->owner = drv_pool_copy(ctx_, owner);
        // From here on disconnect() frees the entry and its owner. A test must not free them or
        // use them after it, and makes new entries for each connection.
        tables_.push_back(entry);
        return entry;
    }
    void list_columns(TableEntry* entry) {
        // read() releases the old answer without touching first_arg, so setting the argument ahead
        // of it is enough.
        ctx_->first_arg = u32_from_ptr(entry);
        read(CMD_LIST_COLUMNS);
    }

    // The number of statements the server had seen when the connect ended.
    size_t from_ = 0;
    // The command whose answer is in ctx_->result; it decides how that answer is released.
    uint16_t kind_ = 0;
    std::vector<TableEntry*> tables_;
};

// ---- The statements of each platform's catalog ----

const char kDb2Grants[] =
    "SELECT DISTINCT TAB.CREATOR,   TAB.NAME, TAB.COLCOUNT,  TAB.TYPE FROM SYSIBM.SYSTABAUTH AUTH, SYSIBM.SYSTABLES "
    "TAB WHERE ( AUTH.TTNAME = TAB.NAME AND AUTH.TCREATOR = TAB.CREATOR AND (AUTH.GRANTEE = 'O''NEIL' OR "
    "AUTH.GRANTEE = 'DEV''S' OR AUTH.GRANTEE = 'PUBLIC' OR AUTH.GRANTEE = 'public' ) ) AND AUTH.SELECTAUTH IN "
    "('Y', 'G') ";
// The catalog owner CAT1 comes from the systemowner parameter, and the table criteria are put in
// parentheses behind an AND, so an OR inside them could not widen the grants.
const char kSqldsGrants[] =
    "SELECT DISTINCT AUTH.TCREATOR, AUTH.TTNAME, TAB.NCOLS,  TAB.TABLETYPE FROM CAT1.SYSTABAUTH AUTH, "
    "CAT1.SYSCATALOG TAB WHERE ( AUTH.TTNAME = TAB.TNAME AND AUTH.TCREATOR = TAB.CREATOR AND (AUTH.GRANTEE = 'BOB' "
    "OR AUTH.GRANTEE = 'PUBLIC' OR AUTH.GRANTEE = 'public' ) ) AND AUTH.SELECTAUTH IN ('Y', 'G')  AND  (CREATOR <> "
    "'SYSTEM') ";
// The second SELECT finds aliases: the grant is held on the base table, so it joins on TBNAME and
// TBCREATOR and keeps type 'A'. The group of the connection appears as a grantee in both halves.
const char kMvsGrants[] =
    "SELECT DISTINCT TAB.CREATOR,   TAB.NAME, TAB.COLCOUNT,  TAB.TYPE , TAB.TBNAME,    TAB.CREATOR,   TAB.LOCATION "
    "FROM SYSIBM.SYSTABAUTH AUTH, SYSIBM.SYSTABLES TAB WHERE ( AUTH.TTNAME = TAB.NAME AND AUTH.TCREATOR = "
    "TAB.CREATOR AND (AUTH.GRANTEE = 'BOB' OR AUTH.GRANTEE = 'G1' OR AUTH.GRANTEE = 'PUBLIC' OR AUTH.GRANTEE = "
    "'public' ) ) AND AUTH.SELECTAUTH IN ('Y', 'G') "
    "UNION SELECT DISTINCT TAB.CREATOR,   TAB.NAME, TAB.COLCOUNT,  TAB.TYPE, TAB.TBNAME,    TAB.TBCREATOR,   "
    "TAB.LOCATION FROM SYSIBM.SYSTABAUTH AUTH, SYSIBM.SYSTABLES TAB WHERE ( TAB.TYPE = 'A'  AND AUTH.TTNAME = "
    "TAB.TBNAME AND AUTH.TCREATOR = TAB.TBCREATOR AND (AUTH.GRANTEE = 'BOB' OR AUTH.GRANTEE = 'G1' OR "
    "AUTH.GRANTEE = 'PUBLIC' OR AUTH.GRANTEE = 'public' ) ) AND AUTH.SELECTAUTH IN ('Y', 'G') ";

// One case drives both sides: its statements become the rules the server answers by and, after the
// read, the exact list it must have seen.
struct StatementCase {
    const char* what;
    const char* alias;
    const char* dbparm;
    uint16_t command;
    // Called after the connect, since some of these need the connection record or make entries
    // that the case's disconnect frees. It may be empty.
    std::function<void()> setup;
    // Must be set when the statements include section 17, because the loop turns it into a text
    // value.
    const char* dba_answer;  // the DBA test's row, or none
    std::vector<Seen> statements;
};

TEST_F(IbmCatalogTest, EachPlatformReadsItsCatalogWithItsOwnTexts) {
    auto names = [this](const char* owner, const char* name) {
        // The inner lambda copies the pointers: it runs long after the outer call, and its
        // parameters, have ended.
        return [this, owner, name] {
            set_to(ctx_, &ctx_->owner, owner);
            set_to(ctx_, &ctx_->text, name);
        };
    };
    auto table = [this](const char* name, const char* owner) {
        // The entry is made when the setup runs, not when the table of cases is built. The
        // disconnect of an earlier case would otherwise free it before its turn.
        return [this, name, owner] { ctx_->first_arg = u32_from_ptr(table_entry(name, owner)); };
    };
    auto user = [this](const char* id) {
        return [this, id] { set_to(ctx_, &ctx_->user_id, id); };
    };
    auto criteria = [this](const char* condition) {
        return [this, condition] { conn().table_criteria = drv_pool_copy(ctx_, condition); };
    };
    // Cases that set no user expect 'BOB'. The dbadm parameter brings the authority test in
    // section 17: 'Y' and 'G' lead to the plain catalog select, 'N' to the one joined with the
    // grants. Quotes in user and group names are doubled where they stand in the text, while the
    // reads of one table or view send their names as variables.
    const std::vector<StatementCase> cases = {
        {"DB2/2 grants of a quoted user and group", "DB2TWO", nullptr, CMD_LIST_TABLES,
         [this] {
             set_to(ctx_, &ctx_->user_id, "O'NEIL");
             conn().group_id = drv_pool_copy(ctx_, "DEV'S");
         },
         nullptr, {{"QSIBM2", 1, kDb2Grants}}},
        {"SQL/DS grants with criteria", "VMDB", "systemowner='CAT1'", CMD_LIST_TABLES,
         criteria("CREATOR <> 'SYSTEM'"), nullptr, {{"QSIBM2", 1, kSqldsGrants}}},
        {"DB2/MVS grants and the aliases", "MVSDB", "groupid='G1'", CMD_LIST_TABLES, nullptr, nullptr,
         {{"QSIBM2", 1, kMvsGrants}}},
        {"DB2/6000 DBA with criteria", "AIXDB", "dbadm", CMD_LIST_TABLES, criteria("CREATOR = 'BOB'"), "Y",
         {{"QSIBM2", 17, "SELECT DBADMAUTH FROM SYSIBM.SYSDBAUTH WHERE GRANTEE = 'BOB' "},
          {"QSIBM2", 1, "SELECT CREATOR, NAME, COLCOUNT, TYPE FROM SYSIBM.SYSTABLES  WHERE CREATOR = 'BOB'"}}},
        {"DB2/MVS DBA", "MVSDB", "dbadm", CMD_LIST_TABLES, nullptr, "G",
         {{"QSIBM2", 17, "SELECT DBADMAUTH FROM SYSIBM.SYSDBAUTH WHERE GRANTEE = 'BOB' "},
          {"QSIBM2", 1, "SELECT CREATOR, NAME, COLCOUNT, TYPE, TBNAME, TBCREATOR, LOCATION FROM SYSIBM.SYSTABLES "}}},
        {"SQL/DS user without DBA authority", "VMDB", "dbadm,systemowner='CAT1'", CMD_LIST_TABLES,
         user("o'hara"), "N",
         {{"QSIBM2", 17, "SELECT DBAAUTH FROM SQLDBA.SYSUSERLIST WHERE NAME = 'O''HARA' "},
          {"QSIBM2", 1,
           "SELECT DISTINCT AUTH.TCREATOR, AUTH.TTNAME, TAB.NCOLS,  TAB.TABLETYPE FROM CAT1.SYSTABAUTH AUTH, "
           "CAT1.SYSCATALOG TAB WHERE ( AUTH.TTNAME = TAB.TNAME AND AUTH.TCREATOR = TAB.CREATOR AND (AUTH.GRANTEE = "
           "'o''hara' OR AUTH.GRANTEE = 'PUBLIC' OR AUTH.GRANTEE = 'public' ) ) AND AUTH.SELECTAUTH IN ('Y', 'G') "}}},
        {"SQL/DS one table", "VMDB", nullptr, CMD_GET_TABLE, names("bob", "staff"), nullptr,
         {{"QSIBM2", 2, "SELECT NCOLS, TYPE FROM SYSTEM.SYSCATALOG WHERE CREATOR = ?  AND TNAME = ? "}}},
        {"DB2/400 one table", "AS400DB", nullptr, CMD_GET_TABLE, names("bob", "staff"), nullptr,
         {{"QSIBM2", 2, "SELECT COLCOUNT, TYPE FROM SYSIBM.SYSTABLES WHERE CREATOR = ?  AND NAME = ? "}}},
        {"SQL/DS columns", "VMDB", nullptr, CMD_LIST_COLUMNS, table("STAFF", "BOB"), nullptr,
         {{"QSIBM2", 3,
           "SELECT CNAME, COLTYPE, NULLS, SYSLENGTH, COLNO FROM SYSTEM.SYSCOLUMNS WHERE CREATOR = ?  AND TNAME = ?  "
           "ORDER BY COLNO"}}},
        {"DB2/MVS columns", "MVSDB", nullptr, CMD_LIST_COLUMNS, table("STAFF", "BOB"), nullptr,
         {{"QSIBM2", 4,
           "SELECT NAME, COLTYPE, NULLS, LENGTH, SCALE, COLNO FROM SYSIBM.SYSCOLUMNS WHERE TBCREATOR = ?  AND "
           "TBNAME = ?  ORDER BY COLNO"}}},
        {"SQL/DS view text", "VMDB", nullptr, CMD_GET_VIEW_TEXT, names("bob", "staffview"), nullptr,
         {{"QSIBM5", 1,
           "SELECT SEQNO, VIEWTEXT FROM SYSTEM.SYSVIEWS WHERE VIEWNAME = ? AND VIEWCREATOR = ? ORDER BY SEQNO"}}},
        {"OS/2 DBM view text", "OS2DB", "systemowner='CAT1'", CMD_GET_VIEW_TEXT, names("bob", "staffview"), nullptr,
         {{"QSIBM5", 1, "SELECT SEQNO, TEXT FROM CAT1.SYSVIEWS WHERE NAME = ?  AND CREATOR = ? ORDER BY SEQNO"}}},
    };
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.what);
        connect(c.alias, c.dbparm);
        if (c.setup) c.setup();
        for (const Seen& s : c.statements) {
            // Section 17 is the authority test and needs a row. The other statements get a column
            // and no rows, which is enough to check their texts and ends in return code 0 with no
            // result.
            if (s.section == 17) answer(s.text, {text_column("DBADMAUTH", 1)}, {{text(c.dba_answer)}});
            else answer(s.text, {text_column("X", 1)});
        }
        read(c.command);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(+ctx_->result, 0u);
        EXPECT_EQ(seen(), c.statements);
        // A rule left over would mean that an expected statement was never sent.
        EXPECT_EQ(server_.unused_rules(), std::vector<std::string>{});
        disconnect();
    }
}

// ---- Records from the server's rows ----

// DB2/MVS with DBA authority: a table, a view, an alias with what it stands
// for, a catalog table, another type code, and a name in lower case that a
// connection without delimited identifiers leaves out.
TEST_F(IbmCatalogTest, TableListFillsEachEntryFromItsRow) {
    for (const bool delimit : {false, true}) {
        SCOPED_TRACE(delimit ? "delimited" : "not delimited");
        // The dbadm parameter is given in both rounds, so the list is read without the grants; the
        // rounds differ in whether names may be delimited.
        connect("MVSDB", delimit ? "dbadm" : "dbadm,delimitidentifier='no'");
        // Two rows, the first without authority: the user counts as DBA if a later row says so, so
        // the test may not stop at the first.
        answer("SELECT DBADMAUTH FROM SYSIBM.SYSDBAUTH WHERE GRANTEE = 'BOB' ", {text_column("DBADMAUTH", 1)},
               {{text("N")}, {text("Y")}});
        answer("SELECT CREATOR, NAME, COLCOUNT, TYPE, TBNAME, TBCREATOR, LOCATION FROM SYSIBM.SYSTABLES ",
               table_columns(true),
               {{text("BOB"), text("STAFF"), number(4), text("T"), text(""), text(""), text("")},
                {text("BOB"), text("STAFFVIEW"), number(2), text("V"), text(""), text(""), text("")},
                {text("ANN"), text("PEOPLE"), number(0), text("A"), text("STAFF"), text("BOB"), text("CHICAGO")},
                {text("SYSIBM"), text("SYSTABLES"), number(30), text("T"), text(""), text(""), text("")},
                {text("BOB"), text("STAFFX"), number(1), text("X"), text(""), text(""), text("")},
                {text("BOB"), text("mixed"), number(1), text("T"), text(""), text(""), text("")}});
        read(CMD_LIST_TABLES);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(conn().dba_state, 'Y') << "the second row of the test says Y";
        const std::vector<TableEntry*> tables = items<TableEntry>();
        // The entry in lower case is the last row, so leaving it out shifts none of the others and
        // expected[i] fits both rounds.
        ASSERT_EQ(tables.size(), delimit ? 6u : 5u);
        struct Expected {
            const char* name;
            const char* owner;
            uint16_t columns, view, system, alias;
            const char *base_name, *base_owner, *location;
        };
        // Type 'V' sets the view flag and 'A' the alias flag; 'X' sets neither and is listed like
        // a table. The system flag is set for the entry created by SYSIBM.
        const Expected expected[] = {
            {"STAFF", "BOB", 4, 0, 0, 0, "", "", ""},
            {"STAFFVIEW", "BOB", 2, 1, 0, 0, "", "", ""},
            {"PEOPLE", "ANN", 0, 0, 0, 1, "STAFF", "BOB", "CHICAGO"},
            {"SYSTABLES", "SYSIBM", 30, 0, 1, 0, "", "", ""},
            {"STAFFX", "BOB", 1, 0, 0, 0, "", "", ""},
            {"mixed", "BOB", 1, 0, 0, 0, "", "", ""},
        };
        for (size_t i = 0; i < tables.size(); ++i) {
            const Expected& e = expected[i];
            const TableEntry& t = *tables[i];
            SCOPED_TRACE(e.name);
            EXPECT_STREQ(t.name, e.name);
            EXPECT_STREQ(t.owner, e.owner) << "the 8-character creator without its blanks";
            EXPECT_EQ(+t.column_count, e.columns);
            EXPECT_EQ(+t.is_view, e.view);
            EXPECT_EQ(+t.is_system, e.system);
            EXPECT_EQ(+t.is_synonym, e.alias);
            EXPECT_STREQ(t.alias_base_name, e.base_name);
            EXPECT_STREQ(t.alias_base_owner, e.base_owner);
            EXPECT_STREQ(t.alias_location, e.location);
            // The list comes from the catalog alone, so the entries are still marked as lacking
            // their repository attributes.
            EXPECT_EQ(+t.attributes_read, 0);
        }
        disconnect();
    }
}

// The test of DBA authority runs at the first table list only.
TEST_F(IbmCatalogTest, DbaTestRunsOnce) {
    connect("DB2TWO", "dbadm");
    const char kAll[] = "SELECT CREATOR, NAME, COLCOUNT, TYPE FROM SYSIBM.SYSTABLES ";
    // One answer for the authority test but two for the list: a second test would find its rule
    // used up and would also show in the statements compared at the end.
    answer("SELECT DBADMAUTH FROM SYSIBM.SYSDBAUTH WHERE GRANTEE = 'BOB' ", {text_column("DBADMAUTH", 1)},
           {{text("Y")}});
    answer(kAll, table_columns(false), {{text("BOB"), text("STAFF"), number(4), text("T")}});
    answer(kAll, table_columns(false), {{text("BOB"), text("STAFF"), number(4), text("T")}});
    read(CMD_LIST_TABLES);
    read(CMD_LIST_TABLES);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(items<TableEntry>().size(), 1u);
    EXPECT_EQ(seen(), (std::vector<Seen>{{"QSIBM2", 17, "SELECT DBADMAUTH FROM SYSIBM.SYSDBAUTH WHERE GRANTEE = 'BOB' "},
                                         {"QSIBM2", 1, kAll},
                                         {"QSIBM2", 1, kAll}}));
}

// A failing test is no failure of the list: the user is taken for one
// without DBA authority and the grants filter the list.
TEST_F(IbmCatalogTest, FailedDbaTestFiltersByGrants) {
    connect("DB2TWO", "dbadm");
    // The connection asks for DBA rights, but the server refuses the select that would prove them.
    refuse("SELECT DBADMAUTH FROM SYSIBM.SYSDBAUTH WHERE GRANTEE = 'BOB' ", -551);
    const std::string grants =
        "SELECT DISTINCT TAB.CREATOR,   TAB.NAME, TAB.COLCOUNT,  TAB.TYPE FROM SYSIBM.SYSTABAUTH AUTH, "
        "SYSIBM.SYSTABLES TAB WHERE ( AUTH.TTNAME = TAB.NAME AND AUTH.TCREATOR = TAB.CREATOR AND (AUTH.GRANTEE = "
        "'BOB' OR AUTH.GRANTEE = 'PUBLIC' OR AUTH.GRANTEE = 'public' ) ) AND AUTH.SELECTAUTH IN ('Y', 'G') ";
    answer(grants, table_columns(false), {{text("BOB"), text("STAFF"), number(4), text("T")}});
    read(CMD_LIST_TABLES);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // The refusal's message must be gone as well as its code, or the host would show an error for
    // a list that succeeded.
    EXPECT_STREQ(ctx_->message, "");
    // The refusal is remembered as "no authority", the same state a plain 'N' leaves.
    EXPECT_EQ(conn().dba_state, 'N');
    EXPECT_EQ(items<TableEntry>().size(), 1u);
}

TEST_F(IbmCatalogTest, OneTableByUpperCasedNames) {
    for (const bool delimit : {false, true}) {
        SCOPED_TRACE(delimit ? "delimited" : "not delimited");
        // Without the parameter the connection delimits identifiers and the names go out as typed;
        // with 'no' they are folded to upper case before the look-up, and the entry shows the
        // folded form.
        connect("VMDB", delimit ? nullptr : "delimitidentifier='no'");
        answer("SELECT NCOLS, TYPE FROM SYSTEM.SYSCATALOG WHERE CREATOR = ?  AND TNAME = ? ",
               {small_column("NCOLS"), text_column("TYPE", 1)}, {{number(3), text("R")}});
        set_to(ctx_, &ctx_->owner, "bob");
        set_to(ctx_, &ctx_->text, "Staff");
        // Taken before the read, so that one execution more proves a single look-up, with no
        // catalog test or second attempt beside it.
        const size_t executions = server_.executions().size();
        read(CMD_GET_TABLE);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        const std::vector<TableEntry*> tables = items<TableEntry>();
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_STREQ(tables[0]->name, delimit ? "Staff" : "STAFF");
        EXPECT_STREQ(tables[0]->owner, delimit ? "bob" : "BOB");
        EXPECT_EQ(+tables[0]->column_count, 3);
        EXPECT_EQ(+tables[0]->is_view, 1) << "every type but T is a view here";
        const std::vector<std::vector<sim::Input>> all = server_.executions();
        ASSERT_EQ(all.size(), executions + 1);
        ASSERT_EQ(all.back().size(), 2u);
        EXPECT_EQ(all.back()[0].value.text, delimit ? "bob" : "BOB") << "the creator first";
        EXPECT_EQ(all.back()[1].value.text, delimit ? "Staff" : "STAFF");

        // With its repository attributes: the same look-up, the same entry.
        answer("SELECT NCOLS, TYPE FROM SYSTEM.SYSCATALOG WHERE CREATOR = ?  AND TNAME = ? ",
               {small_column("NCOLS"), text_column("TYPE", 1)}, {{number(3), text("T")}});
        read(CMD_GET_TABLE_ATTRIBUTES);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        ASSERT_EQ(items<TableEntry>().size(), 1u);
        EXPECT_EQ(+items<TableEntry>()[0]->is_view, 0);
        disconnect();
    }
}

// Names longer than the catalog's are refused before any statement: cut,
// they would name another table.
TEST_F(IbmCatalogTest, NamesLongerThanTheCatalogsAreRefused) {
    connect("DB2TWO");
    struct Case {
        uint16_t command;
        const char* owner;
        const char* name;
    };
    // Each pair has one name that is too long by a single character, 19 against 18 or 9 against 8,
    // so the two limits are tested apart.
    const Case cases[] = {
        {CMD_GET_TABLE, "BOB", "A_NAME_OF_19_CHARSX"},
        {CMD_GET_TABLE, "NINECHARS", "STAFF"},
        {CMD_GET_VIEW_TEXT, "BOB", "A_NAME_OF_19_CHARSX"},
        {CMD_GET_VIEW_TEXT, "NINECHARS", "STAFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.owner) + "." + c.name);
        set_to(ctx_, &ctx_->owner, c.owner);
        set_to(ctx_, &ctx_->text, c.name);
        read(c.command);
        EXPECT_EQ(+ctx_->return_code, 999);
        EXPECT_STREQ(ctx_->message, "The name is longer than the catalog holds: 18 characters, 8 for an owner.");
        EXPECT_EQ(+ctx_->result, 0u);
    }
    // The column list takes its names from the entry, not from the context, and must check them
    // there.
    ctx_->first_arg = u32_from_ptr(table_entry("STAFF", "NINECHARS"));
    read(CMD_LIST_COLUMNS);
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_EQ(seen(), std::vector<Seen>{});
    // The other side of the limits: 8 and 18 characters pass, and the statement is sent. It finds
    // no row, which is no error.
    set_to(ctx_, &ctx_->owner, "EIGHTCHR");
    set_to(ctx_, &ctx_->text, "A_NAME_OF_18_CHARS");
    answer("SELECT COLCOUNT, TYPE FROM SYSIBM.SYSTABLES WHERE CREATOR = ?  AND NAME = ? ",
           {small_column("COLCOUNT"), text_column("TYPE", 1)});
    read(CMD_GET_TABLE);
    EXPECT_EQ(+ctx_->return_code, 0) << "the longest names fit";
}

// The columns of each platform's catalog: SQL/DS packs a decimal's
// precision and scale into its length, the DB2/2 family counts its column
// numbers from 0, DB2/400 gives none.
TEST_F(IbmCatalogTest, ColumnsFillEachEntryFromItsRow) {
    struct Case {
        const char* alias;
        // The value added to the position in the list: the third column is 2 on MVS, 3 on DB2/2.
        uint16_t first_number;  // of catalog number 0, and 1 higher for the next
        bool numbered;
    };
    // The rows carry the same catalog numbers, 0 to 5, for each alias, so a difference in the
    // result comes from the platform's rule. Where numbered is false, 0 is expected for each
    // column.
    const Case cases[] = {{"VMDB", 0, true}, {"MVSDB", 0, true}, {"DB2TWO", 1, true}, {"AS400DB", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias);
        connect(c.alias);
        const bool sqlds = std::strcmp(c.alias, "VMDB") == 0;
        const std::string sql =
            sqlds ? "SELECT CNAME, COLTYPE, NULLS, SYSLENGTH, COLNO FROM SYSTEM.SYSCOLUMNS WHERE CREATOR = ?  AND "
                    "TNAME = ?  ORDER BY COLNO"
                  : "SELECT NAME, COLTYPE, NULLS, LENGTH, SCALE, COLNO FROM SYSIBM.SYSCOLUMNS WHERE TBCREATOR = ?  AND "
                    "TBNAME = ?  ORDER BY COLNO";
        // The last parameter has its underscore because the body calls the helper number(), which
        // a parameter of that name would hide. The scale is left out for SQL/DS, to keep the row
        // in step with its five columns.
        auto row = [&](const char* name, const char* type, const char* nulls, int length, int scale, int number_) {
            sim::Row r = {text(name), text(type), text(nulls), number(length)};
            if (!sqlds) r.push_back(number(scale));
            r.push_back(number(number_));
            return r;
        };
        // SQL/DS gets 7 * 256 + 2 = 1794 as the length of PAY and must take it apart into length 7
        // and scale 2. The others get 7 and 2 in separate columns and must end at the same entry.
        answer(sql, column_columns(sqlds),
               {row("ID", "INTEGER ", "N", 4, 0, 0), row("PAY", "DECIMAL ", "Y", sqlds ? 7 * 256 + 2 : 7, 2, 1),
                row("NAME", "VARCHAR ", "Y", 30, 0, 2), row("CODE", "CHAR    ", "N", 3, 0, 3),
                row("HIRED", "DATE    ", "Y", 4, 0, 4), row("ODD", "BLOB    ", "Y", 9, 0, 5)});
        TableEntry* table = table_entry("STAFF", "BOB");
        list_columns(table);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        const std::vector<ColumnEntry*> columns = items<ColumnEntry>();
        ASSERT_EQ(columns.size(), 6u);
        struct Expected {
            const char* name;
            uint16_t type_id, host_type, nullable, has_length;
            int32_t length;
            uint16_t scale;
        };
        // Nulls 'Y' becomes 20 and 'N' becomes 21. INTEGER and DATE report no length although the
        // catalog gives 4, and the type name BLOB, which is not known here, leaves type, host type
        // and length at 0 without failing the list.
        const Expected expected[] = {
            {"ID", 5, 5, 21, 0, 0, 0},    {"PAY", 3, 4, 20, 1, 7, 2},   {"NAME", 10, 2, 20, 1, 30, 0},
            {"CODE", 1, 1, 21, 1, 3, 0},  {"HIRED", 2, 7, 20, 0, 0, 0}, {"ODD", 0, 0, 20, 0, 0, 0},
        };
        for (size_t i = 0; i < columns.size(); ++i) {
            const Expected& e = expected[i];
            const ColumnEntry& col = *columns[i];
            SCOPED_TRACE(e.name);
            EXPECT_STREQ(col.name, e.name);
            EXPECT_EQ(col.type_id, e.type_id);
            EXPECT_EQ(col.host_type, e.host_type);
            EXPECT_EQ(col.nullable, e.nullable);
            EXPECT_EQ(col.has_length, e.has_length);
            EXPECT_EQ(+col.length, e.length);
            EXPECT_EQ(col.scale, e.scale);
            EXPECT_EQ(col.column_number, c.numbered ? c.first_number + i : 0);
            // The column points back at the very entry the host passed in, so that entry must live
            // as long as the list.
            EXPECT_EQ(col.table, table);
            EXPECT_STREQ(col.table_name, "STAFF");
            EXPECT_EQ(+col.is_catalog_column, 0);
        }
        disconnect();
    }
}

// An alias reads the columns of the table it stands for and, without a
// count of its own, takes theirs.
TEST_F(IbmCatalogTest, AliasColumnsAreTheBaseTables) {
    connect("MVSDB", "delimitidentifier='no'");
    answer("SELECT NAME, COLTYPE, NULLS, LENGTH, SCALE, COLNO FROM SYSIBM.SYSCOLUMNS WHERE TBCREATOR = ?  AND "
           "TBNAME = ?  ORDER BY COLNO",
           column_columns(false),
           {{text("ID"), text("INTEGER "), text("N"), number(4), number(0), number(1)},
            {text("NAME"), text("VARCHAR "), text("Y"), number(30), number(0), number(2)}});
    TableEntry* alias = table_entry("PEOPLE", "ANN");
    // The flag sends the read to the base names. They are given in lower case on a connection that
    // does not delimit, so they must be folded like names typed by a user.
    alias->is_synonym = 1;
    std::strcpy(alias->alias_base_name, "staff");
    std::strcpy(alias->alias_base_owner, "bob");
    // Set to 1 so that the 0 expected below proves the read cleared it.
    alias->attributes_read = 1;
    list_columns(alias);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(items<ColumnEntry>().size(), 2u);
    // The entry came with a count of 0; two columns were read, so it now has 2.
    EXPECT_EQ(+alias->column_count, 2);
    EXPECT_EQ(+alias->attributes_read, 0);
    EXPECT_STREQ(items<ColumnEntry>()[0]->table_name, "PEOPLE") << "the alias's own name";
    const std::vector<sim::Input> inputs = server_.executions().back();
    ASSERT_EQ(inputs.size(), 2u);
    // The variables show which table was asked for: the base table BOB.STAFF, creator first, not
    // ANN.PEOPLE.
    EXPECT_EQ(inputs[0].value.text, "BOB");
    EXPECT_EQ(inputs[1].value.text, "STAFF");
}

// ---- The column-name cache of the DB2/2 family ----

const char kDb2Columns[] =
    "SELECT NAME, COLTYPE, NULLS, LENGTH, SCALE, COLNO FROM SYSIBM.SYSCOLUMNS WHERE TBCREATOR = ?  AND TBNAME = ?  "
    "ORDER BY COLNO";

// Names count from 1 and catalog numbers from 0: three columns with prefix "A" are A1 with 0, A2
// with 1 and A3 with 2. A name's digits therefore give its 1-based position, which the cache tests
// rely on.
std::vector<sim::Row> numbered_columns(int count, const char* prefix) {
    std::vector<sim::Row> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({text(prefix + std::to_string(i + 1)), text("INTEGER "), text("N"), number(4), number(0),
                        number(i)});
    return rows;
}

TEST_F(IbmCatalogTest, CacheKeepsTheLastTableListed) {
    connect("AIXDB");
    // Two answers for STAFF, since listing the same table again still asks the server; what the
    // second listing must leave alone is the cache.
    answer(kDb2Columns, column_columns(false), numbered_columns(3, "A"));
    answer(kDb2Columns, column_columns(false), numbered_columns(3, "A"));
    answer(kDb2Columns, column_columns(false), numbered_columns(2, "B"));
    list_columns(table_entry("STAFF", "BOB"));
    const IbmColumnCache* first = ibm_column_cache(ctx_);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->creator, "BOB");
    EXPECT_STREQ(first->table, "STAFF");
    ASSERT_EQ(first->count, 3);
    EXPECT_STREQ(first->names[2], "A3");
    // The address, not the text: a refilled cache would hold an equal name, perhaps in another
    // block, and a text comparison could not tell.
    const char* kept_name = first->names[0];
    EXPECT_TRUE(ibm_cache_holds(ctx_, "BOB", "STAFF"));
    // Positions count from 1, which leaves 0 free to say that the name is not in the cache.
    EXPECT_EQ(ibm_cached_column_number(*first, "A2"), 2);
    EXPECT_EQ(ibm_cached_column_number(*first, "a2"), 0) << "names compare exactly";

    list_columns(table_entry("STAFF", "BOB"));
    EXPECT_EQ(ibm_column_cache(ctx_), first);
    EXPECT_EQ(first->names[0], kept_name) << "the same table's cache is not refilled";
    EXPECT_EQ(first->count, 3);

    // Another table takes the cache over. It is fetched again here and the older pointer is not
    // used after this, since nothing in the test shows that it stays valid.
    list_columns(table_entry("DEPT", "BOB"));
    const IbmColumnCache* second = ibm_column_cache(ctx_);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->table, "DEPT");
    EXPECT_EQ(second->count, 2);
    EXPECT_STREQ(second->names[1], "B2");
    EXPECT_FALSE(ibm_cache_holds(ctx_, "BOB", "STAFF"));
}

// A table of more columns than the cache holds: the cache keeps the first
// 255, the list has them all, and the names past the bound are not in it.
TEST_F(IbmCatalogTest, CacheStopsAtItsBound) {
    connect("DB2TWO");
    // Two columns over the bound, so the fill must stop and still let the rest of the rows through
    // to the list: with a bound of 255 the list ends at column 257.
    answer(kDb2Columns, column_columns(false), numbered_columns(IBM_CACHE_COLUMNS + 2, "C"));
    list_columns(table_entry("WIDE", "BOB"));
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    const std::vector<ColumnEntry*> columns = items<ColumnEntry>();
    ASSERT_EQ(columns.size(), static_cast<size_t>(IBM_CACHE_COLUMNS + 2));
    EXPECT_EQ(columns.back()->column_number, IBM_CACHE_COLUMNS + 2);
    const IbmColumnCache* cache = ibm_column_cache(ctx_);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->count, IBM_CACHE_COLUMNS);
    EXPECT_STREQ(cache->names[IBM_CACHE_COLUMNS - 1], "C255");
    EXPECT_EQ(ibm_cached_column_number(*cache, "C255"), 255);
    // 0 means "not in the cache", not "no such column": for a table this wide, code that looks
    // names up must not take a miss as proof that the column is missing.
    EXPECT_EQ(ibm_cached_column_number(*cache, "C256"), 0) << "left to the catalog";
}

TEST_F(IbmCatalogTest, OnlyTheDb2TwoFamilyKeepsACache) {
    for (const char* alias : {"MVSDB", "VMDB", "AS400DB"}) {
        SCOPED_TRACE(alias);
        connect(alias);
        const bool sqlds = std::strcmp(alias, "VMDB") == 0;
        answer(sqlds ? "SELECT CNAME, COLTYPE, NULLS, SYSLENGTH, COLNO FROM SYSTEM.SYSCOLUMNS WHERE CREATOR = ?  AND "
                       "TNAME = ?  ORDER BY COLNO"
                     : kDb2Columns,
               column_columns(sqlds));
        list_columns(table_entry("STAFF", "BOB"));
        EXPECT_EQ(ibm_column_cache(ctx_), nullptr);
        disconnect();
    }
}

// ---- Failures ----

const char kDb2Grants_Bob[] =
    "SELECT DISTINCT TAB.CREATOR,   TAB.NAME, TAB.COLCOUNT,  TAB.TYPE FROM SYSIBM.SYSTABAUTH AUTH, SYSIBM.SYSTABLES "
    "TAB WHERE ( AUTH.TTNAME = TAB.NAME AND AUTH.TCREATOR = TAB.CREATOR AND (AUTH.GRANTEE = 'BOB' OR AUTH.GRANTEE = "
    "'PUBLIC' OR AUTH.GRANTEE = 'public' ) ) AND AUTH.SELECTAUTH IN ('Y', 'G') ";

TEST_F(IbmCatalogTest, FailuresEndTheReadAndAreReported) {
    connect("DB2TWO");
    // First failure: the statement is refused at once, so there is no list at all.
    refuse(kDb2Grants_Bob, -204);
    read(CMD_LIST_TABLES);
    EXPECT_EQ(+ctx_->return_code, -204);
    EXPECT_EQ(+ctx_->result, 0u);

    // Second failure: two rows are promised, but the fetch fails after one. The code is the
    // fetch's -904, and the list built so far is still handed over and must be released.
    answer(kDb2Grants_Bob, table_columns(false),
           {{text("BOB"), text("STAFF"), number(4), text("T")}, {text("BOB"), text("DEPT"), number(2), text("T")}}, 1);
    read(CMD_LIST_TABLES);
    EXPECT_EQ(+ctx_->return_code, -904);
    ASSERT_EQ(items<TableEntry>().size(), 1u) << "the rows read before the error stay";
    EXPECT_STREQ(items<TableEntry>()[0]->name, "STAFF");

    answer(kDb2Grants_Bob, table_columns(false));
    read(CMD_LIST_TABLES);
    EXPECT_EQ(+ctx_->return_code, 0) << "no rows is no error";
    EXPECT_EQ(+ctx_->result, 0u);
    // Checked after the two failures and the empty read together: a cursor or a unit of work left
    // open by one of them would still show here.
    EXPECT_FALSE(cae::inventory().uncommitted_work);
    EXPECT_EQ(cae::inventory().open_cursors, 0);
}

// Criteria longer than a request carries stop the list before any request.
TEST_F(IbmCatalogTest, OverlongCatalogStatementIsRefused) {
    connect("DB2TWO");
    // 70000 blanks and "1 = 1" make 70005 bytes of criteria, over the 65535 a statement may have
    // before the rest of the select is even counted.
    conn().table_criteria = drv_pool_copy(ctx_, std::string(70000, ' ') + "1 = 1");
    read(CMD_LIST_TABLES);
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_STREQ(ctx_->message, "The catalog statement is longer than 65535 bytes: shorten the table criteria or the "
                                "group id.");
    EXPECT_EQ(+ctx_->result, 0u);
    // The length is checked before anything is sent, so the server has seen no statement since the
    // connect.
    EXPECT_EQ(seen(), std::vector<Seen>{});
}

// A value as long as its variable comes without a NUL: the list takes the
// name and the creator whole and reads no further, and what an alias
// stands for is cut to its fields.
TEST_F(IbmCatalogTest, ValuesThatFillTheirVariablesAreReadNoFurther) {
    // 19, 9 and 19 characters, over the 18, 8 and 16 that the catalog's own columns hold. Values
    // of this size leave no room for an end mark, so a reader that searched for one would run into
    // the next variable.
    const std::string name = "NINETEEN_CHARACTERS", creator = "NINECHARS", location = "LOCATION_OF_19_CHRS";
    connect("MVSDB", "dbadm,delimitidentifier='no'");
    answer("SELECT DBADMAUTH FROM SYSIBM.SYSDBAUTH WHERE GRANTEE = 'BOB' ", {text_column("DBADMAUTH", 1)},
           {{text("Y")}});
    answer("SELECT CREATOR, NAME, COLCOUNT, TYPE, TBNAME, TBCREATOR, LOCATION FROM SYSIBM.SYSTABLES ",
           {text_column("CREATOR", 9), text_column("NAME", 19), small_column("COLCOUNT"), text_column("TYPE", 1),
            text_column("TBNAME", 19), text_column("TBCREATOR", 9), text_column("LOCATION", 19)},
           {{text(creator), text(name), number(4), text("A"), text(name), text(creator), text(location)}});
    read(CMD_LIST_TABLES);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    const std::vector<TableEntry*> tables = items<TableEntry>();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(std::string(tables[0]->name), name);
    EXPECT_EQ(std::string(tables[0]->owner), creator);
    EXPECT_EQ(+tables[0]->column_count, 4);
    // The base names and the location go into arrays inside the entry and are cut to 18, 8 and 16:
    // "NINETEEN_CHARACTER", "NINECHAR" and "LOCATION_OF_19_C". The alias's own name and owner
    // above come whole.
    EXPECT_EQ(std::string(tables[0]->alias_base_name), name.substr(0, 18));
    EXPECT_EQ(std::string(tables[0]->alias_base_owner), creator.substr(0, 8));
    EXPECT_EQ(std::string(tables[0]->alias_location), location.substr(0, 16));
    disconnect();

    connect("DB2TWO");
    answer(kDb2Columns,
           {text_column("NAME", 19), text_column("COLTYPE", 8), text_column("NULLS", 1), small_column("LENGTH"),
            small_column("SCALE"), small_column("COLNO")},
           {{text(name), text("INTEGER "), text("N"), number(4), number(0), number(0)}});
    list_columns(table_entry("STAFF", "BOB"));
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    const std::vector<ColumnEntry*> columns = items<ColumnEntry>();
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(std::string(columns[0]->name), name);
    EXPECT_EQ(+columns[0]->type_id, 5);
    const IbmColumnCache* cache = ibm_column_cache(ctx_);
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->count, 1);
    // The cache fills its names from the same variables and must respect the same end.
    EXPECT_EQ(std::string(cache->names[0]), name);
}

// Under every host allocation failure each read answers what it could
// build, with return code 0, and leaves nothing behind; the cache keeps
// every name it holds at its column's position.
TEST_F(IbmCatalogTest, EveryAllocationFailureLeavesNothingBehind) {
    connect("DB2TWO");
    // The -1 for the uses keeps each rule in force, because a command is sent again and again
    // until its allocations all succeed. The -1 before it means no fetch error.
    answer(kDb2Grants_Bob, table_columns(false),
           {{text("BOB"), text("STAFF"), number(4), text("T")}, {text("BOB"), text("DEPT"), number(2), text("V")}}, -1,
           -1);
    answer("SELECT COLCOUNT, TYPE FROM SYSIBM.SYSTABLES WHERE CREATOR = ?  AND NAME = ? ",
           {small_column("COLCOUNT"), text_column("TYPE", 1)}, {{number(3), text("T")}}, -1, -1);
    answer(kDb2Columns, column_columns(false), numbered_columns(3, "A"), -1, -1);
    answer("SELECT SEQNO, TEXT FROM SYSIBM.SYSVIEWS WHERE NAME = ?  AND CREATOR = ? ORDER BY SEQNO",
           {small_column("SEQNO"), {"TEXT", sim::Kind::Text, 3500}},
           {{number(0), text("SELECT A")}, {number(1), text(" FROM T")}}, -1, -1);
    set_to(ctx_, &ctx_->owner, "BOB");
    set_to(ctx_, &ctx_->text, "STAFF");
    // Made once and shared by the runs: it is allocated before the failures begin and freed by the
    // disconnect, so it does not belong to what a run must leave clean.
    TableEntry* table = table_entry("STAFF", "BOB");
    ColumnEntry host_column = {};
    // A writable array, as the column's name is a pointer to char. It and host_column must outlive
    // the runs at the end, which reach them by reference.
    char column_name[] = "A1";
    host_column.name = column_name;
    struct Command {
        uint16_t code;
        uint16_t entries;  // of a full list; 0 for one block
    };
    std::vector<AllocationFailureCase> cases;
    for (const Command& command :
         {Command{CMD_LIST_TABLES, 2}, Command{CMD_GET_TABLE, 1}, Command{CMD_GET_TABLE_ATTRIBUTES, 1},
          Command{CMD_LIST_COLUMNS, 3}, Command{CMD_GET_VIEW_TEXT, 0}, Command{CMD_GET_COLUMN_ATTRIBUTES, 1}}) {
        AllocationFailureCase c;
        c.what = "command " + std::to_string(command.code);
        // The command is copied, because the loop variable is gone when the case runs.
        c.send = [this, command, table, &host_column] {
            ctx_->first_arg = command.code == CMD_LIST_COLUMNS            ? u32_from_ptr(table)
                              : command.code == CMD_GET_COLUMN_ATTRIBUTES ? u32_from_ptr(&host_column)
                                                                          : 0;
            // Sent directly instead of through read(), which would release an earlier answer
            // first: here the release is a step of its own. The kind is still recorded, as that
            // step needs it.
            send(command.code);
            kind_ = command.code;
        };
        c.give_back = [this] {
            give_back_result();
            // A name that could not be copied may end the cache early but may not move later names
            // up: position i must still hold "A" and i + 1, or a look-up would give the number of
            // another column.
            if (const IbmColumnCache* cache = ibm_column_cache(ctx_)) {
                for (uint16_t i = 0; i < cache->count; ++i)
                    EXPECT_EQ(std::string(cache->names[i]), "A" + std::to_string(i + 1)) << "cached name " << i;
            }
            // Freed after each run, so that the next one has to build the cache again and meets
            // the failures in it.
            ibm_free_column_cache(ctx_);
        };
        // A failed allocation is not reported: the command ends with return code 0 and no message,
        // and just the answer is smaller or missing.
        c.outcome = {0, ""};
        // Tells a complete answer from a partial one, since the return code does not. For the
        // column list, the cache must hold its three names as well, as it can come out short while
        // the list is whole.
        c.ran_through = [command](const DriverContext* ctx) {
            if (!ctx->result) return false;
            if (command.code == CMD_LIST_COLUMNS && (!ibm_column_cache(ctx) || ibm_column_cache(ctx)->count != 3))
                return false;
            // An entry count of 0 marks the view text. Its result is a block of characters and
            // must not be walked as a list.
            return command.entries == 0 || host_list_count(ptr_from_u32<HostList>(ctx->result)) == command.entries;
        };
        cases.push_back(c);
    }
    run_until_memory_suffices(cases);
}

// ---- View text ----

const char kViewText[] = "SELECT SEQNO, TEXT FROM SYSIBM.SYSVIEWS WHERE NAME = ?  AND CREATOR = ? ORDER BY SEQNO";

TEST_F(IbmCatalogTest, ViewTextFromItsQueryOn) {
    // Longer than the 256-byte step of the result buffer. Two such rows with the keyword and
    // breaks make 611 characters, 612 with the end mark, which rounds up to three steps or 768
    // bytes.
    const std::string long_row(300, 'x');
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        std::string text;
    };
    // Each row gets a line break behind it, so the text ends in one. In the second case the rows
    // join to "SEL", a break and "ECT"; the break inside the keyword goes, the one at the end
    // stays. In the third the ';' turns into a blank, which makes the three blanks after it four.
    // The last has 7 + 3493 = 3500 characters, exactly the row buffer, with no room for an end
    // mark.
    const std::vector<Case> cases = {
        {"a CREATE VIEW prefix over several rows",
         {"CREATE VIEW BOB.STAFFVIEW AS Select ID,", " NAME FROM BOB.STAFF", " WHERE ID > 10"},
         "select ID,\r\n NAME FROM BOB.STAFF\r\n WHERE ID > 10\r\n"},
        {"the keyword cut by a row break", {"CREATE VIEW V AS SEL", "ECT A FROM T"}, "select A FROM T\r\n"},
        {"a closing semicolon and blanks", {"SELECT A FROM T;   "}, "select A FROM T    \r\n"},
        {"a semicolon inside stays", {"SELECT ';' FROM T"}, "select ';' FROM T\r\n"},
        {"no keyword", {"VALUES 1"}, ""},
        {"rows longer than a buffer step", {"select " + long_row, long_row},
         "select " + long_row + "\r\n" + long_row + "\r\n"},
        {"a row that fills the row buffer", {"select " + std::string(3493, 'x')},
         "select " + std::string(3493, 'x') + "\r\n"},
    };
    connect("DB2TWO", "delimitidentifier='no'");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<sim::Row> rows;
        // The sequence number fills the first column of the select; the rows are joined in the
        // order they arrive.
        for (size_t i = 0; i < c.rows.size(); ++i) rows.push_back({number(static_cast<int>(i)), text(c.rows[i])});
        answer(kViewText, {small_column("SEQNO"), {"TEXT", sim::Kind::Text, 3500}}, rows);
        set_to(ctx_, &ctx_->owner, "bob");
        set_to(ctx_, &ctx_->text, "staffview");
        read(CMD_GET_VIEW_TEXT);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        const char* result = ptr_from_u32<const char>(ctx_->result);
        // Holds for the case without a keyword too: a view whose text has no select gives an empty
        // string, not a null result. Null is left for no rows, a failed read or a failed
        // allocation.
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(std::string(result), c.text);
        const std::vector<sim::Input> inputs = server_.executions().back();
        ASSERT_EQ(inputs.size(), 2u);
        // The reverse of the table and column reads, which send the creator first. Swapped
        // variables would raise no error and simply find no view.
        EXPECT_EQ(inputs[0].value.text, "STAFFVIEW") << "the view name first";
        EXPECT_EQ(inputs[1].value.text, "BOB");
    }
}

TEST_F(IbmCatalogTest, ViewTextWithoutRowsOrAfterAnError) {
    connect("DB2TWO");
    set_to(ctx_, &ctx_->owner, "BOB");
    set_to(ctx_, &ctx_->text, "NOVIEW");
    // No rows: the reads end normally but nothing was joined, so the result stays 0 with return
    // code 0.
    answer(kViewText, {small_column("SEQNO"), {"TEXT", sim::Kind::Text, 3500}});
    read(CMD_GET_VIEW_TEXT);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(+ctx_->result, 0u);

    // One row arrives, then the fetch fails. The text is delivered only when the reads end on "not
    // found", so the first row is dropped, whereas a table list keeps the rows it has.
    answer(kViewText, {small_column("SEQNO"), {"TEXT", sim::Kind::Text, 3500}},
           {{number(0), text("SELECT A")}, {number(1), text(" FROM T")}}, 1);
    read(CMD_GET_VIEW_TEXT);
    EXPECT_EQ(+ctx_->return_code, -904);
    EXPECT_EQ(+ctx_->result, 0u) << "half a definition is none";
}

// ---- Without a connection record ----

// Before the login, or after the disconnect, the reads answer nothing and
// call nothing of the client.
TEST_F(IbmCatalogTest, ReadsWithoutAConnectionRecordAnswerNothing) {
    // There is no login in this test. Names and an entry are supplied all the same, so an empty
    // answer cannot come from a missing argument.
    set_to(ctx_, &ctx_->owner, "BOB");
    set_to(ctx_, &ctx_->text, "STAFF");
    TableEntry* table = table_entry("STAFF", "BOB");
    for (const uint16_t command :
         {CMD_LIST_TABLES, CMD_GET_TABLE, CMD_GET_TABLE_ATTRIBUTES, CMD_LIST_COLUMNS, CMD_GET_VIEW_TEXT}) {
        SCOPED_TRACE("command " + std::to_string(command));
        // The column list gets a real entry, and its owner and name are valid, so the missing
        // connection is the one thing left to stop it.
        ctx_->first_arg = command == CMD_LIST_COLUMNS ? u32_from_ptr(table) : 0;
        read(command);
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_EQ(+ctx_->result, 0u);
    }
    // Counted from the start of the test: the commands must return before they reach the client
    // library.
    EXPECT_EQ(calls(), std::vector<std::string>{});
}

// ---- Attribute commands ----

TEST_F(IbmCatalogTest, OneColumnsAttributesGoToACopy) {
    connect("DB2TWO");
    // Stands for a column the host already has. No catalog answer is added in this test: type and
    // length have to come from this record, not from the server.
    ColumnEntry host_column = {};
    char name[] = "Pay";
    host_column.name = name;
    host_column.type_id = IBM_TYPE_DECIMAL;
    host_column.length = 7;
    set_to(ctx_, &ctx_->text, "STAFF");
    set_to(ctx_, &ctx_->owner, "BOB");
    ctx_->first_arg = u32_from_ptr(&host_column);
    read(CMD_GET_COLUMN_ATTRIBUTES);
    EXPECT_EQ(+ctx_->return_code, 0);
    const std::vector<ColumnEntry*> columns = items<ColumnEntry>();
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_NE(columns[0], &host_column);
    // Compares addresses: the name must be a separate block, since the answer is released with its
    // names while this one is a local array.
    EXPECT_NE(columns[0]->name, name) << "a copy of its own";
    EXPECT_STREQ(columns[0]->name, "Pay");
    EXPECT_EQ(columns[0]->type_id, IBM_TYPE_DECIMAL);
    EXPECT_EQ(+columns[0]->length, 7);
    // The host's column names no table; the copy takes it from the context's text.
    EXPECT_STREQ(columns[0]->table_name, "STAFF");
}

TEST_F(IbmCatalogTest, TableAndColumnAttributesMarkTheTable) {
    connect("DB2TWO");
    TableEntry* table = table_entry("STAFF", "BOB");
    // This command works on the host's entry in place: the mark is set there, while the
    // single-column command above answers with a copy.
    ctx_->first_arg = u32_from_ptr(table);
    read(CMD_GET_TABLE_AND_COLUMN_ATTRIBUTES);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(+table->attributes_read, 1);
    // Compares where the owners are, not what they say: the context now refers to the entry's own
    // string, which disconnect() frees along with the entry.
    EXPECT_EQ(+ctx_->owner, +table->owner);
}

}  // namespace
