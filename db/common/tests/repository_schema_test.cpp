// The repository's shared data against the published table layouts and
// seed libraries.
#include "db/common/repository_schema.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The dialect the repository was first written in: the expected column
// lists below read as its CREATE TABLE statements did.
constexpr RepositoryDialect first_dialect = {"VARCHAR2", "char", "smallint", "integer"};

// Writes a table as one line, such as "qst_tnam VARCHAR2(30) NN,qst_tid integer", so that a single
// comparison covers the names, types, lengths, nullability and order of its columns. A column
// added, dropped or moved in the schema shows up as a different string.
std::string column_list(RepositoryTableId id) {
    std::string out;
    for (const RepositoryColumn& c : repository_table(id).columns) {
        // The string is empty only before the first column, so the comma goes between columns and
        // never in front.
        if (!out.empty()) out += ',';
        out += c.name;
        out += ' ';
        out += repository_type_text(first_dialect, c.type);
        if (c.not_null) out += " NN";
    }
    return out;
}

// Joins the key's columns in their declared order; the same columns in another order give a
// different text and fail the comparison.
std::string key_list(const RepositoryTable& t) {
    std::string out;
    for (const char* k : t.key) out += std::string(out.empty() ? "" : ",") + k;
    return out;
}

TEST(RepositorySchema, TablesColumnsAndNullability) {
    // The prefixes qsd_, qsh_ and qsl_ each repeat the same seven columns, so a change to one
    // group will usually concern the other two. Of the leading columns, the name and the owner are
    // NN while qst_tid between them may be null.
    EXPECT_EQ(column_list(RepositoryTableId::Tables),
              "qst_tnam VARCHAR2(30) NN,qst_tid integer,qst_ownr VARCHAR2(30) NN,"
              "qsd_fhgt smallint,qsd_fwgt smallint,qsd_fitl char(1),qsd_funl char(1),qsd_fchr smallint,"
              "qsd_fptc smallint,qsd_ffce VARCHAR2(18),"
              "qsh_fhgt smallint,qsh_fwgt smallint,qsh_fitl char(1),qsh_funl char(1),qsh_fchr smallint,"
              "qsh_fptc smallint,qsh_ffce VARCHAR2(18),"
              "qsl_fhgt smallint,qsl_fwgt smallint,qsl_fitl char(1),qsl_funl char(1),qsl_fchr smallint,"
              "qsl_fptc smallint,qsl_ffce VARCHAR2(18),qst_cmnt VARCHAR2(254)");
    EXPECT_EQ(column_list(RepositoryTableId::Columns),
              "qsc_tnam VARCHAR2(30) NN,qsc_tid integer,qsc_ownr VARCHAR2(30) NN,qsc_cnam VARCHAR2(30) NN,"
              "qsc_cid smallint,qsc_labl VARCHAR2(254),qsc_lpos smallint,qsc_hdr VARCHAR2(254),qsc_hpos smallint,"
              "qsc_jtfy smallint,qsc_mask VARCHAR2(31),qsc_case smallint,qsc_hght smallint,qsc_wdth smallint,"
              "qsc_ptrn VARCHAR2(31),qsc_bmap char(1),qsc_init VARCHAR2(254),qsc_cmnt VARCHAR2(254),"
              "qsc_edit VARCHAR2(31),qsc_tag VARCHAR2(254)");
    // The column marked NN is qsf_type, not the key column qsf_name: nullability is listed for
    // itself and does not follow from the key.
    EXPECT_EQ(column_list(RepositoryTableId::Formats),
              "qsf_name VARCHAR2(30),qsf_frmt VARCHAR2(254),qsf_type smallint NN,qsf_cntr integer");
    EXPECT_EQ(column_list(RepositoryTableId::Rules),
              "qsv_name VARCHAR2(30),qsv_vald VARCHAR2(254),qsv_type smallint,qsv_cntr integer,qsv_msg VARCHAR2(254)");
    EXPECT_EQ(column_list(RepositoryTableId::EditStyles),
              "qse_name VARCHAR2(30),qse_edit VARCHAR2(254),qse_type smallint,qse_cntr integer,"
              "qse_seqn smallint,qse_flag integer,qse_work VARCHAR2(32)");
}

TEST(RepositorySchema, TypeTextIsTheDialectsWordWithTheLengthOfATextKind) {
    // All four words differ from those of the first dialect, so a word fixed in the routine
    // instead of taken from its argument would fail one of the two comparisons.
    constexpr RepositoryDialect other = {"varchar", "character", "int2", "int4"};
    const struct {
        // The number beside the kind is the length. Text kinds show it in parentheses, so a fixed
        // text of 1 gives "char(1)"; the integer kinds carry 0 and show the bare word.
        RepositoryColumnType type;
        const char* first;
        const char* other;
    } cases[] = {
        {{RepositoryKind::VaryingText, 30}, "VARCHAR2(30)", "varchar(30)"},
        {{RepositoryKind::VaryingText, 254}, "VARCHAR2(254)", "varchar(254)"},
        {{RepositoryKind::FixedText, 1}, "char(1)", "character(1)"},
        {{RepositoryKind::SmallInteger, 0}, "smallint", "int2"},
        {{RepositoryKind::Integer, 0}, "integer", "int4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(repository_type_text(first_dialect, c.type), c.first);
        EXPECT_EQ(repository_type_text(other, c.type), c.other);
    }
}

TEST(RepositorySchema, TablesAreIndexedByIdWithTheirUniqueKeys) {
    struct Row { RepositoryTableId id; const char* name; const char* index; const char* key; };
    const Row rows[] = {
        {RepositoryTableId::Tables, "qscattbl", "QSSYSCATQST_IDX", "qst_tnam,qst_ownr"},
        {RepositoryTableId::Columns, "qscatcol", "QSSYSCATCOLDICT_IDX", "qsc_tnam,qsc_ownr,qsc_cnam"},
        {RepositoryTableId::Formats, "qscatfmt", "QSSYSCATFRMTS_IDX", "qsf_name"},
        {RepositoryTableId::Rules, "qscatvld", "QSSYSCATVLDS_IDX", "qsv_name"},
        {RepositoryTableId::EditStyles, "qscatedt", "QSSYSQSE_IDX", "qse_name,qse_seqn"},
    };
    // The sizes must agree before the loop, because it uses the row number as an index into the
    // schema's own list.
    ASSERT_EQ(repository_tables().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const RepositoryTable& t = repository_table(rows[i].id);
        // Addresses are compared, not contents: the lookup by id must return the very element at
        // that position, so the list's order has to match the rows here.
        EXPECT_EQ(&t, &repository_tables()[i]);
        EXPECT_EQ(t.id, rows[i].id);
        EXPECT_STREQ(t.name, rows[i].name);
        EXPECT_STREQ(t.index_name, rows[i].index);
        EXPECT_EQ(key_list(t), rows[i].key);
        // A key names its columns as plain text, so each one is looked up in its own table; a
        // misspelt key column would otherwise show only in the statement built from it.
        for (const char* k : t.key) EXPECT_NE(repository_column(t.id, k), nullptr) << k;
    }
    // The column exists, but in the edit style table: the lookup stays within the table it is
    // given.
    EXPECT_EQ(repository_column(RepositoryTableId::Formats, "qse_name"), nullptr);
    // Column names are matched with their exact case, so the upper-case spelling finds nothing.
    EXPECT_EQ(repository_column(RepositoryTableId::Formats, "QSF_NAME"), nullptr);
}

TEST(RepositorySchema, FormatSeedsInOrder) {
    struct Row { const char* text; unsigned type; };
    // Order is part of what is checked, since seeds are compared by position. Each text stands for
    // both the name and the format of its seed, so one string serves two comparisons below.
    const Row expected[] = {
        {"[General]", 81}, {"0", 81}, {"0.00", 81}, {"#,##0", 81}, {"#,##0.00", 81},
        {"$#,##0;($#,##0)", 81}, {"$#,##0;[RED]($#,##0)", 81}, {"$#,##0.00;($#,##0.00)", 81},
        {"$#,##0.00;[RED]($#,##0.00)", 81}, {"0%", 81}, {"0.00%", 81}, {"0.00E+00", 81},
        {"m/d/yy", 82}, {"d-mmm-yy", 82}, {"d-mmm", 82}, {"mmm-yy", 82},
        {"h:mm AM/PM", 83}, {"h:mm:ss AM/PM", 83}, {"h:mm:ss", 83}, {"m/d/yy h:mm", 84},
    };
    const auto seeds = repository_format_seeds();
    // This stops the test when the counts differ, before the loop can index past the end of the
    // expected rows.
    ASSERT_EQ(seeds.size(), std::size(expected));
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        // Failures name the seed counted from one, so the trace for "[General]" says 1.
        SCOPED_TRACE(i + 1);
        EXPECT_STREQ(seeds[i].name, expected[i].text);
        EXPECT_STREQ(seeds[i].format, expected[i].text);
        EXPECT_EQ(seeds[i].type, expected[i].type);
    }
    // The format seeds start with counter 0, whereas the edit style seeds have 1; the two
    // constants are not interchangeable.
    EXPECT_EQ(FORMAT_SEED_COUNTER, 0);
}

TEST(RepositorySchema, EditStyleSeedsInOrder) {
    struct Row { const char* mask; const char* work; };
    // Only the mask and the work text vary from row to row. Type, sequence and flags are the same
    // for every seed and are therefore checked as constants in the loop.
    const Row expected[] = {
        {"###,###.00", "10"}, {"#####", "10"}, {"###-##-####", "00"},
        {"MM/DD/YY", "20"}, {"DD/MM/YY", "20"}, {"MM/DD/YYYY", "20"}, {"DD/MM/YYYY", "20"},
        {"DD/MMM/YY", "20"}, {"JJJ/YY", "20"}, {"JJJ/YYYY", "20"},
        {"HH:MM:SS", "30"}, {"HH:MM:SS:FFF", "30"}, {"HH:MM:SS:FFFFFF", "30"},
        {"MM/DD/YY HH:MM:SS", "40"}, {"DD/MM/YY HH:MM:SS", "40"}, {"MM/DD/YYYY HH:MM:SS", "40"},
        {"DD/MM/YYYY HH:MM:SS", "40"}, {"DD/MMM/YY HH:MM:SS", "40"}, {"JJJ/YY HH:MM:SS", "40"},
        {"JJJ/YYYY HH:MM:SS", "40"}, {"DD/MM/YY HH:MM:SS:FFFFFF", "40"},
    };
    // Besides its own values, each seed's name is compared with those before it, which covers
    // every pair once: 210 comparisons for the 21 seeds.
    const auto seeds = repository_edit_style_seeds();
    ASSERT_EQ(seeds.size(), std::size(expected));
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_STREQ(seeds[i].name, expected[i].mask);
        EXPECT_STREQ(seeds[i].mask, expected[i].mask);
        EXPECT_EQ(seeds[i].type, 90u);
        // The table's unique key is name and sequence together; with the sequence fixed at 1, two
        // seeds of the same name would collide.
        EXPECT_EQ(seeds[i].sequence, 1u);
        EXPECT_EQ(seeds[i].flags, 32);
        EXPECT_STREQ(seeds[i].work, expected[i].work);
        // Every seed style is a single row, so names alone must be unique.
        for (std::size_t j = 0; j < i; ++j) EXPECT_STRNE(seeds[j].name, seeds[i].name);
    }
    EXPECT_EQ(EDIT_STYLE_SEED_COUNTER, 1);
}

}  // namespace
