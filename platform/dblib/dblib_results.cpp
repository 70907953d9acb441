// Results and rows of the reply: dbresults walks the results, dbnextrow the
// rows of the current one into the bound buffers; the describe routines
// read the current result's columns.
#include <cstring>

#include "platform/dblib/dblib_internal.h"

namespace dblib::detail {

namespace {

// Moves a connection through the stages of its reply and copies its rows into the caller's
// buffers. next_result enters each result in turn and, when none is left, runs end_of_results,
// which delivers the closing messages and collects what a procedure returned. Within a result
// dbbind notes buffers and read_row fills them for each row; entering another result forgets the
// bindings, so they must be made again. The flag rows_ended is shared by reading, skipping and
// failing, and once set it stops further rows and leaves no current row. The exported routines
// resolve the handle, and where needed the column, before doing their work.
CursorColumnInfo cursor_column_info = nullptr;

// Serves type_code for a column that carries no native type.
int16_t code_of_kind(sim::Kind kind) {
    switch (kind) {
        case sim::Kind::Text: case sim::Kind::VarGraphic: return DBTYPE_VARCHAR;
        case sim::Kind::Number: return DBTYPE_DECIMAL;
        case sim::Kind::Float: case sim::Kind::Float8: return DBTYPE_FLT8;
        case sim::Kind::Float4: return DBTYPE_REAL;
        case sim::Kind::Integer: case sim::Kind::Int4: case sim::Kind::Serial: return DBTYPE_INT4;
        case sim::Kind::Int1: return DBTYPE_INT1;
        case sim::Kind::Int2: return DBTYPE_INT2;
        case sim::Kind::Date: case sim::Kind::FineDate: return DBTYPE_DATETIME;
        case sim::Kind::SmallDateTime: return DBTYPE_DATETIME4;
        case sim::Kind::Money: return DBTYPE_MONEY;
        case sim::Kind::SmallMoney: return DBTYPE_MONEY4;
        case sim::Kind::Raw: return DBTYPE_VARBINARY;
        case sim::Kind::RowVersion: return DBTYPE_BINARY;
        case sim::Kind::LongText: case sim::Kind::PagedText: return DBTYPE_TEXT;
        case sim::Kind::LongRaw: case sim::Kind::Image: return DBTYPE_IMAGE;
        case sim::Kind::Bit: return DBTYPE_BIT;
        default: return DBTYPE_CHAR;  // fixed text, and what this library shows as text
    }
}

// Serves column_length for a column without a declared size. DBTYPE_BINARY counts 8, while
// DBTYPE_VARBINARY falls to the default of 255; code_of_kind gives the former to RowVersion
// columns alone.
DBINT length_of_type(int16_t type) {
    switch (type) {
        case DBTYPE_INT1: case DBTYPE_BIT: return 1;
        case DBTYPE_INT2: return 2;
        case DBTYPE_INT4: case DBTYPE_REAL: case DBTYPE_MONEY4: case DBTYPE_DATETIME4: return 4;
        case DBTYPE_FLT8: case DBTYPE_MONEY: case DBTYPE_DATETIME: case DBTYPE_BINARY: return 8;
        case DBTYPE_TEXT: case DBTYPE_IMAGE: return 2147483647;
        case DBTYPE_DECIMAL: case DBTYPE_NUMERIC: return 19;
        default: return 255;
    }
}

// The current result's row that dbnextrow read last, or NULL.
const sim::Row* current_row(const Process& p) {
    // After the last row, a failing fetch or dbcanquery there is no current row, so dbdatlen then
    // meets a usage error.
    return p.result() && !p.rows_ended ? p.exchange.last_row() : nullptr;
}

// Once the results are over, the count saved from the last one answers. Within a result the
// server's affected rows win; otherwise a result with columns counts the rows read so far. After
// two dbnextrow calls on five rows that is 2, and it stays 2 when the rest are skipped, since
// skipping takes no rows. -1 means no count is known.
DBINT count_of(const Process& p) {
    if (p.stage == Stage::Done) return p.last_count;
    const sim::ResultSet* r = p.result();
    if (!r) return -1;
    if (r->rows_affected >= 0) return static_cast<DBINT>(r->rows_affected);
    return r->columns.empty() ? -1 : static_cast<DBINT>(p.exchange.rows_taken());
}

// The rows of the current result nobody read, dropped and journaled.
void skip_rows(Process& p, const char* by) {
    const sim::ResultSet* r = p.result();
    if (!r || p.rows_ended) return;
    // With 10 rows and 3 taken, 7 are journaled as skipped. The comparison keeps the unsigned
    // subtraction from wrapping.
    const size_t left = r->rows.size() > p.exchange.rows_taken() ? r->rows.size() - p.exchange.rows_taken() : 0;
    if (left) record(sim::JournalEntry::Kind::Call, p.handle, "rows skipped", std::to_string(left) + " by " + by);
    p.rows_ended = true;
}

// The stage changes before the messages go out, so a handler that calls the library finds the
// results over. Return values are gathered even if a verdict fails the call; the answer is then
// FAIL, and the next dbresults answers DB_NO_MORE_RESULTS.
RETCODE end_of_results(Process& p) {
    p.stage = Stage::Done;
    const Verdict verdict = deliver_all(p.handle, p.exchange.messages(sim::Phase::End));
    if (p.procedure_call) {
        const sim::Reply& reply = p.exchange.reply();
        p.return_status = reply.return_status;
        p.returns.clear();
        for (const sim::ReturnedValue& returned : reply.returned) {
            const size_t k = p.returns.size();
            ReturnValue r;
            r.null = returned.value.is_null();
            // The value's own native type comes first, then the type of the output parameter at
            // the same position, then a guess from the value. With two output parameters, a third
            // value without a native type has k = 2, beyond the list, and becomes DBTYPE_INT4 if
            // it is an integer, else DBTYPE_CHAR.
            r.type = returned.native_type >= 0          ? static_cast<int16_t>(returned.native_type)
                     : k < p.output_types.size()          ? p.output_types[k]
                     : returned.value.type == sim::Value::Type::Int ? DBTYPE_INT4
                                                                  : DBTYPE_CHAR;
            r.bytes = native_bytes(r.type, returned.value);
            p.returns.push_back(std::move(r));
        }
        p.returns_ready = true;
    }
    return verdict == Verdict::Go ? DB_NO_MORE_RESULTS : FAIL;
}

RETCODE enter_result(Process& p) {
    p.stage = Stage::InResult;
    p.rows_ended = false;
    // The old bindings name columns of the previous result and must not be written from this one's
    // rows.
    p.bindings.clear();
    const Verdict verdict = deliver_all(p.handle, p.exchange.messages(sim::Phase::Result));
    // A failing statement: its result has no rows, and the batch's later
    // results stay for the next dbresults.
    if (const std::optional<sim::Error>& error = p.exchange.result()->error) {
        // The stage stays InResult, so the next dbresults moves past this result, while dbnextrow
        // answers DB_NO_MORE_ROWS until then.
        p.rows_ended = true;
        deliver(p.handle, message_of(*error, sim::Phase::Result));
        return FAIL;
    }
    // A FAIL caused by a message's verdict still leaves the result current, with its rows
    // readable.
    return verdict == Verdict::Go ? SUCCEED : FAIL;
}

RETCODE next_result(Process& p) {
    switch (p.stage) {
        case Stage::Idle:
        case Stage::Done:
            // Asking again after the end is harmless and repeats the same answer.
            return DB_NO_MORE_RESULTS;
        case Stage::Sent:
            usage_error(p.handle, "the reply was not read (dbsqlok)");
            return FAIL;
        case Stage::Executed:
            // The exchange already stands on its first result here, so nothing is advanced; the
            // InResult case must step forward first.
            return p.exchange.result() ? enter_result(p) : end_of_results(p);
        case Stage::InResult:
            skip_rows(p, "dbresults");
            // The count has to be saved before next_result() moves the exchange, or it would
            // describe the following result.
            p.last_count = count_of(p);
            return p.exchange.next_result() ? enter_result(p) : end_of_results(p);
    }
    return FAIL;
}

void write_row(Process& p, const sim::ResultSet& r, const sim::Row& row) {
    for (const auto& [column, binding] : p.bindings) {
        const size_t index = static_cast<size_t>(column - 1);
        // A NULL leaves the bound buffer as it was, so the caller has to ask dbdatlen, which
        // reports 0 for it. Columns count from 1 and rows are indexed from 0; dbbind has already
        // refused numbers below 1.
        if (index >= row.size() || row[index].is_null()) continue;
        bool cut = false;
        if (!write_bound(r.columns[index], row[index], binding, settings().keep_trailing_blanks, &cut)) {
            // One column that cannot be converted does not stop the others. The handler's verdict
            // is not used, so dbnextrow still answers DB_ROW_READ.
            raise_error(p.handle, DBSEV_CONVERSION, DBERR_CONVERSION,
                        "Column " + std::to_string(column) + " cannot be converted to bind type " +
                            std::to_string(binding.type) + ".");
            continue;
        }
        if (cut && settings().notice_cut_values)
            raise_error(p.handle, DBSEV_CONVERSION, DBERR_TRUNCATED,
                        "Data-conversion resulted in truncation of column " + std::to_string(column) + ".");
    }
}

int16_t read_row(Process& p) {
    const sim::ResultSet* r = p.result();
    // A result without columns, such as that of an update, has no rows to read.
    if (!r || p.rows_ended || r->columns.empty()) return DB_NO_MORE_ROWS;
    const sim::Error* failure = nullptr;
    const sim::Row* row = p.exchange.peek_row(&failure);
    if (failure) {
        // A failed fetch ends the result's rows: this call answers FAIL and the next one
        // DB_NO_MORE_ROWS.
        p.rows_ended = true;
        deliver(p.handle, message_of(*failure, sim::Phase::Row));
        return FAIL;
    }
    if (!row) {
        p.rows_ended = true;
        return DB_NO_MORE_ROWS;
    }
    // The index is taken before take_row() advances the count, so the first row asks for the
    // messages of index 0. Those messages reach the handler before the bound buffers are filled.
    // The row must stay valid past take_row(), since write_row reads it afterwards.
    const size_t index = p.exchange.rows_taken();
    p.exchange.take_row();
    deliver_all(p.handle, p.exchange.messages(sim::Phase::Row, index));
    write_row(p, *r, *row);
    return DB_ROW_READ;
}

}  // namespace

// A negative native type means none was given; 0 counts as one.
int16_t type_code(const sim::Column& column) {
    return column.native_type >= 0 ? static_cast<int16_t>(column.native_type) : code_of_kind(column.kind);
}

// A DBTYPE_INT2 column with size 0 answers 2, while one with a declared size answers that size.
DBINT column_length(const sim::Column& column) {
    if (column.size > 0) return column.size;
    return length_of_type(type_code(column));
}

// Columns count from 1: with three columns, 0 and 4 are both usage errors.
const sim::Column* column_of(Process& p, int16_t column) {
    const sim::ResultSet* r = p.result();
    if (!r || column < 1 || static_cast<size_t>(column) > r->columns.size()) {
        usage_error(p.handle, r ? "column " + std::to_string(column) + " out of range" : "no current result");
        return nullptr;
    }
    return &r->columns[static_cast<size_t>(column - 1)];
}

void fill_column_info(const sim::Column& column, DbapiColumnInfo* info) {
    // The caller's size is kept aside because the whole record is zeroed next. The zeroing also
    // ends the name: at most one byte less than the field is copied, so a longer name is cut and
    // still terminated.
    const uint32_t size = info->size;
    std::memset(info, 0, sizeof *info);
    info->size = size;
    std::strncpy(info->name, column.name.c_str(), sizeof info->name - 1);
    info->type = type_code(column);
    info->max_length = column_length(column);
    info->precision = static_cast<uint8_t>(column.precision);
    info->scale = static_cast<uint8_t>(column.scale);
    info->nullable = column.nullable ? 1 : 0;
    info->identity = column.identity ? 1 : 0;
}

void set_cursor_column_info(CursorColumnInfo answer) { cursor_column_info = answer; }

#ifdef DBLIB_MSDBLIB3
namespace {

// The k-th column of the current result that is no expression, or NULL
// after a usage error.
const sim::Column* regular_column(Process& p, int16_t k) {
    // For the columns a, a + 1 and b, where the middle one is an expression, k = 2 gives b, while
    // column_of would give the expression. A k of 0 or less matches nothing, as the count starts
    // at 1.
    const sim::ResultSet* r = p.result();
    int16_t seen = 0;
    if (r)
        for (const sim::Column& c : r->columns)
            if (!c.expression && ++seen == k) return &c;
    usage_error(p.handle, r ? "no regular column " + std::to_string(k) : "no current result");
    return nullptr;
}

}  // namespace
#endif

}  // namespace dblib::detail

using namespace dblib::detail;

namespace {

// The work of a describe routine on a column of the current result.
template <typename Answer, typename Work>
Answer describe(const char* name, DBPROC dbproc, int16_t column, Answer failure, Work&& work) {
    // The column is resolved before the work runs, so the work can rely on a current result and a
    // column number within it.
    return on_process(name, dbproc, args(dbproc, column), failure, [&](Process& p, Call&) -> Answer {
        const sim::Column* c = column_of(p, column);
        return c ? work(p, *c) : failure;
    });
}

// The work of a routine that reads the connection's state.
template <typename Answer, typename Work>
Answer inquire(const char* name, DBPROC dbproc, Answer failure, Work&& work) {
    return on_process(name, dbproc, args(dbproc), failure, [&](Process& p, Call&) -> Answer { return work(p); });
}

}  // namespace

// D. Results and rows.

DBLIB_API RETCODE dbresults(DBPROC dbproc) noexcept {
    return inquire("dbresults", dbproc, FAIL, [](Process& p) -> RETCODE {
        const RETCODE answer = next_result(p);
        // Counts failures in a row; any other answer starts over. A reply never completed with
        // dbsqlok, for instance, fails each time because the stage stays Sent.
        p.failed_results = answer == FAIL ? p.failed_results + 1 : 0;
        const int limit = settings().results_failure_limit;
        // With a limit of 3, three failures answer FAIL; the fourth is journaled and answers
        // DB_NO_MORE_RESULTS, which ends a loop waiting for that answer. Further failures answer
        // the same without another entry. A limit of 0 or less turns this off.
        if (limit <= 0 || p.failed_results <= limit) return answer;
        if (p.failed_results == limit + 1)
            record(sim::JournalEntry::Kind::Violation, p.handle, "",
                   "watchdog: dbresults failed " + std::to_string(limit) + " times in a row");
        return DB_NO_MORE_RESULTS;
    });
}

DBLIB_API DBBOOL dbapi_command_can_return_rows(DBPROC dbproc) noexcept {
    return inquire("dbapi_command_can_return_rows", dbproc, DBBOOL{0}, [](Process& p) -> DBBOOL {
        const sim::ResultSet* r = p.result();
        if (!r) return 0;
        // An explicit setting of the result wins; otherwise having columns decides.
        return r->can_return_rows ? *r->can_return_rows : !r->columns.empty();
    });
}

DBLIB_API DBBOOL dbapi_rows_returned(DBPROC dbproc) noexcept {
    return inquire("dbapi_rows_returned", dbproc, DBBOOL{0}, [](Process& p) -> DBBOOL {
        const sim::ResultSet* r = p.result();
        // Tells whether the result holds rows at all, not whether any are left, so it stays true
        // after they are read. A fetch error after 0 rows means that not even the first can be
        // read.
        return r && !r->error && !r->columns.empty() && !r->rows.empty() && r->fetch_error_after != 0;
    });
}

DBLIB_API int16_t dbnumcols(DBPROC dbproc) noexcept {
    return inquire("dbnumcols", dbproc, int16_t{0}, [](Process& p) -> int16_t {
        const sim::ResultSet* r = p.result();
        // No current result answers 0 without a usage error, unlike the routines that take a
        // column.
        return r ? static_cast<int16_t>(r->columns.size()) : 0;
    });
}

DBLIB_API const char* dbcolname(DBPROC dbproc, int16_t column) noexcept {
    // The name points into the reply's own column and is not a copy, so it lasts no longer than
    // the reply does.
    return describe("dbcolname", dbproc, column, static_cast<const char*>(nullptr),
                    [](Process&, const sim::Column& c) { return c.name.c_str(); });
}

DBLIB_API int16_t dbcoltype(DBPROC dbproc, int16_t column) noexcept {
    return describe("dbcoltype", dbproc, column, int16_t{0},
                    [](Process&, const sim::Column& c) { return type_code(c); });
}

DBLIB_API DBINT dbcollen(DBPROC dbproc, int16_t column) noexcept {
    return describe("dbcollen", dbproc, column, DBINT{0},
                    [](Process&, const sim::Column& c) { return column_length(c); });
}

#ifdef DBLIB_MSDBLIB3
DBLIB_API RETCODE dbapi_column_info(uint16_t handle, int16_t kind, int16_t column, DbapiColumnInfo* info) noexcept {
    const std::string detail = args(handle, std::to_string(kind) + ", " + std::to_string(column));
    // A cursor handle is journaled under connection 0: cursors and connections draw from separate
    // tables, so the same number may also be an open DBPROCESS.
    return journaled("dbapi_column_info", kind == DBCOLINFO_REGULAR ? handle : 0, detail, FAIL,
                     [&](Call&) -> RETCODE {
                         // The caller must set the size beforehand; a record of another layout is
                         // refused before anything is written to it.
                         if (!info || info->size != sizeof(DbapiColumnInfo)) {
                             usage_error(0, "the record's size is not " + std::to_string(sizeof(DbapiColumnInfo)));
                             return FAIL;
                         }
                         if (kind == DBCOLINFO_CURSOR)
                             return cursor_column_info ? cursor_column_info(handle, column, info) : FAIL;
                         if (kind != DBCOLINFO_REGULAR) {
                             usage_error(0, "unknown kind " + std::to_string(kind));
                             return FAIL;
                         }
                         Process* p = process_of(handle);
                         if (!p) return FAIL;
                         // Expressions are left out of the numbering here, so the number can
                         // differ from the one dbcoltype takes for the same column.
                         const sim::Column* c = regular_column(*p, column);
                         if (!c) return FAIL;
                         fill_column_info(*c, info);
                         return SUCCEED;
                     });
}
#endif

#ifdef DBLIB_NVXDBAPI
DBLIB_API DBINT dbapi_column_user_type(DBPROC dbproc, int16_t column) noexcept {
    return describe("dbapi_column_user_type", dbproc, column, DBINT{0},
                    [](Process&, const sim::Column& c) -> DBINT { return c.user_type; });
}
#endif

DBLIB_API RETCODE dbbind(DBPROC dbproc, int16_t column, int16_t bind_type, DBINT varlen, void* dest) noexcept {
    const std::string detail = args(dbproc, std::to_string(column) + ", " + std::to_string(bind_type) + ", " +
                                                std::to_string(varlen) + (dest ? "" : ", NULL"));
    return on_process("dbbind", dbproc, detail, FAIL, [&](Process& p, Call&) -> RETCODE {
        const sim::Column* c = column_of(p, column);
        if (!c) return FAIL;
        if (!dest) {
            usage_error(dbproc, "no buffer");
            return FAIL;
        }
        // Refuses impossible pairs at bind time; a single value may still fail to convert when its
        // row is read.
        if (!bindable(type_code(*c), bind_type)) {
            usage_error(dbproc, "bind type " + std::to_string(bind_type) + " on a column of type " +
                                    std::to_string(type_code(*c)));
            return FAIL;
        }
        // Binding a column again replaces its buffer. The pointer is kept and written on each
        // later row, so the buffer must stay alive until the next result is entered or the column
        // is bound elsewhere.
        p.bindings[column] = Binding{bind_type, varlen, dest};
        return SUCCEED;
    });
}

DBLIB_API int16_t dbnextrow(DBPROC dbproc) noexcept {
    return inquire("dbnextrow", dbproc, int16_t{FAIL}, [](Process& p) { return read_row(p); });
}

DBLIB_API DBINT dbdatlen(DBPROC dbproc, int16_t column) noexcept {
    // The answer -1 means there is no row or column to measure, while 0 is also the length of a
    // NULL.
    return describe("dbdatlen", dbproc, column, DBINT{-1}, [&](Process& p, const sim::Column& c) -> DBINT {
        const sim::Row* row = current_row(p);
        if (!row) {
            usage_error(dbproc, "no current row");
            return -1;
        }
        return value_length(c, (*row)[static_cast<size_t>(column - 1)]);
    });
}

DBLIB_API RETCODE dbcanquery(DBPROC dbproc) noexcept {
    return inquire("dbcanquery", dbproc, FAIL, [](Process& p) -> RETCODE {
        // The result itself stays current: its columns can still be described, and dbresults goes
        // on to the next one. Without a current result this does nothing and still succeeds.
        skip_rows(p, "dbcanquery");
        return SUCCEED;
    });
}

DBLIB_API DBINT dbcount(DBPROC dbproc) noexcept {
    return inquire("dbcount", dbproc, DBINT{-1}, [](Process& p) { return count_of(p); });
}
