// The columns of a table from sp_columns, with their identity property and
// the defaults read from syscomments, and the copy of one column that the
// column-attribute command answers, each with its repository attributes
// unless the repository is off.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/mssql/mss_catalog_text.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_driver.h"

namespace {

constexpr DBINT kNameBuffer = 33;
constexpr std::size_t kDefaultBlock = 255;
constexpr DBINT kDefaultText = 254;  // 253 characters and the NUL
constexpr uint16_t kTimestampType = 14;
constexpr uint16_t kFirstIdentityType = 20;

struct ColumnRow {
    int16_t nullable;
    int16_t server_type;
    DBINT length;
    char name[kNameBuffer];
    int16_t data_type;
    char type_name[kNameBuffer];
    DBINT precision;
    int16_t scale;
};

// The column of sp_columns holding the server's own type: moved in 6.50.
int16_t server_type_column(DriverContext* ctx, bool* failed) {
    DbapiConnectionInfo info{};
    info.size = sizeof info;
    *failed = dbapi_connection_info(mss_dbproc(ctx), &info) != SUCCEED;
    if (*failed) return 0;
    const bool newer = info.major_version > 6 || (info.major_version == 6 && info.minor_version >= 50);
    return newer ? 19 : 13;
}

int16_t by_length(DBINT length, int16_t s) {
    switch (length) {
        case 1: return DBTYPE_INT1;
        case 2: return DBTYPE_INT2;
        case 4: return DBTYPE_INT4;
        default: return s;
    }
}

// The code of the type look-up for the server's type of the row.
int16_t mapped_type(const ColumnRow& row) {
    const int16_t s = row.server_type;
    switch (s) {
        case 1: return DBTYPE_CHAR;
        case 5: return DBTYPE_INT1;
        case 6:
        case 38: return by_length(row.length, s);
        case 21:
        case 110: return row.length == 12 ? DBTYPE_MONEY4 : DBTYPE_MONEY;
        case 22:
        case 111: return row.precision == 16 ? DBTYPE_DATETIME4 : DBTYPE_DATETIME;
        case 23:
        case 109: return row.length == 4 ? DBTYPE_REAL : DBTYPE_FLT8;
        case 37: return row.data_type == -2 ? DBTYPE_BINARY : DBTYPE_VARBINARY;
        case 39: return row.data_type == 1 ? DBTYPE_CHAR : DBTYPE_VARCHAR;
        case 55:
        case 106: return DBTYPE_DECIMAL;
        case 63:
        case 108: return DBTYPE_NUMERIC;
        default: return s;
    }
}

uint16_t looked_up(DriverContext* ctx, void (*look_up)(DriverContext*), uint16_t key) {
    ctx->word_arg = key;
    ctx->result = 0;
    look_up(ctx);
    return static_cast<uint16_t>(ctx->result);
}

// The identity type id of an integer or scale-0 exact numeric type, 0 when
// the type cannot carry the property.
uint16_t identity_type(int16_t mapped, int16_t scale) {
    switch (mapped) {
        case DBTYPE_INT1: return 24;
        case DBTYPE_INT2: return 23;
        case DBTYPE_INT4: return 22;
        case DBTYPE_DECIMAL: return scale == 0 ? 21 : 0;
        case DBTYPE_NUMERIC: return scale == 0 ? 20 : 0;
        default: return 0;
    }
}

bool names_identity(const char* type_name) {
    return std::strstr(type_name, "identity") != nullptr || std::strstr(type_name, "IDENTITY") != nullptr;
}

void set_type(DriverContext* ctx, ColumnEntry* column, const ColumnRow& row, int16_t mapped) {
    if (row.server_type == DBTYPE_BINARY) {
        column->type_id = kTimestampType;
        column->host_type = 18;
    } else {
        column->type_id = looked_up(ctx, mss_type_from_dblib, static_cast<uint16_t>(mapped));
        column->host_type = looked_up(ctx, mss_type_host_code, column->type_id);
    }
    column->has_length = looked_up(ctx, mss_type_default_length, column->type_id) != 0;
    if (column->has_length) {
        column->length = row.precision;
        column->scale = static_cast<uint16_t>(row.scale);
    }
    if (mapped == DBTYPE_MONEY || mapped == DBTYPE_MONEYN || mapped == DBTYPE_MONEY4)
        column->scale = 4;
    else if (row.server_type == DBTYPE_TEXT)
        column->length = 32767;
}

// A column of a system table is a catalog column; of a repository table
// ("qs..."), only when the repository says so.
bool is_catalog_column(DriverContext* ctx, TableEntry* table, ColumnEntry* column) {
    if (!table->is_system) return false;
    if (std::strncmp(table->name, "qs", 2) != 0) return true;
    ctx->first_arg = u32_from_ptr(column->name);
    ctx->text = table->name;
    ctx->result = 0;
    mss_is_catalog_column(ctx);
    return ctx->result == 1;
}

// A new entry of the row, NULL when memory ran out.
ColumnEntry* column_entry(DriverContext* ctx, TableEntry* table, const ColumnRow& row, uint16_t number) {
    auto* column = static_cast<ColumnEntry*>(host_mem_alloc(ctx->pool, sizeof(ColumnEntry), ctx->alloc_owner));
    if (!column) return nullptr;
    std::memset(column, 0, sizeof *column);
    column->name = static_cast<char*>(host_mem_alloc(ctx->pool, CATALOG_NAME_SIZE, ctx->alloc_owner));
    if (!column->name) {
        host_mem_free(ctx->pool, column);
        return nullptr;
    }
    std::memset(column->name, 0, CATALOG_NAME_SIZE);
    drv_copy_bounded(column->name, CATALOG_NAME_SIZE, row.name);
    const int16_t mapped = mapped_type(row);
    set_type(ctx, column, row, mapped);
    column->nullable = (row.server_type == DBTYPE_BIT || row.nullable == 0) ? 21 : 20;
    column->column_number = number;
    column->is_catalog_column = is_catalog_column(ctx, table, column);
    const uint16_t identity = identity_type(mapped, row.scale);
    if (row.nullable == 0 && identity != 0 && names_identity(row.type_name)) {
        column->is_identity = 1;
        column->type_id = identity;
    }
    return column;
}

// sp_columns matches both names with LIKE: a "_" in a name would merge the
// columns of every table it matches.
std::string columns_statement(const TableEntry* table) {
    std::string sql = "sp_columns @table_name = \"";
    mss_append_pattern_argument(sql, table->name);
    sql += "\", @table_owner = \"";
    mss_append_pattern_argument(sql, drv_or_empty(table->owner));
    return sql + "\"";
}

bool bind_columns(DBPROC dbproc, ColumnRow& row, int16_t type_column) {
    return dbbind(dbproc, 11, SMALLBIND, 0, &row.nullable) == SUCCEED &&
           dbbind(dbproc, type_column, SMALLBIND, 0, &row.server_type) == SUCCEED &&
           dbbind(dbproc, 8, INTBIND, 0, &row.length) == SUCCEED &&
           dbbind(dbproc, 4, NTBSTRINGBIND, kNameBuffer, row.name) == SUCCEED &&
           dbbind(dbproc, 5, SMALLBIND, 0, &row.data_type) == SUCCEED &&
           dbbind(dbproc, 6, NTBSTRINGBIND, kNameBuffer, row.type_name) == SUCCEED &&
           dbbind(dbproc, 7, INTBIND, 0, &row.precision) == SUCCEED &&
           dbbind(dbproc, 9, SMALLBIND, 0, &row.scale) == SUCCEED;
}

// The keyword of a default stored in one of the forms the host offers.
const char* default_shown(const char* stored) {
    for (const MssDefaultKeyword& row : MSS_DEFAULT_KEYWORDS)
        if (row.stored[0] != '\0' && std::strcmp(stored, row.stored) == 0) return row.keyword;
    return stored;
}

// Reads the default of one column of the table in `text`, owned by `owner`;
// false when memory ran out.
bool mss_column_default_text(DriverContext* ctx, ColumnEntry* column) {
    std::string sql =
        "select x.text, y.cdefault from syscomments x, syscolumns y where x.id = y.cdefault and y.name = '";
    drv_append_literal(sql, column->name);
    sql += "' and y.id = OBJECT_ID(\"";
    mss_append_argument(sql, drv_or_empty(ctx->owner));
    sql += '.';
    mss_append_argument(sql, drv_or_empty(ctx->text));
    sql += "\") ";
    char text[kDefaultText] = {};
    MssCatalogReader reader;
    reader.bind = [&text](DBPROC dbproc) { return dbbind(dbproc, 1, NTBSTRINGBIND, kDefaultText, text) == SUCCEED; };
    bool memory = true;
    reader.row = [&] {
        if (text[0] == '\0' || !memory) return;
        auto* block = static_cast<char*>(host_mem_alloc(ctx->pool, kDefaultBlock, ctx->alloc_owner));
        if (!block) {
            memory = false;
            return;
        }
        std::memset(block, 0, kDefaultBlock);
        drv_copy_bounded(block, kDefaultBlock, default_shown(text));
        // A later row replaces the text: the block before it goes back.
        host_mem_free(ctx->pool, column->default_value);
        column->default_value = block;
    };
    mss_catalog_query(ctx, sql, reader);
    return memory;
}

// The defaults of every column that can have one; stops at the first
// failure, false when memory ran out.
bool read_defaults(DriverContext* ctx, TableEntry* table, const std::vector<ColumnEntry*>& columns) {
    for (ColumnEntry* column : columns) {
        if (column->type_id == kTimestampType || column->type_id >= kFirstIdentityType) continue;
        ctx->text = table->name;
        ctx->owner = table->owner;
        if (!mss_column_default_text(ctx, column)) return false;
        if (ctx->return_code != 0) return true;
    }
    return true;
}

// The repository attributes of every column, with the table's owner; stops
// at the first failure.
void read_column_attributes(DriverContext* ctx, TableEntry* table, const std::vector<ColumnEntry*>& columns) {
    ctx->owner = table->owner;
    for (ColumnEntry* column : columns) {
        mss_read_column_attributes(ctx, table->name, column);
        if (ctx->return_code != 0) return;
    }
}

void free_columns(DriverContext* ctx, HostList* list, const std::vector<ColumnEntry*>& columns) {
    for (ColumnEntry* column : columns) {
        for (char* text : {column->label, column->heading, column->comment, column->initial, column->mask,
                           column->pattern, column->edit_style})
            host_mem_free(ctx->pool, text);
        host_mem_free(ctx->pool, column->default_value);
        host_mem_free(ctx->pool, column->name);
        host_mem_free(ctx->pool, column);
    }
    host_list_destroy(list);
}

}  // namespace

void mss_describe_columns(DriverContext* ctx) {
    auto* table = ptr_from_u32<TableEntry>(ctx->first_arg);
    const bool with_defaults = ctx->word_arg != 0;
    ctx->result = 0;
    if (mss_refused_without_connection(ctx) || !table) return;
    bool failed = false;
    const int16_t type_column = server_type_column(ctx, &failed);
    if (failed) {
        mss_set_error_from_server(ctx);
        mss_discard_messages(ctx);
        return;
    }
    if (with_defaults && ctx->catalog_off == 0) {
        mss_read_table_attributes(ctx, table);
        table->attributes_read = 1;
        if (ctx->return_code != 0) return;
    }
    HostList* list = host_list_create(ctx->pool, 0);
    if (!list) {
        mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
        return;
    }
    std::vector<ColumnEntry*> columns;
    bool memory = true;
    ColumnRow row{};
    MssCatalogReader reader;
    reader.bind = [&row, type_column](DBPROC dbproc) { return bind_columns(dbproc, row, type_column); };
    reader.row = [&] {
        ColumnEntry* column = memory ? column_entry(ctx, table, row, static_cast<uint16_t>(columns.size() + 1)) : nullptr;
        if (column) columns.push_back(column);  // given back with the others whether it is listed or not
        if (!column || !drv_list_append(list, column)) memory = false;
        // A NULL leaves the bound field as the row before left it.
        row = ColumnRow{};
    };
    // The internal steps are handed names of the table entry; the host's
    // own texts are what the context keeps.
    char* const host_text = ctx->text;
    char* const host_owner = ctx->owner;
    const bool read = mss_catalog_query(ctx, columns_statement(table), reader);
    if (read && memory && with_defaults && ctx->return_code == 0 && ctx->catalog_off == 0) {
        memory = read_defaults(ctx, table, columns);
        if (memory && ctx->return_code == 0) read_column_attributes(ctx, table, columns);
    }
    ctx->text = host_text;
    ctx->owner = host_owner;
    if (!memory) mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
    if (!read || !memory || columns.empty() || ctx->return_code != 0) {
        free_columns(ctx, list, columns);
        // The type look-ups answered in result too.
        ctx->result = 0;
        return;
    }
    table->column_count = static_cast<uint16_t>(columns.size());
    ctx->result = u32_from_ptr(list);
}

void mss_describe_one_column(DriverContext* ctx) {
    const auto* host_column = ptr_from_u32<ColumnEntry>(ctx->first_arg);
    const std::string table_name = drv_or_empty(ctx->text);
    ctx->result = 0;
    if (!host_column) return;
    auto* column = static_cast<ColumnEntry*>(host_mem_alloc(ctx->pool, sizeof(ColumnEntry), ctx->alloc_owner));
    char* name = column ? host_mem_strdup(ctx->pool, drv_or_empty(host_column->name), ctx->alloc_owner) : nullptr;
    HostList* list = name ? host_list_create(ctx->pool, 0) : nullptr;
    if (!list || !drv_list_append(list, column)) {
        if (list) host_list_destroy(list);
        host_mem_free(ctx->pool, name);
        host_mem_free(ctx->pool, column);
        mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
        return;
    }
    std::memcpy(column, host_column, sizeof *column);
    column->name = name;
    drv_copy_bounded(column->table_name, sizeof column->table_name, table_name);
    // A failed read leaves the copy as it was: its texts are the host's.
    if (ctx->catalog_off == 0) mss_read_column_attributes(ctx, column->table_name, column);
    if (ctx->return_code != 0) {
        host_list_destroy(list);
        host_mem_free(ctx->pool, name);
        host_mem_free(ctx->pool, column);
        return;
    }
    ctx->result = u32_from_ptr(list);
}
