// A database for the security dialogs' tests, logged in as dbo: the tables
// orders (dbo) and notes (bob) with a system table beside them, the groups
// public and clerks with their users, and shorthands that script what
// sp_helprotect, sysprotects and the change statements answer.
#pragma once

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "db/mssql/mss_security.h"
#include "db/mssql/tests/mss_server_test.h"

namespace mss_test {

using Texts = std::vector<std::string>;
using Actions = std::vector<win16::UserAction>;
namespace user = win16::user;

inline sim::Reply text_rows(const Texts& names, const std::vector<Texts>& rows) {
    std::vector<sim::Column> columns;
    for (const std::string& n : names) columns.push_back(sim::column(n, sim::Kind::Text, 30));
    std::vector<sim::Row> values;
    for (const Texts& r : rows) {
        sim::Row row;
        for (const std::string& v : r) row.push_back(sim::Value::of_text(v));
        values.push_back(std::move(row));
    }
    return rows_reply(std::move(columns), std::move(values));
}

// A case's description as a test name: its letters and digits.
inline std::string case_name(const char* what) {
    std::string name;
    for (const char* c = what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

// Checks that the boxes first..last show these states at that point.
inline win16::UserAction boxes_are(int first, int last, std::vector<int> expected) {
    return user::inspect([=](HWND d) {
        std::vector<int> states;
        for (int id = first; id <= last; ++id) states.push_back(static_cast<int>(IsDlgButtonChecked(d, id)));
        EXPECT_EQ(states, expected);
    });
}

// A box as the test expects it: its text and the dialog it showed over.
struct Box {
    std::string text;
    UINT over = 0;
    bool operator==(const Box&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Box& b) { return out << '"' << b.text << "\" over " << b.over; }

class MssSecurityTest : public MssLoggedInTest {
protected:
    void SetUp() override {
        MssLoggedInTest::SetUp();
        ctx_->catalog_off = 1;
        set(&ctx_->user_id, "dbo");
        parent_ = win16::create_dialog_window();
    }
    void TearDown() override {
        EXPECT_TRUE(win16::discard_unused_dialog_scripts().empty()) << "a queued dialog never opened";
        for (const win16::DialogRecord& r : win16::dialog_records()) {
            if (lists_may_fail_) continue;
            for (const std::string& refused : r.refused) ADD_FAILURE() << r.template_id << ": " << refused;
            EXPECT_FALSE(r.ran_out) << r.template_id;
        }
        EXPECT_STREQ(win16::cursor_name(win16::current_cursor()), "arrow") << "a wait cursor was left showing";
        for (const win16::MessageBoxRecord& b : win16::message_boxes()) {
            EXPECT_EQ(b.caption, "Database Administration") << b.text;
            EXPECT_EQ(b.style, static_cast<UINT>(MB_OK | MB_ICONHAND)) << b.text;
        }
        MssLoggedInTest::TearDown();
    }

    void add(sim::Rule r, bool optional = true) {
        r.optional = optional;
        server_.add_rule(std::move(r));
    }
    // sp_tables: the owner, name and type of each table.
    void tables(const std::vector<Texts>& rows) {
        std::vector<Texts> full;
        for (const Texts& r : rows) full.push_back({"sales", r[0], r[1], r[2]});
        add(rule("exec sp_tables ", text_rows({"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "TABLE_TYPE"}, full)));
    }
    // The body of a double-quoted argument.
    static std::string argument(const std::string& text) {
        std::string body;
        for (char c : text) body += c == '"' ? std::string("\"\"") : std::string(1, c);
        return body;
    }
    // sp_columns of 6.50: the name in 4, the server's type in 19.
    void columns(const std::string& owner, const std::string& table, const Texts& names) {
        const auto kind_of = [](int i) {
            return i <= 4 || i == 6 ? sim::Kind::Text : i == 7 || i == 8 ? sim::Kind::Int4 : sim::Kind::Int2;
        };
        std::vector<sim::Column> cs;
        for (int i = 1; i <= 19; ++i)
            cs.push_back(sim::column("C" + std::to_string(i), kind_of(i), kind_of(i) == sim::Kind::Text ? 30 : 0));
        std::vector<sim::Row> rows;
        for (const std::string& n : names) {
            const Texts texts = {"sales", owner, table, n, "", "int"};
            sim::Row row;
            for (int i = 1; i <= 19; ++i)
                row.push_back(kind_of(i) == sim::Kind::Text ? sim::Value::of_text(texts[static_cast<size_t>(i - 1)])
                                                            : sim::Value::of_int(i == 5 ? 4 : i == 19 ? 56 : 4));
            rows.push_back(std::move(row));
        }
        add(rule("sp_columns @table_name = \"" + argument(table) + "\", @table_owner = \"" + argument(owner) + "\"",
                 rows_reply(std::move(cs), std::move(rows))));
    }
    void groups(const Texts& names) {
        std::vector<Texts> rows;
        for (const std::string& n : names) rows.push_back({n});
        add(rule("sp_helpgroup", text_rows({"Group_name"}, rows)));
    }
    // sp_helpuser of 6.50: user, group, login.
    void users(const std::vector<Texts>& rows) {
        add(rule("sp_helpuser", text_rows({"Users_name", "Group_name", "Login_name"}, rows)));
    }
    // The usual database.
    void sales_database() {
        tables({{"dbo", "orders", "TABLE"}, {"bob", "notes", "TABLE"}, {"dbo", "sysobjects", "SYSTEM TABLE"}});
        columns("dbo", "orders", {"id", "item", "qty"});
        columns("bob", "notes", {"text"});
        groups({"public", "clerks"});
        users({{"dbo", "public", "sa"}, {"bob", "public", "bob"}, {"ann", "clerks", "ann"}});
    }
    // sp_helprotect of a table: type, action, grantee, column.
    void protects(const std::string& table, const std::vector<Texts>& rows) {
        add(rule("sp_helprotect \"" + table + "\"", text_rows({"Type", "Action", "Grantee", "Column"}, rows)));
    }
    void accepts(const std::string& sql) { add(rule(sql)); }
    void refuses(const std::string& sql, const std::string& text) { add(rule(sql, failing(2000, 16, text))); }

    int open(UINT menu_id, UINT template_id, Actions actions) {
        win16::queue_dialog(template_id, std::move(actions));
        AdminDialogRequest request{parent_, static_cast<uint16_t>(menu_id)};
        ctx_->first_arg = u32_from_ptr(&request);
        mark_ = statements().size();
        return drv_run_admin_dialog(ctx_);
    }
    Texts sent() const { return statements_since(mark_); }
    // What was sent apart from the lists the dialog opens with.
    Texts changes() const {
        Texts all;
        for (const std::string& s : sent())
            if (s != "exec sp_tables " && s != "sp_helpgroup" && s != "sp_helpuser" && !s.starts_with("sp_columns"))
                all.push_back(s);
        return all;
    }
    // The dialog's run once in full, then again with each of its
    // allocations failing in turn: every run leaves the pool as it was.
    void run_short_of_memory(UINT menu_id, UINT template_id, const Actions& actions) {
        lists_may_fail_ = true;
        const auto run = [&] {
            win16::queue_dialog(template_id, actions);
            AdminDialogRequest request{parent_, static_cast<uint16_t>(menu_id)};
            ctx_->first_arg = u32_from_ptr(&request);
            send(CMD_OPEN_ADMIN_DIALOG);
            win16::discard_unused_dialog_scripts();
            win16::reset();
            parent_ = win16::create_dialog_window();
        };
        const int before = live_blocks(ctx_);
        const int made_before = qshost::pool_stats(ctx_->pool).allocations;
        run();
        const int allocations = qshost::pool_stats(ctx_->pool).allocations - made_before;
        ASSERT_GT(allocations, 5);
        for (int n = 1; n <= allocations; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " failing");
            qshost::fail_allocation(n);
            run();
            qshost::fail_allocation(0);
            EXPECT_EQ(live_blocks(ctx_), before);
        }
    }

    static std::vector<Box> boxes() {
        std::vector<Box> shown;
        for (const win16::MessageBoxRecord& b : win16::message_boxes()) shown.push_back({b.text, b.dialog_template});
        return shown;
    }
    static const win16::DialogRecord& dialog(UINT template_id) { return *win16::last_dialog(template_id); }

    HWND parent_ = 0;
    size_t mark_ = 0;
    bool lists_may_fail_ = false;  // a list left short refuses the actions on it
};

}  // namespace mss_test
