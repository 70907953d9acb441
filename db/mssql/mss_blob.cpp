// Text, image, binary and varbinary values one column of one row at a
// time: CMD_READ_BLOB and CMD_WRITE_BLOB.  Text and image travel on a
// second connection, so that a result set open on the main one stays as it
// is; binary values are bound on a read and written as a hex literal.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_driver.h"

namespace {

constexpr DBINT kReadPiece = 32767;
constexpr uint32_t kWritePiece = 32000;
constexpr uint32_t kPiecewiseFrom = 63000;
constexpr uint32_t kBinaryMax = 255;
constexpr int kBinaryTooLongLimit = 80;
constexpr DBINT kPointerLength = 16;
constexpr int kCellBytes = 100;

const char kSecondConnectFailure[] = "Second connect failure";
const char kFirstTextSize[] = "270";
const char kWholeTextSize[] = "2147483647";
// The savepoint needs a transaction: "begin tran" opens one in autocommit
// mode and only nests inside the host's, whose "commit tran" then only
// closes the nesting again.  Two batches, so that a refused savepoint
// still knows the level it opened.
const char kBegin[] = "begin tran";
const char kSavepoint[] = "save tran qs_blob_update";
const char kKeep[] = "commit tran";
const char kUndo[] = "rollback tran qs_blob_update commit tran";

const char* text_arg(uint32_t word) { return drv_or_empty(ptr_from_u32<const char>(word)); }

bool binary_type(int16_t type) { return type == DBTYPE_BINARY || type == DBTYPE_VARBINARY; }
bool long_type(int16_t type) { return type == DBTYPE_TEXT || type == DBTYPE_IMAGE; }

void copy_error(DriverContext* ctx, const DriverContext* from) {
    ctx->return_code = from->return_code;
    std::memcpy(ctx->message, from->message, MESSAGE_SIZE);
}

// A cancel of the connection; false when it failed, reported in its context.
bool cancelled(DriverContext* on) {
    const int32_t before = on->return_code;
    on->return_code = 0;
    mss_cancel(on);
    const bool ok = on->return_code == 0;
    if (ok) on->return_code = before;
    return ok;
}

// The error step on the second context, reported in the request's; what
// the failure left unread there goes, as the host's own context is used again.
void fail_on(DriverContext* ctx, DriverContext* second) {
    mss_set_error_from_server(second);
    copy_error(ctx, second);
    cancelled(second);
}

// The second context of one command: the host's, or one made for the
// command and destroyed at its end.
class SecondContext {
public:
    SecondContext() = default;
    SecondContext(const SecondContext&) = delete;
    SecondContext& operator=(const SecondContext&) = delete;
    ~SecondContext() {
        if (made_) host_conn_destroy(ctx_);
    }

    // False after the failure was reported in the request's context.
    bool open(DriverContext* ctx) {
        if (DriverContext* kept = ctx->second_connection) {
            ctx_ = kept;
            ctx_->return_code = 0;
            ctx_->message[0] = '\0';
            return true;
        }
        ctx_ = host_conn_create(ctx->pool, ctx->dbms_name, ctx->server_name, ctx->log_id, ctx->log_pass,
                                ctx->dbparm);
        if (!ctx_) {
            mss_fail_text(ctx, kSecondConnectFailure);
            return false;
        }
        made_ = true;
        host_conn_connect(ctx_, ctx->database, ctx->user_id, ctx->db_pass, ctx->lock);
        if (ctx_->return_code == 0) return true;
        copy_error(ctx, ctx_);
        return false;
    }
    DriverContext* get() const { return ctx_; }
    DBPROC dbproc() const { return mss_dbproc(ctx_); }

private:
    DriverContext* ctx_ = nullptr;
    bool made_ = false;
};

// ---- The read ----

// The first row of the blob select as the first pass found it.
struct FirstRow {
    int16_t type = 0;
    uint8_t* block = nullptr;  // binary values: bound at block + 4
    DBINT length = 0;          // the row's data length (text and image: cut to 270)
    int rows = 0;
};

// The pieces of a text or image value read by dbreadtext, joined at the end.
class Pieces {
public:
    explicit Pieces(HostPool* pool) : pool_(pool) {}
    Pieces(const Pieces&) = delete;
    Pieces& operator=(const Pieces&) = delete;
    ~Pieces() {
        for (const Piece& p : pieces_) host_mem_free(pool_, p.bytes);
    }

    enum class Outcome { Read, NoRoom, Failed };
    // Reads every row's value of every result to the end; a piece that
    // failed leaves the value short, which fails the read.
    Outcome read(DBPROC dbproc) {
        RETCODE answer;
        bool piece_failed = false;
        while ((answer = dbresults(dbproc)) == SUCCEED)
            for (;;) {
                auto* buffer = static_cast<uint8_t*>(host_mem_alloc(pool_, kReadPiece, 0));
                if (!buffer) return Outcome::NoRoom;
                const DBINT n = dbreadtext(dbproc, buffer, kReadPiece);
                if (n <= 0) host_mem_free(pool_, buffer);
                piece_failed = piece_failed || n == DB_READTEXT_FAIL;
                if (n == DB_NO_MORE_ROWS || n == DB_READTEXT_FAIL) break;
                if (n == 0) continue;
                pieces_.push_back({buffer, static_cast<uint32_t>(n)});
                total_ += static_cast<uint32_t>(n);
            }
        return answer == FAIL || piece_failed ? Outcome::Failed : Outcome::Read;
    }
    uint32_t total() const { return total_; }

    // The value as one block (total + 4 bytes); the pieces are freed as they go in.
    uint8_t* join(uint32_t owner) {
        auto* block = static_cast<uint8_t*>(host_mem_alloc(pool_, total_ + 4, owner));
        if (!block) return nullptr;
        std::memcpy(block, &total_, 4);
        uint8_t* at = block + 4;
        for (const Piece& p : pieces_) {
            host_mem_copy_huge(at, p.bytes, p.length);
            at += p.length;
            host_mem_free(pool_, p.bytes);
        }
        pieces_.clear();
        return block;
    }

private:
    struct Piece {
        uint8_t* bytes;
        uint32_t length;
    };
    HostPool* pool_;
    std::vector<Piece> pieces_;
    uint32_t total_ = 0;
};

bool sent(DBPROC dbproc, const char* text_size, const char* format, const char* column, const char* rest) {
    return dbsetopt(dbproc, DBTEXTSIZE, text_size) == SUCCEED && dbfcmd(dbproc, format, column, rest) == SUCCEED &&
           dbsqlexec(dbproc) == SUCCEED;
}

// The type of column 1 of the current result, and the binding of a binary
// value; false with the refusal of any other type reported.
bool take_column(DriverContext* ctx, DriverContext* second, FirstRow& row) {
    const DBPROC dbproc = mss_dbproc(second);
    row.type = dbcoltype(dbproc, 1);
    if (long_type(row.type)) return true;
    if (!binary_type(row.type)) {
        cancelled(second);
        drv_fail_format(ctx, MSS_STR_BLOB_COLUMN_TYPE, text_arg(ctx->second_arg));
        ctx->return_code = STATUS_BLOB_FAILED;
        return false;
    }
    const DBINT max_length = dbcollen(dbproc, 1);
    HostPool* pool = ptr_from_u32<HostPool>(ctx->fourth_arg);
    row.block = static_cast<uint8_t*>(host_mem_alloc(pool, static_cast<uint32_t>(max_length) + 4, ctx->sixth_arg));
    if (!row.block) {
        cancelled(second);
        mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
        return false;
    }
    std::memset(row.block, 0, static_cast<size_t>(max_length) + 4);
    if (dbbind(dbproc, 1, BINARYBIND, max_length, row.block + 4) == SUCCEED) return true;
    fail_on(ctx, second);
    return false;
}

// The first pass: the value's type, a binary value whole, and whether one
// row qualifies; false when the command ends here.
bool first_pass(DriverContext* ctx, DriverContext* second, FirstRow& row) {
    const DBPROC dbproc = mss_dbproc(second);
    if (!sent(dbproc, kFirstTextSize, "SELECT %s %s", text_arg(ctx->second_arg), drv_or_empty(ctx->text))) {
        fail_on(ctx, second);
        return false;
    }
    bool typed = false;
    for (;;) {
        const RETCODE answer = dbresults(dbproc);
        if (answer == DB_NO_MORE_RESULTS) return true;
        if (answer == FAIL) {
            fail_on(ctx, second);
            return false;
        }
        if (typed || dbnumcols(dbproc) == 0) {
            dbcanquery(dbproc);
            continue;
        }
        typed = true;
        if (!take_column(ctx, second, row)) return false;
        for (int16_t status; (status = dbnextrow(dbproc)) != DB_NO_MORE_ROWS;) {
            if (status == FAIL) {
                fail_on(ctx, second);
                return false;
            }
            if (++row.rows == 1) {
                row.length = dbdatlen(dbproc, 1);
                continue;
            }
            if (cancelled(second)) {
                drv_fail_with(ctx, MSS_STR_BLOB_MANY_ROWS);
                ctx->return_code = STATUS_BLOB_FAILED;
            } else {
                copy_error(ctx, second);
            }
            return false;
        }
    }
}

// The reading pass of a text or image value: the whole value in pieces.
void read_whole(DriverContext* ctx, DriverContext* second) {
    if (!cancelled(second)) {
        copy_error(ctx, second);
        return;
    }
    const DBPROC dbproc = mss_dbproc(second);
    if (!sent(dbproc, kWholeTextSize, " select %s  %s", text_arg(ctx->second_arg), drv_or_empty(ctx->text))) {
        fail_on(ctx, second);
        return;
    }
    Pieces pieces(ptr_from_u32<HostPool>(ctx->fourth_arg));
    const Pieces::Outcome outcome = pieces.read(dbproc);
    if (outcome == Pieces::Outcome::Failed) {
        fail_on(ctx, second);
        return;
    }
    if (outcome == Pieces::Outcome::NoRoom) {
        cancelled(second);
        mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
        return;
    }
    if (pieces.total() == 0) return;
    uint8_t* block = pieces.join(ctx->sixth_arg);
    if (!block) {
        mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
        return;
    }
    ctx->result = u32_from_ptr(block);
}

// ---- The write ----

// The statement on the main connection, its results read; rows = what the
// server counted.
bool run_counted(DriverContext* ctx, const std::string& sql, DBINT* rows) {
    const DBPROC dbproc = mss_dbproc(ctx);
    if (dbcmd(dbproc, sql.c_str()) != SUCCEED || dbsqlexec(dbproc) != SUCCEED) return false;
    *rows = -1;
    for (RETCODE answer; (answer = dbresults(dbproc)) != DB_NO_MORE_RESULTS;) {
        if (answer == FAIL) return false;
        dbcanquery(dbproc);
        if (*rows < 0) *rows = dbcount(dbproc);
    }
    return true;
}

// An update that must change exactly the one selected row, under a
// savepoint: undone when it changed another known number of rows; several
// rows are reported.  False when the command ends here.
bool update_one_row(DriverContext* ctx, const std::string& sql) {
    if (!mss_run_batch(ctx, kBegin)) return false;
    if (!mss_run_batch(ctx, kSavepoint)) {
        const DrvKeptError failure = drv_keep_error(ctx);
        mss_run_batch(ctx, kKeep);
        drv_restore_error(ctx, failure);
        return false;
    }
    DBINT rows = 0;
    if (!run_counted(ctx, sql, &rows)) {
        mss_set_error_from_server(ctx);
        const DrvKeptError failure = drv_keep_error(ctx);
        // Results the failure left unread would refuse the undo.
        cancelled(ctx);
        mss_run_batch(ctx, kUndo);
        drv_restore_error(ctx, failure);
        return false;
    }
    // A session that counts no rows (set nocount on) leaves the count
    // unknown: the update stays, as it would without the savepoint.
    if (rows == 1 || rows < 0) return mss_run_batch(ctx, kKeep);
    if (!mss_run_batch(ctx, kUndo)) return false;
    if (rows > 1) {
        drv_fail_with(ctx, MSS_STR_BLOB_UPDATE_UNDONE);
        ctx->return_code = STATUS_BLOB_FAILED;
    }
    return false;
}

// The SELECT of the row's column on the main connection, up to its result.
bool select_column(DriverContext* ctx) {
    const DBPROC dbproc = mss_dbproc(ctx);
    if (dbfcmd(dbproc, "SELECT %s.%s %s", text_arg(ctx->third_arg), text_arg(ctx->second_arg),
               drv_or_empty(ctx->text)) != SUCCEED ||
        dbsqlexec(dbproc) != SUCCEED)
        return false;
    RETCODE answer;
    while ((answer = dbresults(dbproc)) == SUCCEED && dbnumcols(dbproc) == 0) {
    }
    return answer == SUCCEED;
}

std::string statement_head(const char* head, const char* table, const char* set, const char* column) {
    std::string sql = head;
    sql.append(table).append(set).append(column);
    return sql;
}

void write_binary(DriverContext* ctx, const uint8_t* value, uint32_t n, const char* condition) {
    if (n > kBinaryMax) {
        drv_fail_with(ctx, MSS_STR_BINARY_TOO_LONG, kBinaryTooLongLimit);
        return;
    }
    HostPool* pool = ptr_from_u32<HostPool>(ctx->fourth_arg);
    char* hex = drv_binary_to_hex_text(value, pool, ctx->sixth_arg);
    if (!hex) {
        drv_fail_with(ctx, MSS_STR_INVALID_BINARY);
        return;
    }
    std::string sql = statement_head("UPDATE ", text_arg(ctx->third_arg), " SET ", text_arg(ctx->second_arg));
    sql.append(" = ").append(hex).append(" ").append(condition);
    host_mem_free(pool, hex);
    if (cancelled(ctx)) update_one_row(ctx, sql);
}

// The current row's value in the work buffer, for its text pointer; false
// when no row qualifies or the row failed (reported).
bool read_row(DriverContext* ctx, MssConnection* conn, int16_t type) {
    const DBPROC dbproc = mss_dbproc(ctx);
    const int16_t bind = type == DBTYPE_TEXT ? CHARBIND : BINARYBIND;
    if (dbbind(dbproc, 1, bind, kCellBytes, conn->work_buffer) != SUCCEED) {
        mss_set_error_from_server(ctx);
        return false;
    }
    const int16_t status = dbnextrow(dbproc);
    if (status == DB_NO_MORE_ROWS) return false;
    if (status == FAIL) {
        mss_set_error_from_server(ctx);
        return false;
    }
    mss_discard_messages(ctx);
    return true;
}

// A value that is NULL has no text pointer yet: the column is set to null
// in the one row, which gives it one, and the row selected again.
bool give_text_pointer(DriverContext* ctx, const char* condition) {
    if (!cancelled(ctx)) return false;
    std::string sql = statement_head("update ", text_arg(ctx->third_arg), " set ", text_arg(ctx->second_arg));
    sql.append(" = null ").append(condition);
    if (!update_one_row(ctx, sql)) return false;
    if (!select_column(ctx) || dbnextrow(mss_dbproc(ctx)) == FAIL) {
        mss_set_error_from_server(ctx);
        return false;
    }
    return true;
}

// The value written through the row's text pointer on the second context.
bool write_text(DriverContext* ctx, MssConnection* conn, DriverContext* second, const uint8_t* value, uint32_t n) {
    const DBPROC dbproc = mss_dbproc(second);
    char* work = conn->work_buffer;
    std::snprintf(work, MSS_WORK_BUFFER_SIZE, "%lu", static_cast<unsigned long>(n));
    if (dbsetopt(dbproc, DBTEXTSIZE, work) != SUCCEED || dbsqlexec(dbproc) != SUCCEED ||
        !mss_read_all_results(dbproc))
        return false;
    std::snprintf(work, MSS_WORK_BUFFER_SIZE, "%s.%s", text_arg(ctx->third_arg), text_arg(ctx->second_arg));
    const DBPROC main = mss_dbproc(ctx);
    const uint8_t* pointer = dbtxptr(main, 1);
    const uint8_t* timestamp = dbtxtimestamp(main, 1);
    const DBBOOL log = static_cast<DBBOOL>(conn->log);
    static const uint8_t kNoBytes[1] = {};
    const uint8_t* bytes = value ? value + 4 : kNoBytes;
    if (n < kPiecewiseFrom)
        return dbwritetext(dbproc, work, pointer, kPointerLength, timestamp, log, static_cast<DBINT>(n), bytes) ==
               SUCCEED;

    HostPool* pool = ptr_from_u32<HostPool>(ctx->fourth_arg);
    auto* piece = static_cast<uint8_t*>(host_mem_alloc(pool, kWritePiece, ctx->sixth_arg));
    if (!piece) {
        mss_fail_text(second, MSS_NOT_ENOUGH_MEMORY);
        return false;
    }
    bool ok = dbwritetext(dbproc, work, pointer, kPointerLength, timestamp, log, static_cast<DBINT>(n), nullptr) ==
                  SUCCEED &&
              dbsqlok(dbproc) == SUCCEED && dbresults(dbproc) == SUCCEED;
    for (uint32_t at = 0; ok && at < n; at += kWritePiece) {
        const uint32_t length = n - at < kWritePiece ? n - at : kWritePiece;
        host_mem_copy_huge(piece, bytes + at, length);
        ok = dbmoretext(dbproc, static_cast<DBINT>(length), piece) == SUCCEED;
    }
    ok = ok && dbsqlok(dbproc) == SUCCEED && dbresults(dbproc) == SUCCEED;
    host_mem_free(pool, piece);
    return ok;
}

// Text and image: the row's text pointer on the main connection, the
// value through it on the second.
void write_long(DriverContext* ctx, int16_t type, const uint8_t* value, uint32_t n, const char* condition) {
    MssConnection* conn = mss_connection(ctx);
    if (!conn->work_buffer) {
        mss_fail_text(ctx, MSS_NOT_ENOUGH_MEMORY);
        return;
    }
    if (!read_row(ctx, conn, type)) return;
    if (dbdatlen(mss_dbproc(ctx), 1) == 0 && !give_text_pointer(ctx, condition)) return;
    SecondContext second;
    if (!second.open(ctx)) return;
    if (!write_text(ctx, conn, second.get(), value, n)) fail_on(ctx, second.get());
}

}  // namespace

void mss_select_blob(DriverContext* ctx) {
    ctx->sql_code = 0;
    ctx->result = 0;
    SecondContext second;
    if (!second.open(ctx)) return;
    FirstRow row;
    const bool go_on = first_pass(ctx, second.get(), row);
    HostPool* pool = ptr_from_u32<HostPool>(ctx->fourth_arg);
    if (row.block && row.rows > 0 && row.length > 0) {
        const uint32_t length = static_cast<uint32_t>(row.length);
        std::memcpy(row.block, &length, 4);
        ctx->result = u32_from_ptr(row.block);
    } else if (row.block) {
        host_mem_free(pool, row.block);
    }
    if (!go_on) return;
    if (row.rows == 0) {
        ctx->return_code = STATUS_NO_MORE_ROWS;
        return;
    }
    if (long_type(row.type) && row.length > 0) read_whole(ctx, second.get());
}

void mss_update_blob(DriverContext* ctx) {
    // Without a row condition the update would reach every row of the table.
    const char* condition = drv_row_condition(ctx->text);
    if (!condition) {
        drv_fail_with(ctx, MSS_STR_BLOB_NO_CONDITION);
        return;
    }
    if (mss_refused_without_connection(ctx)) return;
    const auto* value = ptr_from_u32<const uint8_t>(ctx->first_arg);
    uint32_t n = 0;
    if (value) std::memcpy(&n, value, 4);
    if (!select_column(ctx)) {
        mss_set_error_from_server(ctx);
        cancelled(ctx);
        return;
    }
    const int16_t type = dbcoltype(mss_dbproc(ctx), 1);
    if (binary_type(type)) write_binary(ctx, value, n, condition);
    else if (long_type(type)) write_long(ctx, type, value, n, condition);
    else mss_set_error_from_server(ctx);
    // The row the select left pending, or what a failure left, goes.
    const DrvKeptError kept = drv_keep_error(ctx);
    cancelled(ctx);
    if (kept.return_code != 0) drv_restore_error(ctx, kept);
}
