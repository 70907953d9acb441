// Password masking: the forms a statement can give IDENTIFIED BY's operand.
#include <string>

#include <gtest/gtest.h>

#include "db/common/drv_secrets.h"

namespace {

// Gives SQL statements to drv::mask_passwords and compares the whole text that comes back, so both
// a password left visible and a change to the text around it fail. The masking has two modes: this
// helper fixes the one for IDENTIFIED BY, while the test of the login procedures calls the
// function directly with the other. Where the words stand inside names or comments, the checks ask
// just that the password is gone and a mask is there. The last test covers drv::clear_secret,
// which wipes a buffer in place.
std::string masked(const std::string& statement) { return drv::mask_passwords(statement, drv::Masking::IdentifiedBy); }

TEST(DrvSecrets, EveryFormOfIdentifiedByShowsItsPasswordsMasked) {
    // Inside quotes a doubled quote does not end the password, nor do commas, semicolons or
    // comment signs; an open quote runs to the end of the text. In p1, "p,""2" ,'p''3' the comma
    // in the second password is part of it, so there are three passwords and three masks.
    const struct {
        // After a password, a comma may lead to another one. In "'se''cret', b IDENTIFIED BY pw"
        // the b is followed by IDENTIFIED, so it is a user name and stays, and masking starts
        // again at pw.
        const char* statement;
        // A statement without a password has to come back unchanged. The words must stand alone,
        // so UNIDENTIFIED, IDENTIFIED_BY and BYTES do not count, and neither does IDENTIFIED BY
        // with nothing or just a comma after it.
        const char* shown;
    } cases[] = {
        // words, cases, blanks and line breaks
        {"ALTER USER u IDENTIFIED BY secret", "ALTER USER u IDENTIFIED BY ********"},
        {"alter user u identified by tiger2 default tablespace users",
         "alter user u identified by ******** default tablespace users"},
        {"CREATE USER a IDENTIFIED\n  BY\tpw_2$#;", "CREATE USER a IDENTIFIED\n  BY\t********;"},
        {"ALTER USER u IDENTIFIED BY\r\n\r\nsecret", "ALTER USER u IDENTIFIED BY\r\n\r\n********"},
        {"ALTER USER u IDENTIFIED BY pass-word!", "ALTER USER u IDENTIFIED BY ********"},
        {"ALTER USER u IDENTIFIED BY VALUES 'A1B2C3D4E5F6'", "ALTER USER u IDENTIFIED BY VALUES ********"},
        {"ALTER USER u IDENTIFIED BY values /* h */ '0''1'", "ALTER USER u IDENTIFIED BY values /* h */ ********"},
        {"ALTER USER u IDENTIFIED BY VALUES", "ALTER USER u IDENTIFIED BY ********"},
        // comments before the password, and stuck to it
        {"ALTER USER u IDENTIFIED /* c */ BY secret", "ALTER USER u IDENTIFIED /* c */ BY ********"},
        {"ALTER USER u IDENTIFIED BY -- c\nsecret", "ALTER USER u IDENTIFIED BY -- c\n********"},
        {"ALTER USER u IDENTIFIED -- c\n BY /* a */ /* b */ -- d\n secret x",
         "ALTER USER u IDENTIFIED -- c\n BY /* a */ /* b */ -- d\n ******** x"},
        {"ALTER USER u IDENTIFIED/**/BY/**/secret;", "ALTER USER u IDENTIFIED/**/BY/**/********;"},
        {"ALTER USER u IDENTIFIED BY sec/* c */ret x", "ALTER USER u IDENTIFIED BY ******** x"},
        {"ALTER USER u IDENTIFIED BY secret-- c\nx", "ALTER USER u IDENTIFIED BY ********\nx"},
        {"ALTER USER u IDENTIFIED BY secret /* c */ x", "ALTER USER u IDENTIFIED BY ******** /* c */ x"},
        // quoted identifiers and string literals, whole
        {"CREATE USER \"CLERK\" IDENTIFIED BY \"ON DUTY\"", "CREATE USER \"CLERK\" IDENTIFIED BY ********"},
        {"ALTER USER u IDENTIFIED BY 'two words' x", "ALTER USER u IDENTIFIED BY ******** x"},
        {"ALTER USER u IDENTIFIED BY 'it''s mine' DEFAULT TABLESPACE t", "ALTER USER u IDENTIFIED BY ******** DEFAULT TABLESPACE t"},
        {"CREATE USER \"A\"\"B\" IDENTIFIED BY \"p\"\"w\" x", "CREATE USER \"A\"\"B\" IDENTIFIED BY ******** x"},
        {"ALTER USER u IDENTIFIED BY\"pw\"", "ALTER USER u IDENTIFIED BY********"},
        {"ALTER USER u IDENTIFIED BY 'two\nlines' x", "ALTER USER u IDENTIFIED BY ******** x"},
        {"ALTER USER u IDENTIFIED BY \"a -- b\" x", "ALTER USER u IDENTIFIED BY ******** x"},
        {"ALTER USER u IDENTIFIED BY 'a /* b' x", "ALTER USER u IDENTIFIED BY ******** x"},
        {"ALTER USER u IDENTIFIED BY \"a;b,c\" x", "ALTER USER u IDENTIFIED BY ******** x"},
        {"ALTER USER u IDENTIFIED BY 'a'\"b\" x", "ALTER USER u IDENTIFIED BY ******** x"},
        {"ALTER USER u IDENTIFIED BY \"open to the end", "ALTER USER u IDENTIFIED BY ********"},
        // one password per grantee, and several statements
        {"GRANT CONNECT TO a, b IDENTIFIED BY p1, p2", "GRANT CONNECT TO a, b IDENTIFIED BY ********, ********"},
        {"GRANT CONNECT TO a, b, c IDENTIFIED BY p1, \"p,\"\"2\" ,'p''3'",
         "GRANT CONNECT TO a, b, c IDENTIFIED BY ********, ******** ,********"},
        {"GRANT CONNECT TO a, b IDENTIFIED BY p1 /* one */ , -- two\n 'p 2'",
         "GRANT CONNECT TO a, b IDENTIFIED BY ******** /* one */ , -- two\n ********"},
        {"GRANT CONNECT TO a IDENTIFIED BY 'se''cret', b IDENTIFIED BY pw",
         "GRANT CONNECT TO a IDENTIFIED BY ********, b IDENTIFIED BY ********"},
        {"CREATE USER a IDENTIFIED BY x; ALTER USER b IDENTIFIED BY y",
         "CREATE USER a IDENTIFIED BY ********; ALTER USER b IDENTIFIED BY ********"},
        // no password
        {"CREATE USER ops$x IDENTIFIED EXTERNALLY", "CREATE USER ops$x IDENTIFIED EXTERNALLY"},
        {"SELECT UNIDENTIFIED BY X FROM T", "SELECT UNIDENTIFIED BY X FROM T"},
        {"SELECT IDENTIFIED_BY FROM T", "SELECT IDENTIFIED_BY FROM T"},
        {"SELECT X FROM T WHERE IDENTIFIED BYTES", "SELECT X FROM T WHERE IDENTIFIED BYTES"},
        {"ALTER USER a IDENTIFIED BY", "ALTER USER a IDENTIFIED BY"},
        {"ALTER USER a IDENTIFIED BY -- c", "ALTER USER a IDENTIFIED BY -- c"},
        {"ALTER USER a IDENTIFIED BY , x", "ALTER USER a IDENTIFIED BY , x"},
        {"IDENTIFIED", "IDENTIFIED"},
        {"SELECT 1 FROM DUAL", "SELECT 1 FROM DUAL"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(masked(c.statement), c.shown) << c.statement;
}

// Where the words stand inside names, literals or comments, a mask too many
// is the safe side: the password never shows.
TEST(DrvSecrets, TheWordsInsideNamesOrCommentsNeverShowThePassword) {
    // An early IDENTIFIED BY inside quotes or a comment may start a mask in the wrong place. That
    // must not make the scan skip the real operand further on. SECRET occurs once in each
    // statement, in the password.
    const char* cases[] = {
        "CREATE USER \"X IDENTIFIED BY\" IDENTIFIED BY SECRET",
        "CREATE USER \"X IDENTIFIED BY Y\" IDENTIFIED BY 'A SECRET'",
        "/* IDENTIFIED BY */ ALTER USER u IDENTIFIED BY SECRET",
        "ALTER USER u -- IDENTIFIED BY\n IDENTIFIED BY SECRET",
        "SELECT 'IDENTIFIED BY' FROM DUAL; ALTER USER u IDENTIFIED BY \"SECRET\"",
        "ALTER USER u IDENTIFIED BY a'x IDENTIFIED BY' SECRET",
    };
    for (const char* statement : cases) {
        const std::string shown = masked(statement);
        // The exact output is left open, since a mask may also cover harmless text near the first
        // match.
        EXPECT_EQ(shown.find("SECRET"), std::string::npos) << statement << "\nshown: " << shown;
        // Without this check, a function that returned an empty text would pass.
        EXPECT_NE(shown.find("********"), std::string::npos) << statement;
    }
}

// The SQL Server login procedures: each password argument by its place or
// its name, whatever the quoting; the login and other arguments show.
TEST(DrvSecrets, TheLoginProceduresShowTheirPasswordsMasked) {
    // By place, the password is the second argument of sp_addlogin and the first two of
    // sp_password. A name overrides the place: in "@passwd='pw', @loginame='bob'" the first
    // argument is masked and the second shown. NULL is no password and stays readable, while the
    // argument after it keeps its place, so "sp_password NULL, 'new', 'bob'" masks 'new'.
    const struct {
        // The procedure name has to be a whole word, so my_sp_addlogin is left alone. A semicolon
        // ends the arguments, and the next procedure counts its own from the start.
        const char* statement;
        const char* shown;
    } cases[] = {
        {"sp_addlogin 'bob', 'secret'", "sp_addlogin 'bob', ********"},
        {"exec sp_addlogin 'bob', 'se''cret', 'sales'", "exec sp_addlogin 'bob', ********, 'sales'"},
        {"EXEC SP_ADDLOGIN 'bob','two words'", "EXEC SP_ADDLOGIN 'bob',********"},
        {"sp_addlogin 'bob'", "sp_addlogin 'bob'"},
        {"sp_addlogin\n  'bob' ,\t\"pw\"", "sp_addlogin\n  'bob' ,\t********"},
        {"sp_addlogin @loginame = 'bob', @passwd = 'pw'", "sp_addlogin @loginame = 'bob', @passwd = ********"},
        {"sp_addlogin @passwd='pw', @loginame='bob'", "sp_addlogin @passwd=********, @loginame='bob'"},
        {"sp_password NULL, 'new', 'bob'", "sp_password NULL, ********, 'bob'"},
        {"sp_password 'old', 'new', 'bob'", "sp_password ********, ********, 'bob'"},
        {"sp_password 'old', NULL, 'bob'", "sp_password ********, NULL, 'bob'"},
        {"sp_password @new = 'n', @old = 'o', @loginame = 'bob'",
         "sp_password @new = ********, @old = ********, @loginame = 'bob'"},
        {"sp_addlogin 'a', 'p1'; sp_password NULL, 'p2', 'a'", "sp_addlogin 'a', ********; sp_password NULL, ********, 'a'"},
        {"sp_addlogin /* c */ 'bob', -- c\n 'pw'", "sp_addlogin /* c */ 'bob', -- c\n ********"},
        // no password
        {"sp_droplogin 'bob'", "sp_droplogin 'bob'"},
        {"select * from master.dbo.syslogins", "select * from master.dbo.syslogins"},
        {"exec my_sp_addlogin 'a', 'b'", "exec my_sp_addlogin 'a', 'b'"},
        {"sp_password", "sp_password"},
        // the other dialect's rule is not this one
        {"ALTER USER u IDENTIFIED BY secret", "ALTER USER u IDENTIFIED BY secret"},
    };
    // The mode is passed explicitly here, as the masked() helper would apply the IDENTIFIED BY
    // rule.
    for (const auto& c : cases)
        EXPECT_EQ(drv::mask_passwords(c.statement, drv::Masking::SqlServerProcedures), c.shown) << c.statement;
}

// Every byte of the buffer is cleared, those after the text's NUL too, and
// nothing past its size.
TEST(ClearSecret, ClearsTheWholeBufferAndNothingBeyond) {
    // The NUL at index 5 is followed by more characters. A clearing that stopped at the end of the
    // string would leave x at index 6.
    char buffer[12] = {'t', 'i', 'g', 'e', 'r', '\0', 'x', 'y', 'z', 'q', 'r', 's'};
    // One byte less than the array holds, which leaves the s at index 11 to show a write past the
    // size.
    drv::clear_secret(buffer, 11);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(buffer[i], '\0') << i;
    EXPECT_EQ(buffer[11], 's');
}

}  // namespace
