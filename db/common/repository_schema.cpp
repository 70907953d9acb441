// The repository's tables and seed libraries as constant data.
#include "db/common/repository_schema.h"

namespace {

constexpr RepositoryColumn kTableColumns[] = {
    {"qst_tnam", "VARCHAR2(30)", true, "table name (without owner)"},
    {"qst_tid", "integer", false, "numeric table id, for drivers that keep one"},
    {"qst_ownr", "VARCHAR2(30)", true, "owner of the table"},
    {"qsd_fhgt", "smallint", false, "data font height (signed)"},
    {"qsd_fwgt", "smallint", false, "data font weight"},
    {"qsd_fitl", "char(1)", false, "data font italic: 'Y' or 'N'"},
    {"qsd_funl", "char(1)", false, "data font underline: 'Y' or 'N'"},
    {"qsd_fchr", "smallint", false, "data font character set (0 to 255)"},
    {"qsd_fptc", "smallint", false, "data font pitch and family (0 to 255)"},
    {"qsd_ffce", "VARCHAR2(18)", false, "data font face name"},
    {"qsh_fhgt", "smallint", false, "heading font height (signed)"},
    {"qsh_fwgt", "smallint", false, "heading font weight"},
    {"qsh_fitl", "char(1)", false, "heading font italic: 'Y' or 'N'"},
    {"qsh_funl", "char(1)", false, "heading font underline: 'Y' or 'N'"},
    {"qsh_fchr", "smallint", false, "heading font character set (0 to 255)"},
    {"qsh_fptc", "smallint", false, "heading font pitch and family (0 to 255)"},
    {"qsh_ffce", "VARCHAR2(18)", false, "heading font face name"},
    {"qsl_fhgt", "smallint", false, "label font height (signed)"},
    {"qsl_fwgt", "smallint", false, "label font weight"},
    {"qsl_fitl", "char(1)", false, "label font italic: 'Y' or 'N'"},
    {"qsl_funl", "char(1)", false, "label font underline: 'Y' or 'N'"},
    {"qsl_fchr", "smallint", false, "label font character set (0 to 255)"},
    {"qsl_fptc", "smallint", false, "label font pitch and family (0 to 255)"},
    {"qsl_ffce", "VARCHAR2(18)", false, "label font face name"},
    {"qst_cmnt", "VARCHAR2(254)", false, "table comment"},
};

constexpr RepositoryColumn kColumnColumns[] = {
    {"qsc_tnam", "VARCHAR2(30)", true, "table name"},
    {"qsc_tid", "integer", false, "numeric table id, for drivers that keep one"},
    {"qsc_ownr", "VARCHAR2(30)", true, "table owner"},
    {"qsc_cnam", "VARCHAR2(30)", true, "column name"},
    {"qsc_cid", "smallint", false, "numeric column id, for drivers that keep one"},
    {"qsc_labl", "VARCHAR2(254)", false, "label text"},
    {"qsc_lpos", "smallint", false, "label position"},
    {"qsc_hdr", "VARCHAR2(254)", false, "heading text"},
    {"qsc_hpos", "smallint", false, "heading position"},
    {"qsc_jtfy", "smallint", false, "justification"},
    {"qsc_mask", "VARCHAR2(31)", false, "display format name (a qsf_name)"},
    {"qsc_case", "smallint", false, "case setting"},
    {"qsc_hght", "smallint", false, "display height"},
    {"qsc_wdth", "smallint", false, "display width"},
    {"qsc_ptrn", "VARCHAR2(31)", false, "validation rule name (a qsv_name)"},
    {"qsc_bmap", "char(1)", false, "show as bitmap: 'Y' or 'N'"},
    {"qsc_init", "VARCHAR2(254)", false, "initial value text"},
    {"qsc_cmnt", "VARCHAR2(254)", false, "column comment"},
    {"qsc_edit", "VARCHAR2(31)", false, "edit style name (a qse_name)"},
    {"qsc_tag", "VARCHAR2(254)", false, "tag text"},
};

constexpr RepositoryColumn kFormatColumns[] = {
    {"qsf_name", "VARCHAR2(30)", false, "format name"},
    {"qsf_frmt", "VARCHAR2(254)", false, "format text"},
    {"qsf_type", "smallint", true, "81 number, 82 date, 83 time, 84 date and time"},
    {"qsf_cntr", "integer", false, "counter"},
};

constexpr RepositoryColumn kRuleColumns[] = {
    {"qsv_name", "VARCHAR2(30)", false, "rule name"},
    {"qsv_vald", "VARCHAR2(254)", false, "validation expression"},
    {"qsv_type", "smallint", false, "rule type"},
    {"qsv_cntr", "integer", false, "counter"},
    {"qsv_msg", "VARCHAR2(254)", false, "message shown when the rule fails"},
};

constexpr RepositoryColumn kEditStyleColumns[] = {
    {"qse_name", "VARCHAR2(30)", false, "edit style name"},
    {"qse_edit", "VARCHAR2(254)", false, "edit text (the mask of an edit mask)"},
    {"qse_type", "smallint", false, "style type"},
    {"qse_cntr", "integer", false, "version counter of the row"},
    {"qse_seqn", "smallint", false, "position of the row within its style, from 1"},
    {"qse_flag", "integer", false, "style flags"},
    {"qse_work", "VARCHAR2(32)", false, "work text (kind of masked value)"},
};

constexpr const char* kTableKey[] = {"qst_tnam", "qst_ownr"};
constexpr const char* kColumnKey[] = {"qsc_tnam", "qsc_ownr", "qsc_cnam"};
constexpr const char* kFormatKey[] = {"qsf_name"};
constexpr const char* kRuleKey[] = {"qsv_name"};
constexpr const char* kEditStyleKey[] = {"qse_name", "qse_seqn"};

constexpr RepositoryTable kTables[] = {
    {RepositoryTableId::Tables, REPOSITORY_TABLE_TABLES, kTableColumns, "QSSYSCATQST_IDX", kTableKey},
    {RepositoryTableId::Columns, REPOSITORY_TABLE_COLUMNS, kColumnColumns, "QSSYSCATCOLDICT_IDX", kColumnKey},
    {RepositoryTableId::Formats, REPOSITORY_TABLE_FORMATS, kFormatColumns, "QSSYSCATFRMTS_IDX", kFormatKey},
    {RepositoryTableId::Rules, REPOSITORY_TABLE_RULES, kRuleColumns, "QSSYSCATVLDS_IDX", kRuleKey},
    {RepositoryTableId::EditStyles, REPOSITORY_TABLE_EDIT_STYLES, kEditStyleColumns, "QSSYSQSE_IDX", kEditStyleKey},
};
static_assert(std::size(kTables) == REPOSITORY_TABLE_COUNT);
static_assert(std::size(kTableColumns) == 25);
static_assert(std::size(kColumnColumns) == 20);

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
static_assert(std::size(kFormatSeeds) == FORMAT_SEED_COUNT);

constexpr EditStyleSeedRow mask(const char* text, const char* work) {
    return {text, text, EDIT_STYLE_SEED_TYPE, 1, EDIT_STYLE_SEED_FLAGS, work};
}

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

const RepositoryTable& repository_table(RepositoryTableId id) { return kTables[static_cast<std::size_t>(id)]; }

const RepositoryColumn* repository_column(RepositoryTableId id, std::string_view column) {
    for (const RepositoryColumn& c : repository_table(id).columns)
        if (column == c.name) return &c;
    return nullptr;
}

std::span<const FormatSeedRow> repository_format_seeds() { return kFormatSeeds; }

std::span<const EditStyleSeedRow> repository_edit_style_seeds() { return kEditStyleSeeds; }
