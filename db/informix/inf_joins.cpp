// CMD_FORMAT_OUTER_JOIN and CMD_CHECK_OUTER_JOIN.  Informix writes an outer
// join in its FROM clause, so the condition is a plain comparison; the
// host's word "outer" in a statement makes the driver ask first.
#include <cstring>
#include <string>

#include "db/common/drv_messages.h"
#include "db/common/drv_outer_join.h"
#include "db/common/drv_text.h"
#include "db/informix/inf_joins.h"
#include "db/informix/inf_statements.h"

void inf_outer_join_text(DriverContext* ctx) {
    OuterJoinRequest request;
    if (!drv_outer_join_request(ctx, &request)) return;
    const bool left_is_outer = drv_outer_join_left_is_outer(request);
    std::string condition = drv_or_empty(request.left);
    condition += left_is_outer ? "  " : " ";
    condition += drv_or_empty(request.operator_text);
    condition += " ";
    condition += drv_or_empty(request.right);
    if (!left_is_outer) condition += " ";
    drv_outer_join_answer(request, condition);
}

void inf_check_outer_join(DriverContext* ctx) {
    InfConnection* conn = inf_connection_with_buffer(ctx);
    if (!conn) return;
    conn->sql_buffer[0] = '\0';
    ctx->result = u32_from_ptr(conn->sql_buffer);
    ctx->return_code = STATUS_OK;
    const char* statement = ptr_from_u32<const char>(ctx->first_arg);
    if (!statement || (!std::strstr(statement, " outer ") && !std::strstr(statement, " OUTER "))) return;
    ctx->return_code = STATUS_NO_MORE_ROWS;
    drv_load_string(INF_STR_OUTER_JOIN_QUESTION, conn->sql_buffer, conn->sql_buffer_size);
}
