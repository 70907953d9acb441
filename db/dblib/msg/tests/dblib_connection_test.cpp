// The registry behind NVXDBAPI as a driver uses it: DB-Library calls the
// handlers the registry installed, inside the call that meets the message.
#include <optional>
#include <string>
#include <vector>

#include "db/dblib/msg/tests/dblib_registry_test_support.h"

namespace {

class RegistryConnectionTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        server_.add_login({"sa", "secret", "SRV", std::nullopt});
        DBLIB_TASKINIT();
    }

    // A driver's connect: the connection counted and the context
    // registered before dbopen, the handle kept sign-extended.
    DBPROC connect(DriverContext* ctx, const char* password) {
        EXPECT_EQ(DBLIB_DBINIT(), 1);
        DBLIB_ADDPROCESS(ctx);
        LOGINREC* login = dblogin();
        dbsetlname(login, "sa", DBSETUSER);
        dbsetlname(login, password, DBSETPWD);
        const DBPROC dbproc = dbopen(login, "SRV");
        dbfreelogin(login);
        ctx->dbms_handle = static_cast<uint32_t>(dblib_owner(dbproc));
        return dbproc;
    }
    // A driver's disconnect, or its end of a failed connect.
    void disconnect(DriverContext* ctx, DBPROC dbproc) {
        if (dbproc) dbclose(dbproc);
        DBLIB_REMOVEPROCESS(ctx);
        DBLIB_DECRCONNECTS();
    }
    static int32_t dblib_owner(DBPROC dbproc) { return static_cast<int16_t>(dbproc); }

    // The texts of the records the key finds for the calling task.
    static std::vector<std::string> texts_of(int32_t key) {
        std::vector<std::string> texts;
        for (DblibMessage* m = DBLIB_GETERROR(key); m; m = DBLIB_GETNEXTERROR(key, m))
            texts.push_back(std::to_string(m->number) + " " + text_of(m));
        return texts;
    }
};

TEST_F(RegistryConnectionTest, AFailedLoginLeavesItsErrorsUnderOwnerZeroForTheTaskThatTriedOnly) {
    win16::set_current_task(2);
    EXPECT_EQ(DBLIB_DBINIT(), 1);
    win16::set_current_task(1);
    EXPECT_EQ(connect(ctx_, "wrong"), 0);
    EXPECT_EQ(+ctx_->dbms_handle, 0u);

    EXPECT_EQ(texts_of(0), (std::vector<std::string>{"4002 Login failed.", "10003 Login incorrect."}));
    const std::vector<const DblibMessage*> q = queued();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(+q[0]->kind, DBLIB_MESSAGE_KIND_SERVER);
    EXPECT_EQ(+q[1]->kind, DBLIB_MESSAGE_KIND_ERROR);
    EXPECT_EQ(call_details("error handler"),
              std::vector<std::string>{"0, 9, 10003, 0, \"Login incorrect.\", \"\" -> 2"});

    win16::set_current_task(2);
    EXPECT_EQ(texts_of(0), std::vector<std::string>{}) << "another task's login";
    DBLIB_DECRCONNECTS();

    win16::set_current_task(1);
    for (DblibMessage* m = DBLIB_GETERROR(0); m; m = DBLIB_GETERROR(0)) DBLIB_REMOVEERROR(m);
    disconnect(ctx_, 0);
    EXPECT_EQ(queued(), std::vector<const DblibMessage*>{});
    EXPECT_EQ(count_calls("dbapi_task_exit"), 2);
}

// Handle values come back when the library reuses them: what the closed
// connection left unread goes with its context, not to its successor.
TEST_F(RegistryConnectionTest, AClosedConnectionsRecordsDoNotReachTheNextOneWithItsHandle) {
    dblib::Fidelity reuse;
    reuse.reuse_handles = true;
    reuse.handle_base = 0x8000;
    dblib::set_fidelity(reuse);
    sim::Rule rule;
    rule.match.text = "select * from missing";
    rule.reply.error = sim::Error{208, "Invalid object name 'missing'.", 16, 1};
    server_.add_rule(rule);

    const DBPROC first = connect(ctx_, "secret");
    ASSERT_EQ(first, 0x8000);
    EXPECT_EQ(dbcmd(first, "select * from missing"), SUCCEED);
    EXPECT_EQ(dbsqlexec(first), FAIL);
    EXPECT_EQ(texts_of(-32768), std::vector<std::string>{"208 Invalid object name 'missing'."});
    disconnect(ctx_, first);

    const DBPROC second = connect(ctx_, "secret");
    EXPECT_EQ(second, first);
    EXPECT_EQ(texts_of(-32768), std::vector<std::string>{});
    disconnect(ctx_, second);
    EXPECT_EQ(dblib_registered_processes(), 0);
}

}  // namespace
