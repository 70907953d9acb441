// Reads of the extended-attribute repository: the repository tests, the
// style libraries and the presentation attributes of tables and columns.
#include "db/oracle/ora_repository.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "db/common/drv_keys.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_column_key.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "platform/oci/oci.h"
#include "platform/win16/windows.h"

namespace {

// Reads the repository's qscat tables and turns their rows into host structures. A read first
// checks catalog_off and the connection, builds its statement, and lets ora_catalog_query or its
// wide form run it. If that succeeds, fetch_rows passes each row as a FetchedRow to a lambda,
// which copies out what it needs. The context carries arguments, result and return_code, while the
// connection's catalog_query holds the row buffers until fetch_rows frees them. The two
// ora_is_catalog functions run no query and search the constant table below.
struct RepositoryColumn {
    const char* column;
    const char* table;
};

// The columns that make up the repository, for codes 42 and 47.
// qsc_tid, qsc_cid, qsf_type and qsv_type are not part of it.
constexpr RepositoryColumn kRepositoryColumns[] = {
    {"qst_tnam", "qscattbl"}, {"qst_tid", "qscattbl"},  {"qst_ownr", "qscattbl"}, {"qsd_fhgt", "qscattbl"},
    {"qsd_fwgt", "qscattbl"}, {"qsd_fitl", "qscattbl"}, {"qsd_funl", "qscattbl"}, {"qsd_fchr", "qscattbl"},
    {"qsd_fptc", "qscattbl"}, {"qsd_ffce", "qscattbl"}, {"qsh_fhgt", "qscattbl"}, {"qsh_fwgt", "qscattbl"},
    {"qsh_fitl", "qscattbl"}, {"qsh_funl", "qscattbl"}, {"qsh_fchr", "qscattbl"}, {"qsh_fptc", "qscattbl"},
    {"qsh_ffce", "qscattbl"}, {"qsl_fhgt", "qscattbl"}, {"qsl_fwgt", "qscattbl"}, {"qsl_fitl", "qscattbl"},
    {"qsl_funl", "qscattbl"}, {"qsl_fchr", "qscattbl"}, {"qsl_fptc", "qscattbl"}, {"qsl_ffce", "qscattbl"},
    {"qst_cmnt", "qscattbl"},
    {"qsc_tnam", "qscatcol"}, {"qsc_ownr", "qscatcol"}, {"qsc_cnam", "qscatcol"}, {"qsc_labl", "qscatcol"},
    {"qsc_lpos", "qscatcol"}, {"qsc_hdr", "qscatcol"},  {"qsc_hpos", "qscatcol"}, {"qsc_jtfy", "qscatcol"},
    {"qsc_mask", "qscatcol"}, {"qsc_case", "qscatcol"}, {"qsc_hght", "qscatcol"}, {"qsc_wdth", "qscatcol"},
    {"qsc_ptrn", "qscatcol"}, {"qsc_bmap", "qscatcol"}, {"qsc_init", "qscatcol"}, {"qsc_edit", "qscatcol"},
    {"qsc_cmnt", "qscatcol"}, {"qsc_tag", "qscatcol"},
    {"qsf_name", "qscatfmt"}, {"qsf_frmt", "qscatfmt"}, {"qsf_cntr", "qscatfmt"},
    {"qsv_name", "qscatvld"}, {"qsv_vald", "qscatvld"}, {"qsv_cntr", "qscatvld"}, {"qsv_msg", "qscatvld"},
    {"qse_name", "qscatedt"}, {"qse_edit", "qscatedt"}, {"qse_type", "qscatedt"}, {"qse_cntr", "qscatedt"},
    {"qse_seqn", "qscatedt"}, {"qse_flag", "qscatedt"}, {"qse_work", "qscatedt"},
};
// A row lost or added by accident stops the build here.
static_assert(std::size(kRepositoryColumns) == 57);

// The order of this list fixes the positions used in ora_fill_column_attributes: qsc_cnam is 1,
// qsc_mask is 9 and qsc_cmnt is 17. The WHERE is left open for the callers to complete. One caller
// fills %s by replacement and the other by snprintf, so it must stay the only percent sign.
constexpr char kColumnSelect[] =
    "SELECT qsc_cnam,qsc_tnam,qsc_ownr,qsc_labl,qsc_lpos,qsc_hdr,qsc_hpos,qsc_jtfy,qsc_mask,qsc_case,qsc_hght,"
    "qsc_wdth,qsc_ptrn,qsc_bmap,qsc_init,qsc_edit,qsc_cmnt FROM %s.qscatcol WHERE ";

// Code 110's text grows in steps of this size.
constexpr uint32_t kListTextStep = 1000;
// Bounds of the texts in a code 110 item: the table name fills the item up
// to the owner at 258.
constexpr std::size_t kItemOwnerOffset = 258;

// A null text counts as empty, and a field without a terminator ends at the limit.
std::size_t bounded_length(const char* text, std::size_t limit) {
    return text ? strnlen(text, limit) : 0;
}

// Folds the first length characters of a host text to upper case unless
// MixedCase is on; the text need not end within them.
void fold_in_place(DriverContext* ctx, char* text, std::size_t length) {
    // ora_fold_case needs a terminated string, which the field may not be, so a copy is folded.
    // Only length bytes go back, and whatever follows them in the host's record stays untouched.
    std::string copy(text, length);
    ora_fold_case(ctx, copy.data(), true);
    std::memcpy(text, copy.data(), length);
}

// The format must contain %s, since replace throws when given the position of a failed find. Only
// the first one is replaced: with the owner SYSTEM, "FROM %s.qscatcol" becomes "FROM
// SYSTEM.qscatcol".
std::string with_owner(const char* format, const char* owner) {
    std::string text(format);
    const std::size_t at = text.find("%s");
    text.replace(at, 2, owner);
    return text;
}

// Besides informing the host, the status set here tells the code after fetch_rows that a row
// handler gave up, so a handler calls this before it answers false.
void not_enough_memory(DriverContext* ctx) {
    drv_load_message(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
    ctx->return_code = STATUS_MESSAGE;
}

// The reads need the connection and its open default cursor.
OraConnection* connected(DriverContext* ctx) {
    // A null answer means that message and status are already set, so callers simply return.
    OraConnection* conn = ora_connection(ctx);
    if (conn && ctx->dbms_handle) return conn;
    drv_load_message(ctx, ORA_STR_NOT_CONNECTED, 254);
    ctx->return_code = STATUS_MESSAGE;
    return nullptr;
}

// One row of the runner's block; positions are 1-based as in the SELECT.
class FetchedRow {
public:
    // The object keeps references to the runner's buffers and to a local array of fetch_rows, so
    // neither it nor a view from text() may outlive the handler call. Values that are kept must be
    // copied.
    FetchedRow(const OraCatalogQuery& q, const std::array<int32_t, ORA_CATALOG_QUERY_MAX_COLUMNS>& offsets, int row)
        : q_(q), offsets_(offsets), row_(row) {}

    // A length of zero counts as absent. A present text therefore has at least one character,
    // which is why callers may use front() after this test.
    bool present(int position) const { return length(position) > 0; }
    std::string_view text(int position) const {
        const std::size_t n = length(position);
        if (n == 0) return {};
        return {static_cast<const char*>(q_.data) + offset(position), n};
    }
    // A numeric column: 2 bytes from the runner, 4 from the wide runner.
    int32_t number(int position) const {
        if (!present(position)) return 0;
        const char* at = static_cast<const char*>(q_.data) + offset(position);
        if (q_.sizes[position - 1] >= 4) {
            int32_t value;
            // The value is copied bytewise because a column's place in the buffer need not be
            // aligned for an integer.
            std::memcpy(&value, at, sizeof value);
            return value;
        }
        int16_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }

private:
    std::size_t length(int position) const {
        // A position past the SELECT's columns has length 0 and so reads as absent. This lets
        // ora_read_catalog_list ask for positions 5 to 7 even when its query has only four
        // columns.
        if (position < 1 || position > q_.column_count) return 0;
        const uint16_t n = q_.return_lengths[position - 1][row_];
        // The reported length is capped at the column's slot, or the view would run on into the
        // next row's data.
        return std::min<std::size_t>(n, static_cast<std::size_t>(q_.sizes[position - 1]));
    }
    std::size_t offset(int position) const {
        // The buffer is laid out column by column, not row by row. With sizes 30 and 2 and 10 rows
        // per fetch, column 2 starts at 300, and its value for row 3 (counted from 0) is at 300 +
        // 2 * 3 = 306.
        return static_cast<std::size_t>(offsets_[position - 1] + q_.sizes[position - 1] * row_);
    }

    const OraCatalogQuery& q_;
    const std::array<int32_t, ORA_CATALOG_QUERY_MAX_COLUMNS>& offsets_;
    int row_;
};

// The end of the data and a NULL column are normal while fetching; any other nonzero code,
// truncation included, ends the loop as an error.
bool is_fetch_error(uint16_t code) { return code != 0 && code != ORA_ERR_NO_DATA && code != ORA_ERR_NULL_FETCHED; }

// The runner's fetch loop over a query that ran without error: handle(row)
// for every row until it answers false.  Releases the buffers, reports a
// cursor error and answers the cursor's last return code.
template <typename Handle>
uint16_t fetch_rows(DriverContext* ctx, Handle&& handle) {
    OraCatalogQuery& q = ora_connection(ctx)->catalog_query;
    OciArea* cursor = ptr_from_u32<OciArea>(ctx->dbms_handle);
    std::array<int32_t, ORA_CATALOG_QUERY_MAX_COLUMNS> offsets{};
    int32_t offset = 0;
    for (int j = 0; j < q.column_count; ++j) {
        offsets[static_cast<std::size_t>(j)] = offset;
        offset += q.sizes[j] * q.rows_per_fetch;
    }
    uint16_t seen = 0;  // the runner counts rows in 16 bits
    bool go_on = true;
    while (go_on) {
        ofen(cursor, q.rows_per_fetch);
        // rows_processed is a running total, so the new rows are the difference: totals of 10, 20
        // and 25 give 10, 10 and 5. The 16-bit cast keeps this right when the count wraps: 65540 -
        // 65530 gives 10, and seen then becomes 4.
        const uint16_t fresh = static_cast<uint16_t>(cursor->rows_processed - seen);
        const uint16_t code = cursor->return_code;
        if (is_fetch_error(code) || fresh == 0) break;
        for (int row = 0; row < fresh && go_on; ++row) go_on = handle(FetchedRow(q, offsets, row));
        seen = static_cast<uint16_t>(cursor->rows_processed);
        // The end-of-data code can arrive together with a last, partly filled block, so it is
        // tested only after those rows were handled.
        if (code == ORA_ERR_NO_DATA) break;
    }
    ora_catalog_query_free(ctx);
    const uint16_t code = cursor->return_code;
    // A handler that stopped the loop has already set its own error, which a cursor error must not
    // replace.
    if (go_on && is_fetch_error(code)) ora_set_error(ctx, cursor);
    return code;
}

// A pool copy with trailing blanks removed, first cut to limit characters.
char* pool_trimmed(DriverContext* ctx, std::string_view text, std::size_t limit = std::string_view::npos) {
    // Cutting comes before trimming, so blanks that the cut leaves at the end are removed as well.
    return drv_pool_copy(ctx, drv_trim_trailing_blanks(text.substr(0, limit)));
}

std::string trimmed(std::string_view text, std::size_t limit) {
    return std::string(drv_trim_trailing_blanks(text.substr(0, limit)));
}

void free_style_entry(DriverContext* ctx, CatalogStyleEntry* entry) {
    // Null texts are skipped, so an entry whose copies only partly succeeded can be freed too,
    // provided it was zeroed first.
    for (char* text : {entry->name, entry->text, entry->extra})
        if (text) host_mem_free(ctx->pool, text);
    host_mem_free(ctx->pool, entry);
}

// Frees the lookup records and their table.
void free_lookup(DriverContext* ctx, KeyTable* lookup) {
    if (!lookup) return;
    // Only the records and the table go; the ColumnEntry a record points to is left alone.
    host_keytable_rewind(lookup);
    while (void* key = host_keytable_next(lookup)) host_mem_free(ctx->pool, key);
    host_keytable_destroy(lookup);
}

// A font group of qscattbl: seven positions from first.
void read_font(const FetchedRow& row, int first, FontAttributes& font) {
    // An absent column leaves the font's member as it was, so the values already in the entry act
    // as defaults.
    if (row.present(first)) font.height = static_cast<int16_t>(row.number(first));
    if (row.present(first + 1)) font.weight = static_cast<int16_t>(row.number(first + 1));
    if (row.present(first + 2)) font.italic = row.text(first + 2).front() == 'Y';
    if (row.present(first + 3)) font.underline = row.text(first + 3).front() == 'Y';
    if (row.present(first + 4)) font.char_set = static_cast<uint8_t>(row.number(first + 4));
    if (row.present(first + 5)) font.pitch_family = static_cast<uint8_t>(row.number(first + 5));
    if (row.present(first + 6)) drv_copy_bounded(font.face, sizeof font.face, row.text(first + 6));
}

// A validation-rule or format name: a copy unless empty or blank-led.
char* rule_name_copy(DriverContext* ctx, std::string_view text, bool* failed) {
    // Null is a normal answer here and does not count as a failure. The flag is only ever raised,
    // so one flag can collect the outcome of several copies.
    if (text.empty() || text.front() == ' ') return nullptr;
    char* copy = drv_pool_copy(ctx, text);
    *failed = *failed || !copy;
    return copy;
}

}  // namespace

// Every table of sys counts as a catalog table, but of system only those named in
// kRepositoryColumns: SYSTEM's qscatfmt answers 1, its emp answers 0.
void ora_is_catalog_table(DriverContext* ctx) {
    ctx->result = 0;
    const char* owner = ctx->owner;
    if (drv_equal_ignoring_case(owner, "sys")) {
        ctx->result = 1;
        return;
    }
    if (!drv_equal_ignoring_case(owner, "system")) return;
    const char* table = ptr_from_u32<const char>(ctx->first_arg);
    for (const RepositoryColumn& c : kRepositoryColumns)
        if (drv_equal_ignoring_case(table, c.table)) {
            ctx->result = 1;
            return;
        }
}

// Column and table must match in the same row: qsc_tnam together with qscattbl answers 0, because
// that column belongs to qscatcol.
void ora_is_catalog_column(DriverContext* ctx) {
    ctx->result = 0;
    if (std::strcmp(drv_or_empty(ctx->owner), "system") != 0) return;
    const char* column = ptr_from_u32<const char>(ctx->first_arg);
    for (const RepositoryColumn& c : kRepositoryColumns)
        if (drv_equal_ignoring_case(column, c.column) && std::strcmp(drv_or_empty(ctx->text), c.table) == 0) {
            ctx->result = 1;
            return;
        }
}

void ora_read_catalog_list(DriverContext* ctx, int kind) {
    ctx->return_code = STATUS_OK;
    ctx->result = 0;
    // With the catalog switched off the answer is success with a result of 0, and the database is
    // not asked.
    if (ctx->catalog_off) return;
    OraConnection* conn = connected(ctx);
    if (!conn) return;

    // All three lists start with name, text, type and counter, so one handler serves them.
    // Position 5 is the extra text (qsv_msg or qse_work), and 6 and 7 exist only for edit styles,
    // which any kind other than the two tested here selects.
    const char* format = kind == ORA_CATALOG_DISPLAY_FORMATS
                             ? "SELECT qsf_name,qsf_frmt,qsf_type,qsf_cntr FROM %s.qscatfmt"
                         : kind == ORA_CATALOG_VALIDATION_RULES
                             ? "SELECT qsv_name,qsv_vald,qsv_type,qsv_cntr,qsv_msg FROM %s.qscatvld"
                             : "SELECT qse_name,qse_edit,qse_type,qse_cntr,qse_work,qse_seqn,qse_flag FROM "
                               "%s.qscatedt ORDER BY qse_name,qse_seqn";
    const bool edit_styles = kind != ORA_CATALOG_DISPLAY_FORMATS && kind != ORA_CATALOG_VALIDATION_RULES;
    // An edit style can span several rows of one name, ordered by qse_seqn, so its table is
    // created with a 0 where the other kinds pass 1.
    KeyTable* table = host_keytable_create(0x103, drv_key_first_pointer, edit_styles ? 0 : 1, 0, ctx->pool, 0);
    if (!table) {
        not_enough_memory(ctx);
        return;
    }
    std::string statement = with_owner(format, conn->catalog_owner);
    // The wide runner delivers numbers in 4 bytes; counter and flag are stored without narrowing
    // them to 16 bits.
    ora_catalog_query_wide(ctx, statement.data());
    if (ctx->return_code != STATUS_OK) {
        host_keytable_destroy(table);
        return;
    }

    const uint16_t code = fetch_rows(ctx, [&](const FetchedRow& row) {
        auto* entry = static_cast<CatalogStyleEntry*>(host_mem_alloc(ctx->pool, sizeof(CatalogStyleEntry), 0));
        if (!entry) {
            not_enough_memory(ctx);
            return false;
        }
        // Zeroing gives absent columns the value 0 and lets free_style_entry tell which texts were
        // allocated.
        std::memset(entry, 0, sizeof *entry);
        entry->name = pool_trimmed(ctx, row.text(1), 129);
        entry->text = pool_trimmed(ctx, row.text(2), 254);
        if (row.present(3)) entry->type = static_cast<uint16_t>(row.number(3));
        if (row.present(4)) entry->counter = row.number(4);
        bool failed = !entry->name || !entry->text;
        if (row.present(5)) {
            entry->extra = pool_trimmed(ctx, row.text(5), 254);
            failed = failed || !entry->extra;
        }
        if (row.present(6)) entry->sequence = static_cast<int16_t>(row.number(6));
        if (row.present(7)) entry->flag = row.number(7);
        // The entry is not in the table yet, so the cleanup at the end would not find it and it
        // must be freed here.
        if (failed) {
            free_style_entry(ctx, entry);
            not_enough_memory(ctx);
            return false;
        }
        host_keytable_insert(table, entry);
        return true;
    });
    // The table is handed over only if no step failed and the cursor really reached its end. In
    // every other case the partial list is taken apart and result stays 0.
    if (ctx->return_code == STATUS_OK && code == ORA_ERR_NO_DATA) {
        ctx->result = u32_from_ptr(table);
        return;
    }
    // The entries are the driver's until the table is handed over.
    host_keytable_rewind(table);
    while (void* entry = host_keytable_next(table)) free_style_entry(ctx, static_cast<CatalogStyleEntry*>(entry));
    host_keytable_destroy(table);
}

void ora_table_attributes(DriverContext* ctx, TableEntry* entry) {
    ctx->return_code = STATUS_OK;
    if (ctx->catalog_off || !entry) return;
    OraConnection* conn = connected(ctx);
    if (!conn) return;

    const std::size_t name_length = bounded_length(entry->name, sizeof entry->name);
    // The name field may lack a terminator, so it is copied by its bounded length. The view taken
    // next may point into this copy, which therefore has to live until the statement is built.
    const std::string name(entry->name, name_length);
    const std::string_view table = drv_bare_name(std::string_view(name));
    const char* owner = entry->owner;  // packed member: copied before use
    std::string statement = with_owner(
        "SELECT qsd_fhgt,qsd_fwgt,qsd_fitl,qsd_funl,qsd_fchr,qsd_fptc,qsd_ffce,qsh_fhgt,qsh_fwgt,qsh_fitl,qsh_funl,"
        "qsh_fchr,qsh_fptc,qsh_ffce,qsl_fhgt,qsl_fwgt,qsl_fitl,qsl_funl,qsl_fchr,qsl_fptc,qsl_ffce,qst_cmnt  FROM "
        "%s.qscattbl   WHERE qst_ownr = '",
        conn->catalog_owner);
    drv_append_literal(statement, drv_or_empty(owner));
    statement += "' AND qst_tnam = '";
    drv_append_literal(statement, table);
    statement += "'";
    ora_catalog_query(ctx, statement.data());
    if (ctx->return_code != STATUS_OK) return;

    fetch_rows(ctx, [&](const FetchedRow& row) {
        // The fonts are worked on as copies because read_font takes a reference, which should not
        // be bound to members of a packed record. Copying them in first also preserves the values
        // of absent columns.
        FontAttributes fonts[3] = {entry->data_font, entry->heading_font, entry->label_font};
        // The groups start at positions 1, 8 and 15 and the last ends at 21, which puts the
        // comment at 22. The order is data, heading, label, as in the SELECT.
        for (int group = 0; group < 3; ++group) read_font(row, 1 + 7 * group, fonts[group]);
        entry->data_font = fonts[0];
        entry->heading_font = fonts[1];
        entry->label_font = fonts[2];
        if (row.present(22)) {
            char* comment = pool_trimmed(ctx, row.text(22));
            if (!comment) {
                not_enough_memory(ctx);
                return false;
            }
            entry->comment = comment;
        }
        return true;
    });
}

// The statement must select kColumnSelect's columns. Each row is matched through lookup to a
// ColumnEntry, whose members are overwritten only by columns that are present. The lookup is not
// freed here; the callers decide that by the return_code left behind.
void ora_fill_column_attributes(DriverContext* ctx, KeyTable* lookup, bool translate_mask, char* statement) {
    ora_catalog_query(ctx, statement);
    if (ctx->return_code != STATUS_OK) return;

    fetch_rows(ctx, [&](const FetchedRow& row) {
        // Without a lookup the rows are still fetched and dropped, so the loop runs to its end and
        // the buffers are released as usual.
        if (!lookup) return true;
        const std::string column = trimmed(row.text(1), CATALOG_NAME_SIZE - 1);
        const std::string table = trimmed(row.text(2), CATALOG_NAME_SIZE - 1);
        const std::string owner = trimmed(row.text(3), CATALOG_NAME_SIZE - 1);
        // The lookup is keyed by column name alone, and several tables can share one. If EMP and
        // DEPT both have ID, a row for DEPT may meet EMP's record first, and find_next moves on to
        // DEPT's. A record with an empty table name accepts the row whatever its table and owner.
        auto* key = static_cast<OraColumnKey*>(host_keytable_find(lookup, column.c_str()));
        while (key && key->table_name[0] &&
               !(drv_equal_ignoring_case(key->table_name, table.c_str()) && drv_equal_ignoring_case(key->owner, owner.c_str())))
            key = static_cast<OraColumnKey*>(host_keytable_find_next(lookup, column.c_str()));
        ColumnEntry* target = key ? key->column : nullptr;
        if (!target) return true;

        drv_copy_bounded(target->table_name, sizeof target->table_name, table);
        bool failed = false;
        // A failed copy only raises the flag and the remaining columns are still read; the flag is
        // checked once, after the last column.
        auto trimmed_copy = [&](int position) {
            char* copy = pool_trimmed(ctx, row.text(position));
            failed = failed || !copy;
            return copy;
        };
        auto plain_copy = [&](int position) {
            char* copy = drv_pool_copy(ctx, row.text(position));
            failed = failed || !copy;
            return copy;
        };
        if (row.present(4)) target->label = trimmed_copy(4);
        if (row.present(5)) target->label_position = static_cast<int16_t>(row.number(5));
        if (row.present(6)) target->heading = trimmed_copy(6);
        if (row.present(7)) target->heading_position = static_cast<int16_t>(row.number(7));
        if (row.present(8)) target->justify = static_cast<int16_t>(row.number(8));
        if (row.present(9)) {
            // Without translation the mask member receives the display format's name. With it, the
            // name is looked up in ctx->lookup_table and the format's text is stored instead. A
            // name that is not found gives a null mask and is no failure.
            if (!translate_mask) {
                target->mask = rule_name_copy(ctx, row.text(9), &failed);
            } else {
                const std::string name(row.text(9).substr(0, CATALOG_NAME_SIZE));
                const auto* format = ctx->lookup_table ? static_cast<const CatalogStyleEntry*>(
                                                             host_keytable_find(ctx->lookup_table, name.c_str()))
                                                       : nullptr;
                const char* text = format ? format->text : nullptr;
                target->mask = text ? drv_pool_copy(ctx, text) : nullptr;
                failed = failed || (text && !target->mask);
            }
        }
        if (row.present(10)) target->case_ = static_cast<int16_t>(row.number(10));
        if (row.present(11)) target->height = static_cast<int16_t>(row.number(11));
        if (row.present(12)) target->width = static_cast<int16_t>(row.number(12));
        if (row.present(13)) target->pattern = rule_name_copy(ctx, row.text(13), &failed);
        if (row.present(14)) target->bitmap = row.text(14).front() == 'Y';
        if (row.present(15)) target->initial = plain_copy(15);
        if (row.present(16)) target->edit_style = plain_copy(16);
        if (row.present(17)) target->comment = trimmed_copy(17);
        if (failed) {
            not_enough_memory(ctx);
            return false;
        }
        return true;
    });
}

void ora_column_attributes_query(DriverContext* ctx, const char* table_name, KeyTable* lookup,
                                 const char** column_name) {
    ctx->return_code = STATUS_OK;
    if (ctx->catalog_off) {
        // Success means the lookup has been used up, so it is freed even though nothing was read.
        free_lookup(ctx, lookup);
        return;
    }
    OraConnection* conn = connected(ctx);
    if (!conn) return;

    std::string statement = with_owner(kColumnSelect, conn->catalog_owner);
    statement += "qsc_tnam = '";
    drv_append_literal(statement, drv_bare_name(table_name));
    statement += "' AND qsc_ownr  = '";
    drv_append_literal(statement, drv_or_empty(ctx->owner));
    // A null pointer, or a pointer to a null name, leaves this condition out and so reads every
    // column of the table.
    if (column_name && *column_name) {
        statement += "' AND qsc_cnam = '";
        drv_append_literal(statement, *column_name);
    }
    // Each piece begins by closing the quote of the literal before it, so this one ends the
    // statement correctly with or without the column condition.
    statement += "' ";
    ora_fill_column_attributes(ctx, lookup, false, statement.data());
    // After an error the lookup is kept, so its records and table are not released here.
    if (ctx->return_code == STATUS_OK) free_lookup(ctx, lookup);
}

void ora_catalog_column_attributes(DriverContext* ctx) {
    ctx->return_code = STATUS_OK;
    if (ctx->catalog_off) return;
    OraConnection* conn = connected(ctx);
    if (!conn) return;
    // For this command ctx->text carries the lookup table, not characters.
    KeyTable* lookup = reinterpret_cast<KeyTable*>(ctx->text);

    // The text stays in the pool block of the host's memory services; it
    // grows by what each item needs, so long quoted names never overflow it.
    uint32_t size = kListTextStep;
    char* text = static_cast<char*>(host_mem_alloc(ctx->pool, size, 0));
    if (!text) {
        not_enough_memory(ctx);
        return;
    }
    // The count from snprintf leaves out the terminator, so used is the terminator's index and the
    // next append writes over it.
    std::size_t used =
        static_cast<std::size_t>(std::snprintf(text, size, kColumnSelect, conn->catalog_owner));
    // The capture is by reference, so the lambda follows text when the block moves. It does not
    // check the room; the caller must make sure that piece and terminator fit.
    auto append = [&](std::string_view piece) {
        std::memcpy(text + used, piece.data(), piece.size());
        used += piece.size();
        text[used] = '\0';
    };

    HostList* tables = ptr_from_u32<HostList>(ctx->first_arg);
    bool first = true;
    for (void* item = tables ? host_list_first(tables) : nullptr; item; item = host_list_next(tables)) {
        char* table = static_cast<char*>(item);
        char* owner = table + kItemOwnerOffset;
        const std::size_t table_length = bounded_length(table, kItemOwnerOffset - 1);
        const std::size_t owner_length = bounded_length(owner, CATALOG_NAME_SIZE - 1);
        // The folding changes the host's list items themselves. The lengths measured before stay
        // valid because only the case changes.
        fold_in_place(ctx, table, table_length);
        fold_in_place(ctx, owner, owner_length);
        // Two tables give "(...) OR  (...)"; the parentheses keep each table paired with its own
        // owner.
        std::string piece = first ? " (qsc_tnam  = '" : " OR  (qsc_tnam  = '";
        drv_append_literal(piece, std::string_view(table, table_length));
        piece += "' AND qsc_ownr = '";
        drv_append_literal(piece, std::string_view(owner, owner_length));
        piece += "')";
        first = false;
        if (used + piece.size() + 1 > size) {
            // The block grows by at least one step. With size 1000, used 950 and a piece of 80,
            // 1031 bytes are needed, 31 too many, so it grows to 2000; a shortfall of 1200 would
            // grow it by exactly 1200.
            const uint32_t grown = static_cast<uint32_t>(
                size + std::max<std::size_t>(kListTextStep, used + piece.size() + 1 - size));
            char* bigger = static_cast<char*>(host_mem_realloc(ctx->pool, text, grown, 0));
            if (!bigger) {
                // The old block still belongs to this function when it cannot be enlarged.
                host_mem_free(ctx->pool, text);
                not_enough_memory(ctx);
                return;
            }
            text = bigger;
            size = grown;
        }
        append(piece);
    }

    // Masks are translated here, unlike in ora_column_attributes_query, so ctx->lookup_table
    // should hold the display formats; without it the masks become null.
    ora_fill_column_attributes(ctx, lookup, true, text);
    if (ctx->return_code == STATUS_OK) free_lookup(ctx, lookup);
    // The statement text is freed whether or not the read succeeded, unlike the lookup.
    host_mem_free(ctx->pool, text);
}
