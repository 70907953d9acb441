// The communication area turned into the context's status: the message
// from the driver's formats, the client's text with SQLERRM at its "%s",
// the ISAM part, line feeds, the length of the field, and the client's
// text never taken as a format.
#include <cstring>
#include <string>

#include "db/informix/tests/inf_server_test.h"

namespace {

using inf_test::InfServerTest;

using InfErrorsTest = InfServerTest;

// Zeroing the whole area first matters twice: strncpy copies at most one byte less than the field,
// so the last byte stays zero as terminator, and no field of an earlier case remains. The ISAM
// number sits in sqlerrd[1], where 0 means that there is none.
void set_sqlca(int32_t sqlcode, const char* sqlerrm, int32_t isam) {
    esql_sqlca = {};
    esql_sqlca.sqlcode = sqlcode;
    std::strncpy(esql_sqlca.sqlerrm, sqlerrm, sizeof esql_sqlca.sqlerrm - 1);
    esql_sqlca.sqlerrd[1] = isam;
}

TEST_F(InfErrorsTest, MessageFromSqlcodeIsamNumberAndTheClientsText) {
    esql::set_error_text(-206, "The specified table (%s) is not in the database.");
    esql::set_error_text(-111, "ISAM error: no record found.");
    esql::set_error_text(-201, "A syntax error has occurred.\nCheck the text.\n");
    // Only the "%s" may be replaced. "%d", "% s" and "%n" would read or write through arguments
    // that do not exist if the text were ever used as a format.
    esql::set_error_text(-999, "Only %d of %s rows, 100% sure %n");
    esql::set_error_text(-310, std::string(250, 'x') + " %s");
    struct Case {
        const char* what;
        int32_t sqlcode;
        const char* sqlerrm;
        int32_t isam;
        int32_t return_code;
        std::string message;
    };
    // A message is "SQL error N : ", the client's text and " has occurred. ", then the ISAM part
    // if there is one. The text for -201 ends in a line feed, which becomes a blank, hence the two
    // blanks before "has". The long case would need 17 + 250 + 7 + 15 = 289 characters and keeps
    // at most MESSAGE_SIZE - 1, leaving a byte for the terminator. No text is registered for
    // -1234, so the client's own substitute appears.
    const Case cases[] = {
        {"not found", 100, "orders", -111, STATUS_NO_MORE_ROWS, ""},
        {"with the argument", -206, "orders", 0, -206,
         "SQL error -206 : The specified table (orders) is not in the database. has occurred. "},
        {"with the ISAM error", -206, "orders", -111, -206,
         "SQL error -206 : The specified table (orders) is not in the database. has occurred. "
         "ISAM error -111: ISAM error: no record found. "},
        {"without an argument the %s stays", -206, "", 0, -206,
         "SQL error -206 : The specified table (%s) is not in the database. has occurred. "},
        {"line feeds become blanks", -201, "", 0, -201,
         "SQL error -201 : A syntax error has occurred. Check the text.  has occurred. "},
        {"directives of the client's text are text", -999, "emp", 0, -999,
         "SQL error -999 : Only %d of emp rows, 100% sure %n has occurred. "},
        {"a long text is cut to the field",
         -310, "orders", 0, -310,
         ("SQL error -310 : " + std::string(250, 'x') + " orders has occurred. ").substr(0, MESSAGE_SIZE - 1)},
        {"a number without a text", -1234, "", 0, -1234,
         "SQL error -1234 : No text for error number -1234. has occurred. "},
    };
    login();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ctx_->return_code = 0;
        // The field reads as empty, but the bytes behind its first are not zero, so a message
        // written without its terminator would run on into the filler and fail.
        std::memset(ctx_->message, 'z', sizeof ctx_->message);
        ctx_->message[0] = '\0';
        set_sqlca(c.sqlcode, c.sqlerrm, c.isam);
        inf_set_error_from_sqlca(ctx_);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_EQ(std::string(ctx_->message), c.message);
        // Code 100 is answered before the message is built, so "orders" is still there and starts
        // with 'o'. In the other cases SQLERRM is empty afterwards.
        EXPECT_EQ(esql_sqlca.sqlerrm[0], c.sqlcode == 100 ? 'o' : '\0') << "SQLERRM is consumed";
    }
}

// A second report of the same area no longer inserts the consumed SQLERRM;
// the report needs no connection record.
TEST_F(InfErrorsTest, SqlerrmIsConsumedByTheFirstReport) {
    // No login comes first. The first report puts "orders" into the text and empties SQLERRM; the
    // second finds nothing to insert, so the "%s" stays. With the ISAM number at 0, each report
    // asks the client for one text only.
    esql::set_error_text(-206, "The specified table (%s) is not in the database.");
    set_sqlca(-206, "orders", 0);
    inf_set_error_from_sqlca(ctx_);
    inf_set_error_from_sqlca(ctx_);
    EXPECT_STREQ(ctx_->message, "SQL error -206 : The specified table (%s) is not in the database. has occurred. ");
    EXPECT_EQ(client_calls(), (std::vector<std::string>{"esql_error_text(-206)", "esql_error_text(-206)"}));
}

// A failure of a command reaches the host with the SQL code -1.
TEST_F(InfErrorsTest, ACommandsFailureIsTheClientsNumberWithSqlCodeMinusOne) {
    version_row();
    // The server refuses just the isolation statement, with a primary and a secondary error, so
    // the failure comes in the middle of CMD_OPEN_DATABASE.
    sim::Rule refused;
    refused.match.text = " set isolation to dirty read";
    refused.reply.error = sim::Error{-554, "Syntax disallowed in this database server.", 0, 0};
    refused.reply.error->secondary = -107;
    refused.reply.error->secondary_text = "ISAM error:  record is locked.";
    server_.add_rule(refused);
    open("stores", nullptr, "dirty read");
    EXPECT_EQ(+ctx_->return_code, -554);
    // The return code carries the client's own number, -554, while the SQL code says no more than
    // that the command failed.
    EXPECT_EQ(+ctx_->sql_code, -1);
    // The ISAM text is fetched after the primary one, so its lookup is the last call if nothing
    // follows the error.
    EXPECT_EQ(client_calls().back(), "esql_error_text(-107)") << "the open stops: no commit after the error";
    EXPECT_EQ(+ctx_->dbms_handle, 0u);
    EXPECT_STREQ(ctx_->message,
                 "SQL error -554 : Syntax disallowed in this database server. has occurred. "
                 "ISAM error -107: ISAM error:  record is locked. ");
}

}  // namespace
