// The system-catalog reads of tables, columns, synonyms, view texts and
// databases, answered from the catalog tables owned by "informix" through
// static statements whose "?" marks take the host's names as values; and
// the cursor pattern, host variables and records every catalog read shares.
#include "db/informix/inf_catalog.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>

#include "db/common/commands.h"
#include "db/common/drv_lists.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/informix/inf_fetch.h"
#include "db/informix/inf_types.h"

namespace {

// The select list is in the order InfTableRow::bind adds its outputs, since values are matched to
// host variables by position. There is no "order by", so the rows come in whatever order the
// server gives them.
constexpr char kAllTables[] =
    " select owner , tabname , ncols , tabtype , tabid from 'informix' . systables WHERE 'informix' . systables . "
    "tabname <> ' VERSION'";
constexpr char kOneTable[] =
    " select owner , tabname , ncols , tabtype , tabid from 'informix' . systables where owner = ? and tabname = ?";
// Here the name comes before the owner, the reverse of kOneTable. The inputs are bound by
// position, so inf_table_id adds them in this order, and swapping one side alone would look for a
// table named after its owner.
constexpr char kTableId[] = " select tabid from 'informix' . systables where tabname = ? and owner = ?";
constexpr char kColumns[] =
    " select colname , coltype , collength , colno from 'informix' . syscolumns where tabid = ? order by colno";
constexpr char kColumnDefault[] = " select type , default from 'informix' . sysdefaults where tabid = ? and colno = ?";
constexpr char kSynonym[] =
    " select servername , dbname , owner , tabname , btabid from 'informix' . syssyntable where tabid = ?";
constexpr char kSynonymBase[] = " select tabname , owner from 'informix' . systables where tabid = ?";
constexpr char kColumnExists[] =
    " select colname from 'informix' . syscolumns where colname = ? and tabid = ( select tabid from 'informix' . "
    "systables where 'informix' . systables . tabname = ? and 'informix' . systables . owner = ? )";
constexpr char kViewText[] =
    " select seqno , viewtext from 'informix' . sysviews where tabid = ( select tabid from 'informix' . systables "
    "where 'informix' . systables . tabname = ? and 'informix' . systables . owner = ? )";

// syscolumns.coltype carries this flag added on top of the type code, so column_entry has to take
// it off before the code can be looked up.
constexpr int16_t kNotNullFlag = ESQL_SQL_NOT_NULL;
constexpr uint16_t kNullable = 20;
constexpr uint16_t kNotNull = 21;
constexpr uint8_t kFloatingScale = 255;

// sysdefaults.default is 256 characters; a view text comes in pieces of 64.
constexpr uint16_t kDefaultTextSize = 257;
constexpr uint16_t kViewPieceSize = 65;

// The database names the client lists, and the area they come in.
constexpr int kMostDatabases = 100;
constexpr int kDatabaseArea = 1900;
constexpr std::size_t kDatabaseBlock = 2100;
// "Database not selected": the listing needs no open database.
constexpr int32_t kNoDatabaseSelected = -349;

// Reads the global communication area, which the next ESQL call overwrites, so the test belongs
// directly after the call it judges.
bool code_is(int32_t code) { return esql_sqlca.sqlcode == code; }

// A pool text of owner `owner`, or null.
char* owned_copy(DriverContext* ctx, std::string_view text, uint32_t owner) {
    // The view need not end in a NUL, so one byte more than its size is taken and the terminator
    // is written by hand.
    auto* copy = static_cast<char*>(host_mem_alloc(ctx->pool, static_cast<uint32_t>(text.size() + 1), owner));
    if (!copy) return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// The system-table test, through the fields it reads.
bool is_catalog_table(DriverContext* ctx, const char* name, const char* owner) {
    // inf_is_catalog_table takes its arguments from the context and answers in ctx->result. The
    // running command's own values share those fields, so they are saved here and put back before
    // returning.
    const uint32_t first = ctx->first_arg, second = ctx->second_arg, result = ctx->result;
    ctx->first_arg = u32_from_ptr(name);
    ctx->second_arg = u32_from_ptr(owner);
    inf_is_catalog_table(ctx);
    const bool catalog = ctx->result != 0;
    ctx->first_arg = first;
    ctx->second_arg = second;
    ctx->result = result;
    return catalog;
}

// The repository-column test, through the fields it reads.
bool is_catalog_column(DriverContext* ctx, const char* column, char* table) {
    const uint32_t first = ctx->first_arg, result = ctx->result;
    char* text = ctx->text;
    ctx->first_arg = u32_from_ptr(column);
    ctx->text = table;
    // Cleared first so that a value left by the running command cannot be taken for a yes. As in
    // is_catalog_table, the borrowed fields are restored afterwards.
    ctx->result = 0;
    inf_is_catalog_column(ctx);
    const bool catalog = ctx->result != 0;
    ctx->first_arg = first;
    ctx->text = text;
    ctx->result = result;
    return catalog;
}

// ---- columns ----

struct ColumnRow {
    // These buffers are bound once and overwritten by each fetch, so column_entry must copy
    // whatever the list is to keep.
    char name[CATALOG_NAME_SIZE];
    int16_t type;
    int16_t length;
    int16_t number;
};

// Takes the two texts rather than the ColumnEntry because inf_list_add may already have freed the
// record when they have to go. Either may be null.
void free_column_texts(HostPool* pool, char* name, char* default_value) {
    if (name) host_mem_free(pool, name);
    if (default_value) host_mem_free(pool, default_value);
}

void free_column_list(HostPool* pool, HostList* list) {
    // The texts hang off the entries, so this walk has to come before drv_list_free, after which
    // the nodes can no longer be followed.
    for (HostListNode* node = list->head; node; node = node->next) {
        auto* column = static_cast<ColumnEntry*>(node->item);
        free_column_texts(pool, column->name, column->default_value);
    }
    drv_list_free(pool, list);
}

// The text a stored default stands for: the literal itself, or the word
// of its kind; none for a kind it does not know.
std::optional<std::string_view> default_text(std::string_view kind, std::string_view literal) {
    struct Word {
        const char* kind;
        const char* text;
    };
    static constexpr Word kWords[] = {{"U", "USER"}, {"C", "CURRENT"}, {"N", "NULL"},
                                      {"T", "TODAY"}, {"S", "DBSERVERNAME"}};
    // The comparison needs a NUL-terminated string, which a view does not promise. Example: kind
    // "T" gives "TODAY", while kind "L" with the literal "0.00" gives "0.00".
    const std::string type(kind);
    // This view still points into the caller's fetch buffer, so read_default copies it to the pool
    // before that buffer goes out of scope.
    if (drv_equal_ignoring_case(type.c_str(), "L")) return literal;
    for (const Word& word : kWords)
        if (drv_equal_ignoring_case(type.c_str(), word.kind)) return word.text;
    return std::nullopt;
}

// The column's stored default, when it has one; false when the pool had
// no room for its text.
bool read_default(DriverContext* ctx, ColumnEntry* column, int32_t table_id) {
    // The statement takes the column number as a short, and the item holds an address rather than
    // a value, so a local of that type must live until the select has run.
    int16_t number = static_cast<int16_t>(column->column_number);
    char kind[2] = {}, literal[kDefaultTextSize] = {};
    InfHostVariables input, output;
    input.long_in(&table_id);
    input.short_in(&number);
    output.text_out(kind, sizeof kind);
    output.text_out(literal, sizeof literal);
    // Having no stored default is the ordinary case and counts as success, with default_value left
    // null by the zeroed record. The same holds for a kind default_text does not know; false is
    // kept for a full pool.
    if (!inf_select_row(kColumnDefault, &input, output)) return true;
    const std::optional<std::string_view> text = default_text(inf_fetched_text(kind), inf_fetched_text(literal));
    if (!text) return true;
    column->default_value = owned_copy(ctx, *text, ctx->alloc_owner);
    return column->default_value != nullptr;
}

// Length and scale by the column type: DECIMAL and MONEY hold precision and
// scale in the bytes of collength, VARCHAR its maximum in the low byte.
void set_length(ColumnEntry* column, uint16_t column_type, uint16_t collength) {
    // Goes by column->type_id, so the type must be final before this is called. A type without a
    // row, or with a default length of 0 in its row, is marked as having no length.
    const InfTypeInfo* info = inf_type_row(column->type_id);
    if (!info || info->default_length == 0) {
        column->has_length = 0;
        return;
    }
    column->has_length = 1;
    // DECIMAL(8,2) is stored as 0x0802, giving length 8 and scale 2. A floating DECIMAL(16) is
    // 0x10FF, giving length 16 and, because 255 means no fixed scale, scale 0. VARCHAR(40,10) is
    // 0x0A28: the low byte gives the maximum 40, and the reserved 10 in the high byte is dropped.
    const uint8_t high = static_cast<uint8_t>(collength >> 8), low = static_cast<uint8_t>(collength & 0xFF);
    switch (column_type) {
        case ESQL_SQL_DECIMAL:
        case ESQL_SQL_MONEY:
            column->length = high;
            column->scale = low == kFloatingScale ? 0 : low;
            return;
        case ESQL_SQL_VARCHAR: column->length = low; return;
        default: column->length = collength; return;
    }
}

// Turns the fetched row into a pool record that owns its name and default text. Null means the
// pool ran out, and whatever had been allocated is freed by then, so the caller has nothing to
// clean up.
ColumnEntry* column_entry(DriverContext* ctx, TableEntry* table, const ColumnRow& row) {
    auto* column = inf_new_record<ColumnEntry>(ctx);
    if (!column) return nullptr;
    column->name = static_cast<char*>(inf_new_record(ctx, CATALOG_NAME_SIZE));
    if (!column->name) {
        host_mem_free(ctx->pool, column);
        return nullptr;
    }
    drv_copy_bounded(column->name, CATALOG_NAME_SIZE, inf_fetched_text(row.name));
    column->table = table;
    uint16_t column_type = static_cast<uint16_t>(row.type);
    column->nullable = kNullable;
    // The flag is removed from the local copy before the type look-ups and set_length, which
    // compare against bare type codes.
    if (row.type >= kNotNullFlag) {
        column->nullable = kNotNull;
        column_type = static_cast<uint16_t>(column_type - kNotNullFlag);
    }
    const uint16_t collength = static_cast<uint16_t>(row.length);
    column->type_id = inf_type_of_column_type(column_type);
    column->host_type = inf_host_type_of(column->type_id);
    // A DATETIME's collength encodes its qualifier. When that maps to a time of day, both the host
    // type and the type id are changed, and this must precede set_length, which reads the type id.
    if (column->host_type == INF_HOST_DATETIME && inf_datetime_type_id(collength) == INF_TYPE_TIME) {
        column->host_type = INF_HOST_TIME;
        column->type_id = INF_TYPE_TIME;
    }
    if (column->type_id == INF_TYPE_SERIAL) column->is_identity = 1;
    set_length(column, column_type, collength);
    column->column_number = static_cast<uint16_t>(row.number);
    // The table name has to be in place before the next line, which hands this very buffer to the
    // repository-column test.
    drv_copy_bounded(column->table_name, sizeof column->table_name, table->name);
    column->is_catalog_column = is_catalog_column(ctx, column->name, column->table_name) ? 1 : 0;
    if (read_default(ctx, column, table->table_id)) return column;
    // read_default fails when its copy could not be made, so default_value is still null and the
    // name and the record are what is left to free.
    free_column_texts(ctx->pool, column->name, nullptr);
    host_mem_free(ctx->pool, column);
    return nullptr;
}

// Host types whose described length counts a terminator, and those
// described at twice their size.
void adjust_described_length(ColumnEntry* column) {
    // A CHAR described as 21 bytes becomes length 20, and a DECIMAL described as 16 becomes 8,
    // which brings described columns into line with the lengths set_length takes from the catalog.
    switch (column->host_type) {
        case INF_HOST_CHAR:
        case INF_HOST_VARCHAR: column->length -= 1; return;
        case INF_HOST_DECIMAL:
        case INF_HOST_MONEY: column->length /= 2; return;
        default: return;
    }
}

// A table the catalog has no columns for (a synonym of a table of another
// database): the columns its "select *" describes.
HostList* describe_by_select(DriverContext* ctx, TableEntry* table) {
    std::string sql = "select * from ";
    if (!inf_append_qualified_name(sql, table->owner, table->name)) return nullptr;
    // inf_prepare reads its statement from ctx->text, so the caller's pointer is set aside. It is
    // put back before the return code is looked at, so that a failed prepare does not leave the
    // context pointing into the local string.
    char* text = ctx->text;
    const uint16_t word = ctx->word_arg;
    ctx->text = sql.data();
    inf_prepare(ctx);
    ctx->text = text;
    if (ctx->return_code != STATUS_OK) return nullptr;
    ctx->word_arg = 0;
    inf_describe_results(ctx);
    ctx->word_arg = word;
    HostList* columns = ctx->column_list;
    if (ctx->return_code != STATUS_OK || !columns || host_list_count(columns) == 0) return nullptr;
    // The list now belongs to this function's caller. Detaching it from the context keeps two
    // owners from holding the same list.
    ctx->column_list = nullptr;
    // The catalog gave no columns, so the count and the synonym mark are corrected in the caller's
    // TableEntry as well.
    table->column_count = host_list_count(columns);
    table->is_synonym = 1;
    uint16_t number = 0;
    for (HostListNode* node = columns->head; node; node = node->next) {
        auto* column = static_cast<ColumnEntry*>(node->item);
        // The description is numbered here by position, starting at 1.
        column->column_number = ++number;
        adjust_described_length(column);
        column->table = table;
        drv_copy_bounded(column->table_name, sizeof column->table_name, table->name);
    }
    return columns;
}

// ---- view text ----

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// Where the first "select" of the text ends, case aside, its letters
// possibly split by line ends where the catalog cut the text into pieces;
// npos when there is none.
std::size_t select_end(const std::string& text) {
    static constexpr std::string_view kWord = "select";
    // Each position is tried as the start of the word. For "sel\r\nect * from t", three letters
    // match, the two line ends are skipped, three more match, and the answer is 8, the index of
    // the blank after the word.
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::size_t i = at, matched = 0;
        while (i < text.size() && matched < kWord.size()) {
            // Line ends are passed over only inside a started word. Those before it cannot begin a
            // match, and those after it stay in the text because the loop ends at the sixth
            // letter.
            if (matched > 0 && is_line_end(text[i])) {
                ++i;
                continue;
            }
            if (std::tolower(static_cast<unsigned char>(text[i])) != kWord[matched]) break;
            ++matched;
            ++i;
        }
        if (matched == kWord.size()) return i;
    }
    return std::string::npos;
}

// From its query on, "select" written whole and in lower case; a ";" at the
// end (before blanks and line ends) becomes a blank.
void shape_view_text(std::string& text) {
    // Everything before the query, such as the "create view" heading, is dropped, and a word split
    // by line ends is made whole. Without a "select" the text stays as it is.
    if (const std::size_t end = select_end(text); end != std::string::npos) text = "select" + text.substr(end);
    // Testing before the decrement lets the unsigned index reach 0 and stop, and an empty text
    // skips the loop. In "select a from t;\r\n" the scan passes the line ends, blanks the ";" and
    // stops; a ";" further inside is not touched.
    for (std::size_t i = text.size(); i-- > 0;) {
        const char c = text[i];
        if (c == ' ' || is_line_end(c) || c == '\0') continue;
        if (c == ';') text[i] = ' ';
        break;
    }
}

}  // namespace

// ---- what every catalog read shares ----

void InfHostVariables::add(uint16_t type, uint16_t length, const void* data) {
    // kMost bounds the fixed arrays, and an item beyond it is not added.
    if (descriptor.count >= kMost) return;
    const int i = descriptor.count;
    items[i].type = type;
    items[i].length = length;
    // One item type serves both directions, hence the cast; input data is only read. The item
    // keeps the address, so the caller's variable must outlive the statement.
    items[i].data = static_cast<char*>(const_cast<void*>(data));
    // The items point at this object's own indicators, and the descriptor at its own items. A copy
    // of the object would still refer to the original's arrays, so it is passed by reference.
    items[i].indicator = &indicators[i];
    descriptor.count = static_cast<int16_t>(i + 1);
    descriptor.items = items;
}

void InfHostVariables::text_in(const char* text) {
    const char* value = drv_or_empty(text);
    // The length counts the NUL and is capped at 65535, the most its 16-bit field can hold. The
    // text is not copied.
    add(ESQL_C_CHAR, static_cast<uint16_t>(std::min<std::size_t>(std::strlen(value) + 1, UINT16_MAX)), value);
}
void InfHostVariables::long_in(const int32_t* value) { add(ESQL_C_LONG, sizeof *value, value); }
void InfHostVariables::short_in(const int16_t* value) { add(ESQL_C_SHORT, sizeof *value, value); }
void InfHostVariables::text_out(char* buffer, uint16_t size) { add(ESQL_C_CHAR, size, buffer); }
void InfHostVariables::long_out(int32_t* value) { add(ESQL_C_LONG, sizeof *value, value); }
void InfHostVariables::short_out(int16_t* value) { add(ESQL_C_SHORT, sizeof *value, value); }

int inf_read_cursor(const InfCursor& cursor, InfHostVariables* input, InfHostVariables& output,
                    const std::function<bool()>& row, bool* opened) {
    int rows = 0;
    if (opened) *opened = false;
    // If the prepare fails, nothing has been declared yet, so the function can return at once and
    // leave the failure in the communication area.
    if (cursor.statement) {
        esql_prepare(cursor.statement, cursor.text);
        if (!code_is(0)) return rows;
        esql_declare(cursor.name, cursor.statement, 0);
    } else {
        esql_declare_static(cursor.name, cursor.text);
    }
    const bool declared = code_is(0);
    if (declared) esql_open(cursor.name, input ? input->get() : nullptr);
    // The code is judged only when an OPEN was attempted; after a failed DECLARE it would be that
    // statement's code.
    const bool open = declared && code_is(0);
    if (opened) *opened = open;
    // A row's own look-ups leave their codes: only the fetch's ends the reads.
    while (open) {
        esql_fetch(cursor.name, ESQL_FETCH_NEXT, output.get());
        // End of data and a real failure both leave the loop here, and the sign of the code tells
        // them apart later.
        if (!code_is(0)) break;
        ++rows;
        // A row that stops the reads has already been counted, so a caller can fetch a single row,
        // return false and test for a count above 0.
        if (!row()) break;
    }
    // A cursor left open or declared would refuse the next read's DECLARE.
    const EsqlSqlca outcome = esql_sqlca;
    // Closing comes before freeing, and each step runs only for what was reached.
    if (open) esql_close(cursor.name);
    if (cursor.statement) esql_free(cursor.statement);
    if (declared) esql_free(cursor.name);
    // The clean-up calls overwrite the communication area, so a failure of the reads is put back.
    // "Not found" is not restored, which is why callers test for a negative code or count the
    // rows.
    if (outcome.sqlcode < 0) esql_sqlca = outcome;
    return rows;
}

bool inf_select_row(const char* text, InfHostVariables* input, InfHostVariables& output) {
    esql_select_into(text, input ? input->get() : nullptr, output.get());
    // No row and a failed statement both answer false; a caller that must tell them apart has to
    // look at the communication area.
    return code_is(0);
}

void inf_end_catalog_read(DriverContext* ctx) {
    // The failure is taken over before the commit step, since further ESQL calls would replace its
    // code.
    if (esql_sqlca.sqlcode < 0) inf_set_error_from_sqlca(ctx);
    inf_commit(ctx);
}

std::string_view inf_fetched_text(const char* buffer, std::size_t size) {
    // strnlen keeps the scan inside the buffer even when it holds no NUL. The result is a view
    // into the buffer, so the next fetch changes it.
    return drv_trim_trailing_blanks(std::string_view(buffer, strnlen(buffer, size)));
}

const char* inf_request_owner(const DriverContext* ctx) {
    const char* owner = ctx->owner;
    return owner && owner[0] ? owner : ctx->user_id;
}

void* inf_new_record(DriverContext* ctx, std::size_t size) {
    void* record = host_mem_alloc(ctx->pool, static_cast<uint32_t>(size), 0);
    // Clean-up code relies on the zeros: a text pointer not yet set reads as null and is skipped.
    if (record) std::memset(record, 0, size);
    return record;
}

bool inf_list_add(DriverContext* ctx, HostList** list, void* record) {
    if (!record) return false;
    // The list is created with the first record, so a read without rows leaves it null. After
    // false the record must not be touched, but a list that already exists stays with the caller.
    if (!*list) *list = host_list_create(ctx->pool, 0);
    if (*list && drv_list_append(*list, record)) return true;
    host_mem_free(ctx->pool, record);
    return false;
}

HostList* inf_read_list(DriverContext* ctx, const InfCursor& cursor, InfHostVariables* input, InfHostVariables& output,
                        const InfRowAdder& add, InfListFree free_list, bool* opened, bool* ran_out) {
    HostList* list = nullptr;
    bool complete = true;
    inf_read_cursor(
        cursor, input, output,
        [&] {
            const InfRowStep step = add(&list);
            // Both stop and out_of_memory end the reads, but only the latter makes the list
            // incomplete and has it thrown away below.
            complete = step != InfRowStep::out_of_memory;
            return step == InfRowStep::next;
        },
        opened);
    if (ran_out) *ran_out = !complete;
    // A partial list is never answered. The code tested is the failure inf_read_cursor kept or, if
    // the reads went well, the one its clean-up left.
    if (list && (!complete || esql_sqlca.sqlcode < 0)) {
        free_list(ctx->pool, list);
        list = nullptr;
    }
    return list;
}

void InfTableRow::bind(InfHostVariables& output) {
    // The order must follow the select lists of kAllTables and kOneTable. The row has to stay
    // where it is while the outputs are in use, because its addresses are bound.
    output.text_out(owner, sizeof owner);
    output.text_out(name, sizeof name);
    output.short_out(&column_count);
    output.text_out(type, sizeof type);
    output.long_out(&table_id);
}

bool inf_add_table_entry(DriverContext* ctx, HostList** list, const InfTableRow& row) {
    auto* table = inf_new_record<TableEntry>(ctx);
    if (!table) return false;
    char* owner = drv_pool_copy(ctx, inf_fetched_text(row.owner));
    if (!owner) {
        host_mem_free(ctx->pool, table);
        return false;
    }
    table->owner = owner;
    // On failure inf_list_add has freed the table record itself, so only the owner text is left to
    // free here.
    if (!inf_list_add(ctx, list, table)) {
        host_mem_free(ctx->pool, owner);
        return false;
    }
    drv_copy_bounded(table->name, sizeof table->name, inf_fetched_text(row.name));
    // Runs after the name is copied, because the test reads both name and owner from the entry.
    table->is_system = is_catalog_table(ctx, table->name, table->owner) ? 1 : 0;
    table->column_count = static_cast<uint16_t>(row.column_count);
    table->is_view = inf_fetched_text(row.type) == "V" ? 1 : 0;
    table->table_id = row.table_id;
    return true;
}

// ---- the commands ----

void inf_list_tables(DriverContext* ctx) {
    // Set before the connection test so that an early return answers null rather than a leftover
    // value.
    ctx->result = 0;
    if (!inf_connection(ctx)) return;
    const bool one_table = ctx->command != CMD_LIST_TABLES;
    InfTableRow row{};
    InfHostVariables input, output;
    row.bind(output);
    // Owner first, then name, as the marks of kOneTable stand. The full listing has no marks, so
    // it is given no input at all.
    input.text_in(ctx->owner);
    input.text_in(ctx->text);
    HostList* list = inf_read_list(
        ctx, {one_table ? "dbtinfocursor" : "dbinfocursor", one_table ? kOneTable : kAllTables},
        one_table ? &input : nullptr, output, [&](HostList** tables) { return inf_added(inf_add_table_entry(ctx, tables, row)); },
        drv_table_list_free);
    ctx->result = u32_from_ptr(list);
    inf_end_catalog_read(ctx);
}

void inf_table_id(DriverContext* ctx) {
    if (!inf_connection(ctx)) return;
    int32_t table_id = 0;
    InfHostVariables input, output;
    input.text_in(ctx->text);
    input.text_in(ctx->owner);
    output.long_out(&table_id);
    // The row function returns false, so one fetch is enough and the cursor is then closed.
    if (inf_read_cursor({"tabidcursor", kTableId}, &input, output, [] { return false; }) > 0)
        ctx->result = static_cast<uint32_t>(table_id);
    inf_end_catalog_read(ctx);
}

void inf_describe_columns(DriverContext* ctx) {
    ctx->result = 0;
    auto* table = ptr_from_u32<TableEntry>(ctx->first_arg);
    if (!inf_connection(ctx) || !table) return;
    table->attributes_read = 0;
    int32_t table_id = table->table_id;
    ColumnRow row{};
    InfHostVariables input, output;
    input.long_in(&table_id);
    output.text_out(row.name, sizeof row.name);
    output.short_out(&row.type);
    output.short_out(&row.length);
    output.short_out(&row.number);
    bool opened = false, ran_out = false;
    HostList* list = inf_read_list(
        ctx, {"colinfocursor", kColumns}, &input, output,
        [&](HostList** columns) {
            ColumnEntry* column = column_entry(ctx, table, row);
            if (!column) return InfRowStep::out_of_memory;
            // inf_list_add frees the record when it fails, and its text pointers would be lost
            // with it, so they are read beforehand.
            char *name = column->name, *default_value = column->default_value;
            if (inf_list_add(ctx, columns, column)) return InfRowStep::next;
            free_column_texts(ctx->pool, name, default_value);
            return InfRowStep::out_of_memory;
        },
        free_column_list, &opened, &ran_out);
    // A table the catalog holds no columns of is described instead, and
    // that outcome is the answer.
    if (!list && !ran_out && opened) {
        // An OPEN that failed is excluded so that its error gets reported below, and a full pool
        // is excluded because the table may well have columns.
        list = describe_by_select(ctx, table);
        ctx->result = u32_from_ptr(list);
        inf_commit(ctx);
        return;
    }
    ctx->result = u32_from_ptr(list);
    inf_end_catalog_read(ctx);
}

void inf_synonym_text(DriverContext* ctx) {
    ctx->result = 0;
    if (!inf_connection(ctx)) return;
    int32_t synonym_id = static_cast<int32_t>(ctx->first_arg), base_id = 0;
    char server[CATALOG_NAME_SIZE] = {}, database[CATALOG_NAME_SIZE] = {};
    char owner[CATALOG_NAME_SIZE] = {}, name[CATALOG_NAME_SIZE] = {};
    InfHostVariables input, output;
    input.long_in(&synonym_id);
    output.text_out(server, sizeof server);
    output.text_out(database, sizeof database);
    output.text_out(owner, sizeof owner);
    output.text_out(name, sizeof name);
    output.long_out(&base_id);
    bool found = inf_select_row(kSynonym, &input, output);
    // A null btabid means the synonym's base is not in this database, so the server, database,
    // owner and name of the first select are used as they are.
    if (found && output.is_null(4)) base_id = 0;
    if (found && base_id != 0) {
        InfHostVariables base_input, base_output;
        base_input.long_in(&base_id);
        base_output.text_out(name, sizeof name);
        base_output.text_out(owner, sizeof owner);
        // For a local base, the name and owner are overwritten with those of the base table, bound
        // in the order of kSynonymBase. If that table is not found, no text is built.
        found = inf_select_row(kSynonymBase, &base_input, base_output);
    }
    if (found) {
        const std::string_view server_name = inf_fetched_text(server), database_name = inf_fetched_text(database);
        const std::string_view base_owner = inf_fetched_text(owner);
        std::string text = "create synonym ";
        // With s of owner ann, a base t of bob in database sales on server srv gives "create
        // synonym ann.s for sales@srv:bob.t". Without a server it is "sales:bob.t", and with
        // neither, just "bob.t".
        text.append(drv_or_empty(ctx->owner)).append(".").append(drv_or_empty(ctx->text)).append(" for ");
        text.append(database_name);
        if (!server_name.empty()) text.append("@").append(server_name);
        if (!server_name.empty() || !database_name.empty()) text += ':';
        if (!base_owner.empty()) text.append(base_owner).append(".");
        text.append(inf_fetched_text(name));
        ctx->result = u32_from_ptr(drv_pool_copy(ctx, text));
    }
    inf_commit(ctx);
}

void inf_view_text(DriverContext* ctx) {
    ctx->result = 0;
    if (!inf_connection(ctx)) return;
    int16_t sequence = 0;
    char piece[kViewPieceSize] = {};
    InfHostVariables input, output;
    input.text_in(ctx->text);
    input.text_in(ctx->owner);
    output.short_out(&sequence);
    output.text_out(piece, sizeof piece);
    std::string text;
    const int rows = inf_read_cursor({"viewcursor", kViewText}, &input, output, [&] {
        // Trailing blanks of a piece are lost in the trimming, and the line end takes their place.
        // It can also fall inside a word, which is why select_end skips line ends.
        text.append(inf_fetched_text(piece)).append("\r\n");
        return true;
    });
    // A failure partway through leaves pieces in text; they are dropped rather than answered as a
    // shortened view.
    if (rows > 0 && esql_sqlca.sqlcode >= 0) {
        shape_view_text(text);
        ctx->result = u32_from_ptr(drv_pool_copy(ctx, text));
    }
    inf_end_catalog_read(ctx);
}

void inf_column_exists(DriverContext* ctx) {
    ctx->result = 0;
    // For this command ctx->text does not hold characters but a record whose first field points to
    // the column name.
    const auto* column_record = reinterpret_cast<char* const*>(ctx->text);
    const auto* table_record = ptr_from_u32<const char>(ctx->first_arg);
    if (!inf_connection(ctx) || !column_record || !table_record) return;
    constexpr std::size_t kOwnerAt = 0x102;
    // The bounded copies give text_in the terminated strings it needs, and they stay alive until
    // the select has run.
    const std::string table(table_record, strnlen(table_record, CATALOG_NAME_SIZE));
    const std::string owner(table_record + kOwnerAt, strnlen(table_record + kOwnerAt, CATALOG_NAME_SIZE));
    char found[CATALOG_NAME_SIZE] = {};
    InfHostVariables input, output;
    input.text_in(column_record[0]);
    input.text_in(table.c_str());
    input.text_in(owner.c_str());
    output.text_out(found, sizeof found);
    ctx->result = inf_select_row(kColumnExists, &input, output) ? 1 : 0;
    inf_commit(ctx);
}

void inf_list_databases(DriverContext* ctx) {
    ctx->result = 0;
    if (!inf_connection(ctx)) return;
    char* names[kMostDatabases] = {};
    char area[kDatabaseArea] = {};
    int32_t count = 0;
    auto* block = static_cast<char*>(inf_new_record(ctx, kDatabaseBlock));
    if (!block) return;
    const int32_t status = esql_database_names(names, kMostDatabases, &count, area, sizeof area);
    std::size_t used = 0;
    if (status == 0) {
        for (int32_t i = 0; i < std::min(count, kMostDatabases); ++i) {
            const std::string_view name = drv_trim_trailing_blanks(drv_or_empty(names[i]));
            // The 2 leaves room for the name's own NUL and for the empty name that ends the block.
            // A name that does not fit is skipped, so a shorter one after it may still be taken.
            if (name.empty() || used + name.size() + 2 > kDatabaseBlock) continue;
            std::memcpy(block + used, name.data(), name.size());
            // The block was zeroed, so stepping over one byte leaves the terminator. "stores" and
            // "sales" fill bytes 0 to 5 and 7 to 11, used ends at 13, and the zero there closes
            // the list.
            used += name.size() + 1;
        }
    } else {
        inf_set_error_from_sqlca(ctx);
    }
    inf_commit(ctx);
    if (used == 0) {
        host_mem_free(ctx->pool, block);
        return;
    }
    // Checked after the commit step and only when names were found; with an empty listing the code
    // and message stay for the caller.
    if (ctx->return_code == kNoDatabaseSelected) {
        ctx->return_code = STATUS_OK;
        ctx->message[0] = '\0';
    }
    ctx->result = u32_from_ptr(block);
}
