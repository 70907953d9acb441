// The DDL generators of the table painter: tables, columns, indexes,
// renames and the repository clean-up after drops.
#include "db/mssql/mss_ddl.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "db/common/drv_lists.h"
#include "db/common/drv_syntax.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/common/repository_schema.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_driver.h"
#include "db/mssql/mss_names.h"
#include "db/mssql/mss_types.h"

namespace {

constexpr uint16_t kNotNull = 21;
constexpr uint16_t kTimestampType = 14;
constexpr uint16_t kFirstIdentityType = 20;
// Lines asked of the stream: a column a line beyond the statement's own.
constexpr uint16_t kStatementLines = 10;
constexpr uint16_t kCleanUpLines = 30;
constexpr std::size_t kTypeTextSize = 200;

// A name of the host: a NUL-terminated text of at most one catalog name.
std::string name_text(const char* text) {
    return text ? std::string(text, strnlen(text, CATALOG_NAME_SIZE)) : std::string();
}

std::string literal(std::string_view text) {
    std::string sql = "'";
    drv_append_literal(sql, text);
    return sql + "'";
}

std::string table_name(const TableEntry* t) { return std::string(t->name, strnlen(t->name, sizeof t->name)); }

uint16_t count_of(HostList* list) { return list ? host_list_count(list) : 0; }

// A statement over the table's columns: write runs with a stream that asks
// a line for each column beyond the statement's own; nothing without the
// table.
template <typename Write>
void column_statement(DriverContext* ctx, TableEntry* t, Write write) {
    if (!t) return;
    drv::OwnSyntaxStream s(ctx, static_cast<uint16_t>(count_of(t->columns) + kStatementLines));
    if (s.open()) write(t, s);
}

// each(column, last) for the table's columns in order; the last is the one
// that ends the list handed in.
template <typename Each>
void for_each_column(TableEntry* t, Each each) {
    HostList* columns = t->columns;
    const uint16_t count = count_of(columns);
    uint16_t number = 0;
    for (void* item = columns ? host_list_first(columns) : nullptr; item; item = host_list_next(columns))
        each(static_cast<ColumnEntry*>(item), ++number >= count);
}

// The first index of the table's index list, or NULL.
const IndexEntry* first_index(TableEntry* t) {
    HostList* indexes = t ? t->indexes : nullptr;
    return indexes ? static_cast<const IndexEntry*>(host_list_first(indexes)) : nullptr;
}

std::string index_name(DriverContext* ctx, const IndexEntry* x) {
    return mss_delimited_name(ctx, std::string(x->name, strnlen(x->name, sizeof x->name)));
}

// The type text of the column (into buffer, or the connection's work
// buffer when it is NULL); empty when the type has none.
std::string type_text(DriverContext* ctx, const ColumnEntry* c, char* buffer) {
    const drv::KeptTypeArguments keep(ctx);
    const int32_t length = c->length;
    const uint16_t scale = c->scale;
    ctx->word_arg = c->type_id;
    ctx->first_arg = (static_cast<uint32_t>(length) & 0xFFFFu) | (static_cast<uint32_t>(scale) << 16);
    ctx->second_arg = u32_from_ptr(buffer);
    mss_type_text(ctx);
    return drv_or_empty(ptr_from_u32<const char>(ctx->result));
}

uint16_t type_from_host(DriverContext* ctx, uint16_t host_type) {
    const drv::KeptTypeArguments keep(ctx);
    ctx->word_arg = host_type;
    mss_type_from_host(ctx);
    return static_cast<uint16_t>(ctx->result);
}

// Name, type, IDENTITY, NULL or NOT NULL, and the default the server can
// take: identity and timestamp columns have none.
std::string column_definition(DriverContext* ctx, const ColumnEntry* c, const std::string& type) {
    const uint16_t type_id = c->type_id;
    const uint16_t nullable = c->nullable;
    const char* default_value = c->default_value;
    std::string text = mss_delimited_name(ctx, name_text(c->name)) + " " + type;
    if (type_id >= kFirstIdentityType) text += " IDENTITY";
    text += nullable == kNotNull ? " NOT NULL" : " NULL";
    if (default_value && *default_value && type_id < kFirstIdentityType && type_id != kTimestampType)
        text += std::string(" DEFAULT ") + default_value;
    return text;
}

// The repository clean-up of one table: its rows whose table no longer
// exists.  The table is looked up by its stored owner and name, never by a
// text the server would parse as a name.
void clean_up_statement(drv::SyntaxWriter& s, const std::string& table, std::string_view lead,
                        std::string_view owner_column, std::string_view name_column) {
    s.piece({"DELETE FROM ", table});
    s.piece({lead, "WHERE NOT EXISTS "});
    s.piece({"(SELECT * FROM sysobjects "});
    s.piece({"WHERE sysobjects.name = ", table, ".", name_column, " "});
    s.last_piece({"      AND USER_NAME(sysobjects.uid) = ", table, ".", owner_column, ") "});
}

}  // namespace

std::string mss_ddl_table_name(DriverContext* ctx, const TableEntry* table) {
    const std::string owner = name_text(table->owner);
    const std::string name = mss_delimited_name(ctx, table_name(table));
    return owner.empty() ? name : mss_delimited_name(ctx, owner) + "." + name;
}

void mss_create_table_text(DriverContext* ctx) {
    const bool map_host_types = ctx->dbms_handle == 0 && ctx->types_are_native == 0;
    column_statement(ctx, drv_first_table(ctx), [&](TableEntry* t, drv::SyntaxWriter& s) {
        s.piece({"CREATE TABLE ", mss_ddl_table_name(ctx, t), " "});
        s.write("(");
        for_each_column(t, [&](ColumnEntry* c, bool last) {
            if (map_host_types) c->type_id = type_from_host(ctx, c->host_type);
            char buffer[kTypeTextSize];
            const std::string type = type_text(ctx, c, buffer);
            s.write(column_definition(ctx, c, type.empty() ? "?????" : type));
            if (!last) s.piece({","});
        });
        s.last_piece({")"});
    });
}

void mss_add_column_text(DriverContext* ctx) {
    column_statement(ctx, drv_first_table(ctx), [&](TableEntry* t, drv::SyntaxWriter& s) {
        s.piece({"ALTER TABLE ", mss_ddl_table_name(ctx, t), "   ADD "});
        for_each_column(t, [&](ColumnEntry* c, bool last) {
            s.piece({column_definition(ctx, c, type_text(ctx, c, nullptr)), last ? "" : ","});
        });
        s.last_piece({});
    });
}

void mss_drop_table_text(DriverContext* ctx) {
    TableEntry* t = drv_first_table(ctx);
    if (!t) return;
    drv::OwnSyntaxStream s(ctx, kStatementLines);
    if (!s.open()) return;
    s.last_piece({t->is_view ? "DROP VIEW " : "DROP TABLE ", mss_ddl_table_name(ctx, t)});
}

void mss_create_index_text(DriverContext* ctx) {
    TableEntry* t = drv_first_table(ctx);
    const IndexEntry* x = first_index(t);
    if (!x) return;
    column_statement(ctx, t, [&](TableEntry*, drv::SyntaxWriter& s) {
        s.piece({"CREATE ", x->is_unique ? "UNIQUE " : "", x->is_clustered ? "CLUSTERED " : "", "INDEX ",
                 index_name(ctx, x)});
        s.piece({" ON ", mss_ddl_table_name(ctx, t)});
        s.write("(");
        for_each_column(t, [&](ColumnEntry* c, bool last) {
            s.write(mss_delimited_name(ctx, name_text(c->name)) + " ");
            if (!last) s.piece({","});
        });
        s.last_piece({")"});
    });
}

void mss_drop_index_text(DriverContext* ctx) {
    TableEntry* t = drv_first_table(ctx);
    const IndexEntry* x = first_index(t);
    if (!x) return;
    drv::OwnSyntaxStream s(ctx, kStatementLines);
    if (!s.open()) return;
    s.last_piece({"DROP INDEX ", mss_delimited_name(ctx, table_name(t)), ".", index_name(ctx, x)});
}

// sp_rename takes the old name as a name the server parses, so it is
// delimited before it becomes a literal; the new name is taken as it is.
void mss_rename_table_text(DriverContext* ctx) {
    TableEntry* t = drv_first_table(ctx);
    if (!t) return;
    drv::OwnSyntaxStream s(ctx, kStatementLines);
    if (!s.open()) return;
    s.last_piece({"EXECUTE sp_rename ", literal(mss_delimited_name(ctx, name_text(t->old_name))), ", ",
                  literal(table_name(t))});
}

void mss_rename_column_text(DriverContext* ctx) {
    column_statement(ctx, drv_first_table(ctx), [&](TableEntry* t, drv::SyntaxWriter& s) {
        const std::string table = mss_delimited_name(ctx, table_name(t));
        for_each_column(t, [&](ColumnEntry* c, bool last) {
            const std::string old_name = table + "." + mss_delimited_name(ctx, name_text(c->old_name));
            s.last_piece({"EXECUTE sp_rename ", literal(old_name), ", ", literal(name_text(c->name))});
            if (!last) s.reset();
        });
    });
}

void mss_purge_catalog(DriverContext* ctx) {
    if (!mss_connection(ctx)) return;
    drv::OwnSyntaxStream s(ctx, kCleanUpLines);
    if (!s.open()) return;
    clean_up_statement(s, mss_repository_table_name(ctx, REPOSITORY_TABLE_TABLES), "", "qst_ownr", "qst_tnam");
    s.reset();
    clean_up_statement(s, mss_repository_table_name(ctx, REPOSITORY_TABLE_COLUMNS), " ", "qsc_ownr", "qsc_tnam");
}
