// Procedure calls with output arguments: "execute" statements prepared into
// PL/SQL blocks with OUT arguments bound to records, and CMD_CALL_PROCEDURE
// with the host's argument records.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "db/common/sql_records.h"
#include "db/oracle/tests/ora_procedure_test_support.h"
#include "platform/oci/oci.h"

namespace {

using namespace proc_test;
using sim::column;
using sim::Kind;
using sim::Value;

// Collects the records in list order, so the tests can index them by output argument; a connection
// without a list gives an empty vector. The pointers are borrowed: the next prepare releases the
// records, so read them before it.
std::vector<OraOutParam*> records_of(const OraConnection* conn) {
    std::vector<OraOutParam*> records;
    for (HostListNode* n = conn->out_params ? conn->out_params->head : nullptr; n; n = n->next)
        records.push_back(static_cast<OraOutParam*>(n->item));
    return records;
}

// The time parts default to midnight, so a plain date needs only three numbers.
sim::DateTime when(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return {y, mo, d, h, mi, s}; }

constexpr const char* kGetLinesBlock = "BEGIN QSDBMS.GET_LINES(:lines,:numlines); END;";

// ---- "execute" statements ----

struct BlockCase {
    const char* what;
    std::vector<sim::ProcedureArgument> arguments;
    const char* statement;
    // Compared to the last blank. A function's ":rc :=" stands where the other blocks keep a run
    // of blanks, and the text ends with a blank after "END;".
    const char* block;
    std::vector<std::string> binds;  // obndra calls
};

// The host's own arguments stay as they were written, and the driver adds each output by name, as
// in "B=>:B", so its place in the list does not matter. A comma goes in front only when the host's
// list has content: "p(1)" gives "p(1 ,B=>:B)", but "p()" gives "p( B=>:B)".
TEST_F(OraProcedureTest, ExecuteStatementsBecomeBlocksWithNamedOutputs) {
    // In "execute p(f(1, 2), ')')" the first closing parenthesis belongs to f and the second is
    // quoted, so only the third ends the list and takes ",C=>:C" in front of it. Where the
    // description gives no size, text is bound with a default: 2000 bytes for VARCHAR2 and 255 for
    // CHAR, while V keeps its described 20.
    const BlockCase cases[] = {
        {"an IN and an OUT argument", {arg("A", kNumber), arg("B", kNumber, Mode::Out, 2, 0, 22)}, "execute p(1)",
         "BEGIN         p(1 ,B=>:B); END; ", {":B type=5 size=44"}},
        {"no argument list", {arg("B", kNumber, Mode::Out)}, "execute p", "BEGIN         p(B=>:B); END; ",
         {":B type=5 size=44"}},
        {"an empty argument list", {arg("B", kNumber, Mode::Out)}, "execute p()", "BEGIN         p( B=>:B); END; ",
         {":B type=5 size=44"}},
        {"a function", {arg("", kDate, Mode::Out, 0, 0, 7), arg("A", kNumber)}, "execute p(1)",
         "BEGIN :rc :=  p(1 ); END; ", {":rc type=12 size=7"}},
        {"parentheses and quotes inside the list",
         {arg("A", kVarchar2), arg("B", kVarchar2, Mode::In, 2), arg("C", kVarchar2, Mode::Out, 3)},
         "execute p(f(1, 2), ')')", "BEGIN         p(f(1, 2), ')' ,C=>:C); END; ", {":C type=1 size=2000"}},
        {"IN arguments only", {arg("A", kVarchar2)}, "execute p('x')", "BEGIN         p('x' ); END; ", {}},
        {"each output type",
         {arg("C", kChar, Mode::Out, 1), arg("F", kFloat, Mode::Out, 2, 0, 22, 126, -127),
          arg("D", kDate, Mode::Out, 3, 0, 7), arg("V", kVarchar2, Mode::Out, 4, 0, 20)},
         "execute p", "BEGIN         p(C=>:C,F=>:F,D=>:D,V=>:V); END; ",
         {":C type=96 size=255", ":F type=5 size=44", ":D type=12 size=7", ":V type=1 size=20"}},
        {"white space and case", {arg("A", kNumber), arg("B", kNumber, Mode::Out, 2)}, "  EXECUTE\r\n  p\r\n(1)",
         "BEGIN         p(1 ,B=>:B); END; ", {":B type=5 size=44"}},
    };
    open();
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The checks below expect the whole journal to hold one statement and one parse, so what
        // the previous case left must go first.
        server_.clear_journal();
        describe("P", c.arguments);
        run(c.block, {}, 1);  // two cases build the same block
        send_text(CMD_PREPARE, c.statement);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(statements(), std::vector<std::string>{c.block});
        EXPECT_EQ(call_details("oparse"), std::vector<std::string>{"deferred=1 language=1"});
        EXPECT_EQ(call_details("obndra"), c.binds);
        EXPECT_EQ(conn()->out_params_open, 1);
        EXPECT_EQ(records_of(conn()).size(), c.binds.size());
        EXPECT_EQ(conn()->procedure_executed, 0) << "without a cursor variable the host's execute runs it";
        EXPECT_EQ(count_calls("oexec"), 0);
    }
}

// Prepare creates and binds the records, and the host's execute then fills them, so the values may
// be read only after the second command.
TEST_F(OraProcedureTest, TheHostsExecuteLeavesTheOutputValuesInTheRecords) {
    open();
    describe("P", {arg("N", kNumber, Mode::Out, 1, 0, 22), arg("D", kDate, Mode::Out, 2, 0, 7),
                   arg("S", kVarchar2, Mode::Out, 3, 0, 20), arg("X", kNumber, Mode::Out, 4, 0, 22)});
    sim::Reply reply;
    reply.outputs = {{":N", Value::of_decimal("42.5")},
                     {":D", Value::of_date(when(1995, 3, 7, 10, 20, 30))},
                     {":S", Value::of_text("hello")},
                     {":X", Value::null()}};
    // The rule has single blanks where the driver sends a padded block, so the match has to
    // overlook white space; the exact text is checked in the test above.
    run("BEGIN p(N=>:N,D=>:D,S=>:S,X=>:X); END;", reply);
    send_text(CMD_PREPARE, "execute p");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    send(CMD_EXECUTE);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(count_calls("oexec"), 1);
    const std::vector<OraOutParam*> r = records_of(conn());
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0]->indicator, 0);
    // Numbers are bound as strings, so the record holds readable digits and not Oracle's internal
    // number format.
    EXPECT_STREQ(r[0]->value, "42.5");
    // Oracle's 7-byte date: century and year each plus 100 (19 gives 119, 95 gives 195), month and
    // day as they are, then hour, minute and second each plus 1 (10:20:30 gives 11, 21, 31).
    const unsigned char date[7] = {119, 195, 3, 7, 11, 21, 31};
    // Compared as bytes because this format has no terminator.
    EXPECT_EQ(std::memcmp(r[1]->value, date, 7), 0);
    EXPECT_EQ(r[2]->returned_length, 5);
    EXPECT_EQ(std::string(r[2]->value), "hello");
    // An indicator of -1 marks a null; the value buffer says nothing then and is not looked at.
    EXPECT_EQ(r[3]->indicator, -1);
}

TEST_F(OraProcedureTest, ArgumentsTheBlockCannotBindAreRefused) {
    // A name that fills a 30-byte field to the end leaves no terminator behind it, so the message
    // has to stop by length.
    const std::string long_name(30, 'R');
    // In the third case F sits one level below the record, and the message names the record
    // because that is the entry before it. In the fourth, a second overload number under the same
    // name is enough for a refusal, whatever the modes and types are.
    struct Case {
        std::vector<sim::ProcedureArgument> arguments;
        std::string message;
    } cases[] = {
        {{arg("A", kNumber), arg("TOTAL", kNumber, Mode::InOut, 2)},
         "Invalid stored procedure parameter mode of 'IN OUT' on 'TOTAL', please change to either 'IN' or 'OUT'"},
        {{arg("FLAG", kBoolean, Mode::Out)}, "Invalid stored procedure parameter type of 'BOOLEAN' on 'FLAG'"},
        {{arg(long_name.c_str(), kRecord), arg("F", kNumber, Mode::In, 1, 1)},
         "Invalid stored procedure parameter type of 'COMPOSITE' on '" + long_name + "'"},
        {{arg("A", kNumber), [] { auto a = arg("A", kDate); a.overload = 2; return a; }()},
         "Error, stored procedure has more than one definition"},
    };
    open();
    // Puts a text in place before the blocks are counted, so that send_text in the loop replaces
    // one text with another and the count can stay equal.
    qshost::set_text(ctx_, &ctx_->text, "x");
    const int before = live();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        server_.clear_journal();
        describe("P", c.arguments);
        send_text(CMD_PREPARE, "execute p(1)");
        EXPECT_EQ(+ctx_->return_code, 999);
        EXPECT_EQ(ctx_->message, c.message);
        EXPECT_TRUE(statements().empty()) << "nothing is parsed or bound";
        EXPECT_EQ(conn()->out_params, nullptr);
        EXPECT_EQ(live(), before);
    }
}

// A cursor variable has no columns to describe until the block has opened it, so a prepare with
// such an argument also executes the block. The host's own execute must then do nothing, or the
// procedure would run twice.
TEST_F(OraProcedureTest, CursorVariablesAreOpenBeforeTheHostDescribesThem) {
    open();
    // Five entries give three binds: the record and ENAME, at levels 1 and 2, only describe the
    // rows of C1 and are not arguments themselves.
    describe("P", {arg("C1", kCursor, Mode::InOut, 1), arg("", kRecord, Mode::InOut, 1, 1),
                   arg("ENAME", kVarchar2, Mode::InOut, 1, 2, 10), arg("C2", kCursor, Mode::Out, 2),
                   arg("N", kNumber, Mode::Out, 3)});
    sim::Reply reply;
    reply.cursors[":C1"] = rows_of({column("ENAME", Kind::Text, 10)}, {{Value::of_text("KING")}, {Value::of_text("FORD")}});
    reply.cursors[":C2"] = rows_of({column("DEPTNO", Kind::Integer)}, {{Value::of_int(10)}});
    reply.outputs[":N"] = Value::of_int(3);
    run("BEGIN p(C1=>:C1,C2=>:C2,N=>:N); END;", reply);
    // Counted before any statement text is set, which is why the text is dropped again ahead of
    // the final comparison.
    const int before = live();
    send_text(CMD_PREPARE, "execute p");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(last_statement(), "BEGIN         p(C1=>:C1,C2=>:C2,N=>:N); END; ");
    EXPECT_EQ(call_details("obndra"),
              (std::vector<std::string>{":C1 type=102 size=64", ":C2 type=102 size=64", ":N type=5 size=44"}));
    EXPECT_EQ(count_calls("oexec"), 1) << "executed by the prepare";
    // This flag is what distinguishes the prepared and already executed block from the plain one,
    // where it stays 0.
    EXPECT_EQ(conn()->procedure_executed, 1);

    const std::vector<OraOutParam*> r = records_of(conn());
    ASSERT_EQ(r.size(), 3u);
    EXPECT_STREQ(r[2]->value, "3");
    // The first result set, read as the host-variable path reads it.
    auto* c1 = reinterpret_cast<OciArea*>(r[0]->value);
    // The name length works both ways: it goes in as the room in the buffer, 20, and comes back as
    // the length of the name, 5 for ENAME.
    int32_t size = 0, name_length = 20;
    int16_t type = 0;
    char name[20];
    ASSERT_EQ(odescr(c1, 1, &size, &type, name, &name_length, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(name, static_cast<size_t>(name_length)), "ENAME");
    // Ten characters of ENAME and a terminator make 11 bytes for each row. The two rows lie back
    // to back because one fetch fills both, and the length 11 given to odefin is also the step
    // between them.
    char names[2][11] = {};
    ASSERT_EQ(odefin(c1, 1, names, 11, OCI_TYPE_STRING, -1, nullptr, nullptr, -1, -1, nullptr, nullptr), 0);
    ofen(c1, 2);
    EXPECT_STREQ(names[0], "KING");
    EXPECT_STREQ(names[1], "FORD");

    send(CMD_EXECUTE);
    EXPECT_EQ(count_calls("oexec"), 1) << "the host's execute is skipped";
    server_.add_rule(sim::query_rule("SELECT 1 FROM DUAL", {column("1", Kind::Integer)}, {}));
    // Any new prepare has to give up the cursors of the previous block, even when the new
    // statement is a plain query.
    send_text(CMD_PREPARE, "SELECT 1 FROM DUAL");
    EXPECT_EQ(count_calls("ocan"), 2);
    EXPECT_EQ(count_calls("oclose"), 2) << "the next prepare closes both cursor variables";
    EXPECT_EQ(conn()->out_params, nullptr);
    EXPECT_EQ(conn()->out_params_open, 0);
    send(CMD_CANCEL);
    // The statement text counts as a live block too, so it must be gone before the comparison.
    qshost::set_text(ctx_, &ctx_->text, nullptr);
    EXPECT_EQ(live(), before) << "records and block text given back";
}

// Here the block fails inside the prepare. Its records are freed at once, so the host's cursor
// must not keep binds that point into them, because a later execute would write to freed memory.
TEST_F(OraProcedureTest, AFailedExecutionInThePrepareLeavesNoBindsBehind) {
    open();
    describe("P", {arg("C", kCursor, Mode::Out, 1), arg("N", kNumber, Mode::Out, 2)});
    sim::Rule failing;
    failing.match.text = "BEGIN p(C=>:C,N=>:N); END;";
    failing.reply.error = sim::Error{6550, "ORA-06550: line 1, column 7: PLS-00201: identifier must be declared"};
    // The failing rule answers once. The same block sent again would meet the second rule and
    // succeed, so a stray execution shows up in the journal and is not hidden behind another
    // error.
    failing.uses = 1;
    server_.add_rule(failing);
    sim::Reply reply;
    reply.cursors[":C"] = rows_of({column("A", Kind::Integer)}, {{Value::of_int(1)}});
    reply.outputs[":N"] = Value::of_int(3);
    run(failing.match.text, reply);
    const int before = live();
    send_text(CMD_PREPARE, "execute p");
    EXPECT_EQ(+ctx_->return_code, 6550);
    EXPECT_EQ(conn()->out_params, nullptr);
    // No parsed text may be left waiting, or the host's execute would take up the failed block
    // again.
    EXPECT_EQ(conn()->deferred_sql, nullptr);
    // The journal already holds the failed execution with its binds, so only calls after this
    // point are judged.
    const size_t executed = call_details("oexec").size();
    send(CMD_EXECUTE);
    const std::vector<std::string> later = call_details("oexec");
    // Passes with no further execution as well; if there is one, it must carry no bind values.
    for (size_t i = executed; i < later.size(); ++i)
        EXPECT_EQ(later[i], "") << "the freed records are no longer bound";
    send(CMD_CANCEL);
    qshost::set_text(ctx_, &ctx_->text, nullptr);
    EXPECT_EQ(live(), before);
}

// The keyword is recognised in either case, but white space has to follow it. "executeX p" and a
// bare "execute" go to the server unchanged, while a tab separates as well as a blank.
TEST_F(OraProcedureTest, OnlyExecuteFollowedByWhiteSpaceIsAProcedureCall) {
    open();
    describe("P", {arg("B", kNumber, Mode::Out)});
    run("BEGIN p(B=>:B); END;", {});
    for (const char* plain : {"executeX p", "execute"}) run(plain, {});  // parsed as they are
    struct Case {
        const char* text;
        bool call;
    } cases[] = {{"executeX p", false}, {"execute", false}, {"EXECUTE p", true}, {"Execute\tp", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        server_.clear_journal();
        send_text(CMD_PREPARE, c.text);
        // odessp is the describe call, which only a procedure call needs, so its count shows which
        // path the text took.
        EXPECT_EQ(count_calls("odessp"), c.call ? 1 : 0);
        if (!c.call) {
            EXPECT_EQ(statements(), std::vector<std::string>{c.text});
        }
    }
}

// While a cache entry is current, an execute works on the cached statement. Preparing a procedure
// block must therefore let go of the entry, or the host's execute would run the old SELECT and
// leave :B unfilled.
TEST_F(OraProcedureTest, ACachedStatementIsNotExecutedInPlaceOfTheBlock) {
    open();
    StatementCache* cache = qshost::new_statement_cache(4);
    ctx_->stmt_cache = cache;
    server_.add_rule(sim::query_rule("SELECT A FROM T", {column("A", Kind::Integer)}, {}));
    send_text(CMD_PREPARE_BIND, "SELECT A FROM T");
    // Without an entry at this point the rest of the test would prove nothing, so it stops here.
    ASSERT_NE(conn()->cache_entry, nullptr);
    describe("P", {arg("B", kNumber, Mode::Out)});
    sim::Reply reply;
    reply.outputs[":B"] = Value::of_int(7);
    run("BEGIN p(B=>:B); END;", reply);
    send_text(CMD_PREPARE, "execute p");
    EXPECT_EQ(conn()->cache_entry, nullptr);
    send(CMD_EXECUTE);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    ASSERT_EQ(records_of(conn()).size(), 1u);
    EXPECT_STREQ(records_of(conn())[0]->value, "7") << "the block ran";
    send(CMD_CANCEL);
    // Detached before it is freed, because TearDown still sends a disconnect through this context
    // and must not find a dead cache there.
    ctx_->stmt_cache = nullptr;
    qshost::free_statement_cache(cache);
}

// ---- CMD_CALL_PROCEDURE ----

class OraCallTest : public OraProcedureTest {
protected:
    // Adds one host argument in call order. The fixture owns the record, and its address stays
    // valid while the vector grows because each one is allocated separately. The value is only
    // pointed to, so the caller's variable must outlive the call. Arguments pile up from call to
    // call until args_ is cleared.
    ProcCallArgument* argument(uint16_t host_type, void* value, int32_t length) {
        args_.push_back(std::make_unique<ProcCallArgument>());
        ProcCallArgument* a = args_.back().get();
        *a = ProcCallArgument{};
        a->host_type = host_type;
        a->value = value;
        a->length = length;
        return a;
    }
    // Sends the call with the arguments made so far (the last one the result when asked).
    void call(const char* name, ProcCallArgument* result = nullptr) {
        HostList* list = nullptr;
        for (auto& a : args_) {
            // The result travels on its own in third_arg. Left in the list, it would take up one
            // of the numbered placeholders.
            if (a.get() == result) continue;
            // Made only when there is something to put in it, so a call without arguments passes a
            // null list.
            if (!list) list = host_list_create(ctx_->pool, 0);
            host_list_append(list, a.get());
        }
        ctx_->first_arg = u32_from_ptr(list);
        ctx_->second_arg = u32_from_ptr(name);
        ctx_->third_arg = u32_from_ptr(result);
        send(CMD_CALL_PROCEDURE);
        // Gives back the list but not the arguments, which the tests still read afterwards.
        if (list) host_list_destroy(list);
    }
    std::vector<std::unique_ptr<ProcCallArgument>> args_;
};

// Unlike "execute" statements, these blocks pass arguments by position, as placeholders numbered
// from :0 in the order of the host's list. Without arguments the parentheses go too, and no
// description is asked for.
TEST_F(OraCallTest, BlocksArePositional) {
    open();
    describe("P", {arg("A", kNumber), arg("B", kNumber, Mode::In, 2)});
    // A function's return value is described as an argument at position 0 with an empty name.
    describe("F", {arg("", kNumber, Mode::Out, 0), arg("A", kNumber)});
    run("BEGIN Q; END;", {});
    run("BEGIN P( :0,:1); END;", {});
    run("BEGIN :rc := F( :0); END;", {});
    int32_t a = 1, b = 2;
    double r = 0;

    call("Q");
    EXPECT_EQ(last_statement(), "BEGIN         Q; END; ");
    EXPECT_EQ(count_calls("odessp"), 0) << "nothing to describe";

    argument(5, &a, 4);
    argument(5, &b, 4);
    call("P");
    EXPECT_EQ(last_statement(), "BEGIN         P( :0,:1); END; ");
    EXPECT_EQ(call_details("oexec").back(), ":0=1 :1=2");

    // The two arguments of P are still in the fixture and would otherwise be passed to F as well.
    args_.clear();
    server_.clear_journal();
    argument(5, &a, 4);
    ProcCallArgument* result = argument(3, &r, 8);
    call("F", result);
    EXPECT_EQ(last_statement(), "BEGIN         :rc := F( :0); END; ");
    // The result is bound ahead of the arguments, hence the first entry and not the last.
    EXPECT_EQ(call_details("obndra").front(), ":rc type=4 size=8");
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
}

TEST_F(OraCallTest, EachHostTypeIsBoundAsTheServerTakesIt) {
    open();
    char text[10] = "abc";
    double d = 2.5;
    int32_t l = 7;
    int16_t s = -3;
    float f = 1.5f;
    // The same moment three times, to show what each host type keeps of it: type 7 the day, type 8
    // the time on 1 January 1900, type 9 both.
    HostDateTime date = host_date_time(1995, 3, 7, 10, 20, 30), time = date, stamp = date;
    // The first four bytes hold the length, 3, low byte first, and the data follows them. The
    // server therefore sees only "xyz", which is 0x78797a.
    unsigned char blob[7] = {3, 0, 0, 0, 'x', 'y', 'z'};
    argument(2, text, 10);
    argument(3, &d, 8);
    argument(20, &l, 4);
    argument(6, &s, 2);
    argument(21, &f, 4);
    argument(7, &date, 12);
    argument(8, &time, 12);
    argument(9, &stamp, 12);
    ProcCallArgument* raw = argument(15, blob, 3);
    std::vector<sim::ProcedureArgument> described;
    // All nine are described as VARCHAR2 and yet bound with codes as different as 3, 4, 12 and 95,
    // so it is the host's type that makes the difference here.
    for (int i = 1; i <= 9; ++i) described.push_back(arg(("A" + std::to_string(i)).c_str(), kVarchar2, Mode::In, i));
    describe("P", described);
    run("BEGIN P( :0,:1,:2,:3,:4,:5,:6,:7,:8); END;", {});
    const int before = live();
    call("P");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(call_details("obndra"),
              (std::vector<std::string>{":0 type=5 size=10", ":1 type=4 size=8", ":2 type=3 size=4", ":3 type=3 size=2",
                                        ":4 type=4 size=4", ":5 type=12 size=7", ":6 type=12 size=7",
                                        ":7 type=12 size=7", ":8 type=95 size=-1"}));
    EXPECT_EQ(call_details("oexec").back(),
              ":0='abc' :1=2.5 :2=7 :3=-3 :4=1.5 :5=DATE '1995-03-07 00:00:00' :6=DATE '1900-01-01 10:20:30' "
              ":7=DATE '1995-03-07 10:20:30' :8=0x78797a");
    EXPECT_EQ(+raw->blob_length, 3u);
    // Dates come back as host records.
    EXPECT_EQ(date.year, 95);
    // The record went in with 10:20:30; a type 7 date comes back without its time.
    EXPECT_EQ(date.hour, 0);
    // Year 0 and day 1 are the 1900-01-01 that the time was sent with.
    EXPECT_EQ(time.year, 0);
    EXPECT_EQ(time.day, 1);
    EXPECT_EQ(time.minute, 20);
    EXPECT_EQ(stamp.second, 30);
    EXPECT_EQ(live(), before) << "the description block is freed";
}

TEST_F(OraCallTest, OutputsAndAFunctionResultLandInTheRecords) {
    open();
    describe("F", {arg("", kNumber, Mode::Out, 0), arg("WHEN", kDate, Mode::Out, 1), arg("NAME", kVarchar2, Mode::Out, 2)});
    sim::Reply reply;
    // The host lists WHEN and NAME, so they become :0 and :1; the function's value is :rc and does
    // not shift the numbering.
    reply.outputs = {{":rc", Value::of_float(2.5)},
                     {":0", Value::of_date(when(2001, 12, 31, 23, 59, 58))},
                     {":1", Value::of_text("abc")}};
    run("BEGIN :rc := F( :0,:1); END;", reply);
    double r = 0;
    HostDateTime w{};
    char name[20] = {};
    ProcCallArgument* when_arg = argument(9, &w, 12);
    // The indicator marks the input as null, so the zeroed record, which is no valid date, is not
    // converted. The returned date still has to land in it.
    when_arg->indicator = -1;  // nothing goes in
    ProcCallArgument* name_arg = argument(2, name, 20);
    ProcCallArgument* result = argument(3, &r, 8);
    call("F", result);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(r, 2.5);
    EXPECT_EQ(w.year, 101);
    // Months count from 0 and years from 1900: 31 December 2001 gives month 11 and year 101.
    EXPECT_EQ(w.month, 11);
    EXPECT_EQ(w.day, 31);
    EXPECT_EQ(w.second, 58);
    EXPECT_STREQ(name, "abc");
    // Only the low 16 bits of the length field carry the returned length, so the rest is masked
    // off.
    EXPECT_EQ(name_arg->length & 0xFFFF, 3) << "the returned length";
}

TEST_F(OraCallTest, ElementsOfCharArraysArePaddedOnlyOnTheWayIn) {
    open();
    // Two arrays: each described as the table and then its element.
    describe("P", {arg("A", kTable, Mode::In, 1), arg("", kChar, Mode::In, 1, 1), arg("B", kTable, Mode::Out, 2),
                   arg("", kChar, Mode::Out, 2, 1)});
    run("BEGIN P( :0,:1); END;", {});
    // The first element ends at its NUL after "ab", and the stale "qq" behind it must not reach
    // the server. The second fills its five characters exactly, and the third has no NUL within
    // its six bytes.
    char in[3][6] = {{'a', 'b', 0, 'q', 'q', 0}, {'a', 'b', 'c', 'd', 'e', 0}, {'a', 'b', 'c', 'd', 'e', 'f'}};
    char out[2][6] = {{'q', ' ', ' ', ' ', ' ', ' '}, {'r', ' ', ' ', ' ', ' ', ' '}};
    int16_t in_indicators[3] = {}, out_indicators[2] = {};
    uint16_t in_lengths[3] = {6, 6, 6}, out_lengths[2] = {6, 6};
    ProcCallArgument* a = argument(2, in, 6);
    ProcCallArgument* b = argument(2, out, 6);
    // The structures differ only in size: each array brings its own indicators and lengths, one
    // for each element.
    for (auto [r, capacity, indicators, lengths] :
         {std::tuple{a, 3u, in_indicators, in_lengths}, std::tuple{b, 2u, out_indicators, out_lengths}}) {
        r->is_array = 1;
        r->capacity = capacity;
        r->element_indicators = indicators;
        r->element_lengths = lengths;
    }
    call("P");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(call_details("obndra"), (std::vector<std::string>{":0 type=96 size=6 elements=3",
                                                                ":1 type=96 size=6 elements=2"}));
    // Built with an explicit length so that the NUL counts: bytes 2 to 4 became blanks, while the
    // last byte stays the terminator.
    EXPECT_EQ(std::string(in[0], 6), std::string("ab   \0", 6));
    EXPECT_EQ(std::string(in[1], 6), std::string("abcde\0", 6));
    EXPECT_EQ(std::string(in[2], 6), "abcdef") << "an element without a NUL is not read past";
    EXPECT_EQ(in_lengths[0], 5);
    // The sixth byte is left out of the length, so "abcde" is sent although the buffer still holds
    // the "f".
    EXPECT_EQ(in_lengths[2], 5);
    EXPECT_EQ(std::string(out[0], 6), "q     ");
    // Output elements keep their full six bytes, blanks included, because the padding is done for
    // input only.
    EXPECT_EQ(out_lengths[1], 6);
    EXPECT_EQ(+a->count, 3u) << "the count is set to the capacity";
    EXPECT_EQ(call_details("oexec").back(), ":0=['ab   ','abcde','abcde'] :1=['q     ','r     ']");
}

TEST_F(OraCallTest, AFailedCallReportsTheBlockAndTheMessageToTheTrace) {
    open();
    describe("P", {arg("A", kNumber)});
    sim::Reply reply;
    reply.error = sim::Error{6550, "ORA-06550: line 1, column 7: PLS-00306: wrong number or types of arguments"};
    run("BEGIN P( :0); END;", reply);
    int32_t a = 1;
    argument(5, &a, 4);
    // Connecting may already have traced something, so the two new entries are counted from here.
    const size_t traced = qshost::trace().size();
    call("P");
    EXPECT_EQ(+ctx_->return_code, 6550);
    ASSERT_EQ(qshost::trace().size(), traced + 2);
    EXPECT_EQ(qshost::trace()[traced].text, "BEGIN         P( :0); END; ");
    // The block comes first and the server's message second, so a reader of the trace sees what
    // was sent before why it failed.
    EXPECT_EQ(qshost::trace()[traced + 1].text, reply.error->text);
    EXPECT_EQ(qshost::trace()[traced + 1].command, CMD_NOTIFY_SQL);
    // The message goes out under CMD_NOTIFY_SQL, so the host's own command has to be put back
    // afterwards.
    EXPECT_EQ(+ctx_->command, CMD_CALL_PROCEDURE);
}

// The driver binds dates in the server's 7-byte form, while the host goes on using its records.
// The way back must therefore be taken on failure too, for single values and for arrays, or the
// host would read server bytes as a date.
TEST_F(OraCallTest, AFailedCallLeavesTheHostsDatesAsTheyWere) {
    open();
    describe("P", {arg("A", kDate), arg("B", kDate, Mode::In, 2), arg("N", kDate, Mode::In, 3),
                   arg("C", kTable, Mode::In, 4), arg("", kDate, Mode::In, 4, 1)});
    sim::Reply reply;
    reply.error = sim::Error{6550, "ORA-06550: line 1, column 7: PLS-00306: wrong number or types of arguments"};
    run("BEGIN P( :0,:1,:2,:3); END;", reply);
    // The second date has no time of day, since a type 7 date would lose it and no longer compare
    // equal.
    const HostDateTime stamp = host_date_time(1995, 3, 7, 10, 20, 30), day = host_date_time(2001, 12, 31, 0, 0, 0);
    HostDateTime single = stamp, date = day, null_date = stamp;
    // Elements lie 44 bytes apart although a date record takes 12, so the second one starts at
    // offset 44.
    char elements[2 * 44] = {};
    std::memcpy(elements, &stamp, sizeof stamp);
    std::memcpy(elements + 44, &day, sizeof day);
    int16_t indicators[2] = {};
    uint16_t lengths[2] = {12, 12};
    argument(9, &single, 12);
    argument(7, &date, 12);
    argument(9, &null_date, 12)->indicator = -1;  // never converted
    ProcCallArgument* array = argument(9, elements, 12);
    array->is_array = 1;
    array->capacity = 2;
    array->element_indicators = indicators;
    array->element_lengths = lengths;
    call("P");
    ASSERT_EQ(+ctx_->return_code, 6550);
    // Compares the whole record byte by byte, so a single field left unconverted is enough to
    // fail.
    auto same = [](const void* value, const HostDateTime& expected) {
        return std::memcmp(value, &expected, sizeof expected) == 0;
    };
    EXPECT_TRUE(same(&single, stamp));
    EXPECT_TRUE(same(&date, day));
    EXPECT_TRUE(same(&null_date, stamp));
    EXPECT_TRUE(same(elements, stamp));
    EXPECT_TRUE(same(elements + 44, day));
}

}  // namespace

namespace {

// Each procedure command with the n-th allocation failing, n = 1, 2, ...:
// it ends with "Not Enough memory" or runs through, and leaves nothing behind.
TEST_F(OraCallTest, EveryFailedAllocationEndsCleanly) {
    open("QSDBMS=0");
    describe("P", {arg("A", kNumber), arg("ROWS_OUT", kCursor, Mode::InOut, 2), arg("B", kNumber, Mode::Out, 3)});
    sim::Reply reply;
    reply.cursors[":ROWS_OUT"] = rows_of({column("A", Kind::Integer)}, {});
    // The same empty result set answers under both bind names, because the two ways of running the
    // procedure name their cursor differently.
    reply.cursors[":result_set"] = reply.cursors[":ROWS_OUT"];
    reply.outputs[":B"] = Value::of_int(1);
    reply.outputs[":rc"] = Value::of_int(2);
    run("BEGIN p(1 ,ROWS_OUT=>:ROWS_OUT,B=>:B); END;", reply);
#if ORA_CLIENT_VERSION >= 72
    run("BEGIN p(:0,:result_set); END;", reply);  // the cursor way, which the 7.1 build lacks
#endif
    run("BEGIN P( :0); END;", reply);
    run("BEGIN p('1'); END;", reply);
    // GET_LINES returns a line that is itself a statement, which is why that text gets a query
    // rule of its own below.
    run(kGetLinesBlock, [] {
        sim::Reply lines;
        lines.output_arrays[":lines"] = {Value::of_text("select 1 from dual")};
        return lines;
    }());
    server_.add_rule(sim::query_rule("select 1 from dual", {column("1", Kind::Integer)}, {}));
    int32_t a = 1;
    argument(5, &a, 4);
    // Returns the context to one fixed state after each attempt: the cancel releases what the
    // command left open, then the same command and text are set, without being sent. Leftover
    // blocks can then be put down to the step itself.
    const auto give_back = [&] {
        send(CMD_CANCEL);
        ctx_->command = CMD_PREPARE_SELECT;
        qshost::set_text(ctx_, &ctx_->text, "placeholder");
    };
    const std::vector<AllocationFailureCase> steps = {
        {"execute", [&] { send_text(CMD_PREPARE, "execute p(1)"); }, give_back},
        {"cursor way", [&] { send_text(CMD_PROCEDURE_RESULT_SET, "execute p;1 a=1"); }, give_back},
        {"package way",
         [&] {
             // The connection was opened with QSDBMS=0, so the package way is switched on for this
             // one command. It must be switched off again, or the next round's "cursor way" would
             // take the wrong path.
             conn()->use_qsdbms = 1;
             send_text(CMD_PROCEDURE_RESULT_SET, "execute p;1 a=1");
             conn()->use_qsdbms = 0;
         },
         give_back},
        {"call", [&] { call("P"); }, give_back},
    };
    // The first round starts with the text that give_back leaves, so its block count compares with
    // the later ones.
    qshost::set_text(ctx_, &ctx_->text, "placeholder");
    run_until_memory_suffices(steps, 50);
}

}  // namespace
