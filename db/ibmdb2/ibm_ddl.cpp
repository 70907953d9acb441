// The painters' DDL: create, alter and drop of tables, indexes and keys,
// each statement a block of measured lines in the syntax list.  Nothing goes
// to the server.  A statement with a name that the connection can neither
// delimit nor pass by the identifier rule is not written at all.
#include "db/ibmdb2/ibm_ddl.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/commands.h"
#include "db/common/drv_foreign_keys.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_syntax.h"
#include "db/common/drv_text.h"
#include "db/ibmdb2/ibm_types.h"

namespace {

constexpr uint16_t kNotNull = 21;
// The longest name of a table space or database the servers accept.
constexpr std::size_t kSpaceNameMax = 18;
// The part of a foreign key's name the servers keep.
constexpr std::size_t kConstraintNameMax = 8;

bool has_text(const char* text) { return text && *text; }

std::string name_of(const char (&field)[CATALOG_NAME_SIZE]) { return drv_field_text(field, sizeof field); }

TableEntry* first_table(const DriverContext* ctx) {
    const std::vector<TableEntry*> tables = drv_list_items<TableEntry>(ptr_from_u32<HostList>(ctx->first_arg));
    return tables.empty() ? nullptr : tables.front();
}

std::vector<ColumnEntry*> columns_of(const TableEntry* t) { return drv_list_items<ColumnEntry>(t->columns); }

const IndexEntry* first_index(const TableEntry* t) {
    const std::vector<IndexEntry*> indexes = drv_list_items<IndexEntry>(t->indexes);
    return indexes.empty() ? nullptr : indexes.front();
}

uint16_t lines_for(const TableEntry* t) { return static_cast<uint16_t>(columns_of(t).size() + 10); }

// A pool name upper-cased where it lies, as the host's names are for the
// server when they are not delimited.
void upper_in_place(char* name) {
    if (name) AnsiUpper(name);
}

// The type text of the column (CMD_TYPE_FORMAT_TEXT), "" when there is none.
std::string type_text(DriverContext* ctx, const ColumnEntry* c) {
    drv::KeptTypeArguments kept(ctx);
    ctx->word_arg = c->type_id;
    ctx->first_arg = static_cast<uint32_t>(MAKELONG(static_cast<uint16_t>(c->length), c->scale));
    ibm_type_description(ctx);
    return drv_or_empty(ptr_from_u32<const char>(ctx->result));
}

// The type id of the host type (CMD_SYNTAX_CREATE_TABLE without a server).
uint16_t type_of_host_type(DriverContext* ctx, uint16_t host_type) {
    drv::KeptTypeArguments kept(ctx);
    ctx->word_arg = host_type;
    ibm_type_from_host_type(ctx);
    return static_cast<uint16_t>(ctx->result);
}

// The items with the separator and a line end after each but the last of
// the first `separated` (all of them by default).
void append_list(IbmLineText& out, const std::vector<std::string>& items, const char* separator,
                 std::size_t separated = SIZE_MAX) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        out.append(items[i]);
        if (i + 1 < items.size() && i + 1 < separated) {
            out.append(separator);
            out.end_line();
        }
    }
}

// "SQL" and 15 digits: the index the server made for a primary key.
bool is_primary_key_index_name(const std::string& name) {
    if (name.size() != 18 || name.compare(0, 3, "SQL") != 0) return false;
    for (std::size_t i = 3; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

void create_table(DriverContext* ctx, TableEntry* t) {
    IbmNames names(ctx);
    const std::string table = names.qualified(t->owner, name_of(t->name));
    const bool map_host_types = ctx->dbms_handle == 0 && ctx->types_are_native == 0;
    std::vector<std::string> definitions;
    for (ColumnEntry* c : columns_of(t)) {
        if (map_host_types) c->type_id = type_of_host_type(ctx, c->host_type);
        const std::string type = type_text(ctx, c);
        definitions.push_back(names.name(drv_or_empty(c->name)) + " " + (type.empty() ? "?????" : type) +
                              (c->nullable == kNotNull ? " NOT NULL" : ""));
    }
    if (!names.ok()) return;
    const std::string space = ibm_table_space(ctx);
    IbmLineText out(ctx, lines_for(t));
    out.append("CREATE TABLE " + table + " ");
    out.end_line();
    out.append("(");
    append_list(out, definitions, ", ", t->column_count);
    out.append(")");
    out.end_statement();
    if (!space.empty()) {
        out.append(" IN " + space);
        out.end_statement();
    }
    out.emit();
}

// Names not delimited are upper-cased in the host's records first.
void add_columns(DriverContext* ctx, TableEntry* t) {
    IbmNames names(ctx);
    if (!names.delimit()) {
        t->name[sizeof t->name - 1] = '\0';
        upper_in_place(t->name);
        for (ColumnEntry* c : columns_of(t)) upper_in_place(c->name);
    }
    const std::string table = names.quoted_owner(t->owner, name_of(t->name));
    std::vector<std::string> additions;
    for (ColumnEntry* c : columns_of(t))
        additions.push_back(" ADD " + names.name(drv_or_empty(c->name)) + " " + type_text(ctx, c));
    if (!names.ok()) return;
    IbmLineText out(ctx, lines_for(t));
    out.append("ALTER TABLE " + table);
    out.end_line();
    append_list(out, additions, " ");
    out.end_statement();
    out.emit();
}

void drop_table(DriverContext* ctx, const TableEntry* t) {
    IbmNames names(ctx);
    const std::string table = names.quoted_owner(t->owner, name_of(t->name));
    if (!names.ok()) return;
    IbmLineText out(ctx, 10);
    out.append((t->is_view ? "DROP VIEW " : "DROP TABLE ") + table);
    out.end_statement();
    out.emit();
}

// The index's key columns are the first of the table's column list.
void create_index(DriverContext* ctx, const TableEntry* t) {
    const IndexEntry* index = first_index(t);
    if (!index) return;
    const std::string index_name = name_of(index->name);
    if (index->is_unique && is_primary_key_index_name(index_name)) return;
    std::vector<ColumnEntry*> columns = columns_of(t);
    if (columns.size() > index->column_count) columns.resize(index->column_count);
    if (columns.empty()) return;
    IbmNames names(ctx);
    const std::string name = names.name(index_name);
    const std::string table = names.qualified(t->owner, name_of(t->name));
    std::vector<std::string> keys;
    for (const ColumnEntry* c : columns)
        keys.push_back(names.name(drv_or_empty(c->name)) + " " + (index->ascending == 0 ? "DESC " : ""));
    if (!names.ok()) return;
    IbmLineText out(ctx, lines_for(t));
    out.append(std::string("CREATE ") + (index->is_unique ? "UNIQUE " : "") + "INDEX " + name + " ");
    out.end_line();
    out.append("ON " + table + " ");
    out.end_line();
    out.append("(");
    append_list(out, keys, ", ");
    out.append(index->is_clustered ? ") CLUSTER" : ")");
    out.end_statement();
    out.emit();
}

void drop_index(DriverContext* ctx, const TableEntry* t) {
    const IndexEntry* index = first_index(t);
    if (!index) return;
    IbmNames names(ctx);
    const std::string name = names.name(name_of(index->name));
    if (!names.ok()) return;
    IbmLineText out(ctx, 10);
    out.append("DROP INDEX " + name);
    out.end_statement();
    out.emit();
}

// A key statement goes on in the window and widest width of the block
// before it.  Before any block the host's values stay, but the fourth_arg
// of 206 and 209 is the old key or list, no width.
void seed_key_statement(DriverContext* ctx) {
    const drv::LineSeed& seed = ibm_state().line_seed;
    if (seed.held) seed.apply(ctx);
    else if (ctx->command == CMD_SYNTAX_ALTER_PRIMARY_KEY || ctx->command == CMD_SYNTAX_ALTER_FOREIGN_KEY)
        ctx->fourth_arg = 0;
}

// The names of a key's columns by their 1-based positions in the table's
// column list; a position outside it, or a count past the record's slots,
// refuses the statement.  The records are packed: each position is read as
// a field, never through a pointer.
template <typename Key>
std::vector<std::string> key_column_names(IbmNames& names, const TableEntry* t, const Key* key) {
    const std::vector<ColumnEntry*> columns = columns_of(t);
    const uint16_t count = key->column_count;
    if (count > KEY_COLUMN_SLOTS) names.name("");
    std::vector<std::string> keys;
    for (uint16_t i = 0; i < count && i < KEY_COLUMN_SLOTS; ++i) {
        const uint16_t position = key->columns[i];
        const bool found = position >= 1 && position <= columns.size();
        keys.push_back(names.name(found ? drv_or_empty(columns[position - 1]->name) : ""));
    }
    return keys;
}

void drop_primary_key(DriverContext* ctx, const TableEntry* t) {
    IbmNames names(ctx);
    const std::string table = names.qualified(t->owner, name_of(t->name));
    if (!names.ok()) return;
    seed_key_statement(ctx);
    IbmLineText out(ctx, 3);
    out.append("ALTER TABLE " + table + " DROP PRIMARY KEY ");
    out.end_statement();
    out.emit();
}

void add_primary_key(DriverContext* ctx, const KeyEntry* key, const TableEntry* t) {
    IbmNames names(ctx);
    const std::string table = names.qualified(t->owner, name_of(t->name));
    const std::vector<std::string> keys = key_column_names(names, t, key);
    if (!names.ok() || keys.empty()) return;
    seed_key_statement(ctx);
    IbmLineText out(ctx, static_cast<uint16_t>(keys.size() + 4));
    out.append("ALTER TABLE " + table + " PRIMARY KEY (");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        out.end_line();
        out.append(keys[i] + (i + 1 < keys.size() ? ", " : ""));
    }
    out.end_line();
    out.append(")");
    out.end_statement();
    out.emit();
}

const char* delete_rule(const ForeignKeyEntry* key) {
    if (key->delete_restrict == 1) return " ON DELETE RESTRICT ";
    if (key->delete_cascade == 1) return " ON DELETE CASCADE ";
    if (key->delete_set_null == 1) return " ON DELETE SET NULL ";
    return "";
}

// The first eight characters, upper-cased where the server keeps them so.
std::string constraint_name(const DriverContext* ctx, const ForeignKeyEntry* key) {
    std::string name = name_of(key->name).substr(0, kConstraintNameMax);
    const IbmConnection* conn = ibm_connection(ctx);
    if (!conn || conn->platform == IBM_PLATFORM_DB2_MVS)
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

bool is_space_part(std::string_view part, bool national) {
    const std::string text(part);
    return text.size() <= kSpaceNameMax && ibm_is_identifier(text.c_str(), national);
}

}  // namespace

IbmNames::IbmNames(const DriverContext* ctx) {
    const IbmConnection* conn = ibm_connection(ctx);
    delimit_ = conn && (conn->flags & IBM_DELIMIT);
    national_ = ibm_platform_allows_national_characters(conn ? conn->platform : 0);
}

// An empty name names nothing, delimited or not.
std::string IbmNames::name(std::string_view name) {
    if (name.empty()) ok_ = false;
    if (delimit_) return quoted(name);
    const std::string text(name);
    if (!ibm_is_identifier(text.c_str(), national_)) ok_ = false;
    return text;
}

std::string IbmNames::quoted(std::string_view name) {
    std::string text;
    drv_append_delimited_name(text, name);
    return text;
}

std::string IbmNames::qualified(const char* owner, std::string_view name) {
    const std::string bare = this->name(name);
    return has_text(owner) ? this->name(owner) + "." + bare : bare;
}

std::string IbmNames::quoted_owner(const char* owner, std::string_view name) {
    const std::string bare = this->name(name);
    return has_text(owner) ? quoted(owner) + "." + bare : bare;
}

std::string ibm_ini_path(HWND window) {
    while (window && GetParent(window)) window = GetParent(window);
    const HMODULE module = window ? GetClassWord(window, GCW_HMODULE) : 0;
    char file[200] = "";
    if (module) GetModuleFileName(module, file, sizeof file);
    std::string path = file;
    const std::size_t cut = path.find_last_of("\\:");
    path.erase(cut == std::string::npos ? 0 : cut + 1);
    return path + "qs.ini";
}

void ibm_read_ini_key(HWND window, const char* key, char (&out)[130]) {
    const std::string path = ibm_ini_path(window);
    out[0] = '\0';
    GetPrivateProfileString("database", key, "", out, sizeof out, path.c_str());
    if (std::strcmp(out, "*") == 0) out[0] = '\0';
    AnsiUpper(out);
}

std::string ibm_table_space(const DriverContext* ctx) {
    char value[130];
    ibm_read_ini_key(GetActiveWindow(), "DBSpace", value);
    const IbmConnection* conn = ibm_connection(ctx);
    const bool national = ibm_platform_allows_national_characters(conn ? conn->platform : 0);
    const std::string_view space = value;
    const std::size_t point = space.find('.');
    const bool fits = point == std::string_view::npos
                          ? is_space_part(space, national)
                          : is_space_part(space.substr(0, point), national) &&
                                is_space_part(space.substr(point + 1), national);
    return fits ? std::string(space) : std::string();
}

void ibm_foreign_key_sql(DriverContext* ctx, ForeignKeyEntry* key) {
    const auto* t = static_cast<const TableEntry*>(key->table);
    if (!t) return;
    IbmNames names(ctx);
    const std::string table = names.qualified(t->owner, name_of(t->name));
    const std::string name = names.name(constraint_name(ctx, key));
    const std::vector<std::string> keys = key_column_names(names, t, key);
    const std::string owner = name_of(key->referenced_owner);
    const std::string referenced = names.quoted_owner(owner.c_str(), name_of(key->referenced_table));
    if (!names.ok()) return;
    seed_key_statement(ctx);
    IbmLineText out(ctx, static_cast<uint16_t>(keys.size() + 5));
    out.append("ALTER TABLE " + table);
    out.end_line();
    out.append(" FOREIGN KEY " + name + " (");
    out.end_line();
    append_list(out, keys, ", ");
    out.append(") REFERENCES " + referenced);
    out.end_line();
    out.append(delete_rule(key));
    out.end_statement();
    out.emit();
}

void ibm_drop_foreign_key_sql(DriverContext* ctx, ForeignKeyEntry* key) {
    const auto* t = static_cast<const TableEntry*>(key->table);
    if (!t) return;
    IbmNames names(ctx);
    const std::string table = names.quoted_owner(t->owner, name_of(t->name));
    const std::string name = names.name(name_of(key->name));
    if (!names.ok()) return;
    seed_key_statement(ctx);
    IbmLineText out(ctx, 3);
    out.append("ALTER TABLE " + table + " DROP FOREIGN KEY " + name);
    out.end_line();
    out.end_statement();
    out.emit();
}

void ibm_ddl_syntax(DriverContext* ctx, uint16_t command) {
    TableEntry* t = first_table(ctx);
    ctx->result = 0;
    if (!t) return;
    switch (command) {
        case CMD_SYNTAX_CREATE_TABLE: create_table(ctx, t); return;
        case CMD_SYNTAX_CREATE_INDEX: create_index(ctx, t); return;
        case CMD_SYNTAX_DROP_INDEX: drop_index(ctx, t); return;
        case CMD_SYNTAX_ADD_COLUMN: add_columns(ctx, t); return;
        case CMD_SYNTAX_DROP_TABLE: drop_table(ctx, t); return;
        default: return;
    }
}

// The old key is read before the seed takes fourth_arg's place.  Without
// columns it names no key to drop.
void ibm_primary_key_syntax(DriverContext* ctx, uint32_t key_arg, uint32_t old_key_arg) {
    const KeyEntry* key = ptr_from_u32<const KeyEntry>(key_arg);
    const KeyEntry* old_key = ptr_from_u32<const KeyEntry>(old_key_arg);
    ctx->result = 0;
    if (!key || !key->table) return;
    if (old_key && old_key->column_count > 0)
        drop_primary_key(ctx, static_cast<const TableEntry*>(old_key->table ? old_key->table : key->table));
    if (key->column_count > 0) add_primary_key(ctx, key, static_cast<const TableEntry*>(key->table));
}

void ibm_foreign_key_syntax(DriverContext* ctx, uint32_t list, uint32_t old_list) {
    ctx->result = 0;
    drv_reconcile_foreign_keys(ctx, ptr_from_u32<HostList>(list), ptr_from_u32<HostList>(old_list),
                               ibm_foreign_key_sql, ibm_drop_foreign_key_sql);
}
