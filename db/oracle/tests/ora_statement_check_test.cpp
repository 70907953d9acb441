// The well-formedness check of generated statements that the generator fuzz
// targets apply, and the generators through it given the hostile names
// those targets start from.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/host_services.h"
#include "db/oracle/fuzz/fuzz_support.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_ddl.h"
#include "db/oracle/ora_repository_write.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

// Each row pairs a statement text with the verdict that fuzz::well_formed_statement must give.
// Semicolons and comment marks pass while they stand inside a closed name or literal, and so does
// the empty text. An open quote, or a semicolon or comment start outside quotes, fails. A doubled
// quote is content and closes nothing: in 'x'''' the opening quote is followed by x and two pairs,
// so the literal is still open at the end.
TEST(OraStatementCheck, ClosedNamesAndLiteralsOnly) {
    using namespace std::string_literals;
    // The text is a std::string because the last row holds a NUL byte. With its s suffix the
    // literal keeps its full length, where a plain C string would end after X.
    const struct {
        std::string text;
        bool well_formed;
    } cases[] = {
        {"CREATE TABLE SCOTT.\"EMP\"\r\n(\"EMPNO\" NUMBER(4,0) NOT NULL)", true},
        {"UPDATE SYSTEM.qscattbl SET qst_cmnt = 'it''s' WHERE qst_tnam = 'EMP'", true},
        {"DROP TABLE \"A\"\"B; DROP\"", true},
        {"DELETE FROM t WHERE c = 'a -- b /* c */ ; d'", true},
        {"", true},
        {"DROP TABLE \"EMP", false},
        {"DROP TABLE \"A\"\"", false},
        {"WHERE c = 'it''", false},
        {"WHERE c = 'x''''", false},
        {"ALTER TABLE SCOTT.EMP;DROP ADD (", false},
        {"ALTER TABLE \"O\".EMP'; DROP TABLE X; --\"Q ADD (", false},
        {"DROP TABLE X -- rest", false},
        {"DROP TABLE X /* rest */", false},
        {"DROP TABLE \"X\0Y\""s, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fuzz::well_formed_statement(c.text), c.well_formed) << c.text;
}

// Names that end a delimited name or a literal, end the statement or start
// a comment, each in every name a generator writes.
class OraHostileNames : public OraTest {
protected:
    // The generators run on a context that points at the fixture's own connection record; no logon
    // takes place.
    void SetUp() override {
        OraTest::SetUp();
        std::strcpy(conn_.catalog_owner, "SYSTEM");
        ctx_->connection = &conn_;
        ctx_->types_are_native = 1;
    }
    // The syntax list is released and the context let go of conn_ before the base class tears
    // down, so the context no longer points into this fixture by then.
    void TearDown() override {
        fuzz::release_syntax_list(ctx_);
        ctx_->connection = nullptr;
        OraTest::TearDown();
    }

    OraConnection conn_{};
};

TEST_F(OraHostileNames, EveryGeneratedStatementIsWellFormed) {
    const char* const names[] = {"a\"b; drop", "O\".EMP'; DROP TABLE X; --\"Q", "x--y /*z", "it's", "public.t;",
                                 "\"", "'", ";"};
    for (const char* hostile : names) {
        SCOPED_TRACE(hostile);
        // The records take writable char pointers, so the hostile text is copied into strings that
        // live until the end of the round. Label, heading and comment share one buffer.
        std::string owner = hostile, old_name = hostile, column_name = hostile, comment = hostile;
        ColumnEntry column{};
        column.name = column_name.data();
        column.type_id = 2;
        column.length = 4;
        column.label = column.heading = column.comment = comment.data();
        TableEntry table{};
        std::strcpy(table.name, hostile);
        table.owner = owner.data();
        table.old_name = old_name.data();
        table.comment = comment.data();
        std::strcpy(table.data_font.face, hostile);
        IndexEntry index{};
        std::strcpy(index.name, hostile);
        HostList* columns = host_list_create(ctx_->pool, 0);
        host_list_append(columns, &column);
        HostList* indexes = host_list_create(ctx_->pool, 0);
        host_list_append(indexes, &index);
        table.columns = columns;
        table.column_count = 1;
        table.indexes = indexes;
        HostList* first = host_list_create(ctx_->pool, 0);
        host_list_append(first, &table);
        // The tablespace name comes from the settings instead of the table record, so it has to be
        // made hostile separately.
        qshost::set_ini("database", "TableSpace", hostile);

        // Generated statements pile up over the rounds. The mark is where this name's statements
        // begin, so the count and the checks below leave out those of earlier names.
        const std::size_t mark = qshost::syntax_statements().size();
        for (void (*generate)(DriverContext*) : {ora_create_table_ddl, ora_create_index_ddl, ora_rename_ddl,
                                                 ora_alter_modify_ddl, ora_drop_index_ddl, ora_alter_add_ddl,
                                                 ora_drop_table_ddl, ora_syntax_save_catalog_attributes}) {
            // Both arguments are set again before each call, so a generator starts from the same
            // input whatever the previous one left in the context.
            ctx_->first_arg = u32_from_ptr(first);
            ctx_->fifth_arg = 42;  // no existence queries: INSERTs
            generate(ctx_);
        }
        ctx_->first_arg = u32_from_ptr(first);
        // This generator takes a second argument and so does not fit the function pointer type of
        // the loop above.
        ora_syntax_delete_catalog_attributes(ctx_, 1);
        const auto& all = qshost::syntax_statements();
        // Seven DDL statements, the table row, the column row and the commit of the
        // attributes, and the two DELETEs.
        EXPECT_EQ(all.size() - mark, 12u);
        for (std::size_t i = mark; i < all.size(); ++i)
            EXPECT_TRUE(fuzz::well_formed_statement(all[i].text)) << all[i].text;
        // The context drops its reference to the table list before the lists are destroyed.
        ctx_->first_arg = 0;
        for (HostList* list : {first, columns, indexes}) host_list_destroy(list);
    }
}

}  // namespace
