// The interactive connect (CMD_CONNECT) and its Change Database dialog
// (1103): the context's database opened at once, or a database chosen from
// the server's list, and the earlier connection of the painter's reconnect
// rolled back and let go, whatever other connection stays open.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/tests/dialog_script_support.h"
#include "db/informix/inf_admin.h"
#include "db/informix/tests/inf_server_test.h"
#include "platform/win16/win16_control.h"

namespace inf_test {
namespace {

namespace user = win16::user;

class InfConnectPromptTest : public InfServerTest {
protected:
    void SetUp() override {
        InfServerTest::SetUp();
        version_row();
        host_window_ = win16::create_window(nullptr);
        // The repository is not asked for here.
        ctx_->catalog_off = 1;
    }
    void TearDown() override {
        expect_dialog_scripts_played_out();
        for (DriverContext* ctx : {ctx_, other_})
            if (ctx && ctx->connection) send_to(ctx, CMD_DISCONNECT);
        if (other_) qshost::free_context(other_);
        InfServerTest::TearDown();
    }

    // CMD_CONNECT as bob on ol_srv with the database (NULL: none).
    void connect_prompt(const char* database, uint16_t mode = 0, DriverContext* earlier = nullptr) {
        set(&ctx_->server_name, "ol_srv");
        set(&ctx_->user_id, "bob");
        set(&ctx_->db_pass, "pw");
        set(&ctx_->database, database);
        ConnectRequest request{};
        request.earlier_context = earlier;
        request.caption = caption_;
        request.mode = mode;
        request.parent_window = host_window_;
        ctx_->first_arg = u32_from_ptr(&request);
        send(CMD_CONNECT);
        ctx_->first_arg = 0;
    }
    std::string database() const { return ctx_->database ? ctx_->database : ""; }

    HWND host_window_ = 0;
    DriverContext* other_ = nullptr;
    char caption_[16] = "Database";
};

TEST_F(InfConnectPromptTest, TheContextsDatabaseIsOpenedWithoutTheDialog) {
    connect_prompt("stores");
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_TRUE(win16::dialog_records().empty());
    EXPECT_STREQ(conn().database_name, "stores");
    EXPECT_EQ(ctx_->dbms_handle, 1u);
}

TEST_F(InfConnectPromptTest, TheDialogListsTheServersDatabasesAndOpensTheOneChosen) {
    const struct {
        const char* name;
        const char* database;
        uint16_t mode;
        std::vector<win16::UserAction> actions;
        std::vector<std::string> boxes;
    } cases[] = {
        {"asked first", "stores", 4, {user::select(303, "plain"), user::click(IDOK)}, {}},
        {"no database named", nullptr, 0, {user::double_click(303, "plain")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        win16::queue_dialog(1103, c.actions);
        connect_prompt(c.database, c.mode);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        const win16::DialogRecord* r = win16::last_dialog(1103);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->caption, "Change Database");
        EXPECT_EQ(r->owner, host_window_);
        EXPECT_EQ(r->result, 1);
        EXPECT_EQ(r->control(303, true)->items,
                  (std::vector<std::string>{"stores", "plain", "ansi_db", "local_db", "se_log"}));
        EXPECT_FALSE(r->control(IDOK, true)->enabled) << "nothing chosen yet";
        EXPECT_EQ(database(), "plain");
        EXPECT_STREQ(conn().database_name, "plain");
        EXPECT_TRUE(win16::message_boxes().empty());
        send(CMD_DISCONNECT);
        win16::reset();
        host_window_ = win16::create_window(nullptr);
    }
}

TEST_F(InfConnectPromptTest, ADatabaseThatCannotBeOpenedIsShownAndTheDialogOffersTheOthers) {
    win16::queue_dialog(1103, {user::select(303, "se_log"), user::click(IDOK)});
    connect_prompt("missing");
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    ASSERT_EQ(win16::message_boxes().size(), 1u);
    EXPECT_EQ(win16::message_boxes()[0].caption, "Database");
    EXPECT_EQ(win16::message_boxes()[0].owner, host_window_);
    EXPECT_EQ(win16::message_boxes()[0].style, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(win16::message_boxes()[0].dialog_template, 0u) << "shown before the dialog";
    EXPECT_EQ(database(), "se_log");
    EXPECT_EQ(esql::inventory().open_connections, 1) << "the failed open left no connection behind";
}

TEST_F(InfConnectPromptTest, CancelLeavesTheHostReturnCode999) {
    win16::queue_dialog(1103, {user::click(IDCANCEL)});
    connect_prompt(nullptr, 4);
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_EQ(win16::last_dialog(1103)->result, 0);
}

// The painter's reconnect names the earlier context: its connection is
// rolled back and released even while this context's own is open, so
// that the count of open connections stays true.
TEST_F(InfConnectPromptTest, TheEarlierContextsConnectionIsLetGoWhileAnotherStaysOpen) {
    other_ = qshost::new_context(QS_INF_ROUT);
    open("stores", other_);
    ASSERT_EQ(+other_->return_code, 0) << other_->message;
    std::strcpy(other_->dbms_name, "INFORMIX");
    win16::queue_dialog(1103, {user::select(303, "plain"), user::click(IDOK)});
    const size_t from = mark();
    connect_prompt(nullptr, 4, other_);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(conn(other_).client_handle, nullptr);
    EXPECT_EQ(inf_state().own_connections, 1);
    EXPECT_EQ(esql::inventory().open_connections, 1);
    const std::vector<std::string> calls = client_calls(from);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "esql_rollback_work()"), calls.end())
        << "the earlier context's work is rolled back";
}

}  // namespace
}  // namespace inf_test
