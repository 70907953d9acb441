// Reads of the extended-attribute repository on a SQL Server connection:
// the presentation attributes of a table and of a column, the three style
// libraries, and the tests that tell the repository's tables and columns.
//
// Every statement names the tables under the connection's catalog owner
// (a plain identifier, checked when the DBParm was applied); table, owner
// and column names between single quotes are string literals with their
// quotes doubled.  An attribute read changes its entry only when it read
// without a failure; after one, the copies it made are given back.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/drv_keys.h"
#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/common/repository_schema.h"
#include "db/mssql/mss_catalog_text.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_driver.h"
#include "db/mssql/mss_names.h"

namespace {

constexpr DBINT kTextBuffer = 256;
constexpr DBINT kStyleNameBuffer = 31;  // display format and validation rule names too
constexpr DBINT kStyleTextBuffer = 255;
constexpr int kCatalogMissingLimit = 255;

std::string qualified(const DriverContext* ctx, RepositoryTableId id) {
    return mss_repository_table_name(ctx, repository_table(id).name);
}

// The condition's text and the value as a string literal after it.
void append_equals(std::string& sql, const char* condition, const char* value) {
    sql += condition;
    sql += '\'';
    drv_append_literal(sql, drv_or_empty(value));
    sql += '\'';
}

bool has_value(DBPROC dbproc, int16_t column) { return dbdatlen(dbproc, column) != 0; }

// A read that cannot run says first that the tables are missing; the
// server's own message replaces this when it queued one.
void catalog_missing(DriverContext* ctx) {
    drv_load_message(ctx, MSS_STR_CATALOG_MISSING, kCatalogMissingLimit);
    ctx->return_code = STATUS_MESSAGE;
}

// The pool copies an attribute read makes; a later row's copy replaces an
// earlier one, and a failed read gives them all back.
class Copies {
public:
    explicit Copies(DriverContext* ctx, uint32_t owner) : ctx_(ctx), owner_(owner) {}
    // The copy of text in place of current (freed when this read made it);
    // current when memory ran out.
    char* replace(char* current, const char* text) {
        char* copy = host_mem_strdup(ctx_->pool, text, owner_);
        if (!copy) {
            failed_ = true;
            return current;
        }
        for (auto it = made_.begin(); it != made_.end(); ++it)
            if (*it == current) {
                host_mem_free(ctx_->pool, current);
                made_.erase(it);
                break;
            }
        made_.push_back(copy);
        return copy;
    }
    bool failed() const { return failed_; }
    void give_back() {
        for (char* copy : made_) host_mem_free(ctx_->pool, copy);
        made_.clear();
    }

private:
    DriverContext* ctx_;
    uint32_t owner_;
    std::vector<char*> made_;
    bool failed_ = false;
};

// Ends a read: the staged record goes into place after a clean read, the
// copies go back otherwise.
template <typename Entry>
void finish(DriverContext* ctx, bool read, Copies& copies, const Entry& staged, Entry* entry) {
    if (read && !copies.failed()) {
        std::memcpy(static_cast<void*>(entry), &staged, sizeof staged);
        return;
    }
    copies.give_back();
    if (read) mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
}

// ---- Table attributes ----

// One font group as bound: italic and underline are the stored characters.
struct FontImage {
    int16_t height;
    int16_t weight;
    char italic;
    char underline;
    uint8_t char_set;
    uint8_t pitch_family;
    char face[sizeof(FontAttributes::face)];
};
constexpr int16_t kFontColumns = 7;
constexpr int16_t kTableCommentColumn = 22;

bool bind_font(DBPROC dbproc, int16_t first, FontImage& image) {
    return dbbind(dbproc, first, SMALLBIND, 0, &image.height) == SUCCEED &&
           dbbind(dbproc, first + 1, SMALLBIND, 0, &image.weight) == SUCCEED &&
           dbbind(dbproc, first + 2, CHARBIND, 1, &image.italic) == SUCCEED &&
           dbbind(dbproc, first + 3, CHARBIND, 1, &image.underline) == SUCCEED &&
           dbbind(dbproc, first + 4, TINYBIND, 0, &image.char_set) == SUCCEED &&
           dbbind(dbproc, first + 5, TINYBIND, 0, &image.pitch_family) == SUCCEED &&
           dbbind(dbproc, first + 6, NTBSTRINGBIND, sizeof image.face, image.face) == SUCCEED;
}

FontAttributes font_of(const FontImage& image) {
    FontAttributes font{};
    font.height = image.height;
    font.weight = image.weight;
    font.italic = image.italic == 'Y';
    font.underline = image.underline == 'Y';
    font.char_set = image.char_set;
    font.pitch_family = image.pitch_family;
    drv_copy_bounded(font.face, sizeof font.face, image.face);
    return font;
}

std::string table_attributes_statement(const DriverContext* ctx, const TableEntry* entry) {
    std::string sql =
        "SELECT qsd_fhgt, qsd_fwgt, qsd_fitl, qsd_funl, qsd_fchr, qsd_fptc, qsd_ffce, qsh_fhgt, qsh_fwgt, qsh_fitl, "
        "qsh_funl, qsh_fchr, qsh_fptc, qsh_ffce, qsl_fhgt, qsl_fwgt, qsl_fitl, qsl_funl, qsl_fchr, qsl_fptc, "
        "qsl_ffce, qst_cmnt FROM  ";
    sql += qualified(ctx, RepositoryTableId::Tables);
    append_equals(sql, " WHERE qst_ownr = ", entry->owner);
    append_equals(sql, " AND qst_tnam = ", entry->name);
    return sql;
}

// ---- Column attributes ----

struct ColumnImage {
    char label[kTextBuffer];
    int16_t label_position;
    char heading[kTextBuffer];
    int16_t heading_position;
    int16_t justify;
    char mask[kStyleNameBuffer];
    int16_t case_;
    int16_t height;
    int16_t width;
    char pattern[kStyleNameBuffer];
    char bitmap;
    char comment[kTextBuffer];
    char initial[kTextBuffer];
    char edit_style[kTextBuffer];
};

bool bind_column_attributes(DBPROC dbproc, ColumnImage& c) {
    return dbbind(dbproc, 1, NTBSTRINGBIND, kTextBuffer, c.label) == SUCCEED &&
           dbbind(dbproc, 2, SMALLBIND, 0, &c.label_position) == SUCCEED &&
           dbbind(dbproc, 3, NTBSTRINGBIND, kTextBuffer, c.heading) == SUCCEED &&
           dbbind(dbproc, 4, SMALLBIND, 0, &c.heading_position) == SUCCEED &&
           dbbind(dbproc, 5, SMALLBIND, 0, &c.justify) == SUCCEED &&
           dbbind(dbproc, 6, NTBSTRINGBIND, kStyleNameBuffer, c.mask) == SUCCEED &&
           dbbind(dbproc, 7, SMALLBIND, 0, &c.case_) == SUCCEED &&
           dbbind(dbproc, 8, SMALLBIND, 0, &c.height) == SUCCEED &&
           dbbind(dbproc, 9, SMALLBIND, 0, &c.width) == SUCCEED &&
           dbbind(dbproc, 10, NTBSTRINGBIND, kStyleNameBuffer, c.pattern) == SUCCEED &&
           dbbind(dbproc, 11, CHARBIND, 1, &c.bitmap) == SUCCEED &&
           dbbind(dbproc, 12, NTBSTRINGBIND, kTextBuffer, c.comment) == SUCCEED &&
           dbbind(dbproc, 13, NTBSTRINGBIND, kTextBuffer, c.initial) == SUCCEED &&
           dbbind(dbproc, 14, NTBSTRINGBIND, kTextBuffer, c.edit_style) == SUCCEED;
}

// A style named in a column: a blank-led name names none.
bool names_style(const char* name) { return name[0] != '\0' && name[0] != ' '; }

// The non-NULL values of one qscatcol row into the staged entry.
void take_column_row(DBPROC dbproc, const ColumnImage& c, Copies& copies, ColumnEntry& staged) {
    const auto text = [&](int16_t column, char* current, const char* value, bool (*wanted)(const char*)) {
        return has_value(dbproc, column) && wanted(value) ? copies.replace(current, value) : current;
    };
    const auto not_empty = [](const char* value) { return value[0] != '\0'; };
    staged.label = text(1, staged.label, c.label, not_empty);
    if (has_value(dbproc, 2)) staged.label_position = c.label_position;
    staged.heading = text(3, staged.heading, c.heading, not_empty);
    if (has_value(dbproc, 4)) staged.heading_position = c.heading_position;
    if (has_value(dbproc, 5)) staged.justify = c.justify;
    staged.mask = text(6, staged.mask, c.mask, names_style);
    if (has_value(dbproc, 7)) staged.case_ = c.case_;
    if (has_value(dbproc, 8)) staged.height = c.height;
    if (has_value(dbproc, 9)) staged.width = c.width;
    staged.pattern = text(10, staged.pattern, c.pattern, names_style);
    if (has_value(dbproc, 11) && c.bitmap == 'Y') staged.bitmap = 1;
    staged.comment = text(12, staged.comment, c.comment, not_empty);
    staged.initial = text(13, staged.initial, c.initial, not_empty);
    staged.edit_style = text(14, staged.edit_style, c.edit_style, names_style);
}

std::string column_attributes_statement(const DriverContext* ctx, const char* table_name, const ColumnEntry* entry) {
    std::string sql =
        "SELECT qsc_labl, qsc_lpos, qsc_hdr, qsc_hpos, qsc_jtfy, qsc_mask, qsc_case, qsc_hght, qsc_wdth, qsc_ptrn, "
        "qsc_bmap, qsc_cmnt, qsc_init, qsc_edit FROM ";
    sql += qualified(ctx, RepositoryTableId::Columns);
    append_equals(sql, " WHERE qsc_tnam = ", table_name);
    append_equals(sql, " AND qsc_ownr = ", ctx->owner);
    append_equals(sql, " AND qsc_cnam = ", entry->name);
    return sql;
}

// ---- Style lists ----

struct StyleImage {
    char name[kStyleNameBuffer];
    char text[kStyleTextBuffer];
    int16_t type;
    DBINT counter;
    char extra[kStyleTextBuffer];
    int16_t sequence;
    DBINT flag;
};

enum class StyleList { Formats, Rules, EditStyles };

StyleList style_list(char kind) {
    if (kind == 'f') return StyleList::Formats;
    if (kind == 'v') return StyleList::Rules;
    return StyleList::EditStyles;
}

std::string style_statement(const DriverContext* ctx, StyleList list) {
    switch (list) {
        case StyleList::Formats:
            return "SELECT qsf_name, qsf_frmt, qsf_type, qsf_cntr FROM " + qualified(ctx, RepositoryTableId::Formats);
        case StyleList::Rules:
            return "SELECT qsv_name, qsv_vald, qsv_type, qsv_cntr, qsv_msg FROM " +
                   qualified(ctx, RepositoryTableId::Rules);
        case StyleList::EditStyles: break;
    }
    return "select qse_name, qse_edit, qse_type, qse_cntr, qse_work, qse_seqn, qse_flag FROM " +
           qualified(ctx, RepositoryTableId::EditStyles) + " ORDER BY qse_name, qse_seqn";
}

bool bind_style(DBPROC dbproc, StyleList list, StyleImage& s) {
    bool bound = dbbind(dbproc, 1, NTBSTRINGBIND, kStyleNameBuffer, s.name) == SUCCEED &&
                 dbbind(dbproc, 2, NTBSTRINGBIND, kStyleTextBuffer, s.text) == SUCCEED &&
                 dbbind(dbproc, 3, SMALLBIND, 0, &s.type) == SUCCEED &&
                 dbbind(dbproc, 4, INTBIND, 0, &s.counter) == SUCCEED;
    if (bound && list != StyleList::Formats)
        bound = dbbind(dbproc, 5, NTBSTRINGBIND, kStyleTextBuffer, s.extra) == SUCCEED;
    if (bound && list == StyleList::EditStyles)
        bound = dbbind(dbproc, 6, SMALLBIND, 0, &s.sequence) == SUCCEED &&
                dbbind(dbproc, 7, INTBIND, 0, &s.flag) == SUCCEED;
    return bound;
}

void free_style(DriverContext* ctx, CatalogStyleEntry* entry) {
    for (char* text : {entry->name, entry->text, entry->extra}) host_mem_free(ctx->pool, text);
    host_mem_free(ctx->pool, entry);
}

// The record of one row, NULL when memory ran out (nothing is then left).
CatalogStyleEntry* style_entry(DriverContext* ctx, StyleList list, const StyleImage& s) {
    auto* entry = static_cast<CatalogStyleEntry*>(host_mem_alloc(ctx->pool, sizeof(CatalogStyleEntry), 0));
    if (!entry) return nullptr;
    std::memset(entry, 0, sizeof *entry);
    entry->name = host_mem_strdup(ctx->pool, s.name, ctx->alloc_owner);
    entry->text = s.text[0] != '\0' ? host_mem_strdup(ctx->pool, s.text, ctx->alloc_owner)
                                    : host_mem_strdup(ctx->pool, "", 0);
    entry->type = static_cast<uint16_t>(s.type);
    entry->counter = s.counter;
    bool failed = !entry->name || !entry->text;
    if (list != StyleList::Formats && s.extra[0] != '\0') {
        entry->extra = host_mem_strdup(ctx->pool, s.extra, ctx->alloc_owner);
        failed = failed || !entry->extra;
    }
    if (list == StyleList::EditStyles) {
        entry->sequence = s.sequence;
        entry->flag = s.flag;
    }
    if (!failed) return entry;
    free_style(ctx, entry);
    return nullptr;
}

}  // namespace

void mss_read_table_attributes(DriverContext* ctx, TableEntry* entry) {
    FontImage images[3] = {};
    char comment[kTextBuffer] = {};
    TableEntry staged;
    std::memcpy(static_cast<void*>(&staged), entry, sizeof staged);
    Copies copies(ctx, 0);
    const DBPROC dbproc = mss_dbproc(ctx);
    MssCatalogReader reader;
    reader.refused = [ctx] { catalog_missing(ctx); };
    reader.bind = [&](DBPROC p) {
        std::memset(images, 0, sizeof images);
        for (int16_t g = 0; g < 3; ++g)
            if (!bind_font(p, static_cast<int16_t>(1 + g * kFontColumns), images[g])) return false;
        return dbbind(p, kTableCommentColumn, NTBSTRINGBIND, kTextBuffer, comment) == SUCCEED;
    };
    reader.row = [&] {
        staged.data_font = font_of(images[0]);
        staged.heading_font = font_of(images[1]);
        staged.label_font = font_of(images[2]);
        if (has_value(dbproc, kTableCommentColumn) && comment[0] != '\0')
            staged.comment = copies.replace(staged.comment, comment);
    };
    const bool read = mss_catalog_query(ctx, table_attributes_statement(ctx, entry), reader);
    finish(ctx, read, copies, staged, entry);
}

void mss_read_column_attributes(DriverContext* ctx, const char* table_name, ColumnEntry* entry) {
    // Code 64 reaches here without a look at the connection.
    if (mss_refused_without_connection(ctx)) return;
    ColumnImage image{};
    ColumnEntry staged;
    std::memcpy(static_cast<void*>(&staged), entry, sizeof staged);
    Copies copies(ctx, ctx->alloc_owner);
    const DBPROC dbproc = mss_dbproc(ctx);
    MssCatalogReader reader;
    reader.refused = [ctx] { catalog_missing(ctx); };
    reader.bind = [&image](DBPROC p) { return bind_column_attributes(p, image); };
    reader.row = [&] { take_column_row(dbproc, image, copies, staged); };
    const bool read = mss_catalog_query(ctx, column_attributes_statement(ctx, table_name, entry), reader);
    finish(ctx, read, copies, staged, entry);
}

void mss_read_catalog_lists(DriverContext* ctx, char list_kind) {
    ctx->result = 0;
    if (ctx->catalog_off || mss_refused_without_connection(ctx)) return;
    const StyleList list = style_list(list_kind);
    KeyTable* table = host_keytable_create(0x103, drv_key_first_pointer, list == StyleList::EditStyles ? 0 : 1, 0,
                                           ctx->pool, ctx->alloc_owner);
    if (!table) {
        mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
        return;
    }
    StyleImage image{};
    bool refused = false;
    bool memory = true;
    MssCatalogReader reader;
    reader.refused = [&refused] { refused = true; };
    // A NULL leaves its buffer as the row before filled it.
    reader.bind = [&](DBPROC p) {
        image = StyleImage{};
        return bind_style(p, list, image);
    };
    reader.row = [&] {
        CatalogStyleEntry* entry = memory ? style_entry(ctx, list, image) : nullptr;
        image = StyleImage{};
        if (!entry) {
            memory = false;
            return;
        }
        host_keytable_insert(table, entry);
    };
    mss_catalog_query(ctx, style_statement(ctx, list), reader);
    if (!memory) mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
    if (refused) {
        host_keytable_destroy(table);
        return;
    }
    ctx->result = u32_from_ptr(table);
}

void mss_is_catalog_table(DriverContext* ctx) {
    const char* name = ptr_from_u32<const char>(ctx->first_arg);
    ctx->result = name && repository_table_named(name) ? 1 : 0;
}

void mss_is_catalog_column(DriverContext* ctx) {
    const char* column = ptr_from_u32<const char>(ctx->first_arg);
    const RepositoryTable* table = repository_table_named(drv_or_empty(ctx->text));
    ctx->result = column && table && repository_column(table->id, column) ? 1 : 0;
}
