// Reads of the repository: the table and column attributes into the host's
// records, and the display formats, validation rules and edit styles as key
// tables.  Every read is skipped while the repository is off and ends with
// the commit step.
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/drv_keys.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/informix/inf_catalog.h"
#include "db/informix/inf_repository.h"

namespace {

// The order of the columns is a contract with read_table_attributes: three fonts of seven columns
// each (items 0 to 6, 7 to 13 and 14 to 20), then the comment as item 21 and the table id as item
// 22. The text ends at "where ", so a condition has to follow.
constexpr char kTableSelect[] =
    "select qsd_fhgt, qsd_fwgt, qsd_fitl, qsd_funl, qsd_fchr, qsd_fptc, qsd_ffce, qsh_fhgt, qsh_fwgt, qsh_fitl, "
    "qsh_funl, qsh_fchr, qsh_fptc, qsh_ffce, qsl_fhgt, qsl_fwgt, qsl_fitl, qsl_funl, qsl_fchr, qsl_fptc, qsl_ffce, "
    "qst_cmnt, qst_tid from 'informix'.qscattbl where ";
// Seventeen columns in the order of ColumnRow::bind and of ColumnItem. A column added or moved
// here has to be added or moved in both, or values land in the wrong fields. This text needs a
// condition after it too.
constexpr char kColumnSelect[] =
    "select qsc_tnam, qsc_ownr, qsc_cnam, qsc_labl, qsc_lpos, qsc_hdr, qsc_hpos, qsc_jtfy, qsc_mask, qsc_case, "
    "qsc_hght, qsc_wdth, qsc_ptrn, qsc_bmap, qsc_init, qsc_cmnt, qsc_edit from 'informix'.qscatcol where ";

// Fields of the repository's text columns: their characters and the NUL.
constexpr uint16_t kNameField = 19;
constexpr uint16_t kOwnerField = 9;
constexpr uint16_t kFlagField = 2;
constexpr uint16_t kLongField = 255;
constexpr uint16_t kStyleNameField = 31;
constexpr uint16_t kShortNameField = 32;

// Where code 110's table items hold the owner.
constexpr std::size_t kItemOwnerAt = 258;

// Only a capital Y counts; "y", an empty text or anything else is no. The array type in the
// parameter accepts just the two-byte flag fields.
bool is_yes(const char (&flag)[kFlagField]) { return inf_fetched_text(flag) == "Y"; }

// The cast to unsigned char keeps characters above 127 from reaching toupper as negative values,
// for which its behavior is undefined.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A pool copy, or null for an empty text.
char* copy_unless_empty(DriverContext* ctx, std::string_view text) {
    return text.empty() ? nullptr : drv_pool_copy(ctx, text);
}

// ---- table attributes ----

struct FontRow {
    // One font's share of the table row. bind and store count the same seven items in the same
    // order, so the three fonts differ only in the number of their first item.
    int16_t height, weight;
    char italic[kFlagField], underline[kFlagField];
    int16_t char_set, pitch;
    char face[kNameField];

    // The output variables write straight into these members, so the row must stay where it is
    // until the read is over.
    void bind(InfHostVariables& output) {
        output.short_out(&height);
        output.short_out(&weight);
        output.text_out(italic, sizeof italic);
        output.text_out(underline, sizeof underline);
        output.short_out(&char_set);
        output.short_out(&pitch);
        output.text_out(face, sizeof face);
    }
    // Each value that is not NULL, from the font's first item on.
    void store(const InfHostVariables& output, int first, FontAttributes& font) const {
        // A NULL leaves the font's value as the host set it. For the heading font, whose first
        // item is 7, the italic flag is tested as item 9.
        if (!output.is_null(first)) font.height = height;
        if (!output.is_null(first + 1)) font.weight = weight;
        if (!output.is_null(first + 2)) font.italic = is_yes(italic) ? 1 : 0;
        if (!output.is_null(first + 3)) font.underline = is_yes(underline) ? 1 : 0;
        // Only the low byte is kept: 255 stays 255, while 256 would become 0.
        if (!output.is_null(first + 4)) font.char_set = static_cast<uint8_t>(char_set);
        if (!output.is_null(first + 5)) font.pitch_family = static_cast<uint8_t>(pitch);
        if (!output.is_null(first + 6)) drv_copy_bounded(font.face, sizeof font.face, inf_fetched_text(face));
    }
};

// ---- column attributes ----

struct ColumnRow {
    // The buffers for one row of kColumnSelect, reused for every row of the cursor.
    char table[kNameField], owner[kOwnerField], column[kNameField];
    char label[kLongField];
    int16_t label_position;
    char heading[kLongField];
    int16_t heading_position, justify;
    char mask[kStyleNameField];
    int16_t case_, height, width;
    char pattern[kShortNameField], bitmap[kFlagField];
    char initial[kLongField], comment[kLongField], edit[kShortNameField];

    void bind(InfHostVariables& output) {
        output.text_out(table, sizeof table);
        output.text_out(owner, sizeof owner);
        output.text_out(column, sizeof column);
        output.text_out(label, sizeof label);
        output.short_out(&label_position);
        output.text_out(heading, sizeof heading);
        output.short_out(&heading_position);
        output.short_out(&justify);
        output.text_out(mask, sizeof mask);
        output.short_out(&case_);
        output.short_out(&height);
        output.short_out(&width);
        output.text_out(pattern, sizeof pattern);
        output.text_out(bitmap, sizeof bitmap);
        output.text_out(initial, sizeof initial);
        output.text_out(comment, sizeof comment);
        output.text_out(edit, sizeof edit);
    }
};
// Zero-based positions in the select, from kTable = 0 to kEdit = 16, used only to ask whether an
// item is NULL.
enum ColumnItem { kTable, kOwner, kColumn, kLabel, kLabelPosition, kHeading, kHeadingPosition, kJustify, kMask,
                  kCase, kHeight, kWidth, kPattern, kBitmap, kInitial, kComment, kEdit };

// The key of the row's column: one of its name whose table is empty or is
// the row's table and owner, case aside.
ColumnAttributeKey* key_of(KeyTable* keys, const ColumnRow& row) {
    // Without keys no row finds a column, so the rows are read and dropped.
    if (!keys) return nullptr;
    // add_key stores its names in capitals, so the lookup has to use capitals as well.
    const std::string column = upper(inf_fetched_text(row.column));
    const std::string table(inf_fetched_text(row.table)), owner(inf_fetched_text(row.owner));
    auto* key = static_cast<ColumnAttributeKey*>(host_keytable_find(keys, column.c_str()));
    // Columns of different tables can share a name, so a hit on the name alone is not enough, and
    // the search goes on until table and owner fit too.
    while (key) {
        // A key without a table accepts the column from any table, and ends the search even if a
        // later key names the table exactly.
        if (key->table_name[0] == '\0') return key;
        if (drv_equal_ignoring_case(key->table_name, table.c_str()) &&
            drv_equal_ignoring_case(key->owner, owner.c_str()))
            return key;
        key = static_cast<ColumnAttributeKey*>(host_keytable_find_next(keys, column.c_str()));
    }
    return nullptr;
}

// The text of the display format a column names, from the host's format
// table; null when the table has no such format.
char* format_text(DriverContext* ctx, std::string_view name) {
    // An empty name is not looked up; the column then ends with a null mask.
    if (!ctx->lookup_table || name.empty()) return nullptr;
    // The table is searched with a NUL-terminated text, which a string_view does not promise.
    const std::string key(name);
    const auto* format = static_cast<const CatalogStyleEntry*>(host_keytable_find(ctx->lookup_table, key.c_str()));
    if (!format || !format->text) return nullptr;
    // The entry gets its own copy, so it can be freed without touching the host's format table.
    return drv_pool_copy(ctx, drv_trim_trailing_blanks(format->text));
}

// Moves one fetched row into the host's column. A NULL item leaves the field as it was. Empty
// texts differ by field: label, heading and comment become an empty copy, mask, pattern and edit
// style become null, and an empty initial value leaves the old one in place.
void store_column(DriverContext* ctx, const InfHostVariables& output, const ColumnRow& row, bool format_lookup,
                  ColumnEntry* entry) {
    drv_copy_bounded(entry->table_name, sizeof entry->table_name, inf_fetched_text(row.table));
    const auto present = [&](ColumnItem item) { return !output.is_null(item); };
    if (present(kLabel)) entry->label = drv_pool_copy(ctx, inf_fetched_text(row.label));
    if (present(kLabelPosition)) entry->label_position = row.label_position;
    if (present(kHeading)) entry->heading = drv_pool_copy(ctx, inf_fetched_text(row.heading));
    if (present(kHeadingPosition)) entry->heading_position = row.heading_position;
    if (present(kJustify)) entry->justify = row.justify;
    // With format_lookup the host gets the format's text, otherwise only its name. An unknown
    // format gives null, which replaces any earlier mask.
    if (present(kMask))
        entry->mask = format_lookup ? format_text(ctx, inf_fetched_text(row.mask))
                                    : copy_unless_empty(ctx, inf_fetched_text(row.mask));
    if (present(kCase)) entry->case_ = row.case_;
    if (present(kHeight)) entry->height = row.height;
    if (present(kWidth)) entry->width = row.width;
    if (present(kPattern)) entry->pattern = copy_unless_empty(ctx, inf_fetched_text(row.pattern));
    if (present(kBitmap)) entry->bitmap = is_yes(row.bitmap) ? 1 : 0;
    if (present(kInitial) && !inf_fetched_text(row.initial).empty())
        entry->initial = drv_pool_copy(ctx, inf_fetched_text(row.initial));
    if (present(kComment)) entry->comment = drv_pool_copy(ctx, inf_fetched_text(row.comment));
    if (present(kEdit)) entry->edit_style = copy_unless_empty(ctx, inf_fetched_text(row.edit));
}

// The rows of the select into the columns their keys point at.
void fetch_column_attributes(DriverContext* ctx, const std::string& select, KeyTable* keys, bool format_lookup) {
    // Set before the test of catalog_off, so that a switched-off repository counts as success with
    // nothing read.
    ctx->return_code = STATUS_OK;
    if (ctx->catalog_off) return;
    ColumnRow row{};
    InfHostVariables output;
    row.bind(output);
    inf_read_cursor({"coldict_cursor", select.c_str(), "coldict_id"}, nullptr, output, [&] {
        if (ColumnAttributeKey* key = key_of(keys, row)) store_column(ctx, output, row, format_lookup, key->column);
        // Cleared by assignment, not replaced by a new object, because the output variables are
        // bound to this one. Nothing of one row can then show through in the next.
        row = ColumnRow{};
        return true;
    });
    inf_end_catalog_read(ctx);
}

// Frees the keys and the table, but not the columns the keys point at; those belong to the host's
// list.
void free_keys(DriverContext* ctx, KeyTable* keys) {
    if (!keys) return;
    host_keytable_rewind(keys);
    while (void* key = host_keytable_next(keys)) host_mem_free(ctx->pool, key);
    host_keytable_destroy(keys);
}

// The result can be null; the callers test it before adding keys.
KeyTable* new_key_table(DriverContext* ctx) {
    return host_keytable_create(0x103, drv_key_self, 1, 0, ctx->pool, ctx->alloc_owner);
}

// One key for the column, its name upper-cased; false when the pool had no room.
bool add_key(DriverContext* ctx, KeyTable* keys, ColumnEntry* column, const char* table, const char* owner) {
    auto* key = inf_new_record<ColumnAttributeKey>(ctx);
    if (!key) return false;
    drv_copy_bounded(key->column_name, sizeof key->column_name, upper(drv_or_empty(column->name)));
    drv_copy_bounded(key->table_name, sizeof key->table_name, table);
    drv_copy_bounded(key->owner, sizeof key->owner, owner);
    // The key only borrows the column, which therefore has to outlive the key table.
    key->column = column;
    host_keytable_insert(keys, key);
    return true;
}

// Plain names such as orders and anna give: qsc_tnam = 'orders' and qsc_ownr = 'anna'. A null name
// is compared as an empty text. Both names pass through inf_literal because they stand between
// quotes.
std::string table_condition(const char* table, const char* owner) {
    return "qsc_tnam = '" + inf_literal(drv_or_empty(table)) + "' and qsc_ownr = '" + inf_literal(drv_or_empty(owner)) +
           "'";
}

// The columns of one table, or one of its columns, read through the keys,
// which are freed afterwards.
void read_column_attributes(DriverContext* ctx, const char* table, const char* owner, KeyTable* keys,
                            const char* column) {
    // The keys were handed over by the caller, so they are freed on this path as well.
    if (ctx->catalog_off) {
        free_keys(ctx, keys);
        return;
    }
    std::string select = kColumnSelect + table_condition(table, owner);
    // The database compares the name as the host wrote it, whereas key_of matches the returned row
    // in capitals.
    if (column) select += " and qsc_cnam = '" + inf_literal(column) + "'";
    // No format lookup here: for codes 64 and 107 the mask stays the name of the display format.
    fetch_column_attributes(ctx, select, keys, false);
    free_keys(ctx, keys);
}

// Also called by inf_table_attributes. Both callers read the outcome from return_code, which is
// STATUS_OK when the repository is off or there is no entry.
void read_table_attributes(DriverContext* ctx, TableEntry* entry) {
    ctx->return_code = STATUS_OK;
    if (ctx->catalog_off || !entry) return;
    FontRow fonts[3] = {};
    char comment[kLongField] = {};
    int32_t table_id = 0;
    InfHostVariables output;
    // The order of binding makes the item numbers: the fonts take 0 to 20, so the comment must
    // come next as 21 and the table id last as 22.
    for (FontRow& font : fonts) font.bind(output);
    output.text_out(comment, sizeof comment);
    output.long_out(&table_id);
    const std::string select = std::string(kTableSelect) + "qst_ownr = '" + inf_literal(drv_or_empty(entry->owner)) +
                               "' and qst_tnam = '" + inf_literal(entry->name) + "'";
    inf_read_cursor({"tbldict_cursor", select.c_str(), "tbldict_id"}, nullptr, output, [&] {
        // The select's qsd_, qsh_ and qsl_ groups go to the data, heading and label fonts, each
        // seven items after the one before.
        fonts[0].store(output, 0, entry->data_font);
        fonts[1].store(output, 7, entry->heading_font);
        fonts[2].store(output, 14, entry->label_font);
        if (!output.is_null(21)) entry->comment = drv_pool_copy(ctx, inf_fetched_text(comment));
        if (!output.is_null(22)) entry->table_id = table_id;
        return true;
    });
    inf_end_catalog_read(ctx);
}

// Code 107: the table's attributes, then those of every column of its list.
void table_and_column_attributes(DriverContext* ctx) {
    ctx->return_code = STATUS_OK;
    auto* entry = ptr_from_u32<TableEntry>(ctx->first_arg);
    if (!entry) return;
    read_table_attributes(ctx, entry);
    // A failed table read ends the command, so its return code is not overwritten by the column
    // read.
    if (ctx->return_code != STATUS_OK) return;
    KeyTable* keys = nullptr;
    if (entry->columns && host_list_count(entry->columns) > 0) {
        keys = new_key_table(ctx);
        // The loop also stops when the key table could not be created; the read below then stores
        // nothing.
        for (HostListNode* node = entry->columns->head; keys && node; node = node->next)
            add_key(ctx, keys, static_cast<ColumnEntry*>(node->item), entry->name, entry->owner);
    }
    // The keys are given up here: the call frees them on every path.
    read_column_attributes(ctx, entry->name, entry->owner, keys, nullptr);
}

// Code 64: a copy of the host's column completed from the repository.
void column_attributes(DriverContext* ctx) {
    // Cleared first, so that every early return leaves the host without a list.
    ctx->result = 0;
    ctx->return_code = STATUS_OK;
    const auto* source = ptr_from_u32<const ColumnEntry>(ctx->first_arg);
    const char* table = drv_or_empty(ctx->text);
    if (!source) return;
    auto* column = inf_new_record<ColumnEntry>(ctx);
    HostList* list = nullptr;
    if (column) {
        // Copies the source's text pointers too, so until a row replaces them both records share
        // the same texts. Only the name and the table name are made the copy's own here.
        std::memcpy(column, source, sizeof *column);
        column->name = drv_pool_copy(ctx, drv_or_empty(source->name));
        drv_copy_bounded(column->table_name, sizeof column->table_name, table);
    }
    KeyTable* keys = column && column->name ? new_key_table(ctx) : nullptr;
    // Remembered now, because a refused append frees the column and its name pointer could no
    // longer be read from it.
    char* name = column ? column->name : nullptr;
    // A refused append has freed the column already.
    const bool listed = keys && inf_list_add(ctx, &list, column);
    // Undoes whatever was built. The name is a separate allocation and goes first. A list that
    // exists is freed as a list; the column is freed directly only when there were no keys, since
    // then no append was tried.
    if (!listed || !add_key(ctx, keys, column, table, ctx->owner)) {
        if (name) host_mem_free(ctx->pool, name);
        if (list) drv_list_free(ctx->pool, list);
        else if (!keys && column) host_mem_free(ctx->pool, column);
        free_keys(ctx, keys);
        return;
    }
    read_column_attributes(ctx, table, ctx->owner, keys, column->name);
    // On success the list passes to the host, with texts the repository did not supply still
    // shared with the source column.
    if (ctx->return_code == STATUS_OK) {
        ctx->result = u32_from_ptr(list);
        return;
    }
    // The texts a row stored before the failure; the others are the host's.
    // The records are packed: each text is read as a field, never through a
    // member pointer.
    auto drop = [ctx](char* mine, const char* hosts) {
        // A pointer equal to the host's was never replaced and must not be freed; a different one
        // is a copy made by store_column.
        if (mine && mine != hosts) host_mem_free(ctx->pool, mine);
    };
    drop(column->label, source->label);
    drop(column->heading, source->heading);
    drop(column->mask, source->mask);
    drop(column->pattern, source->pattern);
    drop(column->initial, source->initial);
    drop(column->comment, source->comment);
    drop(column->edit_style, source->edit_style);
    // The name was copied before the read, so it needs no comparison. It has to go before the
    // list, while the column can still be read.
    host_mem_free(ctx->pool, column->name);
    drv_list_free(ctx->pool, list);
}

// Code 110: the columns of every listed table, through the host's keys.
void column_attributes_list(DriverContext* ctx) {
    // For this command the text field carries the key table, which the function takes over and
    // frees.
    auto* keys = reinterpret_cast<KeyTable*>(ctx->text);
    auto* tables = ptr_from_u32<HostList>(ctx->first_arg);
    std::string condition;
    for (HostListNode* node = tables ? tables->head : nullptr; node; node = node->next) {
        // An item is a plain block of memory: the table name at its start, the owner kItemOwnerAt
        // bytes further on.
        const char* item = static_cast<const char*>(node->item);
        if (!condition.empty()) condition += " or ";
        // Two tables give " (first) or  (second)"; one table gives just " (first)", as the joining
        // word is added only to a condition already begun.
        condition += " (" + table_condition(item, item + kItemOwnerAt) + ")";
    }
    // An empty condition would leave the select ending in "where", so with no tables nothing is
    // sent. The last argument asks for the formats' texts in place of their names.
    if (!ctx->catalog_off && !condition.empty()) fetch_column_attributes(ctx, kColumnSelect + condition, keys, true);
    free_keys(ctx, keys);
    // The key table is gone by now, and the context must not keep a pointer to it.
    ctx->text = nullptr;
}

// ---- the style libraries ----

enum class StyleList { rules = 0, formats = 1, edit_styles = 2 };

// Wide enough for all three libraries. Members a library does not select are left unbound and stay
// zero.
struct StyleRow {
    char name[kStyleNameField];
    char text[kLongField];
    int16_t type, counter;
    char extra[kLongField];
    int16_t sequence;
    int32_t flag;
};

struct StyleCursor {
    const char* name;
    const char* text;
};
// The number of selected columns has to agree with what read_style_list binds: four for formats,
// five for rules, seven for edit styles.
StyleCursor style_cursor(StyleList list) {
    switch (list) {
        case StyleList::formats:
            return {"dbfmtcursor", " select qsf_name , qsf_frmt , qsf_type , qsf_cntr from 'informix' . qscatfmt"};
        case StyleList::rules:
            return {"dbvalcursor",
                    " select qsv_name , qsv_vald , qsv_type , qsv_cntr , qsv_msg from 'informix' . qscatvld"};
        case StyleList::edit_styles: break;
    }
    // Edit styles are the only ordered list: the rows of one name arrive by ascending qse_seqn.
    return {"dbedtcursor",
            " select qse_name , qse_edit , qse_type , qse_cntr , qse_work , qse_seqn , qse_flag from 'informix' . "
            "qscatedt order by qse_name , qse_seqn"};
}

// Each text may be null, extra whenever the row had none.
void free_style_entry(HostPool* pool, CatalogStyleEntry* entry) {
    for (char* text : {entry->name, entry->text, entry->extra})
        if (text) host_mem_free(pool, text);
    host_mem_free(pool, entry);
}

// The entries go first, since they can only be reached through the table.
void free_style_table(HostPool* pool, KeyTable* table) {
    host_keytable_rewind(table);
    while (void* entry = host_keytable_next(table)) free_style_entry(pool, static_cast<CatalogStyleEntry*>(entry));
    host_keytable_destroy(table);
}

CatalogStyleEntry* style_entry(DriverContext* ctx, StyleList list, const StyleRow& row) {
    auto* entry = inf_new_record<CatalogStyleEntry>(ctx);
    if (!entry) return nullptr;
    entry->name = drv_pool_copy(ctx, inf_fetched_text(row.name));
    entry->text = drv_pool_copy(ctx, inf_fetched_text(row.text));
    // Negative types wrap around: -1 is stored as 65535.
    entry->type = static_cast<uint16_t>(row.type);
    entry->counter = row.counter;
    // The other two lists do not select these values, so their entries keep what the new record
    // held.
    if (list == StyleList::edit_styles) {
        entry->flag = row.flag;
        entry->sequence = row.sequence;
    }
    // Formats never bind this field, so it is empty in their rows and the entry gets null.
    entry->extra = copy_unless_empty(ctx, inf_fetched_text(row.extra));
    return entry;
}

// Result 0 with STATUS_OK means that nothing was read, because the repository is off or no key
// table could be created. A library without rows gives an empty table instead.
void read_style_list(DriverContext* ctx, StyleList list) {
    ctx->return_code = STATUS_OK;
    ctx->result = 0;
    if (ctx->catalog_off) return;
    KeyTable* table = host_keytable_create(0x103, drv_key_first_pointer, 1, 0, ctx->pool, ctx->alloc_owner);
    if (!table) return;
    StyleRow row{};
    InfHostVariables output;
    output.text_out(row.name, sizeof row.name);
    output.text_out(row.text, sizeof row.text);
    output.short_out(&row.type);
    output.short_out(&row.counter);
    // The message of a rule and the fifth column of an edit style share this variable; it must be
    // bound before the sequence and the flag to keep the select's order.
    if (list != StyleList::formats) output.text_out(row.extra, sizeof row.extra);
    if (list == StyleList::edit_styles) {
        output.short_out(&row.sequence);
        output.long_out(&row.flag);
    }
    const StyleCursor cursor = style_cursor(list);
    inf_read_cursor({cursor.name, cursor.text}, nullptr, output, [&] {
        // A row for which no record could be allocated is left out, and the reading goes on.
        if (CatalogStyleEntry* entry = style_entry(ctx, list, row)) host_keytable_insert(table, entry);
        row = StyleRow{};
        return true;
    });
    // Tested before the closing step, whose commit sets sqlcode anew. Only negative codes are
    // errors; 100, the end of the rows, is the normal finish. After an error the partly filled
    // table is freed and the result stays 0.
    if (esql_sqlca.sqlcode < 0)
        free_style_table(ctx->pool, table);
    else
        ctx->result = u32_from_ptr(table);
    inf_end_catalog_read(ctx);
}

}  // namespace

// Completes a table list that an earlier step left in the result. Only the first table is read. If
// that fails, the whole list is freed and the result cleared, so the host never receives a pointer
// to freed memory.
void inf_table_attributes(DriverContext* ctx) {
    auto* tables = ptr_from_u32<HostList>(ctx->result);
    if (!tables || !tables->head) return;
    read_table_attributes(ctx, static_cast<TableEntry*>(tables->head->item));
    if (ctx->return_code == STATUS_OK) return;
    drv_table_list_free(ctx->pool, tables);
    ctx->result = 0;
}

// Each handler sets the context's result and return code itself. An unknown command changes
// nothing.
void inf_read_catalog(DriverContext* ctx, uint16_t command) {
    switch (command) {
        case CMD_GET_COLUMN_ATTRIBUTES: column_attributes(ctx); return;
        case CMD_GET_TABLE_AND_COLUMN_ATTRIBUTES: table_and_column_attributes(ctx); return;
        case CMD_GET_COLUMN_ATTRIBUTES_LIST: column_attributes_list(ctx); return;
        case CMD_LIST_DISPLAY_FORMATS: read_style_list(ctx, StyleList::formats); return;
        case CMD_LIST_VALIDATION_RULES: read_style_list(ctx, StyleList::rules); return;
        case CMD_LIST_EDIT_STYLES: read_style_list(ctx, StyleList::edit_styles); return;
        default: return;
    }
}
