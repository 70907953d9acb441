// Result sets of stored procedures (command 75): an "execute" statement run
// as a PL/SQL block whose rows the host then describes and fetches like a
// select's, either through a cursor-variable argument of the procedure or
// through the server package QSDBMS, which hands back the text of a select.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "db/common/drv_lists.h"
#include "db/common/commands.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_bind.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "db/oracle/ora_procedures.h"
#include "db/oracle/ora_statement.h"
#include "platform/oci/oci.h"

namespace {

constexpr char kBlockStart[] = "BEGIN         ";  // BEGIN and nine blanks
constexpr char kBlockEnd[] = "; END; ";
constexpr size_t kShortest = 9;                   // "execute x"
constexpr uint32_t kCursorAreaSize = 64;
constexpr uint16_t kHostText = 2;
constexpr uint16_t kHostBlob = 15;
constexpr int kLines = 100;
constexpr int kLineSize = 255;
constexpr int kFormatBuffer = 1025;  // wsprintf writes at most 1024 characters and the NUL

void copy_to_message(DriverContext* ctx, const char* text) {
    drv_copy_bounded(ctx->message, MESSAGE_SIZE, text);
    ctx->return_code = STATUS_MESSAGE;
}

// The text after its leading white space, or NULL with "Execute PROC: (...)"
// when it cannot hold "execute" and a name.
const char* execute_text(DriverContext* ctx, const char* text) {
    const char* p = drv_skip_blanks(text ? text : "");
    if (std::strlen(p) >= kShortest) return p;
    char message[MESSAGE_SIZE];
    std::snprintf(message, sizeof message, "Execute PROC: (%s)", p);
    copy_to_message(ctx, message);
    return nullptr;
}

// Where a statement's procedure part ends and its arguments begin: the name
// runs to the ";" (which a result-set number follows), or to the end.
struct Parts {
    std::string_view name;  // after "execute", its leading blank included
    const char* arguments;  // NULL when there are none
};

Parts split(const char* statement) {
    const char* name = statement + 7;
    const char* semicolon = std::strchr(name, ';');
    if (!semicolon) return {std::string_view(name), nullptr};
    const char* p = semicolon;
    while (*p && *p != ' ') ++p;
    while (*p == ' ') ++p;
    return {std::string_view(name, static_cast<size_t>(semicolon - name)), p};
}

// The end of an unquoted value: the first "," with as many "(" as ")" before it.
const char* value_end(const char* p) {
    int depth = 0;
    for (; *p; ++p) {
        if (*p == '(') ++depth;
        else if (*p == ')') --depth;
        else if (*p == ',' && depth == 0) break;
    }
    return p;
}

// TO_DATE('d-MON-yyyy', ...) and TO_DATE('dd-MON-yyyy', ...) as the server's
// default form "d-MON-yy"; false for any other layout.
bool default_date_form(std::string_view value, std::string* out) {
    if (!drv_starts_with_ignoring_case(value, "to_date(") || value.size() < 9 || value[8] != '\'') return false;
    const std::string_view date = value.substr(9);
    const size_t day_digits = date.size() > 1 && date[1] == '-' ? 1 : 2;
    const size_t length = day_digits + 1 + 3 + 1 + 4;
    if (date.size() <= length || date[length] != '\'') return false;
    auto digits = [&](size_t at, size_t n) {
        for (size_t i = at; i < at + n; ++i)
            if (!std::isdigit(static_cast<unsigned char>(date[i]))) return false;
        return true;
    };
    const size_t month = day_digits + 1;
    const bool letters = std::isalpha(static_cast<unsigned char>(date[month])) &&
                         std::isalpha(static_cast<unsigned char>(date[month + 1])) &&
                         std::isalpha(static_cast<unsigned char>(date[month + 2]));
    if (!digits(0, day_digits) || date[day_digits] != '-' || !letters || date[month + 3] != '-' ||
        !digits(month + 4, 4))
        return false;
    *out = std::string(date.substr(0, month + 4)) + std::string(date.substr(month + 6, 2));
    return true;
}

// One argument value of the statement: its text, and whether it is NULL.
struct Value {
    std::string text;
    bool null = false;
    bool quoted = false;
};

// Reads the value at p (after the blanks that follow its "="); answers
// where the scan goes on.  Quoted values keep their quotes doubled here.
const char* read_value(const char* p, Value* v) {
    if (*p == '\'') {
        v->quoted = true;
        const char* q = p + 1;
        for (; *q; ++q) {
            if (*q != '\'') continue;
            if (q[1] == '\'') {
                ++q;
                continue;
            }
            break;
        }
        v->text.assign(p + 1, static_cast<size_t>(q - p - 1));
        if (*q) ++q;
        const char* comma = std::strchr(q, ',');
        return comma ? comma + 1 : q + std::strlen(q);
    }
    if (drv_starts_with_ignoring_case(p, "null")) {
        v->null = true;
        return p + 4;
    }
    const char* end = value_end(p);
    v->text.assign(p, static_cast<size_t>(end - p));
    std::string date;
    if (default_date_form(v->text, &date)) v->text = date;
    return end;
}

std::string undoubled(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '\'' && i + 1 < text.size() && text[i + 1] == '\'') ++i;
    }
    return out;
}

// A zeroed bind record of the result-set cursor path.
BindValue* new_bind_record(DriverContext* ctx) {
    auto* record = static_cast<BindValue*>(host_mem_alloc(ctx->pool, sizeof(BindValue), 0));
    if (record) std::memset(record, 0, sizeof *record);
    return record;
}

// The name of the statement after "execute", cut at its ";", for message 76.
std::string procedure_text(const char* statement) {
    const char* name = statement + 7;
    const char* semicolon = std::strchr(name, ';');
    return semicolon ? std::string(name, static_cast<size_t>(semicolon - name)) : std::string(name);
}

void fail_no_select(DriverContext* ctx, const std::string& procedure, const char* found) {
    char format[kFormatBuffer], text[kFormatBuffer];
    drv_load_string(ORA_STR_PROC_NO_SELECT, format, sizeof format);
    // Within wsprintf's 1024 characters whatever the procedure's text.
    const std::string shown = procedure.substr(0, 900);
    wsprintf(text, format, shown.c_str(), found);
    copy_to_message(ctx, text);
}

}  // namespace

OraExecuteCall* ora_parse_execute_text(DriverContext* ctx, const char* text) {
    const char* statement = execute_text(ctx, text);
    if (!statement) return nullptr;
    auto* call = static_cast<OraExecuteCall*>(host_mem_alloc(ctx->pool, sizeof(OraExecuteCall), 0));
    if (!call) {
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        return nullptr;
    }
    const Parts parts = split(statement);
    call->name = parts.name.data();
    call->name_length = static_cast<uint16_t>(parts.name.size());
    call->arguments = nullptr;
    int number = 0;
    for (const char* p = parts.arguments; p && *p;) {
        const char* equals = std::strchr(p, '=');
        if (!equals) break;
        Value v;
        p = read_value(drv_skip_blanks(equals + 1), &v);
        const std::string value = v.quoted ? undoubled(v.text) : v.text;
        BindValue* record = new_bind_record(ctx);
        char* copy = record ? host_mem_strdup(ctx->pool, value.c_str(), 0) : nullptr;
        if (!call->arguments && copy) call->arguments = host_list_create(ctx->pool, ctx->alloc_owner);
        if (!copy || !call->arguments) {
            if (record) host_mem_free(ctx->pool, record);
            if (copy) host_mem_free(ctx->pool, copy);
            ora_free_execute_call(ctx, call);
            drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
            return nullptr;
        }
        record->value = copy;
        const int32_t indicator = v.null ? -1 : 0;
        std::memcpy(reinterpret_cast<char*>(record) + offsetof(BindValue, indicator), &indicator, 4);
        record->length = static_cast<int32_t>(value.size());
        record->host_type = kHostText;
        std::snprintf(record->name, sizeof record->name, ":%d", number++);
        record->buffer_size = static_cast<int32_t>(value.size()) + 1;
        if (!drv_list_append(call->arguments, record)) {
            host_mem_free(ctx->pool, record);
            host_mem_free(ctx->pool, copy);
            ora_free_execute_call(ctx, call);
            drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
            return nullptr;
        }
    }
    return call;
}

void ora_proc_result_set(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn || !ctx->dbms_handle) {
        drv_fail_with(ctx, ORA_STR_NOT_CONNECTED, 254);
        return;
    }
#if ORA_CLIENT_VERSION >= 72
    if (!conn->use_qsdbms) {
        ora_result_set_by_cursor(ctx);
        return;
    }
#endif
    ora_result_set_by_package(ctx);
}

#if ORA_CLIENT_VERSION >= 72
void ora_result_set_by_cursor(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    char* const host_text = ctx->text;
    const uint32_t host_first_arg = ctx->first_arg;
    conn->procedure_executed = 0;
    // The cursor variable of a command 75 the host did not cancel is closed
    // before a new one takes its place.
    ora_close_dynamic_cursor(ctx);
    conn->result_set_fetch = 0;
    OraExecuteCall* call = ora_parse_execute_text(ctx, host_text);
    if (!call) return;
    if (!call->arguments) call->arguments = host_list_create(ctx->pool, ctx->alloc_owner);
    HostList* list = call->arguments;
    const std::string name(call->name, call->name_length);

    OraProcArgs* args = list ? ora_describe_proc(ctx, name.c_str(), call->name_length) : nullptr;
    BindValue* cursor_record = nullptr;
    if (!list) {
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
    } else if (args) {
        for (uint32_t j = 0; j < args->count; ++j) {
            if (args->types[j] != ORA_ARG_CURSOR) continue;
            cursor_record = new_bind_record(ctx);
            void* cursor_area = cursor_record ? host_mem_alloc(ctx->pool, kCursorAreaSize, 0) : nullptr;
            if (!cursor_area) {
                if (cursor_record) host_mem_free(ctx->pool, cursor_record);
                cursor_record = nullptr;
                drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
                break;
            }
            std::memset(cursor_area, 0, kCursorAreaSize);
            cursor_record->value = cursor_area;
            cursor_record->length = kCursorAreaSize;
            cursor_record->host_type = kHostBlob;
            cursor_record->external_type = ORA_CURSOR_MARKER;
            std::strcpy(cursor_record->name, ":result_set");
            cursor_record->buffer_size = kCursorAreaSize;
            // In the place of the argument it is: its position counts the arguments before it.
            const uint32_t place = args->positions[j] > 0 ? args->positions[j] - 1u : j;
            const uint16_t count = list->count;
            if (place < count) {
                host_list_set_position(list, place + 1);
                host_list_insert(list, cursor_record);
            } else {
                host_list_append(list, cursor_record);
            }
            if (list->count == count) {  // no memory for the node
                host_mem_free(ctx->pool, cursor_area);
                host_mem_free(ctx->pool, cursor_record);
                cursor_record = nullptr;
                drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
                break;
            }
            conn->dynamic_cursor = cursor_area;
            conn->result_set_fetch = 1;
            break;
        }
    }

    if (ctx->return_code == 0) {
        std::string block = kBlockStart + name;
        if (list->count) {
            block += '(';
            bool first = true;
            for (HostListNode* node = list->head; node; node = node->next) {
                const auto* record = static_cast<const BindValue*>(node->item);
                if (!first) block += ',';
                block.append(record->name, strnlen(record->name, sizeof record->name));
                first = false;
            }
            block += ')';
        }
        block += kBlockEnd;
        ctx->text = block.data();
        ora_prepare(ctx, true, true);
        ctx->text = host_text;
        ctx->first_arg = u32_from_ptr(list);
        if (ctx->return_code == 0) ora_bind_inputs(ctx, false);
        if (ctx->return_code == 0) {
            if (conn->result_set_fetch && ctx->async_request && conn->async) {
                conn->non_blocking = 1;
                onbset(static_cast<OciArea*>(conn->lda));
            }
            ora_execute(ctx, false);
        }
    }

    ora_free_proc_args(ctx, args);
    const bool executed = ctx->return_code == 0;
    // With or without a cursor variable the block has run: the host's
    // execute must not run it again, with binds to the records freed below.
    conn->procedure_executed = executed;
    if (cursor_record) {
        if (conn->dynamic_cursor) static_cast<OciArea*>(conn->dynamic_cursor)->rows_processed = 0;
        if (executed && cursor_record->value == conn->dynamic_cursor) {
            cursor_record->value = nullptr;  // the area stays with the connection
            conn->dynamic_cursor_open = 1;
        } else {
            // Kept by the statement cache's own slot, or never opened.
            if (cursor_record->value == conn->dynamic_cursor) conn->dynamic_cursor = nullptr;
            conn->dynamic_cursor_open = 0;
        }
        if (!executed) conn->result_set_fetch = 0;
    }
    // The block stays bound to the argument records, so they are kept until
    // the next prepare, cancel or disconnect, not freed with the call.
    ora_keep_result_set_call(ctx, call);
    ctx->text = host_text;
    ctx->first_arg = host_first_arg;
}
#endif

void ora_result_set_by_package(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    char* const host_text = ctx->text;
    const char* statement = execute_text(ctx, host_text);
    if (!statement) return;

    const Parts parts = split(statement);
    std::string block = kBlockStart;
    block.append(parts.name);
    bool first = true;
    for (const char* p = parts.arguments; p && *p;) {
        const char* equals = std::strchr(p, '=');
        if (!equals) break;
        Value v;
        p = read_value(drv_skip_blanks(equals + 1), &v);
        block += first ? "('" : ",'";
        if (v.null) block += "NULL";
        else if (v.quoted) block += v.text;  // a literal already: its quotes stay doubled
        else drv_append_literal(block, v.text);
        block += '\'';
        first = false;
    }
    if (!first) block += ')';
    block += kBlockEnd;

    ctx->text = block.data();
    ora_prepare(ctx, true, true);
    if (ctx->return_code == 0) ora_execute(ctx, false);
    std::string lines_block;
    if (ctx->return_code == 0) {
        lines_block = std::string(kBlockStart) + "QSDBMS.GET_LINES" + "(:lines,:numlines)" + kBlockEnd;
        ctx->text = lines_block.data();
        ora_prepare(ctx, true, true);
    }
    char* lines = nullptr;
    int16_t indicators[kLines] = {};
    uint16_t lengths[kLines];
    uint16_t codes[kLines] = {};
    uint32_t count = 0;
    int32_t wanted = kLines;
    if (ctx->return_code == 0) {
        std::fill(std::begin(lengths), std::end(lengths), static_cast<uint16_t>(kLineSize));
        lines = static_cast<char*>(host_mem_alloc(ctx->pool, kLines * kLineSize, ctx->alloc_owner));
        if (!lines) drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
    }
    if (lines) {
        std::memset(lines, 0, kLines * kLineSize);
        auto* cursor = static_cast<OciArea*>(ora_statement_cursor(conn));
        if (obndra(cursor, ":lines", -1, lines, kLineSize, OCI_TYPE_VARCHAR2, -1, indicators, lengths, codes, kLines,
                   &count, nullptr, -1, -1) != 0 ||
            obndra(cursor, ":numlines", -1, &wanted, 4, OCI_TYPE_INTEGER, -1, nullptr, nullptr, nullptr, 0, nullptr,
                   nullptr, -1, -1) != 0) {
            ora_set_error(ctx, cursor);
        } else {
            ora_execute(ctx, false);
        }
    }
    char* select = nullptr;
    if (lines && ctx->return_code == 0) {
        const std::string procedure = procedure_text(statement);
        count = std::min<uint32_t>(count, kLines);
        if (count == 0) {
            fail_no_select(ctx, procedure, "NULL");
        } else {
            std::string text;
            for (uint32_t i = 0; i < count && codes[i] == 0; ++i) {
                const char* line = lines + static_cast<size_t>(i) * kLineSize;
                text.append(line, strnlen(line, kLineSize));
            }
            select = host_mem_strdup(ctx->pool, text.c_str(), ctx->alloc_owner);
            if (!select) {
                drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
            } else if (!drv_starts_with_ignoring_case(drv_skip_blanks(select), "select")) {
                fail_no_select(ctx, procedure, select);
            } else {
                ctx->command = CMD_PREPARE_SELECT;
                ctx->word_arg = 1;
                ctx->text = select;
                ora_prepare(ctx, true, true);
                if (ctx->return_code == 0) ora_execute(ctx, false);
            }
        }
    }
    if (lines) host_mem_free(ctx->pool, lines);
    if (select) host_mem_free(ctx->pool, select);
    ctx->text = host_text;
}
