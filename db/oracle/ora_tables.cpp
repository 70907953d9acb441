// Table lists and table look-ups from the data dictionary, filtered by the
// TableCriteria option; and the fetch loop that every dictionary reader
// shares.
#include <algorithm>
#include <cstring>

#include "db/common/drv_lists.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_catalog.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "db/oracle/ora_repository.h"
#include "platform/oci/oci.h"

namespace {

constexpr const char kUserTables[] =
    "SELECT OWNER, TABLE_NAME, TABLE_TYPE FROM SYS.ALL_CATALOG WHERE OWNER <> 'SYS' AND TABLE_TYPE IN "
    "('TABLE','VIEW')";
// The first half joins each synonym to its target in the local dictionary. The second half adds
// the synonyms that go through a database link, whose targets the join cannot be relied on to
// find; UNION drops rows that both halves give.
constexpr const char kUserSynonyms[] =
    "SELECT S.OWNER, S.SYNONYM_NAME FROM SYS.ALL_SYNONYMS S, SYS.ALL_OBJECTS O WHERE (S.TABLE_OWNER <> 'SYS' AND  "
    "O.OBJECT_NAME = S.TABLE_NAME AND  O.OWNER = S.TABLE_OWNER AND  O.OBJECT_TYPE IN ('VIEW','TABLE')) UNION SELECT "
    "Q.OWNER, Q.SYNONYM_NAME FROM SYS.ALL_SYNONYMS Q WHERE (Q.TABLE_OWNER <> 'SYS' AND  Q.DB_LINK IS NOT NULL)";
// Ends inside the WHERE clause with a blank, so that further AND conditions can be appended
// directly.
constexpr const char kCriteriaTables[] =
    "SELECT OWNER, TABLE_NAME, TABLE_TYPE FROM SYS.ALL_CATALOG WHERE OWNER <> 'SYS' ";
// Leaves its parenthesis open after an AND: a condition on O.OBJECT_TYPE must follow, and
// kLinkedSynonyms closes it.
constexpr const char kCriteriaSynonyms[] =
    "SELECT S.OWNER, S.SYNONYM_NAME FROM SYS.ALL_SYNONYMS S, SYS.ALL_OBJECTS O WHERE (S.TABLE_OWNER <> 'SYS' AND  "
    "O.OBJECT_NAME = S.TABLE_NAME AND  O.OWNER = S.TABLE_OWNER AND ";
constexpr const char kLinkedSynonyms[] =
    ") UNION SELECT Q.OWNER, Q.SYNONYM_NAME FROM SYS.ALL_SYNONYMS Q WHERE (Q.TABLE_OWNER <> 'SYS' AND  Q.DB_LINK IS "
    "NOT NULL)";
constexpr const char kSysTables[] =
    "SELECT OWNER, TABLE_NAME, TABLE_TYPE FROM SYS.ALL_CATALOG WHERE OWNER = 'SYS' AND TABLE_TYPE IN ('TABLE','VIEW')";
constexpr const char kSysSynonymsFiltered[] =
    "SELECT S.OWNER, S.SYNONYM_NAME FROM SYS.ALL_SYNONYMS S, SYS.ALL_OBJECTS O WHERE (S.TABLE_OWNER = 'SYS' AND  "
    "O.OBJECT_NAME = S.TABLE_NAME AND  O.OWNER = S.TABLE_OWNER AND  O.OBJECT_TYPE IN ('VIEW','TABLE')) UNION SELECT "
    "Q.OWNER, Q.SYNONYM_NAME FROM SYS.ALL_SYNONYMS Q WHERE (Q.TABLE_OWNER = 'SYS' AND  Q.DB_LINK IS NOT NULL)";
// Selects the same rows as kSysSynonymsFiltered; the two texts differ only in the case of one IN,
// so a change to one belongs in the other as well.
constexpr const char kSysSynonyms[] =
    "SELECT S.OWNER, S.SYNONYM_NAME FROM SYS.ALL_SYNONYMS S, SYS.ALL_OBJECTS O WHERE (S.TABLE_OWNER = 'SYS' AND  "
    "O.OBJECT_NAME = S.TABLE_NAME AND  O.OWNER = S.TABLE_OWNER AND  O.OBJECT_TYPE in ('VIEW','TABLE')) UNION SELECT "
    "Q.OWNER, Q.SYNONYM_NAME FROM SYS.ALL_SYNONYMS Q WHERE (Q.TABLE_OWNER = 'SYS' AND  Q.DB_LINK IS NOT NULL)";
constexpr const char kAllTables[] =
    "SELECT OWNER, TABLE_NAME, TABLE_TYPE FROM SYS.ALL_CATALOG WHERE TABLE_TYPE IN ('TABLE','VIEW')";
// Joins to ALL_CATALOG and has no condition on SYS, so synonyms of SYS tables are listed too, in
// step with kAllTables.
constexpr const char kAllSynonyms[] =
    "SELECT S.OWNER, S.SYNONYM_NAME FROM SYS.ALL_SYNONYMS S, SYS.ALL_CATALOG O WHERE (O.TABLE_NAME = S.TABLE_NAME "
    "AND  O.OWNER = S.TABLE_OWNER AND  O.TABLE_TYPE IN ('VIEW','TABLE')) UNION SELECT Q.OWNER, Q.SYNONYM_NAME FROM "
    "SYS.ALL_SYNONYMS Q WHERE Q.DB_LINK IS NOT NULL";

// Counts the terminating NUL, so the longest name a synonym row can carry through is 257 bytes.
constexpr std::size_t kSynonymWorkText = 258;

bool present(const char* text) { return text && *text; }

// Zeroing gives every flag the value 0 and terminates the name, which the fetch loops rely on:
// they set only the flags that apply.
TableEntry* new_table_entry(DriverContext* ctx) {
    auto* e = static_cast<TableEntry*>(host_mem_alloc(ctx->pool, sizeof(TableEntry), 0));
    if (e) std::memset(e, 0, sizeof *e);
    return e;
}

// A zeroed pool text holding the bytes.
char* pool_text(DriverContext* ctx, const char* bytes, std::size_t length) {
    auto* text = static_cast<char*>(host_mem_alloc(ctx->pool, static_cast<uint32_t>(length + 1), 0));
    if (!text) return nullptr;
    std::memset(text, 0, length + 1);
    std::memcpy(text, bytes, length);
    return text;
}

// The owner is a separate allocation from the same pool; the name is stored inside the record.
void free_table_entry(DriverContext* ctx, TableEntry* e) {
    char* owner = e->owner;
    if (owner) host_mem_free(ctx->pool, owner);
    host_mem_free(ctx->pool, e);
}

// Destroys a list of table entries that never reached the host.
void free_table_list(DriverContext* ctx, HostList* list) {
    // Only for lists created in this file's own calls. A list handed in by the caller stays the
    // caller's, even after a failure.
    if (!list) return;
    for (HostListNode* node = list->head; node; node = node->next)
        free_table_entry(ctx, static_cast<TableEntry*>(node->item));
    host_list_destroy(list);
}

// Runs a synonym query and appends its entries to the list (a new one when
// NULL).  The synonym step reports nothing: its failure only leaves the
// synonyms out.  Answers the list to give.
HostList* append_synonyms(DriverContext* ctx, char* statement, HostList* list) {
    // If the query fails, the list passed in is answered unchanged. If only the fetch fails, the
    // entries read before the failure stay in the list.
    ora_catalog_query(ctx, statement);
    if (ctx->return_code == 0) {
        ctx->first_arg = u32_from_ptr(list);
        ora_fetch_synonym_entries(ctx);
        list = ptr_from_u32<HostList>(ctx->result);
    }
    // Both are reset so that a table list already in hand is not reported as failed on account of
    // its synonyms.
    ctx->return_code = 0;
    ctx->message[0] = '\0';
    return list;
}

// Runs a table query and fetches its entries into the list (new when NULL).
// Answers false when the query failed.
bool fetch_tables(DriverContext* ctx, char* statement, HostList* list) {
    // True speaks for the query alone. A fetch that fails afterwards shows as a result of 0 with
    // return_code set, so a caller that goes on to another step has to look at those.
    ora_catalog_query(ctx, statement);
    if (ctx->return_code != 0) return false;
    ctx->first_arg = u32_from_ptr(list);
    ora_fetch_table_entries(ctx);
    return true;
}

struct TypeWords {
    bool table, view, synonym;
};

// A plain, case-sensitive search for the words: 'TABLE','VIEW' gives table and view but not
// synonym. A missing or empty text gives three times false, which the callers treat in their own
// ways.
TypeWords type_words(const char* types) {
    if (!present(types)) return {false, false, false};
    return {std::strstr(types, "TABLE") != nullptr, std::strstr(types, "VIEW") != nullptr,
            std::strstr(types, "SYNONYM") != nullptr};
}

// A pattern the table query applies: present, not empty, not led by a blank.
bool applies(const char* pattern) { return present(pattern) && pattern[0] != ' '; }

// With owner pattern APP%, no table pattern and type VIEW, the text goes on after OWNER <> 'SYS'
// with AND OWNER LIKE ('APP%') AND TABLE_TYPE = ('VIEW').
std::string criteria_table_query(const OraConnection* conn) {
    std::string sql = kCriteriaTables;
    if (applies(conn->criteria_owners)) {
        sql += "AND OWNER LIKE ('";
        drv_append_literal(sql, conn->criteria_owners);
        sql += "') ";
    }
    if (applies(conn->criteria_tables)) {
        sql += "AND TABLE_NAME LIKE ('";
        drv_append_literal(sql, conn->criteria_tables);
        sql += "') ";
    }
    // When only synonyms are asked for, 1=2 makes the query valid but empty, so the caller gets no
    // tables and no error and can go on to the synonyms. With none of the three words, tables and
    // views are both listed.
    const TypeWords w = type_words(conn->criteria_types);
    if (w.table && w.view) sql += "AND TABLE_TYPE IN ('TABLE','VIEW') ";
    else if (w.view) sql += "AND TABLE_TYPE = ('VIEW') ";
    else if (w.table) sql += "AND TABLE_TYPE = ('TABLE') ";
    else if (w.synonym) sql += "AND 1=2";
    else sql += "AND TABLE_TYPE IN ('TABLE','VIEW')";
    return sql;
}

std::string criteria_synonym_query(const OraConnection* conn) {
    std::string sql = kCriteriaSynonyms;
    // The types narrow the object behind the synonym, not the synonym. Both words or neither give
    // tables and views alike.
    const TypeWords w = type_words(conn->criteria_types);
    if (w.view && !w.table) sql += "O.OBJECT_TYPE = ('VIEW')";
    else if (w.table && !w.view) sql += "O.OBJECT_TYPE = ('TABLE')";
    else sql += "O.OBJECT_TYPE IN ('TABLE','VIEW')";
    // Tested with present() and not applies(), so a pattern led by a blank, which the table query
    // passes over, does take effect here.
    if (present(conn->criteria_owners)) {
        sql += "AND S.OWNER LIKE ('";
        drv_append_literal(sql, conn->criteria_owners);
        sql += "') ";
    }
    if (present(conn->criteria_tables)) {
        sql += "AND S.SYNONYM_NAME LIKE ('";
        drv_append_literal(sql, conn->criteria_tables);
        sql += "')";
    }
    // Has to come last, since it closes the parenthesis and starts the second half of the UNION.
    // The conditions appended above therefore belong to the first half.
    sql += kLinkedSynonyms;
    return sql;
}

// The look-up query of command 8 with one name put in place of %s.
std::string with_name(const char* format, const char* name) {
    // The format must contain %s, as the result of the search is used untested. For a format
    // ending in = '%s' and the name EMP the text ends in = 'EMP'.
    const char* at = std::strstr(format, "%s");
    std::string sql(format, at);
    drv_append_literal(sql, name);
    sql += at + 2;
    return sql;
}

}  // namespace

// ---- shared by the dictionary readers ----

bool ora_catalog_connected(DriverContext* ctx) {
    // Cleared before the test, so a reader that returns at once on false leaves a result of 0
    // behind.
    ctx->result = 0;
    if (ora_connection(ctx) && ctx->dbms_handle) return true;
    drv_load_message(ctx, ORA_STR_NOT_CONNECTED, 254);
    ctx->return_code = STATUS_MESSAGE;
    return false;
}

// Falls back from the requested owner to the user of the connection and then to an empty text, so
// callers need no test for NULL.
const char* ora_request_owner(const DriverContext* ctx) {
    if (present(ctx->owner)) return ctx->owner;
    return ctx->user_id ? ctx->user_id : "";
}

// Fetches batch by batch and hands each row number, counted from 0 within its batch, to the
// callback; false from it ends the whole fetch. The callback must copy what it wants to keep,
// because the next ofen fills the same buffers again. The query is freed before the return, and
// the answer is the cursor's return code, which callers use to tell a full read from a failed one.
uint16_t ora_catalog_fetch(DriverContext* ctx, const std::function<bool(int row)>& row) {
    OciArea* cursor = ora_catalog_cursor(ctx);
    const OraCatalogQuery& q = ora_connection(ctx)->catalog_query;
    uint16_t seen = 0;  // the runner counts rows in 16 bits
    for (bool more = true; more;) {
        ofen(cursor, q.rows_per_fetch);
        // The cursor counts rows over all fetches, so the new ones are the difference. With
        // batches of 100 and 250 rows in all, the count goes 100, 200, 250 and fresh is 100, 100,
        // 50. The 16-bit cast keeps this right past the wrap: with seen at 65500, a count of 65600
        // still gives 100.
        const uint16_t fresh = static_cast<uint16_t>(cursor->rows_processed - seen);
        const uint16_t code = cursor->return_code;
        if (!ora_fetch_ended_cleanly(code) || fresh == 0) break;
        // Keeps the row number inside the buffers, which hold rows_per_fetch rows.
        const int rows = std::min<int>(fresh, q.rows_per_fetch);
        for (int i = 0; i < rows && more; ++i) more = row(i);
        seen = static_cast<uint16_t>(cursor->rows_processed);
        // Tested after the rows were handed out, because the fetch that reports the end can still
        // bring the last, partly filled batch.
        if (code == ORA_ERR_NO_DATA) break;
    }
    ora_catalog_query_free(ctx);
    return cursor->return_code;
}

// Columns count from 1, rows from 0. The answer points into the fetch buffer, is not terminated
// and is good only until the next fetch or the freeing of the query, so the length must be used. A
// column or row out of range gives an empty text with length 0.
const char* ora_catalog_value(const DriverContext* ctx, int column, int row, uint16_t* length) {
    const OraCatalogQuery& q = ora_connection(ctx)->catalog_query;
    *length = 0;
    if (column < 1 || column > q.column_count || !q.data || row < 0 || row >= q.rows_per_fetch) return "";
    std::size_t offset = 0;
    // The buffer holds one column after another, each with room for a whole batch. With sizes 30,
    // 30 and 10 and 100 rows per fetch, column 3 of row 2 lies at 3000 + 3000 + 20 = 6020.
    for (int k = 0; k < column - 1; ++k) offset += static_cast<std::size_t>(q.sizes[k]) * q.rows_per_fetch;
    // The reported length is capped at this width, so a longer value cannot lead the reader into
    // the next row's cell.
    const int32_t width = q.sizes[column - 1];
    offset += static_cast<std::size_t>(width) * row;
    *length = static_cast<uint16_t>(std::min<int32_t>(q.return_lengths[column - 1][row], width));
    return static_cast<const char*>(q.data) + offset;
}

int16_t ora_catalog_number(const DriverContext* ctx, int column, int row) {
    uint16_t length = 0;
    const char* value = ora_catalog_value(ctx, column, row, &length);
    // A value shorter than two bytes, such as an empty one, counts as 0.
    if (length < sizeof(int16_t)) return 0;
    int16_t number = 0;
    // Copied byte by byte, since the cell's offset need not be aligned for a 16-bit read.
    std::memcpy(&number, value, sizeof number);
    return number;
}

void ora_catalog_copy(const DriverContext* ctx, int column, int row, char* out, std::size_t size) {
    // Without this test size - 1 would wrap round to a huge length. Otherwise a value that is too
    // long is cut and still terminated.
    if (size == 0) return;
    uint16_t length = 0;
    const char* value = ora_catalog_value(ctx, column, row, &length);
    const std::size_t n = std::min<std::size_t>(length, size - 1);
    std::memcpy(out, value, n);
    out[n] = '\0';
}

// ---- table lists and look-ups ----

void ora_fetch_table_entries(DriverContext* ctx) {
    // Reads the rows of an open query into the list in first_arg, or into a new one when it is 0.
    // The result is the list only if the fetch ran to its end and brought at least one row. No
    // rows at all gives 0 without an error, even for a list handed in, which then still exists and
    // is still the caller's.
    ctx->return_code = 0;
    // Both fields serve as arguments of ora_is_catalog_table for every row, so the caller's values
    // are set aside here and put back after the loop.
    const uint32_t caller_first_arg = ctx->first_arg;
    char* const caller_owner = ctx->owner;
    HostList* given = ptr_from_u32<HostList>(ctx->first_arg);
    HostList* list = given ? given : host_list_create(ctx->pool, 0);
    int rows = 0;
    bool out_of_memory = !list;
    const uint16_t code = out_of_memory ? 0 : ora_catalog_fetch(ctx, [&](int row) {
        TableEntry* e = new_table_entry(ctx);
        uint16_t length = 0;
        const char* owner = ora_catalog_value(ctx, 1, row, &length);
        char* owner_text = e ? pool_text(ctx, owner, length) : nullptr;
        // Covers both allocations: owner_text is also NULL when the entry itself could not be
        // made.
        if (!owner_text) {
            if (e) host_mem_free(ctx->pool, e);
            out_of_memory = true;
            return false;
        }
        ora_fold_case(ctx, owner_text, false);
        e->owner = owner_text;
        ora_catalog_copy(ctx, 2, row, e->name, sizeof e->name);
        ora_fold_case(ctx, e->name, false);

        ctx->first_arg = u32_from_ptr(e);  // its name leads the record
        ctx->owner = owner_text;
        ora_is_catalog_table(ctx);
        // The test answers in ctx->result, which is why the list is put there only after the loop.
        if (ctx->result == 1) e->is_system = 1;

        const char* type = ora_catalog_value(ctx, 3, row, &length);
        // A type that begins with T is a table; anything else, an empty type included, counts as a
        // view. The synonym look-ups of ora_get_table select two columns, so their entries keep
        // is_view at 0.
        if (ora_connection(ctx)->catalog_query.column_count >= 3) e->is_view = length > 0 && type[0] == 'T' ? 0 : 1;
        if (!drv_list_append(list, e)) {
            // The entry is not in the list yet, so freeing the list would not reach it.
            free_table_entry(ctx, e);
            out_of_memory = true;
            return false;
        }
        ++rows;
        return true;
    });
    // If no list could be made, the fetch did not run and the query is still open at this point.
    if (out_of_memory) ora_catalog_query_free(ctx);
    ctx->first_arg = caller_first_arg;
    ctx->owner = caller_owner;

    if (!out_of_memory && code == ORA_ERR_NO_DATA && rows > 0) {
        ctx->result = u32_from_ptr(list);
        return;
    }
    ctx->result = 0;
    // A new list is freed with the entries read so far; a given one keeps them.
    if (!given) free_table_list(ctx, list);
    if (out_of_memory) drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
    else if (!ora_fetch_ended_cleanly(code)) ora_set_error(ctx, ora_catalog_cursor(ctx));
}

// Differs from ora_fetch_table_entries in its answer: the result is the list even when no row came
// or the fetch stopped halfway, so that append_synonyms does not lose the entries that were there
// before.
void ora_fetch_synonym_entries(DriverContext* ctx) {
    ctx->return_code = 0;
    HostList* given = ptr_from_u32<HostList>(ctx->first_arg);
    HostList* list = given ? given : host_list_create(ctx->pool, 0);
    if (!list) {
        ctx->result = 0;
        // The fetch loop, which otherwise frees the query, is not reached on this path.
        ora_catalog_query_free(ctx);
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        return;
    }
    bool out_of_memory = false;
    ora_catalog_fetch(ctx, [&](int row) {
        char owner[kSynonymWorkText] = "";
        char name[kSynonymWorkText] = "";
        for (auto [column, text] : {std::pair{1, owner}, std::pair{2, name}}) {
            uint16_t length = 0;
            const char* value = ora_catalog_value(ctx, column, row, &length);
            // A value of 258 bytes or more is not cut but left out, and the text stays empty; at
            // 257 the NUL just fits.
            if (length < kSynonymWorkText) {
                std::memcpy(text, value, length);
                text[length] = '\0';
            }
        }
        ora_fold_case(ctx, owner, false);
        ora_fold_case(ctx, name, false);
        TableEntry* e = new_table_entry(ctx);
        char* owner_text = e ? host_mem_strdup(ctx->pool, owner, 0) : nullptr;
        if (!owner_text) {
            if (e) host_mem_free(ctx->pool, e);
            out_of_memory = true;
            return false;
        }
        e->owner = owner_text;
        // Copies at most one byte less than the field holds; the NUL after it comes from the
        // zeroed entry.
        std::memcpy(e->name, name, strnlen(name, sizeof e->name - 1));
        e->is_synonym = 1;
        if (!drv_list_append(list, e)) {
            free_table_entry(ctx, e);
            out_of_memory = true;
            return false;
        }
        return true;
    });
    if (out_of_memory) {
        ora_catalog_query_free(ctx);
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
    }
    ctx->result = u32_from_ptr(list);
}

// Completes the first entry of the list in ctx->result, or passes NULL for an empty list. The list
// is held aside meanwhile and put back on success. On failure it is freed and the result is 0,
// with return_code left for the caller.
void ora_add_table_attributes(DriverContext* ctx) {
    HostList* list = ptr_from_u32<HostList>(ctx->result);
    TableEntry* first = list && list->head ? static_cast<TableEntry*>(list->head->item) : nullptr;
    ora_table_attributes(ctx, first);
    if (ctx->return_code == 0) {
        ctx->result = u32_from_ptr(list);
        return;
    }
    ctx->result = 0;
    free_table_list(ctx, list);
}

void ora_list_tables(DriverContext* ctx) {
    if (!ora_catalog_connected(ctx)) return;
    OraConnection* conn = ora_connection(ctx);
    // Without the criteria option the fixed queries run and synonyms are added only to a list that
    // has tables. With it, synonyms are looked up even when no table matched.
    if (!conn->table_criteria) {
        // A copy, because the query call takes a writable text and the constant must not be handed
        // to it.
        std::string tables = kUserTables;
        if (!fetch_tables(ctx, tables.data(), nullptr)) return;
        HostList* list = ptr_from_u32<HostList>(ctx->result);
        if (!list) return;  // without tables no synonyms are listed
        std::string synonyms = kUserSynonyms;
        append_synonyms(ctx, synonyms.data(), list);
        ctx->result = u32_from_ptr(list);
        return;
    }
    std::string tables = criteria_table_query(conn);
    if (!fetch_tables(ctx, tables.data(), nullptr) || ctx->return_code != 0) return;
    HostList* list = ptr_from_u32<HostList>(ctx->result);
    // Empty types mean every kind, so synonyms are left out only when types are given and do not
    // name them. The result then remains the table list.
    if (present(conn->criteria_types) && !type_words(conn->criteria_types).synonym) return;
    std::string synonyms = criteria_synonym_query(conn);
    // The list may be NULL here, as after the 1=2 query; the synonym fetch then starts a new one.
    ctx->result = u32_from_ptr(append_synonyms(ctx, synonyms.data(), list));
}

void ora_list_sys_tables(DriverContext* ctx) {
    if (!ora_catalog_connected(ctx)) return;
    OraConnection* conn = ora_connection(ctx);
    // The caller may pass a list to extend, so the SYS tables can follow entries that are already
    // in it.
    HostList* given = ptr_from_u32<HostList>(ctx->first_arg);
    std::string tables = kSysTables;
    if (!fetch_tables(ctx, tables.data(), given) || ctx->return_code != 0) return;
    HostList* list = ptr_from_u32<HostList>(ctx->result);
    std::string synonyms;
    if (conn->table_criteria) {
        // Here the criteria must name synonyms outright: empty types end the listing with the
        // tables, unlike in ora_list_tables.
        if (!type_words(conn->criteria_types).synonym) return;
        synonyms = kSysSynonymsFiltered;
        // A fetch without rows answers 0 although the given list is intact, so the synonyms are
        // appended to that list again and it becomes the result.
        if (!list) list = given;
    } else {
        if (!list) return;
        synonyms = kSysSynonyms;
    }
    ctx->result = u32_from_ptr(append_synonyms(ctx, synonyms.data(), list));
}

// Looks for a table or view of the given owner first and turns to synonyms only if none was found.
// No match at all leaves a result of 0 without an error.
void ora_get_table(DriverContext* ctx, bool with_attributes) {
    if (!ora_catalog_connected(ctx)) return;
    std::string sql =
        "SELECT OWNER, TABLE_NAME, TABLE_TYPE FROM SYS.ALL_CATALOG WHERE TABLE_TYPE IN ('TABLE','VIEW')AND OWNER = '";
    drv_append_literal(sql, ctx->owner);
    sql += "' AND TABLE_NAME = '";
    drv_append_literal(sql, ctx->text);
    sql += "'";
    if (!fetch_tables(ctx, sql.data(), nullptr)) return;
    // Synonyms of ordinary owners are tried before the PUBLIC ones, so a private synonym wins over
    // a public one of the same name, as in Oracle's own name resolution.
    for (const char* synonym_query :
         {"SELECT OWNER,SYNONYM_NAME FROM SYS.ALL_SYNONYMS WHERE OWNER <> 'PUBLIC' AND SYNONYM_NAME = '%s'",
          "SELECT OWNER,SYNONYM_NAME FROM SYS.ALL_SYNONYMS WHERE OWNER = 'PUBLIC' AND SYNONYM_NAME = '%s'"}) {
        // Stops at the first hit, and also at a failed fetch, so that a later query cannot cover
        // up the error.
        if (ctx->result || ctx->return_code != 0) break;
        std::string synonyms = with_name(synonym_query, ctx->text);
        if (!fetch_tables(ctx, synonyms.data(), nullptr)) return;
    }
    // Attributes are read only for an entry that was found and only while catalog_off is not set.
    if (with_attributes && ctx->result && !ctx->catalog_off) ora_add_table_attributes(ctx);
}

void ora_list_tables_and_synonyms(DriverContext* ctx) {
    if (!ora_catalog_connected(ctx)) return;
    std::string tables = kAllTables;
    if (!fetch_tables(ctx, tables.data(), nullptr)) return;
    HostList* list = ptr_from_u32<HostList>(ctx->result);
    // Without any table or view the synonym query is not run, and the result stays 0.
    if (!list) return;
    std::string synonyms = kAllSynonyms;
    append_synonyms(ctx, synonyms.data(), list);
    ctx->result = u32_from_ptr(list);
}

void ora_column_exists(DriverContext* ctx) {
    ctx->return_code = 0;
    if (!ora_catalog_connected(ctx)) return;
    // The record begins with the table name and has the owner at offset 0x102. Both are read with
    // a length limit, so a field filled to its end needs no NUL.
    const char* record = ptr_from_u32<const char>(ctx->first_arg);
    const std::string table = record ? std::string(record, strnlen(record, 2 * CATALOG_NAME_SIZE)) : "";
    const std::string owner = record ? std::string(record + 0x102, strnlen(record + 0x102, CATALOG_NAME_SIZE)) : "";
    // The text field holds the address of a pointer to the column name here, not the name itself,
    // hence the extra dereference below.
    const char* const* column = reinterpret_cast<const char* const*>(ctx->text);
    std::string sql = "SELECT TABLE_NAME FROM SYS.ALL_TAB_COLUMNS  WHERE OWNER = '";
    drv_append_literal(sql, owner.c_str());
    sql += "' AND TABLE_NAME = '";
    drv_append_literal(sql, table.c_str());
    sql += "' AND COLUMN_NAME = '";
    drv_append_literal(sql, column ? *column : nullptr);
    sql += "'";
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code != 0) return;
    bool found = false;
    // The callback keeps answering true although one row would settle the question: the result is
    // 1 only when the code is ORA_ERR_NO_DATA, so the fetch has to run to its end.
    const uint16_t code = ora_catalog_fetch(ctx, [&found](int) {
        found = true;
        return true;
    });
    ctx->result = code == ORA_ERR_NO_DATA && found ? 1 : 0;
    if (!ora_fetch_ended_cleanly(code)) ora_set_error(ctx, ora_catalog_cursor(ctx));
}

// True means the host formatted the name; false means out holds the plain name, cut to
// ORA_SQL_NAME_SIZE - 1 bytes, or an empty text for NULL. The array bound in the parameter is not
// enforced by the language, so the caller must really provide that much room.
bool ora_table_name_for_sql(DriverContext* ctx, const char* name, char out[ORA_SQL_NAME_SIZE]) {
    // Cleared first, since an out that is still empty after the call is the sign that the host
    // gave no name.
    out[0] = '\0';
    host_format_table_name(ctx, name, out);
    if (out[0]) return true;
    const char* source = name ? name : "";
    const std::size_t n = strnlen(source, ORA_SQL_NAME_SIZE - 1);
    std::memcpy(out, source, n);
    out[n] = '\0';
    return false;
}
