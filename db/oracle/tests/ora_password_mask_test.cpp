// The trace of a statement that sets a password, whatever stands around the
// password: the server gets the statement as it is, the trace never the
// password.
#include <string>

#include "db/oracle/tests/ora_test_support.h"

namespace {

class OraPasswordMaskTest : public OraServerTest {};

TEST_F(OraPasswordMaskTest, TraceHidesPasswordsBehindCommentsLineBreaksAndQuotes) {
    connect("sqltrace=1");
    const struct {
        const char* statement;
        const char* traced;
    } cases[] = {
        {"ALTER USER scott IDENTIFIED /* c */ BY secret", "ALTER USER scott IDENTIFIED /* c */ BY ********"},
        {"ALTER USER scott IDENTIFIED BY -- c\nsecret", "ALTER USER scott IDENTIFIED BY -- c\n********"},
        {"ALTER USER scott IDENTIFIED BY 'two words'", "ALTER USER scott IDENTIFIED BY ********"},
        {"GRANT CONNECT TO a, b IDENTIFIED BY p1 /* one */, 'p''2'",
         "GRANT CONNECT TO a, b IDENTIFIED BY ******** /* one */, ********"},
    };
    for (const auto& c : cases) {
        sim::Rule rule;
        rule.match.text = c.statement;
        server_.add_rule(rule);
        qshost::set_text(ctx_, &ctx_->text, c.statement);
        send_to(ctx_, CMD_EXECUTE_IMMEDIATE);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        ASSERT_FALSE(qshost::trace().empty());
        EXPECT_EQ(qshost::trace().back().text, c.traced);
        EXPECT_EQ(server_.statements().back(), c.statement);
    }
}

}  // namespace
