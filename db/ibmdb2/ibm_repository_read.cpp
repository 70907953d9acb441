// The repository read back through package 3: the fonts and comment of a
// table, the attributes of columns through a key table of their names, and
// the libraries of display formats, validation rules and edit styles.  Each
// read fills the driver's SQLDA over its row and fetches through it.
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/drv_keys.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/ibmdb2/ibm_catalog.h"
#include "db/ibmdb2/ibm_repository.h"
#include "db/ibmdb2/ibm_statements.h"

namespace {

constexpr uint16_t kTableSection = 3;
constexpr uint16_t kColumnSection = 4;
constexpr uint16_t kFormatSection = 5;
constexpr uint16_t kRuleSection = 6;
constexpr uint16_t kEditStyleSection = 7;
constexpr uint16_t kStyleKeyFlags = 0x103;
// The set-text request carries a 16-bit length.
constexpr std::size_t kLongestText = 0xFFFF;
// present() takes this indicator alone as null. Any other value, such as the length DB2 gives for
// a cut text, counts as a value that is there.
constexpr int16_t kNull = -1;

// A 16-bit length and the characters of a varying text.
template <int N>
struct Varying {
    // This is the layout of a VARCHAR host variable, so the length must come directly before the
    // characters. No NUL ends the text; value() goes by the length and holds it to N, so that a
    // larger length cannot read past the array.
    uint16_t length;
    char text[N];
    std::string_view value() const { return {text, length < N ? length : static_cast<std::size_t>(N)}; }
};

// The driver's SQLDA over the caller's buffers, one variable per value of
// the select list; a nullable variable has its own indicator.
class RowDescriptor {
public:
    // The widest row is that of the table attributes, with three fonts of 7 values and a comment,
    // 22 in all. add() does not test the limit, so a longer select list needs this raised first.
    static constexpr int kMost = 22;
    // Every descriptor works on the driver's one SQLDA and resets it here. Making a second one
    // while the first is still being fetched through would drop the first one's variables.
    RowDescriptor() : sqlda_(ibm_sqlda()) {
        // DB2 expects this eye-catcher padded with blanks, and sqldabc as the size of the whole
        // area in bytes.
        std::memcpy(sqlda_.sqldaid, "SQLDA   ", sizeof sqlda_.sqldaid);
        sqlda_.sqldabc = static_cast<int32_t>(sizeof sqlda_);
        sqlda_.sqln = sqlda_.sqld = 0;
    }
    // Values are numbered from 0 in the order they are added, and present() takes the same number.
    // The calls must therefore follow the select list exactly.
    void add(int16_t sql_type, int16_t length, void* data) {
        const int i = sqlda_.sqld++;
        sqlda_.sqln = sqlda_.sqld;
        CaeSqlvar& v = sqlda_.sqlvar[i];
        v.sqltype = sql_type;
        v.sqllen = length;
        v.sqldata = static_cast<char*>(data);
        indicators_[i] = 0;
        // An odd SQL type means nullable, and only those get an indicator; for the rest it stays 0
        // and present() is true. The pointer leads into this object, so the descriptor must stay
        // in place and alive until the last fetch.
        v.sqlind = (sql_type & 1) ? &indicators_[i] : nullptr;
    }
    template <int N>
    void varying(Varying<N>& value) { add(CAE_SQL_VARCHAR | 1, N, &value); }
    template <std::size_t N>
    void fixed(char (&text)[N], bool nullable) { add(static_cast<int16_t>(CAE_SQL_CHAR | (nullable ? 1 : 0)), N, text); }
    void small(int16_t* value, bool nullable) {
        add(static_cast<int16_t>(CAE_SQL_SMALLINT | (nullable ? 1 : 0)), 2, value);
    }
    void integer(int32_t* value) { add(CAE_SQL_INTEGER, 4, value); }
    bool present(int i) const { return indicators_[i] != kNull; }
    CaeSqlda& sqlda() { return sqlda_; }

private:
    CaeSqlda& sqlda_;
    int16_t indicators_[kMost] = {};
};

int32_t sqlcode() { return ibm_sqlca().sqlcode; }

// PREPARE and OPEN on the section, `row` after every row FETCHed, CLOSE
// after the last; a failure is reported, and the unit of work committed.
// False when the reads did not end at the last row.
bool read_rows(DriverContext* ctx, uint16_t section, const std::string& text, RowDescriptor& descriptor,
               const std::function<void()>& row) {
    // The length is cast to 16 bits below, where 65536 would become 0. Such a text is refused
    // before anything is sent, so this path has no cursor to close and no commit.
    if (text.size() > kLongestText) {
        drv_fail_with(ctx, IBM_STR_CATALOG_STATEMENT_TOO_LONG);
        return false;
    }
    // Each request leaves its result in the shared SQLCODE, and the next step runs only on 0.
    // After a failed PREPARE neither OPEN nor FETCH is sent, and the code is still there for the
    // report.
    ibm_request_prepare(IBM_REPOSITORY_PACKAGE, section, text.c_str(), static_cast<uint16_t>(text.size()));
    if (sqlcode() == 0) ibm_request_call(IBM_REPOSITORY_PACKAGE, CAE_CALL_OPEN, section);
    if (sqlcode() == 0) {
        for (;;) {
            ibm_request_into_sqlda(IBM_REPOSITORY_PACKAGE, CAE_CALL_FETCH, section, &descriptor.sqlda());
            if (sqlcode() != 0) break;
            row();
        }
        // Running out of rows is the normal end, and a successful CLOSE turns the not-found code
        // into 0. After any other fetch error the CLOSE is left out, as it would overwrite the
        // code to be reported.
        if (sqlcode() == CAE_NOT_FOUND) ibm_request_call(IBM_REPOSITORY_PACKAGE, CAE_CALL_CLOSE, section);
    }
    // Taken before the commit, whose own request could change the shared SQLCODE. The commit
    // follows a failure too, so no unit of work stays open after a read.
    const bool ended = sqlcode() == 0;
    if (!ended) ibm_report_sqlca_error(ctx);
    ibm_commit(ctx);
    return ended;
}

// CHAR columns come back padded with blanks to their full width. The array form below passes the
// whole width, since those buffers hold no NUL to stop at.
std::string trimmed(std::string_view text) { return std::string(drv_trim_trailing_blanks(text)); }
template <std::size_t N>
std::string trimmed(const char (&text)[N]) { return trimmed(std::string_view(text, N)); }

// An empty text gives null rather than a pool copy of nothing, so a caller can tell by the pointer
// whether there is a text.
char* copy_unless_empty(DriverContext* ctx, const std::string& text) {
    return text.empty() ? nullptr : drv_pool_copy(ctx, text);
}

bool is_yes(const char (&flag)[1]) { return flag[0] == 'Y'; }

// ---- Table attributes ----

struct FontRow {
    int16_t height, weight;
    char italic[1], underline[1];
    int16_t char_set, pitch_family;
    char face[18];

    // The seven values follow the order of one font group in the select list, height to face. A
    // change here needs the same change in that list, in kFontValues and in store().
    void bind(RowDescriptor& d) {
        d.small(&height, true);
        d.small(&weight, true);
        d.fixed(italic, true);
        d.fixed(underline, true);
        d.small(&char_set, true);
        d.small(&pitch_family, true);
        d.fixed(face, true);
    }
    // The values of the group whose first variable is `first`.
    void store(const RowDescriptor& d, int first, FontAttributes& font) const {
        // A null column leaves the font's field as the caller had it. The last two numbers keep
        // only their low byte, so 290 is stored as 34.
        if (d.present(first)) font.height = height;
        if (d.present(first + 1)) font.weight = weight;
        if (d.present(first + 2)) font.italic = is_yes(italic) ? 1 : 0;
        if (d.present(first + 3)) font.underline = is_yes(underline) ? 1 : 0;
        if (d.present(first + 4)) font.char_set = static_cast<uint8_t>(char_set & 0xFF);
        if (d.present(first + 5)) font.pitch_family = static_cast<uint8_t>(pitch_family & 0xFF);
        if (d.present(first + 6)) drv_copy_bounded(font.face, sizeof font.face, trimmed(face));
    }
};
// The groups start at values 0, 7 and 14, which leaves the table's comment at 21.
constexpr int kFontValues = 7;

struct TableRow {
    FontRow data, heading, label;
    Varying<254> comment;
};

// ---- Column attributes ----

struct ColumnRow {
    char table[18], owner[8], column[18];
    Varying<254> label;
    int16_t label_position;
    Varying<254> heading;
    int16_t heading_position, justify;
    char mask[30];
    int16_t case_, height, width;
    char pattern[31], edit[31], bitmap[1];
    Varying<254> initial, comment;

    // The order is that of kColumnSelect, not of the CREATE TABLE text, where the edit style comes
    // after the comment. The three names are bound without indicators, as their columns are
    // declared not null.
    void bind(RowDescriptor& d) {
        d.fixed(table, false);
        d.fixed(owner, false);
        d.fixed(column, false);
        d.varying(label);
        d.small(&label_position, true);
        d.varying(heading);
        d.small(&heading_position, true);
        d.small(&justify, true);
        d.fixed(mask, true);
        d.small(&case_, true);
        d.small(&height, true);
        d.small(&width, true);
        d.fixed(pattern, true);
        d.fixed(edit, true);
        d.fixed(bitmap, true);
        d.varying(initial);
        d.varying(comment);
    }
};
// Positions in kColumnSelect, counted from 0. The table, owner and column names take 0 to 2, so
// the label is 3 and the comment 16; a column put in between moves all that follow.
enum ColumnValue { kLabel = 3, kLabelPosition, kHeading, kHeadingPosition, kJustify, kMask, kCase, kHeight, kWidth,
                   kPattern, kEdit, kBitmap, kInitial, kComment };

const char kColumnSelect[] =
    "select qsc_tnam, qsc_ownr,  qsc_cnam, qsc_labl,  qsc_lpos, qsc_hdr,  qsc_hpos, qsc_jtfy, qsc_mask, qsc_case,  "
    "qsc_hght, qsc_wdth, qsc_ptrn, qsc_edit, qsc_bmap, qsc_init, qsc_cmnt  from ";

std::string column_select(const DriverContext* ctx) {
    return kColumnSelect + ibm_quoted_catalog_owner(ctx) + ".QSCATCOL WHERE ";
}

// The first key of the row's column whose table is empty, or is the row's
// table and owner, case aside.
ColumnAttributeKey* key_of(KeyTable* keys, const std::string& column, const std::string& table,
                           const std::string& owner) {
    if (!keys) return nullptr;
    // Several tables may have a column of the same name, so the walk goes on through the equal
    // keys. With keys for ID in ORDERS and in ITEMS, a row of ITEMS passes over the first and
    // takes the second.
    auto* key = static_cast<ColumnAttributeKey*>(host_keytable_find(keys, column.c_str()));
    for (; key; key = static_cast<ColumnAttributeKey*>(host_keytable_find_next(keys, column.c_str())))
        if (key->table_name[0] == '\0' ||
            (lstrcmpi(key->table_name, table.c_str()) == 0 && lstrcmpi(key->owner, owner.c_str()) == 0))
            return key;
    return nullptr;
}

// The text of the display format of that name in the host's format table.
char* looked_up_format(DriverContext* ctx, const std::string& name) {
    // No format table, an unknown name and an entry without text all give null, so the column then
    // has no mask.
    if (!ctx->lookup_table) return nullptr;
    const auto* format = static_cast<const CatalogStyleEntry*>(host_keytable_find(ctx->lookup_table, name.c_str()));
    if (!format || !format->text) return nullptr;
    return drv_pool_copy(ctx, trimmed(std::string_view(format->text)));
}

// Only values that are present touch the entry, and each text is copied into the pool because the
// next fetch overwrites the row's buffers.
void store_column(DriverContext* ctx, const RowDescriptor& d, const ColumnRow& row, bool lookup, ColumnEntry& entry) {
    drv_copy_bounded(entry.table_name, sizeof entry.table_name, trimmed(row.table));
    if (d.present(kLabel)) entry.label = drv_pool_copy(ctx, trimmed(row.label.value()));
    if (d.present(kLabelPosition)) entry.label_position = row.label_position;
    if (d.present(kHeading)) entry.heading = drv_pool_copy(ctx, trimmed(row.heading.value()));
    if (d.present(kHeadingPosition)) entry.heading_position = row.heading_position;
    if (d.present(kJustify)) entry.justify = row.justify;
    // The repository stores the name of a display format here. With lookup the mask becomes that
    // format's text, otherwise the name itself.
    if (d.present(kMask))
        entry.mask = lookup ? looked_up_format(ctx, trimmed(row.mask)) : copy_unless_empty(ctx, trimmed(row.mask));
    if (d.present(kCase)) entry.case_ = row.case_;
    if (d.present(kHeight)) entry.height = row.height;
    if (d.present(kWidth)) entry.width = row.width;
    if (d.present(kPattern)) entry.pattern = copy_unless_empty(ctx, trimmed(row.pattern));
    if (d.present(kEdit)) entry.edit_style = copy_unless_empty(ctx, trimmed(row.edit));
    if (d.present(kBitmap)) entry.bitmap = is_yes(row.bitmap) ? 1 : 0;
    // An empty initial value or comment keeps what the entry already has, whereas an empty mask,
    // pattern or edit style sets null.
    if (d.present(kInitial)) {
        if (char* initial = copy_unless_empty(ctx, trimmed(row.initial.value()))) entry.initial = initial;
    }
    if (d.present(kComment)) {
        if (char* comment = copy_unless_empty(ctx, trimmed(row.comment.value()))) entry.comment = comment;
    }
}

// The keys are released only when the read left STATUS_OK; on any other code the table and its
// keys stay untouched. The keys go first, since the table is the way to reach them.
void free_keys(DriverContext* ctx, KeyTable* keys) {
    if (!keys || ctx->return_code != STATUS_OK) return;
    host_keytable_rewind(keys);
    for (void* key = host_keytable_next(keys); key; key = host_keytable_next(keys)) host_mem_free(ctx->pool, key);
    host_keytable_destroy(keys);
}

// ---- Libraries ----

struct StyleRow {
    char name[32];
    Varying<255> text;
    int16_t type;
    int32_t counter;
    Varying<255> message;
    int16_t sequence;
    int32_t flag;
    char work[33];

    // The first four values are common to the three lists. The fifth is the message for rules and
    // the sequence for edit styles, so each branch must match the select text in style_list.
    void bind(RowDescriptor& d, uint16_t command) {
        d.add(CAE_SQL_NTS, sizeof name, name);
        d.add(CAE_SQL_VARCHAR, 255, &text);
        d.small(&type, false);
        d.integer(&counter);
        if (command == CMD_LIST_VALIDATION_RULES) d.varying(message);
        if (command == CMD_LIST_EDIT_STYLES) {
            d.small(&sequence, false);
            d.integer(&flag);
            // A NUL-terminated text with an indicator: 32 characters and the NUL.
            d.add(CAE_SQL_NTS | 1, sizeof work, work);
        }
    }
};
// Both count from 0: behind the four common values, a rule's message is 4, while an edit style has
// its sequence at 4, its flag at 5 and its work text at 6.
constexpr int kExtraValue = 4;
constexpr int kWorkValue = 6;

CatalogStyleEntry* style_entry(DriverContext* ctx, const RowDescriptor& d, const StyleRow& row, uint16_t command) {
    auto* entry = ibm_new_record<CatalogStyleEntry>(ctx);
    if (!entry) return nullptr;
    // The name arrives ended by a NUL, so its length is searched for, at most to the end of the
    // buffer.
    entry->name = drv_pool_copy(ctx, trimmed(std::string_view(row.name, strnlen(row.name, sizeof row.name))));
    entry->text = drv_pool_copy(ctx, trimmed(row.text.value()));
    entry->type = static_cast<uint16_t>(row.type);
    entry->counter = row.counter;
    // The extra text holds the work text of an edit style or the message of a rule. The work text
    // is copied with its trailing blanks, unlike the other texts.
    if (command == CMD_LIST_EDIT_STYLES) {
        entry->sequence = row.sequence;
        entry->flag = row.flag;
        if (d.present(kWorkValue))
            entry->extra = drv_pool_copy(ctx, std::string_view(row.work, strnlen(row.work, sizeof row.work - 1)));
    }
    if (command == CMD_LIST_VALIDATION_RULES && d.present(kExtraValue))
        entry->extra = drv_pool_copy(ctx, trimmed(row.message.value()));
    return entry;
}

// The statement is select, the quoted owner and table joined, so table starts with the dot and may
// carry an ORDER BY.
struct StyleList {
    uint16_t section;
    const char* select;
    const char* table;
};
StyleList style_list(uint16_t command) {
    switch (command) {
        case CMD_LIST_VALIDATION_RULES:
            return {kRuleSection, "SELECT QSV_NAME, QSV_VALD, QSV_TYPE, QSV_CNTR, QSV_MSG FROM ", ".QSCATVLD"};
        case CMD_LIST_EDIT_STYLES:
            return {kEditStyleSection, "SELECT QSE_NAME, QSE_EDIT, QSE_TYPE, QSE_CNTR, QSE_SEQN, QSE_FLAG, QSE_WORK FROM ",
                    ".QSCATEDT ORDER BY QSE_NAME, QSE_SEQN"};
        default: return {kFormatSection, "SELECT QSF_NAME, QSF_FRMT, QSF_TYPE, QSF_CNTR FROM ", ".QSCATFMT"};
    }
}

// The rows of the query into the columns their keys point at.
void apply_column_attributes(DriverContext* ctx, const std::string& text, KeyTable* keys, bool lookup) {
    // Set before the read because free_keys tests it afterwards: only a failure during this read
    // may keep the keys from being released.
    ctx->return_code = STATUS_OK;
    // The row is bound once and filled anew by each fetch, so it has to outlive read_rows. A
    // fetched row with no matching key, or whose key points at no column, is passed over.
    ColumnRow row{};
    RowDescriptor d;
    row.bind(d);
    read_rows(ctx, kColumnSection, text, d, [&] {
        ColumnAttributeKey* key = key_of(keys, trimmed(row.column), trimmed(row.table), trimmed(row.owner));
        if (key && key->column) store_column(ctx, d, row, lookup, *key->column);
    });
}

}  // namespace

std::string ibm_repository_owner(const DriverContext* ctx) {
    const IbmConnection* conn = ibm_connection(ctx);
    char owner[IBM_OWNER_SIZE];
    ibm_catalog_name(ctx, owner, conn ? conn->catalog_owner : nullptr);
    return owner;
}

std::string ibm_quoted_catalog_owner(const DriverContext* ctx) {
    std::string name;
    drv_append_delimited_name(name, ibm_repository_owner(ctx));
    return name;
}

void ibm_read_table_attributes(DriverContext* ctx, TableEntry* table) {
    ctx->return_code = STATUS_OK;
    std::string text =
        "select qsd_fhgt, qsd_fwgt, qsd_fitl,     qsd_funl, qsd_fchr, qsd_fptc, qsd_ffce,     qsh_fhgt, qsh_fwgt, "
        "qsh_fitl,     qsh_funl, qsh_fchr, qsh_fptc, qsh_ffce,     qsl_fhgt, qsl_fwgt, qsl_fitl,     qsl_funl, "
        "qsl_fchr, qsl_fptc, qsl_ffce,     qst_cmnt  from ";
    text += ibm_repository_owner(ctx);
    text += ".QSCATTBL WHERE QST_OWNR = '";
    drv_append_literal(text, table->owner);
    text += "' and qst_tnam = '";
    drv_append_literal(text, std::string_view(table->name, strnlen(table->name, sizeof table->name)));
    text += "'";
    TableRow row{};
    RowDescriptor d;
    row.data.bind(d);
    row.heading.bind(d);
    row.label.bind(d);
    d.varying(row.comment);
    // The unique index on name and owner allows one row at most. Without a row the table entry
    // stays as it was.
    read_rows(ctx, kTableSection, text, d, [&] {
        row.data.store(d, 0, table->data_font);
        row.heading.store(d, kFontValues, table->heading_font);
        row.label.store(d, 2 * kFontValues, table->label_font);
        if (d.present(3 * kFontValues)) table->comment = drv_pool_copy(ctx, trimmed(row.comment.value()));
    });
}

void ibm_read_column_attributes(DriverContext* ctx, const char* table, KeyTable* keys, ColumnEntry* column) {
    std::string text = column_select(ctx) + "QSC_TNAM = '";
    drv_append_literal(text, table);
    text += "' AND QSC_OWNR = '";
    drv_append_literal(text, ctx->owner);
    // Without a column the query covers all columns of the table, and the keys sort the rows out.
    // Each piece first closes the quote left open by the one before.
    if (column) {
        text += "' AND QSC_CNAM = '";
        drv_append_literal(text, column->name);
    }
    text += "' ";
    apply_column_attributes(ctx, text, keys, false);
    free_keys(ctx, keys);
}

void ibm_read_column_attributes_list(DriverContext* ctx) {
    auto* tables = ptr_from_u32<HostList>(ctx->first_arg);
    // The key table arrives in the request's text pointer, hence the cast. It is used up here,
    // released at the end if the read succeeded.
    auto* keys = reinterpret_cast<KeyTable*>(ctx->text);
    // Without a repository nothing is read, but the keys are still ours.
    if (ctx->catalog_off) {
        ctx->return_code = STATUS_OK;
        free_keys(ctx, keys);
        return;
    }
    // One term per table: the text grows with the list.
    std::string text = column_select(ctx);
    bool first = true;
    if (tables)
        for (auto* item = static_cast<const char*>(host_list_first(tables)); item;
             item = static_cast<const char*>(host_list_next(tables))) {
            // Two tables give (name and owner) or (name and owner). The parentheses keep each
            // owner with its own table.
            if (!first) text += " or ";
            first = false;
            text += " (qsc_tnam = '";
            drv_append_literal(text, std::string_view(item, strnlen(item, CATALOG_NAME_SIZE)));
            text += "' and qsc_ownr = '";
            // A list item holds the table name at its start and the owner at offset 258, each read
            // up to its NUL or CATALOG_NAME_SIZE characters.
            drv_append_literal(text, std::string_view(item + 258, strnlen(item + 258, CATALOG_NAME_SIZE)));
            text += "')";
        }
    apply_column_attributes(ctx, text, keys, true);
    free_keys(ctx, keys);
}

void ibm_read_catalog_list(DriverContext* ctx, uint16_t command) {
    ctx->return_code = STATUS_OK;
    // Zero stands for no list, and it remains the answer when the repository is off or the read
    // fails.
    ctx->result = 0;
    if (ctx->catalog_off) return;
    const StyleList list = style_list(command);
    const std::string text = list.select + ibm_quoted_catalog_owner(ctx) + list.table;
    // Edit styles can have several rows of one name, told apart by their sequence; that list
    // passes 0 where the two with names unique by index pass 1.
    KeyTable* table = host_keytable_create(kStyleKeyFlags, drv_key_first_pointer,
                                           command == CMD_LIST_EDIT_STYLES ? 0 : 1, 0, ctx->pool, 0);
    StyleRow row{};
    RowDescriptor d;
    row.bind(d, command);
    const bool ended = read_rows(ctx, list.section, text, d, [&] {
        if (CatalogStyleEntry* entry = style_entry(ctx, d, row, command)) host_keytable_insert(table, entry);
        // Clearing the row keeps remains of a longer value out of the next one. The assignment
        // leaves the row at its address, so the pointers in the SQLDA stay valid.
        row = StyleRow{};
    });
    if (ended) {
        // From here the caller has the table, its entries and their texts, handed over as a 32-bit
        // value.
        ctx->result = u32_from_ptr(table);
        return;
    }
    // A list cut short by an error is nobody's.
    host_keytable_rewind(table);
    // The texts are freed before the entry that points at them, and the table last. Entries read
    // before the error are released too, so the caller gets a whole list or none.
    while (auto* entry = static_cast<CatalogStyleEntry*>(host_keytable_next(table))) {
        for (char* owned : {entry->name, entry->text, entry->extra})
            if (owned) host_mem_free(ctx->pool, owned);
        host_mem_free(ctx->pool, entry);
    }
    host_keytable_destroy(table);
}
