// The Commands Security dialog, driven by a scripted user: the ids asked
// for, the rows of sysprotects behind each box, and the exact GRANT and
// REVOKE statements of the statement privileges.

#include "db/mssql/tests/mss_security_fixture.h"

namespace {

using namespace mss_test;

// The start of the sysprotects query, with its parenthesis left open: protects_query() appends "
// or uid = N " per id and then ") ". Uid 0 is public's. Spaces count, since the sent text is
// compared whole.
constexpr char kProtects[] = "select uid, action, protecttype from dbo.sysprotects where  (uid = 0 ";
constexpr int kTable = 198, kView = 207, kProcedure = 222, kRule = 236, kGrant = 205, kRevoke = 206;

// One value per box, in the order table, view, procedure, rule: 0 clear, 1 checked, 2
// indeterminate.
win16::UserAction boxes_are(std::vector<int> expected) {
    return mss_test::boxes_are(MSS_CMD_CREATE_TABLE, MSS_CMD_CREATE_RULE, std::move(expected));
}

// The name goes in as it stands, so a caller with a quote in the name must pass it doubled, as
// "o''neil".
std::string id_query(const std::string& name) { return "select user_id('" + name + "')"; }

class MssCommandsSecurityTest : public MssSecurityTest {
protected:
    void SetUp() override {
        MssSecurityTest::SetUp();
        groups({"public", "clerks"});
        users({{"bob", "public", "bob"}, {"ann", "clerks", "ann"}, {"o'neil", "clerks", "o"}});
        // "o'neil" gets no id here; the test that selects it scripts its own refusal. The ids
        // return in the rows below: 16384 for clerks, 4 for ann, 3 for bob.
        for (const auto& [name, id] : {std::pair{"clerks", 16384}, std::pair{"ann", 4}, std::pair{"bob", 3}})
            add(rule(id_query(name), rows_reply({sim::column("", sim::Kind::Int2)}, {{sim::Value::of_int(id)}})));
    }
    // The rows of sysprotects (uid, action, protecttype) for the query.
    void protects(const std::string& sql, const std::vector<std::vector<int>>& rows) {
        std::vector<sim::Row> values;
        for (const std::vector<int>& r : rows)
            values.push_back({sim::Value::of_int(r[0]), sim::Value::of_int(r[1]), sim::Value::of_int(r[2])});
        add(rule(sql, rows_reply({sim::column("uid", sim::Kind::Int2), sim::column("action", sim::Kind::Int2),
                               sim::column("protecttype", sim::Kind::Int2)},
                              std::move(values))));
    }
    // Ids must come in the order the dialog asks for them, the group before the user: {16384, 4}
    // ends in "(uid = 0  or uid = 16384  or uid = 4 ) ".
    static std::string protects_query(const std::vector<int>& ids) {
        std::string sql = kProtects;
        for (int id : ids) sql += " or uid = " + std::to_string(id) + " ";
        return sql + ") ";
    }
    // Returns the dialog's result, which is 1 after Done and 2 after Escape in the tests below.
    int open_commands(Actions actions) {
        return open(MSS_MENU_COMMANDS_SECURITY, MSS_DIALOG_COMMANDS_SECURITY, std::move(actions));
    }
};

TEST_F(MssCommandsSecurityTest, OpensWithTheGranteesAndIndeterminateBoxes) {
    EXPECT_EQ(open_commands({user::escape()}), 2);
    const win16::DialogRecord& r = dialog(MSS_DIALOG_COMMANDS_SECURITY);
    EXPECT_EQ(r.caption, "Commands Security");
    EXPECT_EQ(r.control(MSS_SEC_GRANTEES, true)->items, (Texts{"public", "  bob", "clerks", "  ann", "  o'neil"}));
    for (int id = MSS_CMD_CREATE_TABLE; id <= MSS_CMD_CREATE_RULE; ++id) EXPECT_EQ(r.control(id, true)->check, 2) << id;
    EXPECT_TRUE(r.control(IDOK, true)->focused);
    EXPECT_EQ(sent(), (Texts{"sp_helpgroup", "sp_helpuser"}));
}

// One grantee selected alone: the server's rows, the boxes they lead to, and the statement one
// click then makes. queries must end with the sysprotects query, since the test takes it with
// back().
struct Commands {
    const char* what;
    const char* grantee;
    Texts queries;  // the id queries, then sysprotects'
    std::vector<std::vector<int>> rows;
    std::vector<int> shown;
    // The id of the box to click, or 0 to press Done with nothing changed, which goes with a null
    // statement.
    int click;
    const char* statement;  // after the click and Done; NULL none
};

// The closest row decides: the group's over public's, the user's own over its group's. For ann,
// the group grants procedure and rule and her own row revokes procedure, so {0, 0, 0, 1} is shown.
// Clicking the clear procedure box sends GRANT; a click on a checked box sends REVOKE.
const Commands kCommands[] = {
    {"the group's revoke over public's grant", "clerks", {id_query("clerks"), kProtects + std::string(" or uid = 16384 ) ")},
     {{0, kView, kGrant}, {16384, kView, kRevoke}}, {0, 0, 0, 0}, MSS_CMD_CREATE_TABLE + 1,
     "GRANT CREATE VIEW  TO [clerks]"},
    {"public's grant without the group's row", "clerks", {id_query("clerks"), kProtects + std::string(" or uid = 16384 ) ")},
     {{0, kView, kGrant}}, {0, 1, 0, 0}, MSS_CMD_CREATE_TABLE + 1, "REVOKE CREATE VIEW  FROM [clerks]"},
    {"a user in public: uid 0 and its own id", "  bob", {id_query("bob"), kProtects + std::string(" or uid = 3 ) ")},
     {{3, kTable, kGrant}, {0, kRule, kGrant}}, {1, 0, 0, 1}, MSS_CMD_CREATE_TABLE, "REVOKE CREATE TABLE  FROM [bob]"},
    {"a user's own revoke over its group's grant", "  ann",
     {id_query("clerks"), id_query("ann"), kProtects + std::string(" or uid = 16384  or uid = 4 ) ")},
     {{16384, kProcedure, kGrant}, {4, kProcedure, kRevoke}, {16384, kRule, kGrant}}, {0, 0, 0, 1},
     MSS_CMD_CREATE_TABLE + 2, "GRANT CREATE PROCEDURE  TO [ann]"},
    {"public itself; other actions ignored", "public", {kProtects + std::string(") ")},
     {{0, 193, kGrant}, {0, kTable, kGrant}}, {1, 0, 0, 0}, 0, nullptr},
};

// GoogleTest finds this through the type's namespace and prints the case's text on failure, in
// place of the struct's raw bytes.
void PrintTo(const Commands& c, std::ostream* out) { *out << c.what; }

class MssCommandPrivilegesTest : public MssCommandsSecurityTest, public ::testing::WithParamInterface<Commands> {};

TEST_P(MssCommandPrivilegesTest, ShowsAndSendsWhatTheGranteeHolds) {
    const Commands& c = GetParam();
    protects(c.queries.back(), c.rows);
    if (c.statement) accepts(c.statement);
    Actions actions = {user::select(MSS_SEC_GRANTEES, c.grantee), boxes_are(c.shown)};
    if (c.click) actions.push_back(user::click(c.click));
    actions.push_back(user::click(IDOK));
    EXPECT_EQ(open_commands(actions), 1);
    Texts expected = c.queries;
    if (c.statement) expected.push_back(c.statement);
    EXPECT_EQ(changes(), expected);
    EXPECT_TRUE(boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, MssCommandPrivilegesTest, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<Commands>& info) { return case_name(info.param.what); });

// Two grantees: one statement each, Update applies and stays, a second
// Update without a click sends nothing, and one grantee again reads again.
TEST_F(MssCommandsSecurityTest, SeveralGranteesUpdateAndReadAgain) {
    protects(protects_query({16384}), {});
    protects(protects_query({16384, 4}), {});
    const Texts grants = {"GRANT CREATE TABLE , CREATE RULE  TO [clerks]", "GRANT CREATE TABLE , CREATE RULE  TO [ann]"};
    for (const std::string& s : grants) accepts(s);
    // The second selection makes the boxes indeterminate without a query, and a click on an
    // indeterminate box checks it at once. The untouched view and procedure boxes stay at 2 and
    // are left out of the statements.
    EXPECT_EQ(open_commands({user::select(MSS_SEC_GRANTEES, "clerks"), user::select(MSS_SEC_GRANTEES, "  ann"),
                             boxes_are({2, 2, 2, 2}), user::click(MSS_CMD_CREATE_TABLE), user::click(MSS_CMD_CREATE_RULE),
                             boxes_are({1, 2, 2, 1}), user::click(MSS_CMD_UPDATE), user::click(MSS_CMD_UPDATE),
                             user::toggle(MSS_SEC_GRANTEES, "clerks"), user::escape()}),
              2);
    // The grants appear once though Update was clicked twice. Toggling clerks off leaves ann
    // alone, and her ids and rows are then read anew.
    EXPECT_EQ(changes(), (Texts{id_query("clerks"), protects_query({16384}), grants[0], grants[1], id_query("clerks"),
                                id_query("ann"), protects_query({16384, 4})}));
}

// Memory running out at any allocation of the dialog's work leaves
// nothing of it behind.
TEST_F(MssCommandsSecurityTest, MemoryRunningOutLeavesNothingBehind) {
    // Public's grant shows the view box checked, so the click and Done go on to send the REVOKE.
    protects(protects_query({16384}), {{0, kView, kGrant}});
    accepts("REVOKE CREATE VIEW  FROM [clerks]");
    run_short_of_memory(MSS_MENU_COMMANDS_SECURITY, MSS_DIALOG_COMMANDS_SECURITY,
                        {user::select(MSS_SEC_GRANTEES, "clerks"), user::click(MSS_CMD_CREATE_TABLE + 1),
                         user::click(IDOK)});
}

// A refused id query leaves the boxes; a refused GRANT stops the others
// and keeps the dialog open.  A quote in a name stays inside its literal.
TEST_F(MssCommandsSecurityTest, FailuresAreShownAndNamesStayQuoted) {
    add(rule(id_query("o''neil"), failing(2000, 16, "No such user.")));
    accepts("GRANT CREATE VIEW  TO [clerks]");
    // Between brackets the quote stays single, unlike in the string literal of the id query above.
    add(rule("GRANT CREATE VIEW  TO [o'neil]", failing(4604, 16, "There is no such user or group 'o'neil'.")));
    // With the id refused, sysprotects is not asked and the boxes stay at 2. Adding clerks makes
    // two grantees, and the click gives {2, 1, 2, 2}. Done is accepted for clerks and refused for
    // o'neil, so the dialog stays until Escape ends it with 2.
    EXPECT_EQ(open_commands({user::select(MSS_SEC_GRANTEES, "  o'neil"), user::answer(IDOK), boxes_are({2, 2, 2, 2}),
                             user::select(MSS_SEC_GRANTEES, "clerks"), user::click(MSS_CMD_CREATE_TABLE + 1),
                             boxes_are({2, 1, 2, 2}), user::click(IDOK), user::answer(IDOK), user::escape()}),
              2);
    EXPECT_EQ(changes(), (Texts{id_query("clerks"), id_query("o''neil"), "GRANT CREATE VIEW  TO [clerks]",
                                "GRANT CREATE VIEW  TO [o'neil]"}));
    EXPECT_EQ(boxes(), (std::vector<Box>{{"No such user.", MSS_DIALOG_COMMANDS_SECURITY},
                                         {"There is no such user or group 'o'neil'.", MSS_DIALOG_COMMANDS_SECURITY}}));
}

}  // namespace
