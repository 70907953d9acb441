// The procedure painter's commands: the list of procedures, their source
// text and their arguments described in both modes.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/oracle/tests/ora_procedure_test_support.h"

namespace {

using namespace proc_test;
using sim::column;
using sim::Kind;
using sim::Value;

// Compared with the sent statement to the letter. It asks for no order, so the list keeps the
// order in which the server returns the rows.
constexpr const char* kListSql =
    "SELECT OWNER, OBJECT_NAME FROM SYS.ALL_OBJECTS WHERE STATUS = 'VALID' AND (OBJECT_TYPE = 'PROCEDURE' OR "
    "OBJECT_TYPE = 'FUNCTION' )";

class OraProcedureListTest : public OraProcedureTest {
protected:
    // The host's record of a procedure.
    KeyEntry* procedure(const char* owner, const char* name) {
        // The record is reused, so it is cleared first; otherwise has_result and result_host_type
        // of an earlier case could pass for fresh answers.
        key_ = KeyEntry{};
        // Copies one byte less than the field holds; the cleared record supplies the terminator.
        std::strncpy(key_.name, name, sizeof key_.name - 1);
        // The owner is pointed to and not copied, so the string must live until the command has
        // run. The tests pass literals.
        key_.procedure_owner = const_cast<char*>(owner);
        ctx_->first_arg = u32_from_ptr(&key_);
        return &key_;
    }
    // Borrowed pointers in list order; no list gives an empty vector.
    std::vector<ColumnEntry*> described() const {
        std::vector<ColumnEntry*> entries;
        for (HostListNode* n = ctx_->column_list ? ctx_->column_list->head : nullptr; n; n = n->next)
            entries.push_back(static_cast<ColumnEntry*>(n->item));
        return entries;
    }
    // Gives the host's column list back to the pool.
    void drop_column_list() {
        // Names and entries go first, while the list that leads to them still stands; destroying
        // the list does not free its items.
        for (ColumnEntry* e : described()) {
            host_mem_free(ctx_->pool, e->name);
            host_mem_free(ctx_->pool, e);
        }
        if (ctx_->column_list) host_list_destroy(ctx_->column_list);
        // Cleared so that nothing reaches the freed list through the context.
        ctx_->column_list = nullptr;
    }
    KeyEntry key_{};
};

TEST_F(OraProcedureListTest, ListsEachProcedureWithItsOwner) {
    open();
    // RAISE_SALARY exists under two owners, and both must be listed, each with its own owner.
    server_.add_rule(sim::query_rule(kListSql, {column("OWNER", Kind::Text, 30), column("OBJECT_NAME", Kind::Text, 30)},
                                     {{Value::of_text("SCOTT"), Value::of_text("RAISE_SALARY")},
                                      {Value::of_text("HR"), Value::of_text("RAISE_SALARY")},
                                      {Value::of_text("SCOTT"), Value::of_text("BONUS")}}));
    send(CMD_LIST_PROCEDURES);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(statements(), std::vector<std::string>{kListSql});
    // The list belongs to the caller from here on, who frees the owner string and the record of
    // every item and then the list itself.
    auto* list = ptr_from_u32<HostList>(ctx_->result);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> listed;
    for (HostListNode* n = list->head; n; n = n->next) {
        const auto* k = static_cast<const KeyEntry*>(n->item);
        listed.push_back(std::string(k->procedure_owner) + "." + k->name);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"SCOTT.RAISE_SALARY", "HR.RAISE_SALARY", "SCOTT.BONUS"}));
    // A second pass, because the names read above live in these records. The nodes belong to the
    // list, so stepping on after freeing an item is fine.
    for (HostListNode* n = list->head; n; n = n->next) {
        auto* k = static_cast<KeyEntry*>(n->item);
        host_mem_free(ctx_->pool, k->procedure_owner);
        host_mem_free(ctx_->pool, k);
    }
    host_list_destroy(list);
}

TEST_F(OraProcedureListTest, AFailedListAnswersNullWithTheServersError) {
    open();
    sim::Reply refused;
    refused.error = sim::Error{942, "ORA-00942: table or view does not exist"};
    run(kListSql, refused);
    // Taken after the rule is set and before the command, so any difference comes from the failed
    // listing.
    const int before = live();
    send(CMD_LIST_PROCEDURES);
    EXPECT_EQ(+ctx_->return_code, 942);
    EXPECT_STREQ(ctx_->message, "ORA-00942: table or view does not exist");
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(live(), before) << "the list and its records are given back";
}

TEST_F(OraProcedureListTest, SourceTextDoublesQuotesInTheNamesAndJoinsTheLines) {
    open();
    // Each quote inside a name is doubled, so O'HARA arrives as 'O''HARA' and does not end the
    // literal early.
    const char* sql =
        "SELECT TEXT FROM SYS.ALL_SOURCE WHERE NAME = 'O''HARA' AND OWNER = 'SC''OTT' ORDER BY SYS.ALL_SOURCE.LINE";
    server_.add_rule(sim::query_rule(sql, {column("TEXT", Kind::Text, 2000)},
                                     {{Value::of_text("PROCEDURE O'HARA IS\n")},
                                      {Value::of_text("\tBEGIN NULL;\r\n")},
                                      {Value::of_text("END;")}}));
    procedure("SC'OTT", "O'HARA");
    send(CMD_GET_PROCEDURE_TEXT);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(statements(), std::vector<std::string>{sql});
    // The text starts with one blank. In each row, tab, carriage return and line feed turn into
    // one blank each, and then a line end is added: "\tBEGIN NULL;\r\n" becomes a blank, "BEGIN
    // NULL;", two blanks and "\r\n". A row without a line end, such as "END;", still gets one.
    EXPECT_STREQ(ptr_from_u32<char>(ctx_->result), " PROCEDURE O'HARA IS \r\n BEGIN NULL;  \r\nEND;\r\n");
    host_mem_free(ctx_->pool, ptr_from_u32<char>(ctx_->result));
}

TEST_F(OraProcedureListTest, SourceWithoutLinesIsOneBlankAndAFailedReadKeepsWhatItRead) {
    open();
    const char* none = "SELECT TEXT FROM SYS.ALL_SOURCE WHERE NAME = 'P' AND OWNER = 'SCOTT' ORDER BY SYS.ALL_SOURCE.LINE";
    server_.add_rule(sim::query_rule(none, {column("TEXT", Kind::Text, 2000)}, {}));
    procedure("SCOTT", "P");
    send(CMD_GET_PROCEDURE_TEXT);
    EXPECT_EQ(+ctx_->return_code, 0);
    // No rows leave just the blank that every text starts with, so the host gets a string and not
    // a null.
    EXPECT_STREQ(ptr_from_u32<char>(ctx_->result), " ");
    host_mem_free(ctx_->pool, ptr_from_u32<char>(ctx_->result));

    const char* broken = "SELECT TEXT FROM SYS.ALL_SOURCE WHERE NAME = 'Q' AND OWNER = 'SCOTT' ORDER BY SYS.ALL_SOURCE.LINE";
    // The runner fetches five 2000-byte rows at a time; the second round trip fails.
    std::vector<sim::Row> lines;
    // Starts with the same leading blank and takes only the lines of the first round trip.
    std::string expected = " ";
    for (int i = 1; i <= 7; ++i) {
        lines.push_back({Value::of_text("line " + std::to_string(i))});
        if (i <= 5) expected += "line " + std::to_string(i) + "\r\n";
    }
    sim::Rule rule = sim::query_rule(broken, {column("TEXT", Kind::Text, 2000)}, lines);
    // The error strikes in the second fetch, after row 6. Rows 1 to 5 came with the first fetch
    // and are kept, while row 6 is lost with the round trip that failed.
    rule.reply.results[0].fetch_error_after = 6;
    rule.reply.results[0].fetch_error = sim::Error{1013, "ORA-01013: user requested cancel of current operation"};
    server_.add_rule(rule);
    procedure("SCOTT", "Q");
    send(CMD_GET_PROCEDURE_TEXT);
    // A read that breaks off counts as a success with the text gathered so far.
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(ctx_->message[0], '\0');
    EXPECT_EQ(ptr_from_u32<char>(ctx_->result), expected);
    host_mem_free(ctx_->pool, ptr_from_u32<char>(ctx_->result));
}

// One description and what each mode makes of it.
struct DescribeCase {
    const char* what;
    std::vector<sim::ProcedureArgument> arguments;
    // Mode 0 takes IN arguments only, passes over cursor variables with their rows and ignores a
    // function's result. Mode 1 lists outputs and cursor variables, and reports the result in the
    // key record.
    uint8_t mode;
    std::string message;                   // expected message; empty for a list
    std::vector<std::string> columns;      // "name host_type length position output" per entry
    // Both stay 0 unless a function is described in mode 1.
    uint16_t has_result, result_host_type;
};

// Puts an entry on one line so that whole lists can be compared and printed: "ID 5 22 1 0" is host
// type 5, length 22, position 1, not an output.
std::string shown(const ColumnEntry* e) {
    return std::string(e->name) + " " + std::to_string(e->host_type) + " " + std::to_string(e->length) + " " +
           std::to_string(e->column_number) + " " + std::to_string(e->is_output);
}

TEST_F(OraProcedureListTest, DescribesArgumentsInEachMode) {
    const std::string long_name(30, 'R');  // fills the 30 bytes of its name, with no terminator
    // Precision and scale choose the host type of a number: 10 digits without decimals give 5, 10
    // with 2 decimals give 4, and no precision at all gives 3, as FLOAT does. Positions are the
    // server's, so LAST keeps position 3 although the cursor variable before it is left out of the
    // list.
    const DescribeCase cases[] = {
        {"types of IN arguments",
         {arg("ID", kNumber, Mode::In, 1, 0, 22, 10, 0), arg("AMOUNT", kNumber, Mode::In, 2, 0, 22, 10, 2),
          arg("ANY_NUMBER", kNumber, Mode::In, 3, 0, 22), arg("RATE", kFloat, Mode::In, 4, 0, 22, 126, -127),
          arg("NAME", kVarchar2, Mode::In, 5, 0, 40), arg("SINCE", kDate, Mode::In, 6, 0, 7)},
         0, "",
         {"ID 5 22 1 0", "AMOUNT 4 22 2 0", "ANY_NUMBER 3 22 3 0", "RATE 3 22 4 0", "NAME 2 40 5 0", "SINCE 9 7 6 0"},
         0, 0},
        {"an overloaded name, mode 0", {arg("A", kNumber), [] { auto a = arg("A", kDate); a.overload = 2; return a; }()},
         0, "Error, stored procedure has more than one definition", {}, 0, 0},
        {"an overloaded name, mode 1", {[] { auto a = arg("A", kNumber); a.overload = 1; return a; }()}, 1,
         "Error, stored procedure has more than one definition", {}, 0, 0},
        {"OUT in mode 0", {arg("ID", kNumber), arg("TOTAL", kNumber, Mode::Out, 2)}, 0,
         "Invalid stored procedure parameter mode of 'OUT' on 'TOTAL', please change to 'IN'", {}, 0, 0},
        {"OUT in mode 1", {arg("ID", kNumber), arg("TOTAL", kNumber, Mode::Out, 2), arg("BOTH", kVarchar2, Mode::InOut, 3)},
         1, "", {"ID 3 0 1 0", "TOTAL 3 0 2 1", "BOTH 2 0 3 1"}, 0, 0},
        {"a cursor variable and its rows in mode 0",
         {arg("DEPT", kNumber), arg("ROWS_OUT", kCursor, Mode::InOut, 2), arg("", kRecord, Mode::InOut, 2, 1),
          arg("ENAME", kVarchar2, Mode::InOut, 2, 2, 10), arg("LAST", kDate, Mode::In, 3)},
         0, "", {"DEPT 3 0 1 0", "LAST 9 0 3 0"}, 0, 0},
        {"a cursor variable's rows in mode 1",
         {arg("ROWS_OUT", kCursor, Mode::InOut, 1), arg("", kRecord, Mode::InOut, 1, 1)}, 1,
         "Invalid stored procedure parameter type of 'COMPOSITE' on 'ROWS_OUT'", {}, 0, 0},
        {"a cursor variable alone in mode 1", {arg("ROWS_OUT", kCursor, Mode::InOut, 1)}, 1, "",
         {"ROWS_OUT 15 0 1 1"}, 0, 0},
        {"a record's component names the entry before it", {arg(long_name.c_str(), kRecord), arg("F", kNumber, Mode::In, 1, 1)},
         0, "Invalid stored procedure parameter type of 'COMPOSITE' on '" + long_name + "'", {}, 0, 0},
        {"a function in mode 1", {arg("", kDate, Mode::Out, 0), arg("ID", kNumber, Mode::In, 1)}, 1, "",
         {"ID 3 0 1 0"}, 1, 9},
        {"a function in mode 0", {arg("", kDate, Mode::Out, 0), arg("ID", kNumber, Mode::In, 1)}, 0, "",
         {"ID 3 0 1 0"}, 0, 0},
        {"no arguments", {arg("", 0, Mode::In, 0)}, 1, "", {}, 0, 0},
    };
    open();
    for (const DescribeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case describes the same name anew, so the latest description has to win over the
        // earlier ones.
        describe("SCOTT.P", c.arguments);
        KeyEntry* key = procedure("SCOTT", "P");
        ctx_->proc_describe_mode = c.mode;
        // Starts from null, so that a refused description can be seen to have left the host's
        // pointer alone.
        ctx_->column_list = nullptr;
        const int before = live();
        send(CMD_DESCRIBE_PROCEDURE);
        EXPECT_EQ(ctx_->message, c.message);
        if (!c.message.empty()) {
            EXPECT_EQ(+ctx_->return_code, 999);
            EXPECT_EQ(+ctx_->column_list, nullptr) << "left as the host passed it";
            EXPECT_EQ(live(), before);
            // A refusal has no list to read or free.
            continue;
        }
        ASSERT_EQ(+ctx_->return_code, 0);
        std::vector<std::string> got;
        for (const ColumnEntry* e : described()) got.push_back(shown(e));
        EXPECT_EQ(got, c.columns);
        EXPECT_EQ(+key->has_result, c.has_result);
        EXPECT_EQ(+key->result_host_type, c.result_host_type);
        drop_column_list();
        EXPECT_EQ(live(), before) << "the description block is freed";
    }
    // Owner and name are joined with a dot, and the length counts all 7 characters of SCOTT.P. The
    // journal is not cleared in the loop, so this is the call of the first case.
    EXPECT_EQ(call_details("odessp").front(), "'SCOTT.P' length=7");
}

TEST_F(OraProcedureListTest, AnUnknownProcedureReportsTheServersError) {
    open();
    // Nothing was described under this name, so the server itself refuses it. The empty owner must
    // not leave a leading dot, which would make the length 8.
    procedure("", "NOWHERE");
    send(CMD_DESCRIBE_PROCEDURE);
    EXPECT_EQ(+ctx_->return_code, 4043);
    EXPECT_STREQ(ctx_->message, "ORA-04043: object NOWHERE does not exist");
    EXPECT_EQ(call_details("odessp"), std::vector<std::string>{"'NOWHERE' length=7"}) << "no owner, no dot";
}

}  // namespace
