// The SQLCA turned into the context's status: return codes, the fatal mark,
// the driver's own texts from SQLCODE, SQLSTATE and tokens when the client
// has no text, and the DB2/MVS token messages.
#include <cstring>
#include <string>
#include <vector>

#include "db/ibmdb2/tests/ibm_test.h"
#include "platform/cae/cae_control.h"

namespace {

using ibm_test::IbmTest;

using IbmErrorsTest = IbmTest;

// One SQLCA and the context it must produce. fill_sqlca reads the first three fields, and the
// loops compare the context with the last three.
struct SqlcaCase {
    int32_t code;
    std::string state;   // five characters
    std::string errmc;   // tokens separated by \xFF
    // Mostly the same as code, but 100 and both 965s come back as STATUS_NO_MORE_ROWS.
    int32_t return_code;
    std::string message;
    // True expects IBM_FATAL in fifth_arg, false expects zero there.
    bool fatal;
};

// Clearing the whole area first keeps the tokens and state of one case out of the next. The token
// copy has no limit of its own, so errmc must fit sqlerrmc.
void fill_sqlca(const SqlcaCase& c) {
    IbmSqlca& sqlca = ibm_sqlca();
    std::memset(&sqlca, 0, sizeof sqlca);
    sqlca.sqlcode = c.code;
    // A state shorter than the field leaves the zeros of the memset behind it, so an empty state
    // arrives as NULs and counts as no SQLSTATE.
    std::memcpy(sqlca.sqlstate, c.state.data(), std::min<size_t>(c.state.size(), sizeof sqlca.sqlstate));
    // The tokens have no terminator: this byte count, separators included, tells where they end.
    sqlca.sqlerrml = static_cast<int16_t>(c.errmc.size());
    std::memcpy(sqlca.sqlerrmc, c.errmc.data(), c.errmc.size());
}

const std::string kManual = "Please refer to your DB2 Error Messages Manual.";
// Takes the place of the manual line for -805 and -818.
const std::string kBind = "You must bind the Quillstone package to this database.";
const std::string kMvs = "Please refer to DB2/MVS Messages and Codes.";

// The closing line depends on the code: the manual, the bind note, a note of its own for -1013 and
// -30080, or nothing for -961, -1032 and -1204.
TEST_F(IbmErrorsTest, WithoutAClientTextTheDriverWritesItsOwn) {
    const std::string state = std::string("42704");
    // Five NULs and five blanks both drop the SQLSTATE sentence.
    const std::string no_state(5, '\0');
    // The tokens A, empty and C give "(1) A  (2)   (3) C": an empty token keeps its number, and
    // the separator at the end starts no fourth one. That literal is split before the C because C
    // is a hex digit and would otherwise join the \xFF escape. For -30080 the reason code is the
    // first token, or nothing when there are none.
    const std::vector<SqlcaCase> cases = {
        {100, "02000", "", STATUS_NO_MORE_ROWS, "earlier", false},  // no text of its own
        {-204, state, "", -204, "SQL error -204 has occurred. SQLSTATE is: 42704.\r\n" + kManual, false},
        {-204, "     ", "", -204, "SQL error -204 has occurred.\r\n" + kManual, false},
        {-204, no_state, "", -204, "SQL error -204 has occurred.\r\n" + kManual, false},
        {-204, state, "SYSTEM\xFFQSCATTBL", -204,
         "SQL error -204 has occurred. SQLSTATE is: 42704.\r\nSQLERRMC tokens are (1) SYSTEM  (2) QSCATTBL\r\n" + kManual,
         false},
        {-204, no_state, "A\xFF\xFF" "C\xFF", -204,
         "SQL error -204 has occurred.\r\nSQLERRMC tokens are (1) A  (2)   (3) C\r\n" + kManual, false},
        {-805, "51002", "QSR500.QSIBM1", -805,
         "SQL error -805 has occurred. SQLSTATE is: 51002.\r\nSQLERRMC tokens are (1) QSR500.QSIBM1\r\n" + kBind, true},
        {-818, "51003", "", -818, "SQL error -818 has occurred. SQLSTATE is: 51003.\r\n" + kBind, true},
        {-1013, no_state, "", -1013,
         "SQL error -1013 has occurred.\r\nThis database is not Cataloged on your local workstation.", false},
        {-30080, "08001", "0x0008\xFFSNA", -30080,
         "SQL error -30080 has occurred. SQLSTATE is: 08001.\r\nSQLERRMC tokens are (1) 0x0008  (2) SNA\r\n"
         "This indicates a communications error.  The reason code is: 0x0008",
         true},
        {-30080, no_state, "", -30080,
         "SQL error -30080 has occurred.\r\nThis indicates a communications error.  The reason code is: ", true},
        {-961, no_state, "", -961, "SQL error -961 has occurred.\r\n", true},
        {-1032, no_state, "", -1032, "SQL error -1032 has occurred.\r\n", true},
        {-1204, no_state, "", -1204, "SQL error -1204 has occurred.\r\n", true},
        {-1015, no_state, "", -1015, "SQL error -1015 has occurred.\r\n" + kManual, false},
    };
    for (const SqlcaCase& c : cases) {
        SCOPED_TRACE(c.code);
        fill_sqlca(c);
        // The fatal mark of one case would otherwise still stand in the next.
        ctx_->fifth_arg = 0;
        // Code 100 writes no message, which shows only if a known text was there before the call.
        std::strcpy(ctx_->message, "earlier");
        ibm_report_sqlca_error(ctx_);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_EQ(ctx_->message, c.message);
        // The unary plus passes the value of the field instead of a reference to it.
        EXPECT_EQ(+ctx_->fifth_arg, c.fatal ? IBM_FATAL : 0u);
    }
}

// With the client's text the driver adds only its notes: no manual line.
TEST_F(IbmErrorsTest, WithAClientTextTheDriverAddsOnlyItsNotes) {
    cae::reset();
    // The first token replaces %1, so QSR500.QSIBM1 appears between the quotes.
    cae::set_message_text(-805, "Package \"%1\" was not found.");
    cae::set_message_text(-1013, "Alias \"%1\" not found.");
    cae::set_message_text(-204, "\"%1\" is an undefined name.");
    cae::set_message_text(-961, "The server is unreachable.");
    cae::set_message_text(-30080, "Communication error %1.");
    // Even with a text registered, 100 must leave the message as it was.
    cae::set_message_text(100, "No row.");
    // A note follows the client's text with no line break between them, and the SQLSTATE and token
    // lines are left out.
    const std::vector<SqlcaCase> cases = {
        {-805, "51002", "QSR500.QSIBM1", -805, "Package \"QSR500.QSIBM1\" was not found." + kBind, true},
        {-1013, "", "NOSUCH", -1013, "Alias \"NOSUCH\" not found.This database is not Cataloged on your local workstation.",
         false},
        {-204, "42704", "QSCATTBL", -204, "\"QSCATTBL\" is an undefined name.", false},
        {-961, "", "", -961, "The server is unreachable.", true},
        {-30080, "08001", "0x0008\xFFSNA", -30080,
         "Communication error 0x0008.This indicates a communications error.  The reason code is: 0x0008", true},
        {100, "02000", "", STATUS_NO_MORE_ROWS, "earlier", false},
    };
    for (const SqlcaCase& c : cases) {
        SCOPED_TRACE(c.code);
        fill_sqlca(c);
        ctx_->fifth_arg = 0;
        std::strcpy(ctx_->message, "earlier");
        ibm_report_sqlca_error(ctx_);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_EQ(ctx_->message, c.message);
        EXPECT_EQ(+ctx_->fifth_arg, c.fatal ? IBM_FATAL : 0u);
    }
    // A long text is cut to the field, the note after it with it.
    cae::set_message_text(-818, std::string(300, 'x'));
    // Just the code, state and tokens matter here, since fill_sqlca does not read the expected
    // values.
    fill_sqlca({-818, "51003", "", 0, "", false});
    ibm_report_sqlca_error(ctx_);
    EXPECT_EQ(std::strlen(ctx_->message), MESSAGE_SIZE - 1);
    cae::reset();
}

// DB2/MVS codes the workstation cannot translate are told from their tokens:
// two up to a separator, then two up to a blank.  A positive code warns, a
// negative one is an error; both 965s answer return code 1, -969 keeps its own.
TEST_F(IbmErrorsTest, Db2MvsTokenMessages) {
    // "162", "DSNTIAR", "DBASE1" and "TSPACE1" are the four tokens of the first case. 162 has a
    // wording of its own and warns under either sign, while 551 is a warning for 965 and an error
    // for -965. With 904 the fourth token is absent, which leaves the two blanks before the
    // closing sentence.
    const std::vector<SqlcaCase> cases = {
        {-965, "", "162\xFF" "DSNTIAR\xFF" "DBASE1 TSPACE1", STATUS_NO_MORE_ROWS,
         "DB2/MVS warning: 162.  Tablespace TSPACE1 in Database DBASE1 has been put in Check Pending.", false},
        {965, "", "162\xFF" "DSNTIAR\xFF" "DBASE1 TSPACE1", STATUS_NO_MORE_ROWS,
         "DB2/MVS warning: 162.  Tablespace TSPACE1 in Database DBASE1 has been put in Check Pending.", false},
        {965, "", "551\xFF" "DSNXOSC\xFF" "USER1 SELECT", STATUS_NO_MORE_ROWS,
         "DB2/MVS warning: 551.  Pgm: DSNXOSC.  Arguments: USER1  SELECT" + kMvs, false},
        {-965, "", "551\xFF" "DSNXOSC\xFF" "USER1 SELECT", STATUS_NO_MORE_ROWS,
         "DB2/MVS error: 551.  Pgm: DSNXOSC.  Arguments: USER1  SELECT" + kMvs, false},
        {-969, "", "904\xFF" "DSNXRRC\xFF" "00C90081", -969,
         "DB2/MVS error: 904.  Pgm: DSNXRRC.  Arguments: 00C90081  " + kMvs, false},
        // The first token keeps 19 characters; a missing token is empty.
        {-969, "", "12345678901234567890123", -969, "DB2/MVS error: 1234567890123456789.  Pgm: .  Arguments:   " + kMvs,
         false},
    };
    for (const SqlcaCase& c : cases) {
        // The codes repeat in this table, so the tokens identify the case.
        SCOPED_TRACE(c.errmc);
        fill_sqlca(c);
        ctx_->fifth_arg = 0;
        ibm_report_sqlca_error(ctx_);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_EQ(ctx_->message, c.message);
        EXPECT_EQ(+ctx_->fifth_arg, 0u);
    }
}

// A text of more than 254 characters is cut to the field.
TEST_F(IbmErrorsTest, TheMessageFieldIsNeverOverrun) {
    std::string tokens;
    // 34 numbered tokens of seven or more characters each, such as "(1) T  ", come to more than
    // the field holds.
    for (int i = 0; i < 34; ++i) tokens += "T\xFF";
    fill_sqlca({-204, "42704", tokens.substr(0, 68), 0, "", false});
    ibm_sqlca().sqlerrml = 70;
    // The string has 68 bytes and copy stops there, so the last two of the 70 counted bytes keep
    // the zeros from fill_sqlca.
    tokens.copy(ibm_sqlca().sqlerrmc, 70);
    ibm_report_sqlca_error(ctx_);
    EXPECT_EQ(std::strlen(ctx_->message), MESSAGE_SIZE - 1);
    // The cut takes the end of the text: the first sentences, 48 characters, are still whole.
    EXPECT_EQ(std::string(ctx_->message).substr(0, 48), "SQL error -204 has occurred. SQLSTATE is: 42704.");
}

}  // namespace
