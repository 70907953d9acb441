// The statements that save or drop the repository attributes of a table
// and its columns, laid out in 120-character lines for the host to run:
// an UPDATE where the repository already has the row, which the existence
// tests through package 5 tell, an INSERT otherwise.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "db/common/drv_lists.h"
#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/drv_line_text.h"
#include "db/common/drv_syntax.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/ibmdb2/ibm_catalog.h"
#include "db/ibmdb2/ibm_ddl.h"
#include "db/ibmdb2/ibm_repository.h"

namespace {

// Turns the attributes of the context's first table, and those of its columns, into statement text
// when ibm_attribute_syntax is given the save or the delete command. A save picks an update or an
// insert builder row by row; a delete writes its two statements without a test. The builders
// stream fragments into a Statement, whose destructor hands the text on, so statements leave in
// the order their scopes end. One IbmLineText serves a whole command, because each Statement
// restarts it when it ends. The existence tests put the same names in parameters that the builders
// write as literals.
constexpr uint16_t kTableExistsSection = 2;
constexpr uint16_t kColumnExistsSection = 3;
// fifth_arg of code 45 when the host wants INSERTs without the tests.
constexpr uint32_t kInsertsOnly = 42;
constexpr uint16_t kSaveLines = 60;
constexpr uint16_t kDeleteLines = 30;
// Stands in when the context has no connection to give an owner, so statement text can still be
// built without one.
constexpr char kDefaultOwner[] = "QSCATOWN";

// The result is cut at 63 characters, so this is for numbers with a short label around them. Names
// and comments have no fixed length and are joined as strings instead.
template <typename... Args>
std::string formatted(const char* format, Args... args) {
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}
// Keeps a negative 16-bit value within 16 bits for %u: -1 comes out as 65535, where plain widening
// to a 32-bit int would print 4294967295.
unsigned word(int16_t value) { return static_cast<uint16_t>(value); }

bool delimits(const DriverContext* ctx) {
    const IbmConnection* conn = ibm_connection(ctx);
    return conn && (conn->flags & IBM_DELIMIT);
}

// The repository owner as the statements name it.
std::string owner_name(const DriverContext* ctx) {
    // This test comes first because delimits also answers false without a connection, which would
    // lead on to ibm_repository_owner.
    if (!ibm_connection(ctx)) return kDefaultOwner;
    return delimits(ctx) ? ibm_quoted_catalog_owner(ctx) : ibm_repository_owner(ctx);
}

// A table, owner or column name for a literal: upper-cased unless the names
// are delimited, its single quotes doubled.
std::string name_text(const DriverContext* ctx, const char* name) {
    // Upper-casing works in place on this copy, so the entry's own name stays as it is. With names
    // not delimited, o'neil becomes O'NEIL and then O''NEIL; the caller writes the quotes around
    // it.
    std::string text = drv_or_empty(name);
    if (!delimits(ctx)) AnsiUpper(text.data());
    std::string literal;
    drv_append_literal(literal, text);
    return literal;
}
std::string doubled(std::string_view text) {
    std::string literal;
    drv_append_literal(literal, text);
    return literal;
}
std::string face_text(const FontAttributes& font) {
    // A face name that fills the whole array may have no terminating null, so the length is
    // bounded by the array's size.
    return doubled(std::string_view(font.face, strnlen(font.face, sizeof font.face)));
}
// The label or heading: the column's own name when it has none.
std::string title_text(DriverContext* ctx, const char* title, const ColumnEntry* column) {
    // An empty title counts as none, like a null one. The column name that replaces it keeps its
    // case, as it is shown text here and not a key to look up.
    if (title && *title) return drv::host_quoted(ctx, title);
    return doubled(drv_or_empty(column->name));
}

// One fragment after the other, each laid out as the host asked; the last
// ends the statement and hands it to the syntax list.
class Statement {
public:
    // Keeps a reference, so the LineText must outlive the Statement. In the callers it is declared
    // earlier or passed in, and is therefore destroyed later.
    explicit Statement(drv::LineText& out) : out_(out) {}
    Statement& operator<<(const std::string& fragment) {
        // A fragment is held back until the next one arrives, because the break after the last
        // fragment takes true and the others take false. Fragments A, B, C give A, break(false),
        // B, break(false), C, break(true). The held copy also lets callers pass temporaries.
        if (pending_) {
            out_.append(last_);
            out_.break_line_unless_compact(false);
        }
        last_ = fragment;
        pending_ = true;
        return *this;
    }
    ~Statement() {
        if (!pending_) return;
        out_.append(last_);
        out_.break_line_unless_compact(true);
        // emit comes before restart, which readies the same LineText for the next statement. A
        // Statement that was given no fragment returns above and sends nothing.
        out_.emit();
        out_.restart();
    }
    // A copy would hold the same last fragment and emit the statement a second time from its own
    // destructor.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

private:
    drv::LineText& out_;
    std::string last_;
    bool pending_ = false;
};

// ---- Existence tests ----

// Whether the query finds a row for the names; a name longer than the
// repository's column names nothing there, and any failure answers no.
bool row_exists(DriverContext* ctx, uint16_t section, const std::string& text, const TableEntry* table,
                const ColumnEntry* column) {
    IbmCatalogNames& names = ibm_catalog_names();
    // The owner is looked for as the statements write it: upper-cased unless
    // names are delimited, like the table and column names.
    bool fits = ibm_catalog_name(ctx, names.table, table->name) && ibm_catalog_name(ctx, names.creator, table->owner);
    if (column) fits = fits && ibm_catalog_name(ctx, names.column, column->name);
    if (!fits) return false;
    IbmCatalogVariables input;
    // The variables are added in the order of the question marks in the query: table, owner, then
    // column. A change to a WHERE clause must keep this order.
    input.text(names.table);
    input.text(names.creator);
    if (column) input.text(names.column);
    char found[IBM_NAME_SIZE] = {};
    IbmCatalogVariables output;
    output.text(found);
    const IbmCatalogQuery query{section, text.c_str(), &input, &output, IBM_ATTRIBUTES_PACKAGE, false};
    // The fetched name in found is not looked at; a result of exactly 1 is what counts as
    // existing. The result is stored first, so that the commit can follow whichever way the test
    // went.
    const bool exists = ibm_read_catalog(ctx, query, [] { return false; }) == 1;
    ibm_commit(ctx);
    return exists;
}

bool table_attributes_exist(DriverContext* ctx, const TableEntry* table) {
    // The section passed below belongs to this text, and the column test has its own. Two question
    // marks match the two variables bound when the column is null.
    const std::string text = "SELECT QST_TNAM FROM " + ibm_quoted_catalog_owner(ctx) +
                             ".QSCATTBL WHERE QST_TNAM  = ?  AND  QST_OWNR = ? ";
    return row_exists(ctx, kTableExistsSection, text, table, nullptr);
}

bool column_attributes_exist(DriverContext* ctx, const TableEntry* table, const ColumnEntry* column) {
    const std::string text = " SELECT QSC_TNAM FROM " + ibm_quoted_catalog_owner(ctx) +
                             ".QSCATCOL WHERE QSC_TNAM  = ?  AND  QSC_OWNR = ? AND  QSC_CNAM = ? ";
    return row_exists(ctx, kColumnExistsSection, text, table, column);
}

// ---- Table statements ----

struct FontGroup {
    // Joined with an underscore and a column suffix: QSD and FHGT give QSD_FHGT.
    const char* prefix;
    const FontAttributes TableEntry::*font;
};
// The order matters twice: update_table knows the data font by its place at index 0, and
// insert_table uses the same index into kFontValueTexts.
constexpr FontGroup kFontGroups[] = {
    {"QSD", &TableEntry::data_font}, {"QSH", &TableEntry::heading_font}, {"QSL", &TableEntry::label_font}};
// insert_table writes the seven values of each font in this order, so a suffix moved or added here
// needs the same change there.
constexpr const char* kFontColumns[] = {"FHGT", "FWGT", "FITL", "FUNL", "FCHR", "FPTC", "FFCE"};

// The text closes the literal and adds the comma, so the caller writes just the opening quote:
// QSD_FITL = ' followed by Y', for a set flag.
const char* flag_set(uint16_t flag) { return flag ? "Y', " : "N', "; }

void update_table(DriverContext* ctx, drv::LineText& out, const TableEntry* table) {
    Statement s(out);
    s << "UPDATE " + owner_name(ctx) + ".QSCATTBL SET ";
    for (const FontGroup& g : kFontGroups) {
        const FontAttributes& f = table->*g.font;
        const std::string p = std::string(" ") + g.prefix + "_";
        // The data font's pass also writes the table id, once, right after the height. With height
        // -12 and id 7 it gives QSD_FHGT = -12, then QST_TID = 7, while the heading pass goes from
        // QSH_FHGT straight to QSH_FWGT.
        const bool data = &g == &kFontGroups[0];
        s << p + "FHGT = " + formatted(data ? "%d, " : "%d,", f.height);
        if (data) s << " QST_TID = " + formatted("%lu, ", static_cast<unsigned long>(static_cast<uint32_t>(table->table_id)));
        s << p + "FWGT = " + formatted("%u,", word(f.weight));
        s << p + "FITL = '" + flag_set(f.italic);
        s << p + "FUNL = '" + flag_set(f.underline);
        s << p + "FCHR = " + formatted("%u, ", unsigned{f.char_set});
        s << p + "FPTC = " + formatted("%u, ", unsigned{f.pitch_family});
        s << p + "FFCE = '" + face_text(f) + "', ";
    }
    s << " QST_CMNT = '" + drv::host_quoted(ctx, table->comment) + "'";
    s << " WHERE QST_TNAM = '" + name_text(ctx, table->name) + "' ";
    s << " AND QST_OWNR = '" + name_text(ctx, table->owner) + "' ";
}

// The texts of a font group's values in the INSERT, each group its own.
struct FontValueTexts {
    const char* height;
    const char* weight;
    const char* italic_yes;
    const char* italic_no;
    const char* underline_yes;
    const char* underline_no;
};
// One row for each entry of kFontGroups, in its order. The rows differ in trailing blanks alone,
// so the values do not depend on which row is used.
constexpr FontValueTexts kFontValueTexts[] = {
    {" %d,", " %u,", " 'Y',", " 'N',", " 'Y',", " 'N',"},
    {" %d, ", " %u, ", " 'Y',", " 'N',", " 'Y', ", " 'N', "},
    {" %d, ", " %u, ", " 'Y', ", " 'N', ", " 'Y',", " 'N',"},
};

// The list has 25 names: three for the table, seven for each of the three fonts, and the comment.
// The values below must follow the same order, as nothing else ties them together.
void insert_table(DriverContext* ctx, drv::LineText& out, const TableEntry* table) {
    Statement s(out);
    s << "INSERT INTO " + owner_name(ctx) + ".QSCATTBL ";
    s << "(QST_TNAM, ";
    s << " QST_TID, ";
    s << " QST_OWNR, ";
    for (const FontGroup& g : kFontGroups)
        for (const char* column : kFontColumns) s << std::string(" ") + g.prefix + "_" + column + ", ";
    s << " QST_CMNT) ";
    s << "    VALUES ";
    s << "('" + name_text(ctx, table->name) + "', ";
    // The cast to 32 bits comes first so that a negative id prints the same whatever the width of
    // unsigned long: -1 gives 4294967295.
    s << formatted(" %lu,", static_cast<unsigned long>(static_cast<uint32_t>(table->table_id)));
    s << " '" + name_text(ctx, table->owner) + "', ";
    for (std::size_t i = 0; i < std::size(kFontGroups); ++i) {
        const FontAttributes& f = table->*kFontGroups[i].font;
        const FontValueTexts& t = kFontValueTexts[i];
        s << formatted(t.height, f.height);
        s << formatted(t.weight, word(f.weight));
        s << (f.italic ? t.italic_yes : t.italic_no);
        s << (f.underline ? t.underline_yes : t.underline_no);
        s << formatted(" %u, ", unsigned{f.char_set});
        s << formatted(" %u, ", unsigned{f.pitch_family});
        s << "'" + face_text(f) + "', ";
    }
    s << "'" + drv::host_quoted(ctx, table->comment) + "')";
}

// ---- Column statements ----

void update_column(DriverContext* ctx, drv::LineText& out, const TableEntry* table, const ColumnEntry* c) {
    // QSC_CID is left out of the SET list, so an existing row keeps the value it has;
    // insert_column writes 0 there.
    Statement s(out);
    s << "UPDATE " + owner_name(ctx) + ".QSCATCOL SET ";
    s << " QSC_LABL = '" + title_text(ctx, c->label, c) + "', ";
    s << formatted(" QSC_LPOS = %u, ", word(c->label_position));
    s << " QSC_HDR = '" + title_text(ctx, c->heading, c) + "',";
    s << formatted(" QSC_HPOS = %u, ", word(c->heading_position));
    s << formatted(" QSC_JTFY = %u, ", word(c->justify));
    s << formatted(" QSC_CASE = %u,", word(c->case_));
    s << formatted(" QSC_HGHT = %d, ", c->height);
    s << formatted(" QSC_WDTH = %u, ", word(c->width));
    s << " QSC_MASK = '" + drv::host_quoted(ctx, c->mask) + "', ";
    s << " QSC_PTRN = '" + drv::host_quoted(ctx, c->pattern) + "', ";
    s << (c->bitmap ? " QSC_BMAP = 'Y', " : " QSC_BMAP = 'N', ");
    s << " QSC_INIT = '" + drv::host_quoted(ctx, c->initial) + "', ";
    s << " QSC_EDIT = '" + drv::host_quoted(ctx, c->edit_style) + "',";
    s << " QSC_CMNT = '" + drv::host_quoted(ctx, c->comment) + "' ";
    // Owner, table and column together pick the row, the same three names column_attributes_exist
    // looks for.
    s << " WHERE QSC_OWNR = '" + name_text(ctx, table->owner) + "' ";
    s << " AND QSC_TNAM = '" + name_text(ctx, table->name) + "' ";
    s << " AND QSC_CNAM = '" + name_text(ctx, c->name) + "' ";
}

// Nine pairs make 18 names, and 18 values follow in the same order. The mask comes before the case
// here, unlike in update_column, so the lines of one cannot be copied to the other unchanged.
void insert_column(DriverContext* ctx, drv::LineText& out, const TableEntry* table, const ColumnEntry* c) {
    Statement s(out);
    s << "INSERT INTO " + owner_name(ctx) + ".QSCATCOL ";
    // The column list goes two names to a fragment.
    constexpr const char* kPairs[][2] = {
        {" (QSC_TNAM,   ", " QSC_OWNR,  "},       {" QSC_CNAM,  ", " QSC_CID,  "},
        {" QSC_LABL,        ", " QSC_LPOS,  "}, {" QSC_HDR,      ", " QSC_HPOS, "},
        {" QSC_JTFY,      ", " QSC_MASK,         "}, {" QSC_CASE,         ", " QSC_HGHT,       "},
        {" QSC_WDTH,        ", " QSC_PTRN,      "}, {" QSC_BMAP,       ", " QSC_INIT,         "},
        {" QSC_EDIT,         ", " QSC_CMNT)     "}};
    for (const auto& pair : kPairs) s << std::string(pair[0]) + pair[1];
    s << "VALUES            ";
    s << "('" + name_text(ctx, table->name) + "', ";
    s << "'" + name_text(ctx, table->owner) + "', ";
    s << "'" + name_text(ctx, c->name) + "', ";
    // The leading 0 is the value of QSC_CID and shares a fragment with the label that follows it.
    s << " 0,  '" + title_text(ctx, c->label, c) + "', ";
    s << formatted(" %u, ", word(c->label_position));
    s << " '" + title_text(ctx, c->heading, c) + "', ";
    s << formatted(" %u, ", word(c->heading_position));
    s << formatted(" %u, ", word(c->justify));
    s << " '" + drv::host_quoted(ctx, c->mask) + "', ";
    s << formatted(" %u, ", word(c->case_));
    s << formatted(" %d, ", c->height);
    s << formatted(" %u, ", word(c->width));
    s << " '" + drv::host_quoted(ctx, c->pattern) + "', ";
    s << (c->bitmap ? " 'Y', " : " 'N', ");
    s << " '" + drv::host_quoted(ctx, c->initial) + "', ";
    s << " '" + drv::host_quoted(ctx, c->edit_style) + "', ";
    s << " '" + drv::host_quoted(ctx, c->comment) + "')";
}

void save_attributes(DriverContext* ctx) {
    const TableEntry* table = drv_first_table(ctx);
    if (!table) return;
    // Without a connection or a handle there is nothing to query, and the host may also ask for
    // plain INSERTs. In these cases test is false and every row gets an INSERT.
    const bool test = ibm_connection(ctx) && ctx->dbms_handle != 0 && ctx->fifth_arg != kInsertsOnly;
    IbmLineText out(ctx, kSaveLines);
    if (test && table_attributes_exist(ctx, table))
        update_table(ctx, out, table);
    else
        insert_table(ctx, out, table);
    // A table without a column list still gets its own statement; the loop then does nothing.
    for (const HostListNode* node = table->columns ? table->columns->head : nullptr; node; node = node->next) {
        const auto* column = static_cast<const ColumnEntry*>(node->item);
        // Each column is tested by itself, so one save can mix UPDATEs for known columns with
        // INSERTs for new ones.
        if (test && column_attributes_exist(ctx, table, column))
            update_column(ctx, out, table, column);
        else
            insert_column(ctx, out, table, column);
    }
}

void delete_attributes(DriverContext* ctx) {
    const TableEntry* table = drv_first_table(ctx);
    if (!table) return;
    IbmLineText out(ctx, kDeleteLines);
    const std::string owner = owner_name(ctx);
    const std::string name = name_text(ctx, table->name), table_owner = name_text(ctx, table->owner);
    {
        // The inner block ends this Statement, and so emits it, before the next one starts on the
        // same LineText. Without the block both would be alive at once and the table's DELETE
        // would go out last.
        Statement s(out);
        s << "DELETE FROM " + owner + ".QSCATTBL WHERE ";
        s << " QST_TNAM = '" + name + "' ";
        s << " AND QST_OWNR = '" + table_owner + "'";
    }
    Statement s(out);
    // The table and owner are enough to drop the rows of all its columns, so the column list is
    // not read. This statement is emitted when the function returns.
    s << "DELETE FROM " + owner + ".QSCATCOL WHERE ";
    s << " QSC_TNAM = '" + name + "'";
    s << " AND QSC_OWNR = '" + table_owner + "'";
}

}  // namespace

void ibm_attribute_syntax(DriverContext* ctx, uint16_t command) {
    // Any other command writes nothing.
    if (command == CMD_SYNTAX_SAVE_ATTRIBUTES) save_attributes(ctx);
    if (command == CMD_SYNTAX_DELETE_ATTRIBUTES) delete_attributes(ctx);
}
