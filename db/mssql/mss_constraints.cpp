// Primary keys, foreign keys and column defaults as named constraints, in
// the host's syntax stream.  A new table gets its constraint clauses inside
// its CREATE TABLE statement, taken back from the host's list; an existing
// table gets ALTER TABLE statements.  Only the default replacement asks the
// server anything (the names of the existing default constraints).
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/drv_foreign_keys.h"
#include "db/common/drv_syntax.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/mssql/mss_catalog_text.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_constraints.h"
#include "db/mssql/mss_ddl.h"
#include "db/mssql/mss_driver.h"
#include "db/mssql/mss_names.h"

namespace {

constexpr uint16_t kStreamLine = 120;
// A constraint name of sysobjects (sysname) and its NUL.
constexpr int kConstraintNameBind = 31;

// A name field of a host record, which need not end in a NUL.

const TableEntry* table_of(const void* table) { return static_cast<const TableEntry*>(table); }

// The referenced table of a foreign key, with its owner when one is given.
std::string referenced_text(DriverContext* ctx, const ForeignKeyEntry* key) {
    const std::string owner = drv_field_text(key->referenced_owner, sizeof key->referenced_owner);
    const std::string name =
        mss_delimited_name(ctx, drv_field_text(key->referenced_table, sizeof key->referenced_table));
    return owner.empty() ? name : mss_delimited_name(ctx, owner) + "." + name;
}

// The delimited names of a key's columns: each position (1 = first) counted
// along the column list of the key's table.  A position outside the list
// names nothing.
std::vector<std::string> key_columns(DriverContext* ctx, const void* table, uint16_t count,
                                     const uint16_t* positions) {
    std::vector<std::string> names;
    const TableEntry* t = table_of(table);
    HostList* columns = t ? t->columns : nullptr;
    if (!columns) return names;
    for (uint16_t i = 0; i < count && i < KEY_COLUMN_SLOTS; ++i) {
        uint16_t position = 0;
        std::memcpy(&position, positions + i, sizeof position);  // a member of a packed record
        HostListNode* node = columns->head;
        for (uint16_t k = 1; node && k < position; ++k) node = node->next;
        if (position == 0 || !node) continue;
        names.push_back(mss_delimited_name(ctx, drv_or_empty(static_cast<ColumnEntry*>(node->item)->name)));
    }
    return names;
}

// A stream of one generator; line hints beyond a word are cut.
class Stream : public drv::OwnSyntaxStream {
public:
    Stream(DriverContext* ctx, uint32_t lines)
        : OwnSyntaxStream(ctx, static_cast<uint16_t>(std::min<uint32_t>(lines, 0xFFFFu))) {}

    // The key columns in pieces: ", " ends every piece but the last, which
    // stays open for the caller's closing text.
    void columns(const std::vector<std::string>& names) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            write(names[i]);
            if (i + 1 < names.size()) piece({", "});
        }
    }
};

// The CREATE TABLE statement to complete: the last of the host's list, up
// to its last ")".  Empty when the list has none, or its last statement is
// another (an index, a key added by ALTER TABLE) or has no ")".
class LastStatement {
public:
    explicit LastStatement(DriverContext* ctx) : ctx_(ctx) {
        HostList* list = ctx->syntax_list;
        if (!list || !list->tail || !list->tail->item) return;
        char* text = nullptr;
        std::memcpy(&text, list->tail->item, sizeof text);
        if (!text || !drv_starts_with_ignoring_case(text, "CREATE TABLE ")) return;
        const char* close = std::strrchr(text, ')');
        if (!close) return;
        node_ = list->tail;
        text_.assign(text, static_cast<std::size_t>(close - text));
    }

    bool empty() const { return node_ == nullptr; }
    const std::string& text() const { return text_; }

    // In the pieces the host joined it from (its lines), so that it reads
    // as it did.
    void write_to(drv::SyntaxWriter& s) const {
        std::string_view rest = text_;
        while (true) {
            const std::size_t end = rest.find("\r\n");
            s.piece({rest.substr(0, end)});
            if (end == std::string_view::npos) return;
            rest.remove_prefix(end + 2);
        }
    }

    // Out of the host's list once its completed form follows it there; a
    // host that could not keep that keeps the statement as it was.
    void remove_when_replaced() {
        HostList* list = ctx_->syntax_list;
        if (!node_ || !list || list->tail == node_) return;
        void* item = node_->item;
        char* text = nullptr;
        std::memcpy(&text, item, sizeof text);
        list->cursor = node_;
        host_list_remove_current(list);
        // Nothing of the host refers to the unlinked statement any more.
        host_mem_free(ctx_->pool, text);
        host_mem_free(ctx_->pool, item);
        node_ = nullptr;
    }

private:
    DriverContext* ctx_;
    HostListNode* node_ = nullptr;
    std::string text_;
};

std::string_view clustering(const KeyEntry* key) { return key->is_clustered ? " CLUSTERED " : " NONCLUSTERED "; }

// The lead and " CONSTRAINT name" as a piece; the lead alone for a key
// without a name (the server names it).
void constraint_piece(Stream& s, DriverContext* ctx, std::string_view lead, const std::string& name) {
    if (!name.empty())
        s.piece({lead, " CONSTRAINT ", mss_delimited_name(ctx, name)});
    else if (!lead.empty())
        s.piece({lead});
}

// "ALTER TABLE t ADD CONSTRAINT name" and the key's own clause, in a
// stream of its own.
template <typename Key, typename Clause>
void add_constraint(DriverContext* ctx, Key* key, Clause clause) {
    if (!key || !key->table) return;
    const uint16_t count = key->column_count;
    const std::vector<std::string> columns = key_columns(ctx, key->table, count, key->columns);
    if (columns.empty()) return;
    Stream s(ctx, count + 10u);
    if (!s.open()) return;
    s.piece({"ALTER TABLE ", mss_ddl_table_name(ctx, table_of(key->table))});
    constraint_piece(s, ctx, " ADD", drv_field_text(key->name, sizeof key->name));
    clause(s, columns);
}

void drop_foreign_key(DriverContext* ctx, ForeignKeyEntry* key) {
    mss_drop_constraint_text(ctx, table_of(key->table), drv_field_text(key->name, sizeof key->name));
}

// The names of the default constraints of one column, as the catalog holds
// them; false when the query failed (reported in the context).
bool read_default_constraints(DriverContext* ctx, const std::string& table, const char* column,
                              std::vector<std::string>& names) {
    std::string sql =
        "select c.constid, c.status, o.name from sysconstraints c, sysobjects o, syscolumns s where c.id = "
        "OBJECT_ID(\"";
    drv_append_literal(sql, table, '"');
    sql += "\") and o.id = c.constid and s.cdefault = o.id and s.name = \"";
    drv_append_literal(sql, column, '"');
    sql += "\" and c.status & 0xf = 5";
    char name[kConstraintNameBind] = {};
    MssCatalogReader reader;
    reader.bind = [&name](DBPROC dbproc) {
        return dbbind(dbproc, 3, NTBSTRINGBIND, kConstraintNameBind, name) != FAIL;
    };
    reader.row = [&name, &names] {
        if (name[0]) names.emplace_back(name);
        name[0] = '\0';  // a NULL leaves the buffer as it was
    };
    return mss_catalog_query(ctx, sql, reader);
}

}  // namespace

void mss_drop_constraint_text(DriverContext* ctx, const TableEntry* table, std::string_view name) {
    if (!table || name.empty()) return;
    Stream s(ctx, 5);
    if (!s.open()) return;
    s.piece({"ALTER TABLE ", mss_ddl_table_name(ctx, table)});
    s.piece({" DROP CONSTRAINT ", mss_delimited_name(ctx, name)});
    s.last_piece({});
}

void mss_add_primary_key_text(DriverContext* ctx, KeyEntry* key) {
    add_constraint(ctx, key, [key](Stream& s, const std::vector<std::string>& columns) {
        s.piece({" PRIMARY KEY ", clustering(key)});
        s.piece({"("});
        s.columns(columns);
        s.last_piece({")"});
    });
}

void mss_add_foreign_key_text(DriverContext* ctx, ForeignKeyEntry* key) {
    add_constraint(ctx, key, [ctx, key](Stream& s, const std::vector<std::string>& columns) {
        s.write(" FOREIGN KEY (");
        s.columns(columns);
        s.piece({")"});
        s.last_piece({" REFERENCES ", referenced_text(ctx, key)});
    });
}

void mss_primary_key_text(DriverContext* ctx) {
    ctx->result = 0;
    auto* key = ptr_from_u32<KeyEntry>(ctx->first_arg);
    if (!key || !key->table) return;
    const uint16_t count = key->column_count;
    const std::vector<std::string> columns = key_columns(ctx, key->table, count, key->columns);
    if (columns.empty()) return;
    LastStatement statement(ctx);
    // Without a CREATE TABLE statement to complete, the key is added to the table.
    if (statement.empty()) return mss_add_primary_key_text(ctx, key);
    Stream s(ctx, (statement.text().size() + 1) / kStreamLine + count + 13u);
    if (!s.open()) return;
    statement.write_to(s);
    constraint_piece(s, ctx, ",", drv_field_text(key->name, sizeof key->name));
    s.piece({" PRIMARY KEY ", clustering(key)});
    s.write("(");
    s.columns(columns);
    s.last_piece({"))"});
    statement.remove_when_replaced();
}

void mss_foreign_key_text(DriverContext* ctx) {
    ctx->result = 0;
    HostList* keys = ptr_from_u32<HostList>(ctx->first_arg);
    if (!keys) return;
    LastStatement statement(ctx);
    if (statement.empty()) {
        for (HostListNode* n = keys->head; n; n = n->next)
            mss_add_foreign_key_text(ctx, static_cast<ForeignKeyEntry*>(n->item));
        return;
    }
    uint32_t lines = (statement.text().size() + 1) / kStreamLine + 10u;
    for (HostListNode* n = keys->head; n; n = n->next)
        if (const auto* key = static_cast<const ForeignKeyEntry*>(n->item)) {
            const uint16_t count = key->column_count;
            lines += count + 3u;
        }
    Stream s(ctx, lines);
    if (!s.open()) return;
    statement.write_to(s);
    for (HostListNode* n = keys->head; n; n = n->next) {
        auto* key = static_cast<ForeignKeyEntry*>(n->item);
        const std::vector<std::string> columns =
            key && key->table ? key_columns(ctx, key->table, key->column_count, key->columns)
                              : std::vector<std::string>{};
        if (columns.empty()) continue;
        constraint_piece(s, ctx, "", drv_field_text(key->name, sizeof key->name));
        s.write(" FOREIGN KEY (");
        s.columns(columns);
        s.piece({")"});
        s.piece({" REFERENCES ", referenced_text(ctx, key)});
    }
    s.last_piece({")"});
    statement.remove_when_replaced();
}

void mss_alter_primary_key(DriverContext* ctx) {
    ctx->result = 0;
    auto* key = ptr_from_u32<KeyEntry>(ctx->first_arg);
    const auto* old_key = ptr_from_u32<KeyEntry>(ctx->fourth_arg);
    // The old key goes by its own name: after a rename in the painter the
    // new name does not exist yet.
    if (old_key) {
        const void* table = old_key->table ? old_key->table : key ? key->table : nullptr;
        mss_drop_constraint_text(ctx, table_of(table), drv_field_text(old_key->name, sizeof old_key->name));
    }
    if (key && key->column_count != 0) mss_add_primary_key_text(ctx, key);
}

void mss_alter_foreign_keys(DriverContext* ctx, HostList* new_keys, HostList* old_keys) {
    ctx->result = 0;
    drv_reconcile_foreign_keys(ctx, new_keys, old_keys, mss_add_foreign_key_text, drop_foreign_key);
}

void mss_alter_default(DriverContext* ctx) {
    if (mss_refused_without_connection(ctx)) return;
    const HostList* list = ptr_from_u32<HostList>(ctx->first_arg);
    if (!list || !list->head || !list->head->item) return;
    const auto* t = static_cast<const TableEntry*>(list->head->item);
    HostList* columns = t->columns;
    const uint16_t count = columns ? host_list_count(columns) : 0;
    const std::string table = mss_ddl_table_name(ctx, t);
    Stream s(ctx, 4u * count + 5u);
    if (!s.open()) return;
    for (HostListNode* n = columns ? columns->head : nullptr; n; n = n->next) {
        const auto* c = static_cast<const ColumnEntry*>(n->item);
        const char* column = drv_or_empty(c->name);
        std::vector<std::string> constraints;
        // A failed look-up hands over nothing of the run.
        if (!read_default_constraints(ctx, table, column, constraints)) return;
        for (const std::string& name : constraints) {
            s.piece({"ALTER TABLE ", table});
            s.write("DROP CONSTRAINT " + mss_delimited_name(ctx, name));
            s.commit(1);
        }
        const char* default_value = c->default_value;
        if (default_value && *default_value) {
            s.piece({"ALTER TABLE ", table});
            s.write(std::string("ADD DEFAULT ") + default_value + " FOR " + mss_delimited_name(ctx, column));
            s.commit(1);
        }
    }
    s.flush();
}
