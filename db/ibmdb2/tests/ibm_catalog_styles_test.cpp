// The repository's own statements: the clean-up's two DELETEs per platform
// as exact line blocks, the edit-style rows as one unpadded line each with
// their quotes doubled, and the delete of an edit style as the server
// receives it, committed or rolled back.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/tests/catalog_record_store.h"
#include "db/common/tests/line_block_support.h"
#include "db/ibmdb2/tests/ibm_server_test.h"

namespace {

using ibm_test::IbmServerTest;
using line_blocks::block;
using line_blocks::Lines;
using Calls = std::vector<std::string>;

// The width given to ';' in SetUp. It differs from the 8 that widest() counts for a character of
// the statement, so a result that measured the semicolon like the others would be 4 too large and
// fail.
constexpr int16_t kSemicolon = 4;

// A statement's lines as the test writes them (">" for a continuation):
// its block, its compact text and the widest line with ";".
std::string compact(const Lines& lines) {
    std::string text;
    // rfind with position 0 tests for a prefix. The marker goes and nothing takes its place, so
    // the blank that ends a line is what keeps its last word apart from the next: "DELETE FROM
    // QSCATTBL " and ">WHERE NOT EXISTS " join to "DELETE FROM QSCATTBL WHERE NOT EXISTS ".
    for (const std::string& l : lines) text += l.rfind(">", 0) == 0 ? l.substr(1) : l;
    return text;
}
// The maximum runs over both statements, as a command leaves one width for the lot. A continuation
// counts its size with the marker plus 6: ">WHERE NOT EXISTS " has 18 characters, counts 24 and
// would give 24 * 8 + 4 = 196.
int32_t widest(const std::vector<Lines>& statements) {
    std::size_t longest = 0;
    for (const Lines& lines : statements)
        for (const std::string& l : lines) longest = std::max(longest, l.rfind(">", 0) == 0 ? l.size() + 6 : l.size());
    return static_cast<int32_t>(longest * 8 + kSemicolon);
}

// The clean-up of the catalog views of a platform, under owner O.
std::vector<Lines> cleanup(const std::string& o, bool sql_ds) {
    const std::string tables = sql_ds ? "SYSTEM.SYSCATALOG" : "SYSIBM.SYSTABLES";
    const std::string columns = sql_ds ? "SYSTEM.SYSCOLUMNS" : "SYSIBM.SYSCOLUMNS";
    // The owner text brings its own point, so an empty one leaves the table names unqualified.
    // Blanks are part of the comparison: two follow FROM in the second statement, and two follow
    // .NAME and .TBNAME there when the platform is not SQL/DS.
    return {
        {"DELETE FROM " + o + "QSCATTBL ", ">WHERE NOT EXISTS ",
         std::string("(SELECT ") + (sql_ds ? "TNAME" : "NAME") + " FROM " + tables + " ",
         "WHERE " + o + "QSCATTBL.QST_TNAM = ", "> " + tables + (sql_ds ? ".TNAME " : ".NAME "),
         ">AND " + o + "QSCATTBL.QST_OWNR = ", "> " + tables + ".CREATOR) "},
        {"DELETE FROM  " + o + "QSCATCOL ", ">WHERE NOT EXISTS ", "(SELECT COLNO FROM " + columns + " ",
         "WHERE " + o + "QSCATCOL.QSC_CNAM = ", "> " + columns + (sql_ds ? ".CNAME " : ".NAME  "),
         ">AND " + o + "QSCATCOL.QSC_TNAM = ", "> " + columns + (sql_ds ? ".TNAME " : ".TBNAME  "),
         ">AND " + o + "QSCATCOL.QSC_OWNR = ", "> " + columns + (sql_ds ? ".CREATOR) " : ".TBCREATOR) ")},
    };
}

// Logs in without opening a database: the generating commands need the connection record and a
// painter window, and their statements are collected from the context, not from the server.
class IbmCatalogStylesTest : public IbmServerTest {
protected:
    void SetUp() override {
        IbmServerTest::SetUp();
        login();
        painter_ = win16::create_window(nullptr);
        win16::set_char_width(0, ';', kSemicolon);
    }
    // Both steps work on the context, so they come before the base class ends its own part. Taking
    // the statements drops those a failed test may have left.
    void TearDown() override {
        line_blocks::take_syntax_statements(ctx_);
        records_.release();
        IbmServerTest::TearDown();
    }
    void catalog_owner(const char* owner) { std::strcpy(conn().catalog_owner, owner); }

    // Taking the statements empties the context for the next call, so two calls in one test do not
    // mix. The width stays behind in ctx_->result, where the tests read it after this returns.
    Lines generate(uint16_t command) {
        ctx_->word_arg = painter_;
        ctx_->fourth_arg = 0;
        send(command);
        return line_blocks::take_syntax_statements(ctx_);
    }
    // Code 217 over the new rows, against the stored ones (none: no table).
    Lines save_style(std::vector<void*> rows, const std::vector<CatalogStyleEntry*>& stored) {
        // The new rows travel as a list in first_arg, the stored ones as a table in the context.
        // Null, not an empty table, stands for no stored rows, and then the command generates
        // INSERTs.
        ctx_->first_arg = u32_from_ptr(records_.list_of(std::move(rows)));
        ctx_->edit_style_table = stored.empty() ? nullptr : records_.stored_rows(stored);
        return generate(CMD_SYNTAX_SAVE_EDIT_STYLE);
    }

    // Built from a member of the base class, which is initialised before the members of this one.
    CatalogRecordStore records_{ctx_};
    HWND painter_ = 0;
};

TEST_F(IbmCatalogStylesTest, TheCleanUpNamesThePlatformsCatalogViews) {
    // The loop relies on the platform codes being consecutive with SQL/DS as the last, the one
    // platform here whose views belong to SYSTEM.
    for (uint16_t platform = IBM_PLATFORM_OS2_DBM; platform <= IBM_PLATFORM_SQLDS; ++platform) {
        conn().platform = platform;
        const std::vector<Lines> expected = cleanup("QSCATOWN.", platform == IBM_PLATFORM_SQLDS);
        ctx_->syntax_compact = 0;
        EXPECT_EQ(generate(CMD_SYNTAX_CLEAN_CATALOG), (Lines{block(expected[0]), block(expected[1])}))
            << "platform " << platform;
        EXPECT_EQ(static_cast<int32_t>(ctx_->result), widest(expected)) << "platform " << platform;
        ctx_->syntax_compact = 1;
        EXPECT_EQ(generate(CMD_SYNTAX_CLEAN_CATALOG), (Lines{compact(expected[0]), compact(expected[1])}))
            << "compact, platform " << platform;
    }
}

TEST_F(IbmCatalogStylesTest, TheCleanUpIsUnderTheCatalogOwnerOrNone) {
    conn().platform = IBM_PLATFORM_DB2_MVS;
    catalog_owner("ADM$");
    // The '$' makes the owner need quotes, and the point stays outside them.
    std::vector<Lines> expected = cleanup("\"ADM$\".", false);
    EXPECT_EQ(generate(CMD_SYNTAX_CLEAN_CATALOG), (Lines{block(expected[0]), block(expected[1])}))
        << "an owner beyond the plain rule is delimited";
    catalog_owner("");
    expected = cleanup("", false);
    EXPECT_EQ(generate(CMD_SYNTAX_CLEAN_CATALOG), (Lines{block(expected[0]), block(expected[1])}))
        << "no owner, no point";
}

TEST_F(IbmCatalogStylesTest, TwoNewRowsOverThreeStoredAreTwoUpdatesAndADelete) {
    // Rows pair by position. The WHERE takes the counter 4 of the stored rows, the SET writes 4 +
    // 1 = 5, and the third stored row, which has no new partner, is deleted by its sequence number
    // 3.
    CatalogStyleEntry* first = records_.style_row("st", "a'b", 0, 1, "w'1");
    CatalogStyleEntry* second = records_.style_row("st", "c", 0, 2, nullptr);
    const std::vector<CatalogStyleEntry*> stored = {records_.style_row("st", "x", 4, 1, "w"),
                                                    records_.style_row("st", "y", 4, 2, nullptr),
                                                    records_.style_row("st", "z", 4, 3, nullptr)};
    EXPECT_EQ(save_style({first, second}, stored),
              (Lines{"UPDATE \"QSCATOWN\".QSCATEDT SET QSE_EDIT  = 'a''b', QSE_TYPE  = 90 , QSE_CNTR  = 5 , "
                     "QSE_FLAG  = 32 , QSE_WORK  = 'w''1' WHERE QSE_NAME = 'st' AND QSE_CNTR  =  4  AND QSE_SEQN =  1 ",
                     "UPDATE \"QSCATOWN\".QSCATEDT SET QSE_EDIT  = 'c', QSE_TYPE  = 90 , QSE_CNTR  = 5 , "
                     "QSE_FLAG  = 32 , QSE_WORK  = NULL WHERE QSE_NAME = 'st' AND QSE_CNTR  =  4  AND QSE_SEQN =  2 ",
                     "DELETE FROM \"QSCATOWN\".QSCATEDT WHERE QSE_NAME = 'st' AND QSE_CNTR = 4  AND QSE_SEQN  =  3 "}));
    // The raised counter is also written back into the host's rows, which came in with 0.
    EXPECT_EQ(+first->counter, 5);
    EXPECT_EQ(+second->counter, 5);
}

TEST_F(IbmCatalogStylesTest, NewRowsAreInsertedAsOneUnpaddedLineEachWhateverTheirLength) {
    // 254 quotes double to 508, so this one value makes a line far longer than the statements of
    // the other tests and shows that it is neither cut nor split.
    const std::string quotes(254, '\'');
    const std::string doubled(508, '\'');
    struct Case {
        const char* what;
        const char* owner;
        bool compact;
        Lines expected;
    };
    const Case cases[] = {
        {"padded form", "QSCATOWN", false,
         {"INSERT INTO \"QSCATOWN\".QSCATEDT VALUES ('st', 'a''b', 90, 0, 1, 32, 'w''1' )",
          "INSERT INTO \"QSCATOWN\".QSCATEDT VALUES ('st', '" + doubled + "', 90, 0, 2, 32, NULL  )"}},
        {"compact form, an owner with a quote doubled, no owner", "A\"B", true,
         {"INSERT INTO \"A\"\"B\".QSCATEDT VALUES ('st', 'a''b', 90, 0, 1, 32, 'w''1' )",
          "INSERT INTO \"A\"\"B\".QSCATEDT VALUES ('st', '" + doubled + "', 90, 0, 2, 32, NULL  )"}},
        {"no owner", "", false,
         {"INSERT INTO QSCATEDT VALUES ('st', 'a''b', 90, 0, 1, 32, 'w''1' )",
          "INSERT INTO QSCATEDT VALUES ('st', '" + doubled + "', 90, 0, 2, 32, NULL  )"}},
    };
    for (const Case& c : cases) {
        catalog_owner(c.owner);
        ctx_->syntax_compact = c.compact;
        EXPECT_EQ(save_style({records_.style_row("st", "a'b", 0, 1, "w'1"),
                              records_.style_row("st", quotes.c_str(), 0, 2, "")},
                             {}),
                  c.expected)
            << c.what;
        // The second row gives the longer line and so the width, in the compact form too. Under
        // QSCATOWN it has 579 characters: 579 * 8 + 4 = 4636.
        EXPECT_EQ(static_cast<int32_t>(ctx_->result), static_cast<int32_t>(c.expected[1].size() * 8 + kSemicolon))
            << c.what;
    }
}

// The delete is executed, not generated, so this fixture opens a database on top of the login.
class IbmDeleteEditStyleTest : public IbmCatalogStylesTest {
protected:
    void SetUp() override {
        IbmCatalogStylesTest::SetUp();
        fields("DB2TWO");
        send(CMD_OPEN_DATABASE);
        // A fatal failure here keeps the test body from running, while TearDown still disconnects.
        ASSERT_EQ(+ctx_->return_code, 0);
    }
    void TearDown() override {
        send(CMD_DISCONNECT);
        IbmCatalogStylesTest::TearDown();
    }
    Calls transaction(const std::string& call) const {
        return {"9 start QSIBM1 \"QSq1Tk0A\" -> 0", "4 " + call + " QSIBM1 s0 -> 00000 -> 0", "8 stop -> 0"};
    }
    Calls last_calls(size_t from, size_t count) const {
        const Calls calls = client_calls(from);
        // With fewer calls than asked for it returns what there is: the iterator stays within the
        // vector and the failed comparison prints the calls that were made.
        return calls.size() < count ? calls : Calls(calls.end() - static_cast<std::ptrdiff_t>(count), calls.end());
    }
};

TEST_F(IbmDeleteEditStyleTest, TheDeleteRunsAtOnceAndCommits) {
    const char sent[] = "DELETE FROM \"QSCATOWN\".QSCATEDT WHERE QSE_NAME  = 'o''s'";
    sim::Rule rule;
    rule.match.text = sent;
    rule.reply.rows_affected = 2;
    server_.add_rule(rule);
    set_to(ctx_, &ctx_->text, "o's");
    // Kept to show that the command leaves the context's text pointer as it was, although the
    // statement needs the name with its quote doubled.
    char* const text = ctx_->text;
    const size_t from = mark();
    send(CMD_DELETE_EDIT_STYLE);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(static_cast<const char*>(ctx_->text), text);
    EXPECT_EQ(statements().back(), sent);
    EXPECT_EQ(last_calls(from, 3), transaction("commit"));
}

TEST_F(IbmDeleteEditStyleTest, AFailedDeleteKeepsTheServersErrorAndRollsBack) {
    sim::Rule rule;
    rule.match.text = "DELETE FROM \"QSCATOWN\".QSCATEDT WHERE QSE_NAME  = 'st'";
    rule.reply.parse_error = sim::Error{-204, "QSCATOWN.QSCATEDT is an undefined name.", 0, 0, sim::Origin::Server,
                                        "42704"};
    server_.add_rule(rule);
    set_to(ctx_, &ctx_->text, "st");
    const size_t from = mark();
    send(CMD_DELETE_EDIT_STYLE);
    EXPECT_EQ(+ctx_->return_code, -204);
    EXPECT_STREQ(ctx_->message, "QSCATOWN.QSCATEDT is an undefined name.");
    // The server's number and message must outlive the rollback, which itself ends with 0.
    EXPECT_EQ(last_calls(from, 3), transaction("rollback"));
}

}  // namespace
