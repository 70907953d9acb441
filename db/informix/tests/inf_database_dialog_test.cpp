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

std::string probe(const std::string& table) {
    return " select tabid from 'informix' . systables where tabname = '" + table + "' and owner = 'informix'";
}

// The repository check follows the open; here every table is there.
TEST_F(InfConnectPromptTest, TheContextsDatabaseIsOpenedWithoutTheDialog) {
    ctx_->catalog_off = 0;
    std::vector<std::string> probes;
    for (const char* table : {"qscattbl", "qscatcol", "qscatfmt", "qscatvld", "qscatedt"}) {
        probes.push_back(probe(table));
        server_.add_rule(
            sim::query_rule(probe(table), {sim::column("tabid", sim::Kind::Integer, 4)}, {{sim::Value::of_int(7)}}));
    }
    connect_prompt("stores");
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(+ctx_->catalog_off, 0);
    std::vector<std::string> expected = {kVersionSelect};
    expected.insert(expected.end(), probes.begin(), probes.end());
    EXPECT_EQ(statements(), expected);
    EXPECT_TRUE(win16::dialog_records().empty());
    EXPECT_STREQ(conn().database_name, "stores");
    EXPECT_EQ(+ctx_->dbms_handle, 1u);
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

// After the chosen database opens the repository is checked; a check that
// fails is shown and the user may choose again.
TEST_F(InfConnectPromptTest, TheRepositoryIsCheckedInTheDatabaseChosenAndItsFailureShown) {
    ctx_->catalog_off = 0;
    // In plain nothing is there and the first CREATE is refused; the
    // repository then stays off, and stores opens without a check.
    for (const char* table : {"qscattbl", "qscatcol"}) {
        sim::Rule missing = sim::query_rule(probe(table), {sim::column("tabid", sim::Kind::Integer, 4)}, {});
        missing.uses = 1;
        server_.add_rule(missing);
    }
    sim::Rule refused;
    refused.match = {sim::Match::How::Pattern, "create table 'informix' \\. qscattbl .*"};
    refused.reply.error = sim::Error{-310, "Table (informix.qscattbl) already exists in database."};
    refused.uses = 1;
    server_.add_rule(refused);
    win16::queue_dialog(1103, {user::select(303, "plain"), user::click(IDOK), user::select(303, "stores"),
                               user::click(IDOK)});
    connect_prompt(nullptr, 4);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(win16::last_dialog(1103)->result, 1);
    ASSERT_EQ(win16::message_boxes().size(), 1u);
    EXPECT_NE(win16::message_boxes()[0].text.find("-310"), std::string::npos) << win16::message_boxes()[0].text;
    EXPECT_EQ(win16::message_boxes()[0].caption, "Database");
    EXPECT_EQ(database(), "stores");
    std::vector<std::string> probes;
    for (const std::string& s : statements())
        if (s.find("systables where tabname = 'qscat") != std::string::npos) probes.push_back(s);
    EXPECT_EQ(probes, (std::vector<std::string>{probe("qscattbl"), probe("qscatcol")}));
    EXPECT_EQ(+ctx_->catalog_off, 1);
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
    // c1 is the earlier context's connection, c2 the one made for the list.
    const std::vector<std::string> earlier_closed = {"SetConnect(c1 -> c2)", "esql_rollback_work()",
                                                     "esql_release_connection(c1)", "SetConnect(c2 -> c2)"};
    EXPECT_NE(std::search(calls.begin(), calls.end(), earlier_closed.begin(), earlier_closed.end()), calls.end())
        << "the earlier context's work is rolled back on its own connection, then the dialog's is current again\n"
        << ::testing::PrintToString(calls);
}

}  // namespace
}  // namespace inf_test
