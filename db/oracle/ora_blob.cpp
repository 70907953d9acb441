// Long columns: CMD_READ_BLOB and CMD_WRITE_BLOB on a cursor of their own.
#include "db/oracle/ora_blob.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "platform/oci/oci.h"

namespace {

constexpr uint32_t kAreaSize = 64;
constexpr uint32_t kFirstBufferSize = 1000;
constexpr uint32_t kWholeBindMax = 65531;
constexpr uint32_t kLargestBlock = 0xFFFFFFFFu - 4;
#if ORA_CLIENT_VERSION >= 73
constexpr int32_t kAnyLength = 0x7FFFFFFF;
// The piecewise calls carry a context value; nothing here reads it back.
const char kPieceContext[] = "context pointer";
#endif

const char kSavepoint[] = "SAVEPOINT QS_BLOB_UPDATE";
const char kUndo[] = "ROLLBACK TO SAVEPOINT QS_BLOB_UPDATE";
const char kNoRowText[] = "Row must be inserted before update blob can be performed!";
const char kManyRowsText[] = "More than one row would be affected by blob update, a unique key must be specified!";

OciArea* area(void* p) { return static_cast<OciArea*>(p); }

const char* text_arg(uint32_t word) {
    const char* text = ptr_from_u32<const char>(word);
    return text ? text : "";
}

void fail_with(DriverContext* ctx, UINT id, int32_t return_code) {
    drv_load_message(ctx, id, 254);
    ctx->return_code = return_code;
}

bool accepted_type(int16_t type) {
    return type == OCI_TYPE_LONG || type == OCI_TYPE_VARCHAR || type == OCI_TYPE_VARRAW || type == OCI_TYPE_RAW ||
           type == OCI_TYPE_LONG_RAW;
}

// VARCHAR and VARRAW buffers begin with a u16 length in the client's
// external types; a blob is the bare bytes, so they travel as VARCHAR2 and RAW.
int transfer_type(int16_t type) {
    if (type == OCI_TYPE_VARCHAR) return OCI_TYPE_VARCHAR2;
    if (type == OCI_TYPE_VARRAW) return OCI_TYPE_RAW;
    return type;
}

#if ORA_CLIENT_VERSION >= 73
// The types the 7.3 client moves piecewise.
bool is_long(int16_t type) { return type == OCI_TYPE_LONG || type == OCI_TYPE_LONG_RAW; }
#endif

void refuse_type(DriverContext* ctx, int16_t type, bool with_type) {
    drv_load_message(ctx, ORA_STR_BLOB_TYPE, 255);
    if (with_type) {
        char suffix[16];
        wsprintf(suffix, " (%d)", static_cast<int>(type));
        const size_t used = strnlen(ctx->message, MESSAGE_SIZE - 1);
        const size_t n = std::min(std::strlen(suffix), MESSAGE_SIZE - 1 - used);
        std::memcpy(ctx->message + used, suffix, n);
        ctx->message[used + n] = '\0';
    }
    ctx->return_code = STATUS_BLOB_FAILED;
}

// The value being read: a host block of the u32 length and the bytes.  The
// host's realloc may move a block, so it grows geometrically rather than by
// a piece at a time (doubling while small, then by a quarter, which keeps
// the room it fills but does not use small), and is cut to the value once
// the value is in.
constexpr uint32_t kDoublingLimit = 1u << 20;

struct ValueBlock {
    HostPool* pool;
    uint32_t owner;
    uint8_t* block = nullptr;
    uint32_t planned = 0;  // bytes of room for the value
    uint32_t total = 0;    // bytes read

    bool start() {
        block = static_cast<uint8_t*>(host_mem_alloc(pool, ORA_PIECE_SIZE + 4, owner));
        planned = ORA_PIECE_SIZE;
        return block != nullptr;
    }
    uint32_t room() const { return planned - total; }
    uint8_t* end() const { return block + 4 + total; }
    bool reserve(uint32_t bytes) {
        if (room() >= bytes) return true;
        if (bytes > kLargestBlock - total) return false;
        const uint32_t step = planned < kDoublingLimit ? planned : planned / 4;
        const uint32_t wanted = std::max(total + bytes, planned <= kLargestBlock - step ? planned + step : kLargestBlock);
        return resize(wanted);
    }
    bool resize(uint32_t size) {
        void* moved = host_mem_realloc(pool, block, size + 4, owner);
        if (!moved) return false;
        block = static_cast<uint8_t*>(moved);
        planned = size;
        return true;
    }
    bool finish() {
        if (planned != total && !resize(total)) return false;
        std::memcpy(block, &total, 4);
        return true;
    }
    void release() {
        if (block) host_mem_free(pool, block);
        block = nullptr;
    }
};

#if ORA_CLIENT_VERSION >= 73
// LONG and LONG RAW: the select runs again with a piecewise define, and
// every piece lands in the result where it belongs.
bool read_piecewise(DriverContext* ctx, OciArea* cda, int16_t type, ValueBlock& value) {
    uint32_t value_length = 0;
    if (odefinps(cda, 0, 1, const_cast<char*>(kPieceContext), kAnyLength, type, 0, nullptr, nullptr, -1, -1,
                 &value_length, nullptr) != 0 ||
        oexec(cda) != 0) {
        ora_set_error(ctx, cda);
        return false;
    }
    uint32_t piece_length = 0;
    bool piece_set = false;
    for (;;) {
        ofetch(cda);
        const uint16_t rc = cda->return_code;
        if (rc != 0 && rc != ORA_ERR_NEED_FETCH_PIECE) {
            ora_set_error(ctx, cda);
            return false;
        }
        if (piece_set) value.total += std::min(piece_length, ORA_PIECE_SIZE);
        piece_set = false;
        if (rc == 0) return true;
        uint8_t piece = 0;
        void* context = nullptr;
        uint32_t iteration = 0, index = 0;
        if (ogetpi(cda, &piece, &context, &iteration, &index) != 0) {
            ora_set_error(ctx, cda);
            return false;
        }
        if (!value.reserve(ORA_PIECE_SIZE)) {
            fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, STATUS_MESSAGE);
            return false;
        }
        // Every piece is offered the full size: a short piece from the
        // server does not shrink the next one.
        piece_length = ORA_PIECE_SIZE;
        if (osetpi(cda, piece, value.end(), &piece_length) != 0) {
            ora_set_error(ctx, cda);
            return false;
        }
        piece_set = true;
    }
}
#endif

// The long-fetch way: the row is fetched into the piece buffer, then the
// value is read again from offset 0 with oflng until no byte comes.  A
// piece goes straight into the result while it has room; otherwise into
// the piece buffer, so the result grows only when bytes really come.
bool read_with_oflng(DriverContext* ctx, OciArea* cda, int type, ValueBlock& value) {
    auto* piece = static_cast<uint8_t*>(host_mem_alloc(value.pool, ORA_PIECE_SIZE, value.owner));
    if (!piece) {
        fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, STATUS_MESSAGE);
        return false;
    }
    bool ok = false;
    uint16_t code = 0;
    if (odefin(cda, 1, piece, ORA_PIECE_SIZE, type, -1, nullptr, nullptr, -1, -1, nullptr, &code) != 0 ||
        oexec(cda) != 0 || ofetch(cda) != 0) {
        ora_set_error(ctx, cda);
    } else {
        for (;;) {
            const bool in_place = value.room() >= ORA_PIECE_SIZE;
            uint32_t got = 0;
            if (oflng(cda, 1, in_place ? value.end() : piece, ORA_PIECE_SIZE, type, &got,
                      static_cast<int32_t>(value.total)) != 0) {
                ora_set_error(ctx, cda);
                break;
            }
            got = std::min(got, ORA_PIECE_SIZE);
            if (got == 0) {
                ok = true;
                break;
            }
            if (!in_place) {
                if (!value.reserve(got)) {
                    fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, STATUS_MESSAGE);
                    break;
                }
                host_mem_copy_huge(value.end(), piece, got);
            }
            value.total += got;
        }
    }
    host_mem_free(value.pool, piece);
    return ok;
}

// The value of the blob select on the open blob cursor into result.
void read_value(DriverContext* ctx, OciArea* cda, HostPool* pool, uint32_t owner) {
    std::string sql = "select ";
    sql += text_arg(ctx->second_arg);
    sql += ' ';
    sql += ctx->text ? ctx->text : "";
    int32_t size = 0;
    int16_t type = 0;
    if (oparse(cda, sql.c_str(), -1, 0, 1) != 0 ||
        odescr(cda, 1, &size, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != 0) {
        ora_set_error(ctx, cda);
        return;
    }
    if (!accepted_type(type)) {
        refuse_type(ctx, type, false);
        return;
    }
    const int xtype = transfer_type(type);

    auto* first = static_cast<uint8_t*>(host_mem_alloc(pool, kFirstBufferSize, 0));
    if (!first) {
        fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, STATUS_MESSAGE);
        return;
    }
    uint16_t length = 0, code = 0;
    if (odefin(cda, 1, first, ORA_FIRST_PIECE_SIZE, xtype, -1, nullptr, nullptr, -1, -1, &length, &code) != 0 ||
        oexec(cda) != 0) {
        host_mem_free(pool, first);
        ora_set_error(ctx, cda);
        return;
    }
    // The client answers 2 for no row; its return code 1403 is taken the
    // same way, and 3 or a cut value (1406) mean the value is longer.
    const int16_t answer = ofetch(cda);
    const uint16_t rc = cda->return_code;
    if (answer == 2 || rc == ORA_ERR_NO_DATA || code == ORA_ERR_NULL_FETCHED) {
        host_mem_free(pool, first);
        return;
    }
    if (answer != 0 && answer != 3) {
        host_mem_free(pool, first);
        ora_set_error(ctx, cda);
        return;
    }
    if (answer == 0 && code != ORA_ERR_TRUNCATED && rc != ORA_ERR_TRUNCATED) {
        const uint32_t n = std::min<uint32_t>(length, ORA_FIRST_PIECE_SIZE);
        auto* block = static_cast<uint8_t*>(host_mem_alloc(pool, n + 4, owner));
        if (!block) {
            host_mem_free(pool, first);
            fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, STATUS_MESSAGE);
            return;
        }
        std::memcpy(block, &n, 4);
        std::memcpy(block + 4, first, n);
        host_mem_free(pool, first);
        ctx->result = u32_from_ptr(block);
        return;
    }
    host_mem_free(pool, first);

    ValueBlock value{pool, owner};
    if (!value.start()) {
        fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, STATUS_MESSAGE);
        return;
    }
#if ORA_CLIENT_VERSION >= 73
    bool ok = is_long(type) ? read_piecewise(ctx, cda, type, value) : read_with_oflng(ctx, cda, xtype, value);
#else
    // Without piecewise calls every long value takes the long-fetch way.
    bool ok = read_with_oflng(ctx, cda, xtype, value);
#endif
    if (ok && !value.finish()) {
        fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, STATUS_MESSAGE);
        ok = false;
    }
    if (!ok) {
        value.release();
        return;
    }
    ctx->result = u32_from_ptr(value.block);
}

// Parses and runs a statement of no binds on the blob cursor; a failure is
// reported.
bool run_statement(DriverContext* ctx, OciArea* cda, const char* sql) {
    if (oparse(cda, sql, -1, 0, 1) == 0 && oexec(cda) == 0) return true;
    ora_set_error(ctx, cda);
    return false;
}

#if ORA_CLIENT_VERSION >= 73
// The pieces go out straight from the host's block, the last marked.
bool write_piecewise(OciArea* cda, int16_t type, const uint8_t* bytes, uint32_t length) {
    if (obindps(cda, 0, ":1", 2, const_cast<char*>(kPieceContext), kAnyLength, type, 0, nullptr, nullptr, -1, -1) != 0)
        return false;
    uint32_t sent = 0;
    uint32_t piece_length = 0;  // the client reads it at the next oexec
    // Never more rounds than the pieces: a client that keeps asking fails.
    for (uint32_t rounds = length / ORA_PIECE_SIZE + 2;; --rounds) {
        oexec(cda);
        const uint16_t rc = cda->return_code;
        if (rc == 0) return true;
        if (rc != ORA_ERR_NEED_INSERT_PIECE || rounds == 0) return false;
        piece_length = std::min(length - sent, ORA_PIECE_SIZE);
        uint8_t piece = 0;
        void* context = nullptr;
        uint32_t iteration = 0, index = 0;
        if (ogetpi(cda, &piece, &context, &iteration, &index) != 0) return false;
        const uint8_t* from = bytes + sent;
        sent += piece_length;
        if (sent == length) piece = OCI_PIECE_LAST;
        if (osetpi(cda, piece, const_cast<uint8_t*>(from), &piece_length) != 0) return false;
    }
}
#endif

// Binds the value to ":1" of the parsed update and runs it; false after a
// client failure, left in the cursor.
bool bind_and_run(OciArea* cda, int16_t type, const uint8_t* value, uint32_t length) {
    static const uint8_t kEmpty[4] = {};
    uint8_t* block = const_cast<uint8_t*>(value ? value : kEmpty);
    int16_t indicator = 0;
#if ORA_CLIENT_VERSION >= 73
    if (is_long(type) && length > kWholeBindMax) return write_piecewise(cda, type, block + 4, length);
#endif
    if (length > kWholeBindMax) {
        const bool text = type == OCI_TYPE_LONG || type == OCI_TYPE_VARCHAR;
        const int whole = text ? OCI_TYPE_LONG_VARCHAR : OCI_TYPE_LONG_VARRAW;
        return obndrn(cda, 1, block, -1, whole, -1, &indicator, nullptr, -1, -1) == 0 && oexec(cda) == 0;
    }
    return obndrn(cda, 1, block + 4, static_cast<int32_t>(length), transfer_type(type), -1, &indicator, nullptr, -1,
                  -1) == 0 &&
           oexec(cda) == 0;
}

// The update on the open blob cursor; sql_code is 0 on entry.
void write_value(DriverContext* ctx, OraConnection* conn, OciArea* cda, const char* condition) {
    const char* column = text_arg(ctx->second_arg);
    const char* table = text_arg(ctx->third_arg);
    auto* own = ptr_from_u32<OciArea>(ctx->dbms_handle);
    std::string sql = "select ";
    sql.append(column).append(" from ").append(table).append(" ").append(condition);
    int32_t size = 0;
    int16_t type = 0;
    if (oparse(own, sql.c_str(), -1, 0, 1) != 0 ||
        odescr(own, 1, &size, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != 0) {
        ora_set_error(ctx, own);
        ctx->sql_code = -1;
        return;
    }
    const auto* value = ptr_from_u32<const uint8_t>(ctx->first_arg);
    uint32_t length = 0;
    if (value) std::memcpy(&length, value, 4);
    if (!accepted_type(type)) {
        refuse_type(ctx, type, true);
        ctx->sql_code = -1;
        return;
    }

    if (!run_statement(ctx, cda, kSavepoint)) {
        ctx->sql_code = -1;
        return;
    }
    sql = "update ";
    sql.append(table).append(" set ").append(column).append(" = :1 ").append(condition);
    if (oparse(cda, sql.c_str(), -1, 0, 1) != 0 || !bind_and_run(cda, type, value, length)) {
        ora_set_error(ctx, cda);
        ctx->sql_code = -1;
        return;
    }
    const int32_t rows = cda->rows_processed;
    ctx->result = static_cast<uint32_t>(rows);
    if (conn->default_cursor) area(conn->default_cursor)->rows_processed = rows;
    if (rows == 1) return;

    ora_notify_sql(ctx, rows == 0 ? kNoRowText : kManyRowsText);
    ctx->sql_code = rows == 0 ? 100 : -1;
    if (!run_statement(ctx, cda, kUndo)) {
        ctx->sql_code = -1;
        return;
    }
    if (rows > 1) fail_with(ctx, ORA_STR_BLOB_UPDATE_UNDONE, STATUS_BLOB_FAILED);
}

}  // namespace

void ora_select_blob(DriverContext* ctx) {
    OraConnection* conn = ora_connection(ctx);
    if (!conn || !conn->logged_on) {
        fail_with(ctx, ORA_STR_NOT_CONNECTED, STATUS_MESSAGE);
        return;
    }
    HostPool* pool = ptr_from_u32<HostPool>(ctx->fourth_arg);
    if (!pool) {
        fail_with(ctx, ORA_STR_BLOB_NO_POOL, STATUS_MESSAGE);
        return;
    }
    void* blob = host_mem_alloc(pool, kAreaSize, 0);
    if (!blob) {
        fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, STATUS_MESSAGE);
        return;
    }
    std::memset(blob, 0, kAreaSize);
    // The blob cursor stands in for the default cursor while it runs.
    void* saved = conn->default_cursor;
    conn->default_cursor = blob;
    if (oopen(area(blob), area(conn->lda), nullptr, -1, -1, nullptr, -1) != 0) {
        ora_set_error(ctx, blob);
    } else {
        read_value(ctx, area(blob), pool, ctx->sixth_arg);
        if (saved) area(saved)->rows_processed = area(blob)->rows_processed;
        if (oclose(area(blob)) != 0) ora_set_error(ctx, blob);
    }
    conn->default_cursor = saved;
    host_mem_free(pool, blob);
}

void ora_update_blob(DriverContext* ctx) {
    ctx->sql_code = -1;
    OraConnection* conn = ora_connection(ctx);
    if (!conn || !conn->logged_on || !ctx->dbms_handle) {
        fail_with(ctx, ORA_STR_NOT_CONNECTED, STATUS_MESSAGE);
        return;
    }
    // Without a row condition the update would cover the whole table.
    const char* condition = drv_row_condition(ctx->text);
    if (!condition) {
        fail_with(ctx, ORA_STR_BLOB_NO_CONDITION, STATUS_BLOB_FAILED);
        return;
    }
    void* blob = host_mem_alloc(ctx->pool, kAreaSize, 0);
    if (!blob) {
        fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, STATUS_MESSAGE);
        return;
    }
    std::memset(blob, 0, kAreaSize);
    if (oopen(area(blob), area(conn->lda), nullptr, -1, -1, nullptr, -1) != 0) {
        ora_set_error(ctx, blob);
        host_mem_free(ctx->pool, blob);
        return;
    }
    ctx->sql_code = 0;
    write_value(ctx, conn, area(blob), condition);
    oclose(area(blob));
    host_mem_free(ctx->pool, blob);
}
