// The fixture of the administration dialogs: the database stores opened as
// bob, the dialogs driven by scripted user actions through the Windows
// stand-in, the sysusers rows scripted, and what reached the server.
#pragma once

#include <string>
#include <vector>

#include "db/common/tests/dialog_script_support.h"
#include "db/informix/inf_admin.h"
#include "db/informix/tests/inf_catalog_test.h"
#include "platform/win16/win16_control.h"

namespace inf_test {

namespace user = win16::user;

inline constexpr char kUserList[] = " select username from 'informix' . sysusers";
inline constexpr char kUserType[] = " select usertype from 'informix' . sysusers where username = ?";

// The client's calls of one privilege statement, joined by "; ".
inline std::string privilege_calls(const std::string& sql) {
    return "esql_prepare(exstmtid, \"" + sql + "\"); esql_execute(exstmtid); esql_free(exstmtid)";
}
inline std::string join_calls(const std::vector<std::string>& calls) {
    std::string out;
    for (const std::string& c : calls) out += (out.empty() ? "" : "; ") + c;
    return out;
}

class InfAdminTest : public InfStatementTest {
protected:
    void SetUp() override {
        InfStatementTest::SetUp();
        server_.clear_journal();
        host_window_ = win16::create_window(nullptr);
    }
    void TearDown() override {
        expect_dialog_scripts_played_out();
        InfStatementTest::TearDown();
    }

    // A fresh start for the next case of a table: no journal, dialogs,
    // boxes or windows of the one before.
    void next_case() {
        server_.clear_journal();
        win16::reset();
        host_window_ = win16::create_window(nullptr);
    }

    // The rows of sysusers, read once.
    void users(const std::vector<std::string>& names) {
        std::vector<sim::Row> rows;
        for (const std::string& n : names) rows.push_back({T(n)});
        sim::Rule rule = catalog_rule(kUserList, {"username"}, rows);
        rule.uses = 1;
        server_.add_rule(rule);
    }
    // The usertype of the next user looked up ("" for no row).
    void user_type(const std::string& type) {
        sim::Rule rule = catalog_rule(kUserType, {"usertype"}, type.empty() ? std::vector<sim::Row>{} : std::vector<sim::Row>{{T(type)}});
        rule.uses = 1;
        server_.add_rule(rule);
    }
    // Every GRANT and REVOKE is accepted unless a rule before says otherwise.
    void accept_changes() {
        sim::Rule rule;
        rule.match = {sim::Match::How::Pattern, "(GRANT|REVOKE) .*"};
        rule.optional = true;
        server_.add_rule(rule);
    }
    void refuse(const std::string& sql, int number) {
        sim::Rule rule;
        rule.match.text = sql;
        rule.reply.error = sim::Error{number, ""};
        rule.uses = 1;
        server_.add_rule(rule);
    }

    // CMD_OPEN_ADMIN_DIALOG for the menu item, its dialogs scripted before.
    void open_admin(uint16_t menu_id) {
        AdminDialogRequest request{host_window_, menu_id};
        ctx_->first_arg = u32_from_ptr(&request);
        send(CMD_OPEN_ADMIN_DIALOG);
        ctx_->first_arg = 0;
        EXPECT_EQ(+ctx_->return_code, 0);
    }

    // The client's calls from the first privilege statement on, joined by
    // "; ": the statements and how the transaction ended.
    std::string calls_from_first_change() const {
        std::vector<std::string> calls = client_calls();
        std::size_t first = 0;
        while (first < calls.size() && calls[first].rfind("esql_prepare(exstmtid", 0) != 0) ++first;
        return join_calls(std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(first), calls.end()));
    }
    std::vector<std::string> changes() const { return privilege_statements(server_); }
    std::vector<std::string> box_texts() const {
        std::vector<std::string> out;
        for (const win16::MessageBoxRecord& box : win16::message_boxes()) out.push_back(box.text);
        return out;
    }
    static const win16::DialogRecord& dialog(UINT template_id) { return last_dialog_record(template_id); }

    HWND host_window_ = 0;
};

}  // namespace inf_test
