// Writes of the attribute repository: the statements that store and delete
// the attributes of a table and its columns, and the rows of an edit style,
// go to the host's syntax stream for the host to run; an edit style is
// deleted at once, inside a transaction.
//
// Every text, name and face name between single quotes is written as a
// string literal with its quotes doubled, a face name cut to its column's
// width first; the names inside OBJECT_ID("...") are delimited where they
// need it and their double quotes doubled.  The catalog owner is the
// connection's, a plain identifier checked with the DBParm ("dbo" without a
// connection record).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "db/common/drv_lists.h"
#include "db/common/catalog_records.h"
#include "db/common/drv_column_attributes.h"
#include "db/common/drv_edit_styles.h"
#include "db/common/drv_messages.h"
#include "db/common/drv_syntax.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/common/repository_schema.h"
#include "db/mssql/mss_catalog_text.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_names.h"

namespace {

using drv::SyntaxWriter;

constexpr uint16_t kSaveAttributesLines = 90;
constexpr uint16_t kDeleteAttributesLines = 30;
constexpr uint16_t kEditStyleLines = 30;
constexpr uint32_t kRowsDoNotExist = 42;  // fifth_arg of code 45: nothing stored yet

std::string number(int16_t value) { return std::to_string(value); }
std::string unsigned_number(int16_t value) { return std::to_string(static_cast<uint16_t>(value)); }
std::string unsigned_number(uint16_t value) { return std::to_string(value); }
std::string unsigned_number(uint8_t value) { return std::to_string(static_cast<unsigned>(value)); }

const char* flag_text(uint16_t flag, const char* yes, const char* no) { return flag ? yes : no; }

// The host's names of one table, copied out of the packed record.
struct TableNames {
    std::string name;
    std::string owner;
};

TableNames names_of(const TableEntry* table) {
    const char* owner = table->owner;
    return {std::string(table->name, strnlen(table->name, sizeof table->name)), drv_or_empty(owner)};
}

// The table's key in the WHERE clause of a statement of the stream.
std::string table_key(SyntaxWriter& w, const char* name_column, const char* owner_column, const TableNames& names) {
    return std::string(name_column) + " = '" + w.quoted(names.name) + "' AND " + owner_column + " = '" +
           w.quoted(names.owner) + "'";
}

// The table's id as the server finds it, written in the stream.
std::string object_id_of(DriverContext* ctx, const TableNames& names) {
    std::string argument;
    mss_append_argument(argument,
                        mss_delimited_name(ctx, names.owner) + "." + mss_delimited_name(ctx, names.name));
    return "OBJECT_ID(\"" + argument + "\")";
}

// The pieces of the target list of an INSERT: the table's columns in order,
// the first after " (", the last closed with `close`.
void column_list(SyntaxWriter& w, RepositoryTableId table, const char* close) {
    const auto columns = repository_table(table).columns;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const bool last = i + 1 == columns.size();
        w.piece({i == 0 ? " (" : "", columns[i].name, last ? close : ", "});
    }
}

// ---- existence probes -------------------------------------------------------

// Runs a probe and answers whether its first result announced rows.  A
// probe that fails to execute counts as a missing row: its messages are
// dropped, so that the INSERT the host will run reports what is wrong.  A
// failing cancel is the command's error and stops the save.
bool row_announced(DriverContext* ctx, const std::string& sql) {
    const DBPROC dbproc = mss_dbproc(ctx);
    bool announced = false;
    if (dbcmd(dbproc, sql.c_str()) == SUCCEED && dbsqlexec(dbproc) == SUCCEED)
        announced = dbresults(dbproc) != FAIL && dbapi_rows_returned(dbproc);
    mss_cancel(ctx);
    if (ctx->return_code != STATUS_OK) return false;
    mss_discard_messages(ctx);
    return announced;
}

bool mss_table_row_exists(DriverContext* ctx, const TableNames& names) {
    std::string sql = "SELECT qst_tid FROM " + mss_repository_table_name(ctx, REPOSITORY_TABLE_TABLES) + " WHERE qst_tnam = '";
    drv_append_literal(sql, names.name);
    sql += "' AND qst_ownr = '";
    drv_append_literal(sql, names.owner);
    sql += "'";
    return row_announced(ctx, sql);
}

bool mss_column_row_exists(DriverContext* ctx, const TableNames& names, const char* column) {
    std::string sql =
        "SELECT qsc_tid FROM " + mss_repository_table_name(ctx, REPOSITORY_TABLE_COLUMNS) + " WHERE qsc_tnam = '";
    drv_append_literal(sql, names.name);
    sql += "' AND qsc_ownr = '";
    drv_append_literal(sql, names.owner);
    sql += "' AND qsc_cnam = '";
    drv_append_literal(sql, column);
    sql += "'";
    return row_announced(ctx, sql);
}

// ---- qscattbl ---------------------------------------------------------------

struct FontGroup {
    const char* prefix;
    FontAttributes font;
};

// The face as its column can hold it.
std::string face_of(const FontAttributes& font) {
    const std::size_t width = repository_column(RepositoryTableId::Tables, "qsd_ffce")->type.length;
    return std::string(font.face, strnlen(font.face, width));
}

void update_font_group(SyntaxWriter& w, const FontGroup& g) {
    const std::string p = g.prefix;
    w.piece({p + "fhgt = " + number(g.font.height) + ", "});
    w.piece({p + "fwgt = " + unsigned_number(g.font.weight) + " ,"});
    w.piece({p + "fitl = '", flag_text(g.font.italic, "Y', ", "N', ")});
    w.piece({p + "funl = '", flag_text(g.font.underline, "Y', ", "N', ")});
    w.piece({p + "fchr = " + unsigned_number(g.font.char_set) + ", "});
    w.piece({p + "fptc = " + unsigned_number(g.font.pitch_family) + ", "});
    w.piece({p + "ffce = '", w.quoted(face_of(g.font)), "', "});
}

void insert_font_group(SyntaxWriter& w, const FontGroup& g, const char* weight_end) {
    w.piece({" " + number(g.font.height) + ", "});
    w.piece({" " + unsigned_number(g.font.weight) + weight_end});
    w.piece({flag_text(g.font.italic, " 'Y', ", " 'N', ")});
    w.piece({flag_text(g.font.underline, " 'Y', ", " 'N', ")});
    w.piece({" " + unsigned_number(g.font.char_set) + ", "});
    w.piece({" " + unsigned_number(g.font.pitch_family) + ", "});
    w.piece({" '", w.quoted(face_of(g.font)), "', "});
}

void mss_update_table_row_text(DriverContext* ctx, const TableEntry* table, SyntaxWriter& w) {
    const FontGroup groups[] = {{"qsd_", table->data_font}, {"qsh_", table->heading_font}, {"qsl_", table->label_font}};
    const char* comment = table->comment;
    w.reset();
    w.piece({"UPDATE " + mss_repository_table_name(ctx, REPOSITORY_TABLE_TABLES) + " SET "});
    if (groups[0].font.weight != 0 || groups[1].font.weight != 0)
        for (const FontGroup& g : groups) update_font_group(w, g);
    w.piece({"qst_cmnt = '", w.quoted(comment), "'"});
    w.last_piece({" WHERE " + table_key(w, "qst_tnam", "qst_ownr", names_of(table))});
}

void mss_insert_table_row_text(DriverContext* ctx, const TableEntry* table, SyntaxWriter& w) {
    const FontGroup groups[] = {{"qsd_", table->data_font}, {"qsh_", table->heading_font}, {"qsl_", table->label_font}};
    const char* comment = table->comment;
    const TableNames names = names_of(table);
    w.reset();
    w.piece({"INSERT INTO " + mss_repository_table_name(ctx, REPOSITORY_TABLE_TABLES)});
    column_list(w, RepositoryTableId::Tables, ")   ");
    w.piece({"VALUES "});
    w.piece({" ( '", w.quoted(names.name), "', "});
    w.piece({object_id_of(ctx, names) + ", "});
    w.piece({" '", w.quoted(names.owner), "', "});
    for (const FontGroup& g : groups) insert_font_group(w, g, &g == &groups[2] ? " ," : ", ");
    w.last_piece({"'", w.quoted(comment), "')"});
}

// ---- qscatcol ---------------------------------------------------------------

void mss_update_column_row_text(DriverContext* ctx, const TableEntry* table, const ColumnEntry* column,
                                SyntaxWriter& w) {
    const DrvColumnAttributes c = drv_column_attributes(column);
    w.reset();
    w.piece({"UPDATE " + mss_repository_table_name(ctx, REPOSITORY_TABLE_COLUMNS) + " SET "});
    w.piece({"qsc_labl = '", w.quoted(c.label), "', "});
    w.piece({"qsc_lpos = " + unsigned_number(c.label_position) + " ,"});
    w.piece({"qsc_hdr = '", w.quoted(c.heading), "', "});
    w.piece({"qsc_hpos = " + unsigned_number(c.heading_position) + " ,"});
    w.piece({"qsc_jtfy = " + unsigned_number(c.justify) + " ,"});
    w.piece({"qsc_mask = '", w.quoted(c.mask), "', "});
    w.piece({"qsc_case = " + unsigned_number(c.case_) + " ,"});
    w.piece({"qsc_hght = " + unsigned_number(c.height) + " ,"});
    w.piece({"qsc_wdth = " + unsigned_number(c.width) + " ,"});
    w.piece({"qsc_ptrn = '", w.quoted(c.pattern), "', "});
    w.piece({c.bitmap ? "qsc_bmap = 'Y', " : "qsc_bmap = 'N', "});
    w.piece({"qsc_init = '", w.quoted(c.initial), "', "});
    w.piece({"qsc_cmnt = '", w.quoted(c.comment), "', "});
    w.piece({"qsc_edit = '", w.quoted(c.edit_style), "' "});
    w.piece({" WHERE " + table_key(w, "qsc_tnam", "qsc_ownr", names_of(table))});
    w.last_piece({" AND qsc_cnam = '", w.quoted(c.name), "'"});
}

void mss_insert_column_row_text(DriverContext* ctx, const TableEntry* table, const ColumnEntry* column,
                                SyntaxWriter& w) {
    const DrvColumnAttributes c = drv_column_attributes(column);
    const TableNames names = names_of(table);
    w.reset();
    w.piece({"INSERT INTO " + mss_repository_table_name(ctx, REPOSITORY_TABLE_COLUMNS)});
    column_list(w, RepositoryTableId::Columns, ") ");
    w.piece({" VALUES "});
    w.piece({" ( '", w.quoted(names.name), "', "});
    w.piece({" " + object_id_of(ctx, names) + ", "});
    w.piece({" '", w.quoted(names.owner), "', "});
    w.piece({" '", w.quoted(c.name), "', "});
    w.piece({unsigned_number(c.column_number) + ", "});
    w.piece({" '", w.quoted(c.label), "', "});
    w.piece({unsigned_number(c.label_position) + " ,"});
    w.piece({" '", w.quoted(c.heading), "', "});
    w.piece({unsigned_number(c.heading_position) + ", "});
    w.piece({unsigned_number(c.justify) + " ,"});
    w.piece({" '", w.quoted(c.mask), "', "});
    w.piece({unsigned_number(c.case_) + " ,"});
    w.piece({unsigned_number(c.height) + " ,"});
    w.piece({unsigned_number(c.width) + " ,"});
    w.piece({" '", w.quoted(c.pattern), "', "});
    w.piece({c.bitmap ? "'Y', " : "'N', "});
    w.piece({" '", w.quoted(c.initial), "', "});
    w.piece({" '", w.quoted(c.comment), "', "});
    w.piece({" '", w.quoted(c.edit_style), "', "});
    w.last_piece({"'') "});
}

// ---- qscatedt ---------------------------------------------------------------

std::string mss_insert_edit_row_text(DriverContext* ctx, SyntaxWriter& w, const CatalogStyleEntry* row) {
    const int32_t counter = row->counter;
    const int32_t flag = row->flag;
    return "insert into " + mss_repository_table_name(ctx, REPOSITORY_TABLE_EDIT_STYLES) + " values('" +
           w.quoted(row->name) + "', '" + w.quoted(row->text) + "', " + unsigned_number(row->type) + ", " +
           std::to_string(static_cast<uint32_t>(counter)) + ", " + unsigned_number(row->sequence) + ", " +
           std::to_string(flag) + ", '" + w.quoted(row->extra) + "'" + " )";
}

// The stored row's key: changed only while its counter is the one read.
std::string stored_row_key(SyntaxWriter& w, const CatalogStyleEntry* stored) {
    const int32_t counter = stored->counter;
    return " where qse_name = '" + w.quoted(stored->name) + "' and  qse_cntr =  " +
           std::to_string(static_cast<uint32_t>(counter)) + " " + " and  qse_seqn =  " +
           unsigned_number(stored->sequence) + " ";
}

std::string mss_update_edit_row_text(DriverContext* ctx, SyntaxWriter& w, CatalogStyleEntry* row,
                                     const CatalogStyleEntry* stored) {
    const uint32_t next = static_cast<uint32_t>(stored->counter) + 1u;
    row->counter = static_cast<int32_t>(next);
    const int32_t flag = row->flag;
    return "update " + mss_repository_table_name(ctx, REPOSITORY_TABLE_EDIT_STYLES) + " set qse_edit = '" +
           w.quoted(row->text) + "', qse_type = " + " " + unsigned_number(row->type) + " " + ", qse_cntr = " +
           std::to_string(next) + " " + ", qse_flag = " + std::to_string(flag) + " " + ", qse_work = '" +
           w.quoted(row->extra) + "'" + stored_row_key(w, stored);
}

std::string mss_delete_edit_row_text(DriverContext* ctx, SyntaxWriter& w, const CatalogStyleEntry* stored) {
    return "Delete from " + mss_repository_table_name(ctx, REPOSITORY_TABLE_EDIT_STYLES) + stored_row_key(w, stored);
}

constexpr DrvEditRowBuilders kEditRowBuilders = {mss_insert_edit_row_text, mss_update_edit_row_text,
                                                 mss_delete_edit_row_text};

// ---- the stream -------------------------------------------------------------

// The host's syntax stream for one command, released at its end.  Without
// one the command answers "Not Enough memory".
class Stream {
public:
    Stream(DriverContext* ctx, uint16_t lines) : ctx_(ctx), buffer_(host_syntax_begin(ctx, lines)), writer_(ctx, buffer_) {
        if (!buffer_) mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
    }
    ~Stream() {
        if (buffer_) host_syntax_free(ctx_, buffer_);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    bool open() const { return buffer_ != nullptr; }
    SyntaxWriter& writer() { return writer_; }

private:
    DriverContext* ctx_;
    SyntaxBuffer* buffer_;
    SyntaxWriter writer_;
};

}  // namespace

void mss_write_attributes(DriverContext* ctx) {
    ctx->return_code = STATUS_OK;
    const TableEntry* table = drv_first_table(ctx);
    if (!table) return;
    Stream stream(ctx, kSaveAttributesLines);
    if (!stream.open()) return;
    SyntaxWriter& w = stream.writer();
    const bool probe = ctx->dbms_handle != 0 && ctx->fifth_arg != kRowsDoNotExist;
    const TableNames names = names_of(table);

    w.reset();
    const bool table_row = probe && mss_table_row_exists(ctx, names);
    if (ctx->return_code != STATUS_OK) return;
    if (table_row) mss_update_table_row_text(ctx, table, w);
    else mss_insert_table_row_text(ctx, table, w);

    const HostList* columns = table->columns;
    for (const HostListNode* node = columns ? columns->head : nullptr; node; node = node->next) {
        const auto* column = static_cast<const ColumnEntry*>(node->item);
        if (!column) continue;
        const char* column_name = column->name;
        const bool column_row = probe && mss_column_row_exists(ctx, names, drv_or_empty(column_name));
        if (ctx->return_code != STATUS_OK) return;
        if (column_row) mss_update_column_row_text(ctx, table, column, w);
        else mss_insert_column_row_text(ctx, table, column, w);
    }
}

// Code 150 follows a rename: the rows of the table's previous name go.
void mss_delete_attributes(DriverContext* ctx, int16_t flag) {
    ctx->return_code = STATUS_OK;
    const TableEntry* table = drv_first_table(ctx);
    if (!table) return;
    Stream stream(ctx, kDeleteAttributesLines);
    if (!stream.open()) return;
    SyntaxWriter& w = stream.writer();
    TableNames names = names_of(table);
    if (flag) {
        const char* old_name = table->old_name;
        names.name = drv_or_empty(old_name);
    }

    w.reset();
    w.piece({"DELETE FROM " + mss_repository_table_name(ctx, REPOSITORY_TABLE_TABLES) + " WHERE "});
    w.last_piece({table_key(w, "qst_tnam", "qst_ownr", names)});
    w.reset();
    w.piece({"DELETE FROM " + mss_repository_table_name(ctx, REPOSITORY_TABLE_COLUMNS) + " WHERE "});
    w.last_piece({table_key(w, "qsc_tnam", "qsc_ownr", names)});
}

void drv_write_edit_styles(DriverContext* ctx) {
    ctx->return_code = STATUS_OK;
    Stream stream(ctx, drv_edit_style_lines(ptr_from_u32<HostList>(ctx->first_arg), kEditStyleLines));
    if (!stream.open()) return;
    drv_write_edit_styles(ctx, stream.writer(), kEditRowBuilders);
}

void mss_delete_edit_style(DriverContext* ctx) {
    ctx->return_code = STATUS_OK;
    if (mss_refused_without_connection(ctx)) return;
    // Without the transaction the delete still runs, on its own.
    mss_exec_text(ctx, "begin tran");
    ctx->return_code = STATUS_OK;
    ctx->message[0] = '\0';

    // Sized from the quoted name, however long the host's text is.
    const char* name = ctx->text;
    std::string sql = "delete from " + mss_repository_table_name(ctx, REPOSITORY_TABLE_EDIT_STYLES) + " where qse_name = '";
    drv_append_literal(sql, drv_or_empty(name));
    sql += "'";
    if (mss_run_batch(ctx, sql.c_str())) {
        mss_exec_text(ctx, "commit tran");
        return;
    }
    // The delete's error is the answer, not the rollback's.
    const DrvKeptError error = drv_keep_error(ctx);
    mss_exec_text(ctx, "rollback tran");
    drv_restore_error(ctx, error);
}
