// Writes of the extended-attribute repository: the statements that store
// and delete the attributes of a table and its columns and the rows of an
// edit style go to the host's syntax stream; an edit style is deleted at
// once.
#include "db/oracle/ora_repository_write.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "db/common/catalog_records.h"
#include "db/common/drv_column_attributes.h"
#include "db/common/drv_edit_styles.h"
#include "db/common/drv_syntax.h"
#include "db/common/host_services.h"
#include "db/common/repository_schema.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "platform/win16/windows.h"
#include "platform/oci/oci.h"

namespace {

// Sizes passed as the line count when the host's syntax stream is opened, the first for a save and
// the second for a delete. The opening call runs before any statement is built, so the number
// cannot be corrected from the text that follows.
constexpr uint16_t kSaveAttributesLines = 60;
constexpr uint16_t kDeleteAttributesLines = 30;
constexpr uint16_t kEditStyleLines = 6;
// A fifth_arg of this value turns the existence queries of a save off; every row is then written
// as an INSERT.
constexpr uint32_t kSkipExistenceQueries = 42;
// The cut is made on the raw face, before quotes are doubled, so a doubled quote does not use up
// width.
constexpr std::size_t kFaceWidth = 18;   // qsd_ffce, qsh_ffce, qsl_ffce
// One place is kept back for a terminator: a name keeps at most 63 characters.
constexpr std::size_t kNameWorkArea = 64;

std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Meant for fixed text, numbers and the catalog owner, which the callers limit to 30 characters
// with %.30s. vsnprintf returns the length the full text would have had, so the result is cut to
// the 159 characters that fit in the buffer. Host texts of open length are appended to the
// returned string instead and never pass through here.
std::string format(const char* format, ...) {
    char buffer[160];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n <= 0) return {};
    return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

std::string table_name(const TableEntry* table) {
    // The scan stops at the end of the field, so a name that fills it without a terminator is
    // still read within bounds.
    return std::string(table->name, strnlen(table->name, sizeof table->name));
}

// The table name without its owner.
std::string short_table_name(const TableEntry* table) { return std::string(drv_bare_name(table_name(table))); }

// Takes the text by value, so the host's record keeps its own spelling. This is the counterpart of
// fold_in_place, which changes the record.
std::string folded_up(DriverContext* ctx, std::string text) {
    ora_fold_case(ctx, text.data(), true);
    return text;
}

// Folds a host text in place, within its field.
void fold_in_place(DriverContext* ctx, char* text, std::size_t size, bool upper) {
    // A missing text is left alone. Otherwise the folding is done on a terminated copy and exactly
    // that many characters are written back, so the terminator and whatever follows it in the
    // field stay untouched.
    if (!text) return;
    std::string copy(text, strnlen(text, size));
    ora_fold_case(ctx, copy.data(), upper);
    std::memcpy(text, copy.data(), copy.size());
}

// The names that the statements of one table fold in place.
struct TableNames {
    // Both pointers lead into the host's TableEntry or to the text it refers to, not to copies;
    // folding through them changes what the host sees.
    char* name;   // TableEntry.name
    char* owner;  // TableEntry.owner
};

TableNames names_of(TableEntry* table) {
    // The pointer value is read out of the packed record first, because a packed member may be
    // misaligned and cannot be bound to a reference.
    char* owner = table->owner;  // packed member: copied before use
    return {table->name, owner};
}

void fold_names(DriverContext* ctx, const TableNames& names, bool upper) {
    fold_in_place(ctx, names.name, CATALOG_NAME_SIZE, upper);
    // The owner is reached through a pointer and has no field size here, so SIZE_MAX leaves its
    // terminator as the only limit.
    fold_in_place(ctx, names.owner, SIZE_MAX, upper);
}

const char* flag_text(uint16_t flag, const char* yes, const char* no) { return flag ? yes : no; }

// Prints a signed 16-bit field as its unsigned value. A field of -1 becomes 65535; passed straight
// to %u it would be widened with its sign and print as 4294967295.
unsigned u16(int16_t value) { return static_cast<uint16_t>(value); }

// The face as its column can hold it.
std::string face_of(const FontAttributes& font) { return std::string(font.face, strnlen(font.face, kFaceWidth)); }

using drv::SyntaxWriter;

// ---- existence queries ------------------------------------------------------

// Runs a SELECT on the open cursor and answers whether it found a row.  A
// failed SELECT leaves an Oracle transaction intact, so nothing is rolled
// back: the answer is simply no.
bool found_a_row(DriverContext* ctx, std::string statement) {
    // The statement is taken by value because the query call needs writable text. The answer comes
    // from the cursor's row count after a single fetch, and the fetch's own return value is not
    // looked at.
    ora_catalog_query(ctx, statement.data());
    bool found = false;
    if (ctx->return_code == STATUS_OK) {
        OciArea* cursor = ptr_from_u32<OciArea>(ctx->dbms_handle);
        ofetch(cursor);
        found = cursor->rows_processed != 0;
    } else {
        // The failure is wiped so that it does not become the answer of the save that asked. The
        // caller sees "no row" and goes on to write an INSERT.
        ctx->return_code = STATUS_OK;
        ctx->message[0] = '\0';
    }
    // Runs after a failed SELECT as well as after a good one, so both paths leave through the same
    // release.
    ora_catalog_query_free(ctx);
    return found;
}

bool ora_table_attributes_exist(DriverContext* ctx, SyntaxWriter& w, TableEntry* table, const char* catalog_owner) {
    const TableNames names = names_of(table);
    // short_table_name and names.owner read the record itself, so it has to be folded up before
    // the literals are built. The second fold, with upper false, comes before the query runs. No
    // copy of the earlier spelling is kept, so that second fold is what the record holds
    // afterwards.
    fold_names(ctx, names, true);
    std::string statement = format("SELECT qst_tnam FROM %.30s.qscattbl WHERE qst_tnam = '", catalog_owner);
    statement += w.quoted(short_table_name(table));
    statement += "'  AND qst_ownr = '";
    statement += w.quoted(names.owner);
    statement += "' ";
    fold_names(ctx, names, false);
    return found_a_row(ctx, std::move(statement));
}

bool ora_column_attributes_exist(DriverContext* ctx, SyntaxWriter& w, TableEntry* table, ColumnEntry* column,
                                 const char* catalog_owner) {
    const TableNames names = names_of(table);
    // The column name is folded in the same way as the table's names: up before the statement is
    // built, and again with upper false once all three literals are in it. The key is table, owner
    // and column, the same three that the UPDATE uses in its WHERE clause.
    char* column_name = column->name;
    fold_names(ctx, names, true);
    fold_in_place(ctx, column_name, CATALOG_NAME_SIZE, true);
    std::string statement = format("SELECT qsc_tnam FROM %.30s.qscatcol WHERE qsc_tnam = '", catalog_owner);
    statement += w.quoted(short_table_name(table));
    statement += "'  AND qsc_ownr = '";
    statement += w.quoted(names.owner);
    statement += "'  AND qsc_cnam = '";
    statement += w.quoted(column_name);
    statement += "'";
    fold_names(ctx, names, false);
    fold_in_place(ctx, column_name, CATALOG_NAME_SIZE, false);
    return found_a_row(ctx, std::move(statement));
}

// ---- qscattbl ---------------------------------------------------------------

void ora_update_table_attributes_syntax(DriverContext* ctx, SyntaxWriter& w, TableEntry* table,
                                        const char* catalog_owner) {
    // The fonts are copied out of the packed record, so that their members can be used as ordinary
    // values below.
    const FontAttributes data = table->data_font;
    const FontAttributes heading = table->heading_font;
    const FontAttributes label = table->label_font;
    char* owner = table->owner;
    char* comment = table->comment;
    // Each statement in the stream starts with reset and closes with last_piece; the pieces
    // between them are joined in call order. The spaces and commas inside the pieces are therefore
    // part of the SQL, and a changed piece must still fit its neighbours.
    w.reset();
    w.piece({format("UPDATE %.30s.qscattbl SET ", catalog_owner)});
    // The height keeps its sign, so -12 is written as -12, while the weight on the next line goes
    // out as unsigned.
    w.piece({" qsd_fhgt = ", format("%d, ", data.height)});
    w.piece({" qsd_fwgt = ", format("%u,", u16(data.weight))});
    // The flag text brings its own closing quote and comma. A nonzero italic gives qsd_fitl = 'Y',
    // and zero gives 'N', so the first piece must end in an open quote.
    w.piece({" qsd_fitl = '", flag_text(data.italic, "Y', ", "N', ")});
    w.piece({" qsd_funl = '", flag_text(data.underline, "Y', ", "N', ")});
    w.piece({" qsd_fchr = ", format("%u, ", unsigned(data.char_set))});
    w.piece({" qsd_fptc = ", format("%u, ", unsigned(data.pitch_family))});
    w.piece({" qsd_ffce =  '", w.quoted(face_of(data)), "', "});
    w.piece({" qsh_fhgt = ", format("%d,", heading.height)});
    w.piece({" qsh_fwgt = ", format("%u,", u16(heading.weight))});
    w.piece({" qsh_fitl = '", flag_text(heading.italic, "Y', ", "N', ")});
    w.piece({" qsh_funl = '", flag_text(heading.underline, "Y', ", "N', ")});
    w.piece({" qsh_fchr = ", format("%u, ", unsigned(heading.char_set))});
    w.piece({" qsh_fptc = ", format("%u, ", unsigned(heading.pitch_family))});
    w.piece({" qsh_ffce = '", w.quoted(face_of(heading)), "', "});
    w.piece({" qsl_fhgt = ", format("%d,", label.height)});
    w.piece({" qsl_fwgt = ", format("%u,", u16(label.weight))});
    w.piece({" qsl_fitl = '", flag_text(label.italic, "Y', ", "N', ")});
    w.piece({" qsl_funl = '", flag_text(label.underline, "Y', ", "N', ")});
    w.piece({" qsl_fchr = ", format("%u, ", unsigned(label.char_set))});
    w.piece({" qsl_fptc = ", format("%u, ", unsigned(label.pitch_family))});
    w.piece({" qsl_ffce = '", w.quoted(face_of(label)), "',"});
    w.piece({" qst_cmnt = '", w.quoted(comment), "'"});
    // The keys are folded up on copies, so this statement leaves the record's names as they are.
    // They must be folded the same way as in the INSERT and in the existence query, or the UPDATE
    // would miss the row that the query found.
    w.piece({" WHERE qst_tnam = '", w.quoted(folded_up(ctx, short_table_name(table))), "' "});
    w.last_piece({" AND qst_ownr = '", w.quoted(folded_up(ctx, drv_or_empty(owner))), "' "});
}

void ora_insert_table_attributes_syntax(DriverContext* ctx, SyntaxWriter& w, TableEntry* table,
                                        const char* catalog_owner) {
    const FontAttributes data = table->data_font;
    const FontAttributes heading = table->heading_font;
    const FontAttributes label = table->label_font;
    char* comment = table->comment;
    w.reset();
    w.piece({format("INSERT INTO %.30s.qscattbl(", catalog_owner)});
    w.piece({" qst_tnam,"});
    w.piece({" qst_ownr,"});
    // The 21 font columns stand between the owner and the comment.
    for (const RepositoryColumn& column : repository_table(RepositoryTableId::Tables).columns) {
        // The names come from the shared schema in its order, and the values further down are
        // written by hand. Both must agree: data, heading and label font, each as height, weight,
        // italic, underline, character set, pitch and face. A schema column outside the three font
        // prefixes that is not named by hand here is left out of the INSERT.
        const std::string_view name = column.name;
        if (name.starts_with("qsd_") || name.starts_with("qsh_") || name.starts_with("qsl_"))
            w.piece({" ", name, ","});
    }
    w.piece({" qst_cmnt) "});
    w.piece({" VALUES "});

    const TableNames names = names_of(table);
    // The record is folded up just for the two key values, since both are read from it while the
    // pieces are written.
    fold_names(ctx, names, true);
    w.piece({"('", w.quoted(short_table_name(table)), "', "});
    w.piece({" '", w.quoted(names.owner), "', "});
    fold_names(ctx, names, false);

    // From here the values follow the font columns listed above, seven to a font, and the comment
    // closes the list. Adding or moving one means changing both sides.
    w.piece({format(" %d,", data.height)});
    w.piece({format(" %u,", u16(data.weight))});
    w.piece({flag_text(data.italic, " 'Y',", " 'N',")});
    w.piece({flag_text(data.underline, " 'Y',", " 'N',")});
    w.piece({format(" %u, ", unsigned(data.char_set))});
    w.piece({format(" %u, ", unsigned(data.pitch_family))});
    w.piece({"'", w.quoted(face_of(data)), "', "});
    w.piece({format(" %d, ", heading.height)});
    w.piece({format(" %u, ", u16(heading.weight))});
    w.piece({flag_text(heading.italic, " 'Y',", " 'N',")});
    w.piece({flag_text(heading.underline, " 'Y', ", " 'N', ")});
    w.piece({format(" %u, ", unsigned(heading.char_set))});
    w.piece({format(" %u, ", unsigned(heading.pitch_family))});
    w.piece({"'", w.quoted(face_of(heading)), "', "});
    w.piece({format(" %d, ", label.height)});
    w.piece({format(" %u, ", u16(label.weight))});
    w.piece({flag_text(label.italic, " 'Y', ", " 'N', ")});
    w.piece({flag_text(label.underline, " 'Y',", " 'N',")});
    w.piece({format(" %u, ", unsigned(label.char_set))});
    w.piece({format(" %u, ", unsigned(label.pitch_family))});
    w.piece({"'", w.quoted(face_of(label)), "', "});
    w.last_piece({"'", w.quoted(comment), "')"});
}

// ---- qscatcol ---------------------------------------------------------------

void ora_update_column_attributes_syntax(DriverContext* ctx, SyntaxWriter& w, TableEntry* table, ColumnEntry* column,
                                         const char* catalog_owner) {
    // The attributes are gathered once into a plain structure, and the pieces below read from that
    // rather than from the record.
    const DrvColumnAttributes c = drv_column_attributes(column);
    char* owner = table->owner;
    w.reset();
    w.piece({format("UPDATE %.30s.qscatcol SET ", catalog_owner)});
    w.piece({" qsc_labl = '", w.quoted(c.label), "', "});
    // Positions, justification, case, height and width are all printed through u16, so a negative
    // field is stored as its unsigned 16-bit value.
    w.piece({format(" qsc_lpos = %u, ", u16(c.label_position))});
    w.piece({" qsc_hdr = '", w.quoted(c.heading), "',"});
    w.piece({format(" qsc_hpos = %u, ", u16(c.heading_position))});
    w.piece({format(" qsc_jtfy = %u, ", u16(c.justify))});
    w.piece({" qsc_mask = '", w.quoted(c.mask), "', "});
    w.piece({format(" qsc_case = %u,", u16(c.case_))});
    w.piece({format(" qsc_hght = %u, ", u16(c.height))});
    w.piece({format(" qsc_wdth = %u, ", u16(c.width))});
    w.piece({" qsc_ptrn = '", w.quoted(c.pattern), "', "});
    w.piece({c.bitmap ? " qsc_bmap = 'Y', " : " qsc_bmap= 'N', "});
    w.piece({" qsc_init = '", w.quoted(c.initial), "',"});
    w.piece({" qsc_edit = '", w.quoted(c.edit_style), "',"});
    w.piece({" qsc_cmnt = '", w.quoted(c.comment), "' "});
    w.piece({" WHERE qsc_ownr = '", w.quoted(folded_up(ctx, drv_or_empty(owner))), "' "});
    w.piece({" AND qsc_tnam = '", w.quoted(folded_up(ctx, short_table_name(table))), "' "});
    // The length is limited to the name field before folding, and the folding works on this copy,
    // not on the host's column.
    const std::string name(drv_or_empty(c.name), strnlen(drv_or_empty(c.name), CATALOG_NAME_SIZE));
    w.last_piece({" AND qsc_cnam = '", w.quoted(folded_up(ctx, name)), "' "});
}

void ora_insert_column_attributes_syntax(DriverContext* ctx, SyntaxWriter& w, TableEntry* table, ColumnEntry* column,
                                         const char* catalog_owner) {
    const DrvColumnAttributes c = drv_column_attributes(column);
    w.reset();
    w.piece({format("INSERT INTO %.30s.qscatcol(", catalog_owner)});
    // Seventeen columns, matched by position with the values below: three keys, then fourteen
    // attributes from label to comment. A column added here needs its value at the same place.
    for (const char* name : {"qsc_tnam,", "qsc_ownr,", "qsc_cnam,", "qsc_labl,", "qsc_lpos,", "qsc_hdr,",
                             "qsc_hpos,", "qsc_jtfy,", "qsc_mask,", "qsc_case,", "qsc_hght,", "qsc_wdth,",
                             "qsc_ptrn,", "qsc_bmap,", "qsc_init,", "qsc_edit,", "qsc_cmnt"})
        w.piece({name});
    w.piece({")VALUES "});

    const TableNames names = names_of(table);
    // Table name, owner and column name are each folded up just before their value is written and
    // folded again with upper false right after it. The literal has to be taken between the two
    // calls.
    fold_in_place(ctx, names.name, CATALOG_NAME_SIZE, true);
    w.piece({"('", w.quoted(short_table_name(table)), "', "});
    fold_in_place(ctx, names.name, CATALOG_NAME_SIZE, false);
    fold_in_place(ctx, names.owner, SIZE_MAX, true);
    w.piece({" '", w.quoted(names.owner), "', "});
    fold_in_place(ctx, names.owner, SIZE_MAX, false);
    fold_in_place(ctx, c.name, CATALOG_NAME_SIZE, true);
    w.piece({" '", w.quoted(c.name), "', "});
    fold_in_place(ctx, c.name, CATALOG_NAME_SIZE, false);

    w.piece({" '", w.quoted(c.label), "', "});
    w.piece({format(" %u, ", u16(c.label_position))});
    w.piece({" '", w.quoted(c.heading), "', "});
    w.piece({format(" %u, ", u16(c.heading_position))});
    w.piece({format(" %u, ", u16(c.justify))});
    w.piece({" '", w.quoted(c.mask), "', "});
    w.piece({format(" %u, ", u16(c.case_))});
    w.piece({format(" %u, ", u16(c.height))});
    w.piece({format(" %u, ", u16(c.width))});
    w.piece({" '", w.quoted(c.pattern), "', "});
    w.piece({c.bitmap ? " 'Y', " : " 'N', "});
    w.piece({" '", w.quoted(c.initial), "',"});
    w.piece({"'", w.quoted(c.edit_style), "',"});
    w.last_piece({"'", w.quoted(c.comment), "')"});
}

// ---- qscatedt ---------------------------------------------------------------

std::string work_text(SyntaxWriter& w, const char* extra, const char* after_quote) {
    // A missing or empty text becomes the bare word NULL, not an empty literal. Its trailing space
    // matters in the UPDATE, where the word "where" follows directly. For other texts the caller's
    // after_quote supplies the closing quote, with a space where one is needed.
    if (!extra || !*extra) return "NULL ";
    return "'" + w.quoted(extra) + after_quote;
}

// Reads through the connection without testing it. The row builders are handed out in
// ora_save_edit_styles, after stream_of has returned a connection.
const char* edit_style_owner(DriverContext* ctx) { return ora_connection(ctx)->catalog_owner; }

std::string ora_insert_edit_style_row_syntax(DriverContext* ctx, SyntaxWriter& w, const CatalogStyleEntry* row) {
    const char* catalog_owner = edit_style_owner(ctx);
    const int32_t counter = row->counter;
    const int32_t flag = row->flag;
    // There is no column list, so the values must stand in the table's own column order: name,
    // edit text, type, counter, sequence, flag, work text. The seed rows written when the table is
    // created use the same order.
    std::string text = format("INSERT INTO %.30s.qscatedt values('", catalog_owner);
    text += w.quoted(row->name);
    text += "', '";
    text += w.quoted(row->text);
    text += format("', %d, %ld, %d, %ld, ", row->type, static_cast<long>(counter), row->sequence,
                   static_cast<long>(flag));
    text += work_text(w, row->extra, "'");
    text += " )";
    return text;
}

std::string ora_update_edit_style_row_syntax(DriverContext* ctx, SyntaxWriter& w, CatalogStyleEntry* row,
                                             const CatalogStyleEntry* stored) {
    const char* catalog_owner = edit_style_owner(ctx);
    const int32_t counter = stored->counter;
    // The counter acts as a version of the row. With a stored counter of 4 the statement sets 5
    // and asks for qse_cntr = 4, so it matches nothing if the row has moved on since it was read.
    // The addition is unsigned so that 2147483647 wraps to -2147483648 instead of overflowing a
    // signed type.
    const int32_t next = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
    const int32_t flag = row->flag;
    std::string text = format("UPDATE %.30s.qscatedt ", catalog_owner);
    text += "set qse_edit = '";
    text += w.quoted(row->text);
    text += "', qse_type = ";
    text += format("%d ", row->type);
    text += ", qse_cntr = ";
    text += format("%ld ", static_cast<long>(next));
    text += ", qse_flag = ";
    text += format("%ld ", static_cast<long>(flag));
    text += ", qse_work = ";
    text += work_text(w, row->extra, "' ");
    text += "where qse_name = '";
    // Name, counter and sequence all come from the stored row, because they must find the row as
    // it is in the table. The name is not among the columns set, so this statement cannot rename a
    // style.
    text += w.quoted(stored->name);
    text += "' and  qse_cntr =  ";
    text += format("%ld ", static_cast<long>(counter));
    text += " and qse_seqn =  ";
    text += format("%d ", stored->sequence);
    // The host's row takes the new counter as soon as the text is built, not when the statement is
    // run, so a later save starts from the number written here.
    row->counter = next;
    return text;
}

std::string ora_delete_edit_style_row_syntax(DriverContext* ctx, SyntaxWriter& w, const CatalogStyleEntry* stored) {
    const char* catalog_owner = edit_style_owner(ctx);
    // The same three-part key as the UPDATE: a row whose counter has changed since it was read is
    // not deleted.
    const int32_t counter = stored->counter;
    std::string text = format("delete from %.30s.qscatedt where qse_name = '", catalog_owner);
    text += w.quoted(stored->name);
    text += "' and  qse_cntr =  ";
    text += format("%ld ", static_cast<long>(counter));
    text += " and  qse_seqn =  ";
    text += format("%d ", stored->sequence);
    return text;
}

// The order is fixed by position: insert, update, delete. drv_write_edit_styles receives these
// builders and the stream, which keeps the Oracle spelling of the rows in this file.
constexpr DrvEditRowBuilders kEditRowBuilders = {ora_insert_edit_style_row_syntax, ora_update_edit_style_row_syntax,
                                                 ora_delete_edit_style_row_syntax};

}  // namespace

// ---- the syntax stream ------------------------------------------------------

void ora_syntax_begin(DriverContext* ctx, uint16_t lines) {
    // Reports nothing itself. Without a connection, or when the host gives no buffer, the
    // following stream_of finds that out and sets the command's answer.
    OraConnection* conn = ora_connection(ctx);
    if (!conn) return;
    // The host call gets the whole context, so a missing window is filled in before it, with the
    // active one. The value stays in word_arg afterwards.
    if (ctx->word_arg == 0) ctx->word_arg = GetActiveWindow();
    conn->syntax_buffer = host_syntax_begin(ctx, lines);
}

void ora_syntax_end(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn) return;
    // The pointer is cleared after the buffer is freed, so a later command cannot take a dead
    // stream for an open one. With no open buffer nothing is freed, which lets a failed begin be
    // followed by an end.
    if (conn->syntax_buffer) host_syntax_free(ctx, conn->syntax_buffer);
    conn->syntax_buffer = nullptr;
}

// ---- table and column attributes --------------------------------------------

namespace {

// The connection and its open stream, or NULL with the command's answer set.
OraConnection* stream_of(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn) {
        drv_fail_with(ctx, ORA_STR_NOT_CONNECTED, 254);
        return nullptr;
    }
    // A missing buffer after ora_syntax_begin means that the host could not supply one, hence the
    // memory message rather than the connection's.
    if (!conn->syntax_buffer) {
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        return nullptr;
    }
    return conn;
}

TableEntry* first_table(DriverContext* ctx) {
    // Just the head of the list is used. NULL stands for a missing list, an empty one, or a head
    // without an item, and the callers answer all three as a missing argument.
    const HostList* list = ptr_from_u32<HostList>(ctx->first_arg);
    return list && list->head ? static_cast<TableEntry*>(list->head->item) : nullptr;
}

}  // namespace

// Expects an open stream. The UPDATE and INSERT statements are written to it and not run here,
// while the existence queries that choose between them do run at once on the cursor.
void ora_save_catalog_attributes(DriverContext* ctx) {
    ctx->return_code = STATUS_OK;
    OraConnection* conn = stream_of(ctx);
    if (!conn) return;
    TableEntry* table = first_table(ctx);
    if (!table) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    const char* owner = conn->catalog_owner;
    SyntaxWriter w(ctx, conn->syntax_buffer);
    // Without an open cursor nothing can be asked, so every row becomes an INSERT, just as when
    // the caller turns the queries off.
    const bool ask = ctx->dbms_handle != 0 && ctx->fifth_arg != kSkipExistenceQueries;

    w.reset();
    if (ask && ora_table_attributes_exist(ctx, w, table, owner))
        ora_update_table_attributes_syntax(ctx, w, table, owner);
    else
        ora_insert_table_attributes_syntax(ctx, w, table, owner);

    const HostList* columns = table->columns;
    // A table without a column list still gets its own row and the commit. Nodes that carry no
    // item are passed over, and each column is asked about separately, so one save can mix updates
    // and inserts.
    for (const HostListNode* node = columns ? columns->head : nullptr; node; node = node->next) {
        auto* column = static_cast<ColumnEntry*>(node->item);
        if (!column) continue;
        if (ask && ora_column_attributes_exist(ctx, w, table, column, owner))
            ora_update_column_attributes_syntax(ctx, w, table, column, owner);
        else
            ora_insert_column_attributes_syntax(ctx, w, table, column, owner);
    }

    // The commit goes into the stream as a statement of its own after all the rows, so it takes
    // effect when the stream is run.
    w.reset();
    w.last_piece({"COMMIT WORK"});
}

// Writes two DELETE statements, one for the table's row and one for all its column rows, without
// asking first whether they exist. Unlike the save, it adds no COMMIT to the stream.
void ora_delete_catalog_attributes(DriverContext* ctx, int old_name) {
    ctx->return_code = STATUS_OK;
    OraConnection* conn = stream_of(ctx);
    if (!conn) return;
    TableEntry* table = first_table(ctx);
    if (!table) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    const char* catalog_owner = conn->catalog_owner;
    const char* previous = table->old_name;
    const char* owner = table->owner;
    // The work area of a name: longer names are cut.
    auto work_copy = [ctx](std::string_view text) {
        // The cut comes before the folding and before the quotes are doubled, so it can never
        // split a doubled quote.
        return folded_up(ctx, std::string(text.substr(0, kNameWorkArea - 1)));
    };
    // A nonzero old_name selects the name kept in the record's old_name, so that rows stored under
    // it can be removed; otherwise the current name is used. Both lose their owner prefix, since
    // the owner is matched in its own column.
    const std::string name = work_copy(old_name ? drv_bare_name(drv_or_empty(previous)) : short_table_name(table));
    const std::string owner_name = work_copy(drv_or_empty(owner));
    SyntaxWriter w(ctx, conn->syntax_buffer);

    w.reset();
    w.piece({format("DELETE FROM %.30s.qscattbl WHERE ", catalog_owner)});
    w.piece({" qst_tnam = '", w.quoted(name), "' "});
    w.last_piece({" AND qst_ownr = '", w.quoted(owner_name), "'"});

    w.reset();
    w.piece({format("DELETE FROM %.30s.qscatcol WHERE ", catalog_owner)});
    w.piece({" qsc_tnam = '", w.quoted(name), "'"});
    w.last_piece({" AND qsc_ownr = '", w.quoted(owner_name), "'"});
}

void ora_syntax_save_catalog_attributes(DriverContext* ctx) {
    // The end call runs whatever the save answered, so a save that stops on a missing table still
    // gives the stream back.
    ora_syntax_begin(ctx, kSaveAttributesLines);
    ora_save_catalog_attributes(ctx);
    ora_syntax_end(ctx);
}

void ora_syntax_delete_catalog_attributes(DriverContext* ctx, int old_name) {
    ora_syntax_begin(ctx, kDeleteAttributesLines);
    ora_delete_catalog_attributes(ctx, old_name);
    ora_syntax_end(ctx);
}

// ---- edit styles ------------------------------------------------------------

void ora_save_edit_styles(DriverContext* ctx) {
    ctx->return_code = STATUS_OK;
    const HostList* rows = ptr_from_u32<HostList>(ctx->first_arg);
    // Checked before the stream is opened, because the size of the stream is worked out from these
    // rows.
    if (!rows) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    ora_syntax_begin(ctx, drv_edit_style_lines(rows, kEditStyleLines));
    OraConnection* conn = stream_of(ctx);
    // Returning without ora_syntax_end leaks nothing: at this point there is either no connection
    // or no buffer.
    if (!conn) return;
    SyntaxWriter w(ctx, conn->syntax_buffer);
    drv_write_edit_styles(ctx, w, kEditRowBuilders);
    ora_syntax_end(ctx);
}

// Works directly on the cursor instead of the syntax stream and commits by itself. It selects by
// name alone, without counter or sequence, so every row of the style goes.
void ora_delete_edit_style(DriverContext* ctx) {
    ctx->return_code = STATUS_OK;
    OraConnection* conn = ora_connection(ctx);
    if (!conn || !ctx->dbms_handle) {
        drv_fail_with(ctx, ORA_STR_NOT_CONNECTED, 254);
        return;
    }
    char* name = ctx->text;
    if (!name) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);  // a delete that names no style
    // Sized from the quoted name, however long the host's text is.
    std::string statement = format("DELETE FROM %.30s.qscatedt where qse_name = '", conn->catalog_owner);
    // The quoting service takes its input from first_arg and leaves its answer in result. The
    // caller's first_arg is therefore put aside and given back, and result is zeroed so that the
    // quoted text is not mistaken for the result of this command.
    const uint32_t first_arg = ctx->first_arg;
    ctx->first_arg = u32_from_ptr(drv_or_empty(name));
    host_quote_literal(ctx);
    statement += drv_or_empty(ptr_from_u32<const char>(ctx->result));
    statement += "'";
    ctx->first_arg = first_arg;
    ctx->result = 0;

    // The statement is a local string, so text may point at it just until the function ends; the
    // host's pointer is put back on the last line, after success and failure alike.
    ctx->text = statement.data();
    ora_prepare(ctx, false, false);
    // Each step runs only if the one before it succeeded, so a failed parse is never executed and
    // a failed DELETE is never committed. A failure at any of the three leads to the rollback
    // below.
    if (ctx->return_code == STATUS_OK) ora_execute(ctx, false);
    if (ctx->return_code == STATUS_OK) ora_commit(ctx);
    if (ctx->return_code != STATUS_OK) {
        // The error of the DELETE (or the commit) is the answer, not the rollback's.
        const DrvKeptError error = drv_keep_error(ctx);
        ora_rollback(ctx);
        drv_restore_error(ctx, error);
    }
    ctx->text = name;
}
