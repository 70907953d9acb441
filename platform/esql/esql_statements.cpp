// The embedded operations: dynamic statements and cursors, static
// statements, transactions and the DATABASE statement.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/esql/esql_internal.h"

using namespace esql::detail;

namespace {

// Runs the embedded SQL operations on the current connection's registries of statements and
// cursors. An entry point opens an Operation, returns if that has no connection, and otherwise
// leaves its outcome in the SQLCA. PREPARE stores a statement with the server's reply, DECLARE
// ties a cursor to a statement's name or to its own text, OPEN attaches a reply, FETCH walks
// through its first result set and CLOSE drops it. Executing "database ?" sets the traits that
// decide how the transaction calls behave.
std::string text_of(const char* text) { return text ? text : ""; }

std::string lower(std::string text) {
    // std::tolower is undefined for negative values, which a plain char above 127 can be, hence
    // the unsigned char.
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// The text is folded and lowered before the comparison, so the word must be passed in lower case.
bool starts_with_word(const std::string& text, const char* word) {
    return lower(sim::fold_white_space(text)).rfind(word, 0) == 0;
}

// Only the form with a placeholder counts. A text that spells out the database name goes to the
// server like any other statement.
bool is_database_statement(const std::string& text) { return lower(sim::fold_white_space(text)) == "database ?"; }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The server's answer to a text.  Under lenient matching an unmatched
// text is answered as if scripted empty: a query with an empty result, any
// other statement with 0 rows.
std::shared_ptr<const sim::Reply> answer(const Connection& c, const std::string& text) {
    sim::Server* s = server();
    std::shared_ptr<const sim::Reply> reply = s->respond_shared(c.session, kFace, text);
    // Only the server's unmatched error is replaced, and only in lenient mode; other errors reach
    // the caller as they are.
    if (!s->lenient() || !reply->error || reply->error->number != s->unmatched_error_number) return reply;
    auto empty = std::make_shared<sim::Reply>();
    // One empty result set is enough for OPEN to succeed and for the first FETCH to answer not
    // found. Without it the reply would look like a statement that returns no rows.
    if (starts_with_word(text, "select")) empty->results.emplace_back();
    return empty;
}

// The reply for one execution of a statement: the one of its PREPARE for
// the first, the server's fresh answer for every later one.
std::shared_ptr<const sim::Reply> execution_reply(Connection& c, Statement& statement) {
    // Prepared once and executed three times, a statement asks the server at PREPARE and again for
    // the second and third run. The flag belongs to the statement, so cursors opened on it share
    // that first reply.
    if (!statement.reply_used && statement.reply) {
        statement.reply_used = true;
        return statement.reply;
    }
    statement.reply_used = true;
    return answer(c, statement.text);
}

// Answers the text at PREPARE or DECLARE; false (SQLCODE set) when the
// server refuses it before it runs.
bool prepared(Connection& c, Statement& statement) {
    statement.database = is_database_statement(statement.text);
    // No reply is stored for it; the server hears of the database only when the statement is
    // executed.
    if (statement.database) return true;
    statement.reply = answer(c, statement.text);
    // Only a parse error is reported here. A run error stays inside the reply and comes out when
    // the statement runs.
    if (statement.reply->parse_error) {
        fail(*statement.reply->parse_error);
        return false;
    }
    return true;
}

// Null when the name is not declared. The map keeps an entry's address while other names come and
// go, so the pointer holds until this entry is erased.
Cursor* find_cursor(Connection& c, const std::string& name) {
    auto it = c.cursors.find(name);
    return it == c.cursors.end() ? nullptr : &it->second;
}

Statement* find_statement(Connection& c, const std::string& name) {
    auto it = c.statements.find(name);
    return it == c.statements.end() ? nullptr : &it->second;
}

// Journals a violation besides failing, unlike CLOSE and FREE, which only set the SQLCODE for a
// name they do not find.
void unknown_name(const std::string& name) {
    violation("name " + quoted(name) + " is not prepared or declared");
    fail(ESQL_NOT_FOUND_NAME, name);
}

// Counts the first result set only. A closed cursor has no reply and so counts 0 rows.
size_t row_count(const Cursor& cursor) {
    const sim::ResultSet* result = cursor.reply && !cursor.reply->results.empty() ? &cursor.reply->results.front() : nullptr;
    return result ? result->rows.size() : 0;
}

// The outcome of a statement without rows.
void executed(const sim::Reply& reply) {
    if (reply.error) {
        fail(*reply.error);
        return;
    }
    esql_sqlca.sqlerrd[2] = static_cast<int32_t>(reply.rows_affected);
    // Uses the slot where fail puts the ISAM number; the two cannot meet, because an error has
    // already returned above.
    if (reply.serial) esql_sqlca.sqlerrd[1] = static_cast<int32_t>(*reply.serial);
    set_warnings(reply.warnings);
}

void open_database(Connection& c, const EsqlDescriptor* input, Operation& op) {
    // Only the first input item is read. A missing descriptor, a missing item and a null value all
    // end as a missing name.
    const sim::Value name =
        input && input->count > 0 && input->items ? input_value(input->items[0]) : sim::Value::null();
    if (name.is_null()) {
        violation("DATABASE without a database name");
        fail(ESQL_ERR_BAD_ITEM);
        return;
    }
    op.add_inputs({{":1", name}});
    if (std::optional<sim::Error> error = server()->use_database(c.session, name.text)) {
        // The name goes into SQLERRM because the built-in text for this error has a "%s" for it.
        if (error->number == server()->unmatched_error_number) fail(ESQL_ERR_UNKNOWN_DATABASE, name.text);
        else fail(*error);
        return;
    }
    // Reached only on success, so a failed DATABASE leaves the earlier database's flag and traits
    // in place.
    c.has_database = true;
    c.traits = server()->database_traits(c.session);
    // In an ANSI database a transaction is open from the start; in others BEGIN WORK opens it.
    c.in_transaction = c.traits.ansi;
    // A database with logging that is not ANSI raises SQLWARN[1], and SQLWARN[0] with it.
    const std::pair<bool, int> warnings[] = {
        {c.traits.logging, 1}, {c.traits.ansi, 2}, {c.traits.online, 3}, {c.traits.local_engine, 4}};
    for (const auto& [set, index] : warnings)
        if (set) set_warning(index);
}

// "... where current of C": the positioned statement needs C on a row.
bool positioned_ready(Connection& c, const std::string& text) {
    const std::string folded = lower(sim::fold_white_space(text));
    const std::string marker = " where current of ";
    // Searches from the right, since the clause ends the statement and the same words could stand
    // earlier in a literal.
    const size_t at = folded.rfind(marker);
    if (at == std::string::npos) return true;
    // Cursor names are case-sensitive, so the name is cut from the text that was not lowered. The
    // offset fits both, because lowering changes no lengths: "... where current of C1" gives "C1".
    const std::string name = sim::fold_white_space(text).substr(at + marker.size());
    Cursor* cursor = find_cursor(c, name);
    if (!cursor || !cursor->open) {
        fail(ESQL_ERR_CURSOR_NOT_OPEN, name);
        return false;
    }
    // Position 0 is before the first row and rows + 1 behind the last; neither has a row to act
    // on.
    if (cursor->position == 0 || cursor->position > row_count(*cursor)) {
        fail(ESQL_ERR_NOT_ON_ROW, name);
        return false;
    }
    return true;
}

// Drops the replies but keeps the declarations, so the cursors can be opened again without a new
// DECLARE.
void close_cursors(Connection& c) {
    for (auto& [name, cursor] : c.cursors) {
        cursor.open = false;
        cursor.reply.reset();
    }
}

// Moves the cursor; false at either end (the position is left past it).
bool move(Cursor& cursor, int32_t direction) {
    // With 3 rows, NEXT from row 3 moves to 4 and answers false, a further NEXT stays at 4, and
    // PRIOR then returns to row 3.
    const size_t rows = row_count(cursor);
    switch (direction) {
        case ESQL_FETCH_FIRST: cursor.position = 1; break;
        case ESQL_FETCH_LAST: cursor.position = rows; break;
        // The position is unsigned, so stepping back from 0 would wrap to a huge number without
        // this test.
        case ESQL_FETCH_PRIOR: cursor.position = cursor.position > 0 ? cursor.position - 1 : 0; break;
        default: cursor.position = std::min(cursor.position + 1, rows + 1); break;
    }
    if (cursor.position == 0 || cursor.position > rows) {
        // PRIOR may rest at 0, from where NEXT reads the first row. LAST on an empty result also
        // yields 0 and is moved to rows + 1, here 1.
        if (direction != ESQL_FETCH_PRIOR) cursor.position = rows + 1;
        return false;
    }
    return true;
}

const char* direction_name(int32_t direction) {
    switch (direction) {
        case ESQL_FETCH_NEXT: return "next";
        case ESQL_FETCH_PRIOR: return "prior";
        case ESQL_FETCH_FIRST: return "first";
        case ESQL_FETCH_LAST: return "last";
        default: return "unknown";
    }
}

// Writes one row into the output items; an item without data pointer is
// skipped, an item of a type the library does not know fails the fetch.
void deliver_row(const sim::Row& row, const std::vector<sim::Column>& columns, const EsqlDescriptor* output,
                 int warning, Operation& op) {
    // A descriptor with a count of 0 may have null items; then the row is passed over without
    // writing anything.
    if (!output || (output->count > 0 && !output->items)) {
        violation("FETCH without an output descriptor or its items");
        fail(ESQL_ERR_BAD_ITEM);
        return;
    }
    const size_t width = std::min(row.size(), columns.size());  // a row wider than its columns is cut to them
    // Too many items is journaled but does not fail the fetch. The surplus items are left
    // untouched.
    if (output->count > static_cast<int16_t>(width))
        violation("output descriptor has " + std::to_string(output->count) + " items, the result " +
                  std::to_string(width) + " columns");
    bool cut = false;
    for (int16_t i = 0; i < output->count && static_cast<size_t>(i) < width; ++i) {
        const EsqlItem& item = output->items[i];
        if (!item.data) {
            op.note("item " + std::to_string(i + 1) + " has no data pointer");
            continue;
        }
        if (!known_item_type(item.type)) {
            violation("output item " + std::to_string(i + 1) + " has type " + std::to_string(item.type));
            fail(ESQL_ERR_BAD_ITEM);
            return;
        }
        // write_value stands first because || would skip it once an earlier item had been cut,
        // leaving the later items unwritten.
        cut = write_value(item, row[static_cast<size_t>(i)], columns[static_cast<size_t>(i)]) || cut;
        // A text that cannot be converted sets SQLCODE inside write_value. Items before it have
        // already received their values.
        if (esql_sqlca.sqlcode != 0) return;
    }
    if (cut) set_warning(warning);
}

}  // namespace

void esql_prepare(const char* statement, const char* text) {
    Operation op("esql_prepare", text_of(statement) + ", " + quoted(text_of(text)));
    Connection* c = op.connection();
    if (!c) return;
    Statement fresh;
    fresh.text = text_of(text);
    // Erased before the server is asked, so a refused PREPARE leaves the name unknown instead of
    // keeping the old statement.
    c->statements.erase(text_of(statement));
    if (prepared(*c, fresh)) c->statements[text_of(statement)] = std::move(fresh);
}

void esql_declare(const char* cursor, const char* statement, int32_t scroll) {
    Operation op("esql_declare", text_of(cursor) + ", " + text_of(statement) + (scroll ? ", scroll" : ""));
    Connection* c = op.connection();
    if (!c) return;
    Statement* prepared_statement = find_statement(*c, text_of(statement));
    if (!prepared_statement) return unknown_name(text_of(statement));
    // Only an open cursor blocks the name; a closed one is replaced by the new declaration.
    if (Cursor* existing = find_cursor(*c, text_of(cursor)); existing && existing->open) {
        violation("DECLARE of the open cursor " + quoted(text_of(cursor)));
        return fail(ESQL_ERR_CURSOR_OPEN, text_of(cursor));
    }
    // Only looks at the reply from PREPARE without marking it used, so the first OPEN can still
    // take it. A reply without results is refused here unless it holds an error or sets
    // no_rows_at_open, which leave the failure to OPEN.
    const sim::Reply* reply = prepared_statement->reply.get();
    // A refused query fails at OPEN, where it runs.
    if (prepared_statement->database || (reply && reply->results.empty() && !reply->error && !reply->no_rows_at_open))
        return fail(ESQL_ERR_NO_ROWS_STATEMENT);
    Cursor fresh;
    // Keeps the name and not a pointer, so OPEN finds whatever statement is prepared under that
    // name by then.
    fresh.statement = text_of(statement);
    fresh.scroll = scroll != 0;
    c->cursors[text_of(cursor)] = std::move(fresh);
}

void esql_declare_static(const char* cursor, const char* text) {
    Operation op("esql_declare_static", text_of(cursor) + ", " + quoted(text_of(text)));
    Connection* c = op.connection();
    if (!c) return;
    if (Cursor* existing = find_cursor(*c, text_of(cursor)); existing && existing->open) {
        violation("DECLARE of the open cursor " + quoted(text_of(cursor)));
        return fail(ESQL_ERR_CURSOR_OPEN, text_of(cursor));
    }
    Cursor fresh;
    fresh.own.text = text_of(text);
    // If the server refuses the text, an earlier closed cursor of this name stays declared, since
    // the map is changed only on success.
    if (prepared(*c, fresh.own)) c->cursors[text_of(cursor)] = std::move(fresh);
}

void esql_open(const char* cursor, const EsqlDescriptor* input) {
    Operation op("esql_open", text_of(cursor));
    Connection* c = op.connection();
    if (!c) return;
    Cursor* opening = find_cursor(*c, text_of(cursor));
    if (!opening) return unknown_name(text_of(cursor));
    // An empty name marks a static cursor, which carries its own statement. Otherwise the
    // statement may have been freed since DECLARE, and OPEN then fails with its name.
    Statement* statement = opening->statement.empty() ? &opening->own : find_statement(*c, opening->statement);
    if (!statement) return unknown_name(opening->statement);
    op.add_inputs(inputs_of(input));
    std::shared_ptr<const sim::Reply> reply = execution_reply(*c, *statement);
    if (reply->error) return fail(*reply->error);
    if (reply->results.empty()) return fail(ESQL_ERR_NO_ROWS_STATEMENT);
    // The cursor shares ownership of the reply, so its rows outlive a FREE or new PREPARE of the
    // statement. Nothing in the cursor has changed before this point, so a failed OPEN leaves it
    // as it was.
    opening->reply = std::move(reply);
    opening->open = true;
    opening->position = 0;
    opening->fetched = 0;
    set_warnings(opening->reply->warnings);
}

void esql_fetch(const char* cursor, int32_t direction, const EsqlDescriptor* output) {
    Operation op("esql_fetch", text_of(cursor) + ", " + direction_name(direction));
    Connection* c = op.connection();
    if (!c) return;
    Cursor* fetching = find_cursor(*c, text_of(cursor));
    if (!fetching) return unknown_name(text_of(cursor));
    if (!fetching->open) return fail(ESQL_ERR_CURSOR_NOT_OPEN, text_of(cursor));
    // Journaled only; the move is still made as asked.
    if (direction != ESQL_FETCH_NEXT && !fetching->scroll)
        violation("FETCH " + std::string(direction_name(direction)) + " on the sequential cursor " + quoted(text_of(cursor)));
    // OPEN refuses a reply without results, so an open cursor has a first one.
    const sim::ResultSet& result = fetching->reply->results.front();
    if (!move(*fetching, direction)) {
        // At either end the caller still learns how many fetches have succeeded since OPEN.
        esql_sqlca.sqlerrd[2] = fetching->fetched;
        return fail(ESQL_NOT_FOUND);
    }
    const size_t index = fetching->position - 1;
    // With fetch_error_after at 2 the rows at index 0 and 1 are delivered and the third fails; a
    // negative value turns this off. The cursor has already moved when the error is reported.
    if (result.fetch_error_after >= 0 && index >= static_cast<size_t>(result.fetch_error_after))
        return fail(result.fetch_error);
    const bool scroll_warning = direction != ESQL_FETCH_NEXT && scroll_truncation_in_warn2();
    deliver_row(result.rows[index], result.columns, output, scroll_warning ? 2 : 1, op);
    // Counts successful fetches, not distinct rows, so reading one row twice on a scroll cursor
    // counts 2.
    if (esql_sqlca.sqlcode == 0) esql_sqlca.sqlerrd[2] = ++fetching->fetched;
}

void esql_close(const char* cursor) {
    Operation op("esql_close", text_of(cursor));
    Connection* c = op.connection();
    if (!c) return;
    Cursor* closing = find_cursor(*c, text_of(cursor));
    if (!closing) return fail(ESQL_NOT_FOUND_NAME, text_of(cursor));
    if (!closing->open) return fail(ESQL_ERR_CURSOR_NOT_OPEN, text_of(cursor));
    closing->open = false;
    // Lets go of the rows but keeps the declaration, so the cursor can be opened again.
    closing->reply.reset();
}

void esql_free(const char* name) {
    Operation op("esql_free", text_of(name));
    Connection* c = op.connection();
    if (!c) return;
    // Cursors are tried first and the search stops at a hit, so a name used for both a cursor and
    // a statement takes two calls to free.
    if (c->cursors.erase(text_of(name)) == 0 && c->statements.erase(text_of(name)) == 0)
        fail(ESQL_NOT_FOUND_NAME, text_of(name));
}

EsqlDescriptor* esql_describe(const char* statement) {
    Operation op("esql_describe", text_of(statement));
    Connection* c = op.connection();
    if (!c) return nullptr;
    Statement* described = find_statement(*c, text_of(statement));
    if (!described) {
        unknown_name(text_of(statement));
        return nullptr;
    }
    // Looks at the reply without using it up, so the first execution still gets it.
    const sim::Reply* reply = described->reply.get();
    const std::vector<sim::Column> none;
    const std::vector<sim::Column>& columns = reply && !reply->results.empty() ? reply->results.front().columns : none;
    // SQLCODE carries the statement's type here, so a value other than 0 is no error; failure
    // shows as a null descriptor. A type scripted in the reply goes before one judged from the
    // text and columns.
    if (reply && reply->statement_type) esql_sqlca.sqlcode = *reply->statement_type;
    else if (starts_with_word(described->text, "execute procedure")) esql_sqlca.sqlcode = ESQL_STMT_EXECUTE_PROCEDURE;
    else if (!columns.empty() || starts_with_word(described->text, "select")) esql_sqlca.sqlcode = ESQL_STMT_SELECT;
    else esql_sqlca.sqlcode = ESQL_STMT_OTHER;
    op.note(std::to_string(columns.size()) + " columns");
    // The caller owns the descriptor and gives it back with kind 3. A statement without columns
    // still gets one, with a count of 0.
    return new_descriptor(columns);
}

void esql_execute(const char* statement, const EsqlDescriptor* input) {
    Operation op("esql_execute", text_of(statement));
    Connection* c = op.connection();
    if (!c) return;
    Statement* executing = find_statement(*c, text_of(statement));
    if (!executing) return unknown_name(text_of(statement));
    // Branches off before the inputs are read, because open_database journals the name itself as
    // the only input.
    if (executing->database) return open_database(*c, input, op);
    std::vector<sim::Input> inputs = inputs_of(input);
    op.add_inputs(inputs);
    // Checked before the reply is fetched, so a cursor that is not on a row does not use up the
    // reply from PREPARE.
    if (!positioned_ready(*c, executing->text)) return;
    const std::shared_ptr<const sim::Reply> reply = execution_reply(*c, *executing);
    executed(*reply);
    // The inputs go to the server only after success, along with whether a transaction is open.
    if (esql_sqlca.sqlcode == 0) server()->store_inputs(c->session, kFace, *reply, inputs, c->in_transaction);
}

void esql_execute_static(const char* text, const EsqlDescriptor* input) {
    Operation op("esql_execute_static", quoted(text_of(text)));
    Connection* c = op.connection();
    if (!c) return;
    op.add_inputs(inputs_of(input));
    // There is no earlier PREPARE, so the server is asked on each call, and parse and run errors
    // both surface here.
    std::shared_ptr<const sim::Reply> reply = answer(*c, text_of(text));
    if (reply->parse_error) return fail(*reply->parse_error);
    executed(*reply);
}

void esql_select_into(const char* text, const EsqlDescriptor* input, const EsqlDescriptor* output) {
    Operation op("esql_select_into", quoted(text_of(text)));
    Connection* c = op.connection();
    if (!c) return;
    op.add_inputs(inputs_of(input));
    std::shared_ptr<const sim::Reply> reply = answer(*c, text_of(text));
    if (reply->parse_error) return fail(*reply->parse_error);
    if (reply->error) return fail(*reply->error);
    if (reply->results.empty() || reply->results.front().rows.empty()) return fail(ESQL_NOT_FOUND);
    const sim::ResultSet& result = reply->results.front();
    // Only the first row is read, so a fetch error matters only if it strikes before any row.
    if (result.fetch_error_after == 0) return fail(result.fetch_error);
    // Refused before delivery, so the output items stay as they were.
    if (result.rows.size() > 1) {
        violation("singleton SELECT answered " + std::to_string(result.rows.size()) + " rows");
        return fail(ESQL_ERR_MANY_ROWS);
    }
    deliver_row(result.rows.front(), result.columns, output, 1, op);
    if (esql_sqlca.sqlcode == 0) esql_sqlca.sqlerrd[2] = 1;
}

namespace {

// The transaction statements need a database with a log; false with
// SQLCODE set when it has none.
bool logged(const Connection& c) {
    // After CLOSE DATABASE, or before the first DATABASE, has_database is false and the same error
    // is given as for a database without a log.
    if (c.has_database && c.traits.logging) return true;
    fail(ESQL_ERR_NO_LOGGING);
    return false;
}

void end_transaction(bool commit, Operation& op) {
    Connection* c = op.connection();
    if (!c || !logged(*c)) return;
    if (!c->in_transaction) return fail(ESQL_ERR_NO_TRANSACTION);
    const std::optional<sim::Error> error =
        commit ? server()->commit(c->session, kFace) : server()->rollback(c->session, kFace);
    // Set even when the server reported an error. In an ANSI database the next transaction is open
    // at once, so the flag stays true.
    c->in_transaction = c->traits.ansi;
    if (closes_cursors_at_transaction_end()) close_cursors(*c);
    // Comes last, so the flag and the cursors are settled whatever the server answered.
    if (error) fail(*error);
}

}  // namespace

void esql_begin_work() {
    Operation op("esql_begin_work", {});
    Connection* c = op.connection();
    // In an ANSI database the call succeeds and does nothing, as a transaction is already open
    // there.
    if (!c || !logged(*c) || c->traits.ansi) return;
    if (c->in_transaction) return fail(ESQL_ERR_IN_TRANSACTION);
    // Only this flag changes; the server is not called.
    c->in_transaction = true;
}

void esql_commit_work() {
    Operation op("esql_commit_work", {});
    end_transaction(true, op);
}

void esql_rollback_work() {
    Operation op("esql_rollback_work", {});
    end_transaction(false, op);
}

void esql_close_database() {
    Operation op("esql_close_database", {});
    Connection* c = op.connection();
    if (!c) return;
    // Done whatever the fidelity setting says. Statements and cursor declarations stay registered.
    close_cursors(*c);
    c->has_database = false;
    // Default traits together with the cleared flag make the transaction calls fail until the next
    // DATABASE.
    c->traits = {};
    c->in_transaction = false;
}
