// Names that could end a delimited text early (quotes, semicolons, blanks)
// in the key statements of the table painter: each stays one name in the
// text the host receives.
#include <cstring>
#include <string>
#include <vector>

#include "db/oracle/tests/ora_ddl_test_support.h"

namespace {

class OraHostileNameTest : public OraKeyDdlTest {
protected:
    // The texts of the statements a command hands to the syntax stream.
    std::vector<std::string> handed_over(uint16_t command) {
        mark_ = qshost::syntax_statements().size();
        send_to(ctx_, command);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        std::vector<std::string> texts;
        const auto& all = qshost::syntax_statements();
        for (std::size_t i = mark_; i < all.size(); ++i) texts.push_back(all[i].text);
        return texts;
    }
};

// Code 206 drops and adds the primary key, code 209 drops the old foreign
// key and adds the renamed one: every statement that names the table, and
// the referenced table, in the host's text.
TEST_F(OraHostileNameTest, KeyStatementsDelimitTheTableNames) {
    struct Case {
        const char* owner;
        const char* name;
        const char* referenced_owner;
        const char* referenced;
        const char* table;       // as the statements write the key's table
        const char* dropped;     // as DROP PRIMARY KEY writes it: the owner unfolded
        const char* references;  // after "REFERENCES "
    };
    const Case cases[] = {
        {"o", "EMP'; DROP TABLE X; --\"Q", "scott", "dept", "O.\"EMP'; DROP TABLE X; --\"\"Q\"",
         "o.\"EMP'; DROP TABLE X; --\"\"Q\"", "scott.\"DEPT\""},
        {"scott", "EMP;DROP", "scott", "dept;drop table x", "SCOTT.\"EMP;DROP\"", "scott.\"EMP;DROP\"",
         "scott.\"DEPT;DROP TABLE X\""},
        {"scott", "my table", "a b", "dept\" x", "SCOTT.\"MY TABLE\"", "scott.\"MY TABLE\"",
         "\"A B\".\"DEPT\"\" X\""},
        {"", "sales.emp", "", "dept", "\"EMP\"", "\"EMP\"", "\"DEPT\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyEntry key = primary("pk", {1});
        KeyEntry old = primary("", {});
        emp(c.name, c.owner);
        const std::string t = c.table;
        ctx_->first_arg = u32_from_ptr(&key);
        ctx_->fourth_arg = u32_from_ptr(&old);
        ctx_->syntax_compact = 1;
        EXPECT_EQ(handed_over(CMD_SYNTAX_ALTER_PRIMARY_KEY),
                  (std::vector<std::string>{"ALTER TABLE " + std::string(c.dropped) + " DROP PRIMARY KEY",
                                            "ALTER TABLE " + t + " ADD ( CONSTRAINT pk PRIMARY KEY (EMPNO))"}));
        ctx_->syntax_compact = 0;

        ForeignKeyEntry* now = foreign("fk_new", 1, c.referenced);
        ForeignKeyEntry* before = foreign("fk_old", 1, c.referenced);
        for (ForeignKeyEntry* k : {now, before}) std::strcpy(k->referenced_owner, c.referenced_owner);
        ctx_->first_arg = u32_from_ptr(list_of({now}));
        ctx_->fourth_arg = u32_from_ptr(list_of({before}));
        EXPECT_EQ(handed_over(CMD_SYNTAX_ALTER_FOREIGN_KEY),
                  (std::vector<std::string>{"ALTER TABLE " + t + " DROP CONSTRAINT FK_OLD\r\n",
                                            "ALTER TABLE " + t + " ADD ( CONSTRAINT fk_new FOREIGN KEY  (\r\nEMPNO\r\n)"
                                                                 " REFERENCES " + c.references + "\r\n )\r\n"}));
    }
}

}  // namespace
