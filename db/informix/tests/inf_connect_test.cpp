// The connection through the embedded-SQL stand-in: the outcomes of
// CMD_OPEN_DATABASE with the client's exact calls, the login block, names
// too long for their fields, the isolation level, sharing a parent's
// connection, the current user and site, the transaction steps and the
// closes.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/informix/tests/inf_server_test.h"

namespace {

using inf_test::InfServerTest;
using inf_test::one_row_rule;

using InfConnectTest = InfServerTest;

// The cases share one context. Each one opens, checks the outcome and disconnects, failed opens
// included, so that the next starts without a connection.
TEST_F(InfConnectTest, OpenDatabaseOutcomes) {
    struct Case {
        const char* what;
        const char* database;
        const char* password;
        int32_t return_code;
        const char* message;
        std::vector<std::string> calls;
        uint8_t flags;  // logging and not-OnLine
        uint8_t ansi;
        uint16_t online, local_engine;
    };
    // The calls of every open, up to the database's own steps; SetConnect's
    // handle is filled in per case.
    const std::vector<std::string> connect = {"GetConnect(host \"ol_srv\" user \"bob\" password given)",
                                              "SetConnect", "esql_prepare(db_id_, \"database ?\")",
                                              "esql_execute(db_id_)"};
    // Works on a copy, so the four common calls stay as they are for the next case.
    auto then = [&connect](std::vector<std::string> more) {
        std::vector<std::string> calls = connect;
        calls.insert(calls.end(), more.begin(), more.end());
        return calls;
    };
    const std::string select = std::string("esql_select_into(\"") + inf_test::kVersionSelect + "\")";
    // The version select follows the DATABASE step, and a commit follows the select only where the
    // database logs. A refused login ends after its single call. An unknown database fails at the
    // execute, so the error text is fetched and the statement freed, but no version is read.
    const std::vector<Case> cases = {
        {"a logging database", "stores", "pw", 0, "", then({"esql_free(db_id_)", select, "esql_commit_work()"}),
         INF_LOGGING, 0, 1, 0},
        {"a database without logging", "plain", "pw", 0, "", then({"esql_free(db_id_)", select}), 0, 0, 1, 0},
        {"an ANSI database", "ansi_db", "pw", 0, "", then({"esql_free(db_id_)", select, "esql_commit_work()"}),
         INF_LOGGING, 1, 1, 0},
        {"a local engine", "local_db", "pw", 0, "", then({"esql_free(db_id_)", select}), INF_NOT_ONLINE, 0, 0, 1},
        {"a logging database on a server not OnLine", "se_log", "pw", 0, "",
         then({"esql_free(db_id_)", select, "esql_commit_work()"}), INF_LOGGING | INF_NOT_ONLINE, 0, 0, 0},
        {"a refused login", "stores", "wrong", 999, "The Informix GetConnect function Failed.", {connect[0]}, 0, 0,
         0, 0},
        {"an unknown database", "nosuch", "pw", ESQL_ERR_UNKNOWN_DATABASE,
         "SQL error -29009 : Database nosuch is not known. has occurred. ",
         then({"esql_error_text(-29009)", "esql_free(db_id_)"}), 0, 0, 0, 0},
    };
    // Counts the connections that really opened, which is fewer than the cases because one login
    // is refused.
    int handles = 0;
    // Taken by value, as the expected SetConnect call is rewritten below.
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        // The stand-in numbers its connections c1, c2, ... in the order they opened.
        if (c.calls.size() > 1) {
            // The refused login has one expected call and takes no number, so the first five cases
            // use c1 to c5 and the unknown database gets c6.
            const std::string handle = "c" + std::to_string(++handles);
            c.calls[1] = "SetConnect(" + handle + " -> " + handle + ")";
        }
        version_row();
        const size_t from = mark();
        login();
        set(&ctx_->server_name, "ol_srv");
        set(&ctx_->user_id, "bob");
        set(&ctx_->db_pass, c.password);
        set(&ctx_->database, c.database);
        send(CMD_OPEN_DATABASE);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_STREQ(ctx_->message, c.message);
        // The SQL code is -1 for any failure, whether the return code is the driver's own 999 or
        // the server's number.
        EXPECT_EQ(+ctx_->sql_code, c.return_code == 0 ? 0 : -1);
        EXPECT_EQ(client_calls(from), c.calls);
        // Masked to the two bits the cases describe, so other flags of the connection do not
        // disturb the comparison.
        EXPECT_EQ(conn().flags & (INF_LOGGING | INF_NOT_ONLINE), c.flags);
        EXPECT_EQ(conn().ansi, c.ansi);
        EXPECT_EQ(conn().online, c.online);
        EXPECT_EQ(conn().local_engine, c.local_engine);
        EXPECT_EQ(+ctx_->dbms_handle, c.return_code == 0 ? 1u : 0u);
        // A failed open does not reach the version select, so there is no version to compare.
        if (c.return_code == 0) {
            EXPECT_STREQ(conn().version_text, "7.10");
            EXPECT_EQ(conn().version_major, 7);
        }
        // Needed after failures too: an unknown database leaves its client connection open on the
        // record, and this is what releases it.
        send(CMD_DISCONNECT);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(esql::inventory().open_connections, 0);
        // The next case starts from 0, so the 1 expected after a good open can come from that open
        // alone.
        ctx_->dbms_handle = 0;
    }
}

// A failed open retried on the same record: the first connection goes
// before the second opens, and one disconnect leaves nothing open.
TEST_F(InfConnectTest, AnOpenRetriedAfterAFailureReleasesTheFirstConnection) {
    // One version row is enough, because the first open fails before the version select and leaves
    // it to the second.
    version_row();
    open("nosuch");
    ASSERT_EQ(+ctx_->return_code, ESQL_ERR_UNKNOWN_DATABASE);
    const size_t from = mark();
    set(&ctx_->database, "plain");
    send(CMD_OPEN_DATABASE);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    const std::vector<std::string> calls = client_calls(from);
    // Guards the range taken below. Only the first three calls are compared, since they show the
    // old connection going before the new login.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
              (std::vector<std::string>{"esql_release_connection(c1)", "esql_release_memory(kind 4)",
                                        "GetConnect(host \"ol_srv\" user \"bob\" password given)"}));
    // Had the first connection been kept, the count would be 2 here and 1 after the disconnect.
    EXPECT_EQ(esql::inventory().open_connections, 1);
    EXPECT_EQ(+ctx_->dbms_handle, 1u);
    send(CMD_DISCONNECT);
    EXPECT_EQ(esql::inventory().open_connections, 0);
}

// Disconnect rolls back only where the database logs; a rollback outside a
// transaction (-255) is no failure of the disconnect.
TEST_F(InfConnectTest, DisconnectClosesReleasesAndFreesTheLastConnection) {
    version_row();
    open("stores");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    const size_t from = mark();
    send(CMD_DISCONNECT);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // The order matters: the rollback and the close need the connection that the third call
    // releases. Memory is released last, as no other connection remains.
    EXPECT_EQ(client_calls(from),
              (std::vector<std::string>{"esql_rollback_work()", "esql_close_database()", "esql_release_connection(c1)",
                                        "esql_release_memory(kind 4)"}));
    // The disconnect also has to detach the record from the context, not just close what it held.
    EXPECT_EQ(+ctx_->connection, nullptr);
}

// The new connection refused as current: message 79 and no database step;
// the connection stays the record's, for the disconnect to release.
TEST_F(InfConnectTest, ARefusedSetConnectAfterGetConnectStopsTheOpen) {
    // Armed before the open, because the refusal must hit the SetConnect that follows the new
    // login. No version row is scripted, as the open may not get that far.
    esql::refuse_set_connect(1);
    open("stores");
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_STREQ(ctx_->message, "The Informix SetConnect function Failed.");
    EXPECT_EQ(client_calls(), (std::vector<std::string>{"GetConnect(host \"ol_srv\" user \"bob\" password given)",
                                                        "SetConnect(c1, refused)"}));
    EXPECT_EQ(+ctx_->dbms_handle, 0u);
    const size_t from = mark();
    send(CMD_DISCONNECT);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    const std::vector<std::string> calls = client_calls(from);
    // Searched for and not compared as a whole list: what matters is that c1, left on the record
    // by the failed open, is released.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "esql_release_connection(c1)"), calls.end());
}

// Return code 0 comes with a handle of 0 here. The client connection is open, but no database was
// opened, so no version row is needed either.
TEST_F(InfConnectTest, AnEmptyDatabaseNameOpensOnlyTheConnection) {
    open("");
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(client_calls(), (std::vector<std::string>{"GetConnect(host \"ol_srv\" user \"bob\" password given)",
                                                        "SetConnect(c1 -> c1)"}));
    EXPECT_EQ(+ctx_->dbms_handle, 0u);
    EXPECT_EQ(esql::inventory().open_connections, 1);
}

// Names longer than their fields are refused before any client call; names
// that just fit go whole.
TEST_F(InfConnectTest, NamesTooLongForTheirFieldsAreRefused) {
    // Each text is one character over its limit: 40 against 39 for the database, 20 against 19 for
    // the other names.
    const std::string db40(40, 'd'), name20(20, 'n');
    struct Case {
        const char* what;
        std::string database, server, user, password;
        const char* message;
    };
    // One field per case is too long and the others are good, so the message can only come from
    // the field under test.
    const Case cases[] = {
        {"database", db40, "ol_srv", "bob", "pw", "The database name is longer than 39 characters."},
        {"server", "stores", name20, "bob", "pw", "The server name is longer than 19 characters."},
        {"user", "stores", "ol_srv", name20, "pw", "The user name is longer than 19 characters."},
        {"password", "stores", "ol_srv", "bob", name20, "The password is longer than 19 characters."},
    };
    login();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set(&ctx_->database, c.database.c_str());
        set(&ctx_->server_name, c.server.c_str());
        set(&ctx_->user_id, c.user.c_str());
        set(&ctx_->db_pass, c.password.c_str());
        send(CMD_OPEN_DATABASE);
        EXPECT_EQ(+ctx_->return_code, 999);
        EXPECT_STREQ(ctx_->message, c.message);
        // The check comes before anything is stored: there is no client connection and not even a
        // shortened database name on the record.
        EXPECT_EQ(conn().client_handle, nullptr);
        EXPECT_STREQ(conn().database_name, "");
    }
    // Checked once after the loop, over the whole log, so none of the four cases may have reached
    // the client.
    EXPECT_TRUE(client_calls().empty());
}

TEST_F(InfConnectTest, NamesThatFillTheirFieldsGoWhole) {
    const std::string host19(19, 'h'), db39(39, 'd');
    version_row();
    // The server knows its logins by host, so the 19-character host needs an entry of its own.
    server_.add_login({"bob", "pw", host19, std::nullopt});
    // The option text supplies the service and protocol that are expected in the login block
    // below.
    login("INET_SERVICE='turbo',INET_PROTOCOL='olsoctcp'");
    set(&ctx_->server_name, host19.c_str());
    set(&ctx_->user_id, "bob");
    set(&ctx_->db_pass, "pw");
    set(&ctx_->database, db39.c_str());
    send(CMD_OPEN_DATABASE);
    ASSERT_EQ(esql::logins_seen().size(), 1u);
    const esql::LoginSeen& seen = esql::logins_seen()[0];
    EXPECT_EQ(seen.host, host19);
    // A field takes 20 bytes, 19 for the text and the last for its length. The full host therefore
    // runs straight into its length byte 19, without a NUL between.
    EXPECT_EQ(seen.raw.substr(0, 20), host19 + char(19));
    EXPECT_EQ(seen.raw.substr(20, 4), std::string("bob") + char(0));
    // The user field starts at 20, so its length byte is at 20 + 19 = 39 and holds 3 for "bob".
    EXPECT_EQ(seen.raw[39], char(3));
    EXPECT_EQ(seen.service, "turbo");
    EXPECT_EQ(seen.protocol, "olsoctcp");
    // The block is 228 + 312 = 540 bytes long, and everything from 228 on must be zero.
    EXPECT_EQ(seen.raw.substr(228), std::string(312, '\0'));
    EXPECT_STREQ(conn().database_name, db39.c_str());
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    const std::vector<sim::JournalEntry>& journal = server_.journal();
    // The server's own journal is searched, because the call log shows the statement with its mark
    // and not the name sent for it.
    EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [&](const sim::JournalEntry& e) {
        return e.kind == sim::JournalEntry::Kind::Use && e.detail == db39;
    })) << "the whole name reaches DATABASE";
}

// A login field that is absent or empty goes as length 255 over zero bytes.
TEST_F(InfConnectTest, AbsentAndEmptyLoginFieldsAreMarkedAbsent) {
    struct Case {
        const char* what;
        const char* text;
    };
    const Case cases[] = {{"absent", nullptr}, {"empty", ""}};
    login();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list of logins grows over the cases, so the count before the open is kept to prove
        // that this case added exactly one.
        const size_t seen = esql::logins_seen().size();
        set(&ctx_->server_name, c.text);
        set(&ctx_->user_id, c.text);
        set(&ctx_->db_pass, c.text);
        set(&ctx_->database, "stores");
        send(CMD_OPEN_DATABASE);
        ASSERT_EQ(esql::logins_seen().size(), seen + 1);
        const std::string raw = esql::logins_seen().back().raw;
        // Host, user and password start at 0, 20 and 40, so their length bytes are at 19, 39 and
        // 59.
        for (const size_t field : {0u, 20u, 40u}) {
            EXPECT_EQ(raw.substr(field, 19), std::string(19, '\0')) << field;
            // The cast is needed where char is signed: the byte 255 would otherwise compare as -1.
            EXPECT_EQ(static_cast<uint8_t>(raw[field + 19]), ESQL_LOGIN_ABSENT) << field;
        }
        // What the open answered is not looked at here. The disconnect clears whatever it left,
        // and the login after it prepares the context for the next case.
        send(CMD_DISCONNECT);
        login();
    }
}

TEST_F(InfConnectTest, IsolationLevelOnlyOnOnLineLoggingDatabases) {
    struct Case {
        const char* database;
        const char* lock;
        std::vector<std::string> statements;
    };
    // The level is recognised in any mix of cases and sent in lower case. A text that names no
    // level, such as "rc", sends nothing. The last three databases fail a condition each: "plain"
    // does not log, and the other two are not on an OnLine server.
    const Case cases[] = {
        {"stores", "cursor stability", {" set isolation to cursor stability"}},
        {"stores", "DIRTY READ", {" set isolation to dirty read"}},
        {"stores", "Committed Read", {" set isolation to committed read"}},
        {"stores", "repeatable read", {" set isolation to repeatable read"}},
        {"stores", "rc", {}},
        {"plain", "cursor stability", {}},
        {"se_log", "cursor stability", {}},
        {"local_db", "dirty read", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.database) + " " + c.lock);
        version_row();
        for (const std::string& s : c.statements) server_.add_rule(one_row_rule(s, {}));
        // The list of statements covers the whole test, so the count before the open marks where
        // this case begins.
        const size_t before = statements().size();
        open(c.database, nullptr, c.lock);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        const std::vector<std::string> all = statements();
        std::vector<std::string> sent(all.begin() + static_cast<long>(before), all.end());
        // The open also reads the version. That select is taken out so the isolation statement, or
        // nothing, is what remains.
        std::erase(sent, inf_test::kVersionSelect);
        EXPECT_EQ(sent, c.statements);
        send(CMD_DISCONNECT);
    }
}

TEST_F(InfConnectTest, AMissingVersionRowReadsAsFiveTen) {
    // No version row is scripted, unlike in the other tests, where it reads as 7.10. The open must
    // still succeed and fall back to its built-in version.
    server_.set_lenient(true);
    open("stores");
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_STREQ(conn().version_text, "5.10");
    EXPECT_EQ(conn().version_major, 5);
}

// A context whose parent is set borrows the parent's client connection and
// never closes it.
TEST_F(InfConnectTest, ASharerBorrowsItsParentsConnectionAndNeverClosesIt) {
    version_row();
    open("stores");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    DriverContext* sharer = qshost::new_context(QS_INF_ROUT);
    // The parent has to be set before the open, since it is what makes the open borrow a
    // connection instead of making one.
    sharer->parent = ctx_;
    login(nullptr, sharer);
    set_to(sharer, &sharer->database, "stores");
    size_t from = mark();
    send_to(sharer, CMD_OPEN_DATABASE);
    EXPECT_EQ(+sharer->return_code, 0) << sharer->message;
    // No GetConnect and no DATABASE step: the sharer makes the parent's c1 current and uses the
    // database already open on it.
    EXPECT_EQ(client_calls(from), std::vector<std::string>{"SetConnect(c1 -> c1)"});
    EXPECT_EQ(conn(sharer).client_handle, conn().client_handle);
    EXPECT_EQ(+sharer->dbms_handle, +ctx_->dbms_handle);
    from = mark();
    send_to(sharer, CMD_DISCONNECT);
    EXPECT_EQ(+sharer->return_code, 0);
    // The count checked next stays at 1, since the connection belongs to the parent.
    EXPECT_TRUE(client_calls(from).empty());
    EXPECT_EQ(esql::inventory().open_connections, 1);
    qshost::free_context(sharer);
    // The parent must still be usable after the sharer has gone, which this commit shows.
    send(CMD_COMMIT);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // One less than the current mark leaves just the last call of the log.
    EXPECT_EQ(client_calls(mark() - 1), std::vector<std::string>{"esql_commit_work()"});
}

// The parent context exists but has not opened anything, so there is no connection record to
// borrow from.
TEST_F(InfConnectTest, ASharerWhoseParentHasNoRecordIsRefused) {
    DriverContext* sharer = qshost::new_context(QS_INF_ROUT);
    sharer->parent = ctx_;
    login(nullptr, sharer);
    send_to(sharer, CMD_OPEN_DATABASE);
    EXPECT_EQ(+sharer->return_code, 999);
    EXPECT_STREQ(sharer->message, "Not logged in: there is no connection to open the database on.");
    EXPECT_TRUE(client_calls().empty());
    // Sent even though the open was refused, so that the sharer is closed before its context is
    // freed.
    send_to(sharer, CMD_DISCONNECT);
    qshost::free_context(sharer);
}

// "pcuser" marks a local engine only where the server is not OnLine.
TEST_F(InfConnectTest, CurrentUserAndSite) {
    // An OnLine server is asked for its site name as well. The other kind is asked for the user
    // alone, and its server name is then answered as "Local" or "SE".
    const char kSiteAndUser[] = " select SITENAME , USER from 'informix' . systables where tabid = 1";
    const char kUser[] = " select USER from 'informix' . systables where tabid = 1";
    struct Case {
        const char* what;
        const char* database;
        sim::Rule rule;
        const char* user;
        const char* server;
        uint16_t local_engine;
    };
    // Names are expected without their trailing blanks. "PCUSER" counts as the local user whatever
    // its case, yet user_id keeps the spelling the server gave.
    const Case cases[] = {
        {"OnLine", "stores", one_row_rule(kSiteAndUser, {"ol_srv    ", "bob     "}), "bob", "ol_srv", 0},
        {"OnLine pcuser", "stores", one_row_rule(kSiteAndUser, {"ol_srv", "pcuser"}), "pcuser", "ol_srv", 0},
        {"SE pcuser", "local_db", one_row_rule(kUser, {"PCUSER  "}), "PCUSER", "Local", 1},
        {"SE", "local_db", one_row_rule(kUser, {"bob"}), "bob", "SE", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        version_row();
        open(c.database);
        // What the DATABASE warning said is put aside: only the user decides here.
        conn().local_engine = 0;
        // The cases are constant, so the use limit goes on a copy. It keeps a rule from answering
        // a later case that sends the same select.
        sim::Rule once = c.rule;
        once.uses = 1;
        server_.add_rule(once);
        send(CMD_GET_CURRENT_USER);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_STREQ(ctx_->user_id, c.user);
        EXPECT_STREQ(ctx_->server_name, c.server);
        EXPECT_EQ(conn().local_engine, c.local_engine);
        send(CMD_DISCONNECT);
    }
}

TEST_F(InfConnectTest, AFailedUserSelectChangesNothingAndCommits) {
    version_row();
    open("stores");
    sim::Rule refused = one_row_rule(" select SITENAME , USER from 'informix' . systables where tabid = 1", {});
    // one_row_rule builds a result, which is removed so that the error is the whole reply.
    refused.reply.results.clear();
    refused.reply.error = sim::Error{-206, "The specified table (%s) is not in the database.", 0, 0};
    server_.add_rule(refused);
    const size_t from = mark();
    send(CMD_GET_CURRENT_USER);
    // The failure is not passed on. The user and server given at login stay in the context, and
    // the commit step still ends the read.
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_STREQ(ctx_->user_id, "bob");
    EXPECT_STREQ(ctx_->server_name, "ol_srv");
    EXPECT_EQ(client_calls(from).back(), "esql_commit_work()");
}

// Each transaction step runs only where the database logs; BEGIN WORK not in
// an ANSI database; ending no transaction is no failure.
TEST_F(InfConnectTest, TransactionStepsFollowTheDatabase) {
    struct Case {
        const char* database;
        uint16_t command;
        std::vector<std::string> calls;
    };
    // The rollback cases start no transaction of their own, so they also cover the one that has
    // nothing to end. In "ansi_db" BEGIN sends nothing while ROLLBACK is still sent.
    const Case cases[] = {
        {"stores", CMD_BEGIN_TRANSACTION, {"esql_begin_work()"}},
        {"stores", CMD_COMMIT, {"esql_commit_work()"}},
        {"stores", CMD_ROLLBACK, {"esql_rollback_work()"}},
        {"ansi_db", CMD_BEGIN_TRANSACTION, {}},
        {"ansi_db", CMD_ROLLBACK, {"esql_rollback_work()"}},
        {"plain", CMD_BEGIN_TRANSACTION, {}},
        {"plain", CMD_COMMIT, {}},
        {"plain", CMD_ROLLBACK, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.database) + " " + std::to_string(c.command));
        version_row();
        open(c.database);
        // Marked after the open, because the open of a logging database sends a commit of its own.
        const size_t from = mark();
        send(c.command);
        // A step that does not apply to the database is answered as a success, not as an error.
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(client_calls(from), c.calls);
        send(CMD_DISCONNECT);
    }
}

TEST_F(InfConnectTest, ACommitInPositionedModeSendsNothing) {
    version_row();
    open("stores");
    // The database logs, so a commit would normally be sent. The mode alone holds it back, and the
    // answer is still 0.
    send(CMD_SET_POSITIONED_MODE);
    const size_t from = mark();
    send(CMD_COMMIT);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_TRUE(client_calls(from).empty());
}

// The dialog's close rolls back and releases this context's connection even
// while another of the driver's connections is open.
TEST_F(InfConnectTest, TheDialogsCloseReleasesItsOwnConnection) {
    version_row();
    DriverContext* other = qshost::new_context(QS_INF_ROUT);
    // Opened first, so this context holds c1 and the one closed below holds c2.
    open("stores", other);
    open("stores");
    ASSERT_EQ(esql::inventory().open_connections, 2);
    const size_t from = mark();
    // Called directly and not through a command, so no return code is checked, just its effects.
    inf_close_connection_for_dialog(ctx_);
    // Unlike a full disconnect, it sends no close of the database and no release of memory while
    // c1 is still open.
    EXPECT_EQ(client_calls(from),
              (std::vector<std::string>{"esql_rollback_work()", "esql_release_connection(c2)"}));
    EXPECT_EQ(conn().client_handle, nullptr);
    EXPECT_EQ(esql::inventory().open_connections, 1);
    // The driver's own count has to go down with the client's, or the later disconnect of the
    // other context would not be taken for the last.
    EXPECT_EQ(inf_state().own_connections, 1);
    send_to(other, CMD_DISCONNECT);
    qshost::free_context(other);
}

// With ThreadSafe the connection is the client's business: no SetConnect, no
// DATABASE statement, no release; the warnings read are those left in the
// communication area.
TEST_F(InfConnectTest, ThreadSafeLeavesTheConnectionToTheClient) {
    version_row();
    login("ThreadSafe=1");
    set(&ctx_->server_name, "ol_srv");
    set(&ctx_->user_id, "bob");
    set(&ctx_->db_pass, "pw");
    set(&ctx_->database, "stores");
    // The area is cleared first, so the warnings the open finds are exactly those written next.
    esql_sqlca = {};
    // The second character is blank and the fourth is W, expected below as a database without
    // logging on an OnLine server. "stores" does log when opened through DATABASE, so the flags
    // can only come from this area.
    std::memcpy(esql_sqlca.sqlwarn, "W  W    ", 8);
    send(CMD_OPEN_DATABASE);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(client_calls(), (std::vector<std::string>{"GetConnect(host \"ol_srv\" user \"bob\" password given)",
                                                        std::string("esql_select_into(\"") + inf_test::kVersionSelect +
                                                            "\")"}));
    EXPECT_EQ(conn().online, 1);
    EXPECT_EQ(conn().flags & INF_LOGGING, 0);
    // Kept before the disconnect, because the driver leaves the release to its caller in this mode
    // and the test has to do it itself.
    void* const handle = conn().client_handle;
    const size_t from = mark();
    send(CMD_DISCONNECT);
    // No rollback comes first, since the logging flag is not set on this connection.
    EXPECT_EQ(client_calls(from), std::vector<std::string>{"esql_close_database()"});
    esql_release_connection(handle);
}

}  // namespace
