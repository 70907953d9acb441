// Stored procedures and views for the painters: the list of procedures
// (system ones from master), a procedure's parameters, and the source text
// of a procedure or a view.
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/drv_keys.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_text.h"
#include "db/dblib/common/dblib_driver.h"
#include "db/mssql/mss_catalog_text.h"
#include "db/mssql/mss_connection.h"
#include "platform/win16/windows.h"

namespace {

// First size of the joined text's block and the step by which it grows. The count includes the
// closing NUL, so one row of 255 bytes still fits the first block, and a second row of 255 takes
// it to 512.
constexpr uint32_t TEXT_STEP = 256;
// Room an output block keeps beyond the text for its CR LF line ends.
constexpr size_t LINE_END_ROOM = 2000;
// The reported name still carries its ";" and group number when it is bound, so this width has to
// cover them as well; append_procedure splits them off later.
constexpr int PROCEDURE_NAME_MAX = 41;
constexpr int OWNER_NAME_MAX = 30;
constexpr int PARAMETER_NAME_MAX = 30;
constexpr size_t GROUP_TEXT_MAX = 127;

// A null name is passed on as an empty one. Nothing is reported here: a caller that has to tell
// the user takes the error from the server itself.
bool use_database(DriverContext* ctx, const char* database) {
    return dbuse(mss_dbproc(ctx), drv_or_empty(database)) != FAIL;
}

// Back from master to the context's database; a context that never named
// one has nothing to go back to.
bool use_own_database(DriverContext* ctx) {
    return !ctx->database || ctx->database[0] == '\0' || use_database(ctx, ctx->database);
}

// The object of a catalog query: OBJECT_ID("owner.name") or OBJECT_ID("name").
std::string object_id_argument(const char* owner, std::string_view name) {
    // Only a null owner drops the prefix. An empty one still writes the dot, so callers settle the
    // owner before they come here.
    std::string sql = "OBJECT_ID(\"";
    if (owner) {
        mss_append_argument(sql, owner);
        sql += '.';
    }
    mss_append_argument(sql, name);
    return sql + "\")";
}

// The length is bounded by the array, so a name that fills it without a closing NUL is not read
// past its end.
std::string_view key_name(const KeyEntry* key) { return {key->name, strnlen(key->name, sizeof key->name)}; }

// Grouped procedures share one object id, so the number is needed to tell p;1 from p;2. It goes
// through 16 unsigned bits, so the query never carries a minus sign; a key listed without a group
// number asks for number 0.
std::string procedure_query(const char* head, const KeyEntry* key) {
    return std::string(head) + object_id_argument(key->procedure_owner, key_name(key)) +
           " and number = " + std::to_string(static_cast<uint16_t>(key->procedure_number));
}

// The rows of column 1 joined without separators in a pool block that grows
// by TEXT_STEP; NULL with the failure reported.
char* read_joined_text(DriverContext* ctx, const std::string& sql, uint32_t owner) {
    auto* text = static_cast<char*>(host_mem_alloc(ctx->pool, TEXT_STEP, owner));
    if (!text) {
        mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    text[0] = '\0';
    uint32_t size = TEXT_STEP;
    uint32_t length = 0;
    std::vector<char> value;
    bool out_of_memory = false;
    MssCatalogReader reader;
    // The buffer takes the column's greatest length, but at least one byte, so the bind gets a
    // real address and a length that is not 0. CHARBIND adds no NUL, which is why the row step has
    // to ask for the length of the data.
    reader.bind = [&](DBPROC dbproc) {
        value.assign(static_cast<size_t>(std::max<DBINT>(dbcollen(dbproc, 1), 1)), '\0');
        return dbbind(dbproc, 1, CHARBIND, static_cast<DBINT>(value.size()), value.data()) != FAIL;
    };
    // CHARBIND fills the rest of the buffer with blanks. Copying only the row's own length keeps
    // them out of the text, where they could split a word that runs from one row into the next. A
    // null row has length 0 and adds nothing.
    reader.row = [&]() {
        const size_t held = static_cast<size_t>(std::max<DBINT>(dbdatlen(mss_dbproc(ctx), 1), 0));
        const auto piece = static_cast<uint32_t>(std::min(held, value.size()));
        // The extra byte is for the NUL. With 250 bytes held and a piece of 255, 506 is more than
        // 256, so one step to 512 is enough. When growing fails, text still points to the old
        // block, which is freed below.
        while (!out_of_memory && length + piece + 1 > size) {
            auto* grown = static_cast<char*>(host_mem_realloc(ctx->pool, text, size + TEXT_STEP, 0));
            if (!grown) out_of_memory = true;
            else text = grown, size += TEXT_STEP;
        }
        // A row has no answer by which to stop the query, so the rows after a failed growth are
        // passed over here.
        if (out_of_memory) return;
        std::memcpy(text + length, value.data(), piece);
        length += piece;
        text[length] = '\0';
    };
    // A query that succeeds while memory ran out counts as a failure too, since its text would be
    // cut short. One that succeeds without rows gives an empty text, not NULL.
    if (mss_catalog_query(ctx, sql, reader) && !out_of_memory) return text;
    host_mem_free(ctx->pool, text);
    if (out_of_memory) mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
    return nullptr;
}

// The text as CR LF lines in a new block (owner 0); the source is freed.
char* text_as_lines(DriverContext* ctx, char* source, const char* from) {
    // The larger of the two sizes counts: a text of 3000 bytes gets at least 5000, and more when
    // its line ends need it.
    const size_t size = std::max(std::strlen(from) + LINE_END_ROOM, drv_append_lines_size(from));
    auto* block = static_cast<char*>(host_mem_alloc(ctx->pool, static_cast<uint32_t>(size), 0));
    if (block) drv_append_lines(from, block);
    else mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
    // The start of the text may point into the source, so the source can go only after the lines
    // are written. It is freed on failure too, so the caller must not use it again.
    host_mem_free(ctx->pool, source);
    return block;
}

// The procedure's text as syscomments holds it, read from master for a
// system procedure; NULL with the failure reported.
char* procedure_raw_text(DriverContext* ctx, const KeyEntry* key) {
    const bool system = key->is_system_procedure != 0;
    // The query names dbo.syscomments without a database, so it reads whichever one is current;
    // the switch has to come before it.
    if (system && !use_database(ctx, "master")) {
        mss_set_error_from_server(ctx);
        return nullptr;
    }
    char* text =
        read_joined_text(ctx, procedure_query("select text  from dbo.syscomments where id = ", key), ctx->alloc_owner);
    // The way back is taken whether or not the text was read, so that a failed read does not leave
    // the connection in master.
    if (system) use_own_database(ctx);
    return text;
}

}  // namespace

void mss_procedure_text(DriverContext* ctx) {
    ctx->result = 0;
    if (mss_refused_without_connection(ctx)) return;
    const auto* key = ptr_from_u32<const KeyEntry>(ctx->first_arg);
    if (!key) return;
    char* text = procedure_raw_text(ctx, key);
    if (!text) return;
    // Mode 0 answers CR LF lines in a block of owner 0. Any other mode hands out the joined text
    // itself, in a block of the context's alloc_owner.
    if (ctx->proc_describe_mode == 0) text = text_as_lines(ctx, text, text);
    ctx->result = u32_from_ptr(text);
}

void mss_view_text(DriverContext* ctx) {
    ctx->result = 0;
    if (mss_refused_without_connection(ctx)) return;
    const char* view = drv_or_empty(ctx->text);
    // The look-up serves only to learn whether the view exists; its id is dropped, and the query
    // below finds the object by name again. Code 999 is set only when the look-up left no code of
    // its own.
    mss_object_id(ctx, view, 0xFFFFFFFFu);
    if (ctx->result == 0) {
        if (ctx->return_code == 0) ctx->return_code = 999;
        return;
    }
    ctx->result = 0;
    const char* owner = ctx->owner;
    // A missing, empty or blank owner is replaced by the user's id, so the view is then looked for
    // among that user's objects.
    if (!owner || owner[0] == '\0' || owner[0] == ' ') owner = drv_or_empty(ctx->user_id);
    char* text = read_joined_text(
        ctx, "select text from dbo.syscomments where id = " + object_id_argument(owner, view), 0);
    if (!text) return;
    // The answer starts with the view's query, past its CREATE VIEW header.
    const char* start = text + std::strlen(text);
    // The start is preset to the closing NUL, so a text without a match gives an empty answer. The
    // character after the word must be a blank or a line end, so "selected" does not match.
    for (const char* p = text; *p; ++p) {
        if (drv_starts_with_ignoring_case(p, "select") && (p[6] == ' ' || p[6] == '\r' || p[6] == '\n')) {
            start = p;
            break;
        }
    }
    ctx->result = u32_from_ptr(text_as_lines(ctx, text, start));
}

namespace {

// Only the first listed_count entries are compared. The master pass appends to the same list, and
// without this limit its p;2 would be dropped because its own p;1 had just been added.
bool listed_before(const HostList* list, size_t listed_count, const char* name) {
    size_t i = 0;
    for (const HostListNode* node = list->head; node && i < listed_count; node = node->next, ++i) {
        if (std::strcmp(static_cast<const KeyEntry*>(node->item)->name, name) == 0) return true;
    }
    return false;
}

size_t list_length(const HostList* list) {
    size_t n = 0;
    for (const HostListNode* node = list->head; node; node = node->next) ++n;
    return n;
}

// One row of sp_stored_procedures as a KeyEntry; false when the pool ran out.
bool append_procedure(DriverContext* ctx, HostList* list, const char* reported, const char* owner, bool system) {
    auto* key = static_cast<KeyEntry*>(host_mem_alloc(ctx->pool, sizeof(KeyEntry), 0));
    if (!key) return false;
    std::memset(key, 0, sizeof *key);
    // "p;2" gives the name "p" and the number 2. Without a semicolon the whole text is the name
    // and the number stays 0 from the memset.
    const std::string_view full(reported);
    const size_t semicolon = full.find(';');
    drv_copy_bounded(key->name, sizeof key->name, full.substr(0, semicolon));
    if (semicolon != std::string_view::npos) {
        const std::string group(full.substr(semicolon + 1, GROUP_TEXT_MAX));
        key->procedure_number = host_str_to_int(group.c_str());
    }
    key->is_system_procedure = system ? 1 : 0;
    const size_t owner_length = std::strlen(owner);
    key->procedure_owner =
        static_cast<char*>(host_mem_alloc(ctx->pool, static_cast<uint32_t>(owner_length + 1), ctx->alloc_owner));
    if (key->procedure_owner) std::memcpy(key->procedure_owner, owner, owner_length + 1);
    // Once appended, the key and its owner text belong to the list. Until then they are freed
    // here, on either failure.
    if (key->procedure_owner && drv_list_append(list, key)) return true;
    if (key->procedure_owner) host_mem_free(ctx->pool, key->procedure_owner);
    host_mem_free(ctx->pool, key);
    return false;
}

// One listing pass: the procedures of the current database, or of master
// (marked as system procedures, without the names listed already).
void list_pass(DriverContext* ctx, HostList* list, bool master) {
    const DBPROC dbproc = mss_dbproc(ctx);
    bool failed = false;
    if (master && (!use_database(ctx, "master") || !mss_read_all_results(dbproc))) failed = true;
    // Counted before the query runs, so it covers just the entries of the earlier pass.
    const size_t listed_count = list_length(list);
    char name[PROCEDURE_NAME_MAX + 1] = {};
    char owner[OWNER_NAME_MAX + 1] = {};
    bool out_of_memory = false;
    if (!failed) {
        MssCatalogReader reader;
        reader.bind = [&](DBPROC p) {
            return dbbind(p, 3, NTBSTRINGBIND, sizeof name, name) != FAIL &&
                   dbbind(p, 2, NTBSTRINGBIND, sizeof owner, owner) != FAIL;
        };
        reader.row = [&]() {
            // The stored names have no group number, so the number is cut off before the
            // comparison.
            const std::string bare(name, std::strcspn(name, ";"));
            if (out_of_memory || (master && listed_before(list, listed_count, bare.c_str()))) return;
            out_of_memory = !append_procedure(ctx, list, name, owner, master);
        };
        failed = !mss_catalog_query(ctx, "exec sp_stored_procedures", reader);
    } else {
        mss_set_error_from_server(ctx);
    }
    if (out_of_memory && !failed) mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
    if (!master) return;
    // The way back is tried even when the pass failed, but its results are read only after a pass
    // that did not.
    if (use_own_database(ctx) && !failed) mss_read_all_results(dbproc);
}

}  // namespace

void mss_list_procedures(DriverContext* ctx) {
    ctx->result = 0;
    if (mss_refused_without_connection(ctx)) return;
    HostList* list = host_list_create(ctx->pool, 0);
    if (!list) {
        mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
        return;
    }
    // The current database goes first, so its procedures win over those of the same name in
    // master. An error in either pass drops the whole list, and an empty list is answered as 0.
    list_pass(ctx, list, false);
    const MssConnection* conn = mss_connection(ctx);
    if (ctx->return_code == 0 && (!conn || conn->no_system_procs == 0)) list_pass(ctx, list, true);
    if (!list->head || ctx->return_code != 0) {
        drv_procedure_list_free(ctx->pool, list);
        return;
    }
    ctx->result = u32_from_ptr(list);
}

namespace {

// The name matters only for type 45 with length 8. In describe mode "@timestamp" arrives without
// its "@" and gives 18; otherwise the "@" is still there and the answer is 15. Types not listed
// give 1.
uint16_t parameter_host_type(int16_t type, int16_t length, const char* name) {
    switch (type) {
        case 45: return length == 8 && drv_equal_ignoring_case(name, "timestamp") ? 18 : 15;
        case 48: return 11;
        case 52: return 6;
        case 56: return 5;
        case 60: return 17;
        case 61: return 9;
        case 62: return 3;
        default: return 1;
    }
}

// Lower-case letters are left out because both the text and the name are in upper case by now.
bool is_name_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '@' || c == '#' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Whether the declaration of the parameter (its name with the "@") in the
// upper-case text after CREATE PROC carries OUTPUT or OUT.  The name counts
// only where it ends, so that @A is not found inside @AMOUNT.
bool declared_output(const char* declarations, const char* parameter) {
    std::string upper(parameter);
    AnsiUpper(upper.data());
    // An empty name would be found at every position, so it is turned away first.
    if (upper.empty()) return false;
    // For @A in "@AMOUNT INT, @A INT OUTPUT" the first hit is followed by M and skipped; the
    // second is followed by a blank, and the keyword is sought from there. The first whole name
    // decides.
    for (const char* found = std::strstr(declarations, upper.c_str()); found;
         found = std::strstr(found + 1, upper.c_str())) {
        const char* after = found + upper.size();
        if (!is_name_character(*after)) return drv_find_output_keyword(nullptr, after) == 1;
    }
    return false;
}

// One row of syscolumns as a ColumnEntry; false when the pool ran out.
bool append_parameter(DriverContext* ctx, HostList* list, const char* name, int16_t type, int16_t length,
                      int16_t colid, const char* declarations) {
    auto* column = static_cast<ColumnEntry*>(host_mem_alloc(ctx->pool, sizeof(ColumnEntry), ctx->alloc_owner));
    if (!column) return false;
    std::memset(column, 0, sizeof *column);
    const bool describe = ctx->proc_describe_mode != 0;
    // Describe mode stores the name without its "@", but the search in the declarations needs the
    // full name.
    const char* stored = describe && name[0] != '\0' ? name + 1 : name;
    if (describe && declarations) column->is_output = declared_output(declarations, name) ? 1 : 0;
    column->name = static_cast<char*>(host_mem_alloc(ctx->pool, CATALOG_NAME_SIZE, ctx->alloc_owner));
    if (column->name) drv_copy_bounded(column->name, CATALOG_NAME_SIZE, stored);
    column->length = length;
    column->column_number = static_cast<uint16_t>(colid);
    column->host_type = parameter_host_type(type, length, stored);
    if (column->name && drv_list_append(list, column)) return true;
    if (column->name) host_mem_free(ctx->pool, column->name);
    host_mem_free(ctx->pool, column);
    return false;
}

}  // namespace

void mss_procedure_parameters(DriverContext* ctx) {
    host_reset_statement(ctx);
    if (mss_refused_without_connection(ctx)) return;
    auto* key = ptr_from_u32<KeyEntry>(ctx->first_arg);
    if (!key) return;
    char* text = nullptr;
    const char* declarations = nullptr;
    if (ctx->proc_describe_mode != 0) {
        // This makes its own trip to master and back for a system procedure, so the switch for the
        // parameter query comes after it.
        text = procedure_raw_text(ctx, key);
        if (!text) {
            // Without the text the parameters are listed all the same.
            ctx->return_code = 0;
            ctx->message[0] = '\0';
        } else {
            key->has_result = 1;
            key->result_host_type = 5;
            for (char* p = text; *p; ++p) {
                if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
            }
            // The search is case-sensitive, hence the upper-casing in place before it. When
            // nothing is found the pointer is null and no parameter is marked as output.
            declarations = std::strstr(text, "CREATE PROC");
        }
    }
    const bool system = key->is_system_procedure != 0;
    bool failed = system && !use_database(ctx, "master");
    if (failed) mss_set_error_from_server(ctx);
    char name[PARAMETER_NAME_MAX + 1] = {};
    int16_t type = 0, length = 0, colid = 0;
    HostList* list = nullptr;
    bool out_of_memory = false;
    MssCatalogReader reader;
    reader.bind = [&](DBPROC p) {
        // The list goes into the context as soon as it is made, and the rows are then added to it
        // there.
        list = host_list_create(ctx->pool, ctx->alloc_owner);
        if (!list) {
            out_of_memory = true;
            return false;
        }
        ctx->column_list = list;
        return dbbind(p, 1, NTBSTRINGBIND, sizeof name, name) != FAIL &&
               dbbind(p, 2, SMALLBIND, 0, &type) != FAIL && dbbind(p, 3, SMALLBIND, 0, &length) != FAIL &&
               dbbind(p, 4, SMALLBIND, 0, &colid) != FAIL;
    };
    reader.row = [&]() {
        if (!out_of_memory) out_of_memory = !append_parameter(ctx, list, name, type, length, colid, declarations);
    };
    if (!failed)
        mss_catalog_query(ctx, procedure_query("select name, type, length, colid from dbo.syscolumns where id = ", key),
                          reader);
    if (out_of_memory) mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
    // The declarations point into this text, so it has to outlive the query whose rows search it.
    if (text) host_mem_free(ctx->pool, text);
    if (system) use_own_database(ctx);
}
