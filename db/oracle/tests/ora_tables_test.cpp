// Table lists and table look-ups from the data dictionary: the exact SQL
// that reaches the server, the TableEntry records and their list.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/oracle/ora_catalog.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

using sim::column;
using sim::Kind;
using sim::Value;

// Expected statements are compared as whole strings, so spacing counts: the double blanks after
// AND are part of the text. The same constants also serve as match texts when a test tells the
// simulated server what to answer, so an edit here changes both the answer and the check.
const char kUserTables[] =
    "SELECT OWNER, TABLE_NAME, TABLE_TYPE FROM SYS.ALL_CATALOG WHERE OWNER <> 'SYS' AND TABLE_TYPE IN ('TABLE','VIEW')";
const char kUserSynonyms[] =
    "SELECT S.OWNER, S.SYNONYM_NAME FROM SYS.ALL_SYNONYMS S, SYS.ALL_OBJECTS O WHERE (S.TABLE_OWNER <> 'SYS' AND  "
    "O.OBJECT_NAME = S.TABLE_NAME AND  O.OWNER = S.TABLE_OWNER AND  O.OBJECT_TYPE IN ('VIEW','TABLE')) UNION SELECT "
    "Q.OWNER, Q.SYNONYM_NAME FROM SYS.ALL_SYNONYMS Q WHERE (Q.TABLE_OWNER <> 'SYS' AND  Q.DB_LINK IS NOT NULL)";
// This is an unfinished statement. It ends in a blank so that a test can append the AND conditions
// for owner, name and type in that order.
const char kCriteriaTables[] = "SELECT OWNER, TABLE_NAME, TABLE_TYPE FROM SYS.ALL_CATALOG WHERE OWNER <> 'SYS' ";
// The text stops after an AND inside an open parenthesis. A test must add an object type condition
// next, then the optional owner and name patterns, and close with kLinkedSynonyms, whose first
// character is the matching parenthesis.
const char kCriteriaSynonyms[] =
    "SELECT S.OWNER, S.SYNONYM_NAME FROM SYS.ALL_SYNONYMS S, SYS.ALL_OBJECTS O WHERE (S.TABLE_OWNER <> 'SYS' AND  "
    "O.OBJECT_NAME = S.TABLE_NAME AND  O.OWNER = S.TABLE_OWNER AND ";
const char kLinkedSynonyms[] =
    ") UNION SELECT Q.OWNER, Q.SYNONYM_NAME FROM SYS.ALL_SYNONYMS Q WHERE (Q.TABLE_OWNER <> 'SYS' AND  Q.DB_LINK IS "
    "NOT NULL)";
const char kSysTables[] =
    "SELECT OWNER, TABLE_NAME, TABLE_TYPE FROM SYS.ALL_CATALOG WHERE OWNER = 'SYS' AND TABLE_TYPE IN ('TABLE','VIEW')";
const char kSysSynonyms[] =
    "SELECT S.OWNER, S.SYNONYM_NAME FROM SYS.ALL_SYNONYMS S, SYS.ALL_OBJECTS O WHERE (S.TABLE_OWNER = 'SYS' AND  "
    "O.OBJECT_NAME = S.TABLE_NAME AND  O.OWNER = S.TABLE_OWNER AND  O.OBJECT_TYPE IN ('VIEW','TABLE')) UNION SELECT "
    "Q.OWNER, Q.SYNONYM_NAME FROM SYS.ALL_SYNONYMS Q WHERE (Q.TABLE_OWNER = 'SYS' AND  Q.DB_LINK IS NOT NULL)";
const char kAllTables[] = "SELECT OWNER, TABLE_NAME, TABLE_TYPE FROM SYS.ALL_CATALOG WHERE TABLE_TYPE IN ('TABLE','VIEW')";
// Unlike the other synonym queries, this one joins ALL_CATALOG, tests TABLE_TYPE and leaves SYS
// owners in, to match kAllTables, which has no owner condition either.
const char kAllSynonyms[] =
    "SELECT S.OWNER, S.SYNONYM_NAME FROM SYS.ALL_SYNONYMS S, SYS.ALL_CATALOG O WHERE (O.TABLE_NAME = S.TABLE_NAME AND  "
    "O.OWNER = S.TABLE_OWNER AND  O.TABLE_TYPE IN ('VIEW','TABLE')) UNION SELECT Q.OWNER, Q.SYNONYM_NAME FROM "
    "SYS.ALL_SYNONYMS Q WHERE Q.DB_LINK IS NOT NULL";

std::string get_table_query(const std::string& owner, const std::string& name) {
    // There is no blank between the closing parenthesis and AND, and the comparison needs it that
    // way. Callers pass the owner and name as they stand in the SQL, already in upper case and
    // with quotes doubled.
    return "SELECT OWNER, TABLE_NAME, TABLE_TYPE FROM SYS.ALL_CATALOG WHERE TABLE_TYPE IN ('TABLE','VIEW')AND OWNER = '" +
           owner + "' AND TABLE_NAME = '" + name + "'";
}
// The query takes no owner: a synonym of this name under an owner other than PUBLIC matches,
// whichever owner the look-up was given.
std::string private_synonym_query(const std::string& name) {
    return "SELECT OWNER,SYNONYM_NAME FROM SYS.ALL_SYNONYMS WHERE OWNER <> 'PUBLIC' AND SYNONYM_NAME = '" + name + "'";
}
std::string public_synonym_query(const std::string& name) {
    return "SELECT OWNER,SYNONYM_NAME FROM SYS.ALL_SYNONYMS WHERE OWNER = 'PUBLIC' AND SYNONYM_NAME = '" + name + "'";
}

// The name column is 30 wide by default. The test for long names widens it to 200, so that the cut
// it checks happens in the driver's record and not in the column.
std::vector<sim::Column> table_columns(int name_size = 30) {
    return {column("OWNER", Kind::Text, 30), column("TABLE_NAME", Kind::Text, name_size),
            column("TABLE_TYPE", Kind::Text, 11)};
}
std::vector<sim::Column> synonym_columns() {
    return {column("OWNER", Kind::Text, 30), column("SYNONYM_NAME", Kind::Text, 30)};
}
sim::Row row(std::initializer_list<const char*> texts) {
    sim::Row r;
    for (const char* t : texts) r.push_back(Value::of_text(t));
    return r;
}

// What a test reads back of one TableEntry.
struct Seen {
    // The defaulted comparison lets whole vectors of these be compared in one check, and the
    // stream operator below makes a mismatch print as readable fields.
    std::string owner, name;
    int is_view, is_system, is_synonym;
    bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << s.owner << "." << s.name << " view=" << s.is_view << " system=" << s.is_system
               << " synonym=" << s.is_synonym;
}

class OraTableListTest : public OraServerTest {
protected:
    // The journal is cleared after connecting, so statements sent during the connect don't show up
    // in a test's list. The baseline is taken at the same point and therefore includes the blocks
    // that the connection itself holds.
    void open(const char* dbparm = "") {
        connect(dbparm);
        server_.clear_journal();
        baseline_ = live();
    }
    // The allocation failure setting goes back to 0 first, because the out-of-memory test leaves
    // its last number in place. The disconnect is also sent when no connection is open, as after
    // the mixed case test or in the test that never connects.
    void TearDown() override {
        qshost::fail_allocation(0);
        send_to(ctx_, CMD_DISCONNECT);
        OraServerTest::TearDown();
    }
    int live() const { return qshost::pool_stats(ctx_->pool).live_blocks; }
    // With the default of -1 a rule goes on answering, which the out-of-memory loop relies on when
    // it repeats the same queries. A count of 1 lets a later rule with the same text take over.
    void answer(const std::string& sql, std::vector<sim::Column> columns, std::vector<sim::Row> rows, int uses = -1) {
        sim::Rule rule = sim::query_rule(sql, std::move(columns), std::move(rows));
        rule.uses = uses;
        server_.add_rule(rule);
    }
    void refuse(const std::string& sql, int number, const std::string& text) {
        sim::Rule rule;
        rule.match.text = sql;
        rule.reply.error = sim::Error{number, text};
        server_.add_rule(rule);
    }
    // Code, result and message are wiped so that leftovers of an earlier run can't pass for this
    // one's outcome. Other context fields, such as first_arg, text and sql_code, keep their values
    // from run to run.
    void run(void (*handler)(DriverContext*)) {
        ctx_->return_code = 0;
        ctx_->result = 0;
        ctx_->message[0] = '\0';
        handler(ctx_);
    }
    // This writes the connection's criteria directly, without going through DBParm parsing. The
    // flag is set even when the three texts are null. Storing the texts changes the number of live
    // blocks, so the baseline is taken again, and a test must have freed its earlier lists before
    // calling this.
    void set_criteria(const char* tables, const char* owners, const char* types) {
        OraConnection* conn = ora_connection(ctx_);
        conn->table_criteria = 1;
        qshost::set_text(ctx_, &conn->criteria_tables, tables);
        qshost::set_text(ctx_, &conn->criteria_owners, owners);
        qshost::set_text(ctx_, &conn->criteria_types, types);
        baseline_ = live();
    }
    HostList* result_list() const { return ptr_from_u32<HostList>(ctx_->result); }
    // A null list gives an empty vector. A null owner is replaced by "(null)", since a std::string
    // must not be built from a null pointer. The texts are copied, so the outcome stays usable
    // after the list is freed.
    std::vector<Seen> seen(HostList* list) const {
        std::vector<Seen> out;
        for (HostListNode* n = list ? list->head : nullptr; n; n = n->next) {
            const auto* e = static_cast<const TableEntry*>(n->item);
            const char* owner = e->owner;
            out.push_back({owner ? owner : "(null)", e->name, e->is_view, e->is_system, e->is_synonym});
        }
        return out;
    }
    // Gives the list back as the host does, records and owner texts with it.
    void free_tables(HostList* list) {
        // The owner text is a block of its own and is read from the record before the record goes.
        // The list is destroyed last because the walk still needs its nodes. Records must come
        // from the pool, so an entry on the stack has to be taken out beforehand.
        if (!list) return;
        for (HostListNode* n = list->head; n; n = n->next) {
            auto* e = static_cast<TableEntry*>(n->item);
            char* owner = e->owner;
            host_mem_free(ctx_->pool, owner);
            host_mem_free(ctx_->pool, e);
        }
        host_list_destroy(list);
    }

    // The live block count that a test must return to once its lists are freed; a higher count
    // means a leak.
    int baseline_ = 0;
};

TEST_F(OraTableListTest, ListsTablesAndViewsThenSynonymsFoldedToLowerCase) {
    open();
    answer(kUserTables, table_columns(),
           {row({"SCOTT", "EMP", "TABLE"}), row({"SCOTT", "EMP_VIEW", "VIEW"}), row({"SYSTEM", "QSCATTBL", "TABLE"})});
    answer(kUserSynonyms, synonym_columns(), {row({"PUBLIC", "STAFF"})});
    run(ora_list_tables);
    // The unary plus yields a plain temporary value, so the check macro doesn't bind a reference
    // to the context field itself.
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{kUserTables, kUserSynonyms}));
    // The flags come from the rows: type VIEW sets is_view, owner SYSTEM sets is_system, and rows
    // of the second query set is_synonym. SYSTEM, QSCATTBL, TABLE thus becomes system, qscattbl,
    // 0, 1, 0.
    EXPECT_EQ(seen(result_list()), (std::vector<Seen>{{"scott", "emp", 0, 0, 0},
                                                      {"scott", "emp_view", 1, 0, 0},
                                                      {"system", "qscattbl", 0, 1, 0},
                                                      {"public", "staff", 0, 0, 1}}));
    EXPECT_EQ(+ctx_->owner, nullptr);  // the host's owner is given back
    free_tables(result_list());
    EXPECT_EQ(live(), baseline_);
}

// An empty table result ends the listing when no criteria are set. Criteria that name SYNONYM lift
// this rule, as the test for synonyms without tables shows.
TEST_F(OraTableListTest, WithoutTablesListsNothingEvenWhenSynonymsExist) {
    open();
    answer(kUserTables, table_columns(), {});
    // The synonyms are never asked for: the server has no rule for them.
    run(ora_list_tables);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{kUserTables}));
    EXPECT_EQ(live(), baseline_);
}

TEST_F(OraTableListTest, TableCriteriaBuildTheQueries) {
    // The order is TABLE, VIEW here, while the synonym queries without criteria say VIEW, TABLE.
    // The texts can't be swapped for each other.
    const std::string all_types = "O.OBJECT_TYPE IN ('TABLE','VIEW')";
    // The types decide most. With none given, both table types and the synonyms are asked for.
    // TABLE,SYNONYM narrows both queries to TABLE. SYNONYM alone sends the table query with 1=2,
    // so that it finds nothing. An unknown word such as INDEX falls back to both table types but
    // leaves the synonyms out.
    const struct Case {
        // An empty text counts like a null one. The owner condition comes before the name
        // condition, and quotes inside a pattern are doubled, so O'B% is sent as O''B%.
        const char *tables, *owners, *types;
        // A recognised type list leaves a blank at the end of the table query and the fallback
        // does not, so the expected texts differ in that last character.
        std::string table_sql, synonym_sql;  // "" when no synonym query is sent
    } cases[] = {
        {"EMP%", nullptr, nullptr, std::string(kCriteriaTables) + "AND TABLE_NAME LIKE ('EMP%') AND TABLE_TYPE IN ('TABLE','VIEW')",
         kCriteriaSynonyms + all_types + "AND S.SYNONYM_NAME LIKE ('EMP%')" + kLinkedSynonyms},
        {"EMP%", "SCOTT", nullptr,
         std::string(kCriteriaTables) + "AND OWNER LIKE ('SCOTT') AND TABLE_NAME LIKE ('EMP%') AND TABLE_TYPE IN ('TABLE','VIEW')",
         kCriteriaSynonyms + all_types + "AND S.OWNER LIKE ('SCOTT') AND S.SYNONYM_NAME LIKE ('EMP%')" + kLinkedSynonyms},
        {"%", "SCOTT", "TABLE,VIEW",
         std::string(kCriteriaTables) + "AND OWNER LIKE ('SCOTT') AND TABLE_NAME LIKE ('%') AND TABLE_TYPE IN ('TABLE','VIEW') ",
         ""},
        {nullptr, nullptr, "VIEW", std::string(kCriteriaTables) + "AND TABLE_TYPE = ('VIEW') ", ""},
        {nullptr, nullptr, "TABLE,SYNONYM", std::string(kCriteriaTables) + "AND TABLE_TYPE = ('TABLE') ",
         kCriteriaSynonyms + std::string("O.OBJECT_TYPE = ('TABLE')") + kLinkedSynonyms},
        {nullptr, nullptr, "VIEW,SYNONYM", std::string(kCriteriaTables) + "AND TABLE_TYPE = ('VIEW') ",
         kCriteriaSynonyms + std::string("O.OBJECT_TYPE = ('VIEW')") + kLinkedSynonyms},
        {nullptr, nullptr, "SYNONYM", std::string(kCriteriaTables) + "AND 1=2", kCriteriaSynonyms + all_types + kLinkedSynonyms},
        {nullptr, nullptr, "INDEX", std::string(kCriteriaTables) + "AND TABLE_TYPE IN ('TABLE','VIEW')", ""},
        {"", "", "", std::string(kCriteriaTables) + "AND TABLE_TYPE IN ('TABLE','VIEW')", kCriteriaSynonyms + all_types + kLinkedSynonyms},
        // A pattern led by a blank is not applied to tables, but to synonyms.
        {" X%", " S%", nullptr, std::string(kCriteriaTables) + "AND TABLE_TYPE IN ('TABLE','VIEW')",
         kCriteriaSynonyms + all_types + "AND S.OWNER LIKE (' S%') AND S.SYNONYM_NAME LIKE (' X%')" + kLinkedSynonyms},
        {"O'B%", "D'A", "table,view", std::string(kCriteriaTables) +
             "AND OWNER LIKE ('D''A') AND TABLE_NAME LIKE ('O''B%') AND TABLE_TYPE IN ('TABLE','VIEW')",
         ""},  // the type words are matched with case
        {"O'B%", "D'A", nullptr, std::string(kCriteriaTables) +
             "AND OWNER LIKE ('D''A') AND TABLE_NAME LIKE ('O''B%') AND TABLE_TYPE IN ('TABLE','VIEW')",
         kCriteriaSynonyms + all_types + "AND S.OWNER LIKE ('D''A') AND S.SYNONYM_NAME LIKE ('O''B%')" + kLinkedSynonyms},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table_sql);
        server_.clear_journal();
        set_criteria(c.tables, c.owners, c.types);
        // Each case answers its own queries: several cases build the same text.
        answer(c.table_sql, table_columns(), {row({"SCOTT", "EMP", "TABLE"})}, 1);
        if (!c.synonym_sql.empty()) answer(c.synonym_sql, synonym_columns(), {row({"SCOTT", "E"})}, 1);
        run(ora_list_tables);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        std::vector<std::string> expected{c.table_sql};
        if (!c.synonym_sql.empty()) expected.push_back(c.synonym_sql);
        EXPECT_EQ(server_.statements(), expected);
        // Each query is answered with exactly one row, so the number of entries must equal the
        // number of statements. The simulated server doesn't evaluate the SQL, and even the 1=2
        // query yields its row here.
        EXPECT_EQ(seen(result_list()).size(), expected.size());
        free_tables(result_list());
        EXPECT_EQ(live(), baseline_);
    }
}

TEST_F(OraTableListTest, CriteriaFromTheDbParmSplitAtTheFirstTwoCommas) {
    // The value splits into the table pattern %, the owner SCOTT and the types TABLE,VIEW. The
    // third comma stays inside the types; splitting there as well would lose VIEW. Since SYNONYM
    // isn't among the types, one statement is expected.
    open("TableCriteria='%,SCOTT,TABLE,VIEW'");
    const std::string sql =
        std::string(kCriteriaTables) + "AND OWNER LIKE ('SCOTT') AND TABLE_NAME LIKE ('%') AND TABLE_TYPE IN ('TABLE','VIEW') ";
    answer(sql, table_columns(), {row({"SCOTT", "EMP", "TABLE"})});
    run(ora_list_tables);
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{sql}));
    EXPECT_EQ(seen(result_list()), (std::vector<Seen>{{"scott", "emp", 0, 0, 0}}));
    free_tables(result_list());
}

// The table query comes back empty, yet the listing goes on, because here the types ask for
// synonyms. The result then holds synonym entries alone.
TEST_F(OraTableListTest, SynonymCriteriaListSynonymsWithoutTables) {
    open();
    set_criteria(nullptr, nullptr, "SYNONYM");
    const std::string synonyms = std::string(kCriteriaSynonyms) + "O.OBJECT_TYPE IN ('TABLE','VIEW')" + kLinkedSynonyms;
    answer(std::string(kCriteriaTables) + "AND 1=2", table_columns(), {});
    answer(synonyms, synonym_columns(), {row({"SCOTT", "E"}), row({"PUBLIC", "DUAL"})});
    run(ora_list_tables);
    EXPECT_EQ(seen(result_list()), (std::vector<Seen>{{"scott", "e", 0, 0, 1}, {"public", "dual", 0, 0, 1}}));
    free_tables(result_list());
    EXPECT_EQ(live(), baseline_);
}

// Without MixedCase the whole statement is sent in upper case, pattern included, so Emp% goes out
// as EMP%, and the names that return are folded to lower case. With it, both directions keep their
// case.
TEST_F(OraTableListTest, MixedCaseKeepsTheCaseOfPatternsAndNames) {
    for (const bool mixed : {false, true}) {
        SCOPED_TRACE(mixed);
        open(mixed ? "MixedCase=1" : "");
        set_criteria("Emp%", nullptr, "TABLE");
        const std::string sent = std::string(kCriteriaTables) + "AND TABLE_NAME LIKE ('Emp%') AND TABLE_TYPE = ('TABLE') ";
        std::string upper = sent;
        // The cast to unsigned char is required because toupper is undefined for negative values
        // other than EOF, which a plain char may hold.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        answer(mixed ? sent : upper, table_columns(), {row({"Scott", "Emp", "TABLE"})});
        run(ora_list_tables);
        EXPECT_EQ(server_.statements(), (std::vector<std::string>{mixed ? sent : upper}));
        EXPECT_EQ(seen(result_list()),
                  (std::vector<Seen>{mixed ? Seen{"Scott", "Emp", 0, 0, 0} : Seen{"scott", "emp", 0, 0, 0}}));
        free_tables(result_list());
        // Each round needs its own connection, since the DBParm is passed when connecting. The
        // list is freed before this while the context is still connected.
        send_to(ctx_, CMD_DISCONNECT);
    }
}

TEST_F(OraTableListTest, ArrayFetchRunsOverSeveralRoundsWithSmallBlocks) {
    // Five rows don't divide evenly into blocks of two. The third fetch comes back short and ends
    // the table query without a further round, and the empty synonym query costs one fetch, which
    // makes four calls that each ask for two rows.
    open("Block=2");
    std::vector<sim::Row> rows;
    std::vector<Seen> expected;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "T" + std::to_string(i);
        rows.push_back(row({"SCOTT", name.c_str(), "TABLE"}));
        expected.push_back({"scott", "t" + std::to_string(i), 0, 0, 0});
    }
    answer(kUserTables, table_columns(), rows);
    answer(kUserSynonyms, synonym_columns(), {});
    run(ora_list_tables);
    EXPECT_EQ(seen(result_list()), expected);
    EXPECT_EQ(call_details("ofen"), (std::vector<std::string>(4, "rows=2")));  // 2 + 2 + 1, then the synonyms
    free_tables(result_list());
    EXPECT_EQ(live(), baseline_);
}

TEST_F(OraTableListTest, DictionaryErrorsReachTheHostAndSynonymErrorsDoNot) {
    open();
    // A refused table query ends the listing at once: the server's number becomes the return code,
    // its text the message, and no synonym query follows.
    refuse(kUserTables, 942, "ORA-00942: table or view does not exist");
    run(ora_list_tables);
    EXPECT_EQ(+ctx_->return_code, 942);
    EXPECT_STREQ(ctx_->message, "ORA-00942: table or view does not exist");
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(server_.statements().size(), 1u);
    EXPECT_EQ(live(), baseline_);

    // The tables answer, the synonyms fail.
    server_.clear_journal();
    answer(kAllTables, table_columns(), {row({"SYS", "DUAL", "TABLE"})});
    // The table list is already usable when the synonym query fails, so the handler returns it
    // with code 0 and an empty message. The caller gets no sign that synonyms are left out.
    refuse(kAllSynonyms, 1031, "ORA-01031: insufficient privileges");
    run(ora_list_tables_and_synonyms);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_STREQ(ctx_->message, "");
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{kAllTables, kAllSynonyms}));
    EXPECT_EQ(seen(result_list()), (std::vector<Seen>{{"sys", "dual", 0, 1, 0}}));
    free_tables(result_list());
    EXPECT_EQ(live(), baseline_);
}

TEST_F(OraTableListTest, AFetchErrorDropsTheRowsAndIsReported) {
    open();
    sim::Rule rule = sim::query_rule(kUserTables, table_columns(),
                                     {row({"SCOTT", "A", "TABLE"}), row({"SCOTT", "B", "TABLE"})});
    // One row arrives before the error. The handler must free the entry it has built for it and
    // answer 0, because a partial list would look like a complete one.
    rule.reply.results[0].fetch_error_after = 1;
    rule.reply.results[0].fetch_error = {1013, "ORA-01013: user requested cancel of current operation"};
    server_.add_rule(rule);
    run(ora_list_tables);
    EXPECT_EQ(+ctx_->return_code, 1013);
    EXPECT_STREQ(ctx_->message, "ORA-01013: user requested cancel of current operation");
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(live(), baseline_);
}

// Each round makes a later allocation fail, starting with the first, so that every clean-up path
// up to the full result is walked. The block count is checked in each round, whether the handler
// failed or not.
TEST_F(OraTableListTest, RunsOutOfMemoryWithoutLeaking) {
    open();
    answer(kUserTables, table_columns(), {row({"SCOTT", "EMP", "TABLE"}), row({"SCOTT", "DEPT", "TABLE"})});
    answer(kUserSynonyms, synonym_columns(), {row({"PUBLIC", "STAFF"})});
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        // This bound stops the loop if the full list never appears.
        ASSERT_LT(n, 100);
        qshost::fail_allocation(n);
        run(ora_list_tables);
        // The entries are copied out before the list is freed, because the checks further down
        // still need them.
        const std::vector<Seen> got = seen(result_list());
        free_tables(result_list());
        EXPECT_EQ(live(), baseline_);
        if (ctx_->return_code != 0) {
            EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
            EXPECT_STREQ(ctx_->message, "Not Enough memory");
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_GE(got.size(), 2u);  // a failure in the synonym step only leaves synonyms out
        // EMP, DEPT and STAFF are all there, so the failure no longer affects the result and the
        // search is over. With just two entries the loop goes on.
        if (got.size() == 3) break;
    }
}

TEST_F(OraTableListTest, SystemTablesExtendTheHostsList) {
    const std::string filtered =
        "SELECT S.OWNER, S.SYNONYM_NAME FROM SYS.ALL_SYNONYMS S, SYS.ALL_OBJECTS O WHERE (S.TABLE_OWNER = 'SYS' AND  "
        "O.OBJECT_NAME = S.TABLE_NAME AND  O.OWNER = S.TABLE_OWNER AND  O.OBJECT_TYPE IN ('VIEW','TABLE')) UNION SELECT "
        "Q.OWNER, Q.SYNONYM_NAME FROM SYS.ALL_SYNONYMS Q WHERE (Q.TABLE_OWNER = 'SYS' AND  Q.DB_LINK IS NOT NULL)";
    // For system tables the criteria only decide whether the synonym query is sent; its text stays
    // the same as without criteria. SYNONYM doesn't suppress the tables either: both SYS rows are
    // expected in all three cases. The case without criteria must come first, because set_criteria
    // leaves the flag on.
    const struct Case {
        const char* types;  // nullptr: no TableCriteria
        bool synonyms;
    } cases[] = {{nullptr, true}, {"TABLE", false}, {"SYNONYM", true}};
    open();
    answer(kSysTables, table_columns(), {row({"SYS", "DUAL", "TABLE"}), row({"SYS", "USER_VIEWS", "VIEW"})});
    answer(kSysSynonyms, synonym_columns(), {row({"PUBLIC", "DUAL"})});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types ? c.types : "no criteria");
        server_.clear_journal();
        if (c.types) set_criteria(nullptr, nullptr, c.types);
        HostList* host = host_list_create(ctx_->pool, 0);
        // The zeroed record has a null owner, which is read back as "(null)". It stands for what
        // the host already had in its list and must stay in front of the new entries.
        TableEntry mine{};
        std::strcpy(mine.name, "emp");
        host_list_append(host, &mine);
        ctx_->first_arg = u32_from_ptr(host);
        run(ora_list_sys_tables);
        EXPECT_EQ(+ctx_->return_code, 0);
        // The handler appends to the list it was given and returns that same list, so there is one
        // list to free and not two.
        EXPECT_EQ(result_list(), host);
        std::vector<std::string> sent{kSysTables};
        if (c.synonyms) sent.push_back(c.types ? filtered : kSysSynonyms);
        EXPECT_EQ(server_.statements(), sent);
        std::vector<Seen> expected{{"(null)", "emp", 0, 0, 0}, {"sys", "dual", 0, 1, 0}, {"sys", "user_views", 1, 1, 0}};
        if (c.synonyms) expected.push_back({"public", "dual", 0, 0, 1});
        EXPECT_EQ(seen(host), expected);
        // Making the first entry current is what lets the next call remove it. Without this,
        // free_tables would hand a stack address to the pool.
        host_list_first(host);
        host_list_remove_current(host);  // the host's own entry is not in the pool
        free_tables(host);
    }
}

TEST_F(OraTableListTest, LooksATableUpByOwnerAndNameThenThroughSynonyms) {
    open();
    qshost::set_text(ctx_, &ctx_->owner, "scott");
    qshost::set_text(ctx_, &ctx_->text, "emp");
    answer(get_table_query("SCOTT", "EMP"), table_columns(), {row({"SCOTT", "EMP", "TABLE"})});
    // A lambda without captures converts to the plain function pointer that run expects, and so
    // supplies the second argument. False asks for the entry without its stored attributes.
    run([](DriverContext* ctx) { ora_get_table(ctx, false); });
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{get_table_query("SCOTT", "EMP")}));
    EXPECT_EQ(seen(result_list()), (std::vector<Seen>{{"scott", "emp", 0, 0, 0}}));
    free_tables(result_list());

    // Not a table: the private synonym, then the public one.
    for (const bool is_public : {false, true}) {
        server_.clear_journal();
        qshost::set_text(ctx_, &ctx_->text, is_public ? "dual" : "staff");
        const std::string name = is_public ? "DUAL" : "STAFF";
        answer(get_table_query("SCOTT", name), table_columns(), {});
        if (is_public) {
            answer(private_synonym_query(name), synonym_columns(), {});
            answer(public_synonym_query(name), synonym_columns(), {row({"PUBLIC", "DUAL"})});
        } else {
            answer(private_synonym_query(name), synonym_columns(), {row({"SCOTT", "STAFF"})});
        }
        run([](DriverContext* ctx) { ora_get_table(ctx, false); });
        std::vector<std::string> sent{get_table_query("SCOTT", name), private_synonym_query(name)};
        if (is_public) sent.push_back(public_synonym_query(name));
        EXPECT_EQ(server_.statements(), sent);
        // An entry found through a synonym carries the synonym's own owner and name, and
        // is_synonym stays 0 here, unlike in the list handlers.
        EXPECT_EQ(seen(result_list()), (std::vector<Seen>{is_public ? Seen{"public", "dual", 0, 0, 0}
                                                                    : Seen{"scott", "staff", 0, 0, 0}}));
        free_tables(result_list());
    }
    // The two input texts are released before the count, since they were set after open took the
    // baseline.
    qshost::set_text(ctx_, &ctx_->owner, nullptr);
    qshost::set_text(ctx_, &ctx_->text, nullptr);
    EXPECT_EQ(live(), baseline_);
}

TEST_F(OraTableListTest, LookUpDoublesQuotesAndCutsLongNamesToTheField) {
    open();
    // Quotes are doubled for the SQL only: o'neil is sent as O''NEIL, and the owner in the
    // returned record has its single quote again.
    qshost::set_text(ctx_, &ctx_->owner, "o'neil");
    qshost::set_text(ctx_, &ctx_->text, "it's");
    const std::string long_name(200, 'N');
    answer(get_table_query("O''NEIL", "IT''S"), table_columns(200), {row({"O'NEIL", long_name.c_str(), "VIEW"})});
    run([](DriverContext* ctx) { ora_get_table(ctx, false); });
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    HostList* list = result_list();
    ASSERT_NE(list, nullptr);
    const auto* e = static_cast<const TableEntry*>(list->head->item);
    // The name of 200 letters is cut to 128 and folded to lower case, with no error raised.
    EXPECT_EQ(std::string(e->name), std::string(128, 'n'));
    EXPECT_EQ(+e->is_view, 1);
    const char* owner = e->owner;
    EXPECT_STREQ(owner, "o'neil");
    free_tables(list);

    // Nothing found anywhere; and an absent owner counts as empty.
    server_.clear_journal();
    qshost::set_text(ctx_, &ctx_->owner, nullptr);
    answer(get_table_query("", "IT''S"), table_columns(), {});
    answer(private_synonym_query("IT''S"), synonym_columns(), {});
    answer(public_synonym_query("IT''S"), synonym_columns(), {});
    run([](DriverContext* ctx) { ora_get_table(ctx, false); });
    // A table that is not found is no error: the code stays 0 and the result is 0, after all three
    // queries have been tried.
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(server_.statements().size(), 3u);
    qshost::set_text(ctx_, &ctx_->text, nullptr);
    EXPECT_EQ(live(), baseline_);
}

TEST_F(OraTableListTest, TableAttributesJoinTheLookUpUnlessTheCatalogIsOff) {
    open();
    qshost::set_text(ctx_, &ctx_->owner, "scott");
    qshost::set_text(ctx_, &ctx_->text, "emp");
    answer(get_table_query("SCOTT", "EMP"), table_columns(), {row({"SCOTT", "EMP", "TABLE"})});
    std::vector<sim::Column> columns;
    sim::Row values;
    for (int i = 1; i <= 22; ++i) {
        // The kinds repeat every seven columns: positions 3, 4, 7, 10, 11, 14, 17, 18 and 21 are
        // text, as is the last one, 22, and the rest are numbers. Only the first column has a
        // value, -13, which must arrive as the height of data_font; the others are null.
        columns.push_back(column("C" + std::to_string(i), i % 7 == 0 || i == 22 || i % 7 == 3 || i % 7 == 4 ? Kind::Text : Kind::Number, 20));
        values.push_back(i == 1 ? Value::of_int(-13) : Value::null());
    }
    sim::Rule attributes = sim::query_rule("", columns, {values});
    // The attribute statement is matched by a pattern that fixes its first column and its table,
    // so the test doesn't depend on the full column list. The dot in the table name is escaped to
    // be taken literally.
    attributes.match = {sim::Match::How::Pattern, "SELECT QSD_FHGT,.* FROM SYSTEM\\.QSCATTBL .*"};
    // One use is enough for the first look-up. Afterwards the failing rule with the same pattern
    // can answer.
    attributes.uses = 1;
    server_.add_rule(attributes);

    run([](DriverContext* ctx) { ora_get_table(ctx, true); });
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    ASSERT_EQ(server_.statements().size(), 2u);
    HostList* list = result_list();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(+static_cast<const TableEntry*>(list->head->item)->data_font.height, -13);
    free_tables(list);

    server_.clear_journal();
    // With this flag set, the attribute query is skipped even though the caller asks for
    // attributes, and the table is still found.
    ctx_->catalog_off = 1;
    run([](DriverContext* ctx) { ora_get_table(ctx, true); });
    EXPECT_EQ(server_.statements().size(), 1u);
    free_tables(result_list());
    ctx_->catalog_off = 0;

    // A failed attribute read answers NULL with its error.
    sim::Rule broken;
    broken.match = attributes.match;
    broken.reply.error = sim::Error{942, "ORA-00942: table or view does not exist"};
    server_.add_rule(broken);
    run([](DriverContext* ctx) { ora_get_table(ctx, true); });
    // The table query succeeds here, but the failed attribute read discards the entry, so the
    // caller gets the error and no half-filled record.
    EXPECT_EQ(+ctx_->return_code, 942);
    EXPECT_EQ(+ctx_->result, 0u);
    qshost::set_text(ctx_, &ctx_->owner, nullptr);
    qshost::set_text(ctx_, &ctx_->text, nullptr);
    EXPECT_EQ(live(), baseline_);
}

TEST_F(OraTableListTest, ColumnExistsAsksTheDictionary) {
    open();
    // The host's record: the table name at 0, the owner at 0x102.
    char record[0x102 + 129] = {};
    std::strcpy(record, "emp");
    std::strcpy(record + 0x102, "scott");
    char column_name[] = "o'k";
    char* column_pointer = column_name;
    const std::string sql =
        "SELECT TABLE_NAME FROM SYS.ALL_TAB_COLUMNS  WHERE OWNER = 'SCOTT' AND TABLE_NAME = 'EMP' AND COLUMN_NAME = 'O''K'";
    const struct Case {
        std::vector<sim::Row> rows;
        uint32_t result;
    } cases[] = {{{row({"EMP"})}, 1}, {{}, 0}};
    for (const Case& c : cases) {
        server_.clear_journal();
        sim::Rule rule = sim::query_rule(sql, {column("TABLE_NAME", Kind::Text, 30)}, c.rows);
        rule.uses = 1;
        server_.add_rule(rule);
        ctx_->first_arg = u32_from_ptr(record);
        // For this handler text holds the address of a pointer to the column name, not the name
        // itself, which is why the extra variable is needed.
        ctx_->text = reinterpret_cast<char*>(&column_pointer);
        run(ora_column_exists);
        EXPECT_EQ(+ctx_->return_code, 0);
        // The result is a plain 1 or 0 here and not a list address, so there is nothing to free.
        EXPECT_EQ(+ctx_->result, c.result);
        EXPECT_EQ(server_.statements(), (std::vector<std::string>{sql}));
    }
    // The rules of the loop are used up, so this one answers. The arguments of the last round are
    // still in the context, because run leaves them alone.
    refuse(sql, 942, "ORA-00942: table or view does not exist");
    run(ora_column_exists);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->return_code, 942);
    // The field points at a local variable, so it is cleared by plain assignment before that
    // variable goes out of scope.
    ctx_->text = nullptr;
    EXPECT_EQ(live(), baseline_);
}

// The name keeps its case and a null name gives an empty text. A name that is too long is cut to
// one less than the buffer size, which leaves room for the terminator.
TEST_F(OraTableListTest, TableNameForSqlIsTheNameUnlessTheHostHasAForm) {
    open();
    char out[ORA_SQL_NAME_SIZE];
    ora_table_name_for_sql(ctx_, "Emp", out);
    EXPECT_STREQ(out, "Emp");
    ora_table_name_for_sql(ctx_, nullptr, out);
    EXPECT_STREQ(out, "");
    const std::string huge(600, 'x');
    ora_table_name_for_sql(ctx_, huge.c_str(), out);
    EXPECT_EQ(std::string(out), huge.substr(0, ORA_SQL_NAME_SIZE - 1));
}

}  // namespace

namespace {

// This test never calls open, so each handler must notice the missing connection by itself, before
// it sends anything or builds a result.
TEST_F(OraTableListTest, EveryDictionaryReadNeedsAConnection) {
    using Handler = void (*)(DriverContext*);
    const Handler handlers[] = {
        ora_list_tables,       ora_list_sys_tables,        ora_list_tables_and_synonyms,
        ora_column_exists,     ora_list_columns,           ora_table_column_attributes,
        ora_column_attributes, ora_get_indexes,            ora_get_unique_key,
        ora_list_index_keys,   ora_list_primary_key,       ora_list_foreign_keys,
        ora_list_referencing_tables, ora_view_text,
        [](DriverContext* ctx) { ora_get_table(ctx, true); },
    };
    // The handlers get a valid, zeroed record as their first argument, so it is the missing
    // connection that is tested and not a bad pointer.
    TableEntry entry{};
    for (Handler handler : handlers) {
        ctx_->first_arg = u32_from_ptr(&entry);
        run(handler);
        // Running out of memory gives the same code, so the message text is what tells the two
        // failures apart.
        EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
        EXPECT_STREQ(ctx_->message, "Not connected to the database.");
        EXPECT_EQ(+ctx_->result, 0u);
    }
    EXPECT_EQ(+ctx_->sql_code, -1);  // the view text sets its own
}

}  // namespace
