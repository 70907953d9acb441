// The attribute reads of the repository as the simulated server sees them:
// their exact statements and the rows it answers them with.  Names are
// given as they stand between the quotes (quotes already doubled).
#pragma once

#include <string>
#include <vector>

#include "db/mssql/tests/mss_server_test.h"

namespace mss_test {

// The owner comes first here but second in column_attributes_sql. The parameters are all strings,
// so a swap compiles and shows up only as a statement that does not match. The names go in
// unchanged: for an owner o'wn the caller passes o''wn. The two spaces after FROM are part of the
// text.
inline std::string table_attributes_sql(const std::string& owner, const std::string& table,
                                        const std::string& catalog_owner = "dbo") {
    return "SELECT qsd_fhgt, qsd_fwgt, qsd_fitl, qsd_funl, qsd_fchr, qsd_fptc, qsd_ffce, qsh_fhgt, qsh_fwgt, "
           "qsh_fitl, qsh_funl, qsh_fchr, qsh_fptc, qsh_ffce, qsl_fhgt, qsl_fwgt, qsl_fitl, qsl_funl, qsl_fchr, "
           "qsl_fptc, qsl_ffce, qst_cmnt FROM  " +
           catalog_owner + ".qscattbl WHERE qst_ownr = '" + owner + "' AND qst_tnam = '" + table + "'";
}

// The parameters follow the WHERE clause: table, owner, column. The catalog owner prefixes the
// repository table and has nothing to do with the owner of the table being described.
inline std::string column_attributes_sql(const std::string& table, const std::string& owner,
                                         const std::string& column, const std::string& catalog_owner = "dbo") {
    return "SELECT qsc_labl, qsc_lpos, qsc_hdr, qsc_hpos, qsc_jtfy, qsc_mask, qsc_case, qsc_hght, qsc_wdth, "
           "qsc_ptrn, qsc_bmap, qsc_cmnt, qsc_init, qsc_edit FROM " +
           catalog_owner + ".qscatcol WHERE qsc_tnam = '" + table + "' AND qsc_ownr = '" + owner +
           "' AND qsc_cnam = '" + column + "'";
}

// One font group of a qscattbl row: height, weight, italic, underline,
// character set, pitch and family, face.
struct FontRow {
    // The members stand in the order of the selected columns. The flags are "Y" or "N" texts as
    // the table stores them, and nullptr in any of the three texts becomes NULL.
    int height, weight;
    const char* italic;
    const char* underline;
    int char_set, pitch_family;
    const char* face;
};

// Keeps NULL and the empty string apart: nullptr gives a NULL value, "" a text of length zero. The
// tests rely on having both.
inline sim::Value text_or_null(const char* v) { return v ? sim::Value::of_text(v) : sim::Value::null(); }

// Describes the 22 columns of table_attributes_sql in select order: seven for each of three fonts,
// then the comment. A change to the select list has to be repeated here and in
// table_attribute_row.
inline std::vector<sim::Column> table_attribute_columns() {
    std::vector<sim::Column> columns;
    for (const char* group : {"qsd", "qsh", "qsl"}) {
        const std::string g = group;
        columns.push_back(sim::column(g + "_fhgt", sim::Kind::Int2));
        columns.push_back(sim::column(g + "_fwgt", sim::Kind::Int2));
        columns.push_back(sim::column(g + "_fitl", sim::Kind::FixedText, 1));
        columns.push_back(sim::column(g + "_funl", sim::Kind::FixedText, 1));
        columns.push_back(sim::column(g + "_fchr", sim::Kind::Int2));
        columns.push_back(sim::column(g + "_fptc", sim::Kind::Int2));
        columns.push_back(sim::column(g + "_ffce", sim::Kind::FixedText, 18));
    }
    columns.push_back(sim::column("qst_cmnt", sim::Kind::Text, 254));
    return columns;
}

// Taking the array by reference fixes its size at three, so a missing font is a compile error and
// not a short row. Font 0 fills columns 1 to 7, font 1 columns 8 to 14, font 2 columns 15 to 21,
// and the comment is column 22.
inline sim::Row table_attribute_row(const FontRow (&fonts)[3], const char* comment) {
    sim::Row row;
    for (const FontRow& f : fonts) {
        row.push_back(sim::Value::of_int(f.height));
        row.push_back(sim::Value::of_int(f.weight));
        row.push_back(text_or_null(f.italic));
        row.push_back(text_or_null(f.underline));
        row.push_back(sim::Value::of_int(f.char_set));
        row.push_back(sim::Value::of_int(f.pitch_family));
        row.push_back(text_or_null(f.face));
    }
    row.push_back(text_or_null(comment));
    return row;
}

// A qscatcol row; NULL texts are nullptr, NULL numbers are kNull.
inline constexpr int kNull = -32768;
// The members follow the select list of column_attributes_sql, where the comment comes before the
// initial value; in the created table those two stand the other way round. kNull is the lowest
// 16-bit value, so that number cannot be given as a real attribute.
struct ColumnAttributeRow {
    const char* label;
    int label_position;
    const char* heading;
    int heading_position, justify;
    const char* mask;
    int case_, height, width;
    const char* pattern;
    const char* bitmap;
    const char* comment;
    const char* initial;
    const char* edit_style;
};

// Fourteen columns in select order, to be kept in step with column_attribute_row.
inline std::vector<sim::Column> column_attribute_columns() {
    return {sim::column("qsc_labl", sim::Kind::Text, 254), sim::column("qsc_lpos", sim::Kind::Int2),
            sim::column("qsc_hdr", sim::Kind::Text, 254),  sim::column("qsc_hpos", sim::Kind::Int2),
            sim::column("qsc_jtfy", sim::Kind::Int2),      sim::column("qsc_mask", sim::Kind::Text, 31),
            sim::column("qsc_case", sim::Kind::Int2),      sim::column("qsc_hght", sim::Kind::Int2),
            sim::column("qsc_wdth", sim::Kind::Int2),      sim::column("qsc_ptrn", sim::Kind::Text, 31),
            sim::column("qsc_bmap", sim::Kind::FixedText, 1), sim::column("qsc_cmnt", sim::Kind::Text, 254),
            sim::column("qsc_init", sim::Kind::Text, 254), sim::column("qsc_edit", sim::Kind::Text, 31)};
}

inline sim::Row column_attribute_row(const ColumnAttributeRow& r) {
    // Maps the marker to NULL, so kNull as width gives a NULL column while 0 stays the number 0.
    const auto number = [](int v) { return v == kNull ? sim::Value::null() : sim::Value::of_int(v); };
    return {text_or_null(r.label),   number(r.label_position), text_or_null(r.heading), number(r.heading_position),
            number(r.justify),       text_or_null(r.mask),     number(r.case_),         number(r.height),
            number(r.width),         text_or_null(r.pattern),  text_or_null(r.bitmap),  text_or_null(r.comment),
            text_or_null(r.initial), text_or_null(r.edit_style)};
}

// A repository that holds no row for any table or column: every attribute
// read finds nothing.
inline void repository_without_rows(sim::Server& server) {
    // The columns are described although there are no rows, so the read succeeds with an empty
    // result, which differs from a refused statement. The empty text is a placeholder until the
    // pattern below replaces it.
    sim::Rule tables = sim::query_rule("", table_attribute_columns(), {});
    tables.match.how = sim::Match::How::Pattern;
    // The dot after dbo is escaped to match itself, and ".*" takes in the rest of the select list
    // and any names. A repository under another catalog owner is not covered.
    tables.match.text = "SELECT qsd_fhgt, .* FROM dbo\\.qscattbl WHERE .*";
    // A test may use this helper without reading any table attributes, so the rule need not be
    // matched.
    tables.optional = true;
    server.add_rule(tables);
    sim::Rule columns = sim::query_rule("", column_attribute_columns(), {});
    columns.match.how = sim::Match::How::Pattern;
    columns.match.text = "SELECT qsc_labl, .* FROM dbo\\.qscatcol WHERE .*";
    columns.optional = true;
    server.add_rule(columns);
}

}  // namespace mss_test
