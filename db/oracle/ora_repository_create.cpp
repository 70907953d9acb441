// Creation of the repository tables: probes, the owner gate, CREATE TABLE,
// unique index and grant per missing table, the copies from the older
// SYSTEM tables and the seed libraries.
#include "db/oracle/ora_repository_create.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "db/common/repository_schema.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"

namespace {

// The repository's column kinds in Oracle's words.
constexpr RepositoryDialect oracle_dialect = {"VARCHAR2", "char", "smallint", "integer"};

constexpr std::size_t kWorkSize = 1000;

// How the Oracle statements of one table are spelt.  The spacing differs
// between tables and is kept as the existing repositories' scripts have it.
struct OraTableShape {
    const char* probe_column;
    const char* open;         // after "CREATE TABLE owner.table"
    const char* not_null;
    const char* last_end;     // after the last column clause
    const char* close;
    const char* index_gap;    // between the index name and "ON"
    const char* index_open;   // between the table and its key list
};

constexpr OraTableShape kShapes[REPOSITORY_TABLE_COUNT] = {
    {"qst_tnam", " (", " not null", " ", ")  ", "  ", " ("},  // qscattbl
    {"qsc_cnam", " ( ", " not null", "", ") ", "  ", "("},    // qscatcol
    {"qsf_name", " (", " NOT NULL", "", ") ", "  ", "("},     // qscatfmt
    {"qsv_name", " (", " not null", "", ") ", "  ", "("},     // qscatvld
    {"qse_name", " (", " not null", "", ") ", " ", "("},      // qscatedt
};

// The old names of a font group's seven columns, in the new columns' order.
constexpr const char* kOldFontColumns[] = {"fheight", "fweight",    "fitalic",  "funderline",
                                           "fcharset", "fpitchandf", "ffacename"};
constexpr const char* kFontGroups[] = {"qsd_", "qsh_", "qsl_"};
// The font columns of qscattbl: after name, id and owner, before the comment.
constexpr std::size_t kFirstFontColumn = 3;
constexpr std::size_t kFontColumnCount = 21;

constexpr const char* kOldColumnsCopy[] = {
    "( QSC_TNAM,", "QSC_OWNR,", "QSC_CNAM,", "QSC_LABL,", "QSC_LPOS,", "QSC_HDR, ", "QSC_HPOS,",
    "QSC_JTFY,", "QSC_MASK,", "QSC_CASE,", "QSC_HGHT,", "QSC_WDTH,", "QSC_PTRN,", "QSC_BMAP,",
    "QSC_INIT) ",
    "SELECT qssyscolumnsdict.qsc_table_name, ", "qssyscolumnsdict.qsc_table_owner, ",
    "qssyscolumnsdict.qsc_column_name, ", "qssyscolumnsdict.qsc_label, ",
    "qssyscolumnsdict.qsc_labposition, ", "qssyscolumnsdict.qsc_heading,   ",
    "qssyscolumnsdict.qsc_headposition, ", "qssyscolumnsdict.qsc_justify, ", "qssyscolumnsdict.qsc_mask,  ",
    "qssyscolumnsdict.qsc_case,  ", "qssyscolumnsdict.qsc_height,  ", "qssyscolumnsdict.qsc_width,  ",
    "qssyscolumnsdict.qsc_pattern, ", "qssyscolumnsdict.qsc_bitmap,  ", "qssyscolumnsdict.qsc_init ",
    "from  SYSTEM.qssyscolumnsdict",
};

// One work buffer serves every statement of a run.
class Statement {
public:
    Statement& clear() {
        length_ = 0;
        text_[0] = 0;
        overflow_ = false;
        return *this;
    }
    Statement& operator<<(std::string_view piece) {
        if (length_ + piece.size() >= kWorkSize) {
            overflow_ = true;
            return *this;
        }
        std::memcpy(text_ + length_, piece.data(), piece.size());
        length_ += piece.size();
        text_[length_] = 0;
        return *this;
    }
    Statement& number(long value) {
        char digits[24];
        std::snprintf(digits, sizeof digits, "%ld", value);
        return *this << digits;
    }
    // An SQL string literal: the text between quotes, each quote doubled.
    Statement& literal(const char* text) {
        std::string quoted = "'";
        drv_append_literal(quoted, text);
        quoted += '\'';
        return *this << quoted;
    }
    char* text() { return text_; }
    bool overflow() const { return overflow_; }

private:
    char text_[kWorkSize] = {};
    std::size_t length_ = 0;
    bool overflow_ = false;
};

bool same_name_ascii(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return *a == *b;
}

class Creation {
public:
    Creation(DriverContext* ctx, const char* owner) : ctx_(ctx), owner_(owner) {}

    void run_all();

private:
    const RepositoryTable& table(RepositoryTableId id) const { return repository_table(id); }
    const OraTableShape& shape(RepositoryTableId id) const { return kShapes[static_cast<std::size_t>(id)]; }
    Statement& start() { return s_.clear(); }
    Statement& qualified(const char* name) { return s_ << owner_ << "." << name; }

    // The driver's own failure (memory ran out), not the server's answer.
    bool driver_failed() const { return ctx_->return_code == STATUS_MESSAGE; }

    // A probe is only parsed: a parse error says the table is missing.  A
    // probe that never reached the server says nothing: the run stops.
    enum class Probe { Present, Missing, Failed };
    Probe probe(RepositoryTableId id) {
        start() << "SELECT " << shape(id).probe_column << " FROM ";
        qualified(table(id).name) << " WHERE 1=2";
        ctx_->text = s_.text();
        ora_prepare(ctx_, false, false);
        if (driver_failed()) return Probe::Failed;
        const bool found = ctx_->return_code == 0;
        ctx_->return_code = 0;
        return found ? Probe::Present : Probe::Missing;
    }
    // Probes the table and makes it when it is missing; false when the run stops.
    template <typename Make>
    bool ensure(RepositoryTableId id, Make make) {
        switch (probe(id)) {
            case Probe::Present: return true;
            case Probe::Missing: return make();
            case Probe::Failed: break;
        }
        return false;
    }
    // Parse then execute; false with the Oracle error in return_code and message.
    bool run() {
        if (s_.overflow()) {
            // Cannot happen with an owner of at most 30 characters.
            ctx_->message[0] = 0;
            ctx_->return_code = STATUS_MESSAGE;
            return false;
        }
        ctx_->text = s_.text();
        ora_prepare(ctx_, false, false);
        if (ctx_->return_code != 0) return false;
        ora_execute(ctx_, false);
        return ctx_->return_code == 0;
    }
    // The server's refusal of a copy or of one seed row is skipped; the
    // driver's own failure stops the run (false).
    bool run_ignoring_failure() {
        if (run()) return true;
        if (driver_failed()) return false;
        ctx_->return_code = 0;
        return true;
    }

    bool create(RepositoryTableId id) {
        const RepositoryTable& t = table(id);
        const OraTableShape& sh = shape(id);
        start() << "CREATE TABLE ";
        qualified(t.name) << sh.open;
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            const RepositoryColumn& c = t.columns[i];
            s_ << c.name << " " << repository_type_text(oracle_dialect, c.type);
            if (c.not_null) s_ << sh.not_null;
            s_ << (i + 1 < t.columns.size() ? "," : sh.last_end);
        }
        s_ << sh.close;
        return run();
    }
    bool index(RepositoryTableId id) {
        const RepositoryTable& t = table(id);
        start() << "CREATE UNIQUE INDEX ";
        qualified(t.index_name) << shape(id).index_gap << "ON ";
        qualified(t.name) << shape(id).index_open;
        for (std::size_t i = 0; i < t.key.size(); ++i) s_ << (i ? "," : "") << t.key[i];
        s_ << ") ";
        return run();
    }
    bool grant(RepositoryTableId id) {
        char text[128];
        std::snprintf(text, sizeof text, REPOSITORY_GRANT_FORMAT, owner_, table(id).name);
        start() << text;
        return run();
    }

    // Passed before a missing table is created; false means stop.
    bool gate() {
        if (ctx_->never_create_catalog) {
            ctx_->return_code = 0;
            ctx_->message[0] = 0;  // the probe's error is no error here
            return false;
        }
        if (!ctx_->log_id || !*ctx_->log_id || !same_name_ascii(ctx_->log_id, owner_)) {
            drv_load_message(ctx_, ORA_STR_CONNECT_AS_CATALOG_OWNER, MESSAGE_SIZE);
            ctx_->return_code = STATUS_MESSAGE;
            return false;
        }
        return true;
    }
    void clear_status() {
        ctx_->return_code = 0;
        ctx_->message[0] = 0;
    }

    bool copy_old_tables() {
        const RepositoryTable& t = table(RepositoryTableId::Tables);
        start() << "INSERT INTO ";
        qualified(t.name) << "  ( qst_tnam,qst_ownr";
        for (std::size_t i = 0; i < kFontColumnCount; ++i) s_ << "," << t.columns[kFirstFontColumn + i].name;
        s_ << ")SELECT qssystablesdict.qst_table_name,qssystablesdict.qst_table_owner";
        for (const char* group : kFontGroups)
            for (const char* old : kOldFontColumns) s_ << ",qssystablesdict." << group << old;
        s_ << " from SYSTEM.qssystablesdict";
        if (!run_ignoring_failure()) return false;
        start() << "UPDATE ";
        qualified(t.name) << " SET QST_CMNT = SYS.ALL_TAB_COMMENTS.COMMENTS WHERE SYS.ALL_TAB_COMMENTS.TABLE_NAME = "
                             "qst_tnam AND SYS.ALL_TAB_COMMENTS.OWNER = qst_ownr ";
        return run_ignoring_failure();
    }
    bool copy_old_columns() {
        start() << "INSERT INTO ";
        qualified("QSCATCOL") << "  ";
        for (const char* piece : kOldColumnsCopy) s_ << piece;
        if (!run_ignoring_failure()) return false;
        start() << "UPDATE ";
        qualified(table(RepositoryTableId::Columns).name)
            << " SET QSC_CMNT = SYS.ALL_COL_COMMENTS.COMMENTS WHERE SYS.ALL_COL_COMMENTS.COLUMN_NAME =   qsc_cnam "
               "AND SYS.ALL_COL_COMMENTS.TABLE_NAME = qsc_tnam AND SYS.ALL_COL_COMMENTS.OWNER = qsc_ownr ";
        return run_ignoring_failure();
    }

    // The first two tables: create, index, grant, then the older rows.
    bool make_dictionary_table(RepositoryTableId id) {
        if (!gate()) return false;
        if (!create(id) || !index(id) || !grant(id)) return false;
        return id == RepositoryTableId::Tables ? copy_old_tables() : copy_old_columns();
    }

    bool make_formats() {
        constexpr RepositoryTableId id = RepositoryTableId::Formats;
        if (!gate()) return false;
        clear_status();
        if (!create(id) || !index(id)) return false;
        start() << "INSERT INTO ";
        qualified(table(id).name) << "  ( qsf_name,qsf_frmt,qsf_type,qsf_cntr) SELECT qssysformats.qsf_name,"
                                     "qssysformats.qsf_format,qssysformats.qsf_type,qssysformats.qsf_counter FROM "
                                     "SYSTEM.qssysformats";
        if (!run_ignoring_failure()) return false;
        // A seed that duplicates a copied row fails on the unique index.
        for (const FormatSeedRow& row : repository_format_seeds()) {
            start() << "INSERT INTO ";
            qualified(table(id).name) << " VALUES (";
            s_.literal(row.name) << ",";
            s_.literal(row.format) << ",";
            s_.number(row.type) << ", ";
            s_.number(FORMAT_SEED_COUNTER) << ")";
            if (!run_ignoring_failure()) return false;
        }
        return grant(id);
    }

    bool make_rules() {
        constexpr RepositoryTableId id = RepositoryTableId::Rules;
        if (!gate()) return false;
        clear_status();
        if (!create(id) || !index(id) || !grant(id)) return false;
        start() << "INSERT INTO ";
        qualified(table(id).name) << "  ( qsv_name,qsv_vald,qsv_type,qsv_cntr) select * from SYSTEM.qssysvalids";
        return run_ignoring_failure();
    }

    // Without qscatedt (or its index) the other tables still serve: the run
    // ends as a success, with the server's reason left as a warning.
    enum class Outcome { Done, Warned, Stopped };
    Outcome make_edit_styles() {
        constexpr RepositoryTableId id = RepositoryTableId::EditStyles;
        if (!gate()) return Outcome::Stopped;
        clear_status();
        if (!create(id) || !index(id)) return driver_failed() ? Outcome::Stopped : Outcome::Warned;
        if (!grant(id)) return Outcome::Stopped;
        for (const EditStyleSeedRow& row : repository_edit_style_seeds()) {
            start() << "INSERT INTO ";
            qualified(table(id).name) << " VALUES (";
            s_.literal(row.name) << ", ";
            s_.literal(row.mask) << ", ";
            s_.number(row.type) << ", ";
            s_.number(EDIT_STYLE_SEED_COUNTER) << ", ";
            s_.number(row.sequence) << ", ";
            s_.number(row.flags) << ", ";
            s_.literal(row.work) << ")";
            if (!run_ignoring_failure()) return Outcome::Stopped;
        }
        return Outcome::Done;
    }
    void warn_edit_styles() {
        char oracle_error[MESSAGE_SIZE];
        std::memcpy(oracle_error, ctx_->message, sizeof oracle_error);
        oracle_error[MESSAGE_SIZE - 1] = 0;
        char format[MESSAGE_SIZE];
        drv_load_string(ORA_STR_EDIT_STYLE_TABLE_FAILED, format, sizeof format);
        std::snprintf(ctx_->message, MESSAGE_SIZE, format, oracle_error);
    }

    DriverContext* ctx_;
    const char* owner_;
    Statement s_;
};

void Creation::run_all() {
    // Both dictionary tables are probed before either is made.
    const Probe tables = probe(RepositoryTableId::Tables);
    if (tables == Probe::Failed) return;
    const Probe columns = probe(RepositoryTableId::Columns);
    if (columns == Probe::Failed) return;
    if (tables == Probe::Missing && !make_dictionary_table(RepositoryTableId::Tables)) return;
    if (columns == Probe::Missing && !make_dictionary_table(RepositoryTableId::Columns)) return;
    if (!ensure(RepositoryTableId::Formats, [this] { return make_formats(); })) return;
    if (!ensure(RepositoryTableId::Rules, [this] { return make_rules(); })) return;
    bool warned = false;
    const bool edit_styles = ensure(RepositoryTableId::EditStyles, [this, &warned] {
        const Outcome outcome = make_edit_styles();
        warned = outcome == Outcome::Warned;
        return outcome != Outcome::Stopped;
    });
    if (!edit_styles) return;
    // A message on success is the warning only, never a skipped copy's error.
    if (warned)
        warn_edit_styles();
    else
        ctx_->message[0] = 0;
    ctx_->return_code = 0;
    ctx_->catalog_off = 0;
    ora_commit(ctx_);
}

}  // namespace

void ora_create_catalog_tables(DriverContext* ctx) {
    if (ctx->catalog_off) return;
    OraConnection* conn = ora_connection(ctx);
    if (!conn || !ctx->dbms_handle) {
        // Not a run: a later connect must still be able to create the tables.
        drv_load_message(ctx, ORA_STR_NOT_CONNECTED, MESSAGE_SIZE);
        ctx->return_code = STATUS_MESSAGE;
        return;
    }
    ctx->catalog_off = 1;
    char* const host_text = ctx->text;
    Creation creation(ctx, conn->catalog_owner);
    creation.run_all();
    // The work buffer dies here.
    ctx->text = host_text;
}
