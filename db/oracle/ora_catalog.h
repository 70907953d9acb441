// The dictionary reads of the Oracle driver: table lists and look-ups
// (ora_tables.cpp); columns (ora_columns.cpp); indexes and keys
// (ora_keys.cpp); view texts (ora_view_text.cpp).
//
// Every name or pattern written between single quotes of a dictionary query
// is written as an SQL string literal (drv_append_literal).  A NULL name
// counts as empty.  Texts copied into fixed record fields are cut to the
// field.  Records and lists come from the context's pool with owner 0.
//
// Where the handlers of a command put a context field to their own use (the
// system-table and catalog-column tests take their input from first_arg,
// word_arg, text and owner), they give the host's values back before they
// return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

#include "db/common/catalog_records.h"
#include "db/common/context.h"
#include "db/common/host_services.h"

struct OciArea;

// ---- shared by the dictionary readers ----

// False, with "Not connected to the database." and return code 999, when
// the context has no connection or no open cursor.  Every handler below
// starts with it.
bool ora_catalog_connected(DriverContext* ctx);

// The owner of a request: DriverContext.owner when present and not empty,
// else user_id; never NULL.
const char* ora_request_owner(const DriverContext* ctx);

// The fetch loop over the query that ora_catalog_query left ready: row(i)
// for every row i of each block, until it answers false.  Frees the runner's
// buffers and answers the cursor's last return code; reports nothing.
uint16_t ora_catalog_fetch(DriverContext* ctx, const std::function<bool(int row)>& row);
// Column (1-based) of a row of the current block: its bytes, and in length
// their count (0 for NULL, and for a column the query does not have).
const char* ora_catalog_value(const DriverContext* ctx, int column, int row, uint16_t* length);
// A numeric column as the runner fetches it (16 bits); 0 for NULL.
int16_t ora_catalog_number(const DriverContext* ctx, int column, int row);
// A text column into a buffer of size bytes, cut to fit and NUL-terminated.
void ora_catalog_copy(const DriverContext* ctx, int column, int row, char* out, std::size_t size);
// True when the cursor's return code ends a fetch without an error (0, 1403, 1405).
inline bool ora_fetch_ended_cleanly(uint16_t code) { return code == 0 || code == 1403 || code == 1405; }

// The cursor the dictionary queries run on: the context's open cursor.
inline OciArea* ora_catalog_cursor(const DriverContext* ctx) { return ptr_from_u32<OciArea>(ctx->dbms_handle); }
// A zeroed record from the context's pool, or NULL.
template <typename T>
T* ora_new_record(DriverContext* ctx) {
    auto* r = static_cast<T*>(host_mem_alloc(ctx->pool, sizeof(T), 0));
    if (r) std::memset(r, 0, sizeof(T));
    return r;
}
// Destroys a list that never reached the host, with its records.
template <typename Free>
void ora_free_list(HostList* list, Free free_item) {
    if (!list) return;
    for (HostListNode* node = list->head; node; node = node->next) free_item(node->item);
    host_list_destroy(list);
}
// A query whose format holds %s for each name, the names written as literals.
std::string ora_with_names(const char* format, std::initializer_list<const char*> names);
// The position (from 1) of the column in a host list of ColumnEntry, by name
// without regard to case; 0 when absent.
uint16_t ora_column_position(HostList* columns, const char* name);

// ---- table lists and look-ups ----

// CMD_LIST_TABLES (7): tables and views, then synonyms, filtered by the
// TableCriteria option.
void ora_list_tables(DriverContext* ctx);
// CMD_LIST_SYSTEM_TABLES (106): the objects of SYS appended to the HostList
// in first_arg (a new list when NULL).
void ora_list_sys_tables(DriverContext* ctx);
// CMD_GET_TABLE (8) and, with attributes, CMD_GET_TABLE_ATTRIBUTES (70):
// the table text of owner owner, else the private, else the public synonym
// of that name.  A failing synonym query stops the look-up with its error.
void ora_get_table(DriverContext* ctx, bool with_attributes);
// CMD_LIST_TABLES_AND_SYNONYMS (114): every table and view, then synonyms.
void ora_list_tables_and_synonyms(DriverContext* ctx);
// CMD_COLUMN_EXISTS (111): first_arg is a host record with the table name at
// 0 (a 258-byte field) and the owner at 0x102 (read up to 129 bytes); text
// points to a pointer to the column name.  result 1 or 0.
void ora_column_exists(DriverContext* ctx);

// Fetch loops over (owner, name[, type]) and (owner, name) rows: TableEntry
// records appended to the list in first_arg, or to a new list.
void ora_fetch_table_entries(DriverContext* ctx);
void ora_fetch_synonym_entries(DriverContext* ctx);
// The repository attributes of the first entry of the list in result; a
// failed read frees the list and answers NULL with the read's error.
void ora_add_table_attributes(DriverContext* ctx);

// Room for the host's form of a table name: owner and name, both delimited.
inline constexpr std::size_t ORA_SQL_NAME_SIZE = 2 * CATALOG_NAME_SIZE + 4;
// The table name as generated SQL writes it: the host's form
// (host_format_table_name), or the name itself cut to the buffer.  Answers
// whether the host gave its form.
bool ora_table_name_for_sql(DriverContext* ctx, const char* name, char out[ORA_SQL_NAME_SIZE]);

// ---- columns, indexes, keys and view texts ----

// CMD_LIST_COLUMNS (9): first_arg the TableEntry.
void ora_list_columns(DriverContext* ctx);
// The columns of the object as "SELECT * FROM" it describes them (synonyms,
// remote objects): result the list, or NULL and return_code 0 when the
// statement does not parse.
void ora_describe_table(DriverContext* ctx, TableEntry* entry);
// CMD_GET_TABLE_AND_COLUMN_ATTRIBUTES (107): first_arg the TableEntry with its columns.
void ora_table_column_attributes(DriverContext* ctx);
// CMD_GET_COLUMN_ATTRIBUTES (64): first_arg the host's ColumnEntry, text the table name, owner.
void ora_column_attributes(DriverContext* ctx);
// CMD_LIST_INDEXES (10): text the table name; the owner of the request.
void ora_get_indexes(DriverContext* ctx);
// CMD_GET_UNIQUE_KEY (61): text the table or synonym name; the owner of the request.
void ora_get_unique_key(DriverContext* ctx);
// CMD_LIST_INDEX_KEYS (11): first_arg the IndexEntry, text the TableEntry.
void ora_list_index_keys(DriverContext* ctx);
// CMD_LIST_PRIMARY_KEY_COLUMNS (199) and CMD_LIST_FOREIGN_KEYS (200): text
// the table name, second_arg the HostList of its ColumnEntry, first_arg kept
// in the records.
void ora_list_primary_key(DriverContext* ctx);
void ora_list_foreign_keys(DriverContext* ctx);
// CMD_LIST_REFERENCING_KEYS (210): owner and text name the referenced table.
void ora_list_referencing_tables(DriverContext* ctx);
// CMD_GET_VIEW_TEXT (97): text the view, owner of the request its owner;
// sets sql_code itself.  The answer is sized for every line end it gets.
void ora_view_text(DriverContext* ctx);

// The column_number of the table's column of that name (case ignored); 0 when none.
uint16_t ora_column_number(const TableEntry* table, const char* name);
