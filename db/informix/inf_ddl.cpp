// The painters' DDL: create, alter, rename and drop of tables, columns,
// indexes and keys, each statement a block of measured lines in the syntax
// list.  Names go in bare once they pass the identifier rule, owners between
// quotes with their quotes doubled; a statement with a name that fails the
// rule is not written at all.
#include "db/informix/inf_ddl.h"

#include <cstring>
#include <string>
#include <vector>

#include "db/common/commands.h"
#include "db/common/drv_foreign_keys.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/informix/inf_types.h"

namespace {

constexpr uint16_t kNotNull = 21;
// The longest name of a database space the server accepts.
constexpr std::size_t kSpaceNameMax = 18;
constexpr const char* kDefaultKeywords[] = {"CURRENT", "DBSERVERNAME", "NULL", "SITENAME", "TODAY", "USER", ""};

bool has_text(const char* text) { return text && *text; }

std::vector<ColumnEntry*> columns_of(const TableEntry* t) {
    std::vector<ColumnEntry*> columns;
    for (HostListNode* n = t->columns ? t->columns->head : nullptr; n; n = n->next)
        if (n->item) columns.push_back(static_cast<ColumnEntry*>(n->item));
    return columns;
}

const IndexEntry* first_index(const TableEntry* t) {
    return t->indexes && t->indexes->head ? static_cast<const IndexEntry*>(t->indexes->head->item) : nullptr;
}

uint16_t lines_for(const TableEntry* t) { return static_cast<uint16_t>(columns_of(t).size() + 10); }

// The statement text being built, refused as a whole by its first name that
// fails the identifier rule.
class Statement {
public:
    Statement& text(const std::string& piece) {
        if (ok_) pieces_.back() += piece;
        return *this;
    }
    Statement& name(const char* name) {
        if (!inf_is_identifier(name)) ok_ = false;
        return text(name ? name : "");
    }
    Statement& name(const std::string& name) { return this->name(name.c_str()); }
    // 'owner'.name whatever the owner is.
    Statement& quoted_owner(const char* owner, const std::string& table) {
        std::string qualified;
        if (!inf_append_qualified_name(qualified, owner, table.c_str())) ok_ = false;
        return text(qualified);
    }
    // 'owner'.name, or the name alone when there is no owner.
    Statement& quoted_owner_if_any(const char* owner, const std::string& table) {
        return has_text(owner) ? quoted_owner(owner, table) : name(table);
    }
    // owner.name, or the name alone; an owner the rule refuses goes between
    // quotes instead of being refused.
    Statement& bare_owner_if_any(const char* owner, const std::string& table) {
        if (has_text(owner) && !inf_is_identifier(owner)) return quoted_owner(owner, table);
        if (has_text(owner)) text(std::string(owner) + ".");
        return name(table);
    }
    // Where the line breaks: [b0], [b1], and [c] for a break only outside
    // the compact form.
    enum Break { none, b0, b1, c_b0, c_b1 };
    Statement& then(Break b) {
        breaks_.back() = b;
        pieces_.emplace_back();
        breaks_.push_back(none);
        return *this;
    }
    bool ok() const { return ok_; }
    // Writes the statement into the buffer and emits it.
    void write_to(drv::LineText& t) const {
        if (!ok_) return;
        for (std::size_t i = 0; i < pieces_.size(); ++i) {
            t.append(pieces_[i]);
            switch (breaks_[i]) {
                case none: break;
                case b0: t.break_line(false); break;
                case b1: t.break_line(true); break;
                case c_b0: t.break_line_unless_compact(false); break;
                case c_b1: t.break_line_unless_compact(true); break;
            }
        }
        t.emit();
    }

private:
    std::vector<std::string> pieces_{1};
    std::vector<Break> breaks_{none};
    bool ok_ = true;
};

// The type text of the column (CMD_TYPE_TEXT), or "" when there is none.
std::string type_text(DriverContext* ctx, const ColumnEntry* c) {
    const uint16_t word_arg = ctx->word_arg;
    const uint32_t first_arg = ctx->first_arg;
    const uint32_t result = ctx->result;
    ctx->word_arg = c->type_id;
    ctx->first_arg = (static_cast<uint32_t>(c->length) & 0xFFFF) | (static_cast<uint32_t>(c->scale) << 16);
    inf_type_text(ctx);
    const char* text = ptr_from_u32<const char>(ctx->result);
    std::string answer = text ? text : "";
    ctx->word_arg = word_arg;
    ctx->first_arg = first_arg;
    ctx->result = result;
    return answer;
}

void default_part(Statement& s, const ColumnEntry* c) {
    if (!has_text(c->default_value)) return;
    s.text(" DEFAULT ").text(c->default_value);
    if (drv_equal_ignoring_case(c->default_value, "CURRENT")) s.text(" YEAR TO FRACTION(5) ");
}

// The database space of new tables, or "" when none is set or the setting
// could not name one.
std::string database_space() {
    char space[130];
    inf_ini_option("DBSpace", space, sizeof space);
    return inf_is_identifier(space) && std::strlen(space) <= kSpaceNameMax ? space : "";
}

void create_table(DriverContext* ctx, TableEntry* t) {
    InfLineText out(ctx, lines_for(t));
    Statement s;
    s.text("CREATE TABLE ").quoted_owner(t->owner, drv_field_text(t->name, sizeof t->name)).then(Statement::c_b0);
    s.text("(");
    const bool map_host_types = ctx->dbms_handle == 0 && ctx->types_are_native == 0;
    uint16_t number = 0;
    for (ColumnEntry* c : columns_of(t)) {
        if (map_host_types) c->type_id = inf_type_from_host(c->host_type);
        const std::string type = type_text(ctx, c);
        s.name(c->name).text(" ").text(type.empty() ? "?????" : type);
        default_part(s, c);
        if (c->nullable == kNotNull) s.text(" NOT NULL");
        if (++number < t->column_count) s.text(",").then(Statement::c_b0);
    }
    s.text(")").then(Statement::c_b1);
    const std::string space = database_space();
    if (!space.empty()) s.text(" IN ").text(space);
    s.then(Statement::c_b1);
    s.write_to(out);
}

// ADD and MODIFY: a list of column definitions; NOT NULL only with MODIFY.
void alter_columns(DriverContext* ctx, TableEntry* t, const char* clause, bool not_null) {
    InfLineText out(ctx, lines_for(t));
    Statement s;
    s.text("ALTER TABLE ").quoted_owner(t->owner, drv_field_text(t->name, sizeof t->name)).then(Statement::b0);
    s.text(clause);
    const std::vector<ColumnEntry*> columns = columns_of(t);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnEntry* c = columns[i];
        s.name(c->name).text(" ").text(type_text(ctx, c));
        default_part(s, c);
        if (not_null && c->nullable == kNotNull) s.text(" NOT NULL");
        if (i + 1 < columns.size()) s.text(",").then(Statement::b0);
    }
    s.text(")").then(Statement::b1);
    s.write_to(out);
}

void drop_columns(DriverContext* ctx, TableEntry* t) {
    InfLineText out(ctx, lines_for(t));
    Statement s;
    s.text("ALTER TABLE ").quoted_owner(t->owner, drv_field_text(t->name, sizeof t->name)).then(Statement::b0);
    s.text("DROP (");
    const std::vector<ColumnEntry*> columns = columns_of(t);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        s.name(columns[i]->name);
        if (i + 1 < columns.size()) s.text(",").then(Statement::b0);
    }
    s.text(")").then(Statement::b1);
    s.write_to(out);
}

void rename_table(DriverContext* ctx, TableEntry* t) {
    InfLineText out(ctx, 10);
    Statement s;
    s.text("RENAME TABLE ").quoted_owner(t->owner, t->old_name ? t->old_name : "").then(Statement::b0);
    s.text("TO ").name(drv_field_text(t->name, sizeof t->name)).then(Statement::b1);
    s.write_to(out);
}

// One statement per column, each on its own.
void rename_columns(DriverContext* ctx, TableEntry* t) {
    InfLineText out(ctx, lines_for(t));
    const std::string table = drv_field_text(t->name, sizeof t->name);
    for (const ColumnEntry* c : columns_of(t)) {
        Statement s;
        s.text("RENAME COLUMN ").quoted_owner(t->owner, table).text(".").name(c->old_name);
        s.text(" TO ").name(c->name).then(Statement::b1);
        out.restart();
        s.write_to(out);
    }
}

void drop_table(DriverContext* ctx, TableEntry* t) {
    InfLineText out(ctx, 10);
    Statement s;
    s.text(t->is_view ? "DROP VIEW " : "DROP TABLE ");
    s.quoted_owner(t->owner, drv_field_text(t->name, sizeof t->name)).then(Statement::b1);
    s.write_to(out);
}

// The index's key columns are the first of the table's column list.
void create_index(DriverContext* ctx, TableEntry* t) {
    const IndexEntry* index = first_index(t);
    if (!index) return;
    InfLineText out(ctx, lines_for(t));
    std::vector<ColumnEntry*> columns = columns_of(t);
    if (columns.size() > index->column_count) columns.resize(index->column_count);
    if (columns.empty()) return;
    Statement s;
    s.text("CREATE ").text(index->is_unique ? "UNIQUE " : "").text(index->is_clustered ? " CLUSTER " : "");
    s.text("INDEX ").name(drv_field_text(index->name, sizeof index->name)).then(Statement::c_b0);
    s.text(" ON ").quoted_owner(t->owner, drv_field_text(t->name, sizeof t->name)).then(Statement::c_b0);
    s.text("(");
    for (std::size_t i = 0; i < columns.size(); ++i) {
        s.name(columns[i]->name).text(" ");
        if (i + 1 < columns.size()) s.text(",").then(Statement::c_b0);
    }
    s.text(")").then(Statement::c_b1);
    s.write_to(out);
}

void drop_index(DriverContext* ctx, TableEntry* t) {
    const IndexEntry* index = first_index(t);
    if (!index) return;
    InfLineText out(ctx, 10);
    Statement s;
    s.text("DROP INDEX ").name(drv_field_text(index->name, sizeof index->name)).then(Statement::b1);
    s.write_to(out);
}

// The key's columns by their 1-based positions in the table's column list;
// a position outside it, or a count past the record's slots, names no
// column and refuses the statement.  The records are packed: each position
// is read as a field, never through a pointer.
template <typename Key>
void key_columns(Statement& s, const TableEntry* t, const Key* key, Statement::Break after_each) {
    const std::vector<ColumnEntry*> columns = columns_of(t);
    const uint16_t count = key->column_count;
    if (count > KEY_COLUMN_SLOTS) s.name(nullptr);
    for (uint16_t i = 0; i < count && i < KEY_COLUMN_SLOTS; ++i) {
        const uint16_t position = key->columns[i];
        s.name(position >= 1 && position <= columns.size() ? columns[position - 1]->name : nullptr);
        if (i + 1 < count) s.text(",");
        s.then(after_each);
    }
}

// "ALTER TABLE " and the table of a key statement, its owner written only
// when it has one: quoted, or bare as the drops and foreign keys write it.
Statement alter_table(const TableEntry* t, bool quoted_owner) {
    Statement s;
    s.text("ALTER TABLE ");
    const std::string name = drv_field_text(t->name, sizeof t->name);
    if (quoted_owner) s.quoted_owner_if_any(t->owner, name);
    else s.bare_owner_if_any(t->owner, name);
    return s;
}

void drop_constraint(DriverContext* ctx, const TableEntry* t, const std::string& name, bool compact_form) {
    inf_state().line_seed.apply(ctx);
    InfLineText out(ctx, 3);
    Statement s = alter_table(t, false);
    s.text(" DROP CONSTRAINT ").name(name);
    if (compact_form && ctx->syntax_compact) s.then(Statement::c_b1);
    else s.then(Statement::b0).then(Statement::b1);
    s.write_to(out);
}

void add_primary_key(DriverContext* ctx, const KeyEntry* key, const TableEntry* t) {
    inf_state().line_seed.apply(ctx);
    InfLineText out(ctx, static_cast<uint16_t>(key->column_count + 4));
    Statement s = alter_table(t, true);
    s.text(" ADD CONSTRAINT ( PRIMARY KEY (").then(Statement::c_b0);
    key_columns(s, t, key, Statement::c_b0);
    s.text(")");
    const std::string name = drv_field_text(key->name, sizeof key->name);
    if (!name.empty()) s.text(" CONSTRAINT ").name(name);
    s.text(" ) ").then(Statement::c_b1);
    s.write_to(out);
}

}  // namespace

void inf_ini_option(const char* key, char* out, std::size_t size) {
    if (size == 0) return;
    out[0] = '\0';
    host_ini_get_string("database", key, "", out, static_cast<int>(size));
    if (std::strcmp(out, "*") == 0) out[0] = '\0';
    AnsiUpper(out);
}

void inf_ddl_text(DriverContext* ctx, uint16_t command) {
    TableEntry* t = drv_first_table(ctx);
    ctx->result = 0;
    if (!t) return;
    switch (command) {
        case CMD_SYNTAX_CREATE_TABLE: create_table(ctx, t); return;
        case CMD_SYNTAX_CREATE_INDEX: create_index(ctx, t); return;
        case CMD_SYNTAX_RENAME_TABLE: rename_table(ctx, t); return;
        case CMD_SYNTAX_RENAME_COLUMN: rename_columns(ctx, t); return;
        case CMD_SYNTAX_ALTER_COLUMN: alter_columns(ctx, t, "MODIFY (", true); return;
        case CMD_SYNTAX_DROP_COLUMN: drop_columns(ctx, t); return;
        case CMD_SYNTAX_DROP_INDEX: drop_index(ctx, t); return;
        case CMD_SYNTAX_ADD_COLUMN: alter_columns(ctx, t, "ADD (", false); return;
        case CMD_SYNTAX_DROP_TABLE: drop_table(ctx, t); return;
        default: return;
    }
}

// 206's fourth_arg is the old key, read before the seed takes its place.
void inf_primary_key_text(DriverContext* ctx, uint16_t command) {
    const KeyEntry* key = ptr_from_u32<const KeyEntry>(ctx->first_arg);
    const KeyEntry* old_key =
        command == CMD_SYNTAX_ALTER_PRIMARY_KEY ? ptr_from_u32<const KeyEntry>(ctx->fourth_arg) : nullptr;
    ctx->result = 0;
    if (!key || !key->table) return;
    const auto* t = static_cast<const TableEntry*>(key->table);
    const std::string old_name = old_key ? drv_field_text(old_key->name, sizeof old_key->name) : "";
    if (!old_name.empty()) drop_constraint(ctx, t, old_name, true);
    if (key->column_count > 0) add_primary_key(ctx, key, t);
}

void inf_add_foreign_key_text(DriverContext* ctx, ForeignKeyEntry* key) {
    const auto* t = static_cast<const TableEntry*>(key->table);
    if (!t) return;
    inf_state().line_seed.apply(ctx);
    InfLineText out(ctx, static_cast<uint16_t>(key->column_count + 5));
    Statement s = alter_table(t, false);
    s.text(" ADD CONSTRAINT ( FOREIGN KEY (").then(Statement::b0);
    key_columns(s, t, key, Statement::b0);
    const std::string owner = drv_field_text(key->referenced_owner, sizeof key->referenced_owner);
    s.text(") REFERENCES ")
        .bare_owner_if_any(owner.c_str(), drv_field_text(key->referenced_table, sizeof key->referenced_table));
    s.text(" CONSTRAINT ").name(drv_field_text(key->name, sizeof key->name)).then(Statement::b0);
    s.text(" )").then(Statement::b0).then(Statement::b1);
    s.write_to(out);
}

void inf_drop_foreign_key_text(DriverContext* ctx, ForeignKeyEntry* key) {
    const auto* t = static_cast<const TableEntry*>(key->table);
    if (t) drop_constraint(ctx, t, drv_field_text(key->name, sizeof key->name), false);
}

void inf_foreign_key_text(DriverContext* ctx, uint16_t command) {
    HostList* keys = ptr_from_u32<HostList>(ctx->first_arg);
    HostList* old_keys = command == CMD_SYNTAX_ALTER_FOREIGN_KEY ? ptr_from_u32<HostList>(ctx->fourth_arg) : nullptr;
    ctx->result = 0;
    drv_reconcile_foreign_keys(ctx, keys, old_keys, inf_add_foreign_key_text, inf_drop_foreign_key_text);
}

// A failure leaves result 0 and nothing of the list.
void inf_default_keywords(DriverContext* ctx) {
    ctx->result = 0;
    HostList* list = host_list_create(ctx->pool, ctx->alloc_owner);
    if (!list) return;
    for (const char* keyword : kDefaultKeywords) {
        char* copy = host_mem_strdup(ctx->pool, keyword, ctx->alloc_owner);
        if (!copy || !drv_list_append(list, copy)) {
            host_mem_free(ctx->pool, copy);
            drv_list_free(ctx->pool, list);
            return;
        }
    }
    ctx->result = u32_from_ptr(list);
}
