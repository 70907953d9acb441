// The DDL generators of the table painter.
#include "db/oracle/ora_ddl.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include <algorithm>
#include <initializer_list>

#include "db/common/drv_foreign_keys.h"
#include "db/common/drv_syntax.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_catalog.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "db/oracle/ora_repository_write.h"
#include "db/oracle/ora_text.h"
#include "db/oracle/ora_types.h"
#include "platform/oci/oci.h"
#include "platform/win16/windows.h"

namespace {

// Turns the host's table, index and key records into Oracle DDL, and writes the clean-up of the
// repository tables. Most generators fetch their record, open a Stream, write the statement in
// pieces with commit(0) between lines and commit(1) at the end, then flush; the Stream's
// destructor closes it on each way out. Two functions answer elsewhere: one fills the caller's
// buffer with a delimited name, the other queries the catalog and returns a synonym's statement in
// a pool block. Helpers pass their arguments through the same context fields that carry the
// host's, so the order in which those fields are read and overwritten matters.
constexpr std::size_t kNameWorkArea = 64;
constexpr int kTableSpaceSize = 130;
// The one value of a column's nullable field that means NOT NULL; other values are treated as
// nullable.
constexpr uint16_t kNotNull = 21;

// A host name through the work area: at most 63 characters.
std::string bounded(const char* text, std::size_t field = SIZE_MAX) {
    // Passing the field size keeps the read inside a record field that has no NUL; without it the
    // text has to be terminated or have 63 readable bytes. A null pointer becomes an empty string.
    if (!text) return {};
    return std::string(text, strnlen(text, std::min(field, kNameWorkArea - 1)));
}

// Takes its own copy and folds that in place, so the record the name came from keeps its case.
std::string up(DriverContext* ctx, std::string text) {
    ora_fold_case(ctx, text.data(), true);
    return text;
}

// The name as a delimited identifier.
std::string quoted(std::string_view name) {
    std::string out;
    ora_append_identifier(out, name);
    return out;
}

// The check reads and answers through the context, so first_arg and return_code are put back
// afterwards. Otherwise the host's list address would be lost, and a name that merely needs quotes
// would leave a return code of 1 behind.
bool plain_identifier(DriverContext* ctx, const std::string& text) {
    const uint32_t first_arg = ctx->first_arg;
    const int32_t return_code = ctx->return_code;
    ctx->first_arg = u32_from_ptr(text.c_str());
    ora_check_identifier(ctx);
    const bool plain = ctx->return_code == 0;
    ctx->first_arg = first_arg;
    ctx->return_code = return_code;
    return plain;
}

// An owner, constraint name or table space: bare when a plain identifier,
// else delimited in upper case.
std::string bare_name(DriverContext* ctx, const std::string& text) {
    // A plain name keeps the case it came with, while "my owner" becomes "MY OWNER" in quotes.
    // Empty text stays empty, so callers can test for it and no pair of empty quotes is written.
    if (text.empty() || plain_identifier(ctx, text)) return text;
    std::string upper = text;
    AnsiUpper(upper.data());
    return quoted(upper);
}

// The owner and its "." as every generator writes it; nothing for a NULL,
// empty or PUBLIC owner.
std::string owner_prefix(DriverContext* ctx, const char* owner, bool fold = true) {
    // With fold off, a plain owner stays in the case of the record; one that needs quotes is still
    // put in upper case by bare_name.
    std::string text = bounded(owner);
    if (text.empty() || lstrcmpi(text.c_str(), "PUBLIC") == 0) return {};
    if (fold) text = up(ctx, text);
    return bare_name(ctx, text) + ".";
}

// The table the generator writes for; without one the command fails.
TableEntry* first_table(DriverContext* ctx) {
    // Only the first item of the list is used. On a null return the error is already set, so
    // callers just leave, before any stream is opened.
    const HostList* list = ptr_from_u32<HostList>(ctx->first_arg);
    if (list && list->head && list->head->item) return static_cast<TableEntry*>(list->head->item);
    drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    return nullptr;
}

HostList* columns_of(const TableEntry* t) {
    HostList* columns = t->columns;
    return columns;
}

uint16_t count_of(HostList* list) { return list ? host_list_count(list) : 0; }

// A name field of a record, which need not end in a NUL.

// The short name of a table: the text after the last ".", cut to the work area.
std::string short_name(const std::string& name) { return bounded(drv_bare_name(name.c_str())); }

std::string name_of(const TableEntry* t) { return drv_field_text(t->name, sizeof t->name); }

// Q short name Q, folded up: a table name as every generator writes it.
std::string delimited_table(DriverContext* ctx, const std::string& name) {
    // The cut to the work area comes before the quoting, so it can never take away the closing
    // quote or half of a doubled one.
    return quoted(up(ctx, short_name(name)));
}

// "OWNER."Q name Q of a table entry.
std::string qualified_table(DriverContext* ctx, const TableEntry* t) {
    char* owner = t->owner;
    return owner_prefix(ctx, owner) + delimited_table(ctx, name_of(t));
}

// The type text of a column, empty when the type table lacks its id.
std::string type_text(DriverContext* ctx, const ColumnEntry* c) {
    const drv::KeptTypeArguments keep(ctx);
    const int32_t length = c->length;
    const uint16_t scale = c->scale;
    ctx->word_arg = c->type_id;
    // Length goes in the low 16 bits and scale in the high 16: length 10 with scale 2 is
    // 0x0002000A. The mask keeps a longer or negative length from spilling into the scale. This
    // overwrites the list address in first_arg, so the generators fetch their table before they
    // ask for a type.
    ctx->first_arg = (static_cast<uint32_t>(length) & 0xFFFFu) | (static_cast<uint32_t>(scale) << 16);
    char buffer[ORA_TYPE_TEXT_SIZE];
    ora_type_text(ctx, buffer, sizeof buffer);
    return ctx->result ? std::string(buffer) : std::string();
}

uint16_t type_for_host_class(DriverContext* ctx, uint16_t host_type) {
    const drv::KeptTypeArguments keep(ctx);
    ctx->word_arg = host_type;
    ora_type_for_host_class(ctx);
    return static_cast<uint16_t>(ctx->result);
}

SyntaxBuffer* opened_stream(DriverContext* ctx, uint16_t lines) {
    // The buffer is read only after the stream has begun. Without a connection the writer gets a
    // null buffer, and the generators leave when open() says no.
    ora_syntax_begin(ctx, lines);
    const OraConnection* conn = ora_connection(ctx);
    return conn ? conn->syntax_buffer : nullptr;
}

// The stream of one generator: opened with its line hint, released when the
// generator returns.
class Stream : public drv::SyntaxWriter {
public:
    // The stream is begun while the base class is being constructed, and the destructor ends it
    // even if it did not open, so an early return needs no clean-up of its own.
    Stream(DriverContext* ctx, uint16_t lines) : SyntaxWriter(ctx, opened_stream(ctx, lines)), ctx_(ctx) {}
    ~Stream() { ora_syntax_end(ctx_); }
    // A copy would end the same stream a second time.
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

private:
    DriverContext* ctx_;
};

// Shared body of ADD and MODIFY: all columns go into one parenthesised list of a single ALTER
// TABLE.
void alter_columns(DriverContext* ctx, bool modify) {
    TableEntry* t = first_table(ctx);
    if (!t) return;
    HostList* columns = columns_of(t);
    const uint16_t count = count_of(columns);
    const std::string table = qualified_table(ctx, t);
    Stream s(ctx, static_cast<uint16_t>(count + 10));
    if (!s.open()) return;
    s.write("ALTER TABLE " + table);
    s.commit(0);
    s.write(modify ? "MODIFY (" : "ADD (");
    uint16_t position = 0;
    for (HostListNode* node = columns ? columns->head : nullptr; node; node = node->next) {
        auto* c = static_cast<ColumnEntry*>(node->item);
        ++position;
        char* name = c->name;
        s.write(quoted(up(ctx, bounded(name))));
        s.write(" ");
        const uint16_t type_id = c->type_id;
        // MODIFY leaves out the type of a LONG or LONG RAW column but still writes its default and
        // null clauses; ADD writes the type of each column.
        if (!modify || (type_id != ORA_TYPE_LONG && type_id != ORA_TYPE_LONG_RAW)) s.write(type_text(ctx, c));
        char* default_value = c->default_value;
        // The default is pasted as it stands, so a character default has to bring its own quotes.
        if (default_value) s.write(std::string(" DEFAULT ") + default_value);
        const uint16_t nullable = c->nullable, old_nullable = c->old_nullable;
        if (modify) {
            // Oracle refuses to set NOT NULL on a column that already has it, so MODIFY names the
            // null rule only when it changed. ADD needs only NOT NULL, as a new column is nullable
            // by default.
            if (nullable != old_nullable) s.write(nullable == kNotNull ? " NOT NULL" : " NULL");
        } else if (nullable == kNotNull) {
            s.write(" NOT NULL");
        }
        // The comma depends on the count taken before the loop: with three columns it follows the
        // first and second.
        if (position < count) {
            s.write(",");
            s.commit(0);
        }
    }
    s.write(")");
    s.commit(1);
    s.flush();
}

std::string table_space(DriverContext* ctx) {
    char value[kTableSpaceSize] = {};
    // An empty setting or "*" yields no name, and CREATE TABLE then writes no TABLESPACE clause.
    host_ini_get_string("database", "TableSpace", "", value, kTableSpaceSize);
    value[kTableSpaceSize - 1] = '\0';
    std::string text = value;
    if (text.empty() || text == "*") return {};
    return bare_name(ctx, up(ctx, text));
}

// ---- keys ----

TableEntry* table_of(void* table) { return static_cast<TableEntry*>(table); }

// A table of a key statement: the host's form of its name when the host
// gives one, else delimited as the other generators write it, so that a
// quote, blank or ";" in the name stays inside it.
std::string key_table_name(DriverContext* ctx, const std::string& name) {
    char form[ORA_SQL_NAME_SIZE];
    if (ora_table_name_for_sql(ctx, name.c_str(), form)) return up(ctx, drv_field_text(form, sizeof form));
    return delimited_table(ctx, name);
}

// "OWNER.NAME" of a key's table.
std::string key_table(DriverContext* ctx, const TableEntry* t, bool fold_owner) {
    char* owner = t->owner;
    return owner_prefix(ctx, owner, fold_owner) + key_table_name(ctx, name_of(t));
}

// The key's column names, each bare when a plain identifier, else quoted.
std::vector<std::string> key_columns(DriverContext* ctx, const TableEntry* t, uint16_t count,
                                     const uint16_t* positions) {
    std::vector<std::string> names;
    HostList* columns = columns_of(t);
    if (!columns) return names;
    // A count above KEY_COLUMN_SLOTS is cut there, which keeps the read inside the key's position
    // array.
    for (uint16_t i = 0; i < count && i < KEY_COLUMN_SLOTS; ++i) {
        uint16_t n = 0;
        std::memcpy(&n, positions + i, sizeof n);
        HostListNode* node = columns->head;
        // Positions count from 1, so position 3 takes two steps from the head of the list.
        for (uint16_t k = 1; node && k < n; ++k) node = node->next;
        // Position 0 and positions past the end of the list are skipped. The result can therefore
        // be shorter than count, which is why callers place their commas by the size of the
        // returned vector.
        if (n == 0 || !node) continue;
        char* column = static_cast<ColumnEntry*>(node->item)->name;
        const std::string name = up(ctx, bounded(column));
        names.push_back(plain_identifier(ctx, name) ? name : quoted(name));
    }
    return names;
}

// Has to run before the Stream is constructed. It overwrites word_arg and, on request, fourth_arg,
// so the key generators work from their parameters and not from those fields. The cast through
// int32_t keeps the sign of a negative position: -1 becomes 0xFFFFFFFF.
void key_stream_arguments(DriverContext* ctx, bool position) {
    ctx->word_arg = GetActiveWindow();
    if (position) ctx->fourth_arg = static_cast<uint32_t>(static_cast<int32_t>(ctx->syntax_position));
}

}  // namespace

void ora_primary_key_ddl(DriverContext* ctx, KeyEntry* key, KeyEntry* old_key) {
    if (!key || !key->table) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    const TableEntry* t = table_of(key->table);
    const bool compact = ctx->syntax_compact != 0;
    // The old key serves only as a flag: DROP PRIMARY KEY needs no constraint name, and the table
    // is taken from the new key. The block ends the drop's stream before the one for the add is
    // opened.
    if (old_key) {
        key_stream_arguments(ctx, true);
        Stream s(ctx, 3);
        if (!s.open()) return;
        s.write("ALTER TABLE " + key_table(ctx, t, false) + " DROP PRIMARY KEY");
        if (!compact) {
            s.commit(0);
            s.commit(1);
        }
        s.flush();
    }
    const uint16_t count = key->column_count;
    // A key without columns means that the primary key is only being removed, so the work ends
    // after the drop, if there was one.
    if (count == 0) return;
    key_stream_arguments(ctx, false);
    Stream s(ctx, static_cast<uint16_t>(count + 3));
    if (!s.open()) return;
    std::string head = "ALTER TABLE " + key_table(ctx, t, true) + " ADD (";
    const std::string name = bounded(key->name, sizeof key->name);
    // Without a name the CONSTRAINT clause is left out and Oracle makes up a name. A key PK_EMP on
    // ID and DEPT ends in ADD ( CONSTRAINT PK_EMP PRIMARY KEY (ID,DEPT)).
    if (!name.empty()) head += " CONSTRAINT " + bare_name(ctx, name);
    s.write(head + " PRIMARY KEY (");
    if (!compact) s.commit(0);
    const std::vector<std::string> columns = key_columns(ctx, t, count, key->columns);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        s.write(columns[i] + (i + 1 < columns.size() ? "," : ""));
        if (!compact) s.commit(0);
    }
    // The first parenthesis closes the column list, the second the ADD.
    s.write("))");
    if (!compact) s.commit(1);
    s.flush();
}

void ora_add_foreign_key_ddl(DriverContext* ctx, ForeignKeyEntry* key) {
    // A key without a table is passed over with no error set, unlike in the primary key generator.
    if (!key || !key->table) return;
    const TableEntry* t = table_of(key->table);
    const uint16_t count = key->column_count;
    key_stream_arguments(ctx, true);
    Stream s(ctx, static_cast<uint16_t>(count + 5));
    if (!s.open()) return;
    s.write("ALTER TABLE " + key_table(ctx, t, true) + " ADD ( CONSTRAINT " +
            bare_name(ctx, bounded(key->name, sizeof key->name)) + " FOREIGN KEY " + " (");
    s.commit(0);
    const std::vector<std::string> columns = key_columns(ctx, t, count, key->columns);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        s.write(columns[i] + (i + 1 < columns.size() ? "," : ""));
        s.commit(0);
    }
    const std::string referenced = drv_field_text(key->referenced_table, sizeof key->referenced_table);
    const std::string referenced_owner = bounded(key->referenced_owner, sizeof key->referenced_owner);
    s.write(") REFERENCES " + owner_prefix(ctx, referenced_owner.c_str(), false) + key_table_name(ctx, referenced));
    s.commit(0);
    // Both forms end with the parenthesis that closes ADD (, so the delete rule stays inside it.
    s.write(key->delete_cascade ? "ON DELETE CASCADE )" : " )");
    s.commit(0);
    s.commit(1);
    s.flush();
}

void ora_drop_foreign_key_ddl(DriverContext* ctx, ForeignKeyEntry* key) {
    if (!key || !key->table) return;
    const TableEntry* t = table_of(key->table);
    key_stream_arguments(ctx, true);
    Stream s(ctx, 3);
    if (!s.open()) return;
    s.write("ALTER TABLE " + key_table(ctx, t, true) + " DROP CONSTRAINT " +
            bare_name(ctx, up(ctx, bounded(key->name, sizeof key->name))));
    s.commit(0);
    s.commit(1);
    s.flush();
}

void ora_foreign_keys_ddl(DriverContext* ctx, HostList* keys, HostList* old_keys) {
    if (!keys && !old_keys) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    // One of the lists may be null here, but not both. The two generators above go along as
    // callbacks, so their signatures have to stay alike.
    drv_reconcile_foreign_keys(ctx, keys, old_keys, ora_add_foreign_key_ddl, ora_drop_foreign_key_ddl);
}

void ora_create_table_ddl(DriverContext* ctx) {
    // CREATE TABLE can run before any connection exists, and the stream needs a connection record
    // to hold its buffer. The new record is zeroed, so its pointers start out null, and it stays
    // in the context after the return.
    if (!ora_connection(ctx)) {
        void* conn = host_mem_alloc(ctx->pool, sizeof(OraConnection), 0);
        if (!conn) return;
        std::memset(conn, 0, sizeof(OraConnection));
        ctx->connection = conn;
    }
    TableEntry* t = first_table(ctx);
    if (!t) return;
    const bool compact = ctx->syntax_compact != 0;
    HostList* columns = columns_of(t);
    const uint16_t count = count_of(columns);
    const std::string table = qualified_table(ctx, t);
    Stream s(ctx, static_cast<uint16_t>(count + 10));
    if (!s.open()) return;
    s.write("CREATE TABLE " + table);
    if (!compact) s.commit(0);
    s.write("(");
    uint16_t position = 0;
    for (HostListNode* node = columns ? columns->head : nullptr; node; node = node->next) {
        auto* c = static_cast<ColumnEntry*>(node->item);
        ++position;
        char* name = c->name;
        s.write(quoted(up(ctx, bounded(name))));
        s.write(" ");
        // With no database handle and types that are not native, the type id is derived from the
        // host class and stored in the column record itself. This must come before type_text,
        // which reads that id.
        if (ctx->dbms_handle == 0 && ctx->types_are_native == 0) {
            c->type_id = type_for_host_class(ctx, c->host_type);
        }
        const std::string type = type_text(ctx, c);
        // The question marks keep the place of a type that has no text, so the gap shows in the
        // statement.
        s.write(type.empty() ? "?????" : type);
        char* default_value = c->default_value;
        if (default_value) s.write(std::string(" DEFAULT ") + default_value);
        if (c->nullable == kNotNull) s.write(" NOT NULL");
        if (position < count) {
            s.write(",");
            if (!compact) s.commit(0);
        }
    }
    s.write(")");
    if (!compact) s.commit(0);
    const std::string space = table_space(ctx);
    if (!space.empty()) s.write(" TABLESPACE " + space);
    if (!compact) s.commit(1);
    s.flush();
}

void ora_create_index_ddl(DriverContext* ctx) {
    TableEntry* t = first_table(ctx);
    if (!t) return;
    HostList* indexes = t->indexes;
    if (!indexes || !indexes->head) return;
    const auto* x = static_cast<const IndexEntry*>(indexes->head->item);
    const bool compact = ctx->syntax_compact != 0;
    // Each column in the entry's list becomes an index column, in list order, so the list must
    // hold just the columns of the index.
    HostList* columns = columns_of(t);
    const uint16_t count = count_of(columns);
    const std::string table = qualified_table(ctx, t);
    Stream s(ctx, static_cast<uint16_t>(count + 10));
    if (!s.open()) return;
    s.write("CREATE ");
    if (x->is_unique) s.write("UNIQUE ");
    const std::string name = bounded(x->name, sizeof x->name);
    // Owner and index name are quoted apart, since a dot inside the quotes would be part of a
    // single name: scott.emp_ix becomes "SCOTT"."EMP_IX". Nothing is written for an empty part
    // after a trailing dot.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        s.write("INDEX " + quoted(up(ctx, name)));
    } else {
        std::string text = "INDEX " + quoted(up(ctx, name.substr(0, dot)));
        if (dot + 1 < name.size()) text += "." + quoted(up(ctx, name.substr(dot + 1)));
        s.write(text);
    }
    if (!compact) s.commit(0);
    s.write(" ON " + table);
    if (!compact) s.commit(0);
    s.write("(");
    // One flag of the index sets the direction for all its columns.
    const bool descending = x->ascending == 0;
    uint16_t position = 0;
    for (HostListNode* node = columns ? columns->head : nullptr; node; node = node->next) {
        auto* c = static_cast<ColumnEntry*>(node->item);
        ++position;
        char* column = c->name;
        s.write(quoted(up(ctx, bounded(column))) + " ");
        if (descending) s.write("DESC ");
        if (position < count) {
            s.write(",");
            if (!compact) s.commit(0);
        }
    }
    s.write(")");
    if (!compact) s.commit(1);
    s.flush();
}

void ora_rename_ddl(DriverContext* ctx) {
    TableEntry* t = first_table(ctx);
    if (!t) return;
    char* old_name = t->old_name;
    Stream s(ctx, 10);
    if (!s.open()) return;
    // Oracle's RENAME works in the user's own schema and takes no owner, so neither name gets a
    // prefix.
    s.write("RENAME " + quoted(up(ctx, bounded(old_name))));
    s.commit(0);
    s.write("TO " + delimited_table(ctx, name_of(t)));
    s.commit(1);
    s.flush();
}

void ora_alter_modify_ddl(DriverContext* ctx) { alter_columns(ctx, true); }
void ora_alter_add_ddl(DriverContext* ctx) { alter_columns(ctx, false); }

void ora_drop_index_ddl(DriverContext* ctx) {
    TableEntry* t = first_table(ctx);
    if (!t) return;
    HostList* indexes = t->indexes;
    if (!indexes || !indexes->head) return;
    const auto* x = static_cast<const IndexEntry*>(indexes->head->item);
    const std::string name = bounded(x->name, sizeof x->name);
    const std::size_t dot = name.rfind('.');
    // Here the part before the last dot follows the owner rule: scott.emp_ix gives SCOTT."EMP_IX",
    // and a PUBLIC or empty owner is dropped with its dot.
    std::string text = "DROP INDEX ";
    if (dot == std::string::npos) text += quoted(up(ctx, name));
    else text += owner_prefix(ctx, name.substr(0, dot).c_str()) + quoted(up(ctx, name.substr(dot + 1)));
    Stream s(ctx, 10);
    if (!s.open()) return;
    s.write(text);
    s.commit(1);
    s.flush();
}

void ora_drop_table_ddl(DriverContext* ctx) {
    TableEntry* t = first_table(ctx);
    if (!t) return;
    Stream s(ctx, 10);
    if (!s.open()) return;
    // Oracle does not drop a view with DROP TABLE, so the flag of the entry chooses the verb.
    s.write((t->is_view ? "DROP VIEW " : "DROP TABLE ") + qualified_table(ctx, t));
    s.commit(1);
    s.flush();
}

void ora_catalog_cleanup_ddl(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn) return;
    const std::string owner = bounded(conn->catalog_owner, sizeof conn->catalog_owner);
    Stream s(ctx, 30);
    if (!s.open()) return;
    // Each call writes one complete statement, which lets both deletes share a single stream. The
    // counter finds the last piece: of nine pieces, eight are followed by commit(0) and the ninth
    // by commit(1).
    const auto statement = [&s](std::initializer_list<std::string_view> pieces) {
        s.reset();
        std::size_t left = pieces.size();
        for (std::string_view piece : pieces) {
            s.write(piece);
            s.commit(--left == 0 ? 1 : 0);
        }
        s.flush();
    };
    const std::string tables = "DELETE FROM " + owner + ".qscattbl";
    // ALL_CATALOG lists only what the user may access. Without the test on USER, rows of other
    // owners would look orphaned just because their tables are not visible.
    statement({tables, "WHERE qscattbl.qst_ownr = USER ", "AND NOT EXISTS ", "(SELECT * FROM SYS.ALL_CATALOG ",
               "WHERE qscattbl.qst_tnam = ", " SYS.ALL_CATALOG.TABLE_NAME ",
               "AND SYS.ALL_CATALOG.TABLE_TYPE IN ('TABLE','VIEW') ", "AND qscattbl.qst_ownr = ",
               "      SYS.ALL_CATALOG.OWNER) "});
    const std::string columns = "DELETE FROM " + owner + ".qscatcol";
    // A column row goes when no column matches its table, owner and name together, so the rows of
    // a dropped table go as well. The select list has no effect on NOT EXISTS.
    statement({columns, "WHERE qscatcol.qsc_ownr = USER ", "AND NOT EXISTS ",
               "(SELECT OWNER, TABLE_NAME, COLUMN_NAME, DATA_TYPE,",
               "DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, COLUMN_ID,", "DEFAULT_LENGTH, DATA_DEFAULT ",
               "FROM SYS.ALL_TAB_COLUMNS ", "WHERE   qscatcol.qsc_tnam = ", " SYS.ALL_TAB_COLUMNS.TABLE_NAME ",
               "AND qscatcol.qsc_ownr =", " SYS.ALL_TAB_COLUMNS.OWNER ", "AND qscatcol.qsc_cnam = ",
               " SYS.ALL_TAB_COLUMNS.COLUMN_NAME) "});
}

void ora_delimit_name(DriverContext* ctx) {
    const char* name = ctx->text;
    char* out = ptr_from_u32<char>(ctx->first_arg);
    if (!out) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    const std::string text = name ? name : "";
    // The first dot splits here, not the last: scott.my.table gives SCOTT."MY.TABLE". The name is
    // not cut to 63 characters either, so the output grows with its full length.
    const std::size_t dot = text.find('.');
    std::string answer;
    if (dot == std::string::npos) {
        answer = quoted(up(ctx, text));
    } else {
        // The owner by the rule of every generator, except that PUBLIC is
        // kept, delimited, as the owner it names here.
        const std::string owner = up(ctx, text.substr(0, dot));
        answer = (lstrcmpi(owner.c_str(), "PUBLIC") == 0 ? std::string("\"PUBLIC\"") : bare_name(ctx, owner)) + "." +
                 quoted(up(ctx, text.substr(dot + 1)));
    }
    // The added 1 copies the terminating NUL. No size comes with the buffer, so the caller must
    // have made it large enough for the whole answer.
    std::memcpy(out, answer.c_str(), answer.size() + 1);
}

namespace {

// Doubling keeps a quote inside the SQL literal: O'BRIEN becomes O''BRIEN. A null text gives an
// empty literal.
std::string literal_text(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        out += *p;
        if (*p == '\'') out += '\'';
    }
    return out;
}

}  // namespace

void ora_create_synonym_ddl(DriverContext* ctx) {
    // Cleared first, so that a failure or a synonym that is not found returns null and not an old
    // address.
    ctx->result = 0;
    OraConnection* conn = ora_connection(ctx);
    if (!conn || !ctx->dbms_handle) return drv_fail_with(ctx, ORA_STR_NOT_CONNECTED);
    const std::string name = ctx->text ? ctx->text : "";
    const std::string owner = ctx->owner ? ctx->owner : "";
    std::string sql = "SELECT TABLE_OWNER,TABLE_NAME,DB_LINK FROM SYS.ALL_SYNONYMS WHERE OWNER = '" +
                      literal_text(owner.c_str()) + "' AND SYNONYM_NAME = '" + literal_text(name.c_str()) + "'";
    // The fold covers the names inside the literals too, as the catalog keeps undelimited names in
    // upper case.
    ora_fold_case(ctx, sql.data(), true);
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code != 0) return;

    OciArea* cursor = ptr_from_u32<OciArea>(ctx->dbms_handle);
    OraCatalogQuery& q = conn->catalog_query;
    std::string values[3];
    bool present[3] = {};
    ofen(cursor, q.rows_per_fetch);
    if (cursor->rows_processed > 0) {
        const char* column = static_cast<const char*>(q.data);
        for (int k = 0; k < 3 && k < q.column_count; ++k) {
            // Only the first row of the fetch is used. A length of 0 stands for a NULL column, so
            // a synonym without a DB_LINK leaves present[2] false and gets no "@" part.
            const uint16_t length = q.return_lengths[k][0];
            if (length > 0) {
                present[k] = true;
                values[k].assign(column, strnlen(column, std::min<std::size_t>(length, q.sizes[k])));
            }
            // The fetch buffer is laid out column by column, each column taking its size times the
            // rows per fetch: at size 31 and 10 rows the second column starts at byte 310.
            column += q.sizes[k] * q.rows_per_fetch;
        }
    }
    if (present[0] || present[1] || present[2]) {
        // Synonym emp_s of scott on hr's table emp over link sales gives "create synonym
        // scott.emp_s for hr.emp @sales" once folded down.
        std::string text = "create synonym " + owner + "." + name + " FOR ";
        if (present[0]) text += values[0] + ".";
        if (present[1]) text += values[1];
        if (present[2]) text += " @" + values[2];
        ora_fold_case(ctx, text.data(), false);
        // The zeroed spare bytes after the text also terminate it, since only the characters are
        // copied. If the allocation fails, result stays 0.
        auto* block = static_cast<char*>(host_mem_alloc(ctx->pool, static_cast<uint32_t>(text.size() + 100), 0));
        if (block) {
            std::memset(block, 0, text.size() + 100);
            std::memcpy(block, text.c_str(), text.size());
            ctx->result = u32_from_ptr(block);
        }
    }
    ora_catalog_query_free(ctx);
    const uint16_t code = cursor->return_code;
    // Two codes are normal here: no data, when fewer rows exist than the fetch asked for, and null
    // fetched, when a column such as DB_LINK is NULL.
    if (code != 0 && code != ORA_ERR_NO_DATA && code != ORA_ERR_NULL_FETCHED) ora_set_error(ctx, cursor);
}
