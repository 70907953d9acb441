// Stored procedures through the embedded-SQL stand-in: the execute forms as
// the server receives them, remote calls with every kind of argument and
// their output values, names refused before they reach a statement, and the
// catalog reads of the list, the text and the parameters of a procedure.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/drv_lists.h"
#include "db/common/sql_records.h"
#include "db/informix/inf_procedures.h"
#include "db/informix/tests/inf_statement_test.h"

namespace {

using inf_test::InfStatementTest;
using inf_test::rows_rule;
using Calls = std::vector<std::string>;
using sim::Kind;
using sim::Value;

// The tests compare these texts character for character with the text in esql_declare_static, so
// the leading blank and the blanks around commas and dots are part of the expected value.
constexpr char kListSelect[] = " select procname , owner , procid from 'informix' . sysprocedures";
constexpr char kIdSelect[] = " select procid from 'informix' . sysprocedures where procname = ? and owner = ?";
constexpr char kTextSelect[] = " select data from 'informix' . sysprocbody where procid = ? and datakey = 'T'";

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The calls of one static catalog read that delivered `rows` rows.
Calls catalog_read(const std::string& cursor, const char* text, int rows) {
    Calls calls = {"esql_declare_static(" + cursor + ", " + quoted(text) + ")", "esql_open(" + cursor + ")"};
    // The loop runs to rows inclusive because the fetch that finds the end is recorded too: 2 rows
    // give 3 fetches, and an empty read still gives 1.
    for (int i = 0; i <= rows; ++i) calls.push_back("esql_fetch(" + cursor + ", next)");
    calls.push_back("esql_close(" + cursor + ")");
    calls.push_back("esql_free(" + cursor + ")");
    return calls;
}

// The left operand is taken by value, so the joined list is built in a copy and neither expected
// list changes. This lets a test chain several reads with their commits in the order the client
// makes them.
Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class InfProcedureTest : public InfStatementTest {
protected:
    void TearDown() override {
        // The list was created from the context's pool, so it is given back before the base class
        // tears down. A test that added no argument has no list to destroy.
        if (arguments_) host_list_destroy(arguments_);
        InfStatementTest::TearDown();
    }

    // The arguments of CMD_CALL_PROCEDURE: host values over test storage.
    ProcCallArgument& argument(uint16_t host_type, void* value, int32_t length = 0, bool output = false) {
        // The list is made on the first argument. A test that adds none therefore sends its call
        // with a null list, which must still produce an empty pair of parentheses.
        if (!arguments_) arguments_ = host_list_create(ctx_->pool, 0);
        // The list keeps the address of the record and the tests keep references to it. A deque
        // leaves its elements in place when it grows at the end; a vector could move them and
        // leave both dangling.
        ProcCallArgument& a = records_.emplace_back();
        // Zero is the neutral state of the flags: indicator 0 means a value is present, and
        // decimal_as_text 0 means text is quoted. Tests set these after the append, which works
        // because the list refers to this same record.
        std::memset(static_cast<void*>(&a), 0, sizeof a);
        a.value = value;
        a.length = length;
        a.host_type = host_type;
        a.is_output = output ? 1 : 0;
        host_list_append(arguments_, &a);
        return a;
    }
    ProcCallArgument& text_argument(const char* text, bool output = false) {
        return argument(2, const_cast<char*>(text), static_cast<int32_t>(std::strlen(text)), output);
    }

    // CMD_CALL_PROCEDURE of the name with the arguments so far: the client's calls.
    Calls call(const char* name, ProcCallArgument* result = nullptr) {
        // The mark is taken before the send, so the answer holds this call's client calls and none
        // from the test's earlier commands.
        const size_t from = mark();
        ctx_->second_arg = u32_from_ptr(name);
        ctx_->first_arg = u32_from_ptr(arguments_);
        ctx_->third_arg = u32_from_ptr(result);
        send(CMD_CALL_PROCEDURE);
        return client_calls(from);
    }

    // The text the server received at the call's PREPARE.
    std::string prepared_call(const Calls& calls) const {
        // A recorded prepare reads esql_prepare(spid, "text"). The text is what follows this head,
        // less the last two characters, the closing quote and parenthesis. The first matching call
        // wins.
        const std::string head = "esql_prepare(spid, \"";
        for (const std::string& c : calls)
            if (c.rfind(head, 0) == 0) return c.substr(head.size(), c.size() - head.size() - 2);
        return "(not prepared)";
    }

    // A procedure of the database as the host's list holds it.
    KeyEntry entry(const char* name, int32_t id, char* owner = nullptr) {
        // The owner pointer is stored as it is, so the caller's buffer must outlive the entry. An
        // id of 0 makes the text command look the procedure up by name and owner, while a nonzero
        // id is used directly.
        KeyEntry key;
        std::memset(static_cast<void*>(&key), 0, sizeof key);
        std::strcpy(key.name, name);
        key.procedure_id = id;
        key.procedure_owner = owner;
        return key;
    }

    // The rows of the procedure's text, one chunk each.
    void text_rows(std::vector<std::string> chunks) {
        std::vector<sim::Row> rows;
        for (std::string& c : chunks) rows.push_back({Value::of_text(std::move(c))});
        sim::Rule rule = sim::query_rule(kTextSelect, {sim::column("data", Kind::FixedText, 256)}, rows);
        // The rule answers one read. A test can then add another rule for the same select, such as
        // a failing one, and have the next read meet that instead.
        rule.uses = 1;
        server_.add_rule(rule);
    }

    // CMD_GET_PROCEDURE_TEXT of the entry: its text, the pool block given back.
    std::string procedure_text(KeyEntry& key) {
        ctx_->first_arg = u32_from_ptr(&key);
        send(CMD_GET_PROCEDURE_TEXT);
        // The result is a 32-bit handle to a pool block that now belongs to the caller. The text
        // is copied before the block is freed, and the result is cleared so that no later step
        // follows a stale handle. A zero result becomes "(none)", which keeps it apart from an
        // empty text.
        char* text = ptr_from_u32<char>(ctx_->result);
        if (!text) return "(none)";
        std::string out = text;
        host_mem_free(ctx_->pool, text);
        ctx_->result = 0;
        return out;
    }

    void free_column_list() {
        if (!ctx_->column_list) return;
        // The names are blocks of their own, reachable through the list's nodes, so they are freed
        // while the list still exists. Clearing the pointer afterwards makes a second call return
        // at once.
        for (HostListNode* node = ctx_->column_list->head; node; node = node->next)
            host_mem_free(ctx_->pool, static_cast<ColumnEntry*>(node->item)->name);
        drv_list_free(ctx_->pool, ctx_->column_list);
        ctx_->column_list = nullptr;
    }

    HostList* arguments_ = nullptr;
    std::deque<ProcCallArgument> records_;
};

// ---- The execute forms ----

// CMD_PREPARE rewrites the execute form of a call; CMD_PROCEDURE_RESULT_SET
// also the data source's "name;n args".
TEST_F(InfProcedureTest, ExecuteFormsArePreparedAsProcedureCalls) {
    // In the CMD_PREPARE rows a call without parentheses gets "()" at its end, blanks and line
    // ends around the keyword collapse, and the name keeps its case. In the result-set rows ";n"
    // is cut and the rest is enclosed: "execute p;2" becomes "execute procedure  p();" with two
    // blanks. A text that already says "execute procedure", in either case, passes unchanged.
    const struct {
        uint16_t command;
        const char* text;
        const char* prepared;
    } cases[] = {
        {CMD_PREPARE, "execute upd_stock 5", "execute procedure upd_stock 5()"},
        {CMD_PREPARE, "execute upd_stock(5)", "execute procedure upd_stock(5)"},
        {CMD_PREPARE, "  EXECUTE\r\n\tUpd_Stock", "execute procedure Upd_Stock()"},
        {CMD_PREPARE, "execute p(1)  \r\n", "execute procedure p(1)  \r\n"},
        {CMD_PREPARE, "execute procedure p()", "execute procedure p()"},
        {CMD_PREPARE, "EXECUTE PROCEDURE p(1)", "EXECUTE PROCEDURE p(1)"},
        {CMD_PREPARE, "execute", "execute"},
        {CMD_PROCEDURE_RESULT_SET, "execute upd_stock;1 :a, :b", "execute procedure  upd_stock( :a, :b);"},
        {CMD_PROCEDURE_RESULT_SET, "\r\n execute p;2", "execute procedure  p();"},
        {CMD_PROCEDURE_RESULT_SET, "EXECUTE p;1\r\n:a", "execute procedure  p(\r\n:a);"},
        {CMD_PROCEDURE_RESULT_SET, "execute procedure p(1)", "execute procedure p(1)"},
    };
    const std::string statement = conn().statement_name;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        sim::Rule rule = rows_rule(c.prepared, 0);
        // The command stops after the prepare and fetches nothing, so the rule is there to be
        // matched but need not be used up.
        rule.optional = true;
        server_.add_rule(rule);
        // The flag is cleared in each round; otherwise the check below could pass on what the
        // previous case had set.
        conn().flags &= static_cast<uint8_t>(~INF_RETURNS_ROWS);
        EXPECT_EQ(run(c.command, c.text), Calls{"esql_prepare(" + statement + ", " + quoted(c.prepared) + ")"});
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_TRUE(conn().flags & INF_RETURNS_ROWS);
        EXPECT_STREQ(conn().current_statement, conn().statement_name);
        // Each case prepares under the same statement name, and the command leaves the statement
        // prepared. Freeing it here lets the next round start without it, and the call list
        // compared above ends before this free.
        esql_free(statement.c_str());
    }
}

TEST_F(InfProcedureTest, DataSourceCallLongerThanTheBufferIsRefused) {
    // The text is 13 + 17470 + 1 = 17484 bytes long. It is refused with 999 before any prepare,
    // which is why the expected call list is empty.
    const std::string text = "execute p;1 '" + std::string(17470, 'x') + "'";
    EXPECT_EQ(run(CMD_PROCEDURE_RESULT_SET, text.c_str()), Calls{});
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_STREQ(ctx_->message, "SQL statement is too long. Please reduce it to 18000 bytes.");
}

// ---- Remote procedure calls ----

TEST_F(InfProcedureTest, EveryArgumentTypeIsWrittenAsItsLiteral) {
    char quote[] = "O'Brien's";
    char raw[] = "today + 1 units day";
    double price = 2.5;
    float rate = 0.25f;
    int32_t count = -7;
    int16_t small = -3;
    uint16_t unsigned_small = 65535;
    uint32_t unsigned_long = 4000000000u;
    // The first field holds the microseconds, years count from 1900 and months from 0, so 97, 2, 5
    // is 1997-03-05. Host type 7 drops the time, type 8 replaces the date by 1900-01-01, and type
    // 9 keeps both, with 123450 microseconds written as .12345.
    HostDateTime date{123, 97, 2, 5, 13, 14, 15, 0};
    HostDateTime time{500000, 97, 2, 5, 10, 11, 12, 0};
    HostDateTime stamp{123450, 97, 2, 5, 10, 11, 12, 0};
    HostDecimal decimal{};
    argument(2, quote, static_cast<int32_t>(std::strlen(quote)));
    // With decimal_as_text set, the text goes into the call as it stands, without quotes. That
    // lets an expression such as today + 1 units day reach the server, where the argument before
    // it has its quotes doubled.
    argument(2, raw, static_cast<int32_t>(std::strlen(raw))).decimal_as_text = 1;
    argument(3, &price);
    argument(21, &rate);
    argument(5, &count);
    argument(6, &small);
    argument(19, &unsigned_small);
    argument(20, &unsigned_long);
    argument(7, &date);
    argument(8, &time);
    argument(9, &stamp);
    // This decimal is all zero bytes and holds no number. It writes nothing, which leaves two
    // commas side by side in the expected text.
    argument(4, &decimal);
    // The indicator wins over the value: the same count that was sent as -7 above is now written
    // as NULL.
    argument(5, &count).indicator = -1;
    // Three bytes of O'Brien's are O'B, and doubling the quote after the cut gives 'O''B'. The
    // length is thus counted before the quotes are doubled.
    argument(2, quote, 3);  // only the host's length is read
    const std::string sent =
        "execute procedure upd_stock('O''Brien''s',today + 1 units day,2.5,0.25,-7,-3,65535,4000000000,"
        "DATETIME (1997-03-05 00:00:00.00000) YEAR TO FRACTION(5),"
        "DATETIME (1900-01-01 10:11:12.50000) YEAR TO FRACTION(5),"
        "DATETIME (1997-03-05 10:11:12.12345) YEAR TO FRACTION(5),,NULL,'O''B');";
    server_.add_rule(rows_rule(sent, 1));
    const Calls calls = call("upd_stock");
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // The describe decides the path. With 0 columns the statement is executed directly and no
    // cursor appears; a procedure that returns columns goes through sp_curs instead.
    EXPECT_EQ(calls, (Calls{"esql_prepare(spid, " + quoted(sent) + ")", "esql_describe(spid, 0 columns)",
                            "esql_execute(spid)", "esql_free(spid)", "esql_release_memory(kind 3)"}));
}

TEST_F(InfProcedureTest, CallWithoutArgumentsAndWithAnOwner) {
    // The owner stays in front of the name, joined by its dot, and the empty argument list still
    // gets its parentheses.
    server_.add_rule(rows_rule("execute procedure informix.nightly();", 0));
    EXPECT_EQ(prepared_call(call("informix.nightly")), "execute procedure informix.nightly();");
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
}

TEST_F(InfProcedureTest, NamesThatAreNoOwnerAndIdentifierAreRefusedUnsent) {
    // The name is written into the statement without quotes, so it must be one identifier or two
    // joined by a dot. The rows break that rule by an empty part, a blank, a third part, a leading
    // digit, or a character such as a quote, a parenthesis, a semicolon or a dash. An empty call
    // list shows that nothing was prepared.
    const char* const names[] = {"",          "upd stock", "p();drop table t", "a.b.c", "1abc",
                                 "o'x.p",     ".p",        "owner.",           "p(1)",  "p--"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(name), Calls{});
        EXPECT_EQ(+ctx_->return_code, 999);
        EXPECT_STREQ(ctx_->message, "The procedure name is not a name of the form [owner.]name.");
    }
    EXPECT_EQ(call(nullptr), Calls{});
    EXPECT_EQ(+ctx_->return_code, 999);
}

TEST_F(InfProcedureTest, ValuesReturnedGoToTheResultRecordThenTheOutputArguments) {
    // The output arguments' own values go into the call like any other.
    const std::string zero_date = "DATETIME (1900-01-00 00:00:00.00000) YEAR TO FRACTION(5)";
    // Output arguments are written with their current values. A zeroed date gives month 0 + 1 and
    // day 0, hence 1900-01-00. The text buffer of 8 bytes holds an empty string and gives '', and
    // the last argument gives '' as well because its length is 0, although its buffer holds "abc".
    const std::string sent = "execute procedure totals(1,'',0," + zero_date + "," + zero_date + ",,5,'','');";
    server_.add_rule(sim::query_rule(
        sent,
        {sim::column("n", Kind::Integer), sim::column("t", Kind::Text, 20), sim::column("f", Kind::Float8),
         sim::column("d", Kind::Date), sim::column("s", Kind::TimeStamp), sim::column("m", Kind::Number, 0, 8, 2),
         sim::column("z", Kind::Integer), sim::column("v", Kind::Text, 20), sim::column("w", Kind::Text, 20),
         sim::column("extra", Kind::Integer)},
        {{Value::of_int(42), Value::of_text("a longer text"), Value::of_float(2.5), Value::of_date({1997, 3, 5}),
          Value::of_date({1997, 3, 5, 10, 11, 12, 500000}), Value::of_text("12.50"), Value::null(),
          Value::of_text("kept"), Value::of_text("no room"), Value::of_int(9)}}));
    // The result record takes the first column and does not appear in the call text. The outputs
    // take the next columns in order, and the input argument is passed over. One result and eight
    // outputs use nine columns, so the tenth, 9, is dropped.
    int32_t status = 0, in = 1, missing = 5;
    char text[8] = "", kept[8] = "";
    double real = 0;
    HostDateTime date{}, stamp{};
    HostDecimal money{};
    ProcCallArgument result{};
    result.value = &status;
    result.host_type = 5;
    argument(5, &in);
    ProcCallArgument& short_text = argument(2, text, sizeof text, true);
    argument(3, &real, 0, true);
    argument(7, &date, 0, true);
    argument(9, &stamp, 0, true);
    argument(4, &money, 0, true);
    ProcCallArgument& null_value = argument(5, &missing, 0, true);
    ProcCallArgument& text_value = argument(2, kept, sizeof kept, true);
    char no_room[4] = "abc";
    // With length 0 there is no room even for a terminator, so the value "no room" is not stored
    // and the buffer still reads "abc" afterwards.
    argument(2, no_room, 0, true);  // a text output whose host gave no length
    const Calls calls = call("totals", &result);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // The row is fetched once, and the cursor is closed and freed before the values are converted.
    // The date arrives as a day number: counting 1900-01-01 as day 1, 1997-03-05 is day 35493. The
    // statement is freed after the conversions.
    EXPECT_EQ(calls, (Calls{"esql_prepare(spid, " + quoted(sent) + ")",
                            "esql_describe(spid, 10 columns)", "esql_declare(sp_curs, spid)", "esql_open(sp_curs)",
                            "esql_fetch(sp_curs, next)", "esql_close(sp_curs)", "esql_free(sp_curs)",
                            "esql_date_to_text(35493, \"yyyy dd mm\")", "esql_datetime_to_text(4879)",
                            "esql_free(spid)", "esql_release_memory(kind 3)"}));
    EXPECT_EQ(status, 42);
    // Eight bytes hold seven characters and the terminator, so "a longer text" ends after "a
    // longe". The indicator stays 0, so the host is not told of the cut through it.
    EXPECT_STREQ(text, "a longe");  // cut to the host's buffer
    EXPECT_EQ(+short_text.indicator, 0);
    EXPECT_EQ(real, 2.5);
    // The values come back in the form the host sends them, with 97 for 1997 and 2 for March. The
    // hour 255 marks a value without a time part; a plain 0 would read as midnight.
    EXPECT_EQ((std::vector<int>{date.year, date.month, date.day, date.hour}), (std::vector<int>{97, 2, 5, 255}));
    EXPECT_EQ((std::vector<int>{stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second,
                                stamp.microseconds}),
              (std::vector<int>{97, 2, 5, 10, 11, 12, 500000}));
    // The decimal is compared through its text form, which also shows that the final zero of 12.50
    // survives the conversion.
    char money_text[45];
    host_decimal_to_text(money_text, &money);
    EXPECT_STREQ(money_text, "12.50");
    // A null sets the indicator to -1 and leaves the host's storage alone. The 5 put there
    // beforehand would be lost if a zero were written for the null.
    EXPECT_EQ(+null_value.indicator, -1);
    EXPECT_EQ(missing, 5);
    EXPECT_STREQ(kept, "kept");
    EXPECT_EQ(+text_value.indicator, 0);
    EXPECT_STREQ(no_room, "abc");
}

TEST_F(InfProcedureTest, TwoValuesForOneOutputArgumentAndAResultRecord) {
    // The text carries a single 0, the starting value of second. The result record adds no
    // argument, yet it takes the first of the two columns, which leaves the 2 for the output
    // argument.
    server_.add_rule(sim::query_rule("execute procedure pair(0);",
                                     {sim::column("a", Kind::Integer), sim::column("b", Kind::Integer)},
                                     {{Value::of_int(1), Value::of_int(2)}}));
    int32_t first = 0, second = 0;
    ProcCallArgument result{};
    result.value = &first;
    result.host_type = 5;
    argument(5, &second, 0, true);
    call("pair", &result);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST_F(InfProcedureTest, FailedCallReportsTheFirstFailureAndFreesTheStatement) {
    sim::Rule rule = rows_rule("execute procedure broken();", 0);
    // The statement is still freed and the memory released after the failure. The return code must
    // remain -674 through those later calls, and the inventory shows that no statement was left
    // behind.
    rule.reply.error = sim::Error{-674, "broken", 0};
    server_.add_rule(rule);
    const Calls calls = call("broken");
    EXPECT_EQ(+ctx_->return_code, -674);
    EXPECT_EQ(calls.back(), "esql_release_memory(kind 3)");
    EXPECT_EQ(esql::inventory().statements_not_freed, 0);
}

TEST_F(InfProcedureTest, ProcedureThatReturnedNoRowLeavesTheValuesAndAnswersNoMoreRows) {
    // The procedure describes one column, so the cursor path is taken even though no row follows.
    // The answer is then code 1, with the 5 untouched, which tells the host that nothing was
    // returned as opposed to a returned null.
    server_.add_rule(sim::query_rule("execute procedure none_yet();", {sim::column("a", Kind::Integer)}, {}));
    int32_t value = 5;
    ProcCallArgument result{};
    result.value = &value;
    result.host_type = 5;
    const Calls calls = call("none_yet", &result);
    EXPECT_EQ(+ctx_->return_code, 1);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(calls.back(), "esql_release_memory(kind 3)");
    EXPECT_EQ(esql::inventory().statements_not_freed, 0);
}

// ---- The catalog reads ----

TEST_F(InfProcedureTest, ListIsFilledFieldByFieldFromTheRows) {
    server_.add_rule(sim::query_rule(
        kListSelect,
        {sim::column("procname", Kind::FixedText, 18), sim::column("owner", Kind::FixedText, 8),
         sim::column("procid", Kind::Integer)},
        {{Value::of_text("upd_stock"), Value::of_text("informix"), Value::of_int(7)},
         {Value::of_text("read_it"), Value::of_text("bob"), Value::of_int(12)}}));
    const size_t from = mark();
    send(CMD_LIST_PROCEDURES);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // Two rows take three fetches, and the read ends with a commit of its own after the cursor has
    // been freed.
    EXPECT_EQ(client_calls(from), catalog_read("proccursor", kListSelect, 2) + Calls{"esql_commit_work()"});
    auto* list = ptr_from_u32<HostList>(ctx_->result);
    ASSERT_NE(list, nullptr);
    // The entries are copied into plain records so that owners compare as text and not as
    // pointers. The comparison also requires the rows in the order the server sent them.
    struct Row {
        std::string name, owner;
        int32_t id;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows;
    for (HostListNode* node = list->head; node; node = node->next) {
        const auto* key = static_cast<const KeyEntry*>(node->item);
        rows.push_back({key->name, key->procedure_owner, key->procedure_id});
        // Fields the select does not supply must be zero, since a host walking the entry would
        // otherwise follow a leftover table pointer or count.
        EXPECT_EQ(+key->column_count, 0);
        EXPECT_EQ(+key->table, nullptr);
    }
    EXPECT_EQ(rows, (std::vector<Row>{{"upd_stock", "informix", 7}, {"read_it", "bob", 12}}));
    drv_procedure_list_free(ctx_->pool, list);
    ctx_->result = 0;
}

TEST_F(InfProcedureTest, ListWithoutRowsOrWithAFailureAnswersNone) {
    sim::Rule empty = sim::query_rule(kListSelect, {sim::column("procname", Kind::FixedText, 18)}, {});
    // One use leaves the second read of the same select to the refusing rule added below. An empty
    // catalog answers 0 as the result with return code 0, not a list without nodes.
    empty.uses = 1;
    server_.add_rule(empty);
    send(CMD_LIST_PROCEDURES);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(+ctx_->result, 0u);

    sim::Rule refused;
    refused.match.text = kListSelect;
    refused.reply.error = sim::Error{-272, "sysprocedures", 0};
    server_.add_rule(refused);
    const size_t from = mark();
    send(CMD_LIST_PROCEDURES);
    EXPECT_EQ(+ctx_->return_code, -272);
    EXPECT_EQ(+ctx_->result, 0u);
    // The commit is made after a failed read as well, and the code of the failure, -272, is still
    // the one reported.
    EXPECT_EQ(client_calls(from).back(), "esql_commit_work()");
    EXPECT_EQ(esql::inventory().statements_not_freed, 0);
}

TEST_F(InfProcedureTest, TextOverSeveralChunksKeepsTheirBlanksAndDropsTheFinalSemicolon) {
    // The first chunk ends inside the blanks between two words.
    const std::string first = "create procedure upd_stock(n integer)\n  update stock set qty = qty - n" +
                              std::string(256 - 70, ' ');
    // The visible text is 70 bytes and the padding 186. The check pins the chunk at exactly 256,
    // so an edit to the text cannot quietly move the break out of the blanks.
    ASSERT_EQ(first.size(), 256u);
    text_rows({first, "where id = 1;\nend procedure;\n\n"});
    KeyEntry key = entry("upd_stock", 7);
    const size_t from = mark();
    const std::string text = procedure_text(key);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(client_calls(from), catalog_read("proctextcursor", kTextSelect, 2) + Calls{"esql_commit_work()"});
    // The entry already has id 7, so it is sent straight to the text select and no lookup comes
    // first.
    EXPECT_EQ(inputs_sent(from), (std::vector<std::vector<std::string>>{{"int 7"}}));
    // The 186 blanks must stay, because trimming the first chunk would join "n" and "where". Each
    // LF becomes CR LF, the semicolon after the last statement turns into a blank while the inner
    // one stays, and one more line end closes the text.
    EXPECT_EQ(text, "create procedure upd_stock(n integer)\r\n  update stock set qty = qty - n" +
                        std::string(256 - 70, ' ') + "where id = 1;\r\nend procedure \r\n\r\n\r\n");
}

TEST_F(InfProcedureTest, TextOfAnUnknownIdIsLookedUpByNameAndOwnerFirst) {
    const struct {
        const char* what;
        const char* entry_owner;
        const char* context_owner;
        const char* sent_owner;
    } cases[] = {
        {"the entry's owner", "informix", "carol", "informix"},
        {"an empty owner: the user, whatever the context's owner", "", "carol", "bob"},
        {"no owner: the user", nullptr, nullptr, "bob"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round needs the lookup again, because a new entry starts with id 0. The rule is
        // therefore good for one use and is added anew.
        sim::Rule id = sim::query_rule(kIdSelect, {sim::column("procid", Kind::Integer)}, {{Value::of_int(31)}});
        id.uses = 1;
        server_.add_rule(id);
        text_rows({"create procedure p()\nend procedure"});
        // The entry takes a writable pointer, hence the local buffer. An empty owner and a null
        // one are different inputs here, though both end in the user's name being sent.
        char owner[16] = "";
        if (c.entry_owner) std::strcpy(owner, c.entry_owner);
        KeyEntry key = entry("p", 0, c.entry_owner ? owner : nullptr);
        set(&ctx_->owner, c.context_owner);
        // The pointer itself is remembered, not its text: after the command the context must hold
        // the very same owner, even where another name was used for the lookup.
        char* const host_owner = ctx_->owner;
        const size_t from = mark();
        EXPECT_EQ(procedure_text(key), "create procedure p()\r\nend procedure\r\n");
        EXPECT_EQ(client_calls(from), catalog_read("procidcursor", kIdSelect, 1) + Calls{"esql_commit_work()"} +
                                          catalog_read("proctextcursor", kTextSelect, 1) +
                                          Calls{"esql_commit_work()"});
        EXPECT_EQ(inputs_sent(from),
                  (std::vector<std::vector<std::string>>{{"text p", std::string("text ") + c.sent_owner}, {"int 31"}}));
        // The id found is written back to the host's entry, so a later request with the same entry
        // can go to the text without a lookup.
        EXPECT_EQ(+key.procedure_id, 31);
        EXPECT_EQ(+ctx_->owner, host_owner);
    }
}

TEST_F(InfProcedureTest, TextWithoutRowsIsOneLineEndAndAFailedReadIsNone) {
    // With no chunk at all, what remains is the line end that closes a text. The host gets a block
    // holding CR LF and not a zero result, which is kept for a failed read.
    text_rows({});
    KeyEntry key = entry("p", 7);
    EXPECT_EQ(procedure_text(key), "\r\n");

    sim::Rule refused;
    refused.match.text = kTextSelect;
    refused.reply.error = sim::Error{-272, "sysprocbody", 0};
    server_.add_rule(refused);
    EXPECT_EQ(procedure_text(key), "(none)");
    EXPECT_EQ(+ctx_->return_code, -272);
}

// A text of bare LF line ends grows by one byte a line: far more than the
// slack behind a text when it has thousands of lines.
TEST_F(InfProcedureTest, TextWithThousandsOfBareLineEndsFitsItsBlock) {
    // Twelve chunks of 256 line ends are 3072 bytes that become 6144. The block must be sized by
    // the number of line ends, since a fixed reserve would be overrun.
    std::vector<std::string> chunks(12, std::string(256, '\n'));
    chunks.push_back("end procedure");
    text_rows(chunks);
    KeyEntry key = entry("p", 7);
    std::string expected;
    for (int i = 0; i < 12 * 256; ++i) expected += "\r\n";
    EXPECT_EQ(procedure_text(key), expected + "end procedure\r\n");
}

TEST_F(InfProcedureTest, ParametersAreReadFromTheDeclarationsOfTheText) {
    // The declaration is laid out to test the parser: a comma inside decimal(8,2) that must not
    // split a parameter, a line break between two of them, a default to pass over, and a returning
    // clause whose integer is not a parameter.
    text_rows({"create procedure upd_stock(item_no INTEGER, qty decimal(8,2),\n  note char(10) default 'x', "
               "flag int)\nreturning integer;\nend procedure"});
    KeyEntry key = entry("upd_stock", 7);
    ctx_->first_arg = u32_from_ptr(&key);
    send(CMD_DESCRIBE_PROCEDURE);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // The parameters are delivered in column_list, so the result stays 0 and the text read on the
    // way is not handed out.
    EXPECT_EQ(+ctx_->result, 0u);
    ASSERT_NE(+ctx_->column_list, nullptr);
    struct Parameter {
        std::string name;
        int ordinal, host_type, length;
        bool operator==(const Parameter&) const = default;
    };
    std::vector<Parameter> parameters;
    for (HostListNode* node = ctx_->column_list->head; node; node = node->next) {
        const auto* column = static_cast<const ColumnEntry*>(node->item);
        parameters.push_back({column->name, column->column_number, column->host_type, column->length});
    }
    // Ordinals count from 1 in the order of declaration. INTEGER and decimal are recognised in
    // either case, char(10) keeps its length of 10, and the spelling int gets 0xFFFF where INTEGER
    // gets 5.
    EXPECT_EQ(parameters, (std::vector<Parameter>{{"item_no", 1, 5, 0},
                                                  {"qty", 2, 4, 16},
                                                  {"note", 3, 1, 10},
                                                  {"flag", 4, 0xFFFF, 0}}));
    free_column_list();
}

TEST_F(InfProcedureTest, NoParameterListForAnEmptyDeclarationOrAnUnreadableText) {
    text_rows({"create procedure nightly()\nend procedure;"});
    KeyEntry key = entry("nightly", 7);
    ctx_->first_arg = u32_from_ptr(&key);
    send(CMD_DESCRIBE_PROCEDURE);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // An empty pair of parentheses gives no list at all, with return code 0. The host must
    // therefore read a null list together with the return code.
    EXPECT_EQ(+ctx_->column_list, nullptr);

    sim::Rule refused;
    refused.match.text = kTextSelect;
    refused.reply.error = sim::Error{-272, "sysprocbody", 0};
    server_.add_rule(refused);
    send(CMD_DESCRIBE_PROCEDURE);
    EXPECT_EQ(+ctx_->column_list, nullptr);
    EXPECT_EQ(+ctx_->result, 0u);
}

// Each command run with its first, second, ... allocation failing: "Not
// Enough memory", no answer half made, and nothing left allocated.
TEST_F(InfProcedureTest, CommandsLeaveNothingBehindWhenMemoryRunsOut) {
    // These rules have no limit on their uses, because each command is sent again for every
    // allocation that is made to fail.
    server_.add_rule(sim::query_rule(
        kListSelect,
        {sim::column("procname", Kind::FixedText, 18), sim::column("owner", Kind::FixedText, 8),
         sim::column("procid", Kind::Integer)},
        {{Value::of_text("a"), Value::of_text("bob"), Value::of_int(7)},
         {Value::of_text("b"), Value::of_text("bob"), Value::of_int(8)}}));
    // Two chunks make the read pass its first 256 bytes, and the parameter declarations lie in the
    // second. The failing allocations thus cover joining the text as well as building the two
    // column entries.
    sim::Rule text = sim::query_rule(kTextSelect, {sim::column("data", Kind::FixedText, 256)},
                                     {{Value::of_text(std::string(256, 'x'))},
                                      {Value::of_text(" p(a integer, b char(4))")}});
    server_.add_rule(text);
    // The rule matches while second is still 0. A failed run that had already stored the 2 would
    // make the next one send two(2) and miss the rule, so the text also checks that no output is
    // written early.
    server_.add_rule(sim::query_rule("execute procedure two(0);",
                                     {sim::column("a", Kind::Integer), sim::column("b", Kind::Integer)},
                                     {{Value::of_int(1), Value::of_int(2)}}));
    KeyEntry key = entry("p", 7);
    int32_t first = 0, second = 0;
    ProcCallArgument result{};
    result.value = &first;
    result.host_type = 5;
    argument(5, &second, 0, true);
    // A return code of 0 means that no allocation failed any more, which ends the repetition for
    // that command.
    const auto succeeded = [](const DriverContext* ctx) { return ctx->return_code == 0; };
    run_until_memory_suffices(std::vector<AllocationFailureCase>{
        {.what = "list",
         .send = [this] { send(CMD_LIST_PROCEDURES); },
         .give_back =
             [this] {
                 // A run that failed leaves the result at 0, so there is something to give back
                 // just when an answer was made.
                 if (ctx_->result) drv_procedure_list_free(ctx_->pool, ptr_from_u32<HostList>(ctx_->result));
                 ctx_->result = 0;
             },
         .ran_through = succeeded},
        {.what = "text",
         .send = [&] {
             ctx_->first_arg = u32_from_ptr(&key);
             send(CMD_GET_PROCEDURE_TEXT);
         },
         .give_back =
             [this] {
                 if (ctx_->result) host_mem_free(ctx_->pool, ptr_from_u32<char>(ctx_->result));
                 ctx_->result = 0;
             },
         .ran_through = succeeded},
        {.what = "parameters",
         .send = [&] {
             ctx_->first_arg = u32_from_ptr(&key);
             send(CMD_DESCRIBE_PROCEDURE);
         },
         .give_back = [this] { free_column_list(); },
         .ran_through = succeeded},
        {.what = "call", .send = [&] { call("two", &result); }, .ran_through = succeeded},
    });
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

}  // namespace
