// The creation of the extended-attribute repository on a SQL Server
// connection: each of the five tables that the probe finds missing is made
// with its unique index and its grant to PUBLIC, and the display formats
// and edit styles are seeded.  A table that exists is never dropped, also
// when the other table of qscattbl and qscatcol is missing.
//
// Each batch is read to its end; the first that fails stops the run with
// the server's message, and what was made before it stays.
#include <array>
#include <string>
#include <string_view>

#include "db/common/drv_text.h"
#include "db/common/repository_schema.h"
#include "db/mssql/mss_catalog_text.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_driver.h"
#include "db/mssql/mss_names.h"

namespace {

// How this dialect spells the statements of one table.  The spacing
// differs between tables and is kept as the existing repositories' scripts
// have it.
struct MssTableShape {
    const char* open;  // after "create table owner.table"
    const char* close;
    const char* index_kind;
    const char* index_name;
    const char* index_open;  // between the table and its key list
    const char* key_separator;
    const char* grant_gap;  // between the table and "to PUBLIC"
};

constexpr MssTableShape kShapes[REPOSITORY_TABLE_COUNT] = {
    {" (", ")", "unique", "qscattbl_idx", " (", ", ", "  "},
    {" ( ", ")", "unique", "qscatcol_idx", "(", ", ", "  "},
    {" (", ") ", "unique clustered", "qscatfmt_idx", "(", ", ", "  "},
    {" (", ") ", "unique clustered", "qscatvld_idx", "(", ", ", " "},
    {" (", ") ", "unique clustered", "qscatedt_idx", "(", ",", " "},
};

// The columns whose clause a blank follows.
constexpr std::string_view kBlankAfter[] = {"qsv_cntr", "qse_edit", "qse_cntr", "qse_work"};

bool blank_after(std::string_view column) {
    for (std::string_view c : kBlankAfter)
        if (c == column) return true;
    return false;
}

// This dialect's repositories give every date and time format one type.
uint16_t format_type(const FormatSeedRow& row) {
    return row.type == FORMAT_TYPE_NUMBER ? FORMAT_TYPE_NUMBER : FORMAT_TYPE_DATETIME;
}

// and spell the day of the year "DDD".
std::string edit_mask(const char* mask) {
    std::string text = mask;
    for (std::size_t at = text.find("JJJ"); at != std::string::npos; at = text.find("JJJ", at)) text.replace(at, 3, "DDD");
    return text;
}

void append_literal(std::string& sql, std::string_view text) {
    sql += '\'';
    drv_append_literal(sql, text);
    sql += '\'';
}

class Creation {
public:
    explicit Creation(DriverContext* ctx) : ctx_(ctx) {}

    void run() {
        if (!probe()) return;
        if (!make_pair()) return;
        if (missing(RepositoryTableId::Formats) && !make(RepositoryTableId::Formats)) return;
        if (missing(RepositoryTableId::Rules) && !make(RepositoryTableId::Rules)) return;
        if (missing(RepositoryTableId::EditStyles)) make(RepositoryTableId::EditStyles);
    }

private:
    static std::size_t index(RepositoryTableId id) { return static_cast<std::size_t>(id); }
    bool missing(RepositoryTableId id) const { return !present_[index(id)]; }
    std::string qualified(RepositoryTableId id) const {
        return mss_repository_table_name(ctx_, repository_table(id).name);
    }
    bool send(const std::string& sql) { return mss_catalog_query(ctx_, sql, MssCatalogReader{}); }

    // The object ids of the five tables: 0 (NULL) for a missing one.  A NULL
    // leaves its bound integer as it was, so each is zeroed before a row.
    bool probe() {
        std::string sql = "select ";
        for (const RepositoryTable& t : repository_tables()) {
            if (t.id != RepositoryTableId::Tables) sql += ", ";
            sql += "object_id(\"";
            mss_append_argument(sql, qualified(t.id));
            sql += "\")";
        }
        std::array<DBINT, REPOSITORY_TABLE_COUNT> ids{};
        MssCatalogReader reader;
        reader.bind = [&ids](DBPROC dbproc) {
            ids = {};
            for (std::size_t i = 0; i < ids.size(); ++i)
                if (dbbind(dbproc, static_cast<int16_t>(i + 1), INTBIND, 0, &ids[i]) != SUCCEED) return false;
            return true;
        };
        reader.row = [this, &ids] {
            for (std::size_t i = 0; i < ids.size(); ++i) present_[i] = ids[i] != 0;
            ids = {};
        };
        return mss_catalog_query(ctx_, sql, reader);
    }

    // Passed before a missing table is made; false stops the run.
    bool gate() {
        ctx_->return_code = 0;
        ctx_->message[0] = '\0';
        if (!ctx_->never_create_catalog) return true;
        ctx_->catalog_off = 1;
        return false;
    }

    void append_create(std::string& sql, RepositoryTableId id) const {
        const RepositoryTable& t = repository_table(id);
        const MssTableShape& shape = kShapes[index(id)];
        sql += "create table " + qualified(id) + shape.open;
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            const RepositoryColumn& c = t.columns[i];
            if (i > 0) sql += ',';
            sql += std::string(c.name) + " " + c.dblib_type;
            if (blank_after(c.name)) sql += ' ';
        }
        sql += shape.close;
        sql += std::string("create ") + shape.index_kind + " index " + shape.index_name + "  on " + qualified(id) +
               shape.index_open;
        for (std::size_t i = 0; i < t.key.size(); ++i) {
            if (i > 0) sql += shape.key_separator;
            sql += t.key[i];
        }
        sql += ") ";
    }
    void append_grant(std::string& sql, RepositoryTableId id) const {
        sql += "grant select, update, insert, delete on " + qualified(id) + kShapes[index(id)].grant_gap +
               "to PUBLIC ";
    }

    // qscattbl and qscatcol: the missing ones are created in one batch and
    // granted in another (qscatcol's grant first).
    bool make_pair() {
        const bool tables = missing(RepositoryTableId::Tables);
        const bool columns = missing(RepositoryTableId::Columns);
        if (!tables && !columns) return true;
        if (!gate()) return false;
        std::string create;
        if (tables) append_create(create, RepositoryTableId::Tables);
        if (columns) append_create(create, RepositoryTableId::Columns);
        if (!send(create)) return false;
        std::string grants;
        if (columns) append_grant(grants, RepositoryTableId::Columns);
        if (tables) append_grant(grants, RepositoryTableId::Tables);
        return send(grants);
    }

    bool make(RepositoryTableId id) {
        if (!gate()) return false;
        std::string create;
        append_create(create, id);
        if (!send(create)) return false;
        std::string grant;
        append_grant(grant, id);
        if (!send(grant)) return false;
        if (id == RepositoryTableId::Formats) return seed_formats();
        if (id == RepositoryTableId::EditStyles) return seed_edit_styles();
        return true;
    }

    bool seed_formats() {
        for (const FormatSeedRow& row : repository_format_seeds()) {
            std::string sql = "insert " + qualified(RepositoryTableId::Formats) + " values (";
            append_literal(sql, row.name);
            sql += ", ";
            append_literal(sql, row.format);
            sql += ", " + std::to_string(format_type(row)) + ", " + std::to_string(FORMAT_SEED_COUNTER) + ")";
            if (!send(sql)) return false;
        }
        return true;
    }

    bool seed_edit_styles() {
        for (const EditStyleSeedRow& row : repository_edit_style_seeds()) {
            std::string sql = "insert " + qualified(RepositoryTableId::EditStyles) + " values (";
            append_literal(sql, edit_mask(row.name));
            sql += ", ";
            append_literal(sql, edit_mask(row.mask));
            sql += ", " + std::to_string(row.type) + ", " + std::to_string(EDIT_STYLE_SEED_COUNTER) + ", " +
                   std::to_string(row.sequence) + ", " + std::to_string(row.flags) + ", ";
            append_literal(sql, row.work);
            sql += ")";
            if (!send(sql)) return false;
        }
        return true;
    }

    DriverContext* ctx_;
    std::array<bool, REPOSITORY_TABLE_COUNT> present_{};
};

}  // namespace

void mss_create_catalog_tables(DriverContext* ctx) {
    if (mss_refused_without_connection(ctx)) return;
    Creation(ctx).run();
}
