// The runner of the driver's own dictionary queries: it sizes its buffers
// from the statement's description and fetches many rows per round trip.
#include <cstring>

#include "db/common/host_services.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "db/oracle/ora_repository.h"
#include "platform/oci/oci.h"

namespace {

// Runs one dictionary statement on the context's open cursor and leaves its rows ready to fetch. A
// run parses the text, describes each select item, sizes one data block from those widths, defines
// an array per column in it and executes. The buffers live in the connection's catalog_query, so
// one query at a time can use them. After a successful run they stay for ora_catalog_fetch and the
// value readers, until ora_catalog_query_free. A failed run frees what it allocated and leaves its
// error in the context.
constexpr int kMaxRowsPerFetch = 100;
constexpr int kLongWidth = 2000;

// Counts every comma, even in literals and function calls, so below the cap the estimate can be
// high but not low. "SELECT A, B FROM T" has one comma and gets 3 slots for 2 items; the spare
// slot lets the describe loop reach the end-of-items answer.
int estimate_capacity(const char* statement) {
    if (std::strchr(statement, '*')) return ORA_CATALOG_QUERY_MAX_COLUMNS;
    int commas = 0;
    for (const char* p = statement; *p; ++p) commas += *p == ',';
    return commas + 2 < ORA_CATALOG_QUERY_MAX_COLUMNS ? commas + 2 : ORA_CATALOG_QUERY_MAX_COLUMNS;
}

// A block setting of 20 gives 20 rows, 500 is cut to 100, and 0 or anything above 1000 counts as
// unset and gives 100.
int requested_rows(const OraConnection* conn) {
    const int rows = conn->block >= 1 && conn->block <= 1000 ? conn->block : kMaxRowsPerFetch;
    return rows < kMaxRowsPerFetch ? rows : kMaxRowsPerFetch;
}

void* alloc(DriverContext* ctx, size_t size) { return host_mem_alloc(ctx->pool, static_cast<uint32_t>(size), 0); }

bool allocated(const OraCatalogQuery& q) {
    if (!q.sizes || !q.external_types || !q.return_lengths || !q.indicators) return false;
    for (int j = 0; j < q.capacity; ++j)
        if (!q.return_lengths[j] || !q.indicators[j]) return false;
    return true;
}

}  // namespace

void ora_catalog_query_alloc(DriverContext* ctx, int capacity, int rows) {
    OraCatalogQuery& q = ora_connection(ctx)->catalog_query;
    // Set before the allocations, so that ora_catalog_query_free walks the same number of slots
    // even when some of them failed.
    q.capacity = static_cast<int16_t>(capacity);
    q.sizes = static_cast<int32_t*>(alloc(ctx, sizeof(int32_t) * capacity));
    q.external_types = static_cast<int16_t*>(alloc(ctx, sizeof(int16_t) * capacity));
    q.return_lengths = static_cast<uint16_t**>(alloc(ctx, sizeof(uint16_t*) * capacity));
    q.indicators = static_cast<int16_t**>(alloc(ctx, sizeof(int16_t*) * capacity));
    for (int j = 0; j < capacity; ++j) {
        if (q.return_lengths) q.return_lengths[j] = static_cast<uint16_t*>(alloc(ctx, sizeof(uint16_t) * rows));
        if (q.indicators) q.indicators[j] = static_cast<int16_t*>(alloc(ctx, sizeof(int16_t) * rows));
    }
}

void ora_catalog_query_free(DriverContext* ctx) {
    OraCatalogQuery& q = ora_connection(ctx)->catalog_query;
    auto release = [ctx](auto*& p) {
        if (p) host_mem_free(ctx->pool, p);
        p = nullptr;
    };
    // Each pointer is nulled as it is freed, so a second call finds nothing to do;
    // ora_list_columns relies on this after a run that failed.
    release(q.data);
    for (int j = 0; j < q.capacity; ++j) {
        if (q.return_lengths) release(q.return_lengths[j]);
        if (q.indicators) release(q.indicators[j]);
    }
    release(q.sizes);
    release(q.external_types);
    release(q.return_lengths);
    release(q.indicators);
    q.capacity = 0;
    q.column_count = 0;
}

namespace {

// The shared body of both runners.  The wide one (repository lists) is not
// reported, keeps a long column's described width and fetches numbers as
// 4-byte integers.
void run_catalog_query(DriverContext* ctx, char* statement, bool wide) {
    OraConnection* conn = ora_connection(ctx);
    OraCatalogQuery& q = conn->catalog_query;
    OciArea* cursor = ptr_from_u32<OciArea>(ctx->dbms_handle);
    const int capacity = estimate_capacity(statement);
    const int rows = requested_rows(conn);

    ora_fold_case(ctx, statement, true);
    if (!wide) ora_notify_sql(ctx, statement);
    // The fourth argument defers the parse, so an error in the statement may surface only at the
    // describe or the execute.
    if (oparse(cursor, statement, -1, 1, 1) != 0) {
        ora_set_error(ctx, cursor);
        return;
    }
    ora_catalog_query_alloc(ctx, capacity, rows);
    if (!allocated(q)) {
        ora_catalog_query_free(ctx);
        drv_load_message(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        ctx->return_code = STATUS_MESSAGE;
        return;
    }

    int32_t row_width = 0;
    int j = 1;
    for (;; ++j) {
        if (j > capacity) break;  // more items than estimated: the rest is not read
        int16_t type = 0;
        if (odescr(cursor, j, &q.sizes[j - 1], &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != 0) {
            if (cursor->return_code == ORA_ERR_NO_SUCH_ITEM) break;
            if (cursor->return_code != 0) {
                ora_set_error(ctx, cursor);
                ora_catalog_query_free(ctx);
                return;
            }
        }
        if (type == OCI_TYPE_LONG && !wide) q.sizes[j - 1] = kLongWidth;
        // Adds the described width before a number is narrowed below. A 30-byte text and a 22-byte
        // NUMBER count as 52 bytes a row though only 32 are used, so the block has room to spare.
        row_width += q.sizes[j - 1];
        if (type == 96 || type == OCI_TYPE_LONG || type == OCI_TYPE_VARCHAR2) {
            q.external_types[j - 1] = OCI_TYPE_VARCHAR2;
        } else {
            q.external_types[j - 1] = OCI_TYPE_INTEGER;
            q.sizes[j - 1] = wide ? 4 : 2;
        }
    }
    // Both exits leave j one past the last item described: two items end the loop at j = 3.
    q.column_count = static_cast<int16_t>(j - 1);

    int32_t block = row_width * rows;
    if (block > ORA_CATALOG_QUERY_MAX_BUFFER) block = ORA_CATALOG_QUERY_MAX_BUFFER;
    // Cannot exceed the rows the length and indicator arrays were allocated for, since the block
    // is at most row_width * rows.
    q.rows_per_fetch = static_cast<int16_t>(row_width > 0 ? block / row_width : 0);
    if (q.rows_per_fetch < 1) q.rows_per_fetch = 1;  // a row wider than the block: fetch one at a time
    if (block < row_width) block = row_width;
    q.data = alloc(ctx, static_cast<size_t>(block > 0 ? block : 1));
    if (!q.data) {
        ora_catalog_query_free(ctx);
        drv_load_message(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        ctx->return_code = STATUS_MESSAGE;
        return;
    }

    // The block is laid out by column, not by row. With sizes 30 and 2 and 20 rows per fetch, the
    // second column starts at byte 600 and its row 3 (from 0) is at 606.
    char* column = static_cast<char*>(q.data);
    for (int k = 0; k < q.column_count; ++k) {
        if (odefin(cursor, k + 1, column, q.sizes[k], q.external_types[k], -1, q.indicators[k], nullptr, -1, -1,
                   q.return_lengths[k], nullptr) != 0) {
            ora_catalog_query_free(ctx);
            ora_set_error(ctx, cursor);
            return;
        }
        column += q.sizes[k] * q.rows_per_fetch;
    }
    // Executes without fetching. Success sets no return code here, so a caller that tests
    // return_code clears it first.
    if (oexec(cursor) != 0) {
        ora_set_error(ctx, cursor);
        ora_catalog_query_free(ctx);
    }
}

}  // namespace

void ora_catalog_query(DriverContext* ctx, char* statement) { run_catalog_query(ctx, statement, false); }

void ora_catalog_query_wide(DriverContext* ctx, char* statement) { run_catalog_query(ctx, statement, true); }
