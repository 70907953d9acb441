// The data-type commands: the painters' type combo boxes, the per-type
// answers, the type text, the type list for the host, the system-catalog
// test, the identifier check and the DATETIME literal.
#include "db/informix/inf_types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"

namespace {

// LoadString limits of the names, the terminator included.
constexpr int kComboNameSize = 39;
// The limit covers writing and comparing alike: inf_type_from_name loads names with the same size,
// so a name is matched on at most 18 characters plus the NUL.
constexpr int kUpperNameSize = 19;

// Which groups of the combo boxes this connection shows: the floating-point
// types need more than a local engine, the long and variable ones OnLine.
bool group_shown(const InfConnection* conn, std::size_t group) {
    // A missing connection record shows the floating-point group and hides the long one: the first
    // test needs a connection to exclude the group, the second needs one to include it.
    switch (group) {
        case INF_GROUP_FLOATING_POINT: return !(conn && conn->local_engine);
        case INF_GROUP_LONG: return conn && conn->online;
        default: return true;
    }
}

bool online(const DriverContext* ctx) {
    const InfConnection* conn = inf_connection(ctx);
    return conn && conn->online;
}

// Null when there is no connection, no buffer or a buffer of size zero, so a non-null answer also
// proves that the connection record exists.
char* sql_buffer(const DriverContext* ctx) {
    const InfConnection* conn = inf_connection(ctx);
    return conn && conn->sql_buffer && conn->sql_buffer_size ? conn->sql_buffer : nullptr;
}

// Dereferences the connection without a test; call it after sql_buffer has answered non-null.
uint16_t sql_buffer_size(const DriverContext* ctx) { return inf_connection(ctx)->sql_buffer_size; }

// The qualifier a type text ends with, by type id.
const char* type_suffix_format(uint16_t type_id) {
    // inf_type_text passes length and scale to whichever format comes back. A format may use fewer
    // arguments than it is given, so the one for CHAR drops the scale and the fixed qualifiers
    // drop both. A new format must not take more than these two ints, in this order.
    switch (type_id) {
        case INF_TYPE_CHAR:
        case INF_TYPE_NCHAR:
        case INF_TYPE_NVARCHAR:
        case INF_TYPE_VARCHAR: return "(%i)";
        case INF_TYPE_DECIMAL:
        case INF_TYPE_MONEY: return "(%i,%i)";
        case INF_TYPE_TIME: return " HOUR TO FRACTION(5)";
        case INF_TYPE_DATETIME: return " YEAR TO FRACTION(5)";
        case INF_TYPE_INTERVAL: return " DAY(3) to DAY";
        case INF_TYPE_SERIAL: return "(1)";
        default: return "";
    }
}

// Plain ASCII ranges keep the identifier rule independent of the C locale; an accented letter does
// not pass.
bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Filling, selecting and reading share the group_shown test, so a group left out here is not
// searched by the other two. A change to the condition belongs in that function, not in one of the
// loops.
void inf_type_list_fill(DriverContext* ctx) {
    const InfConnection* conn = inf_connection(ctx);
    for (std::size_t g = 0; g < INF_GROUP_COUNT; ++g)
        if (group_shown(conn, g)) drv_type_combo_fill(ctx, INF_TYPE_COMBO_RANGES[g], kComboNameSize);
}

void inf_type_list_select(DriverContext* ctx) {
    const InfConnection* conn = inf_connection(ctx);
    for (std::size_t g = 0; g < INF_GROUP_COUNT; ++g)
        if (group_shown(conn, g)) drv_type_combo_select(ctx, INF_TYPE_COMBO_RANGES[g], kComboNameSize);
}

void inf_type_list_read(DriverContext* ctx) {
    const InfConnection* conn = inf_connection(ctx);
    // Zero means that nothing has been found yet, and the loop stops at the first group that sets
    // a result. Without this reset a value left from an earlier command would end the loop before
    // it began.
    ctx->result = 0;
    for (std::size_t g = 0; g < INF_GROUP_COUNT && ctx->result == 0; ++g)
        if (group_shown(conn, g)) drv_type_combo_read(ctx, INF_TYPE_COMBO_RANGES[g], kComboNameSize);
}

void inf_type_text(DriverContext* ctx) {
    ctx->result = 0;
    char* buffer = sql_buffer(ctx);
    const uint16_t type_id = ctx->word_arg;
    // TIME and INTERVAL have no row in the type table but do have a text, so they are let through
    // by name; an id that is neither leaves the result at 0.
    if (!buffer || (!inf_type_row(type_id) && type_id != INF_TYPE_TIME && type_id != INF_TYPE_INTERVAL)) return;
    // TIME is written under the name of DATETIME, because the server's type is a DATETIME whose
    // qualifier starts at HOUR.
    drv_load_string(type_id == INF_TYPE_TIME ? uint16_t{INF_TYPE_DATETIME} : type_id, buffer, kUpperNameSize);
    const std::size_t used = std::strlen(buffer);
    const int length = static_cast<int16_t>(LOWORD(ctx->first_arg));
    const int scale = static_cast<int16_t>(HIWORD(ctx->first_arg));
    // The low word of first_arg is the length and the high word the scale: 10 and 2 for a DECIMAL
    // add "(10,2)" to the name. The text stays in the connection's SQL buffer, so the result holds
    // until that buffer is next written.
    std::snprintf(buffer + used, sql_buffer_size(ctx) - used, type_suffix_format(type_id), length, scale);
    ctx->result = u32_from_ptr(buffer);
}

uint16_t inf_type_of_column_type(uint16_t column_type) {
    // INTERVAL has no row, so the table search would answer 0 for it. The comparison is exact:
    // flag bits left in the column type make the search fail.
    if (column_type == ESQL_SQL_INTERVAL) return INF_TYPE_INTERVAL;
    for (const InfTypeInfo& row : INF_TYPE_TABLE)
        if (row.column_type == column_type) return row.type_id;
    return 0;
}

void inf_type_from_coltype(DriverContext* ctx) { ctx->result = inf_type_of_column_type(ctx->word_arg); }

// The three per-type questions take the type id in word_arg, as the type
// text and the combo selection do.
void inf_type_max_length(DriverContext* ctx) {
    const InfTypeInfo* row = inf_type_row(ctx->word_arg);
    ctx->result = row ? row->max_length : 0;
}

uint16_t inf_host_type_of(uint16_t type_id) {
    const InfTypeInfo* row = inf_type_row(type_id);
    // TIME and INTERVAL are answered ahead of the table, which lacks them; an INTERVAL travels to
    // the host as characters.
    switch (type_id) {
        case INF_TYPE_TIME: return INF_HOST_TIME;
        case INF_TYPE_INTERVAL: return INF_HOST_CHAR;
        default: return row ? row->host_type : 0;
    }
}

void inf_type_host_code(DriverContext* ctx) { ctx->result = inf_host_type_of(ctx->word_arg); }

void inf_type_default_length(DriverContext* ctx) {
    const InfTypeInfo* row = inf_type_row(ctx->word_arg);
    ctx->result = row ? row->default_length : 0;
}

void inf_type_list_for_host(DriverContext* ctx) {
    ctx->result = 0;
    // A server other than OnLine stores no BYTE and no variable-length text;
    // TEXT stays listed.
    struct Entry {
        uint16_t type_id, host_type, max_length;
    };
    // Collected first because the list call needs the number of entries up front. OnLine gives the
    // 15 rows and the two types below, 17 in all; another server loses VARCHAR, NVARCHAR and BYTE,
    // which leaves 14.
    std::vector<Entry> entries;
    for (const InfTypeInfo& row : INF_TYPE_TABLE)
        if (online(ctx) || (row.host_type != INF_HOST_BYTE && row.host_type != INF_HOST_VARCHAR))
            entries.push_back({row.type_id, row.host_type, row.max_length});
    entries.push_back({INF_TYPE_INTERVAL, INF_HOST_CHAR, 0});
    entries.push_back({INF_TYPE_TIME, INF_HOST_TIME, 0});
    HostList* list = drv_data_type_list(ctx, entries.size(), [&entries](std::size_t i, DataTypeEntry* entry) {
        const Entry& e = entries[i];
        drv_load_string(e.type_id, entry->name, kUpperNameSize);
        entry->type_id = e.type_id;
        entry->host_type = e.host_type;
        entry->has_length = e.max_length != 0;
        // True for DECIMAL and for MONEY, which share this host type.
        entry->has_scale = e.host_type == INF_HOST_DECIMAL;
    });
    ctx->result = u32_from_ptr(list);
}

void inf_is_catalog_table(DriverContext* ctx) {
    const char* table = drv_or_empty(ptr_from_u32<const char>(ctx->first_arg));
    const char* owner = drv_or_empty(ptr_from_u32<const char>(ctx->second_arg));
    // Owner "system" makes any table a catalog table. Otherwise table and owner must both match
    // one entry exactly, case included, so "systables" with an empty owner is not one.
    ctx->result = std::strcmp(owner, "system") == 0 ||
                  std::any_of(std::begin(INF_SYSTEM_TABLES), std::end(INF_SYSTEM_TABLES),
                              [&](const InfCatalogTable& t) {
                                  return std::strcmp(t.table, table) == 0 && std::strcmp(t.owner, owner) == 0;
                              });
}

bool inf_is_identifier(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    if (!p || !is_letter(*p)) return false;
    for (++p; *p; ++p)
        if (!is_letter(*p) && !is_digit(*p) && *p != '_') return false;
    return true;
}

bool inf_append_qualified_name(std::string& sql, const char* owner, const char* name) {
    // Tested before the first append, so a refused name leaves sql as it was. The name goes in
    // without quotes, and this test is what keeps other characters out of the statement: owner
    // o'neil and name t1 give 'o''neil'.t1.
    if (!inf_is_identifier(name)) return false;
    sql += '\'';
    drv_append_literal(sql, owner);
    sql += "'.";
    sql += name;
    return true;
}

// A null name is answered as the empty one: not an identifier.
void inf_check_identifier(DriverContext* ctx) {
    ctx->return_code = inf_is_identifier(ptr_from_u32<const char>(ctx->first_arg)) ? 0 : 1;
}

void inf_datetime_text(const HostDateTime& value, char* out, std::size_t size) {
    if (!out || size == 0) return;
    char text[INF_DATETIME_LITERAL_SIZE];
    std::size_t n = 0;
    // snprintf returns the length it wanted, not the length it wrote. Capping n at the last byte
    // keeps the remaining size at 1 or more, so a later append cannot run past the array.
    auto append = [&](const char* format, auto... args) {
        const int written = std::snprintf(text + n, sizeof text - n, format, args...);
        if (written > 0) n = std::min(n + static_cast<std::size_t>(written), sizeof text - 1);
    };
    // Date and time are judged separately by their marker values, and the qualifier at the end
    // must match the parts written. Year 99, month 0, day 5 without a time gives DATETIME
    // (1999-01-05) YEAR TO DAY.
    const bool date = value.year != HOST_DATE_NO_DATE;
    const bool time = value.hour != HOST_DATE_NO_TIME;
    append("DATETIME (");
    // The year is written as the 16-bit unsigned number the host's
    // year + 1900 makes, months and days as they come.
    if (date)
        append("%u-%.2u-%.2u", static_cast<unsigned>(static_cast<uint16_t>(value.year + 1900)),
               static_cast<unsigned>(value.month + 1), static_cast<unsigned>(value.day));
    if (time) {
        // Hundred-thousandths: at most the first five digits stay.
        char fraction[16];
        // Padding keeps the leading zeros: 50 microseconds become 5 and are written 00005, where a
        // bare 5 would read as half a second. Values of a million or more give extra digits, which
        // the next line cuts.
        std::snprintf(fraction, sizeof fraction, "%.5lu",
                      static_cast<unsigned long>(static_cast<uint32_t>(value.microseconds) / 10));
        fraction[5] = '\0';
        append("%s%.2u:%.2u:%.2u.%s", date ? " " : "", static_cast<unsigned>(value.hour),
               static_cast<unsigned>(value.minute), static_cast<unsigned>(value.second), fraction);
    }
    if (date && time) append(") YEAR TO FRACTION(5)");
    else if (date) append(") YEAR TO DAY");
    else if (time) append(") HOUR TO FRACTION(5)");
    const std::size_t length = std::min(n, size - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

void inf_datetime_literal(DriverContext* ctx) {
    ctx->result = 0;
    char* buffer = sql_buffer(ctx);
    if (!buffer) return drv_fail_with(ctx, INF_STR_NO_SQL_BUFFER);
    const auto* record = ptr_from_u32<const HostDateTime>(ctx->first_arg);
    if (!record) return drv_fail_with(ctx, INF_STR_NO_DATETIME_VALUE);
    HostDateTime value;
    // Copying by bytes makes no demand on the alignment of the host's record.
    std::memcpy(&value, record, sizeof value);
    inf_datetime_text(value, buffer, sql_buffer_size(ctx));
    ctx->return_code = 0;
    ctx->result = u32_from_ptr(buffer);
}

int inf_type_from_name(std::string_view name, uint16_t* default_length) {
    for (const InfTypeInfo& row : INF_TYPE_TABLE) {
        char upper[kUpperNameSize];
        drv_load_string(row.type_id, upper, sizeof upper);
        // Equal length plus a matching start makes this a comparison of the whole name, case
        // aside; the length test stops a longer name that merely begins with a type name.
        if (name.size() == std::strlen(upper) && drv_starts_with_ignoring_case(name, upper)) {
            if (default_length) *default_length = row.default_length;
            return row.host_type;
        }
    }
    return -1;
}

// Host types are shared, so this does not reverse inf_host_type_of: the table order gives DECIMAL
// for MONEY's host type and INTEGER for SERIAL's. INF_HOST_TIME has no row and gives 0.
uint16_t inf_type_from_host(uint16_t host_type) {
    for (const InfTypeInfo& row : INF_TYPE_TABLE)
        if (row.host_type == host_type) return row.type_id;
    return 0;
}

uint16_t inf_datetime_type_id(uint16_t qualifier) {
    // The unit codes grow from YEAR towards FRACTION, so HOUR TO MINUTE becomes TIME, while DAY TO
    // MINUTE stays DATETIME.
    return esql_qualifier_start(qualifier) >= ESQL_TU_HOUR ? INF_TYPE_TIME : INF_TYPE_DATETIME;
}
