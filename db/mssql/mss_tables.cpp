// The table list and look-up from sp_tables, the table look-up with its
// extended attributes (from the repository unless it is off), the database
// list from sp_databases and the keywords a column default may name.
#include <cstring>
#include <string>

#include "db/common/catalog_records.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/mssql/mss_catalog_text.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_driver.h"

namespace {

// Answers the host's catalog requests by running a stored procedure through mss_catalog_query with
// a reader whose bind callback ties result columns to local buffers and whose row callback copies
// those buffers into memory from the host's pool. The finished list or block goes back as a 32-bit
// pointer in ctx->result. The row callbacks return nothing, so a shortage of memory is kept in a
// flag and reported once the query has returned. The look-up with attributes builds on the plain
// table list, while the default keywords come from a constant table and need no server.
constexpr DBINT kNameBuffer = 33;

bool present(const char* text) { return text && text[0] != '\0'; }

// Without a name text the owner is not looked at either. With text emp and owner dbo the statement
// becomes exec sp_tables @table_name = "emp", @table_owner = "dbo"; an empty owner leaves out the
// second argument.
std::string tables_statement(const DriverContext* ctx) {
    std::string sql = "exec sp_tables ";
    if (!ctx->text) return sql;
    sql += "@table_name = \"";
    mss_append_pattern_argument(sql, ctx->text);
    sql += '"';
    if (present(ctx->owner)) {
        sql += ", @table_owner = \"";
        mss_append_pattern_argument(sql, ctx->owner);
        sql += '"';
    }
    return sql;
}

// Each buffer holds 32 characters and the terminator. The one row is overwritten at every fetch,
// so whatever must outlast the row has to be copied out.
struct TableRow {
    char name[kNameBuffer];
    char type[kNameBuffer];
    char owner[kNameBuffer];
};

// A table that sp_tables reports as a user table may still be one of the
// repository's tables.
bool is_repository_table(DriverContext* ctx, TableEntry* entry) {
    ctx->first_arg = u32_from_ptr(entry);
    ctx->owner = entry->owner;
    // Cleared first, so that a 1 left by the row before cannot count as the answer for this one.
    ctx->result = 0;
    mss_is_catalog_table(ctx);
    return ctx->result == 1;
}

// A new entry of the row, NULL when memory ran out.
TableEntry* table_entry(DriverContext* ctx, const TableRow& row) {
    auto* entry = static_cast<TableEntry*>(host_mem_alloc(ctx->pool, sizeof(TableEntry), 0));
    if (!entry) return nullptr;
    // The zeroed comment pointer matters: free_tables reads it even in entries whose attributes
    // were never looked up.
    std::memset(entry, 0, sizeof *entry);
    drv_copy_bounded(entry->name, sizeof entry->name, row.name);
    // The owner is an allocation of its own, so an entry takes two frees, the owner before the
    // entry that points to it.
    entry->owner = host_mem_strdup(ctx->pool, row.owner, ctx->alloc_owner);
    if (!entry->owner) {
        host_mem_free(ctx->pool, entry);
        return nullptr;
    }
    // The first letter is enough to tell SYSTEM TABLE, VIEW and TABLE apart; a plain TABLE sets
    // neither flag.
    entry->is_system = row.type[0] == 'S';
    entry->is_view = row.type[0] == 'V';
    // Rows already marked as system skip the test, which overwrites ctx->owner and ctx->result.
    if (!entry->is_system && is_repository_table(ctx, entry)) entry->is_system = 1;
    return entry;
}

// The walk needs the nodes and the strings hang on the entries, so the order is strings, entry
// and, after the last node, the list.
void free_tables(DriverContext* ctx, HostList* list) {
    for (HostListNode* node = list->head; node; node = node->next) {
        auto* entry = static_cast<TableEntry*>(node->item);
        host_mem_free(ctx->pool, entry->comment);
        host_mem_free(ctx->pool, entry->owner);
        host_mem_free(ctx->pool, entry);
    }
    host_list_destroy(list);
}

}  // namespace

void mss_list_tables(DriverContext* ctx) {
    ctx->result = 0;
    if (mss_refused_without_connection(ctx)) return;
    HostList* list = host_list_create(ctx->pool, 0);
    if (!list) {
        mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
        return;
    }
    // The bound buffers must stay in place until the query is over, because DB-Library writes each
    // row into them.
    TableRow row{};
    bool any = false;
    bool out_of_memory = false;
    MssCatalogReader reader;
    reader.bind = [&row](DBPROC dbproc) {
        // sp_tables returns the qualifier, owner, name and type in columns 1 to 4; the qualifier
        // is not bound. NTBSTRINGBIND strips trailing blanks and adds the terminator.
        return dbbind(dbproc, 3, NTBSTRINGBIND, kNameBuffer, row.name) == SUCCEED &&
               dbbind(dbproc, 4, NTBSTRINGBIND, kNameBuffer, row.type) == SUCCEED &&
               dbbind(dbproc, 2, NTBSTRINGBIND, kNameBuffer, row.owner) == SUCCEED;
    };
    reader.row = [&] {
        // After the first failure the remaining rows are still fetched but allocate nothing.
        TableEntry* entry = out_of_memory ? nullptr : table_entry(ctx, row);
        if (entry && !drv_list_append(list, entry)) {
            // The entry is in no list yet, so free_tables would not reach it.
            host_mem_free(ctx->pool, entry->owner);
            host_mem_free(ctx->pool, entry);
            entry = nullptr;
        }
        if (!entry) {
            out_of_memory = true;
            return;
        }
        any = true;
    };
    // The repository test is handed each entry's owner; the host's own
    // text is what the context keeps.
    char* const host_owner = ctx->owner;
    mss_catalog_query(ctx, tables_statement(ctx), reader);
    ctx->owner = host_owner;
    if (out_of_memory) {
        // Entries gathered before the shortage are dropped, so a partial list is not passed off as
        // the whole.
        free_tables(ctx, list);
        mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
        return;
    }
    if (!any) {
        // No rows means no list: the caller gets a null pointer, not an empty list.
        host_list_destroy(list);
        return;
    }
    // Set only now, because the repository test uses result for its own answer while the rows are
    // read.
    ctx->result = u32_from_ptr(list);
}

// Written against the table look-up alone, so that every DB-Library driver
// can share it.
void drv_list_tables_with_attributes(DriverContext* ctx) {
    mss_list_tables(ctx);
    auto* list = ptr_from_u32<HostList>(ctx->result);
    // The attributes are read only after a listing without error and with catalog_off at 0, and
    // only the first entry is handed over.
    if (list && ctx->return_code == 0 && ctx->catalog_off == 0)
        mss_read_table_attributes(ctx, static_cast<TableEntry*>(host_list_first(list)));
    if (ctx->return_code == 0 || !list) return;
    // An error in the listing or in the attribute pass gives up the entire list, including entries
    // that were read correctly.
    free_tables(ctx, list);
    ctx->result = 0;
}

// The result is one block of names laid end to end, each with its terminator, closed by an empty
// text. The names master and tempdb take 7 bytes each, and the closing zero stands at offset 14.
void mss_list_databases(DriverContext* ctx) {
    ctx->result = 0;
    if (mss_refused_without_connection(ctx)) return;
    uint32_t size = 256;
    auto* block = static_cast<char*>(host_mem_alloc(ctx->pool, size, 0));
    if (!block) {
        mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
        return;
    }
    uint32_t used = 0;
    bool out_of_memory = false;
    char name[kNameBuffer] = {};
    MssCatalogReader reader;
    reader.bind = [&name](DBPROC dbproc) { return dbbind(dbproc, 1, NTBSTRINGBIND, kNameBuffer, name) == SUCCEED; };
    reader.row = [&] {
        const uint32_t length = static_cast<uint32_t>(std::strlen(name)) + 1;
        if (out_of_memory) return;
        // Room for the name, its terminator and the closing empty text.
        if (used + length + 1 > size) {
            // One step of 256 is enough, since a name takes at most 33 bytes. With 240 bytes used,
            // a name of 15 characters needs 240 + 16 + 1 = 257, so the block grows to 512.
            auto* grown = static_cast<char*>(host_mem_realloc(ctx->pool, block, size + 256, 0));
            if (!grown) {
                out_of_memory = true;
                return;
            }
            // Replaced only after success; otherwise block still holds the old pointer, which is
            // the one freed at the end.
            block = grown;
            size += 256;
        }
        std::memcpy(block + used, name, length);
        // The count leaves out the closing zero, so the next name is written over it.
        used += length;
        // A failing row ends the result before its end is seen.
        block[used] = '\0';
    };
    reader.result_end = [&] { block[used] = '\0'; };
    mss_catalog_query(ctx, "sp_databases", reader);
    if (out_of_memory) mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
    if (used == 0 || out_of_memory) {
        host_mem_free(ctx->pool, block);
        return;
    }
    ctx->result = u32_from_ptr(block);
}

void mss_default_keywords(DriverContext* ctx) {
    ctx->result = 0;
    HostList* list = host_list_create(ctx->pool, ctx->alloc_owner);
    for (const MssDefaultKeyword& row : MSS_DEFAULT_KEYWORDS) {
        // A list that could not be created gives a null keyword, so both shortages share one
        // failure path.
        char* keyword = list ? host_mem_strdup(ctx->pool, row.keyword, ctx->alloc_owner) : nullptr;
        if (!keyword || !drv_list_append(list, keyword)) {
            // This keyword was not appended, so freeing the list would not cover it.
            host_mem_free(ctx->pool, keyword);
            if (list) drv_list_free(ctx->pool, list);
            mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
            return;
        }
    }
    ctx->result = u32_from_ptr(list);
}
