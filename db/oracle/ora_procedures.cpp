// Stored procedures for the painters: the list of procedures and functions,
// their source text, and their arguments as the client library describes
// them; the description step itself, which the procedure calls share.
#include "db/oracle/ora_procedures.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "db/common/drv_lists.h"
#include "db/common/catalog_records.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_catalog.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "platform/oci/oci.h"

namespace {


// A pool copy of a fetched text of that many bytes, NUL-terminated.
char* pool_text(DriverContext* ctx, const char* bytes, size_t length, size_t size, uint32_t owner) {
    // The caller supplies size, which must be at least length + 1; the terminator is written at
    // text[length] without a check.
    auto* text = static_cast<char*>(host_mem_alloc(ctx->pool, static_cast<uint32_t>(size), owner));
    if (!text) return nullptr;
    std::memcpy(text, bytes, length);
    text[length] = '\0';
    return text;
}

// The entries after i of a record that describes a cursor variable's rows:
// the index of the first entry of level 0 after i.
uint32_t past_components(const OraProcArgs* args, uint32_t i) {
    // Starting at i + 1 guarantees progress even when entry i has level 0 itself. With levels 0,
    // 1, 1, 0 and i = 0 the result is 3; when no level 0 follows, it is count, which ends the
    // callers' loops.
    uint32_t j = i + 1;
    while (j < args->count && args->levels[j] != 0) ++j;
    return j;
}

// Recognized only by adjacency: the record must sit directly behind its cursor entry. Both passes
// must therefore step from a cursor to the very next entry and not skip further. The i != 0 test
// keeps the look-back inside the arrays.
bool is_row_record(const OraProcArgs* args, uint32_t i) {
    return args->types[i] == ORA_ARG_RECORD && i != 0 && args->types[i - 1] == ORA_ARG_CURSOR;
}

// The check pass of the argument description: false with the message set.
bool arguments_accepted(DriverContext* ctx, const OraProcArgs* args, bool any_mode) {
    // Runs before anything is built, so a refused procedure leaves column_list and the KeyEntry
    // untouched. The loop header has no increment because a row record advances i by several
    // entries.
    char name[ORA_PROC_ARG_NAME_SIZE + 1];
    for (uint32_t i = 0; i < args->count;) {
        if (args->overloads[i] != 0) {
            drv_fail_with(ctx, ORA_STR_PROC_OVERLOADED, 254);
            return false;
        }
        // A function's result is OUT by nature: mode 0 leaves it out instead of refusing it.
        if (any_mode || args->modes[i] == ORA_MODE_IN || args->types[i] == ORA_ARG_CURSOR || args->positions[i] == 0) {
            // A nonzero level means entry i is a component, so the message names the entry before
            // it. For an IN record at index 2, index 2 itself passes, index 3 has level 1, and the
            // name comes from index 2. At i = 0 there is no predecessor, so the entry names
            // itself.
            if (args->levels[i] != 0) {
                ora_proc_arg_name(args, i == 0 ? 0 : i - 1, name);
                drv_fail_format(ctx, ORA_STR_PROC_TYPE, "COMPOSITE", name);
                return false;
            }
            ++i;
        } else if (is_row_record(args, i)) {
            i = past_components(args, i);
        } else {
            // What arrives here in mode 0 is an argument that is neither IN, a cursor, a
            // function's result nor a cursor's row record. The first one found ends the check.
            ora_proc_arg_name(args, i, name);
            drv_fail_format(ctx, ORA_STR_PROC_MODE_OUT, name);
            return false;
        }
    }
    return true;
}

// Frees names, entries and then the list itself. The node stays readable while its item is freed,
// since only host_list_destroy releases the nodes.
void free_column_list(DriverContext* ctx, HostList* list) {
    for (HostListNode* node = list->head; node; node = node->next) {
        auto* e = static_cast<ColumnEntry*>(node->item);
        if (e->name) host_mem_free(ctx->pool, e->name);
        host_mem_free(ctx->pool, e);
    }
    host_list_destroy(list);
}

// The build pass: one ColumnEntry per reported argument.  False when the
// pool ran out (the partial list is freed).
bool build_argument_list(DriverContext* ctx, KeyEntry* key, OraProcArgs* args, bool any_mode) {
    HostList* list = host_list_create(ctx->pool, ctx->alloc_owner);
    if (!list) return false;
    for (uint32_t i = 0; i < args->count;) {
        if (args->positions[i] == 0) {
            // A function's result; type 0 is the entry of a procedure without arguments.
            if (any_mode && args->types[i] != 0) {
                // The result goes into the KeyEntry and never into the list, so the list holds
                // parameters only.
                key->has_result = 1;
                key->result_host_type = ora_proc_arg_host_type(args->types[i], args->precisions[i], args->scales[i]);
            }
            ++i;
            continue;
        }
        // Advancing by one puts the cursor's row record at i with the cursor at i - 1, which is
        // what is_row_record needs to skip it next.
        if (args->types[i] == ORA_ARG_CURSOR && !any_mode) {
            ++i;
            continue;
        }
        if (is_row_record(args, i)) {
            i = past_components(args, i);
            continue;
        }
        auto* e = static_cast<ColumnEntry*>(host_mem_alloc(ctx->pool, sizeof(ColumnEntry), ctx->alloc_owner));
        char name[ORA_PROC_ARG_NAME_SIZE + 1];
        ora_proc_arg_name(args, i, name);
        // One test of copy covers both allocations: without an entry no name is copied, and a null
        // copy with an entry means only the entry has to be released.
        char* copy = e ? pool_text(ctx, name, std::strlen(name), CATALOG_NAME_SIZE, ctx->alloc_owner) : nullptr;
        if (!copy) {
            if (e) host_mem_free(ctx->pool, e);
            free_column_list(ctx, list);
            return false;
        }
        // Clearing comes before every field assignment; the name is held in copy until then. In
        // mode 0 is_output keeps this zero.
        std::memset(e, 0, sizeof *e);
        e->name = copy;
        e->length = static_cast<int32_t>(args->sizes[i]);
        // The described position is kept, not renumbered. In mode 0, an IN argument, a cursor and
        // another IN argument at positions 1, 2 and 3 give column numbers 1 and 3.
        e->column_number = args->positions[i];
        e->host_type = ora_proc_arg_host_type(args->types[i], args->precisions[i], args->scales[i]);
        if (any_mode) e->is_output = args->modes[i] != ORA_MODE_IN;
        // An entry that was not appended is unknown to free_column_list, so it and its name are
        // freed separately.
        if (!drv_list_append(list, e)) {
            host_mem_free(ctx->pool, copy);
            host_mem_free(ctx->pool, e);
            free_column_list(ctx, list);
            return false;
        }
        ++i;
    }
    // Published only once complete; the failure paths above never store a half-built list in the
    // context.
    ctx->column_list = list;
    return true;
}

}  // namespace

// NUMBER and FLOAT are split by scale. NUMBER(5,0) gives 5 and NUMBER(7,2) gives 4, while a NUMBER
// declared without precision, reported as 0 and 0 or with scale -127, gives 3. The -127 test must
// come first, or such a value would fall through to 4.
uint16_t ora_proc_arg_host_type(uint16_t type, int16_t precision, int16_t scale) {
    switch (type) {
        case ORA_ARG_CURSOR: return 15;
        case ORA_ARG_NUMBER:
        case ORA_ARG_FLOAT:
            if (scale == -127 || (precision == 0 && scale == 0)) return 3;
            return scale == 0 ? 5 : 4;
        case ORA_ARG_DATE: return 9;
        default: return 2;
    }
}

void ora_proc_arg_name(const OraProcArgs* block, uint32_t i, char (&out)[ORA_PROC_ARG_NAME_SIZE + 1]) {
    // The names are not terminated, so the reported length decides how much is copied. The cap
    // leaves the last byte of out for the terminator.
    const size_t n = std::min<size_t>(block->name_lengths[i], ORA_PROC_ARG_NAME_SIZE);
    std::memcpy(out, block->names[i], n);
    out[n] = '\0';
}

// The caller owns the returned block and releases it with ora_free_proc_args.
OraProcArgs* ora_describe_proc(DriverContext* ctx, const char* name, uint16_t length) {
    OraConnection* conn = ora_connection(ctx);
    auto* args = static_cast<OraProcArgs*>(host_mem_alloc(ctx->pool, sizeof(OraProcArgs), 0));
    if (!args) {
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        return nullptr;
    }
    std::memset(args, 0, sizeof *args);
    // Must follow the memset and precede the call: odessp reads it as the array capacity and
    // overwrites it with the number of entries.
    args->count = ORA_MAX_PROC_ARGS;
    auto* lda = static_cast<OciArea*>(conn->lda);
    odessp(lda, name, length, nullptr, 0, nullptr, 0, args->overloads, args->positions, args->levels, args->names,
           args->name_lengths, args->types, args->has_default, args->modes, args->sizes, args->precisions,
           args->scales, args->radixes, args->spares, &args->count);
    if (lda->return_code != 0) {
        ora_set_error(ctx, lda);
        host_mem_free(ctx->pool, args);
        return nullptr;
    }
    // Later loops index the arrays up to count, so it is held to their 256 entries.
    args->count = std::min(args->count, ORA_MAX_PROC_ARGS);
    return args;
}

void ora_free_proc_args(DriverContext* ctx, OraProcArgs* block) {
    if (block) host_mem_free(ctx->pool, block);
}

void ora_list_procedures(DriverContext* ctx) {
    if (!ora_catalog_connected(ctx)) return;
    HostList* list = host_list_create(ctx->pool, ctx->alloc_owner);
    if (!list) {
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        return;
    }
    // Only standalone procedures and functions match; a package has a different object type and is
    // not listed.
    char statement[] =
        "SELECT OWNER, OBJECT_NAME FROM SYS.ALL_OBJECTS WHERE STATUS = 'VALID' AND (OBJECT_TYPE = 'PROCEDURE' OR "
        "OBJECT_TYPE = 'FUNCTION' )";
    ora_catalog_query(ctx, statement);
    if (ctx->return_code != 0) {
        drv_procedure_list_free(ctx->pool, list);
        return;
    }
    bool out_of_memory = false;
    // The callback adds one KeyEntry per row. When memory runs out it sets out_of_memory, which is
    // tested before the fetch code so that a list lacking a row is not delivered.
    const uint16_t code = ora_catalog_fetch(ctx, [&](int row) {
        auto* k = static_cast<KeyEntry*>(host_mem_alloc(ctx->pool, sizeof(KeyEntry), 0));
        uint16_t length = 0;
        const char* owner = ora_catalog_value(ctx, 1, row, &length);
        char* owner_text = k ? pool_text(ctx, owner, length, length + 1u, 0) : nullptr;
        if (!owner_text) {
            if (k) host_mem_free(ctx->pool, k);
            out_of_memory = true;
            return false;
        }
        std::memset(k, 0, sizeof *k);
        k->procedure_owner = owner_text;
        ora_catalog_copy(ctx, 2, row, k->name, sizeof k->name);
        if (drv_list_append(list, k)) return true;
        // The entry never reached the list, so drv_procedure_list_free would not find it or its
        // owner text.
        host_mem_free(ctx->pool, owner_text);
        host_mem_free(ctx->pool, k);
        out_of_memory = true;
        return false;
    });
    if (out_of_memory) {
        drv_procedure_list_free(ctx->pool, list);
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        return;
    }
    // Running out of rows is the one successful end, and it also covers an empty list. Any other
    // code drops the list, with an error reported unless the code counts as a clean end.
    if (code == ORA_ERR_NO_DATA) {
        ctx->result = u32_from_ptr(list);
        return;
    }
    drv_procedure_list_free(ctx->pool, list);
    if (!ora_fetch_ended_cleanly(code)) ora_set_error(ctx, ptr_from_u32<OciArea>(ctx->dbms_handle));
}

void ora_procedure_source(DriverContext* ctx) {
    const auto* key = ptr_from_u32<KeyEntry>(ctx->first_arg);
    if (!ora_catalog_connected(ctx)) return;
    if (!key) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    std::string sql = "SELECT TEXT FROM SYS.ALL_SOURCE WHERE NAME = '";
    drv_append_literal(sql, std::string_view(key->name, strnlen(key->name, sizeof key->name)));
    sql += "' AND OWNER = '";
    drv_append_literal(sql, key->procedure_owner);
    sql += "' ORDER BY SYS.ALL_SOURCE.LINE";
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code != 0) return;

    // Room for the initial blank and its terminator, plus two bytes. planned and used grow by the
    // same amount per line, so planned stays 3 above used.
    uint32_t planned = 4;
    auto* text = static_cast<char*>(host_mem_alloc(ctx->pool, planned, ctx->alloc_owner));
    if (!text) {
        // The query is already open and no fetch will follow, so it is released here.
        ora_catalog_query_free(ctx);
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        return;
    }
    // The blank stays in front of the first source line, because lines are appended from offset 1.
    std::strcpy(text, " ");
    size_t used = 1;
    bool out_of_memory = false;
    ora_catalog_fetch(ctx, [&](int row) {
        uint16_t length = 0;
        const char* line = ora_catalog_value(ctx, 1, row, &length);
        // Two bytes for CR LF. A first line of 10 bytes raises planned from 4 to 16 and used from
        // 1 to 13, with the terminator at index 13.
        planned += length + 2u;
        // The block may move, so the write position is computed from text and used after the
        // resize.
        auto* grown = static_cast<char*>(host_mem_realloc(ctx->pool, text, planned, ctx->alloc_owner));
        if (!grown) {
            out_of_memory = true;
            return false;
        }
        text = grown;
        char* at = text + used;
        std::memcpy(at, line, length);
        for (uint16_t i = 0; i < length; ++i)
            if (at[i] == '\t' || at[i] == '\n' || at[i] == '\r') at[i] = ' ';
        // Three bytes: CR, LF and the terminator. The next line overwrites that terminator,
        // because used counts only the first two.
        std::memcpy(at + length, "\r\n", 3);
        used += length + 2u;
        return true;
    });
    if (out_of_memory) {
        // A resize that fails leaves the old block in place.
        host_mem_free(ctx->pool, text);
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        return;
    }
    // A read that fails in the middle keeps what was read, unreported.
    ctx->result = u32_from_ptr(text);
    // Overwrites whatever code the fetch left, including the normal end of rows.
    ctx->return_code = 0;
}

void ora_describe_proc_args(DriverContext* ctx) {
    auto* key = ptr_from_u32<KeyEntry>(ctx->first_arg);
    if (!ora_catalog_connected(ctx)) return;
    host_reset_statement(ctx);
    if (!key) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    std::string name;
    // A missing or empty owner leaves the name unqualified; otherwise the name has the form
    // OWNER.NAME.
    if (key->procedure_owner && key->procedure_owner[0]) name = std::string(key->procedure_owner) + ".";
    name.append(key->name, strnlen(key->name, sizeof key->name));
    OraProcArgs* args = ora_describe_proc(ctx, name.c_str(), static_cast<uint16_t>(name.size()));
    if (!args) return;
    const bool any_mode = ctx->proc_describe_mode != 0;
    // A refused argument already has its message, so the memory error is raised only when the
    // check passed and the build failed. The description is freed in either case, since the list
    // holds its own copies.
    if (arguments_accepted(ctx, args, any_mode) && !build_argument_list(ctx, key, args, any_mode))
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
    ora_free_proc_args(ctx, args);
}
