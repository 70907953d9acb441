// The text of a view from the data dictionary, in lines.
#include <algorithm>
#include <cstring>
#include <string>

#include "db/common/drv_keys.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_catalog.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"
#include "platform/oci/oci.h"

namespace {

constexpr std::size_t kViewTextGrowth = 2000;
constexpr std::size_t kRefusalBlock = 256;

// The text run through drv_append_lines into a new pool block of its length
// + 2000 bytes, or more when its line ends need it.
char* text_as_lines(DriverContext* ctx, const char* text, std::size_t length) {
    // A text of 500 bytes gets 2500, unless its line ends need more. The block belongs to the
    // caller, and NULL means the pool is exhausted.
    const std::size_t size = std::max(length + kViewTextGrowth, drv_append_lines_size(text));
    auto* lines = static_cast<char*>(host_mem_alloc(ctx->pool, static_cast<uint32_t>(size), 0));
    if (lines) drv_append_lines(text, lines);
    return lines;
}

// The TEXT_LENGTH rows of a query: answers false when it failed.
bool read_text_length(DriverContext* ctx, std::string sql, bool& found, uint16_t& text_length) {
    ora_catalog_query(ctx, sql.data());
    if (ctx->return_code != 0) return false;
    const uint16_t code = ora_catalog_fetch(ctx, [&](int row) {
        // A row counts as found even when its length is NULL; text_length then keeps its earlier
        // value. With several rows the last length that is not NULL stays.
        found = true;
        uint16_t length = 0;
        ora_catalog_value(ctx, 1, row, &length);
        if (length != 0) text_length = static_cast<uint16_t>(ora_catalog_number(ctx, 1, row));
        return true;
    });
    // Only a fetch that ran to the end of the rows is a success; a code from any other stop counts
    // as a failure.
    return code == ORA_ERR_NO_DATA;
}

// The view's text through its own cursor work: a LONG of text_length bytes.
// Answers the text in lines, or NULL; failed marks a failing call.
char* read_view_text(DriverContext* ctx, std::string sql, uint16_t text_length, bool& failed) {
    OciArea* cursor = ora_catalog_cursor(ctx);
    OraCatalogQuery& q = ora_connection(ctx)->catalog_query;
    ora_fold_case(ctx, sql.data(), true);
    // The parse is not deferred (the 0), so an error in the statement shows here, before any
    // buffer is allocated.
    if (oparse(cursor, sql.data(), -1, 0, 1) != 0) {
        failed = true;
        return nullptr;
    }
    ora_catalog_query_alloc(ctx, 1, 1);
    // A length of 0 still needs a buffer to define, so the width is at least 1. The block has one
    // byte more for the closing zero.
    const int32_t width = std::max<int32_t>(text_length, 1);
    q.data = host_mem_alloc(ctx->pool, static_cast<uint32_t>(width) + 1, 0);
    // Some of the buffers may exist while others are missing, so all are given back together
    // before the failure is reported.
    if (!q.data || !q.return_lengths || !q.indicators || !q.return_lengths[0] || !q.indicators[0]) {
        ora_catalog_query_free(ctx);
        failed = true;
        drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
        return nullptr;
    }
    auto* data = static_cast<char*>(q.data);
    std::memset(data, 0, static_cast<std::size_t>(width) + 1);
    char* answer = nullptr;
    // The column must be defined before the statement runs; when the define fails, the execute is
    // skipped.
    if (odefin(cursor, 1, data, width, OCI_TYPE_LONG, -1, q.indicators[0], nullptr, -1, -1, q.return_lengths[0],
               nullptr) != 0 ||
        oexec(cursor) != 0) {
        failed = true;
    } else {
        for (;;) {
            ofetch(cursor);
            if (cursor->return_code != 0) break;
            // Capped at the width so that the closing zero stays inside the block: with width 100
            // and length 100 it goes to data[100], the last byte.
            const uint16_t length = std::min<uint16_t>(q.return_lengths[0][0], static_cast<uint16_t>(width));
            // An empty text gives no answer and does not replace one from an earlier row.
            if (length == 0) continue;
            data[length] = '\0';
            char* lines = text_as_lines(ctx, data, length);
            if (!lines) {
                failed = true;
                drv_fail_with(ctx, ORA_STR_NOT_ENOUGH_MEMORY, 254);
                break;
            }
            if (answer) host_mem_free(ctx->pool, answer);
            answer = lines;  // the last row wins
        }
        // The loop stops at the end of the rows and on an error alike; this tells the two apart.
        if (!ora_fetch_ended_cleanly(cursor->return_code)) failed = true;
    }
    // The answer is a block of its own, so it outlives the fetch buffers freed here.
    ora_catalog_query_free(ctx);
    return answer;
}

}  // namespace

// Reads the length first, because the fetch of the text needs a buffer of that size. In sql_code,
// 0 is success or no such view for a DBA, 4 is a refusal, 100 no more rows and -1 a failure.
void ora_view_text(DriverContext* ctx) {
    ctx->sql_code = 0;
    if (!ora_catalog_connected(ctx)) {
        ctx->sql_code = -1;
        return;
    }
    OraConnection* conn = ora_connection(ctx);
    OciArea* cursor = ora_catalog_cursor(ctx);
    const char* view = ctx->text ? ctx->text : "";
    // Views of one name in several schemas: the owner picks the one meant.
    const char* owner = ora_request_owner(ctx);
    bool failed = false, found = false, through_dba = false;
    uint16_t text_length = 0;
    char* answer = nullptr;

    failed = !read_text_length(ctx,
                               ora_with_names("SELECT TEXT_LENGTH FROM SYS.ALL_VIEWS WHERE  VIEW_NAME = '%s' AND OWNER = '%s'",
                                          {view, owner}),
                               found, text_length);
    if (!failed && !found && conn->is_dba) {
        // read_text_length judges its query by return_code, so a code left by the first query must
        // not pass for a failure of the second.
        ctx->return_code = 0;
        failed = !read_text_length(
            ctx, ora_with_names("SELECT TEXT_LENGTH FROM SYS.DBA_VIEWS  WHERE VIEW_NAME = '%s' AND OWNER = '%s'", {view, owner}),
            found, text_length);
        // Remembers which dictionary view had the row, so that the text is read from the same one.
        through_dba = found;
        if (!failed && !found) {
            // A DBA who finds no row in either view gets no refusal: the command ends with
            // sql_code 0 and no text.
            ctx->return_code = 0;
            return;
        }
    }
    if (!failed && !found) {
        ocan(cursor);
        ctx->return_code = 0;
        ctx->sql_code = 4;
        // Cleared so that the check at the end does not judge this path by the code the length
        // query left.
        cursor->return_code = 0;
        auto* refusal = static_cast<char*>(host_mem_alloc(ctx->pool, kRefusalBlock, 0));
        if (refusal) {
            drv_load_string(ORA_STR_NO_VIEW_TEXT_AUTHORITY, refusal, kRefusalBlock);
            answer = text_as_lines(ctx, refusal, std::strlen(refusal));
            host_mem_free(ctx->pool, refusal);
        }
        // Counts as failed although the refusal text is answered in result: return_code becomes
        // STATUS_MESSAGE below, while sql_code keeps its 4.
        failed = true;
    } else if (!failed) {
        const char* format = through_dba ? "SELECT TEXT FROM SYS.DBA_VIEWS WHERE  VIEW_NAME = '%s' AND OWNER = '%s'"
                                         : "SELECT TEXT FROM SYS.ALL_VIEWS WHERE  VIEW_NAME = '%s' AND OWNER = '%s'";
        answer = read_view_text(ctx, ora_with_names(format, {view, owner}), text_length, failed);
    }

    if (!ora_fetch_ended_cleanly(cursor->return_code)) {
        // An error already reported stands: the cursor may still hold the
        // code that ended a describe before memory ran out.
        if (ctx->return_code == 0) ora_set_error(ctx, cursor);
        if (answer) host_mem_free(ctx->pool, answer);
    } else {
        ctx->result = u32_from_ptr(answer);
    }
    if (ctx->return_code == STATUS_NO_MORE_ROWS) ctx->sql_code = 100;
    else if (ctx->return_code != 0) ctx->sql_code = -1;
    // Fills in only codes that are still 0, so a more exact one set earlier survives.
    if (failed) {
        if (ctx->sql_code == 0) ctx->sql_code = -1;
        if (ctx->return_code == 0) ctx->return_code = STATUS_MESSAGE;
    }
}
