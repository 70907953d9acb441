// The library as a whole: what the error handler's answer does, the two
// libraries' separate state in one process, the routines one side lacks,
// and bad input to every routine.
#include <dlfcn.h>

#include <functional>
#include <set>

#include "platform/dblib/tests/dblib_test_support.h"

namespace {

using sim::column;
using sim::Value;

// Opens no connection beforehand, because tests here check handle numbers and errors raised with
// no connection at all.
class LibraryTest : public DblibTest {};

// A library error in a wait: 1 continues a timeout, 2 (and any answer
// without a meaning) cancels the command, 3 fails the call and leaves the
// command pending.
TEST_F(LibraryTest, TheErrorHandlersAnswerDecidesWhatBecomesOfTheCall) {
    // What the next calls must find: a result to read, nothing left, or a command that dbsqlok can
    // still complete.
    enum class After { Results, Cancelled, Pending };
    struct Case {
        const char* what;
        int16_t number;
        int16_t answer;
        RETCODE exec;
        After after;
    };
    // The handler's answer and the error number decide together. DBHANDLER_CONTINUE with
    // DBERR_TIMEOUT lets the call succeed, while the same answer to 20005 cancels like a 2.
    const Case cases[] = {
        {"1 continues a timeout", DBERR_TIMEOUT, DBHANDLER_CONTINUE, SUCCEED, After::Results},
        {"2 cancels", DBERR_TIMEOUT, DBHANDLER_CANCEL, FAIL, After::Cancelled},
        {"3 leaves the command pending", DBERR_TIMEOUT, DBHANDLER_LIBRARY, FAIL, After::Pending},
        {"another answer counts as 2", DBERR_TIMEOUT, 0, FAIL, After::Cancelled},
        {"1 continues only a timeout", 20005, DBHANDLER_CONTINUE, FAIL, After::Cancelled},
    };
    for (const Case& c : cases) {
        // A server for each case keeps rules, journal and violations of one case out of the next.
        sim::Server server;
        server.add_login({"sa", "secret", "SRV", std::nullopt});
        sim::Reply reply = rows_reply({column("n", sim::Kind::Int4)}, {{Value::of_int(1)}});
        // The library origin sends this to the error handler and not to the message handler, and
        // the execute phase makes it appear inside the exec below.
        reply.messages.push_back(message_at(sim::Phase::Execute, c.number, 6, "Timeout", 0, 0, sim::Origin::Library));
        sim::Rule rule;
        rule.match.text = "select 1";
        rule.reply = reply;
        server.add_rule(rule);
        // Has to come before open(), which connects to whichever server is installed.
        sim::install(&server);
        clear_handled();
        answer_errors(c.answer);
        const DBPROC dbproc = open();
        EXPECT_EQ(exec(dbproc, "select 1"), c.exec) << c.what;
        EXPECT_EQ(handled(), std::vector<HandlerCall>{library_error(dbproc, c.number, 6, "Timeout")}) << c.what;
        switch (c.after) {
            case After::Results:
                EXPECT_EQ(dbresults(dbproc), SUCCEED) << c.what;
                break;
            case After::Cancelled:
                // A cancelled command leaves no results, which is DB_NO_MORE_RESULTS and not a
                // second failure.
                EXPECT_EQ(dbresults(dbproc), DB_NO_MORE_RESULTS) << c.what;
                break;
            case After::Pending:
                // The command outlived the failed call, so dbsqlok completes it. The count after
                // it stays at 1 because the timeout is delivered once.
                EXPECT_EQ(dbsqlok(dbproc), SUCCEED) << c.what;
                EXPECT_EQ(handled().size(), 1u) << c.what << ": raised again";
                EXPECT_EQ(dbresults(dbproc), SUCCEED) << c.what;
                break;
        }
        dbclose(dbproc);
        EXPECT_EQ(server.violations(), std::vector<std::string>{}) << c.what;
        // Puts the fixture's server back before the local one goes out of scope, since install is
        // given its address.
        sim::install(&server_);
    }
}

// A handler call as the other library's handlers saw it.
std::vector<HandlerCall> other_calls;
// A plain function, as the library takes a function pointer, so it records into the list above.
// The handler receives state before severity, while HandlerCall stores severity first; the two are
// swapped on purpose.
int16_t other_message(DBPROC dbproc, DBINT number, int16_t state, int16_t severity, const char* text) {
    other_calls.push_back({false, dbproc, number, severity, state, text});
    return 0;
}
// Here severity comes before number, the reverse of the message handler. An error has no state to
// record, so a 0 stands in its place. The answer cancels, which lets a failed login return at
// once.
int16_t other_error(DBPROC dbproc, int16_t severity, int16_t number, int16_t, const char* text, const char*) {
    other_calls.push_back({true, dbproc, number, severity, 0, text});
    return DBHANDLER_CANCEL;
}

#ifdef DBLIB_MSDBLIB3
// Each build of this test is linked with one library and loads the opposite one by path.
const char kOtherLibrary[] = NVXDBAPI_PATH;
#else
const char kOtherLibrary[] = MSDBLIB3_PATH;
#endif

// Gives null when the library lacks the name; the caller checks the pointers together before it
// uses one.
template <typename Routine>
Routine routine_of(void* library, const char* name) {
    return reinterpret_cast<Routine>(dlsym(library, name));
}

// Two libraries in one process never bind each other's symbols: each has
// its own tasks, handlers and handle table, over the one server.
TEST_F(LibraryTest, TheOtherLibraryInTheProcessKeepsItsOwnHandlersAndHandles) {
    // RTLD_LOCAL keeps the loaded symbols out of the lookup of others, which matters because both
    // libraries export the same names. RTLD_NOW makes an unresolved function fail here and not at
    // its first call.
    void* other = dlopen(kOtherLibrary, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(other, nullptr) << dlerror();
    // The other library can be reached through these pointers alone: a plain dbopen in this file
    // means the linked one.
    auto other_init = routine_of<RETCODE (*)()>(other, "dbinit");
    auto other_msghandle = routine_of<DBMSGHANDLE_PROC (*)(DBMSGHANDLE_PROC)>(other, "dbmsghandle");
    auto other_errhandle = routine_of<DBERRHANDLE_PROC (*)(DBERRHANDLE_PROC)>(other, "dberrhandle");
    auto other_login = routine_of<LOGINREC* (*)()>(other, "dblogin");
    auto other_setlname = routine_of<RETCODE (*)(LOGINREC*, const char*, int16_t)>(other, "dbsetlname");
    auto other_open = routine_of<DBPROC (*)(LOGINREC*, const char*)>(other, "dbopen");
    auto other_close = routine_of<void (*)(DBPROC)>(other, "dbclose");
    auto other_freelogin = routine_of<void (*)(LOGINREC*)>(other, "dbfreelogin");
    auto other_task_exit = routine_of<void (*)()>(other, "dbapi_task_exit");
    ASSERT_TRUE(other_init && other_msghandle && other_errhandle && other_login && other_setlname && other_open &&
                other_close && other_freelogin && other_task_exit);
    // Were both names bound to one function, the rest would compare the library with itself.
    ASSERT_NE(reinterpret_cast<void*>(other_open), reinterpret_cast<void*>(&dbopen));

    // The list lives outside the fixture, so it is emptied by hand.
    other_calls.clear();
    other_init();
    EXPECT_EQ(other_msghandle(other_message), nullptr);  // not this library's handler
    EXPECT_EQ(other_errhandle(other_error), nullptr);

    const DBPROC mine = open();
    LOGINREC* l = other_login();
    other_setlname(l, "sa", DBSETUSER);
    other_setlname(l, "secret", DBSETPWD);
    // Both opens answer 1. With one shared table the second would have been 2, and closing it by
    // number could not be told from closing mine.
    const DBPROC theirs = other_open(l, "SRV");
    EXPECT_EQ(mine, 1);
    EXPECT_EQ(theirs, 1);  // from its own table
    // A login that fails there is reported there only.
    other_setlname(l, "wrong", DBSETPWD);
    EXPECT_EQ(other_open(l, "SRV"), 0);
    other_freelogin(l);
    // The handlers of the linked library saw nothing of the other's failed login.
    EXPECT_TRUE(handled().empty());
    EXPECT_EQ(other_calls.size(), 2u);
    // The failed login is reported under the handle it had been given, the next after theirs,
    // although dbopen itself answers 0.
    EXPECT_EQ(other_calls[0].dbproc, 2);
    other_close(theirs);
    // The closed handle had the same number as mine, so this shows that mine was not closed in its
    // place.
    EXPECT_EQ(dblib::open_processes(), 1);
    EXPECT_EQ(dbcmd(mine, "select 1"), SUCCEED);
    dbclose(mine);

    // Both libraries write to the journal of the one server, and each entry names the library it
    // came from.
    std::set<std::string> faces;
    for (const sim::JournalEntry& e : server_.journal()) faces.insert(e.face);
    EXPECT_EQ(faces, (std::set<std::string>{"msdblib3", "nvxdbapi"}));
    // Has to run before dlclose, after which none of the pointers above may be called.
    other_task_exit();
    dlclose(other);
    // Its last call, recorded before it was unloaded, is read after.
    const sim::JournalEntry& last = server_.journal().back();
    EXPECT_EQ(last.name, "dbapi_task_exit");
    EXPECT_NE(last.face, dblib::face());
}

// Loads both libraries by path whichever build this is, so either build checks both sides. For the
// one already linked, dlopen just adds a reference and dlclose takes it away.
TEST_F(LibraryTest, EachLibraryExportsOnlyTheRoutinesOfItsSide) {
    void* ms = dlopen(MSDBLIB3_PATH, RTLD_NOW | RTLD_LOCAL);
    void* nvx = dlopen(NVXDBAPI_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(ms && nvx);
    // These must be missing on the other side, not merely fail there: a caller that looks them up
    // by name can tell the sides apart by a null pointer.
    for (const char* only_ms : {"dbuse", "dbapi_set_packet_size", "dbapi_connection_info", "dbapi_column_info"}) {
        EXPECT_NE(dlsym(ms, only_ms), nullptr) << only_ms;
        EXPECT_EQ(dlsym(nvx, only_ms), nullptr) << only_ms;
    }
    EXPECT_EQ(dlsym(ms, "dbapi_column_user_type"), nullptr);
    EXPECT_NE(dlsym(nvx, "dbapi_column_user_type"), nullptr);
    for (const char* both : {"dbinit", "dbmsghandle", "dberrhandle", "dbapi_task_exit", "dblogin", "dbsetlname",
                             "dbfreelogin", "dbopen", "dbclose", "dbcmd", "dbfcmd", "dbsetopt", "dbclropt", "dbsqlexec",
                             "dbsqlsend", "dbapi_reply_ready", "dbsqlok", "dbcancel", "dbresults",
                             "dbapi_command_can_return_rows", "dbapi_rows_returned", "dbnumcols", "dbcolname",
                             "dbcoltype", "dbcollen", "dbbind", "dbnextrow", "dbdatlen", "dbcanquery", "dbcount",
                             "dbconvert", "dbdatecrack", "dbtsnewlen", "dbtsnewval", "dbrpcinit", "dbrpcparam",
                             "dbrpcsend", "dbnumrets", "dbretlen", "dbretdata", "dbhasretstat", "dbretstatus"}) {
        EXPECT_NE(dlsym(ms, both), nullptr) << both;
        EXPECT_NE(dlsym(nvx, both), nullptr) << both;
    }
    dlclose(ms);
    dlclose(nvx);
}

TEST_F(LibraryTest, LoginFieldsOfTheOtherSideAreRefused) {
    LOGINREC* l = dblogin();
#ifdef DBLIB_MSDBLIB3
    EXPECT_EQ(dbsetlname(l, "us_english", DBSETLANG), SUCCEED);
    // This field and the next are switches that carry no text, so null is a valid value for them.
    EXPECT_EQ(dbsetlname(l, nullptr, DBSETSECURE), SUCCEED);
    EXPECT_EQ(dbsetlname(l, nullptr, DBSETVERSION60), SUCCEED);
#else
    EXPECT_EQ(dbsetlname(l, "us_english", DBSETLANG), FAIL);
    EXPECT_EQ(dbsetlname(l, nullptr, DBSETSECURE), FAIL);
    EXPECT_EQ(dbsetlname(l, nullptr, DBSETVERSION60), FAIL);
    // One for each refused field: a refusal is recorded as well as answered with FAIL.
    EXPECT_EQ(forget_violations(), 3);
#endif
    dbfreelogin(l);
}

// Every routine given no DBPROCESS, or one it never opened, answers its
// failure value with a usage error that belongs to no connection.
TEST_F(LibraryTest, NoOrAnUnknownDbprocessGetsAClearAnswerFromEveryRoutine) {
    // Real memory for the routines that write a result, because dbconvert and dbdatecrack do their
    // work when called with no connection.
    char buffer[16] = {};
    DbDateRecord record{};
    // Eight bytes, the length of a datetime value, so that dbdatecrack has a whole one to read.
    const std::string datetime(8, '\0');
    // All answers are widened to one type. Routines that return a pointer are reduced to whether
    // it is non-null, and dbclose, which returns nothing, to 0, so for dbclose the handler call is
    // the real check.
    struct Case {
        const char* routine;
        std::function<int64_t(DBPROC)> call;
        int64_t answer;
    };
    // The name must be spelled as the library spells it, since the expected message is built from
    // it. The failure value depends on the routine: FAIL for a command, 0 for many counts and
    // flags, -1 for lengths and dbcount.
    const Case cases[] = {
        {"dbcmd", [](DBPROC p) { return dbcmd(p, "x"); }, FAIL},
        {"dbfcmd", [](DBPROC p) { return dbfcmd(p, "%d", 1); }, FAIL},
        {"dbsetopt", [](DBPROC p) { return dbsetopt(p, DBNOEXEC, nullptr); }, FAIL},
        {"dbclropt", [](DBPROC p) { return dbclropt(p, DBNOEXEC, nullptr); }, FAIL},
        {"dbsqlexec", [](DBPROC p) { return dbsqlexec(p); }, FAIL},
        {"dbsqlsend", [](DBPROC p) { return dbsqlsend(p); }, FAIL},
        {"dbapi_reply_ready", [](DBPROC p) { return dbapi_reply_ready(p); }, 0},
        {"dbsqlok", [](DBPROC p) { return dbsqlok(p); }, FAIL},
        {"dbcancel", [](DBPROC p) { return dbcancel(p); }, FAIL},
        {"dbresults", [](DBPROC p) { return dbresults(p); }, FAIL},
        {"dbapi_command_can_return_rows", [](DBPROC p) { return dbapi_command_can_return_rows(p); }, 0},
        {"dbapi_rows_returned", [](DBPROC p) { return dbapi_rows_returned(p); }, 0},
        {"dbnumcols", [](DBPROC p) { return dbnumcols(p); }, 0},
        {"dbcolname", [](DBPROC p) { return dbcolname(p, 1) != nullptr; }, 0},
        {"dbcoltype", [](DBPROC p) { return dbcoltype(p, 1); }, 0},
        {"dbcollen", [](DBPROC p) { return dbcollen(p, 1); }, 0},
        {"dbbind", [&](DBPROC p) { return dbbind(p, 1, INTBIND, 0, buffer); }, FAIL},
        {"dbnextrow", [](DBPROC p) { return dbnextrow(p); }, FAIL},
        {"dbdatlen", [](DBPROC p) { return dbdatlen(p, 1); }, -1},
        {"dbcanquery", [](DBPROC p) { return dbcanquery(p); }, FAIL},
        {"dbcount", [](DBPROC p) { return dbcount(p); }, -1},
        {"dbconvert", [&](DBPROC p) { return dbconvert(p, DBTYPE_CHAR, "1", -1, DBTYPE_MONEY, buffer, 8); }, -1},
        {"dbdatecrack", [&](DBPROC p) { return dbdatecrack(p, &record, datetime.data()); }, FAIL},
        {"dbtsnewlen", [](DBPROC p) { return dbtsnewlen(p); }, -1},
        {"dbtsnewval", [](DBPROC p) { return dbtsnewval(p) != nullptr; }, 0},
        {"dbrpcinit", [](DBPROC p) { return dbrpcinit(p, "sp", 0); }, FAIL},
        {"dbrpcsend", [](DBPROC p) { return dbrpcsend(p); }, FAIL},
        {"dbnumrets", [](DBPROC p) { return dbnumrets(p); }, 0},
        {"dbretlen", [](DBPROC p) { return dbretlen(p, 1); }, -1},
        {"dbretdata", [](DBPROC p) { return dbretdata(p, 1) != nullptr; }, 0},
        {"dbhasretstat", [](DBPROC p) { return dbhasretstat(p); }, 0},
        {"dbretstatus", [](DBPROC p) { return dbretstatus(p); }, 0},
        {"dbclose", [](DBPROC p) { dbclose(p); return 0; }, 0},
#ifdef DBLIB_MSDBLIB3
        {"dbuse", [](DBPROC p) { return dbuse(p, "master"); }, FAIL},
        {"dbapi_connection_info", [](DBPROC p) {
             DbapiConnectionInfo info{};
             // Filled in so that the handle is the one thing wrong with the call.
             info.size = sizeof info;
             return dbapi_connection_info(p, &info);
         }, FAIL},
        {"dbapi_column_info", [](DBPROC p) {
             DbapiColumnInfo info{};
             info.size = sizeof info;
             return dbapi_column_info(p, DBCOLINFO_REGULAR, 1, &info);
         }, FAIL},
#else
        {"dbapi_column_user_type", [](DBPROC p) { return dbapi_column_user_type(p, 1); }, 0},
#endif
    };
    // No handle, a small one that was never opened, and 0x8001, which is 32769 and would turn
    // negative in a signed 16-bit variable.
    for (DBPROC dbproc : {DBPROC{0}, DBPROC{77}, DBPROC{0x8001}}) {
        for (const Case& c : cases) {
            clear_handled();
            // dbconvert and dbdatecrack need no connection.
            const bool needs_one = dbproc != 0 || (std::string(c.routine) != "dbconvert" &&
                                                   std::string(c.routine) != "dbdatecrack");
            // The two exempt routines are called as well, so a crash in them would still show, but
            // their answers are not compared.
            const int64_t answer = c.call(dbproc);
            if (!needs_one) continue;
            EXPECT_EQ(answer, c.answer) << c.routine << " " << dbproc;
            // An ASSERT, because the next check reads the first element.
            ASSERT_EQ(handled().size(), 1u) << c.routine << " " << dbproc;
            // The error carries handle 0 even when a number was passed. For dbcmd the texts are
            // "dbcmd: no DBPROCESS" and "dbcmd: unknown DBPROCESS 77".
            EXPECT_EQ(handled()[0], library_error(0, DBERR_USAGE, DBSEV_USAGE,
                                                  std::string(c.routine) + ": " +
                                                      (dbproc ? "unknown DBPROCESS " + std::to_string(dbproc)
                                                              : "no DBPROCESS")))
                << c.routine;
        }
    }
    // The number of these differs between the builds, so they are dropped without a count.
    forget_violations();
    // Silently, when a test asks for it.
    dblib::Fidelity quiet;
    quiet.raise_usage_errors = false;
    dblib::set_fidelity(quiet);
    clear_handled();
    EXPECT_EQ(dbcmd(5, "x"), FAIL);
    EXPECT_TRUE(handled().empty());
    // The switch silences the handler alone; the misuse is still recorded.
    EXPECT_EQ(forget_violations(), 1);
}

TEST_F(LibraryTest, NullTextsAreRefusedWithoutACrash) {
    const DBPROC dbproc = open();
    EXPECT_EQ(dbcmd(dbproc, nullptr), FAIL);
    EXPECT_EQ(dbfcmd(dbproc, nullptr), FAIL);
    EXPECT_EQ(dbsetopt(dbproc, 99, nullptr), FAIL);
    LOGINREC* l = login();
    EXPECT_EQ(dbopen(l, nullptr), 0);  // no server of that name: the login fails
    dbfreelogin(l);
    char buffer[8];
    // The length of -1 asks the library to find the end of the text itself, so null has to be
    // caught before that.
    EXPECT_EQ(dbconvert(dbproc, DBTYPE_CHAR, nullptr, -1, DBTYPE_MONEY, buffer, 8), -1);
#ifdef DBLIB_MSDBLIB3
    EXPECT_EQ(dbuse(dbproc, nullptr), FAIL);
    EXPECT_EQ(dbapi_connection_info(dbproc, nullptr), FAIL);
    // The four misuses common to both builds and the two above. The dbopen without a server name
    // is not among them, as it counts as a failed login.
    EXPECT_EQ(forget_violations(), 6);
#else
    EXPECT_EQ(forget_violations(), 4);
#endif
    dbclose(dbproc);
}

}  // namespace
