/*
 * Checks how a JSON server file becomes the script of a simulated server: logins, rules,
 * procedures, faults, long values and database traits. Most tests load a text, log on to get a
 * session id, send statements with it and compare the replies field by field. Rules carry state,
 * such as uses left, session options and statements already run, so the order of the requests
 * inside a test is part of what it checks. The error tests load faulty texts into a server and
 * compare the message, which names the file and, once the text could be read, the line. A load
 * adds to what the server already holds, and a load that fails adds nothing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/sim/sim.h"

namespace {

using sim::Error;
using sim::Kind;
using sim::Reply;
using sim::Server;
using sim::Value;

// Every key and every value form of the format.
const char* const good_file = R"json({
  "logins": [
    {"user": "scott", "password": "tiger", "server": "@T:dbhost:ORCL"},
    {"user": "any", "password": "pw"},
    {"user": "locked", "password": "x", "server": "*",
     "refusal": {"number": 28000, "text": "account is locked", "severity": 14, "state": 3}}
  ],
  "login_refusal": {"number": 1017, "text": "invalid username/password"},
  "rules": [
    {"sql": "SELECT  *\n FROM ALL_TYPES", "uses": 2,
     "columns": [
       {"name": "C_TEXT", "type": "text", "size": 30},
       {"name": "C_FIXED", "type": "fixed_text", "size": 5, "nullable": false},
       {"name": "C_NUM", "type": "number", "precision": 10, "scale": -2},
       {"name": "C_FLOAT", "type": "float"},
       {"name": "C_INT", "type": "integer"},
       {"name": "C_DATE", "type": "date"},
       {"name": "C_RAW", "type": "raw", "size": 16},
       {"name": "C_LONG", "type": "long_text"},
       {"name": "C_LRAW", "type": "long_raw"},
       {"name": "C_ROWID", "type": "rowid", "native_type": 11}
     ],
     "rows": [
       ["abc", "AB   ", {"decimal": "-12.50"}, 3.5, -7, {"date": "1995-03-07 10:20:30"},
        {"hex": "00ff10"}, {"repeat": "AB", "times": 1000}, {"repeat_hex": "00ff", "times": 100}, "AAAB"],
       [null, "X", 42, 1e3, 9007199254740993, {"date": "2000-02-29"},
        {"hex": ""}, "", {"repeat_hex": "", "times": 5}, null]
     ]},
    {"pattern": "INSERT INTO T .*", "rows_affected": 1, "uses": 1},
    {"sql": "SELECT * FROM NOWHERE",
     "parse_error": {"number": 942, "text": "table or view does not exist"},
     "error": {"number": 1, "text": "late", "severity": 16, "state": 2}},
    {"sql": "exec long_one", "polls": 5, "rows_affected": -1, "return_status": 0,
     "results": [
       {"columns": [{"name": "A", "type": "integer"}], "rows": [[1], [2], [3], [4]],
        "fetch_error_after": 3, "fetch_error": {"number": 1013, "text": "cancelled"}},
       {}
     ],
     "messages": [{"number": 5701, "severity": 10, "state": 1, "text": "Changed database context"},
                  {"number": 0}],
     "outputs": {":rc": 3, "@name": "x", ":when": {"date": "1999-12-31"}, ":none": null}},
    {"sql": "SELECT X FROM Y", "columns": [{"type": "text"}],
     "fetch_error_after": 0, "fetch_error": {"number": 1002}}
  ]
})json";

// Holds one server and one session for a test. GoogleTest builds a new fixture object for each
// test, so uses, options and violations do not carry over from one to the next. Tests whose file
// has no login for scott call load_text themselves and keep their own session ids.
class ServerFile : public ::testing::Test {
protected:
    // Loads the text and logs on as scott, so a login accepting scott and tiger must come from
    // this text or from an earlier load. The name is sent as SCOTT to match "scott" in the file,
    // which shows that user names ignore case. A failed ASSERT leaves only this method, not the
    // calling test, which then goes on with the session it had, 0 at first.
    void load(const char* text) {
        // Starts non-empty so that the check for "" below proves that a successful load clears the
        // string, rather than leaving it untouched.
        std::string error = "stale";
        ASSERT_TRUE(server.load_text(text, "good.json", &error)) << error;
        EXPECT_EQ(error, "");
        Error refusal;
        session = server.logon("ora73", "SCOTT", "tiger", "@T:dbhost:ORCL", Error{}, &refusal);
        ASSERT_GT(session, 0);
    }
    // Sends the text on the session that load opened, so load has to come first. Each call can use
    // up a rule's "uses" and change the server's state.
    Reply ask(const char* text) { return server.respond(session, "ora73", text); }

    Server server;
    int session = 0;
};

// Covers the three ways a logon can end: accepted, refused with the error of the login that
// matched, and refused with the file's general login_refusal because no login matched. A refusal
// returns 0 as the session id and fills the error.
TEST_F(ServerFile, LoginsAndTheirRefusals) {
    load(good_file);
    Error error;
    EXPECT_GT(server.logon("ora73", "any", "pw", "some server", Error{}, &error), 0) << "server defaults to \"*\"";
    EXPECT_EQ(server.logon("ora73", "locked", "x", "s", Error{}, &error), 0);
    EXPECT_EQ(error.number, 28000);
    EXPECT_EQ(error.text, "account is locked");
    EXPECT_EQ(error.severity, 14);
    EXPECT_EQ(error.state, 3);
    // User and password are right, but this login is tied to the server "@T:dbhost:ORCL". With
    // another server name it does not match, so the general refusal 1017 answers.
    EXPECT_EQ(server.logon("ora73", "scott", "tiger", "@T:other", Error{}, &error), 0);
    EXPECT_EQ(error.number, 1017);
    EXPECT_EQ(error.text, "invalid username/password");
}

// Reads one reply in three passes: the column descriptions, then each value's type and text, then
// the number of times the rule may answer.
TEST_F(ServerFile, ColumnsAndEveryValueForm) {
    load(good_file);
    // The rule's text has two blanks and a line break where this statement has single blanks. It
    // still matches, since runs of white space count as one blank.
    const Reply reply = ask("SELECT * FROM ALL_TYPES");
    ASSERT_FALSE(reply.error) << reply.error->text;
    ASSERT_EQ(reply.results.size(), 1u);
    const sim::ResultSet& set = reply.results[0];

    // One expected column. The fields follow the order in which the table below fills them, so a
    // new field must be added to both.
    struct ColumnCase {
        const char* name;
        Kind kind;
        int32_t size;
        int16_t precision, scale;
        bool nullable;
        int native_type;
    };
    // Keys left out of a column take defaults: 0 for size, precision and scale, true for nullable
    // and -1 for native_type. C_FIXED is the one column that turns nullable off, and C_ROWID the
    // one that sets a native type.
    const ColumnCase columns[] = {
        {"C_TEXT", Kind::Text, 30, 0, 0, true, -1},     {"C_FIXED", Kind::FixedText, 5, 0, 0, false, -1},
        {"C_NUM", Kind::Number, 0, 10, -2, true, -1},   {"C_FLOAT", Kind::Float, 0, 0, 0, true, -1},
        {"C_INT", Kind::Integer, 0, 0, 0, true, -1},    {"C_DATE", Kind::Date, 0, 0, 0, true, -1},
        {"C_RAW", Kind::Raw, 16, 0, 0, true, -1},       {"C_LONG", Kind::LongText, 0, 0, 0, true, -1},
        {"C_LRAW", Kind::LongRaw, 0, 0, 0, true, -1},   {"C_ROWID", Kind::RowId, 0, 0, 0, true, 11},
    };
    // Stops the test on a different count, because the loop runs over the loaded columns and uses
    // the same index into the expected array.
    ASSERT_EQ(set.columns.size(), std::size(columns));
    for (size_t i = 0; i < set.columns.size(); ++i) {
        const sim::Column& got = set.columns[i];
        const ColumnCase& want = columns[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.size, want.size);
        EXPECT_EQ(got.precision, want.precision);
        EXPECT_EQ(got.scale, want.scale);
        EXPECT_EQ(got.nullable, want.nullable);
        EXPECT_EQ(got.native_type, want.native_type);
    }

    using T = Value::Type;
    // An expected value is its type and its as_text() form. Comparing both tells apart values with
    // the same text, such as a null, an empty text and empty bytes.
    struct ValueCase {
        T type;
        std::string text;
    };
    // The repeated values are built here by hand: "AB" 1000 times is 2000 characters, and the byte
    // pair 100 times is 200 bytes.
    std::string ab, ff;
    for (int i = 0; i < 1000; ++i) ab += "AB";
    // The length 2 is given because the pair starts with a zero byte. Without it the string would
    // end there and be empty.
    for (int i = 0; i < 100; ++i) ff += std::string("\x00\xff", 2);
    // The second row holds the edge cases. 1e3 stays a Float although it is whole, and prints as
    // "1000". 9007199254740993 is 2^53 + 1, which a double cannot hold, so it must be read as an
    // integer to keep its last digit. A date without a time gets midnight. Empty hex, an empty
    // text and an empty pair repeated 5 times stay Bytes, Text and Bytes rather than becoming
    // Null.
    const std::vector<std::vector<ValueCase>> rows = {
        {{T::Text, "abc"}, {T::Text, "AB   "}, {T::Decimal, "-12.50"}, {T::Float, "3.5"}, {T::Int, "-7"},
         {T::Date, "1995-03-07 10:20:30"}, {T::Bytes, std::string("\x00\xff\x10", 3)}, {T::Text, ab},
         {T::Bytes, ff}, {T::Text, "AAAB"}},
        {{T::Null, ""}, {T::Text, "X"}, {T::Int, "42"}, {T::Float, "1000"}, {T::Int, "9007199254740993"},
         {T::Date, "2000-02-29 00:00:00"}, {T::Bytes, ""}, {T::Text, ""}, {T::Bytes, ""}, {T::Null, ""}},
    };
    ASSERT_EQ(set.rows.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        // Guards the inner loop, which uses the expected row's width to index the loaded row.
        ASSERT_EQ(set.rows[r].size(), rows[r].size());
        for (size_t v = 0; v < rows[r].size(); ++v) {
            SCOPED_TRACE("row " + std::to_string(r + 1) + " value " + std::to_string(v + 1));
            EXPECT_EQ(set.rows[r][v].type, rows[r][v].type);
            EXPECT_EQ(set.rows[r][v].as_text(), rows[r][v].text);
        }
    }
    // -1 stands for a result without a scripted fetch error; 0 is a real setting, as the last rule
    // of the file shows.
    EXPECT_EQ(set.fetch_error_after, -1);

    // The request at the top of the test was the first use and this is the second. The third finds
    // the rule used up and gets an error.
    EXPECT_FALSE(ask("SELECT * FROM ALL_TYPES").error);
    EXPECT_TRUE(ask("SELECT * FROM ALL_TYPES").error) << "\"uses\": 2";
}

// Asks for the remaining rules of the file one by one and checks the parts of a reply other than
// column types and value forms.
TEST_F(ServerFile, OutcomesOfARule) {
    load(good_file);
    // Has to come before the first ask, since a rule that has answered is no longer listed. The
    // logon made by load does not count as an answer, so all five rules are still there.
    EXPECT_EQ(server.unused_rules().size(), 5u) << "no rule has answered yet";

    // This rule is a pattern, so both INSERT texts fit it. The first uses up its single answer and
    // the second is refused, although the text still matches.
    const Reply insert = ask("INSERT INTO T VALUES (1)");
    EXPECT_FALSE(insert.error);
    EXPECT_EQ(insert.rows_affected, 1);
    EXPECT_TRUE(insert.results.empty());
    EXPECT_TRUE(ask("INSERT INTO T VALUES (2)").error) << "\"uses\": 1";

    const Reply refused = ask("SELECT * FROM NOWHERE");
    // A rule may carry both errors, and the loader keeps both side by side instead of letting one
    // replace the other. Both are asserted here because the lines below dereference them.
    ASSERT_TRUE(refused.parse_error && refused.error);
    EXPECT_EQ(refused.parse_error->number, 942);
    EXPECT_EQ(refused.parse_error->text, "table or view does not exist");
    EXPECT_EQ(refused.error->number, 1);
    EXPECT_EQ(refused.error->severity, 16);
    EXPECT_EQ(refused.error->state, 2);

    const Reply procedure = ask("exec long_one");
    EXPECT_EQ(procedure.polls, 5);
    // The file writes -1 for this rule on purpose, so the value has to pass through as given.
    EXPECT_EQ(procedure.rows_affected, -1);
    EXPECT_EQ(procedure.return_status, 0);
    ASSERT_EQ(procedure.results.size(), 2u);
    // All four rows are kept although fetch_error_after is 3: the loader stores the limit beside
    // the rows and does not cut them.
    EXPECT_EQ(procedure.results[0].rows.size(), 4u);
    EXPECT_EQ(procedure.results[0].fetch_error_after, 3);
    EXPECT_EQ(procedure.results[0].fetch_error.number, 1013);
    EXPECT_EQ(procedure.results[0].fetch_error.text, "cancelled");
    // The empty object in "results" is a result of its own, with no columns. It counts towards the
    // two results and is not dropped.
    EXPECT_TRUE(procedure.results[1].columns.empty());
    ASSERT_EQ(procedure.messages.size(), 2u);
    EXPECT_EQ(procedure.messages[0].number, 5701);
    EXPECT_EQ(procedure.messages[0].severity, 10);
    EXPECT_EQ(procedure.messages[0].state, 1);
    EXPECT_EQ(procedure.messages[0].text, "Changed database context");
    // Four outputs, including ":none": an output scripted as null is present with a null value,
    // which differs from an output that is not scripted at all.
    ASSERT_EQ(procedure.outputs.size(), 4u);
    EXPECT_EQ(procedure.outputs.at(":rc").integer, 3);
    EXPECT_EQ(procedure.outputs.at("@name").text, "x");
    EXPECT_EQ(procedure.outputs.at(":when").as_text(), "1999-12-31 00:00:00");
    EXPECT_TRUE(procedure.outputs.at(":none").is_null());

    const Reply failing = ask("SELECT X FROM Y");
    ASSERT_EQ(failing.results.size(), 1u);
    // A column needs a type but no name. One without a name gets the empty string.
    EXPECT_EQ(failing.results[0].columns[0].name, "");
    // 0 has to survive as 0 and must not be mistaken for the absent value, which is -1.
    EXPECT_EQ(failing.results[0].fetch_error_after, 0);
    EXPECT_EQ(failing.results[0].fetch_error.number, 1002);
    // return_status is optional, so absent and 0 are different outcomes. "exec long_one" above
    // scripts 0 and is compared with 0, while this rule gives none.
    EXPECT_FALSE(failing.return_status) << "absent unless given";
}

// Two subjects share one file: the argument lists that find_procedure returns, with their
// defaulted modes and positions, and the three kinds of output a block can hand back. The login in
// it gives no server, so it accepts the one load logs on to.
TEST_F(ServerFile, ProceduresAndWhatTheirBlocksHandBack) {
    load(R"json({
      "logins": [{"user": "scott", "password": "tiger"}],
      "procedures": [
        {"name": "SCOTT.GET_EMP", "arguments": [
          {"type": 12, "mode": "out", "position": 0},
          {"name": "DEPT", "type": 2, "size": 22, "precision": 10, "scale": 2, "default": true, "radix": 10},
          {"name": "ROWS_OUT", "type": 102, "mode": "in_out"},
          {"type": 250, "mode": "in_out", "level": 1},
          {"name": "ENAME", "type": 1, "mode": "in_out", "level": 2, "size": 10, "overload": 0}]},
        {"name": "LOCKED", "error": {"number": 1031, "text": "insufficient privileges"}}
      ],
      "rules": [
        {"sql": "BEGIN p(:lines, :rs, :n); END;",
         "outputs": {":lines": ["select a", null], ":rs": {"columns": [{"name": "A", "type": "integer"}], "rows": [[1]]},
                     ":n": 5}}
      ]
    })json");
    const sim::Procedure* p = server.find_procedure("  scott.get_emp ");
    // Stops here on a null pointer, since the rest of the test reads through it. The name is found
    // although it is sent in lower case with blanks around it.
    ASSERT_NE(p, nullptr) << "case and surrounding blanks do not matter";
    ASSERT_EQ(p->arguments.size(), 5u);
    // Only the fields that are given or worked out for all five arguments. Size, precision, scale,
    // default and radix are set on DEPT and checked separately after the loop.
    struct Expected {
        const char* name;
        int type, position, level;
        sim::ProcedureArgument::Mode mode;
    };
    using M = sim::ProcedureArgument::Mode;
    // Traces the positions: the unnamed result gives 0 itself, DEPT and ROWS_OUT follow with 1 and
    // 2, and the entries at levels 1 and 2 both take 2 from ROWS_OUT, which they belong to. DEPT
    // gives no mode and so becomes In.
    const Expected expected[] = {{"", 12, 0, 0, M::Out},          {"DEPT", 2, 1, 0, M::In},
                                 {"ROWS_OUT", 102, 2, 0, M::InOut}, {"", 250, 2, 1, M::InOut},
                                 {"ENAME", 1, 2, 2, M::InOut}};
    // The bound 5 relies on the size asserted above; it is also the length of the expected table.
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p->arguments[i].name, expected[i].name);
        EXPECT_EQ(p->arguments[i].type, expected[i].type);
        EXPECT_EQ(p->arguments[i].position, expected[i].position) << "level-0 entries count; components take their parent's";
        EXPECT_EQ(p->arguments[i].level, expected[i].level);
        EXPECT_EQ(p->arguments[i].mode, expected[i].mode);
    }
    EXPECT_EQ(p->arguments[1].size, 22);
    EXPECT_EQ(p->arguments[1].precision, 10);
    EXPECT_EQ(p->arguments[1].scale, 2);
    EXPECT_TRUE(p->arguments[1].has_default);
    EXPECT_EQ(p->arguments[1].radix, 10);
    // A procedure may be scripted with an error and no arguments. The pointer is checked first
    // because the next line dereferences both it and the error.
    ASSERT_NE(server.find_procedure("LOCKED"), nullptr);
    EXPECT_EQ(server.find_procedure("LOCKED")->error->number, 1031);
    EXPECT_EQ(server.find_procedure("GET_EMP"), nullptr) << "the owner is part of the name";

    // The form of a scripted output decides where it goes: an array to output_arrays, an object
    // with columns and rows to cursors, and a single value to outputs.
    const Reply block = ask("BEGIN p(:lines, :rs, :n); END;");
    ASSERT_EQ(block.output_arrays.at(":lines").size(), 2u);
    EXPECT_EQ(block.output_arrays.at(":lines")[0].text, "select a");
    // A null inside an array is an element of its own, so the array keeps its length of 2 and the
    // positions of its elements.
    EXPECT_TRUE(block.output_arrays.at(":lines")[1].is_null());
    ASSERT_EQ(block.cursors.at(":rs").rows.size(), 1u);
    EXPECT_EQ(block.cursors.at(":rs").columns[0].kind, Kind::Integer);
    EXPECT_EQ(block.outputs.at(":n").integer, 5);
    // Just ":n" is here. The array and the cursor are not repeated among the plain outputs.
    EXPECT_EQ(block.outputs.size(), 1u);
}

// A rule added in code before the load must still answer after it, next to the rule from the file.
TEST_F(ServerFile, AddsToWhatIsScripted) {
    // The braces fill a rule in order: how and what to match, an empty reply, and the number of
    // uses, where -1 sets no limit.
    server.add_rule({{sim::Match::How::Exact, "SELECT 0"}, {}, -1});
    load(R"json({"logins": [{"user": "scott", "password": "tiger"}], "rules": [{"sql": "SELECT 1"}]})json");
    EXPECT_FALSE(ask("SELECT 0").error);
    EXPECT_FALSE(ask("SELECT 1").error);
}

// Loads twice on the same server. The second text has no login, so the logon inside load works
// only because the first load's login is still there.
TEST_F(ServerFile, OptionalRulesAndLenientMatching) {
    load(R"json({"logins": [{"user": "scott", "password": "tiger"}],
                 "rules": [{"sql": "SELECT 1", "optional": true}, {"sql": "SELECT 2", "optional": false}]})json");
    // Neither rule has answered, yet only SELECT 2 is reported: "optional": true keeps a rule off
    // this list, and false is the same as leaving the key out. The text also shows how an exact
    // rule is described.
    EXPECT_EQ(server.unused_rules(), std::vector<std::string>{"exact \"SELECT 2\": never answered"});
    // The first file has no "matching" key, so this pins strict as the default. The second load
    // then switches the server over.
    EXPECT_FALSE(server.lenient());
    load(R"json({"matching": "lenient"})json");
    EXPECT_TRUE(server.lenient());
    // Lenient matching does not make up an answer. An unscripted statement still gets an error
    // reply, but no violation is recorded for it.
    EXPECT_TRUE(ask("SELECT 3").error);
    EXPECT_TRUE(server.violations().empty());
}

// Runs a table of faulty texts through load_text. A new check in the loader needs one more row
// here, with the line on which the loader should report it.
TEST(ServerFileErrors, EachNamesTheFileTheLineAndTheReason) {
    // One faulty text: what names it in a failure, line is counted from 1 in text, and reason is a
    // piece of the message and need not be all of it.
    struct Case {
        const char* what;
        const char* text;
        int line;
        const char* reason;
    };
    // 100000 open brackets, to show that the loader stops with an error instead of recursing until
    // the stack runs out. The string is a named variable because the table keeps only its c_str()
    // pointer, so it must live as long as the table.
    const std::string deep = "{\"rules\": [{\"sql\": \"x\",\n\"rows\": " + std::string(100000, '[');
    const Case cases[] = {
        {"empty file", "", 1, "unexpected end of input"},
        {"trailing comma", "{\n \"rules\": [\n  {\"sql\": \"x\",}\n ]\n}", 3, "syntax error"},
        {"bad literal", "{\n \"rules\": tru\n}", 2, "invalid literal"},
        {"unterminated string", "{\"logins\": [\n{\"user\": \"scott\n\"}]}", 2, "syntax error"},
        {"garbage after the object", "{}\n\n}", 3, "syntax error"},
        {"not an object", "\n[]", 2, "the file must be an object, not an array"},
        {"unknown top key", "{\n  \"rule\": []\n}", 2, "unknown key \"rule\""},
        {"duplicate key", "{\"rules\": [{\"sql\": \"a\",\n \"sql\": \"b\"}]}", 2, "duplicate key \"sql\""},
        {"unknown rule key", "{\"rules\": [\n  {\"sql\": \"a\"},\n  {\"sql\": \"b\",\n   \"colums\": []}]}", 4,
         "rule 2: unknown key \"colums\""},
        {"wrong value type", "{\"rules\": [\n{\"sql\": \"a\", \"uses\": \"1\"}]}", 2,
         "rule 1: \"uses\" must be an integer, not a string"},
        {"uses below -1", "{\"rules\": [{\"sql\": \"a\",\n\"uses\": -2}]}", 2, "rule 1: \"uses\" must be from -1"},
        {"integer too large", "{\"rules\": [{\"sql\": \"a\", \"columns\": [\n{\"type\": \"raw\", \"size\": 3000000000}]}]}",
         2, "rule 1: column 1: \"size\" must be from 0 to 2147483647"},
        {"no sql or pattern", "{\"rules\": [\n{\"uses\": 1}]}", 2, "rule 1: needs \"sql\" or \"pattern\""},
        {"optional not a boolean", "{\"rules\": [{\"sql\": \"a\",\n\"optional\": 1}]}", 2,
         "rule 1: \"optional\" must be a boolean"},
        {"unknown matching", "{\n\"matching\": \"loose\"}", 2, "\"matching\" is \"strict\" or \"lenient\""},
        {"sql and pattern", "{\"rules\": [{\"sql\": \"a\",\n\"pattern\": \"a\"}]}", 2,
         "rule 1: give \"sql\" or \"pattern\", not both"},
        {"bad pattern", "{\"rules\": [{\n\"pattern\": \"SELECT (\"}]}", 2,
         "rule 1: \"pattern\" is not a valid regular expression"},
        {"row width", "{\"rules\": [{\"sql\": \"a\",\n \"columns\": [{\"type\": \"text\"}, {\"type\": \"text\"}],\n"
                      " \"rows\": [\n  [\"a\", \"b\"],\n  [\"c\"]]}]}",
         5, "rule 1: row 2: has 1 values for 2 columns"},
        {"unknown column type", "{\"rules\": [{\"sql\": \"a\", \"columns\": [\n{\"name\": \"A\", \"type\": \"strng\"}]}]}",
         2, "rule 1: column 1: unknown column type \"strng\""},
        {"column without type", "{\"rules\": [{\"sql\": \"a\", \"columns\": [\n{\"name\": \"A\"}]}]}", 2,
         "rule 1: column 1: needs \"type\""},
        {"rows without columns", "{\"rules\": [{\"sql\": \"a\",\n\"rows\": []}]}", 2, "rule 1: \"rows\" needs \"columns\""},
        {"rows and results", "{\"rules\": [{\"sql\": \"a\", \"columns\": [], \"rows\": [],\n\"results\": []}]}", 2,
         "rule 1: give \"columns\" and \"rows\" or \"results\", not both"},
        {"unknown result key", "{\"rules\": [{\"sql\": \"a\", \"results\": [{},\n{\"row\": []}]}]}", 2,
         "rule 1: result 2: unknown key \"row\""},
        {"fetch error alone", "{\"rules\": [{\"sql\": \"a\", \"columns\": [],\n\"fetch_error\": {\"number\": 1}}]}", 2,
         "rule 1: \"fetch_error_after\" and \"fetch_error\" go together"},
        {"error without number", "{\"rules\": [{\"sql\": \"a\",\n\"error\": {\"text\": \"x\"}}]}", 2,
         "rule 1: \"error\": needs \"number\""},
        {"message not an object", "{\"rules\": [{\"sql\": \"a\", \"messages\": [\n5701]}]}", 2,
         "rule 1: message 1 must be an object, not an integer"},
        {"boolean value", "{\"rules\": [{\"sql\": \"a\", \"columns\": [{\"type\": \"text\"}],\n\"rows\": [[true]]}]}",
         2, "rule 1: row 1: value 1: a value must be null, a number, a string or an object, not a boolean"},
        {"unknown value form", "{\"rules\": [{\"sql\": \"a\", \"outputs\": {\n\":rc\": {\"dec\": \"1\"}}}]}", 2,
         "rule 1: output \":rc\": a value object needs one of"},
        {"bad decimal", "{\"rules\": [{\"sql\": \"a\", \"outputs\": {\":rc\": {\n\"decimal\": \"1.2.3\"}}}]}", 2,
         "rule 1: output \":rc\": \"decimal\" is not a decimal number"},
        {"bad date", "{\"rules\": [{\"sql\": \"a\", \"outputs\": {\":d\": {\n\"date\": \"1995-02-29\"}}}]}", 2,
         "rule 1: output \":d\": \"date\" is not a date"},
        {"bad hex", "{\"rules\": [{\"sql\": \"a\", \"outputs\": {\":d\": {\n\"hex\": \"0g\"}}}]}", 2,
         "\"hex\" is not an even number of hex digits"},
        {"repeat without times", "{\"rules\": [{\"sql\": \"a\", \"outputs\": {\n\":d\": {\"repeat\": \"ab\"}}}]}", 2,
         "\"repeat\" needs \"times\""},
        {"repeat too long", "{\"rules\": [{\"sql\": \"a\", \"outputs\": {\":d\": {\"repeat\": \"ab\",\n\"times\": 2000000000}}}]}",
         2, "the value would be longer than"},
        {"login without password", "{\"logins\": [\n{\"user\": \"scott\"}]}", 2, "login 1: needs \"password\""},
        {"procedure without name", "{\"procedures\": [\n{\"arguments\": []}]}", 2, "procedure 1: needs \"name\""},
        {"argument without type", "{\"procedures\": [{\"name\": \"p\", \"arguments\": [\n{\"name\": \"a\"}]}]}", 2,
         "procedure 1: argument 1: needs \"type\""},
        {"unknown mode", "{\"procedures\": [{\"name\": \"p\", \"arguments\": [{\"type\": 2,\n\"mode\": \"inout\"}]}]}",
         2, "procedure 1: argument 1: \"mode\" must be \"in\", \"out\" or \"in_out\""},
        {"unknown cursor key", "{\"rules\": [{\"sql\": \"a\", \"outputs\": {\":rs\": {\"columns\": [],\n\"row\": []}}}]}",
         2, "rule 1: output \":rs\": unknown key \"row\""},
        {"bad array element", "{\"rules\": [{\"sql\": \"a\", \"outputs\": {\":l\": [\n true]}}]}", 2,
         "rule 1: output \":l\": element 1: a value must be"},
        {"nested too deeply", deep.c_str(), 2, "nested too deeply"},
        {"text in a number column", "{\"rules\": [{\"sql\": \"a\", \"columns\": [{\"name\": \"N\", \"type\": \"number\"}],\n"
                                    "\"rows\": [[1],\n [\"ten\"]]}]}",
         3, "rule 1: row 2: value 1: does not fit column \"N\", which takes a number"},
        {"fraction in an integer column", "{\"rules\": [{\"sql\": \"a\", \"columns\": [{\"name\": \"I\", \"type\": \"int2\"}],\n"
                                          "\"rows\": [[1.5]]}]}",
         2, "does not fit column \"I\", which takes a whole number"},
        {"integer out of range", "{\"rules\": [{\"sql\": \"a\", \"columns\": [{\"name\": \"B\", \"type\": \"int1\"}],\n"
                                 "\"rows\": [[256]]}]}",
         2, "does not fit column \"B\", which takes a whole number in range"},
        {"text in a date column", "{\"rules\": [{\"sql\": \"a\", \"columns\": [{\"name\": \"D\", \"type\": \"date\"}],\n"
                                  "\"rows\": [[\"1995-03-07\"]]}]}",
         2, "does not fit column \"D\", which takes a date"},
        {"number in a raw column", "{\"rules\": [{\"sql\": \"a\", \"results\": [{\"columns\": [{\"name\": \"R\", \"type\": \"raw\"}],\n"
                                   "\"rows\": [[7]]}]}]}",
         2, "rule 1: result 1: row 1: value 1: does not fit column \"R\", which takes bytes or text"},
        {"misfit in a cursor output", "{\"rules\": [{\"sql\": \"a\", \"outputs\": {\":rs\": {\"columns\": [{\"name\": \"N\", \"type\": \"integer\"}],\n"
                                      "\"rows\": [[\"x\"]]}}}]}",
         2, "rule 1: output \":rs\": row 1: value 1: does not fit column \"N\""},
        {"unknown origin", "{\"rules\": [{\"sql\": \"a\", \"error\": {\"number\": 1,\n\"origin\": \"client\"}}]}", 2,
         "rule 1: \"error\": \"origin\" is \"server\" or \"library\""},
        {"short sqlstate", "{\"rules\": [{\"sql\": \"a\", \"error\": {\"number\": 1,\n\"sqlstate\": \"42\"}}]}", 2,
         "\"sqlstate\" has five characters"},
        {"unknown phase", "{\"rules\": [{\"sql\": \"a\", \"messages\": [{\"number\": 1,\n\"phase\": \"later\"}]}]}", 2,
         "rule 1: message 1: \"phase\" is \"execute\", \"result\", \"row\" or \"end\""},
        {"fraction too long", "{\"rules\": [{\"sql\": \"a\", \"outputs\": {\":d\": {\n\"date\": \"1995-03-07 10:20:30.1234567\"}}}]}",
         2, "\"date\" is not a date"},
        {"default database not listed", "{\"servers\": [{\"name\": \"S\", \"databases\": [\"a\"],\n\"default_database\": \"b\"}]}",
         2, "server 1: \"default_database\" is not one of \"databases\""},
        {"fault without error", "{\"faults\": [\n{\"call\": \"oexec\"}]}", 2, "fault 1: needs \"error\""},
        {"unknown request", "{\"rules\": [{\"sql\": \"a\",\n\"request\": \"batch\"}]}", 2,
         "rule 1: \"request\" is one of \"statement\", \"use\""},
        {"short timestamp", "{\"rules\": [{\"sql\": \"a\",\n\"new_timestamp\": {\"hex\": \"00ff\"}}]}", 2,
         "rule 1: \"new_timestamp\" has 8 bytes"},
        {"sessionless not a boolean", "{\"logins\": [{\"user\": \"u\", \"password\": \"p\", \"messages\": [\n"
                                      "{\"number\": 1, \"sessionless\": 1}]}]}",
         2, "login 1: message 1: \"sessionless\" must be a boolean"},
        {"poll 0", "{\"rules\": [{\"sql\": \"a\", \"messages\": [{\"number\": 1,\n\"poll\": 0}]}]}", 2,
         "rule 1: message 1: \"poll\" must be from 1"},
        {"option not a text", "{\"rules\": [{\"sql\": \"a\", \"options\": {\n\"noexec\": true}}]}", 2,
         "rule 1: \"options\" \"noexec\" must be a string"},
        {"unknown returned key", "{\"rules\": [{\"sql\": \"a\", \"returned\": [\n{\"value\": 1, \"type\": 56}]}]}", 2,
         "rule 1: returned 1: unknown key \"type\""},
        {"long value of a number", "{\"long_values\": [{\"name\": \"n\",\n\"value\": 3}]}", 2,
         "long value 1: \"value\" must be null, a text or bytes"},
        {"unknown version key", "{\"servers\": [{\"name\": \"S\", \"version\": {\n\"patch\": 1}}]}", 2,
         "server 1: \"version\": unknown key \"patch\""},
        {"database without a name", "{\"servers\": [{\"name\": \"S\", \"databases\": [\n{\"logging\": true}]}]}", 2,
         "server 1: a database needs \"name\""},
        {"warning not a number from 1 to 7", "{\"rules\": [{\"sql\": \"a\",\n\"warnings\": \"18\"}]}", 2,
         "rule 1: \"warnings\" holds warning numbers 1 to 7, not \"18\""},
        {"trait not a boolean", "{\"servers\": [{\"name\": \"S\", \"databases\": [\n{\"name\": \"d\", \"ansi\": 1}]}]}", 2,
         "server 1: \"ansi\" must be a boolean"},
        {"identity not a boolean", "{\"rules\": [{\"sql\": \"a\", \"columns\": [{\"type\": \"int4\",\n\"identity\": 1}]}]}",
         2, "rule 1: column 1: \"identity\" must be a boolean"},
        {"fault at use 0", "{\"faults\": [{\"call\": \"oexec\", \"error\": {\"number\": 1},\n\"nth\": 0}]}", 2,
         "fault 1: \"nth\" must be from 1"},
        {"entry without alias", "{\"directory\": [\n{\"node\": \"N\"}]}", 2, "directory entry 1: needs \"alias\""},
        {"unknown entry key", "{\"directory\": [{\"alias\": \"A\",\n\"drive\": \"0\"}]}", 2,
         "directory entry 1: unknown key \"drive\""},
        {"unknown type", "{\"directory\": [{\"alias\": \"A\",\n\"type\": \"1\"}]}", 2,
         "\"type\" is one of \"local\", \"remote\", not \"1\""},
        {"unknown adapter", "{\"directory\": [{\"alias\": \"A\",\n\"adapter\": \"second\"}]}", 2,
         "\"adapter\" is one of \"primary\", \"alternate\""},
        {"database without name", "{\"client_databases\": [\n{\"platform\": \"db2_2\"}]}", 2,
         "client database 1: needs \"name\""},
        {"unknown platform", "{\"client_databases\": [{\"name\": \"D\",\n\"platform\": \"db2_9\"}]}", 2,
         "\"platform\" is one of \"os2_dbm\", \"db2_2\", \"db2_6000\", \"db2_400\", \"db2_mvs\", \"sqlds\", not \"db2_9\""},
        {"product too long", "{\"client_databases\": [{\"name\": \"D\",\n\"product\": \"SQL010100\"}]}", 2,
         "\"product\" has at most 8 characters"},
        {"token not a text", "{\"client_databases\": [{\"name\": \"D\",\n\"tokens\": [1]}]}", 2,
         "an element of \"tokens\" must be a string"},
        {"sign-on without number", "{\"client_databases\": [{\"name\": \"D\", \"sign_ons\": [\n{\"text\": \"x\"}]}]}",
         2, "sign-on 1: "},
        {"manager state", "{\n\"database_manager\": \"running\"}", 2,
         "\"database_manager\" is one of \"started\", \"stopped\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server for each case, so that nothing from one text can affect the next.
        Server server;
        std::string error;
        EXPECT_FALSE(server.load_text(c.text, "t.json", &error));
        const std::string prefix = "t.json:" + std::to_string(c.line) + ": ";
        // The start of the message must match exactly, while the reason may stand anywhere after
        // it, because many messages first name the rule, column or value. substr from 0 also copes
        // with a message shorter than the prefix.
        EXPECT_EQ(error.substr(0, prefix.size()), prefix) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// The keys the other faces use: error details, messages by phase, rows
// affected per result, readiness at a time, named servers with databases,
// faults and rule state.
const char* const faces_file = R"json({
  "servers": [{"name": "SALES", "databases": ["master", "sales"], "default_database": "sales"}],
  "logins": [{"user": "sa", "password": "pw", "server": "SALES"},
             {"user": "sa", "password": "pw", "server": "OTHER", "database": "work"}],
  "faults": [{"call": "dbsqlexec", "nth": 2, "error": {"number": 10005, "origin": "library", "secondary": 32}},
             {"call": "dbresults", "from_then_on": true, "error": {"number": 1}}],
  "rules": [
    {"sql": "CREATE TABLE T (A INT)"},
    {"sql": "SELECT COUNT(*) FROM T", "after": "CREATE  TABLE T (A INT)", "rows_affected": 1},
    {"sql": "exec p", "ready_at": 2500,
     "error": {"number": -911, "text": "deadlock", "origin": "server", "sqlstate": "40001", "secondary": -154,
               "tokens": ["T", "A"], "severity": 13, "state": 2},
     "results": [
       {"columns": [{"name": "M", "type": "money"}, {"name": "W", "type": "datetime"}, {"name": "F", "type": "bit"}],
        "rows": [[{"decimal": "12.3400"}, {"date": "1999-12-31 23:59:59.997"}, 1]], "rows_affected": 7},
       {"columns": [{"name": "G", "type": "graphic", "size": 4}, {"name": "S", "type": "serial"}], "rows": [["ab", 3]]}
     ],
     "messages": [{"number": 5701, "text": "context", "phase": "execute"},
                  {"number": 3, "phase": "row", "result": 0, "row": 0, "origin": "library"},
                  {"number": 4, "phase": "end"}]}
  ]
})json";

// Calls load_text directly, as this file has no login for scott. The two sessions opened here are
// both needed: they show the database each login starts in and, at the end, that rule state is
// shared between sessions.
TEST_F(ServerFile, TheKeysOfTheOtherFaces) {
    std::string error;
    ASSERT_TRUE(server.load_text(faces_file, "faces.json", &error)) << error;
    Error refused;
    // The two logins have the same user and password and differ only in the server, so the server
    // name decides which one matches.
    const int sales = server.logon("mssql", "sa", "pw", "SALES", Error{}, &refused);
    const int other = server.logon("mssql", "sa", "pw", "OTHER", Error{}, &refused);
    ASSERT_GT(sales, 0);
    ASSERT_GT(other, 0);
    // "sales" is the second database listed, so it is default_database that chose it, not the
    // order of the list. The server OTHER is not described in the file, and its login names "work"
    // itself.
    EXPECT_EQ(server.current_database(sales), "sales") << "the named server's default";
    EXPECT_EQ(server.current_database(other), "work") << "the login's own";

    // call_fault counts the calls of each name. With "nth": 2 the first call passes, the second
    // returns the fault and the third passes again, so an extra call here would shift the results.
    EXPECT_FALSE(server.call_fault("dbsqlexec"));
    const std::optional<Error> fault = server.call_fault("dbsqlexec");
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->origin, sim::Origin::Library);
    EXPECT_EQ(fault->secondary, 32);
    EXPECT_FALSE(server.call_fault("dbsqlexec")) << "once";
    // This fault gives no "nth", so it starts with the first call, and "from_then_on" keeps it for
    // the calls after that.
    EXPECT_TRUE(server.call_fault("dbresults"));
    EXPECT_TRUE(server.call_fault("dbresults")) << "from then on";

    // The reply has an error and results and messages together. The loader keeps all of them, with
    // negative numbers for the error and its secondary code.
    const Reply reply = server.respond(sales, "mssql", "exec p");
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->number, -911);
    EXPECT_EQ(reply.error->sqlstate, "40001");
    EXPECT_EQ(reply.error->secondary, -154);
    EXPECT_EQ(reply.error->tokens, (std::vector<std::string>{"T", "A"}));
    EXPECT_EQ(reply.ready_at, 2500);
    ASSERT_EQ(reply.results.size(), 2u);
    EXPECT_EQ(reply.results[0].rows_affected, 7);
    // The second result has one row but no "rows_affected" key; -1 records that the key was
    // absent.
    EXPECT_EQ(reply.results[1].rows_affected, -1) << "the rows delivered";
    EXPECT_EQ(reply.results[0].columns[0].kind, Kind::Money);
    EXPECT_EQ(reply.results[0].columns[1].kind, Kind::FineDate);
    // The fraction is kept in microseconds: .997 of a second is 997000. as_text() prints it back
    // with three digits, as it was written.
    EXPECT_EQ(reply.results[0].rows[0][1].date.microsecond, 997000);
    EXPECT_EQ(reply.results[0].rows[0][1].as_text(), "1999-12-31 23:59:59.997");
    EXPECT_EQ(reply.results[1].columns[0].kind, Kind::Graphic);
    ASSERT_EQ(reply.messages.size(), 3u);
    // Each message carries the point of delivery given as "phase", and an origin. Messages 1 and 2
    // in this list are the row and end notices; the first, at index 0, is the execute one.
    EXPECT_EQ(reply.messages[1].phase, sim::Phase::Row);
    EXPECT_EQ(reply.messages[1].origin, sim::Origin::Library);
    EXPECT_EQ(reply.messages[2].phase, sim::Phase::End);

    // The order of these three requests matters. The count rule has an "after" key, so it does not
    // answer until the CREATE statement has run, and this first attempt gets an error.
    EXPECT_TRUE(server.respond(sales, "mssql", "SELECT COUNT(*) FROM T").error) << "before its statement ran";
    server.respond(sales, "mssql", "CREATE TABLE T (A INT)");
    // Asked on the other session, so the "after" condition is kept by the server and not by the
    // session that ran the statement. The key is written with two blanks in "CREATE  TABLE", which
    // match the single blank that was sent.
    EXPECT_EQ(server.respond(other, "mssql", "SELECT COUNT(*) FROM T").rows_affected, 1);
}

// The keys of the DB-Library faces: notices at every delivery point, a
// failing result in the middle of a reply, column flags, use rules,
// versions and a failing cancel.
const char* const dblib_file = R"json({
  "servers": [{"name": "NVX", "databases": ["master"], "version": {"major": 4, "minor": 21}}],
  "long_values": [{"name": "notes.body:1", "value": {"repeat": "ab", "times": 3000}}, {"name": "notes.body:2"}],
  "logins": [{"user": "sa", "password": "pw",
              "messages": [{"number": 5701, "severity": 10, "phase": "login"},
                           {"number": 10040, "origin": "library", "secondary": 10054,
                            "secondary_text": "connection reset", "sessionless": true, "phase": "login"}]}],
  "rules": [
    {"sql": "set fmtonly on", "set_options": {"fmtonly": "on"}},
    {"sql": "select a", "options": {"fmtonly": "on", "noexec": "off"}, "columns": [{"name": "a", "type": "int4"}]},
    {"request": "remote_call", "pattern": "sp_qs.*", "return_status": 0,
     "returned": [7, null, {"value": {"decimal": "-1.5"}, "native_type": 60}]},
    {"request": "cursor", "sql": "select k from t", "columns": [{"name": "k", "type": "int4"}], "rows": [[1], [2]]},
    {"request": "cursor_update", "pattern": "update t .*", "error": {"number": 16934}},
    {"request": "cursor_delete", "sql": "select k from t", "rows_affected": 1},
    {"sql": "select body from notes", "columns": [{"name": "body", "type": "paged_text"}],
     "rows": [[{"stored": "notes.body:1"}], [{"stored": "notes.body:2"}], [{"stored": "notes.body:3"}]]},
    {"sql": "update notes set body = null", "stores": {"notes.body:3": null}},
    {"pattern": "readtext .*", "read_text": "notes.body:1"},
    {"request": "long_write", "sql": "notes.body", "error": {"number": 7123}},
    {"request": "use", "sql": "payroll", "error": {"number": 916},
     "messages": [{"number": 916, "severity": 14, "phase": "use"}]},
    {"sql": "exec two", "new_timestamp": {"hex": "0000000000000a1f"},
     "cancel_error": {"number": 10038, "origin": "library"},
     "results": [
       {"columns": [{"name": "ID", "type": "int4", "identity": true},
                    {"name": "", "type": "int4", "expression": true},
                    {"name": "D", "type": "text", "user_type": 50397186}],
        "rows": [[1, 2, "x"]], "can_return_rows": true},
       {"error": {"number": 207, "severity": 16, "text": "Invalid column name"}},
       {"can_return_rows": false, "columns": [{"type": "int4"}]}],
     "messages": [{"number": 1, "phase": "send"}, {"number": 2, "phase": "poll", "poll": 3},
                  {"number": 3, "phase": "cancel"}]}
  ]
})json";

// Works through the file on one session in a fixed order, since several steps change what later
// ones see: a statement stores a long value, and another sets an option that a later rule asks
// for.
TEST_F(ServerFile, TheKeysOfTheDbLibraryFaces) {
    std::string error;
    ASSERT_TRUE(server.load_text(dblib_file, "dblib.json", &error)) << error;
    Error refused;
    std::vector<sim::Message> notices;
    // The last argument collects the messages of the login. Both are handed over here, the one
    // marked sessionless as well.
    const int id = server.logon("nvx", "sa", "pw", "NVX", Error{}, &refused, &notices);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].phase, sim::Phase::Login);
    EXPECT_EQ(notices[1].origin, sim::Origin::Library);
    EXPECT_EQ(notices[1].secondary, 10054);
    EXPECT_EQ(notices[1].secondary_text, "connection reset");
    EXPECT_TRUE(notices[1].sessionless);
    EXPECT_FALSE(notices[0].sessionless);
    // The version is given under "servers", and the session gets it through the server name NVX it
    // logged on to.
    EXPECT_EQ(server.version(id).major_version, 4);
    EXPECT_EQ(server.version(id).minor_version, 21);

    std::vector<sim::Message> messages;
    // "payroll" is not among the server's databases, but a rule with "request": "use" matches the
    // database name and supplies both the error and the message. value_or keeps the comparison
    // valid if no error comes back.
    EXPECT_EQ(server.use_database(id, "payroll", &messages).value_or(Error{}).number, 916);
    EXPECT_EQ(messages.at(0).phase, sim::Phase::Use);

    // A remote call is matched by its procedure name: "sp_qsproc" fits the pattern "sp_qs.*".
    const auto called = server.call_remote(id, "nvx", sim::RemoteCall{"sp_qsproc", {}});
    EXPECT_EQ(called->return_status, 0);
    // Shows the forms an element of "returned" can take. A bare 7 is a value with native_type -1,
    // null is an element with a null value, and an object can give the native type as well. The
    // null counts, so there are three.
    ASSERT_EQ(called->returned.size(), 3u);
    EXPECT_EQ(called->returned[0].value.integer, 7);
    EXPECT_EQ(called->returned[0].native_type, -1);
    EXPECT_TRUE(called->returned[1].value.is_null());
    EXPECT_EQ(called->returned[2].value.text, "-1.5");
    EXPECT_EQ(called->returned[2].native_type, 60);

    // The text "select k from t" appears in two rules that differ in "request". Opening the cursor
    // gets the one with two rows and deleting gets the one with a count of 1, so the kind of
    // request is matched as well as the text.
    EXPECT_EQ(server.open_cursor(id, "nvx", "select k from t")->results.at(0).rows.size(), 2u);
    EXPECT_EQ(server.cursor_update(id, "nvx", "update t set k = 3")->error.value_or(Error{}).number, 16934);
    EXPECT_EQ(server.cursor_delete(id, "nvx", "select k from t")->rows_affected, 1);

    // "ab" repeated 3000 times is 6000 characters.
    EXPECT_EQ(server.long_value("notes.body:1")->value.text.size(), 6000u);
    // notes.body:2 is listed without a value, so it exists and is null. notes.body:3 is not
    // listed, so looking it up gives a null pointer.
    EXPECT_TRUE(server.long_value("notes.body:2")->value.is_null());
    EXPECT_EQ(server.long_value("notes.body:3"), nullptr);
    // The rule's "stores" key creates notes.body:3 when the statement is answered. The lookup
    // before this line finds nothing and the one after it finds an entry.
    server.respond(id, "nvx", "update notes set body = null");
    ASSERT_NE(server.long_value("notes.body:3"), nullptr);
    const sim::ResultSet rows = server.respond(id, "nvx", "select body from notes").results.at(0);
    // A cell written as {"stored": ...} is filled from the long value of that name, here all 6000
    // characters, and also keeps the name in stored.
    EXPECT_EQ(rows.rows[0][0].text.size(), 6000u);
    EXPECT_EQ(rows.rows[2][0].stored, "notes.body:3");
    // The statement asks for 10 characters from offset 5990, which are the last ten of the 6000.
    // 5990 is even, so the piece starts with an "a".
    EXPECT_EQ(server.respond(id, "nvx", "readtext notes.body @val 5990 10").results.at(0).rows.at(0).at(0).text,
              "ababababab");
    // The write names the column, "notes.body", and that is what the long_write rule matches.
    // Which value is meant follows from the pointer and timestamp, taken here from notes.body:2,
    // the entry whose existence was checked above.
    const sim::LongWrite write{"notes.body", server.long_value("notes.body:2")->pointer,
                               server.long_value("notes.body:2")->timestamp, false, 0, {}};
    EXPECT_EQ(server.write_long_value(id, "nvx", write)->error.value_or(Error{}).number, 7123);

    // The rule for this text asks for fmtonly on and noexec off. Nothing has set fmtonly yet, so
    // the first attempt gets an error.
    EXPECT_TRUE(server.respond(id, "nvx", "select a").error) << "only under FMTONLY";
    server.respond(id, "nvx", "set fmtonly on");
    // Only fmtonly is recorded, yet the rule answers on the next line. An option that was never
    // set therefore meets a condition of "off".
    EXPECT_EQ(server.options(id), (std::map<std::string, std::string>{{"fmtonly", "on"}}));
    EXPECT_FALSE(server.respond(id, "nvx", "select a").error);
    server.forget_violations();

    const Reply reply = server.respond(id, "nvx", "exec two");
    // The length 8 is given because the value begins with zero bytes, at which a plain literal
    // would end. The sixteen hex digits in the file make these eight bytes.
    EXPECT_EQ(reply.new_timestamp, std::string("\0\0\0\0\0\0\x0a\x1f", 8));
    ASSERT_TRUE(reply.cancel_error);
    EXPECT_EQ(reply.cancel_error->number, 10038);
    ASSERT_EQ(reply.results.size(), 3u);
    const std::vector<sim::Column>& columns = reply.results[0].columns;
    EXPECT_TRUE(columns[0].identity);
    // A column is flagged only by its own keys: the first is an identity and not an expression,
    // and the second is an expression.
    EXPECT_FALSE(columns[0].expression);
    EXPECT_TRUE(columns[1].expression);
    EXPECT_EQ(columns[2].user_type, 50397186);
    // can_return_rows has three states, one for each result: true here, absent in the second and
    // false in the third.
    EXPECT_EQ(reply.results[0].can_return_rows, true);
    EXPECT_FALSE(reply.results[0].error);
    // The error belongs to the second result alone. The first has none, and the third is still in
    // the reply after it.
    ASSERT_TRUE(reply.results[1].error);
    EXPECT_EQ(reply.results[1].error->number, 207);
    // Tests that the optional is empty, which is not the same as holding false; the next line
    // compares a value that is present.
    EXPECT_FALSE(reply.results[1].can_return_rows);
    EXPECT_EQ(reply.results[2].can_return_rows, false);
    ASSERT_EQ(reply.messages.size(), 3u);
    EXPECT_EQ(reply.messages[0].phase, sim::Phase::Send);
    EXPECT_EQ(reply.messages[1].phase, sim::Phase::Poll);
    // "poll" goes with the poll phase and tells at which poll the message is due; the smallest
    // accepted value is 1, as the error table shows.
    EXPECT_EQ(reply.messages[1].poll, 3);
    EXPECT_EQ(reply.messages[2].phase, sim::Phase::Cancel);
}

// Scripted outputs are checked against the placeholders of the statement actually sent, because a
// pattern can match texts that do not name them.
TEST_F(ServerFile, AnOutputTheStatementDoesNotNameIsAViolation) {
    std::string error;
    ASSERT_TRUE(server.load_text("{\"logins\": [{\"user\": \"u\", \"password\": \"p\"}],\n"
                                 "\"rules\": [{\"pattern\": \"BEGIN p\\\\(.*\\\\); END;\",\n"
                                 "  \"outputs\": {\":rc\": 1, \":Count\": 2, \"@status\": 3}}]}",
                                 "out.json", &error))
        << error;
    // The caller may pass a null pointer when it does not want the refusal.
    const int id = server.logon("ora73", "u", "p", "x", Error{}, nullptr);
    server.respond(id, "ora73", "BEGIN p(:rc, :COUNT); END;");
    EXPECT_TRUE(server.violations().empty()) << "names compared without regard to case; @ names are parameters";
    // ":rcx" begins with ":rc" but is another placeholder. Names are compared whole, so both colon
    // outputs are reported as missing.
    server.respond(id, "ora73", "BEGIN p(:rcx); END;");
    // One violation for each output, with :Count first although the file lists :rc first.
    // "@status" is not among them.
    EXPECT_EQ(server.violations(),
              (std::vector<std::string>{
                  "rule at out.json:2: output :Count is not a placeholder of the statement: BEGIN p(:rcx); END;",
                  "rule at out.json:2: output :rc is not a placeholder of the statement: BEGIN p(:rcx); END;"}));
}

// The fault sits in the last rule, after a valid login, login_refusal and first rule. If the
// loader applied parts as it read them, those would be left on the server.
TEST(ServerFileErrors, AFileThatFailsScriptsNothing) {
    Server server;
    std::string error;
    ASSERT_FALSE(server.load_text(R"json({
      "logins": [{"user": "u", "password": "p"}],
      "login_refusal": {"number": 1017},
      "rules": [{"sql": "SELECT 1"}, {"sql": "SELECT 2", "uses": "x"}]
    })json", "t.json", &error));
    Error refusal;
    // The logon fails because the file's login was not taken. The refusal has number 1, not the
    // 1017 that the file scripts.
    EXPECT_EQ(server.logon("ora73", "u", "p", "s", Error{}, &refusal), 0);
    EXPECT_EQ(refusal.number, 1) << "the file's login_refusal is not taken either";
    // A login is added in code so that a session can be opened. Without it the next check would
    // fail for lack of a session and say nothing about the rules.
    server.add_login({"u", "p", "*", {}});
    const int session = server.logon("ora73", "u", "p", "s", Error{}, &refusal);
    // "SELECT 1" stands before the faulty rule and is valid by itself, but it is not answered
    // either.
    EXPECT_TRUE(server.respond(session, "ora73", "SELECT 1").error);
}

// Uses the same path twice, first with a faulty file and then with the file removed, to get both
// kinds of error.
TEST(ServerFileErrors, LoadFileReadsTheFileAndNamesItInErrors) {
    const std::string path = ::testing::TempDir() + "sim_server_file_test.json";
    {
        // The inner block ends the stream's life, which writes out and closes the file before
        // load_file opens it. Binary mode keeps the line breaks as written.
        std::ofstream out(path, std::ios::binary);
        out << "{\"rules\": [\n{\"sql\": \"SELECT 1\"},\n{\"sql\": 1}]}";
    }
    Server server;
    std::string error;
    EXPECT_FALSE(server.load_file(path, &error));
    EXPECT_EQ(error, path + ":3: rule 2: \"sql\" must be a string, not an integer");
    std::remove(path.c_str());

    // The file was removed just above, so it cannot be opened. This message has no line number,
    // since no text was read.
    EXPECT_FALSE(server.load_file(path, &error));
    EXPECT_EQ(error, path + ": cannot open the file");
}

}  // namespace

namespace {

// The keys of the embedded-SQL face: databases with their traits, and what
// a statement reports beside its outcome.
const char* const embedded_file = R"json({
  "servers": [{"name": "ol_host", "version": {"major": 5, "minor": 1},
               "databases": ["plain",
                             {"name": "stores", "logging": true, "online": true},
                             {"name": "ansidb", "logging": true, "ansi": true, "local_engine": true}]}],
  "logins": [{"user": "informix", "password": "pw"}],
  "rules": [
    {"sql": "insert into t values (0)", "serial": 41, "rows_affected": 1, "warnings": "3"},
    {"sql": "execute procedure p()", "statement_type": 56, "no_rows_at_open": true},
    {"sql": "update photos set img = ? where id = 1", "rows_affected": 1, "input_stores": {"photos.img:1": ":1"}}
  ]
})json";

// Opens one session and moves it through three databases, then checks the extra outcome fields of
// a reply. Each of these replies is also checked for a field its rule does not script, or against
// the violations at the end.
TEST(ServerFileEmbedded, DatabaseTraitsAndEmbeddedOutcomes) {
    Server server;
    std::string error;
    ASSERT_TRUE(server.load_text(embedded_file, "esql.json", &error)) << error;
    Error refused;
    const int id = server.logon("isqli501", "informix", "pw", "ol_host", Error{}, &refused);
    ASSERT_GT(id, 0);
    EXPECT_EQ(server.first_server_name(), "ol_host");
    EXPECT_EQ(server.databases(id), (std::vector<std::string>{"plain", "stores", "ansidb"}));
    // No default_database is given, so the session starts in the first database listed.
    EXPECT_EQ(server.current_database(id), "plain");

    // The expected traits of one database, in the order in which the table fills them.
    struct Case {
        const char* database;
        bool logging, ansi, online, local_engine;
    };
    // "plain" is listed as a bare string and has no traits set. "STORES" is sent in upper case to
    // find "stores", so database names ignore case.
    const Case cases[] = {{"plain", false, false, false, false},
                          {"STORES", true, false, true, false},
                          {"ansidb", true, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database);
        // use_database returns an optional error, so no value means the change worked. It has to
        // succeed before the traits are read, because they are those of the session's current
        // database.
        ASSERT_FALSE(server.use_database(id, c.database));
        const sim::DatabaseTraits traits = server.database_traits(id);
        EXPECT_EQ(traits.logging, c.logging);
        EXPECT_EQ(traits.ansi, c.ansi);
        EXPECT_EQ(traits.online, c.online);
        EXPECT_EQ(traits.local_engine, c.local_engine);
    }

    const Reply insert = server.respond(id, "isqli501", "insert into t values (0)");
    EXPECT_EQ(insert.serial.value_or(0), 41);
    EXPECT_EQ(insert.warnings, "3");
    // Neither key is in this rule, so statement_type is empty and no_rows_at_open is false. The
    // procedure rule below sets both.
    EXPECT_FALSE(insert.statement_type);
    EXPECT_FALSE(insert.no_rows_at_open);
    const Reply call = server.respond(id, "isqli501", "execute procedure p()");
    EXPECT_EQ(call.statement_type.value_or(0), 56);
    EXPECT_TRUE(call.no_rows_at_open);
    const Reply update = server.respond(id, "isqli501", "update photos set img = ? where id = 1");
    // Maps the name of a long value to the input that is to fill it. The loader keeps ":1" as text
    // and does not turn it into a number.
    EXPECT_EQ(update.input_stores, (std::map<std::string, std::string>{{"photos.img:1", ":1"}}));
    // The statement marks its input with "?" and not ":1". Naming the input that way in
    // input_stores is not reported as a violation.
    EXPECT_TRUE(server.violations().empty());
}

// The input has to be given as a string such as ":1"; the bare number 1 is refused when the file
// is loaded.
TEST(ServerFileEmbedded, AnInputStoreNamesItsInputByText) {
    Server server;
    std::string error;
    EXPECT_FALSE(server.load_text(R"json({"rules": [{"sql": "x", "input_stores": {"t.c:1": 1}}]})json", "bad.json",
                                  &error));
    // "bad.json" has 8 characters, so its colon is at index 8 and a search from 9 finds the one
    // after the line number. The piece compared is the file name and the line, without tying the
    // test to the wording of the reason.
    EXPECT_EQ(error.substr(0, error.find(':', 9)), "bad.json:1") << error;
}

}  // namespace
