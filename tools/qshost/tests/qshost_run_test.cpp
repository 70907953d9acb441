// qshost as a person runs it: a script file in, lines out, and the exit
// status.  The real Oracle driver gives the constant answers; the test
// driver gives statements, traces, records and lists.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// What one qshost process leaves behind. The tests below read three exit statuses: 0 when the run
// held, 1 when it went through but a check failed, 2 when a script, file, driver or argument
// stopped it. The starting value of -1 is none of these, so a Result that was not filled in cannot
// pass as a real answer.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads in binary so that line ends reach the comparisons unchanged. A file that cannot be opened
// gives an empty string and no error, so a missing out.txt looks the same as a silent run.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test a folder of its own, in which the script, the server files and the captured
// output all lie. A test writes its files first, then calls one of the run methods and checks the
// Result. Several runs in one test share the folder, so files from an earlier run are still there
// for the next.
class QshostRun : public ::testing::Test {
protected:
    // mkdtemp replaces the six X in place, so pattern holds the real folder name only after the
    // call, and dir must be set after it. If the folder cannot be made, ASSERT_NE leaves SetUp
    // before dir is set and the test body does not run.
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "qshost_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // The name may hold a subfolder, as servers/bad.json does, and its parent is made first. An
    // existing file is replaced, which tests that run twice rely on. The stream is a temporary, so
    // it is flushed and closed at the end of the statement, before qshost can be started.
    void write(const std::string& name, const std::string& text) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    // Runs qshost on the script t.qs in the test folder, from that folder.
    Result run(const std::string& script, const std::string& modules = "", const std::string& flags = "") {
        // The name t.qs is part of what the tests expect: messages start with "t.qs:" and a line
        // number, and the call files t.calls and t.test.calls are named after it. Flags go before
        // the script name on the command line.
        write("t.qs", script);
        return run_qshost(modules, flags + " t.qs");
    }
    // Runs qshost with args alone, from the test folder.
    Result run_qshost(const std::string& modules, const std::string& args) {
        // With no module folder the variable is not set here, so qshost sees whatever the test
        // process inherited. The single quotes keep a path with blanks together as one word.
        const std::string env = modules.empty() ? "" : "QS_MODULES_DIR='" + modules + "' ";
        // The cd comes first, so relative names in the script and on the command line are looked
        // up in the test folder, and so would a relative QSHOST_PATH be. args stays unquoted
        // because the shell has to split it: "--help LIST_COLUMNS" must arrive as two words. The
        // redirections empty out.txt and err.txt on each call, so nothing of an earlier run is
        // read again.
        const std::string command = "cd '" + dir.string() + "' && " + env + "'" QSHOST_PATH "' " + args + " >out.txt 2>err.txt";
        const int raw = std::system(command.c_str());
        Result r;
        // system returns a wait status, not the exit code, and WEXITSTATUS has a meaning only when
        // WIFEXITED holds. A process ended by a signal gives -1 here, or a number above 128 if the
        // shell reports it, and neither equals a status the tests expect.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = read_file(dir / "out.txt");
        r.err = read_file(dir / "err.txt");
        return r;
    }
    // Adds no driver line: the script must still hold "driver test", by itself or through LOG_ON.
    // What this saves is the empty modules argument in front of the flags.
    Result run_test_driver(const std::string& script, const std::string& flags = "") { return run(script, "", flags); }

    fs::path dir;
};

// The log-on of the test driver to a server.json that knows scott.
const std::string LOG_ON = "server server.json\ndriver test\nset log_id scott\nset log_pass tiger\nsend LOGIN\n";

// Matches whole lines. The newline put before the text lets its first line match too, and the one
// after the line rules out a mere prefix: in "ab\n" neither "a" nor "b" is found. A last line
// without a newline does not match. The line may itself hold newlines, which makes it a block of
// adjacent lines.
bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Names a command in three ways: by its name, as cmd_flag_108 and by its bare number 98. The
// output gives name and number for each. Command 98 answers return_code 999 and the status is
// still 0: a failing command does not fail the run as long as the expectations about it hold.
TEST_F(QshostRun, ConstantAnswersOfTheOracleDriverPass) {
    const Result r = run(
        "driver ora73\n"
        "send MAX_NAME_LENGTH\n"
        "expect result 30\n"
        "send cmd_flag_108\n"
        "expect result -84\n"
        "send 98\n"
        "expect return_code 999\n"
        "expect sql_code -1\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "[main] MAX_NAME_LENGTH (122): return_code=0 sql_code=0 result=30 message=\"\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "[main] FLAG_108 (108): return_code=0 sql_code=0 result=-84 message=\"\"")) << r.out;
    // Compares only the start of the message, so the wording after "Please refer" may change
    // without breaking the test.
    EXPECT_NE(r.out.find("[main] EXPLAIN (98): return_code=999 sql_code=-1 result=0 message=\"Please refer"), std::string::npos)
        << r.out;
    EXPECT_TRUE(has_line(r.out, "3 commands, 0 expectations failed")) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST_F(QshostRun, AFailedExpectationIsReportedAndTheRunGoesOn) {
    const Result r = run(
        "driver ora73\n"
        "context second\n"
        "send MAX_NAME_LENGTH\n"
        "expect result 31\n"
        "expect message \"x\"\n"
        "send MAX_INDEX_COLUMNS\n"
        "expect result 16\n");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "t.qs:4: expect result: wanted 31, got 30")) << r.out;
    EXPECT_TRUE(has_line(r.out, "t.qs:5: expect message: wanted \"x\", got \"\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "[second] MAX_INDEX_COLUMNS (126): return_code=0 sql_code=0 result=16 message=\"\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "2 commands, 2 expectations failed")) << r.out;
}

// The Informix driver's own statements in the syntax list: printed line by
// line, and each kind of list check failing with what it found.
TEST_F(QshostRun, StatementsOfTheSyntaxListArePrintedAndChecked) {
    // The expected results are widths in pixels. "DROP TABLE 'bob'.emp" has 20 characters of 8,
    // which is 160, and the ";" adds 8 to make 168. The "width x 10" line matters only in the
    // second half, where the table is named x. There the record is replaced first and the list is
    // then built again from it.
    const Result r = run(
        "driver ifx5\n"
        "width x 10\n"
        "send LOGIN\n"
        "set second_arg record TableEntry name=emp owner=bob\n"
        "set first_arg list second_arg\n"
        "send SYNTAX_DROP_TABLE\n"
        "expect result 168\n"
        "expect list 1 lines 1\n"
        "expect list 1 line 1 \"DROP TABLE 'bob'.emp\"\n"
        "expect list 1 lines 2\n"
        "expect list 1 line 2 \"x\"\n"
        "expect list 1 line 1 \"DROP TABLE bob.emp\"\n"
        "expect list 2 \"x\"\n"
        "set syntax_compact 1\n"
        "set second_arg record TableEntry name=x owner=bob\n"
        "set first_arg list second_arg\n"
        "send SYNTAX_CREATE_TABLE\n"
        "expect list 1 \"CREATE TABLE 'bob'.x()\"\n"
        "expect result 186\n");  // 21 characters of 8 pixels, the x of 10, ";" of 8
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    // Without syntax_compact a statement prints line by line, with its line number in the label.
    // After "set syntax_compact 1" it prints whole, and the label is "list 1>" as checked further
    // down.
    EXPECT_TRUE(has_line(r.out, "    list 1 line 1> \"DROP TABLE 'bob'.emp\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "t.qs:10: expect list 1: wanted 2 lines of 120, got 1")) << r.out;
    EXPECT_TRUE(has_line(r.out, "t.qs:11: expect list 1 line 2: the statement has 1 lines")) << r.out;
    EXPECT_NE(r.out.find("t.qs:12: expect list 1 line 1: wanted \"DROP TABLE bob.emp"), std::string::npos) << r.out;
    // Asking for a second statement when the commands left one is a failed expectation that tells
    // the number found. It does not stop the script, so the lines after 13 still run.
    EXPECT_TRUE(has_line(r.out, "t.qs:13: expect list 2: the last line's commands left 1 statements of their own "
                                "in the syntax list"))
        << r.out;
    EXPECT_TRUE(has_line(r.out, "    list 1> \"CREATE TABLE 'bob'.x()\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "3 commands, 4 expectations failed")) << r.out;
}

TEST_F(QshostRun, AMalformedScriptRunsNothing) {
    const Result r = run("driver ora73\nsend MAX_NAME_LENGTH\nset word_arg 70000\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "t.qs:3: word_arg: 70000 is out of range (0 to 65535)\n");
}

TEST_F(QshostRun, ServerFileErrorsStopTheRunAtTheirLine) {
    write("servers/bad.json", "{\n  \"rules\": [{\"sql\": \"x\", \"colums\": []}]\n}\n");
    Result r = run("driver ora73\nsend MAX_NAME_LENGTH\nserver servers/bad.json\nsend MAX_OWNER_LENGTH\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("MAX_NAME_LENGTH"), std::string::npos) << "lines before it ran";
    EXPECT_EQ(r.out.find("MAX_OWNER_LENGTH"), std::string::npos) << "lines after it did not";
    EXPECT_EQ(r.err.rfind("t.qs:3: servers/bad.json:2: rule 1: unknown key \"colums\"", 0), 0u) << r.err;

    // Replaces t.qs with a script whose server file does not exist. The exact message shows that
    // this case is told apart from a file that opens but has bad contents.
    r = run("server none.json\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "t.qs:1: none.json: cannot open the file\n");
}

TEST_F(QshostRun, AMissingDriverBuildIsNamed) {
    fs::create_directories(dir / "empty");
    const Result r = run("# no builds here\ndriver ora73\n", (dir / "empty").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "t.qs:2: driver ora73: no build at " + (dir / "empty").string() + "/ora73/qsora7.so\n");
}

TEST_F(QshostRun, DialogsOfACommandArePrintedCheckedAndNeverShowAPassword) {
    write("s.json", R"json({"logins": [{"user": "scott", "password": "tiger", "server": "@T:orahost:ORCL"}],
                           "rules": [{"pattern": "SELECT .* WHERE 1=2"}]})json");
    // The dialog and user lines must stand before the send, since they are played while CONNECT
    // has the dialog open. Click 1 comes while control 1 is still disabled and is refused. Typing
    // into 313 lets "user enter" end the dialog with 1, which leaves click 2 with nothing to act
    // on. Dialog 1104 never opens.
    const Result r = run(
        "server s.json\n"
        "driver ora73\n"
        "set first_arg record ConnectRequest connect_string=\"@T:orahost:ORCL\" user=scott caption=Login mode=4\n"
        "dialog 1103\n"
        "user click 1\n"
        "user type 313 tiger\n"
        "user enter\n"
        "user click 2\n"
        "dialog 1104\n"
        "user enter\n"
        "send CONNECT\n"
        "expect dialog 1103 control 313 text wrongpw\n"
        "expect dialog 1103 control 313 text tigre\n"
        "expect dialog 1103 result 1\n"
        "expect dialog 1103 control 1 enabled 1\n"
        "expect boxes 0\n"
        "show dialogs\n");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    for (const char* line : {
             "[main] CONNECT (67): return_code=0 sql_code=0 result=0 message=\"\"",
             "    dialog> 1103 \"Login\" ended with 1",
             "    dialog>   refused: click 1: control 1 is disabled",
             "    dialog>   not played: click 2",
             "t.qs:11: dialog 1103: refused: click 1: control 1 is disabled",
             "t.qs:11: dialog 1103: not played: click 2",
             "t.qs:11: dialog 1104: it did not open, so its actions were not played",
             "t.qs:12: expect dialog 1103 control 313 text: wanted \"*******\", got \"*****\"",
             "t.qs:13: expect dialog 1103 control 313 text: wanted \"*****\", got \"*****\"",
             "  dialog 1103 \"Login\": ended with 1",
             "    312 EDIT \"scott\"",
             "    313 EDIT \"*****\" password",
             "    - STATIC \"&User Name:\"",
             "1 commands, 5 expectations failed",
         })
        EXPECT_TRUE(has_line(r.out, line)) << line << "\n" << r.out;
    // Both the typed password and the wrong guess in the expectation must stay out of the output.
    // A failed expectation prints what it wanted, so the wanted text needs the mask as much as the
    // actual one.
    EXPECT_EQ(r.out.find("tiger"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("tigre"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST_F(QshostRun, BoxesOutsideDialogsTakeTheBoxAnswers) {
    const Result r = run_test_driver(
        "driver test\n"
        "box NO\n"
        "send OPEN_ADMIN_DIALOG\n"
        "expect result 7\n"
        "expect box 1 answer NO\n"
        "expect box 1 caption Test\n"
        "expect box 1 style 0x4\n"
        "expect box 1 text Sure?\n"
        "box YES\n"
        "box IDOK\n"
        "send OPEN_ADMIN_DIALOG\n"
        "expect result 6\n"
        "expect box 1 answer NO\n"
        "dialog any\n");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    for (const char* line : {
             "    box> \"Sure?\" caption \"Test\" style 0x0004 answered NO",
             "    box> \"Sure?\" caption \"Test\" style 0x0004 answered YES",
             "t.qs:11: 1 box answers were not used: no message box outside a dialog asked",
             "t.qs:13: expect box 1 answer: wanted NO, got YES",
             "t.qs:14: dialog and box lines after the last send or fetch: no command used them",
             "2 commands, 3 expectations failed",
         })
        EXPECT_TRUE(has_line(r.out, line)) << line << "\n" << r.out;
}

TEST_F(QshostRun, StatementsAndTraceOfACommandArePrintedAndChecked) {
    // The third rule answers with an error whose text holds a newline. It has to come out as the
    // two characters \n, or the message would break the one-line form of a command's output.
    write("server.json",
          R"json({"logins": [{"user": "scott", "password": "tiger"}],
              "rules": [{"sql": "INSERT INTO T VALUES (1)", "rows_affected": 1},
                        {"sql": "SELECT 1 FROM DUAL", "columns": [{"type": "integer"}], "rows": [[1]]},
                        {"sql": "DELETE FROM T", "error": {"number": 942, "text": "no\ntable"}}]})json");
    const Result r = run_test_driver(
        "server server.json\n"
        "driver test\n"
        "set log_id scott\n"
        "set log_pass tiger\n"
        "send LOGIN\n"
        "set text \"INSERT INTO T VALUES (1);SELECT 1 FROM DUAL\"\n"
        "send EXECUTE_IMMEDIATE\n"
        "expect_sql \"INSERT INTO T VALUES (1)\"\n"
        "expect_sql \"SELECT 1 FROM DUAL\"\n"
        "send EXECUTE_IMMEDIATE\n"
        "expect_sql \"INSERT INTO T VALUES (2)\"\n"  // wrong, and one left over
        "set text \"DELETE FROM T\"\n"
        "send EXECUTE_IMMEDIATE\n"
        "expect return_code 942\n"
        "expect_sql \"DELETE FROM T\"\n"
        "expect_sql \"COMMIT\"\n");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string expected =
        "[main] LOGIN (35): return_code=0 sql_code=0 result=0 message=\"\"\n"
        "[main] EXECUTE_IMMEDIATE (88): return_code=0 sql_code=0 result=0 message=\"\"\n"
        "    sql> INSERT INTO T VALUES (1)\n"
        "    sql> SELECT 1 FROM DUAL\n"
        "    trace> INSERT INTO T VALUES (1)\n"
        "    trace> SELECT 1 FROM DUAL\n"
        "[main] EXECUTE_IMMEDIATE (88): return_code=0 sql_code=0 result=0 message=\"\"\n"
        "    sql> INSERT INTO T VALUES (1)\n"
        "    sql> SELECT 1 FROM DUAL\n"
        "    trace> INSERT INTO T VALUES (1)\n"
        "    trace> SELECT 1 FROM DUAL\n"
        "t.qs:11: expect_sql: wanted \"INSERT INTO T VALUES (2)\", got \"INSERT INTO T VALUES (1)\": first difference at character 23\n"
        "t.qs:11: expect_sql: statement not expected: \"SELECT 1 FROM DUAL\"\n"
        "[main] EXECUTE_IMMEDIATE (88): return_code=942 sql_code=-1 result=0 message=\"no\\ntable\"\n"
        "    sql> DELETE FROM T\n"
        "    trace> DELETE FROM T\n"
        "t.qs:16: expect_sql: wanted \"COMMIT\", got none\n"
        "4 commands, 3 expectations failed\n";
    EXPECT_EQ(r.out, expected);
}

// A run is strict: a statement no rule expects and a rule that never
// answered fail it, each named, though every expectation held.
TEST_F(QshostRun, UnexpectedStatementsAndUnusedRulesFailTheRun) {
    // The three rules are three ways to be left over: never used, never used but optional, and
    // used once where two uses were promised. Only the first and the third may be named in the
    // output.
    write("server.json",
          R"json({"logins": [{"user": "scott", "password": "tiger"}],
              "rules": [{"sql": "SELECT 1 FROM DUAL", "columns": [{"type": "integer"}], "rows": [[1]]},
                        {"sql": "SELECT 2 FROM DUAL", "optional": true},
                        {"sql": "INSERT INTO T VALUES (1)", "uses": 2}]})json");
    // No rule knows the DELETE, so the driver gets an error and the command answers 20000. The
    // script expects just that, so its own check holds and the failed status comes from the strict
    // matching alone.
    const Result r = run_test_driver(
        LOG_ON + "set text \"INSERT INTO T VALUES (1);DELETE FROM T\"\n"
        "send EXECUTE_IMMEDIATE\n"
        "expect return_code 20000\n");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "2 commands, 0 expectations failed")) << r.out;
    EXPECT_TRUE(has_line(r.out, "server misuse: 1 violations")) << r.out;
    EXPECT_TRUE(has_line(r.out, "    violation> unmatched statement: DELETE FROM T")) << r.out;
    EXPECT_TRUE(has_line(r.out, "  unused rule: exact \"SELECT 1 FROM DUAL\": never answered")) << r.out;
    EXPECT_TRUE(has_line(r.out, "  unused rule: exact \"INSERT INTO T VALUES (1)\": 1 of 2 uses left")) << r.out;
    // The optional rule never answered either, but its statement must not be mentioned at all.
    EXPECT_EQ(r.out.find("SELECT 2 FROM DUAL"), std::string::npos) << r.out;
}

// A server file that asks for lenient matching lets both pass.
TEST_F(QshostRun, ALenientServerFileDoesNotFailTheRun) {
    write("server.json",
          R"json({"matching": "lenient", "logins": [{"user": "scott", "password": "tiger"}],
              "rules": [{"sql": "SELECT 1 FROM DUAL"}]})json");
    // The DELETE still comes back as error 20000, as in a strict run. Lenient matching changes the
    // verdict on the run, not what the driver is told.
    const Result r = run_test_driver(
        LOG_ON +
        "set text \"DELETE FROM T\"\nsend EXECUTE_IMMEDIATE\nexpect return_code 20000\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("server misuse"), std::string::npos) << r.out;
}

TEST_F(QshostRun, PasswordsInStatementsAreMaskedInTheOutputButComparedAsSent) {
    write("server.json",
          R"json({"logins": [{"user": "scott", "password": "tiger"}],
              "rules": [{"pattern": "(CREATE|ALTER) USER .*"}]})json");
    // The backslashes are for two readers: the C++ string turns them into \" and the script turns
    // that into a plain quote. The first password is quoted and has a blank in it, so a mask that
    // stopped at the blank would let DUTY show.
    const Result r = run_test_driver(
        "server server.json\n"
        "driver test\n"
        "set log_id scott\n"
        "set log_pass tiger\n"
        "send LOGIN\n"
        "set text \"CREATE USER \\\"CLERK\\\" IDENTIFIED BY \\\"ON DUTY\\\";ALTER USER clerk IDENTIFIED BY s3cret\"\n"
        "send EXECUTE_IMMEDIATE\n"
        "expect_sql \"CREATE USER \\\"CLERK\\\" IDENTIFIED BY \\\"ON DUTY\\\"\"\n"
        "expect_sql \"ALTER USER clerk IDENTIFIED BY wrong\"\n");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string expected =
        "[main] LOGIN (35): return_code=0 sql_code=0 result=0 message=\"\"\n"
        "[main] EXECUTE_IMMEDIATE (88): return_code=0 sql_code=0 result=0 message=\"\"\n"
        "    sql> CREATE USER \"CLERK\" IDENTIFIED BY ********\n"
        "    sql> ALTER USER clerk IDENTIFIED BY ********\n"
        "    trace> CREATE USER \"CLERK\" IDENTIFIED BY ********\n"
        "    trace> ALTER USER clerk IDENTIFIED BY ********\n"
        "t.qs:9: expect_sql: wanted \"ALTER USER clerk IDENTIFIED BY ********\", got \"ALTER USER clerk IDENTIFIED BY "
        "********\": they differ in a masked password\n"
        "2 commands, 1 expectations failed\n";
    EXPECT_EQ(r.out, expected);
}

// Wherever a password could show (an echoed statement in the message, a
// violation or a box; a password field of the context or of a record) the
// output has stars instead.
TEST_F(QshostRun, NoLineOfTheOutputShowsAPassword) {
    // There are no rules, so the ALTER USER is unmatched and its echo, password included, goes
    // into the message and the violation. That is the path this test needs.
    write("server.json", R"json({"logins": [{"user": "scott", "password": "tiger"}]})json");
    const Result r = run_test_driver(
        "server server.json\n"
        "driver test\n"
        "set log_id scott\n"
        "set log_pass tiger\n"
        "send LOGIN\n"
        "expect log_pass wrong\n"
        "set text \"ALTER USER clerk IDENTIFIED BY sekrit\"\n"
        "send EXECUTE_IMMEDIATE\n"
        "expect message \"GRANT CONNECT TO a, b IDENTIFIED BY pw1, pw2\"\n"
        "box YES\n"
        "send OPEN_ADMIN_DIALOG\n"
        "expect box 1 text \"ALTER USER clerk IDENTIFIED BY other\"\n"
        "set first_arg record ConnectRequest password=hunter2 db_pass=swordfish mode=4\n"
        "send CONNECT\n"
        "show result ConnectRequest\n");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    for (const char* line : {
             "t.qs:6: expect log_pass: wanted \"*****\", got \"*****\"",
             "[main] EXECUTE_IMMEDIATE (88): return_code=20000 sql_code=-1 result=0 "
             "message=\"unmatched statement: ALTER USER clerk IDENTIFIED BY ********\"",
             "    violation> unmatched statement: ALTER USER clerk IDENTIFIED BY ********",
             "t.qs:9: expect message: wanted \"GRANT CONNECT TO a, b IDENTIFIED BY ********, ********\", got "
             "\"unmatched statement: ALTER USER clerk IDENTIFIED BY ********\"",
             "    box> \"ALTER USER clerk IDENTIFIED BY ********\" caption \"Test\" style 0x0004 answered YES",
             "t.qs:12: expect box 1 text: wanted \"ALTER USER clerk IDENTIFIED BY ********\", got "
             "\"ALTER USER clerk IDENTIFIED BY ********\"",
             "  ConnectRequest: earlier_context=null connect_string=null user=null password=\"*******\" database=null "
             "user_id=null db_pass=\"*********\" caption=null mode=4 parent_window=0",
         })
        EXPECT_TRUE(has_line(r.out, line)) << line << "\n" << r.out;
    // Takes in the passwords that were really used and those that appear only in a wrong
    // expectation. This is a plain search for substrings, so an ordinary output word that contains
    // "other" or "wrong" would also fail the test.
    for (const char* secret : {"tiger", "wrong", "sekrit", "other", "pw1", "pw2", "hunter2", "swordfish"})
        EXPECT_EQ(r.out.find(secret), std::string::npos) << secret << "\n" << r.out;
}

TEST_F(QshostRun, RecordsAndListsAtResultArePrinted) {
    // The context old is named before the record that points to it, and "context main" then
    // switches back, so the commands run in main. The test driver answers CONNECT with the record
    // it was given, which lets show result print the fields just set. Fields left out print as
    // null or 0.
    const Result r = run_test_driver(
        "driver test\n"
        "context old\n"
        "context main\n"
        "set first_arg record ConnectRequest earlier_context=context old user=\"sc\\\"ott\" mode=4\n"
        "send CONNECT\n"
        "show result ConnectRequest\n"
        "send LIST_TABLES\n"
        "show result list AdminDialogRequest\n"
        "send MAX_NAME_LENGTH\n"
        "show result ConnectRequest\n"
        "show result list AdminDialogRequest\n"
        "send GET_PUBLIC_NAME\n"
        "expect result_text PUBLIC\n"
        "send EXPLAIN\n"
        "expect message \"line one\\nline \\\"two\\\"\"\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out,
                         "  ConnectRequest: earlier_context=context old connect_string=null user=\"sc\\\"ott\" "
                         "password=null database=null user_id=null db_pass=null caption=null mode=4 parent_window=0"))
        << r.out;
    // The newline in front ties the first record to the start of a line, and the two records must
    // follow each other directly in list order. has_line would need the end of the second line as
    // well, which the newline in the string already covers.
    EXPECT_NE(r.out.find("\n  AdminDialogRequest: parent_window=1 menu_id=4810\n"
                         "  AdminDialogRequest: parent_window=2 menu_id=4811\n"),
              std::string::npos)
        << r.out;
    // An answer that is no pointer prints as one, without a fault.
    EXPECT_TRUE(has_line(r.out, "  ConnectRequest: null")) << r.out;
    EXPECT_TRUE(has_line(r.out, "  AdminDialogRequest list: null")) << r.out;
    EXPECT_TRUE(has_line(r.out, "[main] EXPLAIN (98): return_code=999 sql_code=-1 result=0 "
                                "message=\"line one\\nline \\\"two\\\"\""))
        << r.out;
}

TEST_F(QshostRun, CatalogRecordsAreBuiltAndPrintedByFieldName) {
    // A field may take a list of numbers, as in columns=3,1, or belong to a nested record, as in
    // data_font.height. The same names are used for setting and for printing, so a printed field
    // can be copied into a set line.
    const Result r = run_test_driver(
        "driver test\n"
        "set first_arg record IndexEntry name=emp_pk column_count=2 columns=3,1 is_unique=1\n"
        "send CONNECT\n"
        "show result IndexEntry\n"
        "set first_arg record TableEntry name=emp owner=scott data_font.height=-12 data_font.face=Arial\n"
        "send CONNECT\n"
        "show result TableEntry\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "  IndexEntry: name=\"emp_pk\" column_count=2 columns=3,1 ascending=0 is_unique=1 "
                                "is_clustered=0"))
        << r.out;
    // Uses find and not has_line, so fields printed after data_font.face do not matter here.
    EXPECT_NE(r.out.find("  TableEntry: name=\"emp\" owner=\"scott\" comment=null column_count=0 index_count=0 "
                         "data_font.height=-12 data_font.weight=0 data_font.italic=0 data_font.underline=0 "
                         "data_font.char_set=0 data_font.pitch_family=0 data_font.face=\"Arial\""),
              std::string::npos)
        << r.out;

    // A list with something other than a number in it is an error of the script, with status 2 and
    // its line number, not a field left at zero.
    const Result bad = run_test_driver("driver test\nset first_arg record IndexEntry columns=1,x\n");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("t.qs:2:"), std::string::npos) << bad.err;
}

TEST_F(QshostRun, FetchSendsUntilTheReturnCodeIsNotZeroOrTheLimit) {
    // The test driver counts word_arg down with each row. From 2 it gives two rows and then return
    // code 1, so the first fetch sends three times, and the expectation after it sees the last
    // answer. From 5 with a limit of 2 it stops after two rows and leaves word_arg at 3. Together
    // that is 5 commands.
    const Result r = run_test_driver(
        "driver test\n"
        "set word_arg 2\n"
        "fetch FETCH\n"
        "expect return_code 1\n"
        "set word_arg 5\n"
        "fetch FETCH limit 2\n"
        "expect word_arg 3\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string zero = "[main] FETCH (23): return_code=0 sql_code=0 result=0 message=\"\"\n";
    const std::string done = "[main] FETCH (23): return_code=1 sql_code=100 result=0 message=\"\"\n";
    EXPECT_EQ(r.out, zero + zero + done + zero + zero + "5 commands, 0 expectations failed\n");
}

// The calls of the last command print numbered from 1, so that a line of
// show calls can be copied into an expectation; the file of a build comes
// before the file of every build.
TEST_F(QshostRun, CallsOfACommandAreShownNumberedAndCompared) {
    write("server.json", R"json({"logins": [{"user": "scott", "password": "tiger"}],
                                 "rules": [{"sql": "INSERT INTO T VALUES (1)"}]})json");
    const std::string script =
        LOG_ON +
        "set text \"INSERT INTO T VALUES (1)\"\nsend EXECUTE_IMMEDIATE\nshow calls\n"
        "expect call 1 \"1 statement test s1 INSERT INTO T VALUES (1)\"\n"
        "expect call 1 \"1 statement test s1 INSERT INTO T VALUES (2)\"\n"
        "expect call 2 x\n"
        "send MAX_NAME_LENGTH\nexpect calls none\nexpect_sql none\nexpect calls file\n";
    write("t.calls", "1 logon test s1 scott@*\n2 statement test s1 INSERT INTO T VALUES (1)\n");
    Result r = run_test_driver(script);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "  call 1 statement test s1 INSERT INTO T VALUES (1)")) << r.out;
    EXPECT_TRUE(has_line(r.out,
                         "t.qs:10: expect call 1: wanted \"1 statement test s1 INSERT INTO T VALUES (2)\", got "
                         "\"1 statement test s1 INSERT INTO T VALUES (1)\": first difference at character 43"))
        << r.out;
    EXPECT_TRUE(has_line(r.out, "t.qs:11: expect call 2: the last command made 1 calls")) << r.out;
    EXPECT_TRUE(has_line(r.out, "3 commands, 2 expectations failed")) << r.out;

    write("t.test.calls", "1 logon test s1 scott@*\n2 statement test s1 INSERT INTO T VALUES (9)\n");
    r = run_test_driver(script);
    EXPECT_TRUE(has_line(r.out, "t.qs:15: expect calls file: the calls differ from t.test.calls (- wanted, + got):"))
        << r.out;
    // One string holds three lines, so they must be adjacent. A line common to both sides starts
    // with a blank, which is part of the match.
    EXPECT_TRUE(has_line(r.out, " 1 logon test s1 scott@*\n-2 statement test s1 INSERT INTO T VALUES (9)\n"
                                "+2 statement test s1 INSERT INTO T VALUES (1)"))
        << r.out;
    EXPECT_TRUE(has_line(r.out, "3 commands, 3 expectations failed")) << r.out;
}

TEST_F(QshostRun, NothingReachingTheServerIsCheckedByExpectSqlNone) {
    write("server.json", R"json({"logins": [{"user": "scott", "password": "tiger"}],
                                 "rules": [{"sql": "INSERT INTO T VALUES (1)"}]})json");
    // The first "expect_sql none" follows LOGIN and holds, for a logon is a call but not a
    // statement. After the INSERT both checks fail, each showing what it found.
    const Result r = run_test_driver(
        "server server.json\ndriver test\nset log_id scott\nset log_pass tiger\nsend LOGIN\nexpect_sql none\n"
        "set text \"INSERT INTO T VALUES (1)\"\nsend EXECUTE_IMMEDIATE\nexpect_sql none\nexpect calls none\n");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "t.qs:9: expect_sql none: got \"INSERT INTO T VALUES (1)\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "t.qs:10: expect calls none: got 1, the first \"1 statement test s1 INSERT INTO T VALUES (1)\""))
        << r.out;
    EXPECT_TRUE(has_line(r.out, "2 commands, 2 expectations failed")) << r.out;
}

// Addresses change from run to run: they print numbered in the order they
// first show, so two runs print the same.
TEST_F(QshostRun, AddressesPrintNumberedSoThatRunsCompareEqual) {
    // GET_PUBLIC_NAME is sent twice, with a list in between. The second answer prints as <ptr 3>,
    // not <ptr 1>: the number goes by the order of appearance, not by the command.
    const std::string script =
        "driver test\nsend GET_PUBLIC_NAME\nexpect result_text PUBLIC\nsend LIST_TABLES\nshow result list AdminDialogRequest\n"
        "send GET_PUBLIC_NAME\n";
    const Result first = run_test_driver(script);
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_TRUE(has_line(first.out, "[main] GET_PUBLIC_NAME (270): return_code=0 sql_code=0 result=<ptr 1> message=\"\""))
        << first.out;
    EXPECT_TRUE(has_line(first.out, "[main] LIST_TABLES (7): return_code=0 sql_code=0 result=<ptr 2> message=\"\""))
        << first.out;
    EXPECT_TRUE(has_line(first.out, "[main] GET_PUBLIC_NAME (270): return_code=0 sql_code=0 result=<ptr 3> message=\"\""))
        << first.out;
    // A raw address would show as 0x. The check works because this script opens no message box,
    // whose style prints in the same form.
    EXPECT_EQ(first.out.find("0x"), std::string::npos) << first.out;
    // Runs the same script in a new process. The two outputs must be equal to the last character,
    // though the addresses behind them may differ.
    EXPECT_EQ(run_test_driver(script).out, first.out);
}

// The whole output against a file kept beside the script: the output as
// ever on stdout, a difference as a diff on stderr and a failed run.
// The test driver links the message registry as the DB-Library drivers do:
// the loader starts it, and a script sees what was queued and what the
// driver took out of the queue again.
TEST_F(QshostRun, TheQueueOfTheMessageRegistryADriverNeedsIsShownAndCompared) {
    write("server.json", R"json({"logins": [{"user": "sa", "password": "secret", "server": "NVX"}]})json");
    const Result r = run_test_driver(
        "server server.json\ndriver test\nshow queue\n"
        "set log_id sa\nset log_pass wrong\nset server_name NVX\nsend OPEN_DATABASE\nshow queue\n"
        "expect queue length 2\nexpect queue 1 owner 0\nexpect queue 2 text \"Login incorrect.\"\n"
        "expect queue 2 fetched 1\nexpect queue 3 number 0\n"
        "send ROLLBACK\nexpect return_code 4002\nshow queue\nexpect queue length 1\n");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    // Compared as a whole, since it matters where the queue prints between the commands. A record
    // that does not exist is reported as missing and not read as 0, so "expect queue 3 number 0"
    // fails.
    EXPECT_EQ(r.out,
              "  queue: empty\n"
              "[main] OPEN_DATABASE (3): return_code=999 sql_code=-1 result=0 message=\"\"\n"
              "  queue 1: owner=0 kind=2 number=4002 severity=14 text=\"Login failed.\" fetched=0\n"
              "  queue 2: owner=0 kind=1 number=10003 severity=9 text=\"Login incorrect.\" fetched=0\n"
              "t.qs:12: expect queue 2.fetched: wanted 1, got 0\n"
              "t.qs:13: expect queue 3.number: there is no such record\n"
              "[main] ROLLBACK (6): return_code=4002 sql_code=-1 result=0 message=\"Login failed.\"\n"
              "  queue: empty\n"
              "t.qs:17: expect queue length: wanted 1, got 0\n"
              "2 commands, 3 expectations failed\n");

    // A connection's unread notices go when the driver closes it.
    write("notices.json", R"json({"logins": [{"user": "sa", "password": "secret", "server": "NVX",
        "messages": [{"number": 5701, "severity": 10, "text": "Changed database context to 'master'.",
                      "phase": "login"}]}]})json");
    // The notice is first shown to be in the queue, with owner 1 where the connection's
    // dbms_handle is 1 too. Without that step an empty queue at the end would prove nothing about
    // DISCONNECT.
    const Result closed = run_test_driver(
        "server notices.json\ndriver test\nset log_id sa\nset log_pass secret\nset server_name NVX\n"
        "send OPEN_DATABASE\nexpect queue 1 owner 1\nexpect dbms_handle 1\nsend DISCONNECT\nshow queue\n");
    EXPECT_EQ(closed.status, 0) << closed.out << closed.err;
    EXPECT_TRUE(has_line(closed.out, "  queue: empty")) << closed.out;

    // A driver without the registry is not the same as an empty queue: "expect queue length 0"
    // fails here, so a script cannot pass by checking a queue that does not exist.
    const Result none = run("driver ora73\nshow queue\nexpect queue length 0\n");
    EXPECT_EQ(none.status, 1) << none.out << none.err;
    EXPECT_TRUE(has_line(none.out, "  queue: no driver loaded the message registry")) << none.out;
    EXPECT_TRUE(has_line(none.out, "t.qs:3: expect queue length: no driver loaded the message registry")) << none.out;
}

TEST_F(QshostRun, ExpectedOutputIsComparedAndADifferenceShownAsADiff) {
    const std::string script = "driver test\nsend MAX_NAME_LENGTH\nsend MAX_OWNER_LENGTH\n";
    // The expected file is made from a first run without the flag, so the test does not depend on
    // the wording of the output. It shows that the flag changes neither stdout nor a good status.
    const std::string output = run_test_driver(script).out;
    write("t.out", output);
    Result r = run_test_driver(script, "--expect-output t.out");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, output);
    EXPECT_EQ(r.err, "");

    // The one change is the second result, 30 where the test driver answers 0. The file must give
    // the other lines exactly, or the diff below would hold more than one pair.
    write("t.out", "[main] MAX_NAME_LENGTH (122): return_code=0 sql_code=0 result=0 message=\"\"\n"
                   "[main] MAX_OWNER_LENGTH (123): return_code=0 sql_code=0 result=30 message=\"\"\n"
                   "2 commands, 0 expectations failed\n");
    r = run_test_driver(script, "--expect-output t.out");
    // The summary still says 0 expectations failed, so the status of 1 comes from the difference
    // alone. stdout stays as it was without the flag, and the diff goes to stderr.
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out, output);
    EXPECT_EQ(r.err,
              "qshost: the output differs from t.out (- expected, + got):\n"
              " [main] MAX_NAME_LENGTH (122): return_code=0 sql_code=0 result=0 message=\"\"\n"
              "-[main] MAX_OWNER_LENGTH (123): return_code=0 sql_code=0 result=30 message=\"\"\n"
              "+[main] MAX_OWNER_LENGTH (123): return_code=0 sql_code=0 result=0 message=\"\"\n"
              " 2 commands, 0 expectations failed\n");
}

TEST_F(QshostRun, HelpListsTheCommandsWithTheFieldsTheyRead) {
    // Calls run_qshost directly, because help needs no script. An unknown name ends with status 2
    // and offers the nearest command on stderr.
    Result r = run_qshost("", "--help LIST_COLUMNS");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "LIST_COLUMNS (9)\n  reads:   first_arg: the TableEntry\n  answers: HostList of ColumnEntry, or NULL\n");
    r = run_qshost("", "--help LIST_COLUMS");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "qshost: no command LIST_COLUMS (did you mean LIST_COLUMNS?)\n");
    r = run_qshost("", "--commands");
    EXPECT_EQ(r.status, 0) << r.err;
    // The newline in front requires the command to start a line. It would also fail if
    // EXECUTE_IMMEDIATE were the first entry of the list.
    EXPECT_NE(r.out.find("\nEXECUTE_IMMEDIATE (88)\n  reads:   text"), std::string::npos) << r.out;
}

// The login shows the DBParm items as the host parsed them for the driver:
// a bare number has no value text, a quoted one keeps it.
TEST_F(QshostRun, TheParsedDbParmItemsAreShownUnderTheLogin) {
    write("server.json", R"json({"logins": [{"user": "scott", "password": "tiger"}]})json");
    // The comma inside the quotes of '%,SCOTT' must not split the item, though commas separate the
    // items elsewhere. The quotes themselves are dropped, and a quoted value has the number 0. The
    // COMMIT line is part of the expected text, which shows that nothing follows the fourth item
    // and that the next command does not print the items again.
    const Result r = run_test_driver(
        "server server.json\ndriver test\nset log_id scott\nset log_pass tiger\n"
        "set dbparm \"Block=50,StaticBind='No',Async=1,TableCriteria='%,SCOTT'\"\nsend LOGIN\nsend COMMIT\n");
    EXPECT_NE(r.out.find("[main] LOGIN (35): return_code=0 sql_code=0 result=0 message=\"\"\n"
                         "    dbparm> Block value=null number=50\n"
                         "    dbparm> StaticBind value=\"No\" number=0\n"
                         "    dbparm> Async value=null number=1\n"
                         "    dbparm> TableCriteria value=\"%,SCOTT\" number=0\n"
                         "[main] COMMIT"),
              std::string::npos)
        << r.out;
}

// A field of a printed record, a trace line and the driver's menu items
// are checked where they are printed.
TEST_F(QshostRun, RecordFieldsTraceLinesAndMenusAreChecked) {
    write("server.json", R"json({"logins": [{"user": "scott", "password": "tiger"}],
                                 "rules": [{"sql": "INSERT INTO T VALUES (1)"}]})json");
    Result r = run_test_driver(
        LOG_ON +
        "set text \"INSERT INTO T VALUES (1)\"\nsend EXECUTE_IMMEDIATE\nexpect trace 1 \"INSERT INTO T VALUES (1)\"\n"
        "expect trace 1 \"INSERT INTO T VALUES (2)\"\nexpect trace 2 x\n"
        "send LIST_TABLES\nexpect result list 2 AdminDialogRequest menu_id 4811\n"
        "expect result list 1 AdminDialogRequest menu_id 4811\nexpect result list 3 AdminDialogRequest menu_id 1\n");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "t.qs:9: expect trace 1: wanted \"INSERT INTO T VALUES (2)\", got "
                                "\"INSERT INTO T VALUES (1)\": first difference at character 23"))
        << r.out;
    EXPECT_TRUE(has_line(r.out, "t.qs:10: expect trace 2: the last command wrote 1 trace lines")) << r.out;
    EXPECT_TRUE(has_line(r.out, "t.qs:13: expect AdminDialogRequest 1.menu_id: wanted 4811, got 4810")) << r.out;
    EXPECT_TRUE(has_line(r.out, "t.qs:14: expect AdminDialogRequest 3.menu_id: there is no such record")) << r.out;
    EXPECT_TRUE(has_line(r.out, "3 commands, 4 expectations failed")) << r.out;

    // This part uses the Oracle driver and gives it a menu as word_arg. It asks only that menu 1
    // has at least one item, and leaves the item's text open.
    r = run("driver ora73\nset word_arg menu\nsend ADD_ADMIN_MENU\nshow menus\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("  menu 1:\n    item "), std::string::npos) << r.out;
}

TEST_F(QshostRun, MisuseOfTheHostFailsTheRun) {
    // COMMIT is sent without a LOGIN before it, and the host refuses one call. The script has no
    // expectations that could fail, so the status of 1 comes from the refused call alone.
    const Result r = run_test_driver("driver test\nsend COMMIT\n");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "1 commands, 0 expectations failed")) << r.out;
    EXPECT_TRUE(has_line(r.out, "host misuse: 1 refused calls")) << r.out;
}

}  // namespace
