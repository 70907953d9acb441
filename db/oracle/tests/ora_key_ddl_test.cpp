// Names that could end a delimited text early (quotes, semicolons, blanks)
// in the key statements of the table painter and in the delimited form of
// code 172: each stays one name in the text the host receives.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

class OraHostileNameTest : public OraServerTest {
protected:
    void SetUp() override {
        OraServerTest::SetUp();
        connect();
    }
    void TearDown() override {
        for (HostList* list : lists_) host_list_destroy(list);
        send_to(ctx_, CMD_DISCONNECT);
        OraServerTest::TearDown();
    }
    HostList* list_of(std::vector<void*> items) {
        HostList* list = host_list_create(ctx_->pool, 0);
        for (void* item : items) host_list_append(list, item);
        lists_.push_back(list);
        return list;
    }
    // The painter's table: one column, EMPNO.
    void table(const char* owner, const char* name) {
        std::memset(&column_, 0, sizeof column_);
        column_.name = column_name_;
        std::memset(&table_, 0, sizeof table_);
        std::strcpy(table_.name, name);
        owner_ = owner;
        table_.owner = owner_.data();
        table_.columns = list_of({&column_});
    }
    ForeignKeyEntry* foreign(ForeignKeyEntry& key, const char* name, const char* owner, const char* referenced) {
        std::memset(&key, 0, sizeof key);
        std::strcpy(key.name, name);
        key.column_count = 1;
        key.columns[0] = 1;
        key.table = &table_;
        std::strcpy(key.referenced_owner, owner);
        std::strcpy(key.referenced_table, referenced);
        return &key;
    }
    // The texts of the statements the last command handed to the syntax stream.
    std::vector<std::string> handed_over(uint16_t command) {
        const std::size_t mark = qshost::syntax_statements().size();
        send_to(ctx_, command);
        EXPECT_EQ(ctx_->return_code, 0) << ctx_->message;
        std::vector<std::string> texts;
        const auto& all = qshost::syntax_statements();
        for (std::size_t i = mark; i < all.size(); ++i) texts.push_back(all[i].text);
        return texts;
    }

    TableEntry table_{};
    ColumnEntry column_{};
    char column_name_[8] = "empno";
    std::string owner_;
    std::vector<HostList*> lists_;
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
        table(c.owner, c.name);
        const std::string t = c.table;

        KeyEntry key{}, old{};
        std::strcpy(key.name, "pk");
        key.column_count = 1;
        key.columns[0] = 1;
        key.table = &table_;
        ctx_->first_arg = u32_from_ptr(&key);
        ctx_->fourth_arg = u32_from_ptr(&old);
        ctx_->syntax_compact = 1;
        EXPECT_EQ(handed_over(CMD_SYNTAX_ALTER_PRIMARY_KEY),
                  (std::vector<std::string>{"ALTER TABLE " + std::string(c.dropped) + " DROP PRIMARY KEY",
                                            "ALTER TABLE " + t + " ADD ( CONSTRAINT pk PRIMARY KEY (EMPNO))"}));
        ctx_->syntax_compact = 0;

        ForeignKeyEntry now{}, before{};
        ctx_->first_arg = u32_from_ptr(list_of({foreign(now, "fk_new", c.referenced_owner, c.referenced)}));
        ctx_->fourth_arg = u32_from_ptr(list_of({foreign(before, "fk_old", c.referenced_owner, c.referenced)}));
        EXPECT_EQ(handed_over(CMD_SYNTAX_ALTER_FOREIGN_KEY),
                  (std::vector<std::string>{"ALTER TABLE " + t + " DROP CONSTRAINT FK_OLD\r\n",
                                            "ALTER TABLE " + t + " ADD ( CONSTRAINT fk_new FOREIGN KEY  (\r\nEMPNO\r\n) "
                                                                 "REFERENCES " + c.references + "\r\n )\r\n"}));
    }
}

// Code 172: the owner part follows the owner rule of the generators, so a
// blank, quote or ";" in it cannot reach the text bare.  The answer keeps
// to the buffer the host is told to give: the name's length + 5, plus one
// for every double quote.
TEST_F(OraHostileNameTest, DelimitNameDelimitsAnOwnerThatIsNoPlainName) {
    struct Case {
        const char* name;
        bool mixed;
        const char* out;
    };
    const Case cases[] = {
        {"a b.t", false, "\"A B\".\"T\""},
        {"x;drop table y.t", false, "\"X;DROP TABLE Y\".\"T\""},
        {"o\"wn.t\"x", false, "\"O\"\"WN\".\"T\"\"X\""},
        {"a.b.c", false, "A.\"B.C\""},
        {"My Owner.Emp", true, "\"MY OWNER\".\"Emp\""},
        {"Sales.Emp", true, "Sales.\"Emp\""},
        {"public.t", false, "\"PUBLIC\".\"T\""},
        {".t", false, ".\"T\""},
    };
    for (const Case& c : cases) {
        ora_connection(ctx_)->mixed_case = c.mixed;
        char out[64];
        std::memset(out, '#', sizeof out);
        qshost::set_text(ctx_, &ctx_->text, c.name);
        ctx_->first_arg = u32_from_ptr(out);
        send_to(ctx_, CMD_DELIMIT_NAME);
        EXPECT_STREQ(out, c.out) << c.name;
        const std::size_t quotes = std::count(c.name, c.name + std::strlen(c.name), '"');
        EXPECT_LE(std::strlen(out) + 1, std::strlen(c.name) + 5 + quotes) << c.name;
    }
    qshost::set_text(ctx_, &ctx_->text, nullptr);
}

}  // namespace
