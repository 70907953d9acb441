// The repository writers: the statements that save or delete a table's
// attributes, clean the repository and save an edit style, written as
// blocks of lines into the syntax list for the host to run; and the delete
// of an edit style, which the driver runs itself.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "db/common/drv_lists.h"
#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/drv_edit_styles.h"
#include "db/common/drv_messages.h"
#include "db/common/drv_syntax.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/informix/inf_catalog.h"
#include "db/informix/inf_ddl.h"
#include "db/informix/inf_repository.h"

namespace {

// The key column is selected only to have something to fetch. The placeholders are filled by
// position, so table_row_exists must pass the name first and the owner second.
constexpr char kTableExists[] = " select qst_tnam from 'informix' . qscattbl where qst_tnam = ? and qst_ownr = ?";
// Takes table name, owner and column name in this order, the three columns of the unique index, so
// at most one row can match.
constexpr char kColumnExists[] =
    " select qsc_tnam from 'informix' . qscatcol where qsc_tnam = ? and qsc_ownr = ? and qsc_cnam = ?";

// fifth_arg of code 45 when nothing of the table is stored yet.
constexpr uint32_t kNothingStored = 42;
// The host variables of the existence tests hold names of 18 characters
// and owners of 8.
constexpr std::size_t kNameLength = 18;
// Both lengths equal the widths of the key columns in the create statements, char ( 18 ) and char
// ( 8 ), and must change together with them.
constexpr std::size_t kOwnerLength = 8;

constexpr uint16_t kSaveLines = 60;
constexpr uint16_t kDeleteLines = 30;
constexpr uint16_t kEditStyleLines = 6;

// Meant for numbers: a text beyond 63 characters is cut without notice. The longest use, the four
// numbers in insert_edit_row, needs 52 characters even if each takes the 11 of -2147483648. Texts
// of free length are joined as strings instead.
template <typename... Args>
std::string formatted(const char* format, Args... args) {
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// The quotes are part of the result, so it goes into a statement as it stands. Any non-zero flag
// gives 'Y'.
const char* yes_no(uint16_t flag) { return flag ? "'Y'" : "'N'"; }

// A free text between quotes, through the host's quoting.
std::string literal(DriverContext* ctx, const char* text) { return "'" + drv::host_quoted(ctx, text) + "'"; }
// A name between quotes, its quotes doubled here.
std::string name_literal(std::string_view name) { return "'" + inf_literal(name) + "'"; }

// Each piece on a line of its own; the last one ends the statement.
void write_lines(drv::LineText& out, std::initializer_list<std::string> pieces) {
    // Counts down so that only the last piece passes true to break_line: three pieces give false,
    // false, true. Nothing is emitted here; the caller does that.
    std::size_t left = pieces.size();
    for (const std::string& piece : pieces) {
        out.append(piece);
        out.break_line(--left == 0);
    }
}
// Leaves the statement open, so a call of end_statement must follow before the text is handed on.
void write_line(drv::LineText& out, const std::string& piece) {
    out.append(piece);
    out.break_line(false);
}
// Closes and emits the block, then restarts the writer, so one writer can carry many statements in
// turn. A piece written after this call belongs to the next statement.
void end_statement(drv::LineText& out, const std::string& piece) {
    out.append(piece);
    out.break_line(true);
    out.emit();
    out.restart();
}

// ---- the existence tests ----

bool row_exists(DriverContext* ctx, const char* select, std::initializer_list<std::string> values) {
    // The values are bound in list order to the placeholders. Their strings belong to the caller's
    // initializer list, which lives until the call returns, so the pointers hold while the select
    // runs.
    InfHostVariables input, output;
    for (const std::string& value : values) input.text_in(value.c_str());
    // One character longer than the name column, for the closing NUL. The content is not looked
    // at; only the arrival of a row counts.
    char found[kNameLength + 1] = {};
    output.text_out(found, sizeof found);
    const bool exists = inf_select_row(select, &input, output);
    // Ends the transaction the test ran in, whether or not a row was found. Other work pending on
    // the connection would be committed with it, so the tests must not be called in the middle of
    // a change that may still be rolled back.
    inf_commit(ctx);
    return exists;
}
// A null text becomes empty and a longer one is cut, so a table name of 20 characters is looked up
// by its first 18, all that the column can hold.
std::string bounded(const char* text, std::size_t length) { return std::string(drv_or_empty(text)).substr(0, length); }

bool table_row_exists(DriverContext* ctx, const TableEntry* table) {
    return row_exists(ctx, kTableExists, {bounded(table->name, kNameLength), bounded(table->owner, kOwnerLength)});
}
// The order of the three values follows the placeholders of kColumnExists.
bool column_row_exists(DriverContext* ctx, const TableEntry* table, const ColumnEntry* column) {
    return row_exists(ctx, kColumnExists,
                      {bounded(table->name, kNameLength), bounded(table->owner, kOwnerLength),
                       bounded(column->name, kNameLength)});
}

// ---- table statements ----

// The values of a font's columns, in their order.
std::vector<std::string> font_values(const FontAttributes& font) {
    // Gives seven SQL values ready to be written, in the order of kFontColumns. The height is
    // printed signed, since a font height may be negative. The face is read with strnlen because
    // its array may be filled to the end without a NUL, and its trailing blanks are dropped.
    return {formatted("%d", font.height),
            formatted("%u", static_cast<unsigned>(static_cast<uint16_t>(font.weight))),
            yes_no(font.italic),
            yes_no(font.underline),
            formatted("%u", static_cast<unsigned>(font.char_set)),
            formatted("%u", static_cast<unsigned>(font.pitch_family)),
            name_literal(drv_trim_trailing_blanks(std::string_view(font.face, strnlen(font.face, sizeof font.face))))};
}

// Ties a column prefix to the font of the table entry that it stores, so one loop serves all the
// font columns.
struct FontGroup {
    // Joined with "_" and a name from kFontColumns: qsd and fhgt give qsd_fhgt.
    const char* prefix;
    // A pointer to a member, applied to the table at hand with table->*group.font.
    const FontAttributes TableEntry::*font;
};
// The statements name their columns, so this order is free as long as names and values both come
// from this array. Its first group is also where update_table places qst_tid.
constexpr FontGroup kFontGroups[] = {
    {"qsd", &TableEntry::data_font}, {"qsh", &TableEntry::heading_font}, {"qsl", &TableEntry::label_font}};
// Runs parallel to font_values: update_table pairs the two by index and insert_table by position,
// so a column added here needs its value there at the same place.
constexpr const char* kFontColumns[] = {"fhgt", "fwgt", "fitl", "funl", "fchr", "fptc", "ffce"};

// Sets every column but the two of the key, qst_tnam and qst_ownr, which select the row in the
// WHERE clause.
void update_table(DriverContext* ctx, drv::LineText& out, const TableEntry* table) {
    write_line(out, "UPDATE 'informix'.qscattbl SET ");
    for (const FontGroup& group : kFontGroups) {
        const std::vector<std::string> values = font_values(table->*group.font);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Every assignment ends in a comma because the comment assignment always follows and
            // closes the SET list without one.
            write_line(out, std::string(" ") + group.prefix + "_" + kFontColumns[i] + " = " + values[i] + ", ");
            // The table id travels with the first font column.
            if (&group == &kFontGroups[0] && i == 0)
                write_line(out, formatted(" qst_tid = %lu, ", static_cast<unsigned long>(table->table_id)));
        }
    }
    write_line(out, " qst_cmnt = " + literal(ctx, table->comment) + " ");
    write_line(out, " WHERE qst_tnam = " + name_literal(table->name) + " ");
    end_statement(out, " AND qst_ownr = " + name_literal(drv_or_empty(table->owner)) + " ");
}

// Lists 25 columns and then 25 values: name, id and owner, the seven columns of each of the three
// fonts, and the comment. Both halves walk kFontGroups in the same order, which is what keeps each
// value under its column.
void insert_table(DriverContext* ctx, drv::LineText& out, const TableEntry* table) {
    write_line(out, "INSERT INTO 'informix'.qscattbl ");
    write_line(out, "(qst_tnam, ");
    write_line(out, " qst_tid, ");
    write_line(out, " qst_ownr, ");
    for (const FontGroup& group : kFontGroups)
        for (const char* column : kFontColumns) write_line(out, std::string(" ") + group.prefix + "_" + column + ", ");
    write_line(out, " qst_cmnt) ");
    write_line(out, "    VALUES ");
    write_line(out, "(" + name_literal(table->name) + ", ");
    write_line(out, formatted(" %lu, ", static_cast<unsigned long>(table->table_id)));
    write_line(out, " " + name_literal(drv_or_empty(table->owner)) + ", ");
    for (const FontGroup& group : kFontGroups)
        for (const std::string& value : font_values(table->*group.font)) write_line(out, " " + value + ", ");
    // The comment is the last value, so it carries the closing parenthesis and no comma.
    end_statement(out, " " + literal(ctx, table->comment) + ")");
}

// ---- column statements ----

// The label or heading, the column's name when it has none.
const char* or_column_name(const char* text, const ColumnEntry* column) {
    // A null text and an empty one are treated alike, so a label or heading is stored as the
    // column's name and not left blank.
    return text && *text ? text : drv_or_empty(column->name);
}

// Leaves qsc_tid and qsc_tag as they are stored, since the SET list names neither.
void update_column(DriverContext* ctx, drv::LineText& out, const TableEntry* table, const ColumnEntry* column) {
    const auto number = [](int16_t value) { return static_cast<unsigned>(static_cast<uint16_t>(value)); };
    write_line(out, "UPDATE 'informix'.qscatcol SET ");
    // The braces form one initializer list, so each element must already be a std::string. A bare
    // literal among them would stop the type deduction, which is why the qsc_bmap piece starts
    // with an explicit std::string.
    for (const std::string& piece :
         {" qsc_labl = " + literal(ctx, or_column_name(column->label, column)) + ", ",
          formatted(" qsc_lpos = %u, ", number(column->label_position)),
          " qsc_hdr = " + literal(ctx, or_column_name(column->heading, column)) + ",",
          formatted(" qsc_hpos = %u, ", number(column->heading_position)),
          formatted(" qsc_jtfy = %u, ", number(column->justify)), formatted(" qsc_case = %u,", number(column->case_)),
          formatted(" qsc_hght = %u, ", number(column->height)), formatted(" qsc_wdth = %u, ", number(column->width)),
          " qsc_mask = " + literal(ctx, column->mask) + ", ", " qsc_ptrn = " + literal(ctx, column->pattern) + ", ",
          std::string(" qsc_bmap = ") + yes_no(column->bitmap) + ", ",
          " qsc_init = " + literal(ctx, column->initial) + ", ",
          " qsc_edit = " + literal(ctx, column->edit_style) + ",", " qsc_cmnt = " + literal(ctx, column->comment) + " ",
          " WHERE qsc_ownr = " + name_literal(drv_or_empty(table->owner)) + " ",
          " AND qsc_tnam = " + name_literal(table->name) + " "})
        write_line(out, piece);
    // Completes the key of owner, table and column, so the update touches one row at most.
    end_statement(out, " AND qsc_cnam = " + name_literal(drv_or_empty(column->name)) + " ");
}

// Runs parallel to the values array in insert_column. It leaves out qsc_tid and qsc_tag, so both
// are null in a new row.
constexpr const char* kColumnInsertColumns[] = {"qsc_tnam", "qsc_ownr", "qsc_cnam", "qsc_labl", "qsc_lpos", "qsc_hdr",
                                                "qsc_hpos", "qsc_jtfy", "qsc_mask", "qsc_case", "qsc_hght", "qsc_wdth",
                                                "qsc_ptrn", "qsc_bmap", "qsc_init", "qsc_edit", "qsc_cmnt"};

void insert_column(DriverContext* ctx, drv::LineText& out, const TableEntry* table, const ColumnEntry* column) {
    const auto number = [](int16_t value) { return formatted("%u", static_cast<unsigned>(static_cast<uint16_t>(value))); };
    write_line(out, "INSERT INTO 'informix'.qscatcol ");
    // With 17 columns this is 16. The first name opens the parenthesis, the name at index 16
    // closes it, and those between end in a comma.
    constexpr std::size_t kLast = std::size(kColumnInsertColumns) - 1;
    for (std::size_t i = 0; i <= kLast; ++i)
        write_line(out, std::string(i == 0 ? "(" : " ") + kColumnInsertColumns[i] + (i == kLast ? ") " : ", "));
    write_line(out, "VALUES            ");
    const std::string values[] = {name_literal(table->name),
                                  name_literal(drv_or_empty(table->owner)),
                                  name_literal(drv_or_empty(column->name)),
                                  literal(ctx, or_column_name(column->label, column)),
                                  number(column->label_position),
                                  literal(ctx, or_column_name(column->heading, column)),
                                  number(column->heading_position),
                                  number(column->justify),
                                  literal(ctx, column->mask),
                                  number(column->case_),
                                  number(column->height),
                                  number(column->width),
                                  literal(ctx, column->pattern),
                                  yes_no(column->bitmap),
                                  literal(ctx, column->initial),
                                  literal(ctx, column->edit_style),
                                  literal(ctx, column->comment)};
    // Compares the lengths only. Two values in exchanged places would compile and be stored under
    // each other's columns, so the order must be checked by eye.
    static_assert(std::size(values) == std::size(kColumnInsertColumns));
    // Stops before the last value, which goes to end_statement with the closing parenthesis.
    for (std::size_t i = 0; i < kLast; ++i) write_line(out, std::string(i == 0 ? "(" : " ") + values[i] + ", ");
    end_statement(out, " " + values[kLast] + ")");
}

// Writes one statement for the table's row and one for each column of the first table in the
// context. Without a table nothing is written.
void write_attributes(DriverContext* ctx) {
    const TableEntry* table = drv_first_table(ctx);
    if (!table) return;
    // Without a connection, or when the host says nothing is stored yet, no existence test is run
    // and every row becomes an INSERT. The test thus saves a select and a commit for each row of a
    // new table.
    const bool test = ctx->dbms_handle != 0 && ctx->fifth_arg != kNothingStored;
    InfLineText out(ctx, kSaveLines);
    if (test && table_row_exists(ctx, table))
        update_table(ctx, out, table);
    else
        insert_table(ctx, out, table);
    // Each column is tested on its own, since a column may be new while its table is already
    // stored. A table without a column list gets its own row only.
    for (const HostListNode* node = table->columns ? table->columns->head : nullptr; node; node = node->next) {
        const auto* column = static_cast<const ColumnEntry*>(node->item);
        if (test && column_row_exists(ctx, table, column))
            update_column(ctx, out, table, column);
        else
            insert_column(ctx, out, table, column);
    }
}

void delete_attributes(DriverContext* ctx) {
    const TableEntry* table = drv_first_table(ctx);
    if (!table) return;
    InfLineText out(ctx, kDeleteLines);
    // The literals are built once and shared, so both statements delete under the same name and
    // owner.
    const std::string name = name_literal(table->name), owner = name_literal(drv_or_empty(table->owner));
    write_lines(out, {"DELETE FROM 'informix'.qscattbl WHERE ", " qst_tnam = " + name + " ", " AND qst_ownr = " + owner});
    out.emit();
    // Empties the writer between the two statements, so the second block does not repeat the
    // first.
    out.restart();
    write_lines(out, {"DELETE FROM 'informix'.qscatcol WHERE ", " qsc_tnam = " + name, " AND qsc_ownr = " + owner});
    out.emit();
}

// ---- the edit styles ----

// The work literal closed by `close`, or NULL.
std::string work_value(drv::SyntaxWriter& w, const char* work, const char* close) {
    // The caller picks what follows the text: the update passes a quote and a blank because
    // "where" comes next, the insert a quote alone. A missing text becomes NULL without quotes,
    // which the server stores as null and not as the word.
    return work && *work ? "'" + w.quoted(work) + close : std::string("NULL ");
}

// VALUES has no column list, so the order must stay that of the create statement: name, edit,
// type, counter, sequence, flag, work.
std::string insert_edit_row(DriverContext*, drv::SyntaxWriter& w, const CatalogStyleEntry* row) {
    return "INSERT INTO 'informix'.qscatedt values('" + w.quoted(row->name) + "', '" + w.quoted(row->text) + "', " +
           formatted("%d, %ld, %d, %ld, ", row->type, static_cast<long>(row->counter), row->sequence,
                     static_cast<long>(row->flag)) +
           work_value(w, row->extra, "'") + " )";
}

std::string update_edit_row(DriverContext*, drv::SyntaxWriter& w, CatalogStyleEntry* row,
                            const CatalogStyleEntry* stored) {
    // The stored counter works as a version. With 5 stored, the row is set to 6 where qse_cntr is
    // still 5, so a row changed by someone else in between matches nothing and is not overwritten.
    // The sum is made unsigned because signed overflow is undefined.
    const int32_t counter = static_cast<int32_t>(static_cast<uint32_t>(stored->counter) + 1);
    // The new counter also goes into the host's record, so that the record agrees with the row
    // once the statement has run.
    row->counter = counter;
    return "UPDATE 'informix'.qscatedt set qse_edit = '" + w.quoted(row->text) + "', qse_type = " +
           formatted("%d ", row->type) + ", qse_cntr = " + formatted("%ld ", static_cast<long>(counter)) +
           ", qse_flag = " + formatted("%ld ", static_cast<long>(row->flag)) + ", qse_work = " +
           work_value(w, row->extra, "' ") + "where qse_name = '" + w.quoted(stored->name) + "' and  qse_cntr =  " +
           formatted("%ld ", static_cast<long>(stored->counter)) + " and qse_seqn =  " +
           formatted("%d ", stored->sequence);
}

// Takes name, counter and sequence from the stored record, so a row whose counter has moved on
// since it was read is not deleted.
std::string delete_edit_row(DriverContext*, drv::SyntaxWriter& w, const CatalogStyleEntry* stored) {
    return "delete from 'informix'.qscatedt where qse_name = '" + w.quoted(stored->name) + "' and  qse_cntr =  " +
           formatted("%ld ", static_cast<long>(stored->counter)) + " and  qse_seqn =  " +
           formatted("%d ", stored->sequence);
}

// The members are filled by position: insert, update, delete.
constexpr DrvEditRowBuilders kEditRowBuilders = {insert_edit_row, update_edit_row, delete_edit_row};

// Hands the walker the three builders and a receiver that emits each statement as a block of its
// own. The receiver holds the writer by reference, so it must not be kept beyond this call.
void write_edit_styles(DriverContext* ctx) {
    InfLineText out(ctx, kEditStyleLines);
    drv::SyntaxWriter quoting(ctx, nullptr);
    drv_walk_edit_styles(ctx, quoting, kEditRowBuilders, [&out](const std::string& statement) {
        out.restart();
        out.append(statement);
        out.emit();
    });
}

// Runs the delete at once and commits it, unlike the save, which only writes text. It selects by
// name alone, so all sequence rows of the style go together.
void delete_edit_style(DriverContext* ctx) {
    ctx->return_code = STATUS_OK;
    std::string statement =
        "DELETE FROM 'informix'.qscatedt where qse_name = '" + drv::host_quoted(ctx, ctx->text) + "'";
    // The statement is passed through ctx->text, so the host's pointer is lent out for the two
    // calls and put back on success and failure alike. Otherwise the context would keep a pointer
    // into a local string that is gone after the return. The style name is read from ctx->text
    // before the exchange.
    char* text = ctx->text;
    ctx->text = statement.data();
    inf_prepare(ctx);
    if (ctx->return_code == STATUS_OK) inf_execute(ctx);
    ctx->text = text;
    if (ctx->return_code == STATUS_OK) {
        inf_commit(ctx);
        return;
    }
    // The rollback may set its own status and message, so the error of the delete is kept across
    // it and restored for the host to report.
    const DrvKeptError error = drv_keep_error(ctx);
    inf_rollback(ctx);
    drv_restore_error(ctx, error);
}

}  // namespace

// Every command other than the save is taken as the delete, so the caller must send only these
// two.
void inf_attribute_text(DriverContext* ctx, uint16_t command) {
    if (command == CMD_SYNTAX_SAVE_ATTRIBUTES)
        write_attributes(ctx);
    else
        delete_attributes(ctx);
}

void inf_clean_catalog_text(DriverContext* ctx) {
    InfLineText out(ctx, kDeleteLines);
    const auto piece = [&out](const char* text, bool end) {
        out.append(text);
        out.break_line(end);
    };
    piece("DELETE FROM 'informix'.qscattbl ", false);
    piece("WHERE NOT EXISTS ", true);
    piece("(SELECT * FROM 'informix'.systables ", true);
    piece("WHERE 'informix'.qscattbl.qst_tnam = ", false);
    piece("      'informix'.systables.tabname ", false);
    piece("AND   'informix'.qscattbl.qst_ownr = ", false);
    piece("      'informix'.systables.owner) ", true);
    // The statement on qscattbl is handed over before the one on qscatcol is begun, so the host
    // gets two separate blocks.
    out.emit();
    out.restart();
    piece("DELETE FROM 'informix'.qscatcol ", false);
    piece("WHERE NOT EXISTS ", true);
    piece("(SELECT * FROM 'informix'.syscolumns ", true);
    piece("where 'informix'.qscatcol.qsc_cnam = ", false);
    piece("      'informix'.syscolumns.colname) ", true);
    out.emit();
}

// The two branches differ in effect: a save leaves statements for the host to run, while any other
// command deletes the style on the connection at once.
void inf_edit_style(DriverContext* ctx, uint16_t command) {
    if (command == CMD_SYNTAX_SAVE_EDIT_STYLE)
        write_edit_styles(ctx);
    else
        delete_edit_style(ctx);
}
