// Procedure calls whose values come back through output arguments: the
// "execute" statement that the prepare turns into a PL/SQL block with its
// OUT arguments bound to driver records, and CMD_CALL_PROCEDURE with the
// host's own argument records bound by position.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/drv_lists.h"
#include "db/common/host_services.h"
#include "db/common/sql_records.h"
#include "db/oracle/ora_bind.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "db/oracle/ora_procedures.h"
#include "platform/oci/oci.h"

namespace {

// Both ways of calling wrap a procedure name in an anonymous PL/SQL block and parse it on the
// context's primary cursor, dbms_handle. ora_execute_procedure adds the OUT arguments by name,
// keeps the block in deferred_sql and leaves the bound records in the connection as out_params
// until ora_close_out_params frees them. ora_rpc_call binds the host's own buffers by number,
// executes at once and converts dates in place, to Oracle's form before the call and back after
// it. The entries from ora_describe_proc steer both, and each path undoes its own records or
// conversions when a step fails.
constexpr char kBlockStart[] = "BEGIN         ";  // BEGIN and nine blanks; ":rc := " may go over seven of them
constexpr char kBlockEnd[] = "; END; ";
// The index just after "BEGIN ". Seven characters written over the blanks there leave the block's
// length, and so the placeholder offsets already recorded, unchanged: "BEGIN         f" becomes
// "BEGIN :rc :=  f".
constexpr size_t kResultAt = 6;
constexpr uint16_t kCursorAreaSize = 64;
constexpr uint16_t kNumberTextSize = 44;
constexpr uint16_t kDefaultCharSize = 255;
constexpr uint16_t kDefaultSize = 2000;
constexpr uint32_t kLargestValue = 32767;  // a PL/SQL value is never longer
constexpr int kLongVarraw = 95;
constexpr int32_t kDateElementSize = 44;   // host date arrays: elements this far apart

// Host type codes of argument records.
enum : uint16_t {
    HOST_TEXT = 2,
    HOST_DOUBLE = 3,
    HOST_LONG = 5,
    HOST_SHORT = 6,
    HOST_DATE = 7,
    HOST_TIME = 8,
    HOST_DATETIME = 9,
    HOST_BLOB = 15,
    HOST_SHORT_2 = 19,
    HOST_LONG_2 = 20,
    HOST_FLOAT = 21,
};

OciArea* area(void* p) { return static_cast<OciArea*>(p); }

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The entry after i; the components of a cursor variable's row record are passed over.
uint32_t next_entry(const OraProcArgs* args, uint32_t i) {
    // With a cursor at entry 1 and levels 0, 0, 1, 1, 0 the entry after 1 is 4. Other types
    // advance by one, so the components of a record are still met and can be refused.
    uint32_t j = i + 1;
    if (args->types[i] == ORA_ARG_CURSOR)
        while (j < args->count && args->levels[j] != 0) ++j;
    return j;
}

// The checks of an "execute" statement's description: false with the message set.
bool description_accepted(DriverContext* ctx, const OraProcArgs* args) {
    char name[ORA_PROC_ARG_NAME_SIZE + 1];
    for (uint32_t i = 0; i < args->count; i = next_entry(args, i)) {
        // Arguments are added by name from a single description, which an overloaded name does not
        // give.
        if (args->overloads[i] != 0) {
            drv_fail_with(ctx, ORA_STR_PROC_OVERLOADED);
            return false;
        }
        // A cursor variable may be IN OUT; other types may not, since the added placeholder
        // carries no input value.
        if (args->modes[i] == ORA_MODE_IN_OUT && args->types[i] != ORA_ARG_CURSOR) {
            ora_proc_arg_name(args, i, name);
            drv_fail_format(ctx, ORA_STR_PROC_MODE_IN_OUT, name);
            return false;
        }
        // A nested entry that next_entry did not pass over belongs to a composite argument, so the
        // message names the entry before it as the holder.
        if (args->levels[i] != 0) {
            ora_proc_arg_name(args, i == 0 ? 0 : i - 1, name);
            drv_fail_format(ctx, ORA_STR_PROC_TYPE, "COMPOSITE", name);
            return false;
        }
        if (args->types[i] == ORA_ARG_BOOLEAN) {
            ora_proc_arg_name(args, i, name);
            drv_fail_format(ctx, ORA_STR_PROC_TYPE, "BOOLEAN", name);
            return false;
        }
    }
    return true;
}

// Frees the records of a list that was never bound or executed, and the list.
void discard_out_params(DriverContext* ctx, HostList* list) {
    if (!list) return;
    for (HostListNode* node = list->head; node; node = node->next) host_mem_free(ctx->pool, node->item);
    host_list_destroy_2(list);
}

// A parsed block whose bind or execution failed: the error reported, its
// records and text freed.  The cursor must keep neither their addresses
// nor a deferred parse of that text: parsing the block again at once drops
// the binds, so an execute after this has nothing to write through.
void abandon_block(DriverContext* ctx, OraConnection* conn, OciArea* cursor, HostList* list) {
    // The error is taken first, because the parse below writes its own result into the same cursor
    // area.
    ora_set_error(ctx, cursor);
    oparse(cursor, conn->deferred_sql, -1, 0, 1);
    discard_out_params(ctx, list);
    host_mem_free(ctx->pool, conn->deferred_sql);
    conn->deferred_sql = nullptr;
}

// The record of one output argument: buffer size and external type from
// its description.  Numbers arrive as text; VARCHAR and VARRAW without
// their length prefix.
OraOutParam* new_out_param(DriverContext* ctx, OraProcArgs* args, uint32_t i) {
    int type = args->types[i];
    uint32_t size = args->sizes[i];
    // An indicator of -1 means NULL, so a value that the block never sets reads as NULL. A cursor
    // variable starts at 0 because its area is passed as an existing value.
    int16_t indicator = -1;
    if (type == ORA_ARG_NUMBER || type == ORA_ARG_FLOAT) {
        type = OCI_TYPE_STRING;
        size = kNumberTextSize;
    } else if (type == ORA_ARG_CURSOR) {
        size = kCursorAreaSize;
        indicator = 0;
    } else if (type == OCI_TYPE_VARCHAR) {
        type = OCI_TYPE_VARCHAR2;
    } else if (type == OCI_TYPE_VARRAW) {
        type = OCI_TYPE_RAW;
    }
    // A described size of 0 becomes 255 for CHAR and 2000 for the rest; a size of 40000 is cut to
    // 32767, which also keeps it within the record's 16-bit size field.
    if (size == 0) size = type == ORA_ARG_CHAR ? kDefaultCharSize : kDefaultSize;
    size = std::min(size, kLargestValue);
    args->sizes[i] = size;
    const auto value_size = static_cast<uint16_t>(size);
    auto* record = static_cast<OraOutParam*>(host_mem_alloc(ctx->pool, OraOutParam::bytes_for(value_size), 0));
    if (!record) return nullptr;
    // Zeroing the whole record also leaves the cursor area inside it blank before it is bound.
    std::memset(record, 0, OraOutParam::bytes_for(value_size));
    record->indicator = indicator;
    record->external_type = static_cast<uint16_t>(type);
    record->scale = args->scales[i];
    record->size = value_size;
    return record;
}

// ---- CMD_CALL_PROCEDURE ----

std::vector<ProcCallArgument*> arguments_of(HostList* list) {
    std::vector<ProcCallArgument*> items;
    for (HostListNode* node = list ? list->head : nullptr; node; node = node->next)
        items.push_back(static_cast<ProcCallArgument*>(node->item));
    return items;
}

// The fields of a packed record that the client library writes: their addresses.
int16_t* indicator_field(ProcCallArgument* a) {
    return reinterpret_cast<int16_t*>(reinterpret_cast<char*>(a) + offsetof(ProcCallArgument, indicator));
}
uint16_t* length_field(ProcCallArgument* a) {
    return reinterpret_cast<uint16_t*>(reinterpret_cast<char*>(a) + offsetof(ProcCallArgument, length));
}
uint32_t* count_field(ProcCallArgument* a) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(a) + offsetof(ProcCallArgument, count));
}

// Keeps the low 16 bits as a signed number: 0xFFFF gives -1, and 44 stays 44.
int16_t low_word(int32_t value) { return static_cast<int16_t>(value & 0xFFFF); }

bool bind_argument(DriverContext* ctx, OciArea* cursor, const char* placeholder, ProcCallArgument* a) {
    const int32_t size = low_word(a->length);
    // An array passes its capacity as the most elements and count as the number in use, which the
    // client library updates; a scalar passes neither. Value, indicator and length addresses must
    // stay valid until the execute.
    const int16_t answer =
        a->is_array ? obndra(cursor, placeholder, -1, a->value, size, a->external_type, -1, a->element_indicators,
                             a->element_lengths, nullptr, a->capacity, count_field(a), nullptr, -1, -1)
                    : obndra(cursor, placeholder, -1, a->value, size, a->external_type, -1, indicator_field(a),
                             length_field(a), nullptr, 0, nullptr, nullptr, -1, -1);
    if (answer == 0) return true;
    ora_set_error(ctx, cursor);
    return false;
}

// IN elements of a CHAR array: blank-padded from their NUL to the element
// size - 1, their lengths one shorter.
void pad_elements(ProcCallArgument* a) {
    const int32_t size = low_word(a->length);
    if (!a->value || size <= 0) return;
    // With an element size of 11, "abc" gets blanks in bytes 3 to 9 and byte 10 is left alone; a
    // length of 11 drops to 10. A length of 0 is not lowered, as it would wrap around.
    for (uint32_t e = 0; e < a->capacity; ++e) {
        char* element = static_cast<char*>(a->value) + static_cast<size_t>(e) * static_cast<size_t>(size);
        const size_t end = strnlen(element, static_cast<size_t>(size));
        if (end < static_cast<size_t>(size - 1)) std::memset(element + end, ' ', static_cast<size_t>(size - 1) - end);
        if (a->element_lengths && a->element_lengths[e] > 0) --a->element_lengths[e];
    }
}

// Gives the parts that the host type does not carry fixed values: a date gets midnight, a time
// gets year 0, month 0, day 1. HOST_DATETIME passes through unchanged.
void date_parts_for(uint16_t host_type, HostDateTime* v) {
    if (host_type == HOST_DATE) v->hour = v->minute = v->second = 0;
    if (host_type == HOST_TIME) {
        v->year = 0;
        v->month = 0;
        v->day = 1;
    }
}

void date_to_oracle_in_place(uint16_t host_type, void* value) {
    HostDateTime v;
    // The source and the result share the same bytes, so the host's value is copied out before the
    // first Oracle byte is written.
    std::memcpy(&v, value, sizeof v);
    date_parts_for(host_type, &v);
    ora_date_to_oracle(&v, static_cast<unsigned char*>(value));
}

void date_from_oracle_in_place(uint16_t host_type, void* value) {
    HostDateTime v;
    ora_date_from_oracle(&v, static_cast<const unsigned char*>(value));
    date_parts_for(host_type, &v);
    std::memcpy(value, &v, sizeof v);
}

bool is_date(uint16_t host_type) { return host_type == HOST_DATE || host_type == HOST_TIME || host_type == HOST_DATETIME; }

// After a failed call the host's dates go back to its own form: exactly
// those ora_rpc_param_prepare converted (a value not NULL, every element).
void restore_dates(ProcCallArgument* a) {
    if (!is_date(a->host_type) || !a->value) return;
    if (!a->is_array) {
        // The same test as in ora_rpc_param_prepare. Converting a value that was never changed
        // would read the host's own form as Oracle bytes.
        if (a->indicator != -1) date_from_oracle_in_place(a->host_type, a->value);
        return;
    }
    for (uint32_t e = 0; e < a->capacity; ++e)
        date_from_oracle_in_place(a->host_type, static_cast<char*>(a->value) + e * kDateElementSize);
}

// The first describe entry after a function's result and its components.
uint32_t first_argument_entry(const OraProcArgs* args) {
    // Position 0 with a type other than 0 marks a function's result. For a function with a plain
    // result the answer is 1; for a procedure it is 0.
    if (args->count == 0 || args->positions[0] != 0 || args->types[0] == 0) return 0;
    uint32_t k = 1;
    while (k < args->count && args->levels[k] != 0) ++k;
    return k;
}

}  // namespace

// Accepts the word in either case, followed by white space: "Execute p" passes, "executes p" and a
// bare "execute" do not. Leading blanks must already be skipped, as prepare does.
bool ora_is_execute_statement(const char* statement) {
    static const char kWord[] = "execute";
    for (size_t i = 0; i < sizeof kWord - 1; ++i)
        if (!statement[i] || (statement[i] | 0x20) != kWord[i]) return false;
    return is_white(statement[sizeof kWord - 1]);
}

void ora_execute_procedure(DriverContext* ctx, const char* statement) {
    OraConnection* conn = ora_connection(ctx);
    // Steps over the seven letters of the keyword, so ora_is_execute_statement must have accepted
    // the text.
    const char* p = statement + 7;
    while (is_white(*p)) ++p;
    const char* name = p;
    while (*p && *p != '(' && !is_white(*p)) ++p;
    const std::string name_text(name, static_cast<size_t>(p - name));
    while (is_white(*p)) ++p;

    OraProcArgs* args = ora_describe_proc(ctx, name_text.c_str(), static_cast<uint16_t>(name_text.size()));
    if (!args) return;

    std::string block = kBlockStart + name_text;
    bool list_open = false, list_empty = true;
    if (*p == '(') {
        const size_t list_start = block.size();
        // The rest of the statement is taken over as it stands, from its opening parenthesis on;
        // the scan then looks for the matching close.
        block += p;
        list_open = true;
        int depth = 0;
        for (size_t i = list_start + 1; i < block.size(); ++i) {
            const char c = block[i];
            // Parentheses inside a literal do not count. A doubled quote works too: the first one
            // ends the literal and the second at once opens another.
            if (c == '\'') {
                list_empty = false;
                for (++i; i < block.size() && block[i] != '\''; ++i) {}
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (depth == 0) {
                    // "execute p(f(1))" has its inner pair counted by depth, and only the last
                    // parenthesis becomes a blank. The list is closed again after the OUT
                    // arguments are added.
                    block[i] = ' ';  // further arguments may follow
                    break;
                }
                --depth;
            } else if (!is_white(c)) {
                list_empty = false;
            }
        }
    }

    if (!description_accepted(ctx, args)) {
        ora_free_proc_args(ctx, args);
        return;
    }

    HostList* list = nullptr;
    bool cursor_variable = false;
    for (uint32_t i = 0; i < args->count; i = next_entry(args, i)) {
        if (args->modes[i] != ORA_MODE_OUT && args->modes[i] != ORA_MODE_IN_OUT) continue;
        OraOutParam* record = new_out_param(ctx, args, i);
        // The list is made with the first record, so a procedure without output arguments leaves
        // it null and the code below allows for that.
        if (!list && record) list = host_list_create(ctx->pool, 0);
        // A record that did not get into the list must be freed on its own; discard_out_params
        // reaches only those already appended.
        if (!record || !list || !drv_list_append(list, record)) {
            if (record) host_mem_free(ctx->pool, record);
            discard_out_params(ctx, list);
            ora_free_proc_args(ctx, args);
            drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY);
            return;
        }
        if (args->positions[i] == 0 && args->types[i] != 0) {
            block.replace(kResultAt, 7, ":rc := ");
            record->placeholder_offset = kResultAt;
            record->placeholder_length = 3;
        } else {
            char argument[ORA_PROC_ARG_NAME_SIZE + 1];
            ora_proc_arg_name(args, i, argument);
            if (!list_open) block += '(';
            if (!list_empty) block += ',';
            list_open = true;
            list_empty = false;
            const size_t before = block.size();
            const size_t n = std::strlen(argument);
            block += argument;
            block += "=>:";
            block += argument;
            // For "execute p(1)" and an OUT argument X the block becomes "BEGIN         p(1
            // ,X=>:X); END; ". X starts at 19, so the placeholder ":X" is at 19 + 1 + 2 = 22 with
            // length 2. Offsets are kept instead of pointers because the string may still move as
            // it grows.
            record->placeholder_offset = static_cast<uint16_t>(before + n + 2);
            record->placeholder_length = static_cast<uint16_t>(n + 1);
        }
        cursor_variable = cursor_variable || record->external_type == OCI_TYPE_CURSOR;
    }
    if (list_open) block += ')';
    block += kBlockEnd;
    // The records now hold what the binds need, so the description can go.
    ora_free_proc_args(ctx, args);

    auto* cursor = ptr_from_u32<OciArea>(ctx->dbms_handle);
    if (conn->deferred_sql) host_mem_free(ctx->pool, conn->deferred_sql);
    // The parse is deferred and the placeholder names are read out of this copy, so it has to stay
    // in the connection instead of in the local string.
    conn->deferred_sql = host_mem_strdup(ctx->pool, block.c_str(), 0);
    if (!conn->deferred_sql) {
        discard_out_params(ctx, list);
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY);
        return;
    }
    if (oparse(cursor, conn->deferred_sql, -1, 1, 1) != 0) {
        host_mem_free(ctx->pool, conn->deferred_sql);
        conn->deferred_sql = nullptr;
        ora_set_error(ctx, cursor);
        discard_out_params(ctx, list);
        return;
    }
    for (HostListNode* node = list ? list->head : nullptr; node; node = node->next) {
        auto* r = static_cast<OraOutParam*>(node->item);
        const bool is_cursor = r->external_type == OCI_TYPE_CURSOR;
        // The client library keeps the addresses inside the record and writes to them at
        // execution, so the records must not move or be freed while the binds stand. A cursor
        // variable has no returned length.
        if (obndra(cursor, conn->deferred_sql + r->placeholder_offset, r->placeholder_length, r->value, r->size,
                   r->external_type, -1, &r->indicator, is_cursor ? nullptr : &r->returned_length, &r->return_code, 0,
                   nullptr, nullptr, -1, -1) != 0) {
            abandon_block(ctx, conn, cursor, list);
            return;
        }
    }
    // Delivery starts again at the first record.
    conn->out_params_position = 0;
    if (cursor_variable) {
        // The result sets must be open before the host describes them.
        if (oexec(cursor) != 0) {
            abandon_block(ctx, conn, cursor, list);
            return;
        }
        // Notes that the block has already run, so that a later step can tell it from one that is
        // only parsed.
        conn->procedure_executed = 1;
    }
    // The connection takes over the list only after the last step that can fail, so abandon_block
    // never frees a list that is also reachable from here.
    conn->out_params = list;
    conn->out_params_open = 1;
}

void ora_close_out_param_cursors(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn || !conn->out_params || conn->out_params_delivered) return;  // closed with the delivery
    for (HostListNode* node = conn->out_params->head; node; node = node->next) {
        auto* r = static_cast<OraOutParam*>(node->item);
        if (r->external_type == OCI_TYPE_CURSOR) {
            ocan(area(r->value));
            oclose(area(r->value));
        }
    }
}

void ora_close_out_params(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn) return;
    // The cursor areas lie inside the records, so they are closed before the records are freed.
    ora_close_out_param_cursors(ctx);
    if (HostList* list = conn->out_params) {
        for (HostListNode* node = list->head; node; node = node->next) host_mem_free(ctx->pool, node->item);
        host_list_destroy_2(list);
    }
    conn->out_params = nullptr;
    conn->out_params_open = 0;
    conn->out_params_delivered = 0;
    conn->out_params_position = 0;
}

void ora_close_dynamic_cursor(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn) return;
    if (conn->dynamic_cursor_open && conn->dynamic_cursor) {
        ocan(area(conn->dynamic_cursor));
        oclose(area(conn->dynamic_cursor));
        host_mem_free(ctx->pool, conn->dynamic_cursor);
    }
    // Pointer and flag are cleared together, so calling this again does nothing.
    conn->dynamic_cursor = nullptr;
    conn->dynamic_cursor_open = 0;
}

void ora_rpc_param_prepare(DriverContext*, ProcCallArgument* a) {
    // Goes in as the number of elements passed and comes back as the number returned, which
    // ora_rpc_param_finish reads.
    if (a->is_array) a->count = a->capacity;
    switch (a->host_type) {
        // Text keeps the length the host gave; the numeric types below have theirs set to the size
        // of the C type.
        case HOST_TEXT: a->external_type = OCI_TYPE_STRING; break;
        case HOST_DOUBLE: a->external_type = OCI_TYPE_FLOAT; a->length = 8; break;
        case HOST_LONG: case HOST_LONG_2: a->external_type = OCI_TYPE_INTEGER; a->length = 4; break;
        case HOST_SHORT: case HOST_SHORT_2: a->external_type = OCI_TYPE_INTEGER; a->length = 2; break;
        case HOST_FLOAT: a->external_type = OCI_TYPE_FLOAT; a->length = 4; break;
        case HOST_DATE: case HOST_TIME: case HOST_DATETIME:
            a->external_type = OCI_TYPE_DATE;
            if (a->is_array) {
                // For an array the length is also the distance between elements, so the Oracle
                // bytes are written at the start of each 44-byte element. A single date needs just
                // the 7 bytes of Oracle's DATE.
                a->length = kDateElementSize;
                for (uint32_t e = 0; a->value && e < a->capacity; ++e)
                    date_to_oracle_in_place(a->host_type, static_cast<char*>(a->value) + e * kDateElementSize);
            } else {
                a->length = 7;
                if (a->indicator != -1 && a->value) date_to_oracle_in_place(a->host_type, a->value);
            }
            break;
        case HOST_BLOB:
            if (a->is_array) break;
            // The host's length is kept in blob_length before length is overwritten with -1.
            a->blob_length = static_cast<uint32_t>(a->length);
            a->external_type = kLongVarraw;
            a->length = -1;
            break;
        default:
            // A type the table does not know goes as text unless the host chose one.
            if (a->external_type == 0) a->external_type = OCI_TYPE_STRING;
            break;
    }
}

void ora_rpc_param_finish(DriverContext*, ProcCallArgument* a) {
    if (!is_date(a->host_type) || !a->value) return;
    if (!a->is_array) {
        // The client library writes a 16-bit indicator through indicator_field, so only the low
        // word tells the result. Anything but 0 leaves the value unconverted.
        if (low_word(a->indicator) == 0) date_from_oracle_in_place(a->host_type, a->value);
        return;
    }
    // The returned count is held to the capacity, so the loop stays inside the host's buffer.
    const uint32_t returned = std::min(a->count, a->capacity);
    for (uint32_t e = 0; e < returned; ++e)
        if (!a->element_indicators || a->element_indicators[e] == 0)
            date_from_oracle_in_place(a->host_type, static_cast<char*>(a->value) + e * kDateElementSize);
}

void ora_rpc_call(DriverContext* ctx) {
    if (!ora_connection(ctx) || !ctx->dbms_handle) {
        drv_fail_with(ctx, ORA_STR_NOT_CONNECTED);
        return;
    }
    const char* name = ptr_from_u32<char>(ctx->second_arg);
    if (!name) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    const std::vector<ProcCallArgument*> items = arguments_of(ptr_from_u32<HostList>(ctx->first_arg));
    ProcCallArgument* result = ptr_from_u32<ProcCallArgument>(ctx->third_arg);

    // With a result and two arguments the block reads "BEGIN         :rc := name( :0,:1); END; ".
    // Here the result prefix is simply appended, as the name has not been added yet.
    std::string block = kBlockStart;
    if (result) block += ":rc := ";
    block += name;
    if (!items.empty()) {
        block += '(';
        for (size_t i = 0; i < items.size(); ++i) block += (i == 0 ? " :" : ",:") + std::to_string(i);
        block += ')';
    }
    block += kBlockEnd;

    OraProcArgs* args = nullptr;
    // A call without a result or arguments binds nothing, so it needs no description.
    if (result || !items.empty()) {
        args = ora_describe_proc(ctx, name, static_cast<uint16_t>(std::strlen(name)));
        if (!args) return;
    }
    auto* cursor = ptr_from_u32<OciArea>(ctx->dbms_handle);
    bool ok = oparse(cursor, block.c_str(), -1, 1, 1) == 0;
    if (!ok) ora_set_error(ctx, cursor);
    bool result_prepared = false;
    size_t prepared = 0;  // arguments converted for the call
    if (ok && result) {
        // Must come before the CHAR choice below, since it sets the external type of a text to
        // STRING and would undo that choice.
        ora_rpc_param_prepare(ctx, result);
        result_prepared = true;
        if (result->is_array)
            for (uint32_t k = 0; k < args->count; ++k)
                if (args->positions[k] == 0) {
                    if (args->types[k] == ORA_ARG_CHAR) result->external_type = OCI_TYPE_CHAR;
                    break;
                }
        ok = bind_argument(ctx, cursor, ":rc", result);
    }
    // k walks the description beside the host's items. An array takes two entries, itself and its
    // element, hence the extra step inside the loop: after an array at entry 0 the next item is
    // matched with entry 2.
    uint32_t k = args ? first_argument_entry(args) : 0;
    for (size_t i = 0; ok && i < items.size(); ++i, ++k) {
        ProcCallArgument* a = items[i];
        ora_rpc_param_prepare(ctx, a);
        // Counted before the bind, so an argument whose own bind fails is restored as well.
        prepared = i + 1;
        if (a->is_array && ++k < args->count) {
            if (args->types[k] == ORA_ARG_CHAR) a->external_type = OCI_TYPE_CHAR;
            if (args->modes[k] == ORA_MODE_IN || args->modes[k] == ORA_MODE_IN_OUT) pad_elements(a);
        }
        // The placeholder number matches the item's index in the block text, so the first item is
        // bound to ":0".
        ok = bind_argument(ctx, cursor, (":" + std::to_string(i)).c_str(), a);
    }
    if (ok) {
        ok = oexec(cursor) == 0;
        if (!ok) ora_set_error(ctx, cursor);
    }
    if (ok) {
        if (result) ora_rpc_param_finish(ctx, result);
        for (ProcCallArgument* a : items) ora_rpc_param_finish(ctx, a);
    } else {
        // Only what was converted is turned back: when the second of three binds fails, items 0
        // and 1 are restored and item 2 is left alone.
        if (result_prepared) restore_dates(result);
        for (size_t i = 0; i < prepared; ++i) restore_dates(items[i]);
        // The block and then the message (the context begins with it) go to the trace.
        ora_notify_sql(ctx, block.c_str());
        ora_notify_sql(ctx, reinterpret_cast<const char*>(ctx));
    }
    ora_free_proc_args(ctx, args);
}
