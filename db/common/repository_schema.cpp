// The repository's tables and seed libraries as constant data.
#include "db/common/repository_schema.h"

namespace {

// Holds the repository's tables, their unique keys and the seed rows as compile-time constants,
// and finds them by id or by name. The column and key arrays come first, kTables then joins one of
// each to a table name and an index name, and the functions at the end hand out views of this data
// or pointers into it. Callers therefore free nothing and may keep a result for the whole run. A
// RepositoryTableId doubles as a position in kTables, so the order of that array matters.
// repository_type_text uses none of the arrays: it turns a neutral column type into a driver's own
// words.
constexpr RepositoryColumn kTableColumns[] = {
    {"qst_tnam", {RepositoryKind::VaryingText, 30}, true, "table name (without owner)", "char(30) NULL"},
    {"qst_tid", {RepositoryKind::Integer, 0}, false, "numeric table id, for drivers that keep one", "int NULL"},
    {"qst_ownr", {RepositoryKind::VaryingText, 30}, true, "owner of the table", "char(30) NULL"},
    {"qsd_fhgt", {RepositoryKind::SmallInteger, 0}, false, "data font height (signed)", "smallint NULL"},
    {"qsd_fwgt", {RepositoryKind::SmallInteger, 0}, false, "data font weight", "smallint NULL"},
    {"qsd_fitl", {RepositoryKind::FixedText, 1}, false, "data font italic: 'Y' or 'N'", "char(1) NULL"},
    {"qsd_funl", {RepositoryKind::FixedText, 1}, false, "data font underline: 'Y' or 'N'", "char(1) NULL"},
    {"qsd_fchr", {RepositoryKind::SmallInteger, 0}, false, "data font character set (0 to 255)", "smallint NULL"},
    {"qsd_fptc", {RepositoryKind::SmallInteger, 0}, false, "data font pitch and family (0 to 255)", "smallint NULL"},
    {"qsd_ffce", {RepositoryKind::VaryingText, 18}, false, "data font face name", "char(18) NULL"},
    {"qsh_fhgt", {RepositoryKind::SmallInteger, 0}, false, "heading font height (signed)", "smallint NULL"},
    {"qsh_fwgt", {RepositoryKind::SmallInteger, 0}, false, "heading font weight", "smallint NULL"},
    {"qsh_fitl", {RepositoryKind::FixedText, 1}, false, "heading font italic: 'Y' or 'N'", "char(1) NULL"},
    {"qsh_funl", {RepositoryKind::FixedText, 1}, false, "heading font underline: 'Y' or 'N'", "char(1) NULL"},
    {"qsh_fchr", {RepositoryKind::SmallInteger, 0}, false, "heading font character set (0 to 255)", "smallint NULL"},
    {"qsh_fptc", {RepositoryKind::SmallInteger, 0}, false, "heading font pitch and family (0 to 255)", "smallint NULL"},
    {"qsh_ffce", {RepositoryKind::VaryingText, 18}, false, "heading font face name", "char(18) NULL"},
    {"qsl_fhgt", {RepositoryKind::SmallInteger, 0}, false, "label font height (signed)", "smallint NULL"},
    {"qsl_fwgt", {RepositoryKind::SmallInteger, 0}, false, "label font weight", "smallint NULL"},
    {"qsl_fitl", {RepositoryKind::FixedText, 1}, false, "label font italic: 'Y' or 'N'", "char(1) NULL"},
    {"qsl_funl", {RepositoryKind::FixedText, 1}, false, "label font underline: 'Y' or 'N'", "char(1) NULL"},
    {"qsl_fchr", {RepositoryKind::SmallInteger, 0}, false, "label font character set (0 to 255)", "smallint NULL"},
    {"qsl_fptc", {RepositoryKind::SmallInteger, 0}, false, "label font pitch and family (0 to 255)", "smallint NULL"},
    {"qsl_ffce", {RepositoryKind::VaryingText, 18}, false, "label font face name", "char(18) NULL"},
    {"qst_cmnt", {RepositoryKind::VaryingText, 254}, false, "table comment", "varchar(254) NULL"},
};

// A row describes one column of a user's table and refers to the libraries by name: qsc_mask,
// qsc_ptrn and qsc_edit hold a format, rule or edit style name. These three are 31 characters
// long, one more than the name columns they refer to. Nothing in this data declares a foreign key
// for them.
constexpr RepositoryColumn kColumnColumns[] = {
    {"qsc_tnam", {RepositoryKind::VaryingText, 30}, true, "table name", "char(30) NULL"},
    {"qsc_tid", {RepositoryKind::Integer, 0}, false, "numeric table id, for drivers that keep one", "int NULL"},
    {"qsc_ownr", {RepositoryKind::VaryingText, 30}, true, "table owner", "char(30) NULL"},
    {"qsc_cnam", {RepositoryKind::VaryingText, 30}, true, "column name", "char(30) NULL"},
    {"qsc_cid", {RepositoryKind::SmallInteger, 0}, false, "numeric column id, for drivers that keep one", "smallint NULL"},
    {"qsc_labl", {RepositoryKind::VaryingText, 254}, false, "label text", "varchar(254) NULL"},
    {"qsc_lpos", {RepositoryKind::SmallInteger, 0}, false, "label position", "smallint NULL"},
    {"qsc_hdr", {RepositoryKind::VaryingText, 254}, false, "heading text", "varchar(254) NULL"},
    {"qsc_hpos", {RepositoryKind::SmallInteger, 0}, false, "heading position", "smallint NULL"},
    {"qsc_jtfy", {RepositoryKind::SmallInteger, 0}, false, "justification", "smallint NULL"},
    {"qsc_mask", {RepositoryKind::VaryingText, 31}, false, "display format name (a qsf_name)", "varchar(31) NULL"},
    {"qsc_case", {RepositoryKind::SmallInteger, 0}, false, "case setting", "smallint NULL"},
    {"qsc_hght", {RepositoryKind::SmallInteger, 0}, false, "display height", "smallint NULL"},
    {"qsc_wdth", {RepositoryKind::SmallInteger, 0}, false, "display width", "smallint NULL"},
    {"qsc_ptrn", {RepositoryKind::VaryingText, 31}, false, "validation rule name (a qsv_name)", "varchar(31) NULL"},
    {"qsc_bmap", {RepositoryKind::FixedText, 1}, false, "show as bitmap: 'Y' or 'N'", "char(1) NULL"},
    {"qsc_init", {RepositoryKind::VaryingText, 254}, false, "initial value text", "varchar(254) NULL"},
    {"qsc_cmnt", {RepositoryKind::VaryingText, 254}, false, "column comment", "varchar(254) NULL"},
    {"qsc_edit", {RepositoryKind::VaryingText, 31}, false, "edit style name (a qse_name)", "varchar(31) NULL"},
    {"qsc_tag", {RepositoryKind::VaryingText, 254}, false, "tag text", "varchar(254) NULL"},
};

// The neutral null flag and the DB-Library text are separate data: only qsf_type is flagged
// not_null here, while the text says NOT NULL for three columns. A change to one does not carry
// over to the other.
constexpr RepositoryColumn kFormatColumns[] = {
    {"qsf_name", {RepositoryKind::VaryingText, 30}, false, "format name", "varchar(30) NOT NULL"},
    {"qsf_frmt", {RepositoryKind::VaryingText, 254}, false, "format text", "varchar(254) NOT NULL"},
    {"qsf_type", {RepositoryKind::SmallInteger, 0}, true, "81 number, 82 date, 83 time, 84 date and time", "smallint NOT NULL"},
    {"qsf_cntr", {RepositoryKind::Integer, 0}, false, "counter", "int NULL"},
};

// Two of the texts show the null rule left open: qsv_type is plain "smallint", so the server's
// default decides, while qsv_cntr says NULL outright.
constexpr RepositoryColumn kRuleColumns[] = {
    {"qsv_name", {RepositoryKind::VaryingText, 30}, false, "rule name", "varchar(30)"},
    {"qsv_vald", {RepositoryKind::VaryingText, 254}, false, "validation expression", "varchar(254)"},
    {"qsv_type", {RepositoryKind::SmallInteger, 0}, false, "rule type", "smallint"},
    {"qsv_cntr", {RepositoryKind::Integer, 0}, false, "counter", "int NULL"},
    {"qsv_msg", {RepositoryKind::VaryingText, 254}, false, "message shown when the rule fails", "varchar(254) NULL"},
};

// A style may take several rows, told apart by qse_seqn, which is why that column is part of the
// unique key.
constexpr RepositoryColumn kEditStyleColumns[] = {
    {"qse_name", {RepositoryKind::VaryingText, 30}, false, "edit style name", "varchar(30)"},
    {"qse_edit", {RepositoryKind::VaryingText, 254}, false, "edit text (the mask of an edit mask)", "varchar(254) NULL"},
    {"qse_type", {RepositoryKind::SmallInteger, 0}, false, "style type", "smallint"},
    {"qse_cntr", {RepositoryKind::Integer, 0}, false, "version counter of the row", "int NULL"},
    {"qse_seqn", {RepositoryKind::SmallInteger, 0}, false, "position of the row within its style, from 1", "smallint"},
    {"qse_flag", {RepositoryKind::Integer, 0}, false, "style flags", "int NULL"},
    {"qse_work", {RepositoryKind::VaryingText, 32}, false, "work text (kind of masked value)", "char(32) NULL"},
};

// Key columns are given by name, not by position, so a renamed column must be renamed here too;
// the compiler does not compare the strings.
constexpr const char* kTableKey[] = {"qst_tnam", "qst_ownr"};
// The order is that of the index: table, owner, then column, so the entries of one table lie
// together in it.
constexpr const char* kColumnKey[] = {"qsc_tnam", "qsc_ownr", "qsc_cnam"};
constexpr const char* kFormatKey[] = {"qsf_name"};
constexpr const char* kRuleKey[] = {"qsv_name"};
// The name alone would not be unique, since a style's further rows repeat it with the next
// sequence number.
constexpr const char* kEditStyleKey[] = {"qse_name", "qse_seqn"};

// The entries must stand in the order of RepositoryTableId, because repository_table indexes this
// array with the id and does not look at the id field. Each span takes its length from its array,
// so a column added above is picked up here without a count to change.
constexpr RepositoryTable kTables[] = {
    {RepositoryTableId::Tables, REPOSITORY_TABLE_TABLES, kTableColumns, "QSSYSCATQST_IDX", kTableKey},
    {RepositoryTableId::Columns, REPOSITORY_TABLE_COLUMNS, kColumnColumns, "QSSYSCATCOLDICT_IDX", kColumnKey},
    {RepositoryTableId::Formats, REPOSITORY_TABLE_FORMATS, kFormatColumns, "QSSYSCATFRMTS_IDX", kFormatKey},
    {RepositoryTableId::Rules, REPOSITORY_TABLE_RULES, kRuleColumns, "QSSYSCATVLDS_IDX", kRuleKey},
    {RepositoryTableId::EditStyles, REPOSITORY_TABLE_EDIT_STYLES, kEditStyleColumns, "QSSYSQSE_IDX", kEditStyleKey},
};
// Checks the number of entries only; two swapped entries would still compile and give the wrong
// table for an id.
static_assert(std::size(kTables) == REPOSITORY_TABLE_COUNT);
// 3 identifying columns, 3 fonts (data, heading, label) of 7 columns each, and the comment: 3 + 21
// + 1 = 25.
static_assert(std::size(kTableColumns) == 25);
static_assert(std::size(kColumnColumns) == 20);

// The rows are grouped by type: 12 number, 4 date, 3 time and 1 date and time format. The name
// repeats the format, so it must also fit the 30 characters of qsf_name; the longest,
// "$#,##0.00;[RED]($#,##0.00)", has 26.
constexpr FormatSeedRow kFormatSeeds[] = {
    {"[General]", "[General]", FORMAT_TYPE_NUMBER},
    {"0", "0", FORMAT_TYPE_NUMBER},
    {"0.00", "0.00", FORMAT_TYPE_NUMBER},
    {"#,##0", "#,##0", FORMAT_TYPE_NUMBER},
    {"#,##0.00", "#,##0.00", FORMAT_TYPE_NUMBER},
    {"$#,##0;($#,##0)", "$#,##0;($#,##0)", FORMAT_TYPE_NUMBER},
    {"$#,##0;[RED]($#,##0)", "$#,##0;[RED]($#,##0)", FORMAT_TYPE_NUMBER},
    {"$#,##0.00;($#,##0.00)", "$#,##0.00;($#,##0.00)", FORMAT_TYPE_NUMBER},
    {"$#,##0.00;[RED]($#,##0.00)", "$#,##0.00;[RED]($#,##0.00)", FORMAT_TYPE_NUMBER},
    {"0%", "0%", FORMAT_TYPE_NUMBER},
    {"0.00%", "0.00%", FORMAT_TYPE_NUMBER},
    {"0.00E+00", "0.00E+00", FORMAT_TYPE_NUMBER},
    {"m/d/yy", "m/d/yy", FORMAT_TYPE_DATE},
    {"d-mmm-yy", "d-mmm-yy", FORMAT_TYPE_DATE},
    {"d-mmm", "d-mmm", FORMAT_TYPE_DATE},
    {"mmm-yy", "mmm-yy", FORMAT_TYPE_DATE},
    {"h:mm AM/PM", "h:mm AM/PM", FORMAT_TYPE_TIME},
    {"h:mm:ss AM/PM", "h:mm:ss AM/PM", FORMAT_TYPE_TIME},
    {"h:mm:ss", "h:mm:ss", FORMAT_TYPE_TIME},
    {"m/d/yy h:mm", "m/d/yy h:mm", FORMAT_TYPE_DATETIME},
};
// The array takes its size from its rows, so adding or dropping one stops the build until the
// count in the header follows.
static_assert(std::size(kFormatSeeds) == FORMAT_SEED_COUNT);

// Fills the fields that all seed masks share, so a row below gives only its mask and its kind of
// value. mask("MM/DD/YY", "20") yields name and mask "MM/DD/YY", type 90, sequence 1, flags 32 and
// work "20".
constexpr EditStyleSeedRow mask(const char* text, const char* work) {
    return {text, text, EDIT_STYLE_SEED_TYPE, 1, EDIT_STYLE_SEED_FLAGS, work};
}

// Every row has sequence 1, so the masks must differ from one another to keep the key of name and
// sequence unique. By kind there are 2 number, 1 string, 7 date, 3 time and 8 date and time masks,
// 21 in all.
constexpr EditStyleSeedRow kEditStyleSeeds[] = {
    mask("###,###.00", "10"),
    mask("#####", "10"),
    mask("###-##-####", "00"),
    mask("MM/DD/YY", "20"),
    mask("DD/MM/YY", "20"),
    mask("MM/DD/YYYY", "20"),
    mask("DD/MM/YYYY", "20"),
    mask("DD/MMM/YY", "20"),
    mask("JJJ/YY", "20"),
    mask("JJJ/YYYY", "20"),
    mask("HH:MM:SS", "30"),
    mask("HH:MM:SS:FFF", "30"),
    mask("HH:MM:SS:FFFFFF", "30"),
    mask("MM/DD/YY HH:MM:SS", "40"),
    mask("DD/MM/YY HH:MM:SS", "40"),
    mask("MM/DD/YYYY HH:MM:SS", "40"),
    mask("DD/MM/YYYY HH:MM:SS", "40"),
    mask("DD/MMM/YY HH:MM:SS", "40"),
    mask("JJJ/YY HH:MM:SS", "40"),
    mask("JJJ/YYYY HH:MM:SS", "40"),
    mask("DD/MM/YY HH:MM:SS:FFFFFF", "40"),
};
static_assert(std::size(kEditStyleSeeds) == EDIT_STYLE_SEED_COUNT);

}  // namespace

std::span<const RepositoryTable> repository_tables() { return kTables; }

// There is no range check: id must be one of the enumerators, as any other value would index past
// the array. Rules, for example, is 3 and gives the fourth entry.
const RepositoryTable& repository_table(RepositoryTableId id) { return kTables[static_cast<std::size_t>(id)]; }

// Compares contents, not pointers. The name must come without its owner: "qscattbl" is found,
// "SYSTEM.qscattbl" is not.
const RepositoryTable* repository_table_named(std::string_view name) {
    for (const RepositoryTable& t : kTables)
        if (name == t.name) return &t;
    return nullptr;
}

// Searches the columns of the given table only, so "qst_tnam" is found under Tables but gives NULL
// under Formats. The id must be valid, as for repository_table.
const RepositoryColumn* repository_column(RepositoryTableId id, std::string_view column) {
    for (const RepositoryColumn& c : repository_table(id).columns)
        if (column == c.name) return &c;
    return nullptr;
}

std::span<const FormatSeedRow> repository_format_seeds() { return kFormatSeeds; }

std::span<const EditStyleSeedRow> repository_edit_style_seeds() { return kEditStyleSeeds; }

// Gives the type alone; the null rule is left to the caller, and dblib_type is not consulted. With
// "varchar" as the varying word, a VaryingText of length 30 becomes "varchar(30)".
std::string repository_type_text(const RepositoryDialect& dialect, RepositoryColumnType type) {
    // Only the text kinds go through here. The integer kinds return the dialect's word as it is,
    // so their length of 0 never shows up as "(0)".
    const auto sized = [&](const char* word) { return std::string(word) + "(" + std::to_string(type.length) + ")"; };
    switch (type.kind) {
        case RepositoryKind::VaryingText: return sized(dialect.varying_text);
        case RepositoryKind::FixedText: return sized(dialect.fixed_text);
        case RepositoryKind::SmallInteger: return dialect.small_integer;
        case RepositoryKind::Integer: return dialect.integer;
    }
    // Reached only when kind holds a value outside the enumeration; the result is then an empty
    // string.
    return {};
}
