// Server cursors: dbcursoropen asks the server for the rows of a SELECT
// text, and the library moves over them itself with dbcursorfetch, writing
// the bound values, their lengths and the row status.  A cursor lives on a
// DBPROCESS and leaves its command buffer and reply alone, so the
// connection keeps running other batches meanwhile.
//
// Choices the callers leave open:
// - Closing a DBPROCESS drops its cursors.
// - A fetch that finds no row is no failure: it answers SUCCEED with the
//   status DBCURSOR_ENDOFRESULTS and leaves the bound buffers as they were.
//   Every fetch type is allowed whatever the scroll option.
// - The position runs from 0 (before the first row) to rows + 1 (after the
//   last): PRIOR from the first row and ABSOLUTE 0 land before the first,
//   NEXT from the last after it; RELATIVE 0 fetches the current row again.
// - A fetched row writes each bound column; a NULL value leaves its buffer
//   untouched and writes length 0, any other value writes its dbdatlen.
// - dbcursorcolinfo copies at most 30 characters of the name and a NUL.
// - dbcursor needs a current row; positioned operations on row 1 only.
#include <algorithm>
#include <cstring>

#include "platform/dblib/dblib_internal.h"

namespace dblib::detail {

namespace {

struct CursorBinding {
    Binding binding;
    DBINT* length = nullptr;
};

struct Cursor {
    DBPROC dbproc = 0;
    int session = 0;
    std::string text;
    std::shared_ptr<const sim::Reply> reply;
    DBINT* status = nullptr;  // the caller's status array of one row
    std::map<int16_t, CursorBinding> bindings;
    size_t position = 0;

    const sim::ResultSet& rows() const {
        static const sim::ResultSet none;
        return reply->results.empty() ? none : reply->results.front();
    }
    const sim::Row* current() const {
        return position >= 1 && position <= rows().rows.size() ? &rows().rows[position - 1] : nullptr;
    }
};

std::map<DBCURSOR, Cursor> cursors;

void drop_cursor(DBCURSOR handle) {
    cursors.erase(handle);
    cursor_handles().give_back(handle);
}

RETCODE cursor_column_info(DBCURSOR handle, int16_t column, DbapiColumnInfo* info);

// The hooks are registered at the first use, after every library file has
// made its tables.
void register_hooks() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    add_close_hook([](DBPROC dbproc) {
        for (auto it = cursors.begin(); it != cursors.end();) {
            const DBCURSOR handle = it->first;
            ++it;
            if (cursors[handle].dbproc == dbproc) drop_cursor(handle);
        }
    });
    add_reset_hook([] { cursors.clear(); });
    set_cursor_column_info(cursor_column_info);
}

// The cursor of a handle, or NULL after a usage error.
Cursor* cursor_of(DBCURSOR handle) {
    auto it = cursors.find(handle);
    if (it != cursors.end() && find_process(it->second.dbproc)) return &it->second;
    usage_error(0, "unknown cursor " + std::to_string(handle));
    return nullptr;
}

DBPROC owner_of(DBCURSOR handle) {
    auto it = cursors.find(handle);
    return it == cursors.end() ? 0 : it->second.dbproc;
}

const sim::Column* cursor_column(const Cursor& c, int16_t column) {
    const std::vector<sim::Column>& columns = c.rows().columns;
    return column >= 1 && static_cast<size_t>(column) <= columns.size() ? &columns[static_cast<size_t>(column - 1)]
                                                                         : nullptr;
}

RETCODE cursor_column_info(DBCURSOR handle, int16_t column, DbapiColumnInfo* info) {
    Cursor* c = cursor_of(handle);
    if (!c) return FAIL;
    const sim::Column* described = cursor_column(*c, column);
    if (!described) {
        usage_error(c->dbproc, "no cursor column " + std::to_string(column));
        return FAIL;
    }
    fill_column_info(*described, info);
    return SUCCEED;
}

bool scroll_known(int16_t scroll) {
#ifdef DBLIB_MSDBLIB3
    if (scroll == DBCURSOR_INSENSITIVE) return true;
#endif
    return scroll == DBCURSOR_FORWARD || scroll == DBCURSOR_KEYSET || scroll == DBCURSOR_DYNAMIC;
}

// The reply's execution messages and error; false when it failed.
bool executed(DBPROC dbproc, const sim::Reply& reply) {
    for (const sim::Message& m : reply.messages)
        if (m.phase == sim::Phase::Execute) deliver(dbproc, m);
    const std::optional<sim::Error>& error = reply.parse_error ? reply.parse_error : reply.error;
    if (error) deliver(dbproc, message_of(*error, sim::Phase::Execute));
    return !error;
}

// Where a fetch moves to; the position runs from 0 to rows + 1.
size_t moved(const Cursor& c, int16_t fetch_type, DBINT row) {
    const int64_t count = static_cast<int64_t>(c.rows().rows.size());
    int64_t to = 0;
    switch (fetch_type) {
        case DBFETCH_FIRST: to = 1; break;
        case DBFETCH_NEXT: to = static_cast<int64_t>(c.position) + 1; break;
        case DBFETCH_PRIOR: to = static_cast<int64_t>(c.position) - 1; break;
        case DBFETCH_ABSOLUTE: to = row; break;
        case DBFETCH_RELATIVE: to = static_cast<int64_t>(c.position) + row; break;
        default: to = count; break;  // DBFETCH_LAST
    }
    if (to < 0) to = 0;
    if (to > count + 1) to = count + 1;
    return static_cast<size_t>(to);
}

void write_fetched(Cursor& c, const sim::Row& row) {
    for (const auto& [column, bound] : c.bindings) {
        const size_t index = static_cast<size_t>(column - 1);
        const sim::Column& described = c.rows().columns[index];
        const sim::Value& value = row[index];
        if (value.is_null()) {
            if (bound.length) *bound.length = 0;
            continue;
        }
        bool cut = false;
        if (bound.binding.dest &&
            !write_bound(described, value, bound.binding, settings().keep_trailing_blanks, &cut)) {
            raise_error(c.dbproc, DBSEV_CONVERSION, DBERR_CONVERSION,
                        "Cursor column " + std::to_string(column) + " cannot be converted to bind type " +
                            std::to_string(bound.binding.type) + ".");
            continue;
        }
        if (cut && settings().notice_cut_values)
            raise_error(c.dbproc, DBSEV_CONVERSION, DBERR_TRUNCATED,
                        "Data-conversion resulted in truncation of cursor column " + std::to_string(column) + ".");
        if (bound.length) *bound.length = value_length(described, value);
    }
}

std::string cursor_args(DBCURSOR handle, const std::string& more) { return std::to_string(handle) + ", " + more; }

}  // namespace

}  // namespace dblib::detail

using namespace dblib::detail;

// I. Server cursors.

DBLIB_API DBCURSOR dbcursoropen(DBPROC dbproc, const char* statement, int16_t scroll, int16_t concurrency,
                                uint16_t rows, DBINT* status) noexcept {
    const std::string detail = args(dbproc, quoted(statement) + ", " + std::to_string(scroll) + ", " +
                                                std::to_string(concurrency) + ", " + std::to_string(rows));
    return journaled("dbcursoropen", dbproc, detail, DBCURSOR{0}, [&](Call&) -> DBCURSOR {
        register_hooks();
        Process* p = process_of(dbproc);
        if (!p) return 0;
        if (!statement || !status) {
            usage_error(dbproc, statement ? "no status array" : "no statement");
            return 0;
        }
        if (!scroll_known(scroll) || concurrency < DBCURSOR_READONLY || concurrency > DBCURSOR_OPTVAL || rows != 1) {
            usage_error(dbproc, "scroll " + std::to_string(scroll) + ", concurrency " + std::to_string(concurrency) +
                                    " or rows " + std::to_string(rows) + " it does not take");
            return 0;
        }
        sim::Server* s = server();
        if (!s) {
            usage_error(dbproc, "no server is available");
            return 0;
        }
        std::shared_ptr<const sim::Reply> reply = s->open_cursor(p->session, kFace, statement);
        if (!executed(dbproc, *reply)) return 0;
        const DBCURSOR handle = cursor_handles().take();
        if (!handle) {
            usage_error(dbproc, "no cursor handle left");
            return 0;
        }
        Cursor& c = cursors[handle];
        c.dbproc = dbproc;
        c.session = p->session;
        c.text = statement;
        c.reply = std::move(reply);
        c.status = status;
        *status = 0;
        return handle;
    });
}

DBLIB_API RETCODE dbcursorbind(DBCURSOR cursor, int16_t column, int16_t bind_type, DBINT varlen, DBINT* length,
                               void* value) noexcept {
    const std::string detail = cursor_args(cursor, std::to_string(column) + ", " + std::to_string(bind_type) + ", " +
                                                       std::to_string(varlen));
    return journaled("dbcursorbind", owner_of(cursor), detail, FAIL, [&](Call&) -> RETCODE {
        Cursor* c = cursor_of(cursor);
        if (!c) return FAIL;
        const sim::Column* described = cursor_column(*c, column);
        if (!described || !bindable(type_code(*described), bind_type)) {
            usage_error(c->dbproc, described ? "bind type " + std::to_string(bind_type) + " for cursor column " +
                                                   std::to_string(column)
                                             : "no cursor column " + std::to_string(column));
            return FAIL;
        }
        c->bindings[column] = CursorBinding{Binding{bind_type, varlen, value}, length};
        return SUCCEED;
    });
}

DBLIB_API RETCODE dbcursorfetch(DBCURSOR cursor, int16_t fetch_type, DBINT row) noexcept {
    const std::string detail = cursor_args(cursor, std::to_string(fetch_type) + ", " + std::to_string(row));
    return journaled("dbcursorfetch", owner_of(cursor), detail, FAIL, [&](Call& call) -> RETCODE {
        Cursor* c = cursor_of(cursor);
        if (!c) return FAIL;
        if (fetch_type < DBFETCH_FIRST || fetch_type > DBFETCH_LAST) {
            usage_error(c->dbproc, "fetch type " + std::to_string(fetch_type));
            return FAIL;
        }
        c->position = moved(*c, fetch_type, row);
        const sim::Row* fetched = c->current();
        *c->status = fetched ? DBCURSOR_FETCHED : DBCURSOR_ENDOFRESULTS;
        call.detail.text += fetched ? " = row " + std::to_string(c->position) : " = no row";
        if (fetched) write_fetched(*c, *fetched);
        return SUCCEED;
    });
}

DBLIB_API RETCODE dbcursor(DBCURSOR cursor, int16_t operation, int16_t row, const char* table,
                           const char* values) noexcept {
    const std::string detail =
        cursor_args(cursor, std::to_string(operation) + ", " + std::to_string(row) + ", " + quoted(table) + ", " +
                                quoted(values));
    return journaled("dbcursor", owner_of(cursor), detail, FAIL, [&](Call&) -> RETCODE {
        Cursor* c = cursor_of(cursor);
        if (!c) return FAIL;
        const bool update = operation == DBCURSOR_UPDATE && values;
        const bool remove = operation == DBCURSOR_DELETE;
        if ((!update && !remove) || row != 1 || !c->current()) {
            usage_error(c->dbproc, !c->current() ? "no current row" : "an operation it does not take");
            return FAIL;
        }
        sim::Server* s = server();
        if (!s) {
            usage_error(c->dbproc, "no server is available");
            return FAIL;
        }
        const std::shared_ptr<const sim::Reply> reply =
            update ? s->cursor_update(c->session, kFace, values) : s->cursor_delete(c->session, kFace, c->text);
        return executed(c->dbproc, *reply) ? SUCCEED : FAIL;
    });
}

DBLIB_API RETCODE dbcursorcolinfo(DBCURSOR cursor, int16_t column, char* name, int16_t* type, DBINT* length,
                                  DBINT* user_type) noexcept {
    return journaled("dbcursorcolinfo", owner_of(cursor), cursor_args(cursor, std::to_string(column)), FAIL,
                     [&](Call&) -> RETCODE {
                         Cursor* c = cursor_of(cursor);
                         if (!c) return FAIL;
                         // Past the last column: the callers count columns this way, silently.
                         const sim::Column* described = cursor_column(*c, column);
                         if (!described) return FAIL;
                         if (name) {
                             std::strncpy(name, described->name.c_str(), 30);
                             name[std::min<size_t>(described->name.size(), 30)] = '\0';
                         }
                         if (type) *type = type_code(*described);
                         if (length) *length = column_length(*described);
                         if (user_type) *user_type = described->user_type;
                         return SUCCEED;
                     });
}

DBLIB_API void dbcursorclose(DBCURSOR cursor) noexcept {
    journaled_void("dbcursorclose", owner_of(cursor), std::to_string(cursor), [&](Call&) {
        Cursor* c = cursor_of(cursor);
        if (!c) return;
        if (sim::Server* s = server()) s->close_cursor(c->session, kFace, c->text);
        drop_cursor(cursor);
    });
}
