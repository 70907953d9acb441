// Login, DBParm options, the local and the shared connection, the current
// user, commit and rollback, against the simulated server.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "db/common/commands.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

// The tests fill in fields of a DriverContext, send one command at a time to QS_ORACLE_ROUT, and
// then read the context, the connection record and the calls journaled by the simulated server.
// The usual path is login, open database, some work, then disconnect, which clears
// ctx->connection; only after that do the leak counts mean anything. A refused login also needs
// its disconnect, because the record can stay attached. State that outlives one context is the
// server journal, the win16 memory counters and ora_local_connection, so tests using several
// contexts depend on the order of their steps.
const char kServer[] = "@T:orahost:ORCL";
// The expected statement list and trace are compared with this text character for character, so it
// must match exactly what the driver sends.
const char kRolesQuery[] = "SELECT * FROM SYS.SESSION_ROLES WHERE ROLE = 'DBA'";

using OraConnectTest = OraServerTest;

// Lets a null pointer take part in a std::string comparison as a readable mismatch; building a
// std::string from null would be undefined.
std::string text_or_null(const char* p) { return p ? p : "(null)"; }

TEST_F(OraConnectTest, DbParmOptions) {
    using Check = std::function<void(const OraConnection&, const DriverContext&)>;
    // A check gets both objects because options land in two places: most rows read the connection
    // record, while the identifier delimiter and the decimal separator are kept in the context.
    struct Case {
        const char* dbparm;
        Check check;
    };
    // The empty first row pins the defaults the later rows depart from. Keys match in any letter
    // case, as StaticBind and staticbind show. A key without a value is not ignored: plain
    // StaticBind turns the option off, just as 0 or 'No' does.
    const Case cases[] = {
        {"", [](const OraConnection& c, const DriverContext& x) {
             EXPECT_EQ(c.async, 0);
             EXPECT_EQ(c.db_get_time, 0);
             // This flag, use_qsdbms and format_args_as_exp start at 1, so the rows that matter
             // most for them are those that turn them off.
             EXPECT_EQ(c.static_bind, 1);
             EXPECT_EQ(c.sql_trace, 0);
             EXPECT_EQ(c.disable_bind, 0);
             EXPECT_EQ(c.mixed_case, 0);
             EXPECT_EQ(c.use_qsdbms, 1);
             // The sense is the reverse of the option: DelimitIdentifier='No' sets this to 1,
             // while 'Yes' gives the default 0.
             EXPECT_EQ(x.no_delimit, 0);
             EXPECT_EQ(x.decimal_separator, 0);
             EXPECT_EQ(c.block, 0);
             EXPECT_EQ(c.date_format, nullptr);
             EXPECT_EQ(c.table_criteria, 0);
             EXPECT_STREQ(c.catalog_owner, "SYSTEM");
             EXPECT_EQ(c.format_args_as_exp, 1);
             EXPECT_EQ(c.thread_safe, 0);
             EXPECT_EQ(c.local, 0);
         }},
        {"Async=1,DbGetTime=30", [](const OraConnection& c, const DriverContext&) {
             EXPECT_EQ(c.async, 1);
             EXPECT_EQ(c.db_get_time, 30);
         }},
        {"async=0", [](const OraConnection& c, const DriverContext&) { EXPECT_EQ(c.async, 0); }},
        {"StaticBind=0", [](const OraConnection& c, const DriverContext&) { EXPECT_EQ(c.static_bind, 0); }},
        {"StaticBind='No'", [](const OraConnection& c, const DriverContext&) { EXPECT_EQ(c.static_bind, 0); }},
        {"staticbind='no'", [](const OraConnection& c, const DriverContext&) { EXPECT_EQ(c.static_bind, 0); }},
        {"StaticBind", [](const OraConnection& c, const DriverContext&) { EXPECT_EQ(c.static_bind, 0); }},
        {"StaticBind='yes'", [](const OraConnection& c, const DriverContext&) { EXPECT_EQ(c.static_bind, 1); }},
        {"StaticBind=1", [](const OraConnection& c, const DriverContext&) { EXPECT_EQ(c.static_bind, 1); }},
        {"SQLTRACE=1,DisableBind=1,MixedCase=1", [](const OraConnection& c, const DriverContext&) {
             EXPECT_EQ(c.sql_trace, 1);
             EXPECT_EQ(c.disable_bind, 1);
             EXPECT_EQ(c.mixed_case, 1);
         }},
        {"sqltrace=0", [](const OraConnection& c, const DriverContext&) { EXPECT_EQ(c.sql_trace, 0); }},
        {"QSDBMS=0", [](const OraConnection& c, const DriverContext&) { EXPECT_EQ(c.use_qsdbms, 0); }},
        {"QSDBMS=1", [](const OraConnection& c, const DriverContext&) { EXPECT_EQ(c.use_qsdbms, 1); }},
        {"DelimitIdentifier='No'", [](const OraConnection&, const DriverContext& x) { EXPECT_EQ(x.no_delimit, 1); }},
        {"DelimitIdentifier='Yes'", [](const OraConnection&, const DriverContext& x) { EXPECT_EQ(x.no_delimit, 0); }},
        {"DecimalSeparator=','", [](const OraConnection&, const DriverContext& x) {
             EXPECT_EQ(x.decimal_separator, ',');
         }},
        {"DecimalSeparator='.'", [](const OraConnection&, const DriverContext& x) {
             // A period is stored as 0, the same as no option, so only a different separator such
             // as the comma leaves a character here.
             EXPECT_EQ(x.decimal_separator, 0);
         }},
        {"Block=50", [](const OraConnection& c, const DriverContext&) { EXPECT_EQ(c.block, 50); }},
        {"Block=0", [](const OraConnection& c, const DriverContext&) { EXPECT_EQ(c.block, 0); }},
        {"Date='''DD-MON-YYYY''',DateTime='''DD-MON-YYYY HH24:MI:SS''',Time='HH24'",
         [](const OraConnection& c, const DriverContext&) {
             // The outer quotes delimit the value and a doubled quote inside stands for one, so
             // '''DD-MON-YYYY''' means 'DD-MON-YYYY'. Each quote that remains is stored with a
             // backslash before it. HH24 has no inner quotes and is stored unchanged.
             EXPECT_EQ(text_or_null(c.date_format), "\\'DD-MON-YYYY\\'");
             EXPECT_EQ(text_or_null(c.datetime_format), "\\'DD-MON-YYYY HH24:MI:SS\\'");
             EXPECT_EQ(text_or_null(c.time_format), "HH24");
         }},
        {"TableCriteria='EMP%'", [](const OraConnection& c, const DriverContext&) {
             EXPECT_EQ(c.table_criteria, 1);
             EXPECT_EQ(text_or_null(c.criteria_tables), "EMP%");
             // Parts that the value does not supply stay null rather than becoming empty strings.
             EXPECT_EQ(c.criteria_owners, nullptr);
             EXPECT_EQ(c.criteria_types, nullptr);
         }},
        {"TableCriteria='EMP%,SCOTT'", [](const OraConnection& c, const DriverContext&) {
             EXPECT_EQ(text_or_null(c.criteria_tables), "EMP%");
             EXPECT_EQ(text_or_null(c.criteria_owners), "SCOTT");
             EXPECT_EQ(c.criteria_types, nullptr);
         }},
        {"TableCriteria='EMP%,SCOTT,TABLE,VIEW'", [](const OraConnection& c, const DriverContext&) {
             EXPECT_EQ(text_or_null(c.criteria_tables), "EMP%");
             EXPECT_EQ(text_or_null(c.criteria_owners), "SCOTT");
             // Only the first two commas separate parts. The rest is kept whole, so
             // EMP%,SCOTT,TABLE,VIEW gives EMP%, SCOTT and the single text TABLE,VIEW.
             EXPECT_EQ(text_or_null(c.criteria_types), "TABLE,VIEW");
         }},
        {"TableCriteria", [](const OraConnection& c, const DriverContext&) {
             // The flag records that the key was present, even though there is no table pattern to
             // go with it.
             EXPECT_EQ(c.table_criteria, 1);
             EXPECT_EQ(c.criteria_tables, nullptr);
         }},
        {"QSCatalogOwner='qsadmin'", [](const OraConnection& c, const DriverContext&) {
             // The owner is folded to upper case before it is stored.
             EXPECT_STREQ(c.catalog_owner, "QSADMIN");
         }},
        {"FormatArgsAsExp='no'", [](const OraConnection& c, const DriverContext&) {
             EXPECT_EQ(c.format_args_as_exp, 0);
         }},
#if ORA_CLIENT_VERSION >= 73
        {"ThreadSafe='Yes'", [](const OraConnection& c, const DriverContext&) { EXPECT_EQ(c.thread_safe, 1); }},
#else
        // Without the thread-safe logon the key is not read at all.
        {"ThreadSafe='Yes'", [](const OraConnection& c, const DriverContext&) { EXPECT_EQ(c.thread_safe, 0); }},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dbparm);
        // A new context for each row keeps one row's options from influencing the next.
        DriverContext* ctx = qshost::new_context(QS_ORACLE_ROUT);
        login(ctx, c.dbparm);
        // This has to be an ASSERT, because the check below dereferences the connection record.
        // The unary plus passes the macro a copy of the value instead of a reference to the field.
        ASSERT_EQ(+ctx->return_code, 0) << ctx->message;
        c.check(*ora_connection(ctx), *ctx);
        send_to(ctx, CMD_DISCONNECT);
        EXPECT_EQ(+ctx->connection, nullptr);
        EXPECT_EQ(leaked_blocks(ctx), 0) << "disconnect frees what login allocated";
        qshost::free_context(ctx);
    }
    // Global memory is counted apart from the context's own blocks, so leaked_blocks cannot stand
    // in for this check.
    EXPECT_EQ(win16::stats().global_blocks, 0);
}

// The choice of logon calls is fixed when the driver is built: from client version 73 the option
// replaces orlon with opinit and olog, while with an older client the same DBParm still logs on
// through orlon.
TEST_F(OraConnectTest, ThreadSafeLogsOnThroughTheThreadSafeCallsOnlyWhereTheClientHasThem) {
    login(ctx_, "ThreadSafe='yes'");
    ASSERT_EQ(+ctx_->return_code, 0);
#if ORA_CLIENT_VERSION >= 73
    EXPECT_EQ(count_calls("opinit"), 1);
    EXPECT_EQ(count_calls("olog"), 1);
    EXPECT_EQ(count_calls("orlon"), 0);
#else
    EXPECT_EQ(count_calls("opinit"), 0);
    EXPECT_EQ(count_calls("olog"), 0);
    EXPECT_EQ(count_calls("orlon"), 1);
#endif
    send_to(ctx_, CMD_DISCONNECT);
}

TEST_F(OraConnectTest, ApplyDbParmKeepsSqlTraceButClearsAsync) {
    login(ctx_, "sqltrace=1,Async=1");
    ASSERT_EQ(+ctx_->return_code, 0);
    // The new text names neither sqltrace nor Async. Applying it puts async back to 0, but
    // sql_trace keeps the 1 from login.
    qshost::set_text(ctx_, &ctx_->dbparm, "Block=10");
    host_dbparm_parse(ctx_);
    // The parser leaves its answer in result, while the apply command takes it from first_arg, so
    // it has to be moved over between the two calls.
    ctx_->first_arg = ctx_->result;
    send_to(ctx_, CMD_APPLY_DBPARM);
    const OraConnection* c = ora_connection(ctx_);
    EXPECT_EQ(c->sql_trace, 1);
    EXPECT_EQ(c->async, 0);
    EXPECT_EQ(c->block, 10);
    EXPECT_EQ(c->local, 0) << "local is read only at login";
    // The parsed options belong to the caller here and must outlive the apply command, so they are
    // freed only afterwards.
    host_dbparm_free(ctx_);
    send_to(ctx_, CMD_DISCONNECT);
}

TEST_F(OraConnectTest, SessionLifeCycle) {
    login(ctx_, "");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    send_to(ctx_, CMD_OPEN_DATABASE);
    ASSERT_EQ(+ctx_->return_code, 0);
    // Opening the database hands out the address of the default cursor, carried as a 32-bit
    // number.
    EXPECT_EQ(ptr_from_u32<void>(ctx_->dbms_handle), ora_connection(ctx_)->default_cursor);
    send_to(ctx_, CMD_COMMIT);
    EXPECT_EQ(+ctx_->return_code, 0);
    send_to(ctx_, CMD_ROLLBACK);
    EXPECT_EQ(+ctx_->return_code, 0);
    send_to(ctx_, CMD_DISCONNECT);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(+ctx_->connection, nullptr);
    // Comparing the whole list checks the order and also that no extra call is made. The cursor is
    // closed before the session is logged off.
    EXPECT_EQ(calls(), (std::vector<std::string>{"orlon", "oopen", "ocom", "orol", "oclose", "ologof"}));
    EXPECT_EQ(leaked_blocks(ctx_), 0);
    EXPECT_EQ(win16::stats().global_blocks, 0);
}

TEST_F(OraConnectTest, RefusedLogonReportsOracleErrorAndTracesNoPassword) {
    login(ctx_, "", "scott", "wrongpw");
    EXPECT_EQ(+ctx_->return_code, 1017);
    // The Oracle number goes into return_code, while sql_code carries only the general failure
    // value -1.
    EXPECT_EQ(+ctx_->sql_code, -1);
    EXPECT_STREQ(ctx_->message, "ORA-01017: invalid username/password; logon denied");
    ASSERT_EQ(qshost::trace().size(), 1u);
    // The traced text is the user name followed directly by the server text, scott@T:orahost:ORCL,
    // with the password left out.
    EXPECT_EQ(qshost::trace()[0].text, std::string("scott") + kServer);
    EXPECT_EQ(qshost::trace()[0].command, CMD_NOTIFY_SQL);
    EXPECT_EQ(+ctx_->command, CMD_LOGIN) << "the command is put back after the trace";
    for (const auto& t : qshost::trace()) EXPECT_EQ(t.text.find("wrongpw"), std::string::npos);
    for (const auto& e : server_.journal()) EXPECT_EQ(e.detail.find("wrongpw"), std::string::npos);

    EXPECT_NE(+ctx_->connection, nullptr) << "a failed login leaves the record attached";
    // Disconnect must cope with a record whose logon never succeeded: it frees the record but must
    // not call ologof.
    send_to(ctx_, CMD_DISCONNECT);
    EXPECT_EQ(+ctx_->connection, nullptr);
    EXPECT_EQ(count_calls("ologof"), 0) << "nothing was logged on";
    EXPECT_EQ(leaked_blocks(ctx_), 0);
    EXPECT_EQ(win16::stats().global_blocks, 0);
}

TEST_F(OraConnectTest, OverlongInputIsRefused) {
    // The server text is 91 characters long. With five each for user and password that makes 101
    // before any separator, already over the limit of 99, and the refusal comes before orlon is
    // called.
    const std::string long_server = "@" + std::string(90, 'x');
    login(ctx_, "", "scott", "tiger", long_server.c_str());
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_STREQ(ctx_->message, "The logon text is longer than 99 characters.");
    EXPECT_EQ(count_calls("orlon"), 0);
    send_to(ctx_, CMD_DISCONNECT);

    // This value has 31 characters, one too many. A value that is too long fails the login, unlike
    // a short one that is not a plain name, which only leaves a message.
    login(ctx_, "QSCatalogOwner='A234567890123456789012345678901'");
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_STREQ(ctx_->message, "The QSCatalogOwner value is longer than 30 characters.");
    send_to(ctx_, CMD_DISCONNECT);

    // The same pattern one character shorter, at exactly 30, marks the boundary.
    login(ctx_, "QSCatalogOwner='A23456789012345678901234567890'");
    EXPECT_EQ(+ctx_->return_code, 0) << "30 characters fit";
    EXPECT_STREQ(ora_connection(ctx_)->catalog_owner, "A23456789012345678901234567890");
    send_to(ctx_, CMD_DISCONNECT);
    EXPECT_EQ(leaked_blocks(ctx_), 0);
}

// The owner is written unquoted before ".qscat..." in every repository
// statement, so only a plain name is taken; anything else keeps the owner
// there was and says so, and the login goes on.
TEST_F(OraConnectTest, CatalogOwnerMustBeAPlainName) {
    struct Case {
        const char* dbparm;
        const char* owner;
        bool refused;
    };
    // Letters, digits, underscore, dollar and hash are accepted, and a hash may come first but a
    // digit may not. An empty value is refused as well, instead of clearing the owner.
    const Case cases[] = {
        {"QSCatalogOwner='qs_admin$1'", "QS_ADMIN$1", false},
        {"QSCatalogOwner='#x'", "#X", false},
        {"QSCatalogOwner='qs admin'", "SYSTEM", true},
        {"QSCatalogOwner='a;drop table t'", "SYSTEM", true},
        {"QSCatalogOwner='SYS.X'", "SYSTEM", true},
        {"QSCatalogOwner='1ABC'", "SYSTEM", true},
        {"QSCatalogOwner='x--'", "SYSTEM", true},
        {"QSCatalogOwner=''", "SYSTEM", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dbparm);
        DriverContext* ctx = qshost::new_context(QS_ORACLE_ROUT);
        login(ctx, c.dbparm);
        // A refused owner still gives return code 0, so the message is the only sign the caller
        // gets.
        EXPECT_EQ(+ctx->return_code, 0) << ctx->message;
        EXPECT_NE(count_calls("orlon"), 0) << "the login goes on";
        EXPECT_STREQ(ora_connection(ctx)->catalog_owner, c.owner);
        if (c.refused)
            EXPECT_STREQ(ctx->message, "The QSCatalogOwner value is not a valid name; the catalog owner stays SYSTEM.");
        else
            EXPECT_STREQ(ctx->message, "");
        send_to(ctx, CMD_DISCONNECT);
        EXPECT_EQ(leaked_blocks(ctx), 0);
        qshost::free_context(ctx);
        // Without this, the orlon call of an earlier row would satisfy the count check of the next
        // one.
        server_.clear_journal();
    }

    // Applied later, a bad value keeps the owner already chosen.
    login(ctx_, "QSCatalogOwner='qsadmin'");
    ASSERT_EQ(+ctx_->return_code, 0);
    // The owner is QSADMIN by now, so this shows that a refusal keeps the current owner and does
    // not fall back to SYSTEM. The message names the owner that was kept.
    qshost::set_text(ctx_, &ctx_->dbparm, "QSCatalogOwner='qs admin'");
    host_dbparm_parse(ctx_);
    ctx_->first_arg = ctx_->result;
    send_to(ctx_, CMD_APPLY_DBPARM);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_STREQ(ora_connection(ctx_)->catalog_owner, "QSADMIN");
    EXPECT_STREQ(ctx_->message, "The QSCatalogOwner value is not a valid name; the catalog owner stays QSADMIN.");
    host_dbparm_free(ctx_);
    send_to(ctx_, CMD_DISCONNECT);
}

TEST_F(OraConnectTest, MissingLoginFieldsAreEmpty) {
    // The command goes straight to the routine with no user, password or server set by this test.
    // The result is an ordinary refused logon, 1017.
    ctx_->command = CMD_LOGIN;
    QS_ORACLE_ROUT(ctx_);
    EXPECT_EQ(+ctx_->return_code, 1017);
    send_to(ctx_, CMD_DISCONNECT);
    EXPECT_EQ(+ctx_->connection, nullptr);
}

TEST_F(OraConnectTest, GlobalMemoryFailureGivesNotEnoughMemory) {
    // The failure has to be armed before login, since that is when the global memory is requested.
    win16::fail_global_alloc(1);
    login(ctx_, "");
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_STREQ(ctx_->message, "Not Enough memory");
    EXPECT_NE(+ctx_->connection, nullptr);
    // The zero handle marks that there is no global block, while the record itself is attached.
    // The disconnect below therefore works on a half-built record.
    EXPECT_EQ(ora_connection(ctx_)->logon_area_handle, 0);
    send_to(ctx_, CMD_DISCONNECT);
    EXPECT_EQ(leaked_blocks(ctx_), 0);
    EXPECT_EQ(win16::stats().global_blocks, 0);
}

TEST_F(OraConnectTest, LocalConnectionIsSharedWithinItsTask) {
    DriverContext* a = qshost::new_context(QS_ORACLE_ROUT);
    DriverContext* b = qshost::new_context(QS_ORACLE_ROUT);
    DriverContext* other_text = qshost::new_context(QS_ORACLE_ROUT);
    DriverContext* other_task = qshost::new_context(QS_ORACLE_ROUT);

    login(a, "local=1");
    send_to(a, CMD_OPEN_DATABASE);
    ASSERT_EQ(+a->return_code, 0) << a->message;
    // The share count follows the contexts using the one local logon: 1 after a, 2 after b, then 1
    // and 0 as they disconnect.
    EXPECT_EQ(ora_local_connection.share_count, 1);

    login(b, "local=1", "SCOTT", "TIGER");  // the same text, letter case aside
    ASSERT_EQ(+b->return_code, 0) << b->message;
    send_to(b, CMD_OPEN_DATABASE);
    // Both contexts get the same cursor handle, so the cursor is shared along with the logon.
    EXPECT_EQ(+b->dbms_handle, +a->dbms_handle);
    EXPECT_EQ(ora_local_connection.share_count, 2);
    EXPECT_EQ(count_calls("orlon"), 1) << "the second login does not log on again";

    // The server is told to accept this user, so the refusal below can come only from the driver's
    // rule of one local connection.
    server_.add_login({"adams", "wood", kServer, std::nullopt});
    login(other_text, "local=1", "adams", "wood");
    EXPECT_EQ(+other_text->return_code, STATUS_MESSAGE);
    EXPECT_STREQ(other_text->message, "Local Oracle supports only one connection");

    win16::set_current_task(2);
    // The logon text is the same as the one in use, so the different task alone causes this
    // refusal.
    login(other_task, "local=1");
    EXPECT_EQ(+other_task->return_code, STATUS_MESSAGE);
    EXPECT_STREQ(other_task->message, "Local Oracle supports only one connection");
    // The owning task is made current again before a and b continue with their work.
    win16::set_current_task(1);

    // The context that made the logon leaves first. The logon must survive this, because it
    // belongs to the share count and not to its first user.
    send_to(a, CMD_DISCONNECT);
    EXPECT_EQ(ora_local_connection.share_count, 1);
    EXPECT_EQ(count_calls("ologof"), 0);
    send_to(b, CMD_COMMIT);
    EXPECT_EQ(+b->return_code, 0) << "the remaining user still works on the areas";
    send_to(b, CMD_DISCONNECT);
    EXPECT_EQ(ora_local_connection.share_count, 0);
    EXPECT_EQ(count_calls("ologof"), 1);
    EXPECT_EQ(count_calls("oclose"), 1);

    // The refused contexts never took a share; the count had already reached 0 through a and b
    // alone. They are disconnected so that the checks below hold for all four.
    for (DriverContext* c : {other_text, other_task}) send_to(c, CMD_DISCONNECT);
    for (DriverContext* c : {a, b, other_text, other_task}) {
        EXPECT_EQ(+c->connection, nullptr);
        EXPECT_EQ(leaked_blocks(c), 0);
        qshost::free_context(c);
    }
    // The shared areas come from a pool held by ora_local_connection, so this pool is examined
    // separately from the contexts.
    EXPECT_EQ(qshost::pool_stats(ora_local_connection.pool).live_blocks, 0) << "the areas are freed once";
    EXPECT_EQ(win16::stats().global_blocks, 0);
}

TEST_F(OraConnectTest, BorrowedLogonIsNeverLoggedOffByTheBorrower) {
    DriverContext* lender = qshost::new_context(QS_ORACLE_ROUT);
    // Values other than the defaults, so that finding them in the borrower proves they came from
    // the lender.
    login(lender, "Block=7,MixedCase=1,QSCatalogOwner='OWNER1'");
    send_to(lender, CMD_OPEN_DATABASE);

    // The lender is passed as its context address in 32 bits, and it must already be logged on.
    ctx_->first_arg = u32_from_ptr(lender);
    send_to(ctx_, CMD_SHARE_CONNECTION);
    ASSERT_EQ(+ctx_->return_code, 0);
    const OraConnection* borrowed = ora_connection(ctx_);
    EXPECT_EQ(borrowed->shared_logon, 1);
    // Both records point at the same logon area, and shared_logon tells disconnect that this one
    // is not the borrower's to log off.
    EXPECT_EQ(borrowed->lda, ora_connection(lender)->lda);
    EXPECT_EQ(borrowed->block, 7);
    EXPECT_EQ(borrowed->mixed_case, 1);
    EXPECT_STREQ(borrowed->catalog_owner, "OWNER1");
    send_to(ctx_, CMD_OPEN_DATABASE);
    ASSERT_EQ(+ctx_->return_code, 0);
    EXPECT_NE(+ctx_->dbms_handle, +lender->dbms_handle) << "the borrower has cursors of its own";

    send_to(ctx_, CMD_DISCONNECT);
    EXPECT_EQ(+ctx_->connection, nullptr);
    // The single oclose is for the borrower's own cursor; the lender's is still open at this
    // point.
    EXPECT_EQ(count_calls("oclose"), 1);
    EXPECT_EQ(count_calls("ologof"), 0);
    send_to(lender, CMD_COMMIT);
    EXPECT_EQ(+lender->return_code, 0) << "the lender stays logged on";
    // The lender goes last, since the borrower works through its logon area. Only this disconnect
    // logs off.
    send_to(lender, CMD_DISCONNECT);
    EXPECT_EQ(count_calls("ologof"), 1);
    EXPECT_EQ(leaked_blocks(ctx_), 0);
    qshost::free_context(lender);
}

TEST_F(OraConnectTest, ShareRefusesAContextThatIsNotConnected) {
    DriverContext* idle = qshost::new_context(QS_ORACLE_ROUT);
    // Zero stands for no context at all, and idle is a real context without a connection. Both are
    // refused, and unlike a failed login this leaves no record attached.
    for (uint32_t other : {0u, u32_from_ptr(idle)}) {
        ctx_->first_arg = other;
        send_to(ctx_, CMD_SHARE_CONNECTION);
        EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
        EXPECT_EQ(+ctx_->connection, nullptr);
    }
    qshost::free_context(idle);
}

TEST_F(OraConnectTest, CurrentUserWithAndWithoutTheDbaTest) {
    // The rule answers the roles query with one row, which is what makes the DBA test succeed.
    server_.add_rule(sim::query_rule(kRolesQuery, {sim::column("ROLE", sim::Kind::Text, 30)}, {{sim::Value::of_text("DBA")}}));

    login(ctx_, "", "SCOTT");
    send_to(ctx_, CMD_OPEN_DATABASE);
    // This variant returns the user name without sending any SQL, as the empty statement list
    // shows; the plain command below also runs the roles query.
    send_to(ctx_, CMD_GET_CURRENT_USER_2);
    EXPECT_STREQ(ctx_->user_id, "scott") << "folded to lower case without MixedCase";
    EXPECT_EQ(server_.statements().size(), 0u);

    send_to(ctx_, CMD_GET_CURRENT_USER);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_STREQ(ctx_->user_id, "scott");
    EXPECT_STREQ(ctx_->database, "");
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{kRolesQuery}));
    // Tested as nonzero, since only the truth of the flag matters here.
    EXPECT_NE(ora_connection(ctx_)->is_dba, 0);
    ASSERT_EQ(qshost::trace().size(), 1u) << "the runner reports its statement";
    EXPECT_EQ(qshost::trace()[0].text, kRolesQuery);
    send_to(ctx_, CMD_DISCONNECT);
    EXPECT_EQ(leaked_blocks(ctx_), 0);
}

TEST_F(OraConnectTest, NoDbaRoleLeavesTheFlagClear) {
    // The same query now returns no rows. That is a valid answer, so the command still succeeds
    // and only is_dba stays 0.
    server_.add_rule(sim::query_rule(kRolesQuery, {sim::column("ROLE", sim::Kind::Text, 30)}, {}));
    login(ctx_, "MixedCase=1", "Scott");
    send_to(ctx_, CMD_OPEN_DATABASE);
    send_to(ctx_, CMD_GET_CURRENT_USER);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_STREQ(ctx_->user_id, "Scott") << "MixedCase keeps the case";
    EXPECT_EQ(ora_connection(ctx_)->is_dba, 0);
    send_to(ctx_, CMD_DISCONNECT);
}

TEST_F(OraConnectTest, AnswersFromTheConnectionRecord) {
    struct Case {
        uint16_t command;
        uint32_t without_connection;
        uint32_t with_connection;  // for the DBParm below
    };
    // Without a connection the answer is 0 for each of these commands, even for options that
    // default to 1. After login the two bind commands answer 0 because of DisableBind=1, while
    // static bind and format args show their defaults of 1.
    const Case cases[] = {{CMD_MIXED_CASE, 0, 1},       {CMD_FLAG_135, 0, 1},        {CMD_BIND_ENABLED, 0, 0},
                          {CMD_BIND_ENABLED_2, 0, 0},   {CMD_STATIC_BIND, 0, 1},     {CMD_FORMAT_ARGS_AS_EXP, 0, 1}};
    // This pass must run before the login, while there is no record to read.
    for (const Case& c : cases) {
        send_to(ctx_, c.command);
        EXPECT_EQ(+ctx_->result, c.without_connection) << c.command;
    }
    login(ctx_, "MixedCase=1,DisableBind=1");
    for (const Case& c : cases) {
        send_to(ctx_, c.command);
        EXPECT_EQ(+ctx_->result, c.with_connection) << c.command;
    }
    send_to(ctx_, CMD_GET_CATALOG_OWNER);
    EXPECT_STREQ(ptr_from_u32<char>(ctx_->result), "SYSTEM");
    // The owner's name is returned in memory from the context's pool, and the caller has to free
    // it.
    host_mem_free(ctx_->pool, ptr_from_u32<char>(ctx_->result));
    // With word_arg at 0 the command gives the logon area, and it comes back in first_arg rather
    // than in result.
    ctx_->word_arg = 0;
    send_to(ctx_, CMD_GET_DBMS_HANDLE);
    EXPECT_EQ(ptr_from_u32<void>(ctx_->first_arg), ora_connection(ctx_)->lda);
    send_to(ctx_, CMD_DISCONNECT);

    send_to(ctx_, CMD_ALLOC_CONNECTION);
    ASSERT_NE(+ctx_->connection, nullptr);
    // The whole record is compared byte by byte, padding included, so the allocation must hand it
    // out zero-filled.
    const unsigned char zeros[sizeof(OraConnection)] = {};
    EXPECT_EQ(std::memcmp(ctx_->connection, zeros, sizeof zeros), 0);
    // No login took place on this record, so the test frees it directly and clears the pointer to
    // keep the context from referring to freed memory.
    host_mem_free(ctx_->pool, ctx_->connection);
    ctx_->connection = nullptr;
}

}  // namespace
