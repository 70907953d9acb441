// The procedure list, a procedure's parameters and the texts of procedures
// and views, against the simulated server.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/catalog_records.h"
#include "db/dblib/common/dblib_driver.h"
#include "db/mssql/tests/mss_server_test.h"

namespace {

using mss_test::failing;
using mss_test::MssLoggedInTest;
using sim::column;
using sim::Kind;
using sim::Value;

constexpr char kListSql[] = "exec sp_stored_procedures";

// One list command sends the same statement twice, first in the current database and then in
// master, so a rule with the default single use answers one pass. Two rules added in order serve
// the two passes in turn.
sim::Rule procedures_rule(std::vector<std::pair<std::string, std::string>> owner_and_name, int uses = 1) {
    std::vector<sim::Row> rows;
    // An owner and a name make one row in the order of the columns below. A number, when the
    // procedure has one, is part of the name, as in "raise_pay;1".
    for (auto& [owner, name] : owner_and_name)
        rows.push_back({Value::of_text("sales"), Value::of_text(owner), Value::of_text(name)});
    sim::Rule r = sim::query_rule(kListSql,
                                  {column("PROCEDURE_QUALIFIER", Kind::Text, 30), column("PROCEDURE_OWNER", Kind::Text, 30),
                                   column("PROCEDURE_NAME", Kind::Text, 41)},
                                  std::move(rows));
    r.uses = uses;
    return r;
}

// Each piece becomes one row of the text column, so a test chooses where the source is broken
// between rows, even in the middle of a declaration.
sim::Rule text_rule(const std::string& sql, std::vector<std::string> pieces) {
    std::vector<sim::Row> rows;
    for (std::string& p : pieces) rows.push_back({Value::of_text(std::move(p))});
    return sim::query_rule(sql, {column("text", Kind::Text, 255)}, std::move(rows));
}

// One row of syscolumns as a test writes it: the name still has its "@" and the type is the
// server's number, so 56 here is expected as host type 5 in the described parameter.
struct Parameter {
    // The pointer is borrowed. A name built at run time, such as long_name.c_str(), must live
    // until parameters_rule has read it.
    const char* name;
    int type;
    // The length may be negative: @note is given -1 and is expected to come out of the driver as
    // -1.
    int length;
    int colid;
};

// The values of a row must keep the order of the select list, name, type, length and colid, as the
// rule's columns are declared in that order.
sim::Rule parameters_rule(const std::string& sql, const std::vector<Parameter>& parameters) {
    std::vector<sim::Row> rows;
    for (const Parameter& p : parameters)
        rows.push_back({Value::of_text(p.name), Value::of_int(p.type), Value::of_int(p.length), Value::of_int(p.colid)});
    return sim::query_rule(sql,
                           {column("name", Kind::Text, 30), column("type", Kind::Int1), column("length", Kind::Int2),
                            column("colid", Kind::Int2)},
                           std::move(rows));
}

// Runs each test in a logged-in session whose current database is "sales". The helpers build the
// command's argument, read the server's journal and take over what a command allocated, so that a
// test can compare plain copies.
class MssProceduresTest : public MssLoggedInTest {
protected:
    // The base class sets up the session first, then the database name is set in the context. That
    // name is the one the traces show the driver returning to after a visit to master, as "use
    // sales".
    void SetUp() override {
        MssLoggedInTest::SetUp();
        set(&ctx_->database, "sales");
    }
    // Fills key_ and hands it to the next command through first_arg. A null owner gives a
    // statement with the bare name, OBJECT_ID("run"), and the number ends up in its "number ="
    // condition. The pointer returned is to the one shared entry, which the next call clears.
    KeyEntry* key(const char* name, const char* owner, int16_t number = 0, bool system = false) {
        // Clearing the entry also resets has_result and result_host_type, so a value checked after
        // a command cannot be left over from the case before it.
        key_ = KeyEntry{};
        // The entry was zeroed and one byte less than the array is copied, so the name stays
        // terminated even when it is cut.
        std::strncpy(key_.name, name, sizeof key_.name - 1);
        // The owner is borrowed, not copied: the caller's string must outlive the command.
        key_.procedure_owner = const_cast<char*>(owner);
        key_.procedure_number = number;
        key_.is_system_procedure = system ? 1 : 0;
        // The context holds pointers as 32-bit values. ptr_from_u32 is the way back, used below on
        // the results.
        ctx_->first_arg = u32_from_ptr(&key_);
        return &key_;
    }
    // The statements and database changes of the last command, in order.
    std::vector<std::string> trace_since(size_t mark) const {
        // Journal entries of other kinds are left out, so positions in the trace differ from
        // positions in the journal.
        std::vector<std::string> trace;
        for (const sim::JournalEntry& e : server_.journal()) {
            if (e.kind == sim::JournalEntry::Kind::Statement) trace.push_back(e.detail);
            if (e.kind == sim::JournalEntry::Kind::Use) trace.push_back("use " + e.detail);
        }
        // The mark must come from trace_mark() on the same journal: it counts filtered entries.
        // With a mark of 2 and five entries now, the last three are returned.
        return std::vector<std::string>(trace.begin() + static_cast<std::ptrdiff_t>(mark), trace.end());
    }
    size_t trace_mark() const { return trace_since(0).size(); }

    // A context without a column list gives an empty vector. The entries still belong to the
    // context and may be used until drop_parameters().
    std::vector<ColumnEntry*> parameters() const {
        std::vector<ColumnEntry*> entries;
        for (HostListNode* n = ctx_->column_list ? ctx_->column_list->head : nullptr; n; n = n->next)
            entries.push_back(static_cast<ColumnEntry*>(n->item));
        return entries;
    }
    // Gives back what a describe command left in column_list. The pointers are gathered before
    // anything is freed, and calling it when there is no list does nothing.
    void drop_parameters() {
        for (ColumnEntry* e : parameters()) {
            // The name is a block of its own and has to go before the entry that holds its
            // pointer.
            host_mem_free(ctx_->pool, e->name);
            host_mem_free(ctx_->pool, e);
        }
        if (ctx_->column_list) host_list_destroy(ctx_->column_list);
        // Without this, parameters() and the next command would find a pointer to the destroyed
        // list.
        ctx_->column_list = nullptr;
    }
    // Copies the text and frees the driver's block, so it can be called once for a result. A null
    // result becomes "(null)", which fails a comparison readably where building a string from null
    // would be undefined.
    std::string take_text() {
        auto* text = ptr_from_u32<char>(ctx_->result);
        if (!text) return "(null)";
        std::string copy = text;
        host_mem_free(ctx_->pool, text);
        return copy;
    }
    // A member and not a local of key(), because first_arg still points at it when the command is
    // sent.
    KeyEntry key_{};
};

// A copy of what the tests compare of a listed KeyEntry, still usable after the entry is freed.
struct Listed {
    std::string owner;
    std::string name;
    int number;
    int system;
    bool operator==(const Listed&) const = default;
};

// Takes the list out of the result and frees all of it. An empty vector stands for a null result
// as well as for a list without items, so tests that care about null look at result itself.
std::vector<Listed> take_list(DriverContext* ctx) {
    std::vector<Listed> listed;
    auto* list = ptr_from_u32<HostList>(ctx->result);
    if (!list) return listed;
    for (HostListNode* n = list->head; n; n = n->next) {
        auto* k = static_cast<KeyEntry*>(n->item);
        listed.push_back({k->procedure_owner, k->name, k->procedure_number, k->is_system_procedure});
        // The owner is a separate block, while the name is an array inside the entry and goes with
        // it. The nodes stay valid until host_list_destroy, so the loop can still read n->next.
        host_mem_free(ctx->pool, k->procedure_owner);
        host_mem_free(ctx->pool, k);
    }
    host_list_destroy(list);
    return listed;
}

// Googletest finds this by argument-dependent lookup, so it has to be in the namespace of Listed.
// A failure then shows, for example, "dbo.sp_who;1 system".
void PrintTo(const Listed& l, std::ostream* os) {
    *os << l.owner << "." << l.name << ";" << l.number << (l.system ? " system" : "");
}

// The number after ";" is split off the name, and a name without one gets 0. Both raise_pay
// entries of the first pass are kept.
TEST_F(MssProceduresTest, ListsTheDatabasesProceduresThenMastersNotListedYet) {
    server_.add_rule(procedures_rule({{"dbo", "raise_pay;1"}, {"bob", "raise_pay;2"}, {"dbo", "sp_report"}}));
    // Of these three, sp_who alone is new. sp_report;1 and raise_pay;3 are dropped although their
    // numbers differ from those already listed, so the number does not make a procedure a new one.
    server_.add_rule(procedures_rule({{"dbo", "sp_who;1"}, {"dbo", "sp_report;1"}, {"dbo", "raise_pay;3"}}));
    const size_t mark = trace_mark();
    send(CMD_LIST_PROCEDURES);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // The change back to sales belongs to the command: later statements of the session would
    // otherwise run in master.
    EXPECT_EQ(trace_since(mark), (std::vector<std::string>{kListSql, "use master", kListSql, "use sales"}));
    EXPECT_EQ(take_list(ctx_), (std::vector<Listed>{{"dbo", "raise_pay", 1, 0},
                                                    {"bob", "raise_pay", 2, 0},
                                                    {"dbo", "sp_report", 0, 0},
                                                    {"dbo", "sp_who", 1, 1}}));
}

TEST_F(MssProceduresTest, WithSystemProcsOffOnlyTheDatabasesProceduresAreListed) {
    // The fixture has already logged in, so the session is ended before a login with other
    // options.
    send(CMD_DISCONNECT);
    login("SystemProcs='No'");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    set(&ctx_->database, "sales");
    server_.add_rule(procedures_rule({{"dbo", "raise_pay;1"}}));
    const size_t mark = trace_mark();
    send(CMD_LIST_PROCEDURES);
    // One statement and no change of database: the pass over master is skipped altogether.
    EXPECT_EQ(trace_since(mark), std::vector<std::string>{kListSql});
    EXPECT_EQ(take_list(ctx_), (std::vector<Listed>{{"dbo", "raise_pay", 1, 0}}));
}

// In master both passes read the same procedures: each is listed once.
TEST_F(MssProceduresTest, InMasterEveryProcedureIsListedOnce) {
    set(&ctx_->database, "master");
    sim::Rule both = procedures_rule({{"dbo", "sp_who;1"}, {"dbo", "sp_help;1"}});
    // One rule answers both passes with the same rows.
    both.uses = 2;
    server_.add_rule(both);
    send(CMD_LIST_PROCEDURES);
    // The entries of the first pass stay, so the system flag is 0 even for procedures of master.
    EXPECT_EQ(take_list(ctx_), (std::vector<Listed>{{"dbo", "sp_who", 1, 0}, {"dbo", "sp_help", 1, 0}}));
}

// Longer names than sp_stored_procedures reports are cut to the 41 and 30
// characters bound, the terminator kept.
TEST_F(MssProceduresTest, OverlongListedNamesAreCut) {
    const std::string name(50, 'p');
    const std::string owner(40, 'o');
    server_.add_rule(procedures_rule({{owner, name + ";1"}}));
    // The pass over master needs an answer too, here one without rows.
    server_.add_rule(procedures_rule({}));
    send(CMD_LIST_PROCEDURES);
    // The number is lost with the cut: the name is 52 characters with its ";1", and the first 41
    // are all "p", so no ";" is left and the number is 0.
    EXPECT_EQ(take_list(ctx_), (std::vector<Listed>{{owner.substr(0, 30), name.substr(0, 41), 0, 0}}));
}

TEST_F(MssProceduresTest, AFailedSwitchToMasterEndsTheListWithTheServersError) {
    server_.add_rule(procedures_rule({{"dbo", "raise_pay;1"}}));
    sim::Rule refused = mss_test::rule("master", failing(916, 14, "Server user is not a valid user in master."));
    // Makes the rule match a change of database to "master" and not a statement with that text.
    refused.request = sim::Request::UseDatabase;
    server_.add_rule(refused);
    const size_t mark = trace_mark();
    send(CMD_LIST_PROCEDURES);
    // The list is not asked for a second time, yet the driver still goes back to sales. The
    // procedure already read from sales is given up, as the null result below shows.
    EXPECT_EQ(trace_since(mark), (std::vector<std::string>{kListSql, "use master", "use sales"}));
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->return_code, 916);
    EXPECT_STREQ(ctx_->message, "Server user is not a valid user in master.");
}

TEST_F(MssProceduresTest, AnEmptyListAnswersNullWithoutAnError) {
    server_.add_rule(procedures_rule({}));
    server_.add_rule(procedures_rule({}));
    // A value other than zero beforehand proves that the command itself clears the result.
    ctx_->result = 1;
    send(CMD_LIST_PROCEDURES);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->return_code, 0);
}

TEST_F(MssProceduresTest, AFailedListAnswersNullWithTheServersError) {
    server_.add_rule(mss_test::rule(kListSql, failing(2812, 16, "Could not find stored procedure.")));
    ctx_->result = 1;
    send(CMD_LIST_PROCEDURES);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->return_code, 2812);
    EXPECT_STREQ(ctx_->message, "Could not find stored procedure.");
}

// The two blanks after "text" belong to the statement for procedures, and the traces are compared
// exactly. The statement for views has one blank.
constexpr char kRaiseText[] =
    "select text  from dbo.syscomments where id = OBJECT_ID(\"o'ne\"\"s.p_%x\") and number = 2";
constexpr char kRaiseParameters[] =
    "select name, type, length, colid from dbo.syscolumns where id = OBJECT_ID(\"o'ne\"\"s.p_%x\") and number = 2";

// The fields of a ColumnEntry that the tests compare, copied so that whole lists can be checked at
// once.
struct Described {
    std::string name;
    int32_t length;
    int host_type;
    int column_number;
    int is_output;
    bool operator==(const Described&) const = default;
};

void PrintTo(const Described& d, std::ostream* os) {
    *os << d.name << " len " << d.length << " type " << d.host_type << " col " << d.column_number << " out "
        << d.is_output;
}

// Quotes, "_" and "%" of the names reach OBJECT_ID as they are, the double
// quote doubled; the describe mode drops the "@" and reads OUTPUT and OUT
// from the text.
TEST_F(MssProceduresTest, ParametersWithTheirTypesAndOutputFlags) {
    // @timestamp and @key have the same server type and length. Describe mode is expected to give
    // host type 18 for the first and 15 for the second, while the plain mode gives 15 for both.
    const std::vector<Parameter> rows = {{"@amount", 56, 4, 1},     {"@total", 60, 8, 2},  {"@timestamp", 45, 8, 3},
                                         {"@key", 45, 8, 4},        {"@when", 61, 8, 5},   {"@rate", 62, 8, 6},
                                         {"@tiny", 48, 1, 7},       {"@small", 52, 2, 8},  {"@note", 39, -1, 9}};
    // The first row ends inside the declaration of @timestamp and its "out" opens the next row, so
    // the flag is found only if the rows are joined before the search. The "output" after @key is
    // inside a comment and must not count.
    server_.add_rule(text_rule(kRaiseText, {"create proc p_%x @amount int, @total money output, @timestamp binary(8) ",
                                            "out, @key binary(8) = 0x00 /* output */, @when datetime, @rate float OUT,"
                                            " @tiny tinyint, @small smallint, @note varchar(255) as select 1"}));
    server_.add_rule(parameters_rule(kRaiseParameters, rows));
    struct Case {
        // Mode 1 reads the text before the parameters and fills in the return value. Mode 0 reads
        // the parameters alone, keeps the "@" and leaves the output flags at 0.
        uint8_t mode;
        std::vector<std::string> trace;
        std::vector<Described> described;
        int has_result;
    } cases[] = {
        {1,
         {kRaiseText, kRaiseParameters},
         {{"amount", 4, 5, 1, 0}, {"total", 8, 17, 2, 1}, {"timestamp", 8, 18, 3, 1}, {"key", 8, 15, 4, 0},
          {"when", 8, 9, 5, 0}, {"rate", 8, 3, 6, 1}, {"tiny", 1, 11, 7, 0}, {"small", 2, 6, 8, 0},
          {"note", -1, 1, 9, 0}},
         1},
        {0,
         {kRaiseParameters},
         {{"@amount", 4, 5, 1, 0}, {"@total", 8, 17, 2, 0}, {"@timestamp", 8, 15, 3, 0}, {"@key", 8, 15, 4, 0},
          {"@when", 8, 9, 5, 0}, {"@rate", 8, 3, 6, 0}, {"@tiny", 1, 11, 7, 0}, {"@small", 2, 6, 8, 0},
          {"@note", -1, 1, 9, 0}},
         0},
    };
    for (const Case& c : cases) {
        // The plus turns the uint8_t into an int, which would otherwise be printed as a character.
        SCOPED_TRACE(+c.mode);
        KeyEntry* k = key("p_%x", "o'ne\"s", 2);
        ctx_->proc_describe_mode = c.mode;
        const size_t mark = trace_mark();
        send(CMD_DESCRIBE_PROCEDURE);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(trace_since(mark), c.trace);
        std::vector<Described> described;
        for (const ColumnEntry* e : parameters())
            described.push_back({e->name, e->length, e->host_type, e->column_number, e->is_output});
        EXPECT_EQ(described, c.described);
        EXPECT_EQ(+k->has_result, c.has_result);
        // The return value has host type 5, the same as the int parameter @amount.
        EXPECT_EQ(+k->result_host_type, c.has_result ? 5 : 0);
        // Both cases use the same context, so the list of one is given back before the next
        // command.
        drop_parameters();
    }
}

// A parameter whose name begins another's is found where its own name
// ends; a name longer than 30 characters is cut.
TEST_F(MssProceduresTest, OutputFlagsFollowTheWholeName) {
    // "@a" first occurs inside "@ab int output". Taking that place would flag @a as output, so the
    // search has to go on to where the whole name stands.
    const std::string text_sql = "select text  from dbo.syscomments where id = OBJECT_ID(\"dbo.pair\") and number = 0";
    const std::string parameters_sql =
        "select name, type, length, colid from dbo.syscolumns where id = OBJECT_ID(\"dbo.pair\") and number = 0";
    const std::string long_name = "@" + std::string(35, 'l');
    server_.add_rule(text_rule(text_sql, {"CREATE PROCEDURE pair @ab int output, @a int, " + long_name +
                                          " int as return"}));
    server_.add_rule(parameters_rule(parameters_sql, {{"@ab", 56, 4, 1}, {"@a", 56, 4, 2}, {long_name.c_str(), 56, 4, 3}}));
    key("pair", "dbo");
    ctx_->proc_describe_mode = 1;
    send(CMD_DESCRIBE_PROCEDURE);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    std::vector<Described> described;
    for (const ColumnEntry* e : parameters())
        described.push_back({e->name, e->length, e->host_type, e->column_number, e->is_output});
    // The long name has 36 characters with its "@". Cut to 30 and without the "@", 29 letters are
    // left.
    EXPECT_EQ(described, (std::vector<Described>{
                             {"ab", 4, 5, 1, 1}, {"a", 4, 5, 2, 0}, {std::string(29, 'l'), 4, 5, 3, 0}}));
    drop_parameters();
}

// A text that cannot be read leaves the parameters without output flags
// and the return value unset, and the command without an error.
TEST_F(MssProceduresTest, AFailedTextReadStillDescribesTheParameters) {
    const std::string text_sql = "select text  from dbo.syscomments where id = OBJECT_ID(\"run\") and number = 0";
    const std::string parameters_sql =
        "select name, type, length, colid from dbo.syscolumns where id = OBJECT_ID(\"run\") and number = 0";
    server_.add_rule(mss_test::rule(text_sql, failing(229, 14, "SELECT permission denied.")));
    server_.add_rule(parameters_rule(parameters_sql, {{"@out", 56, 4, 1}}));
    // Without an owner the name stands alone in OBJECT_ID, with no dot before it.
    KeyEntry* k = key("run", nullptr);
    // Describe mode is what makes the driver read the text, and so meet the refusal.
    ctx_->proc_describe_mode = 1;
    send(CMD_DESCRIBE_PROCEDURE);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_STREQ(ctx_->message, "");
    // An assertion that ends the test, since the lines below index the first entry.
    ASSERT_EQ(parameters().size(), 1u);
    EXPECT_STREQ(parameters()[0]->name, "out");
    EXPECT_EQ(+parameters()[0]->is_output, 0);
    EXPECT_EQ(+k->has_result, 0);
    drop_parameters();
}

// The system flag of the key sends the read to master. In mode 0 no text is read, so a single
// statement stands between the two database changes.
TEST_F(MssProceduresTest, ASystemProceduresParametersAreReadInMaster) {
    const std::string sql =
        "select name, type, length, colid from dbo.syscolumns where id = OBJECT_ID(\"dbo.sp_who\") and number = 1";
    server_.add_rule(parameters_rule(sql, {{"@loginame", 39, 30, 1}}));
    key("sp_who", "dbo", 1, true);
    ctx_->proc_describe_mode = 0;
    const size_t mark = trace_mark();
    send(CMD_DESCRIBE_PROCEDURE);
    EXPECT_EQ(trace_since(mark), (std::vector<std::string>{"use master", sql, "use sales"}));
    EXPECT_EQ(parameters().size(), 1u);
    drop_parameters();
}

// The rows are joined without separators; the plain command answers CR LF
// lines, the describe mode the joined text.
TEST_F(MssProceduresTest, ProcedureTextJoinsItsRows) {
    const std::string sql = "select text  from dbo.syscomments where id = OBJECT_ID(\"dbo.long_one\") and number = 0";
    // The break falls inside "select 1": a separator between the rows would change the statement.
    server_.add_rule(text_rule(sql, {"create proc long_one as\nselect ", "1\nreturn"}));
    struct Case {
        // In mode 0 each LF becomes CR LF and the last line gets an ending it did not have. Mode 1
        // returns the joined text unchanged.
        uint8_t mode;
        std::string text;
    } cases[] = {{0, "create proc long_one as\r\nselect 1\r\nreturn\r\n"},
                 {1, "create proc long_one as\nselect 1\nreturn"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(+c.mode);
        key("long_one", "dbo");
        ctx_->proc_describe_mode = c.mode;
        send(CMD_GET_PROCEDURE_TEXT);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(take_text(), c.text);
    }
}

// The read fails while the session is in master. The change back to sales follows all the same,
// and its success must not replace the error 229 of the read.
TEST_F(MssProceduresTest, ASystemProceduresTextIsReadFromMasterAndTheDatabaseComesBack) {
    const std::string sql = "select text  from dbo.syscomments where id = OBJECT_ID(\"dbo.sp_who\") and number = 1";
    server_.add_rule(mss_test::rule(sql, failing(229, 14, "SELECT permission denied.")));
    key("sp_who", "dbo", 1, true);
    ctx_->proc_describe_mode = 0;
    const size_t mark = trace_mark();
    send(CMD_GET_PROCEDURE_TEXT);
    EXPECT_EQ(trace_since(mark), (std::vector<std::string>{"use master", sql, "use sales"}));
    EXPECT_EQ(+ctx_->return_code, 229);
    EXPECT_STREQ(ctx_->message, "SELECT permission denied.");
    EXPECT_EQ(+ctx_->result, 0u);
}

// Here the name is in single quotes, so its apostrophe is doubled. The text statement puts it in
// double quotes, where "o'k" stays as it is.
constexpr char kViewId[] = "select object_id('o''k.v_1%')";

// The driver asks for the view's id before its text. The id comes from an expression, hence the
// column without a name, and 0 stands for a view that does not exist.
sim::Rule view_id_rule(int id) {
    return sim::query_rule(kViewId, {column("", Kind::Int4)}, {{Value::of_int(id)}});
}

TEST_F(MssProceduresTest, ViewTextStartsAtItsSelect) {
    const std::string sql = "select text from dbo.syscomments where id = OBJECT_ID(\"o'k.v_1%\")";
    // The text is cut before the first SELECT that is a whole word, in any of the spellings used
    // here, so "selections" is passed over. A lone LF becomes CR LF, an existing CR LF is not
    // doubled, and a text without a select leaves just the final line ending.
    struct Case {
        std::vector<std::string> rows;
        std::string text;
    } cases[] = {
        {{"CREATE VIEW v_1% AS\nSELECT\n a, ", "b FROM t"}, "SELECT\r\n a, b FROM t\r\n"},
        {{"create view selections as select a from t"}, "select a from t\r\n"},
        {{"create view v as\r\nSelect\r\na from t"}, "Select\r\na from t\r\n"},
        {{"create view v as x"}, "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows[0]);
        sim::Rule id = view_id_rule(77);
        id.uses = 1;
        server_.add_rule(id);
        sim::Rule text = text_rule(sql, c.rows);
        // All cases send the same statement, so a rule must be used up within its own case, or its
        // rows would answer the next one.
        text.uses = 1;
        server_.add_rule(text);
        set(&ctx_->owner, "o'k");
        // A view is named by the context's owner and the command text, not by a KeyEntry as
        // procedures are.
        set_text("v_1%");
        const size_t mark = trace_mark();
        send(CMD_GET_VIEW_TEXT);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(trace_since(mark), (std::vector<std::string>{kViewId, sql}));
        EXPECT_EQ(take_text(), c.text);
    }
}

TEST_F(MssProceduresTest, AViewThatDoesNotExistAnswers999WithoutAMessage) {
    server_.add_rule(view_id_rule(0));
    set(&ctx_->owner, "o'k");
    set_text("v_1%");
    send(CMD_GET_VIEW_TEXT);
    // The server reports no error for a missing view. The code is the driver's own, set when the
    // id comes back as 0.
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_STREQ(ctx_->message, "");
    EXPECT_EQ(+ctx_->result, 0u);
}

// Memory running out at any block of a command answers the driver's text
// and leaves nothing of the command's own allocated.
TEST_F(MssProceduresTest, CommandsWithoutMemory) {
    const std::string text_sql = "select text  from dbo.syscomments where id = OBJECT_ID(\"dbo.p\") and number = 0";
    const std::string parameters_sql =
        "select name, type, length, colid from dbo.syscolumns where id = OBJECT_ID(\"dbo.p\") and number = 0";
    const std::string view_sql = "select text from dbo.syscomments where id = OBJECT_ID(\"o'k.v_1%\")";
    // The list is asked for twice in a run and the runs are repeated, so the rule takes -1 and not
    // a count of uses. Master's pass gets the same rows, which adds nothing to the list.
    server_.add_rule(procedures_rule({{"dbo", "p;1"}, {"dbo", "q;1"}}, -1));
    set(&ctx_->owner, "o'k");
    set_text("v_1%");
    server_.add_rule(text_rule(text_sql, {std::string(300, 'x'), "create proc p @a int output as return"}));
    server_.add_rule(parameters_rule(parameters_sql, {{"@a", 56, 4, 1}, {"@b", 56, 4, 2}}));
    server_.add_rule(view_id_rule(77));
    // The blank before "select" matters: joined directly to the x's it would not be a word of its
    // own, and the view text would have no start.
    server_.add_rule(text_rule(view_sql, {std::string(300, 'x'), " select 1"}));
    // The size must match the number of entries filled in below.
    std::vector<AllocationFailureCase> table(4);
    table[0].what = "list";
    table[0].send = [this] { send(CMD_LIST_PROCEDURES); };
    // Frees the answer of a run that succeeded, which belongs to the caller and not to the
    // command.
    table[0].give_back = [this] { take_list(ctx_); };
    table[1].what = "procedure text";
    table[1].send = [this] {
        key("p", "dbo");
        ctx_->proc_describe_mode = 0;
        send(CMD_GET_PROCEDURE_TEXT);
    };
    table[1].give_back = [this] { take_text(); };
    table[2].what = "parameters";
    // The key is built again for each run, so has_result starts from 0. Describe mode takes the
    // run through both the text and the parameters.
    table[2].send = [this] {
        key("p", "dbo");
        ctx_->proc_describe_mode = 1;
        send(CMD_DESCRIBE_PROCEDURE);
    };
    table[2].give_back = [this] { drop_parameters(); };
    // This command leaves its answer in column_list and not in result, so a complete run is
    // recognised by return code 0 together with both parameters in the list.
    table[2].ran_through = [](const DriverContext* ctx) {
        return ctx->return_code == 0 && ctx->column_list && host_list_count(ctx->column_list) == 2;
    };
    table[3].what = "view text";
    table[3].send = [this] { send(CMD_GET_VIEW_TEXT); };
    table[3].give_back = [this] { take_text(); };
    run_until_memory_suffices(table);
}

// The tail begins right after a parameter's name. A comma ends the declaration unless it is in
// quotes or parentheses, as in 'A,B' and DECIMAL(10,2), and a closing parenthesis without an
// opening one ends it too. A doubled quote keeps the string open, comments are skipped, and OUT or
// OUTPUT must be a whole word, so OUTPUTS and OUTP give 0.
TEST(DrvFindOutputKeyword, ReadsTheDeclarationUpToTheNextParameter) {
    struct Case {
        const char* tail;
        int16_t answer;
    } cases[] = {
        {" INT = 5 OUTPUT, @B INT", 1},
        {" INT, @B INT OUTPUT", 0},
        {" INT /* OUT */ AS SELECT 1", 0},
        {" CHAR(5) = 'A,B' OUT", 1},
        {" CHAR(5) = 'IT''S, OK' OUT", 1},
        {" INT OUTPUTS", 0},
        {" INT OUTP", 0},
        {" DECIMAL(10,2) OUT)", 1},
        {" INT) AS SELECT OUTPUT", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(drv_find_output_keyword(nullptr, c.tail), c.answer) << c.tail;
}

}  // namespace
