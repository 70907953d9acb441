// Stored procedures: the host writes its calls as "execute name ...", as
// "execute name;n args" for a data source and as a remote procedure call
// with a value list; the server takes EXECUTE PROCEDURE.  Values a
// procedure returns come back through a cursor into the host's values.
// The list of procedures, their texts and the parameters declared in them
// are read from the system catalog.
#include "db/informix/inf_procedures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/drv_keys.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/common/sql_records.h"
#include "db/informix/inf_blob.h"
#include "db/informix/inf_catalog.h"
#include "db/informix/inf_fetch.h"
#include "db/informix/inf_statements.h"
#include "db/informix/inf_types.h"

namespace {

constexpr char kExecuteProcedure[] = "execute procedure ";
constexpr char kCallStatement[] = "spid";
constexpr char kCallCursor[] = "sp_curs";
constexpr char kListCursor[] = "proccursor";
constexpr char kIdCursor[] = "procidcursor";
constexpr char kTextCursor[] = "proctextcursor";
constexpr char kListSelect[] = " select procname , owner , procid from 'informix' . sysprocedures";
constexpr char kIdSelect[] = " select procid from 'informix' . sysprocedures where procname = ? and owner = ?";
constexpr char kTextSelect[] = " select data from 'informix' . sysprocbody where procid = ? and datakey = 'T'";

constexpr std::size_t kTextStep = 256;
// sysprocbody.data, and its NUL.
constexpr uint16_t kChunkSize = 257;
// Room the host may count on behind a procedure text.
constexpr std::size_t kTextSlack = 2001;
constexpr uint16_t kFormatWorkSize = 512;
constexpr std::size_t kDecimalTextSize = 45;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void fail_memory(DriverContext* ctx) { drv_fail_with(ctx, INF_STR_BLOB_NO_MEMORY); }

// The client's failures of one command: the first is the command's answer,
// the ones of the clean-up after it are not.  The end of the rows is none.
class Failures {
public:
    explicit Failures(DriverContext* ctx) : ctx_(ctx) {}
    // Reports the last operation's failure unless one came before; true
    // when that operation failed.
    bool failed() {
        const int32_t code = esql_sqlca.sqlcode;
        if (code == 0 || code == ESQL_NOT_FOUND) return false;
        if (!any_) inf_set_error_from_sqlca(ctx_);
        any_ = true;
        return true;
    }
    bool any() const { return any_; }

private:
    DriverContext* ctx_;
    bool any_ = false;
};

// ---- The host's execute forms ----

// "execute name;n args" as "execute procedure  name( args);": the text up
// to ";" after the word execute, then everything after the result-set
// number.
std::string data_source_call(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\r' || *p == '\n') ++p;
    const char* semicolon = std::strchr(p, ';');
    p += std::min<std::ptrdiff_t>(7, semicolon - p);
    std::string sql = kExecuteProcedure;
    sql.append(p, semicolon);
    sql += '(';
    const char* rest = semicolon + 1 + std::strcspn(semicolon + 1, " \r\n");
    sql += rest;
    sql += ");";
    return sql;
}

// ---- Remote procedure calls ----

bool is_output(const ProcCallArgument& argument) { return argument.is_output != 0; }

template <typename T>
T value_as(const ProcCallArgument& argument) {
    T value{};
    std::memcpy(&value, argument.value, sizeof value);
    return value;
}

void append_quoted_text(std::string& sql, const ProcCallArgument& argument) {
    const auto* text = static_cast<const char*>(argument.value);
    const std::size_t length = strnlen(text, static_cast<std::size_t>(std::max<int32_t>(+argument.length, 0)));
    // The host's flag at 0x24 asks for the text as it is: an expression, not a value.
    if (argument.decimal_as_text) {
        sql.append(text, length);
        return;
    }
    sql += '\'';
    drv_append_literal(sql, std::string_view(text, length));
    sql += '\'';
}

void append_datetime(std::string& sql, HostDateTime value) {
    char text[INF_DATETIME_LITERAL_SIZE];
    inf_datetime_text(value, text, sizeof text);
    sql += text;
}

template <typename T>
void append_number(std::string& sql, const char* format, T value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    sql += text;
}

// The values the call's result row hands back, in order: the result
// record first when there is one, then the output arguments.
std::vector<ProcCallArgument*> output_targets(HostList* arguments, ProcCallArgument* result) {
    std::vector<ProcCallArgument*> targets;
    if (result) targets.push_back(result);
    if (arguments)
        for (HostListNode* node = arguments->head; node; node = node->next) {
            auto* argument = static_cast<ProcCallArgument*>(node->item);
            if (argument && is_output(*argument)) targets.push_back(argument);
        }
    return targets;
}

// How one result value is fetched: the client's type and length for the
// host value it goes to, and its room in the row.  A value without a host
// value to take it is fetched as an empty text and dropped.
struct OutputSlot {
    uint16_t type;
    uint16_t length;
    uint32_t room;
};

OutputSlot output_slot(const ProcCallArgument* target, const EsqlItem& described) {
    if (!target || !target->value) return {ESQL_SQL_CHAR, 1, 1};
    const auto with_qualifier = [&described](uint16_t wide) {
        const uint16_t qualifier = described.type == ESQL_SQL_DATETIME ? described.length : wide;
        return OutputSlot{ESQL_SQL_DATETIME, qualifier, sizeof(EsqlDateTime)};
    };
    switch (target->host_type) {
        case INF_HOST_CHAR:
        case INF_HOST_VARCHAR: {
            const auto length = static_cast<uint16_t>(std::clamp<int32_t>(+target->length, 1, UINT16_MAX));
            return {ESQL_SQL_VARCHAR, length, length};
        }
        case INF_HOST_DOUBLE: return {ESQL_SQL_FLOAT, sizeof(double), sizeof(double)};
        case INF_HOST_REAL: return {ESQL_SQL_SMALLFLOAT, sizeof(float), sizeof(float)};
        case INF_HOST_LONG:
        case INF_HOST_LONG_20: return {ESQL_SQL_INTEGER, sizeof(int32_t), sizeof(int32_t)};
        case INF_HOST_SHORT:
        case INF_HOST_LONG_19: return {ESQL_SQL_SMALLINT, sizeof(int16_t), sizeof(int16_t)};
        case INF_HOST_DECIMAL: return {ESQL_SQL_CHAR, kDecimalTextSize, kDecimalTextSize};
        case INF_HOST_DATE: return {ESQL_SQL_DATE, sizeof(int32_t), sizeof(int32_t)};
        case INF_HOST_TIME: return with_qualifier(ESQL_HOUR_TO_FRACTION5);
        case INF_HOST_DATETIME: return with_qualifier(ESQL_YEAR_TO_FRACTION5);
        default: return {ESQL_SQL_CHAR, 1, 1};
    }
}

// The result row of a call that returns values: each described item
// pointed at its place in a row block of the driver's, one FETCH through
// "sp_curs", then each value into its host value.
void fetch_call_values(DriverContext* ctx, Failures& failures, EsqlDescriptor& described,
                       const std::vector<ProcCallArgument*>& targets) {
    const auto count = static_cast<std::size_t>(described.count);
    std::vector<OutputSlot> slots;
    std::size_t room = count * sizeof(int16_t);
    for (std::size_t i = 0; i < count; ++i) {
        slots.push_back(output_slot(i < targets.size() ? targets[i] : nullptr, described.items[i]));
        room += slots.back().room;
    }
    auto* row = static_cast<char*>(host_mem_alloc(ctx->pool, static_cast<uint32_t>(room), 0));
    if (!row) return fail_memory(ctx);
    std::memset(row, 0, room);
    auto* indicators = reinterpret_cast<int16_t*>(row);
    char* data = row + count * sizeof(int16_t);
    for (std::size_t i = 0; i < count; ++i) {
        EsqlItem& item = described.items[i];
        item.type = slots[i].type;
        item.length = slots[i].length;
        item.data = data;
        item.indicator = &indicators[i];
        data += slots[i].room;
    }
    bool fetched = false;
    esql_declare(kCallCursor, kCallStatement, 0);
    if (!failures.failed()) {
        esql_open(kCallCursor, nullptr);
        if (!failures.failed()) {
            esql_fetch(kCallCursor, ESQL_FETCH_NEXT, &described);
            fetched = esql_sqlca.sqlcode == 0;
            // A procedure that should return values and returned no row.
            if (esql_sqlca.sqlcode == ESQL_NOT_FOUND) inf_set_error_from_sqlca(ctx);
            failures.failed();
            esql_close(kCallCursor);
            failures.failed();
        }
        esql_free(kCallCursor);
        failures.failed();
    }
    for (std::size_t i = 0; fetched && i < count && i < targets.size(); ++i)
        inf_convert_output_value(*targets[i], described.items[i].data, indicators[i],
                                 static_cast<int32_t>(slots[i].room));
    host_mem_free(ctx->pool, row);
}

// The prepared "spid" described and run: through a cursor when it returns
// values, else executed; then freed with its description.
void run_call(DriverContext* ctx, HostList* arguments, ProcCallArgument* result) {
    Failures failures(ctx);
    EsqlDescriptor* described = esql_describe(kCallStatement);
    if (esql_sqlca.sqlcode > 0) esql_sqlca.sqlcode = 0;  // the statement type
    if (!failures.failed()) {
        if (described && described->count > 0) {
            fetch_call_values(ctx, failures, *described, output_targets(arguments, result));
        } else {
            esql_execute(kCallStatement, nullptr);
            failures.failed();
        }
    }
    esql_free(kCallStatement);
    failures.failed();
    if (described) esql_release_memory(described, ESQL_MEMORY_DESCRIPTOR);
}

// ---- Procedures in the catalog ----

struct ProcedureRow {
    char name[CATALOG_NAME_SIZE];
    char owner[CATALOG_NAME_SIZE];
    int32_t id;
};

// Appends the KeyEntry of a row, its owner a pool copy; false when the pool
// had no room.
bool add_procedure(DriverContext* ctx, HostList** list, const ProcedureRow& row) {
    auto* key = inf_new_record<KeyEntry>(ctx);
    if (!key) return false;
    char* owner = drv_pool_copy(ctx, inf_fetched_text(row.owner));
    if (!owner) {
        host_mem_free(ctx->pool, key);
        return false;
    }
    key->procedure_owner = owner;
    if (!inf_list_add(ctx, list, key)) {
        host_mem_free(ctx->pool, owner);
        return false;
    }
    drv_copy_bounded(key->name, sizeof key->name, inf_fetched_text(row.name));
    key->procedure_id = row.id;
    return true;
}

// A growing pool text of the procedure's chunks.
struct ProcedureText {
    DriverContext* ctx;
    char* text = nullptr;
    std::size_t length = 0;
    std::size_t size = 0;

    bool append(const char* chunk) {
        const std::size_t n = strnlen(chunk, kChunkSize);
        std::size_t wanted = size;
        while (length + n + 1 > wanted) wanted += kTextStep;
        if (wanted != size) {
            const auto bytes = static_cast<uint32_t>(wanted);
            auto* grown = static_cast<char*>(text ? host_mem_realloc(ctx->pool, text, bytes, 0)
                                                  : host_mem_alloc(ctx->pool, bytes, 0));
            if (!grown) return false;
            text = grown;
            size = wanted;
        }
        std::memcpy(text + length, chunk, n);
        length += n;
        text[length] = '\0';
        return true;
    }
};

// The end of the text as the host shows it: the column's padding gone and
// a ";" that ends the last statement replaced by a blank.
void drop_final_semicolon(char* text, std::size_t length) {
    while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
    std::size_t at = length;
    while (at > 0 && (is_blank(text[at - 1]) || text[at - 1] == '\0')) --at;
    if (at > 0 && text[at - 1] == ';') text[at - 1] = ' ';
}

// The text as CR LF lines in a new pool block with the host's slack after it.
char* text_as_lines(DriverContext* ctx, const char* text) {
    const std::size_t size = std::max(std::strlen(text) + kTextSlack, inf_append_lines_size(text));
    auto* lines = static_cast<char*>(host_mem_alloc(ctx->pool, static_cast<uint32_t>(size), 0));
    if (!lines) return nullptr;
    std::memset(lines, 0, size);
    inf_append_lines(text, lines);
    return lines;
}

// ---- Parameters declared in a procedure's text ----

class DeclarationReader {
public:
    explicit DeclarationReader(const char* p) : p_(p) {}

    // The next declaration's name and type name; false at the end of the list.
    bool next(std::string_view* name, std::string_view* type) {
        if (ended_) return false;
        while (is_blank(*p_)) ++p_;
        const char* start = p_;
        while (*p_ && !is_blank(*p_) && *p_ != ',' && *p_ != ')') ++p_;
        if (!is_blank(*p_) || p_ == start) return false;  // a name without a type
        *name = std::string_view(start, static_cast<std::size_t>(p_ - start));
        while (is_blank(*p_)) ++p_;
        start = p_;
        while (*p_ && !is_blank(*p_) && *p_ != ',' && *p_ != '(' && *p_ != ')') ++p_;
        *type = std::string_view(start, static_cast<std::size_t>(p_ - start));
        skip_to_next();
        return true;
    }

private:
    // Past the rest of the declaration: a nested "(...)" is part of it, the
    // "," after it starts the next one, the ")" of the list ends them all.
    void skip_to_next() {
        int depth = 0;
        for (; *p_; ++p_) {
            if (*p_ == '(') ++depth;
            else if (*p_ == ')' && depth > 0) --depth;
            else if (*p_ == ')' || (*p_ == ',' && depth == 0)) break;
        }
        if (*p_ != ',') ended_ = true;
        if (*p_) ++p_;
    }

    const char* p_;
    bool ended_ = false;
};

bool append_parameter(DriverContext* ctx, std::string_view name, std::string_view type, uint16_t ordinal) {
    auto* column = static_cast<ColumnEntry*>(host_mem_alloc(ctx->pool, sizeof(ColumnEntry), ctx->alloc_owner));
    if (!column) return false;
    std::memset(static_cast<void*>(column), 0, sizeof *column);
    column->name = static_cast<char*>(host_mem_alloc(ctx->pool, CATALOG_NAME_SIZE, ctx->alloc_owner));
    if (column->name) {
        drv_copy_bounded(column->name, CATALOG_NAME_SIZE, name);
        column->column_number = ordinal;
        uint16_t default_length = 0;
        column->host_type = static_cast<uint16_t>(inf_type_from_name(type, &default_length));
        column->length = default_length;
        if (drv_list_append(ctx->column_list, column)) return true;
        host_mem_free(ctx->pool, column->name);
    }
    host_mem_free(ctx->pool, column);
    return false;
}

void read_parameters(DriverContext* ctx, const char* text) {
    const char* open = std::strchr(text, '(');
    if (!open || open[1] == ')') return;
    ctx->column_list = host_list_create(ctx->pool, ctx->alloc_owner);
    if (!ctx->column_list) return fail_memory(ctx);
    DeclarationReader reader(open + 1);
    std::string_view name, type;
    for (uint16_t ordinal = 1; reader.next(&name, &type); ++ordinal) {
        if (append_parameter(ctx, name, type, ordinal)) continue;
        // No list rather than a list that lacks parameters.
        for (HostListNode* node = ctx->column_list->head; node; node = node->next)
            host_mem_free(ctx->pool, static_cast<ColumnEntry*>(node->item)->name);
        drv_list_free(ctx->pool, ctx->column_list);
        ctx->column_list = nullptr;
        return fail_memory(ctx);
    }
}

}  // namespace

// ---- The host's execute forms ----

bool inf_rewrite_execute(DriverContext* ctx, InfConnection* conn, const char* position) {
    const char* rest = drv_skip_blanks(position + std::strlen("execute"));
    if (*rest == '\0' || drv_starts_with_ignoring_case(rest, "procedure")) return true;
    std::string sql = kExecuteProcedure;
    sql += rest;
    const std::size_t last = sql.find_last_not_of(" \r\n\t");
    if (sql[last] != ')') sql += "()";
    if (sql.size() >= conn->sql_buffer_size) {
        drv_fail_with(ctx, INF_STR_STATEMENT_TOO_LONG);
        return false;
    }
    std::memcpy(conn->sql_buffer, sql.c_str(), sql.size() + 1);
    return true;
}

void inf_prepare_procedure(DriverContext* ctx, const char* text) {
    InfConnection* conn = inf_connection_with_buffer(ctx);
    if (!conn) return;
    if (!text) return drv_fail_with(ctx, INF_STR_EMPTY_STATEMENT);
    if (std::strlen(text) > static_cast<std::size_t>(conn->sql_buffer_size - INF_SQL_BUFFER_RESERVE))
        return drv_fail_with(ctx, INF_STR_STATEMENT_TOO_LONG);
    const std::string sql = std::strchr(text, ';') ? data_source_call(text) : std::string(text);
    std::memcpy(conn->sql_buffer, sql.c_str(), sql.size() + 1);
    // Like every text that starts with "execute": the host opens its rows;
    // a new statement, described afresh.
    conn->flags |= INF_RETURNS_ROWS;
    conn->flags &= static_cast<uint8_t>(~INF_PROCEDURE_STATEMENT);
    esql_prepare(conn->statement_name, conn->sql_buffer);
    if (esql_sqlca.sqlcode != 0) inf_set_error_from_sqlca(ctx);
    conn->current_statement = conn->statement_name;
}

// ---- Remote procedure calls ----

bool inf_is_procedure_name(const char* name) {
    if (!name) return false;
    const char* dot = std::strchr(name, '.');
    if (!dot) return inf_is_identifier(name);
    const std::string owner(name, dot);
    return inf_is_identifier(owner.c_str()) && inf_is_identifier(dot + 1);
}

const char* inf_format_general(DriverContext* ctx, double value) {
    InfConnection* conn = inf_connection(ctx);
    conn->sql_buffer[0] = '\0';
    unsigned char work[kFormatWorkSize];
    if (host_format_prepare_number(work, "[GENERAL]", sizeof work) == 0)
        host_format_number(conn->sql_buffer, static_cast<uint16_t>(conn->sql_buffer_size - 1), work, value, 0);
    return conn->sql_buffer;
}

void inf_append_literal(DriverContext* ctx, std::string& sql, const ProcCallArgument& argument, bool first) {
    if (!first) sql += ',';
    if (!argument.value || argument.indicator == -1) {
        sql += "NULL";
        return;
    }
    switch (argument.host_type) {
        case INF_HOST_VARCHAR: return append_quoted_text(sql, argument);
        case INF_HOST_DOUBLE: sql += inf_format_general(ctx, value_as<double>(argument)); return;
        case INF_HOST_REAL: sql += inf_format_general(ctx, value_as<float>(argument)); return;
        case INF_HOST_LONG: return append_number(sql, "%ld", static_cast<long>(value_as<int32_t>(argument)));
        case INF_HOST_SHORT: return append_number(sql, "%d", static_cast<int>(value_as<int16_t>(argument)));
        case INF_HOST_LONG_19:
            return append_number(sql, "%u", static_cast<unsigned>(value_as<uint16_t>(argument)));
        case INF_HOST_LONG_20:
            return append_number(sql, "%lu", static_cast<unsigned long>(value_as<uint32_t>(argument)));
        case INF_HOST_DATE: {
            HostDateTime date = value_as<HostDateTime>(argument);
            date.hour = date.minute = date.second = 0;
            date.microseconds = 0;
            return append_datetime(sql, date);
        }
        case INF_HOST_TIME: {
            HostDateTime time = value_as<HostDateTime>(argument);
            time.year = 0;
            time.month = 0;
            time.day = 1;
            return append_datetime(sql, time);
        }
        case INF_HOST_DATETIME: return append_datetime(sql, value_as<HostDateTime>(argument));
        default: return;
    }
}

void inf_convert_output_value(ProcCallArgument& argument, const char* data, int16_t indicator, int32_t room) {
    if (!argument.value) return;
    if (indicator == -1) {
        argument.indicator = -1;
        return;
    }
    argument.indicator = 0;
    const auto copy = [&argument, data](std::size_t size) { std::memcpy(argument.value, data, size); };
    switch (argument.host_type) {
        case INF_HOST_CHAR:
        case INF_HOST_VARCHAR: {
            if (argument.length <= 0) return;  // no room the host told of
            const std::size_t length = strnlen(data, static_cast<std::size_t>(argument.length - 1));
            copy(length);
            static_cast<char*>(argument.value)[length] = '\0';
            return;
        }
        case INF_HOST_DOUBLE: return copy(sizeof(double));
        case INF_HOST_REAL:
        case INF_HOST_LONG:
        case INF_HOST_LONG_20: return copy(sizeof(int32_t));
        case INF_HOST_SHORT:
        case INF_HOST_LONG_19: return copy(sizeof(int16_t));
        case INF_HOST_DECIMAL: {
            std::string text(drv_trim_trailing_blanks(std::string_view(data, strnlen(data, kDecimalTextSize))));
            if (!text.empty() && text[0] == '$') text.erase(0, 1);
            HostDecimal value{};
            host_decimal_from_text(&value, text.c_str());
            std::memcpy(argument.value, &value, sizeof value);
            return;
        }
        case INF_HOST_DATE:
        case INF_HOST_TIME:
        case INF_HOST_DATETIME: {
            const InfHostTarget target{argument.value, INF_HOST_DATETIME_SIZE, nullptr, argument.host_type, 0};
            return inf_convert_value(target, InfFetched{data, 0, room, room}, false, InfPath::host_array);
        }
        default: return;
    }
}

void inf_rpc_call(DriverContext* ctx) {
    if (!inf_connection_with_buffer(ctx)) return;
    const char* name = ptr_from_u32<const char>(ctx->second_arg);
    if (!inf_is_procedure_name(name)) return drv_fail_with(ctx, INF_STR_BAD_PROCEDURE_NAME);
    auto* arguments = ptr_from_u32<HostList>(ctx->first_arg);
    auto* result = ptr_from_u32<ProcCallArgument>(ctx->third_arg);
    std::string sql = kExecuteProcedure;
    sql += name;
    sql += '(';
    bool first = true;
    if (arguments)
        for (HostListNode* node = arguments->head; node; node = node->next, first = false)
            if (node->item) inf_append_literal(ctx, sql, *static_cast<const ProcCallArgument*>(node->item), first);
    sql += ");";
    esql_prepare(kCallStatement, sql.c_str());
    if (esql_sqlca.sqlcode != 0) return inf_set_error_from_sqlca(ctx);
    run_call(ctx, arguments, result);
}

// ---- Procedures in the catalog ----

void inf_list_procedures(DriverContext* ctx) {
    ctx->result = 0;
    ProcedureRow row{};
    InfHostVariables output;
    output.text_out(row.name, sizeof row.name);
    output.text_out(row.owner, sizeof row.owner);
    output.long_out(&row.id);
    bool ran_out = false;
    HostList* list = inf_read_list(
        ctx, {kListCursor, kListSelect}, nullptr, output,
        [&](HostList** procedures) { return inf_added(add_procedure(ctx, procedures, row)); },
        drv_procedure_list_free, nullptr, &ran_out);
    ctx->result = u32_from_ptr(list);
    if (ran_out) fail_memory(ctx);
    inf_end_catalog_read(ctx);
}

void inf_procedure_id(DriverContext* ctx, KeyEntry* entry) {
    ctx->return_code = 0;
    int32_t id = 0;
    InfHostVariables input, output;
    input.text_in(entry->name);
    input.text_in(inf_request_owner(ctx));
    output.long_out(&id);
    inf_read_cursor({kIdCursor, kIdSelect}, &input, output, [&] {
        entry->procedure_id = id;
        return true;
    });
    inf_end_catalog_read(ctx);
}

void inf_procedure_text(DriverContext* ctx) {
    ctx->result = 0;
    auto* entry = ptr_from_u32<KeyEntry>(ctx->first_arg);
    if (!entry) return;
    if (entry->procedure_id == 0) {
        // The entry's owner names the procedure for this look-up only.
        char* const host_owner = ctx->owner;
        ctx->owner = entry->procedure_owner && entry->procedure_owner[0] ? entry->procedure_owner : nullptr;
        inf_procedure_id(ctx, entry);
        ctx->owner = host_owner;
        if (ctx->return_code != 0) return;
    }
    ProcedureText text{ctx};
    if (!text.append("")) {
        fail_memory(ctx);
        return inf_commit(ctx);
    }
    int32_t id = entry->procedure_id;
    char chunk[kChunkSize] = {};
    InfHostVariables input, output;
    input.long_in(&id);
    output.text_out(chunk, sizeof chunk);
    bool short_of_memory = false, opened = false;
    inf_read_cursor(
        {kTextCursor, kTextSelect}, &input, output,
        [&] {
            short_of_memory = !text.append(chunk);
            return !short_of_memory;
        },
        &opened);
    if (short_of_memory) fail_memory(ctx);
    if (opened && !short_of_memory) {
        drop_final_semicolon(text.text, text.length);
        char* lines = text_as_lines(ctx, text.text);
        if (lines) ctx->result = u32_from_ptr(lines);
        else fail_memory(ctx);
    }
    host_mem_free(ctx->pool, text.text);
    inf_end_catalog_read(ctx);
}

void inf_procedure_parameters(DriverContext* ctx) {
    host_reset_statement(ctx);
    inf_procedure_text(ctx);
    char* text = ptr_from_u32<char>(ctx->result);
    if (!text) return;
    read_parameters(ctx, text);
    // The text was only the source of the list.
    host_mem_free(ctx->pool, text);
    ctx->result = 0;
}

std::size_t inf_append_lines_size(const char* text) { return drv_append_lines_size(text, DrvLineEnds::any); }

void inf_append_lines(const char* text, char* out) { drv_append_lines(text, out, DrvLineEnds::any); }
